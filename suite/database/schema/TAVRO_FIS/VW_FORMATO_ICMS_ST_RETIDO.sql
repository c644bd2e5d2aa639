-- How the ICMS ST of an entry without credit use was reached.
CREATE OR REPLACE VIEW TAVRO_FIS.VW_FORMATO_ICMS_ST_RETIDO AS
SELECT 1 CODIGO, 'ICMS/ST Retido Anteriormente pelo Substituto' DESCRICAO FROM DUAL
UNION ALL SELECT 2, 'ICMS/ST Apurado no Momento da Entrada no Estabelecimento' FROM DUAL;
