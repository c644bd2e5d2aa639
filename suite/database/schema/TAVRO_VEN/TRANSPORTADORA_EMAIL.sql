-- 1: the carrier receives by e-mail the invoices of each romaneio it carries, in its text.
ALTER TABLE TAVRO_VEN.TRANSPORTADORA ADD (
  ENVIAR_EMAIL_TRANSPORTADORA  NUMBER(1) DEFAULT 0,
  ID_AUTO_TEXTO                NUMBER(10)
);
