// Which controls of the payable detail the user may touch: the rules of every show by the
// title's origin, approval state and opening, and the origin choice with its unlink question.
#include "module/payables/U_Titulo_Pagar_Detalhe_p.h"

#include "module/framework/U_HabilitaControles.h"
#include "module/framework/U_TAVRO.h"
#include "module/payables/U_Titulo_Pagar.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"

#include <QWidget>

using namespace tpdetalhe;

namespace {

// Null while the browse form does not exist. RegrasDeEstado and RG_OrigemClick read State() from
// the result without a test, so they must run only with that form created; the two origin rules
// further down test for null themselves.
TQuery* Titulo() { return F_Titulo_Pagar ? F_Titulo_Pagar->Q_TituloPagar : nullptr; }

// The empty test matters because contains("") is true for every string: a title with no origin
// would otherwise match any list. With "MTA", origin "T" gives true and "D" gives false.
bool OrigemEm(const QString& origem, const char* letras) { return !origem.isEmpty() && QString::fromLatin1(letras).contains(origem); }

}  // namespace

// ---------------------------------------------------------------- helpers

void TF_Titulo_Pagar_Detalhe::BotaoOrigem(int Posicao, bool Habilita) {
  // A position that has no button is skipped, which lets BotaoLetra walk a fixed range of
  // positions.
  if (QWidget* b = RG_Origem->ButtonWidget(Posicao)) b->setEnabled(Habilita);
}

// Gives the button's own state, measured up to its parent: a button left enabled still answers
// true while the whole group is disabled.
bool TF_Titulo_Pagar_Detalhe::BotaoOrigemHabilitado(int Posicao) const {
  const QWidget* b = RG_Origem->ButtonWidget(Posicao);
  return b && b->isEnabledTo(b->parentWidget());
}

namespace {

// The origin buttons by their letter, wherever "Acadêmico" put them.
void BotaoLetra(TF_Titulo_Pagar_Detalhe& f, char letra, bool habilita) {
  // The loop goes on after a match and asks LetraOrigem for each position, so callers name a
  // letter and never depend on where its button sits.
  for (int i = 0; i < 8; ++i)
    if (f.LetraOrigem(i) == QLatin1Char(letra)) f.BotaoOrigem(i, habilita);
}

// With UTILIZA_REPLICACAO_DADOS at 1 the company edit and its search are locked, otherwise both
// are opened. It sets both states outright, so it also overrides what an earlier step decided for
// them.
void RegraEmpresa(TF_Titulo_Pagar_Detalhe& f) {
  const bool replicacao = Configuracao("UTILIZA_REPLICACAO_DADOS") == 1;
  Liga(f.DBEdit20, !replicacao);
  Editavel(f.DBEdit20, !replicacao);
  f.b_Empresa->SetEnabled(!replicacao);
}

void TodosLiga(std::initializer_list<TControl*> cs, bool liga, TColor desligada = clBtnFace) {
  for (TControl* c : cs) Liga(c, liga, desligada);
}

// An empty origin hides both the label and the tab, since OrigemEm refuses it.
void NotaPorOrigem(TF_Titulo_Pagar_Detalhe& f, const QString& origem) {
  const bool nota = OrigemEm(origem, "MTA");
  f.Label32->SetVisible(nota);
  f.TabSheet6->SetTabVisible(nota);
}

}  // namespace

// ---------------------------------------------------------------- the rules of the show

void TF_Titulo_Pagar_Detalhe::RegrasDeEstado() {
  // The blocks below run from general to specific and the last one to touch a control wins. Moving
  // a block changes the result: the opening in AtivaDesativaControle has to come after the
  // approval rules, and the payroll, browse and tax-entry locks after the opening.
  TQuery* t = Titulo();
  const QString origem = Texto(t, "ORIGEM");
  const bool insercao = t->State() == dsInsert;
  // a new title
  if (insercao) {
    // These controls are opened first, but a closed title state can still lock several of them
    // again in AtivaDesativaControle.
    Liga(RG_Origem, true);
    TodosLiga({DBEdit20, b_Empresa, DBEdit15, B_Especie, DBEdit1, DBDateEdit2, DBDateEdit3, DBEdit4, b_indice, DBEdit7,
               DBEdit2, b_Fornecedor},
              true);
    NotaPorOrigem(*this, origem);
  }
  // approval of payments
  if (!insercao && Configuracao("APROVACAO_PAGAMENTO") == 1) {
    const QString situacao = Texto(t, "SITUACAO_APROVACAO");
    // Both "A" and "V" count as approved here. "N", an empty state or any other value takes the
    // branch that leaves the key fields open.
    const bool aprovado = situacao == QLatin1String("A") || situacao == QLatin1String("V");
    if (!aprovado) {
      TodosLiga({RG_Origem, DBEdit15, B_Especie, DBEdit1, DBDateEdit2, DBDateEdit3, DBEdit4, b_indice, DBEdit7, DBEdit2,
                 b_Fornecedor, AdrockDBCalcEdit4, DBComboBox1, DBDateEdit4},
                true);
      NotaPorOrigem(*this, origem);
      RegraEmpresa(*this);
    } else if (origem != QLatin1String("P")) {
      // Part of this is provisional. When AtivaOuDesativa is set, AtivaDesativaControle opens
      // DBEdit13, B_Local, DBEdit4 and b_indice again further down, but it does not touch
      // DBEdit15, B_Especie, DBDateEdit2, DBDateEdit3 or DBEdit7, so those locks outlast it.
      TodosLiga({DBEdit13, B_Local, RG_Origem, DBEdit15, B_Especie}, false);
      Liga(DBEdit1, true);
      TodosLiga({DBDateEdit1, DBDateEdit2, DBDateEdit3, DBEdit4, b_indice, DBEdit7, DBEdit2, b_Fornecedor}, false);
      TabSheet6->SetTabVisible(true);
      Editavel(edmObservacao, true);
      Editavel(edmObservacaoPagEletronico, true);
      Liga(AdrockDBCalcEdit4, false);
      Liga(DBComboBox1, false, clMenu);
      Liga(DBDateEdit4, false);
      RegraEmpresa(*this);
    } else {
      // An approved title of origin "P" keeps its key fields open, unlike the other approved
      // origins, and does not show TabSheet6.
      TodosLiga({RG_Origem, DBEdit15, B_Especie, DBEdit1, DBDateEdit2, DBDateEdit3, DBEdit4, b_indice, DBEdit7}, true);
      TabSheet6->SetTabVisible(false);
      RegraEmpresa(*this);
    }
    if (aprovado) {
      // The logged-in user's own employee row decides whether the cost rows of an approved title
      // may change. Without such a row altera_distribuicao keeps its earlier value. This must be
      // read before AtivaDesativaControle, which leaves the three cost buttons alone on a closed
      // title only if the flag is true.
      auto q = Consulta(QStringLiteral("SELECT /*PRG #4044*/ ALTERAR_DISTRIBUICAO FROM TAVRO_RH.FUNCIONARIO\n"
                                       "WHERE USERNAME = USER"));
      q->Open();
      if (!q->IsEmpty()) {
        altera_distribuicao = q->Fields()[0]->AsInteger() != 0;
        TodosLiga({b_adiciona, b_modifica, b_exclui}, altera_distribuicao);
      }
    }
  }
  // titles of the old integration
  if (!Texto(t, "DATA_INTEGRACAO").isEmpty() && Numero(t, "NUMERO_RECNO_DATAFLEX") != 0) Liga(RG_Origem, true);
  // the opening
  AtivaDesativaControle();
  // "METODO_C": the integrated titles and the local company by the days left
  if (ConfiguracaoTexto("CALCULO_FATURAMENTO") == QLatin1String("METODO_C")) {
    auto q = Consulta(QStringLiteral("SELECT /*PRG #4044*/ numero_recno_dataflex, data_integracao FROM tavro_fin.titulo_pagar "
                                     " Where sequencial_titulo_pagar = :sequencial_titulo_pagar "));
    // The stored row is asked by key, so a title that is not in the table yet returns nothing and
    // this block opens nothing for it.
    q->ParamByName(QStringLiteral("sequencial_titulo_pagar")).SetValue(Campo(t, "SEQUENCIAL_TITULO_PAGAR")->Value());
    q->Open();
    if (!q->IsEmpty() && !q->Fields()[0]->AsString().isEmpty()) TodosLiga({DBEdit13, B_Local, DBEdit2, b_Fornecedor}, true);
    if (Editando(t)) {
      // The days are counted from the due date now in the dataset, not from the stored column, so
      // a date changed but not yet saved already counts. Both dates are truncated, which gives
      // whole days.
      auto s = Consulta(QStringLiteral(
          " Select /*PRG #4044*/ sequencial_titulo_pagar, (trunc(:data_vencimento_original) - trunc(sysdate)) dias, "
          "numero_recno_dataflex, data_integracao, situacao_aprovacao "
          "   From tavro_fin.titulo_pagar "
          " Where sequencial_titulo_pagar = :sequencial_titulo_pagar "));
      s->ParamByName(QStringLiteral("data_vencimento_original")).SetValue(Campo(t, "DATA_VENCIMENTO_ORIGINAL")->Value());
      s->ParamByName(QStringLiteral("sequencial_titulo_pagar")).SetValue(Campo(t, "SEQUENCIAL_TITULO_PAGAR")->Value());
      s->Open();
      const bool guardado = !s->IsEmpty();
      if (guardado && !Campo(s.get(), "numero_recno_dataflex")->AsString().isEmpty()) {
        TodosLiga({DBEdit13, B_Local}, true);
      } else if (t->State() == dsEdit) {
        // More than one day must be left. Due tomorrow gives dias = 1 and locks the local company;
        // due the day after gives 2 and opens it. A title with no stored row is locked as well.
        TodosLiga({DBEdit13, B_Local}, guardado && Numero(s.get(), "dias") > 1);
      }
      if (t->State() == dsEdit) {
        // Runs after the day count so that these two cases open the local company even when too
        // few days are left.
        if (F_Titulo_Pagar->titulo == 1) TodosLiga({DBEdit13, B_Local}, true);
        if (guardado && Texto(s.get(), "situacao_aprovacao") == QLatin1String("N")) TodosLiga({DBEdit13, B_Local}, true);
      }
    }
  }
  // a paid title keeps its currency
  if (DBEdit4->Enabled()) TodosLiga({DBEdit4, b_indice}, !(Q_Baixa->Active() && !Q_Baixa->IsEmpty()));
  // a new title chooses its company
  if (insercao) {
    // Needed after the opening, because both branches of AtivaDesativaControle call RegraEmpresa,
    // which locks the company under data replication. A new title can therefore pick its company
    // even then.
    Liga(DBEdit20, true);
    Editavel(DBEdit20, true);
    b_Empresa->SetEnabled(true);
  }
  // the collection place of invoice titles
  LocalCobrancaPadrao();
  // the unified chart of accounts
  Panel12->SetVisible(plano_contas_unificado == 1);
  // The column is found by position: a column inserted before the third one would take over this
  // caption.
  DBGrid2->Columns()->Items(2)->Title()->SetCaption(plano_contas_unificado == 1 ? QStringLiteral("Conta Contábil")
                                                                                : QStringLiteral("Empenho"));
  // conversion and payroll are never chosen here
  if (origem != QLatin1String("O")) BotaoLetra(*this, 'O', false);
  else Liga(RG_Origem, false);
  if (Editando(t)) BotaoLetra(*this, 'L', false);
  // payroll titles: only the electronic-payment note
  if (origem == QLatin1String("L")) {
    // Placed after the opening so that it overrides it. The electronic-payment note is opened
    // again explicitly, since AtivaDesativaControle locks it whenever the title is closed. The
    // cost buttons are not in the list and keep the state they had.
    TodosLiga({DBEdit1,      DBEdit2,      DBEdit13,    DBEdit15,      DBEdit18,    DBEdit20,    DBEdit4,
               DBEdit7,      dbMultaPerc,  dbMoraPerc,  DBEdit12,      DBEdit8,     DBEdit9,     DBEdit14,
               DBEdit11,     DBEdit16,     DBEdit10,    dbEdtTaxaBoleto, dbdtDocumento, B_Local,  b_Empresa,
               B_Especie,    b_Fornecedor, B_Contrato,  b_Matricula,   b_indice,    b_Banco,     DBDateEdit1,
               DBDateEdit2,  DBDateEdit3,  DBDateEdit4, edmObservacao, DBComboBox1, AdrockDBCalcEdit4, RG_Origem},
              false);
    Editavel(edmObservacaoPagEletronico, true);
  }
  // exchange closing; advances come from their own screen
  AjustaFechamentoCambio();
  BotaoLetra(*this, 'A', false);
  // advance titles
  if (origem == QLatin1String("A")) TodosLiga({RG_Origem, DBEdit2, b_Fornecedor, b_parcela}, false);
  // manual titles while the browse is on screen
  desabilita_origem_avulso();
  // an edit started from the browse on screen
  if (t->State() == dsEdit && BrowseNaTela(*this))
    TodosLiga({DBEdit20, b_Empresa, DBEdit15, B_Especie, DBEdit1, DBEdit2, b_Fornecedor, DBDateEdit2, DBDateEdit3, DBEdit4,
               b_indice, DBEdit7, DBEdit11, RG_Origem, AdrockDBCalcEdit4, DBDateEdit4},
              false);
  // titles of a tax entry: cost rows, modality rows, occurrences and notes only
  if (!Texto(t, "SEQUENCIAL_TRIBUTACAO_ENTRADA").isEmpty()) {
    // Both containers are closed first and the few exceptions opened afterwards; in the opposite
    // order the exceptions would be closed again.
    HabilitaControles(Panel1, false);
    HabilitaControles(PageControl1, false);
    TodosLiga({b_modifica, SpeedButton2}, true);
    TodosLiga({b_adiciona, b_parcela, b_exclui}, false);
    Editavel(edmObservacao, true);
    Editavel(edmObservacaoPagEletronico, true);
    TodosLiga({SpeedButton3, TabSheet5, b_add_ocorrencia, b_del_ocorrencia}, true);
  }
  // forecasts
  habilita_origem_previsao();
}

// Works on the states RegrasDeEstado has settled, so it belongs after it: the colours are read
// from Enabled(), and a lock applied later would leave an edit painted as open.
void TF_Titulo_Pagar_Detalhe::RegrasFinaisDeEstado() {
  TQuery* t = Titulo();
  const QString origem = Texto(t, "ORIGEM");
  // contract titles: no Novo, no gap in the tool bar
  if (origem == QLatin1String("T")) {
    B_Novo->SetVisible(false);
    B_Novo->SetEnabled(false);
    ToolBar1->Arrange();
    Novo1->SetVisible(false);
    Novo1->SetEnabled(false);
    Novo1->SetShortCut(scNone);
  }
  // invoice titles keep company and supplier
  if (origem == QLatin1String("M")) TodosLiga({DBEdit20, b_Empresa, DBEdit2, b_Fornecedor}, false);
  // the key edits painted by their state
  for (TControl* c : std::initializer_list<TControl*>{DBEdit20, DBEdit15, DBEdit1, DBDateEdit1, DBDateEdit2, DBDateEdit3,
                                                      DBEdit7, DBEdit2, DBEdit4})
    c->SetColor(c->Enabled() ? clWindow : clBtnFace);
  // the issue date
  AjustaDataEmissao();
}

// AtivaOuDesativa chooses between opening the title and closing it. The closed branch has two
// degrees: Q_BloqueiaAlteracaoTitulo can still leave the key fields open while the money fields
// stay locked.
void TF_Titulo_Pagar_Detalhe::AtivaDesativaControle() {
  const std::initializer_list<TControl*> dinheiro = {DBEdit4, dbMultaPerc, dbMoraPerc, DBEdit12,  DBEdit8,
                                                     DBEdit9, DBEdit16,    DBEdit10,   DBEdit11,  DBEdit14,
                                                     b_indice, b_Banco,    dbEdtTaxaBoleto};
  if (AtivaOuDesativa) {
    RegraEmpresa(*this);
    TodosLiga({DBEdit13, B_Local}, true);
    // A due date the invoice header changes keeps its origin and offers no second title.
    Editavel(RG_Origem, !vencimentoDaNota);
    B_Novo->SetVisible(!vencimentoDaNota);
    Novo1->SetEnabled(!vencimentoDaNota);
    TodosLiga({b_parcela, b_adiciona, b_modifica, b_exclui}, true);
    for (TMenuItem* m : {Adiciona1, Modifica1, Exclui1}) m->SetEnabled(true);
    TodosLiga(dinheiro, true);
    TodosLiga({b_add_ocorrencia, b_del_ocorrencia, DBEdit1, b_Matricula, cxGridAnexos}, true);
    Editavel(edmObservacao, true);
    Editavel(edmObservacaoPagEletronico, true);
    return;
  }
  TodosLiga({DBEdit13, B_Local}, false);
  Editavel(RG_Origem, false);
  Liga(b_parcela, true);
  // With the user's permission the cost buttons are not touched, so they keep what the approval
  // rules gave them.
  if (!altera_distribuicao) TodosLiga({b_adiciona, b_modifica, b_exclui}, false);
  for (TMenuItem* m : {Novo1, Adiciona1, Modifica1, Exclui1}) m->SetEnabled(false);
  B_Novo->SetEnabled(false);
  TodosLiga(dinheiro, false);
  TF_Titulo_Pagar* browse = Browse(*this);
  TQuery* bloqueio = browse ? browse->Q_BloqueiaAlteracaoTitulo : nullptr;
  // Any doubt counts as no permission: no browse, a closed or empty query, or a zero in its first
  // column.
  const bool permite = bloqueio && bloqueio->Active() && !bloqueio->IsEmpty() && bloqueio->Fields()[0]->AsInteger() != 0;
  RegraEmpresa(*this);
  const std::initializer_list<TControl*> chaves = {DBEdit15, DBEdit2, B_Especie, b_Fornecedor, DBDateEdit2, DBDateEdit3,
                                                   DBEdit7, AdrockDBCalcEdit4, DBDateEdit4, DBEdit1, b_Matricula};
  // DBDateEdit1 is left out of this branch on purpose of order: AjustaDataEmissao decides it at
  // the end of RegrasFinaisDeEstado in either case.
  if (permite) {
    TodosLiga(chaves, true);
    Liga(DBComboBox1, true);
    Editavel(edmObservacao, true);
    Editavel(edmObservacaoPagEletronico, false);
  } else {
    TodosLiga(chaves, false);
    Liga(DBDateEdit1, false);
    Liga(DBComboBox1, false, clMenu);
    Editavel(edmObservacao, false);
    Editavel(edmObservacaoPagEletronico, false);
  }
}

void TF_Titulo_Pagar_Detalhe::desabilita_origem_avulso() {
  // Applies only to titles of origin "D" or "P", and only while the browse is on screen. A title
  // of origin "P" thus has its own button locked and "D" open.
  if (!BrowseNaTela(*this)) return;
  TQuery* t = Titulo();
  if (!t || !t->Active() || !OrigemEm(Texto(t, "ORIGEM"), "DP")) return;
  // Every origin but "Outras Despesas"; "Folha Pagamento" keeps its state.
  for (char l : {'M', 'T', 'A', 'P', 'C', 'O'}) BotaoLetra(*this, l, false);
  BotaoLetra(*this, 'D', true);
}

// Needs an edit, "P" selected in the group and approval state "N" or "V". It tests the choice
// shown in the group, not the field. As the last rule of RegrasDeEstado it reopens fields that the
// browse lock has just closed.
void TF_Titulo_Pagar_Detalhe::habilita_origem_previsao() {
  TQuery* t = Titulo();
  if (!t || t->State() != dsEdit || RG_Origem->Value() != QLatin1String("P")) return;
  const QString situacao = Texto(t, "SITUACAO_APROVACAO");
  if (situacao != QLatin1String("N") && situacao != QLatin1String("V")) return;
  TodosLiga({DBDateEdit2, DBDateEdit3, DBEdit7, DBEdit1, DBEdit15}, true);
  TodosLiga({B_Especie, b_adiciona, b_modifica, b_exclui, RG_Origem}, true);
  Editavel(edmObservacao, true);
  Editavel(edmObservacaoPagEletronico, true);
  for (char l : {'M', 'T', 'A', 'P', 'C', 'O'}) BotaoLetra(*this, l, false);
  BotaoLetra(*this, 'D', true);
}

void TF_Titulo_Pagar_Detalhe::AjustaDataEmissao() {
  TF_Titulo_Pagar* browse = Browse(*this);
  // Without a browse the issue date is locked.
  Liga(DBDateEdit1, browse && browse->habilitarDataEmissao(MainTable));
}

// ---------------------------------------------------------------- origin group

void TF_Titulo_Pagar_Detalhe::RG_OrigemEnter(TObject*) { oldOrigem = RG_Origem->ItemIndex(); }

// Adjusts the controls to the chosen origin, then asks about linked invoices. Refusing goes back
// to oldOrigem, which RG_OrigemEnter stored when the group got the focus.
void TF_Titulo_Pagar_Detalhe::RG_OrigemClick(TObject*) {
  if (proprios_->voltandoOrigem) return;
  TQuery* t = Titulo();
  const int indice = RG_Origem->ItemIndex();
  const QString letra = LetraOrigem(indice);
  if (letra == QLatin1String("M")) {
    TabSheet6->SetTabVisible(true);
    DBEdit20->SetEnabled(false);
    if (Editando(t) && Texto(t, "ORIGEM") != letra) Campo(t, "ORIGEM")->SetAsString(letra);
  } else if (letra == QLatin1String("P")) {
    TabSheet6->SetTabVisible(false);
    DBEdit20->SetEnabled(true);
  } else if (indice == 1 || indice == 2) {
    TabSheet6->SetTabVisible(true);
    DBEdit20->SetEnabled(false);
  } else {
    TabSheet6->SetTabVisible(false);
    DBEdit20->SetEnabled(true);
  }
  // During an edit the replication rule decides the company again and replaces what the origin
  // branches above set.
  if (t->State() == dsEdit) RegraEmpresa(*this);
  for (TControl* c : std::initializer_list<TControl*>{DBEdit2, DBEdit20}) c->SetColor(c->Enabled() ? clWindow : clBtnFace);
  LocalCobrancaPadrao();
  RG_OrigemChange(RG_Origem);
  // The first three positions, and no selection (-1), never ask. From position 3 on the question
  // appears only when Q_NotaEntrada is open and has rows.
  if (indice <= 2 || !Q_NotaEntrada->Active() || Q_NotaEntrada->IsEmpty()) return;
  if (MessageDlg(QStringLiteral("As notas relacionadas ao título serão excluidas!") + QLatin1Char('\n') +
                     QStringLiteral("Confirma a exclusão?"),
                 mtWarning, mbYesNo) == mrYes) {
    // Done with the title's save: a cancelled edit keeps the invoice link and its due dates.
    proprios_->desvincularNota = true;
    return;
  }
  // Setting the index back can raise the click again; the flag makes that nested call return at
  // once instead of repeating the question. The local struct clears it on every way out,
  // exceptions included.
  proprios_->voltandoOrigem = true;
  struct Volta {
    bool& v;
    ~Volta() { v = false; }
  } volta{proprios_->voltandoOrigem};
  RG_Origem->SetItemIndex(oldOrigem);
  RG_Origem->Repaint();
  // Called by hand because the guarded click returns before reaching it, and the label, tab and
  // contract controls must match the restored origin.
  RG_OrigemChange(RG_Origem);
  if (RG_Origem->CanFocus() && !RG_Origem->Focused()) RG_Origem->SetFocus();
}

void TF_Titulo_Pagar_Detalhe::RG_OrigemChange(TObject*) {
  const QString origem = RG_Origem->Value();
  NotaPorOrigem(*this, origem);
  // The contract controls show only for origin "T" with CONTRATO_CAMBIO at zero.
  const bool contrato = origem == QLatin1String("T") && Numero(Titulo(), "CONTRATO_CAMBIO") == 0;
  for (TControl* c : std::initializer_list<TControl*>{Label40, DBEdit18, B_Contrato}) c->SetVisible(contrato);
  const bool academico = origem == QLatin1String("C");
  for (TControl* c : std::initializer_list<TControl*>{lblDocumento, dbdtDocumento, b_Matricula}) c->SetVisible(academico);
}

void TF_Titulo_Pagar_Detalhe::RG_OrigemExit(TObject*) {
  // Same condition that makes the contract edit visible in RG_OrigemChange; CanFocus covers the
  // case where a state rule has locked it.
  if (RG_Origem->Value() == QLatin1String("T") && Numero(Titulo(), "CONTRATO_CAMBIO") == 0 && DBEdit18->CanFocus())
    DBEdit18->SetFocus();
}
