-- The company's finance e-mail address, printed as the sender of its slips.
ALTER TABLE TAVRO_FIS.EMPRESA ADD (EMAIL_FINANCEIRO VARCHAR2(100));
