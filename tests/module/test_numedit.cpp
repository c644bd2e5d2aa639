// The amount edit as the user types into it: keys filtered, the sign toggled, the caret
// jumping to the decimals, the formatted value shown once the focus leaves, and the range
// check that keeps the focus.
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>

#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "module/framework/NumEdit.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/UiTest.h"

namespace {

using ui::testing::pressKey;

// Two edits, because the behaviour under test hangs on focus: E_Valor formats its text and checks
// its range when the focus leaves, so E_Outro exists to receive it. Pressing Tab in E_Valor has to
// land there.
class TTelaValor : public TForm {
public:
  TTelaValor() : TForm(nullptr) {
    SetName(QStringLiteral("F_TelaValor"));
    E_Valor = new TNumEdit(this);
    E_Valor->SetName(QStringLiteral("E_Valor"));
    E_Valor->SetParent(this);
    E_Valor->SetBounds(10, 10, 120, 21);
    E_Outro = new TEdit(this);
    E_Outro->SetParent(this);
    E_Outro->SetBounds(10, 40, 120, 21);
    DoCreate();
  }
  TNumEdit* E_Valor;
  TEdit* E_Outro;
};

class NumEditTest : public ::testing::Test {
protected:
  void SetUp() override {
    tela = std::make_unique<TTelaValor>();
    ui::testing::showForm(*tela);
    // Parks the focus outside the amount edit, so the SetFocus in Digita is a real entry that
    // selects the whole text and the first typed key replaces it.
    tela->E_Outro->SetFocus();
  }
  void TearDown() override { tela.reset(); }

  // Focuses the edit (its text becomes the plain number, all selected), then the keys:
  // '^' Home, '$' End, '<' Left, '>' Right, '\b' Backspace, 'V' Ctrl+V; anything else typed.
  void Digita(const QString& teclas) {
    TNumEdit& e = *tela->E_Valor;
    e.SetFocus();
    for (const QChar c : teclas) {
      switch (c.unicode()) {
        case u'^': pressKey(e, Qt::Key_Home); break;
        case u'$': pressKey(e, Qt::Key_End); break;
        case u'<': pressKey(e, Qt::Key_Left); break;
        case u'>': pressKey(e, Qt::Key_Right); break;
        case u'\b': pressKey(e, Qt::Key_Backspace); break;
        case u'V': pressKey(e, Qt::Key_V, Qt::ControlModifier); break;
        default: QTest::keyClicks(ui::testing::keyTarget(e), QString(c));
      }
    }
  }

  std::unique_ptr<TTelaValor> tela;
};

// One row: decimais and inicial are set while the edit is unfocused, teclas go through Digita, and
// texto and valor are read with the focus still inside. That is why typed text stays as typed
// ("1234,5") while an untouched value shows its padded decimals ("10,00").
struct Sequencia {
  const char* nome;
  int decimais;
  double inicial;
  const char* teclas;
  const char* texto;
  double valor;
};

TEST_F(NumEditTest, KeySequencesLeaveTextAndValue) {
  // Digits are inserted and the excess decimals dropped from the right: with "12,34", "^,9" jumps
  // past the comma, makes "12,934" and leaves "12,93". In "^>-9" the caret sits after the 1 of
  // "12,50"; the sign shifts it along with the text, so the 9 gives "-192,50". A minus over a full
  // selection replaces the text instead of toggling, hence "-7" rather than "-10,00".
  const Sequencia casos[] = {
      {"digitado sobre a selecao", 2, 0, "1234,5", "1234,5", 1234.5},
      {"ponto vira virgula", 2, 0, "3.5", "3,5", 3.5},
      {"letras recusadas", 2, 0, "1a2b", "12", 12},
      {"segunda virgula salta", 2, 0, "1,2,3", "1,32", 1.32},
      {"sinal no positivo", 2, 10, "$-", "-10,00", -10},
      {"sinal de volta", 2, 10, "$--", "10,00", 10},
      {"sinal no zero nada faz", 2, 0, "$-", "0,00", 0},
      {"sinal sobre tudo selecionado", 2, 10, "-7", "-7", -7},
      {"sinal guarda o cursor", 2, 12.5, "^>-9", "-192,50", -192.5},
      {"nada antes do menos", 2, -5, "^3", "-5,00", -5},
      {"virgula salta para os decimais", 2, 12.34, "^,9", "12,93", 12.93},
      {"decimais cheios no fim", 2, 12.34, "$5", "12,34", 12.34},
      {"decimais cheios ao apagar", 2, 12.34, "$\b", "12,3", 12.3},
      {"virgula corta o excesso", 2, 0, "123456^>,", "1,23", 1.23},
      {"sem decimais a virgula e recusada", 0, 0, "12,5", "125", 125},
      {"tres decimais", 3, 0, "7,1259", "7,125", 7.125},
  };
  for (const Sequencia& c : casos) {
    SCOPED_TRACE(c.nome);
    // Must come before the setters: it ends the previous row's editing, so Digita enters again
    // with everything selected instead of typing at the old caret.
    tela->E_Outro->SetFocus();
    tela->E_Valor->SetDecimals(std::uint8_t(c.decimais));
    tela->E_Valor->SetValue(c.inicial);
    Digita(QString::fromLatin1(c.teclas));
    EXPECT_EQ(tela->E_Valor->Text(), QString::fromLatin1(c.texto));
    EXPECT_DOUBLE_EQ(tela->E_Valor->Value(), c.valor);
  }
}

TEST_F(NumEditTest, LeavingShowsTheFormattedValueAndEnteringThePlainOneSelected) {
  TNumEdit& e = *tela->E_Valor;
  Digita(QStringLiteral("1234,5"));
  EXPECT_EQ(e.DisplayText(), QStringLiteral("1234,5"));
  pressKey(e, Qt::Key_Tab);
  EXPECT_TRUE(tela->E_Outro->Focused());
  EXPECT_EQ(e.DisplayText(), QStringLiteral("1.234,50"));
  EXPECT_EQ(e.Alignment(), taRightJustify);

  // Coming back drops the thousands separator but keeps the padded decimals, so the typed "1234,5"
  // returns as "1234,50".
  e.SetFocus();
  EXPECT_EQ(e.Text(), QStringLiteral("1234,50"));
  EXPECT_EQ(e.SelLength(), e.Text().size());

  tela->E_Outro->SetFocus();
  e.SetShowSeparator(false);
  EXPECT_EQ(e.DisplayText(), QStringLiteral("1234,50"));
  // The value 1234.5 is an exact tie, and the expected "1235" pins rounding away from zero;
  // rounding half to even would give "1234".
  e.SetDecimals(0);
  EXPECT_EQ(e.Text(), QStringLiteral("1235"));
  e.SetDecimals(2);
  e.SetValue(-1234567.891);
  e.SetShowSeparator(true);
  EXPECT_EQ(e.DisplayText(), QStringLiteral("-1.234.567,89"));
}

TEST_F(NumEditTest, ClickingIntoTheEditSelectsAll) {
  TNumEdit& e = *tela->E_Valor;
  e.SetValue(42);
  ui::testing::click(e);
  // Lets events queued by the click run before focus and selection are checked.
  QApplication::processEvents();
  EXPECT_TRUE(e.Focused());
  EXPECT_EQ(e.SelLength(), QStringLiteral("42,00").size());
}

TEST_F(NumEditTest, PastedLettersReadAsTheDigits) {
  QGuiApplication::clipboard()->setText(QStringLiteral("R$ 1.234,56 pago"));
  // The pasted text skips the per-key filter and stays whole; only Value() ignores the letters,
  // takes the dot as a thousands separator and the comma as the decimal one.
  Digita(QStringLiteral("V"));
  EXPECT_EQ(tela->E_Valor->Text(), QStringLiteral("R$ 1.234,56 pago"));
  EXPECT_DOUBLE_EQ(tela->E_Valor->Value(), 1234.56);
}

struct Faixa {
  double minimo, maximo;
  const char* digitado;
  bool fora;
};

TEST_F(NumEditTest, OutOfRangeKeepsTheFocusAndRaisesItsEvent) {
  // Both limits are inclusive, so 10 passes in 1 to 10. A zero limit still counts when the other
  // is nonzero: 5 fails against 1 and 0, and -3 passes in -10 to 0. Only 0 and 0 together switch
  // the check off, which lets -99 through.
  const Faixa casos[] = {
      {1, 10, "11", true}, {1, 10, "10", false}, {1, 10, "0,5", true},
      {1, 0, "5", true},   {0, 0, "-99", false}, {-10, 0, "-3", false},
  };
  TNumEdit& e = *tela->E_Valor;
  int avisos = 0;
  e.OnOutOfRange = [&](TObject* s) {
    EXPECT_EQ(s, &e);
    ++avisos;
  };
  int saidas = 0;
  e.OnExit = [&](TObject*) { ++saidas; };
  for (const Faixa& c : casos) {
    SCOPED_TRACE(c.digitado);
    // Reset per row, since moving the focus away at the end of a refused row raises OnExit as
    // well.
    avisos = saidas = 0;
    e.SetMinValue(c.minimo);
    e.SetMaxValue(c.maximo);
    Digita(QString::fromLatin1(c.digitado));
    pressKey(e, Qt::Key_Tab);
    EXPECT_EQ(e.Focused(), c.fora);
    EXPECT_EQ(avisos, c.fora ? 1 : 0);
    // A refused exit raises OnOutOfRange in place of OnExit, never both.
    EXPECT_EQ(saidas, c.fora ? 0 : 1);
    if (c.fora) EXPECT_EQ(e.SelLength(), e.Text().size());
    // Clearing both limits disables the check, so the focus can leave a refused value and the next
    // row starts from outside the edit.
    e.SetMinValue(0);
    e.SetMaxValue(0);
    tela->E_Outro->SetFocus();
  }
}

}  // namespace
