#pragma once
// The newer record editor: the same contract as TF_DetailGrid2, with the translated texts,
// the pending exit handler run by the buttons and the closing question, a delete that may
// skip its question, and the item-grid menu that follows the rights in a read-only opening.
#include "module/framework/C_DetailGrid2.h"

class TColumn;

class TF_DetailGrid5 : public TForm, public TDetailGridParts {
public:
  explicit TF_DetailGrid5(TComponent* AOwner = nullptr);
  ~TF_DetailGrid5() override;
  QString ClassName() const override { return QStringLiteral("TF_DetailGrid5"); }

  void NovoRegistro(TQuery*& MTable);
  void AlteraRegistro(TQuery*& MTable);
  // Asks only when Pergunta; otherwise Retorno is the answer (mrYes deletes).
  void ExcluiRegistro(TQuery*& MTable, bool Pergunta, int Retorno);
  void ConsultaRegistro(TQuery*& MTable);

  void Novo();
  void Altera();
  void Grava();
  void Cancela();
  // Takes the focus away from whatever control has it (a data edit runs its exit handler
  // once) and gives it back afterwards.
  void ExecutaOnExit();
  // Title-click sort of a database grid of the form.
  void CliqueTitulo(TColumn* Column);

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
  TSavedObjects SavedObjects;
  int SavedObjectsCount = 0;
  bool SaveObjectsNow = false;
  bool SaveObjectsIns = false;
  bool SaveObjectsUpd = false;
  bool SaveObjectsDel = false;
  TQuery* MainTable = nullptr;
  TModalResult ButtonResult = mrNone;
  TWinControl* FirstTabField = nullptr;
  TCommitEvent OnCommit;
  TCancelEvent OnCancel;
  bool NO_Insert = false;
  bool NO_Update = false;
  bool NO_Delete = false;

private:
  void ShowAndCancel();
};
