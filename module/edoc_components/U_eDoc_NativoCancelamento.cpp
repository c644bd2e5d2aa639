// Cancelling authorised NF-e and NFC-e with the tax authority, cancelling the printed invoices
// of companies without NF-e (the print panel) and the checks that refuse a cancellation.
#include "module/edoc_components/U_eDoc_Nativo.h"

#include <QDir>
#include <QFile>

#include <memory>
#include <vector>

#include "module/edoc_components/U_eDoc_NativoComum_p.h"
#include "module/edoc_control/U_CancelamentoNota.h"
#include "module/edoc_control/U_FaturamentoEdoc.h"
#include "module/edoc_control/U_RetornoSefaz.h"
#include "module/edoc_control/U_eDocNFeCancelamento.h"
#include "module/edoc_control/U_eDocViagemCancelamento.h"
#include "module/framework/U_RetornoEdoc.h"
#include "module/framework/U_TAVRO.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/Classes.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/vendor/Componentes.h"

using namespace nativo::comum;

namespace {


using edoccanc::Transacao;

// Shows the text as a warning and then aborts, so control never comes back to the caller. The
// checks below rely on this and have no return after calling it.
void Avisa(const QString& texto) {
  MessageDlg(texto, mtWarning, mbOK);
  Abort();
}


// The coupon of an NFC-e cancelled with it; no commit of its own.
void setarSituacaoCupomCancelada(const QString& data, const QString& motivo, const QString& usuario, double id_cupom) {
  // Both updates travel in one PL/SQL block, so they run in a single call inside the caller's
  // transaction. The date has to arrive as text in the DD/MM/YYYY HH24:MI:ss form that TO_DATE
  // expects. The EXISTS is not tied to the coupon: one active payment form with code '05' is
  // enough for all receipts of this coupon to go back to RECEBIMENTO_ENVIADO = 0.
  Executar(QString(),
           QStringLiteral("BEGIN\n"
                          "  UPDATE TAVRO_PDV.CUPOM SET SITUACAO = 'C',\n"
                          "         CANCELAMENTO_DATA = TO_DATE(:CANCELAMENTO_DATA, 'DD/MM/YYYY HH24:MI:ss'),\n"
                          "         CANCELAMENTO_MOTIVO = :MOTIVO, CANCELAMENTO_USER = :USERNAME, SITUACAO_WS_OFFLINE = 'P'\n"
                          "   WHERE ID_CUPOM = :P_ID_CUPOM;\n"
                          "  UPDATE TAVRO_PDV.CUPOM_RECEBIMENTO SET RECEBIMENTO_ENVIADO = 0\n"
                          "   WHERE ID_CUPOM = :P_ID_CUPOM\n"
                          "     AND EXISTS (SELECT 1 FROM TAVRO_PDV.FORMA_PAGAMENTO F\n"
                          "                  WHERE F.ATIVO = 1 AND F.CODIGO_FORMA_PGTO_SEFAZ = '05');\n"
                          "END;"),
           {{"CANCELAMENTO_DATA", Variant(data)},
            {"MOTIVO", Variant(motivo)},
            {"USERNAME", Variant(usuario)},
            {"P_ID_CUPOM", Variant(id_cupom)}});
}

}  // namespace

// ------------------------------------------------------------------------------- entry

void TF_eDoc_Nativo::btnCancelaClick(TObject*) {
  // Runs first so that an exception raised by the date check stops the click before any
  // cancellation begins.
  verificaDataFaturamentoRomaneio();
  cancelarFacade();
}

// Runs the given action with a cancellation dialog in place, for callers that bring their own
// cancelling step. The sales parameters are opened first because the dialog receives that query.
// FDialogoCancelamento is valid only while the action runs, and exceptions from the action pass
// through to the caller.
void TF_eDoc_Nativo::comDialogoCancelamento(const std::function<void()>& cancelar) {
  const TQuery* doc = queryDocumentoAtual();
  Q_ParametrosVendas->Close();
  Q_ParametrosVendas->ParamByName(QStringLiteral("CODIGO_EMPRESA"))
      .SetValue(doc ? doc->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->Value() : Null());
  Q_ParametrosVendas->Open();
  std::unique_ptr<TF_eDocNFeCancelamento> dialogo(new TF_eDocNFeCancelamento(
      this, Q_NFeSelecionada, Q_ParametrosVendas, TabSheetRomaneio->TabVisible(),
      [this](TObject* d) { InformacoesDoCancelamento(d); }));
  FDialogoCancelamento = dialogo.get();
  // Declared after the dialog, so it is destroyed before it: the member is already null when the
  // dialog is freed, also when the action throws.
  struct Solta {
    TF_eDoc_Nativo* f;
    ~Solta() { f->FDialogoCancelamento = nullptr; }
  } solta{this};
  RichProgresso->Lines()->Clear();
  // Clears what an earlier cancellation left behind. With the confirmation back at false, nothing
  // counts as confirmed until the dialog's callback says so.
  dadosCancelamento(QString(), QString(), false, 0, 0, 0);
  cancelar();
}

// Picks the cancellation by the active tab: MDF-e, then CT-e, and otherwise the selected NF-e. For
// NF-e it checks the selection, asks for confirmation, opens the dialog and lets
// gerenciaCancelamento work through the notes. Errors after the question end in the log, while
// aborts go on to the caller.
void TF_eDoc_Nativo::cancelarFacade() {
  habilitaBotoes(false, false);
  // Turns the buttons back on along all ways out, including the early returns and an abort raised
  // by the selection check.
  struct Reabilita {
    TF_eDoc_Nativo* f;
    ~Reabilita() { f->habilitaBotoes(true, false); }
  } reabilita{this};
  // The MDF-e and CT-e cancellations are their kinds' units'.
  if (abaMDFeAtiva()) {
    cancelarFacadeMDFe();
    return;
  }
  if (abaCTeAtiva()) {
    cancelarFacadeCTe();
    return;
  }
  // Stands outside the try block, so a refusal leaves this method directly and the selection is
  // not marked again.
  verificaSelecaoCancelamento(selecionarNFe());
  if (MessageDlg(QStringLiteral("Deseja realmente Cancelar esta(s) NFe(s)?"), mtConfirmation, mbYesNo) != mrYes) return;
  try {
    std::unique_ptr<TF_eDocNFeCancelamento> dialogo(new TF_eDocNFeCancelamento(
        this, Q_NFeSelecionada, Q_ParametrosVendas, TabSheetRomaneio->TabVisible(),
        [this](TObject* d) { InformacoesDoCancelamento(d); }));
    FDialogoCancelamento = dialogo.get();
    struct Solta {
      TF_eDoc_Nativo* f;
      ~Solta() { f->FDialogoCancelamento = nullptr; }
    } solta{this};
    RichProgresso->Lines()->Clear();
    dadosCancelamento(QString(), QString(), false, 0, 0, 0);
    gerenciaCancelamento(selecionarNFe());
    // The dialog's callback overwrites vCancelamentoConfirmado each time it runs. The copy carries
    // the user's answer past the destruction of the dialog, and the member is then set from it
    // again.
    const bool confirmado = vCancelamentoConfirmado;
    if (utilizaSistemaMonitoramento) cancelarIntegracaoViagem();
    dialogo.reset();
    vCancelamentoConfirmado = confirmado;
    if (confirmado && TabSheetNFe->TabVisible()) GroupCancelamento->SetVisible(true);
  } catch (const EAbort&) {
    // Caught ahead of the general handler so that an abort, whose message the user has already
    // seen, is not logged as an error.
    throw;
  } catch (const std::exception& e) {
    // The selection is marked again here because gerenciaCancelamento does so only when it gets
    // through all the notes.
    remarcaSelecaoNFe(Q_NFeSelecionada);
    exibirLog(Mensagem(e), clRed);
  }
}

// Refuses the whole selection if one note fails a rule; it returns normally only when all may be
// cancelled. The query is walked twice, and the order of the checks decides which message the user
// sees. Every refusal ends in an abort.
void TF_eDoc_Nativo::verificaSelecaoCancelamento(TQuery* Q_Selecao) {
  QString naoAutorizadas;
  for (Q_Selecao->First(); !Q_Selecao->Eof(); Q_Selecao->Next()) {
    const double id = Q_Selecao->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsFloat();
    // An order with returns stops the walk at once, at the first note found. The number is shown
    // with eight digits, so 1234 appears as 00001234.
    if (VerificaBO(id)) {
      // Nothing of the selection is cancelled while one of its orders has returns.
      MessageDlg(QStringLiteral("Nota fiscal [") +
                     FormatFloat(QStringLiteral("00000000"), Q_Selecao->FieldByName(QStringLiteral("NUMERO_DOCUMENTO"))->AsFloat()) +
                     QStringLiteral("] \rcontem Ocorrencia de Devolução não podendo ser cancelada!"),
                 mtInformation, mbOK);
      Abort();
    }
    // Notes that are not authorised are gathered rather than refused one by one. With notes 101 in
    // A, 102 in C and 103 in P, the message names "102,103".
    if (Texto(Q_Selecao, "SITUACAO") != u"A") {
      if (!naoAutorizadas.isEmpty()) naoAutorizadas += u',';
      naoAutorizadas += Texto(Q_Selecao, "NUMERO_DOCUMENTO");
    }
  }
  if (!naoAutorizadas.isEmpty())
    Avisa(QStringLiteral("Não é permitido o cancelamento da(s) nota(s) ") + naoAutorizadas +
          QStringLiteral(" pois somente é permitido o cancelamento de notas fiscais Autorizadas! "));
  // An empty selection passes through the loop above without a message, so it has to be caught
  // here.
  if (Q_Selecao->IsEmpty()) Avisa(QStringLiteral("Atenção! Selecione uma nota para prosseguir! "));
  const TFormaEmissao modo = obterFormaEmissao();
  // Either sign is enough: emission code 3, or a description containing SCAN in upper or lower
  // case. The loop below then refuses notes issued with form 3 unless this mode is on.
  const bool modoScan = modo.codigo == 3 || modo.descricao.contains(QStringLiteral("SCAN"), Qt::CaseInsensitive);
  for (Q_Selecao->First(); !Q_Selecao->Eof(); Q_Selecao->Next())
    if (Texto(Q_Selecao, "FORMA_EMISSAO") == u"3" && !modoScan)
      Avisa(QStringLiteral("Atenção! Para prosseguir altere o modo de emissão para SCAN, pois existe NFe selecionada "
                           "transmitida em Contigência SCAN "));
  // This flag and the next are members that are only read here, so they must be set before the
  // check is called.
  if (V_ValidaSigSifApuracaoFechamentoAbate)
    Avisa(QStringLiteral("Atenção! Operação não permitida, Data de Abate está fechada na Apuração do Mapa de Abate SIGSIF. "
                         "Caso seja necessário reabra a apuração.!"));
  if (V_ExistGuiaRecolhimento)
    Avisa(QStringLiteral("Atenção! Operação não permitida, Nota(s) de Entrada de Acerto selecionada(s) possui(em) Guia(s) de "
                         "Recolhimento de ICMS vinculada(s). Deverá excluir todas as Guia Recolhimento ICMS Antes de "
                         "prosseguir com o cancelamento."));
  // Puts the cursor back on the first note, since the loops leave the query at its end.
  Q_Selecao->First();
}

// Shows the dialog and, once confirmed, cancels the notes one after another. The caller must have
// set FDialogoCancelamento and cleared the confirmation beforehand. An exception from one note
// ends the loop, so later notes are not tried and the marking at the end is left to the caller's
// handler.
void TF_eDoc_Nativo::gerenciaCancelamento(TQuery* Q_Selecao) {
  const TQuery* doc = queryDocumentoAtual();
  Q_ParametrosVendas->Close();
  // Without a current document the company is bound as null rather than keeping the value of the
  // previous run.
  Q_ParametrosVendas->ParamByName(QStringLiteral("CODIGO_EMPRESA"))
      .SetValue(doc ? doc->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->Value() : Null());
  Q_ParametrosVendas->Open();
  if (!FDialogoCancelamento) throw Exception(QStringLiteral("O diálogo de cancelamento não foi criado."));
  FDialogoCancelamento->MemoJustificativaCancelamento->SetText(QString());
  FDialogoCancelamento->ShowModal();
  // The answer reaches this member through InformacoesDoCancelamento, not through the result of
  // ShowModal. If the callback never ran, the false set by dadosCancelamento still stands.
  if (!vCancelamentoConfirmado) return;
  // The ids first: the cancellations re-read documents while the selection is walked.
  std::vector<double> ids;
  for (Q_Selecao->First(); !Q_Selecao->Eof(); Q_Selecao->Next())
    ids.push_back(Q_Selecao->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsFloat());
  for (double id : ids) {
    // Companies that use NF-e go through the tax authority; the others have the printed invoice
    // cancelled without transmission.
    if (UtilizaNFe() != 0) cancelarNFe(id);
    else cancelarNotaImpressa(id);
  }
  remarcaSelecaoNFe(Q_Selecao);
}

// Callback given to the dialog: it copies the user's entries into InfoCancelamento and the
// decision into vCancelamentoConfirmado, so they can be used after the dialog closes. The cast is
// unchecked, so the object passed must be a TF_eDocNFeCancelamento. A missing memo gives an empty
// justification.
void TF_eDoc_Nativo::InformacoesDoCancelamento(TObject* dialogo) {
  const auto* d = static_cast<const TF_eDocNFeCancelamento*>(dialogo);
  InfoCancelamento.justificativa = d->MemoJustificativaCancelamento ? d->MemoJustificativaCancelamento->Text() : QString();
  InfoCancelamento.reimprime = d->vReimprime;
  InfoCancelamento.motivo = d->vMotivoCancelamento;
  InfoCancelamento.id_recepcao_fisica = d->vRecepcaoFisica;
  InfoCancelamento.sequencia_pedido_destino = d->vPedidoDestino;
  InfoCancelamento.vVariosDocumentosComLeitor = d->vVariosDocumentosComLeitor;
  vCancelamentoConfirmado = d->vCancelar;
}

// Sets the cancellation data directly, without a dialog. The callers in this unit pass empty
// values and false to reset the state before the dialog is shown.
void TF_eDoc_Nativo::dadosCancelamento(const QString& justificativa, const QString& motivo, bool confirmado,
                                       double pedidoDestino, double recepcaoFisica, int reimprime) {
  InfoCancelamento.justificativa = justificativa;
  InfoCancelamento.motivo = motivo;
  InfoCancelamento.sequencia_pedido_destino = pedidoDestino;
  InfoCancelamento.id_recepcao_fisica = recepcaoFisica;
  InfoCancelamento.reimprime = reimprime;
  vCancelamentoConfirmado = confirmado;
}

TRetornoManager TF_eDoc_Nativo::validaRetornoCancelamento(const TRetornoManager& retorno) {
  // Keeps the message of the last reply for later reading, preferring the return description and
  // falling back to the situation's. The reply itself is handed back unchanged.
  vUltimoRetornoCancelamento = retorno.descricaoRetorno.isEmpty() ? retorno.descricaoSituacao : retorno.descricaoRetorno;
  return retorno;
}

// ------------------------------------------------------------------------------- one NF-e or NFC-e

void TF_eDoc_Nativo::cancelarNFe(double id) {
  // Cancels one NF-e or NFC-e. The database changes are made in an open transaction, the event is
  // sent, and the document is then consulted; only situation C from that step leads to the commit.
  // A refusal is logged and returns normally, so the next note is still tried, while an error is
  // rolled back and thrown, which ends the caller's loop.
  auto q = edoccanc::ConsultaCancelamento(id);
  if (!edoccanc::VerificaCancelamentoNFe(*q, id)) return;
  // Read once into a local, so the steps below all take the same branch and use the same
  // component.
  const bool nfce = FIs_NFCe;
  if (!nfce) setarSituacaoNFeProcessamento(id);
  if (!vCancelamentoConfirmado) return;
  Transacao t;
  TRetornoManager evento;
  try {
    exibirLog(QStringLiteral("Configurando Cancelamento..."), clBlack);
    t.Inicia();
    exibirLog(QStringLiteral("Carregando dados Cancelamento..."), clBlack);
    exibirLog(QStringLiteral("Recebendo Retorno..."), clBlack);
    const QString chave = Texto(q.get(), "CHAVE_ACESSO");
    const QString protocolo = Texto(q.get(), "NUMERO_PROTOCOLO");
    // The server's clock in the company's state, with that state's offset at the instant.
    const THoraEvento hora = HoraEventoEstado(DataServidor(), Texto(q.get(), "UF"));
    const QString fuso = hora.fuso;
    const QString dataHora = hora.dataHora;
    const QString justificativa = InfoCancelamento.justificativa.trimmed();
    QString resposta;
    if (nfce) {
      if (!spdNFCe) throw Exception(QStringLiteral("O componente de NFC-e não foi configurado."));
      // The coupon is changed before the event is sent: if the update fails, nothing is
      // transmitted, and if the authority refuses, the rollback restores the coupon. Date and user
      // both come from the database session.
      setarSituacaoCupomCancelada(
          VarToStr(Valor(QStringLiteral("SELECT TO_CHAR(SYSDATE, 'DD/MM/YYYY HH24:MI:SS') FROM DUAL"), {})), justificativa,
          VarToStr(Valor(QStringLiteral("SELECT USER FROM DUAL"), {})), q->FieldByName(QStringLiteral("ID_CUPOM"))->AsFloat());
      resposta = spdNFCe->CancelarNF(chave, protocolo, QStringLiteral("1"), fuso, dataHora, justificativa);
    } else {
      // Same order as for the coupon: the database must accept the cancellation first, and the
      // rollback below undoes it when the event is refused.
      cancelarNFeBanco(id, Texto(q.get(), "DATA_CANCELAMENTO_NFE"));
      resposta = spdNFe->CancelarNFeEvento(chave, protocolo, QStringLiteral("1"), fuso, dataHora, justificativa);
    }
    LerRetornoEvento(resposta, evento);
    evento = validaRetornoCancelamento(evento);
    TRetornoManager r;
    try {
      // The consultation, not the event's reply, supplies the situation that decides between
      // commit and rollback. The reply in evento serves for the message and as a fallback for
      // protocol and date.
      r = lerRetornoSincrono(nfce ? spdNFCe->ConsultarNF(chave) : spdNFe->ConsultarNF(chave), id);
    } catch (const EAbort&) {
      throw;
    } catch (const std::exception&) {
      // A failed consultation is tolerated only when the event's reply contains 135. Otherwise the
      // error goes to the outer handler, which rolls back.
      if (!resposta.contains(QStringLiteral("135"))) throw;
      // The registered event itself says what the consultation could not.
      // The reader's convention: the opening tag without its ">", which it skips.
      const QString inf = ExtrairTextoEntre(resposta, QStringLiteral("<infEvento"), QStringLiteral("</infEvento"));
      r.id_documento = id;
      r.protocoloCancelamento = ExtrairTextoEntre(inf, QStringLiteral("<nProt"), QStringLiteral("</nProt"));
      r.codigoRetorno = ExtrairTextoEntre(inf, QStringLiteral("<cStat"), QStringLiteral("</cStat"));
      r.situacao = SituacaoPorCodigoRetorno(CodigoRetornoInteiro(r.codigoRetorno));
      r.descricaoRetorno = ExtrairTextoEntre(inf, QStringLiteral("<xMotivo"), QStringLiteral("</xMotivo"));
      r.dataCancelamento =
          FormatarDataHoraRetorno(ExtrairTextoEntre(inf, QStringLiteral("<dhRegEvento"), QStringLiteral("</dhRegEvento")));
    }
    // The XML is optional: if the file, named after the access key plus "-caneve.xml", is absent
    // or cannot be opened, xml stays empty and the cancellation still goes on.
    QString xml;
    QFile arquivo(QDir(nfce ? spdNFCe->DiretorioXmlDestinatario() : spdNFe->DiretorioXmlDestinatario())
                      .filePath(chave + QStringLiteral("-caneve.xml")));
    if (arquivo.exists() && arquivo.open(QIODevice::ReadOnly)) xml = QString::fromUtf8(arquivo.readAll());
    const QString descricao = evento.descricaoRetorno.isEmpty() ? evento.descricaoSituacao : evento.descricaoRetorno;
    // Anything but C counts as not cancelled, an empty situation included. The rollback takes back
    // the coupon or note changes made above, and the reason goes to the log in red.
    if (r.situacao != u"C") {
      t.Desfaz();
      exibirLog(QString(), clRed);
      exibirLog(descricao, clRed);
      return;
    }
    t.Confirma();
    // The consultation's values win when they are not blank; otherwise those from the event's own
    // reply are stored.
    const QString protocoloCancelamento =
        r.protocoloCancelamento.trimmed().isEmpty() ? evento.protocoloCancelamento : r.protocoloCancelamento;
    const QString dataCancelamento = r.dataCancelamento.trimmed().isEmpty() ? evento.dataCancelamento : r.dataCancelamento;
    // Runs after the commit, so the final situation, protocol and XML are recorded only for a
    // cancellation that has been confirmed.
    setarSituacaoNFeCancelada(id, protocoloCancelamento.trimmed(), dataCancelamento.trimmed(), xml);
    cancelarFaturamentoSupplierPay(id);
    exibirLog(QString(), clGreen);
    exibirLog(descricao, clGreen);
  } catch (const EAbort&) {
    t.Desfaz();
    throw;
  } catch (const std::exception& e) {
    // The text is taken before the warning and the rollback, and a new exception carries it on to
    // the caller, which logs it.
    const QString texto = Mensagem(e);
    edoccanc::AvisaErroCancelamentoNFe(UtilizaNFe() != 0, texto);
    t.Desfaz();
    throw Exception(texto);
  }
}

// Cancels the note's SupplierPay billing, with successful steps logged in green and the others in
// black. Aborts pass unchanged; other errors are thrown again with their text put through
// MensagemServidor.
void TF_eDoc_Nativo::cancelarFaturamentoSupplierPay(double id_nota_fiscal) {
  try {
    edocfat::CancelarFaturamentoSupplierPay(id_nota_fiscal,
                                            [this](const QString& t, bool ok) { exibirLog(t, ok ? clGreen : clBlack); });
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception& e) {
    throw Exception(MensagemServidor(Mensagem(e)));
  }
}

void TF_eDoc_Nativo::cancelarIntegracaoViagem() {
  const TQuery* doc = queryDocumentoAtual();
  // Without a current document the company goes in as 0.
  CancelarViagensMonitoramentoSelecao(doc ? doc->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->AsInteger() : 0,
                                      [this](const QString& t, TColor c) { exibirLog(t, c); });
}

// ------------------------------------------------------------------------------- printed invoices

void TF_eDoc_Nativo::cancelarNotaImpressa(double id) {
  // Hands the shared routine the user's confirmation and a callback to cancelarNFeBanco, so the
  // database step is the same one used for NF-e.
  edoccanc::CancelarNotaImpressa(id, vCancelamentoConfirmado,
                                 [this](double nota, const QString& data) { cancelarNFeBanco(nota, data); });
}

// The form cancellation also needs the romaneio tab to be visible. The second flag matters only
// when the first is false: (false, true) disables both cancel buttons but leaves the two Py
// buttons usable, and (false, false) disables all four.
void TF_eDoc_Nativo::habilitaControlesImpressao(bool Habilitar, bool HabilitarCasoException) {
  BtnCancelaIntegral->SetEnabled(Habilitar);
  BtnCancelaFormulario->SetEnabled(Habilitar && TabSheetRomaneio->TabVisible());
  btnDocumentosPy->SetEnabled(Habilitar || HabilitarCasoException);
  btnComprovantePy->SetEnabled(Habilitar || HabilitarCasoException);
}

void TF_eDoc_Nativo::BtnCancelaIntegralClick(TObject*) { cancelarImpressao(0); }
void TF_eDoc_Nativo::BtnCancelaFormularioClick(TObject*) { cancelarImpressao(1); }

// The print panel's counterpart of cancelarFacade, with the same check, question and dialog. The 0
// or 1 from the two buttons is passed to the dialog as imprime before it is shown. Here the
// selection check lies inside the try block, so its non-abort errors are logged too.
void TF_eDoc_Nativo::cancelarImpressao(int pImprime) {
  // Restores the panel on every way out, even when the user answers no before the controls were
  // disabled.
  struct Religa {
    TF_eDoc_Nativo* f;
    ~Religa() { f->habilitaControlesImpressao(true, false); }
  } religa{this};
  try {
    verificaSelecaoCancelamento(selecionarNFe());
    if (MessageDlg(QStringLiteral("Deseja realmente Cancelar esta(s) Nota(s)?"), mtConfirmation, mbYesNo) != mrYes) return;
    std::unique_ptr<TF_eDocNFeCancelamento> dialogo(new TF_eDocNFeCancelamento(
        this, Q_NFeSelecionada, Q_ParametrosVendas, TabSheetRomaneio->TabVisible(),
        [this](TObject* d) { InformacoesDoCancelamento(d); }));
    FDialogoCancelamento = dialogo.get();
    struct Solta {
      TF_eDoc_Nativo* f;
      ~Solta() { f->FDialogoCancelamento = nullptr; }
    } solta{this};
    dialogo->imprime = pImprime;
    dadosCancelamento(QString(), QString(), false, 0, 0, 0);
    habilitaControlesImpressao(false, false);
    gerenciaCancelamento(selecionarNFe());
    // Kept across the dialog's destruction for the same reason as in cancelarFacade.
    const bool confirmado = vCancelamentoConfirmado;
    dialogo.reset();
    vCancelamentoConfirmado = confirmado;
    if (confirmado && TabSheetNFe->TabVisible()) {
      GroupCancelamento->SetVisible(true);
      pnlVerificaCertificado->SetVisible(false);
      GroupCancelamento->SetHeight(50);
    }
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception& e) {
    remarcaSelecaoNFe(Q_NFeSelecionada);
    exibirLog(QString(), clRed);
    exibirLog(Mensagem(e), clRed);
  }
}

// ------------------------------------------------------------------------------- lookups

bool TF_eDoc_Nativo::VerificaBO(double id_nota_fiscal) {
  // The match is made by order, not by note: a return item on the order blocks all notes issued
  // for that order.
  return Valor(QStringLiteral("SELECT COUNT(*) FROM TAVRO_MAT.NOTA_SAIDA NS\n"
                              " WHERE NS.ID_NOTA_FISCAL = :ID_NOTA_FISCAL\n"
                              "   AND EXISTS (SELECT 1 FROM TAVRO_VEN.BOLETIM_OCORRENCIA_DEV_ITEM I\n"
                              "                WHERE I.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO)"),
               {{"ID_NOTA_FISCAL", Variant(id_nota_fiscal)}})
             .AsInteger() > 0;
}

int TF_eDoc_Nativo::geraDocumentoSemValidadeFiscal(double id_nota_fiscal) {
  // MAX without a GROUP BY always yields one row, and NVL turns its null into 0, so a note without
  // an order or category gives 0.
  const Variant v = Valor(QStringLiteral("SELECT NVL(MAX(C.GERA_DOC_SEM_VALIDADE_FISCAL), 0)\n"
                                         "  FROM TAVRO_MAT.NOTA_SAIDA NS, TAVRO_VEN.PEDIDO P, TAVRO_VEN.CATEGORIA_PEDIDO C\n"
                                         " WHERE NS.ID_NOTA_FISCAL = :ID_NOTA_FISCAL\n"
                                         "   AND P.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO\n"
                                         "   AND C.SEQUENCIAL_CATEGORIA_PEDIDO = P.SEQUENCIAL_CATEGORIA_PEDIDO"),
                          {{"ID_NOTA_FISCAL", Variant(id_nota_fiscal)}});
  return VarIsNull(v) ? 0 : v.AsInteger();
}

// True when none of the titles linked to the listed notes has an empty DATA_BAIXA, which includes
// the case of no titles at all. The notes are read from TAVRO.CLAUSULA_IN under key 9, so the
// caller must have filled that list first.
bool TF_eDoc_Nativo::titulosReceberBaixados() {
  return Valor(QStringLiteral("SELECT COUNT(*) FROM TAVRO_FIN.RELACIONAMENTO_TITULO_RECEBER R, TAVRO_FIN.TITULO_RECEBER T\n"
                              " WHERE R.SEQUENCIAL_NOTA_SAIDA IN (SELECT C.NUMERO FROM TAVRO.CLAUSULA_IN C WHERE C.CHAVE = 9)\n"
                              "   AND T.SEQUENCIAL_TITULO_RECEBER = R.SEQUENCIAL_TITULO_RECEBER\n"
                              "   AND T.DATA_BAIXA IS NULL"),
               {})
             .AsInteger() == 0;
}

// One linked title without a boleto is enough for true; notes without titles give false. It reads
// the same key 9 list, which must be filled beforehand.
bool TF_eDoc_Nativo::existeTituloSemBoleto() {
  return Valor(QStringLiteral("SELECT COUNT(*) FROM TAVRO_FIN.RELACIONAMENTO_TITULO_RECEBER R\n"
                              " WHERE R.SEQUENCIAL_NOTA_SAIDA IN (SELECT C.NUMERO FROM TAVRO.CLAUSULA_IN C WHERE C.CHAVE = 9)\n"
                              "   AND NOT EXISTS (SELECT 1 FROM TAVRO_FIN.TITULO_RECEBER_BOLETO B\n"
                              "                    WHERE B.SEQUENCIAL_TITULO_RECEBER = R.SEQUENCIAL_TITULO_RECEBER)"),
               {})
             .AsInteger() > 0;
}

bool TF_eDoc_Nativo::existeTituloCTeRecebido(double id_cte) {
  // A partial receipt counts as well: any title of the CT-e with a received value above zero gives
  // true.
  return Valor(QStringLiteral("SELECT COUNT(*) FROM TAVRO_FIS.CTE_TITULO_RECEBER T\n"
                              " WHERE T.ID_CTE = :ID_CTE\n"
                              "   AND TAVRO_FIN.PKG_TITULO_RECEBER.VALOR_RECEBIDO_TODOS(T.SEQUENCIAL_TITULO_RECEBER) > 0"),
               {{"ID_CTE", Variant(id_cte)}})
             .AsInteger() > 0;
}

bool TF_eDoc_Nativo::documentoVinculadoMDFe(double id_nota_fiscal, double id_cte, QString* descricao) {
  return edoccanc::DocumentoVinculadoMDFe(id_nota_fiscal, id_cte, descricao);
}
