-- The company's mail server for the in-process components' e-mail of documents: the
-- password is a setting of the installation, read only to log in.
ALTER TABLE TAVRO_NFE.PARAMETROS ADD (
  SERVIDOR_SMTP     VARCHAR2(200),
  PORTA_SMTP        NUMBER(5),
  EMAIL_REMETENTE   VARCHAR2(200),
  USUARIO_AUT_SMTP  VARCHAR2(200),
  SENHA_EMAIL       VARCHAR2(200)
);
