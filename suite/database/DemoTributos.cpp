// Demo rows of tributes: social-security payment codes, a title paid as DARF at Banco do
// Brasil, one as GPS at Itaú, and utility bills and tributes paid by their collection codes
// (segment 6 and others, value identifiers 6, 7 and 8, due dates before and after the emission).
#include <cmath>
#include <string>

#include "suite/database/DemoAreas.h"

namespace suite::database::demo {

namespace {
using sqlengine::Value;

// FEBRABAN's collection digits: modulo 10 (weights 2,1, products' digits summed) or modulo 11
// (weights 2..9, remainders 0 and 1 give 0), both from the right.
int digitoModulo(const std::string& d, bool modulo10) {
  int soma = 0, peso = 2;
  for (auto it = d.rbegin(); it != d.rend(); ++it) {
    const int p = (*it - '0') * peso;
    if (modulo10) {
      soma += p / 10 + p % 10;
      peso = peso == 2 ? 1 : 2;
    } else {
      soma += p;
      peso = peso == 9 ? 2 : peso + 1;
    }
  }
  if (modulo10) return (10 - soma % 10) % 10;
  const int r = soma % 11;
  return r < 2 ? 0 : 11 - r;
}

std::string yyyymmdd(Context& c, double dia) {
  auto cur = c.db.query("select to_char(to_date('30/12/1899', 'dd/mm/yyyy') + " + std::to_string(long(dia)) +
                        ", 'yyyymmdd') from dual");
  cur->next();
  return cur->value(0).asText();
}

// Product 8, the segment and the value identifier, the value in cents (11 digits), then the
// company (8 digits for segment 6, else 4) and a free field that opens with the due date.
std::string codigoArrecadacao(char segmento, char identificador, const std::string& centavos,
                              const std::string& vencimento) {
  const std::string empresa = segmento == '6' ? "12345678" : "0048";
  std::string resto = empresa + vencimento;
  resto += std::string(44 - 4 - 11 - resto.size() - 1, '0') + "1";
  const std::string d43 = std::string("8") + segmento + identificador + centavos + resto;
  return d43.substr(0, 3) + std::to_string(digitoModulo(d43, identificador == '6' || identificador == '7')) + d43.substr(3);
}

std::string bloco(const std::string& codigo, int i) {
  const std::string b = codigo.substr(size_t(i) * 11, 11);
  return b + std::to_string(digitoModulo(b, codigo[2] == '6' || codigo[2] == '7'));
}

int64_t novoTitulo(Context& c, const char* numero, double valor) {
  auto cur = c.db.query("select tavro_fin.sq_titulo_pagar.nextval from dual");
  cur->next();
  const int64_t key = cur->value(0).asInt();
  c.insert("tavro_fin.titulo_pagar", {{"sequencial_titulo_pagar", Value::integer(key)},
                                      {"codigo_empresa", Value::integer(c.companies.at(0))},
                                      {"codigo_empresa_local", Value::integer(c.companies.at(0))},
                                      {"codigo_fornecedor", Value::integer(c.suppliers.at(0))},
                                      {"numero_titulo", Value::text(numero)},
                                      {"numero_titulo_banco", Value::text(".")},
                                      {"sequencial_especie_titulo", Value::integer(2)},
                                      {"origem", Value::text("D")},
                                      {"situacao_aprovacao", Value::text("N")},
                                      {"data_emissao", Value::date(c.today - 1)},
                                      {"data_criacao", Value::date(c.today - 1)},
                                      {"data_vencimento", Value::date(c.today + 20)},
                                      {"data_vencimento_original", Value::date(c.today + 20)},
                                      {"valor", Value::number(valor)},
                                      {"codigo_indice", Value::integer(1)},
                                      {"tipo_desconto", Value::text("P")},
                                      {"modalidade_pagamento", Value::text("00")},
                                      {"usuario_criacao", Value::text("TAVRO")}});
  return key;
}
}  // namespace

void payablesTributes(Context& c) {
  const struct {
    int id;
    const char* codigo;
    const char* descricao;
  } kInss[] = {{2, "2003", "Empresas optantes pelo Simples - CNPJ"},
               {3, "1007", "Contribuinte individual - recolhimento mensal - NIT/PIS/PASEP"},
               {4, "2208", "Empresas em geral - CEI"}};
  for (const auto& p : kInss)
    c.insert("tavro_rh.parametro_pagamento_inss", {{"id_parametro_pagamento_inss", Value::integer(p.id)},
                                                   {"codigo", Value::text(p.codigo)},
                                                   {"descricao", Value::text(p.descricao)}});

  // DARF at Banco do Brasil (CNPJ is "1" on its page), GPS at Itaú with its payment code (CNPJ "2").
  const int64_t darf = novoTitulo(c, "TRIB-DARF", 1520.37);
  c.insert("tavro_fin.titulo_pagar_modalidade",
           {{"id_titulo_pagar_modalidade", Value::integer(3601)}, {"sequencial_titulo_pagar", Value::integer(darf)},
            {"codigo_banco_modalidade", Value::integer(1)}, {"modalidade_pagamento", Value::text("16")},
            {"descricao_modalidade", Value::text("Tributo - DARF Normal")}, {"valor", Value::number(1520.37)},
            {"codigo_indice", Value::integer(1)}, {"finalidade_doc", Value::text("98")},
            {"tipo_contribuinte", Value::text("1")}, {"id_contribuinte", Value::text("11222333000181")},
            {"nome_contribuinte", Value::text("Frigorífico Demonstração Ltda")},
            {"codigo_receita_tributo", Value::text("5952")}, {"exercicio", Value::text("122025")},
            {"valor_outras_entidades", Value::number(0)}});
  const int64_t gps = novoTitulo(c, "TRIB-GPS", 3890.15);
  c.insert("tavro_fin.titulo_pagar_modalidade",
           {{"id_titulo_pagar_modalidade", Value::integer(3602)}, {"sequencial_titulo_pagar", Value::integer(gps)},
            {"codigo_banco_modalidade", Value::integer(341)}, {"modalidade_pagamento", Value::text("17")},
            {"descricao_modalidade", Value::text("GPS - GUIA DA PREVIDÊNCIA SOCIAL")}, {"valor", Value::number(3890.15)},
            {"codigo_indice", Value::integer(1)}, {"finalidade_doc", Value::text("22")},
            {"tipo_contribuinte", Value::text("2")}, {"id_contribuinte", Value::text("11222333000181")},
            {"nome_contribuinte", Value::text("Frigorífico Demonstração Ltda")},
            {"codigo_receita_tributo", Value::text("2100")}, {"exercicio", Value::text("122025")},
            {"id_parametro_pagamento_inss", Value::integer(1)}, {"valor_outras_entidades", Value::number(0)}});

  // Bills by collection code: energy (segment 3, identifier 8, modulo 11) due after the emission
  // at Santander; a booklet (segment 6, identifier 6, modulo 10) at SICOOB; water (segment 2,
  // identifier 7) carrying a date before the emission, which is not taken as its due date, at Bradesco.
  const struct {
    const char* numero;
    int id, banco;
    char segmento, identificador;
    const char* centavos;
    double vencimento;
    bool comVencimento;
  } kContas[] = {{"TRIB-ENERGIA", 3603, 33, '3', '8', "00000018734", c.today + 10, true},
                 {"TRIB-CARNE", 3604, 756, '6', '6', "00000045000", c.today + 25, true},
                 {"TRIB-AGUA", 3605, 237, '2', '7', "00000009312", c.today - 40, false}};
  for (const auto& k : kContas) {
    const double valor = std::stod(k.centavos) / 100;
    const int64_t chave = novoTitulo(c, k.numero, valor);
    const std::string codigo = codigoArrecadacao(k.segmento, k.identificador, k.centavos, yyyymmdd(c, k.vencimento));
    std::string linha;
    for (int i = 0; i < 4; ++i) linha += bloco(codigo, i);
    c.insert("tavro_fin.titulo_pagar_modalidade",
             {{"id_titulo_pagar_modalidade", Value::integer(k.id)}, {"sequencial_titulo_pagar", Value::integer(chave)},
              {"codigo_banco_modalidade", Value::integer(k.banco)}, {"modalidade_pagamento", Value::text("11")},
              {"descricao_modalidade", Value::text("Pagamento de Contas e Tributos com Código de Barras")},
              {"valor", Value::number(valor)}, {"codigo_indice", Value::integer(1)},
              {"finalidade_doc", Value::text("98")}, {"codigo_barra_boleto", Value::text(codigo)},
              {"linha_digitavel_boleto", Value::text(linha)},
              {"valor_documento", k.banco == 33 ? Value::number(valor) : Value::null()},
              {"data_vencimento_boleto", k.comVencimento ? Value::date(k.vencimento) : Value::date(c.today + 20)}});
  }
}

}  // namespace suite::database::demo
