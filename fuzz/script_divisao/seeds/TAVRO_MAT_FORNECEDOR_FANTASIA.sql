-- Trade name of a supplier, shown in the supplier search.
ALTER TABLE TAVRO_MAT.FORNECEDOR ADD (NOME_FANTASIA VARCHAR2(100));
