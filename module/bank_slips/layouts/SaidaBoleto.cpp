// The title's output operations: preview, print, PDF and the page images, over the slip
// form its bank calls for.

#include <QImage>
#include <QPainter>

#include "module/bank_slips/gbCobranca.h"
#include "module/bank_slips/layouts/TBoleto_p.h"
#include "module/framework/U_Preview.h"
#include "platform/files/Folders.h"
#include "platform/report/Layout.h"
#include "platform/report/Printers.h"
#include "platform/report/Render.h"
#include "platform/report/Report.h"
#include "platform/rtl/SysUtils.h"

namespace {

// The document is captured by reference, so it must live until Execute returns.
void mostra(const rpt::Document& doc) {
  TF_Preview preview;
  preview.Execute([&doc] { return doc; });
}

void imprime(TBoleto& f, const rpt::Document& doc) {
  QString erro;
  if (!rpt::PrintDocument(doc, f.NomeImpressora(), 1, &erro)) throw Exception(erro);
}

// The first installed printer whose name holds "PDF" becomes the report's printer.
void SelecionarImpressoraPDF(TBoleto& f) {
  const QStringList impressoras = rpt::InstalledPrinters();
  // The first match wins; with none, the form keeps its current printer.
  for (int i = 0; i < impressoras.size(); ++i)
    if (impressoras[i].toUpper().contains(QLatin1String("PDF"))) {
      if (f.PrinterIndex != i) f.PrinterIndex = i;
      return;
    }
}

// A name part that cannot leave the folder nor break the file name.
QString paraNomeArquivo(const QString& s) {
  // Characters are replaced one for one, so 12/34 becomes 12-34 and the length stays.
  QString r = s;
  for (QChar& c : r)
    if (c.unicode() < 32 || QStringLiteral("/\\:*?\"<>|").contains(c)) c = u'-';
  return r;
}

}  // namespace

QString TgbTitulo::NomeArquivoPDF() const {
  // One reading of the clock serves both date and time, so they cannot fall on either side of
  // midnight.
  const TDateTime agora = Now();
  QString digitos;
  for (QChar c : DateToStr(agora) + TimeToStr(agora))
    if (c.isDigit() && c.unicode() < 128) digitos += c;
  return QStringLiteral("Tit") + paraNomeArquivo(NossoNumero) + paraNomeArquivo(NumeroDocumento) + digitos +
         QStringLiteral(".pdf");
}

void TgbTitulo::Visualizar() {
  const std::unique_ptr<TBoleto> f = gbLayout::CriaEPreenche(*this);
  mostra(f->Prepare());
}

void TgbTitulo::Imprimir() {
  const std::unique_ptr<TBoleto> f = gbLayout::CriaEPreenche(*this);
  imprime(*f, f->Prepare());
}

QString TgbTitulo::GerarPDF(const QString& Operacao, const QString& OrigemGeracao, TStringList& MensagemInstrucao) {
  const QString caminho = PrivateTempDirectory() + NomeArquivoPDF();
  const std::unique_ptr<TBoleto> f = gbLayout::CriaEPreenche(*this);
  // The caller's list is replaced, not extended.
  MensagemInstrucao.Clear();
  for (const QString& l : f->Linhas(QStringLiteral("txtInstrucoes"))) MensagemInstrucao.Add(l);
  // The printer is chosen before Prepare, so the document is laid out with it in place. Origin A
  // keeps the form's own printer.
  if (OrigemGeracao != QLatin1String("A")) SelecionarImpressoraPDF(*f);
  const rpt::Document doc = f->Prepare();
  QString erro;
  if (!rpt::SavePdf(doc, caminho, &erro)) throw Exception(erro);
  if (Operacao.startsWith(u'I'))
    imprime(*f, doc);
  else if (Operacao.startsWith(u'V'))
    mostra(doc);
  return caminho;
}

QImage TgbTitulo::ImagemBoleto() {
  // The common form is used whatever the bank, without the choice made in CriaEPreenche.
  TBoleto f;
  gbLayout::PreencherBoleto(*this, f);
  const rpt::Document doc = f.Prepare();
  // Only the first page is drawn. Threshold conversion keeps bars and text solid, without dither
  // dots.
  return rpt::RenderPageImage(doc, 0, rpt::kUnitsPerInch).convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
}

QImage TgbTitulo::ImagemFichaCompensacao() {
  const QImage pagina = ImagemBoleto().convertToFormat(QImage::Format_RGB32);
  QImage ficha(pagina.width(), pagina.height() - 719, QImage::Format_RGB32);
  ficha.fill(Qt::white);
  {
    // The inner block ends the painter before the image is converted.
    QPainter p(&ficha);
    // The strip from 35 to 762 across, starting 720 down, is stretched to the full page width. The
    // offsets are pixels at the resolution ImagemBoleto renders with, so changing that one moves
    // the cut.
    p.drawImage(QRectF(0, 0, ficha.width(), ficha.height()), pagina,
                QRectF(35, 720, 762 - 35, pagina.height() - 720));
  }
  return ficha.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
}

// Adds the three as numbers, not as text: "007", "1" and "2" give "10". Text that is not a number
// raises a conversion error.
QString TgbTitulo::ModuloHsbc(const QString& Valor1, const QString& Valor2, const QString& Valor3) {
  return FloatToStr(StrToFloat(Valor1) + StrToFloat(Valor2) + StrToFloat(Valor3));
}
