#pragma once
// The insurer's cargo-insurance registration service: its contract (SOAP 1.1, RPC style, in
// ISO-8859-1, namespace "urn:ATMWebSvr") and the proxy over the net layer's SOAP client.
#include <QString>

#include <memory>

namespace net::soap {
class TSoapCliente;
}

// The HTTP remote-interface object the proxy runs on.
using THTTPRIO = net::soap::TSoapCliente;

// The contract, in the service's order. Only averbaCTe20 is called by this system.
class ATMWebSvrPortType {
public:
  virtual ~ATMWebSvrPortType() = default;
  virtual QString averbaCTe(const QString& usuario, const QString& senha, const QString& codatm, const QString& xmlCTe) = 0;
  virtual QString averbaCTe20(const QString& usuario, const QString& senha, const QString& codatm, const QString& xmlCTe) = 0;
  virtual QString averbaNFe(const QString& usuario, const QString& senha, const QString& codatm, const QString& xmlNFe) = 0;
  virtual QString averbaNFe20(const QString& usuario, const QString& senha, const QString& codatm, const QString& xmlNFe) = 0;
  // The cargo-data registration (46 cargo fields besides the credentials); declared by name only.
  virtual QString averbaATM() = 0;
  virtual QString listaErros(const QString& usuario, const QString& senha, const QString& codatm) = 0;
  virtual QString AddBackMail(const QString& usuario, const QString& senha, const QString& codatm, const QString& aplicacao,
                              const QString& assunto, const QString& remetentes, const QString& destinatarios,
                              const QString& corpo, const QString& chave, const QString& chaveresp) = 0;
};

// The endpoint: `Addr`, or the module's setting (the URL of the integration row
// kIntegracaoAverbacao, "/index.soap" when it names no path); with `UseWSDL` its WSDL. An
// `HTTPRIO` given stays the caller's. Raises when no address is configured.
std::unique_ptr<ATMWebSvrPortType> GetATMWebSvrPortType(bool UseWSDL = false, const QString& Addr = QString(),
                                                        THTTPRIO* HTTPRIO = nullptr);

// The name (TAVRO_MAT.INTEGRACAO_API.NOME) of the row that holds the service's address.
inline const QString kIntegracaoAverbacao = QStringLiteral("AVERBACAO SEGURO ATM");
// The endpoint the setting gives; empty when there is none.
QString EnderecoAverbacao();
