// "Comprovantes" of the in-process manager as a user takes it: the receipts dialog with all
// four boxes over the demo's NF-e of 27 items (three receipt pages), the stub list, the
// driver's stub control and the loading list previewed from the shipping-list entry; from the
// NF-e entry a load of another day gives the loading list's warning; a document out of A and C
// refused.
#include <QCoreApplication>

#include <gtest/gtest.h>

#include "FakeSefaz.h"
#include "module/edoc_components/NativoFixture.h"
#include "module/edoc_components/U_eDoc_Nativo.h"
#include "module/edoc_components/U_eDoc_NativoComprovante.h"
#include "module/edoc_control/U_eDoc_Impressao_Comprovantes.h"
#include "module/framework/U_Preview.h"
#include "platform/report/Layout.h"
#include "platform/report/Render.h"
#include "platform/rtl/Classes.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"

namespace {

using ui::testing::ModalScript;

const fakesefaz::Pki& PkiComprovante() {
  static QTemporaryDir dir;
  static const fakesefaz::Pki p = fakesefaz::GerarPki(dir.path(), QStringLiteral("12345678000195"), QStringLiteral("cmp-A1#1"));
  return p;
}

class ComprovanteTest : public nativotest::NativoBase {
protected:
  const fakesefaz::Pki& Certificados() const override { return PkiComprovante(); }
  static QString Texto(const rpt::Page& p, const char* nome) {
    const rpt::Item* i = p.Find(QString::fromLatin1(nome));
    return i ? i->text : QStringLiteral("<ausente>");
  }
  static QStringList Textos(const rpt::Page& p, const char* nome) {
    QStringList r;
    for (const rpt::Item& i : p.items)
      if (i.name == QLatin1String(nome)) r << i.text;
    return r;
  }
  static QStringList Textos(const rpt::Document& d, const char* nome) {
    QStringList r;
    for (const rpt::Page& p : d.pages) r << Textos(p, nome);
    return r;
  }
  // The next `n` previews, as the user sees them, into `previas`; `figura` names a picture of
  // the window for the preview of that index.
  static void Previas(std::vector<rpt::Document>& previas, int n, int figura = -1, const char* nome = nullptr) {
    for (int i = 0; i < n; ++i)
      ModalScript::push([&previas, i, figura, nome](TForm& form) {
        if (auto* p = dynamic_cast<TF_Preview*>(&form)) {
          p->ppViewer1->RenderPages();
          previas.push_back(p->ppViewer1->Document() ? *p->ppViewer1->Document() : rpt::Document{});
          if (i == figura) ui::testing::picture(form, nome);
        }
        return mrOk;
      });
  }
  // The receipts dialog with its four boxes ticked, confirmed with its preview button.
  static void QuatroCaixas(bool& dialogo) {
    ModalScript::push("F_eDoc_Impressao_Comprovantes", [&dialogo](TForm& form) {
      auto& d = static_cast<TF_eDoc_Impressao_Comprovantes&>(form);
      dialogo = true;
      for (TCheckBox* cb : {d.cbxComprovanteEntrega, d.cbxRelacaoCanhotos, d.cbxControleCanhoto, d.cbxRomaneioExpedicao})
        if (!cb->Checked()) ui::testing::click(*cb);
      ui::testing::click(*d.B_Visualiza);
      return mrNone;
    });
  }
  // The 27 items' receipt: three pages of 13, 13 and 1 lines, the totals on the last.
  void ConfereRecibo(const rpt::Document& recibo, const char* figura) {
    ASSERT_EQ(recibo.PageCount(), 3);
    const size_t linhas[] = {13, 13, 1};
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      const rpt::Page& p = recibo.pages[size_t(i)];
      EXPECT_EQ(p.ItemsOf("ppDetailBand10").size() / 6, linhas[i]);  // six fields a line
      EXPECT_EQ(Texto(p, "ppLblPagina").toStdString(), QStringLiteral("Pag. %1/3").arg(i + 1).toStdString());
      // The copy label counts the receipt pages printed before in the run.
      EXPECT_EQ(Texto(p, "ppLblVia").toStdString(), i == 0 ? "1a. Via" : "2a. Via");
      EXPECT_EQ(p.Find("ppLblPontilhado") != nullptr, i < 2) << "the continuation label until the last page";
      EXPECT_EQ(p.Find("ppLblTotalValor") != nullptr, i == 2);
    }
    const rpt::Page& ultima = recibo.pages[2];
    EXPECT_EQ(Texto(ultima, "ppLblTotalItens").toStdString(), "27");
    EXPECT_EQ(Texto(ultima, "ppLblTotalValor").toStdString(), "3.375,00");
    EXPECT_EQ(Texto(ultima, "ppLblTotalPeso").toStdString(), "198,50");
    EXPECT_EQ(Texto(ultima, "ppLblTotalQuantidade").toStdString(), "158,00");
    const std::string cnpj = Scalar("select tavro.formata_cnpj(cpf_cnpj) from tavro_ven.entidade where id_entidade = 720001").asText();
    EXPECT_EQ(Texto(ultima, "ppLblDadosRecibo").toStdString(),
              "Recebemos de DISTRIBUIDORA RECEITA BOA LTDA (" + cnpj + ") a importância de R$ 3.375,00");
    // The header names the same customer, with the same formatted CNPJ.
    for (const rpt::Page& p : recibo.pages)
      EXPECT_EQ(Texto(p, "ppDBCliente").toStdString(), "DISTRIBUIDORA RECEITA BOA LTDA (" + cnpj + ")");
    EXPECT_EQ(Textos(ultima, "ppDBTit_NUMERO_TITULO"), (QStringList{"7201/1", "7201/2"}));
    // The customer's and the load's particulars on each page.
    EXPECT_EQ(Texto(recibo.pages[0], "ppDBFone").toStdString(), "Fone:(67) 3321-0001 / (67) 3321-0002");
    EXPECT_EQ(Texto(recibo.pages[0], "ppDBMotorista").toStdString(), "7201 - JOÃO BATISTA MOTORISTA");
    EXPECT_EQ(Texto(recibo.pages[0], "ppDBPlaca").toStdString(), "QAB7D21");
    for (int i = 0; i < recibo.PageCount(); ++i)
      ui::testing::keep(rpt::RenderPageImage(recibo, i, 96), QStringLiteral("%1_%2").arg(QString::fromLatin1(figura)).arg(i + 1));
  }
};

// The demo's NF-e of 27 items on load 7201 of the components company.
constexpr int kNota27 = 720001;

TEST_F(ComprovanteTest, AllFourBoxesGiveThreeReceiptPagesAndTheThreeListsAndTypingIsRefused) {
  // The load was made the day before the invoice: the loading list, searched on the invoice's
  // day, finds none.
  Exec("update tavro_ven.romaneio set data = data - 1 where sequencial_romaneio = 7201");
  std::vector<rpt::Document> previas;
  bool dialogo = false;
  Gerencia(kNota27, [&](TF_eDoc_Nativo& f) {
    ASSERT_TRUE(f.btnComprovante->Visible());
    QuatroCaixas(dialogo);
    // The previews of the receipt, the stub list and the stub control; the loading list finds
    // no shipping list of that day loaded and says so.
    ui.expectBox("ATENÇÃO: É necessário selecionar o(s) romaneio(s) !", mrOk);
    Previas(previas, 3);
    ui::testing::click(*f.btnComprovante);
    QStringList log;
    for (int i = 0; i < f.RichProgresso->Lines()->Count(); ++i) log << f.RichProgresso->Lines()->Strings(i);
    EXPECT_EQ(ModalScript::pendingCount(), 0) << log.join("\n").toStdString();
  });
  ASSERT_TRUE(dialogo);
  ASSERT_EQ(previas.size(), 3u) << "receipt, stub list, stub control";
  ConfereRecibo(previas[0], "nativo_comprovante");
  // The stub list of the selection, then the driver's stub control.
  const rpt::Document& canhotos = previas[1];
  ASSERT_EQ(canhotos.PageCount(), 1);
  EXPECT_EQ(canhotos.pages[0].ItemsOf("codBarra").size(), 1u);
  ui::testing::keep(rpt::RenderPageImage(canhotos, 0, 96), "nativo_canhotos");
  EXPECT_EQ(Scalar("select count(*) from tavro.clausula_in where chave = 12 and numero = 7201").asInt(), 1);

  // A document in typing issued with validity: the Part's two lines, nothing printed.
  Exec("update tavro_nfe.nota_fiscal set situacao = 'D' where id_nota_fiscal = 720001");
  ui.expectBox("Os Documentos 7201 não serão impressos pois não se encontram Autorizados, Cancelados ou Denegados!"
               "\rOS outros Documentos Selecionados foram impressos!",
               mrOk);
  Gerencia(kNota27, [&](TF_eDoc_Nativo& f) { ui::testing::click(*f.btnComprovante); });
  EXPECT_EQ(ui.script().pendingCount(), 0);
}

// From the shipping-list entry on load 7201: the user filters the grid to the NF-e of 27 items,
// selects it and asks for the four papers; the loading list of the load previews its three
// orders in loading order, each with its products.
TEST_F(ComprovanteTest, FromTheShippingListTheFourBoxesPreviewTheLoadingListToo) {
  std::vector<rpt::Document> previas;
  bool dialogo = false;
  Exec("delete from tavro.clausula_in where chave = 14");
  Exec("insert into tavro.clausula_in (chave, numero) values (14, 7201)");
  bool aberto = false;
  ModalScript::push("F_eDoc_Nativo", [&](TForm& form) {
    auto& f = static_cast<TF_eDoc_Nativo&>(form);
    aberto = true;
    f.DBTVRomaneio->SetShowFilterRow(true);
    f.DBTVRomaneio->SetColumnFilter(f.DBTVRomaneio->Columns()->ByFieldName("NUMERO_DOCUMENTO")->Index(), "7201");
    ui::testing::click(*f.b_SelecionarTodos);
    QuatroCaixas(dialogo);
    Previas(previas, 4, 3, "nativo_romaneio_carregamento_previa");
    ui::testing::click(*f.btnComprovante);
    EXPECT_EQ(ModalScript::pendingCount(), 0) << f.RichProgresso->Lines()->ToQStringList().join('|').toStdString();
    return mrOk;
  });
  CriarGerenciadorEdoc(0, 2)->gerenciarRomaneio();
  QCoreApplication::processEvents();
  ASSERT_TRUE(aberto);
  ASSERT_TRUE(dialogo);
  EXPECT_TRUE(ui.boxes().empty());
  ASSERT_EQ(previas.size(), 4u) << "receipt, stub list, stub control, loading list";
  ConfereRecibo(previas[0], "nativo_romaneio_comprovante");
  EXPECT_EQ(previas[1].pages.at(0).ItemsOf("codBarra").size(), 1u) << "the stub of the one NF-e selected";

  // The loading list of load 7201 alone (no summary of several), its orders from the back of
  // the truck to its door, all 30 order items with their products.
  const rpt::Document& carga = previas[3];
  ASSERT_GE(carga.PageCount(), 1);
  for (const QString& r : Textos(carga, "ppDBTextRomaneio")) EXPECT_EQ(r, "7201");
  // The period is the invoice's day the load was searched on.
  const QString dia = Scalar("select to_char(data_emissao, 'DD/MM/YYYY') from tavro_nfe.nota_fiscal where id_nota_fiscal = 720001")
                          .asText()
                          .c_str();
  EXPECT_EQ(Textos(carga.pages[0], "ppLabelPeriodo"), QStringList{"Período: " + dia + " a " + dia});
  EXPECT_EQ(Textos(carga, "ppDBText11"), (QStringList{"1 - FUNDO", "2", "4 - PORTA"}));
  EXPECT_EQ(Textos(carga, "ppDBTextCliente"), (QStringList{"RECEITA BOA", "SÃO BENTO", "RECEITA BOA"}));
  EXPECT_EQ(Textos(carga, "ppDBTextNota"), (QStringList{"7201", "7202", "7204"}));
  QStringList codigos;
  for (int i = 1; i <= 27; ++i) codigos << QString::number(7300 + i);
  codigos << "7301" << "7302" << "7210";
  EXPECT_EQ(Textos(carga, "ppDBTextCodigo"), codigos);
  const QStringList quantidades = Textos(carga, "ppDBTextQuantidade");
  ASSERT_EQ(quantidades.size(), 30);
  // Cuts sold by weight show the kilos ordered; by the box, the boxes; the kit, what its lot weighs.
  EXPECT_EQ(quantidades[0], "10");
  EXPECT_EQ(quantidades[1], "10");
  EXPECT_EQ(quantidades[29], "10");
  EXPECT_TRUE(Textos(carga, "ppDBTextUnidade").contains("CX"));
  // The boxes and pieces of the load summed per embarkation place, with the load's observation.
  EXPECT_FALSE(Textos(carga, "ppSubReportCaixasQtdeTotal").isEmpty());
  EXPECT_TRUE(Textos(carga, "ppDBMemo1").contains("Carregar resfriados por último."));
  EXPECT_EQ(Scalar("select count(*) from tavro.clausula_in where chave = 0").asInt(), 1);
  for (int i = 0; i < carga.PageCount(); ++i)
    ui::testing::keep(rpt::RenderPageImage(carga, i, 96), QStringLiteral("nativo_romaneio_carregamento_%1").arg(i + 1));
}

}  // namespace
