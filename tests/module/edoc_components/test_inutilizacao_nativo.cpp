// The number-voiding dialog of a company that sends through the components, opened from that
// company's components manager while the user is logged in to another company, against the fake
// tax authority.

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "NativoFixture.h"
#include "module/edoc_components/U_eDoc_Nativo.h"
#include "module/edoc_control/U_Inutilizacao_eDoc.h"
#include "module/incoming_invoices/U_NotasEntrada.h"
#include "support/FakeEdocServer.h"
#include "platform/data/DBTables.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/DBCtrls.h"

namespace {

using ui::testing::ModalScript;

// Both locals are static, so the key material is generated once, on the first call, and the
// directory it was generated in lasts until the process ends.
const fakesefaz::Pki& PkiInutilizacao() {
  static QTemporaryDir dir;
  static const fakesefaz::Pki p = fakesefaz::GerarPki(dir.path(), QStringLiteral("12345678000195"), QStringLiteral("segredo-inut"));
  return p;
}

class InutilizacaoNativoTest : public nativotest::NativoBase {
protected:
  const fakesefaz::Pki& Certificados() const override { return PkiInutilizacao(); }
  void SetUp() override {
    NativoBase::SetUp();
    // These are the same digits the certificate was generated with, punctuated here; the request
    // is later expected to carry them bare, as 12345678000195.
    Exec("update tavro_fis.empresa set cgc = '12.345.678/0001-95' where codigo_empresa = 2");
  }
};

// Logged in to company 1 (document server), the browse on company 2, "e&Doc", "Inutiliza": the
// dialog lists company 2's ranges, company 2's component voids with company 2's CNPJ, the box
// is the authority's answer and the row is company 2's with the reply XML, only on 102. Nothing
// reaches the document server.
TEST_F(InutilizacaoNativoTest, TheComponentsVoidingStoresProtocolAndXmlOnlyOn102) {
  tavrotest::FakeEdocServer servidor;
  // Company 1 points at a live fake, so a voiding wrongly sent through the logged-in company's
  // server would be recorded there and fail the last check.
  Exec("update tavro_nfe.parametros set edoc_porta = '" + std::to_string(servidor.Porta()) + "' where codigo_empresa = 1");
  Exec("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(1); END;");
  const struct {
    const char* nome;
    const char* codigo;
    const char* caixa;
    bool grava;
  } casos[] = {{"homologada", "102", "^102 - Inutilizacao de numero homologado$", true},
               {"recusada", "206", "^206 - ", false}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    sefaz->Roteiro("NFeInutilizacao4", {c.codigo});
    // Counted again in each pass because the row stored by the first case is still there in the
    // second. Starting from n rows, the first pass must end at n + 1, and the second starts and
    // ends at n + 1.
    const auto antes = Scalar("select count(*) from tavro_mat.inutilizacao_nfe where codigo_empresa = 2").asInt();
    const auto listadas = Scalar("select count(*) from tavro_mat.inutilizacao_nfe where codigo_empresa = 2 and "
                                 "numero_protocolo is not null").asInt();
    TF_NotasEntrada& b = Navegacao();
    ASSERT_TRUE(b.qryGrid->Locate("SEQUENCIAL_NOTA_ENTRADA", 23));
    bool aberto = false;
    // The handlers are queued before the clicks that open their forms, because a modal form holds
    // the click until it closes. The inner one is pushed from inside the outer one, just before
    // btnInutiliza needs it.
    ModalScript::push("F_eDoc_Nativo", [&](TForm& form) {
      auto& f = static_cast<TF_eDoc_Nativo&>(form);
      ModalScript::push("F_Inutilizacao_eDoc", [&](TForm& tela) {
        auto& d = static_cast<TF_Inutilizacao_eDoc&>(tela);
        aberto = true;
        EXPECT_EQ(d.Q_Inutilizacoes->RecordCount(), listadas) << "company 2's ranges";
        for (auto [e, t] : {std::pair{d.edtSerie, "1"}, {d.edtFaixaInicial, "9301"}, {d.edtFaixaFinal, "9303"},
                            {d.edtMotivo, "Numeracao pulada no faturamento"}}) {
          ui::testing::typeInto(*e, QString::fromUtf8(t));
          // Tab leaves each field the way a user would, before the next one is typed and the
          // dialog is saved.
          ui::testing::pressKey(*e, Qt::Key_Tab);
        }
        if (c.grava) EXPECT_FALSE(ui::testing::picture(tela, "inutilizacao-nativo-empresa-2").isNull());
        ui::testing::click(*d.B_Grava);
        return mrOk;
      });
      ui::testing::click(*f.btnInutiliza);
      return mrOk;
    });
    // The confirmation and the authority's answer are both registered before the click on BtneDoc,
    // since the whole exchange runs inside it.
    ui.expectBox("Deseja realmente Inutilizar essa faixa de numeração?", mrYes);
    ui.expectBox(QRegularExpression(QString::fromUtf8(c.caixa)), mrOk);
    ui::testing::click(*b.BtneDoc);
    QCoreApplication::processEvents();
    b.Close();
    QCoreApplication::processEvents();
    // The checks on the dialog sit in its handler, so without this flag a dialog that never opened
    // would skip them unnoticed.
    EXPECT_TRUE(aberto);
    EXPECT_EQ(Scalar("select count(*) from tavro_mat.inutilizacao_nfe where codigo_empresa = 2").asInt(), antes + (c.grava ? 1 : 0));
  }
  const auto chamadas = sefaz->Chamadas();
  int inutilizacoes = 0;
  for (const auto& ch : chamadas)
    if (ch.servico == "NFeInutilizacao4") {
      ++inutilizacoes;
      EXPECT_EQ(ch.esquema, "") << ch.esquema;
      EXPECT_NE(ch.corpo.find("<nNFIni>9301</nNFIni>"), std::string::npos);
      EXPECT_NE(ch.corpo.find("<CNPJ>12345678000195</CNPJ>"), std::string::npos) << ch.corpo;
    }
  // One call per case: the refused range must reach the authority too. The count also keeps the
  // loop above from passing with no calls to look at.
  EXPECT_EQ(inutilizacoes, 2);
  // Both cases send range 9301 to 9303, yet exactly one row may hold a protocol and the 102 reply.
  EXPECT_EQ(Scalar("select count(*) from tavro_mat.inutilizacao_nfe where codigo_empresa = 2 and numero_inicial = 9301 and "
                   "numero_protocolo is not null and xml like '%<cStat>102</cStat>%'")
                .asInt(),
            1);
  // A row saved under the logged-in company 1 instead of company 2 would show up here.
  EXPECT_EQ(Scalar("select count(*) from tavro_mat.inutilizacao_nfe where numero_inicial = 9301 and codigo_empresa <> 2").asInt(), 0);
  EXPECT_TRUE(servidor.Pedidos().empty()) << "nothing went to the document server";
}

}  // namespace
