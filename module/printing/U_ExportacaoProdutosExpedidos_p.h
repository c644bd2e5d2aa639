#pragma once
// The statements of the shipped-box transfer, each in its local form or through "@MASTER".
#include <QString>

namespace expedicao {

// The list of an order's box lines (Q_Pedido_Normal, Q_Pedido_DBLink): :SEQUENCIAL_PEDIDO,
// :CODIGO_PRODUTO (0 every product). The SIF is always read here.
QString SqlLista(bool remoto);
// The customer of an order; the destination's must not be invoiced nor cancelled.
QString SqlCliente(bool remoto, bool destino);
// The order's items of a product code (0 any): description and item. A local destination
// outer-joins the items, so that an order without items still takes an existing product.
QString SqlItem(bool remoto, bool destinoLocal);
// Q_Verifica_Composto and Q_Verifica_Similar of :SEQUENCIAL_PEDIDO (QTDE).
QString SqlComposto(bool remoto);
QString SqlSimilar(bool remoto);
// Q_Item_Pedido_DestinoLocal / Q_Item_Pedido_DestinoRemoto: the target order's items of the
// box's product, or of a product made of it, over two composition levels.
QString SqlItemDestino(bool remoto);
// The move block of one box line by the places of its two orders.
QString SqlMove(bool origemRemota, bool destinoRemoto);
// The items of key 2 shipped with their quantities recomputed, and those of key 1 recomputed.
QString SqlExpedidos(bool destinoRemoto, bool origemRemota);
// The searches: origin orders, destination orders not invoiced, the products of an order.
QString SqlPesquisaPedido(bool destino);
QString SqlPesquisaProduto(bool remoto);
// A destination that still has box lines (the undo's check), always here.
QString SqlCaixasPedido();

}  // namespace expedicao
