// Bills and tributes paid by their collection code on the "Contas e Tributos com Código de
// Barras" sub-pages of six banks: the code or its four typed blocks, decomposed into the row.
#include <QToolButton>

#include "module/payables/U_Titulo_Pagar.h"
#include "module/payment_modalities/U_Titulo_Pagar_Detalhe_Modalidade_p.h"
#include "module/payment_modalities/U_Titulo_Pagar_Modalidade_Arrecadacao.h"
#include "platform/serial/ComPort.h"
#include "platform/ui/Dialogs.h"

using namespace modalidade;

namespace {

// Builds, wires and runs one collection-code sub-page for several banks from a single table, so
// the handlers need only a bank number. MontaContasTributos creates the controls and
// LigaContasTributos later finds them by name, so it needs the tabs built first. A complete set of
// typed blocks is joined into CODIGO_BARRA_BOLETO and then follows the same path as a read code:
// CodigoArrecadacaoSai decomposes it and fills the due date, the value and the blocks. The layout
// methods decide which edits are open for typing. The row in MainTable is the state they all
// share.
struct TPaginaArrecadacao {
  int banco;
  const char* sub;
  const char* codigo;
  const char* blocos[4];
  const char* vencimento;
  const char* valor;
  const char* layout;
  const char* limpaCodigo;
  const char* limpaBlocos;
  const char* fgts;      // the FGTS box, or null
  const char* sufixo;    // of the reader's lamp and label
  bool valorDocumento;   // the value also goes to VALOR_DOCUMENTO
  bool focoNoInicio;     // a refused block sends the focus to the code edit or block 1
  bool lampada;
};

// The names here both create the controls and find them again, so a bank is added by one entry,
// with a bank number and a tab name that no other entry has. The last three flags are
// valorDocumento, focoNoInicio and lampada: 33 alone sets the first, while 637 and 41 set the
// second and have no lamp.
const TPaginaArrecadacao kPaginas[] = {
    {237, "TabContasTributosComCodigoBarras", "edtCodBarraBradescoCtaTriComCodigoBarra",
     {"edtLinDig1BradescoCtaTriComCodigoBarra", "edtLinDig2BradescoCtaTriComCodigoBarra",
      "edtLinDig3BradescoCtaTriComCodigoBarra", "edtLinDig4BradescoCtaTriComCodigoBarra"},
     "edtDataVencimentoCtaTriComCodigoBarra", "edtValorCtaTriComCodigoBarra", "rgTipoLayoutBradescoCtaTriComCodigoBarra",
     "SpeedButton27", "SpeedButton13", nullptr, "BradescoCtaTri", false, false, true},
    {33, "TabContasTributosComCodigoBarrasSantander", "edtCodBarraSantanderCtaTriComCodigoBarra",
     {"edtLinDig1SantanderCtaTriComCodigoBarra", "edtLinDig2SantanderCtaTriComCodigoBarra",
      "edtLinDig3SantanderCtaTriComCodigoBarra", "edtLinDig4SantanderCtaTriComCodigoBarra"},
     "edtDataVencimentoSantanderCtaTriComCodigoBarra", "edtValorSantanderCtaTriComCodigoBarra",
     "rgTipoLayoutSantanderCtaTriComCodigoBarra", "SpeedButton24", "SpeedButton28", nullptr, "SantanderCtaTri", true,
     false, true},
    {756, "TbSContasTributosComCodigoBarrasSicoob", "EdtCodBarraSicoobCtaTriComCodigoBarra",
     {"EdtLinDig1SicoobCtaTriComCodigoBarra", "EdtLinDig2SicoobCtaTriComCodigoBarra",
      "EdtLinDig3SicoobCtaTriComCodigoBarra", "EdtLinDig4SicoobCtaTriComCodigoBarra"},
     "EdtDataVencimentoSicoobCtaTriComCodigoBarra", "edtValorSicoobCtaTriComCodigoBarra", "RdGTipoLayoutTributosSicoob",
     "SpeedButton30", "SpeedButton32", "CkBPgtoFGTSSicoob", "SicoobCtaTri", false, false, true},
    {637, "tabSofisaContasTributosComCodigoBarras", "EdtCodBarraSofisaCtaTriComCodigoBarra",
     {"EdtLinDig1SofisaCtaTriComCodigoBarra", "EdtLinDig2SofisaCtaTriComCodigoBarra",
      "EdtLinDig3SofisaCtaTriComCodigoBarra", "EdtLinDig4SofisaCtaTriComCodigoBarra"},
     "EdtDataVencimentoSofisaCtaTriComCodigoBarra", "edtValorSofisaCtaTriComCodigoBarra", "RdGTipoLayoutTributosSofisa",
     "btnCodBarraSofisaCtaTriComCodigoBarra", "btnSofisaCodBrrasLimpaLinhaDigitavel", "cxDBCheckBox1", "SofisaCtaTri",
     false, true, false},
    {41, "tabBanrisulContasTributosComCodigoBarras", "EdtCodBarraBanrisulCtaTriComCodigoBarra",
     {"EdtLinDig1BanrisulCtaTriComCodigoBarra", "edtLinDig2BanrisulCtaTriComCodigoBarra",
      "edtLinDig3BanrisulCtaTriComCodigoBarra", "edtLinDig4BanrisulCtaTriComCodigoBarra"},
     "edtDataVencimentoBanrisulCtaTriComCodigoBarra", "edtValorBanrisulCtaTriComCodigoBarra",
     "RdGTipoLayoutTributosBanrisul", "SpeedButton39", "btnBanrisulCodBrrasLimpaLinhaDigitavel", "cxDBCheckBox2",
     "BanrisulCtaTri", false, true, false},
    {748, "TbSContasTributosComCodigoBarrasSicredi", "EdtCodBarraSicrediCtaTriComCodigoBarra",
     {"EdtLinDig1SicrediCtaTriComCodigoBarra", "EdtLinDig2SicrediCtaTriComCodigoBarra",
      "EdtLinDig3SicrediCtaTriComCodigoBarra", "EdtLinDig4SicrediCtaTriComCodigoBarra"},
     "EdtDataVencimentoSicrediCtaTriComCodigoBarra", "edtValorSicrediCtaTriComCodigoBarra",
     "RdGTipoLayoutTributosSicredi", "Spb_CodBarraSicrediCtaTriComCodigoBarra", "Spb_SicrediCodBrrasLimpaLinhaDigitavel",
     "CkBPgtoFGTSSicredi", "SicrediCtaTri", false, false, true},
};

// Used while the tabs are being built; null tells the caller that the tab is not a collection
// page. The comparison is case-sensitive, which matters because the tab names mix "tab", "Tab" and
// "TbS".
const TPaginaArrecadacao* PorSub(const QString& sub) {
  for (const auto& p : kPaginas)
    if (sub == QLatin1String(p.sub)) return &p;
  return nullptr;
}

// Null for a bank outside the table. The two exit methods use the result untested, since their
// handlers pass a bank taken from the table itself; the layout methods start from the row's bank
// and must test it.
const TPaginaArrecadacao* PorBanco(int banco) {
  for (const auto& p : kPaginas)
    if (p.banco == banco) return &p;
  return nullptr;
}

// The text goes through fromUtf8 because captions such as "Código de Barras" carry accents in
// plain char literals.
TLabel* Rotulo(TComponent* dono, TWinControl* pai, const char* texto, int left, int top, int width = 120) {
  auto* l = Cria<TLabel>(dono, pai, QString(), left, top, width, 14);
  l->SetCaption(QString::fromUtf8(texto));
  return l;
}

// Gives 0 when the title's form is absent, its query is closed or the date is null. The
// decomposition and the due-date test both receive this date, so the two judge a code by the same
// reference.
double EmissaoDoTitulo() {
  TQuery* t = F_Titulo_Pagar ? F_Titulo_Pagar->Q_TituloPagar : nullptr;
  if (!t || !t->Active()) return 0;
  TField* f = t->FieldByName(QStringLiteral("DATA_EMISSAO"));
  return f->IsNull() ? 0 : f->AsFloat();
}

}  // namespace

// Returns false without creating anything when the tab has no entry in the table, so the caller
// can tell that the page was not built here.
bool TF_Titulo_Pagar_Detalhe_Modalidade::MontaContasTributos(TTabSheet* aba) {
  const TPaginaArrecadacao* p = PorSub(aba->Name());
  if (!p) return false;
  auto* rg = Cria<TDBRadioGroup>(this, aba, QString::fromLatin1(p->layout), 8, 6, 280, 42);
  rg->SetCaption(QStringLiteral(" Tipo Lay-Out "));
  rg->SetColumns(2);
  rg->Items()->Add(QStringLiteral("Código de Barra"));
  rg->Items()->Add(QStringLiteral("Linha Digitável"));
  // Bar code is the starting layout. It is chosen before LigaContasTributos attaches OnClick, so
  // no handler runs for it.
  rg->SetItemIndex(0);
  const QString sufixo = QString::fromLatin1(p->sufixo);
  // Only the lamp is optional; the label is created on each page, and its text says the reader is
  // off where there is a lamp.
  if (p->lampada) Cria<TComLed>(this, aba, QStringLiteral("ComLed") + sufixo, 300, 22, 16, 16);
  Cria<TLabel>(this, aba, QStringLiteral("lblLeitor") + sufixo, 322, 23, 200, 14)
      ->SetCaption(p->lampada ? QStringLiteral("Leitor CodBar desativado") : QStringLiteral("Leitor CodBar"));

  // The button sits 2 pixels to the right of its edit. Beside the code edit that is 8 + 370 + 2 =
  // 380, and beside the fourth block 344 + 106 + 2 = 452.
  const auto limpa = [&](const char* nome, TWinControl* ao) {
    auto* b = Cria<TSpeedButton>(this, aba, QString::fromLatin1(nome), ao->Left() + ao->Width() + 2, ao->Top(), 23, 21);
    b->SetCaption(QStringLiteral("X"));
    b->SetHint(QStringLiteral("Limpar"));
    b->SetShowHint(true);
  };
  Rotulo(this, aba, "Código de Barras", 8, 56, 200);
  auto* codigo = Dado(Cria<TDBEdit>(this, aba, QString::fromLatin1(p->codigo), 8, 72, 370, 21), "CODIGO_BARRA_BOLETO");
  limpa(p->limpaCodigo, codigo);
  Rotulo(this, aba, "Linha Digitável", 8, 102, 200);
  static const char* const kBlocos[] = {"LINHA_DIGITAVEL_BLOCO1", "LINHA_DIGITAVEL_BLOCO2", "LINHA_DIGITAVEL_BLOCO3",
                                        "LINHA_DIGITAVEL_BLOCO4"};
  TDBEdit* ultimo = nullptr;
  for (int i = 0; i < 4; ++i) {
    // The blocks start at 8, 120, 232 and 344, each 106 wide, which leaves 6 pixels between them.
    ultimo = Dado(Cria<TDBEdit>(this, aba, QString::fromLatin1(p->blocos[i]), 8 + i * 112, 118, 106, 21), kBlocos[i]);
    // A typed block is 11 digits of the code plus a check digit, so the four blocks hold 48 digits
    // for a bar code of 44.
    ultimo->SetMaxLength(12);
  }
  limpa(p->limpaBlocos, ultimo);
  Rotulo(this, aba, "Vencimento", 8, 148);
  Dado(Cria<TDBDateEdit>(this, aba, QString::fromLatin1(p->vencimento), 8, 164, 100, 21), "DATA_VENCIMENTO_BOLETO");
  Rotulo(this, aba, "Pagamento", 120, 148);
  // This edit's name comes from the tab's name, as the table has no entry for it.
  Dado(Cria<TDBDateEdit>(this, aba, aba->Name() + QStringLiteral("_PAG"), 120, 164, 100, 21), "DATA_PAGAMENTO_BOLETO");
  Rotulo(this, aba, "Valor", 232, 148);
  Dado(Cria<TDBEdit>(this, aba, QString::fromLatin1(p->valor), 232, 164, 120, 21), "VALOR");
  // The box exists only on pages whose entry names it, so other code must not expect to find it on
  // each bank's page.
  if (p->fgts) {
    auto* fgts = Dado(Cria<TDBCheckBox>(this, aba, QString::fromLatin1(p->fgts), 8, 198, 200, 21), "PAGAMENTO_FGTS");
    fgts->SetCaption(QStringLiteral("Pagamento de FGTS"));
    fgts->SetValueChecked(QStringLiteral("1"));
    fgts->SetValueUnchecked(QStringLiteral("0"));
  }
  return true;
}

// The lambdas refer to entries of kPaginas, which live for the whole program, so the references
// stay valid after the loop.
void TF_Titulo_Pagar_Detalhe_Modalidade::LigaContasTributos() {
  for (const TPaginaArrecadacao& p : kPaginas) {
    auto* codigo = Ctl<TDBEdit>(p.codigo);
    codigo->OnExit = [this, &p](TObject*) { CodigoArrecadacaoSai(p.banco); };
    for (int i = 0; i < 4; ++i)
      Ctl<TDBEdit>(p.blocos[i])->OnExit = [this, &p, i](TObject*) { BlocoArrecadacaoSai(p.banco, i); };
    // The click passes only the layout letter; ConfiguraLayoutContasTributos finds the page again
    // from the row's bank.
    Ctl<TDBRadioGroup>(p.layout)->OnClick = [this, &p](TObject*) {
      ConfiguraLayoutContasTributos(Ctl<TDBRadioGroup>(p.layout)->ItemIndex() != 0 ? QStringLiteral("L")
                                                                                   : QStringLiteral("B"));
    };
    Ctl<TSpeedButton>(p.limpaCodigo)->OnClick = [this, &p](TObject*) {
      auto* e = Ctl<TDBEdit>(p.codigo);
      e->SetText(QString());
      if (e->CanFocus()) e->SetFocus();
      // Outside edit and insert only the shown text is emptied, because the column may not be
      // written then.
      if (MainTable && (MainTable->State() == dsEdit || MainTable->State() == dsInsert)) Limpa({"CODIGO_BARRA_BOLETO"});
    };
    Ctl<TSpeedButton>(p.limpaBlocos)->OnClick = [this, &p](TObject*) {
      for (const char* b : p.blocos) Ctl<TDBEdit>(b)->SetText(QString());
      if (MainTable && (MainTable->State() == dsEdit || MainTable->State() == dsInsert))
        Limpa({"LINHA_DIGITAVEL_BOLETO"});
    };
  }
}

// DecompoeArrecadacao returns the text of a refusal, or an empty text when r is filled. A refusal
// is shown and ends in Abort, so no caller goes on to write values from a refused code.
TCodBarFEBRABAN TF_Titulo_Pagar_Detalhe_Modalidade::DecompoeCodigoBarrasArrecadacao(const QString& codigo) {
  TCodBarFEBRABAN r;
  const QString caixa = DecompoeArrecadacao(codigo, EmissaoDoTitulo(), r);
  if (!caixa.isEmpty()) {
    MessageDlg(caixa, mtError, mbOK);
    Abort();
  }
  return r;
}

bool TF_Titulo_Pagar_Detalhe_Modalidade::CodigoBarrasTemVencimento(const QString& codigo) {
  return TemVencimentoArrecadacao(codigo, EmissaoDoTitulo());
}

// The code is read from the row and not from the edit, so the method serves both the code edit's
// exit and BlocoArrecadacaoSai, which has just written that column. An empty code changes nothing.
void TF_Titulo_Pagar_Detalhe_Modalidade::CodigoArrecadacaoSai(int banco) {
  const TPaginaArrecadacao* p = PorBanco(banco);
  const QString codigo = Campo("CODIGO_BARRA_BOLETO")->AsString();
  if (codigo.isEmpty()) return;
  const TCodBarFEBRABAN d = DecompoeCodigoBarrasArrecadacao(codigo);
  // A zero date means that the code carries none, and the due date already in the row is kept.
  if (d.DataVencimento != 0) Campo("DATA_VENCIMENTO_BOLETO")->SetAsFloat(d.DataVencimento);
  // The blocks are written back even when the code came from them, so the row's typed line and its
  // bar code agree.
  Escreve("LINHA_DIGITAVEL_BLOCO1", d.linhaDigitavelBloco1);
  Escreve("LINHA_DIGITAVEL_BLOCO2", d.linhaDigitavelBloco2);
  Escreve("LINHA_DIGITAVEL_BLOCO3", d.linhaDigitavelBloco3);
  Escreve("LINHA_DIGITAVEL_BLOCO4", d.linhaDigitavelBloco4);
  Escreve("LINHA_DIGITAVEL_BOLETO", d.LinhaDigitavel());
  Campo("VALOR")->SetAsFloat(d.Valor);
  // VALOR takes the code's value on each page; only an entry with valorDocumento repeats it in
  // VALOR_DOCUMENTO.
  if (p->valorDocumento) Campo("VALOR_DOCUMENTO")->SetAsFloat(d.Valor);
  auto* venc = Ctl<TDBDateEdit>(p->vencimento);
  // A due date that came from the code is locked; without one the edit is opened for typing.
  // ConfiguraLayoutContasTributos applies the same rule when the layout changes.
  venc->SetReadOnly(d.DataVencimento != 0);
  venc->SetColor(venc->ReadOnly() ? clBtnFace : clWindow);
}

void TF_Titulo_Pagar_Detalhe_Modalidade::BlocoArrecadacaoSai(int banco, int indice) {
  const TPaginaArrecadacao* p = PorBanco(banco);
  // In the bar-code layout the blocks are results of the code, so leaving one must not rebuild it.
  if (Ctl<TDBRadioGroup>(p->layout)->ItemIndex() != 1) return;
  std::array<QString, 4> blocos;
  // What the user sees in the four edits.
  for (int i = 0; i < 4; ++i) blocos[size_t(i)] = Ctl<TDBEdit>(p->blocos[i])->Text();
  const QString& bloco = blocos[size_t(indice)];
  // An empty block is not refused, so the user can move past it.
  if (bloco.isEmpty()) return;
  // The focus has to be moved before Abort, which leaves the handler and does not return to the
  // switch.
  const auto recusa = [&](const char* texto, TMsgDlgType tipo, const char* foco) {
    MessageDlg(QString::fromUtf8(texto), tipo, mbOK);
    if (auto* e = Ctl<TWinControl>(foco); e->CanFocus()) e->SetFocus();
    Abort();
  };
  // The first block is passed along with the one being left, and each kind of failure has its own
  // text and focus. A wrong length returns to the same block. With focoNoInicio, a first-block
  // failure goes to the code edit and a wrong check digit to block 1.
  switch (ChecaBlocoArrecadacao(bloco, blocos[0])) {
    case TFalhaBloco::Tamanho: recusa(kBlocoTamanho, mtWarning, p->blocos[indice]); break;
    case TFalhaBloco::Bloco1: recusa(kBlocoPrimeiro, mtWarning, p->focoNoInicio ? p->codigo : p->blocos[indice]); break;
    case TFalhaBloco::Digito: recusa(kBlocoDigito, mtError, p->focoNoInicio ? p->blocos[0] : p->blocos[indice]); break;
    case TFalhaBloco::Nenhuma: break;
  }
  const QString codigo = CodigoDosBlocos(blocos);
  // Blocks that do not yet yield a code end the exit quietly, and the row's present code stays.
  if (codigo.isEmpty()) return;
  // The column must be written first, because CodigoArrecadacaoSai takes the code from there.
  Escreve("CODIGO_BARRA_BOLETO", codigo);
  CodigoArrecadacaoSai(banco);
}

// "B" opens the code edit and locks the four blocks; any other letter does the reverse. The grey
// or white colour follows the lock.
void TF_Titulo_Pagar_Detalhe_Modalidade::ConfiguraLayoutContasTributos(const QString& layout) {
  if (!MainTable || !MainTable->Active()) return;
  const TPaginaArrecadacao* p = PorBanco(int(Numero("CODIGO_BANCO_MODALIDADE")));
  if (!p) return;
  const bool barra = layout == QLatin1String("B");
  const auto so = [](TDBEdit* e, bool leitura) {
    e->SetReadOnly(leitura);
    e->SetColor(leitura ? clBtnFace : clWindow);
  };
  so(Ctl<TDBEdit>(p->codigo), !barra);
  for (const char* b : p->blocos) so(Ctl<TDBEdit>(b), barra);
  auto* venc = Ctl<TDBDateEdit>(p->vencimento);
  // The due date depends on the code in the row and not on the chosen layout, so it is locked only
  // when that code carries a date.
  venc->SetReadOnly(CodigoBarrasTemVencimento(Campo("CODIGO_BARRA_BOLETO")->AsString()));
  venc->SetColor(venc->ReadOnly() ? clBtnFace : clWindow);
  // The value stays locked in both layouts, since CodigoArrecadacaoSai fills it from the code.
  so(Ctl<TDBEdit>(p->valor), true);
}

void TF_Titulo_Pagar_Detalhe_Modalidade::AplicaLayoutContasTributos() {
  const int banco = int(Numero("CODIGO_BANCO_MODALIDADE"));
  const TPaginaArrecadacao* p = PorBanco(banco);
  // Bradesco's sub-page belongs to its "CNAB 240" page only.
  if (!p || (banco == 237 && leiaute_pagfor != QLatin1String("CNAB 240"))) return;
  // Applies the choice the radio group already shows, so the edits are locked correctly without a
  // click.
  ConfiguraLayoutContasTributos(Ctl<TDBRadioGroup>(p->layout)->ItemIndex() != 0 ? QStringLiteral("L")
                                                                                : QStringLiteral("B"));
}
