/*
 * Takes apart and checks the codes of collection slips. DecompoeArrecadacao works on a whole bar
 * code: it splits it, reads amount and date, tests the general digit and then completes each block
 * with its own digit. ChecaBlocoArrecadacao and CodigoDosBlocos go the other way, from typed
 * blocks back to the bar code. Both ways take the modulus from ModuloArrecadacao, so their check
 * digits agree.
 */
#include "module/payment_modalities/U_Titulo_Pagar_Modalidade_Arrecadacao.h"

#include "module/framework/U_Utilitarios.h"
#include "platform/rtl/DateTime.h"

const char* const kArrecadacaoTamanho = "Atenção! Quantidade de dígitos do Código de Barra Incorreta!";
const char* const kArrecadacaoDigito = "Atenção! Dígito Verificador não confere!";
const char* const kBlocoTamanho = "Atenção! O Bloco da Linha digitável deverá conter 12 dígitos. Por favor verifique.";
const char* const kBlocoPrimeiro =
    "Atenção! O Bloco 1 deve ser preenchido antes de preencher os demais blocos. Por favor verifique.";
const char* const kBlocoDigito = "Atenção! Dígito Verificardo não confere!";

namespace {

// Empty text passes, so a caller that needs a length has to test it as well.
bool SoDigitos(const QString& t) {
  for (QChar c : t)
    if (c < u'0' || c > u'9') return false;
  return true;
}

}  // namespace

int ModuloArrecadacao(const QString& codigo) {
  const QChar id = codigo.size() >= 3 ? codigo[2] : QChar();
  return id == u'6' || id == u'7' ? 10 : 11;
}

double VencimentoArrecadacao(const QString& codigo, double emissao) {
  const QString livre = codigo.mid(codigo.mid(1, 1) == QLatin1String("6") ? 23 : 19, 8);
  if (livre.size() != 8 || !SoDigitos(livre)) return 0;
  TDateTime data;
  // Eight digits need not be a date: 20241301 has month 13 and counts as none.
  if (!TryEncodeDate(livre.left(4).toInt(), livre.mid(4, 2).toInt(), livre.mid(6, 2).toInt(), data)) return 0;
  return emissao > double(data) ? 0 : double(data);
}

bool TemVencimentoArrecadacao(const QString& codigo, double emissao) {
  return codigo.size() == 44 && VencimentoArrecadacao(codigo, emissao) != 0;
}

QString DecompoeArrecadacao(const QString& codigo, double emissao, TCodBarFEBRABAN& saida) {
  saida = TCodBarFEBRABAN{};
  // Shorter codes would give short blocks and a check over part of the code.
  if (codigo.size() != 44) return QString::fromUtf8(kArrecadacaoTamanho);
  saida.codigoBarra = codigo;
  saida.linhaDigitavelBloco1 = codigo.mid(0, 11);
  saida.linhaDigitavelBloco2 = codigo.mid(11, 11);
  saida.linhaDigitavelBloco3 = codigo.mid(22, 11);
  saida.linhaDigitavelBloco4 = codigo.mid(33, 11);
  const QString valor = codigo.mid(4, 11);
  // The last two digits are cents: 00000012345 gives 123.45. Eleven digits can exceed 32 bits,
  // hence toLongLong.
  saida.Valor = SoDigitos(valor) ? valor.toLongLong() / 100.0 : 0;
  saida.DataVencimento = VencimentoArrecadacao(codigo, emissao);
  const int modulo = ModuloArrecadacao(codigo);
  // The general digit at index 3 is left out of its own sum, which leaves 43 characters.
  const QString geral = QString::number(DigitoModulo(codigo.left(3) + codigo.mid(4), modulo));
  // Every other character must be a digit too: DigitoModulo skips what is not one.
  if (!SoDigitos(codigo) || codigo.mid(3, 1) != geral) {
    // Clears what was filled above, so a refused code leaves no partial result.
    saida = TCodBarFEBRABAN{};
    return QString::fromUtf8(kArrecadacaoDigito);
  }
  for (QString* b : {&saida.linhaDigitavelBloco1, &saida.linhaDigitavelBloco2, &saida.linhaDigitavelBloco3,
                     &saida.linhaDigitavelBloco4})
    *b += QString::number(DigitoModulo(*b, modulo));
  return QString();
}

TFalhaBloco ChecaBlocoArrecadacao(const QString& bloco, const QString& bloco1) {
  if (bloco.size() != 12) return TFalhaBloco::Tamanho;
  // The modulus comes from block 1, so another block cannot be judged before that one is full.
  if (bloco1.size() < 12) return TFalhaBloco::Bloco1;
  const QString onze = bloco.left(11);
  if (!SoDigitos(bloco) || bloco.mid(11) != QString::number(DigitoModulo(onze, ModuloArrecadacao(bloco1))))
    return TFalhaBloco::Digito;
  return TFalhaBloco::Nenhuma;
}

QString CodigoDosBlocos(const std::array<QString, 4>& blocos) {
  QString todos, codigo;
  for (const QString& b : blocos) {
    todos += b;
    // Dropping the check digits turns 4 x 12 characters into 4 x 11 = 44.
    codigo += b.left(11);
  }
  return todos.size() == 48 ? codigo : QString();
}
