// Control enabling by class, bringing a control into view and the grid export.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "module/framework/U_HabilitaControles.h"
#include "platform/data/DBTables.h"
#include "platform/files/Zip.h"
#include "platform/rtl/SysUtils.h"
#include "platform/sqlengine/Engine.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"

using namespace ui::testing;

namespace {

// Checks how controls are switched between editable, read-only and disabled, how a control on a
// hidden tab is brought forward, and how a grid becomes a workbook. HabilitaTest opens an
// in-memory database, a two-row query over it and an empty form; each test fills the form with Poe
// and compares controls before and after a call, mostly through EstadoDe snapshots. ExportaTest
// adds a grid on that same query and a scripted answer to the file choice. Teardown runs
// backwards: data links first, then the form, then the database handle.
struct LiberarForm {
  void operator()(TForm* f) const { f->Free(); }
};
using FormUnico = std::unique_ptr<TForm, LiberarForm>;

// The form is passed as owner while `parent` only decides where the control sits, so a control
// nested in a panel still belongs to the form. Tests keep the raw pointer and must not delete it.
template <class T>
T* Poe(TForm* form, TWinControl* parent) {
  auto* c = new T(form);
  c->SetParent(parent);
  return c;
}

// Each cast also accepts descendants, so the edit branch covers more classes than it names. A
// control matching no branch reports false, which for a button or a label only means that it has
// no read-only state to look at.
bool SomenteLeitura(TControl* c) {
  if (auto* e = dynamic_cast<TCustomEdit*>(c)) return e->ReadOnly();
  if (auto* cb = dynamic_cast<TCustomComboBox*>(c)) return cb->ReadOnly();
  if (auto* l = dynamic_cast<TDBLookupComboBox*>(c)) return l->ReadOnly();
  if (auto* r = dynamic_cast<TDBRadioGroup*>(c)) return r->ReadOnly();
  return false;
}

// The defaulted comparison covers all four fields, so a single EXPECT_EQ catches a change in one
// of them that a test did not think to check.
struct Estado {
  bool enabled, readOnly, tabStop;
  TColor color;
  bool operator==(const Estado&) const = default;
};
// GoogleTest uses this to print both states when a comparison fails. The colour goes out in
// hexadecimal, and std::dec is restored because the base would otherwise stick to the stream.
std::ostream& operator<<(std::ostream& o, const Estado& e) {
  return o << "{enabled " << e.enabled << ", readOnly " << e.readOnly << ", tabStop " << e.tabStop << ", color "
           << std::hex << e.color << std::dec << "}";
}
// TabStop belongs to TWinControl, so a control without a window reports false instead of failing
// the cast.
Estado EstadoDe(TControl* c) {
  auto* w = dynamic_cast<TWinControl*>(c);
  return {c->Enabled(), SomenteLeitura(c), w ? w->TabStop() : false, c->Color()};
}

class HabilitaTest : public ::testing::Test {
protected:
  void SetUp() override {
    conexao = sqlengine::Connection::open(":memory:");
    // One code with deferral (51) and one without (00) are what the deferral test looks up; 99 is
    // left out on purpose of the table so that an unknown code can be tried too.
    conexao->execute("create table tavro_fis.situacao_tributaria (codigo_situacao_tributaria varchar2(3), diferimento number)");
    conexao->execute("insert into tavro_fis.situacao_tributaria values ('51', 1)");
    conexao->execute("insert into tavro_fis.situacao_tributaria values ('00', 0)");
    banco = std::make_unique<TDatabase>();
    banco->SetDatabaseName(QStringLiteral("Data_Base"));
    // The database gets a raw pointer, so `conexao` must stay alive until TearDown clears the
    // handle.
    banco->SetHandle(conexao.get());
    // The query reaches the database through this shared name, not through a pointer, so both
    // names must match before Open.
    q.SetDatabaseName(QStringLiteral("Data_Base"));
    // Edits stay in the dataset, which lets a test edit rows of a UNION over DUAL that have no
    // table behind them.
    q.SetCachedUpdates(true);
    // The rows differ where the tests need it: Arroz has a fraction, a percentage and a date,
    // while Feijão has a whole value, a zero percentage and a Null date that must export as no
    // cell.
    q.SQL().Add(QStringLiteral(
        "SELECT 1 CODIGO, 'Arroz' NOME, 12.5 VALOR, 5 PERC_DIFERIMENTO, TO_DATE('15/01/2024','dd/mm/yyyy') DATA FROM DUAL "
        "UNION ALL SELECT 2, 'Feijão', 7, 0, NULL FROM DUAL"));
    q.Open();
    ds.SetDataSet(&q);
    form.reset(new TForm());
    form->SetBounds(0, 0, 500, 400);
  }
  // The form goes first, while the data source and query its controls may use still exist. The
  // file choice hook is cleared because the one set by ExportaTest captures the fixture, and the
  // handle is dropped before the connection is released.
  void TearDown() override {
    form.reset();
    DefineEscolhaArquivo(nullptr);
    banco->SetHandle(nullptr);
  }

  // Members are destroyed in reverse order of declaration, so the query goes before the database
  // and the connection goes last. Keep the connection first.
  std::shared_ptr<sqlengine::Connection> conexao;
  std::unique_ptr<TDatabase> banco;
  TQuery q;
  TDataSource ds;
  FormUnico form;
};

// Each control makes a round trip: disabled, then mode 1, mode 0 and the boolean variant.
// Comparing the whole state at every stop shows that each call sets all four properties and does
// not depend on what the previous one left.
TEST_F(HabilitaTest, HabilitaEdicaoByExactClass) {
  const Estado editavel{true, false, true, clWhite};
  const struct {
    TControl* controle;
    Estado somenteLeitura;
  } casos[] = {
      {Poe<TEdit>(form.get(), form.get()), {true, true, false, clMenu}},
      {Poe<TDBEdit>(form.get(), form.get()), {true, true, false, clMenu}},
      {Poe<TMemo>(form.get(), form.get()), {true, true, true, clMenu}},  // memos stay on the Tab road
      {Poe<TDBMemo>(form.get(), form.get()), {true, true, true, clMenu}},
      {Poe<TDBLookupComboBox>(form.get(), form.get()), {true, true, false, clMenu}},
      {Poe<TDBDateEdit>(form.get(), form.get()), {true, true, false, clMenu}},
      {Poe<TDBComboBox>(form.get(), form.get()), {true, true, false, clMenu}},
      {Poe<TDBNumberEdit>(form.get(), form.get()), {true, true, false, clMenu}},
  };
  for (const auto& c : casos) {
    // Starting disabled proves that mode 1 also turns Enabled back on.
    c.controle->SetEnabled(false);
    HabilitaEdicao(c.controle, 1);
    EXPECT_EQ(EstadoDe(c.controle), editavel) << c.controle->ClassName().toStdString();
    // Mode 0 leaves the control enabled and relies on read-only, the menu colour and, except for
    // memos, a lost tab stop.
    HabilitaEdicao(c.controle, 0);
    EXPECT_EQ(EstadoDe(c.controle), c.somenteLeitura) << c.controle->ClassName().toStdString();
    HabilitaEdicaoControle(dynamic_cast<TWinControl*>(c.controle), true);
    EXPECT_EQ(EstadoDe(c.controle), editavel) << c.controle->ClassName().toStdString();
  }
  // Other classes, descendants included, are left alone.
  for (TControl* outro : std::initializer_list<TControl*>{Poe<TMaskEdit>(form.get(), form.get()),
                                                          Poe<TCheckBox>(form.get(), form.get()),
                                                          Poe<TComboBox>(form.get(), form.get())}) {
    // TMaskEdit and TComboBox are close relatives of handled classes, so a match by dynamic_cast
    // instead of exact class could show up here as a changed state.
    const Estado antes = EstadoDe(outro);
    HabilitaEdicao(outro, 0);
    EXPECT_EQ(EstadoDe(outro), antes) << outro->ClassName().toStdString();
  }
}

// Tab order follows creation: a, e, m, z. The first Tab must pass over the read-only edit e and
// land on the memo m, and the second must reach z.
TEST_F(HabilitaTest, ReadOnlyMemoKeepsTabWhileReadOnlyEditIsSkipped) {
  auto* a = Poe<TEdit>(form.get(), form.get());
  auto* e = Poe<TEdit>(form.get(), form.get());
  auto* m = Poe<TMemo>(form.get(), form.get());
  auto* z = Poe<TEdit>(form.get(), form.get());
  HabilitaEdicao(e, 0);
  HabilitaEdicao(m, 0);
  showForm(*form);
  // Focus is placed explicitly so that both key presses count from a known control.
  a->SetFocus();
  pressKey(*form, Qt::Key_Tab);
  EXPECT_TRUE(m->Focused());
  pressKey(*form, Qt::Key_Tab);
  EXPECT_TRUE(z->Focused());
}

// The controls are spread over a panel and a group box inside it, so the call on the panel has to
// descend. Plain and data-aware edits switch by read-only, the other affected kinds by Enabled.
// TMemo is among the latter, although HabilitaEdicao makes it read-only.
TEST_F(HabilitaTest, HabilitaControlesByKindNestedFirst) {
  auto* painel = Poe<TPanel>(form.get(), form.get());
  auto* interno = Poe<TGroupBox>(form.get(), painel);
  const struct {
    TControl* controle;
    bool readOnly;  // switched through read-only, not Enabled
    bool alterado;
  } casos[] = {
      {Poe<TEdit>(form.get(), interno), true, true},
      {Poe<TDBEdit>(form.get(), painel), true, true},
      {Poe<TMemo>(form.get(), interno), false, true},
      {Poe<TMaskEdit>(form.get(), painel), false, true},
      {Poe<TDBDateEdit>(form.get(), painel), false, true},
      {Poe<TButton>(form.get(), interno), false, true},
      {Poe<TBitBtn>(form.get(), painel), false, true},
      {Poe<TSpeedButton>(form.get(), painel), false, true},
      {Poe<TCheckBox>(form.get(), interno), false, true},
      {Poe<TDBCheckBox>(form.get(), painel), false, true},
      {Poe<TRadioGroup>(form.get(), painel), false, true},
      {Poe<TDBRadioGroup>(form.get(), painel), false, true},
      {Poe<TDBLookupComboBox>(form.get(), painel), false, true},
      {Poe<TDBGrid>(form.get(), interno), false, true},
      {Poe<TComboBox>(form.get(), painel), false, false},
      {Poe<TLabel>(form.get(), painel), false, false},
  };
  HabilitaControles(painel, false);
  for (const auto& c : casos) {
    const std::string nome = c.controle->ClassName().toStdString();
    // An edit must stay enabled while it is locked, so both properties are checked.
    if (c.readOnly) {
      EXPECT_TRUE(c.controle->Enabled()) << nome;
      EXPECT_TRUE(SomenteLeitura(c.controle)) << nome;
    } else {
      // With the controls switched off, a TButton (alterado true) must have Enabled false, and a
      // TComboBox (alterado false) must keep Enabled true.
      EXPECT_EQ(c.controle->Enabled(), !c.alterado) << nome;
    }
  }
  EXPECT_TRUE(interno->Enabled());  // the container itself is not a switched kind
  HabilitaControles(painel, true);
  for (const auto& c : casos) {
    EXPECT_TRUE(c.controle->Enabled()) << c.controle->ClassName().toStdString();
    EXPECT_FALSE(SomenteLeitura(c.controle)) << c.controle->ClassName().toStdString();
  }
  // Index 13 is the TDBGrid row of the table. A row inserted above it shifts the index, and the
  // cast would then give null.
  dynamic_cast<TDBGrid*>(casos[13].controle)->SetDataSource(nullptr);
}

// The three modes run on the same controls in the order 2, 0, 1, so each step must undo what the
// last one set, including on the edits in the inner panel.
TEST_F(HabilitaTest, HabilitaEdicaoContainerByRule) {
  auto* painel = Poe<TPanel>(form.get(), form.get());
  auto* interno = Poe<TPanel>(form.get(), painel);
  auto* edit = Poe<TEdit>(form.get(), interno);
  auto* memo = Poe<TMemo>(form.get(), interno);
  auto* botao = Poe<TButton>(form.get(), painel);
  auto* caixa = Poe<TDBCheckBox>(form.get(), painel);
  auto* radio = Poe<TDBRadioGroup>(form.get(), painel);
  auto* combo = Poe<TDBComboBox>(form.get(), painel);
  auto* lookup = Poe<TDBLookupComboBox>(form.get(), painel);

  HabilitaEdicaoContainer(painel, 2);  // not 0: editable, but only 1 enables buttons and boxes
  EXPECT_EQ(EstadoDe(edit), (Estado{true, false, true, clWhite}));
  EXPECT_EQ(EstadoDe(combo), (Estado{true, false, true, clWhite}));
  // The button and box were never disabled by the test, so false here shows that mode 2 switches
  // them off actively.
  EXPECT_FALSE(botao->Enabled());
  EXPECT_FALSE(caixa->Enabled());
  EXPECT_FALSE(radio->ReadOnly());

  HabilitaEdicaoContainer(painel, 0);
  EXPECT_EQ(EstadoDe(edit), (Estado{true, true, false, clMenu}));
  EXPECT_EQ(EstadoDe(memo), (Estado{true, true, true, clMenu}));
  EXPECT_EQ(EstadoDe(lookup), (Estado{true, true, false, clMenu}));
  // The radio group is locked by read-only and stays enabled, unlike under HabilitaControles,
  // which disables it.
  EXPECT_TRUE(radio->ReadOnly());
  EXPECT_TRUE(radio->Enabled());

  HabilitaEdicaoContainer(painel, 1);
  EXPECT_TRUE(botao->Enabled());
  EXPECT_TRUE(caixa->Enabled());
  EXPECT_FALSE(radio->ReadOnly());
  EXPECT_EQ(EstadoDe(memo), (Estado{true, false, true, clWhite}));
}

// A third argument of -1 leaves the decision to the table, where 51 defers and 00 does not; an
// unknown or empty code counts as not deferring. A value of 0 or 1 overrides the table: 00 with 1
// is enabled, and 51 with 0 is disabled.
TEST_F(HabilitaTest, CampoDiferimentoFollowsTheSituationCode) {
  auto* campo = Poe<TDBEdit>(form.get(), form.get());
  campo->SetDataSource(&ds);
  campo->SetDataField(QStringLiteral("PERC_DIFERIMENTO"));
  TField* f = q.FieldByName(QStringLiteral("PERC_DIFERIMENTO"));
  const struct {
    const char* cst;
    int diferimento;
    bool habilitado;
  } casos[] = {
      {"51", -1, true}, {"00", -1, false}, {"99", -1, false}, {"", -1, false}, {"00", 1, true}, {"51", 0, false},
  };
  for (const auto& c : casos) {
    q.Edit();
    // A non-zero start makes the clearing visible: the field must still hold 5 when enabled and
    // fall to 0 when disabled.
    f->SetAsInteger(5);
    HabilitaCampoDiferimento(QString::fromLatin1(c.cst), campo, c.diferimento);
    EXPECT_EQ(campo->Enabled(), c.habilitado) << c.cst << " " << c.diferimento;
    EXPECT_EQ(campo->Color(), c.habilitado ? clWhite : clMenu) << c.cst;
    EXPECT_EQ(f->AsInteger(), c.habilitado ? 5 : 0) << c.cst;
    // Drops the edit so that the next case starts from the same row and state.
    q.Cancel();
  }
  campo->SetDataSource(nullptr);
}

// The target sits two levels down: the outer control holds pages A and B, B holds an inner control
// with pages C and D, and the edit is on D.
TEST_F(HabilitaTest, MostraControleActivatesNestedPagesAndFocuses) {
  auto* externo = Poe<TPageControl>(form.get(), form.get());
  externo->SetBounds(0, 0, 480, 380);
  auto* folhaA = new TTabSheet(form.get());
  folhaA->SetPageControl(externo);
  auto* primeiro = Poe<TEdit>(form.get(), folhaA);
  auto* folhaB = new TTabSheet(form.get());
  folhaB->SetPageControl(externo);
  auto* interno = Poe<TPageControl>(form.get(), folhaB);
  interno->SetBounds(0, 0, 400, 300);
  auto* folhaC = new TTabSheet(form.get());
  folhaC->SetPageControl(interno);
  auto* folhaD = new TTabSheet(form.get());
  folhaD->SetPageControl(interno);
  auto* alvo = Poe<TEdit>(form.get(), folhaD);
  // Both levels start on the wrong page, and focus starts on an edit of page A, so nothing can
  // pass without a real change.
  externo->SetActivePage(folhaA);
  interno->SetActivePage(folhaC);
  showForm(*form);
  primeiro->SetFocus();
  QStringList ordem;
  folhaB->OnShow = [&](TObject*) { ordem << "B"; };
  folhaD->OnShow = [&](TObject*) { ordem << "D"; };

  MostraControle(alvo);
  EXPECT_EQ(externo->ActivePage(), folhaB);
  EXPECT_EQ(interno->ActivePage(), folhaD);
  EXPECT_TRUE(alvo->Focused());
  // The order is checked only when show events arrived: the outer page must then come before the
  // inner one.
  if (!ordem.isEmpty()) EXPECT_EQ(ordem, (QStringList{"B", "D"}));
}

// ---------------------------------------------------------------- export

class ExportaTest : public HabilitaTest {
protected:
  // The base goes first because the grid needs its form and data source. The new caption differs
  // from the field name, so the exported title shows which of the two was used, and Last leaves
  // the cursor on row 2 to expose an export that moves it.
  void SetUp() override {
    HabilitaTest::SetUp();
    grid = Poe<TDBGrid>(form.get(), form.get());
    grid->SetDataSource(&ds);
    grid->Columns()->ByFieldName(QStringLiteral("PERC_DIFERIMENTO"))->SetVisible(false);
    grid->Columns()->ByFieldName(QStringLiteral("NOME"))->Title()->SetCaption(QStringLiteral("Descrição"));
    q.Last();
  }
  // The grid lets go of the data source before the base frees the form.
  void TearDown() override {
    grid->SetDataSource(nullptr);
    HabilitaTest::TearDown();
  }
  // The file dialog answers with `nome` inside the temporary folder (empty: cancelled).
  void Escolhe(const QString& nome) {
    // `nome` is captured by value because the hook runs after Escolhe has returned. Returning
    // false stands for a cancelled dialog and leaves `arquivo` untouched.
    DefineEscolhaArquivo([this, nome](const QString& titulo, const QString& filtro, const QString& ext, QString& arquivo) {
      EXPECT_EQ(titulo, QStringLiteral("Exportar dados do grid"));
      EXPECT_EQ(filtro, QStringLiteral("Excel XLSX (*.xlsx)|*.XLSX|Excel XLS (*.xls)|*.XLS"));
      EXPECT_EQ(ext, QStringLiteral("Null"));
      if (nome.isEmpty()) return false;
      arquivo = pasta.filePath(nome);
      return true;
    });
  }
  QTemporaryDir pasta;
  TDBGrid* grid = nullptr;
};

TEST_F(ExportaTest, WritesTitlesAndNativeValuesThatOpenBack) {
  ScriptedUi ui;
  // The answer has to be queued before the export, which raises the box while it runs.
  ui.expectBox(QStringLiteral("Exportação do grid concluída."), mrOk);
  Escolhe(QStringLiteral("grade.xlsx"));
  ExportaGridExcel(grid);
  EXPECT_EQ(ui.boxes().at(0).box.icon, ui::BoxIcon::Information);
  EXPECT_EQ(q.RecNo(), 2);  // the user's row is kept

  const QString arquivo = pasta.filePath(QStringLiteral("grade.xlsx"));
  // Reads the raw parts of the package: cells are in the sheet, while the texts are in the shared
  // string table that the sheet refers to.
  const QString folha = QString::fromUtf8(ReadZipEntry(arquivo, QStringLiteral("xl/worksheets/sheet1.xml")));
  const QString textos = QString::fromUtf8(ReadZipEntry(arquivo, QStringLiteral("xl/sharedStrings.xml")));
  for (const char* t : {"CODIGO", "Descrição", "VALOR", "DATA", "Arroz", "Feijão"})
    EXPECT_TRUE(textos.contains(QString::fromUtf8(t))) << t;
  EXPECT_FALSE(textos.contains(QStringLiteral("PERC_DIFERIMENTO")));  // hidden column stays out
  // Numbers and dates as numeric cells: 12.5, 7 and the date's serial (15/01/2024 = 45306).
  EXPECT_TRUE(folha.contains(QStringLiteral("<c r=\"C2\"")) && folha.contains(QStringLiteral("<v>12.5</v>"))) << folha.toStdString();
  EXPECT_TRUE(folha.contains(QStringLiteral("<v>45306</v>"))) << folha.toStdString();
  // Titles take row 1, so Arroz is row 2 and Feijão row 3. With the percentage hidden, DATA moves
  // up to column D.
  EXPECT_TRUE(folha.contains(QStringLiteral("<c r=\"A3\"")));
  EXPECT_FALSE(folha.contains(QStringLiteral("<c r=\"D3\"")));  // a Null date writes nothing
}

// Runs through the ways an export can end without its chosen file, then the old extension. The
// boxes are scripted in the order they appear.
TEST_F(ExportaTest, NameWithoutExtensionCancelAndAnExistingFile) {
  ScriptedUi ui;
  Escolhe(QString());
  ExportaGridExcel(grid);  // cancelled: nothing
  EXPECT_TRUE(QDir(pasta.path()).isEmpty());

  Escolhe(QStringLiteral("relatorio"));
  try {
    ExportaGridExcel(grid);
    // Reached only when no exception came; it records the failure and lets the remaining cases
    // run.
    ADD_FAILURE() << "sem erro";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Extensão de arquivo não suportada!"));
  }

  QFile antigo(pasta.filePath(QStringLiteral("grade.xlsx")));
  ASSERT_TRUE(antigo.open(QIODevice::WriteOnly));
  antigo.write("antigo");
  antigo.close();
  // Answering no must leave the file alone, and no completion box is scripted for this run.
  ui.expectBox(QStringLiteral("Arquivo já existe. Deseja substituí-lo?"), mrNo);
  Escolhe(QStringLiteral("grade.xlsx"));
  ExportaGridExcel(grid);
  ASSERT_TRUE(antigo.open(QIODevice::ReadOnly));
  EXPECT_EQ(antigo.readAll(), QByteArray("antigo"));
  antigo.close();

  // The old format's choice gets a workbook of the current format.
  ui.expectBox(QStringLiteral("Exportação do grid concluída."), mrOk);
  // The chosen name ends in .xls, but the file must appear as antigo.xlsx and open as a zip
  // package.
  Escolhe(QStringLiteral("antigo.xls"));
  ExportaGridExcel(grid);
  EXPECT_TRUE(ZipEntryNames(pasta.filePath(QStringLiteral("antigo.xlsx"))).contains(QStringLiteral("xl/workbook.xml")));
  // The first box recorded is the overwrite question, since neither the cancelled run nor the
  // unsupported name scripts one.
  EXPECT_EQ(ui.boxes().at(0).box.icon, ui::BoxIcon::Question);
}

}  // namespace
