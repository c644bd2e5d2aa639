// The page configuration: which sub-page, panels, captions and options a bank page shows for the
// row's modality, then the favoured party, drawer and payer of a new row. The form is reused for
// every row, so what a bank's section does not set keeps what an earlier run left.
#include "module/payables/U_Titulo_Pagar.h"
#include "module/payment_modalities/U_Titulo_Pagar_Detalhe_Modalidade_p.h"
#include "module/payment_modalities/U_Titulo_Pagar_Modalidade_Regras.h"

using namespace modalidade;

namespace {

// Exact text comparison, so leading zeros count: "01" does not match "1", and an empty code
// matches none of the lists used here.
bool Em(const QString& codigo, std::initializer_list<const char*> codigos) {
  for (const char* c : codigos)
    if (codigo == QLatin1String(c)) return true;
  return false;
}

// Visible tribute panels by code; `referencia` 1 enabled, 0 disabled, -1 untouched; an empty
// caption leaves it untouched.
struct TTributo {
  // Up to three modality codes share one row. Places left out in the tables are null, which the
  // second overload of Em skips.
  const char* codigos[3];
  // Each flag shows or hides one panel, in this order: exercise date, instalment, revenue code,
  // other entities, registration, active debt and service type. The table rows rely on that order.
  bool exercicio, parcela, receita, outras, inscricao, divida, servico;
  const char* legenda;
  int referencia;
};

// No row here shows the service type, and all leave the reference at -1, because ConfiguraBrasil
// has no reference control to switch.
const TTributo kTributosBB[] = {
    {{"16"}, true, false, false, true, false, false, false, "Exercício (DDMMAAAA)", -1},
    {{"17"}, true, false, false, true, false, false, false, "Exercício (MMAAAA)", -1},
    {{"18"}, true, false, true, true, false, false, false, "Exercício (MMAAAA)", -1},
    {{"21"}, true, false, false, false, true, false, false, "Exercício (MMAAAA) / N° Parcela", -1},
    {{"22", "23", "24"}, true, true, false, true, true, true, false, "Exercício (MMAAAA)", -1},
};

// Since -1 leaves the reference as it was, a modality 18 shown after a 17 still has it disabled,
// and after a 16 still has it enabled.
const TTributo kTributosSantander[] = {
    {{"16"}, true, false, false, true, false, false, true, "Exercício (\"DDMMAAAA\")", 1},
    {{"17"}, true, false, false, true, false, false, true, "Exercício (\"MMAAAA\")", 0},
    {{"18"}, true, false, true, true, false, false, true, "Exercício (\"DDMMAAAA\")", -1},
    {{"22", "23", "24"}, true, true, false, false, true, true, true, "Exercício (\"MMAAAA\")", -1},
};

// Code 19 shows the service type alone. Its caption is empty, so the exercise label keeps its
// earlier text, which does not matter while that panel is hidden.
const TTributo kTributosReal[] = {
    {{"16"}, true, false, false, true, false, false, true, "Exercício (\"DDMMAAAA\")", 1},
    {{"17"}, true, false, false, true, false, false, true, "Exercício (\"MMAAAA\")", 0},
    {{"18"}, true, false, true, true, false, false, true, "Exercício (\"DDMMAAAA\")", -1},
    {{"19"}, false, false, false, false, false, false, true, "", -1},
    {{"22", "23", "24"}, true, true, false, false, true, true, true, "Exercício (\"MMAAAA\")", -1},
};

// Chosen when the list is the fixed array of a table row. The null test comes first because rows
// with one code leave the other two places null.
bool Em(const QString& codigo, const char* const (&codigos)[3]) {
  for (const char* c : codigos)
    if (c && codigo == QLatin1String(c)) return true;
  return false;
}

}  // namespace

// Runs the section of the row's bank, then the steps common to all banks. It can be called
// repeatedly, on opening and again from the FGTS box, and each run decides afresh from the row's
// current fields.
void TF_Titulo_Pagar_Detalhe_Modalidade::ConfiguraPaginaModalidade() {
  // It writes into the row, which the form opens in insert or edit; a data control shown again
  // while the form configures itself (the FGTS box) does not start another run.
  if (!MainTable || (MainTable->State() != dsInsert && MainTable->State() != dsEdit) || configurando_) return;
  configurando_ = true;
  // Clears the flag on every way out, an exception included; otherwise one failed run would block
  // all later ones. The object needs its name so that it lives until the end of the method.
  struct Fim {
    bool& b;
    ~Fim() { b = false; }
  } fim{configurando_};
  // Common starting point, set before the bank's section so that the section can show these again,
  // as ConfiguraSantander does with the observation panel.
  Sub("TabPix")->SetTabVisible(false);
  Vis("pnlObservacao", false);
  const int banco = int(Numero("CODIGO_BANCO_MODALIDADE"));
  // Matters for bank 237 only: with the CNAB 240 layout it shares a routine with Itaú, and with
  // any other layout it uses the older Bradesco page.
  const bool cnab240 = leiaute_pagfor == QLatin1String("CNAB 240");
  switch (banco) {
    case 1: ConfiguraBrasil(); break;
    case 33: ConfiguraSantander(); break;
    case 356: ConfiguraReal(); break;
    case 409: ConfiguraUnibanco(); break;
    case 237:
      if (cnab240)
        ConfiguraItauBradesco(false);
      else
        ConfiguraBradesco();
      break;
    case 341: ConfiguraItauBradesco(true); break;
    case 745: ConfiguraCitibank(); break;
    // The five database-listed pages: their own page routines, then the adjustment of a new row.
    case 41: ConfiguraPaginaBanrisul(); AjustaCamposBanrisul(); break;
    case 422: ConfiguraPaginaSafra(); AjustaCamposSafra(); break;
    case 637: ConfiguraPaginaSofisa(); AjustaCamposSofisa(); break;
    case 756: ConfiguraPaginaSicoob(); AjustaCamposSicoob(); break;
    case 748: ConfiguraPaginaSicredi(); AjustaCamposSicredi(); break;
    default: break;  // HSBC's sub-pages are the opening's
  }
  AplicaLayoutContasTributos();
  // Has to be last: it empties names and documents whose controls are hidden, and that is known
  // only after the bank's section has set the visibility.
  AplicaFavorecido();
}

// The modality picks the sub-page first, and the lines after the chain then set single controls
// for every code. A code found in none of the branches leaves the sub-pages as they were.
void TF_Titulo_Pagar_Detalhe_Modalidade::ConfiguraBrasil() {
  const QString c = Codigo();
  const auto todas = {"TabCreditoCCBB", "TabDupBancariaBB", "TabTributoBB"};
  const auto painel = [&](bool f, bool d) {
    Vis("pnlFavorecidoBB", f);
    Vis("pnlDadosFavorecidoBB", d);
  };
  // A null argument hides all seven panels and leaves the caption alone, which is what a plain
  // bar-code payment needs; a table row shows only the panels it marks.
  const auto tributos = [&](const TTributo* t) {
    const bool n = t == nullptr;
    Vis("pnlDataExercicioBB", !n && t->exercicio);
    Vis("pnlParcelaTributoBB", !n && t->parcela);
    Vis("pnlReceitaTributoBB", !n && t->receita);
    Vis("pnlValorOutrasEntidadesBB", !n && t->outras);
    Vis("pnlIeTributoBB", !n && t->inscricao);
    Vis("pnlDividaAtivaTributoBB", !n && t->divida);
    Vis("pnlTipoServicoTributoBB", !n && t->servico);
    if (!n) Legenda("lblExercicioBB", QString::fromUtf8(t->legenda));
  };
  const bool fgts = Numero("PAGAMENTO_FGTS") == 1;
  if (Em(c, {"01", "02", "03", "04", "05", "10"})) {
    MostraSub("TabCreditoCCBB", todas);
    painel(true, true);
  } else if (Em(c, {"30", "31"})) {
    MostraSub("TabDupBancariaBB", todas);
    painel(true, true);
    MontaGridCamposBoleto();
  } else if (c == QLatin1String("11")) {
    MostraSub("TabDupBancariaBB", todas);
    // Must follow MostraSub, which selects the slip page among the three. With the FGTS flag set,
    // the tribute page is then offered beside it, reduced to its FGTS panel.
    Sub("TabTributoBB")->SetTabVisible(fgts);
    painel(true, false);
    Vis("pnlFGTSBB", fgts);
    tributos(nullptr);
    // 98 is the "Pagamentos Diversos" option of the slip page's service group. With the flag set,
    // the purpose already in the row is kept.
    if (!fgts) Escreve("FINALIDADE_DOC", QStringLiteral("98"));
    MontaGridCamposBoleto();
  } else if (Em(c, {"16", "17", "18", "21", "22", "23", "24"})) {
    MostraSub("TabTributoBB", todas);
    painel(false, false);
    Vis("pnlFGTSBB", false);
    for (const TTributo& t : kTributosBB)
      if (Em(c, t.codigos)) tributos(&t);
  }
  Hab("dbeCodBancoForn", c != QLatin1String("10"));
  // Modalities 02 and 10 use no supplier account, so all four agency and account edits are closed;
  // the bank code above is closed for 10 only.
  for (const char* e : {"dbAgFornBB", "dbDigAgFornBB", "dbCcFornBB", "dbDigCcFornBB"}) Hab(e, !Em(c, {"02", "10"}));
  // Position 0 is "Pagamento Fornecedor", which a modality 05 may not choose.
  HabOpcao("rgTipoServicoBB", 0, c != QLatin1String("05"));
  Hab("rgTipoServicoDupBB", !Em(c, {"30", "31"}));
  Vis("pnlTipoServPagBB", c != QLatin1String("04"));
  Vis("ckPagFGTSBB", c == QLatin1String("11"));
}

void TF_Titulo_Pagar_Detalhe_Modalidade::ConfiguraSantander() {
  const QString c = Codigo();
  const QString texto = Ctl<TDBComboBox>("dbFormaLancamentoSantander")->Text();
  // The combo's text is preferred, and the row's description stands in while the combo is still
  // empty. The result becomes the caption of the chosen sub-page.
  const QString l = texto.isEmpty() ? Campo("DESCRICAO_MODALIDADE")->AsString() : texto;
  const QString tributo = QStringLiteral("Tributos e Impostos SEM código de barras - ") + l;
  const auto todas = {"TabCreditoCCSantander", "TabDupBancariaSantander", "TabTributoSantander", "TabIpvaSantander",
                      "TabContasTributosComCodigoBarrasSantander"};
  PageControl1->SetActivePage(Ctl<TTabSheet>("TabSantander"));
  // Selects the sub-page, captions it with the modality and shows or hides both favoured-party
  // panels together. The tribute and IPVA branches pass false, the others true.
  const auto mostra = [&](const char* sub, const QString& legenda, bool favorecido) {
    MostraSub(sub, todas);
    Sub(sub)->SetCaption(legenda);
    Vis("pnlFavorecidoSantander", favorecido);
    Vis("pnlDadosFavorecidoSantander", favorecido);
  };
  // All credit modalities share one sub-page. Only 03 asks for the account kind and the clearing
  // house, while the service type is shown for each of them.
  const auto credito = [&](bool conta, bool camara) {
    mostra("TabCreditoCCSantander", l, true);
    Vis("pnlTipoContaSantander", conta);
    Vis("pnlCamaraCompensacaoSantander", camara);
    Vis("pnlTipoServicoSantander", true);
  };
  bool observacao = false;
  if (Em(c, {"01", "05", "10"})) {
    credito(false, false);
    Vis("pnlFGTSSantander", false);
    observacao = true;
  } else if (c == QLatin1String("03")) {
    credito(true, true);
    Vis("pnlFGTSSantander", false);
    observacao = true;
  } else if (c == QLatin1String("20")) {
    credito(false, false);
    observacao = true;
  } else if (c == QLatin1String("35")) {
    credito(false, false);
  } else if (c == QLatin1String("11")) {
    mostra("TabContasTributosComCodigoBarrasSantander", l, true);
    ConfiguraLayoutContasTributos(QStringLiteral("B"));
    // Written without looking at the FGTS flag, unlike in the Banco do Brasil and Real sections.
    Escreve("FINALIDADE_DOC", QStringLiteral("98"));
    MontaGridCamposBoleto();
  } else if (Em(c, {"30", "31"})) {
    mostra("TabDupBancariaSantander", l, true);
    MontaGridCamposBoleto();
  } else if (Em(c, {"16", "17", "18", "22", "23", "24"})) {
    mostra("TabTributoSantander", tributo, false);
    Vis("pnlFGTSSantander", false);
    for (const TTributo& t : kTributosSantander)
      if (Em(c, t.codigos)) {
        Vis("pnlDataExercicioSantander", t.exercicio);
        Vis("pnlParcelaTributoSantander", t.parcela);
        Vis("pnlReceitaTributoSantander", t.receita);
        Vis("pnlValorOutrasEntidadesSantander", t.outras);
        Vis("pnlIeTributoSantander", t.inscricao);
        Vis("pnlDividaAtivaTributoSantander", t.divida);
        Vis("pnlTipoServicoTributoSantander", t.servico);
        Legenda("lblExercicioSantander", QString::fromUtf8(t.legenda));
        // Label and edit are switched together, and -1 skips both.
        if (t.referencia >= 0) {
          Hab("lblReferenciaTributoSantander", t.referencia == 1);
          Hab("dbeReferenciaTributoSantander", t.referencia == 1);
        }
      }
  } else if (Em(c, {"25", "26", "27"})) {
    mostra("TabIpvaSantander", tributo, false);
  }
  TQuery* titulo = F_Titulo_Pagar ? F_Titulo_Pagar->Q_TituloPagar : nullptr;
  // A missing title query counts as having no favoured party, just like code 0. When the title
  // names one, AplicaFavorecido copies its bank into a new row, so the bank edit and its search
  // are closed here to keep that bank.
  const bool semFavorecido = !titulo || titulo->FieldByName(QStringLiteral("CODIGO_FAVORECIDO"))->AsFloat() == 0;
  Hab("dbeCodBancoFornSantander", c != QLatin1String("01") && semFavorecido);
  Hab("psqBancoSantander1", c != QLatin1String("01") && semFavorecido);
  // Done once at the end, after the branches have decided: shown for 01, 03, 05, 10 and 20, hidden
  // for 35 and for all slip, bill and tax modalities.
  Vis("pnlObservacao", observacao);
}

void TF_Titulo_Pagar_Detalhe_Modalidade::ConfiguraReal() {
  const QString c = Codigo();
  const auto todas = {"TabCreditoCCReal", "TabDupBancariaReal", "TabTributoReal", "TabIpvaReal"};
  const auto painel = [&](bool f, bool d) {
    Vis("pnlFavorecidoReal", f);
    Vis("pnlDadosFavorecidoReal", d);
  };
  // Works as in the Banco do Brasil section, but also handles the reference and respects an empty
  // caption. A null row returns before either, since there is nothing to read from it.
  const auto tributos = [&](const TTributo* t) {
    const bool n = t == nullptr;
    Vis("pnlDataExercicio", !n && t->exercicio);
    Vis("pnlParcelaTributoReal", !n && t->parcela);
    Vis("pnlReceitaTributoReal", !n && t->receita);
    Vis("pnlValorOutrasEntidadesReal", !n && t->outras);
    Vis("pnlIeTributoReal", !n && t->inscricao);
    Vis("pnlDividaAtivaTributoReal", !n && t->divida);
    Vis("pnlTipoServicoTributoReal", !n && t->servico);
    if (n) return;
    if (*t->legenda) Legenda("lblExercicio", QString::fromUtf8(t->legenda));
    if (t->referencia >= 0) {
      Hab("lblReferenciaTributo", t->referencia == 1);
      Hab("dbeReferenciaTributo", t->referencia == 1);
    }
  };
  const bool fgts = Numero("PAGAMENTO_FGTS") == 1;
  if (Em(c, {"01", "02", "03", "10"})) {
    MostraSub("TabCreditoCCReal", todas);
    painel(true, true);
    Vis("pnlDataExercicio", false);
    Vis("pnlFGTSReal", false);
  } else if (Em(c, {"20", "41", "43"})) {
    // Same page and panels as the group above, except that the exercise and FGTS panels are left
    // untouched.
    MostraSub("TabCreditoCCReal", todas);
    painel(true, true);
  } else if (c == QLatin1String("11")) {
    MostraSub("TabDupBancariaReal", todas);
    Sub("TabTributoReal")->SetTabVisible(fgts);
    painel(true, false);
    Vis("pnlFGTSReal", fgts);
    tributos(nullptr);
    if (!fgts) Escreve("FINALIDADE_DOC", QStringLiteral("98"));
    MontaGridCamposBoleto();
  } else if (Em(c, {"30", "31"})) {
    MostraSub("TabDupBancariaReal", todas);
    painel(true, true);
    MontaGridCamposBoleto();
  } else if (Em(c, {"16", "17", "18", "19", "22", "23", "24"})) {
    MostraSub("TabTributoReal", todas);
    painel(false, false);
    Vis("pnlFGTSReal", false);
    for (const TTributo& t : kTributosReal)
      if (Em(c, t.codigos)) tributos(&t);
  } else if (Em(c, {"25", "26", "27"})) {
    MostraSub("TabIpvaReal", todas);
    painel(false, false);
  }
  // The IPVA instalment is hidden for 27 alone. As this runs for every code, moving on to another
  // modality brings the panel back.
  Vis("pnlParcelaIpvaReal", c != QLatin1String("27"));
  Hab("dbeCodBancoFornReal", c != QLatin1String("01"));
  Hab("psqBancoReal1", c != QLatin1String("01"));
  // For 02 and 10 only the account and its digit are closed here; the agency edits stay as they
  // are, unlike in the Banco do Brasil section.
  Hab("dbCcFornReal", !Em(c, {"02", "10"}));
  Hab("dbDigCcFornReal", !Em(c, {"02", "10"}));
  Hab("rgTipoServicoDupReal", !Em(c, {"30", "31"}));
  Vis("ckPagFGTSReal", c == QLatin1String("11"));
}

void TF_Titulo_Pagar_Detalhe_Modalidade::ConfiguraUnibanco() {
  const QString c = Codigo();
  const auto todas = {"TabCreditoCCUnb", "TabDupBancariaUnb", "TabTributoUnb"};
  const auto painel = [&](bool f, bool d) {
    Vis("pnlFavorecidoUnb", f);
    Vis("pnlDadosFavorecidoUnb", d);
  };
  // FGTS, exercise, instalment, revenue, other entities, registration, active debt, service
  // type, document type; caption; reference enabled.
  const struct {
    const char* codigo;
    // The order must match the panel names listed in the loop below, index by index. Index 3 is
    // the revenue panel, true for 05 only, and index 8 the document type, true for 07 only.
    bool v[9];
    const char* legenda;
    bool referencia;
  } kTributos[] = {
      {"05", {false, true, false, true, true, false, false, true, false}, "Exercício (AAAAMMDD)", false},
      {"06", {false, true, false, false, true, false, false, true, false}, "Exercício (AAAAMMDD)", true},
      {"07", {false, true, false, false, true, false, false, true, true}, "Exercício (AAAAMM)", true},
  };
  if (Em(c, {"01", "02", "03", "04"})) {
    MostraSub("TabCreditoCCUnb", todas);
    painel(true, true);
  } else if (Em(c, {"30", "31"})) {
    MostraSub("TabDupBancariaUnb", todas);
    painel(true, true);
    MontaGridCamposBoleto();
  } else if (Em(c, {"05", "06", "07"})) {
    MostraSub("TabTributoUnb", todas);
    painel(true, false);
    for (const auto& t : kTributos)
      if (c == QLatin1String(t.codigo)) {
        const char* paineis[] = {"pnlFGTSUnb",           "pnlDataExercicioUnb", "pnlParcelaTributoUnb",
                                 "pnlReceitaTributoUnb", "pnlValorOutrasEntidadesUnb", "pnlIeTributoUnb",
                                 "pnlDividaAtivaTributoUnb", "pnlTipoServicoTributoUnb", "pnlTipoDocumentoTribUnb"};
        for (int i = 0; i < 9; ++i) Vis(paineis[i], t.v[i]);
        Legenda("lblExercicioUnb", QString::fromUtf8(t.legenda));
        Hab("lblReferenciaTributoUnb", t.referencia);
        Hab("dbeReferenciaTributoUnb", t.referencia);
      }
  }
  // Repeated outside the table so that the revenue panel is also hidden for modalities that never
  // reach it, such as a credit or a slip.
  Vis("pnlReceitaTributoUnb", c == QLatin1String("05"));
  Vis("psqCodPagGPSUnb", c == QLatin1String("07"));
  // Position 2 is "TED Especial" in the group as it was built.
  HabOpcao("rgCamaraCompensacaoUnb", 2, c == QLatin1String("01"));
  for (int i = 0; i < 4; ++i) HabOpcao("rgTipoServicoUnb", i, Em(c, {"01", "02"}));
  // Positions 4 and 5 are the payment order and the administrative cheque. They open for 04, or
  // while no modality is chosen; the first four open for 01 and 02, so with 03 none of the six can
  // be picked.
  for (int i = 4; i < 6; ++i) HabOpcao("rgTipoServicoUnb", i, c == QLatin1String("04") || c.isEmpty());
}

void TF_Titulo_Pagar_Detalhe_Modalidade::ConfiguraBradesco() {
  const QString c = Codigo();
  TPageControl* pc = Ctl<TPageControl>("PageControl2");
  // Leaves one sub-page of the old Bradesco page visible and makes it active. A null caption keeps
  // the one the sheet already has.
  const auto so = [&](const char* sub, const char* legenda) {
    TabsSo("PageControl2", sub);
    pc->SetActivePage(Sub(sub));
    if (legenda) Sub(sub)->SetCaption(QString::fromUtf8(legenda));
  };
  if (c == QLatin1String("01")) {
    so("TabSheet_cc", "Crédito em Conta Corrente");
    // 05 is "Outros". It is written on insertion only, so editing an existing row keeps the
    // document type stored in it.
    if (Inserindo()) Escreve("TIPO_DOCUMENTO", QStringLiteral("05"));
    return;
  }
  // Any other code leaves the page exactly as it stands, including the visibility of the page
  // control itself.
  if (!Em(c, {"02", "03", "05", "07", "08", "30", "31"})) return;
  pc->SetVisible(true);
  if (c == QLatin1String("02")) so("TabSheet_ChequeOp", nullptr);
  else if (c == QLatin1String("03")) so("TabSheet_doc", "DOC - Documento de Ordem de Crédito");
  else if (c == QLatin1String("05")) so("TabSheet_cc", "Crédito em Conta Corrente Real Time");
  else if (c == QLatin1String("07")) {
    so("TabSheet_doc", "TED CIP");
    // C is the option for accounts of different holders, proposed on a new row only.
    if (Inserindo()) Escreve("CAMPO_LIVRE", QStringLiteral("C"));
  } else if (c == QLatin1String("08")) so("TabSheet_doc", "TED STR");
  else if (c == QLatin1String("30")) {
    so("TabDDA", "Rastreamento de Titulos (DDA)");
    TField* b = Campo("CODIGO_BANCO_FORNECEDOR");
    // The extra slip fields are asked for when the title belongs to another bank. An empty bank
    // counts as unknown and keeps them hidden.
    Vis("Panel14", !Vazio(b) && Numero("CODIGO_BANCO_FORNECEDOR") != 237);
  } else {
    // Only 31 gets here, as the other accepted codes have been handled above. The third-party slip
    // page is shown in place of these three, without changing the active page or its caption.
    for (const char* s : {"TabSheet_cc", "TabSheet_doc", "TabSheet_ChequeOp"}) Sub(s)->SetTabVisible(false);
    Sub("TabSheet_terceiro")->SetTabVisible(true);
  }
}

void TF_Titulo_Pagar_Detalhe_Modalidade::ConfiguraCitibank() {
  const QString c = Codigo();
  const auto todas = {"TabCreditoCCCtb", "TabDupBancariaCtb"};
  if (Em(c, {"071", "072", "073", "083"})) {
    MostraSub("TabCreditoCCCtb", todas);
  } else if (c == QLatin1String("081")) {
    MostraSub("TabDupBancariaCtb", todas);
    MontaGridCamposBoleto();
  }
  if (Em(c, {"071", "072", "073", "083", "081"})) {
    Vis("pnlFavorecidoCtb", true);
    Vis("pnlDadosFavorecidoCtb", true);
  }
  Vis("pnlFilialCCCtb", c == QLatin1String("073"));
  // The branch code may already be in the row when the page appears, so the exit handler is called
  // directly to show its name without waiting for the user to leave the edit.
  if (Sub("TabCreditoCCCtb")->TabVisible()) dbeFilialCitiBankExit();
}

// Fills the favoured party, drawer and payer from the title and the local company, then empties
// what the page hides. The order matters: the drawer copies the favoured party, so that one is
// filled first. Without an open title query nothing is written.
void TF_Titulo_Pagar_Detalhe_Modalidade::AplicaFavorecido() {
  TQuery* t = F_Titulo_Pagar ? F_Titulo_Pagar->Q_TituloPagar : nullptr;
  if (!t || !t->Active()) return;
  const auto titulo = [t](const char* c) { return t->FieldByName(QString::fromLatin1(c)); };
  // Separates the steps: the favoured party is filled, replaced and emptied on new rows only,
  // while a blank drawer or payer is also completed on a row being edited.
  const bool novo = Inserindo();
  // C1
  if (novo && Vazio(Campo("RAZAO_SOCIAL_FAVORECIDO")))
    Campo("RAZAO_SOCIAL_FAVORECIDO")->SetValue(titulo("RAZAO_SOCIAL_FORNECEDOR")->Value());
  // C2
  Q_EmpresaLocal->Close();
  // The query is closed first so that reopening it reads the company of the current title and not
  // that of the previous one.
  Q_EmpresaLocal->ParamByName(QStringLiteral("codigo_empresa")).SetValue(titulo("CODIGO_EMPRESA_LOCAL")->Value());
  Q_EmpresaLocal->Open();
  // Copied before a favoured supplier replaces the name further down. On a new blank row the
  // drawer is therefore the title's supplier, even when the favoured name ends up being another
  // party.
  if (Vazio(Campo("RAZAO_SOCIAL_SACADOR")))
    Campo("RAZAO_SOCIAL_SACADOR")->SetValue(Campo("RAZAO_SOCIAL_FAVORECIDO")->Value());
  // Name, person type and document are taken together, with the blank name as the only test. If no
  // company is found, the payer stays as it was.
  if (!Q_EmpresaLocal->IsEmpty() && Vazio(Campo("RAZAO_SOCIAL_PAGADOR"))) {
    Campo("RAZAO_SOCIAL_PAGADOR")->SetValue(Q_EmpresaLocal->FieldByName(QStringLiteral("RAZAO_SOCIAL"))->Value());
    Campo("TIPO_PESSOA_PAGADOR")->SetValue(Q_EmpresaLocal->FieldByName(QStringLiteral("TIPO_PESSOA"))->Value());
    Campo("CNPJ_CPF_PAGADOR")->SetValue(Q_EmpresaLocal->FieldByName(QStringLiteral("CGC"))->Value());
  }
  // C3
  if (novo && Vazio(Campo("CNPJ_CPF_FAVORECIDO"))) {
    // The person type goes with the document, since it tells which kind of document it is. That is
    // why the blank document alone decides for both.
    Campo("TIPO_PESSOA_FAVORECIDO")->SetValue(titulo("TIPO_PESSOA_FORNECEDOR")->Value());
    Campo("CNPJ_CPF_FAVORECIDO")->SetValue(titulo("CGC_FORNECEDOR")->Value());
  }
  // C4
  if (Vazio(Campo("CNPJ_CPF_SACADOR"))) {
    Campo("TIPO_PESSOA_SACADOR")->SetValue(Campo("TIPO_PESSOA_FAVORECIDO")->Value());
    Campo("CNPJ_CPF_SACADOR")->SetValue(Campo("CNPJ_CPF_FAVORECIDO")->Value());
  }
  // C5: a favoured supplier of the title, with its account, whatever the row holds
  if (novo && titulo("CODIGO_FAVORECIDO")->AsFloat() != 0) {
    // Target field of the row on the left, source field of the title on the right. These
    // overwrite, including what the supplier steps above have just filled in.
    const struct {
      const char* linha;
      const char* titulo;
    } kFavorecido[] = {{"TIPO_PESSOA_FAVORECIDO", "TIPO_PESSOA_FORNECEDOR"},
                       {"CNPJ_CPF_FAVORECIDO", "CGC_FAVORECIDO"},
                       {"CODIGO_BANCO_FORNECEDOR", "CODIGO_BANCO_FAVORECIDO_CCE"},
                       {"CODIGO_AGENCIA_FORNECEDOR", "AGENCIA_FAVORECIDO_CCE"},
                       {"CONTA_CORRENTE_FORNECEDOR", "CONTA_FAVORECIDO_CCE"},
                       {"DIGITO_AGENCIA_FORNECEDOR", "DIGITO_AGENCIA_CCE"},
                       {"DIGITO_CONTA_FORNECEDOR", "DIGITO_CONTA_FAVORECIDO_CCE"},
                       {"RAZAO_SOCIAL_FAVORECIDO", "RAZAO_FAVORECIDO"}};
    for (const auto& k : kFavorecido) {
      TField* de = titulo(k.titulo);
      // A missing document is written as empty text, while a null in any of the other fields is
      // copied as it is.
      if (qstrcmp(k.linha, "CNPJ_CPF_FAVORECIDO") == 0 && de->IsNull()) Campo(k.linha)->SetAsString(QString());
      else Campo(k.linha)->SetValue(de->Value());
    }
  }
  // C6 and C7: a hidden name or document control empties it on a new row
  if (!novo) return;
  const int i = PaginaDoBanco(Numero("CODIGO_BANCO_MODALIDADE"), leiaute_pagfor);
  if (i < 0) return;
  const TPaginaBanco& pb = PaginasBanco()[size_t(i)];
  // The bank table says how hiding is judged: N never empties, T looks at the bank page's tab, and
  // any other value looks at the given panel or control.
  if (pb.emptiedBy == 'N') return;
  const auto escondido = [&](const char* painel) {
    return pb.emptiedBy == 'T' ? !Ctl<TTabSheet>(pb.nome)->TabVisible() : !Ctl<TControl>(painel)->Visible();
  };
  // Uses the control that holds the name when the table gives one, otherwise the favoured-party
  // panel. A value the user cannot see would otherwise be saved along with the new row.
  if (!Campo("RAZAO_SOCIAL_FAVORECIDO")->IsNull() && escondido(pb.controleNome ? pb.controleNome : pb.favorecido))
    Campo("RAZAO_SOCIAL_FAVORECIDO")->SetAsString(QString());
  if (!Campo("CNPJ_CPF_FAVORECIDO")->IsNull() && escondido(pb.documento)) {
    Campo("TIPO_PESSOA_FAVORECIDO")->SetAsString(QString());
    Campo("CNPJ_CPF_FAVORECIDO")->SetAsString(QString());
  }
}

// Shows the name of the CitiBank branch for the code in the row. Besides serving as the edit's
// exit handler, it is called by ConfiguraCitibank. An empty code clears the label without a query.
void TF_Titulo_Pagar_Detalhe_Modalidade::dbeFilialCitiBankExit() {
  TLabel* rotulo = Ctl<TLabel>("lblFilialCitiBank");
  if (Vazio(Campo("CODIGO_FILIAL"))) {
    rotulo->SetCaption(QString());
    return;
  }
  TQuery q;
  q.SetDatabaseName(QStringLiteral("Data_Base"));
  q.SQL().SetText(QStringLiteral("select /*PRG #6018 */ * from (") + SQL_FilialCitiBank +
                  QStringLiteral(") where \"Código\" = :codigo_filial"));
  // The code travels as a parameter, and the outer select filters on the list's own "Código"
  // column, so the list query must keep that column name.
  q.ParamByName(QStringLiteral("codigo_filial")).SetAsString(Campo("CODIGO_FILIAL")->AsString());
  q.Open();
  // The second column of the list is the one displayed, so its order matters. A code that is not
  // found leaves the label empty.
  rotulo->SetCaption(q.IsEmpty() ? QString() : q.Fields()[1]->AsString());
}
