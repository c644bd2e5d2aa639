// The controls of the bank pages' sub-pages, laid out in rows; the names are the ones the page
// configuration and the lists address.
#include <QToolButton>

#include "module/payment_modalities/U_Titulo_Pagar_Detalhe_Modalidade_p.h"
#include "module/payment_modalities/U_Titulo_Pagar_Modalidade_Boleto.h"
#include "module/payment_modalities/U_Titulo_Pagar_Modalidade_Paginas.h"
#include "platform/ui/DBGrids.h"
#include <tuple>

using namespace modalidade;

namespace {

// One account credit sub-page and the control names it must carry. Where the four account names
// are null, Nome derives them from the sub-page's own name, so a row either fixes all four or
// leaves all four out. The bank edit and its search button are named in each row.
struct TNomesConta {
  const char* sub;
  const char* banco;
  const char* pesquisa;
  const char* agencia;
  const char* digitoAgencia;
  const char* conta;
  const char* digitoConta;
};

// Credit sub-pages whose account edits are addressed by name.
const TNomesConta kContas[] = {
    {"TabCreditoCCBB", "dbeCodBancoForn", "psqBancoBB1", "dbAgFornBB", "dbDigAgFornBB", "dbCcFornBB", "dbDigCcFornBB"},
    {"TabCreditoCCSantander", "dbeCodBancoFornSantander", "psqBancoSantander1", "dbAgFornSantander",
     "dbDigAgFornSantander", "dbCcFornSantander", "dbDigCcFornSantander"},
    {"TabCreditoCCReal", "dbeCodBancoFornReal", "psqBancoReal1", "dbAgFornReal", "dbDigAgFornReal", "dbCcFornReal",
     "dbDigCcFornReal"},
    {"TabCreditoCCUnb", "dbeCodBancoFornUnb", "psqBancoUnb1", "dbAgFornUnb", "dbDigAgFornUnb", "dbCcFornUnb",
     "dbDigCcFornUnb"},
    {"TabCreditoCCCtb", "dbeCodBancoFornCtb", "psqBancoCtb1", "dbAgFornCtb", "dbDigAgFornCtb", "dbCcFornCtb",
     "dbDigCcFornCtb"},
    {"TabCreditoCCItau", "dbeCodBancoFornItau", "psqBancoItau1", "dbAgFornItau", "dbDigAgFornItau", "dbCcFornItau",
     "dbDigCcFornItau"},
    {"TabCreditoCCBradesco", "dbeCodBancoFornBradesco", "psqBancoBradesco", "dbAgFornBradesco", "dbDigAgFornBradesco",
     "dbCcFornBradesco", "dbDigCcFornBradesco"},
    {"TabSheet_cc", "dbeCodBancoFornCC", "SpeedButton2", nullptr, nullptr, nullptr, nullptr},
    {"TabSheet_doc", "dbeCodBancoFornDOC", "SpeedButton3", nullptr, nullptr, nullptr, nullptr},
    {"TabSheet1HSBC", "dbeCodBancoFornHSBC", "SpeedButton8", nullptr, nullptr, nullptr, nullptr},
    {"tabBanrisulContaCorrente", "edtBanrisulBancoFornecedor", "btnBanrisulBancoFornecedor",
     "edtBanrisulAgenciaFornecedor", "edtBanrisulDigitoAgenciaFornecedor", "edtBanrisulContaCorrenteFornecedor",
     "edtBanrisulDigitoContaCorrenteFornecedor"},
    {"tabSafraContaCorrente", "edtSafraBancoFornecedor", "btnSafraBancoFornecedor", "edtSafraAgenciaFornecedor",
     "edtSafraDigitoAgenciaFornecedor", "edtSafraContaCorrenteFornecedor", "edtSafraDigitoContaCorrenteFornecedor"},
    {"tabSofisaContaCorrente", "edtSofisaBancoFornecedor", "btnSofisaBancoFornecedor", nullptr, nullptr, nullptr,
     nullptr},
    {"TbSCreditoCCSicoob", "DBEdit156", "SpeedButton29", nullptr, nullptr, nullptr, nullptr},
    {"TbSCreditoCCSicredi", "Edt_CredioBancoFornecedorSicredi", "btnBancoFornecedorSicredi", nullptr, nullptr, nullptr,
     nullptr},
};

// One slip sub-page. A null `banco` means no supplier bank row is built, and a null `rotulos`
// means the two information labels are not built. The two are independent: TabSheet2HSBC has a
// bank edit but no labels.
struct TNomesBoleto {
  const char* sub;
  const char* layout;   // layout radio group
  const char* codigo;   // plain bar-code edit
  const char* banco;    // the slip bank's edit
  const char* rotulos;  // suffix of the bank-name and bar-code-type labels
};

// Each `sub` listed here also needs an entry in PaginasBoleto(), because MontaSubpagina takes the
// label and clear-button names from there once a row of this table has matched.
const TNomesBoleto kBoletos[] = {
    {"TabDupBancariaBB", "rgTipoLayoutBB", "edtCodBarBB", nullptr, nullptr},
    {"TabDupBancariaSantander", "rgTipoLayoutSantander", "edtCodBarSantander", nullptr, nullptr},
    {"TabDupBancariaReal", "rgTipoLayoutReal", "edtCodBarReal", nullptr, nullptr},
    {"TabDupBancariaUnb", "rgTipoLayoutUnb", "edtCodBarUnb", nullptr, nullptr},
    {"TabDupBancariaCtb", "rgTipoLayoutCtb", "edtCodBarCtb", nullptr, nullptr},
    {"TabDupBancariaItau", "rgTipoLayoutItau", "edtCodBarItau", nullptr, nullptr},
    {"TabDupBancariaBradesco", "rgTipoLayoutBradesco", "edtCodBarBradesco", nullptr, nullptr},
    {"TabSheet_terceiro", "rg_Linha_Barra", "ed_Codigo_Barra", nullptr, nullptr},
    {"TabSheet2HSBC", "rgTipoLayoutHSBC", "edtCodBarHSBC", "dbeCodBancoFornHSBC2", nullptr},
    {"tabBanrisulTT", "rgTipoLayoutBanrisul", "edtBanrisulCodBarraTT", "edtBanrisulBancoFornecedorTT", "Banrisul"},
    {"tabSafraTitulo", "rgTipoLayoutSafra", "edtSafraCodBarraTT", "edtSafraBancoFornecedorTT", "Safra"},
    {"tabSofisaTT", "rgTipoLayoutSofisa", "edtSofisaCodBarraTT", "edtSofisaBancoFornecedorTT", "Sofisa"},
    {"TbSDupBancariaSicoob", "RdGTipoLayoutSicoob", "EdtCodBarraSicoob", "DBEdtCodBancoFornSicoob", "Sicoob"},
    {"TbSDupBancariaSicredi", "rgTipoLayoutSicredi", "Edt_CodBarraSicredi", "DBEdt_CodBancoFornSicredi", "Sicredi"},
};

// The Pix sub-pages share one layout and differ in control names. `chave` and `qrcode` name the
// two memos, `tipo` the key-type group and `servico` the group that writes FINALIDADE_DOC.
const struct {
  const char* sub;
  const char* tipo;
  const char* chave;
  const char* qrcode;
  const char* servico;
} kPix[] = {
    {"tbPIX", "cxTipoChave", "memoChave", "memoQRCode", "cxDBRG_itau_pix"},
    {"TabPix", "cxDBRG_tipo_chave_pix", "DBM_chave_pix", "DBM_pix_qrcode", "cxDBRG_tipo_do_pagamento"},
    {"tabSofisaPIX", "ckb_Sofisa_tipo_chave_pix", "edt_Sofisa_chave_pix", "edt_sofisa_pix_qrcode",
     "ckb_sofisa_tipo_do_pagamento"},
};

// Safra's document types and occurrences; new rows take "Outros" and "Inclusão".
// The five entries before "Outros" have no caption or code of their own: they keep the places
// and stay disabled.
const std::initializer_list<std::pair<const char*, const char*>> kSafraDocumentos{
    {"", ""}, {"", ""}, {"", ""}, {"", ""}, {"", ""}, {"Outros", "OUT"}};
// One option is still given as a list because the group builder takes a list. Both Safra
// sub-pages, account and slip, read this list and the one above, so a change here reaches both.
const std::initializer_list<std::pair<const char*, const char*>> kSafraOcorrencias{{"Inclusão", "01"}};

// Linear search of one of the name tables by sub-page name, case-sensitive, with the first match
// winning. It returns a pointer into the static table, or null, which MontaSubpagina uses to
// decide whether a sheet belongs to that kind of page.
template <class L>
const auto* Acha(const L& lista, const QString& sub) {
  for (const auto& x : lista)
    if (sub == QLatin1String(x.sub)) return &x;
  // The cast gives the null the same pointer type as the match above; a bare nullptr would leave
  // the two returns without a common type to deduce. The element inside decltype is never read.
  return static_cast<decltype(&lista[0])>(nullptr);
}

// Takes the fixed name when the table has one, otherwise builds one from the sub-page. TabSheet_cc
// with "AG" gives TabSheet_cc_AG, so the same field can appear on several sub-pages under
// different names.
QString Nome(const char* dado, const QString& sub, const char* campo) {
  return dado ? QString::fromLatin1(dado) : sub + QLatin1Char('_') + QString::fromLatin1(campo);
}

}  // namespace

TTabSheet* TF_Titulo_Pagar_Detalhe_Modalidade::Sub(const char* nome) const { return Ctl<TTabSheet>(nome); }

// Fills one empty sheet, choosing its contents by the sheet's name. The kinds are tried in order:
// account credit, slip, DDA, cheque, bills and taxes, Pix, and last the tribute builder that takes
// whatever is left. Each kind returns once it has built its controls, so a name placed in two
// tables would be handled by the earlier kind only. `banco` matters only for the clearing group
// shared by five banks.
void TF_Titulo_Pagar_Detalhe_Modalidade::MontaSubpagina(TTabSheet* aba, const QString& pagina, int banco) {
  const QString s = aba->Name();
  // The lambdas below capture this layout by reference and ask it for their panels, so the order
  // of their calls is the order of the controls on the sheet, and Quebra ends a row.
  Fluxo fl(this, aba);
  // A caption above a data edit, in a panel of its own, bound to the row's field `dado`. The panel
  // and label names are optional and are given where the page configuration has to hide or disable
  // them.
  const auto campo = [&](const QString& nome, const char* rotulo, const char* dado, int w, const QString& painel = {},
                         const QString& nomeRotulo = {}) {
    // Seven pixels a character plus eight, so a caption longer than its edit is not cut. "Hora
    // Consulta Saldo" has 19 characters and gives 141, though its edit is 70 wide. Decoding first
    // counts an accented letter once rather than as two bytes.
    const int largura = std::max(w, int(QString::fromUtf8(rotulo).size()) * 7 + 8);
    TPanel* p = fl.Painel(painel, largura, 40);
    auto* l = Cria<TLabel>(this, p, nomeRotulo, 0, 0, largura, 14);
    l->SetCaption(QString::fromUtf8(rotulo));
    return Dado(Cria<TDBEdit>(this, p, nome, 0, 16, w, 21), dado);
  };
  // A radio group bound to `dado`, whose options are pairs of caption and stored code. With
  // `colunas` 0 the options stand side by side in one line; otherwise they fill that many columns.
  const auto grupo = [&](const QString& nome, const char* legenda, const char* dado,
                         std::initializer_list<std::pair<const char*, const char*>> opcoes, int w, int colunas = 0,
                         const QString& painel = {}) {
    // Rounds up, so a partly filled last line still gets its height: 15 options in 2 columns make
    // 16 / 2 = 8 lines and a group 22 + 160 = 182 pixels high.
    const int linhas = colunas > 0 ? int((opcoes.size() + size_t(colunas) - 1) / size_t(colunas)) : 1;
    // Wide enough for every option's caption in its column.
    int maior = 0;
    for (const auto& o : opcoes) maior = std::max(maior, int(QString::fromUtf8(o.first).size()) * 7 + 30);
    // The given width is a minimum and 750 the ceiling. With "Pagamento Fornecedor" as the longest
    // of three options, 20 * 7 + 30 = 170 a column, so 3 * 170 + 12 = 522 replaces a requested
    // 460.
    w = std::min(750, std::max(w, maior * (colunas > 0 ? colunas : int(opcoes.size())) + 12));
    TPanel* p = fl.Painel(painel, w, 22 + 20 * linhas);
    auto* g = Cria<TDBRadioGroup>(this, p, nome, 0, 0, w, 22 + 20 * linhas);
    g->SetCaption(QString::fromUtf8(legenda));
    g->SetColumns(colunas > 0 ? colunas : int(opcoes.size()));
    // Captions and codes are added in step, because a position in Items must mean the same option
    // in Values. The page configuration also addresses options by position, so reordering a list
    // changes which option it enables.
    for (const auto& [item, valor] : opcoes) {
      g->Items()->Add(QString::fromUtf8(item));
      g->Values()->Add(QString::fromLatin1(valor));
    }
    return Dado(g, dado);
  };
  // Puts a search button two pixels to the right of an edit, inside the edit's own panel. It reads
  // the edit's position and parent, so the edit must be built first.
  const auto lupa = [&](TWinControl* e, const QString& nome) {
    auto* b = Cria<TSpeedButton>(this, e->Parent(), nome, e->Left() + e->Width() + 2, e->Top(), 23, 21);
    b->SetSearchGlyph();
    static_cast<QToolButton*>(b->Widget())->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // A panel made by `campo` is only as wide as its caption or edit, so it is widened when the
    // button would fall outside. An edit 60 wide puts the button at 62 and needs 86, which the 113
    // of "Banco do Título" already covers.
    b->Parent()->SetWidth(std::max(b->Parent()->Width(), b->Left() + 24));
    return b;
  };
  // The supplier bank row: code edit, search button and the bank's name as read-only text. The
  // button is returned because the account pages go on to register it by name, while the slip
  // pages ignore it.
  const auto bancoFornecedor = [&](const QString& nome, const QString& pesquisa) {
    TPanel* p = fl.Painel(QString(), 400, 40);
    auto* l = Cria<TLabel>(this, p, QString(), 0, 0, 160, 14);
    l->SetCaption(QStringLiteral("Banco do Fornecedor"));
    auto* e = Dado(Cria<TDBEdit>(this, p, nome, 0, 16, 50, 21), "CODIGO_BANCO_FORNECEDOR");
    TSpeedButton* b = lupa(e, pesquisa);
    Dado(Cria<TDBText>(this, p, s + QStringLiteral("_BANCO_CREDITO"), b->Left() + 28, 19, 340, 17), "BANCO_CREDITO");
    return b;
  };
  // The service types whose options follow the modality.
  const auto servicos = [&] {
    // The loop does not stop at a match, so a sub-page listed more than once gets one group for
    // each entry, and one not listed gets nothing.
    for (const TGrupoServico& g : GruposServico()) {
      if (s != QLatin1String(g.sub)) continue;
      fl.Quebra();
      // Three columns with the line count rounded up: 7 options give (7 + 2) / 3 = 3 lines and a
      // panel 82 high. The group takes its height from the panel, so the two stay equal.
      TPanel* p = fl.Painel(QString(), 750, 22 + 20 * int((g.opcoes.size() + 2) / 3));
      auto* r = Dado(Cria<TDBRadioGroup>(this, p, QString::fromLatin1(g.nome), 0, 0, 750, p->Height()), "FINALIDADE_DOC");
      r->SetCaption(QStringLiteral("Tipo do Serviço"));
      r->SetColumns(3);
      for (const TOpcaoServico& o : g.opcoes) {
        r->Items()->Add(QString::fromUtf8(o.caption));
        r->Values()->Add(QString::fromLatin1(o.valor));
      }
    }
  };
  // Every account page writes the same row fields for bank, agency, account and digits; what
  // changes from bank to bank is the control names and the extra groups further down.
  if (const TNomesConta* c = Acha(kContas, s)) {
    TSpeedButton* b = bancoFornecedor(QString::fromLatin1(c->banco), QString::fromLatin1(c->pesquisa));
    // Only the buttons named here join the list of favoured-party bank searches. SpeedButton3 of
    // the DOC page and the Banrisul, Safra, Sofisa and Sicredi buttons stay out, and a renamed
    // button would drop out with no error.
    for (const char* n : {"SpeedButton29", "SpeedButton2", "SpeedButton8", "psqBancoBB1", "psqBancoReal1", "psqBancoUnb1",
                          "psqBancoCtb1", "psqBancoItau1", "psqBancoSantander1", "psqBancoBradesco"})
      if (b->Name() == QLatin1String(n)) PesquisasBancoFavorecido.push_back(b);
    // The old Bradesco DOC page fits its purposes and account kinds by sharing the first rows.
    const bool doc = s == QLatin1String("TabSheet_doc");
    // Placed before the row break, so on the DOC page the time edit shares the line of the
    // supplier bank.
    if (doc)
      campo(QStringLiteral("AdrockDBDateTimeEdit4"), "Hora Consulta Saldo", "HORA_CONSULTA_SALDO", 70, QString(),
            QStringLiteral("lblHoraSaldoDOC"));
    fl.Quebra();
    // Itaú's and Bradesco's labels are enabled with their edits.
    const QString x = s == QLatin1String("TabCreditoCCItau")       ? QStringLiteral("Itau")
                      : s == QLatin1String("TabCreditoCCBradesco") ? QStringLiteral("Bradesco")
                                                                   : QString();
    // For Itaú and Bradesco this gives names such as lblAgFornItau. Elsewhere it gives an empty
    // name, and the label is created without one.
    const auto rotulo = [&](const char* base) { return x.isEmpty() ? QString() : QLatin1String(base) + x; };
    campo(Nome(c->agencia, s, "AG"), "Agência", "CODIGO_AGENCIA_FORNECEDOR", 60, {}, rotulo("lblAgForn"));
    campo(Nome(c->digitoAgencia, s, "DAG"), "Dígito", "DIGITO_AGENCIA_FORNECEDOR", 30, {}, rotulo("lblDigAgForn"));
    campo(Nome(c->conta, s, "CC"), "Conta Corrente", "CONTA_CORRENTE_FORNECEDOR", 110, {}, rotulo("lblContaForn"));
    campo(Nome(c->digitoConta, s, "DCC"), "Dígito", "DIGITO_CONTA_FORNECEDOR", 30, {}, rotulo("lblDigContaForn"));
    const bool santander = s == QLatin1String("TabCreditoCCSantander");
    // The account kind takes three forms. HSBC and the general case store 1 or 2 in TIPO_CONTA,
    // while the DOC page asks for the ownership here, stored as C or D in CAMPO_LIVRE, and fills
    // TIPO_CONTA from a longer group of its own below. Santander's group sits in a named panel
    // because its configuration shows it for modality 03 only.
    if (s == QLatin1String("TabSheet1HSBC"))
      grupo(QStringLiteral("AdrockDBRadioGroup6"), "Tipo da Conta", "TIPO_CONTA",
            {{"1 - Conta Corrente", "1"}, {"2 - Poupança", "2"}}, 260);
    else if (doc)
      grupo(QStringLiteral("AdrockRadioGroup2"), "Tipo DOC/TED", "CAMPO_LIVRE",
            {{"C (Outra Titularidade)", "C"}, {"D (Mesma Titularidade)", "D"}}, 360);
    else
      grupo(s + QStringLiteral("_TIPO_CONTA"), "Tipo de Conta", "TIPO_CONTA", {{"Conta Corrente", "1"}, {"Poupança", "2"}},
            220, 0, santander ? QStringLiteral("pnlTipoContaSantander") : QString());
    fl.Quebra();
    servicos();
    // What follows depends on the bank. The Itaú and Bradesco credit sub-pages match no branch and
    // so end with whatever the service types above gave them.
    if (s == QLatin1String("TabCreditoCCBB")) {
      // ConfiguraBrasil disables the option at position 0 for modality 05, so the supplier payment
      // must stay first. The named panel lets it hide the whole group for modality 04.
      grupo(QStringLiteral("rgTipoServicoBB"), "Tipo do Serviço", "FINALIDADE_DOC",
            {{"Pagamento Fornecedor", "20"}, {"Pagamento Salários", "30"}, {"Pagamentos Diversos", "98"}}, 460, 0,
            QStringLiteral("pnlTipoServPagBB"));
    } else if (santander) {
      // The longest caption, "TED CIP ou STR", needs 14 * 7 + 30 = 128 for each of four options,
      // so this group comes out 524 wide rather than 300.
      grupo(QStringLiteral("rgCamaraCompensacaoSantander"), "Câmara de Compensação", "CODIGO_COMPENSACAO",
            {{"TED CIP", "018"}, {"TED STR", "810"}, {"DOC", "700"}, {"TED CIP ou STR", "888"}}, 300, 0,
            QStringLiteral("pnlCamaraCompensacaoSantander"));
      grupo(QStringLiteral("rgTipoServicoSantander"), "Tipo do Serviço", "FINALIDADE_DOC",
            {{"Fornecedores", "20"}, {"Salários", "30"}, {"Diversos", "98"}}, 300, 0,
            QStringLiteral("pnlTipoServicoSantander"));
    } else if (s == QLatin1String("TabCreditoCCReal")) {
      grupo(QStringLiteral("rgCamaraCompensacaoReal"), "Câmara de Compensação", "CODIGO_COMPENSACAO",
            {{"Mesmo Banco", "000"}, {"DOC", "700"}, {"TED", "018"}}, 300);
      grupo(QStringLiteral("rgTipoServicoReal"), "Tipo do Serviço", "FINALIDADE_DOC",
            {{"Fornecedores", "20"}, {"Salários", "30"}, {"Diversos", "98"}}, 300);
    } else if (s == QLatin1String("TabCreditoCCUnb")) {
      // "TED Especial" must stay at position 2: ConfiguraUnibanco enables that position for
      // modality 01 alone.
      grupo(QStringLiteral("rgCamaraCompensacaoUnb"), "Câmara de Compensação", "CODIGO_COMPENSACAO",
            {{"DOC", "5"}, {"TED", "7"}, {"TED Especial", "8"}}, 300);
      fl.Quebra();
      // The order is part of the contract with ConfiguraUnibanco, which switches positions 0 to 3
      // together and positions 4 and 5 together, by modality.
      grupo(QStringLiteral("rgTipoServicoUnb"), "Tipo do Serviço", "FINALIDADE_DOC",
            {{"Pagamento Salários", "1"},
             {"Pagamento de Fornecedores", "2"},
             {"Pagamento de Terceiros", "3"},
             {"Seviços", "4"},
             {"Ordem de Pagamento", "7"},
             {"Cheque Administrativo", "8"}},
            560, 3);
    } else if (s == QLatin1String("TabCreditoCCCtb")) {
      // ConfiguraCitibank shows this panel for modality 073 only. The label to the right of the
      // edit starts empty and is filled by dbeFilialCitiBankExit with the branch found for the
      // code.
      TPanel* p = fl.Painel(QStringLiteral("pnlFilialCCCtb"), 420, 40);
      Cria<TLabel>(this, p, QString(), 0, 0, 200, 14)->SetCaption(QStringLiteral("Filial Emissora do Cheque"));
      auto* e = Dado(Cria<TDBEdit>(this, p, QStringLiteral("dbeFilialCitiBank"), 0, 16, 60, 21), "CODIGO_FILIAL");
      Cria<TLabel>(this, p, QStringLiteral("lblFilialCitiBank"), e->Width() + 8, 19, 340, 14);
    } else if (s == QLatin1String("TabSheet_cc")) {
      // ConfiguraBradesco writes 05 on a new row of modality 01, which preselects "Outros" here,
      // so that code has to remain among the options.
      grupo(QStringLiteral("rgTipoDocumentoBradesco"), "Tipo de Documento", "TIPO_DOCUMENTO",
            {{"Nota Fiscal / Fatura", "01"}, {"Fatura", "02"}, {"Nota Fiscal", "03"}, {"Duplicata", "04"}, {"Outros", "05"}},
            560, 3);
      campo(QStringLiteral("edtHoraSaldoCC"), "Hora Consulta Saldo", "HORA_CONSULTA_SALDO", 70, QString(),
            QStringLiteral("lblHoraSaldoCC"));
    } else if (doc) {
      // The group is kept in a variable because the alternative group below is placed in the same
      // panel. Its 15 options in two columns take 8 lines.
      auto* primeira = grupo(QStringLiteral("AdrockRadioGroup3"), "Finalidade", "FINALIDADE_DOC",
            {{"Crédito em Conta Corrente", "1"},
             {"Pagamento de Aluguel/Condomínios", "2"},
             {"Pagamento de Duplicatas/Títulos", "3"},
             {"Pagamento de Dividendos", "4"},
             {"Pagamento de Mensalidades Escolares", "5"},
             {"Pagamento de Salários", "6"},
             {"Pagamento de Fornec/Honor.", "7"},
             {"Operações de Câmbio/Fundos/Bolsa Valores", "8"},
             {"Repasse Arrec./Pagto Tributos", "9"},
             {"Transferência Internac. em Reais", "10"},
             {"DOC/TED para Poupança", "11"},
             {"DOC/TED para Depósito Judicial", "12"},
             {"Pensão Alimentícia", "13"},
             {"Restituição de Imposto de Renda", "14"},
             {"Outros", "99"}},
            740, 2);
      // In the same place, for a transfer between accounts of one holder: it writes the title's own
      // purpose, bound when the form opens.
      auto* titulo = Cria<TDBRadioGroup>(this, primeira->Parent(), QStringLiteral("AdrockRadioGroup4"), 0, 0, 520, 42);
      titulo->SetCaption(QStringLiteral("Finalidade"));
      titulo->SetColumns(2);
      for (const auto& [item, valor] : {std::pair{"Crédito em Conta Corrente", "1"}, {"DOC para Depósito Judicial", "12"}}) {
        titulo->Items()->Add(QString::fromUtf8(item));
        titulo->Values()->Add(QString::fromLatin1(valor));
      }
      // Not passed through Dado, which would tie it to the modality row; this group belongs to the
      // title, so it goes to a list of its own for the later binding.
      doTitulo_.push_back(titulo);
      // Both groups start at the top left corner of one panel, so only one of them may be visible
      // at a time.
      titulo->SetVisible(false);
      fl.Quebra();
      grupo(QStringLiteral("AdrockDBRadioGroup1"), "Tipo Conta", "TIPO_CONTA",
            {{"Conta Corrente Individual", "01"},
             {"Conta Poupança Individual", "02"},
             {"Cota Depósito judicial/Dep. consignação Individual", "03"},
             {"Conta Corrente Conjunta", "11"},
             {"Conta Poupança Conjunta", "12"},
             {"Conta depósito judicial/Dep. consignação conjunta", "13"}},
            740, 2);
    } else if (s == QLatin1String("TabSheet1HSBC")) {
      grupo(QStringLiteral("AdrockDBRadioGroup12"), "Finalidade", "FINALIDADE_DOC",
            {{"Crédito em Conta", "01"}, {"Pagamento de Salários", "02"}, {"Pagamento de Fornecedores", "20"}, {"Tributos", "95"}},
            600);
      fl.Quebra();
      // A named panel holding the INSS code, its search button and the description. The two data
      // controls are bound to separate fields of the row, one for the code and one for the text.
      TPanel* p = fl.Painel(QStringLiteral("pnlCodPagInssHSBC"), 520, 40);
      Cria<TLabel>(this, p, QStringLiteral("lblCodPagInssHSBC"), 0, 0, 200, 14)
          ->SetCaption(QStringLiteral("Código Pagamento INSS"));
      auto* e = Dado(Cria<TDBEdit>(this, p, QStringLiteral("DBEdit11"), 0, 16, 60, 21), "CODIGO_PARAMETRO_PAG_INSS");
      TSpeedButton* b = lupa(e, QStringLiteral("SpeedButton9"));
      Dado(Cria<TDBText>(this, p, QStringLiteral("DBText4"), b->Left() + 28, 19, 400, 17),
           "DESCRICAO_PARAMETRO_PAG_INSS");
    } else if (s == QLatin1String("tabBanrisulContaCorrente") || s == QLatin1String("tabSofisaContaCorrente") ||
               s == QLatin1String("TbSCreditoCCSicoob") || s == QLatin1String("TbSCreditoCCSicredi") ||
               s == QLatin1String("tabSafraContaCorrente")) {
      // The name and the codes below follow `banco`, while the branch was chosen by the sheet's
      // name, so the caller must pass the bank that owns the sheet. Any bank number other than 41,
      // 637, 756 and 748 falls to the Safra name.
      const char* nome = banco == 41    ? "rgpBanrisulCamaraCompensacao"
                         : banco == 637 ? "rgpSofisaCamaraCompensacao"
                         : banco == 756 ? "cxDBRadioGroup28"
                         : banco == 748 ? "RGCompensacaoSicredi"
                                        : "rgpSafraCamaraCompensacao";
      // Safra's group stores its own codes and sits in a panel its configuration hides for cheques.
      auto* g = banco == 422 ? grupo(QString::fromLatin1(nome), "Câmara de Compensação", "CODIGO_COMPENSACAO",
                                     {{"DOC", "01"}, {"TED", "02"}, {"CC", "03"}}, 300, 0,
                                     QStringLiteral("pnlSafraCamaraCompensacao"))
                             : grupo(QString::fromLatin1(nome), "Câmara de Compensação", "CODIGO_COMPENSACAO",
                                     {{"DOC", "700"}, {"TED", "018"}, {"PIX", "009"}}, 300);
      // Safra alone also needs a document type and an occurrence. Six document entries in three
      // columns make two lines, with "Outros" in the last place.
      if (banco == 422) {
        fl.Quebra();
        grupo(QStringLiteral("rgSafraTipoDocumento"), "Tipo de Documento", "TIPO_DOCUMENTO", kSafraDocumentos, 560, 3);
        grupo(QStringLiteral("rgSafraCodigoOcorrencia"), "Código de Ocorrência", "INDICATIVO_FORMA_PAGAMENTO",
              kSafraOcorrencias, 300);
      }
      if (banco == 41) {
        // Banrisul's clearing group, Pix key type and Pix key are also kept in members, so they
        // can be reached without a lookup by name.
        rgpBanrisulCamaraCompensacao = g;
        fl.Quebra();
        // The Pix controls share one panel and are hidden or shown together, so they are placed by
        // hand instead of by `grupo`: the two groups side by side down to 62, the caption at 66
        // and the memo from 82 to 108 of the 110 available.
        TPanel* p = fl.Painel(QStringLiteral("pnlBanrisulPix"), 740, 110);
        ckb_Banrisul_tipo_chave_pix =
            Dado(Cria<TDBRadioGroup>(this, p, QStringLiteral("ckb_Banrisul_tipo_chave_pix"), 0, 0, 380, 62), "TIPO_CHAVE");
        ckb_Banrisul_tipo_chave_pix->SetCaption(QStringLiteral("Tipo Chave"));
        ckb_Banrisul_tipo_chave_pix->SetColumns(3);
        int i = 1;
        for (const char* t : {"Telefone", "E-mail", "CPF/CNPJ", "Chave Aleatória", "Dados Bancários"}) {
          ckb_Banrisul_tipo_chave_pix->Items()->Add(QString::fromUtf8(t));
          // Codes follow the order of the captions, from 01 for "Telefone" to 05 for "Dados
          // Bancários". The prefix is a plain zero, so the pattern holds for up to nine options; a
          // tenth would become 010.
          ckb_Banrisul_tipo_chave_pix->Values()->Add(QStringLiteral("0%1").arg(i++));
        }
        auto* conta = Dado(Cria<TDBRadioGroup>(this, p, QStringLiteral("ckb_Banrisul_tipo_conta_pix"), 390, 0, 340, 62),
                           "TIPO_CONTA");
        conta->SetCaption(QStringLiteral("Tipo Conta"));
        conta->SetColumns(2);
        for (const auto& [t, v] : {std::pair{"Conta Corrente", "01"}, {"Conta Pagamento", "02"}, {"Conta Poupança", "03"}}) {
          conta->Items()->Add(QString::fromUtf8(t));
          conta->Values()->Add(QString::fromLatin1(v));
        }
        Cria<TLabel>(this, p, QString(), 0, 66, 100, 14)->SetCaption(QStringLiteral("Chave Pix"));
        edt_Banrisul_chave_pix = Dado(Cria<TDBMemo>(this, p, QStringLiteral("edt_Banrisul_chave_pix"), 0, 82, 730, 26), "CHAVE_PIX");
      }
    }
    return;
  }
  if (const TNomesBoleto* b = Acha(kBoletos, s)) {
    // The bar-code or typed-line choice steers how the code is read and is not a field of the row,
    // hence the empty field name.
    grupo(QString::fromLatin1(b->layout), " Tipo Lay-Out ", "", {{"Código de Barra", "B"}, {"Linha Digitável", "L"}}, 260);
    // `grupo` has just registered the layout group through Dado as if it were row data. Removing
    // the last entry of both lists takes it out again, so these two lines must directly follow
    // that call, and both lists must shrink together.
    ligados_.pop_back();
    campos_.pop_back();
    const TPaginaBoleto* pb = nullptr;
    for (const TPaginaBoleto& x : PaginasBoleto())
      if (s == QLatin1String(x.sub)) pb = &x;
    TPanel* p = fl.Painel(QString(), 460, 40);
    Cria<TLabel>(this, p, QString::fromLatin1(pb->rotulo), 0, 0, 200, 14)->SetCaption(QStringLiteral("Código de Barra"));
    // A typed line has 47 digits, the longest code a slip gives.
    auto* codigo = Cria<TEdit>(this, p, QString::fromLatin1(b->codigo), 0, 16, 430, 21);
    codigo->SetMaxLength(47);
    codigo->SetColor(clInfoBk);
    // Starts two pixels after the 430-wide edit and ends at 455, inside the panel's 460. Its name
    // comes from PaginasBoleto, like that of the caption above the edit.
    auto* limpa = Cria<TSpeedButton>(this, p, QString::fromLatin1(pb->limpa), 432, 16, 23, 21);
    limpa->SetCaption(QStringLiteral("X"));
    limpa->SetHint(QStringLiteral("Limpar"));
    fl.Quebra();
    if (b->banco) {
      // The search button gets a derived name such as tabSafraTitulo_psqBanco and is not added to
      // the favoured-party searches, unlike most of those on the account pages.
      bancoFornecedor(QString::fromLatin1(b->banco), s + QStringLiteral("_psqBanco"));
      fl.Quebra();
    }
    // Both labels are created without a caption, under names made from the suffix, for example
    // LblBancoFornSofisa and LblTipoCodigoBarraSofisa.
    if (b->rotulos) {
      TPanel* r = fl.Painel(QString(), 740, 18);
      Cria<TLabel>(this, r, QStringLiteral("LblBancoForn") + QString::fromLatin1(b->rotulos), 0, 0, 360, 14);
      Cria<TLabel>(this, r, QStringLiteral("LblTipoCodigoBarra") + QString::fromLatin1(b->rotulos), 370, 0, 360, 14);
      fl.Quebra();
    }
    // The same four fields appear on every slip sub-page, so the sub-page's name goes in front of
    // each edit's name to keep them apart on the form.
    campo(s + QStringLiteral("_VALOR_DOCUMENTO"), "Valor Documento", "VALOR_DOCUMENTO", 100);
    campo(s + QStringLiteral("_VENC"), "Vencimento", "DATA_VENCIMENTO_BOLETO", 90);
    campo(s + QStringLiteral("_PAG"), "Pagamento", "DATA_PAGAMENTO_BOLETO", 90);
    campo(s + QStringLiteral("_NOSSO_NUMERO"), "Nosso Número", "NOSSO_NUMERO", 140);
    fl.Quebra();
    // The fields the bar-code type fills, for correction.
    TPanel* pg = fl.Painel(QString(), 560, 150);
    auto* grade = Cria<TDBGrid>(this, pg, QStringLiteral("grdCampos") + s, 0, 0, 556, 146);
    // Adds editing to the options the grid already has instead of replacing them.
    grade->SetOptions(grade->Options() | dgEditing);
    // Inside this loop `campo` is the column's field name and hides the lambda of the same name,
    // so a data edit cannot be built from here.
    for (const auto& [campo, titulo, largura] : {std::tuple{"DESCRICAO_CAMPO", "Campo", 240},
                                                 std::tuple{"VALOR_CAMPO", "Valor", 290}}) {
      TColumn* c = grade->Columns()->Add();
      c->SetFieldName(QString::fromLatin1(campo));
      c->Title()->SetCaption(QString::fromLatin1(titulo));
      c->SetWidth(largura);
      // The description only tells the user which field the line is; the value beside it is the
      // part that can be corrected. The text is compared by content, since the pointers themselves
      // need not be equal.
      c->SetReadOnly(qstrcmp(campo, "DESCRICAO_CAMPO") == 0);
    }
    // Sicredi and SICOOB also take the current field's value in an edit of its own.
    if (const char* valor = s == QLatin1String("TbSDupBancariaSicredi") ? "DBEdit210"
                            : s == QLatin1String("TbSDupBancariaSicoob") ? "DBEdit184"
                                                                          : nullptr) {
      fl.Quebra();  // right of the grid sit the bank and bar-code type
      TPanel* pv = fl.Painel(QString(), 170, 40);
      Cria<TLabel>(this, pv, QString(), 0, 0, 170, 14)->SetCaption(QStringLiteral("Valor do Campo"));
      // Created without Dado because it follows the current line of the grid's fields and not the
      // modality row.
      Cria<TDBEdit>(this, pv, QString::fromLatin1(valor), 0, 16, 166, 21);
    }
    fl.Quebra();
    servicos();
    if (s == QLatin1String("TabDupBancariaBB") || s == QLatin1String("TabDupBancariaReal")) {
      // "TabDupBancaria" is 14 characters long, so what remains is "BB" or "Real". It yields
      // rgTipoServicoDupBB and ckPagFGTSReal, the names the two banks' configurations look up.
      const QString sufixo = s.mid(14);
      grupo(QStringLiteral("rgTipoServicoDup") + sufixo, "Tipo do Serviço", "FINALIDADE_DOC",
            {{"Pagamento Fornecedor", "20"}, {"Pagamentos Diversos", "98"}, {"Tributos", "22"}}, 420);
      TPanel* k = fl.Painel(QString(), 200, 40);
      auto* fgts = Dado(Cria<TDBCheckBox>(this, k, QStringLiteral("ckPagFGTS") + sufixo, 0, 16, 190, 21), "PAGAMENTO_FGTS");
      fgts->SetCaption(QStringLiteral("Pagamento de FGTS"));
      // The flag is stored as 1 or 0, and the configuration compares the field with 1 to decide
      // whether the tribute sub-page joins the slip one for modality 11.
      fgts->SetValueChecked(QStringLiteral("1"));
      fgts->SetValueUnchecked(QStringLiteral("0"));
      // A new FGTS flag changes the sub-pages the bill shows.
      fgts->OnClick = [this](TObject*) { ConfiguraPaginaModalidade(); };
    } else if (s == QLatin1String("TabDupBancariaItau")) {
      TPanel* pg = fl.Painel(QStringLiteral("pnlPagadorItau"), 740, 84);
      // Positions within the panel: payer on the first line, drawer 42 pixels lower. The second
      // line's edits end at 42 + 16 + 21 = 79, within the panel's 84. The field name also
      // completes the edit's name.
      const struct {
        const char* rotulo;
        const char* dado;
        int left, top, w;
      } kPagador[] = {{"Pagador", "RAZAO_SOCIAL_PAGADOR", 0, 0, 400},   {"CNPJ/CPF Pagador", "CNPJ_CPF_PAGADOR", 410, 0, 150},
                      {"Sacador", "RAZAO_SOCIAL_SACADOR", 0, 42, 400}, {"CNPJ/CPF Sacador", "CNPJ_CPF_SACADOR", 410, 42, 150}};
      for (const auto& k : kPagador) {
        Cria<TLabel>(this, pg, QString(), k.left, k.top, k.w, 14)->SetCaption(QString::fromUtf8(k.rotulo));
        Dado(Cria<TDBEdit>(this, pg, QStringLiteral("edtItau") + QString::fromLatin1(k.dado), k.left, k.top + 16, k.w, 21),
             k.dado);
      }
    } else if (s == QLatin1String("tabSafraTitulo")) {
      grupo(QStringLiteral("rgSafraTipoDocumentoTT"), "Tipo de Documento", "TIPO_DOCUMENTO", kSafraDocumentos, 560, 3);
      grupo(QStringLiteral("rgSafraCodigoOcorrenciaTT"), "Código de Ocorrência", "INDICATIVO_FORMA_PAGAMENTO",
            kSafraOcorrencias, 300);
    } else if (s == QLatin1String("TabSheet_terceiro")) {
      campo(QStringLiteral("edBanco"), "Banco do Título", "CODIGO_BANCO_FORNECEDOR", 60);
    }
    return;
  }
  if (s == QLatin1String("TabDDA")) {
    campo(QStringLiteral("edtCodigoRastreamento"), "Código Rastreamento", "CODIGO_RASTREAMENTO", 300);
    TDBEdit* dda = campo(QStringLiteral("DBEdit115"), "Banco do Título", "CODIGO_BANCO_FORNECEDOR", 60);
    lupa(dda, QStringLiteral("SpeedButton4"))->SetHint(QStringLiteral("Pesquisa Banco"));
    fl.Quebra();
    grupo(QStringLiteral("cxDBRadioGroup10"), "Tipo da Conta", "TIPO_CONTA", {{"1 - Conta Corrente", "1"}, {"2 - Poupança", "2"}},
          260);
    grupo(QStringLiteral("cxDBRadioGroup18"), "Tipo de Documento", "TIPO_DOCUMENTO",
          {{"01- Nota Fiscal / Fatura", "01"}, {"02 - Fatura", "02"}, {"03 - Nota Fiscal", "03"}, {"04 - Duplicata", "04"},
           {"05 - Outros", "05"}},
          460, 3);
    fl.Quebra();
    // ConfiguraBradesco shows this panel only when the title's bank is filled and is not 237, so
    // these five fields are kept together in it.
    TPanel* p = fl.Painel(QStringLiteral("Panel14"), 740, 44);
    const struct {
      const char* rotulo;
      const char* dado;
      int w;
    } kDda[] = {{"Moeda", "MOEDA", 40},
                {"Campo Livre", "CAMPO_LIVRE", 200},
                {"Dígito", "DIGITO_CODIGO_BARRA", 40},
                {"Reconhecimento Dívida", "RECONHECIMENTO_DIVIDA", 130},
                {"Código Alegação", "CODIGO_MOTIVO_ALEGACAO", 100}};
    int x = 0;
    for (const auto& k : kDda) {
      // Each column is as wide as the larger of its edit and its caption, with 8 pixels between
      // columns. "Moeda" needs 5 * 7 + 8 = 43 against an edit of 40, so the next column starts at
      // 51; the last one starts at 480 and ends at 593, inside the 740.
      const int w = std::max(k.w, int(QString::fromUtf8(k.rotulo).size()) * 7 + 8);
      Cria<TLabel>(this, p, QString(), x, 0, w, 14)->SetCaption(QString::fromUtf8(k.rotulo));
      Dado(Cria<TDBEdit>(this, p, QStringLiteral("edtDda") + QString::fromLatin1(k.dado), x, 16, k.w, 21), k.dado);
      x += w + 8;
    }
    return;
  }
  if (s == QLatin1String("TabSheet_ChequeOp")) {
    campo(QStringLiteral("edtInstrucaoBradesco"), "Instrução", "INSTRUCAO", 500);
    return;
  }
  // A true result means the sheet was built there and nothing may be added after it. It has to
  // come before the tribute builder, which accepts any sheet that reaches it.
  if (MontaContasTributos(aba)) return;
  for (const auto& p : kPix)
    if (s == QLatin1String(p.sub)) {
      // Four key types here; Banrisul's own group, built with its account page, has a fifth for
      // bank details.
      grupo(QString::fromLatin1(p.tipo), "Tipo Chave", "TIPO_CHAVE",
            {{"Telefone", "01"}, {"E-mail", "02"}, {"CPF/CNPJ", "03"}, {"Chave Aleatória", "04"}}, 440);
      grupo(s + QStringLiteral("_TIPO_CONTA"), "Tipo Conta", "TIPO_CONTA",
            {{"Conta Corrente", "01"}, {"Conta Pagamento", "02"}, {"Conta Poupança", "03"}}, 300, 2);
      fl.Quebra();
      // Key and QR code are separate memos bound to separate fields, each on a full line of its
      // own.
      for (const auto& [nome, rotulo, dado] : {std::tuple{p.chave, "Chave Pix", "CHAVE_PIX"}, {p.qrcode, "Pix QRCode", "PIX_QRCODE"}}) {
        TPanel* m = fl.Painel(QString(), 740, 60);
        Cria<TLabel>(this, m, QString(), 0, 0, 200, 14)->SetCaption(QString::fromUtf8(rotulo));
        Dado(Cria<TDBMemo>(this, m, QString::fromLatin1(nome), 0, 16, 736, 40), dado);
        fl.Quebra();
      }
      // tbPIX offers three service codes, while the other Pix pages offer the single code 01. Both
      // forms write FINALIDADE_DOC.
      if (s == QLatin1String("tbPIX"))
        grupo(QString::fromLatin1(p.servico), "Tipo do Serviço", "FINALIDADE_DOC",
              {{"Diversos", "98"}, {"Salários", "30"}, {"Fornecedores", "20"}}, 440);
      else
        grupo(QString::fromLatin1(p.servico), "Tipo do Pagamento", "FINALIDADE_DOC", {{" Crédito em Conta", "01"}}, 300);
      return;
    }
  MontaTributo(aba);
  (void)pagina;
}
