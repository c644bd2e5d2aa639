/*
 * Builds a tab of IBS and CBS controls for an invoice item and recalculates the item's tax values.
 * The constructor creates the controls and LigaDados binds them to the row; after that, box clicks
 * and the exits of three edits all lead to prc_liberadoIBSCBS. That method gathers the inputs from
 * the current row, adjusted by the kTipos entry for the item's kind, calls the shared calculation
 * and writes the results back. The pares_ table ties each release box to its edit and column: a
 * ticked box means the user's figure stands and is not overwritten. Nothing is recalculated unless
 * the row is in edit mode.
 */
#include "module/invoice_items/U_NotasEntradaDetalheItemIbsCbs.h"

#include "module/framework/U_PesquisaGlobal5.h"
#include "module/framework/U_TAVRO.h"
#include "module/incoming_invoices/U_FuncoesNotaEntrada.h"
#include "module/incoming_invoices/U_NotasEntradaAbas.h"
#include "module/incoming_invoices/U_NotasEntradaDetalhe.h"
#include "module/invoice_items/U_NotasEntradaDetalheItem_p.h"
#include "platform/rtl/DateTime.h"

using namespace abas;

namespace {

// What each kind of item sends to the calculation beyond the common inputs.
struct DiferencasTipo {
  TTipoItemReforma tipo;
  // Column holding the item's total. It differs by kind: NotaServico reads VALOR_TOTAL_ITEM, the
  // others VALOR_TOTAL.
  const char* total;    // p_valor_total_produto
  const char* frete;    // nullptr: 0
  const char* seguro;   // nullptr: 0
  bool despesasEDesconto;  // DESPESAS_ACESSORIAS and VALOR_DESCONTO, else 0
  bool outrosValores;      // destination ICMS, FCP, monophasic ICMS and ISSQN, else 0
  // Decides when the referenced note's date replaces the item's DATA_EMISSAO, judged by
  // v_devolucao. With v_devolucao 2 and a referenced date present, a Mercadoria item keeps its own
  // date while a NotaServico item takes the referenced one.
  enum { RetornoIgual1, RetornoAcimaDe0, Nunca } dataDaReferenciada;
  // RetornoSeReferenciada sends v_devolucao only when the referenced date was used, and "0"
  // otherwise. Mercadoria pairs it with RetornoIgual1, so that kind can send only "1" or "0".
  enum { RetornoSeReferenciada, RetornoSempre, Zero } devolucao;  // p_id_cclasstrib_ibs_cbs_dev
  bool modeloDaNota;      // else "55"
  bool aliquotasDoItem;   // else all 0
};

// The rows are positional, so a new field in the struct must be added at the same place in each
// row. The first row also serves as the fallback of Diferencas, so its position matters.
constexpr DiferencasTipo kTipos[] = {
    {TTipoItemReforma::Mercadoria, "VALOR_TOTAL", "VALOR_FRETE", nullptr, true, true, DiferencasTipo::RetornoIgual1,
     DiferencasTipo::RetornoSeReferenciada, true, true},
    {TTipoItemReforma::NotaServico, "VALOR_TOTAL_ITEM", nullptr, nullptr, false, false,
     DiferencasTipo::RetornoAcimaDe0, DiferencasTipo::RetornoSempre, true, true},
    {TTipoItemReforma::Pecuaria, "VALOR_TOTAL", nullptr, nullptr, false, false, DiferencasTipo::Nunca,
     DiferencasTipo::Zero, false, false},
    {TTipoItemReforma::Devolucao, "VALOR_TOTAL", "VALOR_FRETE", "VALOR_SEGURO", false, false,
     DiferencasTipo::RetornoIgual1, DiferencasTipo::RetornoSempre, true, true},
};

// Linear search by kind. A kind without a row of its own is treated as Mercadoria, the first
// entry.
const DiferencasTipo& Diferencas(TTipoItemReforma tipo) {
  for (const DiferencasTipo& d : kTipos)
    if (d.tipo == tipo) return d;
  return kTipos[0];
}

// Reads a number and gives 0 for a null dataset, an absent column or a null value, so callers
// cannot tell an empty column from a stored zero. Dates are read through it too, as day numbers.
double N(const TDataSet* d, const char* nome) {
  const TField* f = d ? d->FindField(QString::fromLatin1(nome)) : nullptr;
  return f && !f->IsNull() ? f->AsFloat() : 0;
}

// Gives an empty string for a null dataset or an absent column, so rows from different queries can
// be read without checking their columns first.
QString T(const TDataSet* d, const char* nome) {
  const TField* f = d ? d->FindField(QString::fromLatin1(nome)) : nullptr;
  return f ? f->AsString() : QString();
}

// A column the dataset lacks is skipped silently, which lets one list of writes serve different
// item queries. Unlike N and T, it needs a non-null dataset.
void Grava(TDataSet* d, const char* nome, const Variant& v) {
  if (TField* f = d->FindField(QString::fromLatin1(nome))) f->SetValue(v);
}

// The reform's start, kept as a text date; nothing when unset or unreadable.
bool InicioReforma(TDateTime& inicio) {
  // Both callers take false as "no reform": prc_liberadoIBSCBS stops before calculating and Mostra
  // hides the tab. The out value may be used only after a true result.
  const Variant v = ValorConfiguracao(QStringLiteral("INICIO_REFORMA_TRIBUTARIA"));
  return !VarIsNull(v) && TryStrToDate(VarToStr(v), inicio);
}

// The box gets its column here but no data source yet; LigaDados supplies that later and reads the
// column back from the box.
TDBCheckBox* CaixaLiberacao(TComponent* dono, TWinControl* pai, const char* nome, const char* campo, int left, int top) {
  auto* c = itemabas::Caixa(dono, pai, nome, QString(), left, top, 17);
  c->SetDataField(QString::fromLatin1(campo));
  c->SetHint(QStringLiteral("Alterar o valor da base de cálculo"));
  c->SetShowHint(true);
  return c;
}

// Returns the same edit it greys out, so it can wrap a creation call directly, as CriaPagina does.
TDBEdit* Cinza(TDBEdit* e) {
  e->SetEnabled(false);
  e->SetColor(clBtnFace);
  return e;
}

}  // namespace

// The order inside matters: pares_ copies the control pointers, so it can be filled only after the
// three pages exist, and the click handlers are attached by walking pares_, so they come last.
TAbaReformaTributaria::TAbaReformaTributaria(TComponent* dono, TTabSheet* aba, TTipoItemReforma tipo,
                                             std::function<TDataSet*()> linha, bool& liberado, bool& validar)
    : tipo_(tipo), linha_(std::move(linha)), liberado_(liberado), validar_(validar) {
  tbsReformaTributaria = aba;
  edtSitTribIBSCBS = itemabas::Edita(dono, aba, "edtSitTribIBSCBS", QStringLiteral("Situação Tributária"), 8, 4, 50, 140);
  btnSitTribIBSCBS = BotaoPesquisa(dono, aba, "btnSitTribIBSCBS", edtSitTribIBSCBS, true);
  txtSitTribIBSCBS = Cria<TDBText>(dono, aba, "txtSitTribIBSCBS", 90, 22, 330, 17);
  edtClasTribIBSCBS =
      itemabas::Edita(dono, aba, "edtClasTribIBSCBS", QStringLiteral("Classificação Tributária"), 430, 4, 70, 160);
  btnClasTribIBSCBS = BotaoPesquisa(dono, aba, "btnClasTribIBSCBS", edtClasTribIBSCBS, true);
  txtClasTribIBSCBS = Cria<TDBText>(dono, aba, "txtClasTribIBSCBS", 532, 22, 330, 17);
  for (TWinControl* c : {static_cast<TWinControl*>(edtSitTribIBSCBS), static_cast<TWinControl*>(edtClasTribIBSCBS)})
    Cinza(static_cast<TDBEdit*>(c));
  // The code edits and their search buttons start disabled. Their handlers are still attached
  // below, so enabling the controls is enough to make them work.
  btnSitTribIBSCBS->SetEnabled(false);
  btnClasTribIBSCBS->SetEnabled(false);
  edtBaseCalculoIBSCBS = itemabas::Edita(dono, aba, "edtBaseCalculoIBSCBS", QStringLiteral("Base Cálculo"), 8, 48, 100);
  chkLiberadoBaseIBSCBS = CaixaLiberacao(dono, aba, "chkLiberadoBaseIBSCBS", "LIBERADO_BASE_CALCULO_IBS_CBS", 112, 66);

  pgcReformaTributaria = Cria<TPageControl>(dono, aba, "pgcReformaTributaria", 4, 92, 860, 150);
  tbsIBSUF = itemabas::Pagina(dono, pgcReformaTributaria, "tbsIBSUF", QStringLiteral("IBS para a UF"));
  tbsIBSMun = itemabas::Pagina(dono, pgcReformaTributaria, "tbsIBSMun", QStringLiteral("IBS para o Município"));
  tbsCBS = itemabas::Pagina(dono, pgcReformaTributaria, "tbsCBS", QStringLiteral("CBS"));
  // Each array lists the members in the order in which CriaPagina fills its output: rate,
  // reduction, deferral, effective rate, deferred value, value. Slot 4 of the state page therefore
  // lands in edtValorDifIBSUF. Reordering one side alone would bind edits to the wrong columns.
  TDBEdit** uf[] = {&edtAliquotaIBSUF, &edtReducaoIBSUF, &edtDiferimentoIBSUF, &edtAliquotaEfetivaIBSUF,
                    &edtValorDifIBSUF, &edtValorIBSUF};
  TDBEdit** mun[] = {&edtAliquotaIBSMun, &edtReducaoIBSMun, &edtDiferimentoIBSMun, &edtAliquotaEfetivaIBSMun,
                     &edtValorDifIBSMun, &edtValorIBSMun};
  TDBEdit** cbs[] = {&edtAliquotaCBS, &edtReducaoCBS, &edtDiferimentoCBS, &edtAliquotaEfetivaCBS, &edtValorDifCBS,
                     &edtValorCBS};
  // Scratch arrays reused for the three pages, so their contents must be copied to the members
  // before the next CriaPagina call overwrites them.
  TDBEdit* e[6];
  TDBCheckBox* c[2];
  CriaPagina(dono, tbsIBSUF, QStringLiteral("IBS UF"), "IBSUF", e, c);
  for (int i = 0; i < 6; ++i) *uf[i] = e[i];
  chkLiberadoDifIBSUF = c[0];
  chkLiberadoValorIBSUF = c[1];
  CriaPagina(dono, tbsIBSMun, QStringLiteral("IBS Mun"), "IBSMun", e, c);
  for (int i = 0; i < 6; ++i) *mun[i] = e[i];
  chkLiberadoDifIBSMun = c[0];
  chkLiberadoValorIBSMun = c[1];
  CriaPagina(dono, tbsCBS, QStringLiteral("CBS"), "CBS", e, c);
  for (int i = 0; i < 6; ++i) *cbs[i] = e[i];
  chkLiberadoDifCBS = c[0];
  chkLiberadoValorCBS = c[1];

  // The positions carry meaning in prc_liberadoIBSCBS: 0 is the base, 2 and 4 are the state and
  // city IBS values, and its list of results follows this same order. Change them together.
  pares_[0] = {chkLiberadoBaseIBSCBS, edtBaseCalculoIBSCBS, "BASE_CALCULO_IBS_CBS"};
  pares_[1] = {chkLiberadoDifIBSUF, edtValorDifIBSUF, "VALOR_DIFERIMENTO_IBS_UF"};
  pares_[2] = {chkLiberadoValorIBSUF, edtValorIBSUF, "VALOR_IBS_UF"};
  pares_[3] = {chkLiberadoDifIBSMun, edtValorDifIBSMun, "VALOR_DIFERIMENTO_IBS_MUN"};
  pares_[4] = {chkLiberadoValorIBSMun, edtValorIBSMun, "VALOR_IBS_MUN"};
  pares_[5] = {chkLiberadoDifCBS, edtValorDifCBS, "VALOR_DIFERIMENTO_CBS"};
  pares_[6] = {chkLiberadoValorCBS, edtValorCBS, "VALOR_CBS"};

  // One handler serves the seven boxes; the sender's column later tells which one was clicked.
  for (const Par& p : pares_) p.caixa->OnClick = [this](TObject* s) { chkLiberadoBaseIBSCBSClick(s); };
  // Only the base and the two IBS values recalculate on exit. They are the same three whose
  // release state and present value are passed to the calculation; the deferral and CBS edits have
  // no exit handler.
  edtBaseCalculoIBSCBS->OnExit = [this](TObject* s) { edtBaseCalculoIBSCBSExit(s); };
  edtValorIBSUF->OnExit = [this](TObject* s) { edtValorIBSUFExit(s); };
  edtValorIBSMun->OnExit = [this](TObject* s) { edtValorIBSMunExit(s); };
  btnSitTribIBSCBS->OnClick = [this](TObject* s) { btnSitTribIBSCBSClick(s); };
  btnClasTribIBSCBS->OnClick = [this](TObject* s) { btnClasTribIBSCBSClick(s); };
  edtSitTribIBSCBS->OnExit = [this](TObject* s) { edtSitTribIBSCBSExit(s); };
  edtClasTribIBSCBS->OnExit = [this](TObject* s) { edtClasTribIBSCBSExit(s); };
}

// Four rates (disabled: the database sets them), the deferred value and the value, each of the
// last two with its release box.
void TAbaReformaTributaria::CriaPagina(TComponent* dono, TTabSheet* pagina, const QString& rotulo, const char* sufixo,
                                       TDBEdit** edits, TDBCheckBox** caixas) {
  const QString s = QString::fromLatin1(sufixo);
  // Joins prefix and suffix into a control name, such as "edtValorDif" and "IBSUF" into
  // "edtValorDifIBSUF". The returned bytes are a temporary, so constData() may be used only within
  // the call that receives it.
  const auto nome = [&s](const char* prefixo) { return (QString::fromLatin1(prefixo) + s).toLatin1(); };
  const QString rotulos[] = {QStringLiteral("Alíquota ") + rotulo, QStringLiteral(" Redução"),
                             QStringLiteral("Diferimento"), QStringLiteral("Alíquota Efetiva")};
  const char* prefixos[] = {"edtAliquota", "edtReducao", "edtDiferimento", "edtAliquotaEfetiva"};
  for (int i = 0; i < 4; ++i) {
    // Columns are 130 apart, giving left positions 8, 138, 268 and 398, with the percent sign 84
    // to the right of each.
    const int left = 8 + i * 130;
    edits[i] = Cinza(itemabas::Edita(dono, pagina, nome(prefixos[i]).constData(), rotulos[i], left, 4, 80, 120));
    Rotulo(dono, pagina, QStringLiteral("%"), left + 84, 22, 14);
  }
  edits[4] = itemabas::Edita(dono, pagina, nome("edtValorDif").constData(), QStringLiteral("Valor Diferimento"), 8, 50, 100);
  edits[5] = itemabas::Edita(dono, pagina, nome("edtValor").constData(), QStringLiteral("Valor ") + rotulo, 160, 50, 100);
  // Control names and database columns spell the tax differently: suffix "IBSUF" becomes "IBS_UF"
  // and so leads to LIBERADO_DIFERIMENTO_IBS_UF and LIBERADO_VALOR_IBS_UF. Any suffix other than
  // the two IBS ones falls through to the CBS columns.
  const QString grupo = s == QLatin1String("IBSUF") ? QStringLiteral("IBS_UF")
                        : s == QLatin1String("IBSMun") ? QStringLiteral("IBS_MUN") : QStringLiteral("CBS");
  const QByteArray dif = ("LIBERADO_DIFERIMENTO_" + grupo).toLatin1();
  const QByteArray val = ("LIBERADO_VALOR_" + grupo).toLatin1();
  caixas[0] = CaixaLiberacao(dono, pagina, nome("chkLiberadoDif").constData(), dif.constData(), 112, 68);
  caixas[1] = CaixaLiberacao(dono, pagina, nome("chkLiberadoValor").constData(), val.constData(), 264, 68);
}

void TAbaReformaTributaria::LigaDados(TDataSource* itens) {
  Liga(itens, {{edtSitTribIBSCBS, "CST_IBS_CBS"}, {txtSitTribIBSCBS, "DESCRICAO_CST_IBSCBS"},
               {edtClasTribIBSCBS, "CLASSIFICACAO_TRIB_IBSCBS"}, {txtClasTribIBSCBS, "DESC_CCLASS_TRIB"},
               {edtAliquotaIBSUF, "ALIQUOTA_IBS_UF"}, {edtReducaoIBSUF, "ALIQUOTA_REDUCAO_IBS_UF"},
               {edtDiferimentoIBSUF, "PERC_DIFERIMENTO_IBS_UF"}, {edtAliquotaEfetivaIBSUF, "ALIQUOTA_EFETIVA_IBS_UF"},
               {edtAliquotaIBSMun, "ALIQUOTA_IBS_MUN"}, {edtReducaoIBSMun, "ALIQUOTA_REDUCAO_IBS_MUN"},
               {edtDiferimentoIBSMun, "PERC_DIFERIMENTO_IBS_MUN"}, {edtAliquotaEfetivaIBSMun, "ALIQUOTA_EFETIVA_IBS_MUN"},
               {edtAliquotaCBS, "ALIQUOTA_CBS"}, {edtReducaoCBS, "ALIQUOTA_REDUCAO_CBS"},
               {edtDiferimentoCBS, "PERC_DIFERIMENTO_CBS"}, {edtAliquotaEfetivaCBS, "ALIQUOTA_EFETIVA_CBS"}});
  // The seven releasable edits are bound from pares_ and not from the list above, so the column
  // shown is the same one prc_liberadoIBSCBS writes.
  for (const Par& p : pares_) {
    Liga(itens, {{p.valor, p.coluna}});
    // The entry in pares_ names only the edit's column, so the box's own LIBERADO_ column is taken
    // from the box itself.
    const QString campo = p.caixa->DataField();
    p.caixa->SetDataSource(itens);
    p.caixa->SetDataField(campo);
  }
}

// Finds the box that triggered the call, zeroes the values of notes issued before the reform, and
// otherwise recalculates and writes back as much as the trigger calls for. pSetFocus moves the
// cursor into a newly released edit; pRealizaValidacoes is handed on to the calculation.
void TAbaReformaTributaria::prc_liberadoIBSCBS(TObject* Sender, bool pSetFocus, bool pRealizaValidacoes) {
  TDataSet* d = Linha();
  if (!EmEdicao(d) || !liberado_) return;
  // Stays null when the sender is not a known release box, for example a data source; that later
  // selects the full rewrite.
  const Par* origem = nullptr;
  if (auto* caixa = dynamic_cast<TDBCheckBox*>(Sender)) {
    // Boxes are matched by column name and not by pointer, so a different box bound to the same
    // column also counts as the trigger.
    for (const Par& p : pares_)
      if (p.caixa->DataField().compare(caixa->DataField(), Qt::CaseInsensitive) == 0) {
        origem = &p;
        break;
      }
    if (origem) {
      // Done before the date tests below, so the edit follows its box even when no reform date is
      // configured.
      HabilitaCampoLiberado(*origem->valor, origem->caixa);
      // The exit handlers pass pSetFocus as false; otherwise the cursor would be pulled back into
      // the edit the user is leaving.
      if (origem->caixa->Checked() && origem->valor->CanFocus() && pSetFocus) origem->valor->SetFocus();
    }
  }
  TDateTime inicio;
  if (!InicioReforma(inicio)) return;
  // The test is strict: with the start on day 100, a note of day 99 is zeroed and one of day 100
  // is calculated. An empty DATA_EMISSAO reads as 0 and so counts as earlier. Released columns
  // keep their figures, but VALOR_IBS has no box and is zeroed regardless.
  if (double(inicio) > N(d, "DATA_EMISSAO")) {  // emitted before the reform
    Grava(d, "VALOR_IBS", 0);
    for (const Par& p : pares_)
      if (!p.caixa->Checked()) Grava(d, p.coluna, 0);
    return;
  }

  const DiferencasTipo& k = Diferencas(tipo_);
  // Without an open F_NotasEntradaDetalhe the item counts as no return and has no referenced date,
  // so its own DATA_EMISSAO is used.
  const int retorno = F_NotasEntradaDetalhe ? F_NotasEntradaDetalhe->v_devolucao : 0;
  const Variant referenciada = F_NotasEntradaDetalhe ? F_NotasEntradaDetalhe->DataNotaReferenciada() : Null();
  // Needs both a referenced date and a v_devolucao that the item's kind accepts.
  const bool daReferenciada = !VarIsNull(referenciada) &&
                              ((k.dataDaReferenciada == DiferencasTipo::RetornoIgual1 && retorno == 1) ||
                               (k.dataDaReferenciada == DiferencasTipo::RetornoAcimaDe0 && retorno > 0));
  const TDateTime emissao(daReferenciada ? referenciada.AsFloat() : N(d, "DATA_EMISSAO"));
  // With v_devolucao 2, Mercadoria sends "0" because the referenced date was not used, NotaServico
  // and Devolucao send "2", and Pecuaria sends "0" whatever the value.
  QString devolucao = QStringLiteral("0");
  if (k.devolucao == DiferencasTipo::RetornoSempre || (k.devolucao == DiferencasTipo::RetornoSeReferenciada && daReferenciada))
    devolucao = QString::number(retorno);
  // These three helpers turn the kTipos switches into zeros: a null column name, or a group of
  // columns switched off for the kind, contributes 0 to the call.
  const auto n = [d](const char* c) { return c ? N(d, c) : 0.0; };
  const auto outros = [&](const char* c) { return k.outrosValores ? N(d, c) : 0.0; };
  const auto taxa = [&](const char* c) { return k.aliquotasDoItem ? N(d, c) : 0.0; };

  // These start from the row because the calculation receives them next to the flags saying
  // whether each one is released. The deferrals, the CBS value and the IBS total start at 0.
  double base = N(d, "BASE_CALCULO_IBS_CBS"), valorUF = N(d, "VALOR_IBS_UF"), valorMun = N(d, "VALOR_IBS_MUN");
  double difUF = 0, difMun = 0, difCBS = 0, valorCBS = 0, valorIBS = 0;
  double r[12] = {};  // rate, deferral %, reduction, effective: state, city, CBS
  QString classificacao, situacao;
  // The arguments are positional and many share a type, so a swapped pair would still compile. The
  // three negated flags are true when the figure is not released. The state and city effective
  // rates travel as one sum: 0.1 and 0.05 on the row are sent as 0.15.
  CalculaImpostosReformaTributaria(
      T(d, "UF_EMPRESA"), T(d, "ID_CIDADE_EMPRESA"), T(d, "ID_CNAE_EMPRESA"), T(d, "ID_CLASSIFICACAO_FISCAL"), emissao,
      devolucao, T(d, "ENTIDADE_FORNECEDOR"), N(d, k.total), 0, n(k.frete), n(k.seguro),
      k.despesasEDesconto ? N(d, "DESPESAS_ACESSORIAS") : 0, 0, 0, k.despesasEDesconto ? N(d, "VALOR_DESCONTO") : 0,
      N(d, "VALOR_PIS_NFE"), N(d, "VALOR_COFINS_NFE"), N(d, "VALOR_ICMS_NFE"), outros("DIFAL_VALOR_ICMS_DESTINO"),
      outros("DIFAL_VALOR_COMBATE_POBREZA"), 0, outros("VICMSMONORETEN"), outros("VALOR_ISS"),
      !chkLiberadoBaseIBSCBS->Checked(), !chkLiberadoValorIBSUF->Checked(), !chkLiberadoValorIBSMun->Checked(), base,
      difUF, valorUF, difMun, valorMun, difCBS, valorCBS, valorIBS, r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7],
      r[8], r[9], r[10], r[11], classificacao, situacao, pRealizaValidacoes,
      k.modeloDaNota ? VarToStr(ValorNota("CODIGO_MODELO_DOCUMENTO")) : QStringLiteral("55"),
      taxa("ALIQUOTA_IBS_UF"), taxa("ALIQUOTA_REDUCAO_IBS_UF"), taxa("PERC_DIFERIMENTO_IBS_UF"),
      taxa("ALIQUOTA_IBS_MUN"), taxa("ALIQUOTA_REDUCAO_IBS_MUN"), taxa("PERC_DIFERIMENTO_IBS_MUN"),
      taxa("ALIQUOTA_EFETIVA_IBS_UF") + taxa("ALIQUOTA_EFETIVA_IBS_MUN"), taxa("ALIQUOTA_CBS"),
      taxa("ALIQUOTA_REDUCAO_CBS"), taxa("PERC_DIFERIMENTO_CBS"), taxa("ALIQUOTA_EFETIVA_CBS"));

  // The stored parameterisation against today's, in the order the message reports it.
  static const char* const kTaxas[12] = {
      "ALIQUOTA_IBS_UF",  "PERC_DIFERIMENTO_IBS_UF",  "ALIQUOTA_REDUCAO_IBS_UF",  "ALIQUOTA_EFETIVA_IBS_UF",
      "ALIQUOTA_IBS_MUN", "PERC_DIFERIMENTO_IBS_MUN", "ALIQUOTA_REDUCAO_IBS_MUN", "ALIQUOTA_EFETIVA_IBS_MUN",
      "ALIQUOTA_CBS",     "PERC_DIFERIMENTO_CBS",     "ALIQUOTA_REDUCAO_CBS",     "ALIQUOTA_EFETIVA_CBS"};
  // A change of base affects every value, so the base box, like a call without a known box,
  // rewrites them all.
  bool completa = !origem || origem == &pares_[0];  // the data source, or the base box
  // Runs only while validar_ is set. A call that finds no difference leaves it set, so the next
  // call compares again.
  if (validar_) {
    bool difere = T(d, "ID_CCLASSTRIB_IBS_CBS") != classificacao || T(d, "CST_IBS_CBS") != situacao;
    // An exact comparison that stops at the first mismatch. A null rate reads as 0 and so equals a
    // calculated 0, without raising the message.
    for (int i = 0; i < 12 && !difere; ++i) difere = N(d, kTaxas[i]) != r[i];
    if (difere) {
      // Cleared before the message opens, so a further call made while it is showing would not
      // raise it again.
      validar_ = false;
      MessageDlg(QStringLiteral("Identificamos que a parametrização de IBS e CBS atual está diferente do que foi "
                                "calculado na ocasião da emissão da Nota. As alíquotas e valores de IBS e CBS serão "
                                "atualizados!"),
                 mtInformation, mbOK);
      for (int i = 0; i < 12; ++i) Grava(d, kTaxas[i], r[i]);
      // With new rates stored, every unreleased value must be rewritten, even if the trigger was a
      // single box.
      completa = true;
    }
  }
  // Same order as pares_, since escreve uses one index for both.
  const double valores[kPares] = {base, difUF, valorUF, difMun, valorMun, difCBS, valorCBS};
  // The one place where calculated values reach the columns of pares_, and it leaves a column
  // alone while its box is ticked.
  const auto escreve = [&](int i) {
    if (!pares_[i].caixa->Checked()) Grava(d, pares_[i].coluna, valores[i]);
  };
  if (completa) {
    // VALOR_IBS has no release box, so the calculated total is written without a check.
    Grava(d, "VALOR_IBS", valorIBS);
    for (int i = 0; i < kPares; ++i) escreve(i);
  } else if (origem == &pares_[2] || origem == &pares_[4]) {
    // Subtracting the array start gives the index, for example 4 for the city value. Unticking the
    // box puts the calculated value back; while it is ticked only the total below changes.
    escreve(int(origem - pares_));
    Grava(d, "VALOR_IBS", valorIBS);
  } else {
    // Reached only for the deferral boxes and the CBS value box, positions 1, 3, 5 and 6. A null
    // origem cannot arrive here because it sets completa. VALOR_IBS is left as it was.
    escreve(int(origem - pares_));
  }
}

// The argument serves only as a guard: a sender that is not a database check box changes nothing,
// while any such box clears all seven releases.
void TAbaReformaTributaria::DesmarcaLiberacoesIBSCBS(TObject* caixa) {
  if (!dynamic_cast<TDBCheckBox*>(caixa)) return;
  for (const Par& p : pares_)
    if (p.caixa->Checked()) p.caixa->SetChecked(false);
}

void TAbaReformaTributaria::Mostra() {
  TDateTime inicio;
  // Visibility depends on today's date, whereas the calculation goes by the issue date. An older
  // note opened after the start therefore shows the tab, though its unreleased values are zeroed
  // on recalculation.
  const bool visivel = InicioReforma(inicio) && double(Now()) >= double(inicio);
  tbsReformaTributaria->SetTabVisible(visivel);
  if (visivel) pgcReformaTributaria->SetActivePageIndex(0);
  // Runs even when the tab is hidden, so the edits match the boxes of the row being shown.
  for (const Par& p : pares_) HabilitaCampoLiberado(*p.valor, p.caixa);
}

void TAbaReformaTributaria::chkLiberadoBaseIBSCBSClick(TObject* Sender) { prc_liberadoIBSCBS(Sender, true, false); }

void TAbaReformaTributaria::edtBaseCalculoIBSCBSExit(TObject*) {
  // Passes the box and not the edit, because only a check box is recognised as a trigger. Being
  // position 0, it recalculates every unreleased value from the base just typed.
  if (chkLiberadoBaseIBSCBS->Checked()) prc_liberadoIBSCBS(chkLiberadoBaseIBSCBS, false, false);
}

void TAbaReformaTributaria::edtValorIBSUFExit(TObject*) {
  // The box is ticked here, so the typed value stays and only VALOR_IBS is refreshed.
  if (chkLiberadoValorIBSUF->Checked()) prc_liberadoIBSCBS(chkLiberadoValorIBSUF, false, false);
}

void TAbaReformaTributaria::edtValorIBSMunExit(TObject*) {
  if (chkLiberadoValorIBSMun->Checked()) prc_liberadoIBSCBS(chkLiberadoValorIBSMun, false, false);
}

void TAbaReformaTributaria::btnSitTribIBSCBSClick(TObject*) {
  Foca(edtSitTribIBSCBS);
  const Variant v = F_PesquisaGlobal5->Open(
      QStringLiteral("SELECT /*PRG# 6775*/ DESCRICAO \"Descrição\", CODIGO_SIT_TRIBUTARIA_IBSCBS \"Código\"\n"
                     "  FROM TAVRO_FIS.SITUACAO_TRIBUTARIA_IBSCBS ORDER BY DESCRICAO"),
      2, 1, 1, pgWordSearch);
  // A null result means nothing was chosen, so the row is not even put into edit mode.
  if (VarIsNull(v)) return;
  TDataSet* d = Linha();
  if (!EmEdicao(d)) d->Edit();
  Grava(d, "CST_IBS_CBS", v);
  // The exit handler is called directly so that a picked code passes the same register check as a
  // typed one.
  edtSitTribIBSCBSExit(edtSitTribIBSCBS);
}

void TAbaReformaTributaria::btnClasTribIBSCBSClick(TObject*) {
  // The classifications are listed for one situation only, so without a situation there is nothing
  // to filter by and the search is refused.
  if (edtSitTribIBSCBS->Text().isEmpty()) {
    MessageDlg(QStringLiteral("A Situação Tributária não foi informada."), mtInformation, mbOK);
    return;
  }
  // The item's code travels as a parameter; its value survives the dialog's wrapping.
  const QString sql = QStringLiteral(
      "SELECT /*PRG# 6775*/ CCLASS_TRIB \"Classificação Trib.\", NOME_CCLASS_TRIB \"Nome\", ID_CCLASSTRIB \"Código\"\n"
      "  FROM TAVRO_FIS.CCLASSTRIB WHERE CODIGO_SIT_TRIBUTARIA_IBSCBS = :codigo_sit_tributaria_ibscbs\n"
      " ORDER BY NOME_CCLASS_TRIB");
  // The text must be set before ParamByName, which can find only a parameter that the query
  // already declares. Open then receives the same text.
  F_PesquisaGlobal5->Query->SQL().SetText(sql);
  F_PesquisaGlobal5->Query->ParamByName(QStringLiteral("codigo_sit_tributaria_ibscbs"))
      .SetAsString(T(Linha(), "CST_IBS_CBS"));
  const Variant v = F_PesquisaGlobal5->Open(sql, 1, 1, 1, pgWordSearch);
  if (VarIsNull(v)) return;
  TDataSet* d = Linha();
  if (!EmEdicao(d)) d->Edit();
  Grava(d, "CLASSIFICACAO_TRIB_IBSCBS", v);
  edtClasTribIBSCBSExit(edtClasTribIBSCBS);
}

// A code the register does not hold is refused and the column keeps it for correction.
void TAbaReformaTributaria::edtSitTribIBSCBSExit(TObject*) {
  TDataSet* d = Linha();
  // A blank code is allowed and skips the lookup, so the user can leave the field empty without a
  // message.
  if (T(d, "CST_IBS_CBS").trimmed().isEmpty()) return;
  const Variant v = BuscaValorCampo(QStringLiteral("tavro_fis.SITUACAO_TRIBUTARIA_IBSCBS"),
                                    QStringLiteral("CODIGO_SIT_TRIBUTARIA_IBSCBS"),
                                    QStringLiteral("CODIGO_SIT_TRIBUTARIA_IBSCBS"), QString(), edtSitTribIBSCBS->Text());
  if (VarIsNull(v) || VarToStr(v).isEmpty()) {
    MessageDlg(QStringLiteral("Situação tributária IBS/CBS não cadastrada!"), mtError, mbOK);
    return;
  }
  // Outside edit mode the code is still checked, but nothing is written, so passing through the
  // field does not start a change.
  if (EmEdicao(d)) Grava(d, "CST_IBS_CBS", v);
}

void TAbaReformaTributaria::edtClasTribIBSCBSExit(TObject*) {
  TDataSet* d = Linha();
  if (T(d, "ID_CCLASSTRIB_IBS_CBS").trimmed().isEmpty()) return;
  const Variant v = BuscaValorCampo(QStringLiteral("tavro_fis.cclasstrib"), QStringLiteral("id_cclasstrib"),
                                    QStringLiteral("CCLASSTRIB"), QString(), edtClasTribIBSCBS->Text());
  // A null and an empty result both count as not found; the handler then ends before any write.
  if (VarIsNull(v) || VarToStr(v).isEmpty()) {
    MessageDlg(QStringLiteral("Classificação tributária IBS/CBS não cadastrada!"), mtError, mbOK);
    return;
  }
  if (EmEdicao(d)) Grava(d, "ID_CCLASSTRIB_IBS_CBS", v);
}

// ---------------------------------------------------------------- the goods item form's tab

void TF_NotasEntradaDetalheItem::prc_liberadoIBSCBS(TObject* Sender, bool foco, bool validar) {
  // The validar argument becomes pRealizaValidacoes of the tab's method; it does not set the tab's
  // validar_ flag.
  AbaReforma->prc_liberadoIBSCBS(Sender, foco, validar);
}

void TF_NotasEntradaDetalheItem::DesmarcaLiberacoesIBSCBS(TObject* Sender) { AbaReforma->DesmarcaLiberacoesIBSCBS(Sender); }
