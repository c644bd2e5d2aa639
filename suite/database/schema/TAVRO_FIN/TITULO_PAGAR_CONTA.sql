-- Bank accounts an entity pays another entity into (the favoured party's account of a title).
CREATE TABLE TAVRO_FIN.CONTA_CORRENTE_ENTIDADE (
  ID_CONTA_CORRENTE_ENTIDADE  NUMBER(10)  NOT NULL,
  ID_ENTIDADE                 NUMBER(10)  NOT NULL,
  ID_ENTIDADE_FAVORECIDO      NUMBER(10)  NOT NULL,
  TIPO_PESSOA                 CHAR(1),
  CODIGO_BANCO                NUMBER(5),
  AGENCIA                     VARCHAR2(10),
  DIGITO_AGENCIA              VARCHAR2(2),
  CONTA                       VARCHAR2(20),
  DIGITO_CONTA                VARCHAR2(2),
  CONSTRAINT PK_CONTA_CORRENTE_ENTIDADE PRIMARY KEY (ID_CONTA_CORRENTE_ENTIDADE)
);
