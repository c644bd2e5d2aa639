-- An amount in Portuguese words, in reais and centavos ("mil e duzentos reais e cinquenta
-- centavos"), as the duplicates print it.
CREATE OR REPLACE FUNCTION TAVRO.EXTENSO (P_VALOR IN NUMBER) RETURN VARCHAR2 IS
  V_INTEIRO  NUMBER;
  V_CENTAVOS NUMBER;
  V_TEXTO    VARCHAR2(1000);
  V_GRUPO    NUMBER;
  V_ESCALA   NUMBER;
  V_PARTE    VARCHAR2(300);
  V_RESTO    NUMBER;

  -- 1 to 999 in words.
  FUNCTION CENTENA (P_N IN NUMBER) RETURN VARCHAR2 IS
    V_C NUMBER;
    V_D NUMBER;
    V_U NUMBER;
    V_R VARCHAR2(200);
  BEGIN
    IF P_N = 100 THEN
      RETURN 'cem';
    END IF;
    V_C := TRUNC(P_N / 100);
    V_D := TRUNC(MOD(P_N, 100) / 10);
    V_U := MOD(P_N, 10);
    V_R := CASE V_C WHEN 1 THEN 'cento' WHEN 2 THEN 'duzentos' WHEN 3 THEN 'trezentos'
                    WHEN 4 THEN 'quatrocentos' WHEN 5 THEN 'quinhentos' WHEN 6 THEN 'seiscentos'
                    WHEN 7 THEN 'setecentos' WHEN 8 THEN 'oitocentos' WHEN 9 THEN 'novecentos' END;
    IF V_D = 1 THEN
      V_R := V_R || CASE WHEN V_R IS NOT NULL THEN ' e ' END ||
             CASE V_U WHEN 0 THEN 'dez' WHEN 1 THEN 'onze' WHEN 2 THEN 'doze' WHEN 3 THEN 'treze'
                      WHEN 4 THEN 'quatorze' WHEN 5 THEN 'quinze' WHEN 6 THEN 'dezesseis'
                      WHEN 7 THEN 'dezessete' WHEN 8 THEN 'dezoito' WHEN 9 THEN 'dezenove' END;
      RETURN V_R;
    END IF;
    IF V_D > 1 THEN
      V_R := V_R || CASE WHEN V_R IS NOT NULL THEN ' e ' END ||
             CASE V_D WHEN 2 THEN 'vinte' WHEN 3 THEN 'trinta' WHEN 4 THEN 'quarenta' WHEN 5 THEN 'cinquenta'
                      WHEN 6 THEN 'sessenta' WHEN 7 THEN 'setenta' WHEN 8 THEN 'oitenta' WHEN 9 THEN 'noventa' END;
    END IF;
    IF V_U > 0 THEN
      V_R := V_R || CASE WHEN V_R IS NOT NULL THEN ' e ' END ||
             CASE V_U WHEN 1 THEN 'um' WHEN 2 THEN 'dois' WHEN 3 THEN 'três' WHEN 4 THEN 'quatro'
                      WHEN 5 THEN 'cinco' WHEN 6 THEN 'seis' WHEN 7 THEN 'sete' WHEN 8 THEN 'oito'
                      WHEN 9 THEN 'nove' END;
    END IF;
    RETURN V_R;
  END CENTENA;
BEGIN
  IF P_VALOR IS NULL THEN
    RETURN NULL;
  END IF;
  V_INTEIRO := TRUNC(ABS(ROUND(P_VALOR, 2)));
  V_CENTAVOS := ROUND((ABS(ROUND(P_VALOR, 2)) - V_INTEIRO) * 100);
  -- Groups of three digits from the lowest: units, thousands, millions, billions.
  V_ESCALA := 0;
  V_RESTO := V_INTEIRO;
  WHILE V_RESTO > 0 LOOP
    V_GRUPO := MOD(V_RESTO, 1000);
    IF V_GRUPO > 0 THEN
      IF V_ESCALA = 0 THEN
        V_PARTE := CENTENA(V_GRUPO);
      ELSIF V_ESCALA = 1 THEN
        V_PARTE := CASE WHEN V_GRUPO = 1 THEN 'mil' ELSE CENTENA(V_GRUPO) || ' mil' END;
      ELSIF V_ESCALA = 2 THEN
        V_PARTE := CENTENA(V_GRUPO) || CASE WHEN V_GRUPO = 1 THEN ' milhão' ELSE ' milhões' END;
      ELSE
        V_PARTE := CENTENA(V_GRUPO) || CASE WHEN V_GRUPO = 1 THEN ' bilhão' ELSE ' bilhões' END;
      END IF;
      IF V_TEXTO IS NULL THEN
        V_TEXTO := V_PARTE;
      ELSIF MOD(V_INTEIRO, POWER(1000, V_ESCALA)) < 100 OR MOD(MOD(V_INTEIRO, POWER(1000, V_ESCALA)), 100) = 0 THEN
        V_TEXTO := V_PARTE || ' e ' || V_TEXTO;
      ELSE
        V_TEXTO := V_PARTE || ' ' || V_TEXTO;
      END IF;
    END IF;
    V_RESTO := TRUNC(V_RESTO / 1000);
    V_ESCALA := V_ESCALA + 1;
  END LOOP;
  IF V_INTEIRO > 0 THEN
    IF V_INTEIRO >= 1000000 AND MOD(V_INTEIRO, 1000000) = 0 THEN
      V_TEXTO := V_TEXTO || ' de reais';
    ELSIF V_INTEIRO = 1 THEN
      V_TEXTO := V_TEXTO || ' real';
    ELSE
      V_TEXTO := V_TEXTO || ' reais';
    END IF;
  END IF;
  IF V_CENTAVOS > 0 THEN
    V_TEXTO := V_TEXTO || CASE WHEN V_TEXTO IS NOT NULL THEN ' e ' END || CENTENA(V_CENTAVOS) ||
               CASE WHEN V_CENTAVOS = 1 THEN ' centavo' ELSE ' centavos' END;
  END IF;
  IF V_TEXTO IS NULL THEN
    V_TEXTO := 'zero reais';
  END IF;
  RETURN V_TEXTO;
END EXTENSO;
/
