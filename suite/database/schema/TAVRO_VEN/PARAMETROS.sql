-- Sales parameters of each company. VERSAO_XML_NFE is the NF-e layout the company issues
-- ("3.10" when not set); LIMITE_QUEBRA_PESO the weight loss accepted on a delivery, in percent.
CREATE TABLE TAVRO_VEN.PARAMETROS (
  CODIGO_EMPRESA               NUMBER(5)    NOT NULL,
  VERSAO_XML_NFE               VARCHAR2(10),
  LIMITE_QUEBRA_PESO           NUMBER(9,4) DEFAULT 0,
  UTILIZA_NFE                  NUMBER(1) DEFAULT 1,
  SERIE_NFSE                   VARCHAR2(5),
  EXIGE_RECEPCAO_CANCELAMENTO  NUMBER(1) DEFAULT 0,
  REALIZA_RECEPCAO_AUTO        NUMBER(1) DEFAULT 0,
  CONSTRAINT PK_PARAMETROS_VEN PRIMARY KEY (CODIGO_EMPRESA)
);
