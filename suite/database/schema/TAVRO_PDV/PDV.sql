-- Points of sale (terminals) of a company, with their printing, SAT and contingency settings,
-- and the log of every change of their emission mode.
CREATE TABLE TAVRO_PDV.PDV (
  SEQUENCIAL_PDV             NUMBER(10)    NOT NULL,
  CODIGO_EMPRESA             NUMBER(5)     NOT NULL,
  DESCRICAO                  VARCHAR2(60),
  ATIVO                      NUMBER(1)     DEFAULT 1 NOT NULL,
  MODO_INTEGRACAO            VARCHAR2(10),
  TIPO_EMISSAO               VARCHAR2(2),
  CONTINGENCIA_DATA          DATE,
  CONTINGENCIA_MOTIVO        VARCHAR2(256),
  CONTINGENCIA_FORMA         VARCHAR2(2),
  TIPO_EMISSAO_CONTINGENCIA  NUMBER(2),
  SERIE_NOTA                 NUMBER(3),
  NFCE_IMPRESSORA            VARCHAR2(100),
  FORMA_IMPRESSAO            CHAR(1),
  SAT_IP                     VARCHAR2(60),
  SAT_PORTA                  NUMBER(6),
  SAT_SERIE                  VARCHAR2(20),
  SAT_VERSAO                 VARCHAR2(10),
  SAT_SIGN_AC                VARCHAR2(400),
  CONSTRAINT PK_PDV PRIMARY KEY (SEQUENCIAL_PDV)
);
CREATE TABLE TAVRO_PDV.PDV_LOG_TIPO_EMISSAO (
  ID_PDV_LOG_TIPO_EMISSAO  NUMBER(10)    NOT NULL,
  SEQUENCIAL_PDV           NUMBER(10)    NOT NULL,
  DATA                     DATE,
  MOTIVO                   VARCHAR2(256),
  TIPO_EMISSAO             VARCHAR2(2),
  USUARIO                  VARCHAR2(30),
  ID_USUARIO               NUMBER(10),
  CONTINGENCIA_FORMA       VARCHAR2(2),
  CONSTRAINT PK_PDV_LOG_TIPO_EMISSAO PRIMARY KEY (ID_PDV_LOG_TIPO_EMISSAO)
);
CREATE SEQUENCE TAVRO_PDV.SQ_PDV_LOG_TIPO_EMISSAO START WITH 1;
