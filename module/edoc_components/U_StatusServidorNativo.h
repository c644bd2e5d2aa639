#pragma once
// The document server's status answer as the in-process manager reads it: the environment,
// the mode in force and both servers' situations.
#include <QString>

namespace nativo {

struct TStatusServidor {
  QString ambiente, modo, scan, sefaz;
  int indiceModo = 0;  // 0 Normal, 1 FS-DA, 2 SVC, 3 EPEC
};

// Through the document-server client's reader: line breaks become blanks, each value runs up to
// the next key with "|" and ";" as blanks, SCAN and NORMAL skip the 4 characters of their code.
TStatusServidor LerStatusServidor(const QString& retorno);

}  // namespace nativo
