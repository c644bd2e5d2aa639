-- The suspension of a withholding process that lets an item's amount go unwithheld, and the
-- keys of new process rows.
ALTER TABLE TAVRO_MAT.ITEM_ENTRADA_PROCESSO ADD (
  ID_REINF_PROCESSO_SUSPENSAO  NUMBER(10)
);
CREATE SEQUENCE TAVRO_MAT.SQ_ITEM_ENTRADA_PROCESSO START WITH 1;
