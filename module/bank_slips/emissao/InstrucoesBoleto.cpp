/*
 * Builds a slip's instruction texts in steps that hold no state between calls. Placeholder
 * substitution rewrites the observation and reports through two flags whether the abatement and
 * protest texts were present. The fixed lines depend on charging method, bank and value option,
 * and the protest flag can suppress one of them. The last step reduces either an observation text
 * or a list of instructions to eight short lines.
 */
#include "module/bank_slips/emissao/InstrucoesBoleto.h"

#include "platform/rtl/SysUtils.h"

namespace {

// Replaces every occurrence; true when there was one.
bool Troca(QString& Texto, const QString& De, const QString& Para) {
  if (!Texto.contains(De)) return false;
  Texto.replace(De, Para);
  return true;
}

QString Valor2(double V) { return FormatFloat(QStringLiteral("####0.00"), V); }

}  // namespace

// With GerarObsPadrao other than 1 the placeholder becomes the bare amount, even zero. With 1 it
// becomes a whole sentence, but only for a positive amount and OpcaoValor 0; otherwise it is
// erased. The flag is 1 in the erased case too, because it records that the placeholder was found.
QString SubstituiValorAbatimento(const QString& Texto, int GerarObsPadrao, int OpcaoValor,
                                 double Valor, int& ObservacaoValorAbatimento) {
  ObservacaoValorAbatimento = 0;
  QString valor;
  if (GerarObsPadrao != 1)
    valor = FormatFloat(QStringLiteral(",0.00"), Valor);
  else if (Valor > 0 && OpcaoValor == 0)
    valor = QStringLiteral(" Conceder Abatimento de R$") + FormatFloat(QStringLiteral(",0.00"), Valor) +
            QStringLiteral(" sobre o Valor do Título");
  QString r = Texto;
  if (Troca(r, QStringLiteral("<valor abatimento>"), valor)) ObservacaoValorAbatimento = 1;
  return r;
}

// Same scheme as the abatement: 5 days give "5", or with GerarObsPadrao 1 "Sujeito a Protesto após
// 5 dias do Vencimento"; 0 days then erase the placeholder.
QString SubstituiDiasProtesto(const QString& Texto, int GerarObsPadrao, double Dias,
                              int& ObservacaoDiasProtesto) {
  ObservacaoDiasProtesto = 0;
  QString valor;
  if (GerarObsPadrao != 1)
    valor = FloatToStr(Dias);
  else if (Dias > 0)
    valor = QStringLiteral("Sujeito a Protesto após ") + FloatToStr(Dias) +
            QStringLiteral(" dias do Vencimento");
  QString r = Texto;
  if (Troca(r, QStringLiteral("<dias protesto>"), valor)) ObservacaoDiasProtesto = 1;
  return r;
}

QString SubstituiPlaceholders(const QString& Texto, const TValoresObservacao& V, int GerarObsPadrao,
                              int OpcaoValor, int& ObservacaoValorAbatimento,
                              int& ObservacaoDiasProtesto) {
  // Each step works on the result of the one before, so a placeholder brought in by an inserted
  // value is still replaced if its own step comes later. Matching is case-sensitive.
  QString t = Texto;
  // An unset value keeps the placeholder, while a set but empty one removes it.
  if (V.NumeroNota) Troca(t, QStringLiteral("<numero nota>"), *V.NumeroNota);
  if (V.NumeroPedido) Troca(t, QStringLiteral("<numero pedido>"), *V.NumeroPedido);
  if (V.CodigoCliente) Troca(t, QStringLiteral("<codigo cliente>"), *V.CodigoCliente);
  if (V.CodigoAgente) Troca(t, QStringLiteral("<codigo agente>"), *V.CodigoAgente);
  t = SubstituiValorAbatimento(t, GerarObsPadrao, OpcaoValor, V.DescontoAbatimento,
                               ObservacaoValorAbatimento);
  Troca(t, QStringLiteral("<valor_multa>"), Valor2(V.ValorMulta));
  t = SubstituiDiasProtesto(t, GerarObsPadrao, V.DiasProtesto, ObservacaoDiasProtesto);
  Troca(t, QStringLiteral("<valor multa>"), Valor2(V.ValorMulta));
  Troca(t, QStringLiteral("<multa>"), Valor2(V.Multa));
  Troca(t, QStringLiteral("<percentual multa>"), Valor2(V.Multa));
  Troca(t, QStringLiteral("<valor mora diaria>"), Valor2(V.MoraDiaria));
  Troca(t, QStringLiteral("<percentual mora diaria>"), Valor2(V.PercentualMoraDiaria));
  Troca(t, QStringLiteral("<valor desconto>"), Valor2(V.ValorDesconto));
  Troca(t, QStringLiteral("<percentual desconto>"), Valor2(V.PercentualDesconto));
  Troca(t, QStringLiteral("<data desconto>"), V.DataDesconto);
  Troca(t, QStringLiteral("<data protesto>"), V.DataProtesto);
  return t;
}

QStringList LinhasFixasInstrucao(const TDadosLinhasFixas& D, bool& DocumentoFatura) {
  DocumentoFatura = false;
  QStringList l;
  const QString branco = QStringLiteral("  ");
  const QString cobrarMulta = QStringLiteral("Apos o vencimento cobrar ") + FloatToStr(D.Multa) +
                              QStringLiteral("%");
  // Gives six lines when an observation was added and eight otherwise, as many as
  // LinhasInstrucaoArmazenadas keeps. A value of exactly 300 gets 20 days; 300.01 gets 5.
  if (D.MetodoFaturamento == QLatin1String("METODO_B") && D.EmpresaLocal == 1) {
    l << branco
      << (D.Valor > 300 ? QStringLiteral("PROTESTAR APOS 05 DIAS CORRIDOS DO VENCIMENTO")
                        : QStringLiteral("PROTESTAR APOS 20 DIAS CORRIDOS DO VENCIMENTO"))
      << branco << QStringLiteral("C.N.P.J./CEDENTE - ") + D.CGCCedente << branco;
    if (!D.ObservacaoAdicionada) l << branco << branco;
    l << QStringLiteral("(") + D.CodigoClienteRepresentante + QStringLiteral(") (NF: ") +
             FloatToStr(D.NotaSaida) + QStringLiteral(")");
  } else if (D.MetodoFaturamento == QLatin1String("METODO_E")) {
    if (!D.ObservacaoAdicionada) {
      if (D.Banco == 453) {
        DocumentoFatura = true;
        if (D.OpcaoValor != 2) l << cobrarMulta;
        l << QStringLiteral("Sujeito a protesto apos 05 dias do vencimento");
      } else if (D.BancoCorrespondente != QLatin1String("320")) {
        // Bank 1 still turns the slip into an invoice but adds no lines of its own.
        DocumentoFatura = true;
        if (D.Banco != 1) {
          if (D.OpcaoValor != 2) l << cobrarMulta;
          l << QStringLiteral("***Ordem de pagamento nao quita o boleto***");
          // Skipped when the observation already dealt with protest days, so the slip does not
          // state two terms.
          if (D.ObservacaoDiasProtesto == 0)
            l << QStringLiteral("Sujeito a protesto apos 03 dias do vencimento");
        }
      }
    }
  } else if (D.MetodoFaturamento == QLatin1String("METODO_H") && D.Banco == 107) {
    DocumentoFatura = true;
    if (D.OpcaoValor != 2)
      l << QStringLiteral("Após o vencimento cobrar R$") +
               FormatFloat(QStringLiteral(",0.00"), D.Valor * D.Multa) +
               QStringLiteral(" diários, referentes a mora.");
    l << QStringLiteral(
        "Crédito empenhado ao banco BBM o pagamento somente pode ser feito por este boleto.");
  }
  // Independent of the method, and last so that these lines close the list. Option 2 also drops
  // the fine and late-charge lines above.
  if (D.OpcaoValor == 2)
    l << QStringLiteral(
             "ESTE BOLETO DESTINA-SE A PAGAMENTO EXCLUSIVO ATÉ A DATA EXPRESSA NO CAMPO "
             "VENCIMENTO.")
      << QStringLiteral("VALOR COBRADO ATUALIZADO COM JUROS, MULTA E DEDUÇÕES DEVIDOS.");
  return l;
}

std::array<QString, 8> LinhasInstrucaoArmazenadas(const QString& Observacao,
                                                   const QStringList& Instrucoes) {
  std::array<QString, 8> linhas;
  if (!Trim(Observacao).isEmpty()) {
    QString t = Observacao;
    // Line breaks are removed so that the period alone decides where a stored line ends.
    t.remove(QChar('\r'));
    t.remove(QChar('\n'));
    for (auto& linha : linhas) {
      // "Pagar no banco. Nao dispensar juros. Obs" fills two lines; the rest has no period, so the
      // loop stops and the other six stay empty.
      const qsizetype p = t.indexOf(QChar('.'));
      if (p < 0) break;
      // Trimmed before the cut, so blanks after the previous period do not use up the 70
      // characters.
      linha = Trim(t.left(p + 1)).left(70);
      t.remove(0, p + 1);
    }
    return linhas;
  }
  for (int i = 0; i < 8 && i < Instrucoes.size(); ++i) linhas[i] = Instrucoes[i].left(70);
  return linhas;
}
