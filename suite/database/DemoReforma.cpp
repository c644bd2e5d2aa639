// Demo rows of the item tax routines: PIS/COFINS credits by CFOP, DIFAL parameters of every
// priority, monophasic fuels, the consumption-tax reform's classifications and 2026 test-year
// rates, and the IBS/CBS of the items of recent invoices as the database computes them.
#include <string>
#include <vector>

#include "suite/database/DemoAreas.h"
#include "suite/database/DemoValues_p.h"

namespace suite::database::demo {

namespace {
using sqlengine::Value;
}  // namespace

// The IBS/CBS of every item of an invoice issued since the reform's start (of one invoice when
// `nota` is given).
void itemsIbsCbs(Context& c, int64_t nota) {
  // The amounts stay as database values and go straight into binds without conversion. fiscalClass
  // is null when the item has no material row or its material has no class, because of the left
  // join.
  struct Item {
    Value key, uf, issued, goods, freight, discount, icms, pis, cofins, fiscalClass;
  };
  // The rows are collected first, so reading item_entrada is finished before the loop below starts
  // updating that same table.
  std::vector<Item> items;
  // With nota 0 the last condition reads "0 = 0" and lets every invoice through; with 123 it reads
  // "123 = 0", so only invoice 123 matches. The date limit holds in both cases, so an older
  // invoice yields nothing even when named. A missing state counts as RS and missing amounts as 0.
  auto cur = c.db.query(
      "select i.sequencial_item_entrada, nvl(n.uf,'RS'), n.data_emissao, nvl(i.valor_mercadoria,0), "
      "nvl(i.valor_frete,0), nvl(i.valor_desconto,0), nvl(i.valor_icms_nfe,0), nvl(i.valor_pis_nfe,0), "
      "nvl(i.valor_cofins_nfe,0), to_char(m.id_classificacao_fiscal) from tavro_mat.item_entrada i "
      "inner join tavro_mat.nota_entrada n on (n.sequencial_nota_entrada = i.sequencial_nota_entrada) "
      "left join tavro_mat.material m on (m.codigo_material = i.codigo_material) "
      "where n.data_emissao >= date '2026-01-01' and (n.sequencial_nota_entrada = " + std::to_string(nota) +
      " or " + std::to_string(nota) + " = 0) order by i.sequencial_item_entrada");
  // Values are placed by position, so the order of the select list and the order of Item's fields
  // must change together.
  while (cur->next())
    items.push_back({cur->value(0), cur->value(1), cur->value(2), cur->value(3), cur->value(4), cur->value(5),
                     cur->value(6), cur->value(7), cur->value(8), cur->value(9)});
  for (const Item& it : items) {
    // Each item gets a fresh set of binds. Every placeholder in the calculation call below needs
    // its entry here.
    sqlengine::Binds b;
    b.set("UF", it.uf);
    b.set("DATA", it.issued);
    b.set("MERCADORIA", it.goods);
    b.set("FRETE", it.freight);
    b.set("DESCONTO", it.discount);
    b.set("ICMS", it.icms);
    b.set("PIS", it.pis);
    b.set("COFINS", it.cofins);
    b.set("CLASSE", it.fiscalClass);
    // Every column the item editors compare and show, as the calculation returns it.
    static const char* const kColunas[] = {
        "id_cclasstrib_ibs_cbs", "base_calculo_ibs_cbs", "aliquota_ibs_uf", "perc_diferimento_ibs_uf",
        "aliquota_reducao_ibs_uf", "aliquota_efetiva_ibs_uf", "valor_diferimento_ibs_uf", "valor_ibs_uf",
        "aliquota_ibs_mun", "perc_diferimento_ibs_mun", "aliquota_reducao_ibs_mun", "aliquota_efetiva_ibs_mun",
        "valor_diferimento_ibs_mun", "valor_ibs_mun", "aliquota_cbs", "perc_diferimento_cbs", "aliquota_reducao_cbs",
        "aliquota_efetiva_cbs", "valor_diferimento_cbs", "valor_cbs"};
    // Two lists grow side by side: the columns to select and the assignments of the update. The
    // situation code is result column 0, and the item table stores it under another name. :c1 is
    // used twice, for classificacao_trib_ibscbs and again for id_cclasstrib_ibs_cbs in the loop.
    std::string colunas = "cst_ibs_cbs", sets = "situacao_tributaria_ibscbs = :c0, classificacao_trib_ibscbs = :c1";
    // Column 0 is already taken, so kColunas[i] pairs with :c(i+1): base_calculo_ibs_cbs at index
    // 1 becomes :c2, and valor_cbs at index 19 becomes :c20.
    for (std::size_t i = 0; i < std::size(kColunas); ++i) {
      // The same string names the calculation's output column and the item table's column, so a
      // name added to kColunas must exist in both.
      colunas += std::string(", ") + kColunas[i];
      sets += std::string(", ") + kColunas[i] + " = :c" + std::to_string(i + 1);
    }
    // The function takes its arguments by position, with literals for whatever is not read from
    // the item. Adding or dropping one shifts all that follow.
    auto r = c.db.query(
        "select " + colunas + " from table(tavro_fis.pkg_reforma_tributaria_consumo.calcula_impostos_reforma_trib("
        ":uf, '4314902', '0111301', :classe, :data, null, null, 1, 0, :mercadoria, 0, :frete, 0, 0, 0, 0, :desconto, "
        ":pis, :cofins, :icms, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, '55', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0))",
        b);
    // When the calculation gives no row, the item keeps its stored values and the loop moves on.
    if (!r->next()) continue;
    // The update has its own binds, because its placeholders are ITEM and C0 to C20 rather than
    // the calculation's inputs.
    sqlengine::Binds u;
    u.set("ITEM", it.key);
    // The bound is <= on purpose: there are 20 names in kColunas plus the situation code in front,
    // so 21 values are copied, C0 to C20.
    for (std::size_t i = 0; i <= std::size(kColunas); ++i) u.set("C" + std::to_string(i), r->value(i));
    c.db.execute("update tavro_mat.item_entrada set " + sets + " where sequencial_item_entrada = :item", u);
  }
}

namespace {
// Situation codes and CFOPs the item editors check, beyond the basic ones: the four monophasic
// ICMS codes and reduction with ST; exit codes of IPI and PIS/COFINS, taxed and zero-rated; CFOPs
// written as the editors key them, inside and outside the state, abroad and exits, with credits.
void situationCodes(Context& c) {
  // Field order matters, since the rows below are filled by position. The last four numbers are
  // stored as given in the tax situation columns.
  struct Icms {
    const char *code, *name;
    int type, st, reduction, deferral, monophasic;
  };
  // Code 053 differs from 002 and 015 in its taxation type, 3 instead of 1, and in being deferred.
  // Code 070 is the row with both substitution and reduction set.
  const Icms icms[] = {
      {"002", "Nacional - Tributação monofásica própria sobre combustíveis", 1, 0, 0, 0, 1},
      {"015", "Nacional - Tributação monofásica própria e com responsabilidade pela retenção sobre combustíveis", 1, 0, 0, 0, 1},
      {"053", "Nacional - Tributação monofásica sobre combustíveis com recolhimento diferido", 3, 0, 0, 1, 1},
      {"070", "Nacional - Com redução de base de cálculo e cobrança do ICMS por substituição tributária", 1, 1, 1, 0, 0},
  };
  for (const Icms& t : icms)
    c.insert("tavro_fis.situacao_tributaria",
             {{"codigo_situacao_tributaria", txt(t.code)}, {"descricao", txt(t.name)},
              {"codigo_tipo_tributacao", whole(t.type)}, {"substituicao_tributaria", whole(t.st)},
              {"codigo_tipo_reducao", whole(t.reduction)}, {"diferimento", whole(t.deferral)},
              {"tributacao_monofasica", whole(t.monophasic)}});
  // Serves both the IPI and the PIS/COFINS lists, whose rows have the same shape.
  struct Code {
    const char *code, *name;
    int type, zero;
  };
  // Zero-rated is not the same as exempt here: 51 keeps type 1, as taxed, and sets the zero flag,
  // while 52 has type 2 and no flag.
  const Code ipi[] = {{"50", "Saída tributada", 1, 0},
                      {"51", "Saída tributável com alíquota zero", 1, 1},
                      {"52", "Saída isenta", 2, 0},
                      {"99", "Outras saídas", 3, 0}};
  for (const Code& t : ipi)
    c.insert("tavro_fis.situacao_tributaria_ipi",
             {{"codigo_situacao_ipi", txt(t.code)}, {"descricao", txt(t.name)},
              {"operacao", txt("S")}, {"codigo_tipo_tributacao", whole(t.type)}, {"tributado_aliquota_zero", whole(t.zero)}});
  // Follows the IPI pattern: 06 is type 1 with the zero flag, 08 is type 2 without it.
  const Code pis[] = {{"01", "Operação tributável com alíquota básica", 1, 0},
                      {"06", "Operação tributável a alíquota zero", 1, 1},
                      {"08", "Operação sem incidência da contribuição", 2, 0},
                      {"49", "Outras operações de saída", 3, 0}};
  // Unlike the IPI rows, these also fill permite_pessoa_fisica, with 1 for every code.
  for (const Code& t : pis)
    c.insert("tavro_fis.situacao_tributaria_pis_cofins",
             {{"codigo_situacao_pis_cofins", txt(t.code)}, {"descricao", txt(t.name)},
              {"operacao", txt("S")}, {"codigo_tipo_tributacao", whole(t.type)}, {"tributado_aliquota_zero", whole(t.zero)},
              {"permite_pessoa_fisica", whole(1)}});

  struct Cfop {
    const char *code, *name, *operation, *locality;
  };
  // The first digit agrees with the last two columns: 1 is E with DE, 2 is E with FE, 3 is E with
  // EI, 5 is S with DE and 6 is S with FE. A new row should keep that agreement.
  const Cfop cfops[] = {{"1101", "Compra para industrialização", "E", "DE"},
                        {"1102", "Compra para comercialização", "E", "DE"},
                        {"2101", "Compra para industrialização", "E", "FE"},
                        {"2102", "Compra para comercialização", "E", "FE"},
                        {"3102", "Compra para comercialização", "E", "EI"},
                        {"5102", "Venda de mercadoria adquirida ou recebida de terceiros", "S", "DE"},
                        {"6102", "Venda de mercadoria adquirida ou recebida de terceiros", "S", "FE"}};
  for (const Cfop& f : cfops)
    c.insert("tavro_mat.natureza_operacao", {{"codigo_natureza_operacao", txt(f.code)}, {"nome", txt(f.name)},
                                             {"operacao", txt(f.operation)}, {"tipo_natureza", txt(f.locality)}});
  // The exits keep credits too, so the credit checks find them and the CFOP check refuses them.
  for (const char* cfop : {"3102", "5102", "6102"}) {
    // Credit type 102 and base 1 are inserted by itemTaxes before it calls this function. The
    // other purchase CFOPs get their credits there, with type 101.
    c.insert("tavro_fis.tipo_credito_cfop", {{"codigo_natureza_operacao", txt(cfop)}, {"codigo_tipo_credito", whole(102)}});
    c.insert("tavro_fis.base_credito_cfop", {{"codigo_natureza_operacao", txt(cfop)}, {"codigo_base_credito", whole(1)}});
  }
}
}  // namespace

// Works from the bottom up: classifications and rates, the fiscal classes that use them, then the
// materials that use the classes. Only after that can the taxes of the invoice items be
// calculated, so that call comes last.
void itemTaxes(Context& c) {
  // Reform: classifications (full, reduced by 60 %, deferred) and the 2026 test-year rates.
  c.insert("tavro_fis.cclasstrib_ibs_cbs", {{"id_cclasstrib_ibs_cbs", txt("000001")}, {"cst_ibs_cbs", txt("000")},
                                            {"descricao", txt("Tributação integral")}});
  // Percentages are stored as plain numbers, so 60 means 60 %, the same scale on which the rate
  // row's 0.9 means 0.9 %.
  c.insert("tavro_fis.cclasstrib_ibs_cbs", {{"id_cclasstrib_ibs_cbs", txt("200003")}, {"cst_ibs_cbs", txt("200")},
                                            {"descricao", txt("Redução de 60% - insumos agropecuários")},
                                            {"perc_reducao_ibs", num(60)}, {"perc_reducao_cbs", num(60)}});
  // A deferral of 100 puts off the whole tax, for IBS and CBS alike.
  c.insert("tavro_fis.cclasstrib_ibs_cbs", {{"id_cclasstrib_ibs_cbs", txt("510001")}, {"cst_ibs_cbs", txt("510")},
                                            {"descricao", txt("Diferimento")},
                                            {"perc_diferimento_ibs", num(100)}, {"perc_diferimento_cbs", num(100)}});
  // This single row covers 2026 from the first to the last day. The IBS is charged wholly on the
  // state side, 0.1, with the municipal rate at 0.
  c.insert("tavro_fis.aliquota_ibs_cbs", {{"id_aliquota_ibs_cbs", whole(1)},
                                          {"inicio_vigencia", Value::date(dateOf(2026, 1, 1))},
                                          {"fim_vigencia", Value::date(dateOf(2026, 12, 31))},
                                          {"aliquota_ibs_uf", num(0.1)}, {"aliquota_ibs_mun", num(0)},
                                          {"aliquota_cbs", num(0.9)}});
  // A nullptr in classTrib, cst or difal stands for a column that stays null.
  struct Classe {
    int id;
    const char *ncm, *nome, *unidade, *classTrib, *cst, *difal;
    int excecao;
  };
  // Class 9002 is the row with a DIFAL calculation form and the exception flag. The DIFAL
  // parameters and both fuel products further down refer to it by this id.
  const Classe classes[] = {
      {9001, "10011100", "Trigo para semeadura", "KG", "200003", "200", nullptr, 0},
      {9002, "27101921", "Óleo diesel", "L", "000001", "000", "D", 1},
      {9003, "07019000", "Batatas", "KG", "510001", "510", nullptr, 0},
      {9004, "84314990", "Peças de máquinas", "UN", nullptr, nullptr, nullptr, 0},  // without classification
  };
  // The code and the id get the same number, so a link through either column finds the same class.
  // The null tests keep a nullptr from reaching txt.
  for (const Classe& k : classes)
    c.insert("tavro_fis.classificacao_fiscal",
             {{"codigo_classificacao_fiscal", whole(k.id)}, {"id_classificacao_fiscal", whole(k.id)},
              {"codigo_ncm", txt(k.ncm)}, {"descricao", txt(k.nome)}, {"unidade_tributavel", txt(k.unidade)},
              {"id_cclasstrib_ibs_cbs", k.classTrib ? txt(k.classTrib) : Value::null()},
              {"cst_ibs_cbs", k.cst ? txt(k.cst) : Value::null()},
              {"forma_calculo_difal", k.difal ? txt(k.difal) : Value::null()},
              {"possui_excecao_regra_difal", whole(k.excecao)}});

  // PIS/COFINS credit types and bases allowed for the purchase CFOPs.
  c.insert("tavro_fis.tipo_credito_pis_cofins", {{"codigo_credito", whole(101)}, {"descricao", txt("Alíquota básica")}});
  // Type 102 is used by the CFOPs that situationCodes adds, type 101 by the four purchase CFOPs
  // below.
  c.insert("tavro_fis.tipo_credito_pis_cofins", {{"codigo_credito", whole(102)}, {"descricao", txt("Alíquotas diferenciadas")}});
  c.insert("tavro_fis.base_credito_pis_cofins", {{"codigo_credito", whole(1)}, {"descricao", txt("Aquisição de bens para revenda")}});
  // Base 2 is for goods used as inputs, against base 1 for resale; the loop below picks between
  // them.
  c.insert("tavro_fis.base_credito_pis_cofins", {{"codigo_credito", whole(2)}, {"descricao", txt("Aquisição de bens utilizados como insumo")}});
  for (const char* cfop : {"1102", "2102", "1101", "2101"}) {
    c.insert("tavro_fis.tipo_credito_cfop", {{"codigo_natureza_operacao", txt(cfop)}, {"codigo_tipo_credito", whole(101)}});
    // The last digit decides the base: 1102 and 2102 end in 2 and get base 1, resale; 1101 and
    // 2101 end in 1 and get base 2, inputs.
    c.insert("tavro_fis.base_credito_cfop", {{"codigo_natureza_operacao", txt(cfop)}, {"codigo_base_credito", whole(cfop[3] == '2' ? 1 : 2)}});
  }

  // DIFAL parameters, one row of every priority, for purchases from São Paulo.
  struct Difal {
    // In each of the three criteria a 0 stands for "not specified"; the other values used are 1, 2
    // and class 9002.
    int natureza, enquadramento, classe;
    const char* forma;
  };
  // Three criteria, each given or left at 0, make 2 x 2 x 2 = 8 rows, and each combination appears
  // once. The ids do not rank them: row 2 gives two criteria while row 5 gives only one.
  const Difal difal[] = {{0, 0, 0, "U"}, {1, 2, 0, "D"}, {1, 0, 9002, "D"}, {0, 2, 9002, "U"},
                         {1, 0, 0, "U"}, {0, 0, 9002, "D"}, {0, 2, 0, "U"}, {1, 2, 9002, "D"}};
  // Raised before use, so the rows are numbered 1 to 8.
  int id = 0;
  // All rows share the route SP to RS, the entry category and the starting date, so only the three
  // criteria can decide between them.
  for (const Difal& d : difal)
    c.insert("tavro_fis.parametro_imp_ent_icms",
             {{"id_parametro_imp_ent_icms", whole(++id)}, {"uf_origem", txt("SP")}, {"uf_destino", txt("RS")},
              {"sequencial_categoria_entrada", whole(1)}, {"data_inicial", Value::date(dateOf(2024, 1, 1))},
              {"natureza_estabelecimento", whole(d.natureza)}, {"enquadramento_estabelecimento", whole(d.enquadramento)},
              {"id_classificacao_fiscal", whole(d.classe)}, {"forma_calculo_difal", txt(d.forma)}});

  // Fuels: diesel with a valid ad-rem rate, gasoline whose rate ended in 2025.
  c.insert("tavro_fis.combustiveis_trib_monofasic", {{"codigo_produto_anp", txt("820101034")}, {"adrem_icms", num(1.12)},
                                                     {"inicio_vigencia", Value::date(dateOf(2025, 2, 1))}});
  // Unlike the diesel row, this one has an end date, so an invoice of 2026 finds no valid rate for
  // its ANP code.
  c.insert("tavro_fis.combustiveis_trib_monofasic", {{"codigo_produto_anp", txt("320102001")}, {"adrem_icms", num(1.47)},
                                                     {"inicio_vigencia", Value::date(dateOf(2024, 1, 1))},
                                                     {"fim_vigencia", Value::date(dateOf(2025, 12, 31))}});
  // The product reaches its ad-rem rate through codigo_produto_anp, which must match the fuel row
  // above.
  c.insert("tavro_ven.produto", {{"sequencial_produto", whole(1)}, {"codigo_material", whole(9101)},
                                 {"codigo_unidade_medida", txt("L")}, {"id_classificacao_fiscal", whole(9002)},
                                 {"codigo_produto_anp", txt("820101034")}, {"indice_mistura", num(14)}});
  // Shares fiscal class 9002 with the diesel product, so the class alone cannot tell the two fuels
  // apart; the ANP code does.
  c.insert("tavro_ven.produto", {{"sequencial_produto", whole(2)}, {"codigo_material", whole(9102)},
                                 {"codigo_unidade_medida", txt("L")}, {"id_classificacao_fiscal", whole(9002)},
                                 {"codigo_produto_anp", txt("320102001")}, {"indice_mistura", num(27)}});

  // Items of the fiscal classes: cattle deferred, mineral salt reduced, diesel and tools in full.
  c.insert("tavro_fis.classificacao_fiscal",
           {{"codigo_classificacao_fiscal", whole(9005)}, {"id_classificacao_fiscal", whole(9005)},
            {"codigo_ncm", txt("01022990")}, {"descricao", txt("Bovinos vivos para abate")},
            {"unidade_tributavel", txt("UN")}, {"id_cclasstrib_ibs_cbs", txt("510001")}, {"cst_ibs_cbs", txt("510")},
            {"possui_excecao_regra_difal", whole(0)}});
  // The general class, taxed in full; the list below gives it to seven materials.
  c.insert("tavro_fis.classificacao_fiscal",
           {{"codigo_classificacao_fiscal", whole(9006)}, {"id_classificacao_fiscal", whole(9006)},
            {"codigo_ncm", txt("48191000")}, {"descricao", txt("Embalagens, ferramentas e materiais de uso")},
            {"unidade_tributavel", txt("UN")}, {"id_cclasstrib_ibs_cbs", txt("000001")}, {"cst_ibs_cbs", txt("000")},
            {"possui_excecao_regra_difal", whole(0)}});
  // Material 7 keeps no class: the reform's rule check refuses it.
  for (const auto& [material, classe] : {std::pair{1, 9005}, {2, 9005}, {3, 9001}, {9, 9002}, {10, 9006}, {11, 9006},
                                         {4, 9006}, {5, 9006}, {6, 9006}, {8, 9006}, {12, 9006}}) {
    // itemsIbsCbs reads the class through the material, so these links have to be set before it
    // runs. A material code that does not exist simply updates no row.
    sqlengine::Binds b;
    b.set("MATERIAL", whole(material));
    b.set("CLASSE", whole(classe));
    c.db.execute("update tavro_mat.material set id_classificacao_fiscal = :classe where codigo_material = :material", b);
  }
  // Runs after the credit types and bases are in, since its own CFOP credits use type 102 and base
  // 1.
  situationCodes(c);

  // The 0 asks for all invoices from 2026 on. Kept last because the calculation depends on the
  // classes, rates and material links made above.
  itemsIbsCbs(c, 0);
}

}  // namespace suite::database::demo
