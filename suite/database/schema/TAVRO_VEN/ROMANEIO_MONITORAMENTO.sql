-- A load's carrier and its state at the trip-monitoring service (P to send, A or M sent) with
-- the protocol of the send.
ALTER TABLE TAVRO_VEN.ROMANEIO ADD (
  SEQUENCIAL_TRANSPORTADORA  NUMBER(10),
  STATUS_MONITORAMENTO       VARCHAR2(1),
  PROTOCOLO_ENVIO_MONI       NUMBER(10)
);
