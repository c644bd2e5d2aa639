-- The lot receipt an in-process send got for the NF-e: Resolve settles the whole lot by it.
ALTER TABLE TAVRO_NFE.NOTA_FISCAL ADD (
  NUMERO_RECIBO  VARCHAR2(20)
);
