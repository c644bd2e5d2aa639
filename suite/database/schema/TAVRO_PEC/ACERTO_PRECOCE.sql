-- The number of the early-slaughter incentive map a cattle settlement is paid under.
ALTER TABLE TAVRO_PEC.ACERTO ADD (
  NUMERO_MAPA_INCENTIVO  VARCHAR2(20)
);
