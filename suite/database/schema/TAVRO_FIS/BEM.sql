-- Assets of the companies: vehicles of the fleet and industrial objects are assets, each with
-- the cost object its expenses go to.
CREATE TABLE TAVRO_FIS.BEM (
  ID_BEM               NUMBER(10)    NOT NULL,
  CODIGO_BEM           NUMBER(10)    NOT NULL,
  DESCRICAO            VARCHAR2(100) NOT NULL,
  CODIGO_EMPRESA       NUMBER(5)     NOT NULL,
  CODIGO_OBJETO_CUSTO  NUMBER(10),
  CONSTRAINT PK_BEM PRIMARY KEY (ID_BEM)
);
CREATE INDEX TAVRO_FIS.IX_BEM_CODIGO ON TAVRO_FIS.BEM (CODIGO_BEM);
