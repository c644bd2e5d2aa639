/*
 * Checks the Pix helpers against fixed texts: payment codes, key and document validation, JSON
 * schemas, compressed bodies and certificate requests. The tests share no state. The schema test
 * reads JSON into objects, writes objects out, and feeds one written text back through the reader,
 * so the two directions are held to each other. The signing test makes its own RSA key and reads
 * the resulting request back with OpenSSL.
 */
#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include "platform/pix/BRCode.h"
#include "support/Compactar.h"
#include "platform/pix/PixSchemas.h"
#include "platform/pix/PixUtil.h"
#include "platform/pix/PixValidacao.h"
#include "platform/rtl/SysUtils.h"

namespace {

TEST(BRCode, Crc16AndThePublishedExamples) {
  // The customary check input for comparing CRC variants, so a wrong polynomial or start value
  // shows up here first.
  EXPECT_EQ(pix::Crc16Hex("123456789"), "29B1");
  // The standard's static example: random key, no amount, no txid.
  pix::TBRCodeDados d{QStringLiteral("Fulano de Tal"), QStringLiteral("BRASILIA"), {}, 0, 0, {}};
  // Each field is a two-digit id, a two-digit length and the value: 5913Fulano de Tal is field 59
  // with 13 characters. The zero amount leaves field 54 out, and the empty txid is written as ***.
  EXPECT_EQ(pix::BRCodeEstatico(d, QStringLiteral("123e4567-e12b-12d1-a456-426655440000"), {}),
            "00020126580014br.gov.bcb.pix0136123e4567-e12b-12d1-a456-4266554400005204000053039865802BR"
            "5913Fulano de Tal6008BRASILIA62070503***63041D3D");
  // A dynamic code: point of initiation 12, the location URL without its scheme, an amount of 1.00.
  d.Valor = 1;
  const QString dinamico =
      pix::BRCodeDinamico(d, QStringLiteral("https://qrcodespix.example.com/qr/v2/9d36b84f-c70b-478f-b95c-12729b90ca25"));
  const QString corpo =
      "00020101021226870014br.gov.bcb.pix2565qrcodespix.example.com/qr/v2/9d36b84f-c70b-478f-b95c-12729b90ca25"
      "52040000530398654041.005802BR5913Fulano de Tal6008BRASILIA62070503***6304";
  // The checksum covers the whole text including its own id and length, 6304, which is why corpo
  // ends with them.
  EXPECT_EQ(dinamico, corpo + pix::Crc16Hex(corpo.toUtf8()));
  // Postal code, txid, information, merchant category and a value rounded to cents.
  pix::TBRCodeDados e{QStringLiteral("Loja"), QStringLiteral("Cidade"), QStringLiteral("01310100"), 5411, 10.005, QStringLiteral("TX1")};
  // 10.005 must come out as 10.01, written as 54, 05, 10.01. The postal code goes in as field 61,
  // between the city and the txid.
  const QString est = pix::BRCodeEstatico(e, QStringLiteral("loja@exemplo.com.br"), QStringLiteral("Pedido 9"));
  EXPECT_EQ(est, "00020126530014br.gov.bcb.pix0119loja@exemplo.com.br0208Pedido 952045411530398654"
                 "0510.015802BR5904Loja6006Cidade61080131010062070503TX1630499DE");
}

TEST(PixValidacao, DocumentsStatesAndKeys) {
  struct Caso {
    const char* chave;
    pix::TACBrPIXTipoChave tipo;
  };
  // Near misses matter most here: one altered check digit, a CPF of equal digits, a phone number
  // without its plus sign and a UUID without hyphens must all count as no key. Phone numbers pass
  // with eight or nine digits after the area code.
  const Caso casos[] = {
      {"fulano@exemplo.com.br", pix::tchEmail},
      {"52998224725", pix::tchCPF},
      {"52998224724", pix::tchNenhuma},
      {"11111111111", pix::tchNenhuma},
      {"11222333000181", pix::tchCNPJ},
      {"11222333000182", pix::tchNenhuma},
      {"+5561912345678", pix::tchCelular},
      {"+556112345678", pix::tchCelular},
      {"61912345678", pix::tchNenhuma},
      {"123e4567-e12b-12d1-a456-426655440000", pix::tchAleatoria},
      {"123e4567e12b12d1a456426655440000", pix::tchNenhuma},
      {"", pix::tchNenhuma},
  };
  for (const Caso& c : casos) EXPECT_EQ(pix::DetectarTipoChave(QString::fromUtf8(c.chave)), c.tipo) << c.chave;
  // An empty result means valid; otherwise the error text itself is returned. Lower case is
  // accepted.
  EXPECT_TRUE(pix::ValidarUF("sp").isEmpty());
  EXPECT_TRUE(pix::ValidarUF("DF").isEmpty());
  EXPECT_EQ(pix::ValidarUF("XX"), "UF inválida: XX");
  EXPECT_EQ(pix::SomenteDigitos("529.982.247-25"), "52998224725");
}

TEST(PixSchemas, ReadersAndWriters) {
  pix::TACBrPIXLocation loc;
  // Unset members are left out, so an untouched object writes empty braces.
  EXPECT_EQ(loc.AsJSON(), "{}");
  loc.tipoCob = pix::tcoCobV;
  EXPECT_EQ(loc.AsJSON(), "{\"tipoCob\":\"cobv\"}");

  pix::TACBrPIXLocationCompleta lc;
  ASSERT_TRUE(lc.LerJson(R"({"id":7,"txid":"AB","location":"pix.ex.com/qr/v2/1","tipoCob":"cob","criacao":"2026-03-01T10:20:30.500-03:00"})"));
  EXPECT_EQ(lc.id, 7);
  EXPECT_EQ(lc.txId, "AB");
  EXPECT_EQ(lc.tipoCob, pix::tcoCob);
  // The date is a day count in which 1 March 2026 is 46082, so this bound shows it was read
  // without fixing the hour or time zone.
  EXPECT_GT(lc.criacao.value, 46000);
  struct Ruim {
    const char* corpo;
  };
  // lc still holds id 7 from the successful read, so the first refusal also proves that old
  // contents are cleared. The others are a wrong root, wrong value types, plain text and a cut
  // object.
  for (const char* r : {"", "[]", "{\"id\":\"x\"}", "{\"location\":5}", "nada", "{\"id\":1"}) {
    EXPECT_FALSE(lc.LerJson(r)) << r;
    EXPECT_EQ(lc.id, 0);
  }

  pix::TACBrPIXProblema p;
  ASSERT_TRUE(p.LerJson(R"({"type":"https://pix.bcb.gov.br/api/v2/error/CobOperacaoInvalida","title":"Cobrança inválida.",)"
                        R"("status":400,"detail":"A requisição não respeita o schema.","violacoes":[{"razao":"r","propriedade":"p","valor":"v"}]})"));
  EXPECT_EQ(p.status, 400);
  EXPECT_EQ(p.title, "Cobrança inválida.");
  ASSERT_EQ(p.violacoes.size(), 1u);
  EXPECT_EQ(p.violacoes[0].propriedade, "p");

  pix::TACBrPIXCobCompleta c;
  ASSERT_TRUE(c.LerJson(R"({"calendario":{"criacao":"2026-03-01T10:00:00Z","expiracao":3600},"txid":"T1","revisao":0,)"
                        R"("loc":{"id":9,"location":"pix.ex.com/qr/v2/9","tipoCob":"cob"},"status":"CONCLUIDA",)"
                        R"("devedor":{"cpf":"52998224725","nome":"Fulano"},"valor":{"original":"10.50"},"chave":"k",)"
                        R"("pix":[{"endToEndId":"E1","txid":"T1","valor":"10.50","horario":"2026-03-01T10:05:00Z"}]})"));
  EXPECT_EQ(c.status, pix::stcCONCLUIDA);
  EXPECT_EQ(c.loc.id, 9);
  EXPECT_DOUBLE_EQ(c.original, 10.5);
  ASSERT_EQ(c.pix.size(), 1u);
  EXPECT_EQ(c.pix[0].endToEndId, "E1");
  // Writing c and reading it back must keep nested members: the payment's amount, sent as the
  // string 10.50, and the debtor's CPF.
  pix::TACBrPIXCobCompleta volta;
  ASSERT_TRUE(volta.LerJson(c.AsJSON()));
  EXPECT_EQ(volta.pix[0].valor, 10.5);
  EXPECT_EQ(volta.devedor.cpf, "52998224725");

  pix::TACBrPIXCobVSolicitada v;
  v.dataDeVencimento = EncodeDate(2026, 3, 10);
  v.devedor.cnpj = "11222333000181";
  v.original = 123.4;
  v.multa = {2, 2};
  v.desconto.modalidade = 1;
  v.descontosDataFixa.push_back({EncodeDate(2026, 3, 10), 5});
  v.chave = "k";
  // Amounts and percentages are written as strings with two decimals and a point, 123.4 becoming
  // 123.40, and keys come in alphabetical order. The comparison is on the exact text, so a change
  // of order fails too.
  EXPECT_EQ(v.AsJSON(),
            R"({"calendario":{"dataDeVencimento":"2026-03-10"},"chave":"k","devedor":{"cnpj":"11222333000181"},)"
            R"("valor":{"desconto":{"descontoDataFixa":[{"data":"2026-03-10","valorPerc":"5.00"}],"modalidade":1},)"
            R"("multa":{"modalidade":2,"valorPerc":"2.00"},"original":"123.40"}})");
  pix::TACBrPIXCobVRevisada rev;
  rev.status = pix::stcREMOVIDA_PELO_USUARIO_RECEBEDOR;
  // A revision carries just what was set, so fields left alone are not sent as empty values.
  EXPECT_EQ(rev.AsJSON(), R"({"status":"REMOVIDA_PELO_USUARIO_RECEBEDOR"})");

  pix::TACBrPIXRespostaToken t;
  ASSERT_TRUE(t.LerJson(R"({"access_token":"abc","expires_in":300,"token_type":"Bearer"})"));
  EXPECT_EQ(t.expires_in, 300);
}


TEST(PixUtil, InflatedBodies) {
  const QByteArray corpo = QByteArray("{\"id\":1}").repeated(200);
  // The number follows zlib's window bits: 15 + 16 asks for a gzip wrapper, 15 for a zlib one and
  // -15 for raw deflate. The last two both travel under the name deflate, so the reader must
  // accept either.
  EXPECT_EQ(pix::InflarCorpo(Compactar(corpo, 15 + 16), "gzip"), corpo);
  EXPECT_EQ(pix::InflarCorpo(Compactar(corpo, 15), "deflate"), corpo);
  EXPECT_EQ(pix::InflarCorpo(Compactar(corpo, -15), "deflate"), corpo);
  try {
    pix::InflarCorpo(corpo, "compress");
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "A resposta veio compactada no formato \"compress\", que não é suportado.");
  }
  // Twenty bytes hold the gzip header but lose the end of the stream; a cut body must throw and
  // not return partial data.
  EXPECT_THROW(pix::InflarCorpo(Compactar(corpo, 31).left(20), "gzip"), Exception);
  EXPECT_THROW(pix::InflarCorpo(corpo, "br"), Exception);
}

TEST(PixUtil, SigningRequestReadBack) {
  EVP_PKEY* k = EVP_RSA_gen(2048);
  BIO* b = BIO_new(BIO_s_mem());
  PEM_write_bio_PrivateKey(b, k, nullptr, nullptr, 0, nullptr, nullptr);
  char* p = nullptr;
  const QByteArray pem(p, int(BIO_get_mem_data(b, &p)));
  const QByteArray pemKey(p, int(BIO_get_mem_data(b, &p)));
  BIO_free(b);
  EVP_PKEY_free(k);
  pix::TChavePrivada chave(pemKey);
  const QByteArray csr = chave.GerarCSR({"cliente-1", "Empresa Exemplo", "Faturamento", "Sao Paulo", "SP", "BR", {}});
  BIO* rb = BIO_new_mem_buf(csr.constData(), int(csr.size()));
  X509_REQ* req = PEM_read_bio_X509_REQ(rb, nullptr, nullptr, nullptr);
  // Released before the assertion, which would leave the function on failure; req does not depend
  // on it.
  BIO_free(rb);
  ASSERT_NE(req, nullptr);
  EXPECT_EQ(X509_REQ_get_signature_nid(req), NID_sha512WithRSAEncryption);
  // A borrowed key owned by req, so it is not freed here. Verifying with it shows that the request
  // was signed by the private key matching the public key it carries.
  EVP_PKEY* pub = X509_REQ_get0_pubkey(req);
  EXPECT_EQ(X509_REQ_verify(req, pub), 1);
  char linha[512];
  X509_NAME_oneline(X509_REQ_get_subject_name(req), linha, sizeof linha);
  // Subject parts appear in the order they were added, and the empty last member adds none.
  EXPECT_STREQ(linha, "/CN=cliente-1/O=Empresa Exemplo/OU=Faturamento/L=Sao Paulo/ST=SP/C=BR");
  X509_REQ_free(req);
  EXPECT_THROW(pix::TChavePrivada("não é chave"), Exception);
}

}  // namespace
