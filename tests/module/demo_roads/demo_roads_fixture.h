/*
 * Prepares the tests that drive the application's screens: a filled demo database, a fake document
 * server reached through the port written into the parameters, and recorders in place of the shell
 * and the print sink. SetUp installs them in the order data, port, canned answers, recorders, and
 * TearDown restores the recorders before it frees the forms. The helpers share the global browse
 * form: Linha and EDoc reach it through Browse, which creates and fills it at the first call, so a
 * test that needs one company has to call Browse with it first.
 */
#pragma once
// The walk's fixture: a fresh copy of the demo as shipped, the fake document server on its own
// port (the only value the walk sets), the shell and the print queue recorded.
#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FakeSefaz.h"
#include "module/edoc_components/U_eDoc_Nativo.h"
#include "module/edoc_control/U_CartaCorrecaoEletronica.h"
#include "module/edoc_control/U_CartaCorrecaoEletronicaDetalhe.h"
#include "module/edoc_control/U_ConfiguracaoComponentes.h"
#include "module/edoc_control/U_eDoc_Impressao_Comprovantes.h"
#include "module/edoc_server/U_eDoc.h"
#include "module/entry/Exports.h"
#include "module/entry/test_entry_support.h"
#include "module/framework/U_Designer.h"
#include "module/framework/U_PesquisaGlobal.h"
#include "module/framework/U_PesquisaGlobal5.h"
#include "module/framework/U_Preview.h"
#include "module/incoming_invoices/U_Consultar_Eventos_NFe.h"
#include "module/incoming_invoices/U_ExportarDocumentos.h"
#include "module/incoming_invoices/U_HistoricoAlteracaoNFEntrada.h"
#include "module/incoming_invoices/U_NotasEntrada.h"
#include "module/incoming_invoices/U_NotasEntradaDetalhe.h"
#include "module/incoming_invoices/U_NotasEntradaDetalheCusto.h"
#include "module/incoming_invoices/U_NotasEntradaDetalheTributacao.h"
#include "module/incoming_invoices/U_NotasEntradaFrete.h"
#include "module/invoice_items/U_NotasEntradaDetalheItem.h"
#include "module/invoice_items/U_NotasEntradaItemAnimal.h"
#include "module/invoice_items/U_NotasEntradaItemTexto.h"
#include "module/payables/U_Titulo_Pagar.h"
#include "module/printing/U_ImprimeDocumento.h"
#include "module/printing/U_LayoutNotaFiscal.h"
#include "module/printing/U_PrintingExports.h"
#include "module/printing/U_RRelacaoCanhotoMotorista.h"
#include "module/printing/U_Rel_Expedicao.h"
#include "module/payables/U_Titulo_Pagar_Detalhe.h"
#include "platform/data/DBTables.h"
#include "platform/files/Shell.h"
#include "platform/report/Layout.h"
#include "platform/report/Printers.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"
#include "support/FakeEdocServer.h"

namespace demoroads {

using tavrotest::FakeEdocServer;
using ui::testing::ModalScript;

const char kStatus[] =
    "AMBIENTE=2|Homologação\r\nMODOATUAL=Normal\r\nSCAN=0000|Inativo\r\nNORMAL=0107|Serviço em operação\r\n[Estatística]\r\n";

class DemoRoadsTest : public entrytest::ModuleTest {
protected:
  void SetUp() override {
    ModuleTest::SetUp();
    FillDemo();
    Exec("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    Exec("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(1); END;");
    // The demo's document server is the fake one of this test: only its port is the test's.
    Exec("update tavro_nfe.parametros set edoc_porta = '" + std::to_string(servidor.Porta()) + "' where mensageiro = 'M'");
    // A row whose xml_porta is null keeps it null, so whether the demo has this second port stays
    // as shipped.
    Exec("update tavro_nfe.parametros set xml_porta = '" + std::to_string(servidor.Porta()) +
         "' where mensageiro = 'M' and xml_porta is not null");
    Sync();
    ui::SetBoxService(&ui.script());
    for (const char* alvo : {"/ManagerAPIWeb/nfe/modo?getconfig", "/ManagerAPIWeb/nfe/modo?GetConfig"})
      servidor.Responder("GET", alvo, {"ModoOperacao=NORMAL\r\nNumeroAutomatico=0\r\n"});
    // The document type is part of the path, so each of the three gets its own certificate date,
    // mode and status: for cte the status is answered at /ManagerAPIWeb/cte/status.
    for (const char* doc : {"nfe", "cte", "mdfe"}) {
      const std::string base = std::string("/ManagerAPIWeb/") + doc;
      servidor.Responder("GET", base + "/modo?GETVENCIMENTOCERTIFICADO", {"31/12/2099 10:00:00"});
      for (const char* alvo : {"/modo?getconfig", "/modo?GetConfig"})
        servidor.Responder("GET", base + alvo, {"ModoOperacao=NORMAL\r\nNumeroAutomatico=0\r\n"});
      servidor.Responder("GET", base + "/status", {kStatus});
    }
    servidor.Livro(true);
    abertos.clear();
    // SetShellRunner hands back the runner that was in place, which TearDown restores because this
    // lambda captures the fixture and must not outlive it. Just the arguments are kept, as the
    // tests read the opened file's path from them; true reports the launch as done.
    shellAnterior = SetShellRunner([this](const QString&, const QStringList& argumentos) {
      abertos << argumentos;
      return true;
    });
    sink = rpt::SetPrintSink([this](const rpt::Document& doc, const QString&, int, QString*) {
      impressos.push_back(doc);
      return true;
    });
  }
  void TearDown() override {
    SetShellRunner(shellAnterior);
    rpt::SetPrintSink(sink);
    // An edit still open on the free-text lines is cancelled before the forms are freed. The
    // pointer is tested first because a test may not have opened the header.
    if (F_NotasEntradaDetalhe && F_NotasEntradaDetalhe->Q_ItemNotaServico->State() == dsEdit)
      F_NotasEntradaDetalhe->Q_ItemNotaServico->Cancel();
    if (F_NotasEntrada) F_NotasEntrada->Free();  // its destroy handler frees the header too
    F_NotasEntrada = nullptr;
    delete F_Titulo_Pagar;
    F_Titulo_Pagar = nullptr;
    delete F_eDoc;
    ModuleTest::TearDown();
  }

  // The browse as the host opens it, listing January 2026 of the company (0: every company).
  TF_NotasEntrada& Browse(int empresa = 0) {
    // An open browse is returned as it is and empresa is ignored: after Browse(1), a plain
    // Browse() still lists company 1. To get a fresh list a test frees F_NotasEntrada and sets it
    // to nullptr.
    if (F_NotasEntrada) return *F_NotasEntrada;
    F_NotasEntrada = new TF_NotasEntrada(Application);
    TF_NotasEntrada& f = *F_NotasEntrada;
    f.Show();
    f.Combo_Empresa->SetKeyValue(empresa);
    f.AdrockDateTimeEdit1->SetText("01/01/2026");
    f.AdrockDateTimeEdit2->SetText("31/01/2026");
    f.b_executa->Click();
    return f;
  }

  // The key of the invoice `numero` of company `empresa`.
  int Nota(int empresa, int numero) {
    // min gives one row even when no invoice matches, with a null in it; Linha turns down a key of
    // zero.
    return int(Scalar("select min(sequencial_nota_entrada) from tavro_mat.nota_entrada where codigo_empresa = " +
                      std::to_string(empresa) + " and nota_entrada = " + std::to_string(numero)).asInt());
  }

  // The browse's row of the invoice, made current (and ticked).
  bool Linha(int nota, bool marcar) {
    TF_NotasEntrada& f = Browse();
    TQuery& g = *f.qryGrid;
    if (!nota || !g.Locate("SEQUENCIAL_NOTA_ENTRADA", nota)) return false;
    // ToggleCheck flips the mark, so it is called just when SELECAO is 0; a row already ticked
    // would lose its tick.
    if (marcar && g.FieldByName("SELECAO")->AsInteger() == 0) f.gridNotas->ToggleCheck(0);
    return true;
  }

  // A null, such as the min over no rows, comes back as an empty string, so a test can look for a
  // missing value with empty().
  std::string Texto(const std::string& sql) {
    const sqlengine::Value v = Scalar(sql);
    return v.isNull() ? std::string() : v.asText();
  }

  // The browse's e&Doc on the current row, `passo` acting in the document-server manager.
  void EDoc(const std::function<void(TF_eDoc&)>& passo) {
    // Set inside the script and checked after the click: if the manager didn't open, passo would
    // not run and its checks would be skipped without a word.
    bool aberto = false;
    ModalScript::push("F_eDoc", [&](TForm& f) {
      aberto = true;
      passo(static_cast<TF_eDoc&>(f));
      return mrOk;
    });
    ui::testing::click(*Browse().BtneDoc);
    EXPECT_TRUE(aberto) << "o gerenciador não abriu";
  }

  FakeEdocServer servidor;
  ui::testing::ScriptedUi ui;
  ShellRunner shellAnterior;
  rpt::PrintSink sink;
  QStringList abertos;
  std::vector<rpt::Document> impressos;
  QTemporaryDir pasta;
};

}  // namespace demoroads
