// Demo rows of the bar-code types: layouts of the bar code and of the typed line for Banco do
// Brasil, Itaú and Bradesco (one default each, Itaú with a second type), Santander without any,
// and a title paid by a Banco do Brasil slip whose codes carry their check digits.
#include <string>

#include "suite/database/DemoAreas.h"

namespace suite::database::demo {

namespace {

using sqlengine::Value;

// General digit of a bank-slip bar code: modulo 11, weights 2..9 from the right; 0, 10 and 11 give 1.
int digitoGeral(const std::string& d43) {
  int soma = 0, peso = 2;
  for (auto it = d43.rbegin(); it != d43.rend(); ++it) {
    soma += (*it - '0') * peso;
    // The weight returns to 2 after 9, so the digits at places 1, 9 and 17 from the right all
    // weigh 2.
    peso = peso == 9 ? 2 : peso + 1;
  }
  // The remainder lies in 0..10, so dv comes out as 1..11. Remainders 0 and 1 give 11 and 10,
  // which do not fit the single place and become 1 below. For the demo slip the sum is 589, 589 %
  // 11 is 6 and the digit is 5.
  const int dv = 11 - soma % 11;
  return dv == 0 || dv == 10 || dv == 11 ? 1 : dv;
}

// Field digit of a typed line: modulo 10, weights 2 and 1 from the right, products' digits summed.
int digitoCampo(const std::string& d) {
  int soma = 0, peso = 2;
  for (auto it = d.rbegin(); it != d.rend(); ++it) {
    const int p = (*it - '0') * peso;
    // A product is at most 18, so tens plus units is its whole digit sum: 9 * 2 = 18 adds 1 + 8 =
    // 9.
    soma += p / 10 + p % 10;
    peso = peso == 2 ? 1 : 2;
  }
  // The outer % 10 turns 10 into 0 when the sum is already a multiple of ten; a sum of 43 gives 7.
  return (10 - soma % 10) % 10;
}

}  // namespace

// Computes the general digit over the other 43 digits and then puts it in fifth place. The
// arguments must be zero-filled digits of exactly 3, 4, 10 and 25 places, which make 43 with the
// fixed currency 9. The widths are not checked, and a shorter argument would shift the places
// listed in kBarra.
std::string demoCodigoBarras(const std::string& banco, const std::string& fator, const std::string& valor,
                             const std::string& livre) {
  const std::string d43 = banco + "9" + fator + valor + livre;
  return d43.substr(0, 4) + std::to_string(digitoGeral(d43)) + d43.substr(4);
}

// Rearranges a 44-digit bar code into the 47 digits of the typed line. The free field is split 5,
// 10 and 10 over three fields, each closed by its digitoCampo digit; the general digit, factor and
// value follow unchanged. The demo slip gives 0019000009, 01234567897, 01234567897, 5 and
// 10000000025000.
std::string demoLinhaDigitavel(const std::string& bc) {
  const std::string f1 = bc.substr(0, 4) + bc.substr(19, 5), f2 = bc.substr(24, 10), f3 = bc.substr(34, 10);
  return f1 + std::to_string(digitoCampo(f1)) + f2 + std::to_string(digitoCampo(f2)) + f3 +
         std::to_string(digitoCampo(f3)) + bc.substr(4, 1) + bc.substr(5, 14);
}

void payablesBarCodeTypes(Context& c) {
  const struct {
    int id, banco;
    const char* descricao;
    // False is stored as null, not as 0.
    bool padrao;
  } kTipos[] = {{1, 1, "Boleto Banco do Brasil", true},
                {2, 341, "Boleto Itaú", true},
                {3, 341, "Boleto Itaú - somente código de barras", false},
                {4, 237, "Boleto Bradesco", true}};
  for (const auto& t : kTipos)
    c.insert("tavro_fin.tipo_codbar", {{"id_tipo_codbar", Value::integer(t.id)},
                                       {"codigo_banco", Value::integer(t.banco)},
                                       {"descricao", Value::text(t.descricao)},
                                       {"codigo_barra_padrao", t.padrao ? Value::integer(1) : Value::null()}});
  struct TCampo {
    const char* nome;
    const char* descricao;
    // Places count from 1, unlike the substr offsets above: the value at place 10 starts at offset
    // 9.
    int posicao, tamanho;
  };
  // The FEBRABAN places; the typed line's free field comes in three slices joined in order.
  const TCampo kBarra[] = {{"MOEDA", "Moeda", 4, 1},
                           {"DIGITO_CODIGO_BARRA", "Dígito Código Barra", 5, 1},
                           {"FATOR_VENCIMENTO", "Fator Vencimento", 6, 4},
                           {"VALOR_DOCUMENTO", "Valor Documento", 10, 10},
                           {"CAMPO_LIVRE", "Campo Livre", 20, 25}};
  // Places 10, 21 and 32 are left out because demoLinhaDigitavel puts the three field digits
  // there; a single slice of 25 would pick them up.
  const TCampo kLinha[] = {{"MOEDA", "Moeda", 4, 1},
                           {"CAMPO_LIVRE", "Campo Livre", 5, 5},
                           {"CAMPO_LIVRE", "Campo Livre", 11, 10},
                           {"CAMPO_LIVRE", "Campo Livre", 22, 10},
                           {"DIGITO_CODIGO_BARRA", "Dígito Código Barra", 33, 1},
                           {"FATOR_VENCIMENTO", "Fator Vencimento", 34, 4},
                           {"VALOR_DOCUMENTO", "Valor Documento", 38, 10}};
  // Fields that only some types have, matched to kTipos by tipo. They lie inside the free field,
  // places 20 to 44, so they overlap the CAMPO_LIVRE row instead of following it.
  const struct {
    int tipo;
    const char* nome;
    const char* descricao;
    int posicao, tamanho;
  } kProprios[] = {{2, "CARTEIRA", "Carteira", 20, 3},      {2, "NOSSO_NUMERO", "Nosso Número", 23, 8},
                   {3, "NOSSO_NUMERO", "Nosso Número", 23, 8}, {4, "CARTEIRA", "Carteira", 24, 2},
                   {4, "NOSSO_NUMERO", "Nosso Número", 26, 11}};
  int seq = 1;
  // The argument layout goes to the column tipo, 0 for the bar code and 1 for the typed line,
  // while the argument tipo goes to id_tipo_codbar. The captured seq runs on across the types and
  // layouts, from 1 to 41.
  const auto campo = [&](int tipo, int banco, int layout, int ordem, const char* nome, const char* descricao, int posicao,
                         int tamanho) {
    c.insert("tavro_fin.config_boleto",
             {{"sequencial_config_boleto", Value::integer(seq++)}, {"id_tipo_codbar", Value::integer(tipo)},
              {"codigo_banco", Value::integer(banco)}, {"ordem", Value::integer(ordem)},
              {"descricao", Value::text(descricao)}, {"nome_campo", Value::text(nome)},
              {"posicao", Value::integer(posicao)}, {"tamanho", Value::integer(tamanho)}, {"tipo", Value::integer(layout)}});
  };
  for (const auto& t : kTipos) {
    int ordem = 1;
    // Type 3 skips the common fields and the typed line, so its only row is NOSSO_NUMERO with
    // ordem 1.
    if (t.id != 3)
      for (const TCampo& f : kBarra) campo(t.id, t.banco, 0, ordem++, f.nome, f.descricao, f.posicao, f.tamanho);
    for (const auto& p : kProprios)
      if (p.tipo == t.id) campo(t.id, t.banco, 0, ordem++, p.nome, p.descricao, p.posicao, p.tamanho);
    if (t.id == 3) continue;
    // The typed line is numbered on its own: type 2 has bar-code rows 1 to 7 and then typed-line
    // rows 1 to 7.
    ordem = 1;
    for (const TCampo& f : kLinha) campo(t.id, t.banco, 1, ordem++, f.nome, f.descricao, f.posicao, f.tamanho);
  }

  // A title of 250.00 paid by a Banco do Brasil slip, its row cut by type 1.
  auto cur = c.db.query("select tavro_fin.sq_titulo_pagar.nextval from dual");
  cur->next();
  const int64_t key = cur->value(0).asInt();
  // The value is in cents, so 250.00 is written 0000025000.
  const std::string bc = demoCodigoBarras("001", "1000", "0000025000", "0000001234567890123456789");
  c.insert("tavro_fin.titulo_pagar", {{"sequencial_titulo_pagar", Value::integer(key)},
                                      {"codigo_empresa", Value::integer(c.companies.at(0))},
                                      {"codigo_empresa_local", Value::integer(c.companies.at(0))},
                                      {"codigo_fornecedor", Value::integer(c.suppliers.at(0))},
                                      {"numero_titulo", Value::text("MOD-9004")},
                                      {"numero_titulo_banco", Value::text(".")},
                                      {"sequencial_especie_titulo", Value::integer(2)},
                                      {"origem", Value::text("D")},
                                      {"situacao_aprovacao", Value::text("N")},
                                      {"data_emissao", Value::date(c.today - 1)},
                                      {"data_criacao", Value::date(c.today - 1)},
                                      {"data_vencimento", Value::date(c.today + 15)},
                                      {"data_vencimento_original", Value::date(c.today + 15)},
                                      {"valor", Value::number(250)},
                                      {"codigo_indice", Value::integer(1)},
                                      {"tipo_desconto", Value::text("P")},
                                      {"modalidade_pagamento", Value::text("00")},
                                      {"usuario_criacao", Value::text("TAVRO")}});
  // Goes in after the title because it carries the title's key. The check digit and free field are
  // cut from bc and follow it, but currency 9, factor 1000 and value 250 are literals that must
  // change together with the arguments of demoCodigoBarras.
  c.insert("tavro_fin.titulo_pagar_modalidade",
           {{"id_titulo_pagar_modalidade", Value::integer(904)}, {"sequencial_titulo_pagar", Value::integer(key)},
            {"codigo_banco_modalidade", Value::integer(1)}, {"modalidade_pagamento", Value::text("31")},
            {"descricao_modalidade", Value::text("Liquidação de títulos de outros bancos")},
            {"valor", Value::number(250)}, {"codigo_indice", Value::integer(1)}, {"codigo_banco_fornecedor", Value::integer(1)},
            {"id_tipo_codbar", Value::integer(1)}, {"codigo_barra_boleto", Value::text(bc)},
            {"linha_digitavel_boleto", Value::text(demoLinhaDigitavel(bc))}, {"moeda", Value::text("9")},
            {"digito_codigo_barra", Value::text(bc.substr(4, 1))}, {"fator_vencimento", Value::integer(1000)},
            {"valor_documento", Value::number(250)}, {"campo_livre", Value::text(bc.substr(19))}});
}

}  // namespace suite::database::demo
