// The statements of the loading report: romaneios of the grid, order lines of the report, the
// product summaries, the slaughter lots and the summary of several romaneios.
#include "module/printing/U_Rel_Expedicao_p.h"

namespace expedicao {

namespace {

// What one order item counts: an unshipped item as ordered, a shipped one as shipped; a
// weighed item's ordered quantity is its weight over the product's net weight (none without a
// net weight); an item with lots weighs what its lots weigh.
const char* const kQuantidadeRelExpedicaoSQL =
    "CASE WHEN NVL(I.EXPEDIDO, 0) = 1 THEN NVL(I.QUANTIDADE_EXPEDIDO, 0)\n"
    "     WHEN PR.TIPO_PESAGEM = 'P' THEN\n"
    "       NVL(ROUND(NVL(I.PESO, 0) / DECODE(NVL(PR.PESO_LIQUIDO, 0), 0, NULL, PR.PESO_LIQUIDO), 3), 0)\n"
    "     ELSE NVL(I.QUANTIDADE, 0) END";
const char* const kPeso =
    "NVL((SELECT SUM(LT.PESO) FROM TAVRO_VEN.ITEM_PEDIDO_LOTE LT WHERE LT.SEQUENCIAL_ITEM_PEDIDO = I.SEQUENCIAL_ITEM_PEDIDO),\n"
    "    CASE WHEN NVL(I.EXPEDIDO, 0) = 1 THEN NVL(I.PESO_EXPEDIDO, 0) ELSE NVL(I.PESO, 0) END)";
// The lots of a shipped item that break the customer line's limits, and what the stock
// calculation allocated as restricted to an unshipped one.
const char* const kRestricaoQtde =
    "CASE WHEN NVL(I.EXPEDIDO, 0) = 1 THEN\n"
    "  NVL((SELECT SUM(LT.QUANTIDADE) FROM TAVRO_VEN.ITEM_PEDIDO_LOTE LT WHERE LT.SEQUENCIAL_ITEM_PEDIDO = I.SEQUENCIAL_ITEM_PEDIDO\n"
    "          AND ((CL.LIMITE_DATA_PRODUCAO IS NOT NULL AND LT.DATA_PRODUCAO < TRUNC(SYSDATE) - CL.LIMITE_DATA_PRODUCAO)\n"
    "            OR INSTR(',' || CL.SIF_BLOQUEADO || ',', ',' || LT.SIF || ',') > 0)), 0)\n"
    "ELSE NVL((SELECT SUM(EE.QUANTIDADE) FROM TAVRO_VEN.ESTOQUE_EMBARQUE_ITEM EE\n"
    "           WHERE EE.SEQUENCIAL_ITEM_PEDIDO = I.SEQUENCIAL_ITEM_PEDIDO AND EE.RESTRICAO = 1), 0) END";
// The weight twin of kRestricaoQtde: same branches and lot conditions, summing PESO, so a changed
// rule has to go into both or the restricted units and kilos will describe different lots. With a
// limit of 30, a lot produced 31 days ago counts and one of exactly 30 days doesn't. The commas
// around both sides of INSTR stop partial matches: a blocked list '123,45' doesn't catch SIF 12.
const char* const kRestricaoPeso =
    "CASE WHEN NVL(I.EXPEDIDO, 0) = 1 THEN\n"
    "  NVL((SELECT SUM(LT.PESO) FROM TAVRO_VEN.ITEM_PEDIDO_LOTE LT WHERE LT.SEQUENCIAL_ITEM_PEDIDO = I.SEQUENCIAL_ITEM_PEDIDO\n"
    "          AND ((CL.LIMITE_DATA_PRODUCAO IS NOT NULL AND LT.DATA_PRODUCAO < TRUNC(SYSDATE) - CL.LIMITE_DATA_PRODUCAO)\n"
    "            OR INSTR(',' || CL.SIF_BLOQUEADO || ',', ',' || LT.SIF || ',') > 0)), 0)\n"
    "ELSE NVL((SELECT SUM(EE.PESO) FROM TAVRO_VEN.ESTOQUE_EMBARQUE_ITEM EE\n"
    "           WHERE EE.SEQUENCIAL_ITEM_PEDIDO = I.SEQUENCIAL_ITEM_PEDIDO AND EE.RESTRICAO = 1), 0) END";

// Keeps orders without a sales team and those of the teams listed for the session's Oracle login,
// so two users can get different rows. It starts with AND and names P, so it fits only after an
// existing condition in a query with PEDIDO under that alias.
const char* const kEquipeUsuario =
    "   AND (P.ID_EQUIPE_VENDA IS NULL OR P.ID_EQUIPE_VENDA IN\n"
    "        (SELECT EV.ID_EQUIPE_VENDA FROM TAVRO_VEN.EQUIPE_VENDA_USUARIO EV WHERE EV.USERNAME = USER))\n";

// The order items of the summaries, one row each; `where` narrows them.
QString itensRelExpedicaoSQL(const QString& where) {
  // `where` is joined on after the arg call, so a percent sign in it isn't taken for a
  // placeholder. NVL on SITUACAO keeps orders with a null situation, which NOT IN alone would
  // drop. Both CL conditions carry the (+): without it on one, items whose customer has no row for
  // that product line would be lost. Two CLIENTE_LINHA rows for one customer and line would count
  // an item twice.
  return QStringLiteral(
             "SELECT P.SEQUENCIAL_ROMANEIO, PR.SEQUENCIAL_PRODUTO, PR.CODIGO_PRODUTO, PR.DESCRICAO DESCRICAO_PRODUTO,\n"
             "       DECODE(PR.TIPO_VOLUME, 'PC', 'Peças', 'Caixas') TIPO_RESUMO, PR.TIPO_CONSERVACAO,\n"
             "       L.ID_LINHA, L.DESCRICAO DESCRICAO_LINHA, NVL(L.LOCAL_EMBARQUE, 0) LOCAL_EMBARQUE,\n"
             "       NVL(I.ID_TIPO_EMBALAGEM, 0) TIPO_EMBALAGEM, R.NUMERO_INVOICE, R.ID_ORDEM_VENDA, R.NUMERO_CONTAINER,\n"
             "       %1 QUANTIDADE,\n"
             "       %2 PESO,\n"
             "       %3 QTDE_UNIDADE_RESTRICAO,\n"
             "       %4 QTDE_QUILOS_RESTRICAO\n"
             "  FROM TAVRO_VEN.ROMANEIO R, TAVRO_VEN.PEDIDO P, TAVRO_VEN.ITEM_PEDIDO I, TAVRO_VEN.PRODUTO PR,\n"
             "       TAVRO_VEN.LINHA L, TAVRO_VEN.CLIENTE_LINHA CL\n"
             " WHERE P.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO\n"
             "   AND NVL(P.SITUACAO, 'A') NOT IN ('E', 'C')\n"
             "   AND I.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO\n"
             "   AND I.ROTULO IS NULL\n"
             "   AND PR.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO\n"
             "   AND L.ID_LINHA (+) = PR.ID_LINHA\n"
             "   AND CL.CODIGO_CLIENTE (+) = P.CODIGO_CLIENTE\n"
             "   AND CL.ID_LINHA (+) = PR.ID_LINHA\n")
             .arg(QString::fromUtf8(kQuantidadeRelExpedicaoSQL), QString::fromUtf8(kPeso), QString::fromUtf8(kRestricaoQtde),
                  QString::fromUtf8(kRestricaoPeso)) +
         where;
}

// Sort key chosen at run time by :ORDENAR_CODIGO, which must be bound: 1 sorts by code, any other
// value or null by description. Codes are compared as text, so LPAD makes them sort by number: 95
// becomes 000000000095 and comes before 000000000100, while plain '100' would come before '95'.
QString ordemProduto(const QString& alias) {
  return QStringLiteral("DECODE(:ORDENAR_CODIGO, 1, LPAD(%1.CODIGO_PRODUTO, 12, '0'), %1.DESCRICAO_PRODUTO)").arg(alias);
}

// Boxes or pieces per product of the romaneios under the filter, with the restricted part
// and the totals over all rows.
QString produtos(const char* tipo) {
  return QStringLiteral(
             "SELECT X.*, SUM(X.QUANTIDADE) OVER () QUANTIDADE_ACUMULADA, SUM(X.PESO) OVER () PESO_ACUMULADO,\n"
             "       SUM(X.QTDE_UNIDADE_RESTRICAO) OVER () QTDE_UNIDADE_RESTRICAO_ACUMUL,\n"
             "       SUM(X.QTDE_QUILOS_RESTRICAO) OVER () QTDE_QUILOS_RESTRICAO_ACUMUL\n"
             "  FROM (SELECT IT.CODIGO_PRODUTO, IT.DESCRICAO_PRODUTO, SUM(IT.QUANTIDADE) QUANTIDADE, SUM(IT.PESO) PESO,\n"
             "               SUM(IT.QTDE_UNIDADE_RESTRICAO) QTDE_UNIDADE_RESTRICAO,\n"
             "               SUM(IT.QTDE_QUILOS_RESTRICAO) QTDE_QUILOS_RESTRICAO\n"
             "          FROM (") +
         itensRelExpedicaoSQL(QString::fromUtf8(kEquipeUsuario) + QStringLiteral("/*FILTRO*/\n")) +
         QStringLiteral(") IT\n"
                        "         WHERE IT.TIPO_RESUMO = '%1'\n"
                        "         GROUP BY IT.CODIGO_PRODUTO, IT.DESCRICAO_PRODUTO) X\n"
                        " ORDER BY X.DESCRICAO_PRODUTO, X.CODIGO_PRODUTO")
             .arg(QString::fromUtf8(tipo));
}

// Built like `produtos`, but per product line and without the restricted columns. ID_LINHA is in
// the grouping, so two lines sharing a description stay on separate rows. Products without a line
// survive the outer join and collect in one 'Sem Linha' row, which sorts among the others by that
// text.
QString linhasRelExpedicaoSQL(const char* tipo) {
  return QStringLiteral(
             "SELECT X.*, SUM(X.QUANTIDADE) OVER () QUANTIDADE_ACUMULADA, SUM(X.PESO) OVER () PESO_ACUMULADO\n"
             "  FROM (SELECT IT.ID_LINHA, NVL(IT.DESCRICAO_LINHA, 'Sem Linha') DESCRICAO_LINHA, SUM(IT.QUANTIDADE) QUANTIDADE,\n"
             "               SUM(IT.PESO) PESO\n"
             "          FROM (") +
         itensRelExpedicaoSQL(QString::fromUtf8(kEquipeUsuario) + QStringLiteral("/*FILTRO*/\n")) +
         QStringLiteral(") IT\n"
                        "         WHERE IT.TIPO_RESUMO = '%1'\n"
                        "         GROUP BY IT.ID_LINHA, IT.DESCRICAO_LINHA) X\n"
                        " ORDER BY X.DESCRICAO_LINHA")
             .arg(QString::fromUtf8(tipo));
}

}  // namespace

// The code goes before the name, so 7 gives '(07) ' and then the name. The expression reuses the
// column's name as its alias, and Oracle's ORDER BY takes the alias first, so the list sorts by
// the padded code.
QString SqlEmpresa() {
  return QStringLiteral(
      "SELECT CODIGO_EMPRESA, '(' || LPAD(TO_CHAR(CODIGO_EMPRESA), 2, '0') || ') ' || RAZAO_SOCIAL RAZAO_SOCIAL\n"
      "  FROM TAVRO_FIS.EMPRESA\n"
      " WHERE TAVRO.PERMISSAO_EMPRESA(CODIGO_EMPRESA) = 1\n"
      " ORDER BY RAZAO_SOCIAL");
}

QString SqlRomaneio() {
  // EXPEDIDOS counts orders that have no unshipped item, so an order without items counts too:
  // with three orders, one holding an open item, PEDIDOS is 3 and EXPEDIDOS 2. TEM_ITEM_LOTE is a
  // number of items, not a 0 or 1 flag. TRUNC keeps romaneios with a time of day on the final date
  // inside the period.
  return QStringLiteral(
      "SELECT V.*\n"
      "  FROM (SELECT R.*,\n"
      "               SUBSTR(R.OBSERVACOES, 1, 250) OBSERVACAO,\n"
      "               (SELECT COUNT(*) FROM TAVRO_VEN.PEDIDO P WHERE P.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO) PEDIDOS,\n"
      "               (SELECT COUNT(*) FROM TAVRO_VEN.PEDIDO P WHERE P.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO\n"
      "                   AND NOT EXISTS (SELECT 1 FROM TAVRO_VEN.ITEM_PEDIDO I\n"
      "                                    WHERE I.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO AND NVL(I.EXPEDIDO, 0) = 0)) EXPEDIDOS,\n"
      "               (SELECT COUNT(*) FROM TAVRO_VEN.PEDIDO P, TAVRO_VEN.ITEM_PEDIDO I\n"
      "                 WHERE P.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO AND I.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO\n"
      "                   AND EXISTS (SELECT 1 FROM TAVRO_VEN.ITEM_PEDIDO_LOTE LT\n"
      "                                WHERE LT.SEQUENCIAL_ITEM_PEDIDO = I.SEQUENCIAL_ITEM_PEDIDO)) TEM_ITEM_LOTE,\n"
      "               SUBSTR(TAVRO_VEN.PKG_ROMANEIO.CONCATENA_AGENTE(R.SEQUENCIAL_ROMANEIO), 1, 250) AGENTE\n"
      "          FROM TAVRO_VEN.V_ROMANEIO R\n"
      "         WHERE R.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
      "           AND TRUNC(R.DATA) BETWEEN :DATA_INICIAL AND :DATA_FINAL\n"
      "           AND R.NUMERO_LACRE IS NULL\n"
      "           AND EXISTS (SELECT 1 FROM TAVRO_RH.FUNCIONARIO F\n"
      "                        WHERE F.USERNAME LIKE USER\n"
      "                          AND (NVL(F.VISUALIZAR_REGIOES, 0) = 1\n"
      "                               OR (NVL(F.VISUALIZAR_REGIOES, 0) = 0\n"
      "                                   AND R.ID_REGIAO_VENDA IN (SELECT RU.ID_REGIAO_VENDA FROM TAVRO_FIN.REGIAO_USUARIO RU\n"
      "                                                              WHERE RU.USERNAME = F.USERNAME))))\n"
      "           AND (:TELA = 0 OR R.SEQUENCIAL_ROMANEIO IN (SELECT C.NUMERO FROM TAVRO.CLAUSULA_IN C WHERE C.CHAVE = 12))) V\n"
      "/*FILTRO*/\n"
      " ORDER BY V.DATA DESC, V.SEQUENCIAL_ROMANEIO DESC");
}

// One row per order item of the romaneios under key 0 of CLAUSULA_IN, which must be filled before
// the query opens; romaneio, order and customer columns repeat on each row. Without an ORDER BY
// the row order is undefined unless one is added after X. QUANTIDADE_EXIBIR follows the unit: 12
// boxes of 240 kg show 240 if the unit is KG, else 12.
QString SqlRelatorio() {
  // The lowest loading order among all selected romaneios gets ' - FUNDO' and the highest ' -
  // PORTA': 1, 2 and 3 read '1 - FUNDO', '2' and '3 - PORTA'. If all share one number, the first
  // CASE branch wins and they read FUNDO. AG names the representative only if the romaneio has
  // exactly one, else 'DIVERSOS' with no city. The delivery customer's city is used only if the
  // order category sets GERA_NOTA_ENTREGA and that city exists.
  return QStringLiteral(
             "SELECT * FROM (\n"
             "SELECT R.SEQUENCIAL_ROMANEIO, R.DATA, R.OBSERVACOES, R.NUMERO_INVOICE, R.ID_ORDEM_VENDA, R.NUMERO_CONTAINER,\n"
             "       (SELECT COUNT(*) FROM TAVRO_VEN.PEDIDO PX WHERE PX.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO\n"
             "           AND NVL(PX.SITUACAO, 'A') NOT IN ('E', 'C')) QTDE_PEDIDOS,\n"
             "       DECODE(AG.QTDE, 1, AG.NOME, 'DIVERSOS') AGENTE, DECODE(AG.QTDE, 1, AG.CIDADE) CIDADE_AGENTE,\n"
             "       DECODE(AG.QTDE, 1, AG.UF) UF_AGENTE,\n"
             "       P.SEQUENCIAL_PEDIDO, P.NUMERO_PEDIDO PEDIDO, NVL(P.ORDEM_CARREGAMENTO, 0) ORDEM_CARREGAMENTO,\n"
             "       NVL(P.ORDEM_CARREGAMENTO, 0) ||\n"
             "         CASE WHEN NVL(P.ORDEM_CARREGAMENTO, 0) = (SELECT MIN(NVL(P2.ORDEM_CARREGAMENTO, 0)) FROM TAVRO_VEN.PEDIDO P2\n"
             "                     WHERE P2.SEQUENCIAL_ROMANEIO IN (SELECT C.NUMERO FROM TAVRO.CLAUSULA_IN C WHERE C.CHAVE = 0)\n"
             "                       AND NVL(P2.SITUACAO, 'A') NOT IN ('E', 'C')) THEN ' - FUNDO'\n"
             "              WHEN NVL(P.ORDEM_CARREGAMENTO, 0) = (SELECT MAX(NVL(P2.ORDEM_CARREGAMENTO, 0)) FROM TAVRO_VEN.PEDIDO P2\n"
             "                     WHERE P2.SEQUENCIAL_ROMANEIO IN (SELECT C.NUMERO FROM TAVRO.CLAUSULA_IN C WHERE C.CHAVE = 0)\n"
             "                       AND NVL(P2.SITUACAO, 'A') NOT IN ('E', 'C')) THEN ' - PORTA' END DESCRICAO_ORDEM_CARREGAMENTO,\n"
             "       C.CODIGO_CLIENTE, C.RAZAO_SOCIAL RAZAO_SOCIAL_CLIENTE, NVL(C.NOME_FANTAZIA, C.RAZAO_SOCIAL) NOME_FANTASIA_CLIENTE,\n"
             "       CASE WHEN NVL(CP.GERA_NOTA_ENTREGA, 0) = 1 AND CIE.ID_CIDADE IS NOT NULL\n"
             "            THEN CIE.DESCRICAO || ' - ' || CIE.UF ELSE CI.DESCRICAO || ' - ' || CI.UF END CIDADE,\n"
             "       I.SEQUENCIAL_ITEM_PEDIDO, PR.SEQUENCIAL_PRODUTO, PR.CODIGO_PRODUTO, PR.DESCRICAO DESCRICAO_PRODUTO,\n"
             "       PR.CODIGO_UNIDADE_MEDIDA, PR.TIPO_PESAGEM, NVL(PR.PESO_LIQUIDO, 0) PESO_LIQUIDO,\n"
             "       L.ID_LINHA, NVL(L.LOCAL_EMBARQUE, 0) LOCAL_EMBARQUE,\n"
             "       DECODE(NVL(L.LOCAL_EMBARQUE, 0), 0, 'Local de Embarque Único', 'Local de Embarque ' || L.LOCAL_EMBARQUE)\n"
             "         DESCRICAO_LOCAL_EMBARQUE,\n"
             "       NVL(L.HABILITA_PEPS, 0) HABILITA_PEPS, NVL(I.ID_TIPO_EMBALAGEM, 0) TIPO_EMBALAGEM,\n"
             "       NVL(TE.DESCRICAO, 'Outros') DESCRICAO_TIPO_EMBALAGEM, I.TIPO_EMBARQUE, I.CAMPANHA_PEPS,\n"
             "       CL.LIMITE_DATA_PRODUCAO, CL.SIF_BLOQUEADO, P.OBSERVACAO OBS_PEDIDO,\n"
             "       NVL((SELECT MAX(NS.NOTA_SAIDA) FROM TAVRO_MAT.NOTA_SAIDA NS WHERE NS.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO), 0)\n"
             "         MAIOR_NOTA,\n"
             "       %1 QUANTIDADE,\n"
             "       %2 PESO,\n"
             "       DECODE(PR.CODIGO_UNIDADE_MEDIDA, 'KG', %2, %1) QUANTIDADE_EXIBIR\n"
             "  FROM TAVRO_VEN.ROMANEIO R, TAVRO_VEN.PEDIDO P, TAVRO_VEN.ITEM_PEDIDO I, TAVRO_VEN.PRODUTO PR,\n"
             "       TAVRO_VEN.LINHA L, TAVRO_VEN.TIPO_EMBALAGEM TE, TAVRO_FIN.CLIENTE C, TAVRO_FIN.CIDADE CI,\n"
             "       TAVRO_FIN.CLIENTE CE, TAVRO_FIN.CIDADE CIE, TAVRO_VEN.CLIENTE_LINHA CL, TAVRO_VEN.CATEGORIA_PEDIDO CP,\n"
             "       (SELECT P3.SEQUENCIAL_ROMANEIO, COUNT(DISTINCT P3.CODIGO_REPRESENTANTE) QTDE,\n"
             "               MAX(NVL(RP.NOME_FANTASIA, RP.RAZAO_SOCIAL)) NOME, MAX(CR.DESCRICAO) CIDADE, MAX(CR.UF) UF\n"
             "          FROM TAVRO_VEN.PEDIDO P3, TAVRO_FIN.REPRESENTANTE RP, TAVRO_FIN.CIDADE CR\n"
             "         WHERE RP.CODIGO_REPRESENTANTE = P3.CODIGO_REPRESENTANTE\n"
             "           AND CR.ID_CIDADE (+) = RP.ID_CIDADE\n"
             "         GROUP BY P3.SEQUENCIAL_ROMANEIO) AG\n"
             " WHERE R.SEQUENCIAL_ROMANEIO IN (SELECT C0.NUMERO FROM TAVRO.CLAUSULA_IN C0 WHERE C0.CHAVE = 0)\n"
             "   AND P.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO\n"
             "   AND NVL(P.SITUACAO, 'A') NOT IN ('E', 'C')\n"
             "   AND I.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO\n"
             "   AND I.ROTULO IS NULL\n"
             "   AND PR.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO\n"
             "   AND L.ID_LINHA (+) = PR.ID_LINHA\n"
             "   AND TE.ID_TIPO_EMBALAGEM (+) = I.ID_TIPO_EMBALAGEM\n"
             "   AND C.CODIGO_CLIENTE = P.CODIGO_CLIENTE\n"
             "   AND CI.ID_CIDADE (+) = C.ID_CIDADE\n"
             "   AND CE.CODIGO_CLIENTE (+) = P.CODIGO_CLIENTE_ENTREGA\n"
             "   AND CIE.ID_CIDADE (+) = CE.ID_CIDADE\n"
             "   AND CP.SEQUENCIAL_CATEGORIA_PEDIDO (+) = P.SEQUENCIAL_CATEGORIA_PEDIDO\n"
             "   AND CL.CODIGO_CLIENTE (+) = P.CODIGO_CLIENTE\n"
             "   AND CL.ID_LINHA (+) = PR.ID_LINHA\n"
             "   AND AG.SEQUENCIAL_ROMANEIO (+) = R.SEQUENCIAL_ROMANEIO\n"
             ") X")
      .arg(QString::fromUtf8(kQuantidadeRelExpedicaoSQL), QString::fromUtf8(kPeso));
}

// Loading place 0 stands for products whose line has none. A null :TIPO_EMBALAGEM takes in all
// packing types, while 0 asks for items without one. Packing type is also in the grouping, so a
// product packed two ways fills two rows. The accumulated columns restart per TIPO_RESUMO, which
// keeps boxes and pieces from being added together.
QString SqlResumoLocalEmbarque() {
  return QStringLiteral(
             "SELECT X.*, SUM(X.QUANTIDADE) OVER (PARTITION BY X.TIPO_RESUMO) QUANTIDADE_ACUMULADA,\n"
             "       SUM(X.PESO) OVER (PARTITION BY X.TIPO_RESUMO) PESO_ACUMULADO,\n"
             "       TAVRO_VEN.PKG_ROMANEIO.CONCATENA_OBSERVACAO_TODAS(:SEQUENCIAL_ROMANEIO) OBSERVACAO\n"
             "  FROM (SELECT IT.TIPO_RESUMO, IT.CODIGO_PRODUTO, IT.DESCRICAO_PRODUTO, IT.NUMERO_INVOICE, IT.ID_ORDEM_VENDA,\n"
             "               IT.NUMERO_CONTAINER, IT.TIPO_EMBALAGEM, SUM(IT.QUANTIDADE) QUANTIDADE, SUM(IT.PESO) PESO\n"
             "          FROM (") +
         itensRelExpedicaoSQL(QStringLiteral("   AND P.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO\n"
                              "   AND NVL(L.LOCAL_EMBARQUE, 0) = :LOCAL_EMBARQUE\n"
                              "   AND (:TIPO_EMBALAGEM IS NULL OR NVL(I.ID_TIPO_EMBALAGEM, 0) = :TIPO_EMBALAGEM)\n")) +
         QStringLiteral(") IT\n"
                        "         GROUP BY IT.TIPO_RESUMO, IT.CODIGO_PRODUTO, IT.DESCRICAO_PRODUTO, IT.NUMERO_INVOICE,\n"
                        "                  IT.ID_ORDEM_VENDA, IT.NUMERO_CONTAINER, IT.TIPO_EMBALAGEM) X\n"
                        " ORDER BY X.TIPO_RESUMO, ") +
         ordemProduto(QStringLiteral("X")) + QStringLiteral(", X.TIPO_EMBALAGEM");
}

// Quantities come from the rows of PPL_CAIXA_EXPEDIDA, not from the order items. Orders only
// decide which products appear, through IN: a join would repeat each box row per order item, so
// 100 boxes on two items would become 200. kEquipeUsuario goes inside that subquery because P
// exists only there. A null :TIPO_EMBALAGEM matches nothing here, unlike in
// SqlResumoLocalEmbarque.
QString SqlResumoDataProducao() {
  return QStringLiteral(
             "SELECT X.*, SUM(X.QUANTIDADE) OVER (PARTITION BY X.TIPO_RESUMO) QUANTIDADE_ACUMULADA,\n"
             "       SUM(X.PESO) OVER (PARTITION BY X.TIPO_RESUMO) PESO_ACUMULADO,\n"
             "       TAVRO_VEN.PKG_ROMANEIO.CONCATENA_OBSERVACAO_TODAS(:SEQUENCIAL_ROMANEIO) OBSERVACAO\n"
             "  FROM (SELECT DECODE(PR.TIPO_VOLUME, 'PC', 'Peças', 'Caixas') TIPO_RESUMO, PR.TIPO_CONSERVACAO,\n"
             "               PR.CODIGO_PRODUTO, PR.DESCRICAO DESCRICAO_PRODUTO, CX.DATA_PRODUCAO, CX.DATA_VALIDADE,\n"
             "               R.NUMERO_INVOICE, R.ID_ORDEM_VENDA, R.NUMERO_CONTAINER,\n"
             "               SUM(CX.CAIXAS) QUANTIDADE, SUM(CX.PESO) PESO\n"
             "          FROM TAVRO_VEN.ROMANEIO R, TAVRO_VEN.PRODUTO PR, TAVRO_VEN.LINHA L,\n"
             "               TABLE(TAVRO_PCP.PKG_LOTE_ENTRADA.PPL_CAIXA_EXPEDIDA(:SEQUENCIAL_ROMANEIO)) CX\n"
             "         WHERE R.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO\n"
             "           AND PR.SEQUENCIAL_PRODUTO = CX.SEQUENCIAL_PRODUTO\n"
             "           AND L.ID_LINHA (+) = PR.ID_LINHA\n"
             "           AND NVL(L.LOCAL_EMBARQUE, 0) = :LOCAL_EMBARQUE\n"
             "           AND PR.SEQUENCIAL_PRODUTO IN\n"
             "               (SELECT I.SEQUENCIAL_PRODUTO FROM TAVRO_VEN.PEDIDO P, TAVRO_VEN.ITEM_PEDIDO I\n"
             "                 WHERE P.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO\n"
             "                   AND NVL(P.SITUACAO, 'A') NOT IN ('E', 'C')\n"
             "                   AND I.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO\n"
             "                   AND I.ROTULO IS NULL\n"
             "                   AND NVL(I.ID_TIPO_EMBALAGEM, 0) = :TIPO_EMBALAGEM\n") +
         QString::fromUtf8(kEquipeUsuario) +
         QStringLiteral(
             "               )\n"
             "         GROUP BY PR.TIPO_VOLUME, PR.TIPO_CONSERVACAO, PR.CODIGO_PRODUTO, PR.DESCRICAO, CX.DATA_PRODUCAO,\n"
             "                  CX.DATA_VALIDADE, R.NUMERO_INVOICE, R.ID_ORDEM_VENDA, R.NUMERO_CONTAINER) X\n"
             " ORDER BY X.TIPO_RESUMO, X.TIPO_CONSERVACAO, ") +
         ordemProduto(QStringLiteral("X")) + QStringLiteral(", X.DATA_PRODUCAO, X.DATA_VALIDADE");
}

// The parameter is called :SEQ_ROMANEIO here, not :SEQUENCIAL_ROMANEIO as in the two summaries
// above, so code that binds them alike has to treat this one apart.
QString SqlResumoAbate() {
  return QStringLiteral(
      "SELECT DATA_PRODUCAO, DATA_ABATE, NUMERO_LOTE, ORIGEM, MENOR_VALIDADE, MAIOR_VALIDADE\n"
      "  FROM TAVRO_VEN.V_LOTE_ABATE_ROMANEIO\n"
      " WHERE SEQUENCIAL_ROMANEIO = :SEQ_ROMANEIO\n"
      " ORDER BY DATA_ABATE, NUMERO_LOTE");
}

// The literals must equal what the DECODE in itensRelExpedicaoSQL yields, accent included, or the
// summary comes back empty; they pass through fromUtf8, so this source has to stay in UTF-8. Any
// TIPO_VOLUME other than 'PC', null included, falls under 'Caixas'.
QString SqlProdutoCaixa() { return produtos("Caixas"); }
QString SqlProdutoPeca() { return produtos("Peças"); }
QString SqlLinhaCaixa() { return linhasRelExpedicaoSQL("Caixas"); }
QString SqlLinhaPeca() { return linhasRelExpedicaoSQL("Peças"); }

// Opens with AND and names P because it lands at the end of the WHERE in itensRelExpedicaoSQL; it
// doesn't fit the marker of SqlRomaneio. An empty list under key 0 gives an empty summary.
QString FiltroRomaneios() {
  return QStringLiteral("AND P.SEQUENCIAL_ROMANEIO IN (SELECT CI0.NUMERO FROM TAVRO.CLAUSULA_IN CI0 WHERE CI0.CHAVE = 0)");
}

}  // namespace expedicao
