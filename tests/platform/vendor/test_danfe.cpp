/*
 * Lays out DANFEs from the builders' golden texts with vendor::MontarDanfe and checks them by item
 * name, by a bar-code reader run on a rendered page and by the size of an exported PDF. nfeProc
 * first converts a golden and wraps it in a fixed authorisation, so the expected protocol and date
 * are its own literals. Tests that write files do so in a temporary directory of their own;
 * setting DANFE_PNG sends page images to that path instead.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include "Exemplos.h"
#include "platform/report/Layout.h"
#include "platform/report/Render.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vendor/Danfe.h"
#include "platform/vendor/NFeXml.h"

namespace {

// The authorised nfeProc of one of the builders' goldens.
QByteArray nfeProc(const char* golden) {
  const QString tx2 = fakesefaz::Golden(QString::fromLatin1(golden));
  // Only the first document of the text is used, so a golden must convert to at least one. It goes
  // in as converted, without a signing step.
  const QByteArray nfe = vendor::nfe::ConverterTx2(tx2)[0].xml;
  return "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">" + nfe +
         "<protNFe versao=\"4.00\"><infProt><chNFe>" + fakesefaz::ChaveTx2(tx2).toUtf8() +
         "</chNFe><dhRecbto>2025-12-15T10:05:00-03:00</dhRecbto><nProt>135250000000123</nProt><cStat>100</cStat>"
         "<xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe></nfeProc>";
}

}  // namespace

TEST(Danfe, TheKeysBarCodeReadsBackAsTheKey) {
  const rpt::Document doc = vendor::MontarDanfe(nfeProc("venda.tx2"));
  ASSERT_EQ(doc.PageCount(), 1);
  const rpt::Page& p = doc.pages[0];
  const QString chave = fakesefaz::ChaveTx2(fakesefaz::Golden(QStringLiteral("venda.tx2")));
  // Find gives null for an absent name, and the next line dereferences it.
  ASSERT_TRUE(p.Find(QStringLiteral("CodigoBarras")));
  EXPECT_EQ(p.Find(QStringLiteral("CodigoBarras"))->text.toStdString(), chave.toStdString());
  // The XML's 2025-12-15T10:05:00-03:00 keeps its local hour; the offset is not printed.
  EXPECT_EQ(p.Find(QStringLiteral("Protocolo"))->text.toStdString(), "135250000000123 - 15/12/2025 10:05:00");
  EXPECT_EQ(p.Find(QStringLiteral("vNF"))->text.toStdString(), "300,00");
  // Two products of twelve cells each: 24 items.
  EXPECT_EQ(p.ItemsOf(QStringLiteral("Itens")).size(), 2u * 12u);

  QTemporaryDir dir;
  const QString png = qEnvironmentVariableIsEmpty("DANFE_PNG") ? QDir(dir.path()).filePath(QStringLiteral("danfe.png"))
                                                                : qEnvironmentVariable("DANFE_PNG");
  ASSERT_TRUE(rpt::RenderPageImage(doc, 0, 200).save(png));
  QProcess zbar;
  zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), png});
  // Also false when zbarimg cannot be started, so the test needs that program installed.
  ASSERT_TRUE(zbar.waitForFinished(60000));
  EXPECT_EQ(QString::fromUtf8(zbar.readAllStandardOutput()).trimmed().toStdString(), chave.toStdString());
}

TEST(Danfe, ManyItemsGoOnSeveralPagesEachWithTheKey) {
  const rpt::Document doc = vendor::MontarDanfe(nfeProc("venda_100_itens.tx2"));
  ASSERT_GT(doc.PageCount(), 1);
  size_t itens = 0;
  for (const auto& p : doc.pages) {
    ASSERT_TRUE(p.Find(QStringLiteral("ChaveAcesso")));
    itens += p.ItemsOf(QStringLiteral("Itens")).size();
  }
  // Summed over the pages, 100 products of twelve cells make 1200: a row lost or repeated at a
  // page break changes the total.
  EXPECT_EQ(itens, 100u * 12u);
  QTemporaryDir dir;
  const QString pdf = QDir(dir.path()).filePath(QStringLiteral("danfe.pdf"));
  vendor::GravarDanfePdf(nfeProc("venda_100_itens.tx2"), pdf);
  // A file that was never written has size 0 and fails here too.
  EXPECT_GT(QFileInfo(pdf).size(), 1000);
}

TEST(Danfe, TheIssuersLogoPrintsBesideItsName) {
  QTemporaryDir dir;
  const QString logo = QDir(dir.path()).filePath(QStringLiteral("logo.png"));
  QImage img(120, 120, QImage::Format_RGB32);
  img.fill(Qt::darkBlue);
  ASSERT_TRUE(img.save(logo));
  const rpt::Document doc = vendor::MontarDanfe(nfeProc("devolucao.tx2"), logo);
  const rpt::Item* item = doc.pages[0].Find(QStringLiteral("Logotipo"));
  ASSERT_TRUE(item);
  EXPECT_FALSE(item->picture.isEmpty());
  EXPECT_LT(item->rect.Right(), doc.pages[0].Find(QStringLiteral("xNomeEmit"))->rect.x);
  // Index 1 is the second page, written for viewing only; nothing is asserted on it.
  if (!qEnvironmentVariableIsEmpty("DANFE_PNG"))
    rpt::RenderPageImage(vendor::MontarDanfe(nfeProc("venda_100_itens.tx2"), logo), 1, 100).save(qEnvironmentVariable("DANFE_PNG") + ".p2.png");
  // A logo path with no file behind it is no error: the page is laid out without the item.
  EXPECT_TRUE(vendor::MontarDanfe(nfeProc("devolucao.tx2"), QDir(dir.path()).filePath(QStringLiteral("nao-existe.png"))).pages[0].Find(QStringLiteral("Logotipo")) == nullptr);
}

TEST(Danfe, AnXmlWithoutNFeIsRefused) {
  try {
    vendor::MontarDanfe("<retConsSitNFe/>");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message().toStdString(), "XML sem NF-e: DANFE não gerada.");
  }
}
