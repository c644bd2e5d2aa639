#pragma once
// GoogleTest glue for screen tests: boxes and modal forms answered by script, anything
// unexpected reported as a test failure.
//
//   ui::testing::ScriptedUi ui;
//   ui.expectBox("Deseja excluir registro?", mrYes);
//   ui::testing::ModalScript::push([](TForm& f) { ...; return mrOk; });
//   ... drive the screen ...
//   EXPECT_EQ(ui.boxes().size(), 1u);
#include "platform/ui/testing/Scripts.h"

#include <gtest/gtest.h>

namespace ui::testing {

class ScriptedUi {
public:
  ScriptedUi() {
    boxes_.onFailure = [](const QString& m) { ADD_FAILURE() << m.toStdString(); };
    ModalScript::reset();
    ModalScript::setFailureHandler([](const QString& m) { ADD_FAILURE() << m.toStdString(); });
  }
  ~ScriptedUi() {
    for (const QString& p : boxes_.pending()) ADD_FAILURE() << "caixa esperada não apareceu: " << p.toStdString();
    if (ModalScript::pendingCount() > 0)
      ADD_FAILURE() << ModalScript::pendingCount() << " passo(s) modal(is) não usado(s)";
    ModalScript::reset();
  }
  ScriptedUi(const ScriptedUi&) = delete;
  ScriptedUi& operator=(const ScriptedUi&) = delete;

  BoxScript& expectBox(const QString& text, int answer, const QString& input = {}) {
    return boxes_.expectBox(text, answer, input);
  }
  BoxScript& expectBox(const QRegularExpression& pattern, int answer, const QString& input = {}) {
    return boxes_.expectBox(pattern, answer, input);
  }
  const std::vector<RecordedBox>& boxes() const { return boxes_.boxes(); }
  BoxScript& script() { return boxes_; }

private:
  BoxScript boxes_;
};

}  // namespace ui::testing
