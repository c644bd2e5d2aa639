-- The NF-e and NFS-e number ranges voided at the tax authority; the reply XML of a voiding
-- through the components is kept with its range.
CREATE TABLE TAVRO_MAT.INUTILIZACAO_NFE (
  ID_INUTILIZACAO_NFE  NUMBER(10) NOT NULL PRIMARY KEY,
  SERIE                VARCHAR2(3),
  NUMERO_INICIAL       NUMBER(10),
  NUMERO_FINAL         NUMBER(10),
  DATA_CRIACAO         DATE,
  USUARIO_CRIACAO      VARCHAR2(30),
  MOTIVO               VARCHAR2(255),
  CODIGO_EMPRESA       NUMBER(4),
  NUMERO_PROTOCOLO     VARCHAR2(30),
  INDICADOR_OPERACAO   NUMBER(1),
  XML                  CLOB
);
CREATE SEQUENCE TAVRO_MAT.SQ_INUTILIZACAO_NFE START WITH 1;
