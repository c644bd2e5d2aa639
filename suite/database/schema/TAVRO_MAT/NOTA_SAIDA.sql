-- Exit invoices as their receivable titles see them: number, total, state and approval.
CREATE TABLE TAVRO_MAT.NOTA_SAIDA (
  SEQUENCIAL_NOTA_SAIDA  NUMBER(10) NOT NULL PRIMARY KEY,
  CODIGO_EMPRESA         NUMBER(5),
  NOTA_SAIDA             NUMBER(10),
  SERIE                  VARCHAR2(3),
  DATA_EMISSAO           DATE,
  CODIGO_CLIENTE         NUMBER(10),
  SEQUENCIAL_PEDIDO      NUMBER(10),
  VALOR_TOTAL            NUMBER(15,2),
  SITUACAO               VARCHAR2(1),
  SITUACAO_APROVACAO     VARCHAR2(1)
);
