// Demo free-text lines: an electronic purchase without livestock lines gets lines tied to items
// of its NF-e, one sold by the kilo ("KG", totalled by weight), one in "kg" (by quantity) and a
// service with an exempt PIS/COFINS code; the staff's right to change values is set for half of them.
// Their NCM is a fiscal class of the register (with its IBS/CBS class), so a line saves as it stands.
#include <string>

#include "suite/database/DemoAreas.h"
#include "suite/database/DemoValues_p.h"

namespace suite::database::demo {

namespace {
using sqlengine::Value;
}  // namespace

void itemFreeText(Context& c) {
  auto q = c.db.query(
      "select min(n.sequencial_nota_entrada) from tavro_mat.nota_entrada n where n.origem in ('F', 'E') "
      "and not exists (select 1 from tavro_pec.item_especie_nota e where e.sequencial_nota_entrada = n.sequencial_nota_entrada)");
  if (!q->next() || q->value(0).isNull()) return;
  const Value nota = q->value(0);
  auto ids = c.db.query("select nvl(max(id_item_nota), 0), nvl(max(id_nota_fiscal), 0) from tavro_nfe.item_nota");
  ids->next();
  int64_t item = ids->value(0).asInt() + 1000;
  const int64_t fiscal = ids->value(1).asInt() + 1000;
  auto next = c.db.query("select nvl(max(sequencial_item_descricao), 0) from tavro_pec.item_descricao_nota");
  next->next();
  // Keys well above the first ones, which hand-made rows on a demo copy may take.
  int64_t linha = next->value(0).asInt() + 100;
  if (!c.db.query("select 1 from tavro_fis.classificacao_fiscal where tavro.so_numero(codigo_ncm) = '02011000'")->next())
    c.insert("tavro_fis.classificacao_fiscal", {{"codigo_classificacao_fiscal", whole(9201)},
                                                {"id_classificacao_fiscal", whole(9201)},
                                                {"codigo_ncm", txt("0201.10.00")},
                                                {"descricao", txt("Carcaças e meias-carcaças de bovino, frescas ou refrigeradas")},
                                                {"unidade_tributavel", txt("KG")},
                                                {"id_cclasstrib_ibs_cbs", txt("000001")},
                                                {"cst_ibs_cbs", txt("000")}});
  for (const char* u : {"KG", "kg"})
    if (!c.db.query("select 1 from tavro_mat.unidade_medida where codigo_unidade_medida = '" + std::string(u) + "'")->next())
      c.insert("tavro_mat.unidade_medida",
               {{"codigo_unidade_medida", txt(u)}, {"descricao", txt(u[1] == 'G' ? "Quilograma" : "Quilo (granel)")}});
  struct Linha {
    const char *descricao, *unidade;
    double quantidade, peso, unitario;
    const char* pisCofins;
  };
  for (const Linha& l : {Linha{"Carcaça bovina resfriada", "KG", 10, 2450.5, 18.9, "50"},
                         Linha{"Miúdos bovinos", "kg", 40, 38, 6.5, "50"},
                         Linha{"Frete de retorno de gado", "UN", 1, 0, 850, "70"}}) {
    ++item;
    ++linha;
    c.insert("tavro_nfe.item_nota", {{"id_item_nota", whole(item)}, {"id_nota_fiscal", whole(fiscal)},
                                     {"ncm", txt("02011000")}});
    const double total = l.unitario * (std::string(l.unidade) == "KG" ? l.peso : l.quantidade);
    const bool credita = std::string(l.pisCofins) == "50";
    c.insert("tavro_pec.item_descricao_nota",
             {{"sequencial_item_descricao", whole(linha)}, {"id_item_descricao_nota", whole(linha)},
              {"id_item_nota", whole(item)}, {"sequencial_nota_entrada", nota}, {"descricao", txt(l.descricao)},
              {"codigo_unidade_medida", txt(l.unidade)}, {"quantidade", num(l.quantidade)}, {"peso", num(l.peso)},
              {"valor_unitario", num(l.unitario)}, {"valor_total_item", num(total)},
              {"codigo_natureza_operacao", txt("1101")}, {"codigo_situacao_tributaria", txt("000")},
              {"aliquota_icms", num(12)}, {"valor_icms_nfe", num(total * 0.12)}, {"situacao_tributaria_ipi", txt("03")},
              {"situacao_tributaria_pis", txt(l.pisCofins)}, {"situacao_tributaria_cofins", txt(l.pisCofins)},
              {"aliquota_percentual_pis", num(credita ? 1.65 : 0)}, {"valor_pis_nfe", num(credita ? total * 0.0165 : 0)},
              {"aliquota_percentual_cofins", num(credita ? 7.6 : 0)},
              {"valor_cofins_nfe", num(credita ? total * 0.076 : 0)}, {"ncm", txt("02011000")},
              {"id_classificacao_fiscal", whole(9201)}});
  }
  // Half the staff may change an invoice's quantities and prices.
  for (size_t i = 0; i < c.users.size(); ++i)
    c.db.execute("update tavro_rh.funcionario set alterar_valor_nota = " + std::to_string(i % 2 == 0 ? 1 : 0) +
                 " where username = '" + c.users[i] + "'");
}

}  // namespace suite::database::demo
