/*
 * Edits one line of the invoice's cost distribution and keeps its codes, descriptions and ledger
 * account consistent while the user moves between the edits. Leaving an edit checks the typed code
 * against the database and writes the description found into the line; the search buttons offer
 * lists built on much the same conditions. Two modes run through all of it: under the unified
 * chart the commitment code is itself the account number and Q_ContaContabil decides whether a
 * cost object applies, otherwise the account is looked up from commitment, company and cost
 * object. FormShow reads the mode and opens the exit checks, so it must run before they do any
 * work, and LigaDados must have bound the controls by then.
 */
#include "module/incoming_invoices/U_NotasEntradaDetalheCusto.h"

#include "module/framework/U_PesquisaGlobal2.h"
#include "module/framework/U_TAVRO.h"
#include "module/incoming_invoices/U_NotasEntradaAbas.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Menus.h"

using namespace abas;

namespace {

// Blank text and text that does not parse both give 0, so "12a" reaches a query as code 0 instead
// of raising a conversion error.
double Numero(const TField* f) {
  double d = 0;
  return !Vazio(f) && TryStrToFloat(f->AsString().trimmed(), d) ? d : 0;
}

}  // namespace

// Builds the whole form in code, then wires the handlers and prepares the two queries that outlive
// a single check. The data binding is left to LigaDados, because the data sources belong to the
// caller.
TF_NotasEntradaDetalheCusto::TF_NotasEntradaDetalheCusto(TComponent* AOwner) : TF_DetailGrid2(AOwner) {
  SetName(QStringLiteral("F_NotasEntradaDetalheCusto"));
  SetCaption(QStringLiteral("Detalhes Distribuição Financeira"));
  SetBounds(0, 0, 560, 300);
  auto* painel = Cria<TPanel>(this, this, "PanelDados", 0, 37, 560, 220);
  painel->SetAlign(alClient);
  Rotulo(this, painel, QStringLiteral("Valor"), 8, 6);
  DBEdit4 = Cria<TDBEdit>(this, painel, "DBEdit4", 8, 22, 110, 21);
  Rotulo(this, painel, QStringLiteral("Distribuído R$ "), 150, 6, 100);
  DBTextDistribuido = Cria<TDBText>(this, painel, "DBTextDistribuido", 150, 24, 110, 17);
  Rotulo(this, painel, QStringLiteral("A Distribuir R$ "), 290, 6, 100);
  DBTextADistribuir = Cria<TDBText>(this, painel, "DBTextADistribuir", 290, 24, 110, 17);
  GroupBox1 = Cria<TGroupBox>(this, painel, "GroupBox1", 4, 50, 550, 168);
  GroupBox1->SetCaption(QStringLiteral("Destino"));
  Label2 = Rotulo(this, GroupBox1, QStringLiteral("Empenho"), 8, 22);
  DBEdit2 = Cria<TDBEdit>(this, GroupBox1, "DBEdit2", 8, 38, 90, 21);
  b_empenho = BotaoPesquisa(this, GroupBox1, "b_empenho", DBEdit2, true);
  DBTextEmpenho = Cria<TDBText>(this, GroupBox1, "DBTextEmpenho", 128, 41, 410, 17);
  Rotulo(this, GroupBox1, QStringLiteral("Objeto Custo"), 8, 64);
  DBEdit1 = Cria<TDBEdit>(this, GroupBox1, "DBEdit1", 8, 80, 90, 21);
  b_ObjetoCusto = BotaoPesquisa(this, GroupBox1, "b_ObjetoCusto", DBEdit1, true);
  DBTextObjetoCusto = Cria<TDBText>(this, GroupBox1, "DBTextObjetoCusto", 128, 83, 410, 17);
  Panel1 = Cria<TPanel>(this, GroupBox1, "Panel1", 4, 106, 540, 52);
  Rotulo(this, Panel1, QStringLiteral("Conta Contábil"), 4, 2);
  DBEdit3 = Cria<TDBEdit>(this, Panel1, "DBEdit3", 4, 18, 90, 21);
  b_ContaContabil = BotaoPesquisa(this, Panel1, "b_ContaContabil", DBEdit3, true);
  DBTextConta = Cria<TDBText>(this, Panel1, "DBTextConta", 124, 21, 410, 17);
  // Each exit handler also runs when focus leaves for a search button, so it has to cope with a
  // half-filled line; the guards at the top of each one do that.
  DBEdit2->OnExit = [this](TObject* s) { DBEdit2Exit(s); };
  DBEdit1->OnExit = [this](TObject* s) { DBEdit1Exit(s); };
  DBEdit3->OnExit = [this](TObject* s) { DBEdit3Exit(s); };
  b_empenho->OnClick = [this](TObject* s) { b_empenhoClick(s); };
  b_ObjetoCusto->OnClick = [this](TObject* s) { b_ObjetoCustoClick(s); };
  b_ContaContabil->OnClick = [this](TObject* s) { b_ContaContabilClick(s); };

  // release() hands the query over to a raw member, so from here the destructor is its only owner.
  // It is kept as a member because DBEdit1Exit and b_ObjetoCustoClick read the row that
  // verifica_conta_contabil left open.
  Q_ContaContabil = Consulta(ContaContabilSql(QStringLiteral("/*PRG# 8781*/"))).release();
  // Three sources for the account: the one set on the commitment itself; if that is null, the one
  // registered for commitment, company and cost object; and an account whose own number equals the
  // typed code. UNION drops identical rows, so an account found by two routes comes once. The
  // company condition appended at the end belongs to the last SELECT only.
  Q_ConsultaConta = Consulta(QStringLiteral(
      "SELECT /*PRG# 8781*/ CC.CONTA, CC.CODIGO_CONTA_CONTABIL, CC.DESCRICAO\n"
      "  FROM TAVRO_GER.EMPENHO E, TAVRO_FIS.CONTA_CONTABIL CC\n"
      " WHERE E.CODIGO_EMPENHO = :codigo_empenho AND CC.CODIGO_CONTA_CONTABIL = E.CODIGO_CONTA_CONTABIL\n"
      "UNION\n"
      "SELECT CC.CONTA, CC.CODIGO_CONTA_CONTABIL, CC.DESCRICAO\n"
      "  FROM TAVRO_GER.EMPENHO E, TAVRO_GER.EMPENHO_CONTA EC, TAVRO_FIS.CONTA_CONTABIL CC\n"
      " WHERE E.CODIGO_EMPENHO = :codigo_empenho AND E.CODIGO_CONTA_CONTABIL IS NULL\n"
      "   AND EC.CODIGO_EMPENHO = E.CODIGO_EMPENHO AND EC.CODIGO_EMPRESA = :codigo_empresa\n"
      "   AND EC.CODIGO_OBJETO_CUSTO = :codigo_objeto_custo\n"
      "   AND CC.CODIGO_CONTA_CONTABIL = EC.CODIGO_CONTA_CONTABIL\n"
      "UNION\n"
      "SELECT CC.CONTA, CC.CODIGO_CONTA_CONTABIL, CC.DESCRICAO FROM TAVRO_FIS.CONTA_CONTABIL CC\n"
      " WHERE CC.CONTA = :codigo_empenho AND ") + kEmpresaOuMatriz).release();
}

// Counterpart of the two release() calls in the constructor.
TF_NotasEntradaDetalheCusto::~TF_NotasEntradaDetalheCusto() {
  delete Q_ContaContabil;
  delete Q_ConsultaConta;
}

void TF_NotasEntradaDetalheCusto::LigaDados(TDataSource* linhas, TDataSource* totais) {
  // CODIGO_EMPENHO, CODIGO_OBJETO_CUSTO and CONTA are typed, while the description fields beside
  // them are written only by the checks. CODIGO_CONTA_CONTABIL has no control: DBEdit3Exit fills
  // it.
  Liga(linhas, {
      {DBEdit4, "VALOR"},          {DBEdit2, "CODIGO_EMPENHO"},          {DBTextEmpenho, "DESCRICAO_EMPENHO"},
      {DBEdit1, "CODIGO_OBJETO_CUSTO"}, {DBTextObjetoCusto, "DESCRICAO_OBJETO_CUSTO"}, {DBEdit3, "CONTA"},
      {DBTextConta, "DESCRICAO_CONTA_CONTABIL"}});
  // The totals sit on a second data source because they sum the whole distribution, not the
  // current line.
  DBTextDistribuido->SetDataSource(totais);
  DBTextDistribuido->SetDataField(QStringLiteral("VALOR_DISTRIBUIDO"));
  DBTextADistribuir->SetDataSource(totais);
  DBTextADistribuir->SetDataField(QStringLiteral("A_DISTRIBUIR"));
}

// Gives null without a dataset. Code that writes through the result does not test it, so MainTable
// must be assigned and carry the field before any check runs.
TField* TF_NotasEntradaDetalheCusto::Campo(const char* nome) const {
  return MainTable ? MainTable->FindField(QString::fromLatin1(nome)) : nullptr;
}

void TF_NotasEntradaDetalheCusto::FormShow(TObject* Sender) {
  FirstTabField = DBEdit4;
  // The flag also arms the exit handlers, which return at once while it is false. It is set after
  // the focus call, so a focus change during the first show cannot start a check.
  if (!vchecaFormShow) {
    Foca(DBEdit4);
    vchecaFormShow = true;
  }
  TF_DetailGrid2::FormShow(Sender);
  // Read again at each show and before the first Unificado() below, since the rest of the method
  // depends on it. Only the value 1 means a unified chart.
  plano_contas_unificado = Inteiro(ValorConfiguracao(QStringLiteral("plano_contas_unificado")));
  // The form serves every line: what the account of an earlier line locked is free again.
  Libera(DBEdit1, true);
  b_ObjetoCusto->SetEnabled(true);
  // Only an existing line is checked again, to restore the lock its account calls for; a new line
  // keeps the cost object free until a code is typed. The call also rewrites CONTA and can rewrite
  // or clear the cost object.
  if (MainTable->State() == dsEdit && Unificado()) verifica_conta_contabil(Numero(Campo("CODIGO_EMPENHO")));
  // The same edit and field, CODIGO_EMPENHO, hold the account number under the unified chart. The
  // separate account panel is then hidden, as CONTA is copied from that field.
  Label2->SetCaption(Unificado() ? QStringLiteral("Conta Contábil") : QStringLiteral("Empenho"));
  Panel1->SetVisible(!Unificado());
}

// Needs the invoice form open, as the company is read from its MainTable. It leaves
// Q_ContaContabil open on purpose for the callers.
void TF_NotasEntradaDetalheCusto::verifica_conta_contabil(double codigo_empenho) {
  Q_ContaContabil->Close();
  Q_ContaContabil->ParamByName(QStringLiteral("codigo_empenho")).SetAsFloat(codigo_empenho);
  Q_ContaContabil->ParamByName(QStringLiteral("codigo_empresa"))
      .SetValue(F_NotasEntrada->MainTable->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->Value());
  Q_ContaContabil->Open();
  // The field writes below need an editable record, and this method is also reached from a search
  // button, where nothing has checked the state yet.
  if (!EmEdicao(MainTable)) MainTable->Edit();
  Campo("CONTA")->SetValue(Campo("CODIGO_EMPENHO")->Value());
  // An account that is not found counts as 0 and 0, which leads to the last branch below: the cost
  // object is cleared and locked.
  const bool conta = !Q_ContaContabil->IsEmpty();
  const int centro = conta ? Q_ContaContabil->FieldByName(QStringLiteral("POSSUI_CENTRO_CUSTO"))->AsInteger() : 0;
  const int objetos = conta ? Q_ContaContabil->FieldByName(QStringLiteral("POSSUI_OBJETO_CUSTO"))->AsInteger() : 0;
  const auto objeto = [this](bool livre) {
    Libera(DBEdit1, livre);
    b_ObjetoCusto->SetEnabled(livre);
  };
  // With 1 and 1 there is a single possible cost object, so it is filled in and locked. With 1 and
  // 3 the user has to choose, so the edit and its button are freed and the present value stays.
  // With 0 as the first number the account takes no cost object, and any old one is cleared so
  // that it is not saved with the line.
  if (centro == 1 && objetos == 1) {
    Campo("CODIGO_OBJETO_CUSTO")->SetValue(Q_ContaContabil->FieldByName(QStringLiteral("CODIGO_OBJETO_CUSTO"))->Value());
    Campo("DESCRICAO_OBJETO_CUSTO")->SetValue(Q_ContaContabil->FieldByName(QStringLiteral("DESCRICAO"))->Value());
    objeto(false);
  } else if (centro != 0) {
    objeto(true);
  } else {
    Campo("CODIGO_OBJETO_CUSTO")->Clear();
    Campo("DESCRICAO_OBJETO_CUSTO")->Clear();
    objeto(false);
  }
}

// Not unified: the commitment's account for the line's cost object, and the account exit.
void TF_NotasEntradaDetalheCusto::ContaDoEmpenho() {
  // Closed first so that the new parameter values take effect on the next Open. The cost object
  // may still be empty here, since DBEdit2Exit calls this before one is typed; DBEdit1Exit calls
  // it again afterwards.
  Q_ConsultaConta->Close();
  Q_ConsultaConta->ParamByName(QStringLiteral("codigo_empenho")).SetAsFloat(Numero(Campo("CODIGO_EMPENHO")));
  Q_ConsultaConta->ParamByName(QStringLiteral("codigo_empresa")).SetValue(ValorNota("CODIGO_EMPRESA"));
  Q_ConsultaConta->ParamByName(QStringLiteral("codigo_objeto_custo")).SetValue(Campo("CODIGO_OBJETO_CUSTO")->Value());
  Q_ConsultaConta->Open();
  // Nothing found leaves the account already on the line as it is.
  if (Q_ConsultaConta->IsEmpty()) return;
  Campo("CONTA")->SetValue(Q_ConsultaConta->FieldByName(QStringLiteral("CONTA"))->Value());
  // Setting CONTA from code does not leave the edit, so the exit is called by hand to validate the
  // account and fill its key and description.
  DBEdit3Exit(DBEdit3);
}

// Does nothing before the first show, on an empty edit or on a line that is not being edited, so
// browsing never triggers a refusal. The account is filled first and the code itself is validated
// afterwards.
void TF_NotasEntradaDetalheCusto::DBEdit2Exit(TObject*) {
  if (!vchecaFormShow || DBEdit2->Text().trimmed().isEmpty() || !EmEdicao(MainTable)) return;
  if (Unificado())
    verifica_conta_contabil(Numero(Campo("CODIGO_EMPENHO")));
  else
    ContaDoEmpenho();
  // Both forms want an active financial commitment in a group of type D or I. The unified one adds
  // that the matching account has no child accounts; the other asks that the database user be
  // linked to at least one cost object of the commitment in this company. EXISTS keeps that to one
  // row however many links there are.
  QString sql = QStringLiteral("SELECT E.DESCRICAO FROM TAVRO_GER.EMPENHO E, TAVRO_GER.GRUPO_EMPENHO G");
  if (Unificado())
    sql += QStringLiteral(
               ", TAVRO_FIS.CONTA_CONTABIL CC\n"
               " WHERE E.CODIGO_EMPENHO = :codigo_empenho AND E.ATIVO = 1 AND E.TIPO_EMPENHO_FINANCEIRO = 1\n"
               "   AND CC.CONTA = E.CODIGO_EMPENHO AND ") +
           kEmpresaOuMatriz +
           QStringLiteral(
               "\n   AND TAVRO_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(CC.CODIGO_CONTA_CONTABIL) = 0\n"
               "   AND G.CODIGO_GRUPO_EMPENHO(+) = E.CODIGO_GRUPO_EMPENHO AND G.TIPO IN ('D', 'I')");
  else
    sql += QStringLiteral(
        "\n WHERE E.CODIGO_EMPENHO = :codigo_empenho AND E.ATIVO = 1 AND E.TIPO_EMPENHO_FINANCEIRO = 1\n"
        "   AND G.CODIGO_GRUPO_EMPENHO = E.CODIGO_GRUPO_EMPENHO AND G.TIPO IN ('D', 'I')\n"
        "   AND EXISTS (SELECT 1 FROM TAVRO_GER.EMPENHO_CONTA EC, TAVRO_GER.OBJETO_CUSTO_FUNCIONARIO OCF,\n"
        "                      TAVRO_RH.FUNCIONARIO F\n"
        "                WHERE EC.CODIGO_EMPENHO = E.CODIGO_EMPENHO AND EC.CODIGO_EMPRESA = :codigo_empresa\n"
        "                  AND OCF.CODIGO_OBJETO_CUSTO = EC.CODIGO_OBJETO_CUSTO\n"
        "                  AND F.CODIGO_FUNCIONARIO = OCF.CODIGO_FUNCIONARIO AND F.USERNAME = USER)");
  auto q = Consulta(sql);
  q->ParamByName(QStringLiteral("codigo_empenho")).SetAsFloat(Numero(Campo("CODIGO_EMPENHO")));
  // Bound in both modes: one statement names the company itself, the other through
  // kEmpresaOuMatriz.
  q->ParamByName(QStringLiteral("codigo_empresa")).SetValue(ValorNota("CODIGO_EMPRESA"));
  q->Open();
  // Focus goes back to the edit before the message. The read of the first row below relies on
  // Recusa not returning.
  if (q->IsEmpty()) {
    Foca(DBEdit2);
    Recusa(Unificado() ? QStringLiteral("Esta conta contábil pode não estar cadastrada, pode não estar ativa ou não estar "
                                        "marcada como visível para o módulo financeiro! Verifique o cadastro de Conta "
                                        "Contábil!")
                       : QStringLiteral("Este empenho pode não estar cadastrado ou então não permitido para o usuário, "
                                        "pode não estar ativo ou não ser um empenho financeiro! Verifique no cadastro de "
                                        "empenho!"));
  }
  Campo("DESCRICAO_EMPENHO")->SetValue(q->Fields()[0]->Value());
}

// The cost object must be linked to the database user in both modes; what else it must match
// depends on the mode.
void TF_NotasEntradaDetalheCusto::DBEdit1Exit(TObject*) {
  if (!vchecaFormShow || DBEdit1->Text().trimmed().isEmpty() || !EmEdicao(MainTable)) return;
  // Refreshes Q_ContaContabil for the current account, because the count and key read below come
  // from its row. It can also replace or clear the cost object just typed.
  if (Unificado()) verifica_conta_contabil(Numero(Campo("CODIGO_EMPENHO")));
  QString sql = QStringLiteral(
      "SELECT O.DESCRICAO, O.ATIVO FROM TAVRO_GER.OBJETO_CUSTO O, TAVRO_GER.OBJETO_CUSTO_FUNCIONARIO C,\n"
      "       TAVRO_RH.FUNCIONARIO F\n"
      " WHERE O.CODIGO_OBJETO_CUSTO = :codigo_objeto_custo AND C.CODIGO_OBJETO_CUSTO = O.CODIGO_OBJETO_CUSTO\n"
      "   AND F.CODIGO_FUNCIONARIO = C.CODIGO_FUNCIONARIO AND F.USERNAME = USER");
  // The list of the account restricts the choice only when it holds more than one object: with 3
  // the typed code must be among them, while with 1 verifica_conta_contabil has already dealt with
  // it and no clause is added.
  const bool daConta = Unificado() && !Q_ContaContabil->IsEmpty() &&
                       Q_ContaContabil->FieldByName(QStringLiteral("POSSUI_OBJETO_CUSTO"))->AsInteger() > 1;
  if (daConta)
    sql += QStringLiteral(
        "\n   AND EXISTS (SELECT 1 FROM TAVRO_FIS.CONTA_CONTABIL_OBJETO_CUSTO CO\n"
        "                WHERE CO.CODIGO_OBJETO_CUSTO = O.CODIGO_OBJETO_CUSTO\n"
        "                  AND CO.CODIGO_CONTA_CONTABIL = :codigo_conta_contabil)");
  else if (!Unificado())
    sql += QStringLiteral(
        "\n   AND EXISTS (SELECT 1 FROM TAVRO_GER.EMPENHO_CONTA E WHERE E.CODIGO_OBJETO_CUSTO = O.CODIGO_OBJETO_CUSTO\n"
        "                  AND E.CODIGO_EMPENHO = :codigo_empenho AND E.CODIGO_EMPRESA = :codigo_empresa)");
  auto q = Consulta(sql);
  q->ParamByName(QStringLiteral("codigo_objeto_custo")).SetAsFloat(Numero(Campo("CODIGO_OBJETO_CUSTO")));
  // These branches must mirror the ones that built the statement, so that each parameter is bound
  // only when its clause is present.
  if (daConta)
    q->ParamByName(QStringLiteral("codigo_conta_contabil"))
        .SetValue(Q_ContaContabil->FieldByName(QStringLiteral("CODIGO_CONTA_CONTABIL"))->Value());
  else if (!Unificado()) {
    q->ParamByName(QStringLiteral("codigo_empenho")).SetAsFloat(Numero(Campo("CODIGO_EMPENHO")));
    q->ParamByName(QStringLiteral("codigo_empresa")).SetValue(ValorNota("CODIGO_EMPRESA"));
  }
  q->Open();
  if (q->IsEmpty()) {
    Foca(DBEdit1);
    Recusa(QStringLiteral("Objeto Custo não cadastrado ou não permitido para o usuário!"));
  }
  // ATIVO is selected and tested here instead of in the WHERE, so that an inactive cost object
  // gets its own message and not the one for an unknown code.
  if (q->Fields()[1]->AsInteger() == 0) {
    Foca(DBEdit1);
    Recusa(QStringLiteral("Objeto de Custo não esta Ativo!!"));
  }
  Campo("DESCRICAO_OBJETO_CUSTO")->SetValue(q->Fields()[0]->Value());
  // Without the unified chart the account can depend on the cost object, so it is looked up again
  // now that this one is accepted.
  if (!Unificado()) ContaDoEmpenho();
}

// Turns the account number the user sees into the key stored on the line. Only active accounts of
// the company without child accounts pass. ContaDoEmpenho calls it too, so an account found by
// lookup meets the same test as a typed one.
void TF_NotasEntradaDetalheCusto::DBEdit3Exit(TObject*) {
  if (!vchecaFormShow || DBEdit3->Text().trimmed().isEmpty() || !EmEdicao(MainTable)) return;
  auto q = Consulta(QStringLiteral(
                        "SELECT CC.CODIGO_CONTA_CONTABIL, CC.DESCRICAO FROM TAVRO_FIS.CONTA_CONTABIL CC\n"
                        " WHERE CC.CONTA = :conta AND CC.ATIVA = 1 AND ") +
                    kEmpresaOuMatriz +
                    QStringLiteral("\n   AND TAVRO_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(CC.CODIGO_CONTA_CONTABIL) = 0"));
  q->ParamByName(QStringLiteral("conta")).SetAsFloat(Numero(Campo("CONTA")));
  q->ParamByName(QStringLiteral("codigo_empresa")).SetValue(ValorNota("CODIGO_EMPRESA"));
  q->Open();
  if (q->IsEmpty()) {
    Foca(DBEdit3);
    Recusa(QStringLiteral("Conta contábil não cadastrada ou inativa!"));
  }
  Campo("CODIGO_CONTA_CONTABIL")->SetValue(q->Fields()[0]->Value());
  Campo("DESCRICAO_CONTA_CONTABIL")->SetValue(q->Fields()[1]->Value());
}

namespace {

// The text of the company for a search statement (digits only).
QString EmpresaSql(const QString& sql) {
  // The search takes a finished statement, with no parameters to bind, so the company is written
  // into the text. The replacement covers every occurrence, including any inside kEmpresaOuMatriz,
  // and works on a copy because replace() changes its string in place.
  QString s = sql;
  return s.replace(QStringLiteral(":codigo_empresa"), Empresa());
}
}  // namespace

// Offers what DBEdit2Exit would accept, so a condition changed in one should be changed in the
// other. DISTINCT is needed because the joins repeat a commitment: one with three cost objects
// linked to the user would be listed three times.
void TF_NotasEntradaDetalheCusto::b_empenhoClick(TObject*) {
  QString sql;
  if (Unificado())
    sql = QStringLiteral(
              "SELECT E.DESCRICAO \"Descrição\", E.CODIGO_EMPENHO \"Conta Contábil\"\n"
              "  FROM TAVRO_GER.EMPENHO E, TAVRO_GER.GRUPO_EMPENHO G, TAVRO_FIS.CONTA_CONTABIL CC\n"
              " WHERE E.ATIVO = 1 AND E.TIPO_EMPENHO_FINANCEIRO = 1 AND CC.CONTA = E.CODIGO_EMPENHO AND ") +
          kEmpresaOuMatriz +
          QStringLiteral(
              "\n   AND TAVRO_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(CC.CODIGO_CONTA_CONTABIL) = 0\n"
              "   AND G.CODIGO_GRUPO_EMPENHO(+) = E.CODIGO_GRUPO_EMPENHO AND G.TIPO IN ('D', 'I')");
  else
    sql = QStringLiteral(
        "SELECT DISTINCT E.DESCRICAO \"Descrição\", E.CODIGO_EMPENHO \"Código Empenho\"\n"
        "  FROM TAVRO_GER.EMPENHO E, TAVRO_GER.GRUPO_EMPENHO G, TAVRO_GER.EMPENHO_CONTA EC,\n"
        "       TAVRO_GER.OBJETO_CUSTO_FUNCIONARIO OCF, TAVRO_RH.FUNCIONARIO F\n"
        " WHERE E.ATIVO = 1 AND E.TIPO_EMPENHO_FINANCEIRO = 1\n"
        "   AND G.CODIGO_GRUPO_EMPENHO = E.CODIGO_GRUPO_EMPENHO AND G.TIPO IN ('D', 'I')\n"
        "   AND EC.CODIGO_EMPENHO = E.CODIGO_EMPENHO AND EC.CODIGO_EMPRESA = :codigo_empresa\n"
        "   AND OCF.CODIGO_OBJETO_CUSTO = EC.CODIGO_OBJETO_CUSTO\n"
        "   AND F.CODIGO_FUNCIONARIO = OCF.CODIGO_FUNCIONARIO AND F.USERNAME = USER");
  Escolhido(MainTable, DBEdit2, F_PesquisaGlobal2->Open(EmpresaSql(sql), 2, 1, 1, pgWordSearch));
}

void TF_NotasEntradaDetalheCusto::b_ObjetoCustoClick(TObject*) {
  // Brings Q_ContaContabil up to date before its count and key go into the statement below.
  if (Unificado()) verifica_conta_contabil(Numero(Campo("CODIGO_EMPENHO")));
  QString sql = QStringLiteral(
      "SELECT O.DESCRICAO \"Descrição\", O.CODIGO_OBJETO_CUSTO \"Código\"\n"
      "  FROM TAVRO_GER.OBJETO_CUSTO O, TAVRO_GER.OBJETO_CUSTO_FUNCIONARIO C, TAVRO_RH.FUNCIONARIO F\n"
      " WHERE O.ATIVO = 1 AND C.CODIGO_OBJETO_CUSTO = O.CODIGO_OBJETO_CUSTO\n"
      "   AND F.CODIGO_FUNCIONARIO = C.CODIGO_FUNCIONARIO AND F.USERNAME = USER");
  // The same rule as in DBEdit1Exit, with the numbers written into the text. The commitment is
  // converted to qlonglong first because QString::number on a double keeps six significant digits
  // by default: 12345678 would come out as 1.23457e+07. A blank commitment becomes 0.
  if (Unificado() && !Q_ContaContabil->IsEmpty() &&
      Q_ContaContabil->FieldByName(QStringLiteral("POSSUI_OBJETO_CUSTO"))->AsInteger() > 1)
    sql += QStringLiteral(
               "\n   AND O.CODIGO_OBJETO_CUSTO IN (SELECT CO.CODIGO_OBJETO_CUSTO FROM "
               "TAVRO_FIS.CONTA_CONTABIL_OBJETO_CUSTO CO WHERE CO.CODIGO_CONTA_CONTABIL = ") +
           QString::number(Q_ContaContabil->FieldByName(QStringLiteral("CODIGO_CONTA_CONTABIL"))->AsInteger()) +
           QStringLiteral(")");
  else if (!Unificado())
    sql += QStringLiteral(
               "\n   AND O.CODIGO_OBJETO_CUSTO IN (SELECT EC.CODIGO_OBJETO_CUSTO FROM TAVRO_GER.EMPENHO_CONTA EC\n"
               "                                  WHERE EC.CODIGO_EMPENHO = ") +
           QString::number(qlonglong(Numero(Campo("CODIGO_EMPENHO")))) +
           QStringLiteral(" AND EC.CODIGO_EMPRESA = :codigo_empresa)");
  Escolhido(MainTable, DBEdit1, F_PesquisaGlobal2->Open(EmpresaSql(sql), 2, 1, 1, pgWordSearch));
}

// Uses the conditions of DBEdit3Exit, so that a picked account also passes the exit check; the
// order follows the classification of the chart.
void TF_NotasEntradaDetalheCusto::b_ContaContabilClick(TObject*) {
  const QString sql = QStringLiteral(
                          "SELECT CC.CONTA \"Conta\", CC.CLASSIFICACAO \"Classificação\", CC.DESCRICAO \"Descrição\"\n"
                          "  FROM TAVRO_FIS.CONTA_CONTABIL CC\n"
                          " WHERE CC.ATIVA = 1 AND ") +
                      kEmpresaOuMatriz +
                      QStringLiteral(
                          "\n   AND TAVRO_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(CC.CODIGO_CONTA_CONTABIL) = 0\n"
                          " ORDER BY CC.CLASSIFICACAO");
  Escolhido(MainTable, DBEdit3, F_PesquisaGlobal2->Open(EmpresaSql(sql), 1, 2, 1, pgWordSearch));
}
