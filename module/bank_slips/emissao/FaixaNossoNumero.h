#pragma once
// The nosso-número range of a bank or account: whether it is used up or close to its end, and
// the message that asks the user for a new range.

#include <QString>
#include <optional>

struct TFaixaNossoNumero {
  QString TipoNumeracao = QStringLiteral("B");  // "B" per bank, "C" per account
  double NumeroBoleto = 0;                      // the last number used
  QString NomeBanco, NomeConta;
  std::optional<double> NossoNumeroFim;
  int FlagMensagem = 0;
  double QuantidadeRestaMsg = 0;
};

struct TAvaliacaoFaixa {
  bool Esgotada = false;  // the next number lies beyond the end
  QString Mensagem;       // empty: nothing to show
};

TAvaliacaoFaixa AvaliaFaixaNossoNumero(const TFaixaNossoNumero& F);
