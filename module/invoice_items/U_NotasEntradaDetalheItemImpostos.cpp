// The item editor's tax pages: their controls, the release and credit boxes, and the family of
// tax and value edits that remember a value on entering and recompute what depends on it on
// leaving. The family is one table of members run by one enter and one exit routine.
#include <QRegularExpression>

#include <vector>

#include "module/framework/U_TAVRO.h"
#include "module/incoming_invoices/U_FuncoesNotaEntrada.h"
#include "module/incoming_invoices/U_NotasEntradaDetalhe.h"
#include "module/invoice_items/U_NotasEntradaDetalheItemIbsCbs.h"
#include "module/invoice_items/U_NotasEntradaDetalheItem_p.h"

using namespace abas;
using namespace itemabas;

using TF = TF_NotasEntradaDetalheItem;

namespace {

// Reads the bound field of the current row, not the text in the edit. A missing table, a missing
// column and a null all give 0, so going from null to 0 does not count as a change.
double ValorCampo(const TF& f, const TDBEdit* e) {
  const TField* c = f.MainTable ? f.MainTable->FindField(e->DataField()) : nullptr;
  return c && !c->IsNull() ? c->AsFloat() : 0;
}

// One edit of the family: its field's pair, what runs before, the release boxes taken back from
// the user when the value changed, what verifica_situacao recomputes and what runs after.
struct Membro {
  // The controls and number pairs are pointers to members, so one table serves each open editor;
  // the instance comes in as the TF& argument.
  TDBEdit* TF::* edit;
  double TF::* antigo;
  double TF::* novo;
  // Runs before the new value is read, whether or not the user changed anything.
  void (*antes)(TF&);
  // Touched only on a change, in list order, and before recalculo reads their state.
  std::vector<TDBCheckBox* TF::*> caixas;
  // Called after the boxes have been taken back, so it sees the final ticks. Without it the exit
  // still updates the pair and runs antes and depois.
  Recalculo (*recalculo)(TF&, bool mudou);  // nullptr: no verifica_situacao
  void (*depois)(TF&, bool mudou);
  bool soDeAnteriorPositivo = false;  // the box quantity: from 0 nothing is recomputed
};

// The item total, the total and the unit value are worked out in this order before the exit reads
// its field, so the recalculation that follows starts from updated totals.
void Totais(TF& f) {
  f.Valor_Total_Item(nullptr);
  f.Valor_Total(nullptr);
  f.Valor_Unitario(nullptr);
}

// Used when the goods value itself was typed: it leaves out Valor_Total_Item and ends with the
// item's unit value instead.
void Mercadoria(TF& f) {
  f.Valor_Total(nullptr);
  f.Valor_Unitario(nullptr);
  f.Valor_Unitario_Item(nullptr);
}

// Adapts the method, which takes a sender, to the plain signature of Membro::antes; a null sender
// means that no control asked for it.
void Unitario(TF& f) { f.Valor_Unitario(nullptr); }

// Set A: the values that follow the goods value.
Recalculo ConjuntoA(TF& f, bool mudou) {
  // The question and the IPI, PIS/COFINS and ISS bases depend on a real change, while the ICMS
  // base and the values depend on their boxes. After a change the six boxes are already unticked,
  // so all of it is requested. Without a change, a ticked IPI box, for example, keeps the user's
  // IPI value while the unticked ones are still recomputed.
  Recalculo r;
  r.pergunta = r.baseIpi = r.basePisCofins = r.baseIss = mudou;
  r.base = !f.chkLiberadaBaseICMS->Checked();
  r.valor = !f.chkLiberadoICMS->Checked();
  r.valorIpi = !f.chkLiberadoIPI->Checked();
  r.valorPis = !f.chkLiberadoPIS->Checked();
  r.valorCofins = !f.chkLiberadoCOFINS->Checked();
  r.valorIss = !f.chkLiberadoISS->Checked();
  return r;
}

// Ignores whether the rate changed: leaving the edit asks for the ICMS value again unless its box
// is ticked.
Recalculo ValorIcms(TF& f, bool) {
  Recalculo r;
  r.valor = !f.chkLiberadoICMS->Checked();
  return r;
}

// A new reduction takes back only the ICMS value box. A ticked base box therefore survives, and
// the base typed by the user stays while the value is computed again.
Recalculo Reducao(TF& f, bool) {
  Recalculo r;
  r.base = !f.chkLiberadaBaseICMS->Checked();
  r.valor = !f.chkLiberadoICMS->Checked();
  return r;
}

// Serves both the IPI rate and the IPI base, since either one changes only the value.
Recalculo ValorIpi(TF& f, bool) {
  Recalculo r;
  r.valorIpi = !f.chkLiberadoIPI->Checked();
  return r;
}

// Respects its own release box only; the ICMS base and value are not requested here.
Recalculo ValorDesoneracao(TF& f, bool) {
  Recalculo r;
  r.valorDesoneracao = !f.chkLiberadaValorDesoneracao->Checked();
  return r;
}

// Asks for both values, each under its own box. The COFINS base uses it too but takes back only
// the COFINS box, so a ticked PIS box keeps its value there. The exit of the highlighted ICMS
// calls it directly.
Recalculo ValoresPisCofins(TF& f, bool) {
  Recalculo r;
  r.valorPis = !f.chkLiberadoPIS->Checked();
  r.valorCofins = !f.chkLiberadoCOFINS->Checked();
  return r;
}

Recalculo ValorPis(TF& f, bool) {
  Recalculo r;
  r.valorPis = !f.chkLiberadoPIS->Checked();
  return r;
}

Recalculo ValorCofins(TF& f, bool) {
  Recalculo r;
  r.valorCofins = !f.chkLiberadoCOFINS->Checked();
  return r;
}

Recalculo ValorIss(TF& f, bool) {
  Recalculo r;
  r.valorIss = !f.chkLiberadoISS->Checked();
  return r;
}

// C1: the PIS/COFINS credit boxes by the code, locked.
void C1(TF& f, bool) { f.CaixasPisCofinsPorCodigo(true); }

// C2: the same after the box quantity, only when the last code exit changed the code.
void C2(TF& f, bool) {
  // Runs on each exit from the box quantity, even when the recalculation was skipped, because what
  // decides is the pair of the PIS/COFINS code and not the quantity.
  if (f.sit_trib_pis_cofins_new != f.sit_trib_pis_cofins_old) f.CaixasPisCofinsPorCodigo(false);
}

// Runs after Recalcula, so the exemption is computed from the row as the new reduction left it.
// For single-phase taxation the data must be loaded before the tax is computed from it.
void AposReducao(TF& f, bool mudou) {
  if (!mudou) return;
  f.calcularDesoneracao();
  if (f.V_TributacaoMonofasica) {
    f.carregarDadosMonofasicos();
    f.calcularIcmsMonofasico();
  }
}

void AposDesoneracao(TF& f, bool mudou) {
  if (mudou) f.calcularDesoneracao();
}

// Has no recalculation of its own in the table, so these two updates are all that a new internal
// rate sets off, the rate differential first.
void AposAliquotaInterna(TF& f, bool mudou) {
  if (!mudou) return;
  f.atualizarDiferencialAliquota();
  f.atualizarDifal();
}

// The six boxes every value change takes back.
const std::vector<TDBCheckBox* TF::*> kSeis{&TF::chkLiberadaBaseICMS, &TF::chkLiberadoICMS,  &TF::chkLiberadoIPI,
                                            &TF::chkLiberadoCOFINS,   &TF::chkLiberadoPIS,   &TF::chkLiberadoISS};

// Built on the first call and never changed afterwards. The event handlers keep references to its
// elements, so it must stay static and must not grow or be rebuilt while an editor is open.
const std::vector<Membro>& Membros() {
  static const std::vector<Membro> membros{
      {&TF::DBEdit12, &TF::desconto_Old, &TF::desconto_New, Totais, kSeis, ConjuntoA, nullptr},
      {&TF::DBEdit14, &TF::valor_total_Old, &TF::valor_total_New, Mercadoria, kSeis, ConjuntoA, nullptr},
      {&TF::DBEdit19, &TF::qtde_caixas_Old, &TF::qtde_caixas_New, nullptr, kSeis, ConjuntoA, C2, true},
      {&TF::DBEdit4, &TF::base_Old, &TF::base_New, nullptr, {}, nullptr, nullptr},  // its exit is the value routines'
      {&TF::DBEdit18, &TF::aliq_Old, &TF::aliq_New, Unitario, {&TF::chkLiberadoICMS}, ValorIcms, nullptr},
      {&TF::DBEdit20, &TF::aliq_red_Old, &TF::aliq_red_New, Totais, {&TF::chkLiberadoICMS}, Reducao, AposReducao},
      {&TF::DBEdit21, &TF::aliq_IPI_Old, &TF::aliq_IPI_New, nullptr, {&TF::chkLiberadoIPI}, ValorIpi, nullptr},
      {&TF::DBEdit47, &TF::base_ipi_old, &TF::base_ipi_New, nullptr, {&TF::chkLiberadoIPI}, ValorIpi, nullptr},
      {&TF::DBEdit25, &TF::aliq_Desoneracao_Old, &TF::aliq_Desoneracao_New, nullptr,
       {&TF::chkLiberadaValorDesoneracao}, ValorDesoneracao, AposDesoneracao},
      {&TF::DBEdit52, &TF::base_pis_cofins_old, &TF::base_pis_cofins_new, nullptr,
       {&TF::chkLiberadoPIS, &TF::chkLiberadoCOFINS}, ValoresPisCofins, C1},
      {&TF::DBEdit53, &TF::aliq_pis_old, &TF::aliq_pis_new, nullptr, {&TF::chkLiberadoPIS}, ValorPis, C1},
      {&TF::DBEdit54, &TF::aliq_cofins_old, &TF::aliq_cofins_new, nullptr, {&TF::chkLiberadoCOFINS}, ValorCofins, C1},
      {&TF::Edt_BaseCalculoCofins, &TF::Base_Calculo_Cofins_old, &TF::Base_Calculo_Cofins_new, nullptr,
       {&TF::chkLiberadoCOFINS}, ValoresPisCofins, nullptr},
      {&TF::DBEdit58, &TF::base_iss_old, &TF::base_iss_new, nullptr, {&TF::chkLiberadoISS}, ValorIss, nullptr},
      {&TF::DBEdit59, &TF::aliq_iss_old, &TF::aliq_iss_new, nullptr, {&TF::chkLiberadoISS}, ValorIss, nullptr},
      {&TF::DBEdit37, &TF::aliq_icms_interno_old, &TF::aliq_icms_interno_new, nullptr, {}, nullptr,
       AposAliquotaInterna},
  };
  return membros;
}

// Stores the starting value that Sai compares with; the matching exit relies on this or on
// IniciaParesImpostos having run.
void Entra(TF& f, const Membro& m) { f.*m.antigo = ValorCampo(f, f.*m.edit); }

// The order matters: totals first, then the new value, then the boxes, then the recalculation that
// reads those boxes, and last the follow-up work.
void Sai(TF& f, const Membro& m) {
  if (m.antes) m.antes(f);
  f.*m.novo = ValorCampo(f, f.*m.edit);
  // An exact comparison works because both numbers are read from the same field by the same
  // routine; merely passing through the edit yields equal values.
  const bool mudou = f.*m.novo != f.*m.antigo;
  // Ordinary members recompute even when nothing changed. The box quantity does so only from a
  // positive old value: 10 to 12 recomputes, while 0 to 12 and 10 to 10 do not.
  const bool recalcula = !m.soDeAnteriorPositivo || (mudou && f.*m.antigo > 0);
  if (recalcula) {
    if (mudou) {
      // Must come before m.recalculo, which skips whatever is still ticked.
      for (TDBCheckBox* TF::* c : m.caixas) f.DesmarcaOuAtualiza(f.*c);
      // The goods value also refreshes the exemption: its box is passed to the click routine as it
      // stands, which stores its state and sets its edit without unticking it. The IBS/CBS
      // releases are then taken back as well.
      if (m.edit == &TF::DBEdit14) {
        f.chkLiberadoICMSClick(f.chkLiberadaValorDesoneracao);
        f.DesmarcaLiberacoesIBSCBS(f.chkLiberadaValorDesoneracao);
      }
    }
    if (m.recalculo) Recalcula(f, m.recalculo(f, mudou));
  }
  // Outside the recalcula test on purpose: C1 and C2 have to run even when nothing was recomputed.
  if (m.depois) m.depois(f, mudou);
}

constexpr TColor kBloqueadoFonte = TColor(0x808080);

// Shows an edit as locked when its release is refused. It changes only read-only and colours, not
// Enabled.
void Bloqueia(TCustomEdit* e) {
  e->SetReadOnly(true);
  e->SetColor(clBtnFace);
  e->Font()->SetColor(kBloqueadoFonte);
}

}  // namespace

// ---------------------------------------------------------------- the pages

void TF::CriaPaginasImpostos() {
  // ICMS
  DBEdit22 = Edita(this, tsICMS, "DBEdit22", QStringLiteral("CFOP"), 8, 4, 60);
  DBEdit24 = Edita(this, tsICMS, "DBEdit24", QStringLiteral("NCM"), 100, 4, 80);
  DBEdit23 = Edita(this, tsICMS, "DBEdit23", QStringLiteral("Situação Tributária"), 210, 4, 45, 140);
  b_STributaria = BotaoPesquisa(this, tsICMS, "b_STributaria", DBEdit23, true);
  DBTextSituacaoICMS = Cria<TDBText>(this, tsICMS, "DBTextSituacaoICMS", 284, 22, 580, 17);
  DBEdit4 = Edita(this, tsICMS, "DBEdit4", QStringLiteral("Base Cálculo"), 8, 48, 100);
  DBEdit18 = Edita(this, tsICMS, "DBEdit18", QStringLiteral("Alíquota"), 120, 48, 70, 80);
  DBEdit20 = Edita(this, tsICMS, "DBEdit20", QStringLiteral("% Redução"), 200, 48, 70, 80);
  DBEdit5 = Edita(this, tsICMS, "DBEdit5", QStringLiteral("Valor ICMS"), 280, 48, 100);
  edtIcmsDiferido = Edita(this, tsICMS, "edtIcmsDiferido", QStringLiteral("% Diferido"), 392, 48, 70, 80);
  Edt_ValorIcmsDestacadoNfe =
      Edita(this, tsICMS, "Edt_ValorIcmsDestacadoNfe", QStringLiteral("ICMS Destacado Nota"), 474, 48, 110, 140);
  chkLiberadaBaseICMS = Caixa(this, tsICMS, "chkLiberadaBaseICMS", QStringLiteral("Libera Base"), 8, 94);
  chkLiberadoICMS = Caixa(this, tsICMS, "chkLiberadoICMS", QStringLiteral("Libera Valor"), 280, 94);
  DBEdit25 = Edita(this, tsICMS, "DBEdit25", QStringLiteral("% Desoneração"), 8, 120, 70, 110);
  DBEdit26 = Edita(this, tsICMS, "DBEdit26", QStringLiteral("Valor Desoneração"), 130, 120, 100, 130);
  chkLiberadaValorDesoneracao =
      Caixa(this, tsICMS, "chkLiberadaValorDesoneracao", QStringLiteral("Libera Desoneração"), 250, 138, 150);
  chkBasePautaICMS = Caixa(this, tsICMS, "chkBasePautaICMS", QStringLiteral("Base ICMS Calculada com Pauta"), 8, 174, 230);
  chkBasePautaICMSST =
      Caixa(this, tsICMS, "chkBasePautaICMSST", QStringLiteral("Base ICMS ST Calculada com Pauta"), 250, 174, 240);
  chkLiberadaBaseICMS->SetHint(QStringLiteral("Alterar o valor da base de cálculo"));
  for (TDBCheckBox* c : {chkLiberadoICMS, chkLiberadaValorDesoneracao})
    c->SetHint(QStringLiteral("Alterar o valor do imposto"));

  // ICMS ST: with the use of its credit, or withheld before without it.
  gbAproveitamentoCredito = Cria<TGroupBox>(this, tsICMSST, "gbAproveitamentoCredito", 4, 4, 430, 110);
  gbAproveitamentoCredito->SetCaption(QStringLiteral("Aproveitamento de Crédito"));
  DbEdtBaseCalculoAproveitamentoICMSST = Edita(this, gbAproveitamentoCredito, "DbEdtBaseCalculoAproveitamentoICMSST", QStringLiteral("Base Cálculo"), 8, 18, 80);
  DbEdtAliquotaAproveitamentoICMSST = Edita(this, gbAproveitamentoCredito, "DbEdtAliquotaAproveitamentoICMSST", QStringLiteral("Alíquota"), 96, 18, 60, 64);
  DBEditReducaoICMSST = Edita(this, gbAproveitamentoCredito, "DBEditReducaoICMSST", QStringLiteral("% Redução"), 164, 18, 70, 74);
  DbEdtValorAproveitamentoICMSST =
      Edita(this, gbAproveitamentoCredito, "DbEdtValorAproveitamentoICMSST", QStringLiteral("Valor ICMS ST"), 242, 18, 90);
  DBEditAnulacaoProporcional = Edita(this, gbAproveitamentoCredito, "DBEditAnulacaoProporcional",
                                     QStringLiteral("% Anulação Proporcional"), 8, 62, 90, 160);
  gbSemAproveitamentoCredito = Cria<TGroupBox>(this, tsICMSST, "gbSemAproveitamentoCredito", 440, 4, 430, 110);
  gbSemAproveitamentoCredito->SetCaption(QStringLiteral("Sem Aproveitamento de Crédito"));
  // The lookup combo gets its label separately, 15 pixels above it, while the edits receive theirs
  // through Edita.
  Rotulo(this, gbSemAproveitamentoCredito, QStringLiteral("Formato"), 8, 18, 80);
  DBLCBFormatoICMSST = Cria<TDBLookupComboBox>(this, gbSemAproveitamentoCredito, "DBLCBFormatoICMSST", 8, 33, 410, 21);
  DBEditBaseICMSSTRetido =
      Edita(this, gbSemAproveitamentoCredito, "DBEditBaseICMSSTRetido", QStringLiteral("Base Cálculo"), 8, 60, 80);
  DBEditAliquotaICMSSTRetido =
      Edita(this, gbSemAproveitamentoCredito, "DBEditAliquotaICMSSTRetido", QStringLiteral("Alíquota"), 96, 60, 60, 64);
  DBEditReducaoICMSSTRetido =
      Edita(this, gbSemAproveitamentoCredito, "DBEditReducaoICMSSTRetido", QStringLiteral("% Redução"), 164, 60, 70, 74);
  // This edit and DbEdtValorAproveitamentoICMSST are bound to the same column, VALOR_ICMS_ST, so a
  // value typed in one group also appears in the other.
  DbEdtValorSAproveitamentoICMSST = Edita(this, gbSemAproveitamentoCredito, "DbEdtValorSAproveitamentoICMSST",
                                          QStringLiteral("Valor ICMS ST"), 242, 60, 90);

  // IPI
  DBEdit38 = Edita(this, tsIPI, "DBEdit38", QStringLiteral("Situação Tributária"), 8, 4, 45, 140);
  SpeedButton11 = BotaoPesquisa(this, tsIPI, "SpeedButton11", DBEdit38, true);
  DBTextSituacaoIPI = Cria<TDBText>(this, tsIPI, "DBTextSituacaoIPI", 82, 22, 580, 17);
  DBEdit47 = Edita(this, tsIPI, "DBEdit47", QStringLiteral("Base Cálculo"), 8, 48, 100);
  DBEdit21 = Edita(this, tsIPI, "DBEdit21", QStringLiteral("Alíquota"), 120, 48, 70, 80);
  DBEdit48 = Edita(this, tsIPI, "DBEdit48", QStringLiteral("Valor IPI"), 200, 48, 100);
  chkLiberadoIPI = Caixa(this, tsIPI, "chkLiberadoIPI", QStringLiteral("Libera Valor"), 310, 66);
  chkLiberadoIPI->SetHint(QStringLiteral("Alterar o valor do imposto"));

  // PIS/COFINS with the credit base and type
  DBEdit51 = Edita(this, tsPISCOFINS, "DBEdit51", QStringLiteral("Situação Tributária"), 8, 4, 45, 140);
  b_sit_pis_cofins = BotaoPesquisa(this, tsPISCOFINS, "b_sit_pis_cofins", DBEdit51, true);
  DBTextSituacaoPisCofins = Cria<TDBText>(this, tsPISCOFINS, "DBTextSituacaoPisCofins", 82, 22, 580, 17);
  DBEdit52 = Edita(this, tsPISCOFINS, "DBEdit52", QStringLiteral("Base PIS"), 8, 48, 100);
  DBEdit53 = Edita(this, tsPISCOFINS, "DBEdit53", QStringLiteral("Alíquota PIS"), 120, 48, 80, 100);
  DBEdit56 = Edita(this, tsPISCOFINS, "DBEdit56", QStringLiteral("Valor PIS"), 224, 48, 100);
  chkLiberadoPIS = Caixa(this, tsPISCOFINS, "chkLiberadoPIS", QStringLiteral("Libera PIS"), 334, 66);
  // COFINS has a base of its own, separate from the PIS base in DBEdit52, so the two can differ on
  // the same item.
  Edt_BaseCalculoCofins = Edita(this, tsPISCOFINS, "Edt_BaseCalculoCofins", QStringLiteral("Base COFINS"), 8, 92, 100);
  DBEdit54 = Edita(this, tsPISCOFINS, "DBEdit54", QStringLiteral("Alíquota COFINS"), 120, 92, 80, 100);
  DBEdit57 = Edita(this, tsPISCOFINS, "DBEdit57", QStringLiteral("Valor COFINS"), 224, 92, 100);
  chkLiberadoCOFINS = Caixa(this, tsPISCOFINS, "chkLiberadoCOFINS", QStringLiteral("Libera COFINS"), 334, 110);
  for (TDBCheckBox* c : {chkLiberadoPIS, chkLiberadoCOFINS}) c->SetHint(QStringLiteral("Alterar o valor do imposto"));
  DBEdit49 = Edita(this, tsPISCOFINS, "DBEdit49", QStringLiteral("Base de Crédito"), 8, 136, 45, 140);
  b_base_credito = BotaoPesquisa(this, tsPISCOFINS, "b_base_credito", DBEdit49, true);
  DBText14 = Cria<TDBText>(this, tsPISCOFINS, "DBText14", 82, 154, 580, 17);
  DBEdit50 = Edita(this, tsPISCOFINS, "DBEdit50", QStringLiteral("Tipo de Crédito"), 8, 180, 45, 140);
  b_tipo_credito = BotaoPesquisa(this, tsPISCOFINS, "b_tipo_credito", DBEdit50, true);
  DBText15 = Cria<TDBText>(this, tsPISCOFINS, "DBText15", 82, 198, 580, 17);

  // ISS
  DBEdit58 = Edita(this, tsISS, "DBEdit58", QStringLiteral("Base ISS"), 8, 4, 100);
  DBEdit59 = Edita(this, tsISS, "DBEdit59", QStringLiteral("Alíquota"), 120, 4, 70, 80);
  DBEdit60 = Edita(this, tsISS, "DBEdit60", QStringLiteral("Valor ISS"), 200, 4, 100);
  chkLiberadoISS = Caixa(this, tsISS, "chkLiberadoISS", QStringLiteral("Libera Valor"), 310, 22);
  chkLiberadoISS->SetHint(QStringLiteral("Alterar o valor do imposto"));

  // Second names for controls created above, not new controls. They copy the pointers, so these
  // lines must stay after the creation; moved up, they would hold the values from before it.
  DBEditValorST = DbEdtValorAproveitamentoICMSST;
  DBEditAliquotaICMS = DBEdit18;
  DBEditReducaoICMS = DBEdit20;
  DBEditAliquotaIPI = DBEdit21;
  DBEditValorIPI = DBEdit48;
  DBEditValorPIS = DBEdit56;
  DBEditValorCOFINS = DBEdit57;
  DBEditBaseST = DbEdtBaseCalculoAproveitamentoICMSST;
  DBEditAliquotaST = DbEdtAliquotaAproveitamentoICMSST;
}

// The column names do more than bind: chkLiberadoICMSClick picks its branch by the column of the
// box, and ValorCampo reads through DataField. Renaming one here means changing it there too.
// DBEdit37 and DBEdit45 are bound here but not created with the tax pages, so they must exist
// already.
void TF::LigaImpostos(TDataSource* itens) {
  Liga(itens, {{DBEdit22, "CODIGO_NATUREZA_OPERACAO"}, {DBEdit24, "NCM_ITEM"}, {DBEdit23, "CODIGO_SITUACAO_TRIBUTARIA"},
               {DBTextSituacaoICMS, "DESCRICAO_SITUACAO_TRIBUTARIA"}, {DBEdit4, "BASE_CALCULO_ICMS"}, {DBEdit18, "ICMS"},
               {DBEdit20, "REDUCAO_ICMS"}, {DBEdit5, "VALOR_ICMS_NFE"}, {edtIcmsDiferido, "ICMS_DIFERIDO"},
               {Edt_ValorIcmsDestacadoNfe, "VALOR_ICMS_DESTACADO_NFE"},
               {chkLiberadaBaseICMS, "TRIBUTACAO_ALTERADA_MANUAL"}, {chkLiberadoICMS, "LIBERADO_VALOR_ICMS_NFE"},
               {DBEdit25, "ALIQUOTA_DESONERACAO"}, {DBEdit26, "VALOR_DESONERACAO"},
               {chkLiberadaValorDesoneracao, "LIBERA_VALOR_DESONERACAO"},
               {DbEdtBaseCalculoAproveitamentoICMSST, "BASE_CALCULO_ICMS_ST"}, {DbEdtAliquotaAproveitamentoICMSST, "ALIQUOTA_ICMS_ST"},
               {DBEditReducaoICMSST, "ALIQUOTA_REDUCAO_ICMS_ST"}, {DbEdtValorAproveitamentoICMSST, "VALOR_ICMS_ST"},
               {DBEditAnulacaoProporcional, "ANULACAO_PROPORCIONAL"}, {DBLCBFormatoICMSST, "FORMATO_ICMS_ST_RETIDO"},
               {DBEditBaseICMSSTRetido, "BASE_CALCULO_ICMS_ST_RETIDO"},
               {DBEditAliquotaICMSSTRetido, "ALIQUOTA_ICMS_ST_RETIDO"},
               {DBEditReducaoICMSSTRetido, "ALIQUOTA_RED_ICMS_ST_RETIDO"},
               {DbEdtValorSAproveitamentoICMSST, "VALOR_ICMS_ST"}, {DBEdit38, "SITUACAO_TRIBUTARIA_IPI"},
               {DBTextSituacaoIPI, "DESCRICAO_SITUACAO_IPI"}, {DBEdit47, "BASE_CALCULO_IPI"}, {DBEdit21, "IPI"},
               {DBEdit48, "VALOR_IPI_NFE"}, {chkLiberadoIPI, "LIBERADO_VALOR_IPI_NFE"},
               {DBEdit51, "SITUACAO_TRIBUTARIA_PIS"}, {DBTextSituacaoPisCofins, "DESCRICAO_SITUACAO_PIS_COFINS"},
               {DBEdit52, "BASE_CALCULO_PIS"}, {DBEdit53, "ALIQUOTA_PERCENTUAL_PIS"}, {DBEdit56, "VALOR_PIS_NFE"},
               {chkLiberadoPIS, "LIBERADO_VALOR_PIS_NFE"}, {Edt_BaseCalculoCofins, "BASE_CALCULO_COFINS"},
               {DBEdit54, "ALIQUOTA_PERCENTUAL_COFINS"}, {DBEdit57, "VALOR_COFINS_NFE"},
               {chkLiberadoCOFINS, "LIBERADO_VALOR_COFINS_NFE"}, {DBEdit49, "CODIGO_BASE_CREDITO"},
               {DBText14, "DESCRICAO_BASE_CREDITO"}, {DBEdit50, "CODIGO_TIPO_CREDITO"},
               {DBText15, "DESCRICAO_TIPO_CREDITO"}, {DBEdit58, "BASE_CALCULO_ISS"}, {DBEdit59, "ALIQUOTA_ISS"},
               {DBEdit60, "VALOR_ISS"}, {chkLiberadoISS, "LIBERADO_VALOR_ISS"},
               {DBEdit37, "ALIQUOTA_ICMS_INTERNO"}, {DBEdit45, "DIFERENCIAL_ALIQUOTA"}});
}

void TF::LigaEventosImpostos() {
  // The combo lists the rows of Q_FormatoICMSSTRetido, showing DESCRICAO and storing CODIGO in
  // FORMATO_ICMS_ST_RETIDO, the number that the ST value's exit tests.
  DS_FormatoICMSST = new TDataSource();
  DS_FormatoICMSST->SetDataSet(Q_FormatoICMSSTRetido);
  DBLCBFormatoICMSST->SetListSource(DS_FormatoICMSST);
  DBLCBFormatoICMSST->SetKeyField(QStringLiteral("CODIGO"));
  DBLCBFormatoICMSST->SetListField(QStringLiteral("DESCRICAO"));
  for (const Membro& m : Membros()) {
    TDBEdit* e = this->*m.edit;
    // Capturing m by reference is sound because it lives in the static table, not in the loop.
    e->OnEnter = [this, &m](TObject*) { Entra(*this, m); };
    // DBEdit4 stays in the table for its enter routine and its starting pair; only the exit is
    // replaced below.
    if (m.edit == &TF::DBEdit4) continue;  // the ICMS base's exit is the value routines'
    e->OnExit = [this, &m](TObject*) { Sai(*this, m); };
  }
  // The unit value is worked out before the new base is read. A changed base takes back the ICMS
  // value release, so the value follows the base; the base release is left alone, since the base
  // is what the user has just typed.
  DBEdit4->OnExit = [this](TObject*) {
    Valor_Unitario(DBEdit4);
    base_New = Numero("BASE_CALCULO_ICMS");
    if (base_New != base_Old) DesmarcaOuAtualiza(chkLiberadoICMS);
    Recalculo r;
    r.valor = !chkLiberadoICMS->Checked();
    Recalcula(*this, r);
    // The rate differential follows the base only while its own base is not released and the row
    // is being edited.
    if (Numero("LIBERA_BASE_DIF_ALIQUOTA") == 0 && EmEdicao()) calcularDiferencialAliquota();
  };
  DBEdit23->OnEnter = [this](TObject* s) { DBEdit23Enter(s); };
  DBEdit23->OnExit = [this](TObject* s) { DBEdit23Exit(s); };
  b_STributaria->OnClick = [this](TObject* s) { b_STributariaClick(s); };
  DBEdit38->OnEnter = [this](TObject* s) { DBEdit38Enter(s); };
  DBEdit38->OnExit = [this](TObject* s) { DBEdit38Exit(s); };
  SpeedButton11->OnClick = [this](TObject* s) { SpeedButton11Click(s); };
  DBEdit51->OnEnter = [this](TObject* s) { DBEdit51Enter(s); };
  DBEdit51->OnExit = [this](TObject* s) { DBEdit51Exit(s); };
  b_sit_pis_cofins->OnClick = [this](TObject* s) { b_sit_pis_cofinsClick(s); };
  // CFOP and NCM share one exit routine; the sender tells them apart.
  for (TDBEdit* e : {DBEdit22, DBEdit24}) e->OnExit = [this](TObject* s) { DBEdit22Exit(s); };
  DBEdit49->OnExit = [this](TObject* s) { DBEdit49Exit(s); };
  b_base_credito->OnClick = [this](TObject* s) { b_base_creditoClick(s); };
  DBEdit50->OnExit = [this](TObject* s) { DBEdit50Exit(s); };
  b_tipo_credito->OnClick = [this](TObject* s) { b_tipo_creditoClick(s); };
  // All seven boxes share one handler, which recognises each by its column.
  for (TDBCheckBox* c : {chkLiberadaBaseICMS, chkLiberadoICMS, chkLiberadaValorDesoneracao, chkLiberadoIPI,
                         chkLiberadoPIS, chkLiberadoCOFINS, chkLiberadoISS})
    c->OnClick = [this](TObject* s) { chkLiberadoICMSClick(s); };
  cbIcms->OnClick = [this](TObject* s) { cbIcmsClick(s); };
  cbIpi->OnClick = [this](TObject* s) { cbIpiClick(s); };
  cbPis->OnClick = [this](TObject* s) { cbPisClick(s); };
  cbCofins->OnClick = [this](TObject* s) { cbCofinsClick(s); };
  CBICMSST->OnClick = [this](TObject* s) { CBICMSSTClick(s); };
  edtIcmsDiferido->OnExit = [this](TObject* s) { edtIcmsDiferidoExit(s); };
  // The reform's deferral and effective rates leave as the ICMS deferral does.
  const TAbaReformaTributaria& r = *AbaReforma;
  // The handler ignores its sender, so these six edits trigger exactly the request of the ICMS
  // deferral. AbaReforma must have been built before the events are connected.
  for (TDBEdit* e : {r.edtDiferimentoIBSUF, r.edtAliquotaEfetivaIBSUF, r.edtDiferimentoIBSMun, r.edtAliquotaEfetivaIBSMun,
                     r.edtDiferimentoCBS, r.edtAliquotaEfetivaCBS})
    e->OnExit = [this](TObject* s) { edtIcmsDiferidoExit(s); };
  // A highlighted ICMS typed by hand lowers the PIS/COFINS bases under a court order.
  Edt_ValorIcmsDestacadoNfe->OnExit = [this](TObject*) { Recalcula(*this, ValoresPisCofins(*this, false)); };
  // One routine is enough, as both edits write the same column.
  for (TDBEdit* e : {DbEdtValorAproveitamentoICMSST, DbEdtValorSAproveitamentoICMSST})
    e->OnExit = [this](TObject* s) { DbEdtValorAproveitamentoICMSSTExit(s); };
  DBLCBFormatoICMSST->OnCloseUp = [this](TObject* s) { DBLCBFormatoICMSSTCloseUp(s); };
  DBEdit45->OnExit = [this](TObject* s) { Valor_Unitario(s); };
}

// Makes old and new equal to the row's current values, so an exit without a previous enter does
// not report a false change. It needs the columns bound and the row in place.
void TF::IniciaParesImpostos() {
  for (const Membro& m : Membros()) this->*m.antigo = this->*m.novo = ValorCampo(*this, this->*m.edit);
}

// ---------------------------------------------------------------- release boxes

void TF::DesmarcaOuAtualiza(TDBCheckBox* caixa) {
  // Unticking fires the click handler by itself. A box already unticked would fire nothing, so the
  // handler is called directly and the edit's state is refreshed in both cases.
  if (caixa->Checked())
    caixa->SetChecked(false);
  else
    chkLiberadoICMSClick(caixa);
}

// Each branch stores the tick, sets the state of the edit it governs and then decides. In the
// value branches a ticked box hands the focus to its edit and stops, since the user will type the
// value. An untick by the user goes on to the recalculation at the end; an untick made by code
// stops before it, leaving the recalculation to the caller.
void TF::chkLiberadoICMSClick(TObject* Sender) {
  auto* caixa = dynamic_cast<TDBCheckBox*>(Sender);
  // Outside edit mode nothing is written or recomputed, so the boxes can follow the row while it
  // is only browsed.
  if (!caixa || !EmEdicao()) return;
  // Taken before a ticked box hands the focus to its edit.
  const bool usuario = ActiveControl() == caixa;
  // Writes the tick into the row at once, so that whatever reads the row from here on sees the new
  // state.
  const auto guarda = [this](TDBCheckBox* c) {
    Escreve(MainTable, c->DataField().toLatin1().constData(), c->Checked() ? 1 : 0);
  };
  // Refuses a release. Unticking can enter this handler again, which stores the 0; the second pass
  // finds the box already unticked, so the recursion ends there.
  const auto desmarca = [](TDBCheckBox* c, TDBEdit* e) {
    c->SetChecked(false);
    Bloqueia(e);
  };
  // Upper case, so the comparisons below do not depend on how the column was written when it was
  // bound.
  const QString campo = caixa->DataField().toUpper();
  // Without the invoice window both settings count as 0.
  const double transferencia = F_NotasEntradaDetalhe ? F_NotasEntradaDetalhe->vnotaTransferenciaICMS : 0;
  const double regime = F_NotasEntradaDetalhe ? F_NotasEntradaDetalhe->V_PossuiRegimeEspecial : 0;
  const QString icms = Texto(MainTable, "CODIGO_SITUACAO_TRIBUTARIA").trimmed();
  Recalculo r;
  if (campo == QLatin1String("TRIBUTACAO_ALTERADA_MANUAL")) {
    guarda(caixa);
    HabilitaCampoLiberado(*DBEdit4, caixa);
    // Unlike the value boxes, a ticked base does not stop here: the ICMS value must still follow
    // the base.
    if (caixa->Checked()) Foca(DBEdit4);
    if (!usuario) return;
    // A user's click on the base also ends the release of the value, which would otherwise keep a
    // figure from the former base.
    if (chkLiberadoICMS->Checked()) chkLiberadoICMS->SetChecked(false);
    r.valor = true;
    // Ticking requests only the ICMS value. Unticking also requests the ICMS base, the PIS/COFINS
    // bases and both of their values, as the base goes back to being computed.
    r.base = r.basePisCofins = r.valorPis = r.valorCofins = !caixa->Checked();
  } else if (campo == QLatin1String("LIBERADO_VALOR_ICMS_NFE")) {
    guarda(caixa);
    // Without a situation code there is no rule to decide whether the value may be typed, so the
    // release is refused.
    if (icms.isEmpty()) return desmarca(caixa, DBEdit5);
    ValidaSituacaoTributariaICMS(icms, false, *DBEdit18, transferencia, *DBEdit5, caixa, QString(), regime);
    if (caixa->Checked()) return Foca(DBEdit5);
    if (!usuario) return;
    r.valor = true;
  } else if (campo == QLatin1String("LIBERADO_VALOR_IPI_NFE")) {
    guarda(caixa);
    const QString ipi = Texto(MainTable, "SITUACAO_TRIBUTARIA_IPI").trimmed();
    if (ipi.isEmpty()) return desmarca(caixa, DBEdit21);
    ValidaSituacaoTributariaIPI(ipi, false, *DBEdit21, *DBEdit48, caixa);
    if (caixa->Checked()) return Foca(DBEdit48);
    if (!usuario) return;
    r.valorIpi = true;
  } else if (campo == QLatin1String("LIBERADO_VALOR_ISS")) {
    guarda(caixa);
    // Both must be positive: a base of 100 with a rate of 0 refuses the release and locks the
    // value.
    if (Numero("BASE_CALCULO_ISS") <= 0 || Numero("ALIQUOTA_ISS") <= 0) return desmarca(caixa, DBEdit60);
    HabilitaLiberacaoISS(*DBEdit58, *DBEdit59, *DBEdit60, caixa);
    if (caixa->Checked()) return Foca(DBEdit60);
    if (!usuario) return;
    r.valorIss = true;
  } else if (campo == QLatin1String("LIBERADO_VALOR_PIS_NFE") || campo == QLatin1String("LIBERADO_VALOR_COFINS_NFE")) {
    // PIS and COFINS share one situation code and are validated together, so both ticks are stored
    // whichever box was clicked, and an empty code refuses both.
    guarda(chkLiberadoPIS);
    guarda(chkLiberadoCOFINS);
    const QString pis = Texto(MainTable, "SITUACAO_TRIBUTARIA_PIS").trimmed();
    if (pis.isEmpty()) {
      desmarca(chkLiberadoPIS, DBEdit56);
      desmarca(chkLiberadoCOFINS, DBEdit57);
      return;
    }
    ValidaSituacaoTributariaPisCofins(pis, false, *DBEdit53, *DBEdit56, *DBEdit54, *DBEdit57, chkLiberadoPIS,
                                      chkLiberadoCOFINS);
    if (caixa->Checked()) return Foca(caixa == chkLiberadoPIS ? DBEdit56 : DBEdit57);
    if (!usuario) return;
    // Only the tax whose box was clicked is recomputed; the other keeps its value.
    r.valorPis = caixa == chkLiberadoPIS;
    r.valorCofins = caixa == chkLiberadoCOFINS;
  } else if (campo == QLatin1String("LIBERA_VALOR_DESONERACAO")) {
    guarda(caixa);
    HabilitaCampoLiberado(*DBEdit26, caixa);
    if (icms.isEmpty()) {
      desmarca(caixa, DBEdit26);
    } else {
      // Read-only is lifted in either state, because below it is Enabled that decides whether the
      // user can type.
      DBEdit26->SetReadOnly(false);
      if (caixa->Checked() && DBEdit26->CanFocus())
        Foca(DBEdit26);
      else if (!caixa->Checked() && usuario) {
        // This branch recomputes by itself and only for an untick by the user, as it returns
        // before the common call at the end.
        r.valorDesoneracao = true;
        Recalcula(*this, r);
      }
    }
    // The box is read again because an empty ICMS code may just have unticked it; the edit's state
    // and colours then match the final tick.
    DBEdit26->SetEnabled(caixa->Checked());
    DBEdit26->SetColor(caixa->Checked() ? kLiberado : clBtnFace);
    DBEdit26->Font()->SetColor(caixa->Checked() ? clBlack : clGray);
    return;
  } else {
    return;
  }
  // Reached only after a click by the user, with just the parts that the branch requested.
  Recalcula(*this, r);
}

// ---------------------------------------------------------------- credit boxes

namespace {

// Stores the tick before Valor_Unitario runs, so the unit cost can count the credit as it now
// stands. With a rate given, ticking copies the percentage into the credit rate and unticking sets
// it to 0: with 1.65 in ALIQUOTA_PERCENTUAL_PIS, ALIQUOTA_PIS becomes 1.65 and then 0 again.
void Credita(TF& f, TDBCheckBox* caixa, const char* aliquota = nullptr, const char* percentual = nullptr) {
  if (!EmEdicao(f.MainTable)) return;
  Escreve(f.MainTable, caixa->DataField().toLatin1().constData(), caixa->Checked() ? 1 : 0);
  f.Valor_Unitario(caixa);
  if (!aliquota) return;
  const TField* p = f.MainTable->FindField(QString::fromLatin1(percentual));
  // A missing percentage column also gives 0, while a null percentage is copied as null.
  Escreve(f.MainTable, aliquota, caixa->Checked() && p ? p->Value() : Variant(0));
}

}  // namespace

void TF::cbIcmsClick(TObject*) { Credita(*this, cbIcms); }
void TF::cbIpiClick(TObject*) { Credita(*this, cbIpi); }
void TF::CBICMSSTClick(TObject*) { Credita(*this, CBICMSST); }
// Only PIS and COFINS keep a separate credit rate; the three boxes above store the tick and update
// the unit value.
void TF::cbPisClick(TObject*) { Credita(*this, cbPis, "ALIQUOTA_PIS", "ALIQUOTA_PERCENTUAL_PIS"); }
void TF::cbCofinsClick(TObject*) { Credita(*this, cbCofins, "ALIQUOTA_COFINS", "ALIQUOTA_PERCENTUAL_COFINS"); }

// ---------------------------------------------------------------- the other exits

void TF::edtIcmsDiferidoExit(TObject*) {
  // Keeps no old value: each exit asks for the ICMS value again unless it is released.
  Recalculo r;
  r.valor = !chkLiberadoICMS->Checked();
  Recalcula(*this, r);
}

void TF::DbEdtValorAproveitamentoICMSSTExit(TObject* Sender) {
  const int formato = int(Numero("FORMATO_ICMS_ST_RETIDO"));
  // In formats 1 and 2 the withheld value replaces whatever was typed in VALOR_ICMS_ST. It has to
  // happen before Valor_Unitario, so that the unit value does not start from the typed figure.
  if (formato == 1 || formato == 2) Escreve(MainTable, "VALOR_ICMS_ST", Campo("VALOR_ICMS_ST_RETIDO")->Value());
  Valor_Unitario(Sender);
  // Runs the CFOP exit with the CFOP edit as sender, as if the user had just left that edit.
  DBEdit22Exit(DBEdit22);
}

// No part is requested by name; the call passes a default Recalculo after a format is chosen.
void TF::DBLCBFormatoICMSSTCloseUp(TObject*) { Recalcula(*this, Recalculo{}); }
