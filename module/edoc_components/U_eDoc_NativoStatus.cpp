// The in-process manager's emission-mode list, the service status read through the
// components, the certificate strip, the communication notice and the printing preferences.
#include "module/edoc_control/U_RetornoSefaz.h"
#include "module/edoc_components/U_eDoc_Nativo.h"
#include "module/edoc_components/U_eDoc_Nativo_p.h"
#include "module/edoc_control/U_eDocComum.h"
#include "module/framework/U_RetornoEdoc.h"
#include "module/framework/U_TAVRO.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/vendor/Componentes.h"

namespace {

// A state belongs to a list when it occurs in the list's text; no state belongs to none.
bool UfNaLista(const QString& uf, const QString& lista) { return !uf.isEmpty() && lista.contains(uf); }

// Shared by a failed reading and by the NFC-e query when its component is not there.
const QString kNaoVerificado = QStringLiteral("Não foi possível verificar o status do serviço");

// The label text of one status reading; `emOperacao` tells whether the code was 107.
template <typename Componente>
QString LerStatus(Componente& c, bool* emOperacao) {
  // Cleared before the call, so a reading that fails counts as not in operation.
  if (emOperacao) *emOperacao = false;
  try {
    TRetornoManager r;
    LerRetornoSefaz(c.StatusDoServico(), r);
    // Here `situacao` is still the numeric code of the reply, not a state letter. For codes other
    // than 107 the label shows the authority's own text.
    if (r.situacao == QLatin1String("107")) {
      if (emOperacao) *emOperacao = true;
      return QStringLiteral("Serviço em operação");
    }
    return r.descricaoRetorno;
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception&) {
    // The failure becomes label text instead of an exception, which lets the caller go on to the
    // contingency reading and restore the mode normally.
    return kNaoVerificado;
  }
}

}  // namespace

// Rebuilds the list from the component's state. Positions vary: EPEC is at index 2 after an SVC
// entry and at index 1 without one, so entries are better found by text than by number.
void TF_eDoc_Nativo::carregaModosNFe() {
  comboModo->Clear();
  comboModo->Items()->Add(QStringLiteral("Normal"));
  const QString uf = spdNFe->UF;
  // At most one SVC entry is added, and a state present in both lists gets SVC-AN. With neither,
  // the label keeps its earlier caption.
  if (UfNaLista(uf, nativosql::kUfsModoSvcAn)) {
    comboModo->Items()->Add(QStringLiteral("SVC-AN"));
    Label22->SetCaption(QStringLiteral("Situação SVC-AN"));
  } else if (UfNaLista(uf, nativosql::kUfsModoSvcRs)) {
    comboModo->Items()->Add(QStringLiteral("SVC-RS"));
    Label22->SetCaption(QStringLiteral("Situação SVC-RS"));
  }
  comboModo->Items()->Add(QStringLiteral("EPEC"));
}

// Reads the normal service first and the contingency one only if the normal service did not answer
// 107. Both readings use the same component and differ only in its operation mode.
void TF_eDoc_Nativo::consultarStatusServicoNFe() {
  vendor::TComponenteNFe& c = *spdNFe;
  const vendor::TModoOperacaoNFe anterior = c.ModoOperacao;
  // The mode is the component's: give it back whatever the readings do.
  struct Devolve {
    vendor::TComponenteNFe& c;
    vendor::TModoOperacaoNFe modo;
    ~Devolve() { c.ModoOperacao = modo; }
  } devolve{c, anterior};
  // The component may be in a contingency mode when this starts, and the first reading must ask
  // the normal service.
  c.ModoOperacao = vendor::TModoOperacaoNFe::moNormal;
  bool emOperacao = false;
  lblSefaz->SetCaption(LerStatus(c, &emOperacao));
  if (emOperacao) {
    lblScan->SetCaption(QStringLiteral("Status do serviço não consultado - SEFAZ em Operação"));
    return;
  }
  const QString uf = c.UF;
  // States outside this list get a fixed text and no second query.
  if (!UfNaLista(uf, nativosql::kUfsComContingencia)) {
    lblScan->SetCaption(QStringLiteral("UF não possui servidor de SCAN"));
    return;
  }
  // The mode has to be set before the reading below, since it decides which server the component
  // asks.
  if (UfNaLista(uf, nativosql::kUfsModoSvcAn)) c.ModoOperacao = vendor::TModoOperacaoNFe::moSVCAN;
  else if (UfNaLista(uf, nativosql::kUfsModoSvcRs)) c.ModoOperacao = vendor::TModoOperacaoNFe::moSVCRS;
  lblScan->SetCaption(LerStatus(c, nullptr));
}

// FS-DA is always added second, before the entries that depend on the state. For a state with
// SVC-SP only, the order is Normal 0, FS-DA 1, SVC-SP 2, EPEC 3, NFF 4.
void TF_eDoc_Nativo::carregaModosCTe() {
  comboModo->Clear();
  comboModo->Items()->Add(QStringLiteral("Normal"));
  comboModo->Items()->Add(QStringLiteral("FS-DA"));
  const QString uf = spdCTe->UF;
  if (UfNaLista(uf, nativosql::kUfsModoCTeSvcSp)) {
    comboModo->Items()->Add(QStringLiteral("SVC-SP"));
    Label22->SetCaption(QStringLiteral("Situação SVC-SP"));
  }
  // Independent of the test above: a state in both lists gets both entries, and the label names
  // the last one.
  if (UfNaLista(uf, nativosql::kUfsModoCTeSvcRs)) {
    comboModo->Items()->Add(QStringLiteral("SVC-RS"));
    Label22->SetCaption(QStringLiteral("Situação SVC-RS"));
  }
  comboModo->Items()->Add(QStringLiteral("EPEC"));
  comboModo->Items()->Add(QStringLiteral("NFF"));
  // The 1 is the fixed position of FS-DA in this list; inserting an entry before it would disable
  // the wrong mode.
  desabilitaItemModo(comboModo, 1, !vPermiteContigenciaFSDA);
  pintaModos();
}

// Unlike the NF-e version, this reads the contingency service even when the normal one is in
// operation, so both labels show a current reading.
void TF_eDoc_Nativo::consultarStatusServicoCTe() {
  vendor::TComponenteCTe& c = *spdCTe;
  // Keeps the mode found at the start and restores it on the early return, at the end and on an
  // abort.
  struct Devolve {
    vendor::TComponenteCTe& c;
    vendor::TModoOperacaoCTe modo;
    ~Devolve() { c.ModoOperacao = modo; }
  } devolve{c, c.ModoOperacao};
  c.ModoOperacao = vendor::TModoOperacaoCTe::moNormal;
  lblSefaz->SetCaption(LerStatus(c, nullptr));
  const QString uf = c.UF;
  if (!UfNaLista(uf, nativosql::kUfsComContingencia)) {
    lblScan->SetCaption(QStringLiteral("UF não possui servidor de SCAN"));
    return;
  }
  // States outside the SVC-SP list are asked at SVC-RS; there is no third case.
  c.ModoOperacao = UfNaLista(uf, nativosql::kUfsModoCTeSvcSp) ? vendor::TModoOperacaoCTe::moSVCSP
                                                              : vendor::TModoOperacaoCTe::moSVCRS;
  lblScan->SetCaption(LerStatus(c, nullptr));
}

// The caption is set explicitly because the NF-e and CT-e lists change the same label.
void TF_eDoc_Nativo::carregaModosMDFe() {
  // No NF-e mode list here: the contingency label keeps its own caption.
  Label22->SetCaption(QStringLiteral("Situação SCAN"));
  comboModo->Clear();
  comboModo->Items()->Add(QStringLiteral("Normal"));
  comboModo->Items()->Add(QStringLiteral("Contingência"));
}

// Follows the CT-e sequence, normal reading and then contingency, but with a single contingency
// mode for all the states that have one.
void TF_eDoc_Nativo::consultarStatusServicoMDFe() {
  vendor::TComponenteMDFe& c = *spdMDFe;
  struct Devolve {
    vendor::TComponenteMDFe& c;
    vendor::TModoOperacaoMDFe modo;
    ~Devolve() { c.ModoOperacao = modo; }
  } devolve{c, c.ModoOperacao};
  // The MDF-e component answers through its own status call.
  struct Status {
    vendor::TComponenteMDFe& c;
    QString StatusDoServico() { return c.StatusDoServicoMDFe(); }
  } status{c};
  c.ModoOperacao = vendor::TModoOperacaoMDFe::moNormal;
  lblSefaz->SetCaption(LerStatus(status, nullptr));
  if (!UfNaLista(c.UF, nativosql::kUfsComContingencia)) {
    lblScan->SetCaption(QStringLiteral("UF não possui servidor de SCAN"));
    return;
  }
  c.ModoOperacao = vendor::TModoOperacaoMDFe::moContingencia;
  lblScan->SetCaption(LerStatus(status, nullptr));
}

// Makes one reading in whatever mode the component is in, and leaves the contingency label alone.
void TF_eDoc_Nativo::consultarStatusServicoNFCe() {
  if (!spdNFCe) {
    lblSefaz->SetCaption(kNaoVerificado);
    return;
  }
  lblSefaz->SetCaption(LerStatus(*spdNFCe, nullptr));
}

// Shows the expiry date and a notice that depends on the days left. With a limit of 50: 10 days
// gives the countdown in red, 50 days gives no notice and navy, 0 says it expires today, and a
// negative number says it has expired.
void TF_eDoc_Nativo::VerificaVencimentoCertificado(const QString& tipo) {
  try {
    lblInfoCertificado->SetCaption({});
    const QString n = Q_Parametros->Active() && !Q_Parametros->IsEmpty()
                          ? Q_Parametros->FieldByName(QStringLiteral("QTD_DIAS_NOTIFICACAO"))->AsString()
                          : QString();
    // 50 days is the default when the parameter query is closed, empty or has no value in the
    // field.
    const int limite = n.isEmpty() ? 50 : n.toInt();
    // The comparison is exact and in lower case. An unknown kind, or a component that was not
    // created, gives null and leads to the not-found message.
    vendor::TComponenteDFe* c = tipo == QLatin1String("nfe")    ? static_cast<vendor::TComponenteDFe*>(spdNFe.get())
                                : tipo == QLatin1String("cte")  ? static_cast<vendor::TComponenteDFe*>(spdCTe.get())
                                : tipo == QLatin1String("mdfe") ? spdMDFe.get()
                                                                : nullptr;
    if (!c) {
      lblInfoCertificado->SetCaption(QStringLiteral("Data de Validade do Certificado não encontrada!"));
      return;
    }
    const TDateTime vencimento = c->VencimentoCertificado();
    lblInfoDataCertificado->SetCaption(FormatDateTime(QStringLiteral("dd/mm/yyyy"), vencimento));
    lblInfoDataCertificado->Font()->SetColor(clNavy);
    TQuery q;
    q.SetDatabaseName(QStringLiteral("Data_Base"));
    // Both sides are truncated to whole days by the database clock. A certificate ending tomorrow
    // at 08:00 counts as 1 day, even if it is already 23:00 today.
    q.SQL().SetText(
        QStringLiteral("SELECT TRUNC(TO_DATE(:DATA, 'DD/MM/YYYY HH24:MI:SS')) - TRUNC(SYSDATE) DIAS FROM DUAL"));
    // In this format nn stands for minutes, matching MI in the query's mask; the two must change
    // together.
    q.ParamByName(QStringLiteral("DATA")).SetAsString(FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), vencimento));
    q.Open();
    const int dias = q.IsEmpty() ? 0 : q.Fields()[0]->AsInteger();
    if (dias > 0 && dias < limite)
      lblInfoCertificado->SetCaption(QStringLiteral("Faltam ") + QString::number(dias) +
                                     QStringLiteral(" Dia(s) para vencer o Certificado Digital!"));
    else if (dias == 0)
      lblInfoCertificado->SetCaption(QStringLiteral("O Certificado Digital Vence Hoje!"));
    else if (dias < 0)
      lblInfoCertificado->SetCaption(QStringLiteral("O Certificado Digital expirou!"));
    // Covers the expired and last-day cases as well, since their counts are also below a positive
    // limit.
    if (dias < limite) lblInfoDataCertificado->Font()->SetColor(clRed);
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception& e) {
    MessageDlg(QStringLiteral("Não foi possível localizar o certificado digital. Favor verifique o parâmetro \"caminho do "
                              "certificado\"!\r") +
                   QString::fromUtf8(e.what()),
               mtError, mbOK);
  }
}

// Looks for the phrase regardless of case. Both outcomes change the screen: if it is missing, the
// notice is hidden and the normal controls return, so this is more than a test.
bool TF_eDoc_Nativo::verificaCertificadoVencido(const QString& retorno) {
  const qsizetype p = retorno.toUpper().indexOf(QLatin1String("CERTIFICADO VENCIDO EM"));
  if (p < 0) {
    exibirFalhaComunicacao(false, {});
    return false;
  }
  // The cut starts at the phrase itself, which takes 22 of the 43 characters and leaves 21 for
  // what follows it. A shorter reply is simply shown to its end.
  exibirFalhaComunicacao(true, QStringLiteral("Atenção! ") + retorno.mid(p, 43));
  return true;
}

// The notice and the working controls exclude each other. The document group needs one more
// condition to come back: the note must not be an imported one.
void TF_eDoc_Nativo::exibirFalhaComunicacao(bool Exibir, const QString& texto) {
  edoctela::MensagemFalhaComunicacao(MemoMensagemFalhaComunicacao, texto);
  pnlStatusComunicacaoManager->SetVisible(Exibir);
  habilitaBotoes(!Exibir, Exibir);
  GroupBoxProgresso->SetVisible(!Exibir);
  GroupBoxEdoc->SetVisible(!Exibir && !NotaImportada());
}

// Finds the employee through the database user and leaves the preferences query in insert or edit
// state, ready for changes. Nothing is posted here.
void TF_eDoc_Nativo::carregaPreferenciasUsuario() {
  TQuery entidade;
  entidade.SetDatabaseName(QStringLiteral("Data_Base"));
  entidade.SQL().SetText(QStringLiteral(
      "SELECT ID_ENTIDADE FROM TAVRO_RH.FUNCIONARIO WHERE UPPER(USERNAME) = TRIM(USER)"));
  entidade.Open();
  TQuery& q = *Q_UsuarioPreferencias;
  // A change still pending from an earlier load is discarded before the query is closed.
  if (q.Active() && q.State() != dsBrowse) q.Cancel();
  q.Close();
  // When the user has no employee record, the parameter is null instead of a leftover from the
  // previous run.
  q.ParamByName(QStringLiteral("ID_ENTIDADE")).SetValue(entidade.IsEmpty() ? Null() : entidade.Fields()[0]->Value());
  q.Open();
  if (q.IsEmpty()) {
    q.Append();
    // A new row must carry the entity, or the next load would not find it by that id; without an
    // employee the field is left unset.
    if (!entidade.IsEmpty()) q.FieldByName(QStringLiteral("ID_ENTIDADE"))->SetValue(entidade.Fields()[0]->Value());
  } else {
    q.Edit();
  }
}

// Asks for the NF-e status and sets the timer afterwards. Errors are not caught here;
// atualizarStatusFacade handles them and enables the button again.
void TF_eDoc_Nativo::consultarStatusNFe() {
  const Variant pais = ValorConfiguracao(QStringLiteral("CODIGO_PAIS_EMPRESA"));
  if (!VarIsNull(pais) && pais.AsInteger() == 5860) return;
  const QString modo = obterFormaEmissao().descricao;
  // The disabled button also serves as a guard against a second query before the next one is due.
  // The FS-DA and EPEC forms make no status query.
  if (!btnAtualizaStatus->Enabled() || modo == u"FS-DA" || modo == u"EPEC") return;
  btnAtualizaStatus->SetEnabled(false);
  exibirLog(QStringLiteral("Consultando Status do Serviço..."), clBlack);
  consultarStatusServicoNFe();
  // With an expired certificate the button stays off and the log keeps its lines.
  if (double(DataServidor()) <= double(spdNFe->VencimentoCertificado())) {
    // The mode tested is the one the component had before the readings, since
    // consultarStatusServicoNFe has already given it back.
    TimerAtualizaStatus->SetEnabled(spdNFe->ModoOperacao != vendor::TModoOperacaoNFe::moEPEC);
    RichProgresso->Lines()->Clear();
  }
}

// Common sequence for CT-e and MDF-e, with the query passed in as a function. `componente` must be
// the one that query uses, because its certificate decides whether the timer starts. The log lines
// are kept, unlike in the NF-e version.
void TF_eDoc_Nativo::atualizarStatusComponente(const std::function<void()>& consulta, vendor::TComponenteDFe& componente) {
  if (!btnAtualizaStatus->Enabled()) return;
  btnAtualizaStatus->SetEnabled(false);
  exibirLog(QStringLiteral("Consultando Status do Serviço..."), clBlack);
  consulta();
  // With an expired certificate the button stays off.
  if (double(DataServidor()) <= double(componente.VencimentoCertificado())) TimerAtualizaStatus->SetEnabled(true);
}

void TF_eDoc_Nativo::atualizarStatusCTe() {
  atualizarStatusComponente([this] { consultarStatusServicoCTe(); }, *spdCTe);
}

void TF_eDoc_Nativo::atualizarStatusMDFe() {
  atualizarStatusComponente([this] { consultarStatusServicoMDFe(); }, *spdMDFe);
}

// Entry point that picks the query by visible tab, with NF-e as the remaining case. The queries
// turn the button off before they start, so each handler here has to turn it on again.
void TF_eDoc_Nativo::atualizarStatusFacade() {
  const Variant pais = ValorConfiguracao(QStringLiteral("CODIGO_PAIS_EMPRESA"));
  // This stops all document types for that country code; a missing setting counts as allowed.
  if (!VarIsNull(pais) && pais.AsInteger() == 5860) return;
  try {
    if (abaMDFeAtiva()) atualizarStatusMDFe();
    else if (abaCTeAtiva()) atualizarStatusCTe();
    else if (TabSheetNFSe->TabVisible()) atualizarStatusNFSe();
    else consultarStatusNFe();
  } catch (const EAbort&) {
    btnAtualizaStatus->SetEnabled(true);
    // An abort still leaves the button usable, but goes on to the caller without a log line.
    throw;
  } catch (const Exception& e) {
    // A failed query (an unreadable certificate, say) leaves the button for the next try.
    btnAtualizaStatus->SetEnabled(true);
    exibirLog(e.Message(), clRed);
  } catch (const std::exception& e) {
    btnAtualizaStatus->SetEnabled(true);
    exibirLog(QString::fromUtf8(e.what()), clRed);
  }
}
