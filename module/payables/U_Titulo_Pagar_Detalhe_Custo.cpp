// The cost split of a payable title: the share editor, the detail's cost tab (its rows and
// totals, the three buttons and the user's rights on them), the checks every share passes,
// the rebuild of an invoice title's split by the database and the split tables.
#include "module/payables/U_Titulo_Pagar_Detalhe_Custo.h"

#include "module/framework/U_PesquisaGlobal2.h"
#include "module/framework/U_PesquisaGlobal5.h"
#include "module/framework/U_TAVRO.h"
#include "module/framework/U_Controles.h"
#include "platform/ui/ComCtrls.h"
#include "module/payables/U_Titulo_Pagar.h"
#include "module/payables/U_Titulo_Pagar_Detalhe_Satelites.h"
#include "module/payables/U_Titulo_Pagar_Detalhe_p.h"
#include "module/payables/U_Titulo_Pagar_Parcelas.h"
#include "platform/rtl/DateTime.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Menus.h"

// The destructor resets this pointer. PreparaCustos calls through it without a null test, so the
// editor must exist before the detail prepares its cost tab; Q_Custo_Titulo_PagarBeforePost does
// allow for its absence.
TF_Titulo_Pagar_Detalhe_Custo* F_Titulo_Pagar_Detalhe_Custo = nullptr;

namespace {

using abas::Consulta;
using abas::Cria;
using abas::EmEdicao;
using abas::Foca;
using abas::kEmpresaOuMatriz;
using abas::Recusa;
using abas::Rotulo;
using abas::Vazio;

TQuery* Titulo() { return F_Titulo_Pagar ? F_Titulo_Pagar->Q_TituloPagar : nullptr; }

// FindField gives null for a column the title query lacks, so a null result here can mean no list
// form or no such field.
TField* DoTitulo(const char* nome) {
  TQuery* t = Titulo();
  return t ? t->FindField(QString::fromLatin1(nome)) : nullptr;
}

// A missing form or field becomes a null value, which lets callers bind the result as a parameter
// without testing it.
Variant ValorTitulo(const char* nome) {
  const TField* f = DoTitulo(nome);
  return f ? f->Value() : Null();
}

// Reads the number from the field's text, trimmed, so codes kept in text columns work too. Null,
// blank and unreadable text all give 0, and callers cannot tell these from a real 0.
double Num(const TField* f) {
  double d = 0;
  return !Vazio(f) && TryStrToFloat(f->AsString().trimmed(), d) ? d : 0;
}

// The title's company as digits for the search statements.
QString EmpresaSql(QString sql) {
  // The search form is handed a finished statement, so the placeholder is replaced by text here.
  // Going through Num and an integer lets only digits in; an empty company becomes 0.
  return sql.replace(QStringLiteral(":codigo_empresa"), QString::number(qlonglong(Num(DoTitulo("CODIGO_EMPRESA")))));
}

// Chooses between two regimes used all through this code. Under the unified chart the commitment
// code is itself an account number and the account decides the cost objects; otherwise the
// EMPENHO_CONTA pairs of commitment, object and company decide.
bool Unificado() { return tpdetalhe::Configuracao("PLANO_CONTAS_UNIFICADO") == 1; }

// The active financial commitments of a "D" or "I" group the user may charge: under the
// unified chart those whose code is a leaf account of the title's company (or its head office).
QString SqlEmpenhos(bool unificado) {
  // Both statements end inside their WHERE clause, without ORDER BY, and call the commitment E,
  // because callers append "AND E.CODIGO_EMPENHO = :empenho" to them. Both also expect
  // :codigo_empresa, which kEmpresaOuMatriz brings in for this one.
  if (unificado)
    return QStringLiteral(
               "SELECT /*PRG #4044*/ DISTINCT E.DESCRICAO \"Descrição\", E.CODIGO_EMPENHO \"Conta Contábil\"\n"
               "  FROM TAVRO_GER.EMPENHO E, TAVRO_GER.GRUPO_EMPENHO G, TAVRO_FIS.CONTA_CONTABIL CC\n"
               " WHERE E.ATIVO = 1 AND E.TIPO_EMPENHO_FINANCEIRO = 1\n"
               "   AND G.CODIGO_GRUPO_EMPENHO = E.CODIGO_GRUPO_EMPENHO AND G.TIPO IN ('D', 'I')\n"
               "   AND CC.CONTA = E.CODIGO_EMPENHO AND ") +
           kEmpresaOuMatriz + QStringLiteral("\n   AND TAVRO_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(CC.CODIGO_CONTA_CONTABIL) = 0");
  // Here the right comes through the cost objects: a commitment is listed when at least one object
  // paired with it for the company is granted to the session's user. DISTINCT removes the repeats
  // that several such objects would give.
  return QStringLiteral(
      "SELECT /*PRG #4044*/ DISTINCT E.DESCRICAO \"Descrição\", E.CODIGO_EMPENHO \"Código Empenho\"\n"
      "  FROM TAVRO_GER.EMPENHO E, TAVRO_GER.GRUPO_EMPENHO G, TAVRO_GER.EMPENHO_CONTA EC,\n"
      "       TAVRO_GER.OBJETO_CUSTO_FUNCIONARIO OCF, TAVRO_RH.FUNCIONARIO F\n"
      " WHERE E.ATIVO = 1 AND E.TIPO_EMPENHO_FINANCEIRO = 1\n"
      "   AND G.CODIGO_GRUPO_EMPENHO = E.CODIGO_GRUPO_EMPENHO AND G.TIPO IN ('D', 'I')\n"
      "   AND EC.CODIGO_EMPENHO = E.CODIGO_EMPENHO AND EC.CODIGO_EMPRESA = :codigo_empresa\n"
      "   AND OCF.CODIGO_OBJETO_CUSTO = EC.CODIGO_OBJETO_CUSTO\n"
      "   AND F.CODIGO_FUNCIONARIO = OCF.CODIGO_FUNCIONARIO AND F.USERNAME = USER");
}

// Active cost objects granted to the user (O, with their grant).
const QString kObjetosDoUsuario = QStringLiteral(
    "SELECT /*PRG #4044*/ O.DESCRICAO \"Descrição\", O.CODIGO_OBJETO_CUSTO \"Código\"\n"
    "  FROM TAVRO_GER.OBJETO_CUSTO O, TAVRO_GER.OBJETO_CUSTO_FUNCIONARIO C, TAVRO_RH.FUNCIONARIO F\n"
    " WHERE O.ATIVO = 1 AND C.CODIGO_OBJETO_CUSTO = O.CODIGO_OBJETO_CUSTO\n"
    "   AND F.CODIGO_FUNCIONARIO = C.CODIGO_FUNCIONARIO AND F.USERNAME = USER");
// ... tied to an account (:conta, its key).
const QString kDaConta = QStringLiteral(
    "\n   AND O.CODIGO_OBJETO_CUSTO IN (SELECT CO.CODIGO_OBJETO_CUSTO FROM TAVRO_FIS.CONTA_CONTABIL_OBJETO_CUSTO CO\n"
    "                                  WHERE CO.CODIGO_CONTA_CONTABIL = :conta)");
// ... that the commitment pairs allow for the company.
const QString kDoEmpenho = QStringLiteral(
    "\n   AND O.CODIGO_OBJETO_CUSTO IN (SELECT EC.CODIGO_OBJETO_CUSTO FROM TAVRO_GER.EMPENHO_CONTA EC\n"
    "                                  WHERE EC.CODIGO_EMPENHO = :empenho AND EC.CODIGO_EMPRESA = :codigo_empresa)");

// Counts the rows of a statement by wrapping it as a subquery, so it must have no closing
// semicolon. COUNT without grouping gives one row even for no match, which is why the field is
// read without an emptiness test. The binds must name the placeholders present in the statement.
int Conta(const QString& sql, std::initializer_list<std::pair<const char*, Variant>> binds) {
  auto q = Consulta(QStringLiteral("SELECT /*PRG #4044*/ COUNT(*) FROM (") + sql + QStringLiteral(")"));
  for (const auto& [nome, valor] : binds) q->ParamByName(QString::fromLatin1(nome)).SetValue(valor);
  q->Open();
  return q->Fields()[0]->AsInteger();
}

// "(code) description", empty without a code.
QString Descrito(const Variant& codigo, const Variant& descricao) {
  // Same shape as the description columns of kDistribuicao, so a row filled in by the editor reads
  // like one loaded from the database: "12 " and "Aluguel" give "(12) Aluguel".
  const QString c = VarToStr(codigo).trimmed();
  return c.isEmpty() ? QString() : QStringLiteral("(") + c + QStringLiteral(") ") + VarToStr(descricao).trimmed();
}

// The outer joins keep shares that have no cost object or no accounting history. DECODE leaves the
// object's description null in that case instead of an empty pair of brackets. The description
// columns are for display and are not among those the update statements write.
const QString kDistribuicao = QStringLiteral(
    "SELECT /*PRG #4044*/ C.ID_CUSTO_TITULO_PAGAR, C.SEQUENCIAL_TITULO_PAGAR,\n"
    "       C.CODIGO_EMPENHO, C.CODIGO_OBJETO_CUSTO, C.VALOR, C.ORIGEM, C.OBSERVACAO, C.ID_HISTORICO,\n"
    "       DECODE(C.CODIGO_OBJETO_CUSTO, NULL, NULL,\n"
    "              '(' || TRIM(C.CODIGO_OBJETO_CUSTO) || ') ' || TRIM(O.DESCRICAO)) DESCRICAO_OBJETO_CUSTO,\n"
    "       '(' || TRIM(E.CODIGO_EMPENHO) || ') ' || TRIM(E.DESCRICAO) DESCRICAO_EMPENHO,\n"
    "       H.CODIGO_HISTORICO, H.DESCRICAO DESCRICAO_HISTORICO\n"
    "  FROM TAVRO_FIN.CUSTO_TITULO_PAGAR C, TAVRO_GER.EMPENHO E, TAVRO_GER.OBJETO_CUSTO O, TAVRO_FIS.HISTORICO H\n"
    " WHERE C.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR\n"
    "   AND E.CODIGO_EMPENHO = C.CODIGO_EMPENHO\n"
    "   AND O.CODIGO_OBJETO_CUSTO (+) = C.CODIGO_OBJETO_CUSTO\n"
    "   AND H.ID_HISTORICO (+) = C.ID_HISTORICO\n"
    " ORDER BY C.CODIGO_OBJETO_CUSTO");

// GROUP BY makes this return no row for a title without shares, where a plain SUM would return one
// row of nulls; the callers rely on that and test IsEmpty. The title's value is the stored one:
// 1000 with shares of 600 and 150 gives 750 distributed and 250 left.
const QString kTotal = QStringLiteral(
    "SELECT /*PRG #4044*/ SUM(C.VALOR) VALOR_DISTRIBUIDO, MAX(T.VALOR) - SUM(C.VALOR) A_DISTRIBUIR\n"
    "  FROM TAVRO_FIN.CUSTO_TITULO_PAGAR C, TAVRO_FIN.TITULO_PAGAR T\n"
    " WHERE C.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR\n"
    "   AND T.SEQUENCIAL_TITULO_PAGAR = C.SEQUENCIAL_TITULO_PAGAR\n"
    " GROUP BY T.SEQUENCIAL_TITULO_PAGAR");

// The title's value as stored (Null when it is not stored yet).
Variant ValorArmazenado() {
  return BuscaValorCampo(QStringLiteral("TAVRO_FIN.TITULO_PAGAR"), QStringLiteral("VALOR"),
                         QStringLiteral("SEQUENCIAL_TITULO_PAGAR"), {}, ValorTitulo("SEQUENCIAL_TITULO_PAGAR"));
}

// Compares whole cents, so binary noise in the doubles does not count as a change. A title not
// stored yet counts as changed, which makes the callers save it before they work on its shares.
bool ValorMudou() {
  const Variant v = ValorArmazenado();
  return VarIsNull(v) || std::llround(StrToFloatDef(VarToStr(v), 0) * 100) != std::llround(Num(DoTitulo("VALOR")) * 100);
}

// The framework's exception carries its text in Message; other exceptions offer only what().
QString TextoErro(const std::exception& e) {
  if (const auto* x = dynamic_cast<const Exception*>(&e)) return x->Message();
  return QString::fromUtf8(e.what());
}

// GeraCustoPendente rolls back to this same savepoint name in a separate literal, so the two must
// be changed together.
const QString kSavepoint = QStringLiteral("SAVEPOINT GERA_CUSTO_TITULO");

}  // namespace

// ================================================================ the share editor

TF_Titulo_Pagar_Detalhe_Custo::TF_Titulo_Pagar_Detalhe_Custo(TComponent* AOwner) : TF_DetailGrid2(AOwner) {
  // The controls are created here without data; LigaDados ties them to the detail's datasets
  // later.
  SetName(QStringLiteral("F_Titulo_Pagar_Detalhe_Custo"));
  SetCaption(QStringLiteral("Distribuição Financeira"));
  SetBounds(0, 0, 580, 420);
  auto* painel = Cria<TPanel>(this, this, "PanelDados", 0, 37, 580, 380);
  painel->SetAlign(alClient);
  Rotulo(this, painel, QStringLiteral("Valor"), 8, 6);
  DBEdit4 = Cria<TDBEdit>(this, painel, "DBEdit4", 8, 22, 110, 21);
  Rotulo(this, painel, QStringLiteral("Distribuído"), 150, 6, 100);
  DBTextDistribuido = Cria<TDBText>(this, painel, "DBTextDistribuido", 150, 24, 110, 17);
  Rotulo(this, painel, QStringLiteral("A Distribuir"), 290, 6, 100);
  DBTextADistribuir = Cria<TDBText>(this, painel, "DBTextADistribuir", 290, 24, 110, 17);
  GroupBox1 = Cria<TGroupBox>(this, painel, "GroupBox1", 4, 50, 570, 136);
  GroupBox1->SetCaption(QStringLiteral("Destino"));
  Label2 = Rotulo(this, GroupBox1, QStringLiteral("Empenho"), 8, 22);
  DBEdit2 = Cria<TDBEdit>(this, GroupBox1, "DBEdit2", 8, 38, 90, 21);
  b_empenho = abas::BotaoPesquisa(this, GroupBox1, "b_empenho", DBEdit2, false);
  DBTextEmpenho = Cria<TDBText>(this, GroupBox1, "DBTextEmpenho", 128, 41, 430, 17);
  Rotulo(this, GroupBox1, QStringLiteral("Objeto Custo"), 8, 64);
  DBEdit1 = Cria<TDBEdit>(this, GroupBox1, "DBEdit1", 8, 80, 90, 21);
  b_ObjetoCusto = abas::BotaoPesquisa(this, GroupBox1, "b_ObjetoCusto", DBEdit1, true);
  DBTextObjetoCusto = Cria<TDBText>(this, GroupBox1, "DBTextObjetoCusto", 128, 83, 430, 17);
  lblContaContabil = Cria<TLabel>(this, GroupBox1, "lblContaContabil", 8, 110, 550, 16);
  lblContaContabil->Font()->SetStyle(fsBold);
  lblContaContabil->SetCaption({});
  Rotulo(this, painel, QStringLiteral("Observaçâo"), 8, 192);
  DBMemo1 = Cria<TDBMemo>(this, painel, "DBMemo1", 8, 208, 562, 80);
  DBMemo1->SetMaxLength(500);
  pnlHistorico = Cria<TPanel>(this, painel, "pnlHistorico", 4, 294, 570, 50);
  Rotulo(this, pnlHistorico, QStringLiteral("Histórico Contábil"), 4, 2);
  DBEdit3 = Cria<TDBEdit>(this, pnlHistorico, "DBEdit3", 4, 18, 90, 21);
  b_Historico = abas::BotaoPesquisa(this, pnlHistorico, "b_Historico", DBEdit3, true);
  DBTextHistorico = Cria<TDBText>(this, pnlHistorico, "DBTextHistorico", 124, 21, 440, 17);
  // The exits and searches are tied in code. Each search ends by putting the chosen code through
  // the same path as a typed one, so the checks live in the exits.
  DBEdit2->OnExit = [this](TObject* s) { DBEdit2Exit(s); };
  DBEdit1->OnExit = [this](TObject* s) { DBEdit1Exit(s); };
  DBEdit3->OnExit = [this](TObject* s) { DBEdit3Exit(s); };
  b_empenho->OnClick = [this](TObject* s) { b_empenhoClick(s); };
  b_ObjetoCusto->OnClick = [this](TObject* s) { b_ObjetoCustoClick(s); };
  b_Historico->OnClick = [this](TObject* s) { b_HistoricoClick(s); };

  // The account whose number is the commitment, for the title's company or its head office.
  Q_ContaContabil = Consulta(QStringLiteral(
                                 "SELECT /*PRG #4044*/ NVL(CC.POSSUI_CENTRO_CUSTO, 0) POSSUI_CENTRO_CUSTO,\n"
                                 "       (SELECT COUNT(*) FROM TAVRO_FIS.CONTA_CONTABIL_OBJETO_CUSTO CO\n"
                                 "         WHERE CO.CODIGO_CONTA_CONTABIL = CC.CODIGO_CONTA_CONTABIL) POSSUI_OBJETO_CUSTO,\n"
                                 "       (SELECT CASE WHEN COUNT(*) = 1 THEN MAX(CO.CODIGO_OBJETO_CUSTO) END\n"
                                 "          FROM TAVRO_FIS.CONTA_CONTABIL_OBJETO_CUSTO CO\n"
                                 "         WHERE CO.CODIGO_CONTA_CONTABIL = CC.CODIGO_CONTA_CONTABIL) CODIGO_OBJETO_CUSTO,\n"
                                 "       CC.CODIGO_CONTA_CONTABIL, CC.CONTA,\n"
                                 "       (SELECT MAX(O.DESCRICAO) FROM TAVRO_GER.OBJETO_CUSTO O, TAVRO_FIS.CONTA_CONTABIL_OBJETO_CUSTO CO\n"
                                 "         WHERE CO.CODIGO_CONTA_CONTABIL = CC.CODIGO_CONTA_CONTABIL\n"
                                 "           AND O.CODIGO_OBJETO_CUSTO = CO.CODIGO_OBJETO_CUSTO) DESCRICAO\n"
                                 "  FROM TAVRO_FIS.CONTA_CONTABIL CC\n"
                                 " WHERE CC.CONTA = :codigo_empenho AND ") +
                             kEmpresaOuMatriz)
                        .release();
  // Comes last, once the controls, their events and Q_ContaContabil exist.
  DoCreate();
}

TF_Titulo_Pagar_Detalhe_Custo::~TF_Titulo_Pagar_Detalhe_Custo() {
  // The constructor released this query from its smart pointer, so the form owns it and has to
  // delete it.
  delete Q_ContaContabil;
  // The test keeps a second editor's destruction from clearing a pointer to another instance.
  if (F_Titulo_Pagar_Detalhe_Custo == this) F_Titulo_Pagar_Detalhe_Custo = nullptr;
}

void TF_Titulo_Pagar_Detalhe_Custo::LigaDados(TDataSource* linhas, TDataSource* totais) {
  abas::Liga(linhas, {{DBEdit4, "VALOR"},
                      {DBEdit2, "CODIGO_EMPENHO"},
                      {DBTextEmpenho, "DESCRICAO_EMPENHO"},
                      {DBEdit1, "CODIGO_OBJETO_CUSTO"},
                      {DBTextObjetoCusto, "DESCRICAO_OBJETO_CUSTO"},
                      {DBMemo1, "OBSERVACAO"},
                      {DBEdit3, "CODIGO_HISTORICO"},
                      {DBTextHistorico, "DESCRICAO_HISTORICO"}});
  // Kept because FormShow decides at each showing whether "A Distribuir" reads from the totals or
  // from the title.
  totais_ = totais;
  DBTextDistribuido->SetDataSource(totais);
  DBTextDistribuido->SetDataField(QStringLiteral("VALOR_DISTRIBUIDO"));
}

// Answers for the account last opened in Q_ContaContabil, not for the row on screen, so callers
// first reopen that query for their commitment. A closed or empty query gives 0.
int TF_Titulo_Pagar_Detalhe_Custo::ObjetosDaConta() const {
  return Q_ContaContabil->Active() && !Q_ContaContabil->IsEmpty()
             ? Q_ContaContabil->FieldByName(QStringLiteral("POSSUI_OBJETO_CUSTO"))->AsInteger()
             : 0;
}

void TF_Titulo_Pagar_Detalhe_Custo::FormShow(TObject* Sender) {
  // Set before the inherited FormShow runs, so that it finds the field already in place.
  FirstTabField = DBEdit4;
  TF_DetailGrid2::FormShow(Sender);
  B_Grava->SetEnabled(true);
  Grava1->SetEnabled(true);
  B_Novo->SetEnabled(true);
  plano_contas_unificado = abas::Inteiro(ValorConfiguracao(QStringLiteral("plano_contas_unificado")));
  // Shares whose ORIGEM is "A" keep their commitment and cost object locked along with both
  // searches; their value and note are not locked here.
  const bool livre = MainTable->FieldByName(QStringLiteral("ORIGEM"))->AsString() != QLatin1String("A");
  abas::Libera(DBEdit2, livre);
  abas::Libera(DBEdit1, livre);
  b_empenho->SetEnabled(livre);
  b_ObjetoCusto->SetEnabled(livre);
  // A new share has no commitment to look up an account for. On an existing one the exit is called
  // to fill the account label; with the object locked it does only that.
  if (MainTable->State() == dsInsert) lblContaContabil->SetCaption({});
  else DBEdit1Exit(DBEdit1);
  // Under the unified chart the account may lock, fill or clear the cost object, so an existing
  // share is matched to its account as soon as it is shown. This runs after the unlocking above
  // and can override it.
  if (MainTable->State() == dsEdit && Unificado())
    verifica_conta_contabil(Num(MainTable->FieldByName(QStringLiteral("CODIGO_EMPENHO"))));
  Label2->SetCaption(Unificado() ? QStringLiteral("Conta Contábil") : QStringLiteral("Empenho"));
  lblContaContabil->SetVisible(!Unificado());
  const Variant historico = BuscaValorCampo(QStringLiteral("TAVRO_FIS.PARAMETRO_CONTABIL"), QStringLiteral("VALOR_N"),
                                            QStringLiteral("NOME"), {}, QStringLiteral("p$_visualiza_historico_titulo_pagar"));
  // The history panel appears only when the accounting parameter is 1.
  pnlHistorico->SetVisible(abas::Inteiro(historico) == 1);
  // "A Distribuir": what is left of the stored split, or the whole title without one.
  TQuery* totais = F_Titulo_Pagar_Detalhe ? F_Titulo_Pagar_Detalhe->Q_Total_Custo : nullptr;
  if (totais && totais->Active() && !totais->IsEmpty()) {
    DBTextADistribuir->SetDataSource(totais_);
    DBTextADistribuir->SetDataField(QStringLiteral("A_DISTRIBUIR"));
  } else {
    DBTextADistribuir->SetDataSource(F_Titulo_Pagar ? F_Titulo_Pagar->DS_TituloPagar : nullptr);
    DBTextADistribuir->SetDataField(QStringLiteral("VALOR"));
  }
}

void TF_Titulo_Pagar_Detalhe_Custo::FormClose(TObject* Sender, TCloseAction& Action) {
  TF_DetailGrid2::FormClose(Sender, Action);
  // The detail's totals are read again after the editor closes, whichever way it was closed.
  if (F_Titulo_Pagar_Detalhe) F_Titulo_Pagar_Detalhe->ReabreTotalCusto();
}

void TF_Titulo_Pagar_Detalhe_Custo::B_GravaClick(TObject* Sender) {
  // Returns instead of aborting, so the editor stays open with the focus on the missing commitment
  // and the inherited save is not reached.
  if (Vazio(MainTable->FieldByName(QStringLiteral("CODIGO_EMPENHO")))) {
    MessageDlg(QStringLiteral("Cadastre um empenho válido!"), mtInformation, mbOK);
    Foca(DBEdit2);
    return;
  }
  TF_DetailGrid2::B_GravaClick(Sender);
}

// Loads the account of the commitment and makes the cost object obey it. Besides loading, it
// writes the object into the row and sets the controls, so code that reads the object must do so
// after this call.
void TF_Titulo_Pagar_Detalhe_Custo::verifica_conta_contabil(double codigo_empenho) {
  Q_ContaContabil->Close();
  Q_ContaContabil->ParamByName(QStringLiteral("codigo_empenho")).SetAsFloat(codigo_empenho);
  Q_ContaContabil->ParamByName(QStringLiteral("codigo_empresa")).SetValue(ValorTitulo("CODIGO_EMPRESA"));
  Q_ContaContabil->Open();
  // The branches below may write the cost object, and that needs the row in edit.
  if (!EmEdicao(MainTable)) MainTable->Edit();
  const bool conta = !Q_ContaContabil->IsEmpty();
  // An unknown account counts as having no cost centre, which leads to the last branch and clears
  // the object.
  const int centro = conta ? Q_ContaContabil->FieldByName(QStringLiteral("POSSUI_CENTRO_CUSTO"))->AsInteger() : 0;
  const bool livre = MainTable->FieldByName(QStringLiteral("ORIGEM"))->AsString() != QLatin1String("A");
  const auto objeto = [this](bool sim) {
    abas::Libera(DBEdit1, sim);
    b_ObjetoCusto->SetEnabled(sim);
  };
  // A cost centre with a single linked object leaves nothing to choose: the object is filled in
  // and locked. The query returns the object's code only when exactly one is linked.
  if (centro == 1 && ObjetosDaConta() == 1) {
    const Variant codigo = Q_ContaContabil->FieldByName(QStringLiteral("CODIGO_OBJETO_CUSTO"))->Value();
    MainTable->FieldByName(QStringLiteral("CODIGO_OBJETO_CUSTO"))->SetValue(codigo);
    MainTable->FieldByName(QStringLiteral("DESCRICAO_OBJETO_CUSTO"))
        ->SetAsString(Descrito(codigo, Q_ContaContabil->FieldByName(QStringLiteral("DESCRICAO"))->Value()));
    objeto(false);
  } else if (centro != 0) {
    // Several linked objects, or none, leave the choice to the user, unless the row's origin locks
    // it.
    objeto(livre);
  } else {
    // An account without a cost centre takes no cost object, so one left from the previous
    // commitment is removed.
    MainTable->FieldByName(QStringLiteral("CODIGO_OBJETO_CUSTO"))->Clear();
    MainTable->FieldByName(QStringLiteral("DESCRICAO_OBJETO_CUSTO"))->Clear();
    objeto(false);
  }
}

void TF_Titulo_Pagar_Detalhe_Custo::DBEdit2Exit(TObject*) {
  // A locked commitment is not checked again, and an empty one may be left; B_GravaClick is where
  // an empty one is stopped.
  if (!DBEdit2->Enabled() || DBEdit2->Text().trimmed().isEmpty() || !EmEdicao(MainTable)) return;
  const double empenho = Num(MainTable->FieldByName(QStringLiteral("CODIGO_EMPENHO")));
  if (Unificado()) verifica_conta_contabil(empenho);
  // Uses the same statement as the search with the code added, so a typed commitment is accepted
  // only if the search would have listed it.
  if (Conta(SqlEmpenhos(Unificado()) + QStringLiteral("\n   AND E.CODIGO_EMPENHO = :empenho"),
            {{"empenho", empenho}, {"codigo_empresa", ValorTitulo("CODIGO_EMPRESA")}}) == 0) {
    // The focus is moved first because Recusa aborts and nothing after it runs.
    Foca(DBEdit2);
    Recusa(Unificado() ? QStringLiteral("Esta conta contábil pode não estar cadastrada, pode não estar ativa ou não estar "
                                        "marcada como visível para o módulo financeiro! Verifique o cadastro de Conta "
                                        "Contábil!")
                       : QStringLiteral("Este empenho pode não estar cadastrado ou então não permitido para o usuário, "
                                        "pode não estar ativo ou não ser um empenho financeiro! Verifique no cadastro de "
                                        "empenho!"));
  }
  MainTable->FieldByName(QStringLiteral("DESCRICAO_EMPENHO"))
      ->SetValue(BuscaValorCampo(QStringLiteral("TAVRO_GER.Empenho"), QStringLiteral("'('||trim(Codigo_Empenho)||') '||trim(Descricao)"),
                                 QStringLiteral("Codigo_Empenho"), {}, empenho));
}

// The database function picks the account from commitment, company and object together, so the
// label has to be refreshed when the object changes. It is blank when no account matches.
void TF_Titulo_Pagar_Detalhe_Custo::RotuloConta() {
  auto q = Consulta(QStringLiteral(
      "SELECT /*PRG #4044*/ CC.CONTA || ' - ' || CC.DESCRICAO FROM TAVRO_FIS.CONTA_CONTABIL CC\n"
      " WHERE CC.CONTA = TAVRO_FIN.PROCURA_CONTA_EMPENHO(:empenho, :codigo_empresa, :objeto) AND ") + kEmpresaOuMatriz);
  q->ParamByName(QStringLiteral("empenho")).SetAsFloat(Num(MainTable->FieldByName(QStringLiteral("CODIGO_EMPENHO"))));
  q->ParamByName(QStringLiteral("codigo_empresa")).SetValue(ValorTitulo("CODIGO_EMPRESA"));
  q->ParamByName(QStringLiteral("objeto")).SetValue(MainTable->FieldByName(QStringLiteral("CODIGO_OBJETO_CUSTO"))->Value());
  q->Open();
  lblContaContabil->SetCaption(q->IsEmpty() ? QString() : q->Fields()[0]->AsString());
}

void TF_Titulo_Pagar_Detalhe_Custo::DBEdit1Exit(TObject*) {
  // A locked object was set by its account or its origin, so it is not checked again; only the
  // label is refreshed.
  if (!DBEdit1->Enabled()) {
    RotuloConta();
    return;
  }
  if (DBEdit1->Text().trimmed().isEmpty() || !EmEdicao(MainTable)) {
    RotuloConta();
    return;
  }
  const double empenho = Num(MainTable->FieldByName(QStringLiteral("CODIGO_EMPENHO")));
  // This may replace or clear the typed object, which is why the object is read from the row only
  // further down.
  if (Unificado()) verifica_conta_contabil(empenho);
  // The account restricts the object only when it has more than one linked. With one or none, the
  // unified chart asks just for an active object granted to the user.
  const bool daConta = Unificado() && ObjetosDaConta() > 1;
  QString sql = kObjetosDoUsuario + QStringLiteral("\n   AND O.CODIGO_OBJETO_CUSTO = :objeto");
  // Three variants result: account link, commitment pair, or the user's grant alone. The binds
  // below follow the same three cases, since each variant has its own placeholders.
  if (daConta) sql += kDaConta;
  else if (!Unificado()) sql += kDoEmpenho;
  const Variant conta = daConta ? Q_ContaContabil->FieldByName(QStringLiteral("CODIGO_CONTA_CONTABIL"))->Value() : Null();
  const Variant objeto = MainTable->FieldByName(QStringLiteral("CODIGO_OBJETO_CUSTO"))->Value();
  int achados = 0;
  if (daConta) achados = Conta(sql, {{"objeto", objeto}, {"conta", conta}});
  else if (!Unificado()) achados = Conta(sql, {{"objeto", objeto}, {"empenho", empenho}, {"codigo_empresa", ValorTitulo("CODIGO_EMPRESA")}});
  else achados = Conta(sql, {{"objeto", objeto}});
  if (achados == 0) {
    Foca(DBEdit1);
    Recusa(Unificado() ? QStringLiteral("Este objeto de custo pode não estar cadastrado ou então não permitido para o usuário, "
                                        "pode não estar ativo ou não pertencer a esta conta contábil! Verifique no cadastro de "
                                        "Conta Contábil!")
                       : QStringLiteral("Este objeto de custo pode não estar cadastrado ou então não permitido para o usuário, "
                                        "pode não estar ativo ou não pertencer a este empenho! Verifique no cadastro de "
                                        "empenho!"));
  }
  MainTable->FieldByName(QStringLiteral("DESCRICAO_OBJETO_CUSTO"))
      ->SetAsString(Descrito(objeto, BuscaValorCampo(QStringLiteral("TAVRO_GER.OBJETO_CUSTO"), QStringLiteral("DESCRICAO"),
                                                     QStringLiteral("CODIGO_OBJETO_CUSTO"), {}, objeto)));
  // Comes after the check, so the label is worked out for an accepted object.
  RotuloConta();
}

// Only the description is filled here. The key that gets stored, ID_HISTORICO, is looked up from
// the code again when the row is posted.
void TF_Titulo_Pagar_Detalhe_Custo::DBEdit3Exit(TObject*) {
  if (!EmEdicao(MainTable)) return;
  const Variant codigo = MainTable->FieldByName(QStringLiteral("CODIGO_HISTORICO"))->Value();
  MainTable->FieldByName(QStringLiteral("DESCRICAO_HISTORICO"))
      ->SetValue(BuscaValorCampo(QStringLiteral("TAVRO_FIS.HISTORICO"), QStringLiteral("DESCRICAO"),
                                 QStringLiteral("CODIGO_HISTORICO"), {}, VarToStr(codigo)));
}

void TF_Titulo_Pagar_Detalhe_Custo::b_empenhoClick(TObject*) {
  abas::Escolhido(MainTable, DBEdit2, F_PesquisaGlobal2->Open(EmpresaSql(SqlEmpenhos(Unificado())), 2, 1, 1, pgWordSearch));
}

void TF_Titulo_Pagar_Detalhe_Custo::b_ObjetoCustoClick(TObject*) {
  const double empenho = Num(MainTable->FieldByName(QStringLiteral("CODIGO_EMPENHO")));
  // Refreshes the account first, since ObjetosDaConta answers for the last one opened and the
  // filter below depends on it.
  if (Unificado()) verifica_conta_contabil(empenho);
  QString sql = kObjetosDoUsuario;
  // The same three cases as in DBEdit1Exit, so the list and the check agree. The values are put
  // into the text as digits because the search receives no parameters; QString() copies the
  // constant, as replace changes its object in place.
  if (Unificado() && ObjetosDaConta() > 1)
    sql += QString(kDaConta).replace(
        QStringLiteral(":conta"),
        QString::number(Q_ContaContabil->FieldByName(QStringLiteral("CODIGO_CONTA_CONTABIL"))->AsInteger()));
  else if (!Unificado())
    sql += QString(kDoEmpenho).replace(QStringLiteral(":empenho"), QString::number(qlonglong(empenho)));
  abas::Escolhido(MainTable, DBEdit1, F_PesquisaGlobal2->Open(EmpresaSql(sql), 2, 1, 1, pgWordSearch));
}

void TF_Titulo_Pagar_Detalhe_Custo::b_HistoricoClick(TObject*) {
  const Variant v = F_PesquisaGlobal2->Open(
      QStringLiteral("SELECT /*PRG #4044*/ CODIGO_HISTORICO \"Código\", DESCRICAO \"Descrição\" FROM TAVRO_FIS.HISTORICO "
                     "ORDER BY DESCRICAO"),
      1, 2, 3, pgWordSearch);
  // Closing the search without a choice leaves the row as it was.
  if (VarIsNull(v)) return;
  if (!EmEdicao(MainTable)) MainTable->Edit();
  MainTable->FieldByName(QStringLiteral("CODIGO_HISTORICO"))->SetValue(v);
  MainTable->FieldByName(QStringLiteral("ID_HISTORICO"))
      ->SetValue(BuscaValorCampo(QStringLiteral("TAVRO_FIS.HISTORICO"), QStringLiteral("ID_HISTORICO"),
                                 QStringLiteral("CODIGO_HISTORICO"), {}, VarToStr(v)));
  // Called by hand because the field was written from code; it fills in the description.
  DBEdit3Exit(DBEdit3);
}

// ================================================================ the detail's cost tab

using tpdetalhe::Editando;

void TF_Titulo_Pagar_Detalhe::PreparaCustos() {
  Proprios& p = *proprios_;
  // These datasets belong to the detail; here they get their statements, events and links to the
  // editor, before AbreCustos opens them.
  Q_Custo_Titulo_Pagar->SQL().SetText(kDistribuicao);
  Q_Total_Custo->SQL().SetText(kTotal);
  // The description columns come from joins, so the dataset needs its own write statements. DECODE
  // stores 0 for a share without a value.
  Upd_Custo_Titulo_Pagar->InsertSQL().SetText(QStringLiteral(
      "INSERT /*PRG #4044*/ INTO TAVRO_FIN.CUSTO_TITULO_PAGAR\n"
      "  (ID_CUSTO_TITULO_PAGAR, SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPENHO, CODIGO_OBJETO_CUSTO, VALOR, ORIGEM,\n"
      "   OBSERVACAO, ID_HISTORICO)\n"
      "VALUES (:ID_CUSTO_TITULO_PAGAR, :SEQUENCIAL_TITULO_PAGAR, :CODIGO_EMPENHO, :CODIGO_OBJETO_CUSTO,\n"
      "        DECODE(:VALOR, NULL, 0, :VALOR), :ORIGEM, :OBSERVACAO, :ID_HISTORICO)"));
  // ORIGEM is left out, so a share keeps the origin it was inserted with.
  Upd_Custo_Titulo_Pagar->ModifySQL().SetText(QStringLiteral(
      "UPDATE /*PRG #4044*/ TAVRO_FIN.CUSTO_TITULO_PAGAR\n"
      "   SET SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR, CODIGO_OBJETO_CUSTO = :CODIGO_OBJETO_CUSTO,\n"
      "       CODIGO_EMPENHO = :CODIGO_EMPENHO, VALOR = :VALOR, OBSERVACAO = :OBSERVACAO, ID_HISTORICO = :ID_HISTORICO\n"
      " WHERE ID_CUSTO_TITULO_PAGAR = :ID_CUSTO_TITULO_PAGAR"));
  // The OLD_ prefix binds the key as it was loaded, which is the stored row to delete.
  Upd_Custo_Titulo_Pagar->DeleteSQL().SetText(QStringLiteral(
      "DELETE /*PRG #4044*/ FROM TAVRO_FIN.CUSTO_TITULO_PAGAR WHERE ID_CUSTO_TITULO_PAGAR = :OLD_ID_CUSTO_TITULO_PAGAR"));
  Q_Custo_Titulo_Pagar->SetUpdateObject(Upd_Custo_Titulo_Pagar);
  // proprios_ owns this source; the member set below is a plain pointer to it and must not be
  // deleted.
  p.DS_Total_Custo = std::make_unique<TDataSource>();
  p.DS_Total_Custo->SetDataSet(Q_Total_Custo);
  DS_Total_Custo = p.DS_Total_Custo.get();
  DS_Custo_Titulo_Pagar = p.DS_Custo.get();

  Q_Custo_Titulo_Pagar->AfterOpen = [](TDataSet* d) {
    if (TField* f = d->FindField(QStringLiteral("VALOR"))) f->SetDisplayFormat(QStringLiteral("##,###,##0.00"));
  };
  // The total is read from the database on each change of row, so it also follows the first row
  // after an opening.
  Q_Custo_Titulo_Pagar->AfterScroll = [this](TDataSet*) { ReabreTotalCusto(); };
  Q_Custo_Titulo_Pagar->AfterDelete = [this](TDataSet*) { ReabreTotalCusto(); };
  Q_Custo_Titulo_Pagar->AfterInsert = [this](TDataSet* d) {
    // The key is taken from the sequence at insertion, so the row can be identified before it is
    // posted.
    d->FieldByName(QStringLiteral("ID_CUSTO_TITULO_PAGAR"))
        ->SetAsFloat(ProximaSequencia(QStringLiteral("TAVRO_FIN.SQ_CUSTO_TITULO_PAGAR")));
    d->FieldByName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR"))->SetValue(ValorTitulo("SEQUENCIAL_TITULO_PAGAR"));
    // The suggestion on the next lines reads this total, so it must be fresh first. With 600 of
    // 1000 stored the new share starts at 400; with no share stored it starts at the title's 1000.
    ReabreTotalCusto();
    d->FieldByName(QStringLiteral("VALOR"))
        ->SetValue(Q_Total_Custo->IsEmpty() ? ValorTitulo("VALOR") : Q_Total_Custo->FieldByName(QStringLiteral("A_DISTRIBUIR"))->Value());
  };
  // An abort in this handler or in the one before deletion stops the operation, so the rules hold
  // for whichever caller posts or deletes.
  Q_Custo_Titulo_Pagar->BeforePost = [this](TDataSet* d) { Q_Custo_Titulo_PagarBeforePost(d); };
  // After each posted share the split of an invoice title may have to be rebuilt; for titles
  // without an invoice the call normally ends at its first tests.
  Q_Custo_Titulo_Pagar->AfterPost = [this](TDataSet*) { GeraCustoTituloPagar(); };
  Q_Custo_Titulo_Pagar->BeforeDelete = [this](TDataSet* d) { Q_Custo_Titulo_PagarBeforeDelete(d); };
  Q_Total_Custo->AfterOpen = [](TDataSet* d) {
    // The totals use the title's own mask so that they read like its value, with two decimals as
    // the fallback.
    const TField* mascara = DoTitulo("MASCARA");
    const QString formato = mascara && !mascara->AsString().isEmpty() ? mascara->AsString() : QStringLiteral("##,###,##0.00");
    for (const char* n : {"VALOR_DISTRIBUIDO", "A_DISTRIBUIR"})
      if (TField* f = d->FindField(QString::fromLatin1(n))) f->SetDisplayFormat(formato);
  };

  F_Titulo_Pagar_Detalhe_Custo->LigaDados(DS_Custo_Titulo_Pagar, DS_Total_Custo);
  DBTextDistribuido->SetDataSource(DS_Total_Custo);
  DBTextDistribuido->SetDataField(QStringLiteral("VALOR_DISTRIBUIDO"));

  b_adiciona->OnClick = [this](TObject* s) { b_adicionaClick(s); };
  b_modifica->OnClick = [this](TObject* s) { b_modificaClick(s); };
  b_exclui->OnClick = [this](TObject* s) { b_excluiClick(s); };
  // The menu items and the grid's double click share the buttons' handlers, so the permission
  // checks apply to them as well.
  Adiciona1->OnClick = [this](TObject* s) { b_adicionaClick(s); };
  Modifica1->OnClick = [this](TObject* s) { b_modificaClick(s); };
  Exclui1->OnClick = [this](TObject* s) { b_excluiClick(s); };
  DBGrid2->OnDblClick = [this](TObject* s) { b_modificaClick(s); };
  SpeedButton4->OnClick = [this](TObject* s) { SpeedButton4Click(s); };
  SpeedButton5->OnClick = [this](TObject* s) { SpeedButton5Click(s); };
  Edit2->OnKeyDown = [this](TObject*, Word& Key, TShiftState) {
    if (Key == VK_F3) SpeedButton4->Click();
  };
}

void TF_Titulo_Pagar_Detalhe::AbreCustos() {
  // Closed first so that the new key takes effect; it is also how rows written by database
  // procedures reach the grid.
  Q_Custo_Titulo_Pagar->Close();
  Q_Custo_Titulo_Pagar->ParamByName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).SetValue(ValorTitulo("SEQUENCIAL_TITULO_PAGAR"));
  Q_Custo_Titulo_Pagar->Open();
  ReabreTotalCusto();
}

void TF_Titulo_Pagar_Detalhe::ReabreTotalCusto() {
  Q_Total_Custo->Close();
  // Bound from the current title on each call, so the total follows a change of title.
  Q_Total_Custo->ParamByName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).SetValue(ValorTitulo("SEQUENCIAL_TITULO_PAGAR"));
  Q_Total_Custo->Open();
  // "A Distribuir": what the stored split leaves, or the whole title without one.
  if (Q_Total_Custo->IsEmpty()) {
    DBTextADistribuir->SetDataSource(F_Titulo_Pagar ? F_Titulo_Pagar->DS_TituloPagar : nullptr);
    DBTextADistribuir->SetDataField(QStringLiteral("VALOR"));
  } else {
    DBTextADistribuir->SetDataSource(DS_Total_Custo);
    DBTextADistribuir->SetDataField(QStringLiteral("A_DISTRIBUIR"));
  }
}

// Returns true or aborts; false is not a result. Callers therefore ignore the value and place the
// call first.
bool TF_Titulo_Pagar_Detalhe::VerificaPermissaoDistribuicao(int Acao) {
  static const char* const kPalavras[] = {"adicionar", "alterar", "excluir"};
  // A value outside 0 to 2 falls back to the first word instead of reading past the array.
  const QString palavra = QString::fromLatin1(kPalavras[Acao < 0 || Acao > 2 ? 0 : Acao]);
  auto q = Consulta(QStringLiteral(
      "SELECT /*PRG #4044*/ NVL(PERMITE_EXCLUIR_DISTRIB_FIN, 0) PERMITE, ALTERAR_DISTRIBUICAO FROM TAVRO_RH.FUNCIONARIO\n"
      " WHERE USERNAME = USER"));
  q->Open();
  // One flag governs adding, changing and deleting; Acao changes only the wording. A user with no
  // employee row, or with the flag null, is refused.
  if (q->IsEmpty() || q->Fields()[0]->AsInteger() == 0) {
    MessageDlg(QStringLiteral("Usuário não possui permissão para ") + palavra + QStringLiteral(" a Distribuição Financeira !"),
               mtInformation, mbOK);
    Abort();
  }
  // The second right matters only where payment approval is in use and the title's approval status
  // is "A" or "V".
  if (tpdetalhe::Configuracao("APROVACAO_PAGAMENTO") != 1) return true;
  const QString situacao = VarToStr(ValorTitulo("SITUACAO_APROVACAO"));
  if (situacao != QLatin1String("A") && situacao != QLatin1String("V")) return true;
  // Only an explicit 0 refuses: a null right lets the user through, and so does a title whose
  // ORIGEM is "P".
  if (VarToStr(ValorTitulo("ORIGEM")) != QLatin1String("P") && !q->Fields()[1]->IsNull() && q->Fields()[1]->AsInteger() == 0) {
    MessageDlg(QStringLiteral("Usuário não possui permissão para ") + palavra +
                   QStringLiteral(" a Distribuição Financeira de Títulos Aprovados ou Vistados !"),
               mtInformation, mbOK);
    Abort();
  }
  return true;
}

void TF_Titulo_Pagar_Detalhe::b_adicionaClick(TObject*) {
  VerificaPermissaoDistribuicao(0);
  TQuery* t = Titulo();
  // With a stored title out of edit and its value unchanged, the click puts the title in edit and
  // stops here. The editor opens on a click made with the title in edit or its value changed.
  if (!Editando(t) && !ValorMudou()) {
    t->Edit();
    desabilita_origem_avulso();
    return;
  }
  // The title is saved before the share, because the share carries its key and kTotal measures
  // what is left against the stored value.
  Gravar(t);
  if (!Editando(t)) t->Edit();
  TQuery* custos = Q_Custo_Titulo_Pagar;
  F_Titulo_Pagar_Detalhe_Custo->NovoRegistro(custos);
  // Posting the share can save the title again through GeraCustoTituloPagar, which takes it out of
  // edit.
  if (!Editando(t)) t->Edit();
  desabilita_origem_avulso();
}

void TF_Titulo_Pagar_Detalhe::b_modificaClick(TObject*) {
  VerificaPermissaoDistribuicao(1);
  // The grid's double click and the menu reach this handler even when the button is disabled, so
  // its state is tested here.
  if (!b_modifica->Enabled() || Q_Custo_Titulo_Pagar->IsEmpty()) return;
  TQuery* t = Titulo();
  // A new title or a changed value is stored first, so that the amount left is measured against
  // the value on screen.
  if (t->State() == dsInsert || ValorMudou()) {
    Gravar(t);
    Q_Custo_Titulo_Pagar->Edit();
  }
  TQuery* custos = Q_Custo_Titulo_Pagar;
  F_Titulo_Pagar_Detalhe_Custo->AlteraRegistro(custos);
}

void TF_Titulo_Pagar_Detalhe::b_excluiClick(TObject*) {
  VerificaPermissaoDistribuicao(2);
  if (Q_Custo_Titulo_Pagar->IsEmpty()) return;
  TQuery* custos = Q_Custo_Titulo_Pagar;
  F_Titulo_Pagar_Detalhe_Custo->ExcluiRegistro(custos);
  // The total is read again so that the warning below reflects the deletion: a title of 1000 with
  // 750 still split reports 250 missing.
  ReabreTotalCusto();
  QString falta;
  // With no share left the whole title value is missing. This only warns; the deletion stands and
  // an incomplete split is allowed here.
  if (Q_Total_Custo->IsEmpty()) falta = DoTitulo("VALOR")->DisplayText();
  else if (Q_Total_Custo->FieldByName(QStringLiteral("A_DISTRIBUIR"))->AsFloat() > 0)
    falta = Q_Total_Custo->FieldByName(QStringLiteral("A_DISTRIBUIR"))->DisplayText();
  if (!falta.isEmpty())
    MessageDlg(QStringLiteral("Atenção! Faltam ") + falta + QStringLiteral(" a serem distribuídos na apuração dos custos!!!"),
               mtWarning, mbOK);
}

void TF_Titulo_Pagar_Detalhe::SpeedButton4Click(TObject*) {
  const Variant v = F_PesquisaGlobal5->Open(
      QStringLiteral("SELECT /*PRG #4044*/ ID_TABELA_RATEIO \"Tabela\", DESCRICAO \"Descrição\" FROM TAVRO_GER.TABELA_RATEIO"), 1, 2,
      1, pgWordSearch);
  if (VarIsNull(v)) return;
  // Choosing a table only shows its number and description; nothing is split until
  // SpeedButton5Click.
  Edit2->SetText(VarToStr(v));
  lblTabela->SetCaption(VarToStr(BuscaValorCampo(QStringLiteral("TAVRO_GER.TABELA_RATEIO"), QStringLiteral("DESCRICAO"),
                                                 QStringLiteral("ID_TABELA_RATEIO"), {}, v)));
}

void TF_Titulo_Pagar_Detalhe::SpeedButton5Click(TObject*) {
  TQuery* t = Titulo();
  // The save is skipped for a stored title with an unchanged value that is out of edit or already
  // settled. In other cases the database must get the title first, because the procedure below
  // receives only its key.
  const bool semMudanca = t->State() != dsInsert && !ValorMudou() && (t->State() != dsEdit || !DoTitulo("DATA_BAIXA")->IsNull());
  if (!semMudanca) {
    Grava();
    if (!Editando(t)) t->Edit();
  }
  const QString tabela = Edit2->Text().trimmed();
  if (tabela.isEmpty()) return;
  const QString nome = VarToStr(BuscaValorCampo(QStringLiteral("TAVRO_GER.TABELA_RATEIO"), QStringLiteral("DESCRICAO"),
                                                QStringLiteral("ID_TABELA_RATEIO"), {}, tabela));
  lblTabela->SetCaption(nome);
  // Asked before the call because the block commits in the database and cannot be undone by
  // cancelling the title.
  if (MessageDlg(QStringLiteral("Deseja incluir a Distribuição Financeira com base na Tabela ") + nome + QStringLiteral("?"),
                 mtConfirmation, mbYes | mbNo) != mrYes)
    return;
  auto b = Consulta(QStringLiteral(
      "BEGIN TAVRO_GER.PKG_TABELA_RATEIO_ITEM.INCLUIR_CUSTO_TITULO_PAGAR(:p_id_tabela_rateio, :p_sequencial_titulo_pagar); "
      "COMMIT; END;"));
  b->ParamByName(QStringLiteral("p_id_tabela_rateio")).SetAsString(tabela);
  b->ParamByName(QStringLiteral("p_sequencial_titulo_pagar")).SetValue(ValorTitulo("SEQUENCIAL_TITULO_PAGAR"));
  b->ExecSQL();
  // The procedure wrote the shares directly in the database, so the grid must be loaded again.
  AbreCustos();
}

// ---------------------------------------------------------------- checks of a share

void TF_Titulo_Pagar_Detalhe::TravaNotaCusto(bool Alterou) {
  // The lock concerns commitment and object only; a change of value or note arrives here as false
  // and passes.
  if (!Alterou) return;
  const TField* nota = DoTitulo("SEQUENCIAL_NOTA_ENTRADA");
  if (Vazio(nota) || VarToStr(ValorTitulo("ORIGEM")) != QLatin1String("M")) return;
  auto q = Consulta(QStringLiteral(
      "SELECT /*PRG #4044*/ N.ORIGEM, N.DATA_ENTRADA, C.DATA_SISTEMA_CUSTO_NE FROM TAVRO_MAT.NOTA_ENTRADA N, TAVRO.CONFIG_TAVRO C\n"
      " WHERE N.SEQUENCIAL_NOTA_ENTRADA = :nota"));
  q->ParamByName(QStringLiteral("nota")).SetValue(nota->Value());
  q->Open();
  // The lock needs an invoice of origin "M" and both dates; if one is missing the share stays open
  // to change.
  if (q->IsEmpty() || q->Fields()[0]->AsString() != QLatin1String("M") || q->Fields()[1]->IsNull() || q->Fields()[2]->IsNull())
    return;
  // Once the invoice cost system was running on the day the invoice entered, the split must be
  // changed at the invoice. A start on 1 March locks an invoice entered on 10 March, but not one
  // entered on 20 February.
  if (Trunc(q->Fields()[2]->AsDateTime()) <= Trunc(q->Fields()[1]->AsDateTime())) {
    MessageDlg(QStringLiteral("Operação não permitida ! Para ajustar a Distribuição Financeira de Títulos originados de Notas "
                              "de Entrada, é necessário ajustar a Distribuição Financeira da Nota!"),
               mtError, mbOK);
    Abort();
  }
}

// Runs for each share about to be stored, from the editor or elsewhere, and stops at the first
// rule broken. The order matters: the grants are tested on the object as entered, while step 6 may
// fill, replace or clear it.
void TF_Titulo_Pagar_Detalhe::Q_Custo_Titulo_PagarBeforePost(TDataSet* d) {
  TF_Titulo_Pagar_Detalhe_Custo* ed = F_Titulo_Pagar_Detalhe_Custo;
  const auto campo = [d](const char* n) { return d->FieldByName(QString::fromLatin1(n)); };
  const bool unificado = Unificado();
  const Variant empresa = ValorTitulo("CODIGO_EMPRESA");
  const double empenho = Num(campo("CODIGO_EMPENHO"));
  // This and objeto read the row when called, not here, so the checks after step 6 see the object
  // that step left. An empty object is bound as 0.
  const auto temObjeto = [&] { return !Vazio(campo("CODIGO_OBJETO_CUSTO")); };
  const auto objeto = [&] { return Variant(Num(campo("CODIGO_OBJETO_CUSTO"))); };
  // The account facts of the commitment, as the editor reads them.
  if (ed && unificado) {
    // Opened directly instead of through verifica_conta_contabil, which would already change the
    // object and the controls before the user's grants are tested.
    ed->Q_ContaContabil->Close();
    ed->Q_ContaContabil->ParamByName(QStringLiteral("codigo_empenho")).SetAsFloat(empenho);
    ed->Q_ContaContabil->ParamByName(QStringLiteral("codigo_empresa")).SetValue(empresa);
    ed->Q_ContaContabil->Open();
  }
  // Without the editor or the unified chart this is 0, which switches off the refusals below that
  // ask for more than one object.
  const int objetosConta = ed && unificado ? ed->ObjetosDaConta() : 0;
  // Objects tied to the account whose number is the commitment (CC of the company or its head office).
  const QString kLigadoConta = QStringLiteral(
                                   "\n   AND EXISTS (SELECT 1 FROM TAVRO_FIS.CONTA_CONTABIL CC, TAVRO_FIS.CONTA_CONTABIL_OBJETO_CUSTO CO\n"
                                   "                WHERE CC.CONTA = :empenho AND CO.CODIGO_CONTA_CONTABIL = CC.CODIGO_CONTA_CONTABIL\n"
                                   "                  AND CO.CODIGO_OBJETO_CUSTO = O.CODIGO_OBJETO_CUSTO AND ") +
                               kEmpresaOuMatriz + QStringLiteral(")");
  // With false it asks whether the user reaches the commitment through some object; with true,
  // whether through this share's object. That lets step 1 tell a wrong commitment from a wrong
  // object.
  const auto concedido = [&](bool comObjeto) {
    // Not unified: an object granted to the user that the commitment pairs allow for the company.
    QString sql = kObjetosDoUsuario + QStringLiteral(
                                          "\n   AND EXISTS (SELECT 1 FROM TAVRO_GER.EMPENHO_CONTA EC WHERE EC.CODIGO_OBJETO_CUSTO = "
                                          "O.CODIGO_OBJETO_CUSTO\n"
                                          "                  AND EC.CODIGO_EMPENHO = :empenho AND EC.CODIGO_EMPRESA = :codigo_empresa)");
    // Drops the active condition, so an object made inactive later does not fail this test. The
    // text removed must match kObjetosDoUsuario letter for letter, or the condition stays without
    // notice.
    sql.replace(QStringLiteral("O.ATIVO = 1 AND "), QString());
    if (comObjeto) {
      sql += QStringLiteral("\n   AND O.CODIGO_OBJETO_CUSTO = :objeto");
      return Conta(sql, {{"empenho", empenho}, {"codigo_empresa", empresa}, {"objeto", objeto()}}) > 0;
    }
    return Conta(sql, {{"empenho", empenho}, {"codigo_empresa", empresa}}) > 0;
  };
  // The counterpart for the unified chart: the link goes through the account instead of the pairs,
  // and here the object must be active.
  const auto daContaConcedido = [&](bool comObjeto) {
    QString sql = kObjetosDoUsuario + kLigadoConta;
    if (comObjeto) {
      sql += QStringLiteral("\n   AND O.CODIGO_OBJETO_CUSTO = :objeto");
      return Conta(sql, {{"empenho", empenho}, {"codigo_empresa", empresa}, {"objeto", objeto()}}) > 0;
    }
    return Conta(sql, {{"empenho", empenho}, {"codigo_empresa", empresa}}) > 0;
  };

  // 1. the user's grants
  if (tpdetalhe::ConfiguracaoTexto("CALCULO_FATURAMENTO") != QLatin1String("METODO_C")) {
    if (!unificado) {
      if (!concedido(false)) Recusa(QStringLiteral("Empenho Inexistente ou não permitido para o usuário!"));
      if (temObjeto() && !concedido(true)) Recusa(QStringLiteral("Objeto Custo Inexistente ou não permitido para o usuário!"));
    } else {
      // An account with one linked object or none gives the user no choice to refuse, so only
      // accounts with more than one are held to the grants.
      if (!daContaConcedido(false) && objetosConta > 1)
        Recusa(QStringLiteral("Conta Contábil Inexistente ou não permitida para o usuário!"));
      if (temObjeto() && !daContaConcedido(true) && objetosConta > 1)
        Recusa(QStringLiteral("Objeto Custo não permitido para o usuário ou Objeto de Custo não configurado para a conta, "
                              "verifique no Plano de Contas Unificado, aba Objeto Custo!"));
    }
  }
  // 2. the commitment and cost object pair
  if (!unificado) {
    // Independent of the user: the pair must exist for the company, with an active financial
    // commitment. A share without an object is tested too, with 0 as its object.
    const int par = Conta(QStringLiteral("SELECT 1 FROM TAVRO_GER.EMPENHO_CONTA EC, TAVRO_GER.EMPENHO E\n"
                                         " WHERE EC.CODIGO_EMPENHO = :empenho AND EC.CODIGO_EMPRESA = :codigo_empresa\n"
                                         "   AND EC.CODIGO_OBJETO_CUSTO = :objeto AND E.CODIGO_EMPENHO = EC.CODIGO_EMPENHO\n"
                                         "   AND E.ATIVO = 1 AND E.TIPO_EMPENHO_FINANCEIRO = 1"),
                          {{"empenho", empenho}, {"codigo_empresa", empresa}, {"objeto", objeto()}});
    if (par == 0) Recusa(QStringLiteral("Empenho não cadastrado ou não permitido para o objeto de custo!"));
  } else {
    const int par = Conta(QStringLiteral("SELECT 1 FROM TAVRO_GER.OBJETO_CUSTO O WHERE O.CODIGO_OBJETO_CUSTO = :objeto") + kLigadoConta,
                          {{"empenho", empenho}, {"codigo_empresa", empresa}, {"objeto", objeto()}});
    if (par == 0 && objetosConta > 1)
      Recusa(QStringLiteral("Conta Contábil não cadastrada ou não permitida para o objeto de custo!"));
  }
  // 3. the cost object itself
  if (temObjeto()) {
    const bool ok = unificado ? daContaConcedido(true) : concedido(true);
    // The same leniency as in step 1: under the unified chart the refusal applies only when the
    // account has several objects.
    if (!ok && (!unificado || objetosConta > 1))
      Recusa(QStringLiteral("Objeto Custo não cadastrado ou não permitido para o usuário!"));
  }
  // 4. an expense or non-operating commitment
  if (Conta(QStringLiteral("SELECT 1 FROM TAVRO_GER.EMPENHO E, TAVRO_GER.GRUPO_EMPENHO G\n"
                           " WHERE E.CODIGO_EMPENHO = :empenho AND G.CODIGO_GRUPO_EMPENHO = E.CODIGO_GRUPO_EMPENHO\n"
                           "   AND G.TIPO IN ('D', 'I')"),
            {{"empenho", empenho}}) == 0)
    Recusa(QStringLiteral("O empenho deve pertencer a um grupo de empenho do tipo 'Despesas' ou 'Não Operacionais' !"), mtError);
  // 5. the minimum due period
  {
    auto q = Consulta(QStringLiteral(
        "SELECT /*PRG #4044*/ DIAS_MINIMO_VENCIMENTO FROM TAVRO_FIN.PARAMETROS WHERE CODIGO_EMPRESA = :local"));
    q->ParamByName(QStringLiteral("local")).SetValue(ValorTitulo("CODIGO_EMPRESA_LOCAL"));
    q->Open();
    const TField* vencimento = DoTitulo("DATA_VENCIMENTO");
    const TField* emissao = DoTitulo("DATA_EMISSAO");
    double minimo = 0, dias = 0;
    if (!q->IsEmpty()) {
      // A settled title is exempt from the company's minimum, though a minimum of the commitment
      // below can still apply.
      minimo = DoTitulo("DATA_BAIXA")->IsNull() ? Num(q->Fields()[0]) : 0;
      if (!vencimento->IsNull() && !emissao->IsNull())
        dias = Trunc(vencimento->AsDateTime()) - Trunc(emissao->AsDateTime());
    }
    // -1 stands for no minimum on the commitment, which keeps it apart from a real 0. MIN without
    // grouping gives a row even for no match, so the field can be read directly.
    auto e = Consulta(QStringLiteral(
        "SELECT /*PRG #4044*/ NVL(MIN(E.DIAS_MINIMO_VENCIMENTO), -1) FROM TAVRO_FIN.PARAMETROS_EMPENHO E, TAVRO_FIN.PARAMETROS P\n"
        " WHERE P.CODIGO_EMPRESA = :codigo_empresa AND E.ID_PARAMETRO = P.ID_PARAMETRO AND E.CODIGO_EMPENHO = :empenho"));
    e->ParamByName(QStringLiteral("codigo_empresa")).SetValue(empresa);
    e->ParamByName(QStringLiteral("empenho")).SetAsString(campo("CODIGO_EMPENHO")->AsString());
    e->Open();
    // The commitment's minimum replaces the company's even when it is lower. With 10 for the
    // company, 5 for the commitment and 7 days from issue to due date, the share passes; without
    // the commitment's 5 it would be refused.
    if (e->Fields()[0]->AsFloat() >= 0) minimo = e->Fields()[0]->AsFloat();
    // The release is looked up last, so it is asked for only when the period is too short; any
    // result other than 0 lets the share through.
    if (minimo > 0 && dias < minimo &&
        LiberacaoVencimento(VarToStr(ValorTitulo("NUMERO_TITULO")), UsuarioBanco().trimmed().toUpper(), Num(DoTitulo("CODIGO_EMPRESA")),
                            Num(DoTitulo("CODIGO_FORNECEDOR")), vencimento->AsDateTime()) == 0)
      Recusa(QStringLiteral("O prazo de vencimento deve ser maior que ") + FloatToStr(minimo) + QStringLiteral(" dias!"),
             mtInformation);
  }
  // 6. the account of the commitment (unified chart)
  if (unificado && ed) {
    // Now the account is allowed to change the row: a single linked object is filled in, or the
    // object is cleared. The checks below read the result.
    ed->verifica_conta_contabil(empenho);
    // Stricter than the steps above: one linked object is enough to require that the share's
    // object is active and linked to the account.
    if (ed->ObjetosDaConta() >= 1 &&
        Conta(QStringLiteral("SELECT 1 FROM TAVRO_GER.OBJETO_CUSTO O WHERE O.CODIGO_OBJETO_CUSTO = :objeto AND O.ATIVO = 1") +
                  kLigadoConta,
              {{"empenho", empenho}, {"codigo_empresa", empresa}, {"objeto", objeto()}}) == 0)
      Recusa(QStringLiteral("Objeto de Custo não permitido para esta Conta Contábil! Verificar Tabela de Rateio! "), mtError);
    // An account without a cost centre must not store an object; the clearing is repeated here at
    // the row itself, just before it is written.
    if (ed->Q_ContaContabil->IsEmpty() || ed->Q_ContaContabil->FieldByName(QStringLiteral("POSSUI_CENTRO_CUSTO"))->AsInteger() == 0)
      campo("CODIGO_OBJETO_CUSTO")->Clear();
    // The same list as the editor's search, so a share that did not come through the editor's
    // exits meets the same rule.
    if (!Vazio(campo("CODIGO_EMPENHO")) &&
        Conta(SqlEmpenhos(true) + QStringLiteral("\n   AND E.CODIGO_EMPENHO = :empenho"),
              {{"empenho", empenho}, {"codigo_empresa", empresa}}) == 0)
      Recusa(QStringLiteral("Conta Contábil inválida ou não visível no Módulo Financeiro! É necessário configurá-la no cadastro "
                            "de Plano de Contas! "),
             mtError);
  }
  // 7. the split of an invoice title follows the invoice's
  const bool mudou = d->State() == dsInsert ||
                     VarToStr(campo("CODIGO_EMPENHO")->OldValue()) != campo("CODIGO_EMPENHO")->AsString() ||
                     VarToStr(campo("CODIGO_OBJETO_CUSTO")->OldValue()) != campo("CODIGO_OBJETO_CUSTO")->AsString();
  // A new row counts as changed, and so does a different commitment or object. It runs after step
  // 6, so an object replaced there is also noticed.
  TravaNotaCusto(mudou);
  // 8
  campo("ID_HISTORICO")->SetValue(BuscaValorCampo(QStringLiteral("TAVRO_FIS.HISTORICO"), QStringLiteral("ID_HISTORICO"),
                                                  QStringLiteral("Codigo_Historico"), {}, campo("CODIGO_HISTORICO")->AsString()));
}

// Deleting a share changes the split by definition, so the invoice lock applies without a
// comparison.
void TF_Titulo_Pagar_Detalhe::Q_Custo_Titulo_PagarBeforeDelete(TDataSet*) { TravaNotaCusto(true); }

// ---------------------------------------------------------------- rebuild from the invoice

namespace {

// The title is linked to an invoice, its split is missing or its value changed, and the
// invoice cost system had started when the title was emitted.
bool PrecisaRefazer() {
  if (Vazio(DoTitulo("SEQUENCIAL_NOTA_ENTRADA"))) return false;
  const Variant inicio = ValorConfiguracao(QStringLiteral("DATA_SISTEMA_CUSTO_NE"));
  const TField* emissao = DoTitulo("DATA_EMISSAO");
  if (VarIsNull(inicio) || VarToStr(inicio).isEmpty() || !emissao || emissao->IsNull()) return false;
  // Titles issued before the invoice cost system started keep their split as it is; one issued on
  // the starting day is rebuilt.
  if (Trunc(VarToDateTime(inicio)) > Trunc(emissao->AsDateTime())) return false;
  const int linhas = Conta(QStringLiteral("SELECT 1 FROM TAVRO_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :chave"),
                           {{"chave", ValorTitulo("SEQUENCIAL_TITULO_PAGAR")}});
  // The comparison is with the stored value, so the answer turns to no once the new value is
  // written. The decision therefore has to be taken before that write and remembered in
  // custoDecidido.
  return linhas == 0 || ValorMudou();
}

// The commit belongs only outside a transaction. Within the title's save it would end that
// transaction early and make a later rollback impossible.
void Refaz(bool comCommit) {
  auto b = Consulta(QStringLiteral("BEGIN TAVRO_MAT.PKG_NOTA_ENTRADA_CUSTO.GERA_CUSTO_TITULO_PAGAR(:SEQUENCIAL_NOTA_ENTRADA, "
                                   ":SEQUENCIAL_TITULO_PAGAR, :DATA_VENCIMENTO); ") +
                    (comCommit ? QStringLiteral("COMMIT; ") : QString()) + QStringLiteral("END;"));
  b->ParamByName(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")).SetValue(ValorTitulo("SEQUENCIAL_NOTA_ENTRADA"));
  b->ParamByName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).SetValue(ValorTitulo("SEQUENCIAL_TITULO_PAGAR"));
  b->ParamByName(QStringLiteral("DATA_VENCIMENTO")).SetValue(ValorTitulo("DATA_VENCIMENTO"));
  b->ExecSQL();
}

// Reports the failure without raising it again, so the title's save is not stopped by a failed
// rebuild.
void Avisa(const std::exception& e) {
  ShowMessage(QStringLiteral("Erro ao atualizar a Distribuição Financeira. (") + TextoErro(e) + QStringLiteral(")"));
}

}  // namespace

void TF_Titulo_Pagar_Detalhe::GeraCustoTituloPagar() {
  TQuery* t = Titulo();
  if (!t || !t->Active() || t->IsEmpty()) return;
  // Taking the focus out of DBEdit7 runs its exit before the title's values are read below.
  if (ActiveControl() == DBEdit7 && dbMultaPerc->CanFocus()) dbMultaPerc->SetFocus();
  // custoDecidido is set when this method's own save comes back here; by then the value is stored
  // and PrecisaRefazer could answer no.
  if (!proprios_->custoDecidido && !PrecisaRefazer()) return;
  // The title's own save posted it: the rebuild waits for the title's update in that save.
  if (!Editando(t) && t->Database().InTransaction() && t->UpdatesPending()) {
    // Leaves the order for GeraCustoPendente, which does nothing unless this flag is set.
    proprios_->custoPendente = true;
    return;
  }
  if (t->State() == dsEdit) {
    // The value, the title and the rebuild in one transaction; the decision taken above, on the
    // value stored before this write, goes into the store.
    TDatabase& db = t->Database();
    // Only the call that opened the transaction commits it or rolls it back; inside another's
    // transaction the outcome is left to the owner.
    const bool propria = !db.InTransaction();
    if (propria) db.StartTransaction();
    try {
      auto u = Consulta(QStringLiteral(
          "UPDATE /*PRG #4044*/ TAVRO_FIN.TITULO_PAGAR SET VALOR = :VALOR WHERE SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR"));
      u->ParamByName(QStringLiteral("VALOR")).SetValue(ValorTitulo("VALOR"));
      u->ParamByName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).SetValue(ValorTitulo("SEQUENCIAL_TITULO_PAGAR"));
      u->ExecSQL();
      // Set only around the save and reset on both ways out, so the decision does not leak into a
      // later posting.
      proprios_->custoDecidido = true;
      Gravar(t);  // its save runs the rebuild
      proprios_->custoDecidido = false;
      if (propria) db.Commit();
    } catch (...) {
      proprios_->custoDecidido = false;
      // A failed save must not leave a rebuild waiting that the next title's save would pick up.
      proprios_->custoPendente = false;
      if (propria && db.InTransaction()) db.Rollback();
      // The failure goes on to the caller, so the posting that led here does not pass for a
      // success and the reload below is skipped.
      throw;
    }
    // The rebuild wrote the shares in the database, so the grid is read again once the save is
    // through.
    AbreCustos();
    return;
  }
  if (t->Database().InTransaction()) {
    // Inside a transaction the rebuild takes the savepoint path, so its failure undoes only itself
    // and there is no commit here.
    proprios_->custoPendente = true;
    GeraCustoPendente();
  } else {
    try {
      // With no transaction open, the block commits its own work.
      Refaz(true);
    } catch (const EAbort&) {
      // An abort is passed on silently; other failures become a message.
      throw;
    } catch (const std::exception& e) {
      Avisa(e);
    }
  }
  // Reached after a failure too, so the grid shows what the database really holds.
  AbreCustos();
}

void TF_Titulo_Pagar_Detalhe::GeraCustoPendente() {
  if (!proprios_->custoPendente) return;
  // Cleared before the work, so a second call in the same save does not rebuild twice.
  proprios_->custoPendente = false;
  // Set before the attempt, so it stays true even when the rebuild fails and is rolled back.
  proprios_->custoRefeito = true;
  // The savepoint must stand before the rebuild: a later rollback to it keeps the title's own
  // changes in the transaction.
  auto marca = Consulta(kSavepoint);
  marca->ExecSQL();
  try {
    // Without a commit: the rebuilt shares become permanent together with the title, or are lost
    // with it.
    Refaz(false);
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception& e) {
    // Only the rebuild is undone; the title's save goes on.
    auto volta = Consulta(QStringLiteral("ROLLBACK TO GERA_CUSTO_TITULO"));
    // The rollback comes before the message, so no half-made split stays in the transaction while
    // the dialog waits for the user.
    volta->ExecSQL();
    Avisa(e);
  }
}
