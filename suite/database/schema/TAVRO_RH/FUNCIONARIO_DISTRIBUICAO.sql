-- The right to change and delete the financial cost distribution of an invoice.
ALTER TABLE TAVRO_RH.FUNCIONARIO ADD (PERMITE_EXCLUIR_DISTRIB_FIN NUMBER(1) DEFAULT 0);
