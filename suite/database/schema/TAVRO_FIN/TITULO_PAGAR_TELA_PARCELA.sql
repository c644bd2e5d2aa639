-- Kinds of title that must have their whole value split over costs before leaving the detail.
ALTER TABLE TAVRO_FIN.ESPECIE_TITULO ADD (
  OBRIGATORIO_RATEIO_CUSTO_PAGAR  NUMBER(1) DEFAULT 0
);
-- Where a cost share came from and its accounting history.
ALTER TABLE TAVRO_FIN.CUSTO_TITULO_PAGAR ADD (
  ORIGEM        VARCHAR2(1),
  ID_HISTORICO  NUMBER(10),
  OBSERVACAO    VARCHAR2(500)
);
CREATE SEQUENCE TAVRO_FIN.SQ_CUSTO_TITULO_PAGAR START WITH 1;
