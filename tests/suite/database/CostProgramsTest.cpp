// The database's programs of a payable title's cost split: the rebuild from the invoice's
// distribution, the split tables by percentage and the account a commitment books to.
#include <gtest/gtest.h>

#include "Support.h"

namespace {

using suitedbtest::allRows;
using suitedbtest::firstRow;

// Runs the programs that write a payable title's cost rows, and the lookup of a commitment's
// account, against demo databases. The two split tests store a title of their own under id 99001,
// call the program through exec, and read the result back with custos. Because custos orders by
// row id, the expected vectors check the order of the lines as well as their values. Later steps
// of a test build on the rows left by earlier ones.
void exec(sqlengine::Connection& db, const std::string& sql) {
  sqlengine::Binds b;
  db.execute(sql, b);
}

// Each row becomes one string with its columns joined by bars, such as 1|10|33.33|N. The last
// column is N after the rebuild from an invoice and T after a split table.
std::vector<std::string> custos(sqlengine::Connection& db, int titulo) {
  return allRows(db, "select codigo_empenho, codigo_objeto_custo, valor, origem from tavro_fin.custo_titulo_pagar "
                     "where sequencial_titulo_pagar = " + std::to_string(titulo) + " order by id_custo_titulo_pagar");
}

TEST(CostPrograms, RebuildFromTheInvoiceInProportionWithTheCentsOnTheLastLine) {
  auto db = suitedbtest::demoDatabase();
  // Three equal lines of 300 make a distribution of 900, so the shares of the title do not divide
  // evenly. Naming std::tuple in the first element gives the other braces their type.
  for (auto [id, commitment, object] : {std::tuple{990001, 1, 10}, {990002, 2, 20}, {990003, 2, 10}})
    exec(*db, "insert into tavro_mat.nota_entrada_custo (id_nota_entrada_custo, sequencial_nota_entrada, codigo_empenho, "
              "codigo_objeto_custo, valor) values (" + std::to_string(id) + ", 99001, " + std::to_string(commitment) + ", " +
              std::to_string(object) + ", 300)");
  exec(*db, "insert into tavro_fin.titulo_pagar (sequencial_titulo_pagar, codigo_empresa, numero_titulo, valor) "
            "values (99001, 1, 'R-1', 100)");
  // This earlier row for the whole 100 must be gone after the rebuild; if it stayed, the title
  // would carry 200 in costs.
  exec(*db, "insert into tavro_fin.custo_titulo_pagar (id_custo_titulo_pagar, sequencial_titulo_pagar, "
            "codigo_empenho, valor) values (99001, 99001, '1', 100)");
  const std::string bloco = "BEGIN TAVRO_MAT.PKG_NOTA_ENTRADA_CUSTO.GERA_CUSTO_TITULO_PAGAR(:nota, :titulo, SYSDATE); END;";
  const auto gera = [&](int nota, int titulo) {
    sqlengine::Binds b;
    // The bind names are set without the colon that marks them in the block.
    b.set("NOTA", sqlengine::Value::integer(nota));
    b.set("TITULO", sqlengine::Value::integer(titulo));
    db->execute(bloco, b);
  };
  gera(99001, 99001);
  // Each line gets 300 / 900 of 100, rounded to 33.33. Three of those make 99.99, so the last line
  // takes 33.34 and the rows add up to the title again.
  EXPECT_EQ(custos(*db, 99001), (std::vector<std::string>{"1|10|33.33|N", "2|20|33.33|N", "2|10|33.34|N"}));
  // An invoice without distribution, or a title not stored, changes nothing.
  gera(99002, 99001);
  EXPECT_EQ(custos(*db, 99001).size(), 3u);
  gera(99001, 99002);
  EXPECT_TRUE(custos(*db, 99002).empty());
}

TEST(CostPrograms, SplitTableByPercentageOnTheTitleValue) {
  auto db = suitedbtest::demoDatabase();
  exec(*db, "insert into tavro_fin.titulo_pagar (sequencial_titulo_pagar, codigo_empresa, numero_titulo, valor) "
            "values (99001, 1, 'T-1', 80.01)");
  const std::string bloco = "BEGIN TAVRO_GER.PKG_TABELA_RATEIO_ITEM.INCLUIR_CUSTO_TITULO_PAGAR(1, 99001); END;";
  exec(*db, bloco);
  // The rounded shares still add up to the title: 56.01 + 24 = 80.01.
  EXPECT_EQ(custos(*db, 99001), (std::vector<std::string>{"1|10|56.01|T", "2|20|24|T"}));
  // Under the unified chart a commitment is the number of the item's account; applied again it replaces.
  exec(*db, "update tavro.config_tavro set plano_contas_unificado = 1");
  exec(*db, bloco);
  // Only the commitment column changes, from the item's commitment to its account number. Two rows
  // rather than four show that the second run replaced the first.
  EXPECT_EQ(custos(*db, 99001), (std::vector<std::string>{"3101|10|56.01|T", "3102|20|24|T"}));
  // Without items the program raises an error, and the title must keep the two rows it had rather
  // than lose its split.
  exec(*db, "delete from tavro_ger.tabela_rateio_item where id_tabela_rateio = 1");
  EXPECT_THROW(exec(*db, bloco), sqlengine::Error);
  EXPECT_EQ(custos(*db, 99001).size(), 2u);
}

TEST(CostPrograms, AccountOfACommitmentForCompanyAndCostObject) {
  auto db = suitedbtest::demoDatabase();
  // Commitment 1 is asked for in all four calls, so the differences come from company and cost
  // object. Company 2 gets 3102 with object 20 and also with a null object; company 99 gets null
  // rather than an error.
  EXPECT_EQ(firstRow(*db, "select tavro_fin.procura_conta_empenho(1, 1, 10), tavro_fin.procura_conta_empenho(2, 1, 20), "
                          "tavro_fin.procura_conta_empenho(2, 1, null), tavro_fin.procura_conta_empenho(99, 1, 10) from dual"),
            (std::vector<std::string>{"3101", "3102", "3102", "NULL"}));
}

}  // namespace
