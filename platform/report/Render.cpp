/*
 * Draws laid-out pages onto a painter, an image, a PDF or a printer. Each route ends in
 * renderPage, which scales the painter from layout units to the device's resolution and hands the
 * page's items to a drawing helper by kind. The PDF and printer loops share one picture cache over
 * their pages. Printing by name first settles the printer and the paper form, then goes either to
 * the installed sink or to a real QPrinter through the other overload.
 */
#include "platform/report/Render.h"

#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <cmath>

#include "platform/report/Barcode.h"
#include "platform/report/Font_p.h"
#include "platform/report/Layout.h"
#include "platform/report/Printers.h"

namespace rpt {

namespace {

// Unpacks 0xRRGGBB and ignores the bits above: 0xFF8000 gives 255, 128, 0.
QColor rgb(uint32_t c) { return QColor(int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF)); }

// Decoded pictures of one rendering run: a logo repeated on every page decodes once.
class PictureCache {
 public:
  // Searches linearly, trying the buffer's address first so that items sharing one byte array
  // match without a full comparison. The returned reference points into the vector and holds only
  // until the next Get, which may reallocate it.
  const QImage& Get(const QByteArray& bytes) {
    for (const auto& [key, img] : entries_)
      if (key.constData() == bytes.constData() || key == bytes) return img;
    // Bytes that fail to decode are stored too, as a null image, so they are not tried again on
    // the next page.
    entries_.emplace_back(bytes, QImage::fromData(bytes));
    return entries_.back().second;
  }

 private:
  std::vector<std::pair<QByteArray, QImage>> entries_;
};

int alignFlags(Align a) {
  switch (a) {
    case Align::Center: return Qt::AlignHCenter;
    case Align::Right: return Qt::AlignRight;
    default: return Qt::AlignLeft;
  }
}

QRectF qrect(const Rect& r) { return QRectF(r.x, r.y, r.w, r.h); }

void drawShape(QPainter& p, const Item& it) {
  QPen pen(rgb(it.penColor));
  pen.setWidthF(it.penWidth);
  // A zero width has to become NoPen, because Qt draws a pen of width 0 as a one-pixel line.
  p.setPen(it.penWidth > 0 ? pen : QPen(Qt::NoPen));
  // Black is 0 and still fills; only a negative colour leaves the shape empty.
  p.setBrush(it.brushColor >= 0 ? QBrush(rgb(uint32_t(it.brushColor))) : QBrush(Qt::NoBrush));
  const QRectF r = qrect(it.rect);
  switch (it.shape) {
    case ShapeKind::HorizontalLine: {
      // The line runs through the middle of its box: top 100 and height 17 put it at 108.5.
      const double y = r.top() + r.height() / 2;
      p.drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
      break;
    }
    case ShapeKind::VerticalLine: {
      const double x = r.left() + r.width() / 2;
      p.drawLine(QPointF(x, r.top()), QPointF(x, r.bottom()));
      break;
    }
    case ShapeKind::Ellipse: p.drawEllipse(r); break;
    case ShapeKind::RoundRect: p.drawRoundedRect(r, 6, 6); break;
    case ShapeKind::Rectangle: p.drawRect(r); break;
  }
}

void drawPicture(QPainter& p, const Item& it, PictureCache& cache) {
  if (it.picture.isEmpty()) return;
  const QImage& img = cache.Get(it.picture);
  if (img.isNull()) return;
  QRectF target = qrect(it.rect);
  // Only the size changes, so the picture stays at the box's top-left corner: 200x100 pixels in a
  // 100x100 box are drawn 100x50, with the free space below.
  if (it.keepAspect) {
    const QSizeF s = QSizeF(img.size()).scaled(target.size(), Qt::KeepAspectRatio);
    target.setSize(s);
  }
  p.drawImage(target, img);
}

void drawBarcode(QPainter& p, const Item& it) {
  const BarcodeModules m = EncodeBarcode(it.barcode, it.text);
  // A text that cannot be encoded leaves the box blank; the caller gets no error.
  if (!m.Ok()) return;
  const QRectF r = qrect(it.rect);
  double mw = r.width() / m.columns;
  double mh = m.rows == 1 ? r.height() : r.height() / m.rows;
  // The smaller side wins so that the symbol fits: 25x25 modules in a 100x50 box could be 4 wide
  // and 2 high, so both become 2 and the code takes 50x50 at the top left.
  if (m.rows > 1) mw = mh = std::min(mw, mh);  // square modules for matrix codes
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  for (int row = 0; row < m.rows; ++row) {
    int c = 0;
    // Neighbouring dark modules are drawn as one rectangle, since separate antialiased ones could
    // show light seams between them. Dark columns 3, 4 and 5 give a single bar from 3 * mw, three
    // modules wide.
    while (c < m.columns) {
      if (!m.Dark(row, c)) { ++c; continue; }
      const int start = c;
      while (c < m.columns && m.Dark(row, c)) ++c;
      p.drawRect(QRectF(r.left() + start * mw, r.top() + row * mh, (c - start) * mw, mh));
    }
  }
}

// Takes a zero-based index and throws std::out_of_range for a page that does not exist. The
// painter's state is saved and restored, so pages do not inherit each other's scale, font or pen.
void renderPage(const Document& doc, int pageIndex, QPainter& p, double dpi, PictureCache& cache) {
  const Page& page = doc.pages.at(size_t(pageIndex));
  p.save();
  // At 300 dpi the factor is 3.125, so an item at 96 units lands 300 dots from the corner.
  p.scale(dpi / kUnitsPerInch, dpi / kUnitsPerInch);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setRenderHint(QPainter::TextAntialiasing, true);
  p.setRenderHint(QPainter::SmoothPixmapTransform, true);
  const FontSpec* lastFont = nullptr;
  for (const Item& it : page.items) {
    switch (it.kind) {
      case ElementKind::Label:
      case ElementKind::FieldText:
      case ElementKind::SysData: {
        if (it.text.isEmpty()) break;
        // The font is rebuilt only when it differs from the last text's. The pointer stays valid
        // because the page's items do not change during the loop.
        if (!lastFont || !(*lastFont == it.font)) {
          p.setFont(detail::MakeFont(it.font, dpi));
          lastFont = &it.font;
        }
        // Set for each text even when the font is unchanged, because a shape or bar code drawn in
        // between leaves its own pen behind.
        p.setPen(rgb(it.font.color));
        int flags = alignFlags(it.align) | Qt::AlignTop;
        if (it.wordWrap) flags |= Qt::TextWordWrap;
        // Without TextDontClip Qt clips a text that overflows its box, and only that one.
        p.drawText(qrect(it.rect), flags, it.text);
        break;
      }
      case ElementKind::Shape: drawShape(p, it); break;
      case ElementKind::Image: drawPicture(p, it, cache); break;
      case ElementKind::Barcode: drawBarcode(p, it); break;
    }
  }
  p.restore();
}

// The size is passed as portrait and the orientation separately, so QPageLayout swaps the sides.
// Swapping them here as well would turn the page twice.
QPageLayout pageLayout(const Document& doc) {
  const PageSetup& ps = doc.page;
  return QPageLayout(QPageSize(QSizeF(ps.widthMm, ps.heightMm), QPageSize::Millimeter),
                     ps.orientation == Orientation::Portrait ? QPageLayout::Portrait
                                                             : QPageLayout::Landscape,
                     QMarginsF(0, 0, 0, 0));
}

void setError(QString* error, const QString& text) {
  if (error) *error = text;
}

}  // namespace

// The cache lives for this call only, so a caller that loops over pages decodes a repeated picture
// once per page.
void RenderPage(const Document& doc, int pageIndex, QPainter& painter, double deviceDpi) {
  PictureCache cache;
  renderPage(doc, pageIndex, painter, deviceDpi, cache);
}

QImage RenderPageImage(const Document& doc, int pageIndex, double dpi) {
  const double scale = dpi / kUnitsPerInch;
  // Rounded to whole pixels: A4 portrait at 96 dpi is 793.7 by 1122.5 units and becomes 794 by
  // 1123.
  QImage img(int(std::lround(doc.page.PageWidth() * scale)),
             int(std::lround(doc.page.PageHeight() * scale)), QImage::Format_RGB32);
  img.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
  img.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
  // A new QImage holds uninitialised memory, so it must be filled before anything is painted.
  img.fill(Qt::white);
  QPainter p(&img);
  RenderPage(doc, pageIndex, p, dpi);
  return img;
}

bool SavePdf(const Document& doc, const QString& path, QString* error, int dpi) {
  QPdfWriter writer(path);
  // Resolution and page layout are set before the painter begins, because begin opens the first
  // page with them.
  writer.setResolution(dpi);
  writer.setPageLayout(pageLayout(doc));
  writer.setTitle(doc.title);
  writer.setCreator(QStringLiteral("TAVRO - Sistemas Corporativos"));
  QPainter p;
  if (!p.begin(&writer)) {
    setError(error, QStringLiteral("Não foi possível gravar o arquivo %1").arg(path));
    return false;
  }
  PictureCache cache;
  for (int i = 0; i < doc.PageCount(); ++i) {
    // The first page is already open after begin; a break before it would leave a blank sheet in
    // front.
    if (i > 0) writer.newPage();
    renderPage(doc, i, p, dpi, cache);
  }
  if (!p.end()) {
    setError(error, QStringLiteral("Não foi possível gravar o arquivo %1").arg(path));
    return false;
  }
  return true;
}

bool PrintDocument(const Document& doc, QPrinter& printer, QString* error) {
  printer.setFullPage(true);
  printer.setPageLayout(pageLayout(doc));
  if (printer.docName().isEmpty()) printer.setDocName(doc.title);
  // Page numbers here are one-based and inclusive. A range of 2 to 5 on a three-page document
  // prints pages 2 and 3; an end of 0 means up to the last page.
  int from = 1, to = doc.PageCount();
  if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
    from = std::max(1, printer.fromPage());
    to = std::min(to, printer.toPage() > 0 ? printer.toPage() : to);
  }
  QPainter p;
  if (!p.begin(&printer)) {
    setError(error, QStringLiteral("Não foi possível iniciar a impressão"));
    return false;
  }
  PictureCache cache;
  const double dpi = printer.resolution();
  for (int i = from; i <= to; ++i) {
    if (i > from) printer.newPage();
    renderPage(doc, i - 1, p, dpi, cache);
  }
  return p.end();
}

bool PrintDocument(const Document& original, const QString& name, int copies, QString* error) {
  const QString printerName = name.isEmpty() ? ApplicationPrinter() : name;
  // The printer's selected paper form sets the sheet of every job that follows it.
  Document withForm;
  const Document* docp = &original;
  // Only the sheet changes: items keep the positions they were laid out at. The document is copied
  // just in this case, as the caller's is const. A form 80000 wide gives 80 mm, and portrait keeps
  // its width and height from being swapped.
  if (const PaperForm* form = SelectedPaperForm(printerName)) {
    withForm = original;
    withForm.page.widthMm = form->widthUm / 1000.0;
    withForm.page.heightMm = form->heightUm / 1000.0;
    withForm.page.orientation = Orientation::Portrait;
    docp = &withForm;
  }
  const Document& doc = *docp;
  // Asked after the form is applied, so the sink receives the paper a printer would get, and
  // before a QPrinter exists. It gets `copies` as passed, while the printer gets at least 1.
  if (const PrintSink* sink = CurrentPrintSink()) return (*sink)(doc, printerName, copies, error);
  QPrinter printer(QPrinter::HighResolution);
  if (!printerName.isEmpty()) printer.setPrinterName(printerName);
  printer.setCopyCount(std::max(1, copies));
  if (!printer.isValid()) {
    setError(error, QStringLiteral("Impressora não encontrada: %1").arg(printerName));
    return false;
  }
  return PrintDocument(doc, printer, error);
}

}  // namespace rpt
