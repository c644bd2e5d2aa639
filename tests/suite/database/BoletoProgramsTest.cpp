// Stand-ins the slip run and the duplicate report call: amounts in words, tax numbers and
// beneficiary codes written as banks print them, open and updated values of a title.
#include <gtest/gtest.h>

#include "Support.h"

namespace {

using suitedbtest::firstRow;

// Evaluates the database's stored functions one expression at a time and compares the text they
// return with expected strings. SetUp asks for a demo database before each test, and Valor wraps
// an expression in a one-row SELECT on DUAL. The cases are pairs of SQL text and expected text,
// and the SQL is streamed into the failure message. The title test also inserts receipts, so its
// expectations depend on what was stored before them.
class BoletoProgramas : public ::testing::Test {
 protected:
  void SetUp() override { db = suitedbtest::demoDatabase(); }
  std::string Valor(const std::string& expressao) {
    const auto r = firstRow(*db, "SELECT " + expressao + " FROM DUAL");
    // The marker tells a query without a row from a null value, which the cases expect as the text
    // NULL.
    return r.empty() ? "<nada>" : r.front();
  }
  std::shared_ptr<sqlengine::Connection> db;
};

TEST_F(BoletoProgramas, AmountInWords) {
  const std::pair<const char*, const char*> casos[] = {
      {"0", "zero reais"},
      {"1", "um real"},
      {"0.01", "um centavo"},
      {"0.5", "cinquenta centavos"},
      {"15", "quinze reais"},
      {"100", "cem reais"},
      {"101", "cento e um reais"},
      {"1000", "mil reais"},
      {"1100", "mil e cem reais"},
      {"1250.75", "mil duzentos e cinquenta reais e setenta e cinco centavos"},
      {"2001", "dois mil e um reais"},
      {"5133.9", "cinco mil cento e trinta e três reais e noventa centavos"},
      {"1000000", "um milhão de reais"},
      {"2500000", "dois milhões e quinhentos mil reais"},
      {"1000001.99", "um milhão e um reais e noventa e nove centavos"},
      {"NULL", "NULL"},
  };
  // The value is pasted into the SQL unquoted, so 0.5 arrives as a number and NULL as a real null.
  for (const auto& [valor, texto] : casos) EXPECT_EQ(Valor(std::string("TAVRO.EXTENSO(") + valor + ")"), texto) << valor;
}

TEST_F(BoletoProgramas, TaxNumbersAndBeneficiaryCodes) {
  // Fourteen digits take the CNPJ mask and eleven the CPF mask; text without digits comes back
  // unchanged. In a beneficiary code the last digit goes behind the hyphen and the rest is
  // zero-padded to the bank's width: 987 at bank 237 splits into 98 and 7, giving 0000098-7.
  const std::pair<const char*, const char*> casos[] = {
      {"TAVRO.FORMATA_CNPJ('11222333000181')", "11.222.333/0001-81"},
      {"TAVRO.FORMATA_CNPJ('11.222.333/0001-81')", "11.222.333/0001-81"},
      {"TAVRO.FORMATA_CNPJ('52998224725')", "529.982.247-25"},
      {"TAVRO.FORMATA_CNPJ('ISENTO')", "ISENTO"},
      {"TAVRO_FIN.PKG_REMESSA.FORMATA_CODIGO_CEDENTE(341, '12345')", "01234-5"},
      {"TAVRO_FIN.PKG_REMESSA.FORMATA_CODIGO_CEDENTE(104, '1234567')", "123456-7"},
      {"TAVRO_FIN.PKG_REMESSA.FORMATA_CODIGO_CEDENTE(237, '987')", "0000098-7"},
      {"TAVRO_FIN.PKG_REMESSA.FORMATA_CODIGO_CEDENTE(21, '12')", "000000001-2"},
      {"TAVRO_FIN.PKG_REMESSA.FORMATA_CODIGO_CEDENTE(341, NULL)", "NULL"},
  };
  for (const auto& [expressao, esperado] : casos) EXPECT_EQ(Valor(expressao), esperado) << expressao;
}

TEST_F(BoletoProgramas, OpenAndUpdatedValueOfATitle) {
  // Demo title 2: 250.40 due 14/02/2026, fine 2 %, interest 0.50 a day, 5 % off until 04/02/2026.
  db->execute("INSERT INTO TAVRO_FIN.TITULO_RECEBER_RECEBIMENTO VALUES (1, 2, DATE '2026-02-01', 50.40)");
  // The receipt counts from its own date: 250.40 - 50.40 = 200 on 1 February, but not the day
  // before. Discount and fine are taken on the open 200, not on the face value: 200 - 10 = 190,
  // and 200 + 4 + 5 = 209.
  const std::pair<const char*, const char*> casos[] = {
      {"VALOR_ABERTO(2, DATE '2026-01-31')", "250.4"},
      {"VALOR_ABERTO(2, DATE '2026-02-01')", "200"},
      {"VALOR_ATUALIZADO(2, DATE '2026-02-03')", "190"},     // discount still valid
      {"VALOR_ATUALIZADO(2, DATE '2026-02-10')", "200"},     // before due, no discount
      {"VALOR_ATUALIZADO(2, DATE '2026-02-14')", "200"},     // the due date itself
      {"VALOR_ATUALIZADO(2, DATE '2026-02-24')", "209"},     // 2 % fine + 10 days × 0.50
      {"VALOR_ABERTO(999, DATE '2026-02-24')", "NULL"},
  };
  for (const auto& [chamada, esperado] : casos)
    EXPECT_EQ(Valor(std::string("TAVRO_FIN.PKG_TITULO_RECEBER.") + chamada), esperado) << chamada;
  // Receipts now total 350.40 against a title of 250.40. The updated value stops at 0 instead of
  // going negative, and 15 days past due add no fine or interest.
  db->execute("INSERT INTO TAVRO_FIN.TITULO_RECEBER_RECEBIMENTO VALUES (2, 2, DATE '2026-02-02', 300)");
  EXPECT_EQ(Valor("TAVRO_FIN.PKG_TITULO_RECEBER.VALOR_ATUALIZADO(2, DATE '2026-03-01')"), "0");
}

}  // namespace
