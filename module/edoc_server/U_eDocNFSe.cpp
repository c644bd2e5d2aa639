// The NFS-e page of the document-server manager: the service invoices a caller lists under a
// key, their selection, the RPS in TX2, the send with the answers read by handle, "Resolve",
// the discard and handle look-up at the server, the page's fixed status and the e-mail.
#include "module/edoc_server/U_eDoc.h"

#include <memory>

#include "module/edoc_control/U_ClienteEdoc.h"
#include "module/edoc_control/U_eDocSetaChaveNFSe.h"
#include "module/edoc_control/tx2/SQL_TagsNFSe.h"
#include "module/edoc_control/tx2/U_FonteNFe.h"
#include "module/edoc_control/tx2/U_TX2NFSe.h"
#include "module/edoc_control/U_eDocNFSeLeitor.h"
#include "module/edoc_control/U_eDocNFSeServidor.h"
#include "module/edoc_server/U_eDoc_p.h"
#include "module/framework/U_RetornoEdoc.h"
#include "module/framework/U_TAVRO.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"

namespace {

using edocbd::Campo;
using edocbd::Valor;
using edocbd::Vazia;

// One row per NFS-e of the key; D and P come ticked. The title is the invoice's first.
const QString kNFSe = QStringLiteral(
    "SELECT CASE WHEN N.SITUACAO IN ('P', 'D') THEN 1 ELSE 0 END SEL, M.CODIGO MODELO, N.ESPECIE, N.SERIE,\n"
    "       N.NUMERO_DOCUMENTO, SUBSTR(TAVRO_NFE.DESCRICAO_SITUACAO(N.SITUACAO), 1, 100) SITUACAO_NOTA,\n"
    "       SUBSTR(TAVRO_NFE.DESCRICAO_FORMA_EMISSAO(N.FORMA_EMISSAO), 1, 100) MODO, N.CATEGORIA,\n"
    "       N.ID_ENTIDADE_DEST, D.CODIGO_ENTIDADE CODIGO_ENTIDADE_DEST, N.NOME_DEST, N.DATA_EMISSAO,\n"
    "       N.DATA_SAIDA_ENTRADA, N.VALOR_TOTAL, N.USUARIO_CRIACAO || ' ' || TO_CHAR(N.DATA_CRIACAO, 'DD/MM/YYYY') CRIACAO,\n"
    "       N.ID_NOTA_FISCAL, N.CHAVE_ACESSO, N.SITUACAO, N.CODIGO_EMPRESA, N.TIPO_DOCUMENTO, N.FORMA_EMISSAO,\n"
    "       S.SEQUENCIAL_NOTA_SAIDA, N.USUARIO_CRIACAO,\n"
    "       (SELECT MIN(R.SEQUENCIAL_TITULO_RECEBER) FROM TAVRO_FIN.RELACIONAMENTO_TITULO_RECEBER R\n"
    "         WHERE R.SEQUENCIAL_NOTA_SAIDA = S.SEQUENCIAL_NOTA_SAIDA) SEQUENCIAL_TITULO_RECEBER,\n"
    "       CAST(NULL AS VARCHAR2(60)) LINHA_DIGITAVEL\n"
    "  FROM TAVRO_NFE.NOTA_FISCAL N, TAVRO_MAT.NOTA_SAIDA S, TAVRO_FIS.MODELO_DOCUMENTO_EFD M, TAVRO_VEN.ENTIDADE D\n"
    " WHERE N.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM TAVRO.CLAUSULA_IN C WHERE C.CHAVE = :ID_NOTA_FISCAL)\n"
    "   AND S.ID_NOTA_FISCAL (+) = N.ID_NOTA_FISCAL\n"
    "   AND M.ID_MODELO_DOCUMENTO_EFD (+) = N.ID_MODELO_DOCUMENTO_EFD\n"
    "   AND D.ID_ENTIDADE (+) = N.ID_ENTIDADE_DEST\n"
    " ORDER BY N.ESPECIE, N.SERIE, S.NOTA_SAIDA, N.ID_NOTA_FISCAL");

QString TextoNFSe(const TDataSet& q, const char* campo) { return q.FieldByName(QString::fromLatin1(campo))->AsString(); }

}  // namespace

// Holds the data source whose address the grid is given, so nfse_ must keep it alive as long as
// the grid uses it.
struct TF_eDoc::DadosNFSe {
  TDataSource DS_NFSe;
};

void TF_eDoc::criarPaginaNFSe() {
  nfse_ = std::make_shared<DadosNFSe>();
  Q_NFSe->SQL().SetText(kNFSe);
  // The ticks and the refreshed number, series and key live in the cache only.
  Q_NFSe->SetCachedUpdates(true);
  // The display format is set first; the disable and enable pair then makes the linked controls
  // take it up.
  Q_NFSe->AfterOpen = [this](TDataSet* ds) {
    Q_NFSeAfterOpen(ds);
    ds->DisableControls();
    ds->EnableControls();
  };
  nfse_->DS_NFSe.SetDataSet(Q_NFSe);
  cxGridNFSeDBTb = new TDBGrid(this);
  cxGridNFSeDBTb->SetName(QStringLiteral("cxGridNFSeDBTb"));
  cxGridNFSeDBTb->SetParent(TabSheetNFSe);
  cxGridNFSeDBTb->SetAlign(alClient);
  cxGridNFSeDBTb->SetDataSource(&nfse_->DS_NFSe);
  struct Coluna {
    const char *campo, *titulo;
    int largura;
  };
  // Captions hold accented letters and are read as UTF-8 below; the field names are plain ASCII,
  // for which Latin-1 is enough.
  static const Coluna kColunas[] = {{"SEL", "", 24},
                                    {"NUMERO_DOCUMENTO", "Número", 70},
                                    {"SERIE", "Série", 45},
                                    {"SITUACAO_NOTA", "Situação", 130},
                                    {"CODIGO_ENTIDADE_DEST", "Cliente", 60},
                                    {"NOME_DEST", "Razão Social", 230},
                                    {"DATA_EMISSAO", "Emissão", 80},
                                    {"VALOR_TOTAL", "Valor", 90},
                                    {"CHAVE_ACESSO", "Chave", 110},
                                    {"CRIACAO", "Criação", 150}};
  for (const Coluna& c : kColunas) {
    TColumn* col = cxGridNFSeDBTb->Columns()->Add();
    col->SetFieldName(QString::fromLatin1(c.campo));
    col->Title()->SetCaption(QString::fromUtf8(c.titulo));
    col->SetWidth(c.largura);
    // SEL is the one column the user can change; its checked and unchecked values match the 1 and
    // 0 that the query's CASE yields and that selecionarNFSe compares with.
    if (col->FieldName() == QLatin1String("SEL")) col->SetCheckBox(true, QStringLiteral("1"), QStringLiteral("0"));
    else col->SetReadOnly(true);
  }
}

void TF_eDoc::Q_NFSeAfterOpen(TDataSet* DataSet) {
  // FindField gives null for an absent field where FieldByName would raise, so a query without
  // VALOR_TOTAL still opens.
  if (TField* v = DataSet->FindField(QStringLiteral("VALOR_TOTAL"))) v->SetDisplayFormat(QStringLiteral("#,0.00"));
}

// ------------------------------------------------------------------------------- opening

void TF_eDoc::gerenciarNFSe(int id_nota_fiscal) {
  // Prepares the form for service invoices alone and shows it modally: the other pages are hidden,
  // the list is loaded, and parameters, certificate and layout follow only when there is something
  // to manage.
  for (TTabSheet* t : {TabSheetMDFe, TabSheetCTe, TabSheetOrdemCompra, TabSheetRomaneio, TabSheetViagem, TabSheetNFe,
                       TabSheetDFe})
    t->SetTabVisible(false);
  TabSheetNFSe->SetTabVisible(true);
  PageControl1->SetActivePage(TabSheetNFSe);
  btnExportarExcel->SetVisible(false);
  btnDesfazer->SetVisible(false);
  btnComprovante->SetVisible(false);
  Q_NFSe->Close();
  // Despite the parameter's name this is the key of a list, not one invoice's id: the SQL compares
  // it with CLAUSULA_IN.CHAVE and takes the invoice ids from NUMERO.
  Q_NFSe->ParamByName(QStringLiteral("ID_NOTA_FISCAL")).SetAsInteger(id_nota_fiscal);
  Q_NFSe->Open();
  Panel4->SetVisible(true);
  // With no rows the method ends here, before the parameters are opened, and the form is not
  // shown.
  if (Q_NFSe->IsEmpty()) {
    MessageDlg(QStringLiteral("Nenhum documento eletrônico (Próprio) a ser gerenciado"), mtWarning, mbOK);
    return;
  }
  AbrirParametros();
  setarParametrosEDoc(Null());
  VerificaVencimentoCertificado(QStringLiteral("nfse"));
  carregarMotivosContingencia();
  if (UtilizaNFe() != 1) LayoutImpressao();
  else LayoutServidor(600);
  ShowModal();
  carregarModosNFSe();
}

// Leaves a single mode in the combo. The entries disabled for its former list are forgotten, and
// modoAnterior_ is set to the same index as the selected item so the two agree.
void TF_eDoc::carregarModosNFSe() {
  comboModo->Clear();
  desabilitados_.erase(comboModo);
  comboModo->Items()->Add(QStringLiteral("Normal"));
  comboModo->SetItemIndex(0);
  modoAnterior_ = 0;
}

// ------------------------------------------------------------------------------- selection

TQuery* TF_eDoc::selecionarNFSe() {
  // Turns the ticks into a selection query. They exist only in the grid's cache, where a database
  // query cannot see them, so the ticked ids are written to list 1 and the selection is reopened
  // after that. The list is emptied first; otherwise ids from an earlier selection would remain.
  LimpaClausulaIn(1);
  if (Q_NFSe->Active()) {
    // A tick still being edited is posted first so that it counts. When Q_NFSe is closed, the list
    // just stays empty.
    if (Q_NFSe->State() != dsBrowse) Q_NFSe->Post();
    for (Q_NFSe->First(); !Q_NFSe->Eof(); Q_NFSe->Next())
      if (TextoNFSe(*Q_NFSe, "SEL") == QLatin1String("1"))
        InsereClausulaIn(1, Variant(Q_NFSe->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsInteger()));
    Q_NFSe->First();
  }
  TQuery* q = reabrirSelecaoNFe();
  q->First();
  return q;
}

// ------------------------------------------------------------------------------- RPS

void TF_eDoc::adicionarImpressoraEdoc(TStringList& tx2, int codigo_empresa) {
  const QString impressora = edoc::tx2::obterImpressoraEdoc(codigo_empresa);
  // A company without a printer adds no line; gerarNFSe relies on this and checks the count before
  // reading the first line.
  if (!impressora.trimmed().isEmpty()) tx2.Add(QStringLiteral("IMPRESSORA=") + impressora);
}

// Builds the RPS text of one invoice: company, city flag, printer and e-mail lines are gathered as
// options, gerarRPS makes the lines from them, and the result is left in rNFe and stored.
// rNFe.id_nota must be set beforehand.
void TF_eDoc::gerarNFSe(TNFe& rNFe) {
  const int empresa = obterEmpresaNotaFiscal(rNFe.id_nota);
  edoc::tx2::TOpcoesRPS opcoes;
  opcoes.birigui = Campo(Q_Parametros, "CIDADE") == edoc::tx2::kCidadeBirigui;
  TStringList impressora;
  adicionarImpressoraEdoc(impressora, empresa);
  // The helper returns a whole TX2 line while the option wants the bare name: "IMPRESSORA=Fiscal"
  // loses its first 11 characters and becomes "Fiscal".
  if (impressora.Count() > 0) opcoes.impressora = impressora.Strings(0).mid(int(qstrlen("IMPRESSORA=")));
  // A separate document collects the e-mail lines, so they reach the RPS through the options and
  // do not mix with the lines of rNFe.
  TNFe email;
  email.id_nota = rNFe.id_nota;
  incluirEmailNFSe(email);
  for (int i = 0; i < email.NFe->Count(); ++i) opcoes.email << email.NFe->Strings(i);
  edoc::tx2::TFonteNFSeBanco fonte;
  const QStringList rps = edoc::tx2::gerarRPS(rNFe.id_nota, opcoes, fonte);
  // A new list replaces whatever rNFe held, so generating twice does not append. It is filled
  // after gerarRPS has returned; if that raises, neither rNFe's list nor the stored text is
  // touched here.
  rNFe.NFe = std::make_shared<TStringList>();
  for (const QString& l : rps) rNFe.NFe->Add(l);
  gravarTX2NFe(rNFe.id_nota, *rNFe.NFe);
}

// ------------------------------------------------------------------------------- send

namespace {

// The shared NFS-e routines on this form's client, parameters, log and writers.
edoc::nfse::TServicoNFSe Servico(TF_eDoc& f, TDataSet* remarcar) {
  // Binds the shared service to this form through callbacks. They hold the form by reference, so
  // the form must outlive the service; the callers here use it as a temporary within one
  // statement. City and CNPJ are read from Q_Parametros on every call, so that query must be open.
  edoc::nfse::TFormularioNFSe p;
  p.log = [&f](const QString& t, TColor c) { f.exibirLog(t, c); };
  p.autorizada = [&f](const TRetornoManager& r) { f.setarSituacaoNFeAutorizada(r); };
  p.cancelada = [&f](const TRetornoManager& r) {
    f.setarSituacaoNFeCancelada(r.id_documento, r.chaveAcesso, r.protocoloCancelamento, r.dataCancelamento);
  };
  p.denegada = [&f](double id) { f.setarSituacaoNFeDenegada(id); };
  p.processamento = [&f](double id) { f.setarSituacaoNFeProcessamento(id); };
  p.digitacao = [&f](double id) { f.setarSituacaoNFeDigitacao(id); };
  p.exibirRetorno = [&f](const TRetornoManager& r) { f.exibirRetornoDocumento(r, QStringLiteral("NFS-e")); };
  // The dialog opens with the number filled in and blocks until it is closed. Nothing is read back
  // from it here.
  p.chave = [&f](const QString& numero) {
    auto dialogo = std::make_unique<TF_eDocSetaChaveNFSe>(&f);
    dialogo->edNFSe->SetText(numero);
    dialogo->ShowModal();
  };
  p.remarcar = [&f, remarcar] {
    // Callers that work on one document pass null, and the service's request to select again then
    // does nothing.
    if (remarcar) f.reselecionarDocumentos(remarcar);
  };
  return edoc::nfse::TServicoNFSe(f.Cliente(), Campo(f.Q_Parametros, "CIDADE"), Campo(f.Q_Parametros, "CNPJ"), std::move(p));
}

// Lists the selection in its own order, which enviarLoteNFSe needs to match documents with blocks.
// The walk leaves the cursor at the end, and an empty selection gives an empty list.
std::vector<edoc::nfse::TDocumentoNFSe> LoteNFSeNFSe(TQuery& selecao) {
  std::vector<edoc::nfse::TDocumentoNFSe> r;
  for (selecao.First(); !selecao.Eof(); selecao.Next())
    r.push_back({selecao.FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsFloat(), TextoNFSe(selecao, "NUMERO_DOCUMENTO"),
                 TextoNFSe(selecao, "SERIE")});
  return r;
}

}  // namespace

// Runs the whole send: status, batch, bank slips, then a fresh selection. An error other than an
// abort is shown in red in the log and goes no further, but it skips the steps after the one that
// failed.
void TF_eDoc::enviarNFSeSelecionadas(TQuery* selecao) {
  if (!selecao || !verificaSelecaoEnvio(QStringLiteral("E"))) return;
  try {
    if (!selecao->IsEmpty()) atualizarStatusNFSe();
    RichProgresso->Lines()->Clear();
    enviarLoteNFSe(*selecao);
    exibirLog(QString(), clBlack);
    // The selection is rebuilt from the ticks for the slips and once more for the final marking,
    // so neither step relies on the state in which sending left the query.
    gerenciarBoletosNFe(*selecionarNFSe());
    reselecionarDocumentos(selecionarNFSe());
  } catch (const EAbort&) {
    throw;
  } catch (const Exception& e) {
    exibirLog(e.Message(), clRed);
  }
}

// Prepares all invoices first and sends them in one batch. An exception while preparing any of
// them leaves the loop, so no incomplete batch goes out.
void TF_eDoc::enviarLoteNFSe(TQuery& selecao) {
  exibirLog(QStringLiteral("Montando lote de envio NFSe..."), clBlack);
  std::vector<QStringList> blocos;
  for (selecao.First(); !selecao.Eof(); selecao.Next()) {
    const int id = selecao.FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsInteger();
    // The order matters: the invoice is marked as in processing, its numbering is updated, and
    // only then is the RPS generated, so the text is built after the numbering step.
    setarSituacaoNFeProcessamento(id);
    atualizarNumeracaoNFe(selecao);
    TNFe nfse;
    nfse.id_nota = id;
    gerarNFSe(nfse);
    QStringList linhas;
    for (int i = 0; i < nfse.NFe->Count(); ++i) linhas << nfse.NFe->Strings(i);
    blocos.push_back(linhas);
    exibirLog(QStringLiteral("NFSe ") + TextoNFSe(selecao, "NUMERO_DOCUMENTO") + QStringLiteral(" adicionada ao lote."), clBlack);
  }
  // LoteNFSeNFSe walks the same selection a second time, so block i and document i belong to the
  // same invoice. Filtering or reordering one of the two walks would pair answers with the wrong
  // invoices.
  exibirLog(QStringLiteral("Enviando Lote...aguardando retorno..."), clBlack);
  // The server answers one line per RPS in the lot's order: the key dialog shows that line's RPS.
  Servico(*this, &selecao).enviarLote(blocos, LoteNFSeNFSe(selecao), edoc::nfse::TNumeroChave::OrdemDoLote);
}

// ------------------------------------------------------------------------------- answers

void TF_eDoc::interpretarRetornoNFSe(const QString& linha, TRetornoManager& r) {
  // The delimiter comes from the client, so cliente_ must exist before a line is read.
  edoc::nfse::lerLinhaNFSe(linha, cliente_->delimitador(), r);
}

void TF_eDoc::aplicarRetornoNFSe(TRetornoManager& r) { Servico(*this, nullptr).aplicarRetorno(r); }

// The first argument is ignored; the look-up goes by RPS number and series.
QString TF_eDoc::consultarNFSeExistente(const QString&, const QString& rps, const QString& serie) {
  return Servico(*this, nullptr).consultarPorRps(rps, serie);
}

void TF_eDoc::obterHandleNFSe(double id_nota_fiscal, QString& handle) { handle = Servico(*this, nullptr).handle(id_nota_fiscal); }

void TF_eDoc::descartarNFSe(double id_nota_fiscal) { Servico(*this, nullptr).descartar(id_nota_fiscal); }

// ------------------------------------------------------------------------------- resolve

void TF_eDoc::resolverNFSeSelecionadas(TQuery* selecao) {
  if (!selecao || !verificaSelecaoEnvio(QStringLiteral("R"))) return;
  try {
    if (!selecao->IsEmpty()) atualizarStatusNFSe();
    RichProgresso->Lines()->Clear();
    exibirLog(QStringLiteral("Resolvendo..."), clBlack);
    resolverNFSe(*selecao);
  } catch (const EAbort&) {
    throw;
  } catch (const Exception& e) {
    exibirLog(e.Message(), clRed);
  }
}

// The selection serves twice: its rows become the document list, and its pointer lets the service
// mark the documents again while it works. The final marking uses this same query and does not
// rebuild it from the ticks.
void TF_eDoc::resolverNFSe(TQuery& selecao) {
  Servico(*this, &selecao).resolver(LoteNFSeNFSe(selecao));
  exibirLog(QString(), clBlack);
  reselecionarDocumentos(&selecao);
}

// ------------------------------------------------------------------------------- status

void TF_eDoc::atualizarStatusNFSe() {
  // The button doubles as a guard: it is disabled below and not enabled again in this method, so
  // further calls return here until other code enables it. The values shown are fixed, so setting
  // them once is enough.
  if (!btnAtualizaStatus->Enabled()) return;
  try {
    btnAtualizaStatus->SetEnabled(false);
    // Comes before the captions, so an exception from the certificate check leaves them unchanged.
    verificarCertificadoVencido(QString());
    // The service has no status request: production and the normal mode.
    lblAmbiente->SetCaption(QStringLiteral("Produção"));
    // Index 0 is the "Normal" entry that carregarModosNFSe adds; the combo is then locked because
    // there is no other mode to choose.
    comboModo->SetItemIndex(0);
    comboModo->SetEnabled(false);
    GroupBoxMotivoContingencia->SetVisible(false);
    lblSefaz->SetCaption(QStringLiteral("-"));
    lblScan->SetCaption(QStringLiteral("-"));
    // With nothing to ask the server, the periodic refresh is switched off.
    TimerAtualizaStatus->SetEnabled(false);
  } catch (const EAbort&) {
    throw;
  } catch (const Exception& e) {
    // The message survives but the exception's own class does not: callers see a plain Exception.
    // EAbort is passed on unchanged above so that they can still tell it apart.
    throw Exception(e.Message());
  }
}

// ------------------------------------------------------------------------------- e-mail

void TF_eDoc::verificaSelecaoReenviarEmailNFSe(TQuery& query) { edoc::nfse::VerificarSelecaoEmailNFSe(query); }

// The check returns nothing, so only an exception from it can stop the resend; it runs before the
// question, and the log is cleared only after a yes.
void TF_eDoc::gerenciaReenvioemailsNFSe(TQuery& query) {
  verificaSelecaoReenviarEmailNFSe(query);
  if (MessageDlg(QStringLiteral("Deseja reenviar o email da NFS-e?"), mtConfirmation, mbYesNo) != mrYes) return;
  RichProgresso->Lines()->Clear();
  gerenciaEnvioemailsNFSe(query);
}

// Sends one invoice's e-mail; the first argument is ignored. A failure is logged in red and not
// passed on, so a caller going through several invoices can continue with the next, while an abort
// still ends the run.
void TF_eDoc::enviarEmailNFSe(const QString&, double id_nota_fiscal, double id_entidade, const QString& numero,
                              const QString& nome) {
  try {
    Servico(*this, nullptr).enviarEmail(id_nota_fiscal, id_entidade, numero, nome);
  } catch (const EAbort&) {
    throw;
  } catch (const Exception& e) {
    // The buttons are set before the message is logged, so the form is usable again after a failed
    // send.
    habilitaBotoes(true, false);
    exibirLog(e.Message(), clRed);
  }
}
