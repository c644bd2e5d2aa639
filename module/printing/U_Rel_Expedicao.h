#pragma once
// "Romaneio para Carregamento": the romaneios of a company and period in a coloured grid,
// the loading report of the selected ones (orders in loading order by embarkation place and
// package type, product summaries, slaughter lots), the summary of several romaneios, and
// the same loading information as plain text on a dot-matrix printer.
#include <QString>

#include <memory>

#include "module/framework/C_Print_Form.h"
#include "module/framework/U_Relatorio_Default.h"

class TQuery;
class TDataSource;
class TDBGrid;
class TDBLookupComboBox;
class TMaskEdit;
class TCheckBox;
class TLabel;
class TSpeedButton;
class TButton;
class TColumn;
class TppReport;
class TRDprint;
struct TCellLook;

namespace rpt {
struct Document;
}

class TF_Rel_Expedicao : public TF_Print_Form {
public:
  explicit TF_Rel_Expedicao(TComponent* AOwner = nullptr);
  ~TF_Rel_Expedicao() override;
  QString ClassName() const override { return QStringLiteral("TF_Rel_Expedicao"); }

  void FormShow(TObject* Sender) override;
  void carregaFShow(TObject* Sender);
  // codigo_empresa -1: company and period from the screen; otherwise from the arguments
  // (dates "dd/mm/yyyy").
  void executaPesquisa(TObject* Sender, int codigo_empresa, const QString& dt_ini, const QString& dt_fim);
  void b_executaClick(TObject* Sender);
  void combo_empresasClick(TObject* Sender);
  void b_selecionaClick(TObject* Sender);
  // The report run (click of B_Visualiza; from B_Imprime with the print dialog first).
  void B_ImprimeClick(TObject* Sender) override;
  void SpeedButton1Click(TObject* Sender);
  void DBGrid1DrawColumnCell(TColumn* Column, bool Selected, TCellLook& Look);
  void QRDestroi();

  // The report laid out over the current rows of Q_Relatorio (what the preview shows).
  rpt::Document MontaRelatorio();

  TLabel* Label1;
  TDBLookupComboBox* combo_empresas;
  TLabel* Label2;
  TMaskEdit* AdrockDateTimeEdit1;
  TLabel* Label3;
  TMaskEdit* AdrockDateTimeEdit2;
  TSpeedButton* b_executa;
  TCheckBox* CheckBox1;
  TCheckBox* CheckBox2;
  TCheckBox* cbxResumoLinha;
  TCheckBox* chkOrdenarResumo;
  TCheckBox* chkPreferenciasLinha;
  TCheckBox* CHK_ImprimirPorPedido;
  TDBGrid* DBGrid1;
  TSpeedButton* b_seleciona;
  TSpeedButton* SpeedButton1;

  TQuery* Q_Empresa;
  TQuery* Q_Romaneio;
  TQuery* Q_Relatorio;
  TQuery* Q_ResumoLocalEmbarque;
  TQuery* Q_ResumoDataProducao;
  TQuery* Q_ResumoAbate;
  TDataSource* DS_Empresa;
  TDataSource* DS_Romaneio;
  TppReport* ppRpt_Romaneio_Carregamento;
  TRDprint* RDprint1;

  QString sql_original;
  QString TextoSQL;
  int habilitaPEPS = 0;
  int pedidoExpedido = 0;
  QString clausula_in;

private:
  struct Proprios;
  std::unique_ptr<Proprios> p_;
  void desenhaRelatorio();
  bool preparaSelecao();
  void abreRelatorio();
  void imprimeMatricial();
  friend struct RelatorioEventos;
};

// "Resumo por Produto" of several romaneios: boxes and pieces by product with their
// restricted part, their grand total and, optionally, boxes and pieces by product line.
class TF_Relatorio_Resumo_Expedicao : public TF_Relatorio_Default {
public:
  explicit TF_Relatorio_Resumo_Expedicao(TComponent* AOwner = nullptr);
  ~TF_Relatorio_Resumo_Expedicao() override;
  QString ClassName() const override { return QStringLiteral("TF_Relatorio_Resumo_Expedicao"); }

  // Opens the queries for the romaneios under IN-list key 0 and lays the summary out.
  void Prepara(const QString& clausula_in, bool resumoLinha);
  void QRBand6AfterPrint();
  void QRBand8BeforePrint(rpt::Band& band);
  void QRChildBand1BeforePrint(rpt::Band& band);
  void QRChildBand2BeforePrint(rpt::Band& band);

  TQuery* Q_ProdutoCaixa;
  TQuery* Q_ProdutoPeca;
  TQuery* Q_LinhaCaixa;
  TQuery* Q_LinhaPeca;
  QString clausula_in;
  bool resumoLinha = false;

private:
  struct Proprios;
  std::unique_ptr<Proprios> p_;
};

extern TF_Rel_Expedicao* F_Rel_Expedicao;
extern TF_Relatorio_Resumo_Expedicao* F_Relatorio_Resumo_Expedicao;
