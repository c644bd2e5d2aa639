-- The incoming invoice that books a freight letter's subcontracted freight points back to it.
BEGIN
  EXECUTE IMMEDIATE 'ALTER TABLE TAVRO_MAT.NOTA_ENTRADA ADD (SEQUENCIAL_CARTA_FRETE NUMBER(10))';
EXCEPTION WHEN OTHERS THEN NULL;
END;
/
