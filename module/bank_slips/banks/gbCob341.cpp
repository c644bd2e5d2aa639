/*
 * Describes bank 341 and supplies gbCNAB::Remessa400 and Retorno400 for its files. digito feeds
 * the free field, the printed nosso and the registered rules, so a change to it reaches all three.
 */
#include "module/bank_slips/banks/gbBanco_p.h"
#include "module/bank_slips/banks/gbCNAB_p.h"

using namespace gbBanco;

namespace cob341 {

QString digito(TgbTitulo& t) {
  const Campos f(t);
  return M10(Z(f.ag, 4) + Z(f.conta, 5) + Z(f.cart, 3) + Z(f.nosso, 8));
}

QString campoLivre(TgbTitulo& t) {
  const Campos f(t);
  // Two digits go in: digito after nosso, then a second one over agency and account alone. The
  // widths 3, 8, 1, 4, 5, 1 and 3 make 25.
  return Z(f.cart, 3) + Z(f.nosso, 8) + digito(t) + Z(f.ag, 4) + Z(f.conta, 5) +
         M10(Z(f.ag, 4) + Z(f.conta, 5)) + QStringLiteral("000");
}

void formatar(TgbTitulo& t, QString& ag, QString& nosso, QString& cart, QString& especie, QString& uso) {
  const Campos f(t);
  ag = Z(f.ag, 4) + u'/' + Z(f.ced, 5) + u'-' + f.dvced;
  nosso = Z(f.cart, 3) + u'/' + Z(f.nosso, 8) + u'-' + digito(t);
  cart = Z(f.cart, 3);
  especie = QStringLiteral("DM");
  uso = Trim(f.uso);
}

Regras regras() {
  return {QStringLiteral("341"), QString::fromUtf8("Banco Itaú S.A."), digito, campoLivre, formatar, Arquivos::Proprios, {}};
}

}  // namespace cob341

GB_CLASSE_BANCO_ARQUIVOS(341, cob341::regras, gbCNAB::Remessa400(cob341::regras().codigo, cob341::regras().nome),
                         gbCNAB::Retorno400(cob341::regras().codigo, cob341::regras().nome))
