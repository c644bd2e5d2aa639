/*
 * Describes bank 237 with shared digit and free field functions, and formats the printed fields in
 * one of three layouts chosen by f.corr and NossoNumeroRegraPadrao.
 */
#include "module/bank_slips/banks/gbBanco_p.h"

using namespace gbBanco;

namespace cob237 {

void formatar(TgbTitulo& t, QString& ag, QString& nosso, QString& cart, QString& especie, QString& uso) {
  const Campos f(t);
  const QString dv = comum::DigitoCorrespondente(t);
  ag = Z(f.ag, 4) + u'-' + f.dvag + u'/' + CedW(f.ced) + u'-' + f.dvced;
  especie = QStringLiteral("DM");
  // The rule value counts only while f.corr is empty; an empty f.corr with another value falls to
  // the last branch, with nosso in 11 positions.
  if (f.corr.isEmpty() && t.Cedente.ContaBancaria.NossoNumeroRegraPadrao == 1) {
    nosso = Z(f.cart, 3) + u'/' + Z(f.nosso.left(4), 4) + u'/' + Z(f.nosso, 7) + u'-' + dv;
    cart = Z(f.cart, 3);
    comum::UsoSePreenchido(f.uso, uso);
  } else if (f.corr == QLatin1String("422")) {
    nosso = Z(f.cart, 2) + u'/' + AnoHoje() + Z(f.nosso, 8) + M11V(f.nosso, 9) + u'-' + dv;
    cart = Z(f.cart, 2);
    // A blank uso becomes CIP130 in this branch only.
    uso = Trim(f.uso).isEmpty() ? QStringLiteral("CIP130") : Trim(f.uso);
  } else {
    nosso = Z(f.cart, 2) + u'/' + Z(f.nosso, 11) + u'-' + dv;
    cart = Z(f.cart, 2);
    uso = f.uso;
  }
}

Regras regras() {
  return {QStringLiteral("237"), QStringLiteral("BRADESCO S.A."), comum::DigitoCorrespondente,
          comum::LivreCorrespondente, formatar, Arquivos::Nenhum, {}};
}

}  // namespace cob237

GB_CLASSE_BANCO(237, cob237::regras)
