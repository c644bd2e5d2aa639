#pragma once
// The filter dialog of the older browses: the user composes a condition over the query's
// columns and an order, the dialog wraps the browse's initial statement with them and tests
// the result against the database before handing it back. This unit also holds how the
// filter dialogs write a typed value into a statement.
#include "platform/rtl/Variant.h"
#include "platform/ui/Forms.h"

#include <QString>
#include <memory>
#include <vector>

class TQuery;
class TField;
class TPageControl;
class TTabSheet;
class TListBox;
class TMemo;
class TSpeedButton;
class TCheckBox;
class TGroupBox;
class TLabel;
class TPanel;
class TToolBar;

// A parameter of the filtered query as the dialog saved it.
struct TParametroFiltro {
  Variant Valor;
  QString Nome;
  int Tipo = 0;  // TFieldType
};

class TF_FiltroGlobal : public TForm {
public:
  explicit TF_FiltroGlobal(TComponent* AOwner = nullptr);
  ~TF_FiltroGlobal() override;
  QString ClassName() const override { return QStringLiteral("TF_FiltroGlobal"); }

  // Prepares the dialog for MainTable. Hidden: runs the OK step and returns its statement
  // (a failed test ends the caller's operation silently after the box). Shown: the new
  // statement on OK, MainTable's statement unchanged on Cancel.
  QString Filtro(TQuery*& MainTable, bool Oculto);
  // One comparison of the selected field, asked for in an input box titled `titulo`.
  QString Expressao(const QString& titulo, const QString& operador);
  // 1 Iniciado, 2 Contendo, 3 Finalizado.
  QString ExpressaoLike(int opcao);

  void B_OKClick(TObject* Sender);
  void B_CancelaClick(TObject* Sender);
  void B_adicionaClick(TObject* Sender);
  void B_RemoveClick(TObject* Sender);

  TPanel* Panel_ToolBar = nullptr;
  TToolBar* ToolBar1 = nullptr;
  TSpeedButton* B_OK = nullptr;
  TSpeedButton* B_Cancela = nullptr;
  TPageControl* PageControl1 = nullptr;
  TTabSheet* TabSheet1 = nullptr;
  TTabSheet* TabSheet2 = nullptr;
  TListBox* ListFieldWhere = nullptr;
  TMemo* MemoWhere = nullptr;
  TSpeedButton* SpeedButton1 = nullptr;  // &Limpar
  TSpeedButton* SpeedButton2 = nullptr;  // &Restaurar
  TGroupBox* GroupBox1 = nullptr;        // Operadores
  TSpeedButton* B_Igual = nullptr;
  TSpeedButton* B_Diferente = nullptr;
  TSpeedButton* B_Menor = nullptr;
  TSpeedButton* B_Maior = nullptr;
  TSpeedButton* B_MenorIgual = nullptr;
  TSpeedButton* B_MaiorIgual = nullptr;
  TSpeedButton* B_Iniciado = nullptr;
  TSpeedButton* B_Contendo = nullptr;
  TSpeedButton* B_Finalizado = nullptr;
  TSpeedButton* B_Periodo = nullptr;
  TSpeedButton* B_E = nullptr;
  TSpeedButton* B_OU = nullptr;
  TSpeedButton* B_AbreParenteses = nullptr;
  TSpeedButton* B_FechaParenteses = nullptr;
  TListBox* ListFieldOrder = nullptr;
  TListBox* ListFieldOrderSelect = nullptr;
  TSpeedButton* B_adiciona = nullptr;
  TSpeedButton* B_Remove = nullptr;
  TCheckBox* ckDesc = nullptr;
  std::unique_ptr<TQuery> Query1;

  TQuery* MTable = nullptr;
  QString StrWhere;
  QString ResultCommand;
  std::vector<TParametroFiltro> ParametersValues;
  int ParametersCount = 0;
  QString SQL_MAINTABLE;
  QString CONDICAO_EXTRA;

private:
  TField* CampoSelecionado() const;
  void Acrescenta(const QString& texto);
  QString Comando(const QString& condicao, const QString& ordem, bool teste) const;
};

// How the filter dialogs write what the user typed into a statement: always as one literal
// of the column's kind, so a value never changes the statement's shape.
namespace filtro {

inline const QString MarcadorWhere = QStringLiteral("/* Clausula WHERE */");
inline const QString MarcadorOrderBy = QStringLiteral("/* Clausula ORDER BY */");

enum class Tipo { Texto, Numero, Data };
Tipo TipoDoCampo(const TField* campo);

// The value as a literal of that kind: text between quotes with quotes doubled, a number
// checked and written with a decimal point, a date "dd/mm/yyyy" read strictly and written
// as TO_DATE. False (and `literal` untouched) when the text is not a value of that kind.
bool Literal(Tipo tipo, const QString& valor, QString& literal);
// A list for IN: items separated by commas, each one quoted or bare, each turned into a
// literal of the kind. False when an item is not a value of that kind or the list is empty.
bool ListaLiteral(Tipo tipo, const QString& lista, QString& literal);
// Why the criterion typed in the memo cannot be one condition inside the wrapped statement
// (a statement separator, a comment, unbalanced quotes or parentheses); empty when it can.
QString ProblemaCriterio(const QString& criterio);
// A column name between double quotes, each double quote inside doubled.
QString Identificador(const QString& nome);

}  // namespace filtro
