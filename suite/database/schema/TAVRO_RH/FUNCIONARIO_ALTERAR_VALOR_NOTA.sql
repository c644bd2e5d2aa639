-- The right to change the product and invoice totals of freight, service and returned invoices.
ALTER TABLE TAVRO_RH.FUNCIONARIO ADD (ALTERAR_VALOR_NOTA NUMBER(1) DEFAULT 0);
