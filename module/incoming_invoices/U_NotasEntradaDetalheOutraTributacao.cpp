/*
 * Edits one line of an invoice's other taxes: nature of operation, tax type, withholding code,
 * base, rate and amount. The constructor builds the controls, LigaDados ties them to the dataset,
 * and FormShow adapts them to the current row. Leaving a code field checks the code in the
 * database and copies its description into the row, while leaving the base or the rate computes
 * the amount. The search buttons hand the chosen code to the row through the matching edit. The
 * exit handlers do nothing unless MainTable is being edited, so MainTable has to be set before the
 * form is shown.
 */
#include "module/incoming_invoices/U_NotasEntradaDetalheOutraTributacao.h"

#include "module/framework/U_PesquisaGlobal.h"
#include "module/framework/U_PesquisaGlobal2.h"
#include "module/framework/U_TAVRO.h"
#include "module/incoming_invoices/U_NotasEntradaAbas.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Menus.h"

using namespace abas;

// Adds its own panel to the toolbar, menu and navigation inherited from TF_DetailGrid2. Every
// control is created with the form as owner, even inside a nested panel, and HabilitaCampos
// depends on that to find them.
TF_NotasEntradaDetalheOutraTributacao::TF_NotasEntradaDetalheOutraTributacao(TComponent* AOwner)
    : TF_DetailGrid2(AOwner) {
  SetName(QStringLiteral("F_NotasEntradaDetalheOutraTributacao"));
  SetCaption(QStringLiteral("Detalhes Imposto"));
  SetBounds(0, 0, 520, 300);
  auto* painel = Cria<TPanel>(this, this, "PanelDados", 0, 37, 520, 230);
  painel->SetAlign(alClient);
  Rotulo(this, painel, QStringLiteral("Natureza Operação"), 8, 6);
  DBEdit5 = Cria<TDBEdit>(this, painel, "DBEdit5", 8, 22, 70, 21);
  btnNatureza = BotaoPesquisa(this, painel, "btnNatureza", DBEdit5, false);
  DBTextNatureza = Cria<TDBText>(this, painel, "DBTextNatureza", 108, 25, 400, 17);
  Rotulo(this, painel, QStringLiteral("Imposto"), 8, 48);
  DBEdit4 = Cria<TDBEdit>(this, painel, "DBEdit4", 8, 64, 70, 21);
  b_imposto = BotaoPesquisa(this, painel, "b_imposto", DBEdit4, true);
  DBTextImposto = Cria<TDBText>(this, painel, "DBTextImposto", 108, 67, 400, 17);
  // The withholding label, edit, button and description share a panel, so one SetVisible call
  // shows or hides them together.
  PanelCodigoRetencao = Cria<TPanel>(this, painel, "PanelCodigoRetencao", 4, 88, 510, 44);
  Rotulo(this, PanelCodigoRetencao, QStringLiteral("Código Retenção"), 4, 2);
  DBEdit6 = Cria<TDBEdit>(this, PanelCodigoRetencao, "DBEdit6", 4, 18, 70, 21);
  b_CodigoRetencao = BotaoPesquisa(this, PanelCodigoRetencao, "b_CodigoRetencao", DBEdit6, false);
  DBTextRetencao = Cria<TDBText>(this, PanelCodigoRetencao, "DBTextRetencao", 104, 21, 400, 17);
  Rotulo(this, painel, QStringLiteral("Base Cálculo"), 8, 136);
  DBEdit1 = Cria<TDBEdit>(this, painel, "DBEdit1", 8, 152, 110, 21);
  Rotulo(this, painel, QStringLiteral("Alíquota"), 126, 136);
  DBEdit2 = Cria<TDBEdit>(this, painel, "DBEdit2", 126, 152, 80, 21);
  Rotulo(this, painel, QStringLiteral("Valor"), 214, 136);
  DBEdit3 = Cria<TDBEdit>(this, painel, "DBEdit3", 214, 152, 110, 21);
  AdrockDBCheckBox1 = Cria<TDBCheckBox>(this, painel, "AdrockDBCheckBox1", 340, 154, 100, 17);
  AdrockDBCheckBox1->SetCaption(QStringLiteral("Destacado"));
  // The box stores 1 or 0, which matches the integer 0 that DBEdit4Exit writes to DESTACADO.
  AdrockDBCheckBox1->SetValueChecked(QStringLiteral("1"));
  AdrockDBCheckBox1->SetValueUnchecked(QStringLiteral("0"));
  // Lines cannot be added from inside this form. The toolbar is arranged afterwards so that the
  // hidden button leaves no gap.
  B_Novo->SetVisible(false);
  Novo1->SetVisible(false);
  ToolBar1->Arrange();
  // DBEdit3, the amount, gets no exit handler: a value typed there stays until the base or the
  // rate field is left, which computes over it.
  DBEdit1->OnExit = [this](TObject* s) { DBEdit1Exit(s); };
  DBEdit2->OnExit = [this](TObject* s) { DBEdit2Exit(s); };
  DBEdit4->OnExit = [this](TObject* s) { DBEdit4Exit(s); };
  DBEdit5->OnExit = [this](TObject* s) { DBEdit5Exit(s); };
  DBEdit6->OnExit = [this](TObject* s) { DBEdit6Exit(s); };
  b_imposto->OnClick = [this](TObject* s) { b_impostoClick(s); };
  btnNatureza->OnClick = [this](TObject* s) { btnNaturezaClick(s); };
  b_CodigoRetencao->OnClick = [this](TObject* s) { b_CodigoRetencaoClick(s); };
  FirstTabField = DBEdit5;
}

// The three description texts are bound to fields of the same row, so they refresh as soon as an
// exit handler stores the description it has looked up.
void TF_NotasEntradaDetalheOutraTributacao::LigaDados(TDataSource* ds) {
  Liga(ds, {
      {DBEdit5, "CODIGO_NATUREZA_OPERACAO"}, {DBTextNatureza, "DESCRICAO_NATUREZA_OPERACAO"},
      {DBEdit4, "CODIGO_TIPO_IMPOSTO"},      {DBTextImposto, "NOME_IMPOSTO"},
      {DBEdit6, "CODIGO_RETENCAO"},          {DBTextRetencao, "DESCRICAO_CODIGO_RETENCAO"},
      {DBEdit1, "BASE_CALCULO"},             {DBEdit2, "ALIQUOTA"},
      {DBEdit3, "IMPOSTO_CREDITADO"},        {AdrockDBCheckBox1, "DESTACADO"}});
}

// Returns null when there is no table or the query lacks the field. Callers that use the result
// without a test need that field to be in the query.
TField* TF_NotasEntradaDetalheOutraTributacao::Campo(const char* nome) const {
  return MainTable ? MainTable->FindField(QString::fromLatin1(nome)) : nullptr;
}

// Walks the components owned by the form, which reaches controls in nested panels too. The exit
// button and the exit menu entry are left alone, so a locked form can still be closed.
void TF_NotasEntradaDetalheOutraTributacao::HabilitaCampos(bool Habilita) {
  for (int i = 0; i < ComponentCount(); ++i) {
    TComponent* c = Components(i);
    if (auto* e = dynamic_cast<TDBEdit*>(c)) {
      Libera(e, Habilita);
    } else if (auto* b = dynamic_cast<TSpeedButton*>(c)) {
      if (b != B_Sair) b->SetEnabled(Habilita);
    } else if (auto* m = dynamic_cast<TMenuItem*>(c)) {
      if (m != Sair1) m->SetEnabled(Habilita);
    } else if (auto* k = dynamic_cast<TDBCheckBox*>(c)) {
      k->SetEnabled(Habilita);
    }
  }
}

// Runs the inherited show first and then sets visibility and locks from the current row. The
// general unlock comes before the rate lock, because HabilitaCampos would free DBEdit2 again.
void TF_NotasEntradaDetalheOutraTributacao::FormShow(TObject* Sender) {
  FirstTabField = DBEdit5;
  TF_DetailGrid2::FormShow(Sender);
  const TField* tipo = Campo("CODIGO_TIPO_IMPOSTO");
  // On opening, the withholding code shows only for tax type 5; after the type is edited,
  // DBEdit4Exit decides by INCLUIR_DIRF instead.
  PanelCodigoRetencao->SetVisible(tipo && tipo->AsInteger() == 5);
  bool fixa = false;
  // A new line has no tax type yet, so the box stays hidden until DBEdit4Exit finds one that is
  // withheld at source.
  if (MainTable->State() == dsInsert) {
    AdrockDBCheckBox1->SetVisible(false);
  } else if (MainTable->State() == dsEdit) {
    const TField* retencao = Campo("RETENCAO_FONTE");
    AdrockDBCheckBox1->SetVisible(retencao && retencao->AsInteger() == 1);
    const TField* aliquota = Campo("TIPO_ALIQUOTA_IMP_RETENCAO");
    fixa = aliquota && aliquota->AsString() == QLatin1String("F");
  }
  // Lines of an invoice whose origin is DEVOLUCAO are shown for viewing only.
  HabilitaCampos(VarToStr(ValorNota("DESC_ORIGEM")) != QLatin1String("DEVOLUCAO"));
  // A fixed-rate withholding keeps its rate locked also after the controls were freed.
  if (fixa) Libera(DBEdit2, false);
}

void TF_NotasEntradaDetalheOutraTributacao::DBEdit1Exit(TObject*) {
  if (!EmEdicao(MainTable)) return;
  const double base = Campo("BASE_CALCULO")->AsFloat(), aliquota = Campo("ALIQUOTA")->AsFloat();
  Campo("IMPOSTO_CREDITADO")->SetAsFloat(SimpleRoundTo(base * aliquota / 100, -2));
}

// Computes the same product when the rate is left, storing it as it comes and setting a
// two-decimal mask: 1234.56 at 1.5 percent is held as 18.5184 and displayed with two decimals.
void TF_NotasEntradaDetalheOutraTributacao::DBEdit2Exit(TObject*) {
  if (!EmEdicao(MainTable)) return;
  const double base = Campo("BASE_CALCULO")->AsFloat(), aliquota = Campo("ALIQUOTA")->AsFloat();
  TField* valor = Campo("IMPOSTO_CREDITADO");
  valor->SetAsFloat(aliquota / 100 * base);
  valor->SetDisplayFormat(QStringLiteral("###,###,##0.00"));
}

// Looks up the typed tax type and adapts the line to it: name, fixed or free rate, withholding
// code and the DESTACADO box. b_impostoClick puts the focus back on this field after a choice, so
// a picked type passes through here as well.
void TF_NotasEntradaDetalheOutraTributacao::DBEdit4Exit(TObject*) {
  if (!EmEdicao(MainTable)) return;
  // One query brings the type's settings and whether it is linked to the invoice's entry category.
  // Types 1 to 4 are excluded, as in the search list, and a null PERMITIR_TODAS_CATEGORIAS counts
  // as 1, meaning allowed everywhere.
  auto q = Consulta(QStringLiteral(
      "SELECT TI.DESCRICAO, TI.RETENCAO_FONTE, TI.INCLUIR_DIRF, TI.TIPO_ALIQUOTA_IMP_RETENCAO,\n"
      "       TI.ALIQUOTA_FIXA_IMP_RETENCAO, NVL(TI.PERMITIR_TODAS_CATEGORIAS, 1) PERMITIR_TODAS_CATEGORIAS,\n"
      "       CASE WHEN EXISTS (SELECT 1 FROM TAVRO_FIS.TIPO_IMPOSTO_CATEGORIA_ENTRADA TC\n"
      "                          WHERE TC.CODIGO_TIPO_IMPOSTO = TI.CODIGO_TIPO_IMPOSTO\n"
      "                            AND TC.SEQUENCIAL_CATEGORIA_ENTRADA = :sequencial_categoria_entrada)\n"
      "            THEN 1 ELSE 0 END POSSUI_CATEGORIA\n"
      "  FROM TAVRO_FIS.TIPO_IMPOSTO TI\n"
      " WHERE TI.CODIGO_TIPO_IMPOSTO = :codigo_tipo_imposto\n"
      "   AND TI.CODIGO_TIPO_IMPOSTO NOT IN (1, 2, 3, 4)"));
  q->ParamByName(QStringLiteral("sequencial_categoria_entrada")).SetValue(ValorNota("SEQUENCIAL_CATEGORIA_ENTRADA"));
  const TField* tipo = Campo("CODIGO_TIPO_IMPOSTO");
  double codigo = 0;
  // An empty or non-numeric type leaves the line as it is, without a message.
  if (Vazio(tipo) || !TryStrToFloat(tipo->AsString().trimmed(), codigo)) return;
  q->ParamByName(QStringLiteral("codigo_tipo_imposto")).SetAsFloat(codigo);
  q->Open();
  if (q->IsEmpty()) return;
  const auto coluna = [&q](const char* nome) { return q->FieldByName(QString::fromLatin1(nome)); };
  Campo("NOME_IMPOSTO")->SetValue(coluna("DESCRICAO")->Value());
  // A type is refused only when it is restricted and not linked: 0 with 0 is refused, while 0 with
  // 1, or 1 with 0, passes.
  if (coluna("PERMITIR_TODAS_CATEGORIAS")->AsInteger() == 0 && coluna("POSSUI_CATEGORIA")->AsInteger() <= 0)
    Recusa(QStringLiteral("Atenção! Este tipo de imposto não é permitido para esta operação de entrada! Verifique o "
                          "cadastro de Tipo Imposto!"));
  // With "F" the rate comes from the tax type and is locked. The amount is not computed here; that
  // happens when the base field is left.
  if (coluna("TIPO_ALIQUOTA_IMP_RETENCAO")->AsString() != QLatin1String("F")) {
    Libera(DBEdit2, true);
  } else {
    Libera(DBEdit2, false);
    Campo("ALIQUOTA")->SetValue(coluna("ALIQUOTA_FIXA_IMP_RETENCAO")->Value());
  }
  // A type outside INCLUIR_DIRF takes no withholding code, so the field is cleared along with
  // hiding it; otherwise an old code would stay on the row unseen. The focus then goes to the next
  // field that applies.
  if (coluna("INCLUIR_DIRF")->AsInteger() != 1) {
    PanelCodigoRetencao->SetVisible(false);
    Campo("CODIGO_RETENCAO")->Clear();
    Foca(DBEdit1);
  } else {
    PanelCodigoRetencao->SetVisible(true);
    Foca(DBEdit6);
  }
  if (coluna("RETENCAO_FONTE")->AsInteger() != 1) {
    AdrockDBCheckBox1->SetVisible(false);
  } else {
    // The box starts unticked on a new line or when the previous type did not show it, while a
    // tick on an existing withheld line is kept. Visible must be read before the next line turns
    // it on.
    if (MainTable->State() == dsInsert || !AdrockDBCheckBox1->Visible()) Campo("DESTACADO")->SetAsInteger(0);
    AdrockDBCheckBox1->SetVisible(true);
  }
}

// Accepts a nature of operation only if at least one item of this invoice uses it. Items may sit
// in ITEM_ENTRADA, in either of two TAVRO_PEC tables or in a customer return tied to the invoice,
// and a match in one of them is enough.
void TF_NotasEntradaDetalheOutraTributacao::DBEdit5Exit(TObject*) {
  if (!EmEdicao(MainTable)) return;
  const TField* cfop = Campo("CODIGO_NATUREZA_OPERACAO");
  if (!cfop || cfop->IsNull()) return;
  auto q = Consulta(QStringLiteral(
      "SELECT N.NOME FROM TAVRO_MAT.NATUREZA_OPERACAO N\n"
      " WHERE N.CODIGO_NATUREZA_OPERACAO = :codigo_natureza_operacao\n"
      "   AND (EXISTS (SELECT 1 FROM TAVRO_MAT.ITEM_ENTRADA I WHERE I.SEQUENCIAL_NOTA_ENTRADA = :sequencial_nota_entrada\n"
      "                   AND I.CODIGO_NATUREZA_OPERACAO = N.CODIGO_NATUREZA_OPERACAO)\n"
      "        OR EXISTS (SELECT 1 FROM TAVRO_PEC.ITEM_ESPECIE_NOTA I WHERE I.SEQUENCIAL_NOTA_ENTRADA = :sequencial_nota_entrada\n"
      "                   AND I.CODIGO_NATUREZA_OPERACAO = N.CODIGO_NATUREZA_OPERACAO)\n"
      "        OR EXISTS (SELECT 1 FROM TAVRO_PEC.ITEM_DESCRICAO_NOTA I WHERE I.SEQUENCIAL_NOTA_ENTRADA = :sequencial_nota_entrada\n"
      "                   AND I.CODIGO_NATUREZA_OPERACAO = N.CODIGO_NATUREZA_OPERACAO)\n"
      "        OR EXISTS (SELECT 1 FROM TAVRO_VEN.DEVOLUCAO_CLIENTE D, TAVRO_VEN.DEVOLUCAO_CLIENTE_NOTA DN,\n"
      "                          TAVRO_VEN.DEVOLUCAO_CLIENTE_ITEM I\n"
      "                    WHERE D.SEQUENCIAL_NOTA_ENTRADA = :sequencial_nota_entrada\n"
      "                      AND DN.ID_DEVOLUCAO_CLIENTE = D.ID_DEVOLUCAO_CLIENTE\n"
      "                      AND I.ID_DEVOLUCAO_CLIENTE_NOTA = DN.ID_DEVOLUCAO_CLIENTE_NOTA\n"
      "                      AND I.CODIGO_NATUREZA_OPERACAO = N.CODIGO_NATUREZA_OPERACAO))"));
  q->ParamByName(QStringLiteral("codigo_natureza_operacao")).SetAsString(cfop->AsString());
  q->ParamByName(QStringLiteral("sequencial_nota_entrada")).SetValue(ValorNota("SEQUENCIAL_NOTA_ENTRADA"));
  q->Open();
  // The next statement reads the first row, so this relies on Recusa not returning.
  if (q->IsEmpty())
    Recusa(QStringLiteral("Natureza de Operação informada não pertence a nenhum dos itens da nota! Por favor verifique!"),
           mtError);
  Campo("DESCRICAO_NATUREZA_OPERACAO")->SetValue(q->Fields()[0]->Value());
}

// Unlike the tax type, an empty, non-numeric or non-positive code is refused here and not ignored.
void TF_NotasEntradaDetalheOutraTributacao::DBEdit6Exit(TObject*) {
  if (!EmEdicao(MainTable)) return;
  const TField* codigo = Campo("CODIGO_RETENCAO");
  double numero = 0;
  if (Vazio(codigo) || !TryStrToFloat(codigo->AsString().trimmed(), numero) || numero <= 0)
    Recusa(QStringLiteral("Atenção! Código Retenção não localizado. Por favor verifique."));
  // The code must be linked to the line's tax type, so the type has to be filled in first; the
  // same code can be valid for one tax and refused for another.
  auto q = Consulta(QStringLiteral(
      "SELECT TRI.DESCRICAO FROM TAVRO_FIS.TIPO_IMPOSTO_RET_PERMITIDO TIRP, TAVRO_FIS.TIPO_RETENCAO_IRRF TRI\n"
      " WHERE TIRP.ID_TIPO_RETENCAO_IRRF = TRI.ID_TIPO_RETENCAO_IRRF\n"
      "   AND TRI.CODIGO_RETENCAO = :codigo_retencao\n"
      "   AND TIRP.CODIGO_TIPO_IMPOSTO = :codigo_tipo_imposto"));
  q->ParamByName(QStringLiteral("codigo_retencao")).SetAsFloat(numero);
  q->ParamByName(QStringLiteral("codigo_tipo_imposto")).SetValue(Campo("CODIGO_TIPO_IMPOSTO")->Value());
  q->Open();
  if (q->IsEmpty())
    Recusa(QStringLiteral("Atenção! Este tipo de retenção não é permitido para este imposto! Verifique o cadastro de "
                          "Tipo Imposto!"));
  Campo("DESCRICAO_CODIGO_RETENCAO")->SetValue(q->Fields()[0]->Value());
}


// Offers the types DBEdit4Exit would accept, narrowed further to entry taxes of the invoice's
// country. The category rule is repeated in the SQL, so a restricted type without a link does not
// appear in the list.
void TF_NotasEntradaDetalheOutraTributacao::b_impostoClick(TObject*) {
  F_PesquisaGlobal->Query->SQL().SetText(
      QStringLiteral("SELECT t.codigo_tipo_imposto \"Código\", t.descricao \"Nome\"\n"
                     "  FROM TAVRO_FIS.tipo_imposto t, tavro_fis.pais_tipo_imposto pt, tavro_fis.pais p\n"
                     " WHERE pt.codigo_tipo_imposto = t.codigo_tipo_imposto AND p.id_pais = pt.id_pais\n"
                     "   AND p.codigo_pais = :codigo_pais AND t.entrada = 1 AND t.codigo_tipo_imposto NOT IN (1, 2, 3, 4)\n"
                     "   AND (NVL(t.permitir_todas_categorias, 1) = 1\n"
                     "        OR (NVL(t.permitir_todas_categorias, 1) = 0\n"
                     "            AND EXISTS (SELECT 1 FROM TAVRO_FIS.TIPO_IMPOSTO_CATEGORIA_ENTRADA c\n"
                     "                         WHERE c.codigo_tipo_imposto = t.codigo_tipo_imposto\n"
                     "                           AND c.sequencial_categoria_entrada = :sequencial_categoria_entrada)))\n"
                     " ORDER BY 1"));
  // Taken from the parameter of the query behind the form, so MainTable must be a query with a
  // codigo_pais parameter that has already been set.
  F_PesquisaGlobal->Query->ParamByName(QStringLiteral("codigo_pais"))
      .SetValue(MainTable->ParamByName(QStringLiteral("codigo_pais")).Value());
  F_PesquisaGlobal->Query->ParamByName(QStringLiteral("sequencial_categoria_entrada"))
      .SetValue(ValorNota("SEQUENCIAL_CATEGORIA_ENTRADA"));
  // The first column, the code, is what the search returns.
  F_PesquisaGlobal->ResultField = 1;
  F_PesquisaGlobal->WordSearch = false;
  const Variant v = F_PesquisaGlobal->Open();
  Escolhido(MainTable, DBEdit4, v);
  // Only an actual choice moves the focus to the edit, and leaving it then runs the check and
  // fills in the name. A cancelled search returns null and leaves the focus alone.
  if (!VarIsNull(v)) Foca(DBEdit4);
}

// Lists the natures used by the invoice's ITEM_ENTRADA rows. DBEdit5Exit also accepts codes found
// in the other item tables, so a valid code may have to be typed. The key goes into the SQL text
// as a formatted integer because this search takes a finished statement.
void TF_NotasEntradaDetalheOutraTributacao::btnNaturezaClick(TObject*) {
  const QString sql = QStringLiteral(
                          "SELECT n.codigo_natureza_operacao \"Código\", n.nome \"Descrição\"\n"
                          "  FROM tavro_mat.natureza_operacao n\n"
                          " WHERE n.codigo_natureza_operacao IN (SELECT i.codigo_natureza_operacao FROM "
                          "tavro_mat.item_entrada i WHERE i.sequencial_nota_entrada = ") +
                      QString::number(Inteiro(ValorNota("SEQUENCIAL_NOTA_ENTRADA"))) + QStringLiteral(")");
  Escolhido(MainTable, DBEdit5, F_PesquisaGlobal2->Open(sql, 1, 2, 1, pgWordSearch));
}

// Uses the same two tables and the same tax type condition as DBEdit6Exit, so the codes offered
// are those linked to the line's tax. With no tax type on the line the comparison is with null and
// the list comes back empty.
void TF_NotasEntradaDetalheOutraTributacao::b_CodigoRetencaoClick(TObject*) {
  F_PesquisaGlobal->Query->SQL().SetText(QStringLiteral(
      "SELECT tri.codigo_retencao \"Código Retenção\", tri.descricao \"Descrição\"\n"
      "  FROM TAVRO_FIS.TIPO_RETENCAO_IRRF tri, TAVRO_FIS.TIPO_IMPOSTO_RET_PERMITIDO tirp\n"
      " WHERE tirp.id_tipo_retencao_irrf = tri.id_tipo_retencao_irrf\n"
      "   AND tirp.codigo_tipo_imposto = :codigo_tipo_imposto\n"
      " ORDER BY tri.codigo_retencao"));
  F_PesquisaGlobal->Query->ParamByName(QStringLiteral("codigo_tipo_imposto"))
      .SetValue(Campo("CODIGO_TIPO_IMPOSTO")->Value());
  F_PesquisaGlobal->ResultField = 1;
  F_PesquisaGlobal->WordSearch = false;
  Escolhido(MainTable, DBEdit6, F_PesquisaGlobal->Open());
}
