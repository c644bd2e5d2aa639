// The coupon interface of the document-server manager driven as a point-of-sale program does
// it, over the demo's coupons and against the scripted server: the settings, the NFC-e and
// coupon-as-NF-e sends with their answers applied, the failures, consultation, resolve,
// cancellation, voiding, e-mail, prints, XML, status, the coupon log and the emission mode
// of the points of sale.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <map>

#include <gtest/gtest.h>

#include "module/edoc_control/U_ClienteEdoc.h"
#include "module/edoc_server/U_eDoc.h"
#include "module/framework/U_Global_Library.h"
#include "module/edoc_control/U_eDocCupomLeitor.h"
#include "module/entry/Exports.h"
#include "module/entry/test_entry_support.h"
#include "module/framework/U_RetornoEdoc.h"
#include "platform/data/DBTables.h"
#include "platform/files/Shell.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"
#include "support/FakeEdocServer.h"
#include "support/SegundaConexao.h"
#include "support/ServidorDemo.h"
#include "support/ZonaHost.h"

namespace {

using tavrotest::FakeEdocServer;

std::string Decodificado(const std::string& s) {
  return QUrl::fromPercentEncoding(QByteArray::fromStdString(s)).toStdString();
}

class CupomTest : public entrytest::ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    FillDemo();
    empresa = int(Scalar("select min(codigo_empresa) from tavro_nfe.parametros where mensageiro = 'M'").asInt());
    Exec("update tavro_pdv.parametros set edoc_porta = '" + std::to_string(servidor.Porta()) + "'");
    Exec("update tavro_nfe.parametros set edoc_porta = '" + std::to_string(servidor.Porta()) + "'");
    // The module's connection and the point of sale's are two sessions on one database, as at
    // the host: a write made on the wrong one shows.
    pdv = tavrotest::SegundaConexao(db, pasta.filePath(QStringLiteral("cupom.db")).toStdString());
    Exec("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    pdv->execute("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    Sync();
    DBSyncPontoVenda(pdv.get());
    ui::SetBoxService(&ui.script());
    servidor.Livro(true);
    Numeracao("0");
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
    SetShellRunner(shell);
    DBSyncPontoVenda(nullptr);
    ModuleTest::TearDown();
  }
  void Numeracao(const std::string& automatica) {
    for (const char* alvo : {"/ManagerAPIWeb/nfce/modo?GetConfig", "/ManagerAPIWeb/nfe/modo?GetConfig"})
      servidor.Responder("GET", alvo, {"ModoOperacao=NORMAL\r\nNumeroAutomatico=" + automatica + "\r\n"});
  }
  // The demo coupon of that number, and one of its columns.
  double Cupom(int numero) {
    return Scalar("select id_cupom from tavro_pdv.cupom where numero_cupom = " + std::to_string(numero)).asDouble();
  }
  std::string Coluna(int numero, const char* coluna) {
    const sqlengine::Value v =
        Scalar(std::string("select ") + coluna + " from tavro_pdv.cupom where numero_cupom = " + std::to_string(numero));
    return v.isNull() ? std::string("<null>") : v.asText();
  }
  std::string Chave(int numero) { return Coluna(numero, "chave_acesso"); }
  // The same column as the point of sale's session reads it.
  std::string NoPdv(int numero, const char* coluna) {
    auto c = pdv->query(std::string("select ") + coluna + " from tavro_pdv.cupom where numero_cupom = " + std::to_string(numero));
    if (!c->next()) return "<sem linha>";
    return c->value(0).isNull() ? std::string("<null>") : c->value(0).asText();
  }
  // The settings of the coupon's point of sale, as the point-of-sale program sets them.
  void Parametros(int numero, TTipoConexao conexao = tcDBE, TOrigemEnvio_Log origem = oePDV) {
    f->setarParametrosEDocNFCe(empresa, conexao, std::stod(Coluna(numero, "sequencial_pdv")), origem);
  }
  static TF_eDoc::TFormaEmissao Forma(short codigo, const char* descricao, const char* motivo = "") {
    TF_eDoc::TFormaEmissao m;
    m.codigo = codigo;
    m.descricao = QString::fromUtf8(descricao);
    m.MotivoContingencia = QString::fromUtf8(motivo);
    return m;
  }
  std::vector<tavrotest::PedidoRecebido> Pedidos(const std::string& metodo, const std::string& caminho) const {
    std::vector<tavrotest::PedidoRecebido> r;
    for (const auto& p : servidor.Pedidos())
      if (p.metodo == metodo && p.caminho == caminho) r.push_back(p);
    return r;
  }
  QStringList Fita() const { return fita->Lines()->ToQStringList(); }
  // The tape's line and its colour.
  TColor Cor(const QString& linha) const {
    for (int i = 0; i < fita->Lines()->Count(); ++i)
      if (fita->Lines()->Strings(i) == linha) return fita->LineColor(i);
    return TColor(-1);
  }
  static QString Golden(const char* nome) {
    QFile g(QString::fromUtf8(TAVRO_SOURCE_ROOT) + QStringLiteral("/tests/module/edoc_server/golden/") + QLatin1String(nome));
    EXPECT_TRUE(g.open(QIODevice::ReadOnly)) << nome;
    return QString::fromUtf8(g.readAll());
  }

  int empresa = 0;
  QTemporaryDir pasta;
  std::shared_ptr<sqlengine::Connection> pdv;  // the point of sale's
  FakeEdocServer servidor;
  ui::testing::ScriptedUi ui;
  std::unique_ptr<TF_eDoc> f;
  std::unique_ptr<TRichEdit> fita;
  ShellRunner shell;
  QStringList abertos;
};

// The point-of-sale program's road: settings of its terminal, the send of the anonymous
// consumer's coupon as NFC-e, the lot, the consultation, the row, the tape and no print
// request for a terminal that prints on its own printer.
TEST_F(CupomTest, SendsTheCouponAsNFCeAndAppliesTheAnswer) {
  // A server kept in the company's zone: its stored times are the state's wall times as written.
  tavrotest::ZonaHost zona("America/Campo_Grande");
  Parametros(101);
  EXPECT_EQ(f->Cliente().ServerURL(), QStringLiteral("http://127.0.0.1:") + QString::number(servidor.Porta()));
  const double id = Cupom(101);
  ASSERT_TRUE(f->EnviarNFCe(id, fita.get(), Forma(1, "Normal"), teNFCE));

  const auto envios = Pedidos("POST", "/ManagerAPIWeb/nfce/envia");
  ASSERT_EQ(envios.size(), 1u);
  std::string arquivo;
  for (const auto& [n, v] : envios[0].campos)
    if (n == "arquivo") arquivo = v;
  const QString lote = QString::fromStdString(arquivo).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  EXPECT_EQ(lote, QStringLiteral("Formato=tx2\nNumLote=1\n") + Golden("nfce_anonimo.tx2"));
  EXPECT_NE(envios[0].cookie.find("ManagerAPIWeb=cnpj="), std::string::npos);

  const auto consultas = Pedidos("GET", "/ManagerAPIWeb/nfce/consulta");
  ASSERT_FALSE(consultas.empty());
  EXPECT_NE(Decodificado(consultas[0].consulta).find("Filtro=chave=" + Chave(101) + "&Ordem=handle desc"), std::string::npos);

  EXPECT_EQ(Coluna(101, "situacao"), "A");
  EXPECT_EQ(Coluna(101, "numero_protocolo"), servidor.Documentos().at(Chave(101)).protocolo);
  EXPECT_NE(Coluna(101, "data_autorizacao"), "<null>");
  const std::string xml = Coluna(101, "xml_sefaz");
  EXPECT_EQ(xml.rfind("<nfeProc", 0), 0u) << xml;
  EXPECT_EQ(xml.find("CDATA"), std::string::npos);
  EXPECT_NE(Coluna(101, "retorno_sefaz").find("|AUTORIZADA|"), std::string::npos);
  EXPECT_EQ(QString::fromStdString(Coluna(101, "txt2")), QString::fromStdString(arquivo));
  const QString log = QString::fromStdString(Coluna(101, "log_operacao_venda"));
  EXPECT_TRUE(log.contains(QStringLiteral("Início do Envio da NFCe a SEFAZ"))) << log.toStdString();

  const QStringList t = Fita();
  EXPECT_TRUE(t.contains(QStringLiteral("   Início do Envio da NFCe a SEFAZ")));
  EXPECT_TRUE(t.contains(QStringLiteral("      Enviando arquivo...")));
  EXPECT_EQ(Cor(QStringLiteral("      Autorizado o uso da NFCe")), clGreen);
  EXPECT_EQ(Cor(QStringLiteral("   Término do Envio da NFCe a SEFAZ")), clBlack);
  EXPECT_EQ(t.last(), QStringLiteral("   ----------------------------------------"));
  // The coupon names its printer: the server prints it, no request of ours.
  EXPECT_TRUE(servidor.Impressoes().empty());
  EXPECT_TRUE(Pedidos("GET", "/ManagerAPIWeb/nfce/imprime").empty());
}

// A local-print terminal: the key with emission digit 9 sent in normal mode ignores the
// server's mode, and the first print fetches the PDF the server serves and prints that file.
TEST_F(CupomTest, LocalPrintFetchesTheServersPdfAfterTheSend) {
  Parametros(104);
  ASSERT_TRUE(f->EnviarNFCe(Cupom(104), fita.get(), Forma(1, "Normal"), teNFCE));
  const auto envios = Pedidos("POST", "/ManagerAPIWeb/nfce/envia");
  ASSERT_EQ(envios.size(), 1u);
  EXPECT_NE(envios[0].campos.at(0).second.find("\r\nignorarmodo=true\r\n"), std::string::npos);
  const auto imprime = Pedidos("GET", "/ManagerAPIWeb/nfce/imprime");
  ASSERT_EQ(imprime.size(), 1u);
  EXPECT_EQ(imprime[0].consulta, "chavenota=" + Chave(104) + "&url=1");
  const QString pdf = TF_eDoc::GetNomeDiretorioTemp() + QString::fromStdString(Chave(104)) + QStringLiteral(".pdf");
  EXPECT_TRUE(QFile::exists(pdf));
  ASSERT_EQ(abertos.size(), 1);
  EXPECT_TRUE(abertos[0].contains(pdf)) << abertos[0].toStdString();
  EXPECT_EQ(Coluna(104, "situacao"), "A");
}

// A point of sale's server setting of blanks is as missing: each one's message in order, and a
// client left without an address.
TEST_F(CupomTest, BlankServerSettingsRefuseTheSetUp) {
  struct Caso {
    const char* coluna;
    const char* mensagem;
  } casos[] = {{"edoc_host", "Atenção! Host não configurado!"},       {"edoc_porta", "Atenção! Porta não configurada!"},
               {"edoc_grupo", "Atenção! Grupo não configurado!"},     {"edoc_usuario", "Atenção! Usuario não configurado!"},
               {"edoc_senha", "Atenção! Senha não configurada!"},     {"edoc_delimitador", "Atenção! Delimitador não configurado!"}};
  Parametros(101);
  ASSERT_TRUE(f->Cliente().Configurado());
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.coluna);
    const std::string antes = Scalar(std::string("select ") + c.coluna + " from tavro_pdv.parametros where codigo_empresa = " +
                                     std::to_string(empresa))
                                  .asText();
    const std::string onde = " where codigo_empresa = " + std::to_string(empresa);
    Exec(std::string("update tavro_pdv.parametros set ") + c.coluna + " = '   '" + onde);
    try {
      Parametros(101);
      ADD_FAILURE() << "accepted";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), QString::fromUtf8(c.mensagem));
    }
    EXPECT_FALSE(f->Cliente().Configurado());
    EXPECT_TRUE(f->Cliente().ServerURL().isEmpty());
    Exec(std::string("update tavro_pdv.parametros set ") + c.coluna + " = '" + antes + "'" + onde);
  }
  Parametros(101);
  EXPECT_TRUE(f->Cliente().Configurado());
}

// The coupon as NF-e: the NF-e paths, the NF-e lot sequence, the NF-e kind in the text.
TEST_F(CupomTest, SendsTheCouponAsNFe) {
  // A server kept in the company's zone: its stored times are the state's wall times as written.
  tavrotest::ZonaHost zona("America/Campo_Grande");
  Parametros(102);
  ASSERT_TRUE(f->EnviarNFCe(Cupom(102), fita.get(), Forma(1, "Normal"), TeNFE));
  // The empty opening line is the NFC-e's: the NF-e's tape starts with the separator.
  ASSERT_GE(fita->Lines()->Count(), 3);
  EXPECT_EQ(Fita().mid(0, 3), QStringList({QStringLiteral("   ----------------------------------------"),
                                           QStringLiteral("   Início do Envio da NFe a SEFAZ"), QStringLiteral("    ")}))
      << Fita().join(u'\n').toStdString();
  EXPECT_TRUE(Pedidos("POST", "/ManagerAPIWeb/nfce/envia").empty());
  const auto envios = Pedidos("POST", "/ManagerAPIWeb/nfe/envia");
  ASSERT_EQ(envios.size(), 1u);
  const QString lote = QString::fromStdString(envios[0].campos.at(0).second).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  EXPECT_EQ(lote, QStringLiteral("Formato=tx2\nNumLote=500001\n") + Golden("nfce_como_nfe.tx2"));
  EXPECT_FALSE(Pedidos("GET", "/ManagerAPIWeb/nfe/consulta").empty());
  EXPECT_EQ(Coluna(102, "situacao"), "A");
  EXPECT_EQ(Cor(QStringLiteral("      Autorizado o uso da NFe")), clGreen);
  // The first print of an NF-e: its PDF opened.
  EXPECT_EQ(Pedidos("GET", "/ManagerAPIWeb/nfe/imprime").size(), 1u);
}

// A coupon the authority keeps in processing: true in a contingency mode, false in normal.
TEST_F(CupomTest, ContingencyModeAcceptsACouponLeftInProcessing) {
  struct Caso {
    short codigo;
    const char* modo;
    bool esperado;
  } casos[] = {{9, "Contingencia Offline", true}, {1, "Normal", false}};
  for (const Caso& c : casos) {
    Exec("update tavro_pdv.cupom set situacao = 'D' where numero_cupom = 103");
    servidor.Situacao(Chave(103), {"RECEBIDA", "Lote em processamento", "105"});
    Parametros(103);
    EXPECT_EQ(f->EnviarNFCe(Cupom(103), fita.get(), Forma(c.codigo, c.modo, "Sem internet"), teNFCE), c.esperado) << c.modo;
    EXPECT_EQ(Coluna(103, "situacao"), "P") << c.modo;
    EXPECT_EQ(Coluna(103, "tipo_emissao_nfce"), std::to_string(c.codigo)) << c.modo;
  }
}

// Failures: an exception in the send's answer (tolerated when the coupon is authorised), the
// server down, the automatic numbering; nothing half-written on the coupon.
TEST_F(CupomTest, FailuresEndInTheRedLineAndLeaveTheCouponWhole) {
  Parametros(101);
  // The exception answer, the server not knowing the coupon.
  servidor.Responder("POST", "/ManagerAPIWeb/nfce/envia", {"EXCEPTION|EspdManNFCeException|Erro no lote"});
  EXPECT_FALSE(f->EnviarNFCe(Cupom(101), fita.get(), Forma(1, "Normal"), teNFCE));
  EXPECT_EQ(Coluna(101, "situacao"), "D");
  EXPECT_EQ(Coluna(101, "numero_protocolo"), "<null>");
  EXPECT_EQ(Cor(QStringLiteral("      EspdManNFCeException Erro no lote")), clRed) << Fita().join(u'\n').toStdString();
  // The same answer while the server holds it authorised.
  servidor.Conhecer(Chave(101));
  EXPECT_TRUE(f->EnviarNFCe(Cupom(101), fita.get(), Forma(1, "Normal"), teNFCE));
  EXPECT_EQ(Coluna(101, "situacao"), "A");

  // The server down before anything was posted: the red line, the coupon still in typing with
  // nothing of an answer.
  fita->Lines()->Clear();
  Exec("update tavro_pdv.parametros set edoc_porta = '" + std::to_string(tavrotest::PortaFechada()) + "'");
  Parametros(103);
  EXPECT_FALSE(f->EnviarNFCe(Cupom(103), fita.get(), Forma(1, "Normal"), teNFCE));
  EXPECT_EQ(Coluna(103, "situacao"), "D");
  EXPECT_EQ(Coluna(103, "xml_sefaz"), "<null>");
  EXPECT_EQ(Coluna(103, "numero_protocolo"), "<null>");
  bool vermelha = false;
  for (int i = 0; i < fita->Lines()->Count(); ++i)
    vermelha |= fita->LineColor(i) == clRed && fita->Lines()->Strings(i).contains(QStringLiteral("127.0.0.1"));
  EXPECT_TRUE(vermelha) << Fita().join(u'\n').toStdString();

  // Automatic numbering at the server: refused before anything is written.
  Exec("update tavro_pdv.parametros set edoc_porta = '" + std::to_string(servidor.Porta()) + "'");
  Parametros(103);
  Numeracao("1");
  fita->Lines()->Clear();
  EXPECT_FALSE(f->EnviarNFCe(Cupom(103), fita.get(), Forma(1, "Normal"), teNFCE));
  EXPECT_EQ(Coluna(103, "situacao"), "D");
  EXPECT_EQ(Coluna(103, "txt2"), "<null>");
  // The refusal's three lines, the first in red.
  EXPECT_EQ(Cor(QStringLiteral("      Atenção! Operação não permitida!")), clRed)
      << Fita().join(u'\n').toStdString();
}

// A post that fails leaves the coupon in processing, whether the server never got it or kept it
// and lost the answer; the re-send asks the server first: the kept one is authorised without a
// second post, the unknown one goes back to typing and is posted once.
TEST_F(CupomTest, AFailedPostLeavesTheCouponInProcessingForTheResend) {
  struct Caso {
    const char* nome;
    bool guardado;  // the server kept the lot and dropped the answer; else it never got it
    int numero;
    TTipoEnvioNFCe tipo;
    const char* envia;
  } casos[] = {{"lost, NFC-e", false, 101, teNFCE, "/ManagerAPIWeb/nfce/envia"},
               {"kept, NFC-e", true, 101, teNFCE, "/ManagerAPIWeb/nfce/envia"},
               {"lost, NF-e", false, 102, TeNFE, "/ManagerAPIWeb/nfe/envia"},
               {"kept, NF-e", true, 102, TeNFE, "/ManagerAPIWeb/nfe/envia"}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    servidor.Esquecer();
    servidor.Livro(true);
    Numeracao("0");
    Exec("update tavro_pdv.cupom set situacao = 'D', txt2 = null where numero_cupom = " + std::to_string(c.numero));
    fita->Lines()->Clear();
    tavrotest::RespostaFalsa caida;
    caida.derrubar = true;  // the connection drops before the server takes the lot
    if (c.guardado) servidor.EnviosSemResposta(true);
    else servidor.Responder("POST", c.envia, caida);
    Parametros(c.numero);
    EXPECT_FALSE(f->EnviarNFCe(Cupom(c.numero), fita.get(), Forma(1, "Normal"), c.tipo));
    EXPECT_EQ(Coluna(c.numero, "situacao"), "P");
    EXPECT_NE(Coluna(c.numero, "txt2"), "<null>");
    bool vermelha = false;
    for (int i = 0; i < fita->Lines()->Count(); ++i) vermelha |= fita->LineColor(i) == clRed;
    EXPECT_TRUE(vermelha) << Fita().join(u'\n').toStdString();
    ASSERT_EQ(Pedidos("POST", c.envia).size(), 1u);

    // The server answers again: its record decides.
    servidor.EnviosSemResposta(false);
    if (!c.guardado) {
      servidor.Esquecer();
      servidor.Livro(true);
      Numeracao("0");
    }
    Parametros(c.numero);
    EXPECT_TRUE(f->ReenviarNFCe(Cupom(c.numero), fita.get(), Forma(1, "Normal"), QStringLiteral("CAIXA"), c.tipo, 0))
        << Fita().join(u'\n').toStdString();
    EXPECT_EQ(Coluna(c.numero, "situacao"), "A");
    EXPECT_EQ(Pedidos("POST", c.envia).size(), 1u);  // the kept one never posted again
  }
}

// The point of sale's road on the demo as shipped, its own connection, against the server as
// tools/edoc-fake serves the demo: terminal 1's settings; coupon 101 posted while the server keeps
// the lot and drops the answer (the red line, P, its text kept), then the re-send settling it with
// no second post; coupon 102 as NF-e, the tape opening with the separator; a voiding the server
// accepts, shown to the caller as the error with the server's text.
TEST_F(CupomTest, ThePointOfSalesRoad) {
  servidor.Esquecer();
  tavrotest::ConfigurarServidorDemo(servidor, {});
  ASSERT_EQ(Coluna(101, "sequencial_pdv"), "1");
  Parametros(101);
  EXPECT_EQ(f->Cliente().ServerURL(), QStringLiteral("http://127.0.0.1:") + QString::number(servidor.Porta()));
  servidor.EnviosSemResposta(true);
  EXPECT_FALSE(f->EnviarNFCe(Cupom(101), fita.get(), Forma(1, "Normal"), teNFCE));
  bool vermelha = false;
  for (int i = 0; i < fita->Lines()->Count(); ++i) vermelha |= fita->LineColor(i) == clRed;
  EXPECT_TRUE(vermelha) << Fita().join(u'\n').toStdString();
  EXPECT_EQ(Coluna(101, "situacao"), "P");
  EXPECT_EQ(NoPdv(101, "situacao"), "P");
  const std::string texto = Coluna(101, "txt2");
  EXPECT_NE(texto, "<null>");
  servidor.EnviosSemResposta(false);
  fita->Lines()->Clear();
  EXPECT_TRUE(f->ReenviarNFCe(Cupom(101), fita.get(), Forma(1, "Normal"), QStringLiteral("CAIXA"), teNFCE, 0))
      << Fita().join(u'\n').toStdString();
  EXPECT_EQ(Pedidos("POST", "/ManagerAPIWeb/nfce/envia").size(), 1u);
  EXPECT_EQ(NoPdv(101, "situacao"), "A");
  EXPECT_EQ(Coluna(101, "numero_protocolo"), servidor.Documentos().at(Chave(101)).protocolo);
  EXPECT_NE(Coluna(101, "data_autorizacao"), "<null>");
  EXPECT_EQ(Coluna(101, "txt2"), texto);

  fita->Lines()->Clear();
  Parametros(102);
  ASSERT_TRUE(f->EnviarNFCe(Cupom(102), fita.get(), Forma(1, "Normal"), TeNFE)) << Fita().join(u'\n').toStdString();
  EXPECT_EQ(Fita().value(0), QStringLiteral("   ----------------------------------------"));
  EXPECT_EQ(Fita().value(1), QStringLiteral("   Início do Envio da NFe a SEFAZ"));
  EXPECT_EQ(NoPdv(102, "situacao"), "A");
  EXPECT_EQ(Pedidos("POST", "/ManagerAPIWeb/nfe/envia").size(), 1u);

  const size_t inutilizacoes = Pedidos("POST", "/ManagerAPIWeb/nfce/inutiliza").size();
  QString erro;
  try {
    f->InutilizarNFCe(QStringLiteral("1"), QStringLiteral("300"), QStringLiteral("310"), QStringLiteral("Falha do PDV"), true,
                      teNFCE);
  } catch (const Exception& e) {
    erro = e.Message();
  }
  ASSERT_EQ(Pedidos("POST", "/ManagerAPIWeb/nfce/inutiliza").size(), inutilizacoes + 1);
  EXPECT_FALSE(erro.isEmpty()) << "an accepted voiding shown raises";
  EXPECT_TRUE(erro.startsWith(QStringLiteral("Inutiliza"))) << erro.toStdString();
  EXPECT_FALSE(erro.contains(QStringLiteral("|102|")));
}

// Consultation writes nothing; resolve posts only for the resolvable states; a failing resolve
// discards unless the server cannot, and sets D.
TEST_F(CupomTest, ConsultationAndResolve) {
  Parametros(105);
  const std::string chave = Chave(105);
  servidor.Conhecer(chave, "RECEBIDA");
  const std::string antes = Coluna(105, "situacao") + Coluna(105, "log_operacao_venda");
  const TRetornoManager r = f->ConsultarNFCe(Cupom(105), QString::fromStdString(chave), fita.get(), teNFCE);
  EXPECT_EQ(r.situacao, QStringLiteral("RECEBIDA"));
  EXPECT_EQ(Coluna(105, "situacao") + Coluna(105, "log_operacao_venda"), antes);
  EXPECT_TRUE(Fita().contains(QStringLiteral("   Término da Consulta.")));

  struct Caso {
    const char* palavra;
    bool posta;
  } estados[] = {{"AUTORIZADA", false}, {"CANCELADA", false}, {"RECEBIDA", true}, {"REGISTRADA", true},
                 {"ENVIADA", true}, {"REJEITADA", false}};  // a rejection reads as D: nothing to resolve
  for (const Caso& c : estados) {
    servidor.Esquecer();
    servidor.Livro(true);
    servidor.Conhecer(chave, c.palavra);
    f->ResolverNFCe(Cupom(105), QString::fromStdString(chave), fita.get(), teNFCE);
    EXPECT_EQ(Pedidos("POST", "/ManagerAPIWeb/nfce/resolve").size(), c.posta ? 1u : 0u) << c.palavra;
  }

  struct Falha {
    const char* resposta;
    bool descarta;
  } falhas[] = {{"EXCEPTION|EspdManNFCeHandleNotFoundException|Handle não encontrado", false},
                {"EXCEPTION|EspdManNFCeException|O ManagerEdoc está em modo de contingência", false},
                {"EXCEPTION|EspdManNFCeStandByException|Em espera", false},
                {"EXCEPTION|EspdManNFCeException|Falha interna", true}};
  for (const Falha& c : falhas) {
    servidor.Esquecer();
    servidor.Livro(true);
    servidor.Conhecer(chave, "RECEBIDA");
    servidor.Responder("POST", "/ManagerAPIWeb/nfce/resolve", {c.resposta});
    Exec("update tavro_pdv.cupom set situacao = 'P' where numero_cupom = 105");
    f->ResolverNFCe(Cupom(105), QString::fromStdString(chave), fita.get(), teNFCE);
    EXPECT_EQ(Pedidos("POST", "/ManagerAPIWeb/nfce/descarta").size(), c.descarta ? 1u : 0u) << c.resposta;
    EXPECT_EQ(Coluna(105, "situacao"), "D") << c.resposta;
  }
}

// Cancellation: only an authorised coupon, never after the cash closing, the protocol kept
// only when the server confirms; the justification arrives whole.
TEST_F(CupomTest, Cancellation) {
  Parametros(106);
  const QString justificativa = QStringLiteral("Cliente desistiu & pediu estorno — ação imediata");
  // Not authorised: the warning, nothing sent.
  ui.expectBox(QStringLiteral("Atenção! Somente é permitido cancelar uma nota fiscal de consumidor eletrônica na situação "
                              "\"Autorizada\"!"),
               mrOk);
  f->CancelarNFCe(Cupom(105), QString::fromStdString(Chave(105)), justificativa, fita.get(), QStringLiteral("CAIXA"), teNFCE);
  EXPECT_TRUE(Pedidos("POST", "/ManagerAPIWeb/nfce/cancela").empty());

  // The cash of terminal 4 closed after its coupon.
  servidor.Conhecer(Chave(107));
  ui.expectBox(QStringLiteral("Ocorreu um erro durante o cancelamento do Cupom! Fechamento de caixa já realizado."), mrOk);
  EXPECT_THROW(f->CancelarNFCe(Cupom(107), QString::fromStdString(Chave(107)), justificativa, fita.get(),
                               QStringLiteral("CAIXA"), teNFCE),
               EAbort);
  EXPECT_EQ(Coluna(107, "situacao"), "A");
  EXPECT_EQ(Coluna(107, "cancelamento_motivo"), "<null>");
  EXPECT_TRUE(Pedidos("POST", "/ManagerAPIWeb/nfce/cancela").empty());

  // Refused by the server: rolled back.
  servidor.Conhecer(Chave(106));
  servidor.RecusarCancelamento(Chave(106), "Rejeicao: prazo de cancelamento superior ao previsto");
  f->CancelarNFCe(Cupom(106), QString::fromStdString(Chave(106)), justificativa, fita.get(), QStringLiteral("CAIXA"), teNFCE);
  EXPECT_EQ(Coluna(106, "situacao"), "A");
  EXPECT_EQ(Coluna(106, "cancelamento_user"), "<null>");
  EXPECT_EQ(NoPdv(106, "situacao"), "A");

  // Confirmed: C with the protocol, motive and user, committed.
  servidor.RecusarCancelamento(Chave(106), "");
  f->CancelarNFCe(Cupom(106), QString::fromStdString(Chave(106)), justificativa, fita.get(), QStringLiteral("CAIXA"), teNFCE);
  EXPECT_EQ(Coluna(106, "situacao"), "C");
  EXPECT_EQ(NoPdv(106, "situacao"), "C");
  EXPECT_EQ(Coluna(106, "cancelamento_protocolo"), servidor.Documentos().at(Chave(106)).protocoloCancelamento);
  EXPECT_EQ(QString::fromStdString(Coluna(106, "cancelamento_motivo")), justificativa);
  EXPECT_EQ(Coluna(106, "cancelamento_user"), "CAIXA");
  const auto pedidos = Pedidos("POST", "/ManagerAPIWeb/nfce/cancela");
  ASSERT_EQ(pedidos.size(), 2u);
  std::string recebida;
  for (const auto& [n, v] : pedidos.back().campos)
    if (n == "Justificativa") recebida = v;
  EXPECT_EQ(QString::fromStdString(recebida), justificativa);
  EXPECT_EQ(Cor(QStringLiteral("      Evento Registrado e Vinculado a NFCe!")), clGreen);
  EXPECT_FALSE(TDatabase::Find(kConexaoPontoVenda)->InTransaction());
}

// Voiding, e-mail, second copy by print mode, preview, XML, both status queries, the motives.
TEST_F(CupomTest, VoidingEmailPrintsXmlAndStatus) {
  Parametros(106);
  const std::string chave = Chave(106);
  servidor.Conhecer(chave);
  // Voiding: the accepted answer comes back to a caller that does not show it; one that does gets
  // it as an error with the server's text, as a rejection.
  const TRetornoManager v = f->InutilizarNFCe(QStringLiteral("1"), QStringLiteral("200"), QStringLiteral("210"),
                                              QStringLiteral("Falha do PDV & reinício"), false, teNFCE);
  EXPECT_EQ(v.codigoRetorno, QStringLiteral("102"));
  const auto inut = Pedidos("POST", "/ManagerAPIWeb/nfce/inutiliza");
  ASSERT_EQ(inut.size(), 1u);
  std::map<std::string, std::string> campos(inut[0].campos.begin(), inut[0].campos.end());
  EXPECT_EQ(campos["Justificativa"], "Falha do PDV & reinício");
  EXPECT_EQ(campos["NFIni"], "200");
  EXPECT_EQ(campos["Ano"].size(), 2u);
  servidor.Responder("POST", "/ManagerAPIWeb/nfce/inutiliza", {"135888|102|Inutilizacao homologada"});
  const TRetornoManager aceita = f->InutilizarNFCe(QStringLiteral("1"), QStringLiteral("200"), QStringLiteral("210"),
                                                   QStringLiteral("motivo"), false, teNFCE);
  EXPECT_EQ(aceita.protocolo, QStringLiteral("135888"));
  EXPECT_EQ(aceita.codigoRetorno, QStringLiteral("102"));
  try {
    f->InutilizarNFCe(QStringLiteral("1"), QStringLiteral("200"), QStringLiteral("210"), QStringLiteral("motivo"), true, teNFCE);
    ADD_FAILURE() << "an accepted voiding shown raises";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Inutilizacao homologada"));
  }
  servidor.Responder("POST", "/ManagerAPIWeb/nfce/inutiliza", {"0|241|Rejeição: Um número da faixa já foi utilizado"});
  EXPECT_THROW(f->InutilizarNFCe(QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("teste de motivo"),
                                 true, teNFCE),
               Exception);

  // E-mail by key.
  f->EnviarEmailNFCe(Cupom(106), QStringLiteral("cliente@example.com"), QString::fromStdString(chave), fita.get(), teNFCE);
  const auto email = Pedidos("POST", "/ManagerAPIWeb/nfce/email");
  ASSERT_EQ(email.size(), 1u);
  EXPECT_EQ(Decodificado(email[0].corpo), "EmailDestinatario=cliente@example.com\r\nChaveNota=" + chave + "\r\n");
  EXPECT_TRUE(Fita().contains(QStringLiteral("      E-mail enviado para: cliente@example.com")));

  // Second copy: E asks the server to print on the terminal's printer, P the print manager.
  f->ImprimirNFCe(QString::fromStdString(chave), fita.get());
  const auto segunda = Pedidos("GET", "/ManagerAPIWeb/nfce/imprime");
  ASSERT_EQ(segunda.size(), 1u);
  EXPECT_EQ(segunda[0].consulta, "ChaveNota=" + chave + "&Url=0&ModoImpressao=impressora&Impressora=NFCE&quantidade=1&"
                                                          "TextoLivre=SEGUNDA%20VIA");
  Parametros(105);
  f->ImprimirNFCe(QString::fromStdString(chave), fita.get());
  const auto pm = Pedidos("POST", "/ManagerAPIWeb/printmanager");
  ASSERT_EQ(pm.size(), 1u);
  EXPECT_EQ(pm[0].corpo.substr(0, 60), ("chave=" + chave + "&Visao=TspdNFCe&sincronizadopm=0").substr(0, 60));

  // Preview: the NF-e print's PDF downloaded under the key and opened.
  abertos.clear();
  f->PreviewNFCe(QString::fromStdString(chave), fita.get());
  const QString pdf = TF_eDoc::GetNomeDiretorioTemp() + QString::fromStdString(chave) + QStringLiteral(".pdf");
  EXPECT_TRUE(QFile::exists(pdf));
  EXPECT_FALSE(abertos.isEmpty());

  // XML: saved in the temporary folder; the question answered yes opens it, no does not.
  for (int resposta : {mrYes, mrNo}) {
    abertos.clear();
    ui.expectBox(QStringLiteral("Deseja visualizar o arquivo XML referente ao cupom nº ") +
                     QString::number(qint64(Cupom(106))) + QStringLiteral("?"),
                 resposta);
    f->RecuperarXMLNFCe(QString::fromStdString(chave), fita.get(), Cupom(106), teNFCE);
    QFile x(TF_eDoc::GetNomeDiretorioTemp() + QString::fromStdString(chave) + QStringLiteral(".xml"));
    ASSERT_TRUE(x.open(QIODevice::ReadOnly));
    EXPECT_TRUE(x.readAll().startsWith("<nfeProc"));
    EXPECT_EQ(abertos.size(), resposta == mrYes ? 1 : 0);
  }

  // Status of both services.
  const std::string status =
      "AMBIENTE=2|Homologação\r\nMODOATUAL=Normal\r\nSCAN=0000|Inativo\r\nNORMAL=0107|Serviço em operação\r\n[Estatística]\r\n";
  servidor.Responder("GET", "/ManagerAPIWeb/nfce/status", {status});
  servidor.Responder("GET", "/ManagerAPIWeb/nfe/status", {status});
  servidor.Responder("GET", "/ManagerAPIWeb/nfe/modo?GETVENCIMENTOCERTIFICADO", {"31/12/2099 10:00:00"});
  const TStatusNFCe s = f->ConsultarStatusNFCe(fita.get());
  EXPECT_EQ(s.Ambiente, QStringLiteral("2 Homologação"));
  EXPECT_EQ(s.SitSefaz, QStringLiteral("Serviço em operação"));
  EXPECT_EQ(s.Modo, 0);
  EXPECT_EQ(f->ConsultarStatusNFe(fita.get()).Ambiente, QStringLiteral("2 Homologação"));

  // The motives of the settings: every non-blank one, none selected.
  TComboBox combo(nullptr);
  f->CarregarMotivosContingenciaNFCe(&combo);
  EXPECT_EQ(combo.Items()->Count(), 3);
  EXPECT_EQ(combo.Items()->Strings(1), QStringLiteral("Sem acesso à internet"));
  EXPECT_EQ(combo.ItemIndex(), -1);
}

// The coupon log: origin × "Gravar" × tape → the column written and what the tape gets.
TEST_F(CupomTest, CouponLogByOrigin) {
  Parametros(101);
  const double id = Cupom(101);
  struct Caso {
    TOrigemEnvio_Log origem;
    const char* linha;
    bool comFita;
    const char* venda;  // LOG_OPERACAO_VENDA after the call
    const char* envio;  // LOG_OPERACAO_ENVIO after the call
    int linhasFita;     // the tape's lines after the call
  } casos[] = {
      {oePDV, "Passo", true, "Antes\r\n", "<null>", 2},
      {oePDV, "Passo", false, "<null>", "Passo", 0},
      {oeThreadEnvio, "Passo", true, "Antes\r\n", "<null>", 2},
      {oeGerenciadoreDOC, "Passo", true, "<null>", "<null>", 2},
      {oeGerenciadoreDOC, "Gravar", true, "Anterior\r\nAntes\r\n", "<null>", 1},
      {oePDV, "Gravar", true, "Antes\r\n", "<null>", 1},
  };
  for (const Caso& c : casos) {
    Exec("update tavro_pdv.cupom set log_operacao_venda = null, log_operacao_envio = null where id_cupom = " +
         std::to_string(qint64(id)));
    if (c.origem == oeGerenciadoreDOC && std::string(c.linha) == "Gravar")
      Exec("update tavro_pdv.cupom set log_operacao_venda = 'Anterior' where id_cupom = " + std::to_string(qint64(id)));
    Parametros(101, tcDBE, c.origem);
    fita->Lines()->Clear();
    fita->Lines()->Add(QStringLiteral("Antes"));
    f->RegistrarLogNFCe(QString::fromLatin1(c.linha), c.comFita ? fita.get() : nullptr, id);
    EXPECT_EQ(Coluna(101, "log_operacao_venda"), c.venda) << c.origem << c.linha << c.comFita;
    EXPECT_EQ(Coluna(101, "log_operacao_envio"), c.envio) << c.origem << c.linha << c.comFita;
    EXPECT_EQ(fita->Lines()->Count(), c.comFita ? c.linhasFita : 1) << c.origem << c.linha;
  }
  // A tape line only (coupon 0) writes nothing.
  Parametros(101);
  f->RegistrarLogNFCe(QStringLiteral("Só na fita"), fita.get(), 0);
  EXPECT_EQ(fita->Lines()->Strings(fita->Lines()->Count() - 1), QStringLiteral("   Só na fita"));
}

// The emission mode of every active point of sale of the company, and its log, on both
// connections; a motive with a quote is a letter.
TEST_F(CupomTest, EmissionModeOfThePointsOfSale) {
  for (TTipoConexao conexao : {tcDBE, tcBDE}) {
    Exec("delete from tavro_pdv.pdv_log_tipo_emissao");
    const QString motivo = QStringLiteral("Queda d'água na rede");
    f->AtualizarTipoEmissaoPDVs(QStringLiteral("9"), conexao, empresa, motivo, EncodeDateTime(2026, 1, 15, 10, 30, 0, 0));
    EXPECT_EQ(Scalar("select count(*) from tavro_pdv.pdv where codigo_empresa = " + std::to_string(empresa) +
                     " and ativo = 1 and tipo_emissao = '9' and contingencia_motivo = 'Queda d''água na rede' and "
                     "to_char(contingencia_data, 'DD/MM/YYYY HH24:MI') = '15/01/2026 10:30'")
                  .asInt(),
              5);
    EXPECT_EQ(Scalar("select count(*) from tavro_pdv.pdv where ativo = 0 and tipo_emissao = '9'").asInt(), 0);
    f->InserirLogTipoEmissao(1, QStringLiteral("9"), 7, empresa, motivo, QStringLiteral("CAIXA"), QStringLiteral("9"),
                             conexao);
    EXPECT_EQ(Scalar("select count(*) from tavro_pdv.pdv_log_tipo_emissao").asInt(), 5);
    EXPECT_EQ(QString::fromStdString(Scalar("select motivo from tavro_pdv.pdv_log_tipo_emissao where sequencial_pdv = 1").asText()),
              motivo);
    EXPECT_EQ(QString::fromStdString(Scalar("select motivo from tavro_pdv.pdv_log_tipo_emissao where sequencial_pdv = 2").asText()),
              QStringLiteral("Tipo Emissão Alterado pelo PDV:  1 Motivo: ") + motivo);
    EXPECT_EQ(Scalar("select count(*) from tavro_pdv.pdv_log_tipo_emissao where usuario = 'CAIXA' and id_usuario = 7 and "
                     "contingencia_forma = '9' and tipo_emissao = '9'")
                  .asInt(),
              5);
    f->AtualizarTipoEmissaoPDVs(QStringLiteral("1"), conexao, empresa, QString(), TDateTime(0));
    // This company's five (other companies' terminals are not touched).
    EXPECT_EQ(Scalar("select count(*) from tavro_pdv.pdv where tipo_emissao = '1' and contingencia_data is null and ativo = 1 "
                     "and codigo_empresa = " + std::to_string(empresa))
                  .asInt(),
              5);
  }
}

}  // namespace
