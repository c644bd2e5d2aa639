// Forms driven as a user drives them: keys, focus, exits, clicks, boxes and modal runs.
#include "SampleForm.h"

#include "platform/rtl/SysUtils.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"

#include <QApplication>
#include <QTabWidget>
#include <vector>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <memory>
#include <new>

using namespace ui::testing;

namespace {

// The script is declared before the form, so it is still there while the form is destroyed. Each
// test starts with the form shown and without modal mode.
struct FormTest : ::testing::Test {
  ScriptedUi ui;
  std::unique_ptr<TF_Amostra> f = std::make_unique<TF_Amostra>();
  void SetUp() override { showForm(*f); }
  void TearDown() override { Application->OnException = nullptr; }
};

// The toolbar was created first, but neither it nor its speed button takes the focus, so the code
// edit comes first.
TEST_F(FormTest, ShowFocusesTheFirstControlInTabOrder) {
  EXPECT_EQ(f->ActiveControl(), f->E_Codigo);
  EXPECT_TRUE(f->E_Codigo->Focused());
}

TEST_F(FormTest, EnterMovesToTheNextControlButStartsALineInTheMemo) {
  typeInto(*f->E_Codigo, QStringLiteral("12"));
  pressKey(*f, Qt::Key_Return);
  EXPECT_EQ(f->ActiveControl(), f->E_Nome);
  EXPECT_EQ(f->E_Codigo->Text(), QStringLiteral("12"));  // the Enter did not reach the edit
  // Two presses are needed: the first goes from E_Nome to E_Valor, the second to the memo. The
  // assertion stops the test there, since the text typed next is meant for the memo.
  pressKey(*f, Qt::Key_Return);
  pressKey(*f, Qt::Key_Return);
  ASSERT_EQ(f->ActiveControl(), f->M_Obs);
  typeInto(*f->M_Obs, QStringLiteral("a"));
  pressKey(*f, Qt::Key_Return);
  typeInto(*f->M_Obs, QStringLiteral("b"));
  EXPECT_EQ(f->ActiveControl(), f->M_Obs);
  EXPECT_EQ(f->M_Obs->Lines()->Count(), 2);
  EXPECT_EQ(f->M_Obs->Text(), QStringLiteral("a\r\nb"));
}

// With E_Nome out of the tab order and E_Valor disabled, the stops left are E_Codigo, M_Obs,
// chkAtivo and B_OK. Both ways of being skipped are covered, and so is wrapping in both
// directions.
TEST_F(FormTest, TabSkipsControlsWithoutTabStopAndWraps) {
  f->E_Nome->SetTabStop(false);
  f->E_Valor->SetEnabled(false);
  pressKey(*f, Qt::Key_Tab);
  EXPECT_EQ(f->ActiveControl(), f->M_Obs);
  pressKey(*f, Qt::Key_Tab);  // out of the memo: it does not want tabs
  EXPECT_EQ(f->ActiveControl(), f->chkAtivo);
  // The first of these two presses lands on B_OK; the second wraps to the start.
  pressKey(*f, Qt::Key_Tab);
  pressKey(*f, Qt::Key_Tab);
  EXPECT_EQ(f->ActiveControl(), f->E_Codigo);
  pressKey(*f, Qt::Key_Tab, Qt::ShiftModifier);
  EXPECT_EQ(f->ActiveControl(), f->B_OK);
}

TEST_F(FormTest, DialogKeysComeBeforeTheKeyEvents) {
  int okClicks = 0;
  std::vector<Word> keysSeen;
  // Without a modal result the button only runs its handler, so clicks can be counted with no
  // effect on the form.
  f->B_OK->SetModalResult(mrNone);
  f->B_OK->OnClick = [&](TObject*) { ++okClicks; };
  // Replaces the sample form's own F3 handler on this edit for the rest of the test.
  f->E_Codigo->OnKeyDown = [&](TObject*, Word& key, TShiftState) { keysSeen.push_back(key); };
  pressKey(*f, Qt::Key_Tab);  // Tab moves on without reaching OnKeyDown
  EXPECT_TRUE(keysSeen.empty());
  f->E_Codigo->SetFocus();
  f->B_OK->SetDefault(true);
  pressKey(*f, Qt::Key_Return);  // the default button takes Enter before the form's handler
  EXPECT_EQ(okClicks, 1);
  // The focus check tells the two Enter handlers apart: the form's OnKeyPress would have moved on
  // to E_Nome.
  EXPECT_EQ(f->ActiveControl(), f->E_Codigo);
  f->B_OK->SetDefault(false);
  f->B_OK->SetFocus();
  pressKey(*f, Qt::Key_Return);  // a focused button clicks itself
  EXPECT_EQ(okClicks, 2);
  // A memo that wants tabs sees character 9; its handler moves on instead of typing it.
  f->M_Obs->SetWantTabs(true);
  // Clearing the key stops the tab character from entering the memo, which the empty text at the
  // end confirms.
  f->M_Obs->OnKeyPress = [&](TObject*, char16_t& key) {
    if (key == 9) {
      key = 0;
      f->SelectNext(f->M_Obs, true, true);
    }
  };
  f->M_Obs->SetFocus();
  pressKey(*f, Qt::Key_Tab);
  EXPECT_EQ(f->ActiveControl(), f->chkAtivo);
  EXPECT_EQ(f->M_Obs->Text(), QString());
}

TEST_F(FormTest, F3InTheCodeEditPressesItsSearchButtonWhileEnabled) {
  pressKey(*f->E_Codigo, Qt::Key_F3);
  EXPECT_EQ(f->pesquisas, 1);
  f->B_Pesquisa->SetEnabled(false);
  pressKey(*f->E_Codigo, Qt::Key_F3);
  EXPECT_EQ(f->pesquisas, 1);
  // The search button is still disabled at this point, so this press and the one before it both
  // leave the count at 1.
  pressKey(*f->E_Nome, Qt::Key_F3);  // only the code edit knows F3
  EXPECT_EQ(f->pesquisas, 1);
}

TEST_F(FormTest, ExitRunsOnLeavingAndARefusalKeepsTheFocus) {
  // The counters show how far a focus change got. A refused exit raises exits alone; an accepted
  // one raises both.
  int exits = 0, enters = 0;
  f->E_Nome->OnEnter = [&](TObject*) { ++enters; };
  f->E_Codigo->OnExit = [&](TObject* sender) {
    ++exits;
    EXPECT_EQ(sender, f->E_Codigo);
    // Abort throws an exception that shows no message. It leaves the exit before the focus moves,
    // so E_Nome's OnEnter does not run.
    if (f->E_Codigo->Text().isEmpty()) Abort();
  };
  pressKey(*f, Qt::Key_Tab);
  EXPECT_EQ(exits, 1);
  EXPECT_EQ(enters, 0);
  EXPECT_EQ(f->ActiveControl(), f->E_Codigo);  // silent refusal: no box, focus stays
  typeInto(*f->E_Codigo, QStringLiteral("7"));
  pressKey(*f, Qt::Key_Tab);
  // The exit runs again on the second attempt, now with "7" in the edit, so the count is 2
  // although the focus moved once.
  EXPECT_EQ(exits, 2);
  EXPECT_EQ(enters, 1);
  EXPECT_EQ(f->ActiveControl(), f->E_Nome);
  EXPECT_TRUE(ui.boxes().empty());
}

// Called from code, SetFocus lets the exit's exception through to its caller, whereas an error
// raised by a user's key or click goes to the application's handler.
TEST_F(FormTest, SetFocusFromCodeRunsTheExitAndPropagatesItsError) {
  f->E_Codigo->OnExit = [](TObject*) { throw Exception(QStringLiteral("Código inválido")); };
  EXPECT_THROW(f->E_Nome->SetFocus(), Exception);
  EXPECT_EQ(f->ActiveControl(), f->E_Codigo);
  // The failing exit has to go first, or its exception would satisfy the last check without the
  // hidden memo being tested.
  f->E_Codigo->OnExit = nullptr;
  f->M_Obs->SetVisible(false);
  EXPECT_FALSE(f->M_Obs->CanFocus());
  EXPECT_THROW(f->M_Obs->SetFocus(), Exception);
}

// The count goes 1 for the mouse, 2 for code, still 2 for an assignment that changes nothing, and
// 3 for the space bar.
TEST_F(FormTest, CheckBoxRunsOnClickForTheUserAndForCode) {
  click(*f->chkAtivo);
  EXPECT_TRUE(f->chkAtivo->Checked());
  EXPECT_EQ(f->cliques, 1);
  f->chkAtivo->SetChecked(false);
  EXPECT_EQ(f->cliques, 2);
  f->chkAtivo->SetChecked(false);  // no change, no click
  EXPECT_EQ(f->cliques, 2);
  f->chkAtivo->SetFocus();
  pressKey(*f, Qt::Key_Space);
  EXPECT_TRUE(f->chkAtivo->Checked());
  EXPECT_EQ(f->cliques, 3);
}

// The same button fails in four ways: an abort without and with a handler set, then a real error
// with and without one. Only the real errors may be seen.
TEST_F(FormTest, HandlerErrorsGoThroughTheApplicationGuard) {
  QString handled;
  f->B_OK->SetModalResult(mrNone);
  f->B_OK->OnClick = [](TObject*) { Abort(); };
  click(*f->B_OK);  // EAbort: nothing shown, nothing handled
  // The cast to a reference also checks the type, since it throws if the error is not an
  // Exception.
  Application->OnException = [&](TObject*, const std::exception& e) {
    handled = dynamic_cast<const Exception&>(e).Message();
  };
  click(*f->B_OK);
  EXPECT_TRUE(handled.isEmpty());
  f->B_OK->OnClick = [](TObject*) { throw Exception(QStringLiteral("ORA-20001: falhou")); };
  click(*f->B_OK);
  EXPECT_EQ(handled, QStringLiteral("ORA-20001: falhou"));
  // Without a handler the error is shown in an error box.
  Application->OnException = nullptr;
  // The answer has to be scripted before the click, because the box is asked for while the click
  // runs.
  ui.expectBox(QStringLiteral("ORA-20001: falhou"), mrOk);
  click(*f->B_OK);
  ASSERT_EQ(ui.boxes().size(), 1u);
  EXPECT_EQ(ui.boxes()[0].box.icon, ui::BoxIcon::Error);
}

TEST_F(FormTest, EscapeClosesThroughThePopupMenuShortcut) {
  bool asked = false;
  // Refuses the first request and accepts the second, so one handler shows both that Escape asks
  // before closing and that a refusal leaves the form open.
  f->OnCloseQuery = [&](TObject*, bool& canClose) {
    canClose = asked;
    asked = true;
  };
  pressKey(*f, Qt::Key_Escape);
  EXPECT_TRUE(f->Visible());  // first close refused
  // Sent to another control this time, since the shortcut belongs to the form's menu and not to
  // the focused edit.
  pressKey(*f->E_Nome, Qt::Key_Escape);
  EXPECT_FALSE(f->Visible());
}

// Read-only differs from disabled: the edit can still take the focus and only refuses changes.
// Leaving the tab order is a separate setting, made here by SetTabStop.
TEST_F(FormTest, ReadOnlyEditStaysEnabledWithTheMenuColour) {
  f->E_Nome->SetText(QStringLiteral("Fornecedor"));
  f->E_Nome->SetReadOnly(true);
  f->E_Nome->SetColor(clMenu);
  f->E_Nome->SetTabStop(false);
  EXPECT_TRUE(f->E_Nome->Enabled());
  EXPECT_TRUE(f->E_Nome->CanFocus());
  typeInto(*f->E_Nome, QStringLiteral("x"));
  EXPECT_EQ(f->E_Nome->Text(), QStringLiteral("Fornecedor"));
  // Qt keeps the alpha value in the top byte, so it is masked off before the colours are compared.
  EXPECT_EQ(f->E_Nome->Widget()->palette().color(QPalette::Base).rgb() & 0xFFFFFF, ColorToRGB(clMenu));
  // Typing left the focus in E_Nome, so it goes back to the start to let Tab pass over that edit.
  f->E_Codigo->SetFocus();
  pressKey(*f, Qt::Key_Tab);
  EXPECT_EQ(f->ActiveControl(), f->E_Valor);  // read-only edits leave the tab order
}

// Lookup goes by owner and not by parent: the form owns the edits and the menu item alike, and the
// exit button has the toolbar as its parent.
TEST_F(FormTest, ComponentsAreFoundByNameIgnoringCase) {
  EXPECT_EQ(f->FindComponent(QStringLiteral("e_codigo")), f->E_Codigo);
  EXPECT_EQ(f->FindComponent(QStringLiteral("Sair1")), f->Sair1);
  EXPECT_EQ(f->FindComponent(QStringLiteral("nada")), nullptr);
  EXPECT_EQ(f->E_Codigo->Owner(), f.get());
  EXPECT_EQ(f->B_Sair->Parent(), f->Panel_ToolBar);
}

// Messages and boxes.

TEST(Boxes, ScriptAnswersAndRecordsEachBox) {
  ScriptedUi ui;
  // Expectations are used in the order given. A plain string or a pattern names the message, then
  // comes the button to answer with, and the third argument is the text to type.
  ui.expectBox(QStringLiteral("Deseja excluir registro?"), mrYes)
      .expectBox(QRegularExpression(QStringLiteral("^Arquivo .* existe")), IDNO)
      .expectBox(QStringLiteral("Informe o código"), mrOk, QStringLiteral("42"));
  EXPECT_EQ(MessageDlg(QStringLiteral("Deseja excluir registro?"), mtConfirmation, mbYes | mbNo, 0), mrYes);
  EXPECT_EQ(Application->MessageBox(QStringLiteral("Arquivo já existe. Substituir?"), QStringLiteral("Atenção"),
                                    MB_YESNO | MB_ICONWARNING),
            IDNO);
  // Starts with a different value, so that the 42 can only have come from the script.
  QString value = QStringLiteral("1");
  EXPECT_TRUE(InputQuery(QStringLiteral("Código"), QStringLiteral("Informe o código"), value));
  EXPECT_EQ(value, QStringLiteral("42"));

  ASSERT_EQ(ui.boxes().size(), 3u);
  const auto& first = ui.boxes()[0].box;
  EXPECT_EQ(first.caption, QStringLiteral("Confirmação"));
  EXPECT_EQ(first.icon, ui::BoxIcon::Question);
  // The buttons are listed by the result each one gives, in display order, and not by the flags
  // passed to MessageDlg.
  EXPECT_EQ(first.buttons, (QList<int>{mrYes, mrNo}));
  const auto& second = ui.boxes()[1].box;
  EXPECT_EQ(second.caption, QStringLiteral("Atenção"));
  EXPECT_EQ(second.icon, ui::BoxIcon::Warning);
  EXPECT_EQ(ui.boxes()[1].answer, IDNO);
}

TEST(Boxes, MessageDlgCaptionsAndButtonsPerType) {
  // The first expected button doubles as the scripted answer, so each list must begin with a
  // button the box really has.
  struct Case {
    TMsgDlgType type;
    TMsgDlgButtons buttons;
    const char* caption;
    ui::BoxIcon icon;
    QList<int> expected;
  };
  const Case cases[] = {
      {mtWarning, mbOK, "Aviso", ui::BoxIcon::Warning, {mrOk}},
      {mtError, mbOK, "Erro", ui::BoxIcon::Error, {mrOk}},
      {mtInformation, mbOK, "Informação", ui::BoxIcon::Information, {mrOk}},
      {mtConfirmation, mbYesNoCancel, "Confirmação", ui::BoxIcon::Question, {mrYes, mrNo, mrCancel}},
  };
  for (const auto& c : cases) {
    // A new script for each case makes its box the first one recorded, hence index 0 every time.
    ScriptedUi ui;
    ui.expectBox(QStringLiteral("texto"), c.expected.first());
    EXPECT_EQ(MessageDlg(QStringLiteral("texto"), c.type, c.buttons, 0), c.expected.first());
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.boxes()[0].box.caption, QString::fromUtf8(c.caption));
    EXPECT_EQ(ui.boxes()[0].box.icon, c.icon);
    EXPECT_EQ(ui.boxes()[0].box.buttons, c.expected);
  }
}

TEST(Boxes, AnUnexpectedBoxFailsTheTestAndGetsTheSafeAnswer) {
  int answer = -1;
  // The script lives inside the checked statement because some failures are raised when it is
  // destroyed, and they must be caught there instead of failing this test.
  EXPECT_NONFATAL_FAILURE(
      {
        ScriptedUi ui;
        answer = MessageDlg(QStringLiteral("Dados alterados. Deseja gravar o registro?"), mtConfirmation,
                            mbYesNoCancel, 0);
      },
      "caixa inesperada");
  // With no scripted answer the box returned Cancel, so code that asks before saving goes on as if
  // the user had backed out.
  EXPECT_EQ(answer, mrCancel);
  // The opposite mistake: an expected box that never comes is reported when the script goes out of
  // scope.
  EXPECT_NONFATAL_FAILURE({ ScriptedUi ui; ui.expectBox(QStringLiteral("nunca"), mrOk); }, "não apareceu");
  // Here the message matches, but the answer is Yes and ShowMessage offers only OK.
  EXPECT_NONFATAL_FAILURE(
      {
        ScriptedUi ui;
        ui.expectBox(QStringLiteral("só OK"), mrYes);
        ShowMessage(QStringLiteral("só OK"));
      },
      "não tem o botão");
}

TEST(Boxes, FileDialogsAskThroughTheScriptAndAddTheDefaultExtension) {
  ScriptedUi ui;
  TSaveDialog save;
  save.Title = QStringLiteral("Exportar dados do grid");
  save.Filter = QStringLiteral("Excel XLSX (*.xlsx)|*.XLSX|Excel XLS (*.xls)|*.XLS");
  // The extension is taken literally, even this one: "/tmp/relatorio" becomes
  // "/tmp/relatorio.Null", while a name that already has an extension is kept.
  save.DefaultExt = QStringLiteral("Null");
  // File dialogs are matched by their title, and the text is the chosen path. The last answer is a
  // cancel and needs no path.
  ui.expectBox(QStringLiteral("Exportar dados do grid"), mrOk, QStringLiteral("/tmp/relatorio"))
      .expectBox(QStringLiteral("Exportar dados do grid"), mrOk, QStringLiteral("/tmp/notas.xlsx"))
      .expectBox(QStringLiteral("Exportar dados do grid"), mrCancel);
  ASSERT_TRUE(save.Execute());
  EXPECT_EQ(save.FileName, QStringLiteral("/tmp/relatorio.Null"));  // typed without extension
  ASSERT_TRUE(save.Execute());
  EXPECT_EQ(save.FileName, QStringLiteral("/tmp/notas.xlsx"));
  EXPECT_FALSE(save.Execute());
  EXPECT_EQ(save.FileName, QStringLiteral("/tmp/notas.xlsx"));  // a cancel changes nothing
  EXPECT_EQ(ui.boxes()[0].box.kind, ui::BoxKind::SaveFile);
  EXPECT_EQ(ui.boxes()[0].box.filter, save.Filter);
}

// Modal forms.

TEST(Modal, ScriptedStepClosesTheFormWithItsResult) {
  ScriptedUi ui;
  TF_Amostra f;
  int shows = 0;
  f.OnShow = [&](TObject*) { ++shows; };
  // The step is stored now and runs inside ShowModal, when the form is already visible and modal.
  // The value it returns becomes the modal result.
  ModalScript::push(QStringLiteral("F_Amostra"), [](TForm& form) {
    auto& a = dynamic_cast<TF_Amostra&>(form);
    EXPECT_TRUE(a.Visible());
    EXPECT_TRUE(a.Modal());
    typeInto(*a.E_Codigo, QStringLiteral("10"));
    return mrOk;
  });
  EXPECT_EQ(f.ShowModal(), mrOk);
  EXPECT_EQ(shows, 1);
  // Once the run is over the form is hidden but still exists, so its edit can be read.
  EXPECT_FALSE(f.Visible());
  EXPECT_FALSE(f.Modal());
  EXPECT_EQ(f.E_Codigo->Text(), QStringLiteral("10"));
  EXPECT_EQ(ModalScript::shown(), QStringList{QStringLiteral("F_Amostra")});
}

// Two runs in sequence are two entries: the same form shown again, and a new form built where
// the freed one was (as the heap often hands out), whose address alone looks like the old one.
TEST(Modal, EachRunIsRecordedAlsoOfTheSameFormOrAtAFreedFormsAddress) {
  ScriptedUi ui;
  // One step per run: two for the first form and one each for the second and third.
  for (int i = 0; i < 4; ++i) ModalScript::push(QStringLiteral("F_Amostra"), [](TForm&) { return mrOk; });
  // Stack storage, aligned for the form, makes the reuse of the address certain instead of leaving
  // it to the heap. The forms built in it are ended with destroy_at, since delete would try to
  // free memory that was never allocated.
  alignas(TF_Amostra) unsigned char lugar[sizeof(TF_Amostra)];
  auto* primeiro = new (lugar) TF_Amostra;
  EXPECT_EQ(primeiro->ShowModal(), mrOk);
  EXPECT_EQ(primeiro->ShowModal(), mrOk);
  std::destroy_at(primeiro);
  auto* segundo = new (lugar) TF_Amostra;
  // Stops the test if the addresses differ, because the next run would then prove nothing about
  // reuse.
  ASSERT_EQ(static_cast<void*>(segundo), static_cast<void*>(primeiro));
  EXPECT_EQ(segundo->ShowModal(), mrOk);
  std::destroy_at(segundo);
  TF_Amostra terceiro;
  EXPECT_EQ(terceiro.ShowModal(), mrOk);
  EXPECT_EQ(ModalScript::shown(), QStringList(4, QStringLiteral("F_Amostra")));
  EXPECT_EQ(ModalScript::pendingCount(), 0);
}

TEST(Modal, RefusedCloseTakesTheNextStepAndButtonsSetTheResult) {
  ScriptedUi ui;
  TF_Amostra f;
  // Closing depends on the code edit, so the first step's OK is refused and ShowModal keeps
  // running until the second step fills the edit in.
  f.OnCloseQuery = [&](TObject*, bool& canClose) { canClose = !f.E_Codigo->Text().isEmpty(); };
  ModalScript::push([](TForm&) { return mrOk; });  // refused: the code is empty
  ModalScript::push([](TForm& form) {
    auto& a = dynamic_cast<TF_Amostra&>(form);
    a.E_Codigo->SetText(QStringLiteral("5"));
    click(*a.B_OK);  // the button's ModalResult closes the form
    // Returning mrNone adds no result of its own, so the mrOk that ends the run comes from the
    // button.
    return mrNone;
  });
  EXPECT_EQ(f.ShowModal(), mrOk);
  EXPECT_EQ(ModalScript::pendingCount(), 0);
}

TEST(Modal, CloseInsideAModalRunGivesCancelAndAnUnscriptedRunFails) {
  // The form outlives both scripts, so the second run also shows that a cancelled form can be
  // shown again.
  TF_Amostra f;
  {
    ScriptedUi ui;
    ModalScript::push([](TForm& form) {
      // Escape goes through the menu item and the exit button to Close, which during a modal run
      // gives mrCancel.
      pressKey(dynamic_cast<TF_Amostra&>(form), Qt::Key_Escape);
      return mrNone;
    });
    EXPECT_EQ(f.ShowModal(), mrCancel);
  }
  int result = -1;
  // With no step waiting, the run is reported as a failure and ends with mrCancel instead of
  // blocking the test.
  EXPECT_NONFATAL_FAILURE(
      {
        ScriptedUi ui;
        result = f.ShowModal();
      },
      "formulário modal inesperado");
  EXPECT_EQ(result, mrCancel);
}

TEST(Modal, TheRealLoopRunsEventsUntilAResultIsSet) {
  ScriptedUi ui;
  ModalScript::reset();  // no script: the loop of a real run
  TF_Amostra f;
  auto* timer = new TTimer(&f);
  timer->SetInterval(1);
  int ticks = 0;
  timer->OnTimer = [&](TObject*) {
    // The abort leaves before the timer is switched off, so a second tick comes. That one stops
    // the timer and sets the result, which is why the count ends at exactly 2.
    if (++ticks == 1) Abort();  // a failing tick is silent and the timer goes on
    timer->SetEnabled(false);
    f.SetModalResult(mrYes);
  };
  auto* guard = new TTimer(&f);  // a broken loop ends the run instead of hanging it
  // Five seconds is far longer than the two ticks need. If this timer ever fires, the application
  // counts as terminated and the last check fails.
  guard->SetInterval(5000);
  guard->OnTimer = [](TObject*) { Application->Terminate(); };
  EXPECT_EQ(f.ShowModal(), mrYes);
  EXPECT_EQ(ticks, 2);
  EXPECT_FALSE(Application->Terminated());
}

// Pages.

TEST(Pages, ActivePageFromCodeIsSilentAndHiddenTabsMoveOn) {
  ScriptedUi ui;
  TForm form;
  auto* pc = new TPageControl(&form);
  pc->SetParent(&form);
  auto* s1 = new TTabSheet(&form);
  s1->SetPageControl(pc);
  s1->SetCaption(QStringLiteral("Dados"));
  auto* s2 = new TTabSheet(&form);
  s2->SetPageControl(pc);
  s2->SetCaption(QStringLiteral("Itens"));
  auto* edit = new TEdit(&form);
  edit->SetParent(s2);
  int changes = 0, shows = 0;
  // Two different events are counted: OnChange belongs to the page control and reports the user's
  // choice, OnShow belongs to the sheet and also runs when code brings it up.
  pc->OnChange = [&](TObject*) { ++changes; };
  s2->OnShow = [&](TObject*) { ++shows; };
  showForm(form);
  EXPECT_EQ(pc->ActivePage(), s1);
  EXPECT_FALSE(edit->CanFocus());  // its sheet is not showing
  pc->SetActivePage(s2);
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(shows, 1);
  EXPECT_TRUE(edit->CanFocus());
  // The sheet being hidden is the active one, so the page control has to fall back to the first.
  s2->SetTabVisible(false);
  EXPECT_EQ(pc->ActivePage(), s1);
  s2->SetTabVisible(true);
  // Going straight to the Qt widget skips SetActivePage, so the change arrives as it would from a
  // mouse click and OnChange runs.
  static_cast<QTabWidget*>(pc->Widget())->setCurrentIndex(1);  // the user picks the tab
  EXPECT_EQ(pc->ActivePage(), s2);
  EXPECT_EQ(changes, 1);
}

// Showing or hiding another tab leaves the focus where it is, with no exit or enter; the tabs
// keep their order and captions.
TEST(Pages, AnotherTabComingOrGoingKeepsTheFocus) {
  ScriptedUi ui;
  TForm form;
  auto* pc = new TPageControl(&form);
  pc->SetParent(&form);
  std::vector<TTabSheet*> folhas;
  for (const char* titulo : {"ICMS", "DIFAL", "IVA"}) {
    auto* s = new TTabSheet(&form);
    s->SetPageControl(pc);
    s->SetCaption(QString::fromLatin1(titulo));
    folhas.push_back(s);
  }
  auto* a = new TEdit(&form);
  a->SetParent(folhas[0]);
  auto* b = new TEdit(&form);
  b->SetParent(folhas[0]);
  b->SetTop(30);
  auto* fora = new TEdit(&form);  // where a lost focus would go
  fora->SetParent(&form);
  fora->SetLeft(300);
  int saidas = 0;
  a->OnExit = [&](TObject*) { ++saidas; };
  showForm(form);
  // Qt reports a focus widget only for the active window, and the assertion below compares against
  // it.
  QApplication::setActiveWindow(form.Widget());
  a->SetFocus();
  ASSERT_EQ(QApplication::focusWidget(), a->FocusWidget());
  // Hides, shows and hides the middle tab again. The focused edit sits on the first sheet, so none
  // of these steps may disturb it.
  for (bool visivel : {false, true, false}) {
    folhas[1]->SetTabVisible(visivel);
    EXPECT_EQ(form.ActiveControl(), a);
    EXPECT_EQ(saidas, 0);
  }
  folhas[1]->SetTabVisible(true);
  auto* tw = static_cast<QTabWidget*>(pc->Widget());
  ASSERT_EQ(tw->count(), 3);
  EXPECT_EQ(tw->tabText(1), QStringLiteral("DIFAL"));
  // The third position must still hold the third sheet, which shows that the tab came back in its
  // old place and not at the end.
  EXPECT_EQ(tw->widget(2), folhas[2]->Widget());
  // A real change of focus shows that the exit counter works, so the zeros above mean something.
  b->SetFocus();
  EXPECT_EQ(saidas, 1);
}

TEST(Controls, RadioGroupAndComboFollowThePlatform) {
  TForm form;
  auto* rg = new TRadioGroup(&form);
  rg->SetParent(&form);
  rg->Items()->Add(QStringLiteral("Linha"));
  rg->Items()->Add(QStringLiteral("Barra"));
  int clicks = 0;
  rg->OnClick = [&](TObject*) { ++clicks; };
  rg->SetItemIndex(1);
  // Choosing the same item again is no change, so the count stays at 1.
  rg->SetItemIndex(1);
  EXPECT_EQ(clicks, 1);  // a change of item, from code too, runs the click
  EXPECT_EQ(rg->ItemIndex(), 1);

  auto* cb = new TComboBox(&form);
  cb->SetParent(&form);
  cb->SetStyle(csDropDownList);
  cb->Items()->SetText(QStringLiteral("A\r\nB\r\nC\r\n"));
  int changes = 0;
  cb->OnChange = [&](TObject*) { ++changes; };
  cb->SetItemIndex(2);
  EXPECT_EQ(cb->Text(), QStringLiteral("C"));
  // The lower-case "b" finds the item "B", so setting the text also moves the index from 2 to 1.
  cb->SetText(QStringLiteral("b"));
  EXPECT_EQ(cb->ItemIndex(), 1);
  EXPECT_EQ(changes, 0);  // code does not run OnChange
}

TEST(Controls, ClassNamesAndKindsAsTheEnablingRoutinesSeeThem) {
  TForm form;
  struct Case {
    TControl* control;
    const char* name;
    bool isCustomEdit;
  };
  // Two checks after the loop pick rows by position, 6 for TBitBtn and 2 for TMaskEdit, so a new
  // row belongs at the end.
  const Case cases[] = {
      {new TEdit(&form), "TEdit", true},          {new TMemo(&form), "TMemo", true},
      {new TMaskEdit(&form), "TMaskEdit", true},  {new TRichEdit(&form), "TRichEdit", true},
      {new TSpeedButton(&form), "TSpeedButton", false}, {new TCheckBox(&form), "TCheckBox", false},
      {new TBitBtn(&form), "TBitBtn", false},     {new TPanel(&form), "TPanel", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.control->ClassName(), QString::fromLatin1(c.name));
    EXPECT_EQ(dynamic_cast<TCustomEdit*>(c.control) != nullptr, c.isCustomEdit) << c.name;
  }
  EXPECT_TRUE(dynamic_cast<TButton*>(cases[6].control));  // a bitmap button is a button
  EXPECT_FALSE(dynamic_cast<TEdit*>(cases[2].control));   // a mask edit is not a TEdit
}

TEST(Controls, LogMemoKeepsEachLineColour) {
  TRichEdit log(nullptr);
  // The colour set here applies to lines added afterwards and does not repaint earlier ones.
  log.SelAttributes()->SetColor(clRed);
  log.Lines()->Add(QStringLiteral("Erro ao gravar"));
  log.SelAttributes()->SetColor(clGreen);
  log.Lines()->Add(QStringLiteral("Gravado"));
  ASSERT_EQ(log.Lines()->Count(), 2);
  EXPECT_EQ(log.Lines()->Strings(1), QStringLiteral("Gravado"));
  EXPECT_EQ(log.LineColor(0), clRed);
  EXPECT_EQ(log.LineColor(1), clGreen);
  log.Lines()->Delete(0);
  EXPECT_EQ(log.Lines()->Strings(0), QStringLiteral("Gravado"));
  EXPECT_EQ(log.LineColor(0), clGreen);
  // A text with line breaks is a line each, all in its colour; later lines keep theirs.
  log.SelAttributes()->SetColor(clBlue);
  log.Lines()->Add(QStringLiteral("Erro: passo 1\r\npasso 2\r\n"));
  log.SelAttributes()->SetColor(clRed);
  log.Lines()->Add(QStringLiteral("fim"));
  // One line was left, the text with breaks adds three because its final break opens an empty one,
  // and "fim" makes five. The blue lines are therefore 1 to 3, the empty one included.
  ASSERT_EQ(log.Lines()->Count(), 5);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(log.LineColor(i), clBlue) << i;
  EXPECT_EQ(log.Lines()->Strings(4), QStringLiteral("fim"));
  EXPECT_EQ(log.LineColor(4), clRed);
}

TEST(Controls, OwnerDeletesItsComponentsAndTellsWatchers) {
  struct Watcher : TComponent {
    TComponent* gone = nullptr;
    using TComponent::TComponent;
    // Records the component only on removal, as other operations arrive through the same method.
    void Notification(TComponent* c, TOperation op) override {
      if (op == opRemove) gone = c;
    }
  } watcher(nullptr);
  auto* owner = new TForm(nullptr);
  auto* edit = new TEdit(owner);
  edit->SetParent(owner);
  // The watcher neither owns the edit nor is owned with it, so it has to register to hear of its
  // removal.
  watcher.FreeNotification(edit);
  owner->Free();
  // The edit has been deleted by now, so the two pointers are only compared and must not be
  // followed.
  EXPECT_EQ(watcher.gone, edit);
}

}  // namespace
