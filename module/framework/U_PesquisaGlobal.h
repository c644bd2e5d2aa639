#pragma once
// Search dialog, created once at start-up and reused by every screen. This unit also holds
// what the search dialogs share: the search style, the statement markers, the condition text
// and the grid-title ordering of a database grid.
#include "platform/rtl/Variant.h"
#include "platform/ui/Forms.h"

#include <QString>
#include <memory>
#include <vector>

class TQuery;
class TDataSource;
class TDBGrid;
class TColumn;
class TPanel;
class TEdit;
class TLabel;
class TSpeedButton;
class TRadioButton;
class TComboBox;
class TPopupMenu;
class TMenuItem;
class TStringList;

enum pgStyle { pgSingle, pgWordSearch };

// The tool strip, search panel, grid and menus every search dialog has.
struct TPesquisaParts {
  TPanel* Panel_ToolBar = nullptr;
  TSpeedButton* B_OK = nullptr;
  TSpeedButton* B_Cancela = nullptr;
  TSpeedButton* B_Tabela = nullptr;
  TPanel* Panel1 = nullptr;
  TEdit* Word_Search = nullptr;
  TLabel* Label1 = nullptr;
  TDBGrid* DBGrid1 = nullptr;
  TPopupMenu* PopupMenu1 = nullptr;
  TMenuItem* Pesquisar1 = nullptr;
  TMenuItem* OK1 = nullptr;
  TMenuItem* Cancela1 = nullptr;
  TPopupMenu* PopupMenu2 = nullptr;
  TMenuItem* Localizar1 = nullptr;
};

class TF_PesquisaGlobal : public TForm, public TPesquisaParts {
public:
  explicit TF_PesquisaGlobal(TComponent* AOwner = nullptr);
  ~TF_PesquisaGlobal() override;
  QString ClassName() const override { return QStringLiteral("TF_PesquisaGlobal"); }

  // The caller sets Query's SQL (using :WordSearch in a LIKE test when WordSearch is true),
  // ResultField and WordSearch. Returns column ResultField of the chosen row, Null on cancel.
  Variant Open();
  // Column `index` (1-based) of the row chosen last.
  Variant GetResults(int index) const;

  std::unique_ptr<TQuery> Query;
  std::unique_ptr<TDataSource> DataSource1;
  TSpeedButton* B_Pesquisa = nullptr;
  TRadioButton* RadioConteudo = nullptr;
  TRadioButton* RadioIniciado = nullptr;
  TRadioButton* RadioFinalizado = nullptr;

  int ResultField = 1;
  bool WordSearch = false;
  std::vector<Variant> Results;

  void B_PesquisaClick(TObject* Sender);
  void FormShow(TObject* Sender);
};

extern TF_PesquisaGlobal* F_PesquisaGlobal;

// Orders the query behind a database grid by the clicked column; repeated clicks on one
// title alternate ascending and descending.
void OrdenaGridPeloTitulo(TDBGrid*& Grid, TColumn* Column);

// The body of the dialogs that take a statement and wrap it: toolbar, search panel with the
// field, the operator and the case choice, and the read-only grid of the rows.
class TPesquisaSql : public TForm, public TPesquisaParts {
public:
  ~TPesquisaSql() override;

  // The condition text for an operator word and a value.
  QString Predicado(const QString& operador, const QString& valor) const;

  std::unique_ptr<TQuery> Query;
  std::unique_ptr<TDataSource> DataSource1;
  TLabel* Label2 = nullptr;
  TComboBox* ComboBox1 = nullptr;
  TComboBox* ComboBox2 = nullptr;
  TRadioButton* RadioMaiuscula = nullptr;
  TRadioButton* RadioMinuscula = nullptr;
  TRadioButton* RadioIdentico = nullptr;

protected:
  // `localiza`: the search button is B_Localiza "&Localizar", enabled only while a text is typed.
  TPesquisaSql(TComponent* AOwner, const QString& name, const QStringList& operadores, bool localiza);
  // The search of the dialog (the search button's click).
  virtual void Pesquisa() = 0;
  // The WHERE line for the chosen field, operator, case and the typed text.
  QString LinhaWhereEscolhida() const;
  // Opens the query after its statement changed.
  virtual void Reabre();
  // Clears the statement and puts the caller's `sql` between `abre` and `fecha`, then the
  // WHERE and ORDER BY marker lines.
  void EmbrulhaSql(const QString& sql, const QString& abre, const QString& fecha);
  // Shows or hides the search panel and its menu item; shown, the field list is filled and
  // the field and operator (1-based) are pre-selected. Returns `visivel`.
  bool PreparaPainel(bool visivel, int campo, int operador);
  // Puts the chosen condition in the statement and opens it again.
  void AplicaCondicao();
  // Orders by the clicked title's column and opens again; nothing without a column.
  void OrdenaPeloTitulo(TColumn* Column);
  // Fills the field list with the query's columns.
  void PreencheCampos();
  // Column `coluna` (1-based) of the current row; Null when there is none.
  Variant ValorColuna(int coluna) const;
  // Selects item `item` (1-based) of a list, when it exists.
  static void SelecionaItem(TComboBox* combo, int item);
  TSpeedButton* botaoPesquisa_ = nullptr;
};

// What the search dialogs share.
namespace pesquisa {

inline const QString MarcadorWhere = QStringLiteral("/* Clausula WHERE */");
inline const QString MarcadorOrderBy = QStringLiteral("/* Clausula ORDER BY */");

enum class Caixa { Maiusculas, Minusculas, Identico };

// The value as an SQL text literal: between single quotes, each quote inside doubled.
QString Literal(const QString& valor);
// A column name between double quotes, each double quote inside doubled.
QString Identificador(const QString& nome);
// The condition for an operator word ("Contendo", "Iniciado", "Finalizado", "=", "<", "<=",
// ">", ">=", "<>") and the typed value; any other word raises.
QString Predicado(const QString& operador, const QString& valor);
// "WHERE " + the column as the case mode compares it + the condition.
QString LinhaWhere(const QString& campo, const QString& operador, const QString& valor, Caixa caixa);
// Puts `linhaWhere` in place of the current condition between the two marker lines.
void TrocaCondicao(TStringList& sql, const QString& linhaWhere);
// Drops the current order and orders by the column, ascending.
void TrocaOrdem(TStringList& sql, const QString& campo);
// The caller's statement as lines (its own line breaks kept).
void AdicionaLinhas(TStringList& sql, const QString& texto);

// The hourglass while it lives.
class Ampulheta {
public:
  Ampulheta();
  ~Ampulheta();
  Ampulheta(const Ampulheta&) = delete;
  Ampulheta& operator=(const Ampulheta&) = delete;

private:
  int anterior_;
};

}  // namespace pesquisa
