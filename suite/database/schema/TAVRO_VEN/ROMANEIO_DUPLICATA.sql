-- What decides a romaneio's duplicate layout: how its sale is distributed (DISTRIBUIR, "C" a
-- split by customer) and its orders whose representative is the customer itself and is paid a
-- commission of composition "R" (a marchant's purchase).
ALTER TABLE TAVRO_VEN.ROMANEIO ADD (
  DISTRIBUIR  VARCHAR2(1)
);
CREATE TABLE TAVRO_FIN.TIPO_COMISSAO (
  ID_TIPO_COMISSAO  NUMBER(10)  NOT NULL,
  DESCRICAO         VARCHAR2(60),
  COMPOSICAO        VARCHAR2(1),
  CONSTRAINT PK_TIPO_COMISSAO PRIMARY KEY (ID_TIPO_COMISSAO)
);
ALTER TABLE TAVRO_FIN.REPRESENTANTE ADD (
  ID_ENTIDADE       NUMBER(10),
  ID_TIPO_COMISSAO  NUMBER(10)
);
