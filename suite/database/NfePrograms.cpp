#include "suite/database/NfePrograms.h"

#include <string>
#include <vector>

#include "platform/sqlengine/Engine.h"

namespace suite::database {

namespace {
using sqlengine::CallContext;
using sqlengine::Value;

sqlengine::Program nfeFunction(const char* name, std::vector<const char*> params,
                            std::function<Value(CallContext&)> body) {
  sqlengine::Program p;
  p.name = name;
  for (const char* n : params) p.params.push_back(sqlengine::Param{n, true, false, std::nullopt});
  p.kind = sqlengine::Program::Kind::Function;
  p.body = std::move(body);
  return p;
}

// The in-force date of a note for a model and environment; a note not registered is
// taken as not yet in force (31/12/2099), so no gated field goes out by accident.
Value dataVigencia(CallContext& ctx) {
  sqlengine::Binds b;
  b.set("NOTA", Value::text(ctx.args.at(0).asText()));
  b.set("MODELO", ctx.args.at(2).isNull() ? Value::text("55") : Value::text(ctx.args.at(2).asText()));
  b.set("VERSAO", Value::number(ctx.args.at(3).isNull() ? 0 : ctx.args.at(3).asDouble()));
  b.set("AMBIENTE", Value::text(ctx.args.at(4).isNull() ? "P" : ctx.args.at(4).asText().substr(0, 1)));
  auto cur = ctx.connection.query(
      "select min(data_vigencia) from tavro_nfe.nota_tecnica_vigencia where codigo_nota = :nota "
      "and versao = :versao and upper(ambiente) = upper(:ambiente) and (modelo is null or modelo = :modelo)",
      b);
  if (cur->next() && !cur->value(0).isNull()) return cur->value(0);
  return Value::date(73050.0);  // 31/12/2099
}

// A source line as the NF-e reads it: its key, the source document's key (the NF-e's
// `sequencial_nota`), quantity, unit price, total, the text of a free-text line and the NF-e
// item it points at (only an incoming invoice's lines point at one).
struct FonteItens {
  const char* linhas;  // select chave, nota, quantidade, unitario, total, descricao, id_item_nota
};
const FonteItens kItemEntrada{
    "select l.sequencial_item_entrada chave, l.sequencial_nota_entrada nota, l.quantidade, l.valor_unitario unitario, "
    "l.valor_total total, null descricao, l.id_item_nota from tavro_mat.item_entrada l"};
const FonteItens kItemEspecie{
    "select l.id_item_especie_nota chave, l.sequencial_nota_entrada nota, l.quantidade, l.valor_unitario unitario, "
    "l.valor_total total, null descricao, l.id_item_nota from tavro_pec.item_especie_nota l"};
const FonteItens kItemDescricao{
    "select l.id_item_descricao_nota chave, l.sequencial_nota_entrada nota, l.quantidade, l.valor_unitario unitario, "
    "l.valor_total total, l.descricao, l.id_item_nota from tavro_pec.item_descricao_nota l"};
const FonteItens kItemSaida{
    "select l.id_item_saida_produto chave, l.sequencial_nota_saida nota, l.quantidade, l.valor_unitario unitario, "
    "nvl(l.valor_total, round(l.quantidade * l.valor_unitario, 2)) total, null descricao, null id_item_nota "
    "from tavro_ven.item_saida_produto l"};
const FonteItens kItemServico{
    // A service line keeps no unit price: its total over its quantity.
    "select l.sequencial_item_nota_servico chave, l.sequencial_nota_saida nota, l.quantidade, "
    "case when l.quantidade <> 0 then l.valor_total / l.quantidade end unitario, l.valor_total total, l.descricao, "
    "null id_item_nota from tavro_mat.item_nota_servico l"};
const FonteItens kItemDevolucaoCliente{
    "select l.id_devolucao_cliente_item chave, d.sequencial_nota_entrada nota, l.quantidade, l.valor_unitario unitario, "
    "l.valor_total total, null descricao, null id_item_nota "
    "from tavro_ven.devolucao_cliente_item l, tavro_ven.devolucao_cliente_nota dn, tavro_ven.devolucao_cliente d "
    "where dn.id_devolucao_cliente_nota = l.id_devolucao_cliente_nota and d.id_devolucao_cliente = dn.id_devolucao_cliente"};
const FonteItens kItemDevolucaoFornecedor{
    "select l.id_item_nota_devolucao chave, d.sequencial_nota_saida nota, l.quantidade, l.valor_unitario unitario, "
    "l.valor_total total, null descricao, null id_item_nota "
    "from tavro_pec.item_nota_devolucao l, tavro_mat.entrada_nota_devolucao e, tavro_mat.nota_devolucao d "
    "where e.id_entrada_nota_devolucao = l.id_entrada_nota_devolucao and d.id_nota_devolucao = e.id_nota_devolucao"};

// What an origin's NF-e is made from: the header (products and total of the source document,
// :nota its key; no row when it does not exist, with `ausente` the message) and the item
// sources, in the order the NF-e lists them.
struct Origem {
  const char* codigo;
  const char* cabecalho;
  const char* ausente;
  std::vector<const FonteItens*> itens;
};

// The products' value of an origin whose document keeps no such sum: its lines' totals.
std::string somaLinhas(const FonteItens& f) {
  return std::string("(select nvl(sum(s.total), 0) from (") + f.linhas + ") s where s.nota = :nota)";
}

const std::vector<Origem>& origens() {
  static const std::string entrada =
      "select total_produtos, valor_total from tavro_mat.nota_entrada where sequencial_nota_entrada = :nota";
  static const std::string saidaF = "select " + somaLinhas(kItemSaida) +
                                    ", valor_total from tavro_mat.nota_saida where sequencial_nota_saida = :nota";
  static const std::string saidaA = "select " + somaLinhas(kItemServico) +
                                    ", valor_total from tavro_mat.nota_saida where sequencial_nota_saida = :nota";
  // A customer's return comes in on an incoming invoice of the company's.
  static const std::string devolucaoCliente =
      "select " + somaLinhas(kItemDevolucaoCliente) +
      ", n.valor_total from tavro_ven.devolucao_cliente d, tavro_mat.nota_entrada n "
      " where d.sequencial_nota_entrada = :nota and n.sequencial_nota_entrada = d.sequencial_nota_entrada";
  // A return to a supplier goes out on an exit invoice.
  static const std::string devolucaoFornecedor =
      "select " + somaLinhas(kItemDevolucaoFornecedor) +
      ", s.valor_total from tavro_mat.nota_devolucao d, tavro_mat.nota_saida s "
      " where d.sequencial_nota_saida = :nota and s.sequencial_nota_saida = d.sequencial_nota_saida";
  static const std::vector<Origem> o = {
      {"F", saidaF.c_str(), "Nota de saída", {&kItemSaida}},
      {"A", saidaA.c_str(), "Nota de saída", {&kItemServico}},
      {"ES", entrada.c_str(), "Nota de entrada", {&kItemEntrada}},
      {"FEA", entrada.c_str(), "Nota de entrada", {&kItemEspecie}},
      {"FEM", entrada.c_str(), "Nota de entrada", {&kItemDescricao}},
      {"FE", entrada.c_str(), "Nota de entrada", {&kItemEspecie, &kItemDescricao}},
      {"DS", devolucaoCliente.c_str(), "Devolução do cliente da nota de entrada", {&kItemDevolucaoCliente}},
      {"DE", devolucaoFornecedor.c_str(), "Devolução ao fornecedor da nota de saída", {&kItemDevolucaoFornecedor}},
  };
  return o;
}

const Origem& origemDe(CallContext& ctx) {
  const std::string origem = ctx.args.at(1).isNull() ? std::string() : ctx.args.at(1).asText();
  for (const Origem& o : origens())
    if (origem == o.codigo) return o;
  throw sqlengine::Error(20121, "A origem " + origem + " não tem regeneração da NF-e.");
}

// The NF-e header again from its source document: the products' value and the total.
void gerarNfe(CallContext& ctx) {
  const Origem& origem = origemDe(ctx);
  sqlengine::Binds b;
  b.set("NOTA", Value::number(ctx.args.at(0).asDouble()));
  auto cur = ctx.connection.query(origem.cabecalho, b);
  if (!cur->next())
    throw sqlengine::Error(20120, std::string(origem.ausente) + " " + ctx.args.at(0).asText() + " não encontrada.");
  sqlengine::Binds u;
  u.set("PRODUTOS", cur->value(0));
  u.set("TOTAL", cur->value(1));
  u.set("NOTA", Value::number(ctx.args.at(0).asDouble()));
  u.set("ORIGEM", Value::text(origem.codigo));
  cur.reset();
  ctx.connection.execute(
      "update tavro_nfe.nota_fiscal set valor_produtos = :produtos, valor_total = :total "
      " where sequencial_nota = :nota and origem = :origem",
      u);
}

// One NF-e item again from its source line: quantity, unit price and total (and the text of
// a free-text or service line). The item is the one the line points at when it is an item of
// this NF-e (an incoming invoice's line may point at the supplier's NF-e instead), else the
// NF-e's item in the line's place: the NF-e lists the lines of each source in key order, one
// source after the other (for 'FE' the livestock lines before the free-text ones), and the
// key is looked up in the sources in that order.
void gerarItemNfe(CallContext& ctx) {
  const Origem& origem = origemDe(ctx);
  sqlengine::Binds b;
  b.set("CHAVE", Value::number(ctx.args.at(0).asDouble()));
  std::string antes = "0";  // the lines of the sources before this one
  for (const FonteItens* f : origem.itens) {
    const std::string linhas = f->linhas;
    auto cur = ctx.connection.query(
        "select l.id_item_nota, l.quantidade, l.unitario, l.total, l.descricao, l.nota, "
        "(select count(*) from (" + linhas + ") o where o.nota = l.nota and o.chave <= l.chave) + " + antes +
            " from (" + linhas + ") l where l.chave = :chave",
        b);
    const std::string anterior = "(select count(*) from (" + linhas + ") o where o.nota = l.nota)";
    antes += " + " + anterior;
    if (!cur->next()) continue;
    sqlengine::Binds u;
    u.set("ITEM", cur->value(0));
    u.set("QUANTIDADE", cur->value(1));
    u.set("UNITARIO", cur->value(2));
    u.set("TOTAL", cur->value(3));
    u.set("DESCRICAO", cur->value(4));
    u.set("NOTA", cur->value(5));
    u.set("POSICAO", cur->value(6));
    u.set("ORIGEM", Value::text(origem.codigo));
    cur.reset();
    const int64_t feitos = ctx.connection.execute(
        "update tavro_nfe.item_nota set quantidade = :quantidade, valor_unitario = :unitario, valor_total = :total, "
        "descricao = nvl(:descricao, descricao) "
        " where id_item_nota = (select nvl(max(case when i.id_item_nota = :item then i.id_item_nota end), "
        "                                  max(case when i.numero_item = :posicao then i.id_item_nota end)) "
        "                         from tavro_nfe.item_nota i, tavro_nfe.nota_fiscal n "
        "                        where i.id_nota_fiscal = n.id_nota_fiscal and n.sequencial_nota = :nota "
        "                          and n.origem = :origem)",
        u);
    if (feitos == 0)
      throw sqlengine::Error(20122, "O item " + ctx.args.at(0).asText() + " da origem " + origem.codigo +
                                        " não tem item de NF-e.");
    return;
  }
  throw sqlengine::Error(20123, "Item " + ctx.args.at(0).asText() + " da origem " + origem.codigo + " não encontrado.");
}

sqlengine::Program nfeProcedure(const char* name, std::vector<const char*> params, void (*body)(CallContext&)) {
  sqlengine::Program p = nfeFunction(name, std::move(params), [body](CallContext& ctx) {
    body(ctx);
    return Value::null();
  });
  p.kind = sqlengine::Program::Kind::Procedure;
  return p;
}
}  // namespace

bool gtinValido(const std::string& gtin) {
  const std::size_t n = gtin.size();
  if (n != 8 && n != 12 && n != 13 && n != 14) return false;
  int soma = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (gtin[i] < '0' || gtin[i] > '9') return false;
    if (i + 1 == n) break;
    const int d = gtin[i] - '0';
    // Weights 3,1,3,1... from the digit next to the check digit.
    soma += ((n - 1 - i) % 2 == 1) ? 3 * d : d;
  }
  return (10 - soma % 10) % 10 == gtin[n - 1] - '0';
}

void registerNfePrograms(sqlengine::Registry& r) {
  // The modulo-11 check digit of the first 43 digits of an access key (weights 2 to 9 from
  // the right; a remainder of 0 or 1 gives 0).
  r.add(nfeFunction("TAVRO_FIS.DIGITO_CHAVE_ACESSO", {"P_CHAVE"}, [](CallContext& ctx) {
    const Value& v = ctx.args.at(0);
    if (v.isNull()) return Value::null();
    const std::string k = v.asText();
    int soma = 0, peso = 2;
    for (auto it = k.rbegin(); it != k.rend(); ++it) {
      if (*it < '0' || *it > '9') return Value::null();
      soma += (*it - '0') * peso;
      peso = peso == 9 ? 2 : peso + 1;
    }
    const int resto = soma % 11;
    return Value::text(std::to_string(resto < 2 ? 0 : 11 - resto));
  }));
  auto vigencia = nfeFunction("TAVRO_PDV.DATAVIGENCIANOTATECNICA",
                           {"CODTECNICO", "EMPRESA", "MODELO_DOCUMENTO", "VERSAO", "AMBIENTE"}, dataVigencia);
  vigencia.returns = sqlengine::Type::Date;
  r.add(std::move(vigencia));
  r.add(nfeFunction("TAVRO.VALIDA_GTIN", {"P_GTIN"}, [](CallContext& ctx) {
    return Value::text(!ctx.args.at(0).isNull() && gtinValido(ctx.args.at(0).asText()) ? "S" : "N");
  }));
  // The third argument belongs to the packages' callers and is taken as given.
  r.add(nfeProcedure("TAVRO_NFE.PKG_NOTA_FISCAL.GERAR_NFE", {"P_SEQUENCIAL_NOTA", "P_ORIGEM", "P_OPCAO"}, gerarNfe));
  r.add(nfeProcedure("TAVRO_NFE.PKG_ITEM_NOTA.GERAR_ITEM_NFE", {"P_CHAVE", "P_ORIGEM", "P_OPCAO"}, gerarItemNfe));
}

}  // namespace suite::database
