-- What the in-process manager keeps on an NF-e: a re-delivery of a shipping list.
ALTER TABLE TAVRO_NFE.NOTA_FISCAL ADD (
  REENTREGA  NUMBER(1) DEFAULT 0
);
