-- Serial settings of the weighing and reading devices per company and workstation; the
-- payment-modality form reads the bar-code reader's columns.
CREATE TABLE TAVRO_PCP.PARAMETRO_BALANCA (
  CODIGO_EMPRESA          NUMBER(5)    NOT NULL,
  ESTACAO                 VARCHAR2(60) NOT NULL,
  PORTA_LEITOR            VARCHAR2(100),
  BITS_SEGUNDOS_LEITOR    NUMBER(7),
  BITS_DADOS_LEITOR       NUMBER(1),
  BITS_PARADA_LEITOR      NUMBER(3,1),
  PARIDADE_LEITOR         VARCHAR2(20),
  CONTROLE_FLUXO_LEITOR   VARCHAR2(20),
  CONSTRAINT PK_PARAMETRO_BALANCA PRIMARY KEY (CODIGO_EMPRESA, ESTACAO)
);
