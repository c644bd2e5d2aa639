// Demo rows of the document server: company 1 ("M") reaches a server at 127.0.0.1:8118
// (tools/edoc-fake answers there), its NF-e in every state, a romaneio and a cattle purchase
// order with NF-e, and an incoming invoice imported from the tax authority's distribution.
#include <string>

#include "suite/database/DemoAreas.h"
#include "suite/database/DemoValues_p.h"

namespace suite::database::demo {

namespace {
using sqlengine::Value;
}  // namespace

void documentServer(Context& c) {
  if (c.companies.empty()) return;
  const int company = c.companies.front();
  const std::string k = std::to_string(company);
  // The password is the demo server's setting, as any installation's would be.
  c.db.execute("update tavro_nfe.parametros set edoc_host = '127.0.0.1', edoc_porta = '8118', edoc_grupo = 'TAVRO', "
               "edoc_usuario = 'tavro', edoc_senha = 'demo-edoc', edoc_delimitador = '|', edoc_serie_scan = '900', "
               "edoc_motivos_contingencia = 'Falha de comunicação com a SEFAZ;Serviço da SEFAZ paralisado;', "
               "qtd_dias_notificacao = 50, identificacao_ambiente_nfe = 2, ativa_controle_epec = 0 "
               "where codigo_empresa = " + k);
  for (int e : c.companies)
    c.insert("tavro_fin.parametros", {{"codigo_empresa", whole(e)}, {"enviar_email_boleto", whole(0)}});

  // A romaneio with one NF-e in each state a document goes through, each with its key.
  c.insert("tavro_ven.romaneio", {{"sequencial_romaneio", whole(1)},
                                  {"codigo_empresa", whole(company)},
                                  {"data_romaneio", Value::date(c.today)},
                                  {"descricao", txt("Carga para São Paulo")}});
  static const char kEstados[] = {'D', 'P', 'A', 'C', 'G', 'E'};
  int numero = 7000;
  for (char estado : kEstados) {
    const int64_t id = nextval(c, "tavro_nfe.sq_nota_fiscal");
    ++numero;
    // Typing already has its key: the send reads it from the document.
    const std::string chave = accessKey(c, company, c.today, 1, numero, id);
    c.insert("tavro_nfe.nota_fiscal",
             {{"id_nota_fiscal", whole(id)},
              {"codigo_empresa", whole(company)},
              {"tipo_documento", whole(1)},
              {"especie", txt("NFe")},
              {"serie", txt("1")},
              {"numero_documento", whole(numero)},
              {"chave_acesso", txt(chave)},
              {"data_emissao", Value::date(c.today)},
              {"data_saida_entrada", Value::date(c.today)},
              {"nome_dest", txt("Frigorífico Paulista Ltda")},
              {"valor_total", Value::number(12500.0 + numero)},
              {"situacao", txt(std::string(1, estado))},
              {"forma_emissao", whole(1)},
              {"emitente", whole(0)},
              {"origem", txt("RO")},
              {"sequencial_romaneio", whole(1)},
              {"versao_xml_nfe", txt("4.00")},
              {"usuario_criacao", txt("MSOUZA")},
              {"data_criacao", Value::date(c.today)}});
  }

  // A cattle purchase order whose settlement paid the company's own entry NF-e.
  c.insert("tavro_pec.ordem_compra_gado",
           {{"id_ordem_compra_gado", whole(1)}, {"codigo_empresa", whole(company)}, {"data_ordem", Value::date(c.today - 10)}});
  c.db.execute("update tavro_nfe.nota_fiscal set id_ordem_compra_gado = 1, origem = 'FE', "
               "sequencial_nota = (select max(ne.sequencial_nota_entrada) from tavro_mat.nota_entrada ne "
               "where ne.id_nota_fiscal = tavro_nfe.nota_fiscal.id_nota_fiscal) "
               "where codigo_empresa = " + k + " and emitente = 0 and tipo_documento = 0");
  // A second NF-e of the order, in typing, with the number and series of its first one: the
  // page finds each row by its id.
  // Its recipient is the first one's supplier.
  c.db.execute("insert into tavro_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_documento, especie, serie, "
               "numero_documento, data_emissao, valor_total, situacao, forma_emissao, emitente, origem, "
               "id_ordem_compra_gado, versao_xml_nfe, usuario_criacao, data_criacao, nome_dest, cnpj_cpf_dest, "
               "id_entidade_dest) select 60001, n.codigo_empresa, n.tipo_documento, n.especie, n.serie, "
               "n.numero_documento, n.data_emissao, n.valor_total, 'D', 1, n.emitente, n.origem, 1, n.versao_xml_nfe, "
               "n.usuario_criacao, n.data_criacao, f.razao_social, f.cgc, f.id_entidade "
               "from tavro_nfe.nota_fiscal n, tavro_mat.nota_entrada e, tavro_mat.fornecedor f "
               "where n.id_nota_fiscal = (select min(m.id_nota_fiscal) from tavro_nfe.nota_fiscal m "
               "where m.id_ordem_compra_gado = 1) and e.id_nota_fiscal (+) = n.id_nota_fiscal "
               "and f.codigo_fornecedor (+) = e.codigo_fornecedor and rownum = 1");
  // Its access key, as the suite writes one on an NF-e in typing: without it the order page's
  // "Envia" stops before the lot.
  {
    auto k60001 = c.db.query("select s.codigo_orgao_sefaz, to_char(n.data_emissao, 'YYMM'), tavro.so_numero(e.cgc), "
                             "n.serie, n.numero_documento, n.forma_emissao from tavro_nfe.nota_fiscal n, "
                             "tavro_fis.empresa e, tavro_mat.estado s where n.id_nota_fiscal = 60001 and "
                             "e.codigo_empresa = n.codigo_empresa and s.uf = e.uf");
    if (k60001->next()) {
      std::string chave = zeros(k60001->value(0).asInt(), 2) + k60001->value(1).asText() + k60001->value(2).asText() + "55" +
                          zeros(std::stoll(k60001->value(3).asText()), 3) + zeros(k60001->value(4).asInt(), 9) +
                          k60001->value(5).asText() + zeros(60001, 8);
      chave += digitoChave(chave);
      k60001.reset();
      c.db.execute("update tavro_nfe.nota_fiscal set chave_acesso = '" + chave + "' where id_nota_fiscal = 60001");
    }
  }
  c.insert("tavro_pec.acerto", {{"id_acerto", whole(1)}, {"id_ordem_compra_gado", whole(1)}, {"codigo_empresa", whole(company)},
                                {"data_acerto", Value::date(c.today - 5)}});
  c.db.execute("insert into tavro_pec.acerto_nota_fiscal (id_acerto, sequencial_nota_entrada) "
               "select 1, ne.sequencial_nota_entrada from tavro_mat.nota_entrada ne, tavro_nfe.nota_fiscal n "
               "where n.id_nota_fiscal = ne.id_nota_fiscal and n.id_ordem_compra_gado = 1");
  c.insert("tavro_pec.parametro_ordem_compra_gado", {{"codigo_empresa", whole(company)}, {"informar_guia_recolhimento", whole(1)}});
  c.insert("tavro_pec.ordem_compra_guia_rec_icms", {{"id_ordem_compra_gado", whole(1)}, {"numero_guia", txt("GNRE-2026-0001")}});

  // An invoice of the company, still with divergences, that came in through the distribution
  // of documents: the supplier's NF-e as the distribution delivered it.
  auto cur = c.db.query("select max(sequencial_nota_entrada) from tavro_mat.nota_entrada "
                        "where situacao = 'D' and id_nota_fiscal is null and codigo_empresa = " + k);
  if (!cur->next() || cur->value(0).isNull()) return;
  const std::string entrada = std::to_string(cur->value(0).asInt());
  const int64_t id = nextval(c, "tavro_nfe.sq_nota_fiscal");
  c.db.execute("insert into tavro_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_documento, especie, serie, "
               "numero_documento, chave_acesso, data_emissao, valor_total, situacao, forma_emissao, emitente, origem, "
               "usuario_criacao) select " + std::to_string(id) + ", codigo_empresa, 1, 'NFe', serie, nota_entrada, "
               "chave_acesso_nfe, data_emissao, valor_total, 'A', 1, 1, 'DF', 'MSOUZA' from tavro_mat.nota_entrada "
               "where sequencial_nota_entrada = " + entrada);
  c.db.execute("update tavro_mat.nota_entrada set importada = 1, usuario = 'MSOUZA', id_nota_fiscal = " +
               std::to_string(id) + " where sequencial_nota_entrada = " + entrada);
}

}  // namespace suite::database::demo
