// The slip's output: the PIX QR code, the PDF file with its name, print and preview through
// their seams, the page images read back by a reader.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <poppler-document.h>
#include <poppler-page.h>

#include "LayoutFixture.h"
#include "platform/files/Folders.h"
#include "platform/report/Barcode.h"
#include "platform/report/Layout.h"
#include "platform/report/Printers.h"
#include "platform/report/Render.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/testing/BoxScript.h"

namespace {

using namespace gblayout_teste;

// What zbarimg reads in the image (symbologies like "-Sqrcode.enable"); empty without it.
QString Le(const QImage& img, const QStringList& opcoes = {}) {
  // An empty result can mean no reader, an image that could not be saved or nothing recognised.
  // Callers therefore ask TemLeitor first and compare only when a reader exists.
  const QString leitor = QStandardPaths::findExecutable("zbarimg");
  if (leitor.isEmpty()) return {};
  QTemporaryDir dir;
  const QString png = dir.filePath("img.png");
  if (!img.save(png)) return {};
  QProcess p;
  // --raw leaves out the symbology name in front of the data and -q the statistics, so the output
  // is the bare content; trimmed() takes off the line end.
  p.start(leitor, QStringList{"--raw", "-q"} + opcoes + QStringList{png});
  p.waitForFinished(60000);
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Lets a machine without the reader skip the reading checks instead of failing them.
bool TemLeitor() { return !QStandardPaths::findExecutable("zbarimg").isEmpty(); }

// The picture of a component, decoded.
QImage Figura(TBoleto& f, const QString& nome) { return QImage::fromData(f.C(nome).picture); }

const QString kPix = QString::fromUtf8(
    "00020101021226900014br.gov.bcb.pix2568pix.exemplo.com.br/qr/v2/cobv/9d36b84f-c70b-478f-b95c-12729b90ca255204"
    "000053039865802BR5923FRIGORIFICO MODELO LTDA6007ITAJAÍ62070503***63041D3D");

TEST(LayoutSaida, QrCodePix) {
  RelogioFixo relogio;
  auto t = Amostra("341");
  t->EmissaoQrCode.Gerar = 1;
  t->QRCodePix.QrCode = kPix;
  t->ImprimeFichaRegistro = tSim;
  std::unique_ptr<TBoleto> f = gbLayout::CriaEPreenche(*t);
  // Builds the expected code independently of the form: the three bytes are the UTF-8 byte-order
  // mark, followed by the text in UTF-8. The accented letter in kPix makes the encoding matter.
  const rpt::BarcodeModules m = rpt::EncodeQrBytes(QByteArray("\xEF\xBB\xBF") + kPix.toUtf8());
  for (const QString s : {"", "2", "3"}) {
    EXPECT_TRUE(f->Visivel("ImgQRCode" + s)) << s.toStdString();
    // The text behind its byte-order mark, one pixel per module, a quiet zone of one module.
    EXPECT_EQ(Figura(*f, "ImgQRCode" + s).convertToFormat(QImage::Format_RGB32), rpt::ModulesImage(m, 1));
    EXPECT_EQ(Figura(*f, "ImgQRCode" + s).size(), QSize(m.columns + 2, m.rows + 2));
    // The instructions give up width to make room for the code, 368 instead of 502, and drop from
    // 7 points to 6. The second half of the test expects the larger values back.
    EXPECT_EQ(f->C("txtInstrucoes" + s).width, 368);
    EXPECT_EQ(f->C("txtInstrucoes" + s).font.size, 6);
  }
  EXPECT_EQ(f->C("ImgQRCode3").width, 123);
  EXPECT_EQ(f->C("ImgQRCode3").height, 97);
  // The box is 123 by 97 and the picture is stretched to fill it, so the modules are not square on
  // paper. That is why the printed page is read back below and not just the picture.
  EXPECT_FALSE(f->C("ImgQRCode3").keepAspect);
  if (TemLeitor()) {
    // The QR code as it prints, stretched into its box, with white paper around it.
    const rpt::Document doc = f->Prepare();
    const rpt::Item* qr = doc.pages[0].Find("ImgQRCode3");
    ASSERT_NE(qr, nullptr);
    // Item positions are in report units; k turns them into pixels at 300 dpi. The cut starts 20
    // units before the box and is 40 units larger, which leaves 20 on every side.
    const double dpi = 300, k = dpi / rpt::kUnitsPerInch;
    const QImage pagina = rpt::RenderPageImage(doc, 0, dpi);
    const QImage recorte = pagina.copy(int((qr->rect.x - 20) * k), int((qr->rect.y - 20) * k),
                                       int((qr->rect.w + 40) * k), int((qr->rect.h + 40) * k));
    // Switches every symbology off and then only QR on, so the bar code or stray patterns cannot
    // be reported instead.
    QString lido = Le(recorte, {"-Sdisable", "-Sqrcode.enable", "-Sqrcode.binary"});
    // Read as raw bytes: the reader's own text conversion garbles segments behind a
    // byte-order mark, which it may or may not hand on.
    if (lido.startsWith(QChar(0xFEFF))) lido.remove(0, 1);
    EXPECT_EQ(lido, kPix);
  }

  // Gerar is still 1: the request alone does not print a code when there is no text for it. A new
  // form is needed, since the old one keeps its pictures.
  t->QRCodePix.QrCode.clear();
  f = gbLayout::CriaEPreenche(*t);
  for (const QString s : {"", "2", "3"}) {
    EXPECT_FALSE(f->Visivel("ImgQRCode" + s));
    EXPECT_TRUE(f->C("ImgQRCode" + s).picture.isEmpty());
    EXPECT_EQ(f->C("txtInstrucoes" + s).width, 502);
    EXPECT_EQ(f->C("txtInstrucoes" + s).font.size, 7);
  }
}

// Catches whatever a test prints and gives it a temporary folder of its own. The print sink holds
// a pointer to this object, so it must stay where it was created until the destructor puts the
// earlier sink and printer list back.
struct Saidas {
  Saidas() {
    anterior = rpt::SetPrintSink([this](const rpt::Document& doc, const QString& impressora, int, QString*) {
      impressas << impressora;
      paginas = doc.PageCount();
      return true;
    });
    lista = rpt::SetPrinterList([] { return QStringList{"Laser Sala 2", "Impressora PDF", "Outra PDF"}; });
    qputenv("TMPDIR", pasta.path().toUtf8());
  }
  ~Saidas() {
    rpt::SetPrintSink(anterior);
    rpt::SetPrinterList(lista);
    qunsetenv("TMPDIR");
  }
  QTemporaryDir pasta;
  QStringList impressas;
  int paginas = 0;
  rpt::PrintSink anterior;
  rpt::PrinterList lista;
};

// Joins the text of all pages; a file that cannot be opened gives an empty string. The library
// hands over raw pointers, which the unique_ptrs release.
QString TextoPdf(const QString& caminho) {
  std::unique_ptr<poppler::document> doc(poppler::document::load_from_file(caminho.toStdString()));
  if (!doc) return {};
  QString texto;
  for (int i = 0; i < doc->pages(); ++i) {
    std::unique_ptr<poppler::page> p(doc->create_page(i));
    const auto bytes = p->text().to_utf8();
    // The bytes carry no terminator, so the length has to be passed along.
    texto += QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
  }
  return texto;
}

TEST(LayoutSaida, GerarPdfSemImprimirNemMostrar) {
  RelogioFixo relogio;
  ui::testing::ScriptedUi ui;
  for (const char* operacao : {"X", ""}) {
    Saidas s;
    auto t = Amostra("341");
    TStringList mensagem;
    // A leftover line that must disappear: the list ends with exactly the slip's two instructions,
    // so it is replaced, not extended.
    mensagem.Add("antiga");
    // The name is made of "Tit", the title's number 123, the document NF9 and the fixed moment
    // 14/12/2026 12:50:29 written without separators.
    const QString caminho = t->GerarPDF(operacao, "", mensagem);
    // In the user's private folder inside the temporary one.
    EXPECT_EQ(caminho, PrivateTempDirectory() + "Tit123NF914122026125029.pdf");
    EXPECT_TRUE(caminho.startsWith(s.pasta.path() + "/"));
    ASSERT_TRUE(QFile::exists(caminho));
    EXPECT_TRUE(s.impressas.isEmpty());
    EXPECT_TRUE(ui::testing::ModalScript::shown().isEmpty());
    ASSERT_EQ(mensagem.Count(), 2);
    EXPECT_EQ(mensagem[0], QString::fromUtf8("Não receber após 30 dias do vencimento"));
    // Runs of blanks and line breaks become one blank, so the searches do not depend on how the
    // text was broken up in the file.
    const QString texto = TextoPdf(caminho).simplified();
    EXPECT_TRUE(texto.contains(t->CodigoBarra()->LinhaDigitavel())) << texto.toStdString();
    EXPECT_TRUE(texto.contains("109/00000123-5"));
    EXPECT_TRUE(texto.contains(QString::fromUtf8("FRIGORÍFICO MODELO LTDA")));
    std::unique_ptr<poppler::document> doc(poppler::document::load_from_file(caminho.toStdString()));
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->pages(), 1);
    std::unique_ptr<poppler::page> p(doc->create_page(0));
    EXPECT_NEAR(p->page_rect().width(), 595, 1);  // A4 in points
    EXPECT_NEAR(p->page_rect().height(), 842, 1);
  }
}

TEST(LayoutSaida, GerarPdfImprimeOuMostra) {
  RelogioFixo relogio;
  // "I" without an origin picks the first printer of the list with PDF in its name; "Imprimir"
  // with origin "A" passes an empty printer name; "V" prints nothing and opens the preview. The
  // file is written in all three cases.
  const struct {
    const char *operacao, *origem;
    QStringList impressas;
    bool mostrou;
  } casos[] = {{"I", "", {"Impressora PDF"}, false},
               {"Imprimir", "A", {""}, false},
               {"V", "", {}, true}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.operacao);
    ui::testing::ScriptedUi ui;
    // The answer must be queued before the call, because the preview is modal and is closed by it.
    if (c.mostrou) ui::testing::ModalScript::push("TF_Preview", [](TForm&) { return mrOk; });
    Saidas s;
    auto t = Amostra("341");
    t->ImprimeComprovanteEntrega = aSim;
    t->ImprimeFichaRegistro = tSim;
    TStringList mensagem;
    EXPECT_TRUE(QFile::exists(t->GerarPDF(c.operacao, c.origem, mensagem)));
    EXPECT_EQ(s.impressas, c.impressas);
    // Two pages, because both optional panels are switched on above.
    if (!c.impressas.isEmpty()) EXPECT_EQ(s.paginas, 2);
    EXPECT_EQ(ui::testing::ModalScript::shown().size(), c.mostrou ? 1 : 0);
  }
}

TEST(LayoutSaida, VisualizarEImprimir) {
  RelogioFixo relogio;
  ui::testing::ScriptedUi ui;
  Saidas s;
  auto t = Amostra("104");
  ui::testing::ModalScript::push("TF_Preview", [](TForm&) { return mrOk; });
  t->Visualizar();
  EXPECT_EQ(ui::testing::ModalScript::shown().size(), 1);
  t->Imprimir();
  EXPECT_EQ(s.impressas, QStringList{""});  // the form's printer: the default one
}

TEST(LayoutSaida, FalhaNaoGravaNada) {
  RelogioFixo relogio;
  const struct {
    const char *banco, *nosso;
  } casos[] = {{"341", "0"}, {"341", ""}, {"341", "12A"}, {"999", "123"}};
  for (const auto& c : casos) {
    // Created anew for each case, so the folder starts empty and a file found there can only come
    // from this case.
    Saidas s;
    auto t = Amostra(c.banco);
    t->NossoNumero = c.nosso;
    TStringList mensagem;
    // A mark to show that the assignment never took place: the exception must leave GerarPDF
    // before it returns a path.
    QString caminho = "não vazio";
    try {
      caminho = t->GerarPDF("I", "", mensagem);
      ADD_FAILURE() << "no exception";
    } catch (const Exception&) {
    }
    EXPECT_EQ(caminho, "não vazio");
    EXPECT_TRUE(QDir(PrivateTempDirectory()).entryList(QDir::Files).isEmpty()) << c.banco << c.nosso;
    EXPECT_TRUE(s.impressas.isEmpty());
  }
}

TEST(LayoutSaida, NomeDoArquivoSemCaracteresDeCaminho) {
  RelogioFixo relogio;
  // Each forbidden character turns into one hyphen and nothing is dropped, so the five at the end
  // of "A\B*C?"<>|" become five hyphens. Dots stay, because without a slash they cannot lead to
  // another folder.
  const struct {
    const char *nosso, *documento, *nome;
  } casos[] = {{"123", "NF9", "Tit123NF914122026125029.pdf"},
               {"123", "../../etc/x", "Tit123..-..-etc-x14122026125029.pdf"},
               {"12:3", "A\\B*C?\"<>|", "Tit12-3A-B-C-----14122026125029.pdf"}};
  for (const auto& c : casos) {
    auto t = Amostra("341");
    t->NossoNumero = c.nosso;
    t->NumeroDocumento = c.documento;
    EXPECT_EQ(t->NomeArquivoPDF(), c.nome);
  }
}

TEST(LayoutSaida, ImagensDaPagina) {
  RelogioFixo relogio;
  auto t = Amostra("341");
  const QImage pagina = t->ImagemBoleto();
  EXPECT_EQ(pagina.format(), QImage::Format_Mono);
  EXPECT_EQ(pagina.size(), QSize(794, 1123));  // A4 at 96 pixels per inch
  const QImage ficha = t->ImagemFichaCompensacao();
  // Same width as the page, but 719 rows shorter, which leaves 404.
  EXPECT_EQ(ficha.size(), QSize(794, 1123 - 719));
  // The bar code must still be readable at 96 pixels per inch in pure black and white; only
  // interleaved 2 of 5 is enabled for the reader.
  if (TemLeitor()) EXPECT_EQ(Le(pagina, {"-Sdisable", "-Si25.enable"}), t->CodigoBarra()->Codigo);
  // Whatever the bank, the image is the common form's.
  auto caixa = Amostra("104");
  EXPECT_EQ(caixa->ImagemBoleto().size(), QSize(794, 1123));
  // The three texts are added, 1,5 + 2 + 0,25 = 3,75, with a decimal comma going in and coming
  // out.
  EXPECT_EQ(t->ModuloHsbc("1,5", "2", "0,25"), "3,75");
}

}  // namespace
