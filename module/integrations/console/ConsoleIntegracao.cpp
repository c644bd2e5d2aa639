/*
 * Turns operation letters, HTTP statuses and failures into the words and JSON texts that the
 * integration calls return and log. The functions keep no state between calls. A letter becomes a
 * method, whose number then selects the log word; a failure becomes a status number, which
 * StatusIntegracao turns into the log's texts.
 */
#include "module/integrations/console/ConsoleIntegracao.h"

#include "platform/net/Json.h"
#include "platform/rtl/Instante.h"
#include "platform/rtl/SysUtils.h"

namespace integracoes {

using net::TJSONValue;

// The ranges are tested in turn and what matches none falls to the last line: 204 is done, 404 is
// pending on the client, 503 pending on the server, while 422 and 0 read as unknown. Only the 2xx
// range gives 0 in the last field.
TStatusIntegracao StatusIntegracao(int status) {
  static const QString kPendencias = QStringLiteral("Integração com pendências");
  if (status >= 200 && status <= 299) return {QStringLiteral("Integração Concluida"), QStringLiteral("Integração OK"), 0};
  if (status >= 300 && status <= 414) return {QStringLiteral("Integração Pendente (Cliente)"), kPendencias, 1};
  if (status >= 500 && status <= 511) return {QStringLiteral("Integração Pendente (Servidor)"), kPendencias, 1};
  if (status == kConexaoRecusada)
    return {QStringLiteral("Conexão Recusada (Servidor não está online)"), QStringLiteral("Não Houve Integração"), 1};
  return {QStringLiteral("ERRO DESCONHECIDO"), kPendencias, 1};
}

// Case matters: "i" gives PATCH, not POST. An empty text is switched as 0 and so takes the default
// as well, without reading a first character.
net::TRESTRequestMethod RetornaMetodoRequisicao(const QString& letra) {
  switch (letra.isEmpty() ? 0 : letra.at(0).unicode()) {
    case u'I': return net::rmPOST;
    case u'U': return net::rmPUT;
    case u'G': return net::rmGET;
    case u'D': return net::rmDELETE;
    default: return net::rmPATCH;
  }
}

QString PalavraOperacao(int indice) {
  switch (indice) {
    case net::rmPOST: return QStringLiteral("INCLUSÃO");
    case net::rmPUT: return QStringLiteral("ALTERAÇÃO");
    case net::rmGET: return QStringLiteral("CONSULTA");
    case net::rmDELETE: return QStringLiteral("EXCLUSÃO");
    default: return QStringLiteral("PATCH");
  }
}

// Compares the whole text, unlike RetornaMetodoRequisicao, which reads just the first character:
// "DX" is a DELETE there but "update" here.
QString RetornaOperacao(const QString& AOperacao) {
  if (AOperacao == QLatin1String("D")) return QStringLiteral("delete");
  if (AOperacao == QLatin1String("I")) return QStringLiteral("insert");
  return QStringLiteral("update");
}

QString IdentificadorLog(const QString& identificador, int indice) {
  const QString palavra = PalavraOperacao(indice);
  return identificador.isEmpty() ? palavra : identificador + u' ' + palavra;
}

// The errorCode is fixed, so it does not follow the status of the call: RequestJson reports 500
// for a missing URL and still returns this object with "404".
QString RetornaJsonErro(const QString& mensagem) {
  TJSONValue o = TJSONValue::Object();
  o.AddPair(QStringLiteral("errorCode"), TJSONValue::String(QStringLiteral("404")));
  o.AddPair(QStringLiteral("status"), TJSONValue::String(QStringLiteral("Erro")));
  o.AddPair(QStringLiteral("message"), TJSONValue::String(mensagem));
  return o.ToJSON();
}

QString DataIso8601(TDateTime t) { return EscreverInstante(InstanteLocal(t), TFormaInstante::Utc, {}, true); }

// Built from the inside out, because each finished part is moved into its parent and must not be
// used afterwards. The date is formatted once, so the three createdDate members agree. Price and
// number of payments are texts, not JSON numbers.
QString RetornaJsonExpirado(TDateTime agora) {
  const auto s = [](const QString& v) { return TJSONValue::String(v); };
  const QString criado = DataIso8601(agora);
  TJSONValue pagamento = TJSONValue::Object();
  pagamento.AddPair(QStringLiteral("$id"), s(QStringLiteral("3")));
  pagamento.AddPair(QStringLiteral("price"), s(QStringLiteral("0")));
  pagamento.AddPair(QStringLiteral("numberOfPayments"), s(QStringLiteral("1")));
  pagamento.AddPair(QStringLiteral("createdDate"), s(criado));
  pagamento.AddPair(QStringLiteral("status"), s(QStringLiteral("EXPIRED")));
  TJSONValue pedido = TJSONValue::Object();
  pedido.AddPair(QStringLiteral("$id"), s(QStringLiteral("2")));
  pedido.AddPair(QStringLiteral("orderNumber"), s(QString()));
  pedido.AddPair(QStringLiteral("createdDate"), s(criado));
  pedido.AddPair(QStringLiteral("payment"), std::move(pagamento));
  TJSONValue pedidos = TJSONValue::Array();
  pedidos.Add(std::move(pedido));
  TJSONValue o = TJSONValue::Object();
  o.AddPair(QStringLiteral("$id"), s(QStringLiteral("1")));
  o.AddPair(QStringLiteral("productId"), s(QString()));
  o.AddPair(QStringLiteral("createdDate"), s(criado));
  o.AddPair(QStringLiteral("orders"), std::move(pedidos));
  return o.ToJSON();
}

// The cast gives null for exceptions of other types, which therefore count as 404 and are logged
// as pending on the client.
int StatusDaFalha(const std::exception& e) {
  const auto* rest = dynamic_cast<const net::ERESTException*>(&e);
  return rest && rest->ConexaoRecusada() ? kConexaoRecusada : 404;
}

}  // namespace integracoes
