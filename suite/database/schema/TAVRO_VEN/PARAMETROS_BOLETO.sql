-- Slip settings of the sales parameters: minimum slip value, extra fee and whether a title's
-- abatement goes into the slip's discount field.
ALTER TABLE TAVRO_VEN.PARAMETROS ADD (
  VALOR_MINIMO_BOLETO         NUMBER(15,2) DEFAULT 0,
  TAXA_ADICIONAL              NUMBER(15,2) DEFAULT 0,
  DESCONTO_ABATIMENTO_BOLETO  NUMBER(1) DEFAULT 0
);
