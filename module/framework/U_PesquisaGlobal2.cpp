/*
 * Shows the rows of a caller's SELECT in a modal grid and returns one column of the row the user
 * confirms. Open wraps the statement as a subquery, so a search condition or an order can be added
 * outside it without parsing the caller's text. The search button and the title clicks only hand
 * over to the base class, which edits the wrapped statement and reopens it.
 */
#include "module/framework/U_PesquisaGlobal2.h"

#include "module/framework/U_PesquisaGlobal_p.h"
#include "platform/data/DBTables.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"

TF_PesquisaGlobal2* F_PesquisaGlobal2 = nullptr;

TF_PesquisaGlobal2::TF_PesquisaGlobal2(TComponent* AOwner)
    : TPesquisaSql(AOwner, QStringLiteral("F_PesquisaGlobal2"),
                   {QStringLiteral("Contendo"), QStringLiteral("Iniciado"), QStringLiteral("Finalizado"),
                    QStringLiteral("="), QStringLiteral("<"), QStringLiteral("<="), QStringLiteral(">"),
                    QStringLiteral(">="), QStringLiteral("<>")},
                   false) {
  B_Pesquisa = botaoPesquisa_;
  DBGrid1->OnTitleClick = [this](TColumn* Column) { DBGrid1TitleClick(Column); };
  DoCreate();
}

Variant TF_PesquisaGlobal2::Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator,
                                 pgStyle Style) {
  // Closes the query after the return value is built, so ValorColuna still reads an open row.
  pesquisa::FechaAoSair fecha{*Query};
  Query->Close();
  EmbrulhaSql(SQL, QStringLiteral("SELECT * FROM ("), QStringLiteral(")"));
  Query->Open();

  if (PreparaPainel(Style == pgWordSearch, DefaultField, DefaultOperator)) SetActiveControl(Word_Search);
  else SetActiveControl(DBGrid1);
  if (ShowModal() != mrOk) return Null();
  return ValorColuna(ResultField);
}

void TF_PesquisaGlobal2::B_PesquisaClick(TObject*) {
  pesquisa::Ampulheta ampulheta;
  AplicaCondicao();
}

void TF_PesquisaGlobal2::DBGrid1TitleClick(TColumn* Column) { OrdenaPeloTitulo(Column); }
