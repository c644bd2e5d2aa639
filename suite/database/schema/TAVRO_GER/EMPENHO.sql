-- Commitments (budget lines a purchase is charged to) and the cost objects of the management
-- ledger. Under the unified chart of accounts a commitment code is the account's number.
CREATE TABLE TAVRO_GER.EMPENHO (
  CODIGO_EMPENHO           NUMBER(15)    NOT NULL,
  DESCRICAO                VARCHAR2(100) NOT NULL,
  ATIVO                    NUMBER(1) DEFAULT 1,
  TIPO_EMPENHO_FINANCEIRO  NUMBER(1) DEFAULT 1,
  CODIGO_GRUPO_EMPENHO     NUMBER(10),
  CONSTRAINT PK_EMPENHO PRIMARY KEY (CODIGO_EMPENHO)
);
CREATE TABLE TAVRO_GER.OBJETO_CUSTO (
  CODIGO_OBJETO_CUSTO  NUMBER(10)    NOT NULL,
  DESCRICAO            VARCHAR2(100) NOT NULL,
  ATIVO                NUMBER(1) DEFAULT 1,
  CONSTRAINT PK_OBJETO_CUSTO PRIMARY KEY (CODIGO_OBJETO_CUSTO)
);
