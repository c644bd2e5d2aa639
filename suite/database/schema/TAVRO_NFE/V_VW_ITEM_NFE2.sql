-- The items of the NF-e with their row number, the origin digit and the two-digit family of
-- the ICMS tag, and whether the installation ships them in packages (CONFIG_TAVRO's
-- EMBALAGEM_NFE_INSTALACAO lists the installations, the smallest name of TAVRO.PARAMETERS is
-- this one's).
CREATE OR REPLACE VIEW TAVRO_NFE.VW_ITEM_NFE2 AS
SELECT I.*,
       ROW_NUMBER() OVER (PARTITION BY I.ID_NOTA_FISCAL ORDER BY I.NUMERO_ITEM, I.ID_ITEM_NOTA) NITEM,
       SUBSTR(I.TAG_ICMS, 1, 1) ORIGEM_ICMS,
       SUBSTR(I.TAG_ICMS, 2, 2) FAMILIA_ICMS,
       (SELECT COUNT(*) FROM TAVRO.CONFIG_TAVRO C
         WHERE INSTR(';' || REPLACE(UPPER(C.EMBALAGEM_NFE_INSTALACAO), '; ', ';') || ';',
                     ';' || (SELECT UPPER(MIN(P.NAME)) FROM TAVRO.PARAMETERS P) || ';') > 0) EMBALAGEM_INSTALACAO
  FROM TAVRO_NFE.ITEM_NOTA I;
