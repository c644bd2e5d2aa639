-- Clients (buyers of the companies' goods).
CREATE TABLE TAVRO_FIN.CLIENTE (
  CODIGO_CLIENTE         NUMBER(10)    NOT NULL,
  ID_ENTIDADE            NUMBER(10),
  NOME                   VARCHAR2(100),
  RAZAO_SOCIAL           VARCHAR2(100),
  CGC                    VARCHAR2(18),
  INSCRICAO_ESTADUAL     VARCHAR2(20),
  ENDERECO               VARCHAR2(100),
  BAIRRO                 VARCHAR2(60),
  CEP                    VARCHAR2(9),
  ID_CIDADE              NUMBER(10),
  UF                     VARCHAR2(2),
  BENEFICIO_PIS_COFINS   NUMBER(1) DEFAULT 0,
  SUFRAMA                VARCHAR2(20),
  DATA_VALIDADE_SUFRAMA  DATE,
  ORGAO_PUBLICO          NUMBER(1) DEFAULT 0,
  SITUACAO               CHAR(1) DEFAULT 'A',
  CONSTRAINT PK_CLIENTE PRIMARY KEY (CODIGO_CLIENTE)
);
