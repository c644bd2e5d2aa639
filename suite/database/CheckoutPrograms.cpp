// The card checkout's stand-ins of TAVRO_VEN.PKG_PEDIDO: the pre-authorisation percentage of
// the order's charge kind, the order's pre-authorised value and the payment-link notice.
#include "platform/sqlengine/Engine.h"
#include "suite/database/ProgramBuilders_p.h"

namespace suite::database {

namespace {

using sqlengine::CallContext;
using sqlengine::Value;
using namespace builders;

sqlengine::Binds pedido(const Value& v) {
  sqlengine::Binds b;
  b.set("PEDIDO", Value::number(v.isNull() ? 0 : v.asDouble()));
  return b;
}

// The charge kind's PREC_ACRESC_PRE_AUTORIZADO onto the order.
void atualizaPercPreAutorizacao(CallContext& ctx) {
  sqlengine::Binds b = pedido(ctx.args.at(0));
  ctx.connection.execute(
      "update tavro_ven.pedido p set prec_acresc_pre_autorizado = "
      "       (select e.prec_acresc_pre_autorizado from tavro_fin.especie_cobranca e "
      "         where e.id_especie_cobranca = p.id_especie_cobranca) "
      " where p.sequencial_pedido = :pedido",
      b);
}

// The items' value (quantity times unit price, each rounded to cents) plus the order's
// percentage (the charge kind's while the order has none); null without items.
Value buscaValorPreAutorizacao(CallContext& ctx) {
  auto cur = ctx.connection.query(
      "select round(sum(round(nvl(i.quantidade, 0) * nvl(i.valor_unitario, 0), 2)) * "
      "             (1 + nvl(max(nvl(p.prec_acresc_pre_autorizado, e.prec_acresc_pre_autorizado)), 0) / 100), 2) "
      "  from tavro_ven.pedido p, tavro_ven.item_pedido i, tavro_fin.especie_cobranca e "
      " where p.sequencial_pedido = :pedido and i.sequencial_pedido = p.sequencial_pedido "
      "   and e.id_especie_cobranca (+) = p.id_especie_cobranca",
      pedido(ctx.args.at(0)));
  return cur->next() ? cur->value(0) : Value::null();
}

// A notice to the customer with the order's link, from the charge kind's integration text;
// nothing without that text, a link or the customer's address.
void inserirNotificacaoLinkPgto(CallContext& ctx) {
  sqlengine::Binds b = pedido(ctx.args.at(0));
  ctx.connection.execute(
      "insert into tavro.notificacao (id_notificacao, id_processo_notificacao, data_criacao, usuario_criacao, tipo, "
      "       destinatario, assunto, mensagem, enviado, tabela, chave, codigo_empresa) "
      "select tavro.sq_notificacao.nextval, t.id_processo_notificacao, sysdate, user, 'E', "
      "       nvl(c.e_mail, c.email_financeiro), replace(t.assunto, '<numero pedido>', p.numero_pedido), "
      "       case when instr(t.mensagem, '<link>') > 0 then replace(t.mensagem, '<link>', p.url_link) "
      "            else t.mensagem || ' ' || p.url_link end, "
      "       0, 'TAVRO_VEN.PEDIDO', to_char(p.sequencial_pedido), p.codigo_empresa "
      "  from tavro_ven.pedido p, tavro_fin.especie_cobranca e, tavro.auto_texto t, tavro_fin.cliente c "
      " where p.sequencial_pedido = :pedido and e.id_especie_cobranca = p.id_especie_cobranca "
      "   and t.id_auto_texto = e.id_auto_texto_integracao and c.codigo_cliente = p.codigo_cliente "
      "   and p.url_link is not null and nvl(c.e_mail, c.email_financeiro) is not null",
      b);
}

}  // namespace

void registerCheckoutPrograms(sqlengine::Registry& r) {
  r.add(procedure("TAVRO_VEN.PKG_PEDIDO.ATUALIZA_PERC_PRE_AUTORIZACAO", {in("P_SEQUENCIAL_PEDIDO")},
                  atualizaPercPreAutorizacao));
  r.add(function("TAVRO_VEN.PKG_PEDIDO.BUSCA_VALOR_PRE_AUTORIZACAO", {in("P_SEQUENCIAL_PEDIDO")},
                 buscaValorPreAutorizacao));
  r.add(procedure("TAVRO_VEN.PKG_PEDIDO.INSERIR_NOTIFICACAO_LINK_PGTO", {in("P_SEQUENCIAL_PEDIDO")},
                  inserirNotificacaoLinkPgto));
}

}  // namespace suite::database
