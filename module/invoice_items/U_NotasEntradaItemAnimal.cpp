/*
 * Builds the form that edits one livestock line of an incoming invoice and recomputes its ICMS,
 * IPI and PIS/COFINS as fields are left. LigaDados ties the controls to columns of the current
 * row, so the handlers share their data through that row rather than through the edits. Exit
 * handlers look up descriptions, check codes and, when something that matters has changed, end in
 * verifica_situacao, which writes bases, rates and amounts. The ICMS and PIS/COFINS code handlers
 * compare with the codes noted in FormShow, while the rate and total handlers compare with the
 * dataset's old values. The IBS/CBS page is delegated to AbaReforma, which works on the same row.
 */
#include "module/invoice_items/U_NotasEntradaItemAnimal.h"

#include "module/framework/U_HabilitaControles.h"
#include "module/framework/U_PesquisaGlobal5.h"
#include "module/framework/U_TAVRO.h"
#include "module/incoming_invoices/U_NotasEntradaAbas.h"
#include "module/incoming_invoices/U_NotasEntradaDetalhe.h"
#include "module/invoice_items/U_NotasEntradaDetalheItemIbsCbs.h"
#include "platform/rtl/DateTime.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Menus.h"

using namespace abas;

using TF = TF_NotasEntradaDetalheItemEspecie;

namespace {

// Shared by the ICMS and IPI exits, which react differently: DBEdit20Exit shows it and goes on,
// DBEdit38Exit shows it and aborts.
const QString kInvalida = QStringLiteral("Informe uma situação tributária válida");

// F3 in an edit presses its search button while the button is enabled.
TSpeedButton* Botao(TComponent* dono, TWinControl* pai, const char* nome, TWinControl* campo) {
  return BotaoPesquisa(dono, pai, nome, campo, true);
}

// The tax type of a code in a register; an unknown code reads as 0.
int TipoTributacao(const QString& tabela, const QString& chave, const QString& codigo) {
  // Table and key column are identifiers, which SQL cannot bind, so they are concatenated and
  // callers pass them as literals. The code comes from the row and goes in as a parameter.
  auto q = Consulta(QStringLiteral("SELECT /*PRG #6775*/ CODIGO_TIPO_TRIBUTACAO FROM ") + tabela +
                    QStringLiteral(" WHERE ") + chave + QStringLiteral(" = :codigo"));
  q->ParamByName(QStringLiteral("codigo")).SetAsString(codigo);
  q->Open();
  // No row and a null type both become 0. The caller tests for type 1, so either case takes the
  // untaxed branch.
  return q->IsEmpty() || q->Fields()[0]->IsNull() ? 0 : q->Fields()[0]->AsInteger();
}

// The state of the company and of the partner, as the invoice row gives them.
QString Uf(const TDataSet* linha, const char* nome) {
  // The invoice's own value wins and the item row is the fallback. Both are trimmed and
  // upper-cased because the CFOP checks compare them with each other and with "EX". A column found
  // in neither place gives an empty string.
  if (Nota(nome)) return VarToStr(ValorNota(nome)).trimmed().toUpper();
  const TField* f = linha ? linha->FindField(QString::fromLatin1(nome)) : nullptr;
  return f ? f->AsString().trimmed().toUpper() : QString();
}

// Serves both credit registers, which share the same two column names. The table name becomes part
// of the SQL text, so pass a literal, never something typed.
QString PesquisaCredito(const char* tabela) {
  return QStringLiteral("SELECT /*PRG# 6774*/ CODIGO_CREDITO \"Código\", DESCRICAO \"Descrição\" FROM ") +
         QString::fromLatin1(tabela) + QStringLiteral(" ORDER BY CODIGO_CREDITO");
}

}  // namespace

// The order matters: controls come first, then AbaReforma, which needs its tab sheet, then the
// handlers, which are attached to existing edits, and DoCreate last, once everything is in place.
TF::TF_NotasEntradaDetalheItemEspecie(TComponent* AOwner) : TF_DetailGrid5(AOwner) {
  SetName(QStringLiteral("F_NotasEntradaDetalheItemEspecie"));
  SetCaption(QStringLiteral("Detalhes dos Itens da Nota de Entrada"));
  SetBounds(0, 0, 660, 500);
  auto* dados = Cria<TPanel>(this, this, "PanelDados", 0, 37, 660, 430);
  dados->SetAlign(alClient);
  // FormShow disables this panel as a whole, so a control added here is locked on opening as well.
  // An edit meant to stay usable belongs in GrTributacao.
  Panel1 = Cria<TPanel>(this, dados, "Panel1", 0, 0, 660, 92);
  Panel1->SetAlign(alTop);
  DBEdit1 = LinhaEdita(this, Panel1, "DBEdit1", QStringLiteral("Espécie"), 8, 4, 60);
  SpeedButton2 = Botao(this, Panel1, "SpeedButton2", DBEdit1);
  DBTextEspecie = Cria<TDBText>(this, Panel1, "DBTextEspecie", 96, 22, 230, 17);
  DBEdit5 = LinhaEdita(this, Panel1, "DBEdit5", QStringLiteral("Unidade"), 340, 4, 60);
  SpeedButton3 = Botao(this, Panel1, "SpeedButton3", DBEdit5);
  DBTextUnidade = Cria<TDBText>(this, Panel1, "DBTextUnidade", 428, 22, 220, 17);
  DBEdit2 = LinhaEdita(this, Panel1, "DBEdit2", QStringLiteral("Quantidade"), 8, 46);
  DBEdit3 = LinhaEdita(this, Panel1, "DBEdit3", QStringLiteral("Valor Unitário"), 128, 46, 110);
  DBEdit7 = LinhaEdita(this, Panel1, "DBEdit7", QStringLiteral("Valor Total"), 268, 46, 130);
  // The total is derived: ValorExit writes it as quantity times unit price, so it is not typed.
  DBEdit7->SetReadOnly(true);
  DBEdit7->SetColor(clMenu);

  GrTributacao = Cria<TGroupBox>(this, dados, "GrTributacao", 4, 96, 648, 330);
  GrTributacao->SetCaption(QStringLiteral("Tributação"));
  DBEdit4 = LinhaEdita(this, GrTributacao, "DBEdit4", QStringLiteral("NCM"), 8, 16, 90);
  DBEdit18 = LinhaEdita(this, GrTributacao, "DBEdit18", QStringLiteral("CFOP"), 130, 16, 60);
  b_cfop = Botao(this, GrTributacao, "b_cfop", DBEdit18);
  DBTextNatureza = Cria<TDBText>(this, GrTributacao, "DBTextNatureza", 218, 34, 420, 17);
  DBEdit4->OnKeyDown = DBEdit18->OnKeyDown;  // F3 in the NCM opens the CFOP search too
  PageControl4 = Cria<TPageControl>(this, GrTributacao, "PageControl4", 6, 62, 636, 262);
  TabSheet10 = LinhaPagina(this, PageControl4, "TabSheet10", QStringLiteral("ICMS"));
  TabSheet12 = LinhaPagina(this, PageControl4, "TabSheet12", QStringLiteral("IPI"));
  TabSheet13 = LinhaPagina(this, PageControl4, "TabSheet13", QStringLiteral("PIS/COFINS"));
  tbsReformaTributaria = LinhaPagina(this, PageControl4, "tbsReformaTributaria", QStringLiteral("IBS/CBS"));

  DBEdit20 = LinhaEdita(this, TabSheet10, "DBEdit20", QStringLiteral("Situação Tributária"), 8, 4, 50, 160);
  b_STributaria = Botao(this, TabSheet10, "b_STributaria", DBEdit20);
  DBTextSituacaoIcms = Cria<TDBText>(this, TabSheet10, "DBTextSituacaoIcms", 86, 22, 530, 17);
  DBEdit6 = LinhaEdita(this, TabSheet10, "DBEdit6", QStringLiteral("Alíquota ICMS"), 8, 46);
  DBEdit43 = LinhaEdita(this, TabSheet10, "DBEdit43", QStringLiteral("Base Cálculo"), 128, 46, 110);
  DBEdit16 = LinhaEdita(this, TabSheet10, "DBEdit16", QStringLiteral("Redução Base %"), 268, 46);
  Edt_IcmsDiferido = LinhaEdita(this, TabSheet10, "Edt_IcmsDiferido", QStringLiteral("ICMS Diferido %"), 388, 46);
  DBEdit44 = LinhaEdita(this, TabSheet10, "DBEdit44", QStringLiteral("Valor ICMS"), 508, 46, 110);

  DBEdit38 = LinhaEdita(this, TabSheet12, "DBEdit38", QStringLiteral("Situação Tributária"), 8, 4, 50, 160);
  b_pesquisa_st_ipi = Botao(this, TabSheet12, "b_pesquisa_st_ipi", DBEdit38);
  DBTextSituacaoIpi = Cria<TDBText>(this, TabSheet12, "DBTextSituacaoIpi", 86, 22, 530, 17);
  DBEdit8 = LinhaEdita(this, TabSheet12, "DBEdit8", QStringLiteral("Alíquota IPI"), 8, 46);
  DBEdit47 = LinhaEdita(this, TabSheet12, "DBEdit47", QStringLiteral("Base Cálculo"), 128, 46, 110);
  DBEdit48 = LinhaEdita(this, TabSheet12, "DBEdit48", QStringLiteral("Valor IPI"), 268, 46, 110);

  DBEdit49 = LinhaEdita(this, TabSheet13, "DBEdit49", QStringLiteral("Base Crédito"), 8, 0, 50);
  b_base_credito = Botao(this, TabSheet13, "b_base_credito", DBEdit49);
  DBTextBaseCredito = Cria<TDBText>(this, TabSheet13, "DBTextBaseCredito", 86, 18, 530, 17);
  DBEdit50 = LinhaEdita(this, TabSheet13, "DBEdit50", QStringLiteral("Tipo Crédito"), 8, 38, 50);
  b_tipo_credito = Botao(this, TabSheet13, "b_tipo_credito", DBEdit50);
  DBTextTipoCredito = Cria<TDBText>(this, TabSheet13, "DBTextTipoCredito", 86, 56, 530, 17);
  DBEdit51 = LinhaEdita(this, TabSheet13, "DBEdit51", QStringLiteral("Situação Tributária"), 8, 76, 50, 160);
  b_sit_pis_cofins = Botao(this, TabSheet13, "b_sit_pis_cofins", DBEdit51);
  DBTextSituacaoPisCofins = Cria<TDBText>(this, TabSheet13, "DBTextSituacaoPisCofins", 86, 94, 530, 17);
  DBEdit52 = LinhaEdita(this, TabSheet13, "DBEdit52", QStringLiteral("Base Cálculo"), 8, 114, 100);
  DBEdit53 = LinhaEdita(this, TabSheet13, "DBEdit53", QStringLiteral("Alíquota PIS"), 128, 114, 80);
  DBEdit54 = LinhaEdita(this, TabSheet13, "DBEdit54", QStringLiteral("Alíquota COFINS"), 238, 114, 80);
  DBEdit55 = LinhaEdita(this, TabSheet13, "DBEdit55", QStringLiteral("Créd. Presumido"), 348, 114, 80);
  DBEdit56 = LinhaEdita(this, TabSheet13, "DBEdit56", QStringLiteral("Valor PIS"), 8, 156, 100);
  DBEdit57 = LinhaEdita(this, TabSheet13, "DBEdit57", QStringLiteral("Valor COFINS"), 128, 156, 100);

  // The row is passed as a function rather than a pointer, so AbaReforma gets whatever MainTable
  // is at the moment of the call, not what it was during construction.
  AbaReforma = new TAbaReformaTributaria(this, tbsReformaTributaria, TTipoItemReforma::Pecuaria,
                                         [this] { return static_cast<TDataSet*>(MainTable); },
                                         v_liberado_executar_calculo_reforma, vValidarConfiguracaoReforma);

  // Lines come from the NF-e's items: a new one would have neither key nor item.
  B_Novo->SetVisible(false);
  Novo1->SetVisible(false);
  ToolBar1->Arrange();
  DBEdit1->OnExit = [this](TObject* s) { DBEdit1Exit(s); };
  SpeedButton2->OnClick = [this](TObject* s) { SpeedButton2Click(s); };
  DBEdit5->OnExit = [this](TObject* s) { DBEdit5Exit(s); };
  SpeedButton3->OnClick = [this](TObject* s) { SpeedButton3Click(s); };
  // Quantity and unit price share one handler because the total depends on both.
  for (TDBEdit* e : {DBEdit2, DBEdit3}) e->OnExit = [this](TObject* s) { ValorExit(s); };
  // Leaving the NCM runs the CFOP check too, so a CFOP that does not fit the states is refused
  // from either edit.
  for (TDBEdit* e : {DBEdit18, DBEdit4}) e->OnExit = [this](TObject* s) { DBEdit18Exit(s); };
  b_cfop->OnClick = [this](TObject* s) { b_cfopClick(s); };
  DBEdit20->OnExit = [this](TObject* s) { DBEdit20Exit(s); };
  b_STributaria->OnClick = [this](TObject* s) { b_STributariaClick(s); };
  // The IPI rate joins the ICMS edits here; IcmsExit tells them apart by Sender. The ICMS and IPI
  // base and amount edits get no exit handler, so a figure typed there stays until
  // verifica_situacao next rewrites it.
  for (TDBEdit* e : {DBEdit6, DBEdit16, Edt_IcmsDiferido, DBEdit8}) e->OnExit = [this](TObject* s) { IcmsExit(s); };
  DBEdit38->OnExit = [this](TObject* s) { DBEdit38Exit(s); };
  b_pesquisa_st_ipi->OnClick = [this](TObject* s) { b_pesquisa_st_ipiClick(s); };
  DBEdit49->OnExit = [this](TObject* s) { DBEdit49Exit(s); };
  b_base_credito->OnClick = [this](TObject* s) { b_base_creditoClick(s); };
  DBEdit50->OnExit = [this](TObject* s) { DBEdit50Exit(s); };
  b_tipo_credito->OnClick = [this](TObject* s) { b_tipo_creditoClick(s); };
  DBEdit51->OnExit = [this](TObject* s) { DBEdit51Exit(s); };
  b_sit_pis_cofins->OnClick = [this](TObject* s) { b_sit_pis_cofinsClick(s); };
  // PisCofinsExit also picks its column from Sender, so an edit added to this list needs its own
  // case there.
  for (TDBEdit* e : {DBEdit52, DBEdit53, DBEdit54}) e->OnExit = [this](TObject* s) { PisCofinsExit(s); };
  // Focus starts below Panel1, whose edits are disabled when the form is shown.
  FirstTabField = DBEdit18;
  DoCreate();
}

// The destructor body runs before the base class is torn down, so AbaReforma goes while the form
// it was given still exists.
TF::~TF_NotasEntradaDetalheItemEspecie() { delete AbaReforma; }

// The column names here are the ones the handlers and verifica_situacao use as text. Renaming a
// column means changing both places, since the compiler cannot tie them together.
void TF::LigaDados(TDataSource* ds) {
  Liga(ds, {{DBEdit1, "ID_ESPECIE_GADO"},
            {DBTextEspecie, "DESCRICAO"},
            {DBEdit5, "CODIGO_UNIDADE_MEDIDA"},
            {DBTextUnidade, "DESC_UNIDADE_MEDIDA"},
            {DBEdit2, "QUANTIDADE"},
            {DBEdit3, "VALOR_UNITARIO"},
            {DBEdit7, "VALOR_TOTAL"},
            {DBEdit4, "NCM"},
            {DBEdit18, "CODIGO_NATUREZA_OPERACAO"},
            {DBTextNatureza, "DESCRICAO_NATUREZA_OPERACAO"},
            {DBEdit20, "CODIGO_SITUACAO_TRIBUTARIA"},
            {DBTextSituacaoIcms, "DESCRICAO_SITUACAO_TRIBUTARIA"},
            {DBEdit6, "ALIQUOTA_ICMS"},
            {DBEdit43, "BASE_CALCULO_ICMS"},
            {DBEdit16, "REDUCAO_BASE_ICMS"},
            {Edt_IcmsDiferido, "ICMS_DIFERIDO"},
            {DBEdit44, "VALOR_ICMS_NFE"},
            {DBEdit38, "SITUACAO_TRIBUTARIA_IPI"},
            {DBTextSituacaoIpi, "DESCRICAO_SITUACAO_IPI"},
            {DBEdit8, "ALIQUOTA_IPI_NFE"},
            {DBEdit47, "BASE_CALCULO_IPI"},
            {DBEdit48, "VALOR_IPI_NFE"},
            {DBEdit49, "CODIGO_BASE_CREDITO_PISCOFINS"},
            {DBTextBaseCredito, "DESCRICAO_BASE_CREDITO"},
            {DBEdit50, "CODIGO_TIPO_CREDITO_PISCOFINS"},
            {DBTextTipoCredito, "DESCRICAO_TIPO_CREDITO"},
            {DBEdit51, "SITUACAO_TRIBUTARIA_PIS"},
            {DBTextSituacaoPisCofins, "DESCRICAO_SITUACAO_PIS_COFINS"},
            {DBEdit52, "BASE_CALCULO_PIS"},
            {DBEdit53, "ALIQUOTA_PERCENTUAL_PIS"},
            {DBEdit54, "ALIQUOTA_PERCENTUAL_COFINS"},
            {DBEdit55, "CRED_PRESUMIDO_PISCOFINS"},
            {DBEdit56, "VALOR_PIS_NFE"},
            {DBEdit57, "VALOR_COFINS_NFE"}});
  // Same data source as above, so the IBS/CBS page and this form edit one and the same row.
  AbaReforma->LigaDados(ds);
}

// Gives null without a table or when the column is absent. Several handlers and verifica_situacao
// use the result unchecked, so the query behind MainTable must deliver the columns they name.
TField* TF::Campo(const char* nome) const {
  return MainTable ? MainTable->FindField(QString::fromLatin1(nome)) : nullptr;
}

double TF::Numero(const char* nome) const { return abas::NumeroDe(MainTable, nome); }

QString TF::Texto(const char* nome) const { return abas::TextoDe(MainTable, nome); }

// Against the value the row was read with, not the one of the last exit; empty counts as 0.
bool TF::Alterado(const char* nome) const {
  const TField* f = Campo(nome);
  // An absent column counts as unchanged, which also makes the callers do nothing when there is no
  // table.
  if (!f) return false;
  const Variant antes = f->OldValue();
  return Numero(nome) != (VarIsNull(antes) || VarIsEmpty(antes) ? 0.0 : antes.AsFloat());
}

// A VCL dataset raises an error when a field is set while it is browsing, so the handlers call
// this before they write. A row already being edited or inserted is left as it is.
void TF::PoeEmEdicao() {
  if (MainTable && !EmEdicao(MainTable)) MainTable->Edit();
}

void TF::FormShow(TObject* Sender) {
  TF_DetailGrid5::FormShow(Sender);
  // Lowered while the form loads and raised again in fim, once the row has been recomputed and the
  // pages are set up.
  v_liberado_executar_calculo_reforma = false;
  vValidarConfiguracaoReforma = true;
  // C++ has no finally, so the closing steps sit in a lambda that runs on both paths: in the catch
  // before the rethrow, and after the try on success. The second call stands outside the try so
  // that an error raised by fim itself does not run it twice.
  const auto fim = [this] {
    v_liberado_executar_calculo_reforma = true;
    const TField* emissao = Campo("DATA_EMISSAO");
    ValidaRegrasReformaTributaria(Texto("UF_EMPRESA"), Texto("ID_CIDADE_EMPRESA"), Texto("ID_CNAE_EMPRESA"),
                                  Texto("ID_CLASSIFICACAO_FISCAL"),
                                  TDateTime(emissao && !emissao->IsNull() ? emissao->AsFloat() : 0),
                                  Texto("ENTIDADE_FORNECEDOR"), 0);
  };
  try {
    PageControl4->SetActivePage(TabSheet10);
    const bool autorizado = F_NotasEntradaDetalhe && F_NotasEntradaDetalhe->usuario_autorizado_alterar_notas();
    for (TDBEdit* e : {DBEdit2, DBEdit3}) {
      e->SetReadOnly(!autorizado);
      e->SetColor(autorizado ? clWindow : clMenu);
    }
    // Opening the form recomputes the line without asking: the base is forced (atualiza) and IPI
    // and PIS/COFINS are refreshed. This also puts the row in edit mode before the user has typed
    // anything.
    verifica_situacao(Texto("CODIGO_SITUACAO_TRIBUTARIA"), Texto("SITUACAO_TRIBUTARIA_IPI"),
                      Texto("SITUACAO_TRIBUTARIA_PIS"), false, true, true, true, true);
    // Baseline for DBEdit20Exit and DBEdit51Exit: a code equal to the one noted here does not
    // trigger their recalculation.
    sit_trib_pis_cofins_old = sit_trib_pis_cofins_new = Texto("SITUACAO_TRIBUTARIA_PIS");
    codigo_situacao_tributaria_old = codigo_situacao_tributaria_new = Texto("CODIGO_SITUACAO_TRIBUTARIA");
    // Kind, unit, quantity and price come with the NF-e: locked whatever the right (its colours stay).
    HabilitaControles(Panel1, false);
    AbaReforma->Mostra();
  } catch (...) {
    fim();
    throw;
  }
  fim();
}

// Forwarded as is; the release state of the IBS/CBS page lives in AbaReforma and not in this form.
void TF::prc_liberadoIBSCBS(TObject* Sender, bool pSetFocus, bool pRealizaValidacoes) {
  AbaReforma->prc_liberadoIBSCBS(Sender, pSetFocus, pRealizaValidacoes);
}

void TF::DesmarcaLiberacoesIBSCBS(TObject* caixa) { AbaReforma->DesmarcaLiberacoesIBSCBS(caixa); }

// Takes the three codes from the row. The flags steer just the ICMS part; IPI and PIS/COFINS are
// recomputed on every call.
void TF::Recalcula(bool pergunta, bool atualiza) {
  verifica_situacao(Texto("CODIGO_SITUACAO_TRIBUTARIA"), Texto("SITUACAO_TRIBUTARIA_IPI"),
                    Texto("SITUACAO_TRIBUTARIA_PIS"), pergunta, atualiza, true, true, true);
}

// Every tax of the line from its total, as the codes say; nothing is rounded here.
void TF::verifica_situacao(const QString& situacao_icms, const QString& situacao_ipi,
                           const QString& situacao_pis_cofins, bool pergunta, bool atualiza, bool atualiza_base_ipi,
                           bool atualiza_valor_ipi, bool atualiza_pis_cofins) {
  // Type 1 is the taxed case for all three taxes; every other type, including the 0 of an unknown
  // code, takes the branch that zeroes rate and amount. The codes arrive as arguments, but totals
  // and rates are read from the row, so a caller must store new rates before calling.
  auto icms = Consulta(QStringLiteral(
      "SELECT /*PRG #6775*/ codigo_tipo_tributacao, substituicao_tributaria, codigo_tipo_reducao, nvl(diferimento,0)\n"
      "  FROM TAVRO_FIS.SITUACAO_TRIBUTARIA WHERE codigo_situacao_tributaria = :codigo"));
  icms->ParamByName(QStringLiteral("codigo")).SetAsString(situacao_icms);
  icms->Open();
  // Reads a column of the single register row as a number, with 0 for a missing row or a null.
  const auto le = [&icms](int i) { return icms->IsEmpty() || icms->Fields()[i]->IsNull() ? 0 : icms->Fields()[i]->AsInteger(); };
  const int tipoIcms = le(0), tipoReducao = le(2), diferimento = le(3);
  const int tipoIpi = TipoTributacao(QStringLiteral("TAVRO_FIS.SITUACAO_TRIBUTARIA_IPI"),
                                     QStringLiteral("CODIGO_SITUACAO_IPI"), situacao_ipi);
  const int tipoPis = TipoTributacao(QStringLiteral("TAVRO_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS"),
                                     QStringLiteral("CODIGO_SITUACAO_PIS_COFINS"), situacao_pis_cofins);

  // Must come before the first poe, which writes straight into the fields.
  PoeEmEdicao();
  const auto poe = [this](const char* nome, double v) { Campo(nome)->SetAsFloat(v); };
  const double total = Numero("VALOR_TOTAL");
  HabilitaCampoDiferimento(Texto("CODIGO_SITUACAO_TRIBUTARIA"), Edt_IcmsDiferido, diferimento);

  const TField* base = Campo("BASE_CALCULO_ICMS");
  // Decided before anything is written below. A null or zero base is filled even when the caller
  // did not ask for a refresh.
  const bool semBase = base->IsNull() || base->AsFloat() == 0;
  if (tipoIcms == 1) {
    LinhaTrava(DBEdit16, tipoReducao != 0);
    // A code without reduction clears the percentage first, so the base formula below yields the
    // full total.
    if (tipoReducao == 0) poe("REDUCAO_BASE_ICMS", 0);
    LinhaTrava(DBEdit6, true);
    LinhaTrava(DBEdit43, true);
    // The question is reached when a base already exists and the caller did not force the refresh;
    // of the callers, DBEdit20Exit is the one that asks. Answering no keeps both base and amount.
    bool recalcula = semBase || atualiza;
    if (!recalcula && pergunta)
      recalcula = MessageDlg(QStringLiteral("Este item sofreu alterações que poderão refletir nos campos Base de Cálculo "
                                            "de ICMS e Valor Imposto! Deseja reprocessar o valor destes campos? "),
                             mtConfirmation, mbYesNo) == mrYes;
    if (recalcula) {
      // Each step reads what the previous one stored, so the order is fixed. With a total of 1000,
      // a reduction of 20, a rate of 12 and a deferral of 50, the base becomes 800, the amount 96,
      // and after the deferral 48.
      poe("BASE_CALCULO_ICMS", total - Numero("REDUCAO_BASE_ICMS") * total / 100);
      poe("VALOR_ICMS_NFE", Numero("ALIQUOTA_ICMS") * Numero("BASE_CALCULO_ICMS") / 100);
      poe("VALOR_ICMS_NFE", Numero("VALOR_ICMS_NFE") * (1 - Numero("ICMS_DIFERIDO") / 100));
    }
  } else {
    LinhaTrava(DBEdit6, false);
    LinhaTrava(DBEdit16, false);
    // Untaxed ICMS: rate, reduction and amount go to zero, while the base takes the full total if
    // it was empty or a refresh was asked for.
    poe("ALIQUOTA_ICMS", 0);
    poe("REDUCAO_BASE_ICMS", 0);
    if (semBase || atualiza) poe("BASE_CALCULO_ICMS", total);
    poe("VALOR_ICMS_NFE", 0);
  }

  const bool ipiTributado = tipoIpi == 1;
  LinhaTrava(DBEdit8, ipiTributado);
  LinhaTrava(DBEdit48, ipiTributado);
  if (ipiTributado) {
    // The base is stored before the amount because the amount is taken from it: a total of 1000 at
    // a rate of 5 gives 50. With the base flag off, the base already in the row is used.
    if (atualiza_base_ipi) poe("BASE_CALCULO_IPI", total);
    if (atualiza_valor_ipi) poe("VALOR_IPI_NFE", Numero("ALIQUOTA_IPI_NFE") * Numero("BASE_CALCULO_IPI") / 100);
  } else {
    poe("ALIQUOTA_IPI_NFE", 0);
    // Adds the IPI amount still in the row, so it has to run before the next line clears that
    // amount. A total of 1000 with 50 of IPI gives a base of 1050.
    if (atualiza_base_ipi) poe("BASE_CALCULO_IPI", total + Numero("VALOR_IPI_NFE"));
    if (atualiza_valor_ipi) poe("VALOR_IPI_NFE", 0);
  }

  const bool pisCalculado = tipoPis == 1;
  if (atualiza_pis_cofins) {
    // The base is reset to the line total and both amounts are taken from the total as well. With
    // 1000 and rates of 2 and 8, PIS is 20 and COFINS 80.
    poe("BASE_CALCULO_PIS", total);
    if (pisCalculado) {
      poe("VALOR_PIS_NFE", Numero("ALIQUOTA_PERCENTUAL_PIS") * total / 100);
      poe("VALOR_COFINS_NFE", Numero("ALIQUOTA_PERCENTUAL_COFINS") * total / 100);
    } else {
      // An untaxed code also drops the presumed credit, not just the rates and amounts.
      for (const char* n : {"ALIQUOTA_PERCENTUAL_PIS", "ALIQUOTA_PERCENTUAL_COFINS", "CRED_PRESUMIDO_PISCOFINS",
                            "VALOR_PIS_NFE", "VALOR_COFINS_NFE"})
        poe(n, 0);
    }
  }
  for (TDBEdit* e : {DBEdit53, DBEdit54, DBEdit55, DBEdit56, DBEdit57}) LinhaTrava(e, pisCalculado);
}

void TF::DBEdit1Exit(TObject*) {
  const TField* especie = Campo("ID_ESPECIE_GADO");
  // With no code the handler stops before touching the row, so the description already there
  // stays.
  if (Vazio(especie)) return;
  const Variant descricao = BuscaValorCampo(QStringLiteral("TAVRO_PEC.ESPECIE_GADO"), QStringLiteral("DESCRICAO"),
                                            QStringLiteral("ID_ESPECIE_GADO"), QString(), especie->Value());
  PoeEmEdicao();
  Campo("DESCRICAO")->SetValue(descricao);
}

// Focus goes to the edit first, so leaving it after the choice runs DBEdit1Exit, which fetches the
// description. The other searches that call Foca first rely on their own exit handler in the same
// way.
void TF::SpeedButton2Click(TObject*) {
  Foca(DBEdit1);
  Escolhido(MainTable, DBEdit1,
            LinhaPesquisa(QStringLiteral("SELECT /*PRG# 6976*/ ID_ESPECIE_GADO \"Código\", DESCRICAO \"Espécie Gado\", "
                                         "SEXO \"Sexo\" FROM TAVRO_PEC.ESPECIE_GADO")));
}

// Same pattern as DBEdit1Exit: an empty unit leaves the row alone, otherwise the description is
// looked up and stored beside the code.
void TF::DBEdit5Exit(TObject*) {
  const TField* unidade = Campo("CODIGO_UNIDADE_MEDIDA");
  if (Vazio(unidade)) return;
  const Variant descricao = BuscaValorCampo(QStringLiteral("TAVRO_MAT.UNIDADE_MEDIDA"), QStringLiteral("DESCRICAO"),
                                            QStringLiteral("CODIGO_UNIDADE_MEDIDA"), QString(), unidade->Value());
  PoeEmEdicao();
  Campo("DESC_UNIDADE_MEDIDA")->SetValue(descricao);
}

void TF::SpeedButton3Click(TObject*) {
  Foca(DBEdit5);
  Escolhido(MainTable, DBEdit5,
            LinhaPesquisa(QStringLiteral("SELECT /*PRG# 6774*/ CODIGO_UNIDADE_MEDIDA \"Código\", DESCRICAO "
                                         "\"Unidade de Medida\" FROM TAVRO_MAT.UNIDADE_MEDIDA")));
}

void TF::ValorExit(TObject*) {
  if (!DadosAlterados(MainTable)) return;
  // Stored before the test below, because Alterado compares the new total with the one the row was
  // read with. Going from 10 x 150 to 15 x 100 keeps 1500, so the taxes are not recomputed.
  Campo("VALOR_TOTAL")->SetAsFloat(Numero("VALOR_UNITARIO") * Numero("QUANTIDADE"));
  // A row being inserted gets its total but stops here; recalculation is for a row in dsEdit.
  if (MainTable->State() != dsEdit || !Alterado("VALOR_TOTAL")) return;
  Recalcula(false, true);
  // A new total changes what the IBS/CBS figures rest on, so the release marks are withdrawn
  // through AbaReforma, starting from its base box.
  DesmarcaLiberacoesIBSCBS(AbaReforma->chkLiberadoBaseIBSCBS);
}

// The CFOP's place kind against the invoice's states; its name is all it sets.
void TF::DBEdit18Exit(TObject*) {
  TField* cfop = Campo("CODIGO_NATUREZA_OPERACAO");
  PoeEmEdicao();
  // Clearing the CFOP is allowed: it empties the code and its description and skips the state
  // checks.
  if (Vazio(cfop)) {
    cfop->Clear();
    Campo("DESCRICAO_NATUREZA_OPERACAO")->Clear();
    return;
  }
  auto q = Consulta(QStringLiteral("SELECT /*PRG# 6774*/ NOME, TIPO_NATUREZA FROM TAVRO_MAT.NATUREZA_OPERACAO\n"
                                   " WHERE CODIGO_NATUREZA_OPERACAO = :cfop"));
  q->ParamByName(QStringLiteral("cfop")).SetAsString(cfop->AsString());
  q->Open();
  const QString nome = q->IsEmpty() ? QString() : q->Fields()[0]->AsString();
  // An unknown CFOP leaves this empty, which matches none of the three kinds, so one of the checks
  // below refuses it whatever the states are.
  const QString natureza = q->IsEmpty() ? QString() : q->Fields()[1]->AsString().trimmed();
  const QString empresa = Uf(MainTable, "UF_EMPRESA"), parceiro = Uf(MainTable, "UF_CLIENTE_FORNECEDOR");
  // Abort raises the VCL's silent exception, so a refusal ends the handler at once: later checks
  // do not run and the description is not written.
  const auto recusa = [this](const char* texto) {
    MessageDlg(QString::fromUtf8(texto), mtError, mbOK);
    Foca(DBEdit18);
    Abort();
  };
  // Equal states require "DE", a partner in "EX" requires "EI", and different states otherwise
  // require "FE". For SP and SP, a CFOP of kind "FE" is refused here; for SP and EX, kind "EI"
  // passes all three, the last one because it exempts "EX".
  if (empresa == parceiro && natureza != QLatin1String("DE"))
    recusa("Não pode utilizar esta CFOP, pois não é de Dentro do Estado!");
  if (parceiro == QLatin1String("EX") && natureza != QLatin1String("EI"))
    recusa("Não pode utilizar esta CFOP, pois não é Exportação/Importação !");
  if (empresa != parceiro && natureza != QLatin1String("FE") && parceiro != QLatin1String("EX"))
    recusa("Não pode utilizar esta CFOP, pois não é Fora do Estado!");
  Campo("DESCRICAO_NATUREZA_OPERACAO")->SetAsString(nome);
}

void TF::b_cfopClick(TObject*) {
  const QString empresa = Uf(MainTable, "UF_EMPRESA"), parceiro = Uf(MainTable, "UF_CLIENTE_FORNECEDOR");
  // Same rule as in DBEdit18Exit, so the list offers CFOPs that the exit check will accept. Change
  // the two together. The value joined into the SQL is one of these three literals.
  const char* natureza = empresa == parceiro ? "DE" : parceiro == QLatin1String("EX") ? "EI" : "FE";
  const Variant v = F_PesquisaGlobal5->Open(
      QStringLiteral("SELECT /*PRG# 6774*/ NOME \"Descrição\", CODIGO_NATUREZA_OPERACAO \"Código\"\n"
                     "  FROM TAVRO_MAT.NATUREZA_OPERACAO WHERE TIPO_NATUREZA = '") +
          QString::fromLatin1(natureza) + QStringLiteral("' ORDER BY NOME"),
      2, 1, 1, pgWordSearch);
  Escolhido(MainTable, DBEdit18, v);
}

void TF::DBEdit20Exit(TObject*) {
  codigo_situacao_tributaria_new = Texto("CODIGO_SITUACAO_TRIBUTARIA").trimmed();
  if (codigo_situacao_tributaria_new != codigo_situacao_tributaria_old && !codigo_situacao_tributaria_new.isEmpty()) {
    const Variant d = BuscaValorCampo(QStringLiteral("TAVRO_FIS.SITUACAO_TRIBUTARIA"),
                                      QStringLiteral("DESCRICAO"),
                                      QStringLiteral("CODIGO_SITUACAO_TRIBUTARIA"), QString(),
                                      codigo_situacao_tributaria_new);
    PoeEmEdicao();
    // An unknown code gets an empty description and is not refused; verifica_situacao then treats
    // it as untaxed.
    Campo("DESCRICAO_SITUACAO_TRIBUTARIA")->SetAsString(VarIsNull(d) ? QString() : VarToStr(d));
  }
  // An empty code is pointed out, and the line is still checked.
  if (DBEdit20->Text().trimmed().isEmpty()) {
    MessageDlg(kInvalida, mtError, mbOK);
    Foca(DBEdit20);
  }
  if (codigo_situacao_tributaria_new == codigo_situacao_tributaria_old) return;
  // Asks instead of forcing: a line that already has an ICMS base is recomputed after a yes, one
  // without a base is filled directly. IPI and PIS/COFINS follow without a question.
  verifica_situacao(codigo_situacao_tributaria_new, Texto("SITUACAO_TRIBUTARIA_IPI"), Texto("SITUACAO_TRIBUTARIA_PIS"),
                    true, false, true, true, true);
}

void TF::b_STributariaClick(TObject*) {
  Foca(DBEdit20);
  const Variant v = F_PesquisaGlobal5->Open(
      QStringLiteral("SELECT /*PRG# 6774*/ DESCRICAO \"Descrição\", CODIGO_SITUACAO_TRIBUTARIA "
                     "\"Código\"\n  FROM TAVRO_FIS.SITUACAO_TRIBUTARIA ORDER BY DESCRICAO"),
      2, 1, 1, pgWordSearch);
  Escolhido(MainTable, DBEdit20, v);
}

// The deferral always; the rates (ICMS, base reduction and IPI) when changed since the row was read.
void TF::IcmsExit(TObject* Sender) {
  // Skipped while the row is browsing or being inserted.
  if (!MainTable || MainTable->State() != dsEdit) return;
  if (Sender != Edt_IcmsDiferido) {
    // DBEdit6 has no case of its own and falls through to the ICMS rate, so another edit wired to
    // this handler would be tested against the wrong column unless it is added here.
    const char* campo = Sender == DBEdit16 ? "REDUCAO_BASE_ICMS" : Sender == DBEdit8 ? "ALIQUOTA_IPI_NFE" : "ALIQUOTA_ICMS";
    if (!Alterado(campo)) return;
  }
  Recalcula(false, true);
}

void TF::DBEdit38Exit(TObject*) {
  const QString codigo = Texto("SITUACAO_TRIBUTARIA_IPI").trimmed();
  // Leaving the field empty is accepted: no message, no lookup and no recalculation.
  if (codigo.isEmpty()) return;
  const Variant d = BuscaValorCampo(QStringLiteral("TAVRO_FIS.SITUACAO_TRIBUTARIA_IPI"),
                                    QStringLiteral("DESCRICAO"),
                                    QStringLiteral("CODIGO_SITUACAO_IPI"), QStringLiteral("OPERACAO = 'E'"), codigo);
  // The lookup is limited to codes with OPERACAO 'E', so a code that exists for another operation
  // is refused as well. Abort leaves the description and amounts untouched.
  if (VarIsNull(d)) {
    MessageDlg(kInvalida, mtError, mbOK);
    Foca(DBEdit38);
    Abort();
  }
  PoeEmEdicao();
  Campo("DESCRICAO_SITUACAO_IPI")->SetValue(d);
  // Neither forces nor asks for ICMS, because an IPI code does not change its base; an ICMS base
  // already filled is kept. IPI and PIS/COFINS are recomputed.
  Recalcula(false, false);
}

void TF::b_pesquisa_st_ipiClick(TObject*) {
  Foca(DBEdit38);
  const Variant v = F_PesquisaGlobal5->Open(
      QStringLiteral("SELECT /*PRG# 6774*/ DESCRICAO \"Descrição\", CODIGO_SITUACAO_IPI "
                     "\"Código\"\n  FROM TAVRO_FIS.SITUACAO_TRIBUTARIA_IPI ORDER BY DESCRICAO"),
      2, 1, 1, pgWordSearch);
  Escolhido(MainTable, DBEdit38, v);
}

void TF::DBEdit49Exit(TObject*) {
  PoeEmEdicao();
  const TField* c = Campo("CODIGO_BASE_CREDITO_PISCOFINS");
  // An empty code stores a null description without querying, so a name from the previous code
  // cannot remain beside a blank field.
  Campo("DESCRICAO_BASE_CREDITO")
      ->SetValue(Vazio(c) ? Null()
                          : BuscaValorCampo(QStringLiteral("TAVRO_FIS.BASE_CREDITO_PIS_COFINS"), QStringLiteral("DESCRICAO"),
                                            QStringLiteral("CODIGO_CREDITO"), QString(), c->Value()));
}

void TF::b_base_creditoClick(TObject*) {
  Foca(DBEdit49);
  Escolhido(MainTable, DBEdit49, LinhaPesquisa(PesquisaCredito("TAVRO_FIS.BASE_CREDITO_PIS_COFINS")));
}

void TF::DBEdit50Exit(TObject*) {
  PoeEmEdicao();
  const TField* c = Campo("CODIGO_TIPO_CREDITO_PISCOFINS");
  // Works like DBEdit49Exit, against the credit type register.
  Campo("DESCRICAO_TIPO_CREDITO")
      ->SetValue(Vazio(c) ? Null()
                          : BuscaValorCampo(QStringLiteral("TAVRO_FIS.TIPO_CREDITO_PIS_COFINS"), QStringLiteral("DESCRICAO"),
                                            QStringLiteral("CODIGO_CREDITO"), QString(), c->Value()));
}

void TF::b_tipo_creditoClick(TObject*) {
  Foca(DBEdit50);
  Escolhido(MainTable, DBEdit50, LinhaPesquisa(PesquisaCredito("TAVRO_FIS.TIPO_CREDITO_PIS_COFINS")));
}

// A code other than the one shown takes the company's default rates, when the code has them.
void TF::DBEdit51Exit(TObject*) {
  PoeEmEdicao();
  const QString codigo = Texto("SITUACAO_TRIBUTARIA_PIS");
  // Without a code just the description is cleared; rates and amounts stay as they were.
  if (codigo.trimmed().isEmpty()) {
    Campo("DESCRICAO_SITUACAO_PIS_COFINS")->Clear();
    return;
  }
  Campo("DESCRICAO_SITUACAO_PIS_COFINS")
      ->SetValue(BuscaValorCampo(QStringLiteral("TAVRO_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS"),
                                 QStringLiteral("DESCRICAO"),
                                 QStringLiteral("CODIGO_SITUACAO_PIS_COFINS"), QStringLiteral("OPERACAO = 'E'"), codigo));
  sit_trib_pis_cofins_new = codigo;
  // The description is refreshed on every exit, but the default rates are for a code that differs
  // from the one noted in FormShow. Passing through the field with the original code thus keeps
  // rates typed by hand.
  if (sit_trib_pis_cofins_new == sit_trib_pis_cofins_old) return;
  // The tables share no join condition; WHERE picks the register row by tax code and the company
  // row by company code. A null incidence counts as 1 and takes the non-cumulative rates, any
  // other value the cumulative ones.
  auto q = Consulta(QStringLiteral(
      "SELECT /*PRG# 6774*/\n"
      "       CASE WHEN NVL(E.INCIDENCIA_TRIB_PIS_COFINS, 1) = 1 THEN S.ALIQ_PIS_NAO_CUMULATIVO\n"
      "            ELSE S.ALIQ_PIS_CUMULATIVO END ALIQ_PIS_DEFAULT,\n"
      "       CASE WHEN NVL(E.INCIDENCIA_TRIB_PIS_COFINS, 1) = 1 THEN S.ALIQ_COFINS_NAO_CUMULATIVO\n"
      "            ELSE S.ALIQ_COFINS_CUMULATIVO END ALIQ_COFINS_DEFAULT\n"
      "  FROM TAVRO_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS S, TAVRO_FIS.EMPRESA E\n"
      " WHERE S.CODIGO_SITUACAO_PIS_COFINS = :codigo AND E.CODIGO_EMPRESA = :codigo_empresa"));
  q->ParamByName(QStringLiteral("codigo")).SetAsString(codigo);
  q->ParamByName(QStringLiteral("codigo_empresa")).SetValue(ValorNota("CODIGO_EMPRESA"));
  q->Open();
  // Without a matching row the present rates stay and nothing is recomputed.
  if (q->IsEmpty()) return;
  // Copied as a Variant, so a null default arrives as null instead of turning into 0.
  Campo("ALIQUOTA_PERCENTUAL_PIS")->SetValue(q->Fields()[0]->Value());
  Campo("ALIQUOTA_PERCENTUAL_COFINS")->SetValue(q->Fields()[1]->Value());
  // Has to follow the two writes above, since verifica_situacao reads the rates from the row.
  Recalcula(false, true);
}

void TF::b_sit_pis_cofinsClick(TObject*) {
  Foca(DBEdit51);
  // Limited to OPERACAO 'E', the same filter DBEdit51Exit uses for the description, so a chosen
  // code finds its text there.
  Escolhido(MainTable, DBEdit51,
            LinhaPesquisa(QStringLiteral(
                "SELECT /*PRG# 6774*/ CODIGO_SITUACAO_PIS_COFINS \"Código\", DESCRICAO \"Descrição\"\n"
                "  FROM TAVRO_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS WHERE OPERACAO = 'E' ORDER BY CODIGO_SITUACAO_PIS_COFINS")));
}

// A base or rate changed since the row was read recomputes all, the base back to the total too.
void TF::PisCofinsExit(TObject* Sender) {
  // DBEdit54 is the fall-through case and stands for the COFINS rate.
  const char* campo = Sender == DBEdit52 ? "BASE_CALCULO_PIS"
                      : Sender == DBEdit53 ? "ALIQUOTA_PERCENTUAL_PIS" : "ALIQUOTA_PERCENTUAL_COFINS";
  if (Alterado(campo)) Recalcula(false, true);
}
