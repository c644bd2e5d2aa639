-- Rows the host leaves for the module before handing over its connection.
CREATE TABLE TAVRO.TAVRO_SESSION (
  NAME     VARCHAR2(200) NOT NULL,
  C_VALUE  VARCHAR2(4000),
  N_VALUE  NUMBER
)