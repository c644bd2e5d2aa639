/*
 * Describes bank 479, with a digit over nosso that the free field, the printed nosso and the
 * registered rules share.
 */
#include "module/bank_slips/banks/gbBanco_p.h"

using namespace gbBanco;

namespace cob479 {

// Computed on nosso(8), while the free field carries nosso(14).
QString digito(TgbTitulo& t) { return M11(Z(Campos(t).nosso, 8), 9); }

QString campoLivre(TgbTitulo& t) {
  const Campos f(t);
  // The widths 9, 14, 1 and 1 make 25.
  return Z(f.ced, 9) + Z(f.nosso, 14) + digito(t) + u'8';
}

void formatar(TgbTitulo& t, QString& ag, QString& nosso, QString& cart, QString& especie, QString& uso) {
  const Campos f(t);
  // Agency and ced are printed as they come, without padding to a width.
  ag = f.ag + u'/' + f.ced;
  nosso = B(f.nosso, 14) + u'-' + digito(t);
  cart = E(f.cart, 3);
  especie = QStringLiteral("DM");
  uso = Trim(f.uso);
}

Regras regras() {
  return {QStringLiteral("479"), QStringLiteral("Bank Boston"), digito, campoLivre, formatar,
          Arquivos::Recusados, {}};
}

}  // namespace cob479

GB_CLASSE_BANCO(479, cob479::regras)
