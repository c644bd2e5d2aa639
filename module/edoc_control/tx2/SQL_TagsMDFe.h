/*
 * Holds ready-to-run query texts as constants; nothing is executed here, and a caller binds the
 * named parameters and walks the rows. Most queries are keyed by :ID_MDFE, but two levels nest:
 * the code from kTagsMunicipioDescarga feeds the four document queries, and the insurance id from
 * kTagsMDFeSeguro feeds kTagsMDFeAverbacao, so the outer query has to run first. kEmitenteMDFe
 * likewise supplies the state and flag on which the header's :FUSO and :ENVIA_CSRT depend. The
 * :NT_ parameters are switches: 1 turns a column on, while 0 or null makes its CASE fall through.
 * Conditions repeated between queries have to be changed together.
 */
#pragma once
// The Oracle SQL of the MDF-e's TX2 tag queries. Each alias is a TX2 field id; the last column
// of every query is its key and is never written; null columns give no line.
#include <QString>

namespace sqlmdfe {

// The header (Q_TagsMDFe): HASHCSRT and ENVIA_CSRT (1 only with the flag and the secret), FUSO
// the issuer state's offset.
inline const QString kTagsMDFe = QStringLiteral(
    "SELECT '3.00' \"versao_2\",\n"
    "       'MDFe' || M.CHAVE_ACESSO \"id_3\",\n"
    "       LPAD(M.EMITENTE_UF_CODIGO_IBGE, 2, '0') \"cUF_5\",\n"
    "       M.TIPO_AMBIENTE \"tpAmb_6\",\n"
    "       M.TIPO_EMITENTE \"tpEmit_7\",\n"
    "       DECODE(UPPER(M.TIPO_TRANSPORTADOR), 'ETC', '1', 'TAC', '2', 'CTC', '3', NULL) \"tpTransp_20\",\n"
    "       LPAD(M.MODELO_CODIGO_DOCUMENTO, 2, '0') \"mod_8\",\n"
    "       M.SERIE \"serie_9\",\n"
    "       M.NUMERO_MDFE \"nMDF_10\",\n"
    "       LPAD(M.ID_MDFE, 8, '0') \"cMDF_11\",\n"
    "       M.CHAVE_ACESSO_DIGITO \"cDV_12\",\n"
    "       M.MODALIDADE_TRANSPORTE \"modal_13\",\n"
    "       TO_CHAR(M.DATA_EMISSAO, 'YYYY-MM-DD') || 'T' || TO_CHAR(M.DATA_EMISSAO, 'HH24:MI:SS') || :FUSO \"dhEmi_14\",\n"
    "       M.FORMA_EMISSAO \"tpEmis_15\",\n"
    "       M.PROCESSO_EMISSAO \"procEmi_16\",\n"
    "       M.PROCESSO_EMISSAO_VERSAO \"verProc_17\",\n"
    "       M.UF_CARREGAMENTO_INICIAL \"UFIni_18\",\n"
    "       M.UF_DESCARREGAMENTO_FINAL \"UFFim_19\",\n"
    "       M.EMITENTE_CNPJ \"CNPJ_26\",\n"
    "       M.EMITENTE_IE \"IE_27\",\n"
    "       M.EMITENTE_NOME \"xNome_28\",\n"
    "       M.EMITENTE_FANTASIA \"xFant_29\",\n"
    "       M.EMITENTE_LOGRADOURO \"xLgr_31\",\n"
    "       M.EMITENTE_NUMERO \"nro_32\",\n"
    "       M.EMITENTE_COMPLEMENTO \"xCpl_33\",\n"
    "       M.EMITENTE_BAIRRO \"xBairro_34\",\n"
    "       LPAD(M.EMITENTE_MUNICIPIO_CODIGO, 7, '0') \"cMun_35\",\n"
    "       M.EMITENTE_MUNICIPIO \"xMun_36\",\n"
    "       REGEXP_REPLACE(M.EMITENTE_CEP, '[^0-9]', '') \"CEP_37\",\n"
    "       M.EMITENTE_UF \"UF_38\",\n"
    "       M.EMITENTE_FONE \"fone_39\",\n"
    "       M.EMITENTE_EMAIL \"email_40\",\n"
    "       M.PROCESSO_EMISSAO_VERSAO \"versaoModal_42\",\n"
    "       REPLACE(TO_CHAR(NULLIF(M.TOTAL_QUANTIDADE_CTE, 0)), ',', '.') \"qCTe_69\",\n"
    "       REPLACE(TO_CHAR(NULLIF(M.TOTAL_QUANTIDADE_CT, 0)), ',', '.') \"qCT_70\",\n"
    "       REPLACE(TO_CHAR(NULLIF(M.TOTAL_QUANTIDADE_NFE, 0)), ',', '.') \"qNFe_71\",\n"
    "       REPLACE(TO_CHAR(NULLIF(M.TOTAL_QUANTIDADE_NF, 0)), ',', '.') \"qNF_72\",\n"
    "       TO_CHAR(M.TOTAL_VALOR_MERCADORIA_TRANSP, 'fm999999990.00') \"vCarga_73\",\n"
    "       M.TOTAL_UNIDADE_MEDIDA_CARGA \"cUnid_74\",\n"
    "       CASE WHEN M.TOTAL_PESO_BRUTO_CARGA > 0 THEN TRIM(TO_CHAR(M.TOTAL_PESO_BRUTO_CARGA, 'FM99999999990.0000'))\n"
    "            ELSE '0.0001' END \"qCarga_75\",\n"
    "       M.INFORMACAO_FISCO \"infAdFisco_79\",\n"
    "       M.INFORMACAO_COMPLEMENTAR \"infCpl_80\",\n"
    "       LPAD(M.TIPO_CARGA, 2, '0') \"tpCarga_200\",\n"
    "       M.PRODUTO_PREDOMINANTE \"xProd_201\",\n"
    "       M.CEAN \"cEAN_202\",\n"
    "       REGEXP_REPLACE(CF.CODIGO_NCM, '[^0-9]', '') \"NCM_203\",\n"
    "       REGEXP_REPLACE(M.CEP_INICIAL, '[^0-9]', '') \"CEP_204\",\n"
    "       REGEXP_REPLACE(M.CEP_FINAL, '[^0-9]', '') \"CEP_207\",\n"
    "       P.CNPJ_RESP_TECNICO \"CNPJ_179\",\n"
    "       P.NOME_RESP_TECNICO \"XCONTATO_180\",\n"
    "       P.EMAIL_RESP_TECNICO \"EMAIL_181\",\n"
    "       P.FONE_RESP_TECNICO \"FONE_182\",\n"
    "       DECODE(:ENVIA_CSRT, 1, P.ID_CSRT_RESP_TECNICO, NULL) \"idCSRT_183\",\n"
    "       DECODE(:ENVIA_CSRT, 1, :HASHCSRT, NULL) \"hashCSRT_184\",\n"
    "       M.ID_MDFE\n"
    "  FROM TAVRO_FIS.V_MDFE M, TAVRO_FIS.CLASSIFICACAO_FISCAL CF, TAVRO_NFE.PARAMETROS P\n"
    " WHERE M.ID_MDFE = :ID_MDFE\n"
    "   AND CF.ID_CLASSIFICACAO_FISCAL(+) = M.ID_CLASSIFICACAO_FISCAL\n"
    "   AND P.CODIGO_EMPRESA(+) = M.CODIGO_EMPRESA");

// The issuer's state and whether the company sends the CSRT hash.
inline const QString kEmitenteMDFe = QStringLiteral(
    "SELECT M.EMITENTE_UF, NVL(P.ENVIA_HASH_RESP_TECNICO, 0) ENVIA\n"
    "  FROM TAVRO_FIS.MDFE M, TAVRO_NFE.PARAMETROS P\n"
    " WHERE M.ID_MDFE = :ID_MDFE\n"
    "   AND P.CODIGO_EMPRESA(+) = M.CODIGO_EMPRESA");

// Grouping folds repeated loading places into one row per town, and MIN of the id serves as both
// key and sort column (ORDER BY 3 is the third column). With ids 10 for town A, 11 for B and 12
// for A again, the result is A with key 10, then B with key 11, so towns keep the order of their
// first entry. The SUBSTR in GROUP BY must stay identical to the selected one, or Oracle rejects
// the statement.
inline const QString kTagsMDFeMunicipioCarregamento = QStringLiteral(
    "SELECT LPAD(C.CODIGO_IBGE, 7, '0') \"cMunCarrega_21\",\n"
    "       SUBSTR(C.DESCRICAO, 1, 60) \"xMunCarrega_22\",\n"
    "       MIN(L.ID_MDFE_LOCAL_CARREGAMENTO) ID\n"
    "  FROM TAVRO_FIS.MDFE_LOCAL_CARREGAMENTO L, TAVRO_FIN.CIDADE C\n"
    " WHERE L.ID_MDFE = :ID_MDFE\n"
    "   AND C.ID_CIDADE = L.ID_CIDADE\n"
    " GROUP BY C.CODIGO_IBGE, SUBSTR(C.DESCRICAO, 1, 60)\n"
    " ORDER BY 3");

// Rows come back one per stored state, with no grouping, so a state entered twice is returned
// twice. The id is the only thing that fixes the sequence of the route; without the ORDER BY
// Oracle may return the states in any order.
inline const QString kTagsMDFePercurso = QStringLiteral(
    "SELECT P.UF \"UFPer_24\", P.ID_MDFE_UF_PERCURSO\n"
    "  FROM TAVRO_FIS.MDFE_UF_PERCURSO P\n"
    " WHERE P.ID_MDFE = :ID_MDFE\n"
    " ORDER BY P.ID_MDFE_UF_PERCURSO");

// One row per IBGE code of the documents' unloading towns; the key is the code.
inline const QString kTagsMunicipioDescarga = QStringLiteral(
    "SELECT C.CODIGO_IBGE \"cMunDescarga_46\",\n"
    "       MIN(C.DESCRICAO) \"xMunDescarga_47\",\n"
    "       C.CODIGO_IBGE CODIGO_MUNICIPIO_IBGE\n"
    "  FROM TAVRO_FIS.MDFE_DOCUMENTO D, TAVRO_FIN.CIDADE C\n"
    " WHERE D.ID_MDFE = :ID_MDFE\n"
    "   AND C.ID_CIDADE = D.MUNICIPIO_DESCARREGAMENTO_ID\n"
    " GROUP BY C.CODIGO_IBGE\n"
    " ORDER BY C.CODIGO_IBGE");

// The documents of one kind unloaded in the town: ID_MDFE, CODIGO_MUNICIPIO_IBGE.
#define SQL_MDFE_DOC_TOWN                                           \
  "  FROM TAVRO_FIS.MDFE_DOCUMENTO D, TAVRO_FIN.CIDADE C%1\n"       \
  " WHERE D.ID_MDFE = :ID_MDFE\n"                                   \
  "   AND D.MODELO_TIPO = %2\n"                                     \
  "   AND C.ID_CIDADE = D.MUNICIPIO_DESCARREGAMENTO_ID\n"           \
  "   AND C.CODIGO_IBGE = :CODIGO_MUNICIPIO_IBGE%3\n"               \
  " ORDER BY D.ID_MDFE_DOCUMENTO"

// Kind 1. The placeholders take an extra table (%1), the kind (%2) and an extra join (%3). Because
// %3 directly follows the :CODIGO_MUNICIPIO_IBGE parameter, its text has to begin with a line
// break, otherwise it would run into the parameter's name. The outer join keeps a document that
// has no CTE row; NVL then falls back from the linked record's access key to the one stored on the
// document itself. An added table must not reuse the aliases D and C, and a literal percent sign
// followed by a digit would be taken as a placeholder.
inline const QString kTagsMDFeCTe =
    QStringLiteral("SELECT NVL(T.CHAVE_ACESSO, D.CHAVE_ACESSO) \"chCTe_49\", D.ID_MDFE_DOCUMENTO\n" SQL_MDFE_DOC_TOWN)
        .arg(QStringLiteral(", TAVRO_FIS.CTE T"), QStringLiteral("1"), QStringLiteral("\n   AND T.ID_CTE(+) = D.ID_CTE"));
// Kind 2 is described entirely by the document row, so the table and join placeholders are filled
// with empty strings. The 0 before the point in the number format forces a leading digit and the
// two after it force the decimals: 0.5 becomes 0.50 and 1234.5 becomes 1234.50. The point in the
// mask is literal, so the session's decimal separator does not alter it.
inline const QString kTagsMDFeCT =
    QStringLiteral("SELECT D.NUMERO \"nCT_52\", D.SERIE \"serie_53\", TO_CHAR(D.DATA_EMISSAO, 'YYYY-MM-DD') \"dEmi_55\",\n"
                   "       TO_CHAR(D.VALOR, 'FM999999999990.00') \"vCarga_56\", D.ID_MDFE_DOCUMENTO\n" SQL_MDFE_DOC_TOWN)
        .arg(QString(), QStringLiteral("2"), QString());
// Kind 3, built like the CT-e query: the linked invoice's key wins, and the document's own key is
// used when no invoice row is joined. The contingency key is given only for FORMA_EMISSAO 5; with
// another value, or with no invoice row at all, DECODE ends in its NULL default and the field is
// left out.
inline const QString kTagsMDFeNFe =
    QStringLiteral("SELECT NVL(N.CHAVE_ACESSO, D.CHAVE_ACESSO) \"chNFe_58\",\n"
                   "       DECODE(N.FORMA_EMISSAO, 5, N.CHAVE_ACESSO_CONTINGENCIA, NULL) \"SegCodBarra_59\",\n"
                   "       D.ID_MDFE_DOCUMENTO\n" SQL_MDFE_DOC_TOWN)
        .arg(QStringLiteral(", TAVRO_NFE.NOTA_FISCAL N"), QStringLiteral("3"),
             QStringLiteral("\n   AND N.ID_NOTA_FISCAL(+) = D.ID_NOTA_FISCAL"));
// Kind 4, again without an extra table. The state comes from C, the town joined by the shared
// text, so it is the state of the unloading town and not one stored on the document. The macro is
// undefined right after this query because macros ignore the namespace and would leak into every
// including file; another document query has to be placed above that #undef.
inline const QString kTagsMDFeNF =
    QStringLiteral("SELECT D.CNPJ_EMITENTE \"CNPJ_61\", C.UF \"UF_62\", D.NUMERO \"nNF_63\", D.SERIE \"serie_64\",\n"
                   "       TO_CHAR(D.DATA_EMISSAO, 'YYYY-MM-DD') \"dEmi_65\", TO_CHAR(D.VALOR, 'FM999999999990.00') \"vNF_66\",\n"
                   "       D.PIN_SUFRAMA \"PIN_67\", D.ID_MDFE_DOCUMENTO\n" SQL_MDFE_DOC_TOWN)
        .arg(QString(), QStringLiteral("4"), QString());
#undef SQL_MDFE_DOC_TOWN

// One row per seal in id order. There is no filter on the number, so a seal stored without one
// still yields a row, with only its key set.
inline const QString kTagsMDFeLacre = QStringLiteral(
    "SELECT L.NUMERO_LACRE \"nLacre_77\", L.ID_MDFE_LACRE\n"
    "  FROM TAVRO_FIS.MDFE_LACRE L\n"
    " WHERE L.ID_MDFE = :ID_MDFE\n"
    " ORDER BY L.ID_MDFE_LACRE");

// The tractor and its owner when it is another's (NT_2021_001: the vehicle combination).
inline const QString kTagsMDFeModalRodoviario = QStringLiteral(
    "SELECT LPAD(M.RNTRC, 8, '0') \"RNTRC_rodo_2\",\n"
    "       M.VEICULO1_CODIGO \"cInt_rodo_5\",\n"
    "       M.VEICULO1_PLACA \"placa_rodo_6\",\n"
    "       M.VEICULO1_TARA \"tara_rodo_7\",\n"
    "       M.VEICULO1_CAPACIDADE_KG \"capKG_rodo_8\",\n"
    "       M.VEICULO1_CAPACIDADE_M3 \"capM3_rodo_9\",\n"
    "       CASE WHEN NVL(M.VEICULO1_OUTRO_PROPRIETARIO, 0) <> 0 AND M.VEICULO1_PROPRIETARIO_TIPO_PESSOA = 'F'\n"
    "            THEN M.VEICULO1_PROPRIETARIO_CPF_CNPJ END \"CPF_rodo_28\",\n"
    "       CASE WHEN NVL(M.VEICULO1_OUTRO_PROPRIETARIO, 0) <> 0 AND M.VEICULO1_PROPRIETARIO_TIPO_PESSOA = 'J'\n"
    "            THEN M.VEICULO1_PROPRIETARIO_CPF_CNPJ END \"CNPJ_rodo_29\",\n"
    "       CASE WHEN NVL(M.VEICULO1_OUTRO_PROPRIETARIO, 0) <> 0 THEN LPAD(M.VEICULO1_PROPRIETARIO_RNTRC, 8, '0') END \"RNTRC_rodo_11\",\n"
    "       CASE WHEN NVL(M.VEICULO1_OUTRO_PROPRIETARIO, 0) <> 0 THEN M.VEICULO1_PROPRIETARIO_NOME END \"xNome_rodo_30\",\n"
    "       CASE WHEN NVL(M.VEICULO1_OUTRO_PROPRIETARIO, 0) <> 0 THEN M.VEICULO1_PROPRIETARIO_IE END \"IE_rodo_31\",\n"
    "       CASE WHEN NVL(M.VEICULO1_OUTRO_PROPRIETARIO, 0) <> 0 THEN M.VEICULO1_PROPRIETARIO_UF END \"UF_rodo_32\",\n"
    "       CASE WHEN NVL(M.VEICULO1_OUTRO_PROPRIETARIO, 0) <> 0 THEN '2' END \"tpProp_33\",\n"
    "       M.VEICULO1_TIPO_RODADO \"tpRod_rodo_34\",\n"
    "       M.VEICULO1_TIPO_CARROCERIA \"tpCar_rodo_35\",\n"
    "       M.VEICULO1_UF \"UF_rodo_36\",\n"
    "       CASE WHEN :NT_2021_001 = 1 THEN\n"
    "         (SELECT LPAD(MAX(V.COMBINACAO_VEICULAR), 2, '0') FROM TAVRO_FIS.MDFE_VALE_PEDAGIO V WHERE V.ID_MDFE = M.ID_MDFE)\n"
    "       END \"CATEGCOMBVEIC_RODO_213\",\n"
    "       M.ID_MDFE\n"
    "  FROM TAVRO_FIS.V_MDFE M\n"
    " WHERE M.ID_MDFE = :ID_MDFE");

// A row counts only when both the registration and the CNPJ are present. kTagsMDFeContratante
// repeats this same pair of tests to decide whether a CIOT exists, so changing one side alone
// could send both groups or neither. LPAD fills to 12 characters, turning 123 into 000000000123,
// and it also cuts a longer value down to its first 12.
inline const QString kTagsMDFeCiotRodoviario = QStringLiteral(
    "SELECT LPAD(C.REGISTRO_CIOT, 12, '0') \"CIOT_rodo_3\", C.CNPJ \"CNPJ_rodo_161\", C.ID_MDFE_CIOT\n"
    "  FROM TAVRO_FIS.MDFE_CIOT C\n"
    " WHERE C.ID_MDFE = :ID_MDFE\n"
    "   AND C.REGISTRO_CIOT IS NOT NULL\n"
    "   AND C.CNPJ IS NOT NULL\n"
    " ORDER BY C.ID_MDFE_CIOT");

// One row per driver in id order. M is the driver table here, not the manifest view as in the
// header and tractor queries. The CPF is passed on as stored, without padding or stripping.
inline const QString kTagsMDFeCondutor = QStringLiteral(
    "SELECT M.NOME \"xNome_rodo_13\", M.CPF \"CPF_rodo_14\", M.ID_MDFE_MOTORISTA\n"
    "  FROM TAVRO_FIS.MDFE_MOTORISTA M\n"
    " WHERE M.ID_MDFE = :ID_MDFE\n"
    " ORDER BY M.ID_MDFE_MOTORISTA");

// Vehicles 2, 3 and 4 whose code is set; owner fields only for another's.
inline const QString kTagsMDFeReboque = QStringLiteral(
    "SELECT V.CODIGO \"cInt_rodo_16\",\n"
    "       V.PLACA \"placa_rodo_17\",\n"
    "       V.TARA \"tara_rodo_18\",\n"
    "       V.CAPACIDADE_KG \"capKG_rodo_19\",\n"
    "       V.CAPACIDADE_M3 \"capM3_rodo_20\",\n"
    "       CASE WHEN NVL(V.OUTRO_PROPRIETARIO, 0) <> 0 AND V.PROPRIETARIO_TIPO_PESSOA = 'F' THEN V.PROPRIETARIO_CPF_CNPJ END \"CPF_rodo_37\",\n"
    "       CASE WHEN NVL(V.OUTRO_PROPRIETARIO, 0) <> 0 AND V.PROPRIETARIO_TIPO_PESSOA = 'J' THEN V.PROPRIETARIO_CPF_CNPJ END \"CNPJ_rodo_38\",\n"
    "       CASE WHEN NVL(V.OUTRO_PROPRIETARIO, 0) <> 0 THEN LPAD(V.PROPRIETARIO_RNTRC, 8, '0') END \"RNTRC_rodo_22\",\n"
    "       CASE WHEN NVL(V.OUTRO_PROPRIETARIO, 0) <> 0 THEN V.PROPRIETARIO_NOME END \"xNome_rodo_39\",\n"
    "       CASE WHEN NVL(V.OUTRO_PROPRIETARIO, 0) <> 0 THEN V.PROPRIETARIO_IE END \"IE_rodo_40\",\n"
    "       CASE WHEN NVL(V.OUTRO_PROPRIETARIO, 0) <> 0 THEN V.PROPRIETARIO_UF END \"UF_rodo_41\",\n"
    "       CASE WHEN NVL(V.OUTRO_PROPRIETARIO, 0) <> 0 THEN '2' END \"tpProp_42\",\n"
    "       V.TIPO_CARROCERIA \"tpCar_rodo_43\",\n"
    "       V.UF \"UF_rodo_44\",\n"
    "       V.ORDEM\n"
    "  FROM TAVRO_FIS.MDFE_VEICULO V\n"
    " WHERE V.ID_MDFE = :ID_MDFE\n"
    "   AND V.ORDEM IN (2, 3, 4)\n"
    "   AND V.CODIGO IS NOT NULL\n"
    " ORDER BY V.ORDEM");

// These rows matter beyond their own group. The mere presence of one, however incomplete, makes
// kTagsMDFeContratante return nothing, and the tractor query takes its vehicle combination from
// the highest COMBINACAO_VEICULAR among them, since it can give only one value per manifest. The
// amount's mask has nine integer digits; Oracle returns # signs for a number that does not fit.
inline const QString kTagsMDFeValePedagio = QStringLiteral(
    "SELECT V.CNPJ_FORNECEDOR \"CNPJForn_rodo_25\",\n"
    "       V.CNPJ_PAGADOR \"CNPJPg_rodo_26\",\n"
    "       V.NUMERO_COMPRA \"nCompra_rodo_27\",\n"
    "       TO_CHAR(V.VALOR, 'fm999999990.00') \"vValePed_rodo_71\",\n"
    "       CASE WHEN :NT_2021_001 = 1 THEN V.TIPO END \"tpValePed_rodo_212\",\n"
    "       V.ID_MDFE_VALE_PEDAGIO\n"
    "  FROM TAVRO_FIS.MDFE_VALE_PEDAGIO V\n"
    " WHERE V.ID_MDFE = :ID_MDFE\n"
    " ORDER BY V.ID_MDFE_VALE_PEDAGIO");

// Only a manifest with neither a CIOT (registration and CNPJ) nor a toll voucher.
inline const QString kTagsMDFeContratante = QStringLiteral(
    "SELECT C.CPF \"CPF_rodo_172\",\n"
    "       C.CNPJ \"CNPJ_rodo_173\",\n"
    "       C.NOME \"xNome_210\",\n"
    "       C.ID_ESTRANGEIRO \"idEstrangeiro_211\",\n"
    "       CASE WHEN :NT_2022_001 = 1 THEN C.NUMERO_CONTRATO END \"NroContrato_219\",\n"
    "       CASE WHEN :NT_2022_001 = 1 THEN TO_CHAR(C.VALOR_CONTRATO_GLOBAL, 'FM999999999990.00') END \"vContratoGlobal_220\",\n"
    "       C.ID_MDFE_CONTRATANTE\n"
    "  FROM TAVRO_FIS.MDFE_CONTRATANTE C\n"
    " WHERE C.ID_MDFE = :ID_MDFE\n"
    "   AND NOT EXISTS (SELECT 1 FROM TAVRO_FIS.MDFE_CIOT I\n"
    "                    WHERE I.ID_MDFE = C.ID_MDFE AND I.REGISTRO_CIOT IS NOT NULL AND I.CNPJ IS NOT NULL)\n"
    "   AND NOT EXISTS (SELECT 1 FROM TAVRO_FIS.MDFE_VALE_PEDAGIO V WHERE V.ID_MDFE = C.ID_MDFE)\n"
    " ORDER BY C.ID_MDFE_CONTRATANTE");

// DECODE folds two stored codes into others: 4 becomes 1 and 5 becomes 2, while the rest pass
// through unchanged, so 1 stays 1 and null stays null. The id in the last column is the value that
// kTagsMDFeAverbacao expects as :ID_MDFE_SEGURO, which means one run of that query for each row
// returned here.
inline const QString kTagsMDFeSeguro = QStringLiteral(
    "SELECT DECODE(S.RESPONSAVEL_SEGURO, 4, 1, 5, 2, S.RESPONSAVEL_SEGURO) \"respSeg_153\",\n"
    "       S.CNPJ_RESPONSAVEL \"CNPJ_154\",\n"
    "       S.NOME_SEGURADORA \"xSeg_156\",\n"
    "       S.CNPJ_SEGURADORA \"CNPJ_157\",\n"
    "       S.NUMERO_APOLICE \"nApol_158\",\n"
    "       S.ID_MDFE_SEGURO\n"
    "  FROM TAVRO_FIS.MDFE_SEGURO S\n"
    " WHERE S.ID_MDFE = :ID_MDFE\n"
    " ORDER BY S.ID_MDFE_SEGURO");

// Selected by insurance, not by manifest, so it depends on a current row of kTagsMDFeSeguro.
// Entries without a number are dropped, because the number is the only field written and such a
// row would carry nothing but its key.
inline const QString kTagsMDFeAverbacao = QStringLiteral(
    "SELECT A.NUMERO_AVERBACAO \"nAver_159\", A.ID_MDFE_SEGURO_AVERBACAO\n"
    "  FROM TAVRO_FIS.MDFE_SEGURO_AVERBACAO A\n"
    " WHERE A.ID_MDFE_SEGURO = :ID_MDFE_SEGURO\n"
    "   AND A.NUMERO_AVERBACAO IS NOT NULL\n"
    " ORDER BY A.ID_MDFE_SEGURO_AVERBACAO");

// A PIX key under note 2021.001 leaves bank, agency and IPEF out.
inline const QString kTagsMDFeInfPag = QStringLiteral(
    "SELECT E.NOME \"xnome_185\",\n"
    "       CASE WHEN E.TIPO_ENTIDADE = 'F' THEN E.CPF_CNPJ END \"CPF_186\",\n"
    "       CASE WHEN E.TIPO_ENTIDADE = 'J' THEN E.CPF_CNPJ END \"CNPJ_187\",\n"
    "       CASE WHEN E.TIPO_ENTIDADE = 'E' THEN E.CPF_CNPJ END \"idEstrangeiro_188\",\n"
    "       TO_CHAR(NVL(P.VALOR_CONTRATO, 0), 'FM99999999990.00') \"vContrato_189\",\n"
    "       CASE WHEN :NT_2021_001 = 1 AND P.TRANSPORTE_ALTO_DESEMPENHO = 1 THEN '1' END \"indAltoDesemp_214\",\n"
    "       P.TIPO_PAGAMENTO \"indPag_190\",\n"
    "       CASE WHEN :NT_2021_001 = 1 THEN P.CHAVE_PIX END \"PIX_215\",\n"
    "       CASE WHEN :NT_2021_001 = 1 AND P.CHAVE_PIX IS NOT NULL THEN NULL ELSE LPAD(P.CODIGO_BANCO, 3, '0') END \"codBanco_191\",\n"
    "       CASE WHEN :NT_2021_001 = 1 AND P.CHAVE_PIX IS NOT NULL THEN NULL ELSE P.CODIGO_AGENCIA || P.DIGITO_AGENCIA END \"codAgencia_192\",\n"
    "       CASE WHEN :NT_2021_001 = 1 AND P.CHAVE_PIX IS NOT NULL THEN NULL ELSE P.CNPJ_EPEF END \"CNPJIPEF_193\",\n"
    "       CASE WHEN :NT_2021_002 = 1 AND P.TIPO_PAGAMENTO = 1 THEN TO_CHAR(NVL(P.VALOR_ADIANTAMENTO, 0), 'FM99999999990.00') END \"vAdiant_216\",\n"
    "       CASE WHEN :NT_2022_001 = 1 AND P.PERMITE_ANTECIPAR_ADIANTAMENTO > 0 THEN TO_CHAR(P.PERMITE_ANTECIPAR_ADIANTAMENTO) END \"indAntecipaAdiant_217\",\n"
    "       CASE WHEN :NT_2022_001 = 1 THEN TO_CHAR(NVL(P.ANTECIPACAO_PARCELA, 0)) END \"tpAntecip_218\",\n"
    "       P.ID_MDFE_PAGAMENTO_FRETE\n"
    "  FROM TAVRO_FIS.MDFE_PAGAMENTO_FRETE P, TAVRO_VEN.ENTIDADE E\n"
    " WHERE P.ID_MDFE = :ID_MDFE\n"
    "   AND E.ID_ENTIDADE(+) = P.ID_RESPONSAVEL_PAGAMENTO\n"
    " ORDER BY P.ID_MDFE_PAGAMENTO_FRETE");

// Components belong to a freight payment and hold no manifest id in this query, so the payment
// table is joined purely to reach :ID_MDFE. The type view is outer joined: a component whose type
// is not found there keeps its code and value and loses only the description. Type 1 is written as
// 01, and the description is cut to 60 characters.
inline const QString kTagsMDFeComp = QStringLiteral(
    "SELECT LPAD(C.TIPO_COMPONENTE, 2, '0') \"tpComp_194\",\n"
    "       TO_CHAR(C.VALOR, 'FM99999999990.00') \"vComp_195\",\n"
    "       SUBSTR(T.DESCRICAO, 1, 60) \"xComp_196\",\n"
    "       C.ID_MDFE_COMPONENTES_PAG_FRETE\n"
    "  FROM TAVRO_FIS.MDFE_COMPONENTES_PAG_FRETE C, TAVRO_FIS.MDFE_PAGAMENTO_FRETE P, TAVRO_FIS.V_TIPO_COMPONENTE_FRETE T\n"
    " WHERE P.ID_MDFE = :ID_MDFE\n"
    "   AND C.ID_MDFE_PAGAMENTO_FRETE = P.ID_MDFE_PAGAMENTO_FRETE\n"
    "   AND T.CODIGO(+) = C.TIPO_COMPONENTE\n"
    " ORDER BY C.ID_MDFE_COMPONENTES_PAG_FRETE");

// Installment numbers are computed, not stored: due dates of 10 May and 10 April give 001 to April
// and 002 to May, and adding an earlier date renumbers the rest. The id breaks ties between equal
// dates, so repeated runs give the same numbers. The window's order and the final ORDER BY must
// stay the same, or the numbers would come out of sequence. Only payments with TIPO_PAGAMENTO 1
// have their installments listed, the same value that lets kTagsMDFeInfPag give the advance
// amount.
inline const QString kTagsMDFeInfPrazo = QStringLiteral(
    "SELECT LPAD(ROW_NUMBER() OVER (ORDER BY Z.DATA_VENCIMENTO, Z.ID_MDFE_PAGAMENTO_PRAZO), 3, '0') \"nParcela_197\",\n"
    "       TO_CHAR(Z.DATA_VENCIMENTO, 'YYYY-MM-DD') \"dVenc_198\",\n"
    "       TO_CHAR(Z.VALOR, 'FM99999999990.00') \"vParcela_199\",\n"
    "       Z.ID_MDFE_PAGAMENTO_PRAZO\n"
    "  FROM TAVRO_FIS.MDFE_PAGAMENTO_PRAZO Z, TAVRO_FIS.MDFE_PAGAMENTO_FRETE P\n"
    " WHERE P.ID_MDFE = :ID_MDFE\n"
    "   AND P.TIPO_PAGAMENTO = 1\n"
    "   AND Z.ID_MDFE_PAGAMENTO_FRETE = P.ID_MDFE_PAGAMENTO_FRETE\n"
    " ORDER BY Z.DATA_VENCIMENTO, Z.ID_MDFE_PAGAMENTO_PRAZO");

}  // namespace sqlmdfe
