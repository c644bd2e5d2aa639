-- Correction letters by NF-e: the invoice browse counts them for every invoice.
-- The lower-case name sorts this script after the scripts that create the tables.
CREATE INDEX TAVRO_NFE.IX_NOTA_FISCAL_CCE_NOTA ON TAVRO_NFE.NOTA_FISCAL_CCE (ID_NOTA_FISCAL);
