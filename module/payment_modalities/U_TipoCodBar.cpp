/*
 * Provides three forms for a bank's bar-code types: an editor of one type with the grid of its
 * layout fields, an editor of a single field, and a dialog that copies a type to another bank. The
 * type editor holds the cached query of the fields and creates the field editor on the same data
 * source, so both work on the grid's current row. Its button handler stores the type, runs the
 * field editor, then reloads the grid. Insert and post events on that query fill in keys and
 * refuse unknown column names. The copy instead runs as one database block in a transaction.
 */
#include "module/payment_modalities/U_TipoCodBar.h"

#include "module/payment_modalities/U_Banco.h"
#include "module/payment_modalities/U_Cadastro_p.h"
#include "module/framework/U_PesquisaGlobal.h"
#include "module/framework/U_TAVRO.h"

using namespace cadastro;

TF_TipoCodBar* F_TipoCodBar = nullptr;
// Assigned in TF_TipoCodBar::FormCreate and owned by that form, whose destructor deletes it and
// clears this pointer.
TF_Config_Boleto* F_Config_Boleto = nullptr;
TF_Copia_Config_Boleto* F_Copia_Config_Boleto = nullptr;

namespace {

// The constructor builds both the INSERT and the UPDATE from this list, so each name must be a
// column of CONFIG_BOLETO and also a field of the view the query reads. DESCRICAO_TIPO, which the
// grid shows, is read from the view and stays out of the list because it is not written.
const char* const kColunasCampo[] = {"SEQUENCIAL_CONFIG_BOLETO", "ID_TIPO_CODBAR", "CODIGO_BANCO", "ORDEM", "DESCRICAO",
                                     "NOME_CAMPO", "POSICAO", "TAMANHO", "TIPO"};

// The valid target columns of a layout: the modality row's, as the dictionary names them.
const QString kColunasModalidade = QStringLiteral(
    "FROM ALL_TAB_COLUMNS\n WHERE OWNER = 'TAVRO_FIN'\n   AND TABLE_NAME = 'TITULO_PAGAR_MODALIDADE'");

}  // namespace

// ---------------------------------------------------------------- the type editor

struct TF_TipoCodBar::Proprios {
  // The public Q_, Upd_ and DS_ pointers refer to these objects, which live and die with the form
  // and must not be deleted through them. Members are destroyed in reverse order, so the data
  // source goes before the query it reads.
  TQuery campos;
  TUpdateSQL upd;
  TDataSource ds;
};

// Wires the query, its write statements and its events first, then builds the controls that show
// them.
TF_TipoCodBar::TF_TipoCodBar(TComponent* AOwner) : TF_DetailGrid2(AOwner), proprios_(std::make_unique<Proprios>()) {
  SetName(QStringLiteral("F_TipoCodBar"));
  SetCaption(QStringLiteral("Tipo de CodBar"));
  SetBounds(0, 0, 700, 420);
  Q_Config_Boleto = &proprios_->campos;
  Upd_Config_Boleto = &proprios_->upd;
  DS_Config_Boleto = &proprios_->ds;
  Q_Config_Boleto->SetName(QStringLiteral("Q_Config_Boleto"));
  Q_Config_Boleto->SetDatabaseName(QStringLiteral("Data_Base"));
  // Rows come from a view, while the three statements below write to the CONFIG_BOLETO table.
  // Sorting by TIPO before ORDEM keeps the rows of one layout kind together, which the grid's
  // grouping relies on.
  Q_Config_Boleto->SQL().SetText(QStringLiteral("SELECT /*PRG# 3467*/ C.*\n  FROM TAVRO_FIN.V_CONFIG_BOLETO C\n"
                                                " WHERE C.ID_TIPO_CODBAR = :ID_TIPO_CODBAR\n ORDER BY C.TIPO, C.ORDEM"));
  // With cached updates a posted row stays in memory until it is applied, and it is then written
  // through the update object's statements.
  Q_Config_Boleto->SetCachedUpdates(true);
  QStringList cols, vals, sets;
  // For ORDEM the loop adds "ORDEM" to the columns, ":ORDEM" to the values and "ORDEM = :ORDEM" to
  // the assignments; arg() replaces both %1 marks at once.
  for (const char* c : kColunasCampo) {
    const QString n = QString::fromLatin1(c);
    cols << n;
    vals << QStringLiteral(":") + n;
    sets << QStringLiteral("%1 = :%1").arg(n);
  }
  Upd_Config_Boleto->InsertSQL().SetText(QStringLiteral("INSERT /*PRG# 3467*/ INTO TAVRO_FIN.CONFIG_BOLETO (") +
                                         cols.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                                         vals.join(QStringLiteral(", ")) + QStringLiteral(")"));
  // The OLD_ prefix binds the value the key had before the edit, so the stored row is still found
  // even though the key is itself among the assigned columns.
  Upd_Config_Boleto->ModifySQL().SetText(QStringLiteral("UPDATE /*PRG# 3467*/ TAVRO_FIN.CONFIG_BOLETO SET ") +
                                         sets.join(QStringLiteral(", ")) +
                                         QStringLiteral(" WHERE SEQUENCIAL_CONFIG_BOLETO = :OLD_SEQUENCIAL_CONFIG_BOLETO"));
  Upd_Config_Boleto->DeleteSQL().SetText(QStringLiteral(
      "DELETE /*PRG# 3467*/ FROM TAVRO_FIN.CONFIG_BOLETO WHERE SEQUENCIAL_CONFIG_BOLETO = :OLD_SEQUENCIAL_CONFIG_BOLETO"));
  Q_Config_Boleto->SetUpdateObject(Upd_Config_Boleto);
  Q_Config_Boleto->AfterInsert = [this](TDataSet* d) { Q_Config_BoletoAfterInsert(d); };
  Q_Config_Boleto->BeforePost = [this](TDataSet* d) { Q_Config_BoletoBeforePost(d); };
  DS_Config_Boleto->SetDataSet(Q_Config_Boleto);

  auto* cab = Cria<TPanel>(this, this, "PanelCabecalho", 0, 37, 700, 52);
  cab->SetAlign(alTop);
  Rotulo(this, cab, QStringLiteral("Código"), 8, 4, 60);
  DBEditCodigo = Cria<TDBEdit>(this, cab, "DBEditCodigo", 8, 20, 60, 21);
  DBEditCodigo->SetReadOnly(true);
  DBEditCodigo->SetColor(clMenu);
  DBEditCodigo->SetTabStop(false);
  Rotulo(this, cab, QStringLiteral("Descrição"), 76, 4);
  DBEditDescricao = Cria<TDBEdit>(this, cab, "DBEditDescricao", 76, 20, 400, 21);
  DBCheckBoxPadrao = Cria<TDBCheckBox>(this, cab, "DBCheckBoxPadrao", 490, 22, 120, 17);
  DBCheckBoxPadrao->SetCaption(QStringLiteral("Padrão"));
  DBCheckBoxPadrao->SetValueChecked(QStringLiteral("1"));
  DBCheckBoxPadrao->SetValueUnchecked(QStringLiteral("0"));

  auto* corpo = Cria<TPanel>(this, this, "PanelCampos", 0, 89, 700, 331);
  corpo->SetAlign(alClient);
  DBGrid1 = Cria<TDBGrid>(this, corpo, "DBGrid1", 8, 8, 574, 310);
  DBGrid1->SetReadOnly(true);
  DBGrid1->SetOptions(DBGrid1->Options() | dgRowSelect);
  // The rows grouped by layout kind, each kind's rows by their order.
  Coluna(DBGrid1, "DESCRICAO_TIPO", QStringLiteral("Tipo"), 108);
  Coluna(DBGrid1, "ORDEM", QStringLiteral("Ordem"), 44);
  Coluna(DBGrid1, "NOME_CAMPO", QStringLiteral("Campo"), 160);
  Coluna(DBGrid1, "DESCRICAO", QStringLiteral("Descrição Campo"), 112);
  Coluna(DBGrid1, "POSICAO", QStringLiteral("Posição"), 52);
  Coluna(DBGrid1, "TAMANHO", QStringLiteral("Tamanho"), 60);
  DBGrid1->SetDataSource(DS_Config_Boleto);
  // Groups on the kind's text rather than on the TIPO number, so the group shows readable wording;
  // the ORDER BY of the query supplies the matching order.
  DBGrid1->SetGroupField(QStringLiteral("DESCRICAO_TIPO"));
  B_Adiciona = Botao(this, corpo, "B_Adiciona", QStringLiteral("Adiciona"), 590, 8, 100);
  B_Modifica = Botao(this, corpo, "B_Modifica", QStringLiteral("Modifica"), 590, 38, 100);
  B_Exclui = Botao(this, corpo, "B_Exclui", QStringLiteral("Exclui"), 590, 68, 100);
  // The three buttons share one handler, which tells them apart by Sender. A double click in the
  // grid presses B_Modifica, so it takes the same path as the button.
  for (TSpeedButton* b : {B_Adiciona, B_Modifica, B_Exclui}) b->OnClick = [this](TObject* s) { B_CampoClick(s); };
  DBGrid1->OnDblClick = [this](TObject*) { B_Modifica->Click(); };
  FirstTabField = DBEditDescricao;
  // Called last because FormCreate passes DS_Config_Boleto to the field editor, so the pointers
  // set above must already be valid when it runs.
  DoCreate();
}

TF_TipoCodBar::~TF_TipoCodBar() {
  // The field editor's controls are bound to DS_Config_Boleto, which is destroyed with proprios_
  // before the base class part of this form. Deleting the editor here, ahead of that, keeps it
  // from outliving its data source. The owner test spares an editor that belongs to another
  // instance.
  if (F_Config_Boleto && F_Config_Boleto->Owner() == this) {
    delete F_Config_Boleto;
    F_Config_Boleto = nullptr;
  }
  // The grid is a child control that outlasts proprios_, so it is detached while the data source
  // still exists.
  DBGrid1->SetDataSource(nullptr);
  if (F_TipoCodBar == this) F_TipoCodBar = nullptr;
}

// Binds the header controls to the caller's row of types; the field grid has its own source, set
// in the constructor.
void TF_TipoCodBar::LigaDados(TDataSource* tipos) {
  Liga(tipos, {{DBEditCodigo, "ID_TIPO_CODBAR"}, {DBEditDescricao, "DESCRICAO"}, {DBCheckBoxPadrao, "CODIGO_BARRA_PADRAO"}});
}

void TF_TipoCodBar::FormCreate(TObject* Sender) {
  TF_DetailGrid2::FormCreate(Sender);
  F_Config_Boleto = new TF_Config_Boleto(this);
  // Sharing the grid's data source makes the editor show and change whichever field row is current
  // in the grid.
  F_Config_Boleto->LigaDados(DS_Config_Boleto);
}

void TF_TipoCodBar::FormShow(TObject* Sender) {
  FirstTabField = DBEditDescricao;
  TF_DetailGrid2::FormShow(Sender);
  // Reloads on each show, so the grid follows the type that is current in MainTable at that
  // moment.
  AbreCampos();
}

// Closes before setting the parameter because Open on an active query does nothing and would leave
// the former type's rows in place. MainTable must be open; a null type id matches no row and gives
// an empty grid.
void TF_TipoCodBar::AbreCampos() {
  Q_Config_Boleto->Close();
  Q_Config_Boleto->ParamByName(QStringLiteral("ID_TIPO_CODBAR"))
      .SetValue(MainTable->FieldByName(QStringLiteral("ID_TIPO_CODBAR"))->Value());
  Q_Config_Boleto->Open();
}

// Handles adding, changing and deleting a field. An exception while storing the type leaves the
// method before the field editor opens, so no field is entered under a type that was refused.
void TF_TipoCodBar::B_CampoClick(TObject* Sender) {
  if (Sender == B_Exclui) {
    if (Q_Config_Boleto->Active() && !Q_Config_Boleto->IsEmpty()) F_Config_Boleto->ExcluiRegistro(Q_Config_Boleto);
    // Deleting does not store the type first. The type row is put in edit afterwards even when the
    // grid was empty and nothing was deleted.
    if (MainTable->State() == dsBrowse) MainTable->Edit();
    return;
  }
  // The type is stored first (with the bank's checks of a type), so its fields refer to a stored row.
  if (EmEdicao(MainTable)) Grava();
  // Storing can leave the type in browse state; it returns to edit so the user can go on changing
  // the header once the field editor closes.
  if (MainTable->State() == dsBrowse) MainTable->Edit();
  if (!Q_Config_Boleto->Active()) AbreCampos();
  // Remembers the current row by its key, because the reload below loses the cursor position. Null
  // stands for an empty grid, where there is nothing to go back to. After an addition with row 12
  // current, the cursor returns to row 12, not to the new row.
  const Variant atual = Q_Config_Boleto->IsEmpty()
                            ? Variant(Null())
                            : Q_Config_Boleto->FieldByName(QStringLiteral("SEQUENCIAL_CONFIG_BOLETO"))->Value();
  if (Sender == B_Adiciona)
    F_Config_Boleto->NovoRegistro(Q_Config_Boleto);
  else if (!Q_Config_Boleto->IsEmpty())
    F_Config_Boleto->AlteraRegistro(Q_Config_Boleto);
  // Reopening fetches what the view computes and the sort order anew, as a change of TIPO or ORDEM
  // can move the row to another group or place.
  AbreCampos();
  if (!VarIsNull(atual)) Q_Config_Boleto->Locate(QStringLiteral("SEQUENCIAL_CONFIG_BOLETO"), atual);
}

// Fills a new field row before the user types: key from the sequence, link to the current type,
// kind and order number. A cancelled insert still uses up its sequence number, so gaps in the keys
// are normal.
void TF_TipoCodBar::Q_Config_BoletoAfterInsert(TDataSet*) {
  const Variant tipo = MainTable->FieldByName(QStringLiteral("ID_TIPO_CODBAR"))->Value();
  Q_Config_Boleto->FieldByName(QStringLiteral("SEQUENCIAL_CONFIG_BOLETO"))
      ->SetAsFloat(ProximaSequencia(QStringLiteral("TAVRO_FIN.SQ_CONFIG_BOLETO")));
  Q_Config_Boleto->FieldByName(QStringLiteral("ID_TIPO_CODBAR"))->SetValue(tipo);
  // A new row starts as 0, which the field editor's radio group shows as "Código Barra".
  Q_Config_Boleto->FieldByName(QStringLiteral("TIPO"))->SetAsInteger(0);
  // Numbered after every row of the type, whichever list a row was moved to.
  auto q = Consulta(QStringLiteral("SELECT /*PRG# 3467*/ NVL(MAX(ORDEM), 0) + 1 FROM TAVRO_FIN.CONFIG_BOLETO\n"
                                   " WHERE ID_TIPO_CODBAR = :id_tipo_codbar"));
  q->ParamByName(QStringLiteral("id_tipo_codbar")).SetValue(tipo);
  q->Open();
  // The highest stored order plus one: orders 1, 2 and 5 give 6, and a type without fields gives 1
  // through NVL. Rows still waiting in the cache are not counted, since the query reads the table.
  Q_Config_Boleto->FieldByName(QStringLiteral("ORDEM"))->SetAsInteger(q->Fields()[0]->AsInteger());
}

void TF_TipoCodBar::Q_Config_BoletoBeforePost(TDataSet*) {
  // This is the check that actually stops a bad name; the one on leaving the edit merely warns.
  // Recusa ends in Abort, so the post does not happen and the row stays in edit with what the user
  // typed.
  if (!TF_Config_Boleto::CampoValido(Q_Config_Boleto->FieldByName(QStringLiteral("NOME_CAMPO"))->AsString()))
    Recusa(QStringLiteral("Nome de Campo Inválido!"), mtError);
}

// ---------------------------------------------------------------- the field editor

TF_Config_Boleto::TF_Config_Boleto(TComponent* AOwner) : TF_DetailGrid2(AOwner) {
  SetName(QStringLiteral("F_Config_Boleto"));
  SetCaption(QStringLiteral("Detalhes Pagamento Eletrônico"));
  SetBounds(0, 0, 460, 260);
  auto* p = Cria<TPanel>(this, this, "PanelDados", 0, 37, 460, 223);
  p->SetAlign(alClient);
  Rotulo(this, p, QStringLiteral("Ordem"), 8, 8, 60);
  DBEditOrdem = Cria<TDBEdit>(this, p, "DBEditOrdem", 8, 24, 60, 21);
  Rotulo(this, p, QStringLiteral("Campo"), 80, 8);
  DBEditCampo = Cria<TDBEdit>(this, p, "DBEditCampo", 80, 24, 220, 21);
  B_PesquisaCampo = BotaoPesquisa(this, p, "B_PesquisaCampo", DBEditCampo);
  Rotulo(this, p, QStringLiteral("Descrição"), 8, 52);
  DBEditDescricao = Cria<TDBEdit>(this, p, "DBEditDescricao", 8, 68, 318, 21);
  Rotulo(this, p, QStringLiteral("Posição"), 8, 96, 60);
  DBEditPosicao = Cria<TDBEdit>(this, p, "DBEditPosicao", 8, 112, 60, 21);
  Rotulo(this, p, QStringLiteral("Tamanho"), 80, 96, 60);
  DBEditTamanho = Cria<TDBEdit>(this, p, "DBEditTamanho", 80, 112, 60, 21);
  DBRadioGroupTipo = Cria<TDBRadioGroup>(this, p, "DBRadioGroupTipo", 8, 142, 318, 44);
  DBRadioGroupTipo->SetCaption(QStringLiteral(" Tipo "));
  DBRadioGroupTipo->SetColumns(2);
  // Items and Values run in parallel: choosing the second caption, "Linha Digitável", stores "1"
  // in TIPO. The captions are read as UTF-8 because of their accents.
  for (const auto& [texto, valor] : {std::pair{"Código Barra", "0"}, {"Linha Digitável", "1"}}) {
    DBRadioGroupTipo->Items()->Add(QString::fromUtf8(texto));
    DBRadioGroupTipo->Values()->Add(QString::fromLatin1(valor));
  }
  DBEditCampo->OnExit = [this](TObject* s) { DBEditCampoExit(s); };
  B_PesquisaCampo->OnClick = [this](TObject* s) { B_PesquisaCampoClick(s); };
  FirstTabField = DBEditCampo;
  DoCreate();
}

// Expects the type editor's field source; the controls then edit that query's current row
// directly.
void TF_Config_Boleto::LigaDados(TDataSource* campos) {
  Liga(campos, {{DBEditOrdem, "ORDEM"},
                {DBEditCampo, "NOME_CAMPO"},
                {DBEditDescricao, "DESCRICAO"},
                {DBEditPosicao, "POSICAO"},
                {DBEditTamanho, "TAMANHO"},
                {DBRadioGroupTipo, "TIPO"}});
}

void TF_Config_Boleto::FormShow(TObject* Sender) {
  FirstTabField = DBEditCampo;
  TF_DetailGrid2::FormShow(Sender);
}

// Asks Oracle's dictionary whether TITULO_PAGAR_MODALIDADE has a column of exactly this name.
// Unquoted names are stored in capitals there, so "valor" would not match VALOR. An empty name
// counts as null in Oracle and yields false. ALL_TAB_COLUMNS lists only what the connected user
// may access, so a user without rights on the table has every name refused.
bool TF_Config_Boleto::CampoValido(const QString& nome) {
  auto q = Consulta(QStringLiteral("SELECT /*PRG# 3467*/ COUNT(*) ") + kColunasModalidade +
                    QStringLiteral("\n   AND COLUMN_NAME = :nome_campo"));
  q->ParamByName(QStringLiteral("nome_campo")).SetAsString(nome);
  q->Open();
  return q->Fields()[0]->AsInteger() > 0;
}

void TF_Config_Boleto::DBEditCampoExit(TObject*) {
  // An empty name passes without a message here, so the user can leave the edit; the check before
  // posting still refuses it.
  if (!EmEdicao(MainTable) || DBEditCampo->Text().isEmpty()) return;
  const QString nome = MainTable->FieldByName(QStringLiteral("NOME_CAMPO"))->AsString();
  if (!CampoValido(nome)) {
    MessageDlg(QStringLiteral("Nome de Campo Inválido!"), mtError, mbOK);
    return;
  }
  TField* descricao = MainTable->FieldByName(QStringLiteral("DESCRICAO"));
  // The column name serves as a default description on new rows only, and only while the
  // description is blank, so text already entered is kept.
  if (MainTable->State() == dsInsert && Vazio(descricao)) descricao->SetAsString(nome);
}

void TF_Config_Boleto::B_PesquisaCampoClick(TObject*) {
  // The search form is a shared object, so its statement, result column and word-search flag are
  // all set again before each use rather than relying on the previous search.
  F_PesquisaGlobal->Query->SQL().SetText(QStringLiteral("SELECT /*PRG# 3467*/ COLUMN_NAME \"Nome do Campo\"\n") +
                                         kColunasModalidade + QStringLiteral("\n ORDER BY COLUMN_NAME"));
  F_PesquisaGlobal->ResultField = 1;
  F_PesquisaGlobal->WordSearch = false;
  const Variant v = F_PesquisaGlobal->Open();
  if (VarIsNull(v)) return;
  // Edit starts only after a name was chosen, so a cancelled search leaves the row's state
  // untouched.
  if (!EmEdicao(MainTable)) MainTable->Edit();
  MainTable->FieldByName(QStringLiteral("NOME_CAMPO"))->SetValue(v);
}

// ---------------------------------------------------------------- the copy to another bank

TF_Copia_Config_Boleto::TF_Copia_Config_Boleto(TComponent* AOwner) : TFilter(AOwner) {
  SetName(QStringLiteral("F_Copia_Config_Boleto"));
  SetCaption(QStringLiteral("Copiar Configuração do Boleto de um Banco para Outro"));
  SetBounds(0, 0, 480, 210);
  SetPosition(poScreenCenter);
  auto* p = Cria<TPanel>(this, this, "PanelDados", 0, 37, 480, 173);
  p->SetAlign(alClient);
  Rotulo(this, p, QStringLiteral("Banco Origem"), 8, 8);
  L_BancoOrigem = Cria<TLabel>(this, p, "L_BancoOrigem", 8, 24, 460, 14);
  Rotulo(this, p, QStringLiteral("Tipo CodBar"), 8, 46);
  L_TipoCodBarOrigem = Cria<TLabel>(this, p, "L_TipoCodBarOrigem", 8, 62, 460, 14);
  Rotulo(this, p, QStringLiteral("Banco Destino"), 8, 88);
  EdBancoDestino = Cria<TEdit>(this, p, "EdBancoDestino", 8, 104, 70, 21);
  EdBancoDestino->SetAlignment(taRightJustify);
  B_PesquisaBanco = BotaoPesquisa(this, p, "B_PesquisaBanco", EdBancoDestino);
  L_NomeBancoDestino = Cria<TLabel>(this, p, "L_NomeBancoDestino", 110, 107, 360, 14);
  // A whole number: digits only.
  EdBancoDestino->OnKeyPress = [](TObject*, char16_t& k) {
    // Setting the key to 0 discards it. Code 8 is Backspace, let through so that digits can be
    // erased.
    if (!(k >= u'0' && k <= u'9') && k != 8) k = 0;
  };
  EdBancoDestino->OnExit = [this](TObject* s) { EdBancoDestinoExit(s); };
  B_PesquisaBanco->OnClick = [this](TObject* s) { B_PesquisaBancoClick(s); };
  DoCreate();
}

// Shows the name of the typed bank. Text that is empty or not a number converts to 0, which clears
// the label without a query; "0012" converts to 12 and is looked up as "12".
void TF_Copia_Config_Boleto::EdBancoDestinoExit(TObject*) {
  const qlonglong codigo = EdBancoDestino->Text().trimmed().toLongLong();
  L_NomeBancoDestino->SetCaption(
      codigo == 0 ? QString()
                  : VarToStr(BuscaValorCampo(QStringLiteral("TAVRO_FIN.BANCO"), QStringLiteral("NOME"),
                                             QStringLiteral("CODIGO_BANCO"), QString(), QString::number(codigo))));
}

void TF_Copia_Config_Boleto::B_PesquisaBancoClick(TObject*) {
  F_PesquisaGlobal->Query->SQL().SetText(QStringLiteral(
      "SELECT /*PRG# 3467*/ Nome \"Nome\", Codigo_Banco \"Código\"\n  FROM Tavro_Fin.Banco\n WHERE Nome like :wordsearch "));
  // Points at the second selected column, the bank's code, while the user searches by name in the
  // first. WordSearch goes with the :wordsearch parameter in the statement.
  F_PesquisaGlobal->ResultField = 2;
  F_PesquisaGlobal->WordSearch = true;
  const Variant v = F_PesquisaGlobal->Open();
  if (VarIsNull(v)) return;
  EdBancoDestino->SetText(VarToStr(v));
  // Setting the text from code does not leave the edit, so the exit handler is called directly to
  // refresh the bank name.
  EdBancoDestinoExit(EdBancoDestino);
}

void TF_Copia_Config_Boleto::B_OKClick(TObject* Sender) {
  TFilter::B_OKClick(Sender);
  const QString texto = EdBancoDestino->Text().trimmed();
  const qlonglong destino = texto.toLongLong();
  // Confirms that the destination bank exists before any transaction starts. Empty text becomes 0
  // and goes through the same lookup.
  if (VarIsNull(BuscaValorCampo(QStringLiteral("TAVRO_FIN.BANCO"), QStringLiteral("CODIGO_BANCO"),
                                QStringLiteral("CODIGO_BANCO"), QString(), QString::number(destino)))) {
    Application->MessageBox(QStringLiteral("Banco Destino informado (") + EdBancoDestino->Text() +
                                QStringLiteral(") não encontrado !\nInforme um Banco válido!"),
                            QStringLiteral(".:: Advertência ::."), MB_ICONWARNING);
    return;
  }
  // The block draws a new type id, then copies each field under it with a key of its own, keeping
  // order, position and size but taking the destination's bank code. CODIGO_BARRA_PADRAO is not
  // among the inserted columns, so the source's default mark is not carried over. If the source
  // type no longer exists the loop runs zero times and nothing is copied.
  TQuery bloco;
  bloco.SetDatabaseName(QStringLiteral("Data_Base"));
  bloco.SQL().SetText(QStringLiteral(
      "DECLARE /*PRG #3564*/\n"
      "  v_id_tipo NUMBER;\n"
      "  v_sequencial NUMBER;\n"
      "BEGIN\n"
      "  FOR t IN (SELECT DESCRICAO FROM TAVRO_FIN.TIPO_CODBAR WHERE ID_TIPO_CODBAR = :id_tipo_codbar_origem) LOOP\n"
      "    SELECT TAVRO_FIN.SQ_TIPO_CODBAR.NEXTVAL INTO v_id_tipo FROM DUAL;\n"
      "    INSERT INTO TAVRO_FIN.TIPO_CODBAR (ID_TIPO_CODBAR, CODIGO_BANCO, DESCRICAO)\n"
      "    VALUES (v_id_tipo, :Codigo_Banco_Destino, t.DESCRICAO);\n"
      "    FOR c IN (SELECT ORDEM, DESCRICAO, NOME_CAMPO, POSICAO, TAMANHO, TIPO FROM TAVRO_FIN.CONFIG_BOLETO\n"
      "               WHERE ID_TIPO_CODBAR = :id_tipo_codbar_origem ORDER BY TIPO, ORDEM) LOOP\n"
      "      SELECT TAVRO_FIN.SQ_CONFIG_BOLETO.NEXTVAL INTO v_sequencial FROM DUAL;\n"
      "      INSERT INTO TAVRO_FIN.CONFIG_BOLETO (SEQUENCIAL_CONFIG_BOLETO, ID_TIPO_CODBAR, CODIGO_BANCO, ORDEM,\n"
      "                                           DESCRICAO, NOME_CAMPO, POSICAO, TAMANHO, TIPO)\n"
      "      VALUES (v_sequencial, v_id_tipo, :Codigo_Banco_Destino, c.ORDEM, c.DESCRICAO, c.NOME_CAMPO, c.POSICAO,\n"
      "              c.TAMANHO, c.TIPO);\n"
      "    END LOOP;\n"
      "  END LOOP;\n"
      "END;"));
  // None of this dialog's methods sets idTipoCodBarOrigem; whoever opens the dialog must supply it
  // before OK is pressed.
  bloco.ParamByName(QStringLiteral("id_tipo_codbar_origem")).SetAsFloat(idTipoCodBarOrigem);
  bloco.ParamByName(QStringLiteral("Codigo_Banco_Destino")).SetAsFloat(double(destino));
  // Takes the connection of the bank detail when that form is open with a table, otherwise the
  // block's own.
  TDatabase& db = F_Banco_Detalhe && F_Banco_Detalhe->MainTable ? F_Banco_Detalhe->MainTable->Database() : bloco.Database();
  // Joins a transaction that is already open. The Commit or Rollback below then ends that whole
  // transaction, including work done in it before the copy.
  if (!db.InTransaction()) db.StartTransaction();
  try {
    bloco.ExecSQL();
    db.Commit();
  } catch (const std::exception& e) {
    // Rolls back so that a failure halfway leaves no type with part of its fields. The exception
    // stops here: the user gets its text, and the caller sees a normal return.
    if (db.InTransaction()) db.Rollback();
    Application->MessageBox(QStringLiteral("Problemas ao Copiar Tipo. Processo Cancelado!\n\n") + QString::fromUtf8(e.what()),
                            QStringLiteral(".:: Advertência ::."), MB_ICONWARNING);
  }
}
