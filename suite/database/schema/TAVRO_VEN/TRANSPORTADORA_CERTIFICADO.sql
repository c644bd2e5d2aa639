-- A carrier that issues its own CT-e and MDF-e: tax id and state, its A1 certificate and the
-- configuration files of its components. The password is kept where the suite keeps it.
ALTER TABLE TAVRO_VEN.TRANSPORTADORA ADD (
  CGC                  VARCHAR2(20),
  UF                   VARCHAR2(2),
  CAMINHO_CERTIFICADO  VARCHAR2(200),
  SENHA_CERTIFICADO    VARCHAR2(100),
  CAMINHO_INI_CTE      VARCHAR2(200),
  CAMINHO_INI_MDFE     VARCHAR2(200)
);
