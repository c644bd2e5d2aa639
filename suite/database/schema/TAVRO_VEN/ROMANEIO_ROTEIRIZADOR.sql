-- The router's return a load was made from, so that its route can be cancelled at the router;
-- only where missing.
BEGIN
  EXECUTE IMMEDIATE 'ALTER TABLE TAVRO_VEN.ROMANEIO ADD (ID_RETORNO_ROTEIRIZADOR NUMBER(10))';
EXCEPTION WHEN OTHERS THEN NULL;
END;
/
