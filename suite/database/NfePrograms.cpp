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

// The origins whose NF-e is made from an incoming invoice of the company itself: goods
// items ('ES'), livestock lines ('FEA'), free-text lines ('FEM') or both kinds ('FE').
bool origemDeEntrada(const std::string& origem) {
  return origem == "ES" || origem == "FE" || origem == "FEA" || origem == "FEM";
}

[[noreturn]] void origemSemRegeneracao(const std::string& origem) {
  throw sqlengine::Error(20121, "A origem " + origem + " não tem regeneração da NF-e.");
}

// The NF-e header again from its source document: the products' value and the total.
void gerarNfe(CallContext& ctx) {
  const std::string origem = ctx.args.at(1).isNull() ? std::string() : ctx.args.at(1).asText();
  if (!origemDeEntrada(origem)) origemSemRegeneracao(origem);
  sqlengine::Binds b;
  b.set("NOTA", Value::number(ctx.args.at(0).asDouble()));
  auto cur = ctx.connection.query(
      "select total_produtos, valor_total from tavro_mat.nota_entrada where sequencial_nota_entrada = :nota", b);
  if (!cur->next()) throw sqlengine::Error(20120, "Nota de entrada " + ctx.args.at(0).asText() + " não encontrada.");
  sqlengine::Binds u;
  u.set("PRODUTOS", cur->value(0));
  u.set("TOTAL", cur->value(1));
  u.set("NOTA", Value::number(ctx.args.at(0).asDouble()));
  u.set("ORIGEM", Value::text(origem));
  cur.reset();
  ctx.connection.execute(
      "update tavro_nfe.nota_fiscal set valor_produtos = :produtos, valor_total = :total "
      " where sequencial_nota = :nota and origem = :origem",
      u);
}

// One NF-e item again from its source line: quantity, unit price and total (and the text of
// a free-text line). The item is the one the line points at when it is an item of this
// NF-e (the line may point at the supplier's NF-e instead), else the NF-e's item in the
// line's place (the NF-e lists the livestock lines before the free-text ones). For 'FE' the
// key is looked up among the livestock lines first.
void gerarItemNfe(CallContext& ctx) {
  const std::string origem = ctx.args.at(1).isNull() ? std::string() : ctx.args.at(1).asText();
  if (!origemDeEntrada(origem)) origemSemRegeneracao(origem);
  struct Fonte {
    const char* tabela;
    const char* chave;
    const char* descricao;
    bool depoisDasEspecies;
  };
  std::vector<Fonte> fontes;
  if (origem == "ES") fontes.push_back({"tavro_mat.item_entrada", "sequencial_item_entrada", "null", false});
  if (origem == "FEA" || origem == "FE") fontes.push_back({"tavro_pec.item_especie_nota", "id_item_especie_nota", "null", false});
  if (origem == "FEM" || origem == "FE")
    fontes.push_back({"tavro_pec.item_descricao_nota", "id_item_descricao_nota", "descricao", origem == "FE"});
  sqlengine::Binds b;
  b.set("CHAVE", Value::number(ctx.args.at(0).asDouble()));
  for (const Fonte& f : fontes) {
    const std::string t = f.tabela, k = f.chave;
    auto cur = ctx.connection.query(
        "select l.id_item_nota, l.quantidade, l.valor_unitario, l.valor_total, " + std::string(f.descricao) +
            ", l.sequencial_nota_entrada, (select count(*) from " + t + " o where o.sequencial_nota_entrada = "
            "l.sequencial_nota_entrada and o." + k + " <= l." + k + ")" +
            (f.depoisDasEspecies ? " + (select count(*) from tavro_pec.item_especie_nota e where e.sequencial_nota_entrada "
                                   "= l.sequencial_nota_entrada)"
                                 : "") +
            " from " + t + " l where l." + k + " = :chave",
        b);
    if (!cur->next()) continue;
    sqlengine::Binds u;
    u.set("ITEM", cur->value(0));
    u.set("QUANTIDADE", cur->value(1));
    u.set("UNITARIO", cur->value(2));
    u.set("TOTAL", cur->value(3));
    u.set("DESCRICAO", cur->value(4));
    u.set("NOTA", cur->value(5));
    u.set("POSICAO", cur->value(6));
    u.set("ORIGEM", Value::text(origem));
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
      throw sqlengine::Error(20122, "O item " + ctx.args.at(0).asText() + " da origem " + origem + " não tem item de NF-e.");
    return;
  }
  throw sqlengine::Error(20123, "Item " + ctx.args.at(0).asText() + " da origem " + origem + " não encontrado.");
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
