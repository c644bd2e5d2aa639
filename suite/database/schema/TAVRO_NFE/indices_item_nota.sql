-- What an electronic invoice's item names: the product, its NCM and the supplier's own code.
ALTER TABLE TAVRO_NFE.ITEM_NOTA ADD (
  CODIGO_PRODUTO              NUMBER(10),
  NCM                         VARCHAR2(10),
  CODIGO_MATERIAL_FORNECEDOR  VARCHAR2(60),
  QUANTIDADE                  NUMBER(15,4),
  VALOR_UNITARIO              NUMBER(18,7)
);
