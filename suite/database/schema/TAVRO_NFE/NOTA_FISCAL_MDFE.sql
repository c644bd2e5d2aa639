-- The key an NF-e issued in FS-DA prints in its barcode, which the manifests carrying it
-- quote; added only when absent.
BEGIN
  EXECUTE IMMEDIATE 'ALTER TABLE TAVRO_NFE.NOTA_FISCAL ADD (CHAVE_ACESSO_CONTINGENCIA VARCHAR2(36))';
EXCEPTION WHEN OTHERS THEN NULL;
END;
/
