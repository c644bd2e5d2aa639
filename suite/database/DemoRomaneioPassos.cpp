// Demo rows of what the components manager runs around a shipping list's send: list 7601 of the
// components company, carried by a transporter on trip monitoring, with list 7602 transshipped
// under it; on 7601 an NF-e of a customer analysed by the credit service with its transaction
// and one without (its billing is refused), two paid by card through the checkout (one
// pre-authorisation expired yesterday, one valid), and one of a traced customer charged in cash
// with its duplicates, pallets and an older invoice whose stub never came back, and one
// charged by slips on a homologated account, one slip stored and one still to issue; list 7604 with an NF-e whose slips go to the
// registration service (bank 979's "PG" account). The
// components company's own incoming invoice whose NF-e is authorised gets a return voucher
// still to use. Every NF-e is authorised and its exit invoice approved, so the steps after a
// send, "Documentos" and "Monitoramento" reach them; the company's sales parameters are left
// as they are (the tests turn monitoring and the stub list on).
#include <algorithm>
#include <cstdio>
#include <string>
#include <tuple>
#include <utility>

#include "suite/database/DemoData.h"
#include "suite/database/DemoValues_p.h"
#include "suite/database/DemoFaixaComponentes.h"

namespace suite::database::demo {

std::string comDigitoModulo11(const std::string& k);

namespace {
using sqlengine::Value;
}  // namespace

void nativeShippingListSteps(Context& c) {
  if (c.companies.size() < 2) return;
  const int company = c.companies[1];
  const std::string empresa = std::to_string(company);
  const int64_t cartaoCheckout =
      scalar(c, "select min(id_especie_cobranca) from tavro_fin.especie_cobranca where descricao = 'CARTAO CREDITO CHECKOUT'");
  const int64_t dinheiro = scalar(c, "select min(id_especie_cobranca) from tavro_fin.especie_cobranca where tipo = 'CA'");
  std::string cnpj = digitos(texto(c, "select cgc from tavro_fis.empresa where codigo_empresa = " + empresa));
  if (cnpj.size() != 14) cnpj = "69260154000119";

  // The carrier that hands its trips to the monitoring platform, and the two lists.
  const int64_t transportadora = proximaFaixaComponentes(c, "tavro_ven.transportadora", "sequencial_transportadora");
  c.insert("tavro_ven.transportadora", {{"sequencial_transportadora", Value::integer(transportadora)},
                                        {"razao_social", Value::text("Transportes Monitorados Componentes Ltda")},
                                        {"utiliza_sistema_monitoramento", Value::integer(1)}});
  c.insert("tavro_ven.romaneio", {{"sequencial_romaneio", Value::integer(7601)},
                                  {"codigo_empresa", Value::integer(company)},
                                  {"data_romaneio", Value::date(c.today)},
                                  {"descricao", Value::text("Carga componentes com serviços")},
                                  {"sequencial_transportadora", Value::integer(transportadora)},
                                  {"status_monitoramento", Value::text("P")}});
  c.insert("tavro_ven.romaneio", {{"sequencial_romaneio", Value::integer(7602)},
                                  {"codigo_empresa", Value::integer(company)},
                                  {"data_romaneio", Value::date(c.today)},
                                  {"descricao", Value::text("Transbordo da carga 7601")},
                                  {"sequencial_transportadora", Value::integer(transportadora)},
                                  {"transbordo", Value::integer(1)},
                                  {"transbordo_carga", Value::integer(1)},
                                  {"sequencial_romaneio_mestre", Value::integer(7601)}});

  // The credit service's kind of analysis.
  c.insert("tavro_fin.tipo_analise_credito", {{"id_tipo_analise_credito", Value::integer(761001)},
                                              {"descricao", Value::text("SUPPLIER PAY COMPONENTES")},
                                              {"supplier_envio_nfe_fsda", Value::integer(0)}});

  struct Cliente {
    int64_t codigo;
    const char* nome;
    int analise;  // 2: the credit service
    bool rastreado;
  };
  const Cliente clientes[] = {{7611, "Mercado Crédito Analisado Ltda", 2, false},
                              {7612, "Empório Sem Transação Ltda", 2, false},
                              {7613, "Restaurante Cartão Vencido Ltda", 0, false},
                              {7614, "Churrascaria Cartão Autorizado Ltda", 0, false},
                              {7615, "Açougue Rastreado Componentes Ltda", 0, true}};
  for (const Cliente& k : clientes) {
    const int64_t entidade = proximaFaixaComponentes(c, "tavro_ven.entidade", "id_entidade");
    const std::string cgc = formatCnpj(c.newCnpj());
    c.insert("tavro_ven.entidade", {{"id_entidade", Value::integer(entidade)},
                                    {"codigo_entidade", Value::integer(k.codigo)},
                                    {"nome", Value::text(k.nome)},
                                    {"tipo_entidade", Value::text("J")},
                                    {"cpf_cnpj", Value::text(cgc)},
                                    {"uf", Value::text("SP")}});
    c.insert("tavro_fin.cliente", {{"codigo_cliente", Value::integer(k.codigo)},
                                   {"id_entidade", Value::integer(entidade)},
                                   {"razao_social", Value::text(k.nome)},
                                   {"cgc", Value::text(cgc)},
                                   {"forma_analise_credito", k.analise ? Value::integer(k.analise) : Value::null()},
                                   {"id_tipo_analise_credito", k.analise ? Value::integer(761001) : Value::null()},
                                   {"ativo_safe_trace", Value::integer(k.rastreado ? 1 : 0)}});
  }

  // One NF-e of `cliente`: its order, exit invoice and NF-e on `romaneio` (none: on no list).
  auto nota = [&](int64_t cliente, int numero, int64_t especie, int romaneio, double dias, double total) {
    const int64_t p = proximaFaixaComponentes(c, "tavro_ven.pedido", "sequencial_pedido");
    const int64_t id = proximaFaixaComponentes(c, "tavro_nfe.nota_fiscal", "id_nota_fiscal");
    const int64_t saida = proximaFaixaComponentes(c, "tavro_mat.nota_saida", "sequencial_nota_saida");
    const Value lista = romaneio ? Value::integer(romaneio) : Value::null();
    const std::string nome = texto(c, "select razao_social from tavro_fin.cliente where codigo_cliente = " + std::to_string(cliente));
    const int64_t entidade = scalar(c, "select id_entidade from tavro_fin.cliente where codigo_cliente = " + std::to_string(cliente));
    c.insert("tavro_ven.pedido", {{"sequencial_pedido", Value::integer(p)},
                                  {"codigo_empresa", Value::integer(company)},
                                  {"numero_pedido", Value::integer(numero)},
                                  {"codigo_cliente", Value::integer(cliente)},
                                  {"data_pedido", Value::date(c.today - dias - 1)},
                                  {"data_embarque", Value::date(c.today - dias)},
                                  {"sequencial_romaneio", lista},
                                  {"id_especie_cobranca", especie ? Value::integer(especie) : Value::null()},
                                  {"situacao", Value::text("A")}});
    char chave[64];
    std::snprintf(chave, sizeof chave, "502501%s55001%09d1%08d", cnpj.c_str(), numero, 10000000 + numero);
    c.insert("tavro_nfe.nota_fiscal", {{"id_nota_fiscal", Value::integer(id)},
                                       {"codigo_empresa", Value::integer(company)},
                                       {"tipo_documento", Value::integer(1)},
                                       {"especie", Value::text("NFe")},
                                       {"serie", Value::text("1")},
                                       {"numero_documento", Value::integer(numero)},
                                       {"chave_acesso", Value::text(comDigitoModulo11(chave))},
                                       {"numero_protocolo", Value::text("13526000000" + std::to_string(numero))},
                                       {"data_emissao", Value::date(c.today - dias)},
                                       {"data_saida_entrada", Value::date(c.today - dias)},
                                       {"nome_dest", Value::text(nome)},
                                       {"id_entidade_dest", Value::integer(entidade)},
                                       {"sequencial_transportadora", Value::integer(transportadora)},
                                       {"valor_total", Value::number(total)},
                                       {"peso_bruto", Value::number(820.0)},
                                       {"situacao", Value::text("A")},
                                       {"forma_emissao", Value::integer(1)},
                                       {"emitente", Value::integer(0)},
                                       {"origem", Value::text("RO")},
                                       {"sequencial_pedido", Value::integer(p)},
                                       {"sequencial_romaneio", lista},
                                       {"versao_xml_nfe", Value::text("4.00")},
                                       {"usuario_criacao", Value::text("MSOUZA")},
                                       {"data_criacao", Value::date(c.today - dias)}});
    c.insert("tavro_mat.nota_saida", {{"sequencial_nota_saida", Value::integer(saida)},
                                      {"codigo_empresa", Value::integer(company)},
                                      {"nota_saida", Value::integer(numero)},
                                      {"serie", Value::text("1")},
                                      {"data_emissao", Value::date(c.today - dias)},
                                      {"sequencial_pedido", Value::integer(p)},
                                      {"sequencial_romaneio", lista},
                                      {"codigo_cliente", Value::integer(cliente)},
                                      {"id_especie_cobranca", especie ? Value::integer(especie) : Value::null()},
                                      {"situacao", Value::text("I")},
                                      {"id_nota_fiscal", Value::integer(id)}});
    return std::pair{p, saida};
  };

  // The credit service: an order without a transaction (its billing is refused), then one
  // whose transaction covers the NF-e.
  nota(7612, 8761, 0, 7601, 0, 1870.0);
  const auto credito = nota(7611, 8762, 0, 7601, 0, 2150.0);
  c.db.execute("update tavro_ven.pedido set supplier_codigo_transacao = 'SPAY-7601-1', supplier_valor_autorizado = 5000 "
               "where sequencial_pedido = " + std::to_string(credito.first));

  // Card sales: the checkout found both pre-authorisations; the first expired yesterday.
  for (const auto& [cliente, numero, vigencia] :
       {std::tuple{int64_t(7613), 8763, -1.0}, std::tuple{int64_t(7614), 8764, 10.0}}) {
    const auto venda = nota(cliente, numero, cartaoCheckout, 7601, 0, 980.0);
    c.db.execute("update tavro_ven.pedido set order_number_link = 'ord-comp-" + std::to_string(numero) +
                 "', cartao_situacao = 'A' where sequencial_pedido = " + std::to_string(venda.first));
    c.insert("tavro_ven.historico_transacao_cartao", {{"id_historico_transacao_cartao",
                                                       // The sequence's: the checkout client's rows come after.
                                                       Value::integer(scalar(c, "select tavro_ven.sq_historico_transacao_cartao"
                                                                               ".nextval from dual"))},
                                                      {"sequencial_pedido", Value::integer(venda.first)},
                                                      {"operacao", Value::text("F")},
                                                      {"data", Value::date(c.today - 2)},
                                                      {"data_evento", Value::date(c.today - 2)},
                                                      {"vigencia_autorizacao", Value::date(c.today + vigencia)},
                                                      {"status", Value::integer(7)},
                                                      {"valor", Value::number(1200.0)}});
  }

  // The traced customer, charged in cash: two duplicates, eight pallets, and an invoice of
  // twelve days ago outside the list whose stub is still out.
  const auto rastreado = nota(7615, 8765, dinheiro, 7601, 0, 3260.0);
  for (int parcela = 1; parcela <= 2; ++parcela) {
    const int64_t t = proximaFaixaComponentes(c, "tavro_fin.titulo_receber", "sequencial_titulo_receber");
    c.insert("tavro_fin.titulo_receber", {{"sequencial_titulo_receber", Value::integer(t)},
                                          {"codigo_empresa", Value::integer(company)},
                                          {"numero_titulo", Value::text("8765/" + std::to_string(parcela))},
                                          {"codigo_cliente", Value::integer(7615)},
                                          {"valor", Value::number(1630.0)},
                                          {"data_emissao", Value::date(c.today)},
                                          {"data_vencimento", Value::date(c.today + 28 * parcela)},
                                          {"id_especie_cobranca", Value::integer(dinheiro)}});
    c.insert("tavro_fin.relacionamento_titulo_receber", {{"sequencial_titulo_receber", Value::integer(t)},
                                                         {"sequencial_nota_saida", Value::integer(rastreado.second)},
                                                         {"sequencial_pedido", Value::integer(rastreado.first)}});
  }
  c.insert("tavro_ven.controle_pallet", {{"id_controle_pallet", Value::integer(761001)},
                                         {"sequencial_pedido", Value::integer(rastreado.first)},
                                         {"quantidade_pallet", Value::integer(8)}});
  nota(7615, 8760, dinheiro, 0, 12, 1415.0);

  // Slips of the module's own path ("SM"): an account homologated for the slip kind, and an
  // NF-e of the list with one slip stored and one still to issue.
  const int64_t boleto = scalar(c, "select min(id_especie_cobranca) from tavro_fin.especie_cobranca where tipo = 'CO' "
                                  "and descricao = 'BOLETO COMPONENTES'");
  if (boleto) {
    // A bank of its own: the other areas' banks keep their rules on the banks' screen.
    c.insert("tavro_fin.banco", {{"codigo_banco", Value::integer(761)}, {"nome", Value::text("BANCO DOS COMPONENTES")}});
    c.insert("tavro_fin.agencia", {{"sequencial_agencia", Value::integer(761001)},
                                   {"codigo_banco", Value::integer(761)},
                                   {"codigo_agencia", Value::text("0761")}});
    c.insert("tavro_fin.conta_corrente", {{"sequencial_conta_corrente", Value::integer(761001)},
                                          {"sequencial_agencia", Value::integer(761001)},
                                          {"codigo_empresa", Value::integer(company)},
                                          {"numero_conta", Value::text("76010")},
                                          {"digito_conta", Value::text("4")}});
    c.insert("tavro_fin.homologacao_boleto", {{"id_especie_cobranca", Value::integer(boleto)},
                                              {"sequencial_conta_corrente", Value::integer(761001)},
                                              {"homologado", Value::integer(1)}});
    const auto comBoleto = nota(7614, 8766, boleto, 7601, 0, 2000.0);
    for (int parcela = 1; parcela <= 2; ++parcela) {
      const int64_t t = proximaFaixaComponentes(c, "tavro_fin.titulo_receber", "sequencial_titulo_receber");
      c.insert("tavro_fin.titulo_receber", {{"sequencial_titulo_receber", Value::integer(t)},
                                            {"codigo_empresa", Value::integer(company)},
                                            {"numero_titulo", Value::text("8766/" + std::to_string(parcela))},
                                            {"codigo_cliente", Value::integer(7614)},
                                            {"valor", Value::number(1000.0)},
                                            {"data_emissao", Value::date(c.today)},
                                            {"data_vencimento", Value::date(c.today + 30 * parcela)},
                                            {"id_especie_cobranca", Value::integer(boleto)},
                                            {"sequencial_conta_corrente", Value::integer(761001)}});
      c.insert("tavro_fin.relacionamento_titulo_receber", {{"sequencial_titulo_receber", Value::integer(t)},
                                                           {"sequencial_nota_saida", Value::integer(comBoleto.second)},
                                                           {"sequencial_pedido", Value::integer(comBoleto.first)}});
      if (parcela == 1)
        c.insert("tavro_fin.titulo_receber_boleto", {{"id_titulo_receber_boleto", Value::integer(t)},
                                                     {"sequencial_titulo_receber", Value::integer(t)},
                                                     {"data_criacao", Value::date(c.today)}});
    }
  }

  // List 7604: an NF-e whose slips go to the registration service (bank 979's default account
  // is bound to it, "PG"), its customer with the address the service asks for.
  const int64_t registrado = scalar(c, "select min(id_especie_cobranca) from tavro_fin.especie_cobranca where "
                                      "descricao = 'BOLETO REGISTRADO'");
  if (registrado && scalar(c, "select count(*) from tavro_fin.banco where codigo_banco = 979")) {
    c.insert("tavro_ven.romaneio", {{"sequencial_romaneio", Value::integer(7604)},
                                    {"codigo_empresa", Value::integer(company)},
                                    {"data_romaneio", Value::date(c.today)},
                                    {"descricao", Value::text("Carga componentes boletos registrados")}});
    c.db.execute("update tavro_fin.cliente set cgc = '" + formatCnpj(cnpjWithCheckDigits("761003000001")) +
                 "', endereco = 'Rua das Palmeiras', numero = '210', bairro = 'Centro', cep = '79600-000', uf = 'MS', "
                 "email_financeiro = 'financeiro@cartaovencido.com.br', id_cidade = (select min(id_cidade) from "
                 "tavro_fin.cidade where descricao = 'Três Lagoas') where codigo_cliente = 7613");
    const auto pg = nota(7613, 8767, registrado, 7604, 0, 1500.0);
    for (int parcela = 1; parcela <= 2; ++parcela) {
      const int64_t t = proximaFaixaComponentes(c, "tavro_fin.titulo_receber", "sequencial_titulo_receber");
      c.insert("tavro_fin.titulo_receber", {{"sequencial_titulo_receber", Value::integer(t)},
                                            {"codigo_empresa", Value::integer(company)},
                                            {"numero_titulo", Value::text("8767/" + std::to_string(parcela))},
                                            {"codigo_cliente", Value::integer(7613)},
                                            {"valor", Value::number(750.0)},
                                            {"data_emissao", Value::date(c.today)},
                                            {"data_vencimento", Value::date(c.today + 30 * parcela)},
                                            {"id_especie_cobranca", Value::integer(registrado)},
                                            {"codigo_banco", Value::integer(979)}});
      c.insert("tavro_fin.relacionamento_titulo_receber", {{"sequencial_titulo_receber", Value::integer(t)},
                                                           {"sequencial_nota_saida", Value::integer(pg.second)},
                                                           {"sequencial_pedido", Value::integer(pg.first)}});
    }
  }

  // The company's own incoming invoice with its authorised NF-e: a return settled by a voucher
  // still to use, and one settled otherwise.
  const int64_t entrada = scalar(c, "select min(ne.sequencial_nota_entrada) from tavro_mat.nota_entrada ne, tavro_nfe.nota_fiscal n "
                                   "where n.id_nota_fiscal = ne.id_nota_fiscal and n.situacao = 'A' and n.codigo_empresa = " +
                                   empresa);
  if (entrada) {
    for (const auto& [opcao, voucher] : {std::pair{"C", 275.40}, std::pair{"D", 60.0}})
      c.insert("tavro_ven.boletim_ocorrencia_dev",
               {{"id_boletim_ocorrencia", Value::integer(proximaFaixaComponentes(c, "tavro_ven.boletim_ocorrencia_dev",
                                                                                "id_boletim_ocorrencia"))},
                {"sequencial_nota_entrada", Value::integer(entrada)},
                {"sequencial_pedido", Value::integer(rastreado.first)},
                {"data_ocorrencia", Value::date(c.today - 3)},
                {"opcao_devolucao", Value::text(opcao)},
                {"valor_voucher", Value::number(voucher)}});
  }
  // Traceability's login and failure recipient, the switch left off (a test turns it on): the
  // list's traced invoices then reach the service after the trip.
  c.db.execute("update tavro_ven.parametros set url_safe_trace = 'http://127.0.0.1:8095/safetrace/envio', "
               "usuario_safe_trace = 'componentes', senha_safe_trace = 'demo-safetrace', "
               "destinatario_safe_trace = 'rastreabilidade@componentes.demo.com.br', id_auto_texto_safe_trace = "
               "(select min(id_auto_texto) from tavro.auto_texto where assunto = 'Safe Trace: romaneio pendente') "
               "where codigo_empresa = " + empresa);
}

}  // namespace suite::database::demo
