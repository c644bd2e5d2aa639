/*
 * Runs a caller's SELECT in a modal find dialog, with optional parameters, a starting order and
 * ROWID kept hidden. Both the first opening in Open and the reopenings asked for by the base class
 * go through abre, so parameters are bound and ROWID is hidden each time. A search that leaves one
 * row confirms the dialog by itself.
 */
#include "module/framework/U_PesquisaGlobal5.h"

#include "module/framework/U_PesquisaGlobal_p.h"
#include "platform/data/DBTables.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"

TF_PesquisaGlobal5* F_PesquisaGlobal5 = nullptr;

namespace {
bool EhRowid(const QString& nome) { return nome.compare(QLatin1String("ROWID"), Qt::CaseInsensitive) == 0; }
}  // namespace

TF_PesquisaGlobal5::TF_PesquisaGlobal5(TComponent* AOwner)
    : TPesquisaSql(AOwner, QStringLiteral("F_PesquisaGlobal5"), pesquisa::OperadoresDeLocalizar(), true) {
  B_Localiza = botaoPesquisa_;
  DBGrid1->OnTitleClick = [this](TColumn* Column) { DBGrid1TitleClick(Column); };
  OnShow = [this](TObject* s) { FormShow(s); };
  DoCreate();
}

// Opens the query with the ROWID column hidden from the grid.
void TF_PesquisaGlobal5::abre() {
  if (Valores.Count()) Query->Params().AssignValues(Valores);
  Query->Open();
  for (int i = 0; i < Query->FieldCount(); ++i)
    if (TField* f = Query->Fields()[i]; EhRowid(f->FieldName())) {
      f->SetVisible(false);
      if (TColumn* c = DBGrid1->Columns()->ByFieldName(f->FieldName())) c->SetVisible(false);
    }
}

Variant TF_PesquisaGlobal5::Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator,
                                 pgStyle Style, const QString& OrderField) {
  pesquisa::FechaAoSair fecha{*Query};
  Query->Close();
  EmbrulhaSql(SQL, QStringLiteral("SELECT * FROM ("), QStringLiteral(")"));
  // This line falls below the ORDER BY marker, which EmbrulhaSql writes last.
  if (!OrderField.trimmed().isEmpty())
    Query->SQL().Add(QLatin1String("ORDER BY ") + pesquisa::Identificador(OrderField.trimmed()));
  abre();

  // Set before ShowModal because FormShow reads it to choose the focus.
  painelVisivel_ = Style == pgWordSearch;
  if (PreparaPainel(painelVisivel_, DefaultField, DefaultOperator)) {
    // DefaultField counts ROWID; the list then loses it.
    const QString escolhido = ComboBox1->Text();
    // Deleting from the end keeps the indexes still to be visited valid.
    for (int i = ComboBox1->Items()->Count() - 1; i >= 0; --i)
      if (EhRowid(ComboBox1->Items()->Strings(i))) ComboBox1->Items()->Delete(i);
    const int indice = ComboBox1->Items()->IndexOf(escolhido);
    // With ROWID, CODIGO, NOME and DefaultField 3, NOME moves from index 2 to 1 and stays
    // selected. DefaultField 1 picks ROWID, so the first remaining item is taken; an emptied list
    // gets -1.
    ComboBox1->SetItemIndex(EhRowid(escolhido) || indice < 0 ? (ComboBox1->Items()->Count() ? 0 : -1) : indice);
  }
  if (ShowModal() != mrOk) return Null();
  return ValorColuna(ResultField);
}

void TF_PesquisaGlobal5::FormShow(TObject*) {
  if (painelVisivel_) Word_Search->SetFocus();
  else DBGrid1->SetFocus();
}

void TF_PesquisaGlobal5::B_LocalizaClick(TObject*) {
  pesquisa::Ampulheta ampulheta;
  AplicaCondicao();
  // No rows leaves the dialog open for another try.
  const int linhas = Query->RecordCount();
  if (linhas == 1) SetModalResult(mrOk);
  else if (linhas > 1) Query->First();
}

void TF_PesquisaGlobal5::DBGrid1TitleClick(TColumn* Column) { OrdenaPeloTitulo(Column); }
