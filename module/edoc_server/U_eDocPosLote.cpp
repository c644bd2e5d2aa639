// What follows an NF-e lot of the document-server manager: the bank slips of the authorised
// NF-e, the customers' expedition files by e-mail and the trip monitoring of the loads, with
// the romaneio sends to the trip-monitoring and traceability services.
#include "module/edoc_server/U_eDoc.h"

#include <utility>
#include "module/framework/U_Ganchos.h"
#include "module/edoc_server/U_eDocLayoutsDuplicata.h"
#include "module/edoc_control/U_eDocViagemCancelamento.h"
#include "module/edoc_server/U_eDocServicos.h"
#include "module/edoc_control/U_ArquivoExpedicao.h"
#include "module/edoc_control/U_EmailTransportadora.h"
#include "module/edoc_control/U_PassosRomaneio.h"

#include "module/bank_slips/emissao/U_EdocImpressaoBoleto.h"
#include "module/edoc_server/U_eDoc_p.h"
#include "module/framework/U_Preview.h"
#include "module/framework/U_TAVRO.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/Dialogs.h"

#include <QRegularExpression>

#include <map>

namespace {


// Turns the NF-e selected in the form into bank slips, duplicatas, expedition e-mails and
// trip-monitoring calls, mostly by handing the work to helper units with exibirLog as their log
// callback. Selections reach the SQL as rows of TAVRO.CLAUSULA_IN under numeric keys, so a key has
// to be filled before a query on it is opened. For slips, key 7 takes the NF-e, the financial
// documents are read, and their outgoing notes go to key 9, or to key 8 for duplicatas. Guard
// objects empty those keys on leaving. The remittance kind picks the path before anything is
// printed.
template <class T>
std::function<std::unique_ptr<T>()>& FabricaPosLote() {
  // One factory for each T, built at the first call. A unit that registers itself during static
  // initialisation therefore finds it already constructed, whatever the order of the units.
  static std::function<std::unique_ptr<T>()> cria;
  return cria;
}

using edocpassos::Consulta;
using edocpassos::Texto;

// Duplicata routines by trimmed, upper-case layout name. The map is a local static for the same
// reason as the factory above.
std::map<QString, TLayoutDuplicataEdoc>& LayoutsDuplicataEdoc() {
  static std::map<QString, TLayoutDuplicataEdoc> rotinas;
  return rotinas;
}

}  // namespace

// The name is normalised just as btnDocumentosClick normalises the setting, so " modelo1 "
// registered here is found as "MODELO1". Registering a name again replaces its routine, and an
// empty routine removes the entry.
void RegistrarLayoutDuplicataEdoc(const QString& nome, TLayoutDuplicataEdoc rotina) {
  if (rotina) LayoutsDuplicataEdoc()[nome.trimmed().toUpper()] = std::move(rotina);
  else LayoutsDuplicataEdoc().erase(nome.trimmed().toUpper());
}

namespace {


// The remittance kind of the default account of the first open slip title (charging "CO") of
// the selected NF-e: "PG" when the account is bound to the slip-registration service.
const QString kTipoRemessa = QStringLiteral(
    "SELECT NVL(DECODE(CC.ID_CONTA_PLUGBOLETO, NULL, CC.TIPO_REMESSA, 'PG'), 'SM')\n"
    "  FROM (SELECT B.SEQ_CONTA_CORRENTE_DEFAULT\n"
    "          FROM TAVRO_FIN.TITULO_RECEBER T, TAVRO_FIN.RELACIONAMENTO_TITULO_RECEBER R, TAVRO_MAT.NOTA_SAIDA NS,\n"
    "               TAVRO_FIN.BANCO B, TAVRO_FIN.ESPECIE_COBRANCA E\n"
    "         WHERE NS.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM TAVRO.CLAUSULA_IN C WHERE C.CHAVE = 1)\n"
    "           AND R.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA\n"
    "           AND T.SEQUENCIAL_TITULO_RECEBER = R.SEQUENCIAL_TITULO_RECEBER\n"
    "           AND T.DATA_BAIXA IS NULL\n"
    "           AND E.ID_ESPECIE_COBRANCA = T.ID_ESPECIE_COBRANCA\n"
    "           AND E.TIPO = 'CO'\n"
    "           AND B.CODIGO_BANCO = T.CODIGO_BANCO\n"
    "         ORDER BY NS.NOTA_SAIDA, T.SEQUENCIAL_TITULO_RECEBER) D, TAVRO_FIN.CONTA_CORRENTE CC\n"
    " WHERE CC.SEQUENCIAL_CONTA_CORRENTE = D.SEQ_CONTA_CORRENTE_DEFAULT\n"
    "   AND ROWNUM = 1");

}  // namespace

namespace {
using edocpassos::RegistroDeBoletos;
// The layout-file sender's unit registers it when the module loads.
const bool kArquivoExpedicaoRequerido = ganchos::Requerer(QStringLiteral("IArquivoLayoutExpedicao"),
                                                          [] { return bool(FabricaPosLote<IArquivoLayoutExpedicao>()); });
}  // namespace

// Hands back the factory that was in place, so a caller can put it back later. An empty argument
// unregisters the sender, and enviarArquivoExpedicaoEmail then only logs.
TCriaArquivoLayoutExpedicao RegistrarArquivoLayoutExpedicao(TCriaArquivoLayoutExpedicao cria) {
  return std::exchange(FabricaPosLote<IArquivoLayoutExpedicao>(), std::move(cria));
}

// ------------------------------------------------------------------------------- bank slips

QString TF_eDoc::obterTipoRemessa() {
  // The query takes its NF-e from key 1, not key 7, so key 1 must hold the selection before the
  // call. Its NVL covers an account row without a kind; when there is no row at all the null test
  // below gives the same "SM".
  const Variant tipo = edocbd::Valor(kTipoRemessa, {});
  return VarIsNull(tipo) ? QStringLiteral("SM") : tipo.AsString();
}

// Only the value 1 turns slips on returns on; a null parameter counts as 0. It needs no form
// instance, which lets ListarNotasBoletos call it.
bool TF_eDoc::devolucaoEntradaBoleto(double codigo_empresa) {
  return edocbd::Valor(QStringLiteral("SELECT NVL(P.DEVOLUCAO_ENTRADA_BOLETO, 0) FROM TAVRO_MAT.PARAMETRO_MATERIAIS P\n"
                                      " WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA"),
                       {{"CODIGO_EMPRESA", Variant(codigo_empresa)}})
             .AsInteger() == 1;
}

void TF_eDoc::gerenciarBoletosNFe(TQuery& query) {
  try {
    // Reopened so that the situation and the slip line are read as the database has them now, not
    // as they were when the query was last opened.
    query.Close();
    query.Open();
    const QString tipo = obterTipoRemessa();
    if (tipo == QLatin1String("SM")) {
      query.First();
      // The first row decides for the whole selection: a blank LINHA_DIGITAVEL there gives
      // opEnviar, a filled one opReenviar, whatever the later rows hold.
      gerarBoletosNFe(query, Texto(query, "LINHA_DIGITAVEL").trimmed().isEmpty() ? opEnviar : opReenviar);
    } else if (RegistroDeBoletos(tipo)) {
      incluirBoletosPlugBoleto();
    }
  } catch (const EAbort&) {
    // Has to come before the general handler: EAbort is itself an Exception and would otherwise be
    // logged as an error instead of reaching the caller as a silent cancel.
    throw;
  } catch (const Exception& e) {
    // Any other platform exception ends as a red log line, so a slip failure does not break off
    // the caller's remaining steps.
    exibirLog(e.Message(), clRed);
  }
}

namespace {

// Key 7: the NF-e of the query (with `situacao` A only when asked), returns only where the
// company gives slips on returns.
void ListarNotasBoletos(TQuery& query, bool somenteAutorizadas) {
  // Emptied first, or notes of an earlier selection would be listed with these. The loop then
  // walks the whole query and leaves it at its end, which matters to callers that go on reading
  // it.
  LimpaClausulaIn(7);
  for (query.First(); !query.Eof(); query.Next()) {
    if (somenteAutorizadas && !Texto(query, "SITUACAO").startsWith(u'A')) continue;
    // The company parameter is looked up only for rows of origin "DE"; the short-circuit spares
    // the other rows a database query.
    if (Texto(query, "ORIGEM") == QLatin1String("DE") &&
        !TF_eDoc::devolucaoEntradaBoleto(query.FieldByName(QStringLiteral("CODIGO_EMPRESA"))->AsFloat()))
      continue;
    InsereClausulaIn(7, Variant(query.FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsInteger()));
  }
}


}  // namespace

// Lists the authorised NF-e, keeps the financial documents that are not duplicatas and passes the
// operation to the slip generator. Progress and failures go to the log; only an abort leaves as an
// exception.
void TF_eDoc::gerarBoletosNFe(TQuery& query, int operacao) {
  // Declared outside the try, so its destructor empties both keys on the early return, after a
  // logged error and on a rethrown abort alike.
  struct Limpa {
    ~Limpa() {
      LimpaClausulaIn(7);
      LimpaClausulaIn(9);
    }
  } limpa;
  try {
    ListarNotasBoletos(query, true);
    const std::unique_ptr<TQuery> financeiros = Consulta(edocpassos::SqlDocumentosFinanceiros());
    financeiros->Open();
    LimpaClausulaIn(9);
    bool existeNota = false;
    for (financeiros->First(); !financeiros->Eof(); financeiros->Next()) {
      // Duplicatas get no slip. With rows N, S, N only the first and third notes enter key 9; with
      // S alone existeNota stays false and nothing is generated.
      if (Texto(*financeiros, "DUPLICATA") == QLatin1String("S")) continue;
      InsereClausulaIn(9, Variant(financeiros->FieldByName(QStringLiteral("SEQUENCIAL_NOTA_SAIDA"))->AsInteger()));
      existeNota = true;
    }
    // The kind is tested here too, so a direct call for an account of another kind generates
    // nothing.
    if (obterTipoRemessa() != QLatin1String("SM") || !existeNota) return;
    // The loop ended past the last row; the company given to Configurar below is that of the first
    // document.
    financeiros->First();
    const std::unique_ptr<IGeracaoBoletos> boletos = NovaGeracaoBoletos();
    int devolucao = 0;
    // ListarNotasBoletos walked the query to its end, so the row tested is the last NF-e. For an
    // accepted return the caller's operation is overridden: even opEnviar becomes opVisualizar.
    if (!query.IsEmpty() && Texto(query, "ORIGEM") == QLatin1String("DE") &&
        devolucaoEntradaBoleto(query.FieldByName(QStringLiteral("CODIGO_EMPRESA"))->AsFloat())) {
      devolucao = 1;
      operacao = opVisualizar;
    }
    boletos->Configurar(financeiros->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->AsFloat(), 1, devolucao);
    exibirLog(QString(), clBlack);
    if (verificarHomologacaoBoletos()) {
      exibirLog(QStringLiteral("Iniciando geração e envio dos Boletos..."), clBlack);
      // The generator reports a refusal through its result and not only by exception, hence the
      // separate failure line.
      if (boletos->GerenciarGeracaoBoleto(operacao, true, false, false))
        exibirLog(QStringLiteral("Geração dos Boletos Concluída..."), clGreen);
      else
        exibirLog(QStringLiteral("Falha no Envio dos Boletos!"), clRed);
    }
  } catch (const EAbort&) {
    throw;
  } catch (const Exception& e) {
    exibirLog(e.Message(), clRed);
  }
}

// The generator is a temporary destroyed when the statement ends, so nothing of it may be needed
// after the call. No CLAUSULA_IN key is filled for this path.
void TF_eDoc::abrirBoletoRegistrado(double sequencial_titulo_receber) {
  NovaGeracaoBoletos()->ImprimeBoletoGerado(sequencial_titulo_receber, true);
}

bool TF_eDoc::verificarHomologacaoBoletos() { return edocpassos::VerificarHomologacaoBoletos(false); }

// Counts the unsettled titles of the notes in key 9, which must be filled beforehand. Three titles
// with one unsettled give 1, hence false; an empty key also gives 0, hence true, so callers should
// first know that there are notes.
bool TF_eDoc::semTitulosEmAberto() {
  return edocbd::Valor(QStringLiteral("SELECT COUNT(*) FROM TAVRO_FIN.TITULO_RECEBER T, TAVRO_FIN.RELACIONAMENTO_TITULO_RECEBER R\n"
                                      " WHERE R.SEQUENCIAL_NOTA_SAIDA IN (SELECT C.NUMERO FROM TAVRO.CLAUSULA_IN C WHERE C.CHAVE = 9)\n"
                                      "   AND T.SEQUENCIAL_TITULO_RECEBER = R.SEQUENCIAL_TITULO_RECEBER\n"
                                      "   AND T.DATA_BAIXA IS NULL"),
                       {})
             .AsInteger() == 0;
}

// True as soon as one item qualifies. The inner joins drop items without an entry account, a lot
// or a material type found in TIPO_ITEM_EFD. An item with three lots counts three times, which is
// harmless because only zero or more is asked.
bool TF_eDoc::romaneioPossuiTipoItemEFD(int sequencial_romaneio) {
  return edocbd::Valor(QStringLiteral("SELECT COUNT(*)\n"
                                      "  FROM TAVRO_VEN.PEDIDO P, TAVRO_VEN.ITEM_PEDIDO I, TAVRO_VEN.ITEM_PEDIDO_LOTE L,\n"
                                      "       TAVRO_VEN.CONTA_CORRENTE_PRODUTO CC, TAVRO_VEN.PRODUTO PR, TAVRO_MAT.MATERIAL M,\n"
                                      "       TAVRO_FIS.TIPO_ITEM_EFD T\n"
                                      " WHERE P.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO\n"
                                      "   AND I.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO\n"
                                      "   AND I.SEQ_CONTA_CORRENTE_ENTRADA IS NOT NULL\n"
                                      "   AND L.SEQUENCIAL_ITEM_PEDIDO = I.SEQUENCIAL_ITEM_PEDIDO\n"
                                      "   AND CC.SEQ_CONTA_CORRENTE = I.SEQ_CONTA_CORRENTE_ENTRADA\n"
                                      "   AND PR.SEQUENCIAL_PRODUTO = CC.SEQUENCIAL_PRODUTO\n"
                                      "   AND M.CODIGO_MATERIAL = PR.CODIGO_MATERIAL\n"
                                      "   AND T.CODIGO = M.TIPO_ITEM_EFD"),
                       {{"SEQUENCIAL_ROMANEIO", Variant(sequencial_romaneio)}})
             .AsInteger() > 0;
}

void TF_eDoc::btnDocumentosClick(TObject*) {
  TQuery& selecao = *selecionarNFe();
  const QString tipo = obterTipoRemessa();
  // The registration kinds, and the unsupported ones below, leave before the buttons are locked,
  // so they have nothing to unlock.
  if (RegistroDeBoletos(tipo)) {
    incluirBoletosPlugBoleto();
    return;
  }
  if (tipo != QLatin1String("SM")) return;
  // A company of country 5860 locks the print panel's buttons instead of the action ones.
  const Variant pais = ValorConfiguracao(QStringLiteral("CODIGO_PAIS_EMPRESA"));
  const bool painel = !VarIsNull(pais) && pais.AsInteger() == 5860;
  if (painel) habilitaControlesImpressao(false, false);
  else habilitaBotoes(false, false);
  // Restores on every way out, exceptions included. It keeps its own copy of painel so that the
  // same group of buttons that was locked is unlocked.
  struct Fim {
    TF_eDoc* f;
    bool painel;
    ~Fim() {
      LimpaClausulaIn(7);
      LimpaClausulaIn(8);
      LimpaClausulaIn(9);
      if (painel) f->habilitaControlesImpressao(true, false);
      else f->habilitaBotoes(true, false);
    }
  } fim{this, painel};
  if (abaCTeAtiva() || abaMDFeAtiva()) {
    // Key 16 is not among those the guard empties, so leftovers are cleared here. An error while
    // listing is swallowed, and the two calls below run with the rows inserted so far.
    LimpaClausulaIn(16);
    try {
      TQuery& ctes = *selecionarCTe();
      for (ctes.First(); !ctes.Eof(); ctes.Next())
        InsereClausulaIn(16, Variant(ctes.FieldByName(QStringLiteral("ID_CTE"))->AsInteger()));
    } catch (const EAbort&) {
    } catch (const std::exception&) {
    }
    imprimirDocumentosCTe();
    geraNotaEntradaCartaFrete();
    return;
  }
  // Unlike gerarBoletosNFe, this lists the notes whatever their situation; the authorisation check
  // comes further down.
  ListarNotasBoletos(selecao, false);
  const std::unique_ptr<TQuery> financeiros = Consulta(edocpassos::SqlDocumentosFinanceiros());
  financeiros->Open();
  // Set before any layout routine runs, since a routine receives nothing but this form.
  sql_impressao_duplicata = edocpassos::SqlDuplicataDoRamo(*financeiros);
  LimpaClausulaIn(8);
  LimpaClausulaIn(9);
  bool duplicatas = false, boletosAVer = false;
  for (financeiros->First(); !financeiros->Eof(); financeiros->Next()) {
    const bool duplicata = Texto(*financeiros, "DUPLICATA") == QLatin1String("S");
    // Splits the notes by kind: "S" goes to key 8, anything else to key 9. The two flags remember
    // which of the keys received something.
    InsereClausulaIn(duplicata ? 8 : 9, Variant(financeiros->FieldByName(QStringLiteral("SEQUENCIAL_NOTA_SAIDA"))->AsInteger()));
    (duplicata ? duplicatas : boletosAVer) = true;
  }
  const std::unique_ptr<IGeracaoBoletos> boletos = NovaGeracaoBoletos();
  // The company comes from the first row and the return test from the last. With no rows the
  // company is 0 and devolucao false, and no field is read.
  financeiros->First();
  const double empresa = financeiros->IsEmpty() ? 0 : financeiros->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->AsFloat();
  financeiros->Last();
  const bool devolucao = !financeiros->IsEmpty() && Texto(*financeiros, "ORIGEM") == QLatin1String("DE") &&
                         devolucaoEntradaBoleto(empresa);
  boletos->Configurar(empresa, 0, devolucao ? 1 : 0);
  if (duplicatas) {
    // An empty setting prints no duplicata and the flow goes on to the slips.
    const QString layout = VarToStr(ValorConfiguracao(QStringLiteral("imprime_duplicata"))).trimmed().toUpper();
    if (layout == QLatin1String("PADRAO")) {
      boletos->VisualizarDuplicatas();
    } else if (!layout.isEmpty() && edocpassos::LayoutsDuplicataAceitos().contains(layout)) {
      // The installation's layout; without its routine the flow goes on after the box.
      const auto rotina = LayoutsDuplicataEdoc().find(layout);
      // Being an accepted name and having a registered routine are separate conditions, so the
      // lookup can still fail here.
      if (rotina == LayoutsDuplicataEdoc().end() || !rotina->second)
        MessageDlg(QStringLiteral("Não foi possível executar a impressão da(s) duplicata(s)!"), mtError, mbOK);
      else
        rotina->second(*this);
    } else if (!layout.isEmpty()) {
      MessageDlg(QStringLiteral("Layout de Duplicata (") + layout +
                     QStringLiteral(") não homologado para o eDoc! Verifique os parametros de configuração do sistema."),
                 mtWarning, mbOK);
      // An unknown layout ends the whole click: the slips and vouchers below are not shown either.
      return;
    }
  }
  verificaSelecaoAutorizada(*selecionarNFe());
  if (boletosAVer) {
    // Safe to ask only now, with key 9 filled and boletosAVer true, so a zero count means settled
    // or absent titles and not an empty list.
    if (semTitulosEmAberto())
      MessageDlg(QStringLiteral("Os Títulos a Receber estão baixados! Para reimprimir os boletos precisa ser feito direto no "
                                "programa de Títulos a Receber."),
                 mtWarning, mbOK);
    else if (verificarHomologacaoBoletos())
      boletos->GerenciarGeracaoBoleto(opVisualizar, true, false, false);
  }
  // The check above leaves the selection on its last NF-e: its customer's unused vouchers.
  TQuery& ultima = *Q_NFeSelecionada();
  ultima.Last();
  if (!ultima.IsEmpty()) previewVoucher(ultima.FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsFloat());
  // The overdue stubs and the pallet voucher never stop the flow.
  try {
    previewCanhotosPendentes();
  } catch (const std::exception&) {
  }
  // In a try of its own, so a failure in the stubs above does not keep the pallet voucher from
  // being shown.
  try {
    ultima.Last();
    if (!ultima.IsEmpty()) previewValePallet(ultima.FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsFloat());
  } catch (const std::exception&) {
  }
}

// ------------------------------------------------------------------------------- expedition file

void TF_eDoc::enviarArquivoExpedicaoEmail(TQuery& query) {
  // Created at the first note that needs it and shared by the rest of the call. The callback
  // captures it by reference, so it must not be kept beyond this method.
  std::unique_ptr<IArquivoLayoutExpedicao> remetente;
  edocexpedicao::EnviarArquivosExpedicao(
      query, [this](const QString& t, TColor c) { exibirLog(t, c); }, FcontrolaExibicaoMSGExpedicao,
      [&](TDataSet& campos, TQuery& nota, double layout) {
        if (!remetente && FabricaPosLote<IArquivoLayoutExpedicao>()) remetente = FabricaPosLote<IArquivoLayoutExpedicao>()();
        if (!remetente) {
          // Without a registered sender each file is reported and skipped; no exception stops the
          // remaining notes.
          exibirLog(QStringLiteral("Arquivo da expedição por e-mail: ") + ganchos::Ausente(QStringLiteral("IArquivoLayoutExpedicao")), clRed);
          return;
        }
        remetente->enviarArquivoLayoutExpedicao(*this, campos, Texto(nota, "NUMERO_DOCUMENTO"),
                                                nota.FieldByName(QStringLiteral("CODIGO_EMPRESA"))->AsFloat(),
                                                Texto(nota, "NOME_DEST"), layout,
                                                nota.FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsFloat(),
                                                nota.FieldByName(QStringLiteral("ID_ENTIDADE_DEST"))->AsFloat());
      },
      [this] { return vExisteAutoTexto; });
}

// ------------------------------------------------------------------------------- trip monitoring

namespace {

// Gives 0 when there is no document query, or it is closed or empty. The tests must stay in this
// order, since each one relies on the one before.
int EmpresaAtual(const TF_eDoc& f) {
  const TQuery* doc = f.documentoAtual();
  return doc && doc->Active() && !doc->IsEmpty() ? doc->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->AsInteger() : 0;
}

}  // namespace

void TF_eDoc::enviarMonitoramentoViagem() {
  edocpassos::EnviarIntegracaoMonitoramento(this, EmpresaAtual(*this), false,
                                            [this](const QString& t, TColor c) { exibirLog(t, c); });
}

void TF_eDoc::enviarViagensMonitoramento() {
  edocpassos::EnviarViagensMonitoramento(EmpresaAtual(*this), false, [this](const QString& t, TColor c) { exibirLog(t, c); });
}

void TF_eDoc::cancelarViagensMonitoramento() {
  CancelarViagensMonitoramentoSelecao(EmpresaAtual(*this), [this](const QString& t, TColor c) { exibirLog(t, c); });
}

void TF_eDoc::enviarRomaneiosSafeTrace() {
  // Passes a fixed 0 where the trip methods pass EmpresaAtual, so the document open in the form
  // has no bearing here.
  edocpassos::EnviarRomaneiosSafeTrace(0, [this](const QString& t, TColor c) { exibirLog(t, c); });
}

// ------------------------------------------------------------------------------- carrier e-mail

void TF_eDoc::EnviarEmailTransportadora(TQuery& query) {
  edocnotif::EnviarEmailTransportadora(query, [this](const QString& t, TColor c) { exibirLog(t, c); });
}
