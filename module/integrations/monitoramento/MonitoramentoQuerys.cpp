// The queries the trip-monitoring form's operations share.
#include "module/integrations/monitoramento/U_IntegracaoMonitoramentoViagens.h"
#include "module/integrations/monitoramento/Monitoramento_p.h"
#include "platform/data/DBTables.h"

namespace {

// One row of settings per company, read by CODIGO_EMPRESA. ID_EMPRESA_RAVEX is what enviarPedido
// sends as unidadeId, so this query has to be open on the right company before an order goes out.
const char* const kParametros =
    "SELECT P.LAYOUT_INTEGRACAO, P.ID_API_CARGA_PATHFIND, P.ID_API_CARGA_TRAFEGUS, P.CODIGO_PGR_PADRAO, P.ID_API_RAVEX,\n"
    "       P.ID_EMPRESA_RAVEX, P.ID_EMBARCADOR_RAVEX, P.ID_API_APISUL, P.CNPJ_EMBARCADOR_APISULLOG\n"
    "  FROM TAVRO_VEN.PARAMETROS P\n"
    " WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA";

// RECURSO is the API's URL and the resource's path joined with no separator, so the slash between
// them has to be in one of the two columns. Roda later replaces markers inside that text and
// appends a value to it. The pointer is stored as text: the round trip through TO_DATE normalises
// it, and raises an Oracle error when it is not in the DD/MM/YYYY HH24:MI:SS form. A null pointer
// gives a null DATAINICIAL; DATAFINAL is this same time tomorrow.
const char* const kParametrosIntegracao =
    "SELECT A.ID_INTEGRACAO_API, A.NOME INTEGRACAO, TRIM(A.DOMINIO) OPERADOR, TRIM(A.USUARIO) USUARIO,\n"
    "       TRIM(A.SENHA) SENHA, TRIM(A.TOKEN) TOKEN, UPPER(R.NOME_RECURSO) NOME_RECURSO,\n"
    "       A.URL || R.STORED_PROCEDURE RECURSO, R.ID_INTEGRACAO_RECURSO,\n"
    "       TO_CHAR(TO_DATE(R.PONTEIRO_INTEGRACAO, 'DD/MM/YYYY HH24:MI:SS'), 'DD/MM/YYYY HH24:MI:SS') DATAINICIAL,\n"
    "       TO_CHAR(SYSDATE + 1, 'DD/MM/YYYY HH24:MI:SS') DATAFINAL\n"
    "  FROM TAVRO_MAT.INTEGRACAO_RECURSO R, TAVRO_MAT.INTEGRACAO_API A\n"
    " WHERE A.ID_INTEGRACAO_API = R.ID_INTEGRACAO_API\n"
    "   AND UPPER(R.NOME_RECURSO) = UPPER(:NOME_RECURSO)\n"
    "   AND A.ID_INTEGRACAO_API = :ID_INTEGRACAO_API";

// The token's expiry is worked out from the pointer, not stored: Oracle adds days, and 120 / 1440
// of a day is 120 minutes. A pointer at 23:00:00 therefore gives a VALIDADE_TOKEN of 01:00:00 on
// the next day. A null pointer leaves the expiry null, which a reader has to handle apart from an
// expired one.
const char* const kValidaToken =
    "SELECT A.NOME INTEGRACAO, R.NOME_RECURSO, TRIM(A.TOKEN) TOKEN, R.PONTEIRO_INTEGRACAO PONTEIRO,\n"
    "       TO_CHAR(TO_DATE(R.PONTEIRO_INTEGRACAO, 'DD/MM/YYYY HH24:MI:SS') + 120 / 1440, 'DD/MM/YYYY HH24:MI:SS')\n"
    "         VALIDADE_TOKEN,\n"
    "       R.FREQUENCIA\n"
    "  FROM TAVRO_MAT.INTEGRACAO_RECURSO R, TAVRO_MAT.INTEGRACAO_API A\n"
    " WHERE A.ID_INTEGRACAO_API = R.ID_INTEGRACAO_API\n"
    "   AND UPPER(R.NOME_RECURSO) = UPPER(:NOME_RECURSO)\n"
    "   AND A.ID_INTEGRACAO_API = :ID_INTEGRACAO_API";

// One row per order of the load; the vehicle kind in the Trafegus numbering.
const char* const kRomaneio =
    "SELECT NVL(R.ID_VIAGEM_TRAFEGUS, 0) ID_VIAGEM_TRAFEGUS, NVL(P.ROTA_MONITORAMENTO_ID, 0) ROTA_MONITORAMENTO_ID,\n"
    "       LPAD(P.SEQUENCIAL_PEDIDO, 15, '0') SEQUENCIAL_PEDIDO, NVL(R.STATUS_MONITORAMENTO, 0) STATUS_MONITORAMENTO,\n"
    "       R.SEQUENCIAL_ROMANEIO, DECODE(P.ROTA_MONITORAMENTO_ID, NULL, 1, 0) ROTA_MONITORAMENTO_PENDENTE,\n"
    "       R.CODIGO_VEICULO, R.CODIGO_MOTORISTA, REPLACE(E.PLACA, ' ', '') PLACA_VEICULO,\n"
    "       CASE E.TIPO_RODADO\n"
    "         WHEN '00' THEN 1 /* Carreta */\n"
    "         WHEN '03' THEN 2 /* Cavalo */\n"
    "         WHEN '01' THEN 3 /* Truck */\n"
    "         WHEN '04' THEN 5 /* Utilitário de Carga */\n"
    "         WHEN '05' THEN 6 /* Utilitário de Passeio */\n"
    "         WHEN '02' THEN 7 /* Toco */\n"
    "       END TIPO_RODADO,\n"
    "       EM.CPF_CNPJ CPF_CNPJ_MOTORISTA, F.NOME, F.ID_ENTIDADE ID_ENTIDADE_MOTORISTA, F.ID_MOTORISTA_TRAFEGUS,\n"
    "       R.POLYLINE_ROTEIRIZADOR\n"
    "  FROM TAVRO_VEN.ROMANEIO R, TAVRO_VEN.PEDIDO P, TAVRO_RH.FUNCIONARIO F, TAVRO_VEN.ENTIDADE EM,\n"
    "       TAVRO_FRO.EQUIPAMENTO E\n"
    " WHERE R.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
    "   AND R.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO\n"
    "   AND P.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO\n"
    "   AND F.CODIGO_FUNCIONARIO (+) = R.CODIGO_MOTORISTA\n"
    "   AND EM.ID_ENTIDADE (+) = F.ID_ENTIDADE\n"
    "   AND E.ID_EQUIPAMENTO = R.CODIGO_VEICULO\n"
    " ORDER BY P.SEQUENCIAL_PEDIDO";

// The stored Apisul identifier is cut at its first slash: '4567/24' gives NUMEROSMP '4567' and
// ANOSMP '24'. With no slash INSTR returns 0, so NUMEROSMP is null and ANOSMP takes the whole
// text; test NUMEROSMP to learn whether the pair is complete.
const char* const kValidaStatusRomaneio =
    "SELECT NVL(R.STATUS_MONITORAMENTO, 0) STATUS_MONITORAMENTO,\n"
    "       SUBSTR(R.ID_INTEGRACAO_APISUL, 1, INSTR(R.ID_INTEGRACAO_APISUL, '/') - 1) NUMEROSMP,\n"
    "       SUBSTR(R.ID_INTEGRACAO_APISUL, INSTR(R.ID_INTEGRACAO_APISUL, '/') + 1) ANOSMP\n"
    "  FROM TAVRO_VEN.ROMANEIO R\n"
    " WHERE R.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
    "   AND R.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO";

// Returns the orders of the load still lacking a route id, so rows mean pending work. An empty
// result means that no order is pending, which is also what a load without orders gives.
const char* const kValidaRotaIdRomaneio =
    "SELECT P.ROTA_MONITORAMENTO_ID, P.SEQUENCIAL_PEDIDO\n"
    "  FROM TAVRO_VEN.PEDIDO P\n"
    " WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
    "   AND P.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO\n"
    "   AND P.ROTA_MONITORAMENTO_ID IS NULL\n"
    " ORDER BY P.SEQUENCIAL_PEDIDO";

// The GROUP BY has no aggregate and works as a DISTINCT: orders with route and point (7, A), (7,
// A) and (7, B) come back as two rows. Orders with a point but no route are kept, and Oracle sorts
// their null route last.
const char* const kValidaRotaMonitoramentoPOI =
    "SELECT P.ROTA_MONITORAMENTO_ID, P.ROTA_MONITORAMENTO_POI\n"
    "  FROM TAVRO_VEN.PEDIDO P\n"
    " WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
    "   AND P.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO\n"
    "   AND P.ROTA_MONITORAMENTO_POI IS NOT NULL\n"
    " GROUP BY P.ROTA_MONITORAMENTO_POI, P.ROTA_MONITORAMENTO_ID\n"
    " ORDER BY P.ROTA_MONITORAMENTO_ID, P.ROTA_MONITORAMENTO_POI";

// The outer joins keep the load's row when the carrier, the driver or a helper is missing, and E1
// and E2 hang on A1 and A2, so a missing helper also leaves the tax number null. POSSUI_ENTREGADOR
// looks at the codes on the load, not at the joined employees: a code without a matching employee
// still gives 1, with null names.
const char* const kBuscaAjudanteRomaneio =
    "SELECT T.RAZAO_SOCIAL, M.NOME MOTORISTA_NOME, A1.ID_ENTIDADE ID_ENTIDADE_ENTREGADOR,\n"
    "       E1.CPF_CNPJ CPF_CNPJ_ENTREGADOR, A1.NOME ENTREGADOR_NOME, A2.ID_ENTIDADE ID_ENTIDADE_ENTREGADOR2,\n"
    "       E2.CPF_CNPJ CPF_CNPJ_ENTREGADOR2, A2.NOME ENTREGADOR_NOME2,\n"
    "       SUBSTR(TAVRO_FRO.DESCRICAO_EQUIPAMENTO(R.CODIGO_VEICULO), 1, 100) VEICULO_DESCRICAO,\n"
    "       CASE WHEN R.CODIGO_ENTREGADOR IS NULL AND R.CODIGO_ENTREGADOR2 IS NULL THEN 0 ELSE 1 END POSSUI_ENTREGADOR\n"
    "  FROM TAVRO_VEN.ROMANEIO R, TAVRO_VEN.TRANSPORTADORA T, TAVRO_RH.FUNCIONARIO M, TAVRO_RH.FUNCIONARIO A1,\n"
    "       TAVRO_VEN.ENTIDADE E1, TAVRO_RH.FUNCIONARIO A2, TAVRO_VEN.ENTIDADE E2\n"
    " WHERE R.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
    "   AND R.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO\n"
    "   AND T.SEQUENCIAL_TRANSPORTADORA (+) = R.SEQUENCIAL_TRANSPORTADORA\n"
    "   AND M.CODIGO_FUNCIONARIO (+) = R.CODIGO_MOTORISTA\n"
    "   AND A1.CODIGO_FUNCIONARIO (+) = R.CODIGO_ENTREGADOR\n"
    "   AND E1.ID_ENTIDADE (+) = A1.ID_ENTIDADE\n"
    "   AND A2.CODIGO_FUNCIONARIO (+) = R.CODIGO_ENTREGADOR2\n"
    "   AND E2.ID_ENTIDADE (+) = A2.ID_ENTIDADE";

// The trip type is 1 when no invoice goes to a state other than its own, else 2.
const char* const kInserirViagemTrafegus =
    "SELECT R.SEQUENCIAL_ROMANEIO VIAG_CODIGO_EXTERNO,\n"
    "       CASE WHEN SUM(CASE WHEN NS.UF_DEST <> NS.UF THEN 1 ELSE 0 END) = 0 THEN '1' ELSE '2' END\n"
    "         VIAG_TTRA_CODIGO,\n"
    "       P.CODIGO_PGR_PADRAO VIAG_PGPG_CODIGO, ET.CPF_CNPJ DOCUMENTO_TRANSPORTADOR, T.RAZAO_SOCIAL, T.ID_ENTIDADE,\n"
    "       ROUND(SUM(NS.VALOR_TOTAL), 2) VIAG_VALOR_CARGA, P.CNPJ_EMBARCADOR_TRAFEGUS CNPJ_EMBA\n"
    "  FROM TAVRO_VEN.ROMANEIO R, TAVRO_MAT.NOTA_SAIDA NS, TAVRO_VEN.PARAMETROS P, TAVRO_VEN.TRANSPORTADORA T,\n"
    "       TAVRO_VEN.ENTIDADE ET\n"
    " WHERE R.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
    "   AND R.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO\n"
    "   AND NVL(R.SITUACAO, 'A') <> 'C'\n"
    "   AND NS.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO\n"
    "   AND P.CODIGO_EMPRESA = R.CODIGO_EMPRESA\n"
    "   AND T.SEQUENCIAL_TRANSPORTADORA (+) = R.SEQUENCIAL_TRANSPORTADORA\n"
    "   AND ET.ID_ENTIDADE (+) = T.ID_ENTIDADE\n"
    " GROUP BY R.SEQUENCIAL_ROMANEIO, P.CODIGO_PGR_PADRAO, ET.CPF_CNPJ, T.RAZAO_SOCIAL, T.ID_ENTIDADE,\n"
    "          P.CNPJ_EMBARCADOR_TRAFEGUS";

// Brings the Ravex ids of the customer and of its type together, where a null id means that
// nothing has been stored for that record yet. The outer join keeps a customer without a type.
// DESCRICAO_TIPO_CLIENTE is the name enviarGrupoReferencia sends.
const char* const kValidaClienteRavex =
    "SELECT C.CODIGO_CLIENTE, C.SEQUENCIAL_TIPO_CLIENTE, C.ID_INTEGRACAO_RAVEX CLIENTE_INTEGRACAO_RAVEX,\n"
    "       T.ID_INTEGRACAO_RAVEX TIPO_CLIENTE_INTEGRACAO_RAVEX, T.DESCRICAO DESCRICAO_TIPO_CLIENTE\n"
    "  FROM TAVRO_FIN.CLIENTE C, TAVRO_FIN.TIPO_CLIENTE T\n"
    " WHERE C.CODIGO_CLIENTE = :CODIGO_CLIENTE\n"
    "   AND T.SEQUENCIAL_TIPO_CLIENTE (+) = C.SEQUENCIAL_TIPO_CLIENTE";

// Builds a closed dataset owned by the caller, who still has to set the parameters and open it. A
// null sql leaves the text unset, to be filled in before opening. The name is plain Latin-1, but
// the SQL is read as UTF-8 since kRomaneio holds accented letters.
std::unique_ptr<TQuery> Query(const char* nome, const char* sql) {
  auto q = std::make_unique<TQuery>();
  q->SetName(QString::fromLatin1(nome));
  q->SetDatabaseName(QStringLiteral("Data_Base"));
  if (sql) q->SQL().SetText(QString::fromUtf8(sql));
  return q;
}

}  // namespace

// Creates the datasets without opening them, so it has to run before the methods that dereference
// the Q_ members. The names given here match the members' names; keep the two in step when adding
// one.
void TF_IntegracaoMonitoramentoViagens::CriaQuerys() {
  Q_Parametros = Query("Q_Parametros", kParametros);
  Q_ParametrosIntegracao = Query("Q_ParametrosIntegracao", kParametrosIntegracao);
  Q_ValidaToken = Query("Q_ValidaToken", kValidaToken);
  Q_Romaneio = Query("Q_Romaneio", kRomaneio);
  // With cached updates, edits to this dataset's rows stay in memory until they are applied,
  // instead of going to the database at each post. Code that edits Q_Romaneio must not expect
  // other queries to see the change before then.
  Q_Romaneio->SetCachedUpdates(true);
  Q_ValidaStatusRomaneio = Query("Q_ValidaStatusRomaneio", kValidaStatusRomaneio);
  Q_ValidaRotaIdRomaneio = Query("Q_ValidaRotaIdRomaneio", kValidaRotaIdRomaneio);
  Q_ValidaRotaMonitoramentoPOI = Query("Q_ValidaRotaMonitoramentoPOI", kValidaRotaMonitoramentoPOI);
  Q_BuscaAjudanteRomaneio = Query("Q_BuscaAjudanteRomaneio", kBuscaAjudanteRomaneio);
  Q_InserirViagemTrafegus = Query("Q_InserirViagemTrafegus", kInserirViagemTrafegus);
  Q_Pedido = Query("Q_Pedido", monitoramento::kPedidoRavex);
  Q_ValidaClienteRavex = Query("Q_ValidaClienteRavex", kValidaClienteRavex);
  Q_ViagemFaturada = Query("Q_ViagemFaturada", monitoramento::kViagemFaturada);
  Q_Entregas = Query("Q_Entregas", monitoramento::kEntregas);
  Q_NotasFiscais = Query("Q_NotasFiscais", monitoramento::kNotasFiscais);
  Q_ItensNotasFiscais = Query("Q_ItensNotasFiscais", monitoramento::kItensNotasFiscais);
  Q_ItemPedido = Query("Q_ItemPedido", monitoramento::kItemPedido);
  Q_PedidoIntegracao = Query("Q_PedidoIntegracao", monitoramento::kPedidoIntegracao);
  // The pointer from constData() lives as long as the temporary QByteArray, which is until the end
  // of this statement. That suffices because Query turns it into a QString during the call;
  // keeping the pointer for later would leave it dangling.
  Q_Peso = Query("Q_Peso", monitoramento::SqlPeso(true).toUtf8().constData());
  // The false variant has no TOTAL row, but adds prices and repeats the order's grand total on its
  // rows.
  Q_Peso_Alt = Query("Q_Peso_Alt", monitoramento::SqlPeso(false).toUtf8().constData());
  Q_TipoVeiculo = Query("Q_TipoVeiculo", monitoramento::kTipoVeiculo);
  Q_Veiculo = Query("Q_Veiculo", monitoramento::kVeiculo);
  CriaQuerysSmp();
}
