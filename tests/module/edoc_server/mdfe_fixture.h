/*
 * Opens the manager's manifest page on demo rows chosen through a key list in the database, with a
 * fake server answering its requests. SetUp stores the server's port, registers replies, maps
 * manifest numbers to row ids and then writes the list; that order matters because Chave16
 * translates numbers through the map. Tests may change the list or the numbering mode before
 * calling Pagina, whose step runs while the form is open. What happened is then read from the log,
 * the requests, the manifest rows or the audit table.
 */
#pragma once
// The MDF-e page opened as a user opens it: the demo's manifests of the document-server company
// under key 16 (`ids` by number), the scripted server with its document book, and readers of
// the log, the server's requests and the rows.
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "module/edoc_server/U_eDoc.h"
#include "module/entry/test_entry_support.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"
#include "support/FakeEdocServer.h"

namespace mdfetest {

using tavrotest::FakeEdocServer;
using ui::testing::ModalScript;

const std::string kStatus =
    "AMBIENTE=2|Homologação\r\nMODOATUAL=NORMAL\r\nSCAN=0000|Inativo\r\nNORMAL=0107|Serviço em operação\r\n[Estatística]\r\n";

class MDFeTest : public entrytest::ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    FillDemo();
    // Removes a value inherited from the shell or an earlier test in the process, so results do
    // not depend on the machine.
    qunsetenv("TAVRO_CSRT_MDFE");
    Exec("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    Exec("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(1); END;");
    Exec("update tavro_nfe.parametros set edoc_porta = '" + std::to_string(servidor.Porta()) + "' where codigo_empresa = 1");
    // Two contingency reasons in one field, separated by a semicolon.
    Exec("update tavro_nfe.parametros set edoc_motivos_contingencia = 'Falha de comunicação;Sefaz fora do ar' "
         "where codigo_empresa = 1");
    Sync();
    ui::SetBoxService(&ui.script());
    SetUpServidor();
    // The map must be complete before Chave16 runs, because looking up an absent number in a
    // std::map inserts 0 and the list would receive that id.
    for (int n : Numeros())
      ids[n] = int(Scalar("select id_mdfe from tavro_fis.mdfe where emitente_cnpj = '11222333000181' and numero_mdfe = " +
                          std::to_string(n))
                       .asInt());
    // Manifests 610 and 621 to 625 are mapped but left out of the starting list; a test that needs
    // them calls Chave16 again.
    Chave16({601, 602, 603, 604, 605, 606, 607, 608, 609});
  }
  void SetUpServidor() {
    servidor.Responder("GET", "/ManagerAPIWeb/mdfe/modo?GETVENCIMENTOCERTIFICADO", {"31/12/2099 10:00:00"});
    servidor.Responder("GET", "/ManagerAPIWeb/mdfe/modo?getconfig", {"ModoOperacao=NORMAL\r\nNumeroAutomatico=0\r\n"});
    Numeracao("0");
    servidor.Responder("GET", "/ManagerAPIWeb/mdfe/status", {kStatus});
    servidor.Responder("GET", "/ManagerAPIWeb/mdfe/modo?Modo=", {"OK|Modo de emissão alterado no Manager eDoc"});
    servidor.Livro(true);
  }
  void TearDown() override {
    // Deleted before the base class takes down the database session, and while the server and ui
    // members are still alive.
    delete F_eDoc;
    ModuleTest::TearDown();
  }
  // Changes the reply for the GetConfig=1 address alone; the lower-case getconfig reply stays at
  // the 0 set in SetUpServidor.
  void Numeracao(const std::string& automatica) {
    servidor.Responder("GET", "/ManagerAPIWeb/mdfe/modo?GetConfig=1",
                       {"ModoOperacao=NORMAL\r\nNumeroAutomatico=" + automatica + "\r\n"});
  }
  // Takes manifest numbers, not ids, and replaces the previous list instead of adding to it. An
  // empty list leaves key 16 without rows.
  void Chave16(std::initializer_list<int> numeros) {
    Exec("delete from tavro.clausula_in where chave = 16");
    for (int n : numeros) Exec("insert into tavro.clausula_in (chave, numero) values (16, " + std::to_string(ids[n]) + ")");
  }
  std::string Chave(int n) {
    return Scalar("select chave_acesso from tavro_fis.mdfe where id_mdfe = " + std::to_string(ids[n])).asText();
  }
  std::string Coluna(int n, const std::string& coluna) {
    const auto v = Scalar("select " + coluna + " from tavro_fis.mdfe where id_mdfe = " + std::to_string(ids[n]));
    // The marker keeps a null column distinct from an empty text in assertions.
    return v.isNull() ? "<null>" : v.asText();
  }
  // Opens the page through the caller's entry and runs `passo` while it shows.
  void Pagina(std::function<void(TF_eDoc&)> passo) {
    // The script must be waiting before gerenciarMDFe shows the form, since control returns here
    // only after the dialog closes.
    ModalScript::push("F_eDoc", [passo](TForm& f) {
      passo(static_cast<TF_eDoc&>(f));
      return mrOk;
    });
    CriarGerenciadorEdoc(0, 1)->gerenciarMDFe();
  }
  // The user clears the ticks and ticks these rows.
  void Marcar(TF_eDoc& f, std::initializer_list<int> numeros) {
    // Clearing first means the final ticks are just the requested ones, whatever was ticked on
    // opening. A number that is not on the page is skipped without a failure, and the query ends
    // past its last row.
    ui::testing::click(*f.b_DesmarcarTodos);
    std::set<int> m(numeros);
    for (f.Q_MDFe->First(); !f.Q_MDFe->Eof(); f.Q_MDFe->Next())
      if (m.count(f.Q_MDFe->FieldByName("NUMERO_MDFE")->AsInteger())) {
        // A field can be assigned only while its row is in edit mode, and Post stores the tick
        // before the loop moves on.
        f.Q_MDFe->Edit();
        f.Q_MDFe->FieldByName("SEL")->SetAsInteger(1);
        f.Q_MDFe->Post();
      }
  }
  std::vector<tavrotest::PedidoRecebido> Pedidos(const std::string& metodo, const std::string& caminho) const {
    std::vector<tavrotest::PedidoRecebido> r;
    for (const auto& p : servidor.Pedidos())
      if (p.metodo == metodo && p.caminho == caminho) r.push_back(p);
    return r;
  }
  static QStringList Log(TF_eDoc& f) {
    QStringList l;
    for (int i = 0; i < f.RichProgresso->Lines()->Count(); ++i) l << f.RichProgresso->Lines()->Strings(i);
    return l;
  }
  // The colour of the log's line that starts so; clNone when there is none.
  static TColor Cor(TF_eDoc& f, const QString& inicio) {
    // Matches by prefix and takes the first hit, so a longer prefix is needed when several lines
    // begin alike.
    const QStringList l = Log(f);
    for (int i = 0; i < l.size(); ++i)
      if (l[i].startsWith(inicio)) return f.RichProgresso->LineColor(i);
    return clNone;
  }
  std::vector<std::string> Auditoria(const std::string& inicio) {
    std::vector<std::string> r;
    // The like pattern matches observations starting with inicio, oldest first; a % or _ inside
    // inicio acts as a wildcard.
    auto q = db->query("select observacao from tavro.log_tavro where observacao like '" + inicio + "%' order by data");
    while (q->next()) r.push_back(q->value(0).asText());
    return r;
  }

  // The demo's manifests this fixture knows by number.
  static std::vector<int> Numeros() { return {601, 602, 603, 604, 605, 606, 607, 608, 609, 610, 621, 622, 623, 624, 625}; }
  // Maps manifest number to id_mdfe; the helpers take the number and look the id up here.
  std::map<int, int> ids;
  FakeEdocServer servidor;
  ui::testing::ScriptedUi ui;
};

}  // namespace mdfetest
