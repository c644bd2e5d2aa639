-- What the cancellation of an NF-e keeps on it: the justification, the authority's
-- cancellation XML, and the physical reception and destination order it gives back.
ALTER TABLE TAVRO_NFE.NOTA_FISCAL ADD (
  JUSTIFICATIVA_CANCELAMENTO  VARCHAR2(255),
  XML_CANCELAMENTO            CLOB,
  ID_RECEPCAO_PRODUTO         NUMBER(10),
  SEQUENCIAL_PEDIDO_DESTINO   NUMBER(10)
);
