-- The receipts list an occurrence on the day it was recorded.
ALTER TABLE TAVRO_FIN.HISTORICO_OCORRENCIA ADD (DATA DATE);
