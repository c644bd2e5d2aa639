// The platform lookups: driver, assistant and vehicle at Trafegus; state and city at Ravex.
#include "module/integrations/monitoramento/Monitoramento_p.h"
#include "module/integrations/monitoramento/U_IntegracaoMonitoramentoViagens.h"
#include "platform/data/DBTables.h"
#include "platform/net/Json.h"

using monitoramento::MensagemDe;
using monitoramento::Num;

namespace {

// Searches records on two platforms by GET and writes the codes found into the local tables. Each
// public method fills a descriptor from the open queries and hands it to a shared routine, one for
// Trafegus and one for Ravex. A Trafegus search that finds nothing calls the matching insert
// method, and its failures are rethrown after the form's failure fields are filled. A Ravex search
// never inserts, and it reports failure through vErro and a false result. The queries Q_Romaneio,
// Q_BuscaAjudanteRomaneio and Q_Pedido must already stand on the right row.
void GravaBuscas(const QString& sql, const QString& valor, double chave) {
  TQuery q;
  q.SetDatabaseName(QStringLiteral("Data_Base"));
  q.SQL().SetText(sql);
  q.ParamByName(QStringLiteral("VALOR")).SetAsString(valor);
  q.ParamByName(QStringLiteral("CHAVE")).SetAsFloat(chave);
  q.ExecSQL();
}

// How one Trafegus lookup differs from the others.
struct BuscaTrafegus {
  // The callers fill this struct by position. The run of neighbouring flags and texts means that a
  // field moved or added in the middle would shift values without a compile error, so new fields
  // belong at the end with a default.
  QString linha, identificador, encontrado, naoEncontrado, falha;
  QString chaveEndereco;  // the document or plate after the address
  // Key of the log row: the entity for driver and assistant, the load number for the vehicle, the
  // document for the carrier.
  QString chaveLog;
  bool logSempre;         // the row is written after the status check, found or not
  // topo stores only a top-level "codigo"; msgRetorno keeps vMsgRetorno up to date with the
  // outcome; corpoNaFalha leaves the request body in vJsonEnvio on failure; recursoLevanta turns a
  // missing resource into an exception.
  bool encontradoVerde, naoEncontradoVerde, topo, msgRetorno, corpoNaFalha, recursoLevanta;
  // Left empty when the code found is not to be stored.
  QString gravacao;       // UPDATE with :VALOR and :CHAVE
  double chaveGravacao;
  // Insert method run when the search finds nothing; it receives recursoEnvio as its resource
  // name.
  bool (TF_IntegracaoMonitoramentoViagens::*envia)(double, const QString&);
  QString recursoEnvio;
  // When true, the insert's own result is returned; otherwise a completed insert counts as success
  // whatever it returned.
  bool resultadoDoEnvio;
  bool recursoProprio = false;  // the failure is logged under this search, whatever its insert left
};

// The common road of the three Trafegus lookups.
bool BuscaBuscas(TF_IntegracaoMonitoramentoViagens& f, double AIdAPI, const QString& ARecurso, const BuscaTrafegus& b) {
  // The negated flag keeps the missing-resource text out of the on-screen log and in vJsonRetorno,
  // which is where the exception below takes it from.
  if (!f.VerificaRecurso(AIdAPI, ARecurso, ARecurso, b.linha, !b.recursoLevanta)) {
    // The driver's lookup hands the missing resource up as an error: the send's button writes it.
    if (b.recursoLevanta && f.vIdentificador == QLatin1String("Recurso Pendente")) throw Exception(f.vJsonRetorno);
    Abort();
  }
  const QString corpo = QStringLiteral("{}");
  // Built now, while the row just checked is still open. It also goes to the log as the sent text,
  // since the body is only an empty object.
  const QString endereco = f.EnderecoRecurso(b.chaveEndereco);
  // The search's own answer: an insert it starts leaves its answer in the response.
  QString resposta;
  // Zero means no answer yet. The copy is kept because an insert started below can replace the
  // status in the shared response.
  int status = 0;
  try {
    f.PreparaRequisicao(endereco, true);
    f.restRequest.Method = net::rmGET;
    f.restRequest.SetBody(corpo, QStringLiteral("application/json"));
    if (b.msgRetorno) f.vMsgRetorno.clear();
    f.restRequest.Execute();
    status = f.restResponse.StatusCode;
    resposta = f.restResponse.Content;
    // A 4xx status leaves here by exception, so it is neither logged as a search nor mistaken for
    // a record not found.
    f.ValidaStatusCode(status);
    // An empty code is the sign of "not found" and leads to the insert.
    const QString codigo = f.getCamposJsonString(resposta, QStringLiteral("codigo"));
    if (b.logSempre)
      f.GravarLogIntegracao(ARecurso, 2, b.identificador, resposta, endereco, b.chaveLog, f.restResponse.StatusCode, AIdAPI);
    if (!codigo.isEmpty()) {
      f.exibirLog(b.encontrado, b.encontradoVerde ? clGreen : clBlack);
      if (b.msgRetorno) f.vMsgRetorno = QStringLiteral("Sucesso");
      if (!b.logSempre)
        f.GravarLogIntegracao(ARecurso, 2, b.identificador, resposta, endereco, b.chaveLog, f.restResponse.StatusCode, AIdAPI);
      QString valor = codigo;
      // Reads the code again from the root of the answer only: {"codigo":15} gives "15", while a
      // code that is absent there, null, an object or an array gives an empty value to store.
      if (b.topo) {
        const auto raiz = net::TJSONValue::Parse(resposta);
        const net::TJSONValue* v = raiz && raiz->IsObject() ? raiz->Find(QStringLiteral("codigo")) : nullptr;
        valor = v && !v->IsObject() && !v->IsArray() && !v->IsNull() ? v->Value() : QString();
      }
      if (!b.gravacao.isEmpty()) GravaBuscas(b.gravacao, valor, b.chaveGravacao);
      return true;
    }
    f.exibirLog(b.naoEncontrado, b.naoEncontradoVerde ? clGreen : clBlack);
    // Runs inside the try, so an exception from the insert also passes through the handler below
    // and is reported with this search's texts.
    const bool enviado = (f.*b.envia)(AIdAPI, b.recursoEnvio);
    return b.resultadoDoEnvio ? enviado : true;
  } catch (const std::exception& e) {
    // Filled already if the search got an answer, even when the insert was what failed. Otherwise
    // the response body is used, and the exception's message when there is no body.
    if (resposta.isEmpty()) resposta = f.restResponse.Content.isEmpty() ? MensagemDe(e) : f.restResponse.Content;
    f.vStatusCode = status ? status : f.restResponse.StatusCode;
    // The send's button logs the failure under this resource; without it no row would be written.
    if (b.recursoProprio || f.vRecurso.isEmpty()) f.vRecurso = ARecurso;
    f.vJsonEnvio = b.corpoNaFalha ? corpo : QString();
    f.vIdentificador = b.identificador;
    if (b.msgRetorno) f.vMsgRetorno = QStringLiteral("Falha");
    f.exibirLog(b.falha + resposta, clRed);
    // The same exception goes on to the caller, which finds the failure fields already filled.
    throw;
  }
}

}  // namespace

// Searches by the driver's document. The entity id serves both as log key and as key of the
// FUNCIONARIO update. This is the one lookup that raises a missing resource as an error, and a
// completed insert returns true whatever its result.
bool TF_IntegracaoMonitoramentoViagens::BuscarMotorista(double AIdAPI, const QString& ARecurso) {
  const double entidade = Q_Romaneio->FieldByName(QStringLiteral("ID_ENTIDADE_MOTORISTA"))->AsFloat();
  return BuscaBuscas(
      *this, AIdAPI, ARecurso,
      {QStringLiteral("Buscando motorista"), QStringLiteral("BuscarMotorista Romaneio: ") + Num(vSequencialRomaneio),
       QStringLiteral("Motorista encontrado, iniciando atualização do motorista"),
       QStringLiteral("Motorista não encontrado, iniciando inclusão do motorista"),
       QStringLiteral("Atenção! Falha na Busca de Motorista - "),
       Q_Romaneio->FieldByName(QStringLiteral("CPF_CNPJ_MOTORISTA"))->AsString(), Num(entidade), false, true, false, false,
       true, false, true,
       QStringLiteral("UPDATE TAVRO_RH.FUNCIONARIO SET ID_MOTORISTA_TRAFEGUS = :VALOR WHERE ID_ENTIDADE = :CHAVE"), entidade,
       &TF_IntegracaoMonitoramentoViagens::EnviarMotorista, QStringLiteral("EnviarMotorista"), false});
}

// Stores the code in the same FUNCIONARIO column as the driver's lookup, but under the assistant's
// entity. It differs in accepting only a top-level "codigo" and in writing the log row even when
// nobody was found, before the insert starts.
bool TF_IntegracaoMonitoramentoViagens::BuscarAjudante(double AIdAPI, const QString& ARecurso) {
  const double entidade = Q_BuscaAjudanteRomaneio->FieldByName(QStringLiteral("ID_ENTIDADE_ENTREGADOR"))->AsFloat();
  return BuscaBuscas(
      *this, AIdAPI, ARecurso,
      {QStringLiteral("Buscando Ajudante"), QStringLiteral("BuscarAjudante Romaneio:") + Num(vSequencialRomaneio),
       QStringLiteral("Ajudante encontrado, iniciando atualização do ajudante"),
       QStringLiteral("Ajudante não encontrado, iniciando inclusão do ajudante"),
       QStringLiteral("Atenção! Falha na Busca do Ajudante - "),
       Q_BuscaAjudanteRomaneio->FieldByName(QStringLiteral("CPF_CNPJ_ENTREGADOR"))->AsString(), Num(entidade), true, false,
       true, true, false, true, false,
       QStringLiteral("UPDATE TAVRO_RH.FUNCIONARIO SET ID_MOTORISTA_TRAFEGUS = :VALOR WHERE ID_ENTIDADE = :CHAVE"), entidade,
       &TF_IntegracaoMonitoramentoViagens::EnviarAjudante, QStringLiteral("EnviarAjudante"), false});
}

// Searches by plate but updates EQUIPAMENTO by the vehicle's code, and logs under the load number.
// It is the one Trafegus lookup that passes on the insert's result, so a false from
// EnviarVeiculoTrafegus reaches the caller.
bool TF_IntegracaoMonitoramentoViagens::BuscarVeiculoTrafegus(double AIdAPI, const QString& ARecurso) {
  const QString placa = Q_Romaneio->FieldByName(QStringLiteral("PLACA_VEICULO"))->AsString();
  return BuscaBuscas(
      *this, AIdAPI, ARecurso,
      {QStringLiteral("Buscando veículo"), QStringLiteral("BuscarVeiculo Placa: ") + placa,
       QStringLiteral("Veículo encontrado, iniciando atualização do veículo"),
       QStringLiteral("Veículo não encontrado, iniciando inclusão do veículo"),
       QStringLiteral("Atenção! Falha na Busca de Veículo - "), placa, Num(vSequencialRomaneio), false, true, false, false,
       true, false, false,
       QStringLiteral("UPDATE TAVRO_FRO.EQUIPAMENTO SET ID_INTEGRACAO_TRAFEGUS = :VALOR WHERE ID_EQUIPAMENTO = :CHAVE"),
       Q_Romaneio->FieldByName(QStringLiteral("CODIGO_VEICULO"))->AsFloat(),
       &TF_IntegracaoMonitoramentoViagens::EnviarVeiculoTrafegus, QStringLiteral("EnviarVeiculo"), true});
}

bool TF_IntegracaoMonitoramentoViagens::BuscarTransportador(double AIdAPI, const QString& ARecurso) {
  // The carrier's document of the load as it is now.
  AbreDoRomaneio(*Q_InserirViagemTrafegus);
  // The document is both the search value and the log key. The last flag of the descriptor makes a
  // failure appear under this resource, even if EnviarTransportador had already set vRecurso.
  const QString documento = Q_InserirViagemTrafegus->FieldByName(QStringLiteral("DOCUMENTO_TRANSPORTADOR"))->AsString();
  // The carrier's code is not stored.
  return BuscaBuscas(*this, AIdAPI, ARecurso,
               {QStringLiteral("Buscando Transportador"), QStringLiteral("BuscarTransportador Romaneio: ") + Num(vSequencialRomaneio),
                QStringLiteral("Transportador encontrado"),
                QStringLiteral("Transportador não encontrado, iniciando inclusão do transportador"),
                QStringLiteral("Atenção! Falha na Busca do Transportador - "), documento, documento, false, true, true, false, true,
                true, false, QString(), 0, &TF_IntegracaoMonitoramentoViagens::EnviarTransportador,
                QStringLiteral("EnviarTransportador"), false, true});
}

// ------------------------------------------------------------------------------- Ravex

namespace {

// How the state and city searches differ, again filled by position.
struct BuscaRavex {
  QString linha, encontrado, naoEncontrado, falha, identificador;
  // When true, the progress line waits until the parameters and vErro have been checked, so a
  // skipped search shows nothing.
  bool linhaDepoisDasVerificacoes;
  // Placeholders in the stored address, paired with their raw values; the encoding happens at
  // replacement.
  std::vector<std::pair<QString, QString>> marcadores;
  // Joined into the SQL as text because a column name cannot be a bound parameter. It must
  // therefore be a fixed name from the code, present in both LOCAL_ENTREGA and CLIENTE.
  QString coluna;
};

// Returns false only when the parameters are missing or an exception occurs, and sets vErro in
// both cases. True does not prove that an id was found: it also covers "not found" and a search
// skipped because of an earlier error.
bool BuscaRavexPedido(TF_IntegracaoMonitoramentoViagens& f, double AIdAPI, const QString& ARecurso, const BuscaRavex& b) {
  if (!b.linhaDepoisDasVerificacoes) f.exibirLog(b.linha, clBlack);
  if (!f.VerificaRecurso(AIdAPI, ARecurso, ARecurso, {})) {
    f.vErro = true;
    return false;
  }
  // An error from an earlier step skips the request; the flag itself still tells the caller.
  if (f.vErro) return true;
  if (b.linhaDepoisDasVerificacoes) f.exibirLog(b.linha, clBlack);
  const QString corpo = QStringLiteral("{}");
  try {
    QString endereco = f.EnderecoRecurso();
    // Encoding also protects the later replacements: a colon inside a value becomes "%3A" and
    // cannot be read as another placeholder. A city "Rio Claro" replaces :nome as "Rio%20Claro".
    for (const auto& [marcador, valor] : b.marcadores) endereco.replace(marcador, monitoramento::Codifica(valor));
    f.PreparaRequisicao(endereco, false);
    f.restRequest.Method = net::rmGET;
    f.restRequest.SetBody(corpo, QStringLiteral("application/json"));
    f.restRequest.Execute();
    const QString resposta = f.restResponse.Content;
    // Both signs are required, because an answer with status 200 can still carry a success other
    // than "true".
    if (f.restResponse.StatusCode == 200 && f.getCamposJsonString(resposta, QStringLiteral("success")) == QLatin1String("true")) {
      f.vStatusCode = f.restResponse.StatusCode;
      const QString id = f.getCamposJsonString(resposta, QStringLiteral("id"));
      const TQuery& p = *f.Q_Pedido;
      // Decides which record receives the id. The delivery place is used only if the order takes
      // its state from "localEntrega" and has a place number; with that number null, the id goes
      // to the customer.
      const bool noLocal = p.FieldByName(QStringLiteral("IDENTIFICAUF"))->AsString() == QLatin1String("localEntrega") &&
                           !p.FieldByName(QStringLiteral("SEQUENCIAL_LOCAL_ENTREGA"))->IsNull();
      if (noLocal)
        GravaBuscas(QStringLiteral("UPDATE TAVRO_FIN.LOCAL_ENTREGA SET ") + b.coluna + QStringLiteral(" = :VALOR WHERE ID_LOCAL_ENTREGA = :CHAVE"),
              id, p.FieldByName(QStringLiteral("SEQUENCIAL_LOCAL_ENTREGA"))->AsFloat());
      else
        GravaBuscas(QStringLiteral("UPDATE TAVRO_FIN.CLIENTE SET ") + b.coluna + QStringLiteral(" = :VALOR WHERE CODIGO_CLIENTE = :CHAVE"), id,
              p.FieldByName(QStringLiteral("CODIGO_CLIENTE"))->AsFloat());
      f.exibirLog(b.encontrado, clGreen);
      f.GravarLogIntegracao(ARecurso, 0, b.identificador, resposta, corpo,
                            Num(p.FieldByName(QStringLiteral("SEQUENCIAL_PEDIDO"))->AsFloat()), f.restResponse.StatusCode, AIdAPI);
      return true;
    }
    // Not finding the record is no error here: vErro stays unchanged, no log row is written and
    // the result is true.
    f.exibirLog(b.naoEncontrado, clHighlight);
    return true;
  } catch (const std::exception& e) {
    // The exception stops here instead of being rethrown as in the Trafegus searches, so the
    // caller must check the result or vErro.
    const QString resposta = f.restResponse.Content.isEmpty() ? MensagemDe(e) : f.restResponse.Content;
    f.exibirLog(b.falha + resposta + QStringLiteral(", verifique no console de integração"), clRed);
    f.vErro = true;
    return false;
  }
}

}  // namespace

// Takes the state's abbreviation from the order and a fixed country, and stores the id in
// ID_UF_RAVEX, which ObterCidade needs for its own address.
bool TF_IntegracaoMonitoramentoViagens::ObterEstado(double AIdAPI, const QString& ARecurso) {
  return BuscaRavexPedido(
      *this, AIdAPI, ARecurso,
      {QStringLiteral("Buscando Estado..."), QStringLiteral("Estado encontrado com sucesso..."),
       QStringLiteral("Estado não encontrada"), QStringLiteral("Atenção! Falha no ObterEstado - "), QStringLiteral("ObterEstado"),
       false,
       {{QStringLiteral(":sigla"), Q_Pedido->FieldByName(QStringLiteral("UF"))->AsString()}, {QStringLiteral(":pais"), QStringLiteral("Brasil")}},
       QStringLiteral("ID_UF_RAVEX")});
}

// The state id is read from Q_Pedido when the call is made. ObterEstado writes that id to the
// table without refreshing the query, so Q_Pedido must already show it before this search starts;
// an empty id would leave a gap in the address.
bool TF_IntegracaoMonitoramentoViagens::ObterCidade(double AIdAPI, const QString& ARecurso) {
  return BuscaRavexPedido(
      *this, AIdAPI, ARecurso,
      {QStringLiteral("Buscando Cidade..."), QStringLiteral("Cidade encontrado com sucesso..."),
       QStringLiteral("Cidade não encontrada"), QStringLiteral("Atenção! Falha no Localiza Entrega - "), QStringLiteral("ObterCidade"),
       true,
       {{QStringLiteral(":estadoId"), Q_Pedido->FieldByName(QStringLiteral("ID_UF_RAVEX"))->AsString()},
        {QStringLiteral(":nome"), Q_Pedido->FieldByName(QStringLiteral("CIDADE"))->AsString()}},
       QStringLiteral("ID_CIDADE_RAVEX")});
}
