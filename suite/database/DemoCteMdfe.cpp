// Demo rows of the document-server company's (MENSAGEIRO "M") freight documents in typing: CT-e
// of each ICMS group of the service (normal, reduced base, retained by substitution, other
// with a start in another state), the first with the interstate sharing and two vehicles, one
// of them a third party's trailer; and two closed manifests: one with its CIOT (so its
// contracting party stays out of the TX2) and an insurance with registrations, one numbered
// and one still without a number; the other without CIOT, whose contracting party is written.
#include <string>
#include <vector>

#include "suite/database/DemoAreas.h"
#include "suite/database/DemoValues_p.h"

namespace suite::database::demo {

namespace {
using sqlengine::Value;
}  // namespace

// Writes the rows in dependency order: the company and partners are read first, then come the
// CT-e, the vehicles of the first CT-e, the manifests and the manifests' CIOT, contracting
// parties, insurance and registrations. The CT-e and manifest ids are fixed and not looked up
// beforehand, so it expects tables that do not hold them yet; the child rows take their keys from
// sequences. id_emitente is left out here: cteSend, which picks the company by the same rule, sets
// it on the company's CT-e that exist when it runs.
void freightDocuments(Context& c) {
  auto cur = c.db.query(
      "select p.codigo_empresa, e.cgc, e.uf from tavro_nfe.parametros p, tavro_fis.empresa e "
      "where e.codigo_empresa = p.codigo_empresa and p.mensageiro = 'M' order by p.codigo_empresa");
  // Without a company whose mensageiro is 'M' nothing at all is written. With several, the lowest
  // codigo_empresa is taken, because of the query's order.
  if (!cur->next()) return;
  const int64_t empresa = cur->value(0).asInt();
  const std::string cnpjEmpresa = cur->value(1).asText();
  // A company without a state counts as "MS", which makes the destination below "SP".
  const std::string uf = cur->value(2).isNull() ? "MS" : cur->value(2).asText();
  // The values are already copied into locals, so the cursor can be let go before the next
  // statements run.
  cur.reset();
  // Sender and addressee: the first two partners with a tax id.
  std::vector<int64_t> partes;
  // The size is tested before next(), so no third row is fetched. Ordering by id keeps the choice
  // the same for the same data.
  auto ent = c.db.query("select id_entidade from tavro_ven.entidade where cpf_cnpj is not null order by id_entidade");
  while (partes.size() < 2 && ent->next()) partes.push_back(ent->value(0).asInt());
  ent.reset();
  // With no partner at all, sender, addressee and payer are all null. With just one, it is both
  // sender and addressee.
  const Value remetente = partes.empty() ? nada() : whole(partes[0]);
  const Value destinatario = partes.size() < 2 ? remetente : whole(partes[1]);
  // The destination is never the company's own state: "SP" gives "PR", and any other state gives
  // "SP". The first three CT-e are thus interstate whatever the company's state is.
  const std::string destino = uf == "SP" ? "PR" : "SP";

  // What differs from one CT-e to the next; the insert below fixes the rest.
  struct Cte {
    int64_t id, numero;
    // Bare pointers: ufInicio points into the strings uf and destino, which are const and outlive
    // the array. A temporary string's c_str() here would dangle.
    const char *cst, *ufInicio;
    // base is the full service value before any reduction, and reducao and aliquota are
    // percentages. icms is typed in, not calculated, so it has to be changed together with the
    // other three.
    double base, reducao, aliquota, icms;
    // Decides whether the difa_ columns are filled or left null.
    bool partilha;
  };
  // The tax follows from the base after reduction: 5000 at 12 % is 600; 4000 less 20 % is 3200, at
  // 12 % 384; 3000 at 17 % is 510; 2500 less 10 % is 2250, at 7 % 157.50. The last row starts in
  // the destination state, where it also ends, so its start differs from the company's state but
  // the trip itself is not interstate.
  const Cte ctes[] = {
      {83001, 3201, "00", uf.c_str(), 5000.00, 0, 12, 600.00, true},
      {83002, 3202, "20", uf.c_str(), 4000.00, 20, 12, 384.00, false},
      {83003, 3203, "60", uf.c_str(), 3000.00, 0, 17, 510.00, false},
      {83004, 3204, "90", destino.c_str(), 2500.00, 10, 7, 157.50, false},
  };
  for (const Cte& t : ctes) {
    // A group with a reduction carries the reduced base.
    const double base = t.reducao > 0 ? t.base * (1 - t.reducao / 100) : t.base;
    // The service value stays the full one even when the ICMS base is reduced: 83002 has 4000 as
    // its value and 3200 as its base. The sharing amounts are literals that fit a base of 5000
    // only: 18 % less 12 % leaves 6 %, which is 300, all of it for the destination state at a 100
    // % share, and 2 % of FCP is 100. Setting partilha on another row means working these out
    // again.
    c.insert("tavro_fis.cte", {{"id_cte", whole(t.id)},
                               {"codigo_empresa", whole(empresa)},
                               {"numero_documento", whole(t.numero)},
                               {"serie", txt("1")},
                               {"situacao", txt("D")},
                               {"tomador_papel", whole(0)},
                               {"id_remetente", remetente},
                               {"id_destinatario", destinatario},
                               {"id_tomador", remetente},
                               {"tipo_cte", whole(0)},
                               {"tipo_servico", whole(0)},
                               {"versao_modal", txt("4.00")},
                               {"data_emissao", Value::date(c.today)},
                               {"uf_inicio", txt(t.ufInicio)},
                               {"uf_fim", txt(destino)},
                               {"valor_prestacao_servico_total", num(t.base)},
                               {"valor_prestacao_serv_receber", num(t.base)},
                               {"valor_carga", num(t.base * 20)},
                               {"produto_predominante", txt("CARNE BOVINA RESFRIADA")},
                               {"mrodo_rntrc", txt("12345678")},
                               {"icms_simples_nacional", whole(0)},
                               {"codigo_situacao_tributaria", txt(t.cst)},
                               {"base_calculo_icms", num(base)},
                               {"percentual_reducao_base_icms", t.reducao > 0 ? num(t.reducao) : nada()},
                               {"aliquota_icms", num(t.aliquota)},
                               {"valor_icms", num(t.icms)},
                               {"difa_base_calculo", t.partilha ? num(t.base) : nada()},
                               {"difa_aliquota_uf_destino", t.partilha ? num(18) : nada()},
                               {"difa_aliquota_interestadual", t.partilha ? num(12) : nada()},
                               {"difa_percentual_partilha", t.partilha ? num(100) : nada()},
                               {"difa_valor_uf_destino", t.partilha ? num(300.00) : nada()},
                               {"difa_valor_uf_inicio", t.partilha ? num(0) : nada()},
                               {"difa_percentual_fcp", t.partilha ? num(2) : nada()},
                               {"difa_valor_fcp", t.partilha ? num(100.00) : nada()}});
  }
  // The first CT-e's tractor of the fleet and a third party's refrigerated trailer.
  c.insert("tavro_fis.cte_veiculo", {{"id_cte_veiculo", proximo(c, "tavro_fis.sq_cte_veiculo")},
                                     {"id_cte", whole(83001)},
                                     {"codigo_equipamento", txt("CV-07")},
                                     {"renavam", txt("1234567")},
                                     {"placa", txt("HTK1A23")},
                                     {"tara", whole(8900)},
                                     {"capacidade_kg", whole(0)},
                                     {"capacidade_m3", nada()},
                                     {"tipo_propriedade_veiculo", txt("P")},
                                     {"tipo_rodado", txt("03")},
                                     {"tipo_carroceria", txt("00")},
                                     {"uf", txt(uf)}});
  // Only this vehicle, of ownership type "T", fills the proprietario columns; the tractor above,
  // of type "P", leaves them out. It also holds the load capacity, the tractor's being 0.
  c.insert("tavro_fis.cte_veiculo", {{"id_cte_veiculo", proximo(c, "tavro_fis.sq_cte_veiculo")},
                                     {"id_cte", whole(83001)},
                                     {"codigo_equipamento", txt("SR-31")},
                                     {"renavam", txt("987654321")},
                                     {"placa", txt("QAB4C56")},
                                     {"tara", whole(7400)},
                                     {"capacidade_kg", whole(27000)},
                                     {"capacidade_m3", whole(90)},
                                     {"tipo_propriedade_veiculo", txt("T")},
                                     {"tipo_rodado", txt("00")},
                                     {"tipo_carroceria", txt("02")},
                                     {"uf", txt(destino)},
                                     {"proprietario_tipo_pessoa", txt("J")},
                                     {"proprietario_cpf_cnpj", txt(c.newCnpj())},
                                     {"proprietario_rntrc", txt("87654321")},
                                     {"proprietario_nome", txt("Transportes Frio Sul Ltda")},
                                     {"proprietario_ie", txt("ISENTO")},
                                     {"proprietario_uf", txt(destino)}});

  // The manifests, closed and ready to be sent.
  const std::string transportadora = c.newCnpj();
  // m gives 84001 with number 501, value 100000 and weight 18500, then 84002 with number 502,
  // value 120000 and weight 20750.5. The rows below refer to these two ids, so the manifests go in
  // first.
  for (int m = 0; m < 2; ++m)
    c.insert("tavro_fis.mdfe", {{"id_mdfe", whole(84001 + m)},
                                {"codigo_empresa", whole(empresa)},
                                {"numero_mdfe", whole(501 + m)},
                                {"serie", txt("1")},
                                {"situacao_mdfe", txt("D")},
                                {"situacao_fechamento", txt("F")},
                                {"emitente_cnpj", txt(cnpjEmpresa)},
                                {"total_quantidade_doc", whole(1)},
                                {"total_valor_mercadoria_transp", num(100000.00 + 20000 * m)},
                                {"total_unidade_medida_carga", txt("01")},
                                {"total_peso_bruto_carga", num(18500.0 + 2250.5 * m)},
                                {"modelo_codigo_documento", txt("58")}});
  // The CNPJ comes from a variable because the insurance of 84002 names the same carrier further
  // down.
  c.insert("tavro_fis.mdfe_ciot", {{"id_mdfe_ciot", proximo(c, "tavro_fis.sq_mdfe_ciot")},
                                   {"id_mdfe", whole(84001)},
                                   {"registro_ciot", txt("123456789")},
                                   {"cnpj", txt(transportadora)}});
  // This contracting party is identified by a CNPJ and the next one by a CPF; each row leaves the
  // other column out, so both kinds of person are covered.
  c.insert("tavro_fis.mdfe_contratante", {{"id_mdfe_contratante", proximo(c, "tavro_fis.sq_mdfe_contratante")},
                                          {"id_mdfe", whole(84001)},
                                          {"cnpj", txt(c.newCnpj())},
                                          {"nome", txt("Atacadista Pantanal Ltda")},
                                          {"numero_contrato", txt("CT-2026/014")},
                                          {"valor_contrato_global", num(45000.00)}});
  // 84002 gets no CIOT row, which is what sets its contracting party apart from that of 84001.
  c.insert("tavro_fis.mdfe_contratante", {{"id_mdfe_contratante", proximo(c, "tavro_fis.sq_mdfe_contratante")},
                                          {"id_mdfe", whole(84002)},
                                          {"cpf", txt(c.newCpf())},
                                          {"nome", txt("José Barbosa Ferreira")},
                                          {"numero_contrato", txt("CT-2026/015")},
                                          {"valor_contrato_global", num(12500.50)}});
  // Both insurance keys are drawn ahead and kept, since the registrations below must refer to
  // them; drawing from the sequence inside the insert would lose the value.
  const Value seguro1 = proximo(c, "tavro_fis.sq_mdfe_seguro");
  const Value seguro2 = proximo(c, "tavro_fis.sq_mdfe_seguro");
  // Responsible party 4 goes with the company's own CNPJ here, and 5 with the carrier's in the
  // next row.
  c.insert("tavro_fis.mdfe_seguro", {{"id_mdfe_seguro", seguro1},
                                     {"id_mdfe", whole(84001)},
                                     {"responsavel_seguro", whole(4)},
                                     {"cnpj_responsavel", txt(cnpjEmpresa)},
                                     {"nome_seguradora", txt("Seguradora Rodoviária S.A.")},
                                     {"cnpj_seguradora", txt(c.newCnpj())},
                                     {"numero_apolice", txt("AP-778812")}});
  c.insert("tavro_fis.mdfe_seguro", {{"id_mdfe_seguro", seguro2},
                                     {"id_mdfe", whole(84002)},
                                     {"responsavel_seguro", whole(5)},
                                     {"cnpj_responsavel", txt(transportadora)},
                                     {"nome_seguradora", txt("Seguradora Rodoviária S.A.")},
                                     {"cnpj_seguradora", txt(c.newCnpj())},
                                     {"numero_apolice", txt("AP-778813")}});
  // Registrations hang on the insurance row, not on the manifest: two belong to seguro1 and one to
  // seguro2, so 84001 is reached only through id_mdfe_seguro.
  c.insert("tavro_fis.mdfe_seguro_averbacao",
           {{"id_mdfe_seguro_averbacao", proximo(c, "tavro_fis.sq_mdfe_seguro_averbacao")},
            {"id_mdfe_seguro", seguro1},
            {"numero_averbacao", txt("06513102600000000000000000000001")}});
  // The number is written as an explicit null, giving the same insurance a registration with a
  // number and one without.
  c.insert("tavro_fis.mdfe_seguro_averbacao",
           {{"id_mdfe_seguro_averbacao", proximo(c, "tavro_fis.sq_mdfe_seguro_averbacao")},
            {"id_mdfe_seguro", seguro1},
            {"numero_averbacao", nada()}});
  // The second manifest's insurance has a single, numbered registration, so the unnumbered case
  // occurs on 84001 alone.
  c.insert("tavro_fis.mdfe_seguro_averbacao",
           {{"id_mdfe_seguro_averbacao", proximo(c, "tavro_fis.sq_mdfe_seguro_averbacao")},
            {"id_mdfe_seguro", seguro2},
            {"numero_averbacao", txt("06513102600000000000000000000002")}});
}

}  // namespace suite::database::demo
