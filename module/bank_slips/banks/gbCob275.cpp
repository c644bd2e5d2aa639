/*
 * Describes bank 275, whose free field is built here, while the nosso digit comes from a shared
 * function used by both formatar and regras.
 */
#include "module/bank_slips/banks/gbBanco_p.h"

using namespace gbBanco;

namespace cob275 {

QString campoLivre(TgbTitulo& t) {
  const Campos f(t);
  // The widths 4, 7, 1 and 13 fill the 25 positions of the free field.
  return Z(f.ag, 4) + Z(f.conta, 7) + Z(f.dvconta, 1) + Z(f.nosso, 13);
}

void formatar(TgbTitulo& t, QString& ag, QString& nosso, QString& cart, QString& especie, QString& uso) {
  const Campos f(t);
  ag = Z(f.ag, 4) + u'/' + Z(f.conta, 7) + u'-' + f.dvconta;
  nosso = Z(f.nosso, 15) + u'-' + comum::DigitoNosso15AgConta7(t);
  cart = Z(f.cart, 1);
  especie.clear();
  uso = Trim(f.uso);
}

Regras regras() {
  return {QStringLiteral("275"), QStringLiteral("Banco Real S.A."), comum::DigitoNosso15AgConta7,
          campoLivre, formatar, Arquivos::Recusados, {}};
}

}  // namespace cob275

GB_CLASSE_BANCO(275, cob275::regras)
