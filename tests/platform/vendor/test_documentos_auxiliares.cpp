// The DANFCE, DACTE and DAMDFE laid out from the demo's hand-written authorised XML: their
// pages rendered to PNG and read back by a bar-code reader (the key's Code 128 and the
// QR code's address), and the components' PDF export and print.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include "platform/report/Layout.h"
#include "platform/report/Printers.h"
#include "platform/report/Render.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vendor/Componentes.h"
#include "platform/vendor/DocumentosAuxiliares.h"
#include "suite/database/DemoDocumentosXml.h"

namespace {

const std::string kCnpj = "12345678000195";
QString Q(const std::string& s) { return QString::fromStdString(s); }

// Every code zbarimg finds on the page, one per line.
QStringList Codigos(const rpt::Document& doc, const QString& nome) {
  // The directory and its image vanish on return, after the reader has finished. AUXILIARES_PNG
  // names a directory, not a file, so each document keeps its own image there under nome.
  QTemporaryDir dir;
  const QString destino = qEnvironmentVariableIsEmpty("AUXILIARES_PNG") ? dir.path() : qEnvironmentVariable("AUXILIARES_PNG");
  const QString png = QDir(destino).filePath(nome + QStringLiteral(".png"));
  // EXPECT and not ASSERT, because ASSERT returns without a value and this function must return a
  // list.
  EXPECT_TRUE(rpt::RenderPageImage(doc, 0, 200).save(png));
  QProcess zbar;
  zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), png});
  EXPECT_TRUE(zbar.waitForFinished(60000));
  QStringList codigos = QString::fromUtf8(zbar.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
  for (QString& c : codigos) c = c.trimmed();
  // The order in which the reader reports codes is not relied on: the caller sorts its expected
  // list the same way.
  codigos.sort();
  return codigos;
}

// A missing page or item gives a marker text instead of a null dereference, so the comparison
// fails showing "<ausente>". Only the first page is searched.
QString Texto(const rpt::Document& doc, const char* nome) {
  const rpt::Item* i = doc.pages.empty() ? nullptr : doc.pages[0].Find(QString::fromLatin1(nome));
  return i ? i->text : QStringLiteral("<ausente>");
}

}  // namespace

TEST(DocumentosAuxiliares, EachKindsCodesReadBackAsItsKeyAndItsQrAddress) {
  // Each key is built from the same issuer, model and number as the XML below: 65 with 501, 57
  // with 601, 58 with 701. Changing a number in one place only breaks the comparison of the codes.
  const std::string nfce = demoxml::Chave(kCnpj, 65, 501), cte = demoxml::Chave(kCnpj, 57, 601),
                    mdfe = demoxml::Chave(kCnpj, 58, 701);
  // The documents form a chain: the CT-e carries this NF-e, and the MDF-e carries the CT-e.
  const std::string nfeCarregada = demoxml::Chave(kCnpj, 55, 9001);
  struct Caso {
    const char* nome;
    rpt::Document doc;
    // The DANFCE is expected to show its QR code alone; the other two show the key's bar code as
    // well.
    QStringList codigos;
    const char* protocolo;
  } casos[] = {
      {"danfce", vendor::MontarDanfce(QByteArray::fromStdString(demoxml::NFCe(kCnpj, 501))), {Q(demoxml::QrNFCe(nfce))},
       "Protocolo de autorização: 135250000000777 - 15/12/2025 09:30:05"},
      {"dacte", vendor::MontarDacte(QByteArray::fromStdString(demoxml::CTe(kCnpj, 601, nfeCarregada))), {Q(cte), Q(demoxml::QrCTe(cte))},
       "135250000000888 - 15/12/2025 10:00:09"},
      {"damdfe", vendor::MontarDamdfe(QByteArray::fromStdString(demoxml::MDFe(kCnpj, 701, cte))), {Q(mdfe), Q(demoxml::QrMDFe(mdfe))},
       "935250000000999 - 15/12/2025 11:00:07"},
  };
  for (Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    ASSERT_EQ(c.doc.PageCount(), 1);
    c.codigos.sort();
    // Comparing the whole joined list also fails on an extra code, not just on a missing one.
    EXPECT_EQ(Codigos(c.doc, QString::fromLatin1(c.nome)).join(u'\n').toStdString(), c.codigos.join(u'\n').toStdString());
    EXPECT_EQ(Texto(c.doc, "Protocolo").toStdString(), c.protocolo);
  }
  // What each prints of its document, in the Brazilian number form.
  EXPECT_EQ(Texto(casos[0].doc, "vNF").toStdString(), "161,38");
  EXPECT_EQ(Texto(casos[0].doc, "vTroco").toStdString(), "8,62");
  EXPECT_EQ(Texto(casos[0].doc, "detPag1Rotulo").toStdString(), "PIX");
  // Two products of six cells each: 12 items.
  EXPECT_EQ(casos[0].doc.pages[0].ItemsOf(QStringLiteral("Itens")).size(), 2u * 6u);
  EXPECT_EQ(Texto(casos[1].doc, "vTPrest").toStdString(), "1.850,00");
  EXPECT_EQ(Texto(casos[1].doc, "Tomador").toStdString(), "Frigorífico Componentes Demonstração Ltda - " + kCnpj);
  EXPECT_EQ(Texto(casos[1].doc, "Inicio").toStdString(), "São Paulo - SP");
  EXPECT_TRUE(Texto(casos[1].doc, "xObs").contains(u"SEM VALOR FISCAL"));
  // Two plates share one item, joined by a slash.
  EXPECT_EQ(Texto(casos[2].doc, "placa").toStdString(), "ABC1D23 / XYZ4E56");
  EXPECT_EQ(Texto(casos[2].doc, "condutor").toStdString(), "12345678909 - José da Silva");
  EXPECT_EQ(casos[2].doc.pages[0].ItemsOf(QStringLiteral("Documentos")).size(), 3u);
}

TEST(DocumentosAuxiliares, ComponentsExportAPdfPrintOnTheChosenPrinterAndRefuseOtherXml) {
  QTemporaryDir dir;
  std::vector<std::pair<QString, QString>> impressos;  // report title, printer
  // The sink is shared by the whole process, so the previous one is kept to be put back. This one
  // records title and printer and answers true, as if the page had been printed; it holds
  // impressos by reference and must not outlive it.
  const rpt::PrintSink antes = rpt::SetPrintSink([&](const rpt::Document& d, const QString& impressora, int, QString*) {
    impressos.emplace_back(d.title, impressora);
    return true;
  });
  vendor::TComponenteNFCe nfce;
  vendor::TComponenteCTe cte;
  vendor::TComponenteMDFe mdfe;
  const QString xNFCe = Q(demoxml::NFCe(kCnpj, 501)), xCTe = Q(demoxml::CTe(kCnpj, 601, demoxml::Chave(kCnpj, 55, 1))),
                xMDFe = Q(demoxml::MDFe(kCnpj, 701, demoxml::Chave(kCnpj, 57, 601)));
  const QString p1 = QDir(dir.path()).filePath("a.pdf"), p2 = QDir(dir.path()).filePath("b.pdf"),
                p3 = QDir(dir.path()).filePath("c.pdf");
  // The test creates no such layout file, and the export must still produce the PDF.
  nfce.ExportarDanfce("1", xNFCe, "Danfce/retrato.rtm", 1, p1);
  cte.ExportarDACTEParaPDF(xCTe, QString(), p2, 1);
  mdfe.ExportarMDFe(xMDFe, QString(), p3, 1);
  for (const QString& p : {p1, p2, p3}) EXPECT_GT(QFileInfo(p).size(), 1000) << p.toStdString();
  nfce.ImprimirDanfce("1", xNFCe, QString(), "Termica");
  cte.ImprimirDACTE(xCTe, QString(), "Laser Fiscal");
  // An empty printer name must reach the sink as it is, with no default put in its place.
  mdfe.ImprimirMDFe(xMDFe, QString(), QString());
  // Restored before the assertions: a failing ASSERT leaves the test at once and would leave the
  // sink pointing at a destroyed vector.
  rpt::SetPrintSink(antes);
  // Three and not six: the sink was already in place during the exports, so this also shows that
  // exporting a PDF prints nothing. The indexing below relies on the count.
  ASSERT_EQ(impressos.size(), 3u);
  EXPECT_EQ(impressos[0], std::make_pair(QStringLiteral("DANFCE"), QStringLiteral("Termica")));
  EXPECT_EQ(impressos[1], std::make_pair(QStringLiteral("DACTE"), QStringLiteral("Laser Fiscal")));
  EXPECT_EQ(impressos[2], std::make_pair(QStringLiteral("DAMDFE"), QString()));
  // Another kind's XML is no document of this kind.
  auto mensagem = [](auto f) {
    try {
      f();
    } catch (const Exception& e) {
      return e.Message();
    }
    // With no exception the text is empty, so a document wrongly accepted fails the comparison of
    // messages.
    return QString();
  };
  // The manifest's XML is well formed but holds no CT-e; the unclosed "<x" below cannot be parsed
  // at all. The two cases must give different messages.
  EXPECT_EQ(mensagem([&] { cte.ExportarDACTEParaPDF(xMDFe, {}, p2); }).toStdString(), "XML sem CT-e: DACTE não gerado.");
  EXPECT_EQ(mensagem([&] { mdfe.ImprimirMDFe("<x", {}, {}); }).toStdString(),
            "XML do MDF-e mal formado: documento auxiliar não gerado.");
}
