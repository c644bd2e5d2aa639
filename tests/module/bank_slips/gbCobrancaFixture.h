#pragma once
// A collection of slips as a caller fills one, and the checks of fixed-width records.

#include <QString>
#include <initializer_list>
#include <memory>

#include "module/bank_slips/gbCobranca.h"

namespace gbcob {

// A slip of the bank: a company issuing to a person, due 10/03/2025, 123,45, account 57 /
// 12345-7 (104: 1234-5 / 5678-9 and code 123456), a short CEP.
std::unique_ptr<TgbTitulo> Titulo(const QString& banco);
// Remittance file date: 15/03/2025 10:20:30.
TDateTime DataArquivo();

// One field of a record: positions from 1, both ends included, and its text.
struct Campo {
  int de, ate;
  QString texto;
};
// The fields must cover the record from 1 to its last position in order; each is compared.
void ConfereRegistro(const QString& linha, int tamanho, std::initializer_list<Campo> campos);

// The text of the exception f raises, or a failure.
template <class F>
QString Mensagem(F&& f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.Message();
  }
  return QStringLiteral("<sem exceção>");
}

// The lines of a file as bytes; "\r\n" ends each.
QStringList Linhas(const QString& arquivo);
QString Retorno(const QString& nome);  // a return file under tests/
QByteArray Le(const QString& arquivo);
void Grava(const QString& arquivo, const QByteArray& dados);

}  // namespace gbcob
