-- A customer's preferences for its shipments: the expedition file by e-mail in a layout of its
-- own, and traceability of its orders.
ALTER TABLE TAVRO_FIN.CLIENTE ADD (
  ENVIAR_ARQUIVO_EXPEDICAO_EMAIL  NUMBER(1) DEFAULT 0,
  ID_LAYOUT_ARQUIVO_EXP_REC       NUMBER(10),
  ATIVO_SAFE_TRACE                NUMBER(1) DEFAULT 0
);
