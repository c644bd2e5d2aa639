-- Order categories whose documents carry no fiscal validity: their invoices get a delivery
-- receipt even before they are authorised.
ALTER TABLE TAVRO_VEN.CATEGORIA_PEDIDO ADD (
  GERA_DOC_SEM_VALIDADE_FISCAL  NUMBER(1) DEFAULT 0
);
