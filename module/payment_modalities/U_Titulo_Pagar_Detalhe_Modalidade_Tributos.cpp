// Tributes typed without a bar code: the tribute and IPVA sub-pages with each page's value sets,
// the social-security payment code's lookup and search, Unibanco's GPS list, Banco do Brasil's
// modality list and the FGTS boxes.
#include <QApplication>
#include <QFontMetrics>
#include <QToolButton>

#include "module/framework/U_PesquisaGlobal.h"
#include "module/framework/U_TAVRO.h"
#include "module/payment_modalities/U_Titulo_Pagar_Detalhe_Modalidade_p.h"
#include "module/payment_modalities/U_Titulo_Pagar_Modalidade_Regras.h"
#include "platform/ui/Dialogs.h"

using namespace modalidade;

namespace {

// 'T' a tribute page with fixed service types, 'L' one whose service types the database lists,
// 'I' an IPVA page.
struct TPaginaTributo {
  // Compared exactly with the sheet's Name in MontaTributo, so the spelling must follow the form,
  // as in "TabIpvaBradeco", whose control suffix is nevertheless "IpvaBradesco".
  const char* sub;
  const char* x;  // suffix of the control names
  char tipo;
  bool cnpjUm;    // CNPJ stored as "1" and CPF as "2" (else the other way round)
};

// A row of type 'L' also needs a row with the same suffix in kNomesLista, because MontaTributo
// takes the irregular control names from there and has no fallback for them.
const TPaginaTributo kPaginas[] = {
    {"TabTributoBB", "BB", 'T', true},
    {"TabTributoReal", "Real", 'T', true},
    {"TabTributoSantander", "Santander", 'T', false},
    {"TabTributoUnb", "Unb", 'T', false},
    {"TabTributoItau", "Itau", 'T', false},
    {"TabTributoBradesco", "Bradesco", 'T', true},
    {"TbSTributoSicoob", "Sicoob", 'L', false},
    {"tabSofisaTributo", "Sofisa", 'L', false},
    {"tabBanrisulTributo", "Banrisul", 'L', false},
    {"TbSTributoSicredi", "Sicredi", 'L', false},
    {"TabIpvaReal", "IpvaReal", 'I', true},
    {"TabIpvaItau", "IpvaItau", 'I', true},
    {"TabIpvaSantander", "IpvaSantander", 'I', true},
    {"TabIpvaBradeco", "IpvaBradesco", 'I', true},
};

// The reference, payment-code and exercise controls of the database-listed pages.
const struct {
  // The same suffix as TPaginaTributo::x; it is the key that joins the two tables.
  const char* x;
  // Read by position in MontaTributo: 0 and 1 are the reference, 2 to 5 the payment code, 6 and 7
  // the exercise. Swapping two entries gives a control another one's name without any compile
  // error.
  const char* nomes[8];  // reference label, edit; code label, edit, button, text; exercise label, edit
} kNomesLista[] = {
    {"Banrisul",
     {"lblBanrisulTributoNumeroReferencia", "edtBanrisulTributoNumeroReferencia", "lblBanrisulTributoCodPagamento",
      "edtBanrisulTributoCodPagamento", "btnBanrisulTributoCodPagamento", "ettBanrisulTributoCodPagamento",
      "LblExercicioBanrisul", "edtExercicioBanrisul"}},
    {"Sofisa",
     {"lblSofisaTributoNumeroReferencia", "edtSofisaTributoNumeroReferencia", "lblSofisaTributoCodPagamento",
      "edtSofisaTributoCodPagamento", "btnSofisaTributoCodPagamento", "ettSofisaTributoCodPagamento",
      "LblExercicioSofisa", "edtExercicioSofisa"}},
    {"Sicoob",
     {"Label310", "DBEdit189", "Label320", "Edt_CodigoPagamentoSicoob", "SpBCodigoPagamentoSicoob", "DBText25",
      "LblExercicioSicoob", "DBEditExercicioSicoob"}},
    {"Sicredi",
     {"LblSicrediTributoNumeroReferencia", "EdtSicrediTributoNumeroReferencia", "LblSicrediTributoCodPagamento",
      "EdtSicrediTributoCodPagamento", "SpbSicrediTributoCodPagamento", "TxtSicrediTributoCodPagamento",
      "LblExercicioSicredi", "EdtExercicioSicredi"}},
};

// Payment-code edits with their search buttons; `estrito` shows database errors of the lookup.
const struct {
  // LigaTributos finds both controls by these names. The Itau and Bradesco ones are put together
  // in MontaTributo from a base name and the page suffix, so a change there must be repeated here.
  const char* edit;
  const char* botao;
  bool estrito;
} kCodigosPagamento[] = {
    {"dbtCodigoPagamentoItau", "psqCodigoPagamentoItau", false},
    {"dbtCodigoPagamentoBradesco", "psqCodigoPagamentoBradesco", false},
    {"Edt_CodigoPagamentoSicoob", "SpBCodigoPagamentoSicoob", false},
    {"edtSofisaTributoCodPagamento", "btnSofisaTributoCodPagamento", false},
    {"edtBanrisulTributoCodPagamento", "btnBanrisulTributoCodPagamento", false},
    {"EdtSicrediTributoCodPagamento", "SpbSicrediTributoCodPagamento", true},
};

const char* const kFGTS[] = {"ckPagFGTSBB",   "ckPagFGTSReal",  "CkBPgtoFGTSSicoob",
                             "cxDBCheckBox1", "cxDBCheckBox2", "CkBPgtoFGTSSicredi"};

}  // namespace

// Builds one sub-page at run time. The sheet's name selects a row of kPaginas, the contributor
// fields common to the page types come first, and then the row's type decides the rest: the 'I'
// and 'L' branches return early, and what follows them is the 'T' layout. Controls are bound to
// their fields through Dado, but their event handlers come later, from LigaTributos.
void TF_Titulo_Pagar_Detalhe_Modalidade::MontaTributo(TTabSheet* aba) {
  const QString s = aba->Name();
  const TPaginaTributo* t = nullptr;
  for (const auto& p : kPaginas)
    if (s == QLatin1String(p.sub)) t = &p;
  // A sheet that is not in the table is left untouched, so the method may be called for other
  // kinds of page.
  if (!t) return;
  const QString x = QString::fromLatin1(t->x);
  const bool real = x == QLatin1String("Real");
  // Real's page keeps the unsuffixed names its configuration addresses.
  const auto nome = [&](const char* base, bool semSufixoNoReal = false) {
    // With the flag set, "dbeReferenciaTributo" stays as it is on Real and becomes
    // "dbeReferenciaTributoItau" on Itau. Without the flag Real gets its suffix too, as in
    // "dbeParcelaReal".
    return QString::fromLatin1(base) + (real && semSufixoNoReal ? QString() : x);
  };
  Fluxo fl(this, aba);
  // Makes one captioned edit on a panel of its own and returns the edit, so that a search button
  // can be attached to it. An empty panel or label name is passed on unchanged.
  const auto campo = [&](const QString& n, const char* rotulo, const char* dado, int w, const QString& painel = {},
                         const QString& nomeRotulo = {}) {
    // The panel is widened to the caption's measured width plus 6 pixels so that long captions are
    // not cut, while the edit keeps the width asked for.
    const int largura = std::max(w, QFontMetrics(QApplication::font()).horizontalAdvance(QString::fromUtf8(rotulo)) + 6);
    TPanel* p = fl.Painel(painel, largura, 40);
    Cria<TLabel>(this, p, nomeRotulo, 0, 0, largura, 14)->SetCaption(QString::fromUtf8(rotulo));
    return Dado(Cria<TDBEdit>(this, p, n, 0, 16, w, 21), dado);
  };
  // Must be called after the edit has its final place, since the button is positioned from it. For
  // an edit 90 wide at left 0 the button lands at 92, and the panel grows to at least 116.
  const auto lupa = [&](TWinControl* e, const QString& n) {
    auto* b = Cria<TSpeedButton>(this, e->Parent(), n, e->Left() + e->Width() + 2, e->Top(), 23, 21);
    b->SetSearchGlyph();
    static_cast<QToolButton*>(b->Widget())->setToolButtonStyle(Qt::ToolButtonIconOnly);
    b->SetHint(QStringLiteral("Pesquisa"));
    b->Parent()->SetWidth(std::max(b->Parent()->Width(), b->Left() + 24));
    return b;
  };
  // The radio group shows `item` but stores `valor`, so the order of the options can change
  // without altering stored data, as long as each pair stays together.
  const auto grupo = [&](const QString& n, const char* legenda, const char* dado,
                         std::initializer_list<std::pair<const char*, const char*>> opcoes, int colunas, int w,
                         const QString& painel = {}) {
    // Rounds the row count up: 8 options in 4 columns give (8 + 3) / 4 = 2 rows and a height of
    // 64, and 9 options in 3 columns give 3 rows and a height of 84.
    const int linhas = int((opcoes.size() + size_t(colunas) - 1) / size_t(colunas));
    TPanel* p = fl.Painel(painel, w, 24 + 20 * linhas);
    auto* g = Cria<TDBRadioGroup>(this, p, n, 0, 0, w, 24 + 20 * linhas);
    g->SetCaption(QString::fromUtf8(legenda));
    g->SetColumns(colunas);
    // Items and Values are parallel lists matched by index, so both grow in the same pass.
    for (const auto& [item, valor] : opcoes) {
      g->Items()->Add(QString::fromUtf8(item));
      g->Values()->Add(QString::fromLatin1(valor));
    }
    return Dado(g, dado);
  };
  // Who pays: the CNPJ and CPF values depend on the page; a stored value is never translated.
  const char* cnpj = t->cnpjUm ? "1" : "2";
  // A stored "1" therefore shows as CNPJ on the BB page and as CPF on the Santander tribute page.
  // The values from "3" upwards do not depend on the page.
  const char* cpf = t->cnpjUm ? "2" : "1";
  grupo(QStringLiteral("rgTipoContribuinte") + x, "Tipo de Identificação do Contribuinte", "TIPO_CONTRIBUINTE",
        {{"CNPJ", cnpj},
         {"CPF", cpf},
         {"NIT / PIS / PASEP", "3"},
         {"CEI", "4"},
         {"NB", "6"},
         {"Nº do Título", "7"},
         {"DEBCAD", "8"},
         {"REFERÊNCIA", "9"}},
        4, 600);
  fl.Quebra();
  TDBEdit* receita = campo(x == QLatin1String("Unb") ? QStringLiteral("dbeCodReceitaUnb") : nome("dbeCodReceita"),
                           "Código Receita (Tributo)", "CODIGO_RECEITA_TRIBUTO", 90);
  // LigaTributos looks this button up by name and connects it to psqCodPagGPSUnbClick.
  if (x == QLatin1String("Unb")) lupa(receita, QStringLiteral("psqCodPagGPSUnb"));
  campo(nome("dbeIdContribuinte"), "Identificação Contribuinte", "ID_CONTRIBUINTE", 150);
  campo(nome("dbeNomeContribuinte"), "Nome Contribuinte", "NOME_CONTRIBUINTE", 330);
  fl.Quebra();

  if (t->tipo == 'I') {
    campo(nome("dbeExercicio"), "Exercício/Ano Base (AAAA)", "EXERCICIO", 60);
    campo(nome("dbeRenavam"), "Renavam", "RENAVAM", 110);
    if (s == QLatin1String("TabIpvaSantander")) campo(nome("dbeNovoRenavam"), "Novo Renavam", "NOVO_RENAVAM", 110);
    campo(nome("dbeUF"), "Unidade Federativa", "UNIDADE_FEDERATIVA", 40);
    campo(nome("dbeMunicipio"), "Código Município", "CODIGO_MUNICIPIO", 90);
    campo(nome("dbePlaca"), "Placa", "PLACA", 80);
    // Santander's IPVA page ends here, without an installment group.
    if (s == QLatin1String("TabIpvaSantander")) return;
    fl.Quebra();
    // These two pages offer DPVAT as an extra first option with value "0". It shifts the positions
    // but not the values: "Parcela Nº 1" is at index 3 here and at index 2 on the Real page, and
    // is stored as "3" on both.
    const bool dpvat = s == QLatin1String("TabIpvaItau") || s == QLatin1String("TabIpvaBradeco");
    const QString painel = s == QLatin1String("TabIpvaReal") ? QStringLiteral("pnlParcelaIpvaReal") : QString();
    const QString n = QStringLiteral("rgParcela") + x;
    if (dpvat)
      grupo(n, "Parcela", "NUMERO_PARCELA_NOTIFICACAO",
            {{"Pagamento de DPVAT", "0"}, {"Parcela Única com Desconto", "1"}, {"Parcela Única sem Desconto", "2"},
             {"Parcela Nº 1", "3"}, {"Parcela Nº 2", "4"}, {"Parcela Nº 3", "5"}, {"Parcela Nº 4", "6"},
             {"Parcela Nº 5", "7"}, {"Parcela Nº 6", "8"}},
            3, 620, painel);
    else
      grupo(n, "Parcela", "NUMERO_PARCELA_NOTIFICACAO",
            {{"Parcela Única com Desconto", "1"}, {"Parcela Única sem Desconto", "2"}, {"Parcela Nº 1", "3"},
             {"Parcela Nº 2", "4"}, {"Parcela Nº 3", "5"}, {"Parcela Nº 4", "6"}, {"Parcela Nº 5", "7"},
             {"Parcela Nº 6", "8"}},
            3, 620, painel);
    return;
  }

  // Puts the FGTS identification, the seal and the seal's digit on a single panel, so that the
  // three can be shown or hidden together through the panel's name.
  const auto fgts = [&](const QString& painel) {
    TPanel* p = fl.Painel(painel, 330, 40);
    Cria<TLabel>(this, p, QString(), 0, 0, 150, 14)->SetCaption(QStringLiteral("Identificação do FGTS"));
    Dado(Cria<TDBEdit>(this, p, nome("dbeIdFGTS"), 0, 16, 150, 21), "ID_FGTS");
    Cria<TLabel>(this, p, QString(), 160, 0, 170, 14)->SetCaption(QStringLiteral("Lacre Conectividade Social"));
    Dado(Cria<TDBEdit>(this, p, nome("dbeLacreFGTS"), 160, 16, 120, 21), "NUMERO_LACRE_CONECT_SOCIAL");
    Cria<TLabel>(this, p, QString(), 284, 19, 8, 14)->SetCaption(QStringLiteral("-"));
    Dado(Cria<TDBEdit>(this, p, nome("dbeDigitoLacreFGTS"), 294, 16, 30, 21), "DIGITO_LACRE_CONECT_SOCIAL");
  };
  // The description beside the code is a bound text, not an input. It shows
  // DESCRICAO_PARAMETRO_PAG_INSS, which the lookup on leaving the edit fills in. With the edit 70
  // wide, the button sits at 72 and the text runs from 100 to 400, inside the panel's 410.
  const auto codigoPagamento = [&](const QString& rotulo, const QString& edit, const QString& botao,
                                   const QString& texto, const QString& painel = {}) {
    TPanel* p = fl.Painel(painel, 410, 40);
    Cria<TLabel>(this, p, rotulo, 0, 0, 200, 14)->SetCaption(QStringLiteral("Código Pagamento"));
    auto* e = Dado(Cria<TDBEdit>(this, p, edit, 0, 16, 70, 21), "CODIGO_PARAMETRO_PAG_INSS");
    TSpeedButton* b = lupa(e, botao);
    Dado(Cria<TDBText>(this, p, texto, b->Left() + 28, 19, 300, 17), "DESCRICAO_PARAMETRO_PAG_INSS");
  };

  if (t->tipo == 'L') {
    const char* const* n = nullptr;
    for (const auto& k : kNomesLista)
      if (x == QLatin1String(k.x)) n = k.nomes;
    // The names come from the table because they follow no common pattern: this edit is
    // "DBEdit189" on Sicoob and "edtSofisaTributoNumeroReferencia" on Sofisa.
    campo(QString::fromLatin1(n[1]), "Nº Referência (Tributo)", "NUMERO_REFERENCIA_TRIBUTO", 150, QString(),
          QString::fromLatin1(n[0]));
    campo(QString::fromLatin1(n[7]), "Exercício (MMAAAA)", "EXERCICIO", 90, QString(), QString::fromLatin1(n[6]));
    campo(nome("dbeOutras"), "Valor Outras Entidades", "VALOR_OUTRAS_ENTIDADES", 120);
    fl.Quebra();
    fgts(nome("pnlFGTS"));
    TPanel* p = fl.Painel(QString(), 330, 40);
    Cria<TLabel>(this, p, QString(), 0, 0, 300, 14)->SetCaption(QStringLiteral("Tipo Serviço / Tipo do Pagamento"));
    auto* l = Dado(Cria<TDBLookupComboBox>(this, p, nome("lkcFinalidadeDoc"), 0, 16, 320, 21), "FINALIDADE_DOC");
    // One data source serves the combos of the database-listed pages. The first such page built
    // creates it and the later ones reuse it. The form's member owns it and the combos receive a
    // plain pointer, so it must not be replaced while they are in use.
    if (!dsFinalidadeDoc_) {
      dsFinalidadeDoc_ = std::make_unique<TDataSource>();
      dsFinalidadeDoc_->SetDataSet(Q_FinalidadeDocPagto);
    }
    l->SetListSource(dsFinalidadeDoc_.get());
    l->SetKeyField(QStringLiteral("FINALIDADE_DOC"));
    l->SetListField(QStringLiteral("DESCRICAO_FINALIDADE_DOC"));
    fl.Quebra();
    codigoPagamento(QString::fromLatin1(n[2]), QString::fromLatin1(n[3]), QString::fromLatin1(n[4]),
                    QString::fromLatin1(n[5]));
    return;
  }

  // On Real the label and the edit lose the suffix here but the panel keeps it, giving
  // "pnlReferenciaTributoReal". Itau and Bradesco use another base name for the panel.
  campo(nome("dbeReferenciaTributo", true), "Nº Referência (Tributo)", "NUMERO_REFERENCIA_TRIBUTO", 150,
        x == QLatin1String("Itau") || x == QLatin1String("Bradesco") ? nome("pnlNumReferencia") : nome("pnlReferenciaTributo"),
        nome("lblReferenciaTributo", true));
  if (x == QLatin1String("Unb")) {
    auto* e = campo(QStringLiteral("dbeTipoDocUnb"), "Tipo Documento", "TIPO_DOCUMENTO", 40,
                    QStringLiteral("pnlTipoDocumentoTribUnb"));
    lupa(e, QStringLiteral("psqTipoDocUnb"));
    // Unb keeps the reference number on the page but disabled, with the document type and its
    // search next to it.
    if (auto* l = Ctl<TLabel>("lblReferenciaTributoUnb")) l->SetEnabled(false);
    Ctl<TDBEdit>("dbeReferenciaTributoUnb")->SetEnabled(false);
  }
  const bool itauBradesco = x == QLatin1String("Itau") || x == QLatin1String("Bradesco");
  if (itauBradesco) campo(nome("dbeHonorario"), "Valor Honorário", "VALOR_HONORARIO", 100, nome("pnlHonorario"));
  // Unlike the reference above, the panel's name loses the suffix on Real as well, giving
  // "pnlDataExercicio".
  campo(nome("dbeExercicio"), "Exercício", "EXERCICIO", 130, nome("pnlDataExercicio", true),
        nome("lblExercicio", true));
  campo(nome("dbeParcela"), "Número da Parcela / Notificação", "NUMERO_PARCELA_NOTIFICACAO", 110,
        nome("pnlParcelaTributo"));
  fl.Quebra();
  campo(nome("dbeReceita"), "Valor Receita Bruta Acumulada", "VALOR_RECEITA_BRUTA_ACUMULADA", 110,
        nome("pnlReceitaTributo"));
  campo(nome("dbeOutras"), "Valor Outras Entidades", "VALOR_OUTRAS_ENTIDADES", 110, nome("pnlValorOutrasEntidades"));
  campo(nome("dbeIe"), "Inscrição Estadual / Cód. Município / N° Declaração", "INSCRICAO_ESTADUAL", 150,
        nome("pnlIeTributo"));
  campo(nome("dbeDividaAtiva"), "Código Dívida Ativa / N° Etiqueta", "CODIGO_DIVIDA_ATIVA", 150,
        nome("pnlDividaAtivaTributo"));
  fl.Quebra();
  fgts(nome("pnlFGTS"));
  // Of the fixed-service pages, Itau and Bradesco are the two with a payment code. The edit and
  // button names produced here, such as "dbtCodigoPagamentoItau", are the ones listed in
  // kCodigosPagamento. Itau's panel goes without a suffix.
  if (itauBradesco)
    codigoPagamento(nome("lblCodigoPagamento"), nome("dbtCodigoPagamento"), nome("psqCodigoPagamento"),
                    nome("txtCodigoPagamento"),
                    x == QLatin1String("Itau") ? QStringLiteral("pnlCodigoPagamento") : nome("pnlCodigoPagamento"));
  fl.Quebra();
  // Both variants store into FINALIDADE_DOC with the same values for the same services; the other
  // pages also offer "14", the query of tributes to pay.
  if (itauBradesco)
    grupo(nome("rgTipoServicoTributo"), "Tipo do Serviço / Tipo do Pagamento", "FINALIDADE_DOC",
          {{"Pagamento de Tributos", "22"}, {"Pagamento Benefícios", "90"}, {"Pagamentos Diversos", "98"}}, 3, 600,
          nome("pnlTipoServicoTributo"));
  else
    grupo(nome("rgTipoServicoTributo"), "Tipo do Serviço / Tipo do Pagamento", "FINALIDADE_DOC",
          {{"Consulta de Tributos a pagar", "14"},
           {"Pagamento de Contas, Tributos e Impostos", "22"},
           {"Pagamento Benefícios", "90"},
           {"Pagamentos Diversos", "98"}},
          2, 600, nome("pnlTipoServicoTributo"));
}

// Connects the handlers of the tribute controls. The pages must already be built, because the
// controls are found by name and used at once.
void TF_Titulo_Pagar_Detalhe_Modalidade::LigaTributos() {
  for (const auto& k : kCodigosPagamento) {
    auto* e = Ctl<TDBEdit>(k.edit);
    auto* b = Ctl<TSpeedButton>(k.botao);
    const bool estrito = k.estrito;
    // The flag is inverted on the way: `estrito` is true for Sicredi, so engoleErros is false
    // there and a database error reaches the user.
    e->OnExit = [this, estrito](TObject*) { ValidaCodigoPagamentoINSS(!estrito); };
    // The edit goes along so that the search can run that edit's own exit handler after a choice.
    b->OnClick = [this, e](TObject*) { PesquisaCodigoPagamentoINSS(e); };
    // F3 obeys the state of the button, so a page that disables or hides the search also turns off
    // its shortcut.
    e->OnKeyDown = [b](TObject*, Word& key, TShiftState) {
      if (key == VK_F3 && b->Enabled() && b->Visible()) b->Click();
    };
  }
  // HSBC: its own silent lookup, and F3 always searches.
  auto* hsbc = Ctl<TDBEdit>("DBEdit11");
  auto* psqHsbc = Ctl<TSpeedButton>("SpeedButton9");
  hsbc->OnExit = [this](TObject*) { DBEdit11Exit(); };
  psqHsbc->OnClick = [this, hsbc](TObject*) { PesquisaCodigoPagamentoINSS(hsbc); };
  hsbc->OnKeyDown = [psqHsbc](TObject*, Word& key, TShiftState) {
    if (key == VK_F3) psqHsbc->Click();
  };
  auto* gps = Ctl<TSpeedButton>("psqCodPagGPSUnb");
  auto* tipoDoc = Ctl<TSpeedButton>("psqTipoDocUnb");
  gps->OnClick = [this](TObject*) { psqCodPagGPSUnbClick(); };
  tipoDoc->OnClick = [this](TObject*) { psqTipoDocUnbClick(); };
  // The init-capture copies the button pointer into the handler, which outlives this loop and its
  // temporary list of pairs.
  for (const auto& [edit, botao] : {std::pair{"dbeCodReceitaUnb", gps}, {"dbeTipoDocUnb", tipoDoc}})
    Ctl<TDBEdit>(edit)->OnKeyDown = [b = botao](TObject*, Word& key, TShiftState) {
      if (key == VK_F3 && b->Visible()) b->Click();
    };
  for (const char* c : kFGTS) Ctl<TDBCheckBox>(c)->OnClick = [this](TObject*) { PagamentoFGTSChange(); };
}

// Looks up the typed code and copies its id and description into the row. It ends in one of four
// ways: no usable code, nothing changes; found, both fields are written; not found, a message
// appears and both are cleared; database error, swallowed or passed on according to engoleErros.
void TF_Titulo_Pagar_Detalhe_Modalidade::ValidaCodigoPagamentoINSS(bool engoleErros) {
  TField* codigo = Campo("CODIGO_PARAMETRO_PAG_INSS");
  // Blank, non-numeric and zero codes all come out as 0 here and skip the lookup, so leaving an
  // empty edit raises no message.
  if (codigo->IsNull() || StrToIntDef(codigo->AsString().trimmed(), 0) == 0) return;
  try {
    TQuery q;
    q.SetDatabaseName(QStringLiteral("Data_Base"));
    q.SQL().SetText(QStringLiteral("SELECT /*PRG #6018 */ ID_PARAMETRO_PAGAMENTO_INSS, DESCRICAO   FROM "
                                   "TAVRO_RH.PARAMETRO_PAGAMENTO_INSS  WHERE CODIGO = :CODIGO_PARAMETRO_PAG_INSS"));
    // The code is compared as a number, so " 0012 " finds the same row as "12".
    q.ParamByName(QStringLiteral("CODIGO_PARAMETRO_PAG_INSS")).SetAsInteger(StrToIntDef(codigo->AsString().trimmed(), 0));
    q.Open();
    // Should several rows share the code, the first one returned is used.
    if (!q.IsEmpty()) {
      Campo("ID_PARAMETRO_PAGAMENTO_INSS")->SetValue(q.FieldByName(QStringLiteral("ID_PARAMETRO_PAGAMENTO_INSS"))->Value());
      Campo("DESCRICAO_PARAMETRO_PAG_INSS")->SetValue(q.FieldByName(QStringLiteral("DESCRICAO"))->Value());
      return;
    }
  } catch (const Exception&) {
    // The try block also covers the two field writes, so swallowing hides their exceptions along
    // with those of the query. Returning afterwards avoids reporting a failed lookup as an unknown
    // code.
    if (!engoleErros) throw;
    return;
  }
  MessageDlg(QStringLiteral("Atenção! \nCódigo de Pagamento não localizado!"), mtError, mbOK);
  // The typed code itself stays in the row for the user to correct; just the values derived from
  // it are removed.
  Limpa({"ID_PARAMETRO_PAGAMENTO_INSS", "DESCRICAO_PARAMETRO_PAG_INSS"});
}

// The HSBC counterpart of ValidaCodigoPagamentoINSS. It reads the two columns with separate
// lookups and shows no message, whether the code is unknown or the database fails.
void TF_Titulo_Pagar_Detalhe_Modalidade::DBEdit11Exit() {
  TField* codigo = Campo("CODIGO_PARAMETRO_PAG_INSS");
  if (codigo->IsNull() || StrToIntDef(codigo->AsString().trimmed(), 0) == 0) return;
  try {
    const auto busca = [&](const char* coluna) {
      return BuscaValorCampo(QStringLiteral("TAVRO_RH.PARAMETRO_PAGAMENTO_INSS"), QString::fromLatin1(coluna),
                             QStringLiteral("CODIGO"), QString(), codigo->Value());
    };
    const Variant descricao = busca("DESCRICAO");
    // Written before the id is looked up and converted, because a failure in those later steps
    // jumps to the catch and would otherwise leave the former description in place.
    Campo("DESCRICAO_PARAMETRO_PAG_INSS")->SetAsString(VarIsNull(descricao) ? QString() : descricao.AsString());
    const Variant id = busca("ID_PARAMETRO_PAGAMENTO_INSS");
    // An unknown code has no id to convert: the former one stays, as the description empties.
    Campo("ID_PARAMETRO_PAGAMENTO_INSS")->SetAsFloat(StrToFloat(VarIsNull(id) ? QString() : id.AsString()));
  } catch (const Exception&) {
    // the lookup is silent on this page
  }
}

// Opens the global search on the payment codes, writes the chosen code into the row and then runs
// the edit's exit handler, so the id and description follow from the same lookup as a typed code.
void TF_Titulo_Pagar_Detalhe_Modalidade::PesquisaCodigoPagamentoINSS(TDBEdit* edit) {
  if (edit && edit->CanFocus()) edit->SetFocus();
  // The search form and its query are shared with the other searches here, so each caller clears
  // the SQL and sets ResultField and WordSearch before Open.
  F_PesquisaGlobal->Query->SQL().Clear();
  F_PesquisaGlobal->Query->SQL().Add(
      QStringLiteral("SELECT /*PRG #6018 */ codigo \"Código\", substr(descricao,1,250) \"Descrição\"  "));
  F_PesquisaGlobal->Query->SQL().Add(QStringLiteral("FROM TAVRO_RH.PARAMETRO_PAGAMENTO_INSS WHERE "));
  F_PesquisaGlobal->Query->SQL().Add(QStringLiteral("descricao Like :WordSearch"));
  F_PesquisaGlobal->ResultField = 1;
  // Goes with the :WordSearch parameter in the SQL above; the two Unibanco searches set it to
  // false.
  F_PesquisaGlobal->WordSearch = true;
  const Variant escolha = F_PesquisaGlobal->Open();
  // A null result means nothing was chosen, and the row keeps its present code.
  if (VarIsNull(escolha)) return;
  Campo("CODIGO_PARAMETRO_PAG_INSS")->SetAsFloat(StrToFloat(escolha.AsString()));
  // The field was changed by code while the edit still has the focus, so its exit handler is
  // called by hand. For HSBC that is DBEdit11Exit, for the edits of kCodigosPagamento it is
  // ValidaCodigoPagamentoINSS.
  if (edit && edit->OnExit) edit->OnExit(edit);
}

void TF_Titulo_Pagar_Detalhe_Modalidade::psqCodPagGPSUnbClick() {
  auto* e = Ctl<TDBEdit>("dbeCodReceitaUnb");
  if (e->CanFocus()) e->SetFocus();
  F_PesquisaGlobal->Query->SQL().Clear();
  F_PesquisaGlobal->Query->SQL().Add(SQL_TipoDocUnb);
  // Runs the same SQL as psqTipoDocUnbClick but asks for result field 1, where that one asks for
  // 3. A change to the column order of SQL_TipoDocUnb affects both.
  F_PesquisaGlobal->ResultField = 1;
  F_PesquisaGlobal->WordSearch = false;
  const Variant escolha = F_PesquisaGlobal->Open();
  if (!VarIsNull(escolha)) Escreve("CODIGO_RECEITA_TRIBUTO", escolha.AsString());
}

// Fills TIPO_DOCUMENTO alone; the revenue code of the same list is written by its own search, not
// together with this one.
void TF_Titulo_Pagar_Detalhe_Modalidade::psqTipoDocUnbClick() {
  auto* e = Ctl<TDBEdit>("dbeTipoDocUnb");
  if (e->CanFocus()) e->SetFocus();
  F_PesquisaGlobal->Query->SQL().Clear();
  F_PesquisaGlobal->Query->SQL().Add(SQL_TipoDocUnb);
  F_PesquisaGlobal->ResultField = 3;
  F_PesquisaGlobal->WordSearch = false;
  const Variant escolha = F_PesquisaGlobal->Open();
  if (!VarIsNull(escolha)) Escreve("TIPO_DOCUMENTO", escolha.AsString());
}

void TF_Titulo_Pagar_Detalhe_Modalidade::PagamentoFGTSChange() {
  // Merely browsing rows must not write to them or rearrange the page from here.
  if (!MainTable || (MainTable->State() != dsEdit && MainTable->State() != dsInsert)) return;
  // The contributor type is preset while inserting; a row being edited keeps the type it has.
  if (Inserindo() && Numero("PAGAMENTO_FGTS") == 1) Escreve("TIPO_CONTRIBUINTE", QStringLiteral("2"));
  // Runs for ticking and unticking alike, after the preset, so the page is configured from the
  // updated row.
  ConfiguraPaginaModalidade();
}

// Brings the row in line with the entry chosen in Banco do Brasil's list: it clears fields the
// entry does not use, writes the entry's code and, on new rows, sets defaults. Without an active
// table or with another bank code than 1 it does nothing.
void TF_Titulo_Pagar_Detalhe_Modalidade::AplicaFormaLancamentoBB() {
  if (!MainTable || !MainTable->Active() || Numero("CODIGO_BANCO_MODALIDADE") != 1) return;
  // Happens before the list index is checked, so the payment code and its id are cleared even when
  // no entry is selected.
  Limpa({"CODIGO_PARAMETRO_PAG_INSS", "ID_PARAMETRO_PAGAMENTO_INSS"});
  const bool novo = Inserindo();
  // Starting values that the cases below may overwrite; a row being edited keeps its own unless a
  // case writes regardless.
  if (novo) {
    Escreve("TIPO_PESSOA_FAVORECIDO", QStringLiteral("F"));
    Escreve("FINALIDADE_DOC", QStringLiteral("20"));
  }
  const int e = Ctl<TDBComboBox>("dbFormaLancamento")->ItemIndex();
  const auto& entradas = ListaFixa(QStringLiteral("dbFormaLancamento"));
  // The combo's index is used directly in the fixed list, so the two must have the same order and
  // length; an index outside the list ends here, with the clearing and defaults above already
  // done.
  if (e < 0 || size_t(e) >= entradas.size()) return;
  Escreve("MODALIDADE_PAGAMENTO", QString::fromLatin1(entradas[size_t(e)].codigo));
  // Used by entries 0 to 3, which drop the contributor's type and identification; the remaining
  // entries keep them.
  const auto contribuinte = [&] { Limpa({"TIPO_CONTRIBUINTE", "ID_CONTRIBUINTE"}); };
  // The cases go by position in the list, not by the payment code, so inserting or moving an entry
  // in the list means renumbering them.
  switch (e) {
    case 0:
      Campo("CODIGO_BANCO_FORNECEDOR")->SetAsInteger(1);
      contribuinte();
      break;
    case 1:
      Limpa({"CONTA_CORRENTE_FORNECEDOR", "DIGITO_CONTA_FORNECEDOR"});
      contribuinte();
      break;
    case 2: contribuinte(); break;
    case 3:
      // Written on edited rows as well, unlike the values in case 4 and in the default branch,
      // which depend on `novo`.
      Escreve("FINALIDADE_DOC", QStringLiteral("30"));
      contribuinte();
      break;
    case 4:
      if (novo) Escreve("FINALIDADE_DOC", QStringLiteral("20"));
      break;
    case 5:
      // This entry drops the payee's whole bank destination: bank, branch and account with their
      // digits.
      Limpa({"CODIGO_BANCO_FORNECEDOR", "BANCO_CREDITO", "CODIGO_AGENCIA_FORNECEDOR", "DIGITO_AGENCIA_FORNECEDOR",
             "CONTA_CORRENTE_FORNECEDOR", "DIGITO_CONTA_FORNECEDOR"});
      break;
    default:
      // Entries from 6 up. A new row at index 11 first gets "20" from the defaults, then "98"
      // here, and then revenue code "6106" with accumulated gross revenue 0; the same choice on an
      // edited row leaves these three fields alone.
      if (novo) Escreve("FINALIDADE_DOC", QStringLiteral("98"));
      if (novo && e == 11) {
        Escreve("CODIGO_RECEITA_TRIBUTO", QStringLiteral("6106"));
        Campo("VALOR_RECEITA_BRUTA_ACUMULADA")->SetAsFloat(0);
      }
      break;
  }
}
