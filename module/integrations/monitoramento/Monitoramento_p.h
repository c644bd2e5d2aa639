#pragma once
// Small helpers the units of the trip-monitoring form share.
#include <QString>

#include <exception>

#include "platform/rtl/DateTime.h"
#include "platform/net/Rest.h"
#include "platform/rtl/SysUtils.h"

class TF_IntegracaoMonitoramentoViagens;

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

// The JSON writer's ISO 8601 form: local time with milliseconds and the workstation's UTC
// offset ("Z" when none).
QString Iso8601(TDateTime t);
// The same instant in UTC with "Z", the form Ravex takes.
QString Iso8601Utc(TDateTime t);

// The queries of the Ravex trip (MonitoramentoRavexViagem.cpp).
extern const char* const kViagemFaturada;
extern const char* const kEntregas;
extern const char* const kNotasFiscais;
extern const char* const kItensNotasFiscais;

// A Ravex answer: 200 with "success" true, another answer, or none (`resposta` then holds the
// transport's message).
enum class Resposta { Sucesso, Recusa, Falha };
Resposta ExecutaRavex(TF_IntegracaoMonitoramentoViagens& f, net::TRESTRequestMethod metodo, const QString& endereco,
                      const QString& corpo, QString& resposta);

// The Ravex master data's queries (MonitoramentoRavexCadastros.cpp).
extern const char* const kPedidoRavex;
extern const char* const kItemPedido;
extern const char* const kPedidoIntegracao;
extern const char* const kTipoVeiculo;
extern const char* const kVeiculo;
QString SqlPeso(bool comTotal);

// The load's monitoring state.
void Estado(double romaneio, int estado);

// Stores a code an answer gave: `sql` is an UPDATE with :VALOR and :CHAVE.
void GravaCodigo(const QString& sql, const QString& valor, double chave);

// A Trafegus answer's error list ("mensagem", else "error") as JSON text, a plain value as
// itself; `objeto` tells whether the answer was a JSON object at all.
QString ErroTrafegus(const QString& resposta, bool* objeto = nullptr);

}  // namespace monitoramento

// The end of the red line of an operation whose unit is not built yet.
inline const QString kNaoInstaladaMonitoramento = QStringLiteral(": Função ainda não instalada.");
