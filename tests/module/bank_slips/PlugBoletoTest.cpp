// The slip-registration client on its own: the column map, the message lines, the text
// routines, the answer readers, the certificate check, the refusals without a log control, and
// the slip store by origin and program, against the fake service on 127.0.0.1.

#include <QRegularExpression>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "module/bank_slips/plugboleto/FMXUtils.h"
#include "module/bank_slips/plugboleto/UDeDadosParaJSON.h"
#include "module/bank_slips/plugboleto/U_PlugBoleto.h"
#include "module/entry/test_entry_support.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"
#include "support/FakePlugBoleto.h"

namespace {

using tavrotest::FakePlugBoleto;

// Entries are checked by position as well as by name, so inserting one in the middle breaks this
// test. Names compare with case, which is why "titulocodprotesto" must keep its small letters.
TEST(PlugBoletoMapa, SlipMapHasItsFiftyNineEntriesInOrderAndThePrintMapOne) {
  const TMapaColunas& m = MapaBoleto();
  // Fatal, since the lines below index up to 58.
  ASSERT_EQ(m.Count(), 59);
  EXPECT_EQ(m.Entradas()[0]->NomeColunaAPI, "TituloLocalPagamento");
  EXPECT_EQ(m.Entradas()[22]->NomeColunaAPI, "TituloValor");
  EXPECT_EQ(m.Entradas()[22]->TipoDoCampoJSON, TJSONTipoCampo::tpMoney);
  EXPECT_EQ(m.Entradas()[37]->NomeColunaAPI, "titulocodprotesto");
  EXPECT_EQ(m.Entradas()[58]->TipoDoCampoJSON, TJSONTipoCampo::tpBoolean);
  // Procura takes the name of the query's column, not the service's name for the field.
  EXPECT_EQ(m.Procura("valor")->NomeColunaAPI, "TituloValor");
  EXPECT_EQ(&MapaBoleto(), &m);  // built once
  ASSERT_EQ(MapaImpressao().Count(), 1);
  EXPECT_EQ(MapaImpressao().Entradas()[0]->NomeColunaAPI, "TipoImpressao");
}

// Text after the last full stop is dropped, and so is what exceeds 70 characters or eight lines:
// nothing wraps to the next line. Blanks and line breaks around a sentence go, but its full stop
// stays, so a full stop standing alone gives the line ".".
TEST(PlugBoletoTexto, MessageLinesAreCutAtEachFullStopTo70CharactersWithoutAccents) {
  // 79 letters and the full stop make 80 characters; the cut at 70 takes the full stop away as
  // well.
  const QString oitenta = QString(79, u'x') + u'.';
  const struct {
    const char* caso;
    QString texto;
    QStringList linhas;
  } casos[] = {
      {"two sentences and a tail", "Pagável até o dia.\r\n Não aceitar cheque.  sem ponto",
       {"Pagavel ate o dia.", "Nao aceitar cheque."}},
      {"80 characters", oitenta, {QString(70, u'x')}},
      {"blank", "   ", {}},
      {"no full stop", "Sem ponto final", {}},
      {"more than eight", "a.b.c.d.e.f.g.h.i.j.", {"a.", "b.", "c.", "d.", "e.", "f.", "g.", "h."}},
      {"empty sentence skipped", "Um. . Dois.", {"Um.", ".", "Dois."}},
  };
  for (const auto& c : casos) EXPECT_EQ(plugboleto::LinhasMensagem(c.texto), c.linhas) << c.caso;
}

// Escapes for a quote, a backslash or a control character must stay, because the bare character
// would end or break the JSON string around it. Digits that aren't hexadecimal leave the text as
// it was.
TEST(PlugBoletoTexto, HexEscapesBecomeTheirLowByteButJsonsOwnEscapesStay) {
  const struct {
    QString de, para;
  } casos[] = {
      {R"({"a":"Jos\u00e9"})", R"({"a":"José"})"},
      {R"("\u0022")", R"("\u0022")"},  // a quote stays escaped: the text still parses
      {R"("\u005c")", R"("\u005c")"},
      {R"("\u000a")", R"("\u000a")"},
      {R"("\\u0041")", R"("\\u0041")"},  // an escaped backslash starts no escape
      {R"("\u00zz")", R"("\u00zz")"},
  };
  for (const auto& c : casos) EXPECT_EQ(TFMXUtils::ReplaceHexToString(c.de), c.para) << c.de.toStdString();
  EXPECT_TRUE(nlohmann::json::parse(TFMXUtils::ReplaceHexToString(R"({"m":"a\u0022b\u00e7"})").toStdString())["m"] ==
              "a\"b\xc3\xa7");
  // A letter with an accent falls back to its base letter; a character without one, like the euro
  // sign, becomes a question mark.
  EXPECT_EQ(TFMXUtils::RemoveAcento("Ação Ñ €"), "Acao N ?");
  EXPECT_EQ(TFMXUtils::StringToHex("AB"), "4142");
  // The first byte does not appear in the result, so this is not the inverse of StringToHex.
  EXPECT_EQ(TFMXUtils::HexToString("414243"), "BC");
  EXPECT_EQ(TFMXUtils::ReplaceCommaText("\"a\",\"b\""), "a,b");
  EXPECT_EQ(plugboleto::NomeArquivoBoleto("abc", EncodeDate(2026, 12, 14)), "pb_14-12-2026_abc.pdf");
}

// The inclusion reader takes the id from "_sucesso" or the error from "_falha". The error is the
// inside of the "erros" object without its braces, which later becomes part of the message shown
// to the user.
TEST(PlugBoletoRespostas, ReadersTakeWhatTheServiceSendsAndRefuseTheRest) {
  const auto ok = plugboleto::LeRespostaInclusao(R"({"_dados":{"_sucesso":[{"idintegracao":"x1"}],"_falha":[]}})");
  EXPECT_TRUE(ok.sucesso);
  EXPECT_EQ(ok.id, "x1");
  const auto erro = plugboleto::LeRespostaInclusao(
      R"({"_dados":{"_sucesso":[],"_falha":[{"_erro":{"erros":{"TituloValor":"inválido"}}}]}})");
  EXPECT_FALSE(erro.sucesso);
  EXPECT_EQ(erro.id, "");
  EXPECT_EQ(erro.erro, "\"TituloValor\":\"inválido\"");
  EXPECT_EQ(plugboleto::LeRespostaSituacao("x1", R"({"_dados":[{"situacao":"SALVO"}]})").situacao, "SALVO");
  // An empty list is a valid answer, unlike the broken bodies below: the reader gives back an
  // empty id, even though it was passed "x1", and does not raise.
  EXPECT_EQ(plugboleto::LeRespostaSituacao("x1", R"({"_dados":[]})").id_integracao, "");
  EXPECT_EQ(plugboleto::LeRespostaImpressao(R"({"_dados":{"protocolo":"P9"}})").protocolo, "P9");
  EXPECT_TRUE(plugboleto::LeRespostaImpressao(R"({"_dados":{"situacao":"FALHA"}})").falha);
  // A protocol alone doesn't mean the print is ready; the situation sent with it still counts.
  EXPECT_TRUE(plugboleto::LeRespostaImpressao(R"({"_dados":{"protocolo":"P9","situacao":"PROCESSANDO"}})").processando);
  // In order: a page that isn't JSON, an empty body, a list at the top level, an object without
  // "_dados", and "_dados" holding plain text.
  for (const char* lixo : {"<html/>", "", "[]", R"({"_status":"ok"})", R"({"_dados":"x"})"}) {
    EXPECT_THROW(plugboleto::LeRespostaInclusao(lixo), Exception) << lixo;
    EXPECT_THROW(plugboleto::LeRespostaSituacao("x", lixo), Exception) << lixo;
  }
  EXPECT_THROW(plugboleto::LeRespostaImpressao(R"({"_status":"ok"})"), Exception);
}

// The client on the demo's titles of the bound account, read with the columns the manager's
// query gives them.
class PlugBoletoClienteTest : public entrytest::ModuleTest {
protected:
  // The base class comes first, since the demo data and the SQL need the session it prepares. The
  // fake server already exists as a member, so its address can go into the environment before the
  // client is first called.
  void SetUp() override {
    ModuleTest::SetUp();
    FillDemo();
    Exec("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    Sync();
    // Message boxes go to the script, where each test states the boxes it expects.
    ui::SetBoxService(&ui.script());
    // Registration and printing have separate hosts; both point at the same fake, so its request
    // log holds the calls to either.
    qputenv("TAVRO_PLUGBOLETO_HOST_REGISTRO_HOMOLOGACAO", plug.Base().c_str());
    qputenv("TAVRO_PLUGBOLETO_HOST_IMPRESSAO_HOMOLOGACAO", plug.Base().c_str());
    qputenv("TAVRO_PLUGBOLETO_CNPJ_SH", "11222333000181");
    qputenv("TAVRO_PLUGBOLETO_TOKEN_SH", "t");
    qputenv("TAVRO_PLUGBOLETO_TIMEOUT_MS", "1500");
    // From here on the fake answers an inclusion of 79003 with 400 and of 79001 with 403, and the
    // tests below rely on it.
    servico.Recusar("79003", 400);
    servico.Recusar("79001", 403);
    // The pause before each PDF on the test's clock.
    aguardar = plugboleto::Aguardar();
    // The replacement records the milliseconds and returns at once. It captures this, so it must
    // not stay in place after the fixture is gone.
    plugboleto::Aguardar() = [this](int ms) { esperas.push_back(ms); };
  }
  // The wait function and the environment belong to the whole process, so both are put back for
  // the tests that follow.
  void TearDown() override {
    plugboleto::Aguardar() = aguardar;
    // The last name is not set by SetUp; RefusalsWithAndWithoutALogControl sets it, and removing
    // it here covers a test that stops early.
    for (const char* v : {"TAVRO_PLUGBOLETO_HOST_REGISTRO_HOMOLOGACAO", "TAVRO_PLUGBOLETO_HOST_IMPRESSAO_HOMOLOGACAO",
                          "TAVRO_PLUGBOLETO_CNPJ_SH", "TAVRO_PLUGBOLETO_TOKEN_SH", "TAVRO_PLUGBOLETO_TIMEOUT_MS",
                          "TAVRO_PLUGBOLETO_CNPJ_CEDENTE"})
      qunsetenv(v);
    ModuleTest::TearDown();
  }
  // The titles with the columns the client reads; `extra` adds or replaces a column.
  std::unique_ptr<TQuery> Titulos(const QString& lista, const QString& extra = {}, bool cnpj = true) {
    // The list and the extra columns go into the statement as raw SQL, so callers can pass
    // expressions such as SYSDATE + 100. The order by title fixes the sequence in which the client
    // meets the rows. With cnpj false the payee's column is left out entirely, not just null.
    auto q = std::make_unique<TQuery>();
    q->SetDatabaseName("Data_Base");
    q->SQL().SetText(QStringLiteral("SELECT T.SEQUENCIAL_TITULO_RECEBER, T.NUMERO_TITULO_BANCO, T.VALOR, T.ID_INTEGRACAO_PLUGBOLETO,\n"
                                    "       B.SEQ_CONTA_CORRENTE_DEFAULT, T.CODIGO_BANCO%1%2\n"
                                    "  FROM TAVRO_FIN.TITULO_RECEBER T, TAVRO_FIN.BANCO B\n"
                                    " WHERE B.CODIGO_BANCO = T.CODIGO_BANCO AND T.SEQUENCIAL_TITULO_RECEBER IN (%3)\n"
                                    " ORDER BY T.SEQUENCIAL_TITULO_RECEBER")
                         .arg(cnpj ? QStringLiteral(", '12345678000199' CNPJ") : QString(), extra, lista));
    q->Open();
    return q;
  }
  // The expiry is an SQL expression, not a value, so a test can give a date relative to the
  // database's day. The quotes keep the column names in small letters.
  static QString Certificado(const QString& vencimento, int aviso) {
    return QStringLiteral(", %1 \"certificado_boleto_vencimento\", %2 \"certificado_boleto_dias_aviso\"").arg(vencimento).arg(aviso);
  }
  // The title's stored slips in the order they were written, each as origin and justification with
  // "-" for null, as in "A -,M pedido do cliente". With no rows listagg gives null, which becomes
  // an empty string.
  std::string Boletos(int t) {
    const auto v = Scalar("select listagg(nvl(origem, '-') || ' ' || nvl(justificativa, '-'), ',') within group (order by "
                          "id_titulo_receber_boleto) from tavro_fin.titulo_receber_boleto where sequencial_titulo_receber = " +
                          std::to_string(t));
    return v.isNull() ? "" : v.asText();
  }
  // Counts inclusions from the server's request log, so calling Esquecer on the server sets it
  // back to zero.
  size_t Inclusoes() const {
    size_t n = 0;
    for (const auto& p : plug.Pedidos()) n += p.metodo == "POST" && p.caminho == "/api/v1/boletos/lote";
    return n;
  }

  // Must stay declared before servico, which is built on it; members are built in this order and
  // destroyed in reverse.
  tavrotest::FakeEdocServer plug;
  FakePlugBoleto servico{plug};
  ui::testing::ScriptedUi ui;
  // The wait function found by SetUp, kept so that TearDown can restore it.
  std::function<void(int)> aguardar;
  std::vector<int> esperas;
};

// The check runs before anything is sent: both columns must be in the query, and a certificate
// whose expiry is today already counts as expired. The warning comes when the days left are within
// the limit: 5 of 10 warns, 50 of 10 does not.
TEST_F(PlugBoletoClienteTest, CertificateColumnsExpiryAndWarning) {
  const struct {
    const char* caso;
    QString colunas;
    const char* erro;   // the inclusion stops with it
    const char* aviso;  // a warning box and the inclusion goes on
  } casos[] = {
      {"no warning days column", ", SYSDATE + 100 \"certificado_boleto_vencimento\"",
       "Atenção! Campo [certificado_boleto_dias_aviso] não informado no processo de Inclusão do PlugBoleto", nullptr},
      {"no expiry column", ", 10 \"certificado_boleto_dias_aviso\"",
       "Atenção! Campo [certificado_boleto_vencimento] não informado no processo de Inclusão do PlugBoleto", nullptr},
      {"expires today", Certificado("TRUNC(SYSDATE)", 10), "O Certificado está Vencido desde ", nullptr},
      {"in 5 days, warned from 10", Certificado("TRUNC(SYSDATE) + 5", 10), nullptr, "Faltam 5 dias para o vencimento do Certificado!"},
      {"in 50 days, warned from 10", Certificado("TRUNC(SYSDATE) + 50", 10), nullptr, nullptr},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    // The log is emptied and a new fake set up for each case, so the counts of 0 and 1 below
    // belong to this case alone.
    plug.Esquecer();
    FakePlugBoleto de_novo(plug);
    // A successful inclusion writes its id on the title, so each case starts by removing the one a
    // previous case may have left.
    Exec("update tavro_fin.titulo_receber set id_integracao_plugboleto = null where sequencial_titulo_receber = 79004");
    auto q = Titulos("79004", c.colunas);
    if (c.aviso) ui.expectBox(QRegularExpression(QRegularExpression::escape(QString::fromUtf8(c.aviso))), mrOk);
    if (c.erro) {
      // Caught by hand because only the start of the text is fixed: the message for an expired
      // certificate goes on with the date.
      try {
        IncluiBoletosPlugBoleto(nullptr, *q, nullptr, nullptr);
        ADD_FAILURE() << "no failure";
      } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().startsWith(QString::fromUtf8(c.erro))) << e.Message().toStdString();
      }
      EXPECT_EQ(Inclusoes(), 0u);
    } else {
      IncluiBoletosPlugBoleto(nullptr, *q, nullptr, nullptr);
      EXPECT_EQ(Inclusoes(), 1u);
    }
  }
}

// Each nullptr passed to the client leaves out one of its optional objects, among them the log
// control. What then happens depends on the refusal: an HTTP status of 400 or 403 shows a box,
// while a refusal in the body of a 200 raises unless it comes with an id.
TEST_F(PlugBoletoClienteTest, RefusalsWithAndWithoutALogControl) {
  // Both certificate columns are present but the expiry is null, which neither stops the inclusion
  // nor warns.
  const QString certificado = Certificado("NULL", 0);
  // Without a log control: 403 warns and the inclusion ends without failing; 400 warns too.
  ui.expectBox(" Boleto 79001 não Gerado, Número do Banco, Conta e/ou Dígito Verificador Inválidos. ", mrOk);
  auto q = Titulos("79001", certificado);
  IncluiBoletosPlugBoleto(nullptr, *q, nullptr, nullptr);
  ui.expectBox(" Boleto 79003 não Gerado, Verifique os campos Cedente Conta Número, Cedente Código Banco e/ou Cedente "
               "Convenio Número. Campos Obrigatórios.",
               mrOk);
  q = Titulos("79003", certificado);
  IncluiBoletosPlugBoleto(nullptr, *q, nullptr, nullptr);
  // A refusal inside a 200 answer fails the inclusion without a log control; with an id it is kept.
  servico.RecusarNaResposta("79004", "TituloValor inválido", false);
  q = Titulos("79004", certificado);
  try {
    IncluiBoletosPlugBoleto(nullptr, *q, nullptr, nullptr);
    ADD_FAILURE() << "no failure";
  } catch (const Exception& e) {
    // The part after the colon is what LeRespostaInclusao takes from "erros", quotes included.
    EXPECT_EQ(e.Message(), "Ocorreu um erro:\"TituloNossoNumero\":\"TituloValor inválido\"");
  }
  servico.RecusarNaResposta("79004", "TituloValor inválido", true);
  EXPECT_NO_THROW(IncluiBoletosPlugBoleto(nullptr, *q, nullptr, nullptr));
  // The refused slip's id is stored on the title even though the inclusion had errors.
  EXPECT_EQ(Scalar("select id_integracao_plugboleto from tavro_fin.titulo_receber where sequencial_titulo_receber = 79004").asText(),
            "f1");
  // One row for each refusal so far: the 403, the 400, and the two answers for 79004, with and
  // without an id.
  EXPECT_EQ(Scalar("select count(*) from tavro_fin.historico_plugboleto where resultado = 'Erro'").asInt(), 4);
  // No payee's tax number anywhere: nothing is posted.
  const size_t antes = Inclusoes();
  // The query now lacks the payee's column and the environment doesn't name one either, so the
  // client raises before it posts.
  q = Titulos("79001", certificado, false);
  EXPECT_THROW(IncluiBoletosPlugBoleto(nullptr, *q, nullptr, nullptr), Exception);
  EXPECT_EQ(Inclusoes(), antes);
  // With the number in the environment the same query gets as far as the service, where 79001
  // meets its 403 again, hence the box.
  qputenv("TAVRO_PLUGBOLETO_CNPJ_CEDENTE", "98765432000110");
  ui.expectBox(QRegularExpression("Boleto 79001 não Gerado"), mrOk);
  IncluiBoletosPlugBoleto(nullptr, *q, nullptr, nullptr);
  ASSERT_EQ(Inclusoes(), antes + 1);
  // The inclusion is the last request in the log, so its header shows where the payee's number
  // came from.
  EXPECT_EQ(plug.Pedidos().back().cabecalho("cnpj-cedente"), "98765432000110");
}

// Program and origin together decide what is stored. E-DOC stores origin A, and a second run adds
// no row; TITULOS_RECEBER with FINANCEIRO stores M with the justification; with an unknown origin
// it stores a row with neither; another program stores nothing. The cases build on each other, so
// their order matters.
TEST_F(PlugBoletoClienteTest, SlipStoreByProgramAndOrigin) {
  servico.Conhecer("pb-demo-2", "79002");
  const struct {
    const char *programa, *origem, *justificativa;
    std::string boletos;
  } casos[] = {
      {"E-DOC", "GESTAO_VENDAS", "", "A -"},
      {"E-DOC", "GESTAO_VENDAS", "", "A -"},
      {"TITULOS_RECEBER", "FINANCEIRO", "pedido do cliente", "A -,M pedido do cliente"},
      {"TITULOS_RECEBER", "X", "ignorada", "A -,M pedido do cliente,- -"},
      {"OUTRO", "FINANCEIRO", "", "A -,M pedido do cliente,- -"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.programa) + " " + c.origem);
    auto q = Titulos("79002");
    // Emptied for each case, so that the single pause of 100 ms checked below is this call's own.
    esperas.clear();
    ConsultaBoletosPlugBoleto(nullptr, *q, c.origem, c.programa, c.justificativa, nullptr);
    EXPECT_EQ(Boletos(79002), c.boletos);
    EXPECT_EQ(esperas, std::vector<int>({100})) << "one pause before the PDF, on the test's clock";
  }
  // An empty "_dados": "Sucesso" and no print request.
  Exec("delete from tavro_fin.historico_plugboleto");
  servico.Situacao("79002", "");
  // Without this the print requests of the cases above would still be in the log and fail the loop
  // that looks for that path.
  plug.Esquecer();
  FakePlugBoleto vazio(plug);
  vazio.Conhecer("pb-demo-2", "79002");
  vazio.Situacao("79002", "");
  // 79001 is included to show that a title without an id is passed over and leaves no history row.
  auto q = Titulos("79002,79001");
  ConsultaBoletosPlugBoleto(nullptr, *q, "GESTAO_VENDAS", "E-DOC", "", nullptr);
  EXPECT_EQ(Scalar("select listagg(sequencial_titulo_receber || ' ' || resultado, ',') within group (order by "
                   "id_historico_plugboleto) from tavro_fin.historico_plugboleto").asText(),
            "79002 Sucesso");  // 79001 has no id: no row
  for (const auto& p : plug.Pedidos()) EXPECT_NE(p.caminho, "/api/v1/boletos/impressao/lote");
  // "FALHA" clears the id on every title that carries it.
  Exec("update tavro_fin.titulo_receber set id_integracao_plugboleto = 'pb-demo-2' where sequencial_titulo_receber = 79004");
  vazio.Situacao("79002", "FALHA");
  ui.expectBox("Atenção! Boleto em situação de Falha, por favor, verifique os dados do título.", mrOk);
  q = Titulos("79002");
  ConsultaBoletosPlugBoleto(nullptr, *q, "GESTAO_VENDAS", "E-DOC", "", nullptr);
  EXPECT_EQ(Scalar("select count(*) from tavro_fin.titulo_receber where id_integracao_plugboleto = 'pb-demo-2'").asInt(), 0);
  EXPECT_TRUE(vazio.Registrados().empty());
}

// The service's fake refuses a call that does not name the software house and the payee as the
// service wants them (fourteen digits each, the token present) before looking at its body.
TEST_F(PlugBoletoClienteTest, TheServiceRefusesACallWithoutItsThreeHeaders) {
  // Talks to the fake directly, without the slip client, so that the headers can be left out or
  // badly written.
  httplib::Client http("127.0.0.1", plug.Porta());
  const struct {
    const char* caso;
    httplib::Headers cabecalhos;
    int status;
  } casos[] = {
      {"the three headers", {{"cnpj-sh", "11222333000181"}, {"token-sh", "t"}, {"cnpj-cedente", "25622279000176"}}, 200},
      {"no token", {{"cnpj-sh", "11222333000181"}, {"cnpj-cedente", "25622279000176"}}, 401},
      {"a payee written with its dots", {{"cnpj-sh", "11222333000181"}, {"token-sh", "t"}, {"cnpj-cedente", "25.622.279/0001-76"}}, 401},
      {"no software house", {{"token-sh", "t"}, {"cnpj-cedente", "25622279000176"}}, 401},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    // No slip has this id, yet the complete headers still get 200: the status here depends on the
    // headers alone.
    const auto r = http.Get("/api/v1/boletos?IdIntegracao=nenhum", c.cabecalhos);
    // Fatal, because the result holds no response when the connection fails, and the next line
    // reads through it.
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, c.status) << r->body;
    if (c.status == 401) EXPECT_NE(r->body.find("Falha na autenticação"), std::string::npos) << r->body;
  }
}

}  // namespace
