/*
 * Describes bank 356, with a shared digit in regras and M10 digits computed here for the free
 * field and the printed account.
 */
#include "module/bank_slips/banks/gbBanco_p.h"

using namespace gbBanco;

namespace cob356 {

QString campoLivre(TgbTitulo& t) {
  const Campos f(t);
  return Z(f.ag, 4) + Z(f.conta, 7) + M10(Z(f.nosso, 13) + Z(f.ag, 4) + Z(f.conta, 7)) + Z(f.nosso, 13);
}

void formatar(TgbTitulo& t, QString& ag, QString& nosso, QString& cart, QString& especie, QString& uso) {
  const Campos f(t);
  // nosso enters this digit in 7 positions, as it is printed below, while the free field digit
  // takes it in 13.
  ag = Z(f.ag, 4) + u'/' + Z(f.conta, 7) + u'-' + M10(Z(f.nosso, 7) + Z(f.ag, 4) + Z(f.conta, 7));
  nosso = Z(f.nosso, 7);
  cart = Z(f.cart, 2);
  especie = QStringLiteral("DM");
  uso = Trim(f.uso);
}

Regras regras() {
  return {QStringLiteral("356"), QStringLiteral("Banco Real ABN AMRO"), comum::DigitoNosso15AgConta7,
          campoLivre, formatar, Arquivos::Recusados, {}};
}

}  // namespace cob356

GB_CLASSE_BANCO(356, cob356::regras)
