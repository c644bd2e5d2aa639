/*
 * Swaps each accented character for the one at the same position in a parallel string, so both
 * strings must keep equal length and order.
 */
#include "module/edoc_control/U_ReplaceCaracteres.h"

namespace edoc {

QString ReplaceCaracteres(const QString& value) {
  static const QString kAcentos = QStringLiteral("áçéíóúàèìòùâêîôûãõëüÁÇÉÍÓÚÀÈÌÒÙÂÊÎÔÛÃÕËÜºª");
  static const QString kSimples = QStringLiteral("aceiouaeiouaeiouaoeuACEIOUAEIOUAEIOUAOEU..");
  QString r = value;
  for (qsizetype i = 0; i < r.size(); ++i) {
    const qsizetype p = kAcentos.indexOf(r.at(i));
    if (p >= 0) r[i] = kSimples.at(p);
  }
  return r;
}

}  // namespace edoc
