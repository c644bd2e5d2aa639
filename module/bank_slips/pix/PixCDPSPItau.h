#pragma once
// The PIX service client of bank 341 and the plain routines of a slip's PIX charge: locations,
// due charges (cobv) and immediate charges (cob). Each routine makes its own client and bank
// client and frees both when it ends.

#include "module/bank_slips/pix/PixCDLoc.h"

// The bank's three hosts ("host" or "host:port"; every address is https) and the authorities
// to trust, supplied by the deployment: read from TAVRO_ITAU_HOST_AUTENTICACAO,
// TAVRO_ITAU_HOST_PIX, TAVRO_ITAU_HOST_PORTAL and TAVRO_PIX_ARQUIVO_CA unless set here.
struct TPixItauHosts {
  QString Autenticacao, Pix, Portal;
  QString ArquivoCA;  // empty: the system's authorities
};
TPixItauHosts& PixItauHosts();

class TPixCDPSPItau : public TACBrPSPCertificate {
 public:
  TPixCDPSPItau();
  QString ClassName() const override { return QStringLiteral("TPixCDPSPItau"); }
  QString xCorrelationID;     // empty: a new one per request
  QString SandboxStatusCode;  // asked of the sandbox as "status_code"
  std::function<void(QString& chavePrivada)> QuandoNecessitarCredenciais;

  void Autenticar() override;
  QString SolicitarCertificado(const QString& TokenTemporario);
  QString RenovarCertificado();
  QString GerarCertificadoCSR();

  QString ObterURLAmbiente(TACBrPixCDAmbienteLoc Ambiente) override;
  void ConfigurarHTTP() override;
  void ConfigurarHeaders(const QString& Metodo, const QString& AURL) override;
  void ConfigurarQueryParameters(const QString& Metodo, const QString& EndPoint) override;

 protected:
  bool VerificarSeIncluiCertificado(const QString& Metodo, const QString& AURL) override;
  bool VerificarSeIncluiChavePrivada(const QString& Metodo, const QString& AURL) override;

 private:
  QString url(const QString& host, const QString& caminho) const;
  QString urlToken() const;
  QByteArray chaveParaCSR();
  QString urlCertificado(const QString& operacao);
  QString enviarCSR(const QString& endereco, const QString& csr);
  [[noreturn]] void erroHttp(int codigo, const QString& metodo, const QString& url);
};

// ---------------------------------------------------------------- records of the routines

struct TConfiguracaoPix {
  QString ChavePIX, RecebedorNome, RecebedorCEP, RecebedorCidade, RecebedorUF;
  int Ambiente = 0;  // 0 test, 1 production, 2 pre-production
  int TimeOut = 0;   // milliseconds
  double CodigoBanco = 0;
  QString ClientID, ClientSecret, ArqChavePrivada, ArqCertificado;
};

struct TCobranca {
  QString CompradorDocumento, CompradorNome;
  TDateTime Vencimento;
  int DiasPagarAposVenc = 0;
  double ValorOriginal = 0;
  int MultaModaliade = 0;
  double MultaValorPerc = 0;
  int JurosModaliade = 0;
  double JurosValorPerc = 0;
  int DescontoModaliade = 0;
  double DescontoValorPerc = 0;
  int TempoExpiracao = 0;  // seconds
  bool AlterarValor = false;
  QString QR_TXID, QR_IDLOCATION, QR_LOCATION;
};

struct TDadosQrCode {
  QString idLocation, Location, QrCode, IdTX;
};

struct TDadosPagamento {
  QString endToEndId;
  double Valor = 0;
  TDateTime DataHora;
  pix::TACBrPIXStatusCobranca Status = pix::stcNENHUM;
  QByteArray Retorno;
};

// The charge's debtor from the slip's payer; a payer without CPF or CNPJ is refused through the
// client's log.
void PreencherDevedorPix(TPixCDLoc& pix, const TCobranca& cob, pix::TACBrPIXDevedor& d);

// A new txid: a GUID as 32 hexadecimal characters.
QString NovoTxIdPix();

bool ConfigurarPixItau(TPixCDLoc& pix, TPixCDPSPItau& psp, const TConfiguracaoPix& c);
bool ConfigurarPixLocItau(TPixCDLoc& pix, TPixCDPSPItau& psp, const TConfiguracaoPix& c);
TDadosQrCode CriarLocationPix(TConfiguracaoPix c, TCobranca cob);
TDadosQrCode ConsultarLocationPix(TConfiguracaoPix c, TCobranca cob);
TDadosQrCode MontarQrCodeLocationPix(TConfiguracaoPix c, TCobranca cob);
TDadosQrCode CriarCobrancaPix(TConfiguracaoPix c, TCobranca cob);
bool CancelarCobrancaPix(TConfiguracaoPix c, TCobranca cob);
TDadosQrCode CriarCobrancaImediataPix(TConfiguracaoPix c, TCobranca cob);
TDadosQrCode RecuperarCobrancaImediataPix(TConfiguracaoPix c, TCobranca cob);
bool ConsultarCobrancaImediataPix(TConfiguracaoPix c, TCobranca cob, TDadosPagamento& pagamento,
                                  pix::TACBrPIXCobCompleta& cobCompleta);
