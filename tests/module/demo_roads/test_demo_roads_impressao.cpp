// The printing roads from the host's entries on the demo as shipped: "--romaneio-carregamento"
// (the stock of the company chosen, the dot-matrix run to the default device file, the delivery
// customers' cities), "--documentos" (a model outside the user's groups, a contract left open in
// the office program) and "--layouts-nota" (the template's printer in the designer, then company
// 5's paper invoices on the "Custom" form). Only the workstation is the test's: its printers,
// the print sink, the office program's runs and a temporary folder of its own.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScrollArea>

#include <map>
#include <set>
#include <string>

#include "module/edoc_control/U_ControleTipoDocumento.h"
#include "module/edoc_control/U_eDocValidaNumeroNota.h"
#include "module/edoc_server/U_eDoc.h"
#include "module/framework/U_Designer.h"
#include "module/printing/U_LayoutNotaFiscal.h"
#include "module/printing/U_RDprint.h"
#include "module/printing/U_Rel_Expedicao.h"
#include "module/printing/imprime_documento_fixture.h"
#include "platform/files/Folders.h"
#include "platform/report/Printers.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "support/DecodificaMatricial.h"

using ui::testing::ModalScript;

namespace {

class DemoRoadsImpressaoTest : public expedicaotest::ExpedicaoTest, public imprimedoctest::FakesOffice {
protected:
  void SetUp() override {
    ExpedicaoTest::SetUp();
    InstalaFakes();
    impressorasAnteriores = rpt::SetPrinterList([] { return QStringList{"Faturamento", "Expedicao"}; });
  }
  void TearDown() override {
    delete F_Rel_Expedicao;
    F_Rel_Expedicao = nullptr;
    delete F_ImprimeDocumento;
    delete F_LayoutNotaFiscal;
    delete F_eDoc;
    RemoveFakes();
    rpt::SetPrinterList(impressorasAnteriores);
    rpt::SetApplicationPrinter({});
    rpt::ClearPaperForms();
    ExpedicaoTest::TearDown();
  }
  // "--romaneio-carregamento": both boxes ticked, "Pesquisa", the romaneios picked.
  TF_Rel_Expedicao& Carregamento(int empresa, const std::set<int>& romaneios) {
    Ex_F_Rel_Expedicao(nullptr, false);
    TF_Rel_Expedicao& f = *F_Rel_Expedicao;
    if (empresa != 1) {
      auto* combo = static_cast<QComboBox*>(f.combo_empresas->Widget());
      int indice = -1;
      for (int i = 0; i < combo->count(); ++i)
        if (combo->itemText(i).startsWith(QStringLiteral("(%1)").arg(empresa, 2, 10, QLatin1Char('0')))) indice = i;
      EXPECT_GE(indice, 0) << "a empresa " << empresa << " não está na lista";
      if (indice >= 0) emit combo->activated(indice);
    }
    if (!f.CheckBox1->Checked()) ui::testing::click(*f.CheckBox1);
    if (!f.CheckBox2->Checked()) ui::testing::click(*f.CheckBox2);
    ui::testing::click(*f.b_executa);
    SelecionaComCtrl(*f.DBGrid1, *f.Q_Romaneio, "SEQUENCIAL_ROMANEIO", romaneios);
    return f;
  }
  rpt::PrinterList impressorasAnteriores;
};

QByteArray Le(const QString& caminho) {
  QFile f(caminho);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The loading report: company 02 and 9705 previewed calculate company 2's stock and leave
// company 1's; company 01 with 9701 and 9703 on "&Matricial" shows the pages with condensed
// fields whole, 9703's place summary split by package type and "Peças" at zero, and "Imprimir"
// writes the default device file in the user's private folder, at 10 cpi, the preview's
// places; 9706's two orders with a delivery customer show the cities their categories call for.
TEST_F(DemoRoadsImpressaoTest, LoadingReportFromTheHostsEntry) {
  const std::string linhas =
      "select count(*) || '/' || nvl(sum(e.quantidade), 0) from tavro_ven.estoque_embarque_item e, tavro_ven.item_pedido i, "
      "tavro_ven.pedido p where i.sequencial_item_pedido = e.sequencial_item_pedido "
      "and p.sequencial_pedido = i.sequencial_pedido and p.codigo_empresa = ";
  const std::string antes1 = Scalar(linhas + "1").asText();
  ASSERT_EQ(Scalar(linhas + "2").asText(), "0/0");
  {
    TF_Rel_Expedicao& f = Carregamento(2, {9705});
    rpt::Document relatorio;
    CapturaPreview(relatorio);
    ui::testing::click(*f.B_Visualiza);
    EXPECT_GT(relatorio.PageCount(), 0);
    EXPECT_NE(Scalar(linhas + "2").asText(), "0/0") << "o estoque da empresa 02 não foi calculado";
    EXPECT_EQ(Scalar(linhas + "1").asText(), antes1) << "o estoque da empresa 01 foi recalculado";
    delete F_Rel_Expedicao;
    F_Rel_Expedicao = nullptr;
  }

  // The dot-matrix run, the demo's device (none configured): the private folder's file.
  ASSERT_TRUE(Scalar("select nvl(trim(dispositivo_matricial), 'LPT1') from tavro.config_tavro").asText() == "LPT1");
  const QString privado = QDir(PrivateTempDirectory()).filePath(QStringLiteral("tavro_matricial.prn"));
  const QString compartilhado = QDir(QDir::tempPath()).filePath(QStringLiteral("tavro_matricial.prn"));
  QFile::remove(privado);
  std::map<int, QString> paginas;  // the preview's text of each page
  QRectF pagina1, rodape1;          // where the preview draws "Pag: 1" and the footer's text
  QList<QRectF> totais;             // where it draws each "Total(Unidades)"
  QString rodape;                   // the footer's text, from the paper
  {
    TF_Rel_Expedicao& f = Carregamento(1, {9701, 9703});
    ModalScript::push("F_PreviewMatricial", [&](TForm& form) {
      auto& p = static_cast<TF_PreviewMatricial&>(form);
      p.B_Ultima->Click();
      const int total = p.Pagina() + 1;
      for (int i = 0; i < total; ++i) {
        p.MostraPagina(i);
        paginas[i] = p.TextoDaPagina();
        if (paginas[i].contains(QStringLiteral("Resumo por Produto")))
          if (auto* area = p.P_Folha->Widget()->findChild<QScrollArea*>(); area && area->widget())
            ui::testing::keep(area->widget()->grab().toImage(), "estrada_matricial_resumo_9703");
        for (int l = 1; l <= 66; ++l)
          if (const QRectF r = p.Desenho(l, QStringLiteral("Total(Unidades)")); !r.isEmpty()) totais << r;
      }
      p.MostraPagina(0);
      pagina1 = p.Desenho(63, QStringLiteral("Pag: 1"));
      for (const QString& linha : p.TextoDaPagina().split(u'\n').mid(62, 1)) rodape = linha.trimmed().left(6);
      rodape1 = p.Desenho(63, rodape);
      ui::testing::click(*p.B_Imprime);
      return mrOk;
    });
    ui::testing::click(*f.SpeedButton1);
  }
  ASSERT_FALSE(paginas.empty()) << "a visualização matricial não abriu";
  // Condensed titles drawn whole: fifteen characters of 1/12 inch.
  ASSERT_FALSE(totais.isEmpty()) << "o resumo do local não está na visualização";
  for (const QRectF& r : totais)
    EXPECT_NEAR(r.width(), TF_PreviewMatricial::kPixelsPorPolegada * 15 / 12, 0.5) << "\"Total(Unidades)\" cortado";
  ASSERT_TRUE(QFile::exists(privado)) << "o arquivo do dispositivo não está na pasta temporária do usuário";
  EXPECT_FALSE(QFileInfo::exists(compartilhado)) << "um arquivo com nome fixo na pasta temporária compartilhada";
  const QByteArray bytes = Le(privado);
  // A 10-cpi page: pica selected at the start, before any text.
  const qsizetype pica = bytes.indexOf(QByteArray("\x1bP"));
  ASSERT_GE(pica, 0);
  EXPECT_LT(pica, 16) << bytes.left(16).toHex().toStdString();
  EXPECT_FALSE(bytes.mid(pica + 2, 1) == QByteArray("\x0f")) << "a página não é condensada";
  const auto papel = teste::DecodificaMatricial(bytes);
  const teste::TextoNoPapel* pag = nullptr;
  const teste::TextoNoPapel* titulo = nullptr;
  for (const teste::TextoNoPapel& t : papel) {
    if (!pag && t.texto.trimmed() == QStringLiteral("Pag: 1")) pag = &t;
    if (!titulo && t.texto == QStringLiteral("Resumo por Produto - Local Embarque 1") && t.pagina > 1) titulo = &t;
  }
  ASSERT_NE(pag, nullptr);
  EXPECT_NEAR(pag->polegada, 7.3, 0.05) << "\"Pag: 1\" fora da coluna 74 de uma página de 10 cpi";
  // The preview puts it where the paper does, measured from the footer's first text.
  const teste::TextoNoPapel* inicio = nullptr;
  for (const teste::TextoNoPapel& t : papel)
    if (!inicio && t.pagina == 1 && t.linha == 63 && !rodape.isEmpty() && t.texto.trimmed().startsWith(rodape)) inicio = &t;
  ASSERT_NE(inicio, nullptr) << rodape.toStdString();
  ASSERT_FALSE(pagina1.isEmpty());
  ASSERT_FALSE(rodape1.isEmpty());
  EXPECT_NEAR((pagina1.left() - rodape1.left()) / TF_PreviewMatricial::kPixelsPorPolegada, pag->polegada - inicio->polegada,
              0.05)
      << "o papel e a visualização põem \"Pag: 1\" em lugares diferentes";
  bool inteiro = false;
  for (const teste::TextoNoPapel& t : papel) inteiro = inteiro || t.texto == QStringLiteral("Total(Unidades)");
  EXPECT_TRUE(inteiro) << "\"Total(Unidades)\" cortado no papel";
  // 9703's place summary: a line per product and package type, then "Peças" with zero totals.
  ASSERT_NE(titulo, nullptr) << "o resumo do local de 9703 não foi impresso";
  std::map<int, QStringList> resumo9703;
  for (const teste::TextoNoPapel& t : papel)
    if (t.pagina == titulo->pagina && t.linha > titulo->linha && t.linha < 63) resumo9703[t.linha] << t.texto.trimmed();
  int alcatra = 0;
  bool pecasZeradas = false;
  for (const auto& [l, textos] : resumo9703) {
    alcatra += textos.contains(QStringLiteral("Alcatra Completa Resfriada"));
    pecasZeradas = pecasZeradas || textos == QStringList{QStringLiteral("0,00"), QStringLiteral("0,000")};
  }
  EXPECT_EQ(alcatra, 2) << "uma linha por tipo de embalagem";
  EXPECT_TRUE(pecasZeradas) << "\"Peças\" sem linhas com os totais zerados";
  delete F_Rel_Expedicao;
  F_Rel_Expedicao = nullptr;

  // 9706: the delivery customer's city for the category that generates a delivery note, the
  // customer's for the other.
  const auto cidade = [this](const std::string& cliente) {
    return QString::fromStdString(Scalar("select ci.descricao || ' - ' || ci.uf from tavro_fin.cliente c, tavro_fin.cidade ci "
                                         "where ci.id_cidade = c.id_cidade and c.codigo_cliente = " + cliente).asText());
  };
  const std::string entrega = "(select max(p.codigo_cliente_entrega) from tavro_ven.pedido p, tavro_ven.categoria_pedido c "
                              "where p.sequencial_romaneio = 9706 and c.sequencial_categoria_pedido = "
                              "p.sequencial_categoria_pedido and c.gera_nota_entrega = 1)";
  const std::string cliente = "(select max(p.codigo_cliente) from tavro_ven.pedido p, tavro_ven.categoria_pedido c "
                              "where p.sequencial_romaneio = 9706 and p.codigo_cliente_entrega is not null and "
                              "c.sequencial_categoria_pedido = p.sequencial_categoria_pedido and nvl(c.gera_nota_entrega, 0) = 0)";
  ASSERT_FALSE(cidade(entrega).isEmpty());
  ASSERT_FALSE(cidade(cliente).isEmpty());
  TF_Rel_Expedicao& f = Carregamento(1, {9706});
  rpt::Document relatorio;
  CapturaPreview(relatorio);
  ui::testing::click(*f.B_Visualiza);
  const auto cidades = Textos(relatorio, QStringLiteral("ppDBTextCidade"));
  EXPECT_TRUE(Tem(cidades, cidade(entrega))) << cidade(entrega).toStdString();
  EXPECT_TRUE(Tem(cidades, cidade(cliente))) << cidade(cliente).toStdString();
}

// "--documentos": 9804, a model of a group the user is not in, refused on Tab and on Tab again;
// "Visualiza" and "Imprime" refuse it and make nothing. 9802 with a customer and "Visualiza":
// the office program opened on the filled contract, then "Processo Concluído!".
TEST_F(DemoRoadsImpressaoTest, DocumentModelsFromTheHostsEntry) {
  Ex_F_ImprimeDocumento(nullptr, false);
  ASSERT_NE(F_ImprimeDocumento, nullptr);
  TF_ImprimeDocumento& f = *F_ImprimeDocumento;
  const QString recusa = QStringLiteral("Atenção! Documento não localizado. Por favor verifique.");
  f.edtDocumento->SetFocus();
  ui::testing::typeInto(*f.edtDocumento, QStringLiteral("9804"));
  ui.expectBox(recusa, mrOk);
  ui::testing::pressKey(*f.edtDocumento, Qt::Key_Tab);
  f.edtDocumento->SetFocus();
  ui.expectBox(recusa, mrOk);
  ui::testing::pressKey(*f.edtDocumento, Qt::Key_Tab);
  EXPECT_EQ(ui.script().pendingCount(), 0);
  for (TSpeedButton* botao : {f.B_Visualiza, f.B_Imprime}) {
    SCOPED_TRACE(botao->Name().toStdString());
    ui.expectBox(recusa, mrOk);
    try {
      ui::testing::click(*botao);
    } catch (const EAbort&) {
    }
    EXPECT_EQ(ui.script().pendingCount(), 0);
  }
  EXPECT_TRUE(office.empty());
  EXPECT_TRUE(abertos.empty());
  EXPECT_TRUE(impressos.empty());
  EXPECT_EQ(paginasImpressas, 0);
  EXPECT_TRUE(QDir(tmp.path()).entryList({QStringLiteral("*.pdf")}, QDir::Files).isEmpty());

  // The contract of a customer, previewed: the filled copy left open in the office program.
  f.edtDocumento->SetFocus();
  f.edtDocumento->SetText(QString());
  ui::testing::typeInto(*f.edtDocumento, QStringLiteral("9802"));
  ui::testing::pressKey(*f.edtDocumento, Qt::Key_Tab);
  auto* codigo = dynamic_cast<TEdit*>(f.ControleParametro(QStringLiteral("CODIGO_CLIENTE")));
  ASSERT_NE(codigo, nullptr) << "o modelo 9802 não pede o cliente";
  const std::string cliente = Scalar("select min(codigo_cliente) from tavro_fin.cliente").asText();
  ui::testing::typeInto(*codigo, QString::fromStdString(cliente));
  ui.expectBox(QStringLiteral("Processo Concluído!"), mrOk);
  ui::testing::click(*f.B_Visualiza);
  EXPECT_EQ(ui.script().pendingCount(), 0);
  ASSERT_EQ(abertos.size(), 1u) << "o programa do escritório não foi aberto sobre a cópia";
  ASSERT_EQ(abertos[0].argumentos.size(), 1);
  const QString copia = abertos[0].argumentos[0];
  EXPECT_TRUE(copia.endsWith(QStringLiteral("CONTRATO0.docx"))) << copia.toStdString();
  EXPECT_TRUE(TextoDaCopia(copia).contains(QStringLiteral("Contrato do cliente ") + QString::fromStdString(cliente)));
  EXPECT_TRUE(impressos.empty());
  EXPECT_EQ(paginasImpressas, 0);
}

// "--layouts-nota": "Altera" on a demo layout, "A&brir Arquivo": the designer shows the
// template's printer. Then company 5's romaneio on the document-server manager, the print
// panel's "Imprime", the number confirmed: the three invoices on the user's printer, on the "Custom"
// form of 18 by 18 cm, and A.
TEST_F(DemoRoadsImpressaoTest, InvoiceLayoutsAndPaperFormsFromTheHostsEntry) {
  Ex_F_LayoutNotaFiscal(nullptr, false);
  ASSERT_NE(F_LayoutNotaFiscal, nullptr);
  TF_LayoutNotaFiscal& layouts = *F_LayoutNotaFiscal;
  layouts.MainTable->First();
  QString impressoraDoDesenho;
  ModalScript::push("F_LayoutNotaFiscalDetalhe", [&](TForm& form) {
    auto& d = static_cast<TF_LayoutNotaFiscalDetalhe&>(form);
    ModalScript::push("ppDesigner1", [&](TForm& dform) {
      auto& des = static_cast<TppDesigner&>(dform);
      impressoraDoDesenho = des.lblImpressora->Caption();
      EXPECT_EQ(des.Report()->Design().printer, "Epson LX-300");
      return mrOk;
    });
    ui::testing::click(*d.btnAbrirArquivo);
    return mrOk;
  });
  ui::testing::click(*layouts.B_Altera);
  EXPECT_EQ(impressoraDoDesenho, "Impressora: Epson LX-300");
  delete F_LayoutNotaFiscal;

  const std::string romaneio =
      Scalar("select sequencial_romaneio from tavro_ven.romaneio where codigo_empresa = 5 and descricao = "
             "'Carga formulário contínuo'").asText();
  ASSERT_FALSE(romaneio.empty()) << "a empresa 5 não tem romaneio a imprimir em formulário";
  const std::string notas = "from tavro_nfe.nota_fiscal where sequencial_romaneio = " + romaneio;
  ASSERT_EQ(Scalar("select count(*) " + notas + " and situacao = 'D'").asInt(), 3);
  const std::string primeiro = Scalar("select min(numero_documento) " + notas).asText();
  const std::string preferida =
      Scalar("select trim(max(p.impressora)) from tavro.usuario_preferencias p, tavro_rh.funcionario f "
             "where p.id_entidade = f.id_entidade and upper(f.username) = trim(user)").asText();
  ASSERT_FALSE(preferida.empty());
  Exec("delete from tavro.clausula_in where chave = 14");
  Exec("insert into tavro.clausula_in (chave, numero) values (14, " + romaneio + ")");
  Sync();
  ModalScript::push("F_eDoc", [&](TForm& form) {
    auto& f = static_cast<TF_eDoc&>(form);
    EXPECT_TRUE(f.Pnl_Impressao->Visible());
    ModalScript::push("F_eDocValidaNumeroNota", [&](TForm& dialogo) {
      auto& d = static_cast<TF_eDocValidaNumeroNota&>(dialogo);
      ui::testing::typeInto(*d.Edit1, QString::fromStdString(primeiro));
      d.SpeedButton2->Click();
      return d.ModalResult();
    });
    ui::testing::click(*f.btnImprimeFormulario);
    return mrOk;
  });
  CriarGerenciadorEdoc(0, 5)->gerenciarRomaneio();
  ASSERT_EQ(documentosImpressos.size(), 3u);
  EXPECT_EQ(impressoraUsada.toStdString(), preferida);
  int completos = 0;  // the second category's whole form
  for (const rpt::Document& d : documentosImpressos) {
    EXPECT_EQ(d.page.widthMm, 180);
    EXPECT_EQ(d.page.heightMm, 180);
    ASSERT_FALSE(d.pages.empty());
    if (const rpt::Item* t = d.pages[0].Find(QStringLiteral("Transportador"))) {
      ++completos;
      EXPECT_EQ(t->text, QStringLiteral("Transportes Fronteira Oeste Ltda"));
      EXPECT_EQ(d.pages[0].Find(QStringLiteral("Motorista"))->text, QStringLiteral("ANTÔNIO CARLOS MOTORISTA"));
      EXPECT_EQ(d.pages[0].Find(QStringLiteral("Condicao"))->text, QStringLiteral("CREDITO"));
      EXPECT_EQ(d.pages[0].ItemsOf(QStringLiteral("ItemPesoBruto")).size(), 2u);
    }
  }
  EXPECT_EQ(completos, 1);
  const auto forms = rpt::PaperForms(QString::fromStdString(preferida));
  ASSERT_EQ(forms.size(), 1u);
  EXPECT_EQ(forms[0].name, "Custom");
  EXPECT_EQ(forms[0].widthUm, 180000);
  EXPECT_EQ(Scalar("select count(*) " + notas + " and situacao = 'A'").asInt(), 3);
}

}  // namespace
