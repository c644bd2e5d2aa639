-- Accounting histories a payable's cost share may carry, and the cost object of each company
-- (the one an automatically stored invoice title is charged to).
CREATE TABLE TAVRO_FIS.HISTORICO (
  ID_HISTORICO      NUMBER(10)    NOT NULL,
  CODIGO_HISTORICO  VARCHAR2(10)  NOT NULL,
  DESCRICAO         VARCHAR2(100) NOT NULL,
  CONSTRAINT PK_HISTORICO PRIMARY KEY (ID_HISTORICO)
);
ALTER TABLE TAVRO_FIS.EMPRESA ADD (CODIGO_OBJETO_CUSTO NUMBER(10));
