-- Trade name of a client, shown in the client search (the column keeps its historical spelling).
ALTER TABLE TAVRO_FIN.CLIENTE ADD (NOME_FANTAZIA VARCHAR2(100))