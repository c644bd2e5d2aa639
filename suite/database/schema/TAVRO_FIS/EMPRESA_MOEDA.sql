-- The currency a company keeps its books in; payable titles take it by default.
ALTER TABLE TAVRO_FIS.EMPRESA ADD (CODIGO_INDICE NUMBER(5) DEFAULT 1);
