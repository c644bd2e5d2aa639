-- Bar-code types of each bank (at most one default per bank) and their field layouts: which
-- characters of a 44-digit bar code (TIPO 0) or a 47-digit typed line (TIPO 1) go into which
-- column of a payment-modality row.
CREATE TABLE TAVRO_FIN.TIPO_CODBAR (
  ID_TIPO_CODBAR       NUMBER(10) NOT NULL PRIMARY KEY,
  CODIGO_BANCO         NUMBER(5),
  DESCRICAO            VARCHAR2(100),
  CODIGO_BARRA_PADRAO  NUMBER(1)
);
CREATE SEQUENCE TAVRO_FIN.SQ_TIPO_CODBAR START WITH 100;
CREATE TABLE TAVRO_FIN.CONFIG_BOLETO (
  SEQUENCIAL_CONFIG_BOLETO  NUMBER(10) NOT NULL PRIMARY KEY,
  ID_TIPO_CODBAR            NUMBER(10) NOT NULL,
  CODIGO_BANCO              NUMBER(5),
  ORDEM                     NUMBER(5),
  DESCRICAO                 VARCHAR2(100),
  NOME_CAMPO                VARCHAR2(30),
  POSICAO                   NUMBER(3),
  TAMANHO                   NUMBER(3),
  TIPO                      NUMBER(1) DEFAULT 0
);
CREATE SEQUENCE TAVRO_FIN.SQ_CONFIG_BOLETO START WITH 1000;
