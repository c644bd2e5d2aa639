-- A share of an item belongs to the item's material and warehouse on the invoice; fleet items
-- carry the odometer and the asset, and the fuel quantity is shown beside them.
ALTER TABLE TAVRO_MAT.OBJETO_CUSTO_ITEM_ENTRADA ADD (
  CODIGO_MATERIAL         NUMBER(10),
  CODIGO_ALMOXARIFADO     NUMBER(5),
  KM_ATUAL                NUMBER(10),
  ID_BEM                  NUMBER(10),
  QUANTIDADE_COMBUSTIVEL  NUMBER(15,4)
);
CREATE SEQUENCE TAVRO_MAT.SQ_OBJETO_CUSTO_ITEM_ENTRADA START WITH 1000;
CREATE INDEX TAVRO_MAT.IX_OBJETO_CUSTO_ITEM_MATERIAL
  ON TAVRO_MAT.OBJETO_CUSTO_ITEM_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL, CODIGO_ALMOXARIFADO);
-- The material's group: with its family it tells a fuel of the company's fleet.
ALTER TABLE TAVRO_MAT.MATERIAL ADD (
  CODIGO_GRUPO  NUMBER(5)
);
-- Whether an item applied directly needs a maintenance order, and of which kind.
ALTER TABLE TAVRO_MAT.CATEGORIA_NOTA_ENTRADA ADD (
  EXIGE_OS_MNT_APLICACAO_DIRETA  NUMBER(1) DEFAULT 0,
  TIPO_OS_APLICACAO_DIRETA       NUMBER(5)
);
-- The item's PIS/COFINS credit base and type, and how the ST withheld without credit was found.
ALTER TABLE TAVRO_MAT.ITEM_ENTRADA ADD (
  CODIGO_BASE_CREDITO     NUMBER(5),
  CODIGO_TIPO_CREDITO     NUMBER(5),
  FORMATO_ICMS_ST_RETIDO  NUMBER(1)
);
