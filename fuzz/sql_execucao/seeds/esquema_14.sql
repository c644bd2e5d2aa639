-- An incoming invoice imported from the tax authority's distribution of documents (DFe), and
-- who brought it in.
ALTER TABLE TAVRO_MAT.NOTA_ENTRADA ADD (
  IMPORTADA  NUMBER(1) DEFAULT 0,
  USUARIO    VARCHAR2(30)
)