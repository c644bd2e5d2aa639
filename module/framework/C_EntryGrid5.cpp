/*
 * Builds the common browse window: a cached main query with its data source, a menu, a tool bar,
 * and the filter, listing and title-sort actions. Showing the form opens the criteria query, reads
 * the user's rights and then opens MainTable, whose events refresh the buttons. The filter dialog
 * works on a copy of the criteria rows, and these come back to the form only when the dialog ends
 * with OK. Title clicks build an ORDER BY text and leave the rewriting of the query to
 * ordemtitulo.
 */
#include "module/framework/C_EntryGrid5.h"

#include "module/framework/C_EntryGrid2.h"
#include "module/framework/C_BarraFerramentas.h"
#include "module/framework/C_Print_Form_p.h"
#include "module/framework/C_FiltroGlobal.h"
#include "module/framework/C_FiltroGlobal2.h"
#include "module/framework/U_DataModule_Library.h"
#include "module/framework/U_Listagem5.h"
#include "module/framework/U_TAVRO.h"
#include "platform/data/DBTables.h"
#include "platform/report/Report.h"
#include "platform/rtl/Classes.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Menus.h"

TF_EntryGrid5::TF_EntryGrid5(TComponent* AOwner)
    : TForm(AOwner),
      MainTable(std::make_unique<TQuery>()),
      UPD_MainTable(std::make_unique<TUpdateSQL>()),
      DS_MainTable(std::make_unique<TDataSource>()),
      Q_Criterio_Filtro2(std::make_unique<TQuery>()),
      Upd_Criterio(std::make_unique<TUpdateSQL>()) {
  SetName(QStringLiteral("F_EntryGrid5"));
  SetBounds(0, 0, 640, 420);
  SetPosition(poScreenCenter);

  MainTable->SetName(QStringLiteral("MainTable"));
  MainTable->SetDatabaseName(QStringLiteral("Data_Base"));
  // Edits stay in the query's cache until they are applied; UPD_MainTable is attached as the
  // object that supplies the update statements.
  MainTable->SetCachedUpdates(true);
  UPD_MainTable->SetName(QStringLiteral("UPD_MainTable"));
  MainTable->SetUpdateObject(UPD_MainTable.get());
  DS_MainTable->SetName(QStringLiteral("DS_MainTable"));
  DS_MainTable->SetDataSet(MainTable.get());
  // The three event lambdas call virtual methods, so a descendant's override runs without its
  // having to hook the query again.
  MainTable->AfterOpen = [this](TDataSet*) { MainTableAfterOpen(); };
  MainTable->AfterPost = [this](TDataSet*) { MainTableAfterPost(); };
  MainTable->AfterDelete = [this](TDataSet*) { MainTableAfterDelete(); };

  Q_Criterio_Filtro2->SetName(QStringLiteral("Q_Criterio_Filtro2"));
  Q_Criterio_Filtro2->SetDatabaseName(QStringLiteral("Data_Base"));
  Q_Criterio_Filtro2->SQL().Add(SqlCriterioFiltro());
  // Cached updates let the criteria rows be edited in memory for as long as the query stays open.
  Q_Criterio_Filtro2->SetCachedUpdates(true);
  Upd_Criterio->SetName(QStringLiteral("Upd_Criterio"));
  PreparaAtualizacaoCriterio(*Upd_Criterio);
  Q_Criterio_Filtro2->SetUpdateObject(Upd_Criterio.get());

  barra::CriaMenu(this, *this);
  SetPopupMenu(PopupMenu1);

  Panel_ToolBar = barra::Painel(this, 34);
  ToolBar1 = barra::Barra(this, Panel_ToolBar, alClient, 0, 26, true);
  barra::BotoesDeRegistro(this, *this);
  barra::Divisor(this, ToolBar1, tbsSeparator);
  B_Localiza =
      barra::Botao(this, ToolBar1, "B_Localiza", QStringLiteral("&Localiza"), QStringLiteral("Localiza um registro"));
  B_Pesquisa_Principal = barra::Botao(this, ToolBar1, "B_Pesquisa_Principal", QStringLiteral("&Pesquisa"), {});
  B_Pesquisa_Principal->SetVisible(false);
  barra::BotoesDeDados(this, *this);
  barra::Divisor(this, ToolBar1, tbsSeparator);
  B_Sair = barra::Botao(this, ToolBar1, "B_Sair", QStringLiteral("&Sair"), QStringLiteral("Fechar a janela"));
  // Arrange lays out the bar, so it has to follow the creation of the last button.
  ToolBar1->Arrange();

  barra::Liga(*this);
  // B_Localiza is declared in this class and not among the shared parts, so its handler is set
  // here by hand.
  B_Localiza->OnClick = [this](TObject* s) { B_LocalizaClick(s); };

  OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
}

// Members are destroyed in reverse order of declaration, so DS_MainTable goes before the MainTable
// it points to. The query's handlers capture this form and are cleared first, so no event can
// reach it while it is being torn down.
TF_EntryGrid5::~TF_EntryGrid5() {
  // The data source outlives nothing that still points at it.
  MainTable->AfterOpen = nullptr;
  MainTable->AfterPost = nullptr;
  MainTable->AfterDelete = nullptr;
}

// A value other than 2 or 3, the default argument 1 included, gives the Portuguese text.
QString TF_EntryGrid5::IDS_0(int idioma) {
  switch (idioma) {
    case 2: return QStringLiteral("Listado");
    case 3: return QStringLiteral("Report");
    default: return QStringLiteral("Listagem ");
  }
}

void TF_EntryGrid5::FormCreate(TObject*) { ArmaLogAuditoria(); }

void TF_EntryGrid5::FormShow(TObject*) {
  Q_Criterio_Filtro2->Open();
  Application->ProcessMessages();
  // Rights are read before MainTable opens, because opening it fires MainTableAfterOpen, and the
  // button update there already depends on NO_Insert and NO_Delete.
  barra::LeDireitos(*this);
  MainTable->Open();
  // Opening a query that is already open fires no AfterOpen, so the buttons are updated once more
  // here.
  Ativa_Desativa_Botoes();
}

void TF_EntryGrid5::FormClose(TObject*, TCloseAction&) { Q_Criterio_Filtro2->Close(); }

void TF_EntryGrid5::FormDestroy(TObject*) { MainTable->Close(); }

void TF_EntryGrid5::MainTableAfterOpen() { Ativa_Desativa_Botoes(); }
void TF_EntryGrid5::MainTableAfterPost() { Ativa_Desativa_Botoes(); }
void TF_EntryGrid5::MainTableAfterDelete() { Ativa_Desativa_Botoes(); }

// With an empty result and full rights, B_Novo is enabled while the visible edit, print and delete
// buttons are disabled. The menu items copy the buttons' state, so they must be set after them.
void TF_EntryGrid5::Ativa_Desativa_Botoes() {
  B_Novo->SetEnabled(!NO_Insert);
  // A closed query counts as having no rows.
  const bool temLinhas = MainTable->Active() && !MainTable->IsEmpty();
  if (B_Altera->Visible()) B_Altera->SetEnabled(temLinhas);
  if (B_Print->Visible()) B_Print->SetEnabled(temLinhas);
  if (B_Exclui->Visible()) B_Exclui->SetEnabled(temLinhas && !NO_Delete);
  Novo1->SetEnabled(B_Novo->Enabled());
  Altera1->SetEnabled(B_Altera->Enabled());
  Exclui1->SetEnabled(B_Exclui->Enabled());
  Imprime1->SetEnabled(B_Print->Enabled());
}

void TF_EntryGrid5::FormKeyPress(TObject*, char16_t& Key) { printform::EnterNavigation(*this, Key, false); }

void TF_EntryGrid5::B_NovoClick(TObject*) {}
void TF_EntryGrid5::B_AlteraClick(TObject*) {}
void TF_EntryGrid5::B_ExcluiClick(TObject*) {}
void TF_EntryGrid5::B_LocalizaClick(TObject*) { SetActiveControl(nullptr); }
void TF_EntryGrid5::B_SairClick(TObject*) { Close(); }

void TF_EntryGrid5::B_FiltroClick(TObject*) {
  struct Libera {
    TF_EntryGrid5* browse;
    ~Libera() {
      // The guard runs on every way out, also when the dialog throws, and the null test covers a
      // constructor that failed before the pointer was set.
      if (browse->F_FiltroGlobal2) browse->F_FiltroGlobal2->Free();
      browse->F_FiltroGlobal2 = nullptr;
    }
  } libera{this};
  F_FiltroGlobal2 = new TF_FiltroGlobal2(this);
  if (!Q_Criterio_Filtro2->Active()) Q_Criterio_Filtro2->Open();
  CopiaCriterios(*Q_Criterio_Filtro2, *F_FiltroGlobal2->Q_Criterio);
  TQuery* tabela = MainTable.get();
  F_FiltroGlobal2->Filtro(tabela);
  if (F_FiltroGlobal2->OK) CopiaCriterios(*F_FiltroGlobal2->Q_Criterio, *Q_Criterio_Filtro2);
}

void TF_EntryGrid5::B_PrintClick(TObject*) {
  TDBGrid* grade = Grid ? Grid : cxGridTV ? cxGridTV : cxGridBandTV;
  if (!grade) return;
  // The tests must keep the same order as those that choose the grid above, or the type would not
  // match the grid passed on.
  const TListagemGrid tipo = Grid ? TListagemGrid::DBGrid : cxGridTV ? TListagemGrid::TableView : TListagemGrid::BandedView;
  listagem::Mostra<TF_Listagem5>(IDS_0(IdiomaAtivo()) + Caption(), [&](TF_Listagem5& l) { l.CriaRelatorio(grade, tipo); });
}

void TF_EntryGrid5::CliqueTitulo(TColumn* Column) {
  TQuery* q = Column ? ordemtitulo::ConsultaDaGrade(Column->Grid()) : nullptr;
  if (!q) return;
  const QString ordem = QStringLiteral("ORDER BY ") + filtro::Identificador(Column->FieldName());
  ordemtitulo::Reordena(*q, [&](TStringList& sql) {
    ordemtitulo::PorLinhas(sql, ordem, ordemtitulo::Where::SeNaoHouver);
  });
}

// Clicks on columns 2, 2, 5 and 2 give ascending, descending, ascending and ascending, since only
// the last column of a view is remembered. A view seen for the first time starts with column -1,
// which matches no real index.
bool TF_EntryGrid5::AlternaOrdem(TDBGrid* view, int coluna) {
  OrdemVisao& o = ordens_[view];
  o.ascendente = o.coluna == coluna ? !o.ascendente : true;
  o.coluna = coluna;
  return o.ascendente;
}

void TF_EntryGrid5::CliqueTituloCxGrid(TDBGrid* pGrid, TColumn* /*Column*/) {
  TQuery* q = ordemtitulo::ConsultaDaGrade(pGrid);
  const QString campo = pGrid ? ordemtitulo::CampoFocado(pGrid) : QString();
  // Leaving before AlternaOrdem keeps the remembered direction unchanged when there is nothing to
  // sort.
  if (!q || campo.isEmpty()) return;
  const bool ascendente = AlternaOrdem(pGrid, pGrid->SelectedIndex());
  const QString ordem = QStringLiteral("ORDER BY ") + filtro::Identificador(campo) +
                        (ascendente ? QStringLiteral(" ASC") : QStringLiteral(" DESC"));
  ordemtitulo::Reordena(*q, [&](TStringList& sql) {
    ordemtitulo::PorLinhas(sql, ordem, ordemtitulo::Where::SeNaoHouver);
  });
}
