// The filled cells of the slip forms, panel by panel, for a table of titles.
#include <gtest/gtest.h>

#include <functional>

#include "LayoutFixture.h"
#include "platform/report/Layout.h"
#include "platform/report/Report.h"
#include "platform/rtl/SysUtils.h"

namespace {

using namespace gblayout_teste;

// One caption to compare, letter for letter. An empty texto is a check too: it demands that the
// component ends up blank, so what a bank must leave out sits in the same table as what it must
// print.
struct Esperado {
  const char* componente;
  QString texto;
};

// One row of the table, filled by position, so the order of the fields matters. prepara changes
// the sample title before the form is created; confere looks at the finished form after the
// captions were compared. Both may be nullptr, and the loop tests for that before calling them.
struct Caso {
  const char* nome;
  const char* banco;
  std::function<void(TgbTitulo&)> prepara;
  std::vector<Esperado> campos;
  std::function<void(TBoleto&, TgbTitulo&)> confere;  // what a text cannot say
};

// The blank before the closing parenthesis is the place of a bank's name: 594 gives "Agência ASA)"
// there, while a slip that shows a logo leaves the place empty and keeps the blank.
const QString kLogo = QString::fromUtf8("Local de Pagamento (Pagável preferencialmente em qualquer Agência )");


// Every row gets its own title and its own form, so a setting made in one row cannot reach the
// next. The fixed clock has to live for the whole loop, since the forms are filled inside it.
TEST(LayoutCampos, RegrasPorBancoEPorTitulo) {
  RelogioFixo relogio;
  // Turns on the two optional panels. Their components stay blank unless the panel prints, so a
  // row that looks at an "Entrega" or a "2" component needs this or a setting of its own.
  const auto todos = [](TgbTitulo& t) {
    t.ImprimeComprovanteEntrega = aSim;
    t.ImprimeFichaRegistro = tSim;
  };
  const std::vector<Caso> casos = {
      {"594 sem logotipo: ASA em 19 pontos", "594", todos,
       {{"txtNomeBanco3", "ASA"}, {"txtNomeBancoEntrega", "ASA"}},
       [](TBoleto& f, TgbTitulo&) {
         // Without a logo the name label takes over, and each panel places it at its own height: 4
         // on the receipt, 1 on the registration panel, 5 on the other two.
         EXPECT_EQ(f.C("txtNomeBanco3").font.size, 19);
         EXPECT_EQ(f.C("txtNomeBanco3").top, 5);
         EXPECT_EQ(f.C("txtNomeBanco").top, 4);
         EXPECT_EQ(f.C("txtNomeBanco2").top, 1);
         EXPECT_EQ(f.C("txtNomeBancoEntrega").top, 5);
         // The label must close the band's element list, behind everything placed before it. The
         // 748 row asks the same of its logo image.
         EXPECT_EQ(f.QuickRep().FindBand("bandDetalhe")->Elements().back().name, "txtNomeBanco3");
         EXPECT_EQ(f.Caption("lblLocalPagamento3"),
                   QString::fromUtf8("Local de Pagamento (Pagável preferencialmente em qualquer Agência ASA)"));
       }},
      {"004: o nome em 8 pontos dentro dos parênteses", "004", nullptr, {},
       [](TBoleto& f, TgbTitulo& t) {
         // The name is taken from the title's own bank, so the row checks that label and legend
         // agree with it without repeating the name here.
         const QString nome = t.Cedente.ContaBancaria.Banco.Nome();
         EXPECT_EQ(f.Caption("txtNomeBanco3"), nome);
         EXPECT_EQ(f.C("txtNomeBanco3").font.size, 8);
         EXPECT_EQ(f.Caption("lblLocalPagamento"),
                   QString::fromUtf8("Local de Pagamento (Pagável preferencialmente em qualquer Agência ") + nome + ")");
         // A slip that writes the bank's name in the legend must not show a logo as well, so these
         // three images have to stay without a picture.
         for (const char* img : {"imgNomeBanco", "imgNomeBancoItau", "imgNomeBancoSantander"})
           EXPECT_TRUE(f.C(img).picture.isEmpty()) << img;
       }},
      {"748 com logotipo: legenda com parênteses vazios", "748", nullptr,
       {{"txtNomeBanco3", ""}, {"txtCodigoBanco3", "748-X"}, {"txtCodigoBanco", "748-X"}, {"lblLocalPagamento3", kLogo}},
       [](TBoleto& f, TgbTitulo&) {
         // Only the image meant for this bank may be loaded; the general one and the one of
         // another bank stay empty, and so does the name label in the list above.
         EXPECT_FALSE(f.C("imgNomeBancoSicredi3").picture.isEmpty());
         EXPECT_TRUE(f.C("imgNomeBanco03").picture.isEmpty());
         EXPECT_TRUE(f.C("imgNomeBancoItau3").picture.isEmpty());
         EXPECT_EQ(f.QuickRep().FindBand("bandDetalhe")->Elements().back().name, "imgNomeBancoSicredi3");
       }},
      {"001: legenda curta, local em 7 pontos", "001", todos, {{"lblLocalPagamento3", "Local de Pagamento"}},
       [](TBoleto& f, TgbTitulo&) {
         for (const char* c : {"txtLocalPagamento", "txtLocalPagamento2", "txtLocalPagamento3"})
           EXPECT_EQ(f.C(c).font.size, 7) << c;
         EXPECT_EQ(f.C("txtLocalPagamento3").text, QString::fromUtf8("PAGÁVEL EM QUALQUER BANCO ATÉ O VENCIMENTO"));
       }},
      {"033 carteira 101 sai RCR", "033", [](TgbTitulo& t) { t.Carteira = "101"; t.ImprimeFichaRegistro = tSim; },
       {{"txtCarteira", "RCR"}, {"txtCarteira2", "RCR"}, {"txtCarteira3", "RCR"}, {"txtNomeBanco3", ""}},
       [](TBoleto& f, TgbTitulo&) {
         // The counterpart of the 001 row: here the payment place stays at 8 points instead of 7.
         EXPECT_EQ(f.C("txtLocalPagamento3").font.size, 8);
       }},
      {"033 carteira 102 sai 102", "033", [](TgbTitulo& t) { t.Carteira = "102"; }, {{"txtCarteira3", "102"}}, nullptr},
      {"341 registrado mostra carteira e valores", "341",
       [](TgbTitulo& t) { t.DescontoAbatimento = 10; t.ValorCobrado = 1520.75; t.ValorOutrosCreditos = 2.5; },
       {{"txtCarteira3", "109"}, {"txtValorDescontoAbatimento3", "10,00"}, {"txtValorCobrado3", "1.520,75"},
        {"txtValorMoraMultaB3", "2,50"}, {"txtValorDescontoAbatimentoB3", ""}, {"txtValorMoraMulta3", ""},
        {"lblValorDescontoAbatimentoB3", QString::fromUtf8("(-) Outras Deduções")},
        {"lblLocalPagamento3", QString::fromUtf8("Local de Pagamento (ATÉ O VENCIMENTO PAGUE PREFERENCIALMENTE NO ITAU)")}},
       nullptr},
      {"341 sem registro perde carteira, valores e duas legendas", "341",
       [](TgbTitulo& t) { t.CobrancaRegistrada = 0; t.DescontoAbatimento = 10; t.ValorCobrado = 1520.75; t.ValorOutrosCreditos = 2.5; },
       {{"txtCarteira3", ""}, {"txtValorDescontoAbatimento3", ""}, {"txtValorCobrado3", ""}, {"txtValorMoraMultaB3", ""},
        {"lblValorDescontoAbatimentoB3", ""}, {"lblValorMoraMultaB3", ""}, {"txtCarteira", ""}},
       nullptr},
      {"399 registrado: PD, REAL, só o código do cedente", "399", nullptr,
       {{"txtEspecieDocumento3", "PD"}, {"txtEspecieMoeda3", "REAL"}, {"txtEspecieMoeda", "REAL"},
        {"lblLocalPagamento3", QString::fromUtf8("Local de Pagamento (Pagar preferencialmente em agência do HSBC)")}},
       [](TBoleto& f, TgbTitulo& t) {
         // The sample does not set CobrancaRegistrada, so this also pins its default as
         // registered: with 0 the same bank would get TBoletoSemRegistro, as EscolhaDaForma shows.
         EXPECT_EQ(f.ClassName(), "TBoleto");
         // Name and logo are both filled for this bank, unlike 004, which has the name alone, and
         // 748, which has the logo alone.
         EXPECT_EQ(f.Caption("txtNomeBanco3"), t.Cedente.ContaBancaria.Banco.Nome());
         EXPECT_FALSE(f.C("imgNomeBanco03").picture.isEmpty());
         EXPECT_FALSE(f.Caption("txtCodigoBaixa3").isEmpty());
       }},
      {"409: o local como está gravado", "409", [](TgbTitulo& t) { t.LocalPagamento = QString::fromUtf8("Pagável em qualquer banco"); },
       {{"txtLocalPagamento3", QString::fromUtf8("Pagável em qualquer banco")},
        {"lblLocalPagamento3", QString::fromUtf8("Local de Pagamento:   Até o vencimento pagável em qualquer Banco.")}},
       nullptr},
      {"237 com correspondente 229", "237", [](TgbTitulo& t) { t.Cedente.ContaBancaria.BancoCorrespondente = "229"; },
       {{"txtCodigoBanco3", "237-2"}, {"lblLocalPagamento3", "Local de Pagamento"}}, nullptr},
      {"237 com correspondente 707", "237",
       [](TgbTitulo& t) { t.Cedente.ContaBancaria.BancoCorrespondente = "707"; t.ImprimeComprovanteEntrega = aSim; },
       {{"txtCodigoBanco3", "237-4"}, {"lblLocalPagamento3", "Local de Pagamento"},
        {"txtNomeCedente3", QString::fromUtf8("FRIGORÍFICO MODELO LTDA / BANCO DAYCOVAL S.A")},
        {"txtNomeCedenteEntrega", QString::fromUtf8("FRIGORÍFICO MODELO LTDA / BANCO DAYCOVAL S.A")}},
       nullptr},
      {"correspondente 637: CNPJ do beneficiário, não na entrega", "637",
       [](TgbTitulo& t) { t.Cedente.ContaBancaria.BancoCorrespondente = "637"; t.ImprimeComprovanteEntrega = aSim; },
       {{"txtNomeCedente3", QString::fromUtf8("FRIGORÍFICO MODELO LTDA      CNPJ: 12345678000195")},
        {"txtNomeCedente", QString::fromUtf8("FRIGORÍFICO MODELO LTDA      CNPJ: 12345678000195")},
        {"txtNomeCedenteEntrega", QString::fromUtf8("FRIGORÍFICO MODELO LTDA")}},
       nullptr},
      {"correspondente 320: três linhas de cessão", "341", [](TgbTitulo& t) { t.Cedente.ContaBancaria.BancoCorrespondente = "320"; },
       {}, [](TBoleto& f, TgbTitulo&) {
         // The first two lines are the sample's own instructions, at 0 and 1; the three lines of
         // the assignment follow at 2, 3 and 4.
         const QStringList l = f.Linhas("txtInstrucoes3");
         // ASSERT rather than EXPECT, because the lines below index up to 4 and a shorter list
         // would be read past its end. It leaves only this lambda, so the loop goes on with the
         // next row.
         ASSERT_EQ(l.size(), 5);
         EXPECT_EQ(l[2], QString::fromUtf8("Titulo cedido fiduciariamente, não pagar diretamente a Frigorífico Modelo Ltda"));
         EXPECT_EQ(l[3], QString::fromUtf8("Frigorífico Modelo Ltda CNPJ: 12345678000195"));
         // Built from the separate fields of Endereco, which is why the postal code has no hyphen:
         // the ready-made text in EnderecoCedente writes it as 88300-000.
         EXPECT_EQ(l[4], QString::fromUtf8("Rodovia BR 101, km 12 - 88300000 Centro Itajaí SC"));
       }},
      {"pagador pessoa física", "341",
       [](TgbTitulo& t) { t.Sacado.TipoInscricao = tiPessoaFisica; t.Sacado.NumeroCPFCGC = "12345678909"; },
       {{"txtSacadoCPFCGC3", "CPF: 123.456.789-09"}, {"txtSacadoCPFCGC", "CPF: 123.456.789-09"}}, nullptr},
      {"pagador pessoa jurídica", "341", nullptr,
       {{"txtSacadoCPFCGC3", "CNPJ: 98.765.432/0001-10"},
        {"txtSacadoNome3", QString::fromUtf8("AÇOUGUE SÃO JOÃO LTDA")},
        {"txtSacadoRuaNumeroComplemento3", "RUA DAS FLORES, 45   SALA 2"},
        {"txtSacadoCEPBairroCidadeEstado3", "89010-000    JARDIM    BLUMENAU    SC"}},
       nullptr},
      {"pagador de outra inscrição", "341", [](TgbTitulo& t) { t.Sacado.TipoInscricao = tiOutro; t.Sacado.NumeroCPFCGC = "EX-778"; },
       {{"txtSacadoCPFCGC3", "EX-778"}}, nullptr},
      {"avalista presente", "341",
       [](TgbTitulo& t) { t.SacadoAvalista.Nome = "Garantidora Sul"; t.SacadoAvalista.TipoInscricao = tiPessoaFisica;
                          // The number has 14 digits although the type set above says natural
                          // person. The expected caption is "CNPJ: 11.222.333/0001-81", so the
                          // type does not decide how the guarantor's number is printed here.
                          t.SacadoAvalista.NumeroCPFCGC = "11222333000181"; },
       {{"txtSacadoAvalistaNome3", "GARANTIDORA SUL"}, {"txtSacadoAvalistaCPFCGC3", "CNPJ: 11.222.333/0001-81"},
        {"txtSacadoAvalistaNome", "GARANTIDORA SUL"}, {"lblSacadoAvalista3", "Sacador / Avalista "}},
       nullptr},
      {"avalista ausente", "341", nullptr,
       {{"lblSacadoAvalista3", ""}, {"txtSacadoAvalistaNome3", ""}, {"txtSacadoAvalistaCPFCGC3", ""}, {"lblSacadoAvalista", ""}},
       nullptr},
      {"endereço do beneficiário presente", "341", [](TgbTitulo& t) { t.ImprimeFichaRegistro = tSim; }, {},
       [](TBoleto& f, TgbTitulo& t) {
         // With an address the name shares its box with a second row. In each panel the address
         // lies 13 below the name (61 and 74, 59 and 72, 63 and 76), and the legend sits 2 below
         // the name's top, to the left of it, which is why the name starts at 48.
         const struct { const char *nome, *end, *leg; double top, left, etop, ltop; } p[] = {
             {"txtNomeCedente", "txtEnderecoCedente", "lblNomeCedente", 61, 48, 74, 63},
             {"txtNomeCedente2", "txtEnderecoCedente2", "lblNomeCedente2", 59, 48, 72, 61},
             {"txtNomeCedente3", "txtEnderecoCedente3", "lblNomeCedente3", 63, 48, 76, 65}};
         for (const auto& q : p) {
           EXPECT_EQ(f.C(q.nome).top, q.top) << q.nome;
           EXPECT_EQ(f.C(q.nome).left, q.left) << q.nome;
           EXPECT_EQ(f.C(q.end).top, q.etop) << q.end;
           EXPECT_EQ(f.C(q.leg).top, q.ltop) << q.leg;
           EXPECT_TRUE(f.Visivel(q.end));
           // The address is printed as stored, without the upper case that the issuer's name gets.
           EXPECT_EQ(f.Caption(q.end), t.Cedente.EnderecoCedente);
         }
       }},
      {"endereço do beneficiário ausente", "341", [](TgbTitulo& t) { t.ImprimeFichaRegistro = tSim; t.Cedente.EnderecoCedente.clear(); }, {},
       [](TBoleto& f, TgbTitulo&) {
         // Without an address the name drops into the free row and returns to the left edge at 8,
         // under its legend: 71 against 61, 68 against 59, 72 against 61. Compared with the row
         // above, the name moves down by 10, 9 and 9.
         const struct { const char *nome, *end, *leg; double top, ltop; } p[] = {
             {"txtNomeCedente", "txtEnderecoCedente", "lblNomeCedente", 71, 61},
             {"txtNomeCedente2", "txtEnderecoCedente2", "lblNomeCedente2", 68, 59},
             {"txtNomeCedente3", "txtEnderecoCedente3", "lblNomeCedente3", 72, 61}};
         for (const auto& q : p) {
           EXPECT_EQ(f.C(q.nome).top, q.top) << q.nome;
           EXPECT_EQ(f.C(q.nome).left, 8) << q.nome;
           EXPECT_EQ(f.C(q.leg).top, q.ltop) << q.leg;
           // Hidden and blank are checked apart, because a hidden component could still hold text
           // from the title.
           EXPECT_FALSE(f.Visivel(q.end));
           EXPECT_EQ(f.Caption(q.end), "");
         }
       }},
      {"linha digitável no recibo", "341", [](TgbTitulo& t) { t.Cedente.LinhaDigitavelRecibPagador = "1"; },
       {{"lblReciboPagador", "Recibo Pagador"}},
       [](TBoleto& f, TgbTitulo& t) {
         // The digit line takes the place of one heading on the receipt and brings in the other,
         // so exactly one of the two receipt labels may be visible. The expected digits come from
         // the title's own bar code, not from a literal.
         EXPECT_EQ(f.Caption("txtLinhaDigitavel"), t.CodigoBarra()->LinhaDigitavel());
         EXPECT_TRUE(f.Visivel("txtLinhaDigitavel"));
         EXPECT_FALSE(f.Visivel("lblReciboSacado"));
         EXPECT_TRUE(f.Visivel("lblReciboPagador"));
       }},
      {"recibo sem linha digitável", "341", nullptr,
       {{"lblReciboPagador", ""}, {"txtLinhaDigitavel", ""}, {"lblReciboSacado", "Recibo do Pagador"}},
       [](TBoleto& f, TgbTitulo& t) {
         // The mirror of the row above. The third panel carries the digit line and the bar code
         // even when the receipt goes without them.
         EXPECT_FALSE(f.Visivel("txtLinhaDigitavel"));
         EXPECT_TRUE(f.Visivel("lblReciboSacado"));
         EXPECT_FALSE(f.Visivel("lblReciboPagador"));
         EXPECT_EQ(f.Caption("txtLinhaDigitavel3"), t.CodigoBarra()->LinhaDigitavel());
         EXPECT_FALSE(f.C("imgCodigoBarras3").picture.isEmpty());
       }},
  };
  // The order inside the loop counts: prepara must be done before the form is filled, because the
  // form takes its text from the title at that moment. The captions use EXPECT, so one run reports
  // all the wrong ones in a row, and the trace names the row.
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    auto t = Amostra(c.banco);
    if (c.prepara) c.prepara(*t);
    const std::unique_ptr<TBoleto> f = Preenchido(*t);
    for (const Esperado& e : c.campos) EXPECT_EQ(f->Caption(e.componente), e.texto) << e.componente;
    if (c.confere) c.confere(*f, *t);
  }
}

TEST(LayoutCampos, CamposComunsDoTitulo) {
  RelogioFixo relogio;
  auto t = Amostra("341");
  // Asks for the check digit to be printed with the title's number; the assertion on the ending
  // below depends on it.
  t->Cedente.ContaBancaria.ImprimirDigitoBoleto = 1;
  t->AceiteDocumento = adSim;
  t->ImprimeComprovanteEntrega = aSim;
  const std::unique_ptr<TBoleto> f = Preenchido(*t);
  // Kept because two other components must repeat it exactly: txtCodigoBaixa3 and
  // txtNossoNumeroEntrega are compared with this string further down. Only its ending is checked
  // by itself, so the prefix the bank adds is left open.
  const QString nosso = f->Caption("txtNossoNumero3");
  // The digit goes in before the bank formats it.
  EXPECT_TRUE(nosso.endsWith("123-" + t->CalcularDigitoNossoNumero())) << nosso.toStdString();
  // The processing date is the day of the fixed clock, 14/12/2026, while the document date of
  // 10/12/2026 comes from the title; without the fixed clock the two processing rows would fail on
  // any other day. 1530.75 is printed with a point for thousands and a comma for decimals.
  const std::vector<Esperado> campos = {
      {"txtDataVencimento3", "10/01/2027"}, {"txtDataVencimentoEntrega", "10/01/2027"},
      {"txtDataDocumento3", "10/12/2026"}, {"txtDataProcessamento3", "14/12/2026"},
      {"txtDataProcessamentoEntrega", "14/12/2026"}, {"txtNumeroDocumento3", "NF9"}, {"txtNumeroDocumentoEntrega", "NF9"},
      {"txtCIP3", "865"}, {"txtCIP", "865"}, {"txtAceite3", "S"}, {"txtEspecieMoeda3", "R$"},
      {"txtQuantidadeMoeda3", ""}, {"txtValorMoeda3", ""}, {"txtValorDocumento3", "1.530,75"},
      {"txtValorDocumentoEntrega", "1.530,75"}, {"txtCodigoBaixa3", nosso}, {"txtNossoNumeroEntrega", nosso},
      {"lblInstrucoes3", QString::fromUtf8("Instruções (Todas as informações deste bloqueto são de exclusiva responsabilidade do beneficiário.)")},
      {"txtLocalPagamentoEntrega", QString::fromUtf8("PAGÁVEL EM QUALQUER BANCO ATÉ O VENCIMENTO")}};
  for (const Esperado& e : campos) EXPECT_EQ(f->Caption(e.componente), e.texto) << e.componente;
  // The blanks are part of the expected title: one in front and two after the document number. The
  // payer's name keeps its own capitals here, whereas the slip prints it in upper case.
  EXPECT_EQ(f->QuickRep().title, QString::fromUtf8(" Cobrança - NF9  ") + t->Cedente.ContaBancaria.Banco.Nome() +
                                     QString::fromUtf8(" - Sacado: Açougue São João Ltda"));
  // The change needs a newly filled form, since f keeps the text it was filled with. "S" moves the
  // responsibility from the beneficiary to the guarantor in the printed notice.
  t->Cedente.ContaBancaria.BoletoResponsabilidade = "S";
  EXPECT_EQ(Preenchido(*t)->Caption("lblInstrucoes"),
            QString::fromUtf8("Instruções (Todas as informações deste bloqueto são de exclusiva responsabilidade do Sacador/Avalista.)"));
}

TEST(LayoutCampos, PaineisLigadosEDesligados) {
  RelogioFixo relogio;
  // The bands stand in the order they must print. Either optional panel still fits on one page
  // with the rest; only both together push the slip to a second page.
  const struct {
    TImprimeComprovanteEntrega entrega;
    TImprimeFichaRegistro registro;
    int paginas;
    std::vector<const char*> bandas;
  } casos[] = {{aNao, tNao, 1, {"QRSubDetail1", "bandDetalhe"}},
               {aSim, tNao, 1, {"QRBandComprovanteEntrega", "QRSubDetail1", "bandDetalhe"}},
               {aNao, tSim, 1, {"QRSubDetail1", "QRFichaRegistro", "bandDetalhe"}},
               {aSim, tSim, 2, {"QRBandComprovanteEntrega", "QRSubDetail1", "QRFichaRegistro", "bandDetalhe"}}};
  for (const auto& c : casos) {
    auto t = Amostra("756");
    t->ImprimeComprovanteEntrega = c.entrega;
    t->ImprimeFichaRegistro = c.registro;
    const std::unique_ptr<TBoleto> f = Preenchido(*t);
    // A panel that does not print is not touched.
    EXPECT_EQ(f->Caption("txtNossoNumeroEntrega").isEmpty(), c.entrega == aNao);
    // Both sides are booleans, so this fails in two ways: when a panel that prints was left blank,
    // and when one that does not print was filled.
    EXPECT_EQ(f->Caption("txtNossoNumero2").isEmpty(), c.registro == tNao);
    const rpt::Document doc = f->Prepare();
    EXPECT_EQ(doc.PageCount(), c.paginas);
    // Reduces the printed items to the sequence of their bands: neighbours of the same band count
    // once, also across a page break. Items from bands A, A, B give A, B, but A, B, A would list A
    // twice and fail the count, so a band that is torn apart shows up.
    std::vector<QString> impressas;
    for (const rpt::Page& p : doc.pages)
      for (const rpt::Item& it : p.items)
        if (impressas.empty() || impressas.back() != it.band) impressas.push_back(it.band);
    // Has to stop the test on a difference, because the loop below uses the same index for both
    // lists.
    ASSERT_EQ(impressas.size(), c.bandas.size());
    for (size_t i = 0; i < impressas.size(); ++i) EXPECT_EQ(impressas[i], c.bandas[i]);
  }
}

// The class is chosen by bank, and for 399 by registration as well. The 341 row with 0 shows that
// a missing registration alone does not change the form. Nothing here reads a date, so the clock
// is not fixed.
TEST(LayoutCampos, EscolhaDaForma) {
  const struct {
    const char* banco;
    int registrada;
    const char* forma;
  } casos[] = {{"399", 0, "TBoletoSemRegistro"}, {"399", 1, "TBoleto"}, {"104", 0, "TBoleto104"},
               {"021", 1, "TBoleto021"}, {"341", 0, "TBoleto"}, {"001", 1, "TBoleto"}};
  for (const auto& c : casos) {
    auto t = Amostra(c.banco);
    t->CobrancaRegistrada = c.registrada;
    EXPECT_EQ(Preenchido(*t)->ClassName(), c.forma) << c.banco << "/" << c.registrada;
  }
}

// The first row leaves GeraObsevacaoPadraoVariaveis alone and expects only the title's own lines;
// the other two set it and check which standard lines appear, in what order and with which dates.
TEST(LayoutCampos, ListaDeInstrucoes) {
  // Begins and ends with a blank because it is joined between an amount and a date.
  const QString ate = QString::fromUtf8(" para pagamento até ");
  const struct {
    const char* nome;
    const char* banco;
    std::function<void(TgbTitulo&)> prepara;
    QStringList linhas;
  } casos[] = {
      {"sem as linhas padrão", "341", nullptr,
       {QString::fromUtf8("Não receber após 30 dias do vencimento"), "Multa de 2% após o vencimento"}},
      {"linhas padrão antes das do título", "341",
       [](TgbTitulo& t) {
         // Shows what happens to missing dates. The rebate has none and falls back on the due
         // date, 10/01/2027; the discount has none and simply ends after its amount; the interest
         // has one and gains "a partir de 11/01/2027".
         t.GeraObsevacaoPadraoVariaveis = 1;
         t.DataProtesto = EncodeDate(2027, 1, 20);
         t.ValorAbatimento = 5;
         t.ValorDesconto = 10;
         t.ValorMoraJuros = 1234.5;
         t.DataMoraJuros = EncodeDate(2027, 1, 11);
         // Drops the sample's two lines, so that a single line of the title's own marks its place
         // among the standard ones.
         t.Instrucoes.Clear();
         t.Instrucoes.Add("Própria");
       },
       {"Protestar em 20/01/2027", "Conceder abatimento de R$ 5,00" + ate + "10/01/2027", "Conceder desconto de R$ 10,00",
        "Cobrar juros de R$ 1.234,50 por dia de atraso para pagamento a partir de 11/01/2027", QString::fromUtf8("Própria")}},
      {"329 põe as do título primeiro", "329",
       [](TgbTitulo& t) {
         // The same lines with the dates the other way round: rebate and discount carry their own,
         // and the interest, now without one, ends at "por dia de atraso". The title's line comes
         // first for this bank, but the standard lines keep their order: rebate, discount,
         // interest.
         t.GeraObsevacaoPadraoVariaveis = 1;
         t.ValorDesconto = 10;
         t.DataDesconto = EncodeDate(2027, 1, 5);
         t.ValorAbatimento = 2;
         t.DataAbatimento = EncodeDate(2027, 1, 3);
         t.ValorMoraJuros = 0.5;
         t.Instrucoes.Clear();
         t.Instrucoes.Add("Própria");
       },
       {QString::fromUtf8("Própria"), "Conceder abatimento de R$ 2,00" + ate + "03/01/2027",
        "Conceder desconto de R$ 10,00" + ate + "05/01/2027", "Cobrar juros de R$ 0,50 por dia de atraso"}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    auto t = Amostra(c.banco);
    if (c.prepara) c.prepara(*t);
    // The title is filled into two separate forms on purpose. If filling added the standard lines
    // to the title's own list, the second form would show them twice.
    EXPECT_EQ(Preenchido(*t)->Linhas("txtInstrucoes3"), c.linhas);
    EXPECT_EQ(Preenchido(*t)->Linhas("txtInstrucoes"), c.linhas);
  }
}

// The text of the message is what counts, including the number echoed as it was typed: "0000000"
// is refused like "0" but comes back with all its zeros. Letters give a conversion message
// instead, and an unknown bank is reported before any complaint about the number 123.
TEST(LayoutCampos, FalhasDoPreenchimento) {
  const struct {
    const char* banco;
    const char* nosso;
    QString mensagem;
  } casos[] = {
      {"341", "", QString::fromUtf8("Nosso Número em branco ou Inválido ()!")},
      {"341", "0", QString::fromUtf8("Nosso Número em branco ou Inválido (0)!")},
      {"341", "0000000", QString::fromUtf8("Nosso Número em branco ou Inválido (0000000)!")},
      {"341", "12A", QString::fromUtf8("'12A' não é um valor numérico válido")},
      {"104", "0", QString::fromUtf8("Nosso Número em branco ou Inválido (0)!")},
      {"999", "123", QString::fromUtf8("O banco 999 não está disponível")},
  };
  for (const auto& c : casos) {
    // Stays outside the try block: even for bank 999 the sample must be built without an
    // exception, and only the filling may fail.
    auto t = Amostra(c.banco);
    t->NossoNumero = c.nosso;
    // Stays empty when nothing is thrown, so a slip that fills without complaint fails the
    // comparison below, as every expected message has text.
    QString msg;
    try {
      Preenchido(*t);
    } catch (const Exception& e) {
      msg = e.Message();
    }
    EXPECT_EQ(msg, c.mensagem) << c.banco << " " << c.nosso;
  }
  // The check digit of a bank without class: the slip's message, naming 237 for 229.
  auto t = Amostra("229");
  t->Cedente.ContaBancaria.ImprimirDigitoBoleto = 1;
  try {
    Preenchido(*t);
    // Without this the test would pass when no exception comes, because the only comparison is in
    // the handler.
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), QString::fromUtf8("Os boletos para o banco 237 não estão disponíveis"));
  }
}

}  // namespace
