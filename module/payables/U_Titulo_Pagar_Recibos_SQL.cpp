// The statements of the payment receipts.
#include "module/payables/U_Titulo_Pagar_Recibos_p.h"

namespace recibos {

namespace {

const char* const kSelecionados =
    "SELECT CI.NUMERO FROM TAVRO.CLAUSULA_IN CI WHERE CI.CHAVE = 0";

// "05 de Março de 2026" of a date expression.
QString PorExtenso(const QString& data) {
  return QStringLiteral(
             "TO_CHAR(%1, 'DD') || ' de ' || DECODE(TO_CHAR(%1, 'MM'), '01', 'Janeiro', '02', 'Fevereiro', '03', 'Março', "
             "'04', 'Abril', '05', 'Maio', '06', 'Junho', '07', 'Julho', '08', 'Agosto', '09', 'Setembro', '10', 'Outubro', "
             "'11', 'Novembro', 'Dezembro') || ' de ' || TO_CHAR(%1, 'YYYY')")
      .arg(data);
}

// The payee of a title and the payee's registry data, supplier or client.
const char* const kFavorecido =
    "  LEFT JOIN TAVRO_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = T.CODIGO_FORNECEDOR\n"
    "  LEFT JOIN TAVRO_VEN.ENTIDADE EN ON EN.ID_ENTIDADE = F.ID_ENTIDADE\n"
    "  LEFT JOIN TAVRO_FIN.CLIENTE L ON L.CODIGO_CLIENTE = T.CODIGO_CLIENTE\n"
    "  LEFT JOIN TAVRO_FIN.CIDADE CI ON CI.ID_CIDADE = CASE WHEN T.CODIGO_CLIENTE IS NOT NULL THEN L.ID_CIDADE\n"
    "                                                     ELSE NVL(EN.ID_CIDADE, F.ID_CIDADE) END\n"
    "  LEFT JOIN TAVRO_FIN.BANCO BF ON BF.CODIGO_BANCO = F.CODIGO_BANCO\n";

QString DoFavorecido(const char* cliente, const char* fornecedor) {
  return QStringLiteral("CASE WHEN T.CODIGO_CLIENTE IS NOT NULL THEN %1 ELSE %2 END")
      .arg(QString::fromLatin1(cliente), QString::fromLatin1(fornecedor));
}

// Columns of a title as the receipts print them: the payee and the additions and discounts
// of the day. The fine counts after the first due date (layout A: per day from the due date
// to the settlement when the net value differs), the late charge per day after the first
// due date, the discount per day from the due date to the settlement when the net value
// differs, the daily discount per day before the first due date.
QString Titulos(const char* tabela, bool multaPorDia, const QString& alemDe) {
  const QString difere = QStringLiteral("T.VALOR <> TAVRO_FIN.VALOR_LIQUIDO_PAGAR(T.SEQUENCIAL_TITULO_PAGAR)");
  const QString dias = QStringLiteral("GREATEST(TRUNC(NVL(T.DATA_BAIXA, SYSDATE)) - T.DATA_VENCIMENTO, 0)");
  const QString multa = multaPorDia
                            ? QStringLiteral("CASE WHEN %1 THEN %2 * NVL(T.MULTA, 0) ELSE 0 END").arg(difere, dias)
                            : QStringLiteral("CASE WHEN TRUNC(SYSDATE) > T.DATA_VENCIMENTO_ORIGINAL THEN NVL(T.MULTA, 0) ELSE 0 END");
  return QStringLiteral(
             "SELECT T.SEQUENCIAL_TITULO_PAGAR, T.CODIGO_EMPRESA, T.NUMERO_TITULO, T.VALOR, T.DATA_BAIXA, T.DATA_VENCIMENTO,\n"
             "       NVL(T.CODIGO_CLIENTE, T.CODIGO_FORNECEDOR) CODIGO_FORNECEDOR,\n"
             "       %1 RAZAO_SOCIAL_FORNECEDOR,\n"
             "       %2 ENDERECO_FORNECEDOR,\n"
             "       NVL(CI.UF, %3) UF, CI.DESCRICAO CIDADE_FORNECEDOR, CI.DESCRICAO || ' - ' || NVL(CI.UF, %3) CIDADE_UF_FORNECEDOR,\n"
             "       %4 CNPJ, TAVRO.FORMATA_CNPJ(%4) CGC, EN.TELEFONE FONE,\n"
             "       F.CODIGO_BANCO, BF.NOME NOME_BANCO, F.CODIGO_AGENCIA || NVL2(F.DIGITO_AGENCIA, '-' || F.DIGITO_AGENCIA, '') AGENCIA,\n"
             "       F.CONTA_CORRENTE || NVL2(F.DIGITO_CONTA_CORRENTE, '-' || F.DIGITO_CONTA_CORRENTE, '') CONTA,\n"
             "       EM.RAZAO_SOCIAL RAZAO_SOCIAL_EMPRESA, EM.CIDADE CIDADE_EMPRESA,\n"
             "       TAVRO_FIN.VALOR_LIQUIDO_PAGAR(T.SEQUENCIAL_TITULO_PAGAR) VALOR_LIQUIDO,\n"
             "       %5 MULTA,\n"
             "       GREATEST(TRUNC(SYSDATE) - T.DATA_VENCIMENTO_ORIGINAL, 0) * NVL(T.MORA_DIARIA, 0) MORA,\n"
             "       NVL(T.VALOR_JUROS, 0) JUROS,\n"
             "       CASE WHEN %6 THEN %7 * NVL(T.DESCONTO, 0) ELSE 0 END DESCONTO,\n"
             "       NVL(T.ABATIMENTO, 0) ABATIMENTO,\n"
             "       GREATEST(T.DATA_VENCIMENTO_ORIGINAL - TRUNC(SYSDATE), 0) * NVL(T.DESCONTO_DIARIO, 0) DESCONTO_DIARIO%8\n")
             .arg(DoFavorecido("L.RAZAO_SOCIAL", "F.RAZAO_SOCIAL"),
                  DoFavorecido("L.ENDERECO", "EN.ENDERECO || NVL2(EN.NUMERO, ', ' || EN.NUMERO, '')"),
                  DoFavorecido("L.UF", "NVL(EN.UF, F.UF)"), DoFavorecido("L.CGC", "F.CGC"), multa, difere, dias, alemDe) +
         QStringLiteral("  FROM %1 T\n"
                        "  JOIN TAVRO_FIS.EMPRESA EM ON EM.CODIGO_EMPRESA = T.CODIGO_EMPRESA\n")
             .arg(QString::fromLatin1(tabela)) +
         QString::fromLatin1(kFavorecido) +
         QStringLiteral(" WHERE T.SEQUENCIAL_TITULO_PAGAR IN (%1)\n"
                        "   AND T.CODIGO_EMPRESA IN (SELECT P.CODIGO_EMPRESA FROM TAVRO.EMPRESAS_PERMITIDAS P)\n")
             .arg(QString::fromLatin1(kSelecionados));
}

// Every movement of the selected titles of :CODIGO_FORNECEDOR that counts as paid: bank
// payments and invoice settlements at their net values, each reversal
// twice (the reversed movement adds, the one it generated takes away) and the rebates.
QString Pagamentos() {
  return QStringLiteral(
             "SELECT P.SEQUENCIAL_TITULO_PAGAR, P.DATA_PAGAMENTO DATA, TB.DESCRICAO TIPO,\n"
             "       '(' || M.ESPECIE || ') ' || M.DOCUMENTO DOCUMENTO,\n"
             "       P.VALOR_LIQUIDO VALOR, 1 ORDEM\n"
             "  FROM TAVRO_FIN.PAGAMENTO_TITULO P\n"
             "  JOIN TAVRO_FIN.TITULO_PAGAR T ON T.SEQUENCIAL_TITULO_PAGAR = P.SEQUENCIAL_TITULO_PAGAR\n"
             "  LEFT JOIN TAVRO_FIN.TIPO_BAIXA TB ON TB.CODIGO_TIPO_BAIXA = P.CODIGO_TIPO_BAIXA\n"
             "  LEFT JOIN TAVRO_FIN.MOVIMENTO_BANCARIO M ON M.SEQUENCIAL_MOVIMENTO_BANCARIO = P.SEQUENCIAL_MOVIMENTO_BANCARIO\n"
             " WHERE %1\n"
             "UNION ALL\n"
             "SELECT PF.SEQUENCIAL_TITULO_PAGAR, PF.DATA, TB.DESCRICAO, '(' || ES.CODIGO_ESPECIE || ') ' || T.NUMERO_TITULO,\n"
             "       PF.VALOR_LIQUIDO, 2\n"
             "  FROM TAVRO_FIN.PAGAMENTO_FATURA PF\n"
             "  JOIN TAVRO_FIN.TITULO_PAGAR T ON T.SEQUENCIAL_TITULO_PAGAR = PF.SEQUENCIAL_TITULO_PAGAR\n"
             "  LEFT JOIN TAVRO_FIN.TIPO_BAIXA TB ON TB.CODIGO_TIPO_BAIXA = PF.CODIGO_TIPO_BAIXA\n"
             "  LEFT JOIN TAVRO_FIN.ESPECIE_TITULO ES ON ES.SEQUENCIAL_ESPECIE_TITULO = T.SEQUENCIAL_ESPECIE_TITULO\n"
             " WHERE %1\n"
             "UNION ALL\n"
             "SELECT E.SEQUENCIAL_TITULO_PAGAR, E.DATA, 'Estorno', '(' || M.ESPECIE || ') ' || M.DOCUMENTO,\n"
             "       CASE WHEN M.SEQUENCIAL_MOVIMENTO_BANCARIO = E.ID_MOVIMENTO_ESTORNADO THEN E.VALOR ELSE -E.VALOR END, 3\n"
             "  FROM TAVRO_FIN.ESTORNO_PAGAMENTO_TITULO E\n"
             "  JOIN TAVRO_FIN.TITULO_PAGAR T ON T.SEQUENCIAL_TITULO_PAGAR = E.SEQUENCIAL_TITULO_PAGAR\n"
             "  JOIN TAVRO_FIN.MOVIMENTO_BANCARIO M ON M.SEQUENCIAL_MOVIMENTO_BANCARIO IN (E.ID_MOVIMENTO_ESTORNADO, E.ID_MOVIMENTO_GERADO)\n"
             " WHERE %1\n"
             "UNION ALL\n"
             "SELECT H.SEQUENCIAL_TITULO_PAGAR, H.DATA, O.DESCRICAO, '(OCOR.)', TO_NUMBER(H.COMPLEMENTO), 4\n"
             "  FROM TAVRO_FIN.HISTORICO_OCORRENCIA H\n"
             "  JOIN TAVRO_FIN.TITULO_PAGAR T ON T.SEQUENCIAL_TITULO_PAGAR = H.SEQUENCIAL_TITULO_PAGAR\n"
             "  JOIN TAVRO_FIN.OCORRENCIA_PAGAR O ON O.ID_OCORRENCIA_PAGAR = H.ID_OCORRENCIA_PAGAR\n"
             " WHERE %1\n"
             "   AND O.TIPO_COMPLEMENTO = 'N' AND O.CAMPO_MODIFICACAO = 'A' AND O.TIPO_MODIFICACAO = 'A' AND O.ATUALIZA_TITULO = 1\n")
      .arg(QStringLiteral("T.SEQUENCIAL_TITULO_PAGAR IN (%1) AND NVL(T.CODIGO_CLIENTE, T.CODIGO_FORNECEDOR) = :CODIGO_FORNECEDOR")
               .arg(QString::fromLatin1(kSelecionados)));
}

// Settlement kinds that are payments.
QString Paga(const char* tb) { return QStringLiteral("%1.PAGAR = 1 AND %1.TIPO IN ('B', 'C', 'D')").arg(QString::fromLatin1(tb)); }

}  // namespace

QString SqlEmpresa() {
  return QStringLiteral(
      "SELECT /*PRG #4043*/ E.CODIGO_EMPRESA, E.RAZAO_SOCIAL, E.UF, E.ENDERECO || NVL2(E.NUMERO, ', ' || E.NUMERO, '') \"Filial\",\n"
      "       E.CIDADE || '-' || E.CEP \"Endereço\", E.CIDADE, E.CIDADE || ' - ' || E.UF CIDADE_UF, E.TELEFONE FAX, E.CGC,\n"
      "       TAVRO.FORMATA_CNPJ(E.CGC) CGC_FORMATADO, E.INSCRICAO_ESTADUAL, E.INSCRICAO_ESTADUAL INSCRICAO_ESTADUAL_FORMATADO\n"
      "  FROM TAVRO_FIS.EMPRESA E WHERE E.CODIGO_EMPRESA = :CODIGO_EMPRESA");
}

QString SqlFirma() {
  return QStringLiteral(
      "SELECT /*PRG #4043*/ RAZAO_SOCIAL, NOME_FANTASIA, CIDADE, CIDADE || ' - ' || UF CIDADE_UF\n"
      "  FROM TAVRO_FIS.EMPRESA WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA");
}

QString SqlRecibo() {
  return QStringLiteral(
             "SELECT /*PRG #4043*/ X.*, SUM(X.VALOR_TOTAL) OVER (PARTITION BY X.CODIGO_FORNECEDOR) VALOR_TITULO,\n"
             "       TAVRO_FIN.PKG_TITULO_PAGAR.CONCATENA_NUMERO_TITULO(X.CODIGO_FORNECEDOR, :DATA) NUMERO_TITULO,\n"
             "       TAVRO_FIN.PKG_TITULO_PAGAR.CONCATENA_DATA_EMISSAO(X.CODIGO_FORNECEDOR, :DATA) EMISSAO,\n"
             "       TAVRO_FIN.PKG_TITULO_PAGAR.CONCATENA_DATA_VENCIMENTO(X.CODIGO_FORNECEDOR, :DATA) VENCIMENTO,\n"
             "       TAVRO_FIN.PKG_TITULO_PAGAR.CONCATENA_OBS_TITULO_RECIBO(X.CODIGO_FORNECEDOR, :DATA) OBSERVACAO\n"
             "  FROM (SELECT T.CODIGO_FORNECEDOR, MAX(T.RAZAO_SOCIAL_FORNECEDOR) RAZAO_SOCIAL_FORNECEDOR,\n"
             "               MAX(T.ENDERECO_FORNECEDOR) ENDERECO_FORNECEDOR, MAX(T.UF) UF, MAX(T.CIDADE_FORNECEDOR) CIDADE_FORNECEDOR,\n"
             "               MAX(T.CIDADE_UF_FORNECEDOR) CIDADE_UF_FORNECEDOR,\n"
             "               MAX(T.CNPJ) CNPJ, MAX(T.CGC) CGC, MAX(T.FONE) FONE, MAX(T.CODIGO_BANCO) CODIGO_BANCO,\n"
             "               MAX(T.NOME_BANCO) NOME_BANCO, MAX(T.AGENCIA) AGENCIA, MAX(T.CONTA) CONTA,\n"
             "               T.CODIGO_EMPRESA, MAX(T.RAZAO_SOCIAL_EMPRESA) RAZAO_SOCIAL_EMPRESA, MAX(T.CIDADE_EMPRESA) CIDADE_EMPRESA,\n"
             "               CASE WHEN T.DATA_BAIXA IS NULL THEN 0 ELSE 1 END BAIXA_LIQUIDADA,\n"
             "               %1 ATUAL_EMISSAO,\n"
             "               SUM(T.VALOR) VALOR_TOTAL, SUM(T.VALOR_LIQUIDO) VALOR_LIQUIDO,\n"
             "               SUM(T.MULTA + T.MORA + T.JUROS) ACRESCIMOS, SUM(T.DESCONTO + T.ABATIMENTO + T.DESCONTO_DIARIO) DESCONTOS,\n"
             "               MAX(:LISTA_VALOR_LIQUIDADO) LISTA_VALOR_LIQUIDADO\n"
             "          FROM (%2) T\n"
             "         WHERE (:PELA_DATA = 0 OR EXISTS (SELECT 1 FROM TAVRO_FIN.PAGAMENTO_TITULO PD\n"
             "                 WHERE PD.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR AND TRUNC(PD.DATA_PAGAMENTO) = :DATA))\n"
             "         GROUP BY T.CODIGO_FORNECEDOR, T.CODIGO_EMPRESA, CASE WHEN T.DATA_BAIXA IS NULL THEN 0 ELSE 1 END) X\n"
             " ORDER BY X.RAZAO_SOCIAL_FORNECEDOR, X.CODIGO_FORNECEDOR, X.CODIGO_EMPRESA, X.BAIXA_LIQUIDADA")
      .arg(PorExtenso(QStringLiteral("NVL(:DATA, TRUNC(SYSDATE))")), Titulos("TAVRO_FIN.TITULO_PAGAR", false, {}));
}

QString SqlPagamento() {
  return QStringLiteral("SELECT /*PRG #4043*/ NVL(SUM(P.VALOR), 0) VALOR_PAGO, MAX(:LISTA_VALOR_LIQUIDADO) LISTA_VALOR_LIQUIDADO\n"
                        "  FROM (%1) P")
      .arg(Pagamentos());
}

QString SqlFormaPagamento() {
  return QStringLiteral(
             "SELECT /*PRG #4043*/ 'Tipo: ' || RPAD(P.TIPO, 30) TIPO, 'Documento: ' || RPAD(P.DOCUMENTO, 35) DOCUMENTO,\n"
             "       'Data: ' || TO_CHAR(P.DATA, 'dd/mm/rrrr') DATA, 'Valor : ' || TO_CHAR(P.VALOR, 'FM99G999G990D00') VALOR,\n"
             "       :LISTA_VALOR_LIQUIDADO LISTA_VALOR_LIQUIDADO\n"
             "  FROM (%1) P\n"
             " ORDER BY P.DATA, P.ORDEM, P.SEQUENCIAL_TITULO_PAGAR")
      .arg(Pagamentos());
}

QString SqlHistoricoPagamento() {
  const QString dele = QStringLiteral("T.SEQUENCIAL_TITULO_PAGAR IN (%1) AND NVL(T.CODIGO_CLIENTE, T.CODIGO_FORNECEDOR) = :CODIGO_FORNECEDOR")
                           .arg(QString::fromLatin1(kSelecionados));
  // How many payments of either kind the title had, whatever the day.
  const QString baixas = QStringLiteral(
                             "((SELECT COUNT(*) FROM TAVRO_FIN.PAGAMENTO_TITULO P2 JOIN TAVRO_FIN.TIPO_BAIXA TB2 ON TB2.CODIGO_TIPO_BAIXA = P2.CODIGO_TIPO_BAIXA\n"
                             "   WHERE P2.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR AND %1) +\n"
                             " (SELECT COUNT(*) FROM TAVRO_FIN.PAGAMENTO_FATURA P2 JOIN TAVRO_FIN.TIPO_BAIXA TB2 ON TB2.CODIGO_TIPO_BAIXA = P2.CODIGO_TIPO_BAIXA\n"
                             "   WHERE P2.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR AND %1))")
                             .arg(Paga("TB2"));
  return QStringLiteral(
             "SELECT /*PRG #4043*/ X.DATA_PAGAMENTO, X.DATA_BAIXA, SUM(X.VALOR) OVER () TOTAL_VALOR_LIQUIDO, X.QTD_BAIXAS,\n"
             "       X.DESCRICAO, X.NUMERO_TITULO, X.OBSERVACAO, X.SEQUENCIAL_TITULO_PAGAR\n"
             "  FROM (SELECT P.DATA_PAGAMENTO, T.DATA_BAIXA, %2 QTD_BAIXAS, 1 ORDEM,\n"
             "               TB.DESCRICAO || CASE WHEN TB.CODIGO_TIPO_BAIXA <> 29 THEN ' Nº ' || M.DOCUMENTO END ||\n"
             "               ' do Banco ' || B.CODIGO_BANCO || ' - ' || B.NOME ||\n"
             "               CASE WHEN (SELECT COUNT(*) FROM TAVRO_FIN.PAGAMENTO_TITULO P3 WHERE P3.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR) > 1\n"
             "                    THEN ' no valor de ' || I.CIFRA || TO_CHAR(%3, 'FM99G999G990D00') END DESCRICAO,\n"
             "               'Título No. ' || T.NUMERO_TITULO || ': ' NUMERO_TITULO, P.OBSERVACAO, T.SEQUENCIAL_TITULO_PAGAR, %3 VALOR\n"
             "          FROM TAVRO_FIN.PAGAMENTO_TITULO P\n"
             "          JOIN TAVRO_FIN.TITULO_PAGAR T ON T.SEQUENCIAL_TITULO_PAGAR = P.SEQUENCIAL_TITULO_PAGAR\n"
             "          JOIN TAVRO_FIN.TIPO_BAIXA TB ON TB.CODIGO_TIPO_BAIXA = P.CODIGO_TIPO_BAIXA\n"
             "          LEFT JOIN TAVRO_FIN.INDICE I ON I.CODIGO_INDICE = T.CODIGO_INDICE\n"
             "          LEFT JOIN TAVRO_FIN.MOVIMENTO_BANCARIO M ON M.SEQUENCIAL_MOVIMENTO_BANCARIO = P.SEQUENCIAL_MOVIMENTO_BANCARIO\n"
             "          LEFT JOIN TAVRO_FIN.CONTA_CORRENTE C ON C.SEQUENCIAL_CONTA_CORRENTE = M.SEQUENCIAL_CONTA_CORRENTE\n"
             "          LEFT JOIN TAVRO_FIN.AGENCIA A ON A.SEQUENCIAL_AGENCIA = C.SEQUENCIAL_AGENCIA\n"
             "          LEFT JOIN TAVRO_FIN.BANCO B ON B.CODIGO_BANCO = A.CODIGO_BANCO\n"
             "         WHERE %1 AND TRUNC(P.DATA_PAGAMENTO) = :DATA AND %4\n"
             "        UNION ALL\n"
             "        SELECT PF.DATA, T.DATA_BAIXA, %2, 2,\n"
             "               TB.DESCRICAO || CASE WHEN TB.CODIGO_TIPO_BAIXA <> 29 THEN ' Nº ' || T.NUMERO_TITULO END ||\n"
             "               ' do Banco 0 - ' || ' no valor de ' || I.CIFRA || TO_CHAR(%5, 'FM99G999G990D00'),\n"
             "               'Título No. ' || T.NUMERO_TITULO || ': ', PF.OBSERVACAO, T.SEQUENCIAL_TITULO_PAGAR, %5\n"
             "          FROM TAVRO_FIN.PAGAMENTO_FATURA PF\n"
             "          JOIN TAVRO_FIN.TITULO_PAGAR T ON T.SEQUENCIAL_TITULO_PAGAR = PF.SEQUENCIAL_TITULO_PAGAR\n"
             "          JOIN TAVRO_FIN.TIPO_BAIXA TB ON TB.CODIGO_TIPO_BAIXA = PF.CODIGO_TIPO_BAIXA\n"
             "          LEFT JOIN TAVRO_FIN.INDICE I ON I.CODIGO_INDICE = T.CODIGO_INDICE\n"
             "         WHERE %1 AND TRUNC(PF.DATA) = :DATA AND %4) X\n"
             " ORDER BY X.SEQUENCIAL_TITULO_PAGAR, X.ORDEM, X.DATA_PAGAMENTO")
      .arg(dele, baixas,
           QStringLiteral("(P.VALOR_PAGO + NVL(P.ACRESCIMO1, 0) + NVL(P.ACRESCIMO2, 0) - NVL(P.DESCONTO1, 0) - NVL(P.DESCONTO2, 0))"),
           Paga("TB"),
           QStringLiteral("(PF.VALOR + NVL(PF.ACRESCIMO1, 0) + NVL(PF.ACRESCIMO2, 0) - NVL(PF.DESCONTO1, 0) - NVL(PF.DESCONTO2, 0))"));
}

QString SqlReciboLayoutA() {
  return QStringLiteral(
             "SELECT /*PRG #4043*/ X.*, X.MULTA + X.MORA + X.JUROS ACRESCIMOS, X.DESCONTO + X.ABATIMENTO + X.DESCONTO_DIARIO DESCONTOS\n"
             "  FROM (%1) X\n"
             " ORDER BY X.NUMERO_TITULO")
      .arg(Titulos("TAVRO_FIN.V_TITULO_PAGAR", true, QStringLiteral(",\n       UPPER(EM.CIDADE) || ', ' || %1 DATA_VENCIMENTO_DESC,\n"
                                  "       'Recebemos de ' || UPPER(EM.RAZAO_SOCIAL) RECEBEMOS_DE")
                       .arg(PorExtenso(QStringLiteral("T.DATA_VENCIMENTO")))));
}

}  // namespace recibos
