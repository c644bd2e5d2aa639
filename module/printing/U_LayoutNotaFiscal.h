#pragma once
// "Layout Nota Fiscal": the report layouts of pre-printed invoices (a stored design per row of
// TAVRO_FIS.LAYOUT_NOTA_FISCAL, named by its description), their detail with the report
// designer over the invoice's pipelines, and the custom paper form the printing sets first.
#include <QString>

#include <memory>

#include "module/framework/C_DetailGrid5.h"
#include "module/framework/C_EntryGrid5.h"

class TDBEdit;
class TDBGrid;
class TQuery;
class TUpdateSQL;
class TDataSource;
class TButton;
class TppReport;
class TppDesigner;

class TF_LayoutNotaFiscalDetalhe : public TF_DetailGrid5 {
public:
  explicit TF_LayoutNotaFiscalDetalhe(TComponent* AOwner = nullptr);
  ~TF_LayoutNotaFiscalDetalhe() override;
  QString ClassName() const override { return QStringLiteral("TF_LayoutNotaFiscalDetalhe"); }

  void FormShow(TObject* Sender) override;
  void LigaDados(TDataSource* Linhas);
  void btnAbrirArquivoClick(TObject* Sender);
  // The designer's save: LAYOUT of the row, in a short transaction of its own.
  bool SalvaLayout();

  TDBEdit* DBEdit1;  // ID_LAYOUT_NOTA_FISCAL
  TDBEdit* DBEdit2;  // DESCRICAO
  TButton* btnAbrirArquivo;

  TQuery* Q_NotaFiscal;
  TQuery* Q_ItemNota;
  TQuery* Q_Imprime_Comprovante_Retencao;
  TQuery* Q_Layout;
  TDataSource* DS_NotaFiscal;
  TDataSource* DS_ItemNota;
  TDataSource* DS_Imprime_Comprovante_Retencao;
  std::unique_ptr<TppReport> ppReport;
  TppDesigner* ppDesigner = nullptr;  // while the designer is shown

private:
  struct Proprios;
  std::unique_ptr<Proprios> p_;
};


class TF_LayoutNotaFiscal : public TF_EntryGrid5 {
public:
  explicit TF_LayoutNotaFiscal(TComponent* AOwner = nullptr);
  ~TF_LayoutNotaFiscal() override;
  QString ClassName() const override { return QStringLiteral("TF_LayoutNotaFiscal"); }

  void FormCreate(TObject* Sender) override;
  void FormShow(TObject* Sender) override;
  void FormDestroy(TObject* Sender) override;
  void B_NovoClick(TObject* Sender) override;
  void B_AlteraClick(TObject* Sender) override;
  void B_ExcluiClick(TObject* Sender) override;

  // A paper form of that name, ax by ay centimetres, defined for the application's printer
  // and selected; an existing one of that name is replaced. Raises the service's message.
  void SetCustomForm(const QString& FormName, int ax, int ay);
  // The same on the named printer; the application's printer stays as it is unless it is
  // that one (empty: the application's printer, as above).
  void SetCustomForm(const QString& FormName, int ax, int ay, const QString& Impressora);

  TDBGrid* DBGrid1;
  TF_LayoutNotaFiscalDetalhe* F_LayoutNotaFiscalDetalhe = nullptr;
};

extern TF_LayoutNotaFiscal* F_LayoutNotaFiscal;

// The printer a new layout's design is made for.
inline const QString kImpressoraLayout = QStringLiteral("Epson LX-300");

// What the managers do before printing invoices on paper: the form created for the paper
// setting alone, "Custom" of 18 by 18 cm defined on the printer the invoices go to (empty: the
// application's), and freed.
void AtribuiPropriedadesImpressora(const QString& impressora);
