-- The purposes of a TED that each database-listed bank takes.
CREATE OR REPLACE VIEW TAVRO_FIN.V_FINALIDADE_TED_PAGTO AS
SELECT '5' FINALIDADE_TED, 'Crédito em Conta' DESCRICAO_FINALIDADE_TED, 41 CODIGO_BANCO FROM DUAL
UNION ALL SELECT '1', 'Pagamento de Impostos, Tributos e Taxas', 41 FROM DUAL
UNION ALL SELECT '7', 'Pagamento a Fornecedores', 41 FROM DUAL
UNION ALL SELECT '10', 'Transferência entre Contas de Mesma Titularidade', 41 FROM DUAL
UNION ALL SELECT '5', 'Crédito em Conta', 422 FROM DUAL
UNION ALL SELECT '1', 'Pagamento de Impostos, Tributos e Taxas', 422 FROM DUAL
UNION ALL SELECT '7', 'Pagamento a Fornecedores', 422 FROM DUAL
UNION ALL SELECT '10', 'Transferência entre Contas de Mesma Titularidade', 422 FROM DUAL
UNION ALL SELECT '5', 'Crédito em Conta', 637 FROM DUAL
UNION ALL SELECT '1', 'Pagamento de Impostos, Tributos e Taxas', 637 FROM DUAL
UNION ALL SELECT '7', 'Pagamento a Fornecedores', 637 FROM DUAL
UNION ALL SELECT '10', 'Transferência entre Contas de Mesma Titularidade', 637 FROM DUAL
UNION ALL SELECT '5', 'Crédito em Conta', 748 FROM DUAL
UNION ALL SELECT '1', 'Pagamento de Impostos, Tributos e Taxas', 748 FROM DUAL
UNION ALL SELECT '7', 'Pagamento a Fornecedores', 748 FROM DUAL
UNION ALL SELECT '10', 'Transferência entre Contas de Mesma Titularidade', 748 FROM DUAL
UNION ALL SELECT '5', 'Crédito em Conta', 756 FROM DUAL
UNION ALL SELECT '1', 'Pagamento de Impostos, Tributos e Taxas', 756 FROM DUAL
UNION ALL SELECT '7', 'Pagamento a Fornecedores', 756 FROM DUAL
UNION ALL SELECT '10', 'Transferência entre Contas de Mesma Titularidade', 756 FROM DUAL;
