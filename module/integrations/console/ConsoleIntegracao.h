#pragma once
// The integration console's shared rules: what a call's HTTP status reads as in the log, the
// operation letters, and the JSON objects a failed or expired call returns.
#include <QString>

#include "platform/net/Rest.h"
#include "platform/rtl/DateTime.h"

class Exception;

namespace integracoes {

enum TAutenticacao { BASIC, OAUTH2 };

// Status of a call that was refused at the socket (the console's own code for it).
constexpr int kConexaoRecusada = 10061;

struct TStatusIntegracao {
  QString situacao;         // INTEGRACAO_LOG.situacao
  QString ultima_mensagem;  // INTEGRACAO_RECURSO.ultima_mensagem
  int resolve_integracao;   // 0 done, 1 still needs attention
};
TStatusIntegracao StatusIntegracao(int status);

// The letter's method (first character only): I POST, U PUT, G GET, D DELETE, any other PATCH;
// the index is the letter's row (0 to 4).
net::TRESTRequestMethod RetornaMetodoRequisicao(const QString& letra);
// The word a log identifier carries for an index of RetornaMetodoRequisicao.
QString PalavraOperacao(int indice);
// The word of a webhook body: "D" delete, "I" insert, any other update.
QString RetornaOperacao(const QString& AOperacao);
// The identifier of a log row: the caller's identifier, a blank and the word (the word alone
// when the identifier is empty).
QString IdentificadorLog(const QString& identificador, int indice);

// {"errorCode":"404","status":"Erro","message":<mensagem>}
QString RetornaJsonErro(const QString& mensagem);
// The answer that stands for a payment link whose authorisation period is over.
QString RetornaJsonExpirado(TDateTime agora);
// The workstation's wall time `t` as its instant in ISO 8601 with milliseconds and "Z": the
// checkout reads it back as an instant.
QString DataIso8601(TDateTime t);

// The status a failure is logged with: kConexaoRecusada when nothing accepted the connection,
// else 404.
int StatusDaFalha(const std::exception& e);

}  // namespace integracoes
