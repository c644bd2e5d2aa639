#pragma once
// Small helpers the units of the trip-monitoring form share.
#include <QString>

#include <exception>

#include "platform/rtl/SysUtils.h"

namespace monitoramento {

inline QString MensagemDe(const std::exception& e) {
  if (const auto* x = dynamic_cast<const Exception*>(&e)) return x->Message();
  return QString::fromUtf8(e.what());
}

// A number in its shortest plain form ("123", "12,5").
inline QString Num(double v) { return FloatToStr(v); }

// A value put into an address: every byte but the unreserved ones percent-encoded.
QString Codifica(const QString& valor);

// A column's text as a request takes it: its decimal comma turned into a point.
inline QString Decimal(const QString& texto) { return QString(texto).replace(u',', u'.'); }

// What a failed action reports, by the status of the last answer: the platform's message for
// 400, 401 and 403 (and 404 when `com404`), else `mensagem`, a silent end being empty.
QString MensagemDoStatus(int status, const QString& mensagem, bool com404);

// The answer text with the token's value masked.
QString SemToken(const QString& texto, const QString& token);

}  // namespace monitoramento

// The end of the red line of an operation whose unit is not built yet.
inline const QString kNaoInstaladaMonitoramento = QStringLiteral(": Função ainda não instalada.");
