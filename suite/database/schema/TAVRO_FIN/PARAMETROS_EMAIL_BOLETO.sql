-- The text template of slip e-mails, the bank's receipt layout for the bank-slip component
-- and the agency's name that the settings guard's report shows.
ALTER TABLE TAVRO_FIN.PARAMETROS ADD (ID_AUTO_TEXTO NUMBER(10));
ALTER TABLE TAVRO_FIN.BANCO ADD (HTML_BOLETO_COBREBEMX CLOB);
ALTER TABLE TAVRO_FIN.AGENCIA ADD (NOME VARCHAR2(60));
