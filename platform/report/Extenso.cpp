/*
 * Spells an amount of money in Portuguese. Texto turns the value into whole cents, then takes the
 * integer part in groups of three digits from the units upwards, setting each new group before the
 * words found so far; Centena spells one group. The currency words follow the integer part, and
 * the cents come last.
 */
#include "platform/report/Extenso.h"

#include <QStringList>

#include <cmath>
#include <cstdint>

namespace {

const char* const kUnidades[] = {"", "um", "dois", "três", "quatro", "cinco", "seis", "sete", "oito", "nove",
                                 "dez", "onze", "doze", "treze", "quatorze", "quinze", "dezesseis", "dezessete",
                                 "dezoito", "dezenove"};
// Indexed by the tens digit; 0 and 1 stay empty because numbers below 20 come from kUnidades.
const char* const kDezenas[] = {"", "", "vinte", "trinta", "quarenta", "cinquenta", "sessenta", "setenta", "oitenta",
                                "noventa"};
const char* const kCentenas[] = {"", "cento", "duzentos", "trezentos", "quatrocentos", "quinhentos", "seiscentos",
                                 "setecentos", "oitocentos", "novecentos"};

// 1 to 999.
QString Centena(int n) {
  // Only the exact hundred is "cem"; 121 gives "cento e vinte e um".
  if (n == 100) return QStringLiteral("cem");
  QStringList partes;
  if (n >= 100) partes << QString::fromUtf8(kCentenas[n / 100]);
  const int resto = n % 100;
  if (resto >= 20) {
    partes << QString::fromUtf8(kDezenas[resto / 10]);
    if (resto % 10) partes << QString::fromUtf8(kUnidades[resto % 10]);
  } else if (resto > 0) {
    partes << QString::fromUtf8(kUnidades[resto]);
  }
  return partes.join(QStringLiteral(" e "));
}

}  // namespace

QString TExtenso::Texto(double valor) const {
  // Rounding absorbs binary fractions: 1.15 * 100 comes out just under 115 and would lose a cent
  // if truncated.
  const auto centavosTotais = static_cast<std::int64_t>(std::llround(std::fabs(valor) * 100.0));
  const std::int64_t inteiro = centavosTotais / 100;
  const int centavos = int(centavosTotais % 100);

  static const char* const kSingular[] = {"", "mil", "milhão", "bilhão"};
  static const char* const kPlural[] = {"", "mil", "milhões", "bilhões"};
  QString texto;
  std::int64_t resto = inteiro, abaixo = 0, potencia = 1;
  for (int escala = 0; resto > 0 && escala < 4; ++escala) {
    const int grupo = int(resto % 1000);
    if (grupo > 0) {
      QString parte;
      if (escala == 0) parte = Centena(grupo);
      else if (escala == 1) parte = grupo == 1 ? QStringLiteral("mil") : Centena(grupo) + QStringLiteral(" mil");
      else parte = Centena(grupo) + u' ' + QString::fromUtf8(grupo == 1 ? kSingular[escala] : kPlural[escala]);
      // "mil e cem", "mil e vinte", but "mil duzentos e cinquenta".
      if (texto.isEmpty()) texto = parte;
      else if (abaixo < 100 || abaixo % 100 == 0) texto = parte + QStringLiteral(" e ") + texto;
      else texto = parte + u' ' + texto;
    }
    // The next group picks its joiner by the value already spelled: 250 gives "mil duzentos e
    // cinquenta", 200 gives "mil e duzentos".
    abaixo += std::int64_t(grupo) * potencia;
    potencia *= 1000;
    resto /= 1000;
  }
  if (inteiro > 0) {
    // Exact millions take "de": 2000000 is "dois milhões de reais", but 2000001 is "dois milhões e
    // um reais".
    if (inteiro >= 1000000 && inteiro % 1000000 == 0) texto += QStringLiteral(" de ") + MoedaPlural;
    else texto += u' ' + (inteiro == 1 ? MoedaSingular : MoedaPlural);
  }
  if (centavos > 0) {
    if (!texto.isEmpty()) texto += QStringLiteral(" e ");
    texto += Centena(centavos) + u' ' + (centavos == 1 ? CentavoSingular : CentavoPlural);
  }
  // Reached when the amount rounds to no cents, as 0.004 does.
  if (texto.isEmpty()) texto = QStringLiteral("zero ") + MoedaPlural;
  return texto;
}
