-- How a company numbers and classes the payable titles of its invoices: the text after the
-- invoice number and the kind of title proposed (0: the user's "DUP").
ALTER TABLE TAVRO_MAT.PARAMETRO_MATERIAIS ADD (
  COMPLEMENTO_TITULO          VARCHAR2(10),
  SEQUENCIAL_ESPECIE_DEFAULT  NUMBER(10) DEFAULT 0
);
-- The commitment a supplier's invoice titles are charged to.
ALTER TABLE TAVRO_MAT.FORNECEDOR ADD (CODIGO_EMPENHO NUMBER(15));
