-- The body observation an outgoing invoice's NF-e prints; added only when missing.
BEGIN
  EXECUTE IMMEDIATE 'ALTER TABLE TAVRO_MAT.NOTA_SAIDA ADD (OBSERVACOES_CORPO VARCHAR2(2000))';
EXCEPTION WHEN OTHERS THEN NULL;
END;
/
