-- 0: the user sees only the payable titles the user created.
ALTER TABLE TAVRO_RH.FUNCIONARIO ADD (VISUALIZAR_TITULO_PAGAR NUMBER(1) DEFAULT 1);
