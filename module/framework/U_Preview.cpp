/*
 * Lays out reports and shows them page by page in a preview window, or sends them to a printer or
 * a PDF file. TF_Preview::Execute hands the viewer a producer function and shows the window;
 * giving focus to the page-number edit then makes the viewer call it once. The resulting document
 * is kept, so paging, zooming and printing from the preview work on it without reading the data
 * again. Page and status changes travel back to the window through the viewer's events.
 */
#include "module/framework/U_Preview.h"

#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QIntValidator>

#include <algorithm>

#include "platform/report/DataSetRowSource.h"
#include "platform/report/Layout.h"
#include "platform/report/Render.h"
#include "platform/report/Report.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"

// ---------------------------------------------------------------- TPrintDialog

namespace {
// One runner serves every TPrintDialog. Being a local static, it is built on first use and does
// not depend on the order in which globals are initialised.
TPrintDialog::Runner& PrintRunner() {
  static TPrintDialog::Runner runner;
  return runner;
}
}  // namespace

TPrintDialog::TPrintDialog() : printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {}
TPrintDialog::~TPrintDialog() = default;

// The printer belongs to the dialog object, so the reference must not outlive it.
QPrinter& TPrintDialog::Printer() { return *printer_; }

// Hands back the replaced runner so that the caller can restore it later; an empty one brings the
// Qt dialog back.
TPrintDialog::Runner TPrintDialog::SetRunner(Runner runner) {
  Runner previous = std::move(PrintRunner());
  PrintRunner() = std::move(runner);
  return previous;
}

bool TPrintDialog::Execute() {
  // A runner takes the place of the dialog: it may set up the printer, and its result stands for
  // accept or cancel.
  if (PrintRunner()) return PrintRunner()(*printer_);
  QPrintDialog dialog(printer_.get());
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
  return dialog.exec() == QDialog::Accepted;
}

// ---------------------------------------------------------------- TppReport

TppReport::TppReport() : design_(std::make_unique<rpt::Report>()) {}
TppReport::~TppReport() = default;

// DataPipeline takes precedence over Rows. The row source made for it lives only during this call,
// so the document must not depend on it afterwards.
rpt::Document TppReport::Produce() {
  if (DataPipeline) {
    rpt::DataSetRowSource rows(*DataPipeline);
    return rpt::LayoutReport(*design_, &rows);
  }
  return rpt::LayoutReport(*design_, Rows);
}

void TppReport::Print() {
  // Layout comes before the print dialog, so its cost is paid even when the user cancels.
  const rpt::Document doc = Produce();
  QString error;
  // Writing a PDF needs no printer and asks nothing; each other DeviceType goes to the printer.
  if (DeviceType.compare(QStringLiteral("PDFFile"), Qt::CaseInsensitive) == 0) {
    if (!rpt::SavePdf(doc, TextFileName, &error))
      throw Exception(QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(TextFileName, error));
    return;
  }
  TPrintDialog dialog;
  if (ShowPrintDialog && !dialog.Execute()) return;
  if (!rpt::PrintDocument(doc, dialog.Printer(), &error))
    throw Exception(QStringLiteral("Não foi possível imprimir: %1").arg(error));
}

// ---------------------------------------------------------------- TppViewer

namespace {
constexpr int kScrollIncrement = 20;

// The cast holds because the constructor gives TWinControl a QScrollArea as its widget.
QScrollArea* AreaOf(const TppViewer& v) { return static_cast<QScrollArea*>(v.Widget()); }
}  // namespace

TppViewer::TppViewer(TComponent* AOwner) : TWinControl(AOwner, new QScrollArea, clGray) {
  QScrollArea* area = AreaOf(*this);
  auto* page = new QLabel;
  page->setAlignment(Qt::AlignCenter);
  // The scroll area takes ownership of the label; showPage later casts its widget back to QLabel.
  area->setWidget(page);
  area->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  // Focus stays out of the viewer so that keys keep going to the page-number edit, whose handler
  // does the scrolling.
  area->setFocusPolicy(Qt::NoFocus);
  area->verticalScrollBar()->setSingleStep(kScrollIncrement);
  area->horizontalScrollBar()->setSingleStep(kScrollIncrement);
  SetTabStop(false);
}

TppViewer::~TppViewer() = default;

// Drops the old document without redrawing, so the former image stays until showPage runs again.
// The producer is kept, and whatever it refers to must be alive when RenderPages calls it.
void TppViewer::SetProducer(std::function<rpt::Document()> producer) {
  producer_ = std::move(producer);
  doc_.reset();
  page_ = -1;
}

void TppViewer::RenderPages() {
  if (!producer_) return;
  setStatus(QStringLiteral("Calculando páginas..."));
  // If the producer throws, the assignment never happens and the previous document stays.
  doc_ = std::make_unique<rpt::Document>(producer_());
  // page_ counts from 0, with -1 for no page; the public page numbers count from 1.
  page_ = doc_->PageCount() > 0 ? 0 : -1;
  showPage();
}

bool TppViewer::Rendered() const { return doc_ != nullptr; }
const rpt::Document* TppViewer::Document() const { return doc_.get(); }
int TppViewer::PageCount() const { return doc_ ? doc_->PageCount() : 0; }

// These four rely on GotoPage to limit the number, so asking for the page before the first or
// after the last does no harm.
void TppViewer::FirstPage() { GotoPage(1); }
void TppViewer::PriorPage() { GotoPage(AbsolutePageNo() - 1); }
void TppViewer::NextPage() { GotoPage(AbsolutePageNo() + 1); }
void TppViewer::LastPage() { GotoPage(PageCount()); }

void TppViewer::GotoPage(int pageNo) {
  if (PageCount() == 0) return;
  // In a document of five pages, 9 is limited to 5 and becomes index 4, while 0 becomes index 0.
  // Asking for the page already shown redraws nothing.
  const int target = std::clamp(pageNo, 1, PageCount()) - 1;
  if (target == page_) return;
  page_ = target;
  showPage();
}

void TppViewer::SetZoomSetting(TZoomSetting z) {
  zoomSetting_ = z;
  if (z == zs100Percent) zoomPercentage_ = 100;
  showPage();
}

void TppViewer::SetZoomPercentage(int percent) {
  // At least 1 percent, so that the rendering resolution stays above zero.
  zoomPercentage_ = std::max(1, percent);
  zoomSetting_ = zsPercentage;
  showPage();
}

// Returns the factor applied to 96 dots per inch. The fitting modes divide the viewport, less 16
// pixels, by the page size: a viewport 816 wide and a page width of 800 give 1.0. Whole page takes
// the smaller of the two ratios so that both sides fit. The floor of 0.05 keeps the factor
// positive when the viewport is smaller than the margin. A4 stands in until a document exists.
double TppViewer::Scale() const {
  const rpt::PageSetup page = doc_ ? doc_->page : rpt::PageSetup::A4();
  const QSize view = AreaOf(*this)->viewport()->size();
  const double margin = 16;
  switch (zoomSetting_) {
    case zsPageWidth:
      return std::max(0.05, (view.width() - margin) / page.PageWidth());
    case zsWholePage:
      return std::max(0.05, std::min((view.width() - margin) / page.PageWidth(),
                                     (view.height() - margin) / page.PageHeight()));
    case zs100Percent:
      return 1.0;
    case zsPercentage:
      return zoomPercentage_ / 100.0;
  }
  return 1.0;
}

int TppViewer::ScrollY() const { return AreaOf(*this)->verticalScrollBar()->value(); }
int TppViewer::ScrollX() const { return AreaOf(*this)->horizontalScrollBar()->value(); }
// A page that fits the viewport has equal minimum and maximum, so it is at top and bottom at once
// and Page Up or Page Down turns the page immediately.
bool TppViewer::AtTop() const { return ScrollY() <= AreaOf(*this)->verticalScrollBar()->minimum(); }
bool TppViewer::AtBottom() const { return ScrollY() >= AreaOf(*this)->verticalScrollBar()->maximum(); }

// The arguments are steps of 20 pixels, so a dy of 10 moves 200. QScrollBar limits the value to
// its range, so overshooting is harmless.
void TppViewer::ScrollBy(int dx, int dy) {
  QScrollArea* area = AreaOf(*this);
  area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->value() + dx * kScrollIncrement);
  area->verticalScrollBar()->setValue(area->verticalScrollBar()->value() + dy * kScrollIncrement);
}

void TppViewer::ScrollToTop() {
  QScrollBar* bar = AreaOf(*this)->verticalScrollBar();
  bar->setValue(bar->minimum());
}

void TppViewer::ScrollToBottom() {
  QScrollBar* bar = AreaOf(*this)->verticalScrollBar();
  bar->setValue(bar->maximum());
}

void TppViewer::Print() {
  // Reuses the document on display, so the printout has the layout of the preview. With no
  // producer there is still no document, and the call ends quietly.
  if (!doc_) RenderPages();
  if (!doc_) return;
  TPrintDialog dialog;
  if (!dialog.Execute()) return;
  QString error;
  if (!rpt::PrintDocument(*doc_, dialog.Printer(), &error))
    throw Exception(QStringLiteral("Não foi possível imprimir: %1").arg(error));
}

void TppViewer::showPage() {
  auto* label = static_cast<QLabel*>(AreaOf(*this)->widget());
  // No document only clears the image, while a document without pages also reports that in the
  // status.
  if (!doc_ || page_ < 0) {
    label->clear();
    label->adjustSize();
    if (doc_) setStatus(QStringLiteral("Nenhuma página"));
    return;
  }
  // Each zoom draws the page anew instead of stretching an image: 150% renders at 96 * 1.5 = 144
  // dots per inch.
  const QImage image = rpt::RenderPageImage(*doc_, page_, 96.0 * Scale());
  label->setPixmap(QPixmap::fromImage(image));
  // The scroll area takes its scroll range from the label's size, so the label must follow the new
  // image.
  label->adjustSize();
  // Fires after a zoom change too, since that also redraws through here.
  if (OnPageChange) OnPageChange(this);
  setStatus(QStringLiteral("Página %1 de %2").arg(page_ + 1).arg(doc_->PageCount()));
}

void TppViewer::setStatus(const QString& s) {
  // Stored before the event because the handler reads it back through Status().
  status_ = s;
  if (OnStatusChange) OnStatusChange(this);
}

// ---------------------------------------------------------------- TF_Preview

namespace {

TSpeedButton* ToolButton(TForm* form, TWinControl* parent, const QString& name, const QString& caption,
                         const QString& hint, int left, int width) {
  auto* b = new TSpeedButton(form);
  b->SetName(name);
  b->SetParent(parent);
  b->SetCaption(caption);
  b->SetHint(hint);
  b->SetShowHint(true);
  b->SetFlat(true);
  b->SetBounds(left, 4, width, 25);
  return b;
}

TMenuItem* MenuItem(TForm* form, TPopupMenu* menu, const QString& name, const QString& caption, TShortCut sc) {
  auto* item = new TMenuItem(form);
  item->SetName(name);
  item->SetCaption(caption);
  item->SetShortCut(sc);
  menu->Items()->Add(item);
  return item;
}

}  // namespace

TF_Preview::TF_Preview(TComponent* AOwner) : TForm(AOwner) {
  SetName(QStringLiteral("F_Preview"));
  SetCaption(QStringLiteral("Visualização"));
  SetWindowState(wsMaximized);
  SetKeyPreview(true);
  SetClientWidth(900);
  SetClientHeight(700);

  Panel1 = new TPanel(this);
  Panel1->SetName(QStringLiteral("Panel1"));
  Panel1->SetParent(this);
  Panel1->SetCaption(QString());
  Panel1->SetHeight(33);
  Panel1->SetAlign(alTop);

  // The page-number edit comes first in the tab order: focusing it renders the report.
  Label1 = new TLabel(this);
  Label1->SetName(QStringLiteral("Label1"));
  Label1->SetParent(Panel1);
  Label1->SetCaption(QStringLiteral("Paginação"));
  Label1->SetBounds(326, 10, 66, 15);
  NumEdit1 = new TEdit(this);
  NumEdit1->SetName(QStringLiteral("NumEdit1"));
  NumEdit1->SetParent(Panel1);
  NumEdit1->SetBounds(396, 6, 50, 22);
  NumEdit1->SetHint(QStringLiteral("Ir para a página ..."));
  NumEdit1->SetShowHint(true);
  NumEdit1->SetAlignment(taCenter);
  // The line edit owns the validator. It admits 0 and numbers beyond the last page; GotoPage
  // brings those into range.
  if (auto* line = qobject_cast<QLineEdit*>(NumEdit1->FocusWidget()))
    line->setValidator(new QIntValidator(0, 999999, line));
  Label2 = new TLabel(this);
  Label2->SetName(QStringLiteral("Label2"));
  Label2->SetParent(Panel1);
  Label2->SetCaption(QStringLiteral("Zoom"));
  Label2->SetBounds(456, 10, 35, 15);
  AdrockComboBox1 = new TComboBox(this);
  AdrockComboBox1->SetName(QStringLiteral("AdrockComboBox1"));
  AdrockComboBox1->SetParent(Panel1);
  AdrockComboBox1->SetStyle(csDropDownList);
  AdrockComboBox1->SetBounds(494, 6, 140, 22);
  // AdrockComboBox1Change recognises the first three and 100% by their exact text and reads the
  // others as numbers, so a changed caption must be changed there too. FormShow expects page width
  // at index 0.
  for (const char* z : {"Largura da Página", "Página Inteira", "Tamanho Normal", "10%", "25%", "50%", "75%",
                        "100%", "150%"})
    AdrockComboBox1->Items()->Add(QString::fromUtf8(z));

  B_Sair = ToolButton(this, Panel1, QStringLiteral("B_Sair"), QStringLiteral("&Sair"),
                      QStringLiteral("Fechar a janela"), 4, 50);
  B_Imprime = ToolButton(this, Panel1, QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"),
                         QStringLiteral("Imprimir o relatório"), 56, 60);
  SpeedButton3 = ToolButton(this, Panel1, QStringLiteral("SpeedButton3"), QStringLiteral("|<"),
                            QStringLiteral("Primeira página"), 130, 45);
  SpeedButton4 = ToolButton(this, Panel1, QStringLiteral("SpeedButton4"), QStringLiteral("<"),
                            QStringLiteral("Página anterior"), 177, 45);
  SpeedButton5 = ToolButton(this, Panel1, QStringLiteral("SpeedButton5"), QStringLiteral(">"),
                            QStringLiteral("Próxima página"), 224, 45);
  SpeedButton6 = ToolButton(this, Panel1, QStringLiteral("SpeedButton6"), QStringLiteral(">|"),
                            QStringLiteral("Última página"), 271, 45);

  L_Status = new TLabel(this);
  L_Status->SetName(QStringLiteral("L_Status"));
  L_Status->SetParent(this);
  L_Status->SetAutoSize(false);
  L_Status->SetHeight(18);
  L_Status->SetAlign(alBottom);

  ppViewer1 = new TppViewer(this);
  ppViewer1->SetName(QStringLiteral("ppViewer1"));
  ppViewer1->SetParent(this);
  ppViewer1->SetAlign(alClient);

  PopupMenu1 = new TPopupMenu(this);
  PopupMenu1->SetName(QStringLiteral("PopupMenu1"));
  Imprime1 = MenuItem(this, PopupMenu1, QStringLiteral("Imprime1"), QStringLiteral("Imprime"), ShortCut('P', ssCtrl));
  Irparapgina1 = MenuItem(this, PopupMenu1, QStringLiteral("Irparapgina1"), QStringLiteral("Ir para página ..."),
                          ShortCut('G', ssCtrl));
  Zoom1 = MenuItem(this, PopupMenu1, QStringLiteral("Zoom1"), QStringLiteral("Zoom"), ShortCut('Z', ssCtrl));
  Sair1 = MenuItem(this, PopupMenu1, QStringLiteral("Sair1"), QStringLiteral("Sair"), ShortCut(VK_ESCAPE, 0));
  SetPopupMenu(PopupMenu1);

  // Attached once the controls exist, because the handlers reach across to one another's controls.
  OnShow = [this](TObject* s) { FormShow(s); };
  NumEdit1->OnEnter = [this](TObject* s) { NumEdit1Enter(s); };
  NumEdit1->OnExit = [this](TObject* s) { NumEdit1Exit(s); };
  NumEdit1->OnKeyDown = [this](TObject* s, Word& k, TShiftState sh) { NumEdit1KeyDown(s, k, sh); };
  AdrockComboBox1->OnChange = [this](TObject* s) { AdrockComboBox1Change(s); };
  ppViewer1->OnPageChange = [this](TObject* s) { ppViewer1PageChange(s); };
  ppViewer1->OnStatusChange = [this](TObject* s) { ppViewer1StatusChange(s); };
  B_Imprime->OnClick = [this](TObject* s) { B_ImprimeClick(s); };
  Imprime1->OnClick = [this](TObject* s) { B_ImprimeClick(s); };
  B_Sair->OnClick = [this](TObject* s) { B_SairClick(s); };
  Sair1->OnClick = [this](TObject* s) { B_SairClick(s); };
  SpeedButton3->OnClick = [this](TObject*) { ppViewer1->FirstPage(); };
  SpeedButton4->OnClick = [this](TObject*) { ppViewer1->PriorPage(); };
  SpeedButton5->OnClick = [this](TObject*) { ppViewer1->NextPage(); };
  SpeedButton6->OnClick = [this](TObject*) { ppViewer1->LastPage(); };
  Irparapgina1->OnClick = [this](TObject*) { NumEdit1->SetFocus(); };
  Zoom1->OnClick = [this](TObject*) { AdrockComboBox1->SetFocus(); };
  DoCreate();
}

// The report is captured by reference, which holds while the modal window is open. The viewer
// keeps the producer afterwards, so it must not render again once Report is gone.
void TF_Preview::Execute(TppReport& Report) {
  Execute([&Report] { return Report.Produce(); });
}

void TF_Preview::Execute(std::function<rpt::Document()> producer) {
  // Only stores the producer; the layout starts when FormShow gives focus to the page-number edit.
  ppViewer1->SetProducer(std::move(producer));
  ShowModal();
}

void TF_Preview::FormShow(TObject*) {
  // Cleared before the focus moves, so that entering the edit renders this report. The zoom is
  // also set first, while there is no document to draw, so the first page is drawn directly at
  // page width.
  Executed = false;
  AdrockComboBox1->SetItemIndex(0);
  ppViewer1->SetZoomSetting(TppViewer::zsPageWidth);
  SetActiveControl(NumEdit1);
  // A form shown without a window system still renders once.
  if (!Executed) NumEdit1Enter(NumEdit1);
}

void TF_Preview::NumEdit1Enter(TObject*) {
  if (Executed) return;
  // Set before rendering, so a second focus event during the layout does not start another. Later
  // returns to the edit do not lay the report out again.
  Executed = true;
  ppViewer1->RenderPages();
}

void TF_Preview::NumEdit1Exit(TObject*) {
  int page = 0;
  // Empty or non-numeric text is ignored and the current page stays.
  if (TryStrToInt(NumEdit1->Text().trimmed(), page)) ppViewer1->GotoPage(page);
}

// Turns the keys of the page-number edit into paging and scrolling. Keys not listed leave through
// default with Key untouched, so digits still reach the edit. Handled keys are set to 0, so
// arrows, Home and End move the page and not the caret.
void TF_Preview::NumEdit1KeyDown(TObject*, Word& Key, TShiftState Shift) {
  TppViewer& v = *ppViewer1;
  const bool ctrl = (Shift & ssCtrl) != 0;
  switch (Key) {
    case VK_RETURN: NumEdit1Exit(NumEdit1); break;
    case VK_PRIOR:
      // At the top of a later page, Page Up continues at the bottom of the one before, so reading
      // goes on without a gap; otherwise it scrolls up 200 pixels.
      if (v.AtTop() && v.AbsolutePageNo() > 1) {
        v.PriorPage();
        v.ScrollToBottom();
      } else {
        v.ScrollBy(0, -10);
      }
      break;
    case VK_NEXT:
      // The mirror of Page Up: from the bottom it continues at the top of the next page, and on
      // the last page it only scrolls.
      if (v.AtBottom() && v.AbsolutePageNo() < v.PageCount()) {
        v.NextPage();
        v.ScrollToTop();
      } else {
        v.ScrollBy(0, 10);
      }
      break;
    case VK_END: ctrl ? v.LastPage() : v.ScrollToBottom(); break;
    case VK_HOME: ctrl ? v.FirstPage() : v.ScrollToTop(); break;
    case VK_LEFT: v.ScrollBy(-1, 0); break;
    case VK_RIGHT: v.ScrollBy(1, 0); break;
    case VK_UP: v.ScrollBy(0, -1); break;
    case VK_DOWN: v.ScrollBy(0, 1); break;
    default: return;
  }
  Key = 0;
}

void TF_Preview::AdrockComboBox1Change(TObject*) {
  const QString z = AdrockComboBox1->Text();
  if (z == QStringLiteral("Largura da Página")) {
    ppViewer1->SetZoomSetting(TppViewer::zsPageWidth);
  } else if (z == QStringLiteral("Página Inteira")) {
    ppViewer1->SetZoomSetting(TppViewer::zsWholePage);
  } else if (z == QStringLiteral("Tamanho Normal") || z == QStringLiteral("100%")) {
    ppViewer1->SetZoomSetting(TppViewer::zs100Percent);
  } else {
    // "75%" loses its sign and becomes 75, which the viewer turns into a factor of 0.75. Text that
    // is no number leaves the zoom as it was.
    QString digits = z;
    digits.remove(QLatin1Char('%'));
    int percent = 0;
    if (TryStrToInt(digits, percent)) ppViewer1->SetZoomPercentage(percent);
  }
  // Returning to the edit keeps the navigation keys working after a choice in the list. Executed
  // is already set by then, so this does not render again.
  if (NumEdit1->CanFocus()) NumEdit1->SetFocus();
}

// Puts the page really shown in the edit: typing 9 on page 2 of a five-page report ends with 5.
void TF_Preview::ppViewer1PageChange(TObject*) { NumEdit1->SetText(IntToStr(ppViewer1->AbsolutePageNo())); }

void TF_Preview::ppViewer1StatusChange(TObject*) { L_Status->SetCaption(ppViewer1->Status()); }

void TF_Preview::B_ImprimeClick(TObject*) { ppViewer1->Print(); }

void TF_Preview::B_SairClick(TObject*) { Close(); }
