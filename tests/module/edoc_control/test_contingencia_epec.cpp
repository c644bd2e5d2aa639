// The EPEC contingency dialog from the document-server manager's red strip: the "M" company's
// NF-e left in EPEC, resolved through the manager against the scripted server.

#include <gtest/gtest.h>

#include "module/edoc_control/U_eDocContingenciaEPEC.h"
#include "module/edoc_server/envio_fixture.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/DBGrids.h"

namespace {

class ContingenciaEpecTest : public EnvioTest {
protected:
  void SetUp() override {
    EnvioTest::SetUp();
    Exec("update tavro_nfe.parametros set ativa_controle_epec = 1, controle_epec_intervalo = 5 where codigo_empresa = 1");
    for (int n = 0; n < 2; ++n) {
      Exec("update tavro_nfe.nota_fiscal set situacao = 'P', forma_emissao = 4, chave_acesso = '" + Chave(n, '4') +
           "' where id_nota_fiscal = " + std::to_string(ids[n]));
      servidor.Responder("GET", "/ManagerAPIWeb/nfe/consulta?limite=1&Campos=nprotenvio,chave,cstat,motivo,situacao,envemail,"
                         "email,dtCancelamento,dtAutorizacao,numero,serie,nprotcanc&Filtro=chave=" + Chave(n, '4'),
                         {Linha(n, "AUTORIZADA", "Autorizado o uso da NF-e", "<![CDATA[<nfeProc/>]]>", '4')});
    }
  }
  static QStringList Linhas(TRichEdit* r) {
    QStringList l;
    for (int i = 0; i < r->Lines()->Count(); ++i) l << r->Lines()->Strings(i);
    return l;
  }
};

TEST_F(ContingenciaEpecTest, TheStripsButtonResolvesTheTickedEpecNFeThroughTheManager) {
  Ordem([&](TF_eDoc& f) {
    EXPECT_EQ(f.lblTextoDocumentosPendentes->Caption(),
              QStringLiteral("Documentos em Contingência não Autorizados: 2 (Transmitir)"));
    ModalScript::push("F_eDocContingenciaEPEC", [&](TForm& tela) {
      auto& d = static_cast<TF_eDocContingenciaEPEC&>(tela);
      EXPECT_EQ(d.Q_Nota->RecordCount(), 2);
      EXPECT_EQ(d.lblEnviados->Caption(), QStringLiteral("Documentos Enviados: 0 / 2"));
      EXPECT_EQ(d.lblComErro->Caption(), QStringLiteral("Com Erro: 2"));
      Png(tela, "epec-antes");
      ui::testing::click(*d.B_Grava);
      // Both stay listed, now authorised; the counters never pass the total.
      EXPECT_EQ(d.Q_Nota->RecordCount(), 2);
      EXPECT_EQ(d.lblAutorizados->Caption(), QStringLiteral("Autorizados: 2"));
      EXPECT_GT(d.qtdEnvio, 0);
      EXPECT_LE(d.qtdEnvio, 2);
      EXPECT_TRUE(d.lblEnviados->Caption().endsWith(QStringLiteral(" / 2"))) << d.lblEnviados->Caption().toStdString();
      const QStringList log = Linhas(d.RichProgresso);
      EXPECT_EQ(log.last(), QStringLiteral("Processo Concluído"));
      EXPECT_EQ(log, Log(*F_eDoc) << QStringLiteral("Processo Concluído"));
      Png(tela, "epec-depois");
      return mrOk;
    });
    ui::testing::click(*f.btnContingencia);
  });
  EXPECT_EQ(Situacao(0), "A");
  EXPECT_EQ(Situacao(1), "A");
  EXPECT_EQ(Situacao(2), "D");
}

TEST_F(ContingenciaEpecTest, InContingencyTheButtonOnlyWarns) {
  ui.expectBox("A forma de emissão deve estar no Modo Normal para realizar as transmissões. Por Favor Verifique", mrOk);
  Ordem([&](TF_eDoc& f) {
    // The strip was shown in the normal mode; the mode box now reads EPEC.
    f.comboModo->SetItemIndex(3);
    ASSERT_EQ(f.obterFormaEmissao().codigo, 4);
    ui::testing::click(*f.btnContingencia);
  });
  EXPECT_EQ(Situacao(0), "P");
  EXPECT_EQ(Situacao(1), "P");
}

TEST_F(ContingenciaEpecTest, ARunForACompanyWhoseManagerIsNotOpenSendsNothing) {
  // The components company's EPEC NF-e, listed by the dialog opened with no manager at all.
  Exec("update tavro_nfe.nota_fiscal set codigo_empresa = (select min(codigo_empresa) from tavro_nfe.parametros where "
       "mensageiro <> 'M') where id_nota_fiscal = " + std::to_string(ids[0]));
  Exec("update tavro_nfe.nota_fiscal set forma_emissao = 1 where id_nota_fiscal = " + std::to_string(ids[1]));
  const auto antes = servidor.Pedidos().size();
  TF_eDocContingenciaEPEC d;
  ModalScript::push("F_eDocContingenciaEPEC", [&](TForm&) {
    ui::testing::click(*d.B_Grava);
    const QStringList log = Linhas(d.RichProgresso);
    EXPECT_EQ(log.size(), 1);
    EXPECT_TRUE(log.value(0).contains(QStringLiteral("não está aberto"))) << log.join("\n").toStdString();
    EXPECT_EQ(d.RichProgresso->LineColor(0), clRed);
    return mrOk;
  });
  d.ShowModal();
  EXPECT_EQ(servidor.Pedidos().size(), antes);
  EXPECT_EQ(Situacao(0), "P");
}

}  // namespace
