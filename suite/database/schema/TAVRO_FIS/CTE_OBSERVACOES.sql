-- The general observation of a CT-e, which the observations editor reads and writes; added
-- only when missing.
BEGIN
  EXECUTE IMMEDIATE 'ALTER TABLE TAVRO_FIS.CTE ADD (OBSERVACOES_GERAIS VARCHAR2(2000))';
EXCEPTION WHEN OTHERS THEN NULL;
END;
/
