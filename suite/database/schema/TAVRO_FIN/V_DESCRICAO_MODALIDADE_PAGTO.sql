-- The forms of payment of the banks whose modality list comes from the database (kind: T transfer,
-- B slip, C bar-coded bill, R tribute, P PIX; whether the payment file may carry the title's note).
CREATE OR REPLACE VIEW TAVRO_FIN.V_DESCRICAO_MODALIDADE_PAGTO AS
SELECT '01' MODALIDADE_PAGAMENTO, 'Crédito em Conta Corrente' DESCRICAO_MODALIDADE, 41 CODIGO_BANCO, 'T' TIPO, 'S' EVIAR_OBSERVACAO FROM DUAL
UNION ALL SELECT '03', 'DOC/TED', 41, 'T', 'S' FROM DUAL
UNION ALL SELECT '05', 'Crédito em Conta Poupança', 41, 'T', 'S' FROM DUAL
UNION ALL SELECT '10', 'OP à Disposição', 41, 'T', 'S' FROM DUAL
UNION ALL SELECT '41', 'TED - Outra Titularidade', 41, 'T', 'S' FROM DUAL
UNION ALL SELECT '43', 'TED - Mesma Titularidade', 41, 'T', 'S' FROM DUAL
UNION ALL SELECT '45', 'Transferências via PIX', 41, 'T', 'S' FROM DUAL
UNION ALL SELECT '20', 'Pagamento com Autenticação', 41, 'B', 'N' FROM DUAL
UNION ALL SELECT '30', 'Liquidação de Títulos do Próprio Banco', 41, 'B', 'N' FROM DUAL
UNION ALL SELECT '31', 'Pagamento de Títulos de Outros Bancos', 41, 'B', 'N' FROM DUAL
UNION ALL SELECT '11', 'Pagamento de Contas e Tributos com Código de Barras', 41, 'C', 'N' FROM DUAL
UNION ALL SELECT '16', 'Tributo - DARF Normal', 41, 'R', 'N' FROM DUAL
UNION ALL SELECT '17', 'Tributo - GPS (Guia da Previdência Social)', 41, 'R', 'N' FROM DUAL
UNION ALL SELECT '18', 'Tributo - DARF Simples', 41, 'R', 'N' FROM DUAL
UNION ALL SELECT 'CC', 'Crédito em Conta Corrente', 422, 'T', 'S' FROM DUAL
UNION ALL SELECT 'DOC', 'DOC - Documento de Crédito', 422, 'T', 'S' FROM DUAL
UNION ALL SELECT 'TED', 'TED - Transferência Eletrônica', 422, 'T', 'S' FROM DUAL
UNION ALL SELECT 'CHQ', 'Cheque Administrativo', 422, 'T', 'S' FROM DUAL
UNION ALL SELECT 'CAB', 'Boleto de Cobrança Safra', 422, 'B', 'N' FROM DUAL
UNION ALL SELECT 'COB', 'Boleto de Cobrança de Outros Bancos', 422, 'B', 'N' FROM DUAL
UNION ALL SELECT '01', 'Crédito em Conta Corrente', 637, 'T', 'S' FROM DUAL
UNION ALL SELECT '03', 'DOC/TED', 637, 'T', 'S' FROM DUAL
UNION ALL SELECT '05', 'Crédito em Conta Poupança', 637, 'T', 'S' FROM DUAL
UNION ALL SELECT '41', 'TED - Outra Titularidade', 637, 'T', 'S' FROM DUAL
UNION ALL SELECT '43', 'TED - Mesma Titularidade', 637, 'T', 'S' FROM DUAL
UNION ALL SELECT '44', 'TED para Transferência de Conta Investimento', 637, 'T', 'S' FROM DUAL
UNION ALL SELECT '50', 'Débito em Conta Corrente', 637, 'T', 'S' FROM DUAL
UNION ALL SELECT '70', 'Extrato para Gestão de Caixa', 637, 'T', 'S' FROM DUAL
UNION ALL SELECT '30', 'Liquidação de Títulos do Próprio Banco', 637, 'B', 'N' FROM DUAL
UNION ALL SELECT '31', 'Pagamento de Títulos de Outros Bancos', 637, 'B', 'N' FROM DUAL
UNION ALL SELECT '11', 'Pagamento de Contas e Tributos com Código de Barras', 637, 'C', 'N' FROM DUAL
UNION ALL SELECT '16', 'Tributo - DARF Normal', 637, 'R', 'N' FROM DUAL
UNION ALL SELECT '17', 'Tributo - GPS (Guia da Previdência Social)', 637, 'R', 'N' FROM DUAL
UNION ALL SELECT '18', 'Tributo - DARF Simples', 637, 'R', 'N' FROM DUAL
UNION ALL SELECT '19', 'Tributo - IPTU', 637, 'R', 'N' FROM DUAL
UNION ALL SELECT '21', 'Tributo - DARJ', 637, 'R', 'N' FROM DUAL
UNION ALL SELECT '22', 'Tributo - GARE-SP ICMS', 637, 'R', 'N' FROM DUAL
UNION ALL SELECT '25', 'Tributo - IPVA', 637, 'R', 'N' FROM DUAL
UNION ALL SELECT '27', 'Tributo - DPVAT', 637, 'R', 'N' FROM DUAL
UNION ALL SELECT '45', 'Pix Transferência', 637, 'P', 'N' FROM DUAL
UNION ALL SELECT '47', 'Pix QR-CODE', 637, 'P', 'N' FROM DUAL
UNION ALL SELECT '01', 'Crédito em Conta Corrente', 748, 'T', 'S' FROM DUAL
UNION ALL SELECT '03', 'DOC/TED', 748, 'T', 'S' FROM DUAL
UNION ALL SELECT '10', 'OP à Disposição', 748, 'T', 'S' FROM DUAL
UNION ALL SELECT '41', 'TED - Outra Titularidade', 748, 'T', 'S' FROM DUAL
UNION ALL SELECT '05', 'Crédito em Conta Poupança', 748, 'T', 'S' FROM DUAL
UNION ALL SELECT '43', 'TED - Mesma Titularidade', 748, 'T', 'S' FROM DUAL
UNION ALL SELECT '16', 'Tributo - DARF Normal', 748, 'R', 'N' FROM DUAL
UNION ALL SELECT '30', 'Liquidação de Títulos Sicredi', 748, 'B', 'N' FROM DUAL
UNION ALL SELECT '31', 'Pagamento de Títulos de Outros Bancos', 748, 'B', 'N' FROM DUAL
UNION ALL SELECT '11', 'Pagamento de Contas e Tributos com Código de Barras', 748, 'C', 'N' FROM DUAL
UNION ALL SELECT '17', 'Tributo - GPS (Guia da Previdência Social)', 748, 'R', 'N' FROM DUAL
UNION ALL SELECT '18', 'Tributo - DARF Simples', 748, 'R', 'N' FROM DUAL
UNION ALL SELECT '01', 'Crédito em Conta Corrente', 756, 'T', 'S' FROM DUAL
UNION ALL SELECT '03', 'DOC/TED', 756, 'T', 'S' FROM DUAL
UNION ALL SELECT '05', 'Crédito em Conta Poupança', 756, 'T', 'S' FROM DUAL
UNION ALL SELECT '41', 'TED - Outra Titularidade', 756, 'T', 'S' FROM DUAL
UNION ALL SELECT '43', 'TED - Mesma Titularidade', 756, 'T', 'S' FROM DUAL
UNION ALL SELECT '30', 'Liquidação de Títulos do Próprio Banco', 756, 'B', 'N' FROM DUAL
UNION ALL SELECT '31', 'Pagamento de Títulos de Outros Bancos', 756, 'B', 'N' FROM DUAL
UNION ALL SELECT '11', 'Pagamento de Contas e Tributos com Código de Barras', 756, 'C', 'N' FROM DUAL
UNION ALL SELECT '16', 'Tributo - DARF Normal', 756, 'R', 'N' FROM DUAL
UNION ALL SELECT '17', 'Tributo - GPS (Guia da Previdência Social)', 756, 'R', 'N' FROM DUAL
UNION ALL SELECT '18', 'Tributo - DARF Simples', 756, 'R', 'N' FROM DUAL;
