-- The exit invoice's NF-e and the order it was invoiced into, as the document-server manager
-- reads them (return occurrences, card payments, credit service, undoing an invoicing).
ALTER TABLE TAVRO_MAT.NOTA_SAIDA ADD (
  ID_NOTA_FISCAL              NUMBER(10),
  SEQUENCIAL_PEDIDO_FATURADO  NUMBER(10)
);
CREATE INDEX TAVRO_MAT.IX_NOTA_SAIDA_NOTA_FISCAL ON TAVRO_MAT.NOTA_SAIDA (ID_NOTA_FISCAL);
