#pragma once
// What the trip-monitoring tests share.

#include <string>
#include <vector>

namespace monitoramentotest {

// The items the load's NF-e carry once they are made: one in kilograms of the demo's
// Ravex product 3301, one in units of 3302 (the demo's NF-e of the load are still being typed).
inline std::vector<std::string> ItensDasNotas(const std::string& romaneio) {
  return {"insert into tavro_nfe.item_nota (id_item_nota, id_nota_fiscal, numero_item, sequencial_produto, codigo_produto, "
         "descricao, unidade_medida, quantidade, quantidade_volumes, valor_unitario) "
         "select 8900000 + n.numero_documento * 10 + 1, n.id_nota_fiscal, 1, p.sequencial_produto, p.sequencial_produto, "
         "'CORTE BOVINO RESFRIADO', 'KG', 480, 24, 18.9 from tavro_nfe.nota_fiscal n, tavro_ven.produto p "
         "where n.sequencial_romaneio = " + romaneio + " and p.sequencial_produto = (select min(sequencial_produto) from tavro_ven.produto where id_integracao_ravex = '3301')",
"insert into tavro_nfe.item_nota (id_item_nota, id_nota_fiscal, numero_item, sequencial_produto, codigo_produto, "
         "descricao, unidade_medida, quantidade, quantidade_volumes, valor_unitario) "
         "select 8900000 + n.numero_documento * 10 + 2, n.id_nota_fiscal, 2, p.sequencial_produto, p.sequencial_produto, "
         "'CAIXA MIUDOS CONGELADOS', 'UN', 120, 24, 6.75 from tavro_nfe.nota_fiscal n, tavro_ven.produto p "
         "where n.sequencial_romaneio = " + romaneio + " and p.sequencial_produto = (select min(sequencial_produto) from tavro_ven.produto where id_integracao_ravex = '3302')"};
}

}  // namespace monitoramentotest
