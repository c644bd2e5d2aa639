// Stand-ins the goods item editor calls: purchase conversions, the purchase unit of an item,
// and the blocked check of a material.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/sqlengine/Engine.h"
#include "suite/database/TaxPrograms.h"

namespace suite::database {

namespace {
using sqlengine::CallContext;
using sqlengine::Param;
using sqlengine::Value;

sqlengine::Program typedFunction(const char* name, std::vector<const char*> params, sqlengine::Type returns,
                            std::function<Value(CallContext&)> body) {
  sqlengine::Program p;
  p.name = name;
  for (const char* n : params) p.params.push_back(Param{n, true, false, std::nullopt});
  p.kind = sqlengine::Program::Kind::Function;
  p.body = std::move(body);
  p.returns = returns;
  return p;
}

// Stock units in one purchase unit of the material; 1 when the unit has no conversion.
std::optional<double> factor(sqlengine::Connection& db, const Value& material, const Value& unit) {
  // The names are bound in upper case without the colon, while the SQL writes them as :material
  // and :unidade.
  sqlengine::Binds b;
  b.set("MATERIAL", material);
  b.set("UNIDADE", unit);
  auto cur = db.query("select fator_conversao from tavro_mat.conversao_unidade where codigo_material = :material "
                      "and unidade_medida_conversao = :unidade", b);
  // A missing row and a null factor both come back as nullopt, not as 1, so each caller decides
  // what an unconverted unit means: the factor function below turns it into 1, the converted
  // quantity goes on to look at the stock unit.
  if (!cur->next() || cur->value(0).isNull()) return std::nullopt;
  return cur->value(0).asDouble();
}

// The goods items of an invoice from its electronic invoice's items: the material by the
// supplier's own code, else by the item's product; the company's first warehouse.
void generateItems(CallContext& ctx) {
  auto& db = ctx.connection;
  sqlengine::Binds key;
  key.set("NOTA", ctx.args.at(0));
  auto nota = db.query("select id_nota_fiscal, codigo_fornecedor, codigo_empresa from tavro_mat.nota_entrada "
                       "where sequencial_nota_entrada = :nota", key);
  // An invoice that does not exist and one without an electronic invoice end in the same error,
  // before anything is inserted.
  if (!nota->next() || nota->value(0).isNull())
    throw sqlengine::Error(20301, "A nota de entrada não possui nota fiscal eletrônica para gerar os itens.");
  sqlengine::Binds b;
  b.set("NOTA", ctx.args.at(0));
  b.set("NFE", nota->value(0));
  b.set("FORNECEDOR", nota->value(1));
  b.set("EMPRESA", nota->value(2));
  struct Linha {
    Value id, material, unit, quantity, price, ncm, code;
  };
  // All electronic items are read before the first insert, so the loop below works on a fixed list
  // while it runs its own sequence query and insert for each one.
  std::vector<Linha> linhas;
  // Both joins are left joins so that an item matching neither the supplier's code nor a product
  // still comes out, with a null material, and is refused below. With inner joins it would drop
  // out unnoticed. When both match, the supplier's mapping wins.
  auto cur = db.query(
      "select n.id_item_nota, nvl(mf.codigo_material, p.codigo_material), n.unidade_medida, nvl(n.quantidade, 0), "
      "nvl(n.valor_unitario, 0), n.ncm, n.codigo_material_fornecedor from tavro_nfe.item_nota n "
      "left join tavro_mat.material_fornecedor mf on (mf.codigo_fornecedor = :fornecedor "
      "and mf.codigo_material_fornecedor = n.codigo_material_fornecedor) "
      "left join tavro_ven.produto p on (p.sequencial_produto = n.codigo_produto) "
      "where n.id_nota_fiscal = :nfe order by n.id_item_nota", b);
  while (cur->next())
    linhas.push_back({cur->value(0), cur->value(1), cur->value(2), cur->value(3), cur->value(4), cur->value(5),
                      cur->value(6)});
  for (const Linha& l : linhas) {
    // The message shows the supplier's code so the user can register it; an item that came without
    // a code gets a fixed text in its place.
    if (l.material.isNull())
      throw sqlengine::Error(20302, "Material do fornecedor não cadastrado para o código " +
                                        (l.code.isNull() ? std::string("(sem código)") : l.code.asText()) + ".");
    auto seq = db.query("select tavro_mat.sq_item_entrada.nextval from dual");
    seq->next();
    // A fresh copy for each item: it brings the invoice and company keys along, and values set for
    // one item cannot leak into the next.
    sqlengine::Binds i = b;
    i.set("SEQ", seq->value(0));
    i.set("ID", l.id);
    i.set("MATERIAL", l.material);
    i.set("UNIDADE", l.unit);
    i.set("QUANTIDADE", l.quantity);
    i.set("PRECO", l.price);
    i.set("NCM", l.ncm);
    i.set("CODIGO", l.code);
    // The insert takes the material's own key and stock unit from its row and calls the factor
    // function registered below by its SQL name, so renaming that function breaks this statement.
    // For 3 units at 24.00 with a factor of 12, quantidade and quantidade_und become 36,
    // quantidade_conversao stays 3, and both valor_mercadoria and valor_total become 72.00, since
    // the price applies to the purchase quantity.
    db.execute(
        "insert into tavro_mat.item_entrada (sequencial_item_entrada, sequencial_nota_entrada, codigo_empresa, "
        "id_item_nota, sequencial_material, codigo_material, codigo_material_fornecedor, codigo_almoxarifado, ncm, "
        "codigo_unidade_medida, unidade_entrada, quantidade, quantidade_conversao, quantidade_und, "
        "valor_unitario_item, valor_mercadoria, valor_total, valor_unitario) "
        "select :seq, :nota, :empresa, :id, m.sequencial_material, m.codigo_material, :codigo, "
        "(select min(a.codigo_almoxarifado) from tavro_mat.almoxarifado a where a.codigo_empresa = :empresa), :ncm, "
        ":unidade, m.codigo_unidade_medida, :quantidade * tavro_mat.f_fator_conversao_compra(m.codigo_material, :unidade), "
        ":quantidade, :quantidade * tavro_mat.f_fator_conversao_compra(m.codigo_material, :unidade), :preco, "
        "round(:quantidade * :preco, 2), round(:quantidade * :preco, 2), :preco "
        "from tavro_mat.material m where m.codigo_material = :material",
        i);
  }
}
}  // namespace

void registerItemPrograms(sqlengine::Registry& r) {
  // Filled in by hand because typedFunction marks its programs as functions and gives them a
  // result type, and this one is a procedure.
  sqlengine::Program gera;
  gera.name = "TAVRO_MAT.PKG_ITEM_ENTRADA.GERA_ITEM_ENTRADA";
  gera.params.push_back(Param{"P_SEQUENCIAL_NOTA_ENTRADA", true, false, std::nullopt});
  gera.kind = sqlengine::Program::Kind::Procedure;
  gera.body = [](CallContext& ctx) {
    generateItems(ctx);
    return Value::null();
  };
  r.add(std::move(gera));
  r.add(typedFunction("TAVRO_MAT.F_FATOR_CONVERSAO_COMPRA", {"P_CODIGO_MATERIAL", "P_UNIDADE"}, sqlengine::Type::Number,
                 [](CallContext& ctx) {
                   // A unit without a conversion counts as 1, even one unrelated to the material.
                   // A caller that must tell these cases apart needs QUANTIDADE_CONVERTIDA, which
                   // answers null for an unrelated unit.
                   return Value::number(factor(ctx.connection, ctx.args.at(0), ctx.args.at(1)).value_or(1));
                 }));
  // The quantity in the stock unit of the material: a purchase unit converts by its factor, the
  // stock unit or an equivalent one is kept as it is; another unit has no answer.
  r.add(typedFunction("TAVRO_MAT.PKG_CONTA_CORRENTE_ESTOQUE.QUANTIDADE_CONVERTIDA",
                 {"P_CODIGO_MATERIAL", "P_QUANTIDADE", "P_UNIDADE"}, sqlengine::Type::Number, [](CallContext& ctx) {
                   const Value& quantidade = ctx.args.at(1);
                   if (quantidade.isNull()) return Value::null();
                   // This tests whether a factor exists, not its value, so a stored factor of 0
                   // gives 0 instead of falling through. A quantity of 2.5 with a factor of 12
                   // gives 30.
                   if (auto f = factor(ctx.connection, ctx.args.at(0), ctx.args.at(2)))
                     return Value::number(quantidade.asDouble() * *f);
                   sqlengine::Binds b;
                   b.set("MATERIAL", ctx.args.at(0));
                   b.set("UNIDADE", ctx.args.at(2));
                   // Only the existence of a row matters, so either half of the union is enough. A
                   // null unit equals nothing in SQL and therefore ends in null.
                   auto cur = ctx.connection.query(
                       "select 1 from tavro_mat.material where codigo_material = :material "
                       "and codigo_unidade_medida = :unidade union all select 1 from tavro_mat.unidade_equivalente "
                       "where codigo_material = :material and codigo_unidade_medida = :unidade", b);
                   return cur->next() ? Value::number(quantidade.asDouble()) : Value::null();
                 }));
  // The unit of the invoice's electronic item when the material converts it, else its stock unit.
  r.add(typedFunction("TAVRO_MAT.F_UNIDADE_COMPRA", {"SEQUENCIAL_NOTA_ENTRADA#", "CODIGO_MATERIAL#"}, sqlengine::Type::Text,
                 [](CallContext& ctx) {
                   sqlengine::Binds b;
                   b.set("NOTA", ctx.args.at(0));
                   b.set("MATERIAL", ctx.args.at(1));
                   // The inner join to the conversions drops invoice lines whose unit the material
                   // does not convert; those then get the stock unit from the second query.
                   auto cur = ctx.connection.query(
                       "select n.unidade_medida from tavro_mat.item_entrada i, tavro_nfe.item_nota n, "
                       "tavro_mat.conversao_unidade c where i.sequencial_nota_entrada = :nota "
                       "and i.codigo_material = :material and n.id_item_nota = i.id_item_nota "
                       "and c.codigo_material = i.codigo_material and c.unidade_medida_conversao = n.unidade_medida",
                       b);
                   if (cur->next() && !cur->value(0).isNull()) return cur->value(0);
                   auto stock = ctx.connection.query(
                       "select codigo_unidade_medida from tavro_mat.material where codigo_material = :material", b);
                   // A material that is not registered has no unit at all, so the answer is null.
                   return stock->next() ? stock->value(0) : Value::null();
                 }));
  // "B" for a blocked record, "L" otherwise; the kind "M" asks for materials.
  r.add(typedFunction("TAVRO.VERIFICA_BLOQUEIO", {"P_CODIGO", "P_TIPO"}, sqlengine::Type::Text, [](CallContext& ctx) {
    // The comparison is exact, so a null kind or a lower-case "m" also answers "L", without a
    // query.
    if (ctx.args.at(1).isNull() || ctx.args.at(1).asText() != "M") return Value::text("L");
    sqlengine::Binds b;
    b.set("CODIGO", ctx.args.at(0));
    // The aggregate returns a row even when no material matches, and nvl turns its null into 0, so
    // an unknown code reads as not blocked.
    auto cur = ctx.connection.query(
        "select nvl(max(bloqueado), 0) from tavro_mat.material where codigo_material = :codigo", b);
    return Value::text(cur->next() && cur->value(0).asDouble() == 1 ? "B" : "L");
  }));
}

}  // namespace suite::database
