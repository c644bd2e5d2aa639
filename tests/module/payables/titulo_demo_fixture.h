#pragma once
// A title browse over the demo database of company 1, and what its cases read of it.
#include <QImage>
#include <QString>
#include <QWidget>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "module/entry/test_entry_support.h"
#include "module/payables/U_Titulo_Pagar.h"
#include "platform/ui/Forms.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"

namespace titulotest {

class TituloDemoTest : public entrytest::ModuleTest {
protected:
  void SetUp() override {
    ModuleTest::SetUp();
    FillDemo();
    Exec("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    Exec("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(1); END;");
    Sync();
    db->setLogging(false);
    ui::SetBoxService(&ui.script());
  }
  void TearDown() override {
    delete F_Titulo_Pagar;
    F_Titulo_Pagar = nullptr;
    ModuleTest::TearDown();
  }
  // The first title of that number.
  int Chave(const std::string& numero) {
    return int(Scalar("select min(sequencial_titulo_pagar) from tavro_fin.titulo_pagar where numero_titulo = '" + numero + "'")
                   .asInt());
  }
  ui::testing::ScriptedUi ui;
};

// The form as drawn, kept in TAVRO_PNG_DIR when set.
inline void Imagem(TForm& f, const char* nome) {
  ui::testing::showForm(f);
  const QImage img = f.Widget()->grab().toImage();
  EXPECT_FALSE(img.isNull());
  if (const char* dir = std::getenv("TAVRO_PNG_DIR")) img.save(QString::fromLocal8Bit(dir) + "/" + nome);
}

}  // namespace titulotest
