-- The sales agent of an order, printed beside the client on its slips.
ALTER TABLE TAVRO_VEN.PEDIDO ADD (CODIGO_REPRESENTANTE NUMBER(10));
