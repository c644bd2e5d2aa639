#pragma once
// Multi-select search dialog; freed with the application object, not by LibExit.
#include "module/framework/U_PesquisaGlobal.h"

class TCheckBox;
class TButton;

// The search settings of TF_PesquisaGlobal5Report; a new record holds the reset values.
struct TParametrosPesquisa {
  QString Sql;
  Variant ResultField = 1;      // multi-select: column of the ticked rows, counted from 0
  Variant DefaultField = 2;     // 1-based item of the field list
  Variant DefaultOperator = 3;  // 1-based item of the operator list
  QString nomeCampoAtivo;       // column holding 1 (active) or 0 (inactive); empty: none
  pgStyle Style = pgWordSearch;
  bool utilizaMultiplasSelecao = false;
  bool EscondeCheckAtivoInativo = false;
};

class TF_PesquisaGlobal5Report : public TPesquisaSql {
public:
  explicit TF_PesquisaGlobal5Report(TComponent* AOwner = nullptr);
  QString ClassName() const override { return QStringLiteral("TF_PesquisaGlobal5Report"); }

  // Shows the rows of parametrosPesquisa.Sql. On OK a new list of texts (see the settings);
  // nullptr on cancel or on any error. The settings are reset however it ends.
  std::unique_ptr<TStringList> Open();

  TParametrosPesquisa parametrosPesquisa;

  TDBGrid* cxGrid1 = nullptr;  // the dialog's grid (DBGrid1 of the base)
  TColumn* grdColunSelecionado = nullptr;
  std::vector<TColumn*> grdColunas;  // the nine data columns
  TColumn* grdAtivo = nullptr;
  TSpeedButton* B_Localiza = nullptr;
  TPanel* pnlAtivo = nullptr;
  TCheckBox* chkAtivos = nullptr;
  TCheckBox* chkInativos = nullptr;
  TPanel* pnlMultiplasSelecao = nullptr;
  TButton* b_SelecionarTodos = nullptr;
  TButton* b_DesmarcarTodos = nullptr;
  TButton* b_InverterSelecao = nullptr;

  void B_LocalizaClick(TObject* Sender);
  void FormShow(TObject* Sender);

protected:
  void Pesquisa() override { B_LocalizaClick(this); }

private:
  void montaSql();
  void ligaColunas();
  // Sets SEL of every row: 1, 0, or -1 for the opposite.
  void marca(int valor);
  std::unique_ptr<TStringList> resultado();
  bool mostrando_ = false;
};

extern TF_PesquisaGlobal5Report* F_PesquisaGlobal5Report;
