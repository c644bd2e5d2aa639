// The authority's published schemas against what the converter and the signature make: the
// goldens of both builders, signed, pass enviNFe, alone and two documents in one lot;
// faults are refused naming the document, the element and the validator's message.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstring>

#include "Exemplos.h"
#include "FakeSefaz.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vendor/Assinatura.h"
#include "platform/vendor/Certificado.h"
#include "platform/vendor/Esquema.h"
#include "platform/vendor/NFeXml.h"

namespace {

const fakesefaz::Pki& pkiEsquema() {
  static QTemporaryDir dir;
  static const fakesefaz::Pki p =
      fakesefaz::GerarPki(dir.path(), QStringLiteral("12345678000190"), QStringLiteral("esquema-teste"));
  return p;
}

std::shared_ptr<vendor::CertificadoA1> certificado() {
  static std::shared_ptr<vendor::CertificadoA1> c = [] {
    vendor::Senha s(pkiEsquema().senha);
    return vendor::CertificadoA1::Carregar(pkiEsquema().a1, s);
  }();
  return c;
}

// The lot as the component sends it: converted, signed, in its enviNFe.
QByteArray loteAssinado(const QString& tx2, bool sincrono = false) {
  std::vector<QByteArray> nfes;
  for (const auto& n : vendor::nfe::ConverterTx2(tx2)) nfes.push_back(n.xml);
  const QByteArray lote = vendor::nfe::MontarLote(nfes, QStringLiteral("1"), sincrono);
  return vendor::AssinarXml(lote, QStringLiteral("infNFe"), *certificado());
}

std::string falhas(const QByteArray& xml, const char* xsd) {
  std::string out;
  for (const auto& f : vendor::esquema::Verificar(xml, QString::fromLatin1(xsd)))
    out += (f.caminho + QStringLiteral(": ") + f.mensagem).toStdString() + "\n";
  return out;
}

}  // namespace

TEST(EsquemaNFe, EveryPublishedFileIsEmbeddedAndEveryRootSchemaParses) {
  const QStringList arquivos = vendor::esquema::Arquivos();
  const QDir fonte(QStringLiteral(TAVRO_SOURCE_ROOT "/platform/vendor/schemas/nfe"));
  for (const QString& nome : fonte.entryList({QStringLiteral("*.xsd")}, QDir::Files)) {
    SCOPED_TRACE(nome.toStdString());
    EXPECT_TRUE(arquivos.contains(nome));
    // Unchanged but for the line ends, which a C++ literal keeps as line feeds only.
    QFile f(fonte.filePath(nome));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(vendor::esquema::Texto(nome), f.readAll().replace("\r\n", "\n")) << "embedded unchanged";
  }
  // A message that is no XML, and a schema that is not in the package.
  EXPECT_FALSE(vendor::esquema::Verificar("<enviNFe", QStringLiteral("enviNFe_v4.00.xsd")).empty());
  try {
    vendor::esquema::Verificar("<a/>", QStringLiteral("outro.xsd"));
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral("outro.xsd")));
  }
}

// Every golden text of the two builders, one lot each, signed: valid against enviNFe.
TEST(EsquemaNFe, GoldensFromTheDemoPassThePublishedSchemaSigned) {
  int vistos = 0;
  for (const QString& nome : fakesefaz::GoldensNFe()) {
    SCOPED_TRACE(nome.toStdString());
    QByteArray lote;
    try {
      lote = loteAssinado(fakesefaz::Golden(nome));
    } catch (const Exception& e) {
      ADD_FAILURE() << e.Message().toStdString();
      continue;
    }
    EXPECT_EQ(falhas(lote, "enviNFe_v4.00.xsd"), "");
    ++vistos;
  }
  EXPECT_GE(vistos, 13);
}

// A golden and the same document under another number make one valid lot of two.
TEST(EsquemaNFe, TwoDocumentsOfAGoldenPassInOneLot) {
  const QString a = fakesefaz::Golden(QStringLiteral("icms_normal.tx2"));
  const QByteArray lote = loteAssinado(a + QStringLiteral("\r\n") + fakesefaz::Renumerar(a, QStringLiteral("1300")));
  EXPECT_EQ(lote.count("<NFe "), 2);
  EXPECT_EQ(falhas(lote, "enviNFe_v4.00.xsd"), "");
}

// Each signed NF-e of a lot, taken out on its own, verifies in xmlsec1 against the CA; one
// value changed after signing does not.
TEST(EsquemaNFe, EachSignedDocumentOfALotVerifiesInXmlsec1) {
  if (QStandardPaths::findExecutable(QStringLiteral("xmlsec1")).isEmpty()) GTEST_SKIP() << "xmlsec1 not installed";
  const QString a = fakesefaz::Golden(QStringLiteral("venda.tx2"));
  const QByteArray lote = loteAssinado(a + QStringLiteral("\r\n") + fakesefaz::Renumerar(a, QStringLiteral("1235")));
  QTemporaryDir dir;
  const auto verifica = [&](const QByteArray& xml, const QString& nome) {
    const QString arquivo = QDir(dir.path()).filePath(nome);
    QFile f(arquivo);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(xml);
    f.close();
    QProcess p;
    p.start(QStringLiteral("xmlsec1"), {QStringLiteral("--verify"), QStringLiteral("--id-attr:Id"), QStringLiteral("infNFe"),
                                         QStringLiteral("--trusted-pem"), pkiEsquema().ca, arquivo});
    p.waitForFinished(60000);
    return std::pair{p.exitCode(), QString::fromUtf8(p.readAllStandardError())};
  };
  int documentos = 0;
  for (qsizetype i = lote.indexOf("<NFe "); i >= 0; i = lote.indexOf("<NFe ", i + 1)) {
    const QByteArray nfe = lote.mid(i, lote.indexOf("</NFe>", i) + 6 - i);
    const auto [rc, saida] = verifica(nfe, QStringLiteral("nfe%1.xml").arg(++documentos));
    EXPECT_EQ(rc, 0) << saida.toStdString();
    if (documentos == 1) {
      QByteArray alterado = nfe;
      alterado.replace("<nNF>", "<nNF>9");
      EXPECT_NE(verifica(alterado, QStringLiteral("alterado.xml")).first, 0);
    }
  }
  EXPECT_EQ(documentos, 2);
}

// The schema demands the signature: an unsigned lot fails where the signature belongs; a value
// the layout table lets through fails on the schema, naming the key and the element.
TEST(EsquemaNFe, FaultsNameTheDocumentTheElementAndTheValidatorsMessage) {
  const QString tx2 = fakesefaz::Golden(QStringLiteral("venda.tx2"));
  const QString chave = fakesefaz::ChaveTx2(tx2);
  std::vector<QByteArray> nfes;
  for (const auto& n : vendor::nfe::ConverterTx2(tx2)) nfes.push_back(n.xml);
  const QByteArray semAssinatura = vendor::nfe::MontarLote(nfes, QStringLiteral("1"), false);
  const auto f = vendor::esquema::Verificar(semAssinatura, QStringLiteral("enviNFe_v4.00.xsd"));
  ASSERT_FALSE(f.empty());
  EXPECT_EQ(f.front().documento, chave);
  EXPECT_EQ(f.front().caminho.toStdString(), "/enviNFe/NFe") << "where the signature belongs";
  EXPECT_TRUE(f.front().mensagem.contains(QStringLiteral("Signature"))) << f.front().mensagem.toStdString();

  QByteArray assinado = loteAssinado(tx2);
  const QByteArray xProd = "<xProd>";
  const int at = assinado.indexOf(xProd, assinado.indexOf("<det nItem=\"2\""));
  assinado.insert(at + xProd.size(), " ");
  try {
    vendor::esquema::Validar(assinado, QStringLiteral("enviNFe_v4.00.xsd"), QStringLiteral("Lote"));
    ADD_FAILURE() << "a leading blank must fail the schema";
  } catch (const Exception& e) {
    const std::string m = e.Message().toStdString();
    EXPECT_NE(m.find(("NF-e " + chave).toStdString()), std::string::npos) << m;
    EXPECT_NE(m.find("/enviNFe/NFe/infNFe/det[2]/prod/xProd"), std::string::npos) << m;
    EXPECT_NE(m.find("enviNFe_v4.00.xsd"), std::string::npos) << m;
    EXPECT_NE(m.find("xProd"), std::string::npos) << m;
  }
}

// The signed document is written as libxml2 writes a tree: its escapes in text and attributes,
// empty elements closed at once, namespace prefixes kept, no declaration nor the blanks between
// elements; and a document whose signed part inherits no namespace declaration still verifies.
TEST(EsquemaNFe, TheSignedDocumentIsWrittenAsTheXmlLibraryWritesIt) {
  const struct {
    const char* entrada;
    const char* antes;  // the written document up to its signature
    bool verifica;
  } casos[] = {
      {"<r xmlns:p=\"urn:p\"><p:a p:b=\"x&#10;y&#9;z&quot;&lt;&gt;&amp;'\">t&amp;&lt;&gt;&#13;\"'</p:a>"
       "<e></e><e/><infNFe Id=\"NFe1\"><v>Ç &gt; ção</v></infNFe></r>",
       "<r xmlns:p=\"urn:p\"><p:a p:b=\"x&#10;y&#9;z&quot;&lt;&gt;&amp;'\">t&amp;&lt;&gt;&#13;\"'</p:a>"
       "<e/><e/><infNFe Id=\"NFe1\"><v>Ç &gt; ção</v></infNFe><Signature ", false},
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r>\n  <infNFe Id=\"NFe1\" a='sq\"x'>\n    <v>a</v>\n  </infNFe>\n</r>\n",
       "<r><infNFe Id=\"NFe1\" a=\"sq&quot;x\"><v>a</v></infNFe><Signature ", true},
      {"<r><!-- c --><infNFe Id=\"NFe1\"><v><![CDATA[<x>]]></v></infNFe></r>",
       "<r><!-- c --><infNFe Id=\"NFe1\"><v><![CDATA[<x>]]></v></infNFe><Signature ", true},
      {"<r a=\"Çé\"><infNFe Id=\"NFe1\"><v>x</v></infNFe></r>", "<r a=\"Çé\"><infNFe Id=\"NFe1\"><v>x</v></infNFe><Signature ", true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.entrada);
    const QByteArray assinado = vendor::AssinarXml(QByteArray(c.entrada), QStringLiteral("infNFe"), *certificado());
    EXPECT_EQ(assinado.left(qsizetype(std::strlen(c.antes))).toStdString(), std::string(c.antes));
    EXPECT_TRUE(assinado.endsWith("</Signature></r>"));
    if (c.verifica) EXPECT_NO_THROW(vendor::VerificarAssinatura(assinado, QStringLiteral("infNFe")));
  }
}
