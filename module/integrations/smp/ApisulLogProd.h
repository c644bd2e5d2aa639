#pragma once
// The risk-management service's SOAP contract (service "SMP", port "BasicHttpBinding_ISMP"):
// the invokable interface ISMP with its twelve operations, the message types on the SOAP
// layer's tables, their registration and the proxy factory. The module calls InsereSMP,
// CancelaSMP and BuscaSMP; the others complete the contract.
#include <QString>

#include <memory>
#include <string_view>
#include <vector>

#include "platform/net/Soap.h"

namespace smp {

using net::soap::TRemotable;
using TObjeto = std::unique_ptr<TRemotable>;
using TLista = std::vector<TObjeto>;

// The WCF default service namespace: the operations' wrappers, `token` and the actions.
inline constexpr const char* kNamespaceServico = "http://tempuri.org/";
// The WCF data-contract namespace of a CLR namespace ("ApisulLog.Integracao.Modelo").
std::string NamespaceContrato(std::string_view clr);

// The service's address: the installation's setting TAVRO_SMP_URL (the production deployment
// serves "/ApisulLog.Integracao.SMP.svc"); empty when unset.
QString EnderecoSMP();

// Registers the interface and every type of the contract (once; later calls do nothing).
void RegistrarSMP();

// The contract's type of that name and a new empty object of it. The class that declares
// the fields bears a "2" (SMPModeloIntegracao2); the plain name is its subclass without fields
// of its own; both go on the wire under the plain name.
const net::soap::Classe& ClasseSMP(std::string_view nome);
TObjeto Criar(std::string_view classe);
// An operation of ISMP: its action and the wrappers of its request and answer.
const net::soap::Operacao& OperacaoSMP(std::string_view nome);

class ISMP {
public:
  virtual ~ISMP() = default;
  // Request objects stay the caller's (none: sent as nil); the answer is the caller's, none when
  // the service answered without a result. A transport failure or a fault raises.
  virtual TObjeto InsereSMP(int token, const TRemotable* smp) = 0;
  virtual TObjeto BuscaSMP(int token, const TRemotable* buscaSMPModeloIntegracao) = 0;
  virtual TObjeto BuscaListaSMP(int token) = 0;
  virtual TObjeto CancelaSMP(int token, const TRemotable* cancelaSMPModeloIntegracao) = 0;
  virtual TObjeto InserePontoSMP(int token, TLista listPontoSMP, std::int64_t idSMP) = 0;
  virtual TObjeto FinalizaSMP(int token, const TRemotable* finalizaSMPModeloIntegracao) = 0;
  virtual TObjeto BuscaTiposCarga(int token, const TRemotable* buscaTiposCargaModeloIntegracao) = 0;
  virtual TObjeto BuscaTipoCarga(int token, const TRemotable* buscaTipoCargaModeloIntegracao) = 0;
  virtual TObjeto BuscaSMPPlanoViagem(int token, const TRemotable* buscaSMPPlanoViagem) = 0;
  virtual TObjeto AtualizaPreSMPCarregamento(int token, const TRemotable* preSMPModeloIntegracao) = 0;
  virtual TObjeto ReprogramaSMP(int token, const TRemotable* reprogramacaoModeloIntegracao) = 0;
  virtual TObjeto InserePreSMP(int token, const TRemotable* preSMP) = 0;
};

// A proxy bound to Addr (empty: EnderecoSMP(); both empty raise, naming the setting). With
// HTTPRIO the proxy posts through it, so its hooks see each request; without one it makes its
// own, released with it. Over https the server's certificate is verified
// (TAVRO_INTEGRACOES_CA names the authority to trust).
std::unique_ptr<ISMP> GetISMP(const QString& Addr = {}, net::soap::TSoapCliente* HTTPRIO = nullptr);

}  // namespace smp
