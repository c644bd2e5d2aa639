// "Imprime" and "Preview" of the document-server manager as a user takes them: the NF-e page
// opened from the browse's "e&Doc", the romaneio page, the imported invoice's DFe page, against
// the fake server's document book (its PDFs and its server-side prints).

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <poppler/cpp/poppler-document.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include "importacao_demo.h"
#include "module/edoc_control/U_ClienteEdoc.h"
#include "module/edoc_control/U_eDocValidaNumeroNota.h"
#include "module/edoc_server/U_eDoc.h"
#include "module/edoc_control/impressao/SQL_NotaFiscalImpressao.h"
#include "module/edoc_control/impressao/U_ImpressaoEdoc.h"
#include "module/entry/Exports.h"
#include "module/entry/test_entry_support.h"
#include "module/framework/U_Erro.h"
#include "module/framework/U_Preview.h"
#include "module/incoming_invoices/U_NotasEntrada.h"
#include "platform/data/DBTables.h"
#include "platform/files/Shell.h"
#include "platform/report/Layout.h"
#include "platform/report/Printers.h"
#include "platform/report/Render.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"
#include "support/FakeEdocServer.h"
#include "support/FakeNFSe.h"
#include "support/ServidorDemo.h"
#include "module/edoc_control/U_ClienteEdoc.h"
#include "module/edoc_control/U_Inutilizacao_eDoc.h"

namespace {

using tavrotest::FakeEdocServer;
using ui::testing::ModalScript;

int Paginas(const QString& pdf) {
  std::unique_ptr<poppler::document> d(poppler::document::load_from_file(pdf.toStdString()));
  return d ? d->pages() : -1;
}

// The texts of the three title labels of the conference report's first page.
QString Titulo(const rpt::Document& doc) {
  QStringList t;
  for (const char* n : {"ppLabel75", "ppLabel76", "ppLabel77"})
    if (const rpt::Item* i = doc.pages.empty() ? nullptr : doc.pages[0].Find(QString::fromLatin1(n))) t << i->text;
  return t.join(u'|');
}

class ImpressaoTest : public entrytest::ModuleTest {
protected:
  void SetUp() override {
    ModuleTest::SetUp();
    FillDemo();
    Exec("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    Exec("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(1); END;");
    Exec("update tavro_nfe.parametros set edoc_porta = '" + std::to_string(servidor.Porta()) + "' where codigo_empresa = 1");
    Sync();
    ui::SetBoxService(&ui.script());
    for (const char* alvo : {"/ManagerAPIWeb/nfe/modo?getconfig", "/ManagerAPIWeb/nfe/modo?GetConfig"})
      servidor.Responder("GET", alvo, {"ModoOperacao=NORMAL\r\nNumeroAutomatico=0\r\n"});
    servidor.Responder("GET", "/ManagerAPIWeb/nfe/modo?GETVENCIMENTOCERTIFICADO", {"31/12/2099 10:00:00"});
    servidor.Responder("GET", "/ManagerAPIWeb/nfe/modo?ImprimirUnidadeTributada=", {"OK"});
    servidor.Livro(true);
    // The CT-e and MDF-e pages' server rules and the authorised documents it holds.
    for (const char* tipo : {"cte", "mdfe"}) {
      const std::string modo = std::string("/ManagerAPIWeb/") + tipo + "/modo";
      for (const char* alvo : {"?getconfig", "?GetConfig", "?GetConfig=1"})
        servidor.Responder("GET", modo + alvo, {"ModoOperacao=NORMAL\r\nNumeroAutomatico=0\r\n"});
      servidor.Responder("GET", modo + "?GETVENCIMENTOCERTIFICADO", {"31/12/2099 10:00:00"});
      servidor.Responder("GET", std::string("/ManagerAPIWeb/") + tipo + "/status",
                         {"AMBIENTE=2|Homologação\r\nMODOATUAL=NORMAL\r\nSCAN=0000|Inativo\r\nNORMAL=0107|Serviço em "
                          "operação\r\n[Estatística]\r\n"});
    }
    for (int cte : {86401, 86402}) servidor.Conhecer(ChaveCTe(cte), "AUTORIZADA", true);
    servidor.ConhecerMDFe(ChaveMDFe(96507));
    const edoctest::ImportacaoDemo importacao =
        edoctest::LerImportacaoDemo([this](const std::string& sql) { return Scalar(sql); });
    entrada = importacao.entrada;
    id = importacao.id;
    chave = importacao.chave;
    ASSERT_GT(id, 0);
    ASSERT_EQ(chave.size(), 44u);
    shell = SetShellRunner([this](const QString& programa, const QStringList& a) {
      chamadas << (programa + u' ' + a.join(u' '));
      if (!a.isEmpty()) arquivos << a.last();
      return true;
    });
    sink = rpt::SetPrintSink([this](const rpt::Document& doc, const QString& impressora, int, QString*) {
      impressos.push_back(doc);
      impressoras << impressora;
      return true;
    });
  }
  void TearDown() override {
    SetShellRunner(shell);
    rpt::SetPrintSink(sink);
    delete F_NotasEntrada;
    F_NotasEntrada = nullptr;
    delete F_eDoc;
    ModuleTest::TearDown();
  }
  void Nota(const std::string& situacao, int forma) {
    Exec("update tavro_nfe.nota_fiscal set situacao = '" + situacao + "', forma_emissao = " + std::to_string(forma) +
         " where id_nota_fiscal = " + std::to_string(id));
  }
  void Parametros(int pdf, int tarja) {
    Exec("update tavro_ven.parametros set imprime_documento_pdf = " + std::to_string(pdf) +
         ", nfe_tarja_cancelada = " + std::to_string(tarja) + " where codigo_empresa = 1");
  }
  // The manager as the browse's "e&Doc" opens it on the demo invoice's NF-e; `passo` acts.
  void EDoc(std::function<void(TF_eDoc&)> passo, int nota = 0) {
    bool aberto = false;
    ModalScript::push("F_eDoc", [&](TForm& f) {
      aberto = true;
      passo(static_cast<TF_eDoc&>(f));
      return mrOk;
    });
    IImplementsEdoc* g = CriarGerenciadorEdoc(0, 1);
    g->fncSetIdentificador("Ex_F_Nota_Entrada_Novo");
    g->gerenciarNFe(nota ? nota : id);
    EXPECT_TRUE(aberto);
  }
  // The next preview window: its pages, laid out.
  void Preview(rpt::Document& doc) {
    ModalScript::push("F_Preview", [&doc](TForm& f) {
      auto& p = static_cast<TF_Preview&>(f);
      p.ppViewer1->RenderPages();
      if (p.ppViewer1->Document()) doc = *p.ppViewer1->Document();
      return mrOk;
    });
  }
  std::vector<tavrotest::PedidoRecebido> Pedidos(const std::string& caminho) const {
    std::vector<tavrotest::PedidoRecebido> r;
    for (const auto& p : servidor.Pedidos())
      if (p.caminho == caminho) r.push_back(p);
    return r;
  }
  int Posicao(const std::string& alvoInicio) const {
    const auto p = servidor.Pedidos();
    for (size_t i = 0; i < p.size(); ++i)
      if (p[i].alvo().rfind(alvoInicio, 0) == 0) return int(i);
    return -1;
  }
  static QStringList Log(TF_eDoc& f) {
    QStringList l;
    for (int i = 0; i < f.RichProgresso->Lines()->Count(); ++i) l << f.RichProgresso->Lines()->Strings(i);
    return l;
  }
  // The CT-e and MDF-e pages as their callers open them (keys 15 and 16); `passo` acts while
  // the page shows.
  std::string ChaveCTe(int id) {
    return Scalar("select chave_acesso from tavro_fis.cte where id_cte = " + std::to_string(id)).asText();
  }
  std::string ChaveMDFe(int id) {
    return Scalar("select chave_acesso from tavro_fis.mdfe where id_mdfe = " + std::to_string(id)).asText();
  }
  void Pagina(bool mdfe, std::initializer_list<int> ids, std::function<void(TF_eDoc&)> passo) {
    const int chave = mdfe ? 16 : 15;
    Exec("delete from tavro.clausula_in where chave = " + std::to_string(chave));
    for (int i : ids) Exec("insert into tavro.clausula_in (chave, numero) values (" + std::to_string(chave) + ", " + std::to_string(i) + ")");
    bool aberto = false;
    ModalScript::push("F_eDoc", [&](TForm& f) {
      aberto = true;
      passo(static_cast<TF_eDoc&>(f));
      return mrOk;
    });
    IImplementsEdoc* g = CriarGerenciadorEdoc(0, 1);
    mdfe ? g->gerenciarMDFe() : g->gerenciarCTe();
    EXPECT_TRUE(aberto);
  }
  // The user clicks the tick cell of the document's row.
  static void Marcar(TF_eDoc& f, bool mdfe, int id) {
    TQuery* q = mdfe ? f.Q_MDFe : f.Q_Cte;
    ASSERT_TRUE(q->Locate(mdfe ? "ID_MDFE" : "ID_CTE", Variant(id))) << id;
    (mdfe ? f.cxGridDBTVMDFe : f.cxGridDBTCTeAvulso)->ToggleCheck(0);
  }
  // The keys of the print requests of this kind (PDFs and server-side prints), or of the
  // server-side prints alone.
  std::vector<std::string> Chaves(const std::string& tipo, bool soImpressoes) const {
    std::vector<std::string> r;
    if (soImpressoes) {
      for (const auto& i : servidor.Impressoes())
        if (i.tipo == tipo) r.push_back(i.chave);
      return r;
    }
    for (const auto& p : Pedidos("/ManagerAPIWeb/" + tipo + "/imprime")) {
      const auto inicio = p.consulta.find("ChaveNota=") + 10;
      r.push_back(p.consulta.substr(inicio, p.consulta.find('&', inicio) - inicio));
    }
    return r;
  }
  static void Png(const rpt::Document& doc, const QString& nome) {
    for (int i = 0; i < doc.PageCount(); ++i)
      ui::testing::keep(rpt::RenderPageImage(doc, i, 96), nome + (i ? QStringLiteral("_%1").arg(i + 1) : QString()));
  }

  int entrada = 0, id = 0;
  std::string chave;
  FakeEdocServer servidor;
  ui::testing::ScriptedUi ui;
  ShellRunner shell;
  rpt::PrintSink sink;
  QStringList chamadas, arquivos, impressoras;
  std::vector<rpt::Document> impressos;
};

// The road from the browse: "e&Doc" on the invoice whose NF-e is authorised; "Preview" asks for
// the PDF after the taxable-unit setting, downloads it and opens one merged page; "Imprime" has
// the server print it on its default printer, or, with the PDF path, sends the merged file to
// the default queue.
TEST_F(ImpressaoTest, BrowseEDocPreviewsAndPrintsTheAuthorisedNFeThroughTheServer) {
  Nota("A", 1);
  Parametros(0, 0);
  servidor.Conhecer(chave);
  Ex_F_NotasEntrada(nullptr, false);
  ASSERT_NE(F_NotasEntrada, nullptr);
  TF_NotasEntrada& b = *F_NotasEntrada;
  ui::testing::showForm(b);
  b.Combo_Empresa->SetKeyValue(1);
  b.AdrockDateTimeEdit1->SetText("01/01/2026");
  b.AdrockDateTimeEdit2->SetText("31/01/2026");
  ui::testing::pressKey(b, Qt::Key_F9);
  ASSERT_TRUE(b.qryGrid->Locate("SEQUENCIAL_NOTA_ENTRADA", entrada));

  bool aberto = false;
  auto passo = [&](TF_eDoc& f) {
    aberto = true;
    ASSERT_EQ(f.Q_NFe->FieldByName("SITUACAO")->AsString(), "A");
    ui::testing::click(*f.btnPreview);
    const QStringList log = Log(f);
    EXPECT_TRUE(log.contains("Buscando documentos eletrônicos...")) << log.join("\n").toStdString();
    EXPECT_TRUE(log.contains("Realizando download da NF-e 8102 ...")) << log.join("\n").toStdString();
    EXPECT_TRUE(log.contains("Donwload realizado com sucesso, abrindo arquivo ...")) << log.join("\n").toStdString();
    const auto pdf = Pedidos("/ManagerAPIWeb/nfe/imprime");
    ASSERT_EQ(pdf.size(), 1u);
    EXPECT_EQ(pdf[0].consulta, "ChaveNota=" + chave + "&url=1&ModoImpressao=PDF");
    EXPECT_EQ(Pedidos("/pdf/" + chave + ".pdf").size(), 1u);
    const int unidade = Posicao("/ManagerAPIWeb/nfe/modo?ImprimirUnidadeTributada=");
    EXPECT_GE(unidade, 0);
    EXPECT_LT(unidade, Posicao("/ManagerAPIWeb/nfe/imprime"));
    ASSERT_EQ(chamadas.size(), 1);
    EXPECT_TRUE(chamadas[0].startsWith("xdg-open ")) << chamadas[0].toStdString();
    EXPECT_TRUE(QFileInfo(arquivos[0]).fileName().contains(QRegularExpression("^Danfe\\d{14}\\.pdf$")))
        << arquivos[0].toStdString();
    EXPECT_EQ(Paginas(arquivos[0]), 1);

    // The server prints on the printer the demo user keeps in the manager's preference.
    servidor.Esquecer();
    for (const char* alvo : {"/ManagerAPIWeb/nfe/modo?ImprimirUnidadeTributada="})
      servidor.Responder("GET", alvo, {"OK"});
    ui.expectBox("Documentos impressos na impressora padrão!", mrOk);
    ui::testing::click(*f.btnImprime);
    const auto lado = servidor.Impressoes();
    ASSERT_EQ(lado.size(), 1u);
    EXPECT_EQ(lado[0].tipo, "nfe");
    EXPECT_EQ(lado[0].chave, chave);
    EXPECT_TRUE(f.CheckUtilizaImpressaoEdoc->Checked());
    EXPECT_EQ(lado[0].impressora, "Faturamento");
    ASSERT_EQ(Pedidos("/ManagerAPIWeb/nfe/imprime").size(), 1u);
    EXPECT_EQ(Pedidos("/ManagerAPIWeb/nfe/imprime")[0].consulta,
              "ChaveNota=" + chave + "&Impressora=Faturamento&ModoImpressao=Impressora&quantidade=1&Url=0");
    EXPECT_LT(Posicao("/ManagerAPIWeb/nfe/modo?ImprimirUnidadeTributada="), Posicao("/ManagerAPIWeb/nfe/imprime"));

    // The PDF path: one merged file to the default queue, nothing printed by the server.
    Parametros(1, 0);
    chamadas.clear();
    arquivos.clear();
    ui.expectBox("Documentos impressos na impressora padrão!", mrOk);
    ui::testing::click(*f.btnImprime);
    EXPECT_EQ(servidor.Impressoes().size(), 1u);
    ASSERT_EQ(chamadas.size(), 1);
    EXPECT_TRUE(chamadas[0].startsWith("lp ")) << chamadas[0].toStdString();
    EXPECT_EQ(Paginas(arquivos[0]), 1);
    EXPECT_FALSE(Log(f).join("\n").contains("Função ainda não instalada."));
    ui::testing::picture(f, "edoc_impressao_nfe");
  };
  ModalScript::push("F_eDoc", [&](TForm& form) {
    passo(static_cast<TF_eDoc&>(form));
    return mrOk;
  });
  ui::testing::click(*b.BtneDoc);
  ASSERT_TRUE(aberto);
}

// The document server as tools/edoc-fake serves the demo, nothing scripted by the test: from the
// NF-e page "Preview" opens the server's PDF, "Imprime" has it printed, and a voiding shows the
// server's text in its box.
TEST_F(ImpressaoTest, TheDemosServerAnswersThePrintAndVoidingOfTheNFePage) {
  Nota("A", 1);
  Parametros(0, 0);
  FakeEdocServer demo;
  tavrotest::ConfigurarServidorDemo(demo, {});
  demo.Conhecer(chave);  // sent to it before
  Exec("update tavro_nfe.parametros set edoc_porta = '" + std::to_string(demo.Porta()) + "' where codigo_empresa = 1");
  Sync();
  EDoc([&](TF_eDoc& f) {
    ui::testing::click(*f.btnPreview);
    ASSERT_EQ(chamadas.size(), 1) << Log(f).join("\n").toStdString();
    EXPECT_EQ(Paginas(arquivos[0]), 1);
    ui.expectBox("Documentos impressos na impressora padrão!", mrOk);
    ui::testing::click(*f.btnImprime);
    EXPECT_EQ(demo.Impressoes().size(), 1u);

    ui.expectBox("Deseja realmente Inutilizar essa faixa de numeração?", mrYes);
    ui.expectBox("Faixa 7101 a 7103 inutilizada", mrOk);
    ModalScript::push("F_Inutilizacao_eDoc", [&](TForm& tela) {
      auto& d = static_cast<TF_Inutilizacao_eDoc&>(tela);
      for (auto [e, t] : {std::pair{d.edtSerie, QStringLiteral("1")}, {d.edtFaixaInicial, QStringLiteral("7101")},
                          {d.edtFaixaFinal, QStringLiteral("7103")}, {d.edtMotivo, QStringLiteral("Numeracao pulada por erro")}}) {
        ui::testing::typeInto(*e, t);
        ui::testing::pressKey(*e, Qt::Key_Tab);
      }
      ui::testing::click(*d.B_Grava);
      return mrOk;
    });
    ui::testing::click(*f.btnInutiliza);
  });
  EXPECT_EQ(Scalar("select count(*) from tavro_mat.inutilizacao_nfe where codigo_empresa = 1 and numero_inicial = 7101 and "
                   "numero_protocolo is not null").asInt(),
            1);
}

// Every address the managers call is one the demo's server answers; one it does not know gets the
// server's exception, which the managers' reader raises with its text.
TEST_F(ImpressaoTest, TheDemosServerAnswersEveryAddressTheManagersCallAndRefusesAnUnknownOne) {
  FakeEdocServer demo;
  tavrotest::ConfigurarServidorDemo(demo, {});
  tavrotest::LivroNFSe nfse(demo);
  httplib::Client http("127.0.0.1", demo.Porta());
  const auto pede = [&](const std::string& metodo, const std::string& alvo) {
    const auto r = metodo == "GET" ? http.Get(alvo) : http.Post(alvo, "chave=1", "application/x-www-form-urlencoded");
    return r ? std::to_string(r->status) + " " + r->body : std::string("sem resposta");
  };
  const char* const chamadas[][2] = {
      {"GET", "nfe/status"}, {"GET", "nfe/modo?getconfig"}, {"GET", "nfe/modo?ImprimirUnidadeTributada=1"},
      {"GET", "nfe/consulta?Campos=chave&Filtro=chave=1"}, {"GET", "nfe/xml?ChaveNota=1"}, {"GET", "nfe/imprime?ChaveNota=1&url=1"},
      {"POST", "nfe/envia"}, {"POST", "nfe/resolve"}, {"POST", "nfe/descarta"}, {"POST", "nfe/cancela"}, {"POST", "nfe/email"},
      {"POST", "nfe/inutiliza"}, {"GET", "nfce/status"}, {"GET", "nfce/modo?modo=1"}, {"POST", "nfce/envia"},
      {"POST", "nfce/cancela"}, {"POST", "nfce/email"}, {"GET", "nfce/imprime?ChaveNota=1&url=1"},
      {"GET", "cte/status"}, {"GET", "cte/modo?getconfig"}, {"GET", "cte/consulta?Campos=chave&Filtro=chave=1"},
      {"GET", "cte/xml?ChaveNota=1"}, {"GET", "cte/imprime?ChaveNota=1&Url=2"}, {"POST", "cte/envia"}, {"POST", "cte/resolve"},
      {"POST", "cte/descarta"}, {"POST", "cte/cancela"}, {"POST", "cte/email"}, {"GET", "mdfe/status"},
      {"GET", "mdfe/modo?getconfig"}, {"GET", "mdfe/consulta?Campos=chave&Filtro=chave=1"}, {"GET", "mdfe/imprime?ChaveNota=1"},
      {"POST", "mdfe/envia"}, {"POST", "mdfe/resolve"}, {"POST", "mdfe/descarta"}, {"POST", "mdfe/cancela"},
      {"POST", "mdfe/encerra"}, {"POST", "mdfe/inccond"}, {"POST", "nfse/envia"}, {"GET", "nfse/consulta?Filtro=handle=1"},
      {"POST", "nfse/resolve"}, {"POST", "nfse/descarta"}, {"POST", "nfse/cancela"}, {"POST", "nfse/email"},
      {"GET", "nfse/imprime?Handle=1"}, {"POST", "nfse/exportaxml"}, {"POST", "printmanager"}};
  for (const auto& c : chamadas) {
    const std::string r = pede(c[0], "/ManagerAPIWeb/" + std::string(c[1]));
    EXPECT_TRUE(r.rfind("200 ", 0) == 0 && r.find("não reconhecido") == std::string::npos) << c[0] << " " << c[1] << ": " << r;
  }
  const std::string r = pede("GET", "/ManagerAPIWeb/nfe/imprimir?ChaveNota=1");
  ASSERT_EQ(r.rfind("200 ", 0), 0u) << r;
  try {
    edoc::validaException(QString::fromStdString(r.substr(4)), QStringLiteral("|"));
    ADD_FAILURE() << "no exception: " << r;
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "EspdManNFeException Comando GET /ManagerAPIWeb/nfe/imprimir não reconhecido pelo Manager eDoc");
  }
}

// The printer the user picked in the manager goes to the server URL-encoded; the first item
// (the server's own default) and an unticked box send none.
TEST_F(ImpressaoTest, ChosenPrinterGoesToTheServerEncodedAndTheDefaultItemSendsNone) {
  Nota("A", 1);
  Parametros(0, 0);
  servidor.Conhecer(chave);
  EDoc([&](TF_eDoc& f) {
    f.ComboBoxImpressoras->Items()->Clear();
    f.ComboBoxImpressoras->Items()->Add("Impressora Padrão eDoc");
    f.ComboBoxImpressoras->Items()->Add("Fiscal & Sala 2");
    struct Caso {
      bool marcado;
      int item;
      std::string nome, consulta;
    };
    for (const Caso& c : {Caso{true, 1, "Fiscal & Sala 2", "Fiscal+%26+Sala+2"}, Caso{true, 0, "", ""},
                          Caso{false, 1, "", ""}}) {
      servidor.Esquecer();
      servidor.Responder("GET", "/ManagerAPIWeb/nfe/modo?ImprimirUnidadeTributada=", {"OK"});
      f.CheckUtilizaImpressaoEdoc->SetChecked(c.marcado);
      f.ComboBoxImpressoras->SetItemIndex(c.item);
      ui.expectBox("Documentos impressos na impressora padrão!", mrOk);
      ui::testing::click(*f.btnImprime);
      const auto p = Pedidos("/ManagerAPIWeb/nfe/imprime");
      ASSERT_EQ(p.size(), 1u);
      EXPECT_EQ(p[0].consulta, "ChaveNota=" + chave + "&Impressora=" + c.consulta +
                                   "&ModoImpressao=Impressora&quantidade=1&Url=0");
      EXPECT_EQ(servidor.Impressoes().back().impressora, c.nome);
    }
  });
}

// What the server cannot render: typing in the normal mode is listed and previewed as the
// conference report; a contingency NF-e in process is printed by the server; a cancelled one
// prints as "Documento Cancelado" where the company stamps it, and is refused otherwise.
TEST_F(ImpressaoTest, DocumentsTheServerCannotRenderGoToTheConferenceReportOrAreRefused) {
  const std::string lista = "Os Documentos 8102 não serão impressos pois não se encontram Autorizados, Cancelados ou "
                            "Denegados!";
  // Typing, normal mode: listed on print, the conference report on preview.
  Nota("D", 1);
  Parametros(0, 0);
  EDoc([&](TF_eDoc& f) {
    ui.expectBox(QString::fromStdString(lista), mrOk);
    ui::testing::click(*f.btnImprime);
    EXPECT_TRUE(servidor.Impressoes().empty());
    rpt::Document doc;
    Preview(doc);
    ui::testing::click(*f.btnPreview);
    ASSERT_GE(doc.PageCount(), 1);
    EXPECT_EQ(Titulo(doc), "Documento|para|Conferência");
    EXPECT_EQ(doc.pages[0].Find("DBNumero")->text, "8102");
    EXPECT_EQ(doc.pages[0].Find("DBChave")->text.toStdString(), chave);
    EXPECT_TRUE(Pedidos("/ManagerAPIWeb/nfe/imprime").empty());
    EXPECT_TRUE(chamadas.isEmpty());
    EXPECT_GE(Posicao("/ManagerAPIWeb/nfe/modo?ImprimirUnidadeTributada="), 0);
    Png(doc, "edoc_conferencia_nfe");
  });
  // In process in FS-DA: the server prints it.
  Nota("P", 5);
  servidor.Conhecer(chave);
  EDoc([&](TF_eDoc& f) {
    ui.expectBox("Documentos impressos na impressora padrão!", mrOk);
    ui::testing::click(*f.btnImprime);
    ASSERT_EQ(servidor.Impressoes().size(), 1u);
    EXPECT_EQ(servidor.Impressoes()[0].chave, chave);
  });
  // Cancelled with the stamp: counted printed, the report goes to the printer titled "Cancelado".
  Nota("C", 1);
  Parametros(0, 1);
  EDoc([&](TF_eDoc& f) {
    ui.expectBox("Documentos impressos na impressora padrão!", mrOk);
    ui::testing::click(*f.btnImprime);
    EXPECT_EQ(servidor.Impressoes().size(), 1u);
    ASSERT_EQ(impressos.size(), 1u);
    EXPECT_EQ(Titulo(impressos[0]), "Documento| |Cancelado");
    Png(impressos[0], "edoc_conferencia_nfe_cancelada");
  });
  // Cancelled without it: the preview warns and the silent stop is logged in red.
  Parametros(0, 0);
  EDoc([&](TF_eDoc& f) {
    ui.expectBox("ATENÇÃO! Somente é permitido visualizar uma nota que não esteja cancelada!", mrOk);
    ui::testing::click(*f.btnPreview);
    EXPECT_TRUE(Log(f).contains("Operation aborted")) << Log(f).join("\n").toStdString();
    EXPECT_EQ(impressos.size(), 1u);
  });
}

// The imported invoice's DFe page: "Preview" downloads its DANFE by its key and opens it,
// "Imprime" has the server print it, "Exporta XML" saves the received XML under the name the
// user chose, and without a received XML says the tax authority has not given it yet.
TEST_F(ImpressaoTest, ImportedInvoicesPagePreviewsPrintsAndExportsItsDocument) {
  const int nota = int(Scalar("select min(id_nota_fiscal) from tavro_mat.nota_entrada where importada = 1").asInt());
  ASSERT_GT(nota, 0);
  const std::string chaveImportada =
      Scalar("select chave_acesso_nfe from tavro_mat.nota_entrada where id_nota_fiscal = " + std::to_string(nota)).asText();
  ASSERT_EQ(chaveImportada.size(), 44u);
  servidor.Conhecer(chaveImportada);
  const QString destino = QDir::temp().filePath("tavro-dfe-" + QString::number(QCoreApplication::applicationPid()) + ".xml");
  QFile::remove(destino);
  EDoc(
      [&](TF_eDoc& f) {
        ASSERT_TRUE(f.TabSheetDFe->TabVisible());
        ui::testing::click(*f.btnPreview);
        ASSERT_EQ(Pedidos("/ManagerAPIWeb/nfe/imprime").size(), 1u);
        EXPECT_EQ(Pedidos("/ManagerAPIWeb/nfe/imprime")[0].consulta,
                  "ChaveNota=" + chaveImportada + "&url=1&ModoImpressao=PDF");
        ASSERT_EQ(chamadas.size(), 1);
        EXPECT_TRUE(chamadas[0].startsWith("xdg-open "));
        EXPECT_EQ(Paginas(arquivos[0]), 1);
        EXPECT_TRUE(Log(f).contains("Donwload realizado com sucesso, abrindo arquivo ..."));

        ui.expectBox("Documento impresso na impressora padrão!", mrOk);
        ui::testing::click(*f.btnImprime);
        ASSERT_EQ(servidor.Impressoes().size(), 1u);
        EXPECT_EQ(servidor.Impressoes()[0].chave, chaveImportada);

        ui.expectBox(QRegularExpression(".*"), mrOk, destino);
        ui::testing::click(*f.btnExporta);
        ASSERT_TRUE(ui.boxes().back().box.kind == ui::BoxKind::SaveFile);
        EXPECT_EQ(ui.boxes().back().box.input.toStdString(), chaveImportada + "-procNFe.xml");
        EXPECT_EQ(ui.boxes().back().box.filter, "Xml Files (.xml)|.xml");
        QFile salvo(destino);
        ASSERT_TRUE(salvo.open(QIODevice::ReadOnly));
        EXPECT_TRUE(salvo.readAll().contains(("<chNFe>" + chaveImportada + "</chNFe>").c_str()));
        EXPECT_TRUE(Log(f).contains("Documento eletrônico salvo na pasta selecionada..."));

        Exec("delete from tavro_fis.mde_xmlnfe");
        ui::testing::click(*f.btnExporta);
        EXPECT_EQ(Log(f), QStringList{"Documento eletrônico ainda não disponibilizado pela Sefaz..."});
        ui::testing::picture(f, "edoc_impressao_dfe");
      },
      nota);
  QFile::remove(destino);
}

// The imported document of the DFe page is a CT-e: "Preview" asks for its DACTE by the key and
// opens the merged "Dactes" file, "Imprime" has the server print it on its default printer.
TEST_F(ImpressaoTest, ImportedCTeOfTheDfePagePreviewsAndPrintsItsDacte) {
  const int nota = int(Scalar("select min(id_nota_fiscal) from tavro_mat.nota_entrada where importada = 1").asInt());
  ASSERT_GT(nota, 0);
  Exec("update tavro_mat.nota_entrada set especie = 'CTe' where id_nota_fiscal = " + std::to_string(nota));
  const std::string chaveCte =
      Scalar("select chave_acesso_nfe from tavro_mat.nota_entrada where id_nota_fiscal = " + std::to_string(nota)).asText();
  servidor.Conhecer(chaveCte, "AUTORIZADA", true);
  EDoc(
      [&](TF_eDoc& f) {
        ui::testing::click(*f.btnPreview);
        ASSERT_EQ(Pedidos("/ManagerAPIWeb/cte/imprime").size(), 1u);
        EXPECT_EQ(Pedidos("/ManagerAPIWeb/cte/imprime")[0].consulta, "ChaveNota=" + chaveCte + "&url=1");
        ASSERT_EQ(arquivos.size(), 1);
        EXPECT_TRUE(QFileInfo(arquivos[0]).fileName().startsWith("Dactes"));
        EXPECT_EQ(Paginas(arquivos[0]), 1);
        EXPECT_TRUE(Log(f).contains("Realizando download da CT-e " +
                                    QString::fromStdString(Scalar("select nota_entrada from tavro_mat.nota_entrada where "
                                                                  "id_nota_fiscal = " + std::to_string(nota)).asText()) +
                                    " ..."));

        ui.expectBox("Documento impresso na impressora padrão!", mrOk);
        ui::testing::click(*f.btnImprime);
        ASSERT_EQ(servidor.Impressoes().size(), 1u);
        EXPECT_EQ(servidor.Impressoes()[0].tipo, "cte");
        EXPECT_EQ(servidor.Impressoes()[0].chave, chaveCte);
        EXPECT_EQ(Pedidos("/ManagerAPIWeb/cte/imprime").back().consulta,
                  "ChaveNota=" + chaveCte + "&Url=2&Impressora=&ModoImpressao=impressora&quantidade=1");
      },
      nota);
}

}  // namespace

namespace {

// The romaneio page with its authorised NF-e ticked: "Preview" downloads each one's PDF and
// opens one merged file with a page per NF-e.
TEST_F(ImpressaoTest, RomaneioPagePreviewMergesTheTickedAuthorisedNFeIntoOneFile) {
  Exec("update tavro_nfe.nota_fiscal set situacao = 'A', forma_emissao = 1 where sequencial_romaneio = 1 "
       "and id_nota_fiscal in (select id_nota_fiscal from (select id_nota_fiscal from tavro_nfe.nota_fiscal "
       "where sequencial_romaneio = 1 and chave_acesso is not null order by id_nota_fiscal) where rownum <= 3)");
  Exec("update tavro_nfe.nota_fiscal set situacao = 'D' where sequencial_romaneio = 1 and situacao = 'A' "
       "and id_nota_fiscal not in (select id_nota_fiscal from (select id_nota_fiscal from tavro_nfe.nota_fiscal "
       "where sequencial_romaneio = 1 and chave_acesso is not null order by id_nota_fiscal) where rownum <= 3)");
  Exec("insert into tavro.clausula_in (chave, numero) values (14, 1)");
  Sync();
  std::vector<std::string> chaves;
  auto cur = Scalar("select count(*) from tavro_nfe.nota_fiscal where sequencial_romaneio = 1 and situacao = 'A'");
  ASSERT_EQ(cur.asInt(), 3);
  for (int i = 1; i <= 3; ++i) {
    chaves.push_back(Scalar("select chave_acesso from (select chave_acesso, rownum r from (select chave_acesso from "
                            "tavro_nfe.nota_fiscal where sequencial_romaneio = 1 and situacao = 'A' order by "
                            "id_nota_fiscal)) where r = " + std::to_string(i))
                         .asText());
    servidor.Conhecer(chaves.back());
  }
  bool aberto = false;
  ModalScript::push("F_eDoc", [&](TForm& form) {
    auto& f = static_cast<TF_eDoc&>(form);
    aberto = true;
    // Only the authorised rows are ticked.
    for (f.Q_Romaneio->First(); !f.Q_Romaneio->Eof(); f.Q_Romaneio->Next()) {
      f.Q_Romaneio->Edit();
      f.Q_Romaneio->FieldByName("SEL")->SetAsInteger(f.Q_Romaneio->FieldByName("SITUACAO")->AsString() == "A" ? 1 : 0);
      f.Q_Romaneio->Post();
    }
    ui::testing::click(*f.btnPreview);
    return mrOk;
  });
  CriarGerenciadorEdoc(0, 1)->gerenciarRomaneio();
  ASSERT_TRUE(aberto);
  const auto pdf = Pedidos("/ManagerAPIWeb/nfe/imprime");
  ASSERT_EQ(pdf.size(), 3u);
  for (const std::string& c : chaves) EXPECT_EQ(Pedidos("/pdf/" + c + ".pdf").size(), 1u) << c;
  ASSERT_EQ(arquivos.size(), 1);
  EXPECT_EQ(Paginas(arquivos[0]), 3);
}

// The pallet voucher the manager previews after a lot: four copies of the NF-e whose order
// went with pallets, none for an NF-e without them; the company's logo is read once for the
// report however many times it prints.
TEST_F(ImpressaoTest, PalletVoucherPreviewsFourCopiesOnlyForAnNFeWithPallets) {
  const double comPallet = Scalar("select min(ns.id_nota_fiscal) from tavro_mat.nota_saida ns, tavro_ven.controle_pallet cp "
                                  "where cp.sequencial_pedido = ns.sequencial_pedido").asInt();
  ASSERT_GT(comPallet, 0);
  EDoc([&](TF_eDoc& f) {
    ASSERT_TRUE(bool(f.visualizarValePallet));
    rpt::Document doc;
    Preview(doc);
    f.visualizarValePallet(comPallet);
    ASSERT_EQ(doc.PageCount(), 1);
    QStringList vias;
    for (const rpt::Item* i : doc.pages[0].ItemsOf("DBVia")) vias << i->text;
    EXPECT_EQ(vias, (QStringList{"1º Via: Cliente", "2º Via: Cliente", "1º Via: Transportadora", "2º Via: Transportadora"}));
    EXPECT_EQ(doc.pages[0].Find("DBQtde")->text, "12");
    EXPECT_TRUE(doc.pages[0].Find("DBTextoCliente")->text.startsWith("Declaro que recebi do fornecedor "));
    EXPECT_TRUE(doc.pages[0].Find("DBTextoFornecedor")->text.endsWith("35 dias após o embarque."));
    Png(doc, "edoc_vale_pallet");
    // Again: no second logo read.
    rpt::Document outro;
    Preview(outro);
    f.visualizarValePallet(comPallet);
    EXPECT_EQ(outro.PageCount(), 1);
    EXPECT_EQ(f.logosCarregados(), 1);
    // An NF-e without pallets shows nothing.
    EXPECT_FALSE(f.previewValePallet(id));
  });
}

}  // namespace

namespace {

// Company 5 prints its invoices on paper forms: its romaneio's three invoices in typing, ticked,
// go through the print panel's "Imprime"; the first number must be confirmed (a wrong one is
// refused, leading zeros are the same number); each invoice prints through its category's
// layout, on the sheet of the "Custom" form of 18 by 18 cm defined on the printer it goes to,
// and becomes A. The printer: the user's preference, else the layout's when it is installed,
// else the application's. The second category's form shows every field the invoice's rows
// fill. A category without layout stops there.
TEST_F(ImpressaoTest, PaperFormsPrintEachInvoiceThroughItsCategoryLayoutAfterTheNumberIsConfirmed) {
  const std::string romaneio =
      Scalar("select sequencial_romaneio from tavro_ven.romaneio where codigo_empresa = 5 and descricao = "
             "'Carga formulário contínuo'").asText();
  ASSERT_FALSE(romaneio.empty());
  std::vector<int> ids;
  std::vector<std::string> numeros, destinatarios, layouts;
  for (int i = 1; i <= 3; ++i) {
    ids.push_back(int(Scalar("select id_nota_fiscal from (select id_nota_fiscal, rownum r from (select id_nota_fiscal from "
                             "tavro_nfe.nota_fiscal where sequencial_romaneio = " + romaneio +
                             " order by numero_documento)) where r = " + std::to_string(i)).asInt()));
    const std::string id = std::to_string(ids.back());
    numeros.push_back(Scalar("select numero_documento from tavro_nfe.nota_fiscal where id_nota_fiscal = " + id).asText());
    destinatarios.push_back(Scalar("select nome_dest from tavro_nfe.nota_fiscal where id_nota_fiscal = " + id).asText());
    layouts.push_back(Scalar("select l.descricao from tavro_fis.layout_nota_fiscal l, tavro_ven.categoria_pedido c, "
                             "tavro_nfe.nota_fiscal n where l.id_layout_nota_fiscal = c.id_layout_nota_fiscal and "
                             "c.sequencial_categoria_pedido = n.categoria and n.id_nota_fiscal = " + id).asText());
    EXPECT_EQ(Scalar("select situacao from tavro_nfe.nota_fiscal where id_nota_fiscal = " + id).asText(), "D");
  }
  ASSERT_NE(layouts[0], layouts[1]);
  ASSERT_FALSE(layouts[1].empty());
  auto situacao = [&](int i) {
    return Scalar("select situacao from tavro_nfe.nota_fiscal where id_nota_fiscal = " + std::to_string(ids[size_t(i)]))
        .asText();
  };
  const auto lista = rpt::SetPrinterList({});
  struct Volta {
    rpt::PrinterList lista;
    ~Volta() {
      rpt::SetPrinterList(lista);
      rpt::SetApplicationPrinter({});
      rpt::ClearPaperForms();
    }
  } volta{lista};
  // The manager on the romaneio, "Imprime", the number typed.
  auto imprime = [&](bool erraPrimeiro) {
    Exec("delete from tavro.clausula_in where chave = 14");
    Exec("insert into tavro.clausula_in (chave, numero) values (14, " + romaneio + ")");
    Sync();
    impressos.clear();
    impressoras.clear();
    ModalScript::push("F_eDoc", [&](TForm& form) {
      auto& f = static_cast<TF_eDoc&>(form);
      EXPECT_TRUE(f.Pnl_Impressao->Visible());
      if (erraPrimeiro) ui::testing::picture(f, "edoc_painel_impressao");
      ModalScript::push("F_eDocValidaNumeroNota", [&](TForm& form) {
        auto& d = static_cast<TF_eDocValidaNumeroNota&>(form);
        if (erraPrimeiro) {
          ui::testing::showForm(d);
          ui::testing::picture(d, "edoc_valida_numero_nota");
          d.Edit1->SetText("999999");
          ui.expectBox("O Número de Documento informado (999999) não corresponde com a Sequencia correta de Numeração "
                       "das Notas (" + QString::fromStdString(numeros[0]) + "). Por favor, verifique!",
                       mrOk);
          d.SpeedButton2->Click();
          EXPECT_NE(d.ModalResult(), mrOk);
        }
        d.Edit1->SetText(QString::fromStdString("000" + numeros[0]));
        d.SpeedButton2->Click();
        return d.ModalResult();
      });
      ui::testing::click(*f.btnImprimeFormulario);
      return mrOk;
    });
    CriarGerenciadorEdoc(0, 5)->gerenciarRomaneio();
  };
  auto digitacao = [&] {
    Exec("update tavro_nfe.nota_fiscal set situacao = 'D' where sequencial_romaneio = " + romaneio);
  };
  // The "Custom" form: one, 180 by 180 mm, selected on that printer.
  auto umCustom = [](const QString& impressora) {
    const auto forms = rpt::PaperForms(impressora);
    ASSERT_EQ(forms.size(), 1u) << impressora.toStdString();
    EXPECT_EQ(forms[0].name, "Custom");
    EXPECT_EQ(forms[0].widthUm, 180000);
    EXPECT_EQ(forms[0].heightUm, 180000);
    ASSERT_NE(rpt::SelectedPaperForm(impressora), nullptr);
    EXPECT_EQ(rpt::SelectedPaperForm(impressora)->name, "Custom");
  };
  const struct {
    const char* caso;
    QStringList instaladas;
    const char* preferencia;
    QString destino;
  } casos[] = {
      {"no preference: the layout's printer", {"Faturamento", "Epson LX-300"}, nullptr, "Epson LX-300"},
      {"the preference", {"Faturamento", "Epson LX-300"}, "Faturamento", "Faturamento"},
      {"the layout's printer not installed: the application's", {"Laser", "Faturamento"}, "   ", "Laser"},
  };
  bool primeiro = true;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    rpt::ClearPaperForms();
    rpt::SetApplicationPrinter({});
    const QStringList instaladas = c.instaladas;
    rpt::SetPrinterList([instaladas] { return instaladas; });
    Exec(c.preferencia ? "update tavro.usuario_preferencias set impressora = '" + std::string(c.preferencia) + "'"
                       : std::string("update tavro.usuario_preferencias set impressora = null"));
    digitacao();
    imprime(primeiro);
    primeiro = false;
    ASSERT_EQ(impressos.size(), 3u);
    EXPECT_EQ(impressoras, QStringList(3, c.destino));
    umCustom(c.destino);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(impressos[size_t(i)].page.widthMm, 180);
      EXPECT_EQ(impressos[size_t(i)].page.heightMm, 180);
      ASSERT_FALSE(impressos[size_t(i)].pages.empty());
      EXPECT_EQ(impressos[size_t(i)].pages[0].Find("Titulo")->text.toStdString(), layouts[size_t(i)]);
      EXPECT_EQ(impressos[size_t(i)].pages[0].Find("Descricao")->text.toStdString(), destinatarios[size_t(i)]);
      EXPECT_EQ(situacao(i), "A");
    }
  }
  Png(impressos[0], "edoc_formulario_nota");
  // The second category's form: every field filled from the invoice's own rows.
  {
    const std::string id = std::to_string(ids[1]);
    const rpt::Page& pagina = impressos[1].pages[0];
    auto texto = [&](const char* elemento) {
      const rpt::Item* item = pagina.Find(QString::fromLatin1(elemento));
      return item ? item->text.toStdString() : std::string("<ausente: ") + elemento + ">";
    };
    auto valor = [&](const std::string& sql) { return Scalar(sql).asText(); };
    const std::string nota = " from tavro_nfe.nota_fiscal n where n.id_nota_fiscal = " + id;
    auto grupo = [&](const char* coluna, int aliquota) {
      return valor("select to_char(sum(" + std::string(coluna) + "), 'FM99G999G990D00') from tavro_nfe.item_nota where "
                   "id_nota_fiscal = " + id + " and aliquota_icms = " + std::to_string(aliquota));
    };
    const struct {
      const char* elemento;
      std::string esperado;
    } campos[] = {
        {"Transportador", valor("select t.razao_social from tavro_ven.transportadora t, tavro_nfe.nota_fiscal n where "
                                "t.sequencial_transportadora = n.sequencial_transportadora and n.id_nota_fiscal = " + id)},
        {"Placa", valor("select n.placa_veiculo" + nota)},
        {"UfPlaca", valor("select n.uf_placa" + nota)},
        {"Motorista", valor("select f.nome from tavro_rh.funcionario f, tavro_ven.romaneio r, tavro_nfe.nota_fiscal n "
                            "where f.codigo_funcionario = r.codigo_motorista and r.sequencial_romaneio = "
                            "n.sequencial_romaneio and n.id_nota_fiscal = " + id)},
        {"Condicao", valor("select decode(n.forma_pagamento, 0, 'CONTADO', 'CREDITO')" + nota)},
        {"Rota", valor("select v.descricao from tavro_fin.regiao_venda v, tavro_ven.romaneio r, tavro_nfe.nota_fiscal n "
                       "where v.id_regiao_venda = r.id_regiao_venda and r.sequencial_romaneio = n.sequencial_romaneio "
                       "and n.id_nota_fiscal = " + id)},
        {"Base5", grupo("base_icms", 5)},
        {"Imposto5", grupo("valor_icms", 5)},
        {"Base10", grupo("base_icms", 10)},
        {"Imposto10", grupo("valor_icms", 10)},
        {"Total", valor("select to_char(n.valor_total, 'FM99G999G990D00')" + nota)},
        {"Rodape", valor("select n.informacoes_complementares" + nota)},
    };
    for (const auto& campo : campos) {
      SCOPED_TRACE(campo.elemento);
      EXPECT_FALSE(campo.esperado.empty());
      EXPECT_EQ(texto(campo.elemento), campo.esperado);
    }
    // 6204 of 1 000,00: 40 % of it at 5 per cent, the rest at 10; paid in instalments.
    EXPECT_EQ(texto("Base5"), "400,00");
    EXPECT_EQ(texto("Imposto10"), "60,00");
    EXPECT_EQ(texto("Condicao"), "CREDITO");
    // One line per item, with its order item's weights.
    const auto brutos = pagina.ItemsOf(QStringLiteral("ItemPesoBruto"));
    const auto liquidos = pagina.ItemsOf(QStringLiteral("ItemPesoLiquido"));
    const int itens = int(Scalar("select count(*) from tavro_nfe.item_nota where id_nota_fiscal = " + id).asInt());
    ASSERT_EQ(itens, 2);
    ASSERT_EQ(int(brutos.size()), itens);
    ASSERT_EQ(int(liquidos.size()), itens);
    for (int i = 0; i < itens; ++i) {
      const std::string item = "from (select ip.quantidade_peso, ip.quantidade_peso_bruto, rownum r from (select "
                               "ip.quantidade_peso, ip.quantidade_peso_bruto from tavro_nfe.item_nota i, "
                               "tavro_ven.item_pedido ip where ip.sequencial_item_pedido = i.sequencial_item_pedido and "
                               "i.id_nota_fiscal = " + id + " order by i.numero_item) ip) where r = " + std::to_string(i + 1);
      EXPECT_EQ(brutos[size_t(i)]->text,
                FormatFloat(QStringLiteral("###,##0.000"), Scalar("select quantidade_peso_bruto " + item).asDouble()));
      EXPECT_EQ(liquidos[size_t(i)]->text,
                FormatFloat(QStringLiteral("###,##0.000"), Scalar("select quantidade_peso " + item).asDouble()));
      EXPECT_NE(brutos[size_t(i)]->text, liquidos[size_t(i)]->text);
    }
    // Nothing runs off the 18 by 18 cm sheet nor onto its neighbour in the same line.
    const double largura = rpt::Millimetres(180), altura = rpt::Millimetres(180);
    for (const rpt::Item& a : pagina.items) {
      EXPECT_LE(a.rect.Right(), largura + 0.5) << a.name.toStdString();
      EXPECT_LE(a.rect.Bottom(), altura + 0.5) << a.name.toStdString();
      if (a.kind == rpt::ElementKind::Shape) continue;
      for (const rpt::Item& b : pagina.items)
        if (&a != &b && b.kind != rpt::ElementKind::Shape && a.rect.x < b.rect.Right() && b.rect.x < a.rect.Right() &&
            a.rect.y < b.rect.Bottom() && b.rect.y < a.rect.Bottom())
          ADD_FAILURE() << a.name.toStdString() << " sobre " << b.name.toStdString();
    }
    Png(impressos[1], "edoc_formulario_nota_completo");
  }
  // A second run: still one form named "Custom", the jobs on it.
  digitacao();
  imprime(false);
  EXPECT_EQ(impressos.size(), 3u);
  umCustom("Laser");

  // A category without layout: the invoice before it stays printed, it is not.
  digitacao();
  const std::string categoria =
      Scalar("select categoria from tavro_nfe.nota_fiscal where id_nota_fiscal = " + std::to_string(ids[1])).asText();
  Exec("update tavro_ven.categoria_pedido set id_layout_nota_fiscal = null where sequencial_categoria_pedido = " + categoria);
  const std::string descricao =
      Scalar("select descricao from tavro_ven.categoria_pedido where sequencial_categoria_pedido = " + categoria).asText();
  ui.expectBox("Layout não cadastrado na Categoria " + QString::fromStdString(descricao) + "! Por favor, verifique!", mrOk);
  imprime(false);
  EXPECT_EQ(impressos.size(), 1u);
  EXPECT_EQ(situacao(0), "A");
  EXPECT_EQ(situacao(1), "D");
  EXPECT_EQ(situacao(2), "D");
}

// An entry invoice's paper form: partner, values, carrier and condition are its incoming
// invoice's, not the NF-e row's (demo NF-e 15 of entry 22, whose recipient and total differ, and
// NF-e 1, whose carrier only the entry names).
TEST_F(ImpressaoTest, PaperFormOfAnEntryInvoiceTakesItsIncomingInvoicesPartnerAndValues) {
  for (const int id : {15, 1}) {
    SCOPED_TRACE(id);
    const std::string n = std::to_string(id);
    const std::string entrada = " from tavro_mat.nota_entrada ne, tavro_mat.fornecedor f where ne.id_nota_fiscal = " + n +
                                " and f.codigo_fornecedor (+) = ne.codigo_fornecedor";
    ASSERT_EQ(Scalar("select tipo_documento from tavro_nfe.nota_fiscal where id_nota_fiscal = " + n).asInt(), 0);
    const std::string forma =
        QString(edocsql::kNotaFiscal).replace(QStringLiteral(":ID_NOTA_FISCAL"), QString::fromStdString(n)).toStdString();
    auto coluna = [&](const char* nome) {
      return Scalar("select " + std::string(nome) + " from (" + forma + ")").asText();
    };
    EXPECT_EQ(Scalar("select count(*) from (" + forma + ")").asInt(), 1);
    EXPECT_EQ(coluna("NOME_DEST"), Scalar("select f.razao_social" + entrada).asText());
    EXPECT_EQ(coluna("VALOR_TOTAL"), Scalar("select ne.valor_total" + entrada).asText());
    EXPECT_EQ(coluna("CONDICAO_PAGAMENTO"), Scalar("select ne.forma_pagamento" + entrada).asText());
    EXPECT_EQ(coluna("RAZAO_SOCIAL_TRANSPORTADORA"),
              Scalar("select t.razao_social from tavro_ven.transportadora t, tavro_mat.nota_entrada ne where "
                     "t.sequencial_transportadora = ne.sequencial_transportadora and ne.id_nota_fiscal = " + n)
                  .asText());
  }
  EXPECT_NE(Scalar("select nome_dest from tavro_nfe.nota_fiscal where id_nota_fiscal = 15").asText(),
            Scalar("select f.razao_social from tavro_mat.nota_entrada ne, tavro_mat.fornecedor f where "
                   "ne.id_nota_fiscal = 15 and f.codigo_fornecedor = ne.codigo_fornecedor").asText());
}

// More than 50 invoices, or one not in typing, are refused before anything is asked.
TEST_F(ImpressaoTest, PaperFormsRefuseMoreThanFiftyInvoicesOrAnyNotInTyping) {
  EDoc([&](TF_eDoc& f) {
    Exec("delete from tavro.clausula_in where chave = 1");
    // 51 invoices in typing, copies of the page's one.
    for (int n = 1; n <= 51; ++n) {
      Exec("insert into tavro_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_documento, especie, serie, "
           "numero_documento, situacao, forma_emissao) select " + std::to_string(990000 + n) +
           ", codigo_empresa, tipo_documento, especie, serie, " + std::to_string(990000 + n) +
           ", 'D', 1 from tavro_nfe.nota_fiscal where id_nota_fiscal = " + std::to_string(id));
      Exec("insert into tavro.clausula_in (chave, numero) values (1, " + std::to_string(990000 + n) + ")");
    }
    TQuery& q = *f.reabrirSelecaoNFe();
    ASSERT_EQ(q.RecordCount(), 51);
    ui.expectBox("Atenção! Envio não permitido, selecione no máximo 50 Notas", mrOk);
    EXPECT_FALSE(edocimp::verificaSelecaoImpressao(q));
    // One of them and an authorised NF-e.
    Exec("delete from tavro.clausula_in where chave = 1 and numero <> 990001");
    Exec("insert into tavro.clausula_in (chave, numero) select 1, min(id_nota_fiscal) from tavro_nfe.nota_fiscal "
         "where situacao = 'A'");
    ui.expectBox("Atenção! Somente é permitido imprimir Notas em Digitação!", mrOk);
    EXPECT_FALSE(edocimp::verificaSelecaoImpressao(*f.reabrirSelecaoNFe()));
  });
  EXPECT_TRUE(impressos.empty());
}

}  // namespace

namespace {

// "Imprime" and "Preview" of the CT-e and MDF-e pages print what the grid has ticked, however it
// was ticked, and never a document an earlier operation left in the selection.
TEST_F(ImpressaoTest, CTeAndMDFePrintsTakeTheGridsTicks) {
  enum Marcacao { Clique, Todos, ExportaEDesmarca };
  struct Caso {
    bool mdfe;
    Marcacao marcacao;
    bool preview;
    std::vector<int> impressos;  // ids whose key reaches the server
    QString caixa;               // the box that closes the run; empty: none
  };
  const QString naoImpressos =
      " não serão impressos pois não se encontram Autorizados, Cancelados ou Denegados!\rOS outros Documentos "
      "Selecionados foram impressos!";
  const QString nenhum = "Nenhum Documento Selecionado para ser Impresso!";
  const Caso casos[] = {
      {false, Clique, false, {86401}, "Documentos impressos na impressora padrão!"},
      {false, Clique, true, {86401}, ""},
      {false, Todos, false, {86401, 86402}, "Os Documentos 3301" + naoImpressos},
      {false, Todos, true, {86401, 86402}, ""},
      {false, ExportaEDesmarca, false, {}, nenhum},
      {false, ExportaEDesmarca, true, {}, nenhum},
      {true, Clique, false, {96507}, "Documentos impressos na impressora padrão!"},
      {true, Clique, true, {96507}, ""},
      {true, Todos, false, {96507}, "Os Documentos 601" + naoImpressos},
      {true, Todos, true, {96507}, "Os Documentos 601" + naoImpressos},
      {true, ExportaEDesmarca, false, {}, nenhum},
      {true, ExportaEDesmarca, true, {}, nenhum},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.mdfe ? "MDF-e" : "CT-e") + " marcação " + std::to_string(c.marcacao) +
                 (c.preview ? " Preview" : " Imprime"));
    const std::string tipo = c.mdfe ? "mdfe" : "cte";
    const size_t pedidosAntes = Chaves(tipo, false).size(), impressoesAntes = Chaves(tipo, true).size();
    arquivos.clear();
    rpt::Document conferencia;
    Pagina(c.mdfe, c.mdfe ? std::initializer_list<int>{96507, 96501} : std::initializer_list<int>{86401, 86402, 83101},
           [&](TF_eDoc& f) {
             ui::testing::click(*f.b_DesmarcarTodos);
             if (c.marcacao == Todos) {
               ui::testing::click(*f.b_SelecionarTodos);
             } else {
               Marcar(f, c.mdfe, c.mdfe ? 96507 : 86401);
             }
             if (c.marcacao == ExportaEDesmarca) {
               ui.expectBox("Deseja realmente Exportar o XML?", mrNo);
               ui::testing::click(*f.btnExporta);
               ui::testing::click(*f.b_DesmarcarTodos);
             }
             if (!c.caixa.isEmpty()) ui.expectBox(c.caixa, mrOk);
             // The CT-e in typing goes to the conference DACTE.
             if (!c.mdfe && c.marcacao == Todos && c.preview) Preview(conferencia);
             ui::testing::click(c.preview ? *f.btnPreview : *f.btnImprime);
           });
    EXPECT_TRUE(ui.script().pending().empty());
    std::vector<std::string> esperadas;
    for (int id : c.impressos) esperadas.push_back(c.mdfe ? ChaveMDFe(id) : ChaveCTe(id));
    const auto pedidos = Chaves(tipo, false), impressoes = Chaves(tipo, true);
    // A preview prints nothing at the server; a print asks for no PDF.
    EXPECT_EQ(std::vector<std::string>(pedidos.begin() + long(pedidosAntes), pedidos.end()), esperadas);
    EXPECT_EQ(std::vector<std::string>(impressoes.begin() + long(impressoesAntes), impressoes.end()),
              c.preview ? std::vector<std::string>{} : esperadas);
    if (c.preview && !esperadas.empty()) {
      ASSERT_EQ(arquivos.size(), 1);
      EXPECT_TRUE(QFileInfo(arquivos[0]).fileName().startsWith(c.mdfe ? "MDFe" : "Dactes"));
      EXPECT_EQ(Paginas(arquivos[0]), int(esperadas.size()));
    }
    if (!c.mdfe && c.marcacao == Todos && c.preview) {
      EXPECT_EQ(conferencia.title, "DACTE para Conferência");
      EXPECT_EQ(conferencia.PageCount(), 1);
    }
    delete F_eDoc;
    F_eDoc = nullptr;
  }
}

// The CT-e page: "Preview" merges the DACTE of the authorised CT-e into one "Dactes" file and
// then shows the CT-e in typing as `DacteConferencia` and the manual one as `ppRCT`, their page
// labels counting the headers printed; "Imprime" never names a printer to the server and lists
// the CT-e it cannot print.
TEST_F(ImpressaoTest, CTePreviewMergesTheAuthorisedDacteThenShowsTheManualOnesForConference) {
  const std::string chaveCte = ChaveCTe(86401);
  ASSERT_EQ(chaveCte.size(), 44u);
  Pagina(false, {86401, 86402, 83101, 83115}, [&](TF_eDoc& f) {
    ui::testing::click(*f.b_DesmarcarTodos);
    for (int cte : {86401, 83101, 83115}) Marcar(f, false, cte);
    rpt::Document dacte, rct;
    Preview(dacte);
    Preview(rct);
    ui::testing::click(*f.btnPreview);
    const auto pdf = Pedidos("/ManagerAPIWeb/cte/imprime");
    ASSERT_EQ(pdf.size(), 1u);
    EXPECT_EQ(pdf[0].consulta, "ChaveNota=" + chaveCte + "&url=1");
    ASSERT_EQ(arquivos.size(), 1);
    EXPECT_TRUE(QFileInfo(arquivos[0]).fileName().startsWith("Dactes"));
    EXPECT_EQ(Paginas(arquivos[0]), 1);
    // 83101 in typing: the DACTE conference report with its one NF-e (a CT-e carries one kind of
    // document), five vehicles
    // (the kind as the TX2 writes it) and two service components.
    auto textos = [](const rpt::Document& doc, const char* nome) {
      QStringList t;
      for (const rpt::Page& p : doc.pages)
        for (const rpt::Item* i : p.ItemsOf(QString::fromLatin1(nome))) t << i->text;
      return t;
    };
    ASSERT_EQ(dacte.PageCount(), 1);
    EXPECT_EQ(dacte.title, "DACTE para Conferência");
    EXPECT_EQ(dacte.pages[0].Find("ppLabelPagina")->text, "1/1");
    EXPECT_EQ(textos(dacte, "ppDBTipoDocumento").size(), 1);
    EXPECT_EQ(textos(dacte, "DBPlaca"), (QStringList{"HTK1A23", "QAB4C56", "QAB4C57", "HTK1A24", "QAB4C58"}));
    EXPECT_EQ(textos(dacte, "DBTipoVeiculo"), (QStringList{"Tração", "Reboque", "Reboque", "Tração", "Reboque"}));
    EXPECT_EQ(textos(dacte, "DBRntrc").value(1), "4567");
    EXPECT_EQ(textos(dacte, "DBComponente"), (QStringList{"Boi gordo para abate", "Vaca gorda para abate"}));
    EXPECT_EQ(textos(dacte, "DBValorComponente"), (QStringList{"4.000,00", "500,00"}));
    Png(dacte, "edoc_conferencia_dacte");
    // The manual 83115: one page, with the same sections.
    ASSERT_EQ(rct.PageCount(), 1);
    EXPECT_EQ(rct.title, "Conhecimento de Transporte para Conferência");
    EXPECT_EQ(rct.pages[0].Find("DBNumero")->text, "3315");
    EXPECT_EQ(textos(rct, "DBPlaca").size(),
              int(Scalar("select count(*) from tavro_fis.cte_veiculo where id_cte = 83115").asInt()));
    Png(rct, "edoc_conferencia_rct");

    // Server-side: the default printer whatever the box says.
    f.ComboBoxImpressoras->Items()->Clear();
    f.ComboBoxImpressoras->Items()->Add("Impressora Padrão eDoc");
    f.ComboBoxImpressoras->Items()->Add("Expedicao");
    f.CheckUtilizaImpressaoEdoc->SetChecked(true);
    f.ComboBoxImpressoras->SetItemIndex(1);
    ui.expectBox("Os Documentos 3301, 3315 não serão impressos pois não se encontram Autorizados, Cancelados ou "
                 "Denegados!\rOS outros Documentos Selecionados foram impressos!",
                 mrOk);
    ui::testing::click(*f.btnImprime);
    const auto lado = servidor.Impressoes();
    ASSERT_EQ(lado.size(), 1u);
    EXPECT_EQ(lado[0].tipo, "cte");
    EXPECT_EQ(lado[0].chave, chaveCte);
    EXPECT_EQ(lado[0].impressora, "");
    EXPECT_EQ(Pedidos("/ManagerAPIWeb/cte/imprime").back().consulta,
              "ChaveNota=" + chaveCte + "&Url=2&Impressora=&ModoImpressao=impressora&quantidade=1");
  });
}

// The MDF-e page: the authorised MDF-e is downloaded and opened as one "MDFe" file; the one in
// typing is named in the warning.
TEST_F(ImpressaoTest, MDFePreviewOpensTheMergedFileAndNamesTheSkippedOne) {
  Pagina(true, {96507, 96501}, [&](TF_eDoc& f) {
    ui::testing::click(*f.b_SelecionarTodos);
    ui.expectBox("Os Documentos 601 não serão impressos pois não se encontram Autorizados, Cancelados ou Denegados!"
                 "\rOS outros Documentos Selecionados foram impressos!",
                 mrOk);
    ui::testing::click(*f.btnPreview);
    const auto pdf = Pedidos("/ManagerAPIWeb/mdfe/imprime");
    ASSERT_EQ(pdf.size(), 1u);
    EXPECT_EQ(pdf[0].consulta, "ChaveNota=" + ChaveMDFe(96507) + "&Url=1");
    ASSERT_EQ(arquivos.size(), 1);
    EXPECT_TRUE(QFileInfo(arquivos[0]).fileName().startsWith("MDFe"));
    EXPECT_EQ(Paginas(arquivos[0]), 1);
  });
}

// The printer list after Q_Parametros was closed (as the shipping-list entry leaves it): the
// list is filled and the client keeps its cookie, the company's CNPJ on the NF-e page and the
// issuer's on the CT-e page, never the company's code.
TEST_F(ImpressaoTest, ThePrinterListLeavesTheClientAlone) {
  struct Caso {
    bool cte;
    std::string cnpj;
  } casos[] = {
      {false, Scalar("select tavro.so_numero(cgc) from tavro_fis.empresa where codigo_empresa = 1").asText()},
      {true, Scalar("select e.cpf_cnpj from tavro_fis.cte c, tavro_ven.entidade e where e.id_entidade = c.id_emitente "
                    "and c.id_cte = 86401").asText()},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.cte ? "CT-e" : "NF-e");
    Exec("update tavro.usuario_preferencias set utiliza_impressao_edoc = 0");
    auto passo = [&](TF_eDoc& f) {
      const std::string cookie = f.Cliente().Cookie().toStdString();
      f.Q_Parametros->Close();
      ui::testing::click(*f.CheckUtilizaImpressaoEdoc);
      ASSERT_TRUE(f.CheckUtilizaImpressaoEdoc->Checked());
      QStringList itens;
      for (int i = 0; i < f.ComboBoxImpressoras->Items()->Count(); ++i) itens << f.ComboBoxImpressoras->Items()->Strings(i);
      EXPECT_EQ(itens, (QStringList{"Expedição", "Faturamento"}));
      EXPECT_EQ(f.Cliente().Cookie().toStdString(), cookie);
      const size_t antes = servidor.Pedidos().size();
      f.Cliente().Get("/ManagerAPIWeb/nfe/modo?getconfig");
      ASSERT_GT(servidor.Pedidos().size(), antes);
      const std::string enviado = servidor.Pedidos().back().cookie;
      EXPECT_EQ(enviado.rfind("ManagerAPIWeb=cnpj=" + c.cnpj + "&", 0), 0u) << enviado;
    };
    if (c.cte) Pagina(false, {86401}, passo);
    else EDoc(passo);
    delete F_eDoc;
    F_eDoc = nullptr;
  }
}

// The server refuses a print of a CT-e it never received: its answer reaches the user.
TEST_F(ImpressaoTest, PrintOfADocumentTheServerDoesNotHoldRaisesItsAnswer) {
  Exec("update tavro_fis.cte set situacao = 'A', chave_acesso = (select v.chave_acesso_cte from tavro_fis.v_cte v "
       "where v.id_cte = 83101) where id_cte = 83101");
  const std::string chave = ChaveCTe(83101);
  QString mensagem;
  Pagina(false, {83101}, [&](TF_eDoc& f) {
    ui::testing::click(*f.b_SelecionarTodos);
    ModalScript::push("F_Erro", [&](TForm& e) {
      mensagem = static_cast<TF_Erro&>(e).Memo1->Text();
      return mrOk;
    });
    ui::testing::click(*f.btnImprime);
  });
  EXPECT_TRUE(mensagem.contains(QString::fromStdString("CTe " + chave + " não encontrado no Manager eDoc"))) << mensagem.toStdString();
  EXPECT_TRUE(servidor.Impressoes().empty());
  ASSERT_EQ(Pedidos("/ManagerAPIWeb/cte/imprime").size(), 1u);
}

}  // namespace
