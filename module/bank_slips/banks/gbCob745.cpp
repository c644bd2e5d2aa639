/*
 * Describes bank 745, identified by conv rather than by an account in both the free field and the
 * agency text.
 */
#include "module/bank_slips/banks/gbBanco_p.h"

#include "platform/rtl/SysUtils.h"

using namespace gbBanco;

namespace cob745 {

QString digito(TgbTitulo& t) { return Modulo11Simples(Z(Campos(t).nosso, 11)); }

QString campoLivre(TgbTitulo& t) {
  const Campos f(t);
  // The widths 1, 3, 9, 11 and 1 make 25.
  return u'3' + Z(f.cart, 3) + Z(Trim(f.conv), 9) + Z(f.nosso, 11) + digito(t);
}

void formatar(TgbTitulo& t, QString& ag, QString& nosso, QString&, QString& especie, QString& uso) {
  const Campos f(t);
  ag = Z(f.ag, 4) + u'/' + Z(Trim(f.conv), 9);
  nosso = Z(f.nosso, 10) + u'-' + digito(t);
  // Other kinds leave especie as the caller passed it; the unnamed cart parameter is not written
  // either.
  if (t.EspecieDocumento == edDuplicataMercantil) especie = QStringLiteral("DM");
  else if (t.EspecieDocumento == edDuplicataMercantialIndicacao) especie = QStringLiteral("DMI");
  uso = Trim(f.uso);
}

Regras regras() {
  return {QStringLiteral("745"), QStringLiteral("CITIBANK"), digito, campoLivre, formatar,
          Arquivos::Recusados, {}};
}

}  // namespace cob745

GB_CLASSE_BANCO(745, cob745::regras)
