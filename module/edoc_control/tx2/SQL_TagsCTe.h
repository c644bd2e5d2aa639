/*
 * Builds the text of the Oracle queries that read one CT-e and its groups as tag columns; it runs
 * none of them. Small helpers wrap SQL fragments, colunasTagsCTe combines them into the header's
 * column table, and sqlTagsCTe renders that table once per layout and joins the results. The
 * groups are statements of their own, bound by :ID_CTE, except the components of a complement,
 * which take the id returned by kTagsCTeComplemento. Each group carries its own tests on type,
 * service or layout, so one that does not apply returns no rows. Helper arguments are SQL text,
 * while values come in as bind parameters.
 */
#pragma once
// The Oracle SQL of the CT-e tag queries: each column is named after the layout's tag and
// field number, the last column of each query is its key (never written). The header is one
// union of the three layouts the CT-e's own VERSAO_MODAL selects ("4.00", "3.00", any other:
// the oldest), written from one column table so the layouts differ only where they must.
#include <string>
#include <vector>

#include <QString>

namespace edoc::sqlcte {

// One header column: its expression in layout 4.00, in 3.00 and in the oldest layout; an
// empty expression is the one before it (3.00 takes 4.00's, the oldest takes 3.00's).
struct TColunaCTe {
  // Becomes the quoted column alias, so its upper and lower case count.
  const char* campo;
  // An empty string and the text NULL mean different things: empty inherits, NULL blanks the
  // column, and a blank is inherited too. CRT_1573 has the tax regime in 4.00, NULL in 3.00 and an
  // empty oldest expression, so both older layouts return null.
  std::string e4, e3, eAntigo;
};

// Amounts and rates with a point whatever the session's separator.
inline std::string f2(const std::string& x) { return "TO_CHAR(" + x + ", 'FM999999999999990.00')"; }
// There is no ELSE, so the column is null when the condition is false or unknown. Most tags are
// kept out of a CT-e they don't belong to in this way.
inline std::string quando(const std::string& cond, const std::string& x) {
  return "CASE WHEN " + cond + " THEN " + x + " END";
}
// Strips a tax id or registration to its digits through the database function, so the work is done
// inside the query.
inline std::string soNumero(const std::string& x) { return "TAVRO.SO_NUMERO(" + x + ")"; }

// The layout predicates on a CT-e row (alias a).
inline std::string layout4(const std::string& a) { return "NVL(" + a + ".VERSAO_MODAL, ' ') = '4.00'"; }
// NVL turns a null version into a blank, which makes the comparison false instead of unknown.
inline std::string layout3(const std::string& a) { return "NVL(" + a + ".VERSAO_MODAL, ' ') = '3.00'"; }
// Takes what the other two predicates leave, so a row matches exactly one of the three. A null
// version becomes a blank and lands here; without NVL the NOT IN would be unknown and such a CT-e
// would have no header row. Callers also negate this text to mean 3.00 or 4.00.
inline std::string layoutAntigo(const std::string& a) {
  return "NVL(" + a + ".VERSAO_MODAL, ' ') NOT IN ('3.00', '4.00')";
}

// The single quotes are part of the value, since it is pasted into the SQL as a literal.
inline const char* kHomologacao = "'CT-E EMITIDO EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL'";

// Returns the one table from which the three layouts are written. The strings and lambdas before
// it are building blocks: conditions that decide when a tag is filled, and makers that spread one
// expression over the layouts.
inline const std::vector<TColunaCTe>& colunasTagsCTe() {
  // Only environment 1 counts as production; a null environment is read as 2 and gets the test
  // texts.
  const std::string homolog = "NVL(V.TIPO_AMBIENTE, 2) <> 1";
  // A party's name: the homologation text (4.00: the sender's name) in the test environment.
  auto nome = [&](const std::string& x) -> TColunaCTe {
    // The empty tag name is filled in by com, and the empty last expression gives the oldest
    // layout the 3.00 text. In production both expressions come down to x.
    return {"", "CASE WHEN " + homolog + " THEN V.REMETENTE_RAZAO_SOCIAL ELSE " + x + " END",
            "CASE WHEN " + homolog + " THEN " + kHomologacao + " ELSE " + x + " END", ""};
  };
  // The same, null when the party has neither tax id.
  auto nomeComDoc = [&](const std::string& p) -> TColunaCTe {
    // Wraps the 4.00 and 3.00 expressions; the oldest stays empty and so inherits the wrapped 3.00
    // one. Without the test, a CT-e in the test environment that has no dispatcher would still get
    // a dispatcher's name.
    TColunaCTe c = nome("V." + p + "_RAZAO_SOCIAL");
    const std::string sem = "V." + p + "_CNPJ IS NULL AND V." + p + "_CPF IS NULL";
    c.e4 = "CASE WHEN " + sem + " THEN NULL ELSE " + c.e4 + " END";
    c.e3 = "CASE WHEN " + sem + " THEN NULL ELSE " + c.e3 + " END";
    return c;
  };
  // Takes the column by value and returns it with its tag name, so the name makers above need not
  // know the tag.
  auto com = [](const char* campo, TColunaCTe c) {
    c.campo = campo;
    return c;
  };
  // Roles 0 to 3 point to a party already in the CT-e and go to toma_36. Role 4 is a taker with
  // data of its own, which fills toma_38 and the columns made by outroToma.
  const std::string toma4 = "V.TOMADOR_PAPEL = 4";
  // The argument x is the end of a column name: outroToma("cnpj_39", "CNPJ") gives CASE WHEN
  // V.TOMADOR_PAPEL = 4 THEN V.TOMADOR_CNPJ END.
  auto outroToma = [&](const char* campo, const std::string& x) -> TColunaCTe {
    return {campo, quando(toma4, "V.TOMADOR_" + x), "", ""};
  };
  // Part of each CST condition below, so an issuer marked as Simples Nacional gets none of those
  // groups and is reported through indSN_635 instead.
  const std::string naoSN = "NVL(V.ICMS_SIMPLES_NACIONAL, 0) <> 1";
  // The argument lista is ready SQL, quotes included, so that one group can serve several codes,
  // as in "'40', '41', '51'".
  auto cst = [&](const std::string& lista) {
    return naoSN + " AND V.CODIGO_SITUACAO_TRIBUTARIA IN (" + lista + ")";
  };
  // CST 90 has two groups, chosen by comparing the state where the trip starts with the issuer's.
  // SP and SP fill cst_624 and the tags after it; SP and MG fill cst_630 and its own.
  const std::string c90mesma = cst("'90'") + " AND V.UF_INICIO = V.EMITENTE_UF";
  // NVL makes one null state count as a different state. A plain <> would be unknown there and
  // leave the row in neither group.
  const std::string c90outra = cst("'90'") + " AND NVL(V.UF_INICIO, ' ') <> NVL(V.EMITENTE_UF, ' ')";
  // Relief and benefit code: layouts 3.00 and 4.00 only.
  auto deson = [&](const char* campo, const std::string& cond, const char* coluna) -> TColunaCTe {
    // The column name decides the format: one that begins with VALOR is an amount and goes through
    // f2, while a code such as CODIGO_BENEFICIO_ICMS is written as stored.
    const std::string v = std::string("V.") + coluna;
    const std::string x = quando(cond, std::string(coluna).rfind("VALOR", 0) == 0 ? f2(v) : v);
    // The oldest layout needs the text NULL here, since an empty string would inherit the 3.00
    // expression.
    return {campo, x, x, "NULL"};
  };
  // Same expression in the three layouts, filled only under the condition of its CST group.
  auto icms = [&](const char* campo, const std::string& cond, const std::string& x) -> TColunaCTe {
    return {campo, quando(cond, x), "", ""};
  };
  // CT-e types 0 and 3, the normal and the substitute one. Cargo, billing and road tags depend on
  // it, so complements and annulments leave them null.
  const std::string normalOuSub = "V.TIPO_CTE IN (0, 3)";
  const std::string sub = "V.TIPO_CTE = 3";
  // The three substitute conditions are nested, each adding a test to the one before: the type,
  // then the taker's ICMS flag, then the flag for the details of the taker's document. A
  // substitute with the first flag at 1 and the second at 0 can fill the key tags but not cnpj_456
  // to dEmi_462.
  const std::string subIcms = sub + " AND V.CTESUB_TOMADOR_ICMS = 1";
  const std::string subInf = subIcms + " AND V.CTESUB_INF_NFE_CTE_TOMADOR = 1";
  const std::string anu = "V.TIPO_CTE = 2";
  // A single test gates the whole sharing group, so its tags are filled or left out together. A
  // null rate counts as zero and leaves them out.
  const std::string difa = "NVL(V.DIFA_ALIQUOTA_UF_DESTINO, 0) > 0";
  // Needs both the company's setting and a bound hash. Binding a null :HASHCSRT blanks idCSRT_475
  // and hashCSRT_476 together, so neither is sent without the other.
  const std::string csrt = "NVL(P.ENVIA_HASH_RESP_TECNICO, 0) = 1 AND :HASHCSRT IS NOT NULL";
  // Gives 1 when the substituted CT-e had another taker role or taker id, and null otherwise. NVL
  // on both sides makes two nulls equal. A role of 0 on the original and 3 on the substitute gives
  // 1; with no substituted CT-e, EXISTS finds no row and the result is null.
  const std::string alteraToma =
      "CASE WHEN " + sub +
      " AND EXISTS (SELECT 1 FROM TAVRO_FIS.CTE O WHERE O.ID_CTE = V.ID_CTE_SUBSTITUIDO"
      " AND (NVL(O.TOMADOR_PAPEL, 0) <> NVL(V.TOMADOR_PAPEL, 0) OR NVL(O.ID_TOMADOR, 0) <> NVL(V.ID_TOMADOR, 0)))"
      " THEN 1 END";
  // The order of the cases matters: a taker marked as a non-contributor gives 9 even if the
  // registration says ISENTO. Trim and upper case let " isento" count as ISENTO and give 2.
  const std::string indIEToma =
      "CASE WHEN V.TOMA_NAO_CONTRIBUINTE = 1 THEN 9 WHEN UPPER(TRIM(V.TOMA_IE)) = 'ISENTO' THEN 2 ELSE 1 END";
  // Both the flag and a pickup tax id are required. All the pickup tags share this test, so they
  // appear as a group or not at all.
  const std::string retirada = "NVL(V.RETIRADA_DIFERENTE, 0) = 1 AND V.RETIRADA_CNPJ_NUMERO IS NOT NULL";
  // NULL for 4.00, inherited by 3.00 through the empty string, and the real expression for the
  // oldest layout.
  auto antigo = [](const char* campo, const std::string& x) -> TColunaCTe { return {campo, "NULL", "", x}; };
  // Written once under 4.00 and inherited by the other two.
  auto todos = [](const char* campo, const std::string& x) -> TColunaCTe { return {campo, x, "", ""}; };
  // Layouts before 4.00 only: 4.00 has no place for it.
  auto ate3 = [](const char* campo, const std::string& x) -> TColunaCTe { return {campo, "NULL", x, ""}; };

  // Static, so the rows are built on the first call and kept. Their order is the column order of
  // the query, and id_cte has to stay last because the last column is the key. The ICMS groups
  // read the same source columns under different tags, and the CST picks the group: code 00 with
  // base 1000, rate 12 and tax 120 fills cst_609 with 00, vBC_610 with 1000.00, pICMS_611 with
  // 12.00 and vICMS_612 with 120.00, and leaves the other groups null.
  static const std::vector<TColunaCTe> c = {
      // Identification.
      {"versao_2", "V.VERSAO_MODAL", "", "'2.00'"},
      todos("id_3", "'CTe' || V.CHAVE_ACESSO_CTE"),
      todos("cUF_5", "V.EMITENTE_UF_IBGE"),
      todos("cCT_6", "V.CCT"),
      todos("CFOP_7", "V.CFOP"),
      todos("natOp_8", "V.CFOP_DESCRICAO"),
      antigo("forpag_9", "V.FORMA_PAGAMENTO"),
      todos("mod_10", "NVL(V.MODELO, '57')"),
      todos("serie_11", "V.SERIE"),
      todos("nCT_12", "V.NUMERO_DOCUMENTO"),
      {"dhEmi_13", "V.DATA_EMISSAO_FORMATADA || V.FUSO_HORARIO", "", "V.DATA_EMISSAO_FORMATADA"},
      todos("tpImp_14", "V.TIPO_IMPRESSAO"),
      // The layout's emission type of the mode (EPEC, 2 on the row, is 4), as the key's digit.
      todos("tpEmis_15", "V.TIPO_EMISSAO"),
      todos("cDV_16", "V.DIGITO_VERIFICADOR"),
      todos("tpAmb_17", "V.TIPO_AMBIENTE"),
      todos("tpCTE_18", "V.TIPO_CTE"),
      {"chCTE_1414", "NULL", quando("V.TIPO_CTE = 1 AND V.CHAVE_ACESSO_COMPLEMENTO IS NOT NULL", "V.CHAVE_ACESSO_COMPLEMENTO"),
       "NULL"},
      todos("procEmi_19", "V.PROCESSO_EMISSAO"),
      todos("verProc_20", "V.VERSAO_PROCESSO"),
      antigo("RefCTE_21", "V.CHAVE_ACESSO_REFERENCIADO"),
      todos("cMunEnv_672", "V.EMITENTE_COD_MUNICIPIO"),
      todos("xMunEnv_673", "V.EMITENTE_MUNICIPIO"),
      todos("UFEnv_674", "V.EMITENTE_UF"),
      todos("modal_25", "'01'"),
      todos("tpServ_26", "V.TIPO_SERVICO"),
      todos("cMunIni_27", "V.INICIO_COD_MUNICIPIO"),
      todos("xMunIni_28", "V.INICIO_MUNICIPIO"),
      todos("UFini_29", "V.UF_INICIO"),
      todos("cMunFim_30", "V.FIM_COD_MUNICIPIO"),
      todos("xMunFim_31", "V.FIM_MUNICIPIO"),
      todos("UFFim_32", "V.UF_FIM"),
      todos("retira_33", "V.RETIRA"),
      // Taker.
      {"indIEToma_1406", indIEToma, "", "NULL"},
      todos("toma_36", quando("V.TOMADOR_PAPEL BETWEEN 0 AND 3", "V.TOMADOR_PAPEL")),
      todos("toma_38", quando(toma4, "4")),
      outroToma("cnpj_39", "CNPJ"),
      outroToma("cpf_40", "CPF"),
      outroToma("IE_41", "IE"),
      outroToma("xNome_42", "RAZAO_SOCIAL"),
      outroToma("xFant_43", "NOME_FANTASIA"),
      outroToma("fone_44", "FONE"),
      outroToma("xlgr_46", "LOGRADOURO"),
      outroToma("nro_47", "NUMERO"),
      outroToma("xcpl_48", "COMPLEMENTO"),
      outroToma("xBairro_49", "BAIRRO"),
      outroToma("cMun_50", "COD_MUNICIPIO"),
      outroToma("xMun_51", "MUNICIPIO"),
      outroToma("cep_52", "CEP"),
      outroToma("uf_53", "UF"),
      outroToma("cPais_54", "COD_PAIS"),
      outroToma("xPais_55", "PAIS"),
      outroToma("Email_601", "EMAIL"),
      // Contingency and remarks.
      todos("dhCont_602", "V.CONTINGENCIA_DATA_FORMATADA"),
      todos("xJust_603", "V.CONTINGENCIA_JUSTIFICATIVA"),
      todos("xObs_87", "V.OBSERVACOES_GERAIS"),
      // Issuer.
      todos("cnpj_95", "V.EMITENTE_CNPJ"),
      todos("ie_96", "V.EMITENTE_IE"),
      com("xNome_97", nome("V.EMITENTE_RAZAO_SOCIAL")),
      todos("xFant_98", "V.EMITENTE_NOME_FANTASIA"),
      todos("xLgr_100", "V.EMITENTE_LOGRADOURO"),
      todos("nro_101", "V.EMITENTE_NUMERO"),
      todos("xCpl_102", "V.EMITENTE_COMPLEMENTO"),
      todos("xBairro_103", "V.EMITENTE_BAIRRO"),
      todos("cMun_104", "V.EMITENTE_COD_MUNICIPIO"),
      todos("xMun_105", "V.EMITENTE_MUNICIPIO"),
      todos("cep_106", "V.EMITENTE_CEP"),
      todos("uf_107", "V.EMITENTE_UF"),
      todos("fone_110", "V.EMITENTE_FONE"),
      {"CRT_1573", "V.REGIME_TRIBUTARIO", "NULL", ""},
      // Sender.
      todos("cnpj_112", "V.REMETENTE_CNPJ"),
      todos("cpf_113", "V.REMETENTE_CPF"),
      todos("ie_114", "V.REMETENTE_IE"),
      com("xNome_115", nome("V.REMETENTE_RAZAO_SOCIAL")),
      todos("xFant_116", "V.REMETENTE_NOME_FANTASIA"),
      todos("fone_117", "V.REMETENTE_FONE"),
      todos("xLgr_119", "V.REMETENTE_LOGRADOURO"),
      todos("nro_120", "V.REMETENTE_NUMERO"),
      todos("xCpl_121", "V.REMETENTE_COMPLEMENTO"),
      todos("xBairro_122", "V.REMETENTE_BAIRRO"),
      todos("cMun_123", "V.REMETENTE_COD_MUNICIPIO"),
      todos("xMun_124", "V.REMETENTE_MUNICIPIO"),
      todos("cep_125", "V.REMETENTE_CEP"),
      todos("uf_126", "V.REMETENTE_UF"),
      todos("cPais_127", "V.REMETENTE_COD_PAIS"),
      todos("xPais_128", "V.REMETENTE_PAIS"),
      todos("email_604", "V.REMETENTE_EMAIL"),
      // Dispatcher.
      todos("cnpj_165", "V.EXPEDIDOR_CNPJ"),
      todos("cpf_166", "V.EXPEDIDOR_CPF"),
      todos("ie_167", "V.EXPEDIDOR_IE"),
      com("xNome_168", nomeComDoc("EXPEDIDOR")),
      todos("fone_169", "V.EXPEDIDOR_FONE"),
      todos("xLgr_171", "V.EXPEDIDOR_LOGRADOURO"),
      todos("nro_172", "V.EXPEDIDOR_NUMERO"),
      todos("xCpl_173", "V.EXPEDIDOR_COMPLEMENTO"),
      todos("xBairro_174", "V.EXPEDIDOR_BAIRRO"),
      todos("cMun_175", "V.EXPEDIDOR_COD_MUNICIPIO"),
      todos("xMun_176", "V.EXPEDIDOR_MUNICIPIO"),
      todos("CEP_177", "V.EXPEDIDOR_CEP"),
      todos("UF_178", "V.EXPEDIDOR_UF"),
      todos("cpais_179", "V.EXPEDIDOR_COD_PAIS"),
      todos("xPais_180", "V.EXPEDIDOR_PAIS"),
      // Receiver.
      todos("cnpj_182", "V.RECEBEDOR_CNPJ"),
      todos("cpf_183", "V.RECEBEDOR_CPF"),
      todos("ie_184", "V.RECEBEDOR_IE"),
      com("xNome_185", nomeComDoc("RECEBEDOR")),
      todos("fone_186", "V.RECEBEDOR_FONE"),
      todos("xLgr_188", "V.RECEBEDOR_LOGRADOURO"),
      todos("nro_189", "V.RECEBEDOR_NUMERO"),
      todos("xCpl_190", "V.RECEBEDOR_COMPLEMENTO"),
      todos("xBairro_191", "V.RECEBEDOR_BAIRRO"),
      todos("cMun_192", "V.RECEBEDOR_COD_MUNICIPIO"),
      todos("xMun_193", "V.RECEBEDOR_MUNICIPIO"),
      todos("CEP_194", "V.RECEBEDOR_CEP"),
      todos("UF_195", "V.RECEBEDOR_UF"),
      todos("cpais_196", "V.RECEBEDOR_COD_PAIS"),
      todos("xPais_197", "V.RECEBEDOR_PAIS"),
      // Addressee.
      todos("cnpj_199", "V.DESTINATARIO_CNPJ"),
      todos("cpf_200", "V.DESTINATARIO_CPF"),
      todos("ie_201", "V.DESTINATARIO_IE"),
      com("xNome_202", nome("V.DESTINATARIO_RAZAO_SOCIAL")),
      todos("fone_203", "V.DESTINATARIO_FONE"),
      todos("isuf_204", "V.DESTINATARIO_SUFRAMA"),
      todos("xLgr_206", "V.DESTINATARIO_LOGRADOURO"),
      todos("nro_207", "V.DESTINATARIO_NUMERO"),
      todos("xCpl_208", "V.DESTINATARIO_COMPLEMENTO"),
      todos("xBairro_209", "V.DESTINATARIO_BAIRRO"),
      todos("cMun_210", "V.DESTINATARIO_COD_MUNICIPIO"),
      todos("xMun_211", "V.DESTINATARIO_MUNICIPIO"),
      todos("cep_212", "V.DESTINATARIO_CEP"),
      todos("uf_213", "V.DESTINATARIO_UF"),
      todos("cPais_214", "V.DESTINATARIO_COD_PAIS"),
      todos("xPais_215", "V.DESTINATARIO_PAIS"),
      todos("email_608", "V.DESTINATARIO_EMAIL"),
      // Pickup place of the oldest layout.
      antigo("cnpj_217", quando(retirada, "V.RETIRADA_CNPJ_NUMERO")),
      antigo("xNome_219", quando(retirada, "V.RETIRADA_NOME")),
      antigo("xLgr_220", quando(retirada, "V.RETIRADA_ENDERECO")),
      antigo("nro_221", quando(retirada, "V.RETIRADA_NUMERO")),
      antigo("xBairro_223", quando(retirada, "V.RETIRADA_BAIRRO")),
      antigo("cMun_224", quando(retirada, "V.RETIRADA_COD_MUNICIPIO")),
      antigo("xMun_225", quando(retirada, "V.RETIRADA_MUNICIPIO")),
      antigo("uf_226", quando(retirada, "V.RETIRADA_UF")),
      // Values.
      todos("vTPrest_228", f2("V.VALOR_PRESTACAO_SERVICO_TOTAL")),
      todos("vRec_229", f2("V.VALOR_PRESTACAO_SERV_RECEBER")),
      // ICMS by CST.
      icms("cst_609", cst("'00'"), "V.CODIGO_SITUACAO_TRIBUTARIA"),
      icms("vBC_610", cst("'00'"), f2("V.BASE_CALCULO_ICMS")),
      icms("pICMS_611", cst("'00'"), f2("V.ALIQUOTA_ICMS")),
      icms("vICMS_612", cst("'00'"), f2("V.VALOR_ICMS")),
      icms("cst_613", cst("'20'"), "V.CODIGO_SITUACAO_TRIBUTARIA"),
      icms("pRedBC_614", cst("'20'"), f2("V.PERCENTUAL_REDUCAO_BASE_ICMS")),
      icms("vBC_615", cst("'20'"), f2("V.BASE_CALCULO_ICMS")),
      icms("pICMS_616", cst("'20'"), f2("V.ALIQUOTA_ICMS")),
      icms("vICMS_617", cst("'20'"), f2("V.VALOR_ICMS")),
      deson("vICMSDeson_522", cst("'20'"), "VALOR_DESONERACAO_ICMS"),
      deson("cBenef_523", cst("'20'"), "CODIGO_BENEFICIO_ICMS"),
      icms("cst_618", cst("'40', '41', '51'"), "V.CODIGO_SITUACAO_TRIBUTARIA"),
      deson("vICMSDeson_524", cst("'40', '41', '45', '51'"), "VALOR_DESONERACAO_ICMS"),
      deson("cBenef_525", cst("'40', '41', '45', '51'"), "CODIGO_BENEFICIO_ICMS"),
      icms("cst_619", cst("'60'"), "V.CODIGO_SITUACAO_TRIBUTARIA"),
      icms("vBCSTRet_620", cst("'60'"), f2("V.BASE_CALCULO_ICMS")),
      icms("vICMSSTRet_621", cst("'60'"), f2("V.VALOR_ICMS")),
      icms("pICMSSTRet_622", cst("'60'"), f2("V.ALIQUOTA_ICMS")),
      deson("vICMSDeson_526", cst("'60'"), "VALOR_DESONERACAO_ICMS"),
      deson("cBenef_527", cst("'60'"), "CODIGO_BENEFICIO_ICMS"),
      icms("cst_624", c90mesma, "V.CODIGO_SITUACAO_TRIBUTARIA"),
      icms("pRedBC_625", c90mesma, f2("V.PERCENTUAL_REDUCAO_BASE_ICMS")),
      icms("vBC_626", c90mesma, f2("V.BASE_CALCULO_ICMS")),
      icms("pICMS_627", c90mesma, f2("V.ALIQUOTA_ICMS")),
      icms("vICMS_628", c90mesma, f2("V.VALOR_ICMS")),
      deson("vICMSDeson_528", c90mesma, "VALOR_DESONERACAO_ICMS"),
      deson("cBenef_529", c90mesma, "CODIGO_BENEFICIO_ICMS"),
      icms("cst_630", c90outra, "V.CODIGO_SITUACAO_TRIBUTARIA"),
      icms("pRedBCOutraUF_631", c90outra, f2("V.PERCENTUAL_REDUCAO_BASE_ICMS")),
      icms("vBCOutraUF_632", c90outra, f2("V.BASE_CALCULO_ICMS")),
      icms("pICMSOutraUF_633", c90outra, f2("V.ALIQUOTA_ICMS")),
      icms("vICMSOutraUF_634", c90outra, f2("V.VALOR_ICMS")),
      deson("vICMSDeson_530", c90outra, "VALOR_DESONERACAO_ICMS"),
      deson("cBenef_531", c90outra, "CODIGO_BENEFICIO_ICMS"),
      todos("indSN_635", quando("V.ICMS_SIMPLES_NACIONAL = 1", "1")),
      todos("infAdFisco_267", "V.OBSERVACOES_FISCO"),
      // Normal and substitute CT-e.
      todos("vCarga_671", quando(normalOuSub, f2("V.VALOR_CARGA"))),
      todos("proPred_271", quando(normalOuSub, "V.PRODUTO_PREDOMINANTE")),
      {"versaoModal_636", quando(normalOuSub, "V.VERSAO_MODAL"), "", quando(normalOuSub, "'2.00'")},
      todos("nfat_637", quando(normalOuSub, "V.NUMERO_DOCUMENTO")),
      todos("vOrig_638", quando(normalOuSub, f2("V.VALOR_PRESTACAO_SERVICO_TOTAL"))),
      todos("vDesc_639", "NULL"),
      todos("vLiq_640", quando(normalOuSub, f2("V.VALOR_PRESTACAO_SERVICO_TOTAL"))),
      // Substitute CT-e.
      todos("chcte_452", quando(sub, "V.CTESUB_CH_ACESSO_CTE_ORIGINAL")),
      {"indAlteraToma_1412", alteraToma, "NULL", ""},
      // The taker's documents of the substituted CT-e (tomaICMS): layout 4.00 keeps only the
      // key and whether the taker changed.
      ate3("refNFe_454", quando(subIcms + " AND V.CTESUB_CHV_NFE_EMITIDO_TOMADOR = 1", "V.CTESUB_CHAVE_NFE")),
      {"refCTe_463", "NULL", quando(subIcms + " AND V.CTESUB_CHV_CTE_EMITIDO_TOMADOR = 1", "V.CTESUB_CHAVE_CTE"), ""},
      ate3("cnpj_456", quando(subInf, soNumero("V.CTESUB_CNPJ"))),
      ate3("mod_457", quando(subInf, "V.CTESUB_MODELO")),
      ate3("serie_458", quando(subInf, "V.CTESUB_SERIE")),
      ate3("nro_460", quando(subInf, "V.CTESUB_NUMERO")),
      ate3("valor_461", quando(subInf, f2("V.CTESUB_VALOR"))),
      ate3("dEmi_462", quando(subInf, "V.CTESUB_DATA_EMISSAO_FORMATADA")),
      antigo("refCTeAnu_465", quando(sub + " AND V.CTESUB_TOMADOR_ICMS = 0", "V.CTESUB_CH_ACESSO_ANULACAO")),
      // Annulment CT-e.
      {"chCTe_509", "NULL", quando(anu, "V.CTEANU_CH_ACESSO_ANULADA"), ""},
      {"dEmi_510", "NULL", quando(anu, "V.CTEANU_DATA_FORMATADA"), ""},
      // Road modal.
      todos("rntrc_305", quando(normalOuSub, "V.MRODO_RNTRC")),
      antigo("dPrev_306", quando(normalOuSub, "V.MRODO_DATA_PREVISAO_FORMATADA")),
      antigo("lota_307", quando(normalOuSub, "V.MRODO_LOTACAO")),
      antigo("CIOT_1001", "V.REGISTRO_CIOT"),
      todos("xNome_354", "V.MRODO_MOTORISTA_NOME"),
      todos("cpf_355", "V.MRODO_CPF"),
      antigo("chave_467", "V.CHAVE_ACESSO_COMPLEMENTO"),
      // Interstate sharing: the rate compared as a number, whatever the session's separator.
      todos("vBCUFFim_676", quando(difa, f2("V.DIFA_BASE_CALCULO"))),
      todos("pICMSUFFim_677", quando(difa, f2("V.DIFA_ALIQUOTA_UF_DESTINO"))),
      todos("pICMSInter_678", quando(difa, f2("V.DIFA_ALIQUOTA_INTERESTADUAL"))),
      todos("pICMSInterPart_679", quando(difa, f2("V.DIFA_PERCENTUAL_PARTILHA"))),
      todos("vICMSUFFim_680", quando(difa, f2("V.DIFA_VALOR_UF_DESTINO"))),
      todos("vICMSUFIni_681", quando(difa, f2("V.DIFA_VALOR_UF_INICIO"))),
      todos("pFCPUFFim_682", quando(difa, f2("V.DIFA_PERCENTUAL_FCP"))),
      todos("vFCPUFFim_683", quando(difa, f2("V.DIFA_VALOR_FCP"))),
      // Technical responsible; without the installation's code no CSRT field.
      todos("CNPJ_471", "P.CNPJ_RESP_TECNICO"),
      todos("xContato_472", "P.NOME_RESP_TECNICO"),
      todos("email_473", "P.EMAIL_RESP_TECNICO"),
      todos("fone_474", "P.FONE_RESP_TECNICO"),
      todos("idCSRT_475", quando(csrt, "P.ID_CSRT_RESP_TECNICO")),
      todos("hashCSRT_476", quando(csrt, ":HASHCSRT")),
      todos("id_cte", "V.ID_CTE"),
  };
  // A reference to the static table, so it stays valid after the call and no copy is made.
  return c;
}

// Renders the column list for one layout: 4, 3, or any other number for the oldest. It stops
// before FROM, which the caller appends.
inline std::string selecionarCTe(const std::vector<TColunaCTe>& colunas, int layout) {
  std::string s = "SELECT ";
  bool primeira = true;
  for (const TColunaCTe& c : colunas) {
    const std::string& e3 = c.e3.empty() ? c.e4 : c.e3;
    const std::string& eA = c.eAntigo.empty() ? e3 : c.eAntigo;
    // The separator goes in front of each column but the first, so the list has no comma at its
    // end.
    if (!primeira) s += ",\n       ";
    primeira = false;
    // The double quotes keep the alias as written; Oracle would otherwise fold cUF_5 to upper case
    // and the tag name would be lost.
    s += (layout == 4 ? c.e4 : layout == 3 ? e3 : eA) + " \"" + c.campo + "\"";
  }
  return s;
}

// Parameters ID_CTE and HASHCSRT.
inline QString sqlTagsCTe() {
  // Common end of the three SELECTs, left open after AND so that each one closes with its own
  // layout predicate. The join to PARAMETROS is an inner one: a company without a row there gets
  // no header.
  const std::string corpo =
      "\n  FROM TAVRO_FIS.V_CTE V, TAVRO_NFE.PARAMETROS P\n"
      " WHERE V.ID_CTE = :ID_CTE\n"
      "   AND P.CODIGO_EMPRESA = V.CODIGO_EMPRESA\n   AND ";
  const auto& c = colunasTagsCTe();
  // The predicates exclude one another, so one branch at most supplies the row. UNION ALL matches
  // columns by position, which holds because the three lists are written from the same table in
  // the same order.
  return QString::fromStdString(selecionarCTe(c, 4) + corpo + layout4("V") + "\nUNION ALL\n" + selecionarCTe(c, 3) +
                                corpo + layout3("V") + "\nUNION ALL\n" + selecionarCTe(c, 0) + corpo +
                                layoutAntigo("V"));
}

// ------------------------------------------------------------------ groups (ID_CTE)
inline QString sqlTagsCTeInfNFe() {
  // The WHERE clause lets in models 1, 4 and 55, so "not 55" means 1 or 4 here.
  const std::string papel = "D.MODELO_DOCUMENTO <> 55";
  const std::string nfe = "D.MODELO_DOCUMENTO = 55";
  // The pickup address of a document needs three things: a model other than 55, the oldest layout
  // and the document's own flag.
  const std::string ret = papel + " AND " + layoutAntigo("C") + " AND NVL(D.RETIRADA_DIFERENTE, 0) = 1";
  // One statement serves two kinds of document, and each row fills one set of columns. Model 1
  // gives mod_605 as 01 with its numbers and amounts, and leaves chave_156 null; model 55 gives
  // only the key and the PIN. The city is outer joined, so a document without a pickup city is
  // still returned. CT-e types 1 and 2 and services 3 and 4 have no rows.
  return QString::fromStdString(
      "SELECT " + quando(papel, "LPAD(TO_CHAR(D.MODELO_DOCUMENTO), 2, '0')") + " \"mod_605\",\n"
      "       " + quando(papel, "D.SERIE") + " \"serie_132\",\n"
      "       " + quando(papel, "D.NUMERO_DOCUMENTO") + " \"nDoc_133\",\n"
      "       " + quando(papel, "TO_CHAR(D.DATA_EMISSAO, 'YYYY-MM-DD')") + " \"dEmi_134\",\n"
      "       " + quando(papel, f2("D.VALOR_BASE_ICMS")) + " \"vBC_135\",\n"
      "       " + quando(papel, f2("D.VALOR_ICMS")) + " \"vICMS_136\",\n"
      "       " + quando(papel, f2("D.VALOR_BASE_ICMS_ST")) + " \"vBCST_137\",\n"
      "       " + quando(papel, f2("D.VALOR_ICMS_ST")) + " \"vST_138\",\n"
      "       " + quando(papel, f2("D.VALOR_PRODUTOS")) + " \"vProd_139\",\n"
      "       " + quando(papel, f2("D.VALOR_TOTAL")) + " \"vNF_140\",\n"
      "       " + quando(papel, soNumero("D.CODIGO_NATUREZA_OPERACAO")) + " \"nCFOP_141\",\n"
      "       " + quando(ret, soNumero("D.RETIRADA_CNPJ")) + " \"cnpj_145\",\n"
      "       " + quando(ret, "D.RETIRADA_NOME") + " \"xNome_147\",\n"
      "       " + quando(ret, "D.RETIRADA_ENDERECO") + " \"xLgr_148\",\n"
      "       " + quando(ret, "D.RETIRADA_NUMERO") + " \"nro_149\",\n"
      "       " + quando(ret, "D.RETIRADA_BAIRRO") + " \"xBairro_151\",\n"
      "       " + quando(ret, "CR.CODIGO_IBGE") + " \"cMun_152\",\n"
      "       " + quando(ret, "CR.DESCRICAO") + " \"xMun_153\",\n"
      "       " + quando(ret, "CR.UF") + " \"uf_154\",\n"
      "       " + quando(nfe, "D.NFE_CHAVE_ACESSO") + " \"chave_156\",\n"
      "       " + quando(nfe, "D.NFE_PIN") + " \"pin_157\",\n"
      "       0 \"id\"\n"
      "  FROM TAVRO_FIS.CTE_DOCUMENTO D, TAVRO_FIS.CTE C, TAVRO_FIN.CIDADE CR\n"
      " WHERE D.ID_CTE = :ID_CTE\n"
      "   AND C.ID_CTE = D.ID_CTE\n"
      "   AND D.MODELO_DOCUMENTO IN (1, 4, 55)\n"
      "   AND NVL(C.TIPO_CTE, 0) NOT IN (1, 2)\n"
      "   AND NVL(C.TIPO_SERVICO, 0) NOT IN (3, 4)\n"
      "   AND CR.ID_CIDADE (+) = D.RETIRADA_ID_CIDADE\n"
      " ORDER BY D.ID_CTE_DOCUMENTO");
}

// Takes models 0, 10 and 99, none of which the query above accepts, so a document falls into one
// group at most. Model 0 is written as 00 by LPAD, and only 99 gets a description.
inline const QString kTagsCTeInfOutros = QStringLiteral(
    "SELECT LPAD(TO_CHAR(D.MODELO_DOCUMENTO), 2, '0') \"tpDoc_159\",\n"
    "       DECODE(D.MODELO_DOCUMENTO, 99, 'Outros', NULL) \"descOutros_160\",\n"
    "       D.NUMERO_DOCUMENTO \"nDoc_161\",\n"
    "       TO_CHAR(D.DATA_EMISSAO, 'YYYY-MM-DD') \"dEmi_162\",\n"
    "       TO_CHAR(D.VALOR_TOTAL, 'FM999999999999990.00') \"vDocFisc_163\",\n"
    "       TO_CHAR(D.DATA_PREVISAO_ENTREGA, 'YYYY-MM-DD') \"dPrev_801\",\n"
    "       0 \"id\"\n"
    "  FROM TAVRO_FIS.CTE_DOCUMENTO D, TAVRO_FIS.CTE C\n"
    " WHERE D.ID_CTE = :ID_CTE\n"
    "   AND C.ID_CTE = D.ID_CTE\n"
    "   AND D.MODELO_DOCUMENTO IN (0, 10, 99)\n"
    "   AND NVL(C.TIPO_CTE, 0) <> 1\n"
    "   AND NVL(C.TIPO_SERVICO, 0) NOT IN (3, 4)\n"
    " ORDER BY D.ID_CTE_DOCUMENTO");

// A component has no name of its own here: it is reached through the transport component and its
// material, then cut to 15 characters. The joins are inner ones, so a value whose component or
// material is not found is not returned.
inline const QString kTagsCTeCompPrest = QStringLiteral(
    "SELECT SUBSTR(M.NOME_MATERIAL, 1, 15) \"xNome_231\",\n"
    "       TO_CHAR(S.VALOR, 'FM99999999999990.00') \"vComp_232\",\n"
    "       0 \"id\"\n"
    "  FROM TAVRO_FIS.CTE_SERVICO_COMPONENTE S, TAVRO_FIS.CTE_COMPONENTE_TRANSPORTE T, TAVRO_MAT.MATERIAL M,\n"
    "       TAVRO_FIS.CTE C\n"
    " WHERE S.ID_CTE = :ID_CTE\n"
    "   AND C.ID_CTE = S.ID_CTE\n"
    "   AND NVL(C.TIPO_CTE, 0) <> 1\n"
    "   AND T.ID_CTE_COMPONENTE_TRANSPORTE = S.ID_CTE_COMPONENTE_TRANSPORTE\n"
    "   AND M.SEQUENCIAL_MATERIAL = T.SEQUENCIAL_MATERIAL\n"
    " ORDER BY S.ID_CTE_SERVICO_COMPONENTE");

// The measure type registered for the unit in the view comes first, and the one on the cargo row
// is used when the outer join finds none. Quantities have four decimals, so 1500 becomes
// 1500.0000.
inline const QString kTagsCTeCarga = QStringLiteral(
    "SELECT G.CODIGO_UNIDADE \"cUnid_274\",\n"
    "       NVL(TM.TIPO_MEDIDA, G.TIPO_MEDIDA) \"tpMed_275\",\n"
    "       TO_CHAR(G.QUANTIDADE, 'FM999999999990.0000') \"qCarga_276\",\n"
    "       0 \"id\"\n"
    "  FROM TAVRO_FIS.CTE_CARGA G, TAVRO_FIS.CTE C, TAVRO_FIS.V_CTE_TIPO_MEDIDA TM\n"
    " WHERE G.ID_CTE = :ID_CTE\n"
    "   AND C.ID_CTE = G.ID_CTE\n"
    "   AND C.TIPO_CTE IN (0, 3)\n"
    "   AND TM.CODIGO_UNIDADE (+) = G.CODIGO_UNIDADE\n"
    " ORDER BY G.ID_CTE_CARGA");

// Insurance goes only into the oldest layout, for types 0 and 3, and the endorsement number only
// for type 0. The cargo value is compared after formatting, so anything that rounds to 0.00 is
// returned as null. The insurer is outer joined, so a row with an unknown insurer keeps its
// policy.
inline QString sqlTagsCTeSeguro() {
  return QString::fromStdString(
      "SELECT S.RESPONSAVEL_SEGURO \"respSeg_299\",\n"
      "       SG.NOME \"xSeg_300\",\n"
      "       S.NUMERO_APOLICE \"nApol_301\",\n"
      "       DECODE(C.TIPO_CTE, 0, S.NUMERO_AVERBACAO, NULL) \"nAver_302\",\n"
      "       DECODE(" + f2("S.VALOR_CARGA") + ", '0.00', NULL, " + f2("S.VALOR_CARGA") + ") \"vCarga_675\",\n"
      "       0 \"id\"\n"
      "  FROM TAVRO_FIS.CTE_SEGURO S, TAVRO_FIS.CTE C, TAVRO_FIS.SEGURADORA SG\n"
      " WHERE S.ID_CTE = :ID_CTE\n"
      "   AND C.ID_CTE = S.ID_CTE\n"
      "   AND C.TIPO_CTE IN (0, 3)\n"
      "   AND " + layoutAntigo("C") + "\n"
      "   AND SG.ID_SEGURADORA (+) = S.ID_SEGURADORA\n"
      " ORDER BY S.ID_CTE_SEGURO");
}

// The previous documents' keys: the trip order's when the CT-e belongs to one, else the CT-e's own.
inline const std::string kDocumentosAnteriores =
    "(SELECT VD.CHAVE_ACESSO CHAVE, C.ID_CTE, VD.ID_VIAGEM_PEDIDO_DOCANTERIOR ORDEM\n"
    "          FROM TAVRO_FIS.CTE C, TAVRO_FIS.VIAGEM_PEDIDO_DOCANTERIOR VD\n"
    "         WHERE VD.ID_CTE_VIAGEM_PEDIDO = C.ID_CTE_VIAGEM_PEDIDO\n"
    "        UNION ALL\n"
    "        SELECT CD.CHAVE_ACESSO, CD.ID_CTE, CD.ID_CTE_DOCANTERIOR\n"
    "          FROM TAVRO_FIS.CTE C, TAVRO_FIS.CTE_DOCANTERIOR CD\n"
    "         WHERE CD.ID_CTE = C.ID_CTE\n"
    "           AND C.ID_CTE_VIAGEM_PEDIDO IS NULL) A";

// Lists who issued the previous documents. With a role set on the CT-e, the data comes from that
// party; without one, it is worked out from each document's access key. DISTINCT then reduces the
// keys to one row per issuer: three keys from two issuers give two rows.
inline QString sqlCTeDocAnteriorEmissor() {
  // Picks the column of the party in the given role, from 0 for the sender to 4 for the taker, or
  // the expression daChave when the role is null. The name campo must exist with each of the five
  // prefixes in V_CTE.
  auto papel = [](const char* campo, const std::string& daChave) {
    return "CASE WHEN V.EMISSOR_DOC_ANTERIOR_PAPEL IS NULL THEN " + daChave +
           " ELSE DECODE(V.EMISSOR_DOC_ANTERIOR_PAPEL, 0, V.REMETENTE_" + campo + ", 1, V.EXPEDIDOR_" + campo +
           ", 2, V.RECEBEDOR_" + campo + ", 3, V.DESTINATARIO_" + campo + ", 4, V.TOMADOR_" + campo + ") END";
  };
  // Looks the issuer up by the tax id inside the key: after two digits of state and four of year
  // and month, the 14 digits from position 7 to 20 are the CNPJ. MIN keeps the subquery to one
  // value when several entities share that number, and gives null when there is none.
  auto entidade = [](const char* coluna) {
    return std::string("(SELECT MIN(EN.") + coluna +
           ") FROM TAVRO_VEN.ENTIDADE EN WHERE TAVRO.SO_NUMERO(EN.CPF_CNPJ) = SUBSTR(A.CHAVE, 7, 14))";
  };
  // Written apart from papel because it needs a second choice: a party without a CNPJ is
  // identified by its CPF.
  const std::string cnpj = "CASE WHEN V.EMISSOR_DOC_ANTERIOR_PAPEL IS NULL THEN SUBSTR(A.CHAVE, 7, 14) ELSE "
                           "NVL(DECODE(V.EMISSOR_DOC_ANTERIOR_PAPEL, 0, V.REMETENTE_CNPJ, 1, V.EXPEDIDOR_CNPJ, "
                           "2, V.RECEBEDOR_CNPJ, 3, V.DESTINATARIO_CNPJ, 4, V.TOMADOR_CNPJ), "
                           "DECODE(V.EMISSOR_DOC_ANTERIOR_PAPEL, 0, V.REMETENTE_CPF, 1, V.EXPEDIDOR_CPF, "
                           "2, V.RECEBEDOR_CPF, 3, V.DESTINATARIO_CPF, 4, V.TOMADOR_CPF)) END";
  // For an issuer found by key, the word ISENTO is kept and any other registration is cut to its
  // digits; without that test the digit filter would drop the word. The order is given by
  // position, on the tax id.
  return QString::fromStdString(
      "SELECT DISTINCT " + cnpj + " \"CNPJ_284\",\n"
      "       " + papel("IE", "CASE WHEN UPPER(TRIM(" + entidade("INSCRICAO_ESTADUAL") + ")) = 'ISENTO' THEN 'ISENTO' "
                      "ELSE TAVRO.SO_NUMERO(" + entidade("INSCRICAO_ESTADUAL") + ") END") + " \"IE_286\",\n"
      "       " + papel("UF", entidade("UF")) + " \"UF_287\",\n"
      "       " + papel("RAZAO_SOCIAL", entidade("NOME")) + " \"xNome_288\",\n"
      "       V.ID_CTE \"id_cte\"\n"
      "  FROM TAVRO_FIS.V_CTE V, " + kDocumentosAnteriores + "\n"
      " WHERE V.ID_CTE = :ID_CTE\n"
      "   AND A.ID_CTE = V.ID_CTE\n"
      "   AND A.CHAVE IS NOT NULL\n"
      "   AND NVL(V.TIPO_SERVICO, 0) NOT IN (3, 4)\n"
      " ORDER BY 1");
}

// Shared text of the two key lists, which differ in tag name and service condition. The condition
// is pasted in after AND and must use the alias C. Unlike the issuer list there is no DISTINCT,
// and the keys come out in the order of their own ids.
inline QString sqlDocumentosAnteriores(const char* campo, const std::string& servico) {
  return QString::fromStdString(std::string("SELECT A.CHAVE \"") + campo + "\",\n"
                                "       C.ID_CTE \"id_cte\"\n"
                                "  FROM TAVRO_FIS.CTE C, " + kDocumentosAnteriores + "\n"
                                " WHERE C.ID_CTE = :ID_CTE\n"
                                "   AND A.ID_CTE = C.ID_CTE\n"
                                "   AND A.CHAVE IS NOT NULL\n"
                                "   AND " + servico + "\n"
                                " ORDER BY A.ORDEM");
}
// The two lists exclude each other by service type: this one leaves out 3 and 4, the next takes
// only 4, and service 3 gets neither. A null service counts as 0 and belongs here.
inline QString sqlCteDocAnterior() { return sqlDocumentosAnteriores("chCTe_1410", "NVL(C.TIPO_SERVICO, 0) NOT IN (3, 4)"); }
inline QString sqlTagsCTeDocMultimodal() {
  return sqlDocumentosAnteriores("ChCTeMultimodal_1415", "NVL(C.TIPO_SERVICO, 0) = 4");
}

inline const QString kTagsCTeComplemento = QStringLiteral(
    "SELECT CC.CHAVE_ACESSO \"chave_467\",\n"
    "       CAST(NULL AS VARCHAR2(44)) \"chCTE_1414\",\n"
    "       CC.ID_CTE_COMPLEMENTO \"id_cte_complemento\"\n"
    "  FROM TAVRO_FIS.CTE_COMPLEMENTO CC, TAVRO_FIS.CTE C\n"
    " WHERE CC.ID_CTE = :ID_CTE\n"
    "   AND C.ID_CTE = CC.ID_CTE\n"
    "   AND C.TIPO_CTE = 1\n"
    "UNION ALL\n"
    "SELECT NULL, V.CHAVE_ACESSO_COMPLEMENTO, NULL\n"
    "  FROM TAVRO_FIS.V_CTE V\n"
    " WHERE V.ID_CTE = :ID_CTE\n"
    "   AND V.TIPO_CTE = 1\n"
    "   AND TO_NUMBER(SUBSTR(V.VERSAO_MODAL, 1, 1)) >= 4\n"
    " ORDER BY 3");

// Parameter ID_CTE_COMPLEMENTO. The layout's component name, as the value components', takes
// the first 15 characters.
inline const QString kTagsCTeComplementoCompPrest = QStringLiteral(
    "SELECT SUBSTR(M.NOME_MATERIAL, 1, 15) \"xNome_471\",\n"
    "       TO_CHAR(K.VALOR, 'FM999999999999990.00') \"vComp_472\",\n"
    "       0 \"id\"\n"
    "  FROM TAVRO_FIS.CTE_COMPLEMENTO_COMPONENTE K, TAVRO_FIS.CTE_COMPONENTE_TRANSPORTE T, TAVRO_MAT.MATERIAL M\n"
    " WHERE K.ID_CTE_COMPLEMENTO = :ID_CTE_COMPLEMENTO\n"
    "   AND T.ID_CTE_COMPONENTE_TRANSPORTE = K.ID_CTE_COMPONENTE_TRANSPORTE\n"
    "   AND M.SEQUENCIAL_MATERIAL = T.SEQUENCIAL_MATERIAL\n"
    " ORDER BY K.ID_CTE_COMPLEMENTO_COMPONENTE");

// Toll vouchers, for the oldest layout and types 0 and 3 only. Both tax ids are brought to 14
// characters with spaces on the left, so an 11-digit number has three spaces before it; a null
// stays null.
inline QString sqlTagsCTeValePedagio() {
  return QString::fromStdString(
      "SELECT LPAD(TAVRO.SO_NUMERO(P.CNPJ_FORNECEDOR), 14, ' ') \"CNPJForn_1002\",\n"
      "       P.NUMERO_COMPRA \"nCompra_1003\",\n"
      "       LPAD(TAVRO.SO_NUMERO(P.CNPJ_PAGADOR), 14, ' ') \"CNPJPg_1004\",\n"
      "       0 \"id\"\n"
      "  FROM TAVRO_FIS.CTE_VALE_PEDAGIO P, TAVRO_FIS.CTE C\n"
      " WHERE P.ID_CTE = :ID_CTE\n"
      "   AND C.ID_CTE = P.ID_CTE\n"
      "   AND C.TIPO_CTE IN (0, 3)\n"
      "   AND " + layoutAntigo("C") + "\n"
      " ORDER BY P.ID_CTE_VALE_PEDAGIO");
}

// The vehicles of both layouts' rows, each ending with its key "id_cte_veiculo".
inline QString sqlUniaoVeiculosCTe() {
  // Guards the owner's columns: a vehicle with any other ownership type leaves them null.
  const std::string t = "VE.TIPO_PROPRIEDADE_VEICULO = 'T'";
  // The digits are later padded with zeros to 11 for a person or 14 for a company, which puts back
  // leading zeros: 1234567890 becomes 01234567890.
  const std::string doc = "TAVRO.SO_NUMERO(VE.PROPRIETARIO_CPF_CNPJ)";
  // As in the header query, the text ends after AND so that each branch adds its layout test.
  const std::string corpo =
      "\n          FROM TAVRO_FIS.CTE_VEICULO VE, TAVRO_FIS.CTE C\n"
      "         WHERE VE.ID_CTE = :ID_CTE\n"
      "           AND C.ID_CTE = VE.ID_CTE\n"
      "           AND C.TIPO_CTE IN (0, 3)\n"
      "           AND ";
  // This branch names the columns of the union, so the quoted aliases used by the outer ORDER BY
  // have to be here. A vehicle whose wheel type is null or 00 gets tpVeic_339 = 1, any other 0.
  // The two casts hold the places of xCampo_89 and xTexto_90, which only the other branch fills.
  const std::string antigo =
      "SELECT VE.CODIGO_EQUIPAMENTO \"cInt_332\", LPAD(VE.RENAVAM, 9, '0') \"renavam_333\", VE.PLACA \"placa_334\",\n"
      "               VE.TARA \"tara_335\", VE.CAPACIDADE_KG \"capKG_336\", NVL(VE.CAPACIDADE_M3, 0) \"capM3_337\",\n"
      "               VE.TIPO_PROPRIEDADE_VEICULO \"tpProp_338\",\n"
      "               DECODE(NVL(VE.TIPO_RODADO, '00'), '00', 1, 0) \"tpVeic_339\", VE.TIPO_RODADO \"tpRod_340\",\n"
      "               NVL(VE.TIPO_CARROCERIA, '00') \"tpCar_341\", VE.UF \"uf_342\",\n"
      "               " + quando(t + " AND VE.PROPRIETARIO_TIPO_PESSOA = 'F'", "LPAD(" + doc + ", 11, '0')") + " \"CPF_344\",\n"
      "               " + quando(t + " AND VE.PROPRIETARIO_TIPO_PESSOA = 'J'", "LPAD(" + doc + ", 14, '0')") + " \"CNPJ_345\",\n"
      "               " + quando(t, "LPAD(VE.PROPRIETARIO_RNTRC, 8, '0')") + " \"RNTRC_346\",\n"
      "               " + quando(t, "VE.PROPRIETARIO_NOME") + " \"xNome_347\",\n"
      "               " + quando(t, "CASE WHEN UPPER(TRIM(VE.PROPRIETARIO_IE)) = 'ISENTO' THEN 'ISENTO' "
                                      "ELSE TAVRO.SO_NUMERO(VE.PROPRIETARIO_IE) END") + " \"IE_348\",\n"
      "               " + quando(t, "VE.PROPRIETARIO_UF") + " \"UF_349\",\n"
      "               " + quando(t, "2") + " \"tpProp_350\",\n"
      "               CAST(NULL AS VARCHAR2(10)) \"xCampo_89\", CAST(NULL AS VARCHAR2(10)) \"xTexto_90\",\n"
      "               VE.ID_CTE_VEICULO \"id_cte_veiculo\"" + corpo + layoutAntigo("C");
  // The newer layouts carry a vehicle only as a labelled text, PLACA and the plate. The 18 nulls
  // stand for the columns before xCampo_89, since the union goes by position: a column added to
  // the first branch needs its match at the same place here.
  const std::string novo =
      "SELECT NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,\n"
      "               NULL, NULL, 'PLACA', VE.PLACA, VE.ID_CTE_VEICULO" + corpo + "NOT (" + layoutAntigo("C") + ")";
  // All the vehicles belong to one CT-e and so to one layout, which means that only one of the
  // branches returns rows.
  return QString::fromStdString(antigo + "\n        UNION ALL\n        " + novo);
}

// At most four vehicles: the first four rows of the union, only then ordered by kind.
inline QString sqlTagsCTeVeiculos() {
  // Oracle assigns ROWNUM before it sorts, so the limit has its own level and the order is applied
  // outside it. Descending order puts kind 1 before 0; in the newer layouts the kind is null in
  // each row and the vehicle id decides.
  return QStringLiteral("SELECT *\n  FROM (SELECT *\n          FROM (") + sqlUniaoVeiculosCTe() +
         QStringLiteral(")\n         WHERE ROWNUM <= 4)\n ORDER BY \"tpVeic_339\" DESC, \"id_cte_veiculo\"");
}

// Each driver fills one of two pairs of columns: name and CPF in the oldest layout, or the label
// MOTORISTA and the name as free text in 3.00 and 4.00. The CPF is padded with zeros to 11 digits.
// Types other than 0 and 3 return no rows.
inline QString sqlTagsCTeMotoristas() {
  const std::string ant = layoutAntigo("C");
  return QString::fromStdString(
      "SELECT " + quando(ant, "M.NOME") + " \"xNome_354\",\n"
      "       " + quando(ant, "LPAD(TAVRO.SO_NUMERO(M.CPF), 11, '0')") + " \"CPF_355\",\n"
      "       " + quando("NOT (" + ant + ")", "'MOTORISTA'") + " \"xCampo_89\",\n"
      "       " + quando("NOT (" + ant + ")", "M.NOME") + " \"xTexto_90\",\n"
      "       M.ID_CTE_MOTORISTA \"id_cte_motorista\"\n"
      "  FROM TAVRO_FIS.CTE_MOTORISTA M, TAVRO_FIS.CTE C\n"
      " WHERE M.ID_CTE = :ID_CTE\n"
      "   AND C.ID_CTE = M.ID_CTE\n"
      "   AND C.TIPO_CTE IN (0, 3)\n"
      " ORDER BY M.ID_CTE_MOTORISTA");
}

// "emaildestinatario=": the taker's billing e-mails.
inline const QString kEnvEmailCTe = QStringLiteral(
    "SELECT DECODE(C.TOMADOR_PAPEL, 0, 'Remetente', 1, 'Expedidor', 2, 'Recebedor', 3, 'Destinatario', 'Tomador') PAPEL,\n"
    "       E.ID_ENTIDADE, E.NOME, EE.EMAIL\n"
    "  FROM TAVRO_FIS.CTE C, TAVRO_VEN.ENTIDADE E, TAVRO_VEN.ENTIDADE_EMAIL EE\n"
    " WHERE C.ID_CTE = :ID_CTE\n"
    "   AND E.ID_ENTIDADE = DECODE(C.TOMADOR_PAPEL, 0, C.ID_REMETENTE, 1, C.ID_EXPEDIDOR, 2, C.ID_RECEBEDOR,\n"
    "                              3, C.ID_DESTINATARIO, C.ID_TOMADOR)\n"
    "   AND EE.ID_ENTIDADE (+) = E.ID_ENTIDADE\n"
    "   AND EE.TIPO_MAIL (+) = 'FA'");

}  // namespace edoc::sqlcte
