-- Lists of keys handed from a screen to its SQL, one row per value under a key number.
CREATE TABLE TAVRO.CLAUSULA_IN (
  CHAVE     NUMBER(10) NOT NULL,
  NUMERO    NUMBER,
  DATA      DATE,
  CARACTER  VARCHAR2(4000)
);
CREATE INDEX TAVRO.IX_CLAUSULA_IN_CHAVE ON TAVRO.CLAUSULA_IN (CHAVE);
