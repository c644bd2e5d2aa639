// Demo rows of the in-process manager: the components company's shipping list with an NF-e
// in typing, one in process with two slips still to issue and a re-delivery, and an
// authorised one, so that the shipping-list tab, its selection and its slip cell are reached;
// the company's mail goes to the SMTP peer tools/fake-sefaz runs on 127.0.0.1:2525, and the
// technical note of synchronous single sends is in force; the components companies have their
// contingency motives; the list's NF-e name their recipient. The authorised one travels on a trip
// order with its CT-e in typing, so that the shipping list also shows the trip tab.
#include <string>
#include <utility>

#include "suite/database/DemoAreas.h"
#include "suite/database/DemoValues_p.h"

namespace suite::database::demo {

namespace {
using sqlengine::Value;
}  // namespace

void edocNativo(Context& c) {
  // The demo's calendar: homologation a month before production, as for the other notes.
  const double producao = dateOf(2025, 9, 1);
  for (const auto& [ambiente, data] : {std::pair{"P", producao}, std::pair{"H", producao - 30}})
    c.insert("tavro_nfe.nota_tecnica_vigencia", {{"codigo_nota", Value::text("2025.001")},
                                                 {"versao", Value::number(1.01)},
                                                 {"ambiente", Value::text(ambiente)},
                                                 {"data_vigencia", Value::date(data)}});
  if (c.companies.size() < 2) return;
  // A setting of the installation like the certificate's password; the fake takes any login.
  c.db.execute("update tavro_nfe.parametros set servidor_smtp = '127.0.0.1', porta_smtp = 2525, "
               "email_remetente = 'nfe@componentes.demo.com.br', usuario_aut_smtp = 'nfe@componentes.demo.com.br', "
               "senha_email = 'demo-smtp' where mensageiro <> 'M'");
  // The contingency motives a send in contingency asks for, as the document server's company has.
  c.db.execute("update tavro_nfe.parametros set edoc_motivos_contingencia = 'Falha de comunicação com a SEFAZ;Serviço da "
               "SEFAZ paralisado;' where mensageiro <> 'M' and edoc_motivos_contingencia is null");
  const int company = c.companies[1];
  c.insert("tavro_ven.romaneio", {{"sequencial_romaneio", Value::integer(2)},
                                  {"codigo_empresa", Value::integer(company)},
                                  {"data_romaneio", Value::date(c.today)},
                                  {"descricao", Value::text("Carga para Campo Grande")}});
  // The list's recipient: the company's usual one, so that the tab's "Destinatário" shows its code.
  Value destinatario = Value::null();
  std::string nome = "Atacadista Pantanal Ltda";
  {
    auto cur = c.db.query("select e.id_entidade, e.nome from tavro_ven.entidade e where e.id_entidade = (select "
                          "min(n.id_entidade_dest) from tavro_nfe.nota_fiscal n, tavro_ven.entidade d where n.codigo_empresa = " +
                          std::to_string(company) + " and d.id_entidade = n.id_entidade_dest and d.endereco is not null)");
    if (cur->next()) {
      destinatario = Value::integer(cur->value(0).asInt());
      nome = cur->value(1).asText();
    }
  }
  const struct {
    char estado;
    bool reentrega;
    int boletosPendentes;
  } notas[] = {{'D', false, 0}, {'P', true, 2}, {'A', false, 0}};
  int numero = 8100;
  int64_t autorizada = 0;
  for (const auto& n : notas) {
    const int64_t id = nextval(c, "tavro_nfe.sq_nota_fiscal");
    ++numero;
    const int64_t sequencial = 880000 + numero;
    c.insert("tavro_nfe.nota_fiscal", {{"id_nota_fiscal", Value::integer(id)},
                                       {"codigo_empresa", Value::integer(company)},
                                       {"tipo_documento", Value::integer(1)},
                                       {"especie", Value::text("NFe")},
                                       {"serie", Value::text("1")},
                                       {"numero_documento", Value::integer(numero)},
                                       {"data_emissao", Value::date(c.today)},
                                       {"data_saida_entrada", Value::date(c.today)},
                                       {"id_entidade_dest", destinatario},
                                       {"nome_dest", Value::text(nome)},
                                       {"valor_total", Value::number(4300.0 + numero)},
                                       {"situacao", Value::text(std::string(1, n.estado))},
                                       {"forma_emissao", Value::integer(1)},
                                       {"emitente", Value::integer(0)},
                                       {"origem", Value::text("RO")},
                                       {"sequencial_romaneio", Value::integer(2)},
                                       {"sequencial_nota", Value::integer(sequencial)},
                                       {"reentrega", Value::integer(n.reentrega ? 1 : 0)},
                                       {"versao_xml_nfe", Value::text("4.00")},
                                       {"usuario_criacao", Value::text("MSOUZA")},
                                       {"data_criacao", Value::date(c.today)}});
    if (n.estado == 'A') autorizada = sequencial;
    for (int p = 1; p <= n.boletosPendentes; ++p)
      c.insert("tavro_nfe.nota_fiscal_boleto", {{"id_nota_fiscal_boleto", Value::integer(sequencial * 10 + p)},
                                                {"sequencial_nota", Value::integer(sequencial)},
                                                {"parcela", Value::integer(p)},
                                                {"data_vencimento", Value::date(c.today + 30 * p)},
                                                {"valor", Value::number(1000.0)}});
  }
  c.insert("tavro_fis.cte_viagem_pedido", {{"id_cte_viagem_pedido", Value::integer(7101)},
                                           {"id_cte_viagem", Value::integer(7001)},
                                           {"sequencial_nota_saida", Value::integer(autorizada)}});
  c.insert("tavro_fis.cte", {{"id_cte", Value::integer(82001)},
                             {"codigo_empresa", Value::integer(company)},
                             {"numero_documento", Value::integer(3101)},
                             {"serie", Value::text("1")},
                             {"situacao", Value::text("D")},
                             {"id_cte_viagem", Value::integer(7001)},
                             {"id_cte_viagem_pedido", Value::integer(7101)}});
}

}  // namespace suite::database::demo
