/*
 * Builds the newer frame and asks for the logo from two hooks, report start and page header; the
 * tag kept by CarregaLogotipo makes repeated calls return at once.
 */
#include "module/framework/U_Relatorio_Default5.h"

#include "platform/report/Report.h"

TF_Relatorio_Default5::TF_Relatorio_Default5(TComponent* AOwner) : TRelatorioFrame(AOwner) {
  SetName(QStringLiteral("F_Relatorio_Default5"));
  BuildFrame(QStringLiteral(" TAVRO - Sistemas Corporativos"), true);
  QuickRep().beforePrint = [this](rpt::Report&) { QuickRepBeforePrint(); };
  QRBand2().beforePrint = [this](rpt::Band&, bool&) { QRBand2BeforePrint(); };
}

void TF_Relatorio_Default5::QuickRepBeforePrint() { CarregaLogotipo(); }

void TF_Relatorio_Default5::QRBand2BeforePrint() { CarregaLogotipo(); }
