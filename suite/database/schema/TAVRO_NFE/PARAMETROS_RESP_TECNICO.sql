-- The technical responsible's contact as the CT-e names it, added only when missing.
BEGIN
  EXECUTE IMMEDIATE 'ALTER TABLE TAVRO_NFE.PARAMETROS ADD (NOME_RESP_TECNICO VARCHAR2(60))';
EXCEPTION WHEN OTHERS THEN NULL;
END;
/
