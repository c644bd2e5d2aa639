-- A title registered with the slip-registration service: its id there and the remittance kind
-- it went by.
ALTER TABLE TAVRO_FIN.TITULO_RECEBER ADD (
  ID_INTEGRACAO_PLUGBOLETO  VARCHAR2(60),
  TIPO_REMESSA              VARCHAR2(2)
);
