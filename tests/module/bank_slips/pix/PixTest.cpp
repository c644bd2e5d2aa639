// The PIX charge of a slip against a fake service of bank 341 over HTTPS on 127.0.0.1.
#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <QFile>
#include <QRegularExpression>

#include "module/bank_slips/gbFixture.h"
#include "module/bank_slips/pix/PixFakePsp.h"
#include "module/bank_slips/gbCobranca.h"
#include "module/bank_slips/pix/PixCDPSPItau.h"
#include "platform/pix/BRCode.h"
#include "support/Compactar.h"

namespace {

using pixteste::FakePsp;
using pixteste::Pedido;

// SetClock receives a plain function, which can't carry state, so the current time sits here and
// the tests move it by hand.
TDateTime g_relogio;
TDateTime relogio() { return g_relogio; }

// Gives each test its own server, certificates and clock. The clock and the bank addresses are
// process-wide, so SetUp points them at the fake and TearDown puts them back for the tests that
// follow.
class Pix : public ::testing::Test {
 protected:
  FakePsp psp;
  void SetUp() override {
    g_relogio = EncodeDateTime(2026, 3, 1, 10, 0, 0, 0);
    SetClock(relogio);
    const QString host = QString::fromStdString(psp.server.host());
    // The three host entries lead to the same server; the tests tell the environments apart by
    // path, headers and client certificate. The CA belongs to the certificates created for the
    // fake server.
    PixItauHosts() = {host, host, host, QString::fromStdString(psp.tls.ca)};
  }
  void TearDown() override {
    SetClock(nullptr);
    // With empty entries the client refuses to build an address, as ReceiverKeysAndMessages
    // checks, so a later test can't reach this server by accident.
    PixItauHosts() = {};
  }

  // The request of a PIX slip as the issuing run fills it.
  std::unique_ptr<TgbTitulo> titulo(int ambiente = 1) {
    auto t = std::make_unique<TgbTitulo>();
    TEmissaoQrCode& e = t->EmissaoQrCode;
    e.Gerar = 1;
    e.ChavePIX = "11222333000181";
    e.RecebedorNome = "Frigorífico Exemplo Indústria de Carnes Ltda";
    e.RecebedorCEP = "01310-100";
    e.RecebedorCidade = "São José do Rio Preto";
    e.RecebedorUF = "SP";
    e.Ambiente = ambiente;
    e.TimeOut = 90000;
    e.CodigoBanco = 341;
    e.ClientID = "cliente-1";
    e.ClientSecret = "segredo-cliente-123";
    e.ArqChavePrivada = QString::fromStdString(psp.tls.clienteChave);
    e.ArqCertificado = QString::fromStdString(psp.tls.clienteCert);
    e.CompradorDocumento = "529.982.247-25";
    e.CompradorNome = "Fulano de Tal";
    e.Vencimento = EncodeDate(2026, 3, 20);
    e.ValorOriginal = 150;
    // 19 days from 1 to 20 March plus two more: 1641600 + 172800 = 1814400 seconds, the number
    // expected in the immediate charge's body.
    e.TempoExpiracao = 19 * 86400 + 172800;
    return t;
  }

  // A client and the bank's client set up as the routines do.
  struct Pilha {
    TPixCDLoc pix;
    TPixCDPSPItau itau;
    // itau is declared after pix and is destroyed first. The destructor body runs while both still
    // exist, so pix drops its pointer in time.
    ~Pilha() { pix.SetPSP(nullptr); }
  };
  // Fills the caller's object instead of returning one: pix and itau get tied together here, and
  // ASSERT_TRUE needs a function that returns void.
  void configurar(Pilha& p, int ambiente) {
    TConfiguracaoPix c;
    c.ChavePIX = "11222333000181";
    c.RecebedorNome = "Empresa";
    c.RecebedorCidade = "Cidade";
    c.RecebedorUF = "SP";
    c.Ambiente = ambiente;
    c.TimeOut = 90000;
    c.CodigoBanco = 341;
    c.ClientID = "cliente-1";
    c.ClientSecret = "segredo-cliente-123";
    c.ArqChavePrivada = QString::fromStdString(psp.tls.clienteChave);
    c.ArqCertificado = QString::fromStdString(psp.tls.clienteCert);
    ASSERT_TRUE(ConfigurarPixLocItau(p.pix, p.itau, c));
  }
  std::string base(int ambiente) const {
    // Only environment 1 has the production path; 0 and 2 share the sandbox one.
    return ambiente == 1 ? "/pix_recebimentos/v2" : "/sandboxapi/pix_recebimentos_ext_v2/v2";
  }
};

QString dinamico(const QString& url, const QString& txid = {}) {
  // The expected code for the receiver of titulo(), written as it should come out: accents
  // removed, the name cut to 25 characters, the city to 15 and the CEP reduced to digits.
  // Comparing with it therefore checks those cuts too.
  return pix::BRCodeDinamico({"Frigorifico Exemplo Indus", "Sao Jose do Rio", "01310100", 0, 0, txid}, url);
}

bool guidComChaves(const std::string& s) {
  // Upper case hexadecimal digits in groups of 8-4-4-4-12, with the braces; the anchors refuse
  // anything before or after.
  return QRegularExpression("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$")
      .match(QString::fromStdString(s))
      .hasMatch();
}

// ---------------------------------------------------------------- the location of a slip

TEST_F(Pix, GerarLocationPixNewStoredAndNone) {
  auto t = titulo();
  // An old id on the request must not survive a new location; the check at the end of this block
  // finds it emptied.
  t->EmissaoQrCode.TXID = "VELHO";
  TQrCodePIX* q = t->GerarLocationPix();
  // The result points into the slip itself, so the caller neither owns nor frees it, and it lasts
  // only as long as the slip.
  EXPECT_EQ(q, &t->QRCodePix);
  const auto p = psp.pedidos();
  // ASSERT stops here on a wrong count, since the lines below index both requests: first the
  // token, then the location.
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0].metodo, "POST");
  EXPECT_EQ(p[0].alvo, "/as/token.oauth2");
  EXPECT_EQ(p[0].corpo, "grant_type=client_credentials&client_id=cliente-1&client_secret=segredo-cliente-123");
  EXPECT_EQ(p[0].header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_FALSE(p[0].tem("Authorization"));
  EXPECT_EQ(p[1].metodo, "POST");
  EXPECT_EQ(p[1].alvo, "/pix_recebimentos/v2/loc");
  // Compared byte for byte, blanks around the colon included; the cobv body in the redirects test
  // has none.
  EXPECT_EQ(p[1].corpo, "{\"tipoCob\" : \"cob\"}");
  EXPECT_EQ(p[1].header("Authorization"), "Bearer token-1");
  EXPECT_EQ(p[1].header("Content-Type"), "application/json");
  EXPECT_EQ(p[1].header("Accept-Encoding"), "gzip, compress, deflate");
  EXPECT_TRUE(p[1].certificadoCliente);
  EXPECT_EQ(q->idLocation, "7");
  EXPECT_EQ(q->Location, "pix.exemplo.com/qr/v2/7");
  EXPECT_EQ(q->IdTX, "TXLOC1");
  // The answer's txid is kept in IdTX but does not go into the code of a new location. The stored
  // location below does carry its txid in the code.
  EXPECT_EQ(q->QrCode, dinamico("pix.exemplo.com/qr/v2/7"));
  EXPECT_TRUE(t->EmissaoQrCode.TXID.isEmpty());

  // A stored location builds the code without a request.
  psp.server.limpar();
  // A new slip has no token yet, so an empty request list also proves that it did not
  // authenticate.
  auto s = titulo();
  s->EmissaoQrCode.idLocation = "55";
  s->EmissaoQrCode.Location = "pix.exemplo.com/qr/v2/55";
  s->EmissaoQrCode.TXID = "TXGUARDADO";
  s->GerarLocationPix();
  EXPECT_TRUE(psp.pedidos().empty());
  EXPECT_EQ(s->QRCodePix.idLocation, "55");
  EXPECT_EQ(s->QRCodePix.Location, "pix.exemplo.com/qr/v2/55");
  EXPECT_EQ(s->QRCodePix.IdTX, "TXGUARDADO");
  EXPECT_EQ(s->QRCodePix.QrCode, dinamico("pix.exemplo.com/qr/v2/55", "TXGUARDADO"));

  // No PIX on the slip, or another bank: nothing is sent, the result is empty.
  struct Caso {
    int gerar;
    double banco;
  };
  // Each row must fail one condition alone: PIX switched off at bank 341, or switched on at a bank
  // other than 341.
  for (const Caso c : {Caso{0, 341}, Caso{1, 1}, Caso{1, 237}}) {
    auto n = titulo();
    n->EmissaoQrCode.Gerar = c.gerar;
    n->EmissaoQrCode.CodigoBanco = c.banco;
    // An old code is planted on the slip so that an empty result proves it was cleared, not merely
    // left unset.
    n->QRCodePix.QrCode = "antigo";
    for (auto op : {&TgbTitulo::GerarLocationPix, &TgbTitulo::GerarCobrancaPix, &TgbTitulo::GerarCobrancaImediataPix}) {
      TQrCodePIX* r = ((*n).*op)();
      EXPECT_TRUE(r->QrCode.isEmpty() && r->idLocation.isEmpty() && r->Location.isEmpty()) << c.gerar << " " << c.banco;
    }
  }
  EXPECT_TRUE(psp.pedidos().empty());
}

TEST_F(Pix, EnvironmentsHeadersAddressesAndCertificate) {
  struct Caso {
    int ambiente;
    const char* token;
    bool sandboxToken, certificadoNoToken;
  };
  // Environment 0 sends the token a second time in its own header, 1 uses the client certificate
  // for both requests, and 2 follows the paths of 0 with neither of them.
  const Caso casos[] = {{0, "/api/jwt", true, false}, {1, "/as/token.oauth2", false, true}, {2, "/api/jwt", false, false}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.ambiente);
    psp.server.limpar();
    auto t = titulo(c.ambiente);
    t->GerarLocationPix();
    const auto p = psp.pedidos();
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].alvo, c.token);
    EXPECT_EQ(p[0].certificadoCliente, c.certificadoNoToken);
    EXPECT_EQ(p[1].alvo, base(c.ambiente) + "/loc");
    EXPECT_EQ(p[1].certificadoCliente, c.certificadoNoToken);
    EXPECT_EQ(p[1].tem("x-sandbox-token"), c.sandboxToken);
    if (c.sandboxToken) {
      // Clearing the server drops the recorded requests but not this count, so the token number is
      // read from it rather than written as a constant.
      EXPECT_EQ(p[1].header("x-sandbox-token"), "token-" + std::to_string(psp.tokens));
    }
    EXPECT_FALSE(p[0].tem("x-sandbox-token"));
    EXPECT_TRUE(guidComChaves(p[0].header("x-correlationID"))) << p[0].header("x-correlationID");
    EXPECT_TRUE(guidComChaves(p[1].header("x-correlationID")));
    // Each request draws its own correlation id, even the token request and the call it was made
    // for.
    EXPECT_NE(p[0].header("x-correlationID"), p[1].header("x-correlationID"));
  }

  // A fixed correlation id and a sandbox status code.
  psp.server.limpar();
  Pilha s;
  configurar(s, 0);
  // Blanks around a fixed id are trimmed before it is sent.
  s.itau.xCorrelationID = "  fixo-1 ";
  s.itau.SandboxStatusCode = "422";
  s.itau.epLoc.ConsultarLocation("7");
  // The status code travels in the query, which the fake cuts off before choosing an answer, so
  // location 7 is still found.
  EXPECT_EQ(psp.pedidos().back().alvo, base(0) + "/loc/7?status_code=422");
  EXPECT_EQ(psp.pedidos().back().header("x-correlationID"), "fixo-1");

  // The certificate request in production goes without the client certificate.
  psp.server.limpar();
  Pilha prod;
  configurar(prod, 1);
  prod.pix.DadosAutomacao.NomeAplicacao = "Notas de Entrada";
  const QString cert = prod.itau.SolicitarCertificado("  temporario-9 ");
  EXPECT_TRUE(cert.startsWith("-----BEGIN CERTIFICATE-----"));
  const auto p = psp.pedidos();
  // A single request: the temporary token handed in is used directly and no authentication comes
  // before it.
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].alvo, "/seguranca/v1/certificado/solicitacao");
  EXPECT_FALSE(p[0].certificadoCliente);
  EXPECT_EQ(p[0].header("Authorization"), "Bearer temporario-9");
  EXPECT_EQ(p[0].header("Content-Type"), "text/plain");
  // rfind with position 0 can only match at the start, so this is a test for a prefix.
  EXPECT_EQ(p[0].corpo.rfind("-----BEGIN CERTIFICATE REQUEST-----", 0), 0u);
  // Renewal in the sandbox authenticates and carries the token.
  psp.server.limpar();
  Pilha sb;
  configurar(sb, 0);
  sb.pix.DadosAutomacao.NomeAplicacao = "Notas de Entrada";
  sb.itau.RenovarCertificado();
  const auto r = psp.pedidos();
  // Unlike the first request for a certificate, renewal has no token handed in, so it fetches one
  // before the real call.
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[1].alvo, "/sandboxapi/seguranca/v1/certificado/renovacao");
  EXPECT_EQ(r[1].header("Authorization"), "Bearer token-" + std::to_string(psp.tokens));
}

// ---------------------------------------------------------------- the token

TEST_F(Pix, TokenValidityRenewalAndFailures) {
  Pilha s;
  configurar(s, 0);
  ASSERT_TRUE(s.itau.epLoc.ConsultarLocation("7"));
  ASSERT_TRUE(s.itau.epLoc.ConsultarLocation("7"));
  EXPECT_EQ(psp.tokens, 1);
  // Times count in days, so the 300 seconds of the answer are divided by SecsPerDay. The clock
  // stands still, which makes the sum exact enough to compare.
  EXPECT_DOUBLE_EQ(s.itau.ValidadeToken().value, g_relogio.value + 300.0 / SecsPerDay);
  // 299 seconds after the token was issued it still serves; the two seconds added further down
  // make 301 and force a new one.
  g_relogio = TDateTime(g_relogio.value + 299.0 / SecsPerDay);
  ASSERT_TRUE(s.itau.epLoc.ConsultarLocation("7"));
  EXPECT_EQ(psp.tokens, 1);
  g_relogio = TDateTime(g_relogio.value + 2.0 / SecsPerDay);
  ASSERT_TRUE(s.itau.epLoc.ConsultarLocation("7"));
  EXPECT_EQ(psp.tokens, 2);
  EXPECT_EQ(psp.pedidos().back().header("Authorization"), "Bearer token-2");

  // A 401 makes the next call authenticate first.
  bool recusar = true;
  psp.antes = [&recusar](const Pedido& p, httplib::Response& res) {
    // Token requests pass, and only the first business request is refused, because the flag is
    // cleared on the way out.
    if (!recusar || FakePsp::ehToken(p)) return false;
    recusar = false;
    res.status = 401;
    return true;
  };
  // The refused call fails and is not repeated by itself; it only drops the token, so that the
  // following call has to fetch token-3.
  EXPECT_FALSE(s.itau.epLoc.ConsultarLocation("7"));
  EXPECT_FALSE(s.itau.Autenticado());
  psp.server.limpar();
  EXPECT_TRUE(s.itau.epLoc.ConsultarLocation("7"));
  const auto p = psp.pedidos();
  ASSERT_EQ(p.size(), 2u);
  EXPECT_TRUE(FakePsp::ehToken(p[0]));
  EXPECT_EQ(p[1].header("Authorization"), "Bearer token-3");

  // A token handed over before authenticating is taken as it is.
  Pilha m;
  configurar(m, 0);
  QString depois;
  m.itau.OnAntesAutenticar = [](QString& token, TDateTime& validade) {
    token = "manual-1";
    // Adding 1 to the value means one day ahead, so the token counts as valid for the call below.
    validade = TDateTime(g_relogio.value + 1);
  };
  m.itau.OnDepoisAutenticar = [&depois](const QString& token, TDateTime, const QString&) { depois = token; };
  psp.server.limpar();
  // Taken before the call because earlier steps have already raised the count; what matters is
  // that it does not rise.
  const int antes = psp.tokens;
  psp.antes = nullptr;
  EXPECT_TRUE(m.itau.epLoc.ConsultarLocation("7"));
  EXPECT_EQ(psp.tokens, antes);
  EXPECT_EQ(psp.pedidos().back().header("Authorization"), "Bearer manual-1");
  // The event after authenticating belongs to a real token request, so a token supplied by hand
  // does not fire it.
  EXPECT_TRUE(depois.isEmpty());

  // A token answer without a token, and any other code.
  psp.antes = nullptr;
  // A token made of blanks counts as missing, even though the answer itself has a success status.
  psp.tokenJson = "{\"access_token\":\"  \",\"expires_in\":300}";
  auto t = titulo(0);
  try {
    t->GerarLocationPix();
    ADD_FAILURE();
  } catch (const EACBrPixHttpException& e) {
    EXPECT_EQ(e.Message(), "Erro de Autenticação");
  }
  psp.antes = [](const Pedido& p, httplib::Response& res) {
    if (!FakePsp::ehToken(p)) return false;
    res.status = 500;
    return true;
  };
  try {
    // The same slip can be tried again: the failed attempt left no token, so this call goes back
    // to the token address and meets the 500.
    t->GerarLocationPix();
    ADD_FAILURE();
  } catch (const EACBrPixHttpException& e) {
    EXPECT_EQ(e.Message().toStdString(), "Erro HTTP: 500, Metodo: POST, URL: " + psp.server.url("/api/jwt"));
  }
}

// ---------------------------------------------------------------- the pipeline


TEST_F(Pix, RedirectsBodiesAndErrorAnswers) {
  Pilha s;
  configurar(s, 0);
  const std::string b = base(0);
  // A 302 to a POST is followed as a GET, relative to the old address.
  psp.antes = [&b](const Pedido& p, httplib::Response& res) {
    if (p.alvo == b + "/loc" && p.metodo == "POST") {
      res.status = 302;
      // The part after the semicolon is dropped, and "loc2" replaces the last segment of the old
      // address: "/loc" becomes "/loc2".
      res.set_header("Location", "loc2; x=1");
      return true;
    }
    if (p.alvo == b + "/loc2") {
      res.status = 201;
      res.set_content(FakePsp::locJson(12), "application/json");
      return true;
    }
    return false;
  };
  s.itau.epLoc.LocSolicitada.tipoCob = pix::tcoCobV;
  // The text passed here must not reach the service; the checks below look for it in the body that
  // was sent.
  ASSERT_TRUE(s.itau.epLoc.CriarLocation("TX-NAO-VAI"));
  EXPECT_EQ(s.itau.epLoc.LocCompleta.id, 12);
  EXPECT_FALSE(s.itau.epLoc.CopiaECola.isEmpty());
  auto p = psp.semToken();
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0].corpo, "{\"tipoCob\":\"cobv\"}");
  EXPECT_EQ(p[0].corpo.find("TX-NAO-VAI"), std::string::npos);
  EXPECT_EQ(p[1].metodo, "GET");
  // Turning the POST into a GET drops the body, but the authorization goes along, as the next
  // check shows.
  EXPECT_TRUE(p[1].corpo.empty());
  EXPECT_EQ(p[1].header("Authorization"), p[0].header("Authorization"));

  // Eleven redirects are followed; the twelfth answer comes back as it is.
  psp.server.limpar();
  psp.antes = [](const Pedido& p, httplib::Response& res) {
    // The token request is a POST and is left to the normal answers.
    if (p.metodo != "GET") return false;
    const std::string u = pixteste::ultimo(p.alvo);
    // The first request ends in "7" and counts as 0, so it is sent to r1, r1 to r2 and so on.
    // Request twelve asks for r11, and its redirect to r12 is not followed.
    const int n = u[0] == 'r' ? std::stoi(u.substr(1)) : 0;
    res.status = 302;
    res.set_header("Location", "r" + std::to_string(n + 1));
    return true;
  };
  EXPECT_FALSE(s.itau.epLoc.ConsultarLocation("7"));
  p = psp.semToken();
  ASSERT_EQ(p.size(), 12u);
  EXPECT_EQ(p.back().alvo, b + "/loc/r11");
  EXPECT_EQ(s.itau.epLoc.Problema.status, 302);

  // Another host, http, or another port are not followed.
  const std::string porta = psp.server.host().substr(psp.server.host().find(':'));
  for (const std::string& destino : {"https://localhost" + porta + "/x", "http://127.0.0.1" + porta + "/x",
                                    std::string("https://127.0.0.1:1/x"), std::string("//outro.exemplo/x")}) {
    SCOPED_TRACE(destino);
    psp.server.limpar();
    // Captured by value, since the hook stays in psp after this round of the loop has ended.
    psp.antes = [destino](const Pedido& p, httplib::Response& res) {
      if (FakePsp::ehToken(p)) return false;
      res.status = 307;
      res.set_header("Location", destino);
      return true;
    };
    EXPECT_FALSE(s.itau.epLoc.ConsultarLocation("7"));
    // The localhost address leads back to the same server, so following it would show up here as a
    // second request.
    EXPECT_EQ(psp.semToken().size(), 1u);
  }

  // Compressed answers.
  struct Corpo {
    const char* codificacao;
    int janela;
  };
  // In zlib's window bits 31 writes a gzip wrapper, 15 a zlib one and -15 raw deflate data. Both
  // of the latter go by the name "deflate", so the client has to read either.
  for (const Corpo c : {Corpo{"gzip", 31}, Corpo{"deflate", 15}, Corpo{"deflate", -15}}) {
    SCOPED_TRACE(c.codificacao);
    psp.antes = [c](const Pedido& p, httplib::Response& res) {
      if (FakePsp::ehToken(p)) return false;
      const QByteArray z = Compactar(QByteArray::fromStdString(FakePsp::locJson(44)), c.janela);
      res.set_content(z.toStdString(), "application/octet-stream");
      res.set_header("Content-Encoding", c.codificacao);
      return true;
    };
    ASSERT_TRUE(s.itau.epLoc.ConsultarLocation("44"));
    EXPECT_EQ(s.itau.epLoc.LocCompleta.id, 44);
  }
  psp.antes = [](const Pedido& p, httplib::Response& res) {
    if (FakePsp::ehToken(p)) return false;
    res.set_content("xx", "application/octet-stream");
    res.set_header("Content-Encoding", "compress");
    return true;
  };
  // This coding ends in an exception, whereas an error status only makes the call return false.
  EXPECT_THROW(s.itau.epLoc.ConsultarLocation("7"), EACBrPixHttpException);

  // Error answers fill the problem report.
  psp.antes = [](const Pedido& p, httplib::Response& res) {
    if (FakePsp::ehToken(p)) return false;
    res.status = 400;
    res.set_content("{\"type\":\"https://pix.bcb.gov.br/api/v2/error/PayloadLocationOperacaoInvalida\","
                    "\"title\":\"Location inválida.\",\"status\":400,\"detail\":\"Tipo de cobrança inválido.\"}",
                    "application/problem+json");
    return true;
  };
  EXPECT_FALSE(s.itau.epLoc.CriarLocation({}));
  // Both texts come from the JSON body and keep their accents.
  EXPECT_EQ(s.itau.epLoc.Problema.title, "Location inválida.");
  EXPECT_EQ(s.itau.epLoc.Problema.detail, "Tipo de cobrança inválido.");
  psp.antes = nullptr;
  EXPECT_FALSE(s.itau.epLoc.ConsultarLocation("nada/"));
  EXPECT_EQ(s.itau.epLoc.Problema.status, 404);
  // The body is not JSON here, so the title comes from the status and the body's text becomes the
  // detail.
  EXPECT_EQ(s.itau.epLoc.Problema.title, "Not Found");
  EXPECT_EQ(s.itau.epLoc.Problema.detail, "não achei");

  // An empty id sends nothing.
  psp.server.limpar();
  EXPECT_FALSE(s.itau.epLoc.ConsultarLocation("  "));
  EXPECT_TRUE(psp.pedidos().empty());
  auto t = titulo(0);
  t->QRCodePix.QrCode = "antigo";
  // A slip without a location id gives an empty result and loses its old code, again without any
  // request.
  EXPECT_TRUE(t->ConsultarLocation()->QrCode.isEmpty());
  EXPECT_TRUE(psp.pedidos().empty());
}

// ---------------------------------------------------------------- receiver, keys and BR Codes

TEST_F(Pix, ReceiverKeysAndMessages) {
  TPixCDLoc pix;
  pix.Recebedor.SetNome("  Ação Comércio de Alimentos Ltda Filial  ");
  pix.Recebedor.SetCidade(" São José dos Campos ");
  pix.Recebedor.SetCEP("12.245-000");
  EXPECT_EQ(pix.Recebedor.Nome(), "Acao Comercio de Alimento");
  EXPECT_EQ(pix.Recebedor.Cidade(), "Sao Jose dos Ca");
  EXPECT_EQ(pix.Recebedor.CEP(), "12245000");
  // In the code a field is its number, its length and its text: 59 with 25 characters for the
  // name, then 60 with 15 for the city.
  EXPECT_TRUE(pix.GerarQRCodeDinamico("pix.exemplo.com/qr/v2/1").contains("5925Acao Comercio de Alimento6015Sao Jose dos Ca"));

  // Each refusal with a client reaches that client's log first, as class and message.
  struct Caso {
    std::function<void()> f;
    QString mensagem;
    TPixCDLoc* cliente;  // nullptr: nothing to log to
  };
  TPixCDLoc vazio, semHost;
  TPixCDPSPItau itau, itauSemHost;
  std::map<const TPixCDLoc*, QStringList> linhas;
  for (TPixCDLoc* c : {&pix, &vazio, &semHost})
    c->QuandoGravarLog = [&linhas, c](const QString& l, bool&) { linhas[c] << l; };
  semHost.SetPSP(&itauSemHost);
  pix::TACBrPIXDevedor devedor;
  // The rows share these objects and run in order. vazio must still lack its PSP in the second
  // row, as a later one gives it a base-class PSP; the empty host list set near the end harms no
  // row after it. A message about several missing properties has one line for each.
  const Caso casos[] = {
      {[&] { vazio.GerarQRCodeDinamico("x"); }, "Nome do Recebedor não informado\nCidade do Recebedor não informada\n", &vazio},
      {[&] { vazio.GerarQRCodeEstatico(1); }, "Componente ACBrPSP não atribuido", &vazio},
      {[&] { pix.GerarQRCodeEstatico("", 1); }, "Chave Pix não informada\n", &pix},
      {[&] { pix.GerarQRCodeEstatico("chave ruim", 1); }, "Chave Pix inválida\n", &pix},
      {[&] { itau.SetChavePIX("chave ruim"); }, "Chave Inválida: chave ruim", nullptr},
      {[&] { pix.Recebedor.SetUF("XX"); }, "UF inválida: XX", &pix},
      {[&] { pix.Recebedor.SetCodCategoriaComerciante(50); }, "MCC fora da Faixa, 0100-9999", &pix},
      {[&] { itau.epLoc.ConsultarLocation("1"); }, "Componente ACBrPSP não atribuido", nullptr},
      {[&] { TPixCDPSP base; vazio.SetPSP(&base); base.ObterURLAmbiente(ambTeste); },
       "Método ObterURLAmbiente não implementado na Classe TPixCDPSP", &vazio},
      {[&] {
         // Emptied inside the row, after SetUp filled it, so the refusal comes from the missing
         // address and not from a missing PSP.
         PixItauHosts() = {};
         itauSemHost.ObterURLAmbiente(ambTeste);
       },
       "O endereço do serviço PIX do banco 341 não está configurado.", &semHost},
      {[&] { PreencherDevedorPix(pix, TCobranca{}, devedor); },
       "Caso o Nome do Devedor seja Informado, é necessário informar CPF ou CNPJ", &pix},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.mensagem.toStdString());
    // Old lines go before each row; otherwise an earlier message could satisfy the check of a
    // later one.
    linhas.clear();
    try {
      c.f();
      ADD_FAILURE() << c.mensagem.toStdString();
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.mensagem);
      if (c.cliente) {
        EXPECT_TRUE(linhas[c.cliente].contains("EACBrPixException: " + c.mensagem)) << linhas[c.cliente].join("|").toStdString();
      }
    }
  }
  vazio.SetPSP(nullptr);
  // The clients were declared before the two bank objects and outlive them, so each lets go of its
  // pointer before the locals are destroyed.
  semHost.SetPSP(nullptr);
  pix.SetPSP(&itau);
  itau.SetChavePIX(" fulano@exemplo.com.br ");
  EXPECT_EQ(itau.TipoChave(), pix::tchEmail);
  // The blanks around the key are gone: field 01 announces 21 characters, the length of the bare
  // address.
  EXPECT_TRUE(pix.GerarQRCodeEstatico(10).contains("0121fulano@exemplo.com.br"));
  pix.SetPSP(nullptr);
}

TEST_F(Pix, SigningRequest) {
  Pilha s;
  configurar(s, 0);
  s.pix.DadosAutomacao.NomeAplicacao = "Notas de Entrada";
  const QByteArray csr = s.itau.GerarCertificadoCSR().toUtf8();
  // The BIO reads the bytes of csr in place without copying them, so csr must live at least until
  // the BIO is freed.
  BIO* b = BIO_new_mem_buf(csr.constData(), int(csr.size()));
  X509_REQ* req = PEM_read_bio_X509_REQ(b, nullptr, nullptr, nullptr);
  // Freed before the ASSERT below, which would leave the function on a failed parse.
  BIO_free(b);
  ASSERT_NE(req, nullptr);
  EXPECT_EQ(X509_REQ_get_signature_nid(req), NID_ecdsa_with_SHA512);
  // The request is checked with the public key it carries, so 1 proves that it was signed by the
  // matching private key.
  EXPECT_EQ(X509_REQ_verify(req, X509_REQ_get0_pubkey(req)), 1);
  char linha[512];
  X509_NAME_oneline(X509_REQ_get_subject_name(req), linha, sizeof linha);
  // Each part comes from the set-up: the client id, the receiver's name, the application, then
  // city and state. Their order counts as well.
  EXPECT_STREQ(linha, "/CN=cliente-1/O=Empresa/OU=Notas de Entrada/L=Cidade/ST=SP/C=BR");
  X509_REQ_free(req);
  // The key may come as content too; a missing property is named.
  s.itau.SetChavePrivada(QByteArray::fromStdString(psp.tls.clienteChavePem));
  // Giving the key as content clears the file name, so the two sources do not stand side by side.
  EXPECT_TRUE(s.itau.ArquivoChavePrivada().isEmpty());
  // Everything else stays filled, so the message can only name this one property.
  s.pix.Recebedor.SetUF("");
  try {
    s.itau.GerarCertificadoCSR();
    ADD_FAILURE();
  } catch (const EACBrPixException& e) {
    EXPECT_EQ(e.Message(), "Propriedade ACBrPixCD.Recebedor.UF não atribuida");
  }
}

// ---------------------------------------------------------------- charges

TEST_F(Pix, DueChargeRevisesTheOldOneAndCreatesANewOne) {
  // Both rounds expect the same result: when the service refuses to remove the old charge, the new
  // one is still created.
  for (const bool revisaoFalha : {false, true}) {
    SCOPED_TRACE(revisaoFalha);
    psp.server.limpar();
    psp.antes = [revisaoFalha](const Pedido& p, httplib::Response& res) {
      if (!revisaoFalha || p.metodo != "PATCH") return false;
      res.status = 400;
      return true;
    };
    auto t = titulo(0);
    t->EmissaoQrCode.TXID = "TXVELHO";
    t->EmissaoQrCode.DescontoModaliade = 1;
    t->EmissaoQrCode.DescontoValorPerc = 5;
    t->EmissaoQrCode.MultaModaliade = 2;
    t->EmissaoQrCode.MultaValorPerc = 2;
    t->GerarCobrancaPix();
    const auto p = psp.semToken();
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].metodo, "PATCH");
    EXPECT_EQ(p[0].alvo, base(0) + "/cobv/TXVELHO");
    EXPECT_EQ(p[0].corpo, "{\"status\":\"REMOVIDA_PELO_USUARIO_RECEBEDOR\"}");
    EXPECT_EQ(p[1].metodo, "PUT");
    // The id is chosen by the client and exists only in the address, so it is read from there and
    // later compared with IdTX.
    const std::string novo = pixteste::ultimo(p[1].alvo);
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{32}$").match(QString::fromStdString(novo)).hasMatch()) << novo;
    // The keys come in alphabetical order and amounts are texts with two decimals. The discount
    // has no date of its own on the slip and takes the due date; the debtor's document loses its
    // punctuation.
    EXPECT_EQ(p[1].corpo,
              "{\"calendario\":{\"dataDeVencimento\":\"2026-03-20\"},\"chave\":\"11222333000181\","
              "\"devedor\":{\"cpf\":\"52998224725\",\"nome\":\"Fulano de Tal\"},"
              "\"valor\":{\"desconto\":{\"descontoDataFixa\":[{\"data\":\"2026-03-20\",\"valorPerc\":\"5.00\"}],\"modalidade\":1},"
              "\"multa\":{\"modalidade\":2,\"valorPerc\":\"2.00\"},\"original\":\"150.00\"}}");
    // The code is taken from the service's answer; it is not built from the location as for an
    // immediate charge.
    EXPECT_EQ(t->QRCodePix.QrCode, "COPIA-COBV");
    EXPECT_EQ(t->QRCodePix.idLocation, "8");
    EXPECT_EQ(t->QRCodePix.Location, "pix.exemplo.com/qr/v2/cobv/8");
    EXPECT_EQ(t->QRCodePix.IdTX.toStdString(), novo);
    EXPECT_TRUE(t->EmissaoQrCode.TXID.isEmpty());
  }
}

TEST_F(Pix, DebtorDocument) {
  struct Caso {
    const char* documento;
    const char* campo;  // nullptr: refused
  };
  // The number of digits left after removing punctuation decides the field: 11 make a cpf and 14 a
  // cnpj. With none left, a debtor with a name is refused.
  const Caso casos[] = {{"529.982.247-25", "\"cpf\":\"52998224725\""},
                        {"11.222.333/0001-81", "\"cnpj\":\"11222333000181\""},
                        {"", nullptr},
                        {"abc", nullptr}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.documento);
    psp.server.limpar();
    auto t = titulo(0);
    t->EmissaoQrCode.CompradorDocumento = c.documento;
    for (auto op : {&TgbTitulo::GerarCobrancaPix, &TgbTitulo::GerarCobrancaImediataPix}) {
      if (c.campo) {
        ((*t).*op)();
        // Only the last request is examined, because it is the PUT that carries the debtor.
        EXPECT_NE(psp.semToken().back().corpo.find(c.campo), std::string::npos) << psp.semToken().back().corpo;
      } else {
        try {
          ((*t).*op)();
          ADD_FAILURE();
        } catch (const Exception& e) {
          EXPECT_EQ(e.Message(), "Caso o Nome do Devedor seja Informado, é necessário informar CPF ou CNPJ");
        }
      }
    }
  }
}

TEST_F(Pix, ImmediateChargeReusesAnActiveOne) {
  struct Caso {
    const char* status;
    bool reusa;
  };
  // A charge that is still active is reused after one GET. A concluded one can't be paid again, so
  // a PUT creating a new charge follows the GET.
  for (const Caso c : {Caso{"ATIVA", true}, Caso{"CONCLUIDA", false}}) {
    SCOPED_TRACE(c.status);
    psp.server.limpar();
    psp.statusCob = c.status;
    auto t = titulo(0);
    t->EmissaoQrCode.TXID = "TXATIVA";
    t->EmissaoQrCode.idLocation = "9";
    t->EmissaoQrCode.Location = "pix.exemplo.com/qr/v2/cob/9";
    t->EmissaoQrCode.AlterarValor = true;
    t->GerarCobrancaImediataPix();
    const auto p = psp.semToken();
    ASSERT_EQ(p.size(), c.reusa ? 1u : 2u);
    EXPECT_EQ(p[0].metodo, "GET");
    EXPECT_EQ(p[0].alvo, base(0) + "/cob/TXATIVA");
    if (c.reusa) {
      EXPECT_EQ(t->QRCodePix.IdTX, "TXATIVA");
      // The reused charge keeps its txid inside the code; the new one below has it only in IdTX.
      EXPECT_EQ(t->QRCodePix.QrCode, dinamico("pix.exemplo.com/qr/v2/cob/9", "TXATIVA"));
    } else {
      EXPECT_EQ(p[1].metodo, "PUT");
      // The 1814400 seconds worked out in titulo() arrive unchanged as the expiry.
      EXPECT_NE(p[1].corpo.find("\"calendario\":{\"expiracao\":1814400}"), std::string::npos) << p[1].corpo;
      EXPECT_NE(p[1].corpo.find("\"modalidadeAlteracao\":1"), std::string::npos);
      EXPECT_EQ(t->QRCodePix.IdTX.toStdString(), pixteste::ultimo(p[1].alvo));
      EXPECT_EQ(t->QRCodePix.QrCode, dinamico("pix.exemplo.com/qr/v2/cob/9"));
      EXPECT_EQ(t->QRCodePix.idLocation, "9");
    }
  }
}

TEST_F(Pix, PaymentDataOfAnImmediateCharge) {
  psp.statusCob = "CONCLUIDA";
  auto t = titulo(0);
  // Only the location is known. The first request turns it into the txid TXLOC1, and the second
  // asks for the charge under that id.
  t->EmissaoQrCode.idLocation = "7";
  std::unique_ptr<TConsultaImediata> r = t->ConsultarCobrancaImediataTXId();
  const auto p = psp.semToken();
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0].alvo, base(0) + "/loc/7");
  EXPECT_EQ(p[1].alvo, base(0) + "/cob/TXLOC1");
  // Holds the txid that was looked up, while the JSON answer itself is in RetornoJson.
  EXPECT_EQ(r->ConsultaJson, "TXLOC1");
  EXPECT_EQ(r->QrCodePIX.idLocation, "7");
  EXPECT_EQ(r->DadosPagamento.endToEndId, "E1234");
  EXPECT_DOUBLE_EQ(r->DadosPagamento.Valor, 150);
  EXPECT_EQ(r->DadosPagamento.Status, pix::stcCONCLUIDA);
  // Counted in days from 30/12/1899, 2 March 2026 is 46083. The loose bound proves that a date was
  // read without depending on the time zone.
  EXPECT_GT(r->DadosPagamento.DataHora.value, 46000);
  EXPECT_TRUE(r->RetornoJson.contains("E1234"));
  EXPECT_EQ(r->CobCompleta.txid, "TXLOC1");
  // Nothing asked without PIX on the slip.
  psp.server.limpar();
  // Switched off on the same slip, which still has its location id, so only this flag can explain
  // the missing request.
  t->EmissaoQrCode.Gerar = 0;
  EXPECT_TRUE(t->ConsultarCobrancaImediataTXId()->ConsultaJson.isEmpty());
  EXPECT_TRUE(psp.pedidos().empty());
}

// ---------------------------------------------------------------- the log

TEST_F(Pix, HighestLogLevelMasksEveryCredential) {
  QTemporaryDir dir;
  Pilha s;
  configurar(s, 1);
  s.pix.ArqLOG = dir.filePath("pix.log");
  s.pix.NivelLog = 4;
  // Detached and attached again once the log is set up, so that both events leave the lines
  // expected below.
  s.pix.SetPSP(nullptr);
  s.pix.SetPSP(&s.itau);
  int tratadas = 0;
  s.pix.QuandoGravarLog = [&tratadas](const QString& linha, bool& tratado) {
    // Setting the flag marks the line as handled and keeps it out of the log file; the checks at
    // the end rely on it.
    tratado = linha.startsWith("CalcularURLEndPoint");
    tratadas += tratado;
  };
  s.itau.SetSenhaPFX("senha-pfx-secreta");
  s.itau.SetSenhaPFX({});  // an unencrypted key; the password was set once
  // Setting, emptying and setting the password again gives the log several chances to show it; the
  // list of secrets below includes it.
  s.itau.SetSenhaPFX("senha-pfx-secreta");
  s.itau.SetChavePrivada(QByteArray::fromStdString(psp.tls.clienteChavePem));
  // The first call also fetches the token, so one run logs the client secret, the token answer and
  // the bearer header.
  ASSERT_TRUE(s.itau.epLoc.CriarLocation("TXLOG"));
  ASSERT_TRUE(s.itau.epLoc.ConsultarLocation("7"));
  QFile f(s.pix.ArqLOG);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString log = QString::fromUtf8(f.readAll());
  // The masked forms are required as well, so the test fails if the credentials are missing merely
  // because those lines were not logged.
  for (const char* linha : {"Removendo PSP: TPixCDPSPItau, Nome: PixCDPSPItau", "Atribuindo PSP: Nil",
                            "Atribuindo PSP: TPixCDPSPItau, Nome: PixCDPSPItau", "Autenticar", "TransmitirHttp( POST, https://",
                            "CriarLocation( TXLOG )", "AcessarEndPoint( POST, /loc )", "  ResultCode: 201 - Created",
                            "  ResultCode:201", "Resp.Body:", "    Decompress Content", "ConsultarLocation( 7 )",
                            "Authorization:Bearer ***", "client_secret=***", "\"access_token\":\"***\"", "  Certificado: "})
    EXPECT_TRUE(log.contains(QString::fromUtf8(linha))) << linha;
  // Searched in the whole file, so it does not matter which step would have written the value.
  for (const char* segredo : {"token-1", "refresh-1", "segredo-cliente-123", "senha-pfx-secreta", "BEGIN PRIVATE KEY"})
    EXPECT_FALSE(log.contains(QString::fromUtf8(segredo))) << segredo;
  // The request headers in their order: the bearer first.
  EXPECT_TRUE(log.contains("  Req.Headers:\nAuthorization:Bearer ***\nAccept-Encoding: gzip, compress, deflate\n"
                           "x-correlationID: {"));
  // Without this, the next check would also pass if the handler had not been called at all.
  EXPECT_GT(tratadas, 0);
  EXPECT_FALSE(log.contains("CalcularURLEndPoint"));
  // The pattern is anchored to the start of the text, so it checks the time stamp of the first
  // line, milliseconds included.
  EXPECT_TRUE(QRegularExpression("^\\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d:\\d\\d\\d - ").match(log).hasMatch());
}

}  // namespace
