/*
 * Builds and runs the dialog that collects what is needed to cancel the selected invoices: a
 * justification and, for shipping-list billing with reader items, either a closed reception or a
 * destination order that takes over the shipment. FormShow counts the reader documents and picks
 * between single edits and a grid over the caller's own query; the validators read whichever is in
 * use. Transfers are made by a registered helper form, and closing without confirmation asks for
 * them to be undone. The caller learns the outcome through pProcedure_, on confirmation or from
 * the destructor.
 */
#include "module/edoc_control/U_eDocNFeCancelamento.h"
#include "module/framework/U_Ganchos.h"
#include "module/framework/U_PesquisaGlobal5.h"

#include <tuple>
#include <utility>

#include "platform/data/DBTables.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"

TF_eDocNFeCancelamento* F_eDocNFeCancelamento = nullptr;

namespace {

// The creator lives in a function-local static so that another unit can register it while globals
// are still being initialised, whatever the order in which the units are set up.
TCriaTransferenciaExpedicao& CriaTransferencia() {
  static TCriaTransferenciaExpedicao cria;
  return cria;
}

// The transfer form's unit registers itself when the module loads.
const bool kTransferenciaRequerida =
    ganchos::Requerer(QStringLiteral("ITransferenciaExpedicao"), [] { return bool(CriaTransferencia()); });

// The creator is tested first because calling an empty std::function throws
// std::bad_function_call, which would not name what is missing. The returned form belongs to the
// caller and goes when its unique_ptr does.
std::unique_ptr<ITransferenciaExpedicao> NovaTransferencia(TComponent* dono) {
  if (!CriaTransferencia()) ganchos::Falta(QStringLiteral("ITransferenciaExpedicao"));
  return CriaTransferencia()(dono);
}

[[noreturn]] void Adverte(const QString& texto) {
  MessageDlg(texto, mtWarning, mbOK);
  Abort();
}

// Lenient reading of an edit: " 123 " gives 123, while an empty text, "12a" or a number too big
// for int gives 0, which the callers take as none given.
int NumeroNFeCancelamento(const QString& texto) {
  bool ok = false;
  const int n = texto.trimmed().toInt(&ok);
  return ok ? n : 0;
}

// The receptions that may go with an invoice's cancellation: normal, closed, of the invoice's
// company, with items, of that very outgoing invoice, and that invoice of an order shipped by
// reader.
const QString kCondicaoRecepcao = QStringLiteral(
    " WHERE R.TIPO_RECEPCAO = 'N'\n"
    "   AND R.DATA_ENCERRAMENTO IS NOT NULL\n"
    "   AND R.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
    "   AND EXISTS (SELECT 1 FROM TAVRO_VEN.ITEM_RECEPCAO_PRODUTO IR\n"
    "                WHERE IR.ID_RECEPCAO_PRODUTO = R.ID_RECEPCAO_PRODUTO)\n"
    "   AND R.SEQUENCIAL_NOTA_SAIDA = :SEQUENCIAL_NOTA\n"
    "   AND EXISTS (SELECT 1 FROM TAVRO_MAT.NOTA_SAIDA NS, TAVRO_VEN.ITEM_PEDIDO IP\n"
    "                WHERE NS.SEQUENCIAL_NOTA_SAIDA = R.SEQUENCIAL_NOTA_SAIDA\n"
    "                  AND IP.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO\n"
    "                  AND IP.MODO_EMBARQUE = 'L')\n");

// The rows' checks wait while it lives.
struct Quieto {
  // The destructor sets the flag to false rather than to its former value, so two of these must
  // not be nested: the inner one would end the quiet early.
  bool& b;
  explicit Quieto(bool& flag) : b(flag) { b = true; }
  ~Quieto() { b = false; }
};

// The search dialog's binds for one search, cleared however it ends.
struct BindsPesquisaCancelamento {
  // The dialog is a shared global: binds left behind would still be there for the next search, so
  // they go even when this one throws.
  explicit BindsPesquisaCancelamento(TParams valores) { F_PesquisaGlobal5->Valores = std::move(valores); }
  ~BindsPesquisaCancelamento() { F_PesquisaGlobal5->Valores.Clear(); }
};

// The order query of the destination checks: approved orders with a shipping list, at `link`
// (empty: this database, "@MASTER": the master's).
QString SqlPedido(const QString& link) {
  // Without a GROUP BY the aggregates give exactly one row, even for an unknown order, where TOTAL
  // is 0. EXPEDIDO_PEDIDO counts the lots of the other orders on the same shipping list and
  // EXPEDIDO_PEDIDO_ATUAL those of this order. `link` fills every %1, so that tables of the two
  // databases are not mixed.
  return QStringLiteral(
             "SELECT COUNT(*) TOTAL, MAX(NVL(R.EXPEDIDO, 0)) EXPEDIDO,\n"
             "       NVL(MAX((SELECT COUNT(*) FROM TAVRO_VEN.ITEM_PEDIDO_LOTE%1 L, TAVRO_VEN.ITEM_PEDIDO%1 I, TAVRO_VEN.PEDIDO%1 O\n"
             "                 WHERE L.SEQUENCIAL_ITEM_PEDIDO = I.SEQUENCIAL_ITEM_PEDIDO\n"
             "                   AND I.SEQUENCIAL_PEDIDO = O.SEQUENCIAL_PEDIDO\n"
             "                   AND O.SEQUENCIAL_ROMANEIO = P.SEQUENCIAL_ROMANEIO\n"
             "                   AND O.SEQUENCIAL_PEDIDO <> P.SEQUENCIAL_PEDIDO)), 0) EXPEDIDO_PEDIDO,\n"
             "       NVL(MAX((SELECT COUNT(*) FROM TAVRO_VEN.ITEM_PEDIDO_LOTE%1 L, TAVRO_VEN.ITEM_PEDIDO%1 I\n"
             "                 WHERE L.SEQUENCIAL_ITEM_PEDIDO = I.SEQUENCIAL_ITEM_PEDIDO\n"
             "                   AND I.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO)), 0) EXPEDIDO_PEDIDO_ATUAL\n"
             "  FROM TAVRO_VEN.PEDIDO%1 P, TAVRO_VEN.ROMANEIO%1 R\n"
             " WHERE R.SEQUENCIAL_ROMANEIO = P.SEQUENCIAL_ROMANEIO\n"
             "   AND P.SITUACAO = 'A'\n"
             "   AND P.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO\n"
             "   AND P.CODIGO_EMPRESA = :CODIGO_EMPRESA")
      .arg(link);
}

std::unique_ptr<TQuery> AbreNFeCancelamento(const QString& sql, std::initializer_list<std::pair<const char*, Variant>> params) {
  auto q = std::make_unique<TQuery>();
  q->SetDatabaseName(QStringLiteral("Data_Base"));
  q->SQL().SetText(sql);
  for (const auto& [nome, valor] : params) q->ParamByName(QString::fromLatin1(nome)).SetValue(valor);
  q->Open();
  return q;
}

// The destination order as the transfer form finds it: here, else through "@MASTER" (where
// the transfer reaches an order this database lacks). `link` says where it was read.
std::unique_ptr<TQuery> AbrePedido(int pedido, const Variant& empresa, QString* link) {
  QString onde;
  auto p = AbreNFeCancelamento(SqlPedido(onde), {{"SEQUENCIAL_PEDIDO", Variant(pedido)}, {"CODIGO_EMPRESA", empresa}});
  // TOTAL is 0 both when the order is absent and when it is not approved or has no list; either
  // way the master is asked, and `link` then says "@MASTER" even if nothing is found there.
  if (p->FieldByName(QStringLiteral("TOTAL"))->AsInteger() == 0) {
    onde = QStringLiteral("@MASTER");
    p = AbreNFeCancelamento(SqlPedido(onde), {{"SEQUENCIAL_PEDIDO", Variant(pedido)}, {"CODIGO_EMPRESA", empresa}});
  }
  if (link) *link = onde;
  return p;
}

}  // namespace

TCriaTransferenciaExpedicao RegistrarTransferenciaExpedicao(TCriaTransferenciaExpedicao cria) {
  return std::exchange(CriaTransferencia(), std::move(cria));
}

TF_eDocNFeCancelamento::TF_eDocNFeCancelamento(TComponent* AOwner, TQuery* Q_NFeSelecionada, TQuery* Q_ParametrosVendas,
                                               bool pTabRomaneioVisible, TNotifyEvent pProcedure)
    : TF_Single_Form5(AOwner),
      vQ_NFeSelecionada(Q_NFeSelecionada),
      vQ_ParametrosVendas(Q_ParametrosVendas),
      vTabRomaneioVisible(pTabRomaneioVisible),
      pProcedure_(std::move(pProcedure)) {
  SetName(QStringLiteral("F_eDocNFeCancelamento"));
  // The query pointers are already set by the initialiser list when montar hands the selection to
  // the data source.
  montar();
  DoCreate();
  vConfirma = false;
}

TF_eDocNFeCancelamento::~TF_eDocNFeCancelamento() {
  // Locals die in reverse order, after the callback below has run: `solta` detaches the grid first
  // and `fonte` deletes the source after it. The source was made without an owner in montar, so
  // the form would not free it.
  std::unique_ptr<TDataSource> fonte(dtsDocumentosComLeitor);
  // The grid goes with the form's children, after the source: it lets go of it first.
  struct Solta {
    TDBGrid* g;
    ~Solta() { g->SetDataSource(nullptr); }
  } solta{cxGrid2};
  if (!informaNaDestruicao_) return;
  // The caller's copy afterwards says nothing is to be cancelled.
  try {
    // An exception leaving a destructor would end the program, hence the catch-all around the
    // caller's code. The filter goes first so that the callback sees the whole selection.
    removerFiltro();
    carregarDadosCancelamento();
    vReimprime = 0;
    vCancelar = false;
    if (pProcedure_) pProcedure_(this);
  } catch (...) {
  }
}

void TF_eDocNFeCancelamento::definirOrigem(TQuery* selecionadas, TQuery* parametros, bool romaneio) {
  vQ_NFeSelecionada = selecionadas;
  vQ_ParametrosVendas = parametros;
  vTabRomaneioVisible = romaneio;
  dtsDocumentosComLeitor->SetDataSet(selecionadas);
}

TF_eDocNFeCancelamento::TF_eDocNFeCancelamento(TComponent* AOwner) : TF_eDocNFeCancelamento(AOwner, nullptr, nullptr, false, {}) {}

// Creates the controls and their handlers; which panels show and which edits work is settled later
// by FormShow and rdbClick.
void TF_eDocNFeCancelamento::montar() {
  SetCaption(QStringLiteral("Cancelamento"));
  SetBounds(0, 0, 566, 470);
  SetPosition(poScreenCenter);
  B_Sair->SetCaption(QStringLiteral("&OK"));
  B_Sair->SetHint(QStringLiteral("Confirma os dados"));
  // The two buttons are crossed against their names: the inherited B_Sair is the OK button and
  // runs SpeedButton3Click, while SpeedButton3 is the one that leaves, through B_SairClick.
  B_Sair->OnClick = [this](TObject* s) { SpeedButton3Click(s); };
  SpeedButton3 = new TSpeedButton(this);
  SpeedButton3->SetName(QStringLiteral("SpeedButton3"));
  SpeedButton3->SetParent(ToolBar1);
  SpeedButton3->SetCaption(QStringLiteral("&Sair"));
  SpeedButton3->SetHint(QStringLiteral("Fecha a tela"));
  SpeedButton3->SetShowHint(true);
  SpeedButton3->SetFlat(true);
  SpeedButton3->OnClick = [this](TObject* s) { B_SairClick(s); };
  ToolBar1->Arrange();

  auto painel = [this](const char* nome, int altura, const QString& titulo) {
    auto* p = new TPanel(this);
    p->SetName(QString::fromLatin1(nome));
    p->SetParent(this);
    p->SetBounds(0, 0, 560, altura);
    p->SetBevelOuter(bvNone);
    p->SetCaption(QString());
    if (!titulo.isEmpty()) {
      auto* l = new TLabel(this);
      l->SetParent(p);
      l->SetCaption(titulo);
      l->SetBounds(10, 6, 200, 16);
    }
    return p;
  };
  pnlJustificativa = painel("pnlJustificativa", 110, QStringLiteral("Justificativa"));
  MemoJustificativaCancelamento = new TMemo(this);
  MemoJustificativaCancelamento->SetName(QStringLiteral("MemoJustificativaCancelamento"));
  MemoJustificativaCancelamento->SetParent(pnlJustificativa);
  MemoJustificativaCancelamento->SetBounds(10, 24, 530, 80);

  pnlMotivoCancelamento = painel("pnlMotivoCancelamento", 52, QStringLiteral("Motivo"));
  rdbDesistenciaVenda = new TRadioButton(this);
  rdbDesistenciaVenda->SetName(QStringLiteral("rdbDesistenciaVenda"));
  rdbDesistenciaVenda->SetParent(pnlMotivoCancelamento);
  rdbDesistenciaVenda->SetCaption(QStringLiteral("Desistência da Venda"));
  rdbDesistenciaVenda->SetBounds(10, 26, 180, 20);
  rdbNovoFaturamento = new TRadioButton(this);
  rdbNovoFaturamento->SetName(QStringLiteral("rdbNovoFaturamento"));
  rdbNovoFaturamento->SetParent(pnlMotivoCancelamento);
  rdbNovoFaturamento->SetCaption(QStringLiteral("Novo Faturamento"));
  rdbNovoFaturamento->SetBounds(210, 26, 180, 20);
  // Checked before the handlers are attached, so rdbClick cannot run while the edits and the grid
  // it touches do not exist yet.
  rdbDesistenciaVenda->SetChecked(true);
  rdbDesistenciaVenda->OnClick = [this](TObject*) { rdbClick(true); };
  rdbNovoFaturamento->OnClick = [this](TObject*) { rdbClick(false); };

  auto campo = [this](TPanel* p, const char* nome, const char* busca) {
    auto* e = new TEdit(this);
    e->SetName(QString::fromLatin1(nome));
    e->SetParent(p);
    e->SetBounds(10, 24, 120, 22);
    auto* b = new TSpeedButton(this);
    b->SetName(QString::fromLatin1(busca));
    b->SetParent(p);
    b->SetBounds(134, 23, 24, 24);
    b->SetSearchGlyph();
    return std::pair{e, b};
  };
  pnlRecepcaoFisica = painel("pnlRecepcaoFisica", 52, QStringLiteral("Recepção Física"));
  std::tie(edtRecepcaoFisica, spBtnPesquisaRecepFisica) = campo(pnlRecepcaoFisica, "edtRecepcaoFisica", "spBtnPesquisaRecepFisica");
  edtRecepcaoFisica->OnExit = [this](TObject*) { ValidarRecepcaoFisica(); };
  spBtnPesquisaRecepFisica->OnClick = [this](TObject*) {
    pesquisarNoCampo(edtRecepcaoFisica, sqlPesquisaRecepcaoFisica(), 1, &TF_eDocNFeCancelamento::ValidarRecepcaoFisica);
  };
  pnlPedidoDestino = painel("pnlPedidoDestino", 52, QStringLiteral("Pedido Destino"));
  std::tie(edtPedidoDestino, spBtnPesquisaPedidoDestino) = campo(pnlPedidoDestino, "edtPedidoDestino", "spBtnPesquisaPedidoDestino");
  edtPedidoDestino->OnExit = [this](TObject*) { edtPedidoDestinoExit(); };
  spBtnPesquisaPedidoDestino->OnClick = [this](TObject*) {
    pesquisarNoCampo(edtPedidoDestino, sqlPesquisaPedidoDestino(), 2, &TF_eDocNFeCancelamento::edtPedidoDestinoExit);
  };
  // F3 in an edit is its search button, when that is enabled.
  for (const auto& par : {std::pair{edtRecepcaoFisica, spBtnPesquisaRecepFisica}, std::pair{edtPedidoDestino, spBtnPesquisaPedidoDestino}})
    par.first->OnKeyDown = [botao = par.second](TObject*, Word& Key, TShiftState) {
      if (Key != VK_F3) return;
      Key = 0;
      if (botao->Enabled()) botao->Click();
    };
  btnTranferenciaExpedicao = new TButton(this);
  btnTranferenciaExpedicao->SetName(QStringLiteral("btnTranferenciaExpedicao"));
  btnTranferenciaExpedicao->SetParent(pnlPedidoDestino);
  btnTranferenciaExpedicao->SetCaption(QStringLiteral("Transferir Expedição"));
  btnTranferenciaExpedicao->SetHint(QStringLiteral("Transferir Expedição do Pedido Origem para o Pedido Destino"));
  btnTranferenciaExpedicao->SetShowHint(true);
  btnTranferenciaExpedicao->SetBounds(170, 22, 150, 26);
  btnTranferenciaExpedicao->OnClick = [this](TObject*) { btnTranferenciaExpedicaoClick(); };

  pnlRealizouTransferencia = painel("pnlRealizouTransferencia", 30, QString());
  ckbRealizaTransferencia = new TCheckBox(this);
  ckbRealizaTransferencia->SetName(QStringLiteral("ckbRealizaTransferencia"));
  ckbRealizaTransferencia->SetParent(pnlRealizouTransferencia);
  ckbRealizaTransferencia->SetCaption(QStringLiteral("Realizou Transferência dos Produtos Expedidos"));
  ckbRealizaTransferencia->SetBounds(10, 6, 330, 20);
  // The user cannot tick this box: its state is the result of the transfer, and the confirmation
  // relies on it.
  ckbRealizaTransferencia->SetEnabled(false);

  pnlDocumentosItensLeitor = painel("pnlDocumentosItensLeitor", 170, QString());
  gbDocumentos = new TGroupBox(this);
  gbDocumentos->SetParent(pnlDocumentosItensLeitor);
  gbDocumentos->SetCaption(QStringLiteral(" Documentos com Leitor "));
  gbDocumentos->SetBounds(4, 2, 552, 166);
  dtsDocumentosComLeitor = new TDataSource();
  dtsDocumentosComLeitor->SetName(QStringLiteral("dtsDocumentosComLeitor"));
  dtsDocumentosComLeitor->SetDataSet(vQ_NFeSelecionada);
  cxGrid2 = new TDBGrid(this);
  cxGrid2->SetName(QStringLiteral("cxGrid2"));
  cxGrid2->SetParent(gbDocumentos);
  cxGrid2->SetBounds(8, 18, 536, 140);
  cxGrid2->SetDataSource(dtsDocumentosComLeitor);
  struct Coluna {
    const char* campo;
    const char* titulo;
    int largura;
  };
  // The field names here are compared again, letter for letter, below and in the methods that show
  // or hide columns; a renamed one would lose its button or its visibility rule. Titles hold
  // accents and are read as UTF-8.
  static const Coluna kColunas[] = {{"NUMERO_DOCUMENTO", "Documento", 80},
                                    {"ID_RECEPCAO_PRODUTO", "Recepção Física", 100},
                                    {"SEQUENCIAL_PEDIDO_DESTINO", "Pedido Destino", 100},
                                    {"FINALIZADA_TRANFERENCIA_PEDIDO", "Transferência Expedição", 150},
                                    {"BOTAO_TRANFERENCIA_PEDIDO", "", 90}};
  for (const Coluna& c : kColunas) {
    TColumn* col = cxGrid2->Columns()->Add();
    col->SetFieldName(QString::fromLatin1(c.campo));
    col->Title()->SetCaption(QString::fromUtf8(c.titulo));
    col->SetWidth(c.largura);
    if (col->FieldName() == QLatin1String("NUMERO_DOCUMENTO")) col->SetReadOnly(true);
    if (col->FieldName() == QLatin1String("FINALIZADA_TRANFERENCIA_PEDIDO")) {
      col->SetCheckBox(true, QStringLiteral("1"), QStringLiteral("0"));
      col->SetReadOnly(true);
    }
    if (col->FieldName() == QLatin1String("ID_RECEPCAO_PRODUTO")) {
      col->SetButton(cbEllipsis);
      col->OnButtonClick = [this](TColumn*) { pesquisarNaLinha("ID_RECEPCAO_PRODUTO", sqlPesquisaRecepcaoFisica()); };
    } else if (col->FieldName() == QLatin1String("SEQUENCIAL_PEDIDO_DESTINO")) {
      col->SetButton(cbSearch);
      col->OnButtonClick = [this](TColumn*) { pesquisarNaLinha("SEQUENCIAL_PEDIDO_DESTINO", sqlPesquisaPedidoDestino()); };
    } else if (col->FieldName() == QLatin1String("BOTAO_TRANFERENCIA_PEDIDO")) {
      // Every row's own transfer button.
      col->SetReadOnly(true);
      col->SetButton(cbCaption, QStringLiteral("Transferir"));
      col->OnButtonClick = [this](TColumn*) { transferirLinha(); };
    }
  }
  cxGrid2->OnKeyDown = [this](TObject*, Word& Key, TShiftState) { teclaNaGrade(Key); };
  // Moving through the rows checks the current row's reception, but only on a visible form with
  // several documents and the withdrawal reason; destinations are checked on Enter in
  // teclaNaGrade. A Quieto on semConferencia_ silences this while the code itself moves or edits.
  dtsDocumentosComLeitor->OnDataChange = [this](TDataSource*, TField*) {
    if (!semConferencia_ && Visible() && rdbDesistenciaVenda->Checked() && vVariosDocumentosComLeitor) ValidarRecepcaoFisica();
  };
  // Closing gives the caller its whole query back, once the transfers are undone.
  OnCloseQuery = [this](TObject*, bool& podeFechar) {
    // A refused undo keeps the form open. After a confirmation vConfirma is set, so the undo
    // answers true at once and the transfers stand.
    podeFechar = desfazerTransferencias();
    if (podeFechar) removerFiltro();
  };
}

// The shown panels one under the other in the form's order, the form as tall as they are.
void TF_eDocNFeCancelamento::arrumar() {
  int y = ToolBar1->Height();
  for (TPanel* p : {pnlJustificativa, pnlMotivoCancelamento, pnlRecepcaoFisica, pnlPedidoDestino, pnlRealizouTransferencia,
                    pnlDocumentosItensLeitor})
    if (p->Visible()) {
      p->SetTop(y);
      y += p->Height();
    }
  SetClientHeight(y + 8);
}

void TF_eDocNFeCancelamento::validaReimpressao(const QString&) {}
void TF_eDocNFeCancelamento::informacoesCancelamento(TObject*) {}

bool TF_eDocNFeCancelamento::aberta() const { return vQ_NFeSelecionada && vQ_NFeSelecionada->Active(); }

// Reads a number from the current row and gives 0 for no open query, no rows, a field the
// selection lacks or a null. Callers therefore treat 0 as not informed, and cannot tell it from a
// stored 0.
double TF_eDocNFeCancelamento::linha(const char* campo) const {
  if (!aberta() || vQ_NFeSelecionada->IsEmpty()) return 0;
  TField* f = vQ_NFeSelecionada->FindField(QString::fromLatin1(campo));
  return f && !f->IsNull() ? f->AsFloat() : 0;
}

// The caller's query whole again; moving back to its first row is no user's move, so the
// row checks stay quiet.
void TF_eDocNFeCancelamento::removerFiltro() {
  if (!vQ_NFeSelecionada || !vQ_NFeSelecionada->Filtered()) return;
  Quieto quieto(semConferencia_);
  vQ_NFeSelecionada->SetFiltered(false);
}

// Shares its condition with ValidarRecepcaoFisica, so a reception offered by the search is one the
// validator accepts for the same row. A rule changed in kCondicaoRecepcao changes both.
QString TF_eDocNFeCancelamento::sqlPesquisaRecepcaoFisica() const {
  return QStringLiteral("SELECT R.ID_RECEPCAO_PRODUTO \"Nº Recepção Física\", R.DATA_RECEPCAO \"Data Recepção\"\n"
                        "  FROM TAVRO_VEN.RECEPCAO_PRODUTO R\n") +
         kCondicaoRecepcao + QStringLiteral(" ORDER BY R.ID_RECEPCAO_PRODUTO DESC");
}

// Narrower than ValidaPedidoDestino: it lists approved orders of this database with no lots of
// their own, while the validator also accepts an order reached through "@MASTER". Being on the
// list does not spare the choice from the validator, which looks at the other orders of the
// shipping list as well.
QString TF_eDocNFeCancelamento::sqlPesquisaPedidoDestino() const {
  return QStringLiteral(
      "SELECT P.SEQUENCIAL_PEDIDO \"Nº Pedido Destino\", P.CODIGO_CLIENTE \"Cliente\", E.NOME_FANTASIA \"Nome Fantasia\",\n"
      "       P.DATA_EMISSAO \"Data Emissao\"\n"
      "  FROM TAVRO_VEN.PEDIDO P, TAVRO_VEN.ROMANEIO RO, TAVRO_VEN.ENTIDADE E\n"
      " WHERE RO.SEQUENCIAL_ROMANEIO = P.SEQUENCIAL_ROMANEIO\n"
      "   AND E.CODIGO_ENTIDADE (+) = P.CODIGO_CLIENTE\n"
      "   AND P.SITUACAO = 'A'\n"
      "   AND P.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
      "   AND NOT EXISTS (SELECT 1 FROM TAVRO_VEN.ITEM_PEDIDO_LOTE L, TAVRO_VEN.ITEM_PEDIDO I\n"
      "                    WHERE L.SEQUENCIAL_ITEM_PEDIDO = I.SEQUENCIAL_ITEM_PEDIDO\n"
      "                      AND I.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO)\n"
      " ORDER BY P.SEQUENCIAL_PEDIDO DESC");
}

// The search over the current row's company (and invoice); Null when left without a choice.
Variant TF_eDocNFeCancelamento::pesquisar(const QString& sql, int campo) {
  if (!aberta() || vQ_NFeSelecionada->IsEmpty()) return Null();
  TParams valores;
  valores.CreateParam(ftFloat, QStringLiteral("CODIGO_EMPRESA"), ptInput).SetValue(Variant(linha("CODIGO_EMPRESA")));
  valores.CreateParam(ftFloat, QStringLiteral("SEQUENCIAL_NOTA"), ptInput).SetValue(Variant(linha("SEQUENCIAL_NOTA")));
  BindsPesquisaCancelamento binds(std::move(valores));
  return F_PesquisaGlobal5->Open(sql, 1, campo, 3, pgWordSearch);
}

// The buttons beside the edits: the choice goes into the edit, whose exit then runs.
void TF_eDocNFeCancelamento::pesquisarNoCampo(TEdit* campo, const QString& sql, int padrao, void (TF_eDocNFeCancelamento::*saida)()) {
  if (campo->CanFocus()) campo->SetFocus();
  const Variant v = pesquisar(sql, padrao);
  // Leaving the search without a choice keeps the old text and skips the checks; a choice is
  // checked at once by calling the exit method directly, without waiting for the focus to leave
  // the edit.
  if (VarIsNull(v)) return;
  campo->SetText(VarToStr(v));
  (this->*saida)();
}

// The buttons in the grid's cells: the choice goes into the row.
void TF_eDocNFeCancelamento::pesquisarNaLinha(const char* coluna, const QString& sql) {
  const Variant v = pesquisar(sql, 1);
  if (VarIsNull(v)) return;
  // A Null also covers a closed or empty query, so past that test there is a row to edit. The row
  // stays in edit: nothing here posts it.
  TQuery& q = *vQ_NFeSelecionada;
  if (q.State() == dsBrowse) q.Edit();
  q.FieldByName(QString::fromLatin1(coluna))->SetValue(v);
}

// Enter in the motive's column: under "Novo Faturamento" a changed destination first undoes
// the transfer to the one before (put back when that fails); then the destination's checks,
// and the next row in the same column.
void TF_eDocNFeCancelamento::teclaNaGrade(Word& Key) {
  if (Key != VK_RETURN || !aberta()) return;
  TField* focada = cxGrid2->SelectedField();
  // Only the column belonging to the chosen reason is handled; on any other the key is left for
  // the grid's own use.
  const QString motivo = rdbDesistenciaVenda->Checked() ? QStringLiteral("ID_RECEPCAO_PRODUTO") : QStringLiteral("SEQUENCIAL_PEDIDO_DESTINO");
  if (!focada || focada->FieldName().compare(motivo, Qt::CaseInsensitive) != 0) return;
  Key = 0;
  // What the cell held before this edit, the editor's text not yet in the row.
  const double anterior = focada->IsNull() ? 0 : focada->AsFloat();
  {
    // The text typed goes into the row; its check runs once, below, and stops the key.
    Quieto quieto(semConferencia_);
    cxGrid2->ApplyEditor();
  }
  TQuery& q = *vQ_NFeSelecionada;
  if (rdbDesistenciaVenda->Checked()) {
    ValidarRecepcaoFisica();
  } else {
    const double atual = focada->IsNull() ? 0 : focada->AsFloat();
    // With 500 before and 600 now, the transfer to 500 is undone first. If that fails, 500 goes
    // back into the cell; if it succeeds, the row's finished mark is cleared, and this has to
    // happen before ValidaPedidoDestino, which skips its checks on a marked row.
    if (anterior > 0 && anterior != atual) {
      if (!desfazerTransferenciaPedido(linha("SEQUENCIAL_PEDIDO"), anterior)) {
        if (q.State() == dsBrowse) q.Edit();
        focada->SetValue(Variant(anterior));
      } else if (linha("FINALIZADA_TRANFERENCIA_PEDIDO") > 0) {
        // The boxes went back to the origin: the new destination needs its own transfer.
        if (q.State() == dsBrowse) q.Edit();
        q.FieldByName(QStringLiteral("FINALIZADA_TRANFERENCIA_PEDIDO"))->SetValue(Variant(0));
      }
    }
    ValidaPedidoDestino();
  }
  if (q.State() != dsBrowse) q.Post();
  q.Next();
}

// The order matters: the counts come from the unfiltered selection, the panels follow from the
// counts, the enabled controls from the flags set with the panels, and the transfer controls from
// whether the documents panel ended up visible. The edits and the two order numbers are reset so
// that a second showing starts blank.
void TF_eDocNFeCancelamento::FormShow(TObject* Sender) {
  TF_Single_Form5::FormShow(Sender);
  oldPedido = newPedido = 0;
  edtRecepcaoFisica->SetText(QString());
  edtPedidoDestino->SetText(QString());
  ckbRealizaTransferencia->SetChecked(false);
  verificarItensLeitor();
  contarNFeComLeitor();
  configurarMotivoCancelamento();
  habilitarControlesMotivo();
  // Only the documents with reader items are shown, walked, checked and edited here (a
  // selection without the count has none).
  if (aberta() && vQ_NFeSelecionada->FindField(QStringLiteral("QTD_ITENS_LEITOR"))) {
    // The filter is switched off while its text changes and then applied to the caller's own
    // query, which is why removerFiltro has to run before the caller gets it back.
    vQ_NFeSelecionada->SetFiltered(false);
    vQ_NFeSelecionada->SetFilter(QStringLiteral("qtd_itens_leitor >= 1"));
    vQ_NFeSelecionada->SetFiltered(true);
  }
  exibirControlesTransferencia();
}

// Stops at the first document with reader items and leaves the cursor there; contarNFeComLeitor,
// called next, moves it back to the first row.
void TF_eDocNFeCancelamento::verificarItensLeitor() {
  vExistePedidoItensLeitor = false;
  if (!aberta()) return;
  for (vQ_NFeSelecionada->First(); !vQ_NFeSelecionada->Eof(); vQ_NFeSelecionada->Next())
    if (linha("QTD_ITENS_LEITOR") > 0) {
      vExistePedidoItensLeitor = true;
      break;
    }
}

void TF_eDocNFeCancelamento::contarNFeComLeitor() {
  if (!aberta()) return;
  vQtdNfeSelecComLeitor = 0;
  TQuery& q = *vQ_NFeSelecionada;
  // The walk also empties the reception and the destination in the selection's rows, so answers
  // from an earlier showing do not count as given. FindField lets a selection without these
  // columns through.
  for (q.First(); !q.Eof(); q.Next()) {
    q.Edit();
    for (const char* c : {"ID_RECEPCAO_PRODUTO", "SEQUENCIAL_PEDIDO_DESTINO"})
      if (TField* f = q.FindField(QString::fromLatin1(c))) f->Clear();
    q.Post();
    if (linha("QTD_ITENS_LEITOR") > 0) ++vQtdNfeSelecComLeitor;
  }
  q.First();
}

// Panel and flag are set together because the validators and the confirmation read the flag to
// decide between the grid's rows and the edits.
void TF_eDocNFeCancelamento::mostrarPainelDocumentos(bool v) {
  pnlDocumentosItensLeitor->SetVisible(v);
  vVariosDocumentosComLeitor = v;
}

void TF_eDocNFeCancelamento::configurarMotivoCancelamento() {
  // Decides the panels from three things: whether this is shipping-list billing, whether a
  // reception is required, and how many documents have reader items. With two such documents and a
  // required reception, `unico` is false, so both single panels hide and the grid shows; with one,
  // the grid hides and the edits' panels show.
  vNotaFaturamento = vExigeRecepcaoFisicaDesistencia = vRecepcaoAutomatica = false;
  vVariosDocumentosComLeitor = false;
  if (!aberta()) {
    for (TPanel* p : {pnlMotivoCancelamento, pnlRecepcaoFisica, pnlPedidoDestino}) p->SetVisible(false);
    mostrarPainelDocumentos(false);
    return;
  }
  auto p = AbreNFeCancelamento(QStringLiteral("SELECT EXIGE_RECEPCAO_CANCELAMENTO, REALIZA_RECEPCAO_AUTO FROM TAVRO_VEN.PARAMETROS\n"
                               " WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA"),
                {{"CODIGO_EMPRESA", Variant(linha("CODIGO_EMPRESA"))}});
  vNotaFaturamento = vTabRomaneioVisible;
  // A company without a parameter row counts as not requiring a reception and not making one
  // automatically.
  vExigeRecepcaoFisicaDesistencia = !p->IsEmpty() && p->FieldByName(QStringLiteral("EXIGE_RECEPCAO_CANCELAMENTO"))->AsInteger() == 1;
  vRecepcaoAutomatica = !p->IsEmpty() && p->FieldByName(QStringLiteral("REALIZA_RECEPCAO_AUTO"))->AsInteger() == 1;
  const bool unico = vExistePedidoItensLeitor && vQtdNfeSelecComLeitor == 1;
  const bool recepcao = vExigeRecepcaoFisicaDesistencia && unico;
  pnlRecepcaoFisica->SetVisible(recepcao);
  pnlRecepcaoFisica->SetEnabled(recepcao);
  edtRecepcaoFisica->SetEnabled(recepcao);
  spBtnPesquisaRecepFisica->SetEnabled(recepcao);
  pnlPedidoDestino->SetVisible(unico);
  pnlMotivoCancelamento->SetVisible(vExistePedidoItensLeitor);
  mostrarPainelDocumentos(vExigeRecepcaoFisicaDesistencia && vQtdNfeSelecComLeitor > 1);
  // Outside shipping-list billing the choices above are overridden and the reason, reception,
  // destination and documents panels are all hidden.
  if (!vNotaFaturamento) {
    for (TPanel* q : {pnlMotivoCancelamento, pnlRecepcaoFisica, pnlPedidoDestino}) q->SetVisible(false);
    mostrarPainelDocumentos(false);
  }
}

void TF_eDocNFeCancelamento::habilitarControlesMotivo() {
  // Everything starts disabled, and the branch of the chosen reason then enables its own controls,
  // so a switch between reasons leaves none of the other's active.
  for (TWinControl* c : std::initializer_list<TWinControl*>{edtRecepcaoFisica, edtPedidoDestino}) c->SetEnabled(false);
  spBtnPesquisaRecepFisica->SetEnabled(false);
  spBtnPesquisaPedidoDestino->SetEnabled(false);
  if (!vNotaFaturamento || !vExistePedidoItensLeitor) return;
  const bool desistencia = rdbDesistenciaVenda->Checked();
  if (vQtdNfeSelecComLeitor == 1) {
    if (desistencia) {
      // The number typed for the other reason is dropped along with the transfer mark, as
      // carregarDadosCancelamento would ignore it under this reason.
      if (!edtPedidoDestino->Text().isEmpty()) {
        edtPedidoDestino->SetText(QString());
        ckbRealizaTransferencia->SetChecked(false);
      }
      pnlRecepcaoFisica->SetVisible(true);
      edtRecepcaoFisica->SetEnabled(vExigeRecepcaoFisicaDesistencia);
      spBtnPesquisaRecepFisica->SetEnabled(vExigeRecepcaoFisicaDesistencia);
    } else {
      if (!edtRecepcaoFisica->Text().isEmpty()) edtRecepcaoFisica->SetText(QString());
      edtPedidoDestino->SetEnabled(true);
      spBtnPesquisaPedidoDestino->SetEnabled(true);
    }
  } else if (vQtdNfeSelecComLeitor > 1) {
    // New billing needs the grid for its destinations. A withdrawal shows it only when a reception
    // is required or made automatically; in the latter case the reception column can be read but
    // not changed.
    mostrarPainelDocumentos(!desistencia || vExigeRecepcaoFisicaDesistencia || vRecepcaoAutomatica);
    TColumns* cols = cxGrid2->Columns();
    for (int i = 0; i < cols->Count(); ++i) {
      TColumn* c = cols->Items(i);
      if (c->FieldName() == QLatin1String("ID_RECEPCAO_PRODUTO")) {
        c->SetVisible(desistencia);
        c->SetReadOnly(vRecepcaoAutomatica);
        c->SetButtonEnabled(!vRecepcaoAutomatica);
      } else if (c->FieldName() == QLatin1String("SEQUENCIAL_PEDIDO_DESTINO")) {
        c->SetVisible(!desistencia);
      }
    }
  }
}

void TF_eDocNFeCancelamento::exibirControlesTransferencia() {
  const bool novo = rdbNovoFaturamento->Checked();
  // The documents panel decides where the transfer controls are: in the grid's columns when it is
  // visible, in the button and the mark panel when it is not. Under withdrawal both sets are
  // hidden.
  const bool documentos = pnlDocumentosItensLeitor->Visible();
  btnTranferenciaExpedicao->SetVisible(!documentos && novo);
  pnlRealizouTransferencia->SetVisible(!documentos && novo);
  TColumns* cols = cxGrid2->Columns();
  for (int i = 0; i < cols->Count(); ++i)
    if (cols->Items(i)->FieldName() == QLatin1String("FINALIZADA_TRANFERENCIA_PEDIDO") ||
        cols->Items(i)->FieldName() == QLatin1String("BOTAO_TRANFERENCIA_PEDIDO"))
      cols->Items(i)->SetVisible(documentos && novo);
  arrumar();
}

void TF_eDocNFeCancelamento::rdbClick(bool desistencia) {
  // The undo is asked for before the withdrawal's controls are set. If it is refused, the radio
  // goes back to "Novo Faturamento" and the abort stops the change.
  if (desistencia && !desfazerTransferencias()) {
    rdbNovoFaturamento->SetChecked(true);
    Abort();
  }
  habilitarControlesMotivo();
  exibirControlesTransferencia();
}

void TF_eDocNFeCancelamento::validaJustificativa(const QString& justificativa) {
  if (justificativa.size() < 15) {
    MessageDlg(QStringLiteral("A justificativa deve conter mais de 15 caracteres!"), mtError, mbOK);
    Abort();
  }
}

void TF_eDocNFeCancelamento::ValidarRecepcaoFisica() {
  if (!aberta()) return;
  const bool varios = vVariosDocumentosComLeitor;
  // With one document the edit wins when it is filled, and StrToInt raises on a text that is no
  // number; with several, the current row supplies the value. Zero means nothing was informed and
  // passes here: whether a reception is obligatory is decided on confirmation.
  const int recepcao = !varios && !edtRecepcaoFisica->Text().trimmed().isEmpty()
                           ? StrToInt(edtRecepcaoFisica->Text().trimmed())
                           : int(linha("ID_RECEPCAO_PRODUTO"));
  if (recepcao == 0) return;
  // Counting under the search's own condition tests all the requirements at once: a reception of
  // another invoice, of another company or still open gives 0 just the same.
  auto q = AbreNFeCancelamento(QStringLiteral("SELECT COUNT(*) QTDE FROM TAVRO_VEN.RECEPCAO_PRODUTO R\n") + kCondicaoRecepcao +
                                   QStringLiteral("   AND R.ID_RECEPCAO_PRODUTO = :ID_RECEPCAO_PRODUTO"),
                {{"ID_RECEPCAO_PRODUTO", Variant(recepcao)},
                 {"CODIGO_EMPRESA", Variant(linha("CODIGO_EMPRESA"))},
                 {"SEQUENCIAL_NOTA", Variant(linha("SEQUENCIAL_NOTA"))}});
  if (q->FieldByName(QStringLiteral("QTDE"))->AsInteger() > 0) return;
  if (varios)
    Adverte(QStringLiteral("Documento Nº ") + vQ_NFeSelecionada->FieldByName(QStringLiteral("NUMERO_DOCUMENTO"))->AsString() +
            QStringLiteral(", não será possível cancelar a Nota porque a Recepção Física informada não foi Encerrado! Por "
                           "favor, verifique!"));
  Adverte(QStringLiteral("Não é possível cancelar a Nota porque a Recepção Física informada não foi Encerrado! Por favor, "
                         "verifique!"));
}

void TF_eDocNFeCancelamento::ValidaPedidoDestino() {
  if (!aberta()) return;
  const bool varios = vVariosDocumentosComLeitor;
  const int destino = !varios && !edtPedidoDestino->Text().trimmed().isEmpty()
                          ? StrToInt(edtPedidoDestino->Text().trimmed())
                          : int(linha("SEQUENCIAL_PEDIDO_DESTINO"));
  const bool novo = pnlMotivoCancelamento->Visible() && rdbNovoFaturamento->Checked();
  // A finished transfer ends the check here, since the destination then holds the shipment
  // received from the origin and the tests for shipped orders below could refuse it.
  if (novo && ((pnlRealizouTransferencia->Visible() && ckbRealizaTransferencia->Checked()) ||
               (pnlDocumentosItensLeitor->Visible() && linha("FINALIZADA_TRANFERENCIA_PEDIDO") > 0)))
    return;
  if (destino == 0) return;
  // Empties the place that holds the number: the edit when it can be used and is filled, otherwise
  // the current row, which is posted at once so that it is not left in edit when the abort
  // follows.
  auto limpa = [&] {
    if (edtPedidoDestino->Visible() && edtPedidoDestino->CanFocus() && !edtPedidoDestino->Text().isEmpty()) {
      edtPedidoDestino->SetText(QString());
      ckbRealizaTransferencia->SetChecked(false);
    } else if (TField* f = vQ_NFeSelecionada->FindField(QStringLiteral("SEQUENCIAL_PEDIDO_DESTINO")); f && !f->IsNull()) {
      vQ_NFeSelecionada->Edit();
      f->Clear();
      vQ_NFeSelecionada->Post();
    }
  };
  QString link;
  auto p = AbrePedido(destino, Variant(linha("CODIGO_EMPRESA")), &link);
  auto valor = [&](const char* c) { return p->FieldByName(QString::fromLatin1(c))->AsInteger(); };
  // The query gives its one row even for an unknown order, so absence shows as TOTAL 0. This
  // refusal and the two about similar and composed items leave the number in place; the two about
  // shipping clear it.
  if (valor("TOTAL") == 0)
    Adverte(QStringLiteral("Não é possível cancelar a Nota porque o Pedido informado não é valido, não possui Romaneio ou não "
                           "está na situação de Aprovado! Por favor, verifique!"));
  if (valor("EXPEDIDO") == 1 && valor("EXPEDIDO_PEDIDO") > 0) {
    MessageDlg(QStringLiteral("Não é possível cancelar a Nota porque o Pedido informado possui Romaneio Expedido! Por favor, "
                              "verifique!"),
               mtWarning, mbOK);
    limpa();
    Abort();
  }
  // Same mark on the shipping list, but the lots are this order's own: with EXPEDIDO 1,
  // EXPEDIDO_PEDIDO 0 and EXPEDIDO_PEDIDO_ATUAL 4 the test above passes and this one stops.
  if (valor("EXPEDIDO") == 1 && valor("EXPEDIDO_PEDIDO_ATUAL") > 0) {
    MessageDlg(QStringLiteral("Não é possível cancelar a Nota porque o Pedido informado possui expedição! Por favor, verifique!"),
               mtWarning, mbOK);
    limpa();
    Abort();
  }
  // `link` sends this query to the database where the order was found; read elsewhere, the order's
  // items could be missing and the count would be 0 for the wrong reason. One item that is listed
  // as a product or as a substituted one is enough to refuse.
  auto similares = AbreNFeCancelamento(QStringLiteral("SELECT COUNT(*) QTDE FROM TAVRO_VEN.ITEM_PEDIDO%1 I\n"
                                       " WHERE I.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO\n"
                                       "   AND EXISTS (SELECT 1 FROM TAVRO_VEN.GRUPO_PRODUTO%1 G\n"
                                       "                WHERE G.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO\n"
                                       "                   OR G.PRODUTO_SUBSTITUIDO = I.SEQUENCIAL_PRODUTO)")
                            .arg(link),
                        {{"SEQUENCIAL_PEDIDO", Variant(destino)}});
  if (similares->FieldByName(QStringLiteral("QTDE"))->AsInteger() > 0)
    Adverte(QStringLiteral("O Pedido de Destino informado possui itens de Composição ou Similares e será obrigado a fazer a "
                           "transferência de produtos Expedidos manualmente! "));
  auto composicao = AbreNFeCancelamento(QStringLiteral("SELECT NVL(P.ROMANEIO_COMPOSICAO, 0) ROMANEIO_COMPOSICAO,\n"
                                        "       NVL(TAVRO_MAT.COMPOSICAO_VIRTUAL%1(P.CODIGO_MATERIAL), 0) COMPOSICAO_VIRTUAL\n"
                                        "  FROM TAVRO_VEN.ITEM_PEDIDO%1 I, TAVRO_VEN.PRODUTO%1 P\n"
                                        " WHERE P.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO\n"
                                        "   AND I.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO\n"
                                        " ORDER BY I.SEQUENCIAL_ITEM_PEDIDO")
                             .arg(link),
                         {{"SEQUENCIAL_PEDIDO", Variant(destino)}});
  if (!composicao->IsEmpty() && (composicao->FieldByName(QStringLiteral("ROMANEIO_COMPOSICAO"))->AsInteger() == 1 ||
                                 composicao->FieldByName(QStringLiteral("COMPOSICAO_VIRTUAL"))->AsInteger() == 1))
    Adverte(QStringLiteral("O Pedido de Destino informado possui itens de Composição ou Similares e será obrigado a fazer a "
                           "transferência de produtos Expedidos manualmente!"));
}

// Answers false instead of aborting, so that edtPedidoDestinoExit can fall back to the former
// order. The shipped test runs only for a changed destination: one already transferred to has lots
// from the transfer itself. Unlike ValidaPedidoDestino it looks at the order's own lots without
// asking for the list's mark.
bool TF_eDocNFeCancelamento::ValidaPedido(double vOldDestino, double vDestino, double vOrigem) {
  if (vOrigem == vDestino) {
    MessageDlg(QStringLiteral("O Pedido de Destino informado não pode ser o mesmo que o Pedido Origem! "), mtWarning, mbOK);
    return false;
  }
  if (vDestino != vOldDestino) {
    auto p = AbrePedido(int(vDestino), Variant(linha("CODIGO_EMPRESA")), nullptr);
    if (p->FieldByName(QStringLiteral("EXPEDIDO_PEDIDO_ATUAL"))->AsInteger() > 0) {
      MessageDlg(QStringLiteral("Não é possível cancelar a Nota porque o Pedido informado já esta expedido! Por favor, verifique!"),
                 mtWarning, mbOK);
      return false;
    }
  }
  return true;
}

void TF_eDocNFeCancelamento::edtPedidoDestinoExit() {
  ValidaPedidoDestino();
  newPedido = NumeroNFeCancelamento(edtPedidoDestino->Text());
  if (newPedido > 0 && !ValidaPedido(oldPedido, newPedido, linha("SEQUENCIAL_PEDIDO"))) newPedido = oldPedido;
  // If 500 was transferred and 600 is typed, the transfer to 500 has to be undone first; on
  // refusal the edit shows 500 again. The undo works on vPedidoDestino, set when the transfer was
  // started, not on the text just typed.
  if (oldPedido > 0 && oldPedido != newPedido && !desfazerTransferencias()) {
    edtPedidoDestino->SetText(QString::number(qint64(oldPedido)));
    newPedido = oldPedido;
  }
  oldPedido = newPedido;
}

void TF_eDocNFeCancelamento::btnTranferenciaExpedicaoClick() {
  // Copies the edit into vPedidoDestino first, which under the withdrawal reason or with an empty
  // edit becomes 0 and skips the transfer.
  carregarDadosCancelamento();
  if (vPedidoDestino > 0 && aberta()) {
    auto f = NovaTransferencia(this);
    f->SetarPedidoOrigemDestino(linha("SEQUENCIAL_PEDIDO"), vPedidoDestino);
    ckbRealizaTransferencia->SetChecked(f->vFinalizadaTransferencia());
    oldPedido = vPedidoDestino;
  }
  if (ckbRealizaTransferencia->Checked())
    MessageDlg(QStringLiteral("Transferência Concluída"), mtInformation, mbOK);
  else
    MessageDlg(QStringLiteral("Não é possível prosseguir com o Cancelamento porque restaram itens da expedição pra serem "
                              "transferidos para o Pedido de Destino! Por favor, clique novamente em \"Transferência "
                              "Expedição\""),
               mtWarning, mbOK);
}

// The grid's counterpart of the transfer button: the destination comes from the current row, and
// the result is stored there as 1 or 0, where the confirmation and the destination's checks read
// it.
void TF_eDocNFeCancelamento::transferirLinha() {
  if (!aberta()) return;
  vPedidoDestino = rdbNovoFaturamento->Checked() ? int(linha("SEQUENCIAL_PEDIDO_DESTINO")) : 0;
  if (vPedidoDestino <= 0) return;
  auto f = NovaTransferencia(this);
  f->SetarPedidoOrigemDestino(linha("SEQUENCIAL_PEDIDO"), vPedidoDestino);
  const bool feita = f->vFinalizadaTransferencia();
  if (feita) MessageDlg(QStringLiteral("Transferência Concluída"), mtInformation, mbOK);
  vQ_NFeSelecionada->Edit();
  vQ_NFeSelecionada->FieldByName(QStringLiteral("FINALIZADA_TRANFERENCIA_PEDIDO"))->SetValue(Variant(feita ? 1 : 0));
  vQ_NFeSelecionada->Post();
}

bool TF_eDocNFeCancelamento::desfazerTransferencias() {
  // True means the caller may go on, also where there is nothing to undo: outside shipping-list
  // billing, without an open query, or after confirmation, when the transfers must stand.
  if (!vNotaFaturamento || !aberta() || vConfirma) return true;
  if (edtPedidoDestino->CanFocus() && vPedidoDestino > 0) {
    auto f = NovaTransferencia(this);
    return f->DesfazerTransferenciaPedidoOrigemDestino(linha("SEQUENCIAL_PEDIDO"), vPedidoDestino);
  }
  if (!pnlDocumentosItensLeitor->Visible()) return true;
  auto f = NovaTransferencia(this);
  bool todos = true;
  TQuery& q = *vQ_NFeSelecionada;
  for (q.First(); !q.Eof(); q.Next()) {
    vPedidoDestino = rdbNovoFaturamento->Checked() ? int(linha("SEQUENCIAL_PEDIDO_DESTINO")) : 0;
    // After the first refusal the loop only walks on to the end, so rows already undone stay at 0
    // and the rest keep their mark.
    if (!todos || vPedidoDestino <= 0) continue;
    if (f->DesfazerTransferenciaPedidoOrigemDestino(linha("SEQUENCIAL_PEDIDO"), vPedidoDestino)) {
      q.Edit();
      q.FieldByName(QStringLiteral("FINALIZADA_TRANFERENCIA_PEDIDO"))->SetValue(Variant(0));
      q.Post();
    } else {
      todos = false;
    }
  }
  return todos;
}

// Undoes one pair given by the caller, without touching vPedidoDestino or the row's mark;
// teclaNaGrade clears the mark itself. A missing origin or destination counts as done.
bool TF_eDocNFeCancelamento::desfazerTransferenciaPedido(double AOrigem, double ADestino) {
  if (!vNotaFaturamento || !aberta() || vConfirma || AOrigem <= 0 || ADestino <= 0) return true;
  return NovaTransferencia(this)->DesfazerTransferenciaPedidoOrigemDestino(AOrigem, ADestino);
}

bool TF_eDocNFeCancelamento::validarTransferenciaConcluida() {
  bool ok = true;
  try {
    // The mark panel shows only under new billing without the grid, so a withdrawal falls through
    // both branches and passes. In the grid a single row whose mark is not 1 ends the loop with
    // false.
    if (pnlRealizouTransferencia->Visible() && vNotaFaturamento) {
      ok = ckbRealizaTransferencia->Checked();
    } else if (pnlDocumentosItensLeitor->Visible() && rdbNovoFaturamento->Checked() && aberta()) {
      TQuery& q = *vQ_NFeSelecionada;
      for (q.First(); ok && !q.Eof(); q.Next())
        ok = linha("FINALIZADA_TRANFERENCIA_PEDIDO") == 1;
    }
  } catch (const EAbort&) {
    throw;
  } catch (const Exception&) {
    ok = false;
  }
  if (!ok)
    MessageDlg(QStringLiteral("ATENÇÃO!\rNão é possível prosseguir com o Cancelamento porque restaram itens da expedição pra "
                              "serem transferidos para o Pedido de Destino! Por favor, clique novamente em \"Transferência "
                              "Expedição."),
               mtWarning, mbOK);
  return ok;
}

// The number of the reason not chosen becomes 0, so the caller does not see both. Only the edits
// are read; with several documents the numbers stay in the rows of the selection.
void TF_eDocNFeCancelamento::carregarDadosCancelamento() {
  const bool desistencia = rdbDesistenciaVenda->Checked();
  vMotivoCancelamento = desistencia ? QStringLiteral("D") : QStringLiteral("N");
  vRecepcaoFisica = desistencia ? NumeroNFeCancelamento(edtRecepcaoFisica->Text()) : 0;
  vPedidoDestino = desistencia ? 0 : NumeroNFeCancelamento(edtPedidoDestino->Text());
}

void TF_eDocNFeCancelamento::informar(bool) {
  if (pProcedure_) pProcedure_(this);
}

void TF_eDocNFeCancelamento::SpeedButton3Click(TObject*) {
  // Nothing is told to the caller until the checks have passed; each refusal aborts or returns
  // with the form still open.
  validaJustificativa(MemoJustificativaCancelamento->Text());
  if (vNotaFaturamento) {
    if (!rdbDesistenciaVenda->Checked() && !rdbNovoFaturamento->Checked())
      Adverte(QStringLiteral("ATENÇÃO! Informe o Motivo do Cancelamento. Por favor verifique!"));
    const bool desistencia = rdbDesistenciaVenda->Checked();
    if (vVariosDocumentosComLeitor && aberta()) {
      TQuery& q = *vQ_NFeSelecionada;
      for (q.First(); !q.Eof(); q.Next()) {
        const QString doc = q.FieldByName(QStringLiteral("NUMERO_DOCUMENTO"))->AsString();
        if (desistencia && vExigeRecepcaoFisicaDesistencia && q.FieldByName(QStringLiteral("ID_RECEPCAO_PRODUTO"))->IsNull())
          Adverte(QStringLiteral("ATENÇÃO!\rPara o motivo \"Desistência da Venda\" é obrigatório informar uma Recepção Física "
                                 "encerrada para Documento Nº ") +
                  doc + QStringLiteral(",\r e a mesma se encontra sem preenchimento! Por favor, verifique!"));
        if (!desistencia && q.FieldByName(QStringLiteral("SEQUENCIAL_PEDIDO_DESTINO"))->IsNull())
          Adverte(QStringLiteral("ATENÇÃO!\rPara o motivo \"Novo Faturamento\" é obrigatório informar um Pedido de Destino para "
                                 "Documento Nº ") +
                  doc + QStringLiteral(",\r e o mesmo se encontra sem preenchimento! Por favor, verifique!"));
      }
    } else if (vQtdNfeSelecComLeitor == 1) {
      if (desistencia && vExistePedidoItensLeitor && vExigeRecepcaoFisicaDesistencia &&
          edtRecepcaoFisica->Text().trimmed().isEmpty()) {
        MessageDlg(QStringLiteral("ATENÇÃO! Para o motivo \"Desistência da Venda\" é obrigatório informar uma Recepção Física "
                                  "encerrada e a mesma se encontra sem preenchimento! Por favor, verifique!"),
                   mtWarning, mbOK);
        if (edtRecepcaoFisica->CanFocus()) edtRecepcaoFisica->SetFocus();
        Abort();
      }
      if (!desistencia && edtPedidoDestino->Text().trimmed().isEmpty()) {
        MessageDlg(QStringLiteral("ATENÇÃO! Para o motivo \"Novo Faturamento\" é obrigatório informar uma Pedido de Destino e o "
                                  "mesmo se encontra sem preenchimento! Por favor, verifique!"),
                   mtWarning, mbOK);
        if (edtPedidoDestino->CanFocus()) edtPedidoDestino->SetFocus();
        Abort();
      }
    }
    if (!validarTransferenciaConcluida()) return;
  }
  // The filter goes before the callback, so the caller works on the whole selection and not just
  // the documents with reader items.
  removerFiltro();
  if (vQ_ParametrosVendas && vQ_ParametrosVendas->Active() && !vQ_ParametrosVendas->IsEmpty() &&
      vQ_ParametrosVendas->FieldByName(QStringLiteral("UTILIZA_NFE"))->AsInteger() == 1)
    imprime = 0;
  carregarDadosCancelamento();
  vReimprime = imprime;
  vCancelar = true;
  informar(true);
  // Set before Close, whose query would otherwise undo the transfers just relied on, and after the
  // callback, so that if the callback raises, closing still asks for the undo.
  vConfirma = true;
  Close();
}

void TF_eDocNFeCancelamento::B_SairClick(TObject* Sender) { TF_Single_Form5::B_SairClick(Sender); }
