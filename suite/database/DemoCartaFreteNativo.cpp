// Demo rows of the components company's subcontracted trip 7701 (ids from 770001): CT-e 123 of
// series 1 whose freight letter was never printed, one printed before, one with the trip order's CIOT, one whose subcontractor is the company's own fleet,
// one still in typing; three open refuelling orders of the trip; a user allowed second copies;
// the company's phone.
#include <string>

#include "suite/database/DemoAreas.h"
#include "suite/database/DemoValues_p.h"

namespace suite::database::demo {

namespace {
using sqlengine::Value;
}  // namespace

// Builds trip 7701 from CT-e 731001, taking company, parties and route from it, and writes five
// subcontracted CT-e whose letters each show a different case. After the loop come the rows that
// belong to single letters or to the trip: a second driver, a past print, a user for second copies
// and the refuelling orders. The outside carrier is looked up by the name that freightLetters
// stores, so that function has to run first. Each early return stands before the first write, so a
// missing prerequisite leaves no half-built set behind.
void freightLettersComponents(Context& c) {
  // The common tail of the queries below. Each puts its own select list in front, so they all read
  // the same CT-e row.
  const std::string modelo = "from tavro_fis.cte where id_cte = 731001";
  // Counting separates a missing CT-e from one whose columns are merely null.
  if (scalar(c, "select count(*) " + modelo) == 0) return;
  const int64_t empresa = scalar(c, "select codigo_empresa " + modelo);
  // The trip and its CT-e all carry the company code, so without one there is nothing to build.
  if (!empresa) return;
  // The CT-e of the components company name no issuer: its own entity (the company's CNPJ) issues.
  const int64_t emitente = scalar(c, "select min(e.id_entidade) from tavro_ven.entidade e, tavro_fis.empresa m "
                                      "where m.codigo_empresa = " + std::to_string(empresa) +
                                      " and tavro.so_numero(e.cpf_cnpj) = tavro.so_numero(m.cgc)");
  // Parties and category are copied from the source CT-e, so the new ones point at rows already in
  // use.
  const int64_t remetente = scalar(c, "select id_remetente " + modelo);
  const int64_t destinatario = scalar(c, "select id_destinatario " + modelo);
  const int64_t categoria = scalar(c, "select id_categoria_cte " + modelo);
  // The two states are text, hence texto here where the ids go through scalar.
  const std::string ufIni = texto(c, "select uf_inicio " + modelo), ufFim = texto(c, "select uf_fim " + modelo);
  // Read from the entity and not from the company, so the trip gets the number as the entity row
  // formats it.
  const std::string cnpj = texto(c, "select cpf_cnpj from tavro_ven.entidade where id_entidade = " + std::to_string(emitente));
  // The outside carrier of the document server's letters, already a supplier.
  const int64_t carreteiro = scalar(c, "select min(id_entidade) from tavro_mat.fornecedor "
                                        "where razao_social = 'Transportes Rodovia Azul Ltda'");
  // The last check before writing starts. Moving it below the inserts could leave a trip without
  // letters.
  if (!carreteiro) return;
  // The company's own fleet: its own entity registered as a carrier.
  const int64_t frota = emitente;
  // This carrier row shares its entity with the issuer of the CT-e. The letter of 770004 names
  // that entity, so its subcontractor equals id_emitente, and this row is what makes the entity a
  // carrier.
  c.insert("tavro_ven.transportadora", {{"sequencial_transportadora", whole(770001)},
                                        {"id_entidade", whole(frota)},
                                        {"razao_social", txt("Frota Própria Boi Dourado")}});

  // The company's phone, which its refuelling orders and DANFE headers print.
  c.db.execute("update tavro_fis.empresa set telefone = '(67) 3521-4400' where telefone is null and codigo_empresa = " +
               std::to_string(empresa));
  // The trip goes in before the CT-e, orders and driver that carry number 7701.
  c.insert("tavro_fis.cte_viagem", {{"id_cte_viagem", whole(7701)}, {"codigo_empresa", whole(empresa)},
                                    {"cpf_cnpj_emitente", txt(cnpj)}, {"data_viagem", Value::date(c.today - 1)}});
  // Only what varies between the letters is kept here. frotaPropria picks the subcontractor, and a
  // null ciot means an order without registration; insurance, SEST and IRRF are set in the loop.
  struct Carta {
    int64_t cte, numero;
    const char* situacao;
    const char* ciot;
    bool frotaPropria;
    double total, adiantamento, pedagio, inss;
  };
  // Where a letter has inss, it is 2.2 percent of total: 2800.00 gives 61.60 and 4200.00 gives
  // 92.40. The own-fleet row has no advance, toll or INSS. The values are typed in, so a changed
  // total needs its inss changed too.
  const Carta kCartas[] = {{770001, 123, "A", nullptr, false, 2800.00, 800.00, 60.00, 61.60},
                           {770002, 7702, "A", nullptr, false, 3100.00, 1000.00, 75.00, 68.20},
                           {770003, 7703, "A", "998877665544", false, 4200.00, 1200.00, 110.00, 92.40},
                           {770004, 7704, "A", nullptr, true, 1900.00, 0.00, 0.00, 0.00},
                           {770005, 7705, "D", nullptr, false, 2500.00, 500.00, 40.00, 55.00}};
  for (const Carta& k : kCartas) {
    // The code below cuts suffixes from this text and counts on six-digit ids: for 770001,
    // substr(3) is "001" and substr(4) is "01".
    const std::string n = std::to_string(k.cte);
    // The conversion to std::string makes this compare text; two char pointers would compare
    // addresses. The flag decides access key, protocol and authorisation date together, so the
    // CT-e in state D has none of the three.
    const bool autorizado = std::string(k.situacao) == "A";
    // The service price is the total times 1.3, so 2800.00 becomes 3640.00. In the access key, the
    // remainder plus 10000 always has five digits: 123 gives 10123 and 7702 gives 17702. With 30
    // digits before it, seven after it and the last two of the id, the key keeps its 44 digits
    // even for the short number.
    c.insert("tavro_fis.cte", {{"id_cte", whole(k.cte)},
                               {"codigo_empresa", whole(empresa)},
                               {"numero_documento", whole(k.numero)},
                               {"serie", txt("1")},
                               {"modelo", txt("57")},
                               {"situacao", txt(k.situacao)},
                               {"fechado", whole(1)},
                               {"versao_modal", txt("4.00")},
                               {"tipo_cte", whole(0)},
                               {"tipo_servico", whole(1)},
                               {"data_emissao", Value::date(c.today - 1)},
                               {"forma_emissao", whole(1)},
                               {"tomador_papel", whole(0)},
                               {"id_remetente", whole(remetente)},
                               {"id_destinatario", whole(destinatario)},
                               {"id_emitente", whole(emitente)},
                               {"id_categoria_cte", whole(categoria)},
                               {"uf_inicio", txt(ufIni)},
                               {"uf_fim", txt(ufFim)},
                               {"produto_predominante", txt("CARNE BOVINA CONGELADA")},
                               {"valor_prestacao_servico_total", num(k.total * 1.3)},
                               {"valor_carga", num(74300.00)},
                               {"observacoes_gerais", txt("Entrega agendada.")},
                               {"chave_acesso", autorizado ? txt("502612692601540001195700100000" + std::to_string(k.numero % 10000 + 10000) +
                                                                 "1007700" + n.substr(4))
                                                           : Value::null()},
                               {"numero_protocolo", autorizado ? txt("150260077" + n.substr(3)) : Value::null()},
                               {"data_autorizacao", autorizado ? Value::date(c.today - 1) : Value::null()},
                               {"id_cte_viagem", whole(7701)},
                               {"id_cte_viagem_pedido", whole(k.cte + 100)}});
    // The order's key is the CT-e id plus 100, 770101 for the first. The CT-e row above uses the
    // same sum, so both have to change together.
    c.insert("tavro_fis.cte_viagem_pedido", {{"id_cte_viagem_pedido", whole(k.cte + 100)},
                                             {"id_cte_viagem", whole(7701)},
                                             {"id_cte", whole(k.cte)},
                                             {"registro_ciot", k.ciot ? txt(k.ciot) : Value::null()}});
    // The letter takes the CT-e id as its own number. SEST is half the INSS, so 61.60 gives 30.80
    // and the own-fleet letter gets zero. id_subcontratado holds an entity id in both cases, the
    // company's own or the outside carrier's.
    c.insert("tavro_fis.cte_carta_frete", {{"sequencial_carta_frete", whole(k.cte)},
                                           {"id_cte", whole(k.cte)},
                                           {"id_subcontratado", whole(k.frotaPropria ? frota : carreteiro)},
                                           {"total_subcontratacao", num(k.total)},
                                           {"valor_subcontratacao", num(k.total)},
                                           {"subcontratado_adiantamento", num(k.adiantamento)},
                                           {"carta_frete_seguro_valor", num(20.00)},
                                           {"carta_frete_pedagio_valor", num(k.pedagio)},
                                           {"valor_inss", num(k.inss)},
                                           {"valor_sest_senat", num(k.inss / 2)},
                                           {"valor_irrf", num(0)},
                                           {"quantidade_entregue", num(21000)},
                                           {"percentual_tolerancia", num(0.25)},
                                           {"tipo_tolerancia", txt("Peso")}});
    // Fills in the CT-e's link to its letter, which did not exist when the CT-e was inserted. The
    // same n serves twice because letter and CT-e share their number.
    c.db.execute("update tavro_fis.cte set sequencial_carta_frete = " + n + " where id_cte = " + n);
    // The key equals the CT-e id, which leaves room for one driver per CT-e. The extra driver
    // after the loop therefore uses 770013, outside the range 770001 to 770005.
    c.insert("tavro_fis.cte_motorista", {{"id_cte_motorista", whole(k.cte)},
                                         {"id_cte", whole(k.cte)},
                                         {"nome", txt("Gilmar Ferreira Lopes")},
                                         {"cpf", txt("111.444.777-35")}});
    // The refuelling orders below repeat this plate; keep the two equal so that they stay orders
    // for the trip's vehicle.
    c.insert("tavro_fis.cte_veiculo", {{"id_cte_veiculo", whole(k.cte)},
                                       {"id_cte", whole(k.cte)},
                                       {"codigo_equipamento", txt("7701")},
                                       {"placa", txt("RTA7B01")},
                                       {"uf", txt("MS")}});
    // Adding 77000 keeps the numbers distinct: CT-e 123 transports NF-e 77123, and 7702 transports
    // 84702.
    c.insert("tavro_fis.cte_documento", {{"id_cte_documento", whole(k.cte)},
                                         {"id_cte", whole(k.cte)},
                                         {"modelo_documento", whole(55)},
                                         {"numero_documento", whole(k.numero + 77000)},
                                         {"valor_total", num(37150.00)}});
  }
  // The CIOT letter's trip leaves with two drivers on its CT-e: one letter row each.
  c.insert("tavro_fis.cte_motorista", {{"id_cte_motorista", whole(770013)},
                                       {"id_cte", whole(770003)},
                                       {"nome", txt("Osmar Duarte Silva")},
                                       {"cpf", txt("390.533.447-05")}});
  // The letter printed before, by the stores' supervisor.
  c.insert("tavro_fis.cte_carta_frete_emissao", {{"id_cte_carta_frete_emissao", whole(scalar(c,
                                                      "select tavro_fis.sq_cte_carta_frete_emissao.nextval from dual"))},
                                                  {"id_cte_carta_frete", whole(770002)},
                                                  {"usuario", txt("MSOUZA")},
                                                  {"data", Value::date(c.today - 1)}});
  // Who may issue second copies.
  c.db.execute("insert into tavro_fis.parametros_usuario_2via (usuario) select 'MSOUZA' from dual "
               "where not exists (select 1 from tavro_fis.parametros_usuario_2via where usuario = 'MSOUZA')");

  // Three open orders of the trip, at the route's stations; the trip's first driver.
  c.insert("tavro_fis.cte_viagem_motorista", {{"id_cte_viagem_motorista", whole(770001)},
                                              {"id_cte_viagem", whole(7701)},
                                              {"nome", txt("Gilmar Ferreira Lopes")},
                                              {"cpf", txt("11144477735")}});
  // With no matching supplier the orders are still written, with a null station.
  const int64_t posto = scalar(c, "select min(codigo_fornecedor) from tavro_mat.fornecedor where razao_social like 'Auto Posto%'");
  // Looking up a known code with min yields 84001 only if that employee exists, so the orders
  // never name a manager who is not there.
  const int64_t gerente = scalar(c, "select min(codigo_funcionario) from tavro_rh.funcionario where codigo_funcionario = 84001");
  // Any fuel will do, so the lowest code is taken; with an empty table the column stays null.
  const int64_t combustivel = scalar(c, "select min(codigo_combustivel) from tavro_fro.combustivel");
  // When tanque is true the order asks for a full tank and litros is ignored; otherwise litros is
  // the quantity ordered.
  struct Ordem {
    int64_t codigo;
    bool tanque;
    double litros;
  };
  // Order 7701 stores completar_tanque 1 and null litres, so its 0 is never written; 7702 and 7703
  // store 0 with 280 and 150.5 litres. Row keys come from the sequence, so later rows numbered
  // from it do not collide with these, while the order codes are fixed.
  for (const Ordem& o : {Ordem{7701, true, 0}, Ordem{7702, false, 280}, Ordem{7703, false, 150.5}})
    c.insert("tavro_fis.cte_viagem_abastecimento",
             {{"id_cte_viagem_abastecimento", whole(scalar(c, "select tavro_fis.sq_cte_viagem_abastecimento.nextval from dual"))},
              {"id_cte_viagem", whole(7701)},
              {"codigo_ordem_abastecimento", whole(o.codigo)},
              {"data_ordem", Value::date(c.today - 1)},
              {"codigo_fornecedor", posto ? whole(posto) : Value::null()},
              {"codigo_combustivel", combustivel ? whole(combustivel) : Value::null()},
              {"placa_veiculo", txt("RTA7B01")},
              {"completar_tanque", whole(o.tanque ? 1 : 0)},
              {"quantidade_litros", o.tanque ? Value::null() : num(o.litros)},
              {"codigo_funcionario_gerente", gerente ? whole(gerente) : Value::null()},
              {"cancelado", whole(0)}});
}

}  // namespace suite::database::demo
