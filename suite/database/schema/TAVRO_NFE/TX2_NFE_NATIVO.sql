-- What the in-process NF-e builder reads besides the document server's: the returned item a
-- return's item refers to.
ALTER TABLE TAVRO_NFE.ITEM_NOTA ADD (
  ID_ITEM_NOTA_REFERENCIADO  NUMBER(10)
);
-- The ordered item an invoice item ships.
ALTER TABLE TAVRO_NFE.ITEM_NOTA ADD (
  SEQUENCIAL_ITEM_PEDIDO  NUMBER(10)
);
