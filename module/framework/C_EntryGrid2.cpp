/*
 * Runs a browse screen by rewriting the SQL of its query and reopening it. FormShow keeps the
 * starting statement in SQL_INICIAL_Filtro, applies the rights and opens MainTable. Filtra hands
 * that starting text to the filter dialog and keeps the chosen criterion and order in the ULTIMO
 * fields for the next run. Title sorts cut the statement at its ORDER BY marker and record the
 * column there too, so sort and filter share one memory. Reopening rebuilds the grid's columns, so
 * whatever is needed from a column is read beforehand.
 */
#include "module/framework/C_EntryGrid2.h"

#include "module/framework/U_TextoSQL.h"
#include "module/framework/C_BarraFerramentas.h"
#include "module/framework/C_FiltroGlobal.h"
#include "module/framework/U_Listagem.h"
#include "module/framework/U_Listagem5.h"
#include "module/framework/U_PesquisaGlobal.h"
#include "module/framework/U_TAVRO.h"
#include "platform/data/DBTables.h"
#include "platform/report/Report.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"

// ---------------------------------------------------------------- the title sort

namespace ordemtitulo {

// Reads the three flags in one row from DUAL. NVL turns a null into 0 and just the value 1 counts
// as a denial, so a flag the package never set leaves the right granted.
Direitos LeDireitos() {
  TQuery q;
  q.SetDatabaseName(QStringLiteral("Data_Base"));
  q.SQL().Add(QStringLiteral(
      "SELECT NVL(tavro.pkg_tavro.get_NO_INSERT,0) NO_INSERT, NVL(tavro.pkg_tavro.get_NO_UPDATE,0) NO_UPDATE, "
      "NVL(tavro.pkg_tavro.get_NO_DELETE,0) NO_DELETE from DUAL"));
  q.Open();
  const auto flag = [&](const char* campo) { return q.FieldByName(QString::fromLatin1(campo))->AsInteger() == 1; };
  // The order of the values must follow the fields of Direitos: insert, update, delete.
  Direitos d{flag("NO_INSERT"), flag("NO_UPDATE"), flag("NO_DELETE")};
  q.Close();
  return d;
}

// The first sort of SELECT * FROM A gives SELECT * FROM (SELECT * FROM A) X, then the marker line
// and the order. The next sort finds the marker and keeps the text before it, so the wrapping is
// not nested again.
void PorTexto(TStringList& sql, const QString& ordem) {
  QString texto = sql.Text();
  const int marcador = textosql::Procura(texto, filtro::MarcadorOrderBy);
  if (marcador >= 0) texto = texto.left(marcador);
  else texto = QStringLiteral("SELECT * FROM (") + texto + QStringLiteral(") X");
  sql.SetText(texto);
  sql.Add(filtro::MarcadorOrderBy);
  sql.Add(ordem);
}

void PorLinhas(TStringList& sql, const QString& ordem, Where where) {
  const int marcador = textosql::UltimaLinha(sql, filtro::MarcadorOrderBy, 1);
  if (marcador >= 0)
    while (sql.Count() > marcador) sql.Delete(sql.Count() - 1);
  const bool poeWhere = where == Where::SeNaoHouver ? !textosql::Contem(sql.Text(), filtro::MarcadorWhere) : marcador < 0;
  if (poeWhere) sql.Add(filtro::MarcadorWhere);
  sql.Add(filtro::MarcadorOrderBy);
  sql.Add(ordem);
}

void Reordena(TQuery& query, const std::function<void(TStringList&)>& reescreve) {
  pesquisa::Ampulheta ampulheta;
  // The rewrite works on a copy: if it raises, the query is still open with its old statement.
  TStringList sql = query.SQL();
  reescreve(sql);
  query.Close();
  query.SQL() = sql;
  query.Open();
}

TQuery* ConsultaDaGrade(const TDBGrid* grid) { return grid ? dynamic_cast<TQuery*>(grid->DataSet()) : nullptr; }

// The grid must not be null here, unlike in ConsultaDaGrade. An index outside the columns, such as
// -1 or one on an empty grid, gives an empty name.
QString CampoFocado(const TDBGrid* grid) {
  auto* g = const_cast<TDBGrid*>(grid);
  const int i = g->SelectedIndex();
  if (i < 0 || i >= g->Columns()->Count()) return {};
  return g->Columns()->Items(i)->FieldName();
}

}  // namespace ordemtitulo

namespace {

// The column's own field decides which dataset is sorted; the grid's dataset is asked when there
// is no field. A field of a dataset that is not a TQuery gives nullptr, without trying the grid.
TQuery* ConsultaDaColuna(TColumn* Column) {
  if (!Column) return nullptr;
  if (TField* f = Column->Field()) return dynamic_cast<TQuery*>(f->DataSet());
  return ordemtitulo::ConsultaDaGrade(Column->Grid());
}

// The browse whose filter works on `query`, from the grid's owners.
TF_EntryGrid2* BrowseDoFiltro(const TDBGrid* grid, const TQuery* query) {
  // The nearest browse among the owners settles it: if its filter works on another query the
  // answer is nullptr, and outer owners are not tried.
  for (TComponent* c = grid ? grid->Owner() : nullptr; c; c = c->Owner())
    if (auto* b = dynamic_cast<TF_EntryGrid2*>(c)) return b->MainTableFiltro == query ? b : nullptr;
  return nullptr;
}

// OnCliqueTitulo looks for this exact text in the statement to learn the current direction, so the
// search and the written order must keep using the same constant.
const QString kAsc = QStringLiteral(" ASC /* ORDER ASC */");
const QString kDesc = QStringLiteral(" DESC /* ORDER DESC */");

}  // namespace

void CliqueTituloGrid(TDBGrid*& Grid, TColumn* Column) {
  TQuery* q = ConsultaDaColuna(Column);
  if (!q) return;
  const QString campo = filtro::Identificador(Column->FieldName());
  // Reopening rebuilds the grid's columns: nothing of Column is read after it.
  TF_EntryGrid2* browse = BrowseDoFiltro(Grid ? Grid : Column->Grid(), q);
  ordemtitulo::Reordena(*q, [&](TStringList& sql) { ordemtitulo::PorTexto(sql, QStringLiteral("ORDER BY ") + campo); });
  // Without this the next filter would open with the previous order and drop the sort just made.
  if (browse) browse->ULTIMO_ORDER_BY_Filtro = campo;
}

// ---------------------------------------------------------------- the browse

TF_EntryGrid2::TF_EntryGrid2(TComponent* AOwner) : TForm(AOwner) {
  SetName(QStringLiteral("F_EntryGrid2"));
  // The form must see keys before the focused control does, or FormKeyPress could not turn Enter
  // into a move to the next field.
  SetKeyPreview(true);
  SetBounds(0, 0, 640, 420);
  SetPosition(poScreenCenter);

  barra::CriaMenu(this, *this);
  barra::Linha(this, PopupMenu1);
  Permisses1 = barra::Item(this, PopupMenu1, "Permisses1", QStringLiteral("Permissões"), scNone);
  SetPopupMenu(PopupMenu1);

  Panel_ToolBar = barra::Painel(this, 37);
  Bevel_Panel = new TBevel(this);
  Bevel_Panel->SetName(QStringLiteral("Bevel_Panel"));
  Bevel_Panel->SetParent(Panel_ToolBar);
  Bevel_Panel->SetShape(bsBottomLine);
  Bevel_Panel->SetHeight(3);
  Bevel_Panel->SetAlign(alBottom);
  Panel_TopToolBar = new TPanel(this);
  Panel_TopToolBar->SetName(QStringLiteral("Panel_TopToolBar"));
  Panel_TopToolBar->SetParent(Panel_ToolBar);
  Panel_TopToolBar->SetHeight(5);
  Panel_TopToolBar->SetAlign(alTop);
  Panel_TopToolBar->SetBevelOuter(bvNone);
  Panel_TopToolBar->SetColor(clWhite);
  ToolBar1 = barra::Barra(this, Panel_ToolBar, alTop, 30, 26, true);
  barra::BotoesDeRegistro(this, *this);
  barra::Divisor(this, ToolBar1, tbsDivider);
  barra::BotoesDeDados(this, *this);
  // No grid is set yet at this point, since a descendant's constructor runs after this one, and
  // B_PrintClick does nothing without a grid.
  B_Print->SetEnabled(false);
  barra::Divisor(this, ToolBar1, tbsDivider);
  B_Sair = barra::Botao(this, ToolBar1, "B_Sair", QStringLiteral("&Sair"), QStringLiteral("Fechar a tela"));
  ToolBar1->Arrange();

  barra::Liga(*this);
}

TF_EntryGrid2::~TF_EntryGrid2() = default;

void TF_EntryGrid2::FormCreate(TObject*) { ArmaLogAuditoria(); }

void TF_EntryGrid2::FormShow(TObject*) {
  // A query chosen earlier through SetMaintableFiltro is kept; otherwise the filter works on the
  // browse's main query.
  if (!MainTableFiltro) MainTableFiltro = MainTable;
  if (MainTableFiltro) SQL_INICIAL_Filtro = MainTableFiltro->SQL().Text();
  Application->ProcessMessages();
  barra::LeDireitos(*this);
  B_Novo->SetEnabled(!NO_Insert);
  // Lacking the update right renames the button instead of disabling it, so the row can still be
  // opened for viewing.
  B_Altera->SetCaption(NO_Update ? QStringLiteral("&Visualiza") : QStringLiteral("&Altera"));
  B_Exclui->SetEnabled(!NO_Delete);
  // The menu items copy the buttons' final state, so these lines must follow the ones that set it.
  Novo1->SetEnabled(B_Novo->Enabled());
  Altera1->SetEnabled(B_Altera->Enabled());
  Exclui1->SetEnabled(B_Exclui->Enabled());
  if (MainTable) MainTable->Open();
}

void TF_EntryGrid2::FormDestroy(TObject*) {
  if (MainTable) MainTable->Close();
}

void TF_EntryGrid2::FormKeyPress(TObject*, char16_t& Key) {
  if (Key != 13) return;
  // A zero key keeps the focused control from handling the Enter as well.
  Key = 0;
  SelectNext(ActiveControl(), true, true);
}

// These three do nothing in the base; they are virtual, so a descendant supplies its own record
// actions.
void TF_EntryGrid2::B_NovoClick(TObject*) {}
void TF_EntryGrid2::B_AlteraClick(TObject*) {}
void TF_EntryGrid2::B_ExcluiClick(TObject*) {}
void TF_EntryGrid2::B_SairClick(TObject*) { Close(); }

// Passing the last extra condition keeps one set through AplicaFiltro in force when the user
// filters by hand.
void TF_EntryGrid2::B_FiltroClick(TObject*) { Filtra(ULTIMA_CONDICAO_EXTRA, false); }

void TF_EntryGrid2::AplicaFiltro(const QString& Condicao) { Filtra(Condicao, true); }

// Builds the new statement in a dialog, shown or hidden according to oculto, and reopens the query
// with it. The remembered criterion, order and extra condition seed the dialog and are replaced
// once the statement has really changed.
void TF_EntryGrid2::Filtra(const QString& condicao, bool oculto) {
  if (!MainTableFiltro) MainTableFiltro = MainTable;
  if (!MainTableFiltro) return;
  // The statement as one text without the line break the list puts after its last line,
  // so that confirming the filter that is on compares equal.
  const auto semQuebraFinal = [](QString s) {
    while (s.endsWith(QLatin1Char('\n')) || s.endsWith(QLatin1Char('\r'))) s.chop(1);
    return s;
  };
  const QString antes = semQuebraFinal(MainTableFiltro->SQL().Text());

  QString comando, criterio, ordem, extra;
  std::vector<TParametroFiltro> parametros;
  {
    // Frees the dialog on leaving the block, also when Filtro raises. What is needed later is
    // therefore copied to the locals outside the block.
    struct Libera {
      TF_FiltroGlobal* f;
      ~Libera() { f->Free(); }
    } dialogo{new TF_FiltroGlobal(Application)};
    TF_FiltroGlobal* f = dialogo.f;
    f->SQL_MAINTABLE = SQL_INICIAL_Filtro;
    f->MemoWhere->SetText(ULTIMO_CRITERIO_Filtro);
    f->CONDICAO_EXTRA = condicao;
    TStringList lista;
    // The order travels as comma text: NOME,CIDADE becomes two entries in the list, and the chosen
    // entries are joined the same way afterwards.
    lista.SetCommaText(ULTIMO_ORDER_BY_Filtro);
    for (int i = 0; i < lista.Count(); ++i) f->ListFieldOrderSelect->Items()->Add(lista[i]);
    comando = f->Filtro(MainTableFiltro, oculto);
    parametros = f->ParametersValues;
    criterio = f->MemoWhere->Text();
    TStringList escolhidos;
    for (int i = 0; i < f->ListFieldOrderSelect->Items()->Count(); ++i)
      escolhidos.Add(f->ListFieldOrderSelect->Items()->Strings(i));
    ordem = escolhidos.CommaText();
    extra = f->CONDICAO_EXTRA;
  }
  // An unchanged statement ends here, so the query is not reopened and the remembered settings
  // stay as they were.
  if (semQuebraFinal(comando).compare(antes, Qt::CaseInsensitive) == 0) return;

  ULTIMO_CRITERIO_Filtro = criterio;
  ULTIMO_ORDER_BY_Filtro = ordem;
  if (oculto) ULTIMA_CONDICAO_EXTRA = extra;
  pesquisa::Ampulheta ampulheta;
  MainTableFiltro->Close();
  MainTableFiltro->SQL().Clear();
  MainTableFiltro->SQL().Add(comando);
  // A parameter of a block the initial statement has off is not in the new one: its open sets it.
  for (const TParametroFiltro& p : parametros) {
    TParam* q = MainTableFiltro->Params().FindParam(p.Nome);
    if (!q) continue;
    q->SetDataType(TFieldType(p.Tipo));
    q->SetValue(p.Valor);
  }
  MainTableFiltro->Open();
}

void TF_EntryGrid2::B_PrintClick(TObject*) {
  // Grid has precedence, then cxGridTV, then cxGridBandTV; with none of them set nothing is
  // listed.
  if (Grid) {
    listagem::Mostra<TF_Listagem>(QStringLiteral("Listagem ") + Caption(), [this](TF_Listagem& l) { l.CriaRelatorio(Grid); });
  } else if (cxGridTV || cxGridBandTV) {
    TDBGrid* grade = cxGridTV ? cxGridTV : cxGridBandTV;
    const TListagemGrid tipo = cxGridTV ? TListagemGrid::TableView : TListagemGrid::BandedView;
    listagem::Mostra<TF_Listagem5>(QStringLiteral("Listagem ") + Caption(),
                                   [&](TF_Listagem5& l) { l.CriaRelatorio(grade, tipo); });
  }
}

// Fetches the row again by its key through a second query, then copies the values into MainTable's
// current record. The post needed for that runs with a substitute update statement, so the table
// behind the row is not written.
void TF_EntryGrid2::AtualizaValueFields(const QString& pChaveUnica) {
  if (!MainTable) return;
  // The key is one of MainTable's own columns; anything else is refused before any SQL.
  TField* chave = MainTable->FieldByName(pChaveUnica);
  TQuery q;
  q.SetDatabaseName(QStringLiteral("Data_Base"));
  q.SQL().Add(QStringLiteral("SELECT * FROM ( ") + SQL_INICIAL_Filtro + QStringLiteral(" )"));
  q.SQL().Add(QStringLiteral(" WHERE ") + pChaveUnica + QStringLiteral(" = :pChaveUnica"));
  TParams& ps = q.Params();
  // The key's line comes last, so the parameters of the starting statement keep their positions.
  // With two of them, 0 and 1 are copied from MainTable by index and 2 takes the key's value.
  for (int i = 0; i < ps.Count(); ++i) {
    if (ps[i].Name().compare(QLatin1String("pChaveUnica"), Qt::CaseInsensitive) == 0) {
      ps[i].AssignField(chave);
    } else if (i < MainTable->Params().Count()) {
      ps[i].SetDataType(MainTable->Params()[i].DataType());
      ps[i].SetValue(MainTable->Params()[i].Value());
    }
  }

  // Applying the post below goes through an update object, so a query without one borrows a
  // temporary object for this call.
  std::unique_ptr<TUpdateSQL> provisorio;
  TUpdateSQL* upd = MainTable->UpdateObject();
  if (!upd) {
    provisorio = std::make_unique<TUpdateSQL>();
    upd = provisorio.get();
    MainTable->SetUpdateObject(upd);
  }
  // A copy, because the statement itself is cleared below.
  const TStringList salvo = upd->ModifySQL();
  // Puts the update statement back on every way out, including the early return and an exception.
  // It is declared after provisorio and so destroyed first, which detaches the temporary object
  // from the table before that object is deleted.
  struct Restaura {
    TQuery* tabela;
    TUpdateSQL* upd;
    const TStringList& salvo;
    bool provisorio;
    ~Restaura() {
      upd->ModifySQL() = salvo;
      if (provisorio) tabela->SetUpdateObject(nullptr);
    }
  } restaura{MainTable, upd, salvo, provisorio != nullptr};

  q.Open();
  // The row no longer exists under that key: the record on screen is left as it is.
  if (q.IsEmpty()) return;
  upd->ModifySQL().Clear();
  // Assigns a column to itself, so applying the update changes no data.
  upd->ModifySQL().Add(QStringLiteral("UPDATE DUAL SET DUMMY = DUMMY"));
  MainTable->Edit();
  // Fields are matched by position, so both statements must give their columns in the same order.
  // With 12 and 10 fields, indexes 0 to 9 are copied.
  const int n = std::min(q.FieldCount(), MainTable->FieldCount());
  for (int i = 0; i < n; ++i) MainTable->Fields()[i]->SetValue(q.Fields()[i]->Value());
  MainTable->Post();
  MainTable->ApplyUpdates();
  // Clears the applied change from the cache, so a later save does not send it again.
  MainTable->CommitUpdates();
}

void TF_EntryGrid2::OnCliqueTitulo(TColumn* Column) {
  TQuery* q = ConsultaDaColuna(Column);
  if (!q) return;
  const QString campo = filtro::Identificador(Column->FieldName());
  // The first click on a title finds no ascending tag and sorts ascending, the second finds it and
  // sorts descending, the third starts over. Another title begins ascending, since the old order
  // was cut away.
  const bool jaAscendente = q->SQL().Text().contains(QStringLiteral("ORDER BY ") + campo + kAsc);
  ordemtitulo::Reordena(*q, [&](TStringList& sql) {
    ordemtitulo::PorTexto(sql, QStringLiteral("ORDER BY ") + campo + (jaAscendente ? kDesc : kAsc));
  });
  // Just the column is remembered, without its direction.
  if (MainTableFiltro == q) ULTIMO_ORDER_BY_Filtro = campo;
}
