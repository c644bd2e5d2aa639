/*
 * Describes bank 453, whose digit and free field rest on the contract number, while the printed
 * agency text shows the account. contrato builds the same 10 positions for both, so they cannot
 * drift apart.
 */
#include "module/bank_slips/banks/gbBanco_p.h"

using namespace gbBanco;

namespace cob453 {

QString contrato(const Campos& f) {
  return Z(f.tipocontrato, 2) + Z(f.contrato, 7) + Z(f.dvcontrato, 1);
}

// The agency takes four positions here and three in the free field.
QString digito(TgbTitulo& t) {
  const Campos f(t);
  const int r = Modulo10Pesos1973(Z(f.ag, 4) + contrato(f) + Z(f.nosso, 7)).toInt();
  // The outer remainder turns 10 into 0: r = 3 gives 7, r = 0 gives 0.
  return QString::number((10 - r) % 10);
}

QString campoLivre(TgbTitulo& t) {
  const Campos f(t);
  // The widths 1, 3, 10, 7, 1 and 3 make 25.
  return u'0' + Z(f.ag, 3) + contrato(f) + Z(f.nosso, 7) + Z(digito(t), 1) + QStringLiteral("000");
}

void formatar(TgbTitulo& t, QString& ag, QString& nosso, QString& cart, QString& especie, QString& uso) {
  const Campos f(t);
  ag = Z(f.ag, 4) + u' ' + Z(f.tipoconta, 2) + u'.' + Z(f.conta, 7) + u'-' + f.dvconta;
  nosso = Z(f.nosso, 7) + u'-' + digito(t);
  cart = QStringLiteral("CV");
  especie = QStringLiteral("DM");
  uso = Z(f.uso, 10);
}

Regras regras() {
  return {QStringLiteral("453"), QStringLiteral("BANCO RURAL"), digito, campoLivre, formatar,
          Arquivos::Recusados, {}};
}

}  // namespace cob453

GB_CLASSE_BANCO(453, cob453::regras)
