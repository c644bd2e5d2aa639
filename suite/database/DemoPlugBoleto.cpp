// Demo rows of the slip-registration service: company 1's authorised NF-e 7901 on romaneio 7901
// and 7902 on its transhipment romaneio 7902, whose titles are on bank 979, whose default account
// is bound to the service (tools/boleto-fake answers at 127.0.0.1:8119). The customer has a
// finance e-mail; title 79002 is already registered (id pb-demo-2), 79003 is the one the fake
// refuses with 400 and 79004 the one it renders as "FALHA" (the fake's flags in its README).
// Title 79001 grants an abatement of R$ 50,00, which its slip's message states.
#include <string>

#include "suite/database/DemoAreas.h"
#include "suite/database/DemoValues_p.h"
#include "suite/database/DemoData.h"

namespace suite::database::demo {

namespace {
using sqlengine::Value;
}  // namespace

// Inserts one connected set of rows, from the customer down to its titles, in an order that puts
// most rows after the ones they name. Nearly all keys are fixed numbers, so later rows repeat a
// literal or compute it instead of reading it back; only the fiscal note takes its id from a
// sequence. The note number carries the links: it keys the romaneio, and ten times it keys the
// order and the exit note. A title reaches its fiscal note through the relation row and then the
// exit note. Without a company or a city nothing is inserted.
void plugBoletoRegistration(Context& c) {
  // Both lists are tested before the first insert because front() on an empty list is undefined;
  // leaving here also avoids a half-built set.
  if (c.companies.empty() || c.cities.empty()) return;
  const int company = c.companies.front();
  // Drawn and formatted once, because the entity and the customer both carry this number and have
  // to agree.
  const std::string cnpj = formatCnpj(c.newCnpj());
  // Entity 79000 goes in first, since the customer row points to it through id_entidade and
  // repeats its name and CNPJ.
  c.insert("tavro_ven.entidade", {{"id_entidade", whole(79000)},
                                  {"nome", txt("Casa de Carnes Boa Praça Ltda")},
                                  {"tipo_entidade", txt("J")},
                                  {"cpf_cnpj", txt(cnpj)},
                                  {"uf", txt("MG")}});
  // Key 7900 is what the orders, exit notes and titles below put in codigo_cliente, so it can't
  // change here alone.
  c.insert("tavro_fin.cliente", {{"codigo_cliente", whole(7900)},
                                 {"id_entidade", whole(79000)},
                                 {"razao_social", txt("Casa de Carnes Boa Praça Ltda")},
                                 {"cgc", txt(cnpj)},
                                 {"endereco", txt("Avenida Álvares Cabral")},
                                 {"numero", txt("1450")},
                                 {"complemento", txt("Loja 2")},
                                 {"bairro", txt("Lourdes")},
                                 {"cep", txt("30170-001")},
                                 {"id_cidade", whole(c.cities.front())},
                                 {"uf", txt("MG")},
                                 {"email_financeiro", txt("financeiro@boapraca.com.br")}});
  // The rows form a ring: bank 979 names account 7979 as its default, that account names agency
  // 7979, and the agency names bank 979. The bank therefore refers to an account that is inserted
  // only two steps later. The marks in angle brackets are stored as they are; nothing in this
  // function replaces them.
  c.insert("tavro_fin.banco", {{"codigo_banco", whole(979)},
                               {"nome", txt("BANCO DO REGISTRO")},
                               {"local_pagamento", txt("Pagável em qualquer banco até o vencimento")},
                               {"observacao_boleto", txt("Referente à nota <numero nota> do pedido <numero pedido>. "
                                                         "Após o vencimento cobrar multa de R$ <valor_multa>."
                                                         "<valor abatimento> Não receber após 30 dias.")},
                               {"seq_conta_corrente_default", whole(7979)}});
  // The agency and the account share the number 7979 but are keys of different tables. This row
  // links the account to bank 979, as the account row has no bank column of its own here.
  c.insert("tavro_fin.agencia", {{"sequencial_agencia", whole(7979)}, {"codigo_banco", whole(979)}, {"codigo_agencia", txt("3344")}});
  // The account belongs to the same company as the romaneios, notes and titles. Its tipo_remessa
  // "PM" is the value that the already registered title repeats below.
  c.insert("tavro_fin.conta_corrente", {{"sequencial_conta_corrente", whole(7979)},
                                        {"sequencial_agencia", whole(7979)},
                                        {"codigo_empresa", whole(company)},
                                        {"numero_conta", txt("98765")},
                                        {"digito_conta", txt("4")},
                                        {"aceite_cobranca", txt("N")},
                                        {"tipo_impressao_plugboleto", whole(1)},
                                        {"tipo_remessa", txt("PM")},
                                        {"id_conta_plugboleto", txt("PB-DEMO")}});
  // Here 7901 is the key of a charge kind, used by the parameters, orders and titles. The same
  // number also keys a romaneio and numbers a note, which is mere coincidence: changing one must
  // leave the others alone.
  c.insert("tavro_fin.especie_cobranca",
           {{"id_especie_cobranca", whole(7901)}, {"descricao", txt("BOLETO REGISTRADO")}, {"tipo", txt("CO")}});
  // The row is tied to both the company and account 7979. Its date is fixed instead of counted
  // from c.today, so it stays far ahead whatever the day of the run: 30 days before it is still 1
  // December 2099.
  c.insert("tavro_fin.parametros_cobranca", {{"codigo_empresa", whole(company)},
                                             {"sequencial_conta", whole(7979)},
                                             {"id_especie_cobranca", whole(7901)},
                                             {"certificado_boleto_vencimento", Value::date(dateOf(2099, 12, 31))},
                                             {"certificado_boleto_dias_aviso", whole(30)},
                                             {"conta_homologada", whole(0)}});
  // The romaneio and its transhipment romaneio, each with one authorised NF-e.
  c.insert("tavro_ven.romaneio", {{"sequencial_romaneio", whole(7901)},
                                  {"codigo_empresa", whole(company)},
                                  {"data_romaneio", Value::date(c.today)},
                                  {"descricao", txt("Carga Belo Horizonte")}});
  // Comes after 7901 because sequencial_romaneio_mestre points back to it; that link and
  // transbordo 1 are what set this row apart from the first.
  c.insert("tavro_ven.romaneio", {{"sequencial_romaneio", whole(7902)},
                                  {"codigo_empresa", whole(company)},
                                  {"data_romaneio", Value::date(c.today)},
                                  {"descricao", txt("Transbordo Belo Horizonte")},
                                  {"transbordo", whole(1)},
                                  {"sequencial_romaneio_mestre", whole(7901)}});
  // One title to insert: nota must be one of the numbers in the loop below, as it leads to the
  // order and exit note, and a null id means the title is not registered yet.
  struct Titulo {
    int titulo, nota;
    double valor;
    const char* id;
  };
  // The values have to add up to the note totals set below: 1234.5 + 800 + 455.1 = 2489.6 for note
  // 7901, and 990 alone for 7902.
  static const Titulo kTitulos[] = {
      {79001, 7901, 1234.5, nullptr}, {79002, 7901, 800, "pb-demo-2"}, {79003, 7901, 455.1, nullptr}, {79004, 7902, 990, nullptr}};
  // Each pass builds one note with its order and exit note. The number doubles as the romaneio
  // key, so 7901 lands on romaneio 7901 and 7902 on the transhipment.
  for (int nota : {7901, 7902}) {
    // Kept in a variable because three places need the same id: the access key, the fiscal note
    // and the exit note that points to it.
    const int64_t id = nextval(c, "tavro_nfe.sq_nota_fiscal");
    // The access key is built from the same company, date, number and id that the row stores, so
    // they must change together. The total is chosen by a test for 7901 alone: a third note added
    // to the loop would also get 990 unless this expression grows with it.
    c.insert("tavro_nfe.nota_fiscal", {{"id_nota_fiscal", whole(id)},
                                       {"codigo_empresa", whole(company)},
                                       {"tipo_documento", whole(1)},
                                       {"especie", txt("NFe")},
                                       {"serie", txt("1")},
                                       {"numero_documento", whole(nota)},
                                       {"chave_acesso", txt(accessKey(c, company, c.today, 1, nota, id))},
                                       {"data_emissao", Value::date(c.today)},
                                       {"data_saida_entrada", Value::date(c.today)},
                                       {"nome_dest", txt("Casa de Carnes Boa Praça Ltda")},
                                       {"valor_total", Value::number(nota == 7901 ? 2489.6 : 990)},
                                       {"situacao", txt("A")},
                                       {"forma_emissao", whole(1)},
                                       {"emitente", whole(0)},
                                       {"origem", txt("RO")},
                                       {"sequencial_romaneio", whole(nota)},
                                       {"versao_xml_nfe", txt("4.00")},
                                       {"usuario_criacao", txt("MSOUZA")},
                                       {"data_criacao", Value::date(c.today)}});
    // Key and order number are both ten times the note, 79010 for note 7901, which lets the titles
    // find the order without a query.
    c.insert("tavro_ven.pedido", {{"sequencial_pedido", whole(nota * 10)},
                                  {"codigo_empresa", whole(company)},
                                  {"numero_pedido", whole(nota * 10)},
                                  {"codigo_cliente", whole(7900)},
                                  {"id_especie_cobranca", whole(7901)},
                                  {"sequencial_romaneio", whole(nota)}});
    // The bridge between the sales side and the fiscal side: it holds the order key and the id
    // drawn from the sequence, and the titles refer to this row, never directly to the fiscal
    // note.
    c.insert("tavro_mat.nota_saida", {{"sequencial_nota_saida", whole(nota * 10)},
                                      {"codigo_empresa", whole(company)},
                                      {"nota_saida", whole(nota)},
                                      {"sequencial_pedido", whole(nota * 10)},
                                      {"id_nota_fiscal", whole(id)},
                                      {"codigo_cliente", whole(7900)},
                                      {"situacao", txt("I")}});
  }
  // Runs after the notes so that the order and exit note named by each relation row are already
  // there.
  for (const Titulo& t : kTitulos) {
    // The title number joins the note and the last digit of the key: 79002 gives "7901/2" and
    // 79004 gives "7902/4". Two keys of one note that end in the same digit would get the same
    // number. The registration id and tipo_remessa both hang on t.id, so a title has both or
    // neither; here only 79002 has them.
    c.insert("tavro_fin.titulo_receber", {{"sequencial_titulo_receber", whole(t.titulo)},
                                          {"codigo_empresa", whole(company)},
                                          {"numero_titulo", txt(std::to_string(t.nota) + "/" + std::to_string(t.titulo % 10))},
                                          {"codigo_cliente", whole(7900)},
                                          {"codigo_banco", whole(979)},
                                          {"valor", Value::number(t.valor)},
                                          {"data_emissao", Value::date(c.today)},
                                          {"data_vencimento", Value::date(c.today + 30)},
                                          {"numero_titulo_banco", txt(std::to_string(t.titulo))},
                                          {"multa", Value::number(2)},
                                          {"id_especie_cobranca", whole(7901)},
                                          {"id_integracao_plugboleto", t.id ? txt(t.id) : Value::null()},
                                          {"tipo_remessa", t.id ? txt("PM") : Value::null()}});
    // Recomputes the keys of the loop above: title 79003 with note 7901 points to order and exit
    // note 79010. A change to the times-ten rule has to be made in both loops.
    c.insert("tavro_fin.relacionamento_titulo_receber", {{"sequencial_titulo_receber", whole(t.titulo)},
                                                         {"sequencial_nota_saida", whole(t.nota * 10)},
                                                         {"sequencial_pedido", whole(t.nota * 10)}});
  }
  // Two more instructions on the abatement beside the slip run's "Conceder abatimento" (4): one
  // that adds to it and one that takes from it. Title 79001 grants R$ 50,00.
  c.insert("tavro_fin.instrucao_cobranca", {{"codigo_instrucao", whole(5)}, {"descricao", txt("Abatimento adicional")},
                                            {"campo_modificacao", txt("A")}, {"tipo_complemento", txt("N")},
                                            {"tipo_modificacao", txt("A")}});
  // Matches instruction 5 in every code except tipo_modificacao, "S" here against "A" there, which
  // is what tells taking from adding. No title in this function uses either of the two.
  c.insert("tavro_fin.instrucao_cobranca", {{"codigo_instrucao", whole(6)}, {"descricao", txt("Reduzir abatimento")},
                                            {"campo_modificacao", txt("A")}, {"tipo_complemento", txt("N")},
                                            {"tipo_modificacao", txt("S")}});
  // Instruction 4 is not inserted here, so this row relies on the slip run's own rows. The amount
  // is text with a decimal point, not a number.
  c.insert("tavro_fin.instrucao_titulo", {{"sequencial_titulo_receber", whole(79001)}, {"codigo_instrucao", whole(4)},
                                          {"complemento", txt("50.00")}});
}

}  // namespace suite::database::demo
