// Record editors over the demo invoices, driven as the user does: open a row from its
// owner's query, type, save or leave; failures of each step of the save leave the database
// as it was and the row in edit with what the user typed; the read-only and consulting
// openings and what the next opening gives back; deleting with and without the question.
#include <sqlite3.h>

#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "module/entry/Exports.h"
#include "module/framework/C_DetailGrid2.h"
#include "module/framework/C_DetailGrid5.h"
#include "module/framework/U_Erro.h"
#include "platform/data/DBTables.h"
#include "platform/sqlengine/Engine.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Menus.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"
#include "suite/database/Database.h"
#include "support/DemoCache.h"

namespace {

using ui::testing::click;
using ui::testing::ModalScript;
using ui::testing::pressKey;

// The tests hand this text to expectBox together with the answer to give, so it has to match the
// question of both bases.
const QString kPerguntaGravar = QStringLiteral("Dados alterados. Deseja gravar o registro?");

// An invoice editor on either base: two data edits (the second upper-cases its value on
// leaving, as the lookups of the screens rewrite theirs) and a grid.
template <class Base>
class TF_NotaTeste : public Base {
public:
  // The controls exist before DoCreate runs. The name set here is the one the modal scripts wait
  // for and the one Permissao writes its rights under, so the three must stay equal.
  explicit TF_NotaTeste(TDataSource& ds) : Base(nullptr) {
    this->SetName(QStringLiteral("F_NotaTeste"));
    this->SetBounds(0, 0, 420, 260);
    E_Observacoes = Edit(ds, "OBSERVACOES", 50);
    E_Especie = Edit(ds, "ESPECIE_VOLUMES", 80);
    // The state check keeps the handler from writing to a row that is merely being browsed, as in
    // the read-only and consulting openings. The counter lets a test tell that the exit ran
    // exactly once in a save.
    E_Especie->OnExit = [this](TObject* s) {
      EXPECT_EQ(s, E_Especie);
      ++saidasEspecie;
      TField* f = E_Especie->Field();
      if (f->DataSet()->State() == dsEdit || f->DataSet()->State() == dsInsert) f->SetAsString(f->AsString().toUpper());
    };
    G_Itens = new TDBGrid(this);
    G_Itens->SetParent(this);
    G_Itens->SetBounds(10, 110, 380, 100);
    G_Itens->SetDataSource(&ds);
    this->DoCreate();
    // An opening is expected to put the focus here, whichever control was used last.
    this->FirstTabField = E_Observacoes;
  }
  // The data source belongs to the fixture and outlives the form, so the grid lets go of it while
  // both still exist.
  ~TF_NotaTeste() override { G_Itens->SetDataSource(nullptr); }

  // Counting after the base handler lets the tests see how often the form was shown, including the
  // second showing that B_Novo causes.
  void FormShow(TObject* Sender) override {
    Base::FormShow(Sender);
    ++mostras;
  }

  TDBEdit* E_Observacoes;
  TDBEdit* E_Especie;
  TDBGrid* G_Itens;
  int saidasEspecie = 0;
  int mostras = 0;

private:
  TDBEdit* Edit(TDataSource& ds, const char* field, int top) {
    auto* e = new TDBEdit(this);
    e->SetParent(this);
    e->SetBounds(10, top, 200, 21);
    e->SetDataSource(&ds);
    e->SetDataField(QString::fromLatin1(field));
    return e;
  }
};

// Replaces what the edit shows with `text`, typed.
void Substitui(TDBEdit& edit, const QString& text) {
  // The selection makes the first key replace the old text instead of adding to it. The keys go to
  // the widget keyTarget gives for the edit, and the text stays pending in the edit until it is
  // exited or the form saves.
  edit.SetFocus();
  edit.SelectAll();
  QTest::keyClicks(ui::testing::keyTarget(edit), text);
}

// SQLite turns a commit into a rollback when this hook returns non-zero. The exchange disarms the
// flag in the same step: with the flag true the first commit gets 1 and is refused, the next gets
// 0 and passes.
int FalhaCommit(void* armed) { return std::exchange(*static_cast<bool*>(armed), false) ? 1 : 0; }

// Holds the invoice query, its update statements and the two ways to provoke a failure: agulha
// breaks the next statement containing its text, falhaCommit breaks the next commit. Both disarm
// themselves when they fire, so a test can check afterwards that the fault was really reached.
class DetailBase : public ::testing::Test {
protected:
  void SetUp() override {
    db = tavrotest::DemoDatabase();
    // The queries below find their connection by the name Data_Base, so the connection is handed
    // over before one of them opens.
    DBSync(nullptr, db.get(), nullptr);
    db->execute("begin tavro.pkg_tavro.set_form('F_NOTATESTE'); end;");

    // The OLD_ parameter carries the key as it was before the edit. Only the two edited columns
    // are written, so a CONFERIDA set by the owner's callback is not overwritten.
    upd.ModifySQL().Add(
        "UPDATE TAVRO_MAT.NOTA_ENTRADA SET OBSERVACOES = :OBSERVACOES, ESPECIE_VOLUMES = :ESPECIE_VOLUMES "
        "WHERE SEQUENCIAL_NOTA_ENTRADA = :OLD_SEQUENCIAL_NOTA_ENTRADA");
    upd.InsertSQL().Add(
        "INSERT INTO TAVRO_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, NOTA_ENTRADA, OBSERVACOES, "
        "ESPECIE_VOLUMES) VALUES (:SEQUENCIAL_NOTA_ENTRADA, :CODIGO_EMPRESA, :NOTA_ENTRADA, :OBSERVACOES, "
        ":ESPECIE_VOLUMES)");
    upd.DeleteSQL().Add("DELETE FROM TAVRO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :OLD_SEQUENCIAL_NOTA_ENTRADA");
    q = std::make_unique<TQuery>();
    q->SetName(QStringLiteral("Q_Nota_Entrada"));
    q->SetDatabaseName(QStringLiteral("Data_Base"));
    q->SQL().Add(
        "SELECT SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, NOTA_ENTRADA, OBSERVACOES, ESPECIE_VOLUMES "
        "FROM TAVRO_MAT.NOTA_ENTRADA ORDER BY SEQUENCIAL_NOTA_ENTRADA");
    // With cached updates a post stays in memory until it is applied through upd. That separates
    // post, application, owner's work and commit into steps that can fail one at a time.
    q->SetCachedUpdates(true);
    q->SetUpdateObject(&upd);
    // Every post runs the invoice checks in the database, as the invoice browse's does.
    q->BeforePost = [](TDataSet* d) {
      // The count is not used. The statement matters because it runs during the post and names
      // ITEM_ENTRADA, which gives the fault hook something to match in that step.
      TQuery c;
      c.SetDatabaseName(QStringLiteral("Data_Base"));
      c.SQL().Add("SELECT COUNT(*) N FROM TAVRO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :S");
      c.ParamByName(QStringLiteral("S")).SetAsInteger(d->FieldByName(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"))->AsInteger());
      c.Open();
    };
    q->OnNewRecord = [](TDataSet* d) {
      // Fixed values let the tests find the inserted row by key 9001. A second insertion in the
      // same test gets 9001 again and has to change it before saving.
      d->FieldByName(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"))->SetAsInteger(9001);
      d->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->SetAsInteger(1);
      d->FieldByName(QStringLiteral("NOTA_ENTRADA"))->SetAsInteger(777);
    };
    q->Open();
    // The tests edit the second row of the ordered list; seq and obsOriginal remember its key and
    // its text for the later comparisons.
    q->Next();
    ds.SetDataSet(q.get());
    seq = q->FieldByName(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"))->AsInteger();
    obsOriginal = Coluna("observacoes");
    // The statement is upper-cased before the comparison, so agulha must be written in upper case.
    // It is cleared before the throw; otherwise the same statement would fail again when the user
    // retries the save.
    db->setFaultHook([this](const std::string& sql, int64_t) {
      if (!agulha.empty() && QString::fromStdString(sql).toUpper().contains(QString::fromStdString(agulha))) {
        agulha.clear();
        throw sqlengine::Error(20001, "Nota bloqueada pelo fiscal");
      }
    });
    // The hook keeps a pointer to a member of this fixture, which is why TearDown removes it
    // first.
    sqlite3_commit_hook(db->handle(), FalhaCommit, &falhaCommit);
  }

  // The order matters: both hooks reach into the fixture and go first, then the forms, which use
  // the data source, then the query the data source points to, and LibExit comes when no query is
  // left.
  void TearDown() override {
    sqlite3_commit_hook(db->handle(), nullptr, nullptr);
    db->setFaultHook(nullptr);
    form2.reset();
    form5.reset();
    ds.SetDataSet(nullptr);
    q.reset();
    LibExit();
  }

  // A column of the invoice row as the database has it now.
  QString Coluna(const std::string& col, int key = 0) {
    // Reads through the connection itself and not through q, so a change that is posted but not
    // applied does not show. Key 0 stands for seq; a null column gives "<null>" and a missing row
    // "<sem linha>", which keeps the two cases apart in a comparison.
    auto c = db->query("select " + col + " from tavro_mat.nota_entrada where sequencial_nota_entrada = " +
                       std::to_string(key ? key : seq));
    return c->next() ? QString::fromStdString(c->value(0).isNull() ? "<null>" : c->value(0).asText()) : "<sem linha>";
  }
  // The value in the current row of q, including what is typed and not yet in the database;
  // compare with Coluna.
  QString Campo(const char* name) const { return q->FieldByName(QString::fromLatin1(name))->AsString(); }

  // The owner's work inside the save transaction: the invoice is marked as checked.
  void MarcaConferidaNoCommit(TCommitEvent& onCommit) {
    // The key is read from seq when the callback runs, not when it is attached, so a test may move
    // seq between operations. Each call is recorded before its update, so operacoes also lists a
    // call whose update then fails.
    onCommit = [this](int operacao) {
      operacoes.push_back(operacao);
      TQuery u;
      u.SetDatabaseName(QStringLiteral("Data_Base"));
      u.SQL().Add("UPDATE TAVRO_MAT.NOTA_ENTRADA SET CONFERIDA = 'S' WHERE SEQUENCIAL_NOTA_ENTRADA = :S");
      u.ParamByName(QStringLiteral("S")).SetAsInteger(seq);
      u.ExecSQL();
    };
  }

  void Permissao(int noInsert, int noUpdate, int noDelete) {
    // The earlier row is deleted first, so the form has a single row of rights. A 1 takes the
    // right away: Permissao(0, 1, 0) forbids updating and leaves inserting and deleting.
    db->execute("delete from tavro.permissao_form where form = 'F_NOTATESTE'");
    db->execute("insert into tavro.permissao_form (usuario, form, no_insert, no_update, no_delete) values ('TAVRO', "
                "'F_NOTATESTE', " +
                std::to_string(noInsert) + ", " + std::to_string(noUpdate) + ", " + std::to_string(noDelete) + ")");
  }

  ui::testing::ScriptedUi ui;
  std::shared_ptr<sqlengine::Connection> db;
  TUpdateSQL upd;
  std::unique_ptr<TQuery> q;
  TDataSource ds;
  std::unique_ptr<TF_NotaTeste<TF_DetailGrid2>> form2;
  std::unique_ptr<TF_NotaTeste<TF_DetailGrid5>> form5;
  int seq = 0;
  QString obsOriginal;
  std::string agulha;  // a statement containing this text fails once
  bool falhaCommit = false;
  std::vector<int> operacoes;
};

// ---------------------------------------------------------------- both bases alike

template <class Base>
class DetailSaveTest : public DetailBase {
protected:
  using Form = TF_NotaTeste<Base>;
  // The fixture pointer of the matching type takes the form, so TearDown destroys it in its place
  // in the order. The reference stays valid because moving the pointer does not move the form.
  Form& Abre() {
    auto f = std::make_unique<Form>(ds);
    Form& ref = *f;
    if constexpr (std::is_same_v<Base, TF_DetailGrid2>) form2 = std::move(f);
    else form5 = std::move(f);
    MarcaConferidaNoCommit(ref.OnCommit);
    return ref;
  }
  void Altera(Form& f) {
    TQuery* mt = q.get();
    f.AlteraRegistro(mt);
  }
};
using Bases = ::testing::Types<TF_DetailGrid2, TF_DetailGrid5>;
// Every TYPED_TEST below runs once for each base, so what it expects must hold for both.
TYPED_TEST_SUITE(DetailSaveTest, Bases);

TYPED_TEST(DetailSaveTest, SavesTheTypedFieldsInOneTransactionWithTheOwnersWork) {
  auto& f = this->Abre();
  // The script acts while the form is shown. Returning mrNone leaves the closing to what the
  // script did, here the click on B_Grava.
  ModalScript::push("F_NotaTeste", [&](TForm&) {
    EXPECT_TRUE(f.E_Observacoes->Focused());
    EXPECT_EQ(this->q->State(), dsEdit);
    Substitui(*f.E_Observacoes, "Conferida na portaria");
    Substitui(*f.E_Especie, "fardos");
    click(*f.B_Grava);
    return mrNone;
  });
  this->Altera(f);

  EXPECT_EQ(f.saidasEspecie, 1);  // the pending exit ran once, before the post
  EXPECT_EQ(this->Coluna("observacoes"), "Conferida na portaria");
  // "fardos" was still in the focused edit when B_Grava was clicked. The upper case in the
  // database shows that the exit handler rewrote the field before the row was posted.
  EXPECT_EQ(this->Coluna("especie_volumes"), "FARDOS");
  EXPECT_EQ(this->Coluna("conferida"), "S");
  // Both bases pass 0 to the owner's callback for a save; the deletions further down pass 1.
  EXPECT_EQ(this->operacoes, std::vector<int>{0});
  EXPECT_EQ(this->q->State(), dsBrowse);
  EXPECT_FALSE(this->q->UpdatesPending());
  EXPECT_EQ(this->Campo("ESPECIE_VOLUMES"), "FARDOS");
  EXPECT_FALSE(this->q->Database().InTransaction());
  EXPECT_TRUE(this->ui.boxes().empty());
  EXPECT_EQ(ModalScript::shown(), QStringList{"F_NotaTeste"});
}

// The rights are read per opening: an opening with the update right after a read-only one saves.
TYPED_TEST(DetailSaveTest, OpeningWithTheRightAfterAReadOnlyOneSavesAgain) {
  auto& f = this->Abre();
  this->Permissao(0, 1, 0);
  ModalScript::push("F_NotaTeste", [&](TForm&) {
    EXPECT_FALSE(f.B_Grava->Enabled());
    return mrCancel;
  });
  this->Altera(f);
  // The form object is the same as in the first opening, so whatever that one disabled has to be
  // given back by this one.
  this->Permissao(0, 0, 0);
  ModalScript::push("F_NotaTeste", [&](TForm&) {
    EXPECT_TRUE(f.B_Grava->Enabled());
    EXPECT_TRUE(f.B_Novo->Enabled());
    EXPECT_TRUE(f.Grava1->Enabled());
    EXPECT_TRUE(f.Novo1->Enabled());
    EXPECT_FALSE(f.G_Itens->ReadOnly());
    Substitui(*f.E_Observacoes, "Liberada depois");
    click(*f.B_Grava);
    return mrNone;
  });
  this->Altera(f);
  EXPECT_EQ(this->Coluna("observacoes"), "Liberada depois");
  EXPECT_TRUE(this->ui.boxes().empty());
}

// One way to break a save: passo labels the case in the test output, and agulha is the statement
// text handed to the fault hook.
struct Falha {
  const char* passo;
  std::string agulha;  // empty: the commit fails
};

TYPED_TEST(DetailSaveTest, EachFailingStepLeavesTheDatabaseAndTheTypedRow) {
  // Each text matches a statement of one step alone: the count in BeforePost, the UPDATE of upd,
  // the UPDATE of the owner's callback. The commit has no statement text to match, so it is
  // refused through the SQLite hook instead.
  const Falha falhas[] = {
      {"post", "ITEM_ENTRADA"},
      {"aplicação", "UPDATE TAVRO_MAT.NOTA_ENTRADA SET OBSERVACOES"},
      {"OnCommit", "CONFERIDA = 'S'"},
      {"commit", ""},
  };
  auto& f = this->Abre();
  const QString conferida = this->Coluna("conferida");
  for (const Falha& falha : falhas) {
    SCOPED_TRACE(falha.passo);
    // Gathered while the form is still open, because the answer No on leaving discards the typed
    // row before AlteraRegistro returns.
    struct {
      bool aberta = false;
      TDataSetState estado = dsInactive;
      QString obs, especie, banco, memo;
    } visto;
    ModalScript::push("F_NotaTeste", [&](TForm&) {
      Substitui(*f.E_Observacoes, "Nova observacao");
      Substitui(*f.E_Especie, "fardos");
      // The fault is armed after the typing and right before the click, so the save is what meets
      // it.
      if (falha.agulha.empty()) this->falhaCommit = true;
      else this->agulha = falha.agulha;
      click(*f.B_Grava);
      visto.aberta = f.Visible() && f.ModalResult() == mrNone;
      visto.estado = this->q->State();
      visto.obs = this->Campo("OBSERVACOES");
      visto.especie = this->Campo("ESPECIE_VOLUMES");
      // Read straight after the failed save, before anything is discarded: the old text here means
      // that the save itself was rolled back.
      visto.banco = this->Coluna("observacoes");
      click(*f.B_Sair);  // the question follows, answered No
      return mrNone;
    });
    // The error window opens inside the click on B_Grava, while the script of the editor is still
    // running, so both scripts are queued before the editor opens.
    ModalScript::push("F_Erro", [&](TForm& e) {
      visto.memo = static_cast<TF_Erro&>(e).Memo1->Text();
      return mrOk;
    });
    this->ui.expectBox(kPerguntaGravar, mrNo);
    this->Altera(f);

    EXPECT_TRUE(visto.aberta);
    EXPECT_EQ(visto.estado, dsEdit);
    EXPECT_EQ(visto.obs, "Nova observacao");
    EXPECT_EQ(visto.especie, "FARDOS");
    EXPECT_EQ(visto.banco, this->obsOriginal);
    // The three injected errors carry the hook's message. A refused commit brings its own text, so
    // there only the ORA- prefix is checked.
    if (!falha.agulha.empty()) EXPECT_TRUE(visto.memo.contains("Nota bloqueada pelo fiscal")) << visto.memo.toStdString();
    else EXPECT_TRUE(visto.memo.startsWith("ORA-")) << visto.memo.toStdString();
    EXPECT_TRUE(this->agulha.empty() && !this->falhaCommit);  // the fault did fire
    // Leaving with No drops the change: the owner's row and the database are as before.
    EXPECT_EQ(this->Coluna("observacoes"), this->obsOriginal);
    EXPECT_EQ(this->Coluna("conferida"), conferida);
    EXPECT_EQ(this->q->State(), dsBrowse);
    EXPECT_FALSE(this->q->UpdatesPending());
    EXPECT_FALSE(this->q->Database().InTransaction());
  }
}

// One answer to the question on leaving and what must follow from it; the number also goes into
// the typed text, so each case types something different.
struct Resposta {
  int resposta;
  bool gravou;
  bool fechou;  // at the first close
};

TYPED_TEST(DetailSaveTest, ClosingWithChangesAsksAndFollowsTheAnswer) {
  // Cancel is the one answer that keeps the form open. It then takes a second script and a second
  // question, answered No, to end the opening.
  const Resposta respostas[] = {{mrYes, true, true}, {mrNo, false, true}, {mrCancel, false, false}};
  auto& f = this->Abre();
  for (const Resposta& r : respostas) {
    SCOPED_TRACE(r.resposta);
    bool segundoPasso = false;
    QString digitado;
    ModalScript::push("F_NotaTeste", [&](TForm&) {
      // The text is still in the focused edit when Escape closes.
      Substitui(*f.E_Observacoes, "Observacao " + QString::number(r.resposta));
      pressKey(f, Qt::Key_Escape);
      return mrNone;
    });
    // A refused close leaves the form open for the next step.
    if (!r.fechou)
      ModalScript::push("F_NotaTeste", [&](TForm&) {
        segundoPasso = true;
        digitado = f.E_Observacoes->Text();
        EXPECT_EQ(this->q->State(), dsEdit);
        click(*f.B_Sair);
        return mrNone;
      });
    this->ui.expectBox(kPerguntaGravar, r.resposta);
    if (!r.fechou) this->ui.expectBox(kPerguntaGravar, mrNo);
    this->Altera(f);

    const QString esperado = r.gravou ? "Observacao " + QString::number(r.resposta) : this->obsOriginal;
    EXPECT_EQ(segundoPasso, !r.fechou);
    if (!r.fechou) EXPECT_EQ(digitado, "Observacao " + QString::number(r.resposta));
    EXPECT_EQ(this->Coluna("observacoes"), esperado);
    // A null column reads as "<null>" through Coluna but as an empty text through the field, hence
    // the conversion.
    EXPECT_EQ(this->Campo("OBSERVACOES"), esperado == "<null>" ? QString() : esperado);
    EXPECT_EQ(this->q->State(), dsBrowse);
    EXPECT_FALSE(this->q->UpdatesPending());
    // The next case compares with what this one left: after Yes the saved text becomes the value
    // that No must keep.
    this->obsOriginal = this->Coluna("observacoes");
  }
}

TYPED_TEST(DetailSaveTest, NewRowOfAnEmptyListTypedAndLeftWithEscapeAsks) {
  // The query is closed while its text changes. The condition 1 = 0 gives an empty list, so the
  // inserted row is the first one the query holds.
  this->q->Close();
  this->q->SQL().SetText(
      "SELECT SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, NOTA_ENTRADA, OBSERVACOES, ESPECIE_VOLUMES "
      "FROM TAVRO_MAT.NOTA_ENTRADA WHERE 1 = 0");
  this->q->Open();
  auto& f = this->Abre();
  ModalScript::push("F_NotaTeste", [&](TForm&) {
    Substitui(*f.E_Observacoes, "Nota digitada");
    pressKey(f, Qt::Key_Escape);
    return mrNone;
  });
  this->ui.expectBox(kPerguntaGravar, mrYes);
  TQuery* mt = this->q.get();
  f.NovoRegistro(mt);
  // OnNewRecord gave the row key 9001; seq still names the row chosen in SetUp, so the key is
  // passed here.
  EXPECT_EQ(this->Coluna("observacoes", 9001), "Nota digitada");
}

TYPED_TEST(DetailSaveTest, OwnersTransactionIsUsedAndCommittedBySave) {
  auto& f = this->Abre();
  TDatabase& base = this->q->Database();
  // The owner has a transaction open before the editor appears. The save has to join it and commit
  // it whole, which the checks below see in SERIE, written by the owner, and OBSERVACOES, written
  // by the editor.
  base.StartTransaction();
  TQuery dono;
  dono.SetDatabaseName(QStringLiteral("Data_Base"));
  dono.SQL().Add("UPDATE TAVRO_MAT.NOTA_ENTRADA SET SERIE = 'X9' WHERE SEQUENCIAL_NOTA_ENTRADA = :S");
  dono.ParamByName(QStringLiteral("S")).SetAsInteger(this->seq);
  dono.ExecSQL();
  ModalScript::push("F_NotaTeste", [&](TForm&) {
    Substitui(*f.E_Observacoes, "Na transacao do dono");
    click(*f.B_Grava);
    return mrNone;
  });
  this->Altera(f);
  EXPECT_FALSE(base.InTransaction());
  EXPECT_EQ(this->Coluna("serie"), "X9");
  EXPECT_EQ(this->Coluna("observacoes"), "Na transacao do dono");
}

TYPED_TEST(DetailSaveTest, RefusedExitCancelsTheSaveAndKeepsTheFocusInTheField) {
  auto& f = this->Abre();
  // As the screens' checks do: a box, then the operation ends silently.
  f.E_Especie->OnExit = [&f](TObject*) {
    ++f.saidasEspecie;
    if (f.E_Especie->Text() == "XX") {
      MessageDlg("Espécie inválida.", mtWarning, mbOK);
      // Abort raises the silent exception, so the save stops without an error window and no F_Erro
      // script is queued.
      Abort();
    }
  };
  bool aberta = false, foco = false;
  ModalScript::push("F_NotaTeste", [&](TForm&) {
    Substitui(*f.E_Especie, "XX");
    click(*f.B_Grava);
    aberta = f.ModalResult() == mrNone;
    foco = f.E_Especie->Focused();
    // The same edit is corrected and saved again: the first save ended at "XX" without closing the
    // form, the second writes "CX".
    Substitui(*f.E_Especie, "CX");
    click(*f.B_Grava);
    return mrNone;
  });
  this->ui.expectBox("Espécie inválida.", mrOk);
  this->Altera(f);
  EXPECT_TRUE(aberta);
  EXPECT_TRUE(foco);
  EXPECT_EQ(f.saidasEspecie, 2);  // once per save: the handler was attached again
  EXPECT_EQ(this->Coluna("especie_volumes"), "CX");
}

TYPED_TEST(DetailSaveTest, NewButtonSavesInsertsTheNextRowAndShowsAgain) {
  auto& f = this->Abre();
  struct {
    bool mesmaLinha = false;
    TDataSetState depois = dsInactive;
    int mostras = 0;
  } visto;
  ModalScript::push("F_NotaTeste", [&](TForm&) {
    Substitui(*f.E_Observacoes, "Primeira");
    // The first click on B_Novo fails while applying the insert, before the owner's callback. The
    // second finds the fault disarmed, saves 9001 and starts the next row, so operacoes ends with
    // two entries and not three.
    this->agulha = "INSERT INTO TAVRO_MAT.NOTA_ENTRADA";
    click(*f.B_Novo);  // the save fails: no new row
    visto.mesmaLinha = this->q->State() == dsEdit && this->Campo("OBSERVACOES") == "Primeira";
    click(*f.B_Novo);
    visto.depois = this->q->State();
    visto.mostras = f.mostras;
    // OnNewRecord has given 9001 to this row too, and that key was just saved, so the second row
    // needs another one.
    this->q->FieldByName(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"))->SetAsInteger(9002);
    Substitui(*f.E_Observacoes, "Segunda");
    click(*f.B_Grava);
    return mrNone;
  });
  ModalScript::push("F_Erro", [](TForm&) { return mrOk; });
  TQuery* mt = this->q.get();
  f.NovoRegistro(mt);
  EXPECT_TRUE(visto.mesmaLinha);
  EXPECT_EQ(visto.depois, dsInsert);
  // One showing for the opening and one for the new row; the failed click adds none.
  EXPECT_EQ(visto.mostras, 2);
  EXPECT_EQ(this->Coluna("observacoes", 9001), "Primeira");
  EXPECT_EQ(this->Coluna("observacoes", 9002), "Segunda");
  EXPECT_EQ(this->operacoes, (std::vector<int>{0, 0}));
}

TYPED_TEST(DetailSaveTest, EnterMovesToTheNextFieldAndAlongTheGridColumns) {
  auto& f = this->Abre();
  ModalScript::push("F_NotaTeste", [&](TForm&) {
    pressKey(*f.E_Observacoes, Qt::Key_Return);
    EXPECT_TRUE(f.E_Especie->Focused());
    f.G_Itens->SetFocus();
    const int colunas = f.G_Itens->Columns()->Count();
    // Starts one column before the last to see both moves. With five columns Return goes from
    // index 3 to 4 and then wraps to 0, with the focus still in the grid.
    f.G_Itens->SetSelectedIndex(colunas - 2);
    pressKey(*f.G_Itens, Qt::Key_Return);
    EXPECT_EQ(f.G_Itens->SelectedIndex(), colunas - 1);
    pressKey(*f.G_Itens, Qt::Key_Return);
    EXPECT_EQ(f.G_Itens->SelectedIndex(), 0);
    EXPECT_TRUE(f.G_Itens->Focused());
    click(*f.B_Sair);
    return mrNone;
  });
  this->Altera(f);
}

// ---------------------------------------------------------------- read-only and consulting

class DetailGrid2Test : public DetailBase {};

TEST_F(DetailGrid2Test, WithoutUpdateRightOpensReadOnlyAndNewRecordRestores) {
  form2 = std::make_unique<TF_NotaTeste<TF_DetailGrid2>>(ds);
  auto& f = *form2;
  Permissao(0, 1, 0);
  TQuery* mt = q.get();
  // Two read-only openings in a row: the second must not take the disabled states as the ones to give back.
  for (int vez = 1; vez <= 2; ++vez) {
  SCOPED_TRACE(vez);
  ModalScript::push("F_NotaTeste", [&](TForm&) {
    EXPECT_FALSE(f.B_Novo->Enabled());
    EXPECT_FALSE(f.B_Grava->Enabled());
    EXPECT_TRUE(f.B_Sair->Enabled());
    EXPECT_FALSE(f.Novo1->Enabled());
    EXPECT_FALSE(f.Grava1->Enabled());
    EXPECT_FALSE(f.Adiciona1->Enabled());
    EXPECT_TRUE(f.Sair1->Enabled());
    EXPECT_TRUE(f.G_Itens->ReadOnly());
    Substitui(*f.E_Observacoes, "Sem direito");  // typing is still possible
    pressKey(f, Qt::Key_S, Qt::ControlModifier);  // nothing saves
    pressKey(f, Qt::Key_Escape);                  // and nothing asks
    return mrNone;
  });
  f.AlteraRegistro(mt);
  // The show method runs in each pass, although OnShow is found empty after each of them.
  EXPECT_EQ(f.mostras, vez);
  EXPECT_EQ(q->State(), dsBrowse);
  EXPECT_EQ(Coluna("observacoes"), obsOriginal);
  EXPECT_FALSE(f.OnShow);  // the pass keeps the show handler until the next insertion
  }

  // The form still carries the disabled controls of the two read-only passes; with the right back,
  // the insertion must enable them before the user types.
  Permissao(0, 0, 0);
  ModalScript::push("F_NotaTeste", [&](TForm&) {
    EXPECT_TRUE(f.B_Novo->Enabled());
    EXPECT_TRUE(f.B_Grava->Enabled());
    EXPECT_TRUE(f.Grava1->Enabled());
    EXPECT_TRUE(f.Adiciona1->Enabled());
    EXPECT_FALSE(f.G_Itens->ReadOnly());
    EXPECT_EQ(q->State(), dsInsert);
    EXPECT_TRUE(f.E_Observacoes->Focused());
    Substitui(*f.E_Observacoes, "Nota nova");
    pressKey(f, Qt::Key_S, Qt::ControlModifier);
    return mrNone;
  });
  f.NovoRegistro(mt);
  // Two read-only openings and this insertion.
  EXPECT_EQ(f.mostras, 3);
  EXPECT_EQ(Coluna("observacoes", 9001), "Nota nova");
  EXPECT_EQ(Coluna("nota_entrada", 9001), "777");
  EXPECT_TRUE(ui.boxes().empty());
}

TEST_F(DetailGrid2Test, ConsultationDisablesSavingAndEnablesItAfterwards) {
  form2 = std::make_unique<TF_NotaTeste<TF_DetailGrid2>>(ds);
  auto& f = *form2;
  // Disabled beforehand to show what this base does on return: it enables the four controls
  // whatever their state was, so B_Novo comes back enabled. The other base gives back the earlier
  // state.
  f.B_Novo->SetEnabled(false);
  ModalScript::push("F_NotaTeste", [&](TForm&) {
    EXPECT_FALSE(f.B_Grava->Enabled() || f.B_Novo->Enabled() || f.Grava1->Enabled() || f.Novo1->Enabled());
    EXPECT_EQ(q->State(), dsBrowse);
    pressKey(f, Qt::Key_S, Qt::ControlModifier);
    pressKey(f, Qt::Key_Escape);
    return mrNone;
  });
  TQuery* mt = q.get();
  f.ConsultaRegistro(mt);
  EXPECT_TRUE(f.B_Grava->Enabled() && f.B_Novo->Enabled() && f.Grava1->Enabled() && f.Novo1->Enabled());
  EXPECT_EQ(Coluna("observacoes"), obsOriginal);
}

class DetailGrid5Test : public DetailBase {};

TEST_F(DetailGrid5Test, ConsultationGivesEachButtonItsEarlierState) {
  form5 = std::make_unique<TF_NotaTeste<TF_DetailGrid5>>(ds);
  auto& f = *form5;
  // The same start as in the Grid2 test with the opposite result: this base remembers each
  // control, so B_Novo stays disabled after the consultation.
  f.B_Novo->SetEnabled(false);
  ModalScript::push("F_NotaTeste", [&](TForm&) {
    EXPECT_FALSE(f.B_Grava->Enabled() || f.B_Novo->Enabled() || f.Grava1->Enabled() || f.Novo1->Enabled());
    pressKey(f, Qt::Key_Escape);
    return mrNone;
  });
  TQuery* mt = q.get();
  f.ConsultaRegistro(mt);
  EXPECT_FALSE(f.B_Novo->Enabled());
  EXPECT_TRUE(f.B_Grava->Enabled() && f.Grava1->Enabled() && f.Novo1->Enabled());
}

TEST_F(DetailGrid5Test, ReadOnlyOpeningLeavesTheItemMenuToTheOtherRights) {
  form5 = std::make_unique<TF_NotaTeste<TF_DetailGrid5>>(ds);
  auto& f = *form5;
  // Updating and deleting are forbidden, inserting is allowed. Adiciona1 therefore stays enabled
  // here, whereas the read-only opening of the other base disables it for the missing update right
  // alone.
  Permissao(0, 1, 1);
  ModalScript::push("F_NotaTeste", [&](TForm&) {
    EXPECT_FALSE(f.B_Grava->Enabled());
    EXPECT_TRUE(f.Adiciona1->Enabled());
    EXPECT_FALSE(f.Modifica1->Enabled());
    EXPECT_FALSE(f.Exclui1->Enabled());
    pressKey(f, Qt::Key_Escape);
    return mrNone;
  });
  TQuery* mt = q.get();
  f.AlteraRegistro(mt);
  EXPECT_EQ(f.SavedObjectsCount, 1 + 3 + 6);  // show handler, two buttons and a grid, six menu items
}

TEST_F(DetailGrid5Test, TitleClickSortsByTheColumnAndReplacesTheEarlierOrder) {
  form5 = std::make_unique<TF_NotaTeste<TF_DetailGrid5>>(ds);
  auto& f = *form5;
  q->Close();
  q->SQL().Clear();
  // The statement is built from two lines, and each comes back from Text ending in a line break.
  // The order clause must be appended after both of them without changing them.
  q->SQL().Add("SELECT SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, NOTA_ENTRADA, OBSERVACOES, ESPECIE_VOLUMES");
  q->SQL().Add("FROM TAVRO_MAT.NOTA_ENTRADA WHERE CODIGO_EMPRESA > 0");
  q->Open();
  const QString base = q->SQL().Text();
  // Index 2 is the third selected column, NOTA_ENTRADA.
  f.CliqueTitulo(f.G_Itens->Columns()->Items(2));
  EXPECT_EQ(q->SQL().Text(), base + "/* Clausula WHERE */\r\n/* Clausula ORDER BY */\r\nORDER BY \"NOTA_ENTRADA\"\r\n");
  // A second click must replace the clause: the expected text again holds the base once and a
  // single ORDER BY.
  f.CliqueTitulo(f.G_Itens->Columns()->Items(0));
  EXPECT_EQ(q->SQL().Text(),
            base + "/* Clausula WHERE */\r\n/* Clausula ORDER BY */\r\nORDER BY \"SEQUENCIAL_NOTA_ENTRADA\"\r\n");
  ASSERT_TRUE(q->Active());
  // Starting at 0 and asking for strictly greater values checks the order and also that no key
  // repeats.
  int anterior = 0;
  for (q->First(); !q->Eof(); q->Next()) {
    const int s = q->FieldByName(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"))->AsInteger();
    EXPECT_GT(s, anterior);
    anterior = s;
  }
  EXPECT_EQ(Screen->Cursor(), crDefault);
}

// ---------------------------------------------------------------- deleting

struct Exclusao {
  const char* nome;
  bool base5, pergunta;
  int retorno;  // Grid5 without the question
  int resposta;  // 0: no box
  bool excluiu;
};

TEST_F(DetailBase, DeleteAsksWhenItShouldAndDeletesOnYes) {
  const Exclusao casos[] = {
      {"2 sim", false, true, 0, mrYes, true},         {"2 nao", false, true, 0, mrNo, false},
      {"5 sem pergunta 6", true, false, 6, 0, true},  {"5 sem pergunta 7", true, false, 7, 0, false},
      {"5 pergunta sim", true, true, 7, mrYes, true}, {"5 pergunta nao", true, true, 6, mrNo, false},
  };
  form2 = std::make_unique<TF_NotaTeste<TF_DetailGrid2>>(ds);
  form5 = std::make_unique<TF_NotaTeste<TF_DetailGrid5>>(ds);
  MarcaConferidaNoCommit(form2->OnCommit);
  MarcaConferidaNoCommit(form5->OnCommit);
  for (const Exclusao& c : casos) {
    SCOPED_TRACE(c.nome);
    operacoes.clear();
    // After a deletion the query stands on another row, so each case takes the key of the row it
    // is about to delete.
    seq = q->FieldByName(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"))->AsInteger();
    const int linhas = q->RecordCount();
    // A box is scripted just for the cases that must ask.
    if (c.resposta) ui.expectBox("Deseja excluir registro?", c.resposta);
    TQuery* mt = q.get();
    if (c.base5) form5->ExcluiRegistro(mt, c.pergunta, c.retorno);
    else form2->ExcluiRegistro(mt);
    EXPECT_EQ(Coluna("nota_entrada") == "<sem linha>", c.excluiu);
    EXPECT_EQ(q->RecordCount(), linhas - (c.excluiu ? 1 : 0));
    // A refused deletion must not reach the owner's callback at all.
    EXPECT_EQ(operacoes, c.excluiu ? std::vector<int>{1} : std::vector<int>{});
    EXPECT_FALSE(q->UpdatesPending());
  }
  // Deleting works on the current row without opening the editor.
  EXPECT_TRUE(ModalScript::shown().isEmpty());
}

TEST_F(DetailBase, FailedDeleteKeepsTheRowAndCancelsTheCache) {
  form2 = std::make_unique<TF_NotaTeste<TF_DetailGrid2>>(ds);
  MarcaConferidaNoCommit(form2->OnCommit);
  const int linhas = q->RecordCount();
  // The fault hits the owner's callback, when the deletion is already under way, so both the
  // database and the cached deletion have to be taken back.
  agulha = "CONFERIDA = 'S'";
  ui.expectBox("Deseja excluir registro?", mrYes);
  TQuery* mt = q.get();
  // Unlike a failed save, which shows F_Erro and keeps the form open, a failed deletion lets the
  // exception reach the caller.
  EXPECT_THROW(form2->ExcluiRegistro(mt), std::exception);
  EXPECT_NE(Coluna("nota_entrada"), "<sem linha>");
  EXPECT_EQ(q->RecordCount(), linhas);
  EXPECT_FALSE(q->UpdatesPending());
  EXPECT_FALSE(q->Database().InTransaction());
}

}  // namespace
