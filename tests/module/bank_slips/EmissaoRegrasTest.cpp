// Rules of the issuing run that need no database: observation placeholders, fixed lines by
// charging method, the eight stored lines, slip data by bank and the nosso-número range.
#include <gtest/gtest.h>

#include "module/bank_slips/emissao/DadosBoleto.h"
#include "module/bank_slips/emissao/FaixaNossoNumero.h"
#include "module/bank_slips/emissao/InstrucoesBoleto.h"
#include "platform/rtl/Classes.h"

namespace {

// The rows differ in text, switches, rebate and protest days, and the other values come from one
// shared set. They pin three things at once: the formatted value put in for each placeholder, the
// longer sentence used when padrao is 1, and the two flags handed back. Amounts come out with a
// comma and two decimals, so 1234.5 reads 1.234,50 and 12.345 reads 12,35.
TEST(EmissaoInstrucoes, PlaceholdersAndTheirFlags) {
  TValoresObservacao v;
  v.NumeroNota = "1234";
  v.NumeroPedido = "77";
  v.CodigoCliente = "15";
  v.CodigoAgente = "3";
  v.ValorMulta = 20;
  v.Multa = 2;
  v.MoraDiaria = 1.5;
  v.PercentualMoraDiaria = 0.33;
  v.ValorDesconto = 12.345;
  v.PercentualDesconto = 5;
  v.DataDesconto = "10/01/2027";
  v.DescontoAbatimento = 1234.5;
  v.DiasProtesto = 5;
  // A flag tells that its placeholder stood in the text, not that a value was printed: with padrao
  // 1 and a rebate of 0 the text shrinks to "X", yet flagAbat is 1. The same "X" results from
  // opcao 2 despite a rebate of 1234.5. Names match by exact case, so <Numero nota> stays as
  // typed, while <data protesto>, not set here, becomes empty.
  struct Caso {
    QString texto;
    int padrao, opcao;
    double abatimento, dias;
    QString esperado;
    int flagAbat, flagDias;
  } casos[] = {
      {"Cliente <codigo cliente>/<codigo agente>. NF <numero nota> ped <numero pedido>.", 0, 0, 0, 5,
       "Cliente 15/3. NF 1234 ped 77.", 0, 0},
      {"Abater <valor abatimento>", 0, 0, 1234.5, 5, "Abater 1.234,50", 1, 0},
      {"X<valor abatimento>", 1, 0, 1234.5, 5,
       QString::fromUtf8("X Conceder Abatimento de R$1.234,50 sobre o Valor do Título"), 1, 0},
      {"X<valor abatimento>", 1, 2, 1234.5, 5, "X", 1, 0},
      {"X<valor abatimento>", 1, 0, 0, 5, "X", 1, 0},
      {"P <dias protesto>", 0, 0, 0, 5, "P 5", 0, 1},
      {"P <dias protesto>", 1, 0, 0, 5, QString::fromUtf8("P Sujeito a Protesto após 5 dias do Vencimento"), 0, 1},
      {"P <dias protesto>", 1, 0, 0, 0, "P ", 0, 1},
      {"<valor_multa>|<valor multa>|<multa>|<percentual multa>", 0, 0, 0, 0, "20,00|20,00|2,00|2,00", 0, 0},
      {"<valor mora diaria>|<percentual mora diaria>|<valor desconto>|<percentual desconto>", 0, 0, 0, 0,
       "1,50|0,33|12,35|5,00", 0, 0},
      {"<data desconto>|<data protesto>|<Numero nota>", 0, 0, 0, 0, "10/01/2027||<Numero nota>", 0, 0},
  };
  for (const auto& c : casos) {
    // The copy keeps a row's rebate and days from leaking into the next row.
    TValoresObservacao w = v;
    w.DescontoAbatimento = c.abatimento;
    w.DiasProtesto = c.dias;
    // No row expects 9, so a call that left a flag unwritten would fail instead of passing as 0.
    int fa = 9, fd = 9;
    EXPECT_EQ(SubstituiPlaceholders(c.texto, w, c.padrao, c.opcao, fa, fd), c.esperado) << c.texto.toStdString();
    EXPECT_EQ(fa, c.flagAbat) << c.texto.toStdString();
    EXPECT_EQ(fd, c.flagDias) << c.texto.toStdString();
  }
}

// Method, bank, amount and option decide which fixed lines are printed, and the call also reports
// through its second argument a flag that does not follow from the list: METODO_E with bank 1
// gives no lines but still true.
TEST(EmissaoInstrucoes, FixedLinesByMethod) {
  const QString b = "  ";
  const QString ordem = "***Ordem de pagamento nao quita o boleto***";
  const QString prot3 = "Sujeito a protesto apos 03 dias do vencimento";
  // With option 2 these two closing lines are added. For METODO_E at bank 341 they come after the
  // order and protest lines, and the line charging 2% is dropped; with no method they stand alone.
  const QString fim1 = QString::fromUtf8(
      "ESTE BOLETO DESTINA-SE A PAGAMENTO EXCLUSIVO ATÉ A DATA EXPRESSA NO CAMPO VENCIMENTO.");
  const QString fim2 = QString::fromUtf8("VALOR COBRADO ATUALIZADO COM JUROS, MULTA E DEDUÇÕES DEVIDOS.");
  struct Caso {
    const char* nome;
    TDadosLinhasFixas d;
    QStringList linhas;
    bool fatura;
  };
  // Takes the five inputs that vary most and fixes the others, so two rows can be compared by
  // their arguments alone. Cases that need another field changed start from a copy made here.
  auto dados = [](QString metodo, int banco, double valor, int opcao, bool obs) {
    TDadosLinhasFixas d;
    d.MetodoFaturamento = metodo;
    d.Banco = banco;
    d.Valor = valor;
    d.OpcaoValor = opcao;
    d.ObservacaoAdicionada = obs;
    d.EmpresaLocal = 1;
    d.Multa = 2;
    d.CGCCedente = "11222333000181";
    d.CodigoClienteRepresentante = "15/3";
    d.NotaSaida = 1234;
    return d;
  };
  // Same as the plain bank 341 case except for the correspondent bank, which alone removes all
  // three lines and turns the flag false.
  auto e320 = dados("METODO_E", 341, 100, 0, false);
  e320.BancoCorrespondente = "320";
  // A protest term already present in the observation removes only the fixed protest line; the
  // other two stay.
  auto eProt = dados("METODO_E", 341, 100, 0, false);
  eProt.ObservacaoDiasProtesto = 1;
  auto bOutra = dados("METODO_B", 341, 500, 0, false);
  bOutra.EmpresaLocal = 2;
  // The METODO_B rows sit on both sides of a limit: 300 gets 20 days before protest and 300.01
  // gets 5. An added observation shortens that list by two spacer lines, from eight entries to
  // six, whereas for METODO_E it empties the list and clears the flag.
  const Caso casos[] = {
      {"B 300 sem obs", dados("METODO_B", 341, 300, 0, false),
       {b, "PROTESTAR APOS 20 DIAS CORRIDOS DO VENCIMENTO", b, "C.N.P.J./CEDENTE - 11222333000181", b, b, b,
        "(15/3) (NF: 1234)"}, false},
      {"B 300,01 com obs", dados("METODO_B", 341, 300.01, 0, true),
       {b, "PROTESTAR APOS 05 DIAS CORRIDOS DO VENCIMENTO", b, "C.N.P.J./CEDENTE - 11222333000181", b,
        "(15/3) (NF: 1234)"}, false},
      {"B outra empresa", bOutra, {}, false},
      {"E 341", dados("METODO_E", 341, 100, 0, false),
       {"Apos o vencimento cobrar 2%", ordem, prot3}, true},
      {"E 341 opcao 2", dados("METODO_E", 341, 100, 2, false), {ordem, prot3, fim1, fim2}, true},
      {"E 341 protesto na obs", eProt, {"Apos o vencimento cobrar 2%", ordem}, true},
      {"E com obs", dados("METODO_E", 341, 100, 0, true), {}, false},
      {"E banco 1", dados("METODO_E", 1, 100, 0, false), {}, true},
      {"E 453", dados("METODO_E", 453, 100, 0, false),
       {"Apos o vencimento cobrar 2%", "Sujeito a protesto apos 05 dias do vencimento"}, true},
      {"E correspondente 320", e320, {}, false},
      {"H 107", dados("METODO_H", 107, 1000, 0, false),
       {QString::fromUtf8("Após o vencimento cobrar R$2.000,00 diários, referentes a mora."),
        QString::fromUtf8("Crédito empenhado ao banco BBM o pagamento somente pode ser feito por este boleto.")},
       true},
      {"H 341", dados("METODO_H", 341, 1000, 0, false), {}, false},
      {"sem metodo opcao 2", dados("", 341, 10, 2, false), {fim1, fim2}, false},
  };
  for (const auto& c : casos) {
    // Starting from the opposite of the expected value proves that the call sets the flag in each
    // row, also when it returns no lines.
    bool fatura = !c.fatura;
    EXPECT_EQ(LinhasFixasInstrucao(c.d, fatura), c.linhas) << c.nome;
    EXPECT_EQ(fatura, c.fatura) << c.nome;
  }
}

// An observation with text is cut into sentences at each period, keeping the period and trimming
// the line break and space before the next sentence. A tail without a period is lost, so "texto
// sem ponto" stores eight empty lines and does not fall back to the instructions. Only the blank
// observation uses the instruction list, in its own order.
TEST(EmissaoInstrucoes, EightStoredLines) {
  // 81 characters, of which the first 70 are stored; the final period is therefore cut off. The
  // limit holds for observation sentences and for instruction lines alike.
  const QString longa = QString(80, QChar('x')) + ".";
  struct Caso {
    QString obs;
    QStringList instrucoes;
    // The result has exactly eight entries: missing ones are empty strings, and in the row with
    // nine sentences "9." is dropped.
    std::array<QString, 8> linhas;
  } casos[] = {
      {"Cliente 15 ok.\r\n Nota 1234 paga. resto sem ponto", {"ignorada"},
       {"Cliente 15 ok.", "Nota 1234 paga.", "", "", "", "", "", ""}},
      {"texto sem ponto", {"a", "b"}, {"", "", "", "", "", "", "", ""}},
      {longa, {}, {QString(70, QChar('x')), "", "", "", "", "", "", ""}},
      {"1.2.3.4.5.6.7.8.9.", {}, {"1.", "2.", "3.", "4.", "5.", "6.", "7.", "8."}},
      {"  ", {"  ", longa, "c"}, {"  ", QString(70, QChar('x')), "c", "", "", "", "", ""}},
  };
  for (const auto& c : casos)
    EXPECT_EQ(LinhasInstrucaoArmazenadas(c.obs, c.instrucoes), c.linhas) << c.obs.toStdString();
}

// Covers the small functions that adapt account data to each bank. An explicit place of payment
// wins over bank 341's fixed sentence, and the third argument is used only when neither applies.
TEST(EmissaoDados, BankRules) {
  EXPECT_EQ(CodigoBancoBiblioteca(107), "237");
  EXPECT_EQ(CodigoBancoBiblioteca(741), "237");
  EXPECT_EQ(CodigoBancoBiblioteca(341), "341");
  EXPECT_EQ(LocalPagamentoBoleto(std::nullopt, 341, "Curitiba"),
            QString::fromUtf8("APÓS O VENCIMENTO PAGUE SOMENTE NO ITAÚ"));
  EXPECT_EQ(LocalPagamentoBoleto(std::nullopt, 237, "Curitiba"), "Curitiba");
  EXPECT_EQ(LocalPagamentoBoleto(QString("Banco X"), 341, "Curitiba"), "Banco X");

  // Bank 33 gets one zero in front, so six digits become seven and eight become nine. The other
  // banks here are filled to nine digits, and 707 takes the separate daycoval code, which 224
  // ignores although it is given too.
  struct Cedente {
    int banco;
    QString codigo, daycoval, esperado;
  } cedentes[] = {
      {33, "123456", "", "0123456"},   {33, "12345678", "", "012345678"},
      {341, "12345", "", "000012345"}, {224, "77", "99", "000000077"},
      {707, "77", "99", "000000099"},
  };
  for (const auto& c : cedentes)
    EXPECT_EQ(CodigoCedenteBoleto(c.banco, c.codigo, c.daycoval), c.esperado) << c.banco;

  // A printed code of "09" is not final: 741 still gives 19, and 399 gives CSB or CNR by
  // registration unless tipo is 1. Without a printed code, 399 chooses by registration even when
  // tipo is 1, and 422 gives 02 for METODO_H only.
  struct Carteira {
    std::optional<QString> impressao;
    int banco, registrada, tipo;
    QString metodo, esperado;
  } carteiras[] = {
      {QString("09"), 741, 1, 0, "", "19"},  {QString("09"), 399, 1, 0, "", "CSB"},
      {QString("09"), 399, 0, 0, "", "CNR"}, {QString("09"), 399, 1, 1, "", "09"},
      {QString("09"), 341, 1, 0, "", "09"},  {std::nullopt, 453, 1, 0, "", "CS-46"},
      {std::nullopt, 422, 1, 0, "METODO_H", "02"}, {std::nullopt, 422, 1, 0, "", "112"},
      {std::nullopt, 399, 1, 1, "", "CSB"},  {std::nullopt, 399, 0, 1, "", "CNR"},
      {std::nullopt, 741, 1, 0, "", "19"},   {std::nullopt, 341, 1, 0, "", "112"},
  };
  for (const auto& c : carteiras) {
    TDadosCarteira d;
    d.CarteiraImpressao = c.impressao;
    // A result of 112 therefore means that no bank rule applied and the account's own code was
    // used.
    d.Carteira = "112";
    d.Banco = c.banco;
    d.CobrancaRegistrada = c.registrada;
    d.TipoCobrancaCarteira = c.tipo;
    d.MetodoFaturamento = c.metodo;
    EXPECT_EQ(CarteiraBoleto(d), c.esperado) << c.banco << " " << c.impressao.value_or("null").toStdString();
  }

  // Punctuation is removed and the digits are filled with zeros to fourteen, so an eleven-digit
  // number gains three. Input without digits gives a row of zeros, not an empty string.
  EXPECT_EQ(FormataCNPJAvalista("11.222.333/0001-81"), "11222333000181");
  EXPECT_EQ(FormataCNPJAvalista("123.456.789-09"), "00012345678909");
  EXPECT_EQ(FormataCNPJAvalista("sem digitos"), "000000000000000");
  EXPECT_EQ(FormataCNPJAvalista(""), "000000000000000");
}

// NumeroBoleto is the last number used, so the number judged is one higher. From 999 it is 1000,
// equal to the limit: the message says the range has ended, but the number may still be used. From
// 1000 it is 1001, and Esgotada becomes true. Without an upper limit there is neither message nor
// refusal.
TEST(EmissaoFaixa, RangeOfNossoNumero) {
  const QString fimB = QString::fromUtf8("\rEntre em contato com o Banco Itaú, para obter uma nova faixa.");
  struct Caso {
    const char* nome;
    QString tipo;
    double ultimo;
    std::optional<double> fim;
    int flag;
    // The early warning needs fewer numbers left than the margin. After 990 comes 991, which
    // leaves 9: a margin of 10 warns and a margin of 9 does not. A flag of 0 silences this warning
    // but not the message that the range has ended.
    double margem;
    bool esgotada;
    QString mensagem;
  } casos[] = {
      {"sem fim", "B", 999, std::nullopt, 1, 10, false, ""},
      {"igual ao fim", "B", 999, 1000, 0, 0, false,
       QString::fromUtf8("A faixa de nosso-número acabou!\rNosso-Número: \r Atual  -> 1000\r Limite -> 1000\r") + fimB},
      {"além do fim", "B", 1000, 1000, 0, 0, true,
       QString::fromUtf8("A faixa de nosso-número acabou!\rNosso-Número: \r Atual  -> 1001\r Limite -> 1000\r") + fimB},
      {"margem 10", "B", 990, 1000, 1, 10, false,
       QString::fromUtf8("A faixa de nosso-número atual está acabando!!\rNosso-Número: \r Atual  -> 991\r Limite -> 1000\r") + fimB},
      {"margem 9", "B", 990, 1000, 1, 9, false, ""},
      {"aviso desligado", "B", 990, 1000, 0, 10, false, ""},
      {"por conta", "C", 995, 1000, 1, 10, false,
       QString::fromUtf8("A faixa de nosso-número atual da conta corrente 4321-0(Cobrança) está acabando!!\r"
                         "Nosso-Número: \r Atual  -> 996\r Limite -> 1000\r") + fimB},
      {"por conta acabou", "C", 1000, 1000, 0, 0, true,
       QString::fromUtf8("A faixa de nosso-número da conta corrente 4321-0(Cobrança) acabou!\r"
                         "Nosso-Número: \r Atual  -> 1001\r Limite -> 1000\r") + fimB},
  };
  for (const auto& c : casos) {
    TFaixaNossoNumero f;
    f.TipoNumeracao = c.tipo;
    f.NumeroBoleto = c.ultimo;
    f.NossoNumeroFim = c.fim;
    f.FlagMensagem = c.flag;
    f.QuantidadeRestaMsg = c.margem;
    f.NomeBanco = QString::fromUtf8("Itaú");
    // Set in the "B" rows too, which shows that the account is named only when numbering goes by
    // account, type "C".
    f.NomeConta = QString::fromUtf8("4321-0(Cobrança)");
    const auto r = AvaliaFaixaNossoNumero(f);
    EXPECT_EQ(r.Esgotada, c.esgotada) << c.nome;
    EXPECT_EQ(r.Mensagem, c.mensagem) << c.nome;
  }
}

}  // namespace
