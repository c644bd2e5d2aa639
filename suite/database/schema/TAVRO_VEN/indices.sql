-- Customer returns by incoming invoice: the invoice browse looks one up for every invoice.
-- The lower-case name sorts this script after the scripts that create the tables.
CREATE INDEX TAVRO_VEN.IX_DEVOLUCAO_CLIENTE_NOTA ON TAVRO_VEN.DEVOLUCAO_CLIENTE (SEQUENCIAL_NOTA_ENTRADA);
