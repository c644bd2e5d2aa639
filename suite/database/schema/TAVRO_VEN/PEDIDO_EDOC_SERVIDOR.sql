-- How a sales order is paid: its charge kind, the card checkout's history and the credit
-- service's transaction with the dates of its steps.
ALTER TABLE TAVRO_VEN.PEDIDO ADD (
  ID_ESPECIE_COBRANCA         NUMBER(10),
  SUPPLIER_CODIGO_TRANSACAO   VARCHAR2(60),
  SUPPLIER_VALOR_AUTORIZADO   NUMBER(15,2),
  SUPPLIER_DATA_FATURAMENTO   DATE,
  SUPPLIER_DATA_BOLETOS       DATE,
  SUPPLIER_DATA_CANCELAMENTO  DATE
);
-- One row per event of the order's card payment at the checkout: OPERACAO "A" link written,
-- "F" found by order number, "P" found by link, "V" captured, "C" cancelled or refused;
-- STATUS 1 pending, 2 paid, 3 denied, 4 expired, 5 cancelled, 6 not finished, 7 authorised,
-- 8 charged back.
CREATE TABLE TAVRO_VEN.HISTORICO_TRANSACAO_CARTAO (
  ID_HISTORICO_TRANSACAO_CARTAO  NUMBER(10) NOT NULL,
  SEQUENCIAL_PEDIDO              NUMBER(10) NOT NULL,
  OPERACAO                       VARCHAR2(1),
  DATA                           DATE,
  DATA_EVENTO                    DATE,
  VIGENCIA_AUTORIZACAO           DATE,
  STATUS                         NUMBER(2),
  VALOR                          NUMBER(15,2),
  BANDEIRA                       VARCHAR2(30),
  CODIGO_AUTORIZACAO             VARCHAR2(30),
  LINK_PREAUTORIZACAO            VARCHAR2(500),
  CONSTRAINT PK_HISTORICO_TRANSACAO_CARTAO PRIMARY KEY (ID_HISTORICO_TRANSACAO_CARTAO)
);
CREATE INDEX TAVRO_VEN.IX_HIST_TRANS_CARTAO_PEDIDO ON TAVRO_VEN.HISTORICO_TRANSACAO_CARTAO (SEQUENCIAL_PEDIDO);
CREATE SEQUENCE TAVRO_VEN.SQ_HISTORICO_TRANSACAO_CARTAO START WITH 1;
