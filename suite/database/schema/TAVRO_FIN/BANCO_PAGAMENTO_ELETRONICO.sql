-- The electronic-payment files of a paying bank: where its remittance is written and its return read.
-- A bank is a paying bank only while it has a remittance.
ALTER TABLE TAVRO_FIN.BANCO ADD (
  REMESSA_PAGAMENTO_ELETRONICO  VARCHAR2(200),
  RETORNO_PAGAMENTO_ELETRONICO  VARCHAR2(200)
);
