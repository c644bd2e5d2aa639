-- Foreign-key indexes of the invoice's side tables, which the invoice browse counts per row.
-- The lower-case name sorts this script after the scripts that create the tables.
CREATE INDEX TAVRO_MAT.IX_HISTORICO_ALT_NF_ENT_NOTA ON TAVRO_MAT.HISTORICO_ALTERACAO_NF_ENTRADA (SEQUENCIAL_NOTA_ENTRADA);
CREATE INDEX TAVRO_MAT.IX_ENTRADA_TRANSFERENCIA_NOTA ON TAVRO_MAT.ENTRADA_TRANSFERENCIA (SEQUENCIAL_NOTA_ENTRADA);
