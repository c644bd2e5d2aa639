-- The incoming invoice that books a freight letter's subcontracted freight points back to it;
-- a customer's return invoice keeps whether its voucher was used.
BEGIN
  EXECUTE IMMEDIATE 'ALTER TABLE TAVRO_MAT.NOTA_ENTRADA ADD (SEQUENCIAL_CARTA_FRETE NUMBER(10))';
EXCEPTION WHEN OTHERS THEN NULL;
END;
/
BEGIN
  EXECUTE IMMEDIATE 'ALTER TABLE TAVRO_MAT.NOTA_ENTRADA ADD (VOUCHER_UTILIZADO NUMBER(1) DEFAULT 0)';
EXCEPTION WHEN OTHERS THEN NULL;
END;
/
