-- Each NF-e with its issuer's CNPJ: the company's for its own issues, else the supplier's
-- of the incoming invoice that carries it; VISUALIZAR 1 when the NF-e's company is one of the
-- session user's.
CREATE OR REPLACE VIEW TAVRO_NFE.VW_NFE2 AS
SELECT N.ID_NOTA_FISCAL ID_NOTA,
       CASE WHEN NVL(N.EMITENTE, 1) = 0 THEN E.CGC
            ELSE (SELECT MAX(F.CGC)
                    FROM TAVRO_MAT.NOTA_ENTRADA NE, TAVRO_MAT.FORNECEDOR F
                   WHERE NE.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL
                     AND F.CODIGO_FORNECEDOR = NE.CODIGO_FORNECEDOR) END CNPJ_EMIT,
       TAVRO.PERMISSAO_EMPRESA(N.CODIGO_EMPRESA) VISUALIZAR
  FROM TAVRO_NFE.NOTA_FISCAL N, TAVRO_FIS.EMPRESA E
 WHERE E.CODIGO_EMPRESA (+) = N.CODIGO_EMPRESA;
