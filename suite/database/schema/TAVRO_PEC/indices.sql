-- Livestock species by incoming invoice: the invoice browse looks them up for every invoice.
-- The lower-case name sorts this script after the scripts that create the tables.
CREATE INDEX TAVRO_PEC.IX_ITEM_ESPECIE_NOTA_NOTA ON TAVRO_PEC.ITEM_ESPECIE_NOTA (SEQUENCIAL_NOTA_ENTRADA);
