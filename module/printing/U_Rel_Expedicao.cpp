/*
 * Runs the screen that searches romaneios by company and period, lets the user pick several in a
 * grid and prints their loading report. A search rewrites marked pieces of the romaneio SQL
 * according to the two check boxes, then opens the query behind the grid. Printing goes in a fixed
 * order: check the selection, collect the chosen sequence numbers, rebuild the report SQL,
 * calculate stock, open the report query and preview it, with a summary added when more than one
 * romaneio is selected. The dot-matrix button shares the selection steps and then takes its own
 * path. carregaFShow has to run before a search or a print, because it stores the two base SQL
 * texts that both start from.
 */
#include "module/printing/U_Rel_Expedicao.h"

#include "module/framework/U_Preview.h"
#include "module/framework/U_TAVRO.h"
#include "module/printing/U_Printing_p.h"
#include "module/printing/U_RDprint.h"
#include "module/printing/U_Rel_Expedicao_Relatorio_p.h"
#include "module/printing/U_Rel_Expedicao_p.h"
#include "platform/data/DBTables.h"
#include "platform/report/DataSetRowSource.h"
#include "platform/report/Layout.h"
#include "platform/report/Render.h"
#include "platform/report/Report.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"

#include <QPrinter>
#include <QWidget>

// Cleared by the destructor when it points to the form being destroyed, so callers can test it for
// null.
TF_Rel_Expedicao* F_Rel_Expedicao = nullptr;

using printing::Controle;
using printing::Rotulo;

namespace {

// Holds accented characters, so it has to be decoded with fromUtf8; fromLatin1 would garble it.
const char* const kSemSelecao = "ATENÇÃO: É necessário selecionar o(s) romaneio(s) !";

// One grid column: the dataset field, the UTF-8 caption and the width. The constructor adds the
// columns in table order, so reordering the rows reorders the grid.
struct ColunaRelExpedicao {
  const char* campo;
  const char* titulo;
  int largura;
};
// "Romaneio" is 56 wide in the original's smaller font; 64 keeps the caption whole in ours.
const ColunaRelExpedicao kColunasRelExpedicao[] = {{"DATA", "Data", 118},          {"SEQUENCIAL_ROMANEIO", "Romaneio", 64},
                           {"REGIAO_NOME", "Região Venda", 280}, {"OBSERVACAO", "Observação", 193},
                           {"PEDIDOS", "Pedidos", 65},     {"AGENTE", "Agente", 278}};

}  // namespace

// Builds the whole form in code: datasets first, then the controls that bind to them, then the
// click handlers, and last the report layout and DoCreate.
TF_Rel_Expedicao::TF_Rel_Expedicao(TComponent* AOwner)
    : TF_Print_Form(AOwner), p_(std::make_unique<Proprios>()) {
  SetName(QStringLiteral("F_Rel_Expedicao"));
  SetCaption(QStringLiteral("Romaneio para Carregamento"));
  SetBounds(0, 0, 1000, 600);
  Proprios& p = *p_;
  // The public dataset pointers only point into the object held by p_. They must not be deleted
  // and are valid only as long as p_ is.
  Q_Empresa = &p.Q_Empresa;
  Q_Romaneio = &p.Q_Romaneio;
  Q_Relatorio = &p.Q_Relatorio;
  Q_ResumoLocalEmbarque = &p.Q_ResumoLocalEmbarque;
  Q_ResumoDataProducao = &p.Q_ResumoDataProducao;
  Q_ResumoAbate = &p.Q_ResumoAbate;
  DS_Empresa = &p.DS_Empresa;
  DS_Romaneio = &p.DS_Romaneio;
  ppRpt_Romaneio_Carregamento = &p.ppRpt_Romaneio_Carregamento;
  RDprint1 = new TRDprint(this);
  RDprint1->SetName(QStringLiteral("RDprint1"));
  const auto nomeia = [](TQuery& q, const char* nome, const QString& sql) {
    q.SetName(QString::fromLatin1(nome));
    q.SetDatabaseName(QStringLiteral("Data_Base"));
    q.SQL().SetText(sql);
  };
  nomeia(p.Q_Empresa, "Q_Empresa", expedicao::SqlEmpresa());
  nomeia(p.Q_Romaneio, "Q_Romaneio", expedicao::SqlRomaneio());
  nomeia(p.Q_Relatorio, "Q_Relatorio", expedicao::SqlRelatorio());
  nomeia(p.Q_ResumoLocalEmbarque, "Q_ResumoLocalEmbarque", expedicao::SqlResumoLocalEmbarque());
  nomeia(p.Q_ResumoDataProducao, "Q_ResumoDataProducao", expedicao::SqlResumoDataProducao());
  nomeia(p.Q_ResumoAbate, "Q_ResumoAbate", expedicao::SqlResumoAbate());
  DS_Empresa->SetDataSet(Q_Empresa);
  DS_Romaneio->SetDataSet(Q_Romaneio);

  // ---- tool bar
  b_seleciona = new TSpeedButton(this);
  b_seleciona->SetName(QStringLiteral("b_seleciona"));
  b_seleciona->SetParent(ToolBar1);
  b_seleciona->SetCaption(QStringLiteral("&Selecionar tudo"));
  b_seleciona->SetHint(QStringLiteral("Seleciona todos os romaneios"));
  b_seleciona->SetFlat(true);
  b_seleciona->SetBounds(0, 0, 110, 26);
  SpeedButton1 = new TSpeedButton(this);
  SpeedButton1->SetName(QStringLiteral("SpeedButton1"));
  SpeedButton1->SetParent(ToolBar1);
  SpeedButton1->SetCaption(QStringLiteral("&Matricial"));
  SpeedButton1->SetHint(QStringLiteral("Imprime o romaneio na impressora matricial"));
  SpeedButton1->SetFlat(true);
  SpeedButton1->SetBounds(0, 0, 84, 26);
  ToolBar1->Arrange();

  // ---- search panel
  auto* painel = Controle<TPanel>(this, this, "Panel1", 0, 0, 1000, 96);
  painel->SetAlign(alTop);
  painel->SetCaption({});
  Label1 = Rotulo(this, painel, QStringLiteral("Empresa"), 8, 6);
  combo_empresas = Controle<TDBLookupComboBox>(this, painel, "combo_empresas", 8, 22, 330, 21);
  combo_empresas->SetListSource(DS_Empresa);
  combo_empresas->SetKeyField(QStringLiteral("CODIGO_EMPRESA"));
  combo_empresas->SetListField(QStringLiteral("RAZAO_SOCIAL"));
  Label2 = Rotulo(this, painel, QStringLiteral("Período"), 348, 6);
  AdrockDateTimeEdit1 = Controle<TMaskEdit>(this, painel, "AdrockDateTimeEdit1", 348, 22, 90, 21);
  Label3 = Rotulo(this, painel, QStringLiteral("a"), 444, 25);
  AdrockDateTimeEdit2 = Controle<TMaskEdit>(this, painel, "AdrockDateTimeEdit2", 458, 22, 90, 21);
  for (TMaskEdit* e : {AdrockDateTimeEdit1, AdrockDateTimeEdit2}) {
    // Ten characters with the slashes stored in the text (the 1 in the mask), so Text() can go
    // straight to StrToDate.
    e->SetEditMask(QStringLiteral("!99/99/9999;1;_"));
    e->SetText(DateToStr(Date()));
  }
  b_executa = Controle<TSpeedButton>(this, painel, "b_executa", 556, 20, 26, 25);
  b_executa->SetSearchGlyph();
  b_executa->SetHint(QStringLiteral("Pesquisa os romaneios do período"));
  CheckBox1 = Controle<TCheckBox>(this, painel, "CheckBox1", 600, 24, 110, 17);
  CheckBox1->SetCaption(QStringLiteral("Não Expedidos"));
  // Ticked before OnClick is assigned further down, so setting the default does not start a search
  // while the form is still being built.
  CheckBox1->SetChecked(true);
  CheckBox2 = Controle<TCheckBox>(this, painel, "CheckBox2", 716, 24, 100, 17);
  CheckBox2->SetCaption(QStringLiteral("Expedidos"));
  cbxResumoLinha = Controle<TCheckBox>(this, painel, "cbxResumoLinha", 8, 52, 290, 17);
  cbxResumoLinha->SetCaption(QStringLiteral("Imprimir Resumo por Linha de Produto"));
  chkOrdenarResumo = Controle<TCheckBox>(this, painel, "chkOrdenarResumo", 8, 72, 290, 17);
  chkOrdenarResumo->SetCaption(QStringLiteral("Ordenar Resumo por Código Produto"));
  chkPreferenciasLinha = Controle<TCheckBox>(this, painel, "chkPreferenciasLinha", 320, 52, 320, 17);
  chkPreferenciasLinha->SetCaption(QStringLiteral("Imprimir Preferências de Linha de Produto"));
  CHK_ImprimirPorPedido = Controle<TCheckBox>(this, painel, "CHK_ImprimirPorPedido", 320, 72, 320, 17);
  CHK_ImprimirPorPedido->SetCaption(QStringLiteral("Imprimir Observações por Pedido"));

  // ---- grid
  DBGrid1 = Controle<TDBGrid>(this, this, "DBGrid1", 0, 0, 100, 100);
  DBGrid1->SetAlign(alClient);
  DBGrid1->SetDataSource(DS_Romaneio);
  DBGrid1->SetReadOnly(true);
  // Selection works on whole rows and on several at once; SelectedRows is what both print paths
  // read.
  DBGrid1->SetOptions((DBGrid1->Options() & ~dgEditing) | dgMultiSelect | dgRowSelect);
  for (const ColunaRelExpedicao& c : kColunasRelExpedicao) {
    TColumn* col = DBGrid1->Columns()->Add();
    col->SetFieldName(QString::fromLatin1(c.campo));
    col->Title()->SetCaption(QString::fromUtf8(c.titulo));
    col->SetWidth(c.largura);
    if (col->FieldName() == QLatin1String("PEDIDOS")) col->SetAlignment(taRightJustify);
  }
  DBGrid1->OnGetCellColor = [this](TObject*, TColumn* c, bool sel, TCellLook& look) {
    DBGrid1DrawColumnCell(c, sel, look);
  };

  // Both print-form buttons run the report; only the print button asks for a printer.
  B_Visualiza->OnClick = [this](TObject* s) { B_ImprimeClick(s); };
  // The handler is shared and tells the buttons apart by Sender, so the sender has to be passed on
  // unchanged.
  B_Imprime->OnClick = [this](TObject* s) { B_ImprimeClick(s); };
  b_executa->OnClick = [this](TObject* s) { b_executaClick(s); };
  // Changing either box searches again at once, through the same handler as the search button.
  CheckBox1->OnClick = [this](TObject* s) { b_executaClick(s); };
  CheckBox2->OnClick = [this](TObject* s) { b_executaClick(s); };
  combo_empresas->OnClick = [this](TObject* s) { combo_empresasClick(s); };
  b_seleciona->OnClick = [this](TObject* s) { b_selecionaClick(s); };
  SpeedButton1->OnClick = [this](TObject* s) { SpeedButton1Click(s); };

  desenhaRelatorio();
  DoCreate();
}

// p_ is destroyed as soon as this body ends, before the base class destructor runs. The grid and
// the company box are detached first so that neither is left pointing at a data source that is
// gone.
TF_Rel_Expedicao::~TF_Rel_Expedicao() {
  if (DBGrid1) DBGrid1->SetDataSource(nullptr);
  if (combo_empresas) combo_empresas->SetListSource(nullptr);
  // Another instance may have taken over the global pointer, so it is cleared only if it is still
  // this one.
  if (F_Rel_Expedicao == this) F_Rel_Expedicao = nullptr;
}

void TF_Rel_Expedicao::FormShow(TObject* Sender) {
  TF_Print_Form::FormShow(Sender);
  carregaFShow(Sender);
}

// Prepares the screen. With a Sender it also lists the romaneios of today; with null it only sets
// things up and leaves the search to a later executaPesquisa call.
void TF_Rel_Expedicao::carregaFShow(TObject* Sender) {
  Q_Empresa->Close();
  Q_Empresa->Open();
  combo_empresas->SetKeyValue(EmpresaAtual());
  // On the first show sql_original is still empty, so this click returns without querying; the
  // search further down does the listing.
  if (Sender) combo_empresasClick(Sender);
  AdrockDateTimeEdit1->SetText(DateToStr(Date()));
  AdrockDateTimeEdit2->SetText(DateToStr(Date()));
  sql_original = Q_Romaneio->SQL().Text();
  if (Sender) {
    b_executaClick(Sender);
  } else {
    // Ticking from code runs their clicks, which search; the manager searches afterwards.
    p_->semPesquisa = true;
    CheckBox1->SetChecked(true);
    CheckBox2->SetChecked(true);
    p_->semPesquisa = false;
  }
  TextoSQL = Q_Relatorio->SQL().Text();
  TQuery q;
  q.SetDatabaseName(QStringLiteral("Data_Base"));
  q.SQL().SetText(QStringLiteral(
      "SELECT COUNT(*) QTDE FROM TAVRO_VEN.LINHA WHERE LOCAL_EMBARQUE IS NOT NULL OR NVL(HABILITA_PEPS, 0) IN (1, 2)"));
  q.Open();
  // The preference option appears only if at least one LINHA row has a LOCAL_EMBARQUE or a
  // HABILITA_PEPS of 1 or 2. A null HABILITA_PEPS counts as 0 and does not qualify.
  chkPreferenciasLinha->SetVisible(q.FieldByName(QStringLiteral("QTDE"))->AsInteger() > 0);
}

// Reopens the list for the newly chosen company with the SQL left by the last search, so the check
// box filter of that search still applies.
void TF_Rel_Expedicao::combo_empresasClick(TObject*) {
  if (sql_original.isEmpty()) return;  // before the screen is prepared there is nothing to list
  Q_Romaneio->Close();
  Q_Romaneio->ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetValue(combo_empresas->KeyValue());
  Q_Romaneio->ParamByName(QStringLiteral("DATA_INICIAL")).SetAsDateTime(StrToDate(AdrockDateTimeEdit1->Text()));
  Q_Romaneio->ParamByName(QStringLiteral("DATA_FINAL")).SetAsDateTime(StrToDate(AdrockDateTimeEdit2->Text()));
  // A TELA value set by an earlier search is kept; 1 is only the default when there is none.
  if (Q_Romaneio->ParamByName(QStringLiteral("TELA")).IsNull())
    Q_Romaneio->ParamByName(QStringLiteral("TELA")).SetAsInteger(1);
  if (CheckBox1->Checked() || CheckBox2->Checked()) Q_Romaneio->Open();
}

void TF_Rel_Expedicao::b_executaClick(TObject* Sender) {
  if (p_->semPesquisa) return;
  executaPesquisa(Sender, -1, QString(), QString());
}

// A codigo_empresa of -1 means company and period come from the screen, and the two date strings
// are ignored. Any other value is used as the company, and both dates must then be given as
// dd/mm/yyyy.
void TF_Rel_Expedicao::executaPesquisa(TObject* Sender, int codigo_empresa, const QString& dt_ini,
                                       const QString& dt_fim) {
  SetActiveControl(nullptr);
  Variant empresa;
  TDateTime inicio, fim;
  if (codigo_empresa == -1) {
    empresa = combo_empresas->KeyValue();
    inicio = StrToDate(AdrockDateTimeEdit1->Text());
    fim = StrToDate(AdrockDateTimeEdit2->Text());
  } else {
    empresa = Variant(codigo_empresa);
    // The box shows the company asked for, and its list row is the one the run calculates.
    combo_empresas->SetKeyValue(empresa);
    // Works on a copy, so the dd/mm/yyyy parsing does not depend on the global format and does not
    // change it either.
    TFormatSettings fs = FormatSettings;
    fs.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    fs.DateSeparator = u'/';
    inicio = StrToDate(dt_ini, fs);
    fim = StrToDate(dt_fim, fs);
    // The stock calculation and the period label of the run read the screen: they follow the
    // period asked for, not the day the screen was prepared.
    AdrockDateTimeEdit1->SetText(DateToStr(inicio));
    AdrockDateTimeEdit2->SetText(DateToStr(fim));
  }
  // The grid leaves the tab order when the start date is after the end date, such as 10/05 to
  // 01/05; equal dates keep it. The search runs in both cases.
  DBGrid1->SetTabStop(!(StrToDate(AdrockDateTimeEdit1->Text()) > StrToDate(AdrockDateTimeEdit2->Text())));
  Q_Romaneio->Close();
  // The substitutions below replace their marks in the text. Without going back to the base text,
  // a second search would no longer find them and would keep the previous filter.
  Q_Romaneio->SQL().SetText(sql_original);
  Q_Romaneio->ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetValue(empresa);
  Q_Romaneio->ParamByName(QStringLiteral("DATA_INICIAL")).SetAsDateTime(inicio);
  Q_Romaneio->ParamByName(QStringLiteral("DATA_FINAL")).SetAsDateTime(fim);
  // 0 only when the search button itself was clicked; the check boxes, the form's opening and a
  // null Sender all give 1.
  Q_Romaneio->ParamByName(QStringLiteral("TELA")).SetAsInteger(Sender == b_executa ? 0 : 1);

  const bool naoExpedidos = CheckBox1->Checked(), expedidos = CheckBox2->Checked();
  // The query was closed above, so returning here is what empties the grid.
  if (!naoExpedidos && !expedidos) return;  // the grid stays empty
  const QString lacre = QStringLiteral("AND R.NUMERO_LACRE IS NULL");
  // With only the first box ticked, the base condition NUMERO_LACRE IS NULL stays and a WHERE is
  // added. Of 5 PEDIDOS, a romaneio with 5 or 0 EXPEDIDOS is listed and one with 3 is not;
  // TEM_ITEM_LOTE must be 0 as well.
  if (naoExpedidos && !expedidos) {
    SubstituiTextoSQL(*Q_Romaneio, QStringLiteral("/*FILTRO*/"),
                      QStringLiteral(" WHERE ((V.PEDIDOS = V.EXPEDIDOS AND V.TEM_ITEM_LOTE = 0) OR "
                                     "(V.EXPEDIDOS = 0 AND V.TEM_ITEM_LOTE = 0))"));
  } else if (!naoExpedidos && expedidos) {
    // The searched text must match the base SQL character for character, so changing that
    // condition there means changing it here too.
    SubstituiTextoSQL(*Q_Romaneio, lacre, QStringLiteral("AND R.NUMERO_LACRE IS NOT NULL"));
  } else {
    // Both boxes ticked: the condition is turned into an SQL comment. The comment runs to the end
    // of the line, so nothing else that is needed may follow the condition on that line of the
    // base SQL.
    SubstituiTextoSQL(*Q_Romaneio, lacre, QStringLiteral("-- AND R.NUMERO_LACRE IS NULL"));
  }
  Q_Romaneio->Open();
}

void TF_Rel_Expedicao::b_selecionaClick(TObject*) {
  if (Q_Romaneio->Active()) DBGrid1->SelectedRows()->SelectAll();
}

// Reads the query's current record, so it relies on being called while the dataset stands on the
// row being painted. Selection wins over the rest, then a filled NUMERO_LACRE gives red; a row
// matching no case keeps the colour it came with.
void TF_Rel_Expedicao::DBGrid1DrawColumnCell(TColumn*, bool Selected, TCellLook& Look) {
  if (Selected) {
    Look.FontColor = clWhite;
  } else if (!Q_Romaneio->FieldByName(QStringLiteral("NUMERO_LACRE"))->IsNull()) {
    Look.FontColor = clRed;
  } else if (Q_Romaneio->FieldByName(QStringLiteral("EXPEDIDOS"))->AsInteger() == 0 &&
             Q_Romaneio->FieldByName(QStringLiteral("TEM_ITEM_LOTE"))->AsInteger() == 0) {
    Look.FontColor = clBlack;
  }
}

// The selected romaneios into clausula_in and under IN-list key 0; false with the box when
// none is selected.
bool TF_Rel_Expedicao::preparaSelecao() {
  // Only the emptying and the check are done here; abreRelatorio fills both lists afterwards.
  // Emptying comes first, so a refused run does not leave the previous selection behind.
  clausula_in.clear();
  LimpaClausulaIn(0);
  TBookmarkList* sel = DBGrid1->SelectedRows();
  if (!Q_Romaneio->Active() || sel->Count() == 0) {
    MessageDlg(QString::fromUtf8(kSemSelecao), mtInformation, mbOK);
    DBGrid1->SetFocus();
    return false;
  }
  return true;
}

// Collects the selection and sets the report SQL but leaves Q_Relatorio closed; the caller opens
// it. It appends to the lists, so preparaSelecao must have emptied them just before.
void TF_Rel_Expedicao::abreRelatorio() {
  TBookmarkList* sel = DBGrid1->SelectedRows();
  const TBookmark volta = Q_Romaneio->Bookmark();
  const auto depois = Q_Romaneio->AfterScroll;
  // Visiting each selected row moves the cursor; the handler and the bound controls are switched
  // off so they do not react to every step.
  Q_Romaneio->AfterScroll = nullptr;
  Q_Romaneio->DisableControls();
  // Puts the cursor, the controls and the handler back on every way out, exceptions included. The
  // handler returns last, so the jump back to the user's row does not trigger it.
  struct Restaura {
    TF_Rel_Expedicao& f;
    TBookmark volta;
    TDataSetNotifyEvent depois;
    ~Restaura() {
      if (f.Q_Romaneio->BookmarkValid(volta)) f.Q_Romaneio->GotoBookmark(volta);
      f.Q_Romaneio->EnableControls();
      f.Q_Romaneio->AfterScroll = depois;
    }
  } restaura{*this, volta, depois};
  for (int i = 0; i < sel->Count(); ++i) {
    Q_Romaneio->GotoBookmark(sel->Items(i));
    const Variant seq = Q_Romaneio->FieldByName(QStringLiteral("SEQUENCIAL_ROMANEIO"))->AsVariant();
    // The comma goes in before every number but the first: selecting 101, 102 and 107 gives
    // "101,102,107".
    if (!clausula_in.isEmpty()) clausula_in += u',';
    clausula_in += VarToStr(seq);
    InsereClausulaIn(0, seq);
  }
  Q_Relatorio->Close();
  // Without this reset, a second print would append another Order By after the first.
  Q_Relatorio->SQL().SetText(TextoSQL);
  // The pieces join into a single Order By, so TextoSQL must not end with one of its own. Romaneio
  // has to stay the leading key to keep the rows of each one together.
  for (const char* linha : {"Order By Sequencial_Romaneio, ", "local_embarque, ", "tipo_embalagem, ",
                            "ordem_carregamento,", "sequencial_pedido "})
    Q_Relatorio->SQL().Add(QString::fromLatin1(linha));
}

// Serves both the preview and the print button. Each check that fails ends the run before anything
// is shown or printed.
void TF_Rel_Expedicao::B_ImprimeClick(TObject* Sender) {
  if (!preparaSelecao()) return;
  // Asked before any query runs, so cancelling the dialog costs nothing. The printer chosen here
  // is the one the summary uses below.
  if (Sender != B_Visualiza && !PrintDialog1->Execute()) return;
  abreRelatorio();

  TQuery estoque;
  estoque.SetDatabaseName(QStringLiteral("Data_Base"));
  estoque.SQL().SetText(QStringLiteral(
      "BEGIN\n"
      "  TAVRO_VEN.CALCULA_ESTOQUE_EMBARQUE(P_CODIGO_EMPRESA => :P_CODIGO_EMPRESA, P_DATA_INICIAL => :P_DATA_INICIAL,\n"
      "                                     P_DATA_FINAL => :P_DATA_FINAL, P_SEQUENCIAL_PEDIDO => 0,\n"
      "                                     P_SEQUENCIAL_PRODUTO => 0);\n"
      "END;"));
  estoque.ParamByName(QStringLiteral("P_CODIGO_EMPRESA"))
      .SetValue(Q_Empresa->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->AsVariant());
  estoque.ParamByName(QStringLiteral("P_DATA_INICIAL")).SetAsDateTime(StrToDate(AdrockDateTimeEdit1->Text()));
  estoque.ParamByName(QStringLiteral("P_DATA_FINAL")).SetAsDateTime(StrToDate(AdrockDateTimeEdit2->Text()));
  // The block returns no rows, hence ExecSQL and not Open. It runs before the report query is
  // opened.
  estoque.ExecSQL();

  Q_Relatorio->Open();
  if (Q_Relatorio->IsEmpty()) {
    MessageDlg(QStringLiteral("Não há pedidos a serem impressos para o(s) romaneio(s) selecionado(s) ou os mesmos não "
                              "estão aprovados."),
               mtInformation, mbOK);
    Q_Relatorio->Close();
    return;
  }
  // Looks at the record the query opens on. TIPO_PESAGEM "P" with weight 0 and quantity 0 stops
  // the run with the product's name; with a quantity of 5 it goes on.
  if (Q_Relatorio->FieldByName(QStringLiteral("TIPO_PESAGEM"))->AsString() == QLatin1String("P") &&
      Q_Relatorio->FieldByName(QStringLiteral("PESO_LIQUIDO"))->AsFloat() == 0 &&
      Q_Relatorio->FieldByName(QStringLiteral("QUANTIDADE"))->AsFloat() == 0) {
    MessageDlg(QStringLiteral("O Peso Líquido do Produto") + u' ' + u'"' +
                   Q_Relatorio->FieldByName(QStringLiteral("descricao_produto"))->AsString() + u'"' + u' ' +
                   QStringLiteral("está zerado! Por favor, verifique no Cadastro!") + u' ',
               mtInformation, mbOK);
    return;
  }
  {
    // The inner block destroys the preview window before the summary starts.
    const auto preview = std::make_unique<TF_Preview>(this);
    ppRpt_Romaneio_Carregamento->DeviceType = QStringLiteral("Screen");
    preview->Execute([this] { return MontaRelatorio(); });
  }

  // The summary comes only with two or more romaneios; a single one ends with the report above.
  if (DBGrid1->SelectedRows()->Count() > 1) {
    if (!F_Relatorio_Resumo_Expedicao) F_Relatorio_Resumo_Expedicao = new TF_Relatorio_Resumo_Expedicao(nullptr);
    // Destroys the summary form and clears its global pointer however the block is left, including
    // by the exception thrown below. The next run therefore creates a new one.
    struct Libera {
      TF_Rel_Expedicao& f;
      ~Libera() {
        delete F_Relatorio_Resumo_Expedicao;
        F_Relatorio_Resumo_Expedicao = nullptr;
        f.QRDestroi();
      }
    } libera{*this};
    // clausula_in still holds the comma-separated numbers gathered by abreRelatorio in this run.
    F_Relatorio_Resumo_Expedicao->Prepara(clausula_in, cbxResumoLinha->Checked());
    if (Sender == B_Visualiza) {
      F_Relatorio_Resumo_Expedicao->Preview();
    } else {
      QPrinter& printer = PrintDialog1->Printer();
      const rpt::Document doc = F_Relatorio_Resumo_Expedicao->Prepare();
      QString erro;
      // A failed print becomes an exception carrying the printing error text, so the user sees the
      // cause; libera still frees the summary form on the way out.
      if (!rpt::PrintDocument(doc, printer, &erro))
        throw Exception(QStringLiteral("Não foi possível imprimir o resumo: %1").arg(erro));
    }
  }
}

// The summary's previews are modal windows released with their run; nothing stays open.
void TF_Rel_Expedicao::QRDestroi() {}

// The dot-matrix path shares the selection and the SQL with B_ImprimeClick but shows no printer
// dialog or preview and does not run the stock calculation. Q_Relatorio must be open before
// imprimeMatricial is called.
void TF_Rel_Expedicao::SpeedButton1Click(TObject*) {
  if (!preparaSelecao()) return;
  abreRelatorio();
  Q_Relatorio->Open();
  imprimeMatricial();
}
