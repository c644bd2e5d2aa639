/*
 * Supplies the SQL texts that fill the e-document grids and operations, with the lists of states
 * that choose a contingency server. Most statements find their rows in one of two ways: through
 * ids stored beforehand in TAVRO.CLAUSULA_IN under a fixed key, or through named parameters set
 * before opening. Key 14 serves both shipping lists and trips, so its rows must suit the statement
 * about to be opened. Macros paste shared column lists into sibling statements, which keeps their
 * columns alike, and each relies on the table aliases of the text around it. In the grid
 * statements SEL carries the initial tick as 1 or 0.
 */
#pragma once
// Statements and lists of the in-process manager.
#include <QString>
#include "module/edoc_control/tx2/SQL_CTeSelecionado.h"

namespace nativosql {

// The invoice's receivable titles charged by slip ("CO") that have no stored slip yet; 0 for a
// document cancelled or denied.
#define NATIVO_BOLETOS_PENDENTES \
    "CASE WHEN N.SITUACAO IN ('C', 'G') THEN 0\n" \
    "            ELSE (SELECT COUNT(*) FROM TAVRO_MAT.NOTA_SAIDA NS, TAVRO_FIN.RELACIONAMENTO_TITULO_RECEBER R,\n" \
    "                         TAVRO_FIN.TITULO_RECEBER T, TAVRO_FIN.ESPECIE_COBRANCA E\n" \
    "                   WHERE NS.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL\n" \
    "                     AND R.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA\n" \
    "                     AND T.SEQUENCIAL_TITULO_RECEBER = R.SEQUENCIAL_TITULO_RECEBER\n" \
    "                     AND E.ID_ESPECIE_COBRANCA = T.ID_ESPECIE_COBRANCA AND E.TIPO = 'CO'\n" \
    "                     AND NOT EXISTS (SELECT 1 FROM TAVRO_FIN.TITULO_RECEBER_BOLETO B\n" \
    "                                      WHERE B.SEQUENCIAL_TITULO_RECEBER = T.SEQUENCIAL_TITULO_RECEBER)) END"

// The exit invoices with an NF-e of the shipping lists under key 14, by number, with their order
// (the account-and-order remittance's when it has one), titles and carrier; D and P come selected.
inline const QString kRomaneio = QStringLiteral(
    "SELECT X.*,\n"
    "       (SELECT EC.DESCRICAO FROM TAVRO_FIN.ESPECIE_COBRANCA EC WHERE EC.ID_ESPECIE_COBRANCA = X.ID_ESPECIE_TITULOS)\n"
    "         ESPECIE_COBRANCA\n"
    "  FROM (\n"
    "SELECT CASE WHEN N.SITUACAO IN ('P', 'D') THEN 1 ELSE 0 END SEL,\n"
    "       NVL((SELECT ME.CODIGO FROM TAVRO_FIS.MODELO_DOCUMENTO_EFD ME\n"
    "             WHERE ME.ID_MODELO_DOCUMENTO_EFD = N.ID_MODELO_DOCUMENTO_EFD),\n"
    "           (SELECT MC.CODIGO FROM TAVRO_FIS.MODELO_DOCUMENTO_EFD MC\n"
    "             WHERE MC.ID_MODELO_DOCUMENTO_EFD = K.ID_MODELO_DOCUMENTO_EFD)) MODELO,\n"
    "       N.ESPECIE, N.SERIE, N.NUMERO_DOCUMENTO,\n"
    "       SUBSTR(TAVRO_NFE.DESCRICAO_SITUACAO(N.SITUACAO), 1, 100) SITUACAO_NOTA,\n"
    "       SUBSTR(TAVRO_NFE.DESCRICAO_FORMA_EMISSAO(N.FORMA_EMISSAO), 1, 100) MODO,\n"
    "       K.DESCRICAO CATEGORIA, N.ID_ENTIDADE_DEST, E.CODIGO_ENTIDADE CODIGO_ENTIDADE_DEST, N.NOME_DEST,\n"
    "       N.DATA_EMISSAO, N.DATA_SAIDA_ENTRADA, N.VALOR_TOTAL,\n"
    // The invoice's titles, or the order's not yet invoiced when the invoice has none.
    "       CASE WHEN EXISTS (SELECT 1 FROM TAVRO_FIN.RELACIONAMENTO_TITULO_RECEBER R\n"
    "                          WHERE R.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA)\n"
    "            THEN (SELECT MAX(T.ID_ESPECIE_COBRANCA) FROM TAVRO_FIN.RELACIONAMENTO_TITULO_RECEBER R, TAVRO_FIN.TITULO_RECEBER T\n"
    "                   WHERE R.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA\n"
    "                     AND T.SEQUENCIAL_TITULO_RECEBER = R.SEQUENCIAL_TITULO_RECEBER)\n"
    "            ELSE (SELECT MAX(T.ID_ESPECIE_COBRANCA) FROM TAVRO_FIN.RELACIONAMENTO_TITULO_RECEBER R, TAVRO_FIN.TITULO_RECEBER T\n"
    "                   WHERE R.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO AND R.SEQUENCIAL_NOTA_SAIDA IS NULL\n"
    "                     AND T.SEQUENCIAL_TITULO_RECEBER = R.SEQUENCIAL_TITULO_RECEBER) END ID_ESPECIE_TITULOS,\n"
    "       CASE WHEN EXISTS (SELECT 1 FROM TAVRO_FIN.RELACIONAMENTO_TITULO_RECEBER R\n"
    "                          WHERE R.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA)\n"
    "            THEN (SELECT MAX(T.CODIGO_BANCO) FROM TAVRO_FIN.RELACIONAMENTO_TITULO_RECEBER R, TAVRO_FIN.TITULO_RECEBER T\n"
    "                   WHERE R.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA\n"
    "                     AND T.SEQUENCIAL_TITULO_RECEBER = R.SEQUENCIAL_TITULO_RECEBER)\n"
    "            ELSE (SELECT MAX(T.CODIGO_BANCO) FROM TAVRO_FIN.RELACIONAMENTO_TITULO_RECEBER R, TAVRO_FIN.TITULO_RECEBER T\n"
    "                   WHERE R.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO AND R.SEQUENCIAL_NOTA_SAIDA IS NULL\n"
    "                     AND T.SEQUENCIAL_TITULO_RECEBER = R.SEQUENCIAL_TITULO_RECEBER) END BANCO,\n"
    "       N.USUARIO_CRIACAO || ' ' || TO_CHAR(N.DATA_CRIACAO, 'dd/mm/yyyy') CRIACAO,\n"
    "       N.ID_NOTA_FISCAL, N.ID_NOTA_FISCAL ID, N.CHAVE_ACESSO, N.SITUACAO, N.CODIGO_EMPRESA,\n"
    "       RO.CODIGO_EMPRESA CODIGO_EMPRESA_ROMANEIO, N.TIPO_DOCUMENTO, N.FORMA_EMISSAO, N.PESO_BRUTO,\n"
    "       NS.SEQUENCIAL_ROMANEIO, RO.DISTRIBUIR,\n"
    "       (SELECT COUNT(*) FROM TAVRO_VEN.PEDIDO PM, TAVRO_FIN.CLIENTE CM, TAVRO_FIN.REPRESENTANTE RM,\n"
    "               TAVRO_FIN.TIPO_COMISSAO TC\n"
    "         WHERE PM.SEQUENCIAL_ROMANEIO = NS.SEQUENCIAL_ROMANEIO AND CM.CODIGO_CLIENTE = PM.CODIGO_CLIENTE\n"
    "           AND RM.CODIGO_REPRESENTANTE = PM.CODIGO_REPRESENTANTE AND RM.ID_ENTIDADE = CM.ID_ENTIDADE\n"
    "           AND TC.ID_TIPO_COMISSAO = RM.ID_TIPO_COMISSAO AND TC.COMPOSICAO = 'R') MARCHANT,\n"
    "       CASE WHEN EP.TIPO = 'CA' THEN 'S' ELSE 'N' END DUPLICATA,\n"
    "       NS.SEQUENCIAL_NOTA_SAIDA, P.SEQUENCIAL_PEDIDO, E.NOME RAZAO, TR.RAZAO_SOCIAL NOME_TRANSPORTADORA,\n"
    "       CAST(NULL AS VARCHAR2(60)) LINHA_DIGITAVEL,\n"
    "       CASE WHEN NVL(P.REENTREGA, 0) = 1 THEN 'Sim' ELSE 'Não' END REENTREGA,\n"
    "       SUM(CASE WHEN NVL(P.REENTREGA, 0) = 1 THEN 1 ELSE 0 END) OVER () QTDE_REENTREGA,\n"
    "       CASE WHEN N.SITUACAO IN ('C', 'G') THEN 0\n"
    "            ELSE (SELECT COUNT(*) FROM TAVRO_FIN.RELACIONAMENTO_TITULO_RECEBER R, TAVRO_FIN.TITULO_RECEBER T,\n"
    "                         TAVRO_FIN.ESPECIE_COBRANCA EC\n"
    "                   WHERE R.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA\n"
    "                     AND T.SEQUENCIAL_TITULO_RECEBER = R.SEQUENCIAL_TITULO_RECEBER\n"
    "                     AND EC.ID_ESPECIE_COBRANCA = T.ID_ESPECIE_COBRANCA AND EC.TIPO = 'CO'\n"
    "                     AND NOT EXISTS (SELECT 1 FROM TAVRO_FIN.TITULO_RECEBER_BOLETO B\n"
    "                                      WHERE B.SEQUENCIAL_TITULO_RECEBER = T.SEQUENCIAL_TITULO_RECEBER)) END\n"
    "         QUANTIDADE_BOLETOS_PENDENTES,\n"
    "       P.NUMERO_PEDIDO, RO.DATA_FECHAMENTO_REMESSA,\n"
    "       (SELECT COUNT(*) FROM TAVRO_VEN.NOTA_VENDA_ADQUIRENTE A\n"
    "         WHERE A.SEQUENCIAL_ROMANEIO = NS.SEQUENCIAL_ROMANEIO) NOTA_REMESSA_REFERENCIADA,\n"
    "       SUM(NVL(K.EXIGIR_CHAVE_ADIQUIRENTE_ROMAN, 0)) OVER () EXIGIR_CHAVE_ADIQUIRENTE_ROMAN\n"
    // Order, entity and category outer: a document that lacks one still shows.
    "  FROM TAVRO_MAT.NOTA_SAIDA NS, TAVRO_NFE.NOTA_FISCAL N, TAVRO_VEN.ROMANEIO RO, TAVRO_VEN.PEDIDO P,\n"
    "       TAVRO_FIN.ESPECIE_COBRANCA EP, TAVRO_VEN.ENTIDADE E, TAVRO_VEN.TRANSPORTADORA TR, TAVRO_VEN.CATEGORIA_PEDIDO K\n"
    " WHERE NS.SEQUENCIAL_ROMANEIO IN (SELECT C.NUMERO FROM TAVRO.CLAUSULA_IN C WHERE C.CHAVE = 14)\n"
    "   AND N.ID_NOTA_FISCAL = NS.ID_NOTA_FISCAL\n"
    "   AND RO.SEQUENCIAL_ROMANEIO (+) = NS.SEQUENCIAL_ROMANEIO\n"
    "   AND P.SEQUENCIAL_PEDIDO (+) = NVL(NS.SQ_PEDIDO_REMESSA_CONTA_ORDEM, NS.SEQUENCIAL_PEDIDO)\n"
    "   AND EP.ID_ESPECIE_COBRANCA (+) = P.ID_ESPECIE_COBRANCA\n"
    "   AND E.ID_ENTIDADE (+) = N.ID_ENTIDADE_DEST\n"
    "   AND TR.SEQUENCIAL_TRANSPORTADORA (+) = N.SEQUENCIAL_TRANSPORTADORA\n"
    "   AND K.SEQUENCIAL_CATEGORIA_PEDIDO (+) = P.SEQUENCIAL_CATEGORIA_PEDIDO\n"
    // A re-delivery shows on the list its finished delivery control names as the re-delivery one.
    "   AND (NVL(P.REENTREGA, 0) <> 1\n"
    "        OR EXISTS (SELECT 1 FROM TAVRO_VEN.CONTROLE_PEDIDO_ENTREGAS CE\n"
    "                    WHERE CE.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO AND CE.SITUACAO = 'F'\n"
    "                      AND CE.SEQ_ROMANEIO_REENTREGA = NS.SEQUENCIAL_ROMANEIO))\n"
    ") X ORDER BY X.NUMERO_DOCUMENTO, X.ID_NOTA_FISCAL");

// The e-documents of the settlements of one cattle purchase order, in eight branches: the
// settlement's incoming invoices, its return exit and entry invoices, the complements of its
// "F" invoices, the cancelled and the reversed ones; a settlement not closed shows only A, C, G.
// The same order's id binds every branch. The columns of a purchase order's document of kind `tipo` ("E" incoming, "S" outgoing).
#define NATIVO_ORDEM_COLUNAS(tipo)                                                                                  \
  "SELECT CASE WHEN N.SITUACAO IN ('P', 'D') THEN 1 ELSE 0 END SEL, '" tipo "' TIPO,\n"                              \
  "       NVL((SELECT M.CODIGO FROM TAVRO_FIS.MODELO_DOCUMENTO_EFD M\n"                                                \
  "             WHERE M.ID_MODELO_DOCUMENTO_EFD = N.ID_MODELO_DOCUMENTO_EFD), SUBSTR(N.CHAVE_ACESSO, 21, 2)) MODELO,\n" \
  "       N.ESPECIE, N.SERIE, N.NUMERO_DOCUMENTO, SUBSTR(TAVRO_NFE.DESCRICAO_SITUACAO(N.SITUACAO), 1, 100) SITUACAO_NOTA,\n" \
  "       SUBSTR(TAVRO_NFE.DESCRICAO_FORMA_EMISSAO(N.FORMA_EMISSAO), 1, 100) MODO, N.CATEGORIA,\n"                     \
  "       N.ID_ENTIDADE_DEST, N.NOME_DEST, N.DATA_EMISSAO, N.DATA_SAIDA_ENTRADA, N.VALOR_TOTAL,\n"                      \
  "       N.USUARIO_CRIACAO || ' ' || TO_CHAR(N.DATA_CRIACAO, 'dd/mm/yyyy') CRIACAO, N.ID_NOTA_FISCAL, N.CHAVE_ACESSO,\n" \
  "       N.SITUACAO, N.CODIGO_EMPRESA, N.TIPO_DOCUMENTO, N.FORMA_EMISSAO\n"
// A settlement not closed shows only its documents in A, C or G.
#define NATIVO_ORDEM_ENCERRADO "   AND (NVL(A.ENCERRADO, 0) = 1 OR N.SITUACAO IN ('A', 'C', 'G'))\n"
// The branches share one column macro because UNION ALL matches columns by position; it also keeps
// repeats, so an invoice reached by two branches shows twice. A null ENCERRADO counts as not
// closed. Such a settlement shows an invoice in "A" but hides one in "P", and as ticks go to P and
// D alone, it never yields a ticked row. Without a model record, MODELO comes from characters 21
// and 22 of the access key: 2 digits of state, 4 of year and month and 14 of tax number precede
// them, so an NF-e gives 55. TIPO sorts "E" before "S".
inline const QString kOrdemCompra = QStringLiteral(
    "SELECT * FROM (\n"
    NATIVO_ORDEM_COLUNAS("E")
    "  FROM TAVRO_PEC.ACERTO A, TAVRO_PEC.ACERTO_NOTA_FISCAL AN, TAVRO_MAT.NOTA_ENTRADA NE, TAVRO_NFE.NOTA_FISCAL N\n"
    " WHERE A.ID_ORDEM_COMPRA_GADO = :ID_ORDEM_COMPRA_GADO\n"
    "   AND AN.ID_ACERTO = A.ID_ACERTO AND NVL(AN.TIPO_NOTA, 'F') IN ('F', 'P')\n"
    "   AND NE.SEQUENCIAL_NOTA_ENTRADA = AN.SEQUENCIAL_NOTA_ENTRADA AND N.ID_NOTA_FISCAL = NE.ID_NOTA_FISCAL\n"
    NATIVO_ORDEM_ENCERRADO
    "UNION ALL\n"
    NATIVO_ORDEM_COLUNAS("S")
    "  FROM TAVRO_PEC.ACERTO A, TAVRO_MAT.NOTA_SAIDA NS, TAVRO_NFE.NOTA_FISCAL N\n"
    " WHERE A.ID_ORDEM_COMPRA_GADO = :ID_ORDEM_COMPRA_GADO\n"
    "   AND NS.SEQUENCIAL_NOTA_SAIDA = A.SEQ_NOTA_SAIDA_DEVOLUCAO AND N.ID_NOTA_FISCAL = NS.ID_NOTA_FISCAL\n"
    NATIVO_ORDEM_ENCERRADO
    "UNION ALL\n"
    NATIVO_ORDEM_COLUNAS("S")
    "  FROM TAVRO_PEC.ACERTO A, TAVRO_PEC.ACERTO_NOTA_CANCELADA X, TAVRO_MAT.NOTA_SAIDA NS, TAVRO_NFE.NOTA_FISCAL N\n"
    " WHERE A.ID_ORDEM_COMPRA_GADO = :ID_ORDEM_COMPRA_GADO\n"
    "   AND X.ID_ACERTO = A.ID_ACERTO AND NS.SEQUENCIAL_NOTA_SAIDA = X.SEQUENCIAL_NOTA_SAIDA\n"
    "   AND N.ID_NOTA_FISCAL = NS.ID_NOTA_FISCAL\n"
    NATIVO_ORDEM_ENCERRADO
    "UNION ALL\n"
    NATIVO_ORDEM_COLUNAS("E")
    "  FROM TAVRO_PEC.ACERTO A, TAVRO_MAT.NOTA_ENTRADA NE, TAVRO_NFE.NOTA_FISCAL N\n"
    " WHERE A.ID_ORDEM_COMPRA_GADO = :ID_ORDEM_COMPRA_GADO\n"
    "   AND NE.SEQUENCIAL_NOTA_ENTRADA = A.SEQ_NOTA_ENTRADA_DEVOLUCAO AND N.ID_NOTA_FISCAL = NE.ID_NOTA_FISCAL\n"
    NATIVO_ORDEM_ENCERRADO
    "UNION ALL\n"
    NATIVO_ORDEM_COLUNAS("E")
    "  FROM TAVRO_PEC.ACERTO A, TAVRO_PEC.ACERTO_NOTA_FISCAL AN, TAVRO_MAT.NOTA_ENTRADA NF, TAVRO_MAT.NOTA_ENTRADA NE, TAVRO_NFE.NOTA_FISCAL N\n"
    " WHERE A.ID_ORDEM_COMPRA_GADO = :ID_ORDEM_COMPRA_GADO\n"
    "   AND AN.ID_ACERTO = A.ID_ACERTO AND AN.TIPO_NOTA = 'F' AND NF.SEQUENCIAL_NOTA_ENTRADA = AN.SEQUENCIAL_NOTA_ENTRADA\n"
    "   AND NE.SERIE = NF.SERIE AND NE.CODIGO_FORNECEDOR = NF.CODIGO_FORNECEDOR AND NE.CODIGO_EMPRESA = NF.CODIGO_EMPRESA\n"
    "   AND NE.NOTA_COMPLEMENTO = NF.NOTA_ENTRADA AND N.ID_NOTA_FISCAL = NE.ID_NOTA_FISCAL\n"
    NATIVO_ORDEM_ENCERRADO
    "UNION ALL\n"
    NATIVO_ORDEM_COLUNAS("E")
    "  FROM TAVRO_PEC.ACERTO A, TAVRO_PEC.ACERTO_NOTA_CANCELADA X, TAVRO_MAT.NOTA_ENTRADA NE, TAVRO_NFE.NOTA_FISCAL N\n"
    " WHERE A.ID_ORDEM_COMPRA_GADO = :ID_ORDEM_COMPRA_GADO\n"
    "   AND X.ID_ACERTO = A.ID_ACERTO AND NE.SEQUENCIAL_NOTA_ENTRADA = X.SEQUENCIAL_NOTA_ENTRADA\n"
    "   AND N.ID_NOTA_FISCAL = NE.ID_NOTA_FISCAL\n"
    NATIVO_ORDEM_ENCERRADO
    "UNION ALL\n"
    NATIVO_ORDEM_COLUNAS("E")
    "  FROM TAVRO_PEC.ACERTO A, TAVRO_PEC.ACERTO_NOTAS_ESTORNADAS X, TAVRO_MAT.NOTA_ENTRADA NE, TAVRO_NFE.NOTA_FISCAL N\n"
    " WHERE A.ID_ORDEM_COMPRA_GADO = :ID_ORDEM_COMPRA_GADO\n"
    "   AND X.ID_ACERTO = A.ID_ACERTO AND NE.SEQUENCIAL_NOTA_ENTRADA = X.SEQUENCIAL_NOTA_ENTRADA\n"
    "   AND N.ID_NOTA_FISCAL = NE.ID_NOTA_FISCAL\n"
    NATIVO_ORDEM_ENCERRADO
    "UNION ALL\n"
    NATIVO_ORDEM_COLUNAS("S")
    "  FROM TAVRO_PEC.ACERTO A, TAVRO_PEC.ACERTO_NOTAS_ESTORNADAS X, TAVRO_MAT.NOTA_SAIDA NS, TAVRO_NFE.NOTA_FISCAL N\n"
    " WHERE A.ID_ORDEM_COMPRA_GADO = :ID_ORDEM_COMPRA_GADO\n"
    "   AND X.ID_ACERTO = A.ID_ACERTO AND NS.SEQUENCIAL_NOTA_SAIDA = X.SEQUENCIAL_NOTA_SAIDA\n"
    "   AND N.ID_NOTA_FISCAL = NS.ID_NOTA_FISCAL\n"
    NATIVO_ORDEM_ENCERRADO
    ") ORDER BY TIPO, ID_NOTA_FISCAL");
#undef NATIVO_ORDEM_COLUNAS
#undef NATIVO_ORDEM_ENCERRADO

// A CT-e comes selected in typing or processing unless its category is a manual document.
#define NATIVO_CTE_COLUNAS                                                                                  \
  "SELECT CASE WHEN C.SITUACAO IN ('P', 'D') AND NVL(K.DOCUMENTO_EMITIDO_FORA_SISTEMA, 0) = 0 THEN 1 ELSE 0 END SEL,\n" \
  "       C.ID_CTE, C.ID_CTE_VIAGEM, C.NUMERO_DOCUMENTO, C.SERIE,\n"                                     \
  "       " CTE_CHAVE " CHAVE_ACESSO, C.SITUACAO, C.CODIGO_EMPRESA\n"                                                 \
  "  FROM TAVRO_FIS.CTE C, TAVRO_FIS.CATEGORIA_CTE K\n"                                                               \
  " WHERE K.ID_CATEGORIA_CTE (+) = C.ID_CATEGORIA_CTE\n"

// The closed CT-e handed in under key 15 with the texts of the CT-e tab's grid: P and D come
// ticked unless the category's documents are manual; the insurance of the first row the
// carrier answers for.
#define NATIVO_CTE_SEGURO(coluna)                                                                  \
  "(SELECT " coluna " FROM TAVRO_FIS.CTE_SEGURO S WHERE S.ID_CTE_SEGURO =\n"                      \
  "         (SELECT MIN(X.ID_CTE_SEGURO) FROM TAVRO_FIS.CTE_SEGURO X\n"                           \
  "           WHERE X.ID_CTE = N.ID_CTE AND X.RESPONSAVEL_SEGURO = 4))"
// N.* keeps the raw columns, so SITUACAO stays a letter for code to test while SITUACAO_NOTA holds
// its text. The outer join keeps a CT-e without a category, and NVL then counts it as not manual:
// in "D" it comes ticked. The insurance macro picks the lowest ID_CTE_SEGURO with
// RESPONSAVEL_SEGURO 4; rows 8 and 11 give row 8 for both the number and the state, and no such
// row gives null in both. Concatenation in Oracle skips nulls, so a CT-e without a protocol and
// date shows just the dash. CHAVE_ACESSO_CTE falls back to the view when the table has no key.
inline const QString kCte = QStringLiteral(
    "SELECT CASE WHEN N.SITUACAO IN ('P', 'D') AND NVL(K.DOCUMENTO_MANUAL, 0) = 0 THEN 1 ELSE 0 END SEL, N.*,\n"
    "       (SELECT E.CPF_CNPJ FROM TAVRO_VEN.ENTIDADE E WHERE E.ID_ENTIDADE = N.ID_EMITENTE) CNPJ,\n"
    "       N.ID_CTE ID_NOTA_FISCAL, SUBSTR(TAVRO_FIS.PKG_CTE.DESCRICAO_SITUACAO(N.SITUACAO), 1, 100) SITUACAO_NOTA,\n"
    "       DECODE(N.TIPO_CTE, 0, 'Normal', 1, 'Complemento de Valores', 2, 'Anulação de Valores', 3, 'Substitutivo') TIPO,\n"
    "       TAVRO_FIS.PKG_CTE.DESCRICAO_FORMA_EMISSAO(N.FORMA_EMISSAO) MODO,\n"
    "       N.NUMERO_PROTOCOLO || ' - ' || TO_CHAR(N.DATA_AUTORIZACAO, 'DD/MM/YYYY HH24:MI:SS') PROTOCOLO_AUTORIZACAO,\n"
    "       N.NUMERO_PROTOCOLO_CANCELAMENTO || ' - ' || TO_CHAR(N.DATA_CANCELAMENTO, 'DD/MM/YYYY HH24:MI:SS')\n"
    "         PROTOCOLO_CANCELAMENTO,\n"
    "       NVL(K.DOCUMENTO_MANUAL, 0) DOCUMENTO_MANUAL,\n"
    "       " NATIVO_CTE_SEGURO("S.NUMERO_AVERBACAO") " NUMERO_AVERBACAO,\n"
    "       " NATIVO_CTE_SEGURO("DECODE(S.SITUACAO_AVERBACAO, 'A', 'Aut', 'P', 'Proc', 'C', 'Canc')") " SITUACAO_AVERBACAO,\n"
    "       '' LINHA_DIGITAVEL, NVL(N.CTE_IMPORTADO_TERCEIRO, 0) CTE_IMPORTADO_TERCEIRO,\n"
    "       NVL(N.CHAVE_ACESSO, (SELECT V.CHAVE_ACESSO_CTE FROM TAVRO_FIS.V_CTE V WHERE V.ID_CTE = N.ID_CTE)) CHAVE_ACESSO_CTE\n"
    "  FROM TAVRO_FIS.CTE N, TAVRO_FIS.CATEGORIA_CTE K\n"
    " WHERE K.ID_CATEGORIA_CTE (+) = N.ID_CATEGORIA_CTE\n"
    "   AND N.FECHADO = 1\n"
    "   AND N.ID_CTE IN (SELECT I.NUMERO FROM TAVRO.CLAUSULA_IN I WHERE I.CHAVE = 15)\n"
    " ORDER BY N.NUMERO_DOCUMENTO, N.ID_CTE");
#undef NATIVO_CTE_SEGURO

// The closed CT-e of the trips handed in under key 14 whose issuer has the trip issuer's tax
// number: those of a trip order, then those a trip order names that are not of an order.
#define NATIVO_VIAGEM_SEGURO(coluna)                                                              \
  "(SELECT " coluna " FROM TAVRO_FIS.CTE_SEGURO S WHERE S.ID_CTE_SEGURO =\n"                     \
  "         (SELECT MIN(X.ID_CTE_SEGURO) FROM TAVRO_FIS.CTE_SEGURO X\n"                          \
  "           WHERE X.ID_CTE = C.ID_CTE AND X.RESPONSAVEL_SEGURO = 4))"
// `ligacao` must be a string literal that starts with its own AND and ends with a line break,
// since it is pasted between two conditions. It is what ties C to T: without it a closed CT-e
// would pair with every listed trip whose issuer has the same tax number. Both tax numbers go
// through SO_NUMERO, so the two sides are compared in the same form. The issuer is an inner join
// and a CT-e without one drops out, while a missing recipient or category just leaves nulls.
// SITUACAO is the descriptive text here, not the letter that kCte returns.
#define NATIVO_VIAGEM_RAMO(ligacao)                                                                                       \
  "SELECT CASE WHEN C.SITUACAO IN ('P', 'D') AND NVL(K.DOCUMENTO_MANUAL, 0) = 0 THEN 1 ELSE 0 END SEL,\n"              \
  "       C.MODELO MODELO_DOCUMENTO_FISCAL, 'CTE' ESPECIE, C.SERIE, C.NUMERO_DOCUMENTO,\n"                               \
  "       SUBSTR(TAVRO_FIS.PKG_CTE.DESCRICAO_SITUACAO(C.SITUACAO), 1, 100) SITUACAO, C.ID_CATEGORIA_CTE,\n"              \
  "       C.ID_DESTINATARIO DESTINATARIO_ID_ENTIDADE, D.NOME DESTINATARIO_RAZAO_SOCIAL, C.DATA_EMISSAO,\n"               \
  "       C.VALOR_CARGA VALOR_TOTAL_CARGA, NVL(C.VALOR_PRESTACAO_SERVICO_TOTAL, 0) VALOR_PRESTACAO_SERVICO_TOTAL,\n"     \
  "       C.USUARIO_CRIACAO, C.FORMA_EMISSAO, E.CPF_CNPJ CNPJ, C.CODIGO_EMPRESA,\n"                                    \
  "       TAVRO_FIS.PKG_CTE.DESCRICAO_FORMA_EMISSAO(C.FORMA_EMISSAO) MODO, C.ID_CTE, T.ID_CTE_VIAGEM,\n"                \
  "       NVL(K.DOCUMENTO_MANUAL, 0) DOCUMENTO_MANUAL,\n"                                                               \
  "       " NATIVO_VIAGEM_SEGURO("S.NUMERO_AVERBACAO") " NUMERO_AVERBACAO,\n"                                          \
  "       " NATIVO_VIAGEM_SEGURO("DECODE(S.SITUACAO_AVERBACAO, 'A', 'Aut', 'P', 'Proc', 'C', 'Canc')") " SITUACAO_AVERBACAO,\n" \
  "       " CTE_CHAVE " CHAVE_ACESSO\n"                                                                                  \
  "  FROM TAVRO_FIS.CTE C, TAVRO_FIS.CTE_VIAGEM T, TAVRO_VEN.ENTIDADE E, TAVRO_VEN.ENTIDADE D,\n"                      \
  "       TAVRO_FIS.CATEGORIA_CTE K\n"                                                                                  \
  " WHERE C.FECHADO = 1\n"                                                                                             \
  "   AND T.ID_CTE_VIAGEM IN (SELECT I.NUMERO FROM TAVRO.CLAUSULA_IN I WHERE I.CHAVE = 14)\n"                         \
  ligacao                                                                                                                \
  "   AND E.ID_ENTIDADE = C.ID_EMITENTE\n"                                                                               \
  "   AND TAVRO.SO_NUMERO(E.CPF_CNPJ) = TAVRO.SO_NUMERO(T.CPF_CNPJ_EMITENTE)\n"                                          \
  "   AND D.ID_ENTIDADE (+) = C.ID_DESTINATARIO\n"                                                                       \
  "   AND K.ID_CATEGORIA_CTE (+) = C.ID_CATEGORIA_CTE\n"
// The branches cannot give the same CT-e twice for one trip: the second refuses a CT-e whose
// ID_CTE_VIAGEM_PEDIDO matches an existing order, even one of another trip. EXISTS instead of a
// join also keeps it to one row when two orders of the trip name the same CT-e. A CT-e with a null
// order id, named by orders of trips 3 and 5, shows once for each if both are under key 14. ORDER
// BY counts columns: 3 is ESPECIE, 4 SERIE and 5 NUMERO_DOCUMENTO, so a column put before these in
// the macro changes the sorting.
inline const QString kViagem = QStringLiteral(
    NATIVO_VIAGEM_RAMO("   AND EXISTS (SELECT 1 FROM TAVRO_FIS.CTE_VIAGEM_PEDIDO P\n"
                       "                WHERE P.ID_CTE_VIAGEM_PEDIDO = C.ID_CTE_VIAGEM_PEDIDO AND P.ID_CTE_VIAGEM = T.ID_CTE_VIAGEM)\n")
    "UNION ALL\n"
    NATIVO_VIAGEM_RAMO("   AND EXISTS (SELECT 1 FROM TAVRO_FIS.CTE_VIAGEM_PEDIDO P\n"
                       "                WHERE P.ID_CTE = C.ID_CTE AND P.ID_CTE_VIAGEM = T.ID_CTE_VIAGEM)\n"
                       "   AND NOT EXISTS (SELECT 1 FROM TAVRO_FIS.CTE_VIAGEM_PEDIDO P2\n"
                       "                    WHERE P2.ID_CTE_VIAGEM_PEDIDO = C.ID_CTE_VIAGEM_PEDIDO)\n")
    " ORDER BY 3, 4, 5");
#undef NATIVO_VIAGEM_RAMO
#undef NATIVO_VIAGEM_SEGURO
// The trip orders whose exit invoice leaves with a shipping list (its NF-e names the list).
#define NATIVO_PEDIDOS_ROMANEIO                                                     \
  "SELECT P.ID_CTE_VIAGEM_PEDIDO, P.ID_CTE_VIAGEM, P.ID_CTE\n"                       \
  "  FROM TAVRO_FIS.CTE_VIAGEM_PEDIDO P, TAVRO_NFE.NOTA_FISCAL N\n"                  \
  " WHERE N.SEQUENCIAL_NOTA = P.SEQUENCIAL_NOTA_SAIDA AND N.TIPO_DOCUMENTO = 1\n"    \
  "   AND N.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO"

// The CT-e of a shipping list: of its trip orders or tied to them by the order's CT-e.
inline const QString kViagemCteNfe = QStringLiteral(
    NATIVO_CTE_COLUNAS
    "   AND EXISTS (SELECT 1 FROM (" NATIVO_PEDIDOS_ROMANEIO ") X\n"
    "                WHERE X.ID_CTE_VIAGEM_PEDIDO = C.ID_CTE_VIAGEM_PEDIDO OR X.ID_CTE = C.ID_CTE)\n"
    " ORDER BY C.NUMERO_DOCUMENTO, C.ID_CTE");

// The trips of a shipping list's orders that have their CT-e.
inline const QString kVerificaFatNFeCTe = QStringLiteral(
    "SELECT DISTINCT X.ID_CTE_VIAGEM FROM (" NATIVO_PEDIDOS_ROMANEIO ") X\n"
    " WHERE EXISTS (SELECT 1 FROM TAVRO_FIS.CTE C\n"
    "                WHERE C.ID_CTE_VIAGEM_PEDIDO = X.ID_CTE_VIAGEM_PEDIDO OR C.ID_CTE = X.ID_CTE)\n"
    " ORDER BY X.ID_CTE_VIAGEM");
#undef NATIVO_PEDIDOS_ROMANEIO
#undef NATIVO_CTE_COLUNAS

// The NF-e row of one NFS-e with its first receivable title; D and P come selected.
inline const QString kNFSe = QStringLiteral(
    "SELECT CASE WHEN N.SITUACAO IN ('P', 'D') THEN 1 ELSE 0 END SEL, N.ID_NOTA_FISCAL, N.NUMERO_DOCUMENTO, N.SERIE,\n"
    "       N.CHAVE_ACESSO, N.NOME_DEST, N.DATA_EMISSAO, N.VALOR_TOTAL, N.SITUACAO,\n"
    "       SUBSTR(TAVRO_NFE.DESCRICAO_SITUACAO(N.SITUACAO), 1, 100) SITUACAO_NOTA, N.CODIGO_EMPRESA,\n"
    "       (SELECT MIN(T.SEQUENCIAL_TITULO_RECEBER) FROM TAVRO_NFE.NOTA_FISCAL_TITULO T\n"
    "         WHERE T.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL) SEQUENCIAL_TITULO_RECEBER\n"
    "  FROM TAVRO_NFE.NOTA_FISCAL N\n"
    " WHERE N.ID_NOTA_FISCAL = :ID_NOTA_FISCAL");

// The manifest's columns the MDF-e tab shows: its state, mode and issuer-type texts and the
// number of documents it carries (the sum of its four totals). %1: the tick, %2: the rows.
#define NATIVO_MDFE_COLUNAS                                                                                   \
  "SELECT %1 SEL, 'MDF' ESPECIE, M.ID_MDFE, M.CODIGO_EMPRESA, M.NUMERO_MDFE, M.SERIE, M.CHAVE_ACESSO,\n"          \
  "       M.SITUACAO_MDFE, M.SITUACAO_FECHAMENTO, M.EMITENTE_CNPJ, M.FORMA_EMISSAO, M.TIPO_EMITENTE,\n"           \
  "       M.SEQUENCIAL_ROMANEIO, M.ID_CTE_VIAGEM, M.DATA_EMISSAO, M.TOTAL_QUANTIDADE_CTE, M.TOTAL_QUANTIDADE_CT,\n"  \
  "       M.TOTAL_QUANTIDADE_NFE, M.TOTAL_QUANTIDADE_NF, M.TOTAL_VALOR_MERCADORIA_TRANSP, M.TOTAL_PESO_BRUTO_CARGA,\n" \
  "       SUBSTR(TAVRO_FIS.PKG_MDFE.DESCRICAO_SITUACAO(M.SITUACAO_MDFE), 1, 100) DESCRICAO_SITUACAO,\n"             \
  "       SUBSTR(TAVRO_FIS.PKG_MDFE.DESCRICAO_FORMA_EMISSAO(M.FORMA_EMISSAO), 1, 100) MODO,\n"                      \
  "       SUBSTR(TAVRO_FIS.PKG_MDFE.DESCRICAO_TIPO_EMITENTE(M.TIPO_EMITENTE), 1, 100) DESCRICAO_TIPO_EMITENTE,\n"   \
  "       NVL(M.TOTAL_QUANTIDADE_CTE, 0) + NVL(M.TOTAL_QUANTIDADE_CT, 0) + NVL(M.TOTAL_QUANTIDADE_NFE, 0) +\n"      \
  "       NVL(M.TOTAL_QUANTIDADE_NF, 0) TOTAL_QUANTIDADE_DOC\n"                                                     \
  "  FROM TAVRO_FIS.MDFE M\n"                                                                                       \
  " WHERE M.SITUACAO_FECHAMENTO = 'F'\n"                                                                            \
  "   AND %2\n"                                                                                                     \
  " ORDER BY M.NUMERO_MDFE, M.ID_MDFE"

// The closed MDF-e handed in under key 16, by number; every one comes selected.
inline const QString kMDFe = QStringLiteral(NATIVO_MDFE_COLUNAS)
                                 .arg(QStringLiteral("1"),
                                      QStringLiteral("M.ID_MDFE IN (SELECT I.NUMERO FROM TAVRO.CLAUSULA_IN I WHERE I.CHAVE = 16)"));

// The closed MDF-e of a shipping list's master list or of a trip, none selected.
inline const QString kMDFeRomaneioViagem = QStringLiteral(NATIVO_MDFE_COLUNAS)
                                               .arg(QStringLiteral("0"), QStringLiteral(
    "(M.SEQUENCIAL_ROMANEIO = (SELECT NVL(R.SEQUENCIAL_ROMANEIO_MESTRE, R.SEQUENCIAL_ROMANEIO)\n"
    "                                   FROM TAVRO_VEN.ROMANEIO R WHERE R.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO)\n"
    "        OR M.ID_CTE_VIAGEM = :ID_CTE_VIAGEM)"));

// The CT-e listed under key 1 with what the operations read.
// The NF-e listed under key 1 with what the operations read; a point-of-sale coupon's NF-e
// without its own XML takes the coupon's.
#define NATIVO_NFE_SELECIONADA_COLUNAS                                                                  \
    "SELECT N.ID_NOTA_FISCAL, N.SERIE, N.TIPO_DOCUMENTO, N.NUMERO_DOCUMENTO, N.SITUACAO, N.CHAVE_ACESSO,\n" \
    "       N.FORMA_EMISSAO, N.CODIGO_EMPRESA,\n" \
    "       NVL(N.ARQUIVO_NFE, (SELECT CU.XML_SEFAZ FROM TAVRO_MAT.NOTA_SAIDA NS, TAVRO_PDV.CUPOM CU\n" \
    "                            WHERE NS.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL AND CU.ID_CUPOM = NS.ID_CUPOM\n" \
    "                              AND ROWNUM = 1)) ARQUIVO_NFE,\n" \
    "       N.ARQUIVO_TX2, N.NOME_DEST, N.ID_ENTIDADE_DEST,\n" \
    "       N.SEQUENCIAL_ROMANEIO, N.DATA_EMISSAO, N.DATA_SAIDA_ENTRADA, N.REENTREGA, N.NUMERO_RECIBO, N.SEQUENCIAL_NOTA,\n" \
    "       " NATIVO_BOLETOS_PENDENTES " QUANTIDADE_BOLETOS_PENDENTES,\n" \
    "       (SELECT MAX(T.LINHA_DIGITAVEL_BOLETO) FROM TAVRO_MAT.NOTA_SAIDA NS, TAVRO_FIN.RELACIONAMENTO_TITULO_RECEBER R,\n" \
    "               TAVRO_FIN.TITULO_RECEBER T\n" \
    "         WHERE NS.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL AND R.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA\n" \
    "           AND T.SEQUENCIAL_TITULO_RECEBER = R.SEQUENCIAL_TITULO_RECEBER) LINHA_DIGITAVEL,\n" \
    "       (SELECT MAX(NS.SEQUENCIAL_PEDIDO) FROM TAVRO_MAT.NOTA_SAIDA NS WHERE NS.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL)\n" \
    "         SEQUENCIAL_PEDIDO,\n" \
    "       NVL((SELECT PV.NFE_TARJA_CANCELADA FROM TAVRO_VEN.PARAMETROS PV\n" \
    "             WHERE PV.CODIGO_EMPRESA = N.CODIGO_EMPRESA), 0) NFE_TARJA_CANCELADA,\n" \
    "       NVL((SELECT PV.IMPRIME_DOCUMENTO_PDF FROM TAVRO_VEN.PARAMETROS PV\n" \
    "             WHERE PV.CODIGO_EMPRESA = N.CODIGO_EMPRESA), 0) IMPRIME_DOCUMENTO_PDF\n" \
    "  FROM TAVRO_NFE.NOTA_FISCAL N\n"

// One NF-e with the columns of the selection: a lot of one.
inline const QString kNFeUnica = QStringLiteral(NATIVO_NFE_SELECIONADA_COLUNAS " WHERE N.ID_NOTA_FISCAL = :ID_NOTA_FISCAL");

// An id stored twice under key 1 still gives one row, because IN only tests membership. The
// columns are those of kNFeUnica, so the same code can read either result. ROWNUM = 1 in the
// coupon lookup matters: an inner SELECT used as a value fails in Oracle when it returns two rows.
// MAX does the same service for the slip line and the order number. Pending slips are counted per
// title: three "CO" titles, one with a stored slip, give 2, but a document in "C" or "G" gives 0.
// A company without a parameters row gets 0 in both print settings.
inline const QString kNFeSelecionada = QStringLiteral(
    NATIVO_NFE_SELECIONADA_COLUNAS
    " WHERE N.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM TAVRO.CLAUSULA_IN C WHERE C.CHAVE = 1)\n"
    " ORDER BY N.DATA_CRIACAO, N.SERIE, N.TIPO_DOCUMENTO, N.NUMERO_DOCUMENTO");
#undef NATIVO_NFE_SELECIONADA_COLUNAS
#undef NATIVO_BOLETOS_PENDENTES

// Looks up the preferences by entity, not by their own id. An entity without a row gives an empty
// result, and so does a null parameter, because equality with null is never true in SQL; the
// reader must allow for both. There is no ORDER BY, so if an entity had several rows, which one
// comes first would not be defined.
inline const QString kUsuarioPreferencias = QStringLiteral(
    "SELECT ID_USUARIO_PREFERENCIAS, UTILIZA_IMPRESSAO_EDOC, IMPRESSORA, ID_ENTIDADE\n"
    "  FROM TAVRO.USUARIO_PREFERENCIAS\n"
    " WHERE ID_ENTIDADE = :ID_ENTIDADE");

// The states whose NF-e contingency server is SVC-AN in the mode list (the parameters'
// `svc` column keeps its own list in the parameters query).
inline const QString kUfsModoSvcAn = QStringLiteral("AC, AL, AP, CE, DF, ES, MG, PA, PB, PI, RJ, RN, RO, RR, RS, SC, SE, SP, TO");
// Together with kUfsModoSvcAn this covers the 26 states and the Federal District: 19 codes there
// and 8 here make 27, and none is in both. A state that changes server has to leave one list and
// enter the other, or it would be found in both or in neither. The codes are two capital letters
// parted by a comma and a space, so a search for a full code cannot match across two neighbours.
inline const QString kUfsModoSvcRs = QStringLiteral("AM, BA, GO, MA, MS, MT, PE, PR");

// The CT-e contingency servers by state.
inline const QString kUfsModoCTeSvcSp = QStringLiteral("AP, PE, RR, SP, PR, MG");
// The CT-e split differs from the NF-e one, so the two pairs of lists cannot stand in for each
// other: PR is under SVC-RS for the NF-e but under SVC-SP for the CT-e, and SP goes from SVC-AN to
// SVC-SP. The 21 codes here and the 6 of kUfsModoCTeSvcSp again make 27 without overlap.
// kUfsComContingencia repeats both lists as separate text, the SVC-SP codes first, and is not
// built from them; a code added or removed here must be changed there too.
inline const QString kUfsModoCTeSvcRs =
    QStringLiteral("AC, AL, AM, BA, CE, DF, ES, GO, MA, PA, PB, PI, RJ, RN, RO, SC, SE, TO, MT, MS, RS");
// Every state with a contingency server.
inline const QString kUfsComContingencia =
    QStringLiteral("AP, PE, RR, SP, PR, MG,AC, AL, AM, BA, CE, DF, ES, GO, MA, PA, PB, PI, RJ, RN, RO, SC, SE, TO, MT, MS, RS");

// Every "FA" address of the entity, once each, with the company's mail settings.
inline const QString kEmailFaturamento = QStringLiteral(
    "SELECT E.EMAIL, P.SERVIDOR_SMTP, P.PORTA_SMTP, P.EMAIL_REMETENTE, P.USUARIO_AUT_SMTP, P.SENHA_EMAIL\n"
    "  FROM (SELECT DISTINCT EMAIL FROM TAVRO_VEN.ENTIDADE_EMAIL\n"
    "         WHERE ID_ENTIDADE = :ID_ENTIDADE AND TIPO_MAIL = 'FA') E,\n"
    "       TAVRO_NFE.PARAMETROS P\n"
    " WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
    " ORDER BY E.EMAIL");

}  // namespace nativosql

// A forward declaration is enough because the function below takes the form by reference, so
// including this header does not bring in the form's own. A source file that reaches the form's
// members still has to include U_eDoc_Nativo.h. Both declarations stand outside nativosql, so they
// are named without that prefix.
class TF_eDoc_Nativo;
// "Documentos" of the CT-e page: the documents dialog of module/printing with this form's
// freight letter and refuelling.
void InstalaDocumentosCTe(TF_eDoc_Nativo& f);
