-- The containers an order's goods leave in, each on an export invoice of a sales order;
-- orders of kind "FE"/"FP" export under their own documents, so the NF-e of goods in their
-- containers carries no export group. The export parameters put the containers' coverage
-- value and the RCDC mark among the contributor's observations.
ALTER TABLE TAVRO_VEN.ORDEM_VENDA ADD (
  TIPO_ORDEM_VENDA  VARCHAR2(2)
);
CREATE TABLE TAVRO_VEN.PEDIDO_CONTAINER (
  ID_PEDIDO_CONTAINER  NUMBER(10) NOT NULL,
  SEQUENCIAL_PEDIDO    NUMBER(10) NOT NULL,
  NUMERO_CONTAINER     VARCHAR2(20),
  ID_INVOICE           NUMBER(10),
  VALOR_COBERTURA      NUMBER(15,2),
  CONSTRAINT PK_PEDIDO_CONTAINER PRIMARY KEY (ID_PEDIDO_CONTAINER)
);
CREATE INDEX TAVRO_VEN.IX_PEDIDO_CONTAINER_PEDIDO ON TAVRO_VEN.PEDIDO_CONTAINER (SEQUENCIAL_PEDIDO);
CREATE TABLE TAVRO_VEN.PARAMETROS_EXPORTACAO (
  CODIGO_EMPRESA              NUMBER(5) NOT NULL,
  INCLUI_VALOR_CONTAINER_XML  NUMBER(1) DEFAULT 0,
  INCLUIR_RCDC                NUMBER(1) DEFAULT 0,
  CONSTRAINT PK_PARAMETROS_EXPORTACAO PRIMARY KEY (CODIGO_EMPRESA)
);
-- A product's export classification ("SUB": a by-product, outside the RCDC).
ALTER TABLE TAVRO_VEN.PRODUTO ADD (
  CLASSIFICACAO_EXPORTACAO  VARCHAR2(3)
);
