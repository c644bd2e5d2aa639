// Demo rows of the bank registry: home pages, ISPB codes and cheque positions, the movement
// kinds and bank histories with statement texts for Itaú, financial products (two linked to
// Itaú), and a homologated Banco do Brasil account whose correspondent is a Sicredi account,
// so that both banks keep their identity locked.
#include <tuple>

#include "suite/database/DemoAreas.h"
#include "suite/database/DemoValues_p.h"

namespace suite::database::demo {

namespace {
using sqlengine::Value;
}  // namespace

// Fills in banks that must already have their rows, since the banco table is only updated here and
// a bank that is absent stays absent without an error. The inserts then run from referred-to rows
// to referring ones: movement kinds before histories, histories before statement texts, products
// before bank links, branches before accounts. Keys are fixed numbers, so a second run would
// insert the same ones again. Needs at least one entry in c.companies.
void bankRegistry(Context& c) {
  const struct {
    int banco;
    const char* pagina;
    // Kept as text, because a number would lose the leading zeros of codes such as 01181521.
    const char* ispb;
  } kBancos[] = {{1, "www.bb.com.br", "00000000"}, {341, "www.itau.com.br", "60701190"},
                 {237, "www.bradesco.com.br", "60746948"}, {748, "www.sicredi.com.br", "01181521"}};
  for (const auto& b : kBancos)
    c.db.execute("update tavro_fin.banco set home_page = '" + std::string(b.pagina) + "', codigo_ispb = '" + b.ispb +
                 "', banco_correspondente = 0, numero_inicial_remessa_pagfor = 1 where codigo_banco = " +
                 std::to_string(b.banco));
  c.db.execute("update tavro_fin.banco set quantidade_cheques = 1, quantidade_linhas = 24, largura = 80, "
               "linha_valor = 2, coluna_valor = 60, linha_extenso1 = 5, coluna_extenso1 = 12, linha_extenso2 = 7, "
               "coluna_extenso2 = 2, linha_nominal = 9, coluna_nominal = 8, linha_data = 11, coluna_data = 38, "
               "linha_ano = 11, coluna_ano = 70, ano_quantidade_casas = 4, descricao_vencimento = 'BOM PARA ' "
               "where codigo_banco = 341");

  for (const auto& [id, descricao, tipo] :
       {std::tuple{1, "Crédito", "C"}, std::tuple{2, "Débito", "D"}})
    c.insert("tavro_fin.especie_movimento",
             {{"codigo_especie_movimento", whole(id)}, {"descricao", txt(descricao)}, {"tipo", txt(tipo)}});
  // The last number is the movement kind inserted above: 10 and 11 are credits (1), 20 and 21
  // debits (2).
  for (const auto& [id, descricao, movimento] :
       {std::tuple{10, "Depósito em conta", 1}, std::tuple{11, "Transferência recebida", 1},
        std::tuple{20, "Tarifa bancária", 2}, std::tuple{21, "Pagamento de título", 2}})
    c.insert("tavro_fin.historico_bancario", {{"codigo_historico_bancario", whole(id)},
                                              {"descricao", txt(descricao)},
                                              {"codigo_especie_movimento", whole(movimento)}});
  int hist = 1;
  // A 0 stands for no history on that side and is stored as null: TED RECEBIDA gets credit history
  // 11 and a null debit one.
  for (const auto& [texto, credito, debito, forma] :
       {std::tuple{"DEP DINHEIRO", 10, 0, 0}, std::tuple{"TED RECEBIDA", 11, 0, 1},
        std::tuple{"TAR MANUTENCAO CONTA", 0, 20, 0}, std::tuple{"PAG TITULO", 0, 21, 1}})
    c.insert("tavro_fin.historico_conciliacao_extrato",
             {{"id_histor_conciliacao_extrato", whole(hist++)},
              {"codigo_banco", whole(341)},
              {"historico_correspondente", txt(texto)},
              {"codigo_historico_bancario", credito ? whole(credito) : Value::null()},
              {"codigo_historico_bancario_deb", debito ? whole(debito) : Value::null()},
              {"atualiza_extrato", whole(1)},
              {"forma_busca_hist_bancario", whole(forma)}});

  // Keys follow the order of the list, so the links below reach CDB (1) and Fundo DI (2);
  // reordering the names would link other products.
  int produto = 1;
  for (const char* p : {"CDB Pós-fixado", "Fundo DI", "Poupança", "Capital de Giro"})
    c.insert("tavro_fin.produto_financeiro", {{"id_produto_financeiro", whole(produto++)}, {"descricao", txt(p)}});
  for (int p : {1, 2})
    c.insert("tavro_fin.banco_produto_financeiro",
             {{"id_banco_produto_financeiro", whole(p)}, {"id_produto_financeiro", whole(p)}, {"codigo_banco", whole(341)}});

  // Banco do Brasil's homologated account 901; its correspondent is Sicredi's 902.
  for (const auto& [conta, banco] : {std::pair{901, 1}, std::pair{902, 748}}) {
    // The one number serves as key of both the branch and its account: 901 for branch 3344, 902
    // for branch 0812.
    c.insert("tavro_fin.agencia", {{"sequencial_agencia", whole(conta)},
                                   {"codigo_banco", whole(banco)},
                                   {"codigo_agencia", txt(banco == 1 ? "3344" : "0812")},
                                   {"digito_agencia", txt("0")}});
    // Account 901 names 902 as its correspondent one pass before the 902 row is inserted.
    c.insert("tavro_fin.conta_corrente", {{"sequencial_conta_corrente", whole(conta)},
                                          {"sequencial_agencia", whole(conta)},
                                          {"codigo_empresa", whole(c.companies.front())},
                                          {"numero_conta", txt(banco == 1 ? "55001" : "77002")},
                                          {"digito_conta", txt("1")},
                                          {"nome", txt(banco == 1 ? "Pagamentos BB" : "Correspondente Sicredi")},
                                          {"seq_conta_correspondente", banco == 1 ? whole(902) : Value::null()}});
  }
  // Only 901 is homologated, and the row comes after the loop because it refers to that account.
  c.insert("tavro_fin.homologacao_boleto", {{"id_especie_cobranca", whole(1)},
                                            {"sequencial_conta_corrente", whole(901)},
                                            {"versao_patch", txt("2026.01.1")},
                                            {"homologado", whole(1)},
                                            {"versao_chave_boleto", whole(2)}});
}

}  // namespace suite::database::demo
