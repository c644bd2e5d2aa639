#pragma once
// The hub between the screens and the two e-document managers: the interfaces both managers
// and both correction-letter lists implement, the result records of the managers' entry
// operations, the e-document parameters of the company loaded last, and the factory that
// picks the document-server or the in-process manager by the company's MENSAGEIRO.
#include <QString>

#include <functional>
#include <memory>

class TStringList;
class TQuery;
class TObject;
class TComponent;

// One NF-e as a manager leaves it.
struct TNFe {
  int id_nota = 0;
  std::shared_ptr<TStringList> NFe;  // TX2 lines
  QString chave_acesso;
  QString descricaoFormaEmissao;
  QString situacao;  // document-state letter
  QString descricao_situacao;
};

struct TCTe {
  int id_cte = 0;
  std::shared_ptr<TStringList> CTe;
  QString chave_acesso;
  QString descricaoFormaEmissao;
  QString situacao;
  QString descricao_situacao;
};

struct TMDFe {
  int id_mdfe = 0;
  std::shared_ptr<TStringList> MDFe;
  QString chave_acesso;
  QString descricaoFormaEmissao;
  QString situacao;
  QString descricao_situacao;
  QString retorno_completo;
};

enum TTipoEnvioNFCe { teNFCE, TeNFE, TeCFE };
// Which connection a point-of-sale write uses, and who sent a coupon (both managers).
enum TTipoConexao { tcBDE, tcDBE };
enum TOrigemEnvio_Log { oePDV, oeGerenciadoreDOC, oeThreadEnvio };

struct TNFCe {
  double id_NFCe = 0;
  std::shared_ptr<TStringList> NFCe;
  QString chave_acesso;
  QString situacao;
  QString descricao_situacao;
  TTipoEnvioNFCe TipoEnvio = teNFCE;
};

// An e-document manager. The manager is a form owned by the application: holding or
// dropping this interface never frees it.
class IImplementsEdoc {
public:
  virtual ~IImplementsEdoc() = default;
  virtual void parametroControleDataFaturamento(int pParametroDataFaturamento, const QString& pDataFaturamento,
                                                int pCodigoEmpresa) = 0;
  virtual void gerenciarRomaneio() = 0;
  virtual void gerenciarCTe() = 0;
  virtual void gerenciarMDFe() = 0;
  virtual void gerenciarViagem() = 0;
  virtual void gerenciarNFSe(int id_nota_fiscal) = 0;
  virtual void gerenciarOrdemCompra(int id_ordem_compra) = 0;
  virtual TNFe gerenciarNFe(int id_nota_fiscal) = 0;
  virtual void fncSetIdentificador(const QString& pIdentificador) = 0;
  virtual void fncSetEmitenteCTe(double pEmitente) = 0;
  virtual TQuery* selecionarNFe() = 0;
  virtual TQuery* selecionarCTe() = 0;
};

// A correction-letter list (document-server or in-process variant).
class IImplementsCCe {
public:
  virtual ~IImplementsCCe() = default;
  virtual void gerenciarCCE(int id_nota_fiscal, short& qtdeCCe) = 0;
  virtual void enviarCCE(TObject* Sender) = 0;
  virtual void enviarCCE(double idCTeCCe, QString& vMensagem, bool& vErro) = 0;
  virtual void EnviarXMLCCeDestinatario(bool reenviandoEmail) = 0;
  virtual void SetParametroMensageiro(const QString& vparam) = 0;
};

// The parameters of the company loaded last. SenhaCertificado is a secret: never shown
// or written anywhere.
struct TParametrosEdoc {
  QString MENSAGEIRO;
  QString CNPJ;  // digits only
  QString UF;
  QString CaminhoCertificado;
  QString SenhaCertificado;
  QString ARQUIVO_LOGO;
};

void CarregarParametrosEdoc(double pCodigoEmpresa);
const TParametrosEdoc& ParametrosEdoc();
// Overwrites the loaded certificate password once the components have it: it stays only
// where the suite stores it.
void EsquecerSenhaCertificado();
// Forgets the loaded company (the module does it when it unloads).
void LimparParametrosEdoc();

// Which manager a company's documents go through.
enum class TRotaEdoc { Servidor, Componentes };

// The manager units hand the factory their constructors. A creator makes its form owned
// by `Owner` and, for the in-process manager, configures its components for the loaded
// company and the carrier. Without a creator the factory gives a manager that only says
// that it is not installed.
using TCriaGerenciadorEdoc = std::function<IImplementsEdoc*(TComponent* Owner, int pTransportadora)>;
void RegistrarGerenciadorEdoc(TRotaEdoc Rota, TCriaGerenciadorEdoc Cria);
// The creator a manager unit installs for its route; RegistrarGerenciadorEdoc with an empty
// creator comes back to it.
void RegistrarGerenciadorPadrao(TRotaEdoc Rota, TCriaGerenciadorEdoc Cria);

IImplementsEdoc* CriarGerenciadorEdoc(int pTransportadora, double pCodigoEmpresa);
// The company's MENSAGEIRO as stored; empty when the company has no parameter row.
QString ObterMensageiro(int pCodigoEmpresa);
// One NF-e of `TAVRO_NFE.NOTA_FISCAL` (:ID_NOTA_FISCAL) with its issuer's CNPJ, its type,
// situation, mode and protocols described, and `filtro` added to the conditions; `marca`
// follows the SELECT (a program tag comment, or a leading column).
QString SqlNotaFiscalDescrita(const QString& marca, const QString& filtro);
// The time-zone offset of a state; empty when the state is not listed.
QString ObterFusoHorario(const QString& pUF);
// The system's temporary folder with a trailing separator; empty when there is none.
QString ObterDiretorioTemporario();
