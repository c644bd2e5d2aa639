/*
 * Builds the fixture that opens a payable title's detail form over demo data and hands it to a
 * test callback. The opening methods queue a modal script first and then click the change button,
 * so the callback runs while that click is still in progress. Both work on the global browse form,
 * which one replaces and the other reuses, and teardown frees it. Further helpers take a picture
 * of a form and read stored amounts back from the database.
 */
#pragma once
// The payable detail opened over a demo title, for the tests of its payment-modality rows.
#include <QImage>
#include <QWidget>

#include <cstdlib>
#include <functional>

#include <gtest/gtest.h>

#include "module/entry/test_entry_support.h"
#include "module/payables/U_Titulo_Pagar.h"
#include "module/payables/U_Titulo_Pagar_Detalhe.h"
#include "platform/data/DBTables.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"

namespace modalidadetest {

using ui::testing::ModalScript;

class ModalidadeTest : public entrytest::ModuleTest {
protected:
  void SetUp() override {
    ModuleTest::SetUp();
    FillDemo();
    Exec("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    Exec("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(1); END;");
    Sync();
    // Message boxes go to this fixture's script, so a test has to announce a box before the action
    // that raises it.
    ui::SetBoxService(&ui.script());
  }
  void TearDown() override {
    delete F_Titulo_Pagar;
    // Cleared after the delete because AlteraNoMesmo opens a browse only when this pointer is
    // null.
    F_Titulo_Pagar = nullptr;
    ModuleTest::TearDown();
  }
  // Opens a title for change and runs `passo` on its detail.
  void Abre(const std::function<void(TF_Titulo_Pagar_Detalhe&)>& passo, const char* numero = "MOD-9001") {
    delete F_Titulo_Pagar;
    F_Titulo_Pagar = new TF_Titulo_Pagar(Application);
    for (TCheckBox* c : {F_Titulo_Pagar->CheckBox1, F_Titulo_Pagar->CheckBox2, F_Titulo_Pagar->CheckBox3})
      c->SetChecked(true);
    F_Titulo_Pagar->B_Pesquisa->Click();
    const int chave = int(Scalar(QStringLiteral("select sequencial_titulo_pagar from tavro_fin.titulo_pagar where numero_titulo = '%1'")
                                   .arg(QLatin1String(numero))
                                   .toStdString()).asInt());
    // A failed assertion leaves only this helper: `passo` is not run and the calling test body
    // goes on.
    ASSERT_TRUE(F_Titulo_Pagar->Q_TituloPagar->Locate("SEQUENCIAL_TITULO_PAGAR", chave));
    ModalScript::push("F_Titulo_Pagar_Detalhe", [&](TForm&) {
      passo(*F_Titulo_Pagar_Detalhe);
      return mrCancel;
    });
    F_Titulo_Pagar->B_Altera->Click();
  }
  // "&Altera" on `numero` in the browse already open (one is opened and searched the first
  // time), as a user goes from one title to the next without closing it.
  void AlteraNoMesmo(const char* numero, const std::function<void(TF_Titulo_Pagar_Detalhe&)>& passo) {
    if (!F_Titulo_Pagar) {
      F_Titulo_Pagar = new TF_Titulo_Pagar(Application);
      ui::testing::showForm(*F_Titulo_Pagar);
      for (TCheckBox* c : {F_Titulo_Pagar->CheckBox1, F_Titulo_Pagar->CheckBox2, F_Titulo_Pagar->CheckBox3})
        if (!c->Checked()) ui::testing::click(*c);
      ui::testing::click(*F_Titulo_Pagar->B_Pesquisa);
    }
    const int chave = int(Scalar(QStringLiteral("select sequencial_titulo_pagar from tavro_fin.titulo_pagar where numero_titulo = '%1'")
                                   .arg(QLatin1String(numero))
                                   .toStdString()).asInt());
    ASSERT_TRUE(F_Titulo_Pagar->Q_TituloPagar->Locate("SEQUENCIAL_TITULO_PAGAR", chave)) << numero;
    ModalScript::push("F_Titulo_Pagar_Detalhe", [&](TForm& f) {
      ui::testing::showForm(f);
      passo(*F_Titulo_Pagar_Detalhe);
      return mrCancel;
    });
    ui::testing::click(*F_Titulo_Pagar->B_Altera);
  }
  void Foto(TForm& f, const QString& nome) {
    ui::testing::showForm(f);
    EXPECT_FALSE(ui::testing::picture(f, QStringLiteral("modalidade_") + nome).isNull());
  }
  double Armazenado() {
    // Sums the rows of MOD-9001 whatever their state, rejected ones included; nvl turns the null
    // sum of no rows into 0.
    return Scalar("select nvl(sum(m.valor), 0) from tavro_fin.titulo_pagar_modalidade m join tavro_fin.titulo_pagar t "
                  "on t.sequencial_titulo_pagar = m.sequencial_titulo_pagar where t.numero_titulo = 'MOD-9001'")
        .asDouble();
  }
  // Inside the class, plain `ui` is this member, while `ui::` still finds the namespace, because
  // lookup before `::` ignores objects.
  ui::testing::ScriptedUi ui;
};


}  // namespace modalidadetest
