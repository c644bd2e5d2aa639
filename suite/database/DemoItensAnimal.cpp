// Demo livestock lines: the kinds of cattle a meat packer buys by the head, each sold as the
// product "Bovino vivo" of a fiscal class of live cattle, and the cattle invoices' lines split
// by kind and tied to items of their NF-e: steers taxed at 12% with PIS/COFINS credit, cows
// exempt at a zero PIS/COFINS rate, both with an untaxed IPI and the CFOP of the partner's place.
#include <string>

#include "suite/database/DemoAreas.h"
#include "suite/database/DemoValues_p.h"

namespace suite::database::demo {

namespace {
using sqlengine::Value;

// Returns the first column of the query's first row plus one. The row is not tested because the
// callers' nvl(max(...), 0) gives one row with a number even on an empty table. The gap comes from
// the SQL: with "+ 100", a highest key of 40 gives 141 and an empty table gives 101.
int64_t seguinte(Context& c, const std::string& sql) {
  auto q = c.db.query(sql);
  q->next();
  return q->value(0).asInt() + 1;
}
}  // namespace

// Works in dependency order: fiscal class, material, product, kinds of cattle, then the invoice
// lines, since each step stores keys made by the ones before it. The material's and the product's
// keys stay in variables for that reason.
void itemLivestock(Context& c) {
  const int64_t classe = 9101;
  // The class has a fixed key, so it is looked up first and a row already there is left as it is.
  if (!c.db.query("select 1 from tavro_fis.classificacao_fiscal where id_classificacao_fiscal = 9101")->next())
    c.insert("tavro_fis.classificacao_fiscal", {{"codigo_classificacao_fiscal", whole(classe)},
                                                {"id_classificacao_fiscal", whole(classe)},
                                                {"codigo_ncm", txt("0102.29.90")},
                                                {"descricao", txt("Outros bovinos vivos")},
                                                {"unidade_tributavel", txt("CB")},
                                                {"id_cclasstrib_ibs_cbs", txt("000001")},
                                                {"cst_ibs_cbs", txt("000")}});
  // codigo_material is kept because the product refers to it; sequencial_material is a separate
  // number taken from its own maximum.
  const int64_t material = seguinte(c, "select nvl(max(codigo_material), 0) + 100 from tavro_mat.material");
  c.insert("tavro_mat.material", {{"sequencial_material", whole(seguinte(c, "select nvl(max(sequencial_material), 0) + 100 "
                                                                          "from tavro_mat.material"))},
                                  {"codigo_material", whole(material)},
                                  {"nome_material", txt("Bovino vivo")},
                                  {"codigo_unidade_medida", txt("CB")},
                                  {"ncm", txt("01022990")},
                                  {"id_classificacao_fiscal", whole(classe)}});
  const int64_t produto = seguinte(c, "select nvl(max(sequencial_produto), 0) + 100 from tavro_ven.produto");
  c.insert("tavro_ven.produto", {{"sequencial_produto", whole(produto)},
                                 {"codigo_material", whole(material)},
                                 {"codigo_unidade_medida", txt("CB")},
                                 {"id_classificacao_fiscal", whole(classe)}});
  struct Especie {
    int id;
    const char *descricao, *sexo;
  };
  // Keys 1 and 2 are the ones the split below writes as steers and cows; 3 and 4 are registered
  // only. All four kinds share the one product.
  for (const Especie& e : {Especie{1, "Boi gordo", "M"}, Especie{2, "Vaca gorda", "F"}, Especie{3, "Novilha", "F"},
                           Especie{4, "Bezerro", "M"}})
    c.insert("tavro_pec.especie_gado", {{"id_especie_gado", whole(e.id)},
                                        {"descricao", txt(e.descricao)},
                                        {"sexo", txt(e.sexo)},
                                        {"sequencial_produto", whole(produto)}});

  // The cattle invoices as the other areas left them: one line with the head count and total.
  auto linhas = c.db.query(
      "select i.sequencial_item_especie, i.sequencial_nota_entrada, nvl(i.quantidade, 0), nvl(i.valor_total, 0), "
      "       nvl(n.id_nota_fiscal, 0), e.uf, f.uf "
      "  from tavro_pec.item_especie_nota i "
      "  join tavro_mat.nota_entrada n on n.sequencial_nota_entrada = i.sequencial_nota_entrada "
      "  left join tavro_fis.empresa e on e.codigo_empresa = n.codigo_empresa "
      "  left join tavro_mat.fornecedor f on f.codigo_fornecedor = n.codigo_fornecedor "
      " where i.id_item_especie_nota is null order by 1");
  // One row of the query above, with fields in the order of its columns. fiscal is 0 when the
  // invoice has no NF-e.
  struct Linha {
    int64_t chave, nota;
    double cabecas, total;
    int64_t fiscal;
    std::string ufEmpresa, ufParceiro;
  };
  // The rows are read into memory before any write, because the loop below inserts into and
  // updates the same table the query reads.
  std::vector<Linha> lista;
  while (linhas->next())
    lista.push_back({linhas->value(0).asInt(), linhas->value(1).asInt(), linhas->value(2).asDouble(),
                     linhas->value(3).asDouble(), linhas->value(4).asInt(), linhas->value(5).asText(),
                     linhas->value(6).asText()});
  // Both counters are read once and then advanced in memory, so the steps below need no further
  // query for keys. item moves for each part written, chave only when a cow line is added.
  int64_t item = seguinte(c, "select nvl(max(id_item_nota), 0) + 2000 from tavro_nfe.item_nota");
  int64_t chave = seguinte(c, "select nvl(max(sequencial_item_especie), 0) + 100 from tavro_pec.item_especie_nota");
  for (const Linha& l : lista) {
    // Equal states are tested first, then "EX". Company MS with partner MS gives 1.101, with SP
    // 2.101, with EX 3.101.
    const std::string cfop = l.ufEmpresa == l.ufParceiro ? "1.101" : l.ufParceiro == "EX" ? "3.101" : "2.101";
    // Two thirds of the heads are steers; the cows take what is left of the total at a lower price.
    const double bois = l.cabecas > 1 ? double(int64_t(l.cabecas * 2 / 3)) : l.cabecas;
    // Steers are rounded down and cows are the difference, so no head is lost: 10 heads give 6
    // steers and 4 cows. A single head is a steer, with no cows.
    const double vacas = l.cabecas - bois;
    const double precoVaca = vacas > 0 ? 2520 : 0;
    // The cows are priced first and the steers get the remainder, so both totals add up to the
    // original line. With 10 heads and 50000, cows take 4 * 2520 = 10080 and steers 39920.
    const double totalVacas = vacas * precoVaca;
    const double totalBois = l.total - totalVacas;
    // One kind's share of a line. cst fills both ICMS situation columns, pis serves PIS and COFINS
    // alike, and the rates are percentages.
    struct Parte {
      int64_t chave;
      int especie;
      double cabecas, total;
      const char *cst, *pis;
      double aliquota, pisAliquota, cofinsAliquota;
    };
    // The steers keep the key of the existing line and the cows take the next free one; comparing
    // the two keys later tells which part needs a new row. On 39920 the steers' ICMS is 4790.40,
    // PIS 658.68 and COFINS 3033.92.
    for (const Parte& p : {Parte{l.chave, 1, bois, totalBois, "000", "50", 12, 1.65, 7.6},
                           Parte{chave, 2, vacas, totalVacas, "040", "73", 0, 0, 0}}) {
      // An empty part uses up no item key and writes nothing; this also keeps the unit price below
      // from dividing by zero.
      if (p.cabecas <= 0) continue;
      const int64_t nfe = item++;
      c.insert("tavro_nfe.item_nota", {{"id_item_nota", whole(nfe)}, {"id_nota_fiscal", whole(l.fiscal)},
                                       {"unidade_medida", txt("CB")}, {"ncm", txt("01022990")}});
      // One set of values serves both statements below; the insert uses only the key and the
      // invoice.
      sqlengine::Binds b;
      b.set("CHAVE", whole(p.chave));
      b.set("NOTA", whole(l.nota));
      b.set("ESPECIE", whole(p.especie));
      b.set("ITEM", whole(nfe));
      b.set("CABECAS", num(p.cabecas));
      b.set("UNITARIO", num(p.total / p.cabecas));
      b.set("TOTAL", num(p.total));
      b.set("CFOP", txt(cfop));
      b.set("CST", txt(p.cst));
      b.set("ALIQUOTA", num(p.aliquota));
      b.set("ICMS", num(p.total * p.aliquota / 100));
      b.set("PIS", txt(p.pis));
      b.set("ALIQ_PIS", num(p.pisAliquota));
      b.set("ALIQ_COFINS", num(p.cofinsAliquota));
      b.set("VALOR_PIS", num(p.total * p.pisAliquota / 100));
      b.set("VALOR_COFINS", num(p.total * p.cofinsAliquota / 100));
      // The cows have no row yet, so a bare one is inserted for the update to fill. The steers'
      // row exists already, and its head count and total are overwritten with their share.
      if (p.chave != l.chave)
        c.db.execute("insert into tavro_pec.item_especie_nota (sequencial_item_especie, sequencial_nota_entrada) "
                     "values (:chave, :nota)",
                     b);
      // Setting id_item_especie_nota also takes the line out of the query's "is null" filter, so a
      // later run does not split it again.
      c.db.execute(
          "update tavro_pec.item_especie_nota set id_item_especie_nota = :chave, codigo_especie = :especie, "
          "  id_especie_gado = :especie, id_item_nota = :item, codigo_unidade_medida = 'CB', quantidade = :cabecas, "
          "  valor_unitario = :unitario, valor_total = :total, codigo_natureza_operacao = :cfop, "
          "  codigo_situacao_tributaria = :cst, situacao_tributaria_icms = :cst, aliquota_icms = :aliquota, "
          "  base_calculo_icms = :total, valor_icms_nfe = :icms, valor_icms = :icms, icms_diferido = 0, "
          "  situacao_tributaria_ipi = '03', base_calculo_ipi = :total, aliquota_ipi_nfe = 0, valor_ipi_nfe = 0, "
          "  situacao_tributaria_pis = :pis, situacao_tributaria_cofins = :pis, base_calculo_pis = :total, "
          "  aliquota_percentual_pis = :aliq_pis, aliquota_percentual_cofins = :aliq_cofins, "
          "  valor_pis_nfe = :valor_pis, valor_cofins_nfe = :valor_cofins, ncm = '01022990' "
          "where sequencial_item_especie = :chave",
          b);
      // A key that no cow line used stays available for the next invoice line.
      if (p.chave != l.chave) ++chave;
    }
  }
}

}  // namespace suite::database::demo
