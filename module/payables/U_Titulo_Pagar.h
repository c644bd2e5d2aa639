#pragma once
// The payable-titles browse: the titles of the permitted companies and species by state, a
// one-line search, listing and receipts; its Q_TituloPagar is the row the title's detail
// and the incoming-invoice header work on, and its handlers are the rules every stored
// title passes.
#include "module/framework/C_EntryGrid2.h"

#include <QString>

#include <memory>

class TQuery;
class TUpdateSQL;
class TDataSet;
class TDataSource;
class TDBGrid;
class TDBLookupComboBox;
class TComboBox;
class TEdit;
class TRadioButton;
class TCheckBox;
class TLabel;
class TPanel;
class TButton;
class TSpeedButton;
struct TCellLook;
class TppReport;

class TF_Titulo_Pagar : public TF_EntryGrid2 {
public:
  explicit TF_Titulo_Pagar(TComponent* AOwner = nullptr);
  ~TF_Titulo_Pagar() override;
  QString ClassName() const override { return QStringLiteral("TF_Titulo_Pagar"); }

  void FormCreate(TObject* Sender) override;
  void FormShow(TObject* Sender) override;
  void FormDestroy(TObject* Sender) override;
  void B_NovoClick(TObject* Sender) override;
  void B_AlteraClick(TObject* Sender) override;
  void B_ExcluiClick(TObject* Sender) override;
  void B_PrintClick(TObject* Sender) override;
  void FormKeyPress(TObject* Sender, char16_t& Key) override;

  void B_PesquisaClick(TObject* Sender);
  void B_ReciboClick(TObject* Sender);
  void Combo_EmpresaCloseUp(TObject* Sender);
  void ComboBox1Change(TObject* Sender);
  void CheckBox2Click(TObject* Sender);
  void CheckBox4Click(TObject* Sender);

  // Handlers of Q_TituloPagar: the filter before every open and the title's rules.
  void Q_TituloPagarBeforeOpen(TDataSet* DataSet);
  void Q_TituloPagarAfterOpen(TDataSet* DataSet);
  void Q_TituloPagarAfterInsert(TDataSet* DataSet);
  void Q_TituloPagarBeforePost(TDataSet* DataSet);
  void Q_TituloPagarAfterPost(TDataSet* DataSet);
  void Q_TituloPagarAfterEdit(TDataSet* DataSet);
  void Q_TituloPagarBeforeDelete(TDataSet* DataSet);
  void Q_TituloPagarAfterScroll(TDataSet* DataSet);
  // True while DataSet inserts a manual title ("D") and manual issue dates are limited.
  bool habilitarDataEmissao(TDataSet* DataSet);

  // 1 while an incoming invoice creates a title through this browse.
  int titulo = 0;
  // "O" until the screen is shown, then "T".
  QString v_origem;
  // The statement as loaded; every search starts from it.
  QString sql_titulo_pagar;

  TQuery* Q_Empresa = nullptr;
  TDataSource* DS_Empresa = nullptr;
  TQuery* Q_TituloPagar = nullptr;
  TDataSource* DS_TituloPagar = nullptr;
  TUpdateSQL* UpdateSQL1 = nullptr;
  TQuery* Q_BloqueiaAlteracaoTitulo = nullptr;
  TQuery* Q_Ocorrencias = nullptr;
  TQuery* Q_ValidaEmpresa = nullptr;

  TPanel* Panel_Pesquisa = nullptr;
  TLabel* Label_Empresa = nullptr;
  TDBLookupComboBox* Combo_Empresa = nullptr;
  TComboBox* ComboBox1 = nullptr;
  TComboBox* ComboBox2 = nullptr;
  TEdit* Word_Search = nullptr;
  TRadioButton* RadioMaiuscula = nullptr;
  TRadioButton* RadioMinuscula = nullptr;
  TRadioButton* RadioIdentico = nullptr;
  TButton* B_Pesquisa = nullptr;
  TCheckBox* CheckBox1 = nullptr;
  TCheckBox* CheckBox2 = nullptr;
  TCheckBox* CheckBox3 = nullptr;
  TCheckBox* CheckBox4 = nullptr;
  TSpeedButton* B_Recibo = nullptr;
  TDBGrid* DBGrid1 = nullptr;
  // The listing of the browse's rows.
  TppReport* ppRelatorio = nullptr;

  // The browse's statement as the form holds it.
  static QString TextoConsulta();
  // The modify statement of the title.
  static QString TextoAlteracao();

private:
  void CorDaCelula(TColumn* Column, bool Selected, TCellLook& Look);
  void ParametrosDeEstado();
  void LiberaFormularios();
  int EmpresaEscolhida() const;
  struct Proprios;
  std::unique_ptr<Proprios> proprios_;
};

extern TF_Titulo_Pagar* F_Titulo_Pagar;
