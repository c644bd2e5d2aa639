#pragma once
// The bank registry: the browse of the banks, the bank's detail with its electronic-payment
// settings, cheque positions, bar-code types, statement texts and financial products, the
// cheque-position dialogs and the statement-text editor.
#include "module/framework/C_DetailGrid2.h"
#include "module/framework/C_EntryGrid2.h"
#include "module/framework/C_SingleForm.h"

#include <memory>

class TQuery;
class TUpdateSQL;
class TDataSet;
class TDataSource;
class TDBGrid;
class TDBEdit;
class TDBText;
class TDBCheckBox;
class TDBComboBox;
class TDBRadioGroup;
class TPageControl;
class TTabSheet;
class TPanel;
class TLabel;
class TButton;
class TColumn;
struct TCellLook;

class TF_Banco : public TF_EntryGrid2 {
public:
  explicit TF_Banco(TComponent* AOwner = nullptr);
  ~TF_Banco() override;
  QString ClassName() const override { return QStringLiteral("TF_Banco"); }

  void FormCreate(TObject* Sender) override;
  void FormDestroy(TObject* Sender) override;
  void B_NovoClick(TObject* Sender) override;
  void B_AlteraClick(TObject* Sender) override;
  void B_ExcluiClick(TObject* Sender) override;

  void Q_BancoAfterInsert(TDataSet* DataSet);
  void Q_BancoBeforePost(TDataSet* DataSet);

  TQuery* Q_Banco = nullptr;
  TDataSource* DS_Banco = nullptr;
  TUpdateSQL* UpdateSQL1 = nullptr;
  TDBGrid* DBGrid1 = nullptr;

  // The browse's statement and the three writes of the bank row.
  static QString TextoConsulta();
  static QString TextoAlteracao();
  static QString TextoInsercao();

private:
  struct Proprios;
  std::unique_ptr<Proprios> proprios_;
};

class TF_Banco_Detalhe : public TF_DetailGrid2 {
public:
  explicit TF_Banco_Detalhe(TComponent* AOwner = nullptr);
  ~TF_Banco_Detalhe() override;
  QString ClassName() const override { return QStringLiteral("TF_Banco_Detalhe"); }

  // Binds the header and the pages to the browse's bank row.
  void LigaDados(TDataSource* banco);

  void FormCreate(TObject* Sender) override;
  void FormShow(TObject* Sender) override;

  // True when the bank has homologated bank-slip accounts, its own or correspondent ones.
  static bool PossuiContaHomologada(const Variant& codigoBanco);

  void DBEdit1Exit(TObject* Sender);
  void DBEdit_ISPBKeyPress(TObject* Sender, char16_t& Key);
  void B_ChequeClick(int dialogo);

  // The three child grids.
  void B_TipoClick(TObject* Sender);
  void B_ExcluiTipoClick(TObject* Sender);
  void B_CopiaTipoClick(TObject* Sender);
  void B_HistoricoClick(TObject* Sender);
  void B_AdicionaProdutoClick(TObject* Sender);
  void B_ExcluiProdutoClick(TObject* Sender);

  void Q_TipoCodBarAfterInsert(TDataSet* DataSet);
  void Q_TipoCodBarBeforePost(TDataSet* DataSet);
  void Q_HistConcBancoAfterInsert(TDataSet* DataSet);
  void Q_HistConcBancoBeforePost(TDataSet* DataSet);

  TPanel* PanelCabecalho = nullptr;
  TDBEdit* DBEdit1 = nullptr;  // CODIGO_BANCO
  TDBEdit* DBEdit2 = nullptr;  // NOME
  TDBEdit* DBEdit3 = nullptr;  // HOME_PAGE
  TDBCheckBox* DBCheckBox1 = nullptr;  // BANCO_CORRESPONDENTE
  TPageControl* PageControl1 = nullptr;
  TTabSheet* TabPagamento = nullptr;
  TTabSheet* TabCheque = nullptr;
  TTabSheet* TabTipoCodBar = nullptr;
  TTabSheet* TabExtrato = nullptr;
  TTabSheet* TabProduto = nullptr;
  TDBEdit* DBEdit_Remessa = nullptr;
  TDBEdit* DBEdit_Retorno = nullptr;
  TDBComboBox* DBComboBox_Leiaute = nullptr;
  TDBEdit* DBEdit_ISPB = nullptr;
  TDBEdit* DBEdit_VersaoArquivo = nullptr;
  TDBEdit* DBEdit_VersaoLote = nullptr;
  TDBEdit* DBEdit_Densidade = nullptr;
  TDBEdit* DBEdit_NumeroInicial = nullptr;
  TButton* B_Cheque[7] = {};
  TDBEdit* DBEdit_QtdeCheques = nullptr;
  TDBEdit* DBEdit_QtdeLinhas = nullptr;
  TDBEdit* DBEdit_Largura = nullptr;
  TDBEdit* DBEdit_DigitoImpressora = nullptr;

  TDBGrid* DBGrid_TipoCodBar = nullptr;
  TSpeedButton* B_AdicionaTipo = nullptr;
  TSpeedButton* B_ModificaTipo = nullptr;
  TSpeedButton* B_ExcluiTipo = nullptr;
  TSpeedButton* B_CopiaTipo = nullptr;
  TPopupMenu* PopupMenuTipo = nullptr;
  TDBGrid* DBGrid_Extrato = nullptr;
  TSpeedButton* B_AdicionaHist = nullptr;
  TSpeedButton* B_ModificaHist = nullptr;
  TSpeedButton* B_ExcluiHist = nullptr;
  TPopupMenu* PopupMenuHist = nullptr;
  TDBGrid* DBGrid_Produto = nullptr;
  TSpeedButton* B_AdicionaProduto = nullptr;
  TSpeedButton* B_ExcluiProduto = nullptr;

  TQuery* Q_TipoCodBar = nullptr;
  TQuery* Q_HistConcBanco = nullptr;
  TQuery* Q_ProdutoFinanceiro = nullptr;
  TDataSource* DS_TipoCodBar = nullptr;
  TDataSource* DS_HistConcBanco = nullptr;
  TDataSource* DS_ProdutoFinanceiro = nullptr;

private:
  // The bank row is stored and left in edit before a child row refers to it.
  void GravaBanco();
  void EditaBanco();
  void TravaChave(bool trava);
  void AbreFilhos();
  void CorTipo(TColumn* Column, bool Selected, TCellLook& Look);
  TDataSource* banco_ = nullptr;
  struct Proprios;
  std::unique_ptr<Proprios> proprios_;
};

// One cheque-position dialog: line and column of one printed item, and for the year and the
// due date one more field.
class TF_Detalhe_Banco_Cheque : public TF_Single_Form {
public:
  enum TItem { Valores, Extenso, Extenso2, Nominal, Data, Ano, Vencimento };
  TF_Detalhe_Banco_Cheque(TComponent* AOwner, TItem item, TDataSource* banco);
  // The class of each item's dialog, TF_Detalhe_Banco_Cheque_Valores to ..._Vencimento.
  QString ClassName() const override;

  void FormShow(TObject* Sender) override;
  void B_SairClick(TObject* Sender) override;

  TItem Item;
  TDBEdit* DBEditLinha = nullptr;
  TDBEdit* DBEditColuna = nullptr;
  TDBRadioGroup* DBRadioGroupAno = nullptr;  // ANO_QUANTIDADE_CASAS
  TDBEdit* DBEditDescricao = nullptr;    // DESCRICAO_VENCIMENTO
};

class TF_Banco_Detalhe_Extrato_Bancario : public TF_DetailGrid2 {
public:
  explicit TF_Banco_Detalhe_Extrato_Bancario(TComponent* AOwner = nullptr);
  QString ClassName() const override { return QStringLiteral("TF_Banco_Detalhe_Extrato_Bancario"); }

  void LigaDados(TDataSource* historicos);
  void FormShow(TObject* Sender) override;
  void Novo() override;

  // `credito`: the credit code's edit, else the debit code's.
  void CodigoExit(bool credito);
  void PesquisaClick(bool credito);

  TDBEdit* DBEditDescricao = nullptr;
  TDBEdit* DBEditCredito = nullptr;
  TSpeedButton* B_PesquisaCredito = nullptr;
  TDBText* DBTextCredito = nullptr;
  TDBEdit* DBEditDebito = nullptr;
  TSpeedButton* B_PesquisaDebito = nullptr;
  TDBText* DBTextDebito = nullptr;
  TDBCheckBox* DBCheckBoxAtualiza = nullptr;
  TDBRadioGroup* DBRadioGroupForma = nullptr;
};

extern TF_Banco* F_Banco;
extern TF_Banco_Detalhe* F_Banco_Detalhe;
extern TF_Banco_Detalhe_Extrato_Bancario* F_Banco_Detalhe_Extrato_Bancario;

// Creates the bank registry into F_Banco, shows it modally and releases it.
void AbreCadastroBancos();
