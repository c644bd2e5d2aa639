-- The customers' expedition and reception file layouts: the file's format letter (T, P, F, I
-- text, J JSON, E semicolon-separated) and the fields in order, each a column of the
-- expedition data with its description and mask.
CREATE TABLE TAVRO_VEN.LAYOUT_ARQUIVO_EXP_REC (
  ID_LAYOUT_ARQUIVO_EXP_REC  NUMBER(10) NOT NULL,
  DESCRICAO                  VARCHAR2(100),
  FORMATO_ARQUIVO            VARCHAR2(1),
  ATIVO                      NUMBER(1) DEFAULT 1,
  EXPEDICAO                  NUMBER(1) DEFAULT 1,
  CONSTRAINT PK_LAYOUT_ARQUIVO_EXP_REC PRIMARY KEY (ID_LAYOUT_ARQUIVO_EXP_REC)
);
CREATE TABLE TAVRO_VEN.LAYOUT_ARQUIVO_EXP_REC_CAMPO (
  ID_LAYOUT_ARQUIVO_EXP_REC  NUMBER(10) NOT NULL,
  ORDEM                      NUMBER(5)  NOT NULL,
  CAMPO                      VARCHAR2(60),
  DESCRICAO                  VARCHAR2(100),
  FORMATO                    VARCHAR2(100),
  PERMITE_EDICAO             NUMBER(1) DEFAULT 0,
  CONSTRAINT PK_LAYOUT_ARQUIVO_EXP_REC_CAMPO PRIMARY KEY (ID_LAYOUT_ARQUIVO_EXP_REC, ORDEM)
);
