-- The point-of-sale coupons (NFC-e and CF-e SAT) of each terminal, with the company that
-- issued them and the authority's XML.
CREATE TABLE TAVRO_PDV.CUPOM (
  ID_CUPOM        NUMBER(10)    NOT NULL,
  CODIGO_EMPRESA  NUMBER(5)     NOT NULL,
  SEQUENCIAL_PDV  NUMBER(10),
  NUMERO_CUPOM    NUMBER(10),
  CHAVE_ACESSO    VARCHAR2(44),
  SITUACAO        VARCHAR2(1),
  XML_SEFAZ       CLOB,
  CONSTRAINT PK_CUPOM PRIMARY KEY (ID_CUPOM)
);
