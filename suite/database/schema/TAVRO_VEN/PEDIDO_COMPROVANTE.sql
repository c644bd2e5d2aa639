-- Order categories whose documents may travel without fiscal validity (their delivery
-- receipts print whatever the NF-e's state).
BEGIN
  EXECUTE IMMEDIATE 'ALTER TABLE TAVRO_VEN.CATEGORIA_PEDIDO ADD (GERA_DOC_SEM_VALIDADE_FISCAL NUMBER(1) DEFAULT 0)';
EXCEPTION WHEN OTHERS THEN NULL;
END;
/
-- Order categories that generate a delivery note: the loading report shows the delivery
-- customer's city for their orders.
BEGIN
  EXECUTE IMMEDIATE 'ALTER TABLE TAVRO_VEN.CATEGORIA_PEDIDO ADD (GERA_NOTA_ENTREGA NUMBER(1) DEFAULT 0)';
EXCEPTION WHEN OTHERS THEN NULL;
END;
/
