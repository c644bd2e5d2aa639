-- How the company prints its NF-e from the document-server manager: cancelled NF-e as a
-- conference report titled "Cancelado" (NFE_TARJA_CANCELADA 1) and the print path
-- (IMPRIME_DOCUMENTO_PDF 1: through the PDF the server gives).
ALTER TABLE TAVRO_VEN.PARAMETROS ADD (
  NFE_TARJA_CANCELADA    NUMBER(1) DEFAULT 0,
  IMPRIME_DOCUMENTO_PDF  NUMBER(1) DEFAULT 0
);
