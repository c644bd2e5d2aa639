/*
 * Describes bank 653 and supplies gbCNAB::Remessa400 and Retorno400 for its files. The digit over
 * nosso(8) reaches the outside only through regras: neither the free field nor the printed nosso
 * contains it.
 */
#include "module/bank_slips/banks/gbBanco_p.h"
#include "module/bank_slips/banks/gbCNAB_p.h"

using namespace gbBanco;

namespace cob653 {

QString digito(TgbTitulo& t) { return M10(Z(Campos(t).nosso, 8)); }

QString campoLivre(TgbTitulo& t) {
  const Campos f(t);
  // f.emp fills the place after nosso; the widths 5, 8, 8 and 4 make 25.
  return QStringLiteral("30000") + Z(f.nosso, 8) + Z(f.emp, 8) + QStringLiteral("0000");
}

void formatar(TgbTitulo& t, QString& ag, QString& nosso, QString& cart, QString& especie, QString& uso) {
  const Campos f(t);
  ag = Z(f.ag, 4) + u'/' + Z(f.ced, 9) + u'-' + f.dvced;
  nosso = Z(f.nosso, 8);
  cart = Z(f.cart, 3);
  especie = QStringLiteral("DM");
  uso = Trim(f.uso);
}

Regras regras() {
  return {QStringLiteral("653"), QStringLiteral("Banco Indusval S. A. - Voiter"), digito, campoLivre, formatar, Arquivos::Proprios, {}};
}

}  // namespace cob653

GB_CLASSE_BANCO_ARQUIVOS(653, cob653::regras, gbCNAB::Remessa400(cob653::regras().codigo, cob653::regras().nome),
                         gbCNAB::Retorno400(cob653::regras().codigo, cob653::regras().nome))
