/*
 * Answers message boxes and modal forms from queues filled beforehand, so screens can run without
 * a person. BoxScript takes the place of the current box service, and its Show compares the
 * incoming box with the front expectation. ModalScript is one shared object installed as the
 * application's modal runner: RunStarts records the form and NextStep runs the front step. Both
 * queues are first in, first out, and mismatches go to a failure handler, or to stderr when none
 * is set.
 */
#include "platform/ui/testing/Scripts.h"

#include <cstdio>

namespace ui::testing {

QString describeBox(const Box& box) {
  QStringList buttons;
  for (int b : box.buttons) buttons << ModalResultName(b);
  return QStringLiteral("[%1] \"%2\": \"%3\" (%4)")
      .arg(BoxIconName(box.icon), box.caption, box.text, buttons.join(QLatin1String(", ")));
}

QString BoxScript::Expectation::describe() const {
  // Relies on expectBox filling exactly one of text and pattern. Quotes mark an exact text,
  // slashes a pattern.
  return text ? QStringLiteral("\"%1\"").arg(*text) : QStringLiteral("/%1/").arg(pattern->pattern());
}

BoxScript::BoxScript() : previous_(&BoxService()) { SetBoxService(this); }

BoxScript::~BoxScript() {
  // The earlier service comes back only if this script is still the installed one, so a service
  // set later stays in place.
  if (&BoxService() == this) SetBoxService(previous_ == this ? nullptr : previous_);
}

BoxScript& BoxScript::expectBox(const QString& text, int answer, const QString& input) {
  expected_.push_back({text, std::nullopt, answer, input});
  return *this;
}

BoxScript& BoxScript::expectBox(const QRegularExpression& pattern, int answer, const QString& input) {
  expected_.push_back({std::nullopt, pattern, answer, input});
  return *this;
}

QStringList BoxScript::pending() const {
  QStringList out;
  for (const auto& e : expected_) out << e.describe();
  return out;
}

void BoxScript::clear() {
  expected_.clear();
  boxes_.clear();
}

void BoxScript::fail(const QString& message) {
  if (onFailure) onFailure(message);
  else std::fprintf(stderr, "%s\n", qPrintable(message));
}

BoxAnswer BoxScript::Show(const Box& box) {
  RecordedBox rec{box, 0, false};
  BoxAnswer answer;
  // Only the front expectation is tried: a box that would meet a later one still counts as
  // unexpected.
  const bool matches = !expected_.empty() && (expected_.front().text ? *expected_.front().text == box.text
                                                                      : expected_.front().pattern->match(box.text).hasMatch());
  if (matches) {
    // Copied because pop_front destroys the element it came from.
    const Expectation e = expected_.front();
    expected_.pop_front();
    rec.expected = true;
    if (box.buttons.contains(e.answer)) {
      answer.result = e.answer;
    } else {
      fail(QStringLiteral("caixa %1 não tem o botão %2").arg(describeBox(box), ModalResultName(e.answer)));
      answer.result = box.buttons.value(0, mrOk);
    }
    answer.input = box.kind == BoxKind::Message ? QString() : e.input;
  } else {
    // The front expectation stays queued, so a stray box does not use up the answer meant for the
    // next one.
    fail(expected_.empty() ? QStringLiteral("caixa inesperada %1").arg(describeBox(box))
                           : QStringLiteral("caixa inesperada %1; esperada %2").arg(describeBox(box), expected_.front().describe()));
    // The least harmful answer: cancel, else no, else the only button.
    answer.result = box.buttons.contains(mrCancel) ? mrCancel : box.buttons.contains(mrNo) ? mrNo : box.buttons.value(0, mrOk);
    answer.input = box.input;
  }
  rec.answer = answer.result;
  boxes_.push_back(rec);
  return answer;
}

ModalScript& ModalScript::instance() {
  static ModalScript script;
  return script;
}

void ModalScript::push(TModalStep step) { push(QString(), std::move(step)); }

void ModalScript::push(const QString& formName, TModalStep step) {
  instance().steps_.push_back({formName, std::move(step)});
  Application->SetModalRunner(&instance());
}

int ModalScript::pendingCount() { return int(instance().steps_.size()); }
QStringList ModalScript::shown() { return instance().shown_; }

void ModalScript::reset() {
  // The failure handler is kept; only the steps, the record and the installation go.
  auto& s = instance();
  s.steps_.clear();
  s.shown_.clear();
  if (Application->ModalRunner() == &s) Application->SetModalRunner(nullptr);
}

void ModalScript::setFailureHandler(std::function<void(const QString&)> handler) {
  instance().onFailure_ = std::move(handler);
  // Installs the runner even with no step queued, so that an unexpected form reaches NextStep and
  // is reported.
  Application->SetModalRunner(&instance());
}

static QString formLabel(const TForm& form) { return form.Name().isEmpty() ? form.ClassName() : form.Name(); }

// Every run counts, also of the same form again or of a new form where a freed one was.
void ModalScript::RunStarts(TForm& form) { shown_ << formLabel(form); }

bool ModalScript::NextStep(TForm& form, TModalResult& result) {
  const QString name = formLabel(form);
  auto fail = [&](const QString& msg) {
    if (onFailure_) onFailure_(msg);
    else std::fprintf(stderr, "%s\n", qPrintable(msg));
    return false;
  };
  if (steps_.empty()) return fail(QStringLiteral("formulário modal inesperado: %1").arg(name));
  // Taken off the queue before it runs, so a step that opens another modal form gets the step
  // after it. A step whose form name does not match is used up as well.
  Step step = std::move(steps_.front());
  steps_.pop_front();
  if (!step.formName.isEmpty() && step.formName.compare(form.Name(), Qt::CaseInsensitive) != 0 &&
      step.formName.compare(form.ClassName(), Qt::CaseInsensitive) != 0)
    return fail(QStringLiteral("formulário modal %1 onde se esperava %2").arg(name, step.formName));
  result = step.step(form);
  return true;
}

}  // namespace ui::testing
