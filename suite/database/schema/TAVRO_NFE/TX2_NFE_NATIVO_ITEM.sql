-- What an NF-e item carries under the consumption-tax reform: the selective tax (IS) and
-- IBS/CBS with their classification, base, rates, deferral, returned tax and rate
-- reduction (IND_GRED 1), the item's total; and whether the item is cattle of an
-- early-slaughter incentive.
ALTER TABLE TAVRO_NFE.ITEM_NOTA ADD (
  SITUACAO_TRIBUTARIA_IS            VARCHAR2(3),
  CLASSIFICACAO_TRIBUTARIA_IS       VARCHAR2(6),
  BASE_CALCULO_IS                   NUMBER(15,2),
  ALIQUOTA_IS                       NUMBER(9,4),
  VALOR_IS                          NUMBER(15,2),
  SITUACAO_TRIBUTARIA_IBSCBS        VARCHAR2(3),
  CLASSIFICACAO_TRIBUTARIA_IBSCBS   VARCHAR2(6),
  BASE_CALCULO_IBS_CBS              NUMBER(15,2) DEFAULT 0,
  IND_GRED                          NUMBER(1) DEFAULT 0,
  ALIQUOTA_IBS_UF                   NUMBER(9,4) DEFAULT 0,
  PERC_DIFERIMENTO_IBS_UF           NUMBER(9,4) DEFAULT 0,
  VALOR_DIFERIMENTO_IBS_UF          NUMBER(15,2) DEFAULT 0,
  VALOR_IBS_UF_DEVOLVIDO            NUMBER(15,2) DEFAULT 0,
  ALIQUOTA_REDUCAO_IBS_UF           NUMBER(9,4) DEFAULT 0,
  ALIQUOTA_EFETIVA_IBS_UF           NUMBER(9,4) DEFAULT 0,
  VALOR_IBS_UF                      NUMBER(15,2) DEFAULT 0,
  ALIQUOTA_IBS_MUN                  NUMBER(9,4) DEFAULT 0,
  PERC_DIFERIMENTO_IBS_MUN          NUMBER(9,4) DEFAULT 0,
  VALOR_DIFERIMENTO_IBS_MUN         NUMBER(15,2) DEFAULT 0,
  VALOR_IBS_MUN_DEVOLVIDO           NUMBER(15,2) DEFAULT 0,
  ALIQUOTA_REDUCAO_IBS_MUN          NUMBER(9,4) DEFAULT 0,
  ALIQUOTA_EFETIVA_IBS_MUN          NUMBER(9,4) DEFAULT 0,
  VALOR_IBS_MUN                     NUMBER(15,2) DEFAULT 0,
  ALIQUOTA_CBS                      NUMBER(9,4) DEFAULT 0,
  PERC_DIFERIMENTO_CBS              NUMBER(9,4) DEFAULT 0,
  VALOR_DIFERIMENTO_CBS             NUMBER(15,2) DEFAULT 0,
  VALOR_CBS_DEVOLVIDO               NUMBER(15,2) DEFAULT 0,
  ALIQUOTA_REDUCAO_CBS              NUMBER(9,4) DEFAULT 0,
  ALIQUOTA_EFETIVA_CBS              NUMBER(9,4) DEFAULT 0,
  VALOR_CBS                         NUMBER(15,2) DEFAULT 0,
  VALOR_ITEM                        NUMBER(15,2),
  INCENTIVO_PRECOCE                 NUMBER(1) DEFAULT 0
);
-- The place the goods of an NF-e are delivered at, when it is not the addressee's address.
ALTER TABLE TAVRO_NFE.NOTA_FISCAL ADD (
  ID_LOCAL_ENTREGA  NUMBER(10)
);
