/*
 * Assembles, as text, the Oracle queries that read an NF-e's header, items, references, billing,
 * export data, observations and payment; nothing here runs them. Small helpers wrap a column in a
 * mask or a condition, the column tables combine those pieces, and duasVersoes joins a table with
 * a FROM/WHERE body into two branches that exclude each other by layout version. The pieces name
 * table aliases (N, E, D, PV, M) and binds directly, so each works only inside a body and a caller
 * that supply them. The longest texts are function statics built on first use, while others are
 * inline constants, some assembled from constants defined above them, so their order in the header
 * matters.
 */
#pragma once
// The Oracle SQL of the NF-e tag queries, shared by every NF-e builder: each column is
// named after the layout's field id, the last column of each query is its key. The
// version branches are written from one column table, so a column differs between them
// only where the layout does.
#include <initializer_list>
#include <string>
#include <vector>

#include <QString>

namespace edoc::sqlnfe {

// One row of a column table: an output name and the SQL that fills it in each branch. Both
// branches of the UNION ALL are written from the same rows, so they keep the same number and order
// of columns, as Oracle requires; the two expressions of a row must also have compatible types.
struct TColunaSQL {
  // Written as a double-quoted alias, so Oracle keeps its upper and lower case and a reader must
  // use this exact spelling. The suffix keeps apart tags that occur in several groups, such as
  // vBC_N15, vBC_O10 and vBC_Q07, which share one select list.
  const char* campo;
  // A complete SQL expression without an alias. Its table aliases must exist in the body that
  // duasVersoes is given along with the table.
  std::string expr;   // branch of the layouts not beginning with "3"
  // An empty string and the text "NULL" mean different things here: "" reuses expr in the
  // version-3 branch, while "NULL" makes that branch return a null column. Leaving a field empty
  // that the 3.x layout does not have would therefore send the later layout's value to it.
  std::string expr3;  // the version-3 branch; empty: the same expression
};

// "FM" masks of the layout's numbers (the point is the decimal separator whatever the NLS).
inline std::string f2(const std::string& x) { return "TO_CHAR(" + x + ", 'FM999999999999990.00')"; }
// Rates, with four decimals and at most five integer digits: 18 gives '18.0000' and 0.5 gives
// '0.5000', the 0 in the mask forcing the leading digit. A value too wide for the mask comes out
// of Oracle as '#' signs rather than as an error, and a null stays null.
inline std::string f4(const std::string& x) { return "TO_CHAR(" + x + ", 'FM99990.0000')"; }
// Quantities, with the same four decimals as f4 but room for more integer digits, so the two are
// not interchangeable: 250000 fits here and would overflow the rate mask.
inline std::string q4(const std::string& x) { return "TO_CHAR(" + x + ", 'FM99999999990.0000')"; }
// Unit prices, with ten decimals, so that quantity times price still reproduces the item's total
// after rounding: 2.5 gives '2.5000000000'.
inline std::string u10(const std::string& x) { return "TO_CHAR(" + x + ", 'FM99999999990.0000000000')"; }
// Null when the value written is "0.00".
inline std::string nz2(const std::string& x) { return "DECODE(" + f2(x) + ", '0.00', NULL, " + f2(x) + ")"; }
// Turns a missing value into '0' and a present zero into '0.00'; the two texts differ, so a
// comparison with one of them does not find the other. Compare nz2, which drops both cases to
// null.
inline std::string zero(const std::string& x) { return "NVL(" + f2(x) + ", '0')"; }
// Removes hyphens, blanks and dots and raises the rest to upper case, as the plates need:
// 'abc-1234' becomes 'ABC1234'. Other characters pass through, and a null stays null.
inline std::string semSinais(const std::string& x) {
  return "UPPER(REPLACE(REPLACE(REPLACE(" + x + ", '-', ''), ' ', ''), '.', ''))";
}
// A date and time with the issuer's state offset (E the company), Brasília's for a state without one.
inline std::string dataHora(const std::string& x) {
  // The null test must come first: Oracle's || treats null as an empty string, so without the
  // DECODE a missing date would leave just the offset, '-03:00'. The NVL surrounds the whole
  // subquery, so it covers both a state without a row and a row without an offset. For 10/05/2024
  // 14:30 and an offset of '-04:00' the text is '2024-05-10T14:30:00-04:00'. The subquery reads
  // E.UF, so the enclosing query must have the company under the alias E.
  return "DECODE(" + x + ", NULL, NULL, TO_CHAR(" + x + ", 'YYYY-MM-DD\"T\"HH24:MI:SS') || "
         "NVL((SELECT S.FUSO_HORARIO FROM TAVRO_MAT.ESTADO S WHERE S.UF = E.UF), '-03:00'))";
}

// A technical note is in force when its date is after 01/01/2021 and not after today.
inline std::string vigente(const char* nota, const char* versao, const std::string& empresa = "N.CODIGO_EMPRESA",
                           const std::string& modelo = ":MODELO_DOC", const std::string& ambiente = ":AMBIENTE") {
  // nota is put between quotes while versao goes in bare, as a numeric literal, so "1.20" must be
  // written with a point. The other arguments are SQL expressions, not values: the defaults need
  // the invoice under the alias N and the binds MODELO_DOC and AMBIENTE. Header columns pass
  // kModeloNota for the model because that query has no MODELO_DOC bind, and the payment columns
  // pass :EMPRESA.
  const std::string d = std::string("TAVRO_PDV.DATAVIGENCIANOTATECNICA('") + nota + "', " + empresa + ", " + modelo +
                        ", " + versao + ", " + ambiente + ")";
  // The function call is written twice, once per limit. When it returns null both comparisons are
  // unknown, so a CASE WHEN built on this takes its ELSE, the same result as a note not in force.
  // The lower limit is strict: a date of exactly 01/01/2021 does not count.
  return "(" + d + " > TO_DATE('01/01/2021', 'DD/MM/YYYY') AND " + d + " <= SYSDATE)";
}

// The layout version of the NF-e's company ("4.00" when not set).
inline const std::string kVersao = "NVL(PV.VERSAO_XML_NFE, '4.00')";
// Needs the document model outer-joined under the alias M: an invoice without a model row then
// counts as model 55 instead of being lost.
inline const std::string kModeloNota = "NVL(M.CODIGO, '55')";

// Writes the select list and nothing after it; the caller adds FROM and WHERE. An empty table
// would leave a bare "SELECT ", so at least one column is expected. Columns come out in table
// order, which matters to any query ordered by position.
inline std::string selecionar(const std::vector<TColunaSQL>& colunas, bool versao3) {
  std::string s = "SELECT ";
  bool primeira = true;
  for (const TColunaSQL& c : colunas) {
    if (!primeira) s += ",\n       ";
    primeira = false;
    // The fallback to expr applies in the version-3 branch alone; the other branch ignores expr3
    // whatever it holds.
    s += (versao3 && !c.expr3.empty()) ? c.expr3 : c.expr;
    s += std::string(" \"") + c.campo + "\"";
  }
  return s;
}

// Both branches: the company's version picks the one that yields rows.
inline QString duasVersoes(const std::vector<TColunaSQL>& colunas, const std::string& corpo,
                           const std::string& ordem = std::string()) {
  // corpo must already contain a WHERE, since the version test is appended to it with AND. kVersao
  // is never null thanks to its NVL, so '<>' and '=' split every row between the branches: '3.10'
  // goes to the second, '4.00' and a company without a version to the first. The body appears
  // twice, and with it each bind, so a caller must bind by name. ORDER BY applies to the whole
  // union, so ordem has to be a column position or an output name, not a table column such as
  // I.NITEM.
  const std::string sql = selecionar(colunas, false) + "\n" + corpo + "\n   AND SUBSTR(" + kVersao + ", 1, 1) <> '3'\n" +
                          "UNION ALL\n" + selecionar(colunas, true) + "\n" + corpo + "\n   AND SUBSTR(" + kVersao +
                          ", 1, 1) = '3'" + (ordem.empty() ? std::string() : "\n ORDER BY " + ordem);
  return QString::fromStdString(sql);
}

// ------------------------------------------------------------------ card brands
// The authority's card-brand table, in code order from "01".
inline constexpr const char* kBandeiras[] = {
    "VISA", "MASTERCARD", "AMERICAN EXPRESS", "SOROCRED", "DINERS CLUB", "ELO", "HIPERCARD",
    "AURA", "CABAL", "ALELO", "BANES CARD", "CALCARD", "CREDZ", "DISCOVER", "GOODCARD",
    "GREENCARD", "HIPER", "JCB", "MAIS", "MAXVAN", "POLICARD", "REDECOMPRAS", "SODEXO",
    "VALECARD", "VEROCHEQUE", "VR", "TICKET"};

// Builds one long DECODE that maps a brand name to its two-digit code by the name's position in
// kBandeiras: the first entry gives '01', the tenth '10'. Inserting or reordering names shifts
// every code after that point, so new ones belong at the end unless the authority's own table
// changes. The column is trimmed and raised to upper case before comparing, so the entries must be
// in upper case without outer blanks to match.
inline std::string codigoBandeiraSQL(const std::string& nome) {
  std::string s = "DECODE(UPPER(TRIM(" + nome + "))";
  int i = 1;
  for (const char* b : kBandeiras) {
    // Each pass adds a search and result pair, with a leading zero below 10; to_string alone would
    // give '1' where the layout has '01'.
    s += std::string(", '") + b + "', '" + (i < 10 ? "0" : "") + std::to_string(i) + "'";
    ++i;
  }
  // The DECODE default: an unknown brand and a null one both give '99', since null matches none of
  // the names.
  return s + ", '99')";
}

// ------------------------------------------------------------------ header
// Parameters: ID_NOTA, EXISTECST900, EXISTECST51, EXISTECSTMONOFASICA, IMPRESSORA_EDOC,
// NAO_ENVIA_TRANSP, AMBIENTE, HASHCSRT.
inline const std::string kCabecalhoCorpo =
    "  FROM TAVRO_NFE.VW_NFE2 V, TAVRO_NFE.NOTA_FISCAL N, TAVRO_NFE.PARAMETROS P, TAVRO_VEN.PARAMETROS PV,\n"
    "       TAVRO_FIS.EMPRESA E, TAVRO_FIN.CIDADE CE, TAVRO_VEN.ENTIDADE D, TAVRO_FIN.CIDADE CD,\n"
    "       TAVRO_VEN.TRANSPORTADORA T, TAVRO_VEN.ENTIDADE TE, TAVRO_FIN.CIDADE CT, TAVRO_VEN.ROMANEIO R,\n"
    "       TAVRO_VEN.ROMANEIO RM, TAVRO_FIS.MODELO_DOCUMENTO_EFD M\n"
    " WHERE V.ID_NOTA = :ID_NOTA\n"
    "   AND V.VISUALIZAR = 1\n"
    "   AND N.ID_NOTA_FISCAL = V.ID_NOTA\n"
    "   AND P.CODIGO_EMPRESA = N.CODIGO_EMPRESA\n"
    "   AND PV.CODIGO_EMPRESA (+) = N.CODIGO_EMPRESA\n"
    "   AND E.CODIGO_EMPRESA = N.CODIGO_EMPRESA\n"
    "   AND CE.ID_CIDADE (+) = E.ID_CIDADE\n"
    "   AND D.ID_ENTIDADE (+) = N.ID_ENTIDADE_DEST\n"
    "   AND CD.ID_CIDADE (+) = D.ID_CIDADE\n"
    "   AND T.SEQUENCIAL_TRANSPORTADORA (+) = N.SEQUENCIAL_TRANSPORTADORA\n"
    "   AND TE.ID_ENTIDADE (+) = T.ID_ENTIDADE\n"
    "   AND CT.ID_CIDADE (+) = TE.ID_CIDADE\n"
    "   AND R.SEQUENCIAL_ROMANEIO (+) = N.SEQUENCIAL_ROMANEIO\n"
    "   AND RM.SEQUENCIAL_ROMANEIO (+) = R.SEQUENCIAL_ROMANEIO_MESTRE\n"
    "   AND M.ID_MODELO_DOCUMENTO_EFD (+) = N.ID_MODELO_DOCUMENTO_EFD";

// The header's column table. The local strings below are pieces of SQL conditions shared by
// several columns, so columns that must appear or vanish together test the same text. They rely on
// the aliases of kCabecalhoCorpo, where the recipient, carrier, cities and transport rows are
// outer-joined; their columns can thus be null, and the conditions are written with that in mind.
// The reference returned points to a static and stays valid.
inline const std::vector<TColunaSQL>& colunasCabecalho() {
  // Documents of the recipient and the carrier as TAVRO.SO_NUMERO returns them. Their length picks
  // the column: 14 fills the CNPJ, a shorter one the CPF. For the recipient, a foreign or missing
  // document gives CNPJ_E02 a single blank instead of null, which differs from the null it has
  // when a CPF is used; a foreign document goes unaltered to idEstrangeiro_E03a.
  const std::string doc = "TAVRO.SO_NUMERO(D.CPF_CNPJ)", tdoc = "TAVRO.SO_NUMERO(TE.CPF_CNPJ)";
  // True when the issuer is identified by a CPF. With no document at all the length is null, and
  // both this test and its NOT are unknown, so neither CNPJ_C02 nor CPF_C02a is filled.
  const std::string pf = "LENGTH(TAVRO.SO_NUMERO(E.CGC)) = 11";
  // Place of destination: 3 abroad, 1 in the issuer's state, 2 in another state. The test for 'EX'
  // comes first, so that no comparison of states is made for a foreign recipient. A recipient with
  // no state fails both comparisons and falls to 2.
  const std::string idDest = "CASE WHEN D.UF = 'EX' THEN 3 WHEN D.UF = E.UF THEN 1 ELSE 2 END";
  // A final consumer without state registration in an interstate operation.
  const std::string fsie = "(NVL(D.CONSUMIDOR_FINAL, 0) = 1 AND NVL(D.INDICADOR_IE, 1) = 9 AND " + idDest + " = 2)";
  // When the header's ICMS base and value are written as '0': an issuer of tax regime 1 with no
  // CST 900 item, or an invoice with single-phase ICMS. The binds are flags compared with exact
  // values, so the caller must pass 0 and 1, not null or an id: an unknown comparison leaves the
  // amounts in place. The text has an OR at its top level and no outer parentheses, which is
  // correct where it is joined by OR; combined with AND it would need them.
  const std::string zeraIcms = "(E.REGIME_TRIBUTARIO = 1 AND :EXISTECST900 = 0) OR :EXISTECSTMONOFASICA = 1";
  const std::string mono = ":EXISTECSTMONOFASICA = 1";
  // The state is compared as well as the city. When either side is missing the result is unknown,
  // which a CASE WHEN treats as not the same city.
  const std::string mesmaCidade = "(D.UF = E.UF AND D.ID_CIDADE = E.ID_CIDADE)";
  // Vehicle and trailer data outside the 3.x layouts: sent within the city in any case, otherwise
  // only if transport data is not suppressed and the goods go abroad or stay in the state. With
  // NAO_ENVIA_TRANSP = 0, a sale from SP to MG has no plate here, while one from SP to another
  // city of SP does.
  const std::string veiculo = "((:NAO_ENVIA_TRANSP = 0 AND (D.UF = 'EX' OR D.UF = E.UF)) OR " + mesmaCidade + ")";
  // The 3.x rule has no state test, so the same SP to MG invoice does carry the plate in that
  // branch. That is why the vehicle columns fill both expressions of their rows.
  const std::string veiculo3 = "(:NAO_ENVIA_TRANSP = 0 OR " + mesmaCidade + ")";
  // Trailer plate from the load sheet, or from its master sheet RM when the load is transhipped.
  // The second trailer is preferred to the first in both cases. UF_X24 looks up the state from
  // this same expression, so plate and state describe the same trailer.
  const std::string reboque =
      "CASE WHEN NVL(R.TRANSBORDO, 0) = 1 THEN NVL(RM.PLACA_REBOQUE2, RM.PLACA_REBOQUE) "
      "ELSE NVL(R.PLACA_REBOQUE2, R.PLACA_REBOQUE) END";
  // No usable carrier: no document and not foreign. Both halves give a definite true or false even
  // when the carrier row is missing (IS NULL, and NVL on the state), which lets the columns use
  // NOT on it without falling into unknown. A foreign carrier without a document therefore still
  // gets its name and address, and an invoice without a carrier gets none.
  const std::string semTransp = "(" + tdoc + " IS NULL AND NVL(TE.UF, ' ') <> 'EX')";
  // The retained value decides for the whole group of ICMS on transport, vServ_X12 to cMunFG_X17.
  // With a null or zero value every one of those columns is null, even if a base or a rate was
  // recorded.
  const std::string transpRet = "NVL(N.VALOR_ICMS_RET_TRANSP, 0) <> 0";
  // Buyer presence: 0 for purposes 2 and 3, and 9 for the others, a null purpose included.
  // indIntermed_b25c tests this value against two lists that both contain 9 and omit 0, so the
  // intermediary indicator is never written for purposes 2 and 3, and otherwise depends on the
  // technical note being in force. Even then it is forced to '0' unless the invoice is outgoing.
  const std::string indPres = "CASE WHEN N.FINALIDADE_EMISSAO IN (2, 3) THEN 0 ELSE 9 END";
  // The identifier and the hash of the technical contact's code share this condition, so they are
  // written as a pair or not at all: the company must send it, the hash must have been supplied
  // and note 2020.005 must be in force. The caller computes the hash beforehand and binds it as
  // HASHCSRT.
  const std::string csrt = "NVL(P.ENVIA_HASH_RESP_TECNICO, 0) = 1 AND :HASHCSRT IS NOT NULL AND " +
                           vigente("2020.005", "1.20", "N.CODIGO_EMPRESA", kModeloNota);
  // A CASE without ELSE, so a false condition and an unknown one both give null, which is how a
  // field is left out of a row. cond is bounded by WHEN and THEN and may contain an OR at its top
  // level.
  auto quando = [](const std::string& cond, const std::string& x) { return "CASE WHEN " + cond + " THEN " + x + " END"; };
  // Too long a code passes as it is, for the builder to refuse naming the document.
  const std::string cnf = "NVL(TO_CHAR(N.SENHA_CHAVE_ACESSO), TO_CHAR(N.ID_NOTA_FISCAL))";
  // Opens a CASE and leaves it open: the caller must append the value and " END". The field is
  // written when its amount is above zero, or for any single-phase invoice even without an amount.
  // With EXISTECSTMONOFASICA = 1 and a null quantity the column is '0.00'; with 0 it is null.
  auto naoMono = [&](const std::string& x) { return "CASE WHEN NVL(" + x + ", 0) > 0 OR " + mono + " THEN "; };
  // Where the 3.x layouts have no field for the poverty fund (FCP), the two expressions divide the
  // tax differently. With VALOR_ICMS 200 and VALOR_FCP 20, vICMS_W04 is '180.00' outside 3.x and
  // '200.00' in 3.x, where vFCP_W04h is null. vST_W06 follows the same rule with both FCP-ST
  // amounts: 100 less 5 and 3 gives '92.00'. When changing one of these amounts, check its
  // companion column and the other branch, or the fund is counted twice or lost.
  static const std::vector<TColunaSQL> c = {
      {"versao_A02", kVersao, ""},
      {"ID_A03", "'NFe' || N.CHAVE_ACESSO", ""},
      {"cUF_B02", "SUBSTR(N.CHAVE_ACESSO, 1, 2)", ""},
      {"cNF_B03", "CASE WHEN LENGTH(" + cnf + ") <= 8 THEN LPAD(" + cnf + ", 8, '0') ELSE " + cnf + " END", ""},
      {"natOp_B04", "N.NATUREZA_OPERACAO", ""},
      {"indPag_B05", "NULL", "TO_CHAR(N.FORMA_PAGAMENTO)"},
      {"mod_B06", kModeloNota, ""},
      {"serie_B07", "N.SERIE", ""},
      {"nNF_B08", "TO_CHAR(N.NUMERO_DOCUMENTO)", ""},
      {"dEmi_B09", "NULL", ""},
      {"dhEmi_B09", dataHora("N.DATA_EMISSAO"), ""},
      {"dSaiEnt_B10", "NULL", ""},
      {"dhSaiEnt_B10", dataHora("N.DATA_SAIDA_ENTRADA"), ""},
      {"hSaiEnt_B10a", "NULL", ""},
      {"tpNF_B11", "TO_CHAR(N.TIPO_DOCUMENTO)", ""},
      {"cMunFG_B12", "TO_CHAR(CE.CODIGO_IBGE)", ""},
      {"tpImp_B21", "'1'", ""},
      {"tpEmis_B22", "TO_CHAR(N.FORMA_EMISSAO)", ""},
      {"cDV_B23", "SUBSTR(N.CHAVE_ACESSO, 44, 1)", ""},
      {"tpAmb_B24", "TO_CHAR(P.IDENTIFICACAO_AMBIENTE_NFE)", ""},
      {"finNFe_B25", "TO_CHAR(N.FINALIDADE_EMISSAO)", ""},
      {"indFinal_B25a",
       "CASE WHEN NVL(D.CONSUMIDOR_FINAL, 0) = 1 OR NVL(N.VALOR_ICMS_INTER_UF_DESTINO, 0) > 0 OR "
       "D.INSCRICAO_ESTADUAL IS NULL OR NVL(D.INDICADOR_IE, 1) IN (9, 2) THEN '1' ELSE '0' END",
       ""},
      {"indPres_B25b", "TO_CHAR(" + indPres + ")", ""},
      {"indIntermed_b25c",
       "CASE WHEN (" + vigente("2020.006", "1.10", "N.CODIGO_EMPRESA", kModeloNota) + " AND " + indPres +
           " IN (1, 2, 3, 4, 9)) OR (" + vigente("2020.006", "1.00", "N.CODIGO_EMPRESA", kModeloNota) + " AND " +
           indPres + " IN (2, 3, 4, 9)) THEN CASE WHEN N.TIPO_DOCUMENTO = 1 THEN TO_CHAR(NVL(N.UTILIZA_INTERMEDIADOR, 0)) "
           "ELSE '0' END END",
       "NULL"},
      {"procEmi_B26", "'0'", ""},
      {"verProc_B27", "P.VERSAO_PROCESSO", ""},
      {"dhCont_B28", dataHora("N.DATA_CONTINGENCIA"), ""},
      {"xJust_B29", "N.JUSTIFICATIVA_CONTINGENCIA", ""},
      {"CNPJ_C02", quando("NOT " + pf, "TAVRO.SO_NUMERO(E.CGC)"), ""},
      {"CPF_C02a", quando(pf, "TAVRO.SO_NUMERO(E.CGC)"), ""},
      {"xNome_C03", "E.RAZAO_SOCIAL", ""},
      {"xFant_C04", "E.NOME_FANTASIA", ""},
      {"xLgr_C06", "E.ENDERECO", ""},
      {"nro_C07", "E.NUMERO", ""},
      {"xCpl_C08", "E.COMPLEMENTO", ""},
      {"xBairro_C09", "E.BAIRRO", ""},
      {"cMun_C10", "TO_CHAR(CE.CODIGO_IBGE)", ""},
      {"xMun_C11", "CE.DESCRICAO", ""},
      {"UF_C12", "E.UF", ""},
      {"CEP_C13", "TAVRO.SO_NUMERO(E.CEP)", ""},
      {"cPais_C14", "'1058'", ""},
      {"xPais_C15", "'BRASIL'", ""},
      {"fone_C16", "TAVRO.SO_NUMERO(E.TELEFONE)", ""},
      {"IE_C17", "TAVRO.SO_NUMERO(E.INSCRICAO_ESTADUAL)", ""},
      {"IEST_C18", "E.INSCRICAO_ESTADUAL_ST", ""},
      {"CRT_C21", "TO_CHAR(E.REGIME_TRIBUTARIO)", ""},
      {"CNPJ_E02",
       "CASE WHEN " + doc + " IS NULL OR D.UF = 'EX' THEN ' ' WHEN LENGTH(" + doc + ") = 14 THEN " + doc + " END", ""},
      {"CPF_E03", quando(doc + " IS NOT NULL AND NVL(D.UF, ' ') <> 'EX' AND LENGTH(" + doc + ") < 14", doc), ""},
      {"idEstrangeiro_E03a", quando("D.UF = 'EX'", "D.CPF_CNPJ"), ""},
      {"xNome_E04",
       "CASE WHEN P.IDENTIFICACAO_AMBIENTE_NFE = 2 THEN 'NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL' "
       "ELSE D.NOME END",
       ""},
      {"indIEDest_E16a", "TO_CHAR(D.INDICADOR_IE)", ""},
      {"xLgr_E06", "D.ENDERECO", ""},
      {"nro_E07", "D.NUMERO", ""},
      {"xCpl_E08", "NULL", ""},
      {"xBairro_E09", "D.BAIRRO", ""},
      {"cMun_E10", "CASE WHEN D.UF = 'EX' THEN '9999999' ELSE TO_CHAR(CD.CODIGO_IBGE) END", ""},
      {"xMun_E11", "CASE WHEN D.UF = 'EX' THEN 'EXTERIOR' ELSE CD.DESCRICAO END", ""},
      {"UF_E12", "D.UF", ""},
      {"CEP_E13", "TAVRO.SO_NUMERO(D.CEP)", ""},
      {"cPais_E14", quando("NVL(D.UF, ' ') <> 'EX'", "'1058'"), ""},
      {"xPais_E15", quando("NVL(D.UF, ' ') <> 'EX'", "'BRASIL'"), ""},
      {"fone_E16", "TAVRO.SO_NUMERO(D.TELEFONE)", ""},
      {"IE_E17",
       "CASE WHEN D.INSCRICAO_ESTADUAL IS NULL OR NVL(D.INDICADOR_IE, 1) IN (9, 2) THEN NULL "
       "ELSE TAVRO.SO_NUMERO(D.INSCRICAO_ESTADUAL) END",
       ""},
      {"ISUF_E18", "TRIM(D.SUFRAMA)", ""},
      {"email_E19", "SUBSTR(TRIM(D.EMAIL), 1, 60)", ""},
      {"vBC_W03", "CASE WHEN N.BASE_ICMS IS NULL OR " + zeraIcms + " THEN '0' ELSE " + f2("N.BASE_ICMS") + " END", ""},
      {"vICMS_W04",
       "CASE WHEN N.VALOR_ICMS IS NULL OR " + zeraIcms + " THEN '0' ELSE " + f2("N.VALOR_ICMS - NVL(N.VALOR_FCP, 0)") +
           " END",
       "CASE WHEN N.VALOR_ICMS IS NULL OR " + zeraIcms + " THEN '0' ELSE " + f2("N.VALOR_ICMS") + " END"},
      {"vICMSDeson_W04a", zero("N.VALOR_ICMS_DESONERADO"), ""},
      {"vBCST_W05", zero("N.BASE_ICMS_ST"), ""},
      {"vST_W06",
       "CASE WHEN NVL(N.VALOR_ICMS_ST, 0) = 0 THEN '0' ELSE " +
           f2("N.VALOR_ICMS_ST - NVL(N.VALOR_FCP_ST, 0) - NVL(N.VALOR_FCP_ST_RETIDO, 0)") + " END",
       zero("N.VALOR_ICMS_ST")},
      {"vFCPST_W06a", "NVL(" + f2("N.VALOR_FCP_ST") + ", '0.00')", "NULL"},
      {"vFCPSTRet_W06b", "NVL(" + f2("N.VALOR_FCP_ST_RETIDO") + ", '0.00')", "NULL"},
      // The totals' quantities are money-shaped in the layout: two decimals.
      {"qBCMono_W06b1", quando(mono, f2("NVL(N.BASE_ICMS, 0)")), ""},
      {"vICMSMono_W06c", quando(mono, f2("NVL(N.VALOR_ICMS, 0)")), ""},
      {"qBCMonoReten_W06c1", naoMono("N.QTD_BC_MONO_RETEN") + f2("NVL(N.QTD_BC_MONO_RETEN, 0)") + " END", ""},
      {"vICMSMonoReten_W06d", naoMono("N.VALOR_ICMS_MONO_RETEN") + f2("NVL(N.VALOR_ICMS_MONO_RETEN, 0)") + " END", ""},
      {"qBCMonoRet_W06d1", naoMono("N.QTD_BC_MONO_RET") + f2("NVL(N.QTD_BC_MONO_RET, 0)") + " END", ""},
      {"vICMSMonoRet_W06e", naoMono("N.VALOR_ICMS_MONO_RET") + f2("NVL(N.VALOR_ICMS_MONO_RET, 0)") + " END", ""},
      {"vProd_W07", zero("N.VALOR_PRODUTOS"), ""},
      {"vFrete_W08", zero("N.VALOR_FRETE"), ""},
      {"vSeg_W09", zero("N.VALOR_SEGURO"), ""},
      {"vDesc_W10", zero("N.VALOR_DESCONTO"), ""},
      {"vII_W11", zero("N.VALOR_II"), ""},
      {"vIPI_W12", zero("N.VALOR_IPI"), ""},
      {"vIPIDevol_W12a", zero("N.VALOR_IPI_DEVOLVIDO"), ""},
      {"vPIS_W13", zero("N.VALOR_PIS"), ""},
      {"vCOFINS_W14", zero("N.VALOR_COFINS"), ""},
      {"vOutro_W15", zero("N.VALOR_OUTROS"), ""},
      {"vNF_W16", zero("N.VALOR_TOTAL"), ""},
      {"vTotTrib_W16a", zero("N.VALOR_TOTAL_TRIBUTOS"), ""},
      {"modFrete_X02", "TO_CHAR(N.MODALIDADE_FRETE)", ""},
      {"CNPJ_X04", quando(tdoc + " IS NOT NULL AND NVL(TE.UF, ' ') <> 'EX' AND LENGTH(" + tdoc + ") = 14", tdoc), ""},
      {"CPF_X05", quando(tdoc + " IS NOT NULL AND NVL(TE.UF, ' ') <> 'EX' AND LENGTH(" + tdoc + ") < 14", tdoc), ""},
      {"xNome_X06", quando("NOT " + semTransp, "TE.NOME"), ""},
      {"IE_X07", quando("NOT " + semTransp, "TAVRO.SO_NUMERO(TE.INSCRICAO_ESTADUAL)"), ""},
      {"xEnder_X08", quando("NOT " + semTransp, "TE.ENDERECO"), ""},
      {"xMun_X09", quando("NOT " + semTransp, "CT.DESCRICAO"), ""},
      {"UF_X10", quando("NOT " + semTransp, "TE.UF"), ""},
      {"placa_X19", quando(veiculo, semSinais("N.PLACA_VEICULO")), quando(veiculo3, semSinais("N.PLACA_VEICULO"))},
      {"UF_X20", quando(veiculo, "N.UF_PLACA"), quando(veiculo3, "N.UF_PLACA")},
      {"RNTC_X21", quando(veiculo, "N.RNTC"), quando(veiculo3, "N.RNTC")},
      {"placa_X23", quando(veiculo, semSinais(reboque)), quando(veiculo3, semSinais(reboque))},
      {"UF_X24", quando(veiculo, "TAVRO_FRO.PKG_EQUIPAMENTO.UF_PLACA(" + reboque + ")"),
       quando(veiculo3, "TAVRO_FRO.PKG_EQUIPAMENTO.UF_PLACA(" + reboque + ")")},
      {"qVol_X27", "TO_CHAR(N.QUANTIDADE_VOLUMES)", ""},
      {"esp_X28", "N.ESPECIE_VOLUMES", ""},
      {"marca_X29", "N.MARCA_VOLUMES", ""},
      {"pesoL_X31", "TO_CHAR(N.PESO_LIQUIDO, 'FM999999999990.000')", ""},
      {"pesoB_X32", "TO_CHAR(N.PESO_BRUTO, 'FM999999999990.000')", ""},
      {"nLacre_X34", "N.NUMERO_LACRE", ""},
      {"infAdFisco_Z02", "N.INFORMACOES_FISCO", ""},
      {"infCpl_Z03", "N.INFORMACOES_COMPLEMENTARES", ""},
      {"impressora", ":IMPRESSORA_EDOC", ""},
      {"idDest_B11a", "TO_CHAR(" + idDest + ")", ""},
      {"vFCPUFDest_W04c", quando(fsie + " AND NVL(N.VALOR_ICMS_INTER_UF_DESTINO, 0) > 0", f2("NVL(N.VALOR_FCP_UF_DESTINO, 0)")),
       quando("NVL(N.VALOR_ICMS_INTER_UF_DESTINO, 0) > 0", f2("NVL(N.VALOR_FCP_UF_DESTINO, 0)"))},
      {"vICMSUFDest_W04e", quando(fsie + " AND NVL(N.VALOR_ICMS_INTER_UF_DESTINO, 0) > 0", f2("N.VALOR_ICMS_INTER_UF_DESTINO")),
       quando("NVL(N.VALOR_ICMS_INTER_UF_DESTINO, 0) > 0", f2("N.VALOR_ICMS_INTER_UF_DESTINO"))},
      {"vICMSUFRemet_W04g",
       quando(fsie + " AND NVL(N.VALOR_ICMS_INTER_UF_DESTINO, 0) > 0", f2("NVL(N.VALOR_ICMS_INTER_UF_REMET, 0)")),
       quando("NVL(N.VALOR_ICMS_INTER_UF_DESTINO, 0) > 0", f2("NVL(N.VALOR_ICMS_INTER_UF_REMET, 0)"))},
      {"vFCP_W04h", "CASE WHEN " + fsie + " THEN '0' ELSE " + f2("NVL(N.VALOR_FCP, 0)") + " END", "NULL"},
      {"vServ_X12", quando(transpRet, f2("N.VALOR_SERVICO_TRANSP")), ""},
      {"vBCRet_X13", quando(transpRet, f2("N.BASE_ICMS_RET_TRANSP")), ""},
      {"pICMSRet_X14", quando(transpRet, f4("N.ALIQUOTA_ICMS_RET_TRANSP")), ""},
      {"vICMSRet_X15", quando(transpRet, f2("N.VALOR_ICMS_RET_TRANSP")), ""},
      {"CFOP_X16", quando(transpRet, "TO_CHAR(N.CFOP_TRANSP)"), ""},
      {"cMunFG_X17", quando(transpRet, "TO_CHAR(N.CODIGO_MUNICIPIO_TRANSP)"), ""},
      {"CNPJ_ZD02", "P.CNPJ_RESP_TECNICO", "NULL"},
      {"XCONTATO_ZD04", "P.CONTATO_RESP_TECNICO", "NULL"},
      {"EMAIL_ZD05", "P.EMAIL_RESP_TECNICO", "NULL"},
      {"FONE_ZD06", "P.FONE_RESP_TECNICO", "NULL"},
      {"idCSRT_ZD08", quando(csrt, "P.ID_CSRT_RESP_TECNICO"), "NULL"},
      {"hashCSRT_ZD09", quando(csrt, ":HASHCSRT"), "NULL"},
      {"id_nota", "N.ID_NOTA_FISCAL", ""},
  };
  return c;
}

// The header query. The text is assembled on the first call and shared from then on, so whatever
// varies between invoices must be a bind and cannot be a parameter of this function.
inline const QString& sqlTagsNFe() {
  static const QString s = duasVersoes(colunasCabecalho(), kCabecalhoCorpo);
  return s;
}


// ------------------------------------------------------------------ items
// Parameters: ID_NOTA_FISCAL, MODELO_DOC, AMBIENTE, EMPRESA.
inline const std::string kItemCorpo =
    "  FROM TAVRO_NFE.VW_ITEM_NFE2 I, TAVRO_NFE.NOTA_FISCAL N, TAVRO_VEN.PARAMETROS PV, TAVRO_FIS.EMPRESA E,\n"
    "       TAVRO_VEN.ENTIDADE D\n"
    " WHERE I.ID_NOTA_FISCAL = :ID_NOTA_FISCAL\n"
    "   AND N.ID_NOTA_FISCAL = I.ID_NOTA_FISCAL\n"
    "   AND PV.CODIGO_EMPRESA (+) = N.CODIGO_EMPRESA\n"
    "   AND E.CODIGO_EMPRESA = :EMPRESA\n"
    "   AND D.ID_ENTIDADE (+) = N.ID_ENTIDADE_DEST";

// The item's column table, used with kItemCorpo. There the company E comes from the EMPRESA bind
// and not from the invoice, so the caller must pass the issuer's code or the tax regime and state
// tests below look at another company. Conditions are built once as text and reused, because the
// tags of one tax group have to be present or absent together.
inline const std::vector<TColunaSQL>& colunasItem() {
  // Two views of the same ICMS classification: conditions compare the tag with three-digit codes
  // such as '051' or '900', and the family with two-digit ones such as '51'. Mixing them up gives
  // a condition that never matches, with no error from Oracle. Code 900 is tested on the tag,
  // which is why several conditions add it with an OR to a list of families.
  const std::string tag = "I.TAG_ICMS", fam = "I.FAMILIA_ICMS";
  // Writes a membership test on the family: em({"10", "30"}) gives I.FAMILIA_ICMS IN ('10', '30').
  // An empty list would give IN (), which Oracle rejects. An item without a family makes the test
  // unknown, so its columns stay null.
  auto em = [&](std::initializer_list<const char*> fams) {
    std::string s = fam + " IN (";
    bool p = true;
    for (const char* f : fams) { s += std::string(p ? "" : ", ") + "'" + f + "'"; p = false; }
    return s + ")";
  };
  // The same null-when-not-true wrapper as in the header table.
  auto quando = [](const std::string& cond, const std::string& x) { return "CASE WHEN " + cond + " THEN " + x + " END"; };
  const std::string simples = tag + " IN ('101', '102', '103', '201', '202', '203', '300', '400', '500', '900')";
  // An item taxed under the simplified regime by an issuer of regime 1. CST_N12 is then null and
  // CSOSN_N12a takes the tag, so the item is described by one code or the other, and the origin is
  // written as '0'.
  const std::string sn1 = "(" + simples + " AND E.REGIME_TRIBUTARIO = 1)";
  // The same destination rule as in colunasCabecalho. The header writes the totals and the item
  // table the parts, so a change made in one place and not in the other would leave totals that do
  // not match the items.
  const std::string idDest = "CASE WHEN D.UF = 'EX' THEN 3 WHEN D.UF = E.UF THEN 1 ELSE 2 END";
  // Sale to a final consumer without state registration in another state, as in the header. It
  // opens the destination-state columns (the NA group) and closes the ordinary FCP ones.
  const std::string fsie = "(NVL(D.CONSUMIDOR_FINAL, 0) = 1 AND NVL(D.INDICADOR_IE, 1) = 9 AND " + idDest + " = 2)";
  // Items that carry their own ICMS base, rate and value. The outer parentheses are needed,
  // because the text contains an OR and icmsBase continues it with AND.
  const std::string icms = "(" + em({"00", "10", "20", "51", "70", "90"}) + " OR " + tag + " = '900')";
  // Drops base, rate and value together for a family 51 item whose base is written as '0.00'. The
  // test is made on the formatted text, so a base of 0.004 counts as none as well. Outside 3.x the
  // three columns also separate the fund: a rate of 20 with an FCP rate of 2 gives pICMS_N16
  // '18.0000', and '20.0000' in the 3.x branch.
  const std::string icmsBase = icms + " AND NOT (" + fam + " = '51' AND " + f2("NVL(I.BASE_ICMS, 0)") + " = '0.00')";
  // The ordinary FCP group needs a rate other than zero, and is left out of sales that fall under
  // fsie, which have their own FCP columns for the destination state. Each user puts its list of
  // families before it with AND; this text holds no OR, so it needs no parentheses.
  const std::string fcp = "NVL(I.ALIQUOTA_FCP, 0) <> 0 AND NOT " + fsie;
  // Items whose own tax substitution is reported. vBCST_N21 and pICMSST_N22 further require a
  // recorded value, while vICMSST_N23 writes '0.00' when there is none, so on such an item the
  // value can stand without its base and rate.
  const std::string st = "(" + em({"10", "30", "70", "90"}) + " OR " + tag + " IN ('203', '900'))";
  // FCP on tax substitution, decided by its rate alone: with a zero or null rate, base, rate and
  // value are all omitted, even if an amount is recorded.
  const std::string fcpst = em({"10", "30", "70", "90"}) + " AND NVL(I.ALIQUOTA_FCP_ST, 0) <> 0";
  const std::string deson = "NVL(I.VALOR_ICMS_DESONERADO, 0) <> 0";
  // Families in which an exemption is described, provided the exempted value is not zero. It
  // decides the reason in the 3.x branch and the deduction indicator in the other, where reason 7
  // gives '1' and any other, or none, '0'.
  const std::string desonFam = em({"20", "30", "40", "41", "50", "51", "70", "90"}) + " AND " + deson;
  // Marks a single-phase item. The tag then selects the group: '002', '015' and '053' have
  // quantity, rate and value, '015' adds the retention, '053' the deferral and '061' the tax
  // retained earlier. Most of those columns also test the group's own amount for null, so that a
  // group with no amount is not written half filled.
  const std::string mono = "NVL(I.MONOFASICO, 0) = 1";
  // Deferral is tested on the three-digit tag with a percentage other than zero. Once it applies,
  // the operation value, the percentage and the deferred value are all written, with '0' for a
  // missing one, so the three appear together.
  const std::string dif51 = tag + " = '051' AND NVL(I.PERCENTUAL_DIFERIMENTO, 0) <> 0";
  // The fuel group hangs on the product's ANP code. The same data goes to the L columns in the 3.x
  // branch and to the LA columns in the other, with "NULL" on the opposite side, so each layout
  // finds just its own names filled. The state of consumption falls back to the recipient's.
  const std::string anp = "I.CODIGO_PRODUTO_ANP IS NOT NULL";
  // The destination-state share outside 3.x requires both the fsie sale and a destination rate
  // above zero.
  const std::string dest = fsie + " AND NVL(I.ALIQUOTA_ICMS_UF_DEST, 0) > 0";
  // In 3.x the rate alone decides, so an item sold to a registered buyer with a destination rate
  // does fill the NA columns in that branch and not in the other.
  const std::string dest3 = "NVL(I.ALIQUOTA_ICMS_UF_DEST, 0) > 0";
  // PIS computed on a base and a percentage. The codes named in NOT IN are those handled elsewhere
  // or without a base: '03' is by quantity, and '04' and '06' to '09' write no amounts. '01' and
  // '02' are in that list too, so the first half is what admits them. A code outside the list,
  // such as '49' or '99', passes the second half; a null code passes neither. vPIS_Q09 adds '03'
  // back, as both methods have a value.
  const std::string pisBase = "(I.CST_PIS IN ('01', '02') OR I.CST_PIS NOT IN ('01', '02', '03', '04', '06', '07', '08', '09'))";
  const std::string cofBase =
      "(I.CST_COFINS IN ('01', '02') OR I.CST_COFINS NOT IN ('01', '02', '03', '04', '06', '07', '08', '09'))";
  // A return by value moves money and no goods: qCom_I10 and qTrib_I14 are '0' while prices and
  // totals stay. The test comes before the packaging one in qCom_I10, so it also wins for items
  // sold in boxes; uCom_I09 and vUnCom_I10a do not look at it.
  const std::string devValor = "N.TIPO_DEVOLUCAO = 'V'";
  // Packaging of the installation the setting names: boxes of the packaging quantity.
  const std::string emb = "(I.EMBALAGEM_INSTALACAO = 1 AND NVL(I.QTD_EMBARCADA_RATEADA, 0) > 0 AND NVL(I.QTD_EMBALAGEM, 0) > 1)";
  // TRIM of a blank text is null in Oracle, so blanks also become 'SEM GTIN'; the 3.x branch
  // writes a single space instead. For an item in boxes cEAN_I03 takes the DUN14 if
  // TAVRO.VALIDA_GTIN accepts it, and otherwise this value; outside boxes any DUN14 present comes
  // first. Boxes change the commercial columns alone: 120 units at 2.50, 12 to a box, give 'CX',
  // '10.0000' and '30.0000000000', while the taxable columns keep 120 and 2.50, both making 300.
  const std::string ean = "NVL(TRIM(I.EAN), 'SEM GTIN')";
  // The item number must stay the first row, because sqlTagsNFeItem orders by position 1. In
  // vProd_I11 an invoice of origin 'A' with a discount uses quantity times price in place of the
  // recorded total: 10 units at 5.00 with a total of 45.00 and a discount of 5.00 give '50.00',
  // and vDesc_I17 reports the discount apart.
  static const std::vector<TColunaSQL> c = {
      {"nItem_H02", "I.NITEM", ""},
      {"cProd_I02", "I.CODIGO_PRODUTO", ""},
      {"cEAN_I03",
       "CASE WHEN " + emb + " THEN CASE WHEN TAVRO.VALIDA_GTIN(I.DUN14) = 'S' THEN I.DUN14 ELSE " + ean +
           " END ELSE NVL(TRIM(I.DUN14), " + ean + ") END",
       "NVL(TRIM(I.EAN), ' ')"},
      {"cBarra_I03a", quando(vigente("2020.005", "1.00"), "I.CODIGO_BARRAS"), ""},
      {"xProd_I04", "CASE WHEN I.ITEM_PEDIDO_CLIENTE IS NOT NULL THEN I.ITEM_PEDIDO_CLIENTE || ' - ' || I.DESCRICAO ELSE I.DESCRICAO END", ""},
      {"NCM_I05", "I.NCM", ""},
      {"CEST_I05c", "I.CEST", ""},
      {"indEscala_I05d", quando("I.CEST IS NOT NULL", "'S'"), "NULL"},
      {"CNPJFab_I05e", "I.CNPJ_FABRICANTE", ""},
      {"cBenef_I05f", "I.CODIGO_BENEFICIO", "NULL"},
      {"EXTIPI_I06", "I.EXTIPI", ""},
      {"CFOP_I08", "TO_CHAR(I.CFOP)", ""},
      {"uCom_I09", "CASE WHEN " + emb + " THEN 'CX' ELSE NVL(I.UNIDADE_COMERCIAL, I.UNIDADE_MEDIDA) END", "I.UNIDADE_MEDIDA"},
      {"qCom_I10",
       "CASE WHEN " + devValor + " THEN '0' WHEN " + emb + " THEN " + q4("I.QUANTIDADE / I.QTD_EMBALAGEM") + " ELSE " +
           q4("NVL(I.QUANTIDADE_COMERCIAL, I.QUANTIDADE)") + " END",
       "CASE WHEN " + devValor + " THEN '0' ELSE " + q4("I.QUANTIDADE") + " END"},
      {"vUnCom_I10a",
       "CASE WHEN " + emb + " THEN " + u10("I.VALOR_UNITARIO * I.QTD_EMBALAGEM") + " ELSE " +
           u10("NVL(I.VALOR_UNITARIO_COMERCIAL, I.VALOR_UNITARIO)") + " END",
       u10("I.VALOR_UNITARIO")},
      {"vProd_I11",
       "CASE WHEN N.ORIGEM = 'A' AND NVL(I.VALOR_DESCONTO, 0) <> 0 THEN " + f2("I.QUANTIDADE * I.VALOR_UNITARIO") + " ELSE " +
           f2("I.VALOR_TOTAL") + " END",
       ""},
      {"cEANTrib_I12", ean, "NVL(TRIM(I.EAN), ' ')"},
      {"cBarraTrib_I71", quando(vigente("2020.005", "1.00"), "I.CODIGO_BARRAS"), ""},
      {"uTrib_I13", "NVL(I.UNIDADE_TRIBUTAVEL, I.UNIDADE_MEDIDA)", ""},
      {"qTrib_I14", "CASE WHEN " + devValor + " THEN '0' ELSE " + q4("I.QUANTIDADE") + " END", ""},
      {"vUnTrib_I14a", u10("I.VALOR_UNITARIO"), ""},
      {"vFrete_I15", nz2("I.VALOR_FRETE"), ""},
      {"vSeg_I16", f2("I.VALOR_SEGURO"), ""},
      {"vDesc_I17", f2("I.VALOR_DESCONTO"), ""},
      {"vOutro_I17a", f2("I.VALOR_OUTROS"), ""},
      {"indTot_I17b", "'1'", ""},
      {"pDevol_UA02", nz2("I.PERCENTUAL_DEVOLUCAO"), ""},
      {"vIPIDevol_UA04", nz2("I.VALOR_IPI_DEVOLVIDO"), ""},
      {"infAdProd_V01", "I.INFORMACOES_ADICIONAIS", ""},
      {"orig_N11", "CASE WHEN " + sn1 + " THEN '0' WHEN I.ORIGEM_ICMS = '9' THEN '0' ELSE I.ORIGEM_ICMS END", ""},
      {"CST_N12", "CASE WHEN " + sn1 + " THEN NULL ELSE " + fam + " END", ""},
      {"modBC_N13",
       "CASE WHEN " + tag + " IN ('002', '015', '053', '061') OR " + em({"30", "40", "41", "50", "60"}) +
           " THEN NULL ELSE TO_CHAR(I.MODALIDADE_BC) END",
       ""},
      {"vBC_N15", quando(icmsBase, f2("I.BASE_ICMS")), ""},
      {"pICMS_N16", quando(icmsBase, f4("I.ALIQUOTA_ICMS - NVL(I.ALIQUOTA_FCP, 0)")), quando(icmsBase, f4("I.ALIQUOTA_ICMS"))},
      {"vICMS_N17", quando(icmsBase, f2("I.VALOR_ICMS - NVL(I.VALOR_FCP, 0)")), quando(icmsBase, f2("I.VALOR_ICMS"))},
      {"vBCFCP_N17a", quando(em({"10", "20", "51", "70", "90"}) + " AND " + fcp, f2("I.BASE_FCP")), "NULL"},
      {"pFCP_N17b", quando(em({"00", "10", "20", "51", "70", "90"}) + " AND " + fcp, f4("I.ALIQUOTA_FCP")), "NULL"},
      {"vFCP_N17c", quando(em({"00", "10", "20", "51", "70", "90"}) + " AND " + fcp, f2("I.VALOR_FCP")), "NULL"},
      {"vBCFCPST_N23a", quando(fcpst, f2("I.BASE_FCP_ST")), "NULL"},
      {"pFCPST_N23b", quando(fcpst, f4("I.ALIQUOTA_FCP_ST")), "NULL"},
      {"vFCPST_N23d", quando(fcpst, f2("I.VALOR_FCP_ST")), "NULL"},
      {"pST_N26a", quando(fam + " = '60'", f4("I.ALIQUOTA_CONSUMIDOR_FINAL")), ""},
      {"vICMSSubstituto_N26b", quando(fam + " = '60'", f2("I.VALOR_ICMS_SUBSTITUTO")), ""},
      {"vBCFCPSTRet_N27a", quando(fam + " = '60'", f2("I.BASE_FCP_ST_RETIDO")), "NULL"},
      {"pFCPSTRet_N27b", quando(fam + " = '60'", f4("I.ALIQUOTA_FCP_ST_RETIDO")), "NULL"},
      {"vFCPSTRet_N27d", quando(fam + " = '60'", f2("I.VALOR_FCP_ST_RETIDO")), "NULL"},
      {"vICMSDeson_N28a", quando(em({"20", "30", "40", "41", "50", "70", "90"}) + " AND " + deson, f2("I.VALOR_ICMS_DESONERADO")), "NULL"},
      {"qBCMono_N37a", quando(mono + " AND " + tag + " IN ('002', '015', '053') AND I.VALOR_ICMS_MONO IS NOT NULL", q4("I.QTD_BC_MONO")), ""},
      {"adRemICMS_N38", quando(mono + " AND " + tag + " IN ('002', '015', '053') AND I.VALOR_ICMS_MONO IS NOT NULL", f4("I.ALIQ_AD_REM")), ""},
      {"vICMSMono_N39", quando(mono + " AND " + tag + " IN ('002', '015', '053') AND I.VALOR_ICMS_MONO IS NOT NULL", f2("I.VALOR_ICMS_MONO")), ""},
      {"modBCST_N18", quando(st, "TO_CHAR(I.MODALIDADE_BC_ST)"), ""},
      {"pMVAST_N19", quando(st + " AND I.MODALIDADE_BC_ST = 4", f4("I.MARGEM_VALOR_AGREGADO")), ""},
      {"vBCST_N21", quando(st + " AND I.VALOR_ICMS_ST IS NOT NULL", f2("I.BASE_ICMS_ST")), ""},
      {"pICMSST_N22", quando(st + " AND I.VALOR_ICMS_ST IS NOT NULL", f4("I.ALIQUOTA_ICMS_ST - NVL(I.ALIQUOTA_FCP_ST, 0)")),
       quando(st + " AND I.VALOR_ICMS_ST IS NOT NULL", f4("I.ALIQUOTA_ICMS_ST"))},
      {"vICMSST_N23", quando(st, f2("NVL(I.VALOR_ICMS_ST, 0) - NVL(I.VALOR_FCP_ST, 0)")), quando(st, f2("NVL(I.VALOR_ICMS_ST, 0)"))},
      {"qBCMonoReten_N39a", quando(mono + " AND " + tag + " = '015' AND I.VALOR_ICMS_MONO_RETEN IS NOT NULL", q4("I.QTD_BC_MONO_RETEN")), ""},
      {"adRemICMSReten_N40", quando(mono + " AND " + tag + " = '015' AND I.VALOR_ICMS_MONO_RETEN IS NOT NULL", f4("I.ALIQ_AD_REM_RETEN")), ""},
      {"vICMSMonoReten_N41", quando(mono + " AND " + tag + " = '015' AND I.VALOR_ICMS_MONO_RETEN IS NOT NULL", f2("I.VALOR_ICMS_MONO_RETEN")), ""},
      {"pRedAdRem_N47", quando(mono + " AND " + tag + " = '015' AND I.VALOR_ICMS_MONO_RETEN IS NOT NULL", f2("I.PERC_RED_AD_REM")), ""},
      {"motRedAdRem_N48", quando(mono + " AND " + tag + " = '015' AND I.VALOR_ICMS_MONO_RETEN IS NOT NULL", "TO_CHAR(I.MOTIVO_RED_AD_REM)"), ""},
      {"pRedBC_N14", quando(em({"20", "51", "70", "90"}) + " OR " + tag + " = '900'", nz2("I.PERCENTUAL_REDUCAO_BC")), ""},
      {"pRedBCST_N20", quando(em({"30", "70", "90"}) + " OR " + tag + " = '900'", nz2("I.PERCENTUAL_REDUCAO_BC_ST")), ""},
      {"motDesICMS_N28",
       "CASE WHEN (" + em({"30", "40", "41", "51"}) + " OR " + tag + " = '090') AND " + deson +
           " THEN TO_CHAR(I.MOTIVO_DESONERACAO) WHEN I.CODIGO_BENEFICIO IS NOT NULL AND " + deson +
           " AND I.MOTIVO_DESONERACAO IS NOT NULL THEN TO_CHAR(I.MOTIVO_DESONERACAO) END",
       quando(desonFam, "TO_CHAR(I.MOTIVO_DESONERACAO)")},
      {"indDeduzDeson_N28b",
       quando(vigente("2023.004", "1.11") + " AND " + desonFam, "CASE WHEN I.MOTIVO_DESONERACAO = 7 THEN '1' ELSE '0' END"), "NULL"},
      {"cBenefRBC_N14a",
       quando(dif51 + " AND NVL(I.PERCENTUAL_REDUCAO_BC, 0) <> 0 AND " + vigente("2019.001", "1.62"),
              "NVL(N.CODIGO_AJUSTE_APURACAO_DF, '0')"),
       "NULL"},
      {"VICMSOP_N16A", quando(dif51, "NVL(" + f2("I.VALOR_ICMS_OPERACAO") + ", '0')"), "NULL"},
      {"PDIF_N16B", quando(dif51, "NVL(" + f4("I.PERCENTUAL_DIFERIMENTO") + ", '0')"), "NULL"},
      {"VICMSDIF_N16C", quando(dif51, "NVL(" + f2("I.VALOR_ICMS_DIFERIDO") + ", '0')"), "NULL"},
      {"vICMSMonoOP_N41a", quando(mono + " AND " + tag + " = '053' AND I.VALOR_ICMS_MONO_OP IS NOT NULL", f2("I.VALOR_ICMS_MONO_OP")), ""},
      {"pDif_n42", quando(mono + " AND " + tag + " = '053' AND I.PERC_DIFERIMENTO_MONO IS NOT NULL", f4("I.PERC_DIFERIMENTO_MONO")), ""},
      {"vICMSMonoDif_N43", quando(mono + " AND " + tag + " = '053' AND I.VALOR_ICMS_MONO_DIF IS NOT NULL", f2("I.VALOR_ICMS_MONO_DIF")), ""},
      {"vBCSTRet_N26", quando(fam + " = '60'", "NVL(" + f2("I.BASE_ICMS_ST_RETIDO") + ", '0.00')"), ""},
      {"vICMSSTRet_N27", quando(fam + " = '60'", "NVL(" + f2("I.VALOR_ICMS_ST_RETIDO") + ", '0.00')"), ""},
      {"vBCSTDest_N31", quando(fam + " = '60'", "NVL(" + f2("I.BASE_ICMS_ST") + ", '0.00')"), quando(fam + " = '60'", "'0.00'")},
      {"vICMSSTDest_N32", quando(fam + " = '60'", "NVL(" + f2("I.VALOR_ICMS_ST") + ", '0.00')"), quando(fam + " = '60'", "'0.00'")},
      {"vICMSDeson_N27a", "NULL", quando(deson, f2("I.VALOR_ICMS_DESONERADO"))},
      {"qBCMonoRet_N43a", quando(mono + " AND " + tag + " = '061' AND I.QTD_BC_MONO_RET IS NOT NULL", q4("I.QTD_BC_MONO_RET")), ""},
      {"adRemICMSRet_N44", quando(mono + " AND " + tag + " = '061' AND I.ALIQ_AD_REM_RET IS NOT NULL", f4("I.ALIQ_AD_REM_RET")), ""},
      {"vICMSMonoRet_N45", quando(mono + " AND " + tag + " = '061' AND I.VALOR_ICMS_MONO_RET IS NOT NULL", f2("I.VALOR_ICMS_MONO_RET")), ""},
      {"CSOSN_N12a", quando(tag + " IN ('101', '102', '201', '202', '900') OR " + sn1, tag), ""},
      {"pCredSN_N29", quando(tag + " IN ('101', '201', '900') AND NVL(I.ALIQUOTA_CREDITO_SN, 0) <> 0", f4("I.ALIQUOTA_CREDITO_SN")), ""},
      {"vCredICMSSN_N30", quando(tag + " IN ('101', '201', '900') AND NVL(I.VALOR_CREDITO_SN, 0) <> 0", f2("I.VALOR_CREDITO_SN")), ""},
      {"cEnq_O06", "LPAD(I.CODIGO_ENQUADRAMENTO_IPI, 3, '0')", ""},
      {"CST_O09", "I.CST_IPI", ""},
      {"vBC_O10", quando("I.TAG_IPI = '07'", f2("I.BASE_IPI")), ""},
      {"pIPI_O13", quando("I.TAG_IPI = '07'", f4("I.ALIQUOTA_IPI")), ""},
      {"vIPI_O14", quando("I.TAG_IPI = '07'", f2("I.VALOR_IPI")), ""},
      {"vBC_P02", quando("NVL(I.VALOR_II, 0) <> 0", f2("I.BASE_II")), ""},
      {"vDespAdu_P03", quando("NVL(I.VALOR_II, 0) <> 0", f2("NVL(I.VALOR_DESPESAS_ADUANEIRAS, 0)")), ""},
      {"vII_P04", quando("NVL(I.VALOR_II, 0) <> 0", f2("I.VALOR_II")), ""},
      {"vIOF_P05", quando("NVL(I.VALOR_II, 0) <> 0", f2("NVL(I.VALOR_IOF, 0)")), ""},
      {"CST_Q06", "I.CST_PIS", ""},
      {"vBC_Q07", quando(pisBase, f2("I.BASE_PIS")), ""},
      {"pPis_Q08", quando(pisBase, f4("I.ALIQUOTA_PIS")), ""},
      {"vPIS_Q09", quando(pisBase + " OR I.CST_PIS = '03'", f2("I.VALOR_PIS")), ""},
      {"qBCProd_Q10", quando("I.CST_PIS = '03'", q4("I.QUANTIDADE")), ""},
      {"vAliqProd_Q11", quando("I.CST_PIS = '03'", "TO_CHAR(I.VALOR_PIS, 'FM99999999990.0000')"), ""},
      {"CST_S06", "I.CST_COFINS", ""},
      {"vBC_S07", quando(cofBase, f2("I.BASE_COFINS")), ""},
      {"pcofins_S08", quando(cofBase, f4("I.ALIQUOTA_COFINS")), ""},
      {"vcofins_S11", quando(cofBase + " OR I.CST_COFINS = '03'", f2("I.VALOR_COFINS")), ""},
      {"qBCProd_S09", quando("I.CST_COFINS = '03'", q4("I.QUANTIDADE")), ""},
      {"vAliqProd_S10", quando("I.CST_COFINS = '03'", "TO_CHAR(I.VALOR_COFINS, 'FM99999999990.0000')"), ""},
      {"cProdANP_L102", "NULL", "I.CODIGO_PRODUTO_ANP"},
      {"UFCons_L120", "NULL", quando(anp, "NVL(I.UF_CONSUMO, D.UF)")},
      {"vTotTrib_M02", zero("I.VALOR_TOTAL_TRIBUTOS"), ""},
      {"UFCons_LA06", quando(anp, "NVL(I.UF_CONSUMO, D.UF)"), "NULL"},
      {"cProdANP_LA02", "I.CODIGO_PRODUTO_ANP", "NULL"},
      {"descANP_LA03", quando(anp, "I.DESCRICAO_ANP"), "NULL"},
      // The schema takes a biodiesel share above zero only: none is no share.
      {"pBio_LA17", quando(anp + " AND NVL(I.PERCENTUAL_BIO, 0) > 0", "TO_CHAR(I.PERCENTUAL_BIO, 'FM9990.0000')"), "NULL"},
      {"nRECOPI_LB01", "I.NUMERO_RECOPI", ""},
      {"vBCUFDest_NA03", quando(dest, f2("I.BASE_ICMS_UF_DEST")), quando(dest3, f2("I.BASE_ICMS_UF_DEST"))},
      {"vBCFCPUfDest_NA04", quando(dest + " AND NVL(I.VALOR_FCP_UF_DEST, 0) <> 0", f2("I.BASE_FCP_UF_DEST")),
       quando(dest3 + " AND NVL(I.VALOR_FCP_UF_DEST, 0) <> 0", f2("I.BASE_FCP_UF_DEST"))},
      {"pFCPUFDest_NA05", quando(dest, f4("NVL(I.ALIQUOTA_FCP_UF_DEST, 0)")), quando(dest3, f4("NVL(I.ALIQUOTA_FCP_UF_DEST, 0)"))},
      {"pICMSUFDest_NA07", quando(dest, f4("I.ALIQUOTA_ICMS_UF_DEST")), quando(dest3, f4("I.ALIQUOTA_ICMS_UF_DEST"))},
      {"pICMSInter_NA09", quando(dest, f2("I.ALIQUOTA_ICMS_INTER")), quando(dest3, f2("I.ALIQUOTA_ICMS_INTER"))},
      {"pICMSInterPart_NA11", quando(dest, f4("I.ALIQUOTA_ICMS_INTER_PART")), quando(dest3, f4("I.ALIQUOTA_ICMS_INTER_PART"))},
      {"vFCPUFDest_NA13", quando(dest, f2("NVL(I.VALOR_FCP_UF_DEST, 0)")), quando(dest3, f2("NVL(I.VALOR_FCP_UF_DEST, 0)"))},
      {"vICMSUFDest_NA15", quando(dest, f2("NVL(I.VALOR_ICMS_UF_DEST, 0)")), quando(dest3, f2("NVL(I.VALOR_ICMS_UF_DEST, 0)"))},
      {"vICMSUFRemet_NA17", quando(dest, f2("NVL(I.VALOR_ICMS_UF_REMET, 0)")), quando(dest3, f2("NVL(I.VALOR_ICMS_UF_REMET, 0)"))},
      {"xPED_I30", "NULL", ""},
      {"nItemPed_I31", "NULL", ""},
      {"xPED_I60", "SUBSTR(I.PEDIDO_CLIENTE, 1, 15)", ""},
      {"nItemPed_I61", "LPAD(NVL(I.ITEM_PEDIDO_CLIENTE, TO_CHAR(I.NITEM)), 6, '0')", ""},
      {"id_item_nota", "I.ID_ITEM_NOTA", ""},
  };
  return c;
}

// The item query, one text for all invoices. The order is given as "1" because ORDER BY follows a
// UNION ALL, where the table column I.NITEM is no longer visible.
inline const QString& sqlTagsNFeItem() {
  static const QString s = duasVersoes(colunasItem(), kItemCorpo, "1");
  return s;
}

// ------------------------------------------------------------------ item groups
// Parameters: ID_ITEM_NOTA, and MODELO_DOC and AMBIENTE where a note gates.
inline const QString& sqlTagsNFeItemDI() {
  // Import declaration of an item: rows come only from incoming invoices (TIPO_DOCUMENTO 0) with a
  // declaration number, so other items give an empty result. Intermediation type 1 leaves out the
  // third party. Before note 2023.004 the third party's document goes to cnpj_I23d whatever its
  // length; once it is in force, 14 digits go there and 11 to CPF_I23d1, and a foreign state is no
  // longer written. The NVL on the type in the CPF column makes a null type behave as in the
  // others, where an unknown comparison falls through to the next WHEN.
  static const QString s = QString::fromStdString(
      "SELECT I.NUMERO_DI \"nDI_I19\", TO_CHAR(I.DATA_DESEMBARACO, 'YYYY-MM-DD') \"dDI_I20\",\n"
      "       TO_CHAR(I.DATA_DESEMBARACO, 'YYYY-MM-DD') \"dDesemb_I23\", I.LOCAL_DESEMBARACO \"xLocDesemb_I21\",\n"
      "       I.UF_DESEMBARACO \"UFDesemb_I22\",\n"
      "       CASE WHEN I.TIPO_INTERMEDIO = 1 THEN NULL WHEN " + vigente("2023.004", "1.11") +
      " AND CX.UF = 'EX' THEN NULL ELSE CX.UF END \"ufTerceiro_I23e\",\n"
      "       TO_CHAR(I.VIA_TRANSPORTE) \"tpViaTransp_I23a\",\n"
      "       CASE WHEN I.VIA_TRANSPORTE = 1 THEN TO_CHAR(I.VALOR_AFRMM, 'FM99990.00') END \"vAFRMM_I23b\",\n"
      "       TO_CHAR(I.TIPO_INTERMEDIO) \"tpIntermedio_I23c\",\n"
      "       CASE WHEN I.TIPO_INTERMEDIO = 1 THEN NULL WHEN " + vigente("2023.004", "1.11") +
      " THEN CASE WHEN LENGTH(TAVRO.SO_NUMERO(X.CPF_CNPJ)) = 14 THEN TAVRO.SO_NUMERO(X.CPF_CNPJ) END\n"
      "            ELSE TAVRO.SO_NUMERO(X.CPF_CNPJ) END \"cnpj_I23d\",\n"
      "       CASE WHEN NVL(I.TIPO_INTERMEDIO, 0) <> 1 AND " + vigente("2023.004", "1.11") +
      " AND LENGTH(TAVRO.SO_NUMERO(X.CPF_CNPJ)) = 11 THEN TAVRO.SO_NUMERO(X.CPF_CNPJ) END \"CPF_I23d1\",\n"
      "       TO_CHAR(I.ID_ENTIDADE_EXPORTADOR) \"cExportador_I24\", I.ID_ITEM_NOTA\n"
      "  FROM TAVRO_NFE.ITEM_NOTA I, TAVRO_NFE.NOTA_FISCAL N, TAVRO_VEN.ENTIDADE X, TAVRO_FIN.CIDADE CX\n"
      " WHERE I.ID_ITEM_NOTA = :ID_ITEM_NOTA\n"
      "   AND N.ID_NOTA_FISCAL = I.ID_NOTA_FISCAL\n"
      "   AND N.TIPO_DOCUMENTO = 0\n"
      "   AND I.NUMERO_DI IS NOT NULL\n"
      "   AND X.ID_ENTIDADE (+) = I.ID_ENTIDADE_EXPORTADOR\n"
      "   AND CX.ID_CIDADE (+) = X.ID_CIDADE");
  return s;
}

// Additions of the import declaration, numbered from 1 by ROW_NUMBER. The window and the final
// ORDER BY use the same keys, so the sequence follows the rows as they are read; the id breaks
// ties between additions with equal numbers and keeps the result repeatable. A zero discount
// becomes null. The drawback number belongs to the item, so it repeats on each of its additions.
inline const QString kTagsNFeItemDIAdicoes = QStringLiteral(
    "SELECT TO_CHAR(A.NUMERO_ADICAO) \"nAdicao_I26\",\n"
    "       TO_CHAR(ROW_NUMBER() OVER (ORDER BY A.NUMERO_ADICAO, A.ID_ITEM_NOTA_ADICAO)) \"nSeqAdic_I27\",\n"
    "       A.CODIGO_FABRICANTE \"cFabricante_I28\",\n"
    "       DECODE(NVL(A.VALOR_DESCONTO, 0), 0, NULL, TO_CHAR(A.VALOR_DESCONTO, 'FM999999999999990.00')) \"vDescDI_I29\",\n"
    "       I.NUMERO_DRAWBACK \"nDraw_I29a\", A.ID_ITEM_NOTA\n"
    "  FROM TAVRO_NFE.ITEM_NOTA_ADICAO A, TAVRO_NFE.ITEM_NOTA I\n"
    " WHERE A.ID_ITEM_NOTA = :ID_ITEM_NOTA\n"
    "   AND I.ID_ITEM_NOTA = A.ID_ITEM_NOTA\n"
    " ORDER BY A.NUMERO_ADICAO, A.ID_ITEM_NOTA_ADICAO");

// Presumed credit of an item. The conditions are in the WHERE and not in the columns, so an item
// without a credit above zero, a 3.x company or a note not yet in force gives no row at all, and
// the reader should treat an empty result as a group to omit. vigente is called with its defaults,
// so MODELO_DOC and AMBIENTE must be bound along with ID_ITEM_NOTA.
inline const QString& sqlTagsNFeItemCredPresumido() {
  static const QString s = QString::fromStdString(
      "SELECT I.CODIGO_CRED_PRESUMIDO \"cCredPresumido_I05h\",\n"
      "       TO_CHAR(I.PERC_CRED_PRESUMIDO, 'FM990.0000') \"pCredPresumido_I05i\",\n"
      "       TO_CHAR(I.VALOR_CRED_PRESUMIDO, 'FM9999999999990.00') \"vCredPresumido_I05j\", I.ID_ITEM_NOTA\n"
      "  FROM TAVRO_NFE.ITEM_NOTA I, TAVRO_NFE.NOTA_FISCAL N, TAVRO_VEN.PARAMETROS PV\n"
      " WHERE I.ID_ITEM_NOTA = :ID_ITEM_NOTA\n"
      "   AND N.ID_NOTA_FISCAL = I.ID_NOTA_FISCAL\n"
      "   AND PV.CODIGO_EMPRESA (+) = N.CODIGO_EMPRESA\n"
      "   AND NVL(I.VALOR_CRED_PRESUMIDO, 0) > 0\n"
      "   AND SUBSTR(" + kVersao + ", 1, 1) <> '3'\n"
      "   AND " + vigente("2019.001", "1.62"));
  return s;
}

// The 3.x layouts carry the drawback and the export registration; later ones also the
// exported key and quantity, left empty here.
inline const QString kTagsNFeItemExportacao = QStringLiteral(
    "SELECT I.NUMERO_DRAWBACK \"nDraw_I51\", I.REGISTRO_EXPORTACAO \"nRE_I53\",\n"
    "       NULL \"chNFe_I54\", NULL \"qExport_I55\", I.ID_ITEM_NOTA\n"
    "  FROM TAVRO_NFE.ITEM_NOTA I\n"
    " WHERE I.ID_ITEM_NOTA = :ID_ITEM_NOTA");

// Lot of an item, with no row when the item has no lot number. QStringLiteral accepts nothing but
// literals, so the version expression is written out here instead of using kVersao; a change to
// the default version has to be repeated in this text and in kDetExportIndireta.
inline const QString kTagsNfeItemRastro = QStringLiteral(
    "SELECT I.NUMERO_LOTE \"nLote_I81\", TO_CHAR(I.QTD_LOTE, 'FM99999990.000') \"qLote_I82\",\n"
    "       TO_CHAR(I.DATA_FABRICACAO, 'YYYY-MM-DD') \"dFab_I83\", TO_CHAR(I.DATA_VALIDADE, 'YYYY-MM-DD') \"dVal_I84\",\n"
    "       I.ID_ITEM_NOTA\n"
    "  FROM TAVRO_NFE.ITEM_NOTA I, TAVRO_NFE.NOTA_FISCAL N, TAVRO_VEN.PARAMETROS PV\n"
    " WHERE I.ID_ITEM_NOTA = :ID_ITEM_NOTA\n"
    "   AND N.ID_NOTA_FISCAL = I.ID_NOTA_FISCAL\n"
    "   AND PV.CODIGO_EMPRESA (+) = N.CODIGO_EMPRESA\n"
    "   AND I.NUMERO_LOTE IS NOT NULL\n"
    "   AND SUBSTR(NVL(PV.VERSAO_XML_NFE, '4.00'), 1, 1) = '3'");

// The orders whose containers an item's NF-e exports: its own, and those of the NF-e it
// returns.
inline const std::string pedidosDoItem =
    "(SELECT N2.SEQUENCIAL_PEDIDO PEDIDO FROM TAVRO_NFE.ITEM_NOTA I2, TAVRO_NFE.NOTA_FISCAL N2\n"
    "                 WHERE I2.ID_ITEM_NOTA = :ID_ITEM_NOTA AND N2.ID_NOTA_FISCAL = I2.ID_NOTA_FISCAL\n"
    "                UNION\n"
    "                SELECT ND.SEQUENCIAL_PEDIDO FROM TAVRO_NFE.ITEM_NOTA I2, TAVRO_NFE.NOTA_FISCAL_DEVOLUCAO DV,\n"
    "                       TAVRO_NFE.NOTA_FISCAL ND\n"
    "                 WHERE I2.ID_ITEM_NOTA = :ID_ITEM_NOTA AND DV.ID_NOTA_FISCAL = I2.ID_NOTA_FISCAL\n"
    "                   AND ND.ID_NOTA_FISCAL = DV.ID_NOTA_FISCAL_DEVOLVIDA)";

// Export records of an item of an outgoing NF-e whose order category exports ("EXP"), in
// this order: the item's records tied to the incoming NF-e (origin "A") or to the
// remittance (a category of batch export sales only), the order's records of the item's material (origin "F"), and the containers
// of those orders sharing the item's quantity (4 decimals, the remainder on the
// first).
inline const QString kDetExportIndireta = QString::fromStdString(
    "SELECT SUBSTR(R.REGISTRO, 1, 12) \"nRE_I53\", R.CHAVE \"chNFe_I54\",\n"
    "       TO_CHAR(R.QUANTIDADE, 'FM99999999990.0000') \"qExport_I55\", R.ID_ITEM_NOTA\n"
    "  FROM (SELECT DECODE(X.TIPO, 'E', 1, 2) FONTE, X.ID_ITEM_NOTA_EXPORTACAO ORDEM, X.REGISTRO_EXPORTACAO REGISTRO,\n"
    "               X.CHAVE_ACESSO CHAVE, X.QUANTIDADE, I.ID_ITEM_NOTA\n"
    "          FROM TAVRO_MAT.ITEM_NOTA_EXPORTACAO X, TAVRO_NFE.ITEM_NOTA I, TAVRO_NFE.NOTA_FISCAL N\n"
    "         WHERE I.ID_ITEM_NOTA = :ID_ITEM_NOTA AND X.ID_ITEM_NOTA = I.ID_ITEM_NOTA\n"
    "           AND N.ID_NOTA_FISCAL = I.ID_NOTA_FISCAL AND ((X.TIPO = 'E' AND N.ORIGEM = 'A') OR X.TIPO = 'R')\n"
    "        UNION ALL\n"
    "        SELECT DECODE(E.TIPO, 'E', 3, 4), E.ID_ITEM_PEDIDO_EXPORTACAO, E.REGISTRO_EXPORTACAO, E.CHAVE_ACESSO,\n"
    "               E.QUANTIDADE, I.ID_ITEM_NOTA\n"
    "          FROM TAVRO_VEN.ITEM_PEDIDO_EXPORTACAO E, TAVRO_NFE.ITEM_NOTA I, TAVRO_NFE.NOTA_FISCAL N, TAVRO_VEN.PRODUTO P\n"
    "         WHERE I.ID_ITEM_NOTA = :ID_ITEM_NOTA AND N.ID_NOTA_FISCAL = I.ID_NOTA_FISCAL AND N.ORIGEM = 'F'\n"
    "           AND E.SEQUENCIAL_PEDIDO = N.SEQUENCIAL_PEDIDO AND P.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO\n"
    "           AND E.CODIGO_MATERIAL = P.CODIGO_MATERIAL\n"
    "        UNION ALL\n"
    "        SELECT 5, C.ID_CONTAINER_EXPORT_INDIRETA, LPAD(C.REGISTRO_EXPORTACAO, 12, '0'), C.CHAVE_ACESSO,\n"
    "               TRUNC(I.QUANTIDADE / Q.N, 4) + CASE WHEN C.ID_CONTAINER_EXPORT_INDIRETA = Q.PRIMEIRO\n"
    "                 THEN I.QUANTIDADE - TRUNC(I.QUANTIDADE / Q.N, 4) * Q.N ELSE 0 END, I.ID_ITEM_NOTA\n"
    "          FROM TAVRO_VEN.CONTAINER_EXPORT_INDIRETA C, TAVRO_NFE.ITEM_NOTA I, " + pedidosDoItem + " PD,\n"
    "               (SELECT COUNT(*) N, MIN(C2.ID_CONTAINER_EXPORT_INDIRETA) PRIMEIRO\n"
    "                  FROM TAVRO_VEN.CONTAINER_EXPORT_INDIRETA C2, " + pedidosDoItem + " PD2\n"
    "                 WHERE C2.SEQUENCIAL_PEDIDO = PD2.PEDIDO) Q\n"
    "         WHERE I.ID_ITEM_NOTA = :ID_ITEM_NOTA AND C.SEQUENCIAL_PEDIDO = PD.PEDIDO AND Q.N > 0) R,\n"
    "       TAVRO_NFE.ITEM_NOTA I, TAVRO_NFE.NOTA_FISCAL N, TAVRO_VEN.CATEGORIA_PEDIDO C, TAVRO_VEN.PARAMETROS PV\n"
    " WHERE I.ID_ITEM_NOTA = R.ID_ITEM_NOTA\n"
    "   AND N.ID_NOTA_FISCAL = I.ID_NOTA_FISCAL\n"
    "   AND N.TIPO_DOCUMENTO = 1\n"
    "   AND C.SEQUENCIAL_CATEGORIA_PEDIDO = N.CATEGORIA\n"
    "   AND C.SUB_OPERACAO = 'EXP'\n"
    "   AND (R.FONTE <> 2 OR NVL(C.VENDA_EXPORTACAO_LOTE, 0) = 1)\n"
    "   AND PV.CODIGO_EMPRESA (+) = N.CODIGO_EMPRESA\n"
    "   AND SUBSTR(NVL(PV.VERSAO_XML_NFE, '4.00'), 1, 1) <> '2'\n"
    " ORDER BY R.FONTE, R.ORDEM");

// Returns a row for any existing item, with a null number when it has no drawback, so the caller
// must test the value and not the presence of a row. The first column's alias is quoted and has to
// be read with this exact spelling.
inline const QString kBuscaDrawBack = QStringLiteral(
    "SELECT I.NUMERO_DRAWBACK \"numero_drawnback\", I.ID_ITEM_NOTA\n"
    "  FROM TAVRO_NFE.ITEM_NOTA I\n"
    " WHERE I.ID_ITEM_NOTA = :ID_ITEM_NOTA");

// Fuel origins are registered for the product, so every invoice item of that product gets the same
// rows; a product without them gives an empty result. The state is outer-joined: an origin whose
// state is not found keeps its row, with cUFOrig_LA20 null. A null import indicator is written as
// '0'.
inline const QString kTagsNFeItemIndicadorOrigemCombustivel = QStringLiteral(
    "SELECT TO_CHAR(NVL(O.INDICADOR_IMPORTACAO, 0)) \"indImport_LA19\", TO_CHAR(S.CODIGO_ORGAO_SEFAZ) \"cUFOrig_LA20\",\n"
    "       TO_CHAR(O.PERCENTUAL, 'FM990.0000') \"pOrig_LA21\", O.ID_PRODUTO_ORIGEM_COMBUSTIVEL\n"
    "  FROM TAVRO_NFE.ITEM_NOTA I, TAVRO_VEN.PRODUTO_ORIGEM_COMBUSTIVEL O, TAVRO_MAT.ESTADO S\n"
    " WHERE I.ID_ITEM_NOTA = :ID_ITEM_NOTA\n"
    "   AND O.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO\n"
    "   AND S.UF (+) = O.UF_ORIGEM\n"
    " ORDER BY O.ID_PRODUTO_ORIGEM_COMBUSTIVEL");


// ------------------------------------------------------------------ header groups
// The references: every query gives the version-2 fields and the later ones, filled by the
// layout, from rows R of one shape (key, CT-e key, paper note, producer, fiscal printer).
inline std::string referenciaCampos() {
  // kVersao cannot be null, so NOT applied to this test is also definite, and each reference field
  // fills exactly one of its two columns, the version-2 name or the later one. It reads PV, which
  // sqlReferencia joins.
  const std::string v2 = "SUBSTR(" + kVersao + ", 1, 1) = '2'";
  // The four conditions from here on exclude one another, so a row is written as one kind of
  // reference. Types other than 'PR', 'CF' and 'CP' are NF-e or paper notes: with a key the key is
  // enough, and without one the note is described by its number, if it has one. A row holding
  // neither fills none of these columns and may still have a CT-e key.
  const std::string chave = "R.TIPO NOT IN ('PR', 'CF', 'CP') AND R.CHAVE_ACESSO IS NOT NULL";
  const std::string papel = "R.TIPO NOT IN ('PR', 'CF', 'CP') AND R.CHAVE_ACESSO IS NULL AND R.NUMERO IS NOT NULL";
  const std::string prod = "R.TIPO = 'PR'";
  const std::string ecf = "R.TIPO IN ('CF', 'CP')";
  // Pairs the two names of a field with its condition and its value, so both layouts get the same
  // rule from a single line of the table.
  struct F { const char* v2; const char* depois; std::string cond; std::string x; };
  // The model defaults differ by kind, '01' for a paper note and '04' for a producer's; a missing
  // series is '0' in both. The producer's document is split by length, so just one of CNPJ and CPF
  // is filled.
  const F fs[] = {
      {"refNFe_B13", "refNFe_BA02", chave, "R.CHAVE_ACESSO"},
      {"cUF_B15", "cUF_BA04", papel, "TO_CHAR(R.UF)"},
      {"AAMM_B16", "AAMM_BA05", papel, "R.ANO_MES"},
      {"CNPJ_B17", "CNPJ_BA06", papel, "R.CNPJ_CPF"},
      {"mod_B18", "mod_BA07", papel, "NVL(R.MODELO, '01')"},
      {"serie_B19", "serie_BA08", papel, "NVL(R.SERIE, '0')"},
      {"nNF_B20", "nNF_BA09", papel, "TO_CHAR(R.NUMERO)"},
      {"cUF_B20b", "cUF_BA11", prod, "TO_CHAR(R.UF)"},
      {"AAMM_B20c", "AAMM_BA12", prod, "R.ANO_MES"},
      {"CNPJ_B20d", "CNPJ_BA13", prod + " AND LENGTH(R.CNPJ_CPF) = 14", "R.CNPJ_CPF"},
      {"CPF_B20e", "CPF_BA14", prod + " AND LENGTH(R.CNPJ_CPF) < 14", "R.CNPJ_CPF"},
      {"IE_B20f", "IE_BA15", prod, "R.INSCRICAO_ESTADUAL"},
      {"mod_B20f", "mod_BA16", prod, "NVL(R.MODELO, '04')"},
      {"serie_B20g", "serie_BA17", prod, "NVL(R.SERIE, '0')"},
      {"nNF_B20h", "nNF_BA18", prod, "TO_CHAR(R.NUMERO)"},
  };
  // All version-2 columns are written first, then all later ones, each ending in a comma; the
  // fiscal-printer fields and the closing ID_NOTA_FISCAL follow. For a row of type 'CE' with a
  // key, a 4.00 company gets refNFe_BA02 filled and refNFe_B13 null.
  std::string s = "SELECT ";
  for (const F& f : fs)
    s += "CASE WHEN " + v2 + " AND " + f.cond + " THEN " + f.x + " END \"" + f.v2 + "\",\n       ";
  for (const F& f : fs)
    s += "CASE WHEN NOT " + v2 + " AND " + f.cond + " THEN " + f.x + " END \"" + f.depois + "\",\n       ";
  // This one does not look at the type: a CT-e key is written beside whatever else the row refers
  // to, in the later layouts.
  s += "CASE WHEN NOT " + v2 + " THEN R.CHAVE_CTE END \"refCTe_BA19\",\n       ";
  // Without a recorded model the type supplies it: 'CF' gives '2D' and 'CP' gives '2C'. ecf has
  // already limited the row to those two types, so the DECODE default stands for 'CP'.
  s += "CASE WHEN NOT " + v2 + " AND " + ecf + " THEN NVL(R.MODELO, DECODE(R.TIPO, 'CF', '2D', '2C')) END \"mod_BA21\",\n       ";
  s += "CASE WHEN NOT " + v2 + " AND " + ecf + " THEN TO_CHAR(R.NUMERO_ECF) END \"nECF_BA22\",\n       ";
  s += "CASE WHEN NOT " + v2 + " AND " + ecf + " THEN TO_CHAR(R.COO) END \"nCOO_BA23\",\n       ";
  return s + "R.ID_NOTA_FISCAL";
}

// Wraps a row source into a complete reference query. linhas must bind the invoice as ID_NOTA and
// return every column referenciaCampos reads, under these names: TIPO, CHAVE_ACESSO, CHAVE_CTE,
// UF, ANO_MES, CNPJ_CPF, INSCRICAO_ESTADUAL, MODELO, SERIE, NUMERO, NUMERO_ECF, COO and
// ID_NOTA_FISCAL, plus ORDEM for the sort. A source without some of them returns them as NULL; in
// a UNION the first SELECT sets the names.
inline QString sqlReferencia(const std::string& linhas) {
  return QString::fromStdString(referenciaCampos() + "\n  FROM (" + linhas +
                                ") R, TAVRO_NFE.NOTA_FISCAL N, TAVRO_VEN.PARAMETROS PV\n"
                                " WHERE N.ID_NOTA_FISCAL = R.ID_NOTA_FISCAL\n"
                                "   AND PV.CODIGO_EMPRESA (+) = N.CODIGO_EMPRESA\n"
                                " ORDER BY R.ORDEM");
}

// Row source for references stored ready-made, which differ by type alone. tipo is written into
// the text between quotes and not bound, so it has to be a constant code, as in the calls below.
// The row's id serves as ORDEM, which lists the references in id order.
inline std::string referenciasDoTipo(const char* tipo) {
  return std::string(
             "SELECT X.TIPO, X.CHAVE_ACESSO, X.CHAVE_CTE, X.UF, X.ANO_MES, X.CNPJ_CPF, X.INSCRICAO_ESTADUAL, X.MODELO,\n"
             "               X.SERIE, X.NUMERO, X.NUMERO_ECF, X.COO, X.ID_NOTA_FISCAL, X.ID_NOTA_FISCAL_REFERENCIADA ORDEM\n"
             "          FROM TAVRO_NFE.NOTA_FISCAL_REFERENCIADA X\n"
             "         WHERE X.ID_NOTA_FISCAL = :ID_NOTA AND X.TIPO = '") +
         tipo + "'";
}

// The nine reference queries by the NF-e's id, in the order they are written.
struct TReferenciaSQL { const char* nome; QString sql; };
// A reader goes through the list in order and runs each query with the same ID_NOTA; nome
// identifies the query. A new kind of reference needs an entry here and, unless its type is meant
// to be treated as an NF-e or paper note, a condition in referenciaCampos.
inline const std::vector<TReferenciaSQL>& sqlReferencias() {
  // The literal types 'DV', 'ED' and 'SD' lie outside the producer and fiscal-printer codes, so
  // those rows are written by their access key. In the exit-documents entry a typed key wins over
  // the related NF-e's, and the second SELECT adds 1000000000 to its ids so that its rows come
  // after the first's: a recorded reference with id 57 sorts as 1000000057. Without the offset the
  // two id sequences would interleave.
  static const std::vector<TReferenciaSQL> r = {
      {"Q_TagsNFeRefComplementoEntrada", sqlReferencia(referenciasDoTipo("CE"))},
      {"Q_nfRef_Exportacao_indireta", sqlReferencia(referenciasDoTipo("EI"))},
      {"Q_TagsNFeRefDevolucao",
       sqlReferencia("SELECT 'DV' TIPO, O.CHAVE_ACESSO, NULL CHAVE_CTE, NULL UF, NULL ANO_MES, NULL CNPJ_CPF,\n"
                     "               NULL INSCRICAO_ESTADUAL, NULL MODELO, NULL SERIE, NULL NUMERO, NULL NUMERO_ECF, NULL COO,\n"
                     "               X.ID_NOTA_FISCAL, X.ID_NOTA_FISCAL_DEVOLUCAO ORDEM\n"
                     "          FROM TAVRO_NFE.NOTA_FISCAL_DEVOLUCAO X, TAVRO_NFE.NOTA_FISCAL O\n"
                     "         WHERE X.ID_NOTA_FISCAL = :ID_NOTA AND O.ID_NOTA_FISCAL = X.ID_NOTA_FISCAL_DEVOLVIDA")},
      // The exit invoices the incoming invoice relates to, by their own NF-e (model 55, neither
      // cancelled nor denied), unless the return already names them.
      {"Q_TagsNFeRefEntradaDocumentos",
       sqlReferencia("SELECT 'ED' TIPO, O.CHAVE_ACESSO, NULL CHAVE_CTE, NULL UF, NULL ANO_MES, NULL CNPJ_CPF,\n"
                     "               NULL INSCRICAO_ESTADUAL, NULL MODELO, NULL SERIE, NULL NUMERO, NULL NUMERO_ECF, NULL COO,\n"
                     "               E.ID_NOTA_FISCAL, D.ID_NOTA_ENTRADA_DOCUMENTOS ORDEM\n"
                     "          FROM TAVRO_MAT.NOTA_ENTRADA E, TAVRO_MAT.NOTA_ENTRADA_DOCUMENTOS D, TAVRO_MAT.NOTA_SAIDA S,\n"
                     "               TAVRO_NFE.NOTA_FISCAL O, TAVRO_FIS.MODELO_DOCUMENTO_EFD M\n"
                     "         WHERE E.ID_NOTA_FISCAL = :ID_NOTA\n"
                     "           AND D.SEQUENCIAL_NOTA_ENTRADA = E.SEQUENCIAL_NOTA_ENTRADA\n"
                     "           AND S.SEQUENCIAL_NOTA_SAIDA = D.SEQUENCIAL_NOTA_SAIDA\n"
                     "           AND O.ID_NOTA_FISCAL = S.ID_NOTA_FISCAL\n"
                     "           AND M.ID_MODELO_DOCUMENTO_EFD (+) = O.ID_MODELO_DOCUMENTO_EFD\n"
                     "           AND " + kModeloNota + " = '55'\n"
                     "           AND NVL(O.SITUACAO, 'D') NOT IN ('C', 'G')\n"
                     "           AND O.CHAVE_ACESSO IS NOT NULL\n"
                     "           AND NOT EXISTS (SELECT 1 FROM TAVRO_NFE.NOTA_FISCAL_DEVOLUCAO V\n"
                     "                            WHERE V.ID_NOTA_FISCAL = E.ID_NOTA_FISCAL\n"
                     "                              AND V.ID_NOTA_FISCAL_DEVOLVIDA = O.ID_NOTA_FISCAL)")},
      // The exit invoice's documents: a typed key or another NF-e's; then the exit invoices of
      // exported items sold in lots, which the invoicing records among the NF-e's references.
      {"Q_TagsNFeRefSaidaDocumentos",
       sqlReferencia("SELECT 'SD' TIPO, NVL(D.CHAVE_ACESSO, O.CHAVE_ACESSO) CHAVE_ACESSO, NULL CHAVE_CTE, NULL UF,\n"
                     "               NULL ANO_MES, NULL CNPJ_CPF, NULL INSCRICAO_ESTADUAL, NULL MODELO, NULL SERIE, NULL NUMERO,\n"
                     "               NULL NUMERO_ECF, NULL COO, S.ID_NOTA_FISCAL, D.ID_NOTA_SAIDA_DOCUMENTOS ORDEM\n"
                     "          FROM TAVRO_MAT.NOTA_SAIDA S, TAVRO_MAT.NOTA_SAIDA_DOCUMENTOS D, TAVRO_NFE.NOTA_FISCAL O\n"
                     "         WHERE S.ID_NOTA_FISCAL = :ID_NOTA\n"
                     "           AND D.SEQUENCIAL_NOTA_SAIDA = S.SEQUENCIAL_NOTA_SAIDA\n"
                     "           AND O.ID_NOTA_FISCAL (+) = D.ID_NOTA_FISCAL\n"
                     "           AND NVL(D.CHAVE_ACESSO, O.CHAVE_ACESSO) IS NOT NULL\n"
                     "        UNION ALL\n"
                     "        SELECT X.TIPO, X.CHAVE_ACESSO, X.CHAVE_CTE, X.UF, X.ANO_MES, X.CNPJ_CPF, X.INSCRICAO_ESTADUAL,\n"
                     "               X.MODELO, X.SERIE, X.NUMERO, X.NUMERO_ECF, X.COO, X.ID_NOTA_FISCAL,\n"
                     "               1000000000 + X.ID_NOTA_FISCAL_REFERENCIADA ORDEM\n"
                     "          FROM TAVRO_NFE.NOTA_FISCAL_REFERENCIADA X\n"
                     "         WHERE X.ID_NOTA_FISCAL = :ID_NOTA AND X.TIPO = 'SD'")},
      {"Q_TagsNFeRefECF", sqlReferencia(referenciasDoTipo("CF"))},
      {"Q_TagsNFeRefCupom", sqlReferencia(referenciasDoTipo("CP"))},
      {"Q_TagsNFeRefNotasProdutor", sqlReferencia(referenciasDoTipo("PR"))},
      {"Q_TagsNFeRefDevolucaoExportIndireta", sqlReferencia(referenciasDoTipo("DE"))},
  };
  return r;
}

// Billing: the invoice and its instalments above 0. Parameters ID_NOTA, AMBIENTE (the
// company's environment number).
inline const QString kTagsNFeFatura = QStringLiteral(
    "SELECT F.NFAT \"nFat_Y03\", TO_CHAR(SUM(F.VALOR) + SUM(NVL(F.VALOR_DESCONTO, 0)), 'FM999999999999990.00') \"vOrig_Y04\",\n"
    "       CASE WHEN :AMBIENTE = 2 OR MAX(F.DATA_EMISSAO) >= TO_DATE('03/09/2018', 'DD/MM/YYYY')\n"
    "              OR SUM(NVL(F.VALOR_DESCONTO, 0)) <> 0\n"
    "            THEN TO_CHAR(SUM(NVL(F.VALOR_DESCONTO, 0)), 'FM999999999999990.00') END \"vDesc_Y05\",\n"
    "       TO_CHAR(SUM(F.VALOR), 'FM999999999999990.00') \"vLiq_Y06\", F.ID_NOTA_FISCAL\n"
    "  FROM TAVRO_NFE.VW_FATURA2 F\n"
    " WHERE F.ID_NOTA_FISCAL = :ID_NOTA\n"
    "   AND F.VALOR > 0\n"
    " GROUP BY F.ID_NOTA_FISCAL, F.NFAT");

// Instalments renumbered from '001' in the order of their own number, due date and value, whatever
// number they are stored with. The window and the final ORDER BY share the same keys, so numbers
// rise with the rows. The filter is the one used for the invoice totals in kTagsNFeFatura, so both
// queries cover the same set of instalments.
inline const QString kTagsNFeDuplicatas = QStringLiteral(
    "SELECT LPAD(TO_CHAR(ROW_NUMBER() OVER (ORDER BY F.NDUP, F.DATA_VENCIMENTO, F.VALOR)), 3, '0') \"nDup_Y08\",\n"
    "       F.DVENC \"dVenc_Y09\", F.VDUP \"vDup_Y10\", F.ID_NOTA_FISCAL\n"
    "  FROM TAVRO_NFE.VW_FATURA2 F\n"
    " WHERE F.ID_NOTA_FISCAL = :ID_NOTA\n"
    "   AND F.VALOR > 0\n"
    " ORDER BY F.NDUP, F.DATA_VENCIMENTO, F.VALOR");

// Where the goods leave the country: the foreign-trade data, or an own-origin export
// (operation "7...") by purpose 2, or purpose 1 of an exporting category with the place set;
// nothing when the order's goods travel in a container on an invoice of a sales order of one
// of the kinds `tipos` (those orders export under their own documents).
inline QString sqlExportacao(const char* tipos) {
  // tipos goes as it stands into an IN list, so it must hold quoted codes separated by commas,
  // such as "'FE'"; an empty text would make the SQL invalid. The foreign-trade view is
  // outer-joined, and its id being null is how its absence is detected; where it has a state or a
  // place, those win over the invoice's. CFOP 7101, for instance, passes the test on its first
  // digit. An invoice without an order finds no container in the NOT EXISTS and is therefore not
  // excluded.
  return QString::fromStdString(
      "SELECT NVL(CX.UF_EMBARQUE, N.UF_EMBARQUE) \"UFSaidaPais_ZA02\", NVL(CX.LOCAL_EMBARQUE, N.LOCAL_EMBARQUE) \"xLocExporta_ZA03\",\n"
      "       NULL \"UFEmbarq_ZA02\", NULL \"xLocEmbarq_ZA03\", N.ID_NOTA_FISCAL\n"
      "  FROM TAVRO_NFE.NOTA_FISCAL N, TAVRO_NFE.VW_COMERCIO_EXTERIOR2 CX, TAVRO_VEN.CATEGORIA_PEDIDO C\n"
      " WHERE N.ID_NOTA_FISCAL = :ID_NOTA\n"
      "   AND CX.ID_NOTA_FISCAL (+) = N.ID_NOTA_FISCAL\n"
      "   AND C.SEQUENCIAL_CATEGORIA_PEDIDO (+) = N.CATEGORIA\n"
      "   AND (CX.ID_NOTA_FISCAL IS NOT NULL\n"
      "        OR (N.ORIGEM = 'A' AND SUBSTR(TO_CHAR(N.CFOP), 1, 1) = '7'\n"
      "            AND (N.FINALIDADE_EMISSAO = 2\n"
      "                 OR (N.FINALIDADE_EMISSAO = 1 AND C.SUB_OPERACAO = 'EXP' AND N.LOCAL_EMBARQUE IS NOT NULL))))\n"
      "   AND NOT EXISTS (SELECT 1 FROM TAVRO_VEN.PEDIDO_CONTAINER PC, TAVRO_VEN.INVOICE IV, TAVRO_VEN.ORDEM_VENDA OV\n"
      "                    WHERE PC.SEQUENCIAL_PEDIDO = N.SEQUENCIAL_PEDIDO AND IV.ID_INVOICE = PC.ID_INVOICE\n"
      "                      AND OV.ID_ORDEM_VENDA = IV.ID_ORDEM_VENDA AND OV.TIPO_ORDEM_VENDA IN (" + std::string(tipos) + "))");
}
// The variant in which containers of 'FE' sales orders suppress the export group.
inline const QString kTagsNFeExportacao = sqlExportacao("'FE'");

// The contributor's observations, in this order: the order's branch text, the incentive map
// of the cattle settlement of an entry with early-slaughter items, the containers' coverage
// value and the RCDC mark (as the export parameters ask), then the NF-e's own rows;
// `filial` further limits the branch text (a condition on N, empty: none).
inline QString sqlObsCont(const char* filial) {
  // filial is inserted just before UNION ALL, so a condition passed in must begin with AND and end
  // with a line break or blank, as in "   AND N.ORIGEM = 'A'\n". The aggregate parts have no GROUP
  // BY and would return one row of nulls for an invoice with nothing to report; their HAVING
  // removes it, a null sum failing the "> 0" test too. The third column is the rank of each
  // source: ORDER BY 3, 1 relies on it, and on the field name within a source. RCDC is 'N' as soon
  // as one item's product is classified 'SUB'.
  return QString::fromStdString(
    "SELECT 'Filial' \"xCampo_Z05\", P.OBS_CONT \"xTexto_Z06\", 0 ORDEM\n"
    "  FROM TAVRO_NFE.NOTA_FISCAL N, TAVRO_VEN.PEDIDO P\n"
    " WHERE N.ID_NOTA_FISCAL = :ID_NOTA\n"
    "   AND P.SEQUENCIAL_PEDIDO = N.SEQUENCIAL_PEDIDO\n"
    "   AND P.OBS_CONT IS NOT NULL\n" + std::string(filial) +
    "UNION ALL\n"
    "SELECT 'Precoce_MS', MAX(A.NUMERO_MAPA_INCENTIVO), 1\n"
    "  FROM TAVRO_NFE.NOTA_FISCAL N, TAVRO_PEC.ACERTO_NFE AN, TAVRO_PEC.ACERTO A\n"
    " WHERE N.ID_NOTA_FISCAL = :ID_NOTA\n"
    "   AND N.TIPO_DOCUMENTO = 0\n"
    "   AND AN.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL\n"
    "   AND A.ID_ACERTO = AN.ID_ACERTO\n"
    "   AND A.NUMERO_MAPA_INCENTIVO IS NOT NULL\n"
    "   AND EXISTS (SELECT 1 FROM TAVRO_NFE.ITEM_NOTA I WHERE I.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL\n"
    "                  AND NVL(I.INCENTIVO_PRECOCE, 0) = 1)\n"
    "HAVING MAX(A.NUMERO_MAPA_INCENTIVO) IS NOT NULL\n"
    "UNION ALL\n"
    "SELECT 'ValorContainer', TRIM(TO_CHAR(SUM(PC.VALOR_COBERTURA), '9999999999990D99')), 2\n"
    "  FROM TAVRO_NFE.NOTA_FISCAL N, TAVRO_VEN.PARAMETROS_EXPORTACAO PE, TAVRO_VEN.PEDIDO_CONTAINER PC\n"
    " WHERE N.ID_NOTA_FISCAL = :ID_NOTA\n"
    "   AND PE.CODIGO_EMPRESA = N.CODIGO_EMPRESA\n"
    "   AND PE.INCLUI_VALOR_CONTAINER_XML = 1\n"
    "   AND PC.SEQUENCIAL_PEDIDO = N.SEQUENCIAL_PEDIDO\n"
    "HAVING SUM(PC.VALOR_COBERTURA) > 0\n"
    "UNION ALL\n"
    "SELECT 'RCDC', CASE WHEN EXISTS (SELECT 1 FROM TAVRO_NFE.ITEM_NOTA I, TAVRO_VEN.PRODUTO PR\n"
    "                                  WHERE I.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL\n"
    "                                    AND PR.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO\n"
    "                                    AND PR.CLASSIFICACAO_EXPORTACAO = 'SUB') THEN 'N' ELSE 'S' END, 3\n"
    "  FROM TAVRO_NFE.NOTA_FISCAL N, TAVRO_VEN.PARAMETROS_EXPORTACAO PE\n"
    " WHERE N.ID_NOTA_FISCAL = :ID_NOTA\n"
    "   AND PE.CODIGO_EMPRESA = N.CODIGO_EMPRESA\n"
    "   AND PE.INCLUIR_RCDC = 1\n"
    "   AND EXISTS (SELECT 1 FROM TAVRO_VEN.PEDIDO_CONTAINER PC WHERE PC.SEQUENCIAL_PEDIDO = N.SEQUENCIAL_PEDIDO\n"
    "                  AND PC.ID_INVOICE IS NOT NULL)\n"
    "UNION ALL\n"
    "SELECT O.CAMPO, O.TEXTO, 4\n"
    "  FROM TAVRO_NFE.NOTA_FISCAL_OBS_CONT O\n"
    " WHERE O.ID_NOTA_FISCAL = :ID_NOTA\n"
    "   AND O.TEXTO IS NOT NULL\n"
    " ORDER BY 3, 1");
}
// The general variant, with no further limit on the order's branch text.
inline const QString kObsCont = sqlObsCont("");

// People or companies allowed to download the XML. The length of the document sends it to one
// column and leaves the other null; an entity without a document has a null length and fills
// neither, though its row is still returned.
inline const QString kTagsNFeAutorizaXML = QStringLiteral(
    "SELECT CASE WHEN LENGTH(TAVRO.SO_NUMERO(E.CPF_CNPJ)) = 14 THEN TAVRO.SO_NUMERO(E.CPF_CNPJ) END \"CNPJ_GA02\",\n"
    "       CASE WHEN LENGTH(TAVRO.SO_NUMERO(E.CPF_CNPJ)) < 14 THEN TAVRO.SO_NUMERO(E.CPF_CNPJ) END \"CPF_GA03\",\n"
    "       A.ID_NOTA_FISCAL_AUTORIZA_XML\n"
    "  FROM TAVRO_NFE.NOTA_FISCAL_AUTORIZA_XML A, TAVRO_VEN.ENTIDADE E\n"
    " WHERE A.ID_NOTA_FISCAL = :ID_NOTA\n"
    "   AND E.ID_ENTIDADE = A.ID_ENTIDADE\n"
    " ORDER BY A.ID_NOTA_FISCAL_AUTORIZA_XML");

// ------------------------------------------------------------------ payment
// Parameters: ID_NOTA_FISCAL, ENVIOU_B25C, CNPJ_INTERMED, ID_PERFIL, EMPRESA, MODELO_DOC, AMBIENTE.
inline std::string cnpjRecebedor() {
  // The receiver's CNPJ, null until note 2023.004 is in force. An installation configured for
  // country code 5860 writes the company's number as it is; elsewhere an 11-digit number, a CPF,
  // gives null and the rest is padded to 14, so a 12-digit number gets two leading zeros. The
  // country test must come first, or those numbers would be dropped or padded. It needs the
  // company under the alias E.
  return "CASE WHEN " + vigente("2023.004", "1.11", ":EMPRESA") +
         " THEN CASE WHEN EXISTS (SELECT 1 FROM TAVRO.CONFIG_TAVRO CF WHERE CF.CODIGO_PAIS_EMPRESA = 5860)"
         " THEN TAVRO.SO_NUMERO(E.CGC) WHEN LENGTH(TAVRO.SO_NUMERO(E.CGC)) = 11 THEN NULL"
         " ELSE LPAD(TAVRO.SO_NUMERO(E.CGC), 14, '0') END END";
}

// The card payment's columns both builders write alike; `cred` is the card company's CNPJ.
inline std::string colunasPagamentoCartao(const std::string& cred) {
  // Opens a SELECT and ends with a comma, so the caller must add at least one more column before
  // its FROM. It expects the invoice as N and the card transaction as T. Once note 2020.006 is in
  // force CNPJ_YA05 depends on the direction: an outgoing invoice takes the intermediary's CNPJ if
  // one was sent, or else the card company's, and an incoming one has null. Before that it is the
  // card company's in every case. A missing payment form is taken as '03'.
  return "SELECT NVL(N.FORMA_PGTO_SEFAZ, '03') \"TPAG_YA02\",\n"
         "       CASE WHEN " + vigente("2020.006", "1.20", ":EMPRESA") +
         " AND NVL(N.FORMA_PGTO_SEFAZ, '03') = '99' THEN N.DESCRICAO_PAGAMENTO END \"xPag_YA02a\",\n"
         "       TO_CHAR(N.VALOR_TOTAL, 'FM999999999999990.00') \"VPAG_YA03\",\n"
         "       CASE WHEN N.TIPO_DOCUMENTO <> 0 THEN '1' END \"TPINTEGRA_YA04A\",\n"
         "       CASE WHEN " + vigente("2020.006", "1.10", ":EMPRESA") +
         " THEN CASE WHEN N.TIPO_DOCUMENTO = 1 THEN CASE WHEN :ENVIOU_B25C = '1' THEN :CNPJ_INTERMED ELSE " + cred +
         " END END ELSE " + cred + " END \"CNPJ_YA05\",\n"
         "       " + codigoBandeiraSQL("T.BANDEIRA") + " \"TBAND_YA06\",\n"
         "       T.CODIGO_AUTORIZACAO \"CAUT_YA07\", '0.00' \"VTROCO_YA09\",\n";
}

// Payment of an invoice whose order is charged by card ('CT'). The subquery keeps the order's
// latest transaction, so repeated attempts do not become repeated payments; an order without a
// transaction gives no row. The card company is outer-joined, so the payment is still reported
// when it is unknown, with its CNPJ null.
inline const QString& sqlTagsNFePagamentoCartao() {
  const std::string cred = "TAVRO.SO_NUMERO(CR.CPF_CNPJ)";
  static const QString s = QString::fromStdString(
      colunasPagamentoCartao(cred) +
      "       CASE WHEN " + vigente("2023.004", "1.11", ":EMPRESA") + " AND LENGTH(" + cred + ") > 11 THEN LPAD(" + cred +
      ", 14, '0') END \"CNPJPag_YA03c\",\n"
      "       " + cnpjRecebedor() + " \"CNPJReceb_YA07a\",\n"
      "       CASE WHEN :ENVIOU_B25C = '1' THEN :CNPJ_INTERMED END \"CNPJ_YB02\",\n"
      "       CASE WHEN :ENVIOU_B25C = '1' THEN :ID_PERFIL END \"idCadIntTran_YB02\", N.ID_NOTA_FISCAL\n"
      "  FROM TAVRO_NFE.NOTA_FISCAL N, TAVRO_VEN.PEDIDO P, TAVRO_VEN.TRANSACAO_CARTAO T, TAVRO_VEN.ENTIDADE CR,\n"
      "       TAVRO_FIS.EMPRESA E\n"
      " WHERE N.ID_NOTA_FISCAL = :ID_NOTA_FISCAL\n"
      "   AND P.SEQUENCIAL_PEDIDO = N.SEQUENCIAL_PEDIDO\n"
      "   AND P.TIPO_ESPECIE_COBRANCA = 'CT'\n"
      "   AND T.ID_TRANSACAO_CARTAO = (SELECT MAX(T2.ID_TRANSACAO_CARTAO) FROM TAVRO_VEN.TRANSACAO_CARTAO T2\n"
      "                                 WHERE T2.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO)\n"
      "   AND CR.ID_ENTIDADE (+) = T.ID_ENTIDADE_CREDENCIADORA\n"
      "   AND E.CODIGO_EMPRESA = N.CODIGO_EMPRESA");
  return s;
}

inline const QString& sqlParteNFe() {
  // Chooses the payment form, with a recorded form winning in every case. For purpose 1, or none,
  // an incoming invoice falls back to '99' and an outgoing one to the order's kind of charge: 'AV'
  // '01', 'CH' '02', 'CA' '05', 'CO' '15', others '99'. Any other purpose falls back to '90', no
  // payment. An invoice without an order has a null kind and reaches '99' as well.
  const std::string tp =
      "CASE WHEN NVL(N.FINALIDADE_EMISSAO, 1) = 1 THEN CASE WHEN N.TIPO_DOCUMENTO = 0 THEN NVL(N.FORMA_PGTO_SEFAZ, '99')"
      " ELSE NVL(N.FORMA_PGTO_SEFAZ, DECODE(P.TIPO_ESPECIE_COBRANCA, 'AV', '01', 'CH', '02', 'CA', '05', 'CO', '15', '99'))"
      " END ELSE NVL(N.FORMA_PGTO_SEFAZ, '90') END";
  // The inner query computes the form once and the outer one tests it as X.TPAG, since Oracle
  // cannot use an alias in the select list that defines it. PRIMEIRO is an aggregate, so it gives
  // one row even when the invoice has no titles, and joining it does not lose the invoice; the
  // agency is then null. An outgoing sale of 1500 charged by 'CO' gives '15' and '1500.00', with
  // the agency's CNPJ and state once note 2023.004 is in force. Form '90' and purposes other than
  // 1 write '0.00'. 3.x companies get no row.
  static const QString s = QString::fromStdString(
      "SELECT X.TPAG \"TPAG_YA02\", X.XPAG \"xPag_YA02a\",\n"
      "       CASE WHEN X.TPAG = '90' THEN '0.00' WHEN X.FINALIDADE = 1 THEN X.VPAG ELSE '0.00' END \"VPAG_YA03\",\n"
      "       CASE WHEN X.TIPO_DOCUMENTO <> 0 AND (X.TPAG IN ('03', '04') OR :ENVIOU_B25C = '1') THEN '1' END \"TPINTEGRA_YA04a\",\n"
      "       CASE WHEN X.VIGENTE_110 = 1 AND X.TIPO_DOCUMENTO = 1 AND :ENVIOU_B25C = '1' THEN :CNPJ_INTERMED END \"CNPJ_YA05\",\n"
      "       CASE WHEN X.VIGENTE_2023 = 1 AND X.TPAG = '15' THEN LPAD(TAVRO.SO_NUMERO(X.CNPJ_AGENCIA), 14, '0') END \"CNPJPag_YA03c\",\n"
      "       CASE WHEN X.VIGENTE_2023 = 1 AND X.TPAG = '15' THEN X.UF_AGENCIA END \"UFPag_YA03d\",\n"
      "       X.ID_NOTA_FISCAL\n"
      "  FROM (SELECT " + tp + " TPAG,\n"
      "               CASE WHEN " + vigente("2020.006", "1.20", ":EMPRESA") + " THEN N.DESCRICAO_PAGAMENTO END XPAG,\n"
      "               NVL(N.FINALIDADE_EMISSAO, 1) FINALIDADE, TO_CHAR(N.VALOR_TOTAL, 'FM999999999999990.00') VPAG,\n"
      "               N.TIPO_DOCUMENTO,\n"
      "               CASE WHEN " + vigente("2020.006", "1.10", ":EMPRESA") + " THEN 1 ELSE 0 END VIGENTE_110,\n"
      "               CASE WHEN " + vigente("2023.004", "1.11", ":EMPRESA") + " THEN 1 ELSE 0 END VIGENTE_2023,\n"
      // The bank agency of the invoice's first receivable title.
      "               (SELECT MAX(A.CNPJ_AGENCIA) FROM TAVRO_FIN.TITULO_RECEBER T, TAVRO_FIN.CONTA_CORRENTE CC,\n"
      "                       TAVRO_FIN.AGENCIA A\n"
      "                 WHERE T.SEQUENCIAL_TITULO_RECEBER = PRIMEIRO.TITULO\n"
      "                   AND CC.SEQUENCIAL_CONTA_CORRENTE = T.SEQUENCIAL_CONTA_CORRENTE\n"
      "                   AND A.SEQUENCIAL_AGENCIA = CC.SEQUENCIAL_AGENCIA) CNPJ_AGENCIA,\n"
      "               (SELECT MAX(A.UF_AGENCIA) FROM TAVRO_FIN.TITULO_RECEBER T, TAVRO_FIN.CONTA_CORRENTE CC,\n"
      "                       TAVRO_FIN.AGENCIA A\n"
      "                 WHERE T.SEQUENCIAL_TITULO_RECEBER = PRIMEIRO.TITULO\n"
      "                   AND CC.SEQUENCIAL_CONTA_CORRENTE = T.SEQUENCIAL_CONTA_CORRENTE\n"
      "                   AND A.SEQUENCIAL_AGENCIA = CC.SEQUENCIAL_AGENCIA) UF_AGENCIA,\n"
      "               N.ID_NOTA_FISCAL\n"
      "          FROM TAVRO_NFE.NOTA_FISCAL N, TAVRO_VEN.PEDIDO P, TAVRO_VEN.PARAMETROS PV,\n"
      "               (SELECT MIN(NT.SEQUENCIAL_TITULO_RECEBER) TITULO FROM TAVRO_NFE.NOTA_FISCAL_TITULO NT\n"
      "                 WHERE NT.ID_NOTA_FISCAL = :ID_NOTA_FISCAL) PRIMEIRO\n"
      "         WHERE N.ID_NOTA_FISCAL = :ID_NOTA_FISCAL\n"
      "           AND P.SEQUENCIAL_PEDIDO (+) = N.SEQUENCIAL_PEDIDO\n"
      "           AND PV.CODIGO_EMPRESA (+) = N.CODIGO_EMPRESA\n"
      "           AND SUBSTR(" + kVersao + ", 1, 1) <> '3') X");
  return s;
}

// Reads no table: DUAL gives exactly one row, whose fields repeat the caller's binds when an
// intermediary was sent (ENVIOU_B25C = '1') and are null otherwise. The reader has to test the
// values, since the row is there in both cases.
inline const QString kParte_YB = QStringLiteral(
    "SELECT CASE WHEN :ENVIOU_B25C = '1' THEN :CNPJ_INTERMED END \"CNPJ_YB02\",\n"
    "       CASE WHEN :ENVIOU_B25C = '1' THEN :ID_PERFIL END \"idCadIntTran_YB03\", 0 ID\n"
    "  FROM DUAL");

// ------------------------------------------------------------------ lookups
// The largest item id of the NF-e whose ICMS tag is in the list.
inline QString sqlExisteCST(const char* tags) {
  // The column read is the invoice's id, not an item's, so the result is that same id when at
  // least one item matches. MAX without GROUP BY returns one row even when none does, holding
  // null, so the test is on null and not on an empty result. tags replaces %1 as it stands and
  // must be quoted codes separated by commas, such as "'900'".
  return QStringLiteral("SELECT MAX(I.ID_NOTA_FISCAL) EXISTE FROM TAVRO_NFE.ITEM_NOTA I\n"
                        " WHERE I.ID_NOTA_FISCAL = :ID_NOTA AND I.TAG_ICMS IN (%1)")
      .arg(QLatin1String(tags));
}

// Here N.CATEGORIA is looked up among the order categories, while kCategoriaSemEstorno looks the
// same column up among the entry categories, limited to origin 'ES'. The profile therefore has
// meaning for invoices whose category is an order's. The join is an inner one: an invoice without
// a category gives no row.
inline const QString kPerfilCategoriaNFe = QStringLiteral(
    "SELECT C.IDENTIFICACAO_PERFIL FROM TAVRO_NFE.NOTA_FISCAL N, TAVRO_VEN.CATEGORIA_PEDIDO C\n"
    " WHERE C.SEQUENCIAL_CATEGORIA_PEDIDO = N.CATEGORIA AND N.ID_NOTA_FISCAL = :ID_NOTA");

// An incoming NF-e's entry category that keeps no stock and has no reversal movement type.
inline const QString kCategoriaSemEstorno = QStringLiteral(
    "SELECT C.SEQUENCIAL_CATEGORIA_ENTRADA || '-' || C.DESCRICAO CATEGORIA\n"
    "  FROM TAVRO_NFE.NOTA_FISCAL N, TAVRO_MAT.CATEGORIA_NOTA_ENTRADA C\n"
    " WHERE N.ID_NOTA_FISCAL = :ID_NOTA\n"
    "   AND N.ORIGEM = 'ES'\n"
    "   AND C.SEQUENCIAL_CATEGORIA_ENTRADA = N.CATEGORIA\n"
    "   AND C.ATUALIZA_ESTOQUE_ENTRADA = 'N'\n"
    "   AND C.TIPO_MOVIMENTACAO_CANCELAMENTO IS NULL");

}  // namespace edoc::sqlnfe
