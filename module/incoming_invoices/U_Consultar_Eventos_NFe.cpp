/*
 * Shows one NF-e with its stored events, searches for further events and exports the XML of the
 * marked ones. Abrir creates the form, and ConsultaEventosNFe binds the invoice id to both queries
 * and opens them before showing it. A search goes either through the component or to the company's
 * events server, whose answer is split into fields and stored by GravarEventos where the handle is
 * still unknown; the events query is then reopened to show the result. Marks live in the "check"
 * column of that query, which the selection buttons write and the export reads.
 */
#include "module/incoming_invoices/U_Consultar_Eventos_NFe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QApplication>
#include <QProcess>
#include <QProgressDialog>
#include <QRegularExpression>

#include "module/edoc_control/U_ClienteEdoc.h"
#include "module/edoc_control/U_ControleTipoDocumento.h"
#include "module/edoc_control/U_EventosNFeComponente.h"
#include "module/framework/U_TAVRO.h"
#include "platform/data/DBTables.h"
#include "platform/files/Shell.h"
#include "platform/rtl/Variant.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"

namespace {

const QString kNenhum = QStringLiteral("Nenhum registro encontrado.");

void Aviso(const QString& texto) { MessageDlg(texto, mtWarning, mbOK); }

// Hourglass while a search runs; the normal cursor comes back however it ends.
struct Ampulheta {
  // The destructor sets the default cursor rather than the one found at the start, so an inner
  // instance would end the hourglass of an outer one.
  Ampulheta() { Screen->SetCursor(crHourGlass); }
  ~Ampulheta() { Screen->SetCursor(crDefault); }
};

// The server's event type names the file: keep it from leaving the chosen folder.
QString ParaNomeDeArquivo(QString s) {
  // Separators, colons and control characters become '_', so "a/b:c" turns into "a_b_c". The names
  // "." and ".." hold none of these yet mean folders, hence the separate test.
  for (QChar& c : s)
    if (c == u'/' || c == u'\\' || c == u':' || c.unicode() < 0x20) c = u'_';
  if (s == QLatin1String(".") || s == QLatin1String("..")) s = QStringLiteral("_");
  return s;
}

// Opens the folder with the desktop's file manager; true when it could be started. Goes
// through the shell runner, so tests see the call instead of a program starting.
bool AbrirPasta(const QString& pasta) {
  const QFileInfo fi(pasta);
  if (!fi.isDir()) return false;
  // The current runner can be read only by exchanging it: the first call hands it back and leaves
  // an empty one, the second puts it back at once. Without the second call later callers would
  // lose their runner.
  ShellRunner atual = SetShellRunner({});
  SetShellRunner(atual);
  const QStringList args{fi.absoluteFilePath()};
  return atual ? atual(QStringLiteral("xdg-open"), args) : QProcess::startDetached(QStringLiteral("xdg-open"), args);
}

}  // namespace

namespace consultareventos {

// Only the lines at even indexes are read as events: of five lines, those at 0, 2 and 4. A line
// that yields no fields is dropped, so the result can be shorter than the number of lines read.
std::vector<QStringList> LerRespostaServidor(const QString& resposta, QChar delimitador) {
  const QStringList linhas = edoc::LinhasResposta(resposta);
  std::vector<QStringList> eventos;
  for (qsizetype i = 0; i < linhas.size(); i += 2) {
    QStringList campos = edoc::CamposEntreAspas(linhas[i], delimitador);
    if (!campos.isEmpty()) eventos.push_back(std::move(campos));
  }
  return eventos;
}

namespace {
// One hook for the whole process, created at first use. The reference lets DefinirProgresso
// replace it and Andamento read it; an empty function means no hook is set.
Progresso& ProgressoAtual() {
  static Progresso p;
  return p;
}
}  // namespace

void DefinirProgresso(Progresso progresso) { ProgressoAtual() = std::move(progresso); }

}  // namespace consultareventos

namespace {

// The date part of the server's date-time: year in characters 1-4, month in 6-7, day in 9-10,
// whatever stands between them.
bool LerDataEvento(const QString& texto, TDateTime& dia) {
  // A text that is too short gives an empty slice, whose conversion fails, and TryEncodeDate
  // refuses impossible days such as the 31st of April. The time of day is not read, so the result
  // holds the date alone.
  bool okAno = false, okMes = false, okDia = false;
  const int ano = texto.mid(0, 4).toInt(&okAno), mes = texto.mid(5, 2).toInt(&okMes), d = texto.mid(8, 2).toInt(&okDia);
  return okAno && okMes && okDia && TryEncodeDate(ano, mes, d, dia);
}

// The progress of a long store: the hook the caller set, or a window with a cancel button.
class Andamento {
 public:
  explicit Andamento(int total) : total_(total) {}
  // The window has no parent to free it, so it goes here, also when an exception or a cancel
  // leaves GravarEventos early.
  ~Andamento() { delete janela_; }
  // False when the user cancelled.
  bool Avanca(int feitos) {
    // Reports at multiples of 500 and at the last event: 1200 events report at 500, 1000 and 1200.
    // A cancel therefore takes effect only at one of these counts.
    if (feitos % 500 != 0 && feitos != total_) return true;
    if (const auto& p = consultareventos::ProgressoAtual()) return p(feitos, total_);
    // Widgets need a QApplication; under a plain core application the store simply runs on without
    // progress.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return true;
    if (!janela_) {
      janela_ = new QProgressDialog(QStringLiteral("Gravando os eventos..."), QStringLiteral("Cancelar"), 0, total_);
      janela_->setWindowTitle(QStringLiteral("Consulta de Eventos"));
      janela_->setWindowModality(Qt::ApplicationModal);
      janela_->setMinimumDuration(500);
    }
    janela_->setValue(feitos);
    // Delivers waiting input while the loop holds the thread, so that a click on Cancelar shows in
    // wasCanceled() below. The modal window keeps the rest of the form from being used meanwhile.
    QCoreApplication::processEvents();
    return !janela_->wasCanceled();
  }

 private:
  int total_;
  QProgressDialog* janela_ = nullptr;
};

// Stores, each with its own statement, the events the invoice does not have yet. A handle or
// a date that does not read, or a failing insert, raises: the events stored before it stay,
// and a later search stores the rest. A cancel of the progress ends the same way, silently.
void GravarEventos(double idNotaFiscal, const std::vector<QStringList>& eventos) {
  // Both statements are prepared as texts once and get new parameter values for each event in the
  // loop.
  TQuery existe;
  existe.SetDatabaseName(QStringLiteral("Data_Base"));
  existe.SQL().SetText(QStringLiteral(
      "SELECT /*PRG# 6773*/ COUNT(*) FROM TAVRO_NFE.NOTA_FISCAL_EVENTOS\n"
      " WHERE ID_NOTA_FISCAL = :ID_NOTA_FISCAL AND HANDLE_EDOC = :HANDLE_EDOC"));
  TQuery insere;
  insere.SetDatabaseName(QStringLiteral("Data_Base"));
  insere.SQL().SetText(QStringLiteral(
      "INSERT /*PRG# 6773*/ INTO TAVRO_NFE.NOTA_FISCAL_EVENTOS\n"
      "  (ID_NOTA_FISCAL_EVENTOS, ID_NOTA_FISCAL, HANDLE_EDOC, DATA_HORA, TIPO, PROTOCOLO, SITUACAO, MOTIVO, XML)\n"
      "VALUES (TAVRO_NFE.SQ_NOTA_FISCAL_EVENTOS.NEXTVAL, :ID_NOTA_FISCAL, :HANDLE_EDOC, :DATA_HORA, :TIPO, :PROTOCOLO,\n"
      "        :SITUACAO, :MOTIVO, :XML)"));
  Andamento andamento(int(eventos.size()));
  int feitos = 0;
  for (const QStringList& ev : eventos) {
    // Fields go by position, in the order LocalizarEventosManager requests them: 0 handle, 1
    // date-time, 2 type, 3 protocol, 4 status, 5 reason, 6 XML. A field missing at the end of the
    // line reads as empty text instead of going out of range.
    auto f = [&ev](int i) { return i < ev.size() ? ev[i] : QString(); };
    bool ok = false;
    const double handle = f(0).trimmed().toDouble(&ok);
    if (!ok || handle != handle)
      throw Exception(QStringLiteral("Handle inválido no evento do servidor: \"%1\".").arg(f(0)));
    // The query is asked again for each event, not once for the whole list, so a handle that
    // appears twice in one answer is found the second time. It must be closed for the new
    // parameters to take effect at Open.
    existe.Close();
    existe.ParamByName(QStringLiteral("ID_NOTA_FISCAL")).SetAsFloat(idNotaFiscal);
    existe.ParamByName(QStringLiteral("HANDLE_EDOC")).SetAsFloat(handle);
    existe.Open();
    // The date is checked only for events about to be inserted; an unreadable date in an event
    // already stored does not stop the search.
    if (existe.Fields()[0]->AsInteger() == 0) {
      TDateTime dia;
      if (!LerDataEvento(f(1), dia))
        throw Exception(QStringLiteral("Data inválida no evento %1 do servidor: \"%2\".").arg(f(0).trimmed(), f(1)));
      QString xml = f(6);
      // The CDATA marks wrap the document inside the server's answer. They are removed so that the
      // column, and later the exported file, start with the XML itself.
      xml.remove(QLatin1String("<![CDATA[")).remove(QLatin1String("]]>"));
      insere.ParamByName(QStringLiteral("ID_NOTA_FISCAL")).SetAsFloat(idNotaFiscal);
      insere.ParamByName(QStringLiteral("HANDLE_EDOC")).SetAsFloat(handle);
      insere.ParamByName(QStringLiteral("DATA_HORA")).SetAsDateTime(dia);
      insere.ParamByName(QStringLiteral("TIPO")).SetAsString(f(2));
      insere.ParamByName(QStringLiteral("PROTOCOLO")).SetAsString(f(3));
      insere.ParamByName(QStringLiteral("SITUACAO")).SetAsString(f(4));
      insere.ParamByName(QStringLiteral("MOTIVO")).SetAsString(f(5));
      insere.ParamByName(QStringLiteral("XML")).SetAsString(xml);
      insere.ExecSQL();
    }
    // Events that were already stored count as done too, so the count reaches the total. Abort
    // comes after the current event has been handled.
    if (!andamento.Avanca(++feitos)) Abort();
  }
}

}  // namespace

// Holds the data objects apart from the visual ones. Members are destroyed in reverse order, so
// the data sources go before the queries they point to; keep the queries first.
struct TF_Consultar_Eventos_NFe::Dados {
  TQuery Q_NFe, Q_Eventos, Q_ParametrosEDoc;
  TDataSource DS_NFe, DS_Eventos;
  edoc::TClienteEdoc cliente;
};

TF_Consultar_Eventos_NFe::TF_Consultar_Eventos_NFe(TComponent* AOwner)
    : TF_Single_Form(AOwner), dados_(std::make_unique<Dados>()) {
  SetName(QStringLiteral("F_Consultar_Eventos_NFe"));
  SetCaption(QStringLiteral("Consultar Eventos NF-e"));
  SetBounds(0, 0, 900, 560);
  SetPosition(poScreenCenter);
  // These pointers only refer into dados_, which owns the objects: never delete them, and do not
  // use them once dados_ is gone.
  Q_NFe = &dados_->Q_NFe;
  Q_Eventos = &dados_->Q_Eventos;
  Q_ParametrosEDoc = &dados_->Q_ParametrosEDoc;
  DS_NFe = &dados_->DS_NFe;
  DS_Eventos = &dados_->DS_Eventos;
  for (auto [q, nome] : {std::pair{Q_NFe, "Q_NFe"}, {Q_Eventos, "Q_Eventos"}, {Q_ParametrosEDoc, "Q_ParametrosEDoc"}}) {
    q->SetName(QString::fromLatin1(nome));
    q->SetDatabaseName(QStringLiteral("Data_Base"));
  }
  // One branch per kind of country of the installation: exactly one of them yields the invoice.
  const QString pais = QStringLiteral("%1 (SELECT 1 FROM TAVRO.CONFIG_TAVRO C WHERE C.CODIGO_PAIS_EMPRESA = 5860)");
  const QString marca = QStringLiteral("/*PRG# 6773*/");
  Q_NFe->SQL().SetText(SqlNotaFiscalDescrita(marca, pais.arg(QStringLiteral("EXISTS"))) +
                       QStringLiteral("\nUNION ALL\n") +
                       SqlNotaFiscalDescrita(marca, pais.arg(QStringLiteral("NOT EXISTS"))));
  // The display format is set after each open because the fields may not exist before it;
  // FindField lets a missing column pass.
  Q_NFe->AfterOpen = [this](TDataSet*) {
    if (TField* v = Q_NFe->FindField(QStringLiteral("VALOR_TOTAL"))) v->SetDisplayFormat(QStringLiteral("###,###,##0.00"));
  };
  DS_NFe->SetDataSet(Q_NFe);

  Q_Eventos->SQL().SetText(QStringLiteral(
      "SELECT /*PRG# 6773*/ 0 \"check\", ID_NOTA_FISCAL_EVENTOS, ID_NOTA_FISCAL, HANDLE_EDOC, DATA_HORA, TIPO,\n"
      "       PROTOCOLO, SITUACAO, MOTIVO, XML\n"
      "  FROM TAVRO_NFE.NOTA_FISCAL_EVENTOS\n"
      " WHERE ID_NOTA_FISCAL = :ID_NOTA_FISCAL\n"
      " ORDER BY ID_NOTA_FISCAL_EVENTOS"));
  // "check" is a constant in the SELECT, not a table column. With cached updates, posting a mark
  // stays in memory, and reopening the query brings every mark back to 0.
  Q_Eventos->SetCachedUpdates(true);
  Q_Eventos->AfterOpen = [this](TDataSet*) {
    if (TField* d = Q_Eventos->FindField(QStringLiteral("DATA_HORA"))) d->SetDisplayFormat(QStringLiteral("dd/mm/yyyy hh:mm:ss"));
  };
  Q_Eventos->OnNewRecord = [this](TDataSet*) { Q_Eventos->FieldByName(QStringLiteral("Check"))->SetAsInteger(0); };
  DS_Eventos->SetDataSet(Q_Eventos);

  // The events server is the company's own (XML_ columns); the managers keep the EDOC_ ones.
  Q_ParametrosEDoc->SQL().SetText(QStringLiteral(
      "SELECT /*PRG# 6773*/ P.XML_USUARIO, LOWER(P.XML_HOST) XML_HOST, P.XML_PORTA, P.XML_GRUPO, P.XML_SENHA,\n"
      "       P.EDOC_SERIE_SCAN, P.EDOC_MOTIVOS_CONTINGENCIA, P.EDOC_DELIMITADOR, TAVRO.SO_NUMERO(E.CGC) CNPJ,\n"
      "       P.IDENTIFICACAO_AMBIENTE_NFE, UF.FUSO_HORARIO, UF.UF\n"
      "  FROM TAVRO_NFE.PARAMETROS P, TAVRO_FIS.EMPRESA E, TAVRO_MAT.ESTADO UF\n"
      " WHERE P.CODIGO_EMPRESA = E.CODIGO_EMPRESA\n"
      "   AND UF.UF = E.UF\n"
      "   AND P.CODIGO_EMPRESA = DECODE(:CODIGO_EMPRESA, 0, TAVRO.PKG_TAVRO.GET_EMPRESA, :CODIGO_EMPRESA)"));
  // Sets the company at each open, so a change of company is followed. For 0 the statement's
  // DECODE takes the company from GET_EMPRESA instead.
  Q_ParametrosEDoc->BeforeOpen = [this](TDataSet*) {
    Q_ParametrosEDoc->ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetValue(EmpresaAtual());
  };

  // ---- tool bar
  B_Sair->SetVisible(false);
  // The form owns each button and the tool bar is only its parent; the position 0, 0 is
  // provisional until Arrange() lays out the bar.
  auto botao = [this](const char* nome, const QString& legenda, const QString& dica) {
    auto* b = new TSpeedButton(this);
    b->SetName(QString::fromLatin1(nome));
    b->SetParent(ToolBar1);
    b->SetCaption(legenda);
    b->SetHint(dica);
    b->SetShowHint(true);
    b->SetFlat(true);
    b->SetBounds(0, 0, 90, 26);
    return b;
  };
  // The names do not tell what these buttons do: B_Imprime starts the search and B_Visualiza
  // closes the form, taking the place of the hidden B_Sair.
  B_Imprime = botao("B_Imprime", QStringLiteral("&Localizar"), QStringLiteral("Localizar eventos da NF-e"));
  B_Imprime->SetSearchGlyph();
  B_Exportar = botao("B_Exportar", QStringLiteral("&Baixar XML"), QStringLiteral("Baixar e exportar o arquivo XML"));
  B_Visualiza = botao("B_Visualiza", QStringLiteral("&Sair"), QStringLiteral("Fechar a tela"));
  ToolBar1->Arrange();
  B_Imprime->OnClick = [this](TObject* s) { B_ImprimeClick(s); };
  B_Exportar->OnClick = [this](TObject* s) { B_ExportarClick(s); };
  B_Visualiza->OnClick = [this](TObject* s) { B_VisualizaClick(s); };

  // ---- header of the invoice
  auto* cabecalho = new TPanel(this);
  cabecalho->SetName(QStringLiteral("P_Cabecalho"));
  cabecalho->SetParent(this);
  cabecalho->SetAlign(alTop);
  cabecalho->SetHeight(172);
  cabecalho->SetCaption({});
  // Places a caption with its data-bound value 15 pixels lower. For y = 40 the value covers 55 to
  // 72, clear of the next row at 76. The values fill in when Q_NFe opens, with no further code.
  auto campo = [this](TWinControl* pai, const QString& rotulo, const char* coluna, int x, int y, int largura) {
    auto* l = new TLabel(this);
    l->SetParent(pai);
    l->SetCaption(rotulo);
    l->SetBounds(x, y, largura, 14);
    auto* t = new TDBText(this);
    t->SetName(QStringLiteral("DBText_") + QString::fromLatin1(coluna));
    t->SetParent(pai);
    t->SetBounds(x, y + 15, largura, 17);
    t->SetDataSource(DS_NFe);
    t->SetDataField(QString::fromLatin1(coluna));
  };
  campo(cabecalho, QStringLiteral("ID"), "ID_NOTA_FISCAL", 8, 4, 80);
  campo(cabecalho, QStringLiteral("Tipo"), "TIPO", 96, 4, 70);
  campo(cabecalho, QStringLiteral("Documento"), "NUMERO_DOCUMENTO", 174, 4, 90);
  campo(cabecalho, QStringLiteral("Chave de Acesso"), "CHAVE_ACESSO", 272, 4, 330);
  campo(cabecalho, QStringLiteral("Entidade"), "ID_ENTIDADE_DEST", 8, 40, 80);
  campo(cabecalho, QStringLiteral("Razão Social"), "NOME_DEST", 96, 40, 330);
  campo(cabecalho, QStringLiteral("Data Emissão"), "DATA_EMISSAO", 434, 40, 90);
  campo(cabecalho, QStringLiteral("Valor"), "VALOR_TOTAL", 532, 40, 100);
  campo(cabecalho, QStringLiteral("Situação"), "SITUACAO_NOTA", 8, 76, 200);
  campo(cabecalho, QStringLiteral("Modo"), "MODO", 216, 76, 150);
  campo(cabecalho, QStringLiteral("Protocolo"), "PROTOCOLO", 374, 76, 260);
  campo(cabecalho, QStringLiteral("Feito por"), "USUARIO_CRIACAO", 642, 76, 120);
  GB_Cancelamento = new TGroupBox(this);
  GB_Cancelamento->SetName(QStringLiteral("GB_Cancelamento"));
  GB_Cancelamento->SetParent(cabecalho);
  GB_Cancelamento->SetCaption(QStringLiteral(" Cancelamento "));
  // The box's title takes its top line: the fields start below it.
  GB_Cancelamento->SetBounds(8, 108, 760, 58);
  // Positions inside the box count from its own corner: y = 20 puts the value at 35 to 52, within
  // the height of 58.
  campo(GB_Cancelamento, QStringLiteral("Protocolo"), "PROTOCOLO_CANCELAMENTO", 8, 20, 300);
  campo(GB_Cancelamento, QStringLiteral("Feito por"), "USUARIO_CANCELAMENTO", 320, 20, 120);

  // ---- selection buttons
  auto* rodape = new TPanel(this);
  rodape->SetName(QStringLiteral("P_Rodape"));
  rodape->SetParent(this);
  rodape->SetAlign(alBottom);
  rodape->SetHeight(36);
  rodape->SetCaption({});
  auto selecao = [this, rodape](const char* nome, const QString& legenda, int x) {
    auto* b = new TButton(this);
    b->SetName(QString::fromLatin1(nome));
    b->SetParent(rodape);
    b->SetCaption(legenda);
    b->SetBounds(x, 6, 120, 25);
    return b;
  };
  b_SelecionarTodos = selecao("b_SelecionarTodos", QStringLiteral("Selecionar Todos"), 8);
  b_DesmarcarTodos = selecao("b_DesmarcarTodos", QStringLiteral("Desmarcar Todos"), 136);
  b_InverterSelecao = selecao("b_InverterSelecao", QStringLiteral("Inverter Seleção"), 264);
  b_SelecionarTodos->OnClick = [this](TObject* s) { b_SelecionarTodosClick(s); };
  b_DesmarcarTodos->OnClick = [this](TObject* s) { b_DesmarcarTodosClick(s); };
  b_InverterSelecao->OnClick = [this](TObject* s) { b_InverterSelecaoClick(s); };

  // ---- events grid
  GB_Eventos = new TGroupBox(this);
  GB_Eventos->SetName(QStringLiteral("GB_Eventos"));
  GB_Eventos->SetParent(this);
  // Takes the space that the top and bottom panels leave, so the grid grows with the window.
  GB_Eventos->SetAlign(alClient);
  GB_Eventos->SetCaption(QStringLiteral(" Eventos vinculados à NF-e  "));
  DBGrid1 = new TDBGrid(this);
  DBGrid1->SetName(QStringLiteral("DBGrid1"));
  DBGrid1->SetParent(GB_Eventos);
  DBGrid1->SetAlign(alClient);
  DBGrid1->SetDataSource(DS_Eventos);
  struct Coluna {
    const char* campo;
    const char* titulo;
    int largura;
  };
  static const Coluna kColunas[] = {{"check", "Sel.", 36},        {"DATA_HORA", "Data Hora", 150},
                                    {"TIPO", "Evento", 160},        {"PROTOCOLO", "Protocolo", 150},
                                    {"SITUACAO", "Situação", 70}, {"MOTIVO", "Retorno SEFAZ", 300}};
  for (const Coluna& c : kColunas) {
    TColumn* col = DBGrid1->Columns()->Add();
    col->SetFieldName(QString::fromLatin1(c.campo));
    col->Title()->SetCaption(QString::fromUtf8(c.titulo));
    col->SetWidth(c.largura);
    // Only the mark can be edited. Its two states must stay "1" and "0", since MarcarEventos and
    // B_ExportarClick test for 1. This comparison is case-sensitive, so the name in kColunas has
    // to be exactly "check".
    if (col->FieldName() == QLatin1String("check")) col->SetCheckBox(true, QStringLiteral("1"), QStringLiteral("0"));
    else col->SetReadOnly(true);
  }
  // Stays last, so that the base class's creation step finds the queries and controls in place.
  DoCreate();
}

TF_Consultar_Eventos_NFe::~TF_Consultar_Eventos_NFe() {
  // dados_ is destroyed before the base class frees the controls; detaching the grid first keeps
  // it from reaching a data source that no longer exists.
  if (DBGrid1) DBGrid1->SetDataSource(nullptr);
}

void TF_Consultar_Eventos_NFe::Abrir(double id_nota_fiscal) {
  // ConsultaEventosNFe returns only when the modal form closes, so the pointer frees the form
  // after use, and also when opening a query raises.
  std::unique_ptr<TF_Consultar_Eventos_NFe> f(new TF_Consultar_Eventos_NFe(Application));
  f->ConsultaEventosNFe(id_nota_fiscal);
}

void TF_Consultar_Eventos_NFe::ConsultaEventosNFe(double id_nota_fiscal) {
  // Kept for the searches started later by the button, which store their events under this id.
  idNotaFiscal_ = id_nota_fiscal;
  Q_NFe->Close();
  Q_Eventos->Close();
  Q_NFe->ParamByName(QStringLiteral("ID_NOTA_FISCAL")).SetAsFloat(id_nota_fiscal);
  Q_Eventos->ParamByName(QStringLiteral("ID_NOTA_FISCAL")).SetAsFloat(id_nota_fiscal);
  Q_NFe->Open();
  Q_Eventos->Open();
  ShowModal();
}

void TF_Consultar_Eventos_NFe::FormShow(TObject* Sender) {
  TF_Single_Form::FormShow(Sender);
  // B_ImprimeClick disables the button, and this is where it is enabled again: one search for each
  // time the form is shown.
  B_Imprime->SetEnabled(true);
}

void TF_Consultar_Eventos_NFe::B_VisualizaClick(TObject*) {
  Q_NFe->Close();
  Q_Eventos->Close();
  Close();
}

void TF_Consultar_Eventos_NFe::B_ImprimeClick(TObject*) {
  B_Imprime->SetEnabled(false);
  // The company comes from the invoice on screen, not from EmpresaAtual(), and its messenger
  // setting picks the way: "N" uses the component, any other value the events server.
  const int empresa = Q_NFe->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->AsInteger();
  if (ObterMensageiro(empresa) == QLatin1String("N")) LocalizarEventosComponente();
  else LocalizarEventosManager();
}

bool TF_Consultar_Eventos_NFe::ConfigurarServidor() {
  // Reopening reads the parameters afresh for each search, so changed settings apply without
  // closing the form.
  Q_ParametrosEDoc->Close();
  Q_ParametrosEDoc->Open();
  try {
    dados_->cliente.Configurar(*Q_ParametrosEDoc, Null(), QStringLiteral("XML_"));
  } catch (const Exception& e) {
    // A configuration that cannot be used ends as a warning and false; ServerURL keeps its former
    // value, and the caller stops before sending a request.
    Aviso(e.Message());
    return false;
  }
  ServerURL = dados_->cliente.ServerURL();
  return true;
}

void TF_Consultar_Eventos_NFe::LocalizarEventosManager() {
  {
    // The inner block ends the hourglass before the events are reloaded. Each early return inside
    // it leaves the grid as it is, marks included.
    Ampulheta ampulheta;
    if (!ConfigurarServidor()) return;
    const QString chave = Q_NFe->FieldByName(QStringLiteral("CHAVE_ACESSO"))->AsString();
    QString resposta;
    try {
      // The order of Campos is a contract with GravarEventos, which reads the fields by position;
      // change both together. The filter limits the answer to the events of this access key.
      resposta = dados_->cliente.Get(edoc::kPrefixo +
                                     QStringLiteral("nfe/consulta?Campos=handle,datahoraevento,tipo,protocolo,situacao,"
                                                    "motivo,xmldestinatario&Visao=TspdVWEventos&Filtro=chavenota=") +
                                     chave);
    } catch (const Exception& e) {
      MessageDlg(QStringLiteral("Erro ao executar consulta:") + e.Message(), mtError, mbOK);
      return;
    }
    // The server can report a failure as the text of an ordinary answer, without Get raising. This
    // test and the next must come before parsing, or the message would be read as event lines.
    if (resposta.contains(QLatin1String("EXCEPTION"))) {
      Aviso(QStringLiteral("Ocorreu um erro ao executar consulta: ") + u'"' + resposta + u'"');
      return;
    }
    if (resposta.contains(QLatin1String("Nenhum registro encontrado"))) {
      MessageDlg(kNenhum, mtInformation, mbOK);
      return;
    }
    const QString separador = dados_->cliente.delimitador();
    // Only the first character of the configured delimiter counts; with none configured, a null
    // character is passed on.
    const QChar delimitador = separador.isEmpty() ? QChar() : separador.front();
    GravarEventos(idNotaFiscal_, consultareventos::LerRespostaServidor(resposta, delimitador));
  }
  Q_Eventos->Close();
  Q_Eventos->Open();
}

void TF_Consultar_Eventos_NFe::LocalizarEventosComponente() {
  // A negative result means there is nothing to reload; zero or more reopens the events query.
  if (LocalizarEventosNFeComponente(idNotaFiscal_, Q_NFe->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->AsInteger(),
                                    Q_NFe->FieldByName(QStringLiteral("CHAVE_ACESSO"))->AsString()) < 0)
    return;
  Q_Eventos->Close();
  Q_Eventos->Open();
}

// Modo 1 marks every row, 0 clears every row and 2 inverts: a 1 becomes 0 and any other value 1.
void TF_Consultar_Eventos_NFe::MarcarEventos(int Modo) {
  if (!Q_Eventos->Active() || Q_Eventos->IsEmpty()) return;
  // The loop moves the dataset's own cursor, so the user's row is remembered here and restored at
  // the end. With the controls disabled the grid does not follow each step.
  const TBookmark marca = Q_Eventos->Bookmark();
  Q_Eventos->DisableControls();
  Q_Eventos->First();
  while (!Q_Eventos->Eof()) {
    TField* m = Q_Eventos->FieldByName(QStringLiteral("Check"));
    const int novo = Modo == 2 ? (m->AsInteger() == 1 ? 0 : 1) : Modo;
    // Each row needs its own Edit and Post; the cached updates keep the change from reaching the
    // table.
    Q_Eventos->Edit();
    m->SetAsInteger(novo);
    Q_Eventos->Post();
    Q_Eventos->Next();
  }
  if (Q_Eventos->BookmarkValid(marca)) Q_Eventos->GotoBookmark(marca);
  Q_Eventos->EnableControls();
}

void TF_Consultar_Eventos_NFe::b_SelecionarTodosClick(TObject*) { MarcarEventos(1); }
void TF_Consultar_Eventos_NFe::b_DesmarcarTodosClick(TObject*) { MarcarEventos(0); }
void TF_Consultar_Eventos_NFe::b_InverterSelecaoClick(TObject*) { MarcarEventos(2); }

void TF_Consultar_Eventos_NFe::B_ExportarClick(TObject*) {
  QString pasta;
  if (!SelectDirectory(QStringLiteral("Selecione a pasta"), QString(), pasta)) return;
  if (!Q_Eventos->Active() || Q_Eventos->IsEmpty()) return;
  const QString chave = Q_NFe->FieldByName(QStringLiteral("CHAVE_ACESSO"))->AsString();
  int salvos = 0;
  const TBookmark marca = Q_Eventos->Bookmark();
  Q_Eventos->DisableControls();
  // Re-enables the controls from a destructor because a failed write throws out of the loop, and
  // the grid would otherwise stay frozen. It is created right after DisableControls so that the
  // two calls stay paired.
  struct Reabilita {
    TQuery* q;
    ~Reabilita() { q->EnableControls(); }
  } reabilita{Q_Eventos};
  Q_Eventos->First();
  while (!Q_Eventos->Eof()) {
    TField* xml = Q_Eventos->FieldByName(QStringLiteral("XML"));
    // A marked event without XML is passed over and does not count as saved.
    if (Q_Eventos->FieldByName(QStringLiteral("Check"))->AsInteger() == 1 && !xml->IsNull()) {
      // The event id makes the name unique, so two events of the same type do not overwrite each
      // other. Only the file name is cleaned, since the folder needs its separators.
      const QString nome = QDir(pasta).filePath(
          ParaNomeDeArquivo(chave + u'_' + Q_Eventos->FieldByName(QStringLiteral("TIPO"))->AsString() + u'_' +
                            Q_Eventos->FieldByName(QStringLiteral("ID_NOTA_FISCAL_EVENTOS"))->AsString() +
                            QStringLiteral(".xml")));
      QFile arquivo(nome);
      const QByteArray bytes = xml->AsString().toUtf8();
      // Truncate replaces a file left by an earlier export. A short write counts as a failure like
      // a failed open; files written before it stay in the folder.
      if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate) || arquivo.write(bytes) != bytes.size())
        throw Exception(QStringLiteral("Não foi possível gravar o arquivo %1.").arg(nome));
      ++salvos;
    }
    Q_Eventos->Next();
  }
  if (Q_Eventos->BookmarkValid(marca)) Q_Eventos->GotoBookmark(marca);
  // The question appears only when at least one file was written. If the folder cannot be opened
  // afterwards, no message follows, as the result of AbrirPasta is not used.
  if (salvos > 0 &&
      MessageDlg(QStringLiteral("Arquivos salvos na pasta selecionada. Deseja abrir a pasta?"), mtConfirmation, mbYesNo) ==
          mrYes)
    AbrirPasta(pasta);
}
