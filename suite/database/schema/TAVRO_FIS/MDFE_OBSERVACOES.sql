-- The complementary information of an MDF-e, which the observations editor shows; added only
-- when missing.
BEGIN
  EXECUTE IMMEDIATE 'ALTER TABLE TAVRO_FIS.MDFE ADD (INFORMACAO_COMPLEMENTAR VARCHAR2(2000))';
EXCEPTION WHEN OTHERS THEN NULL;
END;
/
