// The readable report of a batch: the cells of every title first (label and value), the text
// lines second, so one rule places every value in column 20.
#include <vector>

#include "module/bank_slips/gbCobranca.h"
#include "platform/rtl/SysUtils.h"

namespace {

// One line of the report before it is laid out. With campo false the label is ignored and valor
// holds the whole line.
struct Celula {
  QString rotulo, valor;
  bool campo = true;  // false: the line stands as it is
};
using Celulas = std::vector<Celula>;

// The text goes into valor, not rotulo, because GerarRelatorio prints only valor for such a cell.
void linha(Celulas& c, const QString& texto) { c.push_back({QString(), texto, false}); }
void campo(Celulas& c, const QString& rotulo, const QString& valor) { c.push_back({rotulo, valor, true}); }

// Two decimals and at least one digit before them, so zero and amounts below one still show a
// leading 0; thousands are grouped.
QString dinheiro(double v) { return FormatFloat(QStringLiteral("#,##0.00"), v); }
QString data(TDateTime d) { return DateToStr(d); }
// A text of blanks counts as empty, so a padded field without content gets no line in the report.
bool preenchido(const QString& s) { return !Trim(s).isEmpty(); }

// Turns the occurrence into the Portuguese wording of the report. Commands and return occurrences
// share this one switch because a title carries a single TipoOcorrencia for both directions.
QString ocorrencia(TTipoOcorrencia t) {
  switch (t) {
    case toRemessaRegistrar: return QString::fromUtf8("Registrar o título no banco");
    case toRemessaBaixar: return QString::fromUtf8("Baixar o título no banco");
    case toRemessaDebitarEmConta: return QString::fromUtf8("Debitar em conta");
    case toRemessaConcederAbatimento: return QString::fromUtf8("Conceder abatimento");
    case toRemessaCancelarAbatimento: return QString::fromUtf8("Cancelar abatimento");
    case toRemessaConcederDesconto: return QString::fromUtf8("Conceder desconto");
    case toRemessaCancelarDesconto: return QString::fromUtf8("Cancelar desconto");
    case toRemessaAlterarVencimento: return QString::fromUtf8("Alterar vencimento");
    case toRemessaProtestar: return QString::fromUtf8("Protestar o título");
    case toRemessaCancelarInstrucaoProtesto: return QString::fromUtf8("Cancelar instrução de protesto");
    case toRemessaDispensarJuros: return QString::fromUtf8("Dispensar juros");
    case toRemessaAlterarNomeEnderecoSacado: return QString::fromUtf8("Alterar nome e endereço do sacado");
    case toRemessaOutrasOcorrencias: return QString::fromUtf8("Outras ocorrências de remessa");
    case toRetornoRegistroConfirmado: return QString::fromUtf8("Registro do título foi confirmado");
    case toRetornoRegistroRecusado: return QString::fromUtf8("Registro do título foi recusado");
    case toRetornoComandoRecusado: return QString::fromUtf8("Comando recusado");
    case toRetornoLiquidado: return QString::fromUtf8("O título foi liquidado");
    case toRetornoBaixado: return QString::fromUtf8("O título foi baixado");
    case toRetornoRecebimentoInstrucaoBaixar: return QString::fromUtf8("Recebimento de instrução para baixar título");
    case toRetornoBaixaOuLiquidacaoEstornada: return QString::fromUtf8("Baixa / liquidação estornada");
    case toRetornoTituloEmSer: return QString::fromUtf8("Título em ser");
    case toRetornoRecebimentoInstrucaoConcederAbatimento:
      return QString::fromUtf8("Recebimento de instrução para conceder abatimento");
    case toRetornoAbatimentoConcedido: return QString::fromUtf8("Abatimento concedido");
    case toRetornoRecebimentoInstrucaoCancelarAbatimento:
      return QString::fromUtf8("Recebimento de instrução para cancelar abatimento");
    case toRetornoAbatimentoCancelado: return QString::fromUtf8("Abatimento cancelado");
    case toRetornoRecebimentoInstrucaoConcederDesconto:
      return QString::fromUtf8("Recebimento de instrução para conceder desconto");
    case toRetornoDescontoConcedido: return QString::fromUtf8("Desconto concedido");
    case toRetornoRecebimentoInstrucaoCancelarDesconto:
      return QString::fromUtf8("Recebimento de instrução para cancelar desconto");
    case toRetornoDescontoCancelado: return QString::fromUtf8("Desconto cancelado");
    case toRetornoRecebimentoInstrucaoAlterarDados: return QString::fromUtf8("Recebimento de instrução para alterar dados");
    case toRetornoDadosAlterados: return QString::fromUtf8("Dados alterados");
    case toRetornoRecebimentoInstrucaoAlterarVencimento:
      return QString::fromUtf8("Recebimento de instrução para alterar vencimento");
    case toRetornoVencimentoAlterado: return QString::fromUtf8("Vencimento alterado");
    case toRetornoRecebimentoInstrucaoProtestar: return QString::fromUtf8("Recebimento de instrução para protestar título");
    case toRetornoProtestado: return QString::fromUtf8("Título protestado");
    case toRetornoRecebimentoInstrucaoSustarProtesto:
      return QString::fromUtf8("Recebimento de instrução para sustar protesto");
    case toRetornoProtestoSustado: return QString::fromUtf8("Protesto sustado");
    case toRetornoDebitoEmConta: return QString::fromUtf8("Debitado em conta");
    case toRetornoRecebimentoInstrucaoAlterarNomeSacado:
      return QString::fromUtf8("Recebimento de instrução para alterar nome do sacado");
    case toRetornoNomeSacadoAlterado: return QString::fromUtf8("Nome do sacado alterado");
    case toRetornoRecebimentoInstrucaoAlterarEnderecoSacado:
      return QString::fromUtf8("Recebimento instrução para alterar endereço do sacado");
    case toRetornoEnderecoSacadoAlterado: return QString::fromUtf8("Endereço do sacado alterado");
    case toRetornoEncaminhadoACartorio: return QString::fromUtf8("Título encaminhado para cartório");
    case toRetornoRetiradoDeCartorio: return QString::fromUtf8("Título retirado do cartório");
    case toRetornoRecebimentoInstrucaoDispensarJuros:
      return QString::fromUtf8("Recebimento de instrucão para dispensar juros");
    case toRetornoJurosDispensados: return QString::fromUtf8("Juros dispensados");
    case toRetornoManutencaoTituloVencido: return QString::fromUtf8("Manutenção de título vencido");
    case toRetornoRecebimentoInstrucaoAlterarTipoCobranca:
      return QString::fromUtf8("Recebimento de instrução para alterar tipo de cobrança");
    case toRetornoTipoCobrancaAlterado: return QString::fromUtf8("Tipo de cobrança alterado");
    case toRetornoDespesasProtesto: return QString::fromUtf8("Despesas com protesto");
    case toRetornoDespesasSustacaoProtesto: return QString::fromUtf8("Despesas com sustação de protesto");
    case toRetornoProtestoOuSustacaoEstornado: return QString::fromUtf8("Protesto ou sustação estornado");
    case toRetornoDebitoTarifas: return QString::fromUtf8("Débito de tarifas");
    case toRetornoOutrasOcorrencias: return QString::fromUtf8("Outra ocorrência de retorno");
    // Also reached by enumerators that have no case above, such as toRemessaAlterarNumeroControle
    // and toRetornoLiquidadoEmCartorio. Because of this default, a newly added enumerator prints
    // this text until it gets its own case.
    default: return QString::fromUtf8("Outra ocorrência não identificada");
  }
}

// Adds the lines of one party, used for both issuer and payer. The labels begin with a blank so
// that they stand indented under the CEDENTE or SACADO heading that titulo() writes first.
void pessoa(Celulas& c, const TgbPessoa& p) {
  switch (p.TipoInscricao) {
    case tiPessoaFisica:
      campo(c, QStringLiteral(" Nome / CPF"),
            p.Nome + QStringLiteral(" / ") +
                FormatarComMascara(QStringLiteral("!###\\.###\\.###\\.###\\-##;0; "), p.NumeroCPFCGC));
      break;
    case tiPessoaJuridica:
      // The mask has 14 digit positions in groups of 2, 3, 3, 4 and 2, the length of a CNPJ.
      campo(c, QStringLiteral(" Nome / CNPJ"),
            p.Nome + QStringLiteral(" / ") +
                FormatarComMascara(QStringLiteral("!##\\.###\\.###\\/####\\-##;0; "), p.NumeroCPFCGC));
      break;
    case tiOutro:
      // The form of any other registration is not known, so its number is printed as stored,
      // without a mask.
      campo(c, QString::fromUtf8(" Nome / Inscrição"), p.Nome + QStringLiteral(" / ") + p.NumeroCPFCGC);
      break;
  }
  const TgbEndereco& e = p.Endereco;
  // One filled part is enough for the line to appear, and the separators are then printed even
  // around empty parts. The parts are not trimmed here, so blanks count as content, unlike in
  // preenchido().
  if (!(e.Rua + e.Numero + e.Complemento + e.Bairro + e.Cidade + e.Estado + e.CEP).isEmpty())
    campo(c, QString::fromUtf8(" Endereço"),
          e.Rua + u' ' + e.Numero + u' ' + e.Complemento + QStringLiteral(" - ") + e.Bairro +
              QStringLiteral(" - ") + e.Cidade + QStringLiteral(" - ") + e.Estado + QStringLiteral(" - ") +
              FormatarComMascara(QStringLiteral("#####\\-##;0; "), e.CEP));
  const TgbContaBancaria& cb = p.ContaBancaria;
  // SetCodigo turns "000" into an empty code, so a party without a bank gets no account line,
  // whatever its branch and account fields hold.
  if (!cb.Banco.Codigo().isEmpty())
    campo(c, QStringLiteral(" Banco/Ag./Conta"),
          cb.Banco.Codigo() + u'-' + cb.Banco.Digito() + QStringLiteral(" - ") + cb.Banco.Nome() +
              QStringLiteral(" / ") + Trim(cb.CodigoAgencia) + QStringLiteral(" / ") + Trim(cb.NumeroConta) +
              u'-' + Trim(cb.DigitoConta));
}

// Adds the block of one title, in the order in which the lines will appear: a blank line, the
// title's own data, issuer, payer, instructions, and a dashed rule. Optional fields are left out
// when empty. The title is taken by non-const reference because CalcularDigitoNossoNumero is not a
// const method.
void titulo(Celulas& c, TgbTitulo& t) {
  linha(c, QString());
  campo(c, QString::fromUtf8("Tipo ocorrência"), ocorrencia(t.TipoOcorrencia));
  if (preenchido(t.MotivoRejeicaoComando)) campo(c, QString::fromUtf8("Motivo rejeição"), t.MotivoRejeicaoComando);
  if (preenchido(t.SeuNumero)) campo(c, QString::fromUtf8("Seu número"), t.SeuNumero);
  // The check digit is not stored in the title; it is calculated here, and only when the issuer's
  // account asks for it with ImprimirDigitoBoleto 1.
  if (preenchido(t.NossoNumero))
    campo(c, QString::fromUtf8("Nosso número"),
          t.Cedente.ContaBancaria.ImprimirDigitoBoleto == 1 ? t.NossoNumero + u'-' + t.CalcularDigitoNossoNumero()
                                                            : t.NossoNumero);
  if (preenchido(t.Carteira)) campo(c, QStringLiteral("Carteira"), t.Carteira);
  if (preenchido(t.NumeroDocumento)) campo(c, QString::fromUtf8("Número documento"), t.NumeroDocumento);
  // A date of 0 means that none was set; the same test guards the other dates below.
  if (t.DataDocumento != 0) campo(c, QStringLiteral("Data documento"), data(t.DataDocumento));
  if (t.DataVencimento != 0) campo(c, QStringLiteral("Data vencimento"), data(t.DataVencimento));
  if (t.DataOcorrencia != 0) campo(c, QString::fromUtf8("Data ocorrência"), data(t.DataOcorrencia));
  if (t.DataCredito != 0) campo(c, QString::fromUtf8("Data crédito"), data(t.DataCredito));
  // Printed without a condition, so a title with no amount shows a zero here, while the other
  // amounts appear only above zero.
  campo(c, QStringLiteral("Valor documento"), dinheiro(t.ValorDocumento));
  if (t.ValorDespesaCobranca > 0) campo(c, QString::fromUtf8("Despesa cobrança"), dinheiro(t.ValorDespesaCobranca));
  if (t.DataAbatimento != 0) campo(c, QString::fromUtf8("Abatimento até"), data(t.DataAbatimento));
  if (t.ValorAbatimento > 0) campo(c, QStringLiteral("Valor abatimento"), dinheiro(t.ValorAbatimento));
  // The date decides how the amount is read. With ValorDesconto 10 and a date, the report shows
  // the limit date and 10 as a discount per day; without a date it shows 10 as one plain discount.
  if (t.ValorDesconto > 0) {
    if (t.DataDesconto != 0) {
      campo(c, QString::fromUtf8("Desconto até"), data(t.DataDesconto));
      campo(c, QStringLiteral("Vr. desconto/dia"), dinheiro(t.ValorDesconto));
    } else {
      campo(c, QStringLiteral("Valor desconto"), dinheiro(t.ValorDesconto));
    }
  }
  // Follows the same rule as the discount, except that the date is the day from which interest
  // runs: with it the amount is labelled per day, without it as a single charge.
  if (t.ValorMoraJuros > 0) {
    if (t.DataMoraJuros != 0) {
      campo(c, QStringLiteral("Juros a partir de"), data(t.DataMoraJuros));
      campo(c, QStringLiteral("Valor juros/dia"), dinheiro(t.ValorMoraJuros));
    } else {
      campo(c, QStringLiteral("Valor mora/juros"), dinheiro(t.ValorMoraJuros));
    }
  }
  if (t.ValorOutrosCreditos > 0) campo(c, QString::fromUtf8("Outros acréscimos"), dinheiro(t.ValorOutrosCreditos));
  if (t.ValorIOF > 0) campo(c, QStringLiteral("Valor IOF"), dinheiro(t.ValorIOF));
  // The net credit is worked out here, not read from the title, and only once a credit date
  // exists. A document of 100 with a fee of 2, a discount of 5 and interest of 1 gives 100 - 2 - 5
  // + 1 = 94. ValorOutrasDespesas lowers the result although it has no line of its own, and
  // ValorIOF takes no part in it. Nothing limits the result at zero.
  if (t.DataCredito != 0)
    campo(c, QString::fromUtf8("Valor do crédito"),
          dinheiro(t.ValorDocumento - t.ValorDespesaCobranca - t.ValorAbatimento - t.ValorDesconto +
                   t.ValorMoraJuros + t.ValorOutrosCreditos - t.ValorOutrasDespesas));
  if (t.DataProtesto != 0) campo(c, QStringLiteral("Protestar em"), data(t.DataProtesto));
  if (t.DataBaixa != 0) campo(c, QStringLiteral("Baixar em"), data(t.DataBaixa));

  linha(c, QStringLiteral("CEDENTE"));
  // pessoa() sees the issuer only as a TgbPessoa, so the code that belongs to TgbCedente has to be
  // added after it.
  pessoa(c, t.Cedente);
  // Either part is enough for the line. The hyphen is fixed, so a code 123 without a digit prints
  // as "123-".
  if (preenchido(t.Cedente.CodigoCedente + t.Cedente.DigitoCodigoCedente))
    campo(c, QString::fromUtf8(" Código cedente"), Trim(t.Cedente.CodigoCedente) + u'-' + Trim(t.Cedente.DigitoCodigoCedente));
  linha(c, QStringLiteral("SACADO"));
  pessoa(c, t.Sacado);
  // Tests the text of all instruction lines together, so a list holding only blank lines prints no
  // heading.
  if (preenchido(t.Instrucoes.Text())) {
    // Added as a plain line, which gets no padding, so the literal brings its own: 12 characters
    // and 5 blanks put the colon in column 18, under those of the fields.
    linha(c, QString::fromUtf8("<INSTRUÇÕES>     :"));
    // Each instruction takes a full line from column 1, and blank ones among them are kept.
    for (int i = 0; i < t.Instrucoes.Count(); ++i) linha(c, t.Instrucoes[i]);
  }
  linha(c, QString());
  linha(c, QString(80, u'-'));
}

// Any value other than the two CNAB layouts, laOutro included, reads "Outro".
QString layout(TLayoutArquivo l) {
  return l == laCNAB240 ? QStringLiteral("CNAB240") : l == laCNAB400 ? QStringLiteral("CNAB400") : QStringLiteral("Outro");
}

// tmOutro has no case of its own and takes the default.
QString movimento(TTipoMovimento m) {
  switch (m) {
    case tmRemessa: return QStringLiteral("Remessa");
    case tmRetorno: return QStringLiteral("Retorno");
    case tmRemessaTeste: return QStringLiteral("Remessa - Teste");
    case tmRetornoTeste: return QStringLiteral("Retorno - Teste");
    default: return QStringLiteral("Outro");
  }
}

}  // namespace

// Collects a heading for the batch and then a block for each title, in list order, and only at the
// end turns the cells into text. The caller owns the returned list. Titles are read as they stand,
// so the report serves a batch about to be sent as well as one just read.
std::unique_ptr<TStringList> TgbCobranca::GerarRelatorio() {
  Celulas c;
  linha(c, QString(80, u'='));
  linha(c, QString());
  campo(c, QStringLiteral("Nome do arquivo"), NomeArquivo);
  campo(c, QString::fromUtf8("Número do arquivo"), QString::number(NumeroArquivo));
  // In this format "nn" stands for minutes, since "mm" is the month.
  campo(c, QStringLiteral("Data do arquivo"), FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), DataArquivo));
  campo(c, QStringLiteral("Layout do arquivo"), layout(LayoutArquivo));
  campo(c, QStringLiteral("Tipo de movimento"), movimento(TipoMovimento));
  linha(c, QString());
  linha(c, QString(80, u'='));
  // An empty batch adds nothing here, so its report is just the heading between the two double
  // rules.
  for (int i = 0; i < Titulos.Count(); ++i) titulo(c, *Titulos[i]);

  auto r = std::make_unique<TStringList>();
  // Labels are padded to 17 characters and ": " adds two, hence column 20: "Carteira" gets 9
  // blanks, "Número do arquivo" none. leftJustified does not cut, so a label longer than 17 would
  // push its value to the right; keep new labels within that width.
  for (const Celula& x : c) r->Add(x.campo ? x.rotulo.leftJustified(17, u' ') + QStringLiteral(": ") + x.valor : x.valor);
  return r;
}
