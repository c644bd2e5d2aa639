// Showing, saving and closing the payable detail, its tab changes and modality buttons, and
// the small routines the title's other screens call.
#include "module/payables/U_Titulo_Pagar_Detalhe_p.h"

#include <algorithm>

#include "module/framework/U_HabilitaControles.h"
#include "module/framework/U_TAVRO.h"
#include "module/payables/U_Titulo_Pagar.h"
#include "module/payables/U_Titulo_Pagar_Detalhe_Satelites.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"

#include <exception>

namespace tpdetalhe {

// The owner wins when it is a browse form; otherwise the global one is used, which may be null, so
// callers test the result.
TF_Titulo_Pagar* Browse(const TF_Titulo_Pagar_Detalhe& f) {
  if (auto* b = dynamic_cast<TF_Titulo_Pagar*>(f.Owner())) return b;
  return F_Titulo_Pagar;
}

bool BrowseNaTela(const TF_Titulo_Pagar_Detalhe& f) {
  const TF_Titulo_Pagar* b = Browse(f);
  return b && b->Visible();
}

// The query comes back closed, so that the caller can set its parameters first; the unique_ptr
// frees it at the end of the caller's scope, even after an exception.
std::unique_ptr<TQuery> Consulta(const QString& sql) {
  auto q = std::make_unique<TQuery>();
  q->SetDatabaseName(QStringLiteral("Data_Base"));
  q->SQL().SetText(sql);
  return q;
}

// Null for a null dataset as well as for a missing field. Texto and Numero build on this and turn
// both cases into an empty text or 0.
TField* Campo(TDataSet* d, const char* nome) { return d ? d->FindField(QString::fromLatin1(nome)) : nullptr; }

QString Texto(TDataSet* d, const char* nome) {
  const TField* f = Campo(d, nome);
  return f ? f->AsString() : QString();
}

// Null and zero look the same to the caller; where the difference matters, the query itself must
// mark it, as FormClose does with nvl(..., -1).
double Numero(TDataSet* d, const char* nome) {
  const TField* f = Campo(d, nome);
  return f && !f->IsNull() ? f->AsFloat() : 0;
}

bool Editando(const TDataSet* d) { return d && (d->State() == dsEdit || d->State() == dsInsert); }

QString ConfiguracaoTexto(const char* coluna) { return VarToStr(ValorConfiguracao(QString::fromLatin1(coluna))); }

// A setting that is empty or not a number counts as 0.
int Configuracao(const char* coluna) { return StrToIntDef(ConfiguracaoTexto(coluna), 0); }

namespace {
// The kinds of control whose background Liga recolours; buttons, labels and radio groups keep
// theirs.
bool EhEdicao(const TControl* c) {
  return dynamic_cast<const TCustomEdit*>(c) || dynamic_cast<const TCustomComboBox*>(c);
}
}  // namespace

// Disables the control outright, unlike Editavel, and accepts null.
void Liga(TControl* c, bool liga, TColor desligada) {
  if (!c) return;
  c->SetEnabled(liga);
  if (EhEdicao(c)) c->SetColor(liga ? clWindow : desligada);
}

// Locks by read-only and leaves an edit enabled, so its text can still be selected and scrolled.
// Unlocking also enables the edit, which undoes an earlier Liga. A control that is neither a radio
// group nor an edit is left alone.
void Editavel(TControl* c, bool editavel) {
  if (auto* rg = dynamic_cast<TDBRadioGroup*>(c)) {
    rg->SetReadOnly(!editavel);
    return;
  }
  if (auto* e = dynamic_cast<TCustomEdit*>(c)) {
    if (editavel) e->SetEnabled(true);
    e->SetReadOnly(!editavel);
    e->SetTabStop(editavel);
    e->SetColor(editavel ? clWindow : clMenu);
  }
}

// The parameters keep their values, so this reads the same selection again.
void Reabre(TQuery& q) {
  q.Close();
  q.Open();
}

}  // namespace tpdetalhe

using namespace tpdetalhe;

namespace {

// The title edited here is the current row of the browse's own dataset, not a copy. It is looked
// up at each call and is null while that form does not exist.
TQuery* Titulo() { return F_Titulo_Pagar ? F_Titulo_Pagar->Q_TituloPagar : nullptr; }

// Falls back to 0 when the dataset or the field is missing, so the queries below can still be
// opened.
Variant Chave() {
  const TField* f = Campo(Titulo(), "SEQUENCIAL_TITULO_PAGAR");
  return f ? f->Value() : Variant(0);
}

// Sets one parameter only; any other the statement has must be set before the call.
void AbreCom(TQuery* q, const char* parametro, const Variant& valor) {
  q->Close();
  q->ParamByName(QString::fromLatin1(parametro)).SetValue(valor);
  q->Open();
}

}  // namespace

// ---------------------------------------------------------------- show

void TF_Titulo_Pagar_Detalhe::FormShow(TObject* Sender) {
  // Resets the state of the last opening, then loads the datasets that depend on the title, then
  // applies the rules that read them. The browse's dataset must already be open, since several of
  // its fields are used without a null test.
  TQuery* t = Titulo();
  MainTable = t;
  Proprios& p = *proprios_;
  // These flags belong to one opening. FormClose later reads gravou to decide whether the due
  // period is checked.
  p.desvincularNota = false;
  p.gravou = false;
  p.custoPendente = false;
  // The memo takes no more than the column holds, so what it shows is what is stored.
  TField* nota = t->FindField(QStringLiteral("OBSERVACAO"));
  // A column of 500 gives a limit of 500 and one of 4000 gives 1024; with no field or no size the
  // limit is 1024 as well.
  edmObservacao->SetMaxLength(nota && nota->Size() > 0 ? std::min(1024, nota->Size()) : 1024);
  const QString origem = Texto(t, "ORIGEM");
  // The notes on their first page; the invoice page of an advance shows its compensations.
  pgcObservacao->SetActivePageIndex(0);
  AbreCom(Q_Total, "CHAVE", Chave());
  const bool adiantamento = origem == QLatin1String("A");
  p_Total->SetVisible(adiantamento);
  gbTipoBaixa->SetVisible(adiantamento);
  // With origin A the tab is shared: the invoice box shrinks to a strip at the top and gbTipoBaixa
  // fills the rest. Both alignments are set on each show because the form is used again for other
  // titles.
  if (adiantamento) {
    gbNotaEntrada->SetAlign(alTop);
    gbNotaEntrada->SetHeight(132);
    gbTipoBaixa->SetAlign(alClient);
    TabSheet6->SetCaption(QStringLiteral("Compensação"));
  } else {
    gbNotaEntrada->SetAlign(alClient);
    TabSheet6->SetCaption(QStringLiteral("Nota Entrada"));
  }
  if (ConfiguracaoTexto("CALCULO_FATURAMENTO") == QLatin1String("METODO_C")) Label6->SetCaption(QStringLiteral("Movimento"));
  // Takes the first of three controls that is enabled at this point, before the state rules
  // further down run; DBEdit15 is the fallback and is not tested.
  FirstTabField = RG_Origem->Enabled()  ? static_cast<TWinControl*>(RG_Origem)
                  : DBEdit13->Enabled() ? static_cast<TWinControl*>(DBEdit13)
                  : DBEdit20->Enabled() ? static_cast<TWinControl*>(DBEdit20)
                                        : static_cast<TWinControl*>(DBEdit15);
  plano_contas_unificado = Configuracao("PLANO_CONTAS_UNIFICADO");
  PageControl1->SetActivePage(TabSheet1);
  // The other money fields follow the display format of VALOR; a field the dataset lacks is
  // skipped.
  const QString formato = Campo(t, "VALOR")->DisplayFormat();
  for (const char* n : {"MULTA", "MORA_DIARIA", "DESPESAS", "ABATIMENTO", "VALOR_PAGO", "VALOR_LIQUIDO", "DESCONTO",
                        "DESCONTO_DIARIO"})
    if (TField* f = Campo(t, n)) f->SetDisplayFormat(formato);
  // Currency labels and the settled lines by the title's and its payments' currencies.
  const QString nacional = ConfiguracaoTexto("MOEDA_NACIONAL");
  AbreCom(Q_ConfigTavro, "sequencial_titulo_pagar", Chave());
  auto cifras = Consulta(CifrasDoTitulo());
  // Without a configuration row both currencies are null. The same two values go to the symbols
  // query here and to Q_Resumo further down, so labels and totals speak of the same currencies.
  const Variant moeda1 = Q_ConfigTavro->IsEmpty() ? Null() : Campo(Q_ConfigTavro, "MOEDA_INTERNACIONAL1")->Value();
  const Variant moeda2 = Q_ConfigTavro->IsEmpty() ? Null() : Campo(Q_ConfigTavro, "MOEDA_INTERNACIONAL2")->Value();
  cifras->ParamByName(QStringLiteral("MOEDA1")).SetValue(moeda1);
  cifras->ParamByName(QStringLiteral("MOEDA2")).SetValue(moeda2);
  cifras->Open();
  // Counts the rows of labels that are used up, which decides how far down the open amount is
  // placed.
  int linhas = 0;  // foreign lines shown
  const auto linha = [](std::initializer_list<TControl*> cs, bool v) {
    for (TControl* c : cs) c->SetVisible(v);
  };
  if (!cifras->IsEmpty()) {
    const QString cifraNacional = Texto(cifras.get(), "CIFRA_NACIONAL");
    const QString cifraEstrangeira1 = Texto(cifras.get(), "CIFRA_ESTRANGEIRA1");
    const QString internacional1 = Texto(cifras.get(), "CIFRA_INTERNACIONAL1");
    const QString internacional2 = Texto(cifras.get(), "CIFRA_INTERNACIONAL2");
    const int conta = int(Numero(cifras.get(), "CONTA_MOEDA_INTERNACIONAL"));
    lbMoedaNacional->SetCaption(p.legendaNacional + QStringLiteral(" (") + cifraNacional + QStringLiteral(") "));
    lbMoedaEstrangeira->SetCaption(Texto(t, "CIFRA"));
    // For a title in a foreign index the symbol is read from the index table and replaces the
    // CIFRA text set just above.
    if (Texto(t, "CODIGO_INDICE") != nacional) {
      MostraPaineisMoeda(true);
      lbMoedaEstrangeira->SetCaption(CifraIndice(Numero(t, "CODIGO_INDICE")));
    } else {
      MostraPaineisMoeda(false);
    }
    // Three cases. No first currency, no foreign symbol and a count of 0 hide both lines. No first
    // currency and a count other than 1 show one line with the foreign symbol. Anything else,
    // including a null first currency with a count of 1, shows each line by whether its own
    // international symbol is filled.
    const bool semPagamentoEstrangeiro = VarIsNull(moeda1);
    if (semPagamentoEstrangeiro && cifraEstrangeira1.isEmpty() && conta == 0) {
      linha({LbEstrangeira1, DBText27, DBText41}, false);
      linha({LbEstrangeira2, DBText15, DBText43}, false);
    } else if (semPagamentoEstrangeiro && conta != 1) {
      linha({LbEstrangeira1, DBText27, DBText41}, true);
      LbEstrangeira1->SetCaption(p.legendaEstrangeira1 + QStringLiteral(" (") + cifraEstrangeira1 + QStringLiteral(") "));
      linha({LbEstrangeira2, DBText15, DBText43}, false);
      linhas = 1;
    } else {
      lbMoedaEstrangeira->SetCaption(lbMoedaEstrangeira->Caption() + QStringLiteral(" (") + internacional1 +
                                     QStringLiteral(") "));
      linha({LbEstrangeira1, DBText27, DBText41}, !internacional1.isEmpty());
      LbEstrangeira1->SetCaption(p.legendaEstrangeira1 + QStringLiteral(" (") + internacional1 + QStringLiteral(") "));
      linha({LbEstrangeira2, DBText15, DBText43}, !internacional2.isEmpty());
      LbEstrangeira2->SetCaption(p.legendaEstrangeira2 + QStringLiteral(" (") + internacional2 + QStringLiteral(") "));
      // A filled second symbol counts as 2 even if the first is empty, because the second line
      // keeps its place and the open amount must stay below it.
      linhas = internacional2.isEmpty() ? (internacional1.isEmpty() ? 0 : 1) : 2;
    }
  } else {
    linha({LbEstrangeira1, DBText27, DBText41}, false);
    linha({LbEstrangeira2, DBText15, DBText43}, false);
  }
  // "Em Aberto" under the last line shown; the panel holds what is shown.
  const int topo = 42 + 20 * linhas;
  for (TControl* c : std::initializer_list<TControl*>{Label42, DBText11, DBText35, DBText42}) c->SetTop(topo);
  Panel3->SetHeight(topo + 24);
  const TField* indice = Campo(t, "CODIGO_INDICE");
  // The quotation is shown only for a third currency: an index that is filled and is neither the
  // national one nor the first foreign one.
  const bool cotada = !indice->IsNull() && indice->AsString() != nacional &&
                      indice->AsString() != ConfiguracaoTexto("MOEDA_ESTRANGEIRA1");
  Label45->SetVisible(cotada);
  DBText28->SetVisible(cotada);
  // The payment history and the datasets beside it.
  Q_Baixa->Close();
  Q_Baixa->SQL().SetText(sql_baixa);
  Q_Baixa->ParamByName(QStringLiteral("sequencial")).SetValue(Chave());
  // The server's date without its time, so the workstation's clock has no say.
  Q_Baixa->ParamByName(QStringLiteral("HOJE")).SetAsDateTime(Trunc(DataServidor()));
  Q_Baixa->Open();
  b_imprimir->SetEnabled(!Q_Baixa->IsEmpty());
  AbreCustos();
  AbreModalidades();
  AbreOcorrencias();
  AbreAnexos();
  Q_Resumo->Close();
  Q_Resumo->ParamByName(QStringLiteral("sequencial")).SetValue(Chave());
  Q_Resumo->ParamByName(QStringLiteral("moeda_internacional1")).SetValue(moeda1);
  Q_Resumo->ParamByName(QStringLiteral("moeda_internacional2")).SetValue(moeda2);
  Q_Resumo->Open();
  AbreCom(Q_HistoricoCancelamentoPagFor, "sequencial_titulo_pagar", Chave());
  TabSheet7->SetTabVisible(!Q_HistoricoCancelamentoPagFor->IsEmpty());
  // Must be open before the approval tab is decided, as the required number of approvals comes
  // from it.
  AbreCom(Q_Parametros, "codigo_empresa", Campo(t, "CODIGO_EMPRESA")->Value());
  AbreCom(Q_HistoricoAprovacao, "sequencial_titulo_pagar", Chave());
  // One approval, none, or no parameter row hides the tab.
  tbsHistoricoAprovacao->SetTabVisible(Numero(Q_Parametros, "QTDE_APROVACAO_FINANCEIRA") > 1);
  AbreCom(Q_NotaEntrada, "SEQUENCIAL_TITULO_PAGAR", Chave());
  AbreHistorico();
  // Only a title being edited with a blank origin becomes M. This comes before RG_OrigemChange,
  // which then finds an origin in the row.
  if (Editando(t) && origem.isEmpty()) Campo(t, "ORIGEM")->SetAsString(QStringLiteral("M"));
  RG_OrigemChange(RG_Origem);
  auto cheque = Consulta(QStringLiteral("SELECT /*PRG #4044*/ pedido_cheque FROM TAVRO_FIN.TITULO_PAGAR "
                                        " WHERE SEQUENCIAL_TITULO_PAGAR = :sequencial_titulo "));
  AbreCom(cheque.get(), "sequencial_titulo", Chave());
  // A notice only; the opening goes on whatever the answer.
  if (!cheque->IsEmpty() && cheque->Fields()[0]->AsInteger() == 1)
    MessageDlg(QStringLiteral("ATENÇÃO: Já foi efetuado um pedido de cheque para este título !"), mtInformation, mbOK);
  gerou_parcela = 0;
  altera_distribuicao = false;
  RegrasDeEstado();
  auto conversao = Consulta(ChaveConversao());
  AbreCom(conversao.get(), "SEQUENCIAL_TITULO", Chave());
  // A title without a conversion opens both datasets with key 0, and the tab then shows only if
  // the destination query finds rows.
  const Variant chaveConversao = conversao->IsEmpty() ? Variant(0) : conversao->Fields()[0]->Value();
  AbreCom(Q_ConversaoOrigem, "SEQUENCIAL_CONVERSAO", chaveConversao);
  AbreCom(Q_ConversaoDestino, "SEQUENCIAL_CONVERSAO", chaveConversao);
  tbs_Conversao->SetTabVisible(!Q_ConversaoDestino->IsEmpty());
  tabTitulosAdiantamento->SetTabVisible(!Q_TitulosAdiantamento->IsEmpty());
  // Comes after the conversion and advance tabs are decided, while RegrasDeEstado ran before them;
  // keep the two calls in this order.
  RegrasFinaisDeEstado();
  AbreCom(Q_HistoricoCancelamento, "sequencial_titulo", Chave());
  MostraOrdemVenda();
  // The base show runs last, when MainTable, FirstTabField and the datasets are in place.
  TF_DetailGrid2::FormShow(Sender);
}

// ---------------------------------------------------------------- save

namespace {
// What the user typed in the focused edit counts before the checks.
void EscritoNoCampo(TForm& f) {
  // With no focused control, or one that is not data aware, the cast gives null and nothing
  // happens.
  if (auto* e = dynamic_cast<TDataAware*>(f.ActiveControl())) e->UpdateRecord();
}
}  // namespace

// Both checks read the row, so the focused edit is written to it first. A failed check returns
// before the base handler, and nothing is saved.
void TF_Titulo_Pagar_Detalhe::B_GravaClick(TObject* Sender) {
  TQuery* t = Titulo();
  EscritoNoCampo(*this);
  if (Texto(t, "NUMERO_TITULO").trimmed().isEmpty()) {
    MessageDlg(QStringLiteral("Numero do Titulo Precisa Ser Preenchido !"), mtError, mbOK);
    return;
  }
  if (Texto(t, "CODIGO_ESPECIE").trimmed().isEmpty()) {
    MessageDlg(QStringLiteral("Espécie de Título não permitida para o usuário! Por favor, verifique!"), mtError, mbOK);
    return;
  }
  // The base handler gets the title in an editing state even when the user changed nothing.
  if (!Editando(t)) t->Edit();
  TF_DetailGrid2::B_GravaClick(Sender);
}

// Costs and apportionment of the current title are settled before the base moves on to a new one.
// Verifica_Rateio can abort, and then the current title stays on the page.
void TF_Titulo_Pagar_Detalhe::B_NovoClick(TObject* Sender) {
  TQuery* t = Titulo();
  GeraCustoTituloPagar();
  Verifica_Rateio();
  if (!Editando(t)) t->Edit();
  TF_DetailGrid2::B_NovoClick(Sender);
  b_parcela->SetEnabled(true);
  if (B_Novo->Enabled() && RG_Origem->CanFocus()) RG_Origem->SetFocus();
  // The controls below may still be locked from the title shown before, so they are opened again
  // for the new one.
  Liga(DBEdit20, true);
  Editavel(DBEdit20, true);
  b_Empresa->SetEnabled(true);
  Liga(AdrockDBCalcEdit4, true);
  Liga(DBDateEdit4, true);
  Editavel(edmObservacao, true);
  Editavel(edmObservacaoPagEletronico, true);
}

// The base does the storing; the flags change only according to how it ended.
void TF_Titulo_Pagar_Detalhe::Grava() {
  try {
    TF_DetailGrid2::Grava();
  } catch (...) {
    // A pending cost must not survive a failed save, or a later save would take it up.
    proprios_->custoPendente = false;
    throw;
  }
  proprios_->gravou = true;
  // The costs were written again during the save, so the list on the page is read again.
  if (proprios_->custoRefeito) AbreCustos();
  proprios_->custoRefeito = false;
  Desvinculado();
}

// After a store that ran the unlink: it is done, and the invoice page shows it.
void TF_Titulo_Pagar_Detalhe::Desvinculado() {
  // Nothing to show unless an unlink was asked for; this lets both Grava and Gravar call it after
  // each save.
  if (!proprios_->desvincularNota) return;
  proprios_->desvincularNota = false;
  AbreCom(Q_NotaEntrada, "SEQUENCIAL_TITULO_PAGAR", Chave());
}

// Clears the link to the incoming invoice and deletes the title's rows from the invoice's due
// dates. The flag is left set on purpose: Desvinculado resets it after the commit, so when the
// save is rolled back the next one runs the unlink again.
void TF_Titulo_Pagar_Detalhe::Desvincula(int Operacao) {
  if (Operacao != 0 || !proprios_->desvincularNota) return;
  auto u = Consulta(QStringLiteral("UPDATE TAVRO_FIN.TITULO_PAGAR\n"
                                   "   SET SEQUENCIAL_NOTA_ENTRADA = NULL\n"
                                   " WHERE SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR"));
  u->ParamByName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).SetValue(Chave());
  u->ExecSQL();
  auto d = Consulta(QStringLiteral("DELETE FROM TAVRO_MAT.VENCIMENTOS_NOTA\n"
                                   "WHERE SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR"));
  d->ParamByName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).SetValue(Chave());
  d->ExecSQL();
}

// Stores one dataset with cached updates: post, apply, the title's dependent writes, commit, and
// only then release the cache. The row is left in edit state on success.
void TF_Titulo_Pagar_Detalhe::Gravar(TQuery* Tabela) {
  TDatabase& db = Tabela->Database();
  // If a transaction is already running this joins it, and the commit or rollback stays with
  // whoever started it.
  const bool propria = !db.InTransaction();
  if (propria) db.StartTransaction();
  try {
    if (Editando(Tabela)) Tabela->Post();
    Tabela->ApplyUpdates();
    if (Tabela == Titulo()) {
      // The unlink and the pending cost run inside the title's transaction, so they are stored or
      // undone together with it.
      Desvincula(0);
      GeraCustoPendente();
    }
    if (propria) db.Commit();
  } catch (...) {
    // The error is kept before the cleanup because rolling back or returning to edit may fail too.
    // Such a second failure is swallowed and the caller gets the first one.
    const std::exception_ptr erro = std::current_exception();
    proprios_->custoPendente = false;
    try {
      if (propria && db.InTransaction()) db.Rollback();
      // Back to edit, so the user can correct the row and try again.
      if (!Editando(Tabela)) Tabela->Edit();
    } catch (...) {
    }
    std::rethrow_exception(erro);
  }
  // Comes after the commit: it drops the cached changes, which a failed commit would still need
  // for a retry.
  Tabela->CommitUpdates();
  proprios_->gravou = true;
  if (Tabela == Titulo()) Desvinculado();
  Tabela->Edit();
}

// ---------------------------------------------------------------- close

void TF_Titulo_Pagar_Detalhe::FormClose(TObject* Sender, TCloseAction& Action) {
  // The base decides first. If it refuses, or one of the checks below does, the form stays open
  // and the reset at the end must not run.
  TQuery* t = Titulo();
  Proprios& p = *proprios_;
  TF_DetailGrid2::FormClose(Sender, Action);
  if (Action == caNone) return;
  if (AtivaOuDesativa) {
    try {
      // An aborted apportionment check keeps the form open; other exceptions pass on to the
      // caller.
      Verifica_Rateio();
    } catch (const EAbort&) {
      Action = caNone;
      return;
    }
    TF_Titulo_Pagar* browse = Browse(*this);
    // The browse's filters go back to their defaults and its search is run again. That replaces
    // the rows of the dataset edited here, so the title pointer is taken again afterwards.
    if (gerou_parcela == 1 && browse) {
      browse->Q_TituloPagar->Close();
      browse->Q_TituloPagar->ParamByName(QStringLiteral("chave")).SetValue(0);
      browse->Combo_Empresa->SetKeyValue(0);
      browse->CheckBox1->SetChecked(true);
      browse->CheckBox2->SetChecked(false);
      browse->CheckBox3->SetChecked(false);
      browse->ComboBox1->SetItemIndex(0);
      browse->ComboBox1Change(browse->ComboBox1);  // the operators of that field, the first chosen
      browse->Word_Search->SetText({});
      browse->B_Pesquisa->Click();
      t = Titulo();
    }
    // The minimum due period, on the title as stored in this opening.
    const bool pendente = t && t->Active() && (t->UpdatesPending() || DadosAlterados(t));
    if (p.gravou && !pendente && t && t->Active() && !t->IsEmpty()) {
      auto q = Consulta(QStringLiteral(
          "select /*PRG #4044*/ dias_vencimento_futuro_pagar, "
          "       dias_minimo_vencimento, "
          "       (trunc(t.data_vencimento) - trunc(t.data_emissao)) dias "
          " from tavro_fin.parametros p, tavro_fin.titulo_pagar t "
          " where p.codigo_empresa = t.codigo_empresa_local "
          "   and t.sequencial_titulo_pagar = :sequencial_titulo_pagar "));
      AbreCom(q.get(), "sequencial_titulo_pagar", Chave());
      // Starts from the parameters of the title's local company; no row means no minimum.
      double minimo = q->IsEmpty() ? 0 : Numero(q.get(), "dias_minimo_vencimento");
      const double dias = q->IsEmpty() ? 0 : Numero(q.get(), "dias");
      auto empenho = Consulta(QStringLiteral(
          "select /*PRG #4044*/ nvl(min(e.dias_minimo_vencimento),-1) dias_minimo_vencimento "
          "from tavro_fin.custo_titulo_pagar c, tavro_fin.parametros_empenho e, tavro_fin.parametros p, tavro_fin.titulo_pagar t "
          "where t.sequencial_titulo_pagar = :sequencial_titulo_pagar "
          "and c.sequencial_titulo_pagar = t.sequencial_titulo_pagar "
          "and p.codigo_empresa = t.codigo_empresa "
          "and p.id_parametro = e.id_parametro "
          "and e.codigo_empenho = c.codigo_empenho"));
      AbreCom(empenho.get(), "sequencial_titulo_pagar", Chave());
      // The smallest minimum among the title's cost rows replaces the general one, and -1 marks
      // that there is none. With a general 5 and cost rows of 3 and 4 the limit is 3, so a title
      // due 2 days after issue is held. A stored 0 also replaces it and turns the check off.
      if (Numero(empenho.get(), "dias_minimo_vencimento") >= 0) minimo = Numero(empenho.get(), "dias_minimo_vencimento");
      if (minimo > 0 && dias < minimo) {
        // A title that has conversion rows is exempt from the minimum.
        AbreCom(Q_Conversao, "SEQUENCIAL_TITULO", Chave());
        if (Q_Conversao->IsEmpty()) {
          MessageDlg(QStringLiteral("O prazo de vencimento deve ser maior que ") + FloatToStr(minimo) + QStringLiteral(" dias!"),
                     mtInformation, mbOK);
          PageControl1->SetActivePage(TabSheet1);
          // The title goes back to edit with the focus on the date, and caNone cancels the
          // closing.
          if (!Editando(t)) t->Edit();
          if (DBDateEdit2->CanFocus()) DBDateEdit2->SetFocus();
          Action = caNone;
          return;
        }
      }
    }
  }
  // Captions as designed, and every control back for the next show.
  lbMoedaNacional->SetCaption(p.legendaNacional);
  LbEstrangeira1->SetCaption(p.legendaEstrangeira1);
  LbEstrangeira2->SetCaption(p.legendaEstrangeira2);
  // From here on the form is unlocked as a whole, since the next title shown may have other locks
  // or none.
  HabilitaControles(Panel1, true);
  HabilitaControles(PageControl1, true);
  edtCGCFavorecido->SetReadOnly(true);  // shown, never typed
  // Liga is used for these because it also brings back the window colour that a lock had changed.
  for (TControl* c : std::initializer_list<TControl*>{
           DBEdit20, DBEdit13, DBEdit15, DBEdit1,  DBEdit2,     DBEdit18,   DBEdit4,  DBEdit7,     DBEdit8,
           DBEdit9,  DBEdit10, DBEdit11, DBEdit12, DBEdit14,    DBEdit16,   dbMultaPerc, dbMoraPerc, dbEdtTaxaBoleto,
           dbdtDocumento, DBDateEdit1, DBDateEdit2, DBDateEdit3, DBDateEdit4, DBComboBox1, AdrockDBCalcEdit4})
    Liga(c, true);
  for (TControl* c : std::initializer_list<TControl*>{b_Empresa, B_Local, B_Especie, b_Fornecedor, B_Contrato, b_Matricula,
                                                      b_indice, b_Banco, RG_Origem})
    c->SetEnabled(true);
  Editavel(RG_Origem, true);
  Editavel(edmObservacao, true);
  Editavel(edmObservacaoPagEletronico, true);
  for (int i = 0; i < RG_Origem->Items()->Count(); ++i) BotaoOrigem(i, true);
  // The general loop enables each origin, so the advance has to be switched off after it.
  BotaoOrigem(ItemOrigem(QStringLiteral("Adiantamento")), false);
  B_Novo->SetVisible(true);
  B_Novo->SetEnabled(true);
  Novo1->SetVisible(true);
  Novo1->SetEnabled(true);
  Novo1->SetShortCut(ShortCut(VK_INSERT, 0));
  ToolBar1->Arrange();
  // An edit still open is thrown away; by now the checks above have let the form close.
  if (Editando(t)) t->Cancel();
  p.desvincularNota = false;
  vencimentoDaNota = false;
}

// ---------------------------------------------------------------- tabs and modality rows

void TF_Titulo_Pagar_Detalhe::PageControl1Change(TObject*) {
  TQuery* t = Titulo();
  TTabSheet* pagina = PageControl1->ActivePage();
  // Costs are generated on entering this page.
  if (pagina == TabSheet2) GeraCustoTituloPagar();
  if (pagina == TabSheet4) AbreModalidades();
  if (pagina == tabAnexos) HabilitaAnexos();
  desabilita_origem_avulso();
  if (pagina == TabSheet3) {
    // Recomputed at each visit, because the title's index may have been changed on another page
    // since the form was shown.
    const bool estrangeira = Texto(t, "CODIGO_INDICE") != ConfiguracaoTexto("MOEDA_NACIONAL");
    MostraPaineisMoeda(estrangeira);
    if (estrangeira) lbMoedaEstrangeira->SetCaption(CifraIndice(Numero(t, "CODIGO_INDICE")));
    // With nothing left open today's quotation is set to 0, but only while editing, so a title
    // that is merely viewed is not touched.
    if (Editando(t) && Numero(t, "VALOR_ABERTO") == 0)
      if (TField* f = Campo(t, "COTACAO_HOJE")) f->SetAsFloat(0);
  } else if (pagina == tbFavorecido) {
    const QString tipo = Texto(t, "TIPO_PESSOA_FAVORECIDO_CCE");
    // Any type other than J, an empty one included, is labelled as a person's CPF.
    lblCNPJ->SetCaption(tipo == QLatin1String("J") ? QStringLiteral("CNPJ") : QStringLiteral("CPF"));
    AbreCom(Q_Aux, "TIPO_ENTIDADE", tipo);
    // The mask comes from the entity type's row; a type without one clears the mask.
    if (TField* f = Campo(t, "CGC_FAVORECIDO")) f->SetEditMask(Texto(Q_Aux, "MASCARA"));
  }
}

void TF_Titulo_Pagar_Detalhe::SpeedButton1Click(TObject*) {
  // The title is stored first, so that the new modality row has a saved title to belong to. If
  // Grava throws, no row is added.
  TQuery* t = Titulo();
  if (SpeedButton1->Enabled() && Editando(t)) {
    Grava();
    t->Edit();
    AdicionaModalidade();
  }
  if (!Editando(t)) t->Edit();
}

void TF_Titulo_Pagar_Detalhe::SpeedButton2Click(TObject*) {
  TQuery* t = Titulo();
  // Only a title being inserted must be saved first; an existing one already has its key.
  if (t->State() == dsInsert) {
    Grava();
    t->Edit();
  }
  ModificaModalidade();
}

void TF_Titulo_Pagar_Detalhe::SpeedButton3Click(TObject*) {
  if (SpeedButton3->Enabled()) ExcluiModalidade();
}

// ---------------------------------------------------------------- routines

void TF_Titulo_Pagar_Detalhe::RecarregaTitulo() {
  TQuery* t = Titulo();
  // The destructor locks the controls on each way out: after a full reload, on the early return
  // and after an exception.
  struct Sempre {
    TF_Titulo_Pagar_Detalhe& f;
    ~Sempre() {
      for (TControl* c : std::initializer_list<TControl*>{f.RG_Origem, f.DBEdit20, f.b_Empresa, f.DBEdit15, f.B_Especie,
                                                          f.DBEdit1, f.DBDateEdit2, f.DBDateEdit3, f.DBEdit4, f.b_indice,
                                                          f.DBEdit7, f.DBEdit2, f.b_Fornecedor})
        c->SetEnabled(false);
      // Runs after the copy, so the invoice label and tab follow the origin just reloaded.
      NotaPorOrigemFinal(f);
    }
    static void NotaPorOrigemFinal(TF_Titulo_Pagar_Detalhe& f) {
      const QString o = Texto(Titulo(), "ORIGEM");
      const bool nota = o == QLatin1String("M") || o == QLatin1String("T") || o == QLatin1String("A");
      f.Label32->SetVisible(nota);
      f.TabSheet6->SetTabVisible(nota);
    }
  } sempre{*this};
  auto q = Consulta(QStringLiteral(
      "SELECT /*PRG #4043*/ T.*, E.CODIGO_ESPECIE,\n"
      "       TAVRO_FIN.PKG_TITULO_PAGAR.VALOR_ATUALIZADO(T.SEQUENCIAL_TITULO_PAGAR, TRUNC(SYSDATE)) VALOR_LIQUIDO,\n"
      "       TAVRO_FIN.PKG_TITULO_PAGAR.VALOR_ATUALIZADO(T.SEQUENCIAL_TITULO_PAGAR, TRUNC(SYSDATE)) VALOR_ATUALIZADO\n"
      "  FROM TAVRO_FIN.TITULO_PAGAR T\n"
      "  LEFT JOIN TAVRO_FIN.ESPECIE_TITULO E ON E.SEQUENCIAL_ESPECIE_TITULO = T.SEQUENCIAL_ESPECIE_TITULO\n"
      " WHERE T.SEQUENCIAL_TITULO_PAGAR = :CHAVE"));
  AbreCom(q.get(), "CHAVE", Chave());
  // No stored row was found, so the cached one is left as it is; the controls are still locked.
  if (q->IsEmpty()) return;
  // The stored row becomes the cached one as it is: nothing is written back.
  const TDataSetState antes = t->State();
  if (!Editando(t)) t->Edit();
  for (int i = 0; i < q->FieldCount(); ++i) {
    const TField* origem = q->Fields()[i];
    // Copied by name; columns of the query that the dataset does not have are passed over.
    if (TField* f = t->FindField(origem->FieldName())) f->SetValue(origem->Value());
  }
  t->Post();
  t->CommitUpdates();
  if (antes == dsEdit || antes == dsInsert) t->Edit();
}

// Adds the gross value of payments without a modality and subtracts reversals: 100 and 50 paid
// with a reversal of 50 give 100.
double TF_Titulo_Pagar_Detalhe::TotalBaixadoSemModalidade() {
  // A statement of its own: the history on the tab keeps every payment.
  QString sql = sql_baixa;
  // The mark is replaced in a copy, so sql_baixa itself stays unfiltered for the next show.
  sql.replace(QStringLiteral("/*FILTRO*/"), QStringLiteral("AND pagamento_titulo.id_titulo_pagar_modalidade is null"));
  auto q = Consulta(sql);
  q->ParamByName(QStringLiteral("sequencial")).SetValue(Chave());
  q->ParamByName(QStringLiteral("HOJE")).SetAsDateTime(Trunc(DataServidor()));
  q->Open();
  double total = 0;
  for (q->First(); !q->Eof(); q->Next())
    total += (Numero(q.get(), "ESTORNO") == 0 ? 1 : -1) * Numero(q.get(), "VALOR_BRUTO");
  return total;
}

// The exchange panel shows only when the title's index differs from the national currency; a
// missing setting or a failed query counts as national.
void TF_Titulo_Pagar_Detalhe::AjustaFechamentoCambio() {
  TQuery* t = Titulo();
  bool visivel = false;
  try {
    auto q = Consulta(QStringLiteral("SELECT /*PRG #4044*/ moeda_nacional FROM tavro.config_tavro"));
    q->Open();
    if (!q->IsEmpty()) visivel = Texto(t, "CODIGO_INDICE") != q->Fields()[0]->AsString();
  } catch (const std::exception&) {
    visivel = false;
  }
  pnlFechamentoCambio->SetVisible(visivel);
  // The read-only view writes nothing: the fields are cleared only in an opening for change.
  if (visivel || !Editando(t)) return;
  if (TField* f = Campo(t, "DATA_FECHAMENTO_CAMBIO"); f && !f->IsNull()) f->Clear();
  // A null value is set to 0 as well, while one already at 0 is not written again, so the row is
  // not marked as changed for nothing.
  if (TField* f = Campo(t, "VALOR_FECHAMENTO_CAMBIO"); f && (f->IsNull() || f->AsFloat() != 0)) f->SetAsFloat(0);
}

// For origin M only, applies the place of collection that the parameters give the database user in
// the title's company. With no such row the field stays free; with one the field is locked, even
// when the title already holds another place.
void TF_Titulo_Pagar_Detalhe::LocalCobrancaPadrao() {
  TQuery* t = Titulo();
  if (Texto(t, "ORIGEM") != QLatin1String("M")) return;
  auto q = Consulta(QStringLiteral("SELECT /*PRG #4044*/ p.codigo_empresa_local, e.razao_social"
                                   "  FROM tavro_fin.parametro_local_cobranca p,"
                                   "       tavro_fis.empresa e"
                                   " WHERE p.codigo_empresa_local = e.codigo_empresa"
                                   "   AND p.codigo_empresa = :codigo_empresa"
                                   "   AND upper(p.usuario) = upper(USER)"));
  AbreCom(q.get(), "codigo_empresa", Campo(t, "CODIGO_EMPRESA")->Value());
  if (q->IsEmpty()) {
    Liga(DBEdit13, true);
    B_Local->SetEnabled(true);
    return;
  }
  // A place already chosen on an existing title is kept; only a new title or an empty place takes
  // the default.
  if (t->State() == dsInsert || (Editando(t) && Numero(t, "CODIGO_EMPRESA_LOCAL") == 0)) {
    Campo(t, "CODIGO_EMPRESA_LOCAL")->SetValue(q->Fields()[0]->Value());
    Campo(t, "RAZAO_SOCIAL_LOCAL")->SetValue(q->Fields()[1]->Value());
  }
  Liga(DBEdit13, false, clMenu);
  B_Local->SetEnabled(false);
}

void TF_Titulo_Pagar_Detalhe::MostraOrdemVenda() {
  auto q = Consulta(OrdemVenda());
  AbreCom(q.get(), "sequencial_titulo_pagar", Chave());
  pnlOrdemVenda->SetVisible(!q->IsEmpty() && q->Fields()[0]->AsInteger() > 0);
}

// An index that is not found gives an empty text, which the callers put straight into a label.
QString TF_Titulo_Pagar_Detalhe::CifraIndice(double Codigo) {
  auto q = Consulta(QStringLiteral("SELECT CIFRA FROM TAVRO_FIN.INDICE WHERE CODIGO_INDICE = :CODIGO_MOEDA"));
  AbreCom(q.get(), "CODIGO_MOEDA", Codigo);
  return q->IsEmpty() ? QString() : q->Fields()[0]->AsString();
}

double TF_Titulo_Pagar_Detalhe::CotacaoIndiceHoje(double Indice) {
  auto q = Consulta(QStringLiteral("SELECT TAVRO_FIN.VALOR_INDICE(:INDICE, :DATA) FROM DUAL"));
  q->ParamByName(QStringLiteral("INDICE")).SetAsFloat(Indice);
  q->ParamByName(QStringLiteral("DATA")).SetAsDateTime(Trunc(DataServidor()));
  q->Open();
  // Without a row the quotation counts as 1, which leaves a multiplied amount unchanged.
  return q->IsEmpty() ? 1 : q->Fields()[0]->AsFloat();
}

// Both layouts fill the same 870 pixels: 200 + 260 + 150 + 260 with the foreign panels, or 200 +
// 670 without them. The heights are those of Panel3 at the time of the call.
void TF_Titulo_Pagar_Detalhe::MostraPaineisMoeda(bool Estrangeira) {
  pLegenda->SetVisible(true);
  pMoedaNacional->SetVisible(true);
  pCotacao->SetVisible(Estrangeira);
  pMoedaEstrangeira->SetVisible(Estrangeira);
  pLegenda->SetBounds(0, 0, 200, Panel3->Height());
  if (Estrangeira) {
    for (TPanel* p : {pLegenda, pMoedaNacional, pCotacao, pMoedaEstrangeira}) p->BringToFront();
    pMoedaNacional->SetBounds(200, 0, 260, Panel3->Height());
    pCotacao->SetBounds(460, 0, 150, Panel3->Height());
    pMoedaEstrangeira->SetBounds(610, 0, 260, Panel3->Height());
  } else {
    pMoedaNacional->SetBounds(200, 0, 670, Panel3->Height());
  }
}

// Swaps each listed character for an underscore, so the length stays the same: "a/b: c" becomes
// "a_b__c". The dot is in the list too, so a file extension has to be added after the call.
QString TF_Titulo_Pagar_Detalhe::TrocaSimbolosArquivo(const QString& Texto) {
  static const QString kSimbolos = QStringLiteral(" \"%*,./:<>?\\|");
  QString s = Texto;
  for (QChar& c : s)
    if (kSimbolos.contains(c)) c = QLatin1Char('_');
  return s;
}
