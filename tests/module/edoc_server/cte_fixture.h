/*
 * Prepares company 1 in the demo database so that its document-server port is the one a fake
 * server in the test process listens on, then drives the real manager form against it. SetUp fills
 * the data, stores the port and registers the server's replies; a test then passes Abrir a step
 * that runs while the modal form is open. Static helpers act on that form, while the others read
 * the database or the requests the server recorded.
 */
#pragma once
// The CT-e and trip pages' fixture: the demo company on the fake document server (CT-e status,
// mode and numbering answered, the book on), the manager opened through its entry, and the
// helpers that read its grids, log and requests.
#include <QStringList>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <algorithm>
#include <functional>
#include <map>
#include <gtest/gtest.h>
#include "module/edoc_server/U_eDoc.h"
#include "module/entry/test_entry_support.h"
#include "module/framework/U_RetornoEdoc.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"
#include "support/FakeEdocServer.h"

namespace ctetest {

using tavrotest::FakeEdocServer;
using tavrotest::SituacaoLivro;
using ui::testing::ModalScript;

const char kStatus[] =
    "AMBIENTE=2|Homologação\r\nMODOATUAL=NORMAL\r\nSCAN=0000|Inativo\r\nNORMAL=0107|Serviço em operação\r\n[Estatística]\r\n";

class CTeTest : public entrytest::ModuleTest {
protected:
  // The demo data is filled before the update because an update changes only rows that already
  // exist. The port is read from the running server member, so it is not a fixed number.
  void SetUp() override {
    ModuleTest::SetUp();
    FillDemo();
    Exec("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    Exec("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(1); END;");
    Exec("update tavro_nfe.parametros set edoc_porta = '" + std::to_string(servidor.Porta()) +
         "', versao_cte_modal = '3.00' where codigo_empresa = 1");
    Sync();
    ui::SetBoxService(&ui.script());
    Regras();
    servidor.Livro(true);
  }
  void TearDown() override {
    // The form is deleted while the database set up by the base class and the servidor and ui
    // members still exist; the members go later, with the fixture object.
    delete F_eDoc;
    ModuleTest::TearDown();
  }
  // Both spellings of the configuration query get the same reply, so a test that passes another
  // automatica value changes them together.
  void Regras(const std::string& automatica = "0") {
    for (const char* alvo : {"/ManagerAPIWeb/cte/modo?getconfig", "/ManagerAPIWeb/cte/modo?GetConfig"})
      servidor.Responder("GET", alvo, {"ModoOperacao=NORMAL\r\nNumeroAutomatico=" + automatica + "\r\n"});
    servidor.Responder("GET", "/ManagerAPIWeb/cte/modo?GETVENCIMENTOCERTIFICADO", {"31/12/2099 10:00:00"});
    servidor.Responder("GET", "/ManagerAPIWeb/cte/status", {kStatus});
  }
  // Replaces the whole list under chave: Lista(16, {5, 9}) leaves the rows (16, 5) and (16, 9),
  // and an empty list leaves none.
  void Lista(int chave, std::initializer_list<int> ids) {
    Exec("delete from tavro.clausula_in where chave = " + std::to_string(chave));
    for (int id : ids) Exec("insert into tavro.clausula_in (chave, numero) values (" + std::to_string(chave) + ", " + std::to_string(id) + ")");
  }
  std::string Chave(int id) {
    return Scalar("select chave_acesso_cte from tavro_fis.v_cte where id_cte = " + std::to_string(id)).asText();
  }
  // The column text goes straight into the select, so an SQL expression works too. A null comes
  // back as "-", which keeps it apart from an empty text.
  std::string Coluna(int id, const std::string& coluna) {
    const auto v = Scalar("select " + coluna + " from tavro_fis.cte where id_cte = " + std::to_string(id));
    return v.isNull() ? std::string("-") : v.asText();
  }
  // Opens the manager through its entry and runs `passo` while it shows.
  void Abrir(std::function<void(TF_eDoc&)> passo, bool viagem = false) {
    // The script is queued before the entry call because that call shows the form modally; passo
    // is copied into it and runs from inside the call. Returning mrOk ends the dialog.
    ModalScript::push("F_eDoc", [passo](TForm& f) {
      passo(static_cast<TF_eDoc&>(f));
      return mrOk;
    });
    IImplementsEdoc* m = CriarGerenciadorEdoc(0, 1);
    viagem ? m->gerenciarViagem() : m->gerenciarCTe();
  }
  // The user clicks the row of the CT-e and its tick box.
  static void Marcar(TF_eDoc& f, int id, bool viagem = false) {
    // The row has to be located first, since ToggleCheck is given no CT-e id. A failed ASSERT
    // leaves only this helper, so the calling test carries on.
    TQuery* q = viagem ? f.Q_Viagem : f.Q_Cte;
    ASSERT_TRUE(q->Locate("ID_CTE", Variant(id))) << id;
    (viagem ? f.cxGridDBTViagem : f.cxGridDBTCTeAvulso)->ToggleCheck(0);
  }
  // The user clicks the page's tab.
  static void Aba(TF_eDoc& f, TTabSheet* pagina) {
    auto* abas = static_cast<QTabWidget*>(f.PageControl1->Widget());
    const int i = abas->indexOf(pagina->Widget());
    ASSERT_GE(i, 0);
    const QRect r = abas->tabBar()->tabRect(i);
    // A tab without a visible rectangle has no centre to click, so the page is then selected by
    // index; the last assertion checks the outcome of either route.
    if (r.isEmpty()) abas->setCurrentIndex(i);
    else QTest::mouseClick(abas->tabBar(), Qt::LeftButton, {}, r.center());
    ASSERT_EQ(f.PageControl1->ActivePage(), pagina);
  }
  static std::map<int, int> Marcas(TQuery* q) {
    std::map<int, int> r;
    // Walks the query to its end and leaves it there, so a test must locate its row again
    // afterwards. If an id appeared twice, the last row's SEL would win.
    for (q->First(); !q->Eof(); q->Next()) r[q->FieldByName("ID_CTE")->AsInteger()] = q->FieldByName("SEL")->AsInteger();
    return r;
  }
  std::vector<tavrotest::PedidoRecebido> Pedidos(const std::string& metodo, const std::string& caminho) const {
    std::vector<tavrotest::PedidoRecebido> r;
    for (const auto& p : servidor.Pedidos())
      if (p.metodo == metodo && p.caminho == caminho) r.push_back(p);
    return r;
  }
  // Copies the lines in order, so an index into this list is also the line index that Cor passes
  // to LineColor.
  static QStringList Log(TF_eDoc& f) {
    QStringList l;
    for (int i = 0; i < f.RichProgresso->Lines()->Count(); ++i) l << f.RichProgresso->Lines()->Strings(i);
    return l;
  }
  static TColor Cor(TF_eDoc& f, const QString& linha) {
    // The whole line must match, and the first match counts. A missing line fails the test with
    // the full log printed, yet still returns clNone because EXPECT does not stop.
    const int i = int(Log(f).indexOf(linha));
    EXPECT_GE(i, 0) << linha.toStdString() << "\n" << Log(f).join("\n").toStdString();
    return i < 0 ? clNone : f.RichProgresso->LineColor(i);
  }
  int ModoReplicacao() {
    const auto& estado = db->session().packageState;
    const auto it = estado.find("TAVRO.PKG_RPL.REPLICATION_MODE");
    // A package variable that was never set reads as 0, the same as one set to 0.
    return it == estado.end() ? 0 : int(it->second.asInt());
  }
  static SituacaoLivro Sit(const char* palavra, const char* motivo, const char* codigo) {
    SituacaoLivro s;
    s.palavra = palavra;
    s.motivo = motivo;
    s.codigo = codigo;
    return s;
  }

  FakeEdocServer servidor;
  ui::testing::ScriptedUi ui;
};

}  // namespace ctetest
