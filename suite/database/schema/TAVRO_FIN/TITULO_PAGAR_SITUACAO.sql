-- What the suite writes on a payable title and the module only reads (it carries them through
-- its edits): who liquidated it and why, the approval, the PagFor state, the redirection, the
-- sending date, the cheque's and the title's purposes, the representative, the nosso-número
-- year, the cash-flow exclusion, the accounting integration, the ICMS-on-freight title and the
-- released advance payment.
ALTER TABLE TAVRO_FIN.TITULO_PAGAR ADD (
  USUARIO_BAIXA                  VARCHAR2(30),
  JUSTIFICATIVA                  VARCHAR2(500),
  USUARIO_APROVACAO_PAGTO        VARCHAR2(30),
  DATA_APROVACAO_PAGTO           DATE,
  STATUS_PAGFOR                  VARCHAR2(2),
  DATA_BAIXA_PAGFOR              DATE,
  USUARIO_REDIRECIONAMENTO       VARCHAR2(30),
  DATA_REDIRECIONAMENTO          DATE,
  DATA_ENVIO                     DATE,
  FINALIDADE_CHEQUE              VARCHAR2(100),
  FINALIDADE_TITULO              VARCHAR2(100),
  CODIGO_REPRESENTANTE           NUMBER(10),
  ANO_NOSSO_NUMERO               NUMBER(4),
  EXCLUIR_FLUXO_CAIXA            NUMBER(1) DEFAULT 0,
  ID_INTEGRACAO_CONTABIL         NUMBER(10),
  TITULO_ICMS_FRETE              NUMBER(1) DEFAULT 0,
  PAGAMENTO_ANTECIPADO_LIBERADO  NUMBER(1) DEFAULT 0
);
