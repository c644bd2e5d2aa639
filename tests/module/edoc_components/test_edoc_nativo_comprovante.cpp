// "Comprovantes" of the in-process manager as a user takes it: the receipts dialog with all
// four boxes over an NF-e of 27 items (three receipt pages), the stub list, the driver's stub
// control and the loading list previewed; a document out of A and C refused.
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
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"

namespace {

using ui::testing::ModalScript;

const fakesefaz::Pki& Pki() {
  static QTemporaryDir dir;
  static const fakesefaz::Pki p = fakesefaz::GerarPki(dir.path(), QStringLiteral("12345678000195"), QStringLiteral("cmp-A1#1"));
  return p;
}

class ComprovanteTest : public nativotest::NativoBase {
protected:
  const fakesefaz::Pki& Certificados() const override { return Pki(); }
  void Itens(int id, int quantos) {
    for (int i = 1; i <= quantos; ++i)
      Exec("insert into tavro_nfe.item_nota (id_item_nota, id_nota_fiscal, numero_item, codigo_produto, descricao, "
           "unidade_comercial, quantidade_comercial, valor_unitario_comercial, valor_total) values (" +
           std::to_string(id * 100 + i) + ", " + std::to_string(id) + ", " + std::to_string(i) + ", '" +
           std::to_string(1000 + i) + "', 'Corte bovino " + std::to_string(i) + "', '" + (i % 2 ? "KG" : "CX") +
           "', 10, 12.5, 125)");
  }
  static QString Texto(const rpt::Page& p, const char* nome) {
    const rpt::Item* i = p.Find(QString::fromLatin1(nome));
    return i ? i->text : QStringLiteral("<ausente>");
  }
};

TEST_F(ComprovanteTest, AllFourBoxesGiveThreeReceiptPagesAndTheThreeListsAndTypingIsRefused) {
  Exec("update tavro_nfe.nota_fiscal set cnpj_cpf_dest = '11222333000181', sequencial_romaneio = 2 where id_nota_fiscal = 9001");
  Itens(9001, 27);
  std::vector<rpt::Document> previas;
  bool dialogo = false;
  Gerencia(9001, [&](TF_eDoc_Nativo& f) {
    ASSERT_TRUE(f.btnComprovante->Visible());
    ModalScript::push("F_eDoc_Impressao_Comprovantes", [&](TForm& form) {
      auto& d = static_cast<TF_eDoc_Impressao_Comprovantes&>(form);
      dialogo = true;
      for (TCheckBox* cb : {d.cbxComprovanteEntrega, d.cbxRelacaoCanhotos, d.cbxControleCanhoto, d.cbxRomaneioExpedicao})
        if (!cb->Checked()) ui::testing::click(*cb);
      ui::testing::click(*d.B_Visualiza);
      return mrNone;
    });
    // The previews of the receipt, the stub list and the stub control; the loading list finds
    // no shipping list of that day loaded and says so.
    ui.expectBox("ATENÇÃO: É necessário selecionar o(s) romaneio(s) !", mrOk);
    for (int i = 0; i < 3; ++i)
      ModalScript::push([&previas](TForm& form) {
        if (auto* p = dynamic_cast<TF_Preview*>(&form)) {
          p->ppViewer1->RenderPages();
          previas.push_back(p->ppViewer1->Document() ? *p->ppViewer1->Document() : rpt::Document{});
        }
        return mrOk;
      });
    ui::testing::click(*f.btnComprovante);
    QStringList log;
    for (int i = 0; i < f.RichProgresso->Lines()->Count(); ++i) log << f.RichProgresso->Lines()->Strings(i);
    EXPECT_EQ(ModalScript::pendingCount(), 0) << log.join("\n").toStdString();
  });
  ASSERT_TRUE(dialogo);
  ASSERT_EQ(previas.size(), 3u) << "receipt, stub list, stub control";
  const rpt::Document& recibo = previas[0];
  ASSERT_EQ(recibo.PageCount(), 3);
  const size_t linhas[] = {13, 13, 1};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const rpt::Page& p = recibo.pages[size_t(i)];
    EXPECT_EQ(p.ItemsOf("ppDetailBand10").size() / 9, linhas[i]);  // eight fields and the rule a line
    EXPECT_EQ(Texto(p, "lblPagina").toStdString(), QStringLiteral("%1/3").arg(i + 1).toStdString());
    EXPECT_EQ(Texto(p, "lblVia").toStdString(), "1a. Via");
    EXPECT_EQ(p.Find("lblContinua") != nullptr, i < 2);
    EXPECT_EQ(p.Find("lblTotalValor") != nullptr, i == 2);
  }
  const rpt::Page& ultima = recibo.pages[2];
  EXPECT_EQ(Texto(ultima, "lblTotalItens").toStdString(), "27");
  EXPECT_EQ(Texto(ultima, "lblTotalValor").toStdString(), "3.375,00");
  EXPECT_EQ(Texto(ultima, "lblTotalPeso").toStdString(), "140");
  EXPECT_EQ(Texto(ultima, "lblTotalVolumes").toStdString(), "130");
  EXPECT_EQ(Texto(ultima, "dados_recibo").toStdString(),
            "Recebemos de Cliente Demonstração (11222333000181) a importância de R$    3.375,00");
  for (int i = 0; i < recibo.PageCount(); ++i)
    ui::testing::keep(rpt::RenderPageImage(recibo, i, 96), QStringLiteral("nativo_comprovante_%1").arg(i + 1));
  // The stub list of the selection, then the driver's stub control.
  const rpt::Document& canhotos = previas[1];
  ASSERT_EQ(canhotos.PageCount(), 1);
  EXPECT_EQ(canhotos.pages[0].ItemsOf("codBarra").size(), 1u);
  ui::testing::keep(rpt::RenderPageImage(canhotos, 0, 96), "nativo_canhotos");
  EXPECT_EQ(Scalar("select count(*) from tavro.clausula_in where chave = 12 and numero = 2").asInt(), 1);

  // A document in typing issued with validity: the Part's two lines, nothing printed.
  Exec("update tavro_nfe.nota_fiscal set situacao = 'D' where id_nota_fiscal = 9001");
  ui.expectBox("Os Documentos 4711 não serão impressos pois não se encontram Autorizados, Cancelados ou Denegados!"
               "\rOS outros Documentos Selecionados foram impressos!",
               mrOk);
  Gerencia(9001, [&](TF_eDoc_Nativo& f) { ui::testing::click(*f.btnComprovante); });
  EXPECT_EQ(ui.script().pendingCount(), 0);
}

}  // namespace
