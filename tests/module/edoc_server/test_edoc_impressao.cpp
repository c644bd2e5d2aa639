// "Imprime" and "Preview" of the document-server manager as a user takes them: the NF-e page
// opened from the browse's "e&Doc", the romaneio page, the imported invoice's DFe page, against
// the fake server's document book (its PDFs and its server-side prints).

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <poppler/cpp/poppler-document.h>

#include <gtest/gtest.h>

#include "importacao_demo.h"
#include "module/edoc_server/U_eDoc.h"
#include "module/entry/Exports.h"
#include "module/entry/test_entry_support.h"
#include "module/framework/U_Preview.h"
#include "module/incoming_invoices/U_NotasEntrada.h"
#include "platform/data/DBTables.h"
#include "platform/files/Shell.h"
#include "platform/report/Layout.h"
#include "platform/report/Printers.h"
#include "platform/report/Render.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"
#include "support/FakeEdocServer.h"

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
    Sync();
  }
  void Parametros(int pdf, int tarja) {
    Exec("update tavro_ven.parametros set imprime_documento_pdf = " + std::to_string(pdf) +
         ", nfe_tarja_cancelada = " + std::to_string(tarja) + " where codigo_empresa = 1");
    Sync();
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

    // The server prints on its default printer.
    servidor.Esquecer();
    for (const char* alvo : {"/ManagerAPIWeb/nfe/modo?ImprimirUnidadeTributada="})
      servidor.Responder("GET", alvo, {"OK"});
    ui.expectBox("Documentos impressos na impressora padrão!", mrOk);
    ui::testing::click(*f.btnImprime);
    const auto lado = servidor.Impressoes();
    ASSERT_EQ(lado.size(), 1u);
    EXPECT_EQ(lado[0].tipo, "nfe");
    EXPECT_EQ(lado[0].chave, chave);
    EXPECT_EQ(lado[0].impressora, "");
    ASSERT_EQ(Pedidos("/ManagerAPIWeb/nfe/imprime").size(), 1u);
    EXPECT_EQ(Pedidos("/ManagerAPIWeb/nfe/imprime")[0].consulta,
              "ChaveNota=" + chave + "&Impressora=&ModoImpressao=Impressora&quantidade=1&Url=0");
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

// The printer the user picked in the manager goes to the server URL-encoded; the first item
// (the server's own default) and an unticked box send none.
TEST_F(ImpressaoTest, ChosenPrinterGoesToTheServerEncodedAndTheDefaultItemSendsNone) {
  Nota("A", 1);
  Parametros(0, 0);
  servidor.Conhecer(chave);
  EDoc([&](TF_eDoc& f) {
    f.comboImpressora->Items()->Clear();
    f.comboImpressora->Items()->Add("Impressora Padrão eDoc");
    f.comboImpressora->Items()->Add("Fiscal & Sala 2");
    struct Caso {
      bool marcado;
      int item;
      std::string nome, consulta;
    };
    for (const Caso& c : {Caso{true, 1, "Fiscal & Sala 2", "Fiscal+%26+Sala+2"}, Caso{true, 0, "", ""},
                          Caso{false, 1, "", ""}}) {
      servidor.Esquecer();
      servidor.Responder("GET", "/ManagerAPIWeb/nfe/modo?ImprimirUnidadeTributada=", {"OK"});
      f.chkUtilizarGerenciador->SetChecked(c.marcado);
      f.comboImpressora->SetItemIndex(c.item);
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
        Sync();
        ui::testing::click(*f.btnExporta);
        EXPECT_EQ(Log(f), QStringList{"Documento eletrônico ainda não disponibilizado pela Sefaz..."});
        ui::testing::picture(f, "edoc_impressao_dfe");
      },
      nota);
  QFile::remove(destino);
}

}  // namespace
