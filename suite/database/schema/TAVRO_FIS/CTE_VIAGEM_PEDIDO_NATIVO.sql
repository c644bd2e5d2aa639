-- The orders a trip carries: each order's exit invoice and the CT-e made for it (reached
-- through the order's ID_CTE or the CT-e's ID_CTE_VIAGEM_PEDIDO). The in-process manager finds
-- a shipping list's trip and CT-e through them and the exit invoice's NF-e.
BEGIN
  EXECUTE IMMEDIATE 'CREATE TABLE TAVRO_FIS.CTE_VIAGEM_PEDIDO (
    ID_CTE_VIAGEM_PEDIDO   NUMBER(10) NOT NULL PRIMARY KEY,
    ID_CTE_VIAGEM          NUMBER(10),
    SEQUENCIAL_NOTA_SAIDA  NUMBER(10),
    ID_CTE                 NUMBER(10),
    REGISTRO_CIOT          VARCHAR2(20))';
EXCEPTION WHEN OTHERS THEN NULL;
END;
/
BEGIN
  EXECUTE IMMEDIATE 'ALTER TABLE TAVRO_FIS.CTE ADD (ID_CTE_VIAGEM_PEDIDO NUMBER(10))';
EXCEPTION WHEN OTHERS THEN NULL;
END;
/
