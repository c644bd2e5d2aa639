#pragma once
// Scripted answers for boxes and modal forms, so tests drive screens without a person.
// Plain library code: the GoogleTest glue is in BoxScript.h.
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"

#include <QRegularExpression>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace ui::testing {

struct RecordedBox {
  Box box;
  int answer = 0;
  bool expected = false;
};

// Answers boxes in the order they were expected and records every box shown. Installed as
// the box service while it lives.
class BoxScript : public IBoxService {
public:
  BoxScript();
  ~BoxScript() override;
  BoxScript(const BoxScript&) = delete;
  BoxScript& operator=(const BoxScript&) = delete;

  // The next box must show exactly `text` (or match `pattern`); it is answered with
  // `answer` (mrYes, mrOk... which must be one of its buttons) and `input`: an input box's
  // text or the name chosen in a file dialog.
  BoxScript& expectBox(const QString& text, int answer, const QString& input = {});
  BoxScript& expectBox(const QRegularExpression& pattern, int answer, const QString& input = {});

  const std::vector<RecordedBox>& boxes() const { return boxes_; }
  int pendingCount() const { return int(expected_.size()); }
  // Texts of the expectations no box has met yet.
  QStringList pending() const;
  void clear();

  BoxAnswer Show(const Box& box) override;

  // Told about each box that was not expected or not answerable (tests turn it into a failure).
  std::function<void(const QString&)> onFailure;

private:
  struct Expectation {
    std::optional<QString> text;
    std::optional<QRegularExpression> pattern;
    int answer;
    QString input;
    QString describe() const;
  };
  void fail(const QString& message);
  std::deque<Expectation> expected_;
  std::vector<RecordedBox> boxes_;
  IBoxService* previous_ = nullptr;
};

// Steps for modal forms, taken in order by every ShowModal while the script is installed.
class ModalScript : public IModalRunner {
public:
  // Queues a step; the first push installs the script as the application's modal runner.
  static void push(TModalStep step);
  // A step that only runs on the form with this name (or class name); another form fails.
  static void push(const QString& formName, TModalStep step);
  static int pendingCount();
  // Forms shown modally so far, one entry a run, by name (class name when unnamed).
  static QStringList shown();
  // Drops the queue and the record and uninstalls the script.
  static void reset();
  static void setFailureHandler(std::function<void(const QString&)> handler);

  void RunStarts(TForm& form) override;
  bool NextStep(TForm& form, TModalResult& result) override;

private:
  struct Step {
    QString formName;
    TModalStep step;
  };
  static ModalScript& instance();
  std::deque<Step> steps_;
  QStringList shown_;
  std::function<void(const QString&)> onFailure_;
};

// Describes a box for failure messages: caption, icon, text and buttons.
QString describeBox(const Box& box);

}  // namespace ui::testing
