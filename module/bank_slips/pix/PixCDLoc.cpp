/*
 * Builds PIX BR Codes and runs location and charge requests against a payment provider over HTTP.
 * An endpoint method serialises its request object and passes it to Chamar, which makes the
 * provider authenticate, reset its request fields, build the address and transmit; the method then
 * parses the answer, or Chamar fills Problema. The request and answer fields live in the provider
 * and are shared by its three endpoints, so calls must not overlap. Client and provider hold plain
 * pointers to each other, kept in step by SetPSP and both destructors. Log lines of the provider
 * are masked before they reach the client's log.
 */
#include "module/bank_slips/pix/PixCDLoc.h"

#include <QFile>
#include <QRegularExpression>
#include <QUrl>

#include "platform/net/HttpClient.h"
#include "platform/pix/BRCode.h"
#include "platform/pix/PixUtil.h"

namespace {

const QString kSemPSP = QStringLiteral("Componente ACBrPSP não atribuido");

// Advances x by a fixed step and returns a mixed copy of it, so repeated calls on the same
// variable give a repeatable stream from one starting key.
uint64_t proximo(uint64_t& x) {  // splitmix64
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// XORs the bytes with the key stream, so a second call with the same key restores the input. Each
// 64-bit word covers eight bytes, lowest byte first: for 10 bytes, the second word serves bytes 8
// and 9 and the rest of it is dropped.
QByteArray embaralhar(QByteArray dados, uint64_t chave) {
  uint64_t estado = chave;
  for (int i = 0; i < dados.size(); i += 8) {
    const uint64_t k = proximo(estado);
    for (int j = 0; j < 8 && i + j < dados.size(); ++j) dados[i + j] = char(dados[i + j] ^ char(k >> (8 * j)));
  }
  return dados;
}

QString cortar(const QString& s, int n) { return s.left(n); }

QString valorComPonto(double v) { return pix::ValorPix(v); }

}  // namespace

// ---------------------------------------------------------------- secrets

void TSegredoPix::Set(const QString& valor) {
  // The clock in milliseconds is mixed with the object's address, so two secrets set in the same
  // instant get different keys. The key is stored and not worked out again in Get, which lets a
  // copied object still read its text.
  chave_ = static_cast<uint64_t>(Now().value * MSecsPerDay) ^ reinterpret_cast<uintptr_t>(this);
  dados_ = embaralhar(valor.toUtf8(), chave_);
}

QString TSegredoPix::Get() const { return QString::fromUtf8(embaralhar(dados_, chave_)); }

// ---------------------------------------------------------------- receiver

void TACBrPixRecebedor::SetNome(const QString& v) { d_.nome = cortar(pix::RemoverAcentos(v).trimmed(), 25); }
void TACBrPixRecebedor::SetCidade(const QString& v) { d_.cidade = cortar(pix::RemoverAcentos(v).trimmed(), 15); }
void TACBrPixRecebedor::SetCEP(const QString& v) { d_.cep = pix::SomenteDigitos(v); }

// With a client, its Falhar logs and throws, and the second line is reached only by a receiver
// that has none.
void TACBrPixRecebedor::Falhar(const QString& mensagem) const {
  if (cliente_) cliente_->Falhar<EACBrPixException>(mensagem);
  throw EACBrPixException(mensagem);
}

// An empty text clears the state without validation. A refused one throws before the assignment,
// so the earlier value stays.
void TACBrPixRecebedor::SetUF(const QString& v) {
  const QString uf = v.trimmed().toUpper();
  if (!uf.isEmpty()) {
    const QString erro = pix::ValidarUF(uf);
    if (!erro.isEmpty()) Falhar(erro);
  }
  d_.uf = uf;
}

void TACBrPixRecebedor::SetCodCategoriaComerciante(int v) {
  // Zero passes as "no category". Of the rest, 99 and 10000 are refused while 100 and 9999 are
  // accepted.
  if (v != 0 && (v < 100 || v > 9999)) Falhar(QStringLiteral("MCC fora da Faixa, 0100-9999"));
  d_.mcc = v;
}

// ---------------------------------------------------------------- client

TPixCDLoc::TPixCDLoc() = default;

// The provider may outlive the client, so its back pointer is cleared here; otherwise its next log
// line would go through a dead object.
TPixCDLoc::~TPixCDLoc() {
  if (psp_) psp_->ligarCliente(nullptr);
}

// Changes this side of the link only. SetPSP and the provider's destructor use it where the other
// side is handled separately.
void TPixCDLoc::ligarPSP(TPixCDPSP* psp) { psp_ = psp; }

// Unlinks the old provider before linking the new one, so that at most one client and one provider
// point at each other. Neither object owns the other, and nothing is deleted here.
void TPixCDLoc::SetPSP(TPixCDPSP* psp) {
  if (psp == psp_) return;
  if (psp_) {
    RegistrarLog(QStringLiteral("Removendo PSP: ") + psp_->ClassName() + QStringLiteral(", Nome: ") + psp_->Name);
    psp_->ligarCliente(nullptr);
  }
  psp_ = psp;
  if (psp) {
    RegistrarLog(QStringLiteral("Atribuindo PSP: ") + psp->ClassName() + QStringLiteral(", Nome: ") + psp->Name);
    // A provider taken from another client leaves that client without one; otherwise both would
    // point at it while it answered to the last.
    if (psp->pix_ && psp->pix_ != this) psp->pix_->ligarPSP(nullptr);
    psp->ligarCliente(this);
  } else {
    RegistrarLog(QStringLiteral("Atribuindo PSP: Nil"));
  }
}

// The handler sees the line whatever its level, and can keep it out of the file by setting the
// flag. The level and the file name matter only for the file.
void TPixCDLoc::RegistrarLog(const QString& ALinha, uint8_t aNivelLog) {
  bool tratado = false;
  if (QuandoGravarLog) QuandoGravarLog(ALinha, tratado);
  if (tratado || aNivelLog > NivelLog || ArqLOG.trimmed().isEmpty()) return;
  int a, m, d, h, mi, s, ms;
  DecodeDateTime(Now(), a, m, d, h, mi, s, ms);
  // Gives day/month/two-digit year and a three-digit millisecond part: 5 March 2024, 14:07:09 and
  // 45 ms becomes "05/03/24 14:07:09:045".
  const QString quando = QStringLiteral("%1/%2/%3 %4:%5:%6:%7")
                             .arg(d, 2, 10, QChar(u'0'))
                             .arg(m, 2, 10, QChar(u'0'))
                             .arg(a % 100, 2, 10, QChar(u'0'))
                             .arg(h, 2, 10, QChar(u'0'))
                             .arg(mi, 2, 10, QChar(u'0'))
                             .arg(s, 2, 10, QChar(u'0'))
                             .arg(ms, 3, 10, QChar(u'0'));
  // The file is opened for each line and closed when f goes out of scope. If it cannot be opened,
  // the line is dropped and the caller carries on.
  QFile f(ArqLOG);
  if (f.open(QIODevice::Append | QIODevice::Text)) f.write((quando + QStringLiteral(" - ") + ALinha + u'\n').toUtf8());
}

QString TPixCDLoc::GerarQRCodeDinamico(const QString& Location, const QString& TxID, double Valor) {
  QString linha = QStringLiteral("GerarQRCodeDinamico( ") + Location;
  if (!TxID.isEmpty()) linha += QStringLiteral(", ") + TxID;
  // A zero value is left out of the log line but still goes into the BR Code data below.
  if (Valor > 0) linha += QStringLiteral(", ") + valorComPonto(Valor);
  RegistrarLog(linha + QStringLiteral(" )"));
  // Missing fields are gathered first, so one exception names them all, one per line.
  QString erros;
  if (Recebedor.Nome().isEmpty()) erros += QStringLiteral("Nome do Recebedor não informado") + u'\n';
  if (Recebedor.Cidade().isEmpty()) erros += QStringLiteral("Cidade do Recebedor não informada") + u'\n';
  if (!erros.isEmpty()) Falhar<EACBrPixException>(erros);
  pix::TBRCodeDados d{Recebedor.Nome(), Recebedor.Cidade(), Recebedor.CEP(), Recebedor.CodCategoriaComerciante(),
                      Valor, TxID};
  const QString r = pix::BRCodeDinamico(d, Location);
  RegistrarLog(QStringLiteral("   ") + r);
  return r;
}

// Takes the key from the linked provider, then continues in the overload that receives the key as
// text.
QString TPixCDLoc::GerarQRCodeEstatico(double Valor, const QString& infoAdicional, const QString& TxId) {
  if (!psp_) Falhar<EACBrPixException>(kSemPSP);
  return GerarQRCodeEstatico(psp_->ChavePIX(), Valor, infoAdicional, TxId);
}

QString TPixCDLoc::GerarQRCodeEstatico(const QString& ChavePix, double Valor, const QString& infoAdicional,
                                       const QString& TxId) {
  // One arg call with all four texts replaces the markers in a single pass, so a percent sign
  // inside a text is not taken for another marker.
  RegistrarLog(QStringLiteral("GerarQRCodeEstatico( %1, %2, %3, %4 )")
                   .arg(valorComPonto(Valor), ChavePix, infoAdicional, TxId));
  QString erros;
  if (Recebedor.Nome().isEmpty()) erros += QStringLiteral("Nome do Recebedor não informado") + u'\n';
  if (Recebedor.Cidade().isEmpty()) erros += QStringLiteral("Cidade do Recebedor não informada") + u'\n';
  // Blank is tested before the key type, so a missing key yields one message and not also the
  // invalid one.
  if (ChavePix.trimmed().isEmpty()) erros += QStringLiteral("Chave Pix não informada") + u'\n';
  else if (pix::DetectarTipoChave(ChavePix) == pix::tchNenhuma) erros += QStringLiteral("Chave Pix inválida") + u'\n';
  if (!erros.isEmpty()) Falhar<EACBrPixException>(erros);
  pix::TBRCodeDados d{Recebedor.Nome(), Recebedor.Cidade(), Recebedor.CEP(), Recebedor.CodCategoriaComerciante(),
                      Valor, TxId};
  const QString r = pix::BRCodeEstatico(d, ChavePix, infoAdicional);
  RegistrarLog(QStringLiteral("   ") + r);
  return r;
}

// ---------------------------------------------------------------- provider

TPixCDPSP::TPixCDPSP() : http_(std::make_unique<net::HttpClient>()) {}

// Mirrors the client's destructor: the client must not keep a pointer to a provider that is gone.
TPixCDPSP::~TPixCDPSP() {
  if (pix_) pix_->ligarPSP(nullptr);
}

// Both steps go through the client's SetPSP, which updates the two pointers together. The first
// call also resets pix_ here; the second drops whatever provider the new client had.
void TPixCDPSP::SetACBrPixCD(TPixCDLoc* pix) {
  if (pix == pix_) return;
  if (pix_) pix_->SetPSP(nullptr);
  if (pix) pix->SetPSP(this);
}

TPixCDLoc& TPixCDPSP::Cliente() {
  if (!pix_) throw EACBrPixException(kSemPSP);
  return *pix_;
}

uint8_t TPixCDPSP::NivelLog() const { return pix_ ? pix_->NivelLog : 0; }

// The type is detected before anything is stored, so a refused key leaves the old key and its type
// in place. The two fields must change together.
void TPixCDPSP::SetChavePIX(const QString& v) {
  if (v == chave_) return;
  const pix::TACBrPIXTipoChave tipo = pix::DetectarTipoChave(v);
  if (tipo == pix::tchNenhuma) Falhar<EACBrPixException>(QStringLiteral("Chave Inválida: %1").arg(v));
  chave_ = v.trimmed();
  tipoChave_ = tipo;
}

// A token belongs to the credentials that obtained it, so a changed ID drops the authenticated
// state and the next PrepararHTTP authenticates again.
void TPixCDPSP::SetClientID(const QString& v) {
  if (v != clientId_) autenticado_ = false;
  clientId_ = v;
}

void TPixCDPSP::SetClientSecret(const QString& v) {
  if (v != clientSecret_.Get()) autenticado_ = false;
  // Runs for an equal value too, which scrambles the text again under a new key.
  clientSecret_.Set(v);
}

// Leaves autenticado_ alone; whoever stores a token must set that flag as well, as
// VerificarAutenticacao does.
void TPixCDPSP::SetToken(const QString& token, TDateTime validade, const QString& refresh) {
  token_.Set(token);
  validadeToken_ = validade;
  refreshToken_.Set(refresh);
}

QStringList TPixCDPSP::SegredosParaMascarar() const {
  return {clientSecret_.Get(), token_.Get(), refreshToken_.Get()};
}

// Works in two passes: patterns hide values that follow a known label, then the current secrets
// are searched for literally wherever they stand. The label survives, so "client_secret=abc&x=1"
// becomes "client_secret=***&x=1".
QString TPixCDPSP::Mascarar(QString linha) const {
  static const QRegularExpression padroes[] = {
      QRegularExpression(QStringLiteral("(Authorization\\s*:\\s*Bearer\\s+)[^\\s\"]+"), QRegularExpression::CaseInsensitiveOption),
      QRegularExpression(QStringLiteral("(x-sandbox-token\\s*:\\s*)[^\\s\"]+"), QRegularExpression::CaseInsensitiveOption),
      QRegularExpression(QStringLiteral("((?:client_secret|password|senha)=)[^&\\s]*"), QRegularExpression::CaseInsensitiveOption),
      QRegularExpression(QStringLiteral("(\"(?:access_token|refresh_token|id_token|client_secret)\"\\s*:\\s*\")[^\"]*"),
                         QRegularExpression::CaseInsensitiveOption)};
  for (const QRegularExpression& p : padroes) linha.replace(p, QStringLiteral("\\1***"));
  for (const QString& s : SegredosParaMascarar()) {
    // An empty secret would match between all characters, and a very short one would blank out
    // ordinary text.
    if (s.size() < 4) continue;
    linha.replace(s, QStringLiteral("***"));
    // In an address or form body a secret appears percent-encoded, so "a/b+c" must also be sought
    // as "a%2Fb%2Bc".
    const QString codificado = QString::fromLatin1(QUrl::toPercentEncoding(s));
    if (codificado != s) linha.replace(codificado, QStringLiteral("***"));
  }
  return linha;
}

void TPixCDPSP::RegistrarLog(const QString& ALinha, uint8_t aNivelLog) {
  // The level is tested before masking, which spares the pattern work for dropped lines. Without a
  // client nothing is logged.
  if (pix_ && aNivelLog <= pix_->NivelLog) pix_->RegistrarLog(Mascarar(ALinha), 1);
}

QString TPixCDPSP::ResponseHeader(const QString& nome) const {
  for (const auto& [k, v] : ResponseHeaders)
    if (k.compare(nome, Qt::CaseInsensitive) == 0) return v;
  return {};
}

// Resets the request, the last answer and the endpoints' results. The token and the credentials
// stay, so the next call need not authenticate again.
void TPixCDPSP::Clear() {
  LimparHTTP();
  URLQueryParams.Clear();
  epLoc.Clear();
  epCob.Clear();
  epCobV.Clear();
}

// The base version sets the flag and obtains no token; a provider that needs one overrides this.
void TPixCDPSP::Autenticar() { autenticado_ = true; }

void TPixCDPSP::VerificarValidadeToken() {
  // The value counts days, and zero stands for a token with no known expiry, which is not renewed
  // here.
  if (validadeToken_.value != 0 && Now().value > validadeToken_.value) RenovarToken();
}

// Renewal is a full Autenticar; the refresh token is merely passed on to the handler.
void TPixCDPSP::RenovarToken() {
  RegistrarLog(QStringLiteral("RenovarToken"), 3);
  Autenticar();
  if (OnDepoisAutenticar) OnDepoisAutenticar(token_.Get(), validadeToken_, refreshToken_.Get());
}

// Gives OnAntesAutenticar the chance to supply a stored token. It is accepted only with a
// non-blank text and a non-zero expiry; otherwise Autenticar runs and the outcome is reported
// through OnDepoisAutenticar.
void TPixCDPSP::VerificarAutenticacao() {
  if (!autenticado_) {
    QString token;
    TDateTime validade;
    if (OnAntesAutenticar) OnAntesAutenticar(token, validade);
    if (!token.trimmed().isEmpty() && validade.value != 0) {
      SetToken(token, validade, {});
      autenticado_ = true;
      RegistrarLog(QStringLiteral("Autenticação manual efetuada, validade: ") +
                       FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), validade), 2);
    } else {
      RegistrarLog(QStringLiteral("Autenticar"), 3);
      Autenticar();
      if (OnDepoisAutenticar) OnDepoisAutenticar(token_.Get(), validadeToken_, refreshToken_.Get());
    }
  }
  // Also runs right after a login, so a token supplied by the handler that has already expired is
  // renewed before use.
  VerificarValidadeToken();
}

// Authentication comes first, because an Autenticar that sends its own request would leave headers
// and a body in the shared fields; the reset then removes them.
void TPixCDPSP::PrepararHTTP() {
  VerificarAutenticacao();
  LimparHTTP();
}

void TPixCDPSP::LimparHTTP() {
  RequestHeaders.clear();
  RequestBody.clear();
  RequestContentType.clear();
  ResponseHeaders.clear();
  ResponseReason.clear();
  respostaHttp_.clear();
  codigoHttp_ = 0;
  URLPathParams.Clear();
  URLQueryParams.Clear();
}

// The line is put in front of the headers already collected. With an empty token no header is
// added.
void TPixCDPSP::ConfigurarAutenticacao(const QString&, const QString&) {
  const QString token = token_.Get();
  if (!token.isEmpty()) RequestHeaders.prepend(QStringLiteral("Authorization:Bearer ") + token);
}

// The base knows no address, so a provider must override this; until then every request ends in
// this exception.
QString TPixCDPSP::ObterURLAmbiente(TACBrPixCDAmbienteLoc) {
  Falhar<EACBrPixException>(QStringLiteral("Método %1 não implementado na Classe %2").arg(QStringLiteral("ObterURLAmbiente"), ClassName()));
}

namespace {

QString semBarrasFinais(QString s) {
  while (s.endsWith(u'/')) s.chop(1);
  return s;
}

QString codificar(const QString& s) { return QString::fromLatin1(QUrl::toPercentEncoding(s)); }

}  // namespace

// Joins the environment address, the endpoint, the path parameters and the query. With endpoint
// "/cob", parameter "abc" and revisao=2, the part after the base is "/cob/abc?revisao=2". The two
// Configurar calls must precede the loops so that what an override adds is included.
QString TPixCDPSP::CalcularURLEndPoint(const QString& Metodo, const QString& EndPoint) {
  QString url = semBarrasFinais(ObterURLAmbiente(Cliente().Ambiente)) + EndPoint.trimmed();
  ConfigurarPathParameters(Metodo, EndPoint);
  ConfigurarQueryParameters(Metodo, EndPoint);
  // Encoding turns a slash inside a parameter into "%2F", so it cannot start a new path segment.
  for (int i = 0; i < URLPathParams.Count(); ++i) url += u'/' + semBarrasFinais(codificar(URLPathParams[i]));
  QStringList query;
  for (int i = 0; i < URLQueryParams.Count(); ++i)
    query << codificar(URLQueryParams.Names(i)) + u'=' + codificar(URLQueryParams.ValueFromIndex(i));
  if (!query.isEmpty()) url += u'?' + query.join(u'&');
  RegistrarLog(QStringLiteral("CalcularURLEndPoint( %1, %2 ): %3").arg(Metodo, EndPoint, url), 4);
  return url;
}

void TPixCDPSP::AcessarEndPoint(const QString& Metodo, const QString& EndPoint, int& ResultCode, QByteArray& RespostaHttp) {
  RegistrarLog(QStringLiteral("AcessarEndPoint( ") + Metodo + QStringLiteral(", ") + EndPoint + QStringLiteral(" )"), 2);
  ConfigurarAutenticacao(Metodo, EndPoint);
  // Address and method are local copies that the handler below may replace; what it leaves there
  // is what gets sent.
  QString url = CalcularURLEndPoint(Metodo, EndPoint);
  QString metodo = Metodo;
  if (QuandoAcessarEndPoint) QuandoAcessarEndPoint(EndPoint, url, metodo, RequestBody);
  TransmitirHttp(metodo, url, ResultCode, RespostaHttp);
  // Code and body are passed by reference, so a handler can change what Chamar compares with the
  // expected code.
  if (QuandoReceberRespostaEndPoint) QuandoReceberRespostaEndPoint(EndPoint, url, metodo, ResultCode, RespostaHttp);
  RegistrarLog(QStringLiteral("  ResultCode:") + QString::number(ResultCode), 2);
  RegistrarLog(QStringLiteral("  RespostaHttp: ") + QString::fromUtf8(RespostaHttp), 3);
}

// Runs at the start of each TransmitirHttp, so changes to the client's proxy or time-out apply
// from the next request.
void TPixCDPSP::ConfigurarHTTP() {
  ConfigurarProxy();
  ConfigurarTimeOut();
}

void TPixCDPSP::ConfigurarProxy() {
  const TACBrHttpProxy& p = Cliente().Proxy;
  http_->setProxy(p.Host.toStdString(), p.Port.toStdString(), p.User.toStdString(), p.Pass.toStdString());
}

void TPixCDPSP::ConfigurarTimeOut() {
  const int t = Cliente().TimeOut;
  // Zero sets nothing, so the HTTP client keeps the limits it already had.
  if (t == 0) return;
  http_->setTimeout(std::chrono::milliseconds(t));
  http_->setConnectTimeout(std::chrono::milliseconds(t));
}

void TPixCDPSP::ConfigurarHeaders(const QString&, const QString&) {
  // The line is appended at each call, so the caller must restore the earlier headers before
  // calling again. TransmitirHttp unpacks the compressed answers this invites.
  RequestHeaders << QStringLiteral("Accept-Encoding: gzip, compress, deflate");
}

namespace {

bool absoluta(const QString& u) {
  return u.startsWith(QStringLiteral("//")) || u.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive) ||
         u.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive) ||
         u.startsWith(QStringLiteral("ftp://"), Qt::CaseInsensitive) || u.startsWith(QStringLiteral("www."), Qt::CaseInsensitive);
}

// Scheme, host and port of an absolute address, lower-cased; empty when it has none.
QString origem(const QString& url) {
  const QUrl u(url.startsWith(QStringLiteral("//")) ? QStringLiteral("https:") + url : url);
  if (!u.isValid() || u.host().isEmpty()) return {};
  // Fills in the default port, so an https address without a port equals the same one written with
  // 443.
  const int porta = u.port(u.scheme().toLower() == u"https" ? 443 : 80);
  return u.scheme().toLower() + QStringLiteral("://") + u.host().toLower() + u':' + QString::number(porta);
}

}  // namespace

// Performs one exchange and replaces the stored code, reason, headers and body. TransmitirHttp
// calls it again for each redirect it follows.
void TPixCDPSP::enviar(const QString& metodo, const QString& url) {
  std::vector<std::string> linhas;
  for (const QString& h : RequestHeaders) linhas.push_back(h.toStdString());
  // GET carries no body. POST, PUT and PATCH send one even when it is empty, and other methods
  // only when there is something to send.
  const bool comCorpo = metodo != u"GET" && (!RequestBody.isEmpty() || metodo == u"POST" || metodo == u"PUT" || metodo == u"PATCH");
  if (comCorpo && !RequestContentType.isEmpty()) linhas.push_back("Content-Type: " + RequestContentType.toStdString());
  const std::string corpo = RequestBody.toStdString();
  net::HttpResponse r;
  try {
    r = http_->send(metodo.toStdString(), url.toStdString(), linhas, comCorpo ? &corpo : nullptr);
  } catch (const Exception& e) {
    // Transport errors are logged and raised again as the PIX HTTP kind, so callers deal with one
    // family of exceptions.
    Falhar<EACBrPixHttpException>(e.Message());
  }
  codigoHttp_ = int(r.status);
  ResponseReason = QString::fromStdString(r.reason);
  ResponseHeaders.clear();
  for (const auto& [k, v] : r.headers) ResponseHeaders.emplace_back(QString::fromStdString(k), QString::fromStdString(v));
  respostaHttp_ = QByteArray::fromStdString(r.body);
}

// Sends the request, follows permitted redirects, unpacks the final body and hands it to the
// caller. The fields keep the state of the last exchange, which TratarRetornoComErro reads for the
// reason text.
void TPixCDPSP::TransmitirHttp(const QString& Metodo, const QString& URL, int& ResultCode, QByteArray& RespostaHttp) {
  if (!pix_) throw EACBrPixException(kSemPSP);
  RegistrarLog(QStringLiteral("TransmitirHttp( ") + Metodo + QStringLiteral(", ") + URL + QStringLiteral(" )"), 2);
  // Saved before ConfigurarHeaders appends its lines, so a redirect can build its headers afresh
  // without doubling them.
  const QStringList headersGuardados = RequestHeaders;
  const QByteArray corpoGuardado = RequestBody;
  const QString tipoGuardado = RequestContentType;

  ConfigurarHTTP();
  ConfigurarHeaders(Metodo, URL);
  QString url = URL;
  QString metodo = Metodo;
  if (QuandoTransmitirHttp) QuandoTransmitirHttp(url, metodo, RequestBody);
  RegistrarLog(QStringLiteral("  Req.Headers:\n") + RequestHeaders.join(u'\n'), 3);
  RegistrarLog(QStringLiteral("  Req.Body:\n") + QString::fromUtf8(RequestBody), 3);

  enviar(metodo, url);
  RegistrarLog(QStringLiteral("  ResultCode: ") + QString::number(codigoHttp_) + QStringLiteral(" - ") + ResponseReason, 2);
  auto logCabecalhos = [this] {
    QStringList l;
    for (const auto& [k, v] : ResponseHeaders) l << k + QStringLiteral(": ") + v;
    RegistrarLog(QStringLiteral("  Resp.Headers:\n") + l.join(u'\n'), 4);
  };
  logCabecalhos();

  // Every redirect is compared with the origin of the first address, not with that of the previous
  // hop.
  const QString origemInicial = origem(url);
  // Follows at most 11 redirects. After that, or on a refused target, the redirect answer itself
  // becomes the result.
  for (int redirecoes = 0;
       redirecoes < 11 && (codigoHttp_ == 301 || codigoHttp_ == 302 || codigoHttp_ == 303 || codigoHttp_ == 307);) {
    QString destino = ResponseHeader(QStringLiteral("Location"));
    // Cuts the target at the first semicolon: "/a/b;x=1" becomes "/a/b".
    destino = destino.left(destino.indexOf(u';') < 0 ? destino.size() : destino.indexOf(u';')).trimmed();
    if (absoluta(destino)) {
      if (destino.startsWith(QStringLiteral("www."), Qt::CaseInsensitive)) destino = QStringLiteral("https://") + destino;
    } else if (destino.startsWith(u'/')) {
      // An absolute path stays on the same origin.
      const QUrl u(url);
      destino = u.scheme() + QStringLiteral("://") + u.authority() + destino;
    } else {
      // A relative target replaces the part after the last slash: from a path ending in "/v2/cob",
      // "abc" leads to "/v2/abc".
      destino = url.left(url.lastIndexOf(u'/') + 1) + destino;
    }
    // The bearer token and the client certificate go only to the same origin over https.
    if (origemInicial.isEmpty() || origem(destino) != origemInicial || !origemInicial.startsWith(QStringLiteral("https://"))) {
      // The 3xx code stays in codigoHttp_, so Chamar sees an unexpected code and reports a
      // failure.
      RegistrarLog(QStringLiteral("  Redirect não seguido: ") + QString::fromStdString(net::enderecoParaMensagem(destino.toStdString())), 2);
      break;
    }
    ++redirecoes;
    RegistrarLog(QStringLiteral("  Redirect: ") + QString::number(redirecoes), 3);
    RequestHeaders = headersGuardados;
    RequestBody = corpoGuardado;
    RequestContentType = tipoGuardado;
    // A 303 turns any method into GET, while 301 and 302 do so for POST alone. A PUT answered with
    // 302 is therefore repeated as PUT with its body, but a POST becomes a GET without one.
    if (codigoHttp_ == 303 || ((codigoHttp_ == 301 || codigoHttp_ == 302) && metodo == u"POST")) {
      metodo = QStringLiteral("GET");
      RequestBody.clear();
      RequestContentType.clear();
    }
    url = destino;
    ConfigurarHeaders(metodo, url);
    enviar(metodo, url);
    RegistrarLog(QStringLiteral("  ResultCode: ") + QString::number(codigoHttp_) + QStringLiteral(" - ") + ResponseReason, 2);
    logCabecalhos();
  }

  // Done after the loop, so only the final answer is unpacked, not the bodies of redirects.
  const QString codificacao = ResponseHeader(QStringLiteral("Content-Encoding")).trimmed();
  if (codificacao.contains(QStringLiteral("gzip"), Qt::CaseInsensitive) ||
      codificacao.contains(QStringLiteral("deflate"), Qt::CaseInsensitive) ||
      codificacao.contains(QStringLiteral("compress"), Qt::CaseInsensitive)) {
    RegistrarLog(QStringLiteral("    Decompress Content"), 3);
    try {
      respostaHttp_ = pix::InflarCorpo(respostaHttp_, codificacao);
    } catch (const Exception& e) {
      Falhar<EACBrPixHttpException>(e.Message());
    }
  }
  RegistrarLog(QStringLiteral("Resp.Body:\n") + QString::fromUtf8(respostaHttp_), 3);
  ResultCode = codigoHttp_;
  RespostaHttp = respostaHttp_;
  if (QuandoReceberRespostaHttp) QuandoReceberRespostaHttp(url, metodo, ResultCode, RespostaHttp);
}

// Turns a failed answer into a problem report. A 401 also drops the authenticated state: this call
// still fails, but the next one logs in again.
void TPixCDPSP::TratarRetornoComErro(int ResultCode, const QByteArray& RespostaHttp, pix::TACBrPIXProblema& Problema) {
  if (ResultCode == 401) autenticado_ = false;
  Problema.Clear();
  if (!RespostaHttp.trimmed().isEmpty()) Problema.LerJson(RespostaHttp);
  // Without a detail text, the gaps are filled from the HTTP answer: its code, its reason phrase
  // and the raw body. Values the provider did send for status and title are kept.
  if (Problema.detail.isEmpty()) {
    if (Problema.status == 0) Problema.status = ResultCode;
    if (Problema.title.isEmpty()) Problema.title = ResponseReason;
    if (Problema.detail.isEmpty()) Problema.detail = QString::fromUtf8(RespostaHttp);
  }
}

// ---------------------------------------------------------------- certificate layer

void TACBrPSPCertificate::SetArquivoCertificado(const QString& v) {
  arqCertificado_ = v.trimmed();
  if (!arqCertificado_.isEmpty()) certificado_.clear();
}
void TACBrPSPCertificate::SetArquivoChavePrivada(const QString& v) {
  arqChave_ = v.trimmed();
  if (!arqChave_.isEmpty()) chave_.clear();
}
void TACBrPSPCertificate::SetArquivoPFX(const QString& v) {
  arqPfx_ = v.trimmed();
  if (!arqPfx_.isEmpty()) pfx_.clear();
}
void TACBrPSPCertificate::SetCertificado(const QByteArray& v) {
  certificado_ = v;
  if (!v.isEmpty()) arqCertificado_.clear();
}
void TACBrPSPCertificate::SetChavePrivada(const QByteArray& v) {
  chave_ = v;
  if (!v.isEmpty()) arqChave_.clear();
}
void TACBrPSPCertificate::SetPFX(const QByteArray& v) {
  pfx_ = v;
  if (!v.isEmpty()) arqPfx_.clear();
}

// Both checks receive the method and address so that an override can decide per request. They are
// not consulted when a PFX is set.
bool TACBrPSPCertificate::VerificarSeIncluiCertificado(const QString&, const QString&) {
  return !certificado_.isEmpty() || !arqCertificado_.isEmpty();
}
bool TACBrPSPCertificate::VerificarSeIncluiChavePrivada(const QString&, const QString&) {
  return !chave_.isEmpty() || !arqChave_.isEmpty();
}

// Adds the PFX password to the inherited list, so Mascarar hides it too.
QStringList TACBrPSPCertificate::SegredosParaMascarar() const {
  return TPixCDPSP::SegredosParaMascarar() << senhaPfx_.Get();
}

// Called for the first send and again for each redirect. The credentials are built from scratch
// each time, so they follow the current settings.
void TACBrPSPCertificate::ConfigurarHeaders(const QString& Metodo, const QString& AURL) {
  TPixCDPSP::ConfigurarHeaders(Metodo, AURL);
  net::HttpClient::ClientCertificate c;
  c.password = senhaPfx_.Get().toStdString();
  // A PFX wins over a separate certificate and key, which are then ignored.
  if (!pfx_.isEmpty() || !arqPfx_.isEmpty()) {
    if (!pfx_.isEmpty()) c.pfx = pfx_.toStdString();
    else c.pfxFile = arqPfx_.toStdString();
    // The log shows the file path or a fixed placeholder, not the content itself.
    RegistrarLog(QStringLiteral("  Certificado PFX: ") + (pfx_.isEmpty() ? arqPfx_ : QStringLiteral("(conteúdo)")), 4);
  } else {
    if (VerificarSeIncluiCertificado(Metodo, AURL)) {
      if (!certificado_.isEmpty()) c.certificate = certificado_.toStdString();
      else c.certificateFile = arqCertificado_.toStdString();
      RegistrarLog(QStringLiteral("  Certificado: ") + (certificado_.isEmpty() ? arqCertificado_ : QStringLiteral("(conteúdo)")), 4);
    }
    if (VerificarSeIncluiChavePrivada(Metodo, AURL)) {
      if (!chave_.isEmpty()) c.key = chave_.toStdString();
      else c.keyFile = arqChave_.toStdString();
      RegistrarLog(QStringLiteral("  Chave Privada: ") + (chave_.isEmpty() ? arqChave_ : QStringLiteral("(conteúdo)")), 4);
    }
  }
  Http().setClientCredentials(std::move(c));
}

// ---------------------------------------------------------------- endpoints

TPixCDPSP& TACBrPixEndPoint::psp() {
  if (!psp_) throw EACBrPixException(kSemPSP);
  return *psp_;
}

// Also empties the request object. Chamar runs this on each call, so LocSolicitada must be filled
// again before another CriarLocation, and even a ConsultarLocation discards it.
void TACBrPixEndPointLoc::Clear() {
  TACBrPixEndPoint::Clear();
  LocSolicitada.Clear();
  LocCompleta.Clear();
  CopiaECola.clear();
}

// The common path of the endpoint methods. Callers must serialise the body first, since the Clear
// reached here is the endpoint's own and may empty the request object.
bool TACBrPixEndPoint::Chamar(const QString& metodo, const QByteArray* corpo, const QString& parametro, int esperado,
                              QByteArray& resposta, const QString& revisao) {
  TPixCDPSP& p = psp();
  // Must come before the body and parameters are set, because it wipes those very fields.
  p.PrepararHTTP();
  Clear();
  if (corpo) {
    p.RequestBody = *corpo;
    p.RequestContentType = QStringLiteral("application/json");
  }
  if (!parametro.trimmed().isEmpty()) p.URLPathParams.Add(parametro.trimmed());
  if (!revisao.isEmpty()) p.URLQueryParams.SetValues(QStringLiteral("revisao"), revisao);
  int codigo = 0;
  p.AcessarEndPoint(metodo, EndPoint(), codigo, resposta);
  // Just the exact code counts as success: a 200 where 201 is expected returns false and fills
  // Problema.
  if (codigo == esperado) return true;
  p.TratarRetornoComErro(codigo, resposta, Problema);
  return false;
}

bool TACBrPixEndPointLoc::CriarLocation(const QString& TxId) {
  TPixCDPSP& p = psp();
  p.RegistrarLog(QStringLiteral("CriarLocation( ") + TxId + QStringLiteral(" )"), 2);
  QByteArray corpo = LocSolicitada.AsJSON().trimmed();
  // An object with nothing between its braces, such as "{}", is replaced by a default asking for
  // the "cob" type.
  if (QString::fromUtf8(corpo).remove(u'{').remove(u'}').trimmed().isEmpty()) corpo = "{\"tipoCob\" : \"cob\"}";
  QByteArray resposta;
  if (!Chamar(QStringLiteral("POST"), &corpo, {}, 201, resposta)) return false;
  LocCompleta.LerJson(resposta);
  // The BR Code needs the receiver's name and city, so without them it is skipped rather than
  // raising an error.
  if (CopiaECola.isEmpty() && p.ACBrPixCD() && !LocCompleta.location.isEmpty() &&
      !p.ACBrPixCD()->Recebedor.Nome().isEmpty() && !p.ACBrPixCD()->Recebedor.Cidade().isEmpty()) {
    try {
      // The location already exists at the provider by now, so a failure here leaves CopiaECola
      // empty and the method still returns true.
      CopiaECola = p.ACBrPixCD()->GerarQRCodeDinamico(LocCompleta.location);
    } catch (const Exception&) {
    }
  }
  return true;
}

bool TACBrPixEndPointLoc::ConsultarLocation(const QString& idLocation) {
  // A blank ID returns before any request, so Problema and LocCompleta still hold the results of
  // the earlier call.
  if (idLocation.trimmed().isEmpty()) return false;
  psp().RegistrarLog(QStringLiteral("ConsultarLocation( ") + idLocation + QStringLiteral(" )"), 2);
  QByteArray resposta;
  if (!Chamar(QStringLiteral("GET"), nullptr, idLocation, 200, resposta)) return false;
  LocCompleta.LerJson(resposta);
  return true;
}

// Clears the answer but keeps CobSolicitada, so the same request can be sent again.
void TACBrPixEndPointCob::Clear() {
  TACBrPixEndPoint::Clear();
  CobCompleta.Clear();
}

// The txid picks the form of the call: "abc" gives PUT on /cob/abc, while a blank one gives POST
// on /cob with no path parameter.
bool TACBrPixEndPointCob::CriarCobrancaImediata(const QString& TxId) {
  psp().RegistrarLog(QStringLiteral("CriarCobrancaImediata( ") + TxId + QStringLiteral(" )"), 2);
  const QByteArray corpo = CobSolicitada.AsJSON();
  const bool comTxId = !TxId.trimmed().isEmpty();
  QByteArray resposta;
  if (!Chamar(comTxId ? QStringLiteral("PUT") : QStringLiteral("POST"), &corpo, TxId, 201, resposta)) return false;
  CobCompleta.LerJson(resposta);
  return true;
}

bool TACBrPixEndPointCob::ConsultarCobrancaImediata(const QString& TxId, int Revisao) {
  psp().RegistrarLog(QStringLiteral("ConsultarCobrancaImediata( %1, %2 )").arg(TxId).arg(Revisao), 2);
  if (TxId.trimmed().isEmpty()) return false;
  QByteArray resposta;
  // Revision 0 means none was asked for and adds no query; 3 adds "?revisao=3".
  if (!Chamar(QStringLiteral("GET"), nullptr, TxId, 200, resposta, Revisao ? QString::number(Revisao) : QString()))
    return false;
  CobCompleta.LerJson(resposta);
  return true;
}

// Both request objects, for creating and for revising, survive the reset.
void TACBrPixEndPointCobV::Clear() {
  TACBrPixEndPoint::Clear();
  CobVGerada.Clear();
}

// Unlike the immediate charge there is no form without a txid, so a blank one returns false and
// nothing is sent.
bool TACBrPixEndPointCobV::CriarCobranca(const QString& TxId) {
  psp().RegistrarLog(QStringLiteral("CriarCobranca( ") + TxId + QStringLiteral(" )"), 2);
  if (TxId.trimmed().isEmpty()) return false;
  const QByteArray corpo = CobVSolicitada.AsJSON();
  QByteArray resposta;
  if (!Chamar(QStringLiteral("PUT"), &corpo, TxId, 201, resposta)) return false;
  CobVGerada.LerJson(resposta);
  return true;
}

// Sends CobVRevisada and expects 200 instead of 201. The answer replaces CobVGerada, which Chamar
// has already emptied, so after a failed revision the earlier charge data is gone.
bool TACBrPixEndPointCobV::RevisarCobranca(const QString& TxId) {
  psp().RegistrarLog(QStringLiteral("RevisarCobranca( ") + TxId + QStringLiteral(" )"), 2);
  if (TxId.trimmed().isEmpty()) return false;
  const QByteArray corpo = CobVRevisada.AsJSON();
  QByteArray resposta;
  if (!Chamar(QStringLiteral("PATCH"), &corpo, TxId, 200, resposta)) return false;
  CobVGerada.LerJson(resposta);
  return true;
}
