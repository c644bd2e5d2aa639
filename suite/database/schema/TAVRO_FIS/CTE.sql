-- CT-e of the companies as far as the document-server manager writes and reads them: the
-- state, who sent it, its category and the parties (TOMADOR_PAPEL 0 sender, 1 shipper,
-- 2 receiver, 3 addressee, 4 other payer).
CREATE TABLE TAVRO_FIS.CATEGORIA_CTE (
  ID_CATEGORIA_CTE                NUMBER(10) NOT NULL,
  DESCRICAO                       VARCHAR2(60),
  DOCUMENTO_EMITIDO_FORA_SISTEMA  NUMBER(1),
  CONSTRAINT PK_CATEGORIA_CTE PRIMARY KEY (ID_CATEGORIA_CTE)
);
CREATE TABLE TAVRO_FIS.CTE (
  ID_CTE               NUMBER(10) NOT NULL,
  CODIGO_EMPRESA       NUMBER(5),
  NUMERO_DOCUMENTO     NUMBER(10),
  SERIE                VARCHAR2(5),
  CHAVE_ACESSO         VARCHAR2(44),
  SITUACAO             CHAR(1) DEFAULT 'D',
  USUARIO_TRANSMISSAO  VARCHAR2(30),
  ID_CATEGORIA_CTE     NUMBER(10),
  TOMADOR_PAPEL        NUMBER(1),
  ID_REMETENTE         NUMBER(10),
  ID_EXPEDIDOR         NUMBER(10),
  ID_RECEBEDOR         NUMBER(10),
  ID_DESTINATARIO      NUMBER(10),
  ID_TOMADOR           NUMBER(10),
  CONSTRAINT PK_CTE PRIMARY KEY (ID_CTE)
);
