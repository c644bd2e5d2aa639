-- Models of electronic documents, whose invoices carry an access key.
ALTER TABLE TAVRO_FIS.MODELO_DOCUMENTO_EFD ADD (ELETRONICO NUMBER(1) DEFAULT 0);
