#pragma once
// Base of the newer report screens: the guarded show and print buttons of TF_Print_Form,
// the report preview and the exports of a dataset or a report to a workbook (.xlsx), a CSV
// file or a PDF file. A saved workbook is opened with the desktop's program for the type.
#include <memory>

#include "module/framework/C_GlobalForm.h"

class TSpeedButton;
class TDataSet;
class TPrintDialog;
class TppReport;

class TF_Print_Form5 : public TF_Global_Form5 {
public:
  explicit TF_Print_Form5(TComponent* AOwner = nullptr);
  ~TF_Print_Form5() override;
  QString ClassName() const override { return QStringLiteral("TF_Print_Form5"); }

  virtual void FormCreate(TObject* Sender);
  virtual void FormShow(TObject* Sender);
  virtual void B_VisualizaClick(TObject* Sender);
  virtual void B_ImprimeClick(TObject* Sender);
  virtual void B_ConfiguraClick(TObject* Sender);
  virtual void B_SairClick(TObject* Sender);
  virtual void ToolButton6Click(TObject* Sender);
  // Enter: the next column in a grid, nothing in a memo, the next field elsewhere.
  virtual void FormKeyPress(TObject* Sender, char16_t& Key);

  // The report in the preview window, modally.
  void Preview(TObject* Sender, TppReport& Report);

  // Every row from the first, columns 1..NumeroTotalColunas (0: all fields); a cell whose
  // text reads as a number is a number, one that reads as a date a date, the rest text.
  // Asks before overwriting. Failures reach the caller.
  void exportar_excel(TDataSet* Q_Registro, const QString& caminho, int NumeroTotalColunas);
  // Sheet "Relatório" with the fields by their types; offers to open the file. Failures are
  // reported in a box.
  void exportar_excel2(TDataSet* Q_Registro, const QString& caminho);
  // As exportar_excel2 with only the fields whose display name is listed in pFields
  // between commas (",NOME,VALOR,").
  void exportar_excel_filtro_fields(TDataSet* Q_Registro, const QString& pFields, const QString& caminho);
  // pJsonArrayStr: [{"campo": field, "descricao": title}, ...]. Rows from the current one to
  // the end. Raises Exception "Erro ao Gerar Arquivo!\r<reason>".
  void exportar_csv_filtro_fields(TDataSet* DataSet, const QString& caminho, const QString& pJsonArrayStr);
  // The report printed to the PDF file; asks before overwriting.
  void exportar_pdf(TppReport* ppRelatorio, const QString& caminho);
  // The export dialog for the dataset and the report.
  void exportar_relatorio(TDataSet* Q_Registro, TppReport* ppRelatorio, int NumeroTotalColunas);

  TSpeedButton* B_Visualiza;
  TSpeedButton* B_Imprime;
  TSpeedButton* B_Exportar;
  TSpeedButton* B_Envia;
  TSpeedButton* B_Sair;
  std::unique_ptr<TPrintDialog> PrintDialog1;

  bool BotaoClicado = false;
  TNotifyEvent EventoVisualizaFilho;
  TNotifyEvent EventoImprimeFilho;

  // For descendants.
  TDataSet* MainTable = nullptr;
  TppReport* ppRelatorio = nullptr;
  int QuantidadeColunas = 0;
  QString forma_exportar;
  QString caminho;

private:
  void writeWorkbook(TDataSet* ds, const QString& path, const QString& fields);
  void openSpreadsheet(const QString& path);
};
