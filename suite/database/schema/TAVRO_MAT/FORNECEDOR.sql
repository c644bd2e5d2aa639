-- Suppliers.
CREATE TABLE TAVRO_MAT.FORNECEDOR (
  CODIGO_FORNECEDOR                NUMBER(10)    NOT NULL,
  ID_ENTIDADE                      NUMBER(10),
  RAZAO_SOCIAL                     VARCHAR2(100),
  CGC                              VARCHAR2(18),
  INSCRICAO_ESTADUAL               VARCHAR2(20),
  UF                               VARCHAR2(2),
  ID_CIDADE                        NUMBER(10),
  CODIGO_BANCO                     NUMBER(5),
  SITUACAO                         CHAR(1) DEFAULT 'A',
  FORMA_CALCULO_DIFAL              CHAR(1) DEFAULT 'U',
  LIMINAR_EXCLUIR_ICMS_BASE_PIS    NUMBER(1) DEFAULT 0,
  NATUREZA_ESTABELECIMENTO         NUMBER(1) DEFAULT 0,
  CONSTRAINT PK_FORNECEDOR PRIMARY KEY (CODIGO_FORNECEDOR)
);
