/*
 * Runs the NF-e component against a scripted fake tax authority, with narrower tests for
 * certificates, signatures, service addresses and the CT-e, MDF-e and NFC-e components. Each
 * scenario owns a temporary folder, an authority and a component joined by an ini file written on
 * the spot. Sample TX2 text is converted to XML, signed and sent, and the tests then check the
 * reply codes, the files left in the waiting and final folders and the calls the authority
 * recorded. Component errors are turned into text so that their Portuguese wording can be
 * compared. The generated certificates are shared by the whole run, while authority state lasts
 * for one scenario, so the order of calls inside a test matters.
 */
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "Exemplos.h"
#include "FakeSefaz.h"
#include "platform/net/HttpClient.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vendor/Assinatura.h"
#include "platform/vendor/Certificado.h"
#include "platform/vendor/Componentes.h"
#include "platform/vendor/NFeXml.h"

namespace {

// One constant both protects the generated certificates and serves as the search text in the
// password test, so the text searched for there is the one really in use.
const QString kSenha = QStringLiteral("Segredo#A1-2025");

// One set of certificates for the whole run: making RSA keys is the slow part.
const fakesefaz::Pki& pki() {
  // The folder is declared before the set so that it is created first and destroyed last: the
  // certificate paths handed out by the set must stay valid until the final test. Both are built
  // on the first call only.
  static QTemporaryDir dir;
  static const fakesefaz::Pki p = fakesefaz::GerarPki(dir.path(), QStringLiteral("12345678000190"), kSenha);
  return p;
}

// An empty result means that nothing was raised, so a comparison with a non-empty text also proves
// that the call failed. Only Exception is caught; another type escapes and fails the test.
QString mensagem(const std::function<void()>& f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.Message();
  }
  return {};
}

// The path starts below the root element, so the root's own name is left out, and it can lead to
// any element, not just a status code. Text that doesn't parse, such as an "ERRO: ..." result, or
// a path that isn't found gives an empty string, which then fails the comparison with the expected
// code.
QString cStat(const QString& xml, const char* caminho = "cStat") {
  pugi::xml_document d;
  const QByteArray b = xml.toUtf8();
  d.load_buffer(b.constData(), size_t(b.size()));
  return QString::fromUtf8(d.document_element().first_element_by_path(caminho).text().get());
}

// A company's NF-e component pointed at a fresh fake authority, with its folders.
struct Cenario {
  // Declared first, so the folder outlives the authority and the component when the scenario is
  // torn down.
  QTemporaryDir dir;
  fakesefaz::Autoridade sefaz{pki()};
  vendor::TComponenteNFe nfe;
  QString envio, destino;
  std::vector<QString> mensagens;  // every message a call raised

  // Tests build scenarios with an expired certificate or a wrong password outside chama, so
  // setting these must not raise: the refusal is expected from a later operation, where the test
  // can read it.
  explicit Cenario(const QString& certificado = pki().a1, const QString& senha = kSenha) {
    envio = QDir(dir.path()).filePath(QStringLiteral("envio"));
    destino = QDir(dir.path()).filePath(QStringLiteral("xml"));
    const QString ini = QDir(dir.path()).filePath(QStringLiteral("nfeConfig.ini"));
    QFile f(ini);
    f.open(QIODevice::WriteOnly);
    f.write(QStringLiteral("[NFe]\nMENSAGEIRO=N\n\n").toUtf8() + sefaz.Configuracao(envio, destino).toUtf8());
    // Closing flushes the settings to disk; LoadConfig opens the file by name and could otherwise
    // read it incomplete.
    f.close();
    nfe.LoadConfig(ini);
    nfe.CNPJ = pki().cnpj;
    nfe.UF = QStringLiteral("SP");
    nfe.CaminhoCertificado = certificado;
    nfe.SetSenhaCertificado(senha);
  }

  // Conversion and signing can both raise. Called inside a chama lambda, their message is captured
  // like one from the send itself; called outside, it ends the test.
  QString loteAssinado(const fakesefaz::OpcoesExemplo& o) {
    return nfe.AssinarNota(nfe.ConverterLoteParaXml(fakesefaz::Tx2Exemplo(o)));
  }
  // Turns a raised message into an ordinary result with the prefix "ERRO: ", so one string covers
  // both outcomes. The bare message is also kept in mensagens, which lets a test assert that
  // nothing was raised or search every text afterwards. Calls made directly on nfe leave no trace
  // there.
  QString chama(const std::function<QString()>& f) {
    try {
      return f();
    } catch (const Exception& e) {
      mensagens.push_back(e.Message());
      return QStringLiteral("ERRO: ") + e.Message();
    }
  }
  bool existe(const QString& pasta, const QString& nome) const { return QFile::exists(QDir(pasta).filePath(nome)); }
};

// The document server builder's sale, under the number given (1234 is its own).
fakesefaz::OpcoesExemplo notaVenda(const char* nNF = "1234") {
  // The number feeds the access key: repeating it gives the same key, which the duplicate test
  // relies on, and a new number gives a document the authority has not yet seen.
  fakesefaz::OpcoesExemplo o;
  o.nNF = QString::fromLatin1(nNF);
  return o;
}

}  // namespace

TEST(CertificadoA1, OpensWithItsPasswordAndWipesIt) {
  vendor::Senha senha(kSenha);
  auto c = vendor::CertificadoA1::Carregar(pki().a1, senha);
  // Loading empties the caller's password object, so each further load needs a new one.
  EXPECT_TRUE(senha.Vazia());
  EXPECT_EQ(c->CNPJ().toStdString(), "12345678000190");
  EXPECT_GT(c->Vencimento(), Now() + 300);
  EXPECT_NO_THROW(c->ExigirValido(Now()));
}

TEST(CertificadoA1, RefusalsInPortuguese) {
  QTemporaryDir dir;
  const QString lixo = QDir(dir.path()).filePath(QStringLiteral("lixo.pfx"));
  QFile f(lixo);
  f.open(QIODevice::WriteOnly);
  f.write("isto nao e um pkcs12");
  f.close();
  const QString faltando = QDir(dir.path()).filePath(QStringLiteral("nao-existe.pfx"));
  // Each row holds a path, a password and the full message expected. The junk file comes with the
  // right password, which shows that a file of the wrong format is told apart from a wrong
  // password.
  const struct {
    QString caminho, senha, mensagem;
  } casos[] = {
      {faltando, kSenha, QStringLiteral("Certificado digital não encontrado: ") + faltando},
      {pki().a1, QStringLiteral("errada"),
       QStringLiteral("Senha do certificado digital inválida ou certificado corrompido: ") + pki().a1},
      {lixo, kSenha, QStringLiteral("O arquivo %1 não é um certificado digital A1 (PKCS#12).").arg(lixo)},
      {QString(), kSenha, QStringLiteral("Caminho do certificado digital não informado.")},
  };
  for (const auto& c : casos) {
    vendor::Senha s(c.senha);
    EXPECT_EQ(mensagem([&] { vendor::CertificadoA1::Carregar(c.caminho, s); }).toStdString(), c.mensagem.toStdString());
    // The password is wiped on refusal too, even when the path is empty or the file doesn't exist.
    EXPECT_TRUE(s.Vazia());
  }
  vendor::Senha s(kSenha);
  // An expired certificate still loads; only ExigirValido refuses it, against the instant it is
  // given. That is why its expiry date can be read here to build the expected message.
  auto vencido = vendor::CertificadoA1::Carregar(pki().a1Vencido, s);
  EXPECT_EQ(mensagem([&] { vencido->ExigirValido(Now()); }).toStdString(),
            (QStringLiteral("Certificado digital vencido em ") + FormatDateTime(QStringLiteral("dd/mm/yyyy"), vencido->Vencimento()) +
             u'.')
                .toStdString());
}

TEST(Assinatura, EnvelopedRsaSha1WithTheCertificateAndNoLineBreaks) {
  vendor::Senha s(kSenha);
  auto c = vendor::CertificadoA1::Carregar(pki().a1, s);
  fakesefaz::OpcoesExemplo a = notaVenda(), b = notaVenda("1235");
  std::vector<QByteArray> nfes;
  // Two TX2 documents joined by a line break come back as two separate NF-e, which are then put
  // into a single lot.
  for (const auto& n : vendor::nfe::ConverterTx2(fakesefaz::Tx2Exemplo(a) + QStringLiteral("\r\n") + fakesefaz::Tx2Exemplo(b)))
    nfes.push_back(n.xml);
  const QByteArray assinado = vendor::AssinarXml(vendor::nfe::MontarLote(nfes, QStringLiteral("1"), false), QStringLiteral("infNFe"), *c);
  EXPECT_FALSE(assinado.contains('\n'));
  // Signing the lot adds one signature per infNFe, each placed right after the element it covers
  // and pointing to it by "#NFe" plus the access key.
  EXPECT_EQ(assinado.count("<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">"), 2);
  EXPECT_TRUE(assinado.contains("</infNFe><Signature"));
  EXPECT_TRUE(assinado.contains("<Reference URI=\"#NFe" + fakesefaz::ChaveExemplo(a).toUtf8() + "\">"));
  // Verification returns the CNPJ of the signing certificate and raises when a check fails, which
  // is what the two altered copies below depend on.
  EXPECT_EQ(vendor::VerificarAssinatura(assinado, QStringLiteral("infNFe")).toStdString(), "12345678000190");
  vendor::nfe::ValidarNFe(assinado);
  // A value changed after signing, or a signature moved to another document, is caught.
  QByteArray mexido = assinado;
  mexido.replace("<vProd>100.00</vProd>", "<vProd>900.00</vProd>");
  EXPECT_TRUE(mensagem([&] { vendor::VerificarAssinatura(mexido, QStringLiteral("infNFe")); }).contains(u"inválida"));
  QByteArray trocado = assinado;
  // The first signature now names the second note's key. That note is in the same lot, so the
  // reference still has a target; the refusal comes from its not being the infNFe the signature
  // belongs to.
  trocado.replace("URI=\"#NFe" + fakesefaz::ChaveExemplo(a).toUtf8(), "URI=\"#NFe" + fakesefaz::ChaveExemplo(b).toUtf8());
  EXPECT_TRUE(mensagem([&] { vendor::VerificarAssinatura(trocado, QStringLiteral("infNFe")); }).contains(u"não referencia"));
}

// What each operation returns, writes and says against the fake authority.
TEST(ComponenteNFe, OperationsAgainstTheAuthority) {
  // All the steps share this scenario and build on each other: the receipt comes from the first
  // send, and the duplicate exists only because that receipt led to an authorisation. Moving a
  // step can change the codes expected after it.
  Cenario c;
  const QString chave = fakesefaz::ChaveExemplo(notaVenda());
  const QString arquivo = chave + QStringLiteral("-nfe.xml");

  EXPECT_EQ(cStat(c.chama([&] { return c.nfe.StatusDoServico(); })).toStdString(), "107");

  // Asynchronous: 103 with a receipt, the document waits; the receipt brings 104 and 100.
  const QString r1 = c.chama([&] { return c.nfe.EnviarNF(QStringLiteral("1"), c.loteAssinado(notaVenda())); });
  EXPECT_EQ(cStat(r1).toStdString(), "103");
  const QString recibo = cStat(r1, "infRec/nRec");
  EXPECT_FALSE(recibo.isEmpty());
  EXPECT_TRUE(c.existe(c.envio, arquivo));
  EXPECT_FALSE(c.existe(c.destino, arquivo));
  // A scripted code answers one call to that service, after which the authority goes back to its
  // own logic: the first receipt query gets 105 and the next, unscripted, gets 104.
  c.sefaz.Roteiro("NFeRetAutorizacao4", {"105"});
  EXPECT_EQ(cStat(c.chama([&] { return c.nfe.ConsultarRecibo(recibo); })).toStdString(), "105");
  const QString r2 = c.chama([&] { return c.nfe.ConsultarRecibo(recibo); });
  EXPECT_EQ(cStat(r2).toStdString(), "104");
  EXPECT_EQ(cStat(r2, "protNFe/infProt/cStat").toStdString(), "100");
  // Authorisation moves the document: the file leaves the waiting folder and appears in the final
  // one under the same name.
  EXPECT_TRUE(c.existe(c.destino, arquivo));
  EXPECT_FALSE(c.existe(c.envio, arquivo));
  QFile proc(QDir(c.destino).filePath(arquivo));
  proc.open(QIODevice::ReadOnly);
  const QByteArray nfeProc = proc.readAll();
  EXPECT_TRUE(nfeProc.contains("<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><NFe"));
  EXPECT_TRUE(nfeProc.contains("</NFe><protNFe"));
  // The signature must still verify once the note is wrapped in nfeProc, so the wrapping can't
  // alter the signed content.
  EXPECT_EQ(vendor::VerificarAssinatura(nfeProc, QStringLiteral("infNFe")).toStdString(), "12345678000190");

  // The same key again is a duplicate.
  const QString dup = c.chama([&] { return c.nfe.EnviarNFSincrono(QStringLiteral("1"), c.loteAssinado(notaVenda())); });
  EXPECT_EQ(cStat(dup, "protNFe/infProt/cStat").toStdString(), "204");

  // Synchronous: 100 at once; a denial 110 writes no nfeProc.
  const QString s1 = c.chama([&] { return c.nfe.EnviarNFSincrono(QStringLiteral("1"), c.loteAssinado(notaVenda("2000"))); });
  EXPECT_EQ(cStat(s1, "protNFe/infProt/cStat").toStdString(), "100");
  EXPECT_TRUE(c.existe(c.destino, fakesefaz::ChaveExemplo(notaVenda("2000")) + QStringLiteral("-nfe.xml")));
  c.sefaz.Roteiro("NFeAutorizacao4", {"110"});
  const QString s2 = c.chama([&] { return c.nfe.EnviarNFSincrono(QStringLiteral("1"), c.loteAssinado(notaVenda("2001"))); });
  EXPECT_EQ(cStat(s2, "protNFe/infProt/cStat").toStdString(), "110");
  EXPECT_FALSE(c.existe(c.destino, fakesefaz::ChaveExemplo(notaVenda("2001")) + QStringLiteral("-nfe.xml")));

  // Consultation 100 and 101, cancellation 135, voiding 102.
  EXPECT_EQ(cStat(c.chama([&] { return c.nfe.ConsultarNF(chave); })).toStdString(), "100");
  c.sefaz.Roteiro("NFeConsultaProtocolo4", {"101"});
  const QString canc = c.chama([&] { return c.nfe.ConsultarNF(chave); });
  EXPECT_EQ(cStat(canc).toStdString(), "101");
  // The consultation of a cancelled note also brings the cancellation event itself, recognised by
  // its type 110111.
  EXPECT_EQ(cStat(canc, "procEventoNFe/retEvento/infEvento/tpEvento").toStdString(), "110111");
  const QString ev = c.chama([&] {
    return c.nfe.CancelarNFeEvento(chave, QStringLiteral("135000000000001"), QStringLiteral("1"), QStringLiteral("-03:00"),
                                   QStringLiteral("2025-12-15T11:00:00"), QStringLiteral("Cancelamento por erro de digitação"));
  });
  EXPECT_EQ(cStat(ev, "retEvento/infEvento/cStat").toStdString(), "135");
  const QString inut = c.chama([&] {
    return c.nfe.InutilizarNF(QStringLiteral("25"), pki().cnpj, QStringLiteral("55"), QStringLiteral("1"), QStringLiteral("10"),
                              QStringLiteral("12"), QStringLiteral("Numeracao pulada por falha do sistema"));
  });
  EXPECT_EQ(cStat(inut, "infInut/cStat").toStdString(), "102");

  // EPEC goes to the national environment as a signed event of the lot's document.
  const QString epec = c.chama([&] {
    const QString evento = c.nfe.MontarEPEC(QStringLiteral("1"), c.nfe.ConverterLoteParaXml(fakesefaz::Tx2Exemplo(notaVenda("4000"))),
                                            QStringLiteral("2025-12-15T12:00:00"), QStringLiteral("-03:00"));
    // These checks look at the event before it is signed; AssinarEPEC then has to run before
    // EnviarEPEC.
    EXPECT_TRUE(evento.contains(u"<tpEvento>110140</tpEvento>"));
    EXPECT_TRUE(evento.contains(u"<cOrgao>91</cOrgao>"));
    return c.nfe.EnviarEPEC(QStringLiteral("1"), c.nfe.AssinarEPEC(evento));
  });
  EXPECT_EQ(cStat(epec, "retEvento/infEvento/cStat").toStdString(), "135");
  EXPECT_EQ(c.sefaz.Chamadas().back().servico, "NFeRecepcaoEvento4");

  // Time-out and a malformed answer are messages, not replies.
  c.sefaz.Roteiro("NFeStatusServico4", {"MALFORMADA"});
  // The whole message is compared here, but only the beginning of the time-out message below, so
  // the rest of that text is left free.
  EXPECT_EQ(c.chama([&] { return c.nfe.StatusDoServico(); }).toStdString(), "ERRO: Resposta do serviço não é XML válido.");
  c.sefaz.Roteiro("NFeStatusServico4", {"TEMPO"});
  EXPECT_TRUE(c.chama([&] { return c.nfe.StatusDoServico(); }).startsWith(u"ERRO: Tempo esgotado ao aguardar o servidor"));

  // Every call carried the SOAP 1.2 action of its service.
  for (const auto& ch : c.sefaz.Chamadas())
    EXPECT_EQ(ch.acao.rfind("http://www.portalfiscal.inf.br/nfe/wsdl/" + ch.servico + "/", 0), 0u) << ch.acao;
}

// EPEC for a lot of 21: one event per document, 20 to an envelope as the schema allows, both
// envelopes valid and sent one after the other.
TEST(ComponenteNFe, EpecOfALotOf21GoesInTwoEnvelopes) {
  Cenario c;
  const QString xml = c.nfe.ConverterLoteParaXml(fakesefaz::LoteExemplo(QStringLiteral("venda.tx2"), 21, 6000));
  // Both envelopes come back in one string, which AssinarEPEC and EnviarEPEC take as a whole: 21
  // events make one envelope of 20 and one of 1.
  const QString eventos = c.nfe.MontarEPEC(QStringLiteral("7"), xml, QStringLiteral("2026-03-10T12:00:00"), QStringLiteral("-03:00"));
  EXPECT_EQ(eventos.count(QStringLiteral("<envEvento ")), 2);
  EXPECT_EQ(eventos.count(QStringLiteral("<evento ")), 21);
  // Marks where the calls of this send begin, so that the loop below counts only those.
  const size_t antes = c.sefaz.Chamadas().size();
  const QString r = c.chama([&] { return c.nfe.EnviarEPEC(QStringLiteral("7"), c.nfe.AssinarEPEC(eventos)); });
  // chama would hide an exception inside the result, so the empty list is what shows that the send
  // went through.
  EXPECT_TRUE(c.mensagens.empty()) << r.toStdString();
  std::vector<int> porEnvelope;
  const auto ch = c.sefaz.Chamadas();
  for (size_t i = antes; i < ch.size(); ++i) {
    if (ch[i].servico != "NFeRecepcaoEvento4") continue;
    EXPECT_EQ(ch[i].esquema, "");
    porEnvelope.push_back(QString::fromStdString(ch[i].corpo).count(QStringLiteral("<evento ")));
  }
  // Comparing the whole vector fixes the order as well as the sizes: the full envelope goes first
  // and the remaining event second.
  EXPECT_EQ(porEnvelope, (std::vector<int>{20, 1}));
  // The replies to both envelopes are joined in the one result, with an answer for each of the 21
  // events.
  EXPECT_EQ(r.count(QStringLiteral("<retEvento")), 21) << r.toStdString();
}

TEST(ComponenteNFe, NothingIsSentWhenTheDocumentOrTheCertificateIsRefused) {
  // The first two rows spoil the certificate or its password and the third spoils the document,
  // cutting the NCM from eight digits to one. Only the start of each message is compared, since
  // what follows varies.
  const struct {
    QString certificado, senha;
    std::function<QString(fakesefaz::OpcoesExemplo&)> tx2;
    QString inicio;
  } casos[] = {
      {pki().a1Vencido, kSenha, [](auto& o) { return fakesefaz::Tx2Exemplo(o); }, QStringLiteral("Certificado digital vencido em ")},
      {pki().a1, QStringLiteral("errada"), [](auto& o) { return fakesefaz::Tx2Exemplo(o); },
       QStringLiteral("Senha do certificado digital inválida")},
      {pki().a1, kSenha, [](auto& o) { return fakesefaz::Tx2Exemplo(o).replace(QStringLiteral("NCM_I05=10063021"), QStringLiteral("NCM_I05=1")); },
       QStringLiteral("NF-e ")},
  };
  for (const auto& caso : casos) {
    Cenario c(caso.certificado, caso.senha);
    fakesefaz::OpcoesExemplo o = notaVenda();
    // Conversion, signing and sending run in one call, so the test doesn't fix which step refuses,
    // only that the refusal comes before anything reaches the authority or the waiting folder.
    const QString r = c.chama([&] { return c.nfe.EnviarNF(QStringLiteral("1"), c.nfe.AssinarNota(c.nfe.ConverterLoteParaXml(caso.tx2(o)))); });
    EXPECT_TRUE(r.startsWith(QStringLiteral("ERRO: ") + caso.inicio)) << r.toStdString();
    EXPECT_TRUE(c.sefaz.Chamadas().empty());
    EXPECT_FALSE(c.existe(c.envio, fakesefaz::ChaveExemplo(o) + QStringLiteral("-nfe.xml")));
  }
}

// The authority's own checks, reached by posting what the component would never send.
TEST(ComponenteNFe, TheAuthorityChecksEnvelopeSchemaSignatureAndCertificate) {
  Cenario c;
  const QString lote = c.loteAssinado(notaVenda());
  // Two password objects are needed because the first load empties the one it uses.
  vendor::Senha s(kSenha), s2(kSenha);
  auto proprio = vendor::CertificadoA1::Carregar(pki().a1, s);
  auto alheio = vendor::CertificadoA1::Carregar(pki().a1OutroCnpj, s2);
  // Posts straight through the HTTP client, skipping the component's own checks. A null
  // certificate leaves out the client identity, and cadeia set to false leaves out the authority's
  // CA file, so each side of the TLS handshake can be made to fail separately.
  auto posta = [&](const vendor::CertificadoA1* cert, const std::string& acao, const QString& corpo, bool cadeia = true) {
    net::HttpClient http;
    if (cadeia) http.setCaFile(pki().ca.toStdString());
    if (cert) http.setClientCertificate(cert->Certificado(), cert->Chave());
    const std::string wsdl = "http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4";
    try {
      return QString::fromStdString(net::postSoap12(http, c.sefaz.Url("NFeAutorizacao4"), acao,
                                                    "<nfeDadosMsg xmlns=\"" + wsdl + "\">" + corpo.toStdString() + "</nfeDadosMsg>"));
    } catch (const Exception& e) {
      return QStringLiteral("ERRO: ") + e.Message();
    }
  };
  const std::string acao = "http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4/nfeAutorizacaoLote";
  QString semAssinatura = lote;
  // The signature stays in place, but the value it covers goes from 100.00 to 100.01, so it no
  // longer matches and 297 is expected.
  semAssinatura.replace(QStringLiteral("<vProd>100.00</vProd>"), QStringLiteral("<vProd>100.01</vProd>"));
  QString foraDoLeiaute = lote;
  // Renaming natOp breaks the layout and also the signed content. The expected 225 rather than 297
  // shows that the authority checks the schema before the signature.
  foraDoLeiaute.replace(QStringLiteral("<natOp>"), QStringLiteral("<natureza>")).replace(QStringLiteral("</natOp>"), QStringLiteral("</natureza>"));
  const QString semCertificado = posta(nullptr, acao, lote);
  EXPECT_TRUE(semCertificado.startsWith(u"ERRO: ")) << semCertificado.toStdString();
  EXPECT_FALSE(semCertificado.contains(u"retEnviNFe"));
  // A server outside the configured chain is not trusted.
  EXPECT_TRUE(posta(proprio.get(), acao, lote, false).startsWith(u"ERRO: Falha na conexão segura"));
  EXPECT_TRUE(posta(proprio.get(), "http://errado/acao", lote).contains(u"action SOAP 1.2 incorretos"));
  const char* const r = "retEnviNFe/cStat";  // inside nfeResultMsg
  EXPECT_EQ(cStat(posta(proprio.get(), acao, foraDoLeiaute), r).toStdString(), "225");
  EXPECT_EQ(cStat(posta(proprio.get(), acao, semAssinatura), r).toStdString(), "297");
  // The lot is intact and correctly signed; only the connection uses the certificate of another
  // CNPJ, and that alone brings 213.
  EXPECT_EQ(cStat(posta(alheio.get(), acao, lote), r).toStdString(), "213");
  // The unaltered lot is accepted with the same helper, which shows that the refusals above came
  // from what each case changed.
  EXPECT_EQ(cStat(posta(proprio.get(), acao, lote), r).toStdString(), "103");
}

TEST(ComponenteNFe, ThePasswordReachesNoFileAndNoMessage) {
  Cenario c;
  c.chama([&] { return c.nfe.EnviarNFSincrono(QStringLiteral("1"), c.loteAssinado(notaVenda("3000"))); });
  // The short key is there to make the component raise a message, since the send above is expected
  // to succeed and would leave none to search.
  c.chama([&] { return c.nfe.ConsultarNF(QStringLiteral("123")); });
  Cenario ruim(pki().a1, QStringLiteral("senha-errada-123"));
  ruim.chama([&] { return ruim.nfe.StatusDoServico(); });
  // Without these two assertions the searches below would pass on empty lists.
  ASSERT_FALSE(c.mensagens.empty());
  ASSERT_FALSE(ruim.mensagens.empty());
  for (const auto* cen : {&c, &ruim}) {
    for (const QString& m : cen->mensagens) {
      EXPECT_FALSE(m.contains(kSenha));
      EXPECT_FALSE(m.contains(QStringLiteral("senha-errada-123")));
    }
    QDirIterator it(cen->dir.path(), QDir::Files, QDirIterator::Subdirectories);
    // Counting the files guards against a walk that finds nothing; each scenario has at least its
    // ini file.
    int arquivos = 0;
    while (it.hasNext()) {
      QFile f(it.next());
      f.open(QIODevice::ReadOnly);
      const QByteArray b = f.readAll();
      EXPECT_FALSE(b.contains(kSenha.toUtf8())) << f.fileName().toStdString();
      EXPECT_FALSE(b.contains("senha-errada-123")) << f.fileName().toStdString();
      ++arquivos;
    }
    EXPECT_GT(arquivos, 0);
  }
  for (const auto& ch : c.sefaz.Chamadas()) EXPECT_EQ(ch.corpo.find(kSenha.toStdString()), std::string::npos);
}

TEST(ComponenteNFe, AddressesFollowStateEnvironmentAndMode) {
  QTemporaryDir dir;
  const QString ini = QDir(dir.path()).filePath(QStringLiteral("nfeConfig.ini"));
  QFile f(ini);
  f.open(QIODevice::WriteOnly);
  // Only SP in environment 2 has an address, under a key made of authoriser, environment and
  // service. Each change of mode or environment below therefore either misses that entry or hits
  // it.
  f.write("[Componente]\nAmbiente=2\nModoOperacao=SVCRS\n[Servidores]\nSP.2.NFeStatusServico4=https://127.0.0.1:1/sp\n");
  f.close();
  vendor::TComponenteNFe nfe;
  nfe.LoadConfig(ini);
  nfe.UF = QStringLiteral("SP");
  nfe.CaminhoCertificado = pki().a1;
  nfe.SetSenhaCertificado(kSenha);
  EXPECT_EQ(nfe.ModoOperacao, vendor::TModoOperacaoNFe::moSVCRS);
  // The contingency mode takes precedence over the state: with UF set to SP the lookup is still
  // for SVCRS, and the message names the authoriser, the environment and the file to be corrected.
  EXPECT_EQ(mensagem([&] { nfe.StatusDoServico(); }).toStdString(),
            QStringLiteral("Endereço do serviço NFeStatusServico4 de SVCRS (ambiente 2) não configurado em %1.").arg(ini).toStdString());
  nfe.ModoOperacao = vendor::TModoOperacaoNFe::moNormal;
  // Back in normal mode the lookup uses SP, but production is environment 1, which has no entry.
  nfe.SetAmbiente(vendor::TAmbienteDFe::akProducao);
  EXPECT_TRUE(mensagem([&] { nfe.StatusDoServico(); }).contains(u"de SP (ambiente 1)"));
  // Environment 2 finds the entry at last. Nothing is expected to listen on port 1, so a
  // connection error naming this address proves which one was chosen.
  nfe.SetAmbiente(vendor::TAmbienteDFe::akHomologacao);
  EXPECT_TRUE(mensagem([&] { nfe.StatusDoServico(); }).startsWith(u"Não foi possível conectar ao servidor https://127.0.0.1:1/sp"));
}

TEST(ComponentesDFe, OtherKindsTakeTheSettingsAndSayWhatIsNotInstalled) {
  vendor::TComponenteCTe cte;
  vendor::TComponenteMDFe mdfe;
  cte.CNPJ = QStringLiteral("1");
  // The CT-e component is installed: without its servers it names the missing address.
  EXPECT_TRUE(mensagem([&] { cte.GerarXMLporTX2(QString()); }).contains("CTeQRCode"));
  // The refusal comes even with empty arguments and no settings loaded, so it doesn't depend on
  // the input.
  EXPECT_TRUE(mensagem([&] { cte.InutilizarCT({}, {}, {}, {}, {}, {}); }).contains("Nota Técnica 2023.001"));
  // So is the MDF-e one: it names the missing address, and the certificate before any call.
  EXPECT_TRUE(mensagem([&] { mdfe.ConverterTx2ParaXml(QString()); }).contains("MDFeQRCode"))
      << mensagem([&] { mdfe.ConverterTx2ParaXml(QString()); }).toStdString();
  // No server is configured here either, yet the message is about the certificate, so that check
  // comes before the address lookup.
  EXPECT_EQ(mensagem([&] { mdfe.StatusDoServicoMDFe(); }).toStdString(), "Caminho do certificado digital não informado.");
  vendor::TComponenteNFCe nfce;
  EXPECT_EQ(mensagem([&] { nfce.ImprimirDanfce({}, {}, {}, {}); }).toStdString(),
            "XML do NFC-e mal formado: documento auxiliar não gerado.");
  // A settings file that can't be read raises an error naming its path instead of leaving the
  // component silently unconfigured.
  EXPECT_EQ(mensagem([&] { nfce.LoadConfig(QStringLiteral("/nao/existe.ini")); }).toStdString(),
            "Arquivo de configuração /nao/existe.ini não pode ser lido.");
}
