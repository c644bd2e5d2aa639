// The document-server client: settings, base address, cookie, requests and answer rules,
// against the scripted server on 127.0.0.1.

#include <QTimer>

#include <gtest/gtest.h>

#include "module/edoc_control/U_ClienteEdoc.h"
#include "module/entry/test_entry_support.h"
#include "platform/data/DBTables.h"
#include "platform/net/HttpClient.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"
#include "support/FakeEdocServer.h"

namespace {

using tavrotest::FakeEdocServer;
using tavrotest::PortaFechada;

// Drives the client over real HTTP exchanges and compares what it builds with what the scripted
// server received. SetUp writes a settings row for each of two companies, both pointing at the
// server's port. Abre loads one row into the shared query, Configurar reads that query, and Get,
// Post or PostTexto then send with the address and cookie taken from it. A changed row therefore
// has to be reopened and configured again before it counts. The tests at the end call the free
// functions that read answers and encode text, and need neither database nor server.
class ClienteEdocTest : public entrytest::ModuleTest {
protected:
  void SetUp() override {
    ModuleTest::SetUp();
    Exec("insert into tavro_fis.empresa (codigo_empresa, razao_social, cgc, uf) values (1, 'Tavro', '12.345.678/0001-90', 'MS')");
    Exec("insert into tavro_fis.empresa (codigo_empresa, razao_social, cgc, uf) values (2, 'Filial', '98.765.432/0001-10', 'SP')");
    // Both rows share host, port, user and delimiter and differ in the group, G1 or G2. With the
    // two tax ids above, a cookie shows which company it was built from.
    for (int e : {1, 2})
      Exec("insert into tavro_nfe.parametros (codigo_empresa, mensageiro, edoc_host, edoc_porta, edoc_grupo, edoc_usuario, "
           "edoc_senha, edoc_delimitador) values (" + std::to_string(e) + ", 'M', '127.0.0.1', '" +
           std::to_string(servidor.Porta()) + "', 'G" + std::to_string(e) + "', 'ana', 's3gr3d0', '|')");
    Sync();
    q.SetDatabaseName("Data_Base");
    // The statement is set once; Abre rebinds the company code alone.
    q.SQL().SetText(edoc::SqlParametros());
  }
  void Abre(int empresa) {
    // Closing first makes each call run the query again, so an update made by Exec since the last
    // opening is seen.
    q.Close();
    q.ParamByName("CODIGO_EMPRESA").SetAsInteger(empresa);
    q.Open();
  }
  // The message of the exception `f` raises; empty when none.
  template <class F>
  static QString Erro(F f) {
    // Only Exception is turned into text; anything else escapes and fails the test. An empty
    // result is read by the callers as "nothing was raised".
    try {
      f();
    } catch (const Exception& e) {
      return e.Message();
    }
    return {};
  }
  // Built before SetUp runs, which needs its port for the settings rows. Each test gets a new
  // fixture, so the list of received requests starts empty.
  FakeEdocServer servidor;
  TQuery q;
  edoc::TClienteEdoc cliente;
};

TEST_F(ClienteEdocTest, EachNullSettingStopsWithItsMessageInOrder) {
  const struct {
    // Spliced in front of " = null", so the last case becomes "set edoc_delimitador = null,
    // edoc_host = null". With both missing the host's message must win, which shows that the host
    // is checked before the delimiter.
    const char* anular;
    const char* mensagem;
  } casos[] = {
      {"edoc_host", "Atenção! Host não configurado!"},     {"edoc_porta", "Atenção! Porta não configurada!"},
      {"edoc_grupo", "Atenção! Grupo não configurado!"},   {"edoc_usuario", "Atenção! Usuario não configurado!"},
      {"edoc_senha", "Atenção! Senha não configurada!"},   {"edoc_delimitador", "Atenção! Delimitador não configurado!"},
      {"edoc_delimitador = null, edoc_host", "Atenção! Host não configurado!"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.anular);
    Exec("update tavro_nfe.parametros set " + std::string(c.anular) + " = null where codigo_empresa = 2");
    // The comma expression opens company 1 and then passes the query itself. This first set-up has
    // to succeed, otherwise the empty values checked below could simply be those of a client never
    // configured.
    cliente.Configurar((Abre(1), q), Null());
    ASSERT_TRUE(cliente.Configurado());
    Abre(2);
    EXPECT_EQ(Erro([&] { cliente.Configurar(q, Null()); }), QString::fromUtf8(c.mensagem));
    // Nothing of company 1 stays behind.
    EXPECT_TRUE(cliente.ServerURL().isEmpty());
    EXPECT_TRUE(cliente.Cookie().isEmpty());
    EXPECT_TRUE(cliente.delimitador().isEmpty());
    // Writes back all six columns, since a case may null more than one and the next must meet no
    // null but its own.
    Exec("update tavro_nfe.parametros set edoc_host = '127.0.0.1', edoc_porta = '" + std::to_string(servidor.Porta()) +
         "', edoc_grupo = 'G2', edoc_usuario = 'ana', edoc_senha = 's3gr3d0', edoc_delimitador = '|' "
         "where codigo_empresa = 2");
  }
  // The fixture inserts no company 99, so the query opens without a row; that must raise as well,
  // not configure from nothing.
  EXPECT_FALSE(Erro([&] { cliente.Configurar((Abre(99), q), Null()); }).isEmpty());
}

// A successful request for company 1 comes first, so the client holds a valid address and cookie
// when company 2's set-up fails.
TEST_F(ClienteEdocTest, FailedSetUpSendsNothingWithThePreviousCompanysCookie) {
  servidor.Responder("GET", "/ManagerAPIWeb/nfe/status", {"ok"});
  cliente.Configurar((Abre(1), q), Null());
  EXPECT_EQ(cliente.Get("/ManagerAPIWeb/nfe/status"), "ok");
  Exec("update tavro_nfe.parametros set edoc_senha = null where codigo_empresa = 2");
  EXPECT_FALSE(Erro([&] { cliente.Configurar((Abre(2), q), Null()); }).isEmpty());
  // The Get after the failed set-up must raise by itself. The count that follows stays at 1, the
  // request made for company 1, so nothing was sent before the error.
  EXPECT_FALSE(Erro([&] { cliente.Get("/ManagerAPIWeb/nfe/status"); }).isEmpty());
  EXPECT_EQ(servidor.Pedidos().size(), 1u);
}

// The cases run in order on the same row and their updates stay: the one-space password set by the
// third case is still in the cookie the fourth expects.
TEST_F(ClienteEdocTest, CookieAndBaseAddressByteForByte) {
  const struct {
    const char* nome;
    const char* sql;
    // Null takes the company's own number stripped of punctuation, 12.345.678/0001-90 giving
    // 12345678000190; a given number replaces it.
    Variant cnpj;
    std::string cookie;
    std::string base;  // after "127.0.0.1:<porta>"... written whole
  } casos[] = {
      {"company's tax id", "", Null(), "ManagerAPIWeb=cnpj=12345678000190&grupo=G1&usuario=ana&senha=s3gr3d0;", "http://"},
      {"given tax id", "", Variant(QStringLiteral("11222333000181")),
       "ManagerAPIWeb=cnpj=11222333000181&grupo=G1&usuario=ana&senha=s3gr3d0;", "http://"},
      {"empty password", "update tavro_nfe.parametros set edoc_senha = ' ' where codigo_empresa = 1", Null(),
       "ManagerAPIWeb=cnpj=12345678000190&grupo=G1&usuario=ana&senha= ;", "http://"},
      {"scheme in capitals", "update tavro_nfe.parametros set edoc_host = 'HTTP://127.0.0.1' where codigo_empresa = 1",
       Null(), "ManagerAPIWeb=cnpj=12345678000190&grupo=G1&usuario=ana&senha= ;", "http://"},
  };
  servidor.Responder("GET", "/ManagerAPIWeb/nfe/status", {"AMBIENTE=2"});
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // An empty statement leaves the row as the previous case left it.
    if (*c.sql) Exec(c.sql);
    cliente.Configurar((Abre(1), q), c.cnpj);
    EXPECT_EQ(cliente.ServerURL().toStdString(), c.base + "127.0.0.1:" + std::to_string(servidor.Porta()));
    EXPECT_EQ(cliente.Cookie().toStdString(), c.cookie);
    EXPECT_EQ(cliente.delimitador(), "|");
    cliente.Get("/ManagerAPIWeb/nfe/status");
    // The server keeps the requests of all the cases, so the last one belongs to this pass.
    const auto p = servidor.Pedidos().back();
    // Compares the header as received, where the check on Cookie() sees only the text the client
    // built.
    EXPECT_EQ(p.cookie, c.cookie);
    // The path is appended right behind the port.
    EXPECT_EQ(p.alvo(), "/ManagerAPIWeb/nfe/status");
  }
}

TEST_F(ClienteEdocTest, FormFieldsAreJoinedAsTheyStandAndEmptyOnesLeaveNoLine) {
  servidor.Responder("POST", "/ManagerAPIWeb/nfe/descarta", {"OK"});
  cliente.Configurar((Abre(1), q), Null());
  // The values arrive already encoded. Post joins them with & and must not encode again: 35%2B1
  // would turn into 35%252B1 and the server would read 35%2B1 instead of 35+1. EmailCC= has no
  // value and is dropped together with its separator.
  TStringList campos{"chaveNota=35%2B1", "EmailCC=", "Grupo=G1"};
  EXPECT_EQ(cliente.Post("/ManagerAPIWeb/nfe/descarta", campos), "OK");
  // PostTexto takes a finished body and sends it untouched, so %3D stays as it is and is not read
  // as a field separator.
  EXPECT_EQ(cliente.PostTexto("/ManagerAPIWeb/nfe/descarta", "EmailDestinatario%3Da%40b"), "OK");
  const auto p = servidor.Pedidos();
  // Stops here on a wrong count, because both entries are indexed below.
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0].corpo, "chaveNota=35%2B1&Grupo=G1");
  EXPECT_EQ(p[0].campos, (std::vector<std::pair<std::string, std::string>>{{"chaveNota", "35+1"}, {"Grupo", "G1"}}));
  EXPECT_EQ(p[1].corpo, "EmailDestinatario%3Da%40b");
}

TEST_F(ClienteEdocTest, TransportFailuresAndHttpErrorsGiveAMessageWithoutThePassword) {
  // Held back 700 ms, beyond both limits of 500 and 200 ms set on the client below, so the wait
  // ends before the answer comes.
  servidor.Responder("GET", "/ManagerAPIWeb/nfe/status", {"tarde", 200, "text/plain", std::chrono::milliseconds(700)});
  servidor.Responder("GET", "/ManagerAPIWeb/nfe/modo", {"", 200, "text/plain", {}, true});
  // The answer arrives whole but with status 500, which must raise too instead of returning its
  // body.
  servidor.Responder("GET", "/ManagerAPIWeb/nfe/xml", {"erro interno", 500});
  cliente.Configurar((Abre(1), q), Null());
  cliente.DefinirTempoLimite(std::chrono::milliseconds(500), std::chrono::milliseconds(200));
  const struct {
    const char* caminho;
    // Only the beginning is compared, because the text goes on with details such as the port,
    // which changes from run to run.
    const char* comeco;
  } casos[] = {{"/ManagerAPIWeb/nfe/status", "Tempo esgotado ao aguardar o servidor"},
               {"/ManagerAPIWeb/nfe/modo?getconfig", "Não foi possível conectar ao servidor"},
               {"/ManagerAPIWeb/nfe/xml?ChaveNota=1", "O servidor http://127.0.0.1"}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caminho);
    const QString erro = Erro([&] { cliente.Get(c.caminho); });
    EXPECT_TRUE(erro.startsWith(QString::fromUtf8(c.comeco))) << erro.toStdString();
    // The password travels in the cookie, so an error text that quoted the request would show it
    // to the user.
    EXPECT_FALSE(erro.contains("s3gr3d0"));
  }
  // The row now names a port from PortaFechada, and the client is configured again to take it up.
  // The message must be the one the second case above expects.
  Exec("update tavro_nfe.parametros set edoc_porta = '" + std::to_string(PortaFechada()) + "' where codigo_empresa = 1");
  cliente.Configurar((Abre(1), q), Null());
  EXPECT_TRUE(Erro([&] { cliente.Get("/ManagerAPIWeb/nfe/status"); }).startsWith("Não foi possível conectar ao servidor"));
}

// Without limits of the installation a slow operation's answer is read whenever it comes (the
// net layer's default cut short for the run), and a call made while one waits is refused
// without reaching the server.
TEST_F(ClienteEdocTest, ASlowAnswerIsAwaitedAndACallMadeMeanwhileIsRefused) {
  // These defaults hold for the whole process, not for one client.
  net::HttpClient::setDefaultTimeouts(std::chrono::milliseconds(500), std::chrono::milliseconds(200));
  // The destructor puts the limits back even when an ASSERT leaves the test early; otherwise later
  // tests would run with 200 ms.
  struct Restaura {
    ~Restaura() { net::HttpClient::setDefaultTimeouts(std::chrono::milliseconds(10000), std::chrono::milliseconds(60000)); }
  } restaura;
  servidor.Responder("GET", "/ManagerAPIWeb/nfe/status", {"tarde", 200, "text/plain", std::chrono::milliseconds(700)});
  servidor.Responder("GET", "/ManagerAPIWeb/nfe/modo", {"NORMAL"});
  // The pause is longer than a plain client's total limit.
  net::HttpClient simples;
  // Shows that the shortened limits do bite, so that the same answer arriving through the client
  // further down is the client's own doing.
  EXPECT_THROW(simples.get(servidor.Base() + "/ManagerAPIWeb/nfe/status"), Exception);
  // The plain client's attempt may already be in the server's list, so the later count is taken
  // relative to this one.
  const size_t antes = servidor.Pedidos().size();
  cliente.Configurar((Abre(1), q), Null());
  // A starting text no error would give: if the timer never fires, the comparison below fails
  // instead of passing unnoticed.
  QString aninhado = QStringLiteral("não chamado");
  // Fires at 100 ms, inside the 700 ms wait of the Get below. It can run only because that Get
  // handles events while waiting, the way a user's second click would reach the client.
  QTimer::singleShot(100, [&] { aninhado = Erro([&] { cliente.Get("/ManagerAPIWeb/nfe/modo?getconfig"); }); });
  EXPECT_EQ(cliente.Get("/ManagerAPIWeb/nfe/status"), "tarde");
  EXPECT_EQ(aninhado, QString::fromUtf8("Já existe uma requisição em andamento com o Manager eDoc. Aguarde a resposta antes "
                                        "de solicitar outra operação."));
  const auto pedidos = servidor.Pedidos();
  // One more than before: the slow request itself. The nested call was turned away on the client's
  // side.
  ASSERT_EQ(pedidos.size(), antes + 1);
  EXPECT_EQ(pedidos.back().caminho, "/ManagerAPIWeb/nfe/status");
  // Free again afterwards.
  EXPECT_EQ(cliente.Get("/ManagerAPIWeb/nfe/modo?getconfig"), "NORMAL");
}

TEST_F(ClienteEdocTest, AnswerIsReadInItsDeclaredCharacterSet) {
  // The same word in two encodings: ç and ã are the single bytes E7 and E3 here and the pairs C3
  // A7 and C3 A3 in the next answer. Decoding both with one fixed character set would spoil one of
  // them.
  servidor.Responder("GET", "/ManagerAPIWeb/nfe/a", {"Opera\xe7\xe3o", 200, "text/plain; charset=ISO-8859-1"});
  servidor.Responder("GET", "/ManagerAPIWeb/nfe/b", {"Opera\xc3\xa7\xc3\xa3o", 200, "text/plain; charset=utf-8"});
  cliente.Configurar((Abre(1), q), Null());
  EXPECT_EQ(cliente.Get("/ManagerAPIWeb/nfe/a"), QString::fromUtf8("Operação"));
  EXPECT_EQ(cliente.Get("/ManagerAPIWeb/nfe/b"), QString::fromUtf8("Operação"));
}

TEST_F(ClienteEdocTest, HostWithHttpsIsReachedOverTlsWithTheCertificateChecked) {
  // The fixture's own server stays on plain http; this second one, built with true, answers over
  // TLS on its own port.
  FakeEdocServer seguro(true);
  seguro.Responder("GET", "/ManagerAPIWeb/nfe/status", {"seguro"});
  // The scheme is part of the stored host and must survive into the address; company 1 is moved to
  // the second server's port.
  Exec("update tavro_nfe.parametros set edoc_host = 'https://127.0.0.1', edoc_porta = '" + std::to_string(seguro.Porta()) +
       "' where codigo_empresa = 1");
  cliente.Configurar((Abre(1), q), Null());
  EXPECT_EQ(cliente.ServerURL().toStdString(), seguro.Base());
  // Not trusted yet: refused.
  EXPECT_TRUE(Erro([&] { cliente.Get("/ManagerAPIWeb/nfe/status"); }).startsWith("Falha na conexão segura"));
  // A static setting, shared by all clients. It acts on the client already configured, which goes
  // on to succeed with no new Configurar after its refused attempt.
  edoc::TClienteEdoc::DefinirArquivoCA(QString::fromStdString(seguro.CertificadoPem()));
  // The answer is kept and the setting emptied before the comparison, so that a wrong answer does
  // not leave the certificate in force for later tests.
  const QString r = cliente.Get("/ManagerAPIWeb/nfe/status");
  edoc::TClienteEdoc::DefinirArquivoCA({});
  EXPECT_EQ(r, "seguro");
  EXPECT_EQ(seguro.Pedidos().back().cookie, "ManagerAPIWeb=cnpj=12345678000190&grupo=G1&usuario=ana&senha=s3gr3d0;");
}

TEST(ValidaException, ExceptionAnswersRaiseTheServersNameAndMessage) {
  const struct {
    const char* resposta;
    // The word exception counts in any case and anywhere in the answer. The text is cut at the
    // first two delimiters: the second part, a blank, then all the rest, so Exception|X|a|b gives
    // "X a|b". With fewer delimiters the name is empty and the message starts with the blank.
    const char* mensagem;  // nullptr: no exception
  } casos[] = {
      {"EXCEPTION|EspdManNFeHandleNotFoundException|Nota não encontrada", "EspdManNFeHandleNotFoundException Nota não encontrada"},
      {"Exception|X|a|b", "X a|b"},
      {"ok|falhou: exception de rede|fim", "falhou: exception de rede fim"},
      {"EXCEPTION|sem segundo delimitador", " sem segundo delimitador"},
      {"EXCEPTION sem delimitador", " EXCEPTION sem delimitador"},
      {"1|35260112345678000190550010000001231000001234|100|Autorizado", nullptr},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.resposta);
    const QString r = QString::fromUtf8(c.resposta);
    // This variant gets no delimiter and only tells whether the answer is an exception; it must
    // agree with validaException on each case.
    EXPECT_EQ(edoc::validaExceptionSemRetornarExcecao(r), c.mensagem != nullptr);
    QString erro;
    // Kept apart from the text, so that an exception with an empty message still counts as raised.
    bool lancou = false;
    try {
      edoc::validaException(r, "|");
    } catch (const Exception& e) {
      lancou = true;
      erro = e.Message();
    }
    EXPECT_EQ(lancou, c.mensagem != nullptr);
    if (c.mensagem) {
      EXPECT_EQ(erro, QString::fromUtf8(c.mensagem));
    }
  }
}

TEST(LerStatus, BothReadersTakeTheirFieldsWithTheirSkips) {
  // Values end at the line break, and the pipe in AMBIENTE=2|Homologação becomes a blank. The SCAN
  // and NORMAL lines carry a code, a pipe and eight more characters before the text to be shown.
  const QString resposta = QString::fromUtf8(
      "AMBIENTE=2|Homologação\r\nMODOATUAL=FSDA\r\nSCAN=0000|12345678Inativo\r\n"
      "NORMAL=0107|12345678Em operação\r\n[Estatística]\r\nEnviadas=3");
  const struct {
    // How much of the SCAN and NORMAL values is skipped. The form's skip leaves 12345678Inativo
    // and the register's goes eight characters further, to Inativo; Ambiente and Modo come out the
    // same with both.
    int salto;
    const char* scan;
    const char* sefaz;
  } casos[] = {{edoc::kSaltoStatusFormulario, "12345678Inativo", "12345678Em operação"},
               {edoc::kSaltoStatusRegistro, "Inativo", "Em operação"}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.salto);
    const edoc::TStatusServidor s = edoc::LerStatus(resposta, c.salto);
    EXPECT_EQ(s.Ambiente, QString::fromUtf8("2 Homologação"));
    EXPECT_EQ(s.Modo, "FSDA");
    EXPECT_EQ(s.SitScan, QString::fromUtf8(c.scan));
    EXPECT_EQ(s.SitSefaz, QString::fromUtf8(c.sefaz));
  }
}

TEST(CodificaURL, ReservedCharactersLineBreaksAndAccents) {
  const struct {
    const char* texto;
    // A blank becomes + and a real + becomes %2B, so the two stay distinct. Accents are encoded
    // byte by byte from UTF-8, ã giving %C3%A3. The signs @!$'()*-._ pass unchanged, while ~ is
    // encoded.
    const char* codificado;
  } casos[] = {{"az AZ 09", "az+AZ+09"},
               {"@!$'()*-._", "@!$'()*-._"},
               {"a=b&c|d\r\n", "a%3Db%26c%7Cd%0D%0A"},
               {"São Paulo", "S%C3%A3o+Paulo"},
               {"~/#?%+", "%7E%2F%23%3F%25%2B"},
               {"", ""}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    EXPECT_EQ(edoc::CodificaURL(QString::fromUtf8(c.texto)), QString::fromUtf8(c.codificado));
  }
}

TEST(ValorConfiguracaoServidor, NameValueLines) {
  // A value is found on whichever line its name stands and comes back without the line break; a
  // name that is absent gives an empty text, not an error.
  const QString r = "ModoOperacao=FSDA\r\nNumeroAutomatico=1\r\n";
  EXPECT_EQ(edoc::ValorConfiguracaoServidor(r, "NumeroAutomatico"), "1");
  EXPECT_EQ(edoc::ValorConfiguracaoServidor(r, "ModoOperacao"), "FSDA");
  EXPECT_EQ(edoc::ValorConfiguracaoServidor("ModoOperacao=NORMAL", "NumeroAutomatico"), "");
}

}  // namespace
