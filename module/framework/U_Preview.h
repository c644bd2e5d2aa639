#pragma once
// The module's preview window for reports: the pages in a viewer, page buttons, a
// page-number edit with the viewer's keys, a zoom list, print and exit. Also the report
// object the screens hand to it (a design with its rows and where it prints) and the
// printer set-up dialog.
#include <QString>

#include <functional>
#include <memory>

#include "platform/ui/Forms.h"

class QPrinter;
class TDataSet;
class TSpeedButton;
class TLabel;
class TEdit;
class TComboBox;
class TPanel;
class TPopupMenu;
class TMenuItem;

namespace rpt {
class Report;
class RowSource;
struct Document;
}  // namespace rpt

// The printer dialog. Execute asks the user (or the runner a test put in place) and keeps
// the chosen printer, copies and page range in Printer().
class TPrintDialog {
public:
  TPrintDialog();
  ~TPrintDialog();
  TPrintDialog(const TPrintDialog&) = delete;
  TPrintDialog& operator=(const TPrintDialog&) = delete;

  bool Execute();
  QPrinter& Printer();

  using Runner = std::function<bool(QPrinter& printer)>;
  // Replaces the real dialog (tests); an empty runner restores it. Returns the previous one.
  static Runner SetRunner(Runner runner);

private:
  std::unique_ptr<QPrinter> printer_;
};

// A report as the screens hold it: its design, where its rows come from and its output.
// DeviceType "Screen" and "Printer" print on a printer (after the print dialog when
// ShowPrintDialog), "PDFFile" writes TextFileName.
class TppReport {
public:
  TppReport();
  ~TppReport();
  TppReport(const TppReport&) = delete;
  TppReport& operator=(const TppReport&) = delete;

  rpt::Report& Design() { return *design_; }

  TDataSet* DataPipeline = nullptr;  // the rows, from the first
  rpt::RowSource* Rows = nullptr;    // or rows the caller keeps, when there is no dataset
  QString DeviceType = QStringLiteral("Screen");
  QString TextFileName;
  bool ShowPrintDialog = true;

  rpt::Document Produce();
  // Raises Exception when the file cannot be written or the printer does not start; a
  // cancelled print dialog prints nothing.
  void Print();

private:
  std::unique_ptr<rpt::Report> design_;
};

// Laid-out pages on screen: zoom, current page, scrolling and the status text.
class TppViewer : public TWinControl {
public:
  explicit TppViewer(TComponent* AOwner = nullptr);
  ~TppViewer() override;

  enum TZoomSetting { zsWholePage, zsPageWidth, zs100Percent, zsPercentage };

  // What renders the pages; RenderPages calls it.
  void SetProducer(std::function<rpt::Document()> producer);
  void RenderPages();
  bool Rendered() const;
  const rpt::Document* Document() const;

  int PageCount() const;
  int AbsolutePageNo() const { return page_ + 1; }  // 1-based; 0 before rendering
  void FirstPage();
  void PriorPage();
  void NextPage();
  void LastPage();
  // Out-of-range numbers stop at the first or last page.
  void GotoPage(int pageNo);

  TZoomSetting ZoomSetting() const { return zoomSetting_; }
  void SetZoomSetting(TZoomSetting z);
  int ZoomPercentage() const { return zoomPercentage_; }
  void SetZoomPercentage(int percent);  // also sets zsPercentage
  double Scale() const;                 // 1.0 is the page at 96 dpi

  // Scrolling in increments of the viewer.
  int ScrollY() const;
  int ScrollX() const;
  bool AtTop() const;
  bool AtBottom() const;
  void ScrollBy(int dx, int dy);
  void ScrollToTop();
  void ScrollToBottom();

  QString Status() const { return status_; }
  // The pages on a printer through the print dialog.
  void Print();

  TNotifyEvent OnPageChange;
  TNotifyEvent OnStatusChange;

private:
  void showPage();
  void setStatus(const QString& s);

  std::function<rpt::Document()> producer_;
  std::unique_ptr<rpt::Document> doc_;
  int page_ = -1;
  TZoomSetting zoomSetting_ = zsPageWidth;
  int zoomPercentage_ = 100;
  QString status_;
};

class TF_Preview : public TForm {
public:
  explicit TF_Preview(TComponent* AOwner = nullptr);
  QString ClassName() const override { return QStringLiteral("TF_Preview"); }

  // Binds the report to the viewer and shows the preview modally.
  void Execute(TppReport& Report);
  void Execute(std::function<rpt::Document()> producer);

  void FormShow(TObject* Sender);
  void NumEdit1Enter(TObject* Sender);
  void NumEdit1Exit(TObject* Sender);
  void NumEdit1KeyDown(TObject* Sender, Word& Key, TShiftState Shift);
  void AdrockComboBox1Change(TObject* Sender);
  void ppViewer1PageChange(TObject* Sender);
  void ppViewer1StatusChange(TObject* Sender);
  void B_ImprimeClick(TObject* Sender);
  void B_SairClick(TObject* Sender);

  TPanel* Panel1;
  TSpeedButton* B_Sair;
  TSpeedButton* B_Imprime;
  TSpeedButton* SpeedButton3;
  TSpeedButton* SpeedButton4;
  TSpeedButton* SpeedButton5;
  TSpeedButton* SpeedButton6;
  TLabel* Label1;
  TEdit* NumEdit1;
  TLabel* Label2;
  TComboBox* AdrockComboBox1;
  TppViewer* ppViewer1;
  TLabel* L_Status;
  TPopupMenu* PopupMenu1;
  TMenuItem* Imprime1;
  TMenuItem* Irparapgina1;
  TMenuItem* Zoom1;
  TMenuItem* Sair1;

  bool Executed = false;
};
