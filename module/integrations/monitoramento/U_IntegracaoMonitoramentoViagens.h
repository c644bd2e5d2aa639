#pragma once
// The trip-monitoring form: one shipping list of one company handed to the company's platform
// (PathFind, Trafegus, Ravex over REST, or the SMP service). The document-server manager runs
// it unseen (FormShow, then btn_EnviaClick); on screen it offers Envia, Resolve and Cancela.
#include <QString>

#include <memory>

#include "platform/net/Rest.h"
#include "platform/net/Soap.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Graphics.h"

class TButton;
class TDataSource;
class TDBText;
class TGroupBox;
class TLabel;
class TMemo;
class TPanel;
class TQuery;
class TRichEdit;

class TF_IntegracaoMonitoramentoViagens : public TForm {
public:
  explicit TF_IntegracaoMonitoramentoViagens(TComponent* AOwner = nullptr);
  ~TF_IntegracaoMonitoramentoViagens() override;
  QString ClassName() const override { return QStringLiteral("TF_IntegracaoMonitoramentoViagens"); }

  // ---- state (a fresh form starts with zero, empty texts and false)
  int vCodigoEmpresa = 0;
  double vSequencialRomaneio = 0;
  int vIdApi = 0;
  int vStatusCode = 0;
  bool vErro = false;
  bool vViagemFaturada = false;
  QString actionButton;
  QString vRecurso, vJsonEnvio, vJsonRetorno, vIdentificador;
  QString vMsgRetorno;
  QString accessToken;
  int token = 0;
  double vCodigoCliente = 0, vSequencialTipoCliente = 0, vSequencialPedido = 0, vSequencialProduto = 0,
         vSequencialItemPedido = 0, vSequencialNota = 0, vSequencialItemNota = 0, vidRetornoRoteirizador = 0;
  QString vIdRota;
  bool vExisteTransportadora = false, vExistePontoReferencia = false;
  // Set by whoever opens the form for routing: the vehicle whose data "Envia Carga" sends (0:
  // the load's own).
  double vCodigoVeiculo = 0;
  // The company's default freight modality, written to the shipping lists the route import
  // makes ("0" when empty).
  QString vFretePadrao;
  // Request time-out in milliseconds (connect and answer).
  int vTempoLimite = 10000;

  // ---- visual components
  TPanel* pnlCabecalho = nullptr;
  TDBText *dbRomaneio = nullptr, *dbCodTransportador = nullptr, *dbTransportador = nullptr, *dbPlaca = nullptr;
  TGroupBox* gbProgresso = nullptr;
  TRichEdit* memoRetorno = nullptr;
  TMemo* mmRequest = nullptr;
  TPanel* pnlOperacoes = nullptr;
  TButton *btn_Envia = nullptr, *btnCorrige = nullptr, *btnCancela = nullptr;
  TButton *btnEnviaCarga = nullptr, *btnProcessaRetorno = nullptr, *btnCancelaRota = nullptr, *btnEnviaPedidos = nullptr,
          *btnApisulEnvia = nullptr, *btnApisulCancela = nullptr, *btnApisulBusca = nullptr;

  // ---- REST components
  net::TRESTClient restClient;
  net::TRESTRequest restRequest;
  net::TRESTResponse restResponse;
  net::THTTPBasicAuthenticator HTTPBasicAuthenticator;
  net::TOAuth2Authenticator OAuth2Authenticator;

  // ---- queries
  std::unique_ptr<TQuery> Q_Parametros, Q_ParametrosIntegracao, Q_ValidaToken, Q_Romaneio, Q_ValidaStatusRomaneio,
      Q_ValidaRotaIdRomaneio, Q_ValidaRotaMonitoramentoPOI, Q_BuscaAjudanteRomaneio, Q_InserirViagemTrafegus, Q_Pedido,
      Q_ValidaClienteRavex, Q_ViagemFaturada, Q_Entregas, Q_NotasFiscais, Q_ItensNotasFiscais, Q_ItemPedido,
      Q_PedidoIntegracao, Q_Peso, Q_Peso_Alt, Q_TipoVeiculo, Q_Veiculo;
  std::unique_ptr<TDataSource> DS_Romaneio;

  // ---- the form and the send road
  void FormShow(TObject* Sender);
  void CarregaDadosRomaneio(double CodigoEmpresa, double SequencialRomaneio);
  void btn_EnviaClick(TObject* Sender);
  QString OperacaoEnvia(double AIdAPI, const QString& AIntegracao);
  bool ValidaParametrizacao(double AIdAPI, const QString& AIntegracao);
  void exibirLog(const QString& texto, TColor cor);

  // ---- login and request frame
  bool Autenticacao(double AIdAPI, const QString& ARecurso);
  double Sequence(const QString& ANome_Sequence);
  void ValidaStatusCode(int status);

  // ---- field search, log writer, buttons, datasets
  static QString getCamposJsonString(const QString& json, const QString& value);
  void GravarLogIntegracao(const QString& ARecurso, unsigned char AOperacao, const QString& AIdentificador,
                           const QString& AJsonRetorno, const QString& AJsonEnvio, const QString& AChave, int AStatusCode,
                           double AIdAPI);
  void openQuerys(const QString& vProcesso);
  void btnCancelaClick(TObject* Sender);
  void btnCorrigeClick(TObject* Sender);
  void btnCancelaRotaClick(TObject* Sender);
  void btnEnviaCargaClick(TObject* Sender);
  void btnEnviaPedidosClick(TObject* Sender);
  void btnProcessaRetornoClick(TObject* Sender);

  // ---- platform lookups
  bool BuscarMotorista(double AIdAPI, const QString& ARecurso);
  bool BuscarAjudante(double AIdAPI, const QString& ARecurso);
  bool BuscarVeiculoTrafegus(double AIdAPI, const QString& ARecurso);
  bool ObterEstado(double AIdAPI, const QString& ARecurso);
  bool ObterCidade(double AIdAPI, const QString& ARecurso);

  // ---- platform operations, each in the unit of its own platform
  // Ravex trip (MonitoramentoRavexViagem.cpp)
  bool localizarViagemFaturadaIdentificador(double AIdAPI, const QString& ARecurso);
  bool enviarViagemFaturada(double AIdAPI, const QString& ARecurso);
  bool localizarEntrega(double AIdAPI, const QString& ARecurso);
  bool enviarEntrega(double AIdAPI, const QString& ARecurso);
  bool enviarNotasFiscais(double AIdAPI, const QString& ARecurso);
  bool enviarItensNotasFiscais(double AIdAPI, const QString& ARecurso);
  // Ravex master data (MonitoramentoRavexCadastros.cpp)
  bool validarPontoReferencia(double AIdAPI, const QString& ARecurso);
  bool enviarPontoReferencia(double AIdAPI, const QString& ARecurso);
  bool enviarGrupoReferencia(double AIdAPI, const QString& ARecurso);
  bool enviarPedido(double AIdAPI, const QString& ARecurso);
  bool enviarItensPedido(double AIdAPI, const QString& ARecurso);
  bool enviarProdutos(double AIdAPI, const QString& ARecurso);
  bool enviarTipoVeiculo(double AIdAPI, const QString& ARecurso);
  bool enviarVeiculoRavex(double AIdAPI, const QString& ARecurso);
  bool localizarTransportadora(double AIdAPI, const QString& ARecurso);
  bool alterarVeiculoRavex(double AIdAPI, const QString& ARecurso);
  // Opens Q_Peso (with its total row) or Q_Peso_Alt for an order, all products when `ACodigoProduto` is "0".
  void AbrePeso(TQuery& q, double ASequencialPedido, const QString& ACodigoProduto);
  // Trafegus records and trip (MonitoramentoTrafegus.cpp)
  bool EnviarMotorista(double AIdAPI, const QString& ARecurso);
  bool EnviarAjudante(double AIdAPI, const QString& ARecurso);
  bool EnviarVeiculoTrafegus(double AIdAPI, const QString& ARecurso);
  bool BuscarTransportador(double AIdAPI, const QString& ARecurso);
  bool EnviarTransportador(double AIdAPI, const QString& ARecurso);
  bool AtualizarViagem(double AIdAPI, const QString& ARecurso);
  bool AtualizarMotorista(double AIdAPI, const QString& ARecurso);
  bool AtualizarAjudante(double AIdAPI, const QString& ARecurso);
  bool AtualizarVeiculo(double AIdAPI, const QString& ARecurso);
  // The trip's insertion (MonitoramentoTrafegusViagem.cpp)
  bool InserirViagem(double AIdAPI, const QString& ARecurso);
  // The "viagem" document of the load, written indented.
  QString DocumentoViagemTrafegus();
  // PathFind (MonitoramentoPathFind.cpp)
  bool ConfirmarCarregamento(double AIdAPI, const QString& ARecurso);
  bool LiberarViagem(double AIdAPI, const QString& ARecurso);
  bool ConsultarLiberacaoViagem(double AIdAPI, const QString& ARecurso);
  // Cancel, resolve and the route's cancellation (MonitoramentoCancelamento.cpp)
  bool CancelarViagem(double AIdAPI, const QString& ARecurso);
  bool cancelarViagemFaturada(double AIdAPI, const QString& ARecurso);
  bool ReverterLiberacaoViagem(double AIdAPI, const QString& ARecurso);
  bool cancelarRota(double AIdAPI, const QString& ARecurso);
  bool cancelarPedido(double AIdAPI, const QString& ARecurso);
  // Routing (MonitoramentoRoteirizacao.cpp); cancel and resolve (MonitoramentoCancelamento.cpp)
  QString OperacaoEnviaPedido(double AIdAPI, const QString& AIntegracao);
  QString OperacaoEnviaCarga(double AIdAPI, const QString& AIntegracao);
  QString OperacaoRoteirizadorRetorno(double AIdAPI, const QString& AIntegracao);
  // The router's return (MonitoramentoRotas.cpp)
  bool obterRotas(double AIdAPI, const QString& ARecurso);
  bool obterItensRota(double AIdAPI, const QString& ARecurso, const QString& APlaca, double idRetornoRoterizador);
  int obterCodigoVeiculo(const QString& APlaca, int ACodigoEmpresa, double ASequencialRomaneio);
  bool pedidoForaDaEmpresa(int ACodigoEmpresa, double APedido);
  bool pedidoEmOutroRomaneio(int ACodigoEmpresa, double APedido);
  bool pedidoCancelado(int ACodigoEmpresa, double APedido, double ASequencialRomaneio);
  // The routing setting: the four routing buttons in place of the trip's.
  void ModoRoteirizacao();
  QString OperacaoCancela(double AIdAPI, const QString& AIntegracao);
  QString OperacaoResolve(double AIdAPI, const QString& AIntegracao);
  QString OperacaoRoteirizadorCancelaRotas(double AIdAPI, const QString& AIntegracao);
  // SMP (MonitoramentoSmp.cpp)
  void btnApisulEnviaClick(TObject* Sender);
  void btnApisulCancelaClick(TObject* Sender);
  void btnApisulBuscaClick(TObject* Sender);
  // The SOAP transport of the send: its before-execute hook copies each request into mmRequest.
  net::soap::TSoapCliente HTTPRIO;
  void HTTPRIOBeforeExecute(const QString& MethodName, const std::string& SOAPRequest);
  std::unique_ptr<TQuery> Q_RomaneioApisul, Q_TipoOPeracaoApisul, Q_VeiculoApisul, Q_MotoristaApisul,
      Q_LocalEntregaApisul;

  // ---- shared by the platform units
  // The layout letter of the company's parameters.
  QString Layout() const;
  // The frame's first steps: the progress line, the resource row, the login and resource
  // checks. False (with the failure context and the red line) when a check failed; without
  // `ALinhaRecurso` a missing resource leaves its line in vJsonRetorno instead.
  bool VerificaRecurso(double AIdAPI, const QString& ARecurso, const QString& AFalha, const QString& ALinha,
                       bool ALinhaRecurso = true);
  // Resets client, request and answer for the resource's address; Trafegus adds its header.
  void PreparaRequisicao(const QString& AEndereco, bool ATrafegus);
  // The resource's address with `AValor` percent-encoded after it.
  QString EnderecoRecurso(const QString& AValor = {}) const;
  // Ends an operation that its unit has not built yet: the red line and the frame's row.
  // Re-opens a query of the load (company and load as parameters).
  void AbreDoRomaneio(TQuery& q);

private:
  void CriaComponentes();
  void CriaQuerys();
  void CriaQuerysSmp();
  // The Ravex trip head re-opened for the road (its unit gives the queries their text).
  void AbreViagemFaturada();
  void FrameBotao(const QString& acao, QString (TF_IntegracaoMonitoramentoViagens::*operacao)(double, const QString&),
                  bool mapeiaStatus);
};

extern TF_IntegracaoMonitoramentoViagens* F_IntegracaoMonitoramentoViagens;

// The application code the Trafegus platform gave this installation (TAVRO_TRAFEGUS_APLICACAO).
QString AplicacaoTrafegus();
