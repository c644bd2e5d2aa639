-- How an account's slips reach the bank: through the slip-registration service when the
-- account is bound to it, else by its remittance kind (SM none, PM, PA).
ALTER TABLE TAVRO_FIN.CONTA_CORRENTE ADD (
  TIPO_REMESSA         VARCHAR2(2),
  ID_CONTA_PLUGBOLETO  VARCHAR2(60)
);
