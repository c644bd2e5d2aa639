/*
 * Shows the rows of a configured statement in a modal grid, optionally with a tick box per row and
 * an active/inactive filter, and returns the choice as a list of texts. The caller fills
 * parametrosPesquisa before Open, which first runs the plain statement to learn its fields and
 * then shows the dialog. FormShow runs the first real search, and each later search rebuilds the
 * statement from the settings instead of editing the last one. Ticks are written to the SEL field
 * in cached updates, and resultado reads them back once the dialog is confirmed.
 */
#include "module/framework/U_PesquisaGlobal5Report.h"

#include "module/framework/U_PesquisaGlobal_p.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/Classes.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"

TF_PesquisaGlobal5Report* F_PesquisaGlobal5Report = nullptr;

namespace {

constexpr int kColunasDados = 9;
const QString kSel = QStringLiteral("SEL");

using pesquisa::Cria;

// The grid does not follow the query while it lives.
struct Suspende {
  TQuery& q;
  explicit Suspende(TQuery& query) : q(query) { q.DisableControls(); }
  ~Suspende() { q.EnableControls(); }
};

}  // namespace

TF_PesquisaGlobal5Report::TF_PesquisaGlobal5Report(TComponent* AOwner)
    : TPesquisaSql(AOwner, QStringLiteral("F_PesquisaGlobal5Report"), pesquisa::OperadoresDeLocalizar(), true) {
  B_Localiza = botaoPesquisa_;
  cxGrid1 = DBGrid1;
  cxGrid1->SetName(QStringLiteral("cxGrid1"));
  // Only the check column is written, and only in memory.
  Query->SetCachedUpdates(true);
  cxGrid1->SetReadOnly(false);
  // A TDBGrid with dgRowSelect does not let its cells be edited, so the ticks need it off.
  cxGrid1->SetOptions(cxGrid1->Options() & ~dgRowSelect);

  grdColunSelecionado = cxGrid1->Columns()->Add();
  grdColunSelecionado->SetCheckBox(true, QStringLiteral("1"), QStringLiteral("0"));
  for (int i = 0; i < kColunasDados; ++i) {
    TColumn* c = cxGrid1->Columns()->Add();
    c->SetReadOnly(true);
    c->SetVisible(false);
    grdColunas.push_back(c);
  }
  // Stays hidden; it is bound so that the cell colour handler can read the row's active flag.
  grdAtivo = cxGrid1->Columns()->Add();
  grdAtivo->SetReadOnly(true);
  grdAtivo->SetVisible(false);

  pnlAtivo = Cria<TPanel>(this, "pnlAtivo", Panel_ToolBar);
  pnlAtivo->SetBounds(340, 2, 180, 30);
  pnlAtivo->SetBevelOuter(bvNone);
  chkAtivos = Cria<TCheckBox>(this, "chkAtivos", pnlAtivo);
  chkAtivos->SetCaption(QStringLiteral("Ativos"));
  chkAtivos->SetBounds(4, 6, 80, 17);
  chkAtivos->SetChecked(true);
  chkInativos = Cria<TCheckBox>(this, "chkInativos", pnlAtivo);
  chkInativos->SetCaption(QStringLiteral("Inativos"));
  chkInativos->SetBounds(90, 6, 80, 17);
  // Changing a check box searches at once, except while FormShow is setting both boxes.
  const auto situacao = [this](TObject*) {
    if (!mostrando_) B_LocalizaClick(this);
  };
  chkAtivos->OnClick = situacao;
  chkInativos->OnClick = situacao;

  pnlMultiplasSelecao = Cria<TPanel>(this, "pnlMultiplasSelecao", this);
  pnlMultiplasSelecao->SetAlign(alBottom);
  pnlMultiplasSelecao->SetHeight(32);
  const auto botao = [this](const char* n, const QString& caption, int left) {
    return pesquisa::Botao<TButton>(this, n, pnlMultiplasSelecao, caption, left, 4, 120, 24);
  };
  b_SelecionarTodos = botao("b_SelecionarTodos", QStringLiteral("Selecionar Todos"), 4);
  b_DesmarcarTodos = botao("b_DesmarcarTodos", QStringLiteral("Desmarcar Todos"), 128);
  b_InverterSelecao = botao("b_InverterSelecao", QStringLiteral("Inverter Seleção"), 252);
  b_SelecionarTodos->OnClick = [this](TObject*) { marca(1); };
  b_DesmarcarTodos->OnClick = [this](TObject*) { marca(0); };
  b_InverterSelecao->OnClick = [this](TObject*) { marca(-1); };

  // In multi-select mode the double-clicked row is ticked before confirming, so it belongs to the
  // result even if its box was never clicked.
  cxGrid1->OnDblClick = [this](TObject*) {
    if (parametrosPesquisa.utilizaMultiplasSelecao && Query->Active() && !Query->IsEmpty()) {
      Query->Edit();
      Query->FieldByName(kSel)->SetAsString(QStringLiteral("1"));
      Query->Post();
    }
    B_OK->Click();
  };
  cxGrid1->OnGetCellColor = [this](TObject*, TColumn*, bool Selected, TCellLook& Look) {
    if (Selected) {
      Look.Background = TColor(0x6A240A);
      Look.FontColor = clWhite;
      return;
    }
    // Rows whose flag is anything but 1 turn red, an empty flag included.
    Look.FontColor = clBlack;
    if (pnlAtivo->Visible() && grdAtivo->Field() && grdAtivo->Field()->AsString() != QLatin1String("1"))
      Look.FontColor = clRed;
  };
  OnShow = [this](TObject* s) { FormShow(s); };
  DoCreate();
}

// Starts again from the caller's text, which drops the condition and the AND line of the previous
// search.
void TF_PesquisaGlobal5Report::montaSql() {
  EmbrulhaSql(parametrosPesquisa.Sql, QStringLiteral("SELECT T.*  FROM ("), QStringLiteral(") T "));
}

// Binds fields to columns by position, so in multi-select mode the statement must return SEL
// first. With five fields, SEL goes to the check column, the next four fill the first four data
// columns and the other five are hidden. Fields beyond the nine data columns are not shown, though
// resultado can still return them.
void TF_PesquisaGlobal5Report::ligaColunas() {
  const bool multi = parametrosPesquisa.utilizaMultiplasSelecao;
  int campo = 0;
  if (multi && Query->FieldCount() > 0) grdColunSelecionado->SetFieldName(Query->Fields()[campo++]->FieldName());
  else grdColunSelecionado->SetFieldName(QString());
  grdColunSelecionado->Title()->SetCaption(QString());
  int visiveis = 0;
  for (TColumn* c : grdColunas) {
    if (campo < Query->FieldCount()) {
      TField* f = Query->Fields()[campo++];
      c->SetFieldName(f->FieldName());
      c->Title()->SetCaption(f->DisplayLabel());
      c->SetVisible(true);
      ++visiveis;
    } else {
      c->SetFieldName(QString());
      c->SetVisible(false);
    }
  }
  grdColunSelecionado->SetVisible(multi);
  // Few columns share the grid's width; more get the width of their content.
  const int largura = visiveis ? std::max(60, (cxGrid1->Width() - 40) / visiveis) : 60;
  for (TColumn* c : grdColunas)
    if (c->Visible()) {
      // The size of the search field list makes the choice. From four items on, a caption of 10
      // characters over a field of size 30 gives 8 * 30 = 240.
      if (ComboBox1->Items()->Count() > 3) {
        const TField* f = c->Field();
        c->SetWidth(std::max(60, 8 * std::max(int(c->Title()->Caption().size()), f ? f->Size() : 0)));
      } else {
        c->SetWidth(largura);
      }
    }
}

std::unique_ptr<TStringList> TF_PesquisaGlobal5Report::Open() {
  // Runs on each way out, after the result list has been built from the open query. The settings
  // are reset here so that one caller's choices do not reach the next. Errors from Close are
  // swallowed because an exception leaving a destructor would end the program.
  struct Encerra {
    TF_PesquisaGlobal5Report* f;
    ~Encerra() {
      try {
        f->Query->Close();
      } catch (...) {
      }
      f->parametrosPesquisa = TParametrosPesquisa{};
    }
  } encerra{this};
  try {
    TParametrosPesquisa& p = parametrosPesquisa;
    const bool multi = p.utilizaMultiplasSelecao;
    pnlMultiplasSelecao->SetVisible(multi);
    grdColunSelecionado->SetVisible(multi);
    // With no name configured, ATIVO found anywhere in the statement, in any case, makes that
    // column the active flag.
    if (p.nomeCampoAtivo.isEmpty() && p.Sql.toUpper().contains(QLatin1String("ATIVO")))
      p.nomeCampoAtivo = QStringLiteral("ATIVO");
    // The panel's visibility is also what switches the filter on in B_LocalizaClick. Hiding only
    // the check boxes therefore keeps the filter, at the active-only state FormShow sets.
    pnlAtivo->SetVisible(!p.nomeCampoAtivo.isEmpty());
    grdAtivo->SetFieldName(p.nomeCampoAtivo);
    chkAtivos->SetVisible(!p.EscondeCheckAtivoInativo);
    chkInativos->SetVisible(!p.EscondeCheckAtivoInativo);

    Query->Close();
    montaSql();
    // This opening has no condition; it supplies the fields from which the search list and the
    // grid columns are built.
    Query->Open();
    Panel1->SetVisible(true);
    PreencheCampos();
    // The active flag has its own check boxes and SEL is no data, so neither is offered as a
    // search field. Going backwards keeps the remaining indexes valid.
    for (int i = ComboBox1->Items()->Count() - 1; i >= 0; --i) {
      const QString nome = ComboBox1->Items()->Strings(i);
      if ((!p.nomeCampoAtivo.isEmpty() && nome.compare(p.nomeCampoAtivo, Qt::CaseInsensitive) == 0) ||
          (multi && nome.compare(kSel, Qt::CaseInsensitive) == 0))
        ComboBox1->Items()->Delete(i);
    }
    ligaColunas();
    // DefaultField counts the items left after the removal: with SEL, CODIGO, NOME in multi-select
    // mode, 2 selects NOME.
    SelecionaItem(ComboBox1, p.DefaultField.AsInteger());
    SelecionaItem(ComboBox2, p.DefaultOperator.AsInteger());
    if (ShowModal() != mrOk) return nullptr;
    return resultado();
  } catch (...) {
    return nullptr;
  }
}

// Builds the list in one of two shapes: the fields of a single row, one text each, or one column
// of each ticked row. A query without rows gives an empty list, which differs from the nullptr of
// a cancel.
std::unique_ptr<TStringList> TF_PesquisaGlobal5Report::resultado() {
  auto lista = std::make_unique<TStringList>();
  if (!Query->Active() || Query->IsEmpty()) return lista;
  const auto linhaInteira = [&] {
    for (int i = 0; i < Query->FieldCount(); ++i) lista->Add(VarToStr(Query->Fields()[i]->Value()));
  };
  if (!parametrosPesquisa.utilizaMultiplasSelecao) {
    linhaInteira();
    return lista;
  }
  // A single row is returned with all its fields, ticked or not, since B_LocalizaClick confirms it
  // without waiting for a tick.
  if (Query->RecordCount() == 1) {
    linhaInteira();
    return lista;
  }
  // Counted from 0 and including SEL, so the default 1 is the first field after it. An index
  // outside the fields adds nothing.
  const int coluna = parametrosPesquisa.ResultField.AsInteger();
  TField* sel = Query->FieldByName(kSel);
  Suspende suspende{*Query};
  for (Query->First(); !Query->Eof(); Query->Next())
    if (sel->AsString() == QLatin1String("1") && coluna >= 0 && coluna < Query->FieldCount())
      lista->Add(VarToStr(Query->Fields()[coluna]->Value()));
  return lista;
}

void TF_PesquisaGlobal5Report::marca(int valor) {
  if (!Query->Active() || Query->IsEmpty()) return;
  TField* sel = Query->FieldByName(kSel);
  // Taken before the walk so that the user's row can be made current again.
  const TBookmark atual = Query->Bookmark();
  // Released only after the bookmark is restored, so the grid does not follow the walk row by row.
  Suspende suspende{*Query};
  for (Query->First(); !Query->Eof(); Query->Next()) {
    // When inverting, anything but 1 counts as unticked, an empty value included, and becomes 1.
    const int novo = valor >= 0 ? valor : (sel->AsString() == QLatin1String("1") ? 0 : 1);
    Query->Edit();
    sel->SetAsInteger(novo);
    Query->Post();
  }
  if (Query->BookmarkValid(atual)) Query->GotoBookmark(atual);
}

void TF_PesquisaGlobal5Report::FormShow(TObject*) {
  Word_Search->SetFocus();
  Word_Search->SelectAll();
  // Setting the boxes can fire their OnClick; the flag holds those searches back so that the
  // single call below does the work.
  mostrando_ = true;
  chkAtivos->SetChecked(true);
  chkInativos->SetChecked(false);
  mostrando_ = false;
  B_LocalizaClick(this);
}

void TF_PesquisaGlobal5Report::B_LocalizaClick(TObject*) {
  const bool filtraAtivo = pnlAtivo->Visible();
  // Leaves before the query is closed, so the rows already shown stay in the grid.
  if (filtraAtivo && !chkAtivos->Checked() && !chkInativos->Checked()) {
    MessageDlg(QStringLiteral("Informe uma das situações, \"Ativo\" ou \"Inativo\" !"), mtInformation, mbOK);
    return;
  }
  pesquisa::Ampulheta ampulheta;
  // The ticks live only in the cached updates, so closing here drops them and each search starts
  // with the SEL values of the statement.
  Query->Close();
  montaSql();
  pesquisa::TrocaCondicao(Query->SQL(), LinhaWhereEscolhida());
  // The AND line goes to the end of the text, below the ORDER BY marker. It still continues the
  // WHERE line because montaSql leaves nothing but that comment in between; an order added before
  // this point would break the statement. With both boxes ticked no condition on the flag is
  // needed.
  if (filtraAtivo) {
    const QString& campo = parametrosPesquisa.nomeCampoAtivo;
    if (chkAtivos->Checked() && !chkInativos->Checked())
      Query->SQL().Add(QLatin1String(" AND ") + campo + QLatin1String(" = 1 "));
    else if (chkInativos->Checked() && !chkAtivos->Checked())
      Query->SQL().Add(QLatin1String(" AND ") + campo + QLatin1String(" = 0 "));
    else
      Query->SQL().Add(QString());
  }
  Query->Open();
  const int linhas = Query->RecordCount();
  if (linhas == 1) SetModalResult(mrOk);
  else if (linhas > 1) Query->First();
}
