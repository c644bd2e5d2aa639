-- Settings of the in-process document components: server lists, schema, template, log and
-- recipient folders, the certificate and the logo printed on the documents.
ALTER TABLE TAVRO_NFE.PARAMETROS ADD (
  ARQUIVO_SERVIDORES_HOM   VARCHAR2(200),
  ARQUIVO_SERVIDORES_PROD  VARCHAR2(200),
  DIRETORIO_ESQUEMAS       VARCHAR2(200),
  DIRETORIO_TEMPLATES      VARCHAR2(200),
  DIRETORIO_LOG            VARCHAR2(200),
  DIRETORIO_XML_DEST       VARCHAR2(200),
  TIPO_CERTIFICADO         VARCHAR2(20),
  CAMINHO_CERTIFICADO      VARCHAR2(200),
  SENHA_CERTIFICADO        VARCHAR2(100),
  ARQUIVO_LOGO             VARCHAR2(200)
);
