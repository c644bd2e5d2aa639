/*
 * Turns one document, given by id and kind, into a JSON reclassification message and hands it to
 * the webhook connection. Two queries share the parameters :tipo and :id_reclassificacao: the
 * header query decides whether there is anything to send, and the item query gives the product
 * pairs with their quantity and weight. The post method checks the resource first, then the
 * header, then the items, and builds the body only when all three are there. The outcome comes
 * back as text, with standard exceptions turned into their message, so a caller has to compare the
 * result with "OK".
 */
#include "module/integrations/webhook/WebhooksReclassificacao.h"

#include "module/integrations/console/ConsoleIntegracao.h"
#include "module/integrations/webhook/DataSetConverter.h"
#include "module/integrations/webhook/WebhooksConexao.h"
#include "platform/data/DBTables.h"
#include "platform/net/Json.h"
#include "platform/rtl/SysUtils.h"

using net::TJSONValue;

TReclassificacao* Reclassificacao = nullptr;

namespace {

// The same pair of names serves both the check that the resource is enabled and the lookup of its
// service path, so the two calls must keep using the same constants.
const QString kApi = QStringLiteral("MorvelinWebhooks");
const QString kRecurso = QStringLiteral("Reclassificacao");

// One union of four branches; only the branch of :tipo gives rows.
const char* const kCabecalhoWebhooksReclassificacao = R"SQL(SELECT "codigo_empresa", "data", "documento" FROM (
SELECT T.CODIGO_EMPRESA "codigo_empresa", T.DATA_CRIACAO "data", 'OP' || T.ID_TABELA_PCP "documento"
  FROM TAVRO_PCP.TABELA_PCP T
 WHERE :tipo = 'OP' AND T.ID_TABELA_PCP = :id_reclassificacao AND T.OPERACAO = 'C'
   AND EXISTS (SELECT 1 FROM TAVRO_PCP.ORDEM_PRODUCAO O WHERE O.ID_TABELA_PCP = T.ID_TABELA_PCP)
   AND EXISTS (SELECT 1 FROM TAVRO_PCP.ITEM_TABELA_PCP IT, TAVRO_PCP.LOTE_ENTRADA_PCP LE, TAVRO_VEN.PRODUTO PR, TAVRO_MAT.MATERIAL M
                WHERE IT.ID_TABELA_PCP = T.ID_TABELA_PCP AND LE.ID_ITEM_TABELA_PCP = IT.ID_ITEM_TABELA_PCP
                  AND PR.SEQUENCIAL_PRODUTO = IT.SEQUENCIAL_PRODUTO AND M.CODIGO_MATERIAL = PR.CODIGO_MATERIAL
                  AND M.TIPO_ITEM_EFD IS NOT NULL)
UNION ALL
SELECT N.CODIGO_EMPRESA, N.DATA_ENTRADA, 'NE' || N.SEQUENCIAL_NOTA_ENTRADA
  FROM TAVRO_MAT.NOTA_ENTRADA N, TAVRO_MAT.FORNECEDOR F
 WHERE :tipo = 'NF' AND N.SEQUENCIAL_NOTA_ENTRADA = :id_reclassificacao AND F.CODIGO_FORNECEDOR = N.CODIGO_FORNECEDOR
   AND EXISTS (SELECT 1 FROM TAVRO_VEN.RECEPCAO_PRODUTO RP, TAVRO_VEN.ITEM_RECEPCAO_PRODUTO IR,
                             TAVRO_VEN.COMPOSICAO_PRODUTO C, TAVRO_VEN.PRODUTO PP
                WHERE RP.NUMERO_DOCUMENTO = N.NOTA_ENTRADA AND NVL(RP.SERIE, ' ') = NVL(N.SERIE, ' ')
                  AND RP.ID_ENTIDADE = F.ID_ENTIDADE AND IR.ID_RECEPCAO_PRODUTO = RP.ID_RECEPCAO_PRODUTO
                  AND (C.SEQ_PRODUTO_FILHO = IR.SEQUENCIAL_PRODUTO OR C.SEQ_PRODUTO_PAI = IR.SEQUENCIAL_PRODUTO)
                  AND PP.SEQUENCIAL_PRODUTO = C.SEQ_PRODUTO_PAI
                  AND PP.CODIGO_MATERIAL IN (SELECT IE.CODIGO_MATERIAL FROM TAVRO_MAT.ITEM_ENTRADA IE
                                              WHERE IE.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA))
UNION ALL
SELECT P.CODIGO_EMPRESA, P.DATA_EMISSAO, 'ROM' || P.SEQUENCIAL_ROMANEIO
  FROM TAVRO_VEN.PEDIDO P
 WHERE :tipo = 'FAT' AND P.SEQUENCIAL_ROMANEIO = :id_reclassificacao
   AND EXISTS (SELECT 1 FROM TAVRO_VEN.ITEM_PEDIDO I, TAVRO_VEN.CONTA_CORRENTE_PRODUTO CC, TAVRO_VEN.PRODUTO PR, TAVRO_MAT.MATERIAL M
                WHERE I.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO AND CC.SEQ_CONTA_CORRENTE = I.SEQ_CONTA_CORRENTE_ENTRADA
                  AND PR.SEQUENCIAL_PRODUTO = CC.SEQUENCIAL_PRODUTO AND M.CODIGO_MATERIAL = PR.CODIGO_MATERIAL
                  AND M.TIPO_ITEM_EFD IS NOT NULL
                  AND EXISTS (SELECT 1 FROM TAVRO_VEN.ITEM_PEDIDO_LOTE L WHERE L.SEQUENCIAL_ITEM_PEDIDO = I.SEQUENCIAL_ITEM_PEDIDO))
UNION ALL
SELECT T.CODIGO_EMPRESA, T.DATA_CRIACAO, 'EP' || T.ID_TABELA_PCP
  FROM TAVRO_PCP.TABELA_PCP T
 WHERE :tipo = 'EP' AND T.ID_TABELA_PCP = :id_reclassificacao
   AND EXISTS (SELECT 1 FROM TAVRO_PCP.ORDEM_PRODUCAO O, TAVRO_PEC.PESAGEM_DESOSSA PD, TAVRO_VEN.COMPOSICAO_PRODUTO C
                WHERE O.ID_TABELA_PCP = T.ID_TABELA_PCP AND PD.ID_ORDEM_PRODUCAO = O.ID_ORDEM_PRODUCAO
                  AND C.SEQ_PRODUTO_PAI = PD.SEQUENCIAL_PRODUTO)
) ORDER BY "data", "documento")SQL";

// The item query has the same four kinds as the header, and its column names come from the first
// branch. The quotes keep the names in lower case, and the outer SELECT and ORDER BY must quote
// them too. Each branch drops pairs whose origin equals the destination. In the NF branch a
// composition product takes its largest QUANTIDADE_TOTAL; otherwise an uncounted product, or a
// null or zero quantity, counts as 1. Three counted lines of one pair with 0, null and 5 therefore
// give 1 + 1 + 5 = 7. Lines without an origin material are left out.
const char* const kItensWebhooksReclassificacao = R"SQL(SELECT "codigo_produto_origem", "codigo_almoxarifado_origem", "id_endereco_origem",
       "codigo_produto_destino", "codigo_almoxarifado_destino", "id_endereco_destino", "quantidade", "peso" FROM (
SELECT O.SEQUENCIAL_PRODUTO "codigo_produto_origem", LE.CODIGO_ALMOXARIFADO "codigo_almoxarifado_origem",
       ' ' "id_endereco_origem", IT.SEQUENCIAL_PRODUTO "codigo_produto_destino",
       LE.CODIGO_ALMOXARIFADO "codigo_almoxarifado_destino", ' ' "id_endereco_destino",
       COUNT(*) "quantidade", SUM(LE.PESO) "peso"
  FROM TAVRO_PCP.TABELA_PCP T, TAVRO_PCP.ORDEM_PRODUCAO O, TAVRO_PCP.ITEM_TABELA_PCP IT, TAVRO_PCP.LOTE_ENTRADA_PCP LE,
       TAVRO_VEN.PRODUTO PR, TAVRO_MAT.MATERIAL M
 WHERE :tipo = 'OP' AND T.ID_TABELA_PCP = :id_reclassificacao AND T.OPERACAO = 'C'
   AND O.ID_TABELA_PCP = T.ID_TABELA_PCP AND IT.ID_TABELA_PCP = T.ID_TABELA_PCP
   AND LE.ID_ITEM_TABELA_PCP = IT.ID_ITEM_TABELA_PCP AND PR.SEQUENCIAL_PRODUTO = IT.SEQUENCIAL_PRODUTO
   AND M.CODIGO_MATERIAL = PR.CODIGO_MATERIAL AND M.TIPO_ITEM_EFD IS NOT NULL
   AND O.SEQUENCIAL_PRODUTO <> IT.SEQUENCIAL_PRODUTO
 GROUP BY O.SEQUENCIAL_PRODUTO, IT.SEQUENCIAL_PRODUTO, LE.CODIGO_ALMOXARIFADO
UNION ALL
SELECT X.ORIGEM, X.ALMOXARIFADO, ' ', X.DESTINO, X.ALMOXARIFADO, ' ', SUM(X.QUANTIDADE), SUM(X.PESO)
  FROM (SELECT (SELECT MAX(PP.CODIGO_MATERIAL)
                  FROM TAVRO_VEN.COMPOSICAO_PRODUTO C, TAVRO_VEN.PRODUTO PP
                 WHERE (C.SEQ_PRODUTO_FILHO = IR.SEQUENCIAL_PRODUTO OR C.SEQ_PRODUTO_PAI = IR.SEQUENCIAL_PRODUTO)
                   AND PP.SEQUENCIAL_PRODUTO = C.SEQ_PRODUTO_PAI
                   AND PP.CODIGO_MATERIAL IN (SELECT IE.CODIGO_MATERIAL FROM TAVRO_MAT.ITEM_ENTRADA IE
                                               WHERE IE.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA)) ORIGEM,
               PR.CODIGO_MATERIAL DESTINO, IR.CODIGO_ALMOXARIFADO ALMOXARIFADO,
               CASE WHEN NVL(PR.ROMANEIO_COMPOSICAO, 0) = 1
                    THEN (SELECT MAX(C2.QUANTIDADE_TOTAL) FROM TAVRO_VEN.COMPOSICAO_PRODUTO C2
                           WHERE C2.SEQ_PRODUTO_PAI = IR.SEQUENCIAL_PRODUTO)
                    WHEN NVL(PR.APURACAO_QUANTIDADE_EXPEDIDA, 1) = 0 THEN 1
                    WHEN NVL(IR.QUANTIDADE, 0) = 0 THEN 1
                    ELSE IR.QUANTIDADE END QUANTIDADE,
               IR.PESO PESO
          FROM TAVRO_MAT.NOTA_ENTRADA N, TAVRO_MAT.FORNECEDOR F, TAVRO_VEN.RECEPCAO_PRODUTO RP,
               TAVRO_VEN.ITEM_RECEPCAO_PRODUTO IR, TAVRO_VEN.PRODUTO PR
         WHERE :tipo = 'NF' AND N.SEQUENCIAL_NOTA_ENTRADA = :id_reclassificacao
           AND F.CODIGO_FORNECEDOR = N.CODIGO_FORNECEDOR AND RP.NUMERO_DOCUMENTO = N.NOTA_ENTRADA
           AND NVL(RP.SERIE, ' ') = NVL(N.SERIE, ' ') AND RP.ID_ENTIDADE = F.ID_ENTIDADE
           AND IR.ID_RECEPCAO_PRODUTO = RP.ID_RECEPCAO_PRODUTO AND PR.SEQUENCIAL_PRODUTO = IR.SEQUENCIAL_PRODUTO) X
 WHERE X.ORIGEM IS NOT NULL AND X.ORIGEM <> X.DESTINO
 GROUP BY X.ORIGEM, X.DESTINO, X.ALMOXARIFADO
UNION ALL
SELECT L.SEQUENCIAL_PRODUTO, L.CODIGO_ALMOXARIFADO, ' ', CC.SEQUENCIAL_PRODUTO, L.CODIGO_ALMOXARIFADO, ' ',
       COUNT(*), SUM(L.PESO)
  FROM TAVRO_VEN.PEDIDO P, TAVRO_VEN.ITEM_PEDIDO I, TAVRO_VEN.CONTA_CORRENTE_PRODUTO CC, TAVRO_VEN.PRODUTO PR,
       TAVRO_MAT.MATERIAL M, TAVRO_VEN.ITEM_PEDIDO_LOTE L
 WHERE :tipo = 'FAT' AND P.SEQUENCIAL_ROMANEIO = :id_reclassificacao
   AND I.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO AND CC.SEQ_CONTA_CORRENTE = I.SEQ_CONTA_CORRENTE_ENTRADA
   AND PR.SEQUENCIAL_PRODUTO = CC.SEQUENCIAL_PRODUTO AND M.CODIGO_MATERIAL = PR.CODIGO_MATERIAL
   AND M.TIPO_ITEM_EFD IS NOT NULL AND L.SEQUENCIAL_ITEM_PEDIDO = I.SEQUENCIAL_ITEM_PEDIDO
   AND L.SEQUENCIAL_PRODUTO <> CC.SEQUENCIAL_PRODUTO
 GROUP BY L.SEQUENCIAL_PRODUTO, CC.SEQUENCIAL_PRODUTO, L.CODIGO_ALMOXARIFADO
UNION ALL
SELECT PF.CODIGO_MATERIAL, ME.CODIGO_ALMOXARIFADO, ' ', O.SEQUENCIAL_PRODUTO, ME.CODIGO_ALMOXARIFADO, ' ',
       COUNT(DISTINCT PD.ID_PESAGEM_DESOSSA), SUM(PD.PESO)
  FROM TAVRO_PCP.TABELA_PCP T, TAVRO_PCP.ORDEM_PRODUCAO O, TAVRO_PEC.PESAGEM_DESOSSA PD, TAVRO_VEN.COMPOSICAO_PRODUTO C,
       TAVRO_VEN.PRODUTO PF, TAVRO_MAT.MOVIMENTO_ESTOQUE ME
 WHERE :tipo = 'EP' AND T.ID_TABELA_PCP = :id_reclassificacao
   AND O.ID_TABELA_PCP = T.ID_TABELA_PCP AND PD.ID_ORDEM_PRODUCAO = O.ID_ORDEM_PRODUCAO
   AND C.SEQ_PRODUTO_PAI = PD.SEQUENCIAL_PRODUTO AND PF.SEQUENCIAL_PRODUTO = C.SEQ_PRODUTO_FILHO
   AND ME.ID_TABELA_PCP = T.ID_TABELA_PCP AND ME.ID_PESAGEM_DESOSSA = PD.ID_PESAGEM_DESOSSA
   AND ME.CLASSIFICACAO = 'R' AND ME.OPERACAO = 'S' AND ME.QUANTIDADE > 0
   AND PF.CODIGO_MATERIAL <> O.SEQUENCIAL_PRODUTO
 GROUP BY PF.CODIGO_MATERIAL, O.SEQUENCIAL_PRODUTO, ME.CODIGO_ALMOXARIFADO
) ORDER BY "codigo_produto_origem", "codigo_produto_destino")SQL";

// Both queries are made here and stay closed; their parameters get values only in
// AbreWebhooksReclassificacao. The caller owns the result.
std::unique_ptr<TQuery> ConsultaWebhooksReclassificacao(const char* sql) {
  auto q = std::make_unique<TQuery>();
  q->SetDatabaseName(QStringLiteral("Data_Base"));
  q->SQL().SetText(QString::fromUtf8(sql));
  return q;
}

// The queries live as long as the TReclassificacao and are reused from post to post. Closing first
// makes the new id and kind take effect, instead of leaving the rows of the previous document in
// place. Each parameter is set once by name, although the SQL mentions it in all four branches.
void AbreWebhooksReclassificacao(TQuery& q, double id, const QString& tipo) {
  q.Close();
  q.ParamByName(QStringLiteral("id_reclassificacao")).SetAsFloat(id);
  q.ParamByName(QStringLiteral("tipo")).SetAsString(tipo);
  q.Open();
}

}  // namespace

TReclassificacao::TReclassificacao(TComponent* AOwner)
    : TComponent(AOwner), Q_Reclassificacao(ConsultaWebhooksReclassificacao(kCabecalhoWebhooksReclassificacao)), TItemReclassificacao(ConsultaWebhooksReclassificacao(kItensWebhooksReclassificacao)) {
  SetName(QStringLiteral("Reclassificacao"));
}

// Defined here and not in the header because the header only forward-declares TQuery, and
// unique_ptr needs the complete type to delete it.
TReclassificacao::~TReclassificacao() = default;

// AOperacao is used twice: converted by RetornaOperacao for the body, and unchanged as the log
// method of the request. ATipoReclassificacao is compared exactly by the SQL, so "op" in lower
// case matches no branch and ends as "OK" without a post.
QString TReclassificacao::Post_Reclassificacao(const QString& AId_Reclassificacao, const QString& AOperacao,
                                               const QString& ATipoReclassificacao, const QString& AJsonRetorno) {
  try {
    auto conexao = std::make_unique<TConexao>();
    // The global points to this call's connection only while the call runs. It holds one
    // connection at a time, so posts must not be nested.
    Conexao = conexao.get();
    // Declared after conexao, so it is destroyed before it: the global is cleared while the
    // connection still exists, on each return and also when an exception leaves the block.
    struct Libera {
      ~Libera() { Conexao = nullptr; }
    } libera;
    TJSONValue corpo = TJSONValue::Object();
    // A resource that is switched off counts as success, and no query has run by then.
    if (!conexao->RecursoHabilitado(kApi, kRecurso)) return QStringLiteral("OK");
    // Text that is not a number becomes 0, so the queries then look for a document with id 0.
    const double id = StrToFloatDef(AId_Reclassificacao, 0);
    AbreWebhooksReclassificacao(*Q_Reclassificacao, id, ATipoReclassificacao);
    // No header row means that the document does not meet the conditions of its kind, or that the
    // kind is unknown. Neither is treated as an error.
    if (Q_Reclassificacao->IsEmpty()) return QStringLiteral("OK");
    AbreWebhooksReclassificacao(*TItemReclassificacao, id, ATipoReclassificacao);
    // The header conditions do not ask for differing products, while the item query does. A
    // production plan whose lots all keep the product of the order thus has a header but no items,
    // and is reported with this text instead of "OK".
    if (TItemReclassificacao->IsEmpty())
      return QStringLiteral("Não foi encontrado o item para a Reclassificacao informada: ") + AId_Reclassificacao;
    const QString servico = conexao->RetornaNomeServico(kApi, kRecurso);
    corpo.AddPair(QStringLiteral("documento"), TJSONValue::String(QStringLiteral("Reclassificacao")));
    corpo.AddPair(QStringLiteral("operacao"), TJSONValue::String(integracoes::RetornaOperacao(AOperacao)));
    // The id is written from the caller's text and not from the double used for the queries, so
    // its digits are not reformatted.
    corpo.AddPair(QStringLiteral("id_integracao"), TJSONValue::NumberText(AId_Reclassificacao));
    // A shipping list with several orders gives several header rows with the same document, for
    // example 'ROM15' for number 15. Only the first, with the earliest date, is sent; the item
    // query already sums over all orders of the list.
    Q_Reclassificacao->First();
    TJSONValue dados = DataSetAsJSONObject(Q_Reclassificacao.get());
    // The items go inside the header object, and this must happen before dados is moved into corpo
    // below.
    dados.AddPair(QStringLiteral("itens"), DataSetAsJSONArray(TItemReclassificacao.get()));
    corpo.AddPair(QStringLiteral("dados"), std::move(dados));
    int status = 0;
    // The request always gets the operation "I", whatever AOperacao says. The status code is taken
    // only because the call requires it; the returned text alone decides the result.
    return conexao->RequestJson(kApi, QStringLiteral("I"), servico, AId_Reclassificacao, corpo, status, AOperacao,
                                AJsonRetorno);
  } catch (const std::exception& e) {
    // RequestJson raises a failed exchange again after logging it, and it ends here as text, as do
    // database errors derived from std::exception.
    return QString::fromUtf8(e.what());
  }
}
