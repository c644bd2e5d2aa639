#pragma once
// The incoming-invoices browse, the module's first screen: the closed, cancelled and denied
// invoices of a company and period, the checks of every post of an invoice row and the
// doors to the e-document manager, correction letters, events, history and DANFE export.
// Its Q_Nota_Entrada is the row the header and item editors work on.
#include "module/framework/C_EntryGrid2.h"

#include <QString>

#include <memory>

class TQuery;
class TUpdateSQL;
class TStoredProc;
class TDataSet;
class TDataSource;
class TDBGrid;
class TDBLookupComboBox;
class TMaskEdit;
class TCheckBox;
class TLabel;
class TPanel;
class TButton;
class TSpeedButton;
class TMenuItem;
class TPopupMenu;
class TF_NotasEntradaDetalhe;
class Variant;
struct TCellLook;

class TF_NotasEntrada : public TF_EntryGrid2 {
public:
  explicit TF_NotasEntrada(TComponent* AOwner = nullptr);
  ~TF_NotasEntrada() override;
  QString ClassName() const override { return QStringLiteral("TF_NotasEntrada"); }

  void FormCreate(TObject* Sender) override;
  void FormShow(TObject* Sender) override;
  void FormDestroy(TObject* Sender) override;
  void B_AlteraClick(TObject* Sender) override;
  void B_ExcluiClick(TObject* Sender) override;
  void B_FiltroClick(TObject* Sender) override;
  void B_PrintClick(TObject* Sender) override;

  void b_executaClick(TObject* Sender);
  void Q_Nota_EntradaBeforeOpen(TDataSet* DataSet);
  void qryGridBeforeOpen(TDataSet* DataSet);
  void Q_Nota_EntradaAfterOpen(TDataSet* DataSet);
  void Q_Nota_EntradaBeforePost(TDataSet* DataSet);
  void Q_Nota_EntradaAfterPost(TDataSet* DataSet);
  void Q_ObservacoesAfterPost(TDataSet* DataSet);
  void BtneDocClick(TObject* Sender);
  void btnCartaCorrecaoClick(TObject* Sender);
  void btnEventosClick(TObject* Sender);
  void btnHistoricoClick(TObject* Sender);
  void btnExportarClick(TObject* Sender);
  void btnVisualizarClick(TObject* Sender);
  void btnSelecionarTodosClick(TObject* Sender);
  void btnDesmarcarTodosClick(TObject* Sender);
  void btnInverterSelecaoClick(TObject* Sender);
  void AtivarFiltros1Click(TObject* Sender);
  void DesativarFiltrosDinmicos1Click(TObject* Sender);

  // Datasets of the invoice being worked on; the header and item editors read them.
  TQuery* Q_Nota_Entrada = nullptr;
  TUpdateSQL* Upd_Nota_Entrada = nullptr;
  TDataSource* DS_Nota_Entrada = nullptr;
  TQuery* qryGrid = nullptr;
  TUpdateSQL* updGrid = nullptr;
  TDataSource* dsGrid = nullptr;
  TQuery* Q_Observacoes = nullptr;
  TUpdateSQL* Update_Observacoes = nullptr;
  TDataSource* DS_Observacoes = nullptr;
  TQuery* Q_Empresa = nullptr;
  TDataSource* DS_Empresa = nullptr;
  TQuery* Q_Categoria = nullptr;
  TQuery* Q_ConfigTavro = nullptr;
  TQuery* Q_NotaEntradaParametro = nullptr;
  TQuery* Q_ParametrosNFe = nullptr;
  TStoredProc* SP_DESCRICAO_SITUACAO_TELAS = nullptr;

  TPanel* PanelFiltro = nullptr;
  TLabel* LabelEmpresa = nullptr;
  TDBLookupComboBox* Combo_Empresa = nullptr;
  TLabel* LabelPeriodo = nullptr;
  TMaskEdit* AdrockDateTimeEdit1 = nullptr;
  TMaskEdit* AdrockDateTimeEdit2 = nullptr;
  TButton* b_executa = nullptr;
  TLabel* LabelSituacao = nullptr;
  TCheckBox* CkbFechadas = nullptr;
  TCheckBox* CkbCanceladas = nullptr;
  TCheckBox* CkbDenegadas = nullptr;
  TDBGrid* gridNotas = nullptr;
  TDBGrid* cxDBTNotas = nullptr;  // the grid's view is the grid itself
  TPanel* PanelBotoes = nullptr;
  TButton* btnSelecionarTodos = nullptr;
  TButton* btnDesmarcarTodos = nullptr;
  TButton* btnInverterSelecao = nullptr;
  TSpeedButton* BtneDoc = nullptr;
  TSpeedButton* btnCartaCorrecao = nullptr;
  TSpeedButton* btnHistorico = nullptr;
  TSpeedButton* btnEventos = nullptr;
  TSpeedButton* btnExportar = nullptr;
  TSpeedButton* btnVisualizar = nullptr;
  TMenuItem* eDoc1 = nullptr;
  TMenuItem* CartaCorreo1 = nullptr;
  TMenuItem* Histrico1 = nullptr;
  TMenuItem* ExecutaConsulta1 = nullptr;
  TPopupMenu* PopupGrid = nullptr;
  TMenuItem* AtivarFiltros1 = nullptr;
  TMenuItem* DesativarFiltrosDinmicos1 = nullptr;

  // The browse statement, as both queries run it.
  static QString TextoConsulta();

private:
  // Puts the main query on the list's invoice; false when the list shows none (no row, or the
  // filter row hides the current one).
  bool LocalizaSelecionada();
  bool LinhaVisivel() const;
  int ContarSelecionadas();
  bool PossuiHistorico(const Variant& SequencialNota);
  void InverterSelecao();
  void MarcarSelecao(int Modo);
  void AtivarFiltrosDinamicos(bool Ativa);
  void ExportarSelecionadas(bool Visualizar);
  int EmpresaDoFiltro() const;
  void BindFiltro(TQuery* q);
  void CorDaCelula(TColumn* Column, bool Selected, TCellLook& Look);
  // Title click with the dynamic filters on: the grid's rows in that column's order.
  void OrdenaPelaColuna(TColumn* Column);
  bool filtrosDinamicos_ = false;
  struct Proprios;
  std::unique_ptr<Proprios> proprios_;
};

extern TF_NotasEntrada* F_NotasEntrada;
