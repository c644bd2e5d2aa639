/*
 * Drives the invoice-events form against a fake document server and compares what reaches the
 * event table, the message boxes and the form's datasets. SetUp stores companies, parameters and
 * invoice 10; a test then sets the server's answer, opens the form through Consulta, Localiza or
 * LocalizaClicando, and reads the stored rows back with Eventos(). Modal forms and boxes are
 * answered by scripts, so an expectation has to be queued before the action that raises it. The
 * LerRespostaServidor tests call the answer parser directly, with no form, server or database.
 */
#include <QDir>
#include <QFontMetrics>
#include <QWidget>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>


#include "module/entry/test_entry_support.h"
#include "module/framework/U_Erro.h"
#include "support/FakeEdocServer.h"
#include "module/incoming_invoices/U_Consultar_Eventos_NFe.h"
#include "platform/data/DBTables.h"
#include "platform/files/Shell.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Forms.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"
#include "platform/ui/DBGrids.h"

namespace {

using tavrotest::PortaFechada;
using ui::testing::ModalScript;

// The 44 digits hold company 1's CNPJ (12345678000190) and document number 123, so the key agrees
// with the invoice row that SetUp inserts.
const std::string kChave = "35260112345678000190550010000001231000001234";

// The document server's consultation on 127.0.0.1: answers `resposta` and keeps what it got.
struct FakeManager {
  tavrotest::FakeEdocServer servidor;
  // Read from servidor, so it has to stay declared after it: members are initialised in
  // declaration order.
  int port = servidor.Porta();
  // Keeps the text as well as serving it, so that a test can build a longer answer on top of the
  // previous one.
  void Responde(const std::string& resposta) {
    servidor.Responder("GET", "/ManagerAPIWeb/nfe/consulta", {resposta});
    resposta_ = resposta;
  }
  std::vector<std::string> alvos() const {
    std::vector<std::string> r;
    for (const auto& p : servidor.Pedidos()) r.push_back(p.alvo());
    return r;
  }
  // Gives the cookie of the latest request, or an empty string when none arrived, because back()
  // on an empty list is undefined.
  std::string cookie() const { return servidor.Pedidos().empty() ? std::string() : servidor.Pedidos().back().cookie; }
  std::string resposta_;
};

// Company 1 is set up to query the server and company 2 to use the component road; tests switch
// between them by changing the invoice's company.
class EventosTest : public entrytest::ModuleTest {
protected:
  void SetUp() override {
    ModuleTest::SetUp();
    Exec("insert into tavro_mat.estado (uf, descricao_uf) values ('SP', 'São Paulo')");
    Exec("insert into tavro_fis.empresa (codigo_empresa, razao_social, cgc, uf) values (1, 'Tavro', '12.345.678/0001-90', 'SP')");
    Exec("insert into tavro_fis.empresa (codigo_empresa, razao_social, cgc, uf) values (2, 'Filial', '98.765.432/0001-10', 'SP')");
    // The events server (xml_) is not the one of the managers (edoc_): requests go to the first only.
    Exec("insert into tavro_nfe.parametros (codigo_empresa, mensageiro, xml_host, xml_porta, xml_grupo, xml_usuario, "
         "xml_senha, edoc_delimitador, edoc_host, edoc_porta, edoc_grupo, edoc_usuario, edoc_senha) values (1, 'M', "
         "'127.0.0.1', '" + std::to_string(manager.port) + "', 'G1', 'ana', 's3gr3d0', '|', '127.0.0.1', '" +
         std::to_string(gerenciador.Porta()) + "', 'G9', 'gerente', 'outra-senha')");
    // Messenger 'N' selects the component road. No server parameters are given here, so an invoice
    // moved to company 2 cannot reach either fake server.
    Exec("insert into tavro_nfe.parametros (codigo_empresa, mensageiro) values (2, 'N')");
    // The tests rely on these values: document type 1 is shown as "Saída" and 1500.5 as
    // "1.500,50".
    Exec("insert into tavro_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_documento, numero_documento, "
         "chave_acesso, valor_total, situacao, usuario_criacao) values (10, 1, 1, 123, '" + kChave +
         "', 1500.5, 'A', 'ANA')");
    Exec("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    Exec("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(1); END;");
    Sync();
    // From here on the boxes are answered by the script, so a test must announce a box with
    // expectBox before the click that causes it.
    ui::SetBoxService(&ui.script());
  }

  // Shows the form for invoice 10 and runs `passo` on it while it is shown.
  void Consulta(std::function<void(TF_Consultar_Eventos_NFe&)> passo) {
    // Queued before Abrir, because the form is modal and the script has to be waiting when it
    // opens. The cast is unchecked: the form name given here is what ties the script to the right
    // class.
    ModalScript::push("F_Consultar_Eventos_NFe", [passo](TForm& f) {
      passo(static_cast<TF_Consultar_Eventos_NFe&>(f));
      return mrOk;
    });
    TF_Consultar_Eventos_NFe::Abrir(10);
  }
  // Searches by a programmatic click, for answers that succeed or end in a box. The button has to
  // end disabled and the cursor normal in both outcomes, so repeating a search means opening the
  // form again.
  void Localiza() {
    Consulta([](TF_Consultar_Eventos_NFe& f) {
      EXPECT_TRUE(f.B_Imprime->Enabled());
      f.B_Imprime->Click();
      EXPECT_FALSE(f.B_Imprime->Enabled());
      EXPECT_EQ(Screen->Cursor(), crDefault);
    });
  }
  // Stored events, one line each: handle|date|type|protocol|status|reason|xml.
  std::vector<std::string> Eventos() {
    std::vector<std::string> r;
    // to_char fixes the date text whatever the session's format, and ordering by the event id
    // makes the list comparable row by row.
    auto q = db->query("select handle_edoc, to_char(data_hora, 'dd/mm/yyyy hh24:mi:ss'), tipo, protocolo, situacao, "
                       "motivo, xml from tavro_nfe.nota_fiscal_eventos where id_nota_fiscal = 10 "
                       "order by id_nota_fiscal_eventos");
    while (q->next()) {
      std::string s;
      // The separator goes before each column but the first. A '|' inside the XML is not escaped,
      // so callers compare whole lines or cut from the left.
      for (std::size_t i = 0; i < q->columns().size(); ++i) s += (i ? "|" : "") + q->value(i).asText();
      r.push_back(s);
    }
    return r;
  }

  // Clicks "&Localizar" as the user does; with `erro` the search ends in the application's
  // error dialog, whose text is returned.
  QString LocalizaClicando(bool erro) {
    QString texto;
    // Unlike Localiza, this shows the form for real and sends the click through its widget.
    ModalScript::push("F_Consultar_Eventos_NFe", [](TForm& form) {
      auto& f = static_cast<TF_Consultar_Eventos_NFe&>(form);
      ui::testing::showForm(f);
      ui::testing::click(*f.B_Imprime);
      EXPECT_FALSE(f.B_Imprime->Enabled());
      EXPECT_EQ(Screen->Cursor(), crDefault);
      return mrOk;
    });
    // The error dialog opens while the form's own script is still running the click, so its script
    // has to be queued before Abrir too.
    if (erro)
      ModalScript::push("F_Erro", [&texto](TForm& e) {
        texto = static_cast<TF_Erro&>(e).Memo1->Text();
        return mrOk;
      });
    TF_Consultar_Eventos_NFe::Abrir(10);
    // A script left over would mean that the form or the expected error dialog did not appear.
    EXPECT_EQ(ModalScript::pendingCount(), 0);
    return texto;
  }

  tavrotest::FakeEdocServer gerenciador;  // the managers' server: the event query never asks it
  FakeManager manager;
  ui::testing::ScriptedUi ui;
};

// Records stand on alternate lines, so the "ignorada" line between the two events leaves no row.
// Stored dates lose their time: 2026-01-05 10:11:12 becomes 05/01/2026 00:00:00.
TEST_F(EventosTest, AnswersOfTheServerGiveRowsOrABox) {
  // The XML field carries the delimiter inside double and single quotes, where it must not split
  // the field, and a CDATA wrapper that must be gone from the stored text.
  const std::string cancel = "2|2026-01-06T09:00:00|Cancelamento|135260000000002|135|Evento registrado|"
                             "<![CDATA[<e a=\"x|y\" b='1|2'/>]]>\r\n";
  struct Caso {
    const char* nome;
    std::string resposta;
    std::vector<std::string> linhas;
    QString caixa;  // empty: no box
  };
  // In the "empty fields dropped" case the line splits into ten pieces, three of them empty; the
  // seven left fill handle, date, type, protocol, status, reason and XML in that order.
  const Caso casos[] = {
      {"records on odd lines", "1|2026-01-05 10:11:12|Carta de Correção|135260000000001|135|Registrado|<a/>\r\n"
                               "ignorada|a|b\r\n" + cancel,
       {"1|05/01/2026 00:00:00|Carta de Correção|135260000000001|135|Registrado|<a/>",
        "2|06/01/2026 00:00:00|Cancelamento|135260000000002|135|Evento registrado|<e a=\"x|y\" b='1|2'/>"},
       {}},
      {"empty fields dropped", "3||2026-02-07|Carta||1353|135||Ok|<b/>\n",
       {"3|07/02/2026 00:00:00|Carta|1353|135|Ok|<b/>"}, {}},
      {"lone apostrophe is a letter", "4|2026-03-01 08:00:00|Evento d'agua registrado|p4|135|Ok|<d/>\n",
       {"4|01/03/2026 00:00:00|Evento d'agua registrado|p4|135|Ok|<d/>"}, {}},
      {"exception", "EXCEPTION: chave inválida", {},
       QStringLiteral("Ocorreu um erro ao executar consulta: \"EXCEPTION: chave inválida\"")},
      {"no record", "Nenhum registro encontrado", {}, QStringLiteral("Nenhum registro encontrado.")},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // Events are stored once per handle and survive between searches, so each case starts from an
    // empty table.
    Exec("delete from tavro_nfe.nota_fiscal_eventos");
    manager.Responde(c.resposta);
    if (!c.caixa.isEmpty()) ui.expectBox(c.caixa, mrOk);
    Localiza();
    EXPECT_EQ(Eventos(), c.linhas);
  }
  ASSERT_FALSE(manager.alvos().empty());
  // The field list follows the order in which a record is read, and the filter restricts the query
  // to the invoice's key.
  EXPECT_EQ(manager.alvos().back(),
            "/ManagerAPIWeb/nfe/consulta?Campos=handle,datahoraevento,tipo,protocolo,situacao,motivo,xmldestinatario"
            "&Visao=TspdVWEventos&Filtro=chavenota=" + kChave);
  // The CNPJ goes with digits alone, 12.345.678/0001-90 becoming 12345678000190, and the group and
  // user come from the xml_ columns rather than the edoc_ ones.
  EXPECT_EQ(manager.cookie(), "ManagerAPIWeb=cnpj=12345678000190&grupo=G1&usuario=ana&senha=s3gr3d0;");
  EXPECT_TRUE(gerenciador.Pedidos().empty());
}

TEST_F(EventosTest, SearchingAgainStoresEachHandleOnceAndShowsTheRows) {
  manager.Responde("1|2026-01-05 10:11:12|Carta|p1|135|Ok|<a/>\n");
  Localiza();
  manager.Responde(manager.resposta_ + "\n2|2026-01-06 10:11:12|Cancelamento|p2|135|Ok|<c/>\n");
  Consulta([](TF_Consultar_Eventos_NFe& f) {
    // The event stored by the earlier search is listed as soon as the form opens, before any
    // click.
    EXPECT_EQ(f.Q_Eventos->RecordCount(), 1);
    f.B_Imprime->Click();
    // Event 1 comes again in the answer but is not added twice, and the open dataset shows the new
    // row without the form being reopened.
    EXPECT_EQ(f.Q_Eventos->RecordCount(), 2);
    f.Q_Eventos->Last();
    EXPECT_EQ(f.Q_Eventos->FieldByName("DATA_HORA")->DisplayText(), "06/01/2026 00:00:00");
    EXPECT_EQ(f.Q_NFe->FieldByName("TIPO")->AsString(), "Saída");
    EXPECT_EQ(f.Q_NFe->FieldByName("VALOR_TOTAL")->DisplayText(), "1.500,50");
  });
  EXPECT_EQ(Eventos().size(), 2u);
  // Two distinct ids: each stored event receives its own.
  EXPECT_EQ(Scalar("select count(distinct id_nota_fiscal_eventos) from tavro_nfe.nota_fiscal_eventos").asInt(), 2);
}

// A broken or failing server: a message each, and nothing of its answer is stored (records
// stand on every other line). An answer whose first record does not read ends in the error dialog.
TEST_F(EventosTest, FailingOrBrokenAnswersStoreNothing) {
  const std::string registro = "7|2026-01-05 10:11:12|Carta|p7|135|Ok|<a/>\n";
  std::string aleatorio;
  // 7919 is odd, so each run of 256 steps passes through all byte values once: the 512 bytes hold
  // each value twice, line breaks, zeros and the delimiter included. The sequence is the same on
  // each run, which keeps a failure repeatable.
  for (int i = 0; i < 512; ++i) aleatorio += char((i * 7919 + 13) % 256);
  // The message gives the address without the query string. %1 takes the port and %2 the HTTP
  // status.
  const QString erroHttp = QStringLiteral("Erro ao executar consulta:O servidor http://127.0.0.1:%1/ManagerAPIWeb/nfe/consulta "
                                          "respondeu com o erro HTTP %2.");
  // A case fills either caixa or erro, depending on whether the failure ends in a box or in the
  // error dialog.
  struct Caso {
    const char* nome;
    tavrotest::RespostaFalsa resposta;
    QString caixa;  // a box of the search
    QString erro;   // or the start of the error dialog's text
  };
  // The 500 answer carries a readable record, which must still not be stored. For a bad date the
  // handle has already been read, so the message can name event 8 or 9; month 13 and day 45 are
  // refused although the text has the shape of a date.
  const Caso casos[] = {
      {"500 with a record", {registro, 500}, erroHttp.arg(manager.port).arg(500), {}},
      {"503 empty", {"", 503}, erroHttp.arg(manager.port).arg(503), {}},
      {"random bytes", {aleatorio, 200}, {}, QStringLiteral("Handle inválido no evento do servidor")},
      {"a bad date", {"8|2026-13-45 10:00:00|Carta|p8|135|Ok|<b/>\n", 200}, {},
       QStringLiteral("Data inválida no evento 8 do servidor: \"2026-13-45 10:00:00\".")},
      {"no date at all", {"9|amanhã|Carta|p9|135|Ok|<b/>\n", 200}, {},
       QStringLiteral("Data inválida no evento 9 do servidor: \"amanhã\".")},
      {"a handle that is no number", {"x|2026-01-05|Carta|p9|135|Ok|<b/>\n", 200}, {},
       QStringLiteral("Handle inválido no evento do servidor: \"x\".")},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Exec("delete from tavro_nfe.nota_fiscal_eventos");
    manager.servidor.Responder("GET", "/ManagerAPIWeb/nfe/consulta", c.resposta);
    if (!c.caixa.isEmpty()) ui.expectBox(c.caixa, mrOk);
    const QString erro = LocalizaClicando(!c.erro.isEmpty());
    // An empty expected text is contained in any string, so the next check separately requires a
    // dialog text exactly when the case expects one.
    EXPECT_TRUE(erro.contains(c.erro)) << erro.toStdString();
    EXPECT_EQ(erro.isEmpty(), c.erro.isEmpty()) << erro.toStdString();
    EXPECT_TRUE(Eventos().empty());
  }
}

// Each event is stored as it is read, its date taken by position whatever the separators; one
// that does not read ends the search with the ones before it stored, and a later search stores
// the rest once.
TEST_F(EventosTest, EventThatDoesNotReadEndsTheSearchKeepingTheOnesBefore) {
  const auto resposta = [](const std::string& data) {
    return "1|2026-01-04 08:00:00|Carta|p1|135|Ok|<a/>\n\n2|" + data + "|Carta|p2|135|Ok|<b/>\n\n"
           "3|2026-01-06|Cancelamento|p3|135|Ok|<c/>\n";
  };
  const struct {
    const char* data;
    std::vector<std::string> dias;  // DATA_HORA of the rows stored
    bool erro;
  } casos[] = {
      {"2026-01-05", {"04/01/2026 00:00:00", "05/01/2026 00:00:00", "06/01/2026 00:00:00"}, false},
      {"2026/01/05", {"04/01/2026 00:00:00", "05/01/2026 00:00:00", "06/01/2026 00:00:00"}, false},
      {"2026.01.05 10:00", {"04/01/2026 00:00:00", "05/01/2026 00:00:00", "06/01/2026 00:00:00"}, false},
      {"amanhã", {"04/01/2026 00:00:00"}, true},
  };
  const auto dias = [this] {
    std::vector<std::string> r;
    // Takes the 19 characters of "dd/mm/yyyy hh:mm:ss" after the first '|': "1|04/01/2026
    // 00:00:00|Carta..." gives "04/01/2026 00:00:00".
    for (const std::string& linha : Eventos()) r.push_back(linha.substr(linha.find('|') + 1, 19));
    return r;
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.data);
    Exec("delete from tavro_nfe.nota_fiscal_eventos");
    manager.Responde(resposta(c.data));
    const QString erro = LocalizaClicando(c.erro);
    if (c.erro) EXPECT_TRUE(erro.contains(QStringLiteral("Data inválida no evento 2 do servidor: \"amanhã\"."))) << erro.toStdString();
    EXPECT_EQ(dias(), c.dias);
  }
  // The server answers well later: the two missing events are stored, the first not again.
  manager.Responde(resposta("2026-01-05T09:30:00"));
  // Starts from the single row left by the last case above, so the failing case has to stay last
  // in the table.
  LocalizaClicando(false);
  EXPECT_EQ(dias(), (std::vector<std::string>{"04/01/2026 00:00:00", "05/01/2026 00:00:00", "06/01/2026 00:00:00"}));
  EXPECT_EQ(Scalar("select count(distinct handle_edoc) from tavro_nfe.nota_fiscal_eventos").asInt(), 3);
}

// A long answer is stored with its progress; cancelling ends the search there, keeping what was
// stored, and the next search stores the rest once.
TEST_F(EventosTest, LongAnswerShowsProgressAndCancelStopsThere) {
  constexpr int kTotal = 100000;
  std::string corpo;
  // Two line breaks per event again, so that none of the 100000 falls on a skipped line.
  for (int i = 1; i <= kTotal; ++i) corpo += std::to_string(i) + "|2026-01-05 10:11:12|Carta|p|135|Ok|<a/>\n\n";
  manager.Responde(corpo);
  std::vector<std::pair<int, int>> vistos;
  // The callback is global and refers to local variables, so it has to be replaced or cleared
  // before they go away. It returns false at 50000 of 100000, which asks the search to stop.
  consultareventos::DefinirProgresso([&](int feitos, int total) {
    vistos.emplace_back(feitos, total);
    return feitos < kTotal / 2;
  });
  LocalizaClicando(false);  // the cancel ends the search silently
  EXPECT_TRUE(ui.boxes().empty());
  ASSERT_FALSE(vistos.empty());
  // The first report comes at 500 events, with the total already known.
  EXPECT_EQ(vistos.front(), std::make_pair(500, kTotal));
  EXPECT_EQ(vistos.back(), std::make_pair(kTotal / 2, kTotal));
  // The event being counted when the cancel is asked is already stored: 50000 reported means 50000
  // rows.
  EXPECT_EQ(Scalar("select count(*) from tavro_nfe.nota_fiscal_eventos").asInt(), kTotal / 2);

  vistos.clear();
  consultareventos::DefinirProgresso([&](int feitos, int total) {
    vistos.emplace_back(feitos, total);
    return true;
  });
  // The same answer is read from its start, and the 50000 events stored earlier are passed over
  // without becoming duplicates.
  Localiza();
  consultareventos::DefinirProgresso({});
  ASSERT_FALSE(vistos.empty());
  // Progress counts the events read rather than the rows added: it reaches 100000 although half of
  // them were already stored.
  EXPECT_EQ(vistos.back(), std::make_pair(kTotal, kTotal));
  EXPECT_EQ(Scalar("select count(*) from tavro_nfe.nota_fiscal_eventos").asInt(), kTotal);
  EXPECT_EQ(Scalar("select count(distinct handle_edoc) from tavro_nfe.nota_fiscal_eventos").asInt(), kTotal);
}

// Each case breaks one precondition and expects its box. With host and delimiter both missing, the
// host is the one reported, so the order of the checks matters.
TEST_F(EventosTest, ParametersAndRoadDecideBeforeAnyRequest) {
  struct Caso {
    const char* nome;
    const char* sql;
    QString caixa;
  };
  const Caso casos[] = {
      {"no host", "update tavro_nfe.parametros set xml_host = null", QStringLiteral("Atenção! Host não configurado!")},
      {"no port", "update tavro_nfe.parametros set xml_porta = null", QStringLiteral("Atenção! Porta não configurada!")},
      {"no group", "update tavro_nfe.parametros set xml_grupo = null", QStringLiteral("Atenção! Grupo não configurado!")},
      {"no user", "update tavro_nfe.parametros set xml_usuario = null",
       QStringLiteral("Atenção! Usuario não configurado!")},
      {"no password", "update tavro_nfe.parametros set xml_senha = null",
       QStringLiteral("Atenção! Senha não configurada!")},
      {"no delimiter", "update tavro_nfe.parametros set edoc_delimitador = null",
       QStringLiteral("Atenção! Delimitador não configurado!")},
      {"no host before no delimiter", "update tavro_nfe.parametros set xml_host = null, edoc_delimitador = null",
       QStringLiteral("Atenção! Host não configurado!")},
      {"component road without a certificate", "update tavro_nfe.nota_fiscal set codigo_empresa = 2",
       QStringLiteral("Erro ao executar consulta:Caminho do certificado digital não informado.")},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Exec(c.sql);
    ui.expectBox(c.caixa, mrOk);
    Localiza();
    // The updates above touch all parameter rows, but SetUp gave company 2 none of these columns,
    // so restoring company 1 is enough for the next case.
    Exec("update tavro_nfe.parametros set xml_host = '127.0.0.1', xml_porta = '" + std::to_string(manager.port) +
         "', xml_grupo = 'G1', xml_usuario = 'ana', xml_senha = 's3gr3d0', edoc_delimitador = '|' "
         "where codigo_empresa = 1");
    Exec("update tavro_nfe.nota_fiscal set codigo_empresa = 1");
  }
  // Checked once after the loop, since the servers keep their requests: a single one from any case
  // would show up here.
  EXPECT_TRUE(manager.alvos().empty());
  EXPECT_TRUE(gerenciador.Pedidos().empty());
  EXPECT_TRUE(Eventos().empty());
  for (const auto& b : ui.boxes()) EXPECT_FALSE(b.box.text.contains("s3gr3d0"));
}

// The comparison with 'N' is exact: a null, a blank and a lower-case 'n' all go to the server.
TEST_F(EventosTest, EveryMessengerButExactlyNGoesToTheServer) {
  manager.Responde("Nenhum registro encontrado");
  for (const char* valor : {"null", "'M'", "'C'", "'n'", "' '"}) {
    SCOPED_TRACE(valor);
    // The values are SQL literals with their own quotes, which lets null be written unquoted.
    Exec(std::string("update tavro_nfe.parametros set mensageiro = ") + valor + " where codigo_empresa = 1");
    ui.expectBox("Nenhum registro encontrado.", mrOk);
    Localiza();
  }
  // Five values and five requests, one per search.
  EXPECT_EQ(manager.alvos().size(), 5u);
}

TEST_F(EventosTest, RefusedConnectionShowsTheErrorWithoutThePassword) {
  Exec("update tavro_nfe.parametros set xml_porta = '" + std::to_string(PortaFechada()) + "'");
  // The port and the system's reason for the refusal vary, so the pattern accepts any port and
  // stops at the opening parenthesis.
  ui.expectBox(QRegularExpression("^Erro ao executar consulta:Não foi possível conectar ao servidor "
                                  "http://127\\.0\\.0\\.1:\\d+/ManagerAPIWeb/nfe/consulta \\("),
               mrOk);
  Localiza();
  // Fatal on failure, because the next line indexes the first box.
  ASSERT_EQ(ui.boxes().size(), 1u);
  EXPECT_FALSE(ui.boxes()[0].box.text.contains("s3gr3d0"));
  EXPECT_TRUE(Eventos().empty());
}

TEST_F(EventosTest, SchemeWrittenInCapitalsIsLowerCasedAndNotRepeated) {
  Exec("update tavro_nfe.parametros set xml_host = 'HTTP://127.0.0.1'");
  manager.Responde("Nenhum registro encontrado");
  ui.expectBox("Nenhum registro encontrado.", mrOk);
  Consulta([&](TF_Consultar_Eventos_NFe& f) {
    f.B_Imprime->Click();
    // Read after the click, when the search has built the address: the scheme is lower-cased, no
    // second one is put in front, and the port is appended.
    EXPECT_EQ(f.ServerURL, QString("http://127.0.0.1:%1").arg(manager.port));
  });
  EXPECT_EQ(manager.alvos().size(), 1u);
}

// Events 1 and 2 have XML and event 3 has none, so ticking all three must still write two files.
TEST_F(EventosTest, SelectionAndExportOfTickedEventsWithXml) {
  Exec("insert into tavro_nfe.nota_fiscal_eventos (id_nota_fiscal_eventos, id_nota_fiscal, tipo, xml) values "
       "(1, 10, 'Carta', '<a>á</a>')");
  Exec("insert into tavro_nfe.nota_fiscal_eventos (id_nota_fiscal_eventos, id_nota_fiscal, tipo, xml) values "
       "(2, 10, '../Cancelamento', '<b/>')");
  Exec("insert into tavro_nfe.nota_fiscal_eventos (id_nota_fiscal_eventos, id_nota_fiscal, tipo) values (3, 10, 'Sem')");
  QTemporaryDir pasta;
  QStringList abertos;
  // Keeps the previous runner to put it back later; the replacement records the arguments and
  // opens nothing.
  ShellRunner antes = SetShellRunner([&](const QString&, const QStringList& args) {
    abertos << args;
    return true;
  });
  Consulta([&](TF_Consultar_Eventos_NFe& f) {
    // Gives one digit per event in dataset order. It leaves the cursor at the end, so a check of
    // the current record has to come before it.
    auto marcados = [&f] {
      QString s;
      for (f.Q_Eventos->First(); !f.Q_Eventos->Eof(); f.Q_Eventos->Next()) s += f.Q_Eventos->FieldByName("Check")->AsString();
      return s;
    };
    f.Q_Eventos->Last();
    f.b_SelecionarTodos->Click();
    // Ticking all events must not move the user off the record that was current.
    EXPECT_EQ(f.Q_Eventos->FieldByName("ID_NOTA_FISCAL_EVENTOS")->AsInteger(), 3);
    EXPECT_EQ(marcados(), "111");
    f.b_DesmarcarTodos->Click();
    EXPECT_EQ(marcados(), "000");
    // Nothing ticked: nothing written, nothing asked.
    ui.expectBox("Selecione a pasta", mrOk, pasta.path());
    f.B_Exportar->Click();
    EXPECT_TRUE(QDir(pasta.path()).isEmpty());
    // Ticking the first event alone gives "100", which the inversion below turns into "011".
    f.Q_Eventos->First();
    f.Q_Eventos->Edit();
    f.Q_Eventos->FieldByName("Check")->SetAsInteger(1);
    f.Q_Eventos->Post();
    f.b_InverterSelecao->Click();
    EXPECT_EQ(marcados(), "011");
    f.b_SelecionarTodos->Click();
    ui.expectBox("Selecione a pasta", mrOk, pasta.path());
    ui.expectBox("Arquivos salvos na pasta selecionada. Deseja abrir a pasta?", mrYes);
    f.B_Exportar->Click();
  });
  SetShellRunner(antes);
  const QString base = pasta.path() + "/" + QString::fromStdString(kChave);
  // File names are made of the invoice key, the event type and the event id.
  QFile a(base + "_Carta_1.xml");
  ASSERT_TRUE(a.open(QIODevice::ReadOnly));
  // The letter á is written as the two UTF-8 bytes C3 A1.
  EXPECT_EQ(a.readAll(), QByteArray("<a>\xc3\xa1</a>"));
  // The slash in the type becomes an underscore, so "../Cancelamento" stays a plain name inside
  // the chosen folder.
  EXPECT_TRUE(QFile::exists(base + "_.._Cancelamento_2.xml"));
  EXPECT_EQ(QDir(pasta.path()).entryList(QDir::Files).size(), 2);
  EXPECT_TRUE(abertos.join(' ').contains(pasta.path()));
  // Ticks live only in the cache.
  EXPECT_EQ(Scalar("select count(*) from tavro_nfe.nota_fiscal_eventos").asInt(), 3);
}

// Of the five lines, the second and fourth are skipped by position and the third is blank, which
// leaves the first and ";g". The quotes stay in the field, and the empty fields disappear.
TEST(LerRespostaServidor, QuotesKeepTheDelimiterAndBlankRecordLinesAreSkipped) {
  const auto r = consultareventos::LerRespostaServidor("a;\"b;c\";;'d;\"e';f\r\nx;y\r\n\r\nz\r\n;g", u';');
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0], (QStringList{"a", "\"b;c\"", "'d;\"e'", "f"}));
  EXPECT_EQ(r[1], (QStringList{"g"}));
}

// A quote protects the delimiter when its partner follows in the line. In the last case the double
// quote inside the single-quoted stretch is plain text, so the one after d has no partner and the
// field ends there.
TEST(LerRespostaServidor, OnlyAPairOfQuotesKeepsTheDelimiter) {
  const struct {
    const char* linha;
    QStringList campos;
  } casos[] = {
      {"1;Evento d'agua registrado;p;135", {"1", "Evento d'agua registrado", "p", "135"}},
      {"1;a'b;c'd;e", {"1", "a'b;c'd", "e"}},
      {"1;\"x;y;z", {"1", "\"x", "y", "z"}},
      {"1;'a\"b;c';d\";e", {"1", "'a\"b;c'", "d\"", "e"}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.linha);
    const auto r = consultareventos::LerRespostaServidor(c.linha, u';');
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0], c.campos);
  }
}

}  // namespace

TEST_F(EventosTest, InvoiceShownOnceWithItsIssuerWhateverTheCountry) {
  // With emitente 0 the issuer's CNPJ shown is that of company 1, and the protocol field joins the
  // number to the authorisation date and time.
  Exec("update tavro_nfe.nota_fiscal set emitente = 0, numero_protocolo = '150260000000010', "
       "data_autorizacao = to_date('15/01/2026 10:30:05', 'dd/mm/yyyy hh24:mi:ss') where id_nota_fiscal = 10");
  for (const char* pais : {"1058", "5860"}) {
    SCOPED_TRACE(pais);
    // Leaves one configuration row per pass, so that the country being tested is the one in force.
    Exec("delete from tavro.config_tavro");
    Exec(std::string("insert into tavro.config_tavro (codigo_pais_empresa) values (") + pais + ")");
    Consulta([](TF_Consultar_Eventos_NFe& f) {
      EXPECT_EQ(f.Q_NFe->RecordCount(), 1);
      EXPECT_EQ(f.Q_NFe->FieldByName(QStringLiteral("CNPJ_EMIT"))->AsString(), QStringLiteral("12.345.678/0001-90"));
      EXPECT_TRUE(f.Q_NFe->FieldByName(QStringLiteral("LINHA_DIGITAVEL"))->IsNull());
      EXPECT_EQ(f.Q_NFe->FieldByName(QStringLiteral("VALOR_TOTAL"))->DisplayText(), QStringLiteral("1.500,50"));
      EXPECT_EQ(f.Q_NFe->FieldByName(QStringLiteral("PROTOCOLO"))->AsString(),
                QStringLiteral("150260000000010 - 15/01/2026 10:30:05"));
    });
  }
}

namespace {

// A picture of the form over stored events, for a person to look at (written when
// TAVRO_SCREENSHOT_DIR names a folder); every column keeps its title and value whole.
TEST_F(EventosTest, ImagemDaConsulta) {
  manager.Responde("1|2026-01-05 10:11:12|Carta de Correção|135260000000001|135|Registrado|<a/>\n\n"
                   "2|2026-01-06 09:00:00|Cancelamento|135260000000002|135|Evento registrado|<c/>\n");
  Consulta([&](TF_Consultar_Eventos_NFe& f) {
    f.B_Imprime->Click();
    ui::testing::showForm(f);
    EXPECT_TRUE(f.B_Imprime->HasGlyph());  // the search button carries the glass with its caption
    // Widths are measured in the grid's own font; the 8 added pixels leave room around the text.
    const QFontMetrics fm(f.DBGrid1->Widget()->font());
    for (int i = 0; i < f.DBGrid1->Columns()->Count(); ++i) {
      TColumn* c = f.DBGrid1->Columns()->Items(i);
      EXPECT_FALSE(c->Title()->Caption().isEmpty()) << i;
      EXPECT_LE(fm.horizontalAdvance(c->Title()->Caption()) + 8, c->Width()) << c->Title()->Caption().toStdString();
    }
    f.Q_Eventos->First();
    for (const char* campo : {"DATA_HORA", "PROTOCOLO"}) {
      // DisplayText belongs to the current record, hence the move to the first event before the
      // loop.
      const TField* campoGrade = f.Q_Eventos->FieldByName(QString::fromLatin1(campo));
      for (int i = 0; i < f.DBGrid1->Columns()->Count(); ++i)
        if (f.DBGrid1->Columns()->Items(i)->FieldName() == QLatin1String(campo))
          EXPECT_LE(fm.horizontalAdvance(campoGrade->DisplayText()) + 8, f.DBGrid1->Columns()->Items(i)->Width()) << campo;
    }
    ui::testing::picture(f, "consulta_eventos");
  });
}

}  // namespace
