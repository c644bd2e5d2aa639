// Demo rows of the point of sale: the document-server company (MENSAGEIRO "M") has two active
// online terminals and one retired, the NFC-e model, an order category with its intermediary
// and one coupon in typing on the first terminal.
#include <string>

#include "suite/database/DemoAreas.h"
#include "suite/database/DemoValues_p.h"

namespace suite::database::demo {

// Looks up the company that uses the document server and hangs a small point of sale on it:
// terminals, document models, order categories and a single coupon. That first query decides
// everything, since nothing is inserted when it finds no company. The coupon comes last because it
// refers to a terminal, a model and a category by the fixed keys given to them before.
void pointOfSale(Context& c) {
  // An aggregate without grouping returns one row even when nothing matches, with a null in it, so
  // the null test below is what catches a missing company. With several matches the lowest code
  // wins.
  auto cur = c.db.query("select min(codigo_empresa) from tavro_nfe.parametros where mensageiro = 'M'");
  if (!cur->next() || cur->value(0).isNull()) return;
  const int64_t empresa = cur->value(0).asInt();
  // The number is already held in empresa, so the result can be let go before the inserts start.
  cur.reset();
  struct Terminal {
    int64_t sequencial;
    const char* descricao;
    int ativo;
    const char* modo;
    int serie;
  };
  // The retired terminal differs by ativo 0, not by its mode, which stays "ONLINE". Each terminal
  // has a series of its own.
  const Terminal terminais[] = {{1, "Caixa 01", 1, "ONLINE", 1}, {2, "Caixa 02", 1, "ONLINE", 2},
                                {3, "Caixa 03 (desativado)", 0, "ONLINE", 3}};
  for (const auto& t : terminais)
    c.insert("tavro_pdv.pdv", {{"sequencial_pdv", whole(t.sequencial)},
                               {"codigo_empresa", whole(empresa)},
                               {"descricao", txt(t.descricao)},
                               {"ativo", whole(t.ativo)},
                               {"modo_integracao", txt(t.modo)},
                               {"tipo_emissao", txt("1")},
                               {"serie_nota", whole(t.serie)},
                               {"forma_impressao", txt("E")},
                               {"nfce_impressora", txt("NFCE")}});
  // Id and code are both 65, and the coupon below refers to this row by that id.
  c.insert("tavro_pdv.modelo_documento_efd",
           {{"id_modelo_documento_efd", whole(65)}, {"codigo", txt("65")}, {"descricao", txt("Nota Fiscal de Consumidor Eletrônica")}});
  c.insert("tavro_pdv.modelo_documento_efd",
           {{"id_modelo_documento_efd", whole(59)}, {"codigo", txt("59")}, {"descricao", txt("Cupom Fiscal Eletrônico - SAT")}});
  c.insert("tavro_pdv.categoria_pedido", {{"sequencial_categoria_pedido", whole(1)},
                                          {"descricao", txt("VENDA BALCÃO")},
                                          {"cnpj_intermediador", sqlengine::Value::null()},
                                          {"identificacao_perfil", sqlengine::Value::null()}});
  // Unlike category 1, this one has both intermediary fields filled. The CNPJ is stored just as
  // newCnpj returns it, without formatCnpj.
  c.insert("tavro_pdv.categoria_pedido", {{"sequencial_categoria_pedido", whole(2)},
                                          {"descricao", txt("VENDA PELA INTERNET")},
                                          {"cnpj_intermediador", sqlengine::Value::text(c.newCnpj())},
                                          {"identificacao_perfil", txt("LOJA-DEMO")}});
  // Selecting from dual gives exactly one row, so next() needs no test. Taking the key from the
  // sequence keeps later coupons drawn from it off this number.
  auto seq = c.db.query("select tavro_pdv.sq_cupom.nextval from dual");
  seq->next();
  const int64_t cupom = seq->value(0).asInt();
  seq.reset();
  // Terminal 1 and series 1 must agree with "Caixa 01" above. The total of 57.9 and the change of
  // 2.1 correspond to 60 handed over. The user falls back to "TAVRO" when the list is empty, where
  // front() would be undefined.
  c.insert("tavro_pdv.cupom", {{"id_cupom", whole(cupom)},
                               {"codigo_empresa", whole(empresa)},
                               {"sequencial_pdv", whole(1)},
                               {"numero_cupom", whole(1)},
                               {"serie", whole(1)},
                               {"situacao", txt("D")},
                               {"id_modelo_documento_efd", whole(65)},
                               {"sequencial_categoria_pedido", whole(2)},
                               {"cpf", txt("00000000000")},
                               {"valor_total", sqlengine::Value::number(57.9)},
                               {"valor_troco", sqlengine::Value::number(2.1)},
                               {"data_emissao", sqlengine::Value::date(c.today)},
                               {"tipo_emissao_nfce", txt("1")},
                               {"criacao_user", sqlengine::Value::text(c.users.empty() ? "TAVRO" : c.users.front())},
                               {"criacao_data", sqlengine::Value::date(c.today)}});
}

}  // namespace suite::database::demo
