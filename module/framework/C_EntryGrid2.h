#pragma once
// Base of the browse screens over a database grid: tool bar and menu, the user's rights on
// the screen, the filter dialog over the initial statement, the listing of the grid, Enter
// as the next-field key and the title sort. This unit also holds the title sort of every
// grid of the module, on the statement's text and on its lines.
//
// A descendant sets MainTable (and Grid or cxGridTV) in its constructor, binds the grid's
// title click to OnCliqueTitulo and calls DoCreate() last.
#include "platform/ui/Forms.h"

#include <QString>
#include <functional>

class TQuery;
class TDBGrid;
class TColumn;
class TPanel;
class TBevel;
class TToolBar;
class TToolButton;
class TSpeedButton;
class TPopupMenu;
class TMenuItem;
class TStringList;

// The tool strip, the menu and the settings both browse bases carry.
struct TEntryGridParts {
  TPopupMenu* PopupMenu1 = nullptr;
  TMenuItem* Novo1 = nullptr;
  TMenuItem* Altera1 = nullptr;
  TMenuItem* Exclui1 = nullptr;
  TMenuItem* Filtro1 = nullptr;
  TMenuItem* Imprime1 = nullptr;
  TMenuItem* Sair1 = nullptr;
  TPanel* Panel_ToolBar = nullptr;
  TToolBar* ToolBar1 = nullptr;
  TSpeedButton* B_Novo = nullptr;
  TSpeedButton* B_Altera = nullptr;
  TSpeedButton* B_Exclui = nullptr;
  TSpeedButton* B_Filtro = nullptr;
  TSpeedButton* B_Print = nullptr;
  TSpeedButton* B_Sair = nullptr;

  bool NO_Insert = false;
  bool NO_Update = false;
  bool NO_Delete = false;
  TObject* Report = nullptr;
  TDBGrid* Grid = nullptr;
  TDBGrid* cxGridTV = nullptr;
  TDBGrid* cxGridBandTV = nullptr;
  TStringList* ReportFields = nullptr;
  QString Log_Tavro;
};

class TF_EntryGrid2 : public TForm, public TEntryGridParts {
public:
  explicit TF_EntryGrid2(TComponent* AOwner = nullptr);
  ~TF_EntryGrid2() override;
  QString ClassName() const override { return QStringLiteral("TF_EntryGrid2"); }

  virtual void FormCreate(TObject* Sender);
  virtual void FormShow(TObject* Sender);
  virtual void FormDestroy(TObject* Sender);
  virtual void FormKeyPress(TObject* Sender, char16_t& Key);
  virtual void B_NovoClick(TObject* Sender);
  virtual void B_AlteraClick(TObject* Sender);
  virtual void B_ExcluiClick(TObject* Sender);
  virtual void B_SairClick(TObject* Sender);
  virtual void B_FiltroClick(TObject* Sender);
  virtual void B_PrintClick(TObject* Sender);

  void SetMaintableFiltro(TQuery* Query) { MainTableFiltro = Query; }
  QString GetCriterioFiltro() const { return ULTIMO_CRITERIO_Filtro; }
  QString GetSQLPrincipal() const { return SQL_INICIAL_Filtro; }
  // The last filter again with an extra condition, without showing the dialog.
  void AplicaFiltro(const QString& Condicao);
  // Reads the current row of MainTable again from the database, leaving nothing to write.
  void AtualizaValueFields(const QString& pChaveUnica);
  // Title sort with the direction toggling on repeated clicks of one title.
  void OnCliqueTitulo(TColumn* Column);

  TMenuItem* Permisses1 = nullptr;
  TPanel* Panel_TopToolBar = nullptr;
  TBevel* Bevel_Panel = nullptr;

  QString SQL_INICIAL_Filtro;
  QString ULTIMO_CRITERIO_Filtro;
  QString ULTIMO_ORDER_BY_Filtro;
  QString ULTIMA_CONDICAO_EXTRA;
  TQuery* MainTableFiltro = nullptr;
  TQuery* MainTable = nullptr;

private:
  void Filtra(const QString& condicao, bool oculto);
};

// Title sort of a grid that is not a browse's: cut at the ORDER BY marker or wrap.
void CliqueTituloGrid(TDBGrid*& Grid, TColumn* Column);

// What the browse bases, the detail bases and the consultation base share.
namespace ordemtitulo {

// The rights of the screen for the connected user.
struct Direitos {
  bool NoInsert = false, NoUpdate = false, NoDelete = false;
};
Direitos LeDireitos();

// Cuts the whole text just before the ORDER BY marker, or wraps it as a derived table, then
// appends the marker line and `ordem` ("ORDER BY ...").
void PorTexto(TStringList& sql, const QString& ordem);
// When to add the WHERE marker line before the order.
enum class Where { SeNaoHouver, NaPrimeiraOrdem };
// Drops the last ORDER BY marker line other than the first and every line after it, adds
// the WHERE marker as told, then the ORDER BY marker and `ordem`.
void PorLinhas(TStringList& sql, const QString& ordem, Where where);
// Rewrites the statement of `query` and opens it again, with the hourglass meanwhile.
void Reordena(TQuery& query, const std::function<void(TStringList&)>& reescreve);
// The query behind a grid (its data source's dataset), or nullptr.
TQuery* ConsultaDaGrade(const TDBGrid* grid);
// The field of the grid's current column.
QString CampoFocado(const TDBGrid* grid);

}  // namespace ordemtitulo
