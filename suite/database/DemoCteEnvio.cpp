// Demo rows of the document-server company's CT-e as the manager's CT-e and trip pages send
// them: the issuer entity (the company's own CNPJ) on every CT-e of the company, a category of
// its own and one of manual documents, CT-e in processing, authorised, cancelled and denied,
// one of the manual category, one whose trip order's NF-e is not authorised yet, and a trip
// with two CT-e (the 3.00 ones) issued by the company.
#include <algorithm>
#include <string>

#include "suite/database/DemoAreas.h"
#include "suite/database/DemoValues_p.h"

namespace suite::database::demo {

namespace {
using sqlengine::Value;
}  // namespace

void cteSend(Context& c) {
  auto cur = c.db.query(
      "select p.codigo_empresa, e.cgc, e.razao_social, e.id_cidade, e.uf from tavro_nfe.parametros p, tavro_fis.empresa e "
      "where e.codigo_empresa = p.codigo_empresa and p.mensageiro = 'M' order by p.codigo_empresa");
  if (!cur->next()) return;
  const int64_t empresa = cur->value(0).asInt();
  const std::string cgc = cur->value(1).asText();
  const std::string razao = cur->value(2).isNull() ? "EMPRESA" : cur->value(2).asText();
  const Value cidade = cur->value(3).isNull() ? Value::null() : whole(cur->value(3).asInt());
  const std::string uf = cur->value(4).isNull() ? "MS" : cur->value(4).asText();
  cur.reset();
  if (scalar(c, "select count(*) from tavro_fis.cte where id_cte = 83101") == 0) return;
  const std::string emp = std::to_string(empresa);

  // The issuer entity: the one with the company's CNPJ, made when the company has none.
  int64_t emitente = scalar(c, "select min(id_entidade) from tavro_ven.entidade where cpf_cnpj = '" + cgc + "'");
  if (emitente == 0) {
    emitente = scalar(c, "select nvl(max(id_entidade), 0) + 1 from tavro_ven.entidade");
    c.insert("tavro_ven.entidade", {{"id_entidade", whole(emitente)},
                                    {"codigo_entidade", whole(emitente)},
                                    {"nome", txt(razao)},
                                    {"tipo_entidade", txt("J")},
                                    {"cpf_cnpj", txt(cgc)},
                                    {"id_cidade", cidade},
                                    {"uf", txt(uf)},
                                    {"ativa", whole(1)}});
  }
  c.db.execute("update tavro_fis.cte set id_emitente = " + std::to_string(emitente) + " where codigo_empresa = " + emp);

  // Ids of their own, clear of the low ones the tests make categories with.
  const int64_t categoria = std::max<int64_t>(8301, scalar(c, "select nvl(max(id_categoria_cte), 0) + 1 from tavro_fis.categoria_cte"));
  c.insert("tavro_fis.categoria_cte", {{"id_categoria_cte", whole(categoria)},
                                       {"descricao", txt("FRETE RODOVIARIO")},
                                       {"documento_emitido_fora_sistema", whole(0)},
                                       {"documento_manual", whole(0)}});
  c.insert("tavro_fis.categoria_cte", {{"id_categoria_cte", whole(categoria + 1)},
                                       {"descricao", txt("DOCUMENTO MANUAL")},
                                       {"documento_emitido_fora_sistema", whole(0)},
                                       {"documento_manual", whole(1)}});
  c.db.execute("update tavro_fis.cte set id_categoria_cte = " + std::to_string(categoria) +
               " where id_cte between 83101 and 83107");
  // The oldest layout's insurance is registered.
  c.db.execute("update tavro_fis.cte_seguro set situacao_averbacao = 'A' where id_cte = 83103 and responsavel_seguro = 4");

  // CT-e in each state after a send, one of a manual document and one waiting for its NF-e.
  struct Estado {
    int64_t id, numero;
    const char* situacao;
    bool manual;
  };
  const Estado kEstados[] = {{83111, 3311, "P", false}, {83112, 3312, "A", false}, {83113, 3313, "C", false},
                             {83114, 3314, "G", false}, {83115, 3315, "D", true},  {83116, 3316, "D", false}};
  const int64_t remetente = scalar(c, "select id_remetente from tavro_fis.cte where id_cte = 83102");
  const int64_t destinatario = scalar(c, "select id_destinatario from tavro_fis.cte where id_cte = 83102");
  for (const Estado& e : kEstados) {
    const bool enviado = std::string(e.situacao) != "D" && std::string(e.situacao) != "P";
    c.insert("tavro_fis.cte", {{"id_cte", whole(e.id)},
                               {"codigo_empresa", whole(empresa)},
                               {"numero_documento", whole(e.numero)},
                               {"serie", txt("1")},
                               {"modelo", txt("57")},
                               {"situacao", txt(e.situacao)},
                               {"fechado", whole(1)},
                               {"versao_modal", txt("3.00")},
                               {"tipo_cte", whole(0)},
                               {"tipo_servico", whole(0)},
                               {"data_emissao", Value::date(c.today - 3)},
                               {"forma_emissao", whole(1)},
                               {"tomador_papel", whole(0)},
                               {"id_remetente", whole(remetente)},
                               {"id_destinatario", whole(destinatario)},
                               {"id_emitente", whole(emitente)},
                               {"id_categoria_cte", whole(e.manual ? categoria + 1 : categoria)},
                               {"uf_inicio", txt(uf)},
                               {"uf_fim", txt(uf == "SP" ? "PR" : "SP")},
                               {"valor_prestacao_servico_total", num(1200.00 + double(e.numero - 3311) * 100)},
                               {"valor_carga", num(35000.00)},
                               {"numero_protocolo", enviado ? txt("135260000" + std::to_string(e.numero)) : Value::null()},
                               {"data_autorizacao", enviado ? Value::date(c.today - 3) : Value::null()},
                               {"arquivo_cte", enviado ? txt("<cteProc versao=\"3.00\"/>") : Value::null()}});
  }
  c.db.execute("update tavro_fis.cte set data_cancelamento = data_autorizacao + 0.1, numero_protocolo_cancelamento = "
               "'135260009913', xml_cancelamento = '<procEventoCTe versao=\"3.00\"/>' where id_cte = 83113");

  // The trip of the two 3.00 CT-e, issued by the company.
  c.insert("tavro_fis.cte_viagem", {{"id_cte_viagem", whole(8301)},
                                    {"codigo_empresa", whole(empresa)},
                                    {"cpf_cnpj_emitente", txt(cgc)},
                                    {"data_viagem", Value::date(c.today)}});
  c.db.execute("update tavro_fis.cte set id_cte_viagem = 8301 where id_cte in (83102, 83106)");
  // A trip whose order carries an outgoing NF-e still in typing on a load.
  int64_t saida = 0, romaneio = 0;
  {
    auto q = c.db.query("select ns.sequencial_nota_saida, n.sequencial_romaneio from tavro_nfe.nota_fiscal n, "
                        "tavro_mat.nota_saida ns where ns.id_nota_fiscal = n.id_nota_fiscal and n.codigo_empresa = " + emp +
                        " and n.tipo_documento = 1 and n.situacao = 'D' and n.sequencial_romaneio is not null "
                        "order by n.id_nota_fiscal");
    if (q->next()) {
      saida = q->value(0).asInt();
      romaneio = q->value(1).asInt();
    }
  }
  c.insert("tavro_fis.cte_viagem", {{"id_cte_viagem", whole(8302)},
                                    {"codigo_empresa", whole(empresa)},
                                    {"cpf_cnpj_emitente", txt(cgc)},
                                    {"sequencial_romaneio", romaneio ? whole(romaneio) : Value::null()},
                                    {"data_viagem", Value::date(c.today)}});
  c.insert("tavro_fis.cte_viagem_pedido", {{"id_cte_viagem_pedido", whole(830201)},
                                           {"id_cte_viagem", whole(8302)},
                                           {"sequencial_nota_saida", saida ? whole(saida) : Value::null()},
                                           {"id_cte", whole(83116)}});
  c.db.execute("update tavro_fis.cte set id_cte_viagem = 8302, id_cte_viagem_pedido = 830201 where id_cte = 83116");
}

}  // namespace suite::database::demo
