// The Trafegus records (vehicle, driver, assistant, carrier), the trip's effectivation and the
// record updates no road calls. The trip's insertion is in MonitoramentoTrafegusViagem.cpp.
#include "module/integrations/monitoramento/Monitoramento_p.h"
#include "module/integrations/monitoramento/U_IntegracaoMonitoramentoViagens.h"
#include "platform/data/DBTables.h"
#include "platform/net/Json.h"

using monitoramento::MensagemDe;
using monitoramento::Num;
using net::TJSONValue;

namespace monitoramento {

// The statement must contain exactly the names :VALOR and :CHAVE, since they are bound without
// looking at the text. The code is bound as text and the key as a number. A database error is not
// handled here: it passes to the caller, whose catch treats it as a failure of the whole sending.
void GravaCodigo(const QString& sql, const QString& valor, double chave) {
  TQuery q;
  q.SetDatabaseName(QStringLiteral("Data_Base"));
  q.SQL().SetText(sql);
  q.ParamByName(QStringLiteral("VALOR")).SetAsString(valor);
  q.ParamByName(QStringLiteral("CHAVE")).SetAsFloat(chave);
  q.ExecSQL();
}

namespace {

// Extracts the error from an answer and returns an empty text when there is none. An empty result
// is also given for text that is not a JSON object, so callers that need to tell the two apart
// pass objeto.
QString ErroDaResposta(const QString& resposta, bool* objeto, bool mensagemPrimeiro) {
  const auto raiz = TJSONValue::Parse(resposta);
  // Set before the early return, so the caller gets a defined value for unreadable text too.
  if (objeto) *objeto = raiz && raiz->IsObject();
  if (!raiz || !raiz->IsObject()) return {};
  // With mensagemPrimeiro, a mensagem counts only if it is an array or object; a plain text there
  // is passed over and error is read. For {"mensagem":"ok","error":"x"} the result is x, while
  // {"mensagem":["a"],"error":"x"} gives the array as JSON.
  const TJSONValue* e = mensagemPrimeiro ? raiz->Find(QStringLiteral("mensagem")) : nullptr;
  if (!e || !(e->IsArray() || e->IsObject())) e = raiz->Find(QStringLiteral("error"));
  if (!e || e->IsNull()) return {};
  // A structured error is returned as its JSON, a simple one as its bare value. Both are returned
  // as text, so nothing points into the parsed tree once it is destroyed.
  return e->IsArray() || e->IsObject() ? e->ToJSON() : e->Value();
}

}  // namespace

// Looks at a structured mensagem before error.
QString ErroTrafegus(const QString& resposta, bool* objeto) { return ErroDaResposta(resposta, objeto, true); }

// Reads error only, so a mensagem in the answer to a record insert is never taken for an error.
QString ErroRegistroTrafegus(const QString& resposta, bool* objeto) { return ErroDaResposta(resposta, objeto, false); }

}  // namespace monitoramento

namespace {

const QString kSucesso = QStringLiteral("Sucesso");
const QString kFalha = QStringLiteral("Falha");

// How one record insert differs from the others.
struct InsercaoTrafegus {
  // The line shown at the start, the name given to the resource check, the name left in vRecurso
  // after an exception, and the text that identifies the log row. The two names are separate
  // because the vehicle uses different ones.
  QString linha, falhaVerificacao, falhaLevantada, identificador;
  QString envelope;                                   // {"envelope":[{...}]}
  std::vector<std::pair<QString, QString>> campos;    // the record, in order
  // This field decides between success and refusal in Insere: a missing or empty value is a
  // refusal whatever the HTTP status.
  QString campoCodigo;                                // present in the answer on success
  QString chaveLog;
  QString gravacao;                                   // UPDATE with :VALOR and :CHAVE, empty: nothing stored
  double chaveGravacao = 0;
  // The green text is the whole success message; the red one is a prefix to which Insere appends
  // the error it extracted.
  QString verde, vermelhoLevantado;
  bool logAntes = false;      // the assistant logs every answer before its test
  bool logSucesso = true;     // a log row for a stored record
  bool logRecusa = true;      // the row with 999 for a refusal
  bool erroNaRecusa = true;   // a refusal sets vErro
  bool msgRetorno = true;     // vMsgRetorno "Sucesso" / "Falha"
};

// Checks the resource, posts the record and judges the answer. It returns true for a refusal as
// well, so the caller learns of one from vErro and vMsgRetorno where the flags set them. A missing
// resource or an exception leaves by Abort instead.
bool Insere(TF_IntegracaoMonitoramentoViagens& f, double AIdAPI, const QString& ARecurso, const InsercaoTrafegus& d) {
  if (!f.VerificaRecurso(AIdAPI, ARecurso, d.falhaVerificacao, d.linha)) Abort();
  TJSONValue registro = TJSONValue::Object();
  // Each value goes as a JSON string, numeric ones included, in the order in which the caller
  // listed them.
  for (const auto& [nome, valor] : d.campos) registro.AddPair(nome, TJSONValue::String(valor));
  TJSONValue lista = TJSONValue::Array();
  lista.Add(std::move(registro));
  TJSONValue corpo = TJSONValue::Object();
  // The single record is wrapped in an array under the envelope's name, as in
  // {"motorista":[{"cpf_motorista":"...","nome":"..."}]}.
  corpo.AddPair(d.envelope, std::move(lista));
  // Serialised before the try because the catch needs the text for vJsonEnvio. The error text
  // below is declared outside for the same reason, and is still empty if the request itself fails.
  const QString envio = corpo.ToJSON();
  QString erro;
  try {
    f.PreparaRequisicao(f.EnderecoRecurso(), true);
    f.restRequest.Method = net::rmPOST;
    f.restRequest.SetBody(envio, QStringLiteral("application/json"));
    f.restRequest.Execute();
    const QString resposta = f.restResponse.Content;
    const int status = f.restResponse.StatusCode;
    bool objeto = false;
    erro = monitoramento::ErroRegistroTrafegus(resposta, &objeto);
    // An answer that is not a JSON object, such as an HTML page, cannot be judged as success or
    // refusal, so it takes the path of an exception.
    if (!objeto) throw Exception(resposta);
    if (d.logAntes) f.GravarLogIntegracao(ARecurso, 0, d.identificador, resposta, envio, d.chaveLog, status, AIdAPI);
    const QString codigo = f.getCamposJsonString(resposta, d.campoCodigo);
    if (!codigo.isEmpty()) {
      // The carrier leaves the statement empty: it is registered with the service but no code is
      // stored for it here. An error while storing also ends in the catch below, although the
      // service has already accepted the record.
      if (!d.gravacao.isEmpty()) monitoramento::GravaCodigo(d.gravacao, codigo, d.chaveGravacao);
      if (d.msgRetorno) f.vMsgRetorno = kSucesso;
      f.vStatusCode = status;
      // When logAntes is set, the same answer already has its row, and this test prevents a second
      // one for a success.
      if (d.logSucesso && !d.logAntes) f.GravarLogIntegracao(ARecurso, 0, d.identificador, resposta, envio, d.chaveLog, status, AIdAPI);
      f.exibirLog(d.verde, clGreen);
      return true;
    }
    f.exibirLog(QStringLiteral("Falha! ") + erro, clRed);
    if (d.erroNaRecusa) f.vErro = true;
    if (d.msgRetorno) f.vMsgRetorno = kFalha;
    // The row carries 999 in place of the HTTP status, which separates a refused record from an
    // answer the service gave with an ordinary status.
    if (d.logRecusa) f.GravarLogIntegracao(ARecurso, 0, d.identificador, resposta, envio, d.chaveLog, 999, AIdAPI);
    return true;
  } catch (const std::exception&) {
    // No log row is written on this path. Status, resource, request and identifier are left in the
    // form's fields before Abort, so they have to be set ahead of it.
    f.vStatusCode = f.restResponse.StatusCode;
    f.vRecurso = d.falhaLevantada;
    f.vJsonEnvio = envio;
    f.vIdentificador = d.identificador;
    f.vMsgRetorno = kFalha;
    f.exibirLog(d.vermelhoLevantado + erro, clRed);
    Abort();
  }
}

// How one record update differs from the others.
struct AtualizacaoTrafegus {
  // The callers fill this struct by position, so the order of the fields is part of its contract.
  // The first six are all texts: swapping two of them would still compile and send or store the
  // wrong value.
  QString linha, identificador, sufixoEndereco, campoCodigo, gravacao, vermelho;
  std::vector<std::pair<QString, QString>> campos;
  double chaveGravacao = 0;
  QString chaveLog;
};

// The counterpart of Insere for existing records: a PUT whose body is the bare object, without
// envelope or array, for example {"placa":"...","tipo_veiculo":"..."}. The resource's own name
// also serves as the failure name, so no separate one is needed.
bool Atualiza(TF_IntegracaoMonitoramentoViagens& f, double AIdAPI, const QString& ARecurso, const AtualizacaoTrafegus& d) {
  if (!f.VerificaRecurso(AIdAPI, ARecurso, ARecurso, d.linha)) Abort();
  TJSONValue corpo = TJSONValue::Object();
  for (const auto& [nome, valor] : d.campos) corpo.AddPair(nome, TJSONValue::String(valor));
  const QString envio = corpo.ToJSON();
  try {
    // The suffix becomes part of the address: the vehicle gives its plate, driver and assistant
    // give none.
    f.PreparaRequisicao(f.EnderecoRecurso(d.sufixoEndereco), true);
    f.restRequest.Method = net::rmPUT;
    f.restRequest.SetBody(envio, QStringLiteral("application/json"));
    f.restRequest.Execute();
    const QString resposta = f.restResponse.Content;
    // Storing the code, setting the message and writing the log row are all tied to status 200.
    if (f.restResponse.StatusCode == 200) {
      f.exibirLog(d.linha, clBlack);
      monitoramento::GravaCodigo(d.gravacao, f.getCamposJsonString(resposta, d.campoCodigo), d.chaveGravacao);
      f.vMsgRetorno = kSucesso;
      f.GravarLogIntegracao(ARecurso, 1, d.identificador, resposta, envio, d.chaveLog, f.restResponse.StatusCode, AIdAPI);
    }
    return true;
  } catch (const std::exception& e) {
    // The service's own text is preferred because it says why the update failed; the exception's
    // message is used only when no answer text is there.
    const QString resposta = f.restResponse.Content.isEmpty() ? MensagemDe(e) : f.restResponse.Content;
    f.vStatusCode = f.restResponse.StatusCode;
    f.vRecurso = ARecurso;
    f.vJsonEnvio = envio;
    f.vIdentificador = d.identificador;
    f.vMsgRetorno = kFalha;
    f.exibirLog(d.vermelho + resposta, clRed);
    Abort();
  }
}

// The key is the entity, not the employee code. That is why the same statement serves driver and
// assistant: each one's code lands in the employee row linked to its own entity.
const QString kMotorista =
    QStringLiteral("UPDATE TAVRO_RH.FUNCIONARIO SET ID_MOTORISTA_TRAFEGUS = :VALOR WHERE ID_ENTIDADE = :CHAVE");
// The key is the equipment id, for which the callers pass the load's CODIGO_VEICULO.
const QString kVeiculo =
    QStringLiteral("UPDATE TAVRO_FRO.EQUIPAMENTO SET ID_INTEGRACAO_TRAFEGUS = :VALOR WHERE ID_EQUIPAMENTO = :CHAVE");

}  // namespace

// Reads the driver from Q_Romaneio, which must be open on the load. The entity id is used twice,
// as the log row's key and as the key for storing the returned code.
bool TF_IntegracaoMonitoramentoViagens::EnviarMotorista(double AIdAPI, const QString& ARecurso) {
  const double entidade = Q_Romaneio->FieldByName(QStringLiteral("ID_ENTIDADE_MOTORISTA"))->AsFloat();
  InsercaoTrafegus d;
  d.linha = QStringLiteral("Enviando Motorista");
  d.falhaVerificacao = d.falhaLevantada = QStringLiteral("EnviarMotorista");
  d.identificador = QStringLiteral("EnviarMotorista Romaneio: ") + Num(vSequencialRomaneio);
  d.envelope = QStringLiteral("motorista");
  d.campos = {{QStringLiteral("cpf_motorista"), Q_Romaneio->FieldByName(QStringLiteral("CPF_CNPJ_MOTORISTA"))->AsString()},
              {QStringLiteral("nome"), Q_Romaneio->FieldByName(QStringLiteral("NOME"))->AsString()}};
  d.campoCodigo = QStringLiteral("codigo_motorista");
  d.chaveLog = Num(entidade);
  d.gravacao = kMotorista;
  d.chaveGravacao = entidade;
  d.verde = QStringLiteral("Motorista enviado com sucesso!");
  d.vermelhoLevantado = QStringLiteral("Atenção! Falha no Envio do Motorista - ");
  return Insere(*this, AIdAPI, ARecurso, d);
}

// Sends the assistant on the current row of Q_BuscaAjudanteRomaneio. One call handles one
// assistant, so moving through the rows is the caller's task.
bool TF_IntegracaoMonitoramentoViagens::EnviarAjudante(double AIdAPI, const QString& ARecurso) {
  const double entidade = Q_BuscaAjudanteRomaneio->FieldByName(QStringLiteral("ID_ENTIDADE_ENTREGADOR"))->AsFloat();
  InsercaoTrafegus d;
  d.linha = QStringLiteral("Enviando ajudante");
  d.falhaVerificacao = d.falhaLevantada = QStringLiteral("EnviarAjudante");
  d.identificador = QStringLiteral("EnviarAjudante Romaneio: ") + Num(vSequencialRomaneio);
  d.envelope = QStringLiteral("ajudante");
  d.campos = {{QStringLiteral("cpf_ajudante"), Q_BuscaAjudanteRomaneio->FieldByName(QStringLiteral("CPF_CNPJ_ENTREGADOR"))->AsString()},
              {QStringLiteral("nome"), Q_BuscaAjudanteRomaneio->FieldByName(QStringLiteral("ENTREGADOR_NOME"))->AsString()}};
  // The assistant's code comes back under another field name than the driver's. Success is judged
  // by this field, so a wrong name here would turn each accepted assistant into a refusal.
  d.campoCodigo = QStringLiteral("codigo_embarcador");
  d.chaveLog = Num(entidade);
  d.gravacao = kMotorista;
  d.chaveGravacao = entidade;
  d.verde = QStringLiteral("Ajudante enviado com sucesso!");
  d.vermelhoLevantado = QStringLiteral("Atenção! Falha no Envio do Ajudante - ");
  // With these three settings the answer is logged before it is judged, and a refusal leaves vErro
  // and vMsgRetorno as they were. A refused assistant is thus shown in red but does not mark the
  // sending as failed.
  d.logAntes = true;
  d.erroNaRecusa = false;
  d.msgRetorno = false;
  return Insere(*this, AIdAPI, ARecurso, d);
}

bool TF_IntegracaoMonitoramentoViagens::EnviarVeiculoTrafegus(double AIdAPI, const QString& ARecurso) {
  const QString placa = Q_Romaneio->FieldByName(QStringLiteral("PLACA_VEICULO"))->AsString();
  InsercaoTrafegus d;
  d.linha = QStringLiteral("Enviando veículo");
  d.falhaVerificacao = QStringLiteral("EnviarVeiculo");
  // The vehicle search's resource: the failure is logged where the road started it.
  d.falhaLevantada = QStringLiteral("BuscarVeiculo");
  d.identificador = QStringLiteral("EnviarVeiculo Placa: ") + placa;
  d.envelope = QStringLiteral("veiculo");
  // A vehicle kind without a Trafegus code goes as an empty text.
  d.campos = {{QStringLiteral("placa"), placa},
              {QStringLiteral("tipo_veiculo"), Q_Romaneio->FieldByName(QStringLiteral("TIPO_RODADO"))->AsString()}};
  d.campoCodigo = QStringLiteral("codigo_veiculo");
  d.chaveLog = Num(vSequencialRomaneio);
  d.gravacao = kVeiculo;
  d.chaveGravacao = Q_Romaneio->FieldByName(QStringLiteral("CODIGO_VEICULO"))->AsFloat();
  d.verde = QStringLiteral("Veículo enviado com sucesso!");
  d.vermelhoLevantado = QStringLiteral("Atenção! Falha no Envio de Veículo - ");
  // A refusal writes no row with 999 for a vehicle, yet still sets vErro and the failure message,
  // as those flags keep their defaults.
  d.logRecusa = false;
  return Insere(*this, AIdAPI, ARecurso, d);
}

// Takes the carrier from Q_InserirViagemTrafegus, not from Q_Romaneio like driver and vehicle, so
// that query has to be open first. No storing statement is set, and the log row is keyed by the
// carrier's document.
bool TF_IntegracaoMonitoramentoViagens::EnviarTransportador(double AIdAPI, const QString& ARecurso) {
  const QString documento = Q_InserirViagemTrafegus->FieldByName(QStringLiteral("DOCUMENTO_TRANSPORTADOR"))->AsString();
  const QString razao = Q_InserirViagemTrafegus->FieldByName(QStringLiteral("RAZAO_SOCIAL"))->AsString();
  InsercaoTrafegus d;
  d.linha = QStringLiteral("Enviando Transportador");
  d.falhaVerificacao = d.falhaLevantada = QStringLiteral("EnviarTransportador");
  d.identificador = QStringLiteral("EnviarTransportador Romaneio: ") + Num(vSequencialRomaneio);
  d.envelope = QStringLiteral("transportador");
  d.campos = {{QStringLiteral("documento_transportador"), documento},
              {QStringLiteral("tipo_pessoa"), QStringLiteral("pjur")},
              {QStringLiteral("nome"), razao},
              {QStringLiteral("razao_social"), razao}};
  d.campoCodigo = QStringLiteral("codigo_transportador");
  d.chaveLog = documento;
  d.verde = QStringLiteral("Transportador enviado com sucesso!");
  d.vermelhoLevantado = QStringLiteral("Atenção! Falha no Envio do Transportador - ");
  return Insere(*this, AIdAPI, ARecurso, d);
}

// Does not go through Atualiza because its address holds a placeholder, its success status is 201
// and it writes a log row for success and refusal alike. The load is read again after the resource
// check, before its trip code is used.
bool TF_IntegracaoMonitoramentoViagens::AtualizarViagem(double AIdAPI, const QString& ARecurso) {
  const QString falha = QStringLiteral("efetivarviagem");
  if (!VerificaRecurso(AIdAPI, ARecurso, ARecurso, QStringLiteral("Efetivando Viagem"))) Abort();
  // The trip code the insertion has just stored.
  AbreDoRomaneio(*Q_Romaneio);
  const QString romaneio = Num(vSequencialRomaneio);
  const QString corpo = QStringLiteral(" {\"status_viagem\": {\"id_novo_status\": 1}}");
  // The log row gets this empty object as its request, while the failure path leaves the real body
  // in vJsonEnvio.
  const QString envioLog = QStringLiteral("{}");
  try {
    QString endereco = Q_ParametrosIntegracao->FieldByName(QStringLiteral("RECURSO"))->AsString();
    // The resource's address holds the placeholder :id_viagem, which gives way to the load's trip
    // code. The code passes through Codifica first because it becomes part of an address.
    endereco.replace(QStringLiteral(":id_viagem"),
                     monitoramento::Codifica(Q_Romaneio->FieldByName(QStringLiteral("ID_VIAGEM_TRAFEGUS"))->AsString()));
    PreparaRequisicao(endereco, true);
    restRequest.Method = net::rmPUT;
    restRequest.SetBody(corpo, QStringLiteral("application/json"));
    restRequest.Execute();
    const QString resposta = restResponse.Content;
    const int status = restResponse.StatusCode;
    vStatusCode = status;
    // Only 201 counts as effected; any other answer that does not raise, 200 included, is shown in
    // red and reported as a failure.
    if (status == 201) {
      TQuery q;
      q.SetDatabaseName(QStringLiteral("Data_Base"));
      q.SQL().SetText(QStringLiteral("UPDATE TAVRO_VEN.ROMANEIO SET STATUS_MONITORAMENTO = 2\n"
                                     " WHERE SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO"));
      q.ParamByName(QStringLiteral("SEQUENCIAL_ROMANEIO")).SetAsFloat(vSequencialRomaneio);
      // Runs before the success message, so if the update fails the catch reports it and no
      // success is announced.
      q.ExecSQL();
      exibirLog(QStringLiteral("Viagem Efetivada com sucesso!"), clGreen);
      vMsgRetorno = kSucesso;
    } else {
      exibirLog(resposta, clRed);
      vMsgRetorno = kFalha;
    }
    GravarLogIntegracao(ARecurso, 0, QStringLiteral("Efetivando viagem"), resposta, envioLog, romaneio, status, AIdAPI);
    // True means that an answer was handled, not that the trip was effected; vMsgRetorno and
    // vStatusCode tell the two apart.
    return true;
  } catch (const std::exception& e) {
    const QString resposta = restResponse.Content.isEmpty() ? MensagemDe(e) : restResponse.Content;
    vStatusCode = restResponse.StatusCode;
    vRecurso = falha;
    vJsonEnvio = corpo;
    vIdentificador = QStringLiteral("Efetivando viagem Pendente");
    vMsgRetorno = kFalha;
    exibirLog(QStringLiteral("Atenção! Falha na efetivação da viagem - ") + resposta, clRed);
    Abort();
  }
}

// The empty braces in the list are the address suffix: the driver is identified by the body alone.
// The entity id is given twice, as a number for the update and as text for the log.
bool TF_IntegracaoMonitoramentoViagens::AtualizarMotorista(double AIdAPI, const QString& ARecurso) {
  const double entidade = Q_Romaneio->FieldByName(QStringLiteral("ID_ENTIDADE_MOTORISTA"))->AsFloat();
  return Atualiza(*this, AIdAPI, ARecurso,
                  {QStringLiteral("Atualizando motorista"), QStringLiteral("AtualizarMotorista Romaneio: ") + Num(vSequencialRomaneio),
                   {}, QStringLiteral("codigo"), kMotorista, QStringLiteral("Atenção! Falha na Atualização do Motorista - "),
                   {{QStringLiteral("cpf_motorista"), Q_Romaneio->FieldByName(QStringLiteral("CPF_CNPJ_MOTORISTA"))->AsString()},
                    {QStringLiteral("nome"), Q_Romaneio->FieldByName(QStringLiteral("NOME"))->AsString()}},
                   entidade, Num(entidade)});
}

bool TF_IntegracaoMonitoramentoViagens::AtualizarAjudante(double AIdAPI, const QString& ARecurso) {
  const double entidade = Q_BuscaAjudanteRomaneio->FieldByName(QStringLiteral("ID_ENTIDADE_ENTREGADOR"))->AsFloat();
  // The assistant's name, not the driver's: the record is the assistant's.
  return Atualiza(*this, AIdAPI, ARecurso,
                  {QStringLiteral("Atualizando motorista"), QStringLiteral("AtualizarAjudante Romaneio: ") + Num(vSequencialRomaneio),
                   {}, QStringLiteral("codigo_embarcador"), kMotorista, QStringLiteral("Atenção! Falha na Atualização do Ajudante - "),
                   {{QStringLiteral("cpf_ajudante"), Q_BuscaAjudanteRomaneio->FieldByName(QStringLiteral("CPF_CNPJ_ENTREGADOR"))->AsString()},
                    {QStringLiteral("nome"), Q_BuscaAjudanteRomaneio->FieldByName(QStringLiteral("ENTREGADOR_NOME"))->AsString()}},
                   entidade, Num(entidade)});
}

// The plate goes both into the address and into the body. The returned code is stored under the
// equipment id, while the log row is keyed by the load.
bool TF_IntegracaoMonitoramentoViagens::AtualizarVeiculo(double AIdAPI, const QString& ARecurso) {
  const QString placa = Q_Romaneio->FieldByName(QStringLiteral("PLACA_VEICULO"))->AsString();
  return Atualiza(*this, AIdAPI, ARecurso,
                  {QStringLiteral("Atualizando veículo"), QStringLiteral("AtualizarVeiculo Placa: ") + placa, placa,
                   QStringLiteral("codigo"), kVeiculo, QStringLiteral("Atenção! Falha na Busca de Veículo - "),
                   {{QStringLiteral("placa"), placa},
                    {QStringLiteral("tipo_veiculo"), Q_Romaneio->FieldByName(QStringLiteral("TIPO_RODADO"))->AsString()}},
                   Q_Romaneio->FieldByName(QStringLiteral("CODIGO_VEICULO"))->AsFloat(), Num(vSequencialRomaneio)});
}
