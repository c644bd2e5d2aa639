-- The load (romaneio) an outgoing invoice leaves on, which a manifest's send checks; added only
-- when absent.
BEGIN
  EXECUTE IMMEDIATE 'ALTER TABLE TAVRO_MAT.NOTA_SAIDA ADD (SEQUENCIAL_ROMANEIO NUMBER(10))';
EXCEPTION WHEN OTHERS THEN NULL;
END;
/
