// Demo rows of the NF-e road through the in-process components: a closed incoming invoice of
// the components company, paid by one title, whose own NF-e is the cattle entry in typing, so
// "e&Doc" on its row of the browse reaches "Envia" with a TX2 that carries the livestock groups.
#include <string>

#include "suite/database/DemoAreas.h"

namespace suite::database::demo {

void componentsRoad(Context& c) {
  if (c.companies.size() < 2) return;
  auto& db = c.db;
  const std::string empresa = std::to_string(c.companies[1]);
  auto cur = db.query("select n.id_nota_fiscal, n.chave_acesso, n.numero_documento from tavro_nfe.nota_fiscal n "
                      "where n.codigo_empresa = " + empresa + " and n.tipo_documento = 0 and n.situacao = 'D' "
                      "and n.natureza_operacao = 'COMPRA DE BOVINOS PARA ABATE' order by n.id_nota_fiscal");
  if (!cur->next()) return;
  const std::string nfe = std::to_string(cur->value(0).asInt());
  const std::string chave = cur->value(1).asText();
  const int numero = int(cur->value(2).asInt());
  cur.reset();
  auto origem = db.query("select min(sequencial_nota_entrada) from tavro_mat.nota_entrada where codigo_empresa = " + empresa +
                         " and situacao in ('D', 'F') and id_nota_fiscal is null and codigo_fornecedor is not null");
  if (!origem->next() || origem->value(0).isNull()) return;
  const int64_t modelo = origem->value(0).asInt();
  origem.reset();
  const int64_t entrada = copiaCompra(c, modelo, "M", numero);
  const std::string e = std::to_string(entrada);
  db.execute("update tavro_mat.nota_entrada set id_nota_fiscal = " + nfe + ", chave_acesso_nfe = '" + chave +
             "', especie = 'NFe', situacao = 'F', observacoes = 'Entrada de gado: NF-e própria a transmitir' "
             "where sequencial_nota_entrada = " + e);
  db.execute("update tavro_nfe.nota_fiscal set sequencial_nota = " + e + " where id_nota_fiscal = " + nfe);
  tituloUnicoDaCompra(c, entrada, std::to_string(numero) + "/1");
}

}  // namespace suite::database::demo
