#pragma once
// Checks of the identifiers a PIX charge carries: CPF, CNPJ, state code and PIX key.

#include <QString>

namespace pix {

enum TACBrPIXTipoChave { tchNenhuma, tchEmail, tchCPF, tchCNPJ, tchCelular, tchAleatoria };

QString SomenteDigitos(const QString& s);
// Both check digits of 11 (CPF) or 14 (CNPJ) digits; all-equal digits are refused.
bool ValidarCPF(const QString& cpf);
bool ValidarCNPJ(const QString& cnpj);
// Empty when the text is one of the 27 state codes; else the message.
QString ValidarUF(const QString& uf);
// E-mail, then CPF, CNPJ, phone "+55" with 10 or 11 digits, random key (a UUID in its text form).
TACBrPIXTipoChave DetectarTipoChave(const QString& chave);

}  // namespace pix
