-- Electricity connection types and voltage groups of energy bills.
CREATE OR REPLACE VIEW TAVRO_FIS.V_TIPO_LIGACAO AS
SELECT '01' CODIGO, 'Monofásico' DESCRICAO FROM DUAL
UNION ALL SELECT '02', 'Bifásico' FROM DUAL
UNION ALL SELECT '03', 'Trifásico' FROM DUAL;
CREATE OR REPLACE VIEW TAVRO_FIS.V_GRUPO_TENSAO AS
SELECT '01' CODIGO, 'A1 - Alta Tensão (230kV ou mais)' DESCRICAO FROM DUAL
UNION ALL SELECT '02', 'A2 - Alta Tensão (88 a 138kV)' FROM DUAL
UNION ALL SELECT '03', 'A3 - Alta Tensão (69kV)' FROM DUAL
UNION ALL SELECT '04', 'A3a - Alta Tensão (30kV a 44kV)' FROM DUAL
UNION ALL SELECT '05', 'A4 - Alta Tensão (2,3kV a 25kV)' FROM DUAL
UNION ALL SELECT '06', 'AS - Alta Tensão Subterrâneo' FROM DUAL
UNION ALL SELECT '07', 'B1 - Residencial' FROM DUAL
UNION ALL SELECT '09', 'B2 - Rural' FROM DUAL
UNION ALL SELECT '11', 'B3 - Demais' FROM DUAL
UNION ALL SELECT '12', 'B4a - Iluminação Pública - rede de distribuição' FROM DUAL
UNION ALL SELECT '13', 'B4b - Iluminação Pública - bulbo de lâmpada' FROM DUAL;
