// Demo rows of trip monitoring: company 1 follows its trips on Trafegus (layout "T", PGR code
// 2241), its Trafegus, PathFind, Ravex and SMP APIs answer at tools/integrations-fake
// (127.0.0.1:8095), and two loads wait for the manager, with a monitoring carrier, a driver, an
// assistant and a vehicle: one of two orders inside the company's state, one of a single order to
// another state, each order with its PathFind route id and point and an NF-e in typing whose
// outgoing invoice is approved.
#include <string>

#include "suite/database/DemoAreas.h"
#include "suite/database/DemoValues_p.h"

namespace suite::database::demo {

namespace {
using sqlengine::Value;
}  // namespace

// Rows go in by dependency: the API rows first, since their ids are written into the company's
// parameters, then the crew and the vehicle, whose keys the loads carry. With no company nothing
// is written. tripMonitoringRoads later finds the first load by its description and its orders by
// the numbers 7301 and 7302, so those literals have to change in both places together.
void tripMonitoring(Context& c) {
  if (c.companies.empty()) return;
  const int company = c.companies.front();
  const std::string k = std::to_string(company);
  // The path in the second half of a recursos pair ends up in the column stored_procedure. dominio
  // may be null and is then stored as a database null; the other texts are passed on without a
  // test.
  struct Api {
    const char *nome, *url, *usuario, *senha, *dominio;
    std::vector<std::pair<const char*, const char*>> recursos;
  };
  // The position in this array matters: ids[0] to ids[3] are written by index into the Trafegus,
  // PathFind, Ravex and Apisul columns of the parameters, so swapping two entries would point the
  // company at the wrong API. The names matter too, because consoleResource looks an API up by its
  // exact name.
  const Api apis[] = {
      {"Trafegus Cargas", "http://127.0.0.1:8095/trafegus/", "demo", "demo-trafegus", nullptr,
       {{"Authenticate", "login"},
        {"BuscarVeiculo", "veiculo/"},
        {"BuscarMotorista", "motorista/"},
        {"BuscarAjudante", "motorista/"},
        {"BuscarTransportador", "transportador/"},
        {"InserirViagem", "viagem"},
        {"AtualizarViagem", "viagem/efetivar"}}},
      {"PathFind", "http://127.0.0.1:8095/pathfind/", "demo", "8c1f0e4a-demo-pathfind", "4012",
       {{"Authenticate", "login"}, {"confirmarCarregamento", "carregamento"}, {"consultarliberacaoViagem", "liberacao"}}},
      {"Ravex", "http://127.0.0.1:8095/ravex/", "demo", "demo-ravex", nullptr,
       {{"Authenticate", "token"},
        {"obterEstado", "estados?sigla=:sigla&pais=:pais"},
        {"obterCidade", "cidades?estadoId=:estadoId&nome=:nome"}}},
      {"ApisulLog SMP", "http://127.0.0.1:8095/smp/", "demo", "demo-smp", nullptr, {{"SMP", "SMPService"}}},
  };
  int64_t ids[4] = {};
  // The count 4 stands both here and in the size of ids; a fifth API needs both raised, or it
  // would be left out without an error.
  for (int i = 0; i < 4; ++i) {
    const Api& a = apis[i];
    ids[i] = nextval(c, "tavro_mat.sq_integracao_api");
    c.insert("tavro_mat.integracao_api", {{"id_integracao_api", whole(ids[i])},
                                          {"nome", txt(a.nome)},
                                          {"url", txt(a.url)},
                                          {"usuario", txt(a.usuario)},
                                          {"senha", txt(a.senha)},
                                          {"dominio", a.dominio ? txt(a.dominio) : Value::null()}});
    // Some of these paths are starting values. When tripMonitoringRoads runs afterwards,
    // consoleResource finds the same API and name and updates the row instead of adding one:
    // AtualizarViagem goes from viagem/efetivar to viagem/:id_viagem/status.
    for (const auto& [nome, caminho] : a.recursos)
      c.insert("tavro_mat.integracao_recurso", {{"id_integracao_recurso", whole(nextval(c, "tavro_mat.sq_integracao_recurso"))},
                                                {"id_integracao_api", whole(ids[i])},
                                                {"nome_recurso", txt(nome)},
                                                {"stored_procedure", txt(caminho)},
                                                {"frequencia", whole(0)}});
  }
  // This is an update alone, so the company must already have its row in tavro_ven.parametros;
  // without one nothing is switched on and no error follows. The shipper's CNPJ is copied from the
  // company's own record by the subselect.
  c.db.execute("update tavro_ven.parametros set utiliza_monitoramento_viagem = 1, layout_integracao = 'T', "
               "codigo_pgr_padrao = '2241', id_api_carga_trafegus = " + std::to_string(ids[0]) +
               ", id_api_carga_pathfind = " + std::to_string(ids[1]) + ", id_api_ravex = " + std::to_string(ids[2]) +
               ", id_api_apisul = " + std::to_string(ids[3]) +
               ", id_empresa_ravex = '77', id_embarcador_ravex = '910', cnpj_embarcador_trafegus = "
               "(select e.cgc from tavro_fis.empresa e where e.codigo_empresa = " + k + ") where codigo_empresa = " + k);

  // The crew: a driver and an assistant, each with the entity that carries the document.
  auto pessoa = [&](const char* nome, const std::string& cpf) {
    // The key is the highest one plus one, and nvl makes it 1 on an empty table. The insert has to
    // follow before the next call reads the maximum again, or both people would get the same key.
    const int64_t entidade = scalar(c, "select nvl(max(id_entidade), 0) + 1 from tavro_ven.entidade");
    c.insert("tavro_ven.entidade", {{"id_entidade", whole(entidade)}, {"nome", txt(nome)}, {"tipo_entidade", txt("F")},
                                    {"cpf_cnpj", txt(cpf)}});
    // The employee code is what the lambda returns, not the entity id, because the load stores
    // employee codes in codigo_motorista and codigo_entregador. The name is written to both rows.
    const int64_t codigo = scalar(c, "select nvl(max(codigo_funcionario), 0) + 1 from tavro_rh.funcionario");
    c.insert("tavro_rh.funcionario", {{"codigo_funcionario", whole(codigo)}, {"id_entidade", whole(entidade)}, {"nome", txt(nome)}});
    return codigo;
  };
  // Both CPFs satisfy the modulo 11 check: 529982247 gives the digits 2 and 5. A changed number
  // needs its last two digits worked out again if it is to stay valid.
  const int64_t motorista = pessoa("JOAO CARLOS MOTORISTA", "52998224725");
  const int64_t ajudante = pessoa("PEDRO HENRIQUE AJUDANTE", "11144477735");
  const int64_t veiculo = scalar(c, "select nvl(max(id_equipamento), 0) + 1 from tavro_fro.equipamento");
  // The plate is stored here with a blank, while the loads below carry it without one; the firm
  // link between them is codigo_veiculo. tripMonitoringRoads updates this vehicle by the spelling
  // with the blank.
  c.insert("tavro_fro.equipamento", {{"id_equipamento", whole(veiculo)}, {"placa", txt("MTR 2A41")}, {"uf_placa", txt("MS")},
                                     {"descricao", txt("SCANIA R450 BAU FRIGORIFICO")}, {"tipo_rodado", txt("00")}});
  int64_t carrier = scalar(c, "select min(sequencial_transportadora) from tavro_ven.transportadora where "
                             "nvl(utiliza_sistema_monitoramento, 0) = 1");
  // The crew, the vehicle and the API rows are already stored at this point, so without a
  // monitoring carrier they remain and just the loads are left out.
  if (!carrier) return;

  // A load of the crew, one order with its NF-e and approved outgoing invoice per number; the
  // invoices leave from the company's state and go to `destino` (the same state when empty).
  auto carga = [&](const char* descricao, std::initializer_list<int> numeros, const std::string& destino) {
    // Read anew on each call: the first load is inserted before the second asks for its key, which
    // keeps the two apart.
    const int64_t romaneio = scalar(c, "select nvl(max(sequencial_romaneio), 0) + 1 from tavro_ven.romaneio");
    c.insert("tavro_ven.romaneio", {{"sequencial_romaneio", whole(romaneio)},
                                    {"codigo_empresa", whole(company)},
                                    {"data_romaneio", Value::date(c.today)},
                                    {"descricao", txt(descricao)},
                                    {"sequencial_transportadora", whole(carrier)},
                                    {"placa_veiculo", txt("MTR2A41")},
                                    {"codigo_veiculo", whole(veiculo)},
                                    {"codigo_motorista", whole(motorista)},
                                    {"codigo_entregador", whole(ajudante)}});
    // One number serves the whole chain: 7301 becomes the order number, the NF-e number, the
    // outgoing invoice number, ROTA-7301 and POI-7301. The order comes first, then the NF-e that
    // names it, then the invoice that names both.
    for (const int numero : numeros) {
      const std::string rota = "ROTA-" + std::to_string(numero);
      const int64_t pedido = scalar(c, "select nvl(max(sequencial_pedido), 0) + 1 from tavro_ven.pedido");
      c.insert("tavro_ven.pedido", {{"sequencial_pedido", whole(pedido)},
                                    {"codigo_empresa", whole(company)},
                                    {"numero_pedido", whole(numero)},
                                    {"codigo_cliente", c.clients.empty() ? Value::null() : whole(c.clients.front())},
                                    {"data_pedido", Value::date(c.today)},
                                    {"data_emissao", Value::date(c.today)},
                                    {"sequencial_romaneio", whole(romaneio)},
                                    {"rota_monitoramento_id", txt(rota)},
                                    {"rota_monitoramento_poi", txt("POI-" + std::to_string(numero))}});
      // The id is needed twice, as the row's key and as the code inside the access key, so it is
      // drawn before the insert.
      const int64_t nfe = nextval(c, "tavro_nfe.sq_nota_fiscal");
      c.insert("tavro_nfe.nota_fiscal", {{"id_nota_fiscal", whole(nfe)},
                                         {"codigo_empresa", whole(company)},
                                         {"tipo_documento", whole(1)},
                                         {"especie", txt("NFe")},
                                         {"serie", txt("1")},
                                         {"numero_documento", whole(numero)},
                                         {"chave_acesso", txt(accessKey(c, company, c.today, 1, numero, nfe))},
                                         {"data_emissao", Value::date(c.today)},
                                         {"data_saida_entrada", Value::date(c.today)},
                                         {"nome_dest", txt("Frigorífico Paulista Ltda")},
                                         {"valor_total", Value::number(18350.40)},
                                         {"situacao", txt("D")},
                                         {"forma_emissao", whole(1)},
                                         {"emitente", whole(0)},
                                         {"origem", txt("RO")},
                                         {"sequencial_romaneio", whole(romaneio)},
                                         {"sequencial_pedido", whole(pedido)},
                                         {"versao_xml_nfe", txt("4.00")},
                                         {"usuario_criacao", txt("MSOUZA")},
                                         {"data_criacao", Value::date(c.today)}});
      // The invoice repeats the load, the order, the customer and the 18350.40 of its NF-e, so a
      // reader gets the same answer from either row. The customer is null when the demo has no
      // clients.
      c.insert("tavro_mat.nota_saida",
               {{"sequencial_nota_saida", whole(scalar(c, "select nvl(max(sequencial_nota_saida), 0) + 1 from tavro_mat.nota_saida"))},
                {"codigo_empresa", whole(company)},
                {"nota_saida", whole(numero)},
                {"sequencial_pedido", whole(pedido)},
                {"id_nota_fiscal", whole(nfe)},
                {"codigo_cliente", c.clients.empty() ? Value::null() : whole(c.clients.front())},
                {"situacao", txt("I")},
                {"valor_total", Value::number(18350.40)},
                {"sequencial_romaneio", whole(romaneio)}});
    }
    // This runs after the loop so that one update reaches all invoices of the load. An empty
    // destino puts the company's own state in both columns; "SP" leaves uf as it is and sets
    // uf_dest to 'SP'.
    const std::string uf = "(select e.uf from tavro_fis.empresa e where e.codigo_empresa = " + k + ")";
    c.db.execute("update tavro_mat.nota_saida set uf = " + uf + ", uf_dest = " + (destino.empty() ? uf : "'" + destino + "'") +
                 " where sequencial_romaneio = " + std::to_string(romaneio));
  };
  // tripMonitoringRoads compares this description for equality, so the longer one of the next load
  // does not match it.
  carga("Carga monitorada Trafegus", {7301, 7302}, "");
  // The same crew takes one invoice to another state: a trip of type 2.
  carga("Carga monitorada Trafegus interestadual", {7311}, "SP");
}

}  // namespace suite::database::demo
