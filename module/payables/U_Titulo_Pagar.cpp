/*
 * Builds and runs the list of payable titles: a search panel, a read-only grid, and buttons that
 * open the detail form, print the list or issue receipts. The constructor creates queries and
 * controls, FormCreate keeps the loaded SQL text and creates two helper forms, and FormShow runs
 * the first search. A search copies the panel's choices into parameters and opens Q_TituloPagar,
 * whose BeforeOpen handler switches marked SQL blocks to match. Grid, detail form, listing and
 * receipt share that query and its current row, so code that walks the rows puts the position
 * back.
 */
#include "module/payables/U_Titulo_Pagar.h"

#include "module/framework/U_Preview.h"
#include "module/framework/U_TAVRO.h"
#include "module/payables/U_Titulo_Pagar_Detalhe.h"
#include "module/payables/U_Titulo_Pagar_Ocorrencias.h"
#include "module/payables/U_Titulo_Pagar_p.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Menus.h"
#include "platform/report/Report.h"
#include "platform/ui/StdCtrls.h"

#include <QBuffer>
#include <QEvent>
#include <QImage>
#include <QWidget>

#include <set>

TF_Titulo_Pagar* F_Titulo_Pagar = nullptr;

using namespace titulopagar;

namespace {

// The form is passed as owner and the panel as parent. Callers may ignore the returned pointer, as
// the captions for field, operator and search text do.
TLabel* RotuloTituloPagar(TForm* form, TWinControl* parent, const QString& caption, int left, int top) {
  auto* l = new TLabel(form);
  l->SetParent(parent);
  l->SetCaption(caption);
  l->SetLeft(left);
  l->SetTop(top);
  return l;
}

// Works for control types that can be built from a form and offer SetName, SetParent and
// SetBounds. The name goes through fromLatin1, so it has to stay plain ASCII.
template <class T>
T* Controle(TForm* form, TWinControl* parent, const char* nome, int left, int top, int width, int height) {
  auto* c = new T(form);
  c->SetName(QString::fromLatin1(nome));
  c->SetParent(parent);
  c->SetBounds(left, top, width, height);
  return c;
}

// The status parameters carry a tick as the text S or N, and BeforeOpen hands these same letters
// to BlocosDeEstado.
QString SN(const TCheckBox* c) { return c->Checked() ? QStringLiteral("S") : QStringLiteral("N"); }

// The field name is converted with fromLatin1 but the title with fromUtf8, because titles such as
// "Espécie" carry accents that the first conversion would garble.
struct Coluna {
  const char* campo;
  const char* titulo;
  int largura;
};
// The order here is the order in which the constructor adds the grid columns. RETORNO stands at
// index 10 counting from zero, and kColunaPagFor depends on that: a column inserted before it
// means raising the constant too.
const Coluna kColunas[] = {{"CODIGO_EMPRESA", "Empresa", 62},
                           {"SEQUENCIAL_TITULO_PAGAR", "Chave", 60},
                           {"CODIGO_ESPECIE", "Espécie", 58},
                           {"NUMERO_TITULO", "Número", 90},
                           {"CODIGO_FORNECEDOR", "Fornecedor", 80},
                           {"RAZAO_SOCIAL_FORNECEDOR", "Favorecido", 220},
                           {"DATA_VENCIMENTO", "Vencimento", 80},
                           {"CIFRA", "Moeda", 46},
                           {"VALOR", "Valor", 90},
                           {"SITUACAO", "Situação", 100},
                           {"RETORNO", "PagFor", 40},
                           {"VALOR_ATUALIZADO", "Valor Atualizado", 100},
                           {"VALOR_PAGO", "Valor Pago", 90},
                           {"NUMERO_TITULO_BANCO", "Nº Título Banco", 100},
                           {"DATA_VENCIMENTO_ORIGINAL", "Vencto Original", 90},
                           {"DATA_BAIXA", "Liquidação", 80},
                           {"CODIGO_TIPO_BAIXA", "Tipo Baixa", 70},
                           {"DESCRICAO_MODALIDADE_PAGAMENTO", "Modalidade Pagamento", 130},
                           {"CODIGO_BANCO_PAGAMENTO", "Banco Pagamento", 100},
                           {"CODIGO_AGENCIA_PAGAMENTO", "Agência Pagamento", 110},
                           {"NUMERO_CONTA_PAGAMENTO", "Conta Corrente Pagamento", 150},
                           {"DOCUMENTO_PAGAMENTO", "Documento Pagamento", 130},
                           {"NUMERO_ORDEM_VENDA", "No. Ordem Venda", 100},
                           {"NUMERO_REFERENCIA_FRIGORIFICO", "No. Referência Frigorífico", 150},
                           {"NUMERO_REFERENCIA_CLIENTE", "No. Frigorífico Cliente", 140}};

// Names the query does not return do no harm, because AfterOpen looks each one up with FindField
// and skips those it cannot find.
const char* const kDuasCasas[] = {"VALOR", "VALOR_TITULO", "VALOR_PAGO", "VALOR_LIQUIDO", "DESPESAS", "ABATIMENTO",
                                  "DESCONTO", "MULTA", "MORA_DIARIA", "JUROS_MULTA", "JUROS_MORA", "DESCONTO_DIARIO",
                                  "VALOR_JUROS", "VALOR_CARTEIRA", "TAXA_BOLETO", "VALOR_ATUALIZADO",
                                  "VALOR_ATUALIZADO_DOLAR", "VALOR_TOTAL", "VALOR_LIQUIDO_DOLAR"};
const char* const kQuatroCasas[] = {"VALOR_FECHAMENTO_CAMBIO", "VALOR_CAMBIO", "COTACAO_HOJE"};

// Index and width repeat the RETORNO entry of kColunas, so the two places have to be changed
// together.
constexpr int kColunaPagFor = 10;
constexpr int kLarguraPagFor = 40;

// Whatever the user dragged, the "PagFor" column is back to its width once the mouse is released
// anywhere on the grid (its header and rows included).
class LarguraPagFor : public QObject {
public:
  LarguraPagFor(TDBGrid* grid, QObject* parent) : QObject(parent), grid_(grid) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The count test keeps the filter from touching a column that does not exist, for instance
    // while the grid has ten columns or fewer.
    if (event->type() == QEvent::MouseButtonRelease && grid_->Columns()->Count() > kColunaPagFor)
      grid_->Columns()->Items(kColunaPagFor)->SetWidth(kLarguraPagFor);
    // Passing the event on lets the grid still handle the release. Consuming it here would stop
    // clicks and drags from ending normally.
    return QObject::eventFilter(watched, event);
  }

private:
  TDBGrid* grid_;
};

}  // namespace

// Holds the data objects by value, while the form's public pointers only refer to them. C++
// destroys members in reverse order, so the report and the data sources go before the queries they
// use. Keep the queries declared first.
struct TF_Titulo_Pagar::Proprios {
  TQuery Q_Empresa, Q_TituloPagar, Q_BloqueiaAlteracaoTitulo, Q_Ocorrencias, Q_ValidaEmpresa;
  TUpdateSQL UpdateSQL1;
  TDataSource DS_Empresa, DS_TituloPagar;
  TppReport ppRelatorio;
  bool logoLido = false;
};

TF_Titulo_Pagar::TF_Titulo_Pagar(TComponent* AOwner) : TF_EntryGrid2(AOwner), proprios_(std::make_unique<Proprios>()) {
  SetName(QStringLiteral("F_Titulo_Pagar"));
  SetCaption(QStringLiteral("Título a Pagar"));
  SetBounds(0, 0, 1100, 640);
  // The pointers below are aliases into proprios_, which the initializer list has already built.
  // They own nothing and must never be deleted.
  Proprios& p = *proprios_;
  Q_Empresa = &p.Q_Empresa;
  DS_Empresa = &p.DS_Empresa;
  Q_TituloPagar = &p.Q_TituloPagar;
  DS_TituloPagar = &p.DS_TituloPagar;
  UpdateSQL1 = &p.UpdateSQL1;
  Q_BloqueiaAlteracaoTitulo = &p.Q_BloqueiaAlteracaoTitulo;
  Q_Ocorrencias = &p.Q_Ocorrencias;
  Q_ValidaEmpresa = &p.Q_ValidaEmpresa;
  ppRelatorio = &p.ppRelatorio;
  DesenhaListagem(ppRelatorio->Design());
  const auto nomeia = [](TQuery& q, const char* nome) {
    q.SetName(QString::fromLatin1(nome));
    q.SetDatabaseName(QStringLiteral("Data_Base"));
  };
  nomeia(p.Q_Empresa, "Q_Empresa");
  nomeia(p.Q_TituloPagar, "Q_TituloPagar");
  nomeia(p.Q_BloqueiaAlteracaoTitulo, "Q_BloqueiaAlteracaoTitulo");
  nomeia(p.Q_Ocorrencias, "Q_Ocorrencias");
  nomeia(p.Q_ValidaEmpresa, "Q_ValidaEmpresa");

  // The extra row with code 0 gives the combo its "all companies" choice, which FormShow selects
  // and which BeforeOpen treats as no company filter. Real companies show their code padded to two
  // digits, so code 7 appears as "(07) " followed by the name.
  Q_Empresa->SQL().SetText(QStringLiteral(
      "SELECT /*PRG #4043*/ CODIGO_EMPRESA,\n"
      "       '(' || LPAD(TO_CHAR(CODIGO_EMPRESA), 2, '0') || ') ' || RAZAO_SOCIAL RAZAO_SOCIAL\n"
      "  FROM TAVRO_FIS.EMPRESA\n"
      " WHERE TAVRO.PERMISSAO_EMPRESA(CODIGO_EMPRESA) = 1\n"
      "UNION\n"
      "SELECT 0, '<Todas>' FROM DUAL\n"
      " ORDER BY 2"));
  DS_Empresa->SetDataSet(Q_Empresa);
  Q_TituloPagar->SQL().SetText(Consulta());
  // With cached updates, edits stay in the query until they are applied, and UpdateSQL1 supplies
  // the insert, update and delete statements used for that.
  Q_TituloPagar->SetCachedUpdates(true);
  UpdateSQL1->SetName(QStringLiteral("UpdateSQL1"));
  UpdateSQL1->InsertSQL().SetText(Insercao());
  UpdateSQL1->ModifySQL().SetText(Alteracao());
  UpdateSQL1->DeleteSQL().SetText(Exclusao());
  Q_TituloPagar->SetUpdateObject(UpdateSQL1);
  DS_TituloPagar->SetDataSet(Q_TituloPagar);
  Q_BloqueiaAlteracaoTitulo->SQL().SetText(QStringLiteral(
      "SELECT /*PRG #4043*/ ALTERA_TITULO_PAGAR FROM TAVRO_FIN.PARAMETROS WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA"));
  // NVL turns the empty sum into 0, so a title with no matching occurrence yields a number instead
  // of null. Two matching complements of '10' and '5' give 15.
  Q_Ocorrencias->SQL().SetText(QStringLiteral(
      "SELECT /*PRG #4043*/ NVL(SUM(TO_NUMBER(H.COMPLEMENTO)), 0) ABATIMENTO\n"
      "  FROM TAVRO_FIN.HISTORICO_OCORRENCIA H, TAVRO_FIN.OCORRENCIA_PAGAR O\n"
      " WHERE H.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR\n"
      "   AND O.ID_OCORRENCIA_PAGAR = H.ID_OCORRENCIA_PAGAR\n"
      "   AND O.TIPO_COMPLEMENTO = 'N' AND O.CAMPO_MODIFICACAO = 'A' AND O.TIPO_MODIFICACAO = 'A'\n"
      "   AND O.ATUALIZA_TITULO = 1"));
  Q_ValidaEmpresa->SQL().SetText(QStringLiteral(
      "SELECT /*PRG #4043*/ COUNT(*) QTDE FROM TAVRO.EMPRESAS_PERMITIDAS WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA"));

  // Every open of Q_TituloPagar passes through BeforeOpen, whoever asks for it. The filters
  // therefore belong there and not in the button handlers, which only set parameters.
  Q_TituloPagar->BeforeOpen = [this](TDataSet* d) { Q_TituloPagarBeforeOpen(d); };
  Q_TituloPagar->AfterOpen = [this](TDataSet* d) { Q_TituloPagarAfterOpen(d); };
  Q_TituloPagar->AfterInsert = [this](TDataSet* d) { Q_TituloPagarAfterInsert(d); };
  Q_TituloPagar->BeforePost = [this](TDataSet* d) { Q_TituloPagarBeforePost(d); };
  Q_TituloPagar->AfterPost = [this](TDataSet* d) { Q_TituloPagarAfterPost(d); };
  Q_TituloPagar->AfterEdit = [this](TDataSet* d) { Q_TituloPagarAfterEdit(d); };
  Q_TituloPagar->BeforeDelete = [this](TDataSet* d) { Q_TituloPagarBeforeDelete(d); };
  Q_TituloPagar->AfterScroll = [this](TDataSet* d) { Q_TituloPagarAfterScroll(d); };

  // ---- tool bar
  B_Print->SetEnabled(true);
  B_Recibo = new TSpeedButton(this);
  B_Recibo->SetName(QStringLiteral("B_Recibo"));
  B_Recibo->SetParent(ToolBar1);
  B_Recibo->SetCaption(QStringLiteral("&Recibo"));
  B_Recibo->SetHint(QStringLiteral("Imprime o recibo de pagamento"));
  B_Recibo->SetShowHint(true);
  B_Recibo->SetFlat(true);
  B_Recibo->SetBounds(0, 0, 90, 26);
  ToolBar1->Arrange();

  // ---- search panel
  Panel_Pesquisa = Controle<TPanel>(this, this, "Panel_Pesquisa", 0, 0, 1100, 78);
  Panel_Pesquisa->SetAlign(alTop);
  Panel_Pesquisa->SetCaption({});
  Label_Empresa = RotuloTituloPagar(this, Panel_Pesquisa, QStringLiteral("Empresa"), 8, 6);
  Combo_Empresa = Controle<TDBLookupComboBox>(this, Panel_Pesquisa, "Combo_Empresa", 8, 22, 300, 21);
  Combo_Empresa->SetListSource(DS_Empresa);
  Combo_Empresa->SetKeyField(QStringLiteral("CODIGO_EMPRESA"));
  Combo_Empresa->SetListField(QStringLiteral("RAZAO_SOCIAL"));
  RotuloTituloPagar(this, Panel_Pesquisa, QStringLiteral("Campo"), 318, 6);
  ComboBox1 = Controle<TComboBox>(this, Panel_Pesquisa, "ComboBox1", 318, 22, 180, 21);
  ComboBox1->SetStyle(csDropDownList);
  for (const QString& c : CamposPesquisa()) ComboBox1->Items()->Add(c);
  RotuloTituloPagar(this, Panel_Pesquisa, QStringLiteral("Operador"), 506, 6);
  ComboBox2 = Controle<TComboBox>(this, Panel_Pesquisa, "ComboBox2", 506, 22, 100, 21);
  ComboBox2->SetStyle(csDropDownList);
  for (const QString& o : OperadoresTexto()) ComboBox2->Items()->Add(o);
  RotuloTituloPagar(this, Panel_Pesquisa, QStringLiteral("Pesquisa"), 614, 6);
  Word_Search = Controle<TEdit>(this, Panel_Pesquisa, "Word_Search", 614, 22, 220, 21);
  B_Pesquisa = Controle<TButton>(this, Panel_Pesquisa, "B_Pesquisa", 842, 20, 90, 25);
  B_Pesquisa->SetCaption(QStringLiteral("&Pesquisa"));
  RadioMaiuscula = Controle<TRadioButton>(this, Panel_Pesquisa, "RadioMaiuscula", 318, 52, 100, 17);
  RadioMaiuscula->SetCaption(QStringLiteral("&Maiúsculas"));
  RadioMinuscula = Controle<TRadioButton>(this, Panel_Pesquisa, "RadioMinuscula", 424, 52, 100, 17);
  RadioMinuscula->SetCaption(QStringLiteral("Mi&núsculas"));
  RadioIdentico = Controle<TRadioButton>(this, Panel_Pesquisa, "RadioIdentico", 530, 52, 90, 17);
  RadioIdentico->SetCaption(QStringLiteral("&Idêntico"));
  // Upper case is the default, so a search for "abc" looks for "ABC" until the user picks another
  // option.
  RadioMaiuscula->SetChecked(true);
  CheckBox1 = Controle<TCheckBox>(this, Panel_Pesquisa, "CheckBox1", 640, 52, 80, 17);
  CheckBox1->SetCaption(QStringLiteral("Abertos"));
  CheckBox1->SetChecked(true);
  CheckBox2 = Controle<TCheckBox>(this, Panel_Pesquisa, "CheckBox2", 724, 52, 90, 17);
  CheckBox2->SetCaption(QStringLiteral("Liquidados"));
  CheckBox3 = Controle<TCheckBox>(this, Panel_Pesquisa, "CheckBox3", 818, 52, 84, 17);
  CheckBox3->SetCaption(QStringLiteral("Vencidos"));
  CheckBox4 = Controle<TCheckBox>(this, Panel_Pesquisa, "CheckBox4", 906, 52, 80, 17);
  CheckBox4->SetCaption(QStringLiteral("PagFor"));

  // ---- grid
  DBGrid1 = Controle<TDBGrid>(this, this, "DBGrid1", 0, 0, 100, 100);
  DBGrid1->SetAlign(alClient);
  DBGrid1->SetDataSource(DS_TituloPagar);
  DBGrid1->SetReadOnly(true);
  // Rows are read as they are shown: a long list opens at its first rows.
  DBGrid1->SetGridMode(true);
  // Editing in the cells is switched off because changes go through the detail form. Multiple
  // selection is needed by the receipt button, which takes its titles from the selected rows.
  DBGrid1->SetOptions((DBGrid1->Options() & ~dgEditing) | dgMultiSelect | dgRowSelect);
  for (const Coluna& c : kColunas) {
    TColumn* col = DBGrid1->Columns()->Add();
    col->SetFieldName(QString::fromLatin1(c.campo));
    col->Title()->SetCaption(QString::fromUtf8(c.titulo));
    col->SetWidth(c.largura);
    col->SetReadOnly(true);
    if (col->FieldName() == QLatin1String("RETORNO")) col->SetAlignment(taCenter);
  }
  DBGrid1->OnGetCellColor = [this](TObject*, TColumn* c, bool sel, TCellLook& look) { CorDaCelula(c, sel, look); };
  DBGrid1->OnTitleClick = [this](TColumn* c) { OnCliqueTitulo(c); };
  // A double click goes through the edit button itself, so it follows the same approval checks as
  // a click on that button.
  DBGrid1->OnDblClick = [this](TObject*) { B_Altera->Click(); };
  DBGrid1->SetPopupMenu(PopupMenu1);
  // Qt delivers mouse events to the inner widget under the pointer, so the filter is also
  // installed on the children that exist at this moment. It is parented to the grid's widget and
  // is deleted with it.
  if (QWidget* w = DBGrid1->Widget()) {
    auto* filtro = new LarguraPagFor(DBGrid1, w);
    w->installEventFilter(filtro);
    for (QWidget* filho : w->findChildren<QWidget*>()) filho->installEventFilter(filtro);
  }
  // F9 searches from anywhere on the form.
  OnKeyDown = [this](TObject*, Word& Key, TShiftState) {
    if (Key != VK_F9) return;
    // Clearing the key marks F9 as handled, so nothing further down the line acts on it.
    Key = 0;
    B_Pesquisa->Click();
  };

  B_Pesquisa->OnClick = [this](TObject* s) { B_PesquisaClick(s); };
  B_Recibo->OnClick = [this](TObject* s) { B_ReciboClick(s); };
  Combo_Empresa->OnCloseUp = [this](TObject* s) { Combo_EmpresaCloseUp(s); };
  ComboBox1->OnChange = [this](TObject* s) { ComboBox1Change(s); };
  CheckBox2->OnClick = [this](TObject* s) { CheckBox2Click(s); };
  CheckBox4->OnClick = [this](TObject* s) { CheckBox4Click(s); };

  // Both have to be set before DoCreate, which comes last so that creation code finds every query,
  // control and handler in place.
  MainTable = Q_TituloPagar;
  Grid = DBGrid1;
  DoCreate();
}

TF_Titulo_Pagar::~TF_Titulo_Pagar() {
  // The pair dies with this browse; the globals must not outlive it.
  LiberaFormularios();
  // The data sources live in proprios_, which is destroyed right after this body, while the grid
  // and the combo were created with the form as owner. Detaching them here keeps them from holding
  // pointers to destroyed data sources.
  if (DBGrid1) DBGrid1->SetDataSource(nullptr);
  if (Combo_Empresa) Combo_Empresa->SetListSource(nullptr);
  // The global is cleared only if it still points at this form, so another instance registered
  // there is left alone.
  if (F_Titulo_Pagar == this) F_Titulo_Pagar = nullptr;
}

QString TF_Titulo_Pagar::TextoConsulta() { return Consulta(); }
QString TF_Titulo_Pagar::TextoAlteracao() { return Alteracao(); }

// ---------------------------------------------------------------- life cycle

void TF_Titulo_Pagar::FormCreate(TObject* Sender) {
  TF_EntryGrid2::FormCreate(Sender);
  // Freeing an earlier pair may fail; that is no reason to stop.
  LiberaFormularios();
  F_Titulo_Pagar_Detalhe = new TF_Titulo_Pagar_Detalhe(this);
  F_Titulo_Pagar_DataPagamento = new TF_Titulo_Pagar_DataPagamento(this);
  // The detail form works on the very query the grid shows, so an edit made there acts on the
  // current row of this list.
  MainTable = Q_TituloPagar;
  F_Titulo_Pagar_Detalhe->MainTable = Q_TituloPagar;
  // The advance balance the edit reopens for every title.
  F_Titulo_Pagar_Detalhe->Q_Total->SQL().SetText(SaldoAdiantamento());
  v_origem = QStringLiteral("O");
  // This is the text as loaded, before a search rewrites any operator. B_PesquisaClick restarts
  // from it and BeforeOpen copies clean blocks out of it, so it must be taken after the
  // constructor sets the SQL and before the first search.
  sql_titulo_pagar = Q_TituloPagar->SQL().Text();
  // Opened here for the current company. B_AlteraClick opens it again for the company of the
  // chosen title, which can be a different one.
  Q_BloqueiaAlteracaoTitulo->Close();
  Q_BloqueiaAlteracaoTitulo->ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetValue(EmpresaAtual());
  Q_BloqueiaAlteracaoTitulo->Open();
}

void TF_Titulo_Pagar::FormShow(TObject* Sender) {
  // The order matters: the company list has to be open before key 0 is chosen, and the operator
  // list has to be filled before the first search reads it. ComboBox1Change is called directly, so
  // filling it does not depend on an event being raised.
  Q_Empresa->Close();
  Q_Empresa->Open();
  Combo_Empresa->SetKeyValue(0);
  ComboBox1->SetItemIndex(0);
  ComboBox1Change(ComboBox1);
  B_PesquisaClick(B_Pesquisa);
  // The receipt button shows only when the setting reads as 1. A missing or non-numeric value
  // becomes 0 and hides it.
  B_Recibo->SetVisible(StrToIntDef(VarToStr(ValorConfiguracao(QStringLiteral("Recibo_Titulo_Pagar"))), 0) == 1);
  titulo = 0;
  v_origem = QStringLiteral("T");
  TF_EntryGrid2::FormShow(Sender);
}

void TF_Titulo_Pagar::FormDestroy(TObject* Sender) {
  TF_EntryGrid2::FormDestroy(Sender);
  LiberaFormularios();
}

// FormCreate, FormDestroy and the destructor all call this. Because both pointers end as null, and
// deleting null does nothing, repeated calls are harmless. Each form has its own try block, so the
// second is still released if the first one fails.
void TF_Titulo_Pagar::LiberaFormularios() {
  try {
    delete F_Titulo_Pagar_Detalhe;
  } catch (...) {
  }
  F_Titulo_Pagar_Detalhe = nullptr;
  try {
    delete F_Titulo_Pagar_DataPagamento;
  } catch (...) {
  }
  F_Titulo_Pagar_DataPagamento = nullptr;
}

void TF_Titulo_Pagar::FormKeyPress(TObject* Sender, char16_t& Key) { TF_EntryGrid2::FormKeyPress(Sender, Key); }

// ---------------------------------------------------------------- search

int TF_Titulo_Pagar::EmpresaEscolhida() const { return StrToIntDef(VarToStr(Combo_Empresa->KeyValue()), 0); }

// Fills what BeforeOpen reads to choose the SQL blocks, so it has to run before Open. CHAVE is set
// back to 0 because any other value makes BeforeOpen replace the status filter with a lookup of
// one title.
void TF_Titulo_Pagar::ParametrosDeEstado() {
  TQuery& q = *Q_TituloPagar;
  q.ParamByName(QStringLiteral("EMPRESA")).SetAsInteger(EmpresaEscolhida());
  q.ParamByName(QStringLiteral("USUARIO")).SetAsString(UsuarioBanco());
  q.ParamByName(QStringLiteral("CHAVE")).SetAsInteger(0);
  q.ParamByName(QStringLiteral("ABERTO")).SetAsString(SN(CheckBox1));
  q.ParamByName(QStringLiteral("LIQUIDADO")).SetAsString(SN(CheckBox2));
  q.ParamByName(QStringLiteral("VENCIDO")).SetAsString(SN(CheckBox3));
}

// Starts again from the loaded SQL text, so a sort or filter added to the statement since then is
// dropped. The query is closed first because its statement is about to be replaced.
void TF_Titulo_Pagar::B_PesquisaClick(TObject*) {
  TCursor antes = Screen->Cursor();
  Screen->SetCursor(crHourGlass);
  // The cursor is restored in a destructor, so it comes back even when Open throws, for example on
  // search text that is not a valid date.
  struct Volta {
    TCursor c;
    ~Volta() { Screen->SetCursor(c); }
  } volta{antes};
  Q_TituloPagar->Close();
  Q_TituloPagar->SQL().SetText(sql_titulo_pagar);
  ParametrosDeEstado();
  Q_TituloPagar->ParamByName(QStringLiteral("RETORNO_PAGFOR")).SetAsInteger(CheckBox4->Checked() ? 1 : 0);
  Q_TituloPagar->Open();
}

// Reopens for the newly chosen company without restoring the SQL text, so an added sort survives.
// RETORNO_PAGFOR is not set here either and is taken over by the next click on the search button.
void TF_Titulo_Pagar::Combo_EmpresaCloseUp(TObject*) {
  Q_TituloPagar->Close();
  ParametrosDeEstado();
  Q_TituloPagar->Open();
}

// The numbers are positions in the search field list: the key, the three dates and the amount,
// which are compared by value. Other fields get the text operators. The list is rebuilt on each
// change, so the operator goes back to the first one.
void TF_Titulo_Pagar::ComboBox1Change(TObject*) {
  static const std::set<int> kValores = {1, 6, 7, 8, 9};
  ComboBox2->Items()->Clear();
  for (const QString& o : kValores.count(ComboBox1->ItemIndex()) ? OperadoresValor() : OperadoresTexto())
    ComboBox2->Items()->Add(o);
  ComboBox2->SetItemIndex(0);
}

void TF_Titulo_Pagar::CheckBox2Click(TObject*) { CheckBox4->SetChecked(false); }

void TF_Titulo_Pagar::CheckBox4Click(TObject*) {
  // Unticking needs no action. This return also ends the chain when CheckBox2Click clears this box
  // from code.
  if (!CheckBox4->Checked()) return;
  CheckBox1->SetChecked(true);
  CheckBox3->SetChecked(true);
  CheckBox2->SetChecked(false);  // its click clears PagFor again when it was ticked
}

void TF_Titulo_Pagar::Q_TituloPagarBeforeOpen(TDataSet*) {
  TQuery& q = *Q_TituloPagar;
  // The switches stay in the SQL text between opens, so all blocks are turned off before the
  // wanted ones are turned on. Without this, a filter from the previous search would remain
  // active.
  AtivaCriteriosSQL(q, TodosOsBlocos(), false);
  // Trunc drops the time of day, so HOJE is midnight and due dates are compared with a whole day.
  const TDateTime hoje = Trunc(DataServidor());
  q.ParamByName(QStringLiteral("HOJE")).SetAsDateTime(hoje);
  const QString usuario = UsuarioBanco().trimmed();
  // Replaces the untrimmed name set by ParametrosDeEstado, so the list and the employee lookup
  // below use the same text.
  q.ParamByName(QStringLiteral("USUARIO")).SetAsString(usuario);

  auto func = NovaConsulta(QStringLiteral(
      "SELECT /*PRG #4043*/ VISUALIZAR_TITULO_PAGAR FROM TAVRO_RH.FUNCIONARIO WHERE USERNAME = TRIM(:USUARIO)"));
  func->ParamByName(QStringLiteral("USUARIO")).SetAsString(usuario);
  func->Open();
  // A user with no employee record is treated like one whose flag is 0: both get the CRITERIO-U
  // block. A null flag is not tested separately.
  if (func->IsEmpty() || func->Fields()[0]->AsInteger() == 0) AtivaCriteriosSQL(q, {QStringLiteral("CRITERIO-U")}, true);
  AtivaCriteriosSQL(q, {QStringLiteral("CRITERIO-U2")}, true);
  if (q.ParamByName(QStringLiteral("EMPRESA")).AsInteger() != 0) AtivaCriteriosSQL(q, {QStringLiteral("CRITERIO-E")}, true);
  if (q.ParamByName(QStringLiteral("RETORNO_PAGFOR")).AsInteger() == 1)
    AtivaCriteriosSQL(q, {QStringLiteral("CRITERIO-R")}, true);
  // A title key replaces the status blocks, so that title is found whether open, paid or overdue.
  // The test runs before the search text is applied, so a key typed after ParametrosDeEstado has
  // zeroed CHAVE is combined with the status filter instead.
  if (q.ParamByName(QStringLiteral("CHAVE")).AsFloat() != 0) {
    AtivaCriteriosSQL(q, {QStringLiteral("CRITERIO-01")}, true);
  } else {
    AtivaCriteriosSQL(q,
                      BlocosDeEstado(q.ParamByName(QStringLiteral("ABERTO")).AsString(),
                                     q.ParamByName(QStringLiteral("LIQUIDADO")).AsString(),
                                     q.ParamByName(QStringLiteral("VENCIDO")).AsString()),
                      true);
  }

  QString texto = Word_Search->Text().trimmed();
  // Without search text the filters chosen so far are complete, and neither field nor operator is
  // looked at.
  if (texto.isEmpty()) return;
  const int campo = ComboBox1->ItemIndex();
  // The block name comes from the field's position, padded to two digits: position 3 gives
  // CRITERIO-03 and position 10 gives CRITERIO-10. Reordering the search fields therefore breaks
  // the match with the SQL.
  const QString bloco = QStringLiteral("CRITERIO-%1").arg(campo, 2, 10, QLatin1Char('0'));
  AtivaCriteriosSQL(q, {bloco}, true);
  const QString operador = ComboBox2->Text();
  const bool semelhante = operador == QLatin1String("Contendo") || operador == QLatin1String("Iniciado") ||
                          operador == QLatin1String("Finalizado");
  // The block is written again from the text as loaded, so a reopen does not apply the
  // operator twice and keeps a sort or filter added since.
  const QString abre = QStringLiteral("/*") + bloco + QStringLiteral("(I)*/");
  const QString fecha = QStringLiteral("/*") + bloco + QStringLiteral("(F)*/");
  // Finds one block from a given position, returns its start and sets fim just past its closing
  // marker. For CRITERIO-03 that marker is 18 characters long, so one found at 200 gives fim 218.
  // If either marker is missing, both results are -1.
  const auto trecho = [&](const QString& s, qsizetype desde, qsizetype& fim) {
    const qsizetype i = s.indexOf(abre, desde);
    const qsizetype f = i < 0 ? -1 : s.indexOf(fecha, i);
    fim = f < 0 ? -1 : f + fecha.size();
    return f < 0 ? qsizetype(-1) : i;
  };
  QString atual = q.SQL().Text();
  qsizetype de = 0, ate = 0, naTela = 0, fimNaTela = 0;
  // A block may occur more than once in the statement, so the first one in the loaded text is
  // paired with the first in the current text, the second with the second, and so on. The loop
  // stops when either text has no further block.
  while ((de = trecho(sql_titulo_pagar, ate, ate)) >= 0) {
    if ((naTela = trecho(atual, naTela, fimNaTela)) < 0) break;
    // Each equals sign in the block is replaced, so with the operator ">" a condition "= :VALOR"
    // becomes "> :VALOR". The text operators with wildcards need LIKE, since "=" would take the
    // percent sign literally.
    const QString novo =
        sql_titulo_pagar.mid(de, ate - de).replace(QStringLiteral("="), semelhante ? QStringLiteral("LIKE") : operador);
    atual = atual.left(naTela) + novo + atual.mid(fimNaTela);
    // The next search starts after the inserted text, whose length may differ from the old one. A
    // block at 100 replaced by 54 characters continues at 154, so the new block is not found
    // again.
    naTela += novo.size();
  }
  q.SQL().SetText(atual);

  // Letter case is changed before the wildcards are added. With upper case on, "abc" becomes
  // "%ABC%" for Contendo, "ABC%" for Iniciado and "%ABC" for Finalizado. Other operators leave the
  // text without wildcards, which numbers and dates need to be converted below.
  if (RadioMaiuscula->Checked()) texto = texto.toUpper();
  else if (RadioMinuscula->Checked()) texto = texto.toLower();
  if (operador == QLatin1String("Contendo")) texto = QStringLiteral("%") + texto + QStringLiteral("%");
  else if (operador == QLatin1String("Iniciado")) texto += QStringLiteral("%");
  else if (operador == QLatin1String("Finalizado")) texto = QStringLiteral("%") + texto;

  // Indexed by the search field's position, so the order has to match the field list, the CRITERIO
  // block numbers and the positions tested below.
  static const char* const kParametros[] = {"NUMERO_TITULO", "CHAVE", "CODIGO_ESPECIE", "NUMERO_TITULO_BANCO",
                                            "FAVORECIDO", "NOME_FANTASIA", "DATA_EMISSAO", "DATA_VENCIMENTO",
                                            "DATA_BAIXA", "VALOR", "CODIGO_FORNECEDOR", "NUMERO_ORDEM_VENDA",
                                            "NUMERO_REFERENCIA_FRIGORIFICO", "NUMERO_REFERENCIA_CLIENTE"};
  TParam& p = q.ParamByName(QString::fromLatin1(kParametros[campo]));
  // Key and amount are bound as numbers and positions 6 to 8 as dates, so the database compares
  // values and not text. All the others are bound as strings.
  if (campo == 1) p.SetAsFloat(StrToFloat(texto));
  else if (campo >= 6 && campo <= 8) p.SetAsDateTime(StrToDate(texto));
  else if (campo == 9) p.SetAsFloat(StrToFloat(texto));
  else p.SetAsString(texto);
}

void TF_Titulo_Pagar::Q_TituloPagarAfterOpen(TDataSet*) {
  // Formats are set after each open and change only what is displayed. The stored amounts keep
  // their full precision.
  for (const char* c : kDuasCasas)
    if (TField* f = Q_TituloPagar->FindField(QString::fromLatin1(c))) f->SetDisplayFormat(QStringLiteral(",0.00"));
  for (const char* c : kQuatroCasas)
    if (TField* f = Q_TituloPagar->FindField(QString::fromLatin1(c))) f->SetDisplayFormat(QStringLiteral(",0.0000"));
  // The electronic-payment column shows a mark instead of the flag.
  if (TField* r = Q_TituloPagar->FindField(QStringLiteral("RETORNO")))
    r->OnGetText = [](TField* f, QString& texto, bool) {
      texto = f->AsInteger() != 0 ? QStringLiteral("\u25CF") : QStringLiteral("\u25CB");
    };
}

// Colours come from the query's current record and not from the column, so all cells of a row look
// alike. Settled titles keep the grid's default colour.
void TF_Titulo_Pagar::CorDaCelula(TColumn*, bool Selected, TCellLook& Look) {
  if (Selected && DBGrid1->Focused()) {
    Look.FontColor = clWhite;
    return;
  }
  if (!Campo(Q_TituloPagar, "DATA_BAIXA")->IsNull()) return;
  const TDateTime vencimento = Campo(Q_TituloPagar, "DATA_VENCIMENTO")->AsDateTime();
  // A title due today is still blue and turns red the next day: one due on the 10th is blue on the
  // 10th and red on the 11th.
  Look.FontColor = Trunc(vencimento) < Date() ? clRed : clBlue;
}

// ---------------------------------------------------------------- buttons

void TF_Titulo_Pagar::B_NovoClick(TObject* Sender) {
  // The base class acts first and the detail form then takes over the same query. Instalments are
  // enabled here and disabled in B_AlteraClick, so they are offered for new titles only.
  TF_EntryGrid2::B_NovoClick(Sender);
  F_Titulo_Pagar_Detalhe->AtivaOuDesativa = 1;
  F_Titulo_Pagar_Detalhe->b_parcela->SetEnabled(true);
  F_Titulo_Pagar_Detalhe->NovoRegistro(MainTable);
}

// Opens the title for editing when it has neither approval nor sign-off, or when its company's
// parameter allows changes anyway. Otherwise the detail form is shown with AtivaOuDesativa at 0
// and the query is not put into edit mode here.
void TF_Titulo_Pagar::B_AlteraClick(TObject* Sender) {
  TF_Titulo_Pagar_Detalhe* d = F_Titulo_Pagar_Detalhe;
  // Declared before the first return, so its destructor runs on every way out, including the empty
  // list and an exception. With no current title it uses key 0.
  struct Saldo {
    TF_Titulo_Pagar* f;
    ~Saldo() {
      // The advance balance follows the current title whatever happened in the detail.
      TQuery* t = F_Titulo_Pagar_Detalhe->Q_Total;
      t->Close();
      t->ParamByName(QStringLiteral("CHAVE")).SetValue(
          f->Q_TituloPagar->Active() && !f->Q_TituloPagar->IsEmpty() ? Campo(f->Q_TituloPagar, "SEQUENCIAL_TITULO_PAGAR")->Value()
                                                                       : Variant(0));
      // An exception that leaves a destructor ends the program, so a failed reopening of the
      // balance is dropped here.
      try {
        t->Open();
      } catch (...) {
      }
    }
  } saldo{this};
  if (!Q_TituloPagar->Active() || Q_TituloPagar->IsEmpty()) return;
  Q_BloqueiaAlteracaoTitulo->Close();
  Q_BloqueiaAlteracaoTitulo->ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetValue(Campo(Q_TituloPagar, "CODIGO_EMPRESA")->Value());
  Q_BloqueiaAlteracaoTitulo->Open();
  // A company without a parameter row counts as not allowed. With an approval present and the
  // parameter at 0, both conditions are false and the title is only shown.
  const bool permite = !Q_BloqueiaAlteracaoTitulo->IsEmpty() && Q_BloqueiaAlteracaoTitulo->Fields()[0]->AsInteger() != 0;
  const bool livre = Campo(Q_TituloPagar, "EXISTE_APROVACAO")->AsInteger() == 0 &&
                     Campo(Q_TituloPagar, "EXISTE_VISTO")->AsInteger() == 0;
  if (livre || permite) {
    d->AtivaOuDesativa = 1;
    TF_EntryGrid2::B_AlteraClick(Sender);
    d->b_parcela->SetEnabled(false);
    d->AlteraRegistro(MainTable);
  } else {
    d->AtivaOuDesativa = 0;
    d->ShowModal();
  }
}

void TF_Titulo_Pagar::B_ExcluiClick(TObject* Sender) {
  // The detail form is set to its active mode before the base class runs, and it gets its own call
  // for the deletion afterwards.
  F_Titulo_Pagar_Detalhe->AtivaOuDesativa = 1;
  TF_EntryGrid2::B_ExcluiClick(Sender);
  F_Titulo_Pagar_Detalhe->ExcluiRegistro(MainTable);
}

void TF_Titulo_Pagar::B_PrintClick(TObject*) {
  // The design is drawn once in the constructor and reused, so everything that depends on the
  // current search has to be set again before each print. The layout must contain ppEmpresa,
  // ppUsuario and ppImage1, which are used without a test.
  rpt::Report& r = ppRelatorio->Design();
  const TCheckBox* caixas[] = {CheckBox1, CheckBox2, CheckBox3, CheckBox4};
  // Element names count from 1 and the array from 0, so CheckBox1 controls ppCheckBox1Marca. A
  // mark absent from the layout is skipped.
  for (int i = 0; i < 4; ++i)
    if (rpt::Element* marca = r.FindElement(QStringLiteral("ppCheckBox%1Marca").arg(i + 1)))
      marca->enabled = caixas[i]->Checked();
  // Moves the company query to the row chosen in the combo, so the heading names the company that
  // was filtered, or "<Todas>" for key 0.
  if (Q_Empresa->Active()) Q_Empresa->Locate(QStringLiteral("CODIGO_EMPRESA"), Combo_Empresa->KeyValue());
  r.FindElement(QStringLiteral("ppEmpresa"))->text =
      Q_Empresa->Active() && !Q_Empresa->IsEmpty() ? Campo(Q_Empresa, "RAZAO_SOCIAL")->AsString() : QString();
  r.FindElement(QStringLiteral("ppUsuario"))->text = QStringLiteral("Usuário: ") + UsuarioBanco();
  if (!proprios_->logoLido) {
    // The logo is read once per browse; a listing without it is still a listing.
    proprios_->logoLido = true;
    try {
      if (const std::unique_ptr<QImage> logo = LogotipoEmpresa()) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        logo->save(&buffer, "PNG");
        r.FindElement(QStringLiteral("ppImage1"))->picture = png;
      }
    } catch (...) {
    }
  }
  // The report walks the rows; the grid neither follows nor loses its row.
  TQuery& q = *Q_TituloPagar;
  // A bookmark is taken only when there are rows, since a closed or empty query has no position to
  // return to.
  const bool comLinhas = q.Active() && !q.IsEmpty();
  const TBookmark atual = comLinhas ? q.Bookmark() : TBookmark();
  q.DisableControls();
  // Restores the row before the controls are enabled, so the grid redraws on the row the user
  // left. The preview is declared later and so is destroyed earlier, which means the report has
  // finished with the query by then.
  struct Volta {
    TQuery& q;
    bool comLinhas;
    TBookmark atual;
    ~Volta() {
      if (comLinhas) q.GotoBookmark(atual);
      q.EnableControls();
    }
  } volta{q, comLinhas, atual};
  ppRelatorio->DataPipeline = q.Active() ? &q : nullptr;  // a closed list prints its frame only
  auto preview = std::make_unique<TF_Preview>(nullptr);
  preview->Execute(*ppRelatorio);
}

void TF_Titulo_Pagar::B_ReciboClick(TObject*) {
  TQuery& q = *Q_TituloPagar;
  if (!q.Active() || q.IsEmpty()) return;
  TBookmarkList* sel = DBGrid1->SelectedRows();
  // The current row has to be among the selected ones because it later supplies the company, the
  // date of the last payment and the title number shown in the message.
  if (sel->Count() == 0 || !sel->CurrentRowSelected()) {
    MessageDlg(QStringLiteral("ATENÇÃO: É necessário selecionar o(s) Título(s) !"), mtInformation, mbOK);
    if (DBGrid1->CanFocus()) DBGrid1->SetFocus();
    return;
  }
  // Reading the selected keys moves the query, so the position is saved first and restored after
  // the loop. List 0 is cleared before it is filled, which keeps titles from an earlier receipt
  // out of this one.
  const TBookmark atual = q.Bookmark();
  LimpaClausulaIn(0);
  for (int i = 0; i < sel->Count(); ++i) {
    q.GotoBookmark(sel->Items(i));
    InsereClausulaIn(0, Campo(&q, "SEQUENCIAL_TITULO_PAGAR")->AsFloat());
  }
  q.GotoBookmark(atual);
  // Uses the same list number, 0, that the loop has just filled. The two have to stay equal.
  ConfereAbatimentos(QStringLiteral("SELECT CI.NUMERO FROM TAVRO.CLAUSULA_IN CI WHERE CI.CHAVE = 0"), Variant());
  TF_Titulo_Pagar_DataPagamento* d = F_Titulo_Pagar_DataPagamento;
  for (TQuery* r : {d->Q_Empresa_Report, d->Q_Firma}) {
    r->Close();
    r->ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetValue(Campo(&q, "CODIGO_EMPRESA")->Value());
    r->Open();
  }
  const QString layout = VarToStr(ValorConfiguracao(QStringLiteral("IMPRIME_RECIBO_PAGAR")));
  // Maps the configured layout to its report and tells whether a payment date must be asked for:
  // LAYOUT_B prints ppReport1 directly, while LAYOUT_C prints ppReport2 after the date dialog.
  const struct {
    const char* nome;
    TppReport* relatorio;
    bool pedeData;
  } kLayouts[] = {{"LAYOUT_B", d->ppReport1, false}, {"LAYOUT_F", d->ppRLayout_F, false},
                  {"LAYOUT_E", d->ppReport5, false}, {"LAYOUT_C", d->ppReport2, true},
                  {"LAYOUT_D", d->ppReport3, true}};
  // A setting that matches no entry, including an empty one, leaves ppReport4 with its own query
  // and skips the date and payment checks.
  TppReport* relatorio = d->ppReport4;
  bool porFornecedor = false, pedeData = false;
  for (const auto& l : kLayouts)
    if (layout == QLatin1String(l.nome)) relatorio = l.relatorio, porFornecedor = true, pedeData = l.pedeData;
  if (!porFornecedor) {
    d->Q_Recibo_layoutA->Close();
    d->Q_Recibo_layoutA->Open();
  } else {
    if (pedeData) {
      auto ultima = NovaConsulta(UltimoPagamento());
      ultima->ParamByName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).SetValue(Campo(&q, "SEQUENCIAL_TITULO_PAGAR")->Value());
      ultima->Open();
      TField* data = ultima->FieldByName(QStringLiteral("DATA"));
      if (data->IsNull()) {
        MessageDlg(QStringLiteral("Não existe Pagamento nesta data!"), mtWarning, mbOK);
        return;
      }
      // The last payment date is offered as the initial value in the dialog. Leaving the dialog by
      // anything but OK cancels the receipt.
      d->data_pagamento->SetText(FormatDateTime(QStringLiteral("dd/mm/yyyy"), data->AsDateTime()));
      if (d->ShowModal() != mrOk) return;
    }
    // This has to come before the payment query, which takes its supplier from Q_Recibo and its
    // list from v_lista_valor_liquidado.
    d->AbreRecibo(pedeData);
    TQuery& pg = *d->Q_Pagamento;
    pg.Close();
    pg.ParamByName(QStringLiteral("CODIGO_FORNECEDOR")).SetValue(Campo(d->Q_Recibo, "CODIGO_FORNECEDOR")->Value());
    pg.ParamByName(QStringLiteral("LISTA_VALOR_LIQUIDADO")).SetValue(Variant(d->v_lista_valor_liquidado));
    pg.Open();
    // The receipt needs a paid amount above zero, so 0 and negative amounts both stop here.
    if (!(Campo(&pg, "VALOR_PAGO")->AsFloat() > 0)) {
      MessageDlg(QStringLiteral("Não existe pagamento para o título ") + Campo(&q, "NUMERO_TITULO")->AsString() +
                     QStringLiteral("!"),
                 mtWarning, mbOK);
      return;
    }
  }
  relatorio->DeviceType = QStringLiteral("Screen");
  auto preview = std::make_unique<TF_Preview>(this);
  preview->Execute(*relatorio);
}
