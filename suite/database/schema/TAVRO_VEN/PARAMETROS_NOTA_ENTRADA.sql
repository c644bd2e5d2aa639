-- What the incoming-invoice header reads of the company's sales parameters: the series and
-- species of raw-material, return and rural-producer NF-e, whether the company controls the
-- numbering, whether freight closes with the invoice and whether commercial-agreement
-- discounts apply.
ALTER TABLE TAVRO_VEN.PARAMETROS ADD (
  SERIE_MATERIA_PRIMA          VARCHAR2(5),
  ESPECIE_MATERIA_PRIMA        VARCHAR2(10),
  CONTROLE_NUMERACAO           NUMBER(1) DEFAULT 0,
  SERIE_DEVOLUCAO              VARCHAR2(5),
  ESPECIE_DEVOLUCAO            VARCHAR2(10),
  FECHAMENTO_FRETE             NUMBER(1) DEFAULT 0,
  DESCONTO_ACORDO_COMERCIAL    NUMBER(1) DEFAULT 0,
  SERIE_PRODUTOR_RURAL_NFE     VARCHAR2(5),
  ESPECIE_PRODUTOR_RURAL_NFE   VARCHAR2(10)
);
