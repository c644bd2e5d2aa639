#pragma once
// The older trip-monitoring service's SOAP contract: the invokable interface with its 27
// operations, the message types on the SOAP layer's tables, their registration and the proxy
// factory. The module calls only ImportarViagem and CancelarViagem.
#include <QString>

#include <memory>
#include <string_view>
#include <vector>

#include "platform/net/Soap.h"

namespace soapviagem {

using net::soap::TRemotable;
using TObjeto = std::unique_ptr<TRemotable>;
using TLista = std::vector<TObjeto>;

// Installation settings, the service's own values: TAVRO_SIVIRAFULL_NAMESPACE (no default; the
// service is not called without it), TAVRO_SIVIRAFULL_WSDL (the namespace with "?WSDL" when unset)
// and TAVRO_SIVIRAFULL_ENDERECO (the WSDL address without its "?WSDL" when unset).
QString NamespaceSiviraFull();
QString WSDLSiviraFull();
QString EnderecoSiviraFull();

// Registers the interfaces and every type of the contract (once; later calls do nothing).
void RegistrarSiviraFull();

// The contract's type of that name (Viagem, Entrega, NotaFiscal, Item, Retorno2, ...) and a new
// empty object of it.
const net::soap::Classe& ClasseSiviraFull(std::string_view nome);
TObjeto Criar(std::string_view classe);

class SiviraFullWebServiceSoap {
public:
  virtual ~SiviraFullWebServiceSoap() = default;
  // Arguments are the caller's: the proxy neither keeps nor frees them.
  virtual TObjeto sgrImportarProgramacao(const QString& Login, const QString& Senha, const QString& CNPJUnidade,
                                         int IdUnidade, const TRemotable* programacao) = 0;
  virtual TObjeto sgrAdicionarProgramacao(const QString& Login, const QString& Senha, const QString& CNPJUnidade,
                                          int IdUnidade, const TRemotable* programacao) = 0;
  virtual TObjeto sgrCancelaProgramacao(const QString& Login, const QString& Senha, const QString& CNPJUnidade,
                                        int IdUnidade, const QString& cdProgramacao, const QString& cdMotivoCancelaProg,
                                        const QString& dsDetalhamentoCancela, const QString& dsEmail) = 0;
  virtual TObjeto sgrEditarProgramacao(const QString& Login, const QString& Senha, const QString& CNPJUnidade,
                                       int IdUnidade, const TRemotable* programacao) = 0;
  virtual TObjeto sgrRetornaReservasCliente(const QString& Login, const QString& Senha, const QString& CNPJUnidade,
                                            int IdUnidade, TDateTime dtInicial, TDateTime dtFinal) = 0;
  virtual TObjeto Autenticar(const QString& Login, const QString& Senha) = 0;
  virtual TObjeto ImportarViagem(const QString& Login, const QString& Senha, const TRemotable* Viagem) = 0;
  virtual TObjeto ImportarVendedor(const QString& Login, const QString& Senha, const TRemotable* Vendedor) = 0;
  virtual TObjeto ImportarGerente(const QString& Login, const QString& Senha, const TRemotable* Gerente) = 0;
  virtual TObjeto ImportarSupervisor(const QString& Login, const QString& Senha, const TRemotable* Supervisor) = 0;
  virtual TObjeto ImportarPromotor(const QString& Login, const QString& Senha, const TRemotable* Promotor) = 0;
  virtual TObjeto ImportarMotorista(const QString& Login, const QString& Senha, const TRemotable* Motorista) = 0;
  virtual void GravarLog(const QString& Login, const QString& Senha, const QString& Texto, const QString& Arquivo) = 0;
  virtual TObjeto ImportarCliente(const QString& Login, const QString& Senha, const TRemotable* Cliente) = 0;
  virtual TObjeto ImportarTransportadora(const QString& Login, const QString& Senha, const TRemotable* Transportadora) = 0;
  virtual TObjeto ImportarProduto(const QString& Login, const QString& Senha, const TRemotable* Produto) = 0;
  virtual TLista RetornarViagemDevolucao(const QString& Login, const QString& Senha, const QString& CNPJEmissor,
                                         bool viagemFechadas, bool viagensCanceladas, int periodoHoras) = 0;
  virtual TObjeto CancelarViagem(const QString& Login, const QString& Senha, int IdViagem, const QString& Identificador,
                                 const QString& Cnpj, const QString& Anomalia) = 0;
  virtual TLista ConsultaIndicadores(const QString& Login, const QString& Senha, int IdUnidade, const QString& TipoRetorno,
                                     const QString& CNPJTransportadora, TDateTime InicioPeriodo, TDateTime FimPeriodo) = 0;
  virtual TObjeto ImportarRoteiroViagem(const QString& Login, const QString& Senha, const TRemotable* Roteiro) = 0;
  virtual TLista RetornarAnomalias(const QString& Login, const QString& Senha, const QString& CNPJEmissor,
                                   bool viagemFechadas, bool viagensCanceladas, int periodoHoras) = 0;
  virtual TLista RetornarNFsEntregues(const QString& Login, const QString& Senha, const QString& CNPJEmissor,
                                      bool viagemFechadas, int periodoHoras) = 0;
  virtual TObjeto RetornarStatusVeiculo(const QString& Login, const QString& Senha, const QString& Placa) = 0;
  virtual TObjeto ConsultarPlacaDisponivel(const QString& Login, const QString& Senha, const QString& Placa) = 0;
  virtual TObjeto ImportarViagemFaturada(const QString& Login, const QString& Senha, const TRemotable* Viagem) = 0;
  virtual TObjeto ImportarViagemPlanejada(const QString& Login, const QString& Senha, const TRemotable* ViagemPlanejada) = 0;
  virtual TObjeto CancelarViagemPlanejada(const QString& Login, const QString& Senha, int IdViagem,
                                          const QString& Identificador, const QString& Anomalia) = 0;
};

// The HTTP-GET and HTTP-POST bindings of the same service: every argument as text. Declared
// and registered; nothing calls them.
class SiviraFullWebServiceHttp {
public:
  virtual ~SiviraFullWebServiceHttp() = default;
  virtual TObjeto sgrCancelaProgramacao(const QString& Login, const QString& Senha, const QString& CNPJUnidade,
                                        const QString& IdUnidade, const QString& cdProgramacao,
                                        const QString& cdMotivoCancelaProg, const QString& dsDetalhamentoCancela,
                                        const QString& dsEmail) = 0;
  virtual TObjeto sgrRetornaReservasCliente(const QString& Login, const QString& Senha, const QString& CNPJUnidade,
                                            const QString& IdUnidade, const QString& dtInicial, const QString& dtFinal) = 0;
  virtual TObjeto Autenticar(const QString& Login, const QString& Senha) = 0;
  virtual void GravarLog(const QString& Login, const QString& Senha, const QString& Texto, const QString& Arquivo) = 0;
  virtual TObjeto RetornarViagemDevolucao(const QString& Login, const QString& Senha, const QString& CNPJEmissor,
                                          const QString& viagemFechadas, const QString& viagensCanceladas,
                                          const QString& periodoHoras) = 0;
  virtual TObjeto CancelarViagem(const QString& Login, const QString& Senha, const QString& IdViagem,
                                 const QString& Identificador, const QString& Cnpj, const QString& Anomalia) = 0;
  virtual TObjeto RetornarAnomalias(const QString& Login, const QString& Senha, const QString& CNPJEmissor,
                                    const QString& viagemFechadas, const QString& viagensCanceladas,
                                    const QString& periodoHoras) = 0;
  virtual TObjeto RetornarNFsEntregues(const QString& Login, const QString& Senha, const QString& CNPJEmissor,
                                       const QString& viagemFechadas, const QString& periodoHoras) = 0;
  virtual TObjeto RetornarStatusVeiculo(const QString& Login, const QString& Senha, const QString& Placa) = 0;
  virtual TObjeto ConsultarPlacaDisponivel(const QString& Login, const QString& Senha, const QString& Placa) = 0;
  virtual TObjeto CancelarViagemPlanejada(const QString& Login, const QString& Senha, const QString& IdViagem,
                                          const QString& Identificador, const QString& Anomalia) = 0;
};
class SiviraFullWebServiceHttpGet : public SiviraFullWebServiceHttp {};
class SiviraFullWebServiceHttpPost : public SiviraFullWebServiceHttp {};

// A proxy bound to Addr (empty: the built-in WSDL address with UseWSDL, else the built-in
// endpoint). Without a client object one is made, living as long as the proxy; a given one
// stays the caller's.
std::unique_ptr<SiviraFullWebServiceSoap> GetSiviraFullWebServiceSoap(bool UseWSDL = false, const QString& Addr = {},
                                                                      net::soap::TSoapCliente* Client = nullptr);

}  // namespace soapviagem
