#pragma once
// The export dialog: a path, a format (Excel or PDF) and "Salvar", which runs the export of
// the dataset (.xlsx) or of the report (PDF, the path with ".pdf" added).
#include "module/framework/C_Consult_Form5.h"

class TDataSet;
class TppReport;
class TEdit;
class TLabel;
class TComboBox;
class TButton;
class TF_Print_Form5;

class TF_RelatorioExportar : public TF_Consult_Form5 {
public:
  explicit TF_RelatorioExportar(TComponent* AOwner = nullptr);
  QString ClassName() const override { return QStringLiteral("TF_RelatorioExportar"); }

  void FormCreate(TObject* Sender) override;
  void FormShow(TObject* Sender) override;
  void FormDestroy(TObject* Sender) override;
  void b_arquivoClick(TObject* Sender);
  void B_LocalizaClick(TObject* Sender) override;

  TLabel* Label1;
  TEdit* caminho;
  TButton* b_arquivo;
  TLabel* Label2;
  TComboBox* cxComboFormaExportar;

  TDataSet* Q_Registro = nullptr;
  TppReport* ppRelatorio = nullptr;
  int NumeroTotalColunas = 0;

  // The print base whose exports run; lives from FormCreate to FormDestroy.
  TF_Print_Form5* F_Print_Form5 = nullptr;
};
