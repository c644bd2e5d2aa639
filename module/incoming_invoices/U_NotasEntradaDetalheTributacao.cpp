/*
 * Edits one summary line through data-bound controls that the constructor creates locked, except
 * the observation. LigaDados ties each control to its column of the data source passed in, so
 * values flow through the dataset and not through the form's own fields. FormShow picks the first
 * usable edit for the focus and locks the line again for a return being edited. The click and exit
 * handlers then work on whatever is unlocked: choosing IPI opens or clears rate and amount, and
 * leaving the rate recomputes the amount.
 */
#include "module/incoming_invoices/U_NotasEntradaDetalheTributacao.h"

#include "module/framework/U_TAVRO.h"
#include "module/incoming_invoices/U_NotasEntradaAbas.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Menus.h"

using namespace abas;

TF_NotasEntradaDetalheTributacao::TF_NotasEntradaDetalheTributacao(TComponent* AOwner) : TF_DetailGrid5(AOwner) {
  SetName(QStringLiteral("F_NotasEntradaDetalheTributacao"));
  SetCaption(QStringLiteral("Nota Entrada Tributacão  Detalhes"));
  SetBounds(0, 0, 560, 330);
  PnlTributacao = Cria<TPanel>(this, this, "PnlTributacao", 0, 37, 560, 250);
  cxDBRadioGroup1 = Cria<TDBRadioGroup>(this, PnlTributacao, "cxDBRadioGroup1", 8, 4, 260, 76);
  cxDBRadioGroup1->SetCaption(QStringLiteral("Tipo Imposto"));
  cxDBRadioGroup1->SetColumns(3);
  // The stored code is not the position in the group: ISS sits at index 4 but stores 11, and IPI
  // at index 1 stores 2. Handlers that test ItemIndex therefore depend on this order, so a kind
  // inserted before IPI would shift their test.
  for (const auto& [texto, valor] : {std::pair{"ICMS", "1"}, {"IPI", "2"}, {"PIS", "3"}, {"COFINS", "4"}, {"ISS", "11"}}) {
    cxDBRadioGroup1->Items()->Add(QString::fromLatin1(texto));
    cxDBRadioGroup1->Values()->Add(QString::fromLatin1(valor));
  }
  cx = Cria<TDBRadioGroup>(this, PnlTributacao, "cx", 276, 4, 270, 118);
  cx->SetCaption(QStringLiteral("Tipo"));
  // Here the code is the position plus one: the first option has index 0 and stores 1, the last
  // has index 4 and stores 5.
  int valor = 0;
  for (const char* texto : {"Tributado", "Isentas", "Outras", "Difirença", "Substituição Tributária"}) {
    cx->Items()->Add(QString::fromUtf8(texto));
    cx->Values()->Add(QString::number(++valor));
  }
  const struct {
    TDBEdit** edit;
    const char* nome;
    const char* titulo;
    int left, top, width;
  } edits[] = {{&DBEdit6, "DBEdit6", "Base Cálculo", 8, 88, 120},
               {&DBEdit7, "DBEdit7", "Alíquota %", 136, 88, 70},
               {&DBEdit8, "DBEdit8", "Valor Imposto", 8, 134, 120},
               {&DBEdit5, "DBEdit5", "Alíquota Correspondente %", 136, 134, 130},
               {&DBEdit9, "DBEdit9", "Observações", 8, 180, 538}};
  // The members are still null at this point, so the table holds their addresses and the loop
  // fills them in. Each label stands at the given top and its edit 16 below.
  for (const auto& e : edits) {
    Rotulo(this, PnlTributacao, QString::fromUtf8(e.titulo), e.left, e.top, e.width + 60);
    *e.edit = Cria<TDBEdit>(this, PnlTributacao, e.nome, e.left, e.top + 16, e.width, 21);
    Libera(*e.edit, false);
  }
  Libera(DBEdit9, true);
  for (TDBRadioGroup* g : {cxDBRadioGroup1, cx}) {
    g->SetEnabled(false);
    g->SetColor(clMenu);
  }
  // Summary lines come from the database and the summary has no insert: no new line here.
  B_Novo->SetVisible(false);
  Novo1->SetVisible(false);
  ToolBar1->Arrange();
  cxDBRadioGroup1->OnClick = [this](TObject* s) { cxDBRadioGroup1Click(s); };
  cx->OnClick = [this](TObject* s) { cxClick(s); };
  DBEdit7->OnExit = [this](TObject* s) { DBEdit7Exit(s); };
  FirstTabField = DBEdit9;
}

void TF_NotasEntradaDetalheTributacao::LigaDados(TDataSource* ds) {
  Liga(ds, {
      {cxDBRadioGroup1, "CODIGO_TIPO_IMPOSTO"}, {cx, "CODIGO_TIPO_TRIBUTACAO"}, {DBEdit6, "BASE_CALCULO"},
      {DBEdit7, "ALIQUOTA"},   {DBEdit8, "IMPOSTO_CREDITADO"}, {DBEdit5, "ALIQUOTA_ICMS_CORRESP"},
      {DBEdit9, "OBSERVACOES"}});
}

void TF_NotasEntradaDetalheTributacao::FormShow(TObject* Sender) {
  FirstTabField = DBEdit9;
  // The order of the list decides the focus: with only the observation open, the first four are
  // skipped and DBEdit9 is taken. It also remains the fallback when none is enabled.
  for (TDBEdit* e : {DBEdit6, DBEdit7, DBEdit8, DBEdit5, DBEdit9})
    if (e->Enabled()) {
      FirstTabField = e;
      break;
    }
  TF_DetailGrid5::FormShow(Sender);
  if (nota_devolucao == 1 && MainTable && MainTable->State() == dsEdit) {
    cxDBRadioGroup1->SetEnabled(false);
    cx->SetEnabled(false);
    for (TDBEdit* e : {DBEdit6, DBEdit7, DBEdit5, DBEdit8}) Libera(e, false);
    Libera(DBEdit9, true);
  }
}

void TF_NotasEntradaDetalheTributacao::B_NovoClick(TObject* Sender) {
  TF_DetailGrid5::B_NovoClick(Sender);
  cxDBRadioGroup1->SetEnabled(true);
}

void TF_NotasEntradaDetalheTributacao::cxDBRadioGroup1Click(TObject*) {
  if (cxDBRadioGroup1->ItemIndex() != 1) return;  // IPI only
  // Inteiro turns a null, empty or non-numeric setting into 0, so an unset RECUPERA_IPI also ends
  // here, with rate and amount locked.
  if (Inteiro(ValorConfiguracao(QStringLiteral("RECUPERA_IPI"))) == 0) {
    for (TDBEdit* e : {DBEdit7, DBEdit8}) {
      Libera(e, false);
      e->SetText(QString());
      // The column is written only while its dataset is being edited; otherwise just the displayed
      // text is cleared.
      if (TField* f = e->Field(); f && EmEdicao(f->DataSet())) f->SetAsString(QStringLiteral("0"));
    }
    return;
  }
  const int tipo = cx->ItemIndex();
  // Indexes 1, 2 and 3 leave the edits as they are. Index 0, index 4 and no choice (-1) open rate
  // and amount and lock the corresponding rate.
  if (tipo != 1 && tipo != 2 && tipo != 3) {
    Libera(DBEdit7, true);
    Libera(DBEdit8, true);
    Libera(DBEdit5, false);
  }
}

void TF_NotasEntradaDetalheTributacao::cxClick(TObject*) {}

void TF_NotasEntradaDetalheTributacao::DBEdit7Exit(TObject*) {
  if (!MainTable || !EmEdicao(MainTable)) return;
  const double aliquota = MainTable->FieldByName(QStringLiteral("ALIQUOTA"))->AsFloat();
  const double base = MainTable->FieldByName(QStringLiteral("BASE_CALCULO"))->AsFloat();
  // The result is written unrounded: a base of 1500 at 12 gives 180, and 33.33 at 7.5 gives
  // 2.49975.
  MainTable->FieldByName(QStringLiteral("IMPOSTO_CREDITADO"))->SetAsFloat(aliquota * base / 100);
}
