// The statements of the payable detail's datasets.
#include "module/payables/U_Titulo_Pagar_Detalhe_p.h"

namespace tpdetalhe {

namespace {

// Bank, agency and account of a movement (0 when absent) and its document.
const char* const kMovimento =
    "NVL(AG.CODIGO_BANCO, 0) BANCO, NVL(AG.CODIGO_AGENCIA, '0') AGENCIA, NVL(CC.NUMERO_CONTA, '0') CONTA,\n"
    "         '(' || M.ESPECIE || ') ' || M.DOCUMENTO DOCUMENTO,\n";
// These joins expect the alias M to be joined before them and supply the CC and AG that kMovimento
// reads, so a branch must use both constants together. They are LEFT joins, so a settlement
// without a bank movement or account keeps its row and gets the zeros of kMovimento.
const char* const kJuntaMovimento =
    "    LEFT JOIN TAVRO_FIN.CONTA_CORRENTE CC ON CC.SEQUENCIAL_CONTA_CORRENTE = M.SEQUENCIAL_CONTA_CORRENTE\n"
    "    LEFT JOIN TAVRO_FIN.AGENCIA AG ON AG.SEQUENCIAL_AGENCIA = CC.SEQUENCIAL_AGENCIA\n";

// An invoice settlement of `tabela` (alias F): the currency is the first foreign one when the
// title is in it, else the national one.
QString Fatura(const char* tabela, const char* situacao, const char* condicao, bool devolucao) {
  // The column order must match the first branch of Baixa, because UNION ALL pairs columns by
  // position. `condicao` is glued straight after :sequencial, so it must be empty or begin with a
  // space, as in " AND F.SITUACAO = 'P'". The MAX over the configuration always gives one row, so
  // the CROSS JOIN neither drops nor repeats a settlement. With a VALOR of 100, an ACRESCIMO1 of 5
  // and a DESCONTO1 of 3, VALOR_BRUTO is 100 and VALOR_LIQUIDO 102.
  return QStringLiteral(
             "  SELECT 0 ESTORNO, '%1' SITUACAO, F.DATA, F.CODIGO_TIPO_BAIXA, F.USUARIO, F.DATA_CRIACAO,\n"
             "         0 BANCO, '0' AGENCIA, '0' CONTA,\n"
             "         %2 DOCUMENTO,\n"
             "         NVL(F.ACRESCIMO1, 0) + NVL(F.ACRESCIMO2, 0) ACRESCIMOS, NVL(F.DESCONTO1, 0) + NVL(F.DESCONTO2, 0) DESCONTOS,\n"
             "         NVL(F.VALOR, 0) + NVL(F.ACRESCIMO1, 0) + NVL(F.ACRESCIMO2, 0) - NVL(F.DESCONTO1, 0) - NVL(F.DESCONTO2, 0) VALOR_LIQUIDO,\n"
             "         NVL(F.VALOR, 0) VALOR_BRUTO, TT.DESCONTO_DIARIO, NULL CONCILIADO, I.CIFRA, F.VALOR_COTACAO, F.OBSERVACAO,\n"
             "         DECODE(F.ORIGEM_LANCAMENTO, 'LTR', 'Receber', 'Pagar') ORIGEM_LANCAMENTO\n"
             "    FROM %3 F\n"
             "    JOIN TAVRO_FIN.TITULO_PAGAR TT ON TT.SEQUENCIAL_TITULO_PAGAR = F.SEQUENCIAL_TITULO_PAGAR\n"
             "    LEFT JOIN TAVRO_FIN.ESPECIE_TITULO ES ON ES.SEQUENCIAL_ESPECIE_TITULO = TT.SEQUENCIAL_ESPECIE_TITULO\n"
             "    CROSS JOIN (SELECT NVL(MAX(MOEDA_NACIONAL), 1) MOEDA_NACIONAL, MAX(MOEDA_ESTRANGEIRA1) MOEDA_ESTRANGEIRA1 FROM TAVRO.CONFIG_TAVRO) CF\n"
             "    LEFT JOIN TAVRO_FIN.INDICE I ON I.CODIGO_INDICE = CASE WHEN TT.CODIGO_INDICE = CF.MOEDA_ESTRANGEIRA1 THEN CF.MOEDA_ESTRANGEIRA1 ELSE CF.MOEDA_NACIONAL END\n"
             "%4"
             "   WHERE F.SEQUENCIAL_TITULO_PAGAR = :sequencial%5\n")
      .arg(QString::fromUtf8(situacao),
           devolucao ? QStringLiteral("CASE WHEN ND.NUMERO_NOTA IS NOT NULL THEN '(DEV-NF: ' || ND.NUMERO_NOTA || ')' "
                                      "ELSE '(' || ES.CODIGO_ESPECIE || ') ' || TT.NUMERO_TITULO END")
                     : QStringLiteral("'(' || ES.CODIGO_ESPECIE || ') ' || TT.NUMERO_TITULO"),
           QString::fromLatin1(tabela),
           devolucao ? QStringLiteral(
                           "    LEFT JOIN TAVRO_MAT.NOTA_DEVOLUCAO_ABATIMENTO NA ON NA.ID_PAGAMENTO_FATURA = F.ID_PAGAMENTO_FATURA\n"
                           "    LEFT JOIN TAVRO_MAT.NOTA_DEVOLUCAO ND ON ND.ID_NOTA_DEVOLUCAO = NA.ID_NOTA_DEVOLUCAO\n")
                     : QString(),
           QString::fromLatin1(condicao));
}

// A reversal seen through one of its two movements; the generated one takes the money back.
QString Estorno(const char* movimento, int estorno) {
  // The first arg call fills %1 with the number, and the second fills the markers left, %2 to %5,
  // in the order of its arguments. `movimento` names the column of E that M is joined on.
  // `estorno` also picks the sign: for a reversal of 100, 0 gives a net value of 100 and 1 gives
  // -100, while the gross value stays 100 in both. Baixa unites both forms over the same rows, so
  // each pair adds nothing to its settled total.
  return QStringLiteral(
             "  SELECT %1 ESTORNO, 'Aprovado' SITUACAO, E.DATA, 0 CODIGO_TIPO_BAIXA, E.USUARIO, E.DATA_CRIACAO,\n"
             "         %2"
             "         0 ACRESCIMOS, 0 DESCONTOS, %3 NVL(E.VALOR, 0) VALOR_LIQUIDO, NVL(E.VALOR, 0) VALOR_BRUTO,\n"
             "         TT.DESCONTO_DIARIO, DECODE(M.SITUACAO, 'C', '*', NULL) CONCILIADO, I.CIFRA, 1 VALOR_COTACAO,\n"
             "         NULL OBSERVACAO, 'Pagar' ORIGEM_LANCAMENTO\n"
             "    FROM TAVRO_FIN.ESTORNO_PAGAMENTO_TITULO E\n"
             "    JOIN TAVRO_FIN.TITULO_PAGAR TT ON TT.SEQUENCIAL_TITULO_PAGAR = E.SEQUENCIAL_TITULO_PAGAR\n"
             "    LEFT JOIN TAVRO_FIN.MOVIMENTO_BANCARIO M ON M.SEQUENCIAL_MOVIMENTO_BANCARIO = E.%4\n"
             "%5"
             "    LEFT JOIN TAVRO_FIN.INDICE I ON I.CODIGO_INDICE = NVL(E.MOEDA, TT.CODIGO_INDICE)\n"
             "   WHERE E.SEQUENCIAL_TITULO_PAGAR = :sequencial\n")
      .arg(estorno)
      .arg(QString::fromLatin1(kMovimento), estorno ? QStringLiteral("-") : QString(), QString::fromLatin1(movimento),
           QString::fromLatin1(kJuntaMovimento));
}

// The settled amount of the title in the currency `moeda` (an SQL expression).
QString LiquidadoEm(const QString& moeda) {
  // Direct payments count by their own payment currency, invoice settlements by the currency of
  // the title. Each sum has its own NVL, so a side without rows counts as 0: 100 in payments and
  // no invoices gives 100. The result is a bare `a + b`, which fits the `= 0` test in Estrangeira
  // but needs parentheses next to a stronger operator. A `moeda` that is null in SQL matches no
  // row and gives 0.
  return QStringLiteral(
             "NVL((SELECT SUM(P.VALOR_PAGO) FROM TAVRO_FIN.PAGAMENTO_TITULO P\n"
             "      WHERE P.SEQUENCIAL_TITULO_PAGAR = :sequencial AND P.MOEDA_PAGAMENTO = %1), 0) +\n"
             "  NVL((SELECT SUM(F.VALOR) FROM TAVRO_FIN.PAGAMENTO_FATURA F, TAVRO_FIN.TITULO_PAGAR T\n"
             "      WHERE F.SEQUENCIAL_TITULO_PAGAR = :sequencial AND T.SEQUENCIAL_TITULO_PAGAR = F.SEQUENCIAL_TITULO_PAGAR\n"
             "        AND T.CODIGO_INDICE = %1), 0)")
      .arg(moeda);
}

// A foreign column: without international accounts the configured currency, falling back to
// the payment currency when nothing was settled in it.
QString Estrangeira(const char* configurada, const char* parametro, const char* nome) {
  // The configured currency is read through the alias C, so the enclosing query must select from
  // CONFIG_TAVRO under that name. With CONTA_MOEDA_INTERNACIONAL at 0, a configured sum of 150 is
  // shown as it is, while a sum of 0 gives way to the sum in the bound currency. With any other
  // value only the bound currency counts.
  const QString daConfig = LiquidadoEm(QStringLiteral("C.") + QString::fromLatin1(configurada));
  const QString doParametro = LiquidadoEm(QStringLiteral(":") + QString::fromLatin1(parametro));
  return QStringLiteral(
             "       CASE WHEN NVL(C.CONTA_MOEDA_INTERNACIONAL, 0) = 0 THEN\n"
             "         CASE WHEN %1 = 0 THEN %2 ELSE %1 END\n"
             "       ELSE %2 END %3")
      .arg(daConfig, doParametro, QString::fromLatin1(nome));
}

}  // namespace

// Five branches are united: direct payments, invoice settlements, settlements awaiting approval
// and the two sides of each reversal. The first branch names the columns, so a column added there
// must be added at the same position in Fatura and Estorno. The statement needs :sequencial and
// :HOJE bound. With no settlement at all it returns no row, so VALOR_ABERTO is not delivered
// either.
QString Baixa() {
  // SEQUENCIAL_TITULO_PAGAR, VALOR and CODIGO_INDICE come unqualified from X, so no column of B
  // may take those names. For a title in a foreign currency, 1000 with 400 settled and an index of
  // 5 leaves (1000 - 400) * 5 = 3000 open. VALOR_LIQUIDADO is a window sum, repeated on every row,
  // that leaves out the rows awaiting approval.
  return QStringLiteral("SELECT /*PRG #4044*/ B.*,\n"
                        "       CASE WHEN CODIGO_INDICE <> CFG.MOEDA_NACIONAL THEN\n"
                        "         (VALOR - (ROUND(TAVRO_FIN.PKG_TITULO_PAGAR.VALOR_LIQUIDADO(SEQUENCIAL_TITULO_PAGAR, :HOJE, CODIGO_INDICE), 2))) * TAVRO_FIN.VALOR_INDICE(CODIGO_INDICE,:HOJE)\n"
                        "       ELSE TAVRO_FIN.PKG_TITULO_PAGAR.VALOR_ABERTO(:sequencial) END VALOR_ABERTO,\n"
                        "       SUM(CASE WHEN B.SITUACAO = 'Aprovado' THEN B.VALOR_LIQUIDO ELSE 0 END) OVER () VALOR_LIQUIDADO\n"
                        "  FROM (\n"
                        "  SELECT 0 ESTORNO, 'Aprovado' SITUACAO, PAGAMENTO_TITULO.DATA_PAGAMENTO DATA, PAGAMENTO_TITULO.CODIGO_TIPO_BAIXA,\n"
                        "         PAGAMENTO_TITULO.USUARIO, PAGAMENTO_TITULO.DATA_CRIACAO,\n"
                        "         ") +
         QString::fromLatin1(kMovimento) +
         QStringLiteral(
             "         NVL(PAGAMENTO_TITULO.ACRESCIMO1, 0) + NVL(PAGAMENTO_TITULO.ACRESCIMO2, 0) ACRESCIMOS,\n"
             "         NVL(PAGAMENTO_TITULO.DESCONTO1, 0) + NVL(PAGAMENTO_TITULO.DESCONTO2, 0) DESCONTOS,\n"
             "         NVL(PAGAMENTO_TITULO.VALOR_PAGO, 0) + NVL(PAGAMENTO_TITULO.ACRESCIMO1, 0) + NVL(PAGAMENTO_TITULO.ACRESCIMO2, 0)\n"
             "           - NVL(PAGAMENTO_TITULO.DESCONTO1, 0) - NVL(PAGAMENTO_TITULO.DESCONTO2, 0) VALOR_LIQUIDO,\n"
             "         NVL(PAGAMENTO_TITULO.VALOR_PAGO, 0) VALOR_BRUTO, TT.DESCONTO_DIARIO, DECODE(M.SITUACAO, 'C', '*', NULL) CONCILIADO,\n"
             "         I.CIFRA, PAGAMENTO_TITULO.VALOR_COTACAO, PAGAMENTO_TITULO.OBSERVACAO, 'Pagar' ORIGEM_LANCAMENTO\n"
             "    FROM TAVRO_FIN.PAGAMENTO_TITULO PAGAMENTO_TITULO\n"
             "    JOIN TAVRO_FIN.TITULO_PAGAR TT ON TT.SEQUENCIAL_TITULO_PAGAR = PAGAMENTO_TITULO.SEQUENCIAL_TITULO_PAGAR\n"
             "    LEFT JOIN TAVRO_FIN.MOVIMENTO_BANCARIO M ON M.SEQUENCIAL_MOVIMENTO_BANCARIO = PAGAMENTO_TITULO.SEQUENCIAL_MOVIMENTO_BANCARIO\n") +
         QString::fromLatin1(kJuntaMovimento) +
         QStringLiteral(
             "    LEFT JOIN TAVRO_FIN.INDICE I ON I.CODIGO_INDICE = NVL(PAGAMENTO_TITULO.MOEDA_PAGAMENTO, TT.CODIGO_INDICE)\n"
             "   WHERE PAGAMENTO_TITULO.SEQUENCIAL_TITULO_PAGAR = :sequencial /*FILTRO*/\n"
             "  UNION ALL\n") +
         Fatura("TAVRO_FIN.PAGAMENTO_FATURA", "Aprovado", "", true) + QStringLiteral("  UNION ALL\n") +
         Fatura("TAVRO_GER.PAGAMENTO_FATURA_WF", "Aguardando Aprovação", " AND F.SITUACAO = 'P'", false) +
         QStringLiteral("  UNION ALL\n") + Estorno("ID_MOVIMENTO_ESTORNADO", 0) + QStringLiteral("  UNION ALL\n") +
         Estorno("ID_MOVIMENTO_GERADO", 1) +
         QStringLiteral(
             "  ) B\n"
             "  CROSS JOIN (SELECT SEQUENCIAL_TITULO_PAGAR, VALOR, CODIGO_INDICE FROM TAVRO_FIN.TITULO_PAGAR\n"
             "               WHERE SEQUENCIAL_TITULO_PAGAR = :sequencial) X\n"
             "  CROSS JOIN (SELECT NVL(MAX(MOEDA_NACIONAL), 1) MOEDA_NACIONAL FROM TAVRO.CONFIG_TAVRO) CFG\n"
             " ORDER BY B.DATA, B.DATA_CRIACAO");
}

// Finds the first two foreign currencies the title was paid in, ranked by the lowest bank movement
// of each. If currency 3 first appears in movement 7 and currency 2 in movement 10, 3 becomes
// MOEDA_INTERNACIONAL1 and 2 MOEDA_INTERNACIONAL2; a third currency is ignored. The join ON 1 = 1
// keeps the configuration row when there is no foreign payment, and both currencies are then null.
QString ConfigTavro() {
  return QStringLiteral(
      "SELECT /*PRG #4044*/ NVL(C.CONTA_MOEDA_INTERNACIONAL, 0) CONTA_MOEDA_INTERNACIONAL,\n"
      "       MAX(CASE WHEN P.RN = 1 THEN P.MOEDA_PAGAMENTO END) MOEDA_INTERNACIONAL1,\n"
      "       MAX(CASE WHEN P.RN = 2 THEN P.MOEDA_PAGAMENTO END) MOEDA_INTERNACIONAL2\n"
      "  FROM TAVRO.CONFIG_TAVRO C\n"
      "  LEFT JOIN (SELECT M.MOEDA_PAGAMENTO, ROW_NUMBER() OVER (ORDER BY MIN(M.SEQUENCIAL_MOVIMENTO_BANCARIO)) RN\n"
      "               FROM TAVRO_FIN.PAGAMENTO_TITULO M, TAVRO.CONFIG_TAVRO K\n"
      "              WHERE M.SEQUENCIAL_TITULO_PAGAR = :sequencial_titulo_pagar AND M.MOEDA_PAGAMENTO <> K.MOEDA_NACIONAL\n"
      "              GROUP BY M.MOEDA_PAGAMENTO) P ON 1 = 1\n"
      " GROUP BY C.CONTA_MOEDA_INTERNACIONAL");
}

// Besides :sequencial this needs :moeda_internacional1 and :moeda_internacional2, which have the
// names of the currency columns of ConfigTavro. The alias C in the FROM must stay, since the
// expressions built by LiquidadoEm and Estrangeira refer to it.
QString Resumo() {
  return QStringLiteral("SELECT /*PRG #4044*/ ") + LiquidadoEm(QStringLiteral("C.MOEDA_NACIONAL")) +
         QStringLiteral(" VALOR_LIQUIDADO_N,\n") +
         Estrangeira("MOEDA_ESTRANGEIRA1", "moeda_internacional1", "VALOR_LIQUIDADO1_E") + QStringLiteral(",\n") +
         Estrangeira("MOEDA_ESTRANGEIRA2", "moeda_internacional2", "VALOR_LIQUIDADO2_E") +
         QStringLiteral("\n  FROM TAVRO.CONFIG_TAVRO C");
}

// The reference date is the database's current day without its time, unlike Baixa, which takes its
// date from :HOJE.
QString ValorAtualizado() {
  return QStringLiteral(
      "SELECT /*PRG #4044*/ TAVRO_FIN.PKG_TITULO_PAGAR.VALOR_ATUALIZADO(T.SEQUENCIAL_TITULO_PAGAR, TRUNC(SYSDATE)) VALOR_ATUALIZADO\n"
      "  FROM TAVRO_FIN.TITULO_PAGAR T WHERE T.SEQUENCIAL_TITULO_PAGAR = :sequencial_titulo_pagar");
}

// DECODE has no default here, so an entity type other than 'J' or 'F' gives a null mask.
QString Aux() {
  return QStringLiteral("SELECT DECODE(:TIPO_ENTIDADE, 'J', C.MASCARA_CNPJ, 'F', C.MASCARA_CPF) MASCARA\n"
                        "FROM TAVRO.CONFIG_TAVRO C");
}

// A settlement date before 1900 counts as no date: 30/12/1899 gives the year 1899 and so becomes
// null. The LEFT joins keep a cancellation whose electronic payment or modality is not found, and
// a RETORNO code outside the four listed shows as null.
QString HistoricoCancelamentoPagFor() {
  return QStringLiteral(
      "SELECT /*PRG #4044*/ H.DATA_CANCELAMENTO, H.USUARIO, PE.NUMERO_PAGAMENTO, M.MODALIDADE_PAGAMENTO,\n"
      "       DECODE(H.RETORNO, 'E', 'Enviado', 'O', 'OK', 'R', 'Rejeitado', 'F', 'Finalizado') RETORNO,\n"
      "       CASE WHEN TO_NUMBER(TO_CHAR(H.DATA_BAIXA, 'YYYY')) < 1900 THEN NULL ELSE H.DATA_BAIXA END DATA_BAIXA\n"
      "  FROM TAVRO_FIN.HISTORICO_CANCELAMENTO_PAGFOR H\n"
      "  LEFT JOIN TAVRO_FIN.PAGAMENTO_ELETRONICO PE ON PE.ID_PAGAMENTO_ELETRONICO = H.ID_PAGAMENTO_ELETRONICO\n"
      "  LEFT JOIN TAVRO_FIN.TITULO_PAGAR_MODALIDADE M ON M.ID_TITULO_PAGAR_MODALIDADE = H.ID_TITULO_PAGAR_MODALIDADE\n"
      " WHERE H.SEQUENCIAL_TITULO_PAGAR = :sequencial_titulo_pagar\n"
      " ORDER BY H.DATA_CANCELAMENTO DESC");
}

// ID_DOCUMENTO is matched only among rows of TIPO 'P'. The bind is :sequencial_titulo, not the
// :sequencial_titulo_pagar of the neighbouring statements.
QString HistoricoCancelamento() {
  return QStringLiteral(
      "SELECT /*PRG #4044*/ DATA_CRIACAO, DATA, USUARIO, VALOR FROM TAVRO_FIN.HISTORICO_CANCELAMENTO_LIQUIDA\n"
      " WHERE TIPO = 'P' AND ID_DOCUMENTO = :sequencial_titulo\n"
      " ORDER BY DATA_CRIACAO DESC");
}

// The creation of the title is joined to its approvals as a first step. ORDER BY works by
// position: ORDEM puts the creation (1) before the approvals (2), which then follow by id and
// date, so moving a column means changing these numbers. A TIPO that is null or not listed reads
// 'Pendente'.
QString HistoricoAprovacao() {
  return QStringLiteral(
      "SELECT /*PRG #4044*/ 'C' TIPO_APROVACAO, 'Criação' TIPO, T.USUARIO_CRIACAO USUARIO, T.DATA_CRIACAO DATA,\n"
      "       1 ORDEM, 0 ID_TITULO_PAGAR_APROVACAO\n"
      "  FROM TAVRO_FIN.TITULO_PAGAR T WHERE T.SEQUENCIAL_TITULO_PAGAR = :sequencial_titulo_pagar\n"
      "UNION ALL\n"
      "SELECT A.TIPO, DECODE(A.TIPO, 'V', 'Visto', 'A', 'Aprovação', 'R', 'Redirecionada', 'N', 'Não Aprovado', 'Pendente'),\n"
      "       A.USUARIO, A.DATA, 2, A.ID_TITULO_PAGAR_APROVACAO\n"
      "  FROM TAVRO_FIN.TITULO_PAGAR_APROVACAO A WHERE A.SEQUENCIAL_TITULO_PAGAR = :sequencial_titulo_pagar\n"
      " ORDER BY 5, 6, 4");
}

// A null or 0 company takes in all companies, and the highest quantity wins: 2 and null give 2, as
// null counts as 1. MAX without GROUP BY returns one row even when no company matches, and its
// value is then null, not 1.
QString Parametros() {
  return QStringLiteral(
      "SELECT /*PRG #4044*/ MAX(NVL(P.QTDE_APROVACAO_FINANCEIRA, 1)) QTDE_APROVACAO_FINANCEIRA\n"
      "  FROM TAVRO_FIN.PARAMETROS P\n"
      " WHERE P.CODIGO_EMPRESA = :codigo_empresa OR NVL(:codigo_empresa, 0) = 0");
}

// Finds a conversion only when the title is its destination; ChaveConversao accepts either side.
QString Conversao() {
  return QStringLiteral("SELECT /*PRG #4044*/ SEQUENCIAL_CONVERSAO FROM TAVRO_FIN.ITEM_CONVERSAO_PAGAR\n"
                        " WHERE SEQUENCIAL_TITULO_DESTINO = :SEQUENCIAL_TITULO");
}

// A title can be the destination of one conversion and the origin of another, so more than one key
// may come back, in no set order.
QString ChaveConversao() {
  return QStringLiteral("SELECT SEQUENCIAL_CONVERSAO\n"
                        "FROM TAVRO_FIN.ITEM_CONVERSAO_PAGAR\n"
                        "WHERE SEQUENCIAL_TITULO_ORIGEM = :SEQUENCIAL_TITULO\n"
                        "OR SEQUENCIAL_TITULO_DESTINO = :SEQUENCIAL_TITULO");
}

// Takes a conversion key, as Conversao and ChaveConversao return it, and lists the titles that
// went into it. There is one row per conversion item, so a title that is the origin of several
// items repeats.
QString ConversaoOrigem() {
  return QStringLiteral(
      "SELECT /*PRG #4044*/ T.SEQUENCIAL_TITULO_PAGAR, T.NUMERO_TITULO, T.DATA_VENCIMENTO, T.VALOR\n"
      "  FROM TAVRO_FIN.ITEM_CONVERSAO_PAGAR I, TAVRO_FIN.TITULO_PAGAR T\n"
      " WHERE I.SEQUENCIAL_CONVERSAO = :SEQUENCIAL_CONVERSAO AND T.SEQUENCIAL_TITULO_PAGAR = I.SEQUENCIAL_TITULO_ORIGEM");
}

// Mirrors ConversaoOrigem with the join on the destination title; keep the columns of the two
// alike when changing one.
QString ConversaoDestino() {
  return QStringLiteral(
      "SELECT /*PRG #4044*/ T.SEQUENCIAL_TITULO_PAGAR, T.NUMERO_TITULO, T.DATA_VENCIMENTO, T.VALOR\n"
      "  FROM TAVRO_FIN.ITEM_CONVERSAO_PAGAR I, TAVRO_FIN.TITULO_PAGAR T\n"
      " WHERE I.SEQUENCIAL_CONVERSAO = :SEQUENCIAL_CONVERSAO AND T.SEQUENCIAL_TITULO_PAGAR = I.SEQUENCIAL_TITULO_DESTINO");
}

// Each symbol is a scalar subquery, so an unset or unknown currency gives a null symbol without
// losing the row. CODIGO_INDICE must be unique in INDICE, since a second match would make the
// statement fail.
QString CifrasDoTitulo() {
  return QStringLiteral(
      "SELECT /*PRG #4044*/ (SELECT I.CIFRA FROM TAVRO_FIN.INDICE I WHERE I.CODIGO_INDICE = C.MOEDA_NACIONAL) CIFRA_NACIONAL,\n"
      "       (SELECT I.CIFRA FROM TAVRO_FIN.INDICE I WHERE I.CODIGO_INDICE = C.MOEDA_ESTRANGEIRA1) CIFRA_ESTRANGEIRA1,\n"
      "       NVL(C.CONTA_MOEDA_INTERNACIONAL, 0) CONTA_MOEDA_INTERNACIONAL,\n"
      "       (SELECT I.CIFRA FROM TAVRO_FIN.INDICE I WHERE I.CODIGO_INDICE = :MOEDA1) CIFRA_INTERNACIONAL1,\n"
      "       (SELECT I.CIFRA FROM TAVRO_FIN.INDICE I WHERE I.CODIGO_INDICE = :MOEDA2) CIFRA_INTERNACIONAL2\n"
      "  FROM TAVRO.CONFIG_TAVRO C");
}

// Counts groups, not transactions: the title is fixed, so three settlements with the same symbol
// count as 1 and settlements in two symbols as 2. A receipt counts only if its customer is also
// the supplier of the title and the transaction has a settlement type of TIPO 'CD'. The outer
// COUNT always returns one row, with 0 when nothing matches.
QString OrdemVenda() {
  return QStringLiteral(
      "SELECT /*PRG #4044*/ COUNT(*) QTDE_TITULOS_COMPENSADOS\n"
      "  FROM (SELECT T.SEQUENCIAL_TITULO_PAGAR, T.NUMERO_TITULO, C.RAZAO_SOCIAL, I.CIFRA\n"
      "          FROM TAVRO_FIN.RECEBIMENTO_FATURA RF, TAVRO_FIN.TRANSACAO_RECEBER_PAGAR TRP,\n"
      "               TAVRO_FIN.TRANSACAO_TITULO_PAGAR TP, TAVRO_FIN.TRANSACAO_TIPO_BAIXA TTB,\n"
      "               TAVRO_FIN.TRANSACAO_LIQUIDACAO TL, TAVRO_FIN.TITULO_PAGAR T, TAVRO_FIN.CLIENTE C,\n"
      "               TAVRO_FIN.TIPO_BAIXA TB, TAVRO_FIN.INDICE I\n"
      "         WHERE T.SEQUENCIAL_TITULO_PAGAR = :sequencial_titulo_pagar\n"
      "           AND TP.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR\n"
      "           AND TRP.ID_TRANSACAO = TP.ID_TRANSACAO\n"
      "           AND RF.ID_RECEBIMENTO_FATURA = TRP.ID_RECEBIMENTO_FATURA\n"
      "           AND TTB.ID_TRANSACAO = TP.ID_TRANSACAO\n"
      "           AND TL.ID_TRANSACAO = TP.ID_TRANSACAO\n"
      "           AND C.CODIGO_CLIENTE = T.CODIGO_FORNECEDOR\n"
      "           AND RF.CODIGO_CLIENTE = C.CODIGO_CLIENTE\n"
      "           AND TB.CODIGO_TIPO_BAIXA = TTB.CODIGO_TIPO_BAIXA AND TB.TIPO = 'CD'\n"
      "           AND I.CODIGO_INDICE = TL.CODIGO_INDICE\n"
      "         GROUP BY T.SEQUENCIAL_TITULO_PAGAR, T.NUMERO_TITULO, C.RAZAO_SOCIAL, I.CIFRA)");
}

}  // namespace tpdetalhe
