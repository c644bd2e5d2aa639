-- Fuels taxed once (monophasic ICMS) by ANP code, with the ad-rem rate of each period.
CREATE TABLE TAVRO_FIS.COMBUSTIVEIS_TRIB_MONOFASIC (
  CODIGO_PRODUTO_ANP  VARCHAR2(9)  NOT NULL,
  ADREM_ICMS          NUMBER(12,4) NOT NULL,
  INICIO_VIGENCIA     DATE,
  FIM_VIGENCIA        DATE
);
