-- Whether an account may still be booked on, and its classification as the chart shows it.
ALTER TABLE TAVRO_FIS.CONTA_CONTABIL ADD (ATIVA NUMBER(1) DEFAULT 1, CLASSIFICACAO VARCHAR2(30));
