// Demo rows of the document-server company's CT-e trips as its trip page works them: the fuel
// stations (suppliers of the company) and fuels, the trip's drivers, and fuel orders that fill
// the tank or ask for litres, one cancelled and one already on the station's invoice; the fuel
// orders of the freight-letter trip 6201 as well; a trip of a manual-document CT-e, whose
// orders are not printed. Trip 8401's two CT-e, just invoiced (in typing, each with its open
// receivable title), carry the two NF-e of load 84010, which has an MDF-e; trip 8402 is
// subcontracted, its four CT-e with freight letters in each case the letter print tells apart.
#include <string>

#include "suite/database/DemoAreas.h"
#include "suite/database/DemoValues_p.h"
#include "suite/database/DemoData.h"

namespace suite::database::demo {

namespace {
using sqlengine::Value;

// A supplier of its own entity in the town named.
int64_t fornecedor(Context& c, const char* nome, const char* cidade, const char* uf) {
  // The town is matched by description alone, so when two states share a name the lowest id wins
  // whatever uf says. A result of zero counts as not found, and both rows below then store a null
  // town.
  const int64_t idCidade = scalar(c, std::string("select min(id_cidade) from tavro_fin.cidade where descricao = '") + cidade + "'");
  // Ids are the highest plus one, with nvl giving 1 on an empty table. The insert must come before
  // the next call, or two suppliers would get the same id.
  const int64_t entidade = scalar(c, "select nvl(max(id_entidade), 0) + 1 from tavro_ven.entidade");
  // Drawn once and kept, because the entity and the supplier row have to show the same tax id.
  const std::string cnpj = formatCnpj(c.newCnpj());
  c.insert("tavro_ven.entidade", {{"id_entidade", whole(entidade)},
                                  {"codigo_entidade", whole(entidade)},
                                  {"nome", txt(nome)},
                                  {"tipo_entidade", txt("J")},
                                  {"cpf_cnpj", txt(cnpj)},
                                  {"id_cidade", idCidade ? whole(idCidade) : Value::null()},
                                  {"uf", txt(uf)},
                                  {"ativa", whole(1)}});
  // The supplier is numbered apart from the entity, so codigo and entidade may differ; the row
  // below ties them through id_entidade.
  const int64_t codigo = scalar(c, "select nvl(max(codigo_fornecedor), 0) + 1 from tavro_mat.fornecedor");
  c.insert("tavro_mat.fornecedor", {{"codigo_fornecedor", whole(codigo)},
                                    {"id_entidade", whole(entidade)},
                                    {"razao_social", txt(nome)},
                                    {"cgc", txt(cnpj)},
                                    {"uf", txt(uf)},
                                    {"id_cidade", idCidade ? whole(idCidade) : Value::null()}});
  // Callers get the supplier code, not the entity id, since the fuel orders refer to a station by
  // codigo_fornecedor.
  return codigo;
}

// What varies from one fuel order to the next; manager, plate and invoice are passed to ordem
// apart. The rows of kOrdens fill it by position, so a field moved here silently changes their
// meaning.
struct Ordem {
  int64_t viagem, codigo;
  int64_t posto;
  // Code of a row in tavro_fro.combustivel, counted from 1: 3 is the third name of kCombustiveis,
  // ARLA 32.
  int combustivel;
  // Decides whether litros counts: when true the quantity is stored as null, and the 0 written in
  // the table is just a filler.
  bool tanque;
  double litros;
  // faturada takes effect only when an entry invoice was found; cancelada is stored as 1 or 0 in
  // any case.
  bool cancelada, faturada;
};

// Writes one order, dated yesterday. notaPosto may be zero, meaning no invoice to point to, and
// then even an order marked faturada is stored without one.
void ordem(Context& c, const Ordem& o, int64_t gerente, const std::string& placa, int64_t notaPosto) {
  // The key comes from the table's sequence, while the order code is the fixed number of the
  // caller's table. Order 1002 stores completar_tanque 0 and 350 litres; order 1001 stores 1 and
  // null litres.
  c.insert("tavro_fis.cte_viagem_abastecimento",
           {{"id_cte_viagem_abastecimento", whole(scalar(c, "select tavro_fis.sq_cte_viagem_abastecimento.nextval from dual"))},
            {"id_cte_viagem", whole(o.viagem)},
            {"codigo_ordem_abastecimento", whole(o.codigo)},
            {"data_ordem", Value::date(c.today - 1)},
            {"codigo_fornecedor", whole(o.posto)},
            {"codigo_combustivel", whole(o.combustivel)},
            {"placa_veiculo", txt(placa)},
            {"completar_tanque", whole(o.tanque ? 1 : 0)},
            {"quantidade_litros", o.tanque ? Value::null() : num(o.litros)},
            {"codigo_funcionario_gerente", whole(gerente)},
            {"cancelado", whole(o.cancelada ? 1 : 0)},
            {"sequencial_nota_entrada", o.faturada && notaPosto ? whole(notaPosto) : Value::null()}});
}
}  // namespace

// Both early returns come before the first insert, so the rows are either attempted in full or not
// at all. Parents go in before the rows that carry their ids: stations before orders, trips before
// CT-e, NF-e before exit notes. Most ids are fixed numbers, so a second run over the same data
// would repeat them.
void cteTrips(Context& c) {
  // Several companies may have mensageiro 'M'; the order by makes the lowest company code the one
  // used, the same on each run.
  auto cur = c.db.query(
      "select p.codigo_empresa, e.cgc from tavro_nfe.parametros p, tavro_fis.empresa e "
      "where e.codigo_empresa = p.codigo_empresa and p.mensageiro = 'M' order by p.codigo_empresa");
  // With no such company there is nobody to own the trips, so nothing is written.
  if (!cur->next()) return;
  const int64_t empresa = cur->value(0).asInt();
  const std::string cgc = cur->value(1).asText();
  // The code and tax id have been copied out by now, so the cursor can be let go before the
  // queries that follow.
  cur.reset();
  // CT-e 83112 is the pattern for the new ones: its parties, category and states are read below.
  // Without it those columns would have nothing to take.
  if (scalar(c, "select count(*) from tavro_fis.cte where id_cte = 83112") == 0) return;
  // The shared tail of the selects below, which keeps all these values coming from the same CT-e.
  const std::string modelo = "from tavro_fis.cte where id_cte = 83112";
  const int64_t emitente = scalar(c, "select id_emitente " + modelo);
  const int64_t remetente = scalar(c, "select id_remetente " + modelo);
  const int64_t destinatario = scalar(c, "select id_destinatario " + modelo);
  const int64_t categoria = scalar(c, "select id_categoria_cte " + modelo);
  // This category comes from another CT-e, 83115, and goes to 840301 alone. It is what sets trip
  // 8403 apart, as that CT-e takes its parties and states from 83112 like the rest.
  const int64_t manual = scalar(c, "select id_categoria_cte from tavro_fis.cte where id_cte = 83115");
  const std::string ufIni = texto(c, "select uf_inicio " + modelo), ufFim = texto(c, "select uf_fim " + modelo);

  // Fuels and the stations of the route.
  const char* const kCombustiveis[] = {"ÓLEO DIESEL S10", "ÓLEO DIESEL S500", "ARLA 32"};
  // The code is the position plus one, giving 1 to 3. The orders below name fuels by these codes,
  // so a new fuel belongs at the end of the array.
  for (int i = 0; i < 3; ++i)
    c.insert("tavro_fro.combustivel", {{"codigo_combustivel", whole(i + 1)}, {"descricao", txt(kCombustiveis[i])}});
  // The stations come first because their codes, known only after the insert, go into kOrdens.
  const int64_t posto1 = fornecedor(c, "Auto Posto Rodovia 163 Ltda", "Campo Grande", "MS");
  const int64_t posto2 = fornecedor(c, "Posto Chapadão Combustíveis Ltda", "Rondonópolis", "MT");
  // Who authorises the orders.
  const int64_t gerente = 84001;
  // The orders below store this code as the manager, so the employee is added ahead of them.
  c.insert("tavro_rh.funcionario", {{"codigo_funcionario", whole(gerente)}, {"nome", txt("Rogério Almeida Fontes")}});
  // The station's invoice an order is already on.
  const int64_t notaPosto = scalar(c, "select min(sequencial_nota_entrada) from tavro_mat.nota_entrada where codigo_fornecedor is not null");

  // The trip of two CT-e just invoiced, with its two drivers.
  struct Cte {
    // Filled by position: id is the key other rows refer to, numero is the document number and
    // also sets the service value below.
    int64_t id, numero, viagem, categoria;
    const char* situacao;
  };
  // The trip starts without its load; sequencial_romaneio is set by an update further down, once
  // the load's notes are in.
  c.insert("tavro_fis.cte_viagem", {{"id_cte_viagem", whole(8401)},
                                    {"codigo_empresa", whole(empresa)},
                                    {"cpf_cnpj_emitente", txt(cgc)},
                                    {"data_viagem", Value::date(c.today - 1)}});
  // Trip 8403 gets one CT-e and one fuel order, but no driver and no load.
  c.insert("tavro_fis.cte_viagem", {{"id_cte_viagem", whole(8403)},
                                    {"codigo_empresa", whole(empresa)},
                                    {"cpf_cnpj_emitente", txt(cgc)},
                                    {"data_viagem", Value::date(c.today - 1)}});
  const Cte kCtes[] = {{840101, 8411, 8401, categoria, "D"}, {840102, 8412, 8401, categoria, "D"},
                       {840301, 8431, 8403, manual, "D"}};
  for (const Cte& k : kCtes) {
    // The service value follows from the number: 8411 gives 2400.00, 8412 gives 2550.00 and 8431
    // gives 2400 + 20 * 150 = 5400.00. The first two must stay equal to the receivable titles
    // written below.
    c.insert("tavro_fis.cte", {{"id_cte", whole(k.id)},
                               {"codigo_empresa", whole(empresa)},
                               {"numero_documento", whole(k.numero)},
                               {"serie", txt("1")},
                               {"modelo", txt("57")},
                               {"situacao", txt(k.situacao)},
                               {"fechado", whole(1)},
                               {"versao_modal", txt("3.00")},
                               {"tipo_cte", whole(0)},
                               {"tipo_servico", whole(0)},
                               {"data_emissao", Value::date(c.today - 1)},
                               {"forma_emissao", whole(1)},
                               {"tomador_papel", whole(0)},
                               {"id_remetente", whole(remetente)},
                               {"id_destinatario", whole(destinatario)},
                               {"id_emitente", whole(emitente)},
                               {"id_categoria_cte", whole(k.categoria)},
                               {"uf_inicio", txt(ufIni)},
                               {"uf_fim", txt(ufFim)},
                               {"produto_predominante", txt("CARNE BOVINA RESFRIADA")},
                               {"valor_prestacao_servico_total", num(2400.00 + double(k.numero - 8411) * 150)},
                               {"valor_carga", num(64800.00)},
                               {"id_cte_viagem", whole(k.viagem)}});
  }
  // Counts the driver rows, 84001 and 84002. The manager has the same number, but in another
  // table, so they don't clash.
  int64_t motorista = 84001;
  for (const char* nome : {"Osvaldo Pereira Lima", "Mário Souza Brandão"})
    c.insert("tavro_fis.cte_viagem_motorista", {{"id_cte_viagem_motorista", whole(motorista++)},
                                                {"id_cte_viagem", whole(8401)},
                                                {"nome", txt(nome)},
                                                {"cpf", txt(c.newCpf())}});
  // Trip 6201 is not inserted by this function, which only adds a driver and two orders to it. The
  // id 84101 stays clear of the counter above.
  c.insert("tavro_fis.cte_viagem_motorista", {{"id_cte_viagem_motorista", whole(84101)},
                                              {"id_cte_viagem", whole(6201)},
                                              {"nome", txt("Valdir Antunes Rocha")},
                                              {"cpf", txt("52998224725")}});

  // The orders: the tank filled, litres, one cancelled, one on the station's invoice; two on
  // the freight-letter trip; one of the manual CT-e's trip.
  const Ordem kOrdens[] = {
      {8401, 1001, posto1, 1, true, 0, false, false},   {8401, 1002, posto2, 1, false, 350, false, false},
      {8401, 1003, posto2, 2, false, 200, true, false}, {8401, 1004, posto1, 1, false, 180, false, true},
      {8401, 1005, posto2, 3, false, 40.5, false, false}, {6201, 6211, posto1, 1, true, 0, false, false},
      {6201, 6212, posto2, 2, false, 420, false, false}, {8403, 8431, posto1, 1, true, 0, false, false},
  };
  // The plate depends on the trip alone. The invoice is handed to each order, but ordem uses it
  // just for 1004, the one row with faturada set.
  for (const Ordem& o : kOrdens) ordem(c, o, gerente, o.viagem == 6201 ? "QAZ4E21" : "RCV2B84", notaPosto);

  // The load whose two NF-e travel in trip 8401, one on each CT-e's trip order, and its MDF-e.
  const int64_t romaneio = 84010;
  // The buyer of the NF-e is the recipient of the CT-e, so the name is read from that same entity
  // and both documents agree.
  const std::string cliente = texto(c, "select nome from tavro_ven.entidade where id_entidade = " + std::to_string(destinatario));
  // One pass builds the whole chain for one CT-e: NF-e, exit note, trip order, title and links.
  // For i = 1 that is NF-e 840502 with number 84052, trip order 840112, CT-e 840102 and title
  // CTE8412-1.
  for (int i = 0; i < 2; ++i) {
    // nota and saida share a number but are keys of different tables; keep them apart when
    // changing either.
    const int64_t nota = 840501 + i, saida = 840501 + i, pedido = 840111 + i;
    // Two NF-e of 32400.00 add up to 64800.00, the valor_carga given to the CT-e of trip 8401.
    c.insert("tavro_nfe.nota_fiscal", {{"id_nota_fiscal", whole(nota)},
                                       {"codigo_empresa", whole(empresa)},
                                       {"numero_documento", whole(84051 + i)},
                                       {"serie", txt("1")},
                                       {"especie", txt("NFe")},
                                       {"situacao", txt("A")},
                                       {"tipo_documento", whole(1)},
                                       {"forma_emissao", whole(1)},
                                       {"sequencial_romaneio", whole(romaneio)},
                                       {"id_entidade_dest", whole(destinatario)},
                                       {"nome_dest", txt(cliente)},
                                       {"data_emissao", Value::date(c.today - 1)},
                                       {"data_saida_entrada", Value::date(c.today - 1)},
                                       {"valor_total", num(32400.00)}});
    // The exit note is the bridge between the two sides: it points to the NF-e, and the trip order
    // below points to the exit note.
    c.insert("tavro_mat.nota_saida", {{"sequencial_nota_saida", whole(saida)},
                                      {"id_nota_fiscal", whole(nota)},
                                      {"codigo_empresa", whole(empresa)},
                                      {"sequencial_romaneio", whole(romaneio)}});
    c.insert("tavro_fis.cte_viagem_pedido", {{"id_cte_viagem_pedido", whole(pedido)},
                                             {"id_cte_viagem", whole(8401)},
                                             {"sequencial_nota_saida", whole(saida)},
                                             {"id_cte", whole(840101 + i)}});
    // The CT-e was inserted before its trip order and NF-e existed, so the links back to them are
    // filled in here. The order already names the CT-e, which makes the link readable from both
    // ends.
    c.db.execute("update tavro_fis.cte set id_cte_viagem_pedido = " + std::to_string(pedido) + ", id_nota_fiscal = " +
                 std::to_string(nota) + " where id_cte = " + std::to_string(840101 + i));
    // The receivable title the invoicing made for the CT-e, nothing received yet.
    const int64_t titulo = scalar(c, "select nvl(max(sequencial_titulo_receber), 0) + 1 from tavro_fin.titulo_receber");
    // The amount repeats the CT-e's service value, 2400.00 and then 2550.00. Issued yesterday and
    // due in 29 days, the title runs for 30 days.
    c.insert("tavro_fin.titulo_receber", {{"sequencial_titulo_receber", whole(titulo)},
                                          {"codigo_empresa", whole(empresa)},
                                          {"numero_titulo", txt("CTE" + std::to_string(8411 + i) + "-1")},
                                          {"valor", num(2400.00 + 150 * i)},
                                          {"data_emissao", Value::date(c.today - 1)},
                                          {"data_vencimento", Value::date(c.today + 29)}});
    // The title is tied to its CT-e by this row alone, as the title itself holds the CT-e's number
    // only as text.
    c.insert("tavro_fis.cte_titulo_receber",
             {{"id_cte_titulo_receber", whole(scalar(c, "select tavro_fis.sq_cte_titulo_receber.nextval from dual"))},
              {"id_cte", whole(840101 + i)},
              {"sequencial_titulo_receber", whole(titulo)}});
  }
  // The trip now carries the same load number as the NF-e, the exit notes and the MDF-e.
  c.db.execute("update tavro_fis.cte_viagem set sequencial_romaneio = " + std::to_string(romaneio) +
               " where id_cte_viagem = 8401");
  // The MDF-e names both the load and the trip, so it can be reached from either.
  c.insert("tavro_fis.mdfe", {{"id_mdfe", whole(840601)},
                              {"codigo_empresa", whole(empresa)},
                              {"numero_mdfe", whole(8461)},
                              {"serie", txt("1")},
                              {"situacao_mdfe", txt("D")},
                              {"situacao_fechamento", txt("F")},
                              {"emitente_cnpj", txt(cgc)},
                              {"forma_emissao", whole(1)},
                              {"sequencial_romaneio", whole(romaneio)},
                              {"id_cte_viagem", whole(8401)},
                              {"data_emissao", Value::date(c.today - 1)}});

  // A subcontracted trip whose CT-e carry freight letters: one printed before, one to the
  // company's own fleet, one in contingency not yet authorised, one not authorised in normal
  // emission.
  c.insert("tavro_fis.cte_viagem", {{"id_cte_viagem", whole(8402)},
                                    {"codigo_empresa", whole(empresa)},
                                    {"cpf_cnpj_emitente", txt(cgc)},
                                    {"subcontratacao", whole(1)},
                                    {"data_viagem", Value::date(c.today - 1)}});
  const int64_t carreteiro = scalar(c, "select min(id_entidade) from tavro_ven.entidade where nome = 'Transportes Rodovia Azul Ltda'");
  // The company's own fleet: a carrier with the company's tax id.
  int64_t frota = scalar(c, "select min(t.id_entidade) from tavro_ven.transportadora t, tavro_ven.entidade e "
                             "where e.id_entidade = t.id_entidade and e.cpf_cnpj = '" + cgc + "'");
  // Zero means no carrier has the company's tax id. The issuer of the CT-e is then registered as
  // one, so letter 8422 ends up with the same entity as issuer and subcontractor.
  if (!frota) {
    frota = emitente;
    c.insert("tavro_ven.transportadora", {{"sequencial_transportadora", whole(84001)},
                                          {"id_entidade", whole(frota)},
                                          {"razao_social", txt(texto(c, "select nome from tavro_ven.entidade where id_entidade = " +
                                                                            std::to_string(frota)))}});
  }
  struct Carta {
    // numero does several jobs: it is the CT-e's document number, the key of its freight letter
    // and, for a printed one, the key of the print record.
    int64_t cte, numero;
    const char* situacao;
    int forma;
    int64_t subcontratado;
    bool impressa;
  };
  // The last two rows differ, apart from their numbers, only in forma, 5 against 1. That single
  // column separates the contingency case from the normal one.
  const Carta kCartas[] = {{840201, 8421, "A", 1, carreteiro, true},
                           {840202, 8422, "A", 1, frota, false},
                           {840203, 8423, "D", 5, carreteiro, false},
                           {840204, 8424, "D", 1, carreteiro, false}};
  for (const Carta& k : kCartas) {
    // The std::string is needed: comparing the two char pointers directly would compare addresses,
    // not letters.
    const bool autorizado = std::string(k.situacao) == "A";
    // Protocol and authorisation date go together, both set or both null. For 8421 the protocol is
    // 1502600008421. The CT-e names its letter through sequencial_carta_frete, and the letter
    // inserted next names the CT-e back.
    c.insert("tavro_fis.cte", {{"id_cte", whole(k.cte)},
                               {"codigo_empresa", whole(empresa)},
                               {"numero_documento", whole(k.numero)},
                               {"serie", txt("1")},
                               {"modelo", txt("57")},
                               {"situacao", txt(k.situacao)},
                               {"fechado", whole(1)},
                               {"versao_modal", txt("3.00")},
                               {"tipo_cte", whole(0)},
                               {"tipo_servico", whole(1)},
                               {"data_emissao", Value::date(c.today - 1)},
                               {"forma_emissao", whole(k.forma)},
                               {"tomador_papel", whole(0)},
                               {"id_remetente", whole(remetente)},
                               {"id_destinatario", whole(destinatario)},
                               {"id_emitente", whole(emitente)},
                               {"id_categoria_cte", whole(categoria)},
                               {"uf_inicio", txt(ufIni)},
                               {"uf_fim", txt(ufFim)},
                               {"produto_predominante", txt("CARNE BOVINA CONGELADA")},
                               {"valor_prestacao_servico_total", num(3100.00)},
                               {"valor_carga", num(71200.00)},
                               {"numero_protocolo", autorizado ? txt("150260000" + std::to_string(k.numero)) : Value::null()},
                               {"data_autorizacao", autorizado ? Value::date(c.today - 1) : Value::null()},
                               {"id_cte_viagem", whole(8402)},
                               {"sequencial_carta_frete", whole(k.numero)}});
    // The amounts are written out, not worked out here: whoever changes the 2600.00 must also
    // adjust the advance and the withheld taxes. The subcontracted total stays below the 3100.00
    // charged on the CT-e.
    c.insert("tavro_fis.cte_carta_frete", {{"sequencial_carta_frete", whole(k.numero)},
                                           {"id_cte", whole(k.cte)},
                                           {"id_subcontratado", whole(k.subcontratado)},
                                           {"total_subcontratacao", num(2600.00)},
                                           {"valor_subcontratacao", num(2600.00)},
                                           {"subcontratado_adiantamento", num(800.00)},
                                           {"carta_frete_seguro_valor", num(15.00)},
                                           {"carta_frete_pedagio_valor", num(64.00)},
                                           {"valor_inss", num(57.20)},
                                           {"valor_sest_senat", num(26.00)},
                                           {"valor_irrf", num(0.00)},
                                           {"quantidade_entregue", num(21000)},
                                           {"percentual_tolerancia", num(0.25)},
                                           {"tipo_tolerancia", txt("Peso")}});
    // The driver row borrows the CT-e's id as its key, which holds only while each of these CT-e
    // has a single driver.
    c.insert("tavro_fis.cte_motorista", {{"id_cte_motorista", whole(k.cte)},
                                         {"id_cte", whole(k.cte)},
                                         {"nome", txt("Jurandir Campos Teles")},
                                         {"cpf", txt(c.newCpf())}});
    // A letter counts as printed because a row exists here, not through a flag on the letter. Only
    // 8421 gets one; the key reuses the letter number, so there is room for one print per letter.
    if (k.impressa)
      c.insert("tavro_fis.cte_carta_frete_emissao", {{"id_cte_carta_frete_emissao", whole(k.numero)},
                                                     {"id_cte_carta_frete", whole(k.numero)},
                                                     {"usuario", txt("EXPEDICAO")},
                                                     {"data", Value::date(c.today - 1)}});
  }
}

}  // namespace suite::database::demo
