-- The plate of the vehicle a romaneio leaves on.
ALTER TABLE TAVRO_VEN.ROMANEIO ADD (
  PLACA_VEICULO  VARCHAR2(10)
);
