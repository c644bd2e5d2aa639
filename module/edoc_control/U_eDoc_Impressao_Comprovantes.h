#pragma once
// Which delivery papers to print or preview ("Impressão Comprovantes"); the manager prints
// the checked ones on OK, previewing when vVisualiza.
#include "module/framework/C_Print_Form5.h"

class TCheckBox;

class TF_eDoc_Impressao_Comprovantes : public TF_Print_Form5 {
public:
  explicit TF_eDoc_Impressao_Comprovantes(TComponent* AOwner = nullptr);
  QString ClassName() const override { return QStringLiteral("TF_eDoc_Impressao_Comprovantes"); }

  void FormShow(TObject* Sender) override;
  void B_ImprimeClick(TObject* Sender) override;
  void B_VisualizaClick(TObject* Sender) override;
  void B_SairClick(TObject* Sender) override;

  TCheckBox *cbxComprovanteEntrega, *cbxRelacaoCanhotos, *cbxControleCanhoto, *cbxRomaneioExpedicao;
  bool vVisualiza = false;
};
