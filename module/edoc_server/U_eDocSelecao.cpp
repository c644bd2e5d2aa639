// The checks that refuse an operation on an unsuitable selection, the loops over the
// selection, the romaneio grid's formats and the billing-date control of the romaneios.
#include "module/edoc_server/U_eDoc.h"
#include "module/edoc_control/U_FaturamentoEdoc.h"

#include <memory>
#include <set>

#include "module/edoc_control/U_ClienteEdoc.h"
#include "module/edoc_control/U_eDocObservacao.h"
#include "module/edoc_server/U_eDoc_p.h"
#include "module/framework/U_TAVRO.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/Dialogs.h"

#include <functional>

namespace {

const QString kSelecioneNota = QStringLiteral("Atenção! Selecione uma nota para prosseguir! ");

// A missing column reads as an empty text instead of raising, so one check can serve queries with
// different columns. A comparison with a fixed value is then simply false.
QString TextoSelecao(const TDataSet& q, const char* campo) {
  const TField* f = q.FindField(QString::fromLatin1(campo));
  return f ? f->AsString() : QString();
}

// Abort raises EAbort, so this call does not return. The checks below refuse an operation that
// way: a caller that gets control back may go on, and needs no result to test.
void AvisoSelecao(const QString& texto) {
  MessageDlg(texto, mtWarning, mbOK);
  Abort();
}

// The common shape: from the current row to the end, the numbers of the refused rows joined
// by ","; a row that `conta` rejects is neither refused nor counted.
void RecusarSelecao(TQuery& q, const std::function<bool(const TDataSet&)>& recusa, const QString& antes, const QString& depois,
             const QString& vazia = kSelecioneNota, const std::function<bool(const TDataSet&)>& conta = {}) {
  // Rows 101 in D, 102 in A and 103 in D, checked for A or C, give linhas = 3 and the list
  // "101,103". The query is left at its end, so a caller that needs a row must position it again.
  int linhas = 0;
  QStringList numeros;
  for (; !q.Eof(); q.Next()) {
    // `conta` runs before `recusa` and once for each row, which lets callers use it to gather
    // facts about the rows as well as to skip them.
    if (conta && !conta(q)) continue;
    ++linhas;
    if (recusa(q)) numeros << TextoSelecao(q, "NUMERO_DOCUMENTO");
  }
  // Refused numbers are reported before the empty case. When `conta` rejects each row, linhas
  // stays 0 and the user gets the text for an empty selection.
  if (!numeros.isEmpty()) AvisoSelecao(antes + numeros.join(u',') + depois);
  if (linhas == 0) AvisoSelecao(vazia);
}

// Just the first character counts, so a longer status beginning with A or C passes too; an empty
// one does not.
bool AouC(const TDataSet& q) {
  const QString s = TextoSelecao(q, "SITUACAO").left(1);
  return s == QLatin1String("A") || s == QLatin1String("C");
}

}  // namespace

// Gives nullptr on pages other than these two, so a caller has to test the result before using the
// grid.
TDBGrid* TF_eDoc::gridAtiva() const {
  if (edocbd::PaginaMostrada(TabSheetOrdemCompra)) return DBTVOrdemCompra;
  if (edocbd::PaginaMostrada(TabSheetRomaneio)) return DBTVRomaneio;
  return nullptr;
}

void TF_eDoc::verificaSelecaoExportaXml(TQuery& query) {
  RecusarSelecao(query, [](const TDataSet& q) { return !AouC(q); }, QStringLiteral("A(s) nota(s) "),
          QStringLiteral(" selecionada(s) não podem ser exportadas! Somente é permitido exportar XML de notas fiscais "
                         "Autorizadas ou Canceladas! "));
}

void TF_eDoc::verificaSelecaoReenviarEmail(TQuery& query) {
  RecusarSelecao(query, [](const TDataSet& q) { return !AouC(q); }, QStringLiteral("Para a(s) nota(s) "),
          QStringLiteral(" selecionada(s) não é permitido envio de email! Somente é permitido enviar e-mail de notas "
                         "fiscais Autorizadas ou Canceladas! "));
}

void TF_eDoc::verificaSelecaoAutorizada(TQuery& query) {
  RecusarSelecao(
      query,
      [](const TDataSet& q) {
        const QString s = TextoSelecao(q, "SITUACAO");
        // A status D or P passes when the emission form is anything but "1": D with "3" may be
        // printed, D with "1" is refused. An empty or missing FORMA_EMISSAO also counts as
        // different from "1".
        const bool contingencia = (s == QLatin1String("D") || s == QLatin1String("P")) && TextoSelecao(q, "FORMA_EMISSAO") != QLatin1String("1");
        return s != QLatin1String("A") && !contingencia;
      },
      QStringLiteral("Não é permitido a impressão dos Documentos da(s) nota(s) "),
      QStringLiteral(" pois somente é permitido a impressão de Documentos de notas fiscais Autorizadas ou Emitidas em "
                     "Contingência! "));
}

// Besides refusing, it leaves a result in vNotaSaidaCancelamento: "0" at the start, "1" once a
// counted row has TIPO_DOCUMENTO "1". The checks run in sequence, and the first one that fails
// ends the call through AvisoSelecao.
void TF_eDoc::verificaSelecaoCancelamento(TQuery& query) {
  vNotaSaidaCancelamento = QStringLiteral("0");
  int scan = 0;
  RecusarSelecao(
      query, [](const TDataSet& q) { return TextoSelecao(q, "SITUACAO") != QLatin1String("A"); },
      QStringLiteral("Não é permitido o cancelamento da(s) nota(s) "),
      QStringLiteral(" pois somente é permitido o cancelamento de notas fiscais Autorizadas! "), kSelecioneNota,
      [this, &scan](const TDataSet& q) {
        // A note with a return occurrence gets its own message and is left out of the count. If it
        // was the sole row, the text asking for a note to be selected follows.
        if (VerificaBO(q.FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsInteger())) {
          MessageDlg(QStringLiteral("Nota fiscal [") + FormatFloat(QStringLiteral("00000000"), q.FieldByName(QStringLiteral("NUMERO_DOCUMENTO"))->AsFloat()) +
                         QStringLiteral("] \rcontem Ocorrencia de Devolução não podendo ser cancelada!"),
                     mtInformation, mbOK);
          return false;
        }
        if (TextoSelecao(q, "TIPO_DOCUMENTO") == QLatin1String("1")) vNotaSaidaCancelamento = QStringLiteral("1");
        // Counted here because the walk happens once and the query is at its end afterwards; the
        // test on the mode box below works from this count.
        if (TextoSelecao(q, "FORMA_EMISSAO") == QLatin1String("3")) ++scan;
        return true;
      });
  // The mode box never gives SCAN: an NF-e sent in SCAN cannot be cancelled from here.
  if (scan > 0 && obterFormaEmissao().codigo != 3)
    AvisoSelecao(QStringLiteral("Atenção! Para prosseguir altere o modo de emissão para SCAN, pois existe NFe selecionada "
                         "transmitida em Contigência SCAN "));
  // This flag and the next are just read here, so they must already hold the values for the
  // current selection when the method is called.
  if (V_ValidaSigSifApuracaoFechamentoAbate)
    AvisoSelecao(QStringLiteral("Atenção! Operação não permitida, Data de Abate está fechada na Apuração do Mapa de Abate SIGSIF. "
                         "Caso seja necessário reabra a apuração.!"));
  if (V_ExistGuiaRecolhimento)
    AvisoSelecao(QStringLiteral("Atenção! Operação não permitida, Nota(s) de Entrada de Acerto selecionada(s) possui(em) Guia(s) "
                         "de Recolhimento de ICMS vinculada(s). Deverá excluir todas as Guia Recolhimento ICMS Antes de "
                         "prosseguir com o cancelamento."));
}

// Same sequence as for the NF-e but without the return occurrences and the two closing flags.
// vNotaSaidaCancelamento is set back to "0" and stays there, so no value from an earlier NF-e
// cancellation remains.
void TF_eDoc::verificaSelecaoCancelamentoCTe(TQuery& query) {
  vNotaSaidaCancelamento = QStringLiteral("0");
  int scan = 0;
  RecusarSelecao(
      query, [](const TDataSet& q) { return TextoSelecao(q, "SITUACAO") != QLatin1String("A"); },
      QStringLiteral("Não é permitido o cancelamento da(s) CTe(s) "),
      QStringLiteral(" pois somente é permitido o cancelamento de CTe Autorizadas! "),
      QStringLiteral("Atenção! Selecione uma CTe para prosseguir! "), [&scan](const TDataSet& q) {
        // The lambda accepts each row; it is passed for this count.
        if (TextoSelecao(q, "FORMA_EMISSAO") == QLatin1String("3")) ++scan;
        return true;
      });
  if (scan > 0 && obterFormaEmissao().codigo != 3)
    AvisoSelecao(QStringLiteral("Atenção! Para prosseguir altere o modo de emissão para SCAN, pois existe CTe selecionada "
                         "transmitida em Contigência SCAN "));
}

void TF_eDoc::verificaSelecaoObservacoes(TQuery& query) {
  // Unlike RecusarSelecao, this check starts from the first row whatever row the query was on.
  query.First();
  if (query.IsEmpty()) AvisoSelecao(QStringLiteral("Selecione uma nota para prosseguir!"));
  bool foraDigitacao = false, cancelada = false;
  for (; !query.Eof(); query.Next()) {
    const QString s = TextoSelecao(query, "SITUACAO");
    foraDigitacao = foraDigitacao || s != QLatin1String("D");
    cancelada = cancelada || s == QLatin1String("C");
  }
  // The verdict needs the whole selection, hence the two flags. D with A is refused, D with D
  // passes, and a C anywhere lifts the refusal: D, A and C pass.
  if (foraDigitacao && !cancelada) AvisoSelecao(QStringLiteral("Somente é permitido alterar observações de notas fiscais em digitaçao!"));
}

// The selection is checked before anything is opened, and a refusal leaves through EAbort. The
// editor then gets the id of the first selected note, with Null for the CT-e and MDF-e ids.
void TF_eDoc::observacoes() {
  TQuery& selecao = *selecionarNFe();
  verificaSelecaoObservacoes(selecao);
  const QString situacao = TextoSelecao(selecao, "SITUACAO");
  selecao.First();
  editarObservacoes(situacao, selecao.FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->Value(), Null(), Null());
}

void TF_eDoc::editarObservacoes(const QString& situacao, const Variant& id_nota_fiscal, const Variant& id_cte,
                                const Variant& id_mdfe) {
  // Closed before the parameters change, so that the Open reads the observations of the document
  // given now. The three ids are bound on each call, which keeps an id from an earlier call from
  // staying in force.
  Q_Observacoes->Close();
  Q_Observacoes->ParamByName(QStringLiteral("ID_NOTA_FISCAL")).SetValue(id_nota_fiscal);
  Q_Observacoes->ParamByName(QStringLiteral("ID_CTE")).SetValue(id_cte);
  Q_Observacoes->ParamByName(QStringLiteral("ID_MDFE")).SetValue(id_mdfe);
  Q_Observacoes->Open();
  // The unique_ptr destroys the editor when the method ends, which is after ShowModal returns.
  // Q_Observacoes is left open.
  auto editor = std::make_unique<TF_eDocObservacao>(this);
  editor->prc_set_situacaoDocumento(situacao);
  // TIPO is read from the row the query is on after opening; with the column absent an empty text
  // is passed.
  editor->prc_set_tipoObservacao(TextoSelecao(*Q_Observacoes, "TIPO"));
  editor->prc_set_database(&Q_Observacoes->Database());
  editor->prc_set_dsObservacoes(DS_Observacoes);
  editor->prc_set_telaEdoc(this);
  editor->ShowModal();
}

// One check serves the three document kinds, and the active tab chooses just the wording. It stops
// at the first unsuitable row instead of collecting numbers, and on success leaves the query at
// its end.
void TF_eDoc::verificaSelecaoFaturamento(TQuery& query) {
  const bool mdfe = abaMDFeAtiva(), cte = abaCTeAtiva();
  query.First();
  if (query.IsEmpty())
    AvisoSelecao(mdfe ? QStringLiteral("Selecione um MDFe para processeguir!")
               : cte ? QStringLiteral("Selecione um CTe para prosseguir!") : QStringLiteral("Selecione uma nota para prosseguir!"));
  for (; !query.Eof(); query.Next()) {
    bool faturado = false;
    try {
      const Variant pedido = BuscaValorCampo(QStringLiteral("TAVRO_MAT.NOTA_SAIDA"), QStringLiteral("SEQUENCIAL_PEDIDO_FATURADO"),
                                             QStringLiteral("ID_NOTA_FISCAL"), QString(), query.FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->Value());
      // Null is tested first, so AsFloat is applied to a real value. A number of 0 counts as no
      // link, just as Null does.
      faturado = !VarIsNull(pedido) && pedido.AsFloat() > 0;
    } catch (const EAbort&) {
      throw;
    } catch (const Exception&) {
      faturado = false;  // a failed look-up counts as not linked
    }
    // Each of the three conditions alone frees the row from the status rule. A note in status A
    // with linked order 512 passes; the same note without a link, not imported and not a
    // redelivery, is refused.
    const bool isento = faturado || TextoSelecao(query, "CTE_IMPORTADO_TERCEIRO") == QLatin1String("1") ||
                        TextoSelecao(query, "REENTREGA") == QLatin1String("Sim");
    if (!isento && TextoSelecao(query, "SITUACAO") != QLatin1String("D"))
      AvisoSelecao(mdfe ? QStringLiteral("Somente é permitido Desfazer o faturamento de MDFe´s em digitaçao!")
                 : cte ? QStringLiteral("Somente é permitido Desfazer o faturamento de CTe´s em digitaçao!")
                       : QStringLiteral("Somente é permitido Desfazer o faturamento de notas fiscais em digitaçao!"));
  }
}

void TF_eDoc::Q_RomaneioAfterOpen(TDataSet* DataSet) {
  // Set after opening and through FindField, so a query without the column is accepted. With comma
  // grouping, 1234.5 shows as 1,234.50 here and as 1,234.500 in the weight.
  if (TField* v = DataSet->FindField(QStringLiteral("VALOR_TOTAL"))) v->SetDisplayFormat(QStringLiteral("#,0.00"));
  if (TField* p = DataSet->FindField(QStringLiteral("PESO_BRUTO"))) p->SetDisplayFormat(QStringLiteral("#,0.000"));
  DataSet->First();
  // 0 stands for no romaneio selected. The First above makes this the number of the first row.
  v_sequencial_romaneio_selecionado =
      DataSet->IsEmpty() ? 0 : DataSet->FieldByName(QStringLiteral("SEQUENCIAL_ROMANEIO"))->AsInteger();
}

// An empty result covers failures of the request or of the reading: they are swallowed here, so
// the caller has to treat empty as no document obtained.
QString TF_eDoc::obterXmlCancelamentoDestinatario(const QString& chave) {
  try {
    const QString r = cliente_->Get(edoc::kPrefixo +
                                    QStringLiteral("nfe/consulta?limite=1&Campos=xmlcancdestinatario&Visao=TspdNFe&Filtro=chave=") +
                                    chave);
    edoc::validaException(r, cliente_->delimitador());
    // The first nine characters are dropped, and the rest is kept up to and including the closing
    // tag. The tag has 14 characters, so found at position 100 it gives 114; without it the whole
    // remainder is returned.
    const QString resto = r.mid(9);
    const QString fim = QStringLiteral("</procCancNFe>");
    const qsizetype p = resto.indexOf(fim);
    return p < 0 ? resto : resto.left(p + fim.size());
  } catch (const EAbort&) {
    throw;
  } catch (const Exception&) {
    return {};
  }
}

// True when an outgoing invoice of this NF-e belongs to an order that has an item in a return
// occurrence. The link goes through the order, not through the NF-e itself.
bool TF_eDoc::VerificaBO(int AID_NFe) {
  return edocbd::Valor(QStringLiteral("SELECT COUNT(*) FROM TAVRO_MAT.NOTA_SAIDA NS\n"
                                      " WHERE NS.ID_NOTA_FISCAL = :ID_NOTA_FISCAL\n"
                                      "   AND EXISTS (SELECT 1 FROM TAVRO_VEN.BOLETIM_OCORRENCIA_DEV_ITEM I\n"
                                      "                WHERE I.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO)"),
                       {{"ID_NOTA_FISCAL", Variant(AID_NFe)}})
             .AsInteger() > 0;
}

void TF_eDoc::verificarDataFaturamentoRomaneio() {
  // Nothing is checked unless the parameter is exactly 1 and the romaneio query is open. The walk
  // covers rows with emission form 1 and leaves Q_Romaneio at its end.
  if (vParametroDataFaturamento != 1 || !Q_Romaneio->Active()) return;
  for (Q_Romaneio->First(); !Q_Romaneio->Eof(); Q_Romaneio->Next())
    if (Q_Romaneio->FieldByName(QStringLiteral("FORMA_EMISSAO"))->AsInteger() == 1)
      validarDataFaturamento(vDataFaturamento, Q_Romaneio->FieldByName(QStringLiteral("DATA_SAIDA_ENTRADA"))->AsString(),
                             vCodigoEmpresa);
}

// ------------------------------------------------------------------------------- undo invoicing

int TF_eDoc::excluirControleIcmsStRetido(const QString& sequencialNotaSaida) {
  edocfat::ExcluirControleICMSSTRetido(sequencialNotaSaida.toDouble());
  return 0;
}

// Check, two confirmations, then one transaction for each ticked row. The refusals and the "no"
// answers come before the buttons are disabled, so those exits have nothing to restore.
void TF_eDoc::btnDesfazerClick(TObject*) {
  // The row the user is on, before the selection walks the grid.
  const int reentregas = TextoSelecao(*Q_Romaneio, "QTDE_REENTREGA").toInt();
  verificaSelecaoFaturamento(*selecionarNFe());
  if (MessageDlg(QStringLiteral("Deseja desfazer o faturamento da(s) nota(s) selecionada(s)?"), mtConfirmation, mbYesNo) !=
      mrYes)
    return;
  // Asks only when the romaneio has redeliveries and their number differs from the one selected: 3
  // against 2 asks, 3 against 3 or a count of 0 does not.
  if (reentregas > 0 && reentregas != V_QtdeReentradaSelecionado &&
      MessageDlg(QStringLiteral("Atenção! Este Romaneio possui pedidos de Reentrega que não foram selecionados. Deseja "
                                "continuar?"),
                 mtConfirmation, mbYesNo) != mrYes)
    return;
  // From here on each way out has to enable the buttons again, which is why both handlers below do
  // it before they rethrow.
  habilitaBotoes(false, false);
  TQuery& doc = *documentoAtual();
  TDatabase* db = TDatabase::Find(QStringLiteral("Data_Base"));
  // The retained ICMS-ST control of each row's own outgoing invoice (the first row's alone would
  // leave the other invoices' units used up).
  TQuery controle;
  controle.SetDatabaseName(QStringLiteral("Data_Base"));
  controle.SQL().SetText(QStringLiteral("SELECT C.ID_CONTROLE_ICMSST_RETIDO FROM TAVRO_VEN.CONTROLE_ICMSST_RETIDO C\n"
                                        " WHERE C.SEQUENCIAL_NOTA_SAIDA = :SEQUENCIAL_NOTA_SAIDA"));
  // Afterwards only the rows the user ticked are ticked again.
  std::set<int> processados;
  for (doc.First(); !doc.Eof(); doc.Next())
    if (TextoSelecao(doc, "SEL") == QLatin1String("1"))
      processados.insert(doc.FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsInteger());
  for (doc.First(); !doc.Eof(); doc.Next()) {
    if (TextoSelecao(doc, "SEL") != QLatin1String("1")) continue;
    try {
      // The transaction belongs to the row, so a failure undoes that row alone. With three ticked
      // and the second failing, the first stays committed, the second is rolled back and the third
      // is not reached.
      if (!db->InTransaction()) db->StartTransaction();
      enviarReclassificacaoWebhook(TextoSelecao(doc, "SEQUENCIAL_ROMANEIO"), QStringLiteral("D"));
      edocbd::Executa(QStringLiteral("BEGIN TAVRO_VEN.PKG_NOTA_SAIDA.DESFAZER_FATURAMENTO(:SEQ_ROMANEIO, "
                                     ":SEQUENCIAL_PEDIDO); END;"),
                      {{"SEQ_ROMANEIO", doc.FieldByName(QStringLiteral("SEQUENCIAL_ROMANEIO"))->Value()},
                       {"SEQUENCIAL_PEDIDO", doc.FieldByName(QStringLiteral("SEQUENCIAL_PEDIDO"))->Value()}});
      const QString notaSaida = TextoSelecao(doc, "SEQUENCIAL_NOTA_SAIDA");
      // The same query object serves each row: it is closed so that the new invoice number takes
      // effect on the next Open.
      controle.Close();
      controle.ParamByName(QStringLiteral("SEQUENCIAL_NOTA_SAIDA")).SetValue(Variant(notaSaida.toDouble()));
      controle.Open();
      // Only a row that is not a redelivery and has control records is restored and cleared. "Não"
      // is compared through QStringLiteral because QLatin1String would read the UTF-8 bytes of the
      // accented letter as two characters.
      if (TextoSelecao(doc, "REENTREGA") == QStringLiteral("Não") && !controle.IsEmpty()) {
        restaurarIcmsStRetido(notaSaida);
        excluirControleIcmsStRetido(notaSaida);
      }
      if (db->InTransaction()) db->Commit();
    } catch (const EAbort&) {
      // An abort is rolled back and passed on without a log line, and the ticks are not restored
      // on this path.
      if (db->InTransaction()) db->Rollback();
      habilitaBotoes(true, true);
      throw;
    } catch (const Exception& e) {
      // The rollback comes before the log and the reselection, so the documents are not reloaded
      // inside the failed row's transaction.
      if (db->InTransaction()) db->Rollback();
      exibirLog(e.Message(), clRed);
      habilitaBotoes(true, true);
      reselecionarDocumentos(processados, true);
      throw;
    }
  }
  MessageDlg(QStringLiteral("Processamento Concluído!"), mtInformation, mbOK);
  reselecionarDocumentos(processados, true);
  habilitaBotoes(true, false);
}
