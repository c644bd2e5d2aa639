-- What the RPS of an NFS-e reads: the outgoing invoice's municipal service activity, its
-- service items with their federal and municipal taxes, and the company's municipal
-- registration.
ALTER TABLE TAVRO_MAT.NOTA_SAIDA ADD (CODIGO_ATIVIDADE_SERVICO VARCHAR2(20));
ALTER TABLE TAVRO_FIS.EMPRESA ADD (INSCRICAO_MUNICIPAL VARCHAR2(20));
CREATE TABLE TAVRO_MAT.ITEM_SAIDA_SERVICO (
  SEQUENCIAL_ITEM_SAIDA_SERVICO  NUMBER(10) NOT NULL,
  SEQUENCIAL_NOTA_SAIDA          NUMBER(10) NOT NULL,
  SEQUENCIA                      NUMBER(5),
  QUANTIDADE                     NUMBER(15,4),
  DESCRICAO                      VARCHAR2(2000),
  VALOR_UNITARIO                 NUMBER(15,4),
  VALOR_TOTAL                    NUMBER(15,2),
  CODIGO_NATUREZA_OPERACAO       NUMBER(5),
  BASE_PIS                       NUMBER(15,2),
  ALIQUOTA_PIS                   NUMBER(7,4),
  BASE_COFINS                    NUMBER(15,2),
  ALIQUOTA_COFINS                NUMBER(7,4),
  ALIQUOTA_CSLL                  NUMBER(7,4),
  ALIQUOTA_IR                    NUMBER(7,4),
  ALIQUOTA_INSS                  NUMBER(7,4),
  BASE_ISSQN                     NUMBER(15,2),
  ALIQUOTA_ISSQN_NFE             NUMBER(7,4),
  CONSTRAINT PK_ITEM_SAIDA_SERVICO PRIMARY KEY (SEQUENCIAL_ITEM_SAIDA_SERVICO)
);
CREATE INDEX TAVRO_MAT.IX_ITEM_SAIDA_SERVICO_NOTA ON TAVRO_MAT.ITEM_SAIDA_SERVICO (SEQUENCIAL_NOTA_SAIDA);
