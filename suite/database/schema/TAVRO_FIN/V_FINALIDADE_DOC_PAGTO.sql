-- The purposes of a DOC, or types of service, that each database-listed bank takes.
CREATE OR REPLACE VIEW TAVRO_FIN.V_FINALIDADE_DOC_PAGTO AS
SELECT '20' FINALIDADE_DOC, 'Pagamento a Fornecedores' DESCRICAO_FINALIDADE_DOC, 41 CODIGO_BANCO FROM DUAL
UNION ALL SELECT '30', 'Pagamento de Salários', 41 FROM DUAL
UNION ALL SELECT '98', 'Pagamentos Diversos', 41 FROM DUAL
UNION ALL SELECT '3', 'Pagamento de Títulos e Tributos', 41 FROM DUAL
UNION ALL SELECT '20', 'Pagamento a Fornecedores', 422 FROM DUAL
UNION ALL SELECT '30', 'Pagamento de Salários', 422 FROM DUAL
UNION ALL SELECT '98', 'Pagamentos Diversos', 422 FROM DUAL
UNION ALL SELECT '3', 'Pagamento de Títulos e Tributos', 422 FROM DUAL
UNION ALL SELECT '20', 'Pagamento a Fornecedores', 637 FROM DUAL
UNION ALL SELECT '30', 'Pagamento de Salários', 637 FROM DUAL
UNION ALL SELECT '98', 'Pagamentos Diversos', 637 FROM DUAL
UNION ALL SELECT '3', 'Pagamento de Títulos e Tributos', 637 FROM DUAL
UNION ALL SELECT '20', 'Pagamento a Fornecedores', 748 FROM DUAL
UNION ALL SELECT '30', 'Pagamento de Salários', 748 FROM DUAL
UNION ALL SELECT '98', 'Pagamentos Diversos', 748 FROM DUAL
UNION ALL SELECT '3', 'Pagamento de Títulos e Tributos', 748 FROM DUAL
UNION ALL SELECT '20', 'Pagamento a Fornecedores', 756 FROM DUAL
UNION ALL SELECT '30', 'Pagamento de Salários', 756 FROM DUAL
UNION ALL SELECT '98', 'Pagamentos Diversos', 756 FROM DUAL
UNION ALL SELECT '3', 'Pagamento de Títulos e Tributos', 756 FROM DUAL;
