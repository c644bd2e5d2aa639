// The item's DIFAL: the rate difference with the base and value that enter the unit cost, and
// the destination state's share with the poverty fund that "Calcular" works out on the page.
#include <cmath>

#include "module/framework/U_TAVRO.h"
#include "module/incoming_invoices/U_FuncoesNotaEntrada.h"
#include "module/incoming_invoices/U_NotasEntradaDetalhe.h"
#include "module/invoice_items/U_NotasEntradaDetalheItem_p.h"
#include "module/invoice_items/U_NotasEntradaDetalheItemIbsCbs.h"
#include "platform/ui/Forms.h"

using namespace abas;
using namespace itemabas;

using TF = TF_NotasEntradaDetalheItem;

namespace {

// Null and empty count as 0, so the callers can compare and calculate without testing first.
double NumeroNota(const char* nome) {
  const Variant v = ValorNota(nome);
  return VarIsNull(v) || VarIsEmpty(v) ? 0 : v.AsFloat();
}

// A missing dataset, an unknown field and a null value all read as 0.
double NumeroDe(const TDataSet* d, const char* nome) {
  const TField* f = d ? d->FindField(QString::fromLatin1(nome)) : nullptr;
  return f && !f->IsNull() ? f->AsFloat() : 0;
}

// The run time's rounding to two places (ties to even).
double RT2(double v) { return std::nearbyint(v * 100) / 100; }

// The PIS/COFINS bases again under a court order that takes the highlighted ICMS out of them.
void LiminarPisCofins(TF& f) {
  if (Inteiro(ValorNota("LIMINAR_EXCLUIR_ICMS_BASE_PIS")) != 1 || NumeroDe(f.MainTable, "VALOR_ICMS_DESTACADO_NFE") <= 0)
    return;
  // Only the bases are always worked out again. The PIS or COFINS value is left alone when its
  // release box is ticked, so that an amount the user has freed for typing is not overwritten.
  Recalculo r;
  r.basePisCofins = true;
  r.valorPis = !f.chkLiberadoPIS->Checked();
  r.valorCofins = !f.chkLiberadoCOFINS->Checked();
  Recalcula(f, r);
}

// The calculation form by the item, its invoice and the parameterisation.
QString Forma(TF& f) {
  // FormaCalculoDifal hands the form back through its last argument. calcularDiferencialAliquota
  // and calcularDifalPartilha both take it from here, so the two calculations follow the same
  // parameterisation.
  QString forma;
  const TDataSet* d = f.MainTable;
  FormaCalculoDifal(Texto(d, "CODIGO_SITUACAO_TRIBUTARIA"), VarToStr(ValorNota("UF_CLIENTE_FORNECEDOR")),
                    UfEmpresa(d), NumeroNota("CODIGO_FORNECEDOR"), NumeroDe(d, "CODIGO_MATERIAL"),
                    NumeroNota("SEQUENCIAL_CATEGORIA_ENTRADA"), NumeroNota("NATUREZA_ESTABELECIMENTO"),
                    NumeroNota("ENQUADRAMENTO"), NumeroDe(d, "ID_CLASSIFICACAO_FISCAL"),
                    CfopNumero(Texto(d, "CODIGO_NATUREZA_OPERACAO")), TDateTime(NumeroNota("DATA_ENTRADA")), forma);
  return forma;
}

}  // namespace

// ---------------------------------------------------------------- the page

void TF::CriaPaginaDifal() {
  // Both names point to the same page, so showing or disabling tbDifal acts on the tab that holds
  // the controls created below.
  tbDifal = tsDIFAL;
  // The rate difference that enters the cost sits on the ICMS page, which every CFOP shows: a
  // DIF(+) ticked under an interstate CFOP can still be unticked once the CFOP is internal.
  gbDiferencialAliquota = Cria<TGroupBox>(this, tsICMS, "gbDiferencialAliquota", 4, 198, 864, 62);
  gbDiferencialAliquota->SetCaption(QStringLiteral("Diferencial de Alíquota"));
  TGroupBox* g = gbDiferencialAliquota;
  Edt_AliquotaEstadoOrigem = Edita(this, g, "Edt_AliquotaEstadoOrigem", QStringLiteral("Alíquota Origem"), 8, 16, 70, 110);
  DBEdit37 = Edita(this, g, "DBEdit37", QStringLiteral("Aliq. ICMS Interno"), 128, 16, 70, 110);
  DBEdit45 = Edita(this, g, "DBEdit45", QStringLiteral("Diferencial Alíquota"), 248, 16, 70, 130);
  // Closed to typing because atualizarDiferencialAliquota calculates this rate from the internal
  // and the origin rate.
  DBEdit45->SetEnabled(false);
  DBEdit45->SetColor(clMenu);
  DBEditbasedif = Edita(this, g, "DBEditbasedif", QStringLiteral("Base Cálculo"), 388, 16, 100);
  chkliberadifaliq = Caixa(this, g, "chkliberadifaliq", QString(), 492, 34, 17);
  chkliberadifaliq->SetHint(QStringLiteral("Alterar o valor da base de cálculo diferencial aliquota"));
  chkliberadifaliq->SetShowHint(true);
  Edt_ValorDiferencialAliquota =
      Edita(this, g, "Edt_ValorDiferencialAliquota", QStringLiteral("Valor Dif. Alíquota"), 524, 16, 100, 130);
  // A result as well: calcularDiferencialAliquota writes it together with the base.
  Edt_ValorDiferencialAliquota->SetEnabled(false);
  Edt_ValorDiferencialAliquota->SetColor(clMenu);
  cbxDifAliquota = Caixa(this, g, "cbxDifAliquota", QStringLiteral("DIF(+)"), 660, 34, 70);

  gbDifalPartilha = Cria<TGroupBox>(this, tsDIFAL, "gbDifalPartilha", 4, 4, 864, 150);
  gbDifalPartilha->SetCaption(QStringLiteral("DIFAL"));
  // Holds a pointer to the form's member, not the edit itself, so the loops below can both create
  // each control and store it in its own member.
  struct Campo {
    TDBEdit* TF::* edit;
    const char* nome;
    const char* rotulo;
  };
  const Campo linha1[] = {
      {&TF::edtDifaBaseCalcUFTermino, "edtDifaBaseCalcUFTermino", "Base Calc. UF Término"},
      {&TF::edtDifaAliquotaUFDestino, "edtDifaAliquotaUFDestino", "Alíquota UF Término"},
      {&TF::edtAliquotaReducaoUfDest, "edtAliquotaReducaoUfDest", "Alíq. Redução UF Término"},
      {&TF::edtDifaPercentualPartilha, "edtDifaPercentualPartilha", "Percentual Partilha"},
      {&TF::edtDifaAliquotaInterEstadual, "edtDifaAliquotaInterEstadual", "Alíquota InterEstadual"}};
  const Campo linha2[] = {
      {&TF::edtDifaValorICMSInicio, "edtDifaValorICMSInicio", "Valor ICMS Início"},
      {&TF::edtDifaValorICMSDestino, "edtDifaValorICMSDestino", "Valor ICMS Término"},
      {&TF::edtDifaPercentualPobreza, "edtDifaPercentualPobreza", "% Combate Pobreza"},
      {&TF::edtDifaValorCombatePobreza, "edtDifaValorCombatePobreza", "Valor Combate Pobreza"}};
  // The bounds are written out, so they have to change with the tables. A step of 168 puts the
  // five edits at 8, 176, 344, 512 and 680.
  for (int i = 0; i < 5; ++i)
    this->*linha1[i].edit = Edita(this, gbDifalPartilha, linha1[i].nome, QString::fromUtf8(linha1[i].rotulo),
                                  8 + i * 168, 18, 110, 160);
  for (int i = 0; i < 4; ++i)
    this->*linha2[i].edit = Edita(this, gbDifalPartilha, linha2[i].nome, QString::fromUtf8(linha2[i].rotulo),
                                  8 + i * 168, 64, 110, 160);
  // The second row has only four edits, which leaves the fifth column, at 680, for the button.
  btnCalculoDifal = Cria<TButton>(this, gbDifalPartilha, "btnCalculoDifal", 8 + 4 * 168, 78, 90, 25);
  btnCalculoDifal->SetCaption(QStringLiteral("Calcular"));

  Edt_AliquotaEstadoOrigem->OnEnter = [this](TObject* s) { Edt_AliquotaEstadoOrigemEnter(s); };
  Edt_AliquotaEstadoOrigem->OnExit = [this](TObject* s) { Edt_AliquotaEstadoOrigemExit(s); };
  DBEditbasedif->OnExit = [this](TObject* s) { DBEditbasedifExit(s); };
  chkliberadifaliq->OnClick = [this](TObject* s) { chkliberadifaliqClick(s); };
  cbxDifAliquota->OnClick = [this](TObject* s) { cbxDifAliquotaClick(s); };
  btnCalculoDifal->OnClick = [this](TObject* s) { btnCalculoDifalClick(s); };
  edtDifaValorCombatePobreza->OnExit = [this](TObject* s) { edtDifaValorCombatePobrezaExit(s); };
  tsDIFAL->OnShow = [this](TObject* s) { tbDifalShow(s); };
}

// Needs the controls of CriaPaginaDifal and also AbaReforma to exist, since the same data source
// is passed on to that page and to the social security fields.
void TF::LigaDifalEPrevidencia(TDataSource* itens) {
  Liga(itens, {{Edt_AliquotaEstadoOrigem, "ALIQUOTA_ESTADO_ORIGEM"}, {DBEditbasedif, "BASE_DIFERENCIAL_ALIQUOTA"},
               {chkliberadifaliq, "LIBERA_BASE_DIF_ALIQUOTA"}, {Edt_ValorDiferencialAliquota, "VALOR_DIFERENCIAL_ALIQUOTA"},
               {cbxDifAliquota, "CREDITA_DIFERENCIAL_ALIQUOTA"}, {edtDifaBaseCalcUFTermino, "DIFAL_BASE_ICMS_DESTINO"},
               {edtDifaAliquotaUFDestino, "DIFAL_ALIQUOTA_ICMS_DESTINO"},
               {edtAliquotaReducaoUfDest, "DIFAL_ALIQUOTA_REDUCAO_DESTINO"},
               {edtDifaPercentualPartilha, "DIFAL_PERCENTUAL_PARTILHA"},
               {edtDifaAliquotaInterEstadual, "DIFAL_ALIQUOTA_INTERESTADUAL"},
               {edtDifaValorICMSInicio, "DIFAL_VALOR_ICMS_INICIO"}, {edtDifaValorICMSDestino, "DIFAL_VALOR_ICMS_DESTINO"},
               {edtDifaPercentualPobreza, "DIFAL_PERCENTUAL_POBREZA"},
               {edtDifaValorCombatePobreza, "DIFAL_VALOR_COMBATE_POBREZA"}});
  AbaReforma->LigaDados(itens);
  LigaPrevidencia(itens);
}

// ---------------------------------------------------------------- rate difference, base and value

void TF::atualizarDiferencialAliquota() {
  // The result is stored in the row, where calcularDiferencialAliquota reads it. After a change of
  // either rate this has to run first, or the value is calculated with the old difference.
  if (!EmEdicao()) return;
  Escreve(MainTable, "DIFERENCIAL_ALIQUOTA",
          DiferencialAliquota(Numero("ALIQUOTA_ICMS_INTERNO"), Numero("ALIQUOTA_ESTADO_ORIGEM")));
}

void TF::calcularDiferencialAliquota() {
  if (!MainTable || !MainTable->Active()) return;
  const QString forma = Forma(*this);
  // Stored before the test below, so the row has its form even when no amount is calculated.
  Escreve(MainTable, "FORMA_CALCULO_DIFAL", forma);
  // Goods without value and single-phase taxation leave the earlier base and value in the row.
  if (Numero("VALOR_MERCADORIA") <= 0 || V_TributacaoMonofasica) return;
  double valor = 0, base = 0;
  // valor and base are filled by the call. The state of the release box and the base now in the
  // row go in as well, so that a base typed by the user can be taken into account.
  CalculaDifal(forma, valor, base, Numero("BASE_CALCULO_ICMS"), Numero("DIFERENCIAL_ALIQUOTA"),
               Numero("ALIQUOTA_ESTADO_ORIGEM"), Numero("ALIQUOTA_ICMS_INTERNO"), chkliberadifaliq->Checked() ? 1 : 0,
               Numero("BASE_DIFERENCIAL_ALIQUOTA"));
  Escreve(MainTable, "VALOR_DIFERENCIAL_ALIQUOTA", valor);
  Escreve(MainTable, "BASE_DIFERENCIAL_ALIQUOTA", base);
}

// The unit cost works the DIFAL value out again before it adds it.
void TF::CalculaDifalItem() { calcularDiferencialAliquota(); }

// ---------------------------------------------------------------- destination share

void TF::calcularDifalPartilha() {
  // With SOLICITAR_BOLETIM_OCORRENCIA at 1 the form stored in the row is used as it stands,
  // otherwise it is worked out again.
  QString forma = Inteiro(ValorNota("SOLICITAR_BOLETIM_OCORRENCIA")) == 1 ? Texto(MainTable, "FORMA_CALCULO_DIFAL")
                                                                          : QString();
  struct AoFim {
    TF& f;
    QString& forma;
    ~AoFim() { Escreve(f.MainTable, "FORMA_CALCULO_DIFAL", forma); }
  };
  if (Inteiro(ValorNota("SOLICITAR_BOLETIM_OCORRENCIA")) != 1) forma = Forma(*this);
  // Created only once the form is known, so a failure in Forma writes nothing. From here on every
  // way out, the early returns included, stores the form.
  AoFim aoFim{*this, forma};

  // Both defaults are written before the values are read below. A share of 0 becomes 100, while a
  // negative one is left and ends in the test that sets the results to zero.
  if (Numero("DIFAL_PERCENTUAL_PARTILHA") == 0) Escreve(MainTable, "DIFAL_PERCENTUAL_PARTILHA", 100);
  if (Numero("DIFAL_PERCENTUAL_POBREZA") <= 0) Escreve(MainTable, "DIFAL_PERCENTUAL_POBREZA", 0);
  const double BC = Numero("BASE_CALCULO_ICMS"), aD = Numero("DIFAL_ALIQUOTA_ICMS_DESTINO"),
               aI = Numero("DIFAL_ALIQUOTA_INTERESTADUAL"), red = Numero("DIFAL_ALIQUOTA_REDUCAO_DESTINO"),
               pP = Numero("DIFAL_PERCENTUAL_PARTILHA"), pF = Numero("DIFAL_PERCENTUAL_POBREZA");
  // Without both rates there is no difference to share, so amounts from an earlier calculation are
  // cleared. Goods without value, tested next, leave them as they are.
  if (aD <= 0 || aI <= 0 || pP <= 0) {
    for (const char* c : {"DIFAL_VALOR_ICMS_INICIO", "DIFAL_VALOR_ICMS_DESTINO", "DIFAL_VALOR_COMBATE_POBREZA"})
      Escreve(MainTable, c, 0);
    return;
  }
  if (Numero("VALOR_MERCADORIA") <= 0) return;
  const double d = DiferencialAliquota(aD, aI);
  const double B0 = CalculaBaseDifAliquota(forma, BC, d, aI, aD, 0, 0);
  const double V0 = CalculaValorDifAliquota(forma, BC, d, aI, aD, B0);
  // The interstate ICMS, which is taken off the destination tax below. A base of 1000 at 12 %
  // gives 120.
  const double I = RT2(BC * aI / 100);
  if (forma == QLatin1String("U")) {
    Escreve(MainTable, "DIFAL_BASE_ICMS_DESTINO", B0);
    double q = V0;
    if (red > 0) {
      const double r = Redonda(2, B0 - B0 * red / 100);
      q = RT2(aD / 100 * r) - I;
    }
    // With q at 42 and a share of 80, the destination gets 33.60 and the origin 8.40. In this form
    // the poverty fund is calculated on top and not taken out of q.
    Escreve(MainTable, "DIFAL_VALOR_ICMS_DESTINO", RT2(pP / 100 * q));
    Escreve(MainTable, "DIFAL_VALOR_ICMS_INICIO", RT2((100 - pP) / 100 * q));
    Escreve(MainTable, "DIFAL_VALOR_COMBATE_POBREZA", pF <= 0 ? 0 : RT2(pF / 100 * Numero("DIFAL_BASE_ICMS_DESTINO")));
    return;
  }
  double q = V0;
  if (red <= 0 && pF <= 0) {
    Escreve(MainTable, "DIFAL_BASE_ICMS_DESTINO", B0);
  } else {
    // Takes the interstate tax out of the base and grosses the rest up by the destination rate
    // plus the fund. With a base of 1000, rates of 12 and 18 and a fund of 2, r is 880, t is 0.20
    // and g is 1100, so q is 220 - 120 = 100.
    double r = RedondaValores(2, BC - I);
    if (red > 0) r = RedondaValores(2, r - red * r / 100);
    double t = (aD + pF) / 100;
    // The divisor 1 - t must stay above zero. A rate of 99 with a fund of 2 would give 1.01, so
    // the rate alone, 0.99, is used.
    if (t >= 1 && aD < 100) t = aD / 100;
    const double g = RedondaValores(2, r / (1 - t));
    Escreve(MainTable, "DIFAL_BASE_ICMS_DESTINO", g);
    q = RedondaValores(2, g * t) - I;
  }
  // The fund is taken on the item's ICMS base, not on the grossed-up one. In the example it is 20,
  // which leaves 80 to be shared.
  const double pobreza = pF <= 0 ? 0 : RedondaValores(2, pF / 100 * BC);
  Escreve(MainTable, "DIFAL_VALOR_COMBATE_POBREZA", pobreza);
  const double destino = RedondaValores(2, (q - pobreza) * pP / 100);
  Escreve(MainTable, "DIFAL_VALOR_ICMS_DESTINO", destino);
  // The origin gets the remainder and not a rounded share of its own, so both parts add up to q
  // less the fund without losing a cent.
  Escreve(MainTable, "DIFAL_VALOR_ICMS_INICIO", RedondaValores(2, q - pobreza - destino));
}

// The page for purchases from another state or abroad only.
void TF::configurarAbaDifal() {
  const QString cfop = Texto(MainTable, "CODIGO_NATUREZA_OPERACAO").trimmed();
  // CFOP 2102 shows the page and 1102 hides it. The test for empty is needed because contains() is
  // true for an empty text. DBEdit22Exit calls this on every way out, so it has to cope with any
  // CFOP, refused ones included.
  const bool mostra = !cfop.isEmpty() && QStringLiteral("2,3").contains(cfop.left(1));
  tbDifal->SetEnabled(mostra);
  MostraPagina(tbDifal, mostra);
}

// ---------------------------------------------------------------- handlers

void TF::Edt_AliquotaEstadoOrigemEnter(TObject*) { aliq_estado_origem_old = Numero("ALIQUOTA_ESTADO_ORIGEM"); }

// Passing through the edit without changing the rate calculates nothing, as the value is compared
// with the one remembered on entry. After a change the difference is renewed before the DIFAL that
// depends on it.
void TF::Edt_AliquotaEstadoOrigemExit(TObject*) {
  aliq_estado_origem_new = Numero("ALIQUOTA_ESTADO_ORIGEM");
  if (aliq_estado_origem_new == aliq_estado_origem_old) return;
  atualizarDiferencialAliquota();
  atualizarDifal();
}

// Unlike the origin rate there is no comparison with an old value, so each exit calculates again.
void TF::DBEditbasedifExit(TObject*) {
  atualizarDiferencialAliquota();
  atualizarDifal();
}

void TF::chkliberadifaliqClick(TObject*) {
  if (!EmEdicao()) return;
  // The row gets the flag first, as the steps below can return the base to calculation.
  Escreve(MainTable, "LIBERA_BASE_DIF_ALIQUOTA", chkliberadifaliq->Checked() ? 1 : 0);
  if (chkliberadifaliq->Checked() && DBEditbasedif->CanFocus()) {
    DBEditbasedif->SetReadOnly(false);
  } else if (DBEditbasedif->CanFocus()) {
    // Unticking gives up the typed base: the box is already clear, so the calculation gets 0 as
    // its release flag and puts its own base in the row before the edit is locked.
    calcularDiferencialAliquota();
    DBEditbasedif->SetReadOnly(true);
  }
  DBEditbasedif->SetColor(clBtnFace);
  HabilitaCampoLiberado(*DBEditbasedif, chkliberadifaliq);
}

void TF::cbxDifAliquotaClick(TObject*) {
  // The state of the item query in the detail form decides when that form exists, and MainTable
  // only stands in without it. A click that comes while the items are not being edited is ignored.
  TDataSet* itens = F_NotasEntradaDetalhe ? static_cast<TDataSet*>(F_NotasEntradaDetalhe->Q_Item_Entrada) : MainTable;
  if (!abas::EmEdicao(itens)) return;
  Escreve(MainTable, "CREDITA_DIFERENCIAL_ALIQUOTA", cbxDifAliquota->Checked() ? 1 : 0);
  // The flag has to be in the row before this call, because the unit cost depends on whether the
  // difference is credited.
  Valor_Unitario(cbxDifAliquota);
}

void TF::btnCalculoDifalClick(TObject*) {
  // The question protects amounts already on the page, so it is skipped when none of the three is
  // positive.
  const bool semValores = Numero("DIFAL_VALOR_ICMS_INICIO") <= 0 && Numero("DIFAL_VALOR_ICMS_DESTINO") <= 0 &&
                          Numero("DIFAL_VALOR_COMBATE_POBREZA") <= 0;
  // A destination rate of 100 % or more leaves nothing to gross the base up by.
  if (Numero("DIFAL_ALIQUOTA_ICMS_DESTINO") >= 100) {
    MessageDlg(QStringLiteral("A alíquota da UF de término deve ser menor que 100%!"), mtWarning, mbOK);
    Foca(edtDifaAliquotaUFDestino);
    return;
  }
  if (semValores ||
      Application->MessageBox(QStringLiteral("Deseja recalcular o DIFAL? Os valores da aba DIFAL serão atualizados."),
                              QString(), MB_ICONQUESTION | MB_YESNO) == IDYES) {
    // The calculation writes to the row, which therefore has to be in edit mode.
    if (!EmEdicao()) MainTable->Edit();
    calcularDifalPartilha();
  }
  // Runs after a "no" to the question as well. Only the refused destination rate above leaves
  // before it.
  LiminarPisCofins(*this);
}

void TF::tbDifalShow(TObject*) { Foca(edtDifaBaseCalcUFTermino); }

// A fund amount typed by hand does not pass through the button, so the PIS/COFINS bases are
// renewed when the edit is left.
void TF::edtDifaValorCombatePobrezaExit(TObject*) { LiminarPisCofins(*this); }
