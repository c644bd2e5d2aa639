// "Comprovantes" of the in-process manager as a user takes it: the receipts dialog with all
// four boxes over the demo's NF-e of 27 items (three receipt pages), the stub list, the
// driver's stub control and the loading list previewed; a document out of A and C refused.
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
};

// The demo's NF-e of 27 items on load 7201 of the components company.
constexpr int kNota27 = 720001;

TEST_F(ComprovanteTest, AllFourBoxesGiveThreeReceiptPagesAndTheThreeListsAndTypingIsRefused) {
  std::vector<rpt::Document> previas;
  bool dialogo = false;
  Gerencia(kNota27, [&](TF_eDoc_Nativo& f) {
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
  EXPECT_EQ(Textos(ultima, "ppDBTit_NUMERO_TITULO"), (QStringList{"7201/1", "7201/2"}));
  // The customer's and the load's particulars on each page.
  EXPECT_EQ(Texto(recibo.pages[0], "ppDBFone").toStdString(), "Fone:(67) 3321-0001 / (67) 3321-0002");
  EXPECT_EQ(Texto(recibo.pages[0], "ppDBMotorista").toStdString(), "7201 - JOÃO BATISTA MOTORISTA");
  EXPECT_EQ(Texto(recibo.pages[0], "ppDBPlaca").toStdString(), "QAB7D21");
  for (int i = 0; i < recibo.PageCount(); ++i)
    ui::testing::keep(rpt::RenderPageImage(recibo, i, 96), QStringLiteral("nativo_comprovante_%1").arg(i + 1));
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

}  // namespace
