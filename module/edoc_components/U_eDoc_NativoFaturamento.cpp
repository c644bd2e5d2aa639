// Number voiding, the observations of documents in typing and the undo of a shipping list's
// billing in the components manager.
#include "module/edoc_components/U_eDoc_Nativo.h"

#include <memory>
#include <set>
#include <vector>

#include "module/edoc_components/U_eDoc_NativoComum_p.h"
#include "module/edoc_control/U_FaturamentoEdoc.h"
#include "module/edoc_control/U_Inutilizacao_eDoc.h"
#include "module/edoc_control/U_RetornoSefaz.h"
#include "module/edoc_control/U_eDocObservacao.h"
#include "module/framework/U_RetornoEdoc.h"
#include "module/framework/U_TAVRO.h"
#include "platform/data/DBTables.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StdCtrls.h"
#include "platform/vendor/Componentes.h"

using namespace nativo::comum;

namespace {

// Abort raises EAbort, so this never returns to its caller. The checks below use it as a guard and
// need no return after it, and handlers that catch EAbort separately keep the warning from being
// reported twice.
void AvisaNativoFaturamento(const QString& texto) {
  MessageDlg(texto, mtWarning, mbOK);
  Abort();
}

// The observations of one NF-e: the incoming invoice's and the exit invoice's.
const QString kObservacoes = QStringLiteral(
    "SELECT 'ne' TIPO, NE.OBSERVACOES_ADICIONAIS OBSERVACOES\n"
    "  FROM TAVRO_MAT.NOTA_ENTRADA NE WHERE NE.ID_NOTA_FISCAL = :ID_NOTA_FISCAL\n"
    "UNION ALL\n"
    "SELECT 'ns' TIPO, NS.OBSERVACOES_CORPO OBSERVACOES\n"
    "  FROM TAVRO_MAT.NOTA_SAIDA NS WHERE NS.ID_NOTA_FISCAL = :ID_NOTA_FISCAL");

}  // namespace

// ------------------------------------------------------------------------------- voiding

void TF_eDoc_Nativo::btnInutilizaClick(TObject*) {
  RichProgresso->Lines()->Clear();
  inutilizarFacade();
}

// Only NF-e and NFS-e reach the voiding dialog; the MDF-e and CT-e tabs answer with a message and
// leave.
void TF_eDoc_Nativo::inutilizarFacade() {
  if (abaMDFeAtiva()) {
    MessageDlg(QStringLiteral("Falta Desenvolver!"), mtWarning, mbOK);
    return;
  }
  if (abaCTeAtiva()) {
    MessageDlg(QStringLiteral("A partir de 24/04/2023 para ambientes de homologação e 26/06/2023 para ambientes de produção o "
                              "serviço de Inutilização de CT-e será desativado pela SEFAZ conforme Norma Técnica 2023.001"),
               mtError, mbOK);
    return;
  }
  std::unique_ptr<TF_Inutilizacao_eDoc> dialogo(new TF_Inutilizacao_eDoc(this));
  // Both conditions are needed for type 1: an NFS-e tab that is visible but not in front still
  // gives 0.
  dialogo->setarTipoInutilizacao(TabSheetNFSe->TabVisible() && PageControl1->ActivePage() == TabSheetNFSe ? 1 : 0);
  // Type and company have to be set before ShowModal, which returns only when the user closes the
  // dialog; the unique_ptr then destroys it.
  dialogo->definirEmpresa(empresaGerenciador());
  dialogo->ShowModal();
}

// The arguments go to the component unchanged, and its reply text is parsed into the returned
// record. An exception from the component passes through to the caller.
TRetornoManager TF_eDoc_Nativo::InutilizarNFe(const QString& aAno, const QString& aCNPJCPF, const QString& aModelo,
                                              const QString& aSerie, const QString& aNFIni, const QString& aNFFin,
                                              const QString& aJustificativa) {
  const QString resposta = spdNFe->InutilizarNF(aAno, aCNPJCPF, aModelo, aSerie, aNFIni, aNFFin, aJustificativa);
  TRetornoManager r;
  LerRetornoInutilizacao(resposta, r);
  return r;
}

// ------------------------------------------------------------------------------- observations

void TF_eDoc_Nativo::btnObservacoesCompraGadoClick(TObject*) { observacoes(); }
void TF_eDoc_Nativo::btnObservacoesRomaneioClick(TObject*) { observacoes(); }

// The selection passes when every row is in situation D or when at least one is C. D with D
// passes, D with A stops, and A with C passes. The walk needs the rewind at its start, and the
// second rewind lets the caller read the first row.
void TF_eDoc_Nativo::verificaSelecaoObservacoes(TQuery* Q_Selecao) {
  Q_Selecao->First();
  if (Q_Selecao->IsEmpty()) AvisaNativoFaturamento(QStringLiteral("Selecione uma nota para prosseguir!"));
  bool todasDigitacao = true, algumaCancelada = false;
  for (; !Q_Selecao->Eof(); Q_Selecao->Next()) {
    const QString s = Texto(Q_Selecao, "SITUACAO");
    todasDigitacao = todasDigitacao && s == u"D";
    algumaCancelada = algumaCancelada || s == u"C";
  }
  Q_Selecao->First();
  if (!todasDigitacao && !algumaCancelada)
    AvisaNativoFaturamento(QStringLiteral("Somente é permitido alterar observações de notas fiscais em digitaçao!"));
}

void TF_eDoc_Nativo::observacoes() {
  TQuery* selecao = selecionarNFe();
  verificaSelecaoObservacoes(selecao);
  // Read after the check, so this is the first row's situation; the editor gets that one value for
  // the whole selection.
  const QString situacao = Texto(selecao, "SITUACAO");
  // Declaration order matters: the editor is destroyed first, then the data source, then the
  // query, so neither of the first two outlives what it points to.
  TQuery q;
  q.SetDatabaseName(QStringLiteral("Data_Base"));
  q.SQL().SetText(kObservacoes);
  q.SetCachedUpdates(true);  // the editor's memo edits the row; the editor writes the text itself
  // The first selected document's text is the one shown (the check left the selection there).
  q.ParamByName(QStringLiteral("ID_NOTA_FISCAL")).SetValue(selecao->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->Value());
  q.Open();
  TDataSource fonte;
  fonte.SetDataSet(&q);
  std::unique_ptr<TF_eDocObservacao> editor(new TF_eDocObservacao(this));
  editor->prc_set_situacaoDocumento(situacao);
  // TIPO is the literal from the union, 'ne' for an incoming invoice or 'ns' for an exit one, and
  // tells the editor which kind of row it was given.
  editor->prc_set_tipoObservacao(Texto(&q, "TIPO"));
  editor->prc_set_database(&q.Database());
  editor->prc_set_dsObservacoes(&fonte);
  editor->prc_set_telaEdoc(this);
  editor->ShowModal();
}

// ------------------------------------------------------------------------------- undoing a billing

void TF_eDoc_Nativo::verificaSelecaoFaturamento(TQuery* Q_Selecao) {
  // One reason is enough for a row to pass: situation D, a billed order, an imported CT-e or a
  // redelivery. A row in situation A with billed order 120 passes; the same row with no order and
  // no flag stops the whole operation, because the warning raises EAbort.
  const bool mdfe = abaMDFeAtiva(), cte = abaCTeAtiva();
  Q_Selecao->First();
  if (Q_Selecao->IsEmpty())
    AvisaNativoFaturamento(mdfe ? QStringLiteral("Selecione um MDFe para processeguir!")
               : cte ? QStringLiteral("Selecione um CTe para prosseguir!") : QStringLiteral("Selecione uma nota para prosseguir!"));
  for (; !Q_Selecao->Eof(); Q_Selecao->Next()) {
    bool faturado = false;
    try {
      // MAX returns one row even when no exit invoice matches, with null as its value. The null
      // test therefore covers both a missing invoice and an unfilled column.
      const Variant pedido = Valor(QStringLiteral("SELECT MAX(SEQUENCIAL_PEDIDO_FATURADO) FROM TAVRO_MAT.NOTA_SAIDA "
                                                  "WHERE ID_NOTA_FISCAL = :ID"),
                                   {{"ID", Q_Selecao->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->Value()}});
      faturado = !VarIsNull(pedido) && pedido.AsFloat() > 0;
    } catch (const EAbort&) {
      // Caught ahead of the general handler so that an abort is passed on and not counted as a
      // failed look-up.
      throw;
    } catch (const std::exception&) {
      faturado = false;  // a failed look-up counts as not billed
    }
    // The column is accepted both as the code 1 and as the display text Sim.
    const bool reentrega = Texto(Q_Selecao, "REENTREGA") == u"1" || Texto(Q_Selecao, "REENTREGA") == u"Sim";
    const bool importado = Texto(Q_Selecao, "CTE_IMPORTADO_TERCEIRO") == u"1";
    if (Texto(Q_Selecao, "SITUACAO") != u"D" && !faturado && !importado && !reentrega)
      AvisaNativoFaturamento(mdfe ? QStringLiteral("Somente é permitido Desfazer o faturamento de MDFe´s em digitaçao!")
                 : cte ? QStringLiteral("Somente é permitido Desfazer o faturamento de CTe´s em digitaçao!")
                       : QStringLiteral("Somente é permitido Desfazer o faturamento de notas fiscais em digitaçao!"));
  }
}

// Takes the exit invoice's sequence number, not the ID_NOTA_FISCAL used by the selection.
// btnDesfazerClick calls this release before the exclusion below.
void TF_eDoc_Nativo::liberarControleICMSSTRetido(double sequencialNotaSaida) {
  edocfat::LiberarControleICMSSTRetido(sequencialNotaSaida);
}

void TF_eDoc_Nativo::excluirControleICMSSTRetido(double sequencialNotaSaida) {
  edocfat::ExcluirControleICMSSTRetido(sequencialNotaSaida);
}

bool TF_eDoc_Nativo::romaneioPossuiItemContaCorrente(double SequencialRomaneio) {
  return edocfat::RomaneioPossuiItemContaCorrente(SequencialRomaneio);
}

// The same text serves twice: as a number to look up the shipping list, where text that is not
// numeric becomes 0, and unchanged as the identifier that is posted. When the list has no such
// item, the call does nothing.
void TF_eDoc_Nativo::enviarReclassificacaoEstoque(const QString& AId_Reclassificacao, const QString& AOperacao) {
  // This manager's own rule: lots sold from a stock current account.
  if (romaneioPossuiItemContaCorrente(AId_Reclassificacao.toDouble()))
    edocfat::PostarReclassificacao(AId_Reclassificacao, AOperacao);
}

// The order is check, confirm, remember the ticks, copy the rows, then undo them one by one. Each
// row has its own transaction, and the grid is reopened only once the copied rows are no longer
// being worked on.
void TF_eDoc_Nativo::btnDesfazerClick(TObject*) {
  // The shipping list's figures from the row the user is on, before the selection walks the grid.
  const int reentregas = Texto(Q_Romaneio, "QTDE_REENTREGA").toInt();
  // A refused selection leaves here by EAbort, before the buttons are switched off, so nothing has
  // to be restored.
  verificaSelecaoFaturamento(selecionarNFe());
  if (MessageDlg(QStringLiteral("Deseja desfazer o faturamento da(s) nota(s) selecionada(s)?"), mtConfirmation, mbYesNo) !=
      mrYes)
    return;
  // With 3 redeliveries on the list and 2 selected the user is asked again; with 3 of 3, or none
  // on the list, the question is skipped.
  if (reentregas > 0 && reentregas != V_QtdeReentradaSelecionado &&
      MessageDlg(QStringLiteral("Atenção! Este Romaneio possui pedidos de Reentrega que não foram selecionados. Deseja "
                                "continuar?"),
                 mtConfirmation, mbYesNo) != mrYes)
    return;
  // From here on each way out has to switch the buttons back on itself, since no guard object does
  // it in this method.
  habilitaBotoes(false, false);
  TDatabase* db = TDatabase::Find(QStringLiteral("Data_Base"));
  // The rows the user ticked, ticked again afterwards.
  std::vector<double> selecionadas;
  for (Q_Romaneio->First(); !Q_Romaneio->Eof(); Q_Romaneio->Next())
    if (Texto(Q_Romaneio, "SEL") == u"1") selecionadas.push_back(Q_Romaneio->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsFloat());
  // Ticks are restored by invoice id because reopening can move or drop rows. An id that Locate no
  // longer finds is passed over.
  auto remarcar = [&] {
    Q_Romaneio->Close();
    Q_Romaneio->Open();
    for (double id : selecionadas)
      if (Q_Romaneio->Locate(QStringLiteral("ID_NOTA_FISCAL"), Variant(id))) {
        Q_Romaneio->Edit();
        Q_Romaneio->FieldByName(QStringLiteral("SEL"))->SetValue(Variant(1));
        Q_Romaneio->Post();
      }
    Q_Romaneio->First();
  };
  // A copy of what the undo needs from one ticked row, so the loop below does not depend on the
  // cursor of Q_Romaneio.
  struct Linha {
    QString romaneio, pedido, reentrega;
    double notaSaida = 0;
    // True only when three things hold together: the key requirement is 1, the closing date is
    // filled and the referenced remittance number is above 0. Empty text converts to 0, so an
    // unfilled number leaves it false.
    bool remessaFechada = false;
  };
  std::vector<Linha> linhas;
  for (Q_Romaneio->First(); !Q_Romaneio->Eof(); Q_Romaneio->Next()) {
    if (Texto(Q_Romaneio, "SEL") != u"1") continue;
    linhas.push_back({Texto(Q_Romaneio, "SEQUENCIAL_ROMANEIO"), Texto(Q_Romaneio, "SEQUENCIAL_PEDIDO"),
                      Texto(Q_Romaneio, "REENTREGA"), Q_Romaneio->FieldByName(QStringLiteral("SEQUENCIAL_NOTA_SAIDA"))->AsFloat(),
                      Texto(Q_Romaneio, "EXIGIR_CHAVE_ADIQUIRENTE_ROMAN").toInt() == 1 &&
                          !Texto(Q_Romaneio, "DATA_FECHAMENTO_REMESSA").isEmpty() &&
                          Texto(Q_Romaneio, "NOTA_REMESSA_REFERENCIADA").toInt() > 0});
  }
  // Rows are committed singly, so a stop does not take back the earlier ones. If the second of
  // three rows has a closed remittance, the first stays undone and the second and third are left
  // as they were.
  for (const Linha& l : linhas) {
    // Tested before the transaction starts, so this way out has nothing to roll back.
    if (l.remessaFechada) {
      MessageDlg(QStringLiteral("Atenção! Este Romaneio possui Remessa por Conta e Ordem fechada.\rÉ necessário \"desfazer o "
                                "fechamento\" da Remessa por Conta e Ordem desse romaneio para cancelar o faturamento."),
                 mtWarning, mbOK);
      remarcar();
      habilitaBotoes(true, true);
      return;
    }
    try {
      // A transaction that is already open is joined, because starting a second one on the same
      // connection would fail.
      if (!db->InTransaction()) db->StartTransaction();
      // This comes before the package call, so a failure here leaves the billing untouched.
      enviarReclassificacaoEstoque(l.romaneio, QStringLiteral("D"));
      Executar(QString(),
               QStringLiteral("BEGIN ") +
                   QStringLiteral(" TAVRO_VEN.PKG_NOTA_SAIDA.DESFAZER_FATURAMENTO(:seq_romaneio, :sequencial_pedido); ") +
                   QStringLiteral("END;"),
               {{"seq_romaneio", Variant(l.romaneio.toDouble())}, {"sequencial_pedido", Variant(l.pedido.toDouble())}});
      // Each row by its own exit invoice's control; released inside this row's transaction.
      if (l.reentrega == u"Não" && edocfat::PossuiControleICMSSTRetido(l.notaSaida)) {
        // Release comes first and exclusion second; a failure in either rolls back the undo of
        // this row as well.
        liberarControleICMSSTRetido(l.notaSaida);
        excluirControleICMSSTRetido(l.notaSaida);
      }
      if (db->InTransaction()) db->Commit();
    } catch (const EAbort&) {
      if (db->InTransaction()) db->Rollback();
      habilitaBotoes(true, true);
      // Rethrown as it is, so the abort stays silent for whoever handles it.
      throw;
    } catch (const std::exception& e) {
      // Rolled back before remarcar reopens the query, so the grid shows the row without its
      // half-made changes.
      if (db->InTransaction()) db->Rollback();
      habilitaBotoes(true, true);
      remarcar();
      // Has to be the last step, since nothing after the throw would run.
      throw Exception(Mensagem(e));
    }
  }
  MessageDlg(QStringLiteral("Processamento Concluído!"), mtInformation, mbOK);
  remarcar();
  habilitaBotoes(true, false);
}
