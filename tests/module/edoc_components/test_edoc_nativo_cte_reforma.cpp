// The CT-e's IBS/CBS group under the tax reform: written from the CT-e's values only when the
// reform applies on its issue day, with its optional parts by their values, and sent inside the
// signed CT-e the authority authorises.
#include <gtest/gtest.h>

#include <string>

#include "module/edoc_components/CTeFixture.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Buttons.h"
#include "platform/vendor/Componentes.h"
#include "platform/vendor/Esquema.h"

namespace {

using ctetest::CTeNativoTest;

// The demo 7301 (issued 15/01/2026, the reform from 01/01/2026) changed by one case and put back.
TEST_F(CTeNativoTest, TheReformGroupIsWrittenOnlyUnderTheReformAndItsPartsByTheirValues) {
  const struct {
    const char* caso;
    std::string muda, volta;
    bool grupo, diferimento, regular;
  } casos[] = {
      {"dated after the start", "", "", true, true, true},
      {"dated 31/12/2025", "update tavro_fis.cte set data_emissao = data_emissao - 15 where id_cte = 731001",
       "update tavro_fis.cte set data_emissao = data_emissao + 15 where id_cte = 731001", false, false, false},
      {"the function raises", "update tavro.config_tavro set inicio_reforma_tributaria = 'nunca'",
       "update tavro.config_tavro set inicio_reforma_tributaria = '01/01/2026'", false, false, false},
      {"deferral 0", "update tavro_fis.cte set perc_diferimento_ibs_uf = 0 where id_cte = 731001",
       "update tavro_fis.cte set perc_diferimento_ibs_uf = 10 where id_cte = 731001", true, false, true},
      {"ind_gtribregular 0", "update tavro_fis.cte set ind_gtribregular = 0 where id_cte = 731001",
       "update tavro_fis.cte set ind_gtribregular = 1 where id_cte = 731001", true, true, false},
  };
  GerenciaCTe({731001}, [&](TF_eDoc_Nativo& f) {
    for (const auto& c : casos) {
      SCOPED_TRACE(c.caso);
      if (!c.muda.empty()) Exec(c.muda);
      TCTe cte;
      cte.id_cte = 731001;
      cte.chave_acesso = Chave(731001);
      f.gerarTX2CTe(cte);
      const QStringList linhas = cte.CTe->ToQStringList();
      if (!c.volta.empty()) Exec(c.volta);
      const QString texto = linhas.join(QStringLiteral("\r\n"));
      EXPECT_EQ(linhas.contains("CST_1580=000"), c.grupo) << texto.toStdString();
      EXPECT_EQ(linhas.contains("vTotDFe_1621=4544.55"), c.grupo);
      EXPECT_EQ(linhas.contains("vCBS_1604=40.50"), c.grupo);
      EXPECT_EQ(linhas.contains("pDif_1584=10.0000") && linhas.contains("vDif_1585=0.45"), c.diferimento);
      EXPECT_EQ(linhas.contains("CSTReg_1605=000") && linhas.contains("vTribRegCBS_1612=40.50"), c.regular);
      // Neither the returned tax nor a rate reduction is above 0 on this CT-e.
      EXPECT_FALSE(texto.contains("vDevTrib_") || texto.contains("pRedAliq_") || texto.contains("pAliqEfet_"));
      EXPECT_EQ(Cte(731001, "arquivo_tx2").contains("CST_1580="), c.grupo);
      // Whatever its parts, the CT-e the component makes of it passes the published schema.
      const QByteArray assinado =
          f.spdCTe->AssinarCT(f.spdCTe->GerarXMLporTX2(QStringLiteral("Formato=tx2\r\n") + texto)).toUtf8();
      for (const auto& falha : vendor::esquema::Verificar(assinado, QStringLiteral("cte_v4.00.xsd")))
        ADD_FAILURE() << (falha.caminho + QStringLiteral(": ") + falha.mensagem).toStdString();
      EXPECT_EQ(assinado.contains("<IBSCBS><CST>000</CST><cClassTrib>000001</cClassTrib><gIBSCBS><vBC>4500.00</vBC>"),
                c.grupo);
    }
  });
}

// "Envia" on the demo's reform CT-e: its text and its authorised cteProc carry the group.
TEST_F(CTeNativoTest, EnviaSendsTheReformCTeWithItsIbsCbsGroupAndItIsAuthorised) {
  GerenciaCTe({731001}, [&](TF_eDoc_Nativo& f) { f.btnEnvia->Click(); });
  EXPECT_EQ(Cte(731001, "situacao"), "A");
  const QString tx2 = Cte(731001, "arquivo_tx2");
  EXPECT_TRUE(tx2.contains("\r\nCST_1580=000\r\ncClassTrib_1581=000001\r\nvBC_1582=4500.00\r\npIBSUF_1583=0.1000\r\n"))
      << tx2.toStdString();
  const QString xml = Cte(731001, "arquivo_cte");
  ASSERT_TRUE(xml.contains("<cteProc")) << xml.left(400).toStdString();
  EXPECT_TRUE(xml.contains("<gIBSUF><pIBSUF>0.1000</pIBSUF><gDif><pDif>10.0000</pDif><vDif>0.45</vDif></gDif>"
                           "<vIBSUF>4.05</vIBSUF></gIBSUF>"))
      << xml.toStdString();
  EXPECT_TRUE(xml.contains("<gTribRegular><CSTReg>000</CSTReg><cClassTribReg>000001</cClassTribReg>"));
  EXPECT_TRUE(xml.contains("</IBSCBS><vTotDFe>4544.55</vTotDFe></imp>"));
}

}  // namespace
