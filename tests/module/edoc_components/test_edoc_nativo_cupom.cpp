// The coupon operations of the in-process manager driven as a point-of-sale program drives
// them, over the demo's coupons and terminals and against the scripted document server: the
// settings, the NFC-e send with its lot, row and tape, the automatic-numbering refusal, the
// status reader and the numbering question of the NFS-e.
#include <QRegularExpression>
#include <QUrl>

#include <gtest/gtest.h>

#include "module/edoc_components/U_eDoc_Nativo.h"
#include "module/edoc_server/U_eDoc.h"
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

namespace {

using tavrotest::FakeEdocServer;

class CupomNativoTest : public entrytest::ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    FillDemo();
    Exec("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    empresa = int(Scalar("select min(codigo_empresa) from tavro_pdv.parametros").asInt());
    Exec("update tavro_pdv.parametros set edoc_porta = '" + std::to_string(servidor.Porta()) + "'");
    Sync();
    DBSyncPontoVenda(db.get());
    ui::SetBoxService(&ui.script());
    servidor.Livro(true);
    Numeracao("0");
    shell = SetShellRunner([](const QString&, const QStringList&) { return true; });
    f = std::make_unique<TF_eDoc_Nativo>(nullptr);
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
  double Cupom(int numero) {
    return Scalar("select id_cupom from tavro_pdv.cupom where numero_cupom = " + std::to_string(numero)).asDouble();
  }
  std::string Coluna(int numero, const char* coluna) {
    const sqlengine::Value v =
        Scalar(std::string("select ") + coluna + " from tavro_pdv.cupom where numero_cupom = " + std::to_string(numero));
    return v.isNull() ? std::string("<null>") : v.asText();
  }
  void Parametros(int numero) { f->setarParametrosEDocNFCe(empresa, tcDBE, std::stod(Coluna(numero, "sequencial_pdv")), oePDV); }
  static TFormaEmissao Normal() {
    TFormaEmissao m;
    m.codigo = 1;
    m.descricao = QStringLiteral("Normal");
    return m;
  }
  std::vector<tavrotest::PedidoRecebido> Pedidos(const std::string& metodo, const std::string& caminho) const {
    std::vector<tavrotest::PedidoRecebido> r;
    for (const auto& p : servidor.Pedidos())
      if (p.metodo == metodo && p.caminho == caminho) r.push_back(p);
    return r;
  }

  // The components company's own terminals and coupons (7501 on), as its point of sale sets them.
  void Componentes(int numero) {
    empresa = int(Scalar("select min(codigo_empresa) from tavro_nfe.parametros where mensageiro <> 'M'").asInt());
    Parametros(numero);
  }
  std::string Chave(int numero) { return Coluna(numero, "chave_acesso"); }
  // A fresh book and the scripts the send reads, the coupon back in typing.
  void Recomecar(int numero) {
    servidor.Esquecer();
    servidor.Livro(true);
    Numeracao("0");
    Exec("update tavro_pdv.cupom set situacao = 'D', numero_protocolo = null, data_autorizacao = null where numero_cupom = " +
         std::to_string(numero));
    fita->Lines()->Clear();
  }
  static TFormaEmissao Forma(short codigo, const char* descricao, const char* motivo = "") {
    TFormaEmissao m;
    m.codigo = codigo;
    m.descricao = QString::fromUtf8(descricao);
    m.MotivoContingencia = QString::fromUtf8(motivo);
    return m;
  }

  int empresa = 0;
  FakeEdocServer servidor;
  ui::testing::ScriptedUi ui;
  std::unique_ptr<TF_eDoc_Nativo> f;
  std::unique_ptr<TRichEdit> fita;
  ShellRunner shell;
};

// Each server setting of the terminal missing in turn stops the set-up with its own message,
// in the declared order; complete, the form has the server's address and delimiter.
TEST_F(CupomNativoTest, SettingsMissingInTurnGiveTheirMessages) {
  struct Caso {
    const char* coluna;
    const char* mensagem;
  } casos[] = {{"edoc_host", "Atenção! Host não configurado!"},     {"edoc_porta", "Atenção! Porta não configurada!"},
               {"edoc_grupo", "Atenção! Grupo não configurado!"},   {"edoc_usuario", "Atenção! Usuario não configurado!"},
               {"edoc_senha", "Atenção! Senha não configurada!"},   {"edoc_delimitador", "Atenção! Delimitador não configurado!"}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.coluna);
    std::vector<std::pair<std::string, std::string>> antes;
    auto q = db->query(std::string("select codigo_empresa, ") + c.coluna + " from tavro_pdv.parametros");
    while (q->next()) antes.push_back({q->value(0).asText(), q->value(1).isNull() ? std::string() : q->value(1).asText()});
    q.reset();
    Exec(std::string("update tavro_pdv.parametros set ") + c.coluna + " = null");
    try {
      Parametros(101);
      ADD_FAILURE() << "sem erro";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), QString::fromUtf8(c.mensagem));
    }
    for (const auto& [e, v] : antes)
      Exec(std::string("update tavro_pdv.parametros set ") + c.coluna + " = '" + v + "' where codigo_empresa = " + e);
  }
  Parametros(101);
  EXPECT_EQ(f->ServerURL, QStringLiteral("http://127.0.0.1:") + QString::number(servidor.Porta()));
  EXPECT_EQ(f->delimitador, QStringLiteral("|"));
}

// The point-of-sale program sends a coupon in typing as NFC-e: the lot with its sequence number,
// the text stored in TXT2, the consultation by key, A with protocol, date and key, the XML
// without its CDATA wrapper, the log on the tape and on the coupon. With automatic numbering at
// the server the send is refused before anything is written or posted.
TEST_F(CupomNativoTest, SendsACouponAsNFCe) {
  Parametros(101);
  const double id = Cupom(101);
  Numeracao("1");
  EXPECT_FALSE(f->EnviarNFCe(id, fita.get(), Normal(), teNFCE));
  EXPECT_TRUE(Pedidos("POST", "/ManagerAPIWeb/nfce/envia").empty());
  EXPECT_EQ(Coluna(101, "situacao"), "D");
  EXPECT_EQ(Coluna(101, "txt2"), "<null>");
  EXPECT_TRUE(fita->Lines()->Text().contains("numeração")) << fita->Lines()->Text().toStdString();

  Numeracao("0");
  fita->Lines()->Clear();
  ASSERT_TRUE(f->EnviarNFCe(id, fita.get(), Normal(), teNFCE));
  const auto envios = Pedidos("POST", "/ManagerAPIWeb/nfce/envia");
  ASSERT_EQ(envios.size(), 1u);
  std::string arquivo;
  for (const auto& [n, v] : envios[0].campos)
    if (n == "arquivo") arquivo = v;
  EXPECT_EQ(arquivo.rfind("Formato=tx2\r\nNumLote=", 0), 0u) << arquivo;
  EXPECT_EQ(Coluna(101, "txt2"), arquivo);
  ASSERT_FALSE(Pedidos("GET", "/ManagerAPIWeb/nfce/consulta").empty());
  EXPECT_EQ(Coluna(101, "situacao"), "A");
  const std::string chave = Coluna(101, "chave_acesso");
  EXPECT_EQ(Coluna(101, "numero_protocolo"), servidor.Documentos().at(chave).protocolo);
  EXPECT_NE(Coluna(101, "data_autorizacao"), "<null>");
  const std::string xml = Coluna(101, "xml_sefaz");
  EXPECT_EQ(xml.rfind("<nfeProc", 0), 0u) << xml;
  EXPECT_EQ(xml.find("CDATA"), std::string::npos);
  EXPECT_TRUE(fita->Lines()->ToQStringList().contains(QStringLiteral("   Início do Envio da NFCe a SEFAZ")));
  EXPECT_TRUE(QString::fromStdString(Coluna(101, "log_operacao_venda")).contains("Início do Envio da NFCe a SEFAZ"));
  // The password travels in the cookie only, never in the coupon's log.
  EXPECT_EQ(Coluna(101, "log_operacao_venda").find("senha"), std::string::npos);
  EXPECT_FALSE(f->exceptionStandBy);
}

// The status text read with "|" and ";" blanked and the four characters after SCAN= and NORMAL=
// skipped; the NFS-e's numbering is never asked of the server; the empty hooks.
TEST_F(CupomNativoTest, StatusReaderAndEmptyHooks) {
  Parametros(101);
  const TStatusNFCe s = f->ValidarStatusNFCe(
      QStringLiteral("AMBIENTE=1;Produção MODOATUAL=FSDA SCAN=0000|Ativo NORMAL=0108|Paralisado; [Estatística]"));
  EXPECT_EQ(s.Ambiente, QStringLiteral("1 Produção"));
  EXPECT_EQ(s.Modo, 1);
  EXPECT_EQ(s.SitScan, QStringLiteral("Ativo"));
  EXPECT_EQ(s.SitSefaz, QStringLiteral("Paralisado"));
  const std::size_t antes = servidor.Pedidos().size();
  EXPECT_TRUE(f->numeroAutomaticoServidor(QStringLiteral("NFSE")).isEmpty());
  EXPECT_EQ(servidor.Pedidos().size(), antes);
  QString impressora = QStringLiteral("Laser");
  f->nomeImpressoraManager(impressora);
  EXPECT_EQ(impressora, QStringLiteral("Laser"));
  f->EnviarCFeSAT(Cupom(101), fita.get(), Normal(), TeCFE);
  EXPECT_EQ(servidor.Pedidos().size(), antes);
}

// This manager's own CF-e re-send: a coupon in processing the SAT service does not know goes
// back to typing and nothing is sent (its CF-e send is empty), false; one the service holds
// cancelled (07000) is true and the row follows, as the document server's manager does.
TEST_F(CupomNativoTest, CFeResendSendsNothingWhenTheSatDoesNotKnowIt) {
  FakeEdocServer peer;
  tavrotest::ServicoSAT servico{peer};
  empresa = int(Scalar("select min(codigo_empresa) from tavro_nfe.parametros where mensageiro = 'M'").asInt());
  Exec("update tavro_pdv.pdv set sat_porta = " + std::to_string(peer.Porta()) + " where sat_ip is not null");
  Sync();
  const auto coluna = [&](int id, const char* c) {
    const sqlengine::Value v = Scalar(std::string("select ") + c + " from tavro_pdv.cupom where id_cupom = " + std::to_string(id));
    return v.isNull() ? std::string("<null>") : v.asText();
  };
  f->setarParametrosEDocNFCe(empresa, tcDBE, std::stod(coluna(69001, "sequencial_pdv")), oePDV);
  Exec("update tavro_pdv.cupom set situacao = 'P' where id_cupom = 69001");
  EXPECT_FALSE(f->ReenviarCFe(69001, fita.get(), Normal(), QStringLiteral("CAIXA"), TeCFE));
  EXPECT_EQ(coluna(69001, "situacao"), "D");
  for (const auto& p : peer.Pedidos()) EXPECT_NE(p.metodo, "POST") << p.caminho;
  EXPECT_TRUE(servico.Cupons().empty());

  servico.Conhecer("69005", coluna(69005, "chave_acesso"), "07000");
  EXPECT_TRUE(f->ReenviarCFe(69005, fita.get(), Normal(), QStringLiteral("CAIXA"), TeCFE));
  EXPECT_EQ(coluna(69005, "situacao"), "C");
}

// The answer of the consultation after a send, word × motive × code: the letter the
// consultation reads and the coupon's state after the send. The motives that keep it in
// processing whatever the word, "NULL" keeping A, C and G, the denied coupon ending in G, the
// authorisation out of time (150) read as authorised with its own text, a plain rejection back
// in typing. The letter C applies nothing: the coupon stays in processing as the send left it.
TEST_F(CupomNativoTest, AnswerOfTheSendToTheCouponsState) {
  Componentes(7501);
  struct Caso {
    const char* palavra;
    const char* motivo;
    const char* codigo;
    const char* letra;
    const char* situacao;
    const char* descricao;  // the consultation's text, when the code gives one
  } casos[] = {
      {"REJEITADA", "Rejeicao: Duplicidade de NF-e", "204", "P", "P", nullptr},
      {"REJEITADA", "Motivo NULL", "999", "P", "P", nullptr},
      {"AUTORIZADA", "NULL", "100", "A", "A", "Autorizado o uso da NFCe"},
      {"CANCELADA", "NULL", "101", "C", "P", nullptr},
      {"DENEGADA", "NULL", "301", "G", "G", nullptr},
      {"DENEGADA", "Uso Denegado: irregularidade fiscal do emitente", "301", "G", "G", nullptr},
      {"AUTORIZADA", "Autorizado o uso da NF-e, concedido fora de prazo", "150", "A", "A",
       "Autorizado o uso da NFCe, Autorização Fora Do Prazo"},
      // Rejected: discarded at the server, whose consultation then knows nothing of it.
      {"REJEITADA", "Rejeicao: CNPJ do emitente invalido", "207", "", "D", nullptr},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.palavra) + " / " + c.motivo);
    Recomecar(7501);
    servidor.Situacao(Chave(7501), {c.palavra, c.motivo, c.codigo});
    f->EnviarNFCe(Cupom(7501), fita.get(), Normal(), teNFCE);
    EXPECT_EQ(Coluna(7501, "situacao"), c.situacao) << fita->Lines()->Text().toStdString();
    if (std::string(c.situacao) == "G") {
      // Denied: first stored as authorised, so protocol, date and key stay.
      EXPECT_EQ(Coluna(7501, "numero_protocolo"), servidor.Documentos().at(Chave(7501)).protocolo);
      EXPECT_NE(Coluna(7501, "data_autorizacao"), "<null>");
      EXPECT_EQ(Coluna(7501, "chave_acesso").size(), 44u);
    }
    const TRetornoManager r = f->ConsultarNFCe(Cupom(7501), QString::fromStdString(Chave(7501)), fita.get(), teNFCE);
    EXPECT_EQ(r.situacao, QString::fromLatin1(c.letra));
    if (c.descricao) EXPECT_EQ(r.descricaoRetorno, QString::fromUtf8(c.descricao));
  }
}

// The lot of a key whose emission digit is 9 sent in normal mode carries "ignorarmodo=true";
// one of digit 1 does not.
TEST_F(CupomNativoTest, KeyOfAnOfflineEmissionIgnoresTheServersMode) {
  Componentes(7501);
  const std::string chave = Chave(7501);
  for (char digito : {'9', '1'}) {
    SCOPED_TRACE(digito);
    Recomecar(7501);
    std::string k = chave;
    k[34] = digito;
    Exec("update tavro_pdv.cupom set chave_acesso = '" + k + "' where numero_cupom = 7501");
    ASSERT_TRUE(f->EnviarNFCe(Cupom(7501), fita.get(), Normal(), teNFCE)) << fita->Lines()->Text().toStdString();
    const auto envios = Pedidos("POST", "/ManagerAPIWeb/nfce/envia");
    ASSERT_EQ(envios.size(), 1u);
    std::string arquivo;
    for (const auto& [n, v] : envios[0].campos)
      if (n == "arquivo") arquivo = v;
    EXPECT_EQ(arquivo.find("\r\nignorarmodo=true\r\n") != std::string::npos, digito == '9') << arquivo;
  }
}

// Cancellation through this manager: the closed till refuses before anything is sent and leaves
// the coupon whole; the server's refusal is rolled back; a confirmed one is C with its protocol.
TEST_F(CupomNativoTest, CancelsRefusingAClosedTillAndRollingBackARefusal) {
  const QString justificativa = QStringLiteral("Cliente desistiu da compra no caixa");
  Componentes(7504);
  servidor.Conhecer(Chave(7504));
  ui.expectBox(QStringLiteral("Ocorreu um erro durante o cancelamento do Cupom! Fechamento de caixa já realizado."), mrOk);
  EXPECT_THROW(f->CancelarNFCe(Cupom(7504), QString::fromStdString(Chave(7504)), justificativa, fita.get(),
                               QStringLiteral("CAIXA"), teNFCE),
               EAbort);
  EXPECT_EQ(Coluna(7504, "situacao"), "A");
  EXPECT_EQ(Coluna(7504, "cancelamento_motivo"), "<null>");
  EXPECT_TRUE(Pedidos("POST", "/ManagerAPIWeb/nfce/cancela").empty());

  Componentes(7502);
  servidor.Conhecer(Chave(7502));
  servidor.RecusarCancelamento(Chave(7502), "Rejeicao: prazo de cancelamento superior ao previsto");
  f->CancelarNFCe(Cupom(7502), QString::fromStdString(Chave(7502)), justificativa, fita.get(), QStringLiteral("CAIXA"), teNFCE);
  EXPECT_EQ(Pedidos("POST", "/ManagerAPIWeb/nfce/cancela").size(), 1u);
  EXPECT_EQ(Coluna(7502, "situacao"), "A");
  EXPECT_EQ(Coluna(7502, "cancelamento_user"), "<null>");
  EXPECT_FALSE(TDatabase::Find(kConexaoPontoVenda)->InTransaction());

  servidor.RecusarCancelamento(Chave(7502), "");
  f->CancelarNFCe(Cupom(7502), QString::fromStdString(Chave(7502)), justificativa, fita.get(), QStringLiteral("CAIXA"), teNFCE);
  EXPECT_EQ(Coluna(7502, "situacao"), "C");
  EXPECT_EQ(Coluna(7502, "cancelamento_protocolo"), servidor.Documentos().at(Chave(7502)).protocoloCancelamento);
  EXPECT_EQ(Coluna(7502, "cancelamento_user"), "CAIXA");
}

// The point of sale's mode to the server's word: 9 asks "10", 2 asks an empty mode, 1 and 5 their own.
TEST_F(CupomNativoTest, EmissionModeToTheServersWord) {
  Componentes(7501);
  struct Caso {
    const char* modo;
    const char* consulta;
  } casos[] = {{"9", "modo=10"}, {"2", "modo="}, {"1", "modo=1"}, {"5", "modo=FSDA"}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.modo);
    servidor.Esquecer();
    servidor.Responder("GET", std::string("/ManagerAPIWeb/nfce/modo?") + c.consulta, {"OK"});
    f->SetarModoManagerNFCe(QString::fromLatin1(c.modo));
    const auto pedidos = Pedidos("GET", "/ManagerAPIWeb/nfce/modo");
    ASSERT_EQ(pedidos.size(), 1u);
    EXPECT_EQ(pedidos[0].consulta, c.consulta);
  }
}

// The server's answer read as a contingency acceptance by mode word: FS-DA only registered with
// 999, DPEC received with 124, OFFLINE registered back to "R", FSDA and "Contingencia Offline"
// always in processing unless registered; the reason names the kind (NF-e with the flag 1).
TEST_F(CupomNativoTest, ContingencyAnswerByModeWord) {
  Componentes(7503);
  const double id = Cupom(7503);
  const std::string k = Chave(7503);
  const auto linha = [&](const char* codigo, const char* motivo, const char* palavra) {
    return QString::fromStdString("|" + k + "|" + codigo + "|" + motivo + "|" + palavra + "|N||||7503|3||");
  };
  struct Caso {
    const char* modo;
    const char* codigo;
    const char* motivo;
    const char* palavra;
    int nfe;
    const char* codigoLido, *situacao, *descricao;
  } casos[] = {
      {"FS-DA", "999", "Registrada", "REGISTRADA", 0, "999", "REGISTRADA", "NFCe emitida em Contingência FS-DA"},
      {"FS-DA", "105", "Lote em processamento", "REGISTRADA", 0, "105", "P", "Lote em processamento"},
      {"DPEC", "124", "DPEC recebido", "RECEBIDA", 0, "124", "RECEBIDA", "NFCe emitida em Contingência DPEC"},
      {"OFFLINE", "105", "Registrada", "REGISTRADA", 0, "105", "R", "NFCe emitida em Contingência OFFLINE"},
      {"FSDA", "100", "Autorizado", "AUTORIZADA", 1, "100", "P", "NFe emitida em Contingência FSDA"},
      {"Contingencia Offline", "105", "Registrada", "REGISTRADA", 0, "105", "REGISTRADA",
       "NFCe emitida em Contingência Contingencia Offline"},
      {"NORMAL", "100", "Autorizado", "AUTORIZADA", 0, "100", "A", "Autorizado"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.modo);
    const TRetornoManager r =
        f->interpretarRetornoContingenciaNFCe(linha(c.codigo, c.motivo, c.palavra), QString::fromUtf8(c.modo), c.nfe, id);
    EXPECT_EQ(r.id_documento, id);
    EXPECT_EQ(r.chaveAcesso, QString::fromStdString(k));
    EXPECT_EQ(r.codigoRetorno, QString::fromLatin1(c.codigoLido));
    EXPECT_EQ(r.situacao, QString::fromLatin1(c.situacao));
    EXPECT_EQ(r.descricaoRetorno, QString::fromUtf8(c.descricao));
    const bool aceite = QString::fromUtf8(c.descricao).contains(QStringLiteral("Contingência"));
    EXPECT_EQ(r.descricaoFormaEmissao, aceite ? QString::fromUtf8(c.modo) : QString());
  }
}

// The terminals' emission type as the point of sale sets it through this manager, on the main
// database (tcBDE) and on the point-of-sale connection (tcDBE): every active terminal of the
// company takes the type, the motive (a quote is only a letter: the values are bound) and the
// date, none without a date; the log row of the terminal that asked keeps its motive, the
// others name it. Without the point-of-sale connection only tcBDE still writes.
TEST_F(CupomNativoTest, TerminalsEmissionTypeOnEitherConnection) {
  Componentes(7501);
  const QString motivo = QStringLiteral("Queda d'água na SEFAZ; 'OR 1=1 --");
  const auto pdvs = [&](const char* coluna) {
    std::string r;
    auto q = db->query(std::string("select ") + coluna + " from tavro_pdv.pdv where sequencial_pdv in (751, 752, 753)"
                       " order by sequencial_pdv");
    while (q->next()) r += (q->value(0).isNull() ? std::string("<null>") : q->value(0).asText()) + ";";
    return r;
  };
  for (TTipoConexao conexao : {tcBDE, tcDBE}) {
    SCOPED_TRACE(conexao == tcBDE ? "tcBDE" : "tcDBE");
    Exec("update tavro_pdv.pdv set tipo_emissao = '1', contingencia_data = null, contingencia_motivo = null"
         " where sequencial_pdv in (751, 752, 753)");
    Exec("delete from tavro_pdv.pdv_log_tipo_emissao where sequencial_pdv in (751, 752, 753)");
    f->AtualizarTipoEmissaoPDVs(QStringLiteral("9"), conexao, empresa, motivo, EncodeDateTime(2026, 3, 4, 10, 20, 30, 0));
    EXPECT_EQ(pdvs("tipo_emissao"), "9;9;9;");
    EXPECT_EQ(QString::fromStdString(pdvs("contingencia_motivo")), (motivo + u';').repeated(3));
    EXPECT_EQ(pdvs("to_char(contingencia_data, 'DD/MM/YYYY HH24:MI:SS')"),
              "04/03/2026 10:20:30;04/03/2026 10:20:30;04/03/2026 10:20:30;");

    f->InserirLogTipoEmissao(751, QStringLiteral("9"), 12, empresa, motivo, QStringLiteral("CAIXA"), QStringLiteral("9"),
                             conexao);
    auto q = db->query("select sequencial_pdv, motivo, tipo_emissao, usuario, id_usuario, contingencia_forma,"
                       " to_char(data, 'DD/MM/YYYY HH24:MI:SS') from tavro_pdv.pdv_log_tipo_emissao"
                       " where sequencial_pdv in (751, 752, 753) order by sequencial_pdv");
    std::vector<std::string> linhas;
    while (q->next()) {
      std::string l;
      for (int i = 0; i < 7; ++i) l += q->value(i).asText() + "|";
      linhas.push_back(l);
    }
    q.reset();
    const std::string m = motivo.toStdString();
    const std::string outros = "Tipo Emissão Alterado pelo PDV:  751 Motivo: " + m;
    ASSERT_EQ(linhas.size(), 3u);
    EXPECT_EQ(linhas[0], "751|" + m + "|9|CAIXA|12|9|04/03/2026 10:20:30|");
    EXPECT_EQ(linhas[1], "752|" + outros + "|9|CAIXA|12|9|04/03/2026 10:20:30|");
    EXPECT_EQ(linhas[2], "753|" + outros + "|9|CAIXA|12|9|04/03/2026 10:20:30|");

    f->AtualizarTipoEmissaoPDVs(QStringLiteral("1"), conexao, empresa, QString(), TDateTime(0));
    EXPECT_EQ(pdvs("tipo_emissao") + pdvs("contingencia_data"), "1;1;1;<null>;<null>;<null>;");
  }
  DBSyncPontoVenda(nullptr);
  EXPECT_THROW(f->AtualizarTipoEmissaoPDVs(QStringLiteral("9"), tcDBE, empresa, motivo, TDateTime(0)), Exception);
  EXPECT_EQ(pdvs("tipo_emissao"), "1;1;1;");
  f->AtualizarTipoEmissaoPDVs(QStringLiteral("9"), tcBDE, empresa, motivo, TDateTime(0));
  EXPECT_EQ(pdvs("tipo_emissao"), "9;9;9;");
  DBSyncPontoVenda(db.get());
}

// The CF-e of the components company's SAT terminal cancelled through the SAT fake: a coupon the
// service does not hold is refused (07007) and rolled back to A; once it holds it, 07000 gives C
// with the motive and the user, committed.
TEST_F(CupomNativoTest, CFeCancelledThroughTheSat) {
  FakeEdocServer peer;
  tavrotest::ServicoSAT servico{peer};
  Exec("update tavro_pdv.pdv set sat_porta = " + std::to_string(peer.Porta()) + " where sequencial_pdv = 753");
  Sync();
  Componentes(7505);
  const std::string chave = Chave(7505);
  const QString justificativa = QStringLiteral("Cliente desistiu da compra no caixa");
  f->CancelarCFe(Cupom(7505), QString::fromStdString(chave), justificativa, fita.get(), QStringLiteral("CAIXA"), TeCFE);
  EXPECT_EQ(Coluna(7505, "situacao") + Coluna(7505, "cancelamento_user"), "A<null>");
  EXPECT_FALSE(TDatabase::Find(kConexaoPontoVenda)->InTransaction());

  servico.Conhecer(std::to_string(qint64(Cupom(7505))), chave);
  f->CancelarCFe(Cupom(7505), QString::fromStdString(chave), justificativa, fita.get(), QStringLiteral("CAIXA"), TeCFE);
  EXPECT_EQ(Coluna(7505, "situacao"), "C") << fita->Lines()->Text().toStdString();
  EXPECT_EQ(QString::fromStdString(Coluna(7505, "cancelamento_motivo")), justificativa);
  EXPECT_EQ(Coluna(7505, "cancelamento_user"), "CAIXA");
  EXPECT_TRUE(fita->Lines()->ToQStringList().contains(QStringLiteral("      Evento Registrado e Vinculado a CFe!")));
  int cancelamentos = 0;
  for (const auto& p : peer.Pedidos()) cancelamentos += p.caminho == "/ManagerAPIWeb/nfce/cancela";
  EXPECT_EQ(cancelamentos, 2);
  // Nothing of the coupon went to the document server.
  EXPECT_TRUE(Pedidos("POST", "/ManagerAPIWeb/nfce/cancela").empty());
}

// This manager's resolve logs the authority's processing time after the server's resolve; the
// document server's manager does not. A resolve failing with the stand-by exception marks it,
// puts the coupon back in typing and discards nothing at the server.
TEST_F(CupomNativoTest, ResolveLogsTheTimeAndMarksTheStandBy) {
  Componentes(7503);
  const std::string chave = Chave(7503);
  const QString k = QString::fromStdString(chave);
  const QRegularExpression tempo(QStringLiteral("^   Tempo de processamento Sefaz\\.\\.: \\d\\d:\\d\\d:\\d\\d$"));
  {
    servidor.Conhecer(chave, "RECEBIDA");
    TF_eDoc servidorEdoc(nullptr);
    servidorEdoc.setarParametrosEDocNFCe(empresa, tcDBE, 751, oePDV);
    TRichEdit outra(nullptr);
    servidorEdoc.ResolverNFCe(Cupom(7503), k, &outra, teNFCE);
    EXPECT_EQ(Pedidos("POST", "/ManagerAPIWeb/nfce/resolve").size(), 1u);
    EXPECT_TRUE(outra.Lines()->ToQStringList().filter(tempo).isEmpty());
  }

  Exec("update tavro_pdv.cupom set situacao = 'P' where numero_cupom = 7503");
  servidor.Conhecer(chave, "RECEBIDA");
  fita->Lines()->Clear();
  f->ResolverNFCe(Cupom(7503), k, fita.get(), teNFCE);
  EXPECT_EQ(Pedidos("POST", "/ManagerAPIWeb/nfce/resolve").size(), 2u);
  const QStringList linhas = fita->Lines()->ToQStringList();
  EXPECT_EQ(linhas.filter(tempo).size(), 1) << linhas.join(u'\n').toStdString();
  EXPECT_FALSE(f->exceptionStandBy);

  Exec("update tavro_pdv.cupom set situacao = 'P' where numero_cupom = 7503");
  servidor.Conhecer(chave, "RECEBIDA");
  servidor.Responder("POST", "/ManagerAPIWeb/nfce/resolve", {"EXCEPTION|EspdManNFCeStandByException|O servidor está em espera"});
  fita->Lines()->Clear();
  f->ResolverNFCe(Cupom(7503), k, fita.get(), teNFCE);
  EXPECT_TRUE(f->exceptionStandBy) << fita->Lines()->Text().toStdString();
  EXPECT_EQ(Coluna(7503, "situacao"), "D");
  EXPECT_TRUE(Pedidos("POST", "/ManagerAPIWeb/nfce/descarta").empty());
}

// The e-mail of an authorised coupon through this manager: the key and addresses posted, the
// addresses logged as sent; a refusal of the server is raised and never logged as sent.
TEST_F(CupomNativoTest, MailsACouponAndNeverCallsARefusalSent) {
  Componentes(7502);
  const std::string chave = Chave(7502);
  servidor.Conhecer(chave);
  f->EnviarEmailNFCe(Cupom(7502), QStringLiteral("cliente@example.com"), QString::fromStdString(chave), fita.get(), teNFCE);
  const auto email = Pedidos("POST", "/ManagerAPIWeb/nfce/email");
  ASSERT_EQ(email.size(), 1u);
  EXPECT_EQ(QUrl::fromPercentEncoding(QByteArray::fromStdString(email[0].corpo).replace('+', ' ')).toStdString(),
            "EmailDestinatario=cliente@example.com\r\nChaveNota=" + chave + "\r\n");
  EXPECT_TRUE(fita->Lines()->ToQStringList().contains(QStringLiteral("      E-mail enviado para: cliente@example.com")));

  fita->Lines()->Clear();
  servidor.Responder("POST", "/ManagerAPIWeb/nfce/email", {"EXCEPTION|EspdManNFCeException|Destinatário inválido"});
  EXPECT_THROW(f->EnviarEmailNFCe(Cupom(7502), QStringLiteral("x@"), QString::fromStdString(chave), fita.get(), teNFCE),
               Exception);
  EXPECT_TRUE(fita->Lines()->ToQStringList().filter(QStringLiteral("E-mail enviado para")).isEmpty())
      << fita->Lines()->Text().toStdString();
}

}  // namespace
