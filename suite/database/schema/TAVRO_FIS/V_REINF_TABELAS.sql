-- Tables of the withholding register (REINF): kinds of process, indicatives of suspension and
-- the classification of services subject to the social-security withholding.
CREATE OR REPLACE VIEW TAVRO_FIS.V_REINF_TIPO_PROCESSO AS
SELECT 1 CODIGO, 'Administrativo' DESCRICAO FROM DUAL
UNION ALL SELECT 2, 'Judicial' FROM DUAL;
CREATE OR REPLACE VIEW TAVRO_FIS.V_REINF_INDICATIVO_SUSPENSAO AS
SELECT '01' CODIGO, 'Liminar em Mandado de Segurança' DESCRICAO FROM DUAL
UNION ALL SELECT '02', 'Depósito Judicial do Montante Integral' FROM DUAL
UNION ALL SELECT '03', 'Depósito Administrativo do Montante Integral' FROM DUAL
UNION ALL SELECT '04', 'Antecipação de Tutela' FROM DUAL
UNION ALL SELECT '05', 'Liminar em Medida Cautelar' FROM DUAL
UNION ALL SELECT '08', 'Sentença em Mandado de Segurança Favorável ao Contribuinte' FROM DUAL
UNION ALL SELECT '09', 'Sentença em Ação Ordinária Favorável ao Contribuinte e Confirmada pelo TRF' FROM DUAL
UNION ALL SELECT '10', 'Acórdão do TRF Favorável ao Contribuinte' FROM DUAL
UNION ALL SELECT '11', 'Acórdão do STJ em REsp Favorável ao Contribuinte' FROM DUAL
UNION ALL SELECT '12', 'Acórdão do STF em Recurso Extraordinário Favorável ao Contribuinte' FROM DUAL
UNION ALL SELECT '13', 'Sentença 1ª instância não transitada em julgado com efeito suspensivo' FROM DUAL
UNION ALL SELECT '90', 'Decisão Definitiva a favor do contribuinte' FROM DUAL
UNION ALL SELECT '92', 'Sem suspensão da exigibilidade' FROM DUAL;
CREATE OR REPLACE VIEW TAVRO_FIS.V_REINF_CLASSIFICACAO_SERVICOS AS
SELECT 100000001 CODIGO, 'Limpeza, conservação ou zeladoria' DESCRICAO FROM DUAL
UNION ALL SELECT 100000002, 'Vigilância ou segurança' FROM DUAL
UNION ALL SELECT 100000003, 'Construção civil' FROM DUAL
UNION ALL SELECT 100000004, 'Serviços de natureza rural' FROM DUAL
UNION ALL SELECT 100000005, 'Digitação' FROM DUAL
UNION ALL SELECT 100000006, 'Preparação de dados para processamento' FROM DUAL
UNION ALL SELECT 100000007, 'Acabamento' FROM DUAL
UNION ALL SELECT 100000008, 'Embalagem' FROM DUAL
UNION ALL SELECT 100000009, 'Acondicionamento' FROM DUAL
UNION ALL SELECT 100000010, 'Cobrança' FROM DUAL
UNION ALL SELECT 100000011, 'Coleta ou reciclagem de lixo ou de resíduos' FROM DUAL;
