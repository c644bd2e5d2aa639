#pragma once
// Configures the in-process document components for the company whose e-document
// parameters were loaded last, or for a carrier with its own certificate and files: the
// component's configuration file from the host's folder, then tax id, state, certificate,
// password and the issuer's logo.
#include <QString>

namespace vendor {
class TComponenteNFe;
class TComponenteCTe;
class TComponenteMDFe;
class TComponenteNFCe;
}  // namespace vendor

void ConfigurarComponenteNFe(vendor::TComponenteNFe* aComponente);
void ConfigurarComponenteCTe(vendor::TComponenteCTe* aComponente, int pTransportadora);
void ConfigurarComponenteMDFe(vendor::TComponenteMDFe* aComponente, int pTransportadora);
void ConfigurarComponenteNFCe(vendor::TComponenteNFCe* aComponente);
// Where the configuration files are looked up: the host executable's folder unless set.
void DefinirPastaConfiguracaoComponentes(const QString& pasta);
// The path of one configuration file in that folder.
QString ArquivoConfiguracaoComponentes(const QString& nome);

// A component configured for the company; the caller owns it.
vendor::TComponenteNFe* CriarComponenteNFe(int pCodigoEmpresa);
vendor::TComponenteNFCe* CriarComponenteNFCe(int pCodigoEmpresa);
