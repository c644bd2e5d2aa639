#pragma once
// The PIX client for locations: the client component TPixCDLoc (receiver, environment,
// time-out, log, BR Codes), the provider base TPixCDPSP (request pipeline and token state),
// the certificate layer TACBrPSPCertificate and the endpoints: locations (/loc) and the
// immediate (/cob) and due (/cobv) charges, all over one pipeline.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/pix/PixSchemas.h"
#include "platform/pix/PixValidacao.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"

namespace net {
class HttpClient;
}

enum TACBrPixCDAmbienteLoc { ambTeste, ambProducao, ambPreProducao };
enum TACBrPixCDAPIVersion { ver262 };
enum TACBrPixCDScope {
  scCobWrite, scCobRead, scCobVWrite, scCobVRead, scLoteCobVWrite, scLoteCobVRead, scPixWrite,
  scPixRead, scWebhookWrite, scWebhookRead, scPayloadLocationWrite, scPayloadLocationRead
};
using TACBrPixCDScopes = unsigned;  // one bit per scope
inline constexpr TACBrPixCDScopes BitScope(TACBrPixCDScope s) { return 1u << s; }

// Errors of the PIX client; the HTTP kind carries authentication and HTTP failures.
class EACBrPixException : public Exception {
 public:
  using Exception::Exception;
  virtual QString ClassName() const { return QStringLiteral("EACBrPixException"); }
};
class EACBrPixHttpException : public EACBrPixException {
 public:
  using EACBrPixException::EACBrPixException;
  QString ClassName() const override { return QStringLiteral("EACBrPixHttpException"); }
};

// A text kept scrambled in memory under a key taken from the clock when it was set.
class TSegredoPix {
 public:
  void Set(const QString& valor);
  QString Get() const;
  bool Vazio() const { return dados_.isEmpty(); }

 private:
  QByteArray dados_;
  uint64_t chave_ = 0;
};

class TPixCDPSP;
class TPixCDLoc;

class TACBrPixRecebedor {
 public:
  TACBrPixRecebedor() = default;
  // The receiver of a client writes its refusals into that client's log first.
  explicit TACBrPixRecebedor(TPixCDLoc* cliente) : cliente_(cliente) {}
  // Copies carry the values; each keeps its own client.
  TACBrPixRecebedor(const TACBrPixRecebedor& o) : d_(o.d_) {}
  TACBrPixRecebedor& operator=(const TACBrPixRecebedor& o) {
    d_ = o.d_;
    return *this;
  }
  const QString& Nome() const { return d_.nome; }
  void SetNome(const QString& v);    // trimmed, no accents, at most 25
  const QString& Cidade() const { return d_.cidade; }
  void SetCidade(const QString& v);  // trimmed, no accents, at most 15
  const QString& CEP() const { return d_.cep; }
  void SetCEP(const QString& v);     // digits only
  const QString& UF() const { return d_.uf; }
  void SetUF(const QString& v);      // a state code; another text raises the validator's message
  int CodCategoriaComerciante() const { return d_.mcc; }
  void SetCodCategoriaComerciante(int v);  // 0 or 100..9999
  void Assign(const TACBrPixRecebedor& s) { *this = s; }

 private:
  [[noreturn]] void Falhar(const QString& mensagem) const;
  struct Dados {
    QString nome, cidade, cep, uf;
    int mcc = 0;
  } d_;
  TPixCDLoc* cliente_ = nullptr;
};

struct TACBrPixDadosAutomacao {
  QString CNPJSoftwareHouse, NomeSoftwareHouse, NomeAplicacao, VersaoAplicacao;
};

struct TACBrHttpProxy {
  QString Host, Port, User, Pass;
};

// ---------------------------------------------------------------- the client

class TPixCDLoc {
 public:
  TPixCDLoc();
  ~TPixCDLoc();
  TPixCDLoc(const TPixCDLoc&) = delete;
  TPixCDLoc& operator=(const TPixCDLoc&) = delete;
  QString ClassName() const { return QStringLiteral("TPixCDLoc"); }

  TACBrPixRecebedor Recebedor{this};
  TACBrPixDadosAutomacao DadosAutomacao;
  TACBrHttpProxy Proxy;
  int TimeOut = 90000;  // milliseconds
  TACBrPixCDAmbienteLoc Ambiente = ambTeste;
  QString ArqLOG;
  uint8_t NivelLog = 1;
  // Each line first; setting the flag keeps it out of the file.
  std::function<void(const QString& linha, bool& tratado)> QuandoGravarLog;

  TPixCDPSP* PSP() const { return psp_; }
  void SetPSP(TPixCDPSP* psp);  // links both ways

  QString GerarQRCodeDinamico(const QString& Location, const QString& TxID = {}, double Valor = 0);
  QString GerarQRCodeEstatico(const QString& ChavePix, double Valor, const QString& infoAdicional = {},
                              const QString& TxId = {});
  QString GerarQRCodeEstatico(double Valor, const QString& infoAdicional = {}, const QString& TxId = {});

  void RegistrarLog(const QString& ALinha, uint8_t aNivelLog = 1);
  // Logs "Class: message" and raises it.
  template <class E>
  [[noreturn]] void Falhar(const QString& mensagem) {
    E e(mensagem);
    RegistrarLog(e.ClassName() + QStringLiteral(": ") + mensagem);
    throw e;
  }

 private:
  friend class TPixCDPSP;
  void ligarPSP(TPixCDPSP* psp);
  TPixCDPSP* psp_ = nullptr;
};

// ---------------------------------------------------------------- endpoints

class TACBrPixEndPoint {
 public:
  explicit TACBrPixEndPoint(TPixCDPSP* psp, QString endPoint) : psp_(psp), endPoint_(std::move(endPoint)) {}
  virtual ~TACBrPixEndPoint() = default;
  const QString& EndPoint() const { return endPoint_; }
  pix::TACBrPIXProblema Problema;  // of the last failed call
  virtual void Clear() { Problema.Clear(); }

 protected:
  TPixCDPSP& psp();  // "Componente ACBrPSP não atribuido" without one
  // One call with the body (JSON) and the path parameter given: true with the answer when the
  // code is the expected one, else false with the problem report filled.
  bool Chamar(const QString& metodo, const QByteArray* corpo, const QString& parametro, int esperado,
              QByteArray& resposta, const QString& revisao = {});
  TPixCDPSP* psp_;
  QString endPoint_;
};

class TACBrPixEndPointLoc : public TACBrPixEndPoint {
 public:
  explicit TACBrPixEndPointLoc(TPixCDPSP* psp) : TACBrPixEndPoint(psp, QStringLiteral("/loc")) {}
  pix::TACBrPIXLocation LocSolicitada;
  pix::TACBrPIXLocationCompleta LocCompleta;
  QString CopiaECola;
  // The txid goes only to the log.
  bool CriarLocation(const QString& TxId);
  bool ConsultarLocation(const QString& idLocation);
  void Clear() override;
};

class TACBrPixEndPointCob : public TACBrPixEndPoint {
 public:
  explicit TACBrPixEndPointCob(TPixCDPSP* psp) : TACBrPixEndPoint(psp, QStringLiteral("/cob")) {}
  pix::TACBrPIXCobSolicitada CobSolicitada;
  pix::TACBrPIXCobCompleta CobCompleta;
  bool CriarCobrancaImediata(const QString& TxId);  // PUT /cob/{txid}
  bool ConsultarCobrancaImediata(const QString& TxId, int Revisao = 0);
  void Clear() override;
};

class TACBrPixEndPointCobV : public TACBrPixEndPoint {
 public:
  explicit TACBrPixEndPointCobV(TPixCDPSP* psp) : TACBrPixEndPoint(psp, QStringLiteral("/cobv")) {}
  pix::TACBrPIXCobVSolicitada CobVSolicitada;
  pix::TACBrPIXCobVRevisada CobVRevisada;
  pix::TACBrPIXCobVGerada CobVGerada;
  bool CriarCobranca(const QString& TxId);    // PUT /cobv/{txid}
  bool RevisarCobranca(const QString& TxId);  // PATCH /cobv/{txid}
  void Clear() override;
};

// ---------------------------------------------------------------- the provider

class TPixCDPSP {
 public:
  TPixCDPSP();
  virtual ~TPixCDPSP();
  TPixCDPSP(const TPixCDPSP&) = delete;
  TPixCDPSP& operator=(const TPixCDPSP&) = delete;
  virtual QString ClassName() const { return QStringLiteral("TPixCDPSP"); }
  QString Name;

  TPixCDLoc* ACBrPixCD() const { return pix_; }
  void SetACBrPixCD(TPixCDLoc* pix);

  const QString& ChavePIX() const { return chave_; }
  void SetChavePIX(const QString& v);  // "Chave Inválida: %s" when no key type fits
  pix::TACBrPIXTipoChave TipoChave() const { return tipoChave_; }
  TACBrPixCDScopes Scopes = BitScope(scCobWrite) | BitScope(scCobRead) | BitScope(scPixWrite) | BitScope(scPixRead);
  TACBrPixCDAPIVersion APIVersion = ver262;

  const QString& ClientID() const { return clientId_; }
  void SetClientID(const QString& v);
  QString ClientSecret() const { return clientSecret_.Get(); }
  void SetClientSecret(const QString& v);

  bool Autenticado() const { return autenticado_; }
  TDateTime ValidadeToken() const { return validadeToken_; }

  // Hooks; nothing in the program assigns them.
  std::function<void(QString& url, QString& metodo, QByteArray& corpo)> QuandoTransmitirHttp;
  std::function<void(const QString& url, const QString& metodo, int& codigo, QByteArray& corpo)> QuandoReceberRespostaHttp;
  std::function<void(const QString& endPoint, QString& url, QString& metodo, QByteArray& corpo)> QuandoAcessarEndPoint;
  std::function<void(const QString& endPoint, const QString& url, const QString& metodo, int& codigo, QByteArray& corpo)>
      QuandoReceberRespostaEndPoint;
  std::function<void(QString& token, TDateTime& validade)> OnAntesAutenticar;
  std::function<void(const QString& token, TDateTime validade, const QString& refreshToken)> OnDepoisAutenticar;

  TACBrPixEndPointLoc epLoc{this};
  TACBrPixEndPointCob epCob{this};
  TACBrPixEndPointCobV epCobV{this};

  void Clear();
  virtual void Autenticar();
  void VerificarValidadeToken();
  void RenovarToken();
  void VerificarAutenticacao();

  // ---- the request pipeline, in the order a request uses it
  virtual void PrepararHTTP();
  virtual void LimparHTTP();
  virtual void ConfigurarAutenticacao(const QString& Metodo, const QString& EndPoint);
  virtual QString CalcularURLEndPoint(const QString& Metodo, const QString& EndPoint);
  virtual QString ObterURLAmbiente(TACBrPixCDAmbienteLoc Ambiente);
  virtual void ConfigurarPathParameters(const QString& Metodo, const QString& EndPoint) {}
  virtual void ConfigurarQueryParameters(const QString& Metodo, const QString& EndPoint) {}
  void AcessarEndPoint(const QString& Metodo, const QString& EndPoint, int& ResultCode, QByteArray& RespostaHttp);
  virtual void TransmitirHttp(const QString& Metodo, const QString& URL, int& ResultCode, QByteArray& RespostaHttp);
  virtual void ConfigurarHTTP();
  virtual void ConfigurarProxy();
  virtual void ConfigurarTimeOut();
  virtual void ConfigurarHeaders(const QString& Metodo, const QString& AURL);
  void TratarRetornoComErro(int ResultCode, const QByteArray& RespostaHttp, pix::TACBrPIXProblema& Problema);

  // The request being built and the last answer.
  TStringList URLPathParams, URLQueryParams;  // query: Name=Value lines
  QStringList RequestHeaders;                 // whole "Name:value" lines, in order
  QByteArray RequestBody;
  QString RequestContentType;
  QString ResponseReason;
  std::vector<std::pair<QString, QString>> ResponseHeaders;
  QString ResponseHeader(const QString& nome) const;  // the first of that name, any case

  // Lines are tested here against NivelLog and written at level 1, with credentials masked.
  void RegistrarLog(const QString& ALinha, uint8_t aNivelLog = 1);
  uint8_t NivelLog() const;
  TPixCDLoc& Cliente();  // "Componente ACBrPSP não atribuido" without one
  template <class E>
  [[noreturn]] void Falhar(const QString& mensagem) const {
    if (pix_) pix_->Falhar<E>(mensagem);
    throw E(mensagem);
  }

 protected:
  net::HttpClient& Http() { return *http_; }
  void SetAutenticado(bool v) { autenticado_ = v; }
  QString Token() const { return token_.Get(); }
  void SetToken(const QString& token, TDateTime validade, const QString& refresh);
  // Extra texts to mask in the log (secrets of a subclass).
  virtual QStringList SegredosParaMascarar() const;
  QString Mascarar(QString linha) const;

 private:
  friend class TPixCDLoc;
  void ligarCliente(TPixCDLoc* pix) { pix_ = pix; }
  void enviar(const QString& metodo, const QString& url);

  TPixCDLoc* pix_ = nullptr;
  std::unique_ptr<net::HttpClient> http_;
  QString chave_;
  pix::TACBrPIXTipoChave tipoChave_ = pix::tchNenhuma;
  QString clientId_;
  TSegredoPix clientSecret_;
  bool autenticado_ = false;
  TSegredoPix token_, refreshToken_;
  TDateTime validadeToken_;
  int codigoHttp_ = 0;
  QByteArray respostaHttp_;
};

// ---------------------------------------------------------------- the certificate layer

class TACBrPSPCertificate : public TPixCDPSP {
 public:
  QString ClassName() const override { return QStringLiteral("TACBrPSPCertificate"); }
  // Setting a file clears the matching content and the reverse.
  const QString& ArquivoCertificado() const { return arqCertificado_; }
  void SetArquivoCertificado(const QString& v);
  const QString& ArquivoChavePrivada() const { return arqChave_; }
  void SetArquivoChavePrivada(const QString& v);
  const QString& ArquivoPFX() const { return arqPfx_; }
  void SetArquivoPFX(const QString& v);
  const QByteArray& Certificado() const { return certificado_; }
  void SetCertificado(const QByteArray& v);
  const QByteArray& ChavePrivada() const { return chave_; }
  void SetChavePrivada(const QByteArray& v);
  const QByteArray& PFX() const { return pfx_; }
  void SetPFX(const QByteArray& v);
  QString SenhaPFX() const { return senhaPfx_.Get(); }
  void SetSenhaPFX(const QString& v) { senhaPfx_.Set(v); }

 protected:
  void ConfigurarHeaders(const QString& Metodo, const QString& AURL) override;
  // Whether a request carries the certificate and the key (by default: when one is set).
  virtual bool VerificarSeIncluiCertificado(const QString& Metodo, const QString& AURL);
  virtual bool VerificarSeIncluiChavePrivada(const QString& Metodo, const QString& AURL);
  QStringList SegredosParaMascarar() const override;

 private:
  QString arqCertificado_, arqChave_, arqPfx_;
  QByteArray certificado_, chave_, pfx_;
  TSegredoPix senhaPfx_;
};
