// What the run refuses before a nosso número is used, a placeholder query that fails, and the
// run with the in-process manager on screen.
#include <QTemporaryDir>

#include "module/edoc_components/U_eDoc_Nativo.h"
#include "module/edoc_control/U_ConfiguracaoComponentes.h"
#include "platform/ui/ComCtrls.h"
#include "tests/module/bank_slips/EmissaoFixture.h"

namespace {

using emissaotest::EmissaoExecucao;

// Adds to the common run fixture what these tests share: a way to read a failure as text, a
// temporary folder for component settings and the removal of the global manager form.
class EmissaoReparos : public EmissaoExecucao {
 protected:
  void TearDown() override {
    // The form is held in a global, so it must go before the next test, which would otherwise
    // start with the manager present. Deleting null is harmless for tests that never create it.
    delete F_eDoc_Nativo;
    F_eDoc_Nativo = nullptr;
    EmissaoExecucao::TearDown();
  }
  // Turns the outcome of a call into one comparable text: "abort" for EAbort, the message for
  // another Exception, and an empty string when nothing is thrown. EAbort has its own handler
  // first, so a silent abort is not mistaken for an error with a message.
  QString Erro(std::function<void()> f) {
    try {
      f();
    } catch (const EAbort&) {
      return "abort";
    } catch (const Exception& e) {
      return e.Message();
    }
    return {};
  }
  QTemporaryDir pastaComponentes;
};

// A refusal must leave no trace: the number counter does not move, the title gets no bank number
// and no slip row is stored. The two cases watch different counters, the bank's for title 15 and
// the account's for title 2.
TEST_F(EmissaoReparos, WhatWouldRefuseTheSlipIsCheckedBeforeTheDraw) {
  struct Caso {
    const char* nome;
    std::vector<std::string> preparo;
    int titulo;
    std::string contador;  // the counter the draw would move
    const char* erro;
  } casos[] = {
      {"an amount beyond the bar code", {}, 15, "SELECT NUMERO_BOLETO FROM TAVRO_FIN.BANCO WHERE CODIGO_BANCO = 341",
       "O valor do título DM5015/1 (R$ 100.000.000,00) ultrapassa o limite do código de barras do boleto (R$ 99.999.999,99)."},
      {"a beneficiary code that is no number",
       {"UPDATE TAVRO_FIN.CONTA_CORRENTE SET CODIGO_EMPRESA_BANCO = '12A456' WHERE SEQUENCIAL_CONTA_CORRENTE = 102"}, 2,
       "SELECT NUMERO_BOLETO FROM TAVRO_FIN.CONTA_CORRENTE WHERE SEQUENCIAL_CONTA_CORRENTE = 102",
       "O código do cedente \"12A456\" da conta corrente 20102-5 não é um número. Corrija o cadastro da conta antes de gerar "
       "o boleto."},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // Opened before the preparation statements so that the rollback at the end of the round also
    // undoes the altered beneficiary code.
    db->startTransaction();
    for (const auto& s : c.preparo) Exec(s);
    // Read after the preparation and before the call, so any difference later can only come from
    // the run.
    const std::string antes = Texto(c.contador);
    Lista(10, {c.titulo});
    EXPECT_EQ(Erro([&] { form->GerarBoleto("M", "I", 0, Date(), "", false, false, false, false); }), QString::fromUtf8(c.erro));
    EXPECT_EQ(Texto(c.contador), antes);
    // NVL turns a missing bank number into "-", so "-|0" stands for no number on the title and no
    // slip.
    EXPECT_EQ(Texto("SELECT NVL(NUMERO_TITULO_BANCO, '-') || '|' || (SELECT COUNT(*) FROM TAVRO_FIN.TITULO_RECEBER_BOLETO B "
                    "WHERE B.SEQUENCIAL_TITULO_RECEBER = T.SEQUENCIAL_TITULO_RECEBER) FROM TAVRO_FIN.TITULO_RECEBER T "
                    "WHERE SEQUENCIAL_TITULO_RECEBER = " + std::to_string(c.titulo)),
              "-|0");
    db->rollback();
  }
}

// The accepted side of the two refusals. Title 15 passes once its amount is one centavo lower, and
// an empty beneficiary code is taken as zeros although "12A456" is rejected.
TEST_F(EmissaoReparos, TheLargestAmountAndAnEmptyBeneficiaryCodeStillGiveTheirSlips) {
  Exec("UPDATE TAVRO_FIN.TITULO_RECEBER SET VALOR = 99999999.99 WHERE SEQUENCIAL_TITULO_RECEBER = 15");
  Lista(10, {15});
  ASSERT_TRUE(form->GerarBoleto("M", "I", 0, Date(), "", false, false, false, false));
  const QString codigo = form->gbBoleto->CodigoBarra()->Codigo;
  EXPECT_EQ(codigo.size(), 44);
  // The bar code holds the amount in centavos in ten digits from the tenth position. 99999999.99
  // fills them with nines; one centavo more would need an eleventh digit.
  EXPECT_EQ(codigo.mid(9, 10), "9999999999");
  // The typed line is stored with its separators: 47 digits, three dots and four spaces make 54
  // characters.
  EXPECT_EQ(Texto("SELECT LENGTH(LINHA_DIGITAVEL_BOLETO) FROM TAVRO_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = 15"),
            "54");
  // Bank 707's account has no beneficiary code: it reads as 0.
  NovoForm();
  Lista(10, {16});
  ASSERT_TRUE(form->GerarBoleto("M", "I", 0, Date(), "", false, false, false, false));
  EXPECT_EQ(form->gbBoleto->Cedente.CodigoCedente, "000000000");
  EXPECT_EQ(Texto("SELECT COUNT(*) FROM TAVRO_FIN.TITULO_RECEBER_BOLETO WHERE SEQUENCIAL_TITULO_RECEBER = 16"), "1");
}

TEST_F(EmissaoReparos, AFailingPlaceholderQueryKeepsThePlaceholders) {
  // The hook sees the text of each statement and throws only for the one with this column list, so
  // the remaining queries of the run work normally.
  db->setFaultHook([](const std::string& sql, int64_t) {
    if (QString::fromStdString(sql).contains("T.CODIGO_CLIENTE, T.CODIGO_REPRESENTANTE"))
      throw sqlengine::Error(20001, "Falha provocada");
  });
  Lista(10, {1});
  EXPECT_TRUE(form->GerarBoleto("M", "I", 0, Date(), "", true, false, false, false));
  db->setFaultHook(nullptr);
  EXPECT_EQ(Texto("SELECT LINHA_INSTRUCAO_1 || '|' || LINHA_INSTRUCAO_2 FROM TAVRO_FIN.TITULO_RECEBER_BOLETO "
                  "WHERE SEQUENCIAL_TITULO_RECEBER = 1 ORDER BY ID_TITULO_RECEBER_BOLETO DESC"),
            "Cliente <codigo cliente>.|Referente à NF <numero nota>.");
}

TEST_F(EmissaoReparos, TheInProcessManagerOnScreenDecidesOriginAndVariant) {
  DefinirPastaConfiguracaoComponentes(pastaComponentes.path());
  F_eDoc_Nativo = new TF_eDoc_Nativo(Application);
  F_eDoc_Nativo->Show();
  // Its NFS-e page with a view: origin "M" over the titles of key 10 (title 9 has no bank and
  // no invoice, so the second variant finds nothing).
  F_eDoc_Nativo->TabSheetNFe->SetTabVisible(false);
  F_eDoc_Nativo->TabSheetNFSe->SetTabVisible(true);
  // The two keys hold different titles, so the outcome depends on which key the run reads.
  Lista(9, {1});
  Exec("INSERT INTO TAVRO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (10, 9)");
  EXPECT_THROW(form->GerenciarGeracaoBoleto(opVisualizar, false, false, false), EAbort);
  EXPECT_EQ(Caixas(), std::vector<QString>{QString::fromUtf8("Não há boletos a serem impressos!")});
  EXPECT_TRUE(form->Q_Impressao_Boleto_Laser->SQL().Text().contains("/*CRITERIO-00(I)*/"));

  // Its NF-e page: origin "A" and the second variant, which takes bank 707's operation and
  // beneficiary code from the charging parameters.
  F_eDoc_Nativo->TabSheetNFSe->SetTabVisible(false);
  F_eDoc_Nativo->TabSheetNFe->SetTabVisible(true);
  // These values differ from each other so that the final comparison shows where each one goes:
  // 4321 is filled to nine digits, 5 becomes the check digit and 7788 ends up as CodigoConvenio.
  Exec("INSERT INTO TAVRO_FIN.PARAMETROS_COBRANCA (CODIGO_EMPRESA, SEQUENCIAL_CONTA, ID_ESPECIE_COBRANCA, CODIGO_OPERACAO, "
       "CODIGO_CEDENTE, DIGITO_CEDENTE) VALUES (1, 112, 1, '7788', '4321', '5')");
  NovoForm();
  // The notice from the first half would otherwise still be in the list compared below.
  boxes.shown.clear();
  Lista(9, {7});
  EXPECT_TRUE(form->GerenciarGeracaoBoleto(opVisualizar, false, false, false));
  // The demo's account 112 is under homologation.
  EXPECT_EQ(Caixas(), std::vector<QString>{emissaotest::kEmHomologacao});
  EXPECT_TRUE(form->Q_Impressao_Boleto_Laser->SQL().Text().contains("PC.CODIGO_OPERACAO OPERACAO_DAYCOVAL"));
  EXPECT_EQ(form->gbBoleto->Cedente.CodigoCedente + "|" + form->gbBoleto->Cedente.DigitoCodigoCedente + "|" +
                form->gbBoleto->Cedente.CodigoConvenio,
            "000004321|5|7788");
}

}  // namespace
