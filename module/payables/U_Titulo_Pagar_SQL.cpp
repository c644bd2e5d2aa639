// The statements of the payable browse: the SELECT with its optional blocks and the insert,
// modify and delete statements of the title.
#include "module/payables/U_Titulo_Pagar_p.h"

#include "platform/data/DBTables.h"

namespace titulopagar {

namespace {

// Stored columns the browse reads as they are.
const char* const kLidas[] = {
    "SEQUENCIAL_TITULO_PAGAR", "CODIGO_EMPRESA", "CODIGO_EMPRESA_LOCAL", "CODIGO_FORNECEDOR", "CODIGO_FAVORECIDO",
    "CODIGO_CLIENTE", "NUMERO_TITULO", "NUMERO_TITULO_BANCO", "DOCUMENTO", "SEQUENCIAL_NOTA_ENTRADA",
    "SEQUENCIAL_ESPECIE_TITULO", "ORIGEM", "DATA_EMISSAO", "DATA_VENCIMENTO", "DATA_VENCIMENTO_ORIGINAL",
    "DATA_DESCONTO", "DATA_BAIXA", "CODIGO_INDICE", "VALOR", "VALOR_CARTEIRA", "VALOR_JUROS", "DESPESAS",
    "ABATIMENTO", "DESCONTO", "DESCONTO_DIARIO", "TIPO_DESCONTO", "MULTA", "MORA_DIARIA", "JUROS_MORA",
    "JUROS_MULTA", "TAXA_BOLETO", "CODIGO_BANCO", "ID_CONTA_CORRENTE_ENTIDADE", "MODALIDADE_PAGAMENTO",
    "CODIGO_OBJETO_CUSTO", "CODIGO_EMPENHO", "SITUACAO_APROVACAO", "OBSERVACAO_PAGFOR", "USUARIO_CRIACAO",
    "VALOR_PAGO", "CODIGO_TIPO_BAIXA", "CODIGO_USUARIO", "ID_CONTRATO", "ID_CONTRATO_CAMBIO", "ID_ORDEM_VENDA",
    "DATA_CRIACAO", "CAMPO_LIVRE", "FATOR_VENCIMENTO", "DIGITO_CODIGO_BARRA", "NOSSO_NUMERO", "CARTEIRA",
    "VALOR_DOCUMENTO", "CODIGO_BANCO_FORNECEDOR", "CODIGO_AGENCIA_FORNECEDOR", "DIGITO_AGENCIA_FORNECEDOR",
    "CONTA_CORRENTE_FORNECEDOR", "DIGITO_CONTA_FORNECEDOR", "TIPO_CONTA", "RAZAO_SOCIAL_FAVORECIDO",
    "TIPO_PESSOA_FAVORECIDO", "CNPJ_CPF_FAVORECIDO", "TIPO_DOCUMENTO", "FINALIDADE_DOC", "INSTRUCAO",
    "COMPRA_GADO_APROVADA", "ID_BOLETIM_OCORRENCIA_DEV", "ID_BOLETIM_OCORRENCIA_GNRE", "ID_CTE_VIAGEM",
    "ID_ADIANTAMENTO_FORNECEDOR", "SEQUENCIAL_ROMANEIO", "OBSERVACAO"};

// Columns the title's statements write; these only on insert.
const char* const kSoInsercao[] = {"SEQUENCIAL_TITULO_PAGAR", "CODIGO_USUARIO", "SEQUENCIAL_NOTA_ENTRADA",
                                   "ID_ADIANTAMENTO_FORNECEDOR", "SEQUENCIAL_ROMANEIO"};
// Each name serves as both column and parameter, as in VALOR = :VALOR, so a name added here enters
// the insert and the update together and the caller must then supply that parameter for both.
// Values pass as they are: a null is stored as null and a date keeps its time of day. A column may
// stand in only one of these lists, because Oracle rejects a statement that names the same column
// twice.
const char* const kGravadas[] = {
    "CODIGO_EMPRESA", "CODIGO_EMPRESA_LOCAL", "SEQUENCIAL_ESPECIE_TITULO", "NUMERO_TITULO", "CODIGO_FORNECEDOR",
    "CODIGO_FAVORECIDO", "ID_CONTA_CORRENTE_ENTIDADE", "VALOR", "CODIGO_INDICE", "DESCONTO", "TIPO_DESCONTO",
    "TAXA_BOLETO", "VALOR_CARTEIRA", "CODIGO_BANCO", "CODIGO_OBJETO_CUSTO", "CODIGO_EMPENHO", "OBSERVACAO_PAGFOR",
    "USUARIO_CRIACAO", "ID_CONTRATO", "DOCUMENTO", "ID_CONTRATO_CAMBIO", "ID_ORDEM_VENDA", "ORIGEM",
    "DATA_FECHAMENTO_CAMBIO", "SEQUENCIAL_TRIBUTACAO_ENTRADA", "CAMPO_LIVRE", "FATOR_VENCIMENTO", "DIGITO_CODIGO_BARRA",
    "NOSSO_NUMERO", "CARTEIRA", "CODIGO_BANCO_FORNECEDOR", "CODIGO_AGENCIA_FORNECEDOR", "DIGITO_AGENCIA_FORNECEDOR",
    "CONTA_CORRENTE_FORNECEDOR", "DIGITO_CONTA_FORNECEDOR", "TIPO_CONTA", "RAZAO_SOCIAL_FAVORECIDO",
    "TIPO_PESSOA_FAVORECIDO", "CNPJ_CPF_FAVORECIDO", "TIPO_DOCUMENTO", "FINALIDADE_DOC", "INSTRUCAO",
    "COMPRA_GADO_APROVADA", "ID_BOLETIM_OCORRENCIA_DEV", "ID_BOLETIM_OCORRENCIA_GNRE", "ID_CTE_VIAGEM"};
// Written through TRUNC, so a due date entered as 10 May 14:30 is stored as 10 May 00:00 and a
// null stays null. The search blocks compare these columns with = and with :HOJE, and a leftover
// time of day would make an equal date fail to match.
const char* const kDatas[] = {"DATA_EMISSAO", "DATA_VENCIMENTO_ORIGINAL", "DATA_VENCIMENTO", "DATA_DESCONTO"};
// Written through NVL(..., 0), so a charge or allowance left empty is stored as 0. In SQL a single
// null operand turns a whole sum or difference into null.
const char* const kZeroQuandoNulo[] = {"MULTA", "JUROS_MULTA", "MORA_DIARIA", "JUROS_MORA", "VALOR_JUROS",
                                       "DESCONTO_DIARIO", "ABATIMENTO", "DESPESAS"};

// Blocks of the outer query and of both branches of the sales-order summary, each on its own
// line so that the search can change its operator; 11 to 13 only stand in the outer query.
const char* const kBlocos =
    "   /*CRITERIO-A(I)*/ AND T.DATA_BAIXA IS NULL /*CRITERIO-A(F)*/\n"
    "   /*CRITERIO-B(I)*/ AND T.DATA_VENCIMENTO >= :HOJE /*CRITERIO-B(F)*/\n"
    "   /*CRITERIO-C(I)*/ AND T.DATA_VENCIMENTO < :HOJE /*CRITERIO-C(F)*/\n"
    "   /*CRITERIO-D(I)*/ AND T.DATA_BAIXA > TO_DATE('01/01/1500', 'DD/MM/YYYY') /*CRITERIO-D(F)*/\n"
    "   /*CRITERIO-E(I)*/ AND T.CODIGO_EMPRESA = :EMPRESA /*CRITERIO-E(F)*/\n"
    "   /*CRITERIO-F(I)*/ AND (T.DATA_VENCIMENTO >= :HOJE OR T.DATA_BAIXA > TO_DATE('01/01/1500', 'DD/MM/YYYY')) /*CRITERIO-F(F)*/\n"
    "   /*CRITERIO-U(I)*/ AND T.USUARIO_CRIACAO = :USUARIO /*CRITERIO-U(F)*/\n"
    "   /*CRITERIO-U2(I)*/ AND EXISTS (SELECT 1 FROM TAVRO_FIN.ESPECIE_TITULO_USUARIO EU WHERE EU.ID_ESPECIE_TITULO = T.SEQUENCIAL_ESPECIE_TITULO AND EU.USUARIO = :USUARIO) /*CRITERIO-U2(F)*/\n"
    "   /*CRITERIO-R(I)*/ AND T.DATA_BAIXA IS NULL AND EXISTS (SELECT 1 FROM TAVRO_FIN.ITEM_PAGAMENTO_ELETRONICO IP WHERE IP.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR AND IP.RETORNO IS NULL) /*CRITERIO-R(F)*/\n"
    "   /*CRITERIO-00(I)*/ AND T.NUMERO_TITULO = :NUMERO_TITULO /*CRITERIO-00(F)*/\n"
    "   /*CRITERIO-01(I)*/ AND T.SEQUENCIAL_TITULO_PAGAR = :CHAVE /*CRITERIO-01(F)*/\n"
    "   /*CRITERIO-02(I)*/ AND ES.CODIGO_ESPECIE = :CODIGO_ESPECIE /*CRITERIO-02(F)*/\n"
    "   /*CRITERIO-03(I)*/ AND T.NUMERO_TITULO_BANCO = :NUMERO_TITULO_BANCO /*CRITERIO-03(F)*/\n"
    "   /*CRITERIO-04(I)*/ AND F.RAZAO_SOCIAL = :FAVORECIDO /*CRITERIO-04(F)*/\n"
    "   /*CRITERIO-05(I)*/ AND F.NOME_FANTASIA = :NOME_FANTASIA /*CRITERIO-05(F)*/\n"
    "   /*CRITERIO-06(I)*/ AND T.DATA_EMISSAO = :DATA_EMISSAO /*CRITERIO-06(F)*/\n"
    "   /*CRITERIO-07(I)*/ AND T.DATA_VENCIMENTO = :DATA_VENCIMENTO /*CRITERIO-07(F)*/\n"
    "   /*CRITERIO-08(I)*/ AND T.DATA_BAIXA = :DATA_BAIXA /*CRITERIO-08(F)*/\n"
    "   /*CRITERIO-09(I)*/ AND T.VALOR = :VALOR /*CRITERIO-09(F)*/\n"
    "   /*CRITERIO-10(I)*/ AND T.CODIGO_FORNECEDOR = :CODIGO_FORNECEDOR /*CRITERIO-10(F)*/\n";
// Kept apart from kBlocos because the alias OV exists only where the finished summary is joined;
// inside RamoOrdemVenda the order table is O, and these lines would not parse there. What they
// compare is the joined text: a title with orders 12 and 15 holds '12,15', so an equality test on
// 12 does not match it, while a contains test does.
const char* const kBlocosOV =
    "   /*CRITERIO-11(I)*/ AND OV.NUMERO_ORDEM_VENDA = :NUMERO_ORDEM_VENDA /*CRITERIO-11(F)*/\n"
    "   /*CRITERIO-12(I)*/ AND OV.NUMERO_REFERENCIA_FRIGORIFICO = :NUMERO_REFERENCIA_FRIGORIFICO /*CRITERIO-12(F)*/\n"
    "   /*CRITERIO-13(I)*/ AND OV.NUMERO_REFERENCIA_CLIENTE = :NUMERO_REFERENCIA_CLIENTE /*CRITERIO-13(F)*/\n";

// One branch of the sales-order summary: the distinct orders behind each title reached by
// `ligacao`, joined per title.
QString RamoOrdemVenda(const char* ligacao) {
  // `ligacao` must bring in the alias NI, since the invoice join that follows it reads
  // NI.ID_INVOICE. FORNECEDOR and ESPECIE_TITULO are not selected; they are joined because kBlocos
  // refers to F and ES, so the aliases T, ES and F must stay the same here and in Consulta. The
  // inner DISTINCT comes before the concatenation: two invoices of order 7 give '7' and not '7,7'.
  // The lists are cut at 100 or 4000 characters, which can end one in the middle of a number.
  return QStringLiteral(
             "        SELECT X.SEQUENCIAL_TITULO_PAGAR,\n"
             "               SUBSTR(WM_CONCAT(X.ID_ORDEM_VENDA), 1, 100) NUMERO_ORDEM_VENDA,\n"
             "               SUBSTR(WM_CONCAT(X.NUMERO_REFERENCIA_FRIGORIFICO), 1, 4000) NUMERO_REFERENCIA_FRIGORIFICO,\n"
             "               SUBSTR(WM_CONCAT(X.NUMERO_REFERENCIA_CLIENTE), 1, 100) NUMERO_REFERENCIA_CLIENTE\n"
             "          FROM (SELECT DISTINCT T.SEQUENCIAL_TITULO_PAGAR, O.ID_ORDEM_VENDA, O.NUMERO_REFERENCIA_FRIGORIFICO,\n"
             "                       O.NUMERO_REFERENCIA_CLIENTE\n"
             "                  FROM TAVRO_FIN.TITULO_PAGAR T\n"
             "                  JOIN TAVRO_FIN.ESPECIE_TITULO ES ON ES.SEQUENCIAL_ESPECIE_TITULO = T.SEQUENCIAL_ESPECIE_TITULO\n"
             "                  LEFT JOIN TAVRO_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = T.CODIGO_FORNECEDOR\n"
             "%1"
             "                  JOIN TAVRO_VEN.INVOICE INV ON INV.ID_INVOICE = NI.ID_INVOICE\n"
             "                  JOIN TAVRO_VEN.ORDEM_VENDA O ON O.ID_ORDEM_VENDA = INV.ID_ORDEM_VENDA\n"
             "                 WHERE T.CODIGO_EMPRESA IN (SELECT P.CODIGO_EMPRESA FROM TAVRO.EMPRESAS_PERMITIDAS P)\n"
             "                   AND T.CODIGO_EMPRESA_LOCAL IN (SELECT P.CODIGO_EMPRESA FROM TAVRO.EMPRESAS_PERMITIDAS P)\n")
             .arg(QString::fromLatin1(ligacao)) +
         QString::fromLatin1(kBlocos) +
         QStringLiteral("               ) X\n         GROUP BY X.SEQUENCIAL_TITULO_PAGAR\n");
}

// Per title, the sales orders of the invoices behind it: straight from the title's invoice
// when it has no due-date rows, else through them.
QString ResumoOrdemVenda() {
  // The two branches exclude each other: the first demands that the title has no VENCIMENTOS_NOTA
  // row, the second joins through such a row. With the GROUP BY in each branch, a title therefore
  // has at most one summary row, and the join cannot double it in the browse. Loosening the NOT
  // EXISTS would break that. The LEFT JOIN keeps titles that have no sales order, with null in the
  // three OV columns.
  return QStringLiteral("  LEFT JOIN (\n") +
         RamoOrdemVenda(
             "                  JOIN TAVRO_MAT.NOTA_ENTRADA_INVOICE NI ON NI.SEQUENCIAL_NOTA_ENTRADA = T.SEQUENCIAL_NOTA_ENTRADA\n"
             "                   AND NOT EXISTS (SELECT 1 FROM TAVRO_MAT.VENCIMENTOS_NOTA VN WHERE VN.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR)\n") +
         QStringLiteral("        UNION ALL\n") +
         RamoOrdemVenda(
             "                  JOIN TAVRO_MAT.VENCIMENTOS_NOTA VN ON VN.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR\n"
             "                  JOIN TAVRO_MAT.NOTA_ENTRADA_INVOICE NI ON NI.SEQUENCIAL_NOTA_ENTRADA = VN.SEQUENCIAL_NOTA_ENTRADA\n") +
         QStringLiteral("       ) OV ON OV.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR\n");
}

// One value of the title's payments, or `varios` when they differ; `valor` reads the joined
// payment P, movement M, account C and agency A.
QString DosPagamentos(const char* valor, const char* varios, const char* coluna) {
  // COUNT(DISTINCT) and MAX both skip nulls, so accounts '123', '123' and null give '123', while
  // '123' and '456' give `varios`. A title without payments gives null. `valor` must be a
  // character expression, because Oracle wants both results of the CASE to be of one type. The
  // text ends in a comma, so another column has to follow it.
  return QStringLiteral(
             "       (SELECT CASE WHEN COUNT(DISTINCT %1) > 1 THEN '%2' ELSE MAX(%1) END\n"
             "          FROM TAVRO_FIN.PAGAMENTO_TITULO P\n"
             "          JOIN TAVRO_FIN.MOVIMENTO_BANCARIO M ON M.SEQUENCIAL_MOVIMENTO_BANCARIO = P.SEQUENCIAL_MOVIMENTO_BANCARIO\n"
             "          LEFT JOIN TAVRO_FIN.CONTA_CORRENTE C ON C.SEQUENCIAL_CONTA_CORRENTE = M.SEQUENCIAL_CONTA_CORRENTE\n"
             "          LEFT JOIN TAVRO_FIN.AGENCIA A ON A.SEQUENCIAL_AGENCIA = C.SEQUENCIAL_AGENCIA\n"
             "         WHERE P.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR) %3,\n")
      .arg(QString::fromLatin1(valor), QString::fromLatin1(varios), QString::fromLatin1(coluna));
}

// The modality of the title's rows and where its payments came from.
QString PagamentosDoTitulo() {
  // CODIGO_BANCO is wrapped in TO_CHAR to share a type with 'DIVERSOS'. In Oracle, joining a null
  // to text leaves the text, so the document expression is never null: a movement without kind or
  // document still yields '() ' and counts as a value of its own. The other three expressions are
  // null when the movement has no account or agency, and such payments do not count as different.
  return QStringLiteral(
             "       (SELECT CASE WHEN COUNT(DISTINCT MO.DESCRICAO_MODALIDADE) > 1 THEN 'DIVERSAS' ELSE MAX(MO.DESCRICAO_MODALIDADE) END\n"
             "          FROM TAVRO_FIN.TITULO_PAGAR_MODALIDADE MO\n"
             "         WHERE MO.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR) DESCRICAO_MODALIDADE_PAGAMENTO,\n") +
         DosPagamentos("TO_CHAR(A.CODIGO_BANCO)", "DIVERSOS", "CODIGO_BANCO_PAGAMENTO") +
         DosPagamentos("A.CODIGO_AGENCIA", "DIVERSAS", "CODIGO_AGENCIA_PAGAMENTO") +
         DosPagamentos("C.NUMERO_CONTA", "DIVERSAS", "NUMERO_CONTA_PAGAMENTO") +
         DosPagamentos("'(' || M.ESPECIE || ') ' || M.DOCUMENTO", "DIVERSOS", "DOCUMENTO_PAGAMENTO");
}

// Turns VALOR and ORIGEM with prefix "T." into "T.VALOR, T.ORIGEM". There is no comma after the
// last name, so Consulta opens its next piece with one.
QString Lista(const char* const* nomes, std::size_t n, const char* prefixo) {
  QStringList l;
  for (std::size_t i = 0; i < n; ++i) l << QString::fromLatin1(prefixo) + QString::fromLatin1(nomes[i]);
  return l.join(QStringLiteral(", "));
}

}  // namespace

// The position of each label is the number of its block: label 0, Numero_Titulo, goes with
// CRITERIO-00, and label 10, Código Fornecedor, with CRITERIO-10. Inserting or moving a label
// without renumbering the blocks would pair a label with another column's condition.
QStringList CamposPesquisa() {
  // Accented labels are possible because QStringLiteral stores UTF-16. The column lists and block
  // texts pass through fromLatin1 instead and should stay plain ASCII, since an accent saved in
  // UTF-8 would come out as two wrong characters.
  return {QStringLiteral("Numero_Titulo"), QStringLiteral("Sequencial_Titulo_Pagar"), QStringLiteral("Codigo_Especie"),
          QStringLiteral("Numero_Titulo_Banco"), QStringLiteral("Favorecido"), QStringLiteral("Nome_Fantasia_Fornecedor"),
          QStringLiteral("Data_Emissao"), QStringLiteral("Data_Vencimento"), QStringLiteral("Data_Baixa"),
          QStringLiteral("Valor"), QStringLiteral("Código Fornecedor"), QStringLiteral("No. Ordem Venda"),
          QStringLiteral("No. Referência Frigorifico"), QStringLiteral("No. Referência Cliente")};
}

// These are valid SQL comparison operators and can replace the = of a block as they stand.
QStringList OperadoresValor() {
  return {QStringLiteral("="), QStringLiteral("<"), QStringLiteral("<="), QStringLiteral(">"), QStringLiteral(">="),
          QStringLiteral("<>")};
}

// The three words put in front are not SQL: contains, starts with and ends with need a pattern
// match, so they must be translated before they reach a block. The value operators follow in their
// own order.
QStringList OperadoresTexto() {
  return QStringList{QStringLiteral("Contendo"), QStringLiteral("Iniciado"), QStringLiteral("Finalizado")} + OperadoresValor();
}

// Names each block of kBlocos and kBlocosOV once, 14 numbered and 9 lettered, without the (I) and
// (F) that mark its start and end in the text. A new block needs its name here as well. The suffix
// matters when searching the text, because CRITERIO-U is also the beginning of CRITERIO-U2.
QStringList TodosOsBlocos() {
  QStringList l;
  // Padded to two digits to match the markers: 7 becomes CRITERIO-07. The upper bound 13 is the
  // last block of kBlocosOV.
  for (int i = 0; i <= 13; ++i) l << QStringLiteral("CRITERIO-%1").arg(i, 2, 10, QLatin1Char('0'));
  for (const char* n : {"A", "B", "C", "D", "E", "U", "U2", "R", "F"}) l << QStringLiteral("CRITERIO-") + QString::fromLatin1(n);
  return l;
}

// The three flags are joined in the order open, settled, overdue, so "SNS" asks for open and
// overdue titles. Every block starts with AND, so two returned blocks narrow each other; a choice
// that needs an OR must have a block of its own, as CRITERIO-F is.
QStringList BlocosDeEstado(const QString& aberto, const QString& liquidado, const QString& vencido) {
  const QString chave = aberto + liquidado + vencido;
  // Open without overdue: not settled and due today or later. A title due today passes only if
  // :HOJE carries no time of day, because the statements here store due dates at midnight.
  if (chave == QLatin1String("SNN")) return {QStringLiteral("CRITERIO-A"), QStringLiteral("CRITERIO-B")};
  // Open or settled: an unsettled title due yesterday fails both halves of the OR, since its null
  // DATA_BAIXA is not greater than any date. CRITERIO-A and CRITERIO-D together could not express
  // this, as no title meets both.
  if (chave == QLatin1String("SSN")) return {QStringLiteral("CRITERIO-F")};
  // Open and overdue together are simply all unsettled titles, so the due date is not tested.
  if (chave == QLatin1String("SNS")) return {QStringLiteral("CRITERIO-A")};
  // The comparison with the year 1500 drops null settlement dates, and with them every unsettled
  // title.
  if (chave == QLatin1String("NSN")) return {QStringLiteral("CRITERIO-D")};
  if (chave == QLatin1String("NSS")) return {QStringLiteral("CRITERIO-C")};
  // Overdue alone needs both blocks: CRITERIO-C by itself would also let through titles that were
  // settled after falling due.
  if (chave == QLatin1String("NNS")) return {QStringLiteral("CRITERIO-A"), QStringLiteral("CRITERIO-C")};
  // "SSS", "NNN" and any value other than S and N end here with no state block named: asking for
  // all three states and asking for none give the same answer.
  return {};
}

// Nests two queries: `s` filters, joins and orders the titles, and `externa` wraps it as X to add
// the computed amounts. The text comes with all its blocks in place. Those of kBlocos occur three
// times, in the outer WHERE and in both summary branches, and a search has to treat all three
// alike: a condition applied only in the branches would leave listed titles without their sales
// orders.
QString Consulta() {
  // The rate of the title's own index on :HOJE. It is selected as COTACAO_HOJE and is also the
  // fallback inside `taxa`.
  const QString taxaHoje = QStringLiteral("TAVRO_FIN.VALOR_INDICE(T.CODIGO_INDICE, :HOJE)");
  // For origin 'T' the highest rate among the title's exchange contracts wins: contracts at 5.10
  // and 5.20 give 5.20. Without a contract MAX returns null and NVL falls back to the rate of
  // :HOJE, which titles of any other origin use directly. The result is selected as VALOR_CAMBIO.
  const QString taxa = QStringLiteral(
      "CASE WHEN T.ORIGEM = 'T' THEN NVL((SELECT MAX(CC.VALOR_CAMBIO) FROM TAVRO_FIN.CONTRATO_CAMBIO CC "
      "WHERE CC.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR), %1) ELSE %1 END").arg(taxaHoje);
  // The values the title's package computes are taken over the ordered rows, so that only the
  // rows read pay for them; the rates come from the inner columns VALOR_CAMBIO and COTACAO_HOJE.
  const QString liquidado =
      QStringLiteral("ROUND(TAVRO_FIN.PKG_TITULO_PAGAR.VALOR_LIQUIDADO(X.SEQUENCIAL_TITULO_PAGAR, :HOJE, X.CODIGO_INDICE), 2)");
  // Pasted wherever %2 stands in `externa`, so it must read X and not T: at that level only the
  // columns of the inner query are visible.
  const QString atualizado = QStringLiteral("TAVRO_FIN.PKG_TITULO_PAGAR.VALOR_ATUALIZADO(X.SEQUENCIAL_TITULO_PAGAR, :HOJE)");
  // True when the title's index is not the national currency. MAX makes the subquery return
  // exactly one row even if the configuration table is empty, and NVL then takes index 1. The test
  // cannot come out unknown, because the inner join to INDICE drops titles with a null index.
  const QString estrangeira =
      QStringLiteral("X.CODIGO_INDICE <> (SELECT NVL(MAX(MOEDA_NACIONAL), 1) FROM TAVRO.CONFIG_TAVRO)");
  // Take a foreign title of 100 with 40 settled, VALOR_CAMBIO 5.00 and COTACAO_HOJE 5.20:
  // VALOR_TITULO is 500, VALOR_ATUALIZADO is 60 x 5.20 = 312 and VALOR_ATUALIZADO_DOLAR is 60. A
  // title in national currency keeps VALOR, and its updated value is divided by the rate of the
  // day; the test for a zero rate stands before that division and gives null in its place.
  const QString externa =
      QStringLiteral(
          "SELECT /*PRG #4043*/ X.*,\n"
          "       CASE WHEN %1 THEN X.VALOR * X.VALOR_CAMBIO ELSE X.VALOR END VALOR_TITULO,\n"
          "       TO_CHAR(:HOJE, 'DD/MM/YYYY') || ' - ' || TO_CHAR(X.COTACAO_HOJE, 'FM9990D000') COTACAO_DIA,\n"
          "       %2 VALOR_LIQUIDO,\n"
          "       CASE WHEN %1 THEN ROUND(X.VALOR - %3, 2) * X.COTACAO_HOJE ELSE %2 END VALOR_ATUALIZADO,\n"
          "       CASE WHEN %1 THEN ROUND(X.VALOR - %3, 2) WHEN X.COTACAO_HOJE = 0 THEN NULL ELSE %2 / X.COTACAO_HOJE END VALOR_ATUALIZADO_DOLAR,\n"
          "       %3 VALOR_LIQUIDO_DOLAR,\n"
          "       TAVRO_FIN.PKG_TITULO_PAGAR.VALOR_ABERTO(X.SEQUENCIAL_TITULO_PAGAR, :HOJE) VALOR_ABERTO\n"
          "  FROM (\n")
          .arg(estrangeira, atualizado, liquidado);
  // A client on the title takes precedence over the supplier for name, CGC and person type. The
  // approval subqueries take the user of the latest row of their type; MAX(USUARIO) keeps them to
  // one row if two share that moment. INDICE, ESPECIE_TITULO and both EMPRESA rows are inner
  // joins, so a title lacking one is not listed, while supplier, client and account may be
  // missing. The P_ columns keep their parameters in the statement even when the blocks that use
  // them are gone, and each row carries the filter it was read with.
  QString s = QStringLiteral("SELECT ") + Lista(kLidas, std::size(kLidas), "T.") +
              QStringLiteral(
                  ",\n       ES.CODIGO_ESPECIE, ES.DESCRICAO DESCRICAO_ESPECIE_TITULO, F.RAZAO_SOCIAL FAVORECIDO,\n"
                  "       I.MASCARA, I.CIFRA, I.DESCRICAO DESCRICAO_INDICE,\n") +
              QStringLiteral(
                  "       CASE WHEN T.CODIGO_CLIENTE IS NOT NULL THEN L.CGC ELSE F.CGC END CGC_FORNECEDOR,\n"
                  "       CASE WHEN T.CODIGO_CLIENTE IS NOT NULL THEN L.RAZAO_SOCIAL ELSE F.RAZAO_SOCIAL END RAZAO_SOCIAL_FORNECEDOR,\n"
                  "       NVL(T.CODIGO_CLIENTE, T.CODIGO_FORNECEDOR) CODIGO_CLIENTE_FORNECEDOR,\n"
                  "       (SELECT MAX(A.USUARIO) FROM TAVRO_FIN.TITULO_PAGAR_APROVACAO A WHERE A.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR AND A.TIPO = 'V'\n"
                  "           AND A.DATA = (SELECT MAX(B.DATA) FROM TAVRO_FIN.TITULO_PAGAR_APROVACAO B WHERE B.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR AND B.TIPO = 'V')) USUARIO_VISTO,\n"
                  "       (SELECT TO_CHAR(MAX(A.DATA), 'DD/MM/YYYY HH24:MI:SS') FROM TAVRO_FIN.TITULO_PAGAR_APROVACAO A WHERE A.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR AND A.TIPO = 'V') DATA_VISTO,\n"
                  "       (SELECT MAX(A.USUARIO) FROM TAVRO_FIN.TITULO_PAGAR_APROVACAO A WHERE A.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR AND A.TIPO = 'A'\n"
                  "           AND A.DATA = (SELECT MAX(B.DATA) FROM TAVRO_FIN.TITULO_PAGAR_APROVACAO B WHERE B.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR AND B.TIPO = 'A')) USUARIO_APROVACAO,\n"
                  "       (SELECT TO_CHAR(MAX(A.DATA), 'DD/MM/YYYY HH24:MI:SS') FROM TAVRO_FIN.TITULO_PAGAR_APROVACAO A WHERE A.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR AND A.TIPO = 'A') DATA_APROVACAO,\n"
                  "       F.CODIGO_BANCO CODIGO_BANCO_F, F.NOME_FANTASIA NOME_FANTASIA_FORNECEDOR, FAV.RAZAO_SOCIAL RAZAO_FAVORECIDO,\n"
                  "       F.CODIGO_AGENCIA CODIGO_AGENCIA_F, F.DIGITO_AGENCIA DIGITO_AGENCIA_F, F.CONTA_CORRENTE CONTA_CORRENTE_F,\n"
                  "       F.DIGITO_CONTA_CORRENTE DIGITO_CONTA_CORRENTE_F,\n"
                  // The favoured account: the title's account row, each value falling back to the
                  // favoured entity's own supplier bank data.
                  "       NVL(FCE.CGC, FAV.CGC) CGC_FAVORECIDO,\n"
                  "       NVL(CCE.CODIGO_BANCO, FCE.CODIGO_BANCO) || '-' || NVL(BCE.NOME, BFC.NOME) BANCO_FAV,\n"
                  "       NVL(CCE.AGENCIA, FCE.CODIGO_AGENCIA) || '-' || NVL(CCE.DIGITO_AGENCIA, FCE.DIGITO_AGENCIA) CODIGO_AGENCIA_FAV,\n"
                  "       NVL(CCE.CONTA, FCE.CONTA_CORRENTE) || '-' || NVL(CCE.DIGITO_CONTA, FCE.DIGITO_CONTA_CORRENTE) CONTA_CORRENTE_FAV,\n"
                  "       CCE.TIPO_PESSOA_FAVORECIDO TIPO_PESSOA_FAVORECIDO_CCE, NVL(CCE.CODIGO_BANCO, FCE.CODIGO_BANCO) CODIGO_BANCO_FAVORECIDO_CCE,\n"
                  "       NVL(CCE.CONTA, FCE.CONTA_CORRENTE) CONTA_FAVORECIDO_CCE,\n"
                  "       NVL(CCE.DIGITO_CONTA, FCE.DIGITO_CONTA_CORRENTE) DIGITO_CONTA_FAVORECIDO_CCE,\n"
                  "       NVL(CCE.AGENCIA, FCE.CODIGO_AGENCIA) AGENCIA_FAVORECIDO_CCE,\n"
                  "       NVL(CCE.DIGITO_AGENCIA, FCE.DIGITO_AGENCIA) DIGITO_AGENCIA_CCE,\n"
                  "       EM.RAZAO_SOCIAL RAZAO_SOCIAL_EMPRESA, LO.RAZAO_SOCIAL RAZAO_SOCIAL_LOCAL,\n"
                  "       DECODE(T.SITUACAO_APROVACAO, 'N', 'Pendente', 'V', 'Vistado', 'A', 'Aprovado', 'R', 'Não Aprovado') SITUACAO,\n"
                  "       CASE WHEN T.DATA_BAIXA IS NULL AND EXISTS (SELECT 1 FROM TAVRO_FIN.ITEM_PAGAMENTO_ELETRONICO IP WHERE IP.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR AND IP.RETORNO IS NULL) THEN 1 ELSE 0 END RETORNO,\n"
                  "       (SELECT COUNT(*) FROM TAVRO_FIN.TITULO_PAGAR_APROVACAO A WHERE A.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR AND A.TIPO = 'A') EXISTE_APROVACAO,\n"
                  "       (SELECT COUNT(*) FROM TAVRO_FIN.TITULO_PAGAR_APROVACAO A WHERE A.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR AND A.TIPO = 'V') EXISTE_VISTO,\n"
                  "       TO_CHAR(T.DATA_REDIRECIONAMENTO, 'DD/MM/YYYY HH24:MI:SS') DATA_HORA_REDIRECIONAMENTO,\n"
                  "       DECODE(T.TIPO_DESCONTO, 'P', '%', 'V', '$') DESC_TIPO_DESCONTO,\n"
                  "       (SELECT COUNT(*) FROM TAVRO_FIN.CONTRATO_CAMBIO CC WHERE CC.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR) CONTRATO_CAMBIO,\n") +
              // What the title's detail shows and obeys beside the list's columns.
              QStringLiteral(
                  "       T.DATA_INTEGRACAO, T.NUMERO_RECNO_DATAFLEX, T.SEQUENCIAL_TRIBUTACAO_ENTRADA, T.DATA_FECHAMENTO_CAMBIO,\n"
                  "       T.VALOR_FECHAMENTO_CAMBIO,\n"
                  "       CASE WHEN T.CODIGO_CLIENTE IS NOT NULL THEN L.TIPO_PESSOA ELSE F.TIPO_PESSOA END TIPO_PESSOA_FORNECEDOR,\n"
                  "       (SELECT B.NOME FROM TAVRO_FIN.BANCO B WHERE B.CODIGO_BANCO = T.CODIGO_BANCO) NOME_BANCO,\n") +
              PagamentosDoTitulo() +
              QStringLiteral("       %1 VALOR_CAMBIO, %2 COTACAO_HOJE, T.VALOR VALOR_TOTAL,\n").arg(taxa, taxaHoje) +
              QStringLiteral(
                  "       OV.NUMERO_ORDEM_VENDA, OV.NUMERO_REFERENCIA_FRIGORIFICO,\n"
                  "       OV.NUMERO_REFERENCIA_CLIENTE,\n"
                  "       :CHAVE P_CHAVE, :EMPRESA P_EMPRESA, :USUARIO P_USUARIO, :ABERTO P_ABERTO, :LIQUIDADO P_LIQUIDADO,\n"
                  "       :VENCIDO P_VENCIDO, :RETORNO_PAGFOR P_RETORNO_PAGFOR\n"
                  "  FROM TAVRO_FIN.TITULO_PAGAR T\n"
                  "  JOIN TAVRO_FIN.INDICE I ON I.CODIGO_INDICE = T.CODIGO_INDICE\n"
                  "  JOIN TAVRO_FIN.ESPECIE_TITULO ES ON ES.SEQUENCIAL_ESPECIE_TITULO = T.SEQUENCIAL_ESPECIE_TITULO\n"
                  "  LEFT JOIN TAVRO_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = T.CODIGO_FORNECEDOR\n"
                  "  LEFT JOIN TAVRO_MAT.FORNECEDOR FAV ON FAV.CODIGO_FORNECEDOR = T.CODIGO_FAVORECIDO\n"
                  "  LEFT JOIN TAVRO_FIN.CLIENTE L ON L.CODIGO_CLIENTE = T.CODIGO_CLIENTE\n"
                  "  LEFT JOIN TAVRO_FIN.CONTA_CORRENTE_ENTIDADE CCE ON CCE.ID_CONTA_CORRENTE_ENTIDADE = T.ID_CONTA_CORRENTE_ENTIDADE\n"
                  "  LEFT JOIN TAVRO_MAT.FORNECEDOR FCE ON FCE.ID_ENTIDADE = CCE.ID_ENTIDADE_FAVORECIDO\n"
                  "  LEFT JOIN TAVRO_FIN.BANCO BFC ON BFC.CODIGO_BANCO = FCE.CODIGO_BANCO\n"
                  "  LEFT JOIN TAVRO_FIN.BANCO BCE ON BCE.CODIGO_BANCO = CCE.CODIGO_BANCO\n") +
              ResumoOrdemVenda() +
              QStringLiteral(
                  "  JOIN TAVRO_FIS.EMPRESA EM ON EM.CODIGO_EMPRESA = T.CODIGO_EMPRESA\n"
                  "  JOIN TAVRO_FIS.EMPRESA LO ON LO.CODIGO_EMPRESA = T.CODIGO_EMPRESA_LOCAL\n"
                  " WHERE T.CODIGO_EMPRESA IN (SELECT P.CODIGO_EMPRESA FROM TAVRO.EMPRESAS_PERMITIDAS P)\n"
                  "   AND T.CODIGO_EMPRESA_LOCAL IN (SELECT P.CODIGO_EMPRESA FROM TAVRO.EMPRESAS_PERMITIDAS P)\n") +
              QString::fromLatin1(kBlocos) + QString::fromLatin1(kBlocosOV) +
              QStringLiteral(" ORDER BY T.DATA_VENCIMENTO, T.SEQUENCIAL_TITULO_PAGAR");
  // Closes the parenthesis that `externa` leaves open. The ORDER BY sits inside it, with the title
  // key as second term so that titles due on the same day have a fixed order.
  return externa + s + QStringLiteral("\n       ) X");
}

// Columns and values grow in two parallel lists, and the nth value belongs to the nth column, so
// each addition to one needs its partner in the other at the same place.
QString Insercao() {
  QStringList cols, vals;
  // The comma joins both additions into one statement, which is the whole loop body; a semicolon
  // there would push the second one out of the loop. These five columns, the key among them, are
  // set here and never touched by Alteracao.
  for (const char* c : kSoInsercao) cols << QString::fromLatin1(c), vals << QStringLiteral(":") + QString::fromLatin1(c);
  for (const char* c : kGravadas) cols << QString::fromLatin1(c), vals << QStringLiteral(":") + QString::fromLatin1(c);
  for (const char* c : kDatas) cols << QString::fromLatin1(c), vals << QStringLiteral("TRUNC(:%1)").arg(QString::fromLatin1(c));
  for (const char* c : kZeroQuandoNulo) cols << QString::fromLatin1(c), vals << QStringLiteral("NVL(:%1, 0)").arg(QString::fromLatin1(c));
  // Columns that fit none of the lists because of their own null rules. Their order must match
  // that of the values added just below.
  cols << QStringLiteral("NUMERO_TITULO_BANCO") << QStringLiteral("MODALIDADE_PAGAMENTO") << QStringLiteral("OBSERVACAO")
       << QStringLiteral("VALOR_FECHAMENTO_CAMBIO") << QStringLiteral("VALOR_DOCUMENTO");
  // A missing bank number is stored as '.' and a missing payment modality as '00', so neither
  // column receives a null. OBSERVACAO and VALOR_FECHAMENTO_CAMBIO may stay null.
  vals << QStringLiteral("NVL(:NUMERO_TITULO_BANCO, '.')") << QStringLiteral("NVL(:MODALIDADE_PAGAMENTO, '00')")
       << QStringLiteral(":OBSERVACAO") << QStringLiteral(":VALOR_FECHAMENTO_CAMBIO")
       << QStringLiteral("NVL(:VALOR_DOCUMENTO, 0)");
  return QStringLiteral("INSERT /*PRG #4043*/ INTO TAVRO_FIN.TITULO_PAGAR (") + cols.join(QStringLiteral(", ")) +
         QStringLiteral(")\nVALUES (") + vals.join(QStringLiteral(", ")) + QStringLiteral(")");
}

// Writes every listed column on each call, changed or not, so the caller must supply the current
// value of all of them: a parameter left null clears its column, or sets it to 0 where NVL
// applies.
QString Alteracao() {
  QStringList sets;
  // Both %1 are filled by the one argument, giving for example CARTEIRA = :CARTEIRA.
  for (const char* c : kGravadas) sets << QStringLiteral("%1 = :%1").arg(QString::fromLatin1(c));
  for (const char* c : kDatas) sets << QStringLiteral("%1 = TRUNC(:%1)").arg(QString::fromLatin1(c));
  for (const char* c : kZeroQuandoNulo) sets << QStringLiteral("%1 = NVL(:%1, 0)").arg(QString::fromLatin1(c));
  // The defaults '.' and '00' are those of Insercao, but the two amounts are treated the other way
  // round: on update a null VALOR_FECHAMENTO_CAMBIO becomes 0 and a null VALOR_DOCUMENTO stays
  // null.
  sets << QStringLiteral("NUMERO_TITULO_BANCO = NVL(:NUMERO_TITULO_BANCO, '.')")
       << QStringLiteral("MODALIDADE_PAGAMENTO = NVL(:MODALIDADE_PAGAMENTO, '00')")
       << QStringLiteral("VALOR_FECHAMENTO_CAMBIO = NVL(:VALOR_FECHAMENTO_CAMBIO, 0)")
       << QStringLiteral("VALOR_DOCUMENTO = :VALOR_DOCUMENTO");
  sets << QStringLiteral("OBSERVACAO = :OBSERVACAO");
  // The row is found through :OLD_SEQUENCIAL_TITULO_PAGAR, the key as it was read. The key is not
  // among the assignments, so an update cannot renumber a title.
  return QStringLiteral("UPDATE /*PRG #4043*/ TAVRO_FIN.TITULO_PAGAR SET\n  ") + sets.join(QStringLiteral(",\n  ")) +
         QStringLiteral("\nWHERE SEQUENCIAL_TITULO_PAGAR = :OLD_SEQUENCIAL_TITULO_PAGAR");
}

// Takes the same OLD_ key parameter as Alteracao, so both can be bound alike. The text deletes the
// title row only and does not itself address the rows of other tables that carry its key.
QString Exclusao() {
  return QStringLiteral(
      "DELETE /*PRG #4043*/ FROM TAVRO_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :OLD_SEQUENCIAL_TITULO_PAGAR");
}

// Computes what is left of the advance :CHAVE. Six sources each return the advance value, an
// amount compensated and an amount reimbursed, and the outer query subtracts both sums: 1000 with
// 300 compensated and 200 reimbursed leaves 500. The reimbursements take the advance value from
// ADIANTAMENTO_FORNECEDOR and the others from the title, and because the result is grouped by it,
// the sums meet in one row only when the two are equal. If no source matches, no row comes back.
QString SaldoAdiantamento() {
  // Every source but the settlements needs a live advance of a supplier and a company, not
  // standing for a trip advance; most also a cost row on a known commitment.
  const QString adiantamento = QStringLiteral(
      "T.SEQUENCIAL_TITULO_PAGAR = :CHAVE AND T.ORIGEM = 'A' AND NVL(T.SITUACAO_APROVACAO, 'N') <> 'R'\n"
      "   AND EXISTS (SELECT 1 FROM TAVRO_MAT.FORNECEDOR F WHERE F.CODIGO_FORNECEDOR = T.CODIGO_FORNECEDOR)\n"
      "   AND EXISTS (SELECT 1 FROM TAVRO_FIS.EMPRESA E WHERE E.CODIGO_EMPRESA = T.CODIGO_EMPRESA)\n"
      "   AND NOT EXISTS (SELECT 1 FROM TAVRO_VEN.ADIANTAMENTO_VIAGEM AV\n"
      "                     JOIN TAVRO_FIN.ADIANTAMENTO_FORNECEDOR AV2 ON AV2.ID_ADIANTAMENTO_FORNECEDOR = AV.ID_ADIANTAMENTO_FORNECEDOR\n"
      "                    WHERE AV2.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR)");
  // The weaker cost condition: any cost row will do, with or without a commitment. Only the source
  // based on the advance occurrence uses it.
  const QString custo = QStringLiteral("EXISTS (SELECT 1 FROM TAVRO_FIN.CUSTO_TITULO_PAGAR C WHERE C.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR)");
  // Written as EXISTS and not as a join in the sources, because a title with three cost rows would
  // otherwise count each amount three times: 300 would become 900.
  const QString empenho = QStringLiteral(
      "EXISTS (SELECT 1 FROM TAVRO_FIN.CUSTO_TITULO_PAGAR C JOIN TAVRO_GER.EMPENHO G ON G.CODIGO_EMPENHO = C.CODIGO_EMPENHO\n"
      "         WHERE C.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR)");
  // Looks for due-date rows by title. The similar test inside the invoice source looks by invoice,
  // so the two are not interchangeable.
  const QString semVencimentos = QStringLiteral(
      "NOT EXISTS (SELECT 1 FROM TAVRO_MAT.VENCIMENTOS_NOTA V WHERE V.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR)");
  // UNION ALL matters: two equal payments of 300 must add up to 600, and UNION would merge them. A
  // reimbursement counts what is no longer open, so a receivable of 200 with 50 open gives 150.
  // The occurrence source adds the value not covered by due-date rows: with 300 paid there it adds
  // 700 and brings 1000 to a balance of 0. LEAST limits an invoice of 1500 to the advance of 1000.
  // The last source contributes nulls, which NVL turns into 0, so an unused advance still returns
  // a row with its full balance.
  return QStringLiteral(
             "SELECT /*PRG #4043*/ S.VALOR_ADIANTAMENTO, NVL(SUM(S.COMPENSADO), 0) T_COMPENSADO, NVL(SUM(S.RESARCIDO), 0) T_RESARCIDO,\n"
             "       S.VALOR_ADIANTAMENTO - NVL(SUM(S.COMPENSADO), 0) - NVL(SUM(S.RESARCIDO), 0) SALDO\n"
             "  FROM (SELECT AF.VALOR_ADIANTAMENTO, 0 COMPENSADO,\n"
             "               R.VALOR - TAVRO_FIN.PKG_TITULO_RECEBER.VALOR_ABERTO(R.SEQUENCIAL_TITULO_RECEBER, SYSDATE) RESARCIDO\n"
             "          FROM TAVRO_FIN.TITULO_PAGAR T\n"
             "          JOIN TAVRO_FIN.ADIANTAMENTO_FORNECEDOR AF ON AF.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR\n"
             "          JOIN TAVRO_FIN.ADIANTAMENTO_RESARCIMENTO AR ON AR.ID_ADIANTAMENTO_FORNECEDOR = AF.ID_ADIANTAMENTO_FORNECEDOR\n"
             "          JOIN TAVRO_FIN.TITULO_RECEBER R ON R.SEQUENCIAL_TITULO_RECEBER = AR.SEQUENCIAL_TITULO_RECEBER\n"
             "         WHERE %1 AND %3\n"
             "        UNION ALL\n"
             "        SELECT T.VALOR, V.VALOR_PAGO, 0\n"
             "          FROM TAVRO_FIN.TITULO_PAGAR T\n"
             "          JOIN TAVRO_MAT.VENCIMENTOS_NOTA V ON V.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR\n"
             "         WHERE %1 AND %3\n"
             "        UNION ALL\n"
             "        SELECT T.VALOR, T.VALOR - NVL((SELECT SUM(V.VALOR_PAGO) FROM TAVRO_MAT.VENCIMENTOS_NOTA V\n"
             "                                        WHERE V.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR), 0), 0\n"
             "          FROM TAVRO_FIN.TITULO_PAGAR T\n"
             "          JOIN TAVRO_FIN.PARAMETROS PA ON PA.CODIGO_EMPRESA = T.CODIGO_EMPRESA\n"
             "         WHERE %1 AND %2\n"
             "           AND EXISTS (SELECT 1 FROM TAVRO_FIN.HISTORICO_OCORRENCIA H WHERE H.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR\n"
             "                          AND H.ID_OCORRENCIA_PAGAR = PA.OCORRENCIA_ADIANTAMENTO)\n"
             "        UNION ALL\n"
             "        SELECT T.VALOR, LEAST(N.VALOR_TOTAL, T.VALOR), 0\n"
             "          FROM TAVRO_FIN.TITULO_PAGAR T\n"
             "          JOIN TAVRO_MAT.NOTA_ENTRADA N ON N.SEQUENCIAL_NOTA_ENTRADA = T.SEQUENCIAL_NOTA_ENTRADA\n"
             "         WHERE %1 AND %3\n"
             "           AND NOT EXISTS (SELECT 1 FROM TAVRO_MAT.VENCIMENTOS_NOTA V WHERE V.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA)\n"
             "        UNION ALL\n"
             "        SELECT T.VALOR, P.VALOR_PAGO, 0\n"
             "          FROM TAVRO_FIN.TITULO_PAGAR T\n"
             "          JOIN TAVRO_FIN.PAGAMENTO_TIT_COM_ADIANTAMENTO P ON P.SEQUENCIAL_TITULO_ADIANTAMENTO = T.SEQUENCIAL_TITULO_PAGAR\n"
             "         WHERE T.SEQUENCIAL_TITULO_PAGAR = :CHAVE\n"
             "        UNION ALL\n"
             "        SELECT T.VALOR, NULL, NULL\n"
             "          FROM TAVRO_FIN.TITULO_PAGAR T\n"
             "         WHERE %1 AND %3 AND T.SEQUENCIAL_NOTA_ENTRADA IS NULL AND %4\n"
             "           AND NOT EXISTS (SELECT 1 FROM TAVRO_FIN.ADIANTAMENTO_FORNECEDOR AF\n"
             "                             JOIN TAVRO_FIN.ADIANTAMENTO_RESARCIMENTO AR ON AR.ID_ADIANTAMENTO_FORNECEDOR = AF.ID_ADIANTAMENTO_FORNECEDOR\n"
             "                            WHERE AF.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR)) S\n"
             " GROUP BY S.VALOR_ADIANTAMENTO\n"
             " ORDER BY S.VALOR_ADIANTAMENTO")
      .arg(adiantamento, custo, empenho, semVencimentos);
}

// Gathers the title's direct payments and those made through PAGAMENTO_FATURA and takes the latest
// date. MAX without GROUP BY always returns one row, so a title never paid shows as a null DATA
// and not as an empty result. Payments with no settlement type, or one that is not marked for
// payables with TIPO B, C or D, are left out by the join and the WHERE.
QString UltimoPagamento() {
  return QStringLiteral(
      "SELECT /*PRG #4043*/ MAX(X.DATA) DATA\n"
      "  FROM (SELECT P.DATA_PAGAMENTO DATA, P.CODIGO_TIPO_BAIXA FROM TAVRO_FIN.PAGAMENTO_TITULO P\n"
      "         WHERE P.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR\n"
      "        UNION ALL\n"
      "        SELECT F.DATA, F.CODIGO_TIPO_BAIXA FROM TAVRO_FIN.PAGAMENTO_FATURA F\n"
      "         WHERE F.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR) X\n"
      "  JOIN TAVRO_FIN.TIPO_BAIXA TB ON TB.CODIGO_TIPO_BAIXA = X.CODIGO_TIPO_BAIXA\n"
      " WHERE TB.PAGAR = 1 AND TB.TIPO IN ('B', 'C', 'D')");
}

// Returns a query that has its database and text but is neither bound nor opened; the caller owns
// it and must set the parameters before opening. Releasing the pointer destroys the query, so it
// has to outlive any use of its rows.
std::unique_ptr<TQuery> NovaConsulta(const QString& sql) {
  auto q = std::make_unique<TQuery>();
  q->SetDatabaseName(QStringLiteral("Data_Base"));
  q->SQL().SetText(sql);
  return q;
}

// `nome` is a column name or alias of the statement behind `d`, such as VALOR_TITULO or P_CHAVE
// for Consulta.
TField* Campo(TDataSet* d, const char* nome) { return d->FieldByName(QString::fromLatin1(nome)); }

// Repeats in code the DECODE that Consulta uses for SITUACAO, so a letter or wording changed in
// one must be changed in the other. Any other letter gives an empty text, and so does an empty
// one: it is not read as N here, whereas SaldoAdiantamento does treat a null approval as N.
QString DescricaoSituacao(const QString& letra) {
  if (letra == QLatin1String("N")) return QStringLiteral("Pendente");
  if (letra == QLatin1String("V")) return QStringLiteral("Vistado");
  if (letra == QLatin1String("A")) return QStringLiteral("Aprovado");
  if (letra == QLatin1String("R")) return QStringLiteral("Não Aprovado");
  return {};
}

}  // namespace titulopagar
