-- What each due date of an invoice paid (an advance's compensation).
ALTER TABLE TAVRO_MAT.VENCIMENTOS_NOTA ADD (VALOR_PAGO NUMBER(15,2) DEFAULT 0);
