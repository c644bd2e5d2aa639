// The CF-e SAT operations of the coupon interface and the NFC-e re-send, driven as a
// point-of-sale program does it (its settings, then the coupon id and the operator's tape), over
// the demo's SAT terminals against the scripted fiscal-manager service and document server.
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include "module/edoc_control/U_SAT.h"
#include "module/edoc_server/U_eDoc.h"
#include "module/entry/Exports.h"
#include "module/entry/test_entry_support.h"
#include "module/framework/U_Global_Library.h"
#include "module/framework/U_RetornoEdoc.h"
#include "platform/data/DBTables.h"
#include "platform/files/Shell.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"
#include "support/FakeEdocServer.h"
#include "support/FakeSat.h"
#include "support/SegundaConexao.h"

namespace {

using tavrotest::FakeEdocServer;

class CupomSATTest : public entrytest::ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    FillDemo();
    empresa = int(Scalar("select min(codigo_empresa) from tavro_nfe.parametros where mensageiro = 'M'").asInt());
    Exec("update tavro_pdv.parametros set edoc_porta = '" + std::to_string(servidor.Porta()) + "'");
    Exec("update tavro_pdv.pdv set sat_porta = " + std::to_string(peer.Porta()) + " where sat_ip is not null");
    // The point of sale's session apart from the module's, on the same database, as at the host.
    pdv = tavrotest::SegundaConexao(db, pasta.filePath(QStringLiteral("cupom_sat.db")).toStdString());
    Exec("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    pdv->execute("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    Sync();
    DBSyncPontoVenda(pdv.get());
    ui::SetBoxService(&ui.script());
    servidor.Livro(true);
    for (const char* alvo : {"/ManagerAPIWeb/nfce/modo?GetConfig", "/ManagerAPIWeb/nfe/modo?GetConfig"})
      servidor.Responder("GET", alvo, {"ModoOperacao=NORMAL\r\nNumeroAutomatico=0\r\n"});
    shell = SetShellRunner([this](const QString& programa, const QStringList& a) {
      abertos << programa + u' ' + a.join(u' ');
      return true;
    });
    f = std::make_unique<TF_eDoc>(nullptr);
    fita = std::make_unique<TRichEdit>(nullptr);
  }
  void TearDown() override {
    fita.reset();
    f.reset();
    sat::DefinirTempoLimite(std::chrono::milliseconds(0), std::chrono::milliseconds(0));
    SetShellRunner(shell);
    DBSyncPontoVenda(nullptr);
    ModuleTest::TearDown();
  }
  static double Id(int numero) { return numero >= 6900 ? 69000 + numero % 100 : 1000 + numero; }
  std::string Coluna(int numero, const char* coluna) {
    const sqlengine::Value v = Scalar(std::string("select ") + coluna + " from tavro_pdv.cupom where id_cupom = " +
                                      std::to_string(qint64(Id(numero))));
    return v.isNull() ? std::string("<null>") : v.asText();
  }
  // The coupon's state as the point of sale's session reads it.
  std::string NoPdv(int numero) {
    auto c = pdv->query("select situacao from tavro_pdv.cupom where id_cupom = " + std::to_string(qint64(Id(numero))));
    return c->next() ? c->value(0).asText() : std::string("<sem linha>");
  }
  // The point-of-sale program's settings for the coupon's terminal.
  void Parametros(int numero) {
    f->setarParametrosEDocNFCe(empresa, tcDBE, std::stod(Coluna(numero, "sequencial_pdv")), oePDV);
  }
  static TF_eDoc::TFormaEmissao Normal() {
    TF_eDoc::TFormaEmissao m;
    m.codigo = 1;
    m.descricao = QStringLiteral("Normal");
    return m;
  }
  std::vector<tavrotest::PedidoRecebido> Pedidos(const FakeEdocServer& s, const std::string& metodo,
                                                 const std::string& caminho) const {
    std::vector<tavrotest::PedidoRecebido> r;
    for (const auto& p : s.Pedidos())
      if (p.metodo == metodo && p.caminho == caminho) r.push_back(p);
    return r;
  }
  QStringList Fita() const { return fita->Lines()->ToQStringList(); }
  // The colour of the first tape line holding the text, and the tape escaped for a failure.
  TColor CorCom(const QString& trecho) const {
    for (int i = 0; i < fita->Lines()->Count(); ++i)
      if (fita->Lines()->Strings(i).contains(trecho)) return fita->LineColor(i);
    return TColor(-1);
  }
  std::string Escapada() const {
    QString r;
    for (const QString& l : Fita()) r += QString(l).replace(u'\r', QLatin1String("\\r")) + u'\n';
    return r.toStdString();
  }
  TColor Cor(const QString& linha) const {
    for (int i = 0; i < fita->Lines()->Count(); ++i)
      if (fita->Lines()->Strings(i) == linha) return fita->LineColor(i);
    return TColor(-1);
  }
  static QString Golden(const char* nome) {
    QFile g(QString::fromUtf8(TAVRO_SOURCE_ROOT) + QStringLiteral("/tests/module/edoc_control/golden/") + QLatin1String(nome));
    EXPECT_TRUE(g.open(QIODevice::ReadOnly)) << nome;
    return QString::fromUtf8(g.readAll());
  }
  static std::string Decodificado(const std::string& s) {
    return QUrl::fromPercentEncoding(QByteArray::fromStdString(s).replace('+', ' ')).toStdString();
  }

  int empresa = 0;
  QTemporaryDir pasta;
  std::shared_ptr<sqlengine::Connection> pdv;  // the point of sale's
  FakeEdocServer servidor;  // the document server
  FakeEdocServer peer;      // the point of sale's fiscal-manager service
  tavrotest::ServicoSAT servico{peer};
  ui::testing::ScriptedUi ui;
  std::unique_ptr<TF_eDoc> f;
  std::unique_ptr<TRichEdit> fita;
  ShellRunner shell;
  QStringList abertos;
};

// The anonymous consumer's coupon on the terminal that prints on the service's printer: the
// TX2 posted whole with the SAT cookie, stored, consulted by integration id, the coupon
// authorised with key, number, series and date, the print asked for the encoded printer, the
// tape with its colours and the coupon's log.
TEST_F(CupomSATTest, SendsTheCouponThroughTheSatAndPrintsOnTheServicesPrinter) {
  Parametros(6901);
  const TRetornoManager r = f->EnviarCFeSAT(Id(6901), fita.get(), Normal(), TeCFE);
  EXPECT_EQ(r.situacao, QStringLiteral("A")) << r.descricaoRetorno.toStdString();

  const auto envios = Pedidos(peer, "POST", "/ManagerAPIWeb/nfce/envia");
  ASSERT_EQ(envios.size(), 1u);
  EXPECT_EQ(envios[0].corpo.find('='), std::string::npos);  // no field name: the whole text encoded
  const QString texto = QString::fromStdString(Decodificado(envios[0].corpo)).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  EXPECT_EQ(texto, Golden("cfe_anonimo.tx2"));
  EXPECT_EQ(envios[0].cookie.rfind("ManagerAPIWeb=cnpj=", 0), 0u) << envios[0].cookie;
  EXPECT_NE(envios[0].cookie.find("&grupo=SAT&usuario=caixa&senha="), std::string::npos);
  EXPECT_EQ(QString::fromStdString(Coluna(6901, "txt2")).replace(QStringLiteral("\r\n"), QStringLiteral("\n")), texto);

  const auto consultas = Pedidos(peer, "GET", "/ManagerAPIWeb/nfce/consultaoffline");
  ASSERT_EQ(consultas.size(), 1u);
  EXPECT_EQ(consultas[0].consulta, "consulta=sat&filtro=idintegracao=69001");
  const tavrotest::CupomSAT guardado = servico.Cupons().at("69001");
  EXPECT_EQ(Coluna(6901, "situacao"), "A");
  EXPECT_EQ(Coluna(6901, "chave_acesso"), guardado.chave);
  EXPECT_EQ(Coluna(6901, "numero_documento"), std::to_string(std::stoi(guardado.numero)));
  EXPECT_EQ(Coluna(6901, "serie_nfe"), "900001234");
  EXPECT_NE(Coluna(6901, "data_autorizacao"), "<null>");

  // Print mode E: the service prints on the terminal's printer, named encoded.
  const auto imprime = Pedidos(peer, "GET", "/ManagerAPIWeb/nfce/imprime");
  ASSERT_EQ(imprime.size(), 1u);
  EXPECT_EQ(imprime[0].consulta,
            "ChaveNota=" + guardado.chave + "&Url=0&ModoImpressao=impressora&Impressora=SAT+CAIXA+01&quantidade=1");
  ASSERT_EQ(servico.Impressoes().size(), 1u);
  EXPECT_EQ(servico.Impressoes()[0].impressora, "SAT CAIXA 01");
  EXPECT_TRUE(abertos.isEmpty());
  EXPECT_TRUE(servidor.Pedidos().empty() || Pedidos(servidor, "POST", "/ManagerAPIWeb/nfce/envia").empty());

  const QStringList t = Fita();
  EXPECT_TRUE(t.contains(QStringLiteral("   Início do Envio da CFe ao SAT")));
  EXPECT_TRUE(t.contains(QStringLiteral("      Enviando arquivo...")));
  EXPECT_TRUE(t.contains(QStringLiteral("      Aguardando retorno do SAT...")));
  EXPECT_EQ(Cor(QStringLiteral("      Autorizado o uso da CFe")), clGreen);
  EXPECT_EQ(Cor(QStringLiteral("   Término do Envio da CFe ao SAT")), clBlack);
  EXPECT_EQ(t.last(), QStringLiteral("   ----------------------------------------"));
  EXPECT_TRUE(QString::fromStdString(Coluna(6901, "log_operacao_venda")).contains(QStringLiteral("Autorizado o uso da CFe")));
  fita->Widget()->resize(620, 420);
  EXPECT_FALSE(ui::testing::keep(fita->Widget()->grab().toImage(), "cfe_sat_fita").isNull());

  // Asked again: already authorised at the SAT, nothing sent, nothing changed.
  const std::string antes = Coluna(6901, "data_autorizacao") + Coluna(6901, "situacao");
  EXPECT_TRUE(f->ReenviarCFe(Id(6901), fita.get(), Normal(), QStringLiteral("CAIXA"), TeCFE));
  EXPECT_EQ(Pedidos(peer, "POST", "/ManagerAPIWeb/nfce/envia").size(), 1u);
  EXPECT_EQ(Coluna(6901, "data_autorizacao") + Coluna(6901, "situacao"), antes);
  EXPECT_TRUE(Fita().contains(QStringLiteral("   Atualização realizada!")));
}

// The company's NFC-e environment decides the CF-e's identities: homologation's fixed ones only
// when it is 2; a company that never set it issues with its own, as its NFC-e does.
TEST_F(CupomSATTest, TheEnvironmentSetByTheCompanyChoosesTheIdentities) {
  Parametros(6901);
  struct Caso {
    const char* ambiente;
    const char* cnpjB11;
    const char* cnpjC02;
    const char* ieC12;
  } casos[] = {{"1", "11222333000181", "25622279000176", "713815933"},
               {"2", "22222222222222", "11111111111111", "111111111111"},
               {"null", "11222333000181", "25622279000176", "713815933"}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.ambiente);
    Exec(std::string("update tavro_pdv.parametros set identificacao_ambiente_nfce = ") + c.ambiente +
         " where codigo_empresa = (select codigo_empresa from tavro_pdv.cupom where id_cupom = 69001)");
    Exec("update tavro_pdv.cupom set situacao = 'D' where id_cupom = 69001");
    f->EnviarCFeSAT(Id(6901), fita.get(), Normal(), TeCFE);
    const auto envios = Pedidos(peer, "POST", "/ManagerAPIWeb/nfce/envia");
    ASSERT_FALSE(envios.empty());
    const QStringList linhas = QString::fromStdString(Decodificado(envios.back().corpo)).split(QStringLiteral("\r\n"));
    EXPECT_TRUE(linhas.contains(QStringLiteral("CNPJ_B11=") + QLatin1String(c.cnpjB11))) << Decodificado(envios.back().corpo);
    EXPECT_TRUE(linhas.contains(QStringLiteral("CNPJ_C02=") + QLatin1String(c.cnpjC02)));
    EXPECT_TRUE(linhas.contains(QStringLiteral("IE_C12=") + QLatin1String(c.ieC12)));
  }
}

// A terminal printing locally: the PDF the service serves at its own address is fetched under
// the key and printed; an address elsewhere, or a key that is no key, prints nothing.
TEST_F(CupomSATTest, AnotherPrintModeFetchesTheServicesPdfAndPrintsIt) {
  Parametros(6902);
  EXPECT_EQ(f->EnviarCFeSAT(Id(6902), fita.get(), Normal(), TeCFE).situacao, QStringLiteral("A"));
  const std::string chave = Coluna(6902, "chave_acesso");
  const auto imprime = Pedidos(peer, "GET", "/ManagerAPIWeb/nfce/imprime");
  ASSERT_EQ(imprime.size(), 1u);
  EXPECT_EQ(imprime[0].consulta, "ChaveNota=" + chave + "&Url=1&ModoImpressao=PDF");
  const QString pdf = ObterDiretorioTemporario() + QString::fromStdString(chave) + QStringLiteral(".pdf");
  QFile arquivo(pdf);
  ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
  EXPECT_TRUE(arquivo.readAll().startsWith("%PDF"));
  ASSERT_EQ(abertos.size(), 1);
  EXPECT_TRUE(abertos[0].contains(pdf)) << abertos[0].toStdString();

  // The service naming a PDF at another address: not fetched, not printed.
  for (const std::string& resposta : {std::string("http://127.0.0.2:9/") + chave + ".pdf", std::string("file:///etc/passwd")}) {
    abertos.clear();
    QFile::remove(pdf);
    peer.Responder("GET", "/ManagerAPIWeb/nfce/imprime", {resposta});
    {
      TSAT s(Id(6902), tcDBE);
      EXPECT_EQ(s.ImprimirCFE(QString::fromStdString(chave)), QString::fromStdString(resposta));
    }
    EXPECT_FALSE(QFile::exists(pdf)) << resposta;
    EXPECT_TRUE(abertos.isEmpty()) << resposta;
  }
}

// Another status to the send: the error with the whole answer below it, the TX2 kept, the coupon
// left in processing, a red line, no exception. The failures of the service (time-out, refused
// connection, 5xx, garbage) each give their own message and leave no answer stored.
TEST_F(CupomSATTest, RefusedSendsAndServiceFailures) {
  Parametros(6901);
  servico.Situacao("69001", "06010", "Código de ativação inválido");
  TRetornoManager r;
  EXPECT_NO_THROW(r = f->EnviarCFeSAT(Id(6901), fita.get(), Normal(), TeCFE));
  const QString erro = QStringLiteral("Ocorreu um erro ao enviar o CF-e ao SAT. Segue abaixo o erro retornado.\r"
                                      "Problema ao Enviar CFe ao SAT: ||06010|Código de ativação inválido");
  EXPECT_EQ(r.descricaoRetorno, erro);
  EXPECT_EQ(Coluna(6901, "situacao"), "P");
  EXPECT_TRUE(QString::fromStdString(Coluna(6901, "txt2")).startsWith(QStringLiteral("Formato=tx2")));
  EXPECT_EQ(Coluna(6901, "chave_acesso"), "<null>");
  EXPECT_EQ(CorCom(QStringLiteral("06010|Código de ativação inválido")), clRed) << Escapada();
  EXPECT_EQ(CorCom(QStringLiteral("Ocorreu um erro ao enviar o CF-e ao SAT.")), clRed) << Escapada();
  EXPECT_TRUE(Pedidos(peer, "GET", "/ManagerAPIWeb/nfce/consultaoffline").empty());

  sat::DefinirTempoLimite(std::chrono::milliseconds(500), std::chrono::milliseconds(500));
  const struct {
    const char* nome;
    tavrotest::RespostaFalsa resposta;
    const char* trecho;
    bool textoGuardado;  // an answer came: the text sent is kept before it is judged
  } falhas[] = {
      {"tempo", {"123|k|06000|ok", 200, "text/plain", std::chrono::milliseconds(1500)}, "Tempo esgotado ao aguardar o servidor",
       false},
      {"5xx", {"erro interno", 503}, "respondeu com o erro HTTP 503", false},
      {"lixo", {"<html><body>Proxy error</body></html>"}, "Delimitador de arquivo, para documentos do tipo CFE", true},
      {"vazio", {""}, "O retorno não foi preenchido pelo SAT", true},
  };
  for (const auto& falha : falhas) {
    Exec("update tavro_pdv.cupom set situacao = 'D', txt2 = null where id_cupom = 69002");
    peer.Responder("POST", "/ManagerAPIWeb/nfce/envia", falha.resposta);
    Parametros(6902);
    const TRetornoManager x = f->EnviarCFeSAT(Id(6902), fita.get(), Normal(), TeCFE);
    EXPECT_TRUE(x.descricaoRetorno.contains(QString::fromUtf8(falha.trecho))) << falha.nome << x.descricaoRetorno.toStdString();
    EXPECT_EQ(Coluna(6902, "situacao"), "P") << falha.nome;
    EXPECT_EQ(Coluna(6902, "chave_acesso"), "<null>") << falha.nome;
    EXPECT_EQ(Coluna(6902, "data_autorizacao"), "<null>") << falha.nome;
    EXPECT_EQ(Coluna(6902, "txt2") != "<null>", falha.textoGuardado) << falha.nome;
  }
  Exec("update tavro_pdv.cupom set situacao = 'D', txt2 = null where id_cupom = 69002");
  // Nothing listening at the terminal's port.
  Exec("update tavro_pdv.pdv set sat_porta = " + std::to_string(tavrotest::PortaFechada()) + " where sequencial_pdv = 692");
  const TRetornoManager y = f->EnviarCFeSAT(Id(6902), fita.get(), Normal(), TeCFE);
  EXPECT_TRUE(y.descricaoRetorno.contains(QStringLiteral("Não foi possível conectar ao servidor"))) << y.descricaoRetorno.toStdString();
  EXPECT_EQ(Coluna(6902, "txt2"), "<null>");
  // A set-up refusal reaches the caller before anything is written.
  Exec("update tavro_pdv.cupom set situacao = 'D' where id_cupom = 69004");
  EXPECT_THROW(f->EnviarCFeSAT(Id(6904), fita.get(), Normal(), TeCFE), Exception);
  EXPECT_EQ(Coluna(6904, "situacao"), "D");
}

// The re-send asks the SAT first: unknown while in processing → back to typing and sent again;
// authorised or cancelled → nothing sent, true, an existing authorisation date kept; any other
// failure of the consultation is raised.
TEST_F(CupomSATTest, ResendAsksTheSatFirst) {
  Parametros(6901);
  Exec("update tavro_pdv.cupom set situacao = 'P' where id_cupom = 69001");
  EXPECT_TRUE(f->ReenviarCFe(Id(6901), fita.get(), Normal(), QStringLiteral("CAIXA"), TeCFE));
  EXPECT_EQ(Pedidos(peer, "POST", "/ManagerAPIWeb/nfce/envia").size(), 1u);
  EXPECT_EQ(Coluna(6901, "situacao"), "A");

  // Known at the SAT, the row in processing with a date of its own: the date stays.
  Exec("update tavro_pdv.cupom set situacao = 'P', data_autorizacao = to_date('02/01/2026 08:00:00', "
       "'dd/mm/yyyy hh24:mi:ss') where id_cupom = 69001");
  EXPECT_TRUE(f->ReenviarCFe(Id(6901), fita.get(), Normal(), QStringLiteral("CAIXA"), TeCFE));
  EXPECT_EQ(Pedidos(peer, "POST", "/ManagerAPIWeb/nfce/envia").size(), 1u);
  EXPECT_EQ(Coluna(6901, "situacao"), "A");
  EXPECT_EQ(Scalar("select to_char(data_autorizacao, 'dd/mm/yyyy hh24:mi') from tavro_pdv.cupom where id_cupom = 69001").asText(),
            "02/01/2026 08:00");

  // Cancelled at the SAT: true, the row follows.
  servico.Conhecer("69005", Coluna(6905, "chave_acesso"), "07000");
  EXPECT_TRUE(f->ReenviarCFe(Id(6905), fita.get(), Normal(), QStringLiteral("CAIXA"), TeCFE));
  EXPECT_EQ(Coluna(6905, "situacao"), "C");

  // Another failure of the consultation is raised, nothing sent.
  peer.Responder("GET", "/ManagerAPIWeb/nfce/consultaoffline", {"EXCEPTION|EspdSatException|SAT ocupado"});
  try {
    f->ReenviarCFe(Id(6902), fita.get(), Normal(), QStringLiteral("CAIXA"), TeCFE);
    ADD_FAILURE() << "sem erro";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral(" SAT ocupado"));
  }
  EXPECT_EQ(Pedidos(peer, "POST", "/ManagerAPIWeb/nfce/envia").size(), 1u);
}

// The cancellation: only an authorised CF-e, never after the cash closing, committed with the
// SAT's 07000 and rolled back to A on any other answer.
TEST_F(CupomSATTest, Cancellation) {
  Parametros(6905);
  const QString justificativa = QStringLiteral("Cliente desistiu da compra");
  // In processing: the warning, nothing written or sent.
  Exec("update tavro_pdv.cupom set situacao = 'P' where id_cupom = 69001");
  ui.expectBox(QStringLiteral("Atenção! Somente é permitido cancelar um CFe-SAT na situação \"Autorizada\"!"), mrOk);
  f->CancelarCFe(Id(6901), QString(), justificativa, fita.get(), QStringLiteral("CAIXA"), TeCFE);
  EXPECT_EQ(Coluna(6901, "situacao") + Coluna(6901, "cancelamento_motivo"), "P<null>");
  EXPECT_TRUE(Pedidos(peer, "POST", "/ManagerAPIWeb/nfce/cancela").empty());

  // The cash of terminal 692 closed after its coupon.
  ui.expectBox(QStringLiteral("Ocorreu um erro durante o cancelamento do Cupom! Fechamento de caixa já realizado."), mrOk);
  EXPECT_THROW(f->CancelarCFe(Id(6906), QString::fromStdString(Coluna(6906, "chave_acesso")), justificativa, fita.get(),
                              QStringLiteral("CAIXA"), TeCFE),
               EAbort);
  EXPECT_EQ(Coluna(6906, "situacao") + Coluna(6906, "cancelamento_motivo"), "A<null>");
  EXPECT_TRUE(Pedidos(peer, "POST", "/ManagerAPIWeb/nfce/cancela").empty());

  // Another answer: rolled back to A, the red line.
  const std::string chave = Coluna(6905, "chave_acesso");
  f->CancelarCFe(Id(6905), QString::fromStdString(chave), justificativa, fita.get(), QStringLiteral("CAIXA"), TeCFE);
  EXPECT_EQ(Coluna(6905, "situacao") + Coluna(6905, "cancelamento_user"), "A<null>");
  EXPECT_EQ(NoPdv(6905), "A");
  EXPECT_EQ(CorCom(QStringLiteral("07007: Cupom não encontrado ou já cancelado")), clRed) << Escapada();

  // 07000: C with the motive and user, committed, the green line.
  servico.Conhecer("69005", chave);
  f->CancelarCFe(Id(6905), QString::fromStdString(chave), justificativa, fita.get(), QStringLiteral("CAIXA"), TeCFE);
  EXPECT_EQ(Coluna(6905, "situacao"), "C");
  EXPECT_EQ(NoPdv(6905), "C");
  EXPECT_EQ(QString::fromStdString(Coluna(6905, "cancelamento_motivo")), justificativa);
  EXPECT_EQ(Coluna(6905, "cancelamento_user"), "CAIXA");
  EXPECT_NE(Coluna(6905, "cancelamento_data"), "<null>");
  const auto cancela = Pedidos(peer, "POST", "/ManagerAPIWeb/nfce/cancela");
  ASSERT_EQ(cancela.size(), 2u);
  EXPECT_EQ(Decodificado(cancela.back().corpo), "chavenota=" + chave);
  EXPECT_EQ(Cor(QStringLiteral("      Evento Registrado e Vinculado a CFe!")), clGreen);
  EXPECT_FALSE(TDatabase::Find(kConexaoPontoVenda)->InTransaction());
}

// The NFC-e re-send asks the document server first and brings the coupon to what it knows.
TEST_F(CupomSATTest, NFCeResendFollowsTheServer) {
  Parametros(106);
  // Authorised at the server, not in the system: A with its lines; already A: nothing logged.
  Exec("update tavro_pdv.cupom set situacao = 'P' where id_cupom = 1106");
  servidor.Conhecer(Coluna(106, "chave_acesso"));
  EXPECT_TRUE(f->ReenviarNFCe(Id(106), fita.get(), Normal(), QStringLiteral("CAIXA"), teNFCE, 0));
  EXPECT_EQ(Coluna(106, "situacao"), "A");
  EXPECT_TRUE(Fita().contains(QStringLiteral(
      "   O Cupom está AUTORIZADO na SEFAZ e no sistema não. Será feita a atualização da situação no sistema.")));
  EXPECT_TRUE(Fita().contains(QStringLiteral("   Atualização realizada!")));
  fita->Lines()->Clear();
  EXPECT_TRUE(f->ReenviarNFCe(Id(106), fita.get(), Normal(), QStringLiteral("CAIXA"), teNFCE, 0));
  EXPECT_EQ(fita->Lines()->Count(), 0);

  // Cancelled at the server: the cancelled write with its motive, false.
  servidor.Conhecer(Coluna(106, "chave_acesso"), "CANCELADA");
  EXPECT_FALSE(f->ReenviarNFCe(Id(106), fita.get(), Normal(), QStringLiteral("CAIXA"), teNFCE, 0));
  EXPECT_EQ(Coluna(106, "situacao"), "C");
  EXPECT_EQ(Coluna(106, "cancelamento_motivo"), "Cancelamento da NFCe");
  EXPECT_EQ(Coluna(106, "cancelamento_user"), "CAIXA");
  EXPECT_NE(Coluna(106, "cancelamento_data"), "<null>");

  // Pending at the server: resolved and applied; authorised → true.
  Parametros(6911);
  const std::string pendente = Coluna(6911, "chave_acesso");
  servidor.Conhecer(pendente, "RECEBIDA");
  servidor.Situacao(pendente, {});  // the resolve authorises it
  EXPECT_TRUE(f->ReenviarNFCe(Id(6911), fita.get(), Normal(), QStringLiteral("CAIXA"), teNFCE, 1));
  EXPECT_EQ(Coluna(6911, "situacao"), "A");
  EXPECT_EQ(Pedidos(servidor, "POST", "/ManagerAPIWeb/nfce/resolve").size(), 1u);
  EXPECT_EQ(Coluna(6911, "resolver_contingencia_offline"), "1");  // an answer without the rejection

  // The delayed-emission rejection, in small letters, reopens the offline decision (only with
  // docPendente 1); the coupon stays unresolved.
  for (int pendenteDoc : {0, 1}) {
    Exec("update tavro_pdv.cupom set situacao = 'P', resolver_contingencia_offline = 1 where id_cupom = 69011");
    servidor.Conhecer(pendente, "REGISTRADA");
    servidor.Responder("POST", "/ManagerAPIWeb/nfce/resolve", {"Rejeição: data-hora de emissao atrasada"});
    EXPECT_FALSE(f->ReenviarNFCe(Id(6911), fita.get(), Normal(), QStringLiteral("CAIXA"), teNFCE, pendenteDoc));
    EXPECT_EQ(Coluna(6911, "resolver_contingencia_offline"), pendenteDoc ? "0" : "1");
  }

  // Another word: logged; true unless its text holds EXCEPTION.
  servidor.Situacao(pendente, {"DENEGADA", "Uso denegado", "301"});
  servidor.Conhecer(pendente, "DENEGADA");
  fita->Lines()->Clear();
  EXPECT_TRUE(f->ReenviarNFCe(Id(6911), fita.get(), Normal(), QStringLiteral("CAIXA"), teNFCE, 0));
  EXPECT_TRUE(Fita().contains(QStringLiteral("   Uso denegado"))) << Fita().join(u'\n').toStdString();
  servidor.Situacao(pendente, {"REJEITADA", "EspdManNFCeException: rejeitada", "999"});
  servidor.Conhecer(pendente, "REJEITADA");
  EXPECT_FALSE(f->ReenviarNFCe(Id(6911), fita.get(), Normal(), QStringLiteral("CAIXA"), teNFCE, 0));

  // Unknown at the server: the I coupon the point of sale set aside ends in B.
  Parametros(6910);
  fita->Lines()->Clear();
  EXPECT_FALSE(f->ReenviarNFCe(Id(6910), fita.get(), Normal(), QStringLiteral("CAIXA"), teNFCE, 0));
  EXPECT_EQ(Coluna(6910, "situacao"), "B");
  EXPECT_TRUE(Fita().contains(QStringLiteral("   Documento Não encontrado. Cupom foi ANULADA")));

  // Unknown at the server, a coupon in processing: back to typing and sent again.
  Parametros(105);
  EXPECT_TRUE(Pedidos(servidor, "POST", "/ManagerAPIWeb/nfce/envia").empty());
  EXPECT_TRUE(f->ReenviarNFCe(Id(105), fita.get(), Normal(), QStringLiteral("CAIXA"), teNFCE, 0));
  EXPECT_EQ(Pedidos(servidor, "POST", "/ManagerAPIWeb/nfce/envia").size(), 1u);
  EXPECT_EQ(Coluna(105, "situacao"), "A");
  // Without a key: false at once.
  Exec("update tavro_pdv.cupom set chave_acesso = null where id_cupom = 1105");
  EXPECT_FALSE(f->ReenviarNFCe(Id(105), fita.get(), Normal(), QStringLiteral("CAIXA"), teNFCE, 0));
}

}  // namespace
