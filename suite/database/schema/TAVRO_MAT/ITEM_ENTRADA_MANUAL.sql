-- An item whose taxation the user changed by hand (1); a redistribution of the invoice's
-- values recomputes it and clears the flag.
ALTER TABLE TAVRO_MAT.ITEM_ENTRADA ADD (TRIBUTACAO_ALTERADA_MANUAL NUMBER(1));
