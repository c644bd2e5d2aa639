-- The authorised XML of each NF-e, kept with the document for export and DANFE printing.
ALTER TABLE TAVRO_NFE.NOTA_FISCAL ADD (ARQUIVO_NFE CLOB);
