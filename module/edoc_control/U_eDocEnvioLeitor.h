#pragma once
// The NF-e send over the document server: the lot text and the reader of the consultation's
// answer lines, free of the form so they can be checked on any input.
#include <QString>
#include <QStringList>

#include <functional>

struct TRetornoManager;

namespace edoc::envio {

// The fields the lot consultation asks for, in the order the reader takes them.
extern const QString kCamposLote;
// The same for the consultation by key (motivo and numero in place of xmotivo and nnf).
extern const QString kCamposChave;

// "NumLote=", "Formato=tx2", each NF-e's lines, and "ignorarmodo=true" for a single re-send.
QString textoLote(qint64 numeroLote, const QList<QStringList>& nfes, bool ignorarModo);

// Whether the server answered with an exception: its own fields say "EXCEPTION", in any case.
// The XML an answer carries (from its first "<" on each line) is the document's, whatever its
// texts hold.
bool respostaDeExcecao(const QString& resposta);
// Raises the server's exception answer as validaException does; any other answer passes.
void validaExcecaoServidor(const QString& resposta, const QString& delimitador);

// The server found no document: "Nenhum registro encontrado" or nothing at all.
bool semRegistro(const QString& resposta);

// The access key of an answer line: between its first and second "|".
QString chaveDaLinha(const QString& linha);

// The state letter of the server's situation word (E, A, C, G, D, P or the word itself).
QString letraDaSituacao(const QString& situacao, const QString& motivo, bool epec, bool mdfe);

// Reads one answer line into `r` by position and maps its word to a letter; a line without
// its twelve fields raises the reader's message, leaving `r` as it was.
void lerLinhaNFe(const QString& linha, const QString& delimitador, double id, bool mdfe, TRetornoManager& r);

using TLeitor = std::function<void(const QString& linha, double id, TRetornoManager& r)>;
using TConsultaChave = std::function<void(const QString& chave, double id, TRetornoManager& r)>;

// The answer read by `ler` (or, with `consultar`, a new consultation by key) and then the
// contingency rules: an accepted document stays in processing with the mode's code and text.
TRetornoManager tratarRetornoContingencia(double id, const QString& chave, const QString& resposta, const QString& modo,
                                          bool consultar, const TLeitor& ler, const TConsultaChave& consultarChave);

}  // namespace edoc::envio
