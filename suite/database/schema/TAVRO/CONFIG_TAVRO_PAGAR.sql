-- Settings the payable detail reads: academic titles and the second foreign currency.
ALTER TABLE TAVRO.CONFIG_TAVRO ADD (
  UTILIZA_ACADEMICO   NUMBER(1) DEFAULT 0,
  MOEDA_ESTRANGEIRA2  NUMBER(5)
);
