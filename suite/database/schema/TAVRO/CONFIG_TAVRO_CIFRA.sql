-- The installation's key of the reversible cipher that keeps settings out of a casual look.
ALTER TABLE TAVRO.CONFIG_TAVRO ADD (CHAVE_CIFRA_TEXTO VARCHAR2(47));
