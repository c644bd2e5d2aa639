-- Print layouts of pre-printed invoices: a stored report design per row, named by its
-- description (order categories point to one); added only when no other script has.
BEGIN
  EXECUTE IMMEDIATE 'CREATE TABLE TAVRO_FIS.LAYOUT_NOTA_FISCAL (
    ID_LAYOUT_NOTA_FISCAL  NUMBER(10)   NOT NULL PRIMARY KEY,
    DESCRICAO              VARCHAR2(40) NOT NULL,
    LAYOUT                 BLOB
  )';
EXCEPTION WHEN OTHERS THEN NULL;
END;
/
BEGIN
  EXECUTE IMMEDIATE 'CREATE SEQUENCE TAVRO_FIS.SQ_LAYOUT_NOTA_FISCAL START WITH 1';
EXCEPTION WHEN OTHERS THEN NULL;
END;
/
-- The taxes withheld on an outgoing invoice, by the invoice's withholding link (the receipt
-- a layout prints).
BEGIN
  EXECUTE IMMEDIATE 'CREATE TABLE TAVRO_FIS.RETENCAO_IVA_NOTA (
    ID_RETENCAO_IVA_NOTA            NUMBER(10)   NOT NULL PRIMARY KEY,
    ID_RELACIONAMENTO_RETENCAO_IVA  NUMBER(10)   NOT NULL,
    ID_NOTA_FISCAL                  NUMBER(10),
    DESCRICAO_IMPOSTO               VARCHAR2(60),
    BASE_CALCULO                    NUMBER(15,2),
    ALIQUOTA                        NUMBER(7,4),
    VALOR_RETIDO                    NUMBER(15,2)
  )';
EXCEPTION WHEN OTHERS THEN NULL;
END;
/
