// The number-voiding dialog of a company that sends through the components, opened with no
// components manager on screen, against the fake tax authority.

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "NativoFixture.h"
#include "module/edoc_control/U_Inutilizacao_eDoc.h"
#include "platform/data/DBTables.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/DBCtrls.h"

namespace {

using ui::testing::ModalScript;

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
    Exec("update tavro_fis.empresa set cgc = '12.345.678/0001-95' where codigo_empresa = 2");
  }
};

TEST_F(InutilizacaoNativoTest, TheComponentsVoidingStoresProtocolAndXmlOnlyOn102) {
  ASSERT_EQ(F_eDoc_Nativo, nullptr);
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
    const auto antes = Scalar("select count(*) from tavro_mat.inutilizacao_nfe where codigo_empresa = 2").asInt();
    TF_Inutilizacao_eDoc d;
    d.setarTipoInutilizacao(0);
    ModalScript::push("F_Inutilizacao_eDoc", [&](TForm&) {
      for (auto [e, t] : {std::pair{d.edtSerie, "1"}, {d.edtFaixaInicial, "3201"}, {d.edtFaixaFinal, "3203"},
                          {d.edtMotivo, "Numeracao pulada no faturamento"}}) {
        ui::testing::typeInto(*e, QString::fromUtf8(t));
        ui::testing::pressKey(*e, Qt::Key_Tab);
      }
      ui::testing::click(*d.B_Grava);
      return mrOk;
    });
    ui.expectBox("Deseja realmente Inutilizar essa faixa de numeração?", mrYes);
    ui.expectBox(QRegularExpression(QString::fromUtf8(c.caixa)), mrOk);
    d.ShowModal();
    EXPECT_EQ(Scalar("select count(*) from tavro_mat.inutilizacao_nfe where codigo_empresa = 2").asInt(), antes + (c.grava ? 1 : 0));
  }
  const auto chamadas = sefaz->Chamadas();
  int inutilizacoes = 0;
  for (const auto& ch : chamadas)
    if (ch.servico == "NFeInutilizacao4") {
      ++inutilizacoes;
      EXPECT_EQ(ch.esquema, "") << ch.esquema;
      EXPECT_NE(ch.corpo.find("<nNFIni>3201</nNFIni>"), std::string::npos);
    }
  EXPECT_EQ(inutilizacoes, 2);
  EXPECT_EQ(Scalar("select count(*) from tavro_mat.inutilizacao_nfe where codigo_empresa = 2 and numero_inicial = 3201 and "
                   "numero_protocolo is not null and xml like '%<cStat>102</cStat>%'")
                .asInt(),
            1);
  EXPECT_EQ(F_eDoc_Nativo, nullptr);
}

}  // namespace
