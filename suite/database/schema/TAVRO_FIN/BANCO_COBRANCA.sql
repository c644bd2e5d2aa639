-- A bank's slip settings that the suite keeps and the bank registry reads without editing: the
-- program that prints its slips, where the title's id sits in a bar code, the collection
-- remittance and return files with their prefixes and extensions, the slip's prefix and the
-- collection file's layout versions and recording density.
ALTER TABLE TAVRO_FIN.BANCO ADD (
  PROCEDURE_IMPRIME_BOLETO     VARCHAR2(100),
  POS_ID_TITULO_CODIGO_BARRA   NUMBER(3),
  TAM_ID_TITULO_CODIGO_BARRA   NUMBER(3),
  REMESSA_COBRANCA_ELETRONICA  VARCHAR2(200),
  RETORNO_COBRANCA_ELETRONICA  VARCHAR2(200),
  PREFIXO_REMESSA              VARCHAR2(10),
  EXTENSAO_REMESSA             VARCHAR2(10),
  PREFIXO_RETORNO              VARCHAR2(10),
  EXTENSAO_RETORNO             VARCHAR2(10),
  PREFIXO_BOLETO               VARCHAR2(10),
  VERSAO_LEIAUTE_ARQUIVO       VARCHAR2(3),
  VERSAO_LEIAUTE_LOTE          VARCHAR2(3),
  DENSIDADE_GRAVACAO           VARCHAR2(5)
);
