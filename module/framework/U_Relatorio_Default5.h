#pragma once
// The newer page frame: as TF_Relatorio_Default, with the logo also checked before each
// page header and a line above the footer.
#include "module/framework/U_Relatorio_Default.h"

class TF_Relatorio_Default5 : public TRelatorioFrame {
public:
  explicit TF_Relatorio_Default5(TComponent* AOwner = nullptr);
  QString ClassName() const override { return QStringLiteral("TF_Relatorio_Default5"); }

  void QuickRepBeforePrint();
  void QRBand2BeforePrint();
};
