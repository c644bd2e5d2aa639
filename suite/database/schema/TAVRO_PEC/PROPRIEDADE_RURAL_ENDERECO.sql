-- Address and telephone of a farm, shown in the farm search.
ALTER TABLE TAVRO_PEC.PROPRIEDADE_RURAL ADD (
  ENDERECO  VARCHAR2(100),
  NUMERO    VARCHAR2(10),
  TELEFONE  VARCHAR2(20)
);
