-- Animal transit guides (GTA) of the cattle received for a purchase settlement, and the
-- livestock parameters that send them in the NF-e and tie them to the slaughter lots.
CREATE TABLE TAVRO_PEC.PARAMETROS (
  CODIGO_EMPRESA            NUMBER(5) NOT NULL,
  ENVIA_GTA_XML             NUMBER(1) DEFAULT 0,
  CADASTRAR_GTA_LOTE_ABATE  NUMBER(1) DEFAULT 0,
  CONSTRAINT PK_PEC_PARAMETROS PRIMARY KEY (CODIGO_EMPRESA)
);
CREATE TABLE TAVRO_PEC.ESPECIE (
  ID_ESPECIE           NUMBER(10) NOT NULL,
  DESCRICAO            VARCHAR2(60),
  CLASSE_FISCAL        VARCHAR2(2),  -- 'AV': live animals
  CONSTRAINT PK_ESPECIE PRIMARY KEY (ID_ESPECIE)
);
CREATE TABLE TAVRO_PEC.GTA (
  ID_GTA         NUMBER(10) NOT NULL,
  ID_ACERTO      NUMBER(10) NOT NULL,
  ID_LOTE_ABATE  NUMBER(10),  -- set when the guide was registered on a slaughter lot
  ID_ESPECIE     NUMBER(10),
  UF             VARCHAR2(2),
  SERIE          VARCHAR2(3),
  NUMERO         VARCHAR2(20),
  CONSTRAINT PK_GTA PRIMARY KEY (ID_GTA)
);
-- The NF-e of a settlement: entry (E), return of the entry (DE), return of an exit (DS),
-- complement (C).
CREATE TABLE TAVRO_PEC.ACERTO_NFE (
  ID_ACERTO       NUMBER(10) NOT NULL,
  ID_NOTA_FISCAL  NUMBER(10) NOT NULL,
  TIPO            VARCHAR2(2) NOT NULL
);
CREATE INDEX TAVRO_PEC.IX_GTA_ACERTO ON TAVRO_PEC.GTA (ID_ACERTO);
CREATE INDEX TAVRO_PEC.IX_ACERTO_NFE_NOTA ON TAVRO_PEC.ACERTO_NFE (ID_NOTA_FISCAL);
