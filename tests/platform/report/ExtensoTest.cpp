// Amounts in words as a receipt prints them: the joining "e" between groups, the singulars,
// "de reais" after whole millions, cents alone and rounding to cents.
#include <gtest/gtest.h>

#include "platform/report/Extenso.h"

namespace {

TEST(Extenso, ValoresPorExtenso) {
  const struct {
    double valor;
    const char* texto;
  } casos[] = {
      {0, "zero reais"},
      {1, "um real"},
      {0.01, "um centavo"},
      {0.5, "cinquenta centavos"},
      {15, "quinze reais"},
      {100, "cem reais"},
      {101, "cento e um reais"},
      {1000, "mil reais"},
      {1001, "mil e um reais"},
      {1100, "mil e cem reais"},
      {1250.1, "mil duzentos e cinquenta reais e dez centavos"},
      {2400, "dois mil e quatrocentos reais"},
      {21999.99, "vinte e um mil novecentos e noventa e nove reais e noventa e nove centavos"},
      {1000000, "um milhão de reais"},
      {2000001, "dois milhões e um reais"},
      {3500000, "três milhões e quinhentos mil reais"},
      {-12.345, "doze reais e trinta e cinco centavos"},
  };
  const TExtenso extenso;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.valor);
    EXPECT_EQ(extenso.Texto(c.valor), QString::fromUtf8(c.texto));
  }
}

TEST(Extenso, PalavrasDaMoeda) {
  TExtenso dolar;
  dolar.MoedaSingular = "dólar";
  dolar.MoedaPlural = "dólares";
  EXPECT_EQ(dolar.Texto(1.01), QString::fromUtf8("um dólar e um centavo"));
  EXPECT_EQ(dolar.Texto(2), QString::fromUtf8("dois dólares"));
}

}  // namespace
