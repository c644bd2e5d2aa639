/*
 * Prepares the in-process document components for use, from one of two sources. For a company, the
 * values come from the shared parameters of ParametrosEdoc and the configuration file from the
 * host's folder, so CarregarParametrosEdoc must have run before a Configurar function is called on
 * its own. For a carrier, they come from its own row, file path included. The Criar functions do
 * the whole sequence: load the parameters, configure a new component and wipe the certificate's
 * password from the shared state.
 */
#include "module/edoc_control/U_ConfiguracaoComponentes.h"

#include <QDir>
#include <QFileInfo>

#include <memory>

#include "module/edoc_control/U_ControleTipoDocumento.h"
#include "module/framework/U_DataModule_Library.h"
#include "platform/data/DBTables.h"
#include "platform/files/Folders.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vendor/Componentes.h"

namespace {

QString& pastaDefinida() {
  static QString pasta;
  return pasta;
}

// The folder is chosen anew at each call: the one set explicitly, else the library module's if
// that module exists, else the executable's.
QString arquivoNaPastaDoHost(const char* nome) {
  const QString pasta = !pastaDefinida().isEmpty() ? pastaDefinida()
                        : DataModule_Library      ? DataModule_Library->HostFolder()
                                                  : ExecutableDirectory();
  return QDir(pasta).filePath(QString::fromLatin1(nome));
}

// Steps shared by every component: the file, then the issuer's values in this order.
template <typename C>
bool configurar(C* c, const QString& arquivo, const QString& cnpj, const QString& uf, const QString& certificado,
                const QString& senha) {
  // A missing file is not an error: the component is left untouched and the caller learns of it
  // only through the result.
  if (!QFileInfo::exists(arquivo)) return false;
  c->AtualizarArquivoServidores = false;
  // Loaded before the assignments, so that the issuer's values prevail over those the file may
  // hold.
  c->LoadConfig(arquivo);
  c->CNPJ = cnpj;
  c->UF = uf;
  c->CaminhoCertificado = certificado;
  c->SetSenhaCertificado(senha);
  return true;
}

template <typename C>
void configurarEmpresa(C* c, const char* arquivo, vendor::TConfiguracaoImpressao& impressao) {
  const TParametrosEdoc& p = ParametrosEdoc();
  if (!configurar(c, arquivoNaPastaDoHost(arquivo), p.CNPJ, p.UF, p.CaminhoCertificado, p.SenhaCertificado)) return;
  // Without a logo in the parameters, the component keeps the one it has after loading its file.
  if (!p.ARQUIVO_LOGO.isEmpty()) impressao.LogotipoEmitente = p.ARQUIVO_LOGO;
}

// The carrier's row; checks the four settings in their order whichever document is asked.
template <typename C>
void configurarTransportadora(C* c, int pTransportadora, const char* colunaIni) {
  auto q = std::make_unique<TQuery>();
  q->SetDatabaseName(QStringLiteral("Data_Base"));
  q->SQL().SetText(QStringLiteral(
      "select t.sequencial_transportadora, t.razao_social, t.cgc as cnpj, t.uf, t.caminho_certificado,\n"
      "       t.senha_certificado, t.caminho_ini_cte, t.caminho_ini_mdfe\n"
      "  from tavro_ven.transportadora t\n"
      " where t.sequencial_transportadora = :sequencial_transportadora"));
  q->ParamByName(QStringLiteral("sequencial_transportadora")).SetAsInteger(pTransportadora);
  q->Open();
  // An unknown carrier reads as blanks, so it ends in the message about the certificate below.
  auto valor = [&q](const char* coluna) {
    return q->IsEmpty() ? QString() : q->FieldByName(QString::fromLatin1(coluna))->AsString();
  };
  static const std::pair<const char*, const char*> kObrigatorios[] = {
      {"caminho_certificado",
       "Atenção! Caminho do Certificado não Informado no Cadastro de Entidades - Transportadora - Aba Documentos Eletrônicos - Configurações"},
      {"senha_certificado",
       "Atenção! Senha do Certificado não Informada no Cadastro de Entidades - Transportadora - Aba Documentos Eletrônicos - Configurações"},
      {"caminho_ini_cte",
       "Atenção! Caminho INI CT-e  não Informado no Cadastro de Entidades - Transportadora - Aba Documentos Eletrônicos - Configurações"},
      {"caminho_ini_mdfe",
       "Atenção! Caminho INI MDF-e  não Informado no Cadastro de Entidades - Transportadora - Aba Documentos Eletrônicos - Configurações"},
  };
  // Both file paths are required even though only colunaIni's is used: a carrier without the MDF-e
  // path cannot be configured for CT-e either.
  for (const auto& [coluna, mensagem] : kObrigatorios)
    if (valor(coluna).trimmed().isEmpty()) throw Exception(QString::fromUtf8(mensagem));
  // The path is used as stored, without the host's folder, and no logo is set for a carrier.
  configurar(c, valor(colunaIni), valor("cnpj"), valor("uf"), valor("caminho_certificado"), valor("senha_certificado"));
}

}  // namespace

// Applies to later look-ups; an empty text brings the default folder back.
void DefinirPastaConfiguracaoComponentes(const QString& pasta) { pastaDefinida() = pasta; }

void ConfigurarComponenteNFe(vendor::TComponenteNFe* aComponente) {
  configurarEmpresa(aComponente, "nfeConfig.ini", aComponente->DanfeSettings);
}

void ConfigurarComponenteNFCe(vendor::TComponenteNFCe* aComponente) {
  configurarEmpresa(aComponente, "nfceConfig.ini", aComponente->DanfceSettings);
}

// Carrier 0 means the company itself issues the document.
void ConfigurarComponenteCTe(vendor::TComponenteCTe* aComponente, int pTransportadora) {
  if (pTransportadora != 0) configurarTransportadora(aComponente, pTransportadora, "caminho_ini_cte");
  else configurarEmpresa(aComponente, "cteConfig.ini", aComponente->DacteSettings);
}

void ConfigurarComponenteMDFe(vendor::TComponenteMDFe* aComponente, int pTransportadora) {
  if (pTransportadora != 0) configurarTransportadora(aComponente, pTransportadora, "caminho_ini_mdfe");
  else configurarEmpresa(aComponente, "mdfeConfig.ini", aComponente->DAMDFESettings);
}

namespace {
// A component for the company, configured; the password read with its parameters goes after.
template <typename C>
C* criarComponente(int pCodigoEmpresa, void (*configurarComponente)(C*)) {
  // Owned here until release(), so an exception on the way frees the component.
  auto c = std::make_unique<C>();
  // Replaces the parameters shared by the whole process, not just those of this component.
  CarregarParametrosEdoc(pCodigoEmpresa);
  try {
    configurarComponente(c.get());
  } catch (...) {
    // The password must not stay in the shared state when configuring fails, so it is wiped on
    // this path as well. Configuring another component for the company afterwards needs the
    // parameters loaded again.
    EsquecerSenhaCertificado();
    throw;
  }
  EsquecerSenhaCertificado();
  return c.release();
}
}  // namespace

vendor::TComponenteNFe* CriarComponenteNFe(int pCodigoEmpresa) {
  return criarComponente<vendor::TComponenteNFe>(pCodigoEmpresa, ConfigurarComponenteNFe);
}

vendor::TComponenteNFCe* CriarComponenteNFCe(int pCodigoEmpresa) {
  return criarComponente<vendor::TComponenteNFCe>(pCodigoEmpresa, ConfigurarComponenteNFCe);
}

QString ArquivoConfiguracaoComponentes(const QString& nome) { return arquivoNaPastaDoHost(nome.toLatin1().constData()); }
