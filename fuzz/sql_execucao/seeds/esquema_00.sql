-- Predefined subjects and messages of the notification processes.
CREATE TABLE TAVRO.AUTO_TEXTO (
  ID_AUTO_TEXTO            NUMBER(10)     NOT NULL,
  ID_PROCESSO_NOTIFICACAO  NUMBER(10)     NOT NULL,
  ASSUNTO                  VARCHAR2(500)  NOT NULL,
  MENSAGEM                 VARCHAR2(4000),
  CONSTRAINT PK_AUTO_TEXTO PRIMARY KEY (ID_AUTO_TEXTO)
)