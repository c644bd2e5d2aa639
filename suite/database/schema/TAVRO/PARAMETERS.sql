-- The installation's name and the suite's global parameters.
CREATE TABLE TAVRO.PARAMETERS (
  NAME   VARCHAR2(100) NOT NULL,
  VALUE  VARCHAR2(4000)
);
