/*
 * Builds the form for one load and runs its send to the platform that the company's layout letter
 * selects. FormShow comes first: it opens the parameters, derives the API id and caption from the
 * letter, then loads the shipping list, which OperacaoEnvia relies on later. A click on Envia
 * clears the run's context and calls OperacaoEnvia, which validates, logs in and walks the
 * platform's steps in order. The steps share their state through members: the current order,
 * invoice and item, the last request and answer, and vErro, which stops the run. Progress and
 * failures go out through exibirLog, and an exception ends in btn_EnviaClick as a log row.
 */
#include "module/integrations/monitoramento/U_IntegracaoMonitoramentoViagens.h"

#include "module/integrations/monitoramento/Monitoramento_p.h"

#include "module/edoc_server/U_eDoc.h"
#include "module/integrations/console/ConexaoIntegracao.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"

// The constructor does not set this pointer, so whoever creates the form assigns it; the
// destructor clears it again.
TF_IntegracaoMonitoramentoViagens* F_IntegracaoMonitoramentoViagens = nullptr;

namespace {

const QString kCaption = QStringLiteral("Integração Monioramento de Viagem");
// Shared by the PathFind, Trafegus and Ravex checks in ValidaParametrizacao, so a change of
// wording shows for all three.
const QString kApiNaoParametrizada = QStringLiteral(
    "Atenção, API para comunicação com sistema de monitoramento não parametrizada. Verifique nos Parâmetros "
    "Comerciais, aba Sistema Monitoramento");

using monitoramento::MensagemDe;
using monitoramento::Num;

// The fixed width of 110 suits the left column: a label at x = 10 ends at 120, just before the
// bound texts at 124.
TLabel* RotuloIntegracaoMonitoramentoViagens(TComponent* dono, TWinControl* pai, const QString& texto, int x, int y) {
  auto* l = new TLabel(dono);
  l->SetParent(pai);
  l->SetCaption(texto);
  l->SetBounds(x, y, 110, 17);
  l->Font()->SetStyle(fsBold);
  return l;
}

// Returns the text unbound; CriaComponentes gives it its data source and field afterwards.
TDBText* TextoIntegracaoMonitoramentoViagens(TComponent* dono, TWinControl* pai, const char* nome, int x, int y, int w) {
  auto* t = new TDBText(dono);
  t->SetName(QString::fromLatin1(nome));
  t->SetParent(pai);
  t->SetBounds(x, y, w, 17);
  return t;
}

}  // namespace

// Reads the variable anew on each call and trims it, so " 250 " gives "250", while an unset, empty
// or blank variable gives "100".
QString AplicacaoTrafegus() {
  const QString v = qEnvironmentVariable("TAVRO_TRAFEGUS_APLICACAO").trimmed();
  return v.isEmpty() ? QStringLiteral("100") : v;
}

// The order matters: CriaQuerys must run before CriaComponentes, which hands Q_Romaneio to the
// data source.
TF_IntegracaoMonitoramentoViagens::TF_IntegracaoMonitoramentoViagens(TComponent* AOwner) : TForm(AOwner) {
  SetName(QStringLiteral("F_IntegracaoMonitoramentoViagens"));
  SetCaption(kCaption);
  SetPosition(poScreenCenter);
  SetClientWidth(640);
  SetClientHeight(440);
  CriaQuerys();
  CriaComponentes();
  // Ties the request to this form's own client and response, so the answer's status can be read
  // from restResponse, as the error path of btn_EnviaClick does.
  restRequest.Client = &restClient;
  restRequest.Response = &restResponse;
  OnShow = [this](TObject* s) { FormShow(s); };
  DoCreate();
}

TF_IntegracaoMonitoramentoViagens::~TF_IntegracaoMonitoramentoViagens() {
  // Only the form that the global points at clears it; destroying a second instance leaves the
  // pointer to the first intact.
  if (F_IntegracaoMonitoramentoViagens == this) F_IntegracaoMonitoramentoViagens = nullptr;
  // The texts outlive the data source (the base frees them): unbind them first.
  for (TDBText* t : {dbRomaneio, dbCodTransportador, dbTransportador, dbPlaca})
    if (t) t->SetDataSource(nullptr);
}

// Builds the header, the button bar and the log area. It needs Q_Romaneio to exist already, though
// not to be open: the bound texts fill when CarregaDadosRomaneio opens the query.
void TF_IntegracaoMonitoramentoViagens::CriaComponentes() {
  DS_Romaneio = std::make_unique<TDataSource>();
  DS_Romaneio->SetName(QStringLiteral("DS_Romaneio"));
  DS_Romaneio->SetDataSet(Q_Romaneio.get());

  pnlCabecalho = new TPanel(this);
  pnlCabecalho->SetName(QStringLiteral("pnlCabecalho"));
  pnlCabecalho->SetParent(this);
  pnlCabecalho->SetCaption({});
  pnlCabecalho->SetAlign(alTop);
  pnlCabecalho->SetBounds(0, 0, 640, 58);
  RotuloIntegracaoMonitoramentoViagens(this, pnlCabecalho, QStringLiteral("Romaneio:"), 10, 8);
  dbRomaneio = TextoIntegracaoMonitoramentoViagens(this, pnlCabecalho, "dbRomaneio", 124, 8, 150);
  RotuloIntegracaoMonitoramentoViagens(this, pnlCabecalho, QStringLiteral("Placa:"), 320, 8);
  dbPlaca = TextoIntegracaoMonitoramentoViagens(this, pnlCabecalho, "dbPlaca", 380, 8, 150);
  RotuloIntegracaoMonitoramentoViagens(this, pnlCabecalho, QStringLiteral("Transportador:"), 10, 32);
  dbCodTransportador = TextoIntegracaoMonitoramentoViagens(this, pnlCabecalho, "dbCodTransportador", 124, 32, 80);
  dbTransportador = TextoIntegracaoMonitoramentoViagens(this, pnlCabecalho, "dbTransportador", 210, 32, 420);
  // The first element spells out std::pair so that the list has a type; the other braces convert
  // to it. CarregaDadosRomaneio later changes the field of dbCodTransportador for layout "P".
  for (auto [t, campo] : {std::pair{dbRomaneio, "sequencial_romaneio"}, {dbCodTransportador, "id_entidade_motorista"},
                          {dbTransportador, "nome"}, {dbPlaca, "placa_veiculo"}}) {
    t->SetDataSource(DS_Romaneio.get());
    t->SetDataField(QString::fromLatin1(campo));
  }

  pnlOperacoes = new TPanel(this);
  pnlOperacoes->SetName(QStringLiteral("pnlOperacoes"));
  pnlOperacoes->SetParent(this);
  pnlOperacoes->SetCaption({});
  pnlOperacoes->SetAlign(alBottom);
  // The top of 394 plus the height of 46 gives the client height of 440, so the bar starts out
  // flush with the bottom edge.
  pnlOperacoes->SetBounds(0, 394, 640, 46);
  // Buttons are 100 wide at a pitch of 106 (10, 116, 222, 328, 434, 540). Hidden ones share
  // places, for instance btnEnviaCarga, btnEnviaPedidos and btnApisulBusca all at 328, so showing
  // one means hiding or moving the others there.
  auto botao = [this](const char* nome, const QString& texto, int x, bool visivel) {
    auto* b = new TButton(this);
    b->SetName(QString::fromLatin1(nome));
    b->SetParent(pnlOperacoes);
    b->SetCaption(texto);
    b->SetBounds(x, 10, 100, 27);
    b->SetVisible(visivel);
    return b;
  };
  btn_Envia = botao("btn_Envia", QStringLiteral("Envia"), 10, true);
  btnCorrige = botao("btnCorrige", QStringLiteral("Resolve"), 116, true);
  btnCancela = botao("btnCancela", QStringLiteral("Cancela"), 222, true);
  btnEnviaCarga = botao("btnEnviaCarga", QStringLiteral("Envia Carga"), 328, false);
  btnProcessaRetorno = botao("btnProcessaRetorno", QStringLiteral("Processa Retorno"), 434, false);
  btnCancelaRota = botao("btnCancelaRota", QStringLiteral("Cancelar Rotas"), 540, false);
  btnEnviaPedidos = botao("btnEnviaPedidos", QStringLiteral("Envia Pedidos"), 328, false);
  btnApisulEnvia = botao("btnApisulEnvia", QStringLiteral("Envia Apisul"), 434, false);
  btnApisulCancela = botao("btnApisulCancela", QStringLiteral("Cancela Apisul"), 540, false);
  btnApisulBusca = botao("btnApisulBusca", QStringLiteral("Busca Apisul"), 328, false);
  btn_Envia->OnClick = [this](TObject* s) { btn_EnviaClick(s); };
  btnCorrige->OnClick = [this](TObject* s) { btnCorrigeClick(s); };
  btnCancela->OnClick = [this](TObject* s) { btnCancelaClick(s); };
  btnEnviaCarga->OnClick = [this](TObject* s) { btnEnviaCargaClick(s); };
  btnProcessaRetorno->OnClick = [this](TObject* s) { btnProcessaRetornoClick(s); };
  btnCancelaRota->OnClick = [this](TObject* s) { btnCancelaRotaClick(s); };
  btnEnviaPedidos->OnClick = [this](TObject* s) { btnEnviaPedidosClick(s); };
  btnApisulEnvia->OnClick = [this](TObject* s) { btnApisulEnviaClick(s); };
  btnApisulCancela->OnClick = [this](TObject* s) { btnApisulCancelaClick(s); };
  btnApisulBusca->OnClick = [this](TObject* s) { btnApisulBuscaClick(s); };

  gbProgresso = new TGroupBox(this);
  gbProgresso->SetName(QStringLiteral("gbProgresso"));
  gbProgresso->SetParent(this);
  gbProgresso->SetCaption(QStringLiteral(" Progresso "));
  gbProgresso->SetAlign(alClient);
  memoRetorno = new TRichEdit(this);
  memoRetorno->SetName(QStringLiteral("memoRetorno"));
  memoRetorno->SetParent(gbProgresso);
  memoRetorno->SetAlign(alClient);
  memoRetorno->SetReadOnly(true);
  memoRetorno->SetScrollBars(ssVertical);
  mmRequest = new TMemo(this);
  mmRequest->SetName(QStringLiteral("mmRequest"));
  mmRequest->SetParent(gbProgresso);
  mmRequest->SetVisible(false);
}

// Hides the trip and Apisul buttons first, because the routing buttons are laid out over their
// places.
void TF_IntegracaoMonitoramentoViagens::ModoRoteirizacao() {
  for (TButton* b : {btn_Envia, btnCorrige, btnCancela, btnApisulEnvia, btnApisulCancela, btnApisulBusca}) b->SetVisible(false);
  // With a width of 120 and a step of 126 the four buttons start at 10, 136, 262 and 388; the last
  // ends at 508, inside the client width of 640.
  int x = 10;
  for (TButton* b : {btnEnviaPedidos, btnEnviaCarga, btnProcessaRetorno, btnCancelaRota}) {
    b->SetLeft(x);
    b->SetWidth(120);
    b->SetVisible(true);
    x += 126;
  }
}

// Gives an empty letter when the parameters are closed or the company has no row. An empty letter
// matches no platform, so callers need no check of their own before comparing it.
QString TF_IntegracaoMonitoramentoViagens::Layout() const {
  if (!Q_Parametros->Active() || Q_Parametros->IsEmpty()) return {};
  return Q_Parametros->FieldByName(QStringLiteral("LAYOUT_INTEGRACAO"))->AsString();
}

// ------------------------------------------------------------------------------- the form

void TF_IntegracaoMonitoramentoViagens::FormShow(TObject*) {
  // The parameters must be open before Layout is asked for the letter, both here and in
  // CarregaDadosRomaneio below; vCodigoEmpresa must therefore be set before the form is shown.
  Q_Parametros->Close();
  Q_Parametros->ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsInteger(vCodigoEmpresa);
  Q_Parametros->Open();
  // Maps each layout letter to the parameter column with its API id and to the name shown in the
  // caption. The letters are distinct, so at most one row applies; an unlisted letter leaves
  // vIdApi and the caption as they were.
  static const struct {
    const char *letra, *coluna, *plataforma;
  } plataformas[] = {{"P", "ID_API_CARGA_PATHFIND", "PathFind"},
                     {"T", "ID_API_CARGA_TRAFEGUS", "Trafegus"},
                     {"X", "ID_API_RAVEX", "Ravex"},
                     {"A", "ID_API_APISUL", "ApisulLog"}};
  const QString letra = Layout();
  for (const auto& p : plataformas) {
    if (letra != QLatin1String(p.letra)) continue;
    const TField* id = Q_Parametros->FieldByName(QString::fromLatin1(p.coluna));
    // A missing id becomes 0 without a message here; for P, T and X it is ValidaParametrizacao
    // that reports the empty column when a send is tried.
    vIdApi = id->IsNull() ? 0 : id->AsInteger();
    SetCaption(kCaption + QStringLiteral(" - ") + QString::fromLatin1(p.plataforma));
  }
  CarregaDadosRomaneio(vCodigoEmpresa, vSequencialRomaneio);
}

// Serves any query that has both parameters, CODIGO_EMPRESA and SEQUENCIAL_ROMANEIO. It closes the
// query first, so a second call reads the rows again for the load now held in the members.
void TF_IntegracaoMonitoramentoViagens::AbreDoRomaneio(TQuery& q) {
  q.Close();
  q.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsInteger(vCodigoEmpresa);
  q.ParamByName(QStringLiteral("SEQUENCIAL_ROMANEIO")).SetAsFloat(vSequencialRomaneio);
  q.Open();
}

// Both arguments are ignored: the load comes from vCodigoEmpresa and vSequencialRomaneio through
// AbreDoRomaneio, so a caller must set those members to show another load.
void TF_IntegracaoMonitoramentoViagens::CarregaDadosRomaneio(double, double) {
  AbreDoRomaneio(*Q_Romaneio);
  const QString letra = Layout();
  if (letra == QLatin1String("P")) {
    dbCodTransportador->SetDataField(QStringLiteral("codigo_motorista"));
    dbTransportador->SetDataField(QStringLiteral("nome"));
  } else if (letra == QLatin1String("T")) {
    // OperacaoEnvia reads POSSUI_ENTREGADOR from this query without opening it, so for layout "T"
    // this load has to happen before the send.
    AbreDoRomaneio(*Q_BuscaAjudanteRomaneio);
    AbreDoRomaneio(*Q_InserirViagemTrafegus);
  }
}

void TF_IntegracaoMonitoramentoViagens::exibirLog(const QString& texto, TColor cor) {
  // While the manager shows, its log is the run's only log: the memo stays empty, so the manager
  // does not write the run a second time when it reports the memo.
  if (F_eDoc && F_eDoc->Visible()) {
    F_eDoc->exibirLog(texto, cor);
    return;
  }
  // The attributes apply to the text added next, so they are set before Add. Every colour but
  // black is also written in bold, which makes errors and notices stand out from plain progress.
  memoRetorno->SelAttributes()->SetColor(cor);
  memoRetorno->SelAttributes()->SetStyle(cor != clBlack ? fsBold : 0);
  memoRetorno->Lines()->Add(texto);
  memoRetorno->Repaint();
  // Handles the events that are waiting, so the window keeps painting during a long run; their
  // handlers run here, before the caller goes on to its next step.
  Application->ProcessMessages();
}

// ------------------------------------------------------------------------------- the send road

void TF_IntegracaoMonitoramentoViagens::btn_EnviaClick(TObject*) {
  // ValidaParametrizacao compares this text to decide which trip states allow the action. The
  // context below is emptied so that a failure row cannot carry the resource or JSON of an earlier
  // run.
  actionButton = QStringLiteral("Envia");
  vRecurso.clear();
  vJsonEnvio.clear();
  vJsonRetorno.clear();
  vIdentificador.clear();
  try {
    OperacaoEnvia(vIdApi, Layout());
  } catch (const std::exception& e) {
    vJsonRetorno = monitoramento::MensagemDoStatus(restResponse.StatusCode, MensagemDe(e), true);
    exibirLog(vJsonRetorno, clRed);
    GravarLogIntegracao(vRecurso, 0, vIdentificador, vJsonRetorno, vJsonEnvio, Num(vSequencialRomaneio), vStatusCode, vIdApi);
  }
}

void TF_IntegracaoMonitoramentoViagens::AbreViagemFaturada() {
  Q_ViagemFaturada->Close();
  Q_ViagemFaturada->ParamByName(QStringLiteral("SEQUENCIAL_ROMANEIO")).SetAsFloat(vSequencialRomaneio);
  Q_ViagemFaturada->ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsInteger(vCodigoEmpresa);
  Q_ViagemFaturada->Open();
}

// The platform is chosen by Layout(), not by AIntegracao. The returned text is empty on every
// path, so the outcome has to be read from vErro, the log and the context members.
QString TF_IntegracaoMonitoramentoViagens::OperacaoEnvia(double AIdAPI, const QString& AIntegracao) {
  const QString L = Layout();
  vViagemFaturada = false;
  vErro = false;
  // Layout "A" skips this validation and goes straight to its login; the other layouts must pass
  // it first.
  if (L != QLatin1String("A") && !ValidaParametrizacao(AIdAPI, L)) return {};
  if (!vErro && L == QLatin1String("A")) {
    if (!Autenticacao(AIdAPI, QStringLiteral("SMP"))) return {};
  } else if (!vErro && L != QLatin1String("A")) {
    if (!Autenticacao(AIdAPI, QStringLiteral("Authenticate"))) return {};
  }
  // A login may return true and still have raised vErro, so both signals are checked before any
  // trip data is sent.
  if (vErro) return {};
  if (L == QLatin1String("P")) {
    exibirLog(QStringLiteral("Integração Monitoramento de Viagens.."), clBlack);
    if (ConfirmarCarregamento(AIdAPI, QStringLiteral("confirmarCarregamento")))
      LiberarViagem(AIdAPI, QStringLiteral("consultarliberacaoViagem"));
  } else if (L == QLatin1String("T")) {
    struct Passo {
      bool (TF_IntegracaoMonitoramentoViagens::*operacao)(double, const QString&);
      const char* recurso;
      bool ajudante;
    };
    // The steps run in this order: vehicle, driver, helper and carrier come before the trip is
    // inserted, and the update comes last. The first step that returns false or leaves vErro set
    // ends the chain, so nothing after it is sent.
    static const Passo cadeia[] = {
        {&TF_IntegracaoMonitoramentoViagens::BuscarVeiculoTrafegus, "BuscarVeiculo", false},
        {&TF_IntegracaoMonitoramentoViagens::BuscarMotorista, "BuscarMotorista", false},
        {&TF_IntegracaoMonitoramentoViagens::BuscarAjudante, "BuscarAjudante", true},
        {&TF_IntegracaoMonitoramentoViagens::BuscarTransportador, "BuscarTransportador", false},
        {&TF_IntegracaoMonitoramentoViagens::InserirViagem, "InserirViagem", false},
        {&TF_IntegracaoMonitoramentoViagens::AtualizarViagem, "AtualizarViagem", false}};
    for (const Passo& p : cadeia) {
      if (vErro) break;
      // The helper step is passed over, without ending the chain, unless the load's row says 1 in
      // POSSUI_ENTREGADOR.
      if (p.ajudante && Q_BuscaAjudanteRomaneio->FieldByName(QStringLiteral("POSSUI_ENTREGADOR"))->AsInteger() != 1) continue;
      if (!(this->*p.operacao)(AIdAPI, QString::fromLatin1(p.recurso))) break;
    }
  } else if (L == QLatin1String("X")) {
    AbreViagemFaturada();
    if (!localizarViagemFaturadaIdentificador(AIdAPI, QStringLiteral("localizarViagemFaturadaIdentificador"))) return {};
    const TField* idMonitoramento = Q_ViagemFaturada->FindField(QStringLiteral("ID_MONITORAMENTO"));
    // An absent column, like an id of 0, counts as a trip not yet known to the platform, and the
    // trip is then sent. The test comes after the lookup on purpose: only its final state decides
    // whether enviarViagemFaturada runs.
    const bool conhecida = idMonitoramento && idMonitoramento->AsFloat() != 0;
    if (!conhecida && !enviarViagemFaturada(AIdAPI, QStringLiteral("enviarViagemFaturada"))) return {};
    if (conhecida) exibirLog(QStringLiteral("Viagem já está integrado com Ravex"), clHighlight);
    if (vErro) return {};
    openQuerys(QStringLiteral("MonitoramentoRavex"));
    for (Q_Entregas->First(); !Q_Entregas->Eof(); Q_Entregas->Next()) {
      // The step methods receive only the API id and the resource name, so the current order
      // reaches them through this member; it must be set before localizarEntrega and
      // enviarEntrega.
      vSequencialPedido = Q_Entregas->FieldByName(QStringLiteral("SEQUENCIAL_PEDIDO"))->AsFloat();
      exibirLog(QStringLiteral("Localizando Entrega: ") + Num(vSequencialPedido), clBlack);
      if (!localizarEntrega(AIdAPI, QStringLiteral("localizarEntrega"))) return {};
      exibirLog(QStringLiteral("Enviando Entrega"), clBlack);
      // The column is read after localizarEntrega, so the test sees the row as the lookup left it.
      // Deliveries that already have an id are only logged, which lets a repeated send pick up
      // where an earlier one stopped.
      if (Q_Entregas->FieldByName(QStringLiteral("ID_ENTREGA_MONITORAMENTO"))->IsNull() && !vErro) {
        exibirLog(QStringLiteral("Entrega do pedido: ") + Num(vSequencialPedido), clBlack);
        if (!enviarEntrega(AIdAPI, QStringLiteral("enviarEntregas"))) return {};
      } else if (vSequencialPedido == 0) {
        exibirLog(QStringLiteral("Entrega já está integrado com Ravex"), clHighlight);
      } else {
        exibirLog(QStringLiteral("Entrega do pedido: ") + Num(vSequencialPedido) + QStringLiteral(" já está integrado com Ravex"),
                  clHighlight);
      }
    }
    if (vErro) return {};
    openQuerys(QStringLiteral("MonitoramentoRavex"));
    exibirLog(QStringLiteral("Enviando Notas Fiscais"), clBlack);
    for (Q_NotasFiscais->First(); !Q_NotasFiscais->Eof(); Q_NotasFiscais->Next()) {
      const QString nota = QStringLiteral("Nota Fiscal Documento: ") + Q_NotasFiscais->FieldByName(QStringLiteral("NUMERO"))->AsString() +
                           QStringLiteral(" Série: ") + Q_NotasFiscais->FieldByName(QStringLiteral("SERIE"))->AsString();
      vSequencialNota = Q_NotasFiscais->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsFloat();
      if (Q_NotasFiscais->FieldByName(QStringLiteral("ID_MONITORAMENTO_NOTA"))->IsNull()) {
        exibirLog(nota, clBlack);
        // It re-opens the invoices; the walk goes on after the row it was on.
        const int linha = Q_NotasFiscais->RecNo();
        if (!enviarNotasFiscais(AIdAPI, QStringLiteral("enviarNotasFiscais"))) return {};
        Q_NotasFiscais->First();
        Q_NotasFiscais->MoveBy(linha - 1);
        continue;
      }
      exibirLog(nota + QStringLiteral(" já está integrado com Ravex"), clHighlight);
      // Only invoices that already had an id reach this point. Their items are checked one by one,
      // so items left pending by an interrupted run are sent without sending the invoice again.
      Q_ItensNotasFiscais->Close();
      Q_ItensNotasFiscais->ParamByName(QStringLiteral("ID_NOTA_FISCAL")).SetAsFloat(vSequencialNota);
      Q_ItensNotasFiscais->ParamByName(QStringLiteral("SEQUENCIAL_ROMANEIO")).SetAsFloat(vSequencialRomaneio);
      Q_ItensNotasFiscais->ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsInteger(vCodigoEmpresa);
      Q_ItensNotasFiscais->Open();
      exibirLog(QStringLiteral("Verificando Itens Pendentes de Nota Fiscal Integrada"), clBlack);
      for (Q_ItensNotasFiscais->First(); !Q_ItensNotasFiscais->Eof(); Q_ItensNotasFiscais->Next()) {
        const QString item = QStringLiteral("Item Nota Fiscal: ") + Q_ItensNotasFiscais->FieldByName(QStringLiteral("ID_ITEM_NOTA"))->AsString();
        if (!Q_ItensNotasFiscais->FieldByName(QStringLiteral("ID_INTEGRACAO_MONITORAMENTO"))->IsNull()) {
          exibirLog(item + QStringLiteral(" já está integrado com Ravex"), clHighlight);
          continue;
        }
        vSequencialItemNota = Q_ItensNotasFiscais->FieldByName(QStringLiteral("ID_ITEM_NOTA"))->AsFloat();
        exibirLog(item, clBlack);
        if (!enviarItensNotasFiscais(AIdAPI, QStringLiteral("enviarItensNotasFiscais"))) return {};
      }
    }
    exibirLog(QStringLiteral("Notas Fiscal Concluída"), clGreen);
  } else if (L == QLatin1String("A")) {
    // Goes through the button's OnClick handler, set in CriaComponentes, so the send is the same
    // whether it starts here or from the button.
    btnApisulEnvia->Click();
  }
  (void)AIntegracao;
  return {};
}

// Checks the parameters and the trip's status against the action in actionButton. A failed check
// does not return at once: later ones still run, so several red lines may appear, and the context
// members keep the values of the last failure.
bool TF_IntegracaoMonitoramentoViagens::ValidaParametrizacao(double, const QString& AIntegracao) {
  const QString A = actionButton;
  AbreDoRomaneio(*Q_ValidaStatusRomaneio);
  const QString S = Q_ValidaStatusRomaneio->FieldByName(QStringLiteral("STATUS_MONITORAMENTO"))->AsString();
  const QString romaneio = Num(vSequencialRomaneio);
  const bool P = AIntegracao == QLatin1String("P"), T = AIntegracao == QLatin1String("T"), X = AIntegracao == QLatin1String("X");
  bool resultado = true;
  // One failing check: its context, its red line.
  auto falha = [&](const QString* R, const QString& I, const QString& M) {
    vStatusCode = 999;
    if (R) vRecurso = *R;
    vJsonEnvio.clear();
    vIdentificador = I;
    exibirLog(M, clRed);
    vErro = true;
    resultado = false;
  };
  // A company without a parameter row counts as having every column empty, so it gets the same
  // message as a missing setting and no field is read from an empty set.
  auto nulo = [this](const char* coluna) {
    return Q_Parametros->IsEmpty() || Q_Parametros->FieldByName(QString::fromLatin1(coluna))->IsNull();
  };
  const QString parametrizacao = QStringLiteral("Parametrização");
  const QString apiNaoEncontrada = QStringLiteral("API não encontrada");
  const QString validacaoTrafegus = QStringLiteral("Validação Romaneio Trafegus");
  const QString validacaoRota = QStringLiteral("Validação Romaneio");

  if (P) {
    if (nulo("ID_API_CARGA_PATHFIND")) {
      falha(&parametrizacao, apiNaoEncontrada, kApiNaoParametrizada);
    } else if (S != QLatin1String("3") && A == QLatin1String("Cancela")) {
      const QString r = QStringLiteral("Validação Romaneio ");
      falha(&r, QStringLiteral("Viagem não liberada"), QStringLiteral("Atenção viagem não liberada!"));
    }
  }
  if (T) {
    // Only the first missing parameter is reported, because the default PGR code is looked at once
    // the API id is present. The status checks that follow are separate and run in either case.
    if (nulo("ID_API_CARGA_TRAFEGUS"))
      falha(&parametrizacao, apiNaoEncontrada, kApiNaoParametrizada);
    else if (nulo("CODIGO_PGR_PADRAO"))
      falha(&parametrizacao, QStringLiteral("Código PGR Padrão não encontrada"),
            QStringLiteral("Atenção, Código PGR Padrão para comunicação com sistema de monitoramento não parametrizada. "
                           "Verifique nos Parâmetros Comerciais, aba Sistema Monitoramento"));
    if (S == QLatin1String("1") && A == QLatin1String("Envia"))
      falha(&validacaoTrafegus, romaneio, QStringLiteral("Atenção Viagem Agendada, utilize a opção resolve!"));
    if (S == QLatin1String("3") && A == QLatin1String("Cancela"))
      falha(&validacaoTrafegus, romaneio, QStringLiteral("Atenção, Viagem Cancelada"));
  }
  if (X && nulo("ID_API_RAVEX")) falha(&parametrizacao, apiNaoEncontrada, kApiNaoParametrizada);
  // Ravex is left out of the status checks: its road decides trip by trip, delivery by delivery
  // and invoice by invoice from the ids already stored.
  if (!X) {
    const QString r = P ? QStringLiteral("Validação Romaneio Pathfind") : validacaoTrafegus;
    const QString* R = P || T ? &r : nullptr;
    if (S == QLatin1String("0") && A == QLatin1String("Resolve"))
      falha(R, romaneio, QStringLiteral("Atenção, viagem não enviada, utilize o botão Envia"));
    // The same status reads differently by platform: with "3" and Envia, PathFind reports the trip
    // as released and Trafegus as cancelled. Status "2" stops only Envia, so Resolve remains open
    // for a trip in that state.
    const bool liberada = S == QLatin1String("3") && (A == QLatin1String("Envia") || A == QLatin1String("Resolve"));
    const bool emLiberacao = S == QLatin1String("2") && A == QLatin1String("Envia");
    if (liberada || emLiberacao) {
      if (P || T) {
        falha(R, romaneio,
              liberada ? (P ? QStringLiteral("Viagem Liberada") : QStringLiteral("Atenção Viagem Cancelada"))
                       : (P ? QStringLiteral("Viagem em Liberação, utilize a opção Resolve") : QStringLiteral("Atenção Viagem Enviada!")));
      } else {
        // Layouts other than P, T and X only get their context filled here; no line is logged and
        // the result is not changed.
        vStatusCode = 999;
        vJsonEnvio.clear();
        vIdentificador = romaneio;
      }
    }
  }
  if (P) {
    AbreDoRomaneio(*Q_ValidaRotaIdRomaneio);
    // Here a row means trouble: the query returns orders lacking a monitoring id, and the message
    // names just the first. The next query works the other way round, failing when it is empty,
    // and is opened only if everything before it passed.
    if (!Q_ValidaRotaIdRomaneio->IsEmpty())
      falha(&validacaoRota, QStringLiteral("Pedido sem id de monitoramento"),
            QStringLiteral("Atenção, pedido ") + Num(Q_ValidaRotaIdRomaneio->FieldByName(QStringLiteral("SEQUENCIAL_PEDIDO"))->AsFloat()) +
                QStringLiteral(" não possui id de monitoramento informado "));
    if (resultado) {
      AbreDoRomaneio(*Q_ValidaRotaMonitoramentoPOI);
      // No order row is at hand here: the message names the load.
      if (Q_ValidaRotaMonitoramentoPOI->IsEmpty())
        falha(&validacaoRota, QStringLiteral("Pedido sem poi de monitoramento"),
              QStringLiteral("Atenção, pedido do romaneio ") + romaneio + QStringLiteral(" não possui poi de monitoramento informado "));
    }
  }
  return resultado;
}
