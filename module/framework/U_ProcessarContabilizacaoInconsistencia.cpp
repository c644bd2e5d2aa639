/*
 * Shows the rows of tavro_fis.inconsistencia_contabilizacao in a read-only grid and prints them as
 * a portrait A4 report. One column table drives both, so grid and report keep the same headings in
 * the same order. The constructor builds query, grid and report design before calling DoCreate,
 * and FormCreate prepares the two header texts that the report picks up just before it prints. A
 * click on the print button lays the whole report out in memory first, then hands the document to
 * the replaceable printing function or to the default printer.
 */
#include "module/framework/U_ProcessarContabilizacaoInconsistencia.h"

#include "module/framework/U_TAVRO.h"
#include "platform/data/DBTables.h"
#include "platform/report/DataSetRowSource.h"
#include "platform/report/Layout.h"
#include "platform/report/Render.h"
#include "platform/report/Report.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBGrids.h"

TF_ProcessarContabilizacaoInconsistencia* F_ProcessarContabilizacaoInconsistencia = nullptr;

namespace {

// The function-local static is built on the first call, so SetImpressora can be used before any
// form exists. Returning a reference lets the setter assign to the same object that the click
// handler tests and calls.
TF_ProcessarContabilizacaoInconsistencia::TImpressora& Impressora() {
  static TF_ProcessarContabilizacaoInconsistencia::TImpressora impressora;
  return impressora;
}

// Turns a false result into an exception carrying the text PrintDocument left in erro, so a failed
// print is not silent.
void ImprimeNaPadrao(const rpt::Document& doc) {
  QString erro;
  if (!rpt::PrintDocument(doc, QString(), 1, &erro))
    throw Exception(QStringLiteral("Não foi possível imprimir o relatório: ") + erro);
}

// titulo serves both grid and report, while left and width place only the report's columns. Each
// column must start after the one before it ends: Data covers 62 to 130 and Chave starts at 132.
struct ColunaProcessarContabilizacaoInconsistencia {
  const char* titulo;
  const char* campo;      // in the grid
  const char* relatorio;  // in the report's detail
  double left, width;
};

// Grid and report share the columns; the report prints the whole description.
const ColunaProcessarContabilizacaoInconsistencia kColunasProcessarContabilizacaoInconsistencia[] = {
    {"Empresa", "CODIGO_EMPRESA", "CODIGO_EMPRESA", 0, 58},
    {"Data", "DATA", "DATA", 62, 68},
    {"Chave", "CHAVE", "CHAVE", 132, 96},
    {"Espécie", "ESPECIE", "ESPECIE", 230, 60},
    {"Documento", "DOCUMENTO", "DOCUMENTO", 292, 80},
    {"Descrição", "DESCRICAO", "DESCRICAO_ERRO", 374, 371},
};

}  // namespace

TF_ProcessarContabilizacaoInconsistencia::TF_ProcessarContabilizacaoInconsistencia(TComponent* AOwner)
    : TF_Single_Form5(AOwner) {
  SetName(QStringLiteral("F_ProcessarContabilizacaoInconsistencia"));
  SetCaption(QStringLiteral("Inconsistências Contábeis"));
  SetBounds(0, 0, 780, 420);

  B_Imprime = new TSpeedButton(this);
  B_Imprime->SetName(QStringLiteral("B_Imprime"));
  B_Imprime->SetParent(ToolBar1);
  B_Imprime->SetCaption(QStringLiteral("&Imprime"));
  B_Imprime->SetHint(QStringLiteral("Imprimir o relatório"));
  B_Imprime->SetShowHint(true);
  B_Imprime->SetFlat(true);
  B_Imprime->OnClick = [this](TObject* s) { B_ImprimeClick(s); };
  ToolBar1->Arrange();

  Q_Inconsistencia = std::make_unique<TQuery>();
  Q_Inconsistencia->SetName(QStringLiteral("Q_Inconsistencia"));
  Q_Inconsistencia->SetDatabaseName(QStringLiteral("Data_Base"));
  // The grid reads the first 250 characters as descricao, while i.* still brings the full
  // descricao_erro for the report. An error of 300 characters is cut in the grid and printed
  // whole.
  Q_Inconsistencia->SQL().Add(QStringLiteral("select i.*, substr(i.descricao_erro, 1, 250) descricao"));
  Q_Inconsistencia->SQL().Add(QStringLiteral("from tavro_fis.inconsistencia_contabilizacao i"));
  Q_Inconsistencia->SQL().Add(QStringLiteral("order by i.data, i.especie"));
  DS_Inconsistencia = std::make_unique<TDataSource>();
  DS_Inconsistencia->SetName(QStringLiteral("DS_Inconsistencia"));
  DS_Inconsistencia->SetDataSet(Q_Inconsistencia.get());

  DBGrid1 = new TDBGrid(this);
  DBGrid1->SetName(QStringLiteral("DBGrid1"));
  DBGrid1->SetParent(this);
  DBGrid1->SetAlign(alClient);
  DBGrid1->SetReadOnly(true);
  // The existing options are kept; only row selection and its constant display are added and
  // editing is masked out.
  DBGrid1->SetOptions((DBGrid1->Options() | dgRowSelect | dgAlwaysShowSelection) & ~dgEditing);
  for (const ColunaProcessarContabilizacaoInconsistencia& c : kColunasProcessarContabilizacaoInconsistencia) {
    TColumn* col = DBGrid1->Columns()->Add();
    col->SetFieldName(QString::fromUtf8(c.campo));
    col->Title()->SetCaption(QString::fromUtf8(c.titulo));
    col->Title()->SetAlignment(taCenter);
  }
  // The footer and widths go by position in the column table: 0 is Empresa, 1 Data, 4 Documento
  // and 5 Descrição. Reordering the table means changing these indexes too.
  DBGrid1->Columns()->Items(0)->SetFooterKind(fkCount);
  DBGrid1->Columns()->Items(0)->SetFooterFormat(QStringLiteral("Total:,0"));
  DBGrid1->Columns()->Items(1)->SetWidth(80);
  DBGrid1->Columns()->Items(4)->SetWidth(80);
  DBGrid1->Columns()->Items(5)->SetWidth(360);
  DBGrid1->SetShowFooter(true);
  DBGrid1->SetDataSource(DS_Inconsistencia.get());

  MontaRelatorio();
  // Comes last so that whatever it sets off finds the query, grid and report already built.
  DoCreate();
}

TF_ProcessarContabilizacaoInconsistencia::~TF_ProcessarContabilizacaoInconsistencia() {
  // The query and data source members are destroyed before the base class releases the controls it
  // owns, so the grid must let go of the source here.
  DBGrid1->SetDataSource(nullptr);
  // Off the form while the grid is whole: hiding a grid during its own destruction asks
  // for column titles it no longer has.
  DBGrid1->SetParent(nullptr);
}

void TF_ProcessarContabilizacaoInconsistencia::MontaRelatorio() {
  using namespace rpt;
  Relatorio = std::make_unique<Report>();
  Report& r = *Relatorio;
  r.name = QStringLiteral("Relatorio");
  r.title = QStringLiteral("Relação Inconsistências Contabilização");
  r.page = PageSetup::A4(Orientation::Portrait);
  r.page.marginLeftMm = r.page.marginRightMm = r.page.marginTopMm = 6.35;
  r.page.marginBottomMm = 19.05;
  // Taken after orientation and margins are set; the title, the rules and the page number are all
  // placed by it.
  const double largura = r.page.BandWidth();

  Band& cab = r.AddBand(BandKind::PageHeader, QStringLiteral("Cabecalho"), 92);
  Element& titulo = cab.AddLabel(QStringLiteral("QRL_Titulo"), r.title, 0, 0, largura, 22);
  titulo.align = Align::Right;
  titulo.font.size = 12;
  titulo.font.bold = true;
  cab.AddLabel(QStringLiteral("QRL_EmpresaTitulo"), QStringLiteral("Empresa:"), 0, 26, 62).font.bold = true;
  // Left blank in the design, like QRL_Periodo below; RelatorioBeforePrint finds both by name and
  // fills them.
  cab.AddLabel(QStringLiteral("QRL_Empresa"), QString(), 66, 26, largura - 66);
  cab.AddLabel(QStringLiteral("QRL_PeriodoTitulo"), QStringLiteral("Período:"), 0, 44, 62).font.bold = true;
  cab.AddLabel(QStringLiteral("QRL_Periodo"), QString(), 66, 44, largura - 66);
  cab.AddShape(QStringLiteral("QRS_Cabecalho"), ShapeKind::HorizontalLine, 0, 64, largura, 1);
  for (const ColunaProcessarContabilizacaoInconsistencia& c : kColunasProcessarContabilizacaoInconsistencia)
    cab.AddLabel(QStringLiteral("QRL_") + QString::fromUtf8(c.campo), QString::fromUtf8(c.titulo), c.left, 70,
                 c.width).font.bold = true;
  cab.AddShape(QStringLiteral("QRS_Colunas"), ShapeKind::HorizontalLine, 0, 89, largura, 1);

  Band& det = r.AddBand(BandKind::Detail, QStringLiteral("Detalhe"), 17);
  for (const ColunaProcessarContabilizacaoInconsistencia& c : kColunasProcessarContabilizacaoInconsistencia) {
    Element& e = det.AddField(QStringLiteral("QRD_") + QString::fromUtf8(c.relatorio), QString::fromUtf8(c.relatorio),
                              c.left, 0, c.width);
    // Only the description may wrap and grow, since it alone prints text of open length; the other
    // fields stay on one line.
    if (QString::fromUtf8(c.relatorio) == QLatin1String("DESCRICAO_ERRO")) {
      e.wordWrap = true;
      e.stretch = true;
    }
  }

  Band& rod = r.AddBand(BandKind::PageFooter, QStringLiteral("Rodape"), 24);
  rod.AddShape(QStringLiteral("QRS_Rodape"), ShapeKind::HorizontalLine, 0, 0, largura, 1);
  rod.AddLabel(QStringLiteral("QRL_Sistema"), QStringLiteral("Tavro - Sistemas Corporativos - RB"), 0, 5, 300);
  rod.AddSys(QStringLiteral("QRS_Emissao"), SysKind::Date, QStringLiteral("Emissão: "), 420, 5, 160);
  rod.AddSys(QStringLiteral("QRS_Pagina"), SysKind::PageNumber, QStringLiteral("Pag.: "), largura - 120, 5, 120).align =
      Align::Right;

  // The callback holds this, which is sound because the form owns Relatorio and the design goes
  // away with it.
  r.beforePrint = [this](Report& rel) { RelatorioBeforePrint(rel); };
}

void TF_ProcessarContabilizacaoInconsistencia::FormCreate(TObject* Sender) {
  TF_Single_Form5::FormCreate(Sender);
  sEmpresaContabil = NomeEmpresa(EmpresaAtual().AsFloat());
  const QString hoje = DateToStr(DataServidor());
  // Both ends of the period are the server's current date, not the range of the rows listed.
  sPeriodoContabil = hoje + QStringLiteral(" a ") + hoje;
}

void TF_ProcessarContabilizacaoInconsistencia::FormShow(TObject* Sender) { TF_Single_Form5::FormShow(Sender); }

void TF_ProcessarContabilizacaoInconsistencia::B_ImprimeClick(TObject* /*Sender*/) {
  // The report walks the rows; the grid stays on the row the user was reading.
  TQuery& q = *Q_Inconsistencia;
  const int linha = q.RecNo();
  q.DisableControls();
  rpt::Document doc;
  try {
    rpt::DataSetRowSource linhas(q);
    // Layout finishes before anything is printed, so an error while reading rows sends nothing to
    // the printer. The catch turns the controls back on before rethrowing, or the grid would stay
    // frozen.
    doc = rpt::LayoutReport(*Relatorio, &linhas);
  } catch (...) {
    q.EnableControls();
    throw;
  }
  // Runs while the controls are still disabled, so the grid does not show the jump back. A record
  // number of zero means there is no row to return to.
  if (linha > 0) q.SetRecNo(linha);
  q.EnableControls();
  if (Impressora()) Impressora()(doc);
  else ImprimeNaPadrao(doc);
}

void TF_ProcessarContabilizacaoInconsistencia::RelatorioBeforePrint(rpt::Report& Sender) {
  // The result is dereferenced directly, so these names must match the labels added in
  // MontaRelatorio.
  Sender.FindElement(QStringLiteral("QRL_Empresa"))->text = sEmpresaContabil;
  Sender.FindElement(QStringLiteral("QRL_Periodo"))->text = sPeriodoContabil;
}

// The replacement is shared by every instance of the form and stays until the next call.
void TF_ProcessarContabilizacaoInconsistencia::SetImpressora(TImpressora impressora) {
  Impressora() = std::move(impressora);
}
