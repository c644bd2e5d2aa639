// The forms of bank 021, bank 104 and bank 399's unregistered slips: where they differ from
// the common form.
#include <gtest/gtest.h>

#include "LayoutFixture.h"
#include "module/bank_slips/gbBancos.h"
#include "platform/report/Report.h"
#include "platform/rtl/SysUtils.h"

namespace {

using namespace gblayout_teste;


// Reading the bar code also stores a new key in ChaveASBACE, so the printed labels depend on when
// the first reading happens. If neither the caller nor the line on the receipt causes an early
// one, the labels are filled with the earlier key, and the new one arrives only afterwards.
TEST(LayoutBancos, ChaveAsbaceAntesEDepoisDaLeitura) {
  RelogioFixo relogio;
  const struct {
    const char* nome;
    bool chamadorLeu;
    const char* linhaNoRecibo;
    bool chaveNova;
  } casos[] = {{"o chamador leu o código de barras", true, "", true},
               {"o preenchimento lê primeiro, sem linha no recibo", false, "", false},
               {"o preenchimento lê primeiro, com linha no recibo", false, "1", true}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    auto t = Amostra("021");
    t->ImprimeFichaRegistro = tSim;
    t->Cedente.LinhaDigitavelRecibPagador = c.linhaNoRecibo;
    // A marker that no bar code could produce, which shows in the labels whether the key was
    // replaced in time.
    t->ChaveASBACE = "ANTERIOR";
    if (c.chamadorLeu) t->CodigoBarra();
    const std::unique_ptr<TBoleto> f = Preenchido(*t);
    EXPECT_EQ(f->ClassName(), "TBoleto021");
    const QString livre = t->ChaveASBACE;  // the fill read the bar code at its end
    ASSERT_EQ(livre.size(), 25);
    // The object always ends up with the new key; only the label text differs. In the second case
    // it still reads ANTERIOR.
    const QString esperado = "CHAVE ASBACE: " + (c.chaveNova ? livre : QString("ANTERIOR"));
    for (const char* k : {"txtChaveASBACE1", "txtChaveASBACE2", "txtChaveASBACE3"}) EXPECT_EQ(f->Caption(k), esperado) << k;
  }
}

// Turns on the registration and delivery slips as well, because bank 021 treats the panels
// differently. Controls without a suffix, with 2 and with 3 belong to different panels, so the
// same field is checked on more than one.
TEST(LayoutBancos, Banco021) {
  RelogioFixo relogio;
  auto t = Amostra("021");
  t->ImprimeFichaRegistro = tSim;
  t->ImprimeComprovanteEntrega = aSim;
  t->Cedente.ContaBancaria.BancoCorrespondente = "707";
  t->DescontoAbatimento = 3;
  const std::unique_ptr<TBoleto> f = Preenchido(*t);
  // The compensation slip never shows the issuer address.
  EXPECT_FALSE(f->Visivel("txtEnderecoCedente3"));
  EXPECT_EQ(f->Caption("txtEnderecoCedente3"), "");
  // Compare the panel without a suffix, where the address is visible and the name sits at 61. Here
  // the address is hidden, the label takes 61 and the name moves down to 72.
  EXPECT_EQ(f->C("txtNomeCedente3").top, 72);
  EXPECT_EQ(f->C("txtNomeCedente3").left, 8);
  EXPECT_EQ(f->C("lblNomeCedente3").top, 61);
  EXPECT_TRUE(f->Visivel("txtEnderecoCedente"));
  EXPECT_EQ(f->C("txtNomeCedente").top, 61);
  // Only the registration slip names the correspondent.
  EXPECT_EQ(f->Caption("txtNomeCedente"), QString::fromUtf8("FRIGORÍFICO MODELO LTDA"));
  EXPECT_EQ(f->Caption("txtNomeCedente2"), QString::fromUtf8("FRIGORÍFICO MODELO LTDA / BANCO DAYCOVAL S.A"));
  EXPECT_EQ(f->Caption("txtNomeCedente3"), QString::fromUtf8("FRIGORÍFICO MODELO LTDA"));
  // Tem asks whether the control exists at all, unlike Visivel above, which is asked about a
  // control that is there but hidden. The bank is shown by a logo instead of a text.
  EXPECT_FALSE(f->Tem("txtNomeBanco3"));
  for (const char* logo : {"imgNomeBancoEntregaBanestes", "imgNomeBancoBanestes1", "imgNomeBancoBanestes2", "imgNomeBancoBanestes3"})
    EXPECT_FALSE(f->C(logo).picture.isEmpty()) << logo;
  EXPECT_FALSE(f->Tem("ImgQRCode3"));
  const TgbBanco& b = t->Cedente.ContaBancaria.Banco;
  EXPECT_EQ(f->Caption("txtCodigoBanco3"), b.Codigo() + "-" + b.Digito());
  EXPECT_EQ(f->Caption("lblLocalPagamento3"),
            QString::fromUtf8("Local de Pagamento (Pagável preferencialmente em qualquer agência até o vencimento)"));
  EXPECT_EQ(f->Caption("lblLocalPagamentoEntrega"), "Local de Pagamento");
  EXPECT_EQ(f->C("txtLocalPagamento3").font.size, 8);
  EXPECT_EQ(f->Caption("txtValorDescontoAbatimento3"), "3,00");
  EXPECT_EQ(f->Caption("txtCodigoBaixa3"), f->Caption("txtNossoNumero3"));
  EXPECT_EQ(f->Caption("txtAgenciaCodigoCedente3").left(5), "1234/");
}

// Both settings of the typed line on the receipt run through the same expectations: for bank 104
// the receipt has no such control either way, while controls 3 and 4 carry the line.
TEST(LayoutBancos, Banco104) {
  RelogioFixo relogio;
  for (const char* linhaNoRecibo : {"", "1"}) {
    auto t = Amostra("104");
    t->ImprimeFichaRegistro = tSim;
    t->Cedente.LinhaDigitavelRecibPagador = linhaNoRecibo;
    // This switch words the instruction heading for the Sacador/Avalista. The sample at the end of
    // the test, which leaves it alone, gets the Beneficiário heading.
    t->Cedente.ContaBancaria.BoletoResponsabilidade = "S";
    t->Cedente.ContaBancaria.BancoCorrespondente = "320";
    t->GeraObsevacaoPadraoVariaveis = 1;
    t->ValorDesconto = 4;
    const std::unique_ptr<TBoleto> f = Preenchido(*t);
    EXPECT_EQ(f->ClassName(), "TBoleto104");
    const QString linha = t->CodigoBarra()->LinhaDigitavel();
    EXPECT_EQ(f->Caption("txtLinhaDigitavel3"), linha);
    EXPECT_EQ(f->Caption("txtLinhaDigitavel4"), linha);
    EXPECT_FALSE(f->Tem("txtLinhaDigitavel"));
    EXPECT_FALSE(f->Tem("txtCIP3"));
    // The bank's logo on every panel, the name label empty.
    for (const char* s : {"", "2", "3"}) {
      EXPECT_FALSE(f->C(QString("imgNomeBanco") + s).picture.isEmpty()) << s;
      EXPECT_EQ(f->Caption(QString("txtNomeBanco") + s), "") << s;
      EXPECT_EQ(f->Caption(QString("lblLocalPagamento") + s), "Local de Pagamento");
    }
    EXPECT_EQ(f->Caption("lblInstrucoes3"), QString::fromUtf8("Instruções (Texto de Responsabilidade do Sacador/Avalista)"));
    // Panel 2 has a period before the closing parenthesis and panel 3 has none, so the two
    // captions cannot share one expected text.
    EXPECT_EQ(f->Caption("lblInstrucoes2"), QString::fromUtf8("Instruções (Texto de Responsabilidade do Sacador/Avalista.)"));
    const QStringList l = f->Linhas("txtInstrucoes3");
    // Asserted before the entries are read, since an index beyond the list would break the test.
    // The discount has no date here, so its line names only the amount, and correspondent 320
    // brings the assignment sentence at index 3.
    ASSERT_EQ(l.size(), 6);
    EXPECT_EQ(l[0], "Conceder desconto de R$ 4,00");
    EXPECT_TRUE(l[3].startsWith("Titulo cedido fiduciariamente"));
    EXPECT_EQ(f->Caption("lblValorDescontoAbatimento3"), "(-) Desconto");
    EXPECT_EQ(f->Caption("lblValorMoraMulta3"), "(+) Mora/Multa/Juros");
  }
  auto t = Amostra("104");
  EXPECT_EQ(Preenchido(*t)->Caption("lblInstrucoes"),
            QString::fromUtf8("Instruções (Texto de Responsabilidade do Beneficiário)"));
}

// For bank 399 the unregistered form is a class of its own. It leaves several fields blank on the
// three main panels, while the delivery slip keeps its processing date and shows the name without
// the CNPJ.
TEST(LayoutBancos, Banco399SemRegistro) {
  RelogioFixo relogio;
  auto t = Amostra("399");
  // This value selects TBoletoSemRegistro.
  t->CobrancaRegistrada = 0;
  // Asks for the digit, yet the expected number below has none.
  t->Cedente.ContaBancaria.ImprimirDigitoBoleto = 1;
  t->ImprimeFichaRegistro = tSim;
  t->ImprimeComprovanteEntrega = aSim;
  t->Parcela = "2/5";
  // The complement is printed where the form shows postal code and state, so the sample holds both
  // in this field.
  t->Cedente.Endereco.Complemento = "88300-000 SC";
  t->GeraObsevacaoPadraoVariaveis = 1;
  t->ValorDesconto = 10;
  t->DataDesconto = EncodeDate(2027, 1, 5);
  t->Cedente.ContaBancaria.BancoCorrespondente = "320";
  const std::unique_ptr<TBoleto> f = Preenchido(*t);
  EXPECT_EQ(f->ClassName(), "TBoletoSemRegistro");
  // The nosso número without its digit, as the bank formats it.
  QString ag = t->Cedente.CodigoCedente, nosso = "123", cart = "109", esp, uso;
  ChamaBanco<TOpFormatarBoleto>("399", "399", "FormatarBoleto", "%1", "%1", *t, ag, nosso, cart, esp, uso);
  for (const char* s : {"", "2", "3"}) {
    SCOPED_TRACE(s);
    for (const char* vazio : {"txtEspecieDocumento", "txtAceite", "txtDataProcessamento", "txtCodigoBaixa"})
      EXPECT_EQ(f->Caption(QString(vazio) + s), "") << vazio;
    EXPECT_EQ(f->Caption(QString("txtEspecieMoeda") + s), "REAL");
    EXPECT_EQ(f->Caption(QString("txtNossoNumero") + s), nosso);
    EXPECT_EQ(f->Caption(QString("txtParcela") + s), "2/5");
    EXPECT_EQ(f->Caption(QString("txtNomeCedente") + s), QString::fromUtf8("FRIGORÍFICO MODELO LTDA      CNPJ: 12345678000195"));
    EXPECT_EQ(f->Caption(QString("lblLocalPagamento") + s),
              QString::fromUtf8("Local de Pagamento (Pagar preferencialmente em agência do HSBC)"));
  }
  EXPECT_EQ(f->Caption("txtDataProcessamentoEntrega"), "14/12/2026");
  EXPECT_EQ(f->Caption("txtEspecieMoedaEntrega"), "REAL");
  EXPECT_EQ(f->Caption("txtNomeCedenteEntrega"), QString::fromUtf8("FRIGORÍFICO MODELO LTDA"));
  EXPECT_EQ(f->Caption("txtAgenciaCodigoCedente3"), ag);
  EXPECT_EQ(f->Caption("txtCedenteRuaNumeroComplementoBairro"), "Rodovia BR 101");
  EXPECT_EQ(f->Caption("txtCedenteCEPEstado"), "88300-000 SC");
  EXPECT_TRUE(f->C("imgNomeBancoReal3").picture.isEmpty());
  // The name with 03 is a separate control from the one with 3; its picture must equal that of
  // panel 2.
  EXPECT_EQ(f->C("imgNomeBanco2").picture, f->C("imgNomeBanco03").picture);
  EXPECT_EQ(f->Caption("txtNomeBanco3"), t->Cedente.ContaBancaria.Banco.Nome());
  EXPECT_EQ(f->QuickRep().title, QString::fromUtf8("Cobrança - NF9 - ") + t->Cedente.ContaBancaria.Banco.Nome() +
                                     QString::fromUtf8(" - Sacado: Açougue São João Ltda"));
  const QStringList l = f->Linhas("txtInstrucoes3");
  // One line fewer than bank 104 with the same correspondent 320. The discount line also carries
  // the date here, because DataDesconto was set.
  ASSERT_EQ(l.size(), 5);
  EXPECT_EQ(l[0], QString::fromUtf8("Conceder desconto de R$ 10,00 para pagamento até 05/01/2027"));
  EXPECT_EQ(l[3], QString::fromUtf8("Frigorífico Modelo Ltda CNPJ: 12345678000195"));  // no assignment line
  EXPECT_FALSE(f->Caption("txtLinhaDigitavel3").isEmpty());
  EXPECT_FALSE(f->Tem("txtLinhaDigitavel"));
}

}  // namespace
