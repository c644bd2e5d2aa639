// The NF-e page's service status, emission mode and contingency: the status answer read into
// the labels and the mode box, the mode change at the server, the motive list, the mode stored
// on each NF-e sent, the EPEC alert strip and the routines of the point-of-sale paths.
#include "module/edoc_server/U_eDoc.h"

#include <QComboBox>

#include "module/edoc_control/U_ClienteEdoc.h"
#include "module/edoc_server/U_eDoc_p.h"
#include "module/framework/U_TAVRO.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"

namespace {

using edocbd::Campo;
using edocbd::Valor;

// The server's word for a mode named as in the combo.
QString PalavraModo(const QString& nome) {
  // Only the three hyphenated combo texts change, so "SVC-AN" goes out as "SVCAN", while "Normal"
  // and "EPEC" pass through as they are.
  if (nome == QLatin1String("FS-DA")) return QStringLiteral("FSDA");
  if (nome == QLatin1String("SVC-AN")) return QStringLiteral("SVCAN");
  if (nome == QLatin1String("SVC-RS")) return QStringLiteral("SVCRS");
  return nome;
}

// The setting is tested for null before it is read as a number, so a company without a configured
// country counts as false. consultarStatusServico makes no request when this is true.
bool PaisFormulario() {
  const Variant pais = ValorConfiguracao(QStringLiteral("CODIGO_PAIS_EMPRESA"));
  return !VarIsNull(pais) && pais.AsInteger() == 5860;
}

}  // namespace

// ------------------------------------------------------------------------------- status

QString TF_eDoc::validarStatus(const QString& retorno) {
  const edoc::TStatusServidor s = edoc::LerStatus(retorno, edoc::kSaltoStatusFormulario);
  lblAmbiente->SetCaption(s.Ambiente);
  // The box is set by position, so these indexes must match the order in which carregarModosNFe
  // adds the items. A mode outside the four groups leaves the selection as it was.
  if (s.Modo == QLatin1String("Normal")) comboModo->SetItemIndex(0);
  else if (s.Modo == QLatin1String("FSDA") || s.Modo == QLatin1String("FS")) comboModo->SetItemIndex(1);
  else if (s.Modo == QLatin1String("SVCAN") || s.Modo == QLatin1String("SVCRS")) comboModo->SetItemIndex(2);
  else if (s.Modo == QLatin1String("EPEC")) comboModo->SetItemIndex(3);
  GroupBoxMotivoContingencia->SetVisible(comboModo->ItemIndex() != 0);
  // Keeps the position the server confirmed, which comboModoCloseUp puts back when the user
  // declines a change.
  modoAnterior_ = comboModo->ItemIndex();
  lblScan->SetCaption(s.SitScan);
  lblSefaz->SetCaption(s.SitSefaz);
  // The caller gets the server's own word and not the combo text, so it compares without hyphens,
  // as in "SVCAN".
  return s.Modo;
}

// The button's enabled state doubles as the cool-down flag: while it is off, a further call
// returns at once, and TimerAtualizaStatusTimer ends the wait. With FS-DA or EPEC in the box no
// request is made at all.
void TF_eDoc::consultarStatusServico() {
  if (PaisFormulario() || !btnAtualizaStatus->Enabled()) return;
  const TFormaEmissao forma = obterFormaEmissao();
  if (forma.descricao == QLatin1String("FS-DA") || forma.descricao == QLatin1String("EPEC")) return;
  btnAtualizaStatus->SetEnabled(false);
  exibirLog(QStringLiteral("Consultando Status do Serviço..."), clBlack);
  const QString retorno = cliente_->Get(edoc::kPrefixo + QStringLiteral("nfe/status"));
  if (verificarCertificadoVencido(retorno)) return;
  // Hiding the notice switched the buttons on again: the cool-down still holds this one.
  btnAtualizaStatus->SetEnabled(false);
  // The refill has to come before validarStatus, which selects by position among the items and so
  // needs them in place.
  carregarModosNFe();
  if (validarStatus(retorno) != QLatin1String("EPEC")) {
    edoc::validaException(retorno, cliente_->delimitador());
    TimerAtualizaStatus->SetEnabled(true);
  } else {
    // In EPEC the timer is stopped, so no tick of it switches the button on again.
    TimerAtualizaStatus->SetEnabled(false);
  }
  RichProgresso->Lines()->Clear();
}

void TF_eDoc::btnAtualizaStatusClick(TObject*) { atualizarStatusFacade(); }

// Works as a single shot: the tick frees the button and stops the timer, which the next completed
// status query starts again.
void TF_eDoc::TimerAtualizaStatusTimer(TObject*) {
  btnAtualizaStatus->SetEnabled(true);
  TimerAtualizaStatus->SetEnabled(false);
}

// ------------------------------------------------------------------------------- mode

TF_eDoc::TFormaEmissao TF_eDoc::obterFormaEmissao() const {
  TFormaEmissao f;
  // Item 1 is FS-DA by its place, whatever its text says (" (Desabilitado)").
  if (comboModo->ItemIndex() == 1) {
    // The codes given here are the ones stored on the note: 5 for FS-DA, 6 for SVC-AN, 7 for
    // SVC-RS and 4 for EPEC.
    f.codigo = 5;
    f.descricao = QStringLiteral("FS-DA");
    return f;
  }
  const QString t = comboModo->Text();
  // Item 2 takes its text from the company parameters, so its position alone cannot tell code 6
  // from code 7 and the text has to decide.
  if (t == QLatin1String("SVC-AN")) f.codigo = 6;
  else if (t == QLatin1String("SVC-RS")) f.codigo = 7;
  else if (t == QLatin1String("EPEC")) f.codigo = 4;
  // A code still at 1 means no contingency text matched, and the description is then "Normal"
  // whatever the box displays.
  f.descricao = f.codigo == 1 ? QStringLiteral("Normal") : t;
  return f;
}

QString TF_eDoc::obterMotivoContingencia() const { return ComboBoxMotivoContingencia->Text(); }

// Blank pieces are dropped and the rest trimmed, so "A; ;B " gives the two motives "A" and "B".
// The list starts with none selected, leaving the choice to the user.
void TF_eDoc::carregarMotivosContingencia(const QString& lista) {
  ComboBoxMotivoContingencia->Clear();
  for (const QString& m : lista.split(u';'))
    if (!m.trimmed().isEmpty()) ComboBoxMotivoContingencia->Items()->Add(m.trimmed());
  ComboBoxMotivoContingencia->SetItemIndex(-1);
}

// The block commits by itself, so the stored mode stays even if a later step of the sending fails.
// The justification is whatever the motive box shows at the time of the call, in Normal mode too.
void TF_eDoc::setarFormaEmissaoNFe(double idNota, int formaEmissao) {
  edocbd::Escreve(QStringLiteral("Problemas ao setar a forma de Emissão para Contingência! "),
                  QStringLiteral("BEGIN\n"
                                 "  TAVRO_NFE.PKG_NOTA_FISCAL.SETARFORMAEMISSAO(:P_ID_NOTA, :P_FORMA_EMISSAO, :P_JUSTIFICATIVA);\n"
                                 "  COMMIT;\n"
                                 "END;"),
                  {{"P_ID_NOTA", Variant(qint64(idNota))},
                   {"P_FORMA_EMISSAO", Variant(formaEmissao)},
                   {"P_JUSTIFICATIVA", Variant(obterMotivoContingencia())}});
}

// The box is read once, so the note in memory and its row in the database get the same mode: for
// SVC-RS, the description "SVC-RS" in one and code 7 in the other.
void TF_eDoc::aplicarFormaEmissao(TNFe& nfe) {
  const TFormaEmissao forma = obterFormaEmissao();
  nfe.descricaoFormaEmissao = forma.descricao;
  setarFormaEmissaoNFe(nfe.id_nota, forma.codigo);
}

void TF_eDoc::carregarModosNFe() {
  // Without a current document the parameters are not reopened, and the SVC item below comes from
  // whatever Q_Parametros holds.
  if (const TQuery* doc = documentoAtual()) {
    Q_Parametros->Close();
    Q_Parametros->ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetValue(doc->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->Value());
    Q_Parametros->Open();
  }
  // The server's mode stays selected across the refill.
  const int selecionado = comboModo->ItemIndex();
  comboModo->Clear();
  // The disabled marks belong to the old items, so they are dropped with them; item 1 is marked
  // again below only if FS-DA is not allowed.
  desabilitados_.erase(comboModo);
  comboModo->Items()->Add(QStringLiteral("Normal"));
  comboModo->Items()->Add(QStringLiteral("FS-DA"));
  comboModo->Items()->Add(Campo(Q_Parametros, "SVC"));
  comboModo->Items()->Add(QStringLiteral("EPEC"));
  // The position is restored, not the text: item 2 stays selected even if the parameters now name
  // the other SVC.
  comboModo->SetItemIndex(selecionado);
  if (!vPermiteContigenciaFSDA) desabilitarItemCombo(comboModo, 1, true);
  // The owner-drawn look of the disabled item (grey), drawn by the list itself.
  if (auto* c = qobject_cast<QComboBox*>(comboModo->Widget()))
    for (int i = 0; i < c->count(); ++i) {
      // Only the text colour of the unselected state is used here. An empty value clears the role,
      // so an enabled item goes back to the default colour.
      const auto [fundo, texto] = comboModoDrawItem(i, false);
      Q_UNUSED(fundo);
      c->setItemData(i, texto == clGray ? QVariant(QColor(Qt::gray)) : QVariant(), Qt::ForegroundRole);
    }
}

// Gives the background first and the text colour second. Item 1 is grey in both states when FS-DA
// is not allowed, and carregarModosNFe relies on that grey to recognise it.
std::pair<TColor, TColor> TF_eDoc::comboModoDrawItem(int indice, bool selecionado) const {
  if (vPermiteContigenciaFSDA) return {clWindow, clWindowText};
  if (indice == 1) return {selecionado ? clWhite : clWindow, clGray};
  return {selecionado ? clHighlight : clWindow, selecionado ? clWhite : clBlack};
}

void TF_eDoc::comboModoChange(TObject*) {
  if (vPermiteContigenciaFSDA || abaMDFeAtiva()) return;
  const int i = comboModo->ItemIndex();
  // Tag remembers the last enabled position. With Tag at 0, picking a disabled item 1 jumps back
  // to 0, while picking item 3 is accepted and moves Tag to 3.
  if (ItemDesabilitado(comboModo, i)) comboModo->SetItemIndex(comboModo->Tag());
  else comboModo->SetTag(i);
}

void TF_eDoc::comboModoCloseUp(TObject*) {
  // The MDF-e's item 1 is its contingency, not FS-DA.
  if (!vPermiteContigenciaFSDA && !abaMDFeAtiva() && comboModo->ItemIndex() == 1) {
    // The box returns to Normal before the warning, and Abort then ends the handler, so the
    // confirmation below is not reached for a disabled FS-DA.
    comboModo->SetItemIndex(0);
    MessageDlg(QStringLiteral("O Modo \"FS-DA\" está desabilitado nos Parâmetros Comerciais."), mtWarning, mbOK);
    Abort();
  }
  if (MessageDlg(QStringLiteral("Deseja realmente mudar o Modo de Transmissão?"), mtConfirmation, mbYesNo) == mrYes) {
    alterarModoFacade();
  } else {
    // Nothing was asked of the server: the box shows what it showed.
    comboModo->SetItemIndex(modoAnterior_);
    GroupBoxMotivoContingencia->SetVisible(comboModo->ItemIndex() != 0);
  }
}

void TF_eDoc::alterarModoNFe(const QString& modo) {
  try {
    const QString palavra = PalavraModo(modo);
    RichProgresso->Lines()->Clear();
    exibirLog(QStringLiteral("Solicitando alteração de modo ..."), clBlack);
    const QString retorno = cliente_->Get(edoc::kPrefixo + QStringLiteral("nfe/modo?Modo=") + palavra);
    exibirLog(QStringLiteral("recuperando retorno ..."), clBlack);
    // The answer is checked before modoAnterior_ moves, so a refusal raised here leaves the last
    // confirmed position untouched.
    edoc::validaException(retorno, cliente_->delimitador());
    validarModo(retorno);
    modoAnterior_ = comboModo->ItemIndex();
    if (UpperCase(modo) != QLatin1String("NORMAL")) {
      GroupBoxMotivoContingencia->SetVisible(true);
      MessageDlg(QStringLiteral("Modo de Emissão alterado com sucesso para Contingência ") + modo +
                     QStringLiteral("\rInforme o Motivo da Contingência."),
                 mtInformation, mbOK);
    } else {
      GroupBoxMotivoContingencia->SetVisible(false);
      MessageDlg(QStringLiteral("Modo de Emissão alterado com sucesso para ") + modo, mtInformation, mbOK);
    }
  } catch (const EAbort&) {
    // EAbort is the silent exception and has to be caught ahead of the general handler, or a
    // deliberate stop would be shown as an error.
    throw;
  } catch (const Exception& e) {
    MessageDlg(QStringLiteral("Problemas ao alterar Modo! Verifique a mensagem em vermelho no campo Progresso!\r") + e.Message(),
               mtError, mbOK);
    // The box shows the server's mode, whatever it shows now and whatever the status cool-down.
    mostrarModoServidor();
  }
}

// Runs from the error handler of alterarModoNFe, so a failure of its own is only logged in red and
// does not raise a second error over the first.
void TF_eDoc::mostrarModoServidor() {
  try {
    selecionarModoServidor(edoc::ValorConfiguracaoServidor(cliente_->Get(edoc::kPrefixo + QStringLiteral("nfe/modo?getconfig")),
                                                           QStringLiteral("ModoOperacao")));
  } catch (const EAbort&) {
    throw;
  } catch (const Exception& e) {
    exibirLog(e.Message(), clRed);
  }
}

// Despite its name it decides nothing and only logs the text after the delimiter: with "|" as
// delimiter, "1|OK" is logged as "OK". An empty delimiter is ruled out first, because indexOf
// would find it at position 0.
void TF_eDoc::validarModo(const QString& retorno) {
  const qsizetype p = cliente_->delimitador().isEmpty() ? -1 : retorno.indexOf(cliente_->delimitador());
  exibirLog((p < 0 ? retorno : retorno.mid(p + cliente_->delimitador().size())).trimmed(), clBlack);
}

// ------------------------------------------------------------------------------- EPEC strip

void TF_eDoc::TrataIndicadoresContingencia(const TFormaEmissao& Forma_Emissao) {
  if (!Q_Parametros->Active()) {
    const TQuery* doc = documentoAtual();
    Q_Parametros->ParamByName(QStringLiteral("CODIGO_EMPRESA"))
        .SetValue(doc ? doc->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->Value() : Null());
    Q_Parametros->Open();
  }
  // The strip is recounted only in Normal mode with the EPEC control on; otherwise it keeps its
  // present state.
  if (Forma_Emissao.codigo != 1 || Campo(Q_Parametros, "ATIVA_CONTROLE_EPEC") != QLatin1String("1")) return;
  int pendentes = 0;
  // The strip always shows the count it could get (0 on a failure) before the error goes on.
  struct Mostra {
    TF_eDoc* f;
    // A reference, so the destructor reads the final count and not the 0 it started with.
    // pendentes is declared before mostra and therefore outlives it.
    const int& n;
    ~Mostra() {
      f->lblTextoDocumentosPendentes->SetCaption(
          QStringLiteral("Documentos em Contingência não Autorizados: %s (Transmitir)").replace(QLatin1String("%s"), QString::number(n)));
      f->pnlAlerta->SetVisible(n > 0);
      f->pnlAlerta->SetEnabled(f->pnlAlerta->Visible());
    }
  } mostra{this, pendentes};
  // Characters 21 and 22 of the access key hold the document model, 55 being the NF-e. Form '4' is
  // the EPEC code that obterFormaEmissao gives.
  pendentes = Valor(QStringLiteral("SELECT COUNT(*) FROM TAVRO_NFE.NOTA_FISCAL N\n"
                                   " WHERE N.CHAVE_ACESSO IS NOT NULL\n"
                                   "   AND SUBSTR(N.CHAVE_ACESSO, 21, 2) = '55'\n"
                                   "   AND N.SITUACAO = 'P'\n"
                                   "   AND N.FORMA_EMISSAO = '4'\n"
                                   "   AND N.CODIGO_EMPRESA = :CODIGO_EMPRESA"),
                    {{"CODIGO_EMPRESA", Q_Parametros->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->Value()}})
                  .AsInteger();
}

void TF_eDoc::TimerStandByTimer(TObject*) { TrataIndicadoresContingencia(obterFormaEmissao()); }

// ------------------------------------------------------------------------------- point-of-sale routines

QString TF_eDoc::ConsultarStatusNFeParametros() {
  const QString retorno = cliente_->Get(edoc::kPrefixo + QStringLiteral("nfe/status"));
  if (verificarCertificadoVencido(retorno)) return {};
  edoc::validaException(retorno, cliente_->delimitador());
  return retorno;
}
