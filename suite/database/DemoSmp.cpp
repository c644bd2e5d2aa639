// Demo rows of the SMP risk-management service: company 1's SMP API gets its access token (its
// "SMP" login resource comes with trip monitoring), the company's shipper CNPJ, a transport
// operation type with the service's code, and a load waiting for the manager: a monitoring
// carrier, a truck with its tracker and two trailers, a driver, and two orders of two customers
// (one abroad, "EX", left out of the route), the first with its NF-e in typing.
// Company 1 goes on the service with layout_integracao = 'A' (README).
#include <string>

#include "suite/database/DemoAreas.h"
#include "suite/database/DemoValues_p.h"

namespace suite::database::demo {

namespace {
using sqlengine::Value;
// Takes the highest value in the column plus one; nvl turns the null maximum of an empty table
// into 0, so the first key is 1. No key is reserved: the answer only moves on once the row has
// been inserted, so insert before asking again for the same table. Table and column names go
// straight into the SQL text.
int64_t nextOf(Context& c, const char* table, const char* column) {
  return scalar(c, std::string("select nvl(max(") + column + "), 0) + 1 from " + table);
}
}  // namespace

// Works from parents to children, keeping each new key in a local that later inserts refer to:
// operation type, fleet type, carrier, driver and truck first, then the load that joins them, then
// the two orders on it. Moving an insert above the one that supplies its key breaks the chain.
void smpRiskManagement(Context& c) {
  if (c.companies.empty()) return;
  const int company = c.companies.front();
  const std::string k = std::to_string(company);
  const int64_t api = scalar(c, "select min(id_integracao_api) from tavro_mat.integracao_api where nome = 'ApisulLog SMP'");
  // An id of 0 counts as no such API row. Nothing has been written yet, so leaving here adds no
  // part of the scenario.
  if (!api) return;
  // With several API rows of that name, only the one with the lowest id gets the token, since
  // min() chose it above.
  c.db.execute("update tavro_mat.integracao_api set token = '48213' where id_integracao_api = " + std::to_string(api));
  // The subquery copies the CNPJ from the company's own row, so the parameter agrees with whatever
  // number that row holds.
  c.db.execute("update tavro_ven.parametros set cnpj_embarcador_apisullog = (select e.cgc from tavro_fis.empresa e "
               "where e.codigo_empresa = " + k + ") where codigo_empresa = " + k);

  const int64_t operacao = nextOf(c, "tavro_ven.tipo_operacao_transp", "id_tipo_operacao_transp");
  c.insert("tavro_ven.tipo_operacao_transp", {{"id_tipo_operacao_transp", whole(operacao)},
                                              {"descricao", txt("Distribuição refrigerada")},
                                              {"codigo_integracao_apisullog", whole(12)}});
  // The truck below carries this key in codigo_tipo, so the fleet type has to exist first.
  const int64_t frota = nextOf(c, "tavro_fro.tipo_frota", "codigo_tipo");
  c.insert("tavro_fro.tipo_frota", {{"codigo_tipo", whole(frota)}, {"descricao", txt("CAVALO MECANICO")}});

  // Kept in a variable because the entity and the carrier row must show the same CNPJ; a second
  // call to newCnpj could give another number.
  const std::string cnpjTransportadora = c.newCnpj();
  const int64_t entidadeTransportadora = nextOf(c, "tavro_ven.entidade", "id_entidade");
  c.insert("tavro_ven.entidade", {{"id_entidade", whole(entidadeTransportadora)},
                                  {"nome", txt("Rodofrio Transportes Ltda")},
                                  {"tipo_entidade", txt("J")},
                                  {"cpf_cnpj", txt(cnpjTransportadora)}});
  const int64_t transportadora = nextOf(c, "tavro_ven.transportadora", "sequencial_transportadora");
  // Linked to the entity just inserted, with its name and CNPJ repeated. The flag
  // utiliza_sistema_monitoramento = 1 is what makes this a monitoring carrier.
  c.insert("tavro_ven.transportadora", {{"sequencial_transportadora", whole(transportadora)},
                                        {"id_entidade", whole(entidadeTransportadora)},
                                        {"razao_social", txt("Rodofrio Transportes Ltda")},
                                        {"cgc", txt(cnpjTransportadora)},
                                        {"utiliza_sistema_monitoramento", whole(1)}});

  // Asked for only after the carrier's entity is in. If the highest id was 40, the carrier took 41
  // and the driver gets 42; computed together, both would have been 41.
  const int64_t entidadeMotorista = nextOf(c, "tavro_ven.entidade", "id_entidade");
  c.insert("tavro_ven.entidade", {{"id_entidade", whole(entidadeMotorista)},
                                  {"nome", txt("ANTONIO MARCOS RIBEIRO")},
                                  {"tipo_entidade", txt("F")},
                                  {"cpf_cnpj", txt(c.newCpf())}});
  const int64_t motorista = nextOf(c, "tavro_rh.funcionario", "codigo_funcionario");
  // The driver is an employee row tied to a person entity; the load refers to this employee code,
  // not to the entity id.
  c.insert("tavro_rh.funcionario", {{"codigo_funcionario", whole(motorista)},
                                    {"id_entidade", whole(entidadeMotorista)},
                                    {"nome", txt("ANTONIO MARCOS RIBEIRO")}});
  const int64_t veiculo = nextOf(c, "tavro_fro.equipamento", "id_equipamento");
  // Only the truck gets an equipment row here. Its plate is written again as text on the load, so
  // change both together.
  c.insert("tavro_fro.equipamento", {{"id_equipamento", whole(veiculo)},
                                     {"placa", txt("QAB-4C21")},
                                     {"uf_placa", txt("MS")},
                                     {"descricao", txt("VOLVO FH 540 CAVALO")},
                                     {"tipo_rodado", txt("03")},
                                     {"codigo_tipo", whole(frota)},
                                     {"rastreador", txt("887766")},
                                     {"id_fabricante", whole(14)},
                                     {"id_tipo_comunicacao", whole(2)}});

  const int64_t romaneio = nextOf(c, "tavro_ven.romaneio", "sequencial_romaneio");
  // The load holds the truck both by key and by plate, and the two trailers by plate alone, each
  // plate written in a different form: with a hyphen, a space or no separator. The departure time
  // is a fraction of a day added to today: 7 * 60 + 30 = 450 minutes, and 450 / 1440 = 0.3125,
  // which is 07:30.
  c.insert("tavro_ven.romaneio", {{"sequencial_romaneio", whole(romaneio)},
                                  {"codigo_empresa", whole(company)},
                                  {"data_romaneio", Value::date(c.today)},
                                  {"descricao", txt("Carga monitorada SMP")},
                                  {"sequencial_transportadora", whole(transportadora)},
                                  {"placa_veiculo", txt("QAB-4C21")},
                                  {"placa_reboque", txt("QAC 5D32")},
                                  {"placa_reboque2", txt("QAD6E43")},
                                  {"codigo_veiculo", whole(veiculo)},
                                  {"codigo_motorista", whole(motorista)},
                                  {"data_saida", Value::date(c.today)},
                                  {"horario_saida", Value::date(c.today + (7 * 60 + 30) / 1440.0)},
                                  {"observacoes", txt("Carga refrigerada a -18 C")},
                                  {"id_tipo_operacao_transp", whole(operacao)}});

  // The customers: one in a Brazilian town, one abroad.
  const int64_t cidade = c.cities.empty() ? 0 : c.cities.front();
  // This state stands when there is no demo city or the query below finds no row for it.
  std::string uf = "MS";
  if (cidade) {
    auto cur = c.db.query("select uf from tavro_fin.cidade where id_cidade = " + std::to_string(cidade));
    if (cur->next()) uf = cur->value(0).asText();
  }
  // The one abroad is made first, so that the customer of the highest code is a Brazilian one.
  const struct {
    // A null uf marks the Brazilian customer, who takes the demo city and its state; a filled one,
    // as "EX", is used as given and leaves the city null.
    const char *nome, *endereco, *numero, *bairro, *cep, *uf;
    bool nfe;
    int pedido, ordem;
  } clientes[] = {{"FRIGORIFICO MONTEVIDEO SA", "Rambla Sur", "220", "Ciudad Vieja", "11000", "EX", false, 7402, 2},
                  {"AÇOUGUE SÃO JOÃO LTDA", "  Avenida Afonso Pena ", "1500", "Centro", "79002-070", nullptr, true, 7401, 1}};
  for (const auto& cl : clientes) {
    // The same number serves as order number, NF-e number and outgoing invoice number, so 7401 can
    // be followed through all three tables.
    const int numero = cl.pedido, ordem = cl.ordem;
    // Read on each pass, after the previous customer was inserted, so the second customer's code
    // is one above the first's.
    const int64_t cliente = nextOf(c, "tavro_fin.cliente", "codigo_cliente");
    c.insert("tavro_fin.cliente", {{"codigo_cliente", whole(cliente)},
                                   {"razao_social", txt(cl.nome)},
                                   {"cgc", txt(c.newCnpj())},
                                   {"endereco", txt(cl.endereco)},
                                   {"numero", txt(cl.numero)},
                                   {"bairro", txt(cl.bairro)},
                                   {"cep", txt(cl.cep)},
                                   {"id_cidade", cidade && !cl.uf ? whole(cidade) : Value::null()},
                                   {"uf", txt(cl.uf ? cl.uf : uf)},
                                   {"situacao", txt("A")}});
    // This is the row's key, distinct from cl.pedido, which is the number shown on the order.
    const int64_t pedido = nextOf(c, "tavro_ven.pedido", "sequencial_pedido");
    // ordem_carregamento is independent of the insertion order: the customer made first loads
    // second, and the other loads first.
    c.insert("tavro_ven.pedido", {{"sequencial_pedido", whole(pedido)},
                                  {"codigo_empresa", whole(company)},
                                  {"numero_pedido", whole(numero)},
                                  {"codigo_cliente", whole(cliente)},
                                  {"data_pedido", Value::date(c.today)},
                                  {"data_emissao", Value::date(c.today)},
                                  {"sequencial_romaneio", whole(romaneio)},
                                  {"ordem_carregamento", whole(ordem)}});
    // Stays null for order 7402, whose outgoing invoice is then stored without an NF-e.
    Value nfe = Value::null();
    if (cl.nfe) {
      // This key comes from the database sequence, unlike the max-plus-one keys around it, and is
      // needed beforehand because the access key and the outgoing invoice both use it.
      const int64_t id = scalar(c, "select tavro_nfe.sq_nota_fiscal.nextval from dual");
      nfe = whole(id);
      // The access key is built from the same company, date, number and id as this row's columns,
      // so a change to one of them must reach both places.
      c.insert("tavro_nfe.nota_fiscal", {{"id_nota_fiscal", whole(id)},
                                         {"codigo_empresa", whole(company)},
                                         {"tipo_documento", whole(1)},
                                         {"especie", txt("NFe")},
                                         {"serie", txt("1")},
                                         {"numero_documento", whole(numero)},
                                         {"chave_acesso", txt(accessKey(c, company, c.today, 1, numero, id))},
                                         {"data_emissao", Value::date(c.today)},
                                         {"data_saida_entrada", Value::date(c.today)},
                                         {"nome_dest", txt(cl.nome)},
                                         {"valor_total", Value::number(24780.55)},
                                         {"situacao", txt("D")},
                                         {"forma_emissao", whole(1)},
                                         {"emitente", whole(0)},
                                         {"origem", txt("RO")},
                                         {"sequencial_romaneio", whole(romaneio)},
                                         {"sequencial_pedido", whole(pedido)},
                                         {"versao_xml_nfe", txt("4.00")},
                                         {"usuario_criacao", txt("MSOUZA")},
                                         {"data_criacao", Value::date(c.today)}});
    }
    // Both orders get an outgoing invoice, on the same load. The total of the first repeats the
    // NF-e's 24780.55 and must stay equal to it; the order without NF-e has 9120.00.
    c.insert("tavro_mat.nota_saida", {{"sequencial_nota_saida", whole(nextOf(c, "tavro_mat.nota_saida", "sequencial_nota_saida"))},
                                      {"codigo_empresa", whole(company)},
                                      {"nota_saida", whole(numero)},
                                      {"sequencial_pedido", whole(pedido)},
                                      {"id_nota_fiscal", nfe},
                                      {"codigo_cliente", whole(cliente)},
                                      {"situacao", txt("I")},
                                      {"valor_total", Value::number(cl.nfe ? 24780.55 : 9120.00)},
                                      {"sequencial_romaneio", whole(romaneio)}});
  }
}

}  // namespace suite::database::demo
