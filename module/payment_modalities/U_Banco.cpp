/*
 * Keeps the register of banks: a grid of banks, a tabbed detail form, one small dialog per printed
 * cheque item and an editor for statement texts. The browse owns the bank query, and the detail
 * and its cheque dialogs bind to that same data source, so they all edit one current record. The
 * detail adds three child queries filtered by the bank's code: bar-code types, statement texts and
 * financial products. Handlers that open a child editor or add a product first save the bank and
 * return it to edit. Writes go through cached updates, with SQL built from column lists.
 */
#include "module/payment_modalities/U_Banco.h"

#include "module/payment_modalities/U_Cadastro_p.h"
#include "module/payment_modalities/U_TipoCodBar.h"
#include "module/framework/U_PesquisaGlobal5.h"
#include "module/framework/U_TAVRO.h"

#include <tuple>

using namespace cadastro;

// Each pointer holds the one live instance of its form. AbreCadastroBancos creates and releases
// the browse, the browse owns the detail, and the detail owns the statement-text editor. Whoever
// deletes a form also clears its pointer, because other code here tests these for null.
TF_Banco* F_Banco = nullptr;
TF_Banco_Detalhe* F_Banco_Detalhe = nullptr;
TF_Banco_Detalhe_Extrato_Bancario* F_Banco_Detalhe_Extrato_Bancario = nullptr;

namespace {

// The columns the bank's writes carry: what the registry edits and what it only passes on.
const char* const kColunasGravadas[] = {
    "CODIGO_BANCO", "NOME", "HOME_PAGE", "BANCO_CORRESPONDENTE", "REMESSA_PAGAMENTO_ELETRONICO",
    "RETORNO_PAGAMENTO_ELETRONICO", "LEIAUTE_PAGFOR", "CODIGO_ISPB", "VERSAO_LEIAUTE_ARQUIVO_PAGFOR",
    "VERSAO_LEIAUTE_LOTE_PAGFOR", "DENSIDADE_GRAVACAO_PAGFOR", "QUANTIDADE_CHEQUES", "QUANTIDADE_LINHAS", "LARGURA",
    "DIGITO_IMPRESSORA_CHEQUE", "LINHA_VALOR", "COLUNA_VALOR", "LINHA_EXTENSO1", "COLUNA_EXTENSO1", "LINHA_EXTENSO2",
    "COLUNA_EXTENSO2", "LINHA_NOMINAL", "COLUNA_NOMINAL", "LINHA_DATA", "COLUNA_DATA", "LINHA_ANO", "COLUNA_ANO",
    "ANO_QUANTIDADE_CASAS", "LINHA_VENCIMENTO", "COLUNA_VENCIMENTO", "DESCRICAO_VENCIMENTO", "COLUNA_VALOR_CHEQUE2",
    "COLUNA_EXTENSO1_CHEQUE2", "COLUNA_EXTENSO2_CHEQUE2", "COLUNA_NOMINAL_CHEQUE2", "COLUNA_DATA_CHEQUE2",
    "COLUNA_ANO_CHEQUE2", "COLUNA_VALOR_CHEQUE3", "COLUNA_EXTENSO1_CHEQUE3", "COLUNA_EXTENSO2_CHEQUE3",
    "COLUNA_NOMINAL_CHEQUE3", "COLUNA_DATA_CHEQUE3", "COLUNA_ANO_CHEQUE3", "IMPRESSAO_OITAVOS", "TIPO_NUMERACAO_BOLETO",
    "NUMERO_DOCUMENTO_BOLETO", "TAXA", "ENDERECO", "CIDADE", "CEP", "SEQUENCIAL_CONTA_GARANTIDA", "INCIDE_FLUXO",
    "SEQUENCIAL_CONTA_COBRANCA"};

// Positions and counts of the cheque form: 0 on a new bank.
const char* const kZeros[] = {
    "QUANTIDADE_CHEQUES", "QUANTIDADE_LINHAS", "LARGURA", "DIGITO_IMPRESSORA_CHEQUE", "LINHA_VALOR", "COLUNA_VALOR",
    "LINHA_EXTENSO1", "COLUNA_EXTENSO1", "LINHA_EXTENSO2", "COLUNA_EXTENSO2", "LINHA_NOMINAL", "COLUNA_NOMINAL",
    "LINHA_DATA", "COLUNA_DATA", "LINHA_ANO", "COLUNA_ANO", "LINHA_VENCIMENTO", "COLUNA_VENCIMENTO",
    "COLUNA_VALOR_CHEQUE2", "COLUNA_EXTENSO1_CHEQUE2", "COLUNA_EXTENSO2_CHEQUE2", "COLUNA_NOMINAL_CHEQUE2",
    "COLUNA_DATA_CHEQUE2", "COLUNA_ANO_CHEQUE2", "COLUNA_VALOR_CHEQUE3", "COLUNA_EXTENSO1_CHEQUE3",
    "COLUNA_EXTENSO2_CHEQUE3", "COLUNA_NOMINAL_CHEQUE3", "COLUNA_DATA_CHEQUE3", "COLUNA_ANO_CHEQUE3",
    "IMPRESSAO_OITAVOS", "BANCO_CORRESPONDENTE"};

// One row per printed cheque item. The row index is also the dialog number: the detail builds its
// seven buttons from it and B_ChequeClick casts it to TItem, so the order of the rows must agree
// with that enum and a new row needs the loop and the button array widened too.
const struct {
  // Suffix that makes names unique: "Valores" gives the button B_ChequeValores, the form name
  // F_Detalhe_Banco_Cheque_Valores and the matching ClassName.
  const char* classe;
  const char* botao;
  const char* titulo;
  // Bank column that holds the item's printing line; the dialog binds its first edit to it and its
  // second one to the column position.
  const char* linha;
  const char* coluna;
} kCheques[] = {
    {"Valores", "&R$ 1.234,78", "Detalhes do Valor...", "LINHA_VALOR", "COLUNA_VALOR"},
    {"Extenso", "(&Hum mil, Duzentos e trinta e quatro reais e Setenta e ", "Detalhes do Extenso 1...",
     "LINHA_EXTENSO1", "COLUNA_EXTENSO1"},
    {"Extenso2", "&Oito Centavos)*****************************************", "Detalhes do Extenso 2...",
     "LINHA_EXTENSO2", "COLUNA_EXTENSO2"},
    {"Nominal", "No&me da Empresa", "Detalhes do Nominal...", "LINHA_NOMINAL", "COLUNA_NOMINAL"},
    {"Data", "C&idade, Dia de Mês ", "Detalhes da Cidade e Data...", "LINHA_DATA", "COLUNA_DATA"},
    {"Ano", "&Ano", "Detalhes do Ano...", "LINHA_ANO", "COLUNA_ANO"},
    {"Vencimento", "&Vencimento", "Detalhes Vencimento", "LINHA_VENCIMENTO", "COLUNA_VENCIMENTO"},
};

// Decodes literals that contain accents, such as "C&idade, Dia de Mês ", as UTF-8. Plain ASCII
// names elsewhere go through fromLatin1, which would garble these captions.
QString N(const char* t) { return QString::fromUtf8(t); }

TField* CampoDe(TQuery* q, const char* nome) { return q->FieldByName(QString::fromLatin1(nome)); }

// The browse's query, or null when no browse is open. Callers in the detail then fall back on
// their own MainTable.
TQuery* BancoAtual() { return F_Banco ? F_Banco->Q_Banco : nullptr; }

}  // namespace

// ---------------------------------------------------------------- the browse

struct TF_Banco::Proprios {
  // Declared before the data source and the update object, so it is destroyed after both of them.
  // The form's public Q_Banco, DS_Banco and UpdateSQL1 only point into this struct and must not be
  // deleted.
  TQuery banco;
  TDataSource ds;
  TUpdateSQL upd;
};

// The join sits in an inner SELECT, so text placed at the two markers can name joined columns by
// their alias, such as NOME_CONTA_CORRENTE, with no B. or CC. prefix. The (+) keeps banks that
// have no current account in the list.
QString TF_Banco::TextoConsulta() {
  return QStringLiteral(
      "SELECT * FROM (\n"
      "SELECT /*PRG# 3466*/ B.*, CC.NUMERO_CONTA, CC.NOME NOME_CONTA_CORRENTE\n"
      "  FROM TAVRO_FIN.BANCO B, TAVRO_FIN.CONTA_CORRENTE CC\n"
      " WHERE CC.SEQUENCIAL_CONTA_CORRENTE (+) = B.SEQUENCIAL_CONTA_CORRENTE\n"
      ")\n") +
         pesquisa::MarcadorWhere + QStringLiteral("\n") + pesquisa::MarcadorOrderBy +
         QStringLiteral("\nORDER BY CODIGO_BANCO");
}

// Builds the SET list from kColunasGravadas; arg fills both places of the pattern, so NOME becomes
// "NOME = :NOME". CODIGO_BANCO is itself in the list, which is why the WHERE compares with the
// OLD_ value: changing code 5 to 6 must still find row 5.
QString TF_Banco::TextoAlteracao() {
  QStringList sets;
  for (const char* c : kColunasGravadas) sets << QStringLiteral("%1 = :%1").arg(QString::fromLatin1(c));
  // Kept out of the shared list because it needs its own expression: a null first remittance
  // number is stored as 1. Values below 1 are raised earlier, in Q_BancoBeforePost.
  sets << QStringLiteral("NUMERO_INICIAL_REMESSA_PAGFOR = nvl(:NUMERO_INICIAL_REMESSA_PAGFOR,1)");
  return QStringLiteral("UPDATE /*PRG# 3466*/ TAVRO_FIN.BANCO SET\n  ") + sets.join(QStringLiteral(",\n  ")) +
         QStringLiteral("\n WHERE CODIGO_BANCO = :OLD_CODIGO_BANCO");
}

// Column names and parameters are collected side by side in one loop, so position n of one list
// matches position n of the other. A column added to kColunasGravadas reaches both this statement
// and the update.
QString TF_Banco::TextoInsercao() {
  QStringList cols, vals;
  for (const char* c : kColunasGravadas) {
    cols << QString::fromLatin1(c);
    vals << QStringLiteral(":") + QString::fromLatin1(c);
  }
  // This pair must be appended to both lists together, or the INSERT would have more columns than
  // values.
  cols << QStringLiteral("NUMERO_INICIAL_REMESSA_PAGFOR");
  vals << QStringLiteral("nvl(:NUMERO_INICIAL_REMESSA_PAGFOR,1)");
  return QStringLiteral("INSERT /*PRG# 3466*/ INTO TAVRO_FIN.BANCO\n  (") + cols.join(QStringLiteral(", ")) +
         QStringLiteral(")\nVALUES\n  (") + vals.join(QStringLiteral(", ")) + QStringLiteral(")");
}

TF_Banco::TF_Banco(TComponent* AOwner) : TF_EntryGrid2(AOwner), proprios_(std::make_unique<Proprios>()) {
  SetName(QStringLiteral("F_Banco"));
  SetCaption(QStringLiteral("Banco"));
  SetBounds(0, 0, 640, 440);
  // The public pointers are set first, since the set-up below and the event handlers work through
  // them.
  Q_Banco = &proprios_->banco;
  DS_Banco = &proprios_->ds;
  UpdateSQL1 = &proprios_->upd;
  Q_Banco->SetName(QStringLiteral("Q_Banco"));
  Q_Banco->SetDatabaseName(QStringLiteral("Data_Base"));
  Q_Banco->SQL().SetText(TextoConsulta());
  // Posted rows stay in the query's cache until they are applied; UpdateSQL1 supplies the
  // statements for that. It is needed because the SELECT is a join wrapped in a subquery, with
  // columns that do not belong to BANCO.
  Q_Banco->SetCachedUpdates(true);
  UpdateSQL1->SetName(QStringLiteral("UpdateSQL1"));
  UpdateSQL1->ModifySQL().SetText(TextoAlteracao());
  UpdateSQL1->InsertSQL().SetText(TextoInsercao());
  UpdateSQL1->DeleteSQL().SetText(
      QStringLiteral("DELETE /*PRG# 3466*/ FROM TAVRO_FIN.BANCO WHERE CODIGO_BANCO = :OLD_CODIGO_BANCO"));
  Q_Banco->SetUpdateObject(UpdateSQL1);
  Q_Banco->AfterInsert = [this](TDataSet* d) { Q_BancoAfterInsert(d); };
  Q_Banco->BeforePost = [this](TDataSet* d) { Q_BancoBeforePost(d); };
  DS_Banco->SetDataSet(Q_Banco);

  DBGrid1 = new TDBGrid(this);
  DBGrid1->SetName(QStringLiteral("DBGrid1"));
  DBGrid1->SetParent(this);
  DBGrid1->SetAlign(alClient);
  DBGrid1->SetReadOnly(true);
  DBGrid1->SetOptions(DBGrid1->Options() | dgRowSelect);
  Coluna(DBGrid1, "CODIGO_BANCO", QStringLiteral("Código"), 60);
  Coluna(DBGrid1, "NOME", QStringLiteral("Nome"), 280);
  Coluna(DBGrid1, "HOME_PAGE", QStringLiteral("Home Page"), 240);
  DBGrid1->SetDataSource(DS_Banco);
  DBGrid1->OnTitleClick = [this](TColumn* c) { OnCliqueTitulo(c); };
  DBGrid1->OnDblClick = [this](TObject* s) { B_AlteraClick(s); };
  Grid = DBGrid1;
  B_Print->SetEnabled(true);
  MainTable = Q_Banco;
  DoCreate();
}

TF_Banco::~TF_Banco() {
  // The detail's controls read this form's data source: they go first.
  if (F_Banco_Detalhe && F_Banco_Detalhe->Owner() == this) {
    delete F_Banco_Detalhe;
    F_Banco_Detalhe = nullptr;
  }
  // The grid is a component owned by this form, so it outlives the member proprios_, which goes
  // right after this body. Unhooking it here keeps it from pointing at a destroyed data source.
  DBGrid1->SetDataSource(nullptr);
  if (F_Banco == this) F_Banco = nullptr;
}

// Creates the detail once and binds it to this form's data source. A detail that already exists is
// kept as it is and is not bound again.
void TF_Banco::FormCreate(TObject* Sender) {
  TF_EntryGrid2::FormCreate(Sender);
  MainTable = Q_Banco;
  if (!F_Banco_Detalhe) {
    F_Banco_Detalhe = new TF_Banco_Detalhe(this);
    F_Banco_Detalhe->LigaDados(DS_Banco);
  }
}

// Does the same release as the destructor. Whichever runs first clears the pointer, so the other
// finds null and skips it; a detail owned by another form is left alone.
void TF_Banco::FormDestroy(TObject* Sender) {
  TF_EntryGrid2::FormDestroy(Sender);
  if (F_Banco_Detalhe && F_Banco_Detalhe->Owner() == this) {
    delete F_Banco_Detalhe;
    F_Banco_Detalhe = nullptr;
  }
}

void TF_Banco::B_NovoClick(TObject*) { F_Banco_Detalhe->NovoRegistro(Q_Banco); }
// Also the target of the grid's double click, which can happen on an empty list; hence the test
// for an open query with at least one row. Inserting needs no such test.
void TF_Banco::B_AlteraClick(TObject*) {
  if (Q_Banco->Active() && !Q_Banco->IsEmpty()) F_Banco_Detalhe->AlteraRegistro(Q_Banco);
}
void TF_Banco::B_ExcluiClick(TObject*) {
  if (Q_Banco->Active() && !Q_Banco->IsEmpty()) F_Banco_Detalhe->ExcluiRegistro(Q_Banco);
}

// Fills in a new bank before the user sees it. These are starting values only and can all be
// overwritten in the record.
void TF_Banco::Q_BancoAfterInsert(TDataSet*) {
  for (const char* c : kZeros) CampoDe(Q_Banco, c)->SetAsInteger(0);
  CampoDe(Q_Banco, "LEIAUTE_PAGFOR")->SetAsString(QStringLiteral("CNAB 240"));
  CampoDe(Q_Banco, "NUMERO_INICIAL_REMESSA_PAGFOR")->SetAsInteger(1);
  // Must be one of the values the year dialog offers, 4 or 2, or that dialog would open with no
  // entry selected.
  CampoDe(Q_Banco, "ANO_QUANTIDADE_CASAS")->SetAsInteger(4);
  CampoDe(Q_Banco, "DESCRICAO_VENCIMENTO")->SetAsString(QStringLiteral("BOM PARA "));
  CampoDe(Q_Banco, "TIPO_NUMERACAO_BOLETO")->SetAsString(QStringLiteral("B"));
  CampoDe(Q_Banco, "NUMERO_DOCUMENTO_BOLETO")->SetAsString(QStringLiteral("T"));
}

// Raises a first remittance number below 1 to 1, so 0 and -3 both become 1 while 7 stays. Null
// passes through here, because nvl in the write statements turns it into 1.
void TF_Banco::Q_BancoBeforePost(TDataSet*) {
  TField* f = CampoDe(Q_Banco, "NUMERO_INICIAL_REMESSA_PAGFOR");
  if (!f->IsNull() && f->AsFloat() < 1) f->SetAsInteger(1);
}

// Opens the register as a modal window and returns when it is closed.
void AbreCadastroBancos() {
  F_Banco = new TF_Banco(Application);
  // Releases the form when the function is left, also when ShowModal throws. The form's destructor
  // clears F_Banco itself, and the assignment after Free covers the pointer in any case.
  struct Libera {
    ~Libera() {
      if (F_Banco) F_Banco->Free();
      F_Banco = nullptr;
    }
  } libera;
  F_Banco->ShowModal();
}

// ---------------------------------------------------------------- the detail

struct TF_Banco_Detalhe::Proprios {
  // The queries come first so that they are destroyed last, after the update objects and data
  // sources that refer to them.
  TQuery tipos, historicos, produtos;
  TUpdateSQL updTipos, updHistoricos, updProdutos;
  TDataSource dsTipos, dsHistoricos, dsProdutos;
};

namespace {

// Sets up one child query with its update object and data source. The list colunas names only what
// the table itself stores; descriptions that the SELECT joins in from other tables must stay out
// of it, or the generated INSERT and UPDATE would name columns the table does not have.
void Prepara(TQuery& q, TUpdateSQL& u, TDataSource& ds, const char* nome, const QString& sql, const QString& tabela,
             const QString& chave, const QStringList& colunas) {
  q.SetName(QString::fromLatin1(nome));
  q.SetDatabaseName(QStringLiteral("Data_Base"));
  q.SQL().SetText(sql);
  q.SetCachedUpdates(true);
  QStringList sets, vals;
  for (const QString& c : colunas) {
    sets << QStringLiteral("%1 = :%1").arg(c);
    vals << QStringLiteral(":") + c;
  }
  // The arg call applies just to the WHERE literal. With the key ID_TIPO_CODBAR it yields "WHERE
  // ID_TIPO_CODBAR = :OLD_ID_TIPO_CODBAR", so the row is found by the key it had when read.
  u.ModifySQL().SetText(QStringLiteral("UPDATE /*PRG# 3467*/ ") + tabela + QStringLiteral(" SET ") +
                        sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE %1 = :OLD_%1").arg(chave));
  u.InsertSQL().SetText(QStringLiteral("INSERT /*PRG# 3467*/ INTO ") + tabela + QStringLiteral(" (") +
                        colunas.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                        vals.join(QStringLiteral(", ")) + QStringLiteral(")"));
  u.DeleteSQL().SetText(QStringLiteral("DELETE /*PRG# 3467*/ FROM ") + tabela + QStringLiteral(" WHERE %1 = :OLD_%1").arg(chave));
  q.SetUpdateObject(&u);
  ds.SetDataSet(&q);
}

}  // namespace

// Prepares the child queries, builds the header and five tabs, and hooks up the handlers. The
// fields that show the bank itself get their data later, in LigaDados, since the browse's data
// source is not known here.
TF_Banco_Detalhe::TF_Banco_Detalhe(TComponent* AOwner)
    : TF_DetailGrid2(AOwner), proprios_(std::make_unique<Proprios>()) {
  SetName(QStringLiteral("F_Banco_Detalhe"));
  SetCaption(QStringLiteral("Detalhes do Banco"));
  SetBounds(0, 0, 720, 500);

  Prepara(proprios_->tipos, proprios_->updTipos, proprios_->dsTipos, "Q_TipoCodBar",
          QStringLiteral("SELECT /*PRG# 3467*/ T.ID_TIPO_CODBAR, T.CODIGO_BANCO, T.DESCRICAO, T.CODIGO_BARRA_PADRAO\n"
                         "  FROM TAVRO_FIN.TIPO_CODBAR T\n WHERE T.CODIGO_BANCO = :CODIGO_BANCO\n ORDER BY T.ID_TIPO_CODBAR"),
          QStringLiteral("TAVRO_FIN.TIPO_CODBAR"), QStringLiteral("ID_TIPO_CODBAR"),
          {QStringLiteral("ID_TIPO_CODBAR"), QStringLiteral("CODIGO_BANCO"), QStringLiteral("DESCRICAO"),
           QStringLiteral("CODIGO_BARRA_PADRAO")});
  // HISTORICO_BANCARIO is joined twice, once for the credit code and once for the debit code. Both
  // joins are outer, so a text with only one of the two codes, or with neither, still appears in
  // the list.
  Prepara(proprios_->historicos, proprios_->updHistoricos, proprios_->dsHistoricos, "Q_HistConcBanco",
          QStringLiteral(
              "SELECT /*PRG# 3467*/ H.ID_HISTOR_CONCILIACAO_EXTRATO, H.CODIGO_BANCO, H.HISTORICO_CORRESPONDENTE,\n"
              "       H.CODIGO_HISTORICO_BANCARIO, H.CODIGO_HISTORICO_BANCARIO_DEB, H.ATUALIZA_EXTRATO,\n"
              "       H.FORMA_BUSCA_HIST_BANCARIO, HC.DESCRICAO DESC_HIST_CRE, HD.DESCRICAO DESC_HIST_DEB\n"
              "  FROM TAVRO_FIN.HISTORICO_CONCILIACAO_EXTRATO H, TAVRO_FIN.HISTORICO_BANCARIO HC,\n"
              "       TAVRO_FIN.HISTORICO_BANCARIO HD\n"
              " WHERE H.CODIGO_BANCO = :CODIGO_BANCO\n"
              "   AND HC.CODIGO_HISTORICO_BANCARIO (+) = H.CODIGO_HISTORICO_BANCARIO\n"
              "   AND HD.CODIGO_HISTORICO_BANCARIO (+) = H.CODIGO_HISTORICO_BANCARIO_DEB\n"
              " ORDER BY H.ID_HISTOR_CONCILIACAO_EXTRATO"),
          QStringLiteral("TAVRO_FIN.HISTORICO_CONCILIACAO_EXTRATO"), QStringLiteral("ID_HISTOR_CONCILIACAO_EXTRATO"),
          {QStringLiteral("ID_HISTOR_CONCILIACAO_EXTRATO"), QStringLiteral("CODIGO_BANCO"),
           QStringLiteral("HISTORICO_CORRESPONDENTE"), QStringLiteral("CODIGO_HISTORICO_BANCARIO"),
           QStringLiteral("CODIGO_HISTORICO_BANCARIO_DEB"), QStringLiteral("ATUALIZA_EXTRATO"),
           QStringLiteral("FORMA_BUSCA_HIST_BANCARIO")});
  // DESCRICAO comes from the product table and is shown in the grid, but is absent from the
  // written columns. This query has no insert handler: B_AdicionaProdutoClick fills in the new row
  // itself.
  Prepara(proprios_->produtos, proprios_->updProdutos, proprios_->dsProdutos, "Q_ProdutoFinanceiro",
          QStringLiteral("SELECT /*PRG# 3467*/ BP.ID_BANCO_PRODUTO_FINANCEIRO, BP.ID_PRODUTO_FINANCEIRO, BP.CODIGO_BANCO,\n"
                         "       P.DESCRICAO\n"
                         "  FROM TAVRO_FIN.BANCO_PRODUTO_FINANCEIRO BP, TAVRO_FIN.PRODUTO_FINANCEIRO P\n"
                         " WHERE BP.CODIGO_BANCO = :CODIGO_BANCO\n"
                         "   AND P.ID_PRODUTO_FINANCEIRO = BP.ID_PRODUTO_FINANCEIRO\n"
                         " ORDER BY BP.ID_BANCO_PRODUTO_FINANCEIRO"),
          QStringLiteral("TAVRO_FIN.BANCO_PRODUTO_FINANCEIRO"), QStringLiteral("ID_BANCO_PRODUTO_FINANCEIRO"),
          {QStringLiteral("ID_BANCO_PRODUTO_FINANCEIRO"), QStringLiteral("ID_PRODUTO_FINANCEIRO"),
           QStringLiteral("CODIGO_BANCO")});
  Q_TipoCodBar = &proprios_->tipos;
  Q_HistConcBanco = &proprios_->historicos;
  Q_ProdutoFinanceiro = &proprios_->produtos;
  DS_TipoCodBar = &proprios_->dsTipos;
  DS_HistConcBanco = &proprios_->dsHistoricos;
  DS_ProdutoFinanceiro = &proprios_->dsProdutos;
  Q_TipoCodBar->AfterInsert = [this](TDataSet* d) { Q_TipoCodBarAfterInsert(d); };
  Q_TipoCodBar->BeforePost = [this](TDataSet* d) { Q_TipoCodBarBeforePost(d); };
  Q_HistConcBanco->AfterInsert = [this](TDataSet* d) { Q_HistConcBancoAfterInsert(d); };
  Q_HistConcBanco->BeforePost = [this](TDataSet* d) { Q_HistConcBancoBeforePost(d); };

  PanelCabecalho = Cria<TPanel>(this, this, "PanelCabecalho", 0, 37, 720, 58);
  PanelCabecalho->SetAlign(alTop);
  Rotulo(this, PanelCabecalho, QStringLiteral("Código"), 8, 6, 60);
  DBEdit1 = Cria<TDBEdit>(this, PanelCabecalho, "DBEdit1", 8, 22, 60, 21);
  Rotulo(this, PanelCabecalho, QStringLiteral("Nome"), 76, 6);
  DBEdit2 = Cria<TDBEdit>(this, PanelCabecalho, "DBEdit2", 76, 22, 260, 21);
  Rotulo(this, PanelCabecalho, QStringLiteral("Home Page"), 344, 6);
  DBEdit3 = Cria<TDBEdit>(this, PanelCabecalho, "DBEdit3", 344, 22, 190, 21);
  DBCheckBox1 = Cria<TDBCheckBox>(this, PanelCabecalho, "DBCheckBox1", 544, 24, 172, 17);
  DBCheckBox1->SetCaption(QStringLiteral("Banco Correspondente"));
  // Ticked and unticked are stored as 1 and 0. The 0 that a new bank gets in Q_BancoAfterInsert
  // therefore shows as unticked.
  DBCheckBox1->SetValueChecked(QStringLiteral("1"));
  DBCheckBox1->SetValueUnchecked(QStringLiteral("0"));
  DBEdit1->OnExit = [this](TObject* s) { DBEdit1Exit(s); };

  PageControl1 = Cria<TPageControl>(this, this, "PageControl1", 0, 95, 720, 405);
  PageControl1->SetAlign(alClient);
  // Creates a tab and appends it to the page control, so the order of the calls below is the order
  // of the tabs.
  const auto pagina = [this](const char* nome, const char* titulo) {
    auto* t = new TTabSheet(this);
    t->SetName(QString::fromLatin1(nome));
    t->SetPageControl(PageControl1);
    t->SetCaption(N(titulo));
    return t;
  };
  TabPagamento = pagina("TabPagamento", "Pagamento Eletrônico");
  TabCheque = pagina("TabCheque", "Cheque");
  TabTipoCodBar = pagina("TabTipoCodBar", "Tipos de Código de Barras");
  TabExtrato = pagina("TabExtrato", "Extrato Bancário");
  TabProduto = pagina("TabProduto", "Produtos Financeiros");

  // Electronic payment.
  Rotulo(this, TabPagamento, QStringLiteral("Gera Remessa"), 8, 8);
  DBEdit_Remessa = Cria<TDBEdit>(this, TabPagamento, "DBEdit_Remessa", 8, 24, 400, 21);
  DBEdit_Remessa->SetCharCase(ecLowerCase);
  Rotulo(this, TabPagamento, QStringLiteral("Processa Retorno"), 8, 52);
  DBEdit_Retorno = Cria<TDBEdit>(this, TabPagamento, "DBEdit_Retorno", 8, 68, 400, 21);
  DBEdit_Retorno->SetCharCase(ecLowerCase);
  Rotulo(this, TabPagamento, QStringLiteral("Leiaute"), 420, 8);
  DBComboBox_Leiaute = Cria<TDBComboBox>(this, TabPagamento, "DBComboBox_Leiaute", 420, 24, 120, 21);
  DBComboBox_Leiaute->SetStyle(csDropDownList);
  for (const char* l : {"CNAB 240", "CNAB 320", "CNAB 400", "CNAB 500", "CNAB 600"})
    DBComboBox_Leiaute->Items()->Add(QString::fromLatin1(l));
  Rotulo(this, TabPagamento, QStringLiteral("Codigo ISPB"), 420, 52);
  DBEdit_ISPB = Cria<TDBEdit>(this, TabPagamento, "DBEdit_ISPB", 420, 68, 120, 21);
  DBEdit_ISPB->OnKeyPress = [this](TObject* s, char16_t& k) { DBEdit_ISPBKeyPress(s, k); };
  // Limits the field to 8 characters as soon as it holds any text. Digits alone are let through by
  // the key handler.
  DBEdit_ISPB->OnChange = [this](TObject*) {
    if (!DBEdit_ISPB->Text().isEmpty()) DBEdit_ISPB->SetMaxLength(8);
  };
  // Each row holds the address of the form's member pointer, so the loop can create the edit and
  // store it in the right member. The left positions step by 160, from 8 to 488, which leaves room
  // for the labels of 156.
  const struct {
    TDBEdit** edit;
    const char* nome;
    const char* rotulo;
    int left;
  } kPagFor[] = {{&DBEdit_VersaoArquivo, "DBEdit_VersaoArquivo", "Versão Leiaute Arquivo", 8},
                 {&DBEdit_VersaoLote, "DBEdit_VersaoLote", "Versão Leiaute Lote", 168},
                 {&DBEdit_Densidade, "DBEdit_Densidade", "Densidade Gravação", 328},
                 {&DBEdit_NumeroInicial, "DBEdit_NumeroInicial", "Número Inicial Remessa", 488}};
  for (const auto& k : kPagFor) {
    Rotulo(this, TabPagamento, N(k.rotulo), k.left, 100, 156);
    *k.edit = Cria<TDBEdit>(this, TabPagamento, k.nome, k.left, 116, 80, 21);
  }
  DBEdit_NumeroInicial->SetCharCase(ecUpperCase);

  // Cheque form: one button per printed item, each opening its position dialog.
  for (int i = 0; i < 7; ++i) {
    // Created without a name, because the name is put together from the table on the next line.
    // The buttons are 30 apart: the first is at 8 and the seventh at 8 + 6 * 30 = 188.
    auto* b = Cria<TButton>(this, TabCheque, nullptr, 8, 8 + i * 30, 420, 25);
    b->SetName(QStringLiteral("B_Cheque") + QString::fromLatin1(kCheques[i].classe));
    b->SetCaption(N(kCheques[i].botao));
    // Captures i by value, so each button keeps its own row number after the loop has ended.
    b->OnClick = [this, i](TObject*) { B_ChequeClick(i); };
    B_Cheque[i] = b;
  }
  const struct {
    TDBEdit** edit;
    const char* nome;
    const char* rotulo;
  } kContagens[] = {{&DBEdit_QtdeCheques, "DBEdit_QtdeCheques", "Quantidade Cheques"},
                    {&DBEdit_QtdeLinhas, "DBEdit_QtdeLinhas", "Quantidade Linhas"},
                    {&DBEdit_Largura, "DBEdit_Largura", "Largura"},
                    {&DBEdit_DigitoImpressora, "DBEdit_DigitoImpressora", "Digito Impressora"}};
  // Top of the current label; its edit sits 16 lower and the next pair 46 lower, giving labels at
  // 8, 54, 100 and 146.
  int y = 8;
  for (const auto& k : kContagens) {
    Rotulo(this, TabCheque, N(k.rotulo), 450, y);
    *k.edit = Cria<TDBEdit>(this, TabCheque, k.nome, 450, y + 16, 80, 21);
    y += 46;
  }

  // Bar-code types.
  DBGrid_TipoCodBar = Cria<TDBGrid>(this, TabTipoCodBar, "DBGrid_TipoCodBar", 8, 8, 580, 320);
  DBGrid_TipoCodBar->SetReadOnly(true);
  DBGrid_TipoCodBar->SetOptions(DBGrid_TipoCodBar->Options() | dgRowSelect);
  Coluna(DBGrid_TipoCodBar, "ID_TIPO_CODBAR", QStringLiteral("Código"), 70);
  Coluna(DBGrid_TipoCodBar, "DESCRICAO", QStringLiteral("Descrição"), 440);
  DBGrid_TipoCodBar->SetDataSource(DS_TipoCodBar);
  DBGrid_TipoCodBar->OnGetCellColor = [this](TObject*, TColumn* c, bool sel, TCellLook& look) { CorTipo(c, sel, look); };
  B_AdicionaTipo = Botao(this, TabTipoCodBar, "B_AdicionaTipo", QStringLiteral("Adiciona"), 598, 8, 100);
  B_ModificaTipo = Botao(this, TabTipoCodBar, "B_ModificaTipo", QStringLiteral("Modifica"), 598, 38, 100);
  B_ExcluiTipo = Botao(this, TabTipoCodBar, "B_ExcluiTipo", QStringLiteral("Exclui"), 598, 68, 100);
  B_CopiaTipo = Botao(this, TabTipoCodBar, "B_CopiaTipo", QStringLiteral("&Copia"), 598, 98, 100);
  B_AdicionaTipo->OnClick = [this](TObject* s) { B_TipoClick(s); };
  B_ModificaTipo->OnClick = [this](TObject* s) { B_TipoClick(s); };
  B_ExcluiTipo->OnClick = [this](TObject* s) { B_ExcluiTipoClick(s); };
  B_CopiaTipo->OnClick = [this](TObject* s) { B_CopiaTipoClick(s); };
  DBGrid_TipoCodBar->OnDblClick = [this](TObject*) { B_ModificaTipo->Click(); };
  auto* legenda = Cria<TPanel>(this, TabTipoCodBar, "PanelPadrao", 8, 336, 12, 12);
  legenda->SetColor(clNavy);
  Rotulo(this, TabTipoCodBar, QStringLiteral("Código de Barra Padrão"), 26, 335, 200);
  // Builds a grid's popup menu whose items press the matching side buttons, so menu, shortcut and
  // button share one handler. With guarda set, an item does nothing while its button is disabled;
  // without it, Click is called whatever the button's state.
  const auto menu = [this](TPopupMenu*& m, const char* nome, TWinControl* dono,
                           std::initializer_list<std::tuple<const char*, TShortCut, TSpeedButton*>> itens, bool guarda) {
    m = new TPopupMenu(this);
    m->SetName(QString::fromLatin1(nome));
    for (const auto& [texto, atalho, botao] : itens) {
      auto* i = new TMenuItem(this);
      i->SetCaption(N(texto));
      i->SetShortCut(atalho);
      // A plain copy of the pointer, because a structured binding cannot portably be captured by a
      // lambda, and the list it refers to is gone by the time the item is clicked.
      TSpeedButton* b = botao;
      i->OnClick = [b, guarda](TObject*) {
        if (!guarda || b->Enabled()) b->Click();
      };
      m->Items()->Add(i);
    }
    dono->SetPopupMenu(m);
  };
  menu(PopupMenuTipo, "PopupMenuTipo", DBGrid_TipoCodBar,
       {{"Adiciona", ShortCut(VK_INSERT, 0), B_AdicionaTipo},
        {"Modifica", ShortCut(VK_RETURN, ssAlt), B_ModificaTipo},
        {"Exclui", ShortCut(VK_DELETE, ssCtrl), B_ExcluiTipo},
        {"Cópia", scNone, B_CopiaTipo}},
       true);

  // Statement texts.
  DBGrid_Extrato = Cria<TDBGrid>(this, TabExtrato, "DBGrid_Extrato", 8, 8, 580, 340);
  DBGrid_Extrato->SetReadOnly(true);
  DBGrid_Extrato->SetOptions(DBGrid_Extrato->Options() | dgRowSelect);
  Coluna(DBGrid_Extrato, "HISTORICO_CORRESPONDENTE", QStringLiteral("Descrição"), 220);
  Coluna(DBGrid_Extrato, "DESC_HIST_CRE", QStringLiteral("Histórico Crédito"), 160);
  Coluna(DBGrid_Extrato, "DESC_HIST_DEB", QStringLiteral("Histórico Débito"), 160);
  DBGrid_Extrato->SetDataSource(DS_HistConcBanco);
  B_AdicionaHist = Botao(this, TabExtrato, "B_AdicionaHist", QStringLiteral("Adiciona"), 598, 8, 100);
  B_ModificaHist = Botao(this, TabExtrato, "B_ModificaHist", QStringLiteral("Modifica"), 598, 38, 100);
  B_ExcluiHist = Botao(this, TabExtrato, "B_ExcluiHist", QStringLiteral("Exclui"), 598, 68, 100);
  // The three buttons share one handler, which tells them apart by Sender.
  for (TSpeedButton* b : {B_AdicionaHist, B_ModificaHist, B_ExcluiHist})
    b->OnClick = [this](TObject* s) { B_HistoricoClick(s); };
  DBGrid_Extrato->OnDblClick = [this](TObject*) { B_ModificaHist->Click(); };
  menu(PopupMenuHist, "PopupMenuHist", DBGrid_Extrato,
       {{"Adiciona", ShortCut(VK_INSERT, 0), B_AdicionaHist},
        {"Modifica", ShortCut(VK_RETURN, ssAlt), B_ModificaHist},
        {"Exclui", ShortCut(VK_DELETE, ssCtrl), B_ExcluiHist}},
       false);

  // Financial products.
  DBGrid_Produto = Cria<TDBGrid>(this, TabProduto, "DBGrid_Produto", 8, 8, 580, 340);
  DBGrid_Produto->SetReadOnly(true);
  DBGrid_Produto->SetOptions(DBGrid_Produto->Options() | dgRowSelect);
  Coluna(DBGrid_Produto, "ID_PRODUTO_FINANCEIRO", QStringLiteral("Código"), 70);
  Coluna(DBGrid_Produto, "DESCRICAO", QStringLiteral("Descrição"), 440);
  DBGrid_Produto->SetDataSource(DS_ProdutoFinanceiro);
  B_AdicionaProduto = Botao(this, TabProduto, "B_AdicionaProduto", QStringLiteral("Adiciona"), 598, 8, 100);
  B_ExcluiProduto = Botao(this, TabProduto, "B_ExcluiProduto", QStringLiteral("Exclui"), 598, 38, 100);
  B_AdicionaProduto->OnClick = [this](TObject* s) { B_AdicionaProdutoClick(s); };
  B_ExcluiProduto->OnClick = [this](TObject* s) { B_ExcluiProdutoClick(s); };

  PageControl1->SetActivePage(TabPagamento);
  // Set before DoCreate, which comes last, once the controls, queries and handlers are in place.
  FirstTabField = DBEdit1;
  DoCreate();
}

TF_Banco_Detalhe::~TF_Banco_Detalhe() {
  // The editors read this form's child queries: they go first.
  if (F_TipoCodBar && F_TipoCodBar->Owner() == this) {
    delete F_TipoCodBar;
    F_TipoCodBar = nullptr;
  }
  if (F_Banco_Detalhe_Extrato_Bancario && F_Banco_Detalhe_Extrato_Bancario->Owner() == this) {
    delete F_Banco_Detalhe_Extrato_Bancario;
    F_Banco_Detalhe_Extrato_Bancario = nullptr;
  }
  // The grids are owned components and outlive proprios_, where their data sources live, so they
  // are unhooked before that member is destroyed.
  for (TDBGrid* g : {DBGrid_TipoCodBar, DBGrid_Extrato, DBGrid_Produto}) g->SetDataSource(nullptr);
  if (F_Banco_Detalhe == this) F_Banco_Detalhe = nullptr;
}

// Binds the header, payment and cheque-count fields to the browse's data source. It must run
// before the form is used; the browse calls it right after creating the detail.
void TF_Banco_Detalhe::LigaDados(TDataSource* banco) {
  // Kept because the cheque dialogs are created on demand and need the same data source then.
  banco_ = banco;
  Liga(banco, {{DBEdit1, "CODIGO_BANCO"},
               {DBEdit2, "NOME"},
               {DBEdit3, "HOME_PAGE"},
               {DBCheckBox1, "BANCO_CORRESPONDENTE"},
               {DBEdit_Remessa, "REMESSA_PAGAMENTO_ELETRONICO"},
               {DBEdit_Retorno, "RETORNO_PAGAMENTO_ELETRONICO"},
               {DBComboBox_Leiaute, "LEIAUTE_PAGFOR"},
               {DBEdit_ISPB, "CODIGO_ISPB"},
               {DBEdit_VersaoArquivo, "VERSAO_LEIAUTE_ARQUIVO_PAGFOR"},
               {DBEdit_VersaoLote, "VERSAO_LEIAUTE_LOTE_PAGFOR"},
               {DBEdit_Densidade, "DENSIDADE_GRAVACAO_PAGFOR"},
               {DBEdit_NumeroInicial, "NUMERO_INICIAL_REMESSA_PAGFOR"},
               {DBEdit_QtdeCheques, "QUANTIDADE_CHEQUES"},
               {DBEdit_QtdeLinhas, "QUANTIDADE_LINHAS"},
               {DBEdit_Largura, "LARGURA"},
               {DBEdit_DigitoImpressora, "DIGITO_IMPRESSORA_CHEQUE"}});
}

// Creates the two child editors with this form as owner, which is what the destructor checks
// before deleting them, and binds each to its child data source. The button handlers use them
// without a null test.
void TF_Banco_Detalhe::FormCreate(TObject* Sender) {
  TF_DetailGrid2::FormCreate(Sender);
  F_TipoCodBar = new TF_TipoCodBar(this);
  F_TipoCodBar->LigaDados(DS_TipoCodBar);
  F_Banco_Detalhe_Extrato_Bancario = new TF_Banco_Detalhe_Extrato_Bancario(this);
  F_Banco_Detalhe_Extrato_Bancario->LigaDados(DS_HistConcBanco);
}

// True when the bank has an account with a HOMOLOGACAO_BOLETO row, or an account that serves as
// correspondent of such an account. For example, if account 7 has the row and names account 3 as
// its correspondent, the bank of account 3 counts too, even when account 7 belongs to another
// bank.
bool TF_Banco_Detalhe::PossuiContaHomologada(const Variant& codigoBanco) {
  auto q = Consulta(QStringLiteral(
      "SELECT /*PRG# 3467*/ CC.SEQUENCIAL_CONTA_CORRENTE\n"
      "  FROM TAVRO_FIN.HOMOLOGACAO_BOLETO H, TAVRO_FIN.CONTA_CORRENTE CC, TAVRO_FIN.AGENCIA A\n"
      " WHERE CC.SEQUENCIAL_CONTA_CORRENTE = H.SEQUENCIAL_CONTA_CORRENTE\n"
      "   AND A.SEQUENCIAL_AGENCIA = CC.SEQUENCIAL_AGENCIA\n"
      "   AND A.CODIGO_BANCO = :codigo_banco\n"
      "UNION\n"
      "SELECT CC.SEQUENCIAL_CONTA_CORRENTE\n"
      "  FROM TAVRO_FIN.CONTA_CORRENTE CC, TAVRO_FIN.AGENCIA A\n"
      " WHERE A.SEQUENCIAL_AGENCIA = CC.SEQUENCIAL_AGENCIA\n"
      "   AND A.CODIGO_BANCO = :codigo_banco\n"
      "   AND CC.SEQUENCIAL_CONTA_CORRENTE IN (SELECT C2.SEQ_CONTA_CORRESPONDENTE\n"
      "                                          FROM TAVRO_FIN.CONTA_CORRENTE C2, TAVRO_FIN.HOMOLOGACAO_BOLETO H2\n"
      "                                         WHERE H2.SEQUENCIAL_CONTA_CORRENTE = C2.SEQUENCIAL_CONTA_CORRENTE)"));
  q->ParamByName(QStringLiteral("codigo_banco")).SetValue(codigoBanco);
  q->Open();
  // Only the presence of a row matters, so the accounts themselves are not read.
  return !q->Eof();
}

// Reloads the three child lists for the current bank. Each query is closed first so that it is run
// again with the new code. On a new bank whose code is still null, the comparison matches no row
// and the lists open empty.
void TF_Banco_Detalhe::AbreFilhos() {
  const Variant codigo = MainTable->FieldByName(QStringLiteral("CODIGO_BANCO"))->Value();
  for (TQuery* q : {Q_TipoCodBar, Q_ProdutoFinanceiro, Q_HistConcBanco}) {
    q->Close();
    q->ParamByName(QStringLiteral("CODIGO_BANCO")).SetValue(codigo);
    q->Open();
  }
}

// Locks or frees the code, the name and the correspondent box together. The edits become read-only
// with a grey background, while the box is disabled.
void TF_Banco_Detalhe::TravaChave(bool trava) {
  for (TDBEdit* e : {DBEdit1, DBEdit2}) {
    e->SetReadOnly(trava);
    e->SetColor(trava ? clMenu : clWindow);
  }
  DBCheckBox1->SetEnabled(!trava);
}

void TF_Banco_Detalhe::FormShow(TObject* Sender) {
  TF_DetailGrid2::FormShow(Sender);
  AbreFilhos();
  const bool inserindo = MainTable->State() == dsInsert;
  // A bank being inserted is left unlocked, and the short circuit also saves the query. The else
  // case, with trava false, matters as well: it frees fields that an earlier bank had locked,
  // since the form is reused.
  TravaChave(!inserindo && PossuiContaHomologada(MainTable->FieldByName(QStringLiteral("CODIGO_BANCO"))->Value()));
}

// On leaving the code field during an edit, looks the code up in BANCO and replaces the name and
// home page with what the lookup returns. Outside an edit it does nothing, as the fields could not
// be written.
void TF_Banco_Detalhe::DBEdit1Exit(TObject*) {
  if (!EmEdicao(MainTable)) return;
  const Variant codigo = MainTable->FieldByName(QStringLiteral("CODIGO_BANCO"))->Value();
  const auto busca = [&](const char* campo) {
    return BuscaValorCampo(QStringLiteral("TAVRO_FIN.BANCO"), QString::fromLatin1(campo), QStringLiteral("CODIGO_BANCO"),
                           QString(), codigo);
  };
  MainTable->FieldByName(QStringLiteral("NOME"))->SetValue(busca("NOME"));
  MainTable->FieldByName(QStringLiteral("HOME_PAGE"))->SetValue(busca("HOME_PAGE"));
}

// Setting Key to 0 discards the keystroke. Digits pass, and so does 8, the backspace, without
// which a typing mistake could not be erased.
void TF_Banco_Detalhe::DBEdit_ISPBKeyPress(TObject*, char16_t& Key) {
  if (!(Key >= u'0' && Key <= u'9') && Key != 8) Key = 0;
}

// The dialog binds to the browse's data source, so what is entered there goes straight into the
// bank record being edited and is saved along with it.
void TF_Banco_Detalhe::B_ChequeClick(int dialogo) {
  auto* f = new TF_Detalhe_Banco_Cheque(Application, TF_Detalhe_Banco_Cheque::TItem(dialogo), banco_);
  // Frees the dialog when the handler ends, also if ShowModal throws; its owner is Application,
  // which would otherwise keep it until the program closes.
  struct Libera {
    TF_Detalhe_Banco_Cheque* f;
    ~Libera() { f->Free(); }
  } libera{f};
  f->ShowModal();
}

// Saves the bank if it is being inserted or changed. Handlers call it before touching child rows,
// so that a new bank is stored before rows that carry its code.
void TF_Banco_Detalhe::GravaBanco() {
  if (EmEdicao(MainTable)) Grava();
}

// Counterpart of GravaBanco: puts the bank back into edit afterwards. It acts only from the browse
// state, so a pending insert or edit is not disturbed.
void TF_Banco_Detalhe::EditaBanco() {
  if (MainTable->State() == dsBrowse) MainTable->Edit();
}

// Serves both Adiciona and Modifica. Sender must be one of these buttons, as it is cast without a
// check. Adding works on an empty list, while modifying one does nothing.
void TF_Banco_Detalhe::B_TipoClick(TObject* Sender) {
  auto* b = static_cast<TSpeedButton*>(Sender);
  if (!b->Enabled() || !b->Visible()) return;
  GravaBanco();
  EditaBanco();
  // Covers a child query that is closed at this point; the editor needs it open.
  if (Q_TipoCodBar->State() == dsInactive) AbreFilhos();
  if (b == B_AdicionaTipo)
    F_TipoCodBar->NovoRegistro(Q_TipoCodBar);
  else if (!Q_TipoCodBar->IsEmpty())
    F_TipoCodBar->AlteraRegistro(Q_TipoCodBar);
}

// Deletes a bar-code type along with its CONFIG_BOLETO rows. It counts those rows, asks about them
// if there are any, and then hands over to the type editor's own deletion, which it temporarily
// extends.
void TF_Banco_Detalhe::B_ExcluiTipoClick(TObject*) {
  if (!B_ExcluiTipo->Enabled() || !B_ExcluiTipo->Visible()) return;
  if (!Q_TipoCodBar->Active() || Q_TipoCodBar->IsEmpty()) {
    Application->MessageBox(QStringLiteral("Não foi encontrado nenhum \"Tipo de CodBar\" para ser excluído!"),
                            QStringLiteral(".:: Advertência ::."), MB_ICONWARNING);
    return;
  }
  // Taken as a copy now, because the row is no longer current once the deletion is under way and
  // the commit handler still needs its key.
  const Variant id = Q_TipoCodBar->FieldByName(QStringLiteral("ID_TIPO_CODBAR"))->Value();
  auto conta = Consulta(QStringLiteral(
      "SELECT /*PRG# 3467*/ COUNT(*) FROM TAVRO_FIN.CONFIG_BOLETO WHERE ID_TIPO_CODBAR = :id_tipo_codbar"));
  conta->ParamByName(QStringLiteral("id_tipo_codbar")).SetValue(id);
  conta->Open();
  const bool temCampos = conta->Fields()[0]->AsInteger() > 0;
  if (temCampos && Application->MessageBox(QStringLiteral("Existem registros de campos para esse tipo de CodBar.\r"
                                                          "Deseja excluir eles para poder continuar?"),
                                           QStringLiteral(".:: Confirmação ::."), MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  // The field rows go in the type's own deletion, so declining its confirmation keeps both.
  const TCommitEvent antes = F_TipoCodBar->OnCommit;
  // Replaces the editor's commit event for this one deletion. It acts only on operation 1 and only
  // if field rows were found, and the captured id limits the DELETE to this type.
  F_TipoCodBar->OnCommit = [id, temCampos](int operacao) {
    if (operacao != 1 || !temCampos) return;
    auto apaga = Consulta(QStringLiteral(
        "DELETE /*PRG# 3467*/ FROM TAVRO_FIN.CONFIG_BOLETO WHERE ID_TIPO_CODBAR = :id_tipo_codbar"));
    apaga->ParamByName(QStringLiteral("id_tipo_codbar")).SetValue(id);
    apaga->ExecSQL();
  };
  // Puts the former event back on every way out, including a declined confirmation or an
  // exception. Otherwise the next operation in this editor would still run with this type's id.
  struct Devolve {
    TCommitEvent evento;
    ~Devolve() {
      if (F_TipoCodBar) F_TipoCodBar->OnCommit = evento;
    }
  } devolve{antes};
  F_TipoCodBar->ExcluiRegistro(Q_TipoCodBar);
  EditaBanco();
}

// Opens the copy dialog with the current bank and type as the source, then reloads the list so
// that anything the dialog stored becomes visible.
void TF_Banco_Detalhe::B_CopiaTipoClick(TObject*) {
  if (!Q_TipoCodBar->Active() || Q_TipoCodBar->IsEmpty()) {
    Application->MessageBox(QStringLiteral("Não foi encontrado nenhum \"Tipo de CodBar\" para ser copiado!"),
                            QStringLiteral(".:: Advertência ::."), MB_ICONWARNING);
    return;
  }
  const Variant id = Q_TipoCodBar->FieldByName(QStringLiteral("ID_TIPO_CODBAR"))->Value();
  TField* banco = MainTable->FieldByName(QStringLiteral("CODIGO_BANCO"));
  F_Copia_Config_Boleto = new TF_Copia_Config_Boleto(Application);
  // Frees the dialog and clears its global pointer when the handler ends, with or without an
  // exception.
  struct Libera {
    ~Libera() {
      if (F_Copia_Config_Boleto) F_Copia_Config_Boleto->Free();
      F_Copia_Config_Boleto = nullptr;
    }
  } libera;
  F_Copia_Config_Boleto->codigoBancoOrigem = banco->AsFloat();
  // A null or empty key is passed on as 0, because the target is a plain number.
  F_Copia_Config_Boleto->idTipoCodBarOrigem = id.IsNull() || id.IsEmpty() ? 0 : id.AsFloat();
  F_Copia_Config_Boleto->L_BancoOrigem->SetCaption(banco->AsString() + QStringLiteral(" - ") +
                                                   MainTable->FieldByName(QStringLiteral("NOME"))->AsString());
  F_Copia_Config_Boleto->L_TipoCodBarOrigem->SetCaption(
      VarToStr(id) + QStringLiteral(" - ") + Q_TipoCodBar->FieldByName(QStringLiteral("DESCRICAO"))->AsString());
  F_Copia_Config_Boleto->ShowModal();
  Q_TipoCodBar->Close();
  Q_TipoCodBar->Open();
  // Reopening the query moves it to the first row, so the type that was selected before is looked
  // up again.
  Q_TipoCodBar->Locate(QStringLiteral("ID_TIPO_CODBAR"), id);
}

// Saves the bank and returns it to edit before any change to the texts. A button that is neither
// Adiciona nor Modifica means deletion, so a fourth button hooked up here would delete. Only
// adding is allowed on an empty list.
void TF_Banco_Detalhe::B_HistoricoClick(TObject* Sender) {
  GravaBanco();
  EditaBanco();
  if (Q_HistConcBanco->State() == dsInactive) AbreFilhos();
  if (Sender == B_AdicionaHist)
    F_Banco_Detalhe_Extrato_Bancario->NovoRegistro(Q_HistConcBanco);
  else if (Q_HistConcBanco->IsEmpty())
    return;
  else if (Sender == B_ModificaHist)
    F_Banco_Detalhe_Extrato_Bancario->AlteraRegistro(Q_HistConcBanco);
  else
    F_Banco_Detalhe_Extrato_Bancario->ExcluiRegistro(Q_HistConcBanco);
}

// Links a product to the bank. A row is appended first, then the user picks from the products not
// yet linked to this bank; the row is completed and written at once, without a separate editor.
void TF_Banco_Detalhe::B_AdicionaProdutoClick(TObject*) {
  GravaBanco();
  EditaBanco();
  if (Q_ProdutoFinanceiro->State() == dsInactive) AbreFilhos();
  // Prefers the open browse's query for the code and uses MainTable if there is no browse.
  TQuery* banco = BancoAtual() ? BancoAtual() : MainTable;
  const qlonglong codigo = banco->FieldByName(QStringLiteral("CODIGO_BANCO"))->AsFloat();
  Q_ProdutoFinanceiro->Append();
  // Only digits of the bank's code reach the search's text.
  const Variant escolha = F_PesquisaGlobal5->Open(
      QStringLiteral("SELECT /*PRG# 3467*/ P.ID_PRODUTO_FINANCEIRO \"Código\", P.DESCRICAO \"Descrição\"\n"
                     "  FROM TAVRO_FIN.PRODUTO_FINANCEIRO P\n"
                     " WHERE NOT EXISTS (SELECT 1 FROM TAVRO_FIN.BANCO_PRODUTO_FINANCEIRO BP\n"
                     "                    WHERE BP.ID_PRODUTO_FINANCEIRO = P.ID_PRODUTO_FINANCEIRO\n"
                     "                      AND BP.CODIGO_BANCO = ") +
          QString::number(codigo) + QStringLiteral(")"),
      1, 2, 3, pgWordSearch);
  // No choice was made, so the row appended above is dropped; it has no key yet and must not be
  // posted.
  if (VarIsNull(escolha)) {
    Q_ProdutoFinanceiro->Cancel();
    return;
  }
  try {
    CampoDe(Q_ProdutoFinanceiro, "ID_BANCO_PRODUTO_FINANCEIRO")
        ->SetAsFloat(ProximaSequencia(QStringLiteral("TAVRO_FIN.SQ_BANCO_PRODUTO_FINANCEIRO")));
    CampoDe(Q_ProdutoFinanceiro, "CODIGO_BANCO")->SetAsFloat(double(codigo));
    CampoDe(Q_ProdutoFinanceiro, "ID_PRODUTO_FINANCEIRO")->SetValue(escolha);
    // Fills the description only so that the grid shows it at once. It is not among the written
    // columns and does not reach the link table.
    CampoDe(Q_ProdutoFinanceiro, "DESCRICAO")
        ->SetValue(BuscaValorCampo(QStringLiteral("TAVRO_FIN.PRODUTO_FINANCEIRO"), QStringLiteral("DESCRICAO"),
                                   QStringLiteral("ID_PRODUTO_FINANCEIRO"), QString(), escolha));
    // Writes the row immediately instead of leaving it in the cache until a later save.
    GravaJa(*Q_ProdutoFinanceiro);
  } catch (...) {
    // Undoes the failed addition in two steps: Cancel drops a row still being edited, and
    // CancelUpdates drops one that was already posted to the cache. The error is then rethrown, so
    // the caller still learns of it.
    if (EmEdicao(Q_ProdutoFinanceiro)) Q_ProdutoFinanceiro->Cancel();
    Q_ProdutoFinanceiro->CancelUpdates();
    throw;
  }
}

// Removes the link between bank and product after a confirmation; the product itself stays.
void TF_Banco_Detalhe::B_ExcluiProdutoClick(TObject*) {
  EditaBanco();
  if (!Q_ProdutoFinanceiro->Active() || Q_ProdutoFinanceiro->IsEmpty()) return;
  if (MessageDlg(QStringLiteral("Deseja excluir o registro ?"), mtConfirmation, mbYesNo) != mrYes) return;
  // With cached updates this only marks the row. GravaJa writes the deletion, and if that fails
  // CancelUpdates brings the row back into the list.
  Q_ProdutoFinanceiro->Delete();
  try {
    GravaJa(*Q_ProdutoFinanceiro);
  } catch (...) {
    Q_ProdutoFinanceiro->CancelUpdates();
    throw;
  }
}

// Gives a new type its key from the sequence and the code of the bank in the detail, and marks it
// as not standard. The bank must have its code by now, which the save in B_TipoClick provides for.
void TF_Banco_Detalhe::Q_TipoCodBarAfterInsert(TDataSet*) {
  CampoDe(Q_TipoCodBar, "ID_TIPO_CODBAR")->SetAsFloat(ProximaSequencia(QStringLiteral("TAVRO_FIN.SQ_TIPO_CODBAR")));
  CampoDe(Q_TipoCodBar, "CODIGO_BANCO")->SetValue(MainTable->FieldByName(QStringLiteral("CODIGO_BANCO"))->Value());
  CampoDe(Q_TipoCodBar, "CODIGO_BARRA_PADRAO")->SetAsInteger(0);
}

// Allows one standard bar-code type per bank. Say type 10 is standard: saving type 11 with the box
// ticked counts one other and is refused, while saving type 10 again counts none, because its own
// id is excluded. With the box unticked nothing is checked.
void TF_Banco_Detalhe::Q_TipoCodBarBeforePost(TDataSet*) {
  if (!F_TipoCodBar || !F_TipoCodBar->DBCheckBoxPadrao->Checked()) return;
  auto q = Consulta(QStringLiteral("SELECT /*PRG# 3467*/ COUNT(*) FROM TAVRO_FIN.TIPO_CODBAR\n"
                                   " WHERE CODIGO_BANCO = :codigo_banco AND ID_TIPO_CODBAR <> :id_tipo_codbar\n"
                                   "   AND CODIGO_BARRA_PADRAO = 1"));
  q->ParamByName(QStringLiteral("codigo_banco")).SetValue(CampoDe(Q_TipoCodBar, "CODIGO_BANCO")->Value());
  q->ParamByName(QStringLiteral("id_tipo_codbar")).SetValue(CampoDe(Q_TipoCodBar, "ID_TIPO_CODBAR")->Value());
  q->Open();
  if (q->Fields()[0]->AsInteger() > 0) {
    Application->MessageBox(
        QStringLiteral("Operação não permitida! Já existe um Tipo de Codigo de Barras Padrão para este Banco."),
        QStringLiteral(".:: Informação ::."), MB_ICONINFORMATION);
    // Abort raises the silent exception, which stops the post without a second message after the
    // one just shown.
    Abort();
  }
  CampoDe(Q_TipoCodBar, "CODIGO_BARRA_PADRAO")->SetAsInteger(1);
}

// Prepares a new statement text with its key, the bank's code and two defaults that match the
// editor's controls.
void TF_Banco_Detalhe::Q_HistConcBancoAfterInsert(TDataSet*) {
  TQuery* banco = BancoAtual() ? BancoAtual() : MainTable;
  CampoDe(Q_HistConcBanco, "ID_HISTOR_CONCILIACAO_EXTRATO")
      ->SetAsFloat(ProximaSequencia(QStringLiteral("TAVRO_FIN.SQ_HISTOR_CONCILIACAO_EXTRATO")));
  CampoDe(Q_HistConcBanco, "CODIGO_BANCO")->SetValue(banco->FieldByName(QStringLiteral("CODIGO_BANCO"))->Value());
  // 1 is the ticked value of the "Atualiza Extrato" box, and the 0 below selects "Texto Exato" in
  // the search-form group.
  CampoDe(Q_HistConcBanco, "ATUALIZA_EXTRATO")->SetAsInteger(1);
  CampoDe(Q_HistConcBanco, "FORMA_BUSCA_HIST_BANCARIO")->SetAsInteger(0);
}

// Runs before each post of a statement text, so an empty description is turned away whichever path
// led to the save.
void TF_Banco_Detalhe::Q_HistConcBancoBeforePost(TDataSet*) {
  if (Vazio(CampoDe(Q_HistConcBanco, "HISTORICO_CORRESPONDENTE")))
    Recusa(QStringLiteral("Campo descrição precisa ser preenchido."));
}

// The selected row is tested first, so that a selected standard type is drawn in white too and
// stays readable on the highlight. Otherwise the standard type is blue and the others are black.
void TF_Banco_Detalhe::CorTipo(TColumn*, bool Selected, TCellLook& Look) {
  if (Selected)
    Look.FontColor = clWhite;
  else if (Q_TipoCodBar->FieldByName(QStringLiteral("CODIGO_BARRA_PADRAO"))->AsInteger() == 1)
    Look.FontColor = clBlue;
  else
    Look.FontColor = clBlack;
}

// ---------------------------------------------------------------- the cheque dialogs

TF_Detalhe_Banco_Cheque::TF_Detalhe_Banco_Cheque(TComponent* AOwner, TItem item, TDataSource* banco)
    : TF_Single_Form(AOwner), Item(item) {
  // The item picks the table row that supplies the name, the caption and the two bound columns, so
  // one class serves all seven dialogs.
  const auto& k = kCheques[item];
  SetName(QStringLiteral("F_Detalhe_Banco_Cheque_") + QString::fromLatin1(k.classe));
  SetCaption(N(k.titulo));
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  // Only the year and due-date items have a third control below the position fields, and they need
  // the taller window.
  const bool extra = item == Ano || item == Vencimento;
  SetBounds(0, 0, 300, extra ? 200 : 140);
  Rotulo(this, this, QStringLiteral("Linha"), 12, 44, 60);
  DBEditLinha = Cria<TDBEdit>(this, this, "DBEditLinha", 12, 60, 70, 21);
  Rotulo(this, this, QStringLiteral("Coluna"), 100, 44, 60);
  DBEditColuna = Cria<TDBEdit>(this, this, "DBEditColuna", 100, 60, 70, 21);
  Liga(banco, {{DBEditLinha, k.linha}, {DBEditColuna, k.coluna}});
  if (item == Ano) {
    // Gets its entries in FormShow; here it is only created and bound.
    DBRadioGroupAno = Cria<TDBRadioGroup>(this, this, "DBRadioGroupAno", 12, 90, 260, 44);
    DBRadioGroupAno->SetCaption(QStringLiteral("Quantidade Casas"));
    DBRadioGroupAno->SetColumns(2);
    Liga(banco, {{DBRadioGroupAno, "ANO_QUANTIDADE_CASAS"}});
  } else if (item == Vencimento) {
    Rotulo(this, this, QStringLiteral("Descrição"), 12, 92);
    DBEditDescricao = Cria<TDBEdit>(this, this, "DBEditDescricao", 12, 108, 260, 21);
    Liga(banco, {{DBEditDescricao, "DESCRICAO_VENCIMENTO"}});
  }
  DoCreate();
}

// Reports a class name of its own for each item, such as TF_Detalhe_Banco_Cheque_Ano, although all
// of them are the same C++ class.
QString TF_Detalhe_Banco_Cheque::ClassName() const {
  return QStringLiteral("TF_Detalhe_Banco_Cheque_") + QString::fromLatin1(kCheques[Item].classe);
}

void TF_Detalhe_Banco_Cheque::FormShow(TObject* Sender) {
  TF_Single_Form::FormShow(Sender);
  // Only the year dialog has this group; in the others the pointer is null and the block is
  // skipped.
  if (DBRadioGroupAno) {
    // The stored value is the count of digits; each entry shows it with its mask.
    DBRadioGroupAno->Items()->Clear();
    DBRadioGroupAno->Values()->Clear();
    for (const auto& [texto, valor] : {std::pair{"4 - AAAA", "4"}, {"2 - AA", "2"}}) {
      DBRadioGroupAno->Items()->Add(QString::fromLatin1(texto));
      DBRadioGroupAno->Values()->Add(QString::fromLatin1(valor));
    }
    const TField* casas = DBRadioGroupAno->Field();
    // The entries have just been rebuilt, so the selection is set again from the field. A stored
    // "2" is found at index 1 and selects "2 - AA"; a value outside the list, or no field at all,
    // gives -1 and selects nothing.
    DBRadioGroupAno->SetItemIndex(casas ? DBRadioGroupAno->Values()->IndexOf(casas->AsString()) : -1);
  }
  Foca(DBEditLinha);
}

// Passes the text of the focused field to the record before the form closes. Without this step, a
// position just typed could be lost, as the user has not left the field yet. A control that is not
// data-aware, or no active control, is skipped.
void TF_Detalhe_Banco_Cheque::B_SairClick(TObject* Sender) {
  if (auto* d = dynamic_cast<TDataAware*>(ActiveControl())) d->UpdateRecord();
  SetActiveControl(nullptr);
  TF_Single_Form::B_SairClick(Sender);
}

// ---------------------------------------------------------------- the statement-text editor

TF_Banco_Detalhe_Extrato_Bancario::TF_Banco_Detalhe_Extrato_Bancario(TComponent* AOwner) : TF_DetailGrid2(AOwner) {
  SetName(QStringLiteral("F_Banco_Detalhe_Extrato_Bancario"));
  SetCaption(QStringLiteral("Banco Extrato Bancário"));
  SetBounds(0, 0, 560, 300);
  auto* p = Cria<TPanel>(this, this, "PanelDados", 0, 37, 560, 263);
  p->SetAlign(alClient);
  Rotulo(this, p, QStringLiteral("Descrição"), 8, 8);
  DBEditDescricao = Cria<TDBEdit>(this, p, "DBEditDescricao", 8, 24, 420, 21);
  DBEditDescricao->SetCharCase(ecUpperCase);
  Rotulo(this, p, QStringLiteral("Histórico Bancário Crédito"), 8, 52, 200);
  DBEditCredito = Cria<TDBEdit>(this, p, "DBEditCredito", 8, 68, 70, 21);
  B_PesquisaCredito = BotaoPesquisa(this, p, "B_PesquisaCredito", DBEditCredito);
  DBTextCredito = Cria<TDBText>(this, p, "DBTextCredito", 110, 71, 420, 17);
  Rotulo(this, p, QStringLiteral("Histórico Bancário Débito"), 8, 96, 200);
  DBEditDebito = Cria<TDBEdit>(this, p, "DBEditDebito", 8, 112, 70, 21);
  B_PesquisaDebito = BotaoPesquisa(this, p, "B_PesquisaDebito", DBEditDebito);
  DBTextDebito = Cria<TDBText>(this, p, "DBTextDebito", 110, 115, 420, 17);
  DBCheckBoxAtualiza = Cria<TDBCheckBox>(this, p, "DBCheckBoxAtualiza", 8, 146, 160, 17);
  DBCheckBoxAtualiza->SetCaption(QStringLiteral("Atualiza Extrato"));
  DBCheckBoxAtualiza->SetValueChecked(QStringLiteral("1"));
  DBCheckBoxAtualiza->SetValueUnchecked(QStringLiteral("0"));
  DBRadioGroupForma = Cria<TDBRadioGroup>(this, p, "DBRadioGroupForma", 180, 140, 300, 44);
  DBRadioGroupForma->SetCaption(QStringLiteral("Forma Busca"));
  DBRadioGroupForma->SetColumns(2);
  // Captions and stored values are added in pairs, because the group matches them by index.
  for (const auto& [texto, valor] : {std::pair{"Texto Exato", "0"}, {"Texto Iniciado Por", "1"}}) {
    DBRadioGroupForma->Items()->Add(QString::fromLatin1(texto));
    DBRadioGroupForma->Values()->Add(QString::fromLatin1(valor));
  }
  // The flag selects the side: true works on the credit code and description, false on the debit
  // ones. The search buttons use the same convention.
  DBEditCredito->OnExit = [this](TObject*) { CodigoExit(true); };
  DBEditDebito->OnExit = [this](TObject*) { CodigoExit(false); };
  B_PesquisaCredito->OnClick = [this](TObject*) { PesquisaClick(true); };
  B_PesquisaDebito->OnClick = [this](TObject*) { PesquisaClick(false); };
  FirstTabField = DBEditDescricao;
  DoCreate();
}

// Binds the editor to the detail's statement texts. The two DBText controls show joined
// descriptions, which CodigoExit keeps in step with the codes typed next to them.
void TF_Banco_Detalhe_Extrato_Bancario::LigaDados(TDataSource* historicos) {
  Liga(historicos, {{DBEditDescricao, "HISTORICO_CORRESPONDENTE"},
                    {DBEditCredito, "CODIGO_HISTORICO_BANCARIO"},
                    {DBTextCredito, "DESC_HIST_CRE"},
                    {DBEditDebito, "CODIGO_HISTORICO_BANCARIO_DEB"},
                    {DBTextDebito, "DESC_HIST_DEB"},
                    {DBCheckBoxAtualiza, "ATUALIZA_EXTRATO"},
                    {DBRadioGroupForma, "FORMA_BUSCA_HIST_BANCARIO"}});
}

void TF_Banco_Detalhe_Extrato_Bancario::FormShow(TObject* Sender) {
  TF_DetailGrid2::FormShow(Sender);
  Foca(DBEditDescricao);
}

void TF_Banco_Detalhe_Extrato_Bancario::Novo() {
  TF_DetailGrid2::Novo();
  Foca(DBEditDescricao);
}

// Checks a typed history code and fills in its description. The code must exist and its movement
// kind must be "C" on the credit side or "D" on the debit side.
void TF_Banco_Detalhe_Extrato_Bancario::CodigoExit(bool credito) {
  if (!EmEdicao(MainTable)) return;
  TField* codigo = MainTable->FieldByName(credito ? QStringLiteral("CODIGO_HISTORICO_BANCARIO")
                                                  : QStringLiteral("CODIGO_HISTORICO_BANCARIO_DEB"));
  TField* descricao = MainTable->FieldByName(credito ? QStringLiteral("DESC_HIST_CRE") : QStringLiteral("DESC_HIST_DEB"));
  // An empty code is accepted, and its description is cleared so that the old text does not stay
  // on screen.
  if (Vazio(codigo)) {
    descricao->Clear();
    return;
  }
  TDBEdit* edit = credito ? DBEditCredito : DBEditDebito;
  // The outer join tells two cases apart: no row means the history does not exist, while a history
  // without a movement kind returns a row with a null TIPO and is refused below as the wrong type.
  auto q = Consulta(QStringLiteral("SELECT /*PRG# 3467*/ H.DESCRICAO, E.TIPO\n"
                                   "  FROM TAVRO_FIN.HISTORICO_BANCARIO H, TAVRO_FIN.ESPECIE_MOVIMENTO E\n"
                                   " WHERE H.CODIGO_HISTORICO_BANCARIO = :codigo\n"
                                   "   AND E.CODIGO_ESPECIE_MOVIMENTO (+) = H.CODIGO_ESPECIE_MOVIMENTO"));
  q->ParamByName(QStringLiteral("codigo")).SetValue(codigo->Value());
  q->Open();
  // The focus goes back to the field before the message, so the user can correct the code there.
  // The lines after this read a row, so they rely on Recusa not returning.
  if (q->Eof()) {
    Foca(edit);
    Recusa(QStringLiteral("Histórico Bancário Inexistente."));
  }
  if (q->Fields()[1]->AsString() != (credito ? QLatin1String("C") : QLatin1String("D"))) {
    Foca(edit);
    Recusa(credito ? QStringLiteral("Histórico Bancário não é do tipo 'Crédito'.")
                   : QStringLiteral("Histórico Bancário não é do tipo 'Débito'."));
  }
  descricao->SetValue(q->Fields()[0]->Value());
}

// Lets the user pick a history of the right kind by its description. The only part of the SQL that
// varies is the letter C or D chosen by the flag; the search text comes in as the parameter
// :wordsearch.
void TF_Banco_Detalhe_Extrato_Bancario::PesquisaClick(bool credito) {
  TDBEdit* edit = credito ? DBEditCredito : DBEditDebito;
  F_PesquisaGlobal->Query->SQL().SetText(
      QStringLiteral("SELECT /*PRG# 3467*/ H.DESCRICAO \"Descrição\", H.CODIGO_HISTORICO_BANCARIO \"Código\"\n"
                     "  FROM TAVRO_FIN.HISTORICO_BANCARIO H, TAVRO_FIN.ESPECIE_MOVIMENTO E\n"
                     " WHERE E.CODIGO_ESPECIE_MOVIMENTO = H.CODIGO_ESPECIE_MOVIMENTO\n"
                     "   AND E.TIPO = '") +
      (credito ? QStringLiteral("C") : QStringLiteral("D")) + QStringLiteral("'\n   AND H.DESCRICAO LIKE :wordsearch"));
  // The code is the second column of the SELECT above, so the two must be changed together.
  F_PesquisaGlobal->ResultField = 2;
  F_PesquisaGlobal->WordSearch = true;
  const Variant v = F_PesquisaGlobal->Open();
  // Nothing was chosen: the code and the state of the record stay as they were.
  if (VarIsNull(v)) return;
  if (!EmEdicao(MainTable)) MainTable->Edit();
  MainTable->FieldByName(edit->DataField())->SetValue(v);
  // A chosen code goes through the same check as a typed one, which also fills in the description.
  // It needs the record in edit, hence the Edit call above.
  CodigoExit(credito);
}
