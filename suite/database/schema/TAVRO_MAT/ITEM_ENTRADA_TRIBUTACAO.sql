-- What the item editor's tax pages keep on an item beyond its values: the codes' descriptions,
-- the release flags of the ICMS base and relief, the price-list base, the ST withheld without
-- credit, the PIS/COFINS base deductions taken from its code and the PIS/COFINS credit.
ALTER TABLE TAVRO_MAT.ITEM_ENTRADA ADD (
  DESCRICAO_SITUACAO_TRIBUTARIA   VARCHAR2(200),
  DESCRICAO_SITUACAO_IPI          VARCHAR2(200),
  DESCRICAO_SITUACAO_PIS_COFINS   VARCHAR2(200),
  LIBERA_VALOR_DESONERACAO        NUMBER(1) DEFAULT 0,
  MODALIDADE_ICMS                 NUMBER(1) DEFAULT 3,
  VALOR_UNITARIO_PAUTA            NUMBER(18,7),
  FORMATO_ICMS_ST_RETIDO          NUMBER(2),
  POSSUI_EXCECAO_BASE_PIS_COFINS  NUMBER(1) DEFAULT 0,
  DEDUZ_ICMS_BASE_PIS             NUMBER(1) DEFAULT 0,
  DEDUZ_ICMS_BASE_COFINS          NUMBER(1) DEFAULT 0,
  DEDUZ_FECP_BASE_PIS             NUMBER(1) DEFAULT 0,
  DEDUZ_FECP_BASE_COFINS          NUMBER(1) DEFAULT 0,
  CODIGO_BASE_CREDITO             NUMBER(5),
  DESCRICAO_BASE_CREDITO          VARCHAR2(200),
  CODIGO_TIPO_CREDITO             NUMBER(5),
  DESCRICAO_TIPO_CREDITO          VARCHAR2(200)
);
