// Monophasic fuels and the IBS/CBS of the consumption-tax reform against the engine's
// stand-ins: statements, binds and the figures in cents.
#include <cmath>

#include "module/entry/test_entry_support.h"
#include "module/framework/U_TAVRO.h"
#include "platform/rtl/DateTime.h"
#include "support/DemoCache.h"

using namespace entrytest;

namespace {

// Seeds a small tax set-up whose classification rows differ in how they point to a class, so a
// wrong figure can be traced to its row. For the tax figures a test fills an Entrada, Calcula
// hands it to CalculaImpostosReformaTributaria and returns a Saida, and Centavos turns the amounts
// into whole cents to compare. The fuel tests add their own rows on top of these.
class ReformaTest : public ModuleTest {
protected:
  void SetUp() override {
    ModuleTest::SetUp();
    Sync();
    // The start date and the rate row both begin on 01/01/2026, and the rate row ends with that
    // year, so a 2025 date is before the reform and a 2027 date finds no rates. Classification 1
    // has no class, 2 has the 60% reduction, 3 has the deferral with no situation code of its own,
    // and 4 contradicts its class: '200' on the row, '510' on the class. Entity 7 exists and 8
    // does not.
    for (const char* sql : {
             "insert into tavro.config_tavro (inicio_reforma_tributaria) values ('01/01/2026')",
             "insert into tavro_fis.aliquota_ibs_cbs (id_aliquota_ibs_cbs, inicio_vigencia, fim_vigencia, aliquota_ibs_uf, aliquota_ibs_mun, aliquota_cbs) values (1, date '2026-01-01', date '2026-12-31', 0.1, 0, 0.9)",
             "insert into tavro_fis.cclasstrib_ibs_cbs (id_cclasstrib_ibs_cbs, cst_ibs_cbs, descricao, perc_reducao_ibs, perc_reducao_cbs) values ('200003', '200', 'Reducao de 60%', 60, 60)",
             "insert into tavro_fis.cclasstrib_ibs_cbs (id_cclasstrib_ibs_cbs, cst_ibs_cbs, descricao, perc_diferimento_ibs, perc_diferimento_cbs) values ('510001', '510', 'Diferimento', 50, 50)",
             "insert into tavro_fis.classificacao_fiscal (codigo_classificacao_fiscal, id_classificacao_fiscal, codigo_ncm) values (1, 1, '10011100')",
             "insert into tavro_fis.classificacao_fiscal (codigo_classificacao_fiscal, id_classificacao_fiscal, codigo_ncm, id_cclasstrib_ibs_cbs, cst_ibs_cbs) values (2, 2, '30049099', '200003', '200')",
             "insert into tavro_fis.classificacao_fiscal (codigo_classificacao_fiscal, id_classificacao_fiscal, codigo_ncm, id_cclasstrib_ibs_cbs) values (3, 3, '07019000', '510001')",
             "insert into tavro_fis.classificacao_fiscal (codigo_classificacao_fiscal, id_classificacao_fiscal, codigo_ncm, id_cclasstrib_ibs_cbs, cst_ibs_cbs) values (4, 4, '07019000', '510001', '200')",
             "insert into tavro_ven.entidade (id_entidade, nome) values (7, 'Fornecedor')",
         })
      Exec(sql);
  }
};

// What an item sends: the sixteen values, the flags, the given base and values, and the model.
struct Entrada {
  // The row without a class, so an unchanged Entrada is taxed in full and comes back as "000" /
  // "000001".
  const char* classificacao = "1";
  TDateTime emissao = EncodeDate(2026, 3, 10);
  // The initializer sets the first value to 1000 and the other fifteen to zero. The index is the
  // position in the call made by Calcula: 1 to 6 raise the base, 7 to 15 lower it.
  double valores[16] = {1000};
  // A flag turned off makes the routine keep the figure given below instead of working it out.
  bool calculaBase = true, calculaUF = true, calculaMun = true;
  double base = 0, ibsUF = 0, ibsMun = 0;
  // When true, a classification whose situation code disagrees with its class is refused with an
  // exception; when false, the class's code is used.
  bool valida = false;
  // Left empty, the model reaches the statement as "55".
  const char* modelo = "";
};

// The fields are passed by reference, so their order here is free but their order in the call is
// not. base, ibsUF and ibsMun also carry a value in; the amounts are in reais.
struct Saida {
  double base, difUF, ibsUF, difMun, ibsMun, difCBS, cbs, ibs;
  // The tests read the last one, the effective CBS rate in percent: 0.9 reduced by 60% gives 0.36.
  double taxas[12];
  QString classTrib, cst;
};

// Keeps the long positional call in one place. Nearly all its arguments are doubles, so two
// swapped ones would still compile and show up just as wrong amounts.
Saida Calcula(const Entrada& e) {
  Saida s{};
  // These three go in as well as out; without the copies the "base dada" and "valor dado" cases
  // would send zero.
  s.base = e.base;
  s.ibsUF = e.ibsUF;
  s.ibsMun = e.ibsMun;
  // No expected rate is negative, so a -1 that survives means the routine left that rate
  // untouched. The date before the start relies on this, as it expects 0.
  for (double& t : s.taxas) t = -1;  // outputs start at 0
  // Same idea for text: before the start the class must come back empty, which an untouched "x"
  // would fail.
  s.classTrib = "x";
  const double* v = e.valores;
  // The closing numbers are the given rates, used when no rate row covers the date. They repeat
  // the 0.1 and 0.9 of the 2026 row, so an item of 2027 is expected to give the same amounts as
  // one of 2026.
  CalculaImpostosReformaTributaria(
      "RS", "4314902", "0111301", e.classificacao, e.emissao, "", "7", v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7],
      v[8], v[9], v[10], v[11], v[12], v[13], v[14], v[15], e.calculaBase, e.calculaUF, e.calculaMun, s.base, s.difUF,
      s.ibsUF, s.difMun, s.ibsMun, s.difCBS, s.cbs, s.ibs, s.taxas[0], s.taxas[1], s.taxas[2], s.taxas[3], s.taxas[4],
      s.taxas[5], s.taxas[6], s.taxas[7], s.taxas[8], s.taxas[9], s.taxas[10], s.taxas[11], s.classTrib, s.cst,
      e.valida, e.modelo, 0.1, 0, 0, 0, 0, 0, 0, 0.9, 0, 0, 0);
  return s;
}

// Rounds to the nearest cent instead of truncating, because a product of doubles can fall just
// short: 0.29 * 100 is 28.999999999999996, which a cast would make 28. Whole cents can then be
// compared exactly.
int64_t Centavos(double v) { return std::llround(v * 100); }

}  // namespace

TEST_F(ReformaTest, FuelRoutines) {
  // The flag is set on '002', '02', '090' and '061' but not on '015', so the expected answers
  // below show that the flag is needed and yet not enough. Product 1 takes its unit and its fuel
  // code from rows that agree on 'L' and on the open-ended rate.
  for (const char* sql : {
           "insert into tavro_fis.situacao_tributaria (codigo_situacao_tributaria, descricao, tributacao_monofasica) values ('002', 'Monofasica', 1)",
           "insert into tavro_fis.situacao_tributaria (codigo_situacao_tributaria, descricao, tributacao_monofasica) values ('02', 'Curto', 1)",
           "insert into tavro_fis.situacao_tributaria (codigo_situacao_tributaria, descricao, tributacao_monofasica) values ('090', 'Outras', 1)",
           "insert into tavro_fis.situacao_tributaria (codigo_situacao_tributaria, descricao, tributacao_monofasica) values ('061', 'Cobrada', 1)",
           "insert into tavro_fis.situacao_tributaria (codigo_situacao_tributaria, descricao, tributacao_monofasica) values ('015', 'Sem flag', 0)",
           "insert into tavro_fis.classificacao_fiscal (codigo_classificacao_fiscal, id_classificacao_fiscal, codigo_ncm, unidade_tributavel) values (9, 9, '27101921', 'L')",
           "insert into tavro_mat.material (sequencial_material, codigo_material, nome_material, codigo_unidade_medida, tipo_material, codigo_produto_anp, indice_mistura) values (1, 100, 'Diesel', 'L', 'P', '000000000', 0)",
           "insert into tavro_mat.material (sequencial_material, codigo_material, nome_material, codigo_unidade_medida, tipo_material, codigo_produto_anp, indice_mistura) values (2, 200, 'Gasolina', 'L', 'M', '320102001', 27)",
           "insert into tavro_ven.produto (sequencial_produto, codigo_material, codigo_unidade_medida, id_classificacao_fiscal, codigo_produto_anp, indice_mistura) values (1, 100, 'L', 9, '820101034', 14)",
           "insert into tavro_ven.produto (sequencial_produto, codigo_material, codigo_unidade_medida, id_classificacao_fiscal, codigo_produto_anp, indice_mistura) values (2, 200, 'L', 9, '320102001', 0)",
           "insert into tavro_fis.combustiveis_trib_monofasic (codigo_produto_anp, adrem_icms, inicio_vigencia, fim_vigencia) values ('820101034', 1.12, date '2025-01-01', null)",
           "insert into tavro_fis.combustiveis_trib_monofasic (codigo_produto_anp, adrem_icms, inicio_vigencia, fim_vigencia) values ('320102001', 1.47, date '2025-01-01', date '2025-12-31')",
       })
    Exec(sql);
  db->clearLog();
  // "02" and "090" are refused although flagged, "015" for lack of the flag, and "999" has no row
  // at all, which must give false and not an error.
  const std::pair<const char*, bool> csts[] = {{"002", true}, {"02", false}, {"090", false}, {"061", true}, {"015", false}, {"999", false}};
  for (const auto& [cst, esperado] : csts) EXPECT_EQ(TributacaoMonofasica(cst), esperado) << cst;

  EXPECT_EQ(ProdutoTributacaoMonofasica("E", 1), 1);
  // No product 5 exists: the answer is 0 here, and an empty unit further down, with no exception.
  EXPECT_EQ(ProdutoTributacaoMonofasica("E", 5), 0);
  EXPECT_EQ(UnidadeTributavelProduto(1), "L");
  EXPECT_EQ(UnidadeTributavelProduto(5), "");
}

// The engine does not yet read a joined table written in parentheses ("inner join(t p)"),
// which this statement uses as it stands.
TEST_F(ReformaTest, FuelDataByEntryDate) {
  // The two sides disagree on purpose. Material 100 has a blank-looking code and index 0 while its
  // product has 14; material 200 has 27 while its product has 0. Reading the wrong side would
  // therefore return 0. One rate has no end date and the other ends on 2025-12-31, which covers
  // both forms of validity.
  for (const char* sql : {
           "insert into tavro_mat.material (sequencial_material, codigo_material, nome_material, codigo_unidade_medida, tipo_material, codigo_produto_anp, indice_mistura) values (1, 100, 'Diesel', 'L', 'P', '000000000', 0)",
           "insert into tavro_mat.material (sequencial_material, codigo_material, nome_material, codigo_unidade_medida, tipo_material, codigo_produto_anp, indice_mistura) values (2, 200, 'Gasolina', 'L', 'M', '320102001', 27)",
           "insert into tavro_ven.produto (sequencial_produto, codigo_material, codigo_unidade_medida, id_classificacao_fiscal, codigo_produto_anp, indice_mistura) values (1, 100, 'L', 9, '820101034', 14)",
           "insert into tavro_ven.produto (sequencial_produto, codigo_material, codigo_unidade_medida, id_classificacao_fiscal, codigo_produto_anp, indice_mistura) values (2, 200, 'L', 9, '320102001', 0)",
           "insert into tavro_fis.combustiveis_trib_monofasic (codigo_produto_anp, adrem_icms, inicio_vigencia, fim_vigencia) values ('820101034', 1.12, date '2025-01-01', null)",
           "insert into tavro_fis.combustiveis_trib_monofasic (codigo_produto_anp, adrem_icms, inicio_vigencia, fim_vigencia) values ('320102001', 1.47, date '2025-01-01', date '2025-12-31')",
       })
    Exec(sql);
  struct Caso {
    double material;
    TDateTime data;
    double adrem, indice;
  };
  // Material 200 appears twice with only the date changed: in June 2025 its rate of 1.47 is in
  // force, in March 2026 it has ended. Material 300 has no row, and gives the same pair of zeros.
  const Caso casos[] = {
      {100, EncodeDate(2026, 3, 10), 1.12, 14},  // type "P": the product's blend index
      {200, EncodeDate(2025, 6, 1), 1.47, 27},   // the material's own
      {200, EncodeDate(2026, 3, 10), 0, 0},      // no valid row on the date
      {300, EncodeDate(2026, 3, 10), 0, 0},
  };
  for (const Caso& c : casos) {
    // Starting at -1 proves that both outputs are written with 0 when nothing is found, not merely
    // left as the caller had them.
    double adrem = -1, indice = -1;
    DadosCombustivelMonofasico(adrem, indice, c.material, c.data);
    EXPECT_DOUBLE_EQ(adrem, c.adrem) << c.material;
    EXPECT_DOUBLE_EQ(indice, c.indice) << c.material;
  }
}

// Guards the sign given to each position in the long argument list: a value sent to the wrong side
// moves the base by 200.00 from what is expected.
TEST_F(ReformaTest, EachValueMovesTheBase) {
  // Products 1000 and 100 of one other value: added for the first seven, taken off for the rest.
  for (int i = 1; i < 16; ++i) {
    // A fresh Entrada on each pass, so that just one value besides the products is set.
    Entrada e;
    e.valores[i] = 100;
    const Saida s = Calcula(e);
    // In cents: 1000 + 100 gives 110000 and 1000 - 100 gives 90000. Index 0 is the products value
    // itself, which is why six indexes make up the rest of the first seven.
    const int64_t base = i <= 6 ? 110000 : 90000;
    EXPECT_EQ(Centavos(s.base), base) << i;
    // The integer division leaves no remainder for either base: 110000 * 9 / 1000 = 990 and 90000
    // * 9 / 1000 = 810.
    EXPECT_EQ(Centavos(s.cbs), base * 9 / 1000) << i;    // 0.90 %
    EXPECT_EQ(Centavos(s.ibsUF), base / 1000) << i;      // 0.10 %
    EXPECT_EQ(Centavos(s.ibsMun), 0) << i;
    // The total is the state part plus the municipal part, and the municipal rate is zero in the
    // seeded row.
    EXPECT_EQ(Centavos(s.ibs), base / 1000) << i;
  }
}

TEST_F(ReformaTest, ReductionDeferralGivenValuesAndNoRow) {
  struct Caso {
    const char* nome;
    Entrada e;
    // Cents. ibsUF and cbs are what is still due once the deferred part is taken off, so due and
    // deferred add up to the full tax: 450 + 451 = 901.
    int64_t base, ibsUF, difUF, cbs, difCBS;
    const char *cst, *classTrib;
    // In percent, after the reduction but before the deferral: the deferred case keeps 0.9.
    double efetivaCBS;
  };
  Entrada reduzida;
  reduzida.classificacao = "2";
  Entrada diferida;
  diferida.classificacao = "3";
  // An odd amount, so that halving the tax leaves half a cent to round; with 1000 the CBS of 9.00
  // would split evenly.
  diferida.valores[0] = 1001;
  Entrada baseDada;
  // The products stay at 1000, so amounts taken from 500 show that the given base was used.
  baseDada.calculaBase = false;
  baseDada.base = 500;
  Entrada valorDado;
  // Only the state part is given. It must come back as 7.77 while the CBS is still worked out as
  // 9.00.
  valorDado.calculaUF = false;
  valorDado.ibsUF = 7.77;
  Entrada antes;
  // The last day before the configured start: amounts and rates are zero and both codes are empty.
  antes.emissao = EncodeDate(2025, 12, 31);
  Entrada semTaxa;
  semTaxa.emissao = EncodeDate(2027, 1, 5);  // no rate row: the given rates
  // For the reduction, 1000 x 0.10 % x 0.4 = 0.40 and 1000 x 0.90 % x 0.4 = 3.60.
  const Caso casos[] = {
      {"cheia", Entrada{}, 100000, 100, 0, 900, 0, "000", "000001", 0.9},
      {"reducao 60%", reduzida, 100000, 40, 0, 360, 0, "200", "200003", 0.36},
      // 1001 x 0.90 % = 9.009 -> 9.01; half deferred: 4.505 -> 4.51 (away from zero), 4.50 due
      {"diferimento 50%", diferida, 100100, 50, 50, 450, 451, "510", "510001", 0.9},
      {"base dada", baseDada, 50000, 50, 0, 450, 0, "000", "000001", 0.9},
      {"valor dado", valorDado, 100000, 777, 0, 900, 0, "000", "000001", 0.9},
      {"sem taxa do periodo", semTaxa, 100000, 100, 0, 900, 0, "000", "000001", 0.9},
      {"antes do inicio", antes, 0, 0, 0, 0, 0, "", "", 0},
  };
  for (const Caso& c : casos) {
    const Saida s = Calcula(c.e);
    EXPECT_EQ(Centavos(s.base), c.base) << c.nome;
    EXPECT_EQ(Centavos(s.ibsUF), c.ibsUF) << c.nome;
    EXPECT_EQ(Centavos(s.difUF), c.difUF) << c.nome;
    EXPECT_EQ(Centavos(s.cbs), c.cbs) << c.nome;
    EXPECT_EQ(Centavos(s.difCBS), c.difCBS) << c.nome;
    EXPECT_EQ(s.cst, c.cst) << c.nome;
    EXPECT_EQ(s.classTrib, c.classTrib) << c.nome;
    EXPECT_DOUBLE_EQ(s.taxas[11], c.efetivaCBS) << c.nome;
  }
}

TEST_F(ReformaTest, StatementBindsAndRefusals) {
  // Drops the fixture's own statements, so that the first logged entry is the one Calcula sends.
  db->clearLog();
  Calcula(Entrada{});
  // Stops the test here, since front() on an empty log is undefined.
  ASSERT_FALSE(db->log().empty());
  // This refers into the log itself, so its checks must stay ahead of the next Calcula and of
  // clearLog.
  const auto& entrada = db->log().front();  // the program's own reads follow
  // The count matches the inputs of Calcula: 7 identifying arguments, 16 values, 3 flags, 3 given
  // amounts, the validation flag, the model and 11 given rates.
  EXPECT_EQ(entrada.binds.size(), 42u);
  EXPECT_EQ(entrada.binds.at("P_MODELO_DOCUMENTO"), sqlengine::Value::text("55"));
  // A C++ bool goes to the database as an integer, and the date below as a date and not as text.
  EXPECT_EQ(entrada.binds.at("P_CALCULA_BASE_IBS_CBS").type, sqlengine::Type::Integer);
  EXPECT_EQ(entrada.binds.at("P_DATA_EMISSAO").type, sqlengine::Type::Date);
  EXPECT_EQ(entrada.binds.at("P_ID_CLASSIFICACAO_FISCAL"), sqlengine::Value::text("1"));
  // The function takes its arguments by position, so a changed order would feed one value into
  // another's place without an SQL error. The match is literal, down to the single blanks.
  EXPECT_NE(entrada.sql.find("from table(tavro_fis.pkg_reforma_tributaria_consumo.calcula_impostos_reforma_trib("
                             ":p_uf_destino, :p_id_cidade, :p_id_cnae, :p_id_classificacao_fiscal, :p_data_emissao, "
                             ":p_id_cclasstrib_ibs_cbs_dev, :p_id_entidade, :p_calcula_base_ibs_cbs, "
                             ":p_base_calculo_ibs_cbs, :p_valor_total_produto"),
            std::string::npos);

  // A classification that is not of the class's situation code, when validations are asked.
  Entrada invalida;
  invalida.classificacao = "4";
  invalida.valida = true;
  EXPECT_THROW(Calcula(invalida), std::exception);
  invalida.valida = false;
  // The same row is accepted without validation, and the class's '510' wins over the '200' stored
  // on the classification.
  EXPECT_EQ(Calcula(invalida).cst, "510");

  // The rules: nothing before the start; a refusal reaches a box and the caller goes on.
  db->clearLog();
  // One day before the start, the routine reads the configuration and stops before it sends a
  // PL/SQL block.
  ValidaRegrasReformaTributaria("RS", "4314902", "0111301", "1", EncodeDate(2025, 12, 31), "7", 0);
  ASSERT_EQ(db->log().size(), 1u);  // the configuration only
  EXPECT_EQ(db->log()[0].sql.find("BEGIN"), std::string::npos);
  struct Caso {
    const char *uf, *cidade, *cnae, *classificacao, *entidade;
    // Null when the rules accept the case and no box may appear.
    const char* mensagem;
  };
  // The first case passes, and the others change one argument of it, so the message can come from
  // that argument alone.
  const Caso casos[] = {
      {"RS", "4314902", "0111301", "2", "7", nullptr},
      {"", "4314902", "0111301", "2", "7", "Informe a UF de destino para o cálculo de IBS/CBS."},
      {"RS", "", "0111301", "2", "7", "Informe a cidade para o cálculo de IBS/CBS."},
      {"RS", "4314902", "", "2", "7", "Informe o CNAE para o cálculo de IBS/CBS."},
      {"RS", "4314902", "0111301", "1", "7", "A classificação fiscal 1 não possui classificação tributária de IBS/CBS."},
      {"RS", "4314902", "0111301", "2", "8", "Entidade 8 não cadastrada."},
  };
  for (const Caso& c : casos) {
    // Boxes pile up across calls; clearing them makes the count below belong to this case.
    boxes.shown.clear();
    // A refusal must not leave this call as an exception: it would end the loop and fail the test.
    ValidaRegrasReformaTributaria(c.uf, c.cidade, c.cnae, c.classificacao, EncodeDate(2026, 3, 10), c.entidade, 0);
    if (!c.mensagem) {
      EXPECT_TRUE(boxes.shown.empty());
      continue;
    }
    ASSERT_EQ(boxes.shown.size(), 1u) << c.mensagem;
    EXPECT_EQ(boxes.shown[0].icon, ui::BoxIcon::Error);
    // Looks for the sentence inside the box, which leaves room for other text around it.
    EXPECT_TRUE(boxes.shown[0].text.contains(QString::fromUtf8(c.mensagem))) << boxes.shown[0].text.toStdString();
  }
}

// Uses a database of its own, filled with the demo data, and checks the stored CBS against a fresh
// calculation in SQL.
TEST(ReformaDemo, RecentItemsCarryTheirIbsCbs) {
  auto db = NovoBanco();
  tavrotest::FillDemo(*db);
  // Counts the items and, next to that, those whose CBS is 0.9% of the base rounded to cents. The
  // filter keeps '000' because a reduced or deferred item would not follow the plain 0.009.
  auto cur = db->query(
      "select count(*), sum(case when i.valor_cbs = round(i.base_calculo_ibs_cbs * 0.009, 2) then 1 else 0 end) "
      "from tavro_mat.item_entrada i inner join tavro_mat.nota_entrada n "
      "on (n.sequencial_nota_entrada = i.sequencial_nota_entrada) "
      "where n.data_emissao >= date '2026-01-01' and i.situacao_tributaria_ibscbs = '000' and i.base_calculo_ibs_cbs > 0");
  ASSERT_TRUE(cur->next());
  // Without this check an empty selection would prove nothing about the demo data.
  EXPECT_GT(cur->value(0).asInt(), 0);
  EXPECT_EQ(cur->value(1).asInt(), cur->value(0).asInt());
}
