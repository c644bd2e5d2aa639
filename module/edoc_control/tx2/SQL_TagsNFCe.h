/*
 * Assembles Oracle SELECT texts in C++ from lists that pair a column name with an SQL expression,
 * so the choice between a value and NULL is made by the database, row by row. The header and
 * totals queries read one coupon, tagsNFCeItem its items and kParteNFCe its payments. Shared
 * fragments such as kSemDestinatario name table aliases (C, E, D, PR, P), so they fit only a query
 * whose FROM declares the same aliases. Two binds carry earlier answers: :PEXISTECST900 must be
 * known before the totals run, and :ENVIOU_B25C before the payment and intermediary queries.
 */
#pragma once
// The Oracle SQL of the coupon's tag queries, read on the point-of-sale connection: each column
// is named after the layout's field id, the last column of each query is the coupon id. Every
// value is a bound parameter.
#include <string>
#include <vector>

#include <QString>

#include "module/edoc_control/tx2/SQL_TagsNFe.h"

namespace edoc::sqlnfce {

using sqlnfe::TColunaSQL;

// Amounts with 2 decimals, quantities and unit values with 4, as the database formats them.
inline std::string v2(const std::string& x) { return "TAVRO_PDV.FORMAT_VALOR_NFCE(" + x + ", 2)"; }
inline std::string v4(const std::string& x) { return "TAVRO_PDV.FORMAT_VALOR_NFCE(" + x + ", 4)"; }
// Without an ELSE the CASE gives NULL when the condition is false or unknown, which is how a
// column is left empty. The condition is pasted in bare: a top-level OR is fine here, but a caller
// that puts NOT or AND next to a compound fragment needs that fragment already in parentheses.
inline std::string quando(const std::string& cond, const std::string& x) {
  return "CASE WHEN " + cond + " THEN " + x + " END";
}

// In force for the coupon's company, model and environment: after 01/01/2021 and reached.
inline std::string vigente(const char* nota, const char* versao) {
  // The note number goes in as a quoted text and the version as a bare SQL number, so versao must
  // be a valid numeric literal such as 1.10.
  const std::string d = std::string("TAVRO_PDV.DATAVIGENCIANOTATECNICA('") + nota + "', :EMPRESA, :MODELO_DOC, " +
                        versao + ", :AMBIENTE)";
  // Both comparisons are needed: a date still ahead of SYSDATE fails the second, and a date of
  // exactly 01/01/2021 at midnight fails the first because it is strict. A null date makes the
  // test unknown, which a CASE treats as not in force.
  return "(" + d + " > TO_DATE('01/01/2021', 'DD/MM/YYYY') AND " + d + " <= SYSDATE)";
}

// Passes the list on to the NF-e builder so that both documents form their SELECT the same way.
// The calls in this header leave versao3 at false and give each column an empty third text; the
// item query makes its version choice while filling its list instead.
inline std::string selecionar(const std::vector<TColunaSQL>& colunas, bool versao3 = false) {
  return sqlnfe::selecionar(colunas, versao3);
}

// ------------------------------------------------------------------ CST 900
inline const QString kExisteCST900 = QStringLiteral(
    "SELECT MAX(I.ID_CUPOM) EXISTE FROM TAVRO_PDV.CUPOM_ITEM I\n"
    " WHERE I.ID_CUPOM = :P_ID_CUPOM AND I.CST_ICMS = '900'");

// ------------------------------------------------------------------ header
inline const std::string kNFCe = "(:PTIPO_ENVIO = 'NFCE')";
// NFC-e, or an NF-e of the layouts with date and time.
inline const std::string kComHora = "(" + kNFCe + " OR :PVERSAO_XML_NFE IN ('3.10', '4.00'))";
// DECODE sends 'NFE' to the NF-e version and any other kind to the coupon's version. The result is
// null when the chosen bind is null, so users compare it through NVL.
inline const std::string kVersaoTipo = "DECODE(:PTIPO_ENVIO, 'NFE', :PVERSAO_XML_NFE, :PVERSAO_XML)";
// The anonymous consumer: a CPF of eleven zeros.
inline const std::string kAnonimo = "(NVL(TAVRO_PDV.SO_NUMERO(C.CPF), 'X') = '00000000000')";
// The anonymous CPF wins even when a client is set: client 12 with eleven zeros as CPF still
// counts as no recipient. A CPF without a client does count as a recipient, though one with no
// register row to take an address from.
inline const std::string kSemDestinatario = "(" + kAnonimo + " OR (C.CODIGO_CLIENTE IS NULL AND C.CPF IS NULL))";
// D is outer joined, so its UF is null when there is no client. NVL turns that into a plain false;
// without it NOT of this test would be unknown and the columns that negate it would come out
// empty.
inline const std::string kEstrangeiro = "(NVL(D.UF, ' ') = 'EX')";
// The document typed on the coupon goes before the one in the client's register. Its length then
// decides the field: 14 digits fill CNPJ_E02, 11 fill CPF_E03, and another length fills neither.
inline const std::string kDocDest = "TAVRO_PDV.SO_NUMERO(NVL(C.CPF, D.CPF_CNPJ))";
// The IBGE code of the company's city, found through its CEP (the registered city without one).
inline const std::string kIbge =
    "(SELECT TO_CHAR(CI.CODIGO_IBGE) FROM TAVRO_FIN.CIDADE CI\n"
    "   WHERE CI.ID_CIDADE = NVL((SELECT MAX(X.CODIGO_CIDADE) FROM TAVRO_FIN.CEP X\n"
    "                              WHERE TAVRO_PDV.SO_NUMERO(X.CEP) = TAVRO_PDV.SO_NUMERO(E.CEP)), E.ID_CIDADE))";
// Uses the same lookup as kIbge, and the two must change together or the city name and its code
// could point to different cities. MAX returns one row holding NULL when the CEP is not found,
// which lets NVL fall back to the registered city; with several rows for a CEP the highest city
// code wins.
inline const std::string kCidade =
    "(SELECT CI.DESCRICAO FROM TAVRO_FIN.CIDADE CI\n"
    "   WHERE CI.ID_CIDADE = NVL((SELECT MAX(X.CODIGO_CIDADE) FROM TAVRO_FIN.CEP X\n"
    "                              WHERE TAVRO_PDV.SO_NUMERO(X.CEP) = TAVRO_PDV.SO_NUMERO(E.CEP)), E.ID_CIDADE))";
// The nature of the items' operation with the largest total.
inline const std::string kNatureza =
    "(SELECT SUBSTR(N.CODIGO_NATUREZA || ' ' || N.NATUREZA_OPERACAO, 1, 60) FROM\n"
    "   (SELECT I.CODIGO_NATUREZA, I.NATUREZA_OPERACAO, SUM(I.VALOR_TOTAL) TOTAL FROM TAVRO_PDV.CUPOM_ITEM I\n"
    "     WHERE I.ID_CUPOM = :P_ID_CUPOM GROUP BY I.CODIGO_NATUREZA, I.NATUREZA_OPERACAO\n"
    "     ORDER BY 3 DESC, 1) N WHERE ROWNUM = 1)";
// The recipient's state registration, exempt values dropped.
inline const std::string kIeDest =
    "CASE WHEN UPPER(NVL(PR.INSCRICAO_ESTADUAL, D.INSCRICAO_ESTADUAL)) LIKE 'ISENT%' THEN NULL\n"
    "     ELSE TAVRO_PDV.SO_NUMERO(NVL(PR.INSCRICAO_ESTADUAL, D.INSCRICAO_ESTADUAL)) END";
// True when the address has to be left out, so the columns use it with NOT. The second half covers
// a coupon with a CPF but no client row: the recipient's document is sent, while the outer-joined
// D has nothing but nulls to offer.
inline const std::string kEndereco = "(" + kSemDestinatario + " OR D.CODIGO_CLIENTE IS NULL)";

// Lists the header columns over the aliases that kTagsNFCe joins. Several pairs depend on opposite
// conditions and have to stay that way: DHEMI_B09 is filled where kComHora holds and DEMI_B09
// where it does not, and the document of the recipient goes to the CNPJ or to the CPF column but
// not to both.
inline const std::vector<TColunaSQL>& colunasCabecalho() {
  // The numeric twin of INDPRES_B25B, kept equal to it so the intermediary test sees the value
  // that is sent. With 1, only the 1.10 branch of indIntermed_b25c can pass, since the list for
  // 1.00 starts at 2; where kComHora fails it is NULL, the IN tests are unknown and no indicator
  // is sent.
  const std::string indPres = quando(kComHora, "1");
  // FONE_C16 pads to 12 digits and drops the first, giving 11: 1234567890 becomes 001234567890 and
  // then 01234567890. For an NF-e, INDIEDEST_E16A falls through in order: no recipient, a foreign
  // one, a CPF holder without a rural CNPJ or a client not marked as ICMS contributor gives '9'. A
  // contributor whose registration reads ISENTO gives '2', because kIeDest turns it into NULL, and
  // one with digits gives '1'. The order of the WHEN branches matters, as the last two assume the
  // earlier cases are gone.
  static const std::vector<TColunaSQL> c = {
      {"ID_A03", ":PTIPO_ENVIO || C.CHAVE_ACESSO", ""},
      {"VERSAO_A02", "CASE WHEN :PTIPO_ENVIO = 'NFE' THEN :PVERSAO_XML_NFE ELSE :PVERSAO_XML END", ""},
      {"CUF_B02", "SUBSTR(" + kIbge + ", 1, 2)", ""},
      {"CNF_B03", "TO_CHAR(NVL(C.SENHA_CHAVE_ACESSO, C.ID_CUPOM))", ""},
      {"NATOP_B04", kNatureza, ""},
      {"INDPAG_B05", quando(":PVERSAO_XML_NFE = '3.10'", "TAVRO_PDV.RETORNA_FORMA_PGTO_NFCE(C.ID_CUPOM)"), ""},
      {"MOD_B06", "DECODE(:PTIPO_ENVIO, 'NFCE', '65', '55')", ""},
      {"SERIE_B07", "CASE WHEN " + kNFCe + " THEN TO_CHAR(C.SERIE) ELSE TO_CHAR(PV.SERIE_NFE) END", ""},
      {"NNF_B08", "CASE WHEN " + kNFCe + " THEN TO_CHAR(C.NUMERO_CUPOM) ELSE TO_CHAR(C.NUMERO_DOCUMENTO) END", ""},
      {"DHEMI_B09", quando(kComHora, "TAVRO_PDV.FORMAT_DATE_NFCE(C.DATA_EMISSAO, C.CODIGO_EMPRESA)"), ""},
      {"DEMI_B09",
       quando("NOT " + kComHora, "TO_CHAR(C.DATA_EMISSAO, 'YYYY-MM-DD') || 'T' || TO_CHAR(C.DATA_EMISSAO, 'HH24:MI:SS')"),
       ""},
      {"TPNF_B11", "'1'", ""},
      {"IDDEST_B11A", "CASE WHEN " + kEstrangeiro + " THEN '3' WHEN D.UF IS NULL OR D.UF = E.UF THEN '1' ELSE '2' END", ""},
      {"CMUNFG_B12", kIbge, ""},
      {"TPIMP_B21", "CASE WHEN " + kNFCe + " THEN '4' ELSE '1' END", ""},
      {"TPEMIS_B22", "C.TIPO_EMISSAO_NFCE", ""},
      {"CDV_B23", "SUBSTR(C.CHAVE_ACESSO, 44, 1)", ""},
      {"TPAMB_B24", "TO_CHAR(P.IDENTIFICACAO_AMBIENTE_NFCE)", ""},
      {"FINNFE_B25", "'1'", ""},
      {"INDFINAL_B25A", quando(kComHora, "'1'"), ""},
      {"INDPRES_B25B", quando(kComHora, "'1'"), ""},
      {"indIntermed_b25c",
       quando("(" + vigente("2020.006", "1.10") + " AND " + indPres + " IN (1, 2, 3, 4, 9)) OR (" +
                  vigente("2020.006", "1.00") + " AND " + indPres + " IN (2, 3, 4, 9))",
              "TO_CHAR(NVL(CP.UTILIZA_INTERMEDIADOR, 0))"),
       ""},
      {"PROCEMI_B26", "'0'", ""},
      {"VERPROC_B27", "'000'", ""},
      {"CNPJ_C02", "LPAD(TAVRO_PDV.SO_NUMERO(E.CGC), 14, '0')", ""},
      {"XNOME_C03", "E.RAZAO_SOCIAL", ""},
      {"XFANT_C04", "E.NOME_FANTASIA", ""},
      {"XLGR_C06", "E.ENDERECO", ""},
      {"NRO_C07", "NVL(E.NUMERO, 'SN')", ""},
      {"XCPL_C08", "E.COMPLEMENTO", ""},
      {"XBAIRRO_C09", "E.BAIRRO", ""},
      {"CMUN_C10", kIbge, ""},
      {"XMUN_C11", kCidade, ""},
      {"UF_C12", "E.UF", ""},
      {"CEP_C13", "TAVRO_PDV.SO_NUMERO(E.CEP)", ""},
      {"CPAIS_C14", "'1058'", ""},
      {"XPAIS_C15", "'BRASIL'", ""},
      {"FONE_C16", "SUBSTR(LPAD(TAVRO_PDV.SO_NUMERO(E.TELEFONE), 12, '0'), 2)", ""},
      {"IE_C17", "TAVRO_PDV.SO_NUMERO(E.INSCRICAO_ESTADUAL)", ""},
      {"CRT_C21", "TO_CHAR(E.REGIME_TRIBUTARIO)", ""},
      // A rural property's CNPJ stands for the client; a foreign client has neither number.
      {"CNPJ_E02",
       "CASE WHEN " + kSemDestinatario + " OR " + kEstrangeiro + " THEN NULL\n"
       "     WHEN PR.CNPJ IS NOT NULL THEN TAVRO_PDV.SO_NUMERO(PR.CNPJ)\n"
       "     WHEN LENGTH(" + kDocDest + ") = 14 THEN " + kDocDest + " END",
       ""},
      {"CPF_E03",
       "CASE WHEN " + kSemDestinatario + " OR " + kEstrangeiro + " OR PR.CNPJ IS NOT NULL THEN NULL\n"
       "     WHEN LENGTH(" + kDocDest + ") = 11 THEN " + kDocDest + " END",
       ""},
      {"XNOME_E04",
       "CASE WHEN " + kSemDestinatario + " THEN NULL\n"
       "     WHEN P.IDENTIFICACAO_AMBIENTE_NFCE = 2 AND " + kNFCe +
           " THEN 'NFC-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL'\n"
           "     WHEN P.IDENTIFICACAO_AMBIENTE_NFCE = 2 THEN 'NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL'\n"
           "     ELSE D.NOME END",
       ""},
      {"XLGR_E06", quando("NOT " + kEndereco, "D.LOGRADOURO"), ""},
      {"NRO_E07", quando("NOT " + kEndereco, "NVL(D.NUMERO, 'SN')"), ""},
      {"XCPL_E08", quando("NOT " + kEndereco, "D.COMPLEMENTO"), ""},
      {"XBAIRRO_E09", quando("NOT " + kEndereco, "D.BAIRRO"), ""},
      {"CMUN_E10", quando("NOT " + kEndereco, "CASE WHEN " + kEstrangeiro + " THEN '9999999' ELSE TO_CHAR(D.CODIGO_MUNICIPIO) END"), ""},
      {"XMUN_E11", quando("NOT " + kEndereco, "CASE WHEN " + kEstrangeiro + " THEN 'EXTERIOR' ELSE D.MUNICIPIO END"), ""},
      {"UF_E12", quando("NOT " + kEndereco, "D.UF"), ""},
      {"CEP_E13", quando("NOT " + kEndereco + " AND NOT " + kEstrangeiro, "TAVRO_PDV.SO_NUMERO(D.CEP)"), ""},
      {"CPAIS_E14", quando("NOT " + kEndereco, "CASE WHEN " + kEstrangeiro + " THEN TO_CHAR(D.CODIGO_PAIS) ELSE '1058' END"), ""},
      {"XPAIS_E15", quando("NOT " + kEndereco, "CASE WHEN " + kEstrangeiro + " THEN D.PAIS ELSE 'BRASIL' END"), ""},
      {"FONE_E16", quando("NOT " + kEndereco, "TAVRO_PDV.SO_NUMERO(D.FONE)"), ""},
      {"IE_E17", quando("NOT " + kNFCe + " AND NOT " + kSemDestinatario + " AND NOT " + kEstrangeiro, kIeDest), ""},
      {"INDIEDEST_E16A",
       "CASE WHEN " + kNFCe + " THEN CASE WHEN :PVERSAO_XML = '3.00' THEN NULL ELSE '9' END\n"
       "     WHEN " + kSemDestinatario + " OR " + kEstrangeiro + " OR (PR.CNPJ IS NULL AND LENGTH(" + kDocDest +
           ") = 11)\n"
           "       OR NVL(D.CONTRIBUINTE_ICMS, 0) = 0 THEN '9'\n"
           "     WHEN " + kIeDest + " IS NULL THEN '2' ELSE '1' END",
       ""},
      {"ISUF_E18", "NULL", ""},
      {"INFCPL_Z03", "C.OBSERVACOES", ""},
      {"VICMSDESON_W04A",
       quando(kNFCe + " AND NVL(:PVERSAO_XML, ' ') <> '3.10'",
              v2("NVL((SELECT SUM(I.VALOR_ICMS_DESONERADO) FROM TAVRO_PDV.CUPOM_ITEM I WHERE I.ID_CUPOM = :P_ID_CUPOM), 0)")),
       ""},
      {"VFCP_W04H", quando("NVL(" + kVersaoTipo + ", ' ') <> '3.10'", "'0.00'"), ""},
      {"CNPJ_ZD02", "P.CNPJ_RESP_TECNICO", ""},
      {"XCONTATO_ZD04", "P.CONTATO_RESP_TECNICO", ""},
      {"EMAIL_ZD05", "P.EMAIL_RESP_TECNICO", ""},
      {"FONE_ZD06", "P.FONE_RESP_TECNICO", ""},
      {"ID_CUPOM", "C.ID_CUPOM", ""},
  };
  return c;
}

// Joins the company as a required row, so a coupon without one yields no header at all. Client,
// rural property, parameters and order category are outer joined and leave their columns null when
// absent. The result is a single row only while each joined table has one row per key; a second
// PARAMETROS row for the company would double the header. :P_ID_CUPOM also occurs inside the
// column expressions, in the nature and exempted ICMS subqueries, not just in the WHERE.
inline const QString& kTagsNFCe() {
  static const QString s = QString::fromStdString(
      selecionar(colunasCabecalho()) +
      "\n  FROM TAVRO_PDV.CUPOM C, TAVRO_FIS.EMPRESA E, TAVRO_PDV.CLIENTE D, TAVRO_PDV.PROPRIEDADE_RURAL PR,\n"
      "       TAVRO_PDV.PARAMETROS P, TAVRO_PDV.PARAMETROS_VENDA PV, TAVRO_PDV.CATEGORIA_PEDIDO CP\n"
      " WHERE C.ID_CUPOM = :P_ID_CUPOM\n"
      "   AND E.CODIGO_EMPRESA = C.CODIGO_EMPRESA\n"
      "   AND D.CODIGO_CLIENTE (+) = C.CODIGO_CLIENTE\n"
      "   AND PR.ID_PROPRIEDADE_RURAL (+) = C.ID_PROPRIEDADE_RURAL\n"
      "   AND P.CODIGO_EMPRESA (+) = C.CODIGO_EMPRESA\n"
      "   AND PV.CODIGO_EMPRESA (+) = C.CODIGO_EMPRESA\n"
      "   AND CP.SEQUENCIAL_CATEGORIA_PEDIDO (+) = C.SEQUENCIAL_CATEGORIA_PEDIDO");
  return s;
}

// ------------------------------------------------------------------ totals
// The CSTs (origin and tax situation, or the simple regime's 900) whose base the total carries.
inline const std::string kCstsBase =
    "('000', '010', '020', '051', '070', '090', '100', '110', '120', '151', '170', '190', '200', '210', '220', '251', "
    "'270', '290', '900')";

// Aggregates the items into one row per coupon. The items are outer joined, so a coupon without
// items still returns a row of zeros instead of nothing. Grouping is by coupon id alone, so a
// column taken from the company has to go through an aggregate, as MAX(E.REGIME_TRIBUTARIO) does.
inline const QString& kTagsNFCeSomaTotais() {
  // NVL makes a null version count as different from 3.10, so NOT v310 stays true and the zero
  // totals of the newer fields are sent.
  const std::string v310 = "(NVL(:PVERSAO_XML_NFE, ' ') = '3.10')";
  // NVL stands outside the SUM because a sum over no values is NULL, not 0. Formatting is applied
  // to the finished sum, so decimals are cut to two once per total and not once per item.
  auto s = [](const std::string& col) { return v2("NVL(SUM(I." + col + "), 0)"); };
  // VBC_W03 first tests the plain sum, then adds up only the listed CSTs: with a '000' item of
  // base 100 and a '060' item of base 50 the test sees 150 and the total is 100. Regime 1 sends
  // '0.00' unless the coupon has a 900 item, and for that :PEXISTECST900 has to be bound as 0; a
  // null makes the comparison unknown and lets the ELSE sum through. VNF_W16 is items less
  // discount plus other amounts: 100 - 10 + 5 gives 95.
  const std::vector<TColunaSQL> c = {
      {"VBC_W03",
       "CASE WHEN NVL(SUM(I.BASE_ICMS), 0) = 0 OR (MAX(E.REGIME_TRIBUTARIO) = 1 AND :PEXISTECST900 = 0) THEN '0.00'\n"
       "     ELSE " + v2("SUM(CASE WHEN I.CST_ICMS IN " + kCstsBase + " THEN NVL(I.BASE_ICMS, 0) ELSE 0 END)") + " END",
       ""},
      {"VICMS_W04", s("VALOR_ICMS"), ""},
      {"VBCST_W05", s("BASE_ICMS_ST"), ""},
      {"VST_W06", s("VALOR_ICMS_ST"), ""},
      {"VFCPST_W06A", quando("NOT " + v310, "'0.00'"), ""},
      {"VFCPSTRET_W06B", quando("NOT " + v310, "'0.00'"), ""},
      {"VPROD_W07", s("VALOR_TOTAL"), ""},
      {"VII_W11", "'0.00'", ""},
      {"VIPI_W12", "'0.00'", ""},
      {"VIPIDEVOL_W12A", quando("NOT " + v310, "'0.00'"), ""},
      {"VPIS_W13", s("VALOR_PIS"), ""},
      {"VCOFINS_W14", s("VALOR_COFINS"), ""},
      {"VOUTRO_W15", s("VALOR_OUTROS"), ""},
      {"VDESC_W10", "CASE WHEN NVL(SUM(I.VALOR_DESCONTO), 0) = 0 THEN '0.00' ELSE " + s("VALOR_DESCONTO") + " END", ""},
      {"VNF_W16", v2("NVL(SUM(I.VALOR_TOTAL), 0) - NVL(SUM(I.VALOR_DESCONTO), 0) + NVL(SUM(I.VALOR_OUTROS), 0)"), ""},
      {"vTotTrib_W16a", s("VALOR_TRIBUTOS"), ""},
      {"vICMSDeson_W04a", s("VALOR_ICMS_DESONERADO"), ""},
      {"VFCP_W04H", quando("NOT " + v310, "'0.00'"), ""},
      {"VFRETE_W08", "'0.00'", ""},
      {"VSEG_W09", "'0.00'", ""},
      {"MODFRETE_X02", "'9'", ""},
      {"ID_CUPOM", "C.ID_CUPOM", ""},
  };
  // The static text is composed on the first call and shared afterwards, which works because
  // nothing in it depends on an argument; the values that vary come in as binds.
  static const QString q = QString::fromStdString(
      selecionar(c) +
      "\n  FROM TAVRO_PDV.CUPOM C, TAVRO_PDV.CUPOM_ITEM I, TAVRO_FIS.EMPRESA E\n"
      " WHERE C.ID_CUPOM = :P_ID_CUPOM\n"
      "   AND I.ID_CUPOM (+) = C.ID_CUPOM\n"
      "   AND E.CODIGO_EMPRESA = C.CODIGO_EMPRESA\n"
      " GROUP BY C.ID_CUPOM");
  return q;
}

// ------------------------------------------------------------------ items
// Two variants by the first digit of the kind's layout version: with "3" a blank EAN and no
// benefit code.
inline QString tagsNFCeItem(bool versao3) {
  // The code has three characters: the first is the origin and the last two the tax situation, so
  // '060' gives '60'.
  const std::string cst = "SUBSTR(I.CST_ICMS, 2, 2)";
  // Regime 1 items carry a CSOSN in the same CST_ICMS column, so this test decides how the code is
  // read: whole into CSOSN_N12A for regime 1, its last two characters into CST_N12 otherwise.
  const std::string simples = "(E.REGIME_TRIBUTARIO = 1)";
  // The regime test must come with the list: the regime 1 code '900' cut to its last two
  // characters is '00', and would otherwise pass as a fully taxed CST. The outer parentheses let
  // callers add AND or OR after it.
  auto cstEm = [&](const char* lista) { return "(NOT " + simples + " AND " + cst + " IN " + lista + ")"; };
  // Opens the ICMS base, rate and value together. Code '900' is compared whole and so passes for
  // regime 1 as well, while a '060' item passes neither half and leaves those columns empty.
  const std::string comIcms = "(" + cstEm("('00', '10', '20', '51', '70', '90')") + " OR I.CST_ICMS = '900')";
  // A CST that allows tax substitution is not enough; without a positive base the mode, base, rate
  // and value are left out together. Regime 1 items do not pass, because cstEm excludes them.
  const std::string comSt = "(" + cstEm("('10', '30', '70', '90')") + " AND NVL(I.BASE_ICMS_ST, 0) > 0)";
  // Guards PREDBC_N14 alone: a null or zero reduction sends no field instead of 0.00.
  const std::string comReducao = "(" + cstEm("('20', '51', '70', '90')") + " AND NVL(I.REDUCAO_BASE_ICMS, 0) > 0)";
  // The exempted value and its reason share this condition, so the reason is not sent for an item
  // whose exempted value is null or zero.
  const std::string deson = "(" + cstEm("('20', '30', '40', '41', '50', '70', '90')") +
                            " AND NVL(I.VALOR_ICMS_DESONERADO, 0) > 0)";
  // CST 01 and 02 are charged by percentage and send base and rate; 03 is charged by quantity and
  // sends quantity and unit rate. Both send the PIS value. For another CST, such as '07', only
  // CST_Q06 is filled.
  const std::string pisAliq = "(I.CST_PIS IN ('01', '02'))", pisQtde = "(I.CST_PIS = '03')";
  // Same split as for PIS, but tested on the item's own COFINS code, since the two codes of an
  // item may differ.
  const std::string cofAliq = "(I.CST_COFINS IN ('01', '02'))", cofQtde = "(I.CST_COFINS = '03')";
  // In environment 2 the fixed text replaces the description of a single item, the one with the
  // lowest SEQUENCIAL_INS. That is also the item numbered 1, because NITEM_H02 counts in the same
  // order. Without a PARAMETROS row the test is unknown and the real description goes out.
  const std::string homolog =
      "(P.IDENTIFICACAO_AMBIENTE_NFCE = 2 AND I.SEQUENCIAL_INS = (SELECT MIN(X.SEQUENCIAL_INS) FROM TAVRO_PDV.CUPOM_ITEM X "
      "WHERE X.ID_CUPOM = :P_ID_CUPOM))";
  // The blank is one space and not an empty text, because Oracle treats an empty text as NULL.
  // CEAN_I03 and cEANTrib_I12 both take this expression and so always agree.
  const std::string ean = versao3 ? "' '" : "I.CODIGO_BARRAS";
  // Only the dots go; the column then pads with zeros on the left to 8 digits, so '101.21.00'
  // becomes '1012100' and then '01012100'. The code '99' is tested first, as padding would turn it
  // into '00000099'.
  const std::string ncm = "REPLACE(I.NCM, '.', '')";
  // NITEM_H02 numbers the rows instead of sending the stored sequence, so gaps disappear:
  // sequences 3, 7 and 8 become items 1, 2 and 3. The commercial and taxable unit, quantity and
  // price read the same item fields. Columns fixed at NULL keep their name in the result without
  // carrying a value.
  const std::vector<TColunaSQL> c = {
      {"NITEM_H02", "TO_CHAR(ROW_NUMBER() OVER (ORDER BY I.SEQUENCIAL_INS))", ""},
      {"CEAN_I03", ean, ""},
      {"CPROD_I02", "I.CODIGO_PRODUTO", ""},
      {"XPROD_I04",
       "CASE WHEN " + homolog + " THEN 'NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL' ELSE I.DESCRICAO END",
       ""},
      {"NCM_I05", "CASE WHEN " + ncm + " = '99' THEN '99' ELSE LPAD(" + ncm + ", 8, '0') END", ""},
      {"CEST_I05c", "LPAD(REPLACE(I.CEST, '.', ''), 7, '0')", ""},
      {"indEscala_I05d", "NULL", ""},
      {"CNPJFab_I05e", "NULL", ""},
      {"cBenef_I05f", versao3 ? "NULL" : "I.CODIGO_BENEFICIO", ""},
      {"EXTIPI_I06", "NULL", ""},
      {"CFOP_I08", "TO_CHAR(I.CFOP)", ""},
      {"UCOM_I09", "I.UNIDADE", ""},
      {"QCOM_I10", v4("I.QUANTIDADE"), ""},
      {"VUNCOM_I10A", v4("I.VALOR_UNITARIO"), ""},
      {"VPROD_I11", v2("I.VALOR_TOTAL"), ""},
      {"cEANTrib_I12", ean, ""},
      {"UTRIB_I13", "I.UNIDADE", ""},
      {"QTRIB_I14", v4("I.QUANTIDADE"), ""},
      {"VUNTRIB_I14A", v4("I.VALOR_UNITARIO"), ""},
      {"ORIG_N11", "TO_CHAR(NVL(I.ORIGEM, 0))", ""},
      {"CST_N12", quando("NOT " + simples, cst), ""},
      {"MODBC_N13", quando(comIcms, "'3'"), ""},
      {"VBC_N15", quando(comIcms, v2("NVL(I.BASE_ICMS, 0)")), ""},
      {"PICMS_N16", quando(comIcms, v2("NVL(I.ALIQUOTA_ICMS, 0)")), ""},
      {"VICMS_N17", quando(comIcms, v2("NVL(I.VALOR_ICMS, 0)")), ""},
      {"vBCFCP_N17a", "NULL", ""},
      {"pFCP_N17b", "NULL", ""},
      {"vFCP_N17c", "NULL", ""},
      {"vBCFCPST_N23a", "NULL", ""},
      {"pFCPST_N23b", "NULL", ""},
      {"vFCPST_N23d", "NULL", ""},
      {"pST_N26a", "NULL", ""},
      {"vICMSSubstituto_N26b", "NULL", ""},
      {"vBCFCPSTRet_N27a", "NULL", ""},
      {"pFCPSTRet_N27b", "NULL", ""},
      {"vFCPSTRet_N27d", "NULL", ""},
      {"vICMSDeson_N28a", quando(deson, v2("I.VALOR_ICMS_DESONERADO")), ""},
      {"MOTDESICMS_N28", quando(deson, "TO_CHAR(I.MOTIVO_DESONERACAO)"), ""},
      {"MODBCST_N18", quando(comSt, "'4'"), ""},
      {"PMVAST_N19", "NULL", ""},
      {"VBCST_N21", quando(comSt, v2("I.BASE_ICMS_ST")), ""},
      {"PICMSST_N22", quando(comSt, v2("NVL(I.ALIQUOTA_ICMS_ST, 0)")), ""},
      {"VICMSST_N23", quando(comSt, v2("NVL(I.VALOR_ICMS_ST, 0)")), ""},
      {"PREDBC_N14", quando(comReducao, v2("I.REDUCAO_BASE_ICMS")), ""},
      {"CSOSN_N12A", quando(simples, "I.CST_ICMS"), ""},
      {"PCREDSN_N29", "NULL", ""},
      {"VCREDICMSSN_N30", "NULL", ""},
      {"CENQ_O06", "NULL", ""},
      {"CST_O09", "NULL", ""},
      {"vBC_O10", "NULL", ""},
      {"pIPI_O13", "NULL", ""},
      {"vIPI_O14", "NULL", ""},
      {"CST_Q06", "I.CST_PIS", ""},
      {"VBC_Q07", quando(pisAliq, v2("NVL(I.BASE_PIS, 0)")), ""},
      {"PPIS_Q08", quando(pisAliq, v2("NVL(I.ALIQUOTA_PIS, 0)")), ""},
      {"VPIS_Q09", quando(pisAliq + " OR " + pisQtde, v2("NVL(I.VALOR_PIS, 0)")), ""},
      {"QBCPROD_Q10", quando(pisQtde, v4("I.QUANTIDADE")), ""},
      {"VALIQPROD_Q11", quando(pisQtde, v4("NVL(I.ALIQUOTA_PIS, 0)")), ""},
      {"CST_S06", "I.CST_COFINS", ""},
      {"VBC_S07", quando(cofAliq, v2("NVL(I.BASE_COFINS, 0)")), ""},
      {"PCOFINS_S08", quando(cofAliq, v2("NVL(I.ALIQUOTA_COFINS, 0)")), ""},
      {"VCOFINS_S11", quando(cofAliq + " OR " + cofQtde, v2("NVL(I.VALOR_COFINS, 0)")), ""},
      {"QBCPROD_S09", quando(cofQtde, v4("I.QUANTIDADE")), ""},
      {"VALIQPROD_S10", quando(cofQtde, v4("NVL(I.ALIQUOTA_COFINS, 0)")), ""},
      {"VDESC_I17", quando("NVL(I.VALOR_DESCONTO, 0) > 0", v2("I.VALOR_DESCONTO")), ""},
      {"VOUTRO_I17A", quando("NVL(I.VALOR_OUTROS, 0) > 0", v2("I.VALOR_OUTROS")), ""},
      {"INDTOT_I17B", "'1'", ""},
      {"vTotTrib_M02", v2("NVL(I.VALOR_TRIBUTOS, 0)"), ""},
      {"ID_CUPOM", "I.ID_CUPOM", ""},
  };
  // The ORDER BY repeats the order used by ROW_NUMBER, so rows arrive as items 1, 2, 3. The text
  // is composed on each call and returned by value because it depends on versao3; a static here
  // would freeze the variant of the first call.
  return QString::fromStdString(selecionar(c) +
                                "\n  FROM TAVRO_PDV.CUPOM_ITEM I, TAVRO_PDV.CUPOM C, TAVRO_FIS.EMPRESA E, TAVRO_PDV.PARAMETROS P\n"
                                " WHERE I.ID_CUPOM = :P_ID_CUPOM\n"
                                "   AND C.ID_CUPOM = I.ID_CUPOM\n"
                                "   AND E.CODIGO_EMPRESA = C.CODIGO_EMPRESA\n"
                                "   AND P.CODIGO_EMPRESA (+) = C.CODIGO_EMPRESA\n"
                                " ORDER BY I.SEQUENCIAL_INS");
}

// ------------------------------------------------------------------ payments
// The brand of a card by the first name of the authority's table that its text holds, in
// the table's order ("HIPERCARD" is 07 before "HIPER" 17 is tried).
inline std::string bandeira(const std::string& texto) {
  std::string s = "CASE";
  // The brand's code is its position in kBandeiras, counted from 1, so inserting or reordering
  // names there changes the codes that follow.
  int i = 1;
  for (const char* b : sqlnfe::kBandeiras) {
    std::string padrao = b;
    // AMERICAN EXPRESS and DINERS CLUB match with anything between their words.
    if (padrao == "AMERICAN EXPRESS" || padrao == "DINERS CLUB") padrao.replace(padrao.find(' '), 1, "%");
    // A zero is put before positions below 10: 7 gives '07' and 17 gives '17'. CASE stops at the
    // first match, which is what makes the table's order count. The texto expression is repeated
    // in each WHEN, so it should have no bind or subquery that cannot appear many times.
    s += " WHEN UPPER(" + texto + ") LIKE '%" + padrao + "%' THEN '" + (i < 10 ? "0" : "") + std::to_string(i) + "'";
    ++i;
  }
  // A text without a known name, including the single space that stands for a missing one, ends as
  // '99'.
  return s + " ELSE '99' END";
}

// Returns one row per payment of the coupon. Card details come from the terminal operation for
// payments of origin 'T' and from the payment row itself for the others, so each detail is written
// as a CASE on that origin.
inline const QString& kParteNFCe() {
  // Reads one column of the payment's operations in situation 'C' as a scalar subquery. MAX
  // guarantees a single value, where two rows would raise an Oracle error, and gives NULL when
  // there is none.
  auto op = [](const char* col) {
    return std::string("(SELECT MAX(T.") + col +
           ") FROM TAVRO_PDV.TEF_OPERACAO T WHERE T.ID_CUPOM_RECEBIMENTO = R.ID_CUPOM_RECEBIMENTO AND T.SITUACAO = 'C')";
  };
  // A null origin leaves this unknown, so the CASE expressions built on it take the ELSE branch,
  // the manual data. That agrees with the WHERE, which reads a null origin as 'M'.
  const std::string terminal = "(R.ORIGEM = 'T')";
  // Terminal payments, and manual ones whose form is a card (type 3), carry the card's data.
  const std::string cartao = "(" + terminal + " OR NVL(F.TIPO, 0) = 3)";
  const std::string texto = "CASE WHEN " + terminal + " THEN " + op("ADQUIRENTE") + " ELSE R.NOME_ADMINISTRADORA END";
  const std::string cnpjAdq = "CASE WHEN " + terminal + " THEN " + op("CNPJ_ADQUIRENTE") + " ELSE R.CNPJ_ADMINISTRADORA END";
  const std::string aut = "CASE WHEN " + terminal + " THEN " + op("AUTORIZACAO") + " ELSE R.AUTORIZACAO END";
  // Decides whether cash change is part of the payment. With layout 4.00, a stored value of 80 and
  // change of 20 the payment goes out as 100.00 with 20.00 of change; with 3.10 it goes out as
  // 80.00 and the change is read by kTagsNFCeExtra. The same test must guard both columns, or
  // payment less change would no longer give the coupon's share.
  const std::string troco = "(F.CODIGO_FORMA_PGTO_SEFAZ = '01' AND SUBSTR(NVL(:PVERSAO_XML, ' '), 1, 1) <> '3')";
  // tpIntegra_YA04a is '1' for terminal payments, '2' for manual ones of form '03' or '04', and
  // empty for the rest. When the intermediary indicator was sent, CNPJ_YA05 takes the
  // intermediary's number in place of the acquirer's, so :ENVIOU_B25C has to be settled from the
  // header first.
  const std::vector<TColunaSQL> c = {
      {"tPag_YA02", "F.CODIGO_FORMA_PGTO_SEFAZ", ""},
      {"xPag_YA02a", quando("F.CODIGO_FORMA_PGTO_SEFAZ = '99' AND " + vigente("2020.006", "1.20"), "F.DESCRICAO"), ""},
      {"vPag_YA03", v2("R.VALOR + CASE WHEN " + troco + " THEN NVL(R.VALOR_TROCO, 0) ELSE 0 END"), ""},
      {"tpIntegra_YA04a",
       "CASE WHEN " + terminal + " THEN '1' WHEN F.CODIGO_FORMA_PGTO_SEFAZ IN ('03', '04') THEN '2' END", ""},
      {"CNPJ_YA05",
       quando(cartao + " AND " + vigente("2020.006", "1.10"),
              "CASE WHEN :ENVIOU_B25C = '1' THEN :CNPJ_INTERMED ELSE " + cnpjAdq + " END"),
       ""},
      {"tBand_YA06", quando(cartao, bandeira("NVL(" + texto + ", ' ')")), ""},
      {"cAut_YA07", quando(cartao, aut), ""},
      {"vTroco_YA09", quando(troco, v2("NVL(R.VALOR_TROCO, 0)")), ""},
      {"ID_CUPOM", "R.ID_CUPOM", ""},
  };
  // A terminal payment needs an operation in situation 'C' and none in 'X'; a single 'X' row
  // removes the payment even beside a 'C' row. Manual payments skip that check. An origin other
  // than 'T', 'M' or null is dropped, as is a payment whose form is not registered, since that
  // join is not outer.
  static const QString q = QString::fromStdString(
      selecionar(c) +
      "\n  FROM TAVRO_PDV.CUPOM_RECEBIMENTO R, TAVRO_PDV.FORMA_PAGAMENTO F\n"
      " WHERE R.ID_CUPOM = :P_ID_CUPOM\n"
      "   AND F.ID_FORMA_PAGAMENTO = R.ID_FORMA_PAGAMENTO\n"
      "   AND ((" + terminal + " AND EXISTS (SELECT 1 FROM TAVRO_PDV.TEF_OPERACAO T\n"
      "                                WHERE T.ID_CUPOM_RECEBIMENTO = R.ID_CUPOM_RECEBIMENTO AND T.SITUACAO = 'C')\n"
      "         AND NOT EXISTS (SELECT 1 FROM TAVRO_PDV.TEF_OPERACAO T\n"
      "                          WHERE T.ID_CUPOM_RECEBIMENTO = R.ID_CUPOM_RECEBIMENTO AND T.SITUACAO = 'X'))\n"
      "        OR NVL(R.ORIGEM, 'M') = 'M')\n"
      " ORDER BY R.ID_CUPOM_RECEBIMENTO");
  return q;
}

// On the main connection: the intermediary group, filled only when the indicator was sent.
inline const QString kParteYB = QStringLiteral(
    "SELECT CASE WHEN :ENVIOU_B25C = '1' THEN :CNPJ_INTERMED END CNPJ_YB02,\n"
    "       CASE WHEN :ENVIOU_B25C = '1' THEN :ID_PERFIL END \"idCadIntTran_YB03\",\n"
    "       1 FIM\n"
    "  FROM DUAL");

// Layout 3.10: the coupon's change after "SALVAR".
inline const QString kTagsNFCeExtra = QStringLiteral(
    "SELECT TAVRO_PDV.FORMAT_VALOR_NFCE(NVL(C.VALOR_TROCO, 0), 2) \"ValorTroco\", C.ID_CUPOM\n"
    "  FROM TAVRO_PDV.CUPOM C WHERE C.ID_CUPOM = :P_ID_CUPOM");

}  // namespace edoc::sqlnfce
