-- The item's PIS/COFINS credit base and type and how the ST withheld without credit was found:
-- the tax pages and the item's save checks both read them, so each column is added only when no
-- other script of the schema has added it already (this one loads after them).
BEGIN
  EXECUTE IMMEDIATE 'ALTER TABLE TAVRO_MAT.ITEM_ENTRADA ADD (CODIGO_BASE_CREDITO NUMBER(5))';
EXCEPTION WHEN OTHERS THEN NULL;
END;
/
BEGIN
  EXECUTE IMMEDIATE 'ALTER TABLE TAVRO_MAT.ITEM_ENTRADA ADD (CODIGO_TIPO_CREDITO NUMBER(5))';
EXCEPTION WHEN OTHERS THEN NULL;
END;
/
BEGIN
  EXECUTE IMMEDIATE 'ALTER TABLE TAVRO_MAT.ITEM_ENTRADA ADD (FORMATO_ICMS_ST_RETIDO NUMBER(1))';
EXCEPTION WHEN OTHERS THEN NULL;
END;
/
