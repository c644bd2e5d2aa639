-- The day an order left with its load (the pallet voucher prints it).
BEGIN
  EXECUTE IMMEDIATE 'ALTER TABLE TAVRO_VEN.PEDIDO ADD (DATA_EMBARQUE DATE)';
EXCEPTION WHEN OTHERS THEN NULL;
END;
/
