-- The company's own billing mail account beside MAIL_FATURAMENTO_SAIDA: the password is a
-- setting of the installation, never shown.
ALTER TABLE TAVRO_FIS.EMPRESA ADD (
  SMTP                            VARCHAR2(200),
  SENHA_FATURAMENTO               VARCHAR2(100),
  PORTA                           NUMBER(5),
  UTILIZA_AUTENTICACAO_SERVIDOR   NUMBER(1) DEFAULT 0,
  POSSUI_CONEXAO_SEGURA_SSL       NUMBER(1) DEFAULT 0,
  POSSUI_CONEXAO_SEGURA_TLS       NUMBER(1) DEFAULT 0
);
