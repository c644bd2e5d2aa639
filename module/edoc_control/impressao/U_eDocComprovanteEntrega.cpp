// The delivery receipt of both managers: its queries, its design and its band handlers.
#include "module/edoc_control/impressao/U_eDocComprovanteEntrega.h"

#include <QBuffer>
#include <QImage>

#include <algorithm>
#include <map>

#include "module/edoc_control/impressao/U_ImpressaoEdoc.h"
#include "module/edoc_control/U_eDocComum.h"
#include "module/framework/U_Preview.h"
#include "module/framework/U_TAVRO.h"
#include "platform/data/DBTables.h"
#include "platform/report/DataSetRowSource.h"
#include "platform/report/Layout.h"
#include "platform/report/Report.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"

namespace edocimp {

namespace {

// One row per receipt page: the NF-e of key 1 that have an outgoing invoice, each cut into
// pages of :LINHAS item lines, with what the page's header prints.
const QString kComprovanteQuebra = QStringLiteral(
    "SELECT Q.ID_NOTA_FISCAL, Q.QUEBRA, Q.QUEBRA_FINAL, Q.QUEBRA * :LINHAS - (:LINHAS - 1) INICIO_SELECAO,\n"
    "       Q.QUEBRA * :LINHAS FIM_SELECAO, N.NUMERO_DOCUMENTO, N.SERIE, 'NFe ' || N.NUMERO_DOCUMENTO DOCUMENTO,\n"
    "       N.DATA_EMISSAO, N.NOME_DEST, N.CNPJ_CPF_DEST,\n"
    // The header names the customer as the page's text does: the entity, its CNPJ formatted.
    "       NVL(EN.NOME, N.NOME_DEST) || ' (' || TAVRO.FORMATA_CNPJ(NVL(EN.CPF_CNPJ, N.CNPJ_CPF_DEST)) || ')' CLIENTE,\n"
    "       E.CODIGO_EMPRESA || ' - ' || E.RAZAO_SOCIAL EMITENTE, NS.SEQUENCIAL_PEDIDO, P.NUMERO_PEDIDO PEDIDO,\n"
    "       N.SEQUENCIAL_ROMANEIO CARGA, N.CODIGO_EMPRESA\n"
    "  FROM (SELECT DISTINCT X.ID_NOTA_FISCAL, X.QUEBRA, X.QUEBRA_FINAL\n"
    "          FROM (SELECT I.ID_NOTA_FISCAL,\n"
    "                       CEIL(ROW_NUMBER() OVER (PARTITION BY I.ID_NOTA_FISCAL ORDER BY I.NUMERO_ITEM, I.ID_ITEM_NOTA)\n"
    "                            / :LINHAS) QUEBRA,\n"
    "                       CEIL(COUNT(*) OVER (PARTITION BY I.ID_NOTA_FISCAL) / 13) QUEBRA_FINAL\n"
    "                  FROM TAVRO_NFE.ITEM_NOTA I\n"
    "                 WHERE I.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM TAVRO.CLAUSULA_IN C WHERE C.CHAVE = 1)) X) Q,\n"
    "       TAVRO_NFE.NOTA_FISCAL N, TAVRO_MAT.NOTA_SAIDA NS, TAVRO_VEN.PEDIDO P, TAVRO_FIS.EMPRESA E, TAVRO_VEN.ENTIDADE EN\n"
    " WHERE N.ID_NOTA_FISCAL = Q.ID_NOTA_FISCAL\n"
    "   AND EN.ID_ENTIDADE (+) = N.ID_ENTIDADE_DEST\n"
    "   AND NS.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL\n"
    "   AND P.SEQUENCIAL_PEDIDO (+) = NS.SEQUENCIAL_PEDIDO\n"
    "   AND E.CODIGO_EMPRESA (+) = N.CODIGO_EMPRESA\n"
    " ORDER BY N.NUMERO_DOCUMENTO, N.ID_NOTA_FISCAL, Q.QUEBRA");

// The NF-e's items as they left: products sold by weight ("KG") weigh the invoiced quantity
// and count the shipped item's boxes (1 without one), the others the reverse. COMPOSTO 1:
// a composite product of a company that shows its components instead.
const QString kItensBase = QStringLiteral(
    "SELECT I.NUMERO_ITEM, I.ID_ITEM_NOTA, I.SEQUENCIAL_PRODUTO, I.CODIGO_PRODUTO, I.DESCRICAO,\n"
    "       NVL(I.UNIDADE_COMERCIAL, I.UNIDADE_MEDIDA) UNIDADE,\n"
    "       DECODE(UPPER(NVL(I.UNIDADE_COMERCIAL, I.UNIDADE_MEDIDA)), 'KG', NVL(IP.QUANTIDADE_EXPEDIDO, 1),\n"
    "              NVL(I.QUANTIDADE_COMERCIAL, I.QUANTIDADE)) VOLUMES,\n"
    "       DECODE(UPPER(NVL(I.UNIDADE_COMERCIAL, I.UNIDADE_MEDIDA)), 'KG', NVL(I.QUANTIDADE_COMERCIAL, I.QUANTIDADE),\n"
    "              NVL(IP.PESO_EXPEDIDO, 0)) PESO,\n"
    "       NVL(I.VALOR_UNITARIO_COMERCIAL, I.VALOR_UNITARIO) VALOR_UNITARIO, NVL(I.VALOR_ICMS_ST, 0) VALOR_ICMS_ST,\n"
    "       ROUND(NVL(I.QUANTIDADE_COMERCIAL, I.QUANTIDADE) * NVL(I.VALOR_UNITARIO_COMERCIAL, I.VALOR_UNITARIO)\n"
    "             + NVL(I.VALOR_ICMS_ST, 0), 2) VALOR_TOTAL,\n"
    "       CASE WHEN NVL(PV.EXIBE_PROD_PAI_COMPOSICAO, 0) = 1\n"
    "             AND EXISTS (SELECT 1 FROM TAVRO_VEN.COMPOSICAO_PRODUTO CP WHERE CP.SEQ_PRODUTO_PAI = I.SEQUENCIAL_PRODUTO)\n"
    "            THEN 1 ELSE 0 END COMPOSTO\n"
    "  FROM TAVRO_NFE.ITEM_NOTA I, TAVRO_VEN.ITEM_PEDIDO IP, TAVRO_NFE.NOTA_FISCAL NF, TAVRO_VEN.PARAMETROS PV\n"
    " WHERE I.ID_NOTA_FISCAL = :ID_NOTA_FISCAL\n"
    "   AND IP.SEQUENCIAL_ITEM_PEDIDO (+) = I.SEQUENCIAL_ITEM_PEDIDO\n"
    "   AND NF.ID_NOTA_FISCAL = I.ID_NOTA_FISCAL\n"
    "   AND PV.CODIGO_EMPRESA (+) = NF.CODIGO_EMPRESA");

// The receipt's product lines: the items, and in place of a composite product its components,
// each the part QUANTIDADE_TOTAL of the product's volumes, weight and value, summed over the
// NF-e's items of the same component.
const QString kLinhas =
    QStringLiteral("SELECT B.NUMERO_ITEM, 0 ORDEM, B.CODIGO_PRODUTO, B.DESCRICAO, B.UNIDADE, B.VOLUMES, B.PESO,\n"
                   "       B.VALOR_UNITARIO, B.VALOR_ICMS_ST, B.VALOR_TOTAL\n"
                   "  FROM (") +
    kItensBase +
    QStringLiteral(") B\n"
                   " WHERE B.COMPOSTO = 0\n"
                   "UNION ALL\n"
                   "SELECT G.NUMERO_ITEM, 1, G.CODIGO_PRODUTO, G.DESCRICAO, G.UNIDADE, G.VOLUMES, G.PESO,\n"
                   "       ROUND((G.VALOR_TOTAL - G.VALOR_ICMS_ST) / DECODE(G.BASE, 0, NULL, G.BASE), 4), G.VALOR_ICMS_ST,\n"
                   "       G.VALOR_TOTAL\n"
                   "  FROM (SELECT MIN(B.NUMERO_ITEM) NUMERO_ITEM, F.CODIGO_PRODUTO, F.DESCRICAO,\n"
                   "               NVL(F.CODIGO_UNIDADE_MEDIDA, MIN(B.UNIDADE)) UNIDADE, SUM(B.VOLUMES * C.QUANTIDADE_TOTAL) VOLUMES,\n"
                   "               SUM(B.PESO * C.QUANTIDADE_TOTAL) PESO, SUM(B.VALOR_ICMS_ST * C.QUANTIDADE_TOTAL) VALOR_ICMS_ST,\n"
                   "               ROUND(SUM(B.VALOR_TOTAL * C.QUANTIDADE_TOTAL), 2) VALOR_TOTAL,\n"
                   "               DECODE(UPPER(NVL(F.CODIGO_UNIDADE_MEDIDA, MIN(B.UNIDADE))), 'KG', SUM(B.PESO * C.QUANTIDADE_TOTAL),\n"
                   "                      SUM(B.VOLUMES * C.QUANTIDADE_TOTAL)) BASE\n"
                   "          FROM (") +
    kItensBase +
    QStringLiteral(") B, TAVRO_VEN.COMPOSICAO_PRODUTO C, TAVRO_VEN.PRODUTO F\n"
                   "         WHERE B.COMPOSTO = 1\n"
                   "           AND C.SEQ_PRODUTO_PAI = B.SEQUENCIAL_PRODUTO\n"
                   "           AND F.SEQUENCIAL_PRODUTO = C.SEQ_PRODUTO_FILHO\n"
                   "         GROUP BY F.SEQUENCIAL_PRODUTO, F.CODIGO_PRODUTO, F.DESCRICAO, F.CODIGO_UNIDADE_MEDIDA) G");

// What the receipt says of the NF-e: issuer, customer with address and phones ("PR" and "CO"
// joined, else the entity's phone and mobile), order, category, sales agent, charge kind and
// payment condition (automatic invoices from the order; manual ones from the order when they
// have one, else from the invoice and its receivable title), loading order, driver (automatic
// invoices only), region, plate and load.
const QString kCabecalho = QStringLiteral(
    "SELECT S.CODIGO_EMPRESA, E.RAZAO_SOCIAL NOME_EMPRESA, S.NOTA_SAIDA, 'NFe ' || S.NUMERO_DOCUMENTO DOCUMENTO,\n"
    "       S.ID_ENTIDADE, TAVRO.FORMATA_CNPJ(NVL(EN.CPF_CNPJ, S.CNPJ_CPF_DEST)) CNPJ,\n"
    "       EN.CODIGO_ENTIDADE || ' - ' || NVL(EN.NOME, S.NOME_DEST) CODIGO_NOME,\n"
    "       NVL(EN.NOME, S.NOME_DEST) || ' (' || TAVRO.FORMATA_CNPJ(NVL(EN.CPF_CNPJ, S.CNPJ_CPF_DEST)) || ')' NOME_CNPJ,\n"
    "       NVL(EN.NOME, S.NOME_DEST) NOME_CLIENTE, EN.NOME_FANTASIA,\n"
    "       EN.ENDERECO || CASE WHEN EN.NUMERO IS NOT NULL THEN ', ' || EN.NUMERO END ENDERECO,\n"
    "       CASE WHEN EN.CEP IS NOT NULL THEN 'CEP ' || EN.CEP END CEP,\n"
    "       SUBSTR(CASE WHEN EN.BAIRRO IS NOT NULL THEN ' - ' || EN.BAIRRO END ||\n"
    "              CASE WHEN CI.DESCRICAO IS NOT NULL THEN ' - ' || CI.DESCRICAO END ||\n"
    "              CASE WHEN NVL(CI.UF, EN.UF) IS NOT NULL THEN ' - ' || NVL(CI.UF, EN.UF) END, 4) LOCALIDADE,\n"
    "       CASE WHEN FO.PR IS NOT NULL AND FO.CO IS NOT NULL THEN 'Fone:' || FO.PR || ' / ' || FO.CO\n"
    "            WHEN FO.PR IS NOT NULL OR FO.CO IS NOT NULL THEN 'Fone:' || NVL(FO.PR, FO.CO)\n"
    "            WHEN EN.TELEFONE IS NOT NULL AND EN.CELULAR IS NOT NULL THEN 'Fone:' || EN.TELEFONE || ' / ' || EN.CELULAR\n"
    "            WHEN EN.TELEFONE IS NOT NULL OR EN.CELULAR IS NOT NULL THEN 'Fone:' || NVL(EN.TELEFONE, EN.CELULAR) END FONE,\n"
    "       S.DATA_EMISSAO, S.SEQUENCIAL_PEDIDO, S.NUMERO_PEDIDO PEDIDO, CA.DESCRICAO CATEGORIA,\n"
    "       CASE WHEN RP.CODIGO_REPRESENTANTE IS NOT NULL THEN RP.CODIGO_REPRESENTANTE || ' - ' || RP.RAZAO_SOCIAL END AGENTE,\n"
    "       EC.DESCRICAO ESPECIE_COBRANCA,\n"
    "       CPG.DESCRICAO CONDICAO_PAGAMENTO, S.ORDEM_CARREGAMENTO,\n"
    "       CASE WHEN S.ORIGEM = 'A' AND F.CODIGO_FUNCIONARIO IS NOT NULL THEN F.CODIGO_FUNCIONARIO || ' - ' || F.NOME END MOTORISTA,\n"
    "       RV.DESCRICAO REGIAO, NVL(R.PLACA_VEICULO, S.PLACA_NOTA) PLACA, S.CARGA\n"
    "  FROM (SELECT N.ID_NOTA_FISCAL, N.CODIGO_EMPRESA, N.NUMERO_DOCUMENTO, N.NOME_DEST, N.CNPJ_CPF_DEST,\n"
    "               N.ID_ENTIDADE_DEST ID_ENTIDADE, NS.NOTA_SAIDA, NVL(NS.DATA_EMISSAO, N.DATA_EMISSAO) DATA_EMISSAO,\n"
    "               NVL(NS.ORIGEM, 'A') ORIGEM, NS.SEQUENCIAL_CATEGORIA_PEDIDO, P.SEQUENCIAL_PEDIDO, P.NUMERO_PEDIDO,\n"
    "               P.ORDEM_CARREGAMENTO, NS.PLACA_VEICULO PLACA_NOTA,\n"
    "               NVL(N.SEQUENCIAL_ROMANEIO, NVL(P.SEQUENCIAL_ROMANEIO, NS.SEQUENCIAL_ROMANEIO)) CARGA,\n"
    "               CASE WHEN P.SEQUENCIAL_PEDIDO IS NOT NULL THEN P.CODIGO_REPRESENTANTE\n"
    "                    WHEN NVL(NS.ORIGEM, 'A') <> 'A' THEN NS.CODIGO_REPRESENTANTE END CODIGO_REPRESENTANTE,\n"
    "               CASE WHEN P.SEQUENCIAL_PEDIDO IS NOT NULL THEN P.ID_CONDICAO_PAGAMENTO\n"
    "                    WHEN NVL(NS.ORIGEM, 'A') <> 'A' THEN NS.ID_CONDICAO_PAGAMENTO END ID_CONDICAO_PAGAMENTO,\n"
    "               CASE WHEN P.SEQUENCIAL_PEDIDO IS NOT NULL THEN P.ID_ESPECIE_COBRANCA\n"
    "                    WHEN NVL(NS.ORIGEM, 'A') <> 'A' THEN\n"
    "                      NVL((SELECT MIN(T.ID_ESPECIE_COBRANCA)\n"
    "                             FROM TAVRO_FIN.RELACIONAMENTO_TITULO_RECEBER RT, TAVRO_FIN.TITULO_RECEBER T\n"
    "                            WHERE RT.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA\n"
    "                              AND T.SEQUENCIAL_TITULO_RECEBER = RT.SEQUENCIAL_TITULO_RECEBER), NS.ID_ESPECIE_COBRANCA)\n"
    "               END ID_ESPECIE_COBRANCA\n"
    "          FROM TAVRO_NFE.NOTA_FISCAL N, TAVRO_MAT.NOTA_SAIDA NS, TAVRO_VEN.PEDIDO P\n"
    "         WHERE N.ID_NOTA_FISCAL = :ID_NOTA_FISCAL\n"
    "           AND NS.ID_NOTA_FISCAL (+) = N.ID_NOTA_FISCAL\n"
    "           AND P.SEQUENCIAL_PEDIDO (+) = NS.SEQUENCIAL_PEDIDO) S,\n"
    "       (SELECT MAX(DECODE(T.TIPO_TELEFONE, 'PR', T.TELEFONE)) PR, MAX(DECODE(T.TIPO_TELEFONE, 'CO', T.TELEFONE)) CO\n"
    "          FROM TAVRO_VEN.ENTIDADE_TELEFONE T, TAVRO_NFE.NOTA_FISCAL NT\n"
    "         WHERE NT.ID_NOTA_FISCAL = :ID_NOTA_FISCAL\n"
    "           AND T.ID_ENTIDADE = NT.ID_ENTIDADE_DEST) FO,\n"
    "       TAVRO_FIS.EMPRESA E, TAVRO_VEN.ENTIDADE EN, TAVRO_FIN.CIDADE CI, TAVRO_VEN.CATEGORIA_PEDIDO CA,\n"
    "       TAVRO_FIN.REPRESENTANTE RP, TAVRO_FIN.ESPECIE_COBRANCA EC, TAVRO_VEN.CONDICAO_PAGAMENTO CPG,\n"
    "       TAVRO_VEN.ROMANEIO R, TAVRO_RH.FUNCIONARIO F, TAVRO_FIN.REGIAO_VENDA RV\n"
    " WHERE E.CODIGO_EMPRESA (+) = S.CODIGO_EMPRESA\n"
    "   AND EN.ID_ENTIDADE (+) = S.ID_ENTIDADE\n"
    "   AND CI.ID_CIDADE (+) = EN.ID_CIDADE\n"
    "   AND CA.SEQUENCIAL_CATEGORIA_PEDIDO (+) = S.SEQUENCIAL_CATEGORIA_PEDIDO\n"
    "   AND RP.CODIGO_REPRESENTANTE (+) = S.CODIGO_REPRESENTANTE\n"
    "   AND EC.ID_ESPECIE_COBRANCA (+) = S.ID_ESPECIE_COBRANCA\n"
    "   AND CPG.ID_CONDICAO_PAGAMENTO (+) = S.ID_CONDICAO_PAGAMENTO\n"
    "   AND R.SEQUENCIAL_ROMANEIO (+) = S.CARGA\n"
    "   AND F.CODIGO_FUNCIONARIO (+) = R.CODIGO_MOTORISTA\n"
    "   AND RV.ID_REGIAO_VENDA (+) = R.ID_REGIAO_VENDA");

// The page's lines, numbered over the NF-e, with the NF-e's header on each.
const QString kComprovante =
    QStringLiteral("SELECT T.* FROM (\n"
                   "SELECT ROW_NUMBER() OVER (ORDER BY L.NUMERO_ITEM, L.ORDEM, L.CODIGO_PRODUTO) LINHA,\n"
                   "       H.CODIGO_EMPRESA, H.NOME_EMPRESA, H.NOTA_SAIDA, H.DOCUMENTO, H.ID_ENTIDADE, H.CNPJ, H.CODIGO_NOME,\n"
                   "       H.NOME_CNPJ, H.NOME_FANTASIA, H.ENDERECO, H.CEP, H.LOCALIDADE, H.FONE, H.DATA_EMISSAO, H.PEDIDO,\n"
                   "       H.CATEGORIA, H.AGENTE, H.ESPECIE_COBRANCA, H.CONDICAO_PAGAMENTO, L.CODIGO_PRODUTO, L.DESCRICAO,\n"
                   "       L.CODIGO_PRODUTO || ' - ' || L.DESCRICAO PRODUTO, L.VOLUMES, L.PESO, L.UNIDADE, L.VALOR_UNITARIO,\n"
                   "       L.VALOR_ICMS_ST, H.ORDEM_CARREGAMENTO, H.MOTORISTA, H.REGIAO, H.PLACA, H.CARGA, L.VALOR_TOTAL, 1 ITENS\n"
                   "  FROM (") +
    kLinhas + QStringLiteral(") L, (") + kCabecalho +
    QStringLiteral(") H) T\n"
                   " WHERE T.LINHA BETWEEN :INICIO AND :FIM\n"
                   " ORDER BY T.LINHA");

// The NF-e's totals over every page, with its customer, document and order.
const QString kComprovanteTotal =
    QStringLiteral("SELECT COUNT(*) ITENS, SUM(L.VOLUMES) QUANTIDADE, SUM(L.PESO) PESO, SUM(L.VALOR_TOTAL) VALOR_TOTAL,\n"
                   "       MAX(H.NOME_CLIENTE) NOME_CLIENTE, MAX(H.CNPJ) CNPJ, MAX(H.DOCUMENTO) DOCUMENTO,\n"
                   "       MAX(H.DATA_EMISSAO) DATA_EMISSAO, MAX(H.PEDIDO) PEDIDO\n"
                   "  FROM (") +
    kLinhas + QStringLiteral(") L, (") + kCabecalho + QStringLiteral(") H");

// The NF-e's receivable titles.
const QString kComprovanteTitulos = QStringLiteral(
    "SELECT DISTINCT T.SEQUENCIAL_TITULO_RECEBER, T.NUMERO_TITULO, T.DATA_VENCIMENTO, T.VALOR\n"
    "  FROM TAVRO_MAT.NOTA_SAIDA NS, TAVRO_FIN.RELACIONAMENTO_TITULO_RECEBER R, TAVRO_FIN.TITULO_RECEBER T\n"
    " WHERE NS.ID_NOTA_FISCAL = :ID_NOTA_FISCAL\n"
    "   AND R.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA\n"
    "   AND T.SEQUENCIAL_TITULO_RECEBER = R.SEQUENCIAL_TITULO_RECEBER\n"
    " ORDER BY T.DATA_VENCIMENTO, T.NUMERO_TITULO");

// The slaughter lots the orders of key 13 shipped, for companies that print them.
const QString kComprovanteRastreabilidade = QStringLiteral(
    "SELECT LA.ESPECIE, LA.SEQUENCIA_ABATE, LA.DATA_ABATE, LT.NUMERO_LOTE, LT.QUANTIDADE,\n"
    "       PR.CODIGO_PRODUTO || ' - ' || PR.DESCRICAO PRODUTO, LT.PESO, IP.VALOR_UNITARIO,\n"
    "       ROUND(LT.PESO * IP.VALOR_UNITARIO, 2) VALOR_TOTAL, EN.NOME CLIENTE, TAVRO.FORMATA_CNPJ(EN.CPF_CNPJ) CNPJ,\n"
    "       CPG.DESCRICAO CONDICAO_PAGAMENTO, P.NUMERO_PEDIDO PEDIDO, NS.NOTA_SAIDA, NS.DATA_EMISSAO,\n"
    "       E.RAZAO_SOCIAL EMPRESA\n"
    "  FROM TAVRO_VEN.PEDIDO P, TAVRO_VEN.PARAMETROS PV, TAVRO_VEN.ITEM_PEDIDO IP, TAVRO_VEN.ITEM_PEDIDO_LOTE LT,\n"
    "       TAVRO_PCP.LOTE_ABATE LA, TAVRO_VEN.PRODUTO PR, TAVRO_FIN.CLIENTE CL, TAVRO_VEN.ENTIDADE EN,\n"
    "       TAVRO_VEN.CONDICAO_PAGAMENTO CPG, TAVRO_MAT.NOTA_SAIDA NS, TAVRO_FIS.EMPRESA E\n"
    " WHERE P.SEQUENCIAL_PEDIDO IN (SELECT C.NUMERO FROM TAVRO.CLAUSULA_IN C WHERE C.CHAVE = 13)\n"
    "   AND PV.CODIGO_EMPRESA = P.CODIGO_EMPRESA\n"
    "   AND PV.IMP_RASTREAB_COMPROV_ENTREGA = 1\n"
    "   AND IP.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO\n"
    "   AND LT.SEQUENCIAL_ITEM_PEDIDO = IP.SEQUENCIAL_ITEM_PEDIDO\n"
    "   AND LA.NUMERO_LOTE = LT.NUMERO_LOTE\n"
    "   AND PR.SEQUENCIAL_PRODUTO (+) = IP.SEQUENCIAL_PRODUTO\n"
    "   AND CL.CODIGO_CLIENTE (+) = P.CODIGO_CLIENTE\n"
    "   AND EN.ID_ENTIDADE (+) = CL.ID_ENTIDADE\n"
    "   AND CPG.ID_CONDICAO_PAGAMENTO (+) = P.ID_CONDICAO_PAGAMENTO\n"
    "   AND NS.SEQUENCIAL_PEDIDO (+) = P.SEQUENCIAL_PEDIDO\n"
    "   AND E.CODIGO_EMPRESA (+) = P.CODIGO_EMPRESA\n"
    " ORDER BY EN.NOME, LA.SEQUENCIA_ABATE, LT.NUMERO_LOTE");

// MAX without a GROUP BY returns one row even when the invoice has no outgoing note or category,
// and NVL turns the null of that row into 0. When the join finds several categories, the highest
// flag wins, so one category holding 1 is enough for the answer 1.
const QString kSemValidadeFiscal = QStringLiteral(
    "SELECT NVL(MAX(CP.GERA_DOC_SEM_VALIDADE_FISCAL), 0)\n"
    "  FROM TAVRO_MAT.NOTA_SAIDA NS, TAVRO_VEN.CATEGORIA_PEDIDO CP\n"
    " WHERE NS.ID_NOTA_FISCAL = :ID_NOTA_FISCAL\n"
    "   AND CP.SEQUENCIAL_CATEGORIA_PEDIDO = NS.SEQUENCIAL_CATEGORIA_PEDIDO");

// A company with no row in PARAMETROS gives 0 here, again because the aggregate still returns a
// row. pagina keeps the answer per company, and rodape prints the payment receipt for the value 1
// and for no other.
const QString kImprimeRecibo = QStringLiteral(
    "SELECT NVL(MAX(P.IMPRIME_RECIBO_PGTO_ENTREGA), 0) FROM TAVRO_VEN.PARAMETROS P WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA");

// The height of one item line. It sizes the detail band of ppSubItens and is also what pagina
// takes off the filler per line, so the drawing and the arithmetic stay in step as long as both
// read this constant.
constexpr double kAlturaItem = 16;
// The filler below the items, so that every receipt keeps one size.
constexpr double kAlturaPreenchimento = 1.8954 * 96;

// One column of a sub-report: its heading, the dataset field it shows, its left edge and width,
// and whether it is right-aligned. The tables below fill it by position, so the order of these
// members matters. The field name also ends the names of the two elements made from the column.
struct ColunaComprovanteEntrega {
  const char *rotulo, *campo;
  double x, w;
  bool direita;
};

// Builds a table out of a column list: each entry puts a bold heading in the sub-report's title
// band and a field with the same left edge and width in its detail band. The title band must
// already be assigned, since it is dereferenced without a test; every caller creates it just
// before.
void ColunasComprovanteEntrega(rpt::SubReport& s, const ColunaComprovanteEntrega* colunas, size_t n, double tamanho, const char* prefixoRotulo,
             const char* prefixoCampo) {
  for (size_t i = 0; i < n; ++i) {
    // Element names are prefix plus field name, so the column PRODUTO of the items becomes
    // ppLbl_PRODUTO and ppDB_PRODUTO. The prefixes differ from table to table, which lets desenhar
    // pick out the elements of one table later by name.
    const ColunaComprovanteEntrega& c = colunas[i];
    rpt::Element& t = s.title->AddLabel(QString::fromLatin1(prefixoRotulo) + QString::fromLatin1(c.campo),
                                        QString::fromUtf8(c.rotulo), c.x, 0, c.w, 15);
    // The heading and the value share one size and differ in weight alone; the size comes from the
    // caller, 8 for items and titles and 7 for the denser lot table.
    t.font = FonteRelatorio(tamanho, true);
    rpt::Element& v = s.detail->AddField(QString::fromLatin1(prefixoCampo) + QString::fromLatin1(c.campo),
                                         QString::fromLatin1(c.campo), c.x, 0, c.w, 15);
    v.font = FonteRelatorio(tamanho);
    // The mask follows from the field's name: DATA_VENCIMENTO and DATA_ABATE print as dates
    // without a flag in the table. A date column whose field does not begin with DATA would get no
    // mask here.
    if (QByteArray(c.campo).startsWith("DATA")) v.mask = QStringLiteral("dd/mm/yyyy");
    if (c.direita) t.align = v.align = rpt::Align::Right;
  }
}

}  // namespace

// Sets one display mask on several fields of an open query. A name the query does not return is
// skipped, so a misspelt field raises no error and simply keeps its default format.
void FormatoCampos(TQuery& q, std::initializer_list<const char*> campos, const char* mascara) {
  for (const char* c : campos)
    if (TField* f = q.FindField(QString::fromLatin1(c))) f->SetDisplayFormat(QString::fromLatin1(mascara));
}

// The single place where the receipt's typeface is chosen; the labels, fields and column tables
// all take their font from here, so a change reaches the whole design.
rpt::FontSpec FonteRelatorio(double tamanho, bool negrito) {
  rpt::FontSpec f;
  f.name = QStringLiteral("Arial");
  f.size = tamanho;
  f.bold = negrito;
  return f;
}

// Adds a label in the report's font. The height follows the size: above 9 it is 18, otherwise 15,
// so size 11 gives 18 and size 9 still gives 15. Rows laid out 15 apart depend on that. The
// element is returned by reference so that the caller can go on to set its alignment or wrapping.
rpt::Element& RotuloRelatorio(rpt::Band& b, const char* nome, const QString& texto, double x, double y, double w,
                              double tamanho, bool negrito) {
  rpt::Element& e = b.AddLabel(QString::fromLatin1(nome), texto, x, y, w, tamanho > 9 ? 18 : 15);
  e.font = FonteRelatorio(tamanho, negrito);
  return e;
}

// The counterpart of RotuloRelatorio for a value read from the band's dataset, with the same
// height rule, so a label and a field placed at the same y and size line up. The returned
// reference is used to add a mask, as the issue date does.
rpt::Element& CampoRelatorio(rpt::Band& b, const char* nome, const char* campo, double x, double y, double w,
                             double tamanho, bool negrito) {
  rpt::Element& e = b.AddField(QString::fromLatin1(nome), QString::fromLatin1(campo), x, y, w, tamanho > 9 ? 18 : 15);
  e.font = FonteRelatorio(tamanho, negrito);
  return e;
}

// Loads the company's logo into an image element at most once, with the element's tag as the mark.
// A null or disabled element is left unmarked, so one that is enabled later can still receive its
// logo.
void CarregarLogotipo(rpt::Element* logo) {
  if (!logo || !logo->enabled || logo->tag != 0) return;
  // Marked before the attempt and not after it: when the logo is missing or loading throws, later
  // prints do not try again, and the image stays empty for as long as the design lives.
  logo->tag = 1;
  try {
    if (const std::unique_ptr<QImage> imagem = LogotipoEmpresa()) {
      // The buffer writes straight into the element's own picture bytes, so the image ends up
      // stored in the design as PNG data and the QImage can be released at the end of the block.
      QBuffer png(&logo->picture);
      png.open(QIODevice::WriteOnly);
      imagem->save(&png, "PNG");
    }
  } catch (...) {
    // The logo is an ornament: without it the report still prints.
  }
}

// Answers with the flag of the invoice's order category, 0 when there is none. The id goes as a
// floating-point parameter, as the other invoice ids in this code do.
int documentoSemValidadeFiscal(double id_nota_fiscal) {
  return edocbd::Valor(kSemValidadeFiscal, {{"ID_NOTA_FISCAL", Variant(id_nota_fiscal)}}).AsInteger();
}

// The state behind ComprovanteEntrega: the queries, the report and the page being printed. The
// handlers installed here and in desenhar capture this object's address, so it has to stay where
// it was created; the owner holds it through a unique_ptr and does not move it.
struct ComprovanteEntrega::Dados {
  std::unique_ptr<TQuery> Q_ComprovanteQuebra{NovaConsulta(kComprovanteQuebra)};
  std::unique_ptr<TQuery> Q_Comprovante{NovaConsulta(kComprovante)};
  std::unique_ptr<TQuery> Q_ComprovanteTitulos{NovaConsulta(kComprovanteTitulos)};
  std::unique_ptr<TQuery> Q_ComprovanteTotal{NovaConsulta(kComprovanteTotal)};
  std::unique_ptr<TQuery> Q_ComprovanteRastreabilidade{NovaConsulta(kComprovanteRastreabilidade)};
  TppReport ppComprovante;
  // Each row source is bound to a query by reference, so the queries have to be declared above
  // this line: members are built in declaration order and destroyed in reverse, which also means a
  // source goes before the query it reads.
  rpt::DataSetRowSource paginas{*Q_ComprovanteQuebra}, itens{*Q_Comprovante}, titulos{*Q_ComprovanteTitulos},
      rastreabilidade{*Q_ComprovanteRastreabilidade};

  // The page being printed, kept for the footers (the cursor has moved on when they print).
  double idNota = 0;
  int quebra = 0, quebraFinal = 0;
  bool ultimaPagina = false;
  int impressoes = 0;  // detail bands printed in this run
  // Height left for the filler on the current page. pagina computes it when the detail band
  // starts, and the filler's footer applies it further down the same page.
  double preenchimento = kAlturaPreenchimento;
  // The current company's answer to kImprimeRecibo, copied from the map by pagina so that rodape
  // needs no lookup.
  int imprimeRecibo = 0;
  std::map<int, int> recibos;  // IMPRIME_RECIBO_PGTO_ENTREGA by company, for the run
  // Set by abrir before any page is produced and valid for the whole run: lots found for a single
  // order suppress the payment receipt on every invoice of that run.
  bool comRastreabilidade = false;

  // The formats are set in AfterOpen because pagina closes and reopens the item query for each
  // page, and the masks are put back each time. The handlers go in before anything is opened.
  // desenhar comes last and can use every member, since all of them are initialised before the
  // constructor's body runs.
  Dados() {
    Q_Comprovante->AfterOpen = [this](TDataSet*) {
      FormatoCampos(*Q_Comprovante, {"VOLUMES", "PESO", "VALOR_UNITARIO", "VALOR_TOTAL"}, "#,0.00");
    };
    Q_ComprovanteTitulos->AfterOpen = [this](TDataSet*) { FormatoCampos(*Q_ComprovanteTitulos, {"VALOR"}, "#,0.00"); };
    Q_ComprovanteRastreabilidade->AfterOpen = [this](TDataSet*) {
      FormatoCampos(*Q_ComprovanteRastreabilidade, {"QUANTIDADE", "PESO", "VALOR_UNITARIO", "VALOR_TOTAL"}, "#,0.00");
    };
    desenhar();
  }

  // Builds the design once, in code. Whatever changes from page to page is left blank here and
  // filled in by the beforePrint handlers, which find elements by name; renaming an element
  // therefore means changing pagina or rodape as well.
  void desenhar() {
    rpt::Report& r = ppComprovante.Design();
    r.name = QStringLiteral("ppComprovante");
    r.title = QStringLiteral("Comprovante de Entrega");
    r.printIfEmpty = false;
    // The report walks Q_ComprovanteQuebra, so one row makes one detail band, that is, one receipt
    // page. The other sources are registered under the names that the sub-reports below pass to
    // AddSubReport, and the two spellings must match.
    r.source = QStringLiteral("Q_ComprovanteQuebra");
    r.SetSource(r.source, &paginas);
    r.SetSource(QStringLiteral("Q_Comprovante"), &itens);
    r.SetSource(QStringLiteral("Q_ComprovanteTitulos"), &titulos);
    r.SetSource(QStringLiteral("Q_ComprovanteRastreabilidade"), &rastreabilidade);

    // The detail holds the page's fixed heading, and its two sub-reports follow. Starting each on
    // a new page keeps two receipts from sharing a sheet, even when both are short.
    rpt::Band& d = r.AddBand(rpt::BandKind::Detail, QStringLiteral("ppDetailBand8"), 150);
    d.forceNewPage = true;
    CampoRelatorio(d, "ppDBEmitente", "EMITENTE", 0, 0, 520, 11, true);
    // Created without text: pagina writes the page number here, for example "Pag. 2/3", once the
    // row's numbers are known.
    RotuloRelatorio(d, "ppLblPagina", {}, 560, 0, 158, 9, true).align = rpt::Align::Right;
    RotuloRelatorio(d, "ppLblVia", {}, 560, 20, 158, 8).align = rpt::Align::Right;
    RotuloRelatorio(d, "ppLblTitulo", QStringLiteral("COMPROVANTE DE ENTREGA"), 0, 24, 718, 12, true).align =
        rpt::Align::Center;
    // The frame runs from 48 to 134. The last row inside it starts at 114 and is 15 high, so it
    // ends at 129; a further row would need a taller frame and would push down the sub-report
    // placed at 140.
    d.AddShape(QStringLiteral("ppShpCabecalho"), rpt::ShapeKind::Rectangle, 0, 48, 718, 86);
    RotuloRelatorio(d, "ppLblDocumento", QStringLiteral("Documento:"), 6, 54, 70);
    CampoRelatorio(d, "ppDBDocumento", "DOCUMENTO", 80, 54, 160);
    RotuloRelatorio(d, "ppLblEmissao", QStringLiteral("Emissão:"), 250, 54, 60);
    CampoRelatorio(d, "ppDBEmissao", "DATA_EMISSAO", 312, 54, 120).mask = QStringLiteral("dd/mm/yyyy");
    RotuloRelatorio(d, "ppLblPedido", QStringLiteral("Pedido:"), 450, 54, 60);
    CampoRelatorio(d, "ppDBPedido", "PEDIDO", 512, 54, 200);
    RotuloRelatorio(d, "ppLblCliente", QStringLiteral("Cliente:"), 6, 74, 70);
    CampoRelatorio(d, "ppDBCliente", "CLIENTE", 80, 74, 630);
    RotuloRelatorio(d, "ppLblCarga", QStringLiteral("Carga:"), 6, 94, 70);
    CampoRelatorio(d, "ppDBCarga", "CARGA", 80, 94, 160);
    RotuloRelatorio(d, "ppLblSerie", QStringLiteral("Série:"), 250, 94, 60);
    CampoRelatorio(d, "ppDBSerie", "SERIE", 312, 94, 120);
    RotuloRelatorio(d, "ppLblDeclaracao", QStringLiteral("Mercadorias entregues conforme os itens abaixo."), 6, 114, 700,
                    8);

    // The customer's and the load's particulars, from the page's first line.
    rpt::SubReport& dados = d.AddSubReport(QStringLiteral("ppSubDados"), QStringLiteral("Q_Comprovante"), 140, 0);
    dados.title = std::make_shared<rpt::Band>(rpt::BandKind::Detail, QStringLiteral("ppSubDadosTitulo"), 64);
    {
      // Four rows of small print at 0, 15, 30 and 45. With size 7.5 each is 15 high, so the last
      // ends at 60 within the title's 64.
      rpt::Band& t = *dados.title;
      CampoRelatorio(t, "ppDBEndereco", "ENDERECO", 6, 0, 350, 7.5);
      CampoRelatorio(t, "ppDBCep", "CEP", 360, 0, 100, 7.5);
      CampoRelatorio(t, "ppDBLocalidade", "LOCALIDADE", 464, 0, 254, 7.5);
      CampoRelatorio(t, "ppDBFone", "FONE", 6, 15, 350, 7.5);
      CampoRelatorio(t, "ppDBAgente", "AGENTE", 360, 15, 358, 7.5);
      CampoRelatorio(t, "ppDBCategoria", "CATEGORIA", 6, 30, 230, 7.5);
      CampoRelatorio(t, "ppDBEspecieCobranca", "ESPECIE_COBRANCA", 240, 30, 230, 7.5);
      CampoRelatorio(t, "ppDBCondicao", "CONDICAO_PAGAMENTO", 474, 30, 244, 7.5);
      RotuloRelatorio(t, "ppLblMotorista", QStringLiteral("Motorista:"), 6, 45, 52, 7.5);
      CampoRelatorio(t, "ppDBMotorista", "MOTORISTA", 58, 45, 200, 7.5);
      RotuloRelatorio(t, "ppLblRegiao", QStringLiteral("Região:"), 262, 45, 40, 7.5);
      CampoRelatorio(t, "ppDBRegiao", "REGIAO", 302, 45, 150, 7.5);
      RotuloRelatorio(t, "ppLblPlaca", QStringLiteral("Placa:"), 456, 45, 36, 7.5);
      CampoRelatorio(t, "ppDBPlaca", "PLACA", 492, 45, 80, 7.5);
      RotuloRelatorio(t, "ppLblOrdem", QStringLiteral("Ordem:"), 576, 45, 40, 7.5);
      CampoRelatorio(t, "ppDBOrdem", "ORDEM_CARREGAMENTO", 616, 45, 102, 7.5);
    }

    // The item lines. The block above starts at 140 and is 64 high, ending at 204, so 206 leaves a
    // narrow gap; if that title grows, this position has to move with it.
    rpt::SubReport& s = d.AddSubReport(QStringLiteral("ppSubItens"), QStringLiteral("Q_Comprovante"), 206, kAlturaItem);
    s.title = std::make_shared<rpt::Band>(rpt::BandKind::Detail, QStringLiteral("ppSubItensTitulo"), 18);
    static const ColunaComprovanteEntrega kColunas[] = {{"Produto", "PRODUTO", 0, 330, false},
                                      {"Un", "UNIDADE", 334, 30, false},
                                      {"Volumes", "VOLUMES", 368, 80, true},
                                      {"Peso", "PESO", 452, 80, true},
                                      {"Vl. Unit.", "VALOR_UNITARIO", 536, 86, true},
                                      {"Vl. Total", "VALOR_TOTAL", 626, 92, true}};
    // The rule lies at 17, under headings that are 15 high, and inside the title's height of 18.
    s.title->AddShape(QStringLiteral("ppShpItens"), rpt::ShapeKind::HorizontalLine, 0, 17, 718, 1);
    ColunasComprovanteEntrega(s, kColunas, std::size(kColunas), 8, "ppLbl_", "ppDB_");
    s.detail->name = QStringLiteral("ppDetailBand10");

    // One group per page row: the filler's footer prints first, then the totals'.
    rpt::Group& total = r.AddGroup(QStringLiteral("Comprovante"), {}, 0, 150);
    // The key joins the invoice and the page, as in "815/2", so the group breaks at every row. The
    // page alone would not do: two one-page invoices in a row both have page 1 and would fall into
    // one group, leaving the first without its footer. The slash keeps 81 with 52 apart from 815
    // with 2.
    total.key = [this] {
      return Q_ComprovanteQuebra->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsString() + u'/' +
             Q_ComprovanteQuebra->FieldByName(QStringLiteral("QUEBRA"))->AsString();
    };
    // Added second, so it is the inner group and its footer comes out before that of the totals.
    // It shares the same key, which makes both groups close together at the end of each page row.
    rpt::Group& filler = r.AddGroup(QStringLiteral("Preenchimento"), {}, 0, kAlturaPreenchimento);
    filler.key = total.key;
    // The groups exist for their footers; their header bands are switched off so that they take no
    // part in the page.
    for (const char* g : {"ComprovanteHeader", "PreenchimentoHeader"}) r.FindBand(QString::fromLatin1(g))->enabled = false;

    rpt::Band& p = *r.GroupFooter(QStringLiteral("Preenchimento"));
    p.name = QStringLiteral("ppGroupFooterBand4Preenchimento");
    RotuloRelatorio(p, "ppLblPontilhado", QStringLiteral("..............."), 0, 0, 718, 10).align = rpt::Align::Center;
    // Gives the footer the height pagina worked out. With 5 lines that is 181.96 - 80 = 101.96;
    // with 12 lines it would be -10.04, and the lower limit of 1 keeps the band's height positive.
    // The dotted line shows on pages that are not the invoice's last, as a sign that more follows.
    p.beforePrint = [this](rpt::Band& b, bool&) {
      b.height = std::max(1.0, preenchimento);
      b.Find(QStringLiteral("ppLblPontilhado"))->enabled = !ultimaPagina;
    };

    // The footer with the totals, the payment receipt and the receivable titles. Everything is
    // laid out here at its full extent, and rodape then decides for each page which parts are
    // shown and how high the band is.
    rpt::Band& t = *r.GroupFooter(QStringLiteral("Comprovante"));
    t.name = QStringLiteral("ppGroupFooterBand4");
    t.AddShape(QStringLiteral("ppShpTotais"), rpt::ShapeKind::HorizontalLine, 0, 0, 718, 1);
    RotuloRelatorio(t, "ppLblItens", QStringLiteral("Itens"), 0, 4, 40, 8, true);
    RotuloRelatorio(t, "ppLblTotalItens", {}, 44, 4, 60, 8, true);
    // The three totals repeat the left edge and width of the item columns for volumes, weight and
    // total value (368, 452 and 626), so the sums stand under their columns. Moving a column in
    // kColunas means moving its total here too.
    RotuloRelatorio(t, "ppLblTotalQuantidade", {}, 368, 4, 80, 8, true).align = rpt::Align::Right;
    RotuloRelatorio(t, "ppLblTotalPeso", {}, 452, 4, 80, 8, true).align = rpt::Align::Right;
    RotuloRelatorio(t, "ppLblTotalValor", {}, 626, 4, 92, 8, true).align = rpt::Align::Right;
    t.AddShape(QStringLiteral("ppShpRecibo"), rpt::ShapeKind::HorizontalLine, 0, 26, 718, 1);
    RotuloRelatorio(t, "ppLblRecibo", QStringLiteral("RECIBO"), 0, 30, 718, 10, true).align = rpt::Align::Center;
    // The receipt's sentence contains the customer's name and can be long, so it wraps in a box 30
    // high. That box ends at 80, above the signature line at 104.
    rpt::Element& recibo = RotuloRelatorio(t, "ppLblDadosRecibo", {}, 0, 50, 718, 8);
    recibo.wordWrap = true;
    recibo.height = 30;
    t.AddShape(QStringLiteral("ppShpAssinatura"), rpt::ShapeKind::HorizontalLine, 400, 104, 318, 1);
    RotuloRelatorio(t, "ppLblAssinatura", QStringLiteral("Assinatura / Data"), 400, 106, 318, 7).align =
        rpt::Align::Center;
    // Placed for the case with a payment receipt: the signature caption starts at 106 and is 15
    // high, ending at 121, just above 126. Without the receipt, rodape moves this table up to 26.
    rpt::SubReport& ts = t.AddSubReport(QStringLiteral("ppSubTitulos"), QStringLiteral("Q_ComprovanteTitulos"), 126, 15);
    ts.title = std::make_shared<rpt::Band>(rpt::BandKind::Detail, QStringLiteral("ppSubTitulosTitulo"), 16);
    static const ColunaComprovanteEntrega kTitulos[] = {{"Título", "NUMERO_TITULO", 0, 200, false},
                                      {"Vencimento", "DATA_VENCIMENTO", 210, 120, false},
                                      {"Valor", "VALOR", 340, 100, true}};
    ColunasComprovanteEntrega(ts, kTitulos, std::size(kTitulos), 8, "ppLblTit_", "ppDBTit_");
    // Runs before the footer is laid out, so the heights, positions and visibility set in rodape
    // apply to the page at hand.
    t.beforePrint = [this](rpt::Band& b, bool&) { rodape(b); };

    // The slaughter lots of the receipts' orders, on a page of their own.
    rpt::Band& sum = r.AddBand(rpt::BandKind::Summary, QStringLiteral("ppSummaryBand5"), 0);
    sum.forceNewPage = true;
    rpt::SubReport& rs =
        sum.AddSubReport(QStringLiteral("ppSubRastreabilidade"), QStringLiteral("Q_ComprovanteRastreabilidade"), 0, 14);
    rs.title = std::make_shared<rpt::Band>(rpt::BandKind::Detail, QStringLiteral("ppGroupHeaderBand7"), 74);
    {
      rpt::Band& h = *rs.title;
      // Built by hand because it needs a kind and a size but no text or field. It is added without
      // a picture; the summary's handler finds it by name and loads the logo the first time there
      // are lots to print.
      rpt::Element logo;
      logo.name = QStringLiteral("ppImgLogoRastreabilidade");
      logo.kind = rpt::ElementKind::Image;
      logo.left = 0, logo.top = 0, logo.width = 120, logo.height = 40;
      h.Add(logo);
      RotuloRelatorio(h, "ppLblRastreabilidade", QStringLiteral("RASTREABILIDADE - LOTES DE ABATE"), 130, 10, 588, 12, true);
      h.AddShape(QStringLiteral("ppShpRastreabilidade"), rpt::ShapeKind::HorizontalLine, 0, 72, 718, 1);
    }
    // Eleven columns across the same width of 718 as the rest of the page: the last begins at 662
    // and is 56 wide. There is no room to spare, so widening one column means narrowing another.
    static const ColunaComprovanteEntrega kLotes[] = {{"Cliente", "CLIENTE", 0, 138, false},
                                    {"Pedido", "PEDIDO", 140, 42, true},
                                    {"NF", "NOTA_SAIDA", 184, 42, true},
                                    {"Espécie", "ESPECIE", 232, 56, false},
                                    {"Seq.", "SEQUENCIA_ABATE", 290, 32, true},
                                    {"Abate", "DATA_ABATE", 328, 56, false},
                                    {"Qtde", "QUANTIDADE", 386, 38, true},
                                    {"Produto", "PRODUTO", 430, 124, false},
                                    {"Peso", "PESO", 556, 50, true},
                                    {"Vl. Unit.", "VALOR_UNITARIO", 608, 52, true},
                                    {"Vl. Total", "VALOR_TOTAL", 662, 56, true}};
    ColunasComprovanteEntrega(rs, kLotes, std::size(kLotes), 7, "ppLblLote_", "ppDBLote_");
    // The shared helper puts headings at the top of the title band, where this one has its logo
    // and caption. The headings move to 54 and end at 69, just above the rule at 72. The name
    // prefix keeps the other elements of the band where they are.
    for (rpt::Element& e : rs.title->Elements())
      if (e.name.startsWith(QLatin1String("ppLblLote_"))) e.top = 54;
    // A long customer or product name takes a second line rather than being cut.
    rs.detail->height = std::max(rs.detail->height, 26.0);
    // The band is 26 high for every lot, whether the names wrap or not, so the rows keep an even
    // spacing. The other columns stay one line high at the top of the row.
    for (rpt::Element& e : rs.detail->Elements())
      if (e.name == QLatin1String("ppDBLote_CLIENTE") || e.name == QLatin1String("ppDBLote_PRODUTO")) {
        e.wordWrap = true;
        e.height = 26;
      }
    // Reads the lots again when the summary is reached and clears the flag if there are none, so
    // that a run without lots does not end with an empty page. The query depends on the list under
    // key 13, which abrir filled; that list must still be in place at this point.
    sum.beforePrint = [this](rpt::Band& b, bool& imprimir) {
      Q_ComprovanteRastreabilidade->Close();
      Q_ComprovanteRastreabilidade->Open();
      imprimir = !Q_ComprovanteRastreabilidade->IsEmpty();
      if (imprimir)
        CarregarLogotipo(b.FindSubReport(QStringLiteral("ppSubRastreabilidade"))->title->Find(QStringLiteral("ppImgLogoRastreabilidade")));
    };

    // The item query has to be positioned on the page's lines before the sub-reports of the detail
    // band read it, which is why this work hangs on the band's beforePrint.
    d.beforePrint = [this](rpt::Band& b, bool&) { pagina(b); };
    // The same object can print many times. Emptying the map at the start of a run means that a
    // changed company parameter is read afresh on the next print.
    r.beforePrint = [this](rpt::Report&) {
      impressoes = 0;
      recibos.clear();
    };
  }

  // Prepares one receipt page from the current row of Q_ComprovanteQuebra: it saves what the
  // footers will need, opens the page's item lines, opens or closes the titles, and works out the
  // filler's height. The footers print after it and rely on these values.
  void pagina(rpt::Band& b) {
    TQuery& q = *Q_ComprovanteQuebra;
    idNota = q.FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsFloat();
    quebra = q.FieldByName(QStringLiteral("QUEBRA"))->AsInteger();
    quebraFinal = q.FieldByName(QStringLiteral("QUEBRA_FINAL"))->AsInteger();
    ultimaPagina = quebra == quebraFinal;
    const int empresa = q.FieldByName(QStringLiteral("CODIGO_EMPRESA"))->AsInteger();
    // One query per company and run: 200 pages of the same company ask the database once, and the
    // other 199 take the value from the map.
    auto recibo = recibos.find(empresa);
    if (recibo == recibos.end())
      recibo = recibos.emplace(empresa, edocbd::Valor(kImprimeRecibo, {{"CODIGO_EMPRESA", Variant(empresa)}}).AsInteger()).first;
    imprimeRecibo = recibo->second;
    Q_Comprovante->Close();
    Q_Comprovante->ParamByName(QStringLiteral("ID_NOTA_FISCAL")).SetAsFloat(idNota);
    Q_Comprovante->ParamByName(QStringLiteral("INICIO")).SetAsInteger(q.FieldByName(QStringLiteral("INICIO_SELECAO"))->AsInteger());
    // The last page takes every line left: components may outnumber the items the pages count.
    Q_Comprovante->ParamByName(QStringLiteral("FIM"))
        .SetAsInteger(ultimaPagina ? 1 << 30 : q.FieldByName(QStringLiteral("FIM_SELECAO"))->AsInteger());
    // Opening also fires AfterOpen, which puts the number masks back, and it must come before the
    // filler's height is worked out from RecordCount at the end of this method.
    Q_Comprovante->Open();
    // The titles and the totals print on the NF-e's last page only.
    Q_ComprovanteTitulos->Close();
    if (ultimaPagina) {
      // On the other pages the query stays closed after the Close above, so no titles of a
      // previous invoice are left in it; rodape also disables the sub-report there.
      Q_ComprovanteTitulos->ParamByName(QStringLiteral("ID_NOTA_FISCAL")).SetAsFloat(idNota);
      Q_ComprovanteTitulos->Open();
    }
    b.Find(QStringLiteral("ppLblPagina"))->text =
        QStringLiteral("Pag. ") + QString::number(quebra) + u'/' + QString::number(quebraFinal);
    b.Find(QStringLiteral("ppLblVia"))->text = impressoes > 0 ? QStringLiteral("2a. Via") : QStringLiteral("1a. Via");
    ++impressoes;
    // Each item line takes its height from the filler.
    preenchimento = kAlturaPreenchimento - Q_Comprovante->RecordCount() * kAlturaItem;
  }

  // Shapes the last footer of a receipt page from the values pagina saved. On a page that is not
  // the invoice's last it hides every part, shrinks the band to 1 and returns before the totals
  // query is run.
  void rodape(rpt::Band& b) {
    for (const char* e : {"ppLblItens", "ppLblTotalItens", "ppLblTotalQuantidade", "ppLblTotalPeso", "ppLblTotalValor",
                          "ppShpTotais"})
      b.Find(QString::fromLatin1(e))->enabled = ultimaPagina;
    // With slaughter lots to show the payment receipt is not printed.
    const bool recibo = ultimaPagina && imprimeRecibo == 1 && !comRastreabilidade;
    // The rule, heading, sentence and signature appear or vanish together; one added to the
    // receipt block later has to join this list, or it would print on pages without a receipt.
    for (const char* e : {"ppShpRecibo", "ppLblRecibo", "ppLblDadosRecibo", "ppShpAssinatura", "ppLblAssinatura"})
      b.Find(QString::fromLatin1(e))->enabled = recibo;
    b.FindSubReport(QStringLiteral("ppSubTitulos"))->enabled = ultimaPagina;
    // The titles start right below whatever is shown above them: at 126 after the payment receipt,
    // at 26 after the totals line alone. The band's height takes the same number, which makes the
    // table begin at its lower edge.
    b.FindSubReport(QStringLiteral("ppSubTitulos"))->top = recibo ? 126 : 26;
    b.height = ultimaPagina ? (recibo ? 126 : 26) : 1;
    if (!ultimaPagina) return;
    // The totals are asked of the database for the whole invoice and not summed from the printed
    // lines, because Q_Comprovante holds just the lines of the current page. The invoice id is the
    // one saved by pagina, as the cursor may already stand on the next row.
    Q_ComprovanteTotal->Close();
    Q_ComprovanteTotal->ParamByName(QStringLiteral("ID_NOTA_FISCAL")).SetAsFloat(idNota);
    Q_ComprovanteTotal->Open();
    TQuery& t = *Q_ComprovanteTotal;
    // Kept in a variable because the amount prints twice, in the totals line and in the receipt's
    // sentence; both therefore show the same figure.
    const double valor = t.FieldByName(QStringLiteral("VALOR_TOTAL"))->AsFloat();
    b.Find(QStringLiteral("ppLblTotalItens"))->text = t.FieldByName(QStringLiteral("ITENS"))->AsString();
    b.Find(QStringLiteral("ppLblTotalQuantidade"))->text =
        FormatFloat(QStringLiteral("#,0.00"), t.FieldByName(QStringLiteral("QUANTIDADE"))->AsFloat());
    b.Find(QStringLiteral("ppLblTotalPeso"))->text =
        FormatFloat(QStringLiteral("#,0.00"), t.FieldByName(QStringLiteral("PESO"))->AsFloat());
    b.Find(QStringLiteral("ppLblTotalValor"))->text = FormatFloat(QStringLiteral("#,0.00"), valor);
    // The amount keeps every digit and the leading zero.
    b.Find(QStringLiteral("ppLblDadosRecibo"))->text =
        QStringLiteral("Recebemos de ") + t.FieldByName(QStringLiteral("NOME_CLIENTE"))->AsString() + QStringLiteral(" (") +
        t.FieldByName(QStringLiteral("CNPJ"))->AsString() + QStringLiteral(") a importância de ") + QStringLiteral("R$ ") +
        FormatFloat(QStringLiteral("#,##0.00"), valor);
  }
};

// Creates the queries and the whole design at once, but opens nothing. The cost of building the
// design is paid once per object and not once per print.
ComprovanteEntrega::ComprovanteEntrega() : d_(std::make_unique<Dados>()) {}
// Defined here, where Dados is a complete type, because the unique_ptr needs its full definition
// to destroy it.
ComprovanteEntrega::~ComprovanteEntrega() = default;

// This and the accessors below hand out references to objects owned by Dados, so they are valid no
// longer than the ComprovanteEntrega itself. The page query and the lots flag are set up by abrir,
// and a run started through this reference works with whatever the last call left.
TppReport& ComprovanteEntrega::relatorio() { return d_->ppComprovante; }
TQuery& ComprovanteEntrega::Q_ComprovanteQuebra() { return *d_->Q_ComprovanteQuebra; }
TQuery& ComprovanteEntrega::Q_Comprovante() { return *d_->Q_Comprovante; }
TQuery& ComprovanteEntrega::Q_ComprovanteTitulos() { return *d_->Q_ComprovanteTitulos; }
TQuery& ComprovanteEntrega::Q_ComprovanteTotal() { return *d_->Q_ComprovanteTotal; }
TQuery& ComprovanteEntrega::Q_ComprovanteRastreabilidade() { return *d_->Q_ComprovanteRastreabilidade; }

// Opens the receipt pages for the invoices the caller has listed under key 1, at the given number
// of item lines a page, and gathers their orders under key 13. It returns false when there is no
// page; in that case the lots query, its flag and the list of key 13 keep their earlier state, so
// callers must not go on to print.
bool ComprovanteEntrega::abrir(int linhas) {
  TQuery& q = *d_->Q_ComprovanteQuebra;
  q.Close();
  q.ParamByName(QStringLiteral("LINHAS")).SetAsInteger(linhas);
  q.Open();
  if (q.IsEmpty()) return false;
  // The receipts' orders, for their slaughter lots; known before the first page, since with
  // lots to show no receipt prints its payment receipt.
  LimpaClausulaIn(13);
  // An order is taken on the invoice's first page, so a receipt of three pages adds it once.
  // Invoices without an order are passed over, since a null could match no lot.
  for (q.First(); !q.Eof(); q.Next())
    if (q.FieldByName(QStringLiteral("QUEBRA"))->AsInteger() == 1 && !q.FieldByName(QStringLiteral("SEQUENCIAL_PEDIDO"))->IsNull())
      InsereClausulaIn(13, q.FieldByName(QStringLiteral("SEQUENCIAL_PEDIDO"))->Value());
  // The loop leaves the cursor past the last row; this brings it back to the first page before the
  // report starts.
  q.First();
  d_->Q_ComprovanteRastreabilidade->Close();
  d_->Q_ComprovanteRastreabilidade->Open();
  // Decided here and not in the summary band, because the footers that depend on it print long
  // before the summary does.
  d_->comRastreabilidade = !d_->Q_ComprovanteRastreabilidade->IsEmpty();
  return true;
}

// Produces the receipt as a document and returns it without sending it to a screen or a printer.
// With no invoices to show the result is a default, empty document and not an error.
rpt::Document ComprovanteEntrega::montar(int linhas) {
  if (!abrir(linhas)) return {};
  return d_->ppComprovante.Produce();
}

// Shows or prints the receipts of the invoices under key 1. When there are none it returns without
// a message, so telling the user is left to the caller.
void ComprovanteEntrega::imprimeComprovante(TComponent* dono, int linhas, bool visualizar) {
  if (abrir(linhas)) ImprimirOuVisualizar(dono, d_->ppComprovante, visualizar);
}

// Chooses the output for any report, not just the receipt. On the screen the device type is set
// before the preview takes the report. Otherwise it goes out without a dialog, and since no
// printer is named here, the application's own is used.
void ImprimirOuVisualizar(TComponent* dono, TppReport& relatorio, bool visualizar) {
  if (visualizar) {
    relatorio.DeviceType = QStringLiteral("Screen");
    TF_Preview preview(dono);
    preview.Execute(relatorio);
  } else {
    ImprimirSemDialogo(relatorio);
  }
}

}  // namespace edocimp
