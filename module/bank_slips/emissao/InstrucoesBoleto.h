#pragma once
// Instruction texts of a slip: the placeholders of the bank's observation, the fixed lines of
// the installation's charging method and the eight 70-character lines stored with the slip.
// Plain routines over values; the slip form reads the values from the database.

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

// Values of one title that the observation's placeholders stand for. The dates are already
// written "dd/mm/yyyy" (empty when the column is empty). A value the database could not give
// (no value at all) leaves its placeholder as it stands.
struct TValoresObservacao {
  std::optional<QString> NumeroNota, NumeroPedido, CodigoCliente, CodigoAgente;
  double ValorMulta = 0, Multa = 0, MoraDiaria = 0, PercentualMoraDiaria = 0;
  double ValorDesconto = 0, PercentualDesconto = 0;
  QString DataDesconto, DataProtesto;
  double DescontoAbatimento = 0;  // the abatement of the title's instructions
  double DiasProtesto = 0;
};

// Each sets its flag to 1 when it replaced at least one occurrence, else to 0.
QString SubstituiValorAbatimento(const QString& Texto, int GerarObsPadrao, int OpcaoValor,
                                 double Valor, int& ObservacaoValorAbatimento);
QString SubstituiDiasProtesto(const QString& Texto, int GerarObsPadrao, double Dias,
                              int& ObservacaoDiasProtesto);

// Every placeholder step in its order.
QString SubstituiPlaceholders(const QString& Texto, const TValoresObservacao& V, int GerarObsPadrao,
                              int OpcaoValor, int& ObservacaoValorAbatimento,
                              int& ObservacaoDiasProtesto);

// What the fixed lines of the charging method need of the title.
struct TDadosLinhasFixas {
  QString MetodoFaturamento;
  double EmpresaLocal = 0;
  int Banco = 0;
  QString BancoCorrespondente;
  double Valor = 0, Multa = 0;
  int OpcaoValor = 0;
  int ObservacaoDiasProtesto = 0;
  bool ObservacaoAdicionada = false;
  QString CGCCedente, CodigoClienteRepresentante;
  double NotaSaida = 0;
};

// Lines that follow the observation; DocumentoFatura is set when the slip's kind becomes an
// invoice. OpcaoValor 2 adds its two closing lines.
QStringList LinhasFixasInstrucao(const TDadosLinhasFixas& D, bool& DocumentoFatura);

// The eight stored lines: from the run's observation text when it is not blank (one sentence
// a line, up to its period), else the first eight instruction lines; each cut to 70.
std::array<QString, 8> LinhasInstrucaoArmazenadas(const QString& Observacao,
                                                   const QStringList& Instrucoes);
