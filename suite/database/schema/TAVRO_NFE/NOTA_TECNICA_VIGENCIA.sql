-- The date each technical note of the tax authority comes into force, by version, document
-- model and environment (P production, H homologation); an empty model holds for every model.
CREATE TABLE TAVRO_NFE.NOTA_TECNICA_VIGENCIA (
  CODIGO_NOTA     VARCHAR2(10) NOT NULL,
  VERSAO          NUMBER(5,2)  NOT NULL,
  MODELO          VARCHAR2(2),
  AMBIENTE        CHAR(1)      NOT NULL,
  DATA_VIGENCIA   DATE         NOT NULL
);
-- Readers of an NF-e's authorised XML (accountants, carriers), by entity.
CREATE TABLE TAVRO_NFE.NOTA_FISCAL_AUTORIZA_XML (
  ID_NOTA_FISCAL_AUTORIZA_XML  NUMBER(10) NOT NULL,
  ID_NOTA_FISCAL               NUMBER(10) NOT NULL,
  ID_ENTIDADE                  NUMBER(10) NOT NULL,
  CONSTRAINT PK_NOTA_FISCAL_AUTORIZA_XML PRIMARY KEY (ID_NOTA_FISCAL_AUTORIZA_XML)
);
CREATE SEQUENCE TAVRO_NFE.SQ_NOTA_FISCAL_AUTORIZA_XML START WITH 1;
