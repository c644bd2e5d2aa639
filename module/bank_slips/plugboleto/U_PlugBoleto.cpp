/*
 * Registers receivable titles with the PlugBoleto service over HTTP and brings their slips back as
 * PDF. Inclusion turns the dataset into JSON through the column maps, posts one title at a time
 * and stores the integration id on the title; the later consultation starts from that id, asks for
 * the status, requests a print and stores the PDF. Both take the environment from the first row
 * and send through one Cliente for the run. The dataset cursor is shared state: building the JSON
 * moves it, so callers must place it again. Outcomes go to the history through InserirLog.
 */
#include "module/bank_slips/plugboleto/U_PlugBoleto.h"

#include <QRegularExpression>
#include <QThread>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>

#include "module/bank_slips/plugboleto/FMXUtils.h"
#include "module/bank_slips/plugboleto/UDeDadosParaJSON.h"
#include "module/edoc_control/U_ServicosEdoc.h"
#include "platform/data/DB.h"
#include "platform/data/DBTables.h"
#include "platform/net/HttpClient.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Graphics.h"

using json = nlohmann::ordered_json;

// ------------------------------------------------------------------------------- settings

TConfiguracaoPlugBoleto TConfiguracaoPlugBoleto::DoAmbiente() {
  // Unset variables leave empty strings and raise nothing here. A missing host is only noticed
  // when Cliente checks the address of a request, and a missing payee when the Cliente is built.
  TConfiguracaoPlugBoleto c;
  c.HostRegistro = qEnvironmentVariable("TAVRO_PLUGBOLETO_HOST_REGISTRO");
  c.HostRegistroHomologacao = qEnvironmentVariable("TAVRO_PLUGBOLETO_HOST_REGISTRO_HOMOLOGACAO");
  c.HostImpressao = qEnvironmentVariable("TAVRO_PLUGBOLETO_HOST_IMPRESSAO");
  c.HostImpressaoHomologacao = qEnvironmentVariable("TAVRO_PLUGBOLETO_HOST_IMPRESSAO_HOMOLOGACAO");
  c.CnpjSoftwareHouse = qEnvironmentVariable("TAVRO_PLUGBOLETO_CNPJ_SH");
  c.TokenSoftwareHouse = qEnvironmentVariable("TAVRO_PLUGBOLETO_TOKEN_SH");
  c.CnpjCedente = qEnvironmentVariable("TAVRO_PLUGBOLETO_CNPJ_CEDENTE");
  bool ok = false;
  const int t = qEnvironmentVariable("TAVRO_PLUGBOLETO_TIMEOUT_MS").toInt(&ok);
  // Text that is not a number, zero and negatives keep the default of TimeoutMs; "5000" sets it to
  // 5000, while "0" or "abc" changes nothing.
  if (ok && t > 0) c.TimeoutMs = t;
  return c;
}

QString TServicosPlugBoleto::registro(const char* caminho, bool ambos) const {
  // The production host needs both conditions. A service that passes false for ambos goes to the
  // homologation host whatever the environment of the run.
  const QString host = producao() && ambos ? c_.HostRegistro : c_.HostRegistroHomologacao;
  return host + QLatin1String(caminho);
}

QString TServicosPlugBoleto::impressao(const char* caminho, bool ambos) const {
  const QString host = producao() && ambos ? c_.HostImpressao : c_.HostImpressaoHomologacao;
  return host + QLatin1String(caminho);
}

QString TServicosPlugBoleto::ConsultaBoleto() const { return registro("/api/v1/boletos"); }
QString TServicosPlugBoleto::IncluiServicoBoleto() const { return registro("/api/v1/boletos/lote"); }
QString TServicosPlugBoleto::DescartaServicoBoleto() const { return registro("/api/v1/boletos/descarta/lote"); }
QString TServicosPlugBoleto::SolicitandoPDF() const { return registro("/api/v1/boletos/impressao/lote"); }
// The trailing slash matters, since the protocol is appended directly to this address.
QString TServicosPlugBoleto::ProtocoloPDF() const { return impressao("/api/v1/boletos/impressao/lote/"); }
QString TServicosPlugBoleto::ConsultaRemessaAlteracao() const { return registro("/api/v1/boletos/altera/lote/", false); }
QString TServicosPlugBoleto::ConsultaRemessaBaixa() const { return registro("/api/v1/boletos/baixa/lote/", false); }
QString TServicosPlugBoleto::GeraArquivoRemessa() const { return registro("/api/v1/remessas/lote", false); }
QString TServicosPlugBoleto::GeraArquivoRemessaAlteracao() const { return registro("/api/v1/boletos/altera/lote", false); }
QString TServicosPlugBoleto::GeraArquivoRemessaBaixa() const { return registro("/api/v1/boletos/baixa/lote", false); }
QString TServicosPlugBoleto::IncluiContaCorrente() const { return registro("/api/v1/cedentes/contas", false); }
QString TServicosPlugBoleto::AlteraContaCorrente() const { return registro("/api/v1/cedentes/contas/", false); }
QString TServicosPlugBoleto::IncluiConvenioConta() const { return registro("/api/v1/cedentes/contas/convenios", false); }
QString TServicosPlugBoleto::AlteraConvenioConta() const { return impressao("/api/v1/cedentes/contas/convenios/", false); }
QString TServicosPlugBoleto::UploadArquivoRetornoRemessa() const { return registro("/api/v1/retornos", false); }
QString TServicosPlugBoleto::ConsultaArquivoRetornoRemessa() const { return registro("/api/v1/retornos/", false); }

namespace {

const QString kAmbienteHomologacao = QStringLiteral("0");

// ------------------------------------------------------------------------------- small helpers

std::unique_ptr<TQuery> Consulta(const QString& sql) {
  // Gives back a query that is bound to the database but neither opened nor executed, so the
  // caller can still set its parameters.
  auto q = std::make_unique<TQuery>();
  q->SetDatabaseName(QStringLiteral("Data_Base"));
  q->SQL().SetText(sql);
  return q;
}

QString TextoPlugBoleto(TDataSet& ds, const char* coluna) {
  // A missing column and a null value both read as empty text, so callers can test optional
  // columns with isEmpty alone.
  const TField* f = ds.FindField(QString::fromLatin1(coluna));
  return f && !f->IsNull() ? f->AsString() : QString();
}

double Numero(TDataSet& ds, const char* coluna) {
  // Same tolerance as for text: a missing or null column counts as 0, which callers read as "not
  // set" for dates, days and amounts.
  const TField* f = ds.FindField(QString::fromLatin1(coluna));
  return f && !f->IsNull() ? f->AsFloat() : 0;
}

std::string Utf8(const QString& s) { return s.toUtf8().toStdString(); }
QString DeUtf8(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// One line in the caller's log: bold unless black, the control focused when it can be.
void LinhaLog(TRichEdit* log, const QString& texto, TColor cor) {
  // Callers may run without a log control; the line is then dropped.
  if (!log) return;
  log->SelAttributes()->SetColor(cor);
  log->SelAttributes()->SetStyle(cor != clBlack ? unsigned(fsBold) : 0u);
  log->Lines()->Add(texto);
  if (log->CanFocus()) log->SetFocus();
}

QString Ambiente(TDataSet& ds) {
  // Without the column the run falls to homologation, so a dataset that says nothing about its
  // environment does not reach the production host.
  const TField* f = ds.FindField(QStringLiteral("conta_homologada"));
  return f ? f->AsString() : kAmbienteHomologacao;
}

// The payee: the dataset's "CNPJ", else the installation's; never a built-in one.
QString CnpjCedente(TDataSet& ds, const TConfiguracaoPlugBoleto& c) {
  // The column wins as soon as it exists, even when its value is blank; the installation's setting
  // is used only for datasets that lack the column.
  if (const TField* f = ds.FindField(QStringLiteral("CNPJ"))) return f->AsString();
  if (!c.CnpjCedente.trimmed().isEmpty()) return c.CnpjCedente.trimmed();
  throw Exception(QStringLiteral("Atenção! CNPJ do cedente não informado: os títulos não trazem o CNPJ da empresa e a "
                                 "instalação não define TAVRO_PLUGBOLETO_CNPJ_CEDENTE. Nada foi enviado ao PlugBoleto."));
}

// A client of one run with the service's three headers. The token goes only in its header.
class Cliente {
public:
  // Building the client already settles the payee, so a run without one stops here before any
  // request. The services object is kept by reference and must outlive the client.
  Cliente(TDataSet& ds, const TServicosPlugBoleto& s) : servicos_(s) {
    const TConfiguracaoPlugBoleto& c = s.Configuracao();
    http_.setConnectTimeout(std::chrono::milliseconds(c.TimeoutMs));
    http_.setTimeout(std::chrono::milliseconds(c.TimeoutMs));
    const QString cedente = CnpjCedente(ds, c);
    // A header value ends at the first line break. A setting stored with a trailing newline would
    // otherwise break the header block.
    auto limpo = [](const QString& v) { return Utf8(v).substr(0, Utf8(v).find_first_of("\r\n")); };
    // The service takes both CNPJ as their fourteen digits, never as the register writes them.
    auto digitos = [](const QString& v) { return Utf8(QString(v).remove(QRegularExpression(QStringLiteral("\\D")))); };
    // Punctuation is stripped from both registers: "12.345.678/0001-90" is sent as
    // "12345678000190".
    http_.setHeaders({"cnpj-sh: " + digitos(c.CnpjSoftwareHouse), "token-sh: " + limpo(c.TokenSoftwareHouse),
                      "cnpj-cedente: " + digitos(cedente)});
  }
  net::HttpResponse get(const QString& url) { return http_.get(Endereco(url)); }
  net::HttpResponse post(const QString& url, const QString& corpo) {
    return http_.post(Endereco(url), Utf8(corpo), "application/json");
  }

private:
  // Checks the full address before each get and post. With an unset host only the path is left,
  // such as "/api/v1/boletos/lote", which has no host and gives the configuration message instead
  // of an obscure network error.
  static std::string Endereco(const QString& url) {
    const QUrl u(url);
    if (!u.isValid() || u.host().isEmpty() || (u.scheme() != QLatin1String("https") && u.scheme() != QLatin1String("http")))
      throw Exception(QStringLiteral("Endereço do PlugBoleto não configurado ou inválido (TAVRO_PLUGBOLETO_HOST_*): ") +
                      QString::fromStdString(net::enderecoParaMensagem(Utf8(url))));
    return Utf8(url);
  }
  const TServicosPlugBoleto& servicos_;
  net::HttpClient http_;
};

json ParseObjeto(const std::string& texto, const QString& contexto) {
  // The false turns parser exceptions off, so bad text comes back as a discarded value and ends in
  // the same message as valid JSON that is not an object. The contexto text is placed inside the
  // sentence and must bring its own preposition, as in "à inclusão".
  json r = json::parse(texto, nullptr, false);
  if (r.is_discarded() || !r.is_object())
    throw Exception(QStringLiteral("A resposta do PlugBoleto ") + contexto + QStringLiteral(" não é um JSON válido."));
  return r;
}

// Answers are unescaped before they are parsed or recorded, so the history shows readable accents.
// Escapes that JSON needs survive, which keeps the text parseable afterwards.
QString DaResposta(const net::HttpResponse& r) { return TFMXUtils::ReplaceHexToString(DeUtf8(r.body)); }

QString MensagemStatus(const net::HttpResponse& r, const QString& contexto) {
  return QStringLiteral("O PlugBoleto respondeu %1 %2.").arg(r.status).arg(contexto);
}

// ------------------------------------------------------------------------------- JSON of a title

json ValorDoCampo(const TDeDadosParaJSON& e, TDataSet& ds) {
  // Turns one map entry into its JSON value for the current row. A null result has two meanings:
  // for the date types it is a value to send, for the others it tells PreencheMembros to leave the
  // member out.
  const TField* f = e.NomeColunaDataSet.isEmpty() ? nullptr : ds.FindField(e.NomeColunaDataSet);
  using T = TJSONTipoCampo;
  if (!f) {
    // Defaults for a member with no column: empty text, false, null for dates, and 0 for
    // tpNumeric, tpInteger and tpMoney. The member is still sent in these cases.
    switch (e.TipoDoCampoJSON) {
      case T::tpString: return "";
      case T::tpBoolean: return false;
      case T::tpDate:
      case T::tpDateTime: return nullptr;
      default: return 0;
    }
  }
  // The concrete field class decides the format, not the value. Integer fields are singled out
  // because tpNumeric sends them as JSON numbers, while other numeric fields go as text.
  const bool inteiro = dynamic_cast<const TIntegerField*>(f) || dynamic_cast<const TLargeintField*>(f);
  const bool numerico = dynamic_cast<const TNumericField*>(f) != nullptr;
  switch (e.TipoDoCampoJSON) {
    case T::tpString: {
      QString t;
      // Date columns mapped as tpString are written with slashes, unlike tpDate below, which uses
      // hyphens. A null stays an empty string.
      if (!f->IsNull())
        t = dynamic_cast<const TDateTimeField*>(f) ? FormatDateTime(QStringLiteral("dd/mm/yyyy"), f->AsDateTime()) : f->AsString();
      // Only the capital Á is replaced here; other accented letters pass through unchanged.
      return Utf8(t.replace(QStringLiteral("Á"), QStringLiteral("A")));
    }
    case T::tpNumeric:
      if (inteiro) return json(f->IsNull() ? 0 : qint64(f->AsFloat()));
      if (numerico) return Utf8(f->AsString());
      return json();  // no member
    // Rounds to the nearest whole number, so 2.6 is sent as 3, and null is sent as 0.
    case T::tpInteger: return json(f->IsNull() ? 0 : qint64(std::llround(f->AsFloat())));
    case T::tpBoolean: return json(!f->IsNull() && f->AsBoolean());
    case T::tpDate:
      // A blank date becomes an explicit JSON null, and PreencheMembros keeps that member.
      if (f->AsString().trimmed().isEmpty()) return nullptr;
      return Utf8(FormatDateTime(QStringLiteral("dd-mm-yyyy"), f->AsDateTime()));
    case T::tpDateTime:
      if (f->AsString().trimmed().isEmpty()) return nullptr;
      return Utf8(FormatDateTime(QStringLiteral("dd-mm-yyyy\"T\"hh:nn:ss.zzz"), f->AsDateTime()));
    case T::tpMoney:
      // Only fractional numeric fields are formatted as money, with null counting as 0. An integer
      // or text column under tpMoney yields no member at all.
      if (numerico && !inteiro) return Utf8(FormatFloat(QStringLiteral("#,##0.00"), f->IsNull() ? 0 : f->AsFloat()));
      return json();
  }
  return json();
}

void PreencheMembros(json& objeto, const TMapaColunas& mapa, TDataSet& ds) {
  // The JSON type keeps insertion order, so members come out in the order of the map. Assigning by
  // name means a repeated API name would overwrite the earlier value in its original place.
  for (const auto& e : mapa.Entradas()) {
    json v = ValorDoCampo(*e, ds);
    // tpNumeric and tpMoney on a column of another kind give no member.
    const bool semMembro = v.is_null() && e->TipoDoCampoJSON != TJSONTipoCampo::tpDate &&
                           e->TipoDoCampoJSON != TJSONTipoCampo::tpDateTime;
    if (!semMembro) objeto[Utf8(e->NomeColunaAPI)] = std::move(v);
  }
}

// One value of a title's lookups; a failure leaves the placeholder in the text.
void Substitui(QString& texto, const QString& marca, const std::function<QString()>& valor) {
  // The lookup runs only when its mark is in the text, which spares a database query for each
  // unused placeholder.
  if (!texto.contains(marca)) return;
  try {
    // The value is computed before the text is touched, so a lookup that throws leaves the text as
    // it was.
    texto.replace(marca, valor());
  } catch (const std::exception&) {
  }
}

// Returns the first column of the first row as text. No row and a null value both give an empty
// string, which makes Substitui remove the placeholder; only an exception leaves it standing.
QString UmValor(const QString& sql, double titulo) {
  auto q = Consulta(sql);
  q->ParamByName(QStringLiteral("TITULO")).SetAsFloat(titulo);
  q->Open();
  return q->IsEmpty() || q->Fields()[0]->IsNull() ? QString() : q->Fields()[0]->AsString();
}

QString MensagemDoTitulo(TDataSet& ds, TQuery& observacoes) {
  // Open must follow a Close, so that the query runs again for each title instead of keeping the
  // rows read for the previous one.
  observacoes.Close();
  observacoes.Open();
  QString texto = TextoPlugBoleto(observacoes, "OBSERVACAO_BOLETO");
  const double titulo = Numero(ds, "SEQUENCIAL_TITULO_RECEBER");
  Substitui(texto, QStringLiteral("<numero nota>"), [&] {
    return UmValor(QStringLiteral("SELECT NS.NOTA_SAIDA FROM TAVRO_FIN.RELACIONAMENTO_TITULO_RECEBER R, TAVRO_MAT.NOTA_SAIDA NS\n"
                                  " WHERE R.SEQUENCIAL_TITULO_RECEBER = :TITULO AND NS.SEQUENCIAL_NOTA_SAIDA = R.SEQUENCIAL_NOTA_SAIDA"),
                   titulo);
  });
  Substitui(texto, QStringLiteral("<numero pedido>"), [&] {
    return UmValor(QStringLiteral("SELECT P.NUMERO_PEDIDO FROM TAVRO_FIN.RELACIONAMENTO_TITULO_RECEBER R, TAVRO_VEN.PEDIDO P\n"
                                  " WHERE R.SEQUENCIAL_TITULO_RECEBER = :TITULO AND P.SEQUENCIAL_PEDIDO = R.SEQUENCIAL_PEDIDO"),
                   titulo);
  });
  Substitui(texto, QStringLiteral("<codigo cliente>"), [&] {
    return UmValor(QStringLiteral("SELECT CODIGO_CLIENTE FROM TAVRO_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = :TITULO"),
                   titulo);
  });
  Substitui(texto, QStringLiteral("<codigo agente>"), [&] {
    return UmValor(
        QStringLiteral("SELECT CODIGO_REPRESENTANTE FROM TAVRO_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = :TITULO"),
        titulo);
  });
  // The remaining marks come from the current row and need no query. With an abatement of 0 or
  // none the mark disappears; with 10 it becomes the whole sentence around the formatted amount.
  const double abatimento = Numero(ds, "DESCONTO_ABATIMENTO");
  texto.replace(QStringLiteral("<valor abatimento>"),
                abatimento > 0 ? QStringLiteral(" Conceder Abatimento de R$") + FormatFloat(QStringLiteral(",0.00"), abatimento) +
                                     QStringLiteral(" sobre o Valor do Título")
                               : QString());
  texto.replace(QStringLiteral("<valor_multa>"), FormatFloat(QStringLiteral("####0.00"), Numero(ds, "VALOR_MULTA")));
  // Zero days, or no such column, removes the protest sentence; 5 days yields "Sujeito a Protesto
  // após 5 dias do Vencimento".
  const double dias = Numero(ds, "DIAS_PROTESTO");
  texto.replace(QStringLiteral("<dias protesto>"),
                dias > 0 ? QStringLiteral("Sujeito a Protesto após ") + TextoPlugBoleto(ds, "DIAS_PROTESTO") +
                               QStringLiteral(" dias do Vencimento")
                         : QString());
  return texto;
}

// ------------------------------------------------------------------------------- database

void Executa(const QString& sql, const std::vector<std::pair<QString, Variant>>& params) {
  auto q = Consulta(sql);
  for (const auto& [nome, valor] : params) q->ParamByName(nome).SetValue(valor);
  q->ExecSQL();
}

// Stores empty text as NULL, so that blank and absent values look alike in the tables.
Variant TextoOuNulo(const QString& s) { return s.isEmpty() ? Null() : Variant(s); }

void LimpaIdTitulo(double titulo) {
  Executa(QStringLiteral("UPDATE TAVRO_FIN.TITULO_RECEBER SET ID_INTEGRACAO_PLUGBOLETO = NULL\n"
                         " WHERE SEQUENCIAL_TITULO_RECEBER = :TITULO"),
          {{QStringLiteral("TITULO"), Variant(titulo)}});
}

// Stores one slip; for "E-DOC" the earlier ones go in the same transaction, so a failed
// insert keeps them.
void GravaBoleto(const TDadosBoleto& b, bool substitui) {
  TDatabase* db = TDatabase::Find(QStringLiteral("Data_Base"));
  // Only a transaction started here is committed or rolled back here. If the caller already has
  // one open, the delete and the insert join it and the caller decides their fate.
  const bool propria = db && !db->InTransaction();
  if (propria) db->StartTransaction();
  try {
    // The delete comes first but is confirmed only together with the insert, so a failed insert
    // does not cost the title its earlier slip.
    if (substitui)
      Executa(QStringLiteral("DELETE FROM TAVRO_FIN.TITULO_RECEBER_BOLETO WHERE SEQUENCIAL_TITULO_RECEBER = :TITULO"),
              {{QStringLiteral("TITULO"), Variant(b.sequencialTitulo)}});
    auto q = Consulta(QStringLiteral(
        "INSERT INTO TAVRO_FIN.TITULO_RECEBER_BOLETO (ID_TITULO_RECEBER_BOLETO, SEQUENCIAL_TITULO_RECEBER, NOME_ARQUIVO,\n"
        "       BOLETO_IMPRESSO, USUARIO_CRIACAO, DATA_CRIACAO, ORIGEM, VALOR_BOLETO, JUSTIFICATIVA)\n"
        "VALUES (TAVRO_FIN.SQ_TITULO_RECEBER_BOLETO.NEXTVAL, :TITULO, :NOME, :BOLETO, USER, SYSDATE, :ORIGEM, :VALOR,\n"
        "       :JUSTIFICATIVA)"));
    q->ParamByName(QStringLiteral("TITULO")).SetAsFloat(b.sequencialTitulo);
    q->ParamByName(QStringLiteral("NOME")).SetAsString(b.nomeArquivo);
    TParam& blob = q->ParamByName(QStringLiteral("BOLETO"));
    blob.SetDataType(ftBlob);
    // Latin-1 maps each byte to the character of the same code, so the PDF bytes pass through the
    // text type unchanged. Decoding them as UTF-8 would alter the binary parts.
    blob.SetValue(Variant(QString::fromLatin1(b.arquivoBoleto)));
    q->ParamByName(QStringLiteral("ORIGEM")).SetValue(TextoOuNulo(b.origem));
    q->ParamByName(QStringLiteral("VALOR")).SetAsFloat(b.valorBoleto);
    // The justification is kept only when there is an origin; without one both columns are NULL.
    q->ParamByName(QStringLiteral("JUSTIFICATIVA")).SetValue(b.origem.isEmpty() ? Null() : TextoOuNulo(b.justificativa));
    q->ExecSQL();
    if (propria) db->Commit();
  } catch (...) {
    // The check on InTransaction avoids a rollback when the transaction has already ended, and the
    // rethrow leaves the message to the caller.
    if (propria && db->InTransaction()) db->Rollback();
    throw;
  }
}

tplugBoleto ConsultaSituacao(Cliente& cliente, const TServicosPlugBoleto& s, const QString& id, QString* endereco = nullptr,
                             QString* resposta = nullptr) {
  // The id travels in the query string, so it is percent-encoded to keep characters such as "&"
  // from ending the parameter.
  const QString url = s.ConsultaBoleto() + QStringLiteral("?IdIntegracao=") + QString::fromLatin1(QUrl::toPercentEncoding(id));
  // The address and the answer are handed out before the status is checked, so a caller that logs
  // them has both even when this function throws.
  if (endereco) *endereco = url;
  const net::HttpResponse r = cliente.get(url);
  const QString texto = DaResposta(r);
  if (resposta) *resposta = texto;
  if (r.status < 200 || r.status >= 300) throw Exception(MensagemStatus(r, QStringLiteral("à consulta do boleto")));
  return plugboleto::LeRespostaSituacao(id, Utf8(texto));
}

void CertificadoValido(TDataSet& titulos) {
  // Both columns must be present, even if empty, because a missing one would read as 0 and
  // silently switch the check off.
  for (const char* campo : {"certificado_boleto_dias_aviso", "certificado_boleto_vencimento"})
    if (!titulos.FindField(QString::fromLatin1(campo)))
      throw Exception(QStringLiteral("Atenção! Campo [%1] não informado no processo de Inclusão do PlugBoleto")
                          .arg(QString::fromLatin1(campo)));
  const double vencimento = Numero(titulos, "certificado_boleto_vencimento");
  const double aviso = Numero(titulos, "certificado_boleto_dias_aviso");
  // A null or zero expiry means there is no certificate date to check.
  if (vencimento <= 0) return;
  const double hoje = Date();
  const QString data = FormatDateTime(QStringLiteral("dd/mm/yyyy"), vencimento);
  // Dates are day numbers and the floor drops any time of day, so the expiry day itself already
  // counts as expired.
  if (hoje >= std::floor(vencimento))
    throw Exception(QStringLiteral("O Certificado está Vencido desde ") + data +
                    QStringLiteral("! É necessário atualizá-lo na Plataforma PlugBoleto e também nos Parâmetros de Cobrança! "));
  const int dias = int(std::floor(vencimento) - hoje);
  // With a notice of 30 days, a certificate that expires in 10 gives 10 <= 30 and a warning, and
  // the run goes on. A notice of 0 turns the warning off.
  if (aviso > 0 && dias <= aviso)
    MessageDlg(QStringLiteral("Faltam %1 dias para o vencimento do Certificado! É necessário atualizá-lo na Plataforma "
                              "PlugBoleto e também nos Parâmetros de Cobrança antes do vencimento que é %2 !")
                   .arg(dias)
                   .arg(data),
               mtWarning, mbOK);
}

void EscreveListas(TRichEdit* log, const QStringList& erros, const QStringList& sucessos) {
  for (const QString& l : erros) LinhaLog(log, l, clRed);
  for (const QString& l : sucessos) LinhaLog(log, l, clGreen);
}

// Adapts the free functions to the interface through which the rest of the program registers
// slips. The calls need the leading "::", since the members have the same names and would
// otherwise hide the global functions.
class RegistroPlugBoleto final : public IRegistroBoletos {
public:
  void IncluiBoletosPlugBoleto(TComponent* form, TQuery& titulos, TQuery& observacoes, TRichEdit* log) override {
    ::IncluiBoletosPlugBoleto(form, titulos, &observacoes, log);
  }
  void ConsultaBoletosPlugBoleto(TComponent* form, TDataSet& titulos, const QString& origem, const QString& programa,
                                 const QString& justificativa, TRichEdit* log) override {
    ::ConsultaBoletosPlugBoleto(form, titulos, origem, programa, justificativa, log);
  }
};

}  // namespace

// ------------------------------------------------------------------------------- shared routines

namespace plugboleto {

// Returns the wait by reference, so it can be exchanged for another function. Negative times are
// raised to 0, because the cast to unsigned would turn them into a very long sleep.
std::function<void(int)>& Aguardar() {
  static std::function<void(int)> f = [](int ms) { QThread::msleep(static_cast<unsigned long>(std::max(ms, 0))); };
  return f;
}

QStringList LinhasMensagem(QString texto) {
  QStringList linhas;
  if (texto.trimmed().isEmpty()) return linhas;
  // Line breaks go first, so that only periods divide the text into lines.
  texto.remove(u'\r');
  texto.remove(u'\n');
  // Takes at most eight sentences, each cut to 70 characters with its period counted. Text after
  // the last period is dropped: "Não receber após o vencimento. Protestar" gives the single line
  // "Nao receber apos o vencimento.", and text without a period gives none.
  for (int i = 0; i < 8; ++i) {
    const qsizetype ponto = texto.indexOf(u'.');
    if (ponto < 0) break;
    const QString linha = TFMXUtils::RemoveAcento(texto.left(ponto + 1).trimmed().left(70));
    texto.remove(0, ponto + 1);
    // A blank piece adds no line but still uses up one of the eight rounds.
    if (!linha.isEmpty()) linhas << linha;
  }
  return linhas;
}

json MontaJSONTitulos(TDataSet& titulos, TQuery* observacoes) {
  json lista = json::array();
  // Walks the whole dataset and leaves the cursor at the end, so the caller has to go back to the
  // first row. One object is made per row, without skipping, and IncluiBoletosPlugBoleto relies on
  // this to pair objects with rows.
  for (titulos.First(); !titulos.Eof(); titulos.Next()) {
    json objeto = json::object();
    PreencheMembros(objeto, MapaBoleto(), titulos);
    if (observacoes) {
      const QStringList linhas = LinhasMensagem(MensagemDoTitulo(titulos, *observacoes));
      // The number is padded to two digits: index 0 becomes TituloMensagem01 and index 7, the last
      // possible, TituloMensagem08.
      for (int i = 0; i < linhas.size(); ++i)
        objeto[Utf8(QStringLiteral("TituloMensagem%1").arg(i + 1, 2, 10, QLatin1Char('0')))] = Utf8(linhas[i]);
    }
    lista.push_back(std::move(objeto));
  }
  return lista;
}

json MontaJSONImpressao(TDataSet& titulos, const QString& id) {
  json objeto = json::object();
  PreencheMembros(objeto, MapaImpressao(), titulos);
  // The service expects a list, though a single slip is requested here.
  objeto["Boletos"] = json::array({Utf8(id)});
  return objeto;
}

QString NomeArquivoBoleto(const QString& id, double hoje) {
  // Both values are filled in by one arg call, so a percent sign in the id is not taken for
  // another placeholder. Id "abc" gives "pb_", the day as dd-mm-yyyy and "_abc.pdf".
  return QStringLiteral("pb_%1_%2.pdf").arg(FormatDateTime(QStringLiteral("dd-mm-yyyy"), hoje), id);
}

namespace {
const json* Membro(const json& o, const char* nome) {
  // Gives nullptr for an absent member and for a value that is not an object, so lookups need no
  // type check first. The pointer refers into the given JSON and must not outlive it.
  if (!o.is_object()) return nullptr;
  const auto it = o.find(nome);
  return it == o.end() ? nullptr : &*it;
}
QString TextoJson(const json* v) {
  if (!v || v->is_null()) return {};
  // Strings come without quotes and other values as their JSON text, so an id sent as 123 or as
  // "123" reads the same.
  return v->is_string() ? DeUtf8(v->get<std::string>()) : DeUtf8(v->dump());
}
}  // namespace

TRespostaInclusao LeRespostaInclusao(const std::string& texto) {
  const json r = ParseObjeto(texto, QStringLiteral("à inclusão"));
  // Reads the answer to the inclusion of one title, which is why only the first element of either
  // list matters. A filled _sucesso wins over _falha; if both are empty or absent, the result is a
  // failure without id or message.
  const json* dados = Membro(r, "_dados");
  if (!dados || !dados->is_object())
    throw Exception(QStringLiteral("Atenção boleto não processado! Objeto _dados não encontrado"));
  TRespostaInclusao resposta;
  const json* sucesso = Membro(*dados, "_sucesso");
  if (sucesso && sucesso->is_array() && !sucesso->empty()) {
    resposta.sucesso = true;
    resposta.id = TextoJson(Membro((*sucesso)[0], "idintegracao"));
    return resposta;
  }
  const json* falha = Membro(*dados, "_falha");
  if (falha && falha->is_array() && !falha->empty()) {
    const json& f = (*falha)[0];
    // A failure can also carry an id, nested one level deeper than in the success case.
    if (const json* d = Membro(f, "_dados")) resposta.id = TextoJson(Membro(*d, "idintegracao"));
    if (const json* e = Membro(f, "_erro"))
      if (const json* erros = Membro(*e, "erros")) {
        // The error object is flattened to text for the user: non-ASCII characters stay readable
        // and the braces are removed.
        resposta.erro = TFMXUtils::ReplaceHexToString(DeUtf8(erros->dump(-1, ' ', false)));
        resposta.erro.remove(u'{');
        resposta.erro.remove(u'}');
      }
  }
  return resposta;
}

tplugBoleto LeRespostaSituacao(const QString& id, const std::string& texto) {
  const json r = ParseObjeto(texto, QStringLiteral("à consulta do boleto"));
  const json* dados = Membro(r, "_dados");
  if (!dados || !dados->is_array())
    throw Exception(QStringLiteral("Atenção boleto não processado! Objeto _dados não encontrado"));
  // An empty list means the service has no slip under this id. The result then has an empty
  // id_integracao, which callers test to tell "unknown" from "found".
  if (dados->empty()) return {};
  // The id returned is the one that was asked for; only the status text comes from the answer.
  return {id, TextoJson(Membro((*dados)[0], "situacao"))};
}

TRespostaImpressao LeRespostaImpressao(const std::string& texto) {
  TRespostaImpressao resposta;
  // Both words are searched in the raw text, wherever they stand. A failure returns before
  // parsing, so that answer need not be valid JSON nor carry a protocol.
  resposta.falha = texto.find("FALHA") != std::string::npos;
  resposta.processando = texto.find("PROCESSANDO") != std::string::npos;
  if (resposta.falha) return resposta;
  const json r = ParseObjeto(texto, QStringLiteral("ao pedido de impressão"));
  const json* dados = Membro(r, "_dados");
  if (!dados) throw Exception(QStringLiteral("Atenção boleto não processado! Objeto _dados não encontrado"));
  resposta.protocolo = TextoJson(Membro(*dados, "protocolo"));
  // Without a protocol there is no address to fetch the PDF from, so the title cannot go on.
  if (resposta.protocolo.isEmpty())
    throw Exception(QStringLiteral("Atenção boleto não processado! O PlugBoleto não deu o protocolo da impressão."));
  return resposta;
}

void InserirLog(const tLogBoleto& log) {
  try {
    auto q = Consulta(QStringLiteral(
        "BEGIN\n"
        "  TAVRO_FIN.PKG_HISTORICO_PLUGBOLETO.INSERIR_LOG(P_SEQUENCIAL_TITULO_RECEBER => :P_SEQUENCIAL_TITULO_RECEBER,\n"
        "    P_JSON => :P_JSON, P_JSON_RETORNO => :P_JSON_RETORNO, P_RESULTADO => :P_RESULTADO, P_MENSAGEM => :P_MENSAGEM);\n"
        "END;"));
    q->ParamByName(QStringLiteral("P_SEQUENCIAL_TITULO_RECEBER")).SetAsFloat(log.sequencial_ttulo_receber);
    q->ParamByName(QStringLiteral("P_JSON")).SetValue(TextoOuNulo(log.json_envio));
    q->ParamByName(QStringLiteral("P_JSON_RETORNO")).SetValue(TextoOuNulo(log.json_retorno));
    q->ParamByName(QStringLiteral("P_RESULTADO")).SetValue(TextoOuNulo(log.resultado));
    q->ParamByName(QStringLiteral("P_MENSAGEM")).SetValue(TextoOuNulo(log.mensagem));
    q->ExecSQL();
  } catch (const std::exception&) {
    // The history never stops a registration.
  }
}

void GravaIdIntegracao(double titulo, const QString& id, double contaDefault) {
  // An empty id is stored as NULL. TIPO_REMESSA is copied from the account in the same statement,
  // and an account that is not found leaves it NULL.
  Executa(QStringLiteral("UPDATE TAVRO_FIN.TITULO_RECEBER\n"
                         "   SET ID_INTEGRACAO_PLUGBOLETO = :ID,\n"
                         "       TIPO_REMESSA = (SELECT CC.TIPO_REMESSA FROM TAVRO_FIN.CONTA_CORRENTE CC\n"
                         "                        WHERE CC.SEQUENCIAL_CONTA_CORRENTE = :CONTA)\n"
                         " WHERE SEQUENCIAL_TITULO_RECEBER = :TITULO"),
          {{QStringLiteral("ID"), TextoOuNulo(id)},
           {QStringLiteral("CONTA"), Variant(contaDefault)},
           {QStringLiteral("TITULO"), Variant(titulo)}});
}

}  // namespace plugboleto

// ------------------------------------------------------------------------------- inclusion

void IncluiBoletosPlugBoleto(TComponent*, TDataSet& titulos, TQuery* observacoes, TRichEdit* log) {
  // The certificate, the environment and the payee are all read from the first row and hold for
  // the whole run, so a dataset should not mix accounts of different environments.
  titulos.First();
  CertificadoValido(titulos);
  TServicosPlugBoleto servicos;
  servicos.Producao = Ambiente(titulos);
  Cliente cliente(titulos, servicos);
  // The list is unescaped as a whole and parsed again, so the elements sent below hold the plain
  // characters. A parse failure at this point ends the run before anything is posted.
  const QString textoLista = TFMXUtils::ReplaceHexToString(DeUtf8(plugboleto::MontaJSONTitulos(titulos, observacoes).dump()));
  const json lista = json::parse(Utf8(textoLista));
  QStringList erros, sucessos;
  // Building the list left the cursor at the end. From here on the element and the row advance
  // together, one Next per element; a path that skipped the Next would store ids on the wrong
  // titles.
  titulos.First();
  for (const json& elemento : lista) {
    const double titulo = Numero(titulos, "SEQUENCIAL_TITULO_RECEBER");
    const QString nosso = TextoPlugBoleto(titulos, "NUMERO_TITULO_BANCO");
    const QString idAtual = TextoPlugBoleto(titulos, "ID_INTEGRACAO_PLUGBOLETO");
    tLogBoleto registro;
    registro.sequencial_ttulo_receber = titulo;
    try {
      bool enviar = true;
      if (!idAtual.isEmpty()) {
        // A title that already has an id is sent again only if the service no longer knows it.
        // This keeps a repeated run from registering the same slip twice; the stale id is cleared
        // before the new post.
        if (!ConsultaSituacao(cliente, servicos, idAtual).id_integracao.isEmpty()) enviar = false;
        else LimpaIdTitulo(titulo);
      }
      if (enviar) {
        // The endpoint takes a batch, but one title goes per request, so a refusal concerns that
        // title alone and the answer can be matched to its row.
        registro.json_envio = TFMXUtils::ReplaceHexToString(QStringLiteral("[") + DeUtf8(elemento.dump()) + QStringLiteral("]"));
        const net::HttpResponse r = cliente.post(servicos.IncluiServicoBoleto(), registro.json_envio);
        const QString resposta = DaResposta(r);
        if (r.status == 200) {
          registro.json_retorno = resposta;
          const plugboleto::TRespostaInclusao lido = plugboleto::LeRespostaInclusao(Utf8(resposta));
          if (lido.sucesso) {
            // The id is written at once, not after the loop, so titles already registered keep
            // theirs if a later one stops the run.
            plugboleto::GravaIdIntegracao(titulo, lido.id, Numero(titulos, "SEQ_CONTA_CORRENTE_DEFAULT"));
            registro.resultado = QStringLiteral("Sucesso");
            registro.mensagem = QStringLiteral("Boleto com título nosso número ") + nosso + QStringLiteral(" foi incluído.");
            sucessos << registro.mensagem;
          } else {
            // The id of a refused slip is stored too, and the consultation can then follow it up
            // by that id.
            if (!lido.id.isEmpty()) plugboleto::GravaIdIntegracao(titulo, lido.id, Numero(titulos, "SEQ_CONTA_CORRENTE_DEFAULT"));
            else erros << QStringLiteral("Ocorreu um erro:") + lido.erro;
            registro.resultado = QStringLiteral("Erro");
            registro.mensagem = lido.erro;
          }
        } else if (r.status >= 400) {
          registro.resultado = QStringLiteral("Erro");
          registro.mensagem = resposta;
          // With a log, refusals are collected and shown at the end; without one, status 400 and
          // 403 open a box per title and add nothing to the list that is thrown after the loop.
          if (r.status == 400) {
            if (log)
              erros << QStringLiteral("Boleto com o título nosso número ") + nosso + QStringLiteral(" não foi incluído. ")
                    << QStringLiteral("Verifique os campos Cedente Conta Número, Cedente Código Banco e/ou Cedente Convenio "
                                      "Número. Campos Obrigatórios. ");
            else
              MessageDlg(QStringLiteral(" Boleto ") + nosso +
                             QStringLiteral(" não Gerado, Verifique os campos Cedente Conta Número, ") +
                             QStringLiteral("Cedente Código Banco e/ou Cedente Convenio Número. Campos Obrigatórios."),
                         mtWarning, mbOK);
          } else if (r.status == 403) {
            if (log)
              erros << QStringLiteral("Boleto com título nosso número ") + nosso + QStringLiteral(" não foi incluído. ")
                    << QStringLiteral("Número do Banco, Conta e/ou Dígito Verificador Inválidos. ");
            else
              MessageDlg(QStringLiteral(" Boleto ") + nosso +
                             QStringLiteral(" não Gerado, Número do Banco, Conta e/ou Dígito Verificador Inválidos. "),
                         mtWarning, mbOK);
          } else {
            // Any other refusal is named too, so no title fails in silence.
            erros << QStringLiteral("Boleto com título nosso número ") + nosso + QStringLiteral(" não foi incluído. ") +
                         MensagemStatus(r, QStringLiteral("à inclusão"));
          }
        }
        // Only titles that were actually posted are recorded; one the service already knew leaves
        // no entry.
        plugboleto::InserirLog(registro);
      }
    } catch (const EAbort&) {
      // An abort passes through without a history entry or message, unlike the failures below.
      throw;
    } catch (const std::exception& e) {
      const Exception* ex = dynamic_cast<const Exception*>(&e);
      const QString mensagem = ex ? ex->Message() : QString::fromUtf8(e.what());
      registro.resultado = QStringLiteral("Erro");
      registro.mensagem = mensagem;
      // An exception, unlike a refusal by the service, ends the run. The history entry and the
      // collected lines are written before the throw, since the code after the loop is no longer
      // reached.
      plugboleto::InserirLog(registro);
      if (log) EscreveListas(log, erros, sucessos);
      throw Exception(QStringLiteral("PlugBoleto: título nosso número ") + nosso + QStringLiteral(" não foi incluído. ") + mensagem);
    }
    // Lets the window repaint and react between titles, as the requests block this thread.
    Application->ProcessMessages();
    titulos.Next();
  }
  // Without a log the collected errors reach the caller as one exception, one per line; the
  // successes are then not shown.
  if (log) EscreveListas(log, erros, sucessos);
  else if (!erros.isEmpty()) throw Exception(erros.join(QStringLiteral("\n")));
}

// ------------------------------------------------------------------------------- status and PDF

void DescartaBoletosPlugBoleto(TComponent*, TDataSet& dados, const QString& id) {
  TServicosPlugBoleto servicos;
  servicos.Producao = Ambiente(dados);
  Cliente cliente(dados, servicos);
  const QString corpo = TFMXUtils::ReplaceHexToString(DeUtf8(json::array({Utf8(id)}).dump()));
  // The service is asked first and the id is cleared only after it accepts. In the reverse order a
  // refused discard would leave a slip in the service that no title points to.
  const net::HttpResponse r = cliente.post(servicos.DescartaServicoBoleto(), corpo);
  if (r.status < 200 || r.status >= 300) throw Exception(MensagemStatus(r, QStringLiteral("ao descarte do boleto")));
  // The parsed value is not used; the call only rejects an answer that is not a JSON object before
  // the database is changed.
  ParseObjeto(Utf8(DaResposta(r)), QStringLiteral("ao descarte"));
  // The update goes by id, not by title, so it clears the id wherever it is stored.
  Executa(QStringLiteral("UPDATE TAVRO_FIN.TITULO_RECEBER SET ID_INTEGRACAO_PLUGBOLETO = NULL\n"
                         " WHERE ID_INTEGRACAO_PLUGBOLETO = :ID"),
          {{QStringLiteral("ID"), Variant(id)}});
}

void ConsultaBoletosPlugBoleto(TComponent* form, TDataSet& titulos, const QString& origem, const QString& programa,
                               const QString& justificativa, TRichEdit* log) {
  titulos.First();
  TServicosPlugBoleto servicos;
  servicos.Producao = Ambiente(titulos);
  Cliente cliente(titulos, servicos);
  for (; !titulos.Eof(); titulos.Next()) {
    const QString id = TextoPlugBoleto(titulos, "ID_INTEGRACAO_PLUGBOLETO");
    // A title without an id was not registered, so there is nothing to ask; it leaves no history
    // entry.
    if (id.isEmpty()) continue;
    tLogBoleto registro;
    registro.sequencial_ttulo_receber = Numero(titulos, "SEQUENCIAL_TITULO_RECEBER");
    try {
      // The address of the status query is recorded as the text sent, and its answer stands until
      // the print request replaces it.
      const tplugBoleto situacao = ConsultaSituacao(cliente, servicos, id, &registro.json_envio, &registro.json_retorno);
      if (!situacao.id_integracao.isEmpty()) {
        const json pedido = plugboleto::MontaJSONImpressao(titulos, id);
        const net::HttpResponse r =
            cliente.post(servicos.SolicitandoPDF(), TFMXUtils::ReplaceHexToString(DeUtf8(pedido.dump())));
        registro.json_retorno = DaResposta(r);
        if (r.status < 200 || r.status >= 300) throw Exception(MensagemStatus(r, QStringLiteral("ao pedido de impressão")));
        const plugboleto::TRespostaImpressao impressao = plugboleto::LeRespostaImpressao(Utf8(registro.json_retorno));
        if (impressao.falha) {
          // A failed slip is discarded, which also clears its id, so the next inclusion sends the
          // title again as new. If the discard throws, the handler below records that error
          // instead.
          DescartaBoletosPlugBoleto(form, titulos, id);
          const QString aviso = QStringLiteral("Atenção! Boleto em situação de Falha, por favor, verifique os dados do título.");
          if (log) LinhaLog(log, aviso, clRed);
          else MessageDlg(aviso, mtWarning, mbOK);
          registro.json_retorno.clear();
          registro.resultado = QStringLiteral("erro");
          registro.mensagem = QStringLiteral("Boleto em situação de Falha");
          plugboleto::InserirLog(registro);
          Application->ProcessMessages();
          continue;
        }
        if (impressao.processando) registro.mensagem = QStringLiteral("Impressão em processamento");
        // One short pause, then a single request for the PDF. If it is not ready, the title ends
        // as an error and its id stays, so a later consultation can try again.
        plugboleto::Aguardar()(100);
        const net::HttpResponse pdf = cliente.get(servicos.ProtocoloPDF() + impressao.protocolo);
        // A status of 200 is not enough: the body must start with the PDF signature, or an error
        // page could be stored as a slip.
        if (pdf.status != 200 || pdf.body.compare(0, 4, "%PDF") != 0)
          throw Exception(pdf.status != 200 ? MensagemStatus(pdf, QStringLiteral("ao pedido do PDF do boleto"))
                                            : QStringLiteral("O PlugBoleto não devolveu um PDF para o boleto."));
        TDadosBoleto boleto;
        boleto.sequencialTitulo = registro.sequencial_ttulo_receber;
        boleto.valorBoleto = Numero(titulos, "VALOR");
        boleto.nomeArquivo = plugboleto::NomeArquivoBoleto(id, Date());
        // Other origins give empty text, which GravaBoleto stores as NULL together with the
        // justification.
        boleto.origem = origem == QLatin1String("FINANCEIRO")      ? QStringLiteral("M")
                        : origem == QLatin1String("GESTAO_VENDAS") ? QStringLiteral("A")
                                                                   : QString();
        boleto.justificativa = justificativa;
        boleto.arquivoBoleto = QByteArray(pdf.body.data(), qsizetype(pdf.body.size()));
        // Other programs go through the same requests but store nothing. "E-DOC" replaces the
        // slips the title already has, while "TITULOS_RECEBER" adds one beside them.
        if (programa == QLatin1String("E-DOC") || programa == QLatin1String("TITULOS_RECEBER")) {
          try {
            GravaBoleto(boleto, programa == QLatin1String("E-DOC"));
          } catch (const EAbort&) {
            throw;
          } catch (const std::exception& e) {
            // The service rendered the slip, only our store failed: the box names the failure,
            // the earlier slip stays, and the call is recorded as it went.
            const Exception* ex = dynamic_cast<const Exception*>(&e);
            MessageDlg(ex ? ex->Message() : QString::fromUtf8(e.what()), mtError, mbOK);
          }
        }
      }
      registro.resultado = QStringLiteral("Sucesso");
    } catch (const EAbort&) {
      throw;
    } catch (const std::exception& e) {
      const Exception* ex = dynamic_cast<const Exception*>(&e);
      // A failure is shown and recorded, and the loop goes on with the next title, whereas the
      // inclusion stops at its first exception.
      registro.resultado = QStringLiteral("Erro");
      registro.mensagem = ex ? ex->Message() : QString::fromUtf8(e.what());
      if (log) LinhaLog(log, registro.mensagem, clRed);
      else MessageDlg(registro.mensagem, mtError, mbOK);
    }
    plugboleto::InserirLog(registro);
    Application->ProcessMessages();
  }
}

void RegistrarPlugBoleto() {
  // Registers a factory and not an object, so nothing is built at this point.
  RegistrarRegistroBoletosPadrao([] { return std::make_unique<RegistroPlugBoleto>(); });
}

namespace {
// Both managers find the client without the host's start-up having run.
const bool kPlugBoletoRegistrado = (RegistrarPlugBoleto(), true);
}  // namespace
