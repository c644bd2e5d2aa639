-- The checkout a card charging kind goes through (1: the card-payment checkout service).
ALTER TABLE TAVRO_FIN.ESPECIE_COBRANCA ADD (
  TIPO_INTEGRACAO_API  NUMBER(2)
);
