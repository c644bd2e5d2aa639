/*
 * Runs the Cielo checkout operations of a sales order: payment links, payment look-ups, capture
 * and cancellation. Each public method goes through Executa, which loads the order, checks that
 * the operation applies, renews the token if needed, sends the request and hands the JSON answer
 * to a writer. The writers turn the answer into a new card situation on the order plus one history
 * row, both in a single database block. Results travel as text: "OK" means success and anything
 * else is a message for the user. Amounts are whole cents in texts and requests, and currency
 * units in the database.
 */
#include "module/integrations/checkout/CieloCheckout.h"

#include <QDateTime>
#include <QUrl>

#include <cmath>
#include <functional>

#include "module/edoc_control/U_ServicosEdoc.h"
#include "module/integrations/console/ConexaoIntegracao.h"
#include "module/integrations/console/ConsoleIntegracao.h"
#include "module/integrations/console/MorvelinCheckoutConn.h"
#include "platform/data/DBTables.h"
#include "platform/net/Json.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"

using integracoes::TConexaoIntegracao;
using net::TJSONValue;

namespace {

const QString kOK = QStringLiteral("OK");
// Returned by the writers when the answer is blank, which also happens when Executa skipped the
// request because the resource is disabled.
const QString kVazio = QStringLiteral("Retorno da API vazio. Por favor verifique.");
const QString kInvalido = QStringLiteral("Retorno da API inválido. Por favor verifique.");
// TDateTime counts in days, so this is added directly to a date's value.
constexpr double kHoras360 = 15.0;  // 360 hours, in days

QString TextoCieloCheckout(const Variant& v) { return v.IsNull() ? QString() : v.AsString(); }

// VALOR_ENVIADO is the amount of the newest history row, found by the highest id, and 0 when the
// order has none. VALOR_TITULOS stays null without receivable titles, and AbrePedido relies on
// telling that null from a zero. PARCELAS counts the instalments of the payment condition; for
// type 'D' only those whose issue-day range contains the order's day of the month.
const QString kPedido = QStringLiteral(
    "SELECT P.NUMERO_PEDIDO, P.SEQUENCIAL_PEDIDO, P.ID_LINK, P.ORDER_NUMBER_LINK, P.SITUACAO, P.CARTAO_SITUACAO,\n"
    "       E.PREC_ACRESC_PRE_AUTORIZADO, E.TIPO_INTEGRACAO_API, E.ID_INTEGRACAO_API, E.ID_AUTO_TEXTO_INTEGRACAO,\n"
    "       NVL((SELECT H.VALOR FROM TAVRO_VEN.HISTORICO_TRANSACAO_CARTAO H\n"
    "             WHERE H.ID_HISTORICO_TRANSACAO_CARTAO = (SELECT MAX(H2.ID_HISTORICO_TRANSACAO_CARTAO)\n"
    "                                                       FROM TAVRO_VEN.HISTORICO_TRANSACAO_CARTAO H2\n"
    "                                                      WHERE H2.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO)), 0) VALOR_ENVIADO,\n"
    "       (SELECT SUM(T.VALOR) FROM TAVRO_FIN.RELACIONAMENTO_TITULO_RECEBER R, TAVRO_FIN.TITULO_RECEBER T\n"
    "         WHERE R.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO\n"
    "           AND T.SEQUENCIAL_TITULO_RECEBER = R.SEQUENCIAL_TITULO_RECEBER) VALOR_TITULOS,\n"
    "       NVL(TAVRO_VEN.PKG_PEDIDO.BUSCA_VALOR_PRE_AUTORIZACAO(P.SEQUENCIAL_PEDIDO), 0) VALOR_TOTAL,\n"
    "       (SELECT COUNT(*) FROM TAVRO_VEN.CONDICAO_PAGAMENTO C, TAVRO_VEN.CONDICAO_PAGAMENTO_PARCELA CP\n"
    "         WHERE C.ID_CONDICAO_PAGAMENTO = P.ID_CONDICAO_PAGAMENTO\n"
    "           AND CP.ID_CONDICAO_PAGAMENTO = C.ID_CONDICAO_PAGAMENTO\n"
    "           AND (NVL(C.TIPO_PAGAMENTO, ' ') <> 'D'\n"
    "                OR TO_NUMBER(TO_CHAR(P.DATA_EMISSAO, 'DD')) BETWEEN CP.DIA_EMISSAO_INICIAL AND CP.DIA_EMISSAO_FINAL)) PARCELAS\n"
    "  FROM TAVRO_VEN.PEDIDO P, TAVRO_FIN.ESPECIE_COBRANCA E\n"
    " WHERE P.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO\n"
    "   AND E.ID_ESPECIE_COBRANCA = P.ID_ESPECIE_COBRANCA");

// The outer joins keep an item whose product or unit is missing, so its amount and weight still
// count. The ordering fixes the sequence of the products in the description sent to the service.
const QString kItens = QStringLiteral(
    "SELECT PR.DESCRICAO, NVL(I.EXPEDIDO, 0) EXPEDIDO, U.TIPO_UNIDADE_MEDIDA,\n"
    "       NVL(PR.CODIGO_UNIDADE_PESO, PR.CODIGO_UNIDADE_MEDIDA) UNIDADE_PESO, I.EMBALAGEM, I.QUANTIDADE,\n"
    "       I.QUANTIDADE_PESO, I.QUANTIDADE_EXPEDIDO, NVL(I.PESO_MEDIO_ESTOQUE, NVL(PR.PESO_LIQUIDO, 0)) PESO_MEDIO,\n"
    "       I.VALOR_UNITARIO\n"
    "  FROM TAVRO_VEN.ITEM_PEDIDO I, TAVRO_VEN.PRODUTO PR, TAVRO_MAT.UNIDADE_MEDIDA U\n"
    " WHERE I.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO\n"
    "   AND PR.SEQUENCIAL_PRODUTO (+) = I.SEQUENCIAL_PRODUTO\n"
    "   AND U.CODIGO_UNIDADE_MEDIDA (+) = PR.CODIGO_UNIDADE_MEDIDA\n"
    " ORDER BY I.SEQUENCIAL_ITEM_PEDIDO");

// Null reads as 0, which OuSeZero later takes as "not filled in".
double NumCieloCheckout(TQuery& q, const char* campo) {
  TField* f = q.FieldByName(QString::fromLatin1(campo));
  return f->IsNull() ? 0 : f->AsFloat();
}

// Rounds halves away from zero: 10.126 becomes 1012.6, then 1013, then 10.13.
double Arredonda2(double v) { return std::round(v * 100) / 100; }
// Falls back to alternativa when the first quantity was not recorded, that is, when it is exactly
// 0.
double OuSeZero(double v, double alternativa) { return v == 0 ? alternativa : v; }

// ISO 8601 text as the workstation's date and time; 0 when it does not read.
TDateTime DataIso(const QString& texto) {
  // The form with milliseconds is tried first, then the plain one.
  QDateTime d = QDateTime::fromString(texto, Qt::ISODateWithMs);
  if (!d.isValid()) d = QDateTime::fromString(texto, Qt::ISODate);
  if (!d.isValid()) return TDateTime{0};
  // "yyyy-MM-ddTHH:mm:ss" has 19 characters, so only longer text can carry a zone after the
  // seconds. "2024-03-01T12:00:00Z" has 20 and becomes 09:00 on a workstation at UTC-3; a fraction
  // without a zone is already local time and stays as it is.
  if (d.timeSpec() != Qt::LocalTime && texto.size() > 19) d = d.toLocalTime();
  const QDate a = d.date();
  const QTime h = d.time();
  return EncodeDateTime(a.year(), a.month(), a.day(), h.hour(), h.minute(), h.second(), h.msec());
}

// A member's value as text; absent (or an object or array) gives empty.
QString MembroCieloCheckout(const TJSONValue* o, const char* nome) {
  // Accepting a null object lets the writers chain look-ups: a missing "payment" simply yields
  // empty texts.
  if (!o || !o->IsObject()) return QString();
  const TJSONValue* v = o->Find(QString::fromLatin1(nome));
  if (!v || v->IsObject() || v->IsArray() || v->IsNull()) return QString();
  return v->Value();
}
// Gives a pointer into the parsed tree, valid only while the caller's parsed value lives, or null
// when the member is absent or not an object.
const TJSONValue* Objeto(const TJSONValue* o, const char* nome) {
  if (!o || !o->IsObject()) return nullptr;
  const TJSONValue* v = o->Find(QString::fromLatin1(nome));
  return v && v->IsObject() ? v : nullptr;
}
// First element of an array member, or null when the array is absent or empty. The pointer belongs
// to the parsed tree, as in Objeto.
const TJSONValue* PrimeiroCieloCheckout(const TJSONValue* o, const char* nome) {
  if (!o || !o->IsObject()) return nullptr;
  const TJSONValue* v = o->Find(QString::fromLatin1(nome));
  return v && v->IsArray() && !v->Items().empty() ? &v->Items().front() : nullptr;
}

// Cents of the service (whole numbers) as currency units.
Variant Reais(const QString& centavos) {
  // Whole numbers take the integer path: "1050" gives 10.5. Text such as "1050.0" fails there and
  // is read as a double, then rounded to whole cents. Empty or non-numeric text gives Null rather
  // than zero.
  bool ok = false;
  const qint64 c = centavos.trimmed().toLongLong(&ok);
  if (!ok) {
    const double d = centavos.trimmed().toDouble(&ok);
    if (!ok) return Null();
    return Variant(std::round(d) / 100);
  }
  return Variant(double(c) / 100);
}

// Turns the 0 that DataIso returns for unreadable text into a database null, so no false date is
// stored.
Variant DataCieloCheckout(TDateTime d) { return d.value == 0 ? Null() : Variant(d); }

// These texts are keys, not labels: Executa passes them to RecursoHabilitado, RetornaNomeServico
// and RequestJson. Renaming one breaks its match with the configured resource.
const char* NomeOperacao(TCieloCheckout::TOperacao op) {
  switch (op) {
    case TCieloCheckout::opCriar: return "CriarLinkPagamento";
    case TCieloCheckout::opAtualizar: return "AtualizarLinkPagamento";
    case TCieloCheckout::opConsultarLink: return "ConsultarLinkPagamento";
    case TCieloCheckout::opExcluir: return "ExcluirLinkPagamento";
    case TCieloCheckout::opPagamentoLink: return "ConsultarPagamentoIDLink";
    case TCieloCheckout::opOrderNumber: return "ConsultarPagamentoCheckoutOrderNumber";
    case TCieloCheckout::opCapturar: return "CapturarTransacao";
    case TCieloCheckout::opCancelar: return "CancelarTransacao";
  }
  return "";
}

const char* LetraCieloCheckout(TCieloCheckout::TOperacao op) {
  switch (op) {
    case TCieloCheckout::opCriar: return "I";
    case TCieloCheckout::opExcluir: return "D";
    case TCieloCheckout::opAtualizar:
    case TCieloCheckout::opCapturar:
    case TCieloCheckout::opCancelar: return "U";
    default: return "G";
  }
}

// A slash inside an identifier is encoded too, so "AB/1" becomes "AB%2F1" and stays one path
// segment. Suffixes such as "/payments" must therefore be appended after this call. The encoded
// result is plain ASCII, so Latin-1 loses nothing.
QString Codifica(const QString& s) { return QString::fromLatin1(QUrl::toPercentEncoding(s.trimmed())); }

// A fragment, not a complete statement: it has to sit inside a BEGIN ... END block, after the
// update of the order. The ids come from a sequence, and kPedido uses the highest one to find the
// amount last sent.
const QString kInsereHistorico = QStringLiteral(
    "  INSERT INTO TAVRO_VEN.HISTORICO_TRANSACAO_CARTAO (ID_HISTORICO_TRANSACAO_CARTAO, SEQUENCIAL_PEDIDO, OPERACAO,\n"
    "         DATA, DATA_EVENTO, VIGENCIA_AUTORIZACAO, VALOR, STATUS, BANDEIRA, CODIGO_AUTORIZACAO, LINK_PREAUTORIZACAO)\n"
    "  VALUES (TAVRO_VEN.SQ_HISTORICO_TRANSACAO_CARTAO.NEXTVAL, :SEQUENCIAL_PEDIDO, :OPERACAO, SYSDATE, :DATA_EVENTO,\n"
    "         :VIGENCIA_AUTORIZACAO, :VALOR, :STATUS, :BANDEIRA, :CODIGO_AUTORIZACAO, :LINK_PREAUTORIZACAO);\n");

// Values for one history row. A writer may leave members unassigned: ExecutaCieloCheckout then
// binds the current time for evento and null for the others.
struct Historico {
  QString operacao;
  Variant evento, vigencia, valor, bandeira, codigo, link;
  int status = 0;
};

// The history row's binds (the order's key included).
void ExecutaCieloCheckout(TConexaoIntegracao& c, const QString& bloco, const QString& pedido, const Historico& h,
             integracoes::Parametros extra = {}) {
  TQuery q;
  // The query uses the connection's alias, so that it runs on the same database as the Grava call
  // below.
  q.SetDatabaseName(c.Alias());
  q.SQL().SetText(bloco);
  auto liga = [&](const char* nome, const Variant& v) {
    // Names that the block does not contain are skipped, so one list of binds serves differing
    // blocks.
    if (q.Params().FindParam(QString::fromLatin1(nome))) q.ParamByName(QString::fromLatin1(nome)).SetValue(v);
  };
  liga("SEQUENCIAL_PEDIDO", Variant(StrToFloatDef(pedido, 0)));
  liga("OPERACAO", Variant(h.operacao));
  liga("DATA_EVENTO", h.evento.IsEmpty() ? Variant(Now()) : h.evento);
  liga("VIGENCIA_AUTORIZACAO", h.vigencia.IsEmpty() ? Null() : h.vigencia);
  liga("VALOR", h.valor.IsEmpty() ? Null() : h.valor);
  liga("STATUS", Variant(h.status));
  liga("BANDEIRA", h.bandeira.IsEmpty() ? Null() : h.bandeira);
  liga("CODIGO_AUTORIZACAO", h.codigo.IsEmpty() ? Null() : h.codigo);
  liga("LINK_PREAUTORIZACAO", h.link.IsEmpty() ? Null() : h.link);
  // Binds that only one writer needs, such as CARTAO_SITUACAO or ID_LINK. They come last and would
  // replace a common value of the same name.
  for (const auto& [nome, v] : extra) liga(nome, v);
  // The update and the insert go to the database as one block; if the insert fails in a block
  // without its own COMMIT, Oracle undoes the update as well.
  c.Grava([&] { q.ExecSQL(); });
}

// Capture ("U") or cancel ("D") writer.
QString GravaCaptura(TConexaoIntegracao& c, const TPedidoCheckout& p, const QString& retorno, bool captura) {
  if (retorno.trimmed().isEmpty()) return kVazio;
  const auto json = TJSONValue::Parse(retorno);
  if (!json) return kInvalido;
  bool ok = false;
  // Here the service sends the status as a number, unlike the payment look-ups, whose text goes
  // through StatusPagamento. A missing status fails the conversion and is refused below.
  const int status = MembroCieloCheckout(&*json, "status").toInt(&ok);
  const QString erro = captura ? QStringLiteral("Erro ao capturar a transação: ") : QStringLiteral("Erro ao cancelar a transação: ");
  if (!ok || status < 1 || status > 8)
    return erro + QStringLiteral("situação ") + MembroCieloCheckout(&*json, "status") + QStringLiteral(" desconhecida.");
  // Of the eight statuses, only 2 and 7 let a capture go on to be recorded. The others return a
  // message before anything is written, so the order keeps its situation.
  if (captura) {
    switch (status) {
      case 1:
      case 6: return erro + QStringLiteral("Transação em processamento");
      case 3: return erro + QStringLiteral("Transação não autorizada");
      case 4: return erro + QStringLiteral("Transação expirada");
      case 5: return erro + QStringLiteral("Transação cancelada pelo logista");
      case 8: return erro + QStringLiteral("Transação cancelada pelo cliente");
      default: break;
    }
  }
  Historico h;
  h.operacao = captura ? QStringLiteral("V") : QStringLiteral("C");
  // Records the invoice total, which is the amount captured or cancelled, and not the amount first
  // sent. "15990" is stored as 159.9.
  h.valor = Reais(p.VALOR_TOTAL_NOTA);
  h.status = status;
  ExecutaCieloCheckout(c,
          QStringLiteral("BEGIN\n  UPDATE TAVRO_VEN.PEDIDO SET CARTAO_SITUACAO = :CARTAO_SITUACAO\n"
                         "   WHERE SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO;\n") +
              kInsereHistorico + QStringLiteral("END;"),
          p.SEQUENCIAL_PEDIDO, h, {{"CARTAO_SITUACAO", Variant(captura ? QStringLiteral("A") : QStringLiteral("C"))}});
  return kOK;
}

QString GravaOrderNumber(TConexaoIntegracao& c, const TPedidoCheckout& p, const QString& retorno) {
  if (retorno.trimmed().isEmpty()) return kVazio;
  const auto json = TJSONValue::Parse(retorno);
  if (!json) return kInvalido;
  const TJSONValue* cart = Objeto(&*json, "cart");
  // cart may be null here; the look-up then gives null and the amount is handled below.
  const TJSONValue* item = PrimeiroCieloCheckout(cart, "items");
  const TJSONValue* pagamento = Objeto(&*json, "payment");
  // A missing payment yields empty text and so status 0, which ends in the final else without
  // writing.
  const int status = TCieloCheckout::StatusPagamento(MembroCieloCheckout(pagamento, "status"));
  QString cartao, operacao;
  // 3 (denied) marks the card R; 4, 5 and 8 (expired, cancelled, chargeback) mark it C; 2 and 7
  // (paid, authorised) mark it A. Pending, not finished and unknown statuses change nothing and
  // still count as success, so the look-up can be repeated later.
  if (status == 3) cartao = QStringLiteral("R"), operacao = QStringLiteral("C");
  else if (status == 4 || status == 5 || status == 8) cartao = QStringLiteral("C"), operacao = QStringLiteral("C");
  else if (status == 2 || status == 7) cartao = QStringLiteral("A"), operacao = QStringLiteral("F");
  else return kOK;
  Historico h;
  h.operacao = operacao;
  h.status = status;
  // Without cart items there is no amount: the row keeps a null value.
  if (item) {
    const QString preco = MembroCieloCheckout(item, "unitPrice");
    // An item without a price is recorded as 0, which stays distinct from the null used when there
    // is no item at all.
    h.valor = Reais(preco.isEmpty() ? QStringLiteral("0") : preco);
  } else {
    h.valor = Null();
  }
  h.evento = DataCieloCheckout(DataIso(MembroCieloCheckout(pagamento, "createdDate")));
  const TDateTime fim = DataIso(MembroCieloCheckout(pagamento, "finishedDate"));
  // Validity runs 15 days from the end of the payment: finished on 1 March, it holds until 16
  // March at the same time. Without a readable end date it stays null.
  h.vigencia = fim.value == 0 ? Null() : Variant(TDateTime{fim.value + kHoras360});
  h.bandeira = Variant(MembroCieloCheckout(pagamento, "brand"));
  h.codigo = Variant(MembroCieloCheckout(pagamento, "authorizationCode"));
  // When createdDate does not read, the event is dated now.
  if (h.evento.IsNull()) h.evento = Variant(Now());
  // The condition on CARTAO_SITUACAO skips an order already in the new situation, but the history
  // row is inserted on every call that gets this far.
  ExecutaCieloCheckout(c,
          QStringLiteral("BEGIN\n  UPDATE TAVRO_VEN.PEDIDO SET CARTAO_SITUACAO = :CARTAO_SITUACAO\n"
                         "   WHERE SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO AND CARTAO_SITUACAO <> :CARTAO_SITUACAO;\n") +
              kInsereHistorico + QStringLiteral("END;"),
          p.SEQUENCIAL_PEDIDO, h, {{"CARTAO_SITUACAO", Variant(cartao)}});
  return kOK;
}

QString GravaPagamentoLink(TConexaoIntegracao& c, const TPedidoCheckout& p, const QString& retorno) {
  if (retorno.trimmed().isEmpty()) return kVazio;
  const auto json = TJSONValue::Parse(retorno);
  if (!json) return kInvalido;
  // Only the first entry of "orders" is considered. If there is none, both pointers are null and
  // the status becomes 0.
  const TJSONValue* ordem = PrimeiroCieloCheckout(&*json, "orders");
  const TJSONValue* pagamento = Objeto(ordem, "payment");
  const int status = TCieloCheckout::StatusPagamento(MembroCieloCheckout(pagamento, "status"));
  QString situacao, cartao, operacao;
  // The status groups match those of GravaOrderNumber, but this writer also changes the order's
  // own SITUACAO, and a payment made or authorised is logged as P instead of F.
  if (status == 3) situacao = "C", cartao = "R", operacao = "C";
  else if (status == 4 || status == 5 || status == 8) situacao = "C", cartao = "C", operacao = "C";
  else if (status == 2 || status == 7) situacao = "A", cartao = "A", operacao = "P";
  else return kOK;
  Historico h;
  h.operacao = operacao;
  h.status = status;
  h.valor = Reais(MembroCieloCheckout(pagamento, "price"));
  h.evento = DataCieloCheckout(DataIso(MembroCieloCheckout(pagamento, "createdDate")));
  if (h.evento.IsNull()) h.evento = Variant(Now());
  // Counted from the moment of this look-up, not from the payment's dates as in GravaOrderNumber.
  h.vigencia = Variant(TDateTime{Now().value + kHoras360});
  // This is the number that the order look-up, capture and cancellation need later. When the
  // answer lacks it, NVL in the update keeps the one already stored.
  const QString numero = MembroCieloCheckout(ordem, "orderNumber");
  // Replication mode is switched on before the update and off after the COMMIT, so the order
  // change and the history row fall inside it. Unlike the other writers' blocks, this one commits
  // by itself.
  ExecutaCieloCheckout(c,
          QStringLiteral("BEGIN\n  TAVRO.PKG_RPL.ENABLE_REPLICATION_MODE;\n"
                         "  UPDATE TAVRO_VEN.PEDIDO SET ORDER_NUMBER_LINK = NVL(:ORDER_NUMBER, ORDER_NUMBER_LINK),\n"
                         "         SITUACAO = :SITUACAO, CARTAO_SITUACAO = :CARTAO_SITUACAO, DATA_ALTERACAO = SYSDATE\n"
                         "   WHERE SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO;\n") +
              kInsereHistorico + QStringLiteral("  COMMIT;\n  TAVRO.PKG_RPL.DISABLE_REPLICATION_MODE;\nEND;"),
          p.SEQUENCIAL_PEDIDO, h,
          {{"ORDER_NUMBER", numero.isEmpty() ? Null() : Variant(numero)},
           {"SITUACAO", Variant(situacao)},
           {"CARTAO_SITUACAO", Variant(cartao)}});
  return kOK;
}

QString GravaLink(TConexaoIntegracao& c, const TPedidoCheckout& p, const QString& retorno, const QString& letra) {
  Historico h;
  h.evento = Variant(Now());
  // Deletion is handled before the answer is looked at, because it needs nothing from it. With the
  // blank check first, a delete answered without a body would leave the link on the order.
  if (letra == QLatin1String("D")) {
    h.operacao = QStringLiteral("C");
    // 5 is the cancelled status in the table of StatusPagamento.
    h.status = 5;
    ExecutaCieloCheckout(c,
            QStringLiteral("BEGIN\n  UPDATE TAVRO_VEN.PEDIDO SET ID_LINK = NULL, URL_LINK = NULL, CARTAO_SITUACAO = 'C'\n"
                           "   WHERE SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO;\n") +
                kInsereHistorico + QStringLiteral("END;"),
            p.SEQUENCIAL_PEDIDO, h);
    return kOK;
  }
  if (retorno.trimmed().isEmpty()) return kVazio;
  const auto json = TJSONValue::Parse(retorno);
  if (!json) return kInvalido;
  // From here on creating, updating and querying a link are treated alike: each stores the link
  // again, puts the order back to E and the card to P, and adds a history row.
  const QString id = MembroCieloCheckout(&*json, "id"), url = MembroCieloCheckout(&*json, "shortUrl");
  const TDateTime expira = DataIso(MembroCieloCheckout(&*json, "expirationDate"));
  // AutorizacaoVigente looks only at rows with this letter, so the validity set below decides
  // whether the link still holds.
  h.operacao = QStringLiteral("A");
  h.status = 1;
  h.valor = Reais(MembroCieloCheckout(&*json, "price"));
  // A link without a readable expiry date gets 15 days from now, so the validity is filled in
  // either way.
  h.vigencia = Variant(expira.value == 0 ? TDateTime{Now().value + kHoras360} : expira);
  h.link = url.isEmpty() ? Null() : Variant(url);
  // The notification call comes after the update, in the same block, so it runs with the new link
  // already on the order.
  ExecutaCieloCheckout(c,
          QStringLiteral("BEGIN\n  UPDATE TAVRO_VEN.PEDIDO SET ID_LINK = :ID_LINK, URL_LINK = :URL_LINK, SITUACAO = 'E',\n"
                         "         CARTAO_SITUACAO = 'P'\n   WHERE SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO;\n") +
              kInsereHistorico +
              QStringLiteral("  TAVRO_VEN.PKG_PEDIDO.INSERIR_NOTIFICACAO_LINK_PGTO(:SEQUENCIAL_PEDIDO);\nEND;"),
          p.SEQUENCIAL_PEDIDO, h,
          {{"ID_LINK", id.isEmpty() ? Null() : Variant(id)}, {"URL_LINK", url.isEmpty() ? Null() : Variant(url)}});
  return kOK;
}

// The bearer token of the API, renewed when its validity is over. Whatever stops the renewal, the
// operation ends with one text.
QString ValidaToken(TMorvelinCheckoutConn& conn, const QString& api, const QString& pedido) {
  TConexaoIntegracao& c = conn.Conexao();
  const QString falha = QStringLiteral("Falha ao gerar novo token.");
  try {
    const Variant validade = c.Valor(
        QStringLiteral("SELECT VALIDADE_TOKEN FROM TAVRO_MAT.INTEGRACAO_API WHERE ID_INTEGRACAO_API = :ID_INTEGRACAO_API"),
        {{"ID_INTEGRACAO_API", Variant(StrToFloatDef(api, 0))}});
    // A stored token that is still valid ends the method without a request. A null validity, as
    // before the first token, falls through to the renewal.
    if (!validade.IsNull() && Now().value < validade.AsFloat()) return kOK;
    if (!conn.RecursoHabilitado(api, QStringLiteral("Token"))) return falha;
    int status = 0;
    QString resposta;
    // No resource name: the token's request leaves no console row.
    const QString r = conn.RequestJson(api, QStringLiteral("I"), conn.RetornaNomeServico(api, QStringLiteral("Token")),
                                       QString(), pedido, TJSONValue::Object(), QString(), status, resposta,
                                       QStringLiteral("I"), integracoes::BASIC, false, false);
    // Both must hold: RequestJson itself reports OK and the HTTP status is in the 200 range.
    if (r != kOK || status < 200 || status > 299) return falha;
    const QString token = TCieloCheckout::getCamposJsonString(resposta, QStringLiteral("access_token"));
    bool ok = false;
    const double segundos = TCieloCheckout::getCamposJsonString(resposta, QStringLiteral("expires_in")).toDouble(&ok);
    // Nothing is saved unless the answer has a token and a numeric lifetime, so a bad answer does
    // not overwrite the stored token.
    if (token.isEmpty() || !ok) return falha;
    // The lifetime comes in seconds and is divided by the 86400 seconds of a day: 3600 adds about
    // 0.0417 day, one hour. Token and validity are written in one update and so cannot disagree.
    c.Grava([&] {
      c.Executa(QStringLiteral("UPDATE TAVRO_MAT.INTEGRACAO_API SET TOKEN = :ACCESS_TOKEN, VALIDADE_TOKEN = :VALIDADE_TOKEN\n"
                               " WHERE ID_INTEGRACAO_API = :ID_INTEGRACAO_API"),
                {{"ACCESS_TOKEN", Variant(token)},
                 {"VALIDADE_TOKEN", Variant(TDateTime{Now().value + segundos / 86400.0})},
                 {"ID_INTEGRACAO_API", Variant(StrToFloatDef(api, 0))}});
    });
    return kOK;
  } catch (const std::exception&) {
    // The cause is dropped on purpose: the caller gets the same text as for a refused request.
    return falha;
  }
}

// The link's authorisation still holds (the newest validity of its "A" rows, or the delivery date).
bool AutorizacaoVigente(TConexaoIntegracao& c, const QString& pedido) {
  // MAX ignores nulls, so the delivery date is used only when none of the "A" rows has a validity.
  // An order without such rows fails the COUNT test and gives 0.
  const Variant v = c.Valor(
      QStringLiteral("SELECT CASE WHEN COUNT(*) > 0 AND NVL(MAX(H.VIGENCIA_AUTORIZACAO), MAX(P.DATA_ENTREGA)) >= SYSDATE\n"
                     "            THEN 1 ELSE 0 END\n"
                     "  FROM TAVRO_VEN.HISTORICO_TRANSACAO_CARTAO H, TAVRO_VEN.PEDIDO P\n"
                     " WHERE H.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO\n"
                     "   AND P.SEQUENCIAL_PEDIDO = H.SEQUENCIAL_PEDIDO\n"
                     "   AND H.OPERACAO = 'A'"),
      {{"SEQUENCIAL_PEDIDO", Variant(StrToFloatDef(pedido, 0))}});
  return !v.IsNull() && v.AsInteger() == 1;
}

// Body for creating or updating a link. The price goes as text in cents and the weight as text in
// grams, as AbrePedido prepared them; showDescription is sent only on creation.
TJSONValue ObjetoLink(const TPedidoCheckout& p, bool criacao) {
  TJSONValue o = TJSONValue::Object();
  o.AddPair(QStringLiteral("Type"), TJSONValue::String(QStringLiteral("Asset")));
  o.AddPair(QStringLiteral("name"), TJSONValue::String(QStringLiteral("Pedido (") + p.NUMERO_PEDIDO + u')'));
  o.AddPair(QStringLiteral("description"), TJSONValue::String(p.DESCRICAO_PRODUTOS));
  if (criacao) o.AddPair(QStringLiteral("showDescription"), TJSONValue::String(QStringLiteral("true")));
  o.AddPair(QStringLiteral("price"), TJSONValue::String(p.VALOR_TOTAL));
  o.AddPair(QStringLiteral("weight"), TJSONValue::String(p.PESO));
  TJSONValue frete = TJSONValue::Object();
  frete.AddPair(QStringLiteral("type"), TJSONValue::String(QStringLiteral("Free")));
  o.AddPair(QStringLiteral("shipping"), std::move(frete));
  o.AddPair(QStringLiteral("SoftDescriptor"), TJSONValue::String(QStringLiteral("Pedido") + p.NUMERO_PEDIDO));
  return o;
}

// Depth-first search, ignoring case, for the first plain value with this name. A nested match wins
// over a later one at the outer level: in {"a":{"id":1},"id":2} the search for id finds 1. Arrays
// are followed through their first element only, and a member that is itself an object or array is
// entered but not returned.
const TJSONValue* Busca(const TJSONValue& v, const QString& nome) {
  if (v.IsArray()) return v.Items().empty() ? nullptr : Busca(v.Items().front(), nome);
  if (!v.IsObject()) return nullptr;
  for (const auto& [n, m] : v.Members()) {
    if (m.IsObject() || m.IsArray()) {
      if (const TJSONValue* achou = Busca(m, nome)) return achou;
    } else if (n.compare(nome, Qt::CaseInsensitive) == 0) {
      return &m;
    }
  }
  return nullptr;
}

}  // namespace

// ------------------------------------------------------------------------------- items

double TItemCheckout::Valor() const {
  double base = 0;
  // Units priced per KG are charged by weight: 10 units averaging 2.5 kg at 4.00 give 100.00, and
  // once shipped with a recorded 26 kg they give 104.00. Other items use the shipped quantity or
  // weight when recorded, else the ordered quantity.
  if (unidades && unidadePeso.trimmed().compare(QLatin1String("KG"), Qt::CaseInsensitive) == 0)
    base = expedido ? OuSeZero(quantidadePeso, quantidade * pesoMedio) : quantidade * pesoMedio;
  else if (unidades)
    base = expedido ? OuSeZero(quantidadeExpedida, quantidade) : quantidade;
  else
    base = expedido ? OuSeZero(quantidadePeso, quantidade) : quantidade;
  // Rounding is done per item, so the description shows each line to the cent.
  return Arredonda2(base * valorUnitario);
}

// Weight for the order's total. Before shipping, items counted in units are estimated from the
// average weight; the rest already have their quantity as weight.
double TItemCheckout::Peso() const {
  if (expedido) return OuSeZero(quantidadePeso, quantidade);
  return unidades ? quantidade * pesoMedio : quantidade;
}

// Weight shown in the description. The recorded weight is used only for packaging "L", so it can
// differ from Peso: 10 units averaging 2.5 kg and shipped at 26 kg show 25.000 here for other
// packaging, while Peso returns 26.
double TItemCheckout::PesoDescricao() const {
  if (expedido && embalagem == QLatin1String("L")) return OuSeZero(quantidadePeso, quantidade);
  return unidades ? quantidade * pesoMedio : quantidade;
}

QString TCieloCheckout::DescricaoProdutos(const QList<TItemCheckout>& itens, bool somenteProduto) {
  QString texto;
  for (const TItemCheckout& i : itens) {
    // Each name is cut or padded to exactly 20 characters, so the entries line up.
    texto += i.descricao.left(20).leftJustified(20, u' ');
    if (!somenteProduto)
      texto += QStringLiteral(" - ") + FormatFloat(QStringLiteral("#,##0.000"), i.PesoDescricao()) + QStringLiteral("(KG) - ") +
               FormatSettings.CurrencyString + u' ' + FormatFloat(QStringLiteral("#,##0.00"), i.Valor());
    texto += u'|';
  }
  // The cut may fall inside an entry. With names only, an entry takes 21 characters, so 24 fit
  // whole (504) and the 25th keeps its first 8.
  return texto.left(512);
}

// Rounds instead of truncating, because 19.99 * 100 is slightly below 1999 in binary and a plain
// cast would give 1998.
QString TCieloCheckout::Centavos(double valor) { return QString::number(qint64(std::llround(valor * 100))); }

TPedidoCheckout TCieloCheckout::AbrePedido(const QString& alias, const QString& AIdPedido) {
  TPedidoCheckout p;
  TQuery q;
  q.SetDatabaseName(alias);
  q.SQL().SetText(kPedido);
  // Text that is not a number becomes -1, so it takes the ordinary "not found" path, where achou
  // stays false and the other fields keep their defaults.
  q.ParamByName(QStringLiteral("SEQUENCIAL_PEDIDO")).SetAsFloat(StrToFloatDef(AIdPedido, -1));
  q.Open();
  if (q.Eof()) return p;
  p.achou = true;
  auto t = [&](const char* c) { return TextoCieloCheckout(q.FieldByName(QString::fromLatin1(c))->Value()); };
  p.NUMERO_PEDIDO = t("NUMERO_PEDIDO");
  p.SEQUENCIAL_PEDIDO = t("SEQUENCIAL_PEDIDO");
  p.ID_LINK = t("ID_LINK");
  p.ORDER_NUMBER_LINK = t("ORDER_NUMBER_LINK");
  p.SITUACAO = t("SITUACAO");
  p.CARTAO_SITUACAO = t("CARTAO_SITUACAO");
  p.ID_INTEGRACAO_API = t("ID_INTEGRACAO_API");
  p.TIPO_INTEGRACAO_API = int(NumCieloCheckout(q, "TIPO_INTEGRACAO_API"));
  p.PREC_ACRESC_PRE_AUTORIZADO = NumCieloCheckout(q, "PREC_ACRESC_PRE_AUTORIZADO");
  const double enviado = NumCieloCheckout(q, "VALOR_ENVIADO");
  p.VALOR_ENVIADO = Centavos(enviado);
  // Tests for null and not for zero: an order without receivable titles takes the amount sent,
  // which makes the two totals equal in Executa and leaves the request without an amount.
  p.VALOR_TOTAL_NOTA = q.FieldByName(QStringLiteral("VALOR_TITULOS"))->IsNull() ? p.VALOR_ENVIADO : Centavos(NumCieloCheckout(q, "VALOR_TITULOS"));
  p.VALOR_TOTAL = Centavos(NumCieloCheckout(q, "VALOR_TOTAL"));
  p.PARCELAS = int(NumCieloCheckout(q, "PARCELAS"));
  q.Close();

  TQuery i;
  i.SetDatabaseName(alias);
  i.SQL().SetText(kItens);
  i.ParamByName(QStringLiteral("SEQUENCIAL_PEDIDO")).SetAsFloat(StrToFloatDef(AIdPedido, -1));
  i.Open();
  QList<TItemCheckout> itens;
  double peso = 0;
  for (; !i.Eof(); i.Next()) {
    TItemCheckout it;
    it.descricao = TextoCieloCheckout(i.FieldByName(QStringLiteral("DESCRICAO"))->Value());
    it.expedido = NumCieloCheckout(i, "EXPEDIDO") == 1;
    // Decides between counting and weighing in TItemCheckout; a product without a unit row is
    // treated as weighed.
    it.unidades = TextoCieloCheckout(i.FieldByName(QStringLiteral("TIPO_UNIDADE_MEDIDA"))->Value()) == QLatin1String("U");
    it.unidadePeso = TextoCieloCheckout(i.FieldByName(QStringLiteral("UNIDADE_PESO"))->Value());
    it.embalagem = TextoCieloCheckout(i.FieldByName(QStringLiteral("EMBALAGEM"))->Value());
    it.quantidade = NumCieloCheckout(i, "QUANTIDADE");
    it.quantidadePeso = NumCieloCheckout(i, "QUANTIDADE_PESO");
    it.quantidadeExpedida = NumCieloCheckout(i, "QUANTIDADE_EXPEDIDO");
    it.pesoMedio = NumCieloCheckout(i, "PESO_MEDIO");
    it.valorUnitario = NumCieloCheckout(i, "VALOR_UNITARIO");
    peso += it.Peso();
    itens << it;
  }
  // Kilograms to whole grams, rounded once on the sum: 12.3456 becomes "12346".
  p.PESO = QString::number(qint64(std::llround(peso * 1000)));
  p.DESCRICAO_PRODUTOS = DescricaoProdutos(itens, false);
  p.DESCRICAO_SOMENTE_PRODUTO = DescricaoProdutos(itens, true);
  return p;
}

// ------------------------------------------------------------------------------- look-ups

QString TCieloCheckout::getCamposJsonString(const QString& json, const QString& value) {
  // Unreadable JSON, a missing name and a null value all give empty text, so callers need just one
  // check.
  const auto v = TJSONValue::Parse(json);
  if (!v) return QString();
  const TJSONValue* achou = Busca(*v, value);
  if (!achou || achou->IsNull()) return QString();
  return achou->Value();
}

// Accepts Portuguese and English texts and gives 0 for anything else, including empty text. The
// writers treat 0 as nothing to record.
int TCieloCheckout::StatusPagamento(const QString& texto) {
  // Upper-cased as a whole, so the accented "não finalizado" counts too.
  const QString t = texto.trimmed().toUpper();
  // The numbers are a contract: the writers branch on them and store them in the history's STATUS
  // column.
  static const std::pair<int, QStringList> kTabela[] = {
      {1, {QStringLiteral("PENDENTE"), QStringLiteral("PENDING")}},
      {2, {QStringLiteral("PAGO"), QStringLiteral("PAID")}},
      {3, {QStringLiteral("NEGADO"), QStringLiteral("DENIED")}},
      {4, {QStringLiteral("EXPIRADO"), QStringLiteral("EXPIRED")}},
      {5, {QStringLiteral("CANCELADO"), QStringLiteral("CANCELED"), QStringLiteral("ANULADO"), QStringLiteral("VOIDED")}},
      {6, {QStringLiteral("NÃO FINALIZADO"), QStringLiteral("NOT FINISHED")}},
      {7, {QStringLiteral("AUTORIZADO"), QStringLiteral("AUTHORIZED")}},
      {8, {QStringLiteral("CHARGEBACK")}},
  };
  for (const auto& [n, textos] : kTabela)
    if (textos.contains(t)) return n;
  return 0;
}

// ------------------------------------------------------------------------------- operations

TCieloCheckout::TCieloCheckout(TComponent* AOwner) : TComponent(AOwner) { SetName(QStringLiteral("CieloCheckout")); }

// Returns "OK" or a message for the user, while AJsonRetorno receives the service's answer. The
// checks go from the order itself to its link or order number and then to the amounts, all before
// any token or request is used.
QString TCieloCheckout::Executa(TOperacao op, const QString& AIdPedido, QString& AJsonRetorno) {
  // Cleared first, so that an early return cannot leave the caller with the answer of a previous
  // operation.
  AJsonRetorno.clear();
  try {
    TMorvelinCheckoutConn conn;
    TConexaoIntegracao& c = conn.Conexao();
    // Has to run before AbrePedido, whose query reads the pre-authorised total from the same
    // package; the other way round the link could carry an outdated price.
    if (op == opCriar && !AIdPedido.isEmpty() && AIdPedido != QLatin1String("0"))
      c.Grava([&] {
        c.Executa(QStringLiteral("BEGIN TAVRO_VEN.PKG_PEDIDO.ATUALIZA_PERC_PRE_AUTORIZACAO(:SEQUENCIAL_PEDIDO); END;"),
                  {{"SEQUENCIAL_PEDIDO", Variant(StrToFloatDef(AIdPedido, 0))}});
      });
    const TPedidoCheckout p = AbrePedido(c.Alias(), AIdPedido);
    if (!p.achou) return QStringLiteral("Pedido não foi encontrado, Verifique.");
    if (p.TIPO_INTEGRACAO_API != 1)
      return QStringLiteral("Espécie de Cobrança não configurada para Checkout Cielo, Verifique.");

    // Link operations address the service by ID_LINK, the others by ORDER_NUMBER_LINK. Creation
    // needs neither, as the link does not exist yet.
    const bool porLink = op == opAtualizar || op == opConsultarLink || op == opExcluir || op == opPagamentoLink;
    const bool porOrdem = op == opOrderNumber || op == opCapturar || op == opCancelar;
    if (porLink && p.ID_LINK.trimmed().isEmpty()) return QStringLiteral("ID Link Checkout Cielo não localizado, Verifique.");
    if (porOrdem && p.ORDER_NUMBER_LINK.isEmpty())
      return QStringLiteral("Order Number Link não gerado para o pedido, Verifique.");
    // Stops a second cancellation before it reaches the service.
    if (op == opCancelar && p.CARTAO_SITUACAO == QLatin1String("C"))
      return QStringLiteral("A Transação já está cancelado no sistema Cielo, Verifique.");
    QString parametro;
    if (porLink) parametro = Codifica(p.ID_LINK) + (op == opPagamentoLink ? QStringLiteral("/payments") : QString());
    if (op == opOrderNumber) parametro = Codifica(p.ORDER_NUMBER_LINK);
    if (op == opCapturar || op == opCancelar) {
      // Whole cents on both sides.
      const qint64 enviado = p.VALOR_ENVIADO.toLongLong(), total = p.VALOR_TOTAL_NOTA.toLongLong();
      // The invoice may not exceed what was sent to the card. With 15000 sent, a total of 15001 is
      // refused, 12050 goes as "?amount=12050", and 15000 goes without an amount.
      if (enviado < total)
        return QStringLiteral("O Valor Total da Nota Fiscal é maior que o Valor enviado para Pagamento Cartão de Crédito, Verifique.");
      parametro = Codifica(p.ORDER_NUMBER_LINK) + (op == opCapturar ? QStringLiteral("/capture") : QStringLiteral("/void"));
      if (enviado != total) parametro += QStringLiteral("?amount=") + p.VALOR_TOTAL_NOTA;
    }

    const QString nome = QString::fromLatin1(NomeOperacao(op));
    const QString letra = QString::fromLatin1(LetraCieloCheckout(op));
    QString resultado = kOK;
    // When the resource is disabled the request is skipped and AJsonRetorno stays empty, so the
    // writers below answer with the blank-answer message. Deletion needs its own branch, because
    // its writer does not read the answer and would clear the link.
    if (conn.RecursoHabilitado(p.ID_INTEGRACAO_API, nome)) {
      // Despite its name this holds a result text; the token itself stays in the INTEGRACAO_API
      // table.
      const QString token = ValidaToken(conn, p.ID_INTEGRACAO_API, AIdPedido);
      if (token != kOK) return token;
      const QString servico = conn.RetornaNomeServico(p.ID_INTEGRACAO_API, nome);
      // The database is asked only for the payment look-up by link; for other operations the flag
      // is simply false.
      const bool vigente = op == opPagamentoLink && AutorizacaoVigente(c, AIdPedido);
      // Operations other than creating and updating send an empty object, as their data is all in
      // the path.
      const TJSONValue corpo = op == opCriar || op == opAtualizar ? ObjetoLink(p, op == opCriar) : TJSONValue::Object();
      int status = 0;
      resultado = conn.RequestJson(p.ID_INTEGRACAO_API, letra, servico, nome, AIdPedido, corpo, parametro, status,
                                   AJsonRetorno, letra, integracoes::OAUTH2, op == opPagamentoLink, vigente);
    } else if (op == opExcluir) {
      // The service still holds the link: clearing it here would lose it.
      return QStringLiteral("Recurso ") + nome +
             QStringLiteral(" não habilitado na integração; o link do pedido não foi excluído, Verifique.");
    }
    // A failed request returns here, before any writer, so the order and its history stay
    // unchanged.
    if (resultado != kOK) return resultado;
    switch (op) {
      case opCriar: return GravaLink(c, p, AJsonRetorno, QStringLiteral("I"));
      case opAtualizar: return GravaLink(c, p, AJsonRetorno, QStringLiteral("U"));
      case opConsultarLink: return GravaLink(c, p, AJsonRetorno, QStringLiteral("G"));
      case opExcluir: return GravaLink(c, p, AJsonRetorno, QStringLiteral("D"));
      case opPagamentoLink: return GravaPagamentoLink(c, p, AJsonRetorno);
      case opOrderNumber: return GravaOrderNumber(c, p, AJsonRetorno);
      case opCapturar: return GravaCaptura(c, p, AJsonRetorno, true);
      case opCancelar: return GravaCaptura(c, p, AJsonRetorno, false);
    }
    // Reached only with an operation value outside the cases above.
    return resultado;
  } catch (const Exception& e) {
    return e.Message();
  } catch (const std::exception& e) {
    // Exceptions do not leave this method: their text becomes the result, which callers show or
    // test like any other message.
    return QString::fromUtf8(e.what());
  }
}

// The public methods differ only in the operation they pass; the checks, the request and the
// saving are shared in Executa.
QString TCieloCheckout::CriarLinkPagamento(const QString& a, QString& r) { return Executa(opCriar, a, r); }
QString TCieloCheckout::AtualizarLinkPagamento(const QString& a, QString& r) { return Executa(opAtualizar, a, r); }
QString TCieloCheckout::ConsultarLinkPagamento(const QString& a, QString& r) { return Executa(opConsultarLink, a, r); }
QString TCieloCheckout::ExcluirLinkPagamento(const QString& a, QString& r) { return Executa(opExcluir, a, r); }
QString TCieloCheckout::ConsultarPagamentoIDLink(const QString& a, QString& r) { return Executa(opPagamentoLink, a, r); }
QString TCieloCheckout::ConsultarPagamentoCheckoutOrderNumber(const QString& a, QString& r) {
  return Executa(opOrderNumber, a, r);
}
QString TCieloCheckout::CapturarTransacao(const QString& a, QString& r) { return Executa(opCapturar, a, r); }
QString TCieloCheckout::CancelarTransacao(const QString& a, QString& r) { return Executa(opCancelar, a, r); }

// ------------------------------------------------------------------------------- registration

namespace {

// Narrows the checkout to the two operations of the card interface, forwarding order id and answer
// unchanged.
class CheckoutCartao final : public ICheckoutCartao {
public:
  QString ConsultarPagamentoCheckoutOrderNumber(const QString& p, QString& r) override {
    return checkout_.ConsultarPagamentoCheckoutOrderNumber(p, r);
  }
  QString CapturarTransacao(const QString& p, QString& r) override { return checkout_.CapturarTransacao(p, r); }

private:
  // Held by value, so it lives exactly as long as the adapter that the factory creates.
  TCieloCheckout checkout_;
};

}  // namespace

void RegistrarCheckoutCieloProducao() {
  // Registers a factory: each call builds a separate adapter, and the caller owns it through the
  // unique_ptr.
  RegistrarCheckoutCartao([] { return std::make_unique<CheckoutCartao>(); });
}
