#pragma once
// The collection's reading of a return once its bytes are in memory (the fuzz target reads
// through here too).

#include <QByteArray>

#include "platform/rtl/Classes.h"

class TgbCobranca;

namespace gbCobranca_p {
// Each byte one character; lines ended by CR LF or LF; empty lines and an end-of-file byte
// (0x1A) after the last record are dropped.
TStringList LinhasRetorno(const QByteArray& conteudo);
// LerRetorno after the file is loaded: the layout and the bank from the first line.
bool LerRetornoLinhas(TgbCobranca& cobranca, TStringList& linhas);
}  // namespace gbCobranca_p
