-- The supplier's own bank account, where it is paid when a title names no other.
ALTER TABLE TAVRO_MAT.FORNECEDOR ADD (
  CODIGO_AGENCIA         VARCHAR2(10),
  DIGITO_AGENCIA         VARCHAR2(2),
  CONTA_CORRENTE         VARCHAR2(20),
  DIGITO_CONTA_CORRENTE  VARCHAR2(2)
);
