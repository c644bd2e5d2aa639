// Demo rows of the NF-e road over the document server: an open incoming invoice of the company
// that sends through the server (MENSAGEIRO "M") whose own NF-e is the import in typing, so
// "e&Doc" on it in the browse reaches "Envia" with a TX2 that has every import group.
#include <string>

#include "suite/database/DemoAreas.h"

namespace suite::database::demo {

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
             "', especie = 'NFe', situacao = 'D', observacoes = 'Importação: NF-e própria de entrada a transmitir' "
             "where sequencial_nota_entrada = " + e);
  db.execute("update tavro_nfe.nota_fiscal set sequencial_nota = " + e + " where id_nota_fiscal = " + nfe);
}

}  // namespace suite::database::demo
