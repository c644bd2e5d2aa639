-- The emission mode of an MDF-e (1 normal, 2 contingency), which decides whether it prints.
BEGIN
  EXECUTE IMMEDIATE 'ALTER TABLE TAVRO_FIS.MDFE ADD (FORMA_EMISSAO NUMBER(1) DEFAULT 1)';
EXCEPTION WHEN OTHERS THEN NULL;
END;
/
