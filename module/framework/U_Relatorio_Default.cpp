/*
 * Builds the banded page frame that reports share and lays it out over an optional dataset. A
 * derived constructor calls BuildFrame once and hooks the report's beforePrint; Prepare then runs
 * the layout, during which the hook fetches the logo through LogoLoader. Preview hands the preview
 * window a function that calls Prepare, so each call lays the report out afresh.
 */
#include "module/framework/U_Relatorio_Default.h"

#include <QBuffer>
#include <QImage>

#include "module/framework/U_Preview.h"
#include "module/framework/U_TAVRO.h"
#include "platform/report/DataSetRowSource.h"
#include "platform/report/Layout.h"
#include "platform/report/Report.h"

void TRelatorioFrame::BuildFrame(const QString& product, bool newer) {
  rpt::Report& r = *report_;
  r.page = rpt::PageSetup::A4();
  const double width = r.page.BandWidth();

  rpt::Band& header = r.AddBand(rpt::BandKind::PageHeader, QStringLiteral("QRBand2"), 60);
  rpt::Element image;
  image.name = QStringLiteral("QRImage1");
  image.kind = rpt::ElementKind::Image;
  image.left = 0;
  image.top = 2;
  image.width = 150;
  image.height = 52;
  header.Add(image);
  // Starting at 160 and ending 160 short of the right edge keeps the title centred on the page and
  // clear of the logo, which ends at 150.
  rpt::Element& title = header.AddLabel(QStringLiteral("QRLabel1"), QStringLiteral("Título do Relatório"),
                                        160, 16, width - 320, 26);
  // The title is styled before the line is added, since a new element in the band may invalidate
  // this reference.
  title.font.size = 14;
  title.font.bold = true;
  title.align = rpt::Align::Center;
  rpt::Element& line = header.AddShape(newer ? QStringLiteral("QRShape2") : QStringLiteral("QRShape1"),
                                       rpt::ShapeKind::HorizontalLine, 0, 56, width, 2);
  // Both frames hold the element, but it is enabled in the newer one alone.
  line.enabled = newer;

  rpt::Band& footer = r.AddBand(rpt::BandKind::PageFooter, QStringLiteral("QRBand4"), 22);
  rpt::Element& top = footer.AddShape(newer ? QStringLiteral("ShapeRodape") : QStringLiteral("QRShape2"),
                                      rpt::ShapeKind::HorizontalLine, 0, 0, width, 2);
  top.enabled = newer;
  footer.AddLabel(QStringLiteral("QRLabel4"), product, 0, 4, 250);
  // The right-hand fields are placed back from the band's width: this label ends at width - 248
  // and the date starts at width - 246.
  footer.AddLabel(QStringLiteral("QRLabel5"), QStringLiteral("Emissão:"), width - 298, 4, 50);
  footer.AddSys(QStringLiteral("QRSysData1"), rpt::SysKind::DateTime, QString(), width - 246, 4, 130);
  footer.AddLabel(QStringLiteral("QRLabel6"), QStringLiteral("Página:"), width - 108, 4, 45);
  footer.AddSys(QStringLiteral("QRSysData2"), rpt::SysKind::PageNumber, QString(), width - 61, 4, 60);
}

TRelatorioFrame::TRelatorioFrame(TComponent* AOwner)
    : TComponent(AOwner), LogoLoader([] { return LogotipoEmpresa(); }), report_(std::make_unique<rpt::Report>()) {}

TRelatorioFrame::~TRelatorioFrame() = default;

// The result of Find is dereferenced untested, so BuildFrame must have run and the name must stay
// unchanged.
rpt::Element& TRelatorioFrame::QRImage1() { return *QRBand2().Find(QStringLiteral("QRImage1")); }
rpt::Element& TRelatorioFrame::QRLabel1() { return *QRBand2().Find(QStringLiteral("QRLabel1")); }
rpt::Band& TRelatorioFrame::QRBand2() { return *report_->FindBand(QStringLiteral("QRBand2")); }
rpt::Band& TRelatorioFrame::QRBand4() { return *report_->FindBand(QStringLiteral("QRBand4")); }

void TRelatorioFrame::CarregaLogotipo() {
  rpt::Element& image = QRImage1();
  if (!image.enabled || image.tag != 0) return;
  // Marked before loading, so a failed load is not tried again on later calls.
  image.tag = 1;
  try {
    std::unique_ptr<QImage> logo = LogoLoader ? LogoLoader() : nullptr;
    if (!logo || logo->isNull()) return;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // The picture is replaced only once the PNG encoding has succeeded.
    if (logo->save(&buffer, "PNG")) image.picture = png;
  } catch (...) {
    // the design picture stays
  }
}

rpt::Document TRelatorioFrame::Prepare(const rpt::LayoutOptions& options) {
  if (!dataSet_) return rpt::LayoutReport(*report_, nullptr, options);
  rpt::DataSetRowSource rows(*dataSet_);
  return rpt::LayoutReport(*report_, &rows, options);
}

rpt::Document TRelatorioFrame::Prepare() { return Prepare(rpt::LayoutOptions{}); }

void TRelatorioFrame::Preview() {
  auto preview = std::make_unique<TF_Preview>(nullptr);
  preview->Execute([this] { return Prepare(); });
}

TF_Relatorio_Default::TF_Relatorio_Default(TComponent* AOwner) : TRelatorioFrame(AOwner) {
  SetName(QStringLiteral("F_Relatorio_Default"));
  BuildFrame(QStringLiteral("TAVRO - Sistemas Corporativos"), false);
  QuickRep().beforePrint = [this](rpt::Report&) { F_Relatorio_DefaultBeforePrint(); };
}

void TF_Relatorio_Default::F_Relatorio_DefaultBeforePrint() { CarregaLogotipo(); }
