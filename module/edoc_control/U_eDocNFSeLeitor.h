#pragma once
// The document server's NFS-e answers read free of the form: the consultation's line into a
// TRetornoManager, the handle of a send line and the RPS the server says it already holds.
#include <QString>

struct TRetornoManager;

namespace edoc::nfse {

// The fields every NFS-e consultation asks for, in the order the reader takes them.
extern const QString kCampos;

// One consultation line: protocol, integration id, motive, situation word, e-mail sent,
// recipients, cancellation date, authorisation date, RPS number, series, cancellation
// protocol. The NF-e reader's word-to-letter rules apply, then REGISTRADA and PENDENTE are D;
// the integration id becomes the document; an empty motive takes the situation. A short line
// or an integration id that is not a whole number raises, leaving `r` as it was.
void lerLinhaNFSe(const QString& linha, const QString& delimitador, TRetornoManager& r);

// The handle of a send answer line: its text before the first delimiter.
QString handleDaLinha(const QString& linha, const QString& delimitador);

// A line naming an RPS the server holds already ("EspdManNFSeJaExiste", any case): its number
// between "rps(" and ")" and its series between "série(" and ")"; false for any other line.
bool rpsExistente(const QString& linha, QString& numero, QString& serie);

}  // namespace edoc::nfse
