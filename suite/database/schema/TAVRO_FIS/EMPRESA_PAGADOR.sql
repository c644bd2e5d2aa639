-- The local company as the payer of the slips its titles pay.
ALTER TABLE TAVRO_FIS.EMPRESA ADD (TIPO_PESSOA CHAR(1) DEFAULT 'J');
