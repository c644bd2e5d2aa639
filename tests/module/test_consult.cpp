// The consultation base: its search button completes the criterion being typed before the
// descendant searches, and its tool bar offers what the descendants bind.
#include <gtest/gtest.h>

#include "module/framework/C_Consult_Form5.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"

using namespace ui::testing;

namespace {

// The exit handler copies the edit's text to criterioAoSair, and the click override copies that to
// criterioNaBusca once the base handler has returned. The second copy therefore shows what a
// descendant's search would find, and it stays empty if the exit has not run by then.
class TF_ConsultaTeste : public TF_Consult_Form5 {
public:
  TF_ConsultaTeste() : TF_Consult_Form5(nullptr) {
    E_Criterio = new TEdit(this);
    E_Criterio->SetParent(this);
    E_Criterio->SetBounds(10, 50, 120, 21);
    E_Criterio->OnExit = [this](TObject*) { criterioAoSair = E_Criterio->Text(); };
    DoCreate();
  }
  void B_LocalizaClick(TObject* Sender) override {
    TF_Consult_Form5::B_LocalizaClick(Sender);
    criterioNaBusca = criterioAoSair;
  }
  TEdit* E_Criterio;
  QString criterioAoSair, criterioNaBusca;
};

TEST(ConsultForm, SearchCompletesThePendingCriterionFirst) {
  ScriptedUi ui;
  // The form is released through Free, so the pointer carries its own deleter.
  std::unique_ptr<TF_ConsultaTeste, void (*)(TF_ConsultaTeste*)> f(new TF_ConsultaTeste(),
                                                                   [](TF_ConsultaTeste* p) { p->Free(); });
  showForm(*f);
  typeInto(*f->E_Criterio, QStringLiteral("Sal"));
  click(*f->B_Localiza);
  // Typing alone leaves criterioAoSair empty; "Sal" arrives here because the edit was exited
  // before the descendant's part of the click.
  EXPECT_EQ(f->criterioNaBusca, QStringLiteral("Sal"));
  EXPECT_FALSE(f->E_Criterio->Focused());

  EXPECT_EQ(f->B_Localiza->Caption(), QStringLiteral("&Localizar"));
  EXPECT_TRUE(f->b_detalhe->Visible());
  EXPECT_TRUE(f->b_imprime->Visible());
  EXPECT_FALSE(f->b_grafico->Visible());
  EXPECT_EQ(f->BorderStyle(), bsSizeable);
}

}  // namespace
