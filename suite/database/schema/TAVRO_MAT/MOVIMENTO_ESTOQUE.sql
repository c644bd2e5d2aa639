-- The EFD item type of a material, and the stock movements of production (classification R
-- reclassifies, operation S takes out), tied to the plan and to the weighing they came from.
ALTER TABLE TAVRO_MAT.MATERIAL ADD (TIPO_ITEM_EFD VARCHAR2(2));
CREATE TABLE TAVRO_MAT.MOVIMENTO_ESTOQUE (
  ID_MOVIMENTO_ESTOQUE  NUMBER(10) NOT NULL,
  ID_TABELA_PCP         NUMBER(10),
  ID_PESAGEM_DESOSSA    NUMBER(10),
  SEQUENCIAL_PRODUTO    NUMBER(10),
  CODIGO_ALMOXARIFADO   NUMBER(5),
  CLASSIFICACAO         CHAR(1),
  OPERACAO              CHAR(1),
  QUANTIDADE            NUMBER(15,3),
  CONSTRAINT PK_MOVIMENTO_ESTOQUE PRIMARY KEY (ID_MOVIMENTO_ESTOQUE)
);
