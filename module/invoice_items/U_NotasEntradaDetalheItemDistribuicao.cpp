// The item's cost-object split: the share list and its totals on "Distribuição Financeira", the
// share editor with its searches and checks, and the check that the shares add up to the item.
#include "module/invoice_items/U_NotasEntradaDetalheItemDistribuicao.h"

#include "module/framework/U_PesquisaGlobal.h"
#include "module/framework/U_TAVRO.h"
#include "module/incoming_invoices/U_NotasEntradaAbas.h"
#include "module/invoice_items/U_NotasEntradaDetalheItem.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Menus.h"

using namespace abas;

namespace {

// An empty field counts as 0, so callers test "no code yet" and "code 0" with the same comparison.
double NumeroDe(const TField* f) { return Vazio(f) ? 0 : f->AsFloat(); }

// The cast to a whole number keeps the digits plain when a code is pasted into SQL text.
// Formatting the double directly would turn 1234567 into 1.23457e+06; this gives 1234567. Any
// fraction is cut off, not rounded.
QString Digitos(double v) { return QString::number(qlonglong(v)); }

// The setting is looked up at every call. When it holds, DBEdit1Exit skips its permission queries
// and DBEdit2Exit just asks that the commitment exists; the active checks of both still run.
bool MetodoC() { return VarToStr(ValorConfiguracao(QStringLiteral("calculo_faturamento"))) == QLatin1String("METODO_C"); }

// Cost objects (O) the logged-in database user may charge.
const QString kDoUsuario = QStringLiteral(
    "EXISTS (SELECT 1 FROM TAVRO_GER.OBJETO_CUSTO_FUNCIONARIO OCF, TAVRO_RH.FUNCIONARIO FU\n"
    "         WHERE OCF.CODIGO_OBJETO_CUSTO = O.CODIGO_OBJETO_CUSTO AND FU.CODIGO_FUNCIONARIO = OCF.CODIGO_FUNCIONARIO\n"
    "           AND FU.USERNAME = USER)");

// A leaf account (CC) whose number is the commitment.
const QString kContaFolha = QStringLiteral(
    "CC.CONTA = :codigo_empenho AND TAVRO_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(CC.CODIGO_CONTA_CONTABIL) = 0");

// Binds the value if the statement has a parameter of that name and otherwise does nothing. This
// lets one binder serve several statements that don't share the same parameters, where ParamByName
// alone would fail on the missing name.
void LigaSe(TQuery& q, const char* nome, const Variant& v) {
  if (q.Params().FindParam(QString::fromLatin1(nome))) q.ParamByName(QString::fromLatin1(nome)).SetValue(v);
}

// Answers whether the statement returns at least one row. The binder runs before Open, so it has
// to fill every parameter the text contains. The query belongs to this call and is freed on
// return, also when an exception passes through.
bool Existe(const QString& sql, const std::function<void(TQuery&)>& liga) {
  auto q = Consulta(sql);
  liga(*q);
  q->Open();
  return !q->IsEmpty();
}

}  // namespace

// ================================================================ the editor

TF_NotasEntradaDetalheItemObjetoCustoDetalhe::TF_NotasEntradaDetalheItemObjetoCustoDetalhe(
    TF_NotasEntradaDetalheItem* AOwner)
    : TF_DetailGrid2(AOwner), item_(AOwner) {
  SetName(QStringLiteral("F_NotasEntradaDetalheItemObjetoCustoDetalhe"));
  SetCaption(QStringLiteral("Detalhes da Distribuição Financeira"));
  // 358 is the height with the "Frotas" box showing. FormShow works from the same number when it
  // hides the box, so change both together.
  SetBounds(0, 0, 580, 358);
  auto* painel = Cria<TPanel>(this, this, "PanelDados", 0, 37, 580, 320);
  // With client alignment the panel follows the form's size, so the bounds given above it are just
  // a starting point.
  painel->SetAlign(alClient);
  Rotulo(this, painel, QStringLiteral("Valor"), 8, 6);
  DBEdit3 = Cria<TDBEdit>(this, painel, "DBEdit3", 8, 22, 110, 21);
  Rotulo(this, painel, QStringLiteral("Distribuído R$ "), 150, 6, 110);
  DBTextDistribuido = Cria<TDBText>(this, painel, "DBTextDistribuido", 150, 25, 110, 17);
  Rotulo(this, painel, QStringLiteral("A Distribuir R$ "), 290, 6, 110);
  DBTextADistribuir = Cria<TDBText>(this, painel, "DBTextADistribuir", 290, 25, 110, 17);
  GroupBox1 = Cria<TGroupBox>(this, painel, "GroupBox1", 4, 50, 570, 156);
  GroupBox1->SetCaption(QStringLiteral("Destino"));
  pnlObjetoCusto = Cria<TPanel>(this, GroupBox1, "pnlObjetoCusto", 4, 16, 560, 44);
  Rotulo(this, pnlObjetoCusto, QStringLiteral("Objeto Custo"), 4, 2);
  DBEdit1 = Cria<TDBEdit>(this, pnlObjetoCusto, "DBEdit1", 4, 18, 90, 21);
  b_objeto_custo = BotaoPesquisa(this, pnlObjetoCusto, "b_objeto_custo", DBEdit1, true);
  DBTextObjetoCusto = Cria<TDBText>(this, pnlObjetoCusto, "DBTextObjetoCusto", 124, 21, 430, 17);
  pnlbem = Cria<TPanel>(this, GroupBox1, "pnlbem", 4, 60, 560, 44);
  Rotulo(this, pnlbem, QStringLiteral("Bem"), 4, 2);
  DBEdit4 = Cria<TDBEdit>(this, pnlbem, "DBEdit4", 4, 18, 90, 21);
  b_equipamento = BotaoPesquisa(this, pnlbem, "b_equipamento", DBEdit4, false);
  DBTextBem = Cria<TDBText>(this, pnlbem, "DBTextBem", 124, 21, 430, 17);
  pnlEmpenho = Cria<TPanel>(this, GroupBox1, "pnlEmpenho", 4, 104, 560, 44);
  LabelEmpenho = Rotulo(this, pnlEmpenho, QStringLiteral("Empenho"), 4, 2);
  DBEdit2 = Cria<TDBEdit>(this, pnlEmpenho, "DBEdit2", 4, 18, 90, 21);
  b_empenho = BotaoPesquisa(this, pnlEmpenho, "b_empenho", DBEdit2, false);
  DBTextEmpenho = Cria<TDBText>(this, pnlEmpenho, "DBTextEmpenho", 124, 21, 430, 17);
  GroupBox2 = Cria<TGroupBox>(this, painel, "GroupBox2", 4, 210, 570, 62);
  GroupBox2->SetCaption(QStringLiteral("Frotas"));
  Rotulo(this, GroupBox2, QStringLiteral("Qtde. Combustível"), 8, 16);
  DBEditCombustivel = Cria<TDBEdit>(this, GroupBox2, "DBEditCombustivel", 8, 32, 110, 21);
  // The fuel quantity is for display: the update statement on the item form doesn't write
  // QUANTIDADE_COMBUSTIVEL, so typing here could not be saved.
  DBEditCombustivel->SetReadOnly(true);
  DBEditCombustivel->SetColor(clMenu);
  Rotulo(this, GroupBox2, QStringLiteral("KM Atual"), 140, 16);
  edtKMAtual = Cria<TDBEdit>(this, GroupBox2, "edtKMAtual", 140, 32, 110, 21);

  DBEdit1->OnExit = [this](TObject* s) { DBEdit1Exit(s); };
  DBEdit2->OnExit = [this](TObject* s) { DBEdit2Exit(s); };
  DBEdit4->OnExit = [this](TObject* s) { DBEdit4Exit(s); };
  DBEdit3->OnExit = [this](TObject* s) { DBEdit3Exit(s); };
  // The odometer edit shares the value's handler, so leaving either one refreshes the totals.
  edtKMAtual->OnExit = [this](TObject* s) { DBEdit3Exit(s); };
  b_objeto_custo->OnClick = [this](TObject* s) { b_objeto_custoClick(s); };
  b_empenho->OnClick = [this](TObject* s) { b_empenhoClick(s); };
  b_equipamento->OnClick = [this](TObject* s) { b_equipamentoClick(s); };

  // These three queries live as long as the editor. Calling release() gives up the smart pointer's
  // ownership, so the destructor has to delete them.
  Q_ContaContabil = Consulta(ContaContabilSql(QStringLiteral("/*PRG# 6776*/"))).release();
  Q_INFORMAR_EQUIPAMENTO = Consulta(QStringLiteral(
      "SELECT /*PRG# 6776*/ NVL(C.INFORMAR_EQUIPAMENTO_ITEM, 0) INFORMAR_EQUIPAMENTO, C.EXIGE_OS_MNT_APLICACAO_DIRETA,\n"
      "       C.TIPO_OS_APLICACAO_DIRETA\n"
      "  FROM TAVRO_MAT.NOTA_ENTRADA N, TAVRO_MAT.CATEGORIA_NOTA_ENTRADA C\n"
      " WHERE N.SEQUENCIAL_NOTA_ENTRADA = :sequencial_nota_entrada\n"
      "   AND C.SEQUENCIAL_CATEGORIA_ENTRADA = N.SEQUENCIAL_CATEGORIA_ENTRADA")).release();
  Q_ObjCusto = Consulta(QStringLiteral(
      "SELECT /*PRG# 6776*/ B.CODIGO_OBJETO_CUSTO FROM TAVRO_FIS.BEM B WHERE B.ID_BEM = :id_bem")).release();
  DoCreate();
  // Shares exist before the item is edited: the editor adds none.
  B_Novo->SetVisible(false);
  Novo1->SetVisible(false);
}

// The controls are unbound before anything is deleted. The data sources belong to the item form,
// which deletes this editor first and the sources afterwards.
TF_NotasEntradaDetalheItemObjetoCustoDetalhe::~TF_NotasEntradaDetalheItemObjetoCustoDetalhe() {
  LigaDados(nullptr, nullptr);
  delete Q_ContaContabil;
  delete Q_INFORMAR_EQUIPAMENTO;
  delete Q_ObjCusto;
}

// Binds the share's controls to one source and the two totals to the other. The item form calls it
// once after construction; the destructor calls it with nulls to unbind everything. A control
// added to the editor needs an entry here to show data.
void TF_NotasEntradaDetalheItemObjetoCustoDetalhe::LigaDados(TDataSource* parcelas, TDataSource* totais) {
  Liga(parcelas, {{DBEdit3, "VALOR"},
                  {DBEdit1, "CODIGO_OBJETO_CUSTO"},
                  {DBTextObjetoCusto, "DESCRICAO_OBJETO_CUSTO"},
                  {DBEdit4, "CODIGO_BEM"},
                  {DBTextBem, "DESCRICAO_BEM"},
                  {DBEdit2, "CODIGO_EMPENHO"},
                  {DBTextEmpenho, "DESCRICAO_EMPENHO"},
                  {DBEditCombustivel, "QUANTIDADE_COMBUSTIVEL"},
                  {edtKMAtual, "KM_ATUAL"}});
  Liga(totais, {{DBTextDistribuido, "VALOR_DISTRIBUIDO"}, {DBTextADistribuir, "A_DISTRIBUIR"}});
}

// Returns null while no table is attached or when the name isn't among its fields. Callers that
// dereference the result rely on Q_Objeto_Custo_Empenho selecting that column, so keep the names
// here and in that query in step.
TField* TF_NotasEntradaDetalheItemObjetoCustoDetalhe::Campo(const char* nome) const {
  return MainTable ? MainTable->FindField(QString::fromLatin1(nome)) : nullptr;
}

// Gives the field as a number, with 0 for an empty one. The callers use it both as a parameter
// value and as digits in SQL text.
double TF_NotasEntradaDetalheItemObjetoCustoDetalhe::Codigo(const char* nome) const { return NumeroDe(Campo(nome)); }

// Reopens the item form's totals query with whatever parameters it already has. AbreDistribuicao
// binds them, so it must have run for the current item before the editor refreshes the totals.
void TF_NotasEntradaDetalheItemObjetoCustoDetalhe::Atualiza_Valores() {
  item_->Q_Total_Custo->Close();
  item_->Q_Total_Custo->Open();
}

void TF_NotasEntradaDetalheItemObjetoCustoDetalhe::DBEdit3Exit(TObject*) { Atualiza_Valores(); }

// The share's material is a fuel of the company's fleet (its group and family).
bool TF_NotasEntradaDetalheItemObjetoCustoDetalhe::MaterialCombustivel() {
  // Group and family must both match the fleet parameters of the company. A material that shares
  // the group but has another family is not fuel.
  return Existe(QStringLiteral("SELECT /*PRG# 6776*/ 1 FROM TAVRO_MAT.MATERIAL M, TAVRO_FRO.PARAMETRO_EMPRESA P\n"
                               " WHERE M.CODIGO_MATERIAL = :codigo_material AND P.CODIGO_EMPRESA = :codigo_empresa\n"
                               "   AND M.CODIGO_GRUPO = P.CODIGO_GRUPO_COMBUSTIVEL\n"
                               "   AND M.CODIGO_FAMILIA = P.CODIGO_FAMILIA_COMBUSTIVEL"),
                [this](TQuery& q) {
                  // The material comes from the share being edited, while the company comes from
                  // the item's own table.
                  q.ParamByName(QStringLiteral("codigo_material")).SetValue(Campo("CODIGO_MATERIAL")->Value());
                  const TField* empresa = item_->MainTable->FindField(QStringLiteral("CODIGO_EMPRESA"));
                  // Without a company field a null is bound. In SQL nothing equals null, so the
                  // query finds no row and the material counts as not being fuel.
                  q.ParamByName(QStringLiteral("codigo_empresa")).SetValue(empresa ? empresa->Value() : Null());
                });
}

// Rebuilds the editor's state at every showing, since one form serves all shares: it refreshes the
// totals, resets the cost object lock, applies the account's rule again, then shows or hides the
// asset panel and the fleet box for this share.
void TF_NotasEntradaDetalheItemObjetoCustoDetalhe::FormShow(TObject* Sender) {
  FirstTabField = DBEdit3;
  TF_DetailGrid2::FormShow(Sender);
  Atualiza_Valores();
  plano_contas_unificado = Inteiro(ValorConfiguracao(QStringLiteral("plano_contas_unificado")));
  // The editor serves every share: what an earlier share's account locked is free again.
  DBEdit1->SetReadOnly(false);
  DBEdit1->SetColor(clWindow);
  b_objeto_custo->SetEnabled(true);
  // This has to come after the unlocking above, because it may lock the cost object again. It runs
  // just for a share already in edit: verifica_conta_contabil writes to the row and would
  // otherwise start an edit by merely showing it.
  if (MainTable->State() == dsEdit && Unificado()) verifica_conta_contabil(Codigo("CODIGO_EMPENHO"));
  // With the unified chart of accounts CODIGO_EMPENHO holds an account number, which the queries
  // compare with CC.CONTA, so the label changes while the field stays the same.
  LabelEmpenho->SetCaption(Unificado() ? QStringLiteral("Conta Contábil") : QStringLiteral("Empenho"));
  // The query is closed first so that it runs again for this share's invoice instead of keeping
  // the earlier invoice's answer.
  Q_INFORMAR_EQUIPAMENTO->Close();
  Q_INFORMAR_EQUIPAMENTO->ParamByName(QStringLiteral("sequencial_nota_entrada"))
      .SetValue(Campo("SEQUENCIAL_NOTA_ENTRADA")->Value());
  Q_INFORMAR_EQUIPAMENTO->Open();
  // The asset panel appears when the invoice's category asks for equipment per item. A category
  // with the flag empty reads as 0 through NVL, and an invoice without a category gives no row;
  // both hide the panel.
  pnlbem->SetVisible(!Q_INFORMAR_EQUIPAMENTO->IsEmpty() &&
                     Q_INFORMAR_EQUIPAMENTO->FieldByName(QStringLiteral("INFORMAR_EQUIPAMENTO"))->AsInteger() == 1);
  const bool frota = MaterialCombustivel();
  GroupBox2->SetVisible(frota);
  // The height is worked out from the constant and not from the current height, so repeated
  // showings don't shrink the form further. With the box 62 high, a share that isn't fuel gets 358
  // - 62 = 296.
  SetHeight(frota ? 358 : 358 - GroupBox2->Height());
}

// Looks up the account and lets it decide the share's cost object: filled in and locked, left to
// the user, or cleared and locked. It leaves Q_ContaContabil open on the row found, which the
// search, the exit checks and the item form's BeforePost read afterwards. Expect a call to change
// the current share.
void TF_NotasEntradaDetalheItemObjetoCustoDetalhe::verifica_conta_contabil(double codigo_empenho) {
  Q_ContaContabil->Close();
  Q_ContaContabil->ParamByName(QStringLiteral("codigo_empenho")).SetAsFloat(codigo_empenho);
  Q_ContaContabil->ParamByName(QStringLiteral("codigo_empresa")).SetValue(ValorNota("CODIGO_EMPRESA"));
  Q_ContaContabil->Open();
  // The branches below write to the share's fields, which the dataset accepts only in edit or
  // insert state.
  if (!EmEdicao(MainTable)) MainTable->Edit();
  const bool conta = !Q_ContaContabil->IsEmpty();
  // An account that isn't found counts as having no cost centre and no cost objects, so it ends in
  // the last branch, which clears and locks.
  const int centro = conta ? Q_ContaContabil->FieldByName(QStringLiteral("POSSUI_CENTRO_CUSTO"))->AsInteger() : 0;
  const int objetos = conta ? Q_ContaContabil->FieldByName(QStringLiteral("POSSUI_OBJETO_CUSTO"))->AsInteger() : 0;
  // Button, read-only flag and colour change together. DBEdit4Exit reads the read-only flag to
  // learn whether the account has fixed the cost object, so a lock that left it out would let an
  // asset overwrite the value.
  const auto livre = [this](bool sim) {
    b_objeto_custo->SetEnabled(sim);
    DBEdit1->SetReadOnly(!sim);
    DBEdit1->SetColor(sim ? clWindow : clMenu);
  };
  // Exactly one cost object is possible, so there is nothing to choose. The code and description
  // are taken from the account's row and the edit is locked.
  if (centro == 1 && objetos == 1) {
    Campo("CODIGO_OBJETO_CUSTO")->SetValue(Q_ContaContabil->FieldByName(QStringLiteral("CODIGO_OBJETO_CUSTO"))->Value());
    Campo("DESCRICAO_OBJETO_CUSTO")->SetValue(Q_ContaContabil->FieldByName(QStringLiteral("DESCRICAO"))->Value());
    livre(false);
  } else if (centro != 0) {
    // The account takes a cost object but doesn't settle which one, for example with a cost centre
    // flag of 1 and 3 objects, or 1 and none listed. The code already in the share is kept.
    livre(true);
  } else {
    // No account, or one without a cost centre: the share must not carry a cost object, so a code
    // left from the previous account is removed along with its description.
    Campo("CODIGO_OBJETO_CUSTO")->Clear();
    Campo("DESCRICAO_OBJETO_CUSTO")->Clear();
    livre(false);
  }
}

// Builds the cost object search from a common part, active objects the user may charge, and
// narrows it by the commitment or by the account, depending on the chart of accounts in use.
void TF_NotasEntradaDetalheItemObjetoCustoDetalhe::b_objeto_custoClick(TObject*) {
  Foca(DBEdit1);
  // Runs the account query for the code now in the share, because the filter further down reads
  // its POSSUI_OBJETO_CUSTO and CODIGO_CONTA_CONTABIL.
  if (Unificado()) verifica_conta_contabil(Codigo("CODIGO_EMPENHO"));
  QString sql = QStringLiteral(
                    "SELECT /*PRG# 6776*/ O.DESCRICAO \"Descrição\", O.CODIGO_OBJETO_CUSTO \"Código\"\n"
                    "  FROM TAVRO_GER.OBJETO_CUSTO O\n"
                    " WHERE O.ATIVO = 1 AND ") +
                kDoUsuario + QStringLiteral("\n   AND UPPER(O.DESCRICAO) LIKE UPPER(:WordSearch)");
  // Without the unified chart, the objects must be linked to the share's commitment in this
  // company. With it, the list is narrowed when the account has more than one object of its own;
  // with 0 or 1 the common part stands alone. The codes go in as digits, so no further parameters
  // need binding, and an empty commitment becomes 0.
  if (!Unificado())
    sql += QStringLiteral(
               "\n   AND O.CODIGO_OBJETO_CUSTO IN (SELECT EC.CODIGO_OBJETO_CUSTO FROM TAVRO_GER.EMPENHO_CONTA EC\n"
               "                                  WHERE EC.CODIGO_EMPENHO = ") +
           Digitos(Codigo("CODIGO_EMPENHO")) + QStringLiteral(" AND EC.CODIGO_EMPRESA = ") + Empresa() +
           QStringLiteral(")");
  else if (!Q_ContaContabil->IsEmpty() &&
           Q_ContaContabil->FieldByName(QStringLiteral("POSSUI_OBJETO_CUSTO"))->AsInteger() > 1)
    sql += QStringLiteral(
               "\n   AND O.CODIGO_OBJETO_CUSTO IN (SELECT CO.CODIGO_OBJETO_CUSTO FROM "
               "TAVRO_FIS.CONTA_CONTABIL_OBJETO_CUSTO CO WHERE CO.CODIGO_CONTA_CONTABIL = ") +
           Digitos(Q_ContaContabil->FieldByName(QStringLiteral("CODIGO_CONTA_CONTABIL"))->AsFloat()) +
           QStringLiteral(")");
  F_PesquisaGlobal->Query->SQL().SetText(sql);
  // Column 2 of the select, the code, is what the search returns. Changing the order of the
  // columns means changing this number too.
  F_PesquisaGlobal->ResultField = 2;
  F_PesquisaGlobal->WordSearch = true;
  Escolhido(MainTable, DBEdit1, F_PesquisaGlobal->Open());
}

// Offers commitments of group types D and I. With the unified chart these must be the number of an
// account without children, seen by the company or its head office. Otherwise they must be active,
// financial, and linked in this company to at least one cost object the user may charge.
void TF_NotasEntradaDetalheItemObjetoCustoDetalhe::b_empenhoClick(TObject*) {
  QString sql;
  if (Unificado())
    sql = QStringLiteral(
              "SELECT /*PRG# 6776*/ E.DESCRICAO \"Descrição\", E.CODIGO_EMPENHO \"Conta Contábil\"\n"
              "  FROM TAVRO_GER.EMPENHO E, TAVRO_GER.GRUPO_EMPENHO G\n"
              " WHERE G.CODIGO_GRUPO_EMPENHO = E.CODIGO_GRUPO_EMPENHO AND G.TIPO IN ('D', 'I')\n"
              "   AND UPPER(E.DESCRICAO) LIKE UPPER(:WordSearch)\n"
              "   AND EXISTS (SELECT 1 FROM TAVRO_FIS.CONTA_CONTABIL CC\n"
              "                WHERE CC.CONTA = E.CODIGO_EMPENHO\n"
              "                  AND TAVRO_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(CC.CODIGO_CONTA_CONTABIL) = 0\n"
              "                  AND ") +
          kEmpresaOuMatriz + QStringLiteral(")");
  else
    sql = QStringLiteral(
              "SELECT /*PRG# 6776*/ E.DESCRICAO \"Descrição\", E.CODIGO_EMPENHO \"Código Empenho\"\n"
              "  FROM TAVRO_GER.EMPENHO E, TAVRO_GER.GRUPO_EMPENHO G\n"
              " WHERE G.CODIGO_GRUPO_EMPENHO = E.CODIGO_GRUPO_EMPENHO AND G.TIPO IN ('D', 'I')\n"
              "   AND E.ATIVO = 1 AND E.TIPO_EMPENHO_FINANCEIRO = 1\n"
              "   AND UPPER(E.DESCRICAO) LIKE UPPER(:WordSearch)\n"
              "   AND EXISTS (SELECT 1 FROM TAVRO_GER.EMPENHO_CONTA EC, TAVRO_GER.OBJETO_CUSTO O\n"
              "                WHERE EC.CODIGO_EMPENHO = E.CODIGO_EMPENHO AND EC.CODIGO_EMPRESA = :codigo_empresa\n"
              "                  AND O.CODIGO_OBJETO_CUSTO = EC.CODIGO_OBJETO_CUSTO AND ") +
          kDoUsuario + QStringLiteral(")");
  // The company is written into the text wherever :codigo_empresa occurs, in either variant and in
  // the shared condition, so it is not left for the search form to bind. The replacement changes
  // sql itself.
  F_PesquisaGlobal->Query->SQL().SetText(sql.replace(QStringLiteral(":codigo_empresa"), Empresa()));
  F_PesquisaGlobal->ResultField = 2;
  F_PesquisaGlobal->WordSearch = true;
  Escolhido(MainTable, DBEdit2, F_PesquisaGlobal->Open());
}

// Joins two lists: active fleet equipment with its plate, and industrial objects with no plate.
// The outer select lets the word search and the sort cover both. UNION ALL keeps duplicates, so an
// asset present in both lists shows twice. No company filter applies here; DBEdit4Exit checks that
// on the code.
void TF_NotasEntradaDetalheItemObjetoCustoDetalhe::b_equipamentoClick(TObject*) {
  F_PesquisaGlobal->Query->SQL().SetText(QStringLiteral(
      "SELECT /*PRG# 6776*/ * FROM (\n"
      "SELECT SUBSTR(B.DESCRICAO, 1, 40) \"Descrição\", B.CODIGO_BEM \"Código\", E.PLACA \"Placa\"\n"
      "  FROM TAVRO_FIS.BEM B, TAVRO_FRO.EQUIPAMENTO E\n"
      " WHERE E.ID_BEM = B.ID_BEM AND E.ATIVO_INATIVO = 'A'\n"
      "UNION ALL\n"
      "SELECT SUBSTR(B.DESCRICAO, 1, 40), B.CODIGO_BEM, NULL\n"
      "  FROM TAVRO_FIS.BEM B, TAVRO_MAN.OBJETO_INDUSTRIA OI\n"
      " WHERE OI.ID_BEM = B.ID_BEM)\n"
      " WHERE UPPER(\"Descrição\") LIKE UPPER(:WordSearch)\n"
      " ORDER BY 1"));
  F_PesquisaGlobal->ResultField = 2;
  F_PesquisaGlobal->WordSearch = true;
  Escolhido(MainTable, DBEdit4, F_PesquisaGlobal->Open());
}

// Checks a typed or copied cost object in three steps: is it permitted for the user and the
// commitment or account, what is its description, is it active. DBEdit4Exit also calls it after
// filling the code from an asset.
void TF_NotasEntradaDetalheItemObjetoCustoDetalhe::DBEdit1Exit(TObject*) {
  // An empty code is no error at this point, and outside an edit there is nothing new to check or
  // any field that could be written.
  if (DBEdit1->Text().trimmed().isEmpty() || !EmEdicao(MainTable)) return;
  // All three parameters are bound by name without a test, so every statement used with this
  // binder has to contain all three.
  const auto liga = [this](TQuery& q) {
    q.ParamByName(QStringLiteral("codigo_objeto_custo")).SetAsFloat(Codigo("CODIGO_OBJETO_CUSTO"));
    q.ParamByName(QStringLiteral("codigo_empenho")).SetAsFloat(Codigo("CODIGO_EMPENHO"));
    q.ParamByName(QStringLiteral("codigo_empresa")).SetValue(ValorNota("CODIGO_EMPRESA"));
  };
  const QString recusado = QStringLiteral("Objeto Custo não cadastrado ou não permitido para o usuário!");
  // METODO_C skips the permission queries alone; the description and the active check further down
  // apply to it as well.
  if (!MetodoC()) {
    if (!Unificado()) {
      // Asks that the user may charge the object and that it is linked to the commitment in the
      // invoice's company.
      const QString base = QStringLiteral(
                               "SELECT /*PRG# 6776*/ 1 FROM TAVRO_GER.OBJETO_CUSTO O, TAVRO_GER.EMPENHO_CONTA EC\n"
                               " WHERE O.CODIGO_OBJETO_CUSTO = :codigo_objeto_custo AND ") +
                           kDoUsuario +
                           QStringLiteral(
                               "\n   AND EC.CODIGO_OBJETO_CUSTO = O.CODIGO_OBJETO_CUSTO AND EC.CODIGO_EMPENHO = :codigo_empenho\n"
                               "   AND EC.CODIGO_EMPRESA = :codigo_empresa");
      // The first query also wants the link's account to be the one PROCURA_CONTA_EMPENHO finds
      // for the commitment, company and object.
      const bool comConta =
          Existe(base + QStringLiteral("\n   AND EXISTS (SELECT 1 FROM TAVRO_FIS.CONTA_CONTABIL C"
                                       " WHERE C.CODIGO_CONTA_CONTABIL = EC.CODIGO_CONTA_CONTABIL"
                                       " AND C.CONTA = TAVRO_FIN.PROCURA_CONTA_EMPENHO(:codigo_empenho, "
                                       ":codigo_empresa, O.CODIGO_OBJETO_CUSTO))"),
                 liga);
      // The plain link is queried only when the stricter question found nothing, and the object is
      // refused when both fail. The focus goes back to the edit before the refusal.
      if (!comConta && !Existe(base, liga)) {
        Foca(DBEdit1);
        Recusa(recusado);
      }
    } else {
      // Here the commitment code is read as an account number. The account must be a leaf, seen by
      // the company or its head office, and the user must be allowed to charge the object.
      const QString base = QStringLiteral(
                               "SELECT /*PRG# 6776*/ 1 FROM TAVRO_GER.OBJETO_CUSTO O, TAVRO_FIS.CONTA_CONTABIL CC\n"
                               " WHERE O.CODIGO_OBJETO_CUSTO = :codigo_objeto_custo AND :codigo_empenho IS NOT NULL AND ") +
                           kDoUsuario + QStringLiteral("\n   AND ") + kEmpresaOuMatriz + QStringLiteral(" AND ") + kContaFolha;
      // An account with no list of objects takes any active one; an account with a list takes just
      // those in it. For a list of 10 and 20, code 30 finds no row here.
      const bool daConta = Existe(
          base + QStringLiteral(
                     "\n   AND O.ATIVO = 1\n"
                     "   AND (NOT EXISTS (SELECT 1 FROM TAVRO_FIS.CONTA_CONTABIL_OBJETO_CUSTO CO\n"
                     "                     WHERE CO.CODIGO_CONTA_CONTABIL = CC.CODIGO_CONTA_CONTABIL)\n"
                     "        OR EXISTS (SELECT 1 FROM TAVRO_FIS.CONTA_CONTABIL_OBJETO_CUSTO CO\n"
                     "                    WHERE CO.CODIGO_CONTA_CONTABIL = CC.CODIGO_CONTA_CONTABIL\n"
                     "                      AND CO.CODIGO_OBJETO_CUSTO = O.CODIGO_OBJETO_CUSTO))"),
          liga);
      // This handler doesn't run the account query. It reads the row left by the last
      // verifica_conta_contabil, so whoever changes the commitment has to call that first.
      const bool varios = !Q_ContaContabil->IsEmpty() &&
                          Q_ContaContabil->FieldByName(QStringLiteral("POSSUI_OBJETO_CUSTO"))->AsInteger() > 1;
      // A refusal needs an account with more than one object. With 0 or 1 the code passes here,
      // and Q_Objeto_Custo_EmpenhoBeforePost still checks it against the account's list.
      if (!daConta && !Existe(base, liga) && varios) {
        Foca(DBEdit1);
        Recusa(recusado);
      }
    }
  }
  const Variant codigo = Campo("CODIGO_OBJETO_CUSTO")->Value();
  // The description is a joined column that doesn't follow the code by itself, so it is fetched
  // and written to keep the screen and the grid in step.
  Campo("DESCRICAO_OBJETO_CUSTO")
      ->SetValue(BuscaValorCampo(QStringLiteral("Tavro_Ger.Objeto_Custo"), QStringLiteral("DESCRICAO"),
                                 QStringLiteral("CODIGO_OBJETO_CUSTO"), QString(), codigo));
  // This runs in every mode. The non-unified permission queries don't look at ATIVO, so an
  // inactive object that is linked and permitted is stopped here.
  if (Inteiro(BuscaValorCampo(QStringLiteral("Tavro_Ger.Objeto_Custo"), QStringLiteral("ATIVO"),
                              QStringLiteral("CODIGO_OBJETO_CUSTO"), QString(), codigo)) == 0) {
    Foca(DBEdit1);
    Recusa(QStringLiteral("Objeto de Custo não esta Ativo!!"));
  }
}

// Checks the commitment, or the account number with the unified chart, under the rule of the mode
// in use. Then it fetches the description and asks in every mode that the commitment is active and
// financial.
void TF_NotasEntradaDetalheItemObjetoCustoDetalhe::DBEdit2Exit(TObject*) {
  if (DBEdit2->Text().trimmed().isEmpty() || !EmEdicao(MainTable)) return;
  // This comes first because the unified branch below reads the account row it fetches. It can
  // also fill, free or clear the share's cost object to suit the new account.
  if (Unificado()) verifica_conta_contabil(Codigo("CODIGO_EMPENHO"));
  const auto liga = [this](TQuery& q) {
    q.ParamByName(QStringLiteral("codigo_empenho")).SetAsFloat(Codigo("CODIGO_EMPENHO"));
    // The METODO_C statement has no company parameter, so this one is bound only where it occurs.
    LigaSe(q, "codigo_empresa", ValorNota("CODIGO_EMPRESA"));
  };
  const QString recusado = QStringLiteral("Empenho não cadastrado ou não permitido para o usuário!");
  bool aceito = true;
  if (MetodoC()) {
    // Existence is enough here: neither the user's cost objects nor the company are asked about.
    aceito = Existe(QStringLiteral("SELECT /*PRG# 6776*/ 1 FROM TAVRO_GER.EMPENHO E WHERE E.CODIGO_EMPENHO = :codigo_empenho"),
                    liga);
  } else if (!Unificado()) {
    // The commitment needs at least one cost object in this company that the user may charge.
    // Which object the share uses is checked in DBEdit1Exit.
    aceito = Existe(QStringLiteral("SELECT /*PRG# 6776*/ 1 FROM TAVRO_GER.EMPENHO_CONTA EC, TAVRO_GER.OBJETO_CUSTO O\n"
                                   " WHERE EC.CODIGO_EMPENHO = :codigo_empenho AND EC.CODIGO_EMPRESA = :codigo_empresa\n"
                                   "   AND O.CODIGO_OBJETO_CUSTO = EC.CODIGO_OBJETO_CUSTO AND ") +
                        kDoUsuario,
                    liga);
  } else {
    const bool varios = !Q_ContaContabil->IsEmpty() &&
                        Q_ContaContabil->FieldByName(QStringLiteral("POSSUI_OBJETO_CUSTO"))->AsInteger() > 1;
    // An account with 0 or 1 cost objects is accepted without a query. From 2 upwards, the user
    // must be allowed to charge at least one of them, and the account must be a leaf seen by the
    // company or its head office.
    aceito = !varios ||
             Existe(QStringLiteral("SELECT /*PRG# 6776*/ 1 FROM TAVRO_FIS.CONTA_CONTABIL CC\n WHERE ") + kContaFolha +
                        QStringLiteral(" AND ") + kEmpresaOuMatriz +
                        QStringLiteral(
                            "\n   AND EXISTS (SELECT 1 FROM TAVRO_FIS.CONTA_CONTABIL_OBJETO_CUSTO CO, TAVRO_GER.OBJETO_CUSTO O\n"
                            "                WHERE CO.CODIGO_CONTA_CONTABIL = CC.CODIGO_CONTA_CONTABIL\n"
                            "                  AND O.CODIGO_OBJETO_CUSTO = CO.CODIGO_OBJETO_CUSTO AND ") +
                        kDoUsuario + QStringLiteral(")"),
                    liga);
  }
  if (!aceito) {
    Foca(DBEdit2);
    Recusa(recusado);
  }
  const Variant codigo = Campo("CODIGO_EMPENHO")->Value();
  // Each call looks up one column of the commitment. With the unified chart the account number is
  // the search key too, so the account must also exist as a commitment to pass the checks below.
  const auto doEmpenho = [&codigo](const char* coluna) {
    return BuscaValorCampo(QStringLiteral("Tavro_Ger.Empenho"), QString::fromLatin1(coluna),
                           QStringLiteral("CODIGO_EMPENHO"), QString(), codigo);
  };
  Campo("DESCRICAO_EMPENHO")->SetValue(doEmpenho("DESCRICAO"));
  if (Inteiro(doEmpenho("ATIVO")) == 0) {
    Foca(DBEdit2);
    Recusa(QStringLiteral("Empenho Desativado!!"));
  }
  if (Inteiro(doEmpenho("TIPO_EMPENHO_FINANCEIRO")) == 0) {
    Foca(DBEdit2);
    Recusa(QStringLiteral("Empenho não ativado para Financeiro!!"));
  }
}

// Finds the asset by its code, fills in its description, then proposes the asset's cost object.
// The internal ID_BEM found here serves that proposal; the field of that name is written when the
// share is posted.
void TF_NotasEntradaDetalheItemObjetoCustoDetalhe::DBEdit4Exit(TObject*) {
  // CanFocus is false while the asset panel is hidden, so invoices whose category doesn't ask for
  // equipment skip the check.
  if (!DBEdit4->CanFocus() || Vazio(Campo("CODIGO_BEM"))) return;
  // Starts from the ID the share already has. A code of 0 skips the lookup and keeps it; any other
  // code replaces it with the ID found.
  Variant idBem = Campo("ID_BEM")->Value();
  if (Codigo("CODIGO_BEM") != 0) {
    // The company, its branches, its head office and the head office's other branches.
    const QString grupo = QStringLiteral(
        "(B.CODIGO_EMPRESA = :codigo_empresa\n"
        "  OR B.CODIGO_EMPRESA IN (SELECT F.CODIGO_EMPRESA_FILIAL FROM TAVRO_FIS.FILIAL F WHERE F.CODIGO_EMPRESA = :codigo_empresa)\n"
        "  OR B.CODIGO_EMPRESA IN (SELECT F.CODIGO_EMPRESA FROM TAVRO_FIS.FILIAL F WHERE F.CODIGO_EMPRESA_FILIAL = :codigo_empresa)\n"
        "  OR B.CODIGO_EMPRESA IN (SELECT F2.CODIGO_EMPRESA_FILIAL FROM TAVRO_FIS.FILIAL F, TAVRO_FIS.FILIAL F2\n"
        "                           WHERE F.CODIGO_EMPRESA_FILIAL = :codigo_empresa AND F2.CODIGO_EMPRESA = F.CODIGO_EMPRESA))");
    // Both halves use the same company filter. Industrial objects have no state of their own here,
    // so they get a constant 'A' and pass the active test below.
    auto q = Consulta(QStringLiteral(
                          "SELECT /*PRG# 6776*/ B.ID_BEM, B.DESCRICAO, E.PLACA NUMERO_PLACA, E.ATIVO_INATIVO\n"
                          "  FROM TAVRO_FIS.BEM B, TAVRO_FRO.EQUIPAMENTO E\n"
                          " WHERE B.CODIGO_BEM = :codigo_bem AND E.ID_BEM = B.ID_BEM AND ") +
                      grupo +
                      QStringLiteral(
                          "\nUNION ALL\n"
                          "SELECT B.ID_BEM, B.DESCRICAO, NULL, 'A'\n"
                          "  FROM TAVRO_FIS.BEM B, TAVRO_MAN.OBJETO_INDUSTRIA OI\n"
                          " WHERE B.CODIGO_BEM = :codigo_bem AND OI.ID_BEM = B.ID_BEM AND ") +
                      grupo);
    q->ParamByName(QStringLiteral("codigo_bem")).SetAsFloat(Codigo("CODIGO_BEM"));
    q->ParamByName(QStringLiteral("codigo_empresa")).SetValue(ValorNota("CODIGO_EMPRESA"));
    q->Open();
    // The lines below read the row found, so they rely on the refusal leaving the method.
    if (q->IsEmpty()) {
      Foca(DBEdit4);
      Recusa(QStringLiteral("ATENÇÃO: O Bem não foi localizado !"), mtError);
    }
    // Anything other than "A" is turned away, an empty state included.
    if (q->FieldByName(QStringLiteral("ATIVO_INATIVO"))->AsString() != QLatin1String("A")) {
      Foca(DBEdit4);
      Recusa(QStringLiteral("ATENÇÃO: O Bem encontra-se Inativo no sistema. Verifique!"), mtError);
    }
    Campo("DESCRICAO_BEM")->SetValue(q->FieldByName(QStringLiteral("DESCRICAO"))->Value());
    idBem = q->FieldByName(QStringLiteral("ID_BEM"))->Value();
  }
  Q_ObjCusto->Close();
  Q_ObjCusto->ParamByName(QStringLiteral("id_bem")).SetValue(idBem);
  Q_ObjCusto->Open();
  // A read-only cost object was fixed by the account and takes precedence over the asset's. When
  // it is free, the asset's object goes through the same checks as a typed one, which also fetch
  // its description.
  if (!Q_ObjCusto->IsEmpty() && !DBEdit1->ReadOnly()) {
    Campo("CODIGO_OBJETO_CUSTO")->SetValue(Q_ObjCusto->Fields()[0]->Value());
    DBEdit1Exit(DBEdit1);
  }
}

// ================================================================ on the item form

void TF_NotasEntradaDetalheItem::CriaLotesEDistribuicao() {
  // Batches
  PageControl1->OnChange = [this](TObject* s) { PageControl1Change(s); };
  // The batch datasets and controls must already exist when this method runs, since it sets
  // handlers on them. The share queries, the grid and the editor are created further down.
  b_ModificaLote->OnClick = [this](TObject* s) { b_ModificaLoteClick(s); };
  DBGrid2->OnColExit = [this](TColumn* c) { DBGrid2ColExit(c); };
  Q_LoteValidade->BeforePost = [this](TDataSet* d) { Q_LoteValidadeBeforePost(d); };
  Q_LoteValidade->AfterPost = [this](TDataSet* d) { Q_LoteValidadeAfterPost(d); };
  Q_LoteValidade->AfterOpen = [this](TDataSet* d) { Q_LoteValidadeAfterOpen(d); };
  Q_TotalLote->AfterOpen = [this](TDataSet* d) { Q_TotalLoteAfterOpen(d); };

  // Shares of the item: its material and warehouse on the invoice, with a known commitment.
  Q_Objeto_Custo_Empenho = Consulta(QStringLiteral(
      "SELECT /*PRG# 6775*/ O.ID_OBJETO_CUSTO_ITEM_ENTRADA, O.CODIGO_MATERIAL, O.CODIGO_ALMOXARIFADO,\n"
      "       O.SEQUENCIAL_NOTA_ENTRADA, O.CODIGO_OBJETO_CUSTO, O.CODIGO_EMPENHO, O.VALOR, O.KM_ATUAL, O.ID_BEM,\n"
      "       O.QUANTIDADE_COMBUSTIVEL, E.DESCRICAO DESCRICAO_EMPENHO, OC.DESCRICAO DESCRICAO_OBJETO_CUSTO,\n"
      "       B.CODIGO_BEM, B.DESCRICAO DESCRICAO_BEM\n"
      "  FROM TAVRO_MAT.OBJETO_CUSTO_ITEM_ENTRADA O, TAVRO_GER.EMPENHO E, TAVRO_GER.OBJETO_CUSTO OC, TAVRO_FIS.BEM B\n"
      " WHERE O.CODIGO_MATERIAL = :material AND O.CODIGO_ALMOXARIFADO = :almoxarifado\n"
      "   AND O.SEQUENCIAL_NOTA_ENTRADA = :sequencial_nota_entrada\n"
      "   AND E.CODIGO_EMPENHO = O.CODIGO_EMPENHO AND OC.CODIGO_OBJETO_CUSTO(+) = O.CODIGO_OBJETO_CUSTO\n"
      "   AND B.ID_BEM(+) = O.ID_BEM\n"
      " ORDER BY O.ID_OBJETO_CUSTO_ITEM_ENTRADA")).release();
  // The list is a join of four tables, so edits are held in memory and written through the
  // statements of UPD_Objeto_Custo_Empenho. The outer joins in it keep shares without a cost
  // object or asset in the list.
  Q_Objeto_Custo_Empenho->SetCachedUpdates(true);
  UPD_Objeto_Custo_Empenho = new TUpdateSQL;
  UPD_Objeto_Custo_Empenho->SetName(QStringLiteral("UPD_Objeto_Custo_Empenho"));
  // The row is found by the key's old value, so it is still matched if the key field itself
  // changes. Joined descriptions and CODIGO_BEM are left out, as they aren't columns written here;
  // the asset is saved as ID_BEM.
  UPD_Objeto_Custo_Empenho->ModifySQL().SetText(QStringLiteral(
      "UPDATE /*PRG# 6775*/ TAVRO_MAT.OBJETO_CUSTO_ITEM_ENTRADA SET\n"
      "  ID_OBJETO_CUSTO_ITEM_ENTRADA = :ID_OBJETO_CUSTO_ITEM_ENTRADA, CODIGO_MATERIAL = :CODIGO_MATERIAL,\n"
      "  CODIGO_ALMOXARIFADO = :CODIGO_ALMOXARIFADO, SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA,\n"
      "  CODIGO_OBJETO_CUSTO = :CODIGO_OBJETO_CUSTO, CODIGO_EMPENHO = :CODIGO_EMPENHO, VALOR = :VALOR,\n"
      "  KM_ATUAL = :KM_ATUAL, ID_BEM = :ID_BEM\n"
      " WHERE ID_OBJETO_CUSTO_ITEM_ENTRADA = :OLD_ID_OBJETO_CUSTO_ITEM_ENTRADA"));
  UPD_Objeto_Custo_Empenho->InsertSQL().SetText(QStringLiteral(
      "INSERT /*PRG# 6775*/ INTO TAVRO_MAT.OBJETO_CUSTO_ITEM_ENTRADA (ID_OBJETO_CUSTO_ITEM_ENTRADA, CODIGO_MATERIAL,\n"
      "  CODIGO_ALMOXARIFADO, SEQUENCIAL_NOTA_ENTRADA, CODIGO_OBJETO_CUSTO, CODIGO_EMPENHO, VALOR, KM_ATUAL)\n"
      "VALUES (:ID_OBJETO_CUSTO_ITEM_ENTRADA, :CODIGO_MATERIAL, :CODIGO_ALMOXARIFADO, :SEQUENCIAL_NOTA_ENTRADA,\n"
      "  :CODIGO_OBJETO_CUSTO, :CODIGO_EMPENHO, :VALOR, :KM_ATUAL)"));
  UPD_Objeto_Custo_Empenho->DeleteSQL().SetText(QStringLiteral(
      "DELETE /*PRG# 6775*/ FROM TAVRO_MAT.OBJETO_CUSTO_ITEM_ENTRADA\n"
      " WHERE ID_OBJETO_CUSTO_ITEM_ENTRADA = :OLD_ID_OBJETO_CUSTO_ITEM_ENTRADA"));
  Q_Objeto_Custo_Empenho->SetUpdateObject(UPD_Objeto_Custo_Empenho);
  // Both handlers are in place before AbreDistribuicao first opens the query: one sets formats and
  // the button, the other completes and checks each share.
  Q_Objeto_Custo_Empenho->AfterOpen = [this](TDataSet* d) { Q_Objeto_Custo_EmpenhoAfterOpen(d); };
  Q_Objeto_Custo_Empenho->BeforePost = [this](TDataSet* d) { Q_Objeto_Custo_EmpenhoBeforePost(d); };
  DS_Objeto_Custo_Empenho = new TDataSource();
  DS_Objeto_Custo_Empenho->SetDataSet(Q_Objeto_Custo_Empenho);

  // D: the invoice's shares of the material in any warehouse; P: its goods and services.
  Q_Total_Custo = Consulta(QStringLiteral(
      "SELECT /*PRG# 6775*/ Y.*,\n"
      "       NVL(ROUND(CASE WHEN Y.PERC_DESCONTO = 0 THEN Y.VALOR_TOTAL + Y.VALOR_FRETE\n"
      "                      ELSE Y.VALOR_TOTAL + Y.VALOR_FRETE - Y.DESCONTO_NOTA END, 2) - Y.VALOR_DISTRIBUIDO, 0) A_DISTRIBUIR\n"
      "  FROM (SELECT X.D VALOR_DISTRIBUIDO,\n"
      "               ROUND((X.ITEM_TOTAL + X.DESPESAS + NVL(X.VALOR_FRETE, 0))\n"
      "                     - CASE WHEN X.P > 0 THEN X.DESCONTOS * X.ITEM_TOTAL / X.P ELSE 0 END, 2) - X.D A_DISTRIBUIR_,\n"
      "               CASE WHEN X.P = 0 OR X.DESCONTOS = 0 THEN 0 ELSE X.DESCONTOS * 100 / X.P END PERC_DESCONTO,\n"
      "               X.ITEM_TOTAL + X.DESPESAS VALOR_TOTAL, X.VALOR_FRETE, X.VALOR_MERCADORIA,\n"
      "               CASE WHEN X.OUTROS_DESCONTOS + NVL(:valor_desconto, 0) > 0 THEN 0 WHEN X.P = 0 THEN 0\n"
      "                    ELSE ROUND(X.DESCONTOS * X.VALOR_MERCADORIA / X.P, 2) END DESCONTO_NOTA,\n"
      "               X.ITEM_TOTAL - CASE WHEN X.P > 0 THEN X.DESCONTOS * X.ITEM_TOTAL / X.P ELSE 0 END VLR_AUX\n"
      "          FROM (SELECT NVL(I.VALOR_TOTAL, 0) ITEM_TOTAL, NVL(I.DESPESAS_ACESSORIAS, 0) DESPESAS, I.VALOR_FRETE,\n"
      "                       I.VALOR_MERCADORIA, NVL(N.DESCONTOS, 0) DESCONTOS,\n"
      "                       NVL(N.TOTAL_PRODUTOS, 0) + NVL(N.VALOR_SERVICO, 0) P,\n"
      "                       NVL((SELECT SUM(O.VALOR) FROM TAVRO_MAT.OBJETO_CUSTO_ITEM_ENTRADA O\n"
      "                             WHERE O.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA\n"
      "                               AND O.CODIGO_MATERIAL = I.CODIGO_MATERIAL), 0) D,\n"
      "                       NVL((SELECT SUM(I2.VALOR_DESCONTO_ITEM) FROM TAVRO_MAT.ITEM_ENTRADA I2\n"
      "                             WHERE I2.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA\n"
      "                               AND I2.SEQUENCIAL_ITEM_ENTRADA <> I.SEQUENCIAL_ITEM_ENTRADA), 0) OUTROS_DESCONTOS\n"
      "                  FROM TAVRO_MAT.ITEM_ENTRADA I, TAVRO_MAT.NOTA_ENTRADA N\n"
      "                 WHERE I.CODIGO_MATERIAL = :material AND I.SEQUENCIAL_NOTA_ENTRADA = :nota_entrada\n"
      "                   AND N.SEQUENCIAL_NOTA_ENTRADA = I.SEQUENCIAL_NOTA_ENTRADA\n"
      "                 ORDER BY I.SEQUENCIAL_ITEM_ENTRADA) X\n"
      "         WHERE ROWNUM = 1) Y")).release();
  // The query above yields one row, for the material's first item by sequence. Example: item total
  // 1000, freight 50, no expenses, invoice discount 100 on goods of 2000, merchandise 1000. The
  // item bears 100 * 1000 / 2000 = 50 of the discount, so 1000 + 50 - 50 = 1000 is to be split;
  // with 600 shared out, A_DISTRIBUIR is 400. If any item has its own discount, the invoice
  // discount isn't spread.
  Q_Total_Custo->AfterOpen = [this](TDataSet* d) { Q_Total_CustoAfterOpen(d); };
  DS_Total_Custo = new TDataSource();
  DS_Total_Custo->SetDataSet(Q_Total_Custo);

  DBGrid1 = Cria<TDBGrid>(this, TabSheet2, "DBGrid1", 4, 4, 874, 420);
  // Shares are changed through the editor, whose checks run as its edits are left, and not in the
  // grid cells.
  DBGrid1->SetReadOnly(true);
  DBGrid1->SetDataSource(DS_Objeto_Custo_Empenho);
  for (auto [campo, titulo, largura] :
       {std::tuple{"CODIGO_OBJETO_CUSTO", "Objeto Custo", 90}, std::tuple{"DESCRICAO_OBJETO_CUSTO", "Descrição", 220},
        std::tuple{"CODIGO_EMPENHO", "Empenho", 100}, std::tuple{"DESCRICAO_EMPENHO", "Descrição Empenho", 220},
        std::tuple{"CODIGO_BEM", "Bem", 70}, std::tuple{"VALOR", "Valor", 100}}) {
    TColumn* coluna = DBGrid1->Columns()->Add();
    coluna->SetFieldName(QString::fromLatin1(campo));
    // The titles contain accented letters and need UTF-8 decoding; the field names are plain
    // ASCII.
    coluna->Title()->SetCaption(QString::fromUtf8(titulo));
    coluna->SetWidth(largura);
  }
  b_modify_obj_custo_empenho = Cria<TButton>(this, TabSheet2, "b_modify_obj_custo_empenho", 4, 430, 80, 25);
  b_modify_obj_custo_empenho->SetCaption(QStringLiteral("Modifica"));
  // Stays off until the share query has opened with at least one row;
  // Q_Objeto_Custo_EmpenhoAfterOpen decides that.
  b_modify_obj_custo_empenho->SetEnabled(false);
  b_modify_obj_custo_empenho->OnClick = [this](TObject* s) { b_modify_obj_custo_empenhoClick(s); };
  DBGrid1->OnDblClick = [this](TObject* s) { DBGrid1DblClick(s); };
  PopupMenu1 = new TPopupMenu(this);
  PopupMenu1->SetName(QStringLiteral("PopupMenu1"));
  Modifica1 = new TMenuItem(this);
  Modifica1->SetName(QStringLiteral("Modifica1"));
  Modifica1->SetCaption(QStringLiteral("Modifica"));
  Modifica1->OnClick = [this](TObject* s) { Modifica1Click(s); };
  PopupMenu1->Items()->Add(Modifica1);
  DBGrid1->SetPopupMenu(PopupMenu1);

  // The editor comes after both data sources, because LigaDados binds to them at once. It edits
  // the same dataset the grid shows, so a change in one appears in the other.
  F_NotasEntradaDetalheItemObjetoCustoDetalhe = new TF_NotasEntradaDetalheItemObjetoCustoDetalhe(this);
  F_NotasEntradaDetalheItemObjetoCustoDetalhe->LigaDados(DS_Objeto_Custo_Empenho, DS_Total_Custo);
  F_NotasEntradaDetalheItemObjetoCustoDetalhe->MainTable = Q_Objeto_Custo_Empenho;
  CriaControlesGate();
}

// Takes down what CriaLotesEDistribuicao built, users before the things they use: first the editor
// and the grid's link, then the data sources, the update object and the queries.
void TF_NotasEntradaDetalheItem::LiberaLotesEDistribuicao() {
  // Its destructor unbinds its controls from the two data sources, so it must run while those
  // still exist.
  delete F_NotasEntradaDetalheItemObjetoCustoDetalhe;
  F_NotasEntradaDetalheItemObjetoCustoDetalhe = nullptr;
  DBGrid1->SetDataSource(nullptr);
  delete DS_Objeto_Custo_Empenho;
  delete DS_Total_Custo;
  // The query is detached from its update object before that object is deleted, so it never holds
  // a pointer to freed memory.
  Q_Objeto_Custo_Empenho->SetUpdateObject(nullptr);
  delete UPD_Objeto_Custo_Empenho;
  delete Q_Objeto_Custo_Empenho;
  delete Q_Total_Custo;
  // This source may not have been created. If it was, the lookup box is detached from it first,
  // for the same reason as the grid above.
  if (DS_FormatoICMSSTRetido) {
    if (auto* c = dynamic_cast<TDBLookupComboBox*>(ControleGate("DBLCBFormatoICMSST"))) c->SetListSource(nullptr);
    delete DS_FormatoICMSSTRetido;
  }
}

// Loads the shares and totals for the current item. It has to run again whenever the item changes,
// since the queries keep the values bound here and Atualiza_Valores reuses them.
void TF_NotasEntradaDetalheItem::AbreDistribuicao() {
  // The gate's controls made by this form follow the item's data source.
  for (const char* nome : {"DBEdit53", "DBEdit54", "DBEdit37", "DBLCBFormatoICMSST"})
    if (auto* c = dynamic_cast<TDataAware*>(ControleGate(nome)); c && !c->DataSource())
      c->SetDataSource(DBEdit1->DataSource());
  Q_Objeto_Custo_Empenho->Close();
  Q_Objeto_Custo_Empenho->ParamByName(QStringLiteral("almoxarifado")).SetValue(Campo("CODIGO_ALMOXARIFADO")->Value());
  Q_Objeto_Custo_Empenho->ParamByName(QStringLiteral("material")).SetValue(Campo("CODIGO_MATERIAL")->Value());
  Q_Objeto_Custo_Empenho->ParamByName(QStringLiteral("sequencial_nota_entrada"))
      .SetValue(Campo("SEQUENCIAL_NOTA_ENTRADA")->Value());
  Q_Objeto_Custo_Empenho->Open();
  Q_Total_Custo->Close();
  // The item's own discount comes from the form's field, because the query's sum of item discounts
  // leaves this item out. A discount typed but not yet saved is therefore taken into account.
  Q_Total_Custo->ParamByName(QStringLiteral("valor_desconto")).SetValue(Campo("VALOR_DESCONTO_ITEM")->Value());
  Q_Total_Custo->ParamByName(QStringLiteral("material")).SetValue(Campo("CODIGO_MATERIAL")->Value());
  Q_Total_Custo->ParamByName(QStringLiteral("nota_entrada")).SetValue(Campo("SEQUENCIAL_NOTA_ENTRADA")->Value());
  Q_Total_Custo->Open();
  // The column holds an account number when the unified chart is on, so its title is set at each
  // loading to match the editor's label.
  if (TColumn* c = DBGrid1->Columns()->ByFieldName(QStringLiteral("CODIGO_EMPENHO")))
    c->Title()->SetCaption(Inteiro(ValorConfiguracao(QStringLiteral("plano_contas_unificado"))) == 1
                               ? QStringLiteral("Conta Contábil")
                               : QStringLiteral("Empenho"));
}

void TF_NotasEntradaDetalheItem::b_modify_obj_custo_empenhoClick(TObject*) {
  // The grid's double click and the menu entry both go through this button, so its enabled state
  // governs all three ways in. With an empty list there is no share to open.
  if (!b_modify_obj_custo_empenho->Enabled()) return;
  TQuery* parcelas = Q_Objeto_Custo_Empenho;
  F_NotasEntradaDetalheItemObjetoCustoDetalhe->AlteraRegistro(parcelas);
}

void TF_NotasEntradaDetalheItem::DBGrid1DblClick(TObject*) { b_modify_obj_custo_empenho->Click(); }
void TF_NotasEntradaDetalheItem::Modifica1Click(TObject*) { b_modify_obj_custo_empenho->Click(); }

void TF_NotasEntradaDetalheItem::Q_Objeto_Custo_EmpenhoAfterOpen(TDataSet* DataSet) {
  // The formats affect display alone: a VALOR of 1234.5 shows with a thousands separator and two
  // decimals, while the odometer shows none. Fields that aren't in the dataset are passed over.
  for (auto [campo, formato] : {std::pair{"VALOR", ",0.00"}, std::pair{"QUANTIDADE_COMBUSTIVEL", "##,###,##0.00"},
                                std::pair{"KM_ATUAL", "##,###,##0"}})
    if (TField* f = DataSet->FindField(QString::fromLatin1(campo))) f->SetDisplayFormat(QString::fromLatin1(formato));
  // Runs at each opening, so the button follows the current item: off when it has no shares, on
  // again when it has some.
  b_modify_obj_custo_empenho->SetEnabled(!DataSet->IsEmpty());
}

void TF_NotasEntradaDetalheItem::Q_Total_CustoAfterOpen(TDataSet* DataSet) {
  // Set at every opening, as the totals are closed and reopened each time the editor refreshes
  // them.
  for (const char* campo : {"VALOR_DISTRIBUIDO", "A_DISTRIBUIR"})
    if (TField* f = DataSet->FindField(QString::fromLatin1(campo))) f->SetDisplayFormat(QStringLiteral(",0.00"));
}

// Completes the share and makes the last checks before it is accepted. Missing keys are taken from
// the item, the unified chart's rules are applied to the final values, and the asset's code is
// turned into its ID. A refusal here is meant to keep the row from being posted.
void TF_NotasEntradaDetalheItem::Q_Objeto_Custo_EmpenhoBeforePost(TDataSet* DataSet) {
  const auto campo = [DataSet](const char* n) { return DataSet->FieldByName(QString::fromLatin1(n)); };
  // A key of 0 or an empty one marks a share without identity and draws the next sequence number.
  // An existing key is kept, so an ordinary change uses no number.
  if (NumeroDe(campo("ID_OBJETO_CUSTO_ITEM_ENTRADA")) == 0)
    campo("ID_OBJETO_CUSTO_ITEM_ENTRADA")->SetAsFloat(ProximaSequencia(QStringLiteral("Tavro_mat.sq_objeto_custo_item_entrada")));
  // The material is copied when empty, the warehouse and the invoice when empty or 0. Together
  // these three tie the share to its item, and both the list and Verifica_Rateio search by them.
  if (Vazio(campo("CODIGO_MATERIAL"))) campo("CODIGO_MATERIAL")->SetValue(Campo("CODIGO_MATERIAL")->Value());
  if (NumeroDe(campo("CODIGO_ALMOXARIFADO")) == 0) campo("CODIGO_ALMOXARIFADO")->SetValue(Campo("CODIGO_ALMOXARIFADO")->Value());
  if (NumeroDe(campo("SEQUENCIAL_NOTA_ENTRADA")) == 0)
    campo("SEQUENCIAL_NOTA_ENTRADA")->SetValue(Campo("SEQUENCIAL_NOTA_ENTRADA")->Value());
  TF_NotasEntradaDetalheItemObjetoCustoDetalhe& editor = *F_NotasEntradaDetalheItemObjetoCustoDetalhe;
  if (editor.Unificado()) {
    // Repeats the account's rule on the row being posted, as the commitment may have changed
    // without its edit being left. It can fill or clear the cost object, so the checks below must
    // come after it.
    editor.verifica_conta_contabil(NumeroDe(campo("CODIGO_EMPENHO")));
    TQuery& conta = *editor.Q_ContaContabil;
    const bool achou = !conta.IsEmpty();
    // The two statements below use different parameters, the first no commitment and the second no
    // cost object, hence the binding by LigaSe. Values are read when the binder runs, not when it
    // is defined.
    const auto liga = [&](TQuery& q) {
      LigaSe(q, "codigo_objeto_custo", NumeroDe(campo("CODIGO_OBJETO_CUSTO")));
      LigaSe(q, "codigo_conta_contabil", achou ? conta.FieldByName(QStringLiteral("CODIGO_CONTA_CONTABIL"))->Value() : Null());
      LigaSe(q, "codigo_empenho", NumeroDe(campo("CODIGO_EMPENHO")));
      LigaSe(q, "codigo_empresa", ValorNota("CODIGO_EMPRESA"));
    };
    // An account with even one listed object accepts just active objects from its list. This is
    // stricter than DBEdit1Exit, which refuses only from two upwards: with a list of one, a
    // different code passes there and is stopped here. An empty cost object is looked up as 0.
    if (achou && conta.FieldByName(QStringLiteral("POSSUI_OBJETO_CUSTO"))->AsInteger() >= 1 &&
        !Existe(QStringLiteral("SELECT /*PRG# 6775*/ 1 FROM TAVRO_GER.OBJETO_CUSTO O, TAVRO_FIS.CONTA_CONTABIL_OBJETO_CUSTO CO\n"
                               " WHERE O.CODIGO_OBJETO_CUSTO = :codigo_objeto_custo AND O.ATIVO = 1\n"
                               "   AND CO.CODIGO_OBJETO_CUSTO = O.CODIGO_OBJETO_CUSTO\n"
                               "   AND CO.CODIGO_CONTA_CONTABIL = :codigo_conta_contabil"),
                liga))
      Recusa(QStringLiteral("Objeto de Custo não permitido para esta Conta Contábil! Verificar Tabela de Rateio! "), mtError);
    // An account without a cost centre carries no cost object, so none is saved with the share.
    if (achou && conta.FieldByName(QStringLiteral("POSSUI_CENTRO_CUSTO"))->AsInteger() == 0 &&
        !Vazio(campo("CODIGO_OBJETO_CUSTO")))
      campo("CODIGO_OBJETO_CUSTO")->Clear();
    // A filled account number has to be an active, financial commitment in a group of type D or I,
    // and also a leaf account seen by the company or its head office. An empty one isn't checked
    // here.
    if (!Vazio(campo("CODIGO_EMPENHO")) &&
        !Existe(QStringLiteral("SELECT /*PRG# 6775*/ 1 FROM TAVRO_GER.EMPENHO E, TAVRO_GER.GRUPO_EMPENHO G, "
                               "TAVRO_FIS.CONTA_CONTABIL CC\n"
                               " WHERE E.CODIGO_EMPENHO = :codigo_empenho AND E.ATIVO = 1 AND E.TIPO_EMPENHO_FINANCEIRO = 1\n"
                               "   AND G.CODIGO_GRUPO_EMPENHO = E.CODIGO_GRUPO_EMPENHO AND G.TIPO IN ('D', 'I')\n"
                               "   AND ") +
                    kContaFolha + QStringLiteral(" AND ") + kEmpresaOuMatriz,
                liga))
      Recusa(QStringLiteral("Conta Contábil inválida ou não visível no Módulo Financeiro! É necessário configurá-la no "
                            "cadastro de Plano de Contas! "),
             mtError);
  }
  // The screen works with CODIGO_BEM, which comes from the joined table, while the share stores
  // ID_BEM. The translation happens here so that the update statement has the ID to write.
  if (!Vazio(campo("CODIGO_BEM")))
    campo("ID_BEM")->SetValue(BuscaValorCampo(QStringLiteral("Tavro_fis.bem"), QStringLiteral("id_bem"),
                                              QStringLiteral("codigo_bem"), QString(), campo("CODIGO_BEM")->Value()));
}

// The shares must add up to the item's value as the invoice shows it, to the cent.
void TF_NotasEntradaDetalheItem::Verifica_Rateio() {
  // An item without merchandise value has nothing to split, so it passes whatever its shares are.
  if (Numero("VALOR_MERCADORIA") == 0) return;
  // This call comes before VALOR_TOTAL is read; keep the two in this order.
  Valor_Total(this);
  const double total = Numero("VALOR_TOTAL");
  // An invoice value that is null or unset counts as 0, so the comparisons below can work on plain
  // numbers.
  const auto daNota = [](const char* n) {
    const Variant v = ValorNota(n);
    return VarIsNull(v) || VarIsEmpty(v) ? 0.0 : v.AsFloat();
  };
  double esperado = total;
  // The discount is taken off when the invoice has one and its goods plus services are above 0.
  // Example: total 1000, discount share 40, freight 30 and expenses 20 give 1000 - 40 + 30 + 20 =
  // 1010 as the sum the shares must reach.
  if (daNota("DESCONTOS") > 0 && daNota("TOTAL_PRODUTOS") + daNota("VALOR_SERVICO") > 0)
    esperado = total - Numero("DESCONTO_NOTA");
  esperado += Numero("VALOR_FRETE") + Numero("DESPESAS_ACESSORIAS");
  const QString mascara = QStringLiteral("##,###,###,##0.00");
  // A total of 0 gives an empty text. The formatted sum always has digits, so the two can't match
  // and the item is refused.
  const QString a = total != 0 ? FormatFloat(mascara, esperado) : QString();
  // The list's current share names the warehouse; without one, the item's own.
  const bool lista = Q_Objeto_Custo_Empenho->Active() && !Q_Objeto_Custo_Empenho->IsEmpty();
  // All three key values come from the same place, either the current share or the item, so they
  // always describe one set of shares.
  const auto chave = [&](const char* n) {
    return lista ? Q_Objeto_Custo_Empenho->FieldByName(QString::fromLatin1(n))->Value() : Campo(n)->Value();
  };
  // Sums the rows stored in the table, so shares held in cached updates count only once they have
  // been applied. Unlike Q_Total_Custo, it takes a single warehouse and not the material's shares
  // in all of them.
  auto soma = Consulta(QStringLiteral(
      "SELECT /*PRG# 6775*/ NVL(SUM(VALOR), 0) FROM TAVRO_MAT.OBJETO_CUSTO_ITEM_ENTRADA\n"
      " WHERE SEQUENCIAL_NOTA_ENTRADA = :sequencial_nota_entrada AND CODIGO_MATERIAL = :codigo_material\n"
      "   AND CODIGO_ALMOXARIFADO = :codigo_almoxarifado"));
  soma->ParamByName(QStringLiteral("sequencial_nota_entrada")).SetValue(chave("SEQUENCIAL_NOTA_ENTRADA"));
  soma->ParamByName(QStringLiteral("codigo_material")).SetValue(chave("CODIGO_MATERIAL"));
  soma->ParamByName(QStringLiteral("codigo_almoxarifado")).SetValue(chave("CODIGO_ALMOXARIFADO"));
  soma->Open();
  const QString b = FormatFloat(mascara, soma->Fields()[0]->AsFloat());
  // Comparing the formatted texts rounds both sides to cents and hides the small errors of binary
  // fractions. For 100.00, shares of 33.33, 33.33 and 33.34 pass; three of 33.33 give 99.99 and
  // are refused.
  if (a == b) return;
  MessageDlg(QStringLiteral("O total do rateio custo ( ") + b + QStringLiteral(" ) não confere com o \n") +
                 QStringLiteral("valor da nota ( ") + a + QStringLiteral(" ) !"),
             mtError, mbOK);
  PoeEmEdicao();
  // Abort raises a silent exception, so the message above is the last one the user sees and the
  // caller's saving doesn't continue.
  Abort();
}
