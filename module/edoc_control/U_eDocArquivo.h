#pragma once
// Files the document server makes at an address of its own (prints, exports, letters).
#include <QString>

namespace edoc {

// Downloads `endereco` into `destino`. Only http and https addresses are taken; no cookie
// goes with the request; the file is written only on status 200, whole or not at all.
// Raises Exception with the reason otherwise.
void BaixarArquivo(const QString& endereco, const QString& destino);

}  // namespace edoc
