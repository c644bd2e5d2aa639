// The delivery receipt both managers print, over the demo's load 7201 of the components
// company: what each kind of invoice says (automatic, manual with and without an order, a
// composite product shown as its components) and the slaughter lots' page of its own, which
// takes the payment receipt away.
#include <gtest/gtest.h>

#include "module/edoc_control/impressao/U_eDocComprovanteEntrega.h"
#include "module/entry/test_entry_support.h"
#include "module/framework/U_TAVRO.h"
#include "platform/report/Layout.h"
#include "platform/report/Render.h"
#include "platform/ui/testing/UiTest.h"

namespace {

QStringList TextosEntrega(const rpt::Page& p, const char* nome) {
  QStringList r;
  for (const rpt::Item& i : p.items)
    if (i.name == QLatin1String(nome)) r << i.text;
  return r;
}
QString TextoEntrega(const rpt::Page& p, const char* nome) { return TextosEntrega(p, nome).value(0, QStringLiteral("<ausente>")); }

class ComprovanteEntregaTest : public entrytest::ModuleTest {
protected:
  void SetUp() override {
    ModuleTest::SetUp();
    FillDemo();
    Exec("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    Exec("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(2); END;");
    Sync();
  }
  rpt::Document Recibos(std::initializer_list<int> notas) {
    LimpaClausulaIn(1);
    for (int id : notas) InsereClausulaIn(1, id);
    return recibo.montar(13);
  }
  edocimp::ComprovanteEntrega recibo;
};

TEST_F(ComprovanteEntregaTest, EachKindOfInvoiceSaysItsAgentConditionChargeAndDriver) {
  const struct {
    int nota;
    const char *agente, *condicao, *cobranca, *motorista, *fone;
    int linhas;
  } casos[] = {
      // Automatic: from the order; the driver of the load.
      {720001, "7201 - REPRESENTAÇÕES PANTANAL LTDA", "30/60 DIAS", "BOLETO BANCÁRIO", "7201 - JOÃO BATISTA MOTORISTA",
       "Fone:(67) 3321-0001 / (67) 3321-0002", 13},
      // Manual with its order: from the order; no driver; phone and mobile of the entity.
      {720002, "7201 - REPRESENTAÇÕES PANTANAL LTDA", "30/60 DIAS", "BOLETO BANCÁRIO", "", "Fone:(67) 3422-1100 / (67) 99911-2200",
       2},
      // Manual without order: agent and condition of the invoice, charge kind of its title.
      {720003, "7201 - REPRESENTAÇÕES PANTANAL LTDA", "À VISTA", "DEPÓSITO EM CONTA", "",
       "Fone:(67) 3422-1100 / (67) 99911-2200", 2},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nota);
    const rpt::Document doc = Recibos({c.nota});
    ASSERT_GE(doc.PageCount(), 1);
    const rpt::Page& p = doc.pages[0];
    EXPECT_EQ(TextoEntrega(p, "ppDBAgente").toStdString(), c.agente);
    EXPECT_EQ(TextoEntrega(p, "ppDBCondicao").toStdString(), c.condicao);
    EXPECT_EQ(TextoEntrega(p, "ppDBEspecieCobranca").toStdString(), c.cobranca);
    EXPECT_EQ(TextosEntrega(p, "ppDBMotorista").value(0).toStdString(), c.motorista);
    EXPECT_EQ(TextoEntrega(p, "ppDBFone").toStdString(), c.fone);
    EXPECT_EQ(TextoEntrega(p, "ppDBRegiao").toStdString(), "CENTRO-OESTE");
    EXPECT_EQ(TextoEntrega(p, "ppDBPlaca").toStdString(), "QAB7D21");
    EXPECT_EQ(TextoEntrega(p, "ppDBCategoria").toStdString(), "VENDA ATACADO");
    EXPECT_EQ(TextosEntrega(p, "ppDB_PRODUTO").size(), size_t(c.linhas));
    // No slaughter lots: the payment receipt on the last page.
    EXPECT_EQ(TextosEntrega(doc.pages.back(), "ppLblRecibo"), QStringList{"RECIBO"});
  }
}

TEST_F(ComprovanteEntregaTest, KgAndOtherItemsWeighAndCountAsTheyLeft) {
  const rpt::Document doc = Recibos({720001});
  ASSERT_EQ(doc.PageCount(), 3);
  const rpt::Page& p = doc.pages[0];
  // Line 1 in KG: the invoiced quantity weighs, the shipped boxes count; line 2 in boxes: the
  // quantity counts, the shipped weight weighs.
  EXPECT_EQ(TextosEntrega(p, "ppDB_UNIDADE").mid(0, 2), (QStringList{"KG", "CX"}));
  EXPECT_EQ(TextosEntrega(p, "ppDB_VOLUMES").mid(0, 2), (QStringList{"2,00", "10,00"}));
  EXPECT_EQ(TextosEntrega(p, "ppDB_PESO").mid(0, 2), (QStringList{"10,00", "4,50"}));
  EXPECT_EQ(TextosEntrega(p, "ppDB_VALOR_TOTAL").mid(0, 2), (QStringList{"125,00", "125,00"}));
}

TEST_F(ComprovanteEntregaTest, ACompositeProductShowsItsComponentsAndTheLotsComeOnAPageOfTheirOwn) {
  const rpt::Document doc = Recibos({720004});
  ASSERT_EQ(doc.PageCount(), 2) << "the receipt, then the slaughter lots";
  const rpt::Page& p = doc.pages[0];
  EXPECT_EQ(TextosEntrega(p, "ppDB_PRODUTO"), (QStringList{"7211 - PICANHA BOVINA RESFRIADA", "7212 - FRALDINHA BOVINA RESFRIADA"}));
  EXPECT_EQ(TextosEntrega(p, "ppDB_PESO"), (QStringList{"6,00", "4,00"}));
  EXPECT_EQ(TextosEntrega(p, "ppDB_VALOR_TOTAL"), (QStringList{"300,00", "200,00"}));
  EXPECT_EQ(TextosEntrega(p, "ppDB_VALOR_UNITARIO"), (QStringList{"50,00", "50,00"}));
  EXPECT_EQ(TextoEntrega(p, "ppLblTotalValor").toStdString(), "500,00") << "the components keep the product's total";
  EXPECT_TRUE(TextosEntrega(p, "ppLblRecibo").isEmpty()) << "with slaughter lots the payment receipt is not printed";
  EXPECT_TRUE(TextosEntrega(p, "ppDBLote_ESPECIE").isEmpty());
  const rpt::Page& lotes = doc.pages[1];
  EXPECT_EQ(TextosEntrega(lotes, "ppDBLote_ESPECIE"), QStringList{"BOVINO"});
  EXPECT_EQ(TextosEntrega(lotes, "ppDBLote_SEQUENCIA_ABATE"), QStringList{"15"});
  EXPECT_EQ(TextosEntrega(lotes, "ppDBLote_VALOR_TOTAL"), QStringList{"500,00"});
  EXPECT_EQ(TextosEntrega(lotes, "ppDBLote_CLIENTE"), QStringList{"DISTRIBUIDORA RECEITA BOA LTDA"});
  EXPECT_EQ(TextosEntrega(lotes, "ppLblRastreabilidade").size(), 1u);
  const rpt::Item* logo = lotes.Find("ppImgLogoRastreabilidade");
  ASSERT_NE(logo, nullptr);
  EXPECT_FALSE(logo->picture.isEmpty()) << "the company's logo on the lots' page";
  // Loaded once for the report: a logo changed afterwards does not reach it; a report made
  // after that finds no image and prints the page without it.
  sqlengine::Binds b;
  b.set("L", sqlengine::Value::blob("not an image"));
  Exec("update tavro_fis.empresa set logotipo = :L where codigo_empresa = 2", b);
  const rpt::Document outra = Recibos({720004});
  ASSERT_EQ(outra.PageCount(), 2);
  EXPECT_EQ(outra.pages[1].Find("ppImgLogoRastreabilidade")->picture, logo->picture);
  edocimp::ComprovanteEntrega novo;
  LimpaClausulaIn(1);
  InsereClausulaIn(1, 720004);
  const rpt::Document semLogo = novo.montar(13);
  ASSERT_EQ(semLogo.PageCount(), 2);
  const rpt::Item* vazio = semLogo.pages[1].Find("ppImgLogoRastreabilidade");
  EXPECT_TRUE(!vazio || vazio->picture.isEmpty());
  EXPECT_EQ(TextosEntrega(semLogo.pages[1], "ppDBLote_ESPECIE"), QStringList{"BOVINO"});
  ui::testing::keep(rpt::RenderPageImage(doc, 0, 96), "comprovante_composicao");
  ui::testing::keep(rpt::RenderPageImage(doc, 1, 96), "comprovante_rastreabilidade");

  // Without the company's traceability the lots' page goes and the receipt comes back; the
  // components follow their own parameter.
  Exec("update tavro_ven.parametros set imp_rastreab_comprov_entrega = 0, exibe_prod_pai_composicao = 0 "
       "where codigo_empresa = 2");
  const rpt::Document sem = Recibos({720004});
  ASSERT_EQ(sem.PageCount(), 1);
  EXPECT_EQ(TextosEntrega(sem.pages[0], "ppDB_PRODUTO"), QStringList{"7210 - KIT CHURRASCO BOVINO"});
  EXPECT_EQ(TextosEntrega(sem.pages[0], "ppLblRecibo"), QStringList{"RECIBO"});
}

TEST_F(ComprovanteEntregaTest, SeveralNFeKeepTheirOrderAndTheCopyLabelCountsThePages) {
  const rpt::Document doc = Recibos({720002, 720001});
  ASSERT_EQ(doc.PageCount(), 4);
  EXPECT_EQ(TextosEntrega(doc.pages[0], "ppLblPagina"), QStringList{"Pag. 1/3"});
  EXPECT_EQ(TextosEntrega(doc.pages[3], "ppLblPagina"), QStringList{"Pag. 1/1"});
  EXPECT_EQ(TextosEntrega(doc.pages[0], "ppLblVia"), QStringList{"1a. Via"});
  for (int i = 1; i < 4; ++i) EXPECT_EQ(TextosEntrega(doc.pages[size_t(i)], "ppLblVia"), QStringList{"2a. Via"}) << i;
  EXPECT_EQ(Scalar("select count(*) from tavro.clausula_in where chave = 13 and numero in (720001, 720002)").asInt(), 2)
      << "the receipts' orders under key 13";
}

}  // namespace
