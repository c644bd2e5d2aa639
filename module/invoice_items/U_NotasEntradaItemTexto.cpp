/*
 * Edits one line of an incoming invoice: it builds the form in code, ties the controls to the
 * row's fields and refreshes descriptions, tax values and field locks as the user leaves a field.
 * The constructor builds and wires, LigaDados binds, and FormShow runs the situation handlers so
 * that the locks match the row on display. Exit handlers put MainTable in edit before they write,
 * while the search buttons focus an edit and pass the chosen code on. ICMS, IPI, PIS and COFINS
 * are percentages of the field "Valor Total", read at the moment their handler runs. The IBS/CBS
 * page is left to AbaReforma, which is given two of the form's flags.
 */
#include "module/invoice_items/U_NotasEntradaItemTexto.h"

#include "module/framework/U_HabilitaControles.h"
#include "module/framework/U_PesquisaGlobal5.h"
#include "module/framework/U_TAVRO.h"
#include "module/incoming_invoices/U_NotasEntradaAbas.h"
#include "module/incoming_invoices/U_NotasEntradaDetalhe.h"
#include "module/invoice_items/U_NotasEntradaDetalheItemIbsCbs.h"
#include "platform/rtl/DateTime.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Menus.h"

#include <algorithm>

using namespace abas;



// The order of construction matters: a page needs its page control, a search button takes the edit
// it serves, and the handlers are attached once the controls exist.
TF_NotasEntradaDetalheItemNota::TF_NotasEntradaDetalheItemNota(TComponent* AOwner) : TF_DetailGrid5(AOwner) {
  SetName(QStringLiteral("F_NotasEntradaDetalheItemNota"));
  SetCaption(QStringLiteral("Detalhe dos Itens  da Nota de Entrada"));
  SetBounds(0, 0, 640, 530);
  auto* painel = Cria<TPanel>(this, this, "PanelDados", 0, 37, 640, 460);
  painel->SetAlign(alClient);
  DBEdit1 = LinhaEdita(this, painel, "DBEdit1", QStringLiteral("Descrição"), 8, 4, 616);
  DBEdit2 = LinhaEdita(this, painel, "DBEdit2", QStringLiteral("Unidade"), 8, 44, 60);
  SpeedButton1 = BotaoPesquisa(this, painel, "SpeedButton1", DBEdit2, false);
  DBTextUnidade = Cria<TDBText>(this, painel, "DBTextUnidade", 96, 62, 200, 17);
  DBEdit3 = LinhaEdita(this, painel, "DBEdit3", QStringLiteral("Quantidade"), 300, 44);
  DBEdit4 = LinhaEdita(this, painel, "DBEdit4", QStringLiteral("Kg"), 396, 44);
  DBEdit5 = LinhaEdita(this, painel, "DBEdit5", QStringLiteral("Valor Unitário"), 492, 44, 132);
  DBEdit11 = LinhaEdita(this, painel, "DBEdit11", QStringLiteral("Classificação Fiscal"), 8, 84, 60, 160);
  b_classificacao_fiscal = BotaoPesquisa(this, painel, "b_classificacao_fiscal", DBEdit11, false);
  DBTextClassificacao = Cria<TDBText>(this, painel, "DBTextClassificacao", 96, 102, 390, 17);
  DBEditTotal = LinhaEdita(this, painel, "DBEditTotal", QStringLiteral("Valor Total"), 492, 84, 132);
  // The total is never typed: ValorExit writes it from the unit price and the quantity or weight.
  // The menu colour marks it as locked.
  DBEditTotal->SetReadOnly(true);
  DBEditTotal->SetColor(clMenu);

  GrTributacao = Cria<TGroupBox>(this, painel, "GrTributacao", 4, 130, 628, 326);
  GrTributacao->SetCaption(QStringLiteral("Tributação"));
  DBEdit12 = LinhaEdita(this, GrTributacao, "DBEdit12", QStringLiteral("NCM"), 8, 16, 90);
  Rotulo(this, GrTributacao, QStringLiteral("Natureza da Operação"), 110, 16, 200);
  DBTextNatureza = Cria<TDBText>(this, GrTributacao, "DBTextNatureza", 110, 34, 500, 17);
  pcTrbutacao = Cria<TPageControl>(this, GrTributacao, "pcTrbutacao", 6, 60, 616, 264);
  tbsIcms = LinhaPagina(this, pcTrbutacao, "tbsIcms", QStringLiteral("ICMS"));
  tbsIpi = LinhaPagina(this, pcTrbutacao, "tbsIpi", QStringLiteral("IPI"));
  tbsPisCofins = LinhaPagina(this, pcTrbutacao, "tbsPisCofins", QStringLiteral("PIS/COFINS"));
  tbsReformaTributaria = LinhaPagina(this, pcTrbutacao, "tbsReformaTributaria", QStringLiteral("IBS/CBS"));

  DBEdit9 = LinhaEdita(this, tbsIcms, "DBEdit9", QStringLiteral("Situação Tributária"), 8, 4, 50, 160);
  SpeedButton2 = BotaoPesquisa(this, tbsIcms, "SpeedButton2", DBEdit9, false);
  DBTextSituacaoIcms = Cria<TDBText>(this, tbsIcms, "DBTextSituacaoIcms", 86, 22, 510, 17);
  DBEdit6 = LinhaEdita(this, tbsIcms, "DBEdit6", QStringLiteral("Alíquota ICMS"), 8, 46);
  DBEdit7 = LinhaEdita(this, tbsIcms, "DBEdit7", QStringLiteral("Redução ICMS"), 128, 46);
  Edt_IcmsDiferido = LinhaEdita(this, tbsIcms, "Edt_IcmsDiferido", QStringLiteral("ICMS Diferido %"), 248, 46);
  dbeValorIcms = LinhaEdita(this, tbsIcms, "dbeValorIcms", QStringLiteral("Valor ICMS"), 368, 46, 110);

  DBEdit10 = LinhaEdita(this, tbsIpi, "DBEdit10", QStringLiteral("Situação Tributária"), 8, 4, 50, 160);
  SpeedButton3 = BotaoPesquisa(this, tbsIpi, "SpeedButton3", DBEdit10, false);
  DBTextSituacaoIpi = Cria<TDBText>(this, tbsIpi, "DBTextSituacaoIpi", 86, 22, 510, 17);
  DBEdit8 = LinhaEdita(this, tbsIpi, "DBEdit8", QStringLiteral("Alíquota IPI"), 8, 46);
  dbeValorIpi = LinhaEdita(this, tbsIpi, "dbeValorIpi", QStringLiteral("Valor IPI"), 128, 46, 110);

  dbeBaseCreditoPisCofins = LinhaEdita(this, tbsPisCofins, "dbeBaseCreditoPisCofins", QStringLiteral("Base Crédito"), 8, 0, 50);
  btnBaseCreditoPisCofins = BotaoPesquisa(this, tbsPisCofins, "btnBaseCreditoPisCofins", dbeBaseCreditoPisCofins, false);
  txtBaseCreditoPisCofins = Cria<TDBText>(this, tbsPisCofins, "txtBaseCreditoPisCofins", 86, 18, 510, 17);
  dbeTipoCreditoPisCofins = LinhaEdita(this, tbsPisCofins, "dbeTipoCreditoPisCofins", QStringLiteral("Tipo Crédito"), 8, 38, 50);
  btnTipoCreditoPisCofins = BotaoPesquisa(this, tbsPisCofins, "btnTipoCreditoPisCofins", dbeTipoCreditoPisCofins, false);
  txtTipoCreditoPisCofins = Cria<TDBText>(this, tbsPisCofins, "txtTipoCreditoPisCofins", 86, 56, 510, 17);
  dbeSituacaoTributariaPisCofins =
      LinhaEdita(this, tbsPisCofins, "dbeSituacaoTributariaPisCofins", QStringLiteral("Situação Tributária"), 8, 76, 50, 160);
  btnSituacaoTributariaPisCofins =
      BotaoPesquisa(this, tbsPisCofins, "btnSituacaoTributariaPisCofins", dbeSituacaoTributariaPisCofins, false);
  txtSituacaoTributariaPisCofins = Cria<TDBText>(this, tbsPisCofins, "txtSituacaoTributariaPisCofins", 86, 94, 510, 17);
  dbeBaseCalculoPisCofins = LinhaEdita(this, tbsPisCofins, "dbeBaseCalculoPisCofins", QStringLiteral("Base Cálculo"), 8, 114);
  dbeAliquotaPis = LinhaEdita(this, tbsPisCofins, "dbeAliquotaPis", QStringLiteral("Alíquota PIS"), 108, 114, 80);
  dbeValorPis = LinhaEdita(this, tbsPisCofins, "dbeValorPis", QStringLiteral("Valor PIS"), 198, 114, 90);
  dbeAliquotaCofins = LinhaEdita(this, tbsPisCofins, "dbeAliquotaCofins", QStringLiteral("Alíquota COFINS"), 298, 114, 80);
  dbeValorCofins = LinhaEdita(this, tbsPisCofins, "dbeValorCofins", QStringLiteral("Valor COFINS"), 408, 114, 90);
  dbeCreditoPresumidoPisCofins =
      LinhaEdita(this, tbsPisCofins, "dbeCreditoPresumidoPisCofins", QStringLiteral("Créd. Presumido"), 508, 114, 90);

  // The lambda reads MainTable on each call instead of capturing its present value, so the page
  // works with whatever dataset the form holds at that moment.
  AbaReforma = new TAbaReformaTributaria(this, tbsReformaTributaria, TTipoItemReforma::NotaServico,
                                         [this] { return static_cast<TDataSet*>(MainTable); },
                                         v_liberado_executar_calculo_reforma, vValidarConfiguracaoReforma);

  // Lines come from the NF-e's items: a new one would have neither key nor item.
  B_Novo->SetVisible(false);
  Novo1->SetVisible(false);
  ToolBar1->Arrange();
  // Quantity, weight and price start locked, and FormShow opens them for an authorised user. The
  // handlers are attached either way, so unlocking needs no further wiring.
  for (TDBEdit* e : {DBEdit3, DBEdit4, DBEdit5}) {
    e->OnEnter = [this](TObject* s) { ValorEnter(s); };
    e->OnExit = [this](TObject* s) { ValorExit(s); };
    e->SetReadOnly(true);
    e->SetColor(clMenu);
  }
  DBEdit2->OnExit = [this](TObject* s) { DBEdit2Exit(s); };
  SpeedButton1->OnClick = [this](TObject* s) { SpeedButton1Click(s); };
  DBEdit6->OnExit = [this](TObject* s) { IcmsExit(s); };
  // The deferral percentage shares the handler of the ICMS rate because both feed the same
  // VALOR_ICMS_NFE.
  Edt_IcmsDiferido->OnExit = [this](TObject* s) { IcmsExit(s); };
  DBEdit8->OnExit = [this](TObject* s) { DBEdit8Exit(s); };
  DBEdit9->OnExit = [this](TObject* s) { DBEdit9Exit(s); };
  SpeedButton2->OnClick = [this](TObject* s) { SpeedButton2Click(s); };
  DBEdit10->OnExit = [this](TObject* s) { DBEdit10Exit(s); };
  SpeedButton3->OnClick = [this](TObject* s) { SpeedButton3Click(s); };
  DBEdit11->OnExit = [this](TObject* s) { DBEdit11Exit(s); };
  b_classificacao_fiscal->OnClick = [this](TObject* s) { b_classificacao_fiscalClick(s); };
  dbeBaseCreditoPisCofins->OnExit = [this](TObject* s) { dbeBaseCreditoPisCofinsExit(s); };
  btnBaseCreditoPisCofins->OnClick = [this](TObject* s) { btnBaseCreditoPisCofinsClick(s); };
  dbeTipoCreditoPisCofins->OnExit = [this](TObject* s) { dbeTipoCreditoPisCofinsExit(s); };
  btnTipoCreditoPisCofins->OnClick = [this](TObject* s) { btnTipoCreditoPisCofinsClick(s); };
  dbeSituacaoTributariaPisCofins->OnExit = [this](TObject* s) { dbeSituacaoTributariaPisCofinsExit(s); };
  btnSituacaoTributariaPisCofins->OnClick = [this](TObject* s) { btnSituacaoTributariaPisCofinsClick(s); };
  dbeAliquotaPis->OnExit = [this](TObject* s) { AliquotaPisCofinsExit(s); };
  dbeAliquotaCofins->OnExit = [this](TObject* s) { AliquotaPisCofinsExit(s); };
  pcTrbutacao->OnChange = [this](TObject* s) { pcTrbutacaoChange(s); };
  FirstTabField = DBEdit2;
  // Created now, so that the header's commit step set before a show is not reset by it.
  DoCreate();
}

// AbaReforma was created with a plain new and holds a lambda that captures this form, so it must
// not outlive it. The destructor body runs before the base class is torn down, so the form is
// still whole when the page goes.
TF_NotasEntradaDetalheItemNota::~TF_NotasEntradaDetalheItemNota() { delete AbaReforma; }

// Pairs each control with a field name. The edits hold codes and numbers; the text controls show
// descriptions, several of which the exit handlers rewrite after a lookup. "Valor Total", with its
// space, is the field the handlers compute on and is not VALOR_TOTAL_ITEM. A renamed field must be
// changed here and in the handlers that use it.
void TF_NotasEntradaDetalheItemNota::LigaDados(TDataSource* ds) {
  Liga(ds, {{DBEdit1, "DESCRICAO"},
            {DBEdit2, "CODIGO_UNIDADE_MEDIDA"},
            {DBTextUnidade, "DESCRICAO_UNIDADE_MEDIDA"},
            {DBEdit3, "QUANTIDADE"},
            {DBEdit4, "PESO"},
            {DBEdit5, "VALOR_UNITARIO"},
            {DBEditTotal, "Valor Total"},
            {DBEdit11, "CODIGO_CLASSIFICACAO_FISCAL"},
            {DBTextClassificacao, "DESCRICAO_CLASSIFICACAO_FISCAL"},
            {DBEdit12, "NCM"},
            {DBTextNatureza, "NOME_NATUREZA_OPERACAO"},
            {DBEdit9, "CODIGO_SITUACAO_TRIBUTARIA"},
            {DBTextSituacaoIcms, "DESCRICAO_SITUACAO_TRIBUTARIA"},
            {DBEdit6, "ALIQUOTA_ICMS"},
            {DBEdit7, "REDUCAO_ICMS"},
            {Edt_IcmsDiferido, "ICMS_DIFERIDO"},
            {dbeValorIcms, "VALOR_ICMS_NFE"},
            {DBEdit10, "SITUACAO_TRIBUTARIA_IPI"},
            {DBTextSituacaoIpi, "DESCRICAO_SITUACAO_IPI"},
            {DBEdit8, "aliquota_ipi"},
            {dbeValorIpi, "valor_ipi"},
            {dbeBaseCreditoPisCofins, "CODIGO_BASE_CREDITO_PISCOFINS"},
            {txtBaseCreditoPisCofins, "DESC_BASE_CREDITO_PC"},
            {dbeTipoCreditoPisCofins, "CODIGO_TIPO_CREDITO_PISCOFINS"},
            {txtTipoCreditoPisCofins, "DESC_TIPO_CREDITO_PC"},
            {dbeSituacaoTributariaPisCofins, "SITUACAO_TRIBUTARIA_PIS"},
            {txtSituacaoTributariaPisCofins, "ST_PIS_COFINS"},
            {dbeBaseCalculoPisCofins, "BASE_CALCULO_PIS"},
            {dbeAliquotaPis, "ALIQUOTA_PERCENTUAL_PIS"},
            {dbeValorPis, "VALOR_PIS_NFE"},
            {dbeAliquotaCofins, "ALIQUOTA_PERCENTUAL_COFINS"},
            {dbeValorCofins, "VALOR_COFINS_NFE"},
            {dbeCreditoPresumidoPisCofins, "CRED_PRESUMIDO_PISCOFINS"}});
  // The reform page binds its own controls to the same source, so both parts edit one row.
  AbaReforma->LigaDados(ds);
}

// Returns null both when there is no table and when the field is not found. Handlers that write
// through the result dereference it directly, so they depend on the dataset carrying those fields;
// readers such as ValorExit test it first.
TField* TF_NotasEntradaDetalheItemNota::Campo(const char* nome) const {
  return MainTable ? MainTable->FindField(QString::fromLatin1(nome)) : nullptr;
}

double TF_NotasEntradaDetalheItemNota::Numero(const char* nome) const { return abas::NumeroDe(MainTable, nome); }

// Handlers call this before they write a field. A row already being edited is left alone, and
// without a table nothing happens.
void TF_NotasEntradaDetalheItemNota::PoeEmEdicao() {
  if (MainTable && !EmEdicao(MainTable)) MainTable->Edit();
}

// The calculation flag is false for the whole show, so the handlers run below and AbaReforma's
// Mostra see it unreleased. It turns true only when the local libera object is destroyed, at the
// very end or on an early exit.
void TF_NotasEntradaDetalheItemNota::FormShow(TObject* Sender) {
  TF_DetailGrid5::FormShow(Sender);
  v_liberado_executar_calculo_reforma = false;
  vValidarConfiguracaoReforma = true;
  // A guard object: its destructor runs however FormShow ends, including when DBEdit10Exit aborts
  // on a bad IPI code. Without it, such an exit would leave the flag false and skip the rule
  // check. Being local to a member function, the struct can reach the form's private members.
  struct Libera {
    TF_NotasEntradaDetalheItemNota* f;
    ~Libera() {
      f->v_liberado_executar_calculo_reforma = true;
      // A field that is not found reads as an empty string, so the rule check receives a blank and
      // not a null pointer.
      const auto t = [this](const char* n) {
        const TField* c = f->Campo(n);
        return c ? c->AsString() : QString();
      };
      // A missing or null issue date is passed as date value 0.
      const TField* emissao = f->Campo("DATA_EMISSAO");
      ValidaRegrasReformaTributaria(t("UF_EMPRESA"), t("ID_CIDADE_EMPRESA"), t("ID_CNAE_EMPRESA"),
                                    t("ID_CLASSIFICACAO_FISCAL"),
                                    TDateTime(emissao && !emissao->IsNull() ? emissao->AsFloat() : 0),
                                    t("ENTIDADE_FORNECEDOR"), 0);
    }
  } libera{this};
  // If the header form does not exist there is nobody to ask for permission, so the answer is no
  // and the three fields stay locked.
  const bool autorizado = F_NotasEntradaDetalhe && F_NotasEntradaDetalhe->usuario_autorizado_alterar_notas();
  for (TDBEdit* e : {DBEdit3, DBEdit4, DBEdit5}) {
    e->SetReadOnly(!autorizado);
    e->SetColor(autorizado ? clWindow : clMenu);
  }
  // Running the exit handlers here sets descriptions and locks from the stored codes, with no need
  // for the user to visit the fields. It also puts the row in edit as soon as the form opens, and
  // an ICMS code that is not taxed has its rate, value and deferral zeroed at this point.
  DBEdit9Exit(DBEdit9);
  DBEdit10Exit(DBEdit10);  // an invalid code stops the show here, as the user is told
  dbeSituacaoTributariaPisCofinsExit(dbeSituacaoTributariaPisCofins);
  pcTrbutacao->SetActivePage(tbsIcms);
  Foca(DBEdit2);
  // Both snapshots start from the row's present total, so no difference is carried over from a
  // line shown earlier.
  vTotal_old = vTotal_new = Numero("Valor Total");
  // Comes after the code handlers and the total, so the page is shown on refreshed fields. An
  // abort above skips it.
  AbaReforma->Mostra();
}

void TF_NotasEntradaDetalheItemNota::prc_liberadoIBSCBS(TObject* Sender, bool pSetFocus, bool pRealizaValidacoes) {
  AbaReforma->prc_liberadoIBSCBS(Sender, pSetFocus, pRealizaValidacoes);
}

void TF_NotasEntradaDetalheItemNota::DesmarcaLiberacoesIBSCBS(TObject* caixa) { AbaReforma->DesmarcaLiberacoesIBSCBS(caixa); }

// An empty code returns before any write: the row is not put in edit for it and the description
// keeps its value.
void TF_NotasEntradaDetalheItemNota::DBEdit2Exit(TObject*) {
  const TField* unidade = Campo("CODIGO_UNIDADE_MEDIDA");
  if (Vazio(unidade)) return;
  const Variant descricao = BuscaValorCampo(QStringLiteral("TAVRO_MAT.UNIDADE_MEDIDA"), QStringLiteral("DESCRICAO"),
                                            QStringLiteral("CODIGO_UNIDADE_MEDIDA"), QString(), unidade->Value());
  PoeEmEdicao();
  Campo("DESCRICAO_UNIDADE_MEDIDA")->SetValue(descricao);
}

// Focus goes to the edit first, so that leaving it later runs DBEdit2Exit, which looks up the
// description. The other search buttons follow the same pattern, with the code as the first column
// of the query.
void TF_NotasEntradaDetalheItemNota::SpeedButton1Click(TObject*) {
  Foca(DBEdit2);
  Escolhido(MainTable, DBEdit2,
            LinhaPesquisa(QStringLiteral("SELECT /*PRG# 6774*/ CODIGO_UNIDADE_MEDIDA \"Código\", DESCRICAO \"Unidade de Medida\" "
                                    "FROM TAVRO_MAT.UNIDADE_MEDIDA")));
}

// Takes the total before the edit, for ValorExit to compare with the recalculated one.
void TF_NotasEntradaDetalheItemNota::ValorEnter(TObject*) { vTotal_old = Numero("Valor Total"); }

// Only "KG" exactly totals by weight; the stored VALOR_TOTAL_ITEM stays as it came.
void TF_NotasEntradaDetalheItemNota::ValorExit(TObject*) {
  // Passing through a field without changing the row must not recompute the total or clear a
  // release.
  if (!DadosAlterados(MainTable)) return;
  const TField* unidade = Campo("CODIGO_UNIDADE_MEDIDA");
  // The comparison is case-sensitive, so "kg" or "KG " is totalled by quantity.
  const bool kg = unidade && unidade->AsString() == QLatin1String("KG");
  PoeEmEdicao();
  // With price 4, quantity 10 and weight 25, unit KG gives 4 * 25 = 100 and another unit gives 4 *
  // 10 = 40. Null handling is left to Numero, and no rounding is done here.
  Campo("Valor Total")->SetAsFloat(Numero("VALOR_UNITARIO") * Numero(kg ? "PESO" : "QUANTIDADE"));
  vTotal_new = Numero("Valor Total");
  // Both sides were read from the same field, so the test sees what the row holds. A different
  // total means the IBS/CBS base was released for another amount, hence the release is withdrawn.
  if (vTotal_old != vTotal_new) DesmarcaLiberacoesIBSCBS(AbaReforma->chkLiberadoBaseIBSCBS);
}

// The rate applies to the line total, then the deferred share is taken off. With 18% on 1000 the
// tax is 180; a deferral of 40 leaves (1 - 0.4) * 180 = 108, and one of 100 leaves 0. A deferral
// of zero or less keeps the full 180.
void TF_NotasEntradaDetalheItemNota::IcmsExit(TObject*) {
  PoeEmEdicao();
  double valor = Numero("ALIQUOTA_ICMS") * Numero("Valor Total") / 100;
  const double diferido = Numero("ICMS_DIFERIDO");
  if (diferido > 0) valor = (1 - diferido / 100) * valor;
  Campo("VALOR_ICMS_NFE")->SetAsFloat(valor);
}

// The same percentage rule without a deferral: 5% on 1000 gives 50.
void TF_NotasEntradaDetalheItemNota::DBEdit8Exit(TObject*) {
  PoeEmEdicao();
  Campo("valor_ipi")->SetAsFloat(Numero("aliquota_ipi") * Numero("Valor Total") / 100);
}

// Works in two steps: the code's description is fetched and stored, then its tax type decides
// which ICMS fields take part. It runs when the field is left and also from FormShow.
void TF_NotasEntradaDetalheItemNota::DBEdit9Exit(TObject*) {
  TField* cst = Campo("CODIGO_SITUACAO_TRIBUTARIA");
  const Variant descricao = BuscaValorCampo(QStringLiteral("TAVRO_FIS.SITUACAO_TRIBUTARIA"),
                                            QStringLiteral("DESCRICAO"),
                                            QStringLiteral("CODIGO_SITUACAO_TRIBUTARIA"), QString(), cst->Value());
  PoeEmEdicao();
  Campo("DESCRICAO_SITUACAO_TRIBUTARIA")->SetValue(descricao);
  // With no description found, the handler stops after storing the null: the rate, the value and
  // the locks stay as the previous code left them.
  if (VarIsNull(descricao)) return;
  auto q = Consulta(QStringLiteral(
      "SELECT /*PRG# 6975*/ codigo_tipo_tributacao, nvl(diferimento,0) diferimento FROM TAVRO_FIS.SITUACAO_TRIBUTARIA "
      "WHERE codigo_situacao_tributaria = :cst"));
  q->ParamByName(QStringLiteral("cst")).SetValue(cst->Value());
  q->Open();
  // No row counts as type 0, which is treated as not taxed.
  const int tipo = q->IsEmpty() ? 0 : q->Fields()[0]->AsInteger();
  // The deferral field is decided first from the code and its diferimento flag. The untaxed path
  // further down overrides this, so the two steps must keep their order.
  HabilitaCampoDiferimento(cst->AsString(), Edt_IcmsDiferido, q->IsEmpty() ? 0 : q->Fields()[1]->AsInteger());
  const bool tributado = tipo == 1;
  for (TDBEdit* e : {DBEdit6, dbeValorIcms}) LinhaTrava(e, tributado);
  if (tributado) return;
  LinhaTrava(Edt_IcmsDiferido, false);
  // Zeroing stops a rate or amount entered under an earlier taxed code from staying on the row
  // behind locked fields.
  for (const char* n : {"ALIQUOTA_ICMS", "VALOR_ICMS_NFE", "ICMS_DIFERIDO"}) Campo(n)->SetAsFloat(0);
}

void TF_NotasEntradaDetalheItemNota::SpeedButton2Click(TObject*) {
  Foca(DBEdit9);
  Escolhido(MainTable, DBEdit9,
            LinhaPesquisa(QStringLiteral("SELECT /*PRG# 6774*/ CODIGO_SITUACAO_TRIBUTARIA \"Código\", "
                                    "DESCRICAO \"Descrição\" FROM TAVRO_FIS.SITUACAO_TRIBUTARIA")));
}

// An emptied code is refused as a missing one is: the line would go out without an IPI situation.
void TF_NotasEntradaDetalheItemNota::DBEdit10Exit(TObject*) {
  TField* cst = Campo("SITUACAO_TRIBUTARIA_IPI");
  PoeEmEdicao();
  TField* descricao = Campo("DESCRICAO_SITUACAO_IPI");
  // An empty code skips the lookup and so leaves the old description in place; the next test deals
  // with that case.
  if (!Vazio(cst))
    descricao->SetValue(BuscaValorCampo(QStringLiteral("TAVRO_FIS.SITUACAO_TRIBUTARIA_IPI"),
                                        QStringLiteral("DESCRICAO"),
                                        QStringLiteral("CODIGO_SITUACAO_IPI"), QString(), cst->Value()));
  // Both conditions are needed. After a code is erased, the description may still hold the text of
  // the previous one, so testing it alone would let the empty code pass.
  if (Vazio(cst) || descricao->IsNull()) {
    MessageDlg(QStringLiteral("Situação Tributária do IPI inválida!"), mtError, mbOK);
    Foca(DBEdit10);
    // Abort leaves the handler before any lock or amount changes, with focus already back on the
    // code. During FormShow it also ends the rest of the show.
    Abort();
  }
  const Variant tipo = BuscaValorCampo(QStringLiteral("TAVRO_FIS.SITUACAO_TRIBUTARIA_IPI"),
                                       QStringLiteral("CODIGO_TIPO_TRIBUTACAO"),
                                       QStringLiteral("CODIGO_SITUACAO_IPI"), QString(), cst->Value());
  // Only type 1 is taxed. For another type the rate and value are locked and then zeroed, as for
  // ICMS.
  const bool tributado = Inteiro(tipo) == 1;
  for (TDBEdit* e : {DBEdit8, dbeValorIpi}) LinhaTrava(e, tributado);
  if (tributado) return;
  Campo("aliquota_ipi")->SetAsFloat(0);
  Campo("valor_ipi")->SetAsFloat(0);
}

void TF_NotasEntradaDetalheItemNota::SpeedButton3Click(TObject*) {
  Foca(DBEdit10);
  Escolhido(MainTable, DBEdit10,
            LinhaPesquisa(QStringLiteral("SELECT /*PRG# 6774*/ CODIGO_SITUACAO_IPI \"Código\", "
                                    "DESCRICAO \"Descrição\" FROM TAVRO_FIS.SITUACAO_TRIBUTARIA_IPI")));
}

// Keeps the description and ID_CLASSIFICACAO_FISCAL in step with the typed code. The ID matters
// beyond this field: FormShow hands it to the reform rule check.
void TF_NotasEntradaDetalheItemNota::DBEdit11Exit(TObject*) {
  const TField* codigo = Campo("CODIGO_CLASSIFICACAO_FISCAL");
  PoeEmEdicao();
  // Without a code the ID must go too, or the row would still point to the former classification.
  if (Vazio(codigo)) {
    Campo("DESCRICAO_CLASSIFICACAO_FISCAL")->SetAsString(QString());
    Campo("ID_CLASSIFICACAO_FISCAL")->Clear();
    return;
  }
  const QString tabela = QStringLiteral("TAVRO_FIS.CLASSIFICACAO_FISCAL"), chave = QStringLiteral("CODIGO_CLASSIFICACAO_FISCAL");
  // The column argument may be an SQL expression: here it cuts the description to 250 characters.
  // This lookup and the next use the same key, so text and ID belong to the same code.
  Campo("DESCRICAO_CLASSIFICACAO_FISCAL")
      ->SetValue(BuscaValorCampo(tabela, QStringLiteral("SUBSTR(DESCRICAO, 1, 250)"), chave, QString(), codigo->Value()));
  Campo("ID_CLASSIFICACAO_FISCAL")
      ->SetValue(BuscaValorCampo(tabela, QStringLiteral("ID_CLASSIFICACAO_FISCAL"), chave, QString(), codigo->Value()));
}

void TF_NotasEntradaDetalheItemNota::b_classificacao_fiscalClick(TObject*) {
  Foca(DBEdit11);
  Escolhido(MainTable, DBEdit11,
            LinhaPesquisa(QStringLiteral("SELECT /*PRG# 6774*/ CODIGO_CLASSIFICACAO_FISCAL \"Código\", SUBSTR(DESCRICAO, 1, 250) "
                                    "\"Descrição\" FROM TAVRO_FIS.CLASSIFICACAO_FISCAL")));
}

namespace {

// A credit base or type: the description of a typed code, or code and description cleared.
void Credito(TQuery* linha, const char* codigo, const char* descricao, const QString& tabela) {
  // A free function has no access to the form's PoeEmEdicao, so it does its own edit-state check
  // on the table it is given.
  if (!EmEdicao(linha)) linha->Edit();
  TField* c = linha->FieldByName(QString::fromLatin1(codigo));
  TField* d = linha->FieldByName(QString::fromLatin1(descricao));
  if (Vazio(c)) {
    // The code is cleared as well as the description, so a blank text does not remain in the field
    // as a value.
    c->Clear();
    d->Clear();
    return;
  }
  d->SetValue(BuscaValorCampo(tabela, QStringLiteral("DESCRICAO"), QStringLiteral("CODIGO_CREDITO"), QString(), c->Value()));
}

// A table name cannot be a bound parameter, so it is joined into the text; both callers pass fixed
// literals, and it must stay that way. One query serves both tables because they share the column
// names CODIGO_CREDITO and DESCRICAO.
QString PesquisaCredito(const char* tabela) {
  return QStringLiteral("SELECT /*PRG# 6774*/ CODIGO_CREDITO \"Código\", DESCRICAO \"Descrição\" FROM ") +
         QString::fromLatin1(tabela) + QStringLiteral(" ORDER BY CODIGO_CREDITO");
}

}  // namespace

void TF_NotasEntradaDetalheItemNota::dbeBaseCreditoPisCofinsExit(TObject*) {
  Credito(MainTable, "CODIGO_BASE_CREDITO_PISCOFINS", "DESC_BASE_CREDITO_PC", QStringLiteral("TAVRO_FIS.BASE_CREDITO_PIS_COFINS"));
}

void TF_NotasEntradaDetalheItemNota::btnBaseCreditoPisCofinsClick(TObject*) {
  Foca(dbeBaseCreditoPisCofins);
  Escolhido(MainTable, dbeBaseCreditoPisCofins, LinhaPesquisa(PesquisaCredito("TAVRO_FIS.BASE_CREDITO_PIS_COFINS")));
}

void TF_NotasEntradaDetalheItemNota::dbeTipoCreditoPisCofinsExit(TObject*) {
  Credito(MainTable, "CODIGO_TIPO_CREDITO_PISCOFINS", "DESC_TIPO_CREDITO_PC", QStringLiteral("TAVRO_FIS.TIPO_CREDITO_PIS_COFINS"));
}

void TF_NotasEntradaDetalheItemNota::btnTipoCreditoPisCofinsClick(TObject*) {
  Foca(dbeTipoCreditoPisCofins);
  Escolhido(MainTable, dbeTipoCreditoPisCofins, LinhaPesquisa(PesquisaCredito("TAVRO_FIS.TIPO_CREDITO_PIS_COFINS")));
}

// A blank PIS code also clears the COFINS code and the description the two share. Otherwise the
// description is looked up among the rows with OPERACAO 'E', the same set the search button
// offers.
void TF_NotasEntradaDetalheItemNota::dbeSituacaoTributariaPisCofinsExit(TObject*) {
  PoeEmEdicao();
  TField* pis = Campo("SITUACAO_TRIBUTARIA_PIS");
  if (Vazio(pis)) {
    for (const char* n : {"SITUACAO_TRIBUTARIA_PIS", "SITUACAO_TRIBUTARIA_COFINS", "ST_PIS_COFINS"}) Campo(n)->Clear();
  } else {
    Campo("ST_PIS_COFINS")
        ->SetValue(BuscaValorCampo(QStringLiteral("TAVRO_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS"),
                                   QStringLiteral("DESCRICAO"),
                                   QStringLiteral("CODIGO_SITUACAO_PIS_COFINS"), QStringLiteral("OPERACAO = 'E'"),
                                   pis->Value()));
  }
  // Called for a blank code too, so the locks left by an exempt code are lifted once that code is
  // erased.
  HabilitaPisCofinsPorTipo(pis->AsString());
}

// The lookup sets both codes; typing sets only PIS until the save copies it.
void TF_NotasEntradaDetalheItemNota::btnSituacaoTributariaPisCofinsClick(TObject*) {
  Foca(dbeSituacaoTributariaPisCofins);
  const Variant v = LinhaPesquisa(QStringLiteral(
      "SELECT /*PRG# 6774*/ CODIGO_SITUACAO_PIS_COFINS \"Código\", SUBSTR(DESCRICAO, 1, 254) "
      "\"Descrição\" FROM TAVRO_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS WHERE OPERACAO = 'E' ORDER BY CODIGO_SITUACAO_PIS_COFINS"));
  // A null result means nothing was chosen, and the row is left untouched, not even put in edit.
  if (VarIsNull(v)) return;
  PoeEmEdicao();
  Campo("SITUACAO_TRIBUTARIA_PIS")->SetValue(v);
  Campo("SITUACAO_TRIBUTARIA_COFINS")->SetValue(v);
  // Setting the fields from code does not fire the edit's exit event, so the handler is called
  // directly to refresh the description and locks at once.
  dbeSituacaoTributariaPisCofinsExit(dbeSituacaoTributariaPisCofins);
}

// The default is the reverse of ICMS and IPI: there only type 1 opens the fields, here only type 2
// closes them. An unknown code or another type therefore leaves rates and values open.
void TF_NotasEntradaDetalheItemNota::HabilitaPisCofinsPorTipo(const QString& codigo) {
  auto q = Consulta(QStringLiteral(
      "SELECT /*PRG #4489*/ CODIGO_TIPO_TRIBUTACAO FROM TAVRO_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS "
      "WHERE CODIGO_SITUACAO_PIS_COFINS = :codigo"));
  q->ParamByName(QStringLiteral("codigo")).SetAsString(codigo);
  q->Open();
  const bool isento = !q->IsEmpty() && q->Fields()[0]->AsInteger() == 2;
  // Amounts are changed only for an exempt code; otherwise what the row already holds is kept.
  if (isento) {
    PoeEmEdicao();
    for (const char* n : {"ALIQUOTA_PERCENTUAL_PIS", "VALOR_PIS_NFE", "ALIQUOTA_PERCENTUAL_COFINS", "VALOR_COFINS_NFE",
                          "CRED_PRESUMIDO_PISCOFINS"})
      Campo(n)->SetAsFloat(0);
  }
  for (TDBEdit* e : {dbeAliquotaPis, dbeValorPis, dbeAliquotaCofins, dbeValorCofins}) LinhaTrava(e, !isento);
}

// Either rate puts both values on the line's total, which a quantity or price may have changed.
void TF_NotasEntradaDetalheItemNota::AliquotaPisCofinsExit(TObject*) {
  PoeEmEdicao();
  // Read once, so both contributions use the same base. On a total of 1000, rates of 1.65 and 7.6
  // give 16.50 and 76.00.
  const double total = Numero("Valor Total");
  Campo("VALOR_PIS_NFE")->SetAsFloat(Numero("ALIQUOTA_PERCENTUAL_PIS") * total / 100);
  Campo("VALOR_COFINS_NFE")->SetAsFloat(Numero("ALIQUOTA_PERCENTUAL_COFINS") * total / 100);
}

// Focus goes to the page's first code field, so leaving that field runs its exit check; on the IPI
// page an empty code is then refused. The reform page matches no branch, and focus is not moved
// for it.
void TF_NotasEntradaDetalheItemNota::pcTrbutacaoChange(TObject*) {
  TTabSheet* p = pcTrbutacao->ActivePage();
  if (p == tbsIcms) Foca(DBEdit9);
  else if (p == tbsIpi) Foca(DBEdit10);
  else if (p == tbsPisCofins) Foca(dbeBaseCreditoPisCofins);
}
