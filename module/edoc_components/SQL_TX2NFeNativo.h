#pragma once
// The in-process NF-e builder's own queries; every rule it shares with the document
// server's builder comes from SQL_TagsNFe.h.
#include <algorithm>

#include "module/edoc_control/tx2/SQL_TagsNFe.h"

namespace nativo::sql {

using edoc::sqlnfe::vigente;

// Columns `novas` inserted before the column `antes` (after it with `depois`).
inline void inserirColunas(std::vector<edoc::sqlnfe::TColunaSQL>& c, const char* campo, bool depois,
                           const std::vector<edoc::sqlnfe::TColunaSQL>& novas) {
  auto it = std::find_if(c.begin(), c.end(), [&](const edoc::sqlnfe::TColunaSQL& x) { return std::string(x.campo) == campo; });
  if (depois && it != c.end()) ++it;
  c.insert(it, novas.begin(), novas.end());
}

// The column `campo` with this builder's own expressions.
inline void trocarColuna(std::vector<edoc::sqlnfe::TColunaSQL>& c, const char* campo, const std::string& expr,
                         const std::string& expr3) {
  for (auto& x : c)
    if (std::string(x.campo) == campo) x.expr = expr, x.expr3 = expr3;
}

// The NF-e's IBS/CBS totals over its items (one row whatever the items); QTD counts the
// items with an IBS/CBS situation.
inline const std::string kTotaisReforma =
    "(SELECT COUNT(IT.SITUACAO_TRIBUTARIA_IBSCBS) QTD, SUM(NVL(IT.BASE_CALCULO_IBS_CBS, 0)) BASE,\n"
    "               SUM(NVL(IT.VALOR_DIFERIMENTO_IBS_UF, 0)) DIF_UF, SUM(NVL(IT.VALOR_IBS_UF_DEVOLVIDO, 0)) DEV_UF,\n"
    "               SUM(NVL(IT.VALOR_IBS_UF, 0)) IBS_UF, SUM(NVL(IT.VALOR_DIFERIMENTO_IBS_MUN, 0)) DIF_MUN,\n"
    "               SUM(NVL(IT.VALOR_IBS_MUN_DEVOLVIDO, 0)) DEV_MUN, SUM(NVL(IT.VALOR_IBS_MUN, 0)) IBS_MUN,\n"
    "               SUM(NVL(IT.VALOR_DIFERIMENTO_CBS, 0)) DIF_CBS, SUM(NVL(IT.VALOR_CBS_DEVOLVIDO, 0)) DEV_CBS,\n"
    "               SUM(NVL(IT.VALOR_CBS, 0)) CBS\n"
    "          FROM TAVRO_NFE.ITEM_NOTA IT\n"
    "         WHERE IT.ID_NOTA_FISCAL = :ID_NOTA\n"
    "           AND IT.SITUACAO_TRIBUTARIA_IBSCBS IS NOT NULL) RT";

// The document: the server's header with the debit/credit note kinds and, under the tax
// reform (REFORMA 1), the delivery place (G), the government purchase of a government
// customer and the IBS/CBS totals (W35 to W60, in the 4.x layout only with an item of
// IBS/CBS).
inline const QString& sqlDocumento() {
  using namespace edoc::sqlnfe;
  static const QString s = [] {
    std::vector<TColunaSQL> c = colunasCabecalho();
    // The intermediary indicator from note 2020.006 version 1.10 (the 3.x layouts also from
    // version 1.00), except for complementary and adjusting documents.
    const std::string intermed = " AND NVL(N.FINALIDADE_EMISSAO, 1) NOT IN (2, 3) THEN CASE WHEN N.TIPO_DOCUMENTO = 1 THEN "
                                 "TO_CHAR(NVL(N.UTILIZA_INTERMEDIADOR, 0)) ELSE '0' END END";
    const std::string v110 = vigente("2020.006", "1.10", "N.CODIGO_EMPRESA", kModeloNota),
                      v100 = vigente("2020.006", "1.00", "N.CODIGO_EMPRESA", kModeloNota);
    trocarColuna(c, "indIntermed_b25c", "CASE WHEN " + v110 + intermed,
                 "CASE WHEN (" + v110 + " OR " + v100 + ")" + intermed);
    const std::string gov = ":REFORMA = 1 AND NVL(D.TIPO_ENTE_GOVERNAMENTAL, 0) > 0";
    inserirColunas(c, "procEmi_B26", false,
                   {{"tpNFDebito_B25_1", "NULL", ""},
                    {"tpNFCredito_B25_2", "NULL", ""},
                    {"tpEnteGov_B32", "CASE WHEN " + gov + " THEN TO_CHAR(D.TIPO_ENTE_GOVERNAMENTAL) END", ""},
                    {"pRedutor_B33", "CASE WHEN " + gov + " THEN " + f4("NVL(D.PERCENTUAL_REDUTOR_GOV, 0)") + " END", ""},
                    {"tpOperGov_B34", "CASE WHEN " + gov + " THEN TO_CHAR(D.TIPO_OPERACAO_GOV) END", ""}});
    const std::string ent = ":REFORMA = 1 AND LE.ID_LOCAL_ENTREGA IS NOT NULL";
    auto g = [&](const std::string& x) { return "CASE WHEN " + ent + " THEN " + x + " END"; };
    inserirColunas(c, "email_E19", true,
                   {{"CNPJ_G02", g("LE.DOCUMENTO"), ""},
                    {"CPF_G02a", "NULL", ""},
                    {"xNome_G02e", g("LE.NOME"), ""},
                    {"xLgr_G03", g("LE.ENDERECO"), ""},
                    {"nro_G04", g("LE.NUMERO"), ""},
                    {"xCpl_G05", "NULL", ""},
                    {"xBairro_G06", g("LE.BAIRRO"), ""},
                    {"cMun_G07", g("TO_CHAR(LE.CODIGO_IBGE)"), ""},
                    {"xMun_G08", g("LE.CIDADE"), ""},
                    {"UF_G09", g("LE.UF"), ""},
                    {"CEP_G10", g("LE.CEP"), ""},
                    {"cPais_G11", g("'1058'"), ""},
                    {"xPais_G12", g("'BRASIL'"), ""},
                    {"fone_G13", g("LE.TELEFONE"), ""},
                    {"email_G14", g("LE.EMAIL"), ""},
                    {"IE_G15", "NULL", ""}});
    const std::string tot = ":REFORMA = 1 AND RT.QTD > 0", tot3 = ":REFORMA = 1";
    auto w = [&](const char* campo, const std::string& x) {
      return TColunaSQL{campo, "CASE WHEN " + tot + " THEN " + f2(x) + " END", "CASE WHEN " + tot3 + " THEN " + f2(x) + " END"};
    };
    inserirColunas(c, "vTotTrib_W16a", true,
                   {w("vBCIBSCBS_W35", "NVL(RT.BASE, 0)"), w("vDif_W38", "NVL(RT.DIF_UF, 0)"),
                    w("vDevTrib_W39", "NVL(RT.DEV_UF, 0)"), w("vIBSUF_W40", "NVL(RT.IBS_UF, 0)"),
                    w("vDif_W42", "NVL(RT.DIF_MUN, 0)"), w("vDevTrib_W43", "NVL(RT.DEV_MUN, 0)"),
                    w("vIBSMun_W44", "NVL(RT.IBS_MUN, 0)"), w("vIBS_W45", "NVL(RT.IBS_UF, 0) + NVL(RT.IBS_MUN, 0)"),
                    w("vCredPres_W46", "0"), w("vCredPresCondSus_W47", "0"), w("vDif_W51", "NVL(RT.DIF_CBS, 0)"),
                    w("vDevTrib_W52", "NVL(RT.DEV_CBS, 0)"), w("vCBS_W53", "NVL(RT.CBS, 0)"), w("vCredPres_W54", "0"),
                    w("vCredPresCondSus_W55", "0"),
                    w("vNFTot_W60", "NVL(N.VALOR_TOTAL, 0) + NVL(RT.IBS_UF, 0) + NVL(RT.IBS_MUN, 0) + NVL(RT.CBS, 0)")});
    std::string corpo = kCabecalhoCorpo;
    const std::string de = "TAVRO_FIS.MODELO_DOCUMENTO_EFD M\n";
    corpo.replace(corpo.find(de), de.size(), "TAVRO_FIS.MODELO_DOCUMENTO_EFD M, TAVRO_FIN.V_LOCAL_ENTREGA LE,\n       " +
                                                 kTotaisReforma + "\n");
    corpo += "\n   AND LE.ID_LOCAL_ENTREGA (+) = N.ID_LOCAL_ENTREGA";
    return duasVersoes(c, corpo);
  }();
  return s;
}

// The items: the server's item row with, under the tax reform for an item of IBS/CBS, the
// IS, IBS and CBS groups (UB; the rate reductions with IND_GRED 1, the government purchase
// for a government customer) and the item's total (VB).
inline const QString& sqlItens() {
  using namespace edoc::sqlnfe;
  static const QString s = [] {
    std::vector<TColunaSQL> c = colunasItem();
    // This builder never writes the manufacturer's CNPJ nor the IPI table exception.
    trocarColuna(c, "CNPJFab_I05e", "NULL", "");
    trocarColuna(c, "EXTIPI_I06", "NULL", "");
    const std::string ibs = ":REFORMA = 1 AND IR.SITUACAO_TRIBUTARIA_IBSCBS IS NOT NULL";
    auto q = [&](const std::string& cond, const std::string& x) { return "CASE WHEN " + ibs + cond + " THEN " + x + " END"; };
    auto col = [&](const char* campo, const std::string& x, const std::string& cond = std::string()) {
      return TColunaSQL{campo, q(cond, x), ""};
    };
    const std::string is = " AND IR.SITUACAO_TRIBUTARIA_IS IS NOT NULL", red = " AND NVL(IR.IND_GRED, 0) = 1",
                      gov = " AND NVL(D.TIPO_ENTE_GOVERNAMENTAL, 0) > 0";
    auto dif = [](const char* x) { return std::string(" AND NVL(IR.") + x + ", 0) > 0"; };
    inserirColunas(c, "id_item_nota", false,
                   {col("CSTIS_UB02", "IR.SITUACAO_TRIBUTARIA_IS", is),
                    col("cClassTribIS_UB03", "IR.CLASSIFICACAO_TRIBUTARIA_IS", is),
                    col("vBCIS_UB04", f2("NVL(IR.BASE_CALCULO_IS, 0)"), is),
                    col("pIS_UB05", f4("NVL(IR.ALIQUOTA_IS, 0)"), is),
                    col("vIS_UB09", f2("NVL(IR.VALOR_IS, 0)"), is),
                    col("CST_UB13", "IR.SITUACAO_TRIBUTARIA_IBSCBS"),
                    col("cClassTrib_UB14", "IR.CLASSIFICACAO_TRIBUTARIA_IBSCBS"),
                    col("vBC_UB16", f2("NVL(IR.BASE_CALCULO_IBS_CBS, 0)")),
                    col("pIBSUF_UB18", f4("NVL(IR.ALIQUOTA_IBS_UF, 0)")),
                    col("pDif_UB22", f4("IR.PERC_DIFERIMENTO_IBS_UF"), dif("PERC_DIFERIMENTO_IBS_UF")),
                    col("vDif_UB23", f2("NVL(IR.VALOR_DIFERIMENTO_IBS_UF, 0)"), dif("PERC_DIFERIMENTO_IBS_UF")),
                    col("vDevTrib_UB25", f2("IR.VALOR_IBS_UF_DEVOLVIDO"), dif("VALOR_IBS_UF_DEVOLVIDO")),
                    col("pRedAliq_UB27", f4("NVL(IR.ALIQUOTA_REDUCAO_IBS_UF, 0)"), red),
                    col("pAliqEfet_UB28", f4("NVL(IR.ALIQUOTA_EFETIVA_IBS_UF, 0)"), red),
                    col("vIBSUF_UB35", f2("NVL(IR.VALOR_IBS_UF, 0)")),
                    col("pIBSMun_UB37", f4("NVL(IR.ALIQUOTA_IBS_MUN, 0)")),
                    col("pDif_UB41", f4("IR.PERC_DIFERIMENTO_IBS_MUN"), dif("PERC_DIFERIMENTO_IBS_MUN")),
                    col("vDif_UB42", f2("NVL(IR.VALOR_DIFERIMENTO_IBS_MUN, 0)"), dif("PERC_DIFERIMENTO_IBS_MUN")),
                    col("vDevTrib_UB44", f2("IR.VALOR_IBS_MUN_DEVOLVIDO"), dif("VALOR_IBS_MUN_DEVOLVIDO")),
                    col("pRedAliq_UB46", f4("NVL(IR.ALIQUOTA_REDUCAO_IBS_MUN, 0)"), red),
                    col("pAliqEfet_UB47", f4("NVL(IR.ALIQUOTA_EFETIVA_IBS_MUN, 0)"), red),
                    col("vIBSMun_UB54", f2("NVL(IR.VALOR_IBS_MUN, 0)")),
                    col("vIBS_UB54a", f2("NVL(IR.VALOR_IBS_UF, 0) + NVL(IR.VALOR_IBS_MUN, 0)")),
                    col("pCBS_UB56", f4("NVL(IR.ALIQUOTA_CBS, 0)")),
                    col("pDif_UB60", f4("IR.PERC_DIFERIMENTO_CBS"), dif("PERC_DIFERIMENTO_CBS")),
                    col("vDif_UB61", f2("NVL(IR.VALOR_DIFERIMENTO_CBS, 0)"), dif("PERC_DIFERIMENTO_CBS")),
                    col("vDevTrib_UB63", f2("IR.VALOR_CBS_DEVOLVIDO"), dif("VALOR_CBS_DEVOLVIDO")),
                    col("pRedAliq_UB65", f4("NVL(IR.ALIQUOTA_REDUCAO_CBS, 0)"), red),
                    col("pAliqEfet_UB66", f4("NVL(IR.ALIQUOTA_EFETIVA_CBS, 0)"), red),
                    col("vCBS_UB67", f2("NVL(IR.VALOR_CBS, 0)")),
                    col("pAliqIBSUF_UB82b", f4("NVL(IR.ALIQUOTA_IBS_UF, 0)"), gov),
                    col("vTribIBSUF_UB82c", f2("NVL(IR.VALOR_IBS_UF, 0)"), gov),
                    col("pAliqIBSMun_UB82d", f4("NVL(IR.ALIQUOTA_IBS_MUN, 0)"), gov),
                    col("vTribIBSMun_UB82e", f2("NVL(IR.VALOR_IBS_MUN, 0)"), gov),
                    col("pAliqCBS_UB82f", f4("NVL(IR.ALIQUOTA_CBS, 0)"), gov),
                    col("vTribCBS_UB82g", f2("NVL(IR.VALOR_CBS, 0)"), gov),
                    {"qBCMono_UB85", "NULL", ""},
                    {"adRemIBS_UB86", "NULL", ""},
                    {"vIBS_UB107", "NULL", ""},
                    {"vCBS_UB108", "NULL", ""},
                    col("vItem_VB01", f2("NVL(IR.VALOR_ITEM, I.VALOR_TOTAL)"))});
    std::string corpo = kItemCorpo;
    const std::string de = "TAVRO_VEN.ENTIDADE D";
    corpo.replace(corpo.find(de), de.size(), "TAVRO_VEN.ENTIDADE D, TAVRO_NFE.ITEM_NOTA IR");
    corpo += "\n   AND IR.ID_ITEM_NOTA = I.ID_ITEM_NOTA";
    return duasVersoes(c, corpo, "1");
  }();
  return s;
}

// The export fields, but none when the order's goods travel in a container on an invoice of
// a sales order of kind "FE" or "FP".
inline const QString kExportacao = edoc::sqlnfe::sqlExportacao("'FE', 'FP'");

// The observations, the branch text only on invoices of origin "F".
inline const QString kObsCont = edoc::sqlnfe::sqlObsCont("   AND N.ORIGEM = 'F'\n");

// The livestock guides of the settlement whose entry, return or complement invoice is the
// NF-e: through its slaughter lots or, without that parameter, through the received cattle;
// only species of live animals, only when the guides go in the XML.
inline const QString kGuiasTransito = QStringLiteral(
    "SELECT '1' \"tpGuia_ZF05\", G.UF \"UFGuia_ZF06\", G.SERIE \"serieGuia_ZF07\", G.NUMERO \"nGuia_ZF08\",\n"
    "       AN.ID_NOTA_FISCAL\n"
    "  FROM TAVRO_PEC.ACERTO_NFE AN, TAVRO_NFE.NOTA_FISCAL N, TAVRO_PEC.PARAMETROS PP, TAVRO_PEC.GTA G,\n"
    "       TAVRO_PEC.ESPECIE S\n"
    " WHERE AN.ID_NOTA_FISCAL = :ID_NOTA\n"
    "   AND AN.TIPO IN ('E', 'DE', 'DS', 'C')\n"
    "   AND N.ID_NOTA_FISCAL = AN.ID_NOTA_FISCAL\n"
    "   AND PP.CODIGO_EMPRESA = N.CODIGO_EMPRESA\n"
    "   AND PP.ENVIA_GTA_XML = 1\n"
    "   AND G.ID_ACERTO = AN.ID_ACERTO\n"
    "   AND ((NVL(PP.CADASTRAR_GTA_LOTE_ABATE, 0) = 1\n"
    "         AND G.ID_LOTE_ABATE IN (SELECT AL.ID_LOTE_ABATE FROM TAVRO_PEC.ACERTO_LOTE AL WHERE AL.ID_ACERTO = AN.ID_ACERTO))\n"
    "        OR (NVL(PP.CADASTRAR_GTA_LOTE_ABATE, 0) <> 1 AND G.ID_LOTE_ABATE IS NULL))\n"
    "   AND S.ID_ESPECIE = G.ID_ESPECIE\n"
    "   AND S.CLASSE_FISCAL = 'AV'\n"
    " ORDER BY G.ID_GTA");

// The returned document's key and the item's number in it, under the tax reform of the
// return's issue date.
inline const QString kDocumentoReferenciadoItem = QStringLiteral(
    "SELECT O.CHAVE_ACESSO \"chaveAcesso_VC02\", TO_CHAR(R.NUMERO_ITEM) \"nitem_VC03\", I.ID_ITEM_NOTA\n"
    "  FROM TAVRO_NFE.ITEM_NOTA I, TAVRO_NFE.NOTA_FISCAL N, TAVRO_NFE.ITEM_NOTA R, TAVRO_NFE.NOTA_FISCAL O\n"
    " WHERE I.ID_ITEM_NOTA = :ID_ITEM_NOTA\n"
    "   AND N.ID_NOTA_FISCAL = I.ID_NOTA_FISCAL\n"
    "   AND N.FINALIDADE_EMISSAO = 4\n"
    "   AND R.ID_ITEM_NOTA = I.ID_ITEM_NOTA_REFERENCIADO\n"
    "   AND O.ID_NOTA_FISCAL = R.ID_NOTA_FISCAL\n"
    "   AND O.CHAVE_ACESSO IS NOT NULL\n"
    "   AND TAVRO_FIS.PKG_REFORMA_TRIBUTARIA_CONSUMO.REFORMA_TRIBUTARIA_ATIVA(N.DATA_EMISSAO) = 1");

// The export fields of an item: the drawback act and the export registration of the
// container product of the item's ordered item.
inline const QString kTagsNFeItemExportacao = QStringLiteral(
    "SELECT CP.DRAWBACK \"nDraw_I51\", CP.NUMERO_RE \"nRE_I53\", NULL \"chNFe_I54\", NULL \"qExport_I55\", I.ID_ITEM_NOTA\n"
    "  FROM TAVRO_NFE.ITEM_NOTA I, TAVRO_VEN.CONTAINER_PRODUTO CP\n"
    " WHERE I.ID_ITEM_NOTA = :ID_ITEM_NOTA\n"
    "   AND CP.SEQUENCIAL_ITEM_PEDIDO = I.SEQUENCIAL_ITEM_PEDIDO\n"
    " ORDER BY CP.ID_CONTAINER_PRODUTO");

// The batch of an item, in every layout version.
inline const QString kTagsNfeItemRastro = QStringLiteral(
    "SELECT I.NUMERO_LOTE \"nLote_I81\", TO_CHAR(I.QTD_LOTE, 'FM99999990.000') \"qLote_I82\",\n"
    "       TO_CHAR(I.DATA_FABRICACAO, 'YYYY-MM-DD') \"dFab_I83\", TO_CHAR(I.DATA_VALIDADE, 'YYYY-MM-DD') \"dVal_I84\",\n"
    "       I.ID_ITEM_NOTA\n"
    "  FROM TAVRO_NFE.ITEM_NOTA I\n"
    " WHERE I.ID_ITEM_NOTA = :ID_ITEM_NOTA\n"
    "   AND I.NUMERO_LOTE IS NOT NULL");

// Instalments due after the issue date, or all of them when there are several.
inline const QString kDuplicatas = QStringLiteral(
    "SELECT LPAD(TO_CHAR(ROW_NUMBER() OVER (ORDER BY F.NDUP, F.DATA_VENCIMENTO, F.VALOR)), 3, '0') \"nDup_Y08\",\n"
    "       F.DVENC \"dVenc_Y09\", F.VDUP \"vDup_Y10\", F.ID_NOTA_FISCAL\n"
    "  FROM TAVRO_NFE.VW_FATURA2 F\n"
    " WHERE F.ID_NOTA_FISCAL = :ID_NOTA\n"
    "   AND F.VALOR > 0\n"
    "   AND (TRUNC(F.DATA_VENCIMENTO) > TRUNC(F.DATA_EMISSAO)\n"
    "        OR (SELECT COUNT(*) FROM TAVRO_NFE.VW_FATURA2 F2 WHERE F2.ID_NOTA_FISCAL = F.ID_NOTA_FISCAL AND F2.VALOR > 0) > 1)\n"
    " ORDER BY F.NDUP, F.DATA_VENCIMENTO, F.VALOR");

// The card payment of the NF-e's order. Parameters as the general payment's.
inline const QString& sqlPagamentoCartao() {
  using namespace edoc::sqlnfe;
  const std::string cred = "TAVRO.SO_NUMERO(CR.CPF_CNPJ)";
  const std::string pag = "CASE WHEN " + vigente("2023.004", "1.11", ":EMPRESA") + " AND LENGTH(" + cred + ") > 11 THEN ";
  static const QString s = QString::fromStdString(
      colunasPagamentoCartao(cred) +
      "       " + pag + "LPAD(" + cred + ", 14, '0') END \"CNPJPag_YA03c\",\n"
      "       " + pag + "CR.UF END \"UFPag_YA03d\",\n"
      "       " + cnpjRecebedor() + " \"CNPJReceb_YA07a\", N.ID_NOTA_FISCAL\n"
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

// The general payment: the server's query, with forms 90 and 91 paying nothing and every
// other form the document's total.
inline const QString& sqlPagamentoGeral() {
  static const QString s = [] {
    QString t = edoc::sqlnfe::sqlParteNFe();
    t.replace(QStringLiteral("CASE WHEN X.TPAG = '90' THEN '0.00' WHEN X.FINALIDADE = 1 THEN X.VPAG ELSE '0.00' END"),
              QStringLiteral("CASE WHEN X.TPAG IN ('90', '91') THEN '0.00' ELSE X.VPAG END"));
    return t;
  }();
  return s;
}

inline const QString kCnpjIntermediador = QStringLiteral(
    "SELECT C.CNPJ_INTERMEDIADOR FROM TAVRO_NFE.NOTA_FISCAL N, TAVRO_VEN.CATEGORIA_PEDIDO C\n"
    " WHERE C.SEQUENCIAL_CATEGORIA_PEDIDO = N.CATEGORIA AND N.ID_NOTA_FISCAL = :ID_NOTA");

inline const QString kEnviaCreditoPresumido = QStringLiteral(
    "SELECT NVL(L.ENVIA_GRUPO_CRED_PRESUMIDO_XML, 0) FROM TAVRO_FIS.PARAMETRO_LIVROS L, TAVRO_NFE.NOTA_FISCAL N\n"
    " WHERE L.CODIGO_EMPRESA = N.CODIGO_EMPRESA AND N.ID_NOTA_FISCAL = :ID_NOTA");

}  // namespace nativo::sql
