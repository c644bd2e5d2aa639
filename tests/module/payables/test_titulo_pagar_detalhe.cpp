// The payable title's detail driven as a user does over the demo installation: which controls
// each kind of title allows, the checks on leaving a code, the net value, saving and closing,
// the origin choice and pictures of every tab.
#include <QImage>
#include <QWidget>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "module/entry/test_entry_support.h"
#include "module/payables/U_Titulo_Pagar.h"
#include "module/payables/U_Titulo_Pagar_Detalhe.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"

namespace {

using ui::testing::ModalScript;
using Detalhe = TF_Titulo_Pagar_Detalhe;

class DetalheTituloTest : public entrytest::ModuleTest {
protected:
  void SetUp() override {
    ModuleTest::SetUp();
    FillDemo();
    Exec("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    Exec("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(1); END;");
    Sync();
    ui::SetBoxService(&ui.script());
  }
  void TearDown() override {
    delete F_Titulo_Pagar;
    SetClock(nullptr);
    ModuleTest::TearDown();
  }

  // The browse over every title; `naTela` as a user opens it, else as the invoice header
  // drives it, never shown.
  TF_Titulo_Pagar& Browse(bool naTela) {
    delete F_Titulo_Pagar;
    F_Titulo_Pagar = new TF_Titulo_Pagar(Application);
    if (naTela) F_Titulo_Pagar->Show();
    for (TCheckBox* c : {F_Titulo_Pagar->CheckBox1, F_Titulo_Pagar->CheckBox2, F_Titulo_Pagar->CheckBox3})
      c->SetChecked(true);
    F_Titulo_Pagar->B_Pesquisa->Click();
    return *F_Titulo_Pagar;
  }

  int Titulo(const std::string& onde) {
    return int(Scalar("select min(sequencial_titulo_pagar) from tavro_fin.titulo_pagar where " + onde).asInt());
  }
  int Numero(const std::string& numero) { return Titulo("numero_titulo = '" + numero + "'"); }

  // Opens the title with the browse's Altera (edit, or the read-only view of an approved title).
  void Abre(int chave, const std::function<void(Detalhe&)>& passo, bool naTela = false) {
    TF_Titulo_Pagar& b = Browse(naTela);
    ASSERT_TRUE(b.Q_TituloPagar->Locate("SEQUENCIAL_TITULO_PAGAR", chave)) << chave;
    ModalScript::push("F_Titulo_Pagar_Detalhe", [&](TForm&) {
      passo(*F_Titulo_Pagar_Detalhe);
      return mrCancel;
    });
    b.B_Altera->Click();
  }
  void Novo(const std::function<void(Detalhe&)>& passo, bool naTela = false) {
    TF_Titulo_Pagar& b = Browse(naTela);
    ModalScript::push("F_Titulo_Pagar_Detalhe", [&](TForm&) {
      passo(*F_Titulo_Pagar_Detalhe);
      return mrCancel;
    });
    b.B_Novo->Click();
  }

  TQuery& T() { return *F_Titulo_Pagar->Q_TituloPagar; }
  TField* F(const char* nome) { return T().FieldByName(QString::fromLatin1(nome)); }

  void Foto(Detalhe& d, const std::string& nome) {
    const char* destino = std::getenv("TAVRO_SCREENSHOT_DIR");
    ui::testing::showForm(d);
    const QImage imagem = d.Widget()->grab().toImage();
    EXPECT_FALSE(imagem.isNull());
    if (destino) imagem.save(QString::fromLocal8Bit(destino) + QStringLiteral("/titulo_pagar_") + QString::fromStdString(nome) +
                             QStringLiteral(".png"));
  }

  ui::testing::ScriptedUi ui;
};

// ---------------------------------------------------------------- pictures

// Every tab over the title settled every way, and the main states, for a person to look at
// (written when TAVRO_SCREENSHOT_DIR names a folder).
TEST_F(DetalheTituloTest, ImagensDeCadaAbaEDosEstadosPrincipais) {
  Abre(Numero("H-8101"), [&](Detalhe& d) {
    for (TSpeedButton* b : {d.b_Empresa, d.B_Local, d.B_Especie, d.b_Fornecedor, d.b_indice, d.b_Banco})
      EXPECT_TRUE(b->HasGlyph()) << b->Name().toStdString();
    for (int i = 0; i < d.PageControl1->PageCount(); ++i) {
      TTabSheet* aba = d.PageControl1->Pages(i);
      if (!aba->TabVisible()) continue;
      d.PageControl1->SetActivePage(aba);
      d.PageControl1Change(d.PageControl1);
      Foto(d, "aba_" + aba->Name().toStdString());
    }
  });
  ui.expectBox("Dados alterados. Deseja gravar o registro?", mrNo);  // a new title holds its defaults
  Novo([&](Detalhe& d) { Foto(d, "novo"); });
  Abre(Numero("D-1001"), [&](Detalhe& d) { Foto(d, "avulso_edicao"); });
  Abre(Titulo("origem = 'M' and situacao_aprovacao = 'A' and sequencial_titulo_pagar in "
              "(select sequencial_titulo_pagar from tavro_fin.titulo_pagar_aprovacao)"),
       [&](Detalhe& d) { Foto(d, "nota_consulta"); });
}

}  // namespace
