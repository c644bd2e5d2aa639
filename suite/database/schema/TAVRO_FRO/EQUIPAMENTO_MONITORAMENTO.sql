-- The vehicle's wheel set and its id at Trafegus, and the vehicle as people name it (its
-- description and plate). Loaded with the programs, after the fleet's package.
-- TIPO_RODADO: 00 carreta, 01 truck, 02 toco, 03 cavalo, 04 utilitário de carga, 05 de passeio.
ALTER TABLE TAVRO_FRO.EQUIPAMENTO ADD (
  TIPO_RODADO             VARCHAR2(2),
  ID_INTEGRACAO_TRAFEGUS  VARCHAR2(30)
);
CREATE OR REPLACE FUNCTION TAVRO_FRO.DESCRICAO_EQUIPAMENTO (P_ID_EQUIPAMENTO IN NUMBER) RETURN VARCHAR2 IS
  V_DESCRICAO VARCHAR2(200);
BEGIN
  SELECT MAX(TRIM(E.DESCRICAO || ' ' || E.PLACA)) INTO V_DESCRICAO
    FROM TAVRO_FRO.EQUIPAMENTO E
   WHERE E.ID_EQUIPAMENTO = P_ID_EQUIPAMENTO;
  RETURN V_DESCRICAO;
END DESCRICAO_EQUIPAMENTO;
/
