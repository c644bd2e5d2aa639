#pragma once
// Base of the newer browse screens: its own cached query MainTable, buttons that follow the
// rights and whether there are rows, the criteria-grid filter whose rows live until the form
// closes, the listing of the grid and the title sort of database and toolkit grids.
//
// A descendant sets MainTable's statement (and Grid or cxGridTV) in its constructor and
// calls DoCreate() last.
#include "module/framework/C_EntryGrid2.h"
#include "platform/ui/Forms.h"

#include <map>
#include <memory>

class TQuery;
class TUpdateSQL;
class TDataSource;
class TDBGrid;
class TColumn;
class TPanel;
class TBevel;
class TToolBar;
class TSpeedButton;
class TPopupMenu;
class TMenuItem;
class TStringList;
class TF_FiltroGlobal2;

class TF_EntryGrid5 : public TForm, public TEntryGridParts {
public:
  explicit TF_EntryGrid5(TComponent* AOwner = nullptr);
  ~TF_EntryGrid5() override;
  QString ClassName() const override { return QStringLiteral("TF_EntryGrid5"); }

  virtual void FormCreate(TObject* Sender);
  virtual void FormShow(TObject* Sender);
  virtual void FormClose(TObject* Sender, TCloseAction& Action);
  virtual void FormDestroy(TObject* Sender);
  virtual void FormKeyPress(TObject* Sender, char16_t& Key);
  virtual void MainTableAfterOpen();
  virtual void MainTableAfterPost();
  virtual void MainTableAfterDelete();
  virtual void B_NovoClick(TObject* Sender);
  virtual void B_AlteraClick(TObject* Sender);
  virtual void B_ExcluiClick(TObject* Sender);
  virtual void B_LocalizaClick(TObject* Sender);
  virtual void B_SairClick(TObject* Sender);
  virtual void B_FiltroClick(TObject* Sender);
  virtual void B_PrintClick(TObject* Sender);
  void Ativa_Desativa_Botoes();

  // Title sort of a database grid of the form, always ascending.
  void CliqueTitulo(TColumn* Column);
  // Title sort of a toolkit view by its focused column, in that column's sort order
  // (the click changes it as the toolkit does).
  void CliqueTituloCxGrid(TDBGrid* pGrid, TColumn* Column);

  std::unique_ptr<TQuery> MainTable;
  std::unique_ptr<TUpdateSQL> UPD_MainTable;
  std::unique_ptr<TDataSource> DS_MainTable;
  std::unique_ptr<TQuery> Q_Criterio_Filtro2;
  std::unique_ptr<TUpdateSQL> Upd_Criterio;

  TSpeedButton* B_Localiza = nullptr;
  TSpeedButton* B_Pesquisa_Principal = nullptr;

  TF_FiltroGlobal2* F_FiltroGlobal2 = nullptr;

  // The form's translated text of the listing title ("Listagem " in Portuguese).
  static QString IDS_0(int idioma = 1);

private:
  // The toolkit's sort order of a view's column after a click: a first click sorts it
  // ascending, a further click on the same column flips it; another column starts ascending.
  bool AlternaOrdem(TDBGrid* view, int coluna);
  struct OrdemVisao {
    int coluna = -1;
    bool ascendente = true;
  };
  std::map<TDBGrid*, OrdemVisao> ordens_;
};
