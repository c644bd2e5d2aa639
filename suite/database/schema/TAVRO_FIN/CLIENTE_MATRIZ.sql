-- Tax number of a client's head office; branches of one company share it.
ALTER TABLE TAVRO_FIN.CLIENTE ADD (CGC_MATRIZ VARCHAR2(18));
