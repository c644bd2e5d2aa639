// Keyboard and exit behaviour every single screen inherits: Enter as the next-field key
// (grids step through their columns, memos of the newer base keep Enter), Escape closes.
#include <memory>

#include <gtest/gtest.h>

#include "module/framework/C_SingleForm.h"
#include "platform/data/DBTables.h"
#include "platform/sqlengine/Engine.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"

namespace {

using ui::testing::pressKey;

constexpr const char* kBanco = "SingleFormTest";

// A screen on either base with the same fields: two edits, a memo, an edit, a grid.
template <class Base>
class TTela : public Base {
public:
  explicit TTela(const QString& banco) : Base(nullptr) {
    auto edit = [this](int top) {
      auto* e = new TEdit(this);
      e->SetParent(this);
      e->SetBounds(10, top, 120, 21);
      return e;
    };
    E_Codigo = edit(45);
    E_Nome = edit(70);
    M_Observacao = new TMemo(this);
    M_Observacao->SetParent(this);
    M_Observacao->SetBounds(10, 95, 200, 40);
    E_Cidade = edit(140);

    Q.SetDatabaseName(banco);
    Q.SQL().Add("select 1 a, 2 b, 3 c from dual");
    Q.Open();
    DS.SetDataSet(&Q);
    G_Itens = new TDBGrid(this);
    G_Itens->SetParent(this);
    G_Itens->SetBounds(220, 45, 160, 100);
    G_Itens->SetDataSource(&DS);
    this->DoCreate();
  }
  ~TTela() override {
    G_Itens->SetDataSource(nullptr);
    G_Itens->SetParent(nullptr);
  }
  TEdit *E_Codigo, *E_Nome, *E_Cidade;
  TMemo* M_Observacao;
  TDBGrid* G_Itens;
  TQuery Q;
  TDataSource DS;
};

class SingleFormTest : public ::testing::Test {
protected:
  void SetUp() override {
    conexao = sqlengine::Connection::open(":memory:");
    db.SetDatabaseName(kBanco);
    db.SetHandle(conexao.get());
  }
  void TearDown() override { db.SetHandle(nullptr); }

  ui::testing::ScriptedUi ui;
  std::shared_ptr<sqlengine::Connection> conexao;
  TDatabase db;
};

// What Enter does on each base, from the first edit to the grid.
template <class Base>
void EnterPelaTela(bool memoGuardaEnter) {
  TTela<Base> t(kBanco);
  SCOPED_TRACE(t.ClassName().toStdString());
  ui::testing::showForm(t);

  t.E_Codigo->SetFocus();
  pressKey(*t.E_Codigo, Qt::Key_Return);
  EXPECT_TRUE(t.E_Nome->Focused());
  pressKey(*t.E_Nome, Qt::Key_Return);
  EXPECT_TRUE(t.M_Observacao->Focused());

  ui::testing::typeInto(*t.M_Observacao, "linha");
  pressKey(*t.M_Observacao, Qt::Key_Return);
  if (memoGuardaEnter) {
    EXPECT_TRUE(t.M_Observacao->Focused());
    EXPECT_EQ(t.M_Observacao->Lines()->Count(), 2);
  } else {
    EXPECT_TRUE(t.E_Cidade->Focused());
    EXPECT_EQ(t.M_Observacao->Text(), "linha");
  }

  // Enter in the grid steps through its columns and wraps to the first, staying put.
  t.G_Itens->SetFocus();
  ASSERT_EQ(t.G_Itens->Columns()->Count(), 3);
  for (int esperada : {1, 2, 0, 1}) {
    pressKey(*t.G_Itens, Qt::Key_Return);
    EXPECT_EQ(t.G_Itens->SelectedIndex(), esperada);
    EXPECT_TRUE(t.G_Itens->Focused());
  }
}

TEST_F(SingleFormTest, EnterMovesThroughEditsGridColumnsAndMemosAsEachBaseSays) {
  EnterPelaTela<TF_Single_Form5>(true);
  EnterPelaTela<TF_Single_Form>(false);
}

template <class Base>
void EscapeFecha() {
  SCOPED_TRACE(typeid(Base).name());
  {
    TTela<Base> t(kBanco);
    ui::testing::showForm(t);
    t.E_Nome->SetFocus();
    pressKey(*t.E_Nome, Qt::Key_Escape);
    EXPECT_FALSE(t.Visible());
  }
  TTela<Base> t(kBanco);
  ui::testing::ModalScript::push([](TForm& f) {
    pressKey(f, Qt::Key_Escape);
    return mrNone;
  });
  EXPECT_EQ(t.ShowModal(), mrCancel);
}

TEST_F(SingleFormTest, EscapeClosesTheFormThroughTheExitButton) {
  EscapeFecha<TF_Single_Form5>();
  EscapeFecha<TF_Single_Form>();
}

// The older base asks a refused close once more; the newer asks once.
template <class Base>
void SairRecusado(int perguntasEsperadas, bool fechaEsperado) {
  TTela<Base> t(kBanco);
  SCOPED_TRACE(t.ClassName().toStdString());
  ui::testing::showForm(t);
  int perguntas = 0;
  t.OnCloseQuery = [&perguntas](TObject*, bool& pode) { pode = ++perguntas > 1; };
  ui::testing::click(*t.B_Sair);
  EXPECT_EQ(perguntas, perguntasEsperadas);
  EXPECT_EQ(!t.Visible(), fechaEsperado);
}

TEST_F(SingleFormTest, ExitButtonOfTheOlderBaseAsksARefusedCloseAgain) {
  SairRecusado<TF_Single_Form5>(1, false);
  SairRecusado<TF_Single_Form>(2, true);
}

}  // namespace
