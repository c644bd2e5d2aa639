/*
 * Talks to bank 341's PIX service to create, query and cancel charges and locations, and to obtain
 * its client certificate. A plain routine builds a Pilha, has ConfigurarPixLocItau link and fill
 * its two clients, loads an endpoint's request object, sends it and copies the answer into a
 * result record. TPixCDPSPItau supplies what differs for this bank: the address per environment,
 * the token request, extra headers and the certificate calls. Those addresses come from the
 * process-wide PixItauHosts, so a host must be set before the first request that needs it.
 */
#include "module/bank_slips/pix/PixCDPSPItau.h"

#include <QFile>
#include <QUrl>
#include <QUuid>

#include "platform/net/HttpClient.h"
#include "platform/pix/PixUtil.h"

// ---------------------------------------------------------------- deployment

TPixItauHosts& PixItauHosts() {
  // The environment is read once, on the first call; later changes to the variables have no
  // effect. Callers get a reference to the same object, so assigning to its fields changes the
  // hosts for the whole process.
  static TPixItauHosts hosts{qEnvironmentVariable("TAVRO_ITAU_HOST_AUTENTICACAO"), qEnvironmentVariable("TAVRO_ITAU_HOST_PIX"),
                             qEnvironmentVariable("TAVRO_ITAU_HOST_PORTAL"), qEnvironmentVariable("TAVRO_PIX_ARQUIVO_CA")};
  return hosts;
}

// ---------------------------------------------------------------- the bank's client

TPixCDPSPItau::TPixCDPSPItau() { Name = QStringLiteral("PixCDPSPItau"); }

QString TPixCDPSPItau::url(const QString& host, const QString& caminho) const {
  if (host.trimmed().isEmpty())
    Falhar<EACBrPixException>(QStringLiteral("O endereço do serviço PIX do banco 341 não está configurado."));
  return QStringLiteral("https://") + host.trimmed() + caminho;
}

QString TPixCDPSPItau::ObterURLAmbiente(TACBrPixCDAmbienteLoc Ambiente) {
  const TPixItauHosts& h = PixItauHosts();
  // Pre-production shares the sandbox address with test: only ambProducao selects the Pix host.
  return Ambiente == ambProducao ? url(h.Pix, QStringLiteral("/pix_recebimentos/v2"))
                                 : url(h.Portal, QStringLiteral("/sandboxapi/pix_recebimentos_ext_v2/v2"));
}

QString TPixCDPSPItau::urlToken() const {
  const TPixItauHosts& h = PixItauHosts();
  return ACBrPixCD() && ACBrPixCD()->Ambiente == ambProducao ? url(h.Autenticacao, QStringLiteral("/as/token.oauth2"))
                                                             : url(h.Portal, QStringLiteral("/api/jwt"));
}

void TPixCDPSPItau::ConfigurarHTTP() {
  TACBrPSPCertificate::ConfigurarHTTP();
  // The authorities file is applied after the base class has set up the connection, and is read
  // from PixItauHosts each time, so a change there counts from the next setup.
  Http().setCaFile(PixItauHosts().ArquivoCA.toStdString());
}

void TPixCDPSPItau::erroHttp(int codigo, const QString& metodo, const QString& endereco) {
  Falhar<EACBrPixHttpException>(QStringLiteral("Erro HTTP: %1, Metodo: %2, URL: %3").arg(codigo).arg(metodo, endereco));
}

// Fetches a token with the client credentials grant and stores it through SetToken. An answer
// other than 200, or one with a blank token, throws before SetAutenticado(true), so a failed
// attempt never marks the client as authenticated here.
void TPixCDPSPItau::Autenticar() {
  Cliente();
  LimparHTTP();
  const QString endereco = urlToken();
  // The form body uses "&" and "=" as separators, so each value is percent-encoded: a secret
  // "a&b=c" travels as "a%26b%3Dc" and stays one field.
  auto cod = [](const QString& s) { return QUrl::toPercentEncoding(s); };
  RequestBody = "grant_type=" + cod(QStringLiteral("client_credentials")) + "&client_id=" + cod(ClientID()) +
                "&client_secret=" + cod(ClientSecret());
  RequestContentType = QStringLiteral("application/x-www-form-urlencoded");
  int codigo = 0;
  QByteArray resposta;
  TransmitirHttp(QStringLiteral("POST"), endereco, codigo, resposta);
  if (codigo != 200) erroHttp(codigo, QStringLiteral("POST"), endereco);
  pix::TACBrPIXRespostaToken t;
  t.LerJson(resposta);
  if (t.access_token.trimmed().isEmpty()) Falhar<EACBrPixHttpException>(QStringLiteral("Erro de Autenticação"));
  // TDateTime counts in days, so the lifetime in seconds is divided by SecsPerDay: 300 seconds add
  // 300 / 86400, about 0.0035 of a day. A lifetime of zero or less gives an empty TDateTime
  // instead of a moment already past.
  const TDateTime validade = t.expires_in > 0 ? TDateTime(Now().value + double(t.expires_in) / SecsPerDay) : TDateTime();
  SetToken(t.access_token.trimmed(), validade, t.refresh_token);
  SetAutenticado(true);
}

void TPixCDPSPItau::ConfigurarHeaders(const QString& Metodo, const QString& AURL) {
  TACBrPSPCertificate::ConfigurarHeaders(Metodo, AURL);
  QString id = xCorrelationID.trimmed();
  // Without a fixed xCorrelationID, each call makes a fresh GUID, in upper case and with its
  // braces. The field itself stays empty, so the next request gets another one.
  if (id.isEmpty()) id = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
  if (!id.isEmpty()) RequestHeaders << QStringLiteral("x-correlationID: ") + id;
  // The sandbox token header is for ambTeste alone; pre-production uses the same portal but goes
  // without it.
  if (ACBrPixCD() && ACBrPixCD()->Ambiente == ambTeste && !Token().isEmpty())
    RequestHeaders << QStringLiteral("x-sandbox-token: ") + Token();
}

void TPixCDPSPItau::ConfigurarQueryParameters(const QString& Metodo, const QString& EndPoint) {
  TACBrPSPCertificate::ConfigurarQueryParameters(Metodo, EndPoint);
  if (!SandboxStatusCode.isEmpty()) URLQueryParams.SetValues(QStringLiteral("status_code"), SandboxStatusCode);
}

bool TPixCDPSPItau::VerificarSeIncluiCertificado(const QString& Metodo, const QString& AURL) {
  // The request for a first certificate, recognised by "/solicitacao" in its address, goes out
  // without a client certificate, because it is the call that obtains one. Renewal has
  // "/renovacao" in its address and is left to the base class. VerificarSeIncluiChavePrivada must
  // keep the same conditions, or certificate and key would not go together.
  return ACBrPixCD() && ACBrPixCD()->Ambiente == ambProducao && !AURL.contains(QStringLiteral("/solicitacao")) &&
         TACBrPSPCertificate::VerificarSeIncluiCertificado(Metodo, AURL);
}

bool TPixCDPSPItau::VerificarSeIncluiChavePrivada(const QString& Metodo, const QString& AURL) {
  return ACBrPixCD() && ACBrPixCD()->Ambiente == ambProducao && !AURL.contains(QStringLiteral("/solicitacao")) &&
         TACBrPSPCertificate::VerificarSeIncluiChavePrivada(Metodo, AURL);
}

// Looks for the private key in a fixed order: the key file, then the key held in memory, then the
// QuandoNecessitarCredenciais callback. A file that exists but cannot be opened falls through to
// the next source. The result is empty when no source has a key.
QByteArray TPixCDPSPItau::chaveParaCSR() {
  if (!ArquivoChavePrivada().isEmpty() && QFile::exists(ArquivoChavePrivada())) {
    QFile f(ArquivoChavePrivada());
    if (f.open(QIODevice::ReadOnly)) return f.readAll();
  }
  if (!ChavePrivada().isEmpty()) return ChavePrivada();
  QString chave;
  if (QuandoNecessitarCredenciais) QuandoNecessitarCredenciais(chave);
  return chave.toUtf8();
}

QString TPixCDPSPItau::GerarCertificadoCSR() {
  TPixCDLoc& pix = Cliente();
  QByteArray pem = chaveParaCSR();
  std::unique_ptr<pix::TChavePrivada> chave;
  try {
    // The key is loaded before the required properties are checked, so a bad key is reported
    // first. Its error is rethrown through Falhar as EACBrPixException, and because Falhar does
    // not return, chave is set from here on.
    chave = std::make_unique<pix::TChavePrivada>(pem, SenhaPFX().toUtf8());
  } catch (const Exception& e) {
    Falhar<EACBrPixException>(e.Message());
  }
  const std::pair<QString, QString> exigidos[] = {
      {ClientID(), QStringLiteral("ClientID")},
      {pix.Recebedor.Nome(), QStringLiteral("ACBrPixCD.Recebedor.Nome")},
      {pix.Recebedor.Cidade(), QStringLiteral("ACBrPixCD.Recebedor.Cidade")},
      {pix.Recebedor.UF(), QStringLiteral("ACBrPixCD.Recebedor.UF")},
      {pix.DadosAutomacao.NomeAplicacao, QStringLiteral("ACBrPixCD.DadosAutomacao.NomeAplicacao")}};
  // The first blank property stops the request and is named in the message. All five go into the
  // certificate's subject below, where a blank would otherwise pass unnoticed.
  for (const auto& [valor, nome] : exigidos)
    if (valor.trimmed().isEmpty()) Falhar<EACBrPixException>(QStringLiteral("Propriedade %1 não atribuida").arg(nome));
  pix::TChavePrivada::Assunto a;
  a.CN = ClientID().trimmed();
  a.O = pix.Recebedor.Nome();
  a.OU = pix.DadosAutomacao.NomeAplicacao.trimmed();
  a.L = pix.Recebedor.Cidade();
  a.ST = pix.Recebedor.UF();
  a.C = QStringLiteral("BR");
  return QString::fromUtf8(chave->GerarCSR(a));
}

QString TPixCDPSPItau::urlCertificado(const QString& operacao) {
  TPixCDLoc& pix = Cliente();
  const TPixItauHosts& h = PixItauHosts();
  if (pix.Ambiente == ambProducao) return url(h.Autenticacao, QStringLiteral("/seguranca/v1/certificado/") + operacao);
  // Outside production the client authenticates before the address is returned. Autenticar writes
  // to the same request fields as the certificate calls, so those must fill in their body after
  // calling this method.
  VerificarAutenticacao();
  return url(h.Portal, QStringLiteral("/sandboxapi/seguranca/v1/certificado/") + operacao);
}

QString TPixCDPSPItau::enviarCSR(const QString& endereco, const QString& csr) {
  RequestBody = csr.toUtf8();
  RequestContentType = QStringLiteral("text/plain");
  int codigo = 0;
  QByteArray resposta;
  TransmitirHttp(QStringLiteral("POST"), endereco, codigo, resposta);
  if (codigo != 200) erroHttp(codigo, QStringLiteral("POST"), endereco);
  return QString::fromUtf8(resposta);
}

// Sends a new CSR and returns the bank's answer as text. The address and the CSR are prepared
// before LimparHTTP, so what authentication left in the request fields is cleared before this
// request's header and body are set.
QString TPixCDPSPItau::SolicitarCertificado(const QString& TokenTemporario) {
  const QString endereco = urlCertificado(QStringLiteral("solicitacao"));
  const QString csr = GerarCertificadoCSR();
  LimparHTTP();
  // A temporary token given by the caller wins over the stored one; a blank argument falls back to
  // Token(). With neither, the request carries no Authorization header from here.
  const QString bearer = TokenTemporario.trimmed().isEmpty() ? Token() : TokenTemporario.trimmed();
  if (!bearer.isEmpty()) RequestHeaders.prepend(QStringLiteral("Authorization:Bearer ") + bearer);
  return enviarCSR(endereco, csr);
}

QString TPixCDPSPItau::RenovarCertificado() {
  const QString endereco = urlCertificado(QStringLiteral("renovacao"));
  const QString csr = GerarCertificadoCSR();
  LimparHTTP();
  // Unlike SolicitarCertificado, renewal uses the regular preparation and authentication steps in
  // place of a token handed in by the caller. They must follow LimparHTTP, which would otherwise
  // wipe what they set.
  PrepararHTTP();
  ConfigurarAutenticacao(QStringLiteral("POST"), QStringLiteral("/renovacao"));
  return enviarCSR(endereco, csr);
}

// ---------------------------------------------------------------- plain routines

namespace {

// A client with the bank's client, unlinked before either goes.
struct Pilha {
  TPixCDLoc pix;
  TPixCDPSPItau psp;
  // The destructor body runs before the members go, and members go in reverse order, psp before
  // pix. Unlinking here keeps pix from holding a pointer to a destroyed psp while it is torn down
  // itself.
  ~Pilha() { pix.SetPSP(nullptr); }
};

// Rounds an amount or rate to four decimals before it enters a request: 2.34567 becomes 23456.7,
// then 23457, then 2.3457.
double quatroDecimais(double v) { return double(Round(v * 10000)) / 10000; }

// Prefers the copy-and-paste text sent by the bank and builds one from the location only when that
// text is blank.
QString qrCodeDe(TPixCDLoc& pix, const QString& copiaECola, const QString& location) {
  const QString c = copiaECola.trimmed();
  return c.isEmpty() ? pix.GerarQRCodeDinamico(location) : c;
}

}  // namespace

void PreencherDevedorPix(TPixCDLoc& pix, const TCobranca& cob, pix::TACBrPIXDevedor& d) {
  if (!cob.CompradorNome.trimmed().isEmpty()) d.nome = cob.CompradorNome.trimmed();
  const QString doc = pix::SomenteDigitos(cob.CompradorDocumento);
  if (doc.isEmpty())
    pix.Falhar<EACBrPixException>(
        QStringLiteral("Caso o Nome do Devedor seja Informado, é necessário informar CPF ou CNPJ"));
  // The number of digits alone decides the field: "123.456.789-09" leaves 11 and goes to cpf,
  // while a CNPJ with 14 goes to cnpj. Check digits are not verified here.
  if (doc.size() < 12) d.cpf = doc;
  else d.cnpj = doc;
}

QString NovoTxIdPix() { return QUuid::createUuid().toString(QUuid::Id128).toUpper(); }

// Fills both clients from the configuration and tells whether the bank is supported. For a code
// other than 341 it returns false with no bank client linked, and the routines must stop there,
// before using an endpoint.
bool ConfigurarPixLocItau(TPixCDLoc& pix, TPixCDPSPItau& psp, const TConfiguracaoPix& c) {
  pix.Recebedor.SetNome(c.RecebedorNome);
  pix.Recebedor.SetCEP(c.RecebedorCEP);
  pix.Recebedor.SetCidade(c.RecebedorCidade);
  pix.Recebedor.SetUF(c.RecebedorUF);
  bool r = false;
  if (c.CodigoBanco == 341) {
    pix.SetPSP(&psp);
    psp.SetChavePIX(c.ChavePIX);
    psp.SetClientID(c.ClientID);
    psp.SetClientSecret(c.ClientSecret);
    psp.SetArquivoChavePrivada(c.ArqChavePrivada);
    psp.SetArquivoCertificado(c.ArqCertificado);
    r = true;
  }
  // Values other than 1 and 2 fall to the test environment, so an unknown number cannot reach
  // production.
  pix.Ambiente = c.Ambiente == 1 ? ambProducao : c.Ambiente == 2 ? ambPreProducao : ambTeste;
  pix.TimeOut = c.TimeOut;
  return r;
}

// The charges go through the same client and pipeline as the locations.
bool ConfigurarPixItau(TPixCDLoc& pix, TPixCDPSPItau& psp, const TConfiguracaoPix& c) {
  return ConfigurarPixLocItau(pix, psp, c);
}

TDadosQrCode CriarLocationPix(TConfiguracaoPix c, TCobranca cob) {
  TDadosQrCode r;
  Pilha p;
  if (!ConfigurarPixLocItau(p.pix, p.psp, c)) return r;
  TACBrPixEndPointLoc& ep = p.psp.epLoc;
  ep.LocSolicitada.Clear();
  // The txid sent is a new one, but the result below reports the txid found in the bank's answer.
  if (!ep.CriarLocation(NovoTxIdPix())) return r;
  r.QrCode = qrCodeDe(p.pix, ep.CopiaECola, ep.LocCompleta.location);
  r.idLocation = QString::number(ep.LocCompleta.id);
  r.Location = ep.LocCompleta.location;
  r.IdTX = ep.LocCompleta.txId;
  return r;
}

TDadosQrCode ConsultarLocationPix(TConfiguracaoPix c, TCobranca cob) {
  TDadosQrCode r;
  Pilha p;
  if (!ConfigurarPixLocItau(p.pix, p.psp, c)) return r;
  TACBrPixEndPointLoc& ep = p.psp.epLoc;
  ep.LocSolicitada.Clear();
  if (!ep.ConsultarLocation(cob.QR_IDLOCATION)) return r;
  r.QrCode = p.pix.GerarQRCodeDinamico(ep.LocCompleta.location);
  r.idLocation = QString::number(ep.LocCompleta.id);
  r.Location = ep.LocCompleta.location;
  r.IdTX = ep.LocCompleta.txId;
  return r;
}

// Rebuilds the QR code from a location already stored on the slip, without calling an endpoint.
// Both the id and the address are needed; if either is empty the result is empty too.
TDadosQrCode MontarQrCodeLocationPix(TConfiguracaoPix c, TCobranca cob) {
  TDadosQrCode r;
  if (cob.QR_IDLOCATION.isEmpty() || cob.QR_LOCATION.isEmpty()) return r;
  Pilha p;
  if (!ConfigurarPixLocItau(p.pix, p.psp, c)) return r;
  r.QrCode = p.pix.GerarQRCodeDinamico(cob.QR_LOCATION, cob.QR_TXID);
  r.Location = cob.QR_LOCATION;
  r.idLocation = cob.QR_IDLOCATION;
  r.IdTX = cob.QR_TXID;
  return r;
}

TDadosQrCode CriarCobrancaPix(TConfiguracaoPix c, TCobranca cob) {
  TDadosQrCode r;
  Pilha p;
  if (!ConfigurarPixItau(p.pix, p.psp, c)) return r;
  TACBrPixEndPointCobV& ep = p.psp.epCobV;
  ep.CobVSolicitada.Clear();
  pix::TACBrPIXCobVSolicitada& s = ep.CobVSolicitada;
  s.chave = p.psp.ChavePIX();
  s.dataDeVencimento = cob.Vencimento;
  s.validadeAposVencimento = cob.DiasPagarAposVenc;
  PreencherDevedorPix(p.pix, cob, s.devedor);
  s.original = quatroDecimais(cob.ValorOriginal);
  s.multa = {cob.MultaModaliade, quatroDecimais(cob.MultaValorPerc)};
  s.juros = {cob.JurosModaliade, quatroDecimais(cob.JurosValorPerc)};
  s.desconto.modalidade = cob.DescontoModaliade;
  // Modalities 1 and 2 take a discount tied to a date, so the value goes in as one entry valid
  // until the due date: modality 1 with 5 and a due date of 10 March gives {10 March, 5}. Other
  // modalities carry just the value.
  if (cob.DescontoModaliade == 1 || cob.DescontoModaliade == 2)
    s.descontosDataFixa.push_back({cob.Vencimento, quatroDecimais(cob.DescontoValorPerc)});
  else
    s.desconto.valorPerc = quatroDecimais(cob.DescontoValorPerc);
  const QString txid = NovoTxIdPix();
  if (!ep.CriarCobranca(txid)) return r;
  r.QrCode = qrCodeDe(p.pix, ep.CobVGerada.pixCopiaECola, ep.CobVGerada.loc.location);
  r.idLocation = QString::number(ep.CobVGerada.loc.id);
  r.Location = ep.CobVGerada.loc.location;
  r.IdTX = txid;
  return r;
}

bool CancelarCobrancaPix(TConfiguracaoPix c, TCobranca cob) {
  // A slip without a txid has nothing to cancel, which counts as success. Otherwise the charge is
  // not deleted but revised, with the removed-by-recipient status as the change.
  if (cob.QR_TXID.isEmpty()) return true;
  Pilha p;
  if (!ConfigurarPixItau(p.pix, p.psp, c)) return false;
  p.psp.epCobV.CobVRevisada.Clear();
  p.psp.epCobV.CobVRevisada.status = pix::stcREMOVIDA_PELO_USUARIO_RECEBEDOR;
  return p.psp.epCobV.RevisarCobranca(cob.QR_TXID);
}

TDadosQrCode RecuperarCobrancaImediataPix(TConfiguracaoPix c, TCobranca cob) {
  TDadosQrCode r;
  if (cob.QR_TXID.isEmpty() || cob.QR_LOCATION.isEmpty()) return r;
  // The stored data is copied before the code is built, so if building fails the result still has
  // location and txid but an empty QrCode. CriarCobrancaImediataPix relies on that empty field to
  // detect the failure.
  r.Location = cob.QR_LOCATION;
  r.idLocation = cob.QR_IDLOCATION;
  r.IdTX = cob.QR_TXID;
  try {
    Pilha p;
    if (ConfigurarPixItau(p.pix, p.psp, c)) r.QrCode = p.pix.GerarQRCodeDinamico(cob.QR_LOCATION, cob.QR_TXID);
  } catch (const Exception&) {
  }
  return r;
}

TDadosQrCode CriarCobrancaImediataPix(TConfiguracaoPix c, TCobranca cob) {
  TDadosQrCode r;
  Pilha p;
  if (!ConfigurarPixItau(p.pix, p.psp, c)) return r;
  TACBrPixEndPointCob& ep = p.psp.epCob;
  ep.CobSolicitada.Clear();
  pix::TACBrPIXCobSolicitada& s = ep.CobSolicitada;
  s.chave = p.psp.ChavePIX();
  s.expiracao = cob.TempoExpiracao;
  PreencherDevedorPix(p.pix, cob, s.devedor);
  s.original = quatroDecimais(cob.ValorOriginal);
  s.modalidadeAlteracao = cob.AlterarValor;
  // An earlier charge is reused only if the bank still reports it as active, which avoids leaving
  // two payable charges for one slip. Expired, paid or unknown ones lead to a new txid below, as
  // does an active one whose QR code could not be rebuilt.
  if (!cob.QR_TXID.isEmpty() && ep.ConsultarCobrancaImediata(cob.QR_TXID, 0) && ep.CobCompleta.status == pix::stcATIVA)
    r = RecuperarCobrancaImediataPix(c, cob);
  if (!r.QrCode.isEmpty()) return r;
  r = {};
  const QString txid = NovoTxIdPix();
  if (!ep.CriarCobrancaImediata(txid)) return r;
  // The location may arrive inside loc or directly on the charge; the nested one takes precedence.
  const QString location = ep.CobCompleta.loc.location.isEmpty() ? ep.CobCompleta.location : ep.CobCompleta.loc.location;
  r.QrCode = qrCodeDe(p.pix, ep.CobCompleta.pixCopiaECola, location);
  r.idLocation = QString::number(ep.CobCompleta.loc.id);
  r.Location = location;
  r.IdTX = txid;
  return r;
}

// Queries a charge by txid. Without a txid it returns true and leaves both output arguments
// untouched; with an unsupported bank it returns false, also leaving them untouched.
bool ConsultarCobrancaImediataPix(TConfiguracaoPix c, TCobranca cob, TDadosPagamento& pagamento,
                                  pix::TACBrPIXCobCompleta& cobCompleta) {
  if (cob.QR_TXID.isEmpty()) return true;
  Pilha p;
  if (!ConfigurarPixItau(p.pix, p.psp, c)) return false;
  TACBrPixEndPointCob& ep = p.psp.epCob;
  const bool r = ep.ConsultarCobrancaImediata(cob.QR_TXID, 0);
  pagamento = {};
  pagamento.Status = ep.CobCompleta.status;
  pagamento.Retorno = ep.CobCompleta.AsJSON();
  // Amount, end-to-end id and time are filled only for a concluded charge that lists a payment,
  // and come from the first in the list. Otherwise they keep their defaults, so callers should
  // look at Status before reading Valor.
  if (ep.CobCompleta.status == pix::stcCONCLUIDA && !ep.CobCompleta.pix.empty()) {
    pagamento.Valor = ep.CobCompleta.pix.front().valor;
    pagamento.endToEndId = ep.CobCompleta.pix.front().endToEndId;
    pagamento.DataHora = ep.CobCompleta.pix.front().horario;
  }
  cobCompleta = ep.CobCompleta;
  return r;
}
