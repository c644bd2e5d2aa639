/*
 * Computes the nosso número digit, the free field and the printed texts for bank 001, all from the
 * slip, and regras() hands them over as one set. The agreement's length decides between 17 and 11
 * positions, and the three must agree on it.
 */
#include "module/bank_slips/banks/gbBanco_p.h"

using namespace gbBanco;

namespace cob001 {

// An agreement of exactly seven characters takes the nosso número in 17 positions.
bool convenio7(const Campos& f) { return f.conv.size() == 7; }

QString digito(TgbTitulo& t) {
  const Campos f(t);
  return M11(Z(f.nosso, convenio7(f) ? 17 : 11), 9);
}

QString campoLivre(TgbTitulo& t) {
  const Campos f(t);
  // Both forms fill 25 positions: 6 + 17 + 2 here, 11 + 4 + 8 + 2 below.
  if (convenio7(f)) return QStringLiteral("000000") + Z(f.nosso, 17) + Z(f.cart, 2);
  return Z(f.nosso, 11) + Z(f.ag, 4) + Z(f.ced, 8) + Z(f.cart, 2);
}

void formatar(TgbTitulo& t, QString& ag, QString& nosso, QString& cart, QString& especie, QString& uso) {
  const Campos f(t);
  ag = Z(f.ag, 4) + u'-' + f.dvag + u'/' + Z(f.ced, 8) + u'-' + f.dvced;
  nosso = Z(f.nosso, convenio7(f) ? 17 : 11);
  if (t.Cedente.ContaBancaria.ImprimirDigitoBoleto == 1) nosso += u'-' + digito(t);
  cart = Z(f.cart, 2);
  especie = QStringLiteral("DM");
  uso = Trim(f.uso);
}

Regras regras() {
  return {QStringLiteral("001"), QStringLiteral("Banco do Brasil SA"), digito, campoLivre, formatar,
          Arquivos::Recusados, {}};
}

}  // namespace cob001

GB_CLASSE_BANCO(001, cob001::regras)
