/*
 * Builds the payment-modality editor entirely in code and drives it for one row of MainTable. The
 * constructor turns the PaginasBanco table into one tab per entry, each with a modality list, a
 * panel for the favoured party and sub-pages, and then wires the handlers. Controls are mostly
 * reached by their name string, so the names given while building must match the ones used later.
 * On showing, FormShow releases the locks of the previous row, picks the tab for the row's bank
 * and layout, configures it, fills or clears account data and finally applies the new locks.
 * Saving passes through B_GravaClick and Grava, where a refused PIX entry aborts before the base
 * class is reached.
 */
#include <QToolButton>

#include "module/framework/U_TAVRO.h"
#include "module/payables/U_Titulo_Pagar.h"
#include "module/payables/U_Titulo_Pagar_Detalhe.h"
#include "module/payment_modalities/U_Titulo_Pagar_Modalidade_Regras.h"
#include "module/framework/U_HabilitaControles.h"
#include "module/payment_modalities/U_Titulo_Pagar_Detalhe_Modalidade_p.h"
#include "platform/ui/Dialogs.h"

using namespace modalidade;

namespace {

// The height is fixed at 14, so a field placed 16 below the label's top, as on the bank panel (4
// and 20), stays clear of it.
void Rotulo(TComponent* dono, TWinControl* pai, const QString& texto, int left, int top, int width = 110) {
  auto* l = new TLabel(dono);
  l->SetParent(pai);
  l->SetCaption(texto);
  l->SetBounds(left, top, width, 14);
}

// The position is taken from campo, which must already have its bounds. DBEdit2 at left 8 and 60
// wide puts its button at 70; that ends at 93, just before SpeedButton7 at 96.
TSpeedButton* Lupa(TComponent* dono, TWinControl* pai, const QString& nome, TWinControl* campo) {
  auto* b = Cria<TSpeedButton>(dono, pai, nome, campo->Left() + campo->Width() + 2, campo->Top(), 23, 21);
  b->SetSearchGlyph();
  static_cast<QToolButton*>(b->Widget())->setToolButtonStyle(Qt::ToolButtonIconOnly);
  return b;
}

bool EmEdicao(const TDataSet* d) { return d && (d->State() == dsEdit || d->State() == dsInsert); }

// Columns that count as the favoured party's data. The constructor compares them with the column
// each edit is bound to, and the matches form EditsFavorecido; a column added here is therefore
// locked on all pages that show it in a plain edit.
const char* const kFavorecidoCampos[] = {"CODIGO_BANCO_FORNECEDOR",   "CODIGO_AGENCIA_FORNECEDOR",
                                         "DIGITO_AGENCIA_FORNECEDOR", "DIGITO_CONTA_FORNECEDOR",
                                         "RAZAO_SOCIAL_FAVORECIDO",   "CONTA_CORRENTE_FORNECEDOR",
                                         "CNPJ_CPF_FAVORECIDO"};

// Title of the message boxes with which Grava refuses a Banrisul row.
const QString kOpcao = QStringLiteral(".:: Opção Não Disponível ::.");

// The vector owns the query and the caller keeps a plain pointer. That pointer survives growth of
// the vector, because only the unique_ptr moves and not the query itself. The query is left
// closed, with its parameters still to be set.
TQuery* Consulta(std::vector<std::unique_ptr<TQuery>>& dono, const QString& nome, const QString& sql) {
  auto& q = dono.emplace_back(std::make_unique<TQuery>());
  q->SetName(nome);
  q->SetDatabaseName(QStringLiteral("Data_Base"));
  q->SQL().SetText(sql);
  return q.get();
}

}  // namespace

// The order of the steps matters: pages first, since the later steps look controls up by name,
// then the scan of ligados_, then Q_Grid and the Liga methods.
TF_Titulo_Pagar_Detalhe_Modalidade::TF_Titulo_Pagar_Detalhe_Modalidade(TComponent* AOwner) : TF_DetailGrid2(AOwner) {
  SetName(QStringLiteral("F_Titulo_Pagar_Detalhe_Modalidade"));
  SetCaption(QStringLiteral("Modalidade de Pagamento"));
  SetBounds(0, 0, 790, 620);
  B_AtualizaCadForn = Cria<TSpeedButton>(this, ToolBar1, QStringLiteral("B_AtualizaCadForn"), 240, 0, 130, 33);
  B_AtualizaCadForn->SetCaption(QStringLiteral("&Atualizar Fornecedor"));
  B_AtualizaCadForn->SetHint(QStringLiteral("Atualizar dados de conta corrente no cadastro do fornecedor"));
  B_AtualizaCadForn->OnClick = [this](TObject*) { B_AtualizaCadFornClick(); };
  B_Leitor = Cria<TSpeedButton>(this, ToolBar1, QStringLiteral("B_Leitor"), 372, 0, 70, 33);
  B_Leitor->SetCaption(QStringLiteral("&Leitor"));
  B_Leitor->SetHint(QStringLiteral("Possibilita configurar o Dispositivo Óptico (Leitor CodBar)"));

  const QString tag = QStringLiteral("/*PRG #6018 */\n");
  // This query and the next three take the same :codigo_banco parameter and are opened together by
  // AbreListasPagamentoBanco, so a further list that depends on the bank belongs in that loop as
  // well.
  Q_ModalidadePagFor = Consulta(consultas_, QStringLiteral("Q_ModalidadePagFor"),
                                tag + QStringLiteral("SELECT modalidade_pagamento, descricao_modalidade, codigo_banco, tipo, "
                                                     "eviar_observacao\n  FROM tavro_fin.v_descricao_modalidade_pagto\n"
                                                     " WHERE codigo_banco = :codigo_banco\n ORDER BY descricao_modalidade"));
  Q_FinalidadeDocPagto = Consulta(consultas_, QStringLiteral("Q_FinalidadeDocPagto"),
                                  tag + QStringLiteral("SELECT finalidade_doc, descricao_finalidade_doc, codigo_banco\n"
                                                       "  FROM tavro_fin.v_finalidade_doc_pagto\n"
                                                       " WHERE codigo_banco = :codigo_banco\n ORDER BY finalidade_doc"));
  Q_CompTipoServicoPagto = Consulta(consultas_, QStringLiteral("Q_CompTipoServicoPagto"),
                                    tag + QStringLiteral("SELECT comp_tipo_servico, descricao_comp_tipo_servico, codigo_banco\n"
                                                         "  FROM tavro_fin.v_comp_tipo_servico_pagto\n"
                                                         " WHERE codigo_banco = :codigo_banco\n ORDER BY comp_tipo_servico"));
  Q_FinalidadeTedPagto = Consulta(consultas_, QStringLiteral("Q_FinalidadeTedPagto"),
                                  tag + QStringLiteral("SELECT finalidade_ted, descricao_finalidade_ted, codigo_banco\n"
                                                       "  FROM tavro_fin.v_finalidade_ted_pagto\n"
                                                       " WHERE codigo_banco = :codigo_banco\n ORDER BY finalidade_ted"));
  Q_EmpresaLocal = Consulta(consultas_, QStringLiteral("Q_EmpresaLocal"),
                            tag + QStringLiteral("SELECT cgc, razao_social, tipo_pessoa FROM tavro_fis.empresa\n"
                                                 " WHERE codigo_empresa = :codigo_empresa"));
  // One data source serves the lookup lists of all bank pages, so opening Q_ModalidadePagFor for
  // another bank changes the entries of every such list at once.
  dsModalidades_ = std::make_unique<TDataSource>();
  dsModalidades_->SetDataSet(Q_ModalidadePagFor);
  TDataSource* dsModalidades = dsModalidades_.get();

  PanelBanco = Cria<TPanel>(this, this, QStringLiteral("PanelBanco"), 0, 37, 790, 48);
  PanelBanco->SetAlign(alTop);
  Rotulo(this, PanelBanco, QStringLiteral("Banco"), 8, 4);
  DBEdit2 = Dado(Cria<TDBEdit>(this, PanelBanco, QStringLiteral("DBEdit2"), 8, 20, 60, 21), "CODIGO_BANCO_MODALIDADE");
  SpeedButton6 = Lupa(this, PanelBanco, QStringLiteral("SpeedButton6"), DBEdit2);
  SpeedButton6->SetHint(QStringLiteral("Pesquisa Banco"));
  SpeedButton7 = Cria<TSpeedButton>(this, PanelBanco, QStringLiteral("SpeedButton7"), 96, 20, 23, 21);
  SpeedButton7->SetCaption(QStringLiteral("+"));
  SpeedButton7->SetHint(QStringLiteral("Cadastrar Bancos"));
  DBTextBancoModalidade =
      Dado(Cria<TDBText>(this, PanelBanco, QStringLiteral("DBTextBancoModalidade"), 126, 23, 300, 17), "BANCO_MODALIDADE");
  Rotulo(this, PanelBanco, QStringLiteral("Valor"), 650, 4);
  DBEdit1 = Dado(Cria<TDBEdit>(this, PanelBanco, QStringLiteral("DBEdit1"), 650, 20, 120, 21), "VALOR");
  DBEdit2->OnExit = [this](TObject*) { DBEdit2Exit(); };

  PageControl1 = Cria<TPageControl>(this, this, QStringLiteral("PageControl1"), 0, 85, 790, 500);
  PageControl1->SetAlign(alClient);
  PageControl1->OnChange = [this](TObject*) { ConfiguraPaginaModalidade(); };
  // Paginas is filled in the order of PaginasBanco(), and MostraTabBanco uses one index for both.
  // Skipping or reordering an entry here would show the wrong bank's tab.
  for (const TPaginaBanco& pb : PaginasBanco()) {
    TPagina p;
    const QString nome = QString::fromLatin1(pb.nome);
    p.aba = new TTabSheet(this);
    p.aba->SetName(nome);
    p.aba->SetPageControl(PageControl1);
    p.aba->SetCaption(QString::fromUtf8(pb.caption));
    auto* topo = Cria<TPanel>(this, p.aba, QStringLiteral("pnl") + nome, 0, 0, 782, 100);
    topo->SetAlign(alTop);
    Rotulo(this, topo, pb.banco == 399 || pb.lista == QLatin1String("DBComboBox1") ? QStringLiteral("Modalidade")
                                                                                  : QStringLiteral("Forma de Lançamento"),
           8, 4, 200);
    const QString lista = QString::fromLatin1(pb.lista);
    // The two kinds of list write different columns: the lookup stores the modality code in
    // MODALIDADE_PAGAMENTO, while the fixed list is bound to the text in DESCRICAO_MODALIDADE.
    // Both report a change to ListaChange under the list's name, and p.modalidade is assigned only
    // for a fixed list.
    if (pb.listaDoBanco) {
      auto* l = Dado(Cria<TDBLookupComboBox>(this, topo, lista, 8, 20, 440, 21), "MODALIDADE_PAGAMENTO");
      l->SetListSource(dsModalidades);
      l->SetKeyField(QStringLiteral("MODALIDADE_PAGAMENTO"));
      l->SetListField(QStringLiteral("DESCRICAO_MODALIDADE"));
      l->SetDropDownRows(8);
      // The name is captured by copy because lista ends with this pass of the loop, long before
      // the user clicks.
      l->OnClick = [this, lista](TObject*) { ListaChange(lista); };
    } else {
      p.modalidade = Dado(Cria<TDBComboBox>(this, topo, lista, 8, 20, 440, 21), "DESCRICAO_MODALIDADE");
      // The old Bradesco and HSBC lists may hold a text of their own; the others only list entries.
      if (lista != QLatin1String("DBComboBox1") && lista != QLatin1String("DBComboBox2"))
        p.modalidade->SetStyle(csDropDownList);
      for (const TEntradaLista& e : ListaFixa(lista)) p.modalidade->Items()->Add(QString::fromUtf8(e.caption));
      p.modalidade->SetDropDownCount(12);
      p.modalidade->OnChange = [this, lista](TObject*) { ListaChange(lista); };
      if (lista == QLatin1String("DBComboBox1") || lista == QLatin1String("DBComboBox2") ||
          lista == QLatin1String("dbFormaLancamento")) {
        // These three change by mouse only.
        p.modalidade->OnKeyDown = [](TObject*, Word& key, TShiftState) { key = 0; };
        // Both events are needed: key down stops arrows and other keys that produce no character,
        // key press stops typed characters.
        p.modalidade->OnKeyPress = [](TObject*, char16_t& key) { key = 0; };
      }
      if (lista == QLatin1String("DBComboBox1")) DBComboBox1 = p.modalidade;
    }
    // The favoured party: name and document in the panels the defaults test.
    const QString f = QString::fromLatin1(pb.favorecido), d = QString::fromLatin1(pb.documento);
    // The table may give one panel name for both parts. Then a single panel 774 wide holds them,
    // and the document fields shift by 312 to clear the name edit, which ends at 304; the document
    // edit lands at 316 and the person type at 466. With two names the document has its own panel
    // at 338 and the shift is 0.
    const bool um = f == d;
    auto* pf = Cria<TPanel>(this, topo, f, 4, 46, um ? 774 : 330, 50);
    pf->SetBevelOuter(bvNone);
    TPanel* pd = pf;
    int x = 312;
    if (!um) {
      pd = Cria<TPanel>(this, topo, d, 338, 46, 440, 50);
      pd->SetBevelOuter(bvNone);
      x = 0;
    }
    Rotulo(this, pf, QStringLiteral("Favorecido"), 4, 2);
    // The payee edits whose exit rules address them by name.
    const char* const nomeFavorecido = pb.banco == 399   ? "DBEdit4"
                                       : pb.banco == 41  ? "edtBanrisulFavorecido"
                                       : pb.banco == 422 ? "edtSafraFavorecido"
                                       : pb.banco == 637 ? "edtSofisaFavorecido"
                                       : pb.banco == 748 ? "EdtSicrediFavorecido"
                                       : nome == QLatin1String("TabBradesco") ? "DBEdit32"
                                                                              : nullptr;
    // A page without a special name gets one derived from its own, so a page TabX has
    // edtFavorecidoTabX. This keeps the names distinct although the same fields are built once per
    // page.
    Dado(Cria<TDBEdit>(this, pf,
                       nomeFavorecido ? QString::fromLatin1(nomeFavorecido) : QStringLiteral("edtFavorecido") + nome, 4,
                       18, 300, 21),
         "RAZAO_SOCIAL_FAVORECIDO");
    Rotulo(this, pd, QStringLiteral("CNPJ/CPF"), x + 4, 2);
    Dado(Cria<TDBEdit>(this, pd, pb.banco == 399 ? QStringLiteral("DBEdit5") : QStringLiteral("edtCnpjCpf") + nome, x + 4,
                       18, 140, 21),
         "CNPJ_CPF_FAVORECIDO");
    // The two special names are the ones the OnShow handlers of TabBrasil and TabReal look up, so
    // they must change together.
    const QString nomePessoa = pb.banco == 1     ? QStringLiteral("rgTipoPessoaBB")
                               : pb.banco == 356 ? QStringLiteral("rgTipoPessoaReal")
                                                 : QStringLiteral("rgTipoPessoa") + nome;
    // Items and values pair up by position: Física stores F and Jurídica stores J. An option
    // inserted in one list needs its partner at the same place in the other.
    auto* pessoa = Dado(Cria<TDBRadioGroup>(this, pd, nomePessoa, x + 154, 2, 180, 44),
                        "TIPO_PESSOA_FAVORECIDO");
    pessoa->SetCaption(QStringLiteral("Tipo Pessoa"));
    pessoa->SetColumns(2);
    pessoa->Items()->Add(QStringLiteral("Física"));
    pessoa->Items()->Add(QStringLiteral("Jurídica"));
    pessoa->Values()->Add(QStringLiteral("F"));
    pessoa->Values()->Add(QStringLiteral("J"));
    // Collected so that FormShow can switch the person type to read-only on all pages in one loop.
    TiposPessoa.push_back(pessoa);
    // This memo shows a column of the title and not of the modality row. It therefore goes into
    // doTitulo_, which FormShow binds to the title's data source.
    if (pb.banco == 33) {
      auto* obs = Cria<TPanel>(this, p.aba, QStringLiteral("pnlObservacao"), 0, 420, 782, 52);
      obs->SetAlign(alBottom);
      obs->SetBevelOuter(bvNone);
      Rotulo(this, obs, QStringLiteral("Observação Pagamento Eletrônico"), 8, 2, 300);
      auto* memo = Cria<TDBMemo>(this, obs, QStringLiteral("dbmObservacaoPagfor"), 8, 18, 766, 30);
      memo->SetReadOnly(true);
      doTitulo_.push_back(memo);
    }
    p.subpaginas = Cria<TPageControl>(this, p.aba, QString::fromLatin1(pb.controle), 0, 100, 782, 380);
    p.subpaginas->SetAlign(alClient);
    for (const TSubpaginaBanco& sub : pb.subpaginas) {
      auto* s = new TTabSheet(this);
      s->SetName(QString::fromLatin1(sub.nome));
      s->SetPageControl(p.subpaginas);
      s->SetCaption(QString::fromUtf8(sub.caption));
      p.subs.push_back(s);
      MontaSubpagina(s, nome, pb.banco);
    }
    // The entry is stored as a copy, so p has to be complete here; a member set on p afterwards
    // would not reach Paginas.
    Paginas.push_back(p);
  }
  // Showing these pages sets their groups' font back to plain.
  const auto simples = [this](std::initializer_list<const char*> grupos) {
    // The names are copied into a vector because the array behind an initializer_list does not
    // outlive the call, while the handler runs each time the page is shown.
    return [this, grupos = std::vector<const char*>(grupos)](TObject*) {
      for (const char* g : grupos) Ctl<TControl>(g)->Font()->SetStyle({});
    };
  };
  Ctl<TTabSheet>("TabBrasil")->OnShow = simples({"rgTipoPessoaBB"});
  Ctl<TTabSheet>("TabReal")->OnShow = simples({"rgTipoPessoaReal"});
  // These six sub-pages reset the same two groups, whichever bank's sub-page is shown.
  for (const char* s : {"TabCreditoCCBB", "TabCreditoCCReal", "TabCreditoCCUnb", "TabCreditoCCItau", "TabCreditoCCSantander",
                        "TabCreditoCCBradesco"})
    Ctl<TTabSheet>(s)->OnShow = simples({"rgCamaraCompensacaoReal", "rgTipoServicoReal"});
  // Every plain edit of the favoured party's data, on every page, is locked with a favoured supplier.
  // An agency number has at most five digits.
  for (size_t i = 0; i < ligados_.size(); ++i)
    if (auto* e = dynamic_cast<TDBEdit*>(ligados_[i])) {
      // campos_[i] is the column of ligados_[i]; the two lists are read by a common index here and
      // in LigaDados. Controls that are not plain edits, such as the person-type groups, are
      // passed over and need their own locking.
      for (const char* c : kFavorecidoCampos)
        if (qstrcmp(campos_[i], c) == 0) EditsFavorecido.push_back(e);
      if (qstrcmp(campos_[i], "CODIGO_AGENCIA_FORNECEDOR") == 0) e->SetMaxLength(5);
    }

  // The built-in statements.
  // One grid row; %1 tells the rows' parameters apart.
  SQL_Boleto = QStringLiteral("SELECT CAST(:DESCRICAO_CAMPO%1 AS VARCHAR2(100)) DESCRICAO_CAMPO, CAST(:VALOR_CAMPO%1 AS "
                              "VARCHAR2(100)) VALOR_CAMPO, CAST(:NOME_CAMPO%1 AS VARCHAR2(100)) NOME_CAMPO FROM DUAL");
  SQL_FilialCitiBank = ListaFilialCitiBank();
  SQL_TipoDocUnb = ListaTipoDocUnb();
  // Until a bar-code type fills it, the grid's statement is one empty row.
  Q_Grid = Consulta(consultas_, QStringLiteral("Q_Grid"),
                    tag + QStringLiteral("SELECT CAST(NULL AS VARCHAR2(100)) DESCRICAO_CAMPO, CAST(NULL AS VARCHAR2(100)) "
                                         "VALOR_CAMPO, CAST(NULL AS VARCHAR2(100)) NOME_CAMPO FROM DUAL"));
  // The user edits the values of the grid's rows in place; the rows come from the bar-code type.
  Q_Grid->SetCachedUpdates(true);
  // Abort ends the insert with a silent exception, so moving past the last row cannot append an
  // empty one.
  Q_Grid->BeforeInsert = [](TDataSet*) { Abort(); };
  // The same routine runs on both sides of a move: first while the row being left is still
  // current, then with the new row current.
  Q_Grid->BeforeScroll = [this](TDataSet*) { SetaValorCampoBoleto(false); };
  Q_Grid->AfterScroll = [this](TDataSet*) { SetaValorCampoBoleto(false); };
  // The Liga methods come after the pages and Q_Grid have been created, so what they connect
  // already exists. DoCreate stays last so that creation handlers meet a finished form.
  LigaBoletos();
  LigaBancos();
  LigaContasTributos();
  LigaLeitor();
  LigaTributos();
  LigaPix();
  LigaRegrasCampos();
  DoCreate();
}

TF_Titulo_Pagar_Detalhe_Modalidade::~TF_Titulo_Pagar_Detalhe_Modalidade() = default;

// Binds the controls registered with a column of the modality row. Those in doTitulo_ receive
// their source and column from FormShow.
void TF_Titulo_Pagar_Detalhe_Modalidade::LigaDados(TDataSource* ds) {
  for (size_t i = 0; i < ligados_.size(); ++i) {
    ligados_[i]->SetDataSource(ds);
    ligados_[i]->SetDataField(QString::fromLatin1(campos_[i]));
  }
}

// Leaves at most one bank tab visible. Uses leiaute_pagfor as it stands, so the layout must be set
// before the call. With the table closed, or a bank without a page, the index is -1, no tab
// matches and the whole page control is hidden.
void TF_Titulo_Pagar_Detalhe_Modalidade::MostraTabBanco() {
  const bool aberta = MainTable && MainTable->Active();
  const double banco = aberta ? Numero("CODIGO_BANCO_MODALIDADE") : 0;
  const int i = aberta ? PaginaDoBanco(banco, leiaute_pagfor) : -1;
  TTabSheet* mostra = nullptr;
  for (size_t k = 0; k < Paginas.size(); ++k) {
    Paginas[k].aba->SetTabVisible(int(k) == i);
    if (int(k) == i) mostra = Paginas[k].aba;
  }
  PageControl1->SetVisible(mostra != nullptr);
  if (mostra) PageControl1->SetActivePage(mostra);
  V_ModalidadePagamento.clear();
  // The lists are opened before the page is configured, so the configuration finds the current
  // bank's entries. Pages with a fixed list need no query here.
  if (i >= 0 && PaginasBanco()[size_t(i)].listaDoBanco) AbreListasPagamentoBanco();
  if (aberta) ConfiguraPaginaModalidade();
  AjustaValor();
}

// Each query is closed first because a new parameter value only takes effect when the query is
// opened again. An empty bank code arrives as 0 through Numero.
void TF_Titulo_Pagar_Detalhe_Modalidade::AbreListasPagamentoBanco() {
  for (TQuery* q : {Q_ModalidadePagFor, Q_FinalidadeDocPagto, Q_CompTipoServicoPagto, Q_FinalidadeTedPagto}) {
    q->Close();
    q->ParamByName(QStringLiteral("codigo_banco")).SetAsFloat(Numero("CODIGO_BANCO_MODALIDADE"));
    q->Open();
  }
}

// MainTable must be set before this or any helper built on it is called; FormShow sets it near its
// start.
TField* TF_Titulo_Pagar_Detalhe_Modalidade::Campo(const char* nome) const {
  return MainTable->FieldByName(QString::fromLatin1(nome));
}

// An empty column and a stored 0 give the same result, so callers cannot tell them apart here.
double TF_Titulo_Pagar_Detalhe_Modalidade::Numero(const char* nome) const {
  const TField* f = Campo(nome);
  return Vazio(f) ? 0 : f->AsFloat();
}

bool TF_Titulo_Pagar_Detalhe_Modalidade::Inserindo() const { return MainTable && MainTable->State() == dsInsert; }

// The code is text and is compared as text: "01" and "1" are different codes.
QString TF_Titulo_Pagar_Detalhe_Modalidade::Codigo() const { return Campo("MODALIDADE_PAGAMENTO")->AsString(); }

void TF_Titulo_Pagar_Detalhe_Modalidade::Limpa(std::initializer_list<const char*> campos) {
  for (const char* c : campos) Campo(c)->Clear();
}

void TF_Titulo_Pagar_Detalhe_Modalidade::Escreve(const char* campo, const QString& valor) {
  Campo(campo)->SetAsString(valor);
}

// The name is resolved while running, so a misspelt one is not noticed by the compiler. The same
// holds for the other helpers here that take a control's name.
void TF_Titulo_Pagar_Detalhe_Modalidade::Vis(const char* nome, bool v) { Ctl<TControl>(nome)->SetVisible(v); }

void TF_Titulo_Pagar_Detalhe_Modalidade::Hab(const char* nome, bool v) { Ctl<TControl>(nome)->SetEnabled(v); }

void TF_Titulo_Pagar_Detalhe_Modalidade::Legenda(const char* nome, const QString& texto) {
  Ctl<TControl>(nome)->SetCaption(texto);
}

// Affects one button of the group and leaves the rest as they are. When the group has no widget
// for that option the call does nothing.
void TF_Titulo_Pagar_Detalhe_Modalidade::HabOpcao(const char* grupo, int opcao, bool v) {
  if (QWidget* b = Ctl<TCustomRadioGroup>(grupo)->ButtonWidget(opcao)) b->setEnabled(v);
}

// The list of others may include sub itself, so a caller can pass a whole family of sub-pages.
// Sub-pages not listed keep their visibility. The page is activated last, so it ends up in front
// whatever hiding the others did to the selection.
void TF_Titulo_Pagar_Detalhe_Modalidade::MostraSub(const char* sub, std::initializer_list<const char*> outras) {
  TTabSheet* s = Sub(sub);
  s->SetTabVisible(true);
  for (const char* o : outras)
    if (qstrcmp(o, sub) != 0) Sub(o)->SetTabVisible(false);
  s->PageControl()->SetActivePage(s);
}

// Goes through all pages of the control, unlike MostraSub, which hides only those it is given. It
// does not select a page, and a name that matches none leaves every tab hidden.
void TF_Titulo_Pagar_Detalhe_Modalidade::TabsSo(const char* controle, const char* sub) {
  TPageControl* pc = Ctl<TPageControl>(controle);
  for (int i = 0; i < pc->PageCount(); ++i) pc->Pages(i)->SetTabVisible(pc->Pages(i)->Name() == QLatin1String(sub));
}

// Prepares the form for the current row, and the order carries the result: old locks are released
// before the page configuration sets its own, and the locks for a favoured party or a closed
// invoice come after it, since configuring later could undo them. The configuration runs once
// within MostraTabBanco and again after the inputs and sub-pages have been reset.
void TF_Titulo_Pagar_Detalhe_Modalidade::FormShow(TObject* Sender) {
  FirstTabField = DBEdit2;
  if (F_Titulo_Pagar_Detalhe) MainTable = F_Titulo_Pagar_Detalhe->Q_Titulo_Modalidade;
  B_Novo->SetEnabled(true);
  // What the opening of a closed invoice's row locked is free again before this row is set up.
  if (travadas_) {
    HabilitaControles(PageControl1, true);
    travadas_ = false;
  }
  // So is what a favoured party locked; the page configuration below sets its own locks again.
  if (favorecidoTravado_) {
    for (TDBEdit* e : EditsFavorecido) {
      e->SetReadOnly(false);
      e->SetColor(clWindow);
    }
    for (TSpeedButton* b : PesquisasBancoFavorecido) b->SetEnabled(true);
    favorecidoTravado_ = false;
  }
  TQuery* titulo = F_Titulo_Pagar ? F_Titulo_Pagar->Q_TituloPagar : nullptr;
  // The kind of control decides the column: a memo shows OBSERVACAO_PAGFOR, anything else
  // FINALIDADE_DOC. Another title column would need a further distinction here.
  for (TDataAware* c : doTitulo_) {
    c->SetDataSource(F_Titulo_Pagar ? F_Titulo_Pagar->DS_TituloPagar : nullptr);
    c->SetDataField(dynamic_cast<TDBMemo*>(c) ? QStringLiteral("OBSERVACAO_PAGFOR") : QStringLiteral("FINALIDADE_DOC"));
  }
  const bool inserindo = MainTable->State() == dsInsert;
  // A new row keeps the layout already held in leiaute_pagfor; a stored row brings its own. Either
  // way it must be settled before MostraTabBanco chooses the page.
  if (!inserindo) leiaute_pagfor = Campo("LEIAUTE_PAGFOR")->AsString();
  Vis("pnlPagadorItau", false);
  MostraTabBanco();
  TF_DetailGrid2::FormShow(Sender);
  Q_Grid->Close();
  const QString m = Codigo();
  if (m != QLatin1String("45") && m != QLatin1String("47") && !Vazio(Campo("CODIGO_BANCO_FORNECEDOR"))) {
    try {
      Campo("BANCO_CREDITO")->SetValue(BuscaValorCampo(QStringLiteral("Tavro_Fin.BANCO"), QStringLiteral("NOME"),
                                                       QStringLiteral("CODIGO_BANCO"), QString(),
                                                       Campo("CODIGO_BANCO_FORNECEDOR")->Value()));
    } catch (const Exception&) {
      // the name is only shown
    }
  }
  // These edits are not bound to the row, so without clearing them the bar code typed for the
  // previous row would still be there.
  for (const char* e : {"ed_Codigo_Barra", "edtCodBarHSBC", "edtCodBarBB", "edtCodBarReal", "edtCodBarUnb", "edtCodBarCtb",
                        "edtCodBarItau", "edtCodBarSantander", "edtCodBarBradesco"})
    Ctl<TEdit>(e)->SetText(QString());
  for (const char* g : {"rg_Linha_Barra", "rgTipoLayoutHSBC", "rgTipoLayoutBB", "rgTipoLayoutReal", "rgTipoLayoutUnb",
                        "rgTipoLayoutCtb", "rgTipoLayoutItau", "rgTipoLayoutSantander", "rgTipoLayoutBradesco",
                        "RdGTipoLayoutSicoob", "RdGTipoLayoutTributosSicoob", "rgTipoLayoutSantanderCtaTriComCodigoBarra",
                        "rgTipoLayoutBradescoCtaTriComCodigoBarra"})
    Ctl<TDBRadioGroup>(g)->SetItemIndex(0);
  // Null when the row's bank has no page; then neither of the two sub-page routines below runs.
  TTabSheet* banco = PageControl1->Visible() ? PageControl1->ActivePage() : nullptr;
  if (banco && banco->Name() == QLatin1String("TabBradesco")) MostraSubpaginaBradesco(m, false);
  else if (banco && banco->Name() == QLatin1String("TabHSBC")) MostraSubpaginaHSBC(m, false);
  Sub("TabPix")->SetTabVisible(false);
  // Banco do Brasil's list routine runs when the user changes the list: opening a stored row
  // shows its entry and changes nothing.
  ConfiguraPaginaModalidade();
  if (inserindo && titulo) {
    const struct {
      const char* linha;
      const char* fornecedor;
    } kConta[] = {{"CODIGO_BANCO_FORNECEDOR", "CODIGO_BANCO"},
                  {"CONTA_CORRENTE_FORNECEDOR", "CONTA_CORRENTE_FORNECEDOR"},
                  {"DIGITO_CONTA_FORNECEDOR", "DIGITO_CONTA_CORRENTE"},
                  {"CODIGO_AGENCIA_FORNECEDOR", "CODIGO_AGENCIA"},
                  {"DIGITO_AGENCIA_FORNECEDOR", "DIGITO_AGENCIA"}};
    // Copies the supplier's account into a new row, only where the row's column is still empty, so
    // values already present win. Each column has its own try, so a failed lookup does not stop
    // the remaining ones.
    for (const auto& k : kConta) {
      try {
        if (!Vazio(Campo(k.linha))) continue;
        Campo(k.linha)->SetValue(BuscaValorCampo(QStringLiteral("Tavro_Mat.Fornecedor"), QString::fromLatin1(k.fornecedor),
                                                 QStringLiteral("Codigo_Fornecedor"), QString(),
                                                 titulo->FieldByName(QStringLiteral("CODIGO_FORNECEDOR"))->Value()));
      } catch (const Exception&) {
        // a column the registry lacks leaves the row's column empty
      }
    }
  }
  // Runs after the supplier's account was copied, so a new row with "45" loses that copy again,
  // while a new row with "47" keeps it and is cleared only when shown as a stored row. Each code
  // also drops the other's data: "45" the QR code, "47" the key and its type.
  if (m == QLatin1String("45") || (m == QLatin1String("47") && !inserindo)) {
    Limpa({"CODIGO_BANCO_FORNECEDOR", "BANCO_CREDITO", "CODIGO_AGENCIA_FORNECEDOR", "DIGITO_AGENCIA_FORNECEDOR",
           "CONTA_CORRENTE_FORNECEDOR", "DIGITO_CONTA_FORNECEDOR"});
    if (m == QLatin1String("45")) Limpa({"PIX_QRCODE"});
    else Limpa({"TIPO_CHAVE", "CHAVE_PIX"});
  }
  // Zero stands for no favoured party, and is also the result when the title form does not exist.
  const double favorecido = titulo ? titulo->FieldByName(QStringLiteral("CODIGO_FAVORECIDO"))->AsFloat() : 0;
  B_AtualizaCadForn->SetEnabled(favorecido <= 0);
  AbreLeitor();
  const bool fechada = F_Titulo_Pagar_Detalhe && F_Titulo_Pagar_Detalhe->v_nota_entrada_fechado;
  // These controls lie outside PageControl1, as DBEdit2 does on PanelBanco, so disabling the page
  // control would not reach them. They are set in both directions, which also frees them after a
  // closed invoice.
  for (TControl* c : std::initializer_list<TControl*>{DBEdit2, SpeedButton6, SpeedButton7, B_Novo, B_Grava, B_Leitor})
    c->SetEnabled(!fechada);
  if (fechada) {
    // Comes after the page configuration, which might otherwise enable controls again. travadas_
    // tells the next showing to undo this.
    HabilitaControles(PageControl1, false);
    B_AtualizaCadForn->SetEnabled(false);
    travadas_ = true;
  }
  AjustaValor();
  // A favoured party's data come from the title and stay as they are. Without one, every search
  // keeps what the page configuration gave it (Santander's and Banco Real's "01" lock the
  // supplier's bank, search included) and the pages' own locks hold.
  if (favorecido > 0) {
    for (TSpeedButton* b : PesquisasBancoFavorecido) b->SetEnabled(false);
    for (TDBEdit* e : EditsFavorecido) e->SetReadOnly(true);
    favorecidoTravado_ = true;
    // Looks at the read-only state and not at EditsFavorecido, so edits the page itself has locked
    // turn grey too.
    for (TDataAware* c : ligados_)
      if (auto* e = dynamic_cast<TDBEdit*>(c); e && e->ReadOnly()) e->SetColor(clBtnFace);
  }
  // Written on every showing with the full condition, so these groups need no release step at the
  // top as the edits do.
  for (TDBRadioGroup* r : TiposPessoa) r->SetReadOnly(favorecido > 0 || fechada);
  // Taken at the end because the steps above may have filled or cleared the bank; it is 0 when the
  // column is empty.
  NovoCodBanco = Numero("CODIGO_BANCO_FORNECEDOR");
}

void TF_Titulo_Pagar_Detalhe_Modalidade::B_GravaClick(TObject* Sender) {
  if (MainTable && Codigo() == QLatin1String("45")) {
    // The key memo of the Bradesco PIX sub-page is checked as on leaving it.
    TField* chave = Campo("CHAVE_PIX");
    // The result holds the text of the refusal, and an empty one means the key is accepted. The
    // key is checked as entered, before it is put in upper case.
    if (const auto recusa = ChecaChavePix(Campo("TIPO_CHAVE")->AsString(), chave->AsString())) {
      MessageDlg(*recusa, mtError, mbOK);
      TDBMemo* memo = Ctl<TDBMemo>("DBM_chave_pix");
      // The memo may sit on a page that is not shown, where it cannot take the focus. Abort
      // follows in either case, so the row is not saved.
      if (memo->CanFocus()) memo->SetFocus();
      Abort();
    }
    // Writes only when upper case changes something, so a key already in that form is not assigned
    // again and a null key stays null.
    if (!chave->IsNull() && chave->AsString() != chave->AsString().toUpper()) chave->SetAsString(chave->AsString().toUpper());
  }
  TF_DetailGrid2::B_GravaClick(Sender);
}

// Applies the Banrisul rules just before the base class saves. They hold for bank 41 only and read
// the PIX choices from the controls.
void TF_Titulo_Pagar_Detalhe_Modalidade::Grava() {
  if (MainTable && MainTable->FieldByName(QStringLiteral("CODIGO_BANCO_MODALIDADE"))->AsFloat() == 41) {
    // Banrisul's list codes are two characters: only "45" itself is taken for the PIX transfer.
    const QString m = MainTable->FieldByName(QStringLiteral("MODALIDADE_PAGAMENTO"))->AsString();
    // True for "45" alone. "4" is contained in it but has one character, "54" is not contained,
    // and an empty code, which every string contains, is ruled out first.
    const bool pix = !m.isEmpty() && QStringLiteral("45").contains(m) && m.size() == 2;
    // Abort throws, so control does not come back from recusa: the first rule broken gives the
    // only message, and the base class is not reached.
    const auto recusa = [](const char* texto) {
      Application->MessageBox(QString::fromUtf8(texto), kOpcao, MB_ICONINFORMATION);
      Abort();
    };
    // Position 2 of the clearing group is the PIX choice, so this test and the order of the
    // group's options depend on each other.
    if (rgpBanrisulCamaraCompensacao->ItemIndex() == 2 && !pix)
      recusa("Atenção: Somente é permitido PIX para Forma de Lançamento = \"Transferências via PIX\"");
    if (pix) {
      // An index below 0 means that no key type has been chosen.
      if (ckb_Banrisul_tipo_chave_pix->ItemIndex() < 0)
        recusa("Atenção: para Forma de Lançamento = \"Transferências via PIX\" é obrigatório o campo \"Tipo PIX\" "
               "prenchido! Por favor verifique");
      // Key type 4 is the one accepted without a key. Blanks do not count as a key: type 1 with
      // two spaces is refused, type 4 with an empty edit passes.
      if (ckb_Banrisul_tipo_chave_pix->ItemIndex() != 4 && edt_Banrisul_chave_pix->Text().trimmed().isEmpty())
        recusa("Atenção: para Forma de Lançamento = \"Transferências via PIX\" é obrigatório o campo \"CHAVE PIX\" "
               "prenchido! Por favor verifique");
    }
  }
  TF_DetailGrid2::Grava();
}
