-- An item whose taxation the user changed by hand (1); a redistribution of the invoice's
-- values recomputes it and clears the flag. The tax reform's values given back on a return.
ALTER TABLE TAVRO_MAT.ITEM_ENTRADA ADD (TRIBUTACAO_ALTERADA_MANUAL NUMBER(1), VALOR_IBS_UF_DEVOLVIDO NUMBER(15,2) DEFAULT 0,
  VALOR_IBS_MUN_DEVOLVIDO NUMBER(15,2) DEFAULT 0, VALOR_CBS_DEVOLVIDO NUMBER(15,2) DEFAULT 0)