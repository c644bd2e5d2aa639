/*
 * Extends the single form with the consultation buttons and sorts a grid's query by the clicked
 * title. The base constructor has already made the tool bar and B_Sair, so the constructor here
 * only appends to them. A title click goes from the column to its grid's query, whose SQL lines
 * are then rewritten with a new ORDER BY.
 */
#include "module/framework/C_Consult_Form5.h"

#include "module/framework/C_EntryGrid2.h"
#include "module/framework/C_FiltroGlobal.h"
#include "module/framework/U_Preview.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/Classes.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBGrids.h"

TF_Consult_Form5::TF_Consult_Form5(TComponent* AOwner)
    : TF_Single_Form5(AOwner), PrintDialog1(std::make_unique<TPrintDialog>()) {
  SetName(QStringLiteral("F_Consult_Form5"));
  SetCaption(QStringLiteral("F_Consult_Form5"));
  SetBorderStyle(bsSizeable);
  B_Sair->SetHint(QStringLiteral("Fechar a janela"));

  ToolButton1 = new TToolButton(this);
  ToolButton1->SetName(QStringLiteral("ToolButton1"));
  ToolButton1->SetParent(ToolBar1);
  ToolButton1->SetStyle(tbsDivider);
  const auto botao = [this](const char* nome, const QString& caption, const QString& hint) {
    auto* b = new TSpeedButton(this);
    b->SetName(QString::fromLatin1(nome));
    b->SetParent(ToolBar1);
    b->SetCaption(caption);
    b->SetHint(hint);
    b->SetShowHint(true);
    b->SetFlat(true);
    return b;
  };
  B_Localiza = botao("B_Localiza", QStringLiteral("&Localizar"), QStringLiteral("Localiza um registro"));
  B_Localiza->SetSearchGlyph();
  b_detalhe = botao("b_detalhe", QStringLiteral("&Detalhes"), QStringLiteral("Exibir detalhes do item selecionado"));
  b_imprime = botao("b_imprime", QStringLiteral("&Imprime"), QStringLiteral("Imprimir os dados da consulta"));
  b_grafico = botao("b_grafico", QStringLiteral("&Gráfico"), QStringLiteral("Exibir o gráfico da consulta"));
  // Hidden from the start; a descendant that has a chart makes it visible.
  b_grafico->SetVisible(false);
  ToolBar1->Arrange();
  // The call is virtual, so the click reaches a descendant's override.
  B_Localiza->OnClick = [this](TObject* s) { B_LocalizaClick(s); };
}

TF_Consult_Form5::~TF_Consult_Form5() = default;

void TF_Consult_Form5::B_LocalizaClick(TObject*) { SetActiveControl(nullptr); }

void TF_Consult_Form5::CliqueTitulo(TColumn* Column) {
  // A missing column, or a grid with no query behind it, leaves the order as it is.
  TQuery* q = Column ? ordemtitulo::ConsultaDaGrade(Column->Grid()) : nullptr;
  if (!q) return;
  const QString ordem = QStringLiteral("ORDER BY ") + filtro::Identificador(Column->FieldName());
  // The edit captures `ordem` by reference, so it is valid only while this method runs.
  ordemtitulo::Reordena(*q, [&](TStringList& sql) {
    ordemtitulo::PorLinhas(sql, ordem, ordemtitulo::Where::NaPrimeiraOrdem);
  });
}
