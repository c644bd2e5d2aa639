/*
 * Builds the contract of the SMP SOAP service from two static tables, one of data types and one of
 * operations, and offers a client proxy that calls the service through it. The tables are turned
 * once into linked class descriptions held in a single shared contract object, which the registry,
 * the object factory and the proxy all read. A call fills a request wrapper with the token and the
 * arguments, sends it through the SOAP client and returns the object found inside the answer
 * wrapper. GetISMP is the entry point: it registers the contract, settles the address and the
 * client, and only then creates the proxy.
 */
#include "module/integrations/smp/ApisulLogProd.h"

#include <deque>
#include <map>

#include "module/integrations/console/ConexaoIntegracao.h"
#include "platform/net/HttpClient.h"
#include "platform/rtl/SysUtils.h"

namespace smp {

using net::soap::Campo;
using net::soap::Classe;
using net::soap::Presenca;
using net::soap::Tipo;

namespace {

constexpr Tipo TxtApisulLogProd = Tipo::Texto, U8 = Tipo::Byte, I16 = Tipo::Int16, I32 = Tipo::Int32, I64 = Tipo::Int64,
               Bool = Tipo::Logico, Dec = Tipo::Decimal, Dt = Tipo::DataHora, Lst = Tipo::Lista, Obj = Tipo::Objeto;

// The service's CLR namespaces.
constexpr const char* MApisulLogProd = "ApisulLog.Integracao.Modelo";
constexpr const char* C = "ApisulLog.Integracao.Modelo.Chamada";
constexpr const char* R = "ApisulLog.Integracao.Modelo.Retorno";
// The base answer types are declared here and the concrete ones in R or NR, so one answer mixes
// namespaces. In RetornoBuscaSMP, MensagensErro and TransacaoOk are declared by a class of this
// namespace and SMP by a class of R.
constexpr const char* MR = "ApisulLog.Modelo.Retorno";
constexpr const char* F = "ApisulLog.Modelo.Filtro.SMPPlanoViagem";
constexpr const char* P = "ApisulLog.Negocio.Integracao.Modelo.REST.PreSMP";
constexpr const char* NR = "ApisulLog.Negocio.Integracao.Modelo.Retorno";

// One field: name, kind and the plain name of a list's item type or of an object's type.
// Every field is optional: only assigned fields go on the wire.
struct Fd {
  const char* nome;
  // Text is the default, so an entry such as {"Placa"} alone declares a text field.
  Tipo tipo = TxtApisulLogProd;
  // Must be the nome of an entry in Tipos(). It is looked up with a "2" appended, and an unknown
  // name gives a null class instead of an error at that point.
  const char* classe = nullptr;
};

// One type by its plain XML name, its CLR namespace, its base (plain name) and its own fields
// in wire order.
struct Tipo_ {
  const char* nome;
  const char* clr;
  const char* base;
  std::vector<Fd> campos;
};

// Entries may refer to types listed further down, or to themselves as
// SMPPontoDocumentoSMPModeloIntegracao does, because the contract creates all classes before
// linking them. Within an entry the fields run in ordinal order of their names, capitals before
// small letters, so CNPJ comes before Cargas and IdTipoPontoSMP before Identificador. That is the
// default member order of .NET data contracts, with base members first; put a new field in its
// sorted place, not at the end.
const std::vector<Tipo_>& Tipos() {
  static const std::vector<Tipo_> t = {
      {"BaseModeloIntegracao", MApisulLogProd, nullptr, {}},
      {"SMPModeloIntegracao", MApisulLogProd, "BaseModeloIntegracao",
       {{"AnoSMP", I16}, {"CNPJEmbarcador"}, {"CNPJTransportadora"}, {"DataInicioViagem", Dt}, {"DocumentoControle"},
        {"IdEmitenteEmbarcador", I32}, {"IdEmitenteTransportadora", I32}, {"IdRota", I32}, {"IdSMP", I64},
        {"IdTipoOperacao", I16}, {"Manifesto"}, {"Motoristas", Lst, "MotoristaModeloIntegracao"}, {"NomeRota"},
        {"NomeSolicitante"}, {"NumeroSMP", I32}, {"Observacao"}, {"Pontos", Lst, "SMPPontoModeloIntegracao"},
        {"Rastreadores", Lst, "RastreadorModeloIntegracao"}, {"Status"}, {"Veiculos", Lst, "VeiculoModeloIntegracao"}}},
      {"VeiculoModeloIntegracao", MApisulLogProd, "BaseModeloIntegracao",
       {{"ANTT"}, {"Altura", I32}, {"AnoFabricacao", I16}, {"AnoModelo", I16}, {"Autonomo", Bool}, {"Capacidade", I32},
        {"Chassi"}, {"Emblemado", Bool}, {"EmitenteCNPJ"}, {"Frota"}, {"IdCor", I16}, {"IdPerfil", I16},
        {"IdTipoClassificacao", I16}, {"IdTipoCombustivel", I16}, {"IdTipoFaturamento", U8}, {"IdVeiculo", I32},
        {"Largura", I32}, {"Marca"}, {"Modelo"}, {"Observacao"}, {"Placa"}, {"Profundidade", I32},
        {"Rastreadores", Lst, "RastreadorModeloIntegracao"}, {"Renavam"}, {"TipoVeiculo"}, {"VelocidadeMedia", I16}}},
      {"RastreadorModeloIntegracao", MApisulLogProd, "BaseModeloIntegracao",
       {{"EmitenteCNPJ"}, {"EquipamentoMovel", Bool}, {"IdFabricante", I32}, {"IdRastreador", I32},
        {"IdTipoComunicacao", U8}, {"Numero"}}},
      {"MotoristaModeloIntegracao", MApisulLogProd, "BaseModeloIntegracao",
       {{"Ativo", Bool}, {"DataInclusao", Dt}, {"IdMotorista", I32}, {"IdPais", I32}, {"IdTipoDocumento", I16},
        {"IdTipoMotorista", I16}, {"Nome"}, {"NumeroDocumento"}, {"Sobrenome"}}},
      {"Coordenada", MApisulLogProd, nullptr, {{"Latitude", Dec}, {"Longitude", Dec}}},
      {"SMPPontoCargaModeloIntegracao", MApisulLogProd, "BaseModeloIntegracao",
       {{"CNPJRemetente"}, {"IdEmitente", I32}, {"IdProjeto", I32}, {"IdSMPPonto", I64}, {"IdTipoCarga", I32},
        {"Projeto"}, {"TipoCarga"}, {"ValorCarga", Dec}}},
      {"SMPPontoDocumentoSMPModeloIntegracao", MApisulLogProd, "BaseModeloIntegracao",
       {{"Documento"}, {"IdTipoDocumentoSMP", U8}, {"ListDocumentoSMP", Lst, "SMPPontoDocumentoSMPModeloIntegracao"},
        {"Valor", Dec}}},
      {"SMPPontoModeloIntegracao", MApisulLogProd, "BaseModeloIntegracao",
       {{"Apelido"}, {"ApelidoRota"}, {"CEP"}, {"CNPJ"}, {"Cargas", Lst, "SMPPontoCargaModeloIntegracao"}, {"Cidade"},
        {"CodigoIBGECidade", I32}, {"Coordenadas", Lst, "Coordenada"},
        {"Documentos", Lst, "SMPPontoDocumentoSMPModeloIntegracao"}, {"Endereco"}, {"Estado"},
        {"IdPontoGeografico", I32}, {"IdSMPPonto", I64}, {"IdTipoPontoSMP", U8}, {"Identificador"},
        {"JanelaFinal", Dt}, {"JanelaInicial", Dt}, {"NomeRota"}, {"Pais"}, {"PrevisaoChegada", Dt}, {"Raio", I32},
        {"Telefone"}, {"TempoPermanencia", I32}}},
      {"SMPPontoReprogramacaoModeloIntegracao", MApisulLogProd, "SMPPontoModeloIntegracao", {{"StatusPonto", I32}}},
      {"ReprogramaSMPModeloIntegracao", MApisulLogProd, "BaseModeloIntegracao",
       {{"AnoSMP", I16}, {"NomeRota"}, {"NumeroSMP", I32},
        {"Pontos", Lst, "SMPPontoReprogramacaoModeloIntegracao"}}},
      {"PreSMPCarregamentoModeloIntegracao", MApisulLogProd, "BaseModeloIntegracao",
       {{"AnoSMP", I16}, {"CNPJEmbarcador"}, {"CNPJTransportadora"}, {"DataInicioCarregamento", Dt},
        {"DocumentoControle"}, {"IdTipoOperacao", I16}, {"NumeroSMP", I32}, {"Pontos", Lst, "SMPPontoModeloIntegracao"},
        {"Veiculos", Lst, "VeiculoModeloIntegracao"}}},
      {"SMPPlanoViagemPontoInteresseModeloIntegracao", MApisulLogProd, nullptr,
       {{"Cidade"}, {"Endereco"}, {"Identificador"}, {"Tipo"}, {"UF"}}},
      {"SMPPlanoViagemModeloIntegracao", MApisulLogProd, nullptr,
       {{"AnoSMP", I16}, {"DescricaoRota"}, {"DocumentoControle"}, {"Embarcador"}, {"LocalizacaoDestino"},
        {"LocalizacaoOrigem"}, {"Motoristas", Lst, "MotoristaModeloIntegracao"}, {"NumeroSMP", I32},
        {"ObservacaoSMP"}, {"OrientacoesGerais"}, {"Pontos", Lst, "SMPPontoModeloIntegracao"},
        {"PontosInteresse", Lst, "SMPPlanoViagemPontoInteresseModeloIntegracao"}, {"PrevisaoChegada", Dt},
        {"PrevisaoInicio", Dt}, {"TipoOperacao"}, {"Transportador"}, {"Veiculos", Lst, "VeiculoModeloIntegracao"}}},
      {"SMPResumidaModeloIntegracao", MApisulLogProd, nullptr,
       {{"CNPJTransportadora"}, {"DataInicioViagem", Dt}, {"DocumentoControle"}, {"Frota"}, {"NumeroSMP", I32},
        {"Placa"}, {"Status"}}},
      {"TipoCargaModeloIntegracao", MApisulLogProd, nullptr, {{"IdTipoCarga", I32}, {"TipoCarga"}}},
      // Requests
      {"BuscaSMPModeloIntegracao", C, nullptr, {{"AnoSMP", I16}, {"IdSMP", I64}, {"NumeroSMP", I32}}},
      {"CancelaSMPModeloIntegracao", C, nullptr, {{"AnoSMP", I16}, {"NumeroSMP", I32}}},
      {"FinalizaSMPModeloIntegracao", C, nullptr, {{"AnoSMP", I16}, {"NumeroSMP", I32}}},
      {"BuscaTiposCargaModeloIntegracao", C, nullptr, {{"TipoCarga"}}},
      {"BuscaTipoCargaModeloIntegracao", C, nullptr, {{"TipoCarga"}}},
      {"FiltroBuscaSMPPlanoViagem", F, nullptr, {{"AnoSMP", I16}, {"NumeroSMP", I32}}},
      {"BuscaSMPPlanoViagemModeloIntegracao", C, nullptr,
       {{"BuscaSMPPlanoViagem", Lst, "FiltroBuscaSMPPlanoViagem"}}},
      // Answers
      {"RetornoMensagem", MR, nullptr, {{"Codigo", I32}, {"Mensagem"}}},
      {"RetornoModelo", MR, nullptr, {{"MensagensErro", Lst, "RetornoMensagem"}, {"TransacaoOk", Bool}}},
      {"RetornoMensagemModelo", MR, "RetornoModelo",
       {{"MensagensAviso", Lst, "RetornoMensagem"}, {"MensagensSucesso", Lst, "RetornoMensagem"}}},
      {"RetornoInsereSMP", R, "RetornoMensagemModelo", {{"AnoSMP", I16}, {"IdSMP", I64}, {"NumeroSMP", I32}}},
      {"RetornoBuscaSMP", R, "RetornoModelo", {{"SMP", Obj, "SMPModeloIntegracao"}}},
      {"RetornoBuscaListaSMP", R, "RetornoModelo", {{"ListaResumidaSMPs", Lst, "SMPResumidaModeloIntegracao"}}},
      {"RetornoCancelaSMP", R, "RetornoModelo", {{"SMPCancelada", Bool}}},
      {"RetornoInserePontoSMP", R, "RetornoMensagemModelo", {}},
      {"RetornoFinalizaSMP", R, "RetornoModelo", {{"SMPFinalizada", Bool}}},
      {"RetornoBuscaTiposCarga", R, "RetornoModelo", {{"TiposCarga", Lst, "TipoCargaModeloIntegracao"}}},
      {"RetornoBuscaTipoCarga", R, "RetornoModelo", {{"TipoCarga", Obj, "TipoCargaModeloIntegracao"}}},
      {"RetornoBuscaSMPPlanoViagem", R, "RetornoModelo",
       {{"ListaSMPPlanoViagem", Lst, "SMPPlanoViagemModeloIntegracao"}}},
      {"RetornoAtualizaPreSMPCarregamento", R, "RetornoMensagemModelo", {{"AnoSMP", I16}, {"NumeroSMP", I32}}},
      {"RetornoReprogramaSMP", R, "RetornoMensagemModelo", {{"AnoSMP", I16}, {"IdSMP", I64}, {"NumeroSMP", I32}}},
      // Pre-SMP
      {"PreSMPRastreadorModeloIntegracao", P, nullptr,
       {{"EmitenteCNPJ"}, {"EquipamentoMovel", Bool}, {"IdFabricante", I32}, {"IdTipoComunicacao", U8}, {"Numero"}}},
      {"PreSMPVeiculoModeloIntegracao", P, nullptr,
       {{"ANTT"}, {"Altura", I32}, {"AnoFabricacao", I16}, {"AnoModelo", I16}, {"Autonomo", Bool}, {"Capacidade", I32},
        {"Chassi"}, {"Emblemado", Bool}, {"EmitenteCNPJ"}, {"Frota"}, {"IdCor", I16}, {"IdPerfil", I16},
        {"IdTipoClassificacao", I16}, {"IdTipoCombustivel", I16}, {"IdTipoFaturamento", U8}, {"Largura", I32},
        {"Marca"}, {"Modelo"}, {"Observacao"}, {"Placa"}, {"Profundidade", I32}, {"Renavam"}, {"TipoVeiculo"}}},
      {"PreSMPMotoristaModeloIntegracao", P, nullptr,
       {{"IdTipoDocumento", I16}, {"IdTipoMotorista", I16}, {"Nome"}, {"NumeroDocumento"}, {"Sobrenome"}}},
      {"PreSMPPontoCargaModeloIntegracao", P, nullptr,
       {{"CNPJRemetente"}, {"Projeto"}, {"TipoCarga"}, {"ValorCarga", Dec}}},
      {"PreSMPPontoModeloIntegracao", P, nullptr,
       {{"Apelido"}, {"ApelidoRota"}, {"CEP"}, {"CNPJ"}, {"Cargas", Lst, "PreSMPPontoCargaModeloIntegracao"},
        {"Cidade"}, {"CodigoIBGECidade", I32}, {"Coordenadas", Lst, "Coordenada"}, {"Endereco"}, {"Estado"},
        {"IdTipoPontoSMP", U8}, {"Identificador"}, {"JanelaFinal", Dt}, {"JanelaInicial", Dt}, {"NomeRota"},
        {"Pais"}, {"PrevisaoChegada", Dt}, {"Raio", I32}, {"Telefone"}, {"TempoPermanencia", I32}}},
      {"PreSMPModeloIntegracao", P, "BaseModeloIntegracao",
       {{"CNPJEmbarcador"}, {"CNPJTransportadora"}, {"DataInicioViagem", Dt}, {"DocumentoControle"},
        {"IdTipoOperacao", I16}, {"Motoristas", Lst, "PreSMPMotoristaModeloIntegracao"}, {"NomeRota"},
        {"Observacao"}, {"Pontos", Lst, "PreSMPPontoModeloIntegracao"},
        {"Rastreadores", Lst, "PreSMPRastreadorModeloIntegracao"},
        {"Veiculos", Lst, "PreSMPVeiculoModeloIntegracao"}}},
      {"RetornoInserePreSMP", NR, "RetornoMensagemModelo", {{"AnoSMP", I16}, {"NumeroSMP", I32}}},
  };
  return t;
}

// An operation's argument after `token`: its element, kind, type and the CLR namespace of its
// element (none: the service's namespace).
struct Arg {
  // This is the element name on the wire, and part of the internal class name.
  // TSMPProxy::InserePontoSMP repeats "listPontoSMP" and "idSMP" as literals, so a rename has to
  // be made in both places.
  const char* nome;
  Tipo tipo;
  const char* classe;
  const char* clr;
};

struct Op {
  const char* nome;
  std::vector<Arg> args;
  const char* resultado;
  // Namespace for the class that declares the result element. In each row it equals the namespace
  // of the type named in resultado, so the two change together.
  const char* clrResultado;
};

// The names must match the literals TSMPProxy passes to Operacao(), which looks them up with at()
// and throws for a name that is not in this table.
const std::vector<Op>& Operacoes() {
  static const std::vector<Op> t = {
      {"InsereSMP", {{"smp", Obj, "SMPModeloIntegracao", MApisulLogProd}}, "RetornoInsereSMP", R},
      {"BuscaSMP", {{"buscaSMPModeloIntegracao", Obj, "BuscaSMPModeloIntegracao", C}}, "RetornoBuscaSMP", R},
      {"BuscaListaSMP", {}, "RetornoBuscaListaSMP", R},
      {"CancelaSMP", {{"cancelaSMPModeloIntegracao", Obj, "CancelaSMPModeloIntegracao", C}}, "RetornoCancelaSMP", R},
      {"InserePontoSMP",
       {{"listPontoSMP", Lst, "SMPPontoModeloIntegracao", MApisulLogProd}, {"idSMP", I64, nullptr, nullptr}},
       "RetornoInserePontoSMP", R},
      {"FinalizaSMP", {{"finalizaSMPModeloIntegracao", Obj, "FinalizaSMPModeloIntegracao", C}}, "RetornoFinalizaSMP", R},
      {"BuscaTiposCarga", {{"buscaTiposCargaModeloIntegracao", Obj, "BuscaTiposCargaModeloIntegracao", C}},
       "RetornoBuscaTiposCarga", R},
      {"BuscaTipoCarga", {{"buscaTipoCargaModeloIntegracao", Obj, "BuscaTipoCargaModeloIntegracao", C}},
       "RetornoBuscaTipoCarga", R},
      {"BuscaSMPPlanoViagem", {{"buscaSMPPlanoViagem", Obj, "BuscaSMPPlanoViagemModeloIntegracao", C}},
       "RetornoBuscaSMPPlanoViagem", R},
      {"AtualizaPreSMPCarregamento", {{"preSMPModeloIntegracao", Obj, "PreSMPCarregamentoModeloIntegracao", MApisulLogProd}},
       "RetornoAtualizaPreSMPCarregamento", R},
      {"ReprogramaSMP", {{"reprogramacaoModeloIntegracao", Obj, "ReprogramaSMPModeloIntegracao", MApisulLogProd}},
       "RetornoReprogramaSMP", R},
      {"InserePreSMP", {{"preSMP", Obj, "PreSMPModeloIntegracao", P}}, "RetornoInserePreSMP", NR},
  };
  return t;
}

// The contract: every type (the declaring "2" class and its plain subclass), and per operation
// the wrappers of its request and answer. A wrapper's element and `token` stand in the service's
// namespace while the request element has its own: each run of fields in one namespace is
// declared by a class of that namespace, chained as bases so the fields keep their order.
struct ContratoApisulLogProd {
  // A deque, because push_back leaves the addresses of existing elements unchanged. porNome, base,
  // Campo and the registry hold plain pointers into it, which a growing vector would leave
  // dangling.
  std::deque<Classe> classes;
  // The transparent comparator lets ClasseSMP and OperacaoSMP search with a string_view without
  // building a std::string.
  std::map<std::string, Classe*, std::less<>> porNome;
  std::map<std::string, net::soap::Operacao, std::less<>> operacoes;

  // The internal name is the key and must be unique, while the XML name may repeat:
  // "SMPModeloIntegracao2" and "SMPModeloIntegracao" share one XML name. A second class under the
  // same key would take over the porNome entry, though the first would stay in the deque. The
  // reference returned stays valid through later calls.
  Classe& Nova(const std::string& nome, const std::string& nomeXml, const std::string& ns) {
    classes.push_back(Classe{nome, nomeXml, ns, nullptr, {}, {}});
    porNome[nome] = &classes.back();
    return classes.back();
  }
  // Takes the plain name and finds the class that holds the fields, so "Coordenada" gives
  // "Coordenada2". Returns null when there is no such type.
  const Classe* Declarante(const char* plano) const {
    const auto i = porNome.find(std::string(plano) + "2");
    return i == porNome.end() ? nullptr : i->second;
  }

  // Works in passes: create every data class, link bases and fields, then build the operation
  // wrappers. The first pass has to finish before the second starts, since SMPModeloIntegracao
  // already points to SMPPontoModeloIntegracao, which stands later in the table.
  ContratoApisulLogProd() {
    for (const Tipo_& t : Tipos()) {
      const std::string ns = NamespaceContrato(t.clr);
      Nova(std::string(t.nome) + "2", t.nome, ns);
      Nova(t.nome, t.nome, ns);
    }
    for (const Tipo_& t : Tipos()) {
      Classe& d = *porNome.at(std::string(t.nome) + "2");
      // The chain runs from declaring class to declaring class, leaving out the plain subclass of
      // the base. For RetornoInsereSMP it is RetornoInsereSMP2, RetornoMensagemModelo2,
      // RetornoModelo2, each with its own namespace for its own fields.
      if (t.base) d.base = Declarante(t.base);
      for (const Fd& f : t.campos)
        d.campos.push_back(Campo{f.nome, f.tipo, Presenca::Opcional, f.classe ? Declarante(f.classe) : nullptr, ""});
      // The plain class gets no fields of its own; it inherits them all from its "2" class.
      porNome.at(t.nome)->base = &d;
    }
    const std::string servico = kNamespaceServico;
    for (const Op& op : Operacoes()) {
      const std::string n = op.nome;
      // token first, in the service's namespace
      Classe* anterior = &Nova(n + "#token", n, servico);
      anterior->campos.push_back(Campo{"token", I32, Presenca::Obrigatorio, nullptr, ""});
      for (std::size_t i = 0; i < op.args.size(); ++i) {
        const Arg& a = op.args[i];
        const std::string ns = a.clr ? NamespaceContrato(a.clr) : servico;
        // Each argument gets its own class whose base is the one before it. InserePontoSMP gives
        // #token in the service's namespace, #listPontoSMP in the model's, #idSMP in the service's
        // again, and then #pedido on top.
        Classe& k = Nova(n + "#" + a.nome, n, ns);
        k.base = anterior;
        k.campos.push_back(Campo{a.nome, a.tipo, Presenca::Obrigatorio, a.classe ? Declarante(a.classe) : nullptr, ""});
        // The next argument, or the wrapper after the loop, derives from this class; that is what
        // places token first and the arguments in table order.
        anterior = &k;
      }
      // The wrapper itself: the operation's element in the service's namespace.
      Classe& pedido = Nova(n + "#pedido", n, servico);
      // With no arguments, as in BuscaListaSMP, anterior is still the token class, so the request
      // carries the token alone.
      pedido.base = anterior;
      // The answer needs two classes for the same reason as the request: this one declares the
      // result field in its own namespace, and #resposta, which adds no field, carries the wrapper
      // element in the service's namespace. For BuscaSMP the element is BuscaSMPResponse and its
      // field BuscaSMPResult.
      Classe& resultado = Nova(n + "#resultado", n + "Response", NamespaceContrato(op.clrResultado));
      resultado.campos.push_back(Campo{n + "Result", Obj, Presenca::Opcional, Declarante(op.resultado), ""});
      Classe& resposta = Nova(n + "#resposta", n + "Response", servico);
      resposta.base = &resultado;
      // The second value is the action string: the service's namespace, "ISMP/" and the
      // operation's name. RegistrarSMP gives the registry the same form as a template, so the two
      // must stay in step.
      operacoes[n] = net::soap::Operacao{n, servico + "ISMP/" + n, &pedido, &resposta};
    }
  }
};

// Built on the first call and kept until the program ends. Objects and registrations refer to
// classes inside it, so its contents must not be replaced or removed.
ContratoApisulLogProd& Smp() {
  static ContratoApisulLogProd c;
  return c;
}

class TSMPProxy final : public ISMP {
public:
  // proprio is null when the caller supplied the client; cliente is the pointer used for the calls
  // in either case.
  TSMPProxy(std::unique_ptr<net::soap::TSoapCliente> proprio, net::soap::TSoapCliente* cliente)
      : proprio_(std::move(proprio)), cliente_(cliente) {}

  TObjeto InsereSMP(int token, const TRemotable* o) override { return Objeto("InsereSMP", token, o); }
  TObjeto BuscaSMP(int token, const TRemotable* o) override { return Objeto("BuscaSMP", token, o); }
  // Does not go through Objeto, which expects a request element after the token; this request has
  // only the token at index 0.
  TObjeto BuscaListaSMP(int token) override {
    TRemotable pedido(*Operacao("BuscaListaSMP").pedido);
    pedido.SetInteiro("token", token);
    return Resultado(cliente_->Chamar(Operacao("BuscaListaSMP"), pedido));
  }
  TObjeto CancelaSMP(int token, const TRemotable* o) override { return Objeto("CancelaSMP", token, o); }
  // Built by hand because it has two arguments after the token. The list is taken by value and
  // moved into the request, so a caller that moves it in gives up its points.
  TObjeto InserePontoSMP(int token, TLista pontos, std::int64_t idSMP) override {
    const net::soap::Operacao& op = Operacao("InserePontoSMP");
    TRemotable pedido(*op.pedido);
    pedido.SetInteiro("token", token);
    pedido.SetLista("listPontoSMP", std::move(pontos));
    pedido.SetInteiro("idSMP", idSMP);
    return Resultado(cliente_->Chamar(op, pedido));
  }
  TObjeto FinalizaSMP(int token, const TRemotable* o) override { return Objeto("FinalizaSMP", token, o); }
  TObjeto BuscaTiposCarga(int token, const TRemotable* o) override { return Objeto("BuscaTiposCarga", token, o); }
  TObjeto BuscaTipoCarga(int token, const TRemotable* o) override { return Objeto("BuscaTipoCarga", token, o); }
  TObjeto BuscaSMPPlanoViagem(int token, const TRemotable* o) override { return Objeto("BuscaSMPPlanoViagem", token, o); }
  TObjeto AtualizaPreSMPCarregamento(int token, const TRemotable* o) override {
    return Objeto("AtualizaPreSMPCarregamento", token, o);
  }
  TObjeto ReprogramaSMP(int token, const TRemotable* o) override { return Objeto("ReprogramaSMP", token, o); }
  TObjeto InserePreSMP(int token, const TRemotable* o) override { return Objeto("InserePreSMP", token, o); }

private:
  // The reference points into the shared contract and stays valid after the call. An unlisted name
  // makes at() throw std::out_of_range.
  static const net::soap::Operacao& Operacao(const char* nome) { return Smp().operacoes.at(nome); }
  // The answer object of the wrapper; none when the result is absent or nil.
  static TObjeto Resultado(TObjeto resposta) {
    if (!resposta) return nullptr;
    return std::move(resposta->valorMutavel(0).objeto);
  }
  // Shared path of the operations that take a token and one object. The argument's element name is
  // read from the contract: index 0 is the token and index 1 the argument, so CancelaSMP yields
  // "cancelaSMPModeloIntegracao". This holds only for operations with exactly one argument. The
  // object is lent to the request, not handed over: the caller keeps ownership and must keep it
  // alive until the call returns.
  TObjeto Objeto(const char* nome, int token, const TRemotable* o) {
    const net::soap::Operacao& op = Operacao(nome);
    TRemotable pedido(*op.pedido);
    pedido.SetInteiro("token", token);
    // The one request element: a missing object goes as nil.
    pedido.SetObjetoEmprestado(pedido.Campos()[1].campo->nome, o);
    return Resultado(cliente_->Chamar(op, pedido));
  }

  // Holds the client GetISMP created, so that it lives as long as the proxy; empty when the caller
  // brought one.
  std::unique_ptr<net::soap::TSoapCliente> proprio_;
  // Does not own the client. One supplied by the caller must outlive the proxy.
  net::soap::TSoapCliente* cliente_;
};

}  // namespace

// Follows the .NET default for data contracts, a fixed prefix followed by the CLR namespace. The
// result is compared as text by the other side, so case and dots must be kept exactly.
std::string NamespaceContrato(std::string_view clr) {
  return "http://schemas.datacontract.org/2004/07/" + std::string(clr);
}

// Reads the environment on each call. An unset variable and one holding only blanks both give an
// empty string, which GetISMP treats as not configured.
QString EnderecoSMP() { return qEnvironmentVariable("TAVRO_SMP_URL").trimmed(); }

// Puts the interface, the data classes and their array types into the global registry. GetISMP
// calls it every time, and the flag makes every call after the first return at once. Criar and
// ClasseSMP do not depend on it, since they read the contract directly.
void RegistrarSMP() {
  static bool feito = false;
  if (feito) return;
  feito = true;
  ContratoApisulLogProd& c = Smp();
  auto& reg = net::soap::Registro::Global();
  net::soap::Interface i{"ISMP", kNamespaceServico, "utf-8", std::string(kNamespaceServico) + "ISMP/%operationName%", true, {}};
  for (const Op& op : Operacoes()) i.operacoes.emplace_back(op.nome);
  reg.RegistrarInterface(i);
  // Both the "2" class and the plain one are registered, by address, which works because the
  // contract keeps its classes in place. Names with "#" are skipped.
  for (const Classe& k : c.classes)
    if (k.nome.find('#') == std::string::npos) reg.RegistrarClasse(&k);
  // The arrays: "ArrayOf" and the item's name, in the item's namespace.
  for (const Tipo_& t : Tipos())
    for (const Fd& f : t.campos)
      if (f.tipo == Lst && f.classe) {
        // The item is the declaring class, while the array is named after the plain type:
        // "ArrayOfCoordenada" has Coordenada2 as its item. Its namespace is read straight away, so
        // the item type of a list field must exist in Tipos().
        const Classe* item = c.Declarante(f.classe);
        const std::string nome = std::string("ArrayOf") + f.classe;
        // Several types share an item type, for example VeiculoModeloIntegracao in
        // SMPModeloIntegracao and SMPPlanoViagemModeloIntegracao, so only the first use registers
        // the array. Operation arguments are not scanned here: the array for listPontoSMP is
        // covered because field Pontos has the same item type.
        if (!reg.AcharLista(nome)) reg.RegistrarLista({nome, nome, item->ns, item});
      }
}

// Accepts the plain name or the "2" name; an unknown name or one containing "#" raises an
// Exception that quotes it. The length is passed along for the message because a string_view need
// not end in a null character.
const Classe& ClasseSMP(std::string_view nome) {
  const auto i = Smp().porNome.find(nome);
  if (i == Smp().porNome.end() || nome.find('#') != std::string_view::npos)
    throw Exception(QStringLiteral("Classe %1 não declarada no contrato SMP.").arg(QString::fromUtf8(nome.data(), int(nome.size()))));
  return *i->second;
}

// Creates an empty object of the named class, owned by the caller. An unknown name throws through
// ClasseSMP.
TObjeto Criar(std::string_view classe) { return std::make_unique<TRemotable>(ClasseSMP(classe)); }

// Same lookup as the proxy's own Operacao(), but for outside callers: an unknown name raises an
// Exception with a readable message instead of std::out_of_range.
const net::soap::Operacao& OperacaoSMP(std::string_view nome) {
  const auto i = Smp().operacoes.find(nome);
  if (i == Smp().operacoes.end())
    throw Exception(QStringLiteral("Operação %1 não declarada no contrato SMP.").arg(QString::fromUtf8(nome.data(), int(nome.size()))));
  return i->second;
}

// A non-empty Addr wins over the configured address, and with neither it throws before any client
// is created or changed. A client passed in HTTPRIO stays the caller's; otherwise one is created
// and handed to the proxy.
std::unique_ptr<ISMP> GetISMP(const QString& Addr, net::soap::TSoapCliente* HTTPRIO) {
  RegistrarSMP();
  const QString endereco = !Addr.isEmpty() ? Addr : EnderecoSMP();
  if (endereco.isEmpty())
    throw Exception(QStringLiteral("Endereço do serviço SMP não configurado: informe-o na configuração TAVRO_SMP_URL."));
  std::unique_ptr<net::soap::TSoapCliente> proprio;
  // Only a client created here gets the CA file and the limits of 10 seconds to connect and 30
  // seconds for the timeout. A supplied client keeps its own settings for these.
  if (!HTTPRIO) {
    proprio = std::make_unique<net::soap::TSoapCliente>();
    proprio->Http().setCaFile(integracoes::CaIntegracoes().toStdString());
    proprio->Http().setConnectTimeout(std::chrono::milliseconds(10000));
    proprio->Http().setTimeout(std::chrono::milliseconds(30000));
    // Taken before proprio is moved into the proxy. The move transfers ownership but leaves the
    // client at the same address, so this pointer stays good.
    HTTPRIO = proprio.get();
  }
  // Service, port and URL are set on a supplied client too, replacing what it had, so a client
  // shared with another service would be redirected by this call.
  HTTPRIO->SetServico("SMP", "BasicHttpBinding_ISMP");
  HTTPRIO->SetURL(endereco.toStdString());
  return std::make_unique<TSMPProxy>(std::move(proprio), HTTPRIO);
}

}  // namespace smp
