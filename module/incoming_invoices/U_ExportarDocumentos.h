#pragma once
// Exporting the XML or the DANFE of the invoices the browse selected, into a chosen folder.
#include "module/framework/C_SingleForm.h"

class TRadioGroup;
class TEdit;
class TLabel;

class TF_ExportarDocumentos : public TF_Single_Form5 {
public:
  explicit TF_ExportarDocumentos(TComponent* AOwner = nullptr);
  QString ClassName() const override { return QStringLiteral("TF_ExportarDocumentos"); }

  // Keeps the browse's count, company and DANFE layout, then shows the dialog modally.
  void pCarregarParametros(int pQtdRegistros, int pCodigoEmpresa, const QString& pCaminhoRTM);
  void FormShow(TObject* Sender) override;
  void btnPesquisaClick(TObject* Sender);
  void btnExportarClick(TObject* Sender);

  TRadioGroup* rgTipoArquivo;
  TLabel* lblCaminho;
  TEdit* edtCaminho;
  TSpeedButton* btnPesquisa;
  TSpeedButton* btnExportar;

  int vQtdRegistros = 0;
  int vCodigoEmpresa = 0;
  QString vCaminhoRTM;
};
