// The MDF-e component: the conversion of a 3.00 TX2 (the components manager's text of the demo's
// manifest of shipping list 2) and its refusals, and the component against the fake authority
// (status, synchronous send with its mdfeProc, duplicate, consultation, closure, cancellation).
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>

#include "FakeSefaz.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vendor/Componentes.h"
#include "platform/vendor/MDFeXml.h"

namespace {

// One password for both sides: pki() hands it to GerarPki and Cenario hands it to the component,
// so the two uses must stay equal.
const QString kSenha = QStringLiteral("Segredo#MDFe-2026");

// A file that cannot be opened reads as an empty string, so its absence shows up in the caller's
// checks rather than here.
QString lerArquivo(const QString& caminho) {
  QFile f(caminho);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll());
}
QString fonte(const char* relativo) { return QDir(QStringLiteral(TAVRO_SOURCE_ROOT)).filePath(QString::fromLatin1(relativo)); }

QString exemplo() { return lerArquivo(fonte("tests/platform/vendor/mdfe/exemplo_mdfe_3.00.tx2")); }

// Takes the first line that starts with CNPJ_ and holds 14 digits, in any letter case. The fixed
// number only serves when the sample yields no match, so that the PKI can still be generated.
QString cnpjDoExemplo() {
  const auto m = QRegularExpression(QStringLiteral("(?im)^CNPJ_\\w*=(\\d{14})")).match(exemplo());
  return m.hasMatch() ? m.captured(1) : QStringLiteral("69260154000119");
}

// Both statics are built on the first call and shared by every later one, so the PKI is generated
// once per run. The directory is declared first and is therefore destroyed last, after the object
// made from its path.
const fakesefaz::Pki& pki() {
  static QTemporaryDir dir;
  static const fakesefaz::Pki p = fakesefaz::GerarPki(dir.path(), cnpjDoExemplo(), kSenha);
  return p;
}

// An empty result means that nothing was thrown, so a contains() check on it fails. Exceptions of
// other types pass through to the test framework.
QString mensagem(const std::function<void()>& f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.Message();
  }
  return {};
}

// The path starts below the document element, whose own name is left out of it. A path that leads
// nowhere gives an empty string, not an error.
QString valor(const QString& xml, const char* caminho) {
  pugi::xml_document d;
  const QByteArray b = xml.toUtf8();
  d.load_buffer(b.constData(), size_t(b.size()));
  return QString::fromUtf8(d.document_element().first_element_by_path(caminho).text().get());
}

// Member order matters: the directory and the authority exist before the component, and the
// component is destroyed before either of them.
struct Cenario {
  QTemporaryDir dir;
  fakesefaz::Autoridade sefaz{pki()};
  vendor::TComponenteMDFe mdfe;
  QString destino;
  Cenario() {
    destino = QDir(dir.path()).filePath(QStringLiteral("xml"));
    const QString ini = QDir(dir.path()).filePath(QStringLiteral("mdfeConfig.ini"));
    QFile f(ini);
    f.open(QIODevice::WriteOnly);
    // The settings come from the running authority itself, with the send and destination folders
    // placed inside the temporary directory.
    f.write(sefaz.Configuracao(QDir(dir.path()).filePath(QStringLiteral("envio")), destino).toUtf8());
    // Closing flushes the text to disk; LoadConfig reads the same path right after.
    f.close();
    mdfe.LoadConfig(ini);
    mdfe.CNPJ = pki().cnpj;
    mdfe.UF = QStringLiteral("SP");
    mdfe.CaminhoCertificado = pki().a1;
    mdfe.SetSenhaCertificado(kSenha);
  }
};

}  // namespace

TEST(MDFeXml, The300TextBecomesAManifestOfTheLayoutWithItsQrCode) {
  const QString tx2 = exemplo();
  ASSERT_FALSE(tx2.isEmpty());
  // With an empty second argument the emission type 1 checked below stands; passing "2" further
  // down overrides it.
  const auto c = vendor::mdfe::ConverterTx2(tx2, QString(), QStringLiteral("https://homologacao.example/mdfe/qrCode"));
  EXPECT_EQ(c.chave.size(), 44);
  EXPECT_TRUE(vendor::cte::VerificarLeiaute(c.xml, vendor::mdfe::LeiauteMDFe()).isEmpty())
      << vendor::cte::VerificarLeiaute(c.xml, vendor::mdfe::LeiauteMDFe()).join('\n').toStdString();
  const QString xml = QString::fromUtf8(c.xml);
  EXPECT_EQ(valor(xml, "infMDFe/ide/mod"), "58");
  EXPECT_EQ(valor(xml, "infMDFe/ide/tpEmis"), "1");
  // The road modal sits inside infModal; each registration of the insurance is an nAver of it.
  EXPECT_FALSE(valor(xml, "infMDFe/infModal/rodo/veicTracao/placa").isEmpty()) << xml.toStdString();
  EXPECT_FALSE(valor(xml, "infMDFe/seg/nAver").isEmpty()) << xml.toStdString();
  EXPECT_TRUE(valor(xml, "infMDFeSupl/qrCodMDFe").contains(QStringLiteral("chMDFe=") + c.chave));
  // Contingency re-keys the manifest: its digit and the check digit.
  const auto cont = vendor::mdfe::ConverterTx2(tx2, QStringLiteral("2"), QStringLiteral("https://q"));
  // In the 44-digit key the emission type follows 34 digits: state 2, year and month 4, CNPJ 14,
  // model 2, series 3 and number 9. Those 34 must not change, while the last digit is recomputed
  // over the first 43.
  EXPECT_EQ(cont.chave.mid(34, 1), "2");
  EXPECT_EQ(cont.chave.left(34), c.chave.left(34));
  EXPECT_EQ(cont.chave.right(1).toInt(), vendor::cte::DigitoChave(cont.chave.left(43)));
  EXPECT_EQ(valor(QString::fromUtf8(cont.xml), "infMDFe/ide/tpEmis"), "2");
}

TEST(MDFeXml, RefusesAnotherVersionAFieldWithoutPlaceABrokenKeyAndNoQrAddress) {
  const QString tx2 = exemplo();
  QString v1 = tx2;
  v1.replace(QRegularExpression(QStringLiteral("(?im)^versao_2=3\\.00")), QStringLiteral("versao_2=1.00"));
  // Fails if the sample no longer has the replaced line; otherwise the test would go on with an
  // unchanged text.
  ASSERT_NE(v1, tx2);
  EXPECT_EQ(mensagem([&] { vendor::mdfe::ConverterTx2(v1, {}, QStringLiteral("https://q")); }),
            "MDF-e na versão 1.00 do leiaute: a SEFAZ aceita somente a versão 3.00. Nada foi enviado.");
  QString campo = tx2;
  campo.replace(QStringLiteral("\r\nsalvarenviMDFe"), QStringLiteral("\r\ncampoInexistente_99=1\r\nsalvarenviMDFe"));
  ASSERT_NE(campo, tx2);
  EXPECT_TRUE(mensagem([&] { vendor::mdfe::ConverterTx2(campo, {}, QStringLiteral("https://q")); }).contains("campoInexistente_99"));
  EXPECT_TRUE(mensagem([&] { vendor::mdfe::ConverterTx2(tx2, {}, QString()); }).contains("MDFeQRCode"));
  const auto c = vendor::mdfe::ConverterTx2(tx2, {}, QStringLiteral("https://q"));
  QByteArray modelo = c.xml;
  // The edit is made in the finished XML, so that ValidarMDFe is exercised apart from the
  // converter.
  modelo.replace("<mod>58</mod>", "<mod>57</mod>");
  EXPECT_TRUE(mensagem([&] { vendor::mdfe::ValidarMDFe(modelo); }).contains("mod"));
  // A number that is not the key's.
  const QString n = valor(QString::fromUtf8(c.xml), "infMDFe/ide/nMDF");
  QByteArray numero = c.xml;
  // The number is matched together with its tags so that the same digits elsewhere, the key
  // included, stay as they are. The field then exceeds the number in the key by one.
  numero.replace(QByteArray("<nMDF>") + n.toUtf8() + "</nMDF>", QByteArray("<nMDF>") + QByteArray::number(n.toInt() + 1) + "</nMDF>");
  ASSERT_NE(numero, c.xml);
  EXPECT_TRUE(mensagem([&] { vendor::mdfe::ValidarMDFe(numero); }).contains("nMDF: não confere com a chave de acesso"));
}

TEST(ComponenteMDFe, StatusSendDuplicateConsultationClosureAndCancellationAgainstTheAuthority) {
  // The steps below share one manifest and one authority, and their order counts: authorisation
  // yields the protocol that closure needs, and closure is what makes the final cancellation fail.
  Cenario s;
  EXPECT_EQ(valor(s.mdfe.StatusDoServicoMDFe(), "cStat"), "107");
  const QString assinado = s.mdfe.AssinarMDFe(s.mdfe.ConverterTx2ParaXml(exemplo()));
  EXPECT_TRUE(assinado.contains("<Signature"));
  EXPECT_LT(assinado.indexOf("<infMDFeSupl>"), assinado.indexOf("<Signature")) << "the QR code comes before the signature";
  // Cuts the key out of the QR address: what follows chMDFe=, limited to 44 characters in case
  // other parameters come after it.
  const QString chave = valor(assinado, "infMDFeSupl/qrCodMDFe").section(QStringLiteral("chMDFe="), 1).left(44);
  // Unsigned, nothing leaves.
  EXPECT_TRUE(mensagem([&] { s.mdfe.EnviarMDFeSincrono(s.mdfe.ConverterTx2ParaXml(exemplo())); }).contains("não assinado"));
  const QString r = s.mdfe.EnviarMDFeSincrono(assinado);
  EXPECT_EQ(valor(r, "protMDFe/infProt/cStat"), "100") << r.toStdString();
  const QString protocolo = valor(r, "protMDFe/infProt/nProt");
  EXPECT_EQ(protocolo.size(), 15);
  const auto chamadas = s.sefaz.Chamadas();
  // Stops the test before back() is called on an empty list.
  ASSERT_FALSE(chamadas.empty());
  EXPECT_EQ(chamadas.back().servico, "MDFeRecepcaoSinc");
  EXPECT_TRUE(chamadas.back().esquema.empty()) << chamadas.back().esquema;
  const QString proc = lerArquivo(QDir(s.destino).filePath(chave + QStringLiteral("-mdfe.xml")));
  EXPECT_TRUE(proc.contains("<mdfeProc")) << "authorised: mdfeProc filed";
  EXPECT_EQ(valor(proc, "protMDFe/infProt/nProt"), protocolo);
  // The same signed text goes out a second time. This code is read at the root of the reply,
  // whereas the authorisation's was read inside protMDFe/infProt.
  EXPECT_EQ(valor(s.mdfe.EnviarMDFeSincrono(assinado), "cStat"), "204");
  EXPECT_EQ(valor(s.mdfe.ConsultarMDFe(chave), "cStat"), "100");
  // A justification shorter than 15 characters never leaves.
  EXPECT_TRUE(mensagem([&] { s.mdfe.CancelarMDFe(chave, protocolo, "curta", "2026-12-01T10:00:00", "1", "-03:00"); })
                  .contains("15 a 255"));
  const QString enc = s.mdfe.EncerrarMDFe(chave, protocolo, "2026-12-01T11:00:00", "1", "2026-12-01", "35", "3543402", "-03:00", "");
  EXPECT_EQ(valor(enc, "infEvento/cStat"), "135") << enc.toStdString();
  // The same consultation gave 100 before the closure, so the change shows that the authority
  // recorded the event.
  EXPECT_EQ(valor(s.mdfe.ConsultarMDFe(chave), "cStat"), "132");
  // Closed, it can no longer be cancelled.
  const QString canc = s.mdfe.CancelarMDFe(chave, protocolo, "Cancelamento de teste do manifesto", "2026-12-01T12:00:00", "1", "-03:00");
  EXPECT_EQ(valor(canc, "infEvento/cStat"), "609") << canc.toStdString();
}
