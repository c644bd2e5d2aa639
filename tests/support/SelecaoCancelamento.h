#pragma once
// The selected documents that a manager hands to its cancellation dialog, over the outgoing
// invoices of the given sales orders (their numbers, comma-separated): the columns the dialog
// reads and its four working columns, cached updates on.
#include <memory>

#include <QString>

#include "platform/data/DBTables.h"

namespace tavrotest {

inline std::unique_ptr<TQuery> SelecaoCancelamento(const QString& pedidos) {
  auto q = std::make_unique<TQuery>();
  q->SetDatabaseName("Data_Base");
  q->SQL().SetText(
      "SELECT NS.SEQUENCIAL_NOTA_SAIDA ID_NOTA_FISCAL, NS.NOTA_SAIDA NUMERO_DOCUMENTO, NS.CODIGO_EMPRESA, "
      "NS.SEQUENCIAL_NOTA_SAIDA SEQUENCIAL_NOTA, NS.SEQUENCIAL_PEDIDO, "
      "(SELECT COUNT(*) FROM TAVRO_VEN.ITEM_PEDIDO I WHERE I.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO "
      "AND I.MODO_EMBARQUE = 'L') QTD_ITENS_LEITOR, CAST(NULL AS NUMBER) ID_RECEPCAO_PRODUTO, "
      "CAST(NULL AS NUMBER) SEQUENCIAL_PEDIDO_DESTINO, 0 FINALIZADA_TRANFERENCIA_PEDIDO, 0 BOTAO_TRANFERENCIA_PEDIDO "
      "FROM TAVRO_MAT.NOTA_SAIDA NS, TAVRO_VEN.PEDIDO P WHERE P.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO "
      "AND P.NUMERO_PEDIDO IN (" + pedidos + ") ORDER BY P.NUMERO_PEDIDO");
  q->SetCachedUpdates(true);
  q->Open();
  return q;
}

}  // namespace tavrotest
