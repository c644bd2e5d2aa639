#pragma once
// Record editors: a detail form edits one row of a query that belongs to its owner (a
// browse's MainTable or another detail's item query) and saves it in one transaction of the
// owner's database, so the owner sees the change at once. The owner creates the form once
// and calls NovoRegistro, AlteraRegistro, ExcluiRegistro or ConsultaRegistro on its query.
// Descendants build their controls in the constructor and call DoCreate() last.
#include "platform/ui/Forms.h"

#include <functional>
#include <vector>

class TQuery;
class TPanel;
class TToolBar;
class TSpeedButton;
class TPopupMenu;
class TMenuItem;

// A control whose state the read-only pass changed. Entry 0 holds only the form's show
// handler; the bases read SavedObject, SavedClass, Enabled, ReadOnly and entry 0's OnShow.
struct TSavedObject {
  TComponent* SavedObject = nullptr;
  QString SavedClass;
  bool Enabled = false;
  bool ReadOnly = false;
  TNotifyEvent OnShow;
  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;
  TKeyEvent OnKeyDown;
};
// Room for entry 0 and 512 controls; it grows when a form has more.
using TSavedObjects = std::vector<TSavedObject>;

// Called inside the save transaction after the cached updates were applied: 0 after a save,
// 1 after a delete. Raising rolls the transaction back.
using TCommitEvent = std::function<void(int Operacao)>;
using TCancelEvent = std::function<void()>;

// The tool strip and menus of both record editors; PopupMenu2 goes on their item grids.
struct TDetailGridParts {
  TPopupMenu* PopupMenu1 = nullptr;
  TMenuItem* Novo1 = nullptr;
  TMenuItem* Grava1 = nullptr;
  TMenuItem* N1 = nullptr;
  TMenuItem* Sair1 = nullptr;
  TPopupMenu* PopupMenu2 = nullptr;
  TMenuItem* Adiciona1 = nullptr;
  TMenuItem* Modifica1 = nullptr;
  TMenuItem* Exclui1 = nullptr;
  TPanel* Panel_ToolBar = nullptr;
  TToolBar* ToolBar1 = nullptr;
  TSpeedButton* B_Novo = nullptr;
  TSpeedButton* B_Grava = nullptr;
  TSpeedButton* B_Sair = nullptr;
};

class TF_DetailGrid2 : public TForm, public TDetailGridParts {
public:
  explicit TF_DetailGrid2(TComponent* AOwner = nullptr);
  ~TF_DetailGrid2() override;
  QString ClassName() const override { return QStringLiteral("TF_DetailGrid2"); }

  // Reads the rights, undoes an earlier read-only pass, inserts a row and shows the form;
  // the row is cancelled afterwards when it was not saved.
  void NovoRegistro(TQuery*& MTable);
  // Edits the current row; without the update right the form opens read-only.
  void AlteraRegistro(TQuery*& MTable);
  // Asks, then deletes the current row in a transaction; the form is not shown.
  void ExcluiRegistro(TQuery*& MTable);
  // Shows the current row with saving and inserting disabled.
  void ConsultaRegistro(TQuery*& MTable);

  virtual void Novo();
  void Altera();
  // Post, apply, OnCommit and commit in one transaction (the owner's when it has one open);
  // on failure rolls back, puts the row back in edit with the user's values and raises.
  virtual void Grava();
  void Cancela();
  // Runs the exit handler of the focused data edit once, so its checks come before the post.
  void ExecutaOnExit();

  virtual void B_NovoClick(TObject* Sender);
  virtual void B_GravaClick(TObject* Sender);
  virtual void B_SairClick(TObject* Sender);
  virtual void Novo1Click(TObject* Sender);
  virtual void Grava1Click(TObject* Sender);
  virtual void Sair1Click(TObject* Sender);
  virtual void FormCreate(TObject* Sender);
  virtual void FormShow(TObject* Sender);
  virtual void FormActivate(TObject* Sender);
  virtual void FormClose(TObject* Sender, TCloseAction& Action);
  virtual void FormKeyPress(TObject* Sender, char16_t& Key);

  QString LogTavro;
  TControl* CurrentComponent = nullptr;
  TSavedObjects SavedObjects;
  int SavedObjectsCount = 0;
  bool SaveObjectsNow = false;
  TQuery* MainTable = nullptr;
  TModalResult ButtonResult = mrNone;
  TWinControl* FirstTabField = nullptr;
  bool NO_Insert = false;
  bool NO_Update = false;
  bool NO_Delete = false;
  TCommitEvent OnCommit;
  TCancelEvent OnCancel;

private:
  void ShowAndCancel();
};
