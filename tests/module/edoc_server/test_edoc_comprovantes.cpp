// The romaneio's delivery papers (receipts and the stub list), the user's printer of the
// document server kept between uses of the manager, the romaneio grid's export and the
// access key's pop-up, driven as a user would against the fake document server.

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>

#include <gtest/gtest.h>

#include "importacao_demo.h"
#include "module/edoc_control/U_eDoc_Impressao_Comprovantes.h"
#include "module/edoc_server/U_eDoc.h"
#include "module/entry/Exports.h"
#include "module/entry/test_entry_support.h"
#include "module/framework/C_Print_Form5.h"
#include "module/framework/U_HabilitaControles.h"
#include "module/framework/U_Preview.h"
#include "platform/data/DBTables.h"
#include "platform/files/Zip.h"
#include "platform/report/Layout.h"
#include "platform/report/Printers.h"
#include "platform/report/Render.h"
#include "platform/rtl/Classes.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"
#include "support/FakeEdocServer.h"

namespace {

using tavrotest::FakeEdocServer;
using ui::testing::ModalScript;

// The texts of a page's items of that name.
QStringList Textos(const rpt::Page& p, const QString& nome) {
  QStringList r;
  for (const rpt::Item& i : p.items)
    if (i.name == nome) r << i.text;
  return r;
}

class ComprovantesTest : public entrytest::ModuleTest {
protected:
  void SetUp() override {
    ModuleTest::SetUp();
    FillDemo();
    Exec("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    Exec("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(1); END;");
    Exec("update tavro_nfe.parametros set edoc_porta = '" + std::to_string(servidor.Porta()) + "'");
    Sync();
    ui::SetBoxService(&ui.script());
    for (const char* alvo : {"/ManagerAPIWeb/nfe/modo?getconfig", "/ManagerAPIWeb/nfe/modo?GetConfig"})
      servidor.Responder("GET", alvo, {"ModoOperacao=NORMAL\r\nNumeroAutomatico=0\r\n"});
    servidor.Responder("GET", "/ManagerAPIWeb/nfe/modo?GETVENCIMENTOCERTIFICADO", {"31/12/2099 10:00:00"});
    servidor.Livro(true);
    sink = rpt::SetPrintSink([this](const rpt::Document& doc, const QString& impressora, int, QString*) {
      impressos.push_back(doc);
      impressoras << impressora;
      return true;
    });
    entidade = int(Scalar("select min(id_entidade) from tavro_rh.funcionario where upper(username) = trim(user)").asInt());
  }
  void TearDown() override {
    rpt::SetPrintSink(sink);
    delete F_eDoc;
    ModuleTest::TearDown();
  }
  // The romaneio page of the demo romaneio with `ticados` NF-e (by id order) ticked.
  void Romaneio(std::function<void(TF_eDoc&)> passo, int romaneio = 1) {
    Exec("delete from tavro.clausula_in where chave = 14");
    Exec("insert into tavro.clausula_in (chave, numero) values (14, " + std::to_string(romaneio) + ")");
    bool aberto = false;
    ModalScript::push("F_eDoc", [&](TForm& form) {
      aberto = true;
      passo(static_cast<TF_eDoc&>(form));
      return mrOk;
    });
    CriarGerenciadorEdoc(0, 1)->gerenciarRomaneio();
    EXPECT_TRUE(aberto);
  }
  static void Marcar(TF_eDoc& f, const std::vector<int>& ids) {
    for (f.Q_Romaneio->First(); !f.Q_Romaneio->Eof(); f.Q_Romaneio->Next()) {
      const int id = f.Q_Romaneio->FieldByName("ID_NOTA_FISCAL")->AsInteger();
      f.Q_Romaneio->Edit();
      f.Q_Romaneio->FieldByName("SEL")->SetAsInteger(std::find(ids.begin(), ids.end(), id) != ids.end() ? 1 : 0);
      f.Q_Romaneio->Post();
    }
  }
  std::vector<int> NotasRomaneio() {
    std::vector<int> ids;
    const int n = int(Scalar("select count(*) from tavro_nfe.nota_fiscal where sequencial_romaneio = 1 and chave_acesso is not null").asInt());
    for (int i = 1; i <= n; ++i)
      ids.push_back(int(Scalar("select id_nota_fiscal from (select id_nota_fiscal, rownum r from (select id_nota_fiscal from "
                               "tavro_nfe.nota_fiscal where sequencial_romaneio = 1 and chave_acesso is not null order by "
                               "id_nota_fiscal)) where r = " + std::to_string(i)).asInt()));
    return ids;
  }
  // The next preview window's pages.
  void Preview(rpt::Document& doc) {
    ModalScript::push("F_Preview", [&doc](TForm& f) {
      auto& p = static_cast<TF_Preview&>(f);
      p.ppViewer1->RenderPages();
      if (p.ppViewer1->Document()) doc = *p.ppViewer1->Document();
      return mrOk;
    });
  }
  // The choice dialog: both papers, previewed or printed.
  void Escolha(bool visualizar, bool entrega = true, bool canhotos = true) {
    ModalScript::push("F_eDoc_Impressao_Comprovantes", [=](TForm& form) {
      auto& d = static_cast<TF_eDoc_Impressao_Comprovantes&>(form);
      d.cbxComprovanteEntrega->SetChecked(entrega);
      d.cbxRelacaoCanhotos->SetChecked(canhotos);
      if (visualizar) ui::testing::picture(d, "edoc_comprovantes_escolha");
      if (visualizar) ui::testing::click(*d.B_Visualiza);
      else ui::testing::click(*d.B_Imprime);
      return d.ModalResult();
    });
  }
  static void Png(const rpt::Document& doc, int pagina, const QString& nome) {
    ui::testing::keep(rpt::RenderPageImage(doc, pagina, 96), nome);
  }

  FakeEdocServer servidor;
  ui::testing::ScriptedUi ui;
  rpt::PrintSink sink;
  QStringList impressoras;
  std::vector<rpt::Document> impressos;
  int entidade = 0;
};

// "Comprovantes" on three authorised NF-e of the romaneio: one receipt per NF-e, the 27-item
// one over three pages with the filler and without totals on the first two; then the stub
// list with the keys as bar codes; "Im&prime" sends both to the printer.
TEST_F(ComprovantesTest, RomaneioReceiptsAndStubListPreviewedAndPrinted) {
  const std::vector<int> ids = NotasRomaneio();
  ASSERT_GE(ids.size(), 3u);
  const std::vector<int> tres(ids.begin(), ids.begin() + 3);
  for (int id : tres)
    Exec("update tavro_nfe.nota_fiscal set situacao = 'A', forma_emissao = 1 where id_nota_fiscal = " + std::to_string(id));
  ASSERT_EQ(Scalar("select count(*) from tavro_nfe.item_nota where id_nota_fiscal = " + std::to_string(ids[0])).asInt(), 27);
  rpt::Document recibos, canhotos;
  Romaneio([&](TF_eDoc& f) {
    Marcar(f, tres);
    Escolha(true);
    Preview(recibos);
    Preview(canhotos);
    ui::testing::click(*f.btnComprovante);
    EXPECT_EQ(ModalScript::pendingCount(), 0);
    Escolha(false);
    ui::testing::click(*f.btnComprovante);
  });
  // The first NF-e's three pages, then one page each for the others.
  ASSERT_GE(recibos.PageCount(), 5);
  const QStringList paginas = {"Pag. 1/3", "Pag. 2/3", "Pag. 3/3"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const rpt::Page& p = recibos.pages[size_t(i)];
    EXPECT_EQ(Textos(p, "ppLblPagina"), QStringList{paginas[i]});
    EXPECT_EQ(Textos(p, "ppDB_PRODUTO").size(), i < 2 ? 13 : 1);
    EXPECT_EQ(Textos(p, "ppLblPontilhado").size(), i < 2 ? 1 : 0);
    EXPECT_EQ(Textos(p, "ppLblTotalValor").size(), i < 2 ? 0 : 1);
    EXPECT_EQ(Textos(p, "ppDBTit_NUMERO_TITULO").size(), i < 2 ? 0 : 2);
    EXPECT_EQ(Textos(p, "ppLblRecibo").size(), i < 2 ? 0 : 1);
  }
  EXPECT_TRUE(Textos(recibos.pages[2], "ppLblDadosRecibo").value(0).startsWith("Recebemos de "));
  EXPECT_EQ(Textos(recibos.pages[3], "ppLblPagina"), QStringList{"Pag. 1/1"});
  Png(recibos, 0, "edoc_comprovante_primeira");
  Png(recibos, 2, "edoc_comprovante_ultima");
  ASSERT_EQ(canhotos.PageCount(), 1);
  const rpt::Page& c = canhotos.pages[0];
  EXPECT_EQ(Textos(c, "ppDBChave").size(), 3);
  int barras = 0;
  for (const rpt::Item& i : c.items) barras += i.kind == rpt::ElementKind::Barcode;
  EXPECT_EQ(barras, 3);
  Png(canhotos, 0, "edoc_relacao_canhotos");
  ASSERT_EQ(impressos.size(), 2u);
  EXPECT_EQ(impressos[0].pages.size(), recibos.pages.size());
  EXPECT_EQ(impressos[1].pages.size(), 1u);
}

// The demo's receipt romaneio ("Entrega com comprovante"): its NF-e ticked, "Comprovantes",
// "Comprovante de Entrega", Visualiza. The NF-e was issued to the customer's former name; the
// header and "Recebemos de" both name the customer as it is now, with its formatted CNPJ, and
// the page has the three lines, their total and the two titles.
TEST_F(ComprovantesTest, TheReceiptRomaneiosPageNamesOneCustomerInTheHeaderAndTheReceipt) {
  const int romaneio = int(Scalar("select sequencial_romaneio from tavro_ven.romaneio where descricao = "
                                  "'Entrega com comprovante'").asInt());
  ASSERT_GT(romaneio, 0);
  const std::string nota = "(select id_nota_fiscal from tavro_nfe.nota_fiscal where sequencial_romaneio = " +
                           std::to_string(romaneio) + ")";
  const int id = int(Scalar("select id_nota_fiscal from tavro_nfe.nota_fiscal where id_nota_fiscal = " + nota).asInt());
  const QString nome = QString::fromStdString(
      Scalar("select e.nome from tavro_ven.entidade e, tavro_nfe.nota_fiscal n where e.id_entidade = n.id_entidade_dest "
             "and n.id_nota_fiscal = " + std::to_string(id)).asText());
  const QString cnpj = QString::fromStdString(
      Scalar("select tavro.formata_cnpj(cnpj_cpf_dest) from tavro_nfe.nota_fiscal where id_nota_fiscal = " +
             std::to_string(id)).asText());
  ASSERT_NE(Scalar("select nome_dest from tavro_nfe.nota_fiscal where id_nota_fiscal = " + std::to_string(id)).asText(),
            nome.toStdString()) << "the NF-e keeps the name it was issued to";
  rpt::Document recibo;
  Romaneio(
      [&](TF_eDoc& f) {
        Marcar(f, {id});
        Escolha(true, true, false);
        Preview(recibo);
        ui::testing::click(*f.btnComprovante);
      },
      romaneio);
  ASSERT_EQ(recibo.PageCount(), 1);
  const rpt::Page& p = recibo.pages[0];
  const QString cliente = nome + " (" + cnpj + ")";
  EXPECT_EQ(Textos(p, "ppDBCliente"), QStringList{cliente});
  ASSERT_EQ(Textos(p, "ppLblDadosRecibo").size(), 1);
  EXPECT_TRUE(Textos(p, "ppLblDadosRecibo")[0].startsWith("Recebemos de " + cliente + " a importância de R$ "))
      << Textos(p, "ppLblDadosRecibo")[0].toStdString();
  EXPECT_EQ(Textos(p, "ppDB_PRODUTO").size(), 3);
  EXPECT_EQ(Textos(p, "ppLblTotalValor"), QStringList{"1.561,45"});
  EXPECT_EQ(Textos(p, "ppDBTit_NUMERO_TITULO"), (QStringList{"6301/1", "6301/2"}));
  Png(recibo, 0, "edoc_comprovante_romaneio_proprio");
}

// A selection holding an NF-e in P of the normal mode prints nothing and names it; a category
// without fiscal validity lets its NF-e through; no selection warns.
TEST_F(ComprovantesTest, ReceiptsRefuseNFeNeitherAuthorisedNorCancelled) {
  const std::vector<int> ids = NotasRomaneio();
  ASSERT_GE(ids.size(), 3u);
  Exec("update tavro_nfe.nota_fiscal set situacao = 'A', forma_emissao = 1 where id_nota_fiscal = " + std::to_string(ids[0]));
  Exec("update tavro_nfe.nota_fiscal set situacao = 'P', forma_emissao = 1 where id_nota_fiscal = " + std::to_string(ids[1]));
  const std::string numero =
      Scalar("select numero_documento from tavro_nfe.nota_fiscal where id_nota_fiscal = " + std::to_string(ids[1])).asText();
  // The last one's invoice is of the category without fiscal validity.
  Exec("update tavro_nfe.nota_fiscal set situacao = 'D', forma_emissao = 1 where id_nota_fiscal = " + std::to_string(ids.back()));
  Romaneio([&](TF_eDoc& f) {
    Marcar(f, {});
    ui.expectBox("Nenhum Documento Selecionado para Impressão do Comprovante!", mrOk);
    ui::testing::click(*f.btnComprovante);
    Marcar(f, {ids[0], ids[1], ids.back()});
    ui.expectBox(QString::fromStdString("Os Documentos " + numero +
                                        " não serão impressos pois não se encontram Autorizados ou Cancelados! Nenhum "
                                        "comprovante foi impresso."),
                 mrOk);
    ui::testing::click(*f.btnComprovante);
    // Without the one in P the category's NF-e in D goes through with the authorised one.
    Marcar(f, {ids[0], ids.back()});
    Escolha(false, true, false);
    ui::testing::click(*f.btnComprovante);
  });
  ASSERT_EQ(impressos.size(), 1u);
}

// The receipt's rules: KG items weigh their quantity in one volume; the receipt text keeps
// every digit of its amount and the leading zero; without the company's receipt it is left out.
TEST_F(ComprovantesTest, ReceiptLinesTotalsAndReceiptText) {
  const std::vector<int> ids = NotasRomaneio();
  ASSERT_GE(ids.size(), 2u);
  const std::string id = std::to_string(ids[1]);
  const std::string empresa = Scalar("select codigo_empresa from tavro_nfe.nota_fiscal where id_nota_fiscal = " + id).asText();
  const struct {
    const char* caso;
    double unitario;
    int recibo;
    const char* texto;
  } casos[] = {
      {"below one", 0.25, 1, "a importância de R$ 0,50"},
      {"a million", 500000, 1, "a importância de R$ 1.000.000,00"},
      {"no receipt", 10, 0, nullptr},
  };
  Exec("update tavro_nfe.nota_fiscal set situacao = 'A', forma_emissao = 1 where id_nota_fiscal = " + id);
  Exec("update tavro_nfe.item_nota set unidade_comercial = 'CX', quantidade_comercial = 1, valor_icms_st = 0 "
       "where id_nota_fiscal = " + id);
  Exec("update tavro_nfe.item_nota set unidade_comercial = 'KG', quantidade_comercial = 2 where id_nota_fiscal = " + id +
       " and numero_item = (select min(numero_item) from tavro_nfe.item_nota where id_nota_fiscal = " + id + ")");
  Romaneio([&](TF_eDoc& f) {
    Marcar(f, {ids[1]});
    for (const auto& c : casos) {
      SCOPED_TRACE(c.caso);
      Exec("update tavro_ven.parametros set imprime_recibo_pgto_entrega = " + std::to_string(c.recibo) +
           " where codigo_empresa = " + empresa);
      // The KG line counts its two kilos; the other line one box.
      Exec("update tavro_nfe.item_nota set valor_unitario_comercial = " + std::to_string(c.unitario) +
           " where id_nota_fiscal = " + id + " and unidade_comercial = 'KG'");
      Exec("update tavro_nfe.item_nota set valor_unitario_comercial = 0 where id_nota_fiscal = " + id +
           " and unidade_comercial = 'CX'");
      impressos.clear();
      Escolha(false, true, false);
      ui::testing::click(*f.btnComprovante);
      ASSERT_EQ(impressos.size(), 1u);
      const rpt::Page& p = impressos[0].pages.back();
      EXPECT_EQ(Textos(p, "ppDB_PESO").value(0), "2,00");
      EXPECT_EQ(Textos(p, "ppDB_VOLUMES").value(0), "1,00");
      EXPECT_EQ(Textos(p, "ppDB_VOLUMES").value(1), "1,00");
      EXPECT_EQ(Textos(p, "ppDB_PESO").value(1), "0,00");
      if (c.texto) {
        ASSERT_EQ(Textos(p, "ppLblDadosRecibo").size(), 1);
        EXPECT_TRUE(Textos(p, "ppLblDadosRecibo")[0].endsWith(QString::fromUtf8(c.texto))) << Textos(p, "ppLblDadosRecibo")[0].toStdString();
      } else {
        EXPECT_TRUE(Textos(p, "ppLblDadosRecibo").isEmpty());
        EXPECT_TRUE(Textos(p, "ppLblRecibo").isEmpty());
      }
    }
  });
}

// The document server's printer the user picks is kept for the next use of the manager and
// names the printer of the NF-e built; the list's blank entry is left out.
TEST_F(ComprovantesTest, PrinterPreferenceIsKeptBetweenUsesAndNamesTheNFePrinter) {
  ASSERT_GT(entidade, 0);
  Exec("delete from tavro.usuario_preferencias");
  const edoctest::ImportacaoDemo demo = edoctest::LerImportacaoDemo([this](const std::string& sql) { return Scalar(sql); });
  ASSERT_GT(demo.id, 0);
  const int venda =
      int(Scalar("select min(id_nota_fiscal) from tavro_nfe.nota_fiscal where codigo_empresa = 1 and numero_documento = 8101").asInt());
  auto impressoraTX2 = [](TF_eDoc& f, int id) {
    TNFe nfe;
    nfe.id_nota = id;
    f.gerarNFe(nfe);
    QString r = "-";
    for (int i = 0; i < nfe.NFe->Count(); ++i)
      if (nfe.NFe->Strings(i).startsWith("impressora=")) r = nfe.NFe->Strings(i).mid(11);
    return r;
  };
  auto gerencia = [&](std::function<void(TF_eDoc&)> passo) {
    ModalScript::push("F_eDoc", [&](TForm& form) {
      passo(static_cast<TF_eDoc&>(form));
      return mrOk;
    });
    IImplementsEdoc* g = CriarGerenciadorEdoc(0, 1);
    g->fncSetIdentificador("Ex_F_Nota_Entrada_Novo");
    g->gerenciarNFe(demo.id);
  };
  gerencia([&](TF_eDoc& f) {
    EXPECT_FALSE(f.CheckUtilizaImpressaoEdoc->Checked());
    EXPECT_FALSE(f.ComboBoxImpressoras->Visible());
    ui::testing::click(*f.CheckUtilizaImpressaoEdoc);
    ASSERT_TRUE(f.CheckUtilizaImpressaoEdoc->Checked());
    EXPECT_TRUE(f.ComboBoxImpressoras->Visible());
    QStringList itens;
    for (int i = 0; i < f.ComboBoxImpressoras->Items()->Count(); ++i) itens << f.ComboBoxImpressoras->Items()->Strings(i);
    EXPECT_EQ(itens, (QStringList{"Expedição", "Faturamento"}));
    EXPECT_EQ(f.ComboBoxImpressoras->ItemIndex(), 0);
    EXPECT_EQ(impressoraTX2(f, venda), "-");
    f.ComboBoxImpressoras->SetItemIndex(1);
    f.ComboBoxImpressoras->OnSelect(f.ComboBoxImpressoras);
    EXPECT_EQ(f.obterImpressoraEdoc(), "Faturamento");
    EXPECT_EQ(impressoraTX2(f, venda), "Faturamento");
    ui::testing::picture(f, "edoc_preferencia_impressora");
  });
  const std::string linha = "select utiliza_impressao_edoc || '|' || impressora || '|' || id_entidade from tavro.usuario_preferencias";
  EXPECT_EQ(Scalar(linha).asText(), "1|Faturamento|" + std::to_string(entidade));
  gerencia([&](TF_eDoc& f) {
    EXPECT_TRUE(f.CheckUtilizaImpressaoEdoc->Checked());
    EXPECT_TRUE(f.ComboBoxImpressoras->Visible());
    EXPECT_EQ(f.ComboBoxImpressoras->ItemIndex(), 1);
    EXPECT_EQ(f.obterImpressoraEdoc(), "Faturamento");
    ui::testing::click(*f.CheckUtilizaImpressaoEdoc);
    EXPECT_FALSE(f.ComboBoxImpressoras->Visible());
    EXPECT_EQ(f.obterImpressoraEdoc(), "");
  });
  EXPECT_EQ(Scalar("select count(*) from tavro.usuario_preferencias").asInt(), 1);
  EXPECT_EQ(Scalar(linha).asText(), "0||" + std::to_string(entidade));
}

// "Exportar para Excel" writes the romaneio grid to the chosen file; the NF-e key's pop-up
// copies the key; closing the manager clears its log.
TEST_F(ComprovantesTest, RomaneioExportAndAccessKeyCopy) {
  const QString arquivo = QDir::temp().filePath("romaneio_exportado.xlsx");
  QFile::remove(arquivo);
  DefineEscolhaArquivo([&](const QString&, const QString&, const QString&, QString& a) {
    a = arquivo;
    return true;
  });
  QStringList numeros;
  Romaneio([&](TF_eDoc& f) {
    EXPECT_EQ(f.btnExportarExcel->Caption(), "Exportar para Excel");
    for (f.Q_Romaneio->First(); !f.Q_Romaneio->Eof(); f.Q_Romaneio->Next())
      numeros << f.Q_Romaneio->FieldByName("NUMERO_DOCUMENTO")->AsString();
    ui.expectBox("Exportação do grid concluída.", mrOk);
    ui::testing::click(*f.btnExportarExcel);
  });
  ASSERT_TRUE(QFile::exists(arquivo));
  // The list emptied while the manager is open (as when its NF-e leave the romaneio): the button
  // asks for no file and writes none.
  const int vazio = int(Scalar("select min(r.sequencial_romaneio) from tavro_ven.romaneio r where r.codigo_empresa = 1 "
                               "and not exists (select 1 from tavro_nfe.nota_fiscal n "
                               "where n.sequencial_romaneio = r.sequencial_romaneio)").asInt());
  ASSERT_GT(vazio, 0);
  const QString outro = QDir::temp().filePath("romaneio_vazio.xlsx");
  QFile::remove(outro);
  int perguntas = 0;
  DefineEscolhaArquivo([&](const QString&, const QString&, const QString&, QString& a) {
    ++perguntas;
    a = outro;
    return true;
  });
  Romaneio([&](TF_eDoc& f) {
    Exec("update tavro.clausula_in set numero = " + std::to_string(vazio) + " where chave = 14");
    f.Q_Romaneio->Close();
    f.Q_Romaneio->Open();
    ASSERT_TRUE(f.Q_Romaneio->IsEmpty());
    ui::testing::click(*f.btnExportarExcel);
  });
  DefineEscolhaArquivo(nullptr);
  EXPECT_EQ(perguntas, 0);
  EXPECT_FALSE(QFile::exists(outro));
  EXPECT_EQ(ui.script().pendingCount(), 0);
  // Every row of the grid is in the sheet, under the grid's titles.
  ASSERT_GE(numeros.size(), 3);
  const QString folha = QString::fromUtf8(ReadZipEntry(arquivo, QStringLiteral("xl/worksheets/sheet1.xml")));
  const QString textos = QString::fromUtf8(ReadZipEntry(arquivo, QStringLiteral("xl/sharedStrings.xml")));
  EXPECT_EQ(folha.count(QStringLiteral("<row ")), numeros.size() + 1) << folha.left(400).toStdString();
  for (const QString& n : numeros)
    EXPECT_TRUE(folha.contains(">" + n + "<") || textos.contains(">" + n + "<")) << n.toStdString();

  const edoctest::ImportacaoDemo demo = edoctest::LerImportacaoDemo([this](const std::string& sql) { return Scalar(sql); });
  Exec("update tavro_nfe.nota_fiscal set situacao = 'A' where id_nota_fiscal = " + std::to_string(demo.id));
  TF_eDoc* gerente = nullptr;
  ModalScript::push("F_eDoc", [&](TForm& form) {
    auto& f = static_cast<TF_eDoc&>(form);
    gerente = &f;
    QGuiApplication::clipboard()->clear();
    EXPECT_NE(f.DBText18, nullptr);
    if (!f.DBText4) {
      ADD_FAILURE() << "DBText4";
      return mrOk;
    }
    // The pop-up opens at the mouse; its item is picked.
    QStringList itens;
    QTimer::singleShot(0, [&itens] {
      if (auto* m = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
        for (QAction* a : m->actions()) itens << a->text();
        for (QAction* a : m->actions())
          if (a->text().remove('&') == "Copiar Chave Acesso") m->setActiveAction(a);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(m, &enter);
      }
    });
    f.DBText4->Click();
    EXPECT_EQ(itens, QStringList{"Copiar Chave Acesso"});
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), demo.chave);
    f.exibirLog("linha", clBlack);
    return mrOk;
  });
  IImplementsEdoc* g = CriarGerenciadorEdoc(0, 1);
  g->fncSetIdentificador("Ex_F_Nota_Entrada_Novo");
  g->gerenciarNFe(demo.id);
  ASSERT_NE(gerente, nullptr);
  EXPECT_EQ(gerente->RichProgresso->Lines()->Count(), 0);
}

}  // namespace
