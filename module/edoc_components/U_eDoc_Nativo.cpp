/*
 * Builds the e-Doc manager window in code and holds services its other units share. The
 * constructor ties the queries in Dados to their SQL and events, lays out panels, tabs and grids,
 * and ends with DoCreate. FormCreate then loads printers and ini settings, FormShow fits buttons
 * and emission modes to the documents at hand, and configuraAbaAtiva does the same when the tab
 * changes. Static helpers feed the NF-e builder with database values. The factory creates the
 * form, configures its three document components, and is registered while the program starts.
 */
#include "module/edoc_components/U_eDoc_Nativo.h"
#include "module/edoc_components/U_eDoc_NativoComprovante.h"
#include "module/printing/U_Rel_Nota_Avulsa_Certificado.h"
#include "module/printing/U_eDocImpressaoDocumentos.h"

#include <QApplication>
#include <QImage>
#include <QStyle>
#include <QTextEdit>
#include <QThread>

#include <algorithm>

#include <QClipboard>
#include <QCursor>
#include <QDir>
#include <QGuiApplication>

#include "module/edoc_control/U_FaturamentoEdoc.h"
#include "module/edoc_control/U_PassosRomaneio.h"
#include "module/edoc_control/U_ClienteEdoc.h"
#include "module/edoc_control/U_CupomEdoc.h"
#include "module/edoc_control/U_ConfiguracaoComponentes.h"
#include "module/edoc_components/U_eDoc_NativoComum_p.h"
#include "module/edoc_components/U_eDoc_Nativo_p.h"
#include "module/edoc_control/tx2/SQL_CTeSelecionado.h"
#include "module/framework/U_RetornoEdoc.h"
#include "module/edoc_control/U_eDocComum.h"
#include "module/framework/U_TAVRO.h"
#include "platform/data/DBTables.h"
#include "platform/files/IniFiles.h"
#include "platform/report/Printers.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "platform/vendor/Componentes.h"

// Names the current manager without owning it. The factory sets it and the destructor clears it,
// so it is null while no manager exists and must be tested before use.
TF_eDoc_Nativo* F_eDoc_Nativo = nullptr;

namespace {

using nativo::comum::kIdentificadorNotasEntrada;

using nativo::comum::CampoNativo;
using nativo::comum::Reabrir;
using nativo::comum::TextoAmbiente;
using nativo::comum::Valor;
using nativo::comum::Vazia;

// A key of nfeConfig.ini: missing or empty gives the default, which is then written back.
int LerInteiro(TIniFile& ini, const char* chave, const char* padrao, bool& escrever) {
  // Blanks count as empty. The flag is only raised here and never lowered, so callers start it at
  // false; text that is not a number goes on to StrToInt and fails there, without being replaced
  // by the default.
  QString v = ini.ReadString(QStringLiteral("NFe"), QString::fromLatin1(chave), QString()).trimmed();
  if (v.isEmpty()) {
    v = QString::fromLatin1(padrao);
    escrever = true;
  }
  return StrToInt(v);
}

}  // namespace

// Owns the queries and data sources by value, while the form's Q_ and DS_ pointers merely point
// into it. Members are destroyed in reverse order, so the update object and the data sources go
// before the queries they refer to.
struct TF_eDoc_Nativo::Dados {
  TQuery Q_NFe, Q_NotasDestinadas, Q_Cte, Q_NFSe, Q_Romaneio, Q_OrdemCompra, Q_Viagem, Q_MDFe, Q_Parametros,
      Q_ParametrosVendas, Q_NFeSelecionada, Q_CTeSelecionado, Q_UsuarioPreferencias, Q_ParametrosPlugBoleto, Q_NotasPlugBoleto,
      Q_NotaSaidaPlugBoleto, Q_VerificaFat_NFe_CTe, Q_SolicitaPlugBoleto, Q_Obs_Bancos, Q_Documentos_Financeiros;
  TDataSource DS_NFe, DS_NotasDestinadas, DS_Cte, DS_NFSe, DS_Romaneio, DS_OrdemCompra, DS_Viagem, DS_MDFe;
  TUpdateSQL UPD_UsuarioPreferencias;
};

TF_eDoc_Nativo::TF_eDoc_Nativo(TComponent* AOwner)
    : TF_Single_Form5(AOwner),
      spdNFe(std::make_unique<vendor::TComponenteNFe>()),
      spdCTe(std::make_unique<vendor::TComponenteCTe>()),
      spdMDFe(std::make_unique<vendor::TComponenteMDFe>()),
      cliente_(std::make_unique<edoc::TClienteEdoc>()),
      dados_(std::make_unique<Dados>()) {
  SetName(QStringLiteral("F_eDoc_Nativo"));
  SetCaption(QStringLiteral("Gerenciador e-Doc"));
  SetClientWidth(1084);
  SetClientHeight(607);
  SetPosition(poScreenCenter);
  // The wait is a replaceable function. A negative time is raised to 0, because the cast to
  // unsigned would turn it into an enormous sleep.
  Aguardar = [](int ms) { QThread::msleep(static_cast<unsigned long>(std::max(ms, 0))); };
  InstalaDocumentosCTe(*this);
  ReenviarNFe = [this](const QString& id, const QString& chave) { reenviarNFe(id, chave); };
  // The EPEC document of a resolve goes alone: the walk over the selection is not disturbed.
  TransmitirLoteNFe = [this](double id) {
    // The query lives just for this call, so transmitirLoteNFe has to finish with it before
    // returning. It names a single note by id, and Q_NFe keeps its position and its ticks.
    TQuery um;
    um.SetDatabaseName(QStringLiteral("Data_Base"));
    um.SQL().SetText(nativosql::kNFeUnica);
    um.SetCachedUpdates(true);  // the row's number and key are refreshed in the cache
    um.ParamByName(QStringLiteral("ID_NOTA_FISCAL")).SetValue(Variant(id));
    um.Open();
    transmitirLoteNFe(&um);
  };
  Dados& d = *dados_;
  // Each entry ties a form pointer to the query it will point at and to that query's name. The
  // loop must run before the SQL below is assigned, as those lines already go through the
  // pointers; a new query needs its entry here.
  const std::pair<TQuery**, std::pair<TQuery*, const char*>> queries[] = {
      {&Q_NFe, {&d.Q_NFe, "Q_NFe"}},
      {&Q_NotasDestinadas, {&d.Q_NotasDestinadas, "Q_NotasDestinadas"}},
      {&Q_Cte, {&d.Q_Cte, "Q_Cte"}},
      {&Q_NFSe, {&d.Q_NFSe, "Q_NFSe"}},
      {&Q_Romaneio, {&d.Q_Romaneio, "Q_Romaneio"}},
      {&Q_OrdemCompra, {&d.Q_OrdemCompra, "Q_OrdemCompra"}},
      {&Q_Viagem, {&d.Q_Viagem, "Q_Viagem"}},
      {&Q_MDFe, {&d.Q_MDFe, "Q_MDFe"}},
      {&Q_Parametros, {&d.Q_Parametros, "Q_Parametros"}},
      {&Q_ParametrosVendas, {&d.Q_ParametrosVendas, "Q_ParametrosVendas"}},
      {&Q_NFeSelecionada, {&d.Q_NFeSelecionada, "Q_NFeSelecionada"}},
      {&Q_CTeSelecionado, {&d.Q_CTeSelecionado, "Q_CTeSelecionado"}},
      {&Q_UsuarioPreferencias, {&d.Q_UsuarioPreferencias, "Q_UsuarioPreferencias"}},
      {&Q_ParametrosPlugBoleto, {&d.Q_ParametrosPlugBoleto, "Q_ParametrosPlugBoleto"}},
      {&Q_NotasPlugBoleto, {&d.Q_NotasPlugBoleto, "Q_NotasPlugBoleto"}},
      {&Q_NotaSaidaPlugBoleto, {&d.Q_NotaSaidaPlugBoleto, "Q_NotaSaidaPlugBoleto"}},
      {&Q_VerificaFat_NFe_CTe, {&d.Q_VerificaFat_NFe_CTe, "Q_VerificaFat_NFe_CTe"}},
      {&Q_SolicitaPlugBoleto, {&d.Q_SolicitaPlugBoleto, "Q_SolicitaPlugBoleto"}},
      {&Q_Obs_Bancos, {&d.Q_Obs_Bancos, "Q_Obs_Bancos"}},
      {&Q_Documentos_Financeiros, {&d.Q_Documentos_Financeiros, "Q_Documentos_Financeiros"}}};
  for (const auto& [campo, par] : queries) {
    *campo = par.first;
    par.first->SetName(QString::fromLatin1(par.second));
    par.first->SetDatabaseName(QStringLiteral("Data_Base"));
  }
  // SEL starts at 1, so the notes arrive ticked. IS_NFCE is 1 when the document model's code is
  // '65' and 0 otherwise, and the outer NVL gives 0 as well for a note that has no model row.
  Q_NFe->SQL().SetText(SqlNotaFiscalDescrita(
      QStringLiteral("1 SEL, NVL((SELECT CASE WHEN M.CODIGO = '65' THEN 1 ELSE 0 END FROM TAVRO_FIS.MODELO_DOCUMENTO_EFD M\n"
                     "             WHERE M.ID_MODELO_DOCUMENTO_EFD = N.ID_MODELO_DOCUMENTO_EFD), 0) IS_NFCE,"),
      edocsql::kFiltroNFe));
  Q_NotasDestinadas->SQL().SetText(edocsql::kNotasDestinadas);
  Q_ParametrosVendas->SQL().SetText(edocsql::kParametrosVendas);
  // Wraps the shared parameter SQL as a subquery and joins TAVRO_NFE.PARAMETROS by company to add
  // the logo and RTM file columns. A company without a row in that table gives no row at all,
  // since the join is an inner one.
  Q_Parametros->SQL().SetText(QStringLiteral("SELECT X.*, P.ARQUIVO_LOGO, P.ARQUIVO_RTM FROM (") + edoc::SqlParametros() +
                              QStringLiteral(") X, TAVRO_NFE.PARAMETROS P WHERE P.CODIGO_EMPRESA = X.CODIGO_EMPRESA"));
  Q_Romaneio->SQL().SetText(nativosql::kRomaneio);
  Q_OrdemCompra->SQL().SetText(nativosql::kOrdemCompra);
  Q_Cte->SQL().SetText(nativosql::kCte);
  Q_NFSe->SQL().SetText(nativosql::kNFSe);
  Q_MDFe->SQL().SetText(nativosql::kMDFe);
  Q_Viagem->SQL().SetText(nativosql::kViagem);
  // Assigned to the event so that moving between trip rows reaches the form's own handler.
  Q_Viagem->AfterScroll = [this](TDataSet* ds) { Q_ViagemAfterScroll(ds); };
  Q_VerificaFat_NFe_CTe->SQL().SetText(nativosql::kVerificaFatNFeCTe);
  Q_NFeSelecionada->SQL().SetText(nativosql::kNFeSelecionada);
  // The document server's selection; this manager's printing reads DOCUMENTO_MANUAL as the
  // category's "issued outside the system" flag, as its selection had it.
  Q_CTeSelecionado->SQL().SetText(QString(edoc::sqlcte::kCTeSelecionado)
                                      .replace(QStringLiteral("NVL(K.DOCUMENTO_MANUAL, 0) DOCUMENTO_MANUAL"),
                                               QStringLiteral("NVL(K.DOCUMENTO_EMITIDO_FORA_SISTEMA, 0) DOCUMENTO_MANUAL")));
  Q_UsuarioPreferencias->SQL().SetText(nativosql::kUsuarioPreferencias);
  Q_ParametrosPlugBoleto->SQL().SetText(edocpassos::SqlParametrosPlugBoleto());
  // Visi rebuilds this query's SQL before each opening, so changes made directly to the SQL text
  // elsewhere are lost when it opens.
  Q_ParametrosPlugBoleto->BeforeOpen = [this](TDataSet* ds) { Visi(ds); };
  Q_NotasPlugBoleto->SQL().SetText(edocpassos::SqlNotasPlugBoleto());
  Q_NotaSaidaPlugBoleto->SQL().SetText(edocpassos::SqlNotaSaidaPlugBoleto());
  Q_SolicitaPlugBoleto->SQL().SetText(edocpassos::SqlSolicitaPlugBoleto());
  Q_Obs_Bancos->SQL().SetText(edocpassos::SqlObsBancos());
  Q_Documentos_Financeiros->SQL().SetText(edocpassos::SqlDocumentosFinanceiros());

  // The selection column is ticked in the cache only.
  for (TQuery* q :
       {Q_NFe, Q_NotasDestinadas, Q_Romaneio, Q_OrdemCompra, Q_Cte, Q_Viagem, Q_NFSe, Q_MDFe, Q_NFeSelecionada,
        Q_UsuarioPreferencias})
    q->SetCachedUpdates(true);
  // Gives a query an AfterOpen handler that formats money columns each time it opens. The names
  // are copied into a vector because the array behind an initializer_list ends with the call; the
  // literals they point to stay valid. A column the query lacks is skipped.
  auto formato = [](TQuery* q, std::initializer_list<const char*> campos) {
    q->AfterOpen = [q, campos = std::vector<const char*>(campos)](TDataSet*) {
      for (const char* c : campos)
        if (TField* f = q->FindField(QString::fromLatin1(c))) f->SetDisplayFormat(QStringLiteral("#,0.00"));
      // Switching the controls off and on again makes the linked grid and texts take up the new
      // display format.
      q->DisableControls();
      q->EnableControls();
    };
  };
  formato(Q_NFe, {"VALOR_TOTAL"});
  formato(Q_OrdemCompra, {"VALOR_TOTAL"});
  formato(Q_NFSe, {"VALOR_TOTAL"});
  formato(Q_Romaneio, {"VALOR_TOTAL"});
  formato(Q_Cte, {"VALOR_PREST_SERVICO_TOTAL", "VALOR_PRESTACAO_SERVICO_TOTAL", "VALOR_TOTAL_CARGA"});
  formato(Q_Viagem, {"VALOR_TOTAL_CARGA", "VALOR_PRESTACAO_SERVICO_TOTAL"});
  formato(Q_MDFe, {"TOTAL_VALOR_MERCADORIA_TRANSP"});
  // The capture copies the handler set by formato before the assignment replaces it, so both
  // formats are applied. Moving this above the formato call for Q_MDFe would lose the quantity
  // format.
  Q_MDFe->AfterOpen = [this, formatos = Q_MDFe->AfterOpen](TDataSet* ds) {
    if (TField* d = Q_MDFe->FindField(QStringLiteral("TOTAL_QUANTIDADE_DOC"))) d->SetDisplayFormat(QStringLiteral("#,0"));
    formatos(ds);
  };
  // The current shipping list drives the trip and MDF-e tabs: moving to another list reloads them.
  Q_Romaneio->AfterOpen = [this, formatos = Q_Romaneio->AfterOpen](TDataSet* ds) {
    if (TField* p = Q_Romaneio->FindField(QStringLiteral("PESO_BRUTO"))) p->SetDisplayFormat(QStringLiteral("#,0.000"));
    formatos(ds);
    // Remembers the list shown right after opening, with 0 for an empty result. AfterScroll
    // compares against it, so a scroll that stays within the same list reloads nothing.
    v_sequencial_romaneio_selecionado =
        Q_Romaneio->IsEmpty() ? 0 : Q_Romaneio->FieldByName(QStringLiteral("SEQUENCIAL_ROMANEIO"))->AsInteger();
  };
  // Several rows can belong to one shipping list. Going from one row of list 120 to another
  // returns early, while a row of list 121 loads its trip and sets up the e-Doc controls for it.
  Q_Romaneio->AfterScroll = [this](TDataSet*) {
    if (Q_Romaneio->IsEmpty()) return;
    const int romaneio = Q_Romaneio->FieldByName(QStringLiteral("SEQUENCIAL_ROMANEIO"))->AsInteger();
    if (romaneio == v_sequencial_romaneio_selecionado) return;
    // Stored before the reload, so a scroll event raised while loading finds the same number and
    // returns.
    v_sequencial_romaneio_selecionado = romaneio;
    carregarViagemRomaneio(romaneio);
    habilitaEdocViagem(romaneio, 0);
  };
  // Gives the preferences query its insert and update statements; no delete statement is set. The
  // update finds its row through the OLD_ parameter, which carries the key as it was before
  // editing.
  d.UPD_UsuarioPreferencias.SetName(QStringLiteral("UPD_UsuarioPreferencias"));
  d.UPD_UsuarioPreferencias.InsertSQL().SetText(QStringLiteral(
      "INSERT INTO TAVRO.USUARIO_PREFERENCIAS (ID_USUARIO_PREFERENCIAS, ID_ENTIDADE, UTILIZA_IMPRESSAO_EDOC, IMPRESSORA)\n"
      "VALUES (:ID_USUARIO_PREFERENCIAS, :ID_ENTIDADE, :UTILIZA_IMPRESSAO_EDOC, :IMPRESSORA)"));
  d.UPD_UsuarioPreferencias.ModifySQL().SetText(QStringLiteral(
      "UPDATE TAVRO.USUARIO_PREFERENCIAS SET UTILIZA_IMPRESSAO_EDOC = :UTILIZA_IMPRESSAO_EDOC, IMPRESSORA = :IMPRESSORA\n"
      " WHERE ID_USUARIO_PREFERENCIAS = :OLD_ID_USUARIO_PREFERENCIAS"));
  Q_UsuarioPreferencias->SetUpdateObject(&d.UPD_UsuarioPreferencias);
  // The key is taken from the sequence as soon as a record is inserted, so it is there when the
  // record is posted. Cancelling the insert leaves a gap in the sequence.
  Q_UsuarioPreferencias->AfterInsert = [this](TDataSet*) {
    Q_UsuarioPreferencias->FieldByName(QStringLiteral("ID_USUARIO_PREFERENCIAS"))
        ->SetAsFloat(ProximaSequencia(QStringLiteral("TAVRO.SQ_USUARIO_PREFERENCIAS")));
  };
  // Unlike the tick columns, which stay in the cache, a posted preference goes to the database at
  // once. ApplyUpdates must come before CommitUpdates, which clears the cache of changes taken as
  // written.
  Q_UsuarioPreferencias->AfterPost = [this](TDataSet*) {
    Q_UsuarioPreferencias->ApplyUpdates();
    Q_UsuarioPreferencias->CommitUpdates();
  };

  // Runs after the Q_ pointers are filled, since the table copies their current values. The visual
  // controls created below receive these data sources.
  const std::pair<TDataSource**, std::pair<TDataSource*, TQuery*>> fontes[] = {
      {&DS_NFe, {&d.DS_NFe, Q_NFe}},          {&DS_NotasDestinadas, {&d.DS_NotasDestinadas, Q_NotasDestinadas}},
      {&DS_Cte, {&d.DS_Cte, Q_Cte}},          {&DS_NFSe, {&d.DS_NFSe, Q_NFSe}},
      {&DS_Romaneio, {&d.DS_Romaneio, Q_Romaneio}}, {&DS_OrdemCompra, {&d.DS_OrdemCompra, Q_OrdemCompra}},
      {&DS_Viagem, {&d.DS_Viagem, Q_Viagem}}, {&DS_MDFe, {&d.DS_MDFe, Q_MDFe}}};
  for (const auto& [campo, par] : fontes) {
    *campo = par.first;
    par.first->SetDataSet(par.second);
  }

  // These small functions forward to edoctela with the form as owner, so the form frees the
  // controls it creates through them.
  auto painel = [this](TWinControl* pai, const char* nome, TAlign a, int tamanho) {
    return edoctela::Painel(this, pai, nome, a, tamanho);
  };
  auto rotulo = [this](TWinControl* pai, const QString& texto, int x, int y, int w) {
    return edoctela::Rotulo(this, pai, texto, x, y, w);
  };
  auto botao = [this](TWinControl* pai, const char* nome, const QString& legenda, int x, int y, int w = 75) {
    return edoctela::Botao(this, pai, nome, legenda, x, y, w);
  };
  auto grupo = [this](TWinControl* pai, const char* nome, const QString& legenda) {
    return edoctela::Grupo(this, pai, nome, legenda);
  };

  // ---- top strips: certificate and EPEC alert
  pnlVerificaCertificado = painel(this, "pnlVerificaCertificado", alTop, 21);
  lblInfoCertificado = rotulo(pnlVerificaCertificado, {}, 8, 2, 620);
  lblInfoCertificado->SetName(QStringLiteral("lblInfoCertificado"));
  lblInfoCertificado->Font()->SetColor(clRed);
  lblInfoCertificado->Font()->SetStyle(fsBold);
  rotulo(pnlVerificaCertificado, QStringLiteral("Validade do Certificado:"), 700, 2, 150);
  lblInfoDataCertificado = rotulo(pnlVerificaCertificado, {}, 852, 2, 200);
  lblInfoDataCertificado->SetName(QStringLiteral("lblInfoDataCertificado"));
  lblInfoDataCertificado->Font()->SetColor(clNavy);
  lblInfoDataCertificado->Font()->SetStyle(fsBold);
  pnlAlerta = painel(this, "pnlAlerta", alTop, 28);
  btnContingencia = botao(pnlAlerta, "btnContingencia", QStringLiteral("EPEC"), 4, 2, 60);
  btnContingencia->SetHint(QStringLiteral("Visualizar e Transmitir Documentos EPEC não Autorizados"));
  btnContingencia->OnClick = [this](TObject* s) { btnContingenciaClick(s); };
  // The caption still holds its %s mark at this point. The strip is hidden below, and FormShow
  // hides and disables it again before anything can show it.
  lblTextoDocumentosPendentes =
      rotulo(pnlAlerta, QStringLiteral("Documentos em Contingência não Autorizados: %s (Transmitir)"), 72, 6, 600);
  pnlAlerta->SetVisible(false);

  // ---- bottom: operations (or the print-only panel) and the selection strip
  Panel1 = painel(this, "Panel1", alBottom, 212);
  Pnl_Impressao = painel(this, "Pnl_Impressao", alBottom, 54);
  // Starts hidden; it offers just printing, cancellation and extras, where Panel1 holds the full
  // set of operations.
  Pnl_Impressao->SetVisible(false);
  Panel4 = painel(this, "Panel4", alBottom, 30);

  rotulo(Pnl_Impressao, QStringLiteral("Operações"), 10, 4, 80)->Font()->SetStyle(fsBold);
  btnImprimeNota = botao(Pnl_Impressao, "btnImprimeNota", QStringLiteral("Imprime"), 8, 22);
  btnImprimeNota->OnClick = [this](TObject* s) { btnImprimeNotaClick(s); };
  rotulo(Pnl_Impressao, QStringLiteral("Cancelamento"), 100, 4, 120)->Font()->SetStyle(fsBold);
  BtnCancelaIntegral = botao(Pnl_Impressao, "BtnCancelaIntegral", QStringLiteral("Integral"), 98, 22);
  BtnCancelaFormulario = botao(Pnl_Impressao, "BtnCancelaFormulario", QStringLiteral("Formulário"), 177, 22, 80);
  BtnCancelaIntegral->OnClick = [this](TObject* s) { BtnCancelaIntegralClick(s); };
  BtnCancelaFormulario->OnClick = [this](TObject* s) { BtnCancelaFormularioClick(s); };
  rotulo(Pnl_Impressao, QStringLiteral("Extras"), 280, 4, 80)->Font()->SetStyle(fsBold);
  btnComprovantePy = botao(Pnl_Impressao, "btnComprovantePy", QStringLiteral("Comprovante"), 278, 22, 90);
  btnComprovantePy->OnClick = [this](TObject*) { nativo::btnComprovanteClick(*this); };
  btnDocumentosPy = botao(Pnl_Impressao, "btnDocumentosPy", QStringLiteral("Documentos"), 372, 22, 90);

  b_SelecionarTodos = botao(Panel4, "b_SelecionarTodos", QStringLiteral("Selecionar Todos"), 4, 3, 120);
  b_DesmarcarTodos = botao(Panel4, "b_DesmarcarTodos", QStringLiteral("Desmarcar Todos"), 128, 3, 120);
  b_InverterSelecao = botao(Panel4, "b_InverterSelecao", QStringLiteral("Inverter Seleção"), 252, 3, 120);
  btnExportaRomaneioExcel = botao(Panel4, "btnExportaRomaneioExcel", QStringLiteral("Exportar para Excel"), 376, 3, 130);
  btnExportaRomaneioExcel->SetVisible(false);
  b_SelecionarTodos->OnClick = [this](TObject* s) { b_SelecionarTodosClick(s); };
  b_DesmarcarTodos->OnClick = [this](TObject* s) { b_DesmarcarTodosClick(s); };
  b_InverterSelecao->OnClick = [this](TObject* s) { b_InverterSelecaoClick(s); };

  // Operations in three columns, the DANFE row under them, the extras at the right.
  lblOperacoes = rotulo(Panel1, QStringLiteral("Operações"), 10, 4, 100);
  lblOperacoes->Font()->SetStyle(fsBold);
  btnEnvia = botao(Panel1, "btnEnvia", QStringLiteral("Envia"), 8, 22);
  btnResolve = botao(Panel1, "btnResolve", QStringLiteral("Resolve"), 87, 22);
  btnResolve->OnClick = [this](TObject* s) { btnResolveClick(s); };
  btnEnvia->OnClick = [this](TObject* s) { btnEnviaClick(s); };
  btnCancela = botao(Panel1, "btnCancela", QStringLiteral("Cancela"), 166, 22);
  btnInutiliza = botao(Panel1, "btnInutiliza", QStringLiteral("Inutiliza"), 8, 50);
  btnCancela->OnClick = [this](TObject* s) { btnCancelaClick(s); };
  btnInutiliza->OnClick = [this](TObject* s) { btnInutilizaClick(s); };
  btnReenvia = botao(Panel1, "btnReenvia", QStringLiteral("Reenvia Email"), 87, 50, 154);
  btnEncerra = botao(Panel1, "btnEncerra", QStringLiteral("Encerra"), 8, 78);
  // Encerra shares the form with documents that have no closing step, so it starts hidden. The tab
  // changes to the shipping list and to the trip hide it again.
  btnEncerra->SetVisible(false);
  btnEncerra->OnClick = [this](TObject* s) { btnEncerraClick(s); };
  // The caption is a starting value: PosicionarImpressao is called with DAMDFE or DACTE when the
  // active tab changes.
  LblDanfeDacte = rotulo(Panel1, QStringLiteral("DANFE"), 10, 110, 100);
  LblDanfeDacte->SetName(QStringLiteral("LblDanfeDacte"));
  LblDanfeDacte->Font()->SetStyle(fsBold);
  btnImprime = botao(Panel1, "btnImprime", QStringLiteral("Imprime"), 8, 128);
  btnPreview = botao(Panel1, "btnPreview", QStringLiteral("Preview"), 87, 128);
  btnExporta = botao(Panel1, "btnExporta", QStringLiteral("Exporta XML"), 166, 128, 80);
  btnExporta->OnClick = [this](TObject* s) { btnExportaClick(s); };
  btnImprime->OnClick = [this](TObject* s) { btnImprimeClick(s); };
  btnPreview->OnClick = [this](TObject* s) { btnPreviewClick(s); };
  btnReenvia->OnClick = [this](TObject* s) { btnReenviaClick(s); };
  lblExtras = rotulo(Panel1, QStringLiteral("Extras"), 252, 4, 100);
  lblExtras->Font()->SetStyle(fsBold);
  btnDocumentos = botao(Panel1, "btnDocumentos", QStringLiteral("Documentos"), 250, 22, 120);
  BtnCertificados = botao(Panel1, "BtnCertificados", QStringLiteral("Certificados"), 250, 50, 120);
  BtnCertificados->OnClick = [this](TObject* s) { BtnCertificadosClick(s); };
  btnComprovante = botao(Panel1, "btnComprovante", QStringLiteral("Comprovantes"), 250, 78, 120);
  btnComprovante->OnClick = [this](TObject*) { nativo::btnComprovanteClick(*this); };
  BtnMonitoramento = botao(Panel1, "BtnMonitoramento", QStringLiteral("Monitoramento"), 250, 106, 120);
  btnTermoCompromisso = botao(Panel1, "btnTermoCompromisso", QStringLiteral("Termo Compromisso"), 250, 134, 124);
  btnGerarBoleto = botao(Panel1, "btnGerarBoleto", QStringLiteral("Gerar Boleto"), 250, 162, 120);
  btnGerarBoleto->SetHint(QStringLiteral("Gerar Boletos Pendentes"));
  BtnMonitoramento->SetVisible(false);

  // The right-hand strip is 706 wide and the e-Doc group takes 470 of it on the left, which leaves
  // 236 for the progress log.
  auto* direita = painel(Panel1, "Panel_Direita", alRight, 706);
  direita->SetBevelOuter(bvNone);
  GroupBoxEdoc = grupo(direita, "GroupBoxEdoc", QStringLiteral("Gerenciador e-Doc"));
  GroupBoxEdoc->SetAlign(alLeft);
  GroupBoxEdoc->SetWidth(470);
  rotulo(GroupBoxEdoc, QStringLiteral("Ambiente"), 8, 20, 100)->Font()->SetColor(clNavy);
  // This caption is data as well as display: letraAmbiente takes its first letter as the
  // environment, so a text written here has to begin with the right letter.
  lblAmbiente = rotulo(GroupBoxEdoc, {}, 112, 20, 350);
  lblAmbiente->SetName(QStringLiteral("lblAmbiente"));
  lblAmbiente->Font()->SetStyle(fsBold);
  rotulo(GroupBoxEdoc, QStringLiteral("Modo"), 8, 42, 100)->Font()->SetColor(clNavy);
  comboModo = new TComboBox(this);
  comboModo->SetName(QStringLiteral("comboModo"));
  comboModo->SetParent(GroupBoxEdoc);
  comboModo->SetBounds(112, 38, 120, 22);
  comboModo->SetStyle(csDropDownList);
  // Positions matter as much as texts here: FormShow refers to FS-DA as item 1, and a tab change
  // selects item 0. Inserting a mode in front would shift both.
  for (const char* m : {"Normal", "FS-DA", "SCAN", "EPEC"}) comboModo->Items()->Add(QString::fromLatin1(m));
  comboModo->OnChange = [this](TObject* s) { comboModoChange(s); };
  comboModo->OnCloseUp = [this](TObject* s) { comboModoCloseUp(s); };
  comboModo->OnSelect = [this](TObject* s) { comboModoSelect(s); };
  btnAtualizaStatus = botao(GroupBoxEdoc, "btnAtualizaStatus", QStringLiteral("Atualiza"), 240, 37, 80);
  btnAtualizaStatus->SetHint(QStringLiteral("Consulta e Atualiza Status Serviço"));
  btnAtualizaStatus->OnClick = [this](TObject*) { atualizarStatusFacade(); };
  rotulo(GroupBoxEdoc, QStringLiteral("Situação SEFAZ"), 8, 68, 100)->Font()->SetColor(clNavy);
  lblSefaz = rotulo(GroupBoxEdoc, {}, 112, 68, 350);
  lblSefaz->SetName(QStringLiteral("lblSefaz"));
  Label22 = rotulo(GroupBoxEdoc, QStringLiteral("Situação SCAN"), 8, 88, 104);
  Label22->SetName(QStringLiteral("Label22"));
  Label22->Font()->SetColor(clNavy);
  lblScan = rotulo(GroupBoxEdoc, {}, 112, 88, 350);
  lblScan->SetName(QStringLiteral("lblScan"));
  lblImpressoras = rotulo(GroupBoxEdoc, QStringLiteral("Impressoras"), 8, 112, 100);
  lblImpressoras->Font()->SetColor(clNavy);
  cmbImpressoras = new TComboBox(this);
  cmbImpressoras->SetName(QStringLiteral("cmbImpressoras"));
  cmbImpressoras->SetParent(GroupBoxEdoc);
  cmbImpressoras->SetBounds(112, 108, 208, 22);
  cmbImpressoras->SetStyle(csDropDownList);
  // Closing the drop-down saves the printer through gravarImpressora, with no separate save
  // button.
  cmbImpressoras->OnCloseUp = [this](TObject* s) { cmbImpressorasCloseUp(s); };
  GroupBoxMotivoContingencia = grupo(GroupBoxEdoc, "GroupBoxMotivoContingencia", QStringLiteral("Motivo Contingência"));
  GroupBoxMotivoContingencia->SetBounds(8, 136, 320, 50);
  ComboBoxMotivoContingencia = new TComboBox(this);
  ComboBoxMotivoContingencia->SetName(QStringLiteral("ComboBoxMotivoContingencia"));
  ComboBoxMotivoContingencia->SetParent(GroupBoxMotivoContingencia);
  ComboBoxMotivoContingencia->SetBounds(8, 20, 304, 22);
  GroupBoxMotivoContingencia->SetVisible(false);
  GroupBoxProgresso = grupo(direita, "GroupBoxProgresso", QStringLiteral("Progresso"));
  GroupBoxProgresso->SetAlign(alClient);
  RichProgresso = new TRichEdit(this);
  RichProgresso->SetName(QStringLiteral("RichProgresso"));
  RichProgresso->SetParent(GroupBoxProgresso);
  RichProgresso->SetAlign(alClient);
  RichProgresso->SetReadOnly(true);
  // Fills the same area as the progress group and stays hidden until a communication failure has
  // to be shown in its memo.
  pnlStatusComunicacaoManager = painel(direita, "pnlStatusComunicacaoManager", alClient, 0);
  pnlStatusComunicacaoManager->SetVisible(false);
  MemoMensagemFalhaComunicacao = edoctela::MemoFalhaComunicacao(this, pnlStatusComunicacaoManager);

  // ---- the tabs
  PageControl1 = new TPageControl(this);
  PageControl1->SetName(QStringLiteral("PageControl1"));
  PageControl1->SetParent(this);
  PageControl1->SetAlign(alClient);
  PageControl1->OnChange = [this](TObject* s) { PageControl1Change(s); };
  // Pages are created in the order they appear, and PageControl1 already has its OnChange handler
  // when they are added.
  auto aba = [this](const char* nome, const QString& legenda) {
    return edoctela::Pagina(this, PageControl1, nome, legenda);
  };
  TabSheetNFe = aba("TabSheetNFe", QStringLiteral("NFe"));
  TabSheetCTe = aba("TabSheetCTe", QStringLiteral("CTe"));
  TabSheetNFSe = aba("TabSheetNFSe", QStringLiteral("NFSe"));
  TabSheetRomaneio = aba("TabSheetRomaneio", QStringLiteral("Romaneio"));
  TabSheetOrdemCompra = aba("TabSheetOrdemCompra", QStringLiteral("Ordem de Compra"));
  TabSheetViagem = aba("TabSheetViagem", QStringLiteral("Viagem"));
  TabSheetMDFe = aba("TabSheetMDFe", QStringLiteral("MDFe"));
  TabSheetDFe = aba("TabSheetDFe", QStringLiteral(" DFe "));

  // Puts a navy caption with a data-bound text 16 pixels below it and returns the text. Its name
  // joins column and parent, so PROTOCOLO on the NFe page and on the DFe page become
  // DBText_PROTOCOLO_TabSheetNFe and DBText_PROTOCOLO_TabSheetDFe. The same column twice on one
  // parent would clash.
  auto campo = [this, rotulo](TWinControl* pai, TDataSource* ds, const QString& legenda, const char* coluna, int x, int y,
                              int w) {
    rotulo(pai, legenda, x, y, w)->Font()->SetColor(clNavy);
    auto* t = new TDBText(this);
    t->SetName(QStringLiteral("DBText_") + QString::fromLatin1(coluna) + u'_' + pai->Name());
    t->SetParent(pai);
    t->SetAutoSize(false);
    t->SetBounds(x, y + 16, w, 18);
    t->SetDataSource(ds);
    t->SetDataField(QString::fromLatin1(coluna));
    return t;
  };
  campo(TabSheetNFe, DS_NFe, QStringLiteral("ID"), "ID_NOTA_FISCAL", 10, 6, 80);
  campo(TabSheetNFe, DS_NFe, QStringLiteral("Tipo"), "TIPO", 100, 6, 70);
  campo(TabSheetNFe, DS_NFe, QStringLiteral("Documento"), "NUMERO_DOCUMENTO", 180, 6, 90);
  DBText4 = campo(TabSheetNFe, DS_NFe, QStringLiteral("Chave de Acesso"), "CHAVE_ACESSO", 280, 6, 380);
  campo(TabSheetNFe, DS_NFe, QStringLiteral("Entidade"), "ID_ENTIDADE_DEST", 680, 6, 80);
  campo(TabSheetNFe, DS_NFe, QStringLiteral("Nome"), "NOME_DEST", 10, 46, 400);
  campo(TabSheetNFe, DS_NFe, QStringLiteral("Emissão"), "DATA_EMISSAO", 420, 46, 130);
  campo(TabSheetNFe, DS_NFe, QStringLiteral("Valor"), "VALOR_TOTAL", 560, 46, 110);
  campo(TabSheetNFe, DS_NFe, QStringLiteral("Situação"), "SITUACAO_NOTA", 680, 46, 160);
  campo(TabSheetNFe, DS_NFe, QStringLiteral("Modo"), "MODO", 850, 46, 220);
  campo(TabSheetNFe, DS_NFe, QStringLiteral("Protocolo"), "PROTOCOLO", 10, 86, 300);
  campo(TabSheetNFe, DS_NFe, QStringLiteral("Feito por"), "USUARIO_CRIACAO", 320, 86, 150);
  GroupCancelamento = grupo(TabSheetNFe, "GroupCancelamento", QStringLiteral("Cancelamento"));
  GroupCancelamento->SetBounds(8, 126, 700, 58);
  campo(GroupCancelamento, DS_NFe, QStringLiteral("Protocolo"), "PROTOCOLO_CANCELAMENTO", 10, 16, 300);
  campo(GroupCancelamento, DS_NFe, QStringLiteral("Feito por"), "USUARIO_CANCELAMENTO", 320, 16, 150);

  campo(TabSheetDFe, DS_NotasDestinadas, QStringLiteral("ID"), "ID_NOTA_FISCAL", 10, 6, 80);
  campo(TabSheetDFe, DS_NotasDestinadas, QStringLiteral("Espécie"), "ESPECIE", 100, 6, 70);
  campo(TabSheetDFe, DS_NotasDestinadas, QStringLiteral("Documento"), "NUMERO_DOCUMENTO", 180, 6, 90);
  DBText18 = campo(TabSheetDFe, DS_NotasDestinadas, QStringLiteral("Chave de Acesso"), "CHAVE_ACESSO_NFE", 280, 6, 380);
  campo(TabSheetDFe, DS_NotasDestinadas, QStringLiteral("Entidade"), "CODIGO_PARCEIRO", 680, 6, 80);
  campo(TabSheetDFe, DS_NotasDestinadas, QStringLiteral("Nome"), "NOME_PARCEIRO", 10, 46, 400);
  campo(TabSheetDFe, DS_NotasDestinadas, QStringLiteral("Emissão"), "DATA_EMISSAO", 420, 46, 130);
  campo(TabSheetDFe, DS_NotasDestinadas, QStringLiteral("Valor"), "VALOR_TOTAL", 560, 46, 110);
  campo(TabSheetDFe, DS_NotasDestinadas, QStringLiteral("Situação"), "SITUACAO_NOTA", 680, 46, 160);
  campo(TabSheetDFe, DS_NotasDestinadas, QStringLiteral("Modo"), "MODO", 850, 46, 220);
  campo(TabSheetDFe, DS_NotasDestinadas, QStringLiteral("Protocolo"), "PROTOCOLO", 10, 86, 300);
  campo(TabSheetDFe, DS_NotasDestinadas, QStringLiteral("Feito por"), "USUARIO_CRIACAO", 320, 86, 150);
  // Both access-key texts open the same menu, whose copy command reads the key from Q_NFe.
  for (TDBText* t : {DBText4, DBText18}) t->OnClick = [this](TObject* s) { DBText4Click(s); };
  ppChaveAcesso = new TPopupMenu(this);
  ppChaveAcesso->SetName(QStringLiteral("ppChaveAcesso"));
  CopiarChaveAcesso1 = new TMenuItem(this);
  CopiarChaveAcesso1->SetName(QStringLiteral("CopiarChaveAcesso1"));
  CopiarChaveAcesso1->SetCaption(QStringLiteral("Copiar Chave Acesso"));
  CopiarChaveAcesso1->OnClick = [this](TObject* s) { CopiarChaveAcesso1Click(s); };
  ppChaveAcesso->Items()->Add(CopiarChaveAcesso1);

  // Describes a grid column by field name, title and pixel width; the two texts are literals, so
  // the pointers stay valid.
  struct Coluna {
    const char* campo;
    const char* titulo;
    int largura;
  };
  // Creates a grid that fills its page, with the columns in the order listed. Bars and buttons
  // aligned to the bottom of the same page take their strip first, and the grid gets the rest.
  auto grade = [this](TWinControl* pai, const char* nome, TDataSource* ds, std::initializer_list<Coluna> colunas) {
    auto* g = new TDBGrid(this);
    g->SetName(QString::fromLatin1(nome));
    g->SetParent(pai);
    g->SetAlign(alClient);
    g->SetDataSource(ds);
    for (const Coluna& c : colunas) {
      TColumn* col = g->Columns()->Add();
      col->SetFieldName(QString::fromLatin1(c.campo));
      // Titles carry accents and are read as UTF-8, while the field names are plain ASCII and go
      // through fromLatin1.
      col->Title()->SetCaption(QString::fromUtf8(c.titulo));
      col->SetWidth(c.largura);
      // SEL is the one editable column, shown as a check box that stores "1" or "0". Since the
      // queries use cached updates, a tick changes the cached row and not the table.
      if (col->FieldName() == QLatin1String("SEL")) col->SetCheckBox(true, QStringLiteral("1"), QStringLiteral("0"));
      else col->SetReadOnly(true);
    }
    return g;
  };
  const std::initializer_list<Coluna> kNotas = {{"SEL", "Sel.", 34},           {"NUMERO_DOCUMENTO", "Documento", 80},
                                                {"SERIE", "Série", 45},        {"NOME_DEST", "Destinatário", 260},
                                                {"DATA_EMISSAO", "Emissão", 80}, {"VALOR_TOTAL", "Valor", 100},
                                                {"SITUACAO_NOTA", "Situação", 150}, {"CHAVE_ACESSO", "Chave de Acesso", 320}};
  const std::initializer_list<Coluna> kConhecimentos = {{"SEL", "Sel.", 34},
                                                        {"NUMERO_DOCUMENTO", "Documento", 80},
                                                        {"SERIE", "Série", 45},
                                                        {"SITUACAO", "Situação", 70},
                                                        {"CHAVE_ACESSO", "Chave de Acesso", 320}};
  cxGridDBTCTeAvulso = grade(TabSheetCTe, "cxGridDBTCTeAvulso", DS_Cte,
                             {{"SEL", "Sel.", 34},
                              {"NUMERO_DOCUMENTO", "Documento", 80},
                              {"SERIE", "Série", 45},
                              {"TIPO", "Tipo", 150},
                              {"SITUACAO_NOTA", "Situação", 110},
                              {"MODO", "Modo", 90},
                              {"PROTOCOLO_AUTORIZACAO", "Protocolo", 270},
                              {"NUMERO_AVERBACAO", "Averbação", 130},
                              {"SITUACAO_AVERBACAO", "Seguro", 55},
                              {"CHAVE_ACESSO_CTE", "Chave de Acesso", 320}});
  // The position given here gives way to the bottom alignment set next. The insurance button on
  // the trip tab calls the same handler, so that handler has to work for both tabs.
  btnAverbarSeguroManual = botao(TabSheetCTe, "btnAverbarSeguroManual", QStringLiteral("Averbar Seguro"), 4, 4, 110);
  btnAverbarSeguroManual->SetAlign(alBottom);
  btnAverbarSeguroManual->OnClick = [this](TObject* s) { btnAverbarSeguroClick(s); };
  cxGridNFSeDBTb = grade(TabSheetNFSe, "cxGridNFSeDBTb", DS_NFSe, kNotas);
  auto* barraRomaneio = painel(TabSheetRomaneio, "pnlBotoesRomaneio", alBottom, 31);
  btnObservacoesRomaneio = botao(barraRomaneio, "btnObservacoesRomaneio", QStringLiteral("Observações"), 4, 3, 100);
  btnDesfazer = botao(barraRomaneio, "btnDesfazer", QStringLiteral("Desfazer Faturamento"), 108, 3, 150);
  btnObservacoesRomaneio->OnClick = [this](TObject* s) { btnObservacoesRomaneioClick(s); };
  btnDesfazer->OnClick = [this](TObject* s) { btnDesfazerClick(s); };
  DBTVRomaneio = grade(TabSheetRomaneio, "DBTVRomaneio", DS_Romaneio,
                       {{"SEL", "Sel.", 34},
                        {"MODELO", "Mod", 40},
                        {"ESPECIE", "Esp", 45},
                        {"SERIE", "Série", 45},
                        {"NUMERO_DOCUMENTO", "Documento", 80},
                        {"SEQUENCIAL_ROMANEIO", "Romaneio", 70},
                        {"SITUACAO_NOTA", "Situação", 150},
                        {"MODO", "Modo", 90},
                        {"NUMERO_PEDIDO", "Pedido", 70},
                        {"REENTREGA", "Reentrega", 70},
                        {"QUANTIDADE_BOLETOS_PENDENTES", "Boletos Pendentes", 125},
                        {"CODIGO_ENTIDADE_DEST", "Destinatário", 90},
                        {"NOME_DEST", "Razão Social", 200},
                        {"DATA_EMISSAO", "Emissão", 80},
                        {"DATA_SAIDA_ENTRADA", "Movimento", 80},
                        {"VALOR_TOTAL", "Valor Total", 90},
                        {"ESPECIE_COBRANCA", "Esp. Cob", 110},
                        {"BANCO", "Banco", 50},
                        {"CATEGORIA", "Categoria", 140},
                        {"CRIACAO", "Usuário Criação", 150},
                        {"ID_NOTA_FISCAL", "ID", 70},
                        {"CHAVE_ACESSO", "Chave de Acesso", 320},
                        {"PESO_BRUTO", "Peso Bruto", 90},
                        {"NOME_TRANSPORTADORA", "Transportadora", 200}});
  // The hidden "ID" keeps its place between the user's columns and the key.
  for (int i = 0; i < DBTVRomaneio->Columns()->Count(); ++i)
    if (DBTVRomaneio->Columns()->Items(i)->FieldName() == QLatin1String("ID_NOTA_FISCAL"))
      DBTVRomaneio->Columns()->Items(i)->SetVisible(false);
  // The handler's true or false is dropped here; what counts is the look it changes through the
  // reference.
  DBTVRomaneio->OnGetCellColor = [this](TObject*, TColumn* c, bool, TCellLook& l) { DBTVRomaneioCustomDrawCell(c, l); };
  // The slips' warning drawn beside a count of pending slips.
  DBTVRomaneio->AddImage(QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(12, 12).toImage());
  auto* barraOrdem = painel(TabSheetOrdemCompra, "pnlBotoesOrdemCompra", alBottom, 31);
  btnObservacoesCompraGado = botao(barraOrdem, "btnObservacoesCompraGado", QStringLiteral("Observações"), 4, 3, 100);
  btnObservacoesCompraGado->OnClick = [this](TObject* s) { btnObservacoesCompraGadoClick(s); };
  DBTVOrdemCompra = grade(TabSheetOrdemCompra, "DBTVOrdemCompra", DS_OrdemCompra,
                          {{"SEL", "Sel.", 34},
                           {"TIPO", "Tipo", 60},
                           {"NUMERO_DOCUMENTO", "Documento", 80},
                           {"SERIE", "Série", 45},
                           {"NOME_DEST", "Destinatário", 260},
                           {"VALOR_TOTAL", "Valor", 100},
                           {"SITUACAO_NOTA", "Situação", 130},
                           {"CHAVE_ACESSO", "Chave de Acesso", 320}});
  auto* barraViagem = painel(TabSheetViagem, "pnlBotoesViagem", alBottom, 31);
  btnDesfazerFaturamentoCTe =
      botao(barraViagem, "btnDesfazerFaturamentoCTe", QStringLiteral("Desfazer Faturamento"), 4, 3, 150);
  btnObservacoesViagem = botao(barraViagem, "btnObservacoesViagem", QStringLiteral("Observações"), 158, 3, 100);
  btnAverbarSeguro = botao(barraViagem, "btnAverbarSeguro", QStringLiteral("Averbar Seguro"), 262, 3, 110);
  btnAverbarSeguro->OnClick = [this](TObject* s) { btnAverbarSeguroClick(s); };
  cxGridDBTViagem = grade(TabSheetViagem, "cxGridDBTViagem", DS_Viagem, kConhecimentos);
  // Both CT-e grids sort through ordenarGradeCTe when a title is clicked. The grid is captured by
  // value as a pointer, because the loop variable is gone by the time of the click.
  for (TDBGrid* g : {cxGridDBTCTeAvulso, cxGridDBTViagem}) {
    for (int i = 0; i < g->Columns()->Count(); ++i) g->Columns()->Items(i)->SetSorting(true);
    g->OnTitleClick = [this, g](TColumn* c) { ordenarGradeCTe(g, c); };
  }
  auto* barraMDFe = painel(TabSheetMDFe, "pnlBotoesMDFe", alBottom, 31);
  btnObservacaoMDFe = botao(barraMDFe, "btnObservacaoMDFe", QStringLiteral("Observações"), 4, 3, 100);
  btnInserirCondutor = botao(barraMDFe, "btnInserirCondutor", QStringLiteral("Inserir Condutor"), 108, 3, 120);
  btnObservacaoMDFe->OnClick = [this](TObject* s) { btnObservacaoMDFeClick(s); };
  btnInserirCondutor->OnClick = [this](TObject* s) { btnInserirCondutorClick(s); };
  cxGridDBTVMDFe = grade(TabSheetMDFe, "cxGridDBTVMDFe", DS_MDFe,
                         {{"SEL", "Sel.", 34},
                          {"ESPECIE", "Esp.", 40},
                          {"NUMERO_MDFE", "Número", 70},
                          {"SERIE", "Série", 45},
                          {"DESCRICAO_SITUACAO", "Situação", 110},
                          {"MODO", "Modo", 100},
                          {"DESCRICAO_TIPO_EMITENTE", "Tipo Emitente", 150},
                          {"TOTAL_QUANTIDADE_DOC", "Qtde. Documentos", 125},
                          {"CHAVE_ACESSO", "Chave de Acesso", 320}});

  TimerAtualizaStatus = new TTimer(this);
  TimerAtualizaStatus->SetName(QStringLiteral("TimerAtualizaStatus"));
  // 180000 ms is three minutes. The handler switches the timer off again, so it fires once each
  // time it is enabled.
  TimerAtualizaStatus->SetInterval(180000);
  TimerAtualizaStatus->SetEnabled(true);
  TimerAtualizaStatus->OnTimer = [this](TObject* s) { TimerAtualizaStatusTimer(s); };
  TimerStandBy = new TTimer(this);
  TimerStandBy->SetName(QStringLiteral("TimerStandBy"));
  // 60000 ms is one minute; the timer stays off until some other step enables it.
  TimerStandBy->SetInterval(60000);
  TimerStandBy->SetEnabled(false);
  TimerStandBy->OnTimer = [this](TObject* s) { TimerStandByTimer(s); };

  // From here on the order counts: the events are assigned before DoCreate, which comes last
  // because FormCreate works on tabs, combos and queries that must already exist.
  configurarPassos();
  OnCreate = [this](TObject* s) { FormCreate(s); };
  OnShow = [this](TObject* s) { FormShow(s); };
  OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
  DoCreate();
}

TF_eDoc_Nativo::~TF_eDoc_Nativo() {
  // Other screens reach the manager through the global: never leave it naming a freed form.
  if (F_eDoc_Nativo == this) F_eDoc_Nativo = nullptr;
  // The grids belong to the form and are freed by its base class, after dados_ and the data
  // sources in it are gone. Detaching them first keeps a grid from reaching a destroyed data
  // source.
  for (TDBGrid* g : {cxGridDBTCTeAvulso, cxGridNFSeDBTb, DBTVRomaneio, DBTVOrdemCompra, cxGridDBTViagem, cxGridDBTVMDFe})
    if (g) g->SetDataSource(nullptr);
}

// ------------------------------------------------------------------------------- creation

void TF_eDoc_Nativo::FormCreate(TObject* Sender) {
  TF_Single_Form5::FormCreate(Sender);
  // Keeps the SQL as first set, before any criteria are switched or an ORDER BY is added. Visi
  // starts from this copy, so it has to be taken before the query is first opened.
  FSQLPlugBoleto = Q_ParametrosPlugBoleto->SQL().Text();
  FSemControle = false;
  vParametroDataFaturamento = 0;
  vDataFaturamento.clear();
  V_ValidaSigSifApuracaoFechamentoAbate = false;
  V_ExistGuiaRecolhimento = false;
  TabSheetDFe->SetTabVisible(false);
  cmbImpressoras->Clear();
  const QStringList impressoras = rpt::InstalledPrinters();
  for (const QString& p : impressoras) cmbImpressoras->Items()->Add(p);
  // An empty last entry lets the user choose no printer; when none is installed the list stays
  // wholly empty.
  if (!impressoras.isEmpty()) cmbImpressoras->Items()->Add(QString());
  try {
    LerConfiguracoes();
  } catch (const EAbort&) {
    // An abort goes on to the caller, so creation can still be stopped. This handler has to stand
    // before the general one, which would otherwise show the abort as an error.
    throw;
  } catch (const std::exception& e) {
    // A broken configuration does not stop the form: the error dialog tells it.
    Application->HandleException(this, e);
  }
}

void TF_eDoc_Nativo::LerConfiguracoes() {
  TIniFile nfe(ArquivoConfiguracaoComponentes(QStringLiteral("nfeConfig.ini")));
  bool escreverIntervalo = false, escreverTentativas = false;
  // Both numbers are read before either default is written back, so an unreadable value in one of
  // them leaves the file untouched. With an empty file the form works with 5000 and 2 and the file
  // then holds both.
  FIntervaloConsultaSefaz = LerInteiro(nfe, "IntervaloConsulta", "5000", escreverIntervalo);
  FNumeroTentativas = LerInteiro(nfe, "NumeroTentativas", "2", escreverTentativas);
  if (escreverIntervalo) nfe.WriteString(QStringLiteral("NFe"), QStringLiteral("IntervaloConsulta"), QStringLiteral("5000"));
  if (escreverTentativas) nfe.WriteString(QStringLiteral("NFe"), QStringLiteral("NumeroTentativas"), QStringLiteral("2"));
  // The printer name comes from a second ini file in the temporary folder, is read without a
  // default and is not written back here.
  const TIniFile edoc(GetNomeDiretorioTemp() + QStringLiteral("eDOC.ini"));
  FNomeImpressora = edoc.ReadString(QStringLiteral("NFe"), QStringLiteral("Printer"), QString());
  selecionaImpressora();
}

void TF_eDoc_Nativo::selecionaImpressora() {
  // Stays at -1, no selection, when the saved name is empty or its printer is no longer installed.
  // The empty check keeps the blank last entry from matching an unset name.
  int escolhida = -1;
  for (int i = 0; i < cmbImpressoras->Items()->Count(); ++i)
    if (!FNomeImpressora.isEmpty() && cmbImpressoras->Items()->Strings(i) == FNomeImpressora) escolhida = i;
  cmbImpressoras->SetItemIndex(escolhida);
}

void TF_eDoc_Nativo::cmbImpressorasCloseUp(TObject*) { gravarImpressora(); }

// ------------------------------------------------------------------------------- show and close

void TF_eDoc_Nativo::FormShow(TObject* Sender) {
  TF_Single_Form5::FormShow(Sender);
  pnlAlerta->SetVisible(false);
  pnlAlerta->SetEnabled(false);
  carregaPreferenciasUsuario();
  // An imported note has no e-Doc panel to set up, so the group is hidden and the remaining steps,
  // buttons and modes included, are skipped.
  if (NotaImportada()) {
    GroupBoxEdoc->SetVisible(false);
    return;
  }
  // The certificates button needs the NFe tab and a current note with both ORIGEM and SITUACAO at
  // "A". It is judged here for the row current when the form shows.
  BtnCertificados->SetVisible(TabSheetNFe->TabVisible() && CampoNativo(Q_NFe, "ORIGEM") == QLatin1String("A") &&
                              CampoNativo(Q_NFe, "SITUACAO") == QLatin1String("A"));
  btnDocumentos->SetVisible(TabSheetNFe->TabVisible() || TabSheetRomaneio->TabVisible() || TabSheetViagem->TabVisible() ||
                            TabSheetCTe->TabVisible() || TabSheetNFSe->TabVisible());
  btnTermoCompromisso->SetVisible(TabSheetRomaneio->TabVisible());
  carregaPreferenciasUsuario();
  btnImprimeNota->SetEnabled(true);
  BtnMonitoramento->SetVisible(utilizaSistemaMonitoramento);
  // A missing EPEC interval has warned: the rest of the show is skipped.
  try {
    HabilitarControleContingenciaEPEC(true);
  } catch (const EAbort&) {
    return;
  }
  TrataIndicadoresContingencia(obterFormaEmissao());
  // With no document open the pointer is null, and the test below then refuses FS-DA without
  // asking for a company.
  const TQuery* doc = queryDocumentoAtual();
  vPermiteContigenciaFSDA =
      doc && permiteContingenciaFSDA(doc->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->AsFloat());
  vPermissaoFSDALida = true;
  // Without FS-DA the combo is switched to owner drawing, so its items are painted by code.
  // pintaModos therefore comes last, once the style and the disabled item are settled.
  comboModo->SetStyle(vPermiteContigenciaFSDA ? csDropDownList : csOwnerDrawFixed);
  if (abaCTeAtiva()) desabilitaItemModo(comboModo, 1, !vPermiteContigenciaFSDA);
  pintaModos();
}

void TF_eDoc_Nativo::FormClose(TObject*, TCloseAction& Action) {
  // The log is emptied first, then caFree makes the form delete itself. Pointers to it held
  // elsewhere are invalid after closing; the destructor resets the global one.
  RichProgresso->Lines()->Clear();
  Action = caFree;
}

void TF_eDoc_Nativo::PageControl1Change(TObject*) { configuraAbaAtiva(); }

// Handles the shipping list, MDF-e and trip tabs; other tabs keep the buttons and modes they had.
// In each case the contingency reason follows the component's operating mode and not the item
// chosen in the combo.
void TF_eDoc_Nativo::configuraAbaAtiva() {
  TTabSheet* ativa = PageControl1->ActivePage();
  if (ativa == TabSheetRomaneio) {
    for (TControl* c : std::initializer_list<TControl*>{btnComprovante, btnDocumentos, btnTermoCompromisso, btnPreview,
                                                        btnExporta, btnInutiliza})
      c->SetVisible(true);
    btnEncerra->SetVisible(false);
    BtnCertificados->SetVisible(false);
    PosicionarImpressao(QStringLiteral("DAMDFE"));
    // The parameters are opened before the modes are loaded and the first mode selected, the same
    // order the other two tabs use.
    abreParametros();
    carregaModosNFe();
    comboModo->SetItemIndex(0);
    GroupBoxMotivoContingencia->SetVisible(spdNFe->ModoOperacao != vendor::TModoOperacaoNFe::moNormal);
  }
  if (ativa == TabSheetMDFe) {
    // The MDF-e list is queried again on each visit and the buttons are set even when it is empty.
    // Parameters, reasons and modes need a row and are left alone without one.
    Reabrir(Q_MDFe);
    BotoesMDFe();
    if (!Q_MDFe->IsEmpty()) {
      abreParametros();
      carregaMotivosContingencia(CampoNativo(Q_Parametros, "EDOC_MOTIVOS_CONTINGENCIA"));
      carregaModosMDFe();
      comboModo->SetItemIndex(0);
      GroupBoxMotivoContingencia->SetVisible(spdMDFe->ModoOperacao != vendor::TModoOperacaoMDFe::moNormal);
    }
  }
  // The shipping list's controls are set up first, and the visibility set below then has the last
  // word for the trip tab. The two conditions are independent: a trip without a remembered list
  // still gets its buttons and modes.
  if (ativa == TabSheetViagem && v_sequencial_romaneio_viagem != 0) habilitaEdoc_Nfe_Cte(v_sequencial_romaneio_viagem);
  if (ativa == TabSheetViagem && !Vazia(Q_Viagem)) {
    for (TControl* c : std::initializer_list<TControl*>{btnComprovante, btnTermoCompromisso, btnEncerra, BtnCertificados})
      c->SetVisible(false);
    for (TControl* c : std::initializer_list<TControl*>{btnDocumentos, btnPreview, btnExporta, btnInutiliza})
      c->SetVisible(true);
    PosicionarImpressao(QStringLiteral("DACTE"));
    abreParametros();
    carregaModosCTe();
    comboModo->SetItemIndex(0);
    GroupBoxMotivoContingencia->SetVisible(spdCTe->ModoOperacao != vendor::TModoOperacaoCTe::moNormal);
  }
}

// ------------------------------------------------------------------------------- shared services

void TF_eDoc_Nativo::exibirLog(const QString& texto, TColor cor) {
  // Colour and style are set before the line is added, because they apply to text inserted
  // afterwards. Black gives normal weight and any other colour gives bold.
  RichProgresso->SelAttributes()->SetColor(cor);
  RichProgresso->SelAttributes()->SetStyle(cor != clBlack ? fsBold : 0);
  RichProgresso->Lines()->Add(texto);
  if (RichProgresso->CanFocus()) RichProgresso->SetFocus();
  // The caret follows the newest line, so a long operation shows where it is.
  if (auto* e = qobject_cast<QTextEdit*>(RichProgresso->Widget())) {
    e->moveCursor(QTextCursor::End);
    e->ensureCursorVisible();
  }
  if (!texto.isEmpty()) {
    // When the company's country code is 5860, each non-empty text is also shown in a dialog,
    // whatever its colour, and the caller waits until it is closed. A missing code is tested
    // first, as null has no integer value to compare.
    const Variant pais = ValorConfiguracao(QStringLiteral("CODIGO_PAIS_EMPRESA"));
    if (!VarIsNull(pais) && pais.AsInteger() == 5860)
      MessageDlg(QStringLiteral("Ocorreu um erro ao tentar executar o processo solicitado. Segue abaixo o erro retornado.\r") +
                     texto,
                 mtWarning, mbOK);
  }
  // Repaints the window during long operations. It also delivers waiting clicks and timer events,
  // so a caller must expect other handlers to run inside a log call.
  Application->ProcessMessages();
}

// The list order is the priority: with both an NF-e and a trip loaded, the NF-e query is returned.
// Received notes count last, and only under their own identifier. The result may be null, so
// callers must test it.
TQuery* TF_eDoc_Nativo::queryDocumentoAtual() const {
  for (TQuery* q : {Q_NFe, Q_Romaneio, Q_OrdemCompra, Q_Cte, Q_Viagem, Q_NFSe, Q_MDFe})
    if (!Vazia(q)) return q;
  if (!Vazia(Q_NotasDestinadas) && vIdentificador == kIdentificadorNotasEntrada) return Q_NotasDestinadas;
  return nullptr;
}

// ManterExtras is applied after the general pass, so habilitaBotoes(false, true) turns off
// btnEnvia yet leaves btnDocumentos usable. btnGerarBoleto appears just in the second list: this
// method can enable it but does not disable it.
void TF_eDoc_Nativo::habilitaBotoes(bool Habilitar, bool ManterExtras) {
  for (TButton* b : {btnEnvia, btnResolve, btnCancela, btnImprime, btnPreview, btnReenvia, btnExporta, btnInutiliza,
                     btnEncerra, btnAtualizaStatus, btnObservacoesRomaneio, btnDocumentos, btnTermoCompromisso,
                     btnObservacoesCompraGado, btnComprovante})
    b->SetEnabled(Habilitar);
  if (ManterExtras)
    for (TButton* b : {btnObservacoesRomaneio, btnDocumentos, btnTermoCompromisso, btnObservacoesCompraGado, btnComprovante,
                       btnGerarBoleto})
      b->SetEnabled(true);
}

// The CT-e tab counts as soon as it is visible, whereas the trip tab must also be the active page,
// because it can be visible beside the shipping list.
bool TF_eDoc_Nativo::abaCTeAtiva() const {
  return TabSheetCTe->TabVisible() || (TabSheetViagem->TabVisible() && PageControl1->ActivePage() == TabSheetViagem);
}

// Asks the table by id and not the open queries, so it also works for a note that is not in the
// current selection.
double TF_eDoc_Nativo::tipoDocumentoNota(double IdNota) {
  return Valor(QStringLiteral("SELECT TIPO_DOCUMENTO FROM TAVRO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :ID"),
               {{"ID", Variant(IdNota)}})
      .AsFloat();
}

double TF_eDoc_Nativo::empresaNota(double IdNota) {
  return Valor(QStringLiteral("SELECT CODIGO_EMPRESA FROM TAVRO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :ID"),
               {{"ID", Variant(IdNota)}})
      .AsFloat();
}

// Cuts the path to 260 characters. LerConfiguracoes appends "eDOC.ini" directly, so the folder is
// expected to end with its separator.
QString TF_eDoc_Nativo::GetNomeDiretorioTemp() { return ObterDiretorioTemporario().left(260); }

void TF_eDoc_Nativo::carregaMotivosContingencia(const QString& Motivos) {
  // Reasons come in one text separated by semicolons. "Sem internet; Falha SEFAZ;" gives two
  // trimmed entries, as the empty piece after the last mark is skipped, and nothing is
  // preselected, so the user has to choose.
  ComboBoxMotivoContingencia->Clear();
  for (const QString& m : Motivos.split(u';'))
    if (!m.trimmed().isEmpty()) ComboBoxMotivoContingencia->Items()->Add(m.trimmed());
  ComboBoxMotivoContingencia->SetItemIndex(-1);
}

// Depends on delimitador, which configurarClienteEdoc clears and fills again, so the client must
// be configured before an answer is checked here.
void TF_eDoc_Nativo::validaException(const QString& retorno) const { edoc::validaException(retorno, delimitador); }

bool TF_eDoc_Nativo::validaExceptionSemRetornarExcecao(const QString& retorno) {
  return edoc::validaExceptionSemRetornarExcecao(retorno);
}

void TF_eDoc_Nativo::configurarClienteEdoc() {
  // The order of this table decides which message appears when several settings are missing: host,
  // port, group, user, password, then delimiter.
  static const std::pair<const char*, const char*> kObrigatorios[] = {
      {"EDOC_HOST", "Atenção! Host não configurado!"},     {"EDOC_PORTA", "Atenção! Porta não configurada!"},
      {"EDOC_GRUPO", "Atenção! Grupo não configurado!"},   {"EDOC_USUARIO", "Atenção! Usuario não configurado!"},
      {"EDOC_SENHA", "Atenção! Senha não configurada!"},   {"EDOC_DELIMITADOR", "Atenção! Delimitador não configurado!"}};
  // Old settings are dropped before the checks, so a refusal leaves the client unconfigured and
  // not pointing at an earlier company's server.
  cliente_->Limpar();
  ServerURL.clear();
  delimitador.clear();
  // Parameters already open are reused as they are; a change of company therefore needs them
  // reopened before this call.
  if (!Q_Parametros->Active()) abreParametros();
  // A setting of blanks is no setting: the server would be asked with an address or a cookie
  // that cannot work.
  for (const auto& [coluna, mensagem] : kObrigatorios)
    if (CampoNativo(Q_Parametros, coluna).trimmed().isEmpty()) throw Exception(QString::fromUtf8(mensagem));
  cliente_->Configurar(*Q_Parametros, Null());
  // Address and delimiter are copied from the client after it is configured, so the form's fields
  // match what the client uses.
  ServerURL = cliente_->ServerURL();
  delimitador = cliente_->delimitador();
}

// ------------------------------------------------------------------------------- small handlers

void TF_eDoc_Nativo::DBText4Click(TObject*) {
  // The menu opens at the mouse pointer, whichever of the two key texts was clicked.
  const QPoint p = QCursor::pos();
  ppChaveAcesso->Popup(p.x(), p.y());
}

void TF_eDoc_Nativo::CopiarChaveAcesso1Click(TObject*) {
  // The NF-e's key also when the menu was opened from the DFe tab.
  if (QClipboard* c = QGuiApplication::clipboard()) c->setText(CampoNativo(Q_NFe, "CHAVE_ACESSO"));
}

// Returns true when the cell gets a special look: red text with an icon for a count above zero. An
// empty count converts to 0 and stays plain. The number comes from the current record of
// Q_Romaneio, so that record must be the row being drawn.
bool TF_eDoc_Nativo::DBTVRomaneioCustomDrawCell(TColumn* Column, TCellLook& Look) {
  if (!Column || Column->FieldName() != QLatin1String("QUANTIDADE_BOLETOS_PENDENTES")) return false;
  if (CampoNativo(Q_Romaneio, "QUANTIDADE_BOLETOS_PENDENTES").toInt() <= 0) return false;
  Look.FontColor = clRed;
  // Index 0 is the warning icon, the first image the constructor adds to this grid.
  Look.Image = 0;
  return true;
}

void TF_eDoc_Nativo::TimerAtualizaStatusTimer(TObject*) {
  // Gives the status button back after the three minutes and stops the timer, so it does not keep
  // firing.
  btnAtualizaStatus->SetEnabled(true);
  TimerAtualizaStatus->SetEnabled(false);
}

void TF_eDoc_Nativo::Visi(TDataSet*) {
  TQuery& q = *Q_ParametrosPlugBoleto;
  // Starting from the stored text removes the criteria and the ORDER BY of the previous opening;
  // without it, a second opening would carry two ORDER BY clauses.
  q.SQL().SetText(FSQLPlugBoleto);
  if (TabSheetRomaneio->TabVisible()) {
    // The list under key 9 is emptied before it is filled, so invoices of an earlier shipping list
    // do not stay in the selection.
    LimpaClausulaIn(9);
    Reabrir(Q_NotasPlugBoleto);
    for (Q_NotasPlugBoleto->First(); !Q_NotasPlugBoleto->Eof(); Q_NotasPlugBoleto->Next())
      InsereClausulaIn(9, Q_NotasPlugBoleto->FieldByName(QStringLiteral("SEQUENCIAL_NOTA_SAIDA"))->Value());
    // Both criteria are switched off before one is switched on. The shipping list uses CRITERIO-01
    // with the numbers under key 9, and the NF-e tab uses CRITERIO-00 with those under key 10.
    AtivaCriteriosSQL(q, {QStringLiteral("CRITERIO-00"), QStringLiteral("CRITERIO-01")}, false);
    AtivaCriteriosSQL(q, {QStringLiteral("CRITERIO-01")}, true);
  } else if (TabSheetNFe->TabVisible()) {
    // The NF-e tab collects receivable titles of the current note, not invoice numbers, so it has
    // a key of its own. With no note open a null id is bound.
    LimpaClausulaIn(10);
    Q_NotaSaidaPlugBoleto->Close();
    Q_NotaSaidaPlugBoleto->ParamByName(QStringLiteral("ID_NOTA_FISCAL"))
        .SetValue(Vazia(Q_NFe) ? Null() : Q_NFe->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->Value());
    Q_NotaSaidaPlugBoleto->Open();
    for (Q_NotaSaidaPlugBoleto->First(); !Q_NotaSaidaPlugBoleto->Eof(); Q_NotaSaidaPlugBoleto->Next())
      InsereClausulaIn(10, Q_NotaSaidaPlugBoleto->FieldByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER"))->Value());
    AtivaCriteriosSQL(q, {QStringLiteral("CRITERIO-00"), QStringLiteral("CRITERIO-01")}, false);
    AtivaCriteriosSQL(q, {QStringLiteral("CRITERIO-00")}, true);
  }
  // Added last, because the criteria belong to the WHERE part in front of it. The parameters are
  // set after this final change to the SQL text, so their values are not lost when the text is
  // parsed again.
  q.SQL().Add(QStringLiteral(" ORDER BY T.NOTA_SAIDA, T.SEQUENCIAL_TITULO_RECEBER "));
  q.ParamByName(QStringLiteral("OPCAO_VALOR")).SetAsInteger(0);
  q.ParamByName(QStringLiteral("DATA_BASE")).SetAsDateTime(Date());
}

// ------------------------------------------------------------------------------- builder inputs

QString TF_eDoc_Nativo::letraAmbiente() const {
  // Takes the first letter of the environment label, trimmed and in upper case: "Homologação"
  // gives "H", and a label still empty gives "P".
  const QString a = lblAmbiente->Caption().trimmed();
  return a.isEmpty() ? QStringLiteral("P") : a.left(1).toUpper();
}

QString TF_eDoc_Nativo::impressoraEdoc() const {
  // A closed or empty query or a record still being inserted means there is no saved preference,
  // and the answer is an empty name.
  if (!Q_UsuarioPreferencias->Active() || Q_UsuarioPreferencias->IsEmpty() ||
      Q_UsuarioPreferencias->State() == dsInsert)
    return {};
  const TField* uso = Q_UsuarioPreferencias->FieldByName(QStringLiteral("UTILIZA_IMPRESSAO_EDOC"));
  // Null, 0 and 1 all mean that no printer name is handed on; with another value, such as 2, the
  // saved printer is returned.
  if (uso->IsNull() || uso->AsInteger() == 0 || uso->AsInteger() == 1) return {};
  return Q_UsuarioPreferencias->FieldByName(QStringLiteral("IMPRESSORA"))->AsString();
}

// Answers 1 when the database function returns 1 for the note's issue date, and 0 for null,
// another value or a failing query. An abort is passed on, so a cancelled operation is not
// mistaken for an inactive reform.
int TF_eDoc_Nativo::reformaTributariaAtiva(double id_nota_fiscal) {
  try {
    const Variant v = Valor(QStringLiteral("SELECT TAVRO_FIS.PKG_REFORMA_TRIBUTARIA_CONSUMO.REFORMA_TRIBUTARIA_ATIVA("
                                           "N.DATA_EMISSAO) FROM TAVRO_NFE.NOTA_FISCAL N WHERE N.ID_NOTA_FISCAL = :ID"),
                            {{"ID", Variant(id_nota_fiscal)}});
    return !VarIsNull(v) && v.AsInteger() == 1 ? 1 : 0;
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception&) {
    return 0;  // without the package the reform's groups are simply not written
  }
}

// Two cases of "not set" end as 0: NVL covers a null column, and the null test covers a company
// without a parameter row.
int TF_eDoc_Nativo::naoEnviaTransportadora(int codigo_empresa) {
  const Variant v = Valor(QStringLiteral("SELECT NVL(NAO_ENVIAR_TRANSP_OP_INTERMUN, 0) FROM TAVRO_VEN.PARAMETROS\n"
                                         " WHERE CODIGO_EMPRESA = :EMPRESA"),
                          {{"EMPRESA", Variant(codigo_empresa)}});
  return VarIsNull(v) ? 0 : v.AsInteger();
}

void TF_eDoc_Nativo::validarRegraTransportadora(double id_nota) {
  try {
    // The rule is checked inside the database, which reports a breach by raising an error. That
    // message is passed on under a heading line, while an abort keeps its own type so it is still
    // treated as a cancellation.
    TQuery q;
    q.SetDatabaseName(QStringLiteral("Data_Base"));
    q.SQL().SetText(QStringLiteral(" begin  \n   tavro_nfe.pkg_nota_fiscal.validaregratransportadora(:id_nota); \n end;   "));
    q.ParamByName(QStringLiteral("id_nota")).SetAsFloat(id_nota);
    q.ExecSQL();
  } catch (const EAbort&) {
    throw;
  } catch (const Exception& e) {
    throw Exception(QStringLiteral("Problemas na Validação\r") + e.Message());
  }
}

void TF_eDoc_Nativo::registrarChaveReferenciada(const QString& chave) {
  // Adds one row under key 33 and does not look for an existing one; avoiding repeats is left to
  // the caller, which keeps its own set of keys.
  TQuery q;
  q.SetDatabaseName(QStringLiteral("Data_Base"));
  q.SQL().SetText(QStringLiteral("INSERT INTO TAVRO.CLAUSULA_IN (CHAVE, CARACTER) VALUES (33, :CHAVE)"));
  q.ParamByName(QStringLiteral("CHAVE")).SetAsString(chave);
  q.ExecSQL();
}

// The number must stay equal to the one written in the INSERT above, otherwise the registered keys
// would remain in the work table.
void TF_eDoc_Nativo::limparChavesReferenciadas() { LimpaClausulaIn(33); }

QString TF_eDoc_Nativo::modeloDocumentoNFe(double id_nota) {
  // The outer join keeps a note that has no document model and NVL then gives '55'. A note that is
  // not found returns null and also ends as "55", so the caller always gets a code.
  const Variant v = Valor(QStringLiteral("SELECT NVL(M.CODIGO, '55') FROM TAVRO_NFE.NOTA_FISCAL N, TAVRO_FIS.MODELO_DOCUMENTO_EFD M\n"
                                         " WHERE M.ID_MODELO_DOCUMENTO_EFD (+) = N.ID_MODELO_DOCUMENTO_EFD\n"
                                         "   AND N.ID_NOTA_FISCAL = :ID"),
                          {{"ID", Variant(id_nota)}});
  return VarIsNull(v) ? QStringLiteral("55") : v.AsString();
}

// ------------------------------------------------------------------------------- factory

IImplementsEdoc* CriarTF_eDoc_Nativo(TComponent* Owner, int pTransportadora) {
  // The previous manager freed itself when it closed; the global names the new one.
  auto* f = new TF_eDoc_Nativo(Owner);
  // Set before the components are configured, so the global already names this form during those
  // calls; a failure below clears it again.
  F_eDoc_Nativo = f;
  try {
    // The three components are configured one after another, and pTransportadora is passed for
    // CT-e and MDF-e but not for NF-e. An exception in any of them gives up the whole form.
    ConfigurarComponenteNFe(f->spdNFe.get());
    ConfigurarComponenteCTe(f->spdCTe.get(), pTransportadora);
    ConfigurarComponenteMDFe(f->spdMDFe.get(), pTransportadora);
  } catch (...) {
    // A carrier without its settings: no half-made manager is left behind.
    EsquecerSenhaCertificado();
    // Destroys the form with its components and queries; the same exception is then raised again,
    // so the caller sees the original cause.
    f->Free();
    if (F_eDoc_Nativo == f) F_eDoc_Nativo = nullptr;
    throw;
  }
  // The components hold the key now; the password read with the company goes.
  EsquecerSenhaCertificado();
  // The caller gets the form through its interface and must not delete it after closing, since
  // FormClose already makes it free itself.
  return f;
}

namespace {
// The constant exists for its side effect: initialising it registers the factory for the
// Componentes route while the program starts, and the comma expression merely yields true. This
// unit must be linked into the program for that to happen.
const bool kRegistradoNativo = (RegistrarGerenciadorPadrao(TRotaEdoc::Componentes,
                                                     [](TComponent* Owner, int t) { return CriarTF_eDoc_Nativo(Owner, t); }),
                          true);
}  // namespace
