-- An incoming invoice imported from the tax authority's distribution of documents (DFe).
ALTER TABLE TAVRO_MAT.NOTA_ENTRADA ADD (
  IMPORTADA  NUMBER(1) DEFAULT 0
);
