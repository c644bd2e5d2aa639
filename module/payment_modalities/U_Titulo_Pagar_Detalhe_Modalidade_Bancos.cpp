// The supplier's bank on the credit pages of the modality form: its exits fill the bank's name
// into the row, F3 and the search buttons choose a bank; the paying bank's search.
#include "module/payment_modalities/U_Banco.h"
#include "module/framework/U_PesquisaGlobal.h"
#include "module/framework/U_TAVRO.h"
#include "module/payment_modalities/U_Titulo_Pagar_Detalhe_Modalidade_p.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/Dialogs.h"

#include <QToolButton>

using namespace modalidade;

namespace {

// How leaving a supplier-bank edit of a credit page treats the bank's name. Nenhuma gets no exit
// handler. The Branda kinds write the name, or an empty one for an empty code, and two of them add
// a step for their own page. The Muda kinds look the name up and swallow a failing lookup. The
// Estrita kinds refuse an unknown bank with a box and an abort, differing only in the text and,
// for EstritaSicredi, in the F3 guard.
enum class TSaida { Nenhuma, Branda, BrandaBB, BrandaAviso, Muda, MudaNaoZero, Estrita, EstritaSicredi };

// Each row ties an edit to its search button and its exit rule, and LigaBancos turns the rows into
// handlers. The names are resolved with Ctl, so a control renamed on the form has to be renamed
// here too. Every edit listed works on the same column, CODIGO_BANCO_FORNECEDOR.
const struct {
  const char* edit;
  const char* pesquisa;
  TSaida saida;
} kCreditos[] = {
    {"dbeCodBancoForn", "psqBancoBB1", TSaida::BrandaBB},
    {"dbeCodBancoFornSantander", "psqBancoSantander1", TSaida::Branda},
    {"dbeCodBancoFornReal", "psqBancoReal1", TSaida::Branda},
    {"dbeCodBancoFornUnb", "psqBancoUnb1", TSaida::Branda},
    {"dbeCodBancoFornCtb", "psqBancoCtb1", TSaida::Branda},
    {"dbeCodBancoFornItau", "psqBancoItau1", TSaida::Branda},
    {"dbeCodBancoFornBradesco", "psqBancoBradesco", TSaida::BrandaAviso},
    {"dbeCodBancoFornCC", "SpeedButton2", TSaida::Muda},
    {"dbeCodBancoFornDOC", "SpeedButton3", TSaida::Nenhuma},
    {"dbeCodBancoFornHSBC", "SpeedButton8", TSaida::MudaNaoZero},
    {"DBEdit156", "SpeedButton29", TSaida::Estrita},
    {"edtSofisaBancoFornecedor", "btnSofisaBancoFornecedor", TSaida::Estrita},
    {"edtBanrisulBancoFornecedor", "btnBanrisulBancoFornecedor", TSaida::Estrita},
    {"edtSafraBancoFornecedor", "btnSafraBancoFornecedor", TSaida::Estrita},
    {"Edt_CredioBancoFornecedorSicredi", "btnBancoFornecedorSicredi", TSaida::EstritaSicredi},
};

// An error of the lookup passes through to the caller, and the callers differ on purpose: some
// swallow it, others let it reach the user. Callers turn the result into text with VarToStr and
// take an empty text as an unknown bank.
Variant NomeBanco(const Variant& codigo) {
  return BuscaValorCampo(QStringLiteral("TAVRO_FIN.BANCO"), QStringLiteral("NOME"), QStringLiteral("CODIGO_BANCO"),
                         QString(), codigo);
}

// ResultField 2 makes the search return the second column, so a statement passed here must select
// the name first and the code second, and carry the :wordsearch parameter. The search form is
// shared by the whole program, which is why the text, result field and word search are set again
// before each opening.
Variant PesquisaBanco(const QString& sql) {
  F_PesquisaGlobal->Query->SQL().SetText(sql);
  F_PesquisaGlobal->ResultField = 2;
  F_PesquisaGlobal->WordSearch = true;
  return F_PesquisaGlobal->Open();
}

// The supplier-bank search that most buttons send.
Variant PesquisaBancoFornecedor() {
  return PesquisaBanco(QStringLiteral("SELECT /*PRG #6018 */ NOME \"Nome\", CODIGO_BANCO \"Código\" \n"
                                      "FROM TAVRO_FIN.BANCO WHERE \nNome Like :WordSearch"));
}

}  // namespace

// Reads the type flagged CODIGO_BARRA_PADRAO = 1 for the bank. It is static and uses a query of
// its own, so it needs neither an open row nor the form's other queries. Callers test the result
// with > 0.
double TF_Titulo_Pagar_Detalhe_Modalidade::TipoCodigoBarrasPadrao(const Variant& banco) {
  TQuery q;
  q.SetDatabaseName(QStringLiteral("Data_Base"));
  q.SQL().SetText(QStringLiteral("SELECT /*PRG #6018 */ T.ID_TIPO_CODBAR FROM TAVRO_FIN.TIPO_CODBAR T\n"
                                 " WHERE T.CODIGO_BANCO = :codigo_banco AND T.CODIGO_BARRA_PADRAO = 1"));
  q.ParamByName(QStringLiteral("codigo_banco")).SetValue(banco);
  q.Open();
  // Eof is tested before the field is read. No row and a row with a null type both give 0; if
  // several types are flagged for a bank, the first row returned wins, as the statement has no
  // order.
  return q.Eof() || q.Fields()[0]->IsNull() ? 0 : q.Fields()[0]->AsFloat();
}

// The exit rule of a credit page, also called by the search buttons after they write the code. The
// rule arrives as an int because TSaida is local to this source and the form's header can't name
// it. The code is read from the row's field; the edit serves for the focus and, under the strict
// rules, for the test of emptiness.
void TF_Titulo_Pagar_Detalhe_Modalidade::BancoCreditoSai(TDBEdit* edit, int saida) {
  if (!MainTable || !MainTable->Active()) return;
  TField* codigo = Campo("CODIGO_BANCO_FORNECEDOR");
  TField* nome = Campo("BANCO_CREDITO");
  switch (TSaida(saida)) {
    case TSaida::Nenhuma:
      return;
    case TSaida::Branda:
    case TSaida::BrandaBB:
    case TSaida::BrandaAviso: {
      // An empty code blanks the name without a lookup, so clearing the bank never leaves the
      // former bank's name in the row.
      const bool informado = !codigo->AsString().isEmpty();
      nome->SetAsString(informado ? VarToStr(NomeBanco(codigo->Value())) : QString());
      // On the Banco do Brasil page, supplier bank 1 is the paying bank itself, and the row then
      // keeps no clearing-house code. With 33, for instance, CODIGO_COMPENSACAO stays as it was.
      if (TSaida(saida) == TSaida::BrandaBB && codigo->AsFloat() == 1) Campo("CODIGO_COMPENSACAO")->Clear();
      // The warning needs a typed code whose lookup gave no name; an empty code passes silently.
      // It brings the focus back but does not abort, so the unknown code stays in the row with an
      // empty name.
      if (TSaida(saida) == TSaida::BrandaAviso && informado && nome->AsString().isEmpty()) {
        MessageDlg(QStringLiteral("Banco não encontrado. Verifique!"), mtError, mbOK);
        if (edit->CanFocus()) edit->SetFocus();
      }
      return;
    }
    case TSaida::Muda:
    case TSaida::MudaNaoZero:
      // With a null or zero code the HSBC page leaves before the lookup, so the name already in
      // the row is kept. Muda has no such test and lets the lookup's result for an empty code
      // replace the name.
      if (TSaida(saida) == TSaida::MudaNaoZero && (codigo->IsNull() || codigo->AsFloat() == 0)) return;
      try {
        nome->SetAsString(VarToStr(NomeBanco(codigo->Value())));
      } catch (const Exception&) {
        // only the name is shown
      }
      return;
    case TSaida::Estrita:
    case TSaida::EstritaSicredi: {
      // A blank edit may be left freely under the strict rules, and the name in the row is not
      // touched.
      if (edit->Text().trimmed().isEmpty()) return;
      const QString achado = VarToStr(NomeBanco(codigo->Value()));
      if (achado.isEmpty()) {
        MessageDlg(TSaida(saida) == TSaida::Estrita
                       ? QStringLiteral("Banco do Fornecedor não Localizado! Por favor, verifique!")
                       : QStringLiteral("Banco do fornecedor não localizado! Por favor, verifique."),
                   mtError, mbOK);
        // The name is cleared before the abort, since nothing after Abort runs: the refused code
        // must not stay beside the name of an earlier bank.
        nome->Clear();
        Abort();
      }
      nome->SetAsString(achado);
      return;
    }
  }
}

// Gives the paying bank's edit, the slip pages and the credit pages their handlers. It looks the
// controls up by name, so they must exist before it is called.
void TF_Titulo_Pagar_Detalhe_Modalidade::LigaBancos() {
  const QString tag = QStringLiteral("SELECT /*PRG #6018 */ Nome \"Nome\", Codigo_Banco \"Código\"\n");
  SpeedButton6->OnClick = [this, tag](TObject*) {
    if (DBEdit2->CanFocus()) DBEdit2->SetFocus();
    const Variant v = PesquisaBanco(tag + QStringLiteral("  FROM Tavro_Fin.Banco\n WHERE REMESSA_PAGAMENTO_ELETRONICO is not "
                                                         "null and Nome like :wordsearch "));
    // A null result means that no bank was chosen, and the row stays as it was. The other searches
    // here follow the same rule.
    if (v.IsNull()) return;
    Campo("CODIGO_BANCO_MODALIDADE")->SetAsFloat(v.AsFloat());
    // Writing the field from code is not the same as leaving the edit, so the exit is run by hand
    // to bring the name and layout into line with the chosen bank.
    DBEdit2Exit();
  };
  DBEdit2->OnKeyDown = [this](TObject*, Word& key, TShiftState) {
    if (key == VK_F3) SpeedButton6->Click();
  };
  // The registry is shown and released; no bank name is read again afterwards.
  SpeedButton7->OnClick = [](TObject*) { AbreCadastroBancos(); };
  LigaTitulos();
  // The handlers outlive this loop, so they capture the control pointers and the rule by value
  // rather than the loop's variables.
  for (const auto& c : kCreditos) {
    TDBEdit* edit = Ctl<TDBEdit>(c.edit);
    TSpeedButton* botao = Ctl<TSpeedButton>(c.pesquisa);
    const int saida = int(c.saida);
    if (c.saida != TSaida::Nenhuma) edit->OnExit = [this, edit, saida](TObject*) { BancoCreditoSai(edit, saida); };
    // A disabled search is a locked bank (a favoured party's, a closed invoice's): F3 leaves it too.
    const bool soHabilitadoVisivel = c.saida == TSaida::EstritaSicredi;
    edit->OnKeyDown = [this, botao, soHabilitadoVisivel](TObject* s, Word& key, TShiftState) {
      if (soHabilitadoVisivel) PesquisaPorF3(s, key, botao);
      else if (key == VK_F3 && botao->Enabled()) botao->Click();
    };
    // Bradesco's DOC page fills the name through the credit page's edit of the same column.
    const bool doc = qstrcmp(c.edit, "dbeCodBancoFornDOC") == 0;
    // One handler serves all the credit pages: it chooses a bank, writes its code into the row and
    // then runs the page's exit rule, so that a searched code is treated like a typed one. The DOC
    // page differs because its own rule is Nenhuma and would not fill in the name.
    botao->OnClick = [this, edit, saida, doc](TObject*) {
      if (edit->CanFocus()) edit->SetFocus();
      const Variant v =
          doc ? PesquisaBanco(QStringLiteral("SELECT /*PRG #6018 */ NOME \"Nome\", CODIGO_BANCO \"Código\" \n"
                                             " FROM TAVRO_FIN.BANCO \n WHERE NOME LIKE :WORDSEARCH"))
              : PesquisaBancoFornecedor();
      if (v.IsNull()) return;
      Campo("CODIGO_BANCO_FORNECEDOR")->SetAsFloat(v.AsFloat());
      if (!doc) return BancoCreditoSai(edit, saida);
      TDBEdit* cc = Ctl<TDBEdit>("dbeCodBancoFornCC");
      // The DOC page borrows the rule of dbeCodBancoFornCC. That edit shows the column just
      // written, and its text is checked first, so the name is looked up only when the edit shows
      // a code.
      if (!cc->Text().isEmpty()) BancoCreditoSai(cc, int(TSaida::Muda));
    };
  }
}

// ---------------------------------------------------------------- the slip pages' banks and types

// When F3 in an edit clicks its search button.
enum class TGuardaF3 { Sempre, Nunca, EditHabilitado, BotaoVisivel, BotaoHabilitadoVisivel };
// How the type edit's exit treats the description lookup and a missing supplier bank.
enum class TSaidaTipo { IgnoraErro, MostraErro, Sicredi };

// One slip page described by control names. The handlers keep a reference to their page's entry
// and find the controls through it, so a new page needs an entry here rather than handlers of its
// own.
struct TF_Titulo_Pagar_Detalhe_Modalidade::TPaginaTitulo {
  const char* sub;
  const char* banco;          // supplier-bank edit
  const char* pesquisaBanco;  // its search button
  TGuardaF3 f3Banco;
  const char* nomeBanco;  // label with the bank's name
  const char* tipo;       // bar-code type edit
  const char* pesquisaTipo;
  const char* rotuloTipo;    // label with the type's description
  const char* semBanco;      // edit that gets the focus when the supplier bank is missing
  TSaidaTipo saidaTipo;
  TGuardaF3 f3Tipo;
  const char* cadastro;      // button that opens the bank registry
  bool ignoraNome;           // a failing name lookup leaves the label as it was
  bool avisaSemBanco;        // an unknown bank gets its box (Bradesco CNAB 240)
};

namespace {

using TP = TF_Titulo_Pagar_Detalhe_Modalidade::TPaginaTitulo;
// Private to the form, hence built here from its members' own type.
const std::vector<TP>& PaginasTitulo() {
  using G = TGuardaF3;
  using S = TSaidaTipo;
  // Static because LigaTitulos hands references to these entries to event handlers that run long
  // after it returns. The list must not be changed once built: growing it could move the entries
  // and leave those references dangling.
  static const std::vector<TP> k = {
      {"TabDupBancariaBB", "dbtCodBancoFornBB", "psqBancoBB", G::EditHabilitado, "lblBancoForn", "dbtTipoCodBarBB",
       "psqTipoCodBarBB", "lblTipoCodBarBB", "dbtCodBancoFornBB", S::IgnoraErro, G::EditHabilitado, "cadBanco", true, false},
      {"TabDupBancariaSantander", "dbtCodBancoFornSantander", "psqBancoSantander", G::EditHabilitado,
       "lblBancoFornSantander", "dbtTipoCodBarSantander", "psqTipoCodBarSantander", "lblTipoCodBarSantander",
       "dbtCodBancoFornSantander", S::IgnoraErro, G::EditHabilitado, "SpeedButton14", true, false},
      {"TabDupBancariaReal", "dbtCodBancoFornReal", "psqBancoReal", G::EditHabilitado, "lblBancoFornReal",
       "dbtTipoCodBarReal", "psqTipoCodBarReal", "lblTipoCodBarReal", "dbtCodBancoFornReal", S::IgnoraErro,
       G::EditHabilitado, "SpeedButton15", true, false},
      {"TabDupBancariaUnb", "dbtCodBancoFornUnb", "psqBancoUnb", G::EditHabilitado, "lblBancoFornUnb", "dbtTipoCodBarUnb",
       "psqTipoCodBarUnb", "lblTipoCodBarUnb", "dbtCodBancoFornUnb", S::IgnoraErro, G::EditHabilitado, "SpeedButton17",
       true, false},
      {"TabDupBancariaCtb", "dbtCodBancoFornCtb", "psqBancoCtb", G::EditHabilitado, "lblBancoFornCtb", "dbtTipoCodBarCtb",
       "psqTipoCodBarCtb", "lblTipoCodBarCtb", "dbtCodBancoFornCtb", S::IgnoraErro, G::EditHabilitado, "SpeedButton19",
       true, false},
      {"TabDupBancariaItau", "dbtCodBancoFornItau", "psqBancoItau", G::EditHabilitado, "lblBancoFornItau",
       "dbtTipoCodBarItau", "psqTipoCodBarItau", "lblTipoCodBarItau", "dbtCodBancoFornItau", S::IgnoraErro,
       G::EditHabilitado, "SpeedButton21", true, false},
      {"TabDupBancariaBradesco", "dbtCodBancoFornBradesco", "psqBancoBradesco1", G::EditHabilitado,
       "lblBancoFornBradesco", "dbtTipoCodBarBradesco", "psqTipoCodBarbradesco", "lblTipoCodBarBradesco",
       "dbtCodBancoFornBradesco", S::IgnoraErro, G::EditHabilitado, "SpeedButton25", true, true},
      {"TabSheet_terceiro", "edBanco", "B_Banco_Pagfor", G::Sempre, "lbbanco", "dbtTipoCodBar", "psqTipoCodBar",
       "lblTipoCodBar", "edBanco", S::IgnoraErro, G::EditHabilitado, "SpeedButton5", true, false},
      // The HSBC slip bank's edit keeps the form's name for it.
      {"TabSheet2HSBC", "dbeCodBancoFornHSBC2", "SpeedButton10", G::Sempre, "Label21", "dbtTipoCodBarHSBC",
       "psqTipoCodBarHSBC", "lblTipoCodBarHSBC", "dbeCodBancoFornHSBC2", S::IgnoraErro, G::EditHabilitado,
       "SpeedButton11", true, false},
      {"TbSDupBancariaSicoob", "DBEdtCodBancoFornSicoob", "SpBBancoFornSicoob", G::Sempre, "LblBancoFornSicoob",
       "DBEdTipoCodBarSicoob", "SpBTipoCodigoBarraSicoob", "LblTipoCodigoBarraSicoob", "DBEdtCodBancoFornSicoob",
       S::MostraErro, G::Nunca, "SpeedButton31", false, false},
      {"tabSofisaTT", "edtSofisaBancoFornecedorTT", "btnSofisaBancoTT", G::Sempre, "LblBancoFornSofisa",
       "edtSofisaTipoCodBarraTT", "btnSofisaTipoCodigoBarra", "LblTipoCodigoBarraSofisa", "edtSofisaBancoFornecedorTT",
       S::MostraErro, G::BotaoVisivel, "SpeedButton36", false, false},
      {"tabBanrisulTT", "edtBanrisulBancoFornecedorTT", "btnBanrisulBancoTT", G::Sempre, "LblBancoFornBanrisul",
       "edtBanrisulTipoCodBarraTT", "btnBanrisulTipoCodigoBarra", "LblTipoCodigoBarraBanrisul",
       "edtBanrisulBancoFornecedorTT", S::MostraErro, G::BotaoVisivel, "SpeedButton35", false, false},
      {"tabSafraTitulo", "edtSafraBancoFornecedorTT", "btnSafraBancoTT", G::Sempre, "LblBancoFornSafra",
       "edtSafraTipoCodBarraTT", "btnSafraTipoCodigoBarra", "LblTipoCodigoBarraSafra", "edtSafraBancoFornecedorTT",
       S::MostraErro, G::BotaoVisivel, "btnCadastraBancoSafra", false, false},
      {"TbSDupBancariaSicredi", "DBEdt_CodBancoFornSicredi", "SpB_BancoFornSicredi", G::BotaoHabilitadoVisivel,
       "LblBancoFornSicredi", "DBEd_TipoCodBarSicredi", "SpB_TipoCodigoBarraSicredi", "LblTipoCodigoBarraSicredi",
       "DBEd_TipoCodBarSicredi", S::Sicredi, G::BotaoHabilitadoVisivel, "SpeedButton37", false, false},
  };
  return k;
}

QString Nome(const char* n) { return QString::fromLatin1(n); }

// A 23 by 21 search button at the given place in the parent. The cast relies on a speed button's
// widget being a QToolButton; the icon-only style keeps a caption from showing beside the glyph.
TSpeedButton* Lupa(TComponent* dono, TWinControl* pai, const char* nome, int left, int top) {
  auto* b = Cria<TSpeedButton>(dono, pai, Nome(nome), left, top, 23, 21);
  b->SetSearchGlyph();
  static_cast<QToolButton*>(b->Widget())->setToolButtonStyle(Qt::ToolButtonIconOnly);
  return b;
}

}  // namespace

// The strict form of F3: a null, disabled or hidden button is not clicked. The looser guards of
// the pages are tested in their own key handlers.
void TF_Titulo_Pagar_Detalhe_Modalidade::PesquisaPorF3(TObject*, Word& Key, TSpeedButton* Button) {
  if (Key == VK_F3 && Button && Button->Enabled() && Button->Visible()) Button->Click();
}

// Completes each slip page at run time. Controls the form already has are found by name and
// reused, missing ones are created under the name in the page's entry, and then the handlers are
// set. It is meant to run once, as a second run would add the panels and registry buttons again.
// The DDA bank and the Citibank branch are wired at the end.
void TF_Titulo_Pagar_Detalhe_Modalidade::LigaTitulos() {
  for (const TPaginaTitulo& p : PaginasTitulo()) {
    TTabSheet* aba = Sub(p.sub);
    // Beside the grid of split fields: the bank (where the page has none), then the type.
    TWinControl* grade = Ctl<TDBGrid>((QByteArrayLiteral("grdCampos") + p.sub).constData())->Parent();
    // The panel starts 6 pixels right of the grid, and y is the next free height in it. On a page
    // with neither bank edit nor name label, the bank takes 0 to 40 and the label 40 to 60, so the
    // type's caption is at 60, its edit at 76 and its description at 100, inside the height of
    // 150.
    auto* painel = Cria<TPanel>(this, aba, QString(), grade->Left() + grade->Width() + 6, grade->Top(), 204, 150);
    painel->SetBevelOuter(bvNone);
    int y = 0;
    // The dynamic cast gives null both for a missing name and for a control of another class, and
    // either case leads to a new edit.
    auto* banco = dynamic_cast<TDBEdit*>(FindComponent(Nome(p.banco)));
    TSpeedButton* pesquisaBanco = nullptr;
    if (!banco) {
      Cria<TLabel>(this, painel, QString(), 0, y, 200, 14)->SetCaption(QStringLiteral("Banco do Fornecedor"));
      banco = Dado(Cria<TDBEdit>(this, painel, Nome(p.banco), 0, y + 16, 50, 21), "CODIGO_BANCO_FORNECEDOR");
      pesquisaBanco = Lupa(this, painel, p.pesquisaBanco, 52, y + 16);
      y += 40;
    } else if (auto* b = dynamic_cast<TSpeedButton*>(FindComponent(aba->Name() + QStringLiteral("_psqBanco")))) {
      // The page already has a search button under a name built from its tab. It is renamed to the
      // name in the entry, so that lookups by that name find it.
      b->SetName(Nome(p.pesquisaBanco));
      pesquisaBanco = b;
    } else {
      // The edit exists but has no search button, so one is placed 2 pixels to its right, in the
      // same parent.
      pesquisaBanco = Lupa(this, banco->Parent(), p.pesquisaBanco, banco->Left() + banco->Width() + 2, banco->Top());
    }
    pesquisaBanco->SetHint(QStringLiteral("Pesquisa Banco"));
    // The registry button right of the bank's search; the bank's name text, if any, moves over.
    TWinControl* linha = pesquisaBanco->Parent();
    // 26 pixels is the room of the registry button: 23 for its width and 3 for the gap. The button
    // is placed by the same step from the search button.
    if (auto* texto = dynamic_cast<TControl*>(FindComponent(aba->Name() + QStringLiteral("_BANCO_CREDITO"))))
      texto->SetLeft(texto->Left() + 26);
    auto* cadastro =
        Cria<TSpeedButton>(this, linha, Nome(p.cadastro), pesquisaBanco->Left() + 26, pesquisaBanco->Top(), 23, 21);
    cadastro->SetCaption(QStringLiteral("+"));
    cadastro->SetHint(QStringLiteral("Cadastrar Bancos"));
    cadastro->OnClick = [](TObject*) { AbreCadastroBancos(); };
    // Widens the parent only if the new button would be cut off. In the panel built above, the
    // search is at 52 and the registry at 78, which needs 102 of 204, so nothing changes; a narrow
    // row made for the edit alone grows.
    linha->SetWidth(std::max(linha->Width(), cadastro->Left() + 24));
    // The exit handlers fetch this label with Ctl, for which a missing name is a fault, so it has
    // to exist on each page. The type's description label is ensured below for the same reason.
    if (!FindComponent(Nome(p.nomeBanco))) {
      Cria<TLabel>(this, painel, Nome(p.nomeBanco), 0, y, 200, 14);
      y += 20;
    }
    Cria<TLabel>(this, painel, QString(), 0, y, 200, 14)->SetCaption(QStringLiteral("Tipo Código Barra"));
    auto* tipo = Dado(Cria<TDBEdit>(this, painel, Nome(p.tipo), 0, y + 16, 50, 21), "ID_TIPO_CODBAR");
    TSpeedButton* pesquisaTipo = Lupa(this, painel, p.pesquisaTipo, 52, y + 16);
    pesquisaTipo->SetHint(QStringLiteral("Pesquisa Banco"));
    if (!FindComponent(Nome(p.rotuloTipo))) Cria<TLabel>(this, painel, Nome(p.rotuloTipo), 0, y + 40, 200, 14);

    banco->OnExit = [this, &p](TObject*) { BancoTituloSai(p); };
    banco->OnKeyDown = [this, &p, banco, pesquisaBanco](TObject* s, Word& key, TShiftState) {
      // BotaoHabilitadoVisivel asks the button, EditHabilitado asks the edit, and the other values
      // let F3 through unconditionally.
      if (p.f3Banco == TGuardaF3::BotaoHabilitadoVisivel) PesquisaPorF3(s, key, pesquisaBanco);
      else if (key == VK_F3 && (p.f3Banco != TGuardaF3::EditHabilitado || banco->Enabled())) pesquisaBanco->Click();
    };
    pesquisaBanco->OnClick = [this, &p, banco](TObject*) {
      if (banco->CanFocus()) banco->SetFocus();
      const Variant v = PesquisaBancoFornecedor();
      if (v.IsNull()) return;
      Campo("CODIGO_BANCO_FORNECEDOR")->SetAsFloat(v.AsFloat());
      // Runs the same path as leaving the edit, so a searched bank also gets its name, default
      // bar-code type and grid of fields.
      BancoTituloSai(p);
    };
    tipo->OnExit = [this, &p](TObject*) { TipoCodBarSai(p); };
    tipo->OnKeyDown = [this, &p, tipo, pesquisaTipo](TObject* s, Word& key, TShiftState) {
      switch (p.f3Tipo) {
        case TGuardaF3::Nunca: return;
        case TGuardaF3::EditHabilitado:
          if (key == VK_F3 && tipo->Enabled()) pesquisaTipo->Click();
          return;
        case TGuardaF3::BotaoVisivel:
          if (key == VK_F3 && pesquisaTipo->Visible()) pesquisaTipo->Click();
          return;
        // Sempre would land here too and be held to an enabled, visible button; the entries use
        // only BotaoHabilitadoVisivel for this branch.
        default: PesquisaPorF3(s, key, pesquisaTipo);
      }
    };
    pesquisaTipo->OnClick = [this, &p](TObject*) { PesquisaTipoCodBar(p); };
  }
  // The DDA page has no entry in the list: it needs the bank's name and a panel, but no bar-code
  // type, so its exit is DBEdit115Exit.
  TDBEdit* dda = Ctl<TDBEdit>("DBEdit115");
  TSpeedButton* psqDda = Ctl<TSpeedButton>("SpeedButton4");
  dda->OnExit = [this](TObject*) { DBEdit115Exit(); };
  dda->OnKeyDown = [psqDda](TObject*, Word& key, TShiftState) {
    if (key == VK_F3) psqDda->Click();
  };
  psqDda->OnClick = [this, dda](TObject*) {
    if (dda->CanFocus()) dda->SetFocus();
    const Variant v = PesquisaBancoFornecedor();
    if (v.IsNull()) return;
    Campo("CODIGO_BANCO_FORNECEDOR")->SetAsFloat(v.AsFloat());
    DBEdit115Exit();
  };

  // The Citibank branch: the whole built-in list, the chosen code stored as text.
  TDBEdit* filial = Ctl<TDBEdit>("dbeFilialCitiBank");
  TSpeedButton* psqFilial =
      Lupa(this, filial->Parent(), "psqFilialCitiBank", filial->Left() + filial->Width() + 2, filial->Top());
  // The branch name's label moves right to make room for the new search button.
  Ctl<TLabel>("lblFilialCitiBank")->SetLeft(psqFilial->Left() + psqFilial->Width() + 6);
  filial->OnExit = [this](TObject*) { dbeFilialCitiBankExit(); };
  filial->OnKeyDown = [psqFilial](TObject*, Word& key, TShiftState) {
    if (key == VK_F3) psqFilial->Click();
  };
  psqFilial->OnClick = [this, filial](TObject*) {
    if (filial->CanFocus()) filial->SetFocus();
    F_PesquisaGlobal->Query->SQL().SetText(SQL_FilialCitiBank);
    // Here the code is the first column, unlike in the bank searches, and the statement is a fixed
    // list without a word parameter. Both settings must be written, because the shared search form
    // keeps those of its last use.
    F_PesquisaGlobal->ResultField = 1;
    F_PesquisaGlobal->WordSearch = false;
    const Variant v = F_PesquisaGlobal->Open();
    if (!v.IsNull()) Campo("CODIGO_FILIAL")->SetAsString(VarToStr(v));
  };
}

// Finds the page by the edit's name and runs its exit; an edit that belongs to no slip page does
// nothing.
void TF_Titulo_Pagar_Detalhe_Modalidade::BancoTituloSai(TDBEdit* edit) {
  for (const TPaginaTitulo& p : PaginasTitulo())
    if (edit->Name() == QLatin1String(p.banco)) return BancoTituloSai(p);
}

// Runs in a fixed order: the bank's name goes to the label, the bank's default type into the row,
// and the type's exit then shows the description and rebuilds the grid. The type has to be settled
// before that last step, because the grid's fields depend on it.
void TF_Titulo_Pagar_Detalhe_Modalidade::BancoTituloSai(const TPaginaTitulo& p) {
  if (!MainTable || !MainTable->Active()) return;
  TField* codigo = Campo("CODIGO_BANCO_FORNECEDOR");
  TLabel* nome = Ctl<TLabel>(p.nomeBanco);
  try {
    nome->SetCaption(VarToStr(NomeBanco(codigo->Value())));
  } catch (const Exception&) {
    // Pages that ignore the error go on with the label's former caption; on the others the error
    // leaves the method before the type is touched.
    if (!p.ignoraNome) throw;
  }
  if (p.avisaSemBanco && nome->Caption().isEmpty() && !codigo->AsString().isEmpty()) {
    MessageDlg(QStringLiteral("Banco não encontrado. Verifique!"), mtError, mbOK);
    TDBEdit* edit = Ctl<TDBEdit>(p.banco);
    if (edit->CanFocus()) edit->SetFocus();
  }
  // The default type is fetched once per bank, and always while the row has none.
  if ((!Ctl<TDBEdit>(p.banco)->Text().isEmpty() && Numero("CODIGO_BANCO_FORNECEDOR") != NovoCodBanco) ||
      Vazio(Campo("ID_TIPO_CODBAR"))) {
    const double tipo = TipoCodigoBarrasPadrao(codigo->Value());
    // Remembers the bank even when it has no default type. Going from bank 1 to 33 fetches the
    // default of 33 and stores 33; leaving the edit again with 33 skips the lookup, so a type
    // picked by hand in between survives. The member is shared by all the slip pages.
    NovoCodBanco = Numero("CODIGO_BANCO_FORNECEDOR");
    if (tipo > 0) {
      // A default replaces the type already in the row, since that one belonged to the former
      // bank.
      Campo("ID_TIPO_CODBAR")->SetAsFloat(tipo);
    } else if (p.saidaTipo == TSaidaTipo::Sicredi && !Ctl<TDBEdit>(p.tipo)->Text().isEmpty() &&
               !Ctl<TLabel>(p.rotuloTipo)->Caption().isEmpty()) {
      // On the Sicredi page a bank without a default drops the shown type and its description, as
      // they belong to the former bank. The grid is rebuilt at once so that it stops showing that
      // type's fields.
      Campo("ID_TIPO_CODBAR")->Clear();
      Ctl<TLabel>(p.rotuloTipo)->SetCaption(QString());
      MontaGridCamposBoleto();
    }
  }
  // This also covers a missing bank: leaving an empty bank edit ends in the type exit's warning
  // and abort, except on the Sicredi page while the type is empty.
  TipoCodBarSai(p);
}

void TF_Titulo_Pagar_Detalhe_Modalidade::TipoCodBarSai(const TPaginaTitulo& p) {
  if (!MainTable || !MainTable->Active()) return;
  const bool sicredi = p.saidaTipo == TSaidaTipo::Sicredi;
  TField* tipo = Campo("ID_TIPO_CODBAR");
  // Tested before the supplier's bank, so the Sicredi page can be left with neither filled in: the
  // grid is rebuilt for no type and no warning appears.
  if (sicredi && Vazio(tipo)) {
    MontaGridCamposBoleto();
    return;
  }
  if (Vazio(Campo("CODIGO_BANCO_FORNECEDOR"))) {
    Application->MessageBox(QStringLiteral("Informe o banco do fornecedor/pagamento para continuar!"),
                            QStringLiteral(".:: Advertência ::."), MB_ICONWARNING);
    // On most pages this is the bank edit; the Sicredi entry names the type edit instead. The
    // abort then ends the exit, so neither the description nor the grid changes.
    TDBEdit* foco = Ctl<TDBEdit>(p.semBanco);
    if (foco->CanFocus()) foco->SetFocus();
    Abort();
  }
  TLabel* rotulo = Ctl<TLabel>(p.rotuloTipo);
  // The bank goes into the filter as a whole number, so 237.0 is written as 237 without a decimal
  // part. An empty type is looked up as 0 rather than null.
  try {
    // Only a type of the supplier's bank has its description shown.
    rotulo->SetCaption(VarToStr(BuscaValorCampo(
        QStringLiteral("Tavro_Fin.Tipo_CodBar"), QStringLiteral("descricao"), QStringLiteral("Id_Tipo_CodBar"),
        QStringLiteral("Codigo_Banco = ") + QString::number(qlonglong(Numero("CODIGO_BANCO_FORNECEDOR"))),
        Vazio(tipo) ? Variant(0) : tipo->Value())));
  } catch (const Exception&) {
    // Where the error is ignored, the label keeps its former caption and the grid is still rebuilt
    // below.
    if (p.saidaTipo != TSaidaTipo::IgnoraErro) throw;
  }
  MontaGridCamposBoleto();
}

void TF_Titulo_Pagar_Detalhe_Modalidade::PesquisaTipoCodBar(const TPaginaTitulo& p) {
  TDBEdit* tipo = Ctl<TDBEdit>(p.tipo);
  if (tipo->CanFocus()) tipo->SetFocus();
  // Only the Banco do Brasil page refuses to search without a supplier bank. It moves the focus to
  // the bank and stops without a box.
  if (qstrcmp(p.sub, "TabDupBancariaBB") == 0 && Vazio(Campo("CODIGO_BANCO_FORNECEDOR"))) {
    TDBEdit* banco = Ctl<TDBEdit>("dbtCodBancoFornBB");
    if (banco->CanFocus()) banco->SetFocus();
    Abort();
  }
  // The supplier's bank is bound: without one the search lists nothing.
  F_PesquisaGlobal->Query->SQL().SetText(QStringLiteral("SELECT /*PRG #6018 */ descricao \"Descrição\", id_tipo_codbar \"Código\"\n"
                                                        "  FROM Tavro_Fin.tipo_codbar\n"
                                                        " WHERE Codigo_Banco = :codigo_banco\n"
                                                        "   AND descricao    like :wordsearch "));
  F_PesquisaGlobal->Query->ParamByName(QStringLiteral("codigo_banco")).SetValue(Campo("CODIGO_BANCO_FORNECEDOR")->Value());
  F_PesquisaGlobal->ResultField = 2;
  F_PesquisaGlobal->WordSearch = true;
  const Variant v = F_PesquisaGlobal->Open();
  if (v.IsNull()) return;
  Campo("ID_TIPO_CODBAR")->SetValue(v);
  // Runs the type's exit by hand, since writing the field does not: it shows the description and
  // lays out the fields of the chosen type.
  TipoCodBarSai(p);
}

void TF_Titulo_Pagar_Detalhe_Modalidade::DBEdit115Exit() {
  if (!MainTable || !MainTable->Active()) return;
  TField* codigo = Campo("CODIGO_BANCO_FORNECEDOR");
  try {
    Campo("BANCO_CREDITO")->SetAsString(VarToStr(NomeBanco(codigo->Value())));
  } catch (const Exception&) {
    // only the name is shown
  }
  // Reached even when the name lookup fails, because the error is swallowed above. The panel shows
  // for a filled-in bank other than 237: 341 shows it, while 237 or an empty code hides it.
  Vis("Panel14", !Vazio(codigo) && Numero("CODIGO_BANCO_FORNECEDOR") != 237);
}
