-- What the in-process NF-e builder reads besides the document server's: the returned item a
-- return's item refers to.
ALTER TABLE TAVRO_NFE.ITEM_NOTA ADD (
  ID_ITEM_NOTA_REFERENCIADO  NUMBER(10)
);
