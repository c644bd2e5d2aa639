/*
 * Describes bank 347, which works with two digits. digito covers cart and nosso and is the one
 * registered in regras; digitoCedente covers nosso, agency and ced and goes into both the free
 * field and the printed agency text.
 */
#include "module/bank_slips/banks/gbBanco_p.h"

using namespace gbBanco;

namespace cob347 {

QString digito(TgbTitulo& t) {
  const Campos f(t);
  return M11(Z(f.cart, 2) + Z(f.nosso, 6), 9);
}

QString digitoCedente(const Campos& f) { return M10(Z(f.nosso, 13) + Z(f.ag, 4) + Z(f.ced, 7)); }

QString campoLivre(TgbTitulo& t) {
  const Campos f(t);
  // The widths 4, 7, 1 and 13 make the 25 positions.
  return Z(f.ag, 4) + Z(f.ced, 7) + digitoCedente(f) + Z(f.nosso, 13);
}

QString especie(TEspecieDocumento e) {
  switch (e) {
    case edDuplicataMercantil:
    case edDuplicataMercantialIndicacao: return QStringLiteral("01");
    case edDuplicataServico:
    case edDuplicataServicoIndicacao: return QStringLiteral("08");
    case edNotaSeguro: return QStringLiteral("03");
    case edRecibo: return QStringLiteral("05");
    // A kind not listed above prints an empty especie.
    default: return QString();
  }
}

void formatar(TgbTitulo& t, QString& ag, QString& nosso, QString& cart, QString& esp, QString& uso) {
  const Campos f(t);
  ag = Z(f.ag, 4) + u'.' + Z(f.ced, 7) + u'.' + digitoCedente(f);
  nosso = Z(f.nosso, 13);
  cart = E(f.cart, 2);
  esp = especie(t.EspecieDocumento);
  uso = Trim(f.uso);
}

Regras regras() {
  return {QStringLiteral("347"), QStringLiteral("SUDAMERIS"), digito, campoLivre, formatar,
          Arquivos::RecusadosOutroRetorno, {}};
}

}  // namespace cob347

GB_CLASSE_BANCO(347, cob347::regras)
