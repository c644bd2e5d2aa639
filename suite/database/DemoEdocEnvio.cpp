// Demo rows of the NF-e road over the document server: a closed incoming invoice of the company
// that sends through the server (MENSAGEIRO "M") whose own NF-e is the import in typing, so
// "e&Doc" on it in the browse reaches "Envia" with a TX2 that has every import group. The browse
// lists closed invoices only, and a closed purchase is paid by its titles, so it gets one.
#include <string>

#include "suite/database/DemoAreas.h"

namespace suite::database::demo {

// One payable title for the whole of a closed purchase, due 30 days after its issue, with its
// due-date row.
void tituloUnicoDaCompra(Context& c, int64_t entrada, const std::string& numero) {
  auto& db = c.db;
  const std::string e = std::to_string(entrada);
  auto seq = db.query("select tavro_fin.sq_titulo_pagar.nextval, tavro_mat.sq_vencimentos_nota.nextval from dual");
  seq->next();
  const std::string titulo = std::to_string(seq->value(0).asInt());
  const std::string vencimento = std::to_string(seq->value(1).asInt());
  seq.reset();
  db.execute("insert into tavro_fin.titulo_pagar (sequencial_titulo_pagar, codigo_empresa, codigo_empresa_local, "
             "codigo_fornecedor, numero_titulo, sequencial_nota_entrada, origem, data_emissao, data_vencimento, "
             "data_vencimento_original, codigo_indice, valor, situacao_aprovacao, usuario_criacao) "
             "select " + titulo + ", codigo_empresa, codigo_empresa, codigo_fornecedor, '" + numero + "', sequencial_nota_entrada, "
             "'M', data_emissao, data_emissao + 30, data_emissao + 30, 1, valor_total, 'P', 'MSOUZA' "
             "from tavro_mat.nota_entrada where sequencial_nota_entrada = " + e);
  db.execute("insert into tavro_mat.vencimentos_nota (sequencial_vencimento, sequencial_nota_entrada, "
             "sequencial_titulo_pagar, data_vencimento, valor) select " + vencimento + ", sequencial_nota_entrada, " +
             titulo + ", data_emissao + 30, valor_total from tavro_mat.nota_entrada where sequencial_nota_entrada = " + e);
}

void documentServerRoad(Context& c) {
  auto& db = c.db;
  auto cur = db.query(
      "select n.id_nota_fiscal, n.codigo_empresa, n.chave_acesso from tavro_nfe.nota_fiscal n, tavro_nfe.parametros p "
      "where p.codigo_empresa = n.codigo_empresa and p.mensageiro = 'M' and n.tipo_documento = 0 and n.situacao = 'D' "
      "and n.natureza_operacao = 'COMPRA PARA INDUSTRIALIZACAO' order by n.id_nota_fiscal");
  if (!cur->next()) return;
  const std::string nfe = std::to_string(cur->value(0).asInt());
  const std::string empresa = std::to_string(cur->value(1).asInt());
  const std::string chave = cur->value(2).asText();
  cur.reset();
  auto origem = db.query("select min(sequencial_nota_entrada) from tavro_mat.nota_entrada where codigo_empresa = " + empresa +
                         " and situacao in ('D', 'F') and id_nota_fiscal is null and codigo_fornecedor is not null");
  if (!origem->next() || origem->value(0).isNull()) return;
  const int64_t modelo = origem->value(0).asInt();
  origem.reset();
  const int64_t entrada = copiaCompra(c, modelo, "M", 8102);
  const std::string e = std::to_string(entrada);
  db.execute("update tavro_mat.nota_entrada set id_nota_fiscal = " + nfe + ", chave_acesso_nfe = '" + chave +
             "', especie = 'NFe', situacao = 'F', observacoes = 'Importação: NF-e própria de entrada a transmitir' "
             "where sequencial_nota_entrada = " + e);
  db.execute("update tavro_nfe.nota_fiscal set sequencial_nota = " + e + " where id_nota_fiscal = " + nfe);
  tituloUnicoDaCompra(c, entrada, "8102/1");
}

// The documents invoices relate to: the import 8102 brings back goods company 1 had sent abroad
// for repair, so its NF-e references that exit's NF-e, and romaneio 1's sale 7001 refers to the
// same NF-e among its documents. After every area: it draws no id the areas read.
void invoiceRelatedDocuments(Context& c) {
  auto& db = c.db;
  db.execute("insert into tavro_mat.nota_entrada_documentos (id_nota_entrada_documentos, sequencial_nota_entrada, "
             "sequencial_nota_saida) select 1, e.sequencial_nota_entrada, min(s.sequencial_nota_saida) "
             "from tavro_mat.nota_entrada e, tavro_nfe.nota_fiscal i, tavro_mat.nota_saida s, tavro_nfe.nota_fiscal n "
             "where i.id_nota_fiscal = e.id_nota_fiscal and i.numero_documento = 8102 and i.situacao = 'D' "
             "and i.natureza_operacao = 'COMPRA PARA INDUSTRIALIZACAO' and n.id_nota_fiscal = s.id_nota_fiscal "
             "and n.situacao = 'A' and n.chave_acesso is not null and s.codigo_empresa = e.codigo_empresa "
             "group by e.sequencial_nota_entrada");
  db.execute("insert into tavro_mat.nota_saida_documentos (id_nota_saida_documentos, sequencial_nota_saida, id_nota_fiscal) "
             "select 1, v.sequencial_nota_saida, s.id_nota_fiscal from tavro_mat.nota_saida v, tavro_nfe.nota_fiscal n, "
             "tavro_mat.nota_entrada_documentos d, tavro_mat.nota_saida s where n.id_nota_fiscal = v.id_nota_fiscal and "
             "n.codigo_empresa = v.codigo_empresa and n.numero_documento = 7001 and n.situacao = 'D' and "
             "d.id_nota_entrada_documentos = 1 and s.sequencial_nota_saida = d.sequencial_nota_saida");
}

}  // namespace suite::database::demo
