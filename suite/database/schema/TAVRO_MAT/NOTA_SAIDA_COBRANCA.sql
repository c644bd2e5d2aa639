-- The charge kind of an exit invoice, used when its order names none.
ALTER TABLE TAVRO_MAT.NOTA_SAIDA ADD (
  ID_ESPECIE_COBRANCA  NUMBER(10)
);
