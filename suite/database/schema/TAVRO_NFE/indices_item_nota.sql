-- What an electronic invoice's item names beside the NF-e's own columns: the supplier's own code.
ALTER TABLE TAVRO_NFE.ITEM_NOTA ADD (
  CODIGO_MATERIAL_FORNECEDOR  VARCHAR2(60)
);
