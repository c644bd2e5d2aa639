// The payable detail's controls and datasets, its creation and destruction, and the
// payment-date dialog's company queries.
#include "module/payables/U_Titulo_Pagar_Detalhe.h"

#include "module/framework/C_BarraFerramentas.h"
#include "module/payables/U_Titulo_Pagar.h"
#include "module/payables/U_Titulo_Pagar_Detalhe_Satelites.h"
#include "module/payables/U_Titulo_Pagar_Parcelas.h"
#include "module/payables/U_Titulo_Pagar_Detalhe_p.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"

// Builds the payable title's detail form entirely in code. The constructor names the queries,
// wraps them in data sources, creates the header and the tab pages bound to those sources or to
// the browse form's title row, and connects the events before DoCreate. FormCreate then makes the
// companion forms and fills the origin choices; FormDestroy frees the companions. The companions
// sit in global variables, so one set exists at a time. LetraOrigem and ItemOrigem rely on the
// list and the letters that FormCreate fills in step.
TF_Titulo_Pagar_Detalhe* F_Titulo_Pagar_Detalhe = nullptr;

namespace {

using namespace tpdetalhe;

// One choice of the origin group: the letter stored in the ORIGEM field, the caption shown for it,
// and whether it appears only when the academic module is in use.
struct Origem {
  const char* letra;
  const char* caption;
  bool academico;
};
// The order here is the order on screen, and it decides the item numbers. Without the academic
// entry "Conversão" is item 5, with it item 6, so code should look items up through ItemOrigem or
// LetraOrigem and not by a fixed number.
const Origem kOrigens[] = {{"M", "Notas de Entradas", false}, {"T", "Contratos", false}, {"A", "Adiantamento", false},
                           {"D", "Outras Despesas", false},   {"P", "Previsões", false}, {"C", "Acadêmico", true},
                           {"O", "Conversão", false},         {"L", "Folha Pagamento", false}};

// Creates a control with separate owner and parent: the owner frees it, the parent shows it and
// gives the origin for its coordinates. Names go through Latin-1, so they must stay plain ASCII.
// An empty name is allowed and is used for texts that no code looks up.
template <class T>
T* Cria(TComponent* dono, TWinControl* pai, const char* nome, int left, int top, int width, int height) {
  auto* c = new T(dono);
  c->SetName(QString::fromLatin1(nome));
  c->SetParent(pai);
  c->SetBounds(left, top, width, height);
  return c;
}

// Makes a label without a name; those kept in members get theirs near the end of the constructor.
// The 100 by 14 size is only a start, since autosize is turned on after the caption is set.
TLabel* Rotulo(TComponent* dono, TWinControl* pai, const QString& texto, int left, int top) {
  auto* l = new TLabel(dono);
  l->SetParent(pai);
  l->SetCaption(texto);
  l->SetBounds(left, top, 100, 14);
  l->SetAutoSize(true);
  return l;
}

// Binds a control to a field and returns the same control with its own type, so the call can wrap
// Cria and be assigned to a member. The source may be null: the title source is null when no
// browse form exists.
template <class T>
T* Ligado(T* c, TDataSource* ds, const char* campo) {
  c->SetDataSource(ds);
  c->SetDataField(QString::fromLatin1(campo));
  return c;
}

// Column description for Colunas. The title is UTF-8 because it can hold accents, while the field
// name is ASCII.
struct Coluna {
  const char* campo;
  const char* titulo;
  int largura;
};

// Appends columns in list order and clears nothing first, so calling it twice on one grid would
// double the columns.
void Colunas(TDBGrid* grade, std::initializer_list<Coluna> colunas) {
  for (const Coluna& c : colunas) {
    TColumn* coluna = grade->Columns()->Add();
    coluna->SetFieldName(QString::fromLatin1(c.campo));
    coluna->Title()->SetCaption(QString::fromUtf8(c.titulo));
    coluna->SetWidth(c.largura);
  }
}

// The caller must keep the returned pointer for as long as controls use the source, because they
// receive only the raw address. The constructor stores each one in Proprios. The dataset itself is
// not owned by the source.
std::unique_ptr<TDataSource> Fonte(TDataSet* d) {
  auto ds = std::make_unique<TDataSource>();
  ds->SetDataSet(d);
  return ds;
}

}  // namespace

// The order of the sections matters. Grids take the addresses of the data sources, so datasets
// come first; the event wiring dereferences the controls, so it comes after all pages; DoCreate
// closes the sequence.
TF_Titulo_Pagar_Detalhe::TF_Titulo_Pagar_Detalhe(TComponent* AOwner)
    : TF_DetailGrid2(AOwner), proprios_(std::make_unique<Proprios>()) {
  SetName(QStringLiteral("F_Titulo_Pagar_Detalhe"));
  SetCaption(QStringLiteral("Título a Pagar"));
  SetBounds(0, 0, 1000, 660);
  Proprios& p = *proprios_;
  // The title row belongs to the browse form, not to this one. The owner is tried first, then the
  // global browse form; if neither exists, ds is null and the title controls are created without a
  // source.
  TF_Titulo_Pagar* browse = dynamic_cast<TF_Titulo_Pagar*>(AOwner);
  TDataSource* ds = browse ? browse->DS_TituloPagar : (F_Titulo_Pagar ? F_Titulo_Pagar->DS_TituloPagar : nullptr);

  // ---------------------------------------------------------------- datasets
  const auto nomeia = [](TQuery& q, const char* nome, const QString& sql) {
    // Names a query, points it at the shared database alias and returns its address, so that the
    // public member and the object in Proprios are set up in one statement.
    q.SetName(QString::fromLatin1(nome));
    q.SetDatabaseName(QStringLiteral("Data_Base"));
    q.SQL().SetText(sql);
    return &q;
  };
  // Queries given {} start with empty SQL and cannot be opened until a statement is set. The
  // others get their full text here from the functions of tpdetalhe.
  Q_Custo_Titulo_Pagar = nomeia(p.Q_Custo_Titulo_Pagar, "Q_Custo_Titulo_Pagar", {});
  // With cached updates, edits to the cost rows stay in memory until they are applied, so they can
  // still be dropped along with the title. The payment modalities below work the same way.
  Q_Custo_Titulo_Pagar->SetCachedUpdates(true);
  Upd_Custo_Titulo_Pagar = &p.Upd_Custo_Titulo_Pagar;
  Q_Total_Custo = nomeia(p.Q_Total_Custo, "Q_Total_Custo", {});
  Q_Titulo_Modalidade = nomeia(p.Q_Titulo_Modalidade, "Q_Titulo_Modalidade", {});
  Q_Titulo_Modalidade->SetCachedUpdates(true);
  Upd_Titulo_Modalidade = &p.Upd_Titulo_Modalidade;
  Q_Total_Modalidade = nomeia(p.Q_Total_Modalidade, "Q_Total_Modalidade", {});
  Q_HistoricoOcorrencia = nomeia(p.Q_HistoricoOcorrencia, "Q_HistoricoOcorrencia", {});
  Q_TituloPagarAnexos = nomeia(p.Q_TituloPagarAnexos, "Q_TituloPagarAnexos", {});
  Q_NotaEntrada = nomeia(p.Q_NotaEntrada, "Q_NotaEntrada", {});
  // The advance balance of the title's supplier; its own screen brings the sums.
  Q_Total = nomeia(p.Q_Total, "Q_Total", QStringLiteral("SELECT /*PRG #4043*/ :CHAVE CHAVE FROM DUAL"));
  Q_TipoBaixa = nomeia(p.Q_TipoBaixa, "Q_TipoBaixa", {});
  Q_TitulosAdiantamento = nomeia(p.Q_TitulosAdiantamento, "Q_TitulosAdiantamento", {});
  Q_Conversao = nomeia(p.Q_Conversao, "Q_Conversao", Conversao());
  Q_ConversaoOrigem = nomeia(p.Q_ConversaoOrigem, "Q_ConversaoOrigem", ConversaoOrigem());
  Q_ConversaoDestino = nomeia(p.Q_ConversaoDestino, "Q_ConversaoDestino", ConversaoDestino());
  Q_Cotacao = nomeia(p.Q_Cotacao, "Q_Cotacao", {});
  Q_Aux = nomeia(p.Q_Aux, "Q_Aux", Aux());
  Q_Baixa = nomeia(p.Q_Baixa, "Q_Baixa", Baixa());
  // Runs at each opening of the payment history, since the fields can be reached only once the
  // query is open. Campo may return null for a column the statement lacks, which is then skipped.
  // DBText11 is created further down, so Q_Baixa must not be opened before the history page has
  // been built.
  Q_Baixa->AfterOpen = [this](TDataSet* d) {
    for (const char* n : {"ACRESCIMOS", "DESCONTOS", "VALOR_LIQUIDO", "VALOR_BRUTO", "DESCONTO_DIARIO", "VALOR_ABERTO",
                          "VALOR_COTACAO"})
      if (TField* f = Campo(d, n)) f->SetDisplayFormat(QStringLiteral("##,###,##0.00"));
    if (TField* f = Campo(d, "VALOR_LIQUIDADO")) f->SetDisplayFormat(QStringLiteral("##,###,##0.00"));
    // "Em Aberto": the history's open amount, or the title's updated value without payments.
    if (d->IsEmpty()) Ligado(DBText11, F_Titulo_Pagar ? F_Titulo_Pagar->DS_TituloPagar : nullptr, "VALOR_ATUALIZADO");
    else Ligado(DBText11, proprios_->DS_Baixa.get(), "VALOR_ABERTO");
  };
  // Keeps the statement as first loaded, so the full original text remains at hand even if the
  // query's SQL is changed later.
  sql_baixa = Q_Baixa->SQL().Text();
  Q_ConfigTavro = nomeia(p.Q_ConfigTavro, "Q_ConfigTavro", ConfigTavro());
  Q_Resumo = nomeia(p.Q_Resumo, "Q_Resumo", Resumo());
  Q_Resumo->AfterOpen = [](TDataSet* d) {
    // Formats each column without looking at its name, so a text column added to this query would
    // get the money format as well.
    for (int i = 0; i < d->FieldCount(); ++i) d->Fields()[i]->SetDisplayFormat(QStringLiteral("##,###,##0.00"));
  };
  Q_ValorAtualizado = nomeia(p.Q_ValorAtualizado, "Q_ValorAtualizado", ValorAtualizado());
  Q_HistoricoCancelamentoPagFor =
      nomeia(p.Q_HistoricoCancelamentoPagFor, "Q_HistoricoCancelamentoPagFor", HistoricoCancelamentoPagFor());
  Q_HistoricoCancelamento = nomeia(p.Q_HistoricoCancelamento, "Q_HistoricoCancelamento", HistoricoCancelamento());
  Q_HistoricoAprovacao = nomeia(p.Q_HistoricoAprovacao, "Q_HistoricoAprovacao", HistoricoAprovacao());
  Q_Parametros = nomeia(p.Q_Parametros, "Q_Parametros", Parametros());
  // Amounts in the grids read as money.
  for (TQuery* q : {Q_NotaEntrada, Q_ConversaoOrigem, Q_ConversaoDestino, Q_HistoricoCancelamento})
    q->AfterOpen = [](TDataSet* d) {
      // Chooses columns by name: VALOR and VALOR_TOTAL are formatted, DATA_VENCIMENTO is not. The
      // format shows 1234.5 as 1,234.50, with the separators of the locale. A new amount column is
      // covered only if its name begins with VALOR.
      for (int i = 0; i < d->FieldCount(); ++i)
        if (d->Fields()[i]->FieldName().startsWith(QLatin1String("VALOR"), Qt::CaseInsensitive))
          d->Fields()[i]->SetDisplayFormat(QStringLiteral("##,###,##0.00"));
    };
  // Proprios owns these sources. They must exist before the grids and texts below, which take
  // their raw addresses with get().
  p.DS_Custo = Fonte(Q_Custo_Titulo_Pagar);
  p.DS_Titulo_Modalidade = Fonte(Q_Titulo_Modalidade);
  // A plain copy of the address for use outside Proprios; it must not be deleted through this
  // member.
  DS_Titulo_Modalidade = p.DS_Titulo_Modalidade.get();
  p.DS_Baixa = Fonte(Q_Baixa);
  p.DS_NotaEntrada = Fonte(Q_NotaEntrada);
  p.DS_TipoBaixa = Fonte(Q_TipoBaixa);
  p.DS_TitulosAdiantamento = Fonte(Q_TitulosAdiantamento);
  p.DS_ConversaoOrigem = Fonte(Q_ConversaoOrigem);
  p.DS_ConversaoDestino = Fonte(Q_ConversaoDestino);
  p.DS_HistoricoOcorrencia = Fonte(Q_HistoricoOcorrencia);
  p.DS_Anexos = Fonte(Q_TituloPagarAnexos);
  p.DS_HistoricoCancelamentoPagFor = Fonte(Q_HistoricoCancelamentoPagFor);
  p.DS_HistoricoCancelamento = Fonte(Q_HistoricoCancelamento);
  p.DS_HistoricoAprovacao = Fonte(Q_HistoricoAprovacao);
  p.DS_Resumo = Fonte(Q_Resumo);
  p.DS_Total = Fonte(Q_Total);

  // ---------------------------------------------------------------- tool bar
  ToolButton1 = new TToolButton(this);
  ToolButton1->SetName(QStringLiteral("ToolButton1"));
  // The divider is added before b_parcela so that it separates the new button from those already
  // on the bar.
  ToolButton1->SetStyle(tbsDivider);
  ToolButton1->SetParent(ToolBar1);
  b_parcela = barra::Botao(this, ToolBar1, "b_parcela", QStringLiteral("G&erar Parcelas"),
                           QStringLiteral("Gera as parcelas do Título"), false);
  // Lays the bar out again now that the two extra buttons are on it.
  ToolBar1->Arrange();

  // ---------------------------------------------------------------- header
  Panel1 = Cria<TPanel>(this, this, "Panel1", 0, 37, 1000, 140);
  // Aligned to the top, so the panel's height of 140 is what counts. With the 37 above it, the
  // pages start at 177, the top given to PageControl1.
  Panel1->SetAlign(alTop);
  // The header has three rows 42 apart: labels at 4, 46 and 88, edits 16 lower, and plain texts 19
  // lower so that they line up with the typed text. Search buttons stand 2 to the right of their
  // edit, for example 84 + 50 + 2 = 136. Keep these steps when adding a field.
  Rotulo(this, Panel1, QStringLiteral("Chave"), 8, 4);
  DBText1 = Ligado(Cria<TDBText>(this, Panel1, "DBText1", 8, 23, 70, 17), ds, "SEQUENCIAL_TITULO_PAGAR");
  Rotulo(this, Panel1, QStringLiteral("Empresa"), 84, 4);
  DBEdit20 = Ligado(Cria<TDBEdit>(this, Panel1, "DBEdit20", 84, 20, 50, 21), ds, "CODIGO_EMPRESA");
  b_Empresa = Cria<TSpeedButton>(this, Panel1, "b_Empresa", 136, 20, 23, 21);
  DBTextEmpresa = Ligado(Cria<TDBText>(this, Panel1, "DBTextEmpresa", 162, 23, 220, 17), ds, "RAZAO_SOCIAL_EMPRESA");
  Rotulo(this, Panel1, QStringLiteral("Local"), 390, 4);
  DBEdit13 = Ligado(Cria<TDBEdit>(this, Panel1, "DBEdit13", 390, 20, 50, 21), ds, "CODIGO_EMPRESA_LOCAL");
  B_Local = Cria<TSpeedButton>(this, Panel1, "B_Local", 442, 20, 23, 21);
  DBTextLocal = Ligado(Cria<TDBText>(this, Panel1, "DBTextLocal", 468, 23, 220, 17), ds, "RAZAO_SOCIAL_LOCAL");
  Rotulo(this, Panel1, QStringLiteral("Espécie"), 8, 46);
  DBEdit15 = Ligado(Cria<TDBEdit>(this, Panel1, "DBEdit15", 8, 62, 50, 21), ds, "CODIGO_ESPECIE");
  B_Especie = Cria<TSpeedButton>(this, Panel1, "B_Especie", 60, 62, 23, 21);
  DBTextEspecie = Ligado(Cria<TDBText>(this, Panel1, "DBTextEspecie", 86, 65, 150, 17), ds, "DESCRICAO_ESPECIE_TITULO");
  Rotulo(this, Panel1, QStringLiteral("Número"), 244, 46);
  DBEdit1 = Ligado(Cria<TDBEdit>(this, Panel1, "DBEdit1", 244, 62, 140, 21), ds, "NUMERO_TITULO");
  Rotulo(this, Panel1, QStringLiteral("Fornecedor"), 392, 46);
  DBEdit2 = Ligado(Cria<TDBEdit>(this, Panel1, "DBEdit2", 392, 62, 70, 21), ds, "CODIGO_FORNECEDOR");
  b_Fornecedor = Cria<TSpeedButton>(this, Panel1, "b_Fornecedor", 464, 62, 23, 21);
  DBTextFornecedor =
      Ligado(Cria<TDBText>(this, Panel1, "DBTextFornecedor", 490, 65, 200, 17), ds, "RAZAO_SOCIAL_FORNECEDOR");
  Rotulo(this, Panel1, QStringLiteral("CNPJ"), 8, 88);
  DBTextCNPJ = Ligado(Cria<TDBText>(this, Panel1, "DBTextCNPJ", 8, 107, 140, 17), ds, "CGC_FORNECEDOR");
  Label40 = Rotulo(this, Panel1, QStringLiteral("Contrato"), 160, 88);
  DBEdit18 = Ligado(Cria<TDBEdit>(this, Panel1, "DBEdit18", 160, 104, 70, 21), ds, "ID_CONTRATO");
  B_Contrato = Cria<TSpeedButton>(this, Panel1, "B_Contrato", 232, 104, 23, 21);
  lblDocumento = Rotulo(this, Panel1, QStringLiteral("Documento"), 290, 88);
  dbdtDocumento = Ligado(Cria<TDBEdit>(this, Panel1, "dbdtDocumento", 290, 104, 80, 21), ds, "DOCUMENTO");
  b_Matricula = Cria<TSpeedButton>(this, Panel1, "b_Matricula", 372, 104, 23, 21);
  // Contract and document controls share the third row and start hidden. The list type is written
  // out because the elements are of different classes and the compiler could not deduce a common
  // one.
  for (TControl* c : std::initializer_list<TControl*>{Label40, DBEdit18, B_Contrato, lblDocumento, dbdtDocumento, b_Matricula})
    c->SetVisible(false);
  Label45 = Rotulo(this, Panel1, QStringLiteral("Cotação Dia"), 420, 88);
  DBText28 = Ligado(Cria<TDBText>(this, Panel1, "DBText28", 420, 107, 200, 17), ds, "COTACAO_DIA");
  Label32 = Rotulo(this, Panel1, QStringLiteral("Notas de entrada na aba \"Nota Entrada\""), 420, 124);
  // Bound to ORIGEM, but created without items: FormCreate adds them, because one of them depends
  // on the configuration.
  RG_Origem = Ligado(Cria<TDBRadioGroup>(this, Panel1, "RG_Origem", 700, 2, 292, 134), ds, "ORIGEM");
  RG_Origem->SetCaption(QStringLiteral("Origem"));
  RG_Origem->SetColumns(2);

  // ---------------------------------------------------------------- pages
  PageControl1 = Cria<TPageControl>(this, this, "PageControl1", 0, 177, 1000, 480);
  // Takes all the room left under the tool bar and header, so the size given above is only a
  // starting value.
  PageControl1->SetAlign(alClient);
  // Adds a page to PageControl1, which must already exist. Tabs appear in the order of these
  // calls, so moving a line moves the tab.
  const auto aba = [this](const char* nome, const char* titulo) {
    auto* t = new TTabSheet(this);
    t->SetName(QString::fromLatin1(nome));
    t->SetPageControl(PageControl1);
    t->SetCaption(QString::fromUtf8(titulo));
    return t;
  };
  TabSheet1 = aba("TabSheet1", "Documento");
  TabSheet2 = aba("TabSheet2", "Distribuição Financeira");
  tbFavorecido = aba("tbFavorecido", "Favorecido");
  TabSheet4 = aba("TabSheet4", "Modalidade Pagamento");
  TabSheet3 = aba("TabSheet3", "Histórico Pagamento");
  TabSheet5 = aba("TabSheet5", "Ocorrências");
  tabAnexos = aba("tabAnexos", "Anexos");
  TabSheet6 = aba("TabSheet6", "Nota Entrada");
  TabSheet7 = aba("TabSheet7", "Histórico Cancelamento PagFor");
  tbs_Conversao = aba("tbs_Conversao", "Conversão");
  tabTitulosAdiantamento = aba("tabTitulosAdiantamento", "Títulos de Adiantamento");
  tbHistoricoCancelamentoBaixa = aba("tbHistoricoCancelamentoBaixa", "Hist. Cancelamento Baixa");
  tbsHistoricoAprovacao = aba("tbsHistoricoAprovacao", "Histórico Aprovação");

  // Documento
  TTabSheet* d = TabSheet1;
  Label6 = Rotulo(this, d, QStringLiteral("Emissão"), 8, 4);
  DBDateEdit1 = Ligado(Cria<TDBDateEdit>(this, d, "DBDateEdit1", 8, 20, 96, 21), ds, "DATA_EMISSAO");
  // The issue date is shown but cannot be edited while the control stays disabled.
  DBDateEdit1->SetEnabled(false);
  Rotulo(this, d, QStringLiteral("Vencimento Original"), 110, 4);
  DBDateEdit2 = Ligado(Cria<TDBDateEdit>(this, d, "DBDateEdit2", 110, 20, 124, 21), ds, "DATA_VENCIMENTO_ORIGINAL");
  Rotulo(this, d, QStringLiteral("Vencimento"), 240, 4);
  DBDateEdit3 = Ligado(Cria<TDBDateEdit>(this, d, "DBDateEdit3", 240, 20, 96, 21), ds, "DATA_VENCIMENTO");
  Rotulo(this, d, QStringLiteral("Valor"), 342, 4);
  DBEdit7 = Ligado(Cria<TDBEdit>(this, d, "DBEdit7", 342, 20, 100, 21), ds, "VALOR");
  Rotulo(this, d, QStringLiteral("Número Banco"), 448, 4);
  DBEdit11 = Ligado(Cria<TDBEdit>(this, d, "DBEdit11", 448, 20, 128, 21), ds, "NUMERO_TITULO_BANCO");
  Rotulo(this, d, QStringLiteral("Moeda"), 8, 46);
  DBEdit4 = Ligado(Cria<TDBEdit>(this, d, "DBEdit4", 8, 62, 50, 21), ds, "CODIGO_INDICE");
  b_indice = Cria<TSpeedButton>(this, d, "b_indice", 60, 62, 23, 21);
  DBTextIndice = Ligado(Cria<TDBText>(this, d, "DBTextIndice", 86, 65, 130, 17), ds, "DESCRICAO_INDICE");
  Rotulo(this, d, QStringLiteral("Banco Portador"), 226, 46);
  DBEdit10 = Ligado(Cria<TDBEdit>(this, d, "DBEdit10", 226, 62, 50, 21), ds, "CODIGO_BANCO");
  b_Banco = Cria<TSpeedButton>(this, d, "b_Banco", 278, 62, 23, 21);
  DBTextBanco = Ligado(Cria<TDBText>(this, d, "DBTextBanco", 304, 65, 270, 17), ds, "NOME_BANCO");
  Rotulo(this, d, QStringLiteral("Multa"), 8, 88);
  DBEdit8 = Ligado(Cria<TDBEdit>(this, d, "DBEdit8", 8, 104, 80, 21), ds, "MULTA");
  Rotulo(this, d, QStringLiteral("% Multa"), 94, 88);
  dbMultaPerc = Ligado(Cria<TDBEdit>(this, d, "dbMultaPerc", 94, 104, 60, 21), ds, "JUROS_MULTA");
  Rotulo(this, d, QStringLiteral("Mora Diária"), 160, 88);
  DBEdit9 = Ligado(Cria<TDBEdit>(this, d, "DBEdit9", 160, 104, 80, 21), ds, "MORA_DIARIA");
  Rotulo(this, d, QStringLiteral("% Mora"), 246, 88);
  dbMoraPerc = Ligado(Cria<TDBEdit>(this, d, "dbMoraPerc", 246, 104, 60, 21), ds, "JUROS_MORA");
  Rotulo(this, d, QStringLiteral("Valor Juros"), 312, 88);
  DBEdit12 = Ligado(Cria<TDBEdit>(this, d, "DBEdit12", 312, 104, 80, 21), ds, "VALOR_JUROS");
  Rotulo(this, d, QStringLiteral("Despesas"), 398, 88);
  DBEdit14 = Ligado(Cria<TDBEdit>(this, d, "DBEdit14", 398, 104, 80, 21), ds, "DESPESAS");
  Rotulo(this, d, QStringLiteral("Taxa Boleto"), 484, 88);
  dbEdtTaxaBoleto = Ligado(Cria<TDBEdit>(this, d, "dbEdtTaxaBoleto", 484, 104, 90, 21), ds, "TAXA_BOLETO");
  Rotulo(this, d, QStringLiteral("Desconto"), 8, 130);
  AdrockDBCalcEdit4 = Ligado(Cria<TDBEdit>(this, d, "AdrockDBCalcEdit4", 8, 146, 80, 21), ds, "DESCONTO");
  Rotulo(this, d, QStringLiteral("Tipo"), 94, 130);
  DBComboBox1 = Ligado(Cria<TDBComboBox>(this, d, "DBComboBox1", 94, 146, 50, 21), ds, "DESC_TIPO_DESCONTO");
  // The combo box writes the chosen text itself to DESC_TIPO_DESCONTO, so "%" and "$" are stored
  // values and not just captions. Changing one here changes the data.
  DBComboBox1->Items()->Add(QStringLiteral("%"));
  DBComboBox1->Items()->Add(QStringLiteral("$"));
  Rotulo(this, d, QStringLiteral("Até"), 150, 130);
  DBDateEdit4 = Ligado(Cria<TDBDateEdit>(this, d, "DBDateEdit4", 150, 146, 96, 21), ds, "DATA_DESCONTO");
  Rotulo(this, d, QStringLiteral("Desconto Diário"), 252, 130);
  DBEdit16 = Ligado(Cria<TDBEdit>(this, d, "DBEdit16", 252, 146, 90, 21), ds, "DESCONTO_DIARIO");
  Rotulo(this, d, QStringLiteral("Valor Atualizado"), 8, 172);
  DBTextAtualizado = Ligado(Cria<TDBText>(this, d, "DBTextAtualizado", 8, 190, 110, 17), ds, "VALOR_ATUALIZADO");
  Rotulo(this, d, QStringLiteral("Valor Líquido"), 124, 172);
  DBTextLiquido = Ligado(Cria<TDBText>(this, d, "DBTextLiquido", 124, 190, 110, 17), ds, "VALOR_LIQUIDO");
  Rotulo(this, d, QStringLiteral("Abatimento"), 240, 172);
  DBTextAbatimento = Ligado(Cria<TDBText>(this, d, "DBTextAbatimento", 240, 190, 100, 17), ds, "ABATIMENTO");
  Rotulo(this, d, QStringLiteral("Cotação"), 346, 172);
  DBText32 = Ligado(Cria<TDBText>(this, d, "DBText32", 346, 190, 228, 17), ds, "COTACAO_DIA");

  gbUsuarios = Cria<TGroupBox>(this, d, "gbUsuarios", 590, 4, 390, 130);
  gbUsuarios->SetCaption(QStringLiteral("Usuários"));
  const struct {
    const char* rotulo;
    const char* usuario;
    const char* data;
  } kUsuarios[] = {{"Criação", "USUARIO_CRIACAO", "DATA_CRIACAO"},
                   {"Visto", "USUARIO_VISTO", "DATA_VISTO"},
                   {"Aprovação", "USUARIO_APROVACAO", "DATA_APROVACAO"},
                   {"Redirecionamento", "USUARIO_REDIRECIONAMENTO", "DATA_REDIRECIONAMENTO"}};
  int y = 20;
  // Rows are 26 apart, at 20, 46, 72 and 98; the last ends at 115, inside the group's height of
  // 130. A fifth row would start at 124 and need a taller group. The texts get an empty name, as
  // each pass creates two more and no member keeps them.
  for (const auto& u : kUsuarios) {
    Rotulo(this, gbUsuarios, QString::fromUtf8(u.rotulo), 8, y);
    Ligado(Cria<TDBText>(this, gbUsuarios, "", 120, y, 110, 17), ds, u.usuario);
    Ligado(Cria<TDBText>(this, gbUsuarios, "", 236, y, 146, 17), ds, u.data);
    y += 26;
  }
  pnlFechamentoCambio = Cria<TPanel>(this, d, "pnlFechamentoCambio", 590, 140, 390, 66);
  Rotulo(this, pnlFechamentoCambio, QStringLiteral("Fechamento Câmbio"), 8, 4);
  Rotulo(this, pnlFechamentoCambio, QStringLiteral("Data"), 8, 22);
  DBDateFechamentoCambio = Ligado(Cria<TDBDateEdit>(this, pnlFechamentoCambio, "DBDateFechamentoCambio", 8, 38, 96, 21),
                                  ds, "DATA_FECHAMENTO_CAMBIO");
  Rotulo(this, pnlFechamentoCambio, QStringLiteral("Valor"), 112, 22);
  DBEditFechamentoCambio = Ligado(Cria<TDBEdit>(this, pnlFechamentoCambio, "DBEditFechamentoCambio", 112, 38, 100, 21),
                                  ds, "VALOR_FECHAMENTO_CAMBIO");
  pgcObservacao = Cria<TPageControl>(this, d, "pgcObservacao", 8, 216, 570, 180);
  // These two pages are made by hand because aba attaches its pages to PageControl1, while they
  // belong to the inner page control.
  auto* obs1 = new TTabSheet(this);
  obs1->SetName(QStringLiteral("tsObservacao"));
  obs1->SetPageControl(pgcObservacao);
  obs1->SetCaption(QStringLiteral("Observação"));
  auto* obs2 = new TTabSheet(this);
  obs2->SetName(QStringLiteral("tsObservacaoPagEletronico"));
  obs2->SetPageControl(pgcObservacao);
  obs2->SetCaption(QStringLiteral("Observação Pagamento Eletrônico"));
  edmObservacao = Ligado(Cria<TDBMemo>(this, obs1, "edmObservacao", 0, 0, 560, 150), ds, "OBSERVACAO");
  edmObservacao->SetAlign(alClient);
  // Typing stops at 1024 characters here, but at 40 in the electronic payment note below.
  edmObservacao->SetMaxLength(1024);
  edmObservacaoPagEletronico =
      Ligado(Cria<TDBMemo>(this, obs2, "edmObservacaoPagEletronico", 0, 0, 560, 150), ds, "OBSERVACAO_PAGFOR");
  edmObservacaoPagEletronico->SetAlign(alClient);
  edmObservacaoPagEletronico->SetMaxLength(40);
  pnlOrdemVenda = Cria<TPanel>(this, d, "pnlOrdemVenda", 590, 216, 390, 50);
  Rotulo(this, pnlOrdemVenda, QStringLiteral("Ordem de Venda"), 8, 4);
  edtOrdemExp = Ligado(Cria<TDBEdit>(this, pnlOrdemVenda, "edtOrdemExp", 8, 22, 80, 21), ds, "ID_ORDEM_VENDA");
  lbl_ordem_venda = Cria<TLabel>(this, pnlOrdemVenda, "lbl_ordem_venda", 96, 25, 286, 16);
  // Blank until a sales order description is set; the whole panel also starts hidden.
  lbl_ordem_venda->SetCaption({});
  pnlOrdemVenda->SetVisible(false);

  // A button strip on top of a page, the grid below.
  const auto botoes = [this](TTabSheet* t, const char* nome) {
    // Aligned to the top, so the strip keeps its height of 30 and the grid created after it fills
    // the rest of the page.
    auto* faixa = Cria<TPanel>(this, t, nome, 0, 0, 990, 30);
    faixa->SetAlign(alTop);
    return faixa;
  };
  // Buttons are 90 wide and placed by the caller in steps of 94, at 4, 98 and 192, which leaves a
  // gap of 4. Captions are UTF-8, and the & marks the access key.
  const auto botao = [this](TWinControl* pai, const char* nome, const char* caption, int left) {
    auto* b = Cria<TSpeedButton>(this, pai, nome, left, 3, 90, 24);
    b->SetCaption(QString::fromUtf8(caption));
    return b;
  };
  // Creates a grid that fills whatever the aligned strips and panels leave free in its parent. It
  // is read-only, so rows are changed through the buttons and dialogs and not by typing in a cell.
  const auto grade = [this](TWinControl* pai, const char* nome, TDataSource* fonte) {
    auto* g = Cria<TDBGrid>(this, pai, nome, 0, 30, 990, 380);
    g->SetAlign(alClient);
    g->SetDataSource(fonte);
    g->SetReadOnly(true);
    return g;
  };

  // Distribuição Financeira
  TPanel* faixa = botoes(TabSheet2, "pnlCusto");
  b_adiciona = botao(faixa, "b_adiciona", "A&diciona", 4);
  b_modifica = botao(faixa, "b_modifica", "M&odifica", 98);
  b_exclui = botao(faixa, "b_exclui", "E&xclui", 192);
  Panel12 = Cria<TPanel>(this, faixa, "Panel12", 300, 1, 380, 28);
  Rotulo(this, Panel12, QStringLiteral("Tabela"), 4, 7);
  Edit2 = Cria<TEdit>(this, Panel12, "Edit2", 50, 3, 80, 21);
  SpeedButton4 = Cria<TSpeedButton>(this, Panel12, "SpeedButton4", 132, 3, 23, 21);
  SpeedButton5 = Cria<TSpeedButton>(this, Panel12, "SpeedButton5", 158, 3, 90, 21);
  SpeedButton5->SetCaption(QStringLiteral("Aplicar"));
  lblTabela = Cria<TLabel>(this, Panel12, "lblTabela", 252, 7, 124, 14);
  // Cleared so that the label shows nothing until a table is chosen.
  lblTabela->SetCaption({});
  DBGrid2 = grade(TabSheet2, "DBGrid2", p.DS_Custo.get());
  Colunas(DBGrid2, {{"VALOR", "Valor", 100}, {"DESCRICAO_OBJETO_CUSTO", "Objeto Custo", 300}, {"DESCRICAO_EMPENHO", "Empenho", 300}});
  DBGrid2->SetPopupMenu(PopupMenu2);
  auto* totais = Cria<TPanel>(this, TabSheet2, "pnlTotaisCusto", 0, 400, 990, 28);
  // Aligned to the bottom, so the totals stay visible while the grid above takes the remaining
  // height.
  totais->SetAlign(alBottom);
  Rotulo(this, totais, QStringLiteral("Valor Título"), 8, 7);
  Ligado(Cria<TDBText>(this, totais, "DBTextValorTitulo", 90, 7, 100, 17), ds, "VALOR");
  Rotulo(this, totais, QStringLiteral("Distribuído"), 220, 7);
  // Only the title's amount is bound to a field here; the distributed and remaining amounts are
  // created without a source.
  DBTextDistribuido = Cria<TDBText>(this, totais, "DBTextDistribuido", 300, 7, 100, 17);
  Rotulo(this, totais, QStringLiteral("A Distribuir"), 420, 7);
  DBTextADistribuir = Cria<TDBText>(this, totais, "DBTextADistribuir", 500, 7, 100, 17);

  // Favorecido
  TTabSheet* fav = tbFavorecido;
  Rotulo(this, fav, QStringLiteral("Favorecido"), 8, 8);
  edtFavorecido = Ligado(Cria<TDBEdit>(this, fav, "edtFavorecido", 8, 24, 80, 21), ds, "CODIGO_FAVORECIDO");
  Ligado(Cria<TDBText>(this, fav, "DBTextFavorecido", 120, 27, 400, 17), ds, "RAZAO_FAVORECIDO");
  lblCNPJ = Rotulo(this, fav, QStringLiteral("CNPJ"), 8, 52);
  edtCGCFavorecido = Ligado(Cria<TDBEdit>(this, fav, "edtCGCFavorecido", 8, 68, 160, 21), ds, "CGC_FAVORECIDO");
  // Shown in an edit box so the number can be selected and copied, but not typed over.
  edtCGCFavorecido->SetReadOnly(true);
  const struct {
    const char* rotulo;
    const char* campo;
    int left;
  } kConta[] = {{"Banco", "BANCO_FAV", 8}, {"Agência", "CODIGO_AGENCIA_FAV", 180}, {"Conta", "CONTA_CORRENTE_FAV", 292}};
  // The bank text is 164 wide and the other two 104, so they cover 8 to 172, 180 to 284 and 292 to
  // 396 with gaps of 8. The width is chosen by testing for left 8, so moving the bank column means
  // changing that test too.
  for (const auto& c : kConta) {
    Rotulo(this, fav, QString::fromUtf8(c.rotulo), c.left, 96);
    Ligado(Cria<TDBText>(this, fav, "", c.left, 115, c.left == 8 ? 164 : 104, 17), ds, c.campo);
  }

  // Modalidade Pagamento
  faixa = botoes(TabSheet4, "pnlModalidade");
  SpeedButton1 = botao(faixa, "SpeedButton1", "Ad&iciona", 4);
  SpeedButton2 = botao(faixa, "SpeedButton2", "&Modifica", 98);
  SpeedButton3 = botao(faixa, "SpeedButton3", "Excl&ui", 192);
  Rotulo(this, faixa, QStringLiteral("Valor Carteira"), 300, 8);
  Ligado(Cria<TDBText>(this, faixa, "DBTextValorCarteira", 390, 8, 100, 17), ds, "VALOR_CARTEIRA");
  // Offers the same three actions as the buttons, with Insert, Enter and Ctrl+Delete as shortcuts.
  // The menu must exist before it is handed to DBGrid3.
  PopupMenu3 = new TPopupMenu(this);
  PopupMenu3->SetName(QStringLiteral("PopupMenu3"));
  MenuItem1 = barra::Item(this, PopupMenu3, "MenuItem1", QStringLiteral("Ad&iciona"), ShortCut(VK_INSERT, 0));
  MenuItem2 = barra::Item(this, PopupMenu3, "MenuItem2", QStringLiteral("&Modifica"), ShortCut(VK_RETURN, 0));
  MenuItem3 = barra::Item(this, PopupMenu3, "MenuItem3", QStringLiteral("Excl&ui"), ShortCut(VK_DELETE, ssCtrl));
  DBGrid3 = grade(TabSheet4, "DBGrid3", DS_Titulo_Modalidade);
  DBGrid3->SetPopupMenu(PopupMenu3);
  Colunas(DBGrid3, {{"CODIGO_BANCO_MODALIDADE", "Banco", 50},
                    {"MODALIDADE_PAGAMENTO", "Modalidade", 75},
                    {"DESCRICAO_MODALIDADE", "Descrição", 180},
                    {"VALOR", "Valor", 90},
                    {"CODIGO_BANCO_FORNECEDOR", "Banco Fornecedor", 125},
                    {"CODIGO_AGENCIA_FORNECEDOR", "Agencia Fornecedor", 135},
                    {"DIGITO_AGENCIA_FORNECEDOR", "Dígito", 50},
                    {"CONTA_CORRENTE_FORNECEDOR", "CC Fornecedor", 100},
                    {"DIGITO_CONTA_FORNECEDOR", "Dígito", 50}});

  // Histórico Pagamento
  faixa = botoes(TabSheet3, "pnlHistorico");
  b_imprimir = botao(faixa, "b_imprimir", "Im&prime", 4);
  // The amounts by currency: a title row, the settled lines and "Em Aberto" below them.
  Panel3 = Cria<TPanel>(this, TabSheet3, "Panel3", 0, 316, 990, 104);
  // The four inner panels stand side by side: 0 to 200, 460, 610 and 870. Their rows share the
  // heights 22, 42, 62 and 82, so that each caption on the left lines up with its amounts. Moving
  // a row means changing all four panels.
  Panel3->SetAlign(alBottom);
  pLegenda = Cria<TPanel>(this, Panel3, "pLegenda", 0, 0, 200, 104);
  pMoedaNacional = Cria<TPanel>(this, Panel3, "pMoedaNacional", 200, 0, 260, 104);
  pCotacao = Cria<TPanel>(this, Panel3, "pCotacao", 460, 0, 150, 104);
  pMoedaEstrangeira = Cria<TPanel>(this, Panel3, "pMoedaEstrangeira", 610, 0, 260, 104);
  Rotulo(this, pLegenda, QStringLiteral("Valor Título"), 8, 22);
  LbEstrangeira1 = Rotulo(this, pLegenda, QStringLiteral("Liquidado"), 8, 42);
  LbEstrangeira2 = Rotulo(this, pLegenda, QStringLiteral("Liquidado"), 8, 62);
  Label42 = Rotulo(this, pLegenda, QStringLiteral("Em Aberto"), 8, 82);
  lbMoedaNacional = Rotulo(this, pMoedaNacional, QStringLiteral("Moeda Nacional"), 8, 4);
  DBText10 = Ligado(Cria<TDBText>(this, pMoedaNacional, "DBText10", 8, 22, 200, 17), ds, "VALOR_TITULO");
  DBText27 = Ligado(Cria<TDBText>(this, pMoedaNacional, "DBText27", 8, 42, 200, 17), p.DS_Resumo.get(), "VALOR_LIQUIDADO_N");
  // Created without a source, unlike its neighbours, so it shows no field until one is bound.
  DBText15 = Cria<TDBText>(this, pMoedaNacional, "DBText15", 8, 62, 200, 17);
  // Starts on the title's updated value; each opening of Q_Baixa binds it again, to VALOR_ABERTO
  // when there are payments or back to this field when there are none.
  DBText11 = Ligado(Cria<TDBText>(this, pMoedaNacional, "DBText11", 8, 82, 200, 17), ds, "VALOR_ATUALIZADO");
  Rotulo(this, pCotacao, QStringLiteral("Cotação Hoje"), 8, 4);
  DBText35 = Ligado(Cria<TDBText>(this, pCotacao, "DBText35", 8, 82, 130, 17), ds, "COTACAO_HOJE");
  lbMoedaEstrangeira = Rotulo(this, pMoedaEstrangeira, QStringLiteral("Moeda Estrangeira"), 8, 4);
  Ligado(Cria<TDBText>(this, pMoedaEstrangeira, "DBTextValorEstrangeiro", 8, 22, 200, 17), ds, "VALOR");
  // The summary query supplies two settled amounts in foreign currency, one for each "Liquidado"
  // row.
  DBText41 = Ligado(Cria<TDBText>(this, pMoedaEstrangeira, "DBText41", 8, 42, 200, 17), p.DS_Resumo.get(), "VALOR_LIQUIDADO1_E");
  DBText43 = Ligado(Cria<TDBText>(this, pMoedaEstrangeira, "DBText43", 8, 62, 200, 17), p.DS_Resumo.get(), "VALOR_LIQUIDADO2_E");
  DBText42 = Ligado(Cria<TDBText>(this, pMoedaEstrangeira, "DBText42", 8, 82, 200, 17), ds, "VALOR_ATUALIZADO_DOLAR");
  DBGrid1 = grade(TabSheet3, "DBGrid1", p.DS_Baixa.get());
  Colunas(DBGrid1, {{"CONCILIADO", "Conc.", 40},        {"DATA", "Data", 80},
                    {"CODIGO_TIPO_BAIXA", "Tipo", 40},   {"CIFRA", "Moeda", 50},
                    {"VALOR_BRUTO", "Bruto", 90},        {"ACRESCIMOS", "Acréscimos", 80},
                    {"DESCONTOS", "Descontos", 80},      {"VALOR_LIQUIDO", "Líquido", 90},
                    {"VALOR_COTACAO", "Cotação", 70},    {"BANCO", "Banco", 50},
                    {"AGENCIA", "Agência", 60},          {"CONTA", "Conta", 80},
                    {"SITUACAO", "Situação", 150},       {"DOCUMENTO", "Documento", 140},
                    {"OBSERVACAO", "Observações", 150},  {"USUARIO", "Usuário", 90},
                    {"DATA_CRIACAO", "Data Criação", 150}, {"ORIGEM_LANCAMENTO", "Origem", 60}});
  // Stored while the labels still hold the texts given above, so those texts remain available
  // after a caption has been changed.
  p.legendaNacional = lbMoedaNacional->Caption();
  p.legendaEstrangeira1 = LbEstrangeira1->Caption();
  p.legendaEstrangeira2 = LbEstrangeira2->Caption();
  p.legendaEstrangeira = lbMoedaEstrangeira->Caption();

  // Ocorrências
  faixa = botoes(TabSheet5, "pnlOcorrencia");
  b_add_ocorrencia = botao(faixa, "b_add_ocorrencia", "&Adiciona", 4);
  b_del_ocorrencia = botao(faixa, "b_del_ocorrencia", "&Exclui", 98);
  // No column list is given here, unlike the other grids of this form.
  DBGrid4 = grade(TabSheet5, "DBGrid4", p.DS_HistoricoOcorrencia.get());

  // Anexos
  faixa = botoes(tabAnexos, "pnlAnexos");
  B_AdicionaAnexos = botao(faixa, "B_AdicionaAnexos", "&Adiciona", 4);
  B_ModificaAnexos = botao(faixa, "B_ModificaAnexos", "&Modifica", 98);
  B_ExcluiAnexos = botao(faixa, "B_ExcluiAnexos", "&Exclui", 192);
  cxGridAnexos = grade(tabAnexos, "cxGridAnexos", p.DS_Anexos.get());
  Colunas(cxGridAnexos, {{"NOME_ARQUIVO", "Arquivo", 260}, {"DESCRICAO", "Descrição", 260}, {"USUARIO", "Usuário", 100},
                         {"DATA", "Data", 100}});

  // Nota Entrada / Compensação
  gbNotaEntrada = Cria<TGroupBox>(this, TabSheet6, "gbNotaEntrada", 0, 0, 990, 132);
  gbNotaEntrada->SetCaption(QStringLiteral("Notas de Entrada"));
  // Fills the room that the total panel at the bottom leaves on this page.
  gbNotaEntrada->SetAlign(alClient);
  faixa = Cria<TPanel>(this, gbNotaEntrada, "pnlNotaEntrada", 0, 0, 980, 30);
  faixa->SetAlign(alTop);
  b_vencimentos = botao(faixa, "b_vencimentos", "&Vencimentos", 4);
  b_anexos_nota = botao(faixa, "b_anexos_nota", " &Anexos", 98);
  cxGrid2 = grade(gbNotaEntrada, "cxGrid2", p.DS_NotaEntrada.get());
  Colunas(cxGrid2, {{"NOTA_ENTRADA", "Nota", 90}, {"SERIE", "Série", 50}, {"DATA_ENTRADA", "Entrada", 90},
                    {"VALOR_TOTAL", "Valor Total", 110}});
  gbTipoBaixa = Cria<TGroupBox>(this, TabSheet6, "gbTipoBaixa", 0, 132, 990, 200);
  gbTipoBaixa->SetCaption(QStringLiteral("Compensação"));
  DBGridTipoBaixa = grade(gbTipoBaixa, "DBGridTipoBaixa", p.DS_TipoBaixa.get());
  Colunas(DBGridTipoBaixa, {{"DESCRICAO", "Tipo Baixa", 200}, {"VALOR", "Valor", 100}});
  p_Total = Cria<TPanel>(this, TabSheet6, "p_Total", 0, 400, 990, 28);
  p_Total->SetAlign(alBottom);
  Rotulo(this, p_Total, QStringLiteral("Total"), 8, 7);

  // Histories, conversions, advances
  DBGrid6 = grade(TabSheet7, "DBGrid6", p.DS_HistoricoCancelamentoPagFor.get());
  Colunas(DBGrid6, {{"DATA_CANCELAMENTO", "Cancelamento", 150}, {"USUARIO", "Usuário", 100},
                    {"NUMERO_PAGAMENTO", "Pagamento", 90}, {"MODALIDADE_PAGAMENTO", "Modalidade", 80},
                    {"RETORNO", "Retorno", 90}, {"DATA_BAIXA", "Baixa", 90}});
  // The upper group keeps its height of 200 and the lower one takes the rest, so both lists stay
  // in view when the window is resized. Each grid then fills its own group, not the page.
  auto* origem = Cria<TGroupBox>(this, tbs_Conversao, "gbConversaoOrigem", 0, 0, 990, 200);
  origem->SetCaption(QStringLiteral("Títulos de Origem"));
  origem->SetAlign(alTop);
  dbg_Origem = grade(origem, "dbg_Origem", p.DS_ConversaoOrigem.get());
  auto* destino = Cria<TGroupBox>(this, tbs_Conversao, "gbConversaoDestino", 0, 200, 990, 200);
  destino->SetCaption(QStringLiteral("Títulos de Destino"));
  destino->SetAlign(alClient);
  dbg_Destino = grade(destino, "dbg_Destino", p.DS_ConversaoDestino.get());
  // Source and destination titles show the same columns, so a change here applies to both grids.
  for (TDBGrid* g : {dbg_Origem, dbg_Destino})
    Colunas(g, {{"SEQUENCIAL_TITULO_PAGAR", "Chave", 70}, {"NUMERO_TITULO", "Número", 120},
                {"DATA_VENCIMENTO", "Vencimento", 90}, {"VALOR", "Valor", 100}});
  DBGrid7 = grade(tabTitulosAdiantamento, "DBGrid7", p.DS_TitulosAdiantamento.get());
  Colunas(DBGrid7, {{"NUMERO_TITULO", "Número", 120}, {"DATA_VENCIMENTO", "Vencimento", 90}, {"VALOR", "Valor", 100},
                    {"VALOR_PAGO", "Total Pago", 100}});
  DBGridCancelamento = grade(tbHistoricoCancelamentoBaixa, "DBGridCancelamento", p.DS_HistoricoCancelamento.get());
  Colunas(DBGridCancelamento, {{"DATA_CRIACAO", "Cancelamento", 150}, {"USUARIO", "Usuário", 100},
                               {"DATA", "Baixa", 90}, {"VALOR", "Valor", 100}});
  DBGridAprovacao = grade(tbsHistoricoAprovacao, "DBGridAprovacao", p.DS_HistoricoAprovacao.get());
  Colunas(DBGridAprovacao, {{"TIPO", "Tipo", 120}, {"USUARIO", "Usuário", 120}, {"DATA", "Data", 150}});

  for (TLabel* l : {Label40, lblDocumento, Label45, Label32, Label6, lblCNPJ, lbMoedaNacional, lbMoedaEstrangeira,
                    LbEstrangeira1, LbEstrangeira2, Label42})
    l->SetName(QString());
  // Rotulo leaves its labels unnamed, so the ones kept in members are named here, each after its
  // member.
  Label40->SetName(QStringLiteral("Label40"));
  lblDocumento->SetName(QStringLiteral("lblDocumento"));
  Label45->SetName(QStringLiteral("Label45"));
  Label32->SetName(QStringLiteral("Label32"));
  Label6->SetName(QStringLiteral("Label6"));
  lblCNPJ->SetName(QStringLiteral("lblCNPJ"));
  lbMoedaNacional->SetName(QStringLiteral("lbMoedaNacional"));
  lbMoedaEstrangeira->SetName(QStringLiteral("lbMoedaEstrangeira"));
  LbEstrangeira1->SetName(QStringLiteral("LbEstrangeira1"));
  LbEstrangeira2->SetName(QStringLiteral("LbEstrangeira2"));
  Label42->SetName(QStringLiteral("Label42"));

  // Every button that opens a search shows the search glyph.
  for (TSpeedButton* b : {b_Empresa, B_Local, B_Especie, b_Fornecedor, B_Contrato, b_Matricula, b_indice, b_Banco, SpeedButton4})
    b->SetSearchGlyph();

  // ---------------------------------------------------------------- handlers
  const auto f3 = [](TDBEdit* campo, TSpeedButton* botao) {
    // Makes F3 in a code field act as a click on its search button, so keyboard and mouse go
    // through the same handler. The button is captured by address and belongs to the same form.
    // The event holds one handler, so assigning another to the field would remove this shortcut.
    campo->OnKeyDown = [botao](TObject*, Word& Key, TShiftState) {
      if (Key == VK_F3) botao->Click();
    };
  };
  f3(DBEdit20, b_Empresa);
  f3(DBEdit13, B_Local);
  f3(DBEdit15, B_Especie);
  f3(DBEdit2, b_Fornecedor);
  f3(DBEdit4, b_indice);
  f3(DBEdit10, b_Banco);
  // Connects a leave event to a method of this form. The control and the handler can be paired in
  // one line, and several controls may use the same method.
  const auto saida = [this](TWinControl* c, void (TF_Titulo_Pagar_Detalhe::*h)(TObject*)) {
    c->OnExit = [this, h](TObject* s) { (this->*h)(s); };
  };
  saida(DBEdit20, &TF_Titulo_Pagar_Detalhe::DBEdit20Exit);
  saida(DBEdit13, &TF_Titulo_Pagar_Detalhe::DBEdit13Exit);
  saida(DBEdit15, &TF_Titulo_Pagar_Detalhe::DBEdit15Exit);
  saida(DBEdit2, &TF_Titulo_Pagar_Detalhe::DBEdit2Exit);
  saida(DBEdit10, &TF_Titulo_Pagar_Detalhe::DBEdit10Exit);
  saida(DBEdit4, &TF_Titulo_Pagar_Detalhe::DBEdit4Exit);
  saida(DBEdit1, &TF_Titulo_Pagar_Detalhe::DBEdit1Exit);
  saida(DBDateEdit2, &TF_Titulo_Pagar_Detalhe::DBDateEdit2Exit);
  saida(DBDateEdit3, &TF_Titulo_Pagar_Detalhe::DBDateEdit3Exit);
  // The fine and the discount's end date share one handler, so a change in LimiteDesconto affects
  // leaving either field.
  saida(DBEdit8, &TF_Titulo_Pagar_Detalhe::LimiteDesconto);
  saida(DBDateEdit4, &TF_Titulo_Pagar_Detalhe::LimiteDesconto);
  saida(dbMultaPerc, &TF_Titulo_Pagar_Detalhe::dbMultaPercExit);
  saida(dbMoraPerc, &TF_Titulo_Pagar_Detalhe::dbMoraPercExit);
  saida(DBEdit12, &TF_Titulo_Pagar_Detalhe::DBEdit12Exit);
  saida(DBEdit9, &TF_Titulo_Pagar_Detalhe::DBEdit9Exit);
  saida(DBEdit16, &TF_Titulo_Pagar_Detalhe::DBEdit16Exit);
  saida(AdrockDBCalcEdit4, &TF_Titulo_Pagar_Detalhe::AdrockDBCalcEdit4Exit);
  saida(RG_Origem, &TF_Titulo_Pagar_Detalhe::RG_OrigemExit);
  // The origin group reacts at three points: on entering, on each click and, through the line
  // above, on leaving.
  RG_Origem->OnEnter = [this](TObject* s) { RG_OrigemEnter(s); };
  RG_Origem->OnClick = [this](TObject* s) { RG_OrigemClick(s); };
  const auto clique = [this](TControl* c, void (TF_Titulo_Pagar_Detalhe::*h)(TObject*)) {
    c->OnClick = [this, h](TObject* s) { (this->*h)(s); };
  };
  clique(b_Empresa, &TF_Titulo_Pagar_Detalhe::b_EmpresaClick);
  clique(B_Local, &TF_Titulo_Pagar_Detalhe::B_LocalClick);
  clique(b_Fornecedor, &TF_Titulo_Pagar_Detalhe::b_FornecedorClick);
  clique(B_Especie, &TF_Titulo_Pagar_Detalhe::B_EspecieClick);
  clique(b_Banco, &TF_Titulo_Pagar_Detalhe::b_BancoClick);
  clique(b_indice, &TF_Titulo_Pagar_Detalhe::b_indiceClick);
  clique(SpeedButton1, &TF_Titulo_Pagar_Detalhe::SpeedButton1Click);
  clique(SpeedButton2, &TF_Titulo_Pagar_Detalhe::SpeedButton2Click);
  clique(SpeedButton3, &TF_Titulo_Pagar_Detalhe::SpeedButton3Click);
  // The menu items call the button handlers directly, so turning an action off takes both the
  // button and its menu item.
  MenuItem1->OnClick = [this](TObject* s) { SpeedButton1Click(s); };
  MenuItem2->OnClick = [this](TObject* s) { SpeedButton2Click(s); };
  MenuItem3->OnClick = [this](TObject* s) { SpeedButton3Click(s); };
  // A double click edits the row through the button, and only while the button is enabled, so it
  // follows the same restriction.
  DBGrid3->OnDblClick = [this](TObject*) {
    if (SpeedButton2->Enabled()) SpeedButton2->Click();
  };
  PageControl1->OnChange = [this](TObject* s) { PageControl1Change(s); };
  // The screens of the title's rows are still to come.
  b_parcela->OnClick = [this](TObject* s) { b_parcelaClick(s); };
  // Stays last: FormCreate works on RG_Origem, the queries and the pages, which must all exist by
  // then.
  DoCreate();
}

// Frees the companions while this form is still whole, since one of them has it as owner. The
// global pointer is cleared only if it still refers to this form, so a newer detail form that has
// taken its place is left alone.
TF_Titulo_Pagar_Detalhe::~TF_Titulo_Pagar_Detalhe() {
  FormDestroy(this);
  if (F_Titulo_Pagar_Detalhe == this) F_Titulo_Pagar_Detalhe = nullptr;
}

// The base class goes first. Each companion is then replaced by a fresh one and followed by its
// Prepara method where it has one, so the preparation works on the new form and not on a deleted
// one.
void TF_Titulo_Pagar_Detalhe::FormCreate(TObject* Sender) {
  TF_DetailGrid2::FormCreate(Sender);
  OnCommit = [this](int operacao) {
    // Desvincula runs for each kind of operation and receives its number; GeraCustoPendente
    // follows only for operation 0. The lambda captures this form, so it must not be called after
    // the form is gone.
    Desvincula(operacao);
    if (operacao == 0) GeraCustoPendente();
  };
  // The companion forms, each created anew.
  delete F_Titulo_Pagar_Detalhe_Custo;
  // The old form is deleted just before, which has no effect when the pointer is null. Application
  // is the owner, so the form would outlive this one if FormDestroy did not free it.
  F_Titulo_Pagar_Detalhe_Custo = new TF_Titulo_Pagar_Detalhe_Custo(Application);
  PreparaCustos();
  delete F_Titulo_Pagar_Detalhe_Modalidade;
  // The only companion owned by this form instead of Application. FormDestroy deletes it all the
  // same and clears the global pointer, which ownership alone would not do.
  F_Titulo_Pagar_Detalhe_Modalidade = new TF_Titulo_Pagar_Detalhe_Modalidade(this);
  PreparaModalidades();
  delete F_GerarParcelasContasPagar;
  F_GerarParcelasContasPagar = new TF_GerarParcelasContasPagar(Application);
  delete F_Titulo_Pagar_Detalhe_Ocorrencia;
  F_Titulo_Pagar_Detalhe_Ocorrencia = new TF_Titulo_Pagar_Detalhe_Ocorrencia(Application);
  PreparaOcorrencias();
  delete F_Titulo_Pagar_Detalhe_Anexos;
  F_Titulo_Pagar_Detalhe_Anexos = new TF_Titulo_Pagar_Detalhe_Anexos(Application);
  PreparaAnexos();
  PreparaFavorecido();
  PreparaHistorico();

  // The origin items; "Acadêmico" only where the academic module is used.
  const bool academico = Configuracao("UTILIZA_ACADEMICO") == 1;
  // Captions, values and letters are three parallel lists indexed by item number. They are emptied
  // together, as a second run would otherwise append the choices again and put the numbers out of
  // step.
  RG_Origem->Items()->Clear();
  RG_Origem->Values()->Clear();
  proprios_->letras.clear();
  for (const Origem& o : kOrigens) {
    // Skips the entry in all three lists at once, which keeps them aligned.
    if (o.academico && !academico) continue;
    RG_Origem->Items()->Add(QString::fromUtf8(o.caption));
    RG_Origem->Values()->Add(QString::fromLatin1(o.letra));
    // Builds the lookup used by LetraOrigem: "MTADPCOL" with the academic module, "MTADPOL"
    // without it. Only the first character counts, so each origin must have a one-letter code.
    proprios_->letras += QLatin1Char(o.letra[0]);
  }
  // Needs the filled list, because the item is found by its caption; before that the search would
  // give -1.
  BotaoOrigem(ItemOrigem(QStringLiteral("Adiantamento")), false);
}

// Called by the destructor. Each pointer is set to null after the delete, so a second call does
// nothing and other code can test whether the companion exists. The helper takes the pointer by
// reference, since a copy would leave the global pointing at freed memory.
void TF_Titulo_Pagar_Detalhe::FormDestroy(TObject*) {
  const auto libera = [](auto*& f) {
    delete f;
    f = nullptr;
  };
  libera(F_Titulo_Pagar_Detalhe_Custo);
  libera(F_Titulo_Pagar_Detalhe_Modalidade);
  libera(F_GerarParcelasContasPagar);
  libera(F_Titulo_Pagar_Detalhe_Ocorrencia);
  libera(F_Titulo_Pagar_Detalhe_Anexos);
}

// Gives the letter for an item number of the origin group. A number outside the list, such as -1
// for no selection, gives an empty string. Item 5 is "C" when the academic module is used and "O"
// when it is not.
QString TF_Titulo_Pagar_Detalhe::LetraOrigem(int item) const {
  if (item < 0 || item >= proprios_->letras.size()) return {};
  return proprios_->letras.mid(item, 1);
}

// Finds the item by the caption on screen and gives -1 when it is absent, as for "Acadêmico"
// without that module; LetraOrigem turns that -1 into an empty string. Changing a caption in
// kOrigens also means changing the calls that search for it, such as the one for "Adiantamento" in
// FormCreate.
int TF_Titulo_Pagar_Detalhe::ItemOrigem(const QString& caption) const { return RG_Origem->Items()->IndexOf(caption); }

