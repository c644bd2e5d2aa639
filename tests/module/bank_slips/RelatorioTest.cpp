// The readable report of a collection, line by line.
#include <gtest/gtest.h>

#include "gbCobrancaFixture.h"
#include "platform/rtl/SysUtils.h"

namespace {

// Three slips, each with a different set of fields filled in, bring out the optional lines, the
// number masks and the fallback text. The whole report is compared, so an extra, missing or
// reordered line fails the test as surely as a wrong value.
TEST(RelatorioCobranca, ColecaoLinhaALinha) {
  TgbCobranca cob;
  cob.NomeArquivo = "cobranca.rem";
  cob.NumeroArquivo = 17;
  cob.DataArquivo = gbcob::DataArquivo();
  cob.LayoutArquivo = laCNAB400;
  cob.TipoMovimento = tmRemessaTeste;

  // A remittance slip with its check digit, a discount date and instructions.
  auto a = gbcob::Titulo("341");
  // Of the three slips this is the one with the flag, and its number is expected with the check
  // digit, 12345678-0. The second slip lacks it and is expected as plain 12345679.
  a->Cedente.ContaBancaria.ImprimirDigitoBoleto = 1;
  a->ValorDesconto = 1.5;
  // A discount that has a date gives two lines, "Desconto até" and "Vr. desconto/dia". The third
  // slip has an amount without a date and is expected to show one "Valor desconto" line instead.
  a->DataDesconto = EncodeDate(2025, 3, 5);
  a->DataProtesto = EncodeDate(2025, 3, 15);
  a->Instrucoes.Add(QString::fromUtf8("Não receber após 30 dias"));
  a->Instrucoes.Add("Protestar em 5 dias");
  cob.Titulos.Add(*a);
  cob.Titulos[0]->Cedente.ContaBancaria.ImprimirDigitoBoleto = 1;  // the list's copy leaves the flag

  // A paid slip from a return: charges, credit and the amount credited.
  TgbTitulo b;
  b.TipoOcorrencia = toRetornoLiquidado;
  b.MotivoRejeicaoComando = "A1";
  b.NossoNumero = "12345679";
  b.DataCredito = EncodeDate(2025, 3, 12);
  b.DataOcorrencia = EncodeDate(2025, 3, 11);
  b.DataAbatimento = EncodeDate(2025, 3, 9);
  b.ValorDocumento = 1234.5;
  b.ValorDespesaCobranca = 2.5;
  b.ValorAbatimento = 1;
  b.ValorMoraJuros = 1.2;
  b.DataMoraJuros = EncodeDate(2025, 3, 11);
  b.ValorOutrosCreditos = 0.3;
  // These expenses have no line of their own but count in "Valor do crédito": 1234.50 - 2.50 -
  // 1.00 + 1.20 + 0.30 - 0.20 = 1232.30. The IOF below is printed but is not part of that sum.
  b.ValorOutrasDespesas = 0.2;
  b.ValorIOF = 0.1;
  b.DataBaixa = EncodeDate(2025, 4, 9);
  // The registration type picks both label and mask. With tiOutro the label is "Inscrição" and
  // ABC-1 is printed as it stands, while the payer's fourteen digits come out under "CNPJ" as
  // 12.345.678/0001-95.
  b.Cedente.TipoInscricao = tiOutro;
  b.Cedente.Nome = "Cedente Exemplo";
  b.Cedente.NumeroCPFCGC = "ABC-1";
  b.Sacado.TipoInscricao = tiPessoaJuridica;
  b.Sacado.Nome = "Cliente SA";
  b.Sacado.NumeroCPFCGC = "12345678000195";
  // The postcode is the one address part filled in, which is enough for the address line to
  // appear. The empty parts keep their " - " separators.
  b.Sacado.Endereco.CEP = "88010000";
  cob.Titulos.Add(b);

  // An occurrence without a text of its own.
  TgbTitulo c;
  c.TipoOcorrencia = toRetornoLiquidadoEmCartorio;
  // Little else is set, so this slip fixes what a nearly empty one prints: the document value even
  // at 0,00, empty CPF masks for both parties, and no address line at all.
  c.ValorDesconto = 2;
  cob.Titulos.Add(c);

  // The header stands between two lines of 80 equals signs; each slip ends with a blank line and
  // 80 dashes, the last one included.
  const QString igual(80, u'='), traco(80, u'-');
  // Labels are padded to 17 columns and followed by a colon and a space, so top-level values start
  // at index 19. The next test relies on that offset.
  const QStringList esperado = {
      igual,
      "",
      "Nome do arquivo  : cobranca.rem",
      "Número do arquivo: 17",
      "Data do arquivo  : 15/03/2025 10:20:30",
      "Layout do arquivo: CNAB400",
      "Tipo de movimento: Remessa - Teste",
      "",
      igual,
      "",
      "Tipo ocorrência  : Registrar o título no banco",
      "Seu número       : NF1234-1",
      "Nosso número     : 12345678-0",
      "Carteira         : 109",
      "Número documento : 1234/1",
      "Data documento   : 01/03/2025",
      "Data vencimento  : 10/03/2025",
      "Valor documento  : 123,45",
      "Desconto até     : 05/03/2025",
      "Vr. desconto/dia : 1,50",
      "Valor mora/juros : 0,50",
      "Protestar em     : 15/03/2025",
      "CEDENTE",
      " Nome / CNPJ     : Frigorífico Exemplo Ltda / 12.345.678/0001-95",
      " Banco/Ag./Conta : 341-7 - Banco Itaú S.A. / 57 / 12345-7",
      " Código cedente  : 12345-6",
      "SACADO",
      " Nome / CPF      : José da Silva /    .123.456.789-09",
      " Endereço        : Rua das Flores 100 Sala 2 - Centro - Florianópolis - SC - 88010-  ",
      "<INSTRUÇÕES>     :",
      "Não receber após 30 dias",
      "Protestar em 5 dias",
      "",
      traco,
      "",
      "Tipo ocorrência  : O título foi liquidado",
      "Motivo rejeição  : A1",
      "Nosso número     : 12345679",
      "Data ocorrência  : 11/03/2025",
      "Data crédito     : 12/03/2025",
      "Valor documento  : 1.234,50",
      "Despesa cobrança : 2,50",
      "Abatimento até   : 09/03/2025",
      "Valor abatimento : 1,00",
      "Juros a partir de: 11/03/2025",
      "Valor juros/dia  : 1,20",
      "Outros acréscimos: 0,30",
      "Valor IOF        : 0,10",
      "Valor do crédito : 1.232,30",
      "Baixar em        : 09/04/2025",
      "CEDENTE",
      " Nome / Inscrição: Cedente Exemplo / ABC-1",
      "SACADO",
      " Nome / CNPJ     : Cliente SA / 12.345.678/0001-95",
      " Endereço        :    -  -  -  - 88010-000",
      "",
      traco,
      "",
      "Tipo ocorrência  : Outra ocorrência não identificada",
      "Valor documento  : 0,00",
      "Valor desconto   : 2,00",
      "CEDENTE",
      " Nome / CPF      :  /    .   .   .   -  ",
      "SACADO",
      " Nome / CPF      :  /    .   .   .   -  ",
      "",
      traco,
  };
  const auto r = cob.GerarRelatorio();
  const QStringList linhas = r->ToQStringList();
  // Running to the longer of the two lists, with "<nada>" for a line one side lacks, keeps the
  // index in range and reports a length difference at the line where it starts to show.
  for (int i = 0; i < std::max(linhas.size(), esperado.size()); ++i)
    EXPECT_EQ(linhas.value(i, "<nada>"), esperado.value(i, "<nada>")) << "linha " << i + 1;
  // Both ways of getting the report have to agree, so a change to one must reach the other.
  EXPECT_EQ(cob.Relatorio()->ToQStringList(), linhas);
}

TEST(RelatorioCobranca, CabecalhoEOcorrencias) {
  const struct {
    TLayoutArquivo layout;
    TTipoMovimento movimento;
    // The layout line and the movement line, joined with a bar so that one comparison covers both.
    const char* linhas;
  } cabecalhos[] = {{laCNAB240, tmRemessa, "Layout do arquivo: CNAB240|Tipo de movimento: Remessa"},
                    {laCNAB400, tmRetorno, "Layout do arquivo: CNAB400|Tipo de movimento: Retorno"},
                    {laOutro, tmRetornoTeste, "Layout do arquivo: Outro|Tipo de movimento: Retorno - Teste"},
                    {laOutro, tmOutro, "Layout do arquivo: Outro|Tipo de movimento: Outro"}};
  for (const auto& c : cabecalhos) {
    TgbCobranca cob;
    cob.LayoutArquivo = c.layout;
    cob.TipoMovimento = c.movimento;
    const auto r = cob.GerarRelatorio();
    // An empty collection gives just the header: two rules, two blank lines and five fields. This
    // has to stop the test on failure, because indexes 5 and 6 are read next.
    ASSERT_EQ(r->Count(), 9);
    EXPECT_EQ((*r)[5] + "|" + (*r)[6], QString::fromUtf8(c.linhas));
  }
  // Every occurrence's text: the 57 that have one, and the 14 that share the last.
  const char* textos[] = {
      "Registrar o título no banco", "Baixar o título no banco", "Debitar em conta", "Conceder abatimento",
      "Cancelar abatimento", "Conceder desconto", "Cancelar desconto", "Alterar vencimento", "Protestar o título",
      "Cancelar instrução de protesto", "Dispensar juros", "Alterar nome e endereço do sacado", nullptr,
      "Outras ocorrências de remessa", "Registro do título foi confirmado", "Registro do título foi recusado",
      "Comando recusado", "O título foi liquidado", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
      "O título foi baixado", nullptr, nullptr, nullptr, "Recebimento de instrução para baixar título",
      "Baixa / liquidação estornada", "Título em ser", "Recebimento de instrução para conceder abatimento",
      "Abatimento concedido", "Recebimento de instrução para cancelar abatimento", "Abatimento cancelado",
      "Recebimento de instrução para conceder desconto", "Desconto concedido",
      "Recebimento de instrução para cancelar desconto", "Desconto cancelado",
      "Recebimento de instrução para alterar dados", "Dados alterados",
      "Recebimento de instrução para alterar vencimento", "Vencimento alterado", nullptr, nullptr,
      "Recebimento de instrução para protestar título", "Título protestado",
      "Recebimento de instrução para sustar protesto", "Protesto sustado", nullptr, "Debitado em conta",
      "Recebimento de instrução para alterar nome do sacado", "Nome do sacado alterado",
      "Recebimento instrução para alterar endereço do sacado", "Endereço do sacado alterado",
      "Título encaminhado para cartório", "Título retirado do cartório",
      "Recebimento de instrucão para dispensar juros", "Juros dispensados", "Manutenção de título vencido",
      "Recebimento de instrução para alterar tipo de cobrança", "Tipo de cobrança alterado",
      "Despesas com protesto", "Despesas com sustação de protesto", nullptr, nullptr, nullptr,
      "Protesto ou sustação estornado", "Débito de tarifas", nullptr, "Outra ocorrência de retorno"};
  // The table is indexed by the occurrence's number, with nullptr where the shared text is
  // expected. A new value before the last one breaks the build here until the table gets its
  // entry.
  static_assert(std::size(textos) == toRetornoOutrasOcorrencias + 1);
  TgbCobranca cob;
  for (int o = 0; o <= toRetornoOutrasOcorrencias; ++o) {
    TgbTitulo t;
    t.TipoOcorrencia = TTipoOcorrencia(o);
    cob.Titulos.Add(t);
  }
  const auto r = cob.GerarRelatorio();
  int o = 0;
  // Slips are reported in the order they were added, so counting the occurrence lines gives back
  // the enum value each belongs to.
  for (int i = 0; i < r->Count(); ++i)
    if ((*r)[i].startsWith(QString::fromUtf8("Tipo ocorrência  : "))) {
      const QString texto = QString::fromUtf8(textos[o] ? textos[o] : "Outra ocorrência não identificada");
      EXPECT_EQ((*r)[i].mid(19), texto) << o;
      ++o;
    }
  // Without this count, a slip that printed no occurrence line at the end would go unnoticed.
  EXPECT_EQ(o, toRetornoOutrasOcorrencias + 1);
}

// The unknown bank is the payer's, not the assignor's, and it still stops the whole report with a
// message. An unset bank code does not, as the first test's later slips show.
TEST(RelatorioCobranca, BancoSemClasse) {
  TgbCobranca cob;
  TgbTitulo t;
  t.Sacado.ContaBancaria.Banco.SetCodigo("999");
  cob.Titulos.Add(t);
  EXPECT_EQ(gbcob::Mensagem([&] { cob.GerarRelatorio(); }), QString::fromUtf8("O banco 999 não está disponível"));
}

}  // namespace
