/*
 * Builds the SQL and PL/SQL texts for moving shipped boxes between orders, in the local database
 * or the one reached through the link. The functions keep no state and run nothing: each returns a
 * text whose named binds the caller fills. The place of an object is chosen by a link suffix put
 * into numbered markers after its name, so one text serves both sides. A move depends on where
 * both orders live: within one database the box line is updated, across the two it is copied and
 * deleted. The recount of the items reads their numbers from a table the caller must have filled
 * beforehand.
 */
#include "module/printing/U_ExportacaoProdutosExpedidos_p.h"

namespace expedicao {

namespace {
// The suffix goes directly after a table, function or procedure name, before any argument list.
// The local form is an empty string, so the marker vanishes: ITEM_PEDIDO%1 becomes ITEM_PEDIDO or
// ITEM_PEDIDO@MASTER.
QString L(bool remoto) { return remoto ? QStringLiteral("@MASTER") : QString(); }
}  // namespace

// PI is the product ordered and PE the product in the box, and they may differ. The product filter
// tests PI, so a box holding a substitute is listed under the code that was ordered, while the
// description shown comes from PE. Code 123 is shown as 00000123 before the description, and a
// missing code as eight zeros. MAX keeps the SIF subquery to one row when a box number has several
// entries, since a scalar subquery returning two rows would fail the whole list.
QString SqlLista(bool remoto) {
  const QString l = L(remoto);
  // The code is compared as text through TO_CHAR, so the bound number 123 matches '123' but not a
  // stored '0123'. Binding 0 makes the first half of the OR true and switches the filter off.
  return QStringLiteral(
             "SELECT '%2' TIPO, L.ID_ITEM_PEDIDO_LOTE, L.SEQUENCIAL_ITEM_PEDIDO, L.NUMERO_CAIXA, L.SEQUENCIAL_PRODUTO,\n"
             "       SUBSTR(LPAD(NVL(PE.CODIGO_PRODUTO, '0'), 8, '0') || ' - ' || PE.DESCRICAO, 1, 250) PRODUTO,\n"
             "       L.PESO, L.DATA_PRODUCAO, L.QUANTIDADE, I.SEQUENCIAL_PRODUTO PRODUTO_PEDIDO,\n"
             "       L.SEQUENCIAL_PRODUTO PRODUTO_EXPEDIDO,\n"
             "       (SELECT MAX(NVL(T.CODIGO_SIF, E.CODIGO_SIF))\n"
             "          FROM TAVRO_PCP.LOTE_ENTRADA E\n"
             "          LEFT JOIN TAVRO_PCP.ITEM_TABELA_PCP T ON T.ID_TABELA_PCP = E.ID_TABELA_PCP\n"
             "                                               AND T.SEQUENCIAL_PRODUTO = L.SEQUENCIAL_PRODUTO\n"
             "         WHERE E.NUMERO_CAIXA = L.NUMERO_CAIXA) CODIGO_SIF\n"
             "  FROM TAVRO_VEN.ITEM_PEDIDO_LOTE%1 L, TAVRO_VEN.ITEM_PEDIDO%1 I, TAVRO_VEN.PRODUTO%1 PI, TAVRO_VEN.PRODUTO%1 PE\n"
             " WHERE I.SEQUENCIAL_ITEM_PEDIDO = L.SEQUENCIAL_ITEM_PEDIDO\n"
             "   AND I.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO\n"
             "   AND PI.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO\n"
             "   AND PE.SEQUENCIAL_PRODUTO = L.SEQUENCIAL_PRODUTO\n"
             "   AND (:CODIGO_PRODUTO = 0 OR PI.CODIGO_PRODUTO = TO_CHAR(:CODIGO_PRODUTO))\n"
             " ORDER BY L.NUMERO_CAIXA, L.ID_ITEM_PEDIDO_LOTE")
      .arg(l, remoto ? QStringLiteral("REMOTO") : QStringLiteral("LOCAL"));
}

// The extra condition can simply be appended because the base text ends inside its WHERE clause;
// an ORDER BY added to the base would break it. A null SITUACAO does not satisfy NOT IN, so such
// an order yields no row as a destination.
QString SqlCliente(bool remoto, bool destino) {
  return QStringLiteral("SELECT C.RAZAO_SOCIAL FROM TAVRO_VEN.PEDIDO%1 P, TAVRO_FIN.CLIENTE%1 C\n"
                        " WHERE C.CODIGO_CLIENTE = P.CODIGO_CLIENTE\n"
                        "   AND P.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO")
             .arg(L(remoto)) +
         (destino ? QStringLiteral("\n   AND P.SITUACAO NOT IN ('F', 'C')") : QString());
}

// With a local destination the other flag is not looked at.
QString SqlItem(bool remoto, bool destinoLocal) {
  if (destinoLocal)
    return QStringLiteral("SELECT P.DESCRICAO, I.SEQUENCIAL_ITEM_PEDIDO FROM TAVRO_VEN.PRODUTO P, TAVRO_VEN.ITEM_PEDIDO I\n"
                          " WHERE I.SEQUENCIAL_PRODUTO (+) = P.SEQUENCIAL_PRODUTO\n"
                          "   AND I.SEQUENCIAL_PEDIDO (+) = :SEQUENCIAL_PEDIDO\n"
                          "   AND (:CODIGO_PRODUTO = 0 OR P.CODIGO_PRODUTO = TO_CHAR(:CODIGO_PRODUTO))\n"
                          " ORDER BY I.SEQUENCIAL_ITEM_PEDIDO");
  // Here the join is an inner one, so a product code that is not among the order's items gives no
  // row at all.
  return QStringLiteral("SELECT P.DESCRICAO, I.SEQUENCIAL_ITEM_PEDIDO FROM TAVRO_VEN.ITEM_PEDIDO%1 I, TAVRO_VEN.PRODUTO%1 P\n"
                        " WHERE P.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO\n"
                        "   AND I.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO\n"
                        "   AND (:CODIGO_PRODUTO = 0 OR P.CODIGO_PRODUTO = TO_CHAR(:CODIGO_PRODUTO))\n"
                        " ORDER BY I.SEQUENCIAL_ITEM_PEDIDO")
      .arg(L(remoto));
}

// An item counts when its product carries the flag or when the function says so for its material;
// NVL turns a null from either into 0. COUNT without grouping returns exactly one row, so an order
// with no match gives 0 instead of an empty result.
QString SqlComposto(bool remoto) {
  return QStringLiteral("SELECT COUNT(*) QTDE FROM TAVRO_VEN.ITEM_PEDIDO%1 I, TAVRO_VEN.PRODUTO%1 P\n"
                        " WHERE P.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO\n"
                        "   AND I.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO\n"
                        "   AND (NVL(P.ROMANEIO_COMPOSICAO, 0) = 1\n"
                        "        OR NVL(TAVRO_MAT.COMPOSICAO_VIRTUAL%1(P.CODIGO_MATERIAL), 0) = 1)")
      .arg(L(remoto));
}

// EXISTS counts an item once however many group rows name its product, on either side of the
// substitution. A join would count it once for each group row.
QString SqlSimilar(bool remoto) {
  return QStringLiteral("SELECT COUNT(*) QTDE FROM TAVRO_VEN.ITEM_PEDIDO%1 I\n"
                        " WHERE I.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO\n"
                        "   AND EXISTS (SELECT 1 FROM TAVRO_VEN.GRUPO_PRODUTO%1 G\n"
                        "                WHERE G.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO\n"
                        "                   OR G.PRODUTO_SUBSTITUIDO = I.SEQUENCIAL_PRODUTO)")
      .arg(L(remoto));
}

// Three branches look for the shipped product as the item's own product, as its direct component,
// and as a component of a component. If the item is product A, A contains B and B contains C, a
// box of C is found by the third branch. UNION removes duplicates, so an item reached by more than
// one route appears once.
QString SqlItemDestino(bool remoto) {
  // The filter is shared by the three branches and holds no marker of its own. Binding 0 as the
  // item accepts every item of the order; another value limits the search to that item.
  const QString filtro = QStringLiteral(
      " WHERE I.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO\n"
      "   AND (:SEQUENCIAL_ITEM_PEDIDO = 0 OR I.SEQUENCIAL_ITEM_PEDIDO = :SEQUENCIAL_ITEM_PEDIDO)\n");
  // The outer parentheses matter: arg must run on the whole joined text, since it then fills %1 in
  // all three branches. Without them it would apply to the last piece alone.
  return (QStringLiteral("SELECT I.SEQUENCIAL_ITEM_PEDIDO FROM TAVRO_VEN.ITEM_PEDIDO%1 I\n") + filtro +
         QStringLiteral("   AND I.SEQUENCIAL_PRODUTO = :SEQUENCIAL_PRODUTO_EXPEDIDO\n"
                        "UNION\n"
                        "SELECT I.SEQUENCIAL_ITEM_PEDIDO FROM TAVRO_VEN.ITEM_PEDIDO%1 I, TAVRO_VEN.COMPOSICAO%1 C\n") +
         filtro +
         QStringLiteral("   AND C.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO\n"
                        "   AND C.SEQUENCIAL_PRODUTO_FILHO = :SEQUENCIAL_PRODUTO_EXPEDIDO\n"
                        "UNION\n"
                        "SELECT I.SEQUENCIAL_ITEM_PEDIDO FROM TAVRO_VEN.ITEM_PEDIDO%1 I, TAVRO_VEN.COMPOSICAO%1 C,\n"
                        "       TAVRO_VEN.COMPOSICAO%1 C2\n") +
         filtro +
         QStringLiteral("   AND C.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO\n"
                        "   AND C2.SEQUENCIAL_PRODUTO = C.SEQUENCIAL_PRODUTO_FILHO\n"
                        "   AND C2.SEQUENCIAL_PRODUTO_FILHO = :SEQUENCIAL_PRODUTO_EXPEDIDO"))
      .arg(L(remoto));
}

namespace {
// A copy of a box line into the other database: a key of that database's sequence, the target
// item, the line's goods copied, its movements cleared, released, made by this user.
QString CopiaExportacaoProdutosExpedidosSQL(const QString& para, const QString& de) {
  // The first marker is the side written to and the second the side read from. The insert selects
  // from the source row, so the delete has to come after it. The line gets a new key on the other
  // side, and the old id no longer exists once the block has run. An id that matches nothing makes
  // both statements touch zero rows without an error.
  return QStringLiteral(
             "  INSERT INTO TAVRO_VEN.ITEM_PEDIDO_LOTE%1\n"
             "         (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, ID_LOTE, PESO, NUMERO_CAIXA, DATA_PRODUCAO,\n"
             "          SEQUENCIAL_PRODUTO, SEQUENCIAL_CONTA_CORRENTE, QUANTIDADE, DATA_MOVIMENTACAO, PESO_EMBALAGEM,\n"
             "          DATA_DEVOLUCAO, ID_ITEM_RECEPCAO_PRODUTO, DISTRIBUIDO, ID_ITEM_SAIDA_PRODUTO,\n"
             "          CONTA_CORRENTE_CANCELADA, LIBERADO, ID_LOTE_VALIDADE, USUARIO_CRIACAO, ID_ITEM_PRATELEIRA,\n"
             "          CODIGO_ALMOXARIFADO)\n"
             "  SELECT TAVRO_VEN.SQ_ITEM_PEDIDO_LOTE.NEXTVAL%1, :seq_item_pedido_destino, L.ID_LOTE, L.PESO, L.NUMERO_CAIXA,\n"
             "         L.DATA_PRODUCAO, L.SEQUENCIAL_PRODUTO, NULL, L.QUANTIDADE, L.DATA_MOVIMENTACAO, L.PESO_EMBALAGEM,\n"
             "         NULL, NULL, L.DISTRIBUIDO, NULL,\n"
             "         NULL, 1, L.ID_LOTE_VALIDADE, USER, L.ID_ITEM_PRATELEIRA,\n"
             "         L.CODIGO_ALMOXARIFADO\n"
             "    FROM TAVRO_VEN.ITEM_PEDIDO_LOTE%2 L\n"
             "   WHERE L.ID_ITEM_PEDIDO_LOTE = :id_item_pedido_lote;\n"
             "  DELETE FROM TAVRO_VEN.ITEM_PEDIDO_LOTE%2 WHERE ID_ITEM_PEDIDO_LOTE = :id_item_pedido_lote;\n")
      .arg(para, de);
}
}  // namespace

// Chooses one of three blocks. None contains a COMMIT, so ending the transaction is left to
// whoever runs it. They share the same two binds, which lets the caller set them without knowing
// which block it received.
QString SqlMove(bool origemRemota, bool destinoRemoto) {
  const QString m = QStringLiteral("@MASTER");
  // Within one database the line keeps its key and just points to another item, so the package
  // call that follows can use the same id.
  if (!origemRemota && !destinoRemoto)
    return QStringLiteral(
        "BEGIN\n"
        "  UPDATE TAVRO_VEN.ITEM_PEDIDO_LOTE SET SEQUENCIAL_ITEM_PEDIDO = :seq_item_pedido_destino\n"
        "   WHERE ID_ITEM_PEDIDO_LOTE = :id_item_pedido_lote;\n"
        "  TAVRO_VEN.PKG_ITEM_PEDIDO_LOTE.ATUALIZA_CONSIST_ITEM_RECEPCAO(:id_item_pedido_lote);\n"
        "END;");
  // The handler repeats the switch-off before raising again; otherwise an error in the update or
  // the package call would leave replication mode on. RAISE passes the original error on to the
  // caller.
  if (origemRemota && destinoRemoto)
    return QStringLiteral(
        "BEGIN\n"
        "  TAVRO.PKG_RPL.ENABLE_REPLICATION_MODE@MASTER;\n"
        "  UPDATE TAVRO_VEN.ITEM_PEDIDO_LOTE@MASTER SET SEQUENCIAL_ITEM_PEDIDO = :seq_item_pedido_destino\n"
        "   WHERE ID_ITEM_PEDIDO_LOTE = :id_item_pedido_lote;\n"
        "  TAVRO_VEN.PKG_ITEM_PEDIDO_LOTE.ATUALIZA_CONSIST_ITEM_RECEPCAO@MASTER(:id_item_pedido_lote);\n"
        "  TAVRO.PKG_RPL.DISABLE_REPLICATION_MODE@MASTER;\n"
        "EXCEPTION\n"
        "  WHEN OTHERS THEN\n"
        "    TAVRO.PKG_RPL.DISABLE_REPLICATION_MODE@MASTER;\n"
        "    RAISE;\n"
        "END;");
  // Replication mode on both sides only while the line crosses over.
  const QString desliga = QStringLiteral("  TAVRO.PKG_RPL.DISABLE_REPLICATION_MODE;\n"
                                         "  TAVRO.PKG_RPL.DISABLE_REPLICATION_MODE@MASTER;\n");
  // The same switch-off text closes the normal path and the error path. It covers both sides, so a
  // failure halfway, for instance in the delete after the insert, still turns off the two modes
  // before the error is raised again.
  return QStringLiteral("BEGIN\n"
                        "  TAVRO.PKG_RPL.ENABLE_REPLICATION_MODE;\n"
                        "  TAVRO.PKG_RPL.ENABLE_REPLICATION_MODE@MASTER;\n") +
         (destinoRemoto ? CopiaExportacaoProdutosExpedidosSQL(m, QString()) : CopiaExportacaoProdutosExpedidosSQL(QString(), m)) + desliga +
         QStringLiteral("EXCEPTION\n  WHEN OTHERS THEN\n") + desliga + QStringLiteral("  RAISE;\nEND;");
}

// The destination suffix fills %1 and the origin suffix %2, in the order of the parameters. The
// list table has no suffix and is read locally, even when the items updated are remote. DISTINCT
// handles an item once although several of its boxes moved.
QString SqlExpedidos(bool destinoRemoto, bool origemRemota) {
  return QStringLiteral(
             "BEGIN\n"
             "  FOR R IN (SELECT DISTINCT NUMERO FROM TAVRO.CLAUSULA_IN WHERE CHAVE = 2) LOOP\n"
             "    UPDATE TAVRO_VEN.ITEM_PEDIDO%1 SET EXPEDIDO = 1 WHERE SEQUENCIAL_ITEM_PEDIDO = R.NUMERO;\n"
             "    TAVRO_VEN.PKG_ITEM_PEDIDO_LOTE.ATUALIZA_ITEM_PEDIDO%1(R.NUMERO);\n"
             "  END LOOP;\n"
             "  FOR R IN (SELECT DISTINCT NUMERO FROM TAVRO.CLAUSULA_IN WHERE CHAVE = 1) LOOP\n"
             "    TAVRO_VEN.PKG_ITEM_PEDIDO_LOTE.ATUALIZA_ITEM_PEDIDO%2(R.NUMERO);\n"
             "  END LOOP;\n"
             "END;")
      .arg(L(destinoRemoto), L(origemRemota));
}

// Neither form has binds, and both read the local tables. The quoted aliases become the column
// names of the result. With a null SITUACAO the comparison is not true, so the destination search
// leaves that order out.
QString SqlPesquisaPedido(bool destino) {
  if (destino)
    return QStringLiteral("SELECT P.SEQUENCIAL_PEDIDO \"Pedido\", P.DATA_EMISSAO \"Data Emissão\", C.RAZAO_SOCIAL \"Cliente\"\n"
                          "  FROM TAVRO_VEN.PEDIDO P, TAVRO_FIN.CLIENTE C\n"
                          " WHERE C.CODIGO_CLIENTE = P.CODIGO_CLIENTE\n"
                          "   AND P.SITUACAO <> 'F'");
  return QStringLiteral("SELECT P.SEQUENCIAL_PEDIDO \"Pedido\", P.NUMERO_PEDIDO \"Nr. Pedido\", P.DATA_EMISSAO \"Data Emissão\",\n"
                        "       C.RAZAO_SOCIAL \"Cliente\"\n"
                        "  FROM TAVRO_VEN.PEDIDO P, TAVRO_FIN.CLIENTE C\n"
                        " WHERE C.CODIGO_CLIENTE = P.CODIGO_CLIENTE");
}

// DISTINCT is needed because an order may hold the same product in several items.
QString SqlPesquisaProduto(bool remoto) {
  return QStringLiteral("SELECT DISTINCT P.CODIGO_PRODUTO \"Produto\", P.DESCRICAO \"Descrição\"\n"
                        "  FROM TAVRO_VEN.ITEM_PEDIDO%1 I, TAVRO_VEN.PRODUTO%1 P\n"
                        " WHERE P.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO\n"
                        "   AND I.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO")
      .arg(L(remoto));
}

// Being a plain count, it returns one row even for an order without boxes, so the caller reads a
// number and need not test for an empty result.
QString SqlCaixasPedido() {
  return QStringLiteral("SELECT COUNT(*) QTDE FROM TAVRO_VEN.ITEM_PEDIDO_LOTE L, TAVRO_VEN.ITEM_PEDIDO I\n"
                        " WHERE I.SEQUENCIAL_ITEM_PEDIDO = L.SEQUENCIAL_ITEM_PEDIDO\n"
                        "   AND I.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO");
}

}  // namespace expedicao
