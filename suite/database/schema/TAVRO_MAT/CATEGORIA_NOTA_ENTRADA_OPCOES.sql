-- What an entry category asks of its invoices: whether it is active, which tabs and panels the
-- header shows, which books it feeds.
ALTER TABLE TAVRO_MAT.CATEGORIA_NOTA_ENTRADA ADD (
  ATIVA                           NUMBER(1) DEFAULT 1,
  NOTA_TRANSFERENCIA_ICMS         NUMBER(1) DEFAULT 0,
  POSSUI_REGIME_ESPECIAL          NUMBER(1) DEFAULT 0,
  VALIDAR_EMISSAO_ORDEM_COMPRA    NUMBER(1) DEFAULT 0,
  SERVICOS                        NUMBER(1) DEFAULT 0,
  FRETE                           NUMBER(1) DEFAULT 0,
  ESTOQUE                         NUMBER(1) DEFAULT 1,
  LIVRO_FISCAL                    NUMBER(1) DEFAULT 1,
  CONTA_DEBITO                    NUMBER(1) DEFAULT 0,
  OBJETO_CUSTO_ITEM_NOTA_ENTRADA  NUMBER(1) DEFAULT 0,
  REGISTRO_88_GRF                 NUMBER(1) DEFAULT 0,
  IMPORTACAO                      NUMBER(1) DEFAULT 0,
  NOTA_COMPLEMENTO                NUMBER(1) DEFAULT 0,
  INFORMAR_EQUIPAMENTO_ITEM       NUMBER(1) DEFAULT 0,
  REALIZAR_APONTAMENTO_RET_REM    NUMBER(1) DEFAULT 0
);
