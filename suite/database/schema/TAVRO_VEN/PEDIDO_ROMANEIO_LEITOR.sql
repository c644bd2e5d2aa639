-- How an order's item is boarded: 'L' read item by item with a reader at the dock.
ALTER TABLE TAVRO_VEN.ITEM_PEDIDO ADD (
  MODO_EMBARQUE  VARCHAR2(1)
);
