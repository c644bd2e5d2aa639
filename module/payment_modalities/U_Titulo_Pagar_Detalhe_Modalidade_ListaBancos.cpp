// The pages of the banks whose modality list comes from the database, and the Itaú and Bradesco
// CNAB 240 pages: the sub-page, panels, clearing house and options each modality code leads to.
#include "module/framework/U_HabilitaControles.h"
#include "module/payment_modalities/U_Titulo_Pagar_Detalhe_Modalidade_p.h"
#include "module/payment_modalities/U_Titulo_Pagar_Modalidade_Paginas.h"
#include "module/payment_modalities/U_Titulo_Pagar_Modalidade_Regras.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"

using namespace modalidade;

namespace {

// Turns a modality code into the state of the bank pages: which sub-page shows, which panels and
// edits are open and which clearing house applies. ConfiguraPaginaListada serves five banks from a
// table of page descriptions, while ConfiguraItauBradesco serves two banks from code lists held
// here and control names built with a suffix. The same controls serve one row after another, so
// both also undo much of what an earlier row left. The Banrisul click handlers then keep the PIX
// and account edits in step with the user's choices.
const char* const kContaBanrisul[] = {"edtBanrisulBancoFornecedor", "edtBanrisulAgenciaFornecedor",
                                     "edtBanrisulDigitoAgenciaFornecedor", "edtBanrisulContaCorrenteFornecedor",
                                     "edtBanrisulDigitoContaCorrenteFornecedor"};

// A null list matches nothing, so a bank without some kind of page just leaves that pointer empty
// in its description and the branch is passed over.
bool Na(const char* lista, const QString& codigo) { return lista && NoGrupo(QString::fromLatin1(lista), codigo); }

// Tribute panels of Itaú and Bradesco CNAB 240, by code.
struct TTributoCnab {
  // Each flag shows or hides one panel, and legenda is the caption of the exercise field. The rows
  // below are positional, so a new flag must be inserted at the same place in all of them.
  const char* codigo;
  bool exercicio, parcela, receita, outras, inscricao, divida, honorario, pagamento, servico, referencia;
  const char* legenda;
};
// Code "22", for example, shows exercise, parcel, state registration, active debt, fees and
// service type, hides the other four panels and asks for the exercise as MMAAAA.
const TTributoCnab kTributosCnab[] = {
    {"16", true, false, false, true, false, false, false, true, true, true, "Exercício (DDMMAAAA)"},
    {"17", true, false, false, true, false, false, false, false, true, false, "Exercício (MMAAAA)"},
    {"18", true, false, true, true, false, false, false, false, true, false, "Exercício (DDMMAAAA)"},
    {"22", true, true, false, false, true, true, true, false, true, false, "Exercício (MMAAAA)"},
};

}  // namespace

// Runs the edit's exit handler as if the user had just left it, so a value already in the row gets
// the same treatment as a typed one. An edit without a handler is passed over.
void TF_Titulo_Pagar_Detalhe_Modalidade::SaidaDe(const char* edit) {
  auto* e = Ctl<TDBEdit>(edit);
  if (e->OnExit) e->OnExit(e);
}

// The bank must have a description, since the result of PaginaListaBanco is dereferenced untested.
// The target sub-page is worked out first and the earlier ones are hidden; then the branch for the
// same code fills the page. The tests that choose alvo and the branches below must keep the same
// order, or the page kept and the page shown would differ.
void TF_Titulo_Pagar_Detalhe_Modalidade::ConfiguraPaginaListada(int banco) {
  const TPaginaListaBanco& p = *PaginaListaBanco(banco);
  const QString c = Codigo();
  TPageControl* pc = Ctl<TPageControl>(p.controle);
  // 1. No sub-page from an earlier row stays. The one about to be shown keeps its tab, so an
  // edit focused on it is not left (and its exit not run) by the reset.
  const char* alvo = Na(p.codigosCredito, c)                  ? p.credito
                     : Na(p.codigosTitulo, c)                 ? p.titulo
                     : p.contas && c == QLatin1String("11")   ? p.contas
                     : Na(p.codigosTributo, c)                ? p.tributo
                     : Na(p.codigosPix, c)                    ? p.pix
                                                              : nullptr;
  // With no matching code the whole page control is hidden, and none of the branches below runs.
  if (!alvo) pc->SetVisible(false);
  for (int i = 0; i < pc->PageCount(); ++i)
    if (!alvo || pc->Pages(i)->Name() != QLatin1String(alvo)) pc->Pages(i)->SetTabVisible(false);
  Vis(p.favorecido, true);
  // 2.
  if ((banco == 41 || banco == 422) && Inserindo()) Limpa({"CODIGO_COMPENSACAO", "TIPO_CHAVE"});
  // The tab is made visible before it is activated, and the page control before both, because a
  // previous code may have hidden it.
  const auto mostra = [&](const char* sub) {
    pc->SetVisible(true);
    TTabSheet* s = Sub(sub);
    s->SetTabVisible(true);
    pc->SetActivePage(s);
  };
  if (Na(p.codigosCredito, c)) {
    mostra(p.credito);
    if (banco == 422) {
      // Safra sets its own clearing group and returns, so the common handling below does not touch
      // it.
      ConfiguraCreditoSafra();
      return;
    }
    TDBRadioGroup* camara = Ctl<TDBRadioGroup>(p.camara);
    // An earlier code may have locked the group; it starts open and the bank's own case locks it
    // again where needed.
    camara->SetEnabled(true);
    if (Numero("CODIGO_BANCO_FORNECEDOR") > 0) SaidaDe(p.bancoCredito);
    if (banco == 41) {
      // Starts each row with PIX off and the account open; only code "45" turns PIX on again
      // further down.
      ConfiguraPixBanrisul(false);
    }
    const bool editando = MainTable->State() == dsEdit;
    // For codes in the fixed list the group is locked and, when an existing row is being edited,
    // the clearing house is written: "03" gives 700 and the other codes 018. For any other code
    // the field is emptied, leaving the choice to the user.
    const auto camaraFixa = [&](const char* fixos) {
      if (Na(fixos, c)) {
        camara->SetEnabled(false);
        if (editando) Escreve("CODIGO_COMPENSACAO", c == QLatin1String("03") ? QStringLiteral("700") : QStringLiteral("018"));
      } else {
        Limpa({"CODIGO_COMPENSACAO"});
      }
    };
    switch (banco) {
      // Code "45" gets a locked group, clearing house 009 and the PIX controls; "01" and "10"
      // leave the group open and write nothing.
      case 41:
        // Only DOC or TED by the user's choice; the other codes fix the clearing house.
        camara->SetEnabled(Na("01 10", c));
        if (Na("03 05", c)) Escreve("CODIGO_COMPENSACAO", QStringLiteral("700"));
        if (Na("41 43", c)) Escreve("CODIGO_COMPENSACAO", QStringLiteral("018"));
        if (c == QLatin1String("45")) {
          Escreve("CODIGO_COMPENSACAO", QStringLiteral("009"));
          ConfiguraPixBanrisul(true);
        }
        // Called by hand so that the account edits follow the key type of this row even when
        // nobody clicks the group.
        ckb_Banrisul_tipo_chave_pixClick();
        break;
      case 637: camaraFixa("03 41 43 44"); break;
      case 756: camaraFixa("03 41 43"); break;
      case 748: camaraFixa("03 41"); break;
    }
  } else if (Na(p.codigosTitulo, c)) {
    mostra(p.titulo);
    if (banco == 422) Sub(p.titulo)->SetCaption(QStringLiteral("Liquidação de cobrança"));
    MontaGridCamposBoleto();
    // An empty bank has nothing to process, so its exit handler is not run.
    if (!Ctl<TDBEdit>(p.bancoTitulo)->Text().trimmed().isEmpty()) SaidaDe(p.bancoTitulo);
    if (banco == 422)
      for (const auto& [grupo, opcao] : {std::pair{"rgSafraTipoDocumentoTT", 5}, {"rgSafraCodigoOcorrenciaTT", 0}}) {
        auto* g = Ctl<TDBRadioGroup>(grupo);
        // An index below zero means nothing is chosen; a choice already there is kept.
        if (g->ItemIndex() < 0) g->SetItemIndex(opcao);
      }
  } else if (p.contas && c == QLatin1String("11")) {
    mostra(p.contas);
    // The first item gives "B"; any other, including no choice at all, gives "L".
    ConfiguraLayoutContasTributos(Ctl<TDBRadioGroup>(p.layoutContas)->ItemIndex() == 0 ? QStringLiteral("B")
                                                                                        : QStringLiteral("L"));
  } else if (Na(p.codigosTributo, c)) {
    mostra(p.tributo);
    const bool referencia = c == QLatin1String("16");
    for (const char* r : p.referencia) Vis(r, referencia);
    Vis(p.favorecido, false);
    const bool dia = Na("16 18", c);
    Legenda(p.rotuloExercicio, dia ? QStringLiteral("Exercício (DDMMAAAA)") : QStringLiteral("Exercício (MMAAAA)"));
    // The length follows the caption: eight digits for DDMMAAAA with codes "16" and "18", six for
    // MMAAAA with the others.
    Ctl<TDBEdit>(p.exercicio)->SetMaxLength(dia ? 8 : 6);
  } else if (Na(p.codigosPix, c)) {
    mostra(p.pix);
    // Code "45" opens the key and its type, the other PIX codes the QR code, so the two are never
    // open together. The control names are Sofisa's own, so another bank given PIX codes in its
    // description would need its own branch.
    const bool chave = c == QLatin1String("45");
    Hab("ckb_Sofisa_tipo_chave_pix", chave);
    Hab("edt_Sofisa_chave_pix", chave);
    Hab("edt_sofisa_pix_qrcode", !chave);
    Ctl<TDBRadioGroup>("ckb_sofisa_tipo_do_pagamento")->SetItemIndex(0);
  }
}

// Cheque and transfers share one sub-page, so both cases set the caption and the clearing panel is
// shown or hidden each time; otherwise the previous row's look would remain.
void TF_Titulo_Pagar_Detalhe_Modalidade::ConfiguraCreditoSafra() {
  const QString c = Codigo();
  const bool cheque = c == QLatin1String("CHQ");
  Vis("pnlSafraCamaraCompensacao", !cheque);
  TTabSheet* s = Sub("tabSafraContaCorrente");
  if (cheque) {
    s->SetCaption(QStringLiteral("Cheque Administrativo"));
  } else {
    s->SetCaption(QStringLiteral("DOC / TED / Crédito em Conta"));
    auto* g = Ctl<TDBRadioGroup>("rgpSafraCamaraCompensacao");
    // The code itself decides the clearing house: "DOC" gives item 0, "TED" item 1 and any other
    // item 2. The group is therefore locked and only displays it.
    g->SetItemIndex(c == QLatin1String("DOC") ? 0 : c == QLatin1String("TED") ? 1 : 2);
    g->SetEnabled(false);
  }
  for (const char* e : {"edtSafraBancoFornecedor", "edtSafraAgenciaFornecedor", "edtSafraDigitoAgenciaFornecedor",
                        "edtSafraContaCorrenteFornecedor", "edtSafraDigitoContaCorrenteFornecedor"})
    HabilitaEdicaoControle(Ctl<TWinControl>(e), true);
  Hab("btnSafraBancoFornecedor", true);
  if (Numero("CODIGO_BANCO_FORNECEDOR") > 0) SaidaDe("edtSafraBancoFornecedor");
  Ctl<TDBRadioGroup>("rgSafraTipoDocumento")->SetItemIndex(5);
  Ctl<TDBRadioGroup>("rgSafraCodigoOcorrencia")->SetItemIndex(0);
}

// The two directions are not symmetrical. Turning PIX off also reopens the account edits, while
// turning it on leaves them alone, because the key type decides about them in
// ckb_Banrisul_tipo_chave_pixClick.
void TF_Titulo_Pagar_Detalhe_Modalidade::ConfiguraPixBanrisul(bool pix) {
  for (const char* n : {"pnlBanrisulPix", "ckb_Banrisul_tipo_chave_pix", "ckb_Banrisul_tipo_conta_pix"}) Hab(n, pix);
  HabilitaEdicaoControle(edt_Banrisul_chave_pix, pix);
  if (pix) return;
  for (const char* e : kContaBanrisul) HabilitaEdicaoControle(Ctl<TWinControl>(e), true);
  Hab("btnBanrisulBancoFornecedor", true);
}

void TF_Titulo_Pagar_Detalhe_Modalidade::ckb_Banrisul_tipo_chave_pixClick() {
  // A PIX to "Dados Bancários" pays to the typed account; a key leaves the account read-only.
  const int tipo = ckb_Banrisul_tipo_chave_pix->ItemIndex();
  // A disabled group means the row is no PIX, so the account is open whatever item is marked. With
  // the group enabled, item 4 or no choice opens it, and item 0, for instance, makes it read-only.
  const bool conta = !ckb_Banrisul_tipo_chave_pix->Enabled() || tipo < 0 || tipo == 4;
  for (const char* e : kContaBanrisul) HabilitaEdicaoControle(Ctl<TWinControl>(e), conta);
  Hab("btnBanrisulBancoFornecedor", conta);
}

void TF_Titulo_Pagar_Detalhe_Modalidade::ConfiguraPaginaBanrisul() { ConfiguraPaginaListada(41); }
void TF_Titulo_Pagar_Detalhe_Modalidade::ConfiguraPaginaSafra() { ConfiguraPaginaListada(422); }
void TF_Titulo_Pagar_Detalhe_Modalidade::ConfiguraPaginaSofisa() { ConfiguraPaginaListada(637); }
void TF_Titulo_Pagar_Detalhe_Modalidade::ConfiguraPaginaSicoob() { ConfiguraPaginaListada(756); }
void TF_Titulo_Pagar_Detalhe_Modalidade::ConfiguraPaginaSicredi() { ConfiguraPaginaListada(748); }

// Most control names are a common base plus "Itau" or "Bradesco", and the exceptions are spelled
// out. Sub-pages are chosen first, then the PIX controls, and last the account fields and service
// options, which are set for each code.
void TF_Titulo_Pagar_Detalhe_Modalidade::ConfiguraItauBradesco(bool itau) {
  const QString c = Codigo();
  const QString x = itau ? QStringLiteral("Itau") : QStringLiteral("Bradesco");
  const auto n = [&](const char* base) { return (QLatin1String(base) + x).toLatin1(); };
  const TPaginaBanco& pb = PaginasBanco()[size_t(PaginaDoBanco(itau ? 341 : 237, itau ? QString() : QStringLiteral("CNAB 240")))];
  // These arrays are kept in locals because todas stores pointers into them; a pointer taken from
  // a temporary would dangle.
  const QByteArray credito = n("TabCreditoCC"), titulo = n("TabDupBancaria"), tributo = n("TabTributo");
  const char* ipva = itau ? "TabIpvaItau" : "TabIpvaBradeco";
  const char* pix = itau ? "tbPIX" : "TabPix";
  std::vector<const char*> todas{credito.constData(), titulo.constData(), tributo.constData(), ipva};
  // Itaú's PIX tab belongs to its heading: a credit row after a PIX row hides it again.
  if (itau) todas.push_back(pix);
  else todas.push_back("TabContasTributosComCodigoBarras");
  // Shows one tab, hides the others of the list and then activates it. The wanted tab is
  // recognised by its text, but the credit tab by its pointer, which works because todas holds
  // that same pointer.
  const auto mostra = [&](const char* sub, bool f, bool d, bool escondeCredito = true) {
    TTabSheet* s = Sub(sub);
    s->SetTabVisible(true);
    for (const char* o : todas)
      if (qstrcmp(o, sub) != 0 && (escondeCredito || o != credito.constData())) Sub(o)->SetTabVisible(false);
    s->PageControl()->SetActivePage(s);
    Vis(pb.favorecido, f);
    Vis(pb.documento, d);
  };
  // A code without a row would leave the panels as they were, so it is called only for the four
  // codes of the table.
  const auto tributos = [&] {
    for (const TTributoCnab& t : kTributosCnab) {
      if (c != QLatin1String(t.codigo)) continue;
      Vis(n("pnlDataExercicio").constData(), t.exercicio);
      Vis(n("pnlParcelaTributo").constData(), t.parcela);
      Vis(n("pnlReceitaTributo").constData(), t.receita);
      Vis(n("pnlValorOutrasEntidades").constData(), t.outras);
      Vis(n("pnlIeTributo").constData(), t.inscricao);
      Vis(n("pnlDividaAtivaTributo").constData(), t.divida);
      Vis(n("pnlHonorario").constData(), t.honorario);
      Vis(itau ? "pnlCodigoPagamento" : "pnlCodigoPagamentoBradesco", t.pagamento);
      Vis(n("pnlTipoServicoTributo").constData(), t.servico);
      Vis(n("pnlNumReferencia").constData(), t.referencia);
      Legenda(n("lblExercicio").constData(), QString::fromUtf8(t.legenda));
    }
  };
  const char* creditos = itau ? "01 02 03 05 06 07 10 41 43 60" : "01 02 03 04 05 10 41 43";
  const char* titulos = itau ? "13 19 28 30 31" : "19 30 31";
  // The first matching list wins. A code in none of them, such as "45", changes no tab here.
  if (Na(creditos, c)) {
    mostra(credito, true, true);
  } else if (!itau && c == QLatin1String("11")) {
    mostra("TabContasTributosComCodigoBarras", true, true);
    ConfiguraLayoutContasTributos(QStringLiteral("B"));
  } else if (Na(titulos, c)) {
    mostra(titulo, true, true);
    // Set for each Itaú slip code, so the payer panel of an earlier "30" goes away on a "13".
    if (itau) Vis("pnlPagadorItau", Na("30 31", c));
    MontaGridCamposBoleto();
  } else if (Na("16 17 18 22", c)) {
    // Itaú keeps the credit tab as it was; Bradesco hides it.
    mostra(tributo, true, false, !itau);
    tributos();
  } else if (Na("25 27", c)) {
    mostra(ipva, true, false);
  }
  // Stands apart from the chain above because "45" and "47" are in none of its lists; tab
  // visibility for PIX is decided here alone.
  if (Na("45 47", c)) {
    // The PIX tab joins the page without becoming the active one.
    Sub(pix)->SetTabVisible(true);
    for (const char* o : todas)
      if (o != pix && (!itau || o != credito.constData())) Sub(o)->SetTabVisible(false);
    // "45" pays to a key and "47" by QR code: each opens its own fields and closes those of the
    // other.
    const bool chave = c == QLatin1String("45");
    Hab(itau ? "cxTipoChave" : "cxDBRG_tipo_chave_pix", chave);
    Hab(itau ? "memoChave" : "DBM_chave_pix", chave);
    Hab(itau ? "memoQRCode" : "DBM_pix_qrcode", !chave);
    Ctl<TDBRadioGroup>(itau ? "cxDBRG_itau_pix" : "cxDBRG_tipo_do_pagamento")->SetItemIndex(itau ? 2 : 0);
  }
  // Set on each run, so the fields closed by "02" or "10" open again on the next row with another
  // code.
  const bool conta = !Na("02 10", c);
  for (const char* b : {"dbAgForn", "dbDigAgForn", "dbCcForn", "dbDigCcForn", "lblAgForn", "lblDigAgForn", "lblContaForn",
                        "lblDigContaForn"})
    Hab(n(b).constData(), conta);
  // The groups of both banks are in one list and the name's ending picks those of this page. An
  // option without a code list is not restricted by modality and keeps its state.
  for (const TGrupoServico& g : GruposServico()) {
    if (!QLatin1String(g.nome).endsWith(x)) continue;
    for (size_t i = 0; i < g.opcoes.size(); ++i)
      if (g.opcoes[i].codigos) HabOpcao(g.nome, int(i), Na(g.opcoes[i].codigos, c));
    Ctl<TControl>(g.nome)->Repaint();
  }
}

// Picking the PIX item opens the key controls and any other item closes them. Outside code "45"
// the key and its type are also emptied in a row being edited or inserted, and the PIX item itself
// is refused.
void TF_Titulo_Pagar_Detalhe_Modalidade::rgpBanrisulCamaraCompensacaoClick() {
  // Shared by the Safra group, whose values never choose Banrisul's PIX item.
  const bool pix = rgpBanrisulCamaraCompensacao->ItemIndex() == 2;
  // A locked group was set by the modality code, which has already decided the PIX controls; a
  // click event must not undo that.
  if (rgpBanrisulCamaraCompensacao->Enabled()) {
    for (const char* n : {"pnlBanrisulPix", "ckb_Banrisul_tipo_chave_pix", "ckb_Banrisul_tipo_conta_pix"}) Hab(n, pix);
    HabilitaEdicaoControle(edt_Banrisul_chave_pix, pix);
  }
  // The row is changed only in edit or insert state, so merely showing a stored row does not clear
  // its key.
  const bool transferenciaPix = Codigo() == QLatin1String("45");
  if (!transferenciaPix && MainTable && (MainTable->State() == dsEdit || MainTable->State() == dsInsert))
    Limpa({"CHAVE_PIX", "TIPO_CHAVE"});
  if (pix && !transferenciaPix) {
    Application->MessageBox(
        QStringLiteral("Atenção: Somente é permitido PIX para Forma de Lançamento = \"Transferências via PIX\""),
        QStringLiteral(".:: Opção Não Disponível ::."), MB_ICONINFORMATION);
    // Ends the click with a silent exception once the user has been told, so nothing after it runs
    // as if the item had been accepted.
    Abort();
  }
}
