#pragma once
// Collection codes of utility bills and tributes (FEBRABAN's collection layout): a 44-digit bar
// code whose third digit chooses modulo 10 or 11, and a typed line of four blocks of 12 (11
// digits of the bar code and their check digit).
#include <QString>

#include <array>

// The decomposed code: the bar code as entered, its four blocks with their check digits, the due
// date (0 when none) and the value in currency units.
struct TCodBarFEBRABAN {
  QString codigoBarra;
  QString linhaDigitavelBloco1, linhaDigitavelBloco2, linhaDigitavelBloco3, linhaDigitavelBloco4;
  double DataVencimento = 0;
  double Valor = 0;
  QString LinhaDigitavel() const {
    return linhaDigitavelBloco1 + linhaDigitavelBloco2 + linhaDigitavelBloco3 + linhaDigitavelBloco4;
  }
};

// 10 when the value identifier (third character) is 6 or 7, else 11.
int ModuloArrecadacao(const QString& codigo);
// The date YYYYMMDD that opens the free field (position 24 for segment 6, else 20), when it is a
// date not earlier than `emissao`; else 0. An `emissao` of 0 sets no limit.
double VencimentoArrecadacao(const QString& codigo, double emissao);
// A code of exactly 44 characters that carries such a date.
bool TemVencimentoArrecadacao(const QString& codigo, double emissao);

// Decomposes `codigo` into `saida`; returns the error box a refused code gets (wrong length,
// wrong general check digit), empty when it passes.
QString DecompoeArrecadacao(const QString& codigo, double emissao, TCodBarFEBRABAN& saida);

// What leaving a typed block finds wrong, in the order it is tested.
enum class TFalhaBloco { Nenhuma, Tamanho, Bloco1, Digito };
// `bloco` is the block left, `bloco1` the first block (its third digit chooses the modulus).
TFalhaBloco ChecaBlocoArrecadacao(const QString& bloco, const QString& bloco1);
// The bar code the four blocks carry once all are complete (48 characters), else empty.
QString CodigoDosBlocos(const std::array<QString, 4>& blocos);

extern const char* const kArrecadacaoTamanho;   // error box: wrong length
extern const char* const kArrecadacaoDigito;    // error box: wrong general check digit
extern const char* const kBlocoTamanho;         // warning: a block without 12 characters
extern const char* const kBlocoPrimeiro;        // warning: block 1 not filled first
extern const char* const kBlocoDigito;          // error box: wrong block check digit
