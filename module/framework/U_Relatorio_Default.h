#pragma once
// The module's banded page frames: A4 portrait, the company logo and the title on top, the
// product line, the date and time of printing and the page number below. Listings and the
// module's other banded reports build on them.
#include <QString>

#include <functional>
#include <memory>

#include "platform/ui/Controls.h"

class QImage;
class TDataSet;

namespace rpt {
class Report;
class Band;
struct Element;
struct Document;
struct LayoutOptions;
}  // namespace rpt

// What both frames share: the report, the dataset it prints and the logo read once.
class TRelatorioFrame : public TComponent {
public:
  ~TRelatorioFrame() override;

  rpt::Report& QuickRep() { return *report_; }
  const rpt::Report& QuickRep() const { return *report_; }
  TDataSet* DataSet() const { return dataSet_; }
  void SetDataSet(TDataSet* ds) { dataSet_ = ds; }

  // Elements of the frame by name (the title is QRLabel1); they stay valid while the band
  // holding them gets no new element.
  rpt::Element& QRImage1();
  rpt::Element& QRLabel1();
  rpt::Band& QRBand2();
  rpt::Band& QRBand4();

  // Puts the company's logo in QRImage1 once per report object; a failure keeps the design
  // picture.
  void CarregaLogotipo();

  // Lays the report out over the dataset (from its first row); without a dataset only the
  // frame prints.
  rpt::Document Prepare(const rpt::LayoutOptions& options);
  rpt::Document Prepare();
  // The report in the module's preview window, modally.
  void Preview();

  // Where the logo comes from; the current company's by default.
  std::function<std::unique_ptr<QImage>()> LogoLoader;

protected:
  explicit TRelatorioFrame(TComponent* AOwner);
  // Page header and footer; `product` is the footer's product line, `newer` the newer frame's
  // lines.
  void BuildFrame(const QString& product, bool newer);

private:
  std::unique_ptr<rpt::Report> report_;
  TDataSet* dataSet_ = nullptr;
};

class TF_Relatorio_Default : public TRelatorioFrame {
public:
  explicit TF_Relatorio_Default(TComponent* AOwner = nullptr);
  QString ClassName() const override { return QStringLiteral("TF_Relatorio_Default"); }

  void F_Relatorio_DefaultBeforePrint();
};
