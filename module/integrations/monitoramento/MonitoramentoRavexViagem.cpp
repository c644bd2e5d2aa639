// The Ravex trip, its deliveries and invoices with their items: each sent once, the platform's
// id stored on its row so that a later run skips it.
#include "module/framework/U_TAVRO.h"
#include "module/integrations/monitoramento/Monitoramento_p.h"
#include "module/integrations/monitoramento/U_IntegracaoMonitoramentoViagens.h"
#include "platform/data/DBTables.h"
#include "platform/net/Json.h"
#include "platform/rtl/DateTime.h"

using monitoramento::MensagemDe;
using monitoramento::Num;
using net::TJSONValue;

namespace monitoramento {

// A cancelled load ("C"), a transhipment or a returned invoice gives no trip row.
const char* const kViagemFaturada =
    "SELECT R.SEQUENCIAL_ROMANEIO IDENTIFICADOR, R.DATA_SAIDA ESTIMATIVAINICIO, R.DATA_SAIDA + 1 ESTIMATIVAFIM,\n"
    "       0 TEMPERATURAMINIMA, 0 TEMPERATURAMAXIMA, 'DIS' TIPO,\n"
    "       (SELECT SUM(NS.PESO_BRUTO) FROM TAVRO_MAT.NOTA_SAIDA NS WHERE NS.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO)\n"
    "         PESOBRUTOTOTAL,\n"
    "       (SELECT SUM(NS.PESO_LIQUIDO) FROM TAVRO_MAT.NOTA_SAIDA NS WHERE NS.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO)\n"
    "         PESOLIQUIDOTOTAL,\n"
    "       (SELECT SUM(NS.VALOR_TOTAL) FROM TAVRO_MAT.NOTA_SAIDA NS WHERE NS.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO) VALOR,\n"
    "       (SELECT SUM(NS.QUANTIDADE_VOLUMES) FROM TAVRO_MAT.NOTA_SAIDA NS WHERE NS.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO)\n"
    "         QUANTIDADECAIXAS,\n"
    "       R.KM_FINAL KMESTIMADO, 0 POSSUEMORDEMESPECIAL, 0 DIVISAOEMPRESARIAL, 0 ORIGEMID, 0 DESTINOID, 0 TABELAFRETEID,\n"
    "       0 MOTORISTAID, 0 VIAGEMPLANEJADAID, 0 PROJETOID, P.ID_EMBARCADOR_RAVEX, P.ID_EMPRESA_RAVEX UNIDADEID,\n"
    "       PR.ID_INTEGRACAO_RAVEX COOPERATIVAID, PR.ID_INTEGRACAO_RAVEX TRANSPORTADORAID, E.ID_INTEGRACAO_RAVEX VEICULOID,\n"
    "       NVL(R.ID_VIAGEM_MONITORAMENTO, 0) ID_MONITORAMENTO\n"
    "  FROM TAVRO_VEN.ROMANEIO R, TAVRO_FRO.EQUIPAMENTO E, TAVRO_FRO.PROPRIETARIO PR, TAVRO_FIS.EMPRESA EMP,\n"
    "       TAVRO_VEN.PARAMETROS P, TAVRO.CONFIG_TAVRO CT\n"
    " WHERE R.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO\n"
    "   AND (R.CODIGO_EMPRESA = :CODIGO_EMPRESA OR :CODIGO_EMPRESA = 0)\n"
    "   AND NVL(R.SITUACAO, 'A') <> 'C'\n"
    "   AND NVL(R.TRANSBORDO_CARGA, 0) = 0\n"
    "   AND NOT EXISTS (SELECT 1\n"
    "                     FROM TAVRO_MAT.NOTA_SAIDA NS, TAVRO_MAT.NOTA_DEVOLUCAO D\n"
    "                    WHERE NS.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO\n"
    "                      AND D.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA)\n"
    "   AND E.ID_EQUIPAMENTO (+) = R.CODIGO_VEICULO\n"
    "   AND PR.CODIGO_PROPRIETARIO (+) = E.CODIGO_PROPRIETARIO\n"
    "   AND EMP.CODIGO_EMPRESA = R.CODIGO_EMPRESA\n"
    "   AND P.CODIGO_EMPRESA (+) = R.CODIGO_EMPRESA";

// One delivery per order, numbered from the order loaded last.
const char* const kEntregas =
    "SELECT ROW_NUMBER() OVER (ORDER BY P.ORDEM_CARREGAMENTO DESC, P.SEQUENCIAL_PEDIDO) SEQUENCIA,\n"
    "       1 QUANTIDADEESTIMADANOTASFISCAIS,\n"
    "       NVL(L.LATITUDE, C.LATITUDE) LATITUDE, NVL(L.LONGITUDE, C.LONGITUDE) LONGITUDE,\n"
    "       (SELECT SUM(NS.PESO_BRUTO) FROM TAVRO_MAT.NOTA_SAIDA NS WHERE NS.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO) PESO_BRUTO,\n"
    "       (SELECT SUM(NS.PESO_LIQUIDO) FROM TAVRO_MAT.NOTA_SAIDA NS WHERE NS.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO) PESO_LIQUIDO,\n"
    "       0 CUBAGEM, T.DESCRICAO TIPOCLIENTE,\n"
    "       DECODE(P.ID_LOCAL_ENTREGA, NULL, CC.DESCRICAO || '/' || CC.UF, CL.DESCRICAO || '/' || CL.UF) CIDADE,\n"
    "       DECODE(P.ID_LOCAL_ENTREGA, NULL, C.BAIRRO, L.BAIRRO) BAIRRO,\n"
    "       C.ID_INTEGRACAO_RAVEX PONTOREFERENCIAID, P.SEQUENCIAL_PEDIDO, P.ID_ENTREGA_MONITORAMENTO\n"
    "  FROM TAVRO_VEN.PEDIDO P, TAVRO_FIN.CLIENTE C, TAVRO_FIN.TIPO_CLIENTE T, TAVRO_FIN.CIDADE CC,\n"
    "       TAVRO_FIN.LOCAL_ENTREGA L, TAVRO_FIN.CIDADE CL\n"
    " WHERE P.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO\n"
    "   AND (P.CODIGO_EMPRESA = :CODIGO_EMPRESA OR :CODIGO_EMPRESA = 0)\n"
    "   AND NVL(P.SITUACAO, 'A') <> 'C'\n"
    "   AND C.CODIGO_CLIENTE = P.CODIGO_CLIENTE\n"
    "   AND T.SEQUENCIAL_TIPO_CLIENTE (+) = C.SEQUENCIAL_TIPO_CLIENTE\n"
    "   AND CC.ID_CIDADE (+) = C.ID_CIDADE\n"
    "   AND L.ID_LOCAL_ENTREGA (+) = P.ID_LOCAL_ENTREGA\n"
    "   AND CL.ID_CIDADE (+) = L.ID_CIDADE\n"
    " ORDER BY P.ORDEM_CARREGAMENTO DESC, P.SEQUENCIAL_PEDIDO";

// Every authorised NF-e of the load with the authorised CT-e that covers its invoice, if any.
const char* const kNotasFiscais =
    "SELECT 1 SEQUENCIA, 'E' TIPOOCORRENCIA, N.NUMERO_DOCUMENTO NUMERO, N.SERIE,\n"
    "       SUM(NS.PESO_BRUTO) PESOBRUTO, SUM(NS.PESO_LIQUIDO) PESOLIQUIDO, SUM(NS.VALOR_TOTAL) VALOR,\n"
    "       SUM(NS.QUANTIDADE_VOLUMES) QUANTIDADECAIXAS, CT.NUMERO_DOCUMENTO NUMEROCTE, CT.DATA_EMISSAO DATAEMISSAOCTE,\n"
    "       NVL(CT.VALOR_TOTAL_CARGA, 0) VALORCTE, PA.ID_EMBARCADOR_RAVEX REMETENDEID,\n"
    "       SUM(NS.QUANTIDADE_VOLUMES) QUANTIDADEESTIMADAITENS, R.ID_VIAGEM_MONITORAMENTO,\n"
    "       MIN(NS.SEQUENCIAL_NOTA_SAIDA) SEQUENCIAL_NOTA_SAIDA, P.ID_ENTREGA_MONITORAMENTO NUMEROPEDIDO,\n"
    "       N.ID_INTEGRACAO_MONITORAMENTO ID_MONITORAMENTO_NOTA, N.ID_NOTA_FISCAL\n"
    "  FROM TAVRO_VEN.ROMANEIO R, TAVRO_MAT.NOTA_SAIDA NS, TAVRO_NFE.NOTA_FISCAL N, TAVRO_VEN.PEDIDO P,\n"
    "       TAVRO_VEN.PARAMETROS PA,\n"
    "       (SELECT VP.SEQUENCIAL_NOTA_SAIDA, C.NUMERO_DOCUMENTO, C.DATA_EMISSAO, C.VALOR_TOTAL_CARGA\n"
    "          FROM TAVRO_FIS.CTE_VIAGEM_PEDIDO VP, TAVRO_FIS.CTE C\n"
    "         WHERE C.ID_CTE = VP.ID_CTE\n"
    "           AND C.SITUACAO = 'A') CT\n"
    " WHERE R.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO\n"
    "   AND (R.CODIGO_EMPRESA = :CODIGO_EMPRESA OR :CODIGO_EMPRESA = 0)\n"
    "   AND NVL(R.SITUACAO, 'A') <> 'C'\n"
    "   AND NS.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO\n"
    "   AND N.ID_NOTA_FISCAL = NS.ID_NOTA_FISCAL\n"
    "   AND N.SITUACAO = 'A'\n"
    "   AND P.SEQUENCIAL_PEDIDO (+) = NS.SEQUENCIAL_PEDIDO\n"
    "   AND PA.CODIGO_EMPRESA (+) = R.CODIGO_EMPRESA\n"
    "   AND CT.SEQUENCIAL_NOTA_SAIDA (+) = NS.SEQUENCIAL_NOTA_SAIDA\n"
    " GROUP BY N.NUMERO_DOCUMENTO, N.SERIE, CT.NUMERO_DOCUMENTO, CT.DATA_EMISSAO, CT.VALOR_TOTAL_CARGA,\n"
    "          PA.ID_EMBARCADOR_RAVEX, R.ID_VIAGEM_MONITORAMENTO, P.ID_ENTREGA_MONITORAMENTO,\n"
    "          N.ID_INTEGRACAO_MONITORAMENTO, N.ID_NOTA_FISCAL\n"
    " ORDER BY N.ID_NOTA_FISCAL";

// Items in kilograms weigh their quantity; the others their quantity times the product's weight.
const char* const kItensNotasFiscais =
    "SELECT ROW_NUMBER() OVER (ORDER BY NS.SEQUENCIAL_NOTA_SAIDA, I.ID_ITEM_NOTA) SEQUENCIA,\n"
    "       ROW_NUMBER() OVER (ORDER BY NS.SEQUENCIAL_NOTA_SAIDA, I.ID_ITEM_NOTA) PRIORIDADE,\n"
    "       I.CODIGO_PRODUTO REFERENCIAITEM, I.DESCRICAO DESCRICAOITEM, I.UNIDADE_MEDIDA UNIDADE,\n"
    "       I.VALOR_UNITARIO VALORUNITARIO, I.QUANTIDADE_VOLUMES QUANTIDADE,\n"
    "       DECODE(UPPER(I.UNIDADE_MEDIDA), 'KG', I.QUANTIDADE, I.QUANTIDADE * NVL(PR.PESO_BRUTO, 0)) PESOBRUTO,\n"
    "       DECODE(UPPER(I.UNIDADE_MEDIDA), 'KG', I.QUANTIDADE, I.QUANTIDADE * NVL(PR.PESO_BRUTO, 0)) PESOLIQUIDO,\n"
    "       I.ID_ITEM_NOTA, I.ID_INTEGRACAO_MONITORAMENTO, I.ID_NOTA_FISCAL, PR.ID_INTEGRACAO_RAVEX PRODUTOID\n"
    "  FROM TAVRO_VEN.ROMANEIO R, TAVRO_MAT.NOTA_SAIDA NS, TAVRO_NFE.ITEM_NOTA I, TAVRO_VEN.PRODUTO PR\n"
    " WHERE R.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO\n"
    "   AND (R.CODIGO_EMPRESA = :CODIGO_EMPRESA OR :CODIGO_EMPRESA = 0)\n"
    "   AND NVL(R.SITUACAO, 'A') <> 'C'\n"
    "   AND NS.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO\n"
    "   AND NS.ID_NOTA_FISCAL = :ID_NOTA_FISCAL\n"
    "   AND I.ID_NOTA_FISCAL = NS.ID_NOTA_FISCAL\n"
    "   AND PR.SEQUENCIAL_PRODUTO (+) = I.SEQUENCIAL_PRODUTO\n"
    " ORDER BY NS.SEQUENCIAL_NOTA_SAIDA, I.ID_ITEM_NOTA";

// The request and its answer's test; `resposta` is the answer text (or the transport's message).
Resposta ExecutaRavex(TF_IntegracaoMonitoramentoViagens& f, net::TRESTRequestMethod metodo, const QString& endereco,
                      const QString& corpo, QString& resposta) {
  // Three outcomes. Sucesso and Recusa both mean that Execute returned and Ravex answered; Falha
  // means that something in the block threw. The callers treat a refusal and a failure
  // differently, so an exception must be turned into Falha here and not passed up to them.
  try {
    f.PreparaRequisicao(endereco, false);
    f.restRequest.Method = metodo;
    f.restRequest.SetBody(corpo, QStringLiteral("application/json"));
    f.restRequest.Execute();
    // Copied before the test, so that a refusal also hands its text to the caller, which shows it
    // to the user or puts it in its failure message.
    resposta = f.restResponse.Content;
    f.vStatusCode = f.restResponse.StatusCode;
    // Both conditions are needed: status 200 with "success" false is a refusal, and so is a 201
    // even with "success" true. The JSON is read only after the status has passed, and the flag is
    // compared as text.
    return f.restResponse.StatusCode == 200 && f.getCamposJsonString(resposta, QStringLiteral("success")) == QLatin1String("true")
               ? Resposta::Sucesso
               : Resposta::Recusa;
  } catch (const std::exception& e) {
    // The server's own words say more than the exception, so they win when there is a body; the
    // exception's message serves only when the content is empty.
    resposta = f.restResponse.Content.isEmpty() ? MensagemDe(e) : f.restResponse.Content;
    return Resposta::Falha;
  }
}

}  // namespace monitoramento

namespace {

// Ends the failure line of the two localizar methods; the enviar methods end theirs with the next
// constant. The line is built as falha + answer + this text, hence the leading comma.
const QString kConsoleRavexViagem = QStringLiteral(", verifique no console de integração");
const QString kVeriqueRavexViagem = QStringLiteral(", verique no console de integração");

// Reads the query's current row, so whoever calls it must already have the cursor on the right
// trip, delivery, invoice or item.
QString CampoRavexViagem(const TQuery& q, const char* nome) { return q.FieldByName(QString::fromLatin1(nome))->AsString(); }
// A decimal column with a point.
TJSONValue PontoRavexViagem(const TQuery& q, const char* nome) {
  // The number leaves as a JSON string, in quotes, and not as a JSON number.
  return TJSONValue::String(monitoramento::Decimal(CampoRavexViagem(q, nome)));
}
// Numeric columns go through here too and leave as quoted text: a SEQUENCIA of 1 is sent as "1".
TJSONValue TextoRavexViagem(const TQuery& q, const char* nome) { return TJSONValue::String(CampoRavexViagem(q, nome)); }

using monitoramento::Iso8601;
// Ravex takes the true instant in UTC.
QString Iso(TDateTime t) { return monitoramento::Iso8601Utc(t); }

// The statements passed here name their parameters :VALOR, the id that Ravex answered, and :CHAVE,
// the key of the row that gets it. A new statement has to use the same two names in the same
// roles.
void GravaRavexViagem(const char* sql, const QString& valor, double chave) { monitoramento::GravaCodigo(QString::fromLatin1(sql), valor, chave); }

// One Ravex call within the frame: how it differs from the others.
struct ChamadaRavex {
  QString linha;              // progress line before the checks, empty: none
  bool abortaVerificacao;     // the checks end with a silent abort (else False with vErro)
  net::TRESTRequestMethod metodo;
  // Empty when the struct is built: the callers fill it only after Verifica has let them through.
  QString endereco;           // the resource's address, placeholders filled
  // Kept as text because it is used twice: it is sent, and then the same text goes to the
  // integration log on success or to vJsonEnvio on failure.
  QString corpo;
  QString falha;              // red text before the answer
  QString fimFalha;
  bool erroNaFalha;           // a failure sets vErro
};

using monitoramento::Resposta;

// Uses only the method, address and body of the call; the texts and the abort switch are for
// Verifica and for the callers' own endings.
Resposta ExecutaRavexViagem(TF_IntegracaoMonitoramentoViagens& f, const ChamadaRavex& c, QString& resposta) {
  return monitoramento::ExecutaRavex(f, c.metodo, c.endereco, c.corpo, resposta);
}

// Runs VerificaRecurso before a call and decides how a failed check ends: by an exception when
// abortaVerificacao is set, otherwise by vErro and false. Callers of the second kind must test the
// result and return at once; those of the first kind may ignore it, since false never reaches
// them.
bool Verifica(TF_IntegracaoMonitoramentoViagens& f, double AIdAPI, const QString& ARecurso, const QString& AFalha,
              const ChamadaRavex& c) {
  if (f.VerificaRecurso(AIdAPI, ARecurso, AFalha, c.linha)) return true;
  // Abort raises EAbort, so nothing below it runs. From an item's checks it travels up to the
  // catch in enviarNotasFiscais, which knows this type and shows no message of its own for it.
  if (c.abortaVerificacao) Abort();
  f.vErro = true;
  return false;
}

// Builds the address from the RECURSO template on the current row of Q_ParametrosIntegracao. With
// a template such as a/:id_viagem_monitoramento/b and the id 812 the result is a/812/b. A marker
// that the template lacks is passed over without an error.
QString EnderecoRavexViagem(const TF_IntegracaoMonitoramentoViagens& f, std::initializer_list<std::pair<const char*, QString>> marcadores,
                 const QString& sufixo = {}) {
  QString e = f.Q_ParametrosIntegracao->FieldByName(QStringLiteral("RECURSO"))->AsString();
  // The markers are replaced one after another in the same string, so one that is the beginning of
  // a later one would eat part of it. The four in use do not overlap in this way; keep that when
  // adding another.
  for (const auto& [m, v] : marcadores) e.replace(QString::fromLatin1(m), monitoramento::Codifica(v));
  // The suffix is joined without a separator, so a template used with one must itself end in the
  // slash or equals sign it needs.
  return e + monitoramento::Codifica(sufixo);
}

}  // namespace

// Asks Ravex for the trip by the load's number, put at the end of the address. True means that the
// question was answered, whether the trip was found or not; false means that the checks or the
// call itself failed, and then vErro is set as well.
bool TF_IntegracaoMonitoramentoViagens::localizarViagemFaturadaIdentificador(double AIdAPI, const QString& ARecurso) {
  ChamadaRavex c{QStringLiteral("Localizando Viagem Faturada"), false, net::rmGET, {}, QStringLiteral("{}"),
                 QStringLiteral("Atenção! Falha no Localiza Viagem Faturada - "), kConsoleRavexViagem, true};
  if (!Verifica(*this, AIdAPI, ARecurso, QStringLiteral("localizarViagemFaturadaIdentificador"), c)) return false;
  // Without a trip row the identifier is left empty, so no column is read from an empty query.
  const QString identificador = Q_ViagemFaturada->IsEmpty() ? QString() : CampoRavexViagem(*Q_ViagemFaturada, "IDENTIFICADOR");
  c.endereco = EnderecoRavexViagem(*this, {}, identificador);
  QString resposta;
  switch (ExecutaRavexViagem(*this, c, resposta)) {
    case Resposta::Sucesso:
      exibirLog(QStringLiteral("Viagem Faturada encontrada"), clGreen);
      GravarLogIntegracao(ARecurso, 0, QStringLiteral("Localiza Viagem Faturada"), resposta, c.corpo, identificador, vStatusCode, AIdAPI);
      return true;
    case Resposta::Recusa:
      // Not finding the trip is a normal answer: it is shown in the highlight colour, leaves vErro
      // alone and writes nothing to the integration log.
      exibirLog(QStringLiteral("Viagem Faturada não encontrada"), clHighlight);
      return true;
    case Resposta::Falha: break;
  }
  // Only a failed call gets here. The three fields keep the name of the call, a label and the body
  // on the object after the return, so that the caller can still tell what was pending.
  vRecurso = QStringLiteral("localizarViagemFaturadaIdentificador");
  vIdentificador = QStringLiteral("Localiza Viagem Faturada Pendente");
  vJsonEnvio = c.corpo;
  exibirLog(c.falha + resposta + c.fimFalha, clRed);
  vErro = true;
  return false;
}

// Creates the trip at Ravex and stores the id from the answer on the ROMANEIO row. It does not
// test for an empty query, so Q_ViagemFaturada must stand on a trip row, and that row must be the
// load of vSequencialRomaneio, because the body comes from the one and the update goes by the
// other.
bool TF_IntegracaoMonitoramentoViagens::enviarViagemFaturada(double AIdAPI, const QString& ARecurso) {
  ChamadaRavex c{QStringLiteral("Enviando Viagem Faturada"), false, net::rmPOST, {}, {},
                 QStringLiteral("Atenção! Falha no Envio de Viagem Faturada - "), kVeriqueRavexViagem, true};
  if (!Verifica(*this, AIdAPI, ARecurso, QStringLiteral("enviarViagemFaturada"), c)) return false;
  const TQuery& v = *Q_ViagemFaturada;
  // The server's clock is read once, so that start and end are exactly one day apart: TDateTime
  // counts in days, and + 1.0 turns 14:00 today into 14:00 tomorrow. The window therefore starts
  // at the moment of sending and not at the load's DATA_SAIDA, which the query offers as
  // ESTIMATIVAINICIO.
  const TDateTime agora = DataServidor();
  TJSONValue o = TJSONValue::Object();
  o.AddPair(QStringLiteral("identificador"), TextoRavexViagem(v, "IDENTIFICADOR"));
  o.AddPair(QStringLiteral("estimativaInicio"), TJSONValue::String(Iso(agora)));
  o.AddPair(QStringLiteral("estimativaFim"), TJSONValue::String(Iso(agora + 1.0)));
  o.AddPair(QStringLiteral("temperaturaMinima"), TextoRavexViagem(v, "TEMPERATURAMINIMA"));
  o.AddPair(QStringLiteral("temperaturaMaxima"), TextoRavexViagem(v, "TEMPERATURAMAXIMA"));
  // Fields with no source in the query are sent as empty text here, while the delivery and the
  // invoice send null for theirs.
  o.AddPair(QStringLiteral("produto"), TJSONValue::String({}));
  o.AddPair(QStringLiteral("observacoes"), TJSONValue::String({}));
  o.AddPair(QStringLiteral("tipo"), TextoRavexViagem(v, "TIPO"));
  o.AddPair(QStringLiteral("pesoBrutoTotal"), PontoRavexViagem(v, "PESOBRUTOTOTAL"));
  o.AddPair(QStringLiteral("pesoLiquidoTotal"), PontoRavexViagem(v, "PESOLIQUIDOTOTAL"));
  o.AddPair(QStringLiteral("valor"), PontoRavexViagem(v, "VALOR"));
  o.AddPair(QStringLiteral("numeroOrdemCarregamento"), TJSONValue::String({}));
  o.AddPair(QStringLiteral("kmEstimado"), TextoRavexViagem(v, "KMESTIMADO"));
  o.AddPair(QStringLiteral("quantidadeCaixas"), TextoRavexViagem(v, "QUANTIDADECAIXAS"));
  o.AddPair(QStringLiteral("possuiOrdemEspecial"), TJSONValue::Bool(false));
  o.AddPair(QStringLiteral("divisaoEmpresarial"), TextoRavexViagem(v, "DIVISAOEMPRESARIAL"));
  o.AddPair(QStringLiteral("computarIndicador"), TJSONValue::Bool(true));
  // The JSON name serves as the column name too: origemId reads ORIGEMID, which relies on a field
  // lookup that ignores case. kViagemFaturada gives 0 for these four.
  for (const char* n : {"origemId", "destinoId", "tabelaFreteId", "motoristaId"}) o.AddPair(QString::fromLatin1(n), TextoRavexViagem(v, n));
  // Outside the loops because its column is not named like the JSON field.
  o.AddPair(QStringLiteral("embarcadorId"), TextoRavexViagem(v, "ID_EMBARCADOR_RAVEX"));
  // cooperativaId and transportadoraId carry the same value, the Ravex id of the vehicle's owner.
  // The vehicle and its owner are outer joined in kViagemFaturada, so a load without a registered
  // vehicle still gives a row, with these ids null.
  for (const char* n : {"unidadeId", "cooperativaId", "transportadoraId", "veiculoId", "viagemPlanejadaId", "projetoId"})
    o.AddPair(QString::fromLatin1(n), TextoRavexViagem(v, n));
  c.corpo = o.ToJSON();
  c.endereco = EnderecoRavexViagem(*this, {});
  QString resposta;
  const Resposta r = ExecutaRavexViagem(*this, c, resposta);
  if (r == Resposta::Sucesso) {
    // By now Ravex has accepted the trip. If storing the id or logging throws, the exception's
    // text replaces the answer in resposta and control falls to the failure ending below, so false
    // does not prove that Ravex has no such trip.
    try {
      // The new id is the value of "data" in the answer: {"success": true, "data": 812} puts 812
      // in ID_VIAGEM_MONITORAMENTO.
      GravaRavexViagem("UPDATE TAVRO_VEN.ROMANEIO SET ID_VIAGEM_MONITORAMENTO = :VALOR WHERE SEQUENCIAL_ROMANEIO = :CHAVE",
            getCamposJsonString(resposta, QStringLiteral("data")), vSequencialRomaneio);
      exibirLog(QStringLiteral("Viagem Faturada enviada com sucesso"), clGreen);
      GravarLogIntegracao(ARecurso, 0, QStringLiteral("Confirmação de Envio de Viagem Faturada Concluído"), resposta, c.corpo, {},
                          vStatusCode, AIdAPI);
      return true;
    } catch (const std::exception& e) {
      resposta = MensagemDe(e);
    }
  } else if (r == Resposta::Recusa) {
    // A refusal shows Ravex's answer as it came and returns early, so vRecurso, vIdentificador and
    // vJsonEnvio keep their earlier values.
    exibirLog(resposta, clRed);
    vErro = true;
    return false;
  }
  // Reached in two ways: the call threw, or it succeeded and the work after it threw. resposta
  // holds the matching text in both cases.
  vRecurso = QStringLiteral("enviarViagemFaturada");
  vIdentificador = QStringLiteral("Envio de Viagem Faturada Pendente");
  vJsonEnvio = c.corpo;
  exibirLog(c.falha + resposta + c.fimFalha, clRed);
  vErro = true;
  return false;
}

// Asks whether the trip already has a delivery for the customer on the current row of Q_Entregas.
// As with the trip, found and not found both return true, and only failed checks or a failed call
// give false.
bool TF_IntegracaoMonitoramentoViagens::localizarEntrega(double AIdAPI, const QString& ARecurso) {
  ChamadaRavex c{{}, false, net::rmGET, {}, QStringLiteral("{}"), QStringLiteral("Atenção! Falha no Localiza Entrega - "), kConsoleRavexViagem, true};
  if (!Verifica(*this, AIdAPI, ARecurso, QStringLiteral("localizarEntrega"), c)) return false;
  // The trip's id is read from the open query, while enviarViagemFaturada writes it to the table;
  // the query must be opened again in between, or it still gives the 0 that kViagemFaturada puts
  // in place of a missing id. The second marker speaks of an order but receives PONTOREFERENCIAID,
  // the customer's Ravex id.
  c.endereco = EnderecoRavexViagem(*this, {{":id_viagem_monitoramento", CampoRavexViagem(*Q_ViagemFaturada, "ID_MONITORAMENTO")},
                                {":id_integracao_ravex_pedido", CampoRavexViagem(*Q_Entregas, "PONTOREFERENCIAID")}});
  QString resposta;
  switch (ExecutaRavexViagem(*this, c, resposta)) {
    case Resposta::Sucesso:
      exibirLog(QStringLiteral("Entrega encontrada"), clGreen);
      GravarLogIntegracao(ARecurso, 0, QStringLiteral("Localiza Entrega"), resposta, c.corpo,
                          Q_ViagemFaturada->IsEmpty() ? QString() : CampoRavexViagem(*Q_ViagemFaturada, "IDENTIFICADOR"), vStatusCode, AIdAPI);
      return true;
    case Resposta::Recusa:
      exibirLog(QStringLiteral("Entrega não encontrada"), clHighlight);
      return true;
    case Resposta::Falha: break;
  }
  vRecurso = QStringLiteral("localizarEntrega");
  vIdentificador = QStringLiteral("Localiza Entrega Pendente");
  vJsonEnvio = c.corpo;
  exibirLog(c.falha + resposta + c.fimFalha, clRed);
  vErro = true;
  return false;
}

// Creates one delivery under the trip from the current row of Q_Entregas and stores its id on the
// order. The trip must have its id first, as the address is built on it, and vSequencialPedido
// must be the order of that same row, since the update goes by it.
bool TF_IntegracaoMonitoramentoViagens::enviarEntrega(double AIdAPI, const QString& ARecurso) {
  ChamadaRavex c{{}, false, net::rmPOST, {}, {}, QStringLiteral("Atenção! Falha no Envio de Entrega - "), kVeriqueRavexViagem, true};
  if (!Verifica(*this, AIdAPI, ARecurso, QStringLiteral("enviarEntrega"), c)) return false;
  const TQuery& e = *Q_Entregas;
  TJSONValue o = TJSONValue::Object();
  // Orders with ORDEM_CARREGAMENTO 1, 2 and 3 get the sequence 3, 2 and 1. Oracle puts nulls first
  // in a descending sort, so an order without a loading position comes before them all.
  o.AddPair(QStringLiteral("sequencia"), TextoRavexViagem(e, "SEQUENCIA"));
  o.AddPair(QStringLiteral("quantidadeEstimadaNotasFiscais"), TextoRavexViagem(e, "QUANTIDADEESTIMADANOTASFISCAIS"));
  // kEntregas falls back from the delivery place to the customer for latitude and longitude
  // separately, each when its own column is null.
  o.AddPair(QStringLiteral("latitude"), PontoRavexViagem(e, "LATITUDE"));
  o.AddPair(QStringLiteral("longitude"), PontoRavexViagem(e, "LONGITUDE"));
  o.AddPair(QStringLiteral("dataEstimadaInicioEntrega"), TJSONValue::Null());
  o.AddPair(QStringLiteral("dataEstimadaFimEntrega"), TJSONValue::Null());
  o.AddPair(QStringLiteral("pesoBruto"), PontoRavexViagem(e, "PESO_BRUTO"));
  o.AddPair(QStringLiteral("pesoLiquido"), PontoRavexViagem(e, "PESO_LIQUIDO"));
  o.AddPair(QStringLiteral("cubagem"), TJSONValue::Number(qint64(0)));
  o.AddPair(QStringLiteral("tipoCliente"), TextoRavexViagem(e, "TIPOCLIENTE"));
  // City and state joined as CITY/UF, from the delivery place if the order has one, else from the
  // customer. Oracle joins null as empty text, so a missing city arrives as a lone "/".
  o.AddPair(QStringLiteral("cidade"), TextoRavexViagem(e, "CIDADE"));
  o.AddPair(QStringLiteral("bairro"), TextoRavexViagem(e, "BAIRRO"));
  o.AddPair(QStringLiteral("pontoReferenciaId"), TextoRavexViagem(e, "PONTOREFERENCIAID"));
  o.AddPair(QStringLiteral("agendamentoDataHora"), TJSONValue::Null());
  c.corpo = o.ToJSON();
  c.endereco = EnderecoRavexViagem(*this, {{":id_viagem_monitoramento", CampoRavexViagem(*Q_ViagemFaturada, "ID_MONITORAMENTO")}});
  QString resposta;
  const Resposta r = ExecutaRavexViagem(*this, c, resposta);
  if (r == Resposta::Sucesso) {
    try {
      // The invoices depend on this id: kNotasFiscais reads it from the order as NUMEROPEDIDO, and
      // enviarNotasFiscais puts it in its address. Deliveries therefore have to be stored before
      // the invoice query is opened.
      GravaRavexViagem("UPDATE TAVRO_VEN.PEDIDO SET ID_ENTREGA_MONITORAMENTO = :VALOR WHERE SEQUENCIAL_PEDIDO = :CHAVE",
            getCamposJsonString(resposta, QStringLiteral("data")), vSequencialPedido);
      exibirLog(QStringLiteral("Entrega enviada com sucesso"), clGreen);
      GravarLogIntegracao(ARecurso, 0, QStringLiteral("Confirmação de Envio de Entrega Concluído"), resposta, c.corpo,
                          Num(vSequencialPedido), vStatusCode, AIdAPI);
      return true;
    } catch (const std::exception& ex) {
      resposta = MensagemDe(ex);
    }
  } else if (r == Resposta::Recusa) {
    exibirLog(resposta, clRed);
    vErro = true;
    return false;
  }
  vRecurso = QStringLiteral("enviarEntrega");
  vIdentificador = QStringLiteral("Envio de Entrega Pendente");
  vJsonEnvio = c.corpo;
  exibirLog(c.falha + resposta + c.fimFalha, clRed);
  vErro = true;
  return false;
}

// Sends the invoice on the current row of Q_NotasFiscais, stores its id and then sends its items.
// Unlike the trip and the delivery it never sets vErro itself: failed checks leave by Abort, and a
// refusal or failure shows only in the false it returns. vSequencialNota must hold the
// ID_NOTA_FISCAL of that row.
bool TF_IntegracaoMonitoramentoViagens::enviarNotasFiscais(double AIdAPI, const QString& ARecurso) {
  ChamadaRavex c{{}, true, net::rmPOST, {}, {}, QStringLiteral("Atenção! Falha no Envio de Notas Fiscais - "), kVeriqueRavexViagem, false};
  // The result can be ignored because abortaVerificacao is true: a failed check does not come back
  // here.
  Verifica(*this, AIdAPI, ARecurso, QStringLiteral("enviarNotasFiscais"), c);
  const TQuery& n = *Q_NotasFiscais;
  TJSONValue o = TJSONValue::Object();
  o.AddPair(QStringLiteral("sequencia"), TextoRavexViagem(n, "SEQUENCIA"));
  o.AddPair(QStringLiteral("numero"), TextoRavexViagem(n, "NUMERO"));
  o.AddPair(QStringLiteral("serie"), TextoRavexViagem(n, "SERIE"));
  o.AddPair(QStringLiteral("tipoOperacao"), TextoRavexViagem(n, "TIPOOCORRENCIA"));
  o.AddPair(QStringLiteral("estimativaInicio"), TJSONValue::Null());
  o.AddPair(QStringLiteral("estimativaFim"), TJSONValue::Null());
  o.AddPair(QStringLiteral("pesoBruto"), PontoRavexViagem(n, "PESOBRUTO"));
  o.AddPair(QStringLiteral("pesoLiquido"), PontoRavexViagem(n, "PESOLIQUIDO"));
  o.AddPair(QStringLiteral("cubagem"), TJSONValue::Number(qint64(0)));
  o.AddPair(QStringLiteral("valor"), PontoRavexViagem(n, "VALOR"));
  o.AddPair(QStringLiteral("quantidadeCaixas"), PontoRavexViagem(n, "QUANTIDADECAIXAS"));
  o.AddPair(QStringLiteral("observacoes"), TJSONValue::Null());
  o.AddPair(QStringLiteral("numeroOrdem"), TJSONValue::Null());
  o.AddPair(QStringLiteral("ordemEspecial"), TJSONValue::Bool(false));
  // Without a CT-e its three fields are left out.
  if (!n.FieldByName(QStringLiteral("NUMEROCTE"))->IsNull()) {
    // NUMEROCTE decides because the outer join leaves it null when no CT-e covers the invoice;
    // VALORCTE could not, as the query turns its null into 0.
    o.AddPair(QStringLiteral("numeroCte"), TextoRavexViagem(n, "NUMEROCTE"));
    o.AddPair(QStringLiteral("dataEmissaoCte"),
              TJSONValue::String(Iso(n.FieldByName(QStringLiteral("DATAEMISSAOCTE"))->AsDateTime())));
    o.AddPair(QStringLiteral("valorCte"), PontoRavexViagem(n, "VALORCTE"));
  }
  o.AddPair(QStringLiteral("remetenteId"), TextoRavexViagem(n, "REMETENDEID"));
  // The same sum of volumes as quantidadeCaixas, not the number of item lines sent below.
  o.AddPair(QStringLiteral("quantidadeEstimadaItens"), PontoRavexViagem(n, "QUANTIDADEESTIMADAITENS"));
  for (const char* z : {"gerenteId", "supervisorId", "vendedorId"}) o.AddPair(QString::fromLatin1(z), TJSONValue::Number(qint64(0)));
  // Despite the name this is the id of the Ravex delivery, which kNotasFiscais takes from the
  // order's ID_ENTREGA_MONITORAMENTO, and not the number of the order.
  o.AddPair(QStringLiteral("numeroPedido"), TextoRavexViagem(n, "NUMEROPEDIDO"));
  c.corpo = o.ToJSON();
  // The invoice goes under its own order's delivery.
  c.endereco = EnderecoRavexViagem(*this, {{":id_viagem_monitoramento", CampoRavexViagem(n, "ID_VIAGEM_MONITORAMENTO")},
                                {":id_entrega_monitoramento", CampoRavexViagem(n, "NUMEROPEDIDO")}});
  QString resposta;
  // A refusal has no branch of its own here: it takes the same ending as a failed call.
  if (ExecutaRavexViagem(*this, c, resposta) == Resposta::Sucesso) {
    try {
      GravaRavexViagem("UPDATE TAVRO_NFE.NOTA_FISCAL SET ID_INTEGRACAO_MONITORAMENTO = :VALOR WHERE ID_NOTA_FISCAL = :CHAVE",
            getCamposJsonString(resposta, QStringLiteral("data")), vSequencialNota);
      exibirLog(QStringLiteral("Nota Fiscal enviada com sucesso"), clGreen);
      GravarLogIntegracao(ARecurso, 0, QStringLiteral("Confirmação de Envio de Nota Fiscal Concluído"), resposta, c.corpo,
                          Num(vSequencialNota), vStatusCode, AIdAPI);
      // Comes after the update because the items' address needs the invoice id just stored. The
      // cursor of Q_NotasFiscais cannot be relied on from here, which is why
      // enviarItensNotasFiscais looks for the invoice's row itself.
      openQuerys(QStringLiteral("MonitoramentoRavex"));
      // The query is closed, given this invoice's key and opened again, so the loop below meets
      // only the items of the invoice just sent.
      Q_ItensNotasFiscais->Close();
      Q_ItensNotasFiscais->ParamByName(QStringLiteral("ID_NOTA_FISCAL")).SetAsFloat(vSequencialNota);
      Q_ItensNotasFiscais->ParamByName(QStringLiteral("SEQUENCIAL_ROMANEIO")).SetAsFloat(vSequencialRomaneio);
      // A company code of 0 lifts the company filter in the item query.
      Q_ItensNotasFiscais->ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsInteger(vCodigoEmpresa);
      Q_ItensNotasFiscais->Open();
      exibirLog(QStringLiteral("Enviando Itens da Nota Fiscal"), clBlack);
      for (Q_ItensNotasFiscais->First(); !Q_ItensNotasFiscais->Eof(); Q_ItensNotasFiscais->Next()) {
        const QString item = CampoRavexViagem(*Q_ItensNotasFiscais, "ID_ITEM_NOTA");
        // An item with an id was accepted in an earlier run; sending it again would create it
        // twice.
        if (!Q_ItensNotasFiscais->FieldByName(QStringLiteral("ID_INTEGRACAO_MONITORAMENTO"))->IsNull()) {
          exibirLog(QStringLiteral("Item Nota Fiscal: ") + item + QStringLiteral(" já está integrado com Ravex"), clHighlight);
          continue;
        }
        // Must be set before the call: enviarItensNotasFiscais stores the id under this key and
        // does not take it from the row.
        vSequencialItemNota = Q_ItensNotasFiscais->FieldByName(QStringLiteral("ID_ITEM_NOTA"))->AsFloat();
        exibirLog(QStringLiteral("Item Nota Fiscal: ") + item, clBlack);
        // A refused item returns true and the loop goes on; only a failure stops it. Of four items
        // with the second refused and the third failing, the first has its id, the second and
        // third have none and the fourth is not tried. The invoice still returns true, since it
        // was itself accepted and stored.
        if (!enviarItensNotasFiscais(AIdAPI, QStringLiteral("enviarItensNotasFiscais"))) break;
      }
      return true;
    } catch (const std::exception& e) {
      // An abort from the checks of an item carries no message for the user, so resposta keeps the
      // invoice's answer. Any exception from the reopening or the loop also lands here, and the
      // method then returns false although the invoice already has its id.
      if (!dynamic_cast<const EAbort*>(&e)) resposta = MensagemDe(e);
    }
  }
  vRecurso = QStringLiteral("enviarNotasFiscais");
  vIdentificador = QStringLiteral("Envio de Notas Fiscais Pendente");
  vJsonEnvio = c.corpo;
  exibirLog(c.falha + resposta + c.fimFalha, clRed);
  return false;
}

// Sends the item on the current row of Q_ItensNotasFiscais, called from the loop in
// enviarNotasFiscais. The result says whether that loop may go on and not whether the item was
// accepted: true covers both acceptance and refusal, false a failed call or a failed store.
bool TF_IntegracaoMonitoramentoViagens::enviarItensNotasFiscais(double AIdAPI, const QString& ARecurso) {
  ChamadaRavex c{{}, true, net::rmPOST, {}, {}, QStringLiteral("Atenção! Falha no Envio de Itens da Nota Fiscal - "), kVeriqueRavexViagem, false};
  // Stands outside the try below, so its Abort leaves this method and ends the whole item loop.
  Verifica(*this, AIdAPI, ARecurso, QStringLiteral("enviarItensNotasFiscais"), c);
  const TQuery& i = *Q_ItensNotasFiscais;
  TJSONValue o = TJSONValue::Object();
  o.AddPair(QStringLiteral("sequencia"), TextoRavexViagem(i, "SEQUENCIA"));
  o.AddPair(QStringLiteral("referenciaItem"), TextoRavexViagem(i, "REFERENCIAITEM"));
  o.AddPair(QStringLiteral("descricaoItem"), TextoRavexViagem(i, "DESCRICAOITEM"));
  o.AddPair(QStringLiteral("unidade"), TextoRavexViagem(i, "UNIDADE"));
  // PontoRavexViagem serves all four. The quantity sent is the number of volumes, while the
  // weights come from the item's own quantity: 4 units of a product weighing 2.5 give 10, a
  // quantity of 4 in KG gives 4, and a product without a weight gives 0.
  for (const auto& [nome, coluna] : {std::pair{"valorUnitario", "VALORUNITARIO"}, {"quantidade", "QUANTIDADE"},
                                     {"pesoBruto", "PESOBRUTO"}, {"pesoLiquido", "PESOLIQUIDO"}})
    o.AddPair(QString::fromLatin1(nome), PontoRavexViagem(i, coluna));
  // The same number as sequencia: the query computes both with the same row numbering.
  o.AddPair(QStringLiteral("prioridade"), TextoRavexViagem(i, "PRIORIDADE"));
  o.AddPair(QStringLiteral("validoAte"), TJSONValue::Null());
  o.AddPair(QStringLiteral("dataFabricacao"), TJSONValue::Null());
  o.AddPair(QStringLiteral("produtoId"), TextoRavexViagem(i, "PRODUTOID"));
  c.corpo = o.ToJSON();
  // The item goes under its own invoice: the invoice row of vSequencialNota.
  TQuery& n = *Q_NotasFiscais;
  // Moves the shared cursor only when it is not already on the invoice. The loop has no body, as
  // its condition does the search and stops on the first match. Keys are compared as text, so Num
  // has to write the id just as the column's AsString does.
  if (CampoRavexViagem(n, "ID_NOTA_FISCAL") != Num(vSequencialNota))
    for (n.First(); !n.Eof() && CampoRavexViagem(n, "ID_NOTA_FISCAL") != Num(vSequencialNota); n.Next()) {
    }
  // One id for each level above the item: trip, delivery and invoice, all from the same invoice
  // row. The last is there only if the query was opened after enviarNotasFiscais stored it.
  c.endereco = EnderecoRavexViagem(*this, {{":id_viagem_monitoramento", CampoRavexViagem(n, "ID_VIAGEM_MONITORAMENTO")},
                                {":id_entrega_monitoramento", CampoRavexViagem(n, "NUMEROPEDIDO")},
                                {":id_integracao_monitoramento_nota", CampoRavexViagem(n, "ID_MONITORAMENTO_NOTA")}});
  QString resposta;
  const Resposta r = ExecutaRavexViagem(*this, c, resposta);
  if (r == Resposta::Sucesso) {
    try {
      // Once this is written, the loop in enviarNotasFiscais skips the item in a later pass.
      GravaRavexViagem("UPDATE TAVRO_NFE.ITEM_NOTA SET ID_INTEGRACAO_MONITORAMENTO = :VALOR WHERE ID_ITEM_NOTA = :CHAVE",
            getCamposJsonString(resposta, QStringLiteral("data")), vSequencialItemNota);
      exibirLog(QStringLiteral("Itens da Nota Fiscal enviado com sucesso..."), clGreen);
      GravarLogIntegracao(ARecurso, 0, QStringLiteral("Envio Itens da Nota Fiscal Concluído"), resposta, c.corpo,
                          Num(vSequencialItemNota), vStatusCode, AIdAPI);
      return true;
    } catch (const std::exception& e) {
      resposta = MensagemDe(e);
    }
  } else if (r == Resposta::Recusa) {
    // The item stays without an id; the road goes on with the next one.
    exibirLog(resposta, clRed);
    return true;
  }
  // These values outlive the loop: enviarNotasFiscais returns true after a failed item without
  // overwriting them, so they still name the item call and its body. vErro is not touched.
  vRecurso = QStringLiteral("enviarItensNotasFiscais");
  vIdentificador = QStringLiteral("Envio de Itens da Nota Fiscal Pendente");
  vJsonEnvio = c.corpo;
  exibirLog(c.falha + resposta + c.fimFalha, clRed);
  return false;
}
