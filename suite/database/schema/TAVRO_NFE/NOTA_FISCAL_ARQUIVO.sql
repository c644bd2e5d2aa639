-- The authorised XML of each NF-e, kept with the document for export and DANFE printing.
ALTER TABLE TAVRO_NFE.NOTA_FISCAL ADD (ARQUIVO_NFE CLOB);
-- Who sent the NF-e to the document server last.
ALTER TABLE TAVRO_NFE.NOTA_FISCAL ADD (USUARIO_TRANSMISSAO VARCHAR2(30));
