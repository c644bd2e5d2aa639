/*
 * Describes a SOAP trip-monitoring service in tables and calls it through a typed proxy. On first
 * use the tables become one contract that lives until the program ends: a Classe for each message
 * type and, for each operation, a request and an answer wrapper. A proxy method passes its
 * arguments by position to Chamar, which fills the request wrapper, sends it through the SOAP
 * client and hands back the answer's wrapper, from which the first field is taken as the result.
 * The namespace comes from the environment and is fixed into the contract when it is built, so it
 * has to be set before the first call that touches a class or an operation.
 */
#include "module/integrations/soap_viagem/SiviraFullWebService.h"

#include <deque>
#include <map>
#include <variant>

#include "module/integrations/console/ConexaoIntegracao.h"
#include "platform/net/HttpClient.h"
#include "platform/rtl/SysUtils.h"

namespace soapviagem {

using net::soap::Campo;
using net::soap::Classe;
using net::soap::Presenca;
using net::soap::Tipo;

namespace {

// A variable that is unset, empty or made of blanks gives the default; otherwise its trimmed text
// is used.
QString AmbienteSiviraFullWebService(const char* nome, const QString& padrao) {
  const QString v = qEnvironmentVariable(nome).trimmed();
  return v.isEmpty() ? padrao : v;
}

// One field as the tables below give it: name, kind, presence, the class of a list's items or
// of an object, and a list item's element name.
struct CSiviraFullWebService {
  const char* nome;
  // The defaults let a table row with just a name, such as {"Produto"}, stand for an optional text
  // field.
  Tipo tipo = Tipo::Texto;
  Presenca presenca = Presenca::Opcional;
  // A class is given by name here and turned into a pointer when the contract is built, so a row
  // may name a class declared further down.
  const char* classe = nullptr;
  const char* item = nullptr;
};

// Short names that keep the tables below readable; they add no kinds or presences of their own.
constexpr Tipo TxtSiviraFullWebService = Tipo::Texto, I8 = Tipo::Byte, I16SiviraFullWebService = Tipo::Int16, I32SiviraFullWebService = Tipo::Int32, BoolSiviraFullWebService = Tipo::Logico,
               DecSiviraFullWebService = Tipo::Decimal, DtSiviraFullWebService = Tipo::DataHora, LstSiviraFullWebService = Tipo::Lista, ObjSiviraFullWebService = Tipo::Objeto;
constexpr Presenca Req = Presenca::Obrigatorio, Opt = Presenca::Opcional, Nil = Presenca::Anulavel;

// nome is the key used inside the program and has to be unique over both tables; nomeXml is the
// name on the wire. They differ where two types share a wire name: Retorno2 is written as Retorno,
// while the class keyed Retorno is a type derived from it with no fields of its own.
struct TabelaSiviraFullWebService {
  const char* nome;
  const char* nomeXml;  // nullptr: the name
  const char* base;
  // The order of the rows is the order of the fields in the built Classe, and so the order in
  // which a walk over an object meets them.
  std::vector<CSiviraFullWebService> campos;
};

// The message types the module fills or reads.
const std::vector<TabelaSiviraFullWebService>& Principais() {
  // Built once and kept: the contract's constructor holds pointers to these rows while it links
  // the classes.
  static const std::vector<TabelaSiviraFullWebService> t = {
      {"Viagem", nullptr, nullptr,
       {{"Identificador"}, {"EstimativaInicio", DtSiviraFullWebService, Req}, {"EstimativaFim", DtSiviraFullWebService, Req}, {"IdCliente", I32SiviraFullWebService, Nil},
        {"IdEmbarcador", I32SiviraFullWebService, Nil}, {"IdUnidade", I32SiviraFullWebService, Nil}, {"CNPJUnidade"}, {"IdCooperativa", I32SiviraFullWebService, Nil},
        {"IdTransportadora", I32SiviraFullWebService, Nil}, {"CodigoOrigem"}, {"Origem"}, {"CodigoDestino"}, {"Destino"},
        {"TemperaturaMinima", I32SiviraFullWebService, Nil}, {"TemperaturaMaxima", I32SiviraFullWebService, Nil}, {"Produto"}, {"Observacoes"},
        {"Motorista"}, {"Placa"}, {"FoneMotorista"}, {"Tipo"}, {"Peso", DecSiviraFullWebService, Nil}, {"Valor", DecSiviraFullWebService, Nil},
        {"Cubagem", DecSiviraFullWebService, Nil}, {"ViagemPrioritaria", I32SiviraFullWebService, Req}, {"Entregas", LstSiviraFullWebService, Opt, "Entrega"},
        {"NumeroOrdemCarregamento"}, {"QtdCaixas", I32SiviraFullWebService, Req}, {"PossuiOrdemEspecial", BoolSiviraFullWebService, Req},
        {"InicioCarregamento", DtSiviraFullWebService, Nil}, {"FimCarregamento", DtSiviraFullWebService, Nil}, {"InicioPreFrio", DtSiviraFullWebService, Nil}}},
      {"Entrega", nullptr, nullptr,
       {{"Sequencia", I16SiviraFullWebService, Req}, {"Codigo"}, {"Referencia"}, {"Latitude", DecSiviraFullWebService, Nil}, {"Longitude", DecSiviraFullWebService, Nil},
        {"EstimativaInicio", DtSiviraFullWebService, Req}, {"EstimativaFim", DtSiviraFullWebService, Req}, {"Peso", DecSiviraFullWebService, Nil}, {"Cubagem", DecSiviraFullWebService, Nil},
        {"Valor", DecSiviraFullWebService, Nil}, {"Endereco"}, {"Bairro"}, {"Cidade"}, {"TipoCliente"},
        {"NotasFiscais", LstSiviraFullWebService, Opt, "NotaFiscal"}, {"QtdCaixas", I32SiviraFullWebService, Req}, {"TempoEntrega", I32SiviraFullWebService, Nil},
        {"IniRecebManha"}, {"FimRecebManha"}, {"IniRecebTarde"}, {"FimRecebTarde"}}},
      {"NotaFiscal", nullptr, nullptr,
       {{"Sequencia", I16SiviraFullWebService, Req}, {"Numero"}, {"Serie", I32SiviraFullWebService, Nil}, {"TipoOperacao"}, {"Referencia"},
        {"EstimativaInicio", DtSiviraFullWebService, Req}, {"EstimativaFim", DtSiviraFullWebService, Req}, {"Peso", DecSiviraFullWebService, Nil}, {"PesoLiquido", DecSiviraFullWebService, Nil},
        {"Cubagem", DecSiviraFullWebService, Nil}, {"Valor", DecSiviraFullWebService, Nil}, {"Observacoes"}, {"CodigoVendedor"}, {"CodigoPromotor"},
        {"CodigoSupervisor"}, {"CodigoGerente"}, {"IdVendedor"}, {"NomeVendedor"}, {"FoneVendedor"},
        {"EmailVendedor"}, {"NomeSupervisor"}, {"FoneSupervisor"}, {"EmailSupervisor"}, {"IdPromotor"},
        {"NomePromotor"}, {"FonePromotor"}, {"EmailPromotor"}, {"IdGerente"}, {"NomeGerente"}, {"FoneGerente"},
        {"EmailGerente"}, {"Itens", LstSiviraFullWebService, Opt, "Item"}, {"DivisaoEmpresarial", I32SiviraFullWebService, Nil}, {"NumeroOrdem"},
        {"QtdCaixas", I32SiviraFullWebService, Req}, {"OrdemEspecial", BoolSiviraFullWebService, Req}, {"NumeroPedido", I32SiviraFullWebService, Nil}}},
      {"Item", nullptr, nullptr,
       {{"Sequencia", I8, Req}, {"Codigo"}, {"Descricao"}, {"Unidade"}, {"Quantidade", DecSiviraFullWebService, Req},
        {"ValorUnitario", DecSiviraFullWebService, Req}, {"PesoUnitario", DecSiviraFullWebService, Req}, {"PesoTotalBruto", DecSiviraFullWebService, Req},
        {"PesoTotalLiquido", DecSiviraFullWebService, Req}, {"PesoLiquidoUnitario", DecSiviraFullWebService, Req}, {"CubagemUnitaria", DecSiviraFullWebService, Req}, {"Lote"},
        {"ValidoAte", DtSiviraFullWebService, Nil}, {"FabricadoEm", DtSiviraFullWebService, Nil}, {"DiasValidade", I32SiviraFullWebService, Req}}},
      {"Retorno2", "Retorno", nullptr, {{"Id", I32SiviraFullWebService, Req}, {"Mensagem"}, {"Identificador"}}},
      {"Retorno", nullptr, "Retorno2", {}},
  };
  return t;
}

// The other types of the contract: declared and registered, never filled. ASiviraFullWebService field's kind
// follows its name: dates (dt, Data, Inicio, Conclusao, Vencimento), decimals (vl, Peso,
// Valor, Cubagem, Qtde, Latitude, Longitude), flags (fl); lists and objects are marked.
CSiviraFullWebService Outro(const char* nome) {
  // The tests look at the start of the name and respect case: dtPrevChegada and DTINCL become
  // dates, vlPeso and QtdeDevolvida decimals, flTrocaNota a flag, while FLSITUACAO stays text. The
  // first group that matches wins. A name such as EstimativaInicio does not begin with a date
  // prefix, so its table row has to mark it as a date.
  const std::string n(nome);
  // rfind with position 0 can match only at the beginning, which makes it a prefix test that does
  // not search the rest of the name.
  auto comeca = [&](const char* p) { return n.rfind(p, 0) == 0; };
  if (comeca("dt") || comeca("Data") || comeca("Inicio") || comeca("Conclusao") || comeca("LicencaMotoristaVencimento") ||
      comeca("DT"))
    return {nome, DtSiviraFullWebService, Nil};
  if (comeca("vl") || comeca("Peso") || comeca("Valor") || comeca("Cubagem") || comeca("Qtde") || comeca("Latitude") ||
      comeca("Longitude"))
    return {nome, DecSiviraFullWebService, Nil};
  // Flags are required where dates and decimals may be null; a name that matches nothing becomes
  // optional text through the defaults.
  if (comeca("fl")) return {nome, BoolSiviraFullWebService, Req};
  return {nome};
}

// Builds a row from bare names, in the order given. An entry in especiais replaces the guessed
// field as a whole: kind, presence, class and item name. An entry whose name is not among campos
// has no effect, so a special field must be listed in both places.
TabelaSiviraFullWebService Outros(const char* nome, const char* nomeXml, std::initializer_list<const char*> campos,
              std::vector<CSiviraFullWebService> especiais = {}) {
  TabelaSiviraFullWebService t{nome, nomeXml, nullptr, {}};
  for (const char* c : campos) {
    CSiviraFullWebService campo = Outro(c);
    for (const CSiviraFullWebService& e : especiais)
      if (std::string(e.nome) == c) campo = e;
    t.campos.push_back(campo);
  }
  return t;
}

const std::vector<TabelaSiviraFullWebService>& Demais() {
  // Rows may refer to classes that come later or stand in Principais, since names are looked up
  // after both tables have been turned into classes. A class name used twice would replace the
  // earlier one in the index.
  static const std::vector<TabelaSiviraFullWebService> t = {
      Outros("ReturnDataset", nullptr, {"schema"}),
      Outros("ReturnDataset2", nullptr, {"schema"}),
      Outros("sgrAdicionarProgramacaoResult", nullptr, {"ReturnID", "ReturnDescription", "ReturnDataset"},
             {{"ReturnDataset", ObjSiviraFullWebService, Opt, "ReturnDataset"}}),
      Outros("sgrEditarProgramacaoResult", nullptr, {"ReturnID", "ReturnDescription", "ReturnDataset"},
             {{"ReturnDataset", ObjSiviraFullWebService, Opt, "ReturnDataset2"}}),
      Outros("sgrCancelaProgramacaoResult2", "sgrCancelaProgramacaoResult", {"Codigo", "Mensagem"}),
      Outros("Table1", nullptr,
             {"CDMONIT", "CDPROGRAMACAO", "NRPLACA", "CARRETA1", "NRCPFMOT", "DSMOT", "FLSITUACAO", "DSFLSITUACAO",
              "CDCIDORIG", "DSNOMECIDORIG", "CDCIDDEST", "DSNOMECIDDEST", "NRCONTROLEPROGRAMACAO1",
              "NRCONTROLEPROGRAMACAO2", "NRCONTROLEPROGRAMACAO3", "NRCONTROLEPROGRAMACAO4", "NRCONTROLEPROGRAMACAO6",
              "DTINCL", "CARACTERISTICAVEICULO", "DSNOMEDESTINATARIO", "DTPREVORIG", "DTPREVCHEGADA", "DTULTPOS",
              "PROGRAMADORINCLUSAO"}),
      Outros("sgrRetornaReservasCliente", nullptr, {"Table"}, {{"Table", LstSiviraFullWebService, Opt, "Table1", "Table1"}}),
      Outros("sgrRetornaReservasClienteResult2", "sgrRetornaReservasClienteResult", {"sgrRetornaReservasCliente"},
             {{"sgrRetornaReservasCliente", ObjSiviraFullWebService, Opt, "sgrRetornaReservasCliente"}}),
      Outros("DestinatarioProgramacao", nullptr,
             {"nrCGCCPFLocalDescarga", "dsCliDestino", "cdCidDestino", "dtPrevChegada", "cdProdutoDestinatario",
              "vlProdutoDestinatario", "nrControleProgramacao1", "Observacao", "flTrocaNota"}),
      Outros("programacao", nullptr,
             {"nrProgramacao", "cdProduto", "vlPeso", "cdTipoCarga", "nrCGCCPFLocalCarregamento", "dtPrevIniCarreg",
              "dtPrevFimCarreg", "dtConfirmacao", "destinatarios"},
             {{"destinatarios", LstSiviraFullWebService, Opt, "DestinatarioProgramacao", "DestinatarioProgramacao"}}),
      Outros("ItemAnomalia", nullptr,
             {"Codigo", "QtdeDevolvida", "PesoBrutoDevolvido", "PesoLiquidoDevolvido", "NFDevolucao",
              "SerieNFDevolucao", "CodigoMotivo", "Motivo", "IdSetor", "Setor", "IdArea", "Area"}),
      Outros("Anomalia", nullptr,
             {"TipoRetorno", "SenhaControle", "CodigoMotivo", "Motivo", "IdSetor", "Setor", "IdArea", "Area",
              "Observacao", "IdUsuario", "IdOperador", "LoginUsuario", "Operador", "NumeroViagem", "CNPJUnidade",
              "NumeroNF", "SerieNF", "Placa", "IdViagem", "DevolucaoContabil", "ItensDevolvidos"},
             {{"ItensDevolvidos", LstSiviraFullWebService, Opt, "ItemAnomalia", "ItemAnomalia"}}),
      Outros("ItemDevolucao", nullptr,
             {"Codigo", "QtdeDevolvida", "ValorDevolvido", "PesoBrutoDevolvido", "PesoLiquidoDevolvido",
              "CubagemDevolida", "NFDevolucao", "SerieNFDevolucao"}),
      Outros("RetornoDevolucao", nullptr,
             {"TipoRetorno", "SenhaControle", "CodigoMotivo", "Motivo", "NumeroViagem", "CNPJUnidade", "NumeroNF",
              "Placa", "IdViagem", "ItensDevolvidos"},
             {{"ItensDevolvidos", LstSiviraFullWebService, Opt, "ItemDevolucao", "ItemDevolucao"}}),
      Outros("CoordenadaRoteiro", nullptr, {"Latitude", "Longitude", "Orderm"}),
      Outros("RoteiroViagem", nullptr, {"Identificador", "Placa", "Coordenadas", "Observacoes"},
             {{"Coordenadas", LstSiviraFullWebService, Opt, "CoordenadaRoteiro", "CoordenadaRoteiro"}}),
      Outros("Indicadores", nullptr,
             {"TripId", "EfetividadeNF", "Devolucao", "Reentrega", "ViagensAprovadasFrio", "Homologacao", "Largada",
              "Motivo"}),
      Outros("EntregaPlanejada", nullptr,
             {"Id", "DataCriacao", "CodigoCliente", "IdReferencia", "PesoTotal", "PesoLiquidoTotal", "CubagemTotal",
              "ValorTotal", "QtdCaixas", "Sequencia", "Observacoes", "Status", "EstimativaInicio", "EstimativaFim"},
             {{"EstimativaInicio", DtSiviraFullWebService, Nil}, {"EstimativaFim", DtSiviraFullWebService, Nil}}),
      Outros("ViagemPlanejada", nullptr,
             {"Id", "Identificador", "DataCriacao", "DataEstimada", "CodigoRota", "IdVeiculo", "PesoTotal",
              "PesoLiquidoTotal", "CubagemTotal", "ValorTotal", "QtdCaixas", "QtdEntregas", "DataConfirmacao",
              "Observacoes", "IdEmbarcador", "IdUnidade", "IdCooperativa", "IdTransportadora", "Status", "Placa",
              "CNPJUnidade", "OrdemEmbarque", "Doca", "Entregas"},
             {{"Entregas", LstSiviraFullWebService, Opt, "EntregaPlanejada", "EntregaPlanejada"}}),
      Outros("StatusVeiculo2", "StatusVeiculo", {"Placa", "Status", "CodigoStatus"}),
      Outros("NotaEntregue", nullptr,
             {"Identificador", "IdViagem", "Placa", "NotaFiscal", "Serie", "InicioEntrega", "ConclusaoEntrega",
              "EntregaManual", "IdOperador", "Operador"}),
      Outros("Pessoa", nullptr, {"Cargo", "Celular", "Codigo", "Email", "Fone", "Nome"}),
      Outros("Motorista", nullptr,
             {"Apelido", "Nome", "Endereco", "Complemento", "Cep", "Cidade", "Estado", "RG", "CPF", "CNH", "Categoria",
              "TelefoneCasa", "Celular", "Email", "DataAdmissao", "DataDemissao", "Ativo", "LicencaMotoristaVencimento",
              "DataLicenca", "NomePai", "NomeMae", "TempoServico", "DataValidadeCNH", "TelefoneTrabalho"}),
      Outros("Cliente", nullptr,
             {"Latitude", "Longitude", "Nome", "Cidade", "Codigo", "Endereco", "Email", "Telefone", "Cep", "Bairro"}),
      Outros("Transportadora", nullptr,
             {"Nome", "NomeFantasia", "CNPJ", "Endereco", "Complemento", "CEP", "Cidade", "Estado", "Fone", "Fax",
              "Celular", "Fone2", "Email", "Skype", "Email2", "EmailsPanico", "Observacoes", "Website", "Unidade",
              "Cooperativa"}),
      Outros("Produto", nullptr, {"Codigo", "Descricao", "Peso", "Cubagem", "Valor", "Unidade", "Status"}),
  };
  return t;
}

// Types that stand in the HTTP bindings' answers under the name without the trailing 2.
const char* const kSemDois[][2] = {{"sgrCancelaProgramacaoResult", "sgrCancelaProgramacaoResult2"},
                                   {"sgrRetornaReservasClienteResult", "sgrRetornaReservasClienteResult2"},
                                   {"StatusVeiculo", "StatusVeiculo2"}};

// Array types by name: the type's name, its wire name, the item's class.
const char* const kListas[][3] = {
    {"ArrayOfEntrega", "ArrayOfEntrega", "Entrega"},
    {"ArrayOfNotaFiscal", "ArrayOfNotaFiscal", "NotaFiscal"},
    {"ArrayOfItem", "ArrayOfItem", "Item"},
    {"ArrayOfTable1", "ArrayOfTable1", "Table1"},
    {"ArrayOfDestinatarioProgramacao", "ArrayOfDestinatarioProgramacao", "DestinatarioProgramacao"},
    {"ArrayOfItemAnomalia", "ArrayOfItemAnomalia", "ItemAnomalia"},
    {"ArrayOfCoordenadaRoteiro", "ArrayOfCoordenadaRoteiro", "CoordenadaRoteiro"},
    {"ArrayOfEntregaPlanejada", "ArrayOfEntregaPlanejada", "EntregaPlanejada"},
    {"ArrayOfIndicadores", "ArrayOfIndicadores", "Indicadores"},
    {"ArrayOfItemDevolucao", "ArrayOfItemDevolucao", "ItemDevolucao"},
    {"ArrayOfAnomalia2", "ArrayOfAnomalia", "Anomalia"},
    {"ArrayOfNotaEntregue2", "ArrayOfNotaEntregue", "NotaEntregue"},
    {"ArrayOfRetornoDevolucao2", "ArrayOfRetornoDevolucao", "RetornoDevolucao"},
};

// An argument of an operation: its element and kind (an object's class, a list's item).
struct ASiviraFullWebService {
  // Left empty in a result, because the answer's field is named after the operation.
  const char* nome;
  Tipo tipo = Tipo::Texto;
  const char* classe = nullptr;
};

// The operations in slot order: further arguments after Login and Senha, and the result
// (kind and class; Texto with no class for none).
struct OpSiviraFullWebService {
  // The name serves three ends: the key for the proxy's calls, the wire name of the request, and
  // the stem of the answer's element and result field.
  const char* nome;
  // The order matters: the proxy hands its values over by position, so a change here needs the
  // same change in the matching proxy method.
  std::vector<ASiviraFullWebService> args;
  // A null class is what marks an operation without a result, as in GravarLog; the kind alone
  // would not tell.
  ASiviraFullWebService resultado;
};

const std::vector<OpSiviraFullWebService>& OperacoesSiviraFullWebService() {
  // The order of the rows is also the order in which the operations are registered for the SOAP
  // interface.
  static const std::vector<OpSiviraFullWebService> t = {
      {"sgrImportarProgramacao", {{"CNPJUnidade"}, {"IdUnidade", I32SiviraFullWebService}, {"programacao", ObjSiviraFullWebService, "programacao"}},
       {"", ObjSiviraFullWebService, "sgrAdicionarProgramacaoResult"}},
      {"sgrAdicionarProgramacao", {{"CNPJUnidade"}, {"IdUnidade", I32SiviraFullWebService}, {"programacao", ObjSiviraFullWebService, "programacao"}},
       {"", ObjSiviraFullWebService, "sgrAdicionarProgramacaoResult"}},
      {"sgrCancelaProgramacao",
       {{"CNPJUnidade"}, {"IdUnidade", I32SiviraFullWebService}, {"cdProgramacao"}, {"cdMotivoCancelaProg"}, {"dsDetalhamentoCancela"},
        {"dsEmail"}},
       {"", ObjSiviraFullWebService, "sgrCancelaProgramacaoResult2"}},
      {"sgrEditarProgramacao", {{"CNPJUnidade"}, {"IdUnidade", I32SiviraFullWebService}, {"programacao", ObjSiviraFullWebService, "programacao"}},
       {"", ObjSiviraFullWebService, "sgrEditarProgramacaoResult"}},
      {"sgrRetornaReservasCliente", {{"CNPJUnidade"}, {"IdUnidade", I32SiviraFullWebService}, {"dtInicial", DtSiviraFullWebService}, {"dtFinal", DtSiviraFullWebService}},
       {"", ObjSiviraFullWebService, "sgrRetornaReservasClienteResult2"}},
      {"Autenticar", {}, {"", ObjSiviraFullWebService, "Retorno2"}},
      {"ImportarViagem", {{"Viagem", ObjSiviraFullWebService, "Viagem"}}, {"", ObjSiviraFullWebService, "Retorno2"}},
      {"ImportarVendedor", {{"Vendedor", ObjSiviraFullWebService, "Pessoa"}}, {"", ObjSiviraFullWebService, "Retorno2"}},
      {"ImportarGerente", {{"Gerente", ObjSiviraFullWebService, "Pessoa"}}, {"", ObjSiviraFullWebService, "Retorno2"}},
      {"ImportarSupervisor", {{"Supervisor", ObjSiviraFullWebService, "Pessoa"}}, {"", ObjSiviraFullWebService, "Retorno2"}},
      {"ImportarPromotor", {{"Promotor", ObjSiviraFullWebService, "Pessoa"}}, {"", ObjSiviraFullWebService, "Retorno2"}},
      {"ImportarMotorista", {{"Motorista", ObjSiviraFullWebService, "Motorista"}}, {"", ObjSiviraFullWebService, "Retorno2"}},
      {"GravarLog", {{"Texto"}, {"Arquivo"}}, {""}},
      {"ImportarCliente", {{"Cliente", ObjSiviraFullWebService, "Cliente"}}, {"", ObjSiviraFullWebService, "Retorno2"}},
      {"ImportarTransportadora", {{"Transportadora", ObjSiviraFullWebService, "Transportadora"}}, {"", ObjSiviraFullWebService, "Retorno2"}},
      {"ImportarProduto", {{"Produto", ObjSiviraFullWebService, "Produto"}}, {"", ObjSiviraFullWebService, "Retorno2"}},
      {"RetornarViagemDevolucao",
       {{"CNPJEmissor"}, {"viagemFechadas", BoolSiviraFullWebService}, {"viagensCanceladas", BoolSiviraFullWebService}, {"periodoHoras", I32SiviraFullWebService}},
       {"", LstSiviraFullWebService, "RetornoDevolucao"}},
      {"CancelarViagem", {{"IdViagem", I32SiviraFullWebService}, {"Identificador"}, {"Cnpj"}, {"Anomalia"}}, {"", ObjSiviraFullWebService, "Retorno2"}},
      {"ConsultaIndicadores",
       {{"IdUnidade", I32SiviraFullWebService}, {"TipoRetorno"}, {"CNPJTransportadora"}, {"InicioPeriodo", DtSiviraFullWebService}, {"FimPeriodo", DtSiviraFullWebService}},
       {"", LstSiviraFullWebService, "Indicadores"}},
      {"ImportarRoteiroViagem", {{"Roteiro", ObjSiviraFullWebService, "RoteiroViagem"}}, {"", ObjSiviraFullWebService, "Retorno2"}},
      {"RetornarAnomalias",
       {{"CNPJEmissor"}, {"viagemFechadas", BoolSiviraFullWebService}, {"viagensCanceladas", BoolSiviraFullWebService}, {"periodoHoras", I32SiviraFullWebService}},
       {"", LstSiviraFullWebService, "Anomalia"}},
      {"RetornarNFsEntregues", {{"CNPJEmissor"}, {"viagemFechadas", BoolSiviraFullWebService}, {"periodoHoras", I32SiviraFullWebService}},
       {"", LstSiviraFullWebService, "NotaEntregue"}},
      {"RetornarStatusVeiculo", {{"Placa"}}, {"", ObjSiviraFullWebService, "StatusVeiculo2"}},
      {"ConsultarPlacaDisponivel", {{"Placa"}}, {"", ObjSiviraFullWebService, "StatusVeiculo2"}},
      {"ImportarViagemFaturada", {{"Viagem", ObjSiviraFullWebService, "Viagem"}}, {"", ObjSiviraFullWebService, "Retorno2"}},
      {"ImportarViagemPlanejada", {{"ViagemPlanejada", ObjSiviraFullWebService, "ViagemPlanejada"}}, {"", ObjSiviraFullWebService, "Retorno2"}},
      {"CancelarViagemPlanejada", {{"IdViagem", I32SiviraFullWebService}, {"Identificador"}, {"Anomalia"}}, {"", ObjSiviraFullWebService, "Retorno2"}},
  };
  return t;
}

// The operations that the two HTTP interfaces are registered with. They take plain values besides
// Login and Senha, no message objects. The proxy does not read this list.
const char* const kOperacoesHttp[] = {"sgrCancelaProgramacao", "sgrRetornaReservasCliente", "Autenticar",
                                      "GravarLog", "RetornarViagemDevolucao", "CancelarViagem", "RetornarAnomalias",
                                      "RetornarNFsEntregues", "RetornarStatusVeiculo", "ConsultarPlacaDisponivel",
                                      "CancelarViagemPlanejada"};

// The contract as built for the installation's namespace: every type, and per operation the
// wrappers of its request and answer.
struct ContratoSiviraFullWebService {
  std::string ns;
  // A deque keeps its elements in place when it grows at the end. With a vector, the pointers held
  // by porNome, fields and operations would dangle after a reallocation.
  std::deque<Classe> classes;
  // The transparent comparison lets a string_view be looked up without building a string first.
  std::map<std::string, Classe*, std::less<>> porNome;
  // Keyed by the operation's plain name; the values point at wrappers stored in classes.
  std::map<std::string, net::soap::Operacao, std::less<>> operacoes;

  // Adds an empty class and indexes it. The reference stays valid through later calls, which the
  // constructor relies on when it holds a request wrapper while adding the answer's. A repeated
  // name adds a second class and redirects the index to it.
  Classe& Nova(const std::string& nome, const std::string& nomeXml) {
    classes.push_back(Classe{nome, nomeXml, ns, nullptr, {}, {}});
    porNome[nome] = &classes.back();
    return classes.back();
  }
  // Gives null for an unknown name, so a misspelt class in a table shows up as a field with a null
  // class and not as an error here. The name itself must not be null; the callers check that first
  // where a table may leave it out.
  const Classe* Achar(const char* nome) const {
    const auto i = porNome.find(std::string_view(nome));
    return i == porNome.end() ? nullptr : i->second;
  }

  // Works in two passes. The first creates the classes of both tables without fields; the second
  // fills in bases and fields, when any class named in a row can be found. Viagem shows the need:
  // its Entregas field refers to Entrega, which stands after it in the table. The operations'
  // wrappers come last, as they refer to the finished types.
  explicit ContratoSiviraFullWebService(std::string n) : ns(std::move(n)) {
    // Remembers which class belongs to which row for the second pass, since wire names and keys
    // may differ.
    std::vector<std::pair<Classe*, const TabelaSiviraFullWebService*>> feitas;
    for (const auto* grupo : {&Principais(), &Demais()})
      for (const TabelaSiviraFullWebService& t : *grupo) feitas.emplace_back(&Nova(t.nome, t.nomeXml ? t.nomeXml : t.nome), &t);
    // These aliases need their bases to exist, so they follow the first pass. They have no fields
    // of their own and are not in feitas; StatusVeiculo, for one, just points to StatusVeiculo2 as
    // its base.
    for (const auto& par : kSemDois) Nova(par[0], par[0]).base = Achar(par[1]);
    for (auto& [c, t] : feitas) {
      if (t->base) c->base = Achar(t->base);
      // A missing item name becomes an empty string, and a missing class stays a null pointer.
      for (const CSiviraFullWebService& x : t->campos)
        c->campos.push_back(Campo{x.nome, x.tipo, x.presenca, x.classe ? Achar(x.classe) : nullptr, x.item ? x.item : ""});
    }
    const std::string acao = ns + "/%operationName%";
    for (const OpSiviraFullWebService& op : OperacoesSiviraFullWebService()) {
      // The suffix keeps wrappers apart from message types in the index: sgrRetornaReservasCliente
      // is both an operation and a class. It stays off the wire, where the request is named just
      // like the operation. RegistrarSiviraFull also tells wrappers by the '#'.
      Classe& pedido = Nova(std::string(op.nome) + "#pedido", op.nome);
      // Login and Senha take positions 0 and 1 in every request; Chamar counts on this and starts
      // its arguments at 2.
      pedido.campos.push_back(Campo{"Login", TxtSiviraFullWebService, Req, nullptr, ""});
      pedido.campos.push_back(Campo{"Senha", TxtSiviraFullWebService, Req, nullptr, ""});
      // Arguments are marked as required whatever their kind, and keep the order of the table.
      for (const ASiviraFullWebService& a : op.args) pedido.campos.push_back(Campo{a.nome, a.tipo, Req, a.classe ? Achar(a.classe) : nullptr, ""});
      Classe& resposta = Nova(std::string(op.nome) + "#resposta", std::string(op.nome) + "Response");
      // The result becomes field 0 of the answer, for example ImportarViagemResult inside
      // ImportarViagemResponse. Objeto and Lista read it by that position. An operation without a
      // result gets a wrapper with no fields.
      if (op.resultado.classe)
        resposta.campos.push_back(
            Campo{std::string(op.nome) + "Result", op.resultado.tipo, Opt, Achar(op.resultado.classe), ""});
      std::string a = acao;
      // 15 is the length of the placeholder with both percent signs. For ImportarViagem the action
      // becomes the namespace, a slash and ImportarViagem.
      a.replace(a.find("%operationName%"), 15, op.nome);
      // The addresses are taken from the references Nova returned and stay good because the deque
      // does not move its elements.
      operacoes[op.nome] = net::soap::Operacao{op.nome, a, &pedido, &resposta};
    }
  }
};

ContratoSiviraFullWebService& Sivira() {
  // Built on the first call, whoever makes it, Criar and ClasseSiviraFull included. The namespace
  // is read at that moment; a later change of the environment variable does not reach the
  // contract.
  static ContratoSiviraFullWebService c(NamespaceSiviraFull().toStdString());
  return c;
}

// ------------------------------------------------------------------------------ proxy

using Argumento = std::variant<QString, std::int64_t, bool, TDateTime, const TRemotable*>;

// Its methods are thin: they name the operation and list the values in the order of its row in the
// operations table. The choice between Objeto, Lista and Chamar has to agree with the kind of
// result given there.
class TSiviraFullProxy final : public SiviraFullWebServiceSoap {
public:
  // With a client of its own the proxy holds it in proprio and cliente points to the same object.
  // With a borrowed one proprio is null, and the client must outlive the proxy.
  TSiviraFullProxy(std::unique_ptr<net::soap::TSoapCliente> proprio, net::soap::TSoapCliente* cliente)
      : proprio_(std::move(proprio)), cliente_(cliente) {}

  TObjeto sgrImportarProgramacao(const QString& l, const QString& s, const QString& cnpj, int id,
                                 const TRemotable* p) override {
    // The cast makes the int match the integer alternative of Argumento exactly, so overload
    // choice among the integer, bool and date alternatives is not in question.
    return Objeto("sgrImportarProgramacao", l, s, {cnpj, std::int64_t(id), p});
  }
  TObjeto sgrAdicionarProgramacao(const QString& l, const QString& s, const QString& cnpj, int id,
                                  const TRemotable* p) override {
    return Objeto("sgrAdicionarProgramacao", l, s, {cnpj, std::int64_t(id), p});
  }
  TObjeto sgrCancelaProgramacao(const QString& l, const QString& s, const QString& cnpj, int id, const QString& cd,
                                const QString& motivo, const QString& detalhe, const QString& email) override {
    // Four of the six arguments are neighbouring texts. A swap would still compile and would put a
    // value under the wrong element.
    return Objeto("sgrCancelaProgramacao", l, s, {cnpj, std::int64_t(id), cd, motivo, detalhe, email});
  }
  TObjeto sgrEditarProgramacao(const QString& l, const QString& s, const QString& cnpj, int id,
                               const TRemotable* p) override {
    return Objeto("sgrEditarProgramacao", l, s, {cnpj, std::int64_t(id), p});
  }
  TObjeto sgrRetornaReservasCliente(const QString& l, const QString& s, const QString& cnpj, int id, TDateTime ini,
                                    TDateTime fim) override {
    // The two dates fill dtInicial and dtFinal, in that order.
    return Objeto("sgrRetornaReservasCliente", l, s, {cnpj, std::int64_t(id), ini, fim});
  }
  // With no arguments the request holds just Login and Senha.
  TObjeto Autenticar(const QString& l, const QString& s) override { return Objeto("Autenticar", l, s, {}); }
  TObjeto ImportarViagem(const QString& l, const QString& s, const TRemotable* v) override {
    // The trip is lent for the length of the call and stays with the caller, like the other
    // message objects passed by pointer.
    return Objeto("ImportarViagem", l, s, {v});
  }
  TObjeto ImportarVendedor(const QString& l, const QString& s, const TRemotable* p) override {
    // Sellers, managers, supervisors and promoters share the class Pessoa; the operation decides
    // the name of the element it is sent under.
    return Objeto("ImportarVendedor", l, s, {p});
  }
  TObjeto ImportarGerente(const QString& l, const QString& s, const TRemotable* p) override {
    return Objeto("ImportarGerente", l, s, {p});
  }
  TObjeto ImportarSupervisor(const QString& l, const QString& s, const TRemotable* p) override {
    return Objeto("ImportarSupervisor", l, s, {p});
  }
  TObjeto ImportarPromotor(const QString& l, const QString& s, const TRemotable* p) override {
    return Objeto("ImportarPromotor", l, s, {p});
  }
  TObjeto ImportarMotorista(const QString& l, const QString& s, const TRemotable* m) override {
    return Objeto("ImportarMotorista", l, s, {m});
  }
  void GravarLog(const QString& l, const QString& s, const QString& texto, const QString& arquivo) override {
    // The answer's wrapper has no fields here, so this goes straight to Chamar: Objeto would reach
    // for a field 0 that does not exist. The returned wrapper is dropped.
    Chamar("GravarLog", l, s, {texto, arquivo});
  }
  TObjeto ImportarCliente(const QString& l, const QString& s, const TRemotable* c) override {
    return Objeto("ImportarCliente", l, s, {c});
  }
  TObjeto ImportarTransportadora(const QString& l, const QString& s, const TRemotable* t) override {
    return Objeto("ImportarTransportadora", l, s, {t});
  }
  TObjeto ImportarProduto(const QString& l, const QString& s, const TRemotable* p) override {
    return Objeto("ImportarProduto", l, s, {p});
  }
  TLista RetornarViagemDevolucao(const QString& l, const QString& s, const QString& cnpj, bool fechadas,
                                 bool canceladas, int horas) override {
    // The two flags stand side by side and are told apart by position alone: closed trips first,
    // then cancelled ones.
    return Lista("RetornarViagemDevolucao", l, s, {cnpj, fechadas, canceladas, std::int64_t(horas)});
  }
  TObjeto CancelarViagem(const QString& l, const QString& s, int id, const QString& identificador, const QString& cnpj,
                         const QString& anomalia) override {
    // Trip id, identifier, CNPJ and anomaly text; CancelarViagemPlanejada takes the same list
    // without the CNPJ.
    return Objeto("CancelarViagem", l, s, {std::int64_t(id), identificador, cnpj, anomalia});
  }
  TLista ConsultaIndicadores(const QString& l, const QString& s, int id, const QString& tipo, const QString& cnpj,
                             TDateTime ini, TDateTime fim) override {
    return Lista("ConsultaIndicadores", l, s, {std::int64_t(id), tipo, cnpj, ini, fim});
  }
  TObjeto ImportarRoteiroViagem(const QString& l, const QString& s, const TRemotable* r) override {
    return Objeto("ImportarRoteiroViagem", l, s, {r});
  }
  TLista RetornarAnomalias(const QString& l, const QString& s, const QString& cnpj, bool fechadas, bool canceladas,
                           int horas) override {
    return Lista("RetornarAnomalias", l, s, {cnpj, fechadas, canceladas, std::int64_t(horas)});
  }
  TLista RetornarNFsEntregues(const QString& l, const QString& s, const QString& cnpj, bool fechadas, int horas) override {
    // Unlike RetornarAnomalias this operation has no flag for cancelled trips, so the hours follow
    // the first flag directly.
    return Lista("RetornarNFsEntregues", l, s, {cnpj, fechadas, std::int64_t(horas)});
  }
  TObjeto RetornarStatusVeiculo(const QString& l, const QString& s, const QString& placa) override {
    return Objeto("RetornarStatusVeiculo", l, s, {placa});
  }
  TObjeto ConsultarPlacaDisponivel(const QString& l, const QString& s, const QString& placa) override {
    return Objeto("ConsultarPlacaDisponivel", l, s, {placa});
  }
  TObjeto ImportarViagemFaturada(const QString& l, const QString& s, const TRemotable* v) override {
    // Sends the same Viagem class as ImportarViagem; the two differ in the operation and so in
    // wrapper and action.
    return Objeto("ImportarViagemFaturada", l, s, {v});
  }
  TObjeto ImportarViagemPlanejada(const QString& l, const QString& s, const TRemotable* v) override {
    return Objeto("ImportarViagemPlanejada", l, s, {v});
  }
  TObjeto CancelarViagemPlanejada(const QString& l, const QString& s, int id, const QString& identificador,
                                  const QString& anomalia) override {
    return Objeto("CancelarViagemPlanejada", l, s, {std::int64_t(id), identificador, anomalia});
  }

private:
  // The request wrapper filled with Login, Senha and the arguments in order; the answer's
  // wrapper (none for a one-way operation).
  TObjeto Chamar(const char* nome, const QString& login, const QString& senha, std::initializer_list<Argumento> args) {
    // A name that is not in the operations table makes at() throw before anything is sent.
    const net::soap::Operacao& op = Sivira().operacoes.at(nome);
    // The wrapper lives on the stack until the call returns, which is as long as the borrowed
    // objects in it are needed.
    TRemotable pedido(*op.pedido);
    pedido.SetTexto("Login", login);
    pedido.SetTexto("Senha", senha);
    // Skips Login and Senha, set by name above.
    std::size_t i = 2;
    for (const Argumento& a : args) {
      // The field's name comes from the position: for CancelarViagem the first argument meets
      // index 2, IdViagem, and the last index 5, Anomalia. The caller may not pass more values
      // than the table has arguments, as the index is not checked here.
      const std::string& campo = pedido.Campos()[i++].campo->nome;
      std::visit(
          [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            // The C++ type of the value picks the setter, not the kind in the table, so a proxy
            // method has to pass the type its row asks for. The last branch takes the message
            // objects and stores a borrowed pointer, leaving ownership with the caller.
            if constexpr (std::is_same_v<T, QString>) pedido.SetTexto(campo, v);
            else if constexpr (std::is_same_v<T, std::int64_t>) pedido.SetInteiro(campo, v);
            else if constexpr (std::is_same_v<T, bool>) pedido.SetLogico(campo, v);
            else if constexpr (std::is_same_v<T, TDateTime>) pedido.SetDataHora(campo, v);
            else pedido.SetObjetoEmprestado(campo, v);
          },
          a);
    }
    return cliente_->Chamar(op, pedido);
  }
  // Takes the result out of the answer's wrapper. A null return covers a call that gave back no
  // wrapper as well as a wrapper whose object is not set.
  TObjeto Objeto(const char* nome, const QString& l, const QString& s, std::initializer_list<Argumento> args) {
    TObjeto r = Chamar(nome, l, s, args);
    if (!r) return nullptr;
    // The object is moved out, so it survives the wrapper, which is destroyed on return; the
    // caller becomes its owner.
    return std::move(r->valorMutavel(0).objeto);
  }
  TLista Lista(const char* nome, const QString& l, const QString& s, std::initializer_list<Argumento> args) {
    TObjeto r = Chamar(nome, l, s, args);
    // No wrapper gives an empty list, which the caller cannot tell from an answer without items.
    if (!r) return {};
    return std::move(r->valorMutavel(0).lista);
  }

  // Null when the client is borrowed; otherwise it exists to free the client together with the
  // proxy.
  std::unique_ptr<net::soap::TSoapCliente> proprio_;
  // The pointer used for calls in both cases; it does not own what it points to.
  net::soap::TSoapCliente* cliente_;
};

}  // namespace

// Has no default: an empty result means that the service is not configured, and
// GetSiviraFullWebServiceSoap refuses to go on.
QString NamespaceSiviraFull() { return AmbienteSiviraFullWebService("TAVRO_SIVIRAFULL_NAMESPACE", QString()); }
QString WSDLSiviraFull() {
  const QString ns = NamespaceSiviraFull();
  // The namespace doubles as the base of the default address. Without a namespace the default
  // stays empty, so that "?WSDL" does not stand alone.
  return AmbienteSiviraFullWebService("TAVRO_SIVIRAFULL_WSDL", ns.isEmpty() ? QString() : ns + QStringLiteral("?WSDL"));
}
// The setting for the address wins; failing that, the address is derived from the WSDL's. With
// just the namespace set, the WSDL is the namespace plus "?WSDL", and cutting that off again gives
// the namespace as the endpoint.
QString EnderecoSiviraFull() {
  QString wsdl = WSDLSiviraFull();
  // Case is ignored, so "?wsdl" is cut as well, together with whatever follows it. An address
  // without it is taken as it stands.
  const qsizetype q = wsdl.indexOf(QStringLiteral("?WSDL"), 0, Qt::CaseInsensitive);
  if (q >= 0) wsdl.truncate(q);
  return AmbienteSiviraFullWebService("TAVRO_SIVIRAFULL_ENDERECO", wsdl);
}

// Puts the interfaces, classes and array types into the global registry once.
// GetSiviraFullWebServiceSoap calls it for each new proxy, and the flag turns the later calls into
// no-ops.
void RegistrarSiviraFull() {
  static bool feito = false;
  if (feito) return;
  feito = true;
  // The contract is a static object, so the class addresses handed to the registry below stay
  // valid after this function returns.
  ContratoSiviraFullWebService& c = Sivira();
  auto& reg = net::soap::Registro::Global();
  // The action keeps its placeholder here; the contract's own operations hold it already filled
  // in.
  net::soap::Interface soap{"SiviraFullWebServiceSoap", c.ns, "utf-8", c.ns + "/%operationName%", true, {}};
  for (const OpSiviraFullWebService& op : OperacoesSiviraFullWebService()) soap.operacoes.emplace_back(op.nome);
  reg.RegistrarInterface(soap);
  for (const char* nome : {"SiviraFullWebServiceHttpGet", "SiviraFullWebServiceHttpPost"}) {
    // The HTTP interfaces have no SOAP action and a shorter list of operations.
    net::soap::Interface http{nome, c.ns, "utf-8", "", true, {}};
    for (const char* op : kOperacoesHttp) http.operacoes.emplace_back(op);
    reg.RegistrarInterface(http);
  }
  // Wrappers carry '#' in their names and are left out; the message types and the aliases without
  // the trailing 2 are registered.
  for (const Classe& k : c.classes)
    if (k.nome.find('#') == std::string::npos) reg.RegistrarClasse(&k);
  // The first name is the type's, the second its wire name: ArrayOfAnomalia2 is written as
  // ArrayOfAnomalia and holds items of class Anomalia.
  for (const auto& l : kListas) reg.RegistrarLista({l[0], l[1], c.ns, c.Achar(l[2])});
}

// Looks up by the program's class name, not the wire name, and throws where Achar would return
// null. The reference stays valid until the program ends. Array types are not classes here, so
// ArrayOfItem throws.
const Classe& ClasseSiviraFull(std::string_view nome) {
  const auto i = Sivira().porNome.find(nome);
  if (i == Sivira().porNome.end())
    throw Exception(QStringLiteral("Classe %1 não declarada no contrato.").arg(QString::fromUtf8(nome.data(), int(nome.size()))));
  return *i->second;
}

// The new object refers to its class in the contract, and the caller owns it. An undeclared name
// throws before anything is created.
TObjeto Criar(std::string_view classe) { return std::make_unique<TRemotable>(ClasseSiviraFull(classe)); }

// Checks the setting, registers the contract, settles address and client, and returns the proxy.
// The namespace is required even when Addr is given, because the requests and actions are built
// from it.
std::unique_ptr<SiviraFullWebServiceSoap> GetSiviraFullWebServiceSoap(bool UseWSDL, const QString& Addr,
                                                                      net::soap::TSoapCliente* Client) {
  // The service knows its own namespace only: without the setting nothing is sent.
  if (NamespaceSiviraFull().isEmpty())
    throw Exception(QStringLiteral("O namespace do serviço de monitoramento de viagens não está configurado "
                                   "(TAVRO_SIVIRAFULL_NAMESPACE)."));
  RegistrarSiviraFull();
  // An address from the caller wins. Otherwise the choice follows UseWSDL, as the two defaults
  // differ by the query at the end.
  const QString endereco = !Addr.isEmpty() ? Addr : UseWSDL ? WSDLSiviraFull() : EnderecoSiviraFull();
  std::unique_ptr<net::soap::TSoapCliente> proprio;
  // A client made here gets the integrations' CA file and goes to the proxy. A client passed in
  // keeps its own HTTP settings, but its address is still set below.
  if (!Client) {
    proprio = std::make_unique<net::soap::TSoapCliente>();
    proprio->Http().setCaFile(integracoes::CaIntegracoes().toStdString());
    Client = proprio.get();
  }
  if (UseWSDL) {
    Client->SetWSDLLocation(endereco.toStdString());
    // The port named here is the SOAP 1.2 one; the branch without a WSDL names neither service nor
    // port.
    Client->SetServico("SiviraFullWebService", "SiviraFullWebServiceSoap12");
    // The description is not fetched: its port stands at the WSDL's address without the query.
    QString porta = endereco;
    // Cuts at the first question mark, whatever the query says, since Addr may carry one other
    // than "?WSDL". An address without a query is used whole.
    const qsizetype q = porta.indexOf(u'?');
    if (q >= 0) porta.truncate(q);
    Client->SetURL(porta.toStdString());
  } else {
    Client->SetURL(endereco.toStdString());
  }
  // Moving the owner does not move the client itself, so the raw pointer passed beside it remains
  // valid. With a borrowed client the first argument is null.
  return std::make_unique<TSiviraFullProxy>(std::move(proprio), Client);
}

}  // namespace soapviagem
