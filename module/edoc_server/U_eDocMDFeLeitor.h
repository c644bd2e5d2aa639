#pragma once
// The MDF-e answers of the document server read free of the form, so they can be checked on
// any input: the send's lines, the lot consultation's lines (fourteen fields, no cStat), the
// situation word of a consultation by key, the status text and the cancellation XML.
#include <QString>

struct TRetornoManager;

namespace edoc::mdfe {

// The fields the lot consultation asks for, in the order the reader takes them.
extern const QString kCamposLote;
// The fields of the consultation by key (read by the NF-e reader).
extern const QString kCamposChave;

// The key of one line of the send's answer: the line as it stands when it holds "999" or, in
// upper case, "CONTINGÊNCIA"; else after its first delimiter; up to the next delimiter.
QString chaveLinhaEnvio(const QString& linha, const QString& delimitador);

// The key of one line of the lot consultation: between its first and second delimiter.
QString chaveLinhaConsulta(const QString& linha, const QString& delimitador);

// One line of the lot consultation into `r` by position (nprotenvio, chave, motivo, situacao,
// envemail, email, dtCancelamento, dtAutorizacao, nmdf, serie, nprotcanc, dtEncerramento,
// nprotenc, nlote); the word mapped to a letter. Fewer than thirteen fields raise, leaving `r`.
void lerLinhaLote(const QString& linha, const QString& delimitador, double id, TRetornoManager& r);

// The server's own situation word of a consultation by key (its fifth field); empty when the
// server knows no such document.
QString palavraSituacao(const QString& resposta, const QString& delimitador);

// Whether a consultation's situation sends the manifest to "resolve".
bool pedeResolve(const QString& letra, const QString& palavra);

// The status answer: the environment, the mode word and the authority's situation.
struct TStatusMDFe {
  QString ambiente, modo, sefaz;
};
TStatusMDFe lerStatus(const QString& resposta);

// The answer of an event (protocol, status code, message): the first two fields by the
// delimiter and the rest; a missing field is empty.
struct TRetornoEventoMDFe {
  QString protocolo, codigo, mensagem;
};
TRetornoEventoMDFe lerRetornoEvento(const QString& resposta, const QString& delimitador);

// The manifest's XML of a consultation by key (Campos=xml): the answer less the line end the
// server closes its record with, so the document is stored as the server holds it.
QString xmlDocumento(const QString& resposta);

// The cancellation XML: after its 9-character prefix, up to and including "</procCancMDFe>"
// (all of it when that tag is absent).
QString xmlCancelamento(const QString& resposta);

}  // namespace edoc::mdfe
