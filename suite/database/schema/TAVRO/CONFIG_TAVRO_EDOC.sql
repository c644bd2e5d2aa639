-- Settings of the installation for its NF-e, each a list of installation names separated by
-- ";" compared with the installation's own name (the smallest name of TAVRO.PARAMETERS):
-- those that always print the taxable unit, and those whose NF-e items go in packages.
ALTER TABLE TAVRO.CONFIG_TAVRO ADD (
  EDOC_UNIDADE_TRIBUTAVEL   VARCHAR2(400),
  EMBALAGEM_NFE_INSTALACAO  VARCHAR2(400)
);
