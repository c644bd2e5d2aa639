#pragma once
// Statements and lists of the in-process manager.
#include <QString>

namespace nativosql {

// The NF-e of the shipping lists under key 14 by number; D and P come selected.
inline const QString kRomaneio = QStringLiteral(
    "SELECT CASE WHEN N.SITUACAO IN ('P', 'D') THEN 1 ELSE 0 END SEL, N.ID_NOTA_FISCAL, N.ID_NOTA_FISCAL ID,\n"
    "       N.NUMERO_DOCUMENTO, N.SERIE, N.CHAVE_ACESSO, N.NOME_DEST, N.DATA_EMISSAO, N.VALOR_TOTAL, N.SITUACAO,\n"
    "       SUBSTR(TAVRO_NFE.DESCRICAO_SITUACAO(N.SITUACAO), 1, 100) SITUACAO_NOTA, N.CODIGO_EMPRESA,\n"
    "       N.SEQUENCIAL_ROMANEIO, CASE WHEN NVL(N.REENTREGA, 0) = 1 THEN 'Sim' ELSE 'Não' END REENTREGA,\n"
    "       CASE WHEN N.SITUACAO IN ('C', 'G') THEN 0\n"
    "            ELSE (SELECT COUNT(*) FROM TAVRO_NFE.NOTA_FISCAL_BOLETO B\n"
    "                   WHERE B.SEQUENCIAL_NOTA = N.SEQUENCIAL_NOTA AND B.LINHA_DIGITAVEL IS NULL) END BOLETOS_PENDENTES\n"
    "  FROM TAVRO_NFE.NOTA_FISCAL N\n"
    " WHERE N.SEQUENCIAL_ROMANEIO IN (SELECT C.NUMERO FROM TAVRO.CLAUSULA_IN C WHERE C.CHAVE = 14)\n"
    " ORDER BY N.NUMERO_DOCUMENTO, N.ID_NOTA_FISCAL");

// Entry and exit NF-e of one livestock purchase order, by type and id.
inline const QString kOrdemCompra = QStringLiteral(
    "SELECT CASE WHEN N.SITUACAO IN ('P', 'D') THEN 1 ELSE 0 END SEL, N.ID_NOTA_FISCAL, N.NUMERO_DOCUMENTO,\n"
    "       N.SERIE, N.CHAVE_ACESSO, N.NOME_DEST, N.DATA_EMISSAO, N.VALOR_TOTAL, N.SITUACAO,\n"
    "       CASE WHEN N.TIPO_DOCUMENTO = 1 THEN 'Saída' ELSE 'Entrada' END TIPO,\n"
    "       SUBSTR(TAVRO_NFE.DESCRICAO_SITUACAO(N.SITUACAO), 1, 100) SITUACAO_NOTA, N.CODIGO_EMPRESA\n"
    "  FROM TAVRO_NFE.NOTA_FISCAL N\n"
    " WHERE N.ID_ORDEM_COMPRA_GADO = :ID_ORDEM_COMPRA_GADO\n"
    " ORDER BY N.TIPO_DOCUMENTO, N.ID_NOTA_FISCAL");

// A CT-e comes selected in typing or processing unless its category is a manual document.
#define NATIVO_CTE_COLUNAS                                                                                  \
  "SELECT CASE WHEN C.SITUACAO IN ('P', 'D') AND NVL(K.DOCUMENTO_EMITIDO_FORA_SISTEMA, 0) = 0 THEN 1 ELSE 0 END SEL,\n" \
  "       C.ID_CTE, C.ID_CTE_VIAGEM, C.NUMERO_DOCUMENTO, C.SERIE, C.CHAVE_ACESSO, C.SITUACAO, C.CODIGO_EMPRESA\n"        \
  "  FROM TAVRO_FIS.CTE C, TAVRO_FIS.CATEGORIA_CTE K\n"                                                               \
  " WHERE K.ID_CATEGORIA_CTE (+) = C.ID_CATEGORIA_CTE\n"

// The CT-e handed in under key 15.
inline const QString kCte = QStringLiteral(
    NATIVO_CTE_COLUNAS
    "   AND C.ID_CTE IN (SELECT I.NUMERO FROM TAVRO.CLAUSULA_IN I WHERE I.CHAVE = 15)\n"
    " ORDER BY C.NUMERO_DOCUMENTO, C.ID_CTE");

// The CT-e of the trips handed in under key 14.
inline const QString kViagem = QStringLiteral(
    NATIVO_CTE_COLUNAS
    "   AND C.ID_CTE_VIAGEM IN (SELECT I.NUMERO FROM TAVRO.CLAUSULA_IN I WHERE I.CHAVE = 14)\n"
    " ORDER BY C.ID_CTE_VIAGEM, C.NUMERO_DOCUMENTO, C.ID_CTE");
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

// The closed MDF-e handed in under key 16, by number; every one comes selected.
inline const QString kMDFe = QStringLiteral(
    "SELECT 1 SEL, M.ID_MDFE, M.NUMERO_MDFE, M.SERIE, M.CHAVE_ACESSO, M.SITUACAO_MDFE, M.CODIGO_EMPRESA,\n"
    "       M.EMITENTE_CNPJ, M.TOTAL_QUANTIDADE_DOC, M.TOTAL_VALOR_MERCADORIA_TRANSP\n"
    "  FROM TAVRO_FIS.MDFE M\n"
    " WHERE M.SITUACAO_FECHAMENTO = 'F'\n"
    "   AND M.ID_MDFE IN (SELECT I.NUMERO FROM TAVRO.CLAUSULA_IN I WHERE I.CHAVE = 16)\n"
    " ORDER BY M.NUMERO_MDFE, M.ID_MDFE");

// The closed MDF-e of a shipping list's master list or of a trip, none selected.
inline const QString kMDFeRomaneioViagem = QStringLiteral(
    "SELECT 0 SEL, M.ID_MDFE, M.NUMERO_MDFE, M.SERIE, M.CHAVE_ACESSO, M.SITUACAO_MDFE, M.CODIGO_EMPRESA,\n"
    "       M.EMITENTE_CNPJ, M.TOTAL_QUANTIDADE_DOC, M.TOTAL_VALOR_MERCADORIA_TRANSP\n"
    "  FROM TAVRO_FIS.MDFE M\n"
    " WHERE M.SITUACAO_FECHAMENTO = 'F'\n"
    "   AND (M.SEQUENCIAL_ROMANEIO = (SELECT NVL(R.SEQUENCIAL_ROMANEIO_MESTRE, R.SEQUENCIAL_ROMANEIO)\n"
    "                                   FROM TAVRO_VEN.ROMANEIO R WHERE R.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO)\n"
    "        OR M.ID_CTE_VIAGEM = :ID_CTE_VIAGEM)\n"
    " ORDER BY M.NUMERO_MDFE, M.ID_MDFE");

// The CT-e listed under key 1 with what the operations read.
inline const QString kCTeSelecionado = QStringLiteral(
    "SELECT C.ID_CTE, C.NUMERO_DOCUMENTO, C.SERIE, C.CHAVE_ACESSO, C.SITUACAO, C.CODIGO_EMPRESA, C.ID_CATEGORIA_CTE,\n"
    "       NVL(C.FORMA_EMISSAO, 1) FORMA_EMISSAO, C.ARQUIVO_CTE,\n"
    "       NVL((SELECT K.DOCUMENTO_EMITIDO_FORA_SISTEMA FROM TAVRO_FIS.CATEGORIA_CTE K\n"
    "             WHERE K.ID_CATEGORIA_CTE = C.ID_CATEGORIA_CTE), 0) DOCUMENTO_MANUAL\n"
    "  FROM TAVRO_FIS.CTE C\n"
    " WHERE C.ID_CTE IN (SELECT I.NUMERO FROM TAVRO.CLAUSULA_IN I WHERE I.CHAVE = 1)\n"
    " ORDER BY C.NUMERO_DOCUMENTO, C.ID_CTE");

// The NF-e listed under key 1 with what the operations read.
#define NATIVO_NFE_SELECIONADA_COLUNAS                                                                  \
    "SELECT N.ID_NOTA_FISCAL, N.SERIE, N.TIPO_DOCUMENTO, N.NUMERO_DOCUMENTO, N.SITUACAO, N.CHAVE_ACESSO,\n" \
    "       N.FORMA_EMISSAO, N.CODIGO_EMPRESA, N.ARQUIVO_NFE, N.ARQUIVO_TX2, N.NOME_DEST, N.ID_ENTIDADE_DEST,\n" \
    "       N.SEQUENCIAL_ROMANEIO, N.DATA_EMISSAO, N.DATA_SAIDA_ENTRADA, N.REENTREGA, N.NUMERO_RECIBO, N.SEQUENCIAL_NOTA,\n" \
    "       CASE WHEN N.SITUACAO IN ('C', 'G') THEN NULL\n" \
    "            ELSE (SELECT COUNT(*) FROM TAVRO_NFE.NOTA_FISCAL_BOLETO B\n" \
    "                   WHERE B.SEQUENCIAL_NOTA = N.SEQUENCIAL_NOTA AND B.LINHA_DIGITAVEL IS NULL) END BOLETOS_PENDENTES,\n" \
    "       NVL((SELECT PV.NFE_TARJA_CANCELADA FROM TAVRO_VEN.PARAMETROS PV\n" \
    "             WHERE PV.CODIGO_EMPRESA = N.CODIGO_EMPRESA), 0) NFE_TARJA_CANCELADA,\n" \
    "       NVL((SELECT PV.IMPRIME_DOCUMENTO_PDF FROM TAVRO_VEN.PARAMETROS PV\n" \
    "             WHERE PV.CODIGO_EMPRESA = N.CODIGO_EMPRESA), 0) IMPRIME_DOCUMENTO_PDF\n" \
    "  FROM TAVRO_NFE.NOTA_FISCAL N\n"

// One NF-e with the columns of the selection: a lot of one.
inline const QString kNFeUnica = QStringLiteral(NATIVO_NFE_SELECIONADA_COLUNAS " WHERE N.ID_NOTA_FISCAL = :ID_NOTA_FISCAL");

inline const QString kNFeSelecionada = QStringLiteral(
    NATIVO_NFE_SELECIONADA_COLUNAS
    " WHERE N.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM TAVRO.CLAUSULA_IN C WHERE C.CHAVE = 1)\n"
    " ORDER BY N.DATA_CRIACAO, N.SERIE, N.TIPO_DOCUMENTO, N.NUMERO_DOCUMENTO");
#undef NATIVO_NFE_SELECIONADA_COLUNAS

inline const QString kUsuarioPreferencias = QStringLiteral(
    "SELECT ID_USUARIO_PREFERENCIAS, UTILIZA_IMPRESSAO_EDOC, IMPRESSORA, ID_ENTIDADE\n"
    "  FROM TAVRO.USUARIO_PREFERENCIAS\n"
    " WHERE ID_ENTIDADE = :ID_ENTIDADE");

// The states whose NF-e contingency server is SVC-AN in the mode list (the parameters'
// `svc` column keeps its own list in the parameters query).
inline const QString kUfsModoSvcAn = QStringLiteral("AC, AL, AP, CE, DF, ES, MG, PA, PB, PI, RJ, RN, RO, RR, RS, SC, SE, SP, TO");
inline const QString kUfsModoSvcRs = QStringLiteral("AM, BA, GO, MA, MS, MT, PE, PR");

// The CT-e contingency servers by state.
inline const QString kUfsModoCTeSvcSp = QStringLiteral("AP, PE, RR, SP, PR, MG");
inline const QString kUfsModoCTeSvcRs =
    QStringLiteral("AC, AL, AM, BA, CE, DF, ES, GO, MA, PA, PB, PI, RJ, RN, RO, SC, SE, TO, MT, MS, RS");
// Every state with a contingency server.
inline const QString kUfsComContingencia =
    QStringLiteral("AP, PE, RR, SP, PR, MG,AC, AL, AM, BA, CE, DF, ES, GO, MA, PA, PB, PI, RJ, RN, RO, SC, SE, TO, MT, MS, RS");

}  // namespace nativosql
