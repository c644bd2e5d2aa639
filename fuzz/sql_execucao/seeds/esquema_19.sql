-- The company's access to the document server (user, host, port, group, password: the
-- password is a setting, never shown), its printers, the certificate notice and the EPEC
-- control; and what the document-server manager keeps on an NF-e.
ALTER TABLE TAVRO_NFE.PARAMETROS ADD (
  EDOC_USUARIO             VARCHAR2(60),
  EDOC_HOST                VARCHAR2(200),
  EDOC_PORTA               VARCHAR2(10),
  EDOC_GRUPO               VARCHAR2(60),
  EDOC_SENHA               VARCHAR2(100),
  IMPRESSORAS_EDOC         VARCHAR2(500),
  VERSAO_CTE_MODAL         VARCHAR2(10),
  QTD_DIAS_NOTIFICACAO     NUMBER(5),
  ID_CSRT_RESP_TECNICO     VARCHAR2(10),
  ENVIA_HASH_RESP_TECNICO  NUMBER(1),
  ATIVA_CONTROLE_EPEC      NUMBER(1),
  CONTROLE_EPEC_INTERVALO  NUMBER(5)
)