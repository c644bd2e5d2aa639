// The fake authority refuses what the authority refuses: each request of the table breaks one rule
// of the taxpayer manuals and is sent through the components straight to the fake, which answers
// with that rule's code; the protocols it gives are the same in every later answer.
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <sstream>

#include "Exemplos.h"
#include "FakeSefaz.h"
#include "Regras.h"
#include "platform/net/HttpClient.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vendor/Assinatura.h"
#include "platform/vendor/Certificado.h"
#include "platform/vendor/Componentes.h"

namespace autoridaderegras {

// The same password creates the test key store and later opens it, both in the components and in
// the helpers that sign for themselves.
const QString kSenha = QStringLiteral("Regras#A1");
const QString kJust = QStringLiteral("Cancelamento por erro de digitacao");

// The keys are generated on the first call and shared by the scenarios after it. The directory is
// declared before the result, so it is destroyed after it and the files stay in place until the
// program ends.
const fakesefaz::Pki& pki() {
  static QTemporaryDir dir;
  static const fakesefaz::Pki p = fakesefaz::GerarPki(dir.path(), QStringLiteral("12345678000190"), kSenha);
  return p;
}

// The path starts below the document element, whose own name is left out: for an answer rooted at
// retEnviNFe, write "protNFe/infProt/cStat". Text that does not parse or a path that is not there
// gives an empty string, which callers use to tell which kind of answer came.
std::string valor(const QString& xml, const char* caminho) {
  pugi::xml_document d;
  const QByteArray b = xml.toUtf8();
  d.load_buffer(b.constData(), size_t(b.size()));
  return d.document_element().first_element_by_path(caminho).text().get();
}

// Brasília's clock `segundos` from now, as the components write an event's time (without offset).
QString brasilia(qint64 segundos = 0) {
  // A negative argument gives a past time. The instant is shifted three hours back from UTC, so
  // 15:00:00 UTC is written 12:00:00; callers that need a complete timestamp append "-03:00"
  // themselves.
  return QDateTime::currentDateTimeUtc().addSecs(segundos).toOffsetFromUtc(-3 * 3600).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

// A key with its check digit made anew.
QString comDigito(const QString& k43) {
  // The digit is computed from the first 43 characters but appended to the whole argument, so
  // callers must pass exactly 43 digits to get a key of 44.
  return k43 + QString::number(fakesefaz::DigitoDaChave(k43.left(43).toStdString()));
}

// A company's NF-e and MDF-e components pointed at a fresh fake authority with the base's rules.
struct Cenario {
  // Members are destroyed in reverse order: the components go first, then the fake they talk to,
  // and the directory with the configuration last.
  QTemporaryDir dir;
  fakesefaz::Autoridade sefaz{pki()};
  vendor::TComponenteNFe nfe;
  vendor::TComponenteMDFe mdfe;

  Cenario() {
    // The documents here are dated now: the manuals' age limit holds.
    sefaz.SetAtrasoEmissao(fakesefaz::kAtrasoEmissaoDias);
    const QString ini = QDir(dir.path()).filePath(QStringLiteral("config.ini"));
    // The fake writes its own configuration text, with the folders for sent files and XML placed
    // under this scenario's directory, so scenarios do not share files.
    QFile f(ini);
    f.open(QIODevice::WriteOnly);
    f.write(sefaz.Configuracao(QDir(dir.path()).filePath(QStringLiteral("envio")), QDir(dir.path()).filePath(QStringLiteral("xml")))
                .toUtf8());
    // Closing flushes the text to disk; the components read the file by its path just below.
    f.close();
    nfe.LoadConfig(ini);
    mdfe.LoadConfig(ini);
    // The two components have different types, so both are cast to their common base to fit one
    // list. These values are set after LoadConfig so that loading cannot replace them.
    for (auto* c : {static_cast<vendor::TComponenteDFe*>(&nfe), static_cast<vendor::TComponenteDFe*>(&mdfe)}) {
      c->CNPJ = pki().cnpj;
      c->UF = QStringLiteral("SP");
      c->CaminhoCertificado = pki().a1;
      c->SetSenhaCertificado(kSenha);
    }
  }

  // The sale golden under `numero` as an unsigned lot, emitted now (its key made for the date).
  QString lote(const char* numero, const QString& cNF = {}) {
    // The number and cNF are both part of the access key, so two calls with the same number and
    // different cNF values give two keys for one number.
    fakesefaz::OpcoesExemplo o;
    o.nNF = QString::fromLatin1(numero);
    o.cNF = cNF;
    return datado(nfe.ConverterLoteParaXml(fakesefaz::Tx2Exemplo(o)), brasilia() + QStringLiteral("-03:00"));
  }
  // The lot's document emitted at `dh`, its key following the date unless `rechavear` is false.
  static QString datado(QString xml, const QString& dh, bool rechavear = true) {
    // The old key is captured before anything is replaced, because it is both the source of the
    // new key and the text to search for.
    const QString k = QRegularExpression(QStringLiteral("Id=\"NFe(\\d{44})\"")).match(xml).captured(1);
    xml.replace(QRegularExpression(QStringLiteral("<dhEmi>[^<]*</dhEmi>")), QStringLiteral("<dhEmi>") + dh + QStringLiteral("</dhEmi>"));
    xml.replace(QRegularExpression(QStringLiteral("<dhSaiEnt>[^<]*</dhSaiEnt>")), QStringLiteral("<dhSaiEnt>") + dh + QStringLiteral("</dhSaiEnt>"));
    // Stopping here leaves a new date beside a key that still carries the old month, which is the
    // mismatch one of the cases needs.
    if (!rechavear) return xml;
    // A key starts with the state (2 digits), then year and month (2 each). Those four come from
    // characters 2-3 and 5-6 of `dh`, and the 37 digits from position 6 on are kept: 2 + 2 + 2 +
    // 37 = 43, to which comDigito adds the check digit.
    const QString nova = comDigito(k.left(2) + dh.mid(2, 2) + dh.mid(5, 2) + k.mid(6, 37));
    xml.replace(k, nova);
    // The check digit is also written as a field of its own and must follow the new key, or the
    // document would contradict itself.
    return xml.replace(QRegularExpression(QStringLiteral("<cDV>\\d</cDV>")), QStringLiteral("<cDV>") + nova.right(1) + QStringLiteral("</cDV>"));
  }
  // Gives an empty string when the text has no Id with 44 digits.
  static QString chaveDe(const QString& xml) {
    return QRegularExpression(QStringLiteral("Id=\"NFe(\\d{44})\"")).match(xml).captured(1);
  }
  // The authorised key of a sale sent now.
  QString autorizada(const char* numero) {
    // The key is read from this unsigned text and not from the answer, so it is returned even when
    // the authorisation fails. That failure is recorded by EXPECT, since ASSERT cannot be used in
    // a function that returns a value.
    const QString xml = lote(numero);
    const QString r = nfe.EnviarNFSincrono(QStringLiteral("1"), nfe.AssinarNota(xml));
    EXPECT_EQ(valor(r, "protNFe/infProt/cStat"), "100") << r.toStdString();
    return chaveDe(xml);
  }
  // The default time is a minute ago, so that the event is not ahead of the fake's clock. The
  // protocol sent is a fixed one, not the one the authorisation returned, so these cases say
  // nothing about the two matching.
  std::string cancela(const QString& chave, const QString& dataHora = brasilia(-60)) {
    return valor(nfe.CancelarNFeEvento(chave, QStringLiteral("135000000000001"), QStringLiteral("1"), QStringLiteral("-03:00"),
                                       dataHora, kJust),
                 "retEvento/infEvento/cStat");
  }
  // Without `orgao` the letter names the state in the key's first two digits; passing another code
  // is how a case addresses the wrong state. The answer comes back through the `retorno` argument.
  std::string carta(const QString& chave, int sequencia, const QString& orgao = {}) {
    QString retorno;
    nfe.EnviarCCe(chave, QStringLiteral("Correcao do endereco de entrega do destinatario"), retorno, QStringLiteral("-03:00"),
                  sequencia, QStringLiteral("1"), orgao.isEmpty() ? chave.left(2) : orgao, brasilia(-60));
    return valor(retorno, "retEvento/infEvento/cStat");
  }
};

// The lot signed and posted straight to the fake, past the component's own checks of the key.
std::string direto(Cenario& c, const QString& xml) {
  vendor::Senha senha(kSenha);
  const auto cert = vendor::CertificadoA1::Carregar(pki().a1, senha);
  // The signature covers infNFe only. The edits made to the text further down touch parts outside
  // that element, so the signature stays valid.
  const QByteArray assinado = vendor::AssinarXml(xml.toUtf8(), QStringLiteral("infNFe"), *cert);
  net::HttpClient http;
  http.setCaFile(pki().ca.toStdString());
  // The signing certificate also identifies the client on the TLS connection, and the CA file set
  // above lets the client verify the fake's server certificate.
  http.setClientCertificate(cert->Certificado(), cert->Chave());
  const std::string wsdl = "http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4";
  QString corpo = QString::fromUtf8(assinado);
  // An XML declaration is allowed only at the very start of a document, and this text is about to
  // be nested inside nfeDadosMsg.
  corpo.remove(QRegularExpression(QStringLiteral("^<\\?xml[^>]*\\?>")));
  // Asks for synchronous processing, so that the document's result comes in this answer instead of
  // a receipt to be queried later.
  corpo.replace(QStringLiteral("<indSinc>0</indSinc>"), QStringLiteral("<indSinc>1</indSinc>"));
  const QString r = QString::fromStdString(net::postSoap12(http, c.sefaz.Url("NFeAutorizacao4"), wsdl + "/nfeAutorizacaoLote",
                                                           "<nfeDadosMsg xmlns=\"" + wsdl + "\">" + corpo.toStdString() +
                                                               "</nfeDadosMsg>"));
  // These paths name retEnviNFe because the answer is still inside its wrapper here. A lot refused
  // as a whole has no protocol, and then the lot's own status is the result.
  const std::string prot = valor(r, "retEnviNFe/protNFe/infProt/cStat");
  return prot.empty() ? valor(r, "retEnviNFe/cStat") : prot;
}

// A message posted straight to the fake's service at the address of `autorizador`, past the
// component's choice of address; the answer (inside nfeResultMsg).
QString postar(Cenario& c, const std::string& servico, const std::string& metodo, QString xml, const std::string& autorizador) {
  vendor::Senha senha(kSenha);
  const auto cert = vendor::CertificadoA1::Carregar(pki().a1, senha);
  net::HttpClient http;
  http.setCaFile(pki().ca.toStdString());
  http.setClientCertificate(cert->Certificado(), cert->Chave());
  const std::string wsdl = "http://www.portalfiscal.inf.br/nfe/wsdl/" + servico;
  // The declaration has to go before the message is nested in nfeDadosMsg, as it may stand only at
  // the start of a document.
  xml.remove(QRegularExpression(QStringLiteral("^<\\?xml[^>]*\\?>")));
  const std::string r = net::postSoap12(http, c.sefaz.Url(servico, autorizador), wsdl + "/" + metodo,
                                        "<nfeDadosMsg xmlns=\"" + wsdl + "\">" + xml.toStdString() + "</nfeDadosMsg>");
  pugi::xml_document d;
  d.load_buffer(r.data(), r.size());
  std::ostringstream o;
  // Only the wrapper's first child is printed, so valor can be used on the result with the same
  // paths as on a component's answer.
  d.document_element().first_child().print(o, "", pugi::format_raw);
  return QString::fromStdString(o.str());
}

// A key of the same issuer and number as an NFC-e (model 65), authorised `segundos` ago.
QString nfceAutorizada(Cenario& c, const char* numero, qint64 segundos) {
  // The lot is built only for its key and is not sent. The model stands at positions 20 and 21, so
  // 20 digits, "65" and the 21 digits from position 22 make the 43 that comDigito needs.
  const QString k = Cenario::chaveDe(c.lote(numero));
  const QString nfce = comDigito(k.left(20) + QStringLiteral("65") + k.mid(22, 21));
  // Telling the fake about the key directly allows an authorisation in the past: 25 * 60 seconds
  // puts it 25 minutes ago. No protocol is given.
  c.sefaz.Conhecer(nfce.toStdString(), {}, (brasilia(-segundos) + QStringLiteral("-03:00")).toStdString());
  return nfce;
}

// The lot's document in EPEC: emission type 4 in tpEmis and in the key, the contingency stated.
QString emEpec(QString xml) {
  const QString k = Cenario::chaveDe(xml);
  // The emission type is the digit at position 34: 34 digits before it, the new "4" and the 8 that
  // follow make 43. The check digit changes with it, so the key and cDV are both rewritten below.
  const QString nova = comDigito(k.left(34) + QStringLiteral("4") + k.mid(35, 8));
  xml.replace(k, nova);
  xml.replace(QRegularExpression(QStringLiteral("<cDV>\\d</cDV>")), QStringLiteral("<cDV>") + nova.right(1) + QStringLiteral("</cDV>"));
  return xml.replace(QStringLiteral("<tpEmis>1</tpEmis>"), QStringLiteral("<tpEmis>4</tpEmis>"));
}

// The signed EPEC of a sale emitted now, in EPEC.
QString epecAssinado(Cenario& c, const char* numero) {
  // The mode stays set on the component after this returns, so whatever the case does next with it
  // runs in EPEC mode.
  c.nfe.ModoOperacao = vendor::TModoOperacaoNFe::moEPEC;
  const QString lote = emEpec(c.lote(numero));
  // The note is signed first, the EPEC is built from the signed note, and the EPEC then gets its
  // own signature.
  return c.nfe.AssinarEPEC(c.nfe.MontarEPEC(QStringLiteral("1"), c.nfe.AssinarNota(lote), brasilia(-60), QStringLiteral("-03:00")));
}

std::string sincrono(Cenario& c, const QString& xml) {
  const QString r = c.nfe.EnviarNFSincrono(QStringLiteral("1"), c.nfe.AssinarNota(xml));
  // The component's answer has no wrapper, so the path starts at protNFe. When the lot is refused
  // before a protocol exists, the lot's status is returned instead.
  const std::string prot = valor(r, "protNFe/infProt/cStat");
  return prot.empty() ? valor(r, "cStat") : prot;
}

TEST(AutoridadeRegras, EachRequestBreakingARuleGetsItsCode) {
  const struct {
    const char* regra;
    const char* codigo;
    // Each entry prepares what it needs in its own scenario and returns the status code of the
    // request under test.
    std::function<std::string(Cenario&)> pedido;
  } casos[] = {
      {"an NF-e in order is authorised", "100", [](Cenario& c) { return sincrono(c, c.lote("5001")); }},
      {"the same key again", "204",
       [](Cenario& c) {
         const QString x = c.lote("5002");
         // The first sending is only preparation and its code is ignored; the second sends the
         // same key.
         sincrono(c, x);
         return sincrono(c, x);
       }},
      {"the same number under another key", "539",
       [](Cenario& c) {
         sincrono(c, c.lote("5003", QStringLiteral("11111111")));
         return sincrono(c, c.lote("5003", QStringLiteral("22222222")));
       }},
      {"a key whose check digit is wrong", "236",
       [](Cenario& c) {
         QString x = c.lote("5004");
         const QString k = Cenario::chaveDe(x);
         // Moves the digit on by one, wrapping 9 to 0, so it is sure to be wrong. It is written
         // into both the key and cDV: the two agree, and only the calculation fails.
         const QChar errado = QChar(u'0' + (k.right(1).toInt() + 1) % 10);
         x.replace(k, k.left(43) + errado);
         return direto(c, x.replace(QRegularExpression(QStringLiteral("<cDV>\\d</cDV>")), QStringLiteral("<cDV>") + errado + QStringLiteral("</cDV>")));
       }},
      {"an emission type the key does not carry", "502",
       [](Cenario& c) { return direto(c, c.lote("5005").replace(QStringLiteral("<tpEmis>1</tpEmis>"), QStringLiteral("<tpEmis>2</tpEmis>"))); }},
      {"an emission month the key does not carry", "502",
       [](Cenario& c) {
         // Forty days back lies in an earlier month whatever today is, and `false` keeps the
         // current month in the key. The date is also past the 30-day limit, so expecting 502
         // means the key is compared before the age.
         return direto(c, Cenario::datado(c.lote("5006"), brasilia(-40 * 86400) + QStringLiteral("-03:00"), false));
       }},
      {"an emission ahead of the authority's clock", "703",
       [](Cenario& c) { return sincrono(c, Cenario::datado(c.lote("5007"), brasilia(3 * 3600) + QStringLiteral("-03:00"))); }},
      {"the true instant in another offset is in time", "100",
       [](Cenario& c) {
         // At 12:00 in Brasília this writes 15:00 with +00:00, the same instant. A comparison that
         // ignored the offset would see it three hours ahead and answer 703.
         const QString utc = QDateTime::currentDateTimeUtc().addSecs(-60).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
         // Brasília's month for the key, the instant written in UTC's offset.
         QString x = Cenario::datado(c.lote("5008"), brasilia(-60) + QStringLiteral("-03:00"));
         return sincrono(c, x.replace(QRegularExpression(QStringLiteral("<dhEmi>[^<]*</dhEmi>")),
                                      QStringLiteral("<dhEmi>") + utc + QStringLiteral("+00:00</dhEmi>")));
       }},
      {"an emission more than 30 days old", "228",
       [](Cenario& c) { return sincrono(c, Cenario::datado(c.lote("5009"), brasilia(-40 * 86400) + QStringLiteral("-03:00"))); }},
      {"consultation of a key never authorised", "217",
       [](Cenario& c) { return valor(c.nfe.ConsultarNF(Cenario::chaveDe(c.lote("5010"))), "cStat"); }},
      {"consultation of a key with a wrong check digit", "236",
       [](Cenario& c) {
         // The number must be authorised first, so that the wrong digit is the only thing amiss
         // with the key consulted.
         const QString k = c.autorizada("5011");
         return valor(c.nfe.ConsultarNF(k.left(43) + QChar(u'0' + (k.right(1).toInt() + 1) % 10)), "cStat");
       }},
      {"consultation of an authorised number under another key", "613",
       [](Cenario& c) {
         // The second lot is never sent; it only supplies a well-formed key with the same number
         // and another cNF.
         c.autorizada("5012");
         return valor(c.nfe.ConsultarNF(Cenario::chaveDe(c.lote("5012", QStringLiteral("33333333")))), "cStat");
       }},
      {"cancellation of a key never authorised", "217",
       [](Cenario& c) { return c.cancela(Cenario::chaveDe(c.lote("5013"))); }},
      {"cancellation of another issuer's key", "574",
       [](Cenario& c) {
         const QString k = c.autorizada("5014");
         // Replaces the 14 digits of the issuer's CNPJ at position 6: 6 + 14 + 23 = 43, and the
         // digit is made anew so that the issuer is the only difference.
         return c.cancela(comDigito(k.left(6) + QStringLiteral("45987654000112") + k.mid(20, 23)));
       }},
      {"cancellation of a cancelled key", "420",
       [](Cenario& c) {
         const QString k = c.autorizada("5015");
         EXPECT_EQ(c.cancela(k), "135");
         return c.cancela(k);
       }},
      {"cancellation a day and more after the authorisation", "501",
       [](Cenario& c) {
         const QString k = Cenario::chaveDe(c.lote("5016"));
         // A real sending would date the authorisation now, so the fake is told of one 25 hours
         // ago, an hour past the limit of a day.
         c.sefaz.Conhecer(k.toStdString(), "135000000005016", (brasilia(-25 * 3600) + QStringLiteral("-03:00")).toStdString());
         return c.cancela(k);
       }},
      {"an event dated ahead of the authority's clock", "578",
       [](Cenario& c) { return c.cancela(c.autorizada("5017"), brasilia(3 * 3600)); }},
      {"a correction letter's sequence used again", "573",
       [](Cenario& c) {
         const QString k = c.autorizada("5018");
         // The first letter has to be registered, or the second would not be a repetition of
         // sequence 1.
         EXPECT_EQ(c.carta(k, 1), "135");
         return c.carta(k, 1);
       }},
      {"an event to another state's authority", "250",
       [](Cenario& c) { return c.carta(c.autorizada("5019"), 1, QStringLiteral("41")); }},
      {"an NF-e of emission type 4 without its EPEC", "468", [](Cenario& c) { return direto(c, emEpec(c.lote("5020"))); }},
      {"an NF-e of São Paulo sent to the authoriser of Santa Catarina (SVRS)", "226",
       [](Cenario& c) {
         // The component picks the address from its UF, so changing it misroutes a document that
         // still belongs to São Paulo.
         c.nfe.UF = QStringLiteral("SC");
         return sincrono(c, c.lote("5022"));
       }},
      {"an NF-e of São Paulo sent to SVC-RS, which does not serve it", "226",
       [](Cenario& c) {
         c.nfe.ModoOperacao = vendor::TModoOperacaoNFe::moSVCRS;
         return sincrono(c, c.lote("5023"));
       }},
      {"an NF-e of São Paulo sent to SVC-AN, which serves it", "100",
       [](Cenario& c) {
         c.nfe.ModoOperacao = vendor::TModoOperacaoNFe::moSVCAN;
         return sincrono(c, c.lote("5024"));
       }},
      {"consultation of a key of São Paulo at Minas Gerais' authoriser", "226",
       [](Cenario& c) {
         // The order matters: the key is authorised while the component still points to São Paulo,
         // and only the consultation goes to Minas Gerais.
         const QString k = c.autorizada("5025");
         c.nfe.UF = QStringLiteral("MG");
         return valor(c.nfe.ConsultarNF(k), "cStat");
       }},
      {"a lot's receipt asked of another authoriser than the one that gave it", "248",
       [](Cenario& c) {
         // EnviarNF answers with a receipt instead of a protocol. The query is then posted by
         // hand, because the component would send it back to the authoriser that gave the receipt.
         const QString r = c.nfe.EnviarNF(QStringLiteral("1"), c.nfe.AssinarNota(c.lote("5026")));
         return valor(postar(c, "NFeRetAutorizacao4", "nfeRetAutorizacaoLote",
                             QStringLiteral("<consReciNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb>"
                                            "<nRec>%1</nRec></consReciNFe>")
                                 .arg(QString::fromStdString(valor(r, "infRec/nRec"))),
                             "SVCAN"),
                      "cStat");
       }},
      {"the component asks a receipt of the authoriser that gave it, whatever its mode now", "100",
       [](Cenario& c) {
         const QString r = c.nfe.EnviarNF(QStringLiteral("1"), c.nfe.AssinarNota(c.lote("5033")));
         // Changed between sending and asking, so a component that chose the address by its
         // current mode would go to SVC-AN.
         c.nfe.ModoOperacao = vendor::TModoOperacaoNFe::moSVCAN;
         const QString recibo = c.nfe.ConsultarRecibo(QString::fromStdString(valor(r, "infRec/nRec")));
         // The last recorded call is the receipt query only as long as no other request is made
         // between the two.
         EXPECT_EQ(c.sefaz.Chamadas().back().autorizador, "SP");
         return valor(recibo, "protNFe/infProt/cStat");
       }},
      {"a correction letter of São Paulo at Paraná's authoriser", "250",
       [](Cenario& c) {
         // Authorised before the state is changed. The letter still names state 35, taken from the
         // key, so only the address is wrong.
         const QString k = c.autorizada("5027");
         c.nfe.UF = QStringLiteral("PR");
         return c.carta(k, 1);
       }},
      {"the service status of São Paulo asked of SVRS", "289",
       [](Cenario& c) {
         // The message asks about state 35 in its cUF, while the last argument sends it to SVRS.
         return valor(postar(c, "NFeStatusServico4", "nfeStatusServicoNF",
                             QStringLiteral("<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb>"
                                            "<cUF>35</cUF><xServ>STATUS</xServ></consStatServ>"),
                             "SVRS"),
                      "cStat");
       }},
      {"an EPEC sent to the state's authoriser instead of the national environment", "491",
       [](Cenario& c) {
         // The EPEC itself is in order; the address is the only thing changed, so it is posted by
         // hand.
         return valor(postar(c, "NFeRecepcaoEvento4", "nfeRecepcaoEvento", epecAssinado(c, "5028"), "SP"), "retEvento/infEvento/cStat");
       }},
      {"an EPEC sent by the component reaches the national environment", "135",
       [](Cenario& c) {
         const QString r = c.nfe.EnviarEPEC(QStringLiteral("1"), epecAssinado(c, "5029"));
         EXPECT_EQ(c.sefaz.Chamadas().back().autorizador, "AN");
         return valor(r, "retEvento/infEvento/cStat");
       }},
      {"a cancellation sent to the national environment", "491",
       [](Cenario& c) {
         const QString k = c.autorizada("5030");
         vendor::Senha senha(kSenha);
         const auto cert = vendor::CertificadoA1::Carregar(pki().a1, senha);
         // The event is written by hand to choose its destination. Its Id is "ID", the event type
         // 110111, the 44-digit key and the sequence as two digits, 54 characters in all; hence %1
         // is the key with "01" and %5 the key alone.
         const QByteArray ev = vendor::AssinarXml(
             QStringLiteral("<envEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><idLote>1</idLote><evento versao=\"1.00\">"
                            "<infEvento Id=\"ID110111%1\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>%2</CNPJ><chNFe>%5</chNFe>"
                            "<dhEvento>%3-03:00</dhEvento><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento><verEvento>1.00</verEvento>"
                            "<detEvento versao=\"1.00\"><descEvento>Cancelamento</descEvento><nProt>135000000000001</nProt>"
                            "<xJust>%4</xJust></detEvento></infEvento></evento></envEvento>")
                 .arg(k + QStringLiteral("01"), pki().cnpj, brasilia(-60), kJust, k)
                 .toUtf8(),
             QStringLiteral("infEvento"), *cert);
         return valor(postar(c, "NFeRecepcaoEvento4", "nfeRecepcaoEvento", QString::fromUtf8(ev), "AN"), "retEvento/infEvento/cStat");
       }},
      {"an NFC-e cancelled 25 minutes after its authorisation", "135",
       [](Cenario& c) { return c.cancela(nfceAutorizada(c, "5031", 25 * 60)); }},
      {"an NFC-e cancelled 35 minutes after its authorisation", "501",
       [](Cenario& c) { return c.cancela(nfceAutorizada(c, "5032", 35 * 60)); }},
      {"an NF-e of emission type 4 whose EPEC was registered", "100",
       [](Cenario& c) {
         // The key is read after emEpec, which changes it; registering the key of the original lot
         // would leave this document without its EPEC and give 468.
         const QString x = emEpec(c.lote("5021"));
         c.sefaz.ConhecerEPEC(Cenario::chaveDe(x).toStdString());
         return direto(c, x);
       }},
  };
  for (const auto& caso : casos) {
    // Names the rule in a failure message, since the table's cases share the same comparison line.
    SCOPED_TRACE(caso.regra);
    // A new scenario for each case, so authorised numbers, the component's state and mode, and the
    // recorded calls do not reach the next one.
    Cenario c;
    std::string codigo;
    try {
      codigo = caso.pedido(c);
    } catch (const Exception& e) {
      // An exception from a component becomes text that matches no expected code, so the case
      // fails showing the message and the remaining cases still run.
      codigo = "ERRO: " + e.Message().toStdString();
    }
    EXPECT_EQ(codigo, caso.codigo);
  }
}

// The protocol of an authorisation and of a cancellation is given once: every later consultation
// repeats it, and the consultation of a cancelled key brings the registered event's.
TEST(AutoridadeRegras, ProtocolsAreGivenOnceAndRepeated) {
  // Unlike the table's cases, the steps here share one scenario, because each consultation depends
  // on what was registered before it.
  Cenario c;
  const QString xml = c.lote("5101");
  const QString r = c.nfe.EnviarNFSincrono(QStringLiteral("1"), c.nfe.AssinarNota(xml));
  const std::string autorizacao = valor(r, "protNFe/infProt/nProt");
  // Ends the test on a missing protocol; two empty strings would otherwise compare equal in the
  // checks below.
  ASSERT_EQ(autorizacao.size(), 15u) << r.toStdString();
  const QString chave = Cenario::chaveDe(xml);
  // Asked twice, since a fake that made a new protocol for each answer could still look right the
  // first time.
  for (int i = 0; i < 2; ++i) {
    const QString cons = c.nfe.ConsultarNF(chave);
    EXPECT_EQ(valor(cons, "protNFe/infProt/nProt"), autorizacao);
    EXPECT_EQ(valor(cons, "cUF"), chave.left(2).toStdString()) << "the key's state answers";
  }
  // Here the cancellation carries the protocol actually returned, unlike the scenario's own
  // helper.
  const QString ev = c.nfe.CancelarNFeEvento(chave, QString::fromStdString(autorizacao), QStringLiteral("1"), QStringLiteral("-03:00"),
                                             brasilia(-30), kJust);
  const std::string cancelamento = valor(ev, "retEvento/infEvento/nProt");
  ASSERT_EQ(cancelamento.size(), 15u) << ev.toStdString();
  for (int i = 0; i < 2; ++i) {
    const QString cons = c.nfe.ConsultarNF(chave);
    EXPECT_EQ(valor(cons, "cStat"), "101");
    // Cancelling does not replace the authorisation's protocol: it stays in protNFe, and the
    // cancellation's stands apart in procEventoNFe.
    EXPECT_EQ(valor(cons, "protNFe/infProt/nProt"), autorizacao);
    EXPECT_EQ(valor(cons, "procEventoNFe/retEvento/infEvento/nProt"), cancelamento);
  }
  // A key known from before this run keeps the protocol it was given.
  const QString antiga = Cenario::chaveDe(c.lote("5102"));
  // This key is never sent; the fake learns it together with its protocol and must return that one
  // instead of making another.
  c.sefaz.Conhecer(antiga.toStdString(), "135260000005102");
  EXPECT_EQ(valor(c.nfe.ConsultarNF(antiga), "protNFe/infProt/nProt"), "135260000005102");
}

}  // namespace autoridaderegras
