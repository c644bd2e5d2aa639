#pragma once
// The bank rules by which a title's row becomes its slip: the library's bank code, the
// beneficiary code, the portfolio, the payment place and the guarantor's tax number.

#include <QString>
#include <optional>

// 107 and 741 have no class of their own and are built as 237.
QString CodigoBancoBiblioteca(int Banco);

// The row's payment place; when it has none, the Itaú phrase for 341, else the client's city.
QString LocalPagamentoBoleto(const std::optional<QString>& LocalPagamento, int Banco,
                             const QString& CidadeCliente);

// Beneficiary code by bank: 9 digits (7 for bank 33 below 8 characters); 707 takes the
// charge-parameter code. An empty code reads as 0; a code that is no number is refused in
// Portuguese, naming the account.
QString CodigoCedenteBoleto(int Banco, const QString& CodigoCedente, const QString& CodigoCedenteDaycoval,
                            const QString& Conta = QString());

struct TDadosCarteira {
  std::optional<QString> CarteiraImpressao;  // null when the species has none
  QString Carteira;                          // the species' portfolio code
  int Banco = 0;
  int CobrancaRegistrada = 1;
  int TipoCobrancaCarteira = 0;
  QString MetodoFaturamento;
};
QString CarteiraBoleto(const TDadosCarteira& D);

// The digits as a number of at least 14 digits; fifteen zeros when there are none.
QString FormataCNPJAvalista(const QString& Texto);
