-- 1: the carrier's trips are followed by the trip-monitoring service.
ALTER TABLE TAVRO_VEN.TRANSPORTADORA ADD (
  UTILIZA_SISTEMA_MONITORAMENTO  NUMBER(1) DEFAULT 0
);
