// Fuels under monophasic ICMS: the page "Tributação Monofásica", the controls each of the four
// codes opens, the lock of the ICMS code at the monophasic boundary, the ad-rem rates and the
// quantities and values of each code.
#include <map>
#include <vector>

#include "module/framework/U_TAVRO.h"
#include "module/incoming_invoices/U_FuncoesNotaEntrada.h"
#include "module/incoming_invoices/U_NotasEntradaDetalhe.h"
#include "module/invoice_items/U_NotasEntradaDetalheItem_p.h"
#include "platform/rtl/DateTime.h"
#include "platform/ui/ExtCtrls.h"

using namespace abas;
using namespace itemabas;

using TF = TF_NotasEntradaDetalheItem;

namespace {

// Compares all three characters, so "02" or "102" is not monophasic here. The ICMS code lock and
// V_TributacaoMonofasica rest on this test, while the field setup and the calculation ask
// TributacaoMonofasica.
bool CodigoMonofasico(const QString& cst) {
  return cst == QLatin1String("002") || cst == QLatin1String("015") || cst == QLatin1String("053") ||
         cst == QLatin1String("061");
}

// Finds the field through the edit's own DataField, so Pares needs no field names. No table, a
// missing field and a null all read as 0; the edit itself must exist.
double ValorDe(const TF& f, const TDBEdit* e) {
  const TField* c = f.MainTable ? f.MainTable->FindField(e->DataField()) : nullptr;
  return c && !c->IsNull() ? c->AsFloat() : 0;
}

// What each code does to a control: keeps it, closes it, opens it, or opens it exactly when its
// own release box is ticked.
enum Estado { M, F, A, C };

// The four states are filled by position, in the order 02, 15, 53, 61; moving a member shifts the
// meaning of the rows in Tabela.
struct Linha {
  std::vector<const char*> controles;
  Estado e02, e15, e53, e61;
};

// By control name, so that a control another page has not built yet is simply passed over. The
// DIFAL row names both spellings its edits have had.
const std::vector<Linha>& Tabela() {
  // Read across, DBEdit20 opens only under 15 and edtIcmsDiferido only under 53, while DBEdit4 is
  // left as it was except under 61, which closes it. An edit given C in any column also needs an
  // entry in Caixas, because the lookup there throws on a missing name.
  static const std::vector<Linha> tabela{
      {{"DBEdit4", "chkLiberadaBaseICMS"}, M, M, M, F},
      {{"DBEdit20"}, F, A, F, F},
      {{"edtIcmsDiferido"}, F, F, A, F},
      {{"Edt_ValorIcmsDestacadoNfe"}, M, M, M, F},
      {{"DBEdit25", "DBEdit26"}, F, F, F, F},
      {{"chkLiberadaValorDesoneracao"}, F, M, F, F},
      {{"DBEditbasedif", "DBEditBaseDifal", "chkliberadifaliq", "Edt_AliquotaEstadoOrigem", "DBEdit37", "DBEdit45",
        "Edt_ValorDiferencialAliquota", "DBEditValorDifal"},
       F, F, F, F},
      {{"CkB_Libera_qBCMonoReten", "CkB_LiberavICMSMonoReten"}, F, A, F, F},
      {{"BEdt_qBCMonoReten", "Edt_vICMSMonoReten"}, F, C, C, C},
      {{"BEdt_adRemICMSReten", "Edt_PercentualDestino", "RdG_MotivoReducaoAdRem"}, F, A, F, F},
      {{"CkB_LiberaqBCMonoRet", "CkB_LiberavICMSMonoRet"}, F, F, F, A},
      {{"Edt_qBCMonoRet", "Edt_vICMSMonoRet"}, F, C, C, C},
      {{"Edt_adRemICMSRet"}, F, F, F, A},
  };
  return tabela;
}

// The release box of each edit that follows one, and the code on which it takes its group's colours.
struct Liberacao {
  // Name of the release box, looked up on the form when the states are applied; codigo is the
  // number of the code, 15 or 61, not its text.
  const char* caixa;
  int codigo;
};
const std::map<QString, Liberacao>& Caixas() {
  static const std::map<QString, Liberacao> caixas{
      {QStringLiteral("BEdt_qBCMonoReten"), {"CkB_Libera_qBCMonoReten", 15}},
      {QStringLiteral("Edt_vICMSMonoReten"), {"CkB_LiberavICMSMonoReten", 15}},
      {QStringLiteral("Edt_qBCMonoRet"), {"CkB_LiberaqBCMonoRet", 61}},
      {QStringLiteral("Edt_vICMSMonoRet"), {"CkB_LiberavICMSMonoRet", 61}},
  };
  return caixas;
}

// Only edits are coloured; check boxes and radio groups pass through with their colours unchanged.
void Pinta(TControl* c, bool aberto) {
  if (auto* e = dynamic_cast<TCustomEdit*>(c)) e->SetColor(aberto ? clWindow : clMenu);
}

// The monophasic edits with their pairs and what a changed value runs.
struct Par {
  // Pointers to members rather than to objects, so one static table serves whichever form instance
  // CriaMonofasica binds it to.
  TDBEdit* TF::* edit;
  double TF::* antigo;
  double TF::* novo;
  // May be null: the old and new values are then recorded and nothing is run.
  void (*mudou)(TF&);
  bool sempre = false;  // runs unchanged too: the highlighted ICMS refreshes the PIS/COFINS it lowers
};

void Calcula(TF& f) { f.calcularIcmsMonofasico(); }
// The load must come first, because the calculation reads back from the row the rates and
// percentages the load has just written.
void CarregaECalcula(TF& f) {
  f.carregarDadosMonofasicos();
  f.calcularIcmsMonofasico();
}
// PIS and COFINS are requested separately, each only while its release box is unticked, so a
// released value is not asked to be recomputed.
void PisCofinsDoDestacado(TF& f) {
  Recalculo r;
  r.valorPis = !f.chkLiberadoPIS->Checked();
  r.valorCofins = !f.chkLiberadoCOFINS->Checked();
  Recalcula(f, r);
}

const std::vector<Par>& Pares() {
  // The handlers made in CriaMonofasica keep references to these elements, so the vector has to
  // stay static and must not change once built.
  static const std::vector<Par> pares{
      {&TF::BEdt_qBCMonoReten, &TF::qBCMonoReten_Old, &TF::qBCMonoReten_New, Calcula},
      {&TF::BEdt_adRemICMSReten, &TF::adRemICMSReten_Old, &TF::adRemICMSReten_New, Calcula},
      {&TF::Edt_qBCMonoRet, &TF::qBCMonoRet_Old, &TF::qBCMonoRet_New, Calcula},
      {&TF::Edt_adRemICMSRet, &TF::adRemICMSRet_Old, &TF::adRemICMSRet_New, Calcula},
      {&TF::Edt_PercentualDestino, &TF::PercentualDestino_Old, &TF::PercentualDestino_New, CarregaECalcula},
      {&TF::Edt_ValorIcmsDestacadoNfe, &TF::Valor_Icms_Destacado_Nfe_Old, &TF::Valor_Icms_Destacado_Nfe_New,
       PisCofinsDoDestacado, true},
      {&TF::Edt_vICMSMonoReten, &TF::vICMSMonoReten_Old, &TF::vICMSMonoReten_New, nullptr},
      {&TF::Edt_vICMSMonoRet, &TF::vICMSMonoRet_Old, &TF::vICMSMonoRet_New, nullptr},
  };
  return pares;
}

// The label right above an edit (the pages build them together).
TLabel* RotuloDe(TWinControl* e) {
  // The match is by exact position: same Left, and Top 15 pixels less. An edit moved without its
  // label is no longer matched, and the 15 must agree with the offset CriaMonofasica uses when it
  // creates a caption. Gives null when there is no parent or no such label.
  TWinControl* pai = e->Parent();
  for (int i = 0; pai && i < pai->ControlCount(); ++i)
    if (auto* l = dynamic_cast<TLabel*>(pai->Controls(i)); l && l->Left() == e->Left() && l->Top() == e->Top() - 15)
      return l;
  return nullptr;
}

}  // namespace

// Needs the ICMS page already built, as it uses DBEdit4, DBEdit18, DBEdit5 and chkLiberadoICMS
// without testing them. It adapts that page's row first, then builds the two group boxes, and
// binds the handlers last, when the edits named in Pares exist.
void TF::CriaMonofasica() {
  // The captions above the base, rate and value edits (made here should the page lack them).
  const auto rotulo = [this](TWinControl* e) {
    TLabel* l = RotuloDe(e);
    return l ? l : Rotulo(this, e->Parent(), QString(), e->Left(), e->Top() - 15);
  };
  // These three labels are kept because configurarRotulosMonofasicos rewrites their captions
  // whenever the code's kind is applied.
  Label5 = rotulo(DBEdit4);
  Label24 = rotulo(DBEdit18);
  Label12 = rotulo(DBEdit5);
  // Room for the monophasic base's caption: the rest of the row moves right, captions with it.
  for (TWinControl* e : std::initializer_list<TWinControl*>{DBEdit18, DBEdit20, DBEdit5, edtIcmsDiferido,
                                                            Edt_ValorIcmsDestacadoNfe}) {
    // The extra 12 pixels hold the "%" label, which starts 2 after the rate edit and is 10 wide.
    const int passo = e == DBEdit18 ? 40 : 52;  // and the "%" after the rate
    // The label moves before its edit, since RotuloDe finds it by the edit's present position.
    // With both at Left 200 and a step of 52 they end at 252; had the edit gone first, the label
    // at 200 would no longer match.
    if (TLabel* l = RotuloDe(e)) l->SetLeft(l->Left() + passo);
    e->SetLeft(e->Left() + passo);
  }
  chkLiberadoICMS->SetLeft(chkLiberadoICMS->Left() + 52);
  Label5->SetWidth(150);
  Label24->SetWidth(78);
  // Created after the shift, because its place is worked out from where DBEdit18 now stands.
  Label25 = Rotulo(this, tsICMS, QStringLiteral("%"), DBEdit18->Left() + DBEdit18->Width() + 2, DBEdit18->Top() + 3, 10);

  GrB_ICMSRetencao = Cria<TGroupBox>(this, tsMonofasica, "GrB_ICMSRetencao", 4, 4, 500, 162);
  GrB_ICMSRetencao->SetCaption(QStringLiteral("ICMS sujeito a Retenção"));
  BEdt_qBCMonoReten = Edita(this, GrB_ICMSRetencao, "BEdt_qBCMonoReten", QStringLiteral("Base Cálculo"), 8, 18, 100);
  BEdt_adRemICMSReten = Edita(this, GrB_ICMSRetencao, "BEdt_adRemICMSReten", QStringLiteral("Valor ad rem"), 126, 18, 90);
  Edt_vICMSMonoReten = Edita(this, GrB_ICMSRetencao, "Edt_vICMSMonoReten", QStringLiteral("Valor ICMS"), 234, 18, 100);
  Edt_PercentualDestino =
      Edita(this, GrB_ICMSRetencao, "Edt_PercentualDestino", QStringLiteral("Percentual Destino"), 352, 18, 100, 130);
  CkB_Libera_qBCMonoReten = Caixa(this, GrB_ICMSRetencao, "CkB_Libera_qBCMonoReten", QStringLiteral("Libera Base"), 8, 60);
  CkB_LiberavICMSMonoReten =
      Caixa(this, GrB_ICMSRetencao, "CkB_LiberavICMSMonoReten", QStringLiteral("Libera Valor"), 234, 60);
  RdG_MotivoReducaoAdRem = Cria<TDBRadioGroup>(this, GrB_ICMSRetencao, "RdG_MotivoReducaoAdRem", 8, 86, 484, 66);
  RdG_MotivoReducaoAdRem->SetCaption(QStringLiteral("Motivo Redução ad rem"));
  RdG_MotivoReducaoAdRem->Items()->Add(QStringLiteral("Transporte coletivo de passageiros"));
  RdG_MotivoReducaoAdRem->Items()->Add(QStringLiteral("Outros"));
  // Values pair with Items by index, so both lists must keep the same order: the row stores "1"
  // for the first choice and "9" for the second. The loading code falls back on 9, which is
  // "Outros".
  RdG_MotivoReducaoAdRem->Values()->Add(QStringLiteral("1"));
  RdG_MotivoReducaoAdRem->Values()->Add(QStringLiteral("9"));

  GrB_ICMSRetido = Cria<TGroupBox>(this, tsMonofasica, "GrB_ICMSRetido", 510, 4, 360, 162);
  GrB_ICMSRetido->SetCaption(QStringLiteral("ICMS Retido Anteriormente"));
  Edt_qBCMonoRet = Edita(this, GrB_ICMSRetido, "Edt_qBCMonoRet", QStringLiteral("Base Cálculo"), 8, 18, 100);
  Edt_adRemICMSRet = Edita(this, GrB_ICMSRetido, "Edt_adRemICMSRet", QStringLiteral("Valor ad rem"), 126, 18, 90);
  Edt_vICMSMonoRet = Edita(this, GrB_ICMSRetido, "Edt_vICMSMonoRet", QStringLiteral("Valor ICMS"), 234, 18, 100);
  CkB_LiberaqBCMonoRet = Caixa(this, GrB_ICMSRetido, "CkB_LiberaqBCMonoRet", QStringLiteral("Libera Base"), 8, 60);
  CkB_LiberavICMSMonoRet = Caixa(this, GrB_ICMSRetido, "CkB_LiberavICMSMonoRet", QStringLiteral("Libera Valor"), 234, 60);
  // The two value edits start closed and are opened by a ticked release box, either in the click
  // handler or through the C states of the table.
  for (TDBEdit* e : {Edt_vICMSMonoReten, Edt_vICMSMonoRet}) e->SetEnabled(false);
  for (TDBCheckBox* c : {CkB_Libera_qBCMonoReten, CkB_LiberaqBCMonoRet})
    c->SetHint(QStringLiteral("Alterar o valor da base de cálculo"));
  for (TDBCheckBox* c : {CkB_LiberavICMSMonoReten, CkB_LiberavICMSMonoRet}) {
    c->SetHint(QStringLiteral("Alterar o valor do imposto"));
  }
  // One handler serves the four boxes and tells them apart by their DataField.
  for (TDBCheckBox* c : {CkB_Libera_qBCMonoReten, CkB_LiberavICMSMonoReten, CkB_LiberaqBCMonoRet, CkB_LiberavICMSMonoRet})
    c->OnClick = [this](TObject* s) { CkB_Libera_qBCMonoRetenClick(s); };
  // Enter stores the row's value in the pair's old member, Exit stores it in the new one and
  // compares. Both read the dataset, not the text of the edit.
  for (const Par& p : Pares()) {
    TDBEdit* e = this->*p.edit;
    e->OnEnter = [this, &p](TObject*) { this->*p.antigo = ValorDe(*this, this->*p.edit); };
    e->OnExit = [this, &p](TObject*) {
      this->*p.novo = ValorDe(*this, this->*p.edit);
      // A rate of 1.5 left at 1.5 runs nothing. Edt_ValorIcmsDestacadoNfe is marked sempre and
      // runs its function even then, and the two monophasic value edits have no function to run.
      if ((p.sempre || this->*p.novo != this->*p.antigo) && p.mudou) p.mudou(*this);
    };
  }
}

// ---------------------------------------------------------------- control states

void TF::configurarCamposMonofasicos(const QString& final) {
  // A name not found on the form gives null, and the callers below skip it.
  const auto controle = [this](const char* nome) { return dynamic_cast<TControl*>(FindComponent(QString::fromLatin1(nome))); };
  const auto poe = [&](const char* nome, bool aberto) {
    if (TControl* c = controle(nome)) {
      c->SetEnabled(aberto);
      Pinta(c, aberto);
    }
  };
  // Outside monophasic taxation two fixed lists stand in for the table: the ordinary ICMS controls
  // open, the monophasic edits and the reason group close. The four release boxes of the page are
  // not touched here.
  if (!TributacaoMonofasica(Texto(MainTable, "CODIGO_SITUACAO_TRIBUTARIA"))) {
    for (const char* n : {"DBEdit4", "DBEdit25", "DBEdit26", "DBEditbasedif", "DBEditBaseDifal", "chkliberadifaliq",
                          "Edt_AliquotaEstadoOrigem", "DBEdit37", "chkLiberadaValorDesoneracao"})
      poe(n, true);
    for (const char* n : {"BEdt_qBCMonoReten", "BEdt_adRemICMSReten", "Edt_vICMSMonoReten", "Edt_qBCMonoRet",
                          "Edt_adRemICMSRet", "Edt_vICMSMonoRet", "Edt_PercentualDestino", "RdG_MotivoReducaoAdRem"})
      poe(n, false);
    return;
  }
  bool ok = false;
  // Takes the last two digits of the code: "015" arrives as "15" and "002" as "02", which gives 2.
  // Text that is no number, or another code, leaves the controls as they are.
  const int codigo = final.toInt(&ok);
  if (!ok || (codigo != 2 && codigo != 15 && codigo != 53 && codigo != 61)) return;
  for (const Linha& l : Tabela()) {
    const Estado e = codigo == 2 ? l.e02 : codigo == 15 ? l.e15 : codigo == 53 ? l.e53 : l.e61;
    // M leaves the control in whatever state it already had, colour included.
    if (e == M) continue;
    for (const char* nome : l.controles) {
      TControl* c = controle(nome);
      if (!c) continue;
      if (e != C) {
        poe(nome, e == A);
        continue;
      }
      // Only the C state gets here. at() throws if the edit has no entry in Caixas, so both tables
      // must be extended together.
      const Liberacao& lib = Caixas().at(QString::fromLatin1(nome));
      const auto* caixa = dynamic_cast<TDBCheckBox*>(controle(lib.caixa));
      // A box that is not on the form counts as unticked, and the edit stays closed.
      const bool marcada = caixa && caixa->Checked();
      c->SetEnabled(marcada);
      auto* edit = dynamic_cast<TCustomEdit*>(c);
      if (!edit) continue;
      // The release colours belong to the edit's own code. With its box ticked, BEdt_qBCMonoReten
      // is painted kLiberado with black text under 15, but takes the plain window colour under 61.
      if (lib.codigo == codigo) {
        edit->SetColor(marcada ? kLiberado : clMenu);
        edit->Font()->SetColor(marcada ? clBlack : clGray);
      } else {
        Pinta(c, marcada);
      }
    }
  }
}

// ---------------------------------------------------------------- the ICMS code lock and the page

void TF::validarSituacaoMonofasica() {
  // The current code is compared with V_TributacaoMonofasica. configurarAbaMonofasica sets that
  // flag again from the code in the row, so a call to it after the code has changed moves the
  // reference used here.
  const bool m = CodigoMonofasico(Texto(MainTable, "CODIGO_SITUACAO_TRIBUTARIA"));
  // Ends in Abort, so the first refusal is the only one shown and the caller's remaining steps do
  // not run.
  const auto recusa = [this](const QString& texto) {
    MessageDlg(texto, mtInformation, mbOK);
    Foca(DBEdit23);
    Abort();
  };
  if (V_TributacaoMonofasica && !m)
    recusa(QStringLiteral("Não é possível gravar! A Situação Tributária de ICMS deste item é de Tributação Monofásica e "
                          "não pode ser modificada para outra que não seja do mesmo tipo!"));
  if (!V_TributacaoMonofasica && m)
    recusa(QStringLiteral("Não é possível gravar! A Situação Tributária de ICMS deste item NÃO é de Tributação "
                          "Monofásica e não pode ser modificada para uma que seja do tipo Monofásico. A alteração deve "
                          "ser feita para uma situação tributária do mesmo tipo."));
  if (!m) return;
  const bool e015 = Texto(MainTable, "CODIGO_SITUACAO_TRIBUTARIA") == QLatin1String("015");
  // Among monophasic codes only the crossing to or from 015 is refused: 002 to 053 passes, while
  // 002 to 015 and 015 to 061 do not.
  if (Old_SituacaoTributariaIcms_015 != e015)
    recusa(QStringLiteral("Não é permitido alterar a situação Tributária do item quando ela reflete no Valor Total da "
                          "Nota!."));
}

// Visivel decides the page and whether its controls are set up; the flag and the captions follow
// the ICMS code instead, so they change even with the page hidden. The flag is set before the
// captions that depend on it.
void TF::configurarAbaMonofasica(bool Visivel) {
  const QString cst = Texto(MainTable, "CODIGO_SITUACAO_TRIBUTARIA");
  MostraPagina(tsMonofasica, Visivel);
  V_TributacaoMonofasica = CodigoMonofasico(cst);
  configurarRotulosMonofasicos(V_TributacaoMonofasica);
  if (Visivel) configurarCamposMonofasicos(cst.right(2));
}

// Needs the labels made or found by CriaMonofasica. The "%" is hidden for monophasic codes because
// an ad rem rate is an amount per unit, not a percentage.
void TF::configurarRotulosMonofasicos(bool Monofasico) {
  Label24->SetCaption(Monofasico ? QStringLiteral("Valor ad rem") : QStringLiteral("Alíquota"));
  Label25->SetVisible(!Monofasico);
  Label5->SetCaption(Monofasico ? QStringLiteral("Base ICMS Monofásico") : QStringLiteral("Base Cálculo"));
  Label12->SetCaption(Monofasico ? QStringLiteral("Valor ICMS") : QStringLiteral("Valor Imposto"));
}

// Reads V_TributacaoMonofasica, so configurarAbaMonofasica must have run for the current code
// first. The edit opens only when the type is not 1 and the code is not monophasic.
void TF::configurarIcmsDestacado(int TipoTributacao) {
  const bool aberto = TipoTributacao != 1 && !V_TributacaoMonofasica;
  Edt_ValorIcmsDestacadoNfe->SetEnabled(aberto);
  Edt_ValorIcmsDestacadoNfe->SetReadOnly(!aberto);
  Edt_ValorIcmsDestacadoNfe->SetColor(aberto ? clWindow : clMenu);
  Edt_ValorIcmsDestacadoNfe->Font()->SetColor(aberto ? clBlack : clWindowText);
}

// ---------------------------------------------------------------- rates, quantities and values

void TF::carregarDadosMonofasicos() {
  // Works in three steps: collect rates from one of two sources, refresh the page, then, only for
  // a row being edited, stage the fields in a map and write them together.
  const QString cst = Texto(MainTable, "CODIGO_SITUACAO_TRIBUTARIA");
  const Variant cliente = ValorNota("CODIGO_CLIENTE");
  const QString regiao = RegiaoCliente(VarIsNull(cliente) ? 0 : cliente.AsFloat());
  double a = 0, ar = 0, ap = 0, reducao = 0, diferido = 0, destino = 0, mistura = 0;
  Variant motivo = 9;
  // With this setting at 1 the rates come from the product's ICMS group for the client's region
  // and the code; otherwise from DadosCombustivelMonofasico and the row's own fields.
  if (Inteiro(ValorNota("SOLICITAR_BOLETIM_OCORRENCIA")) == 1) {
    auto q = Consulta(QStringLiteral(
        "select /*PRG# 6775*/ i.aliquota, nvl(i.aliquota, 0) aliquota_retencao, nvl(i.adremicmsret, 0) adremicmsret,\n"
        "       nvl(i.reducao, 0) reducao, nvl(i.motredadrem, 9) motredadrem, nvl(i.icms_diferido, 0) icms_diferido,\n"
        "       nvl(i.aliquota_destino, 0) aliquota_destino, nvl(pr.indice_mistura, 0) indice_mistura\n"
        "  from tavro_ven.item_grupo_icms i\n"
        " inner join tavro_ven.produto pr on (pr.sequencial_grupo_icms = i.sequencial_grupo_icms)\n"
        " inner join tavro_mat.material m on (m.codigo_material = pr.codigo_material)\n"
        " where pr.codigo_material = :codigo_material\n"
        "   and i.destino = :destino\n"
        "   and i.codigo_situacao_tributaria = :codigo_situacao_tributaria"));
    q->ParamByName(QStringLiteral("codigo_material")).SetAsString(Texto(MainTable, "CODIGO_MATERIAL"));
    q->ParamByName(QStringLiteral("destino")).SetAsString(regiao);
    q->ParamByName(QStringLiteral("codigo_situacao_tributaria")).SetAsString(cst);
    q->Open();
    // When the group has no match the figures stay 0 and the reason 9, and these are then what the
    // code's case writes.
    if (!q->IsEmpty()) {
      // Fields are read by position, so the order of the select list must match the assignments
      // below. A null reads as 0, which matters for the first column, the one without nvl.
      const auto n = [&q](int i) { return q->Fields()[i]->IsNull() ? 0.0 : q->Fields()[i]->AsFloat(); };
      a = n(0);
      ar = n(1);
      ap = n(2);
      reducao = n(3);
      motivo = n(4);
      diferido = n(5);
      destino = n(6);
      mistura = n(7);
    }
  } else {
    const Variant entrada = ValorNota("DATA_ENTRADA");
    DadosCombustivelMonofasico(a, mistura, Numero("CODIGO_MATERIAL"),
                               TDateTime(VarIsNull(entrada) || VarIsEmpty(entrada) ? 0 : entrada.AsFloat()));
    reducao = Numero("REDUCAO_ICMS");
    diferido = Numero("ICMS_DIFERIDO");
    // The row's own rate wins when above 0; with 0 in the row and 1.2 from the fuel data, 1.2 is
    // used.
    ap = Numero("ADREMICMSRET") > 0 ? Numero("ADREMICMSRET") : a;
    motivo = Campo("MOTREDADREM") ? Campo("MOTREDADREM")->Value() : Variant(9);
    destino = Numero("PERCENTUAL_DESTINO");
    ar = Numero("ADREMICMSRETEN");
  }
  // Placed before the state test, so the page and captions are right for a new row too.
  configurarAbaMonofasica(ProdutoTributacaoMonofasica(QStringLiteral("P"), SequencialProdutoMaterial(Numero("CODIGO_MATERIAL"))) == 1);
  // A new row takes nothing: its values come when it is saved and edited.
  if (MainTable->State() != dsEdit) return;
  std::map<QString, Variant> w;
  // Fills with 0 the listed fields that are neither staged already nor named in menos, so it must
  // come after the code's own values. Under 61, ADREMICMSRET keeps ap, QBCMONORET and VICMSMONORET
  // are left as the row has them, and the other seven become 0.
  const auto zera = [&w](std::initializer_list<const char*> menos) {
    for (const char* c : {"QBCMONORETEN", "ADREMICMSRETEN", "VICMSMONORETEN", "QBCMONORET", "ADREMICMSRET",
                          "VICMSMONORET", "VICMSMONOOP", "VICMSMONODIF", "PERCENTUAL_INDICE_MISTURA",
                          "PERCENTUAL_DESTINO"}) {
      bool fica = false;
      for (const char* m : menos) fica = fica || QLatin1String(m) == QLatin1String(c);
      if (!fica && !w.count(QString::fromLatin1(c))) w[QString::fromLatin1(c)] = 0;
    }
  };
  if (!TributacaoMonofasica(cst)) {
    w[QStringLiteral("ICMS")] = 0;
    w[QStringLiteral("MOTREDADREM")] = 9;
    zera({});
  } else {
    switch (cst.right(2).toInt()) {
      case 2:
        w[QStringLiteral("ICMS")] = a;
        w[QStringLiteral("MOTREDADREM")] = 9;
        zera({});
        break;
      case 15:
        // The reduction is a percentage of the rate: 1.5 reduced by 10 gives 1.35.
        w[QStringLiteral("ICMS")] = Redonda(4, a - a * reducao / 100);
        w[QStringLiteral("ADREMICMSRETEN")] = Redonda(4, ar);
        w[QStringLiteral("REDUCAO_ICMS")] = reducao;
        w[QStringLiteral("MOTREDADREM")] = motivo;
        w[QStringLiteral("PERCENTUAL_INDICE_MISTURA")] = mistura;
        w[QStringLiteral("PERCENTUAL_DESTINO")] = destino;
        // The retention quantity and value are spared because calcularIcmsMonofasico sets them, or
        // the user does when they are released.
        zera({"QBCMONORETEN", "VICMSMONORETEN"});
        break;
      case 53:
        w[QStringLiteral("ICMS")] = a;
        // Under 53 the reduction is stored but, unlike under 15, not taken off the rate.
        w[QStringLiteral("REDUCAO_ICMS")] = reducao;
        w[QStringLiteral("ICMS_DIFERIDO")] = diferido;
        w[QStringLiteral("MOTREDADREM")] = 9;
        zera({});
        break;
      case 61:
        w[QStringLiteral("ICMS")] = 0;
        w[QStringLiteral("ADREMICMSRET")] = ap;
        w[QStringLiteral("MOTREDADREM")] = 9;
        zera({"QBCMONORET", "VICMSMONORET"});
        break;
      default:
        // Leaves before the write loop, so an unlisted code changes nothing in the row.
        return;
    }
  }
  for (const auto& [campo, valor] : w) Escreve(MainTable, campo.toLatin1().constData(), valor);
}

// Does nothing without a monophasic code or a material. Each formula reads its inputs back from
// the row after the previous one has written them, so the order within a case matters, and a
// released value typed by the user feeds the steps after it.
void TF::calcularIcmsMonofasico() {
  const QString cst = Texto(MainTable, "CODIGO_SITUACAO_TRIBUTARIA");
  if (!TributacaoMonofasica(cst) || Vazio(Campo("CODIGO_MATERIAL"))) return;
  const int codigo = cst.right(2).toInt();
  const double material = Numero("CODIGO_MATERIAL");
  configurarAbaMonofasica(ProdutoTributacaoMonofasica(QStringLiteral("P"), SequencialProdutoMaterial(material)) == 1);
  const double q = QuantidadeUnidadeTributavel(material);
  const auto grava = [this](const char* c, double v) { Escreve(MainTable, c, v); };
  // True while the box is unticked, which means the program may overwrite the field; a ticked box
  // protects the typed value.
  const auto livre = [](const TDBCheckBox* caixa) { return !caixa->Checked(); };
  // Cleared for every monophasic code, before the switch, and regardless of any release box.
  grava("BASE_DIFERENCIAL_ALIQUOTA", 0);
  grava("VALOR_ICMS_DESTACADO_NFE", 0);
  switch (codigo) {
    case 2:
      // The base is a quantity, not money: 1000 units at an ad rem rate of 1.5 give a value of
      // 1500.00.
      if (livre(chkLiberadaBaseICMS)) grava("BASE_CALCULO_ICMS", q);
      if (livre(chkLiberadoICMS)) grava("VALOR_ICMS_NFE", Redonda(2, Numero("ICMS") * Numero("BASE_CALCULO_ICMS")));
      break;
    case 15: {
      const double b = Numero("PERCENTUAL_INDICE_MISTURA") / 100;
      // The mixture's share leaves the base: 1000 units with an index of 14 give b = 0.14 and a
      // base of 860.
      if (livre(chkLiberadaBaseICMS)) grava("BASE_CALCULO_ICMS", Redonda(4, q - q * b));
      // Uses the base in the row, whether just computed or released.
      if (livre(chkLiberadoICMS)) grava("VALOR_ICMS_NFE", Redonda(2, Numero("ICMS") * Numero("BASE_CALCULO_ICMS")));
      // Rebuilds the mixture's quantity from the base: 0.14 * 860 / 0.86 = 140. Starting from the
      // base rather than from q lets a released base of 430 give 70. With an index of 100 the
      // divisor would be 0, so the field is left as it is.
      if (livre(CkB_Libera_qBCMonoReten) && b != 1)
        grava("QBCMONORETEN", Redonda(2, b * Numero("BASE_CALCULO_ICMS") / (1 - b)));
      if (livre(CkB_LiberavICMSMonoReten))
        grava("VICMSMONORETEN", Redonda(2, Numero("ADREMICMSRETEN") * Numero("QBCMONORETEN")));
      const QString anp = Texto(MainTable, "CODIGO_PRODUTO_ANP").trimmed();
      const double destino = Numero("PERCENTUAL_DESTINO");
      // Scales the value written just above, so it carries the same release test: a released value
      // would otherwise be scaled again at each run. A percentage above 2 is divided by 100 and
      // one up to 2 is taken as a factor, so 50 and 0.5 both turn 200.00 into 100.00.
      if (destino > 0 &&
          (anp == QLatin1String("420102004") || anp == QLatin1String("420102005") || anp == QLatin1String("420105001")) &&
          livre(CkB_LiberavICMSMonoReten))
        grava("VICMSMONORETEN", Redonda(2, destino / (destino > 2 ? 100 : 1) * Numero("VICMSMONORETEN")));
      break;
    }
    case 53:
      if (livre(chkLiberadaBaseICMS)) grava("BASE_CALCULO_ICMS", q);
      // The full tax, its deferred part and the difference, in that order: 1500.00 with 40
      // deferred gives 600.00 and leaves 900.00. Without a deferral the second is 0 and the whole
      // tax remains. Only the final value obeys chkLiberadoICMS.
      grava("VICMSMONOOP", Redonda(2, Numero("ICMS") * Numero("BASE_CALCULO_ICMS")));
      grava("VICMSMONODIF", Numero("ICMS_DIFERIDO") > 0 ? Redonda(2, Numero("VICMSMONOOP") * Numero("ICMS_DIFERIDO") / 100) : 0);
      if (livre(chkLiberadoICMS)) grava("VALOR_ICMS_NFE", Redonda(2, Numero("VICMSMONOOP") - Numero("VICMSMONODIF")));
      break;
    case 61:
      // Under 61 the item's own base and value are 0 even when released; the quantity and tax go
      // to the fields of the ICMS retained earlier.
      grava("BASE_CALCULO_ICMS", 0);
      grava("VALOR_ICMS_NFE", 0);
      if (livre(CkB_LiberaqBCMonoRet)) grava("QBCMONORET", q);
      if (livre(CkB_LiberavICMSMonoRet))
        grava("VICMSMONORET", Redonda(2, Numero("ADREMICMSRET") * Numero("QBCMONORET")));
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------- release boxes of the page

void TF::CkB_Libera_qBCMonoRetenClick(TObject* Sender) {
  auto* caixa = dynamic_cast<TDBCheckBox*>(Sender);
  if (!caixa || !EmEdicao()) return;
  // Taken before anything else, because the SetFocus further down moves the focus from the box to
  // its edit and the test would then fail.
  const bool usuario = ActiveControl() == caixa;
  const QString campo = caixa->DataField().toUpper();
  Escreve(MainTable, campo.toLatin1().constData(), caixa->Checked() ? 1 : 0);
  // Without an ICMS code the tick is still stored, but the edit's state stays as it was.
  if (Vazio(Campo("CODIGO_SITUACAO_TRIBUTARIA"))) return;
  const std::map<QString, TDBEdit*> liberada{{QStringLiteral("LIBERA_QBCMONORETEN"), BEdt_qBCMonoReten},
                                              {QStringLiteral("LIBERA_VICMSMONORETEN"), Edt_vICMSMonoReten},
                                              {QStringLiteral("LIBERA_QBCMONORET"), Edt_qBCMonoRet},
                                              {QStringLiteral("LIBERA_VICMSMONORET"), Edt_vICMSMonoRet}};
  // The field name was put in upper case above, so the keys match however DataField is written. A
  // box with another field stops here, with only its tick stored.
  const auto it = liberada.find(campo);
  if (it == liberada.end()) return;
  TDBEdit* e = it->second;
  e->SetReadOnly(false);
  HabilitaCampoLiberado(*e, caixa);
  // The code's table opens these edits exactly while their box is ticked.
  e->SetEnabled(caixa->Checked());
  // Comes after the edit is enabled, since a disabled control cannot take the focus; CanFocus also
  // covers one that is not showing.
  if (caixa->Checked() && e->CanFocus()) e->SetFocus();
  // Only a click on the focused box recalculates. Unticking then replaces the typed figure with
  // the computed one, while ticking keeps it and refreshes what depends on it.
  if (usuario) calcularIcmsMonofasico();
}
