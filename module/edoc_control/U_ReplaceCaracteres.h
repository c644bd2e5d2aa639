#pragma once
// The accent-stripping of the coupon writers (the SAT client and the NFC-e answers): each
// accented letter by its plain one, the ordinal signs by a full stop; the length never changes.
#include <QString>

namespace edoc {
QString ReplaceCaracteres(const QString& value);
}  // namespace edoc
