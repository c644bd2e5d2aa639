-- A customer that is a government entity buying under the tax reform: its kind of entity,
-- the rate reduction it is entitled to and the kind of operation.
ALTER TABLE TAVRO_VEN.ENTIDADE ADD (
  TIPO_ENTE_GOVERNAMENTAL  NUMBER(1) DEFAULT 0,
  PERCENTUAL_REDUTOR_GOV   NUMBER(7,4),
  TIPO_OPERACAO_GOV        NUMBER(1)
);
