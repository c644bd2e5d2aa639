#pragma once
// The document server's answers about a point-of-sale coupon, read free of the form: the
// consultation line, the contingency acceptance, the cancellation and voiding answers, the
// authority's XML in its character-data wrapper.
#include <QString>

struct TRetornoManager;

namespace edoc::cupom {

// The coupon's state letter of the server's word and motive: A, C, G, D, P or the word itself.
QString letraSituacaoNFCe(const QString& palavra, const QString& motivo);

// One consultation line split at the delimiter by position; fields it lacks stay empty and
// the rest after the twelfth is the recipient's XML when not blank. Never raises.
void lerLinhaNFCe(const QString& linha, const QString& delimitador, double idCupom, TRetornoManager& r);

// Whether an answer is the acceptance of a contingency mode ("FS-DA", "DPEC", "OFFLINE",
// "FSDA", "Contingencia Offline").
bool aceiteContingenciaNFCe(const QString& resposta, const QString& modo);
// What an acceptance does to the read record (`nfe`: the coupon was sent as an NF-e).
void aplicarAceiteContingenciaNFCe(TRetornoManager& r, const QString& modo, bool nfe);

// protocoloCancelamento (or protocolo), codigoRetorno and the rest as descricaoRetorno.
TRetornoManager lerRetornoCancelamentoNFCe(const QString& retorno, const QString& delimitador);
void lerRetornoInutilizacaoNFCe(const QString& retorno, const QString& delimitador, TRetornoManager& r);
// Raises the text after the answer's first two fields for an exception or a rejection.
void validarRetornoInutilizacaoNFCe(const QString& retorno, const QString& delimitador);

// The XML without its character-data wrapper.
QString removerCDataXML(const QString& xml);

}  // namespace edoc::cupom
