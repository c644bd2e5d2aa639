// The page "Previdência" of an item: the social-security withholding the company keeps from a
// service supplier (principal and additional), computed by the database, with the amounts
// that administrative or judicial processes leave unwithheld.
#include <memory>

#include "module/framework/U_PesquisaGlobal5.h"
#include "module/framework/U_TAVRO.h"
#include "module/incoming_invoices/U_FuncoesNotaEntrada.h"
#include "module/incoming_invoices/U_NotasEntradaDetalhe.h"
#include "module/invoice_items/U_NotasEntradaDetalheItem_p.h"
#include "module/invoice_items/U_NotasEntradaDetalheItemIbsCbs.h"
#include "module/invoice_items/U_Nota_Entrada_Detalhe_Item_Processos.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"

using namespace abas;
using namespace itemabas;

using TF = TF_NotasEntradaDetalheItem;

namespace {

// The tax types of entries that withhold social security and fit the invoice's category.
QString TiposPermitidos(const QString& colunas) {
  // The text ends inside the WHERE clause with the OR pair in parentheses, so a caller can append
  // another AND condition. Each user must bind sequencial_categoria_entrada. A tax type with a
  // null PERMITIR_TODAS_CATEGORIAS counts as open to all categories. The column list goes in as
  // raw SQL, so pass only literals.
  return QStringLiteral("SELECT /*PRG# 6775*/ ") + colunas +
         QStringLiteral(
             "\n  FROM TAVRO_FIS.TIPO_IMPOSTO T\n"
             " WHERE T.ENTRADA = 1 AND T.REINF_RETENCAO_PREVIDENCIARIA = 1\n"
             "   AND (NVL(T.PERMITIR_TODAS_CATEGORIAS, 1) = 1\n"
             "        OR EXISTS (SELECT 1 FROM TAVRO_FIS.TIPO_IMPOSTO_CATEGORIA_ENTRADA C\n"
             "                    WHERE C.CODIGO_TIPO_IMPOSTO = T.CODIGO_TIPO_IMPOSTO\n"
             "                      AND C.SEQUENCIAL_CATEGORIA_ENTRADA = :sequencial_categoria_entrada))");
}

// Locks the edit and greys it to show that its value is computed, then returns it so that creation
// and locking fit in one expression.
TDBEdit* Somente(TDBEdit* e) {
  e->SetReadOnly(true);
  e->SetColor(clBtnFace);
  return e;
}

// Sets the tag to 1 on edits meant for typing and returns the edit for chaining. The two computed
// withholding amounts are created without it.
TDBEdit* Digitavel(TDBEdit* e) {
  e->SetTag(1);
  return e;
}

// Blue and underlined, so that the label reads as a link to the details of the processes.
TLabel* Detalhes(TComponent* dono, TWinControl* pai, int left, int top) {
  TLabel* l = Rotulo(dono, pai, QStringLiteral("Detalhes"), left, top, 64);
  l->Font()->SetColor(clBlue);
  l->Font()->SetStyle(TFontStyles{fsUnderline});
  return l;
}

}  // namespace

// Builds the controls in code, parents before children, since each child receives its panel or tab
// page as parent. Handlers are attached once all the controls exist. The columns are bound
// separately by LigaPrevidencia, so a new edit needs an entry there as well.
void TF::CriaPaginaPrevidencia() {
  chkPossuiContribuicao = Caixa(this, tsRetencao, "chkPossuiContribuicao",
                                QStringLiteral("Possui Retenção da Contribuição Previdenciária"), 8, 4, 330);
  chkPossuiContribuicao->OnClick = [this](TObject* s) { chkPossuiContribuicaoClick(s); };

  pnlPrevClient = Cria<TPanel>(this, tsRetencao, "pnlPrevClient", 4, 24, 864, 44);
  edtTipoImposto = Digitavel(Edita(this, pnlPrevClient, "edtTipoImposto", QStringLiteral("Tipo Imposto"), 4, 2, 60));
  btnTipoImposto = BotaoPesquisa(this, pnlPrevClient, "btnTipoImposto", edtTipoImposto, true);
  txtTipoImposto = Cria<TDBText>(this, pnlPrevClient, "txtTipoImposto", 94, 20, 320, 17);
  edtTipoServico = Digitavel(Edita(this, pnlPrevClient, "edtTipoServico", QStringLiteral("Tipo Serviço"), 424, 2, 90));
  btnTipoServico = BotaoPesquisa(this, pnlPrevClient, "btnTipoServico", edtTipoServico, true);
  txtTipoServico = Cria<TDBText>(this, pnlPrevClient, "txtTipoServico", 544, 20, 316, 17);

  PageControlRetencao = Cria<TPageControl>(this, tsRetencao, "PageControlRetencao", 4, 70, 864, 150);
  tbPrincipal = Pagina(this, PageControlRetencao, "tbPrincipal", QStringLiteral("Retenção Principal"));
  tbAdicional = Pagina(this, PageControlRetencao, "tbAdicional", QStringLiteral("Retenção Adicional"));
  edtPrevBaseCalculo =
      Digitavel(Edita(this, tbPrincipal, "edtPrevBaseCalculo", QStringLiteral("Base Retenção"), 8, 4, 100));
  edtPrincipalAliq = Somente(Edita(this, tbPrincipal, "edtPrincipalAliq", QStringLiteral("Alíquota"), 116, 4, 60, 70));
  edtPrincipalRetApurada =
      Edita(this, tbPrincipal, "edtPrincipalRetApurada", QStringLiteral("Retenção Apurada (+)"), 184, 4, 100, 134);
  chkLiberaRetencaoPrincipal = Caixa(this, tbPrincipal, "chkLiberaRetencaoPrincipal", QString(), 288, 22, 17);
  edtPrincipalSub =
      Digitavel(Edita(this, tbPrincipal, "edtPrincipalSub", QStringLiteral("Ret. Subcontratados (-)"), 320, 4, 100, 138));
  edtPrincipalRetido = Somente(Edita(this, tbPrincipal, "edtPrincipalRetido",
                                     QStringLiteral("Não Retidos por Processos (-)"), 462, 4, 100, 192));
  lblPrevProcessoPrincipal = Detalhes(this, tbPrincipal, 566, 24);
  edtPrincipalTotal = Somente(Edita(this, tbPrincipal, "edtPrincipalTotal", QStringLiteral("TOTAL   = "), 660, 4, 100));

  // Pointers to members let one loop create the three base and rate pairs and still store each
  // control in its own field of the form.
  struct Adicional {
    TDBEdit* TF::* base;
    TDBEdit* TF::* aliquota;
    const char *nomeBase, *nomeAliquota, *rotulo;
  };
  const Adicional adicionais[] = {{&TF::edt15Anos, &TF::edtAliq15Anos, "edt15Anos", "edtAliq15Anos", "15 anos"},
                                  {&TF::edt20anos, &TF::edtAliq20Anos, "edt20anos", "edtAliq20Anos", "20 anos"},
                                  {&TF::edt25Anos, &TF::edtAliq25Anos, "edt25Anos", "edtAliq25Anos", "25 anos"}};
  for (int i = 0; i < 3; ++i) {
    const Adicional& a = adicionais[i];
    // Each pair is 190 further right: the bases stand at 8, 198 and 388, and their rates 108
    // beyond, at 116, 306 and 496.
    const int left = 8 + i * 190;
    this->*a.base = Digitavel(Edita(this, tbAdicional, a.nomeBase, QString::fromLatin1(a.rotulo), left, 4, 100));
    this->*a.aliquota = Somente(Edita(this, tbAdicional, a.nomeAliquota, QStringLiteral("Alíquota"), left + 108, 4, 60, 70));
  }
  edtAdicionalApurada =
      Edita(this, tbAdicional, "edtAdicionalApurada", QStringLiteral("Retenção Apurada (+)"), 8, 50, 100, 138);
  chkLiberaRetencaoAdicional = Caixa(this, tbAdicional, "chkLiberaRetencaoAdicional", QString(), 112, 68, 17);
  edtValorProcessoAdicional = Somente(Edita(this, tbAdicional, "edtValorProcessoAdicional",
                                            QStringLiteral("Não Retido por Processo (-)"), 150, 50, 100, 184));
  lblPrevProcessoAdicional = Detalhes(this, tbAdicional, 254, 70);
  edtAdicionalTotal = Somente(Edita(this, tbAdicional, "edtAdicionalTotal", QStringLiteral("TOTAL    ="), 340, 50, 100));

  pnlTotalPrev = Cria<TPanel>(this, tsRetencao, "pnlTotalPrev", 4, 224, 864, 44);
  edtTotalGeralPrevidencia =
      Somente(Edita(this, pnlTotalPrev, "edtTotalGeralPrevidencia", QStringLiteral("Total Retenção"), 4, 2, 110));

  // The two computed amounts start locked. CaixaRetencao opens and locks them later, according to
  // their release boxes.
  for (TDBEdit* e : {edtPrincipalRetApurada, edtAdicionalApurada}) {
    e->SetReadOnly(true);
    e->SetColor(clBtnFace);
  }
  for (TDBCheckBox* c : {chkLiberaRetencaoPrincipal, chkLiberaRetencaoAdicional})
    c->SetHint(QStringLiteral("Alterar o valor da retenção"));

  edtTipoImposto->OnExit = [this](TObject* s) { edtTipoImpostoExit(s); };
  edtTipoServico->OnExit = [this](TObject* s) { edtTipoServicoExit(s); };
  // Leaving any input of the calculation runs the database procedure again. The rates are included
  // because some tax types allow them to be typed.
  for (TDBEdit* e : {edtPrevBaseCalculo, edtPrincipalSub, edt15Anos, edt20anos, edt25Anos, edtPrincipalAliq,
                     edtAliq15Anos, edtAliq20Anos, edtAliq25Anos})
    e->OnExit = [this](TObject*) { calcularRetencaoPrevidenciaria(); };
  // A released amount is the user's own, so leaving it only needs new totals and no call to the
  // database.
  for (TDBEdit* e : {edtPrincipalRetApurada, edtAdicionalApurada})
    e->OnExit = [this](TObject*) { totalizarRetencaoPrevidenciaria(); };
  chkLiberaRetencaoPrincipal->OnClick = [this](TObject* s) { chkLiberaRetencaoPrincipalClick(s); };
  chkLiberaRetencaoAdicional->OnClick = [this](TObject* s) { chkLiberaRetencaoAdicionalClick(s); };

  // Created without an owner, so nothing frees it but LiberaDifalEPrevidencia.
  spCalcularImpostosPrevidencia = new TStoredProc;
  spCalcularImpostosPrevidencia->SetDatabaseName(QStringLiteral("Data_Base"));
  spCalcularImpostosPrevidencia->SetStoredProcName(QStringLiteral("TAVRO_MAT.PKG_ITEM_ENTRADA.CALCULAR_IMPOSTOS_PREVIDENCIA"));
}

// Ties each control to its column of the item. The bindings of the release boxes matter beyond
// display, because CaixaRetencao takes the column it writes from the box's DataField.
void TF::LigaPrevidencia(TDataSource* itens) {
  Liga(itens, {{chkPossuiContribuicao, "PREV_POSSUI_CONTRIBUICAO"}, {edtTipoImposto, "CODIGO_TIPO_IMPOSTO"},
               {txtTipoImposto, "DESCRICAO_TIPO_IMPOSTO"}, {edtTipoServico, "CODIGO_TIPO_SERVICO"},
               {txtTipoServico, "DESCRICAO_TIPO_SERVICO"}, {edtPrevBaseCalculo, "PREV_BASE_CALCULO"},
               {edtPrincipalAliq, "PREV_ALIQUOTA"}, {edtPrincipalRetApurada, "PREV_RETENCAO_PRINCIPAL"},
               {chkLiberaRetencaoPrincipal, "LIBERA_RETENCAO_PRINCIPAL"}, {edtPrincipalSub, "PREV_RETENCAO_SUBCONTRATADO"},
               {edtPrincipalRetido, "PREV_VALOR_PROCESSO_PRINCIPAL"}, {edtPrincipalTotal, "PREV_TOTAL_PRINCIPAL"},
               {edt15Anos, "PREV_BASE_15_ANOS"}, {edt20anos, "PREV_BASE_20_ANOS"}, {edt25Anos, "PREV_BASE_25_ANOS"},
               {edtAliq15Anos, "PREV_ALIQUOTA_15_ANOS"}, {edtAliq20Anos, "PREV_ALIQUOTA_20_ANOS"},
               {edtAliq25Anos, "PREV_ALIQUOTA_25_ANOS"}, {edtAdicionalApurada, "PREV_RETENCAO_ADICIONAL"},
               {chkLiberaRetencaoAdicional, "LIBERA_RETENCAO_ADICIONAL"},
               {edtValorProcessoAdicional, "PREV_VALOR_PROCESSO_ADICIONAL"}, {edtAdicionalTotal, "PREV_TOTAL_ADICIONAL"},
               {edtTotalGeralPrevidencia, "PREV_TOTAL_GERAL"}});
}

// Frees what the form holds by bare pointer. Setting each pointer to null makes a second call
// harmless, but calcularRetencaoPrevidenciaria dereferences the procedure and must not run
// afterwards.
void TF::LiberaDifalEPrevidencia() {
  delete AbaReforma;
  AbaReforma = nullptr;
  delete spCalcularImpostosPrevidencia;
  spCalcularImpostosPrevidencia = nullptr;
}

// ---------------------------------------------------------------- tax type and service

void TF::edtTipoImpostoExit(TObject*) {
  if (!EmEdicao()) return;
  // A blank code clears the description, the main base and the main rate, then recomputes so that
  // the amounts follow.
  if (edtTipoImposto->Text().trimmed().isEmpty()) {
    for (const char* c : {"DESCRICAO_TIPO_IMPOSTO", "PREV_BASE_CALCULO", "PREV_ALIQUOTA"}) Preenche(c, Null());
    calcularRetencaoPrevidenciaria();
    return;
  }
  // The extra condition relies on TiposPermitidos ending in an open WHERE clause. A code that
  // exists but does not fit the invoice's category is therefore reported as not found.
  auto q = Consulta(TiposPermitidos(QStringLiteral(
                        "T.DESCRICAO, T.REINF_ALIQUOTA_PRINCIPAL, T.REINF_ALIQUOTA_CPRB, T.REINF_ALIQUOTA_15_ANOS,\n"
                        "       T.REINF_ALIQUOTA_20_ANOS, T.REINF_ALIQUOTA_25_ANOS, NVL(T.PERMITIR_ALIQUOTAS_DIVERSAS, 0)")) +
                    QStringLiteral("\n   AND T.CODIGO_TIPO_IMPOSTO = :codigo_tipo_imposto"));
  q->ParamByName(QStringLiteral("sequencial_categoria_entrada")).SetValue(ValorNota("SEQUENCIAL_CATEGORIA_ENTRADA"));
  q->ParamByName(QStringLiteral("codigo_tipo_imposto")).SetValue(Campo("CODIGO_TIPO_IMPOSTO")->Value());
  q->Open();
  if (q->IsEmpty()) {
    Preenche("DESCRICAO_TIPO_IMPOSTO", Null());
    MessageDlg(QStringLiteral("Código tipo imposto informado não foi encontrado.") + QLatin1Char('\r') +
                   QStringLiteral(" Verifique o cadastro de Tipo Imposto!"),
               mtWarning, mbOK);
    // The typed code stays in place and focus returns to it; rates and amounts are left as they
    // were.
    Foca(edtTipoImposto);
    return;
  }
  // Columns are read by position, so this order must match the SELECT list: 0 description, 1 main
  // rate, 2 CPRB rate, 3 to 5 the rates for 15, 20 and 25 years, 6 the flag for free rates.
  const auto col = [&q](int i) { return q->Fields()[i]->Value(); };
  Preenche("DESCRICAO_TIPO_IMPOSTO", col(0));
  // A supplier flagged with 1 takes its main rate from the CPRB column; any other value takes the
  // ordinary main rate.
  const bool receitaBruta = Inteiro(BuscaValorCampo(QStringLiteral("tavro_mat.fornecedor"),
                                                    QStringLiteral("PREVIDENCIA_SOBRE_RECEITA_BRU"),
                                                    QStringLiteral("CODIGO_FORNECEDOR"), QString(),
                                                    ValorNota("CODIGO_FORNECEDOR"))) == 1;
  Preenche("PREV_ALIQUOTA", receitaBruta ? col(2) : col(1));
  Preenche("PREV_ALIQUOTA_15_ANOS", col(3));
  Preenche("PREV_ALIQUOTA_20_ANOS", col(4));
  Preenche("PREV_ALIQUOTA_25_ANOS", col(5));
  // Only empty amounts become 0, so bases already typed survive a change of tax type.
  for (const char* c : {"PREV_BASE_CALCULO", "PREV_RETENCAO_SUBCONTRATADO", "PREV_BASE_15_ANOS", "PREV_BASE_20_ANOS",
                        "PREV_BASE_25_ANOS", "PREV_RETENCAO_ADICIONAL"})
    if (Vazio(Campo(c))) Preenche(c, 0);
  // Runs after the rates and zeros are in the dataset, because the calculation reads its input
  // from there.
  calcularRetencaoPrevidenciaria();
  // Still reads the open query. A null flag counts as 0, which keeps the four rates locked; any
  // other number opens them for typing.
  const bool diversas = q->Fields()[6]->AsInteger() != 0;
  for (TDBEdit* e : {edtPrincipalAliq, edtAliq15Anos, edtAliq20Anos, edtAliq25Anos}) {
    e->SetReadOnly(!diversas);
    e->SetColor(diversas ? clWindow : clBtnFace);
  }
}

void TF::edtTipoServicoExit(TObject*) {
  if (!EmEdicao()) return;
  // Clearing the code clears its description too, so the two never disagree.
  if (edtTipoServico->Text().trimmed().isEmpty()) {
    Preenche("DESCRICAO_TIPO_SERVICO", Null());
    return;
  }
  // The lookup uses the text of the edit, not the dataset field.
  Preenche("DESCRICAO_TIPO_SERVICO",
           BuscaValorCampo(QStringLiteral("tavro_fis.v_reinf_classificacao_servicos"), QStringLiteral("descricao"),
                           QStringLiteral("codigo"), QString(), edtTipoServico->Text()));
}

void TF::btnTipoImpostoClick(TObject*) {
  Foca(edtTipoImposto);
  const QString sql = TiposPermitidos(QStringLiteral("T.CODIGO_TIPO_IMPOSTO \"Código\", T.DESCRICAO \"Nome\""));
  // The text is set before Open so that the query has its parameter and the category can be bound.
  // Open then receives the same text; changing one without the other would part the parameter from
  // the statement.
  F_PesquisaGlobal5->Query->SQL().SetText(sql);
  F_PesquisaGlobal5->Query->ParamByName(QStringLiteral("sequencial_categoria_entrada"))
      .SetValue(ValorNota("SEQUENCIAL_CATEGORIA_ENTRADA"));
  Escolhido(MainTable, edtTipoImposto, F_PesquisaGlobal5->Open(sql, 1, 2, 1, pgWordSearch));
}

void TF::btnTipoServicoClick(TObject*) {
  Foca(edtTipoServico);
  // This list has no parameters, so its text goes straight to the dialog without preparing the
  // query first.
  Escolhido(MainTable, edtTipoServico,
            F_PesquisaGlobal5->Open(QStringLiteral("SELECT /*PRG# 6775*/ CODIGO \"Código\", DESCRICAO \"Descrição\"\n"
                                                   "  FROM TAVRO_FIS.V_REINF_CLASSIFICACAO_SERVICOS"),
                                    1, 2, 1, pgWordSearch));
}

// ---------------------------------------------------------------- amounts

void TF::calcularRetencaoPrevidenciaria() {
  // Sends bases and rates to the stored procedure, takes back the main and additional withholding
  // and ends with the totals. It rounds nothing itself and reads its input from the dataset, so
  // values must be written there before the call.
  TStoredProc& sp = *spCalcularImpostosPrevidencia;
  // The destructor closes the procedure on every way out: the early return, the normal end and an
  // exception from the call.
  struct Fecha {
    TStoredProc& sp;
    ~Fecha() { sp.Close(); }
  } fecha{sp};
  const auto poe = [&sp](const char* parametro, double v) {
    sp.ParamByName(QString::fromLatin1(parametro)).SetAsFloat(v);
  };
  // The procedure is prepared before its parameters are looked up by name.
  sp.Prepare();
  poe("P_PREV_BASE_CALCULO", Numero("PREV_BASE_CALCULO"));
  poe("P_PREV_ALIQUOTA", Numero("PREV_ALIQUOTA"));
  // The two result parameters are given 0 before the call and are read back after it.
  poe("P_VALOR_PRINCIPAL", 0);
  for (const char* a : {"15", "20", "25"}) {
    // The column name also gives the parameter name: "15" makes PREV_BASE_15_ANOS, sent as
    // P_PREV_BASE_15_ANOS. The names on both sides must keep this pattern.
    const QByteArray base = QByteArray("PREV_BASE_") + a + "_ANOS", aliq = QByteArray("PREV_ALIQUOTA_") + a + "_ANOS";
    poe(("P_" + base).constData(), Numero(base.constData()));
    poe(("P_" + aliq).constData(), Numero(aliq.constData()));
  }
  poe("P_VALOR_ADICIONAL", 0);
  sp.ExecProc();
  // Outside editing the results are dropped, since the dataset cannot take them.
  if (!EmEdicao()) return;
  // A ticked release box means that the user typed the amount, so the computed one must not
  // overwrite it. The totals below then use the typed amount.
  if (!chkLiberaRetencaoPrincipal->Checked())
    Preenche("PREV_RETENCAO_PRINCIPAL", sp.ParamByName(QStringLiteral("P_VALOR_PRINCIPAL")).Value());
  if (!chkLiberaRetencaoAdicional->Checked())
    Preenche("PREV_RETENCAO_ADICIONAL", sp.ParamByName(QStringLiteral("P_VALOR_ADICIONAL")).Value());
  totalizarRetencaoPrevidenciaria();
}

// Derives the three totals from amounts already on the item, without the database. It is called
// after each calculation and when a released amount is left.
void TF::totalizarRetencaoPrevidenciaria() {
  // Controls can fire while the dataset is missing, closed or without these columns; in that case
  // there is nothing to total.
  if (!MainTable || !MainTable->Active() || !Campo("PREV_TOTAL_PRINCIPAL")) return;
  // For example, 1100 computed - 100 of subcontractors - 200 of processes gives 800. An additional
  // amount of 50 - 20 gives 30, and the general total is 830. There is no floor at zero.
  const double principal =
      Numero("PREV_RETENCAO_PRINCIPAL") - Numero("PREV_RETENCAO_SUBCONTRATADO") - Numero("PREV_VALOR_PROCESSO_PRINCIPAL");
  // The additional part has no deduction for subcontractors, only the one for processes.
  const double adicional = Numero("PREV_RETENCAO_ADICIONAL") - Numero("PREV_VALOR_PROCESSO_ADICIONAL");
  if (!EmEdicao()) return;
  Preenche("PREV_TOTAL_PRINCIPAL", principal);
  Preenche("PREV_TOTAL_ADICIONAL", adicional);
  Preenche("PREV_TOTAL_GERAL", principal + adicional);
}

// ---------------------------------------------------------------- release boxes and the switch

namespace {

// Shared by both release boxes. A ticked box hands the amount to the user; an unticked one returns
// it to the calculation. The look of the edit is updated even outside editing, so it follows the
// box in both modes.
void CaixaRetencao(TF& f, TDBCheckBox* caixa, TDBEdit* valor) {
  const bool marcada = caixa->Checked();
  // The click stores the box's state itself, as 1 or 0, in the column the box is bound to.
  if (EmEdicao(f.MainTable))
    Escreve(f.MainTable, caixa->DataField().toLatin1().constData(), marcada ? 1 : 0);
  valor->SetEnabled(marcada);
  valor->SetReadOnly(!marcada);
  valor->SetColor(marcada ? kLiberado : clBtnFace);
  valor->Font()->SetColor(marcada ? clBlack : TColor(0x808080));
  // Unticking recomputes at once, so the typed amount gives way to the computed one. The
  // calculation checks the same box, which is already clear at this point, and writes only while
  // editing.
  if (!marcada && f.MainTable) f.calcularRetencaoPrevidenciaria();
}

}  // namespace

void TF::chkLiberaRetencaoPrincipalClick(TObject*) { CaixaRetencao(*this, chkLiberaRetencaoPrincipal, edtPrincipalRetApurada); }
void TF::chkLiberaRetencaoAdicionalClick(TObject*) { CaixaRetencao(*this, chkLiberaRetencaoAdicional, edtAdicionalApurada); }

void TF::chkPossuiContribuicaoClick(TObject*) {
  // Outside editing a change of the box has no effect on the item or on the page.
  if (!EmEdicao()) return;
  const bool marcada = chkPossuiContribuicao->Checked();
  Preenche("PREV_POSSUI_CONTRIBUICAO", marcada ? 1 : 0);
  HabilitaRetencaoPrevidenciaria(marcada);
  // A base is proposed only when there is none, so one already entered is kept. Unticking leaves
  // the base in place.
  if (marcada && Numero("PREV_BASE_CALCULO") == 0) {
    // For example, 1000 of goods + 50 of expenses gives 1050. With a discount of 30 the base is
    // 1020, unless NAO_CONSIDERA_DESCONTO is set, which keeps 1050.
    const double bruto = Numero("VALOR_MERCADORIA") + Numero("DESPESAS_ACESSORIAS");
    Preenche("PREV_BASE_CALCULO", Numero("NAO_CONSIDERA_DESCONTO") != 0 ? bruto : bruto - Numero("DESCONTO_NOTA"));
  }
  // Amounts can be released only while the item has the withholding.
  for (TDBCheckBox* c : {chkLiberaRetencaoPrincipal, chkLiberaRetencaoAdicional}) c->SetEnabled(marcada);
}

// ---------------------------------------------------------------- processes

void TF::tipoProcessoRetencao(int Tipo, QString& Texto) {
  // Maps 0 to "P" for the main withholding and 1 to "A" for the additional one. Any other number
  // leaves the text as the caller passed it.
  if (Tipo == 0) Texto = QStringLiteral("P");
  if (Tipo == 1) Texto = QStringLiteral("A");
}

// The item is saved first through its gate (a refusal keeps the dialog closed); the user then
// goes on editing it.
void TF::abrirProcessosRetencao(int Tipo, const QString& Campo_, double CodigoEmpresa, double SequencialItemEntrada) {
  QString tipo;
  tipoProcessoRetencao(Tipo, tipo);
  try {
    // If saving fails, the item goes back to editing before the exception is passed on, so the
    // user can correct it, and the dialog is never reached.
    Grava();
  } catch (...) {
    PoeEmEdicao();
    throw;
  }
  // Editing must resume before the dialog's total is written, because the calculation below stores
  // its results only in that mode.
  PoeEmEdicao();
  // The pointer destroys the dialog at the end of this method, even when something throws,
  // although Application is passed as its owner.
  auto dialogo = std::make_unique<TF_Nota_Entrada_Detalhe_Item_Processos>(Application, CodigoEmpresa, tipo,
                                                                          SequencialItemEntrada);
  dialogo->ShowModal();
  // The total is taken however the dialog was closed, since its modal result is not looked at. It
  // must be read while the dialog still exists.
  Preenche(Campo_.toLatin1().constData(), dialogo->valorTotalDosProcessos());
  // Brings the totals up to date, where the amount of the processes is subtracted.
  calcularRetencaoPrevidenciaria();
}

void TF::lblPrevProcessoPrincipalClick(TObject*) {
  // The number and the column must go together: 0 opens the main processes, and their sum belongs
  // in the main column.
  abrirProcessosRetencao(0, QStringLiteral("PREV_VALOR_PROCESSO_PRINCIPAL"), Inteiro(ValorNota("CODIGO_EMPRESA")),
                         Numero("SEQUENCIAL_ITEM_ENTRADA"));
}

void TF::lblPrevProcessoAdicionalClick(TObject*) {
  // The same for the additional withholding, with 1 and its own column; swapping either would
  // deduct the sum from the wrong part.
  abrirProcessosRetencao(1, QStringLiteral("PREV_VALOR_PROCESSO_ADICIONAL"), Inteiro(ValorNota("CODIGO_EMPRESA")),
                         Numero("SEQUENCIAL_ITEM_ENTRADA"));
}
