-- The cargo manifests (MDF-e) of a company as the manager lists them: closed ones ("F") can
-- be sent; SITUACAO_MDFE is the document's state letter.
CREATE TABLE TAVRO_FIS.MDFE (
  ID_MDFE                        NUMBER(10) NOT NULL,
  CODIGO_EMPRESA                 NUMBER(5),
  NUMERO_MDFE                    NUMBER(10),
  SERIE                          VARCHAR2(5),
  CHAVE_ACESSO                   VARCHAR2(44),
  SITUACAO_MDFE                  CHAR(1) DEFAULT 'D',
  SITUACAO_FECHAMENTO            CHAR(1) DEFAULT 'A',
  EMITENTE_CNPJ                  VARCHAR2(18),
  TOTAL_QUANTIDADE_DOC           NUMBER(10),
  TOTAL_VALOR_MERCADORIA_TRANSP  NUMBER(15,2),
  MODELO_CODIGO_DOCUMENTO        VARCHAR2(2),
  CONSTRAINT PK_MDFE PRIMARY KEY (ID_MDFE)
);
-- The trip a CT-e and a manifest belong to, and the shipping list a manifest carries.
ALTER TABLE TAVRO_FIS.CTE ADD (
  ID_CTE_VIAGEM  NUMBER(10)
);
ALTER TABLE TAVRO_FIS.MDFE ADD (
  ID_CTE_VIAGEM        NUMBER(10),
  SEQUENCIAL_ROMANEIO  NUMBER(10)
);
