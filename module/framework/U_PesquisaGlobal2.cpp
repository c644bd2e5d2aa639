#include "module/framework/U_PesquisaGlobal2.h"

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
  struct Fecha {
    TQuery& q;
    ~Fecha() { q.Close(); }
  } fecha{*Query};
  Query->Close();
  TStringList& sql = Query->SQL();
  sql.Clear();
  sql.Add(QStringLiteral("SELECT * FROM ("));
  pesquisa::AdicionaLinhas(sql, SQL);
  sql.Add(QStringLiteral(")"));
  sql.Add(pesquisa::MarcadorWhere);
  sql.Add(pesquisa::MarcadorOrderBy);
  Query->Open();

  const bool palavra = Style == pgWordSearch;
  Panel1->SetVisible(palavra);
  Pesquisar1->SetEnabled(palavra);
  if (palavra) {
    PreencheCampos();
    SelecionaItem(ComboBox1, DefaultField);
    SelecionaItem(ComboBox2, DefaultOperator);
    SetActiveControl(Word_Search);
  } else {
    SetActiveControl(DBGrid1);
  }
  if (ShowModal() != mrOk) return Null();
  return ValorColuna(ResultField);
}

void TF_PesquisaGlobal2::B_PesquisaClick(TObject*) {
  pesquisa::Ampulheta ampulheta;
  Query->Close();
  pesquisa::TrocaCondicao(Query->SQL(), LinhaWhereEscolhida());
  Query->Open();
}

void TF_PesquisaGlobal2::DBGrid1TitleClick(TColumn* Column) {
  // Closing the query rebuilds the grid's columns: the name is read first.
  const QString campo = Column ? Column->FieldName() : QString();
  if (campo.isEmpty()) return;
  pesquisa::Ampulheta ampulheta;
  Query->Close();
  pesquisa::TrocaOrdem(Query->SQL(), campo);
  Query->Open();
}
