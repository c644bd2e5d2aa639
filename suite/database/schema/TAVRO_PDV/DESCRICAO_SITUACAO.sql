-- The words of a coupon's state letter, as the point-of-sale screens show them; Null for a
-- letter that is not a state.
CREATE OR REPLACE FUNCTION TAVRO_PDV.DESCRICAO_SITUACAO (P_SITUACAO IN VARCHAR2) RETURN VARCHAR2 IS
  V_LETRA VARCHAR2(10);
BEGIN
  V_LETRA := UPPER(TRIM(P_SITUACAO));
  IF V_LETRA = 'D' THEN
    RETURN 'Em Digitação';
  ELSIF V_LETRA = 'P' THEN
    RETURN 'Em Processamento';
  ELSIF V_LETRA = 'A' THEN
    RETURN 'Autorizada';
  ELSIF V_LETRA = 'C' THEN
    RETURN 'Cancelada';
  ELSIF V_LETRA = 'G' THEN
    RETURN 'Denegada';
  ELSIF V_LETRA = 'E' THEN
    RETURN 'Encerrada';
  ELSIF V_LETRA = 'X' THEN
    RETURN 'Consumo Indevido';
  ELSIF V_LETRA = 'B' THEN
    RETURN 'Não Transmitida';
  END IF;
  RETURN NULL;
END DESCRICAO_SITUACAO;
/
