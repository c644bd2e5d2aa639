-- What cancelling an invoice of reader-shipped boxes checks: whether the romaneio was shipped,
-- the physical reception of the returned boxes (of one outgoing invoice, closed when it has a
-- closing date) and the
-- products that stand in for one another.
ALTER TABLE TAVRO_VEN.ROMANEIO ADD (
  EXPEDIDO  NUMBER(1) DEFAULT 0
);
ALTER TABLE TAVRO_VEN.RECEPCAO_PRODUTO ADD (
  CODIGO_EMPRESA         NUMBER(5),
  TIPO_RECEPCAO          VARCHAR2(1),
  DATA_ENCERRAMENTO      DATE,
  SEQUENCIAL_NOTA_SAIDA  NUMBER(10),  -- the outgoing invoice whose goods came back
  DATA_RECEPCAO          DATE
);
CREATE TABLE TAVRO_VEN.GRUPO_PRODUTO (
  ID_GRUPO_PRODUTO     NUMBER(10) NOT NULL,
  SEQUENCIAL_PRODUTO   NUMBER(10) NOT NULL,
  PRODUTO_SUBSTITUIDO  NUMBER(10) NOT NULL,
  CONSTRAINT PK_GRUPO_PRODUTO PRIMARY KEY (ID_GRUPO_PRODUTO)
);
