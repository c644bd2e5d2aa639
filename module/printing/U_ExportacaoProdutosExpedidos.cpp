/*
 * Moves box lines between an origin and a destination sales order, from a form with one panel per
 * order. Leaving an order edit finds where the order lives and keeps that as its link; leaving an
 * item edit picks the item and opens that side's box list. TransfereCaixas then carries boxes
 * either way in one transaction and reopens both lists. A call through the registered interface
 * sets both orders first, and what follows depends on the origin: plain orders move at once on
 * show, composite or similar ones wait for the user. The undo drives the same handlers without
 * showing the form.
 */
#include "module/printing/U_ExportacaoProdutosExpedidos.h"

#include <map>
#include <memory>
#include <set>
#include <vector>

#include "module/edoc_control/U_eDocNFeCancelamento.h"
#include "module/framework/NumEdit.h"
#include "module/framework/U_PesquisaGlobal2.h"
#include "module/framework/U_TAVRO.h"
#include "module/printing/U_ExportacaoProdutosExpedidos_p.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"

// TTransferencia points this at the form it makes and clears it again; code using the global has
// to allow for null outside that span.
TF_ExportacaoProdutosExpedidos* F_ExportacaoProdutosExpedidos = nullptr;

using namespace expedicao;

namespace {

// Values of the two link fields. An empty link means the order has not been found, and AbreLista
// opens no list for it.
const QString kLocal = QStringLiteral("LOCAL"), kRemoto = QStringLiteral("REMOTO");

// An error box, then the silent stop of the action.
[[noreturn]] void RecusaExportacaoProdutosExpedidos(const QString& texto) {
  MessageDlg(texto, mtError, mbOK);
  // Abort raises EAbort, so callers need no return after a refusal, and guards already on their
  // stack, such as Devolve in TransfereCaixas, still run.
  Abort();
}

// Hands back the query already open on its first row, or at Eof when nothing matched. The caller
// owns it, and the cursor closes with it.
std::unique_ptr<TQuery> ConsultaExportacaoProdutosExpedidos(const QString& sql, std::initializer_list<std::pair<const char*, Variant>> params) {
  auto q = std::make_unique<TQuery>();
  q->SetDatabaseName(QStringLiteral("Data_Base"));
  q->SQL().SetText(sql);
  for (const auto& [nome, valor] : params) q->ParamByName(QString::fromLatin1(nome)).SetValue(valor);
  q->Open();
  return q;
}

void ExecutaExportacaoProdutosExpedidos(const QString& sql, std::initializer_list<std::pair<const char*, Variant>> params) {
  TQuery q;
  q.SetDatabaseName(QStringLiteral("Data_Base"));
  q.SQL().SetText(sql);
  for (const auto& [nome, valor] : params) q.ParamByName(QString::fromLatin1(nome)).SetValue(valor);
  q.ExecSQL();
}

// For statements run many times with different binds: the caller keeps the query alive, sets the
// parameters before each run, and saves setting the text again for every box.
void Prepara(TQuery& q, const QString& sql) {
  q.SetDatabaseName(QStringLiteral("Data_Base"));
  q.SQL().SetText(sql);
  q.Prepare();
}

// The numeric edits and form fields hold doubles, while the orders and items are bound as whole
// numbers. The cast cuts any fraction off: 1234.0 is bound as 1234.
Variant InteiroExportacaoProdutosExpedidos(double v) { return Variant(static_cast<int64_t>(v)); }

// The rows of an IN-list key, to be put back as they were.
struct ClausulaGuardada {
  // Each entry of linhas holds NUMERO, DATA and CARACTER in the order of the constructor's select;
  // Devolve reads them back by index 0, 1 and 2, so both statements must change together.
  int chave;
  std::vector<std::vector<Variant>> linhas;
  explicit ClausulaGuardada(int c) : chave(c) {
    auto q = ConsultaExportacaoProdutosExpedidos(QStringLiteral("SELECT NUMERO, DATA, CARACTER FROM TAVRO.CLAUSULA_IN WHERE CHAVE = :CHAVE"),
                      {{"CHAVE", Variant(c)}});
    for (; !q->Eof(); q->Next())
      linhas.push_back({q->Fields()[0]->Value(), q->Fields()[1]->Value(), q->Fields()[2]->Value()});
  }
  // Clears the key before inserting, so rows written under it in the meantime vanish and calling
  // this twice does not double the saved ones.
  void Devolve() const {
    LimpaClausulaIn(chave);
    for (const auto& l : linhas)
      ExecutaExportacaoProdutosExpedidos(QStringLiteral("INSERT INTO TAVRO.CLAUSULA_IN (CHAVE, NUMERO, DATA, CARACTER) VALUES (:CHAVE, :NUMERO, :DATA, :CARACTER)"),
              {{"CHAVE", Variant(chave)}, {"NUMERO", l[0]}, {"DATA", l[1]}, {"CARACTER", l[2]}});
  }
};

// The form behind the cancellation dialogs' interface: made into the global, released after use.
class TTransferencia : public ITransferenciaExpedicao {
public:
  // The global is set only once the form's constructor has finished, so code run from that
  // constructor cannot reach the form through it.
  explicit TTransferencia(TComponent* dono) : form_(new TF_ExportacaoProdutosExpedidos(dono)) {
    F_ExportacaoProdutosExpedidos = form_;
  }
  ~TTransferencia() override {
    // Clears the global only while it still points at this form. If another instance has replaced
    // it since, that one stays reachable.
    if (F_ExportacaoProdutosExpedidos == form_) F_ExportacaoProdutosExpedidos = nullptr;
    delete form_;
  }
  void SetarPedidoOrigemDestino(double AOrigem, double ADestino) override { form_->SetarPedidoOrigemDestino(AOrigem, ADestino); }
  bool DesfazerTransferenciaPedidoOrigemDestino(double AOrigem, double ADestino) override {
    return form_->DesfazerTransferenciaPedidoOrigemDestino(AOrigem, ADestino);
  }
  bool vFinalizadaTransferencia() const override { return form_->vFinalizadaTransferencia; }

private:
  TF_ExportacaoProdutosExpedidos* form_;
};

// The comma expression runs the registration while the program's static objects are initialised,
// then yields true. The dialogs thus get a factory and never name the form's class.
const bool kRegistradoExportacaoProdutosExpedidos = (RegistrarTransferenciaExpedicao([](TComponent* dono) -> std::unique_ptr<ITransferenciaExpedicao> {
                            return std::make_unique<TTransferencia>(dono);
                          }),
                          true);

}  // namespace

TF_ExportacaoProdutosExpedidos::TF_ExportacaoProdutosExpedidos(TComponent* AOwner) : TF_Single_Form(AOwner) {
  (void)kRegistradoExportacaoProdutosExpedidos;
  // The controls are built before DoCreate, so that creation handlers find them. FormClose is not
  // an override in this class and would not run on closing without the OnClose hook.
  SetName(QStringLiteral("F_ExportacaoProdutosExpedidos"));
  montar();
  OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
  DoCreate();
}

TF_ExportacaoProdutosExpedidos::~TF_ExportacaoProdutosExpedidos() {
  // The grids let go of their sources before these go.
  grdOrigem->SetDataSource(nullptr);
  // The sources and queries are made without an owner, so they are deleted by hand, from the
  // outside in: grid link, source, query. That way nothing is left pointing at a deleted object.
  grdDestino->SetDataSource(nullptr);
  delete DS_Origem;
  delete DS_Destino;
  delete Q_Origem;
  delete Q_Destino;
}

void TF_ExportacaoProdutosExpedidos::montar() {
  SetCaption(QStringLiteral("Exportação de Produtos Expedidos"));
  SetBounds(0, 0, 1230, 560);
  SetPosition(poScreenCenter);
  // Queries and sources must exist before montarLado, which ties the grids to them.
  Q_Origem = new TQuery();
  Q_Destino = new TQuery();
  DS_Origem = new TDataSource();
  DS_Destino = new TDataSource();
  for (TQuery* q : {Q_Origem, Q_Destino}) {
    q->SetDatabaseName(QStringLiteral("Data_Base"));
    // montarLado later replaces this AfterOpen with one that also formats the weight and then
    // makes the same button update. AfterScroll and AfterClose stay as set here.
    q->AfterOpen = [this](TDataSet*) { AtualizaBotoesTransferencia(); };
    q->AfterScroll = [this](TDataSet*) { AtualizaBotoesTransferencia(); };
    q->AfterClose = [this](TDataSet*) { AtualizaBotoesTransferencia(); };
  }
  DS_Origem->SetDataSet(Q_Origem);
  DS_Destino->SetDataSet(Q_Destino);
  montarLado(true);
  montarLado(false);

  pnlBotoes = new TPanel(this);
  pnlBotoes->SetName(QStringLiteral("pnlBotoes"));
  pnlBotoes->SetParent(this);
  pnlBotoes->SetBounds(588, 40, 52, 500);
  pnlBotoes->SetBevelOuter(bvNone);
  pnlBotoes->SetCaption(QString());
  // Builds one transfer button in the middle panel. The click action is captured by value because
  // the handler outlives this function.
  auto botao = [this](const char* nome, const char* texto, int topo, std::function<void()> clique) {
    auto* b = new TButton(this);
    b->SetName(QString::fromLatin1(nome));
    b->SetParent(pnlBotoes);
    b->SetCaption(QString::fromLatin1(texto));
    b->SetBounds(4, topo, 44, 30);
    b->OnClick = [clique](TObject*) { clique(); };
    return b;
  };
  const QString pergunta =
      QStringLiteral("Deseja transferir as caixas selecionadas e atualizar as quantidades dos itens de pedido origem/destino ?");
  // Only the two buttons for selected boxes ask first. The "all" buttons do not, which lets
  // FormShow and the undo call Click on them without stopping at a question.
  auto confirma = [pergunta] {
    return Application->MessageBox(pergunta, QStringLiteral(".:: Confirmação ::."), MB_YESNO | MB_ICONQUESTION) == IDYES;
  };
  btnOrigemDestino = botao("btnOrigemDestino", ">", 180, [this, confirma] {
    if (confirma()) TransfereCaixas(true, false);
  });
  btnOrigemDestinoTodos = botao("btnOrigemDestinoTodos", ">>", 220, [this] { TransfereCaixas(true, true); });
  btnDestinoOrigem = botao("btnDestinoOrigem", "<", 280, [this, confirma] {
    if (confirma()) TransfereCaixas(false, false);
  });
  btnDestinoOrigemTodos = botao("btnDestinoOrigemTodos", "<<", 320, [this] { TransfereCaixas(false, true); });
}

// Builds one side of the form; origem picks names, position, query and the members filled at the
// end. The small builder lambdas capture by reference because they run only here, while the event
// handlers copy what they need, as these locals are gone when an event fires.
void TF_ExportacaoProdutosExpedidos::montarLado(bool origem) {
  auto* p = new TPanel(this);
  p->SetName(origem ? QStringLiteral("pnlPedidoOrigem") : QStringLiteral("pnlPedidoDestino"));
  p->SetParent(this);
  p->SetBounds(origem ? 4 : 644, 40, 580, 500);
  p->SetBevelOuter(bvNone);
  p->SetCaption(QString());
  (origem ? pnlPedidoOrigem : pnlPedidoDestino) = p;
  auto rotulo = [&](const QString& texto, int x, int y, int largura) {
    auto* l = new TLabel(this);
    l->SetParent(p);
    l->SetCaption(texto);
    l->SetBounds(x, y, largura, 16);
    return l;
  };
  auto edita = [&](const char* nome, int y) {
    auto* e = new TNumEdit(this);
    e->SetName(QString::fromLatin1(nome));
    e->SetParent(p);
    e->SetDecimals(0);
    e->SetShowSeparator(false);
    e->SetBounds(110, y, 100, 22);
    return e;
  };
  auto busca = [&](const char* nome, int y, bool pedido) {
    auto* b = new TSpeedButton(this);
    b->SetName(QString::fromLatin1(nome));
    b->SetParent(p);
    b->SetBounds(214, y - 1, 24, 24);
    b->SetSearchGlyph();
    // One handler serves the four search buttons: origem gives the side, pedido tells an order
    // search from a product search.
    b->OnClick = [this, origem, pedido](TObject*) { Pesquisa(origem, pedido); };
    return b;
  };
  rotulo(origem ? QStringLiteral("Pedido Origem") : QStringLiteral("Pedido Destino"), 4, 8, 104);
  rotulo(QStringLiteral("Produto"), 4, 36, 104);
  TNumEdit* pedido = edita(origem ? "edtPedidoOrigem" : "edtPedidoDestino", 4);
  TNumEdit* item = edita(origem ? "edtItemOrigem" : "edtItemDestino", 32);
  TSpeedButton* buscaPedido = busca(origem ? "btnPesquisaPedidoOrigem" : "btnPesquisaPedidoDestino", 4, true);
  TSpeedButton* buscaItem = busca(origem ? "btnPesquisaItemOrigem" : "btnPesquisaItemDestino", 32, false);
  TLabel* cliente = rotulo(QStringLiteral("-"), 244, 8, 332);
  TLabel* produto = rotulo(QString(), 244, 36, 332);
  pedido->OnExit = [this, origem](TObject*) { origem ? edtPedidoOrigemExit() : edtPedidoDestinoExit(); };
  item->OnExit = [this, origem](TObject*) { origem ? edtItemOrigemExit() : edtItemDestinoExit(); };
  // F3 opens the edit's search.
  for (const auto& par : {std::pair{pedido, buscaPedido}, std::pair{item, buscaItem}}) {
    TSpeedButton* b = par.second;
    // Setting Key to 0 keeps the edit from handling F3 as well. A disabled search button makes F3
    // do nothing, so locking the button locks the shortcut too.
    par.first->OnKeyDown = [b](TObject*, Word& Key, TShiftState) {
      if (Key != VK_F3) return;
      Key = 0;
      if (b->Enabled()) b->Click();
    };
  }

  auto* g = new TDBGrid(this);
  g->SetName(origem ? QStringLiteral("grdOrigem") : QStringLiteral("grdDestino"));
  g->SetParent(p);
  g->SetBounds(4, 62, 572, 434);
  g->SetDataSource(origem ? DS_Origem : DS_Destino);
  g->SetReadOnly(true);
  // TransfereCaixas works from the grid's SelectedRows, so multiple selection has to stay on.
  // Whole rows are selected because a box is one row.
  g->SetOptions((g->Options() & ~dgEditing) | dgMultiSelect | dgRowSelect);
  // The fields named here must be in the result of SqlLista. TransfereCaixas also reads
  // PRODUTO_EXPEDIDO and SEQUENCIAL_ITEM_PEDIDO from the same result, though they have no column.
  const struct {
    const char* campo;
    const char* titulo;
    int largura;
  } kColunas[] = {{"NUMERO_CAIXA", "Número Caixa", 90}, {"PRODUTO", "Produto", 144}, {"DATA_PRODUCAO", "Data Produção", 92},
                  {"PESO", "Peso", 60},                  {"QUANTIDADE", "Qtde", 40},  {"CODIGO_SIF", "SIF", 40},
                  {"ID_ITEM_PEDIDO_LOTE", "Seq Item Lote", 86}};
  for (const auto& c : kColunas) {
    TColumn* col = g->Columns()->Add();
    col->SetFieldName(QString::fromLatin1(c.campo));
    // Titles carry accents, as in "Número Caixa", and are read as UTF-8; the field names are plain
    // ASCII, for which Latin-1 is enough.
    col->Title()->SetCaption(QString::fromUtf8(c.titulo));
    col->SetWidth(c.largura);
    col->SetReadOnly(true);
  }
  TQuery* q = origem ? Q_Origem : Q_Destino;
  // AbreLista sets the statement anew each time, so the display format is put on the field after
  // every open. FindField lets a result without PESO pass.
  q->AfterOpen = [this, q](TDataSet*) {
    if (TField* f = q->FindField(QStringLiteral("PESO"))) f->SetDisplayFormat(QStringLiteral("##,###,##0.0"));
    AtualizaBotoesTransferencia();
  };
  if (origem) {
    edtPedidoOrigem = pedido, edtItemOrigem = item, btnPesquisaPedidoOrigem = buscaPedido, btnPesquisaItemOrigem = buscaItem;
    lblClienteOrigem = cliente, lblItemOrigem = produto, grdOrigem = g;
  } else {
    edtPedidoDestino = pedido, edtItemDestino = item, btnPesquisaPedidoDestino = buscaPedido, btnPesquisaItemDestino = buscaItem;
    lblClienteDestino = cliente, lblItemDestino = produto, grdDestino = g;
  }
}

void TF_ExportacaoProdutosExpedidos::FormCreate(TObject* Sender) {
  TF_Single_Form::FormCreate(Sender);
  vFinalizadaTransferencia = false;
  nTodos = 0;
  vSimilarComposicao = false;
}

// ---------------------------------------------------------------- the two public operations

void TF_ExportacaoProdutosExpedidos::SetarPedidoOrigemDestino(double AOrigem, double ADestino) {
  if (AOrigem == 0 || ADestino == 0) return;
  vSimilarComposicao = false;
  edtPedidoOrigem->SetValue(AOrigem);
  edtPedidoDestino->SetValue(ADestino);
  // Product code 0 stands for all products of the order, so both sides start with their whole
  // list.
  edtItemOrigem->SetValue(0);
  edtItemDestino->SetValue(0);
  // Decides how the form will behave: false lets FormShow move everything by itself, true leaves
  // the moves to the user. No message is wanted here, hence the null pointer.
  vSimilarComposicao = ComSimilarComposicao(AOrigem, false, nullptr);
  // During an undo the caller runs the steps of FormShow itself, so the form stays hidden.
  if (!vDesfazerTransferenciaPedido) ShowModal();
}

bool TF_ExportacaoProdutosExpedidos::DesfazerTransferenciaPedidoOrigemDestino(double AOrigem, double ADestino) {
  if (AOrigem == 0 || ADestino == 0) return true;
  // While this flag is set, SetarPedidoOrigemDestino does not show the form, FormShow stops before
  // its automatic move, and TransfereCaixas returns quietly when there is nothing to move. Fim
  // resets it on every way out, exceptions included; a flag left on would keep the form from being
  // shown next time.
  vDesfazerTransferenciaPedido = true;
  struct Fim {
    bool& v;
    ~Fim() { v = false; }
  } fim{vDesfazerTransferenciaPedido};
  SetarPedidoOrigemDestino(AOrigem, ADestino);
  for (TNumEdit* e : {edtPedidoOrigem, edtPedidoDestino, edtItemOrigem, edtItemDestino}) e->SetEnabled(true);
  edtPedidoOrigem->SetValue(AOrigem);
  edtPedidoDestino->SetValue(ADestino);
  edtItemOrigem->SetValue(0);
  edtItemDestino->SetValue(0);
  // Called directly because the form is not shown: it looks up both orders and sets their links,
  // without which AbreLista would open nothing.
  FormShow(this);
  // An origin with composite or similar products is not moved back here. The undo only checks that
  // no box is left on the destination: a count of 3 refuses, 0 lets it go on.
  if (vSimilarComposicao) {
    auto q = ConsultaExportacaoProdutosExpedidos(SqlCaixasPedido(), {{"SEQUENCIAL_PEDIDO", InteiroExportacaoProdutosExpedidos(ADestino)}});
    if (q->FieldByName(QStringLiteral("QTDE"))->AsInteger() > 0) {
      MessageDlg(QStringLiteral("Não é possível prosseguir com o Cancelamento porque restaram itens da expedição pra serem "
                                "transferidos para o Pedido de Destino! Por favor, clique novamente em \"Transferência "
                                "Expedição\" de todos os Pedidos de Destino"),
                 mtError, mbOK);
      return false;
    }
    return true;
  }
  edtItemOrigem->SetEnabled(true);
  edtItemDestino->SetEnabled(true);
  // With both item edits at 0 these exits open the two complete lists and set both chosen items to
  // 0. They must run before the click, since the move reads its boxes from the open destination
  // list.
  edtItemOrigemExit();
  edtItemDestinoExit();
  btnDestinoOrigemTodos->SetEnabled(true);
  // Runs TransfereCaixas(false, true), everything from destination to origin. An empty destination
  // list counts as already undone.
  btnDestinoOrigemTodos->Click();
  return true;
}

// ---------------------------------------------------------------- display and closing

void TF_ExportacaoProdutosExpedidos::FormShow(TObject* Sender) {
  TF_Single_Form::FormShow(Sender);
  for (TButton* b : {btnOrigemDestino, btnOrigemDestinoTodos, btnDestinoOrigem, btnDestinoOrigemTodos}) b->SetEnabled(false);
  if (edtPedidoOrigem->Value() != 0) {
    LocalizaPedido(true);
    edtPedidoOrigem->SetEnabled(false);
  }
  if (edtPedidoDestino->Value() != 0) {
    LocalizaPedido(false);
    edtPedidoDestino->SetEnabled(false);
  }
  // An undo must stop at this point: the steps below would push the origin's boxes towards the
  // destination.
  if (vDesfazerTransferenciaPedido) return;
  // Plain origin: its whole list is opened and the ">>" button clicked, so the move is done by the
  // time the user sees the form. Clicking only on a list with rows avoids the "nothing to
  // transfer" error. The destination list is opened last.
  if (!vSimilarComposicao) {
    edtItemOrigem->SetEnabled(true);
    edtItemOrigemExit();
    btnOrigemDestinoTodos->SetEnabled(true);
    if (Q_Origem->Active() && !Q_Origem->IsEmpty()) btnOrigemDestinoTodos->Click();
    edtItemDestino->SetEnabled(true);
    edtItemDestinoExit();
  }
  // After an automatic move these controls are locked and the form only shows the result; for a
  // composite or similar origin they are opened for item by item work. The two order searches stay
  // off in both cases, as the caller fixed the orders.
  const bool manual = vSimilarComposicao;
  for (TControl* c : std::initializer_list<TControl*>{edtPedidoOrigem, edtPedidoDestino, edtItemOrigem, edtItemDestino,
                                                       pnlPedidoOrigem, pnlPedidoDestino, pnlBotoes, btnDestinoOrigemTodos,
                                                       btnDestinoOrigem, btnOrigemDestinoTodos, btnPesquisaItemOrigem,
                                                       btnPesquisaItemDestino})
    c->SetEnabled(manual);
  btnPesquisaPedidoOrigem->SetEnabled(false);
  btnPesquisaPedidoDestino->SetEnabled(false);
}

// Works out vFinalizadaTransferencia afresh from the database at closing time: the transfer counts
// as finished when the origin has no boxes left to list.
void TF_ExportacaoProdutosExpedidos::FormClose(TObject*, TCloseAction&) {
  vFinalizadaTransferencia = false;
  // The whole list of such an origin cannot be chosen, as EscolheItem refuses code 0 for it, so
  // each product is opened in turn. The loop ends at the first product that still has boxes: with
  // products 10, 20 and 30 and boxes left on 20, product 30 is not looked at and the result is
  // false.
  if (vSimilarComposicao) {
    const bool remoto = link_PedidoOrigem == kRemoto;
    TQuery produtos;
    produtos.SetDatabaseName(QStringLiteral("Data_Base"));
    produtos.SQL().SetText(SqlPesquisaProduto(remoto));
    produtos.ParamByName(QStringLiteral("SEQUENCIAL_PEDIDO")).SetValue(InteiroExportacaoProdutosExpedidos(edtPedidoOrigem->Value()));
    produtos.Open();
    // An order without products gives false, not a finished transfer.
    vFinalizadaTransferencia = !produtos.IsEmpty();
    const double antes = edtItemOrigem->Value();
    for (; !produtos.Eof() && vFinalizadaTransferencia; produtos.Next()) {
      edtItemOrigem->SetValue(StrToFloatDef(produtos.Fields()[0]->AsString(), 0));
      try {
        // Choosing the item reopens Q_Origem for this product, which is what the test after it
        // reads. The abort of a failed choice is caught so that it does not break off the closing.
        edtItemOrigemExit();
      } catch (const EAbort&) {
      }
      vFinalizadaTransferencia = Q_Origem->Active() && Q_Origem->IsEmpty();
    }
    edtItemOrigem->SetValue(antes);
    return;
  }
  // A plain origin is judged on its whole list, whatever item was chosen before. A list that could
  // not be opened is inactive and counts as not finished.
  edtItemOrigem->SetValue(0);
  nSeqItemPedidoOrigem = 0;
  AbreLista(true);
  vFinalizadaTransferencia = Q_Origem->Active() && Q_Origem->IsEmpty();
}

void TF_ExportacaoProdutosExpedidos::AtualizaBotoesTransferencia() {
  // The queries have their handlers before montar creates the buttons, so an event arriving in
  // between finds none to update.
  if (!btnOrigemDestino) return;
  // A direction needs rows on its source side and an open list on the other, which may be empty.
  // Five boxes in the origin and an open, empty destination enable ">" and ">>" only; with the
  // destination closed, all four are off.
  const bool origem = Q_Origem->Active() && !Q_Origem->IsEmpty() && Q_Destino->Active();
  const bool destino = Q_Destino->Active() && !Q_Destino->IsEmpty() && Q_Origem->Active();
  btnOrigemDestino->SetEnabled(origem);
  btnOrigemDestinoTodos->SetEnabled(origem);
  btnDestinoOrigem->SetEnabled(destino);
  btnDestinoOrigemTodos->SetEnabled(destino);
}

// ---------------------------------------------------------------- lookups

bool TF_ExportacaoProdutosExpedidos::LocalizaPedido(bool origem) {
  TNumEdit* edit = origem ? edtPedidoOrigem : edtPedidoDestino;
  TLabel* cliente = origem ? lblClienteOrigem : lblClienteDestino;
  double& antigo = origem ? pedidoOrigemAntigo : pedidoDestinoAntigo;
  QString& link = origem ? link_PedidoOrigem : link_PedidoDestino;
  const double pedido = edit->Value();
  if (pedido == 0) {
    cliente->SetCaption(QStringLiteral("-"));
    return false;
  }
  // Leaving the edit without changing the number costs no query and keeps the open list. The
  // remembered number is updated only after a successful lookup.
  if (pedido == antigo) return true;
  (origem ? Q_Origem : Q_Destino)->Close();
  link.clear();
  // The linked database is asked only when the local query finds nothing, so an order present in
  // both counts as LOCAL. The second argument marks the destination side, whose error text also
  // speaks of cancelled orders.
  auto q = ConsultaExportacaoProdutosExpedidos(SqlCliente(false, !origem), {{"SEQUENCIAL_PEDIDO", InteiroExportacaoProdutosExpedidos(pedido)}});
  if (!q->IsEmpty()) {
    link = kLocal;
  } else {
    q = ConsultaExportacaoProdutosExpedidos(SqlCliente(true, !origem), {{"SEQUENCIAL_PEDIDO", InteiroExportacaoProdutosExpedidos(pedido)}});
    if (!q->IsEmpty()) link = kRemoto;
  }
  if (link.isEmpty()) {
    cliente->SetCaption(QString());
    MessageDlg(origem ? QStringLiteral("Pedido Inexistente ou já Faturado!")
                      : QStringLiteral("Pedido Inexistente, Cancelado ou já Faturado!"),
               mtError, mbOK);
    // The lookup also runs while the form is hidden, as in the undo, where the edit cannot take
    // the focus.
    if (edit->CanFocus()) edit->SetFocus();
    Abort();
  }
  cliente->SetCaption(q->Fields()[0]->AsString());
  antigo = pedido;
  return true;
}

void TF_ExportacaoProdutosExpedidos::edtPedidoOrigemExit() { LocalizaPedido(true); }

void TF_ExportacaoProdutosExpedidos::edtPedidoDestinoExit() {
  LocalizaPedido(false);
  // Zero is left out of the comparison: two empty order edits are not an error.
  if (edtPedidoDestino->Value() != 0 && edtPedidoDestino->Value() == edtPedidoOrigem->Value()) {
    MessageDlg(QStringLiteral("Pedido de Origem e Destino iguais, verifique!"), mtError, mbOK);
    if (edtPedidoDestino->CanFocus()) edtPedidoDestino->SetFocus();
    Abort();
  }
}

// Tells whether the order has to be moved item by item. Composite products are counted first, so
// an order with both kinds gets the composite message. mensagem may be null when only the answer
// matters, and is left untouched when the answer is false.
bool TF_ExportacaoProdutosExpedidos::ComSimilarComposicao(double pedido, bool remoto, QString* mensagem) {
  auto composto = ConsultaExportacaoProdutosExpedidos(SqlComposto(remoto), {{"SEQUENCIAL_PEDIDO", InteiroExportacaoProdutosExpedidos(pedido)}});
  if (composto->FieldByName(QStringLiteral("QTDE"))->AsInteger() > 0) {
    if (mensagem)
      *mensagem = QStringLiteral("O Pedido Origem possui itens com produto composto! É necessário transferir item a item!");
    return true;
  }
  auto similar = ConsultaExportacaoProdutosExpedidos(SqlSimilar(remoto), {{"SEQUENCIAL_PEDIDO", InteiroExportacaoProdutosExpedidos(pedido)}});
  if (similar->FieldByName(QStringLiteral("QTDE"))->AsInteger() > 0) {
    if (mensagem)
      *mensagem = QStringLiteral("O Pedido Origem possui itens com produto similar! É necessário transferir item a item!");
    return true;
  }
  return false;
}

// The side's item by its product code: the list follows where the order was found.
bool TF_ExportacaoProdutosExpedidos::EscolheItem(bool origem) {
  TNumEdit* pedido = origem ? edtPedidoOrigem : edtPedidoDestino;
  TNumEdit* item = origem ? edtItemOrigem : edtItemDestino;
  TLabel* rotulo = origem ? lblItemOrigem : lblItemDestino;
  double& escolhido = origem ? nSeqItemPedidoOrigem : nSeqItemPedidoDestino;
  // A blank edit means no choice and leaves the list alone, whereas a typed 0 means all products.
  if (pedido->Value() == 0 || item->Text().trimmed().isEmpty()) return false;
  const bool remoto = (origem ? link_PedidoOrigem : link_PedidoDestino) == kRemoto;
  const double codigo = item->Value();
  auto q = ConsultaExportacaoProdutosExpedidos(SqlItem(remoto, !origem && !remoto),
                    {{"SEQUENCIAL_PEDIDO", InteiroExportacaoProdutosExpedidos(pedido->Value())}, {"CODIGO_PRODUTO", InteiroExportacaoProdutosExpedidos(codigo)}});
  // Ends in Abort, so nothing after a call to it runs: the chosen item and the open list stay as
  // they were.
  auto falha = [&](const QString& texto) {
    rotulo->SetCaption(QString());
    MessageDlg(texto, mtError, mbOK);
    if (item->CanFocus()) item->SetFocus();
    Abort();
  };
  if (q->IsEmpty()) falha(QStringLiteral("Item Pedido inexistente!"));
  if (codigo != 0) {
    rotulo->SetCaption(q->FieldByName(QStringLiteral("DESCRICAO"))->AsString());
    // The item's own sequence number is kept apart from the product code: TransfereCaixas binds it
    // when it looks for the target item, while AbreLista filters by the code in the edit.
    escolhido = q->FieldByName(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"))->AsFloat();
  } else {
    QString mensagem;
    // Only the origin is tested, so the destination may always be listed whole. The test goes to
    // the database where this order was found.
    if (origem && ComSimilarComposicao(pedido->Value(), remoto, &mensagem)) falha(mensagem);
    rotulo->SetCaption(QStringLiteral("<Todos>"));
    escolhido = 0;
  }
  AbreLista(origem);
  // Moves the user on to the destination order after an origin item is chosen. While the form is
  // hidden the focus is left alone.
  if (origem && Showing() && edtPedidoDestino->CanFocus()) edtPedidoDestino->SetFocus();
  return true;
}

// Reopens one side's list from the current order, link and product code. The list stays closed
// when there is no order or no link, and other methods read that closed state through Active.
void TF_ExportacaoProdutosExpedidos::AbreLista(bool origem) {
  TQuery* q = origem ? Q_Origem : Q_Destino;
  const double pedido = (origem ? edtPedidoOrigem : edtPedidoDestino)->Value();
  const QString& link = origem ? link_PedidoOrigem : link_PedidoDestino;
  q->Close();
  if (pedido == 0 || link.isEmpty()) return;
  // The statement depends on the link, which may have changed since the last open, so the text is
  // set every time.
  q->SQL().SetText(SqlLista(link == kRemoto));
  q->ParamByName(QStringLiteral("SEQUENCIAL_PEDIDO")).SetValue(InteiroExportacaoProdutosExpedidos(pedido));
  q->ParamByName(QStringLiteral("CODIGO_PRODUTO")).SetValue(InteiroExportacaoProdutosExpedidos((origem ? edtItemOrigem : edtItemDestino)->Value()));
  q->Open();
}

void TF_ExportacaoProdutosExpedidos::edtItemOrigemExit() { EscolheItem(true); }
void TF_ExportacaoProdutosExpedidos::edtItemDestinoExit() { EscolheItem(false); }

void TF_ExportacaoProdutosExpedidos::Pesquisa(bool origem, bool pedido) {
  TNumEdit* edit = pedido ? (origem ? edtPedidoOrigem : edtPedidoDestino) : (origem ? edtItemOrigem : edtItemDestino);
  QString sql;
  if (pedido) {
    sql = SqlPesquisaPedido(!origem);
  } else {
    // The search takes plain SQL with no binds, so the number goes into the text. The cast
    // matters: QString::number on a double of 1234567 would give 1.23457e+06.
    const double numero = (origem ? edtPedidoOrigem : edtPedidoDestino)->Value();
    // The order is the form's own number, not typed text: written as a whole number.
    sql = SqlPesquisaProduto((origem ? link_PedidoOrigem : link_PedidoDestino) == kRemoto)
              .replace(QStringLiteral(":SEQUENCIAL_PEDIDO"), QString::number(static_cast<qint64>(numero)));
  }
  const Variant escolhido = F_PesquisaGlobal2->Open(sql, 1, 1, 4, pgWordSearch);
  // A null result means nothing was chosen; the edit and the lists stay as they were.
  if (VarIsNull(escolhido)) return;
  edit->SetValue(StrToFloatDef(VarToStr(escolhido), 0));
  // Setting the value does not count as leaving the edit, so the matching exit is run by hand to
  // look up and list the choice.
  if (pedido) origem ? edtPedidoOrigemExit() : edtPedidoDestinoExit();
  else origem ? edtItemOrigemExit() : edtItemDestinoExit();
}

// ---------------------------------------------------------------- the move

void TF_ExportacaoProdutosExpedidos::TransfereCaixas(bool paraDestino, bool todos) {
  TQuery* fonte = paraDestino ? Q_Origem : Q_Destino;
  TDBGrid* grade = paraDestino ? grdOrigem : grdDestino;
  const double pedidoFonte = (paraDestino ? edtPedidoOrigem : edtPedidoDestino)->Value();
  const double pedidoAlvo = (paraDestino ? edtPedidoDestino : edtPedidoOrigem)->Value();
  // 0 when the target side is on all products; otherwise the one item chosen there.
  const double itemAlvo = paraDestino ? nSeqItemPedidoDestino : nSeqItemPedidoOrigem;
  const bool fonteRemota = (paraDestino ? link_PedidoOrigem : link_PedidoDestino) == kRemoto;
  const bool alvoRemoto = (paraDestino ? link_PedidoDestino : link_PedidoOrigem) == kRemoto;
  nTodos = todos ? (paraDestino ? 1 : 2) : 0;

  // Key 1 is the manager's selection while the dialog is open: it comes back after the move.
  const ClausulaGuardada selecao(1);
  struct Devolve {
    const ClausulaGuardada& c;
    // Runs on every exit, refusals included, and after the commit or rollback in the body.
    // Exceptions are swallowed because one leaving a destructor would end the program. selecao is
    // declared first, so its rows are still there at this point.
    ~Devolve() {
      try {
        c.Devolve();
      } catch (...) {
      }
    }
  } devolve{selecao};
  LimpaClausulaIn(1);
  LimpaClausulaIn(2);
  if (!fonte->Active() || fonte->IsEmpty()) {
    // For an undo, no boxes on the destination means there is nothing to take back, so no error is
    // shown.
    if (vDesfazerTransferenciaPedido) return;
    RecusaExportacaoProdutosExpedidos(QStringLiteral("Nenhum Registro encontrado para transferir !"));
  }
  // When one origin item is chosen, its counterpart on the destination must be chosen too; "all
  // products" against a single item is refused, in both directions.
  if (edtItemOrigem->Value() != 0 && edtItemDestino->Value() == 0) RecusaExportacaoProdutosExpedidos(QStringLiteral("Selecione o item de destino!"));
  if (todos) grade->SelectedRows()->SelectAll();
  if (grade->SelectedRows()->Count() == 0)
    RecusaExportacaoProdutosExpedidos(QStringLiteral("Selecione a(s) etiqueta(s) mantendo a tecla CTRL pressionada e clicando na linha desejada !"));
  if (pedidoFonte == 0) RecusaExportacaoProdutosExpedidos(QStringLiteral("É necessário selecionar o pedido onde se encontram as etiquetas !"));
  if (pedidoAlvo == 0) RecusaExportacaoProdutosExpedidos(QStringLiteral("É necessário selecionar o pedido para onde serão movidas as etiquetas !"));

  TDatabase* db = TDatabase::Find(QStringLiteral("Data_Base"));
  // If a transaction is already running, it belongs to the caller: this method then neither
  // commits nor rolls back and only passes the exception on.
  const bool propria = !db->InTransaction();
  // The loop below walks the list's cursor from box to box; with the controls off the grid does
  // not follow each step. Religa turns them on again however the method ends.
  fonte->DisableControls();
  if (propria) db->StartTransaction();
  struct Religa {
    TQuery* q;
    ~Religa() { q->EnableControls(); }
  } religa{fonte};
  QString recusa;
  try {
    // Each statement of the click is made once and run for every box with its binds.
    TQuery mover, alvo, chaves, consistencia, ultima, apaga, registra;
    // Where the two orders live decides the statement. Source comes first in SqlMove and target
    // first in SqlExpedidos below; both are plain bools, so a swap would still compile.
    Prepara(mover, SqlMove(fonteRemota, alvoRemoto));
    Prepara(alvo, SqlItemDestino(alvoRemoto));
    Prepara(chaves, QStringLiteral("INSERT INTO TAVRO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (:CHAVE, :NUMERO)"));
    Prepara(consistencia, QStringLiteral("DELETE FROM TAVRO_VEN.CONSISTENCIA_ITEM_RECEPCAO\n"
                                         " WHERE NUMERO_CAIXA = :NUMERO_CAIXA AND SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO"));
    // NVL over MAX yields one row even when the order or category is missing, so the first field
    // can be read without testing for an empty result.
    auto categoria = ConsultaExportacaoProdutosExpedidos(QStringLiteral("SELECT NVL(MAX(C.GERA_CONSISTENCIA_ENTRADA), 0) GERA\n"
                                             "  FROM TAVRO_VEN.PEDIDO P, TAVRO_VEN.CATEGORIA_PEDIDO C\n"
                                             " WHERE C.SEQUENCIAL_CATEGORIA_PEDIDO = P.SEQUENCIAL_CATEGORIA_PEDIDO\n"
                                             "   AND P.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO"),
                              {{"SEQUENCIAL_PEDIDO", InteiroExportacaoProdutosExpedidos(pedidoFonte)}});
    const bool gera = categoria->Fields()[0]->AsInteger() == 1;
    // The field objects are fetched once and give the values of whichever row the cursor is on, so
    // they are read again after each GotoBookmark.
    TField* fId = fonte->FieldByName(QStringLiteral("ID_ITEM_PEDIDO_LOTE"));
    TField* fCaixa = fonte->FieldByName(QStringLiteral("NUMERO_CAIXA"));
    TField* fProduto = fonte->FieldByName(QStringLiteral("PRODUTO"));
    TField* fExpedido = fonte->FieldByName(QStringLiteral("PRODUTO_EXPEDIDO"));
    TField* fItem = fonte->FieldByName(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"));
    // The target item of a product does not change while the boxes move (the moves touch box
    // lines only): looked up once per product of the click.
    std::map<QString, Variant> itemDoProduto;
    // Keys 1 and 2 are read as distinct numbers: each item is listed once.
    std::set<int64_t> listados[2];
    // Puts an item under key 1 (source items) or key 2 (target items). The key also indexes
    // listados as chave - 1, so no other key may be passed. Ten boxes of one item insert a single
    // row.
    auto lista = [&](int chave, const Variant& item) {
      if (!listados[chave - 1].insert(static_cast<int64_t>(item.AsFloat())).second) return;
      chaves.ParamByName(QStringLiteral("CHAVE")).SetValue(Variant(chave));
      chaves.ParamByName(QStringLiteral("NUMERO")).SetValue(item);
      chaves.ExecSQL();
    };
    std::vector<QString> movidas;
    QString anterior;
    TBookmarkList* selecionadas = grade->SelectedRows();
    std::vector<TBookmarkValue> marcas;
    // The bookmarks are copied out first, so the loop does not depend on the grid's selection
    // while the cursor moves.
    for (int k = 0; k < selecionadas->Count(); ++k) marcas.push_back(selecionadas->Items(k));
    for (TBookmarkValue marca : marcas) {
      // The row of the bookmark is the box line of its "Seq Item Lote" (the key is unique).
      fonte->GotoBookmark(marca);
      const Variant id = fId->Value();
      const QString caixa = fCaixa->AsString();
      const QString produto = fProduto->AsString();
      const Variant expedido = fExpedido->Value();
      // A product without a target item is stored as Null too, so the lookup is not repeated for
      // its other boxes.
      auto achado = itemDoProduto.find(VarToStr(expedido));
      if (achado == itemDoProduto.end()) {
        alvo.Close();
        alvo.ParamByName(QStringLiteral("SEQUENCIAL_PRODUTO_EXPEDIDO")).SetValue(expedido);
        alvo.ParamByName(QStringLiteral("SEQUENCIAL_PEDIDO")).SetValue(InteiroExportacaoProdutosExpedidos(pedidoAlvo));
        alvo.ParamByName(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO")).SetValue(InteiroExportacaoProdutosExpedidos(itemAlvo));
        alvo.Open();
        achado = itemDoProduto.emplace(VarToStr(expedido), alvo.IsEmpty() ? Null() : alvo.Fields()[0]->Value()).first;
        alvo.Close();
      }
      const Variant itemEncontrado = achado->second;
      // A missing product only keeps its own boxes back; the others go on. Its name is added when
      // it differs from the row before: rows A, A, B add A and B once each.
      if (VarIsNull(itemEncontrado)) {
        if (recusa.isEmpty())
          recusa = QStringLiteral("Os seguintes produtos não estão cadastrados no pedido destino e não puderam ser transferidos.");
        if (produto != anterior) recusa += QStringLiteral("\r") + produto;
      } else {
        mover.ParamByName(QStringLiteral("id_item_pedido_lote")).SetValue(id);
        mover.ParamByName(QStringLiteral("seq_item_pedido_destino")).SetValue(itemEncontrado);
        mover.ExecSQL();
        lista(1, fItem->Value());
        lista(2, itemEncontrado);
        movidas.push_back(caixa);
        // Deletes the box's entry under the order it leaves, and only when that order's category
        // has the flag at 1.
        if (gera) {
          consistencia.ParamByName(QStringLiteral("NUMERO_CAIXA")).SetValue(Variant(caixa));
          consistencia.ParamByName(QStringLiteral("SEQUENCIAL_PEDIDO")).SetValue(InteiroExportacaoProdutosExpedidos(pedidoFonte));
          consistencia.ExecSQL();
        }
      }
      anterior = produto;
    }
    // Runs once after all boxes have moved, and only if one did. It has no binds and must come
    // before the exit guard puts the old rows of key 1 back.
    if (!movidas.empty()) ExecutaExportacaoProdutosExpedidos(SqlExpedidos(alvoRemoto, fonteRemota), {});
    if (recusa.isEmpty()) {
      // Each box that moved: moving it back takes its last row away, any other move writes one.
      Prepara(ultima, QStringLiteral("SELECT ID_CONTROLE_ETIQUETA, SEQUENCIAL_PEDIDO_ORIGEM, SEQUENCIAL_PEDIDO_DESTINO\n"
                                     "  FROM TAVRO_VEN.CONTROLE_ETIQUETA WHERE NUMERO_CAIXA = :NUMERO_CAIXA\n"
                                     " ORDER BY ID_CONTROLE_ETIQUETA DESC"));
      Prepara(apaga, QStringLiteral("DELETE FROM TAVRO_VEN.CONTROLE_ETIQUETA WHERE ID_CONTROLE_ETIQUETA = :ID"));
      Prepara(registra,
              QStringLiteral("INSERT INTO TAVRO_VEN.CONTROLE_ETIQUETA (ID_CONTROLE_ETIQUETA, NUMERO_CAIXA,\n"
                             "       SEQUENCIAL_PEDIDO_ORIGEM, SEQUENCIAL_PEDIDO_DESTINO, DATA_TRANSFERENCIA, USUARIO_TRANSFERENCIA)\n"
                             "VALUES (TAVRO_VEN.SQ_CONTROLE_ETIQUETA.NEXTVAL, :NUMERO_CAIXA, :ORIGEM, :DESTINO, :DATA, USER)"));
      // Taken once, so all boxes of a click carry the same transfer time.
      const Variant agora(Now());
      for (const QString& caixa : movidas) {
        ultima.ParamByName(QStringLiteral("NUMERO_CAIXA")).SetValue(Variant(caixa));
        // Sorted by descending id, so the first row is the box's latest. A box without rows gets
        // -1 for both orders and so goes to the insert.
        ultima.Open();
        const double o = ultima.IsEmpty() ? -1 : ultima.Fields()[1]->AsFloat();
        const double d = ultima.IsEmpty() ? -1 : ultima.Fields()[2]->AsFloat();
        const Variant chave = ultima.IsEmpty() ? Null() : ultima.Fields()[0]->Value();
        ultima.Close();
        // Example: the last row says 100 to 200. Moving the box from 200 back to 100 deletes that
        // row, while moving it from 200 to 300 matches neither pair and inserts a new one.
        if ((o == pedidoFonte && d == pedidoAlvo) || (o == pedidoAlvo && d == pedidoFonte)) {
          apaga.ParamByName(QStringLiteral("ID")).SetValue(chave);
          apaga.ExecSQL();
        } else {
          registra.ParamByName(QStringLiteral("NUMERO_CAIXA")).SetValue(Variant(caixa));
          registra.ParamByName(QStringLiteral("ORIGEM")).SetValue(InteiroExportacaoProdutosExpedidos(pedidoFonte));
          registra.ParamByName(QStringLiteral("DESTINO")).SetValue(InteiroExportacaoProdutosExpedidos(pedidoAlvo));
          registra.ParamByName(QStringLiteral("DATA")).SetValue(agora);
          registra.ExecSQL();
        }
      }
    }
  } catch (...) {
    // The lists are reopened after the rollback so that the grids show what the database holds,
    // and the selection is dropped because its bookmarks belong to the old result. The exception
    // then goes on to the caller.
    if (propria && db->InTransaction()) db->Rollback();
    grade->SelectedRows()->Clear();
    AbreLista(true);
    AbreLista(false);
    throw;
  }
  if (propria && db->InTransaction()) db->Commit();
  grade->SelectedRows()->Clear();
  AbreLista(true);
  AbreLista(false);
  // Shown last, so a transaction opened here is already committed and does not stay open while the
  // box waits for the user.
  if (!recusa.isEmpty()) MessageDlg(recusa, mtInformation, mbOK);
}
