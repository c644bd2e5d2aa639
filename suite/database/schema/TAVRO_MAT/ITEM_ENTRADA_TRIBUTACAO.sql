-- What the item editor's tax pages keep on an item beyond its values: the codes' descriptions,
-- the release flag of the relief, the price-list base, the PIS/COFINS base deductions taken from
-- its code and the descriptions of its PIS/COFINS credit base and type.
ALTER TABLE TAVRO_MAT.ITEM_ENTRADA ADD (
  DESCRICAO_SITUACAO_TRIBUTARIA   VARCHAR2(200),
  DESCRICAO_SITUACAO_IPI          VARCHAR2(200),
  DESCRICAO_SITUACAO_PIS_COFINS   VARCHAR2(200),
  LIBERA_VALOR_DESONERACAO        NUMBER(1) DEFAULT 0,
  MODALIDADE_ICMS                 NUMBER(1) DEFAULT 3,
  VALOR_UNITARIO_PAUTA            NUMBER(18,7),
  POSSUI_EXCECAO_BASE_PIS_COFINS  NUMBER(1) DEFAULT 0,
  DEDUZ_ICMS_BASE_PIS             NUMBER(1) DEFAULT 0,
  DEDUZ_ICMS_BASE_COFINS          NUMBER(1) DEFAULT 0,
  DEDUZ_FECP_BASE_PIS             NUMBER(1) DEFAULT 0,
  DEDUZ_FECP_BASE_COFINS          NUMBER(1) DEFAULT 0,
  DESCRICAO_BASE_CREDITO          VARCHAR2(200),
  DESCRICAO_TIPO_CREDITO          VARCHAR2(200)
);
