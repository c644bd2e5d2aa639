-- 1 when the supplier pays its social-security contribution on gross revenue (CPRB).
ALTER TABLE TAVRO_MAT.FORNECEDOR ADD (
  PREVIDENCIA_SOBRE_RECEITA_BRU  NUMBER(1) DEFAULT 0
);
