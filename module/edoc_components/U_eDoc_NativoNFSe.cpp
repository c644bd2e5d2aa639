// The NFS-e tab: service invoices are not signed here but sent to the document server as RPS
// in TX2, through the routines the document server's manager uses (U_eDocNFSeServidor.h); this
// form lends its log, its state writers, the key dialog and its grid. The key dialog shows the
// number of the document the handle's consultation names, not the lot's last one.
#include <QDir>

#include "module/edoc_components/U_eDoc_Nativo.h"
#include "module/edoc_components/U_eDoc_NativoComum_p.h"
#include "module/edoc_control/U_ClienteEdoc.h"
#include "module/edoc_control/U_eDocSetaChaveNFSe.h"
#include "module/edoc_control/tx2/U_FonteNFe.h"
#include "module/edoc_control/tx2/U_TX2NFSe.h"
#include "module/edoc_control/U_eDocArquivo.h"
#include "module/edoc_control/U_eDocNFSeServidor.h"
#include "module/framework/U_RetornoEdoc.h"
#include "module/framework/U_TAVRO.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/DateTime.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"

using namespace nativo::comum;

namespace {

// Lists id, number and series in the query's own order, leaving the cursor at the end. A query
// without rows gives an empty list.
std::vector<edoc::nfse::TDocumentoNFSe> LoteNFSe(TQuery* q) {
  std::vector<edoc::nfse::TDocumentoNFSe> r;
  if (Vazia(q)) return r;
  for (q->First(); !q->Eof(); q->Next())
    r.push_back({q->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsFloat(), Texto(q, "NUMERO_DOCUMENTO"), Texto(q, "SERIE")});
  return r;
}

}  // namespace

// Builds a new service for each call. The callbacks hold the form's pointer and the remarcar
// query, so the service must not outlive either; callers without a selection pass nullptr.
edoc::nfse::TServicoNFSe TF_eDoc_Nativo::servicoNFSe(TQuery* remarcar) {
  // Has to run before cliente_ is dereferenced in the return below.
  configurarClienteEdoc();
  edoc::nfse::TFormularioNFSe p;
  p.log = [this](const QString& t, TColor c) { exibirLog(t, c); };
  p.autorizada = [](const TRetornoManager& r) {
    setarSituacaoNFeAutorizada(r.id_documento, r.situacao, r.protocolo, r.dataAutorizacao);
  };
  p.cancelada = [this](const TRetornoManager& r) {
    setarSituacaoNFeCancelada(r.id_documento, r.protocoloCancelamento, r.dataCancelamento, QString());
  };
  p.denegada = [](double id) { setarSituacaoNFeDenegada(id); };
  p.processamento = [](double id) { setarSituacaoNFeProcessamento(id); };
  p.digitacao = [](double id) { setarSituacaoNFeDigitacao(id); };
  p.exibirRetorno = [this](const TRetornoManager& r) { exibirRetorno(r, QStringLiteral("NFS-e")); };
  // The dialog is modal, so the service's run waits in this callback until the user closes it.
  p.chave = [this](const QString& numero) {
    auto dialogo = std::make_unique<TF_eDocSetaChaveNFSe>(this);
    dialogo->edNFSe->SetText(numero);
    dialogo->ShowModal();
  };
  p.remarcar = [this, remarcar] { remarcaSelecaoNFe(remarcar); };
  return edoc::nfse::TServicoNFSe(*cliente_, Texto(Q_Parametros, "CIDADE"), Texto(Q_Parametros, "CNPJ"), std::move(p));
}

// ------------------------------------------------------------------------------- tab

bool TF_eDoc_Nativo::NFSeVisivel() const {
  // Both tests count: the tab has to be shown and also be the page in front.
  return TabSheetNFSe->TabVisible() && PageControl1->ActivePage() == TabSheetNFSe;
}

// Leaves a single mode at index 0, the index that atualizarStatusNFSe selects again later.
void TF_eDoc_Nativo::prepararModosNFSe() {
  comboModo->Clear();
  comboModo->Items()->Add(QStringLiteral("Normal"));
  comboModo->SetItemIndex(0);
  comboModo->SetTag(0);
}

// Stores the ticked ids under key 1 and reopens Q_NFeSelecionada after that. What is returned is
// the form's own shared query, not a copy, so the next call replaces the rows an earlier caller
// was given.
TQuery* TF_eDoc_Nativo::selecionarNFSe() {
  LimpaClausulaIn(1);
  if (Q_NFSe->Active()) {
    // A tick still being edited is posted first, so that the walk counts it.
    if (Q_NFSe->State() != dsBrowse) Q_NFSe->Post();
    // The walk moves the cursor, so the current id is kept to return to it afterwards. Null stands
    // for an empty grid, where there is no row to go back to.
    const Variant atual = Vazia(Q_NFSe) ? Null() : Q_NFSe->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->Value();
    for (Q_NFSe->First(); !Q_NFSe->Eof(); Q_NFSe->Next())
      if (Texto(Q_NFSe, "SEL") == u"1") InsereClausulaIn(1, Q_NFSe->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->Value());
    if (!VarIsNull(atual)) Q_NFSe->Locate(QStringLiteral("ID_NOTA_FISCAL"), atual);
  }
  // Closed and opened again because an open query would keep the rows of the previous selection.
  Q_NFeSelecionada->Close();
  Q_NFeSelecionada->Open();
  Q_NFeSelecionada->First();
  return Q_NFeSelecionada;
}

// ------------------------------------------------------------------------------- the RPS

void TF_eDoc_Nativo::gerarNFSe(TNFe& nfse) {
  // The city is read on a later line, so the parameters must be open by then.
  abreParametrosSeFechados();
  edoc::tx2::TOpcoesRPS opcoes;
  opcoes.birigui = Texto(Q_Parametros, "CIDADE") == edoc::tx2::kCidadeBirigui;
  opcoes.impressora = impressoraEdoc();
  {
    // This source lives only inside the block: it supplies the addresses and the number for the
    // e-mail lines and is gone before the RPS source is created.
    edoc::tx2::TFonteNFeBanco notas{edoc::tx2::TContextoNFe{}};
    const auto [destinatarios, transportadoras] = notas.emails(nfse.id_nota);
    opcoes.email = edoc::tx2::linhasEmailNFSe(destinatarios, transportadoras, notas.numero(nfse.id_nota));
  }
  edoc::tx2::TFonteNFSeBanco fonte;
  // A new list for each document, holding one RPS line per entry. It has to be filled before
  // gravarArquivoTX2 receives the record.
  nfse.NFe = std::make_shared<TStringList>();
  for (const QString& l : edoc::tx2::gerarRPS(nfse.id_nota, opcoes, fonte)) nfse.NFe->Add(l);
  gravarArquivoTX2(nfse);
}

// ------------------------------------------------------------------------------- send

void TF_eDoc_Nativo::enviarLoteNFSe(TQuery* sel) {
  // An empty selection leaves before the service is built or a line is logged.
  if (Vazia(sel)) return;
  // The selection is handed over as the query the service's remarcar callback ticks again.
  edoc::nfse::TServicoNFSe servico = servicoNFSe(sel);
  exibirLog(QStringLiteral("Montando lote de envio NFSe..."), clBlack);
  std::vector<QStringList> blocos;
  for (sel->First(); !sel->Eof(); sel->Next()) {
    const int id = sel->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsInteger();
    setarSituacaoNFeProcessamento(id);
    // The numbering is updated before gerarNFSe, which reads the document's number for its e-mail
    // lines.
    atualizarNumeracaoDocumento(sel);
    TNFe nfse;
    nfse.id_nota = id;
    gerarNFSe(nfse);
    QStringList linhas;
    // Each document becomes one block of lines: three selected documents give three blocks and a
    // single send after the loop.
    for (int i = 0; i < nfse.NFe->Count(); ++i) linhas << nfse.NFe->Strings(i);
    blocos.push_back(std::move(linhas));
    exibirLog(QStringLiteral("NFSe ") + Texto(sel, "NUMERO_DOCUMENTO") + QStringLiteral(" adicionada ao lote."), clBlack);
  }
  exibirLog(QStringLiteral("Enviando Lote...aguardando retorno..."), clBlack);
  // The blocks and the list from LoteNFSe come from the same walk over sel, so the block at a
  // position belongs to the document at that position. A change to the order or filter of one walk
  // has to be made in the other.
  servico.enviarLote(blocos, LoteNFSe(sel), edoc::nfse::TNumeroChave::PelaConsulta);
}

void TF_eDoc_Nativo::enviarNFSe(TQuery* sel) {
  // A refused selection returns before the log is cleared, so the earlier messages stay readable.
  if (!verificaSelecaoOperacao(QStringLiteral("E"))) return;
  try {
    RichProgresso->Lines()->Clear();
    // The order matters: the slips come after the send because gerarBoletosEnvio reopens sel and
    // works on the state the send left. An exception in the send skips both the slips and the
    // re-ticking.
    enviarLoteNFSe(sel);
    exibirLog(QString(), clBlack);
    gerarBoletosEnvio(sel);
    remarcaSelecaoNFe(sel);
  } catch (const EAbort&) {
    // An abort is a silent stop, so it goes on to the caller instead of being logged as an error;
    // this handler has to stand before the general one.
    throw;
  } catch (const std::exception& e) {
    exibirLog(Mensagem(e), clRed);
  }
}

// ------------------------------------------------------------------------------- resolve

void TF_eDoc_Nativo::resolverNFSe(TQuery* sel) {
  // The service and the lot come from the same query: its rows are what gets resolved, and the
  // same rows are ticked again by the callback.
  edoc::nfse::TServicoNFSe servico = servicoNFSe(sel);
  exibirLog(QStringLiteral("Resolvendo..."), clBlack);
  servico.resolver(LoteNFSe(sel));
}

void TF_eDoc_Nativo::resolverNFSeSelecionadas(TQuery* sel) {
  // Same frame as enviarNFSe, under operation "R" and without the slips step.
  if (!verificaSelecaoOperacao(QStringLiteral("R"))) return;
  try {
    RichProgresso->Lines()->Clear();
    resolverNFSe(sel);
    exibirLog(QString(), clBlack);
    remarcaSelecaoNFe(sel);
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception& e) {
    exibirLog(Mensagem(e), clRed);
  }
}

// ------------------------------------------------------------------------------- server calls

QString TF_eDoc_Nativo::consultarNFSePorHandle(const QString& handle) { return servicoNFSe(nullptr).consultarPorHandle(handle); }
// These single calls each build their own service and pass nullptr, as there is no selection to
// tick again.
QString TF_eDoc_Nativo::consultarNFSePorIntegracao(double id) { return servicoNFSe(nullptr).consultarPorIntegracao(id); }
QString TF_eDoc_Nativo::consultarNFSePorRps(const QString& rps, const QString& serie) {
  return servicoNFSe(nullptr).consultarPorRps(rps, serie);
}
QString TF_eDoc_Nativo::consultarNFSeExistente(const QString& linha) { return servicoNFSe(nullptr).consultarExistente(linha); }
QString TF_eDoc_Nativo::handleNFSe(double id) { return servicoNFSe(nullptr).handle(id); }
void TF_eDoc_Nativo::descartarNFSe(double id) { servicoNFSe(nullptr).descartar(id); }
// Reads the response into a new record and hands it back; writing the outcome is the separate call
// aplicarRetornoNFSe.
TRetornoManager TF_eDoc_Nativo::lerRetornoNFSe(const QString& resposta) {
  TRetornoManager r;
  servicoNFSe(nullptr).lerRetorno(resposta, r);
  return r;
}
// The record goes by reference, so the caller sees whatever the service changes in it.
void TF_eDoc_Nativo::aplicarRetornoNFSe(TRetornoManager& r) { servicoNFSe(nullptr).aplicarRetorno(r); }
// A free function answers from the response text alone, so neither the client nor the service is
// set up for it.
bool TF_eDoc_Nativo::NFSeLocalizada(const QString& resposta) { return edoc::nfse::NFSeLocalizada(resposta); }

// ------------------------------------------------------------------------------- status

void TF_eDoc_Nativo::atualizarStatusNFSe() {
  // The button doubles as a lock: the method disables it below, and further calls return here
  // until something enables it again.
  if (!btnAtualizaStatus->Enabled()) return;
  try {
    // The certificate check gives the buttons back; the status one is locked after it.
    verificaCertificadoVencido(QString());
    btnAtualizaStatus->SetEnabled(false);
    // The service has no status request: production and the normal mode.
    lblAmbiente->SetCaption(QStringLiteral("Produção"));
    // Index 0 is the "Normal" entry that prepararModosNFSe adds; the combo is then locked on it.
    comboModo->SetItemIndex(0);
    comboModo->SetEnabled(false);
    GroupBoxMotivoContingencia->SetVisible(false);
    lblSefaz->SetCaption(QStringLiteral("-"));
    lblScan->SetCaption(QStringLiteral("-"));
    // With no status to ask for, the periodic refresh is stopped as well.
    TimerAtualizaStatus->SetEnabled(false);
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception& e) {
    // Unlike the send and the resolve, a failure here is not logged but raised again with the text
    // from Mensagem, so the caller has to deal with it.
    throw Exception(Mensagem(e));
  }
}

// ------------------------------------------------------------------------------- e-mail

void TF_eDoc_Nativo::enviarEmailNFSe(double id, const QString& nome, const QString& numero, double id_entidade) {
  try {
    // The service takes the entity second and the name last, which is not the order of this
    // method's own parameters.
    servicoNFSe(nullptr).enviarEmail(id, id_entidade, numero, nome);
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception& e) {
    habilitaBotoes(true, true);
    // The failure is logged and not passed on, so the loop in gerenciaEnvioemailsNFSe goes on to
    // the next document. An abort does end that loop.
    exibirLog(Mensagem(e), clRed);
  }
}

// Returns normally only when the selection may be re-sent. An empty one is warned about and
// aborted, so the caller's later steps do not run.
void TF_eDoc_Nativo::verificaSelecaoReenviarEmailNFSe(TQuery* sel) {
  if (Vazia(sel)) {
    MessageDlg(QStringLiteral("Atenção! Selecione uma NFS-e para prosseguir! "), mtWarning, mbOK);
    Abort();
  }
  edoc::nfse::VerificarSelecaoEmailNFSe(*sel);
}

void TF_eDoc_Nativo::gerenciaEnvioemailsNFSe(TQuery* sel) {
  habilitaBotoes(false, false);
  // The buttons come back on each way out: the empty selection, the end of the loop or an abort
  // from one of the e-mails.
  struct Reabilita {
    TF_eDoc_Nativo* f;
    ~Reabilita() { f->habilitaBotoes(true, true); }
  } reabilita{this};
  if (Vazia(sel)) return;
  for (sel->First(); !sel->Eof(); sel->Next())
    enviarEmailNFSe(sel->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsFloat(), Texto(sel, "NOME_DEST"),
                    Texto(sel, "NUMERO_DOCUMENTO"), sel->FieldByName(QStringLiteral("ID_ENTIDADE_DEST"))->AsFloat());
}

void TF_eDoc_Nativo::gerenciaReenvioemailsNFSe(TQuery* sel) {
  // The check comes before the question, so the user is not asked to confirm a selection that
  // would be refused. The log is cleared only after a Yes.
  verificaSelecaoReenviarEmailNFSe(sel);
  if (MessageDlg(QStringLiteral("Deseja reenviar o email da NFS-e?"), mtConfirmation, mbYesNo) != mrYes) return;
  RichProgresso->Lines()->Clear();
  gerenciaEnvioemailsNFSe(sel);
}

// ------------------------------------------------------------------------------- XML

void TF_eDoc_Nativo::recuperarXMLNFSe(const QString& caminho, double id) {
  // A local query with the id bound as a parameter, so the form's queries and their cursors are
  // left alone.
  TQuery q;
  q.SetDatabaseName(QStringLiteral("Data_Base"));
  q.SQL().SetText(QStringLiteral("SELECT N.DATA_EMISSAO, N.NUMERO_DOCUMENTO FROM TAVRO_NFE.NOTA_FISCAL N "
                                 "WHERE N.ID_NOTA_FISCAL = :ID_NOTA_FISCAL"));
  q.ParamByName(QStringLiteral("ID_NOTA_FISCAL")).SetValue(Variant(id));
  q.Open();
  if (q.IsEmpty()) throw Exception(QStringLiteral("NFS-e não encontrada."));
  const QString data = FormatDateTime(QStringLiteral("dd/mm/yyyy"), q.FieldByName(QStringLiteral("DATA_EMISSAO"))->AsDateTime());
  // The number names the file: its digits only, so no number can reach another folder.
  const QString numero = NomeDaChave(Texto(&q, "NUMERO_DOCUMENTO"));
  // Also reached when the stored number has no digits at all. This refusal and the one above come
  // before the server is contacted.
  if (numero.isEmpty()) throw Exception(QStringLiteral("A NFS-e não tem número."));
  configurarClienteEdoc();
  TStringList campos;
  auto campo = [&campos](const char* nome, const QString& valor) {
    // Only the value is encoded, so an "&" or "=" inside it cannot be taken for the start of
    // another field.
    campos.Add(QString::fromLatin1(nome) + u'=' + edoc::CodificaURL(valor));
  };
  // The issue date serves as both ends of the period, which narrows the export to a single day.
  campo("DtInicial", data);
  campo("DtFinal", data);
  // The document's own number as the range: one NFS-e, the one exported.
  campo("NInicial", numero);
  campo("NFinal", numero);
  campo("Tipo", QStringLiteral("EMISSAO"));
  campo("NomeCidade", Texto(Q_Parametros, "CIDADE"));
  campo("URL", QStringLiteral("1"));
  campo("CNPJ", Texto(Q_Parametros, "CNPJ"));
  // The reply is not the XML itself: it is used below as the address to download it from.
  const QString endereco = cliente_->Post(edoc::kPrefixo + QStringLiteral("nfse/exportaxml"), campos);
  // Checked before the reply is used as an address, so that an error it raises for never reaches
  // the download.
  validaException(endereco);
  // What was downloaded is the XML: it stays as it came.
  edoc::BaixarArquivo(endereco, QDir(caminho).filePath(numero + QStringLiteral(".xml")));
}
