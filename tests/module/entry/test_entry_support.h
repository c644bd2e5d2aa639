#pragma once
// What the module's tests share: an engine with the tables the entry and the global
// routines use, handed over through DBSync, and recorders for boxes and modal forms.
#include <QString>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "module/entry/Exports.h"
#include "platform/sqlengine/Engine.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"

namespace entrytest {

// Every box shown, answered with its first button.
class BoxRecorder : public ui::IBoxService {
public:
  std::vector<ui::Box> shown;
  ui::BoxAnswer Show(const ui::Box& box) override {
    shown.push_back(box);
    return {box.buttons.isEmpty() ? mrOk : box.buttons.front(), {}};
  }
};

// Every form run modally, closed at once with OK.
class ModalRecorder : public IModalRunner {
public:
  std::vector<QString> forms;
  bool NextStep(TForm& form, TModalResult& result) override {
    forms.push_back(form.ClassName());
    result = mrOk;
    return true;
  }
};

// A fresh in-memory engine with the suite's schema and stored programs, and no rows.
std::shared_ptr<sqlengine::Connection> NovoBanco();

// A handed-over connection: boxes and modal forms recorded, the statement log on.
class ModuleTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;
  // Runs DBSync on the fixture's connection.
  void Sync();
  // The demo installation, its statements kept out of the statement log.
  void FillDemo();
  // The fixture's own statements stay out of the statement log.
  void Exec(const std::string& sql, sqlengine::Binds binds = {});
  sqlengine::Value Scalar(const std::string& sql);
  // The statements sent since the last clearLog, in order.
  std::vector<std::string> Statements() const;

  std::shared_ptr<sqlengine::Connection> db;
  BoxRecorder boxes;
  ModalRecorder modals;
};

}  // namespace entrytest
