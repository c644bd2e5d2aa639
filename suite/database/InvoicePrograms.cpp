#include "suite/database/InvoicePrograms.h"

#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/sqlengine/Engine.h"

namespace suite::database {

namespace {
using sqlengine::CallContext;
using sqlengine::Value;

sqlengine::Program invoiceProcedure(const char* name, std::vector<const char*> params,
                             std::function<void(CallContext&)> body) {
  sqlengine::Program p;
  p.name = name;
  for (const char* n : params) p.params.push_back(sqlengine::Param{n, true, false, std::nullopt});
  p.kind = sqlengine::Program::Kind::Procedure;
  p.body = [body = std::move(body)](CallContext& ctx) {
    body(ctx);
    return Value::null();
  };
  return p;
}

// Money in cents, so the shares add up to the whole exactly.
int64_t wholeCents(double v) { return std::llround(v * 100); }

sqlengine::Binds invoiceKey(const Value& v) {
  sqlengine::Binds b;
  b.set("NOTA", Value::number(v.asDouble()));
  return b;
}

// `whole` split in cents by `weights`; the last share takes what rounding left.
std::vector<int64_t> shares(int64_t whole, const std::vector<double>& weights) {
  double sum = 0;
  for (double w : weights) sum += w;
  std::vector<int64_t> out(weights.size(), 0);
  int64_t given = 0;
  for (std::size_t i = 0; i + 1 < weights.size(); ++i) {
    out[i] = sum > 0 ? std::llround(double(whole) * weights[i] / sum) : 0;
    given += out[i];
  }
  if (!out.empty()) out.back() = whole - given;
  return out;
}

// gera_rateio_itens: the invoice's discount, expenses and freight over its items by goods
// value (all on equal terms when no item has a value); the items' taxation is the database's
// again, so a manual change is forgotten.
void spreadOverItems(CallContext& ctx) {
  auto& db = ctx.connection;
  sqlengine::Binds key = invoiceKey(ctx.args.at(0));
  auto header = db.query(
      "select nvl(descontos,0), nvl(despesas_acessorias,0), nvl(frete,0) from tavro_mat.nota_entrada "
      "where sequencial_nota_entrada = :nota",
      key);
  if (!header->next())
    throw sqlengine::Error(20001, "Nota de entrada " + ctx.args.at(0).asText() + " não encontrada.");
  const int64_t discount = wholeCents(header->value(0).asDouble()), expenses = wholeCents(header->value(1).asDouble()),
                freight = wholeCents(header->value(2).asDouble());
  std::vector<Value> items;
  std::vector<double> goods;
  auto cur = db.query(
      "select sequencial_item_entrada, nvl(valor_mercadoria,0) from tavro_mat.item_entrada "
      "where sequencial_nota_entrada = :nota order by sequencial_item_entrada",
      key);
  while (cur->next()) {
    items.push_back(cur->value(0));
    goods.push_back(cur->value(1).asDouble());
  }
  if (items.empty()) return;
  bool any = false;
  for (double g : goods) any = any || g != 0;
  if (!any) goods.assign(goods.size(), 1);
  const auto d = shares(discount, goods), e = shares(expenses, goods), f = shares(freight, goods);
  for (std::size_t i = 0; i < items.size(); ++i) {
    sqlengine::Binds b;
    b.set("ITEM", items[i]);
    b.set("DESCONTO", Value::number(double(d[i]) / 100));
    b.set("DESPESAS", Value::number(double(e[i]) / 100));
    b.set("FRETE", Value::number(double(f[i]) / 100));
    db.execute(
        "update tavro_mat.item_entrada set desconto_nota = :desconto, despesas_acessorias = :despesas, "
        "valor_frete = :frete, tributacao_alterada_manual = 0 where sequencial_item_entrada = :item",
        b);
  }
}

// incluir_nota_entrada_custo: cost lines of the split table's commitments, cost objects and
// accounts, each its share of what the invoice still has to distribute (the whole total on an
// invoice without lines); with shares adding to 100 % the last line takes the cents.
void distributeByTable(CallContext& ctx) {
  auto& db = ctx.connection;
  sqlengine::Binds b;
  b.set("TABELA", Value::number(ctx.args.at(0).asDouble()));
  b.set("NOTA", Value::number(ctx.args.at(1).asDouble()));
  auto rest = db.query(
      "select n.valor_total - nvl((select sum(c.valor) from tavro_mat.nota_entrada_custo c "
      "                             where c.sequencial_nota_entrada = n.sequencial_nota_entrada), 0) "
      "  from tavro_mat.nota_entrada n where n.sequencial_nota_entrada = :nota",
      b);
  if (!rest->next())
    throw sqlengine::Error(20001, "Nota de entrada " + ctx.args.at(1).asText() + " não encontrada.");
  const int64_t left = wholeCents(rest->value(0).asDouble());
  struct Line {
    Value empenho, objeto, conta;
    double percent;
  };
  std::vector<Line> lines;
  auto cur = db.query(
      "select codigo_empenho, codigo_objeto_custo, codigo_conta_contabil, percentual from tavro_ger.tabela_rateio_item "
      " where id_tabela_rateio = :tabela order by id_tabela_rateio_item",
      b);
  double total = 0;
  while (cur->next()) {
    lines.push_back({cur->value(0), cur->value(1), cur->value(2), cur->value(3).asDouble()});
    total += cur->value(3).asDouble();
  }
  if (lines.empty()) throw sqlengine::Error(20002, "Tabela de rateio não cadastrada ou sem itens!");
  if (left <= 0) throw sqlengine::Error(20003, "Não há mais Saldo a ser Distribuído!!!");
  std::vector<double> weights;
  for (const Line& l : lines) weights.push_back(l.percent);
  std::vector<int64_t> values = shares(left, weights);
  if (std::fabs(total - 100) > 1e-9)  // a table that does not cover the whole gives each its percentage only
    for (std::size_t i = 0; i < lines.size(); ++i) values[i] = std::llround(double(left) * lines[i].percent / 100);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (values[i] == 0) continue;
    auto seq = db.query("select tavro_mat.sq_nota_entrada_custo.nextval from dual");
    seq->next();
    sqlengine::Binds l;
    l.set("ID", seq->value(0));
    l.set("NOTA", b.get("NOTA"));
    l.set("EMPENHO", lines[i].empenho);
    l.set("OBJETO", lines[i].objeto);
    l.set("CONTA", lines[i].conta);
    l.set("VALOR", Value::number(double(values[i]) / 100));
    db.execute(
        "insert into tavro_mat.nota_entrada_custo (id_nota_entrada_custo, sequencial_nota_entrada, codigo_empenho, "
        "codigo_objeto_custo, codigo_conta_contabil, valor, origem) values (:id, :nota, :empenho, :objeto, :conta, "
        ":valor, 'M')",
        l);
  }
}

// The tax lines of every item table of an invoice: CFOP, rate, base, value and tax kind. Goods
// items carry ICMS, IPI, PIS, COFINS and ISS; free-text, livestock and return lines ICMS, IPI,
// PIS and COFINS in their own columns.
constexpr const char* kItemTaxes =
    "select codigo_natureza_operacao, icms, base_calculo_icms, valor_icms_nfe, 1 "
    "  from tavro_mat.item_entrada where sequencial_nota_entrada = :nota "
    // The item editor computes the goods IPI into VALOR_IPI_NFE.
    "union all select codigo_natureza_operacao, ipi, base_calculo_ipi, valor_ipi_nfe, 2 "
    "  from tavro_mat.item_entrada where sequencial_nota_entrada = :nota "
    "union all select codigo_natureza_operacao, aliquota_percentual_pis, base_calculo_pis, valor_pis_nfe, 3 "
    "  from tavro_mat.item_entrada where sequencial_nota_entrada = :nota "
    "union all select codigo_natureza_operacao, aliquota_percentual_cofins, base_calculo_cofins, valor_cofins_nfe, 4 "
    "  from tavro_mat.item_entrada where sequencial_nota_entrada = :nota "
    "union all select codigo_natureza_operacao, aliquota_iss, base_calculo_iss, valor_iss, 11 "
    "  from tavro_mat.item_entrada where sequencial_nota_entrada = :nota "
    // A free-text line edited on the invoice keeps its total and ICMS in the line editor's columns.
    "union all select codigo_natureza_operacao, aliquota_icms, "
    "       case when nvl(valor_total_item,0) <> 0 then valor_total_item else base_calculo_icms end, "
    "       case when nvl(valor_icms_nfe,0) <> 0 then valor_icms_nfe else valor_icms end, 1 "
    "  from tavro_pec.item_descricao_nota where sequencial_nota_entrada = :nota "
    // Its IPI has no base of its own: the line's total, when it bears IPI.
    "union all select codigo_natureza_operacao, aliquota_ipi, "
    "       case when nvl(valor_ipi,0) <> 0 or nvl(valor_ipi_nfe,0) <> 0 then valor_total_item end, "
    "       case when nvl(valor_ipi,0) <> 0 then valor_ipi else valor_ipi_nfe end, 2 "
    "  from tavro_pec.item_descricao_nota where sequencial_nota_entrada = :nota "
    "union all select codigo_natureza_operacao, aliquota_percentual_pis, base_calculo_pis, valor_pis_nfe, 3 "
    "  from tavro_pec.item_descricao_nota where sequencial_nota_entrada = :nota "
    "union all select codigo_natureza_operacao, aliquota_percentual_cofins, base_calculo_cofins, valor_cofins_nfe, 4 "
    "  from tavro_pec.item_descricao_nota where sequencial_nota_entrada = :nota "
    // A livestock line keeps its ICMS in the line editor's column (zero when not taxed); its one
    // PIS/COFINS base serves both.
    "union all select codigo_natureza_operacao, aliquota_icms, base_calculo_icms, nvl(valor_icms_nfe, valor_icms), 1 "
    "  from tavro_pec.item_especie_nota where sequencial_nota_entrada = :nota "
    "union all select codigo_natureza_operacao, aliquota_ipi_nfe, base_calculo_ipi, valor_ipi_nfe, 2 "
    "  from tavro_pec.item_especie_nota where sequencial_nota_entrada = :nota "
    "union all select codigo_natureza_operacao, aliquota_percentual_pis, base_calculo_pis, valor_pis_nfe, 3 "
    "  from tavro_pec.item_especie_nota where sequencial_nota_entrada = :nota "
    "union all select codigo_natureza_operacao, aliquota_percentual_cofins, base_calculo_pis, valor_cofins_nfe, 4 "
    "  from tavro_pec.item_especie_nota where sequencial_nota_entrada = :nota "
    "union all select i.codigo_natureza_operacao, i.aliquota_icms_nfe, i.base_calculo_icms, i.valor_icms_nfe, 1 "
    "  from tavro_ven.devolucao_cliente d, tavro_ven.devolucao_cliente_nota dn, tavro_ven.devolucao_cliente_item i "
    " where d.sequencial_nota_entrada = :nota and dn.id_devolucao_cliente = d.id_devolucao_cliente "
    "   and i.id_devolucao_cliente_nota = dn.id_devolucao_cliente_nota "
    "union all select i.codigo_natureza_operacao, i.aliquota_ipi_nfe, i.base_calculo_ipi, i.valor_ipi_nfe, 2 "
    "  from tavro_ven.devolucao_cliente d, tavro_ven.devolucao_cliente_nota dn, tavro_ven.devolucao_cliente_item i "
    " where d.sequencial_nota_entrada = :nota and dn.id_devolucao_cliente = d.id_devolucao_cliente "
    "   and i.id_devolucao_cliente_nota = dn.id_devolucao_cliente_nota "
    "union all select i.codigo_natureza_operacao, i.aliquota_percentual_pis, i.base_calculo_pis, i.valor_pis_nfe, 3 "
    "  from tavro_ven.devolucao_cliente d, tavro_ven.devolucao_cliente_nota dn, tavro_ven.devolucao_cliente_item i "
    " where d.sequencial_nota_entrada = :nota and dn.id_devolucao_cliente = d.id_devolucao_cliente "
    "   and i.id_devolucao_cliente_nota = dn.id_devolucao_cliente_nota "
    "union all select i.codigo_natureza_operacao, i.aliquota_percentual_cofins, i.base_calculo_cofins, "
    "       i.valor_cofins_nfe, 4 "
    "  from tavro_ven.devolucao_cliente d, tavro_ven.devolucao_cliente_nota dn, tavro_ven.devolucao_cliente_item i "
    " where d.sequencial_nota_entrada = :nota and dn.id_devolucao_cliente = d.id_devolucao_cliente "
    "   and i.id_devolucao_cliente_nota = dn.id_devolucao_cliente_nota";

// The invoice's generated summary (ORIGEM 'A'), one line per tax, CFOP and rate with a base or a
// value. A line that still stands keeps its key and the observation the user typed on it and
// takes the new base and value; one that no longer stands goes; the user's lines ('M') stay.
void summaryOfEveryTable(CallContext& ctx) {
  auto& db = ctx.connection;
  const sqlengine::Binds key = invoiceKey(ctx.args.at(0));
  using Chave = std::tuple<int64_t, std::string, int64_t>;  // tax, CFOP, rate in ten-thousandths
  const auto chave = [](const Value& tax, const Value& cfop, const Value& rate) {
    const double r = rate.isNull() ? 0 : rate.asDouble();
    return Chave{tax.asInt(), cfop.isNull() ? std::string() : cfop.asText(), std::llround(r * 10000)};
  };
  struct Soma {
    Value cfop;
    double rate = 0, base = 0, value = 0;
  };
  std::map<Chave, Soma> somas;
  {
    auto cur = db.query(kItemTaxes, key);
    while (cur->next()) {
      Soma& s = somas[chave(cur->value(4), cur->value(0), cur->value(1))];
      s.cfop = cur->value(0);
      s.rate = cur->value(1).isNull() ? 0 : cur->value(1).asDouble();
      s.base += cur->value(2).isNull() ? 0 : cur->value(2).asDouble();
      s.value += cur->value(3).isNull() ? 0 : cur->value(3).asDouble();
    }
  }
  std::map<Chave, Value> existentes;  // the generated line that stands for each key
  std::vector<Value> sobram;
  {
    auto cur = db.query("select sequencial_tributacao_entrada, codigo_tipo_imposto, codigo_natureza_operacao, aliquota "
                        "  from tavro_mat.tributacao_entrada where sequencial_nota_entrada = :nota and origem = 'A' "
                        " order by 1",
                        key);
    while (cur->next()) {
      const Chave k = chave(cur->value(1), cur->value(2), cur->value(3));
      const auto s = somas.find(k);
      const bool vale = s != somas.end() && (s->second.base != 0 || s->second.value != 0);
      if (vale && !existentes.count(k)) existentes[k] = cur->value(0);
      else sobram.push_back(cur->value(0));
    }
  }
  for (const Value& linha : sobram) {
    sqlengine::Binds b;
    b.set("SEQ", linha);
    db.execute("delete tavro_mat.tributacao_entrada where sequencial_tributacao_entrada = :seq", b);
  }
  for (const auto& [k, s] : somas) {
    if (s.base == 0 && s.value == 0) continue;  // lines without this tax
    sqlengine::Binds b;
    b.set("NOTA", key.get("NOTA"));
    b.set("TIPO", Value::integer(std::get<0>(k)));
    b.set("TRIBUTACAO", Value::integer(s.value > 0 ? 1 : 2));
    b.set("CFOP", s.cfop);
    b.set("ALIQUOTA", Value::number(s.rate));
    b.set("BASE", Value::number(s.base));
    b.set("VALOR", Value::number(s.value));
    const auto e = existentes.find(k);
    if (e != existentes.end()) {
      b.set("SEQ", e->second);
      db.execute("update tavro_mat.tributacao_entrada set codigo_tipo_tributacao = :tributacao, base_calculo = :base, "
                 "imposto_creditado = :valor where sequencial_tributacao_entrada = :seq",
                 b);
      continue;
    }
    auto seq = db.query("select tavro_mat.sq_tributacao_entrada.nextval from dual");
    seq->next();
    b.set("SEQ", seq->value(0));
    db.execute(
        "insert into tavro_mat.tributacao_entrada (sequencial_tributacao_entrada, sequencial_nota_entrada, "
        "codigo_tipo_imposto, codigo_tipo_tributacao, codigo_natureza_operacao, base_calculo, aliquota, "
        "imposto_creditado, origem) values (:seq, :nota, :tipo, :tributacao, :cfop, :base, :aliquota, :valor, 'A')",
        b);
  }
}

// atualizar_nota: the return invoice's products, freight and total (with the insurance) from
// the lines of its return.
void updateReturnInvoice(CallContext& ctx) {
  auto& db = ctx.connection;
  sqlengine::Binds b;
  b.set("DEVOLUCAO", Value::number(ctx.args.at(0).asDouble()));
  b.set("NOTA", Value::number(ctx.args.at(1).asDouble()));
  auto owner = db.query(
      "select count(*) from tavro_ven.devolucao_cliente where id_devolucao_cliente = :devolucao "
      "and sequencial_nota_entrada = :nota",
      b);
  if (!owner->next() || owner->value(0).asInt() == 0)
    throw sqlengine::Error(20001, "Devolução " + ctx.args.at(0).asText() + " não pertence à nota de entrada " +
                                      ctx.args.at(1).asText() + ".");
  auto sums = db.query(
      "select nvl(sum(i.valor_total),0), nvl(sum(i.valor_frete),0), nvl(sum(i.valor_seguro),0) "
      "  from tavro_ven.devolucao_cliente_nota dn, tavro_ven.devolucao_cliente_item i "
      " where dn.id_devolucao_cliente = :devolucao and i.id_devolucao_cliente_nota = dn.id_devolucao_cliente_nota",
      b);
  sums->next();
  b.set("PRODUTOS", sums->value(0));
  b.set("FRETE", sums->value(1));
  b.set("SEGURO", sums->value(2));
  db.execute(
      "update tavro_mat.nota_entrada set total_produtos = :produtos, frete = :frete, "
      "valor_total = :produtos + :frete + :seguro + nvl(despesas_acessorias,0) + nvl(valor_ipi,0) "
      "              + nvl(substituicao_icms,0) - nvl(descontos,0) "
      "where sequencial_nota_entrada = :nota",
      b);
}
}  // namespace

const char* itemTaxLines() { return kItemTaxes; }

void registerInvoicePrograms(sqlengine::Registry& r) {
  r.add(invoiceProcedure("TAVRO_MAT.PKG_TRIBUTACAO_ENTRADA.GERA_RATEIO_ITENS", {"P_SEQUENCIAL_NOTA_ENTRADA"}, spreadOverItems));
  r.add(invoiceProcedure("TAVRO_GER.PKG_TABELA_RATEIO_ITEM.INCLUIR_NOTA_ENTRADA_CUSTO",
                  {"P_ID_TABELA_RATEIO", "P_SEQUENCIAL_NOTA_ENTRADA"}, distributeByTable));
  // One summary of every item table serves the three, inside the caller's transaction: it
  // commits or rolls back.
  r.add(invoiceProcedure("TAVRO_MAT.PKG_TRIBUTACAO_ENTRADA.GERA_TRIBUTACAO_ITEM", {"P_SEQUENCIAL_NOTA_ENTRADA"},
                  summaryOfEveryTable));
  r.add(invoiceProcedure("TAVRO_MAT.PKG_TRIBUTACAO_ENTRADA.GERA_TRIB_GADO_AVULSA",
                  {"P_SEQUENCIAL_NOTA_ENTRADA", "P_CODIGO_EMPRESA"}, summaryOfEveryTable));
  r.add(invoiceProcedure("TAVRO_MAT.PKG_TRIBUTACAO_ENTRADA.GERA_TRIBUTACAO_RESUMIDA", {"P_SEQUENCIAL_NOTA_ENTRADA"},
                  summaryOfEveryTable));
  r.add(invoiceProcedure("TAVRO_VEN.PKG_DEVOLUCAO_CLIENTE.ATUALIZAR_NOTA", {"P_ID_DEVOLUCAO_CLIENTE", "P_SEQUENCIAL_NOTA_ENTRADA"},
                  updateReturnInvoice));
}

}  // namespace suite::database
