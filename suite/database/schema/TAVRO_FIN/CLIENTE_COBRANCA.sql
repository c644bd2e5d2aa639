-- What a bank slip needs of a client: kind of person, daily interest and the charging address.
ALTER TABLE TAVRO_FIN.CLIENTE ADD (
  TIPO_INSCRICAO       VARCHAR2(1),
  NUMERO               VARCHAR2(10),
  COMPLEMENTO          VARCHAR2(60),
  UTILIZA_MORA_DIARIA  NUMBER(1) DEFAULT 0,
  MORA_DIARIA          NUMBER(7,4),
  ENDERECO_COBRANCA    VARCHAR2(100),
  NUMERO_COBRANCA      VARCHAR2(10),
  BAIRRO_COBRANCA      VARCHAR2(60),
  CEP_COBRANCA         VARCHAR2(9)
);
