// The MDF-e page of the document-server manager: the manifests a caller lists under key 16,
// their selection, the server's MDF-e status and mode, the send with its lot consultation,
// "Resolve", the results applied to the rows and the state writers.
#include <algorithm>
#include <map>

#include "module/edoc_server/U_eDoc.h"

#include "module/edoc_control/U_ClienteEdoc.h"
#include "module/edoc_control/U_RetornoSefaz.h"
#include "module/edoc_control/tx2/U_FonteMDFe.h"
#include "module/edoc_control/tx2/U_TX2MDFe.h"
#include "module/edoc_control/U_eDocEnvioLeitor.h"
#include "module/edoc_server/U_eDocMDFeLeitor.h"
#include "module/edoc_server/U_eDoc_p.h"
#include "module/framework/U_RetornoEdoc.h"
#include "module/framework/U_TAVRO.h"
#include "module/framework/U_Utilitarios.h"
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
using edocbd::Escreve;
using edocbd::Executa;
using edocbd::Valor;
using edocbd::Vazia;

// The manifest's columns both queries carry; %1 the first column, %2 the extra ones, %3 the filter.
const QString kColunasMDFe = QStringLiteral(
    "SELECT %1 M.ID_MDFE, M.CODIGO_EMPRESA, M.NUMERO_MDFE, M.SERIE, M.CHAVE_ACESSO, M.SITUACAO_MDFE,\n"
    "       M.SITUACAO_FECHAMENTO, M.EMITENTE_CNPJ, M.FORMA_EMISSAO, M.TIPO_EMITENTE, M.SEQUENCIAL_ROMANEIO,\n"
    "       M.ID_CTE_VIAGEM, M.DATA_EMISSAO, M.TOTAL_QUANTIDADE_CTE, M.TOTAL_QUANTIDADE_CT, M.TOTAL_QUANTIDADE_NFE,\n"
    "       M.TOTAL_QUANTIDADE_NF, M.TOTAL_VALOR_MERCADORIA_TRANSP, M.TOTAL_PESO_BRUTO_CARGA,\n"
    "       SUBSTR(TAVRO_FIS.PKG_MDFE.DESCRICAO_SITUACAO(M.SITUACAO_MDFE), 1, 100) DESCRICAO_SITUACAO,\n"
    "       SUBSTR(TAVRO_FIS.PKG_MDFE.DESCRICAO_FORMA_EMISSAO(M.FORMA_EMISSAO), 1, 100) MODO,\n"
    "       SUBSTR(TAVRO_FIS.PKG_MDFE.DESCRICAO_TIPO_EMITENTE(M.TIPO_EMITENTE), 1, 100) DESCRICAO_TIPO_EMITENTE,\n"
    "       NVL(M.TOTAL_QUANTIDADE_CTE, 0) + NVL(M.TOTAL_QUANTIDADE_CT, 0) + NVL(M.TOTAL_QUANTIDADE_NFE, 0) +\n"
    "       NVL(M.TOTAL_QUANTIDADE_NF, 0) TOTAL_QUANTIDADE_DOC%2\n"
    "  FROM TAVRO_FIS.MDFE M\n"
    " WHERE %3\n"
    " ORDER BY M.NUMERO_MDFE");

// The list of gerenciarMDFe: each row starts ticked (1 SEL), and only manifests whose
// SITUACAO_FECHAMENTO is 'F' come in. The first argument ends with its own comma because the fixed
// columns follow it directly; a query without SEL passes an empty text there.
const QString kMDFe = kColunasMDFe.arg(
    QStringLiteral("1 SEL,"), QString(),
    QStringLiteral("M.ID_MDFE IN (SELECT C.NUMERO FROM TAVRO.CLAUSULA_IN C WHERE C.CHAVE = 16)\n"
                   "   AND M.SITUACAO_FECHAMENTO = 'F'"));
// Reads the ids under key 1, which selecionarMDFe fills just before opening it. The authorisation
// moment is built as text, so 5 March 2024 14:07:09 reads 2024-03-05T14:07:09; without a date only
// the "T" is left, since Oracle joins a null as nothing.
const QString kMDFeSelecionado =
    kColunasMDFe.arg(QString(),
                     QStringLiteral(",\n       M.NUMERO_PROTOCOLO, TO_CHAR(M.DATA_AUTORIZACAO, 'YYYY-MM-DD') || 'T' ||\n"
                                    "       TO_CHAR(M.DATA_AUTORIZACAO, 'HH24:MI:SS') DATA_HORA_EVENTO"),
                     QStringLiteral("M.ID_MDFE IN (SELECT C.NUMERO FROM TAVRO.CLAUSULA_IN C WHERE C.CHAVE = 1)"));

// The manifests of a load (through its master load when it has one) or of a trip.
const QString kFiltroRomaneioViagem = QStringLiteral(
    "(M.SEQUENCIAL_ROMANEIO = NVL((SELECT R.SEQUENCIAL_ROMANEIO_MESTRE FROM TAVRO_VEN.ROMANEIO R\n"
    "                               WHERE R.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO), :SEQUENCIAL_ROMANEIO)\n"
    "        OR M.ID_CTE_VIAGEM = :ID_CTE_VIAGEM)");
// Only the existence of a manifest matters here, so one row is enough. The filter's outer
// parentheses keep the ROWNUM condition applying to both sides of its OR; without them it would
// bind to the trip side alone.
const QString kVerificaFatViaMDFe =
    QStringLiteral("SELECT M.ID_MDFE FROM TAVRO_FIS.MDFE M\n WHERE ") + kFiltroRomaneioViagem + QStringLiteral("\n   AND ROWNUM = 1");
// Opened from the romaneio and trip pages: nothing ticked.
const QString kMDFeRomaneioViagem = kColunasMDFe.arg(QStringLiteral("0 SEL,"), QString(), kFiltroRomaneioViagem);

// The first outgoing invoice of the load whose NF-e is neither authorised, transmitted nor
// cancelled, a contingency one in typing aside.
const QString kNotaPendenteCarga = QStringLiteral(
    "SELECT N.ID_NOTA_FISCAL FROM TAVRO_MAT.NOTA_SAIDA S, TAVRO_NFE.NOTA_FISCAL N\n"
    " WHERE S.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO\n"
    "   AND N.ID_NOTA_FISCAL = S.ID_NOTA_FISCAL\n"
    "   AND N.SITUACAO NOT IN ('A', 'T', 'C')\n"
    "   AND NOT (N.SITUACAO = 'D' AND NVL(N.FORMA_EMISSAO, 1) = 2)\n"
    "   AND ROWNUM = 1");

void Aviso(const QString& texto) { MessageDlg(texto, mtWarning, mbOK); }

// One update in replication mode, which is switched off again when the update fails.
void EscreveReplicando(const QString& erro, const QString& update, edocbd::Parametros params) {
  // The update text must come without its final semicolon, which is added here. The handler raises
  // the error again after leaving the mode, so the failure still reaches Escreve and is reported
  // with the text of erro.
  Escreve(erro,
          QStringLiteral("BEGIN\n"
                         "  TAVRO.PKG_RPL.ENABLE_REPLICATION_MODE;\n  ") +
              update +
              QStringLiteral(";\n"
                             "  TAVRO.PKG_RPL.DISABLE_REPLICATION_MODE;\n"
                             "  COMMIT;\n"
                             "EXCEPTION\n"
                             "  WHEN OTHERS THEN\n"
                             "    TAVRO.PKG_RPL.DISABLE_REPLICATION_MODE;\n"
                             "    RAISE;\n"
                             "END;"),
          params);
}

QString TextoMDFe(TDataSet* q, const char* campo) { return q->FieldByName(QString::fromLatin1(campo))->AsString(); }

}  // namespace

// State of the page, created once by criarPaginaMDFe and held through mdfe_. The form's pointers
// Q_MDFeSelecionado and Q_VerificaFatVia_MDFe point into it, and so does the grid's data source,
// so it has to live as long as they are used.
struct TF_eDoc::DadosMDFe {
  // Q_MDFeRomaneioViagem is never opened: it only keeps the SQL that habilitaEdocViagem copies
  // into Q_MDFe.
  TQuery Q_MDFeSelecionado, Q_VerificaFatVia_MDFe, Q_MDFeRomaneioViagem;
  TDataSource DS_MDFe;
  // The server's own situation word of the last consultation by key.
  QString palavra;
  // The issuer whose tax id goes in the cookie.
  Variant emitente;
};

// Has to run before the page's other routines, because it creates mdfe_ and sets the query
// pointers they use. It only prepares texts, handlers and the grid; the queries are opened later
// by gerenciarMDFe, verificarMDFeViagem and selecionarMDFe.
void TF_eDoc::criarPaginaMDFe() {
  criarBotoesMDFe();
  mdfe_ = std::make_shared<DadosMDFe>();
  DadosMDFe& d = *mdfe_;
  Q_MDFeSelecionado = &d.Q_MDFeSelecionado;
  Q_MDFeSelecionado->SetName(QStringLiteral("Q_MDFeSelecionado"));
  Q_MDFeSelecionado->SetDatabaseName(QStringLiteral("Data_Base"));
  Q_MDFeSelecionado->SQL().SetText(kMDFeSelecionado);
  const std::pair<TQuery*, const char*> outras[] = {{&d.Q_VerificaFatVia_MDFe, "Q_VerificaFatVia_MDFe"},
                                                     {&d.Q_MDFeRomaneioViagem, "Q_MDFeRomaneioViagem"}};
  for (auto [q, nome] : outras) {
    q->SetName(QString::fromLatin1(nome));
    q->SetDatabaseName(QStringLiteral("Data_Base"));
  }
  Q_VerificaFatVia_MDFe = &d.Q_VerificaFatVia_MDFe;
  Q_VerificaFatVia_MDFe->SQL().SetText(kVerificaFatViaMDFe);
  d.Q_MDFeRomaneioViagem.SQL().SetText(kMDFeRomaneioViagem);
  // The ticks live in the cache only.
  Q_MDFe->SQL().SetText(kMDFe);
  // SEL is a constant of the query and no column of the table, so a posted tick must stay on the
  // client. Reopening the query therefore loses the ticks, which is why restaurarSelecaoMDFe sets
  // them again.
  Q_MDFe->SetCachedUpdates(true);
  // Set on the query and not done once after opening, because Q_MDFe is reopened with different
  // SQL texts and its fields need their formats each time. The disable and enable pair makes the
  // bound controls refresh with those formats.
  Q_MDFe->AfterOpen = [this](TDataSet* ds) {
    Q_MDFeAfterOpen(ds);
    ds->DisableControls();
    ds->EnableControls();
  };
  d.DS_MDFe.SetDataSet(Q_MDFe);
  cxGridDBTVMDFe = new TDBGrid(this);
  cxGridDBTVMDFe->SetName(QStringLiteral("cxGridDBTVMDFe"));
  cxGridDBTVMDFe->SetParent(TabSheetMDFe);
  cxGridDBTVMDFe->SetAlign(alClient);
  cxGridDBTVMDFe->SetDataSource(&d.DS_MDFe);
  struct Coluna {
    const char *campo, *titulo;
    int largura;
  };
  // Field, caption and width of each column in display order. The field names must exist in both
  // texts given to Q_MDFe, kMDFe and kMDFeRomaneioViagem, which share kColunasMDFe.
  static const Coluna kColunas[] = {{"SEL", "", 24},
                                    {"NUMERO_MDFE", "Número", 70},
                                    {"SERIE", "Série", 45},
                                    {"DESCRICAO_SITUACAO", "Situação", 135},
                                    {"MODO", "Modo", 95},
                                    {"DESCRICAO_TIPO_EMITENTE", "Tipo Emitente", 230},
                                    {"TOTAL_QUANTIDADE_DOC", "Qtde. Doc.", 75},
                                    {"TOTAL_VALOR_MERCADORIA_TRANSP", "Valor Mercadoria", 110},
                                    {"CHAVE_ACESSO", "Chave de Acesso", 330}};
  for (const Coluna& c : kColunas) {
    TColumn* col = cxGridDBTVMDFe->Columns()->Add();
    col->SetFieldName(QString::fromLatin1(c.campo));
    col->Title()->SetCaption(QString::fromUtf8(c.titulo));
    col->SetWidth(c.largura);
    // The tick is the only column the user can change; its "1" and "0" are the values the queries
    // give SEL and the ones selecionarMDFe compares with.
    if (col->FieldName() == QLatin1String("SEL")) col->SetCheckBox(true, QStringLiteral("1"), QStringLiteral("0"));
    else col->SetReadOnly(true);
  }
}

// FindField gives null for a column the open query lacks, so the handler skips it instead of
// failing. Only the display changes: 1234.5 is shown with a thousands separator and two decimals,
// while the stored value stays as read.
void TF_eDoc::Q_MDFeAfterOpen(TDataSet* DataSet) {
  if (TField* v = DataSet->FindField(QStringLiteral("TOTAL_VALOR_MERCADORIA_TRANSP"))) v->SetDisplayFormat(QStringLiteral("#,0.00"));
  if (TField* q = DataSet->FindField(QStringLiteral("TOTAL_QUANTIDADE_DOC"))) q->SetDisplayFormat(QStringLiteral("#,0"));
}

// ------------------------------------------------------------------------------- opening

void TF_eDoc::gerenciarMDFe() {
  // This form is shared by all the document kinds, so each page, panel and button is set
  // explicitly here and does not depend on what was shown before.
  for (TTabSheet* t : {TabSheetNFe, TabSheetDFe, TabSheetCTe, TabSheetNFSe, TabSheetOrdemCompra, TabSheetRomaneio,
                       TabSheetViagem})
    t->SetTabVisible(false);
  TabSheetMDFe->SetTabVisible(true);
  PageControl1->SetActivePage(TabSheetMDFe);
  Panel4->SetVisible(true);
  btnExportarExcel->SetVisible(false);
  btnDesfazer->SetVisible(false);
  for (TButton* b : {btnEncerra, btnPreview, btnExporta}) b->SetVisible(true);
  for (TButton* b : {btnInserirCondutor, btnComprovante, btnInutiliza, btnDocumentos, btnTermoCompromisso, btnCertificados,
                     btnObservacoesRomaneio, btnObservacoesCompraGado})
    b->SetVisible(false);
  lblImpressao->SetCaption(QStringLiteral("DAMDFE"));
  // The page's print group in its design's order, inside the operations panel (the right-hand
  // panel starts where the design's left positions would put them): the label over "Preview",
  // "Imprime" next to it.
  const int esquerda = std::min(btnImprime->Left(), btnPreview->Left());
  // The leftmost of the two design positions becomes the start of the group. With "Imprime" at
  // 300, "Preview" at 380 and a width of 75, "Preview" goes to 300 and "Imprime" to 300 + 75 + 2 =
  // 377.
  btnPreview->SetLeft(esquerda);
  btnImprime->SetLeft(esquerda + btnPreview->Width() + 2);
  lblImpressao->SetLeft(esquerda);
  Q_MDFe->Close();
  // The text is set again on every opening because habilitaEdocViagem may have left the load and
  // trip query in Q_MDFe.
  Q_MDFe->SQL().SetText(kMDFe);
  Q_MDFe->Open();
  // With nothing to manage the routine ends before ShowModal, so the user gets only the warning.
  if (Q_MDFe->IsEmpty()) {
    Aviso(QStringLiteral("Nenhum documento eletrônico (Próprio) a ser gerenciado"));
    return;
  }
  // The first row's tax id stands for the whole list; consultarMDFe uses it again before each
  // consultation by key.
  mdfe_->emitente = Q_MDFe->FieldByName(QStringLiteral("EMITENTE_CNPJ"))->Value();
  setarParametrosEDoc(mdfe_->emitente);
  VerificaVencimentoCertificado(QStringLiteral("mdfe"));
  carregarMotivosContingencia();
  // The combo merely starts at "Normal" here; the mode really in force is known once
  // validarStatusMDFe reads a status answer.
  carregarModosMDFe();
  ShowModal();
}

// Asks first with the one-row query, so a load or trip without a manifest leaves Q_MDFe and its
// page untouched.
void TF_eDoc::verificarMDFeViagem(const Variant& sequencial_romaneio, const Variant& id_viagem) {
  Q_VerificaFatVia_MDFe->Close();
  // The load number appears twice in the SQL but is set once by name. Load 50 with master load 7
  // finds the manifests of load 7; without a master it finds those of load 50. A null load or trip
  // matches no row, so either one alone is enough.
  Q_VerificaFatVia_MDFe->ParamByName(QStringLiteral("SEQUENCIAL_ROMANEIO")).SetValue(sequencial_romaneio);
  Q_VerificaFatVia_MDFe->ParamByName(QStringLiteral("ID_CTE_VIAGEM")).SetValue(id_viagem);
  Q_VerificaFatVia_MDFe->Open();
  if (!Q_VerificaFatVia_MDFe->IsEmpty()) habilitaEdocViagem(sequencial_romaneio, id_viagem);
}

// Reuses Q_MDFe with another SQL text, so the grid, the selection and the send work on these rows
// as on the manager's own list. Unlike that list, it does not filter by SITUACAO_FECHAMENTO.
void TF_eDoc::habilitaEdocViagem(const Variant& sequencial_romaneio, const Variant& id_viagem) {
  Q_MDFe->Close();
  Q_MDFe->SQL().SetText(mdfe_->Q_MDFeRomaneioViagem.SQL().Text());
  Q_MDFe->ParamByName(QStringLiteral("SEQUENCIAL_ROMANEIO")).SetValue(sequencial_romaneio);
  Q_MDFe->ParamByName(QStringLiteral("ID_CTE_VIAGEM")).SetValue(id_viagem);
  Q_MDFe->Open();
  if (!Q_MDFe->IsEmpty()) TabSheetMDFe->SetTabVisible(true);
}

// ------------------------------------------------------------------------------- selection

TQuery* TF_eDoc::selecionarMDFe() {
  // Key 1 is emptied first, otherwise ids of an earlier selection would join this one. With
  // nothing ticked the returned query is open and empty, a case the callers handle through
  // validarSelecaoMDFe.
  LimpaClausulaIn(1);
  if (Q_MDFe->Active()) {
    // A tick just changed may still be in edit state; posting it makes it count in the loop below.
    if (Q_MDFe->State() != dsBrowse) Q_MDFe->Post();
    for (Q_MDFe->First(); !Q_MDFe->Eof(); Q_MDFe->Next())
      if (TextoMDFe(Q_MDFe, "SEL") == QLatin1String("1"))
        InsereClausulaIn(1, Variant(Q_MDFe->FieldByName(QStringLiteral("ID_MDFE"))->AsFloat()));
    Q_MDFe->First();
  }
  // Closed and opened again so that it reads the ids just inserted, and with them the present
  // situation from the database rather than the one the grid was loaded with.
  Q_MDFeSelecionado->Close();
  Q_MDFeSelecionado->Open();
  Q_MDFeSelecionado->First();
  return Q_MDFeSelecionado;
}

void TF_eDoc::marcarTodosMDFe(int valor) { MarcarGrid(Q_MDFe, QStringLiteral("ID_MDFE"), valor, true, 0); }

void TF_eDoc::inverterSelecaoMDFe() {
  if (!Q_MDFe->Active()) return;
  MarcarGrid(Q_MDFe, QStringLiteral("ID_MDFE"), -1, false, 0);
}

// Run after a send or a resolve, whether it worked or not. Reopening Q_MDFe shows the situations
// written meanwhile but brings SEL back to the query's constant, so the ticks are set again from
// selecao.
void TF_eDoc::restaurarSelecaoMDFe(TQuery* selecao) {
  try {
    Q_MDFe->Close();
    Q_MDFe->Open();
  } catch (const EAbort&) {
    throw;
  } catch (const Exception& e) {
    // A list that cannot be reopened is only logged, and the ticks are then left alone since there
    // are no rows to set them on.
    exibirLog(e.Message(), clBlack);
    return;
  }
  // Ends a transaction still open on the shared connection. The situations written by this page
  // are not lost, because each writer commits inside its own block.
  if (TDatabase* db = TDatabase::Find(QStringLiteral("Data_Base")); db && db->InTransaction()) db->Rollback();
  if (!selecao || !selecao->Active()) return;
  try {
    for (selecao->First(); !selecao->Eof(); selecao->Next()) {
      if (!Q_MDFe->Locate(QStringLiteral("ID_MDFE"), selecao->FieldByName(QStringLiteral("ID_MDFE"))->Value())) break;
      Q_MDFe->Edit();
      Q_MDFe->FieldByName(QStringLiteral("SEL"))->SetAsInteger(1);
      Q_MDFe->Post();
    }
  } catch (const Exception&) {
  }
  Q_MDFe->First();
}

// ------------------------------------------------------------------------------- status and mode

void TF_eDoc::carregarModosMDFe() {
  comboModo->Clear();
  desabilitados_.erase(comboModo);
  // The order is a rule: index 0 is normal and index 1 contingency, and obterFormaEmissaoMDFe,
  // validarStatusMDFe and the visibility of the reason box all rely on it.
  comboModo->Items()->Add(QStringLiteral("Normal"));
  comboModo->Items()->Add(QStringLiteral("Contingência"));
  comboModo->SetItemIndex(0);
  modoAnterior_ = 0;
}

// Turns the combo into the code stored in FORMA_EMISSAO and carried in the key: index 1 gives 2,
// and any other index, even -1 for no choice, gives 1. The description is spelled without accents
// because exibirResultadoMDFe compares it with "CONTINGENCIA".
TF_eDoc::TFormaEmissao TF_eDoc::obterFormaEmissaoMDFe() const {
  TFormaEmissao f;
  f.codigo = comboModo->ItemIndex() == 1 ? 2 : 1;
  f.descricao = f.codigo == 2 ? QStringLiteral("CONTINGENCIA") : QStringLiteral("NORMAL");
  f.MotivoContingencia = obterMotivoContingencia();
  return f;
}

// Makes the page follow the server: the environment, the SEFAZ text and the mode come from the
// answer, replacing what the combo showed. Any mode word other than "Normal", an empty one
// included, selects contingency.
void TF_eDoc::validarStatusMDFe(const QString& retorno) {
  const edoc::mdfe::TStatusMDFe s = edoc::mdfe::lerStatus(retorno);
  lblAmbiente->SetCaption(s.ambiente);
  // The server writes the word in capitals too: "NORMAL" is the normal mode, not a contingency.
  comboModo->SetItemIndex(s.modo.compare(QStringLiteral("Normal"), Qt::CaseInsensitive) == 0 ? 0 : 1);
  // Remembers the mode the server reported, as alterarModoMDFe does after a successful change.
  modoAnterior_ = comboModo->ItemIndex();
  GroupBoxMotivoContingencia->SetVisible(comboModo->ItemIndex() == 1);
  lblSefaz->SetCaption(s.sefaz);
}

void TF_eDoc::consultarStatusMDFe() {
  // The button's state doubles as the guard: while it is disabled a call returns without asking
  // the server, and a send or resolve started meanwhile works with the mode last read.
  if (!btnAtualizaStatus->Enabled()) return;
  btnAtualizaStatus->SetEnabled(false);
  exibirLog(QStringLiteral("Consultando Status do Serviço..."), clBlack);
  const QString retorno = cliente_->Get(edoc::kPrefixo + QStringLiteral("mdfe/status"));
  if (verificarCertificadoVencido(retorno)) return;
  btnAtualizaStatus->SetEnabled(false);
  // An error answer leaves as an exception here, before its text could be read as a status and
  // change the combo. The sending and resolving routines catch it and log it in red.
  edoc::validaException(retorno, cliente_->delimitador());
  validarStatusMDFe(retorno);
  RichProgresso->Lines()->Clear();
  TimerAtualizaStatus->SetEnabled(true);
}

// Asks the server for the other mode and moves the page only after the answer is accepted. Any
// word other than "NORMAL", whatever its case, is treated as contingency and opens the reason box,
// whose text the send later demands.
void TF_eDoc::alterarModoMDFe(const QString& modo) {
  try {
    RichProgresso->Lines()->Clear();
    exibirLog(QStringLiteral("Solicitando alteração de modo ..."), clBlack);
    const QString retorno = cliente_->Get(edoc::kPrefixo + QStringLiteral("mdfe/modo?Modo=") + modo);
    exibirLog(QStringLiteral("recuperando retorno ..."), clBlack);
    edoc::validaException(retorno, cliente_->delimitador());
    validarModo(retorno);
    modoAnterior_ = comboModo->ItemIndex();
    if (UpperCase(modo) != QLatin1String("NORMAL")) {
      GroupBoxMotivoContingencia->SetVisible(true);
      MessageDlg(QStringLiteral("Modo de Emissão alterado com sucesso para Contingência \rInforme o Motivo da Contingência."),
                 mtInformation, mbOK);
    } else {
      GroupBoxMotivoContingencia->SetVisible(false);
      MessageDlg(QStringLiteral("Modo de Emissão alterado com sucesso para Normal"), mtInformation, mbOK);
    }
  } catch (const EAbort&) {
    throw;
  } catch (const Exception& e) {
    MessageDlg(QStringLiteral("Problemas ao alterar Modo! Verifique a mensagem em vermelho no campo Progresso!\r") + e.Message(),
               mtError, mbOK);
    // After a failure the combo may show a mode the server did not take, so the status is asked
    // again and validarStatusMDFe sets it from the answer.
    consultarStatusMDFe();
  }
}

// ------------------------------------------------------------------------------- TX2

double TF_eDoc::obterNumeroLoteMDFe() { return edoc::tx2::proximoLoteMDFe(); }

// Writes the mode of the send on the manifest's row and brings mdfe in line with it. It must run
// before gerarTX2MDFe, which builds the text from mdfe.chave_acesso.
void TF_eDoc::setarFormaEmissaoMDFe(TMDFe& mdfe, const QString& motivo) {
  const TFormaEmissao f = obterFormaEmissaoMDFe();
  mdfe.descricaoFormaEmissao = f.descricao;
  // The key carries the mode in its 35th digit: a manifest typed in one mode and sent in the
  // other goes with the key of the mode it is sent in, kept on its row for every later step.
  const QString chave = ChaveDoTipoEmissao(mdfe.chave_acesso, QString::number(f.codigo));
  // A manifest already typed in the mode it is sent in keeps its key, and the update then leaves
  // the two key columns out.
  const bool outraChave = chave != mdfe.chave_acesso;
  const QString erro = QStringLiteral("Problemas ao setar a forma de Emissão do MDFe! ");
  // DECODE fills the contingency date and reason only for code 2; code 1 clears both, so a
  // manifest that was once in contingency keeps no trace of it when sent as normal.
  const QString sql =
          QStringLiteral("BEGIN\n"
                         "  UPDATE TAVRO_FIS.MDFE\n"
                         "     SET CONTINGENCIA_DATA = DECODE(:FORMA, 2, TRUNC(SYSDATE), NULL),\n"
                         "         CONTINGENCIA_JUSTIFICATIVA = DECODE(:FORMA, 2, :MOTIVO, NULL),\n") +
              (outraChave ? QStringLiteral("         CHAVE_ACESSO = :CHAVE,\n"
                                           "         CHAVE_ACESSO_DIGITO = :DIGITO,\n")
                          : QString()) +
              QStringLiteral("         FORMA_EMISSAO = :FORMA\n"
                             "   WHERE ID_MDFE = :ID_MDFE;\n"
                             "  COMMIT;\n"
                             "END;");
  const Variant forma(int(f.codigo)), id(mdfe.id_mdfe);
  // The parameter list has to match the text built above, which names CHAVE and DIGITO only when
  // the key changed. DIGITO is the key's last digit: a key ending in 7 stores 7.
  if (outraChave)
    Escreve(erro, sql,
            {{"FORMA", forma}, {"MOTIVO", Variant(motivo)}, {"CHAVE", Variant(chave)},
             {"DIGITO", Variant(chave.right(1).toInt())}, {"ID_MDFE", id}});
  else
    Escreve(erro, sql, {{"FORMA", forma}, {"MOTIVO", Variant(motivo)}, {"ID_MDFE", id}});
  // Set only after the update worked; if Escreve throws, mdfe still carries the key that is on the
  // row.
  mdfe.chave_acesso = chave;
}

void TF_eDoc::gerarTX2MDFe(TMDFe& mdfe, double numeroLote) {
  if (!Q_Parametros->Active()) Q_Parametros->Open();
  // The source reads the manifest's data from the database and gets two callbacks from the form:
  // one tells which technical notes are in force for a manifest id, the other writes to the
  // progress log, in red when the flag marks an error.
  edoc::tx2::TFonteMDFeBanco fonte(
      [this](int id) {
        edoc::tx2::TNotasMDFe n;
        n.nt2021001 = notaTecnica2021001Vigente(id);
        n.nt2021002 = notaTecnicaVigente(QStringLiteral("2021.002"), 1.02, id);
        n.nt2022001 = notaTecnicaVigente(QStringLiteral("2022.001"), 1.00, id);
        return n;
      },
      [this](const QString& texto, bool erro) { exibirLog(texto, erro ? clRed : clBlack); });
  edoc::tx2::TMDFeTX2 tx2{mdfe.id_mdfe, mdfe.chave_acesso, {}};
  edoc::tx2::gerarTX2MDFe(tx2, numeroLote, fonte);
  // The key is taken back from the builder because enviarLoteMDFe matches the server's answers by
  // it.
  mdfe.chave_acesso = tx2.chave_acesso;
  // A new list for each call: the send reuses one TMDFe for the whole lot, and adding to the old
  // list would repeat the previous manifest's lines.
  mdfe.MDFe = std::make_shared<TStringList>();
  for (const QString& l : tx2.MDFe) mdfe.MDFe->Add(l);
}

// ------------------------------------------------------------------------------- send

bool TF_eDoc::validarSelecaoMDFe(const QString& operacao) {
  // Every check runs, so the user reads at once all that stops the selection.
  const bool envio = operacao == QLatin1String("E");
  bool valida = true;
  if (Vazia(Q_MDFeSelecionado)) {
    Aviso(QStringLiteral("Atenção! Selecione um MDFe para prosseguir! "));
    valida = false;
  }
  // A send takes manifests in typing ('D') and a resolve those in processing ('P'). Any operation
  // other than "E" is checked as a resolve.
  const QString exigida = envio ? QStringLiteral("D") : QStringLiteral("P");
  // Only a flag is kept, so the user gets one warning however many rows are in the wrong
  // situation.
  bool foraDoEstado = false;
  if (!Vazia(Q_MDFeSelecionado)) {
    for (Q_MDFeSelecionado->First(); !Q_MDFeSelecionado->Eof(); Q_MDFeSelecionado->Next())
      if (TextoMDFe(Q_MDFeSelecionado, "SITUACAO_MDFE").trimmed() != exigida) foraDoEstado = true;
    Q_MDFeSelecionado->First();
  }
  if (foraDoEstado) {
    Aviso(envio ? QStringLiteral("Atenção! Somente é permitido enviar MDFe em Digitação!\rUtilize o botão resolver caso "
                                 "tenha MDFe em Processamento.")
                : QStringLiteral("Atenção! Somente é permitido resolver MDFe em Processamento!\rUtilize o botão enviar "
                                 "caso tenha MDFe em Digitação."));
    valida = false;
  }
  // The reason is demanded only when sending in contingency, since setarFormaEmissaoMDFe stores it
  // on the row.
  if (envio && obterFormaEmissaoMDFe().codigo == 2 && obterMotivoContingencia().trimmed().isEmpty()) {
    Aviso(QStringLiteral("Atenção! Informe o motivo da Contingência para prosseguir! "));
    valida = false;
  }
  return valida;
}

// The checks of validarSelecaoMDFe read Q_MDFeSelecionado, so selecao is expected to be the query
// returned by selecionarMDFe. Errors of the send end in the log; only an abort goes on to the
// caller.
void TF_eDoc::enviarMDFeSelecionados(TQuery* selecao) {
  if (!selecao) return;
  if (!selecao->IsEmpty()) {
    const Variant romaneio = selecao->FieldByName(QStringLiteral("SEQUENCIAL_ROMANEIO"))->Value();
    // Valor gives null when no pending invoice is found. An invoice in 'D' with emission form 1 or
    // null stops the send, one in 'D' with form 2 does not; a manifest without a load skips the
    // question.
    if (!VarIsNull(romaneio) && !VarIsNull(Valor(kNotaPendenteCarga, {{"SEQUENCIAL_ROMANEIO", romaneio}}))) {
      Aviso(QStringLiteral("Atenção! Não foi possível transmitir MDFe: Documento ") + TextoMDFe(selecao, "NUMERO_MDFE") +
            QStringLiteral("\rPossui nota(s) em que a situação não está Autorizada, Cancelada ou Contingência."));
      // Raised before the try below, so the list is not reloaded: nothing has been written yet.
      Abort();
    }
  }
  if (!validarSelecaoMDFe(QStringLiteral("E"))) return;
  // Marks the send for as long as the object lives. The destructor resets the flag and the
  // environment letter on every way out, an abort or exception included, so no later operation
  // finds the form still marked as sending.
  struct Envio {
    TF_eDoc& f;
    explicit Envio(TF_eDoc& p) : f(p) {
      f.enviandoMDFe_ = true;
      f.letraAmbienteEnvioMDFe_.clear();
    }
    ~Envio() {
      f.enviandoMDFe_ = false;
      f.letraAmbienteEnvioMDFe_.clear();
    }
  } envio(*this);
  try {
    // Asked before the lot is built because the answer may change the combo, and the mode read
    // from it decides each manifest's emission form and key.
    if (!selecao->IsEmpty()) consultarStatusMDFe();
    RichProgresso->Lines()->Clear();
    enviarLoteMDFe(*selecao);
    exibirLog(QString(), clBlack);
    restaurarSelecaoMDFe(selecao);
  } catch (const EAbort&) {
    // The list is restored on the failure paths too: by then some rows may already be in
    // processing or back in typing, and the grid has to show it.
    restaurarSelecaoMDFe(selecao);
    throw;
  } catch (const Exception& e) {
    restaurarSelecaoMDFe(selecao);
    exibirLog(e.Message(), clRed);
  }
}

// Builds one lot from the selection, sends it in a single request, then consults by key each
// manifest named in the answer and applies what comes back. The result returned is that of the
// last line treated, or an empty one when no line matched.
TRetornoManager TF_eDoc::enviarLoteMDFe(TQuery& selecao) {
  TRetornoManager r;
  verificarNumeracaoAutomatica(QStringLiteral("MDFE"));
  exibirLog(QStringLiteral("Montando lote de envio MDFe..."), clBlack);
  const double lote = obterNumeroLoteMDFe();
  const QString motivo = obterMotivoContingencia();
  std::vector<QStringList> blocos;
  // The manifests already put in processing by this lot, kept so that all of them can be taken
  // back if one cannot be built.
  std::vector<int> montados;
  std::map<QString, int> enviadas;  // the key each manifest went with, and its id
  TMDFe m;
  for (selecao.First(); !selecao.Eof(); selecao.Next()) {
    m.id_mdfe = selecao.FieldByName(QStringLiteral("ID_MDFE"))->AsInteger();
    m.chave_acesso = TextoMDFe(&selecao, "CHAVE_ACESSO");
    // Comes first because it may change the key: the text, the map of sent keys and the
    // consultations must all use the new one.
    setarFormaEmissaoMDFe(m, motivo);
    // Committed before the request leaves. If the sending then fails or its answer is lost, the
    // row stays in 'P', the situation "Resolve" accepts, instead of looking as if it had never
    // been sent.
    setarSituacaoMDFeProcessamento(m.id_mdfe);
    montados.push_back(m.id_mdfe);
    try {
      gerarTX2MDFe(m, lote);
    } catch (const Exception&) {
      // Refused by the builder: nothing of the lot has left, its manifests go back to typing.
      for (int id : montados) setarSituacaoMDFeDigitacao(id);
      throw;
    }
    // Filled after gerarTX2MDFe, which may still replace the key.
    enviadas[m.chave_acesso] = m.id_mdfe;
    QStringList linhas;
    for (int i = 0; i < m.MDFe->Count(); ++i) linhas << m.MDFe->Strings(i);
    blocos.push_back(std::move(linhas));
    exibirLog(QStringLiteral("MDFe ") + TextoMDFe(&selecao, "NUMERO_MDFE") + QStringLiteral(" adicionado ao lote."), clBlack);
  }
  exibirLog(QStringLiteral("Enviando Lote...aguardando retorno da SEFAZ"), clBlack);
  TStringList campos;
  // Encoded because the lot is one form field: a "&" or a line break of its text would otherwise
  // end or damage the field.
  campos.Add(QStringLiteral("arquivo=") + edoc::CodificaURL(edoc::tx2::textoLoteMDFe(blocos)));
  const QString resposta = cliente_->Post(edoc::kPrefixo + QStringLiteral("mdfe/envia"), campos);
  // The loop has left the query at its end, where the current row is still the last one, so the
  // log entries carry the number of the lot's last manifest.
  const QString numero = TextoMDFe(&selecao, "NUMERO_MDFE");
  Registra_Log_Retorno(QStringLiteral("F_eDoc"), QStringLiteral("insert"),
                       QStringLiteral("Retorno MDFE - ") + numero + QStringLiteral(" - ") + resposta.left(1800).trimmed());
  // Checked after the answer is logged, so an error answer is recorded as well. From here on the
  // manifests are not returned to typing, because the server may already hold them.
  edoc::validaException(resposta, cliente_->delimitador());
  const QString d = cliente_->delimitador();
  QString consultas;
  for (const QString& linha : edoc::LinhasResposta(resposta)) {
    // Lines of the answer that carry no key are passed over; the others only say what to consult,
    // and the result is taken from the consultation.
    const QString chave = edoc::mdfe::chaveLinhaEnvio(linha, d);
    if (chave.isEmpty()) continue;
    QString c = cliente_->Get(edoc::kPrefixo + QStringLiteral("mdfe/consulta?Campos=") + edoc::mdfe::kCamposLote +
                              QStringLiteral("&Filtro=chave=") + chave);
    // The answers are joined and later split by line; without a final break the first line of the
    // next answer would run into the last one of this.
    if (!c.endsWith(u'\n')) c += QStringLiteral("\r\n");
    consultas += c;
    Registra_Log_Retorno(QStringLiteral("F_eDoc"), QStringLiteral("insert"),
                         QStringLiteral("Consulta MDFE - ") + numero + QStringLiteral(" - ") + consultas.left(1800).trimmed());
  }
  const QString modo = obterFormaEmissaoMDFe().descricao;
  for (const QString& linha : edoc::LinhasResposta(consultas)) {
    try {
      const QString chave = edoc::mdfe::chaveLinhaConsulta(linha, d);
      const auto enviada = enviadas.find(chave);
      // Only keys sent in this lot are applied. The map also gives the manifest's id, which the
      // row updates need and the line is not relied on for.
      if (chave.isEmpty() || enviada == enviadas.end()) continue;
      const double id = enviada->second;
      r = edoc::envio::tratarRetornoContingencia(
          id, chave, linha, modo, false,
          [d](const QString& l, double i, TRetornoManager& x) { edoc::mdfe::lerLinhaLote(l, d, i, x); },
          [this](const QString& c, double i, TRetornoManager& x) { consultarMDFe(c, i, x); });
      // With false, a result in 'D' neither changes the row's situation nor discards the document
      // on the server; "Resolve" passes true and does both.
      aplicarSituacaoMDFe(r, false);
      exibirResultadoMDFe(r);
    } catch (const EAbort&) {
      throw;
    } catch (const Exception& e) {
      // An error in one manifest is logged and the loop goes on, so the remaining lines of the lot
      // are still applied. An abort ends the loop.
      exibirLog(e.Message(), clRed);
    }
  }
  return r;
}

// ------------------------------------------------------------------------------- resolve

void TF_eDoc::resolverMDFeFacade(TQuery* selecao) {
  RichProgresso->Lines()->Clear();
  // Tested before the server is asked for its status, so it is the mode shown in the combo that
  // counts.
  if (obterFormaEmissaoMDFe().codigo != 1) {
    Aviso(QStringLiteral("Atenção! Somente é possível utilizar o Resolve no modo Normal!"));
    return;
  }
  if (!selecao || !validarSelecaoMDFe(QStringLiteral("R"))) return;
  try {
    if (!selecao->IsEmpty()) consultarStatusMDFe();
    for (selecao->First(); !selecao->Eof(); selecao->Next()) {
      // resolverMDFe logs its own errors, so one failing manifest does not keep the next ones from
      // being resolved. The handlers below serve the status consultation, the reloading and an
      // abort.
      resolverMDFe(selecao->FieldByName(QStringLiteral("ID_MDFE"))->AsFloat(), TextoMDFe(selecao, "CHAVE_ACESSO"));
      exibirLog(QString(), clBlack);
    }
    restaurarSelecaoMDFe(selecao);
  } catch (const EAbort&) {
    restaurarSelecaoMDFe(selecao);
    throw;
  } catch (const Exception& e) {
    restaurarSelecaoMDFe(selecao);
    exibirLog(e.Message(), clRed);
  }
}

// Consults the manifest first and asks the server to resolve it only when its situation calls for
// that; otherwise the consultation's result is applied as it is. On a failure it logs the message
// and returns what had been read until then.
TRetornoManager TF_eDoc::resolverMDFe(double id_mdfe, const QString& chave) {
  TRetornoManager r;
  try {
    exibirLog(QStringLiteral("Consultando MDFe ..."), clBlack);
    consultarMDFe(chave, id_mdfe, r);
    // mdfe_->palavra was set by the consultation just above, so the two calls must stay in this
    // order; otherwise the word of another manifest would decide.
    if (edoc::mdfe::pedeResolve(r.situacao, mdfe_->palavra)) {
      exibirLog(QStringLiteral("Setando parâmetros ..."), clBlack);
      exibirLog(QStringLiteral("Resolvendo MDFe..."), clBlack);
      QString resposta;
      try {
        TStringList campos;
        campos.Add(QStringLiteral("chaveNota=") + edoc::CodificaURL(chave));
        resposta = cliente_->Post(edoc::kPrefixo + QStringLiteral("mdfe/resolve"), campos);
        // The number is wanted only for the log entry. With the list closed or the manifest not in
        // it, the entry is written without a number.
        const QString numero = Q_MDFe->Active() && Q_MDFe->Locate(QStringLiteral("ID_MDFE"), Variant(id_mdfe))
                                   ? TextoMDFe(Q_MDFe, "NUMERO_MDFE")
                                   : QString();
        Registra_Log_Retorno(QStringLiteral("F_eDoc"), QStringLiteral("insert"),
                             QStringLiteral("Resolve MDFE - ") + numero + QStringLiteral(" - ") +
                                 resposta.left(1800).trimmed());
        edoc::validaException(resposta, cliente_->delimitador());
      } catch (const EAbort&) {
        throw;
      } catch (const Exception& e) {
        // A refused resolve gives the manifest back to the user in typing and then removes the
        // server's document, except for the error named below, which skips the removal. The
        // original error is thrown again and logged by the outer handler.
        setarSituacaoMDFeDigitacao(id_mdfe);
        if (!e.Message().contains(QStringLiteral("EspdManCTeHandleNotFoundException"))) descartarMDFe(chave);
        throw;
      }
      r = tratarRetornoContingencia(id_mdfe, chave, resposta, QString(), true);
    } else if (r.descricaoRetorno.isEmpty()) {
      r.descricaoRetorno = QStringLiteral("MDFe Resolvido, faça as correções e transmita novamente");
    }
    exibirLog(QStringLiteral("Processando retorno..."), clBlack);
    // With true, a result in 'D' puts the row back in typing and discards the document on the
    // server, so it can be corrected and sent again.
    aplicarSituacaoMDFe(r, true);
    exibirResultadoMDFe(r);
  } catch (const EAbort&) {
    throw;
  } catch (const Exception& e) {
    exibirLog(e.Message(), clRed);
  }
  return r;
}

// ------------------------------------------------------------------------------- consultation

void TF_eDoc::consultarMDFe(const QString& chave, double id, TRetornoManager& r) {
  setarParametrosEDoc(mdfe_ ? mdfe_->emitente : Variant(Null()));
  const QString resposta = cliente_->Get(edoc::kPrefixo + QStringLiteral("mdfe/consulta?limite=1&Campos=") +
                                         edoc::mdfe::kCamposChave + QStringLiteral("&Filtro=chave=") + chave);
  // Stored before the test for an empty answer, so the word always belongs to the latest
  // consultation and never to the manifest consulted before.
  mdfe_->palavra = edoc::mdfe::palavraSituacao(resposta, cliente_->delimitador());
  if (edoc::envio::semRegistro(resposta)) {
    // The server never got it: an empty situation, which the resolve settles.
    r = TRetornoManager{};
    // The id and the key are put back into the emptied result because aplicarSituacaoMDFe and the
    // writers find the row and the server's document by them.
    r.id_documento = id;
    r.chaveAcesso = chave;
    return;
  }
  interpretarRetornoNFe(resposta, id, r);
}

// ------------------------------------------------------------------------------- applying

void TF_eDoc::aplicarSituacaoMDFe(TRetornoManager& r, bool descartar) {
  // Runs for every situation and before it is written, so an XML that cannot be stored raises an
  // error while the row still has its former situation.
  gravarXMLMDFe(r);
  const QString& s = r.situacao;
  // One letter, one writer. An empty or unknown letter matches nothing and leaves the row's
  // situation as it was, as does 'D' without descartar.
  if (s == QLatin1String("E")) setarSituacaoMDFeEncerrado(r);
  else if (s == QLatin1String("A")) setarSituacaoMDFeAutorizado(r);
  else if (s == QLatin1String("G")) setarSituacaoMDFeDenegado(r.id_documento);
  else if (s == QLatin1String("C")) setarSituacaoMDFeCancelado(r.chaveAcesso, r.id_documento);
  else if (s == QLatin1String("P")) setarSituacaoMDFeProcessamento(r.id_documento);
  else if (s == QLatin1String("D") && descartar) {
    // The row goes first: if the discard then fails and throws, the manifest is already in typing
    // for the user.
    setarSituacaoMDFeDigitacao(r.id_documento);
    descartarMDFe(r.chaveAcesso);
  }
}

// Stores the result's XML or, when the result has none, the one the server returns for the key. A
// failed request counts as no XML, but a failed update of the row is thrown to the caller.
void TF_eDoc::gravarXMLMDFe(const TRetornoManager& r) {
  QString xml = r.xmlDestinatario;
  if (xml.isEmpty() && !r.chaveAcesso.isEmpty()) {
    try {
      xml = edoc::mdfe::xmlDocumento(cliente_->Get(
          edoc::kPrefixo + QStringLiteral("mdfe/consulta?limite=1&Campos=xml&Visao=TspdMDFe&Filtro=chave=") + r.chaveAcesso));
    } catch (const EAbort&) {
      throw;
    } catch (const Exception&) {
      xml.clear();
    }
    // Nothing found is no XML at all.
    if (edoc::envio::semRegistro(xml)) xml.clear();
  }
  if (edoc::validaExceptionSemRetornarExcecao(xml)) xml = QStringLiteral("  ");
  // Without an XML the update is skipped, so a file stored earlier is not wiped.
  if (xml.isEmpty()) return;
  Escreve(QStringLiteral("Problemas ao setar o XML no MDFe!\r"),
          QStringLiteral("BEGIN UPDATE TAVRO_FIS.MDFE SET ARQUIVO_MDFE = :XML WHERE ID_MDFE = :ID_MDFE; COMMIT; END;"),
          {{"XML", Variant(xml)}, {"ID_MDFE", Variant(r.id_documento)}});
}

// Removes the document from the server only and does not touch the row. Failures are thrown with
// their own introduction, so the log tells them from the error of the operation that called it.
void TF_eDoc::descartarMDFe(const QString& chave) {
  try {
    TStringList campos;
    campos.Add(QStringLiteral("chaveNota=") + edoc::CodificaURL(chave));
    edoc::validaException(cliente_->Post(edoc::kPrefixo + QStringLiteral("mdfe/descarta"), campos), cliente_->delimitador());
  } catch (const EAbort&) {
    throw;
  } catch (const Exception& e) {
    throw Exception(QStringLiteral("Problemas ao descartar MDFe do Manager e-Doc!") + e.Message());
  }
}

// A failure gives an empty text instead of an exception, so that setarSituacaoMDFeCancelado can
// still record the cancellation without its XML.
QString TF_eDoc::obterXMLCancelamentoMDFe(const QString& chave) {
  try {
    const QString r = cliente_->Get(
        edoc::kPrefixo + QStringLiteral("mdfe/consulta?limite=1&Campos=xmlcancdestinatario&Visao=TspdMDFe&Filtro=chave=") +
        chave);
    edoc::validaException(r, cliente_->delimitador());
    return edoc::mdfe::xmlCancelamento(r);
  } catch (const EAbort&) {
    throw;
  } catch (const Exception&) {
    return {};
  }
}

void TF_eDoc::exibirResultadoMDFe(const TRetornoManager& r) {
  const QString& s = r.situacao;
  const QString inicio = QStringLiteral("MDFe: ") + r.numero_documento + QStringLiteral(" : Resultado: ");
  // These two are shown by their description alone, without the return code. In contingency 'P' is
  // green because waiting in processing is expected there; in the normal mode the same letter
  // falls through to red below.
  if (s == QLatin1String("C") || (s == QLatin1String("P") && r.descricaoFormaEmissao == QLatin1String("CONTINGENCIA"))) {
    exibirLog(inicio + r.descricaoRetorno, clGreen);
    return;
  }
  TColor cor = clBlack;
  // In processing, typing and denied are red, authorised and closed green; any other letter, or
  // none, stays black.
  if (s == QLatin1String("P") || s == QLatin1String("D") || s == QLatin1String("G")) cor = clRed;
  else if (s == QLatin1String("A") || s == QLatin1String("E")) cor = clGreen;
  exibirLog(inicio + r.codigoRetorno.trimmed() + QStringLiteral("  ") + r.descricaoRetorno, cor);
}

// ------------------------------------------------------------------------------- state writers

void TF_eDoc::setarSituacaoMDFeProcessamento(double id_mdfe) {
  // Also records the database user of the session as the one who transmitted. The block commits at
  // once, so the situation stays whatever happens to the lot afterwards.
  Escreve(QStringLiteral("Problemas ao setar a MDFe em processamento\r"),
          QStringLiteral("BEGIN UPDATE TAVRO_FIS.MDFE SET SITUACAO_MDFE = 'P', USUARIO_TRANSMISSAO = TRIM(USER)\n"
                         " WHERE ID_MDFE = :ID_MDFE; COMMIT; END;"),
          {{"ID_MDFE", Variant(id_mdfe)}});
}

void TF_eDoc::setarSituacaoMDFeAutorizado(const TRetornoManager& r) {
  // The date and protocol are meaningful only in an authorised result, so any other one is ignored
  // here even if a caller passes it.
  if (r.situacao != QLatin1String("A")) return;
  Escreve(QStringLiteral("Problemas ao setar a MDFe para Autorizada\r"),
          QStringLiteral("BEGIN UPDATE TAVRO_FIS.MDFE SET SITUACAO_MDFE = 'A',\n"
                         "       DATA_AUTORIZACAO = TO_DATE(:DATA, 'dd/MM/YYYY HH24:MI:ss'), NUMERO_PROTOCOLO = :PROTOCOLO\n"
                         " WHERE ID_MDFE = :ID_MDFE; COMMIT; END;"),
          {{"DATA", Variant(r.dataAutorizacao)}, {"PROTOCOLO", Variant(r.protocolo)}, {"ID_MDFE", Variant(r.id_documento)}});
}

void TF_eDoc::setarSituacaoMDFeCancelado(const QString& chave, double id_mdfe) {
  TRetornoManager c;
  // Consults the key again for the cancellation date, since the result being applied may come from
  // a lot line; only dataCancelamento of this second answer is used. The XML takes a request of
  // its own.
  consultarMDFe(chave, id_mdfe, c);
  const QString xml = obterXMLCancelamentoMDFe(chave);
  EscreveReplicando(QStringLiteral("Problemas ao setar a MDFe Cancelado\r"),
                    QStringLiteral("UPDATE TAVRO_FIS.MDFE SET SITUACAO_MDFE = 'C', USUARIO_CANCELAMENTO = USER, XML_CANCELAMENTO = :XML,\n"
                                   "         DATA_CANCELAMENTO = TO_DATE(:DATA, 'DD/MM/YYYY HH24:MI:SS')\n"
                                   "   WHERE ID_MDFE = :ID_MDFE"),
                    {{"XML", Variant(xml)}, {"DATA", Variant(c.dataCancelamento)}, {"ID_MDFE", Variant(id_mdfe)}});
}

void TF_eDoc::setarSituacaoMDFeDenegado(double id_mdfe) {
  EscreveReplicando(QStringLiteral("Problemas ao setar a MDFe Denegada\r"),
                    QStringLiteral("UPDATE TAVRO_FIS.MDFE SET SITUACAO_MDFE = 'G' WHERE ID_MDFE = :ID_MDFE"), {{"ID_MDFE", Variant(id_mdfe)}});
}

// The emission form returns to 1, but the key is left alone: should it still carry the contingency
// digit, setarFormaEmissaoMDFe exchanges it on the next send.
void TF_eDoc::setarSituacaoMDFeDigitacao(double id_mdfe) {
  Escreve(QStringLiteral("Problemas ao setar a MDFe em digitação\r"),
          QStringLiteral("BEGIN UPDATE TAVRO_FIS.MDFE SET SITUACAO_MDFE = 'D', FORMA_EMISSAO = 1 WHERE ID_MDFE = :ID_MDFE;\n"
                         " COMMIT; END;"),
          {{"ID_MDFE", Variant(id_mdfe)}});
}

// Closing has its own date and protocol columns, so those of the authorisation stay on the row. As
// with the authorised writer, a result in another situation is ignored.
void TF_eDoc::setarSituacaoMDFeEncerrado(const TRetornoManager& r) {
  if (r.situacao != QLatin1String("E")) return;
  Escreve(QStringLiteral("Problemas ao setar a MDFe para Encerrada\r"),
          QStringLiteral("BEGIN UPDATE TAVRO_FIS.MDFE SET SITUACAO_MDFE = 'E',\n"
                         "       DATA_ENCERRAMENTO = TO_DATE(:DATA, 'dd/MM/YYYY HH24:MI:ss'),\n"
                         "       NUMERO_PROTOCOLO_ENCERRAMENTO = :PROTOCOLO, USUARIO_ENCERRAMENTO = USER\n"
                         " WHERE ID_MDFE = :ID_MDFE; COMMIT; END;"),
          // The consultation's last field may carry the line's break.
          {{"DATA", Variant(r.dataEncerramento.trimmed())},
           {"PROTOCOLO", Variant(r.protocoloEncerramento.trimmed())},
           {"ID_MDFE", Variant(r.id_documento)}});
}
