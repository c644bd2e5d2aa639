#pragma once
// The in-process NF-e builder's own queries; every rule it shares with the document
// server's builder comes from SQL_TagsNFe.h.
#include <algorithm>

#include "module/edoc_server/SQL_TagsNFe.h"

namespace nativo::sql {

using edoc::sqlnfe::vigente;

// The document: the server's header with the debit/credit note kinds and, under the tax
// reform (REFORMA 1), the government purchase of a government customer.
inline const QString& sqlDocumento() {
  using namespace edoc::sqlnfe;
  static const QString s = [] {
    std::vector<TColunaSQL> c = colunasCabecalho();
    const std::string gov = ":REFORMA = 1 AND NVL(D.TIPO_ENTE_GOVERNAMENTAL, 0) > 0";
    const std::vector<TColunaSQL> novas = {
        {"tpNFDebito_B25_1", "NULL", ""},
        {"tpNFCredito_B25_2", "NULL", ""},
        {"tpEnteGov_B32", "CASE WHEN " + gov + " THEN TO_CHAR(D.TIPO_ENTE_GOVERNAMENTAL) END", ""},
        {"pRedutor_B33", "CASE WHEN " + gov + " THEN " + f4("NVL(D.PERCENTUAL_REDUTOR_GOV, 0)") + " END", ""},
        {"tpOperGov_B34", "CASE WHEN " + gov + " THEN TO_CHAR(D.TIPO_OPERACAO_GOV) END", ""}};
    auto it = std::find_if(c.begin(), c.end(), [](const TColunaSQL& x) { return std::string(x.campo) == "procEmi_B26"; });
    c.insert(it, novas.begin(), novas.end());
    return duasVersoes(c, kCabecalhoCorpo);
  }();
  return s;
}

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
      "SELECT NVL(N.FORMA_PGTO_SEFAZ, '03') \"TPAG_YA02\",\n"
      "       CASE WHEN " + vigente("2020.006", "1.20", ":EMPRESA") +
      " AND NVL(N.FORMA_PGTO_SEFAZ, '03') = '99' THEN N.DESCRICAO_PAGAMENTO END \"xPag_YA02a\",\n"
      "       TO_CHAR(N.VALOR_TOTAL, 'FM999999999999990.00') \"VPAG_YA03\",\n"
      "       CASE WHEN N.TIPO_DOCUMENTO <> 0 THEN '1' END \"TPINTEGRA_YA04A\",\n"
      "       CASE WHEN " + vigente("2020.006", "1.10", ":EMPRESA") +
      " THEN CASE WHEN N.TIPO_DOCUMENTO = 1 THEN CASE WHEN :ENVIOU_B25C = '1' THEN :CNPJ_INTERMED ELSE " + cred +
      " END END ELSE " + cred + " END \"CNPJ_YA05\",\n"
      "       " + codigoBandeiraSQL("T.BANDEIRA") + " \"TBAND_YA06\",\n"
      "       T.CODIGO_AUTORIZACAO \"CAUT_YA07\", '0.00' \"VTROCO_YA09\",\n"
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
