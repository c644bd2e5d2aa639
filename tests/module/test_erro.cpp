// The error dialog as the user meets it: a failing handler of a screen, the dialog's text
// from the database's message package, the technical text copied, and the accounting
// inconsistencies listed, printed and cleared.
#include <QClipboard>
#include <QGuiApplication>

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "module/entry/Exports.h"
#include "module/entry/test_entry_support.h"
#include "module/framework/C_SingleForm.h"
#include "module/framework/U_Erro.h"
#include "module/framework/U_ProcessarContabilizacaoInconsistencia.h"
#include "platform/data/DBTables.h"
#include "platform/report/Layout.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"
#include "suite/database/AccountingPrograms.h"

namespace {

using sqlengine::CallContext;
using sqlengine::Program;
using sqlengine::Value;

// The programs registered here take one parameter or none, so only the name varies.
sqlengine::Param Entrada(const char* nome) { return sqlengine::Param{nome, true, false, std::nullopt}; }

// The fields stand in the order of the binds :1 to :6 of the insert in Registra. The date is text
// in the form dd/mm/yyyy, which that insert converts.
struct Inconsistencia {
  int empresa;
  const char* data;
  const char* chave;
  const char* especie;
  const char* documento;
  std::string descricao;
};

// A screen whose button runs a stored program, as the module's screens do.
class TTelaTeste : public TF_Single_Form5 {
public:
  // The handler keeps its own copy of the block and does not catch what ExecSQL throws. The error
  // leaves the handler and reaches the application's error handling, which is what these tests
  // look at.
  explicit TTelaTeste(const QString& bloco) : TF_Single_Form5(nullptr) {
    B_Grava = new TButton(this);
    B_Grava->SetParent(this);
    B_Grava->SetBounds(10, 60, 90, 25);
    B_Grava->OnClick = [bloco](TObject*) {
      TQuery q;
      q.SetDatabaseName("Data_Base");
      q.SQL().Add(bloco);
      q.ExecSQL();
    };
    DoCreate();
  }
  TButton* B_Grava;
};

class ErroTest : public ::testing::Test {
protected:
  // The company row and the programs must exist before DBSync hands the connection to the module
  // and company 7 is selected. The clipboard is emptied because it is shared by the whole process
  // and could still hold an earlier test's text.
  void SetUp() override {
    db = entrytest::NovoBanco();
    db->execute("insert into tavro_fis.empresa (codigo_empresa, razao_social) values (7, 'Madeireira Sul')");
    Registra();
    DBSync(nullptr, db.get(), nullptr);
    db->execute("begin tavro.pkg_tavro.set_empresa(7); end;");
    QGuiApplication::clipboard()->clear();
  }
  void TearDown() override {
    // The print hook is static and may hold references to a test's local variables, so it is
    // dropped before the next test.
    TF_ProcessarContabilizacaoInconsistencia::SetImpressora(nullptr);
    LibExit();
  }

  // The programs capture this fixture and use its lists and counters, so a test steers them
  // through encontradas and reads the result from gravacoes and limpezas.
  void Registra() {
    auto& r = db->programs();
    // The database's wording, visibly not the raw text.
    r.add(Program{"TAVRO.PKG_ERRO.MENSAGEM_ERRO", {Entrada("P_MENSAGEM")}, Program::Kind::Function,
                  [](CallContext& ctx) {
                    std::string m = ctx.args.at(0).asText();
                    // "ORA-20001: " is 11 characters long, so "ORA-20001: Segunda" becomes
                    // "Segunda" and is returned as "Atenção: Segunda". Text of 11 characters or
                    // fewer is left whole.
                    if (m.rfind("ORA-", 0) == 0 && m.size() > 11) m = m.substr(11);
                    // Only the first line is kept; if there is no line break, find returns npos
                    // and the whole text stays.
                    return Value::text("Atenção: " + m.substr(0, m.find('\n')));
                  }, {}});
    r.add(Program{"TESTE.PKG_FALHA.GRAVA", {Entrada("P_TEXTO")}, Program::Kind::Procedure,
                  [](CallContext& ctx) -> Value { throw sqlengine::Error(20001, ctx.args.at(0).asText()); }, {}});
    // The accounting keeps what it found in memory; the failing statement leaves no row.
    r.add(Program{"TESTE.PKG_FALHA.CONTABILIZA", {Entrada("P_TEXTO")}, Program::Kind::Procedure,
                  [this](CallContext& ctx) -> Value {
                    // Copied before the throw, so the findings survive the failed statement.
                    // encontradas is empty unless the test fills it.
                    pendentes = encontradas;
                    throw sqlengine::Error(20999, ctx.args.at(0).asText());
                  }, {}});
    r.add(Program{"TAVRO_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA", {}, Program::Kind::Procedure,
                  [this](CallContext& ctx) {
                    // Counted even when nothing is pending, so a test can tell that the accounting
                    // path was taken without finding rows.
                    ++gravacoes;
                    for (const auto& i : pendentes) {
                      sqlengine::Binds b;
                      b.set("1", Value::integer(i.empresa));
                      b.set("2", Value::text(i.data));
                      b.set("3", Value::text(i.chave));
                      b.set("4", Value::text(i.especie));
                      b.set("5", Value::text(i.documento));
                      b.set("6", Value::text(i.descricao));
                      // Written on the calling connection, so the dialog's query in the same
                      // session sees the rows.
                      ctx.connection.execute(
                          "insert into tavro_fis.inconsistencia_contabilizacao values "
                          "(:1, to_date(:2, 'dd/mm/yyyy'), :3, :4, :5, :6)",
                          b);
                    }
                    // Emptied after writing, so a second call does not insert the same rows twice.
                    pendentes.clear();
                    return Value::null();
                  }, {}});
    r.add(Program{"TAVRO_FIS.PKG_INCONSISTENCIA_CONTABIL.ZERA_INCONSISTENCIA", {}, Program::Kind::Procedure,
                  [this](CallContext&) {
                    // Only counts the call. The rows themselves go by the DELETE that the module
                    // sends in the same block.
                    ++limpezas;
                    return Value::null();
                  }, {}});
  }

  // Clicks the screen's button that runs `bloco`, as the user would.
  void Executa(const QString& bloco) {
    // Queue the script for the expected dialog before calling this: the click returns only after
    // that dialog has closed, and the screen is destroyed on return.
    TTelaTeste tela(bloco);
    ui::testing::showForm(tela);
    ui::testing::click(*tela.B_Grava);
  }

  // Counts the whole table, whatever the company.
  int64_t Linhas() {
    auto c = db->query("select count(*) from tavro_fis.inconsistencia_contabilizacao");
    c->next();
    return c->value(0).asInt();
  }

  // A copy of what the dialog showed, since the next error overwrites the dialog's texts.
  struct Visto {
    QString memo;
    QString tecnica;
  };
  // Answers the error dialog: reads it, copies the technical text, closes it with Enter.
  void EsperaErro(std::vector<Visto>& vistos) {
    // One call answers one dialog, and only the form of this name. The vector is held by reference
    // and must live until the error has been raised.
    ui::testing::ModalScript::push("F_Erro", [&vistos](TForm& f) {
      auto& erro = static_cast<TF_Erro&>(f);
      vistos.push_back({erro.Memo1->Text(), erro.sMensagemTecnica});
      erro.Copiarinformaestcnicas1->Click();
      // The focus is put on the memo to show that Enter closes the dialog even from there.
      erro.Memo1->SetFocus();
      ui::testing::pressKey(*erro.Memo1, Qt::Key_Return);  // "Fechar"
      return mrNone;
    });
  }

  static QString Area() { return QGuiApplication::clipboard()->text(); }
  // The layout of the copied text: two headings, each followed by its text, with CRLF line ends.
  // An empty memo leaves its heading followed by an empty line.
  static QString AreaEsperada(const QString& memo, const QString& tecnica) {
    return "****** Mensagem Exibida ******\r\n" + memo + "\r\n\r\n****** Mensagem Técnica ******\r\n" + tecnica +
           "\r\n";
  }

  ui::testing::ScriptedUi ui;
  std::shared_ptr<sqlengine::Connection> db;
  std::vector<Inconsistencia> encontradas, pendentes;
  // How often the module called the writing and the clearing program; together they show which
  // path an error took.
  int gravacoes = 0, limpezas = 0;
};

TEST_F(ErroTest, StoredProgramErrorShowsThePackageTextAndCopiesTheTechnicalText) {
  std::vector<Visto> vistos;
  EsperaErro(vistos);
  Executa("begin teste.pkg_falha.grava('Saldo insuficiente para a baixa'); end;");
  ASSERT_EQ(vistos.size(), 1u);
  EXPECT_EQ(vistos[0].memo, "Atenção: Saldo insuficiente para a baixa");
  // Only the start is compared, so anything after the message is left open.
  EXPECT_TRUE(vistos[0].tecnica.startsWith("ORA-20001: Saldo insuficiente para a baixa")) << vistos[0].tecnica.toStdString();
  EXPECT_EQ(Area(), AreaEsperada(vistos[0].memo, vistos[0].tecnica));
  EXPECT_EQ(ui::testing::ModalScript::shown(), QStringList{"F_Erro"});
  // The dialog object still exists after closing and keeps its result, which here came from Enter.
  EXPECT_EQ(F_Erro->ModalResult(), mrOk);
  EXPECT_EQ(gravacoes, 0);
}

TEST_F(ErroTest, AbortShowsNothing) {
  // Abort is tried twice: once directly under the application's guard, then from a click handler.
  Application->Guard([] { Abort(); });
  TTelaTeste tela("begin null; end;");
  // Replaces the handler set in the constructor, so the SQL block given above is never run.
  tela.B_Grava->OnClick = [](TObject*) { Abort(); };
  ui::testing::showForm(tela);
  ui::testing::click(*tela.B_Grava);
  EXPECT_TRUE(ui::testing::ModalScript::shown().isEmpty());
  EXPECT_TRUE(ui.boxes().empty());
}

TEST_F(ErroTest, SecondErrorReplacesMemoAndTechnicalText) {
  std::vector<Visto> vistos;
  EsperaErro(vistos);
  // Two errors follow, so two answers are queued.
  EsperaErro(vistos);
  Executa("begin teste.pkg_falha.grava('Primeira falha, bem mais longa que a segunda'); end;");
  Executa("begin teste.pkg_falha.grava('Segunda'); end;");
  ASSERT_EQ(vistos.size(), 2u);
  EXPECT_EQ(vistos[1].memo, "Atenção: Segunda");
  EXPECT_TRUE(vistos[1].tecnica.startsWith("ORA-20001: Segunda")) << vistos[1].tecnica.toStdString();
  // The first message is deliberately the longer one: a text that was only partly overwritten
  // would still show its tail.
  EXPECT_FALSE(vistos[1].tecnica.contains("Primeira"));
  EXPECT_EQ(Area(), AreaEsperada("Atenção: Segunda", vistos[1].tecnica));
}

TEST_F(ErroTest, AccountingErrorListsPrintsAndClearsTheInconsistencies) {
  // Well over 250 characters, with a recognisable end, so that a cut in the grid or on paper
  // shows.
  const std::string longa = "Conta contábil não parametrizada para o CFOP 1102 " + std::string(300, 'x') + " fim";
  // Given with the later date first, so the list has to sort them to show document 990 on top.
  encontradas = {{7, "15/12/2026", "NF-991", "NFE", "991", "Centro de custo inexistente"},
                 {7, "14/12/2026", "NF-990", "NFE", "990", longa}};
  rpt::Document impresso;
  TF_ProcessarContabilizacaoInconsistencia::SetImpressora([&](const rpt::Document& d) { impresso = d; });

  // Filled while the dialog is open, because the form is gone by the time the checks run.
  struct Lista {
    int linhas = 0, linhaAposImprimir = 0;
    QString primeira, descricao, rodape, empresa, periodo;
  } lista;
  ui::testing::ModalScript::push("F_ProcessarContabilizacaoInconsistencia", [&](TForm& f) {
    auto& form = static_cast<TF_ProcessarContabilizacaoInconsistencia&>(f);
    EXPECT_EQ(F_ProcessarContabilizacaoInconsistencia, &form);
    lista.linhas = form.Q_Inconsistencia->RecordCount();
    lista.primeira = form.DBGrid1->CellText(1, 4);  // ordered by date: the 14th first
    lista.descricao = form.DBGrid1->CellText(1, 5);
    lista.rodape = form.DBGrid1->FooterText(0);
    lista.empresa = form.sEmpresaContabil;
    lista.periodo = form.sPeriodoContabil;
    // Printing goes through all the rows, so the position is set first and checked afterwards: the
    // user must find the same row selected.
    form.Q_Inconsistencia->SetRecNo(1);
    ui::testing::click(*form.B_Imprime);
    lista.linhaAposImprimir = form.Q_Inconsistencia->RecNo();
    ui::testing::pressKey(form, Qt::Key_Escape);
    return mrNone;
  });
  db->setLogging(true);
  Executa("begin teste.pkg_falha.contabiliza('Falha CTB_ONLINE na contabilização'); end;");
  std::vector<std::string> blocos;
  // The comparison is case-sensitive: the module's blocks start with "BEGIN", the test's own with
  // "begin", so only the module's are collected.
  for (const auto& e : db->log())
    if (e.sql.rfind("BEGIN", 0) == 0) blocos.push_back(e.sql);
  // The order counts: the findings are written before the list opens, and cleared together with
  // the table's rows afterwards.
  EXPECT_EQ(blocos, (std::vector<std::string>{
                        "BEGIN  TAVRO_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;END;",
                        "BEGIN  TAVRO_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;  DELETE "
                        "TAVRO_FIS.INCONSISTENCIA_CONTABILIZACAO;END;"}));

  EXPECT_EQ(ui::testing::ModalScript::shown(), QStringList{"F_ProcessarContabilizacaoInconsistencia"});
  EXPECT_EQ(lista.linhas, 2);
  EXPECT_EQ(lista.primeira, "990");
  // The grid cuts the description at 250 characters; the printout below must not.
  EXPECT_EQ(lista.descricao.size(), 250);
  EXPECT_EQ(lista.rodape, "Total:2");
  EXPECT_EQ(lista.linhaAposImprimir, 1);
  // The company was inserted as "Madeireira Sul"; the dialog and the printout show it in capitals.
  EXPECT_EQ(lista.empresa, "MADEIREIRA SUL");
  const QString hoje = DateToStr(Date());
  // The period runs from today to today. It does not come from the rows, whose dates differ from
  // each other.
  EXPECT_EQ(lista.periodo, hoje + " a " + hoje);

  ASSERT_EQ(impresso.PageCount(), 1);
  // The margins are in millimetres: 6.35 is a quarter of an inch and 19.05 three quarters.
  EXPECT_DOUBLE_EQ(impresso.page.marginLeftMm, 6.35);
  EXPECT_DOUBLE_EQ(impresso.page.marginBottomMm, 19.05);
  EXPECT_EQ(impresso.page.orientation, rpt::Orientation::Portrait);
  const rpt::Page& p = impresso.pages[0];
  // Asserted first, because the lines below use the found items without checking for null.
  ASSERT_TRUE(p.Find("QRL_Empresa") && p.Find("QRL_Periodo") && p.Find("QRS_Pagina"));
  EXPECT_EQ(p.Find("QRL_Empresa")->text, "MADEIREIRA SUL");
  EXPECT_EQ(p.Find("QRL_Periodo")->text, hoje + " a " + hoje);
  EXPECT_EQ(p.Find("QRS_Pagina")->text, "Pag.: 1");
  const auto descricoes = p.ItemsOf("QRD_DESCRICAO_ERRO");
  ASSERT_EQ(descricoes.size(), 2u);
  EXPECT_EQ(descricoes[0]->text, QString::fromStdString(longa));  // the whole text, not the grid's 250
  // The field has to grow in height to hold the long text.
  EXPECT_GT(descricoes[0]->rect.h, 17);

  EXPECT_EQ(Linhas(), 0);
  EXPECT_EQ(gravacoes, 1);
  EXPECT_EQ(limpezas, 1);
  // The global pointer is valid only while the dialog is open.
  EXPECT_EQ(F_ProcessarContabilizacaoInconsistencia, nullptr);
}

// The message carries the marker, but encontradas is empty. Both accounting programs are still
// called once, and as there is nothing to list the ordinary error dialog opens.
TEST_F(ErroTest, AccountingErrorWithoutInconsistenciesShowsTheError) {
  std::vector<Visto> vistos;
  EsperaErro(vistos);
  Executa("begin teste.pkg_falha.contabiliza('CTB_ONLINE: período contábil fechado'); end;");
  ASSERT_EQ(vistos.size(), 1u);
  EXPECT_EQ(vistos[0].memo, "Atenção: CTB_ONLINE: período contábil fechado");
  EXPECT_EQ(ui::testing::ModalScript::shown(), QStringList{"F_Erro"});
  EXPECT_EQ(gravacoes, 1);
  EXPECT_EQ(limpezas, 1);
}

TEST_F(ErroTest, UnreadableMessageTextFallsBackToThePlainBox) {
  // Fails only the query that asks for the message text; every other statement passes, so the
  // original error is raised as usual.
  db->setFaultHook([](const std::string& sql, int64_t) {
    if (sql.rfind("select tavro.pkg_erro.mensagem_erro", 0) == 0) throw sqlengine::Error(4063, "package body has errors");
  });
  // With no text from the package, the box shows the database's own message, number included.
  ui.expectBox(QRegularExpression("^ORA-20001: Estoque bloqueado"), mrOk);
  Executa("begin teste.pkg_falha.grava('Estoque bloqueado'); end;");
  db->setFaultHook(nullptr);
  EXPECT_TRUE(ui::testing::ModalScript::shown().isEmpty());
}

TEST_F(ErroTest, EmptyPackageTextStillOpensTheDialogAndCopiesTheTechnicalText) {
  // Registered under the same name, this one takes the place of the fixture's program. Its null
  // has to arrive as an empty memo, not as a failure.
  db->programs().add(Program{"TAVRO.PKG_ERRO.MENSAGEM_ERRO", {Entrada("P_MENSAGEM")}, Program::Kind::Function,
                             [](CallContext&) { return Value::null(); }, {}});
  std::vector<Visto> vistos;
  EsperaErro(vistos);
  Executa("begin teste.pkg_falha.grava('Sem tradução'); end;");
  ASSERT_EQ(vistos.size(), 1u);
  EXPECT_EQ(vistos[0].memo, "");
  EXPECT_EQ(Area(), AreaEsperada("", vistos[0].tecnica));
  EXPECT_TRUE(vistos[0].tecnica.startsWith("ORA-20001: Sem tradução"));
}

TEST_F(ErroTest, SuitesAccountingPackageServesTheList) {
  // The suite's own programs are registered after the fixture's. They know nothing of encontradas,
  // so the row to list is inserted directly.
  suite::database::registerAccountingPrograms(db->programs());
  db->execute(
      "insert into tavro_fis.inconsistencia_contabilizacao (codigo_empresa, data, chave, especie, documento, "
      "descricao_erro) values (7, sysdate, 'NF-5', 'NFE', '5', 'Histórico padrão ausente')");
  int linhas = 0;
  ui::testing::ModalScript::push("F_ProcessarContabilizacaoInconsistencia", [&linhas](TForm& f) {
    linhas = static_cast<TF_ProcessarContabilizacaoInconsistencia&>(f).Q_Inconsistencia->RecordCount();
    return mrCancel;
  });
  // The plain failing program is used here: what opens the list is the marker in the error text,
  // not the program that failed.
  Executa("begin teste.pkg_falha.grava('CTB_ONLINE'); end;");
  EXPECT_EQ(linhas, 1);
  // Cancelling the list clears the table as well.
  EXPECT_EQ(Linhas(), 0);
}

// The marker is matched with its case: in small letters it is ordinary text, so neither accounting
// program is called.
TEST_F(ErroTest, LowerCaseMarkerTakesTheOrdinaryDialog) {
  encontradas = {{7, "15/12/2026", "NF-991", "NFE", "991", "Centro de custo inexistente"}};
  std::vector<Visto> vistos;
  EsperaErro(vistos);
  Executa("begin teste.pkg_falha.grava('ctb_online: falha'); end;");
  ASSERT_EQ(vistos.size(), 1u);
  EXPECT_EQ(vistos[0].memo, "Atenção: ctb_online: falha");
  EXPECT_EQ(gravacoes, 0);
  EXPECT_EQ(limpezas, 0);
}

}  // namespace
