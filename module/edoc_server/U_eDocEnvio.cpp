// The NF-e send of the document-server manager: the lot, its consultation, the letters
// applied to the rows, the discard, the single re-send and the resolution.
#include "module/edoc_server/U_eDoc.h"
#include "module/edoc_control/U_eDocEnvioLeitor.h"
#include "module/edoc_server/U_eDoc_p.h"

#include <set>

#include "module/edoc_control/U_ClienteEdoc.h"
#include "module/framework/U_Global_Library.h"
#include "module/framework/U_RetornoEdoc.h"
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

// The query comes back closed and belongs to the caller; reabrirSelecaoNFe hands it to selecao_.
TQuery* ConsultaEnvio(const QString& sql) {
  auto* q = new TQuery;
  q->SetDatabaseName(QStringLiteral("Data_Base"));
  q->SQL().SetText(sql);
  return q;
}

using edocbd::Executa;
using edocbd::Valor;

using edocbd::Escreve;

const auto Mostrada = edocbd::PaginaMostrada;

// The selected NF-e with what the cancellation dialog and the prints read; the dialog's working
// columns (reception, destination order, transfer) live in the cache only.
const QString kSelecaoEnvio = QStringLiteral(
    "SELECT 1 SEL, N.ID_NOTA_FISCAL, N.SERIE, N.ESPECIE, N.NUMERO_DOCUMENTO, N.SITUACAO, N.CHAVE_ACESSO, N.TIPO_DOCUMENTO,\n"
    "       SUBSTR(TAVRO_NFE.DESCRICAO_SITUACAO(N.SITUACAO), 1, 100) SITUACAO_NOTA,\n"
    "       SUBSTR(TAVRO_NFE.DESCRICAO_FORMA_EMISSAO(N.FORMA_EMISSAO), 1, 100) MODO,\n"
    "       N.FORMA_EMISSAO, N.ID_ENTIDADE_DEST, N.NOME_DEST, N.CODIGO_EMPRESA, N.SEQUENCIAL_NOTA, N.ORIGEM,\n"
    "       E.RAZAO_SOCIAL NOME_EMPRESA, CE.DESCRICAO || ' - ' || CE.UF CIDADE,\n"
    "       NVL(PV.NFE_TARJA_CANCELADA, 0) NFE_TARJA_CANCELADA, NVL(PV.IMPRIME_DOCUMENTO_PDF, 0) IMPRIME_DOCUMENTO_PDF,\n"
    "       N.SEQUENCIAL_PEDIDO,\n"
    "       (SELECT COUNT(DISTINCT IP.SEQUENCIAL_PEDIDO) FROM TAVRO_VEN.ITEM_PEDIDO IP\n"
    "         WHERE IP.SEQUENCIAL_PEDIDO = N.SEQUENCIAL_PEDIDO AND IP.MODO_EMBARQUE = 'L') QTD_ITENS_LEITOR,\n"
    "       N.ID_RECEPCAO_PRODUTO, N.SEQUENCIAL_PEDIDO_DESTINO,\n"
    "       0 FINALIZADA_TRANFERENCIA_PEDIDO, 0 BOTAO_TRANFERENCIA_PEDIDO,\n"
    "       0 CTE_IMPORTADO_TERCEIRO, DECODE(N.REENTREGA, 1, 'Sim', 'Não') REENTREGA,\n"
    "       (SELECT MAX(T.LINHA_DIGITAVEL_BOLETO)\n"
    "          FROM TAVRO_MAT.NOTA_SAIDA NS, TAVRO_FIN.RELACIONAMENTO_TITULO_RECEBER R, TAVRO_FIN.TITULO_RECEBER T\n"
    "         WHERE NS.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL AND R.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA\n"
    "           AND T.SEQUENCIAL_TITULO_RECEBER = R.SEQUENCIAL_TITULO_RECEBER) LINHA_DIGITAVEL\n"
    "  FROM TAVRO_NFE.NOTA_FISCAL N, TAVRO_FIS.EMPRESA E, TAVRO_FIN.CIDADE CE, TAVRO_VEN.PARAMETROS PV\n"
    " WHERE N.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM TAVRO.CLAUSULA_IN C WHERE C.CHAVE = 1)\n"
    "   AND E.CODIGO_EMPRESA (+) = N.CODIGO_EMPRESA\n"
    "   AND CE.ID_CIDADE (+) = E.ID_CIDADE\n"
    "   AND PV.CODIGO_EMPRESA (+) = N.CODIGO_EMPRESA\n"
    " ORDER BY N.NUMERO_DOCUMENTO, N.ID_NOTA_FISCAL");

}  // namespace

// The statement takes its note ids from list 1 of CLAUSULA_IN, so whoever runs it must fill that
// list first. The company, city and parameter joins are outer, so a note without them still
// appears.
const QString& edocbd::SqlSelecaoNFe() { return kSelecaoEnvio; }

// ------------------------------------------------------------------------------- selection

TQuery* TF_eDoc::selecionarNFe() {
  // Both lists are emptied first, or ids from the previous selection would join this one. List 1
  // takes note ids and list 10 the receivable titles of the NFS-e page.
  LimpaClausulaIn(1);
  LimpaClausulaIn(10);
  // Adds the rows whose SEL is 1 to list 1 and leaves the query past its last row. A closed query
  // adds nothing.
  auto marcadas = [](TQuery* q) {
    if (!q->Active()) return;
    for (q->First(); !q->Eof(); q->Next())
      if (q->FieldByName(QStringLiteral("SEL"))->AsString() == QLatin1String("1"))
        InsereClausulaIn(1, Variant(q->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsInteger()));
  };
  // The NF-e and NFS-e tabs contribute their current row without looking at SEL; the purchase
  // order and romaneio tabs contribute the marked rows. On another tab list 1 stays empty, so the
  // selection opens without rows.
  if (TabSheetNFe->TabVisible()) {
    if (Q_NFe->Active() && !Q_NFe->IsEmpty())
      InsereClausulaIn(1, Variant(Q_NFe->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsInteger()));
  } else if (TabSheetNFSe->TabVisible()) {
    if (Q_NFSe->Active() && !Q_NFSe->IsEmpty()) {
      InsereClausulaIn(1, Variant(Q_NFSe->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsInteger()));
      InsereClausulaIn(10, Variant(Q_NFSe->FieldByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER"))->AsInteger()));
    }
  } else if (TabSheetOrdemCompra->TabVisible()) {
    marcadas(Q_OrdemCompra);
  } else if (TabSheetRomaneio->TabVisible()) {
    marcadas(Q_Romaneio);
    // Counted afresh on each selection: with three marked rows, two of them showing Sim in
    // REENTREGA, the result is 2. The FindField test covers a romaneio query without that column.
    V_QtdeReentradaSelecionado = 0;
    if (Q_Romaneio->Active() && Q_Romaneio->FindField(QStringLiteral("REENTREGA")))
      for (Q_Romaneio->First(); !Q_Romaneio->Eof(); Q_Romaneio->Next())
        if (Q_Romaneio->FieldByName(QStringLiteral("SEL"))->AsString() == QLatin1String("1") &&
            Q_Romaneio->FieldByName(QStringLiteral("REENTREGA"))->AsString() == QLatin1String("Sim"))
          ++V_QtdeReentradaSelecionado;
  }
  return reabrirSelecaoNFe();
}

// Runs the selection again for the ids already in list 1, without touching the list. The same
// query object is returned each time and stays owned by selecao_, so a pointer kept from an
// earlier call sees the new rows.
TQuery* TF_eDoc::reabrirSelecaoNFe() {
  if (!selecao_) {
    selecao_.reset(ConsultaEnvio(edocbd::SqlSelecaoNFe()));
    selecao_->SetCachedUpdates(true);  // the refreshed number and key are shown, never stored from here
  }
  selecao_->Close();
  selecao_->Open();
  return selecao_.get();
}

// Works on selecao_, so selecionarNFe must have run before it. Operation E requires notes in
// situation D; any other value is treated as the resolve and requires P.
bool TF_eDoc::verificaSelecaoEnvio(const QString& operacao) {
  TQuery& q = *selecao_;
  const bool envio = operacao == QLatin1String("E");
  // Every rule that fails says so: an empty selection in contingency also asks for the motive.
  bool ok = true;
  if (q.IsEmpty()) {
    ok = false;
    MessageDlg(QStringLiteral("Atenção! Selecione uma nota para prosseguir! "), mtWarning, mbOK);
  }
  // The limit holds for sending only and ends the check at once: 50 notes pass, 51 are refused.
  if (envio && q.RecordCount() >= 51) {
    MessageDlg(QStringLiteral("Atenção! Envio não permitido, selecione no máximo 50 NFe´s"), mtWarning, mbOK);
    return false;
  }
  // The situations are counted in the table, not in the opened selection, so a change made since
  // it was opened is noticed. Sending three notes of which one is P gives 1 and is refused.
  const Variant fora = Valor(QStringLiteral("SELECT COUNT(*) FROM TAVRO_NFE.NOTA_FISCAL N\n"
                                            " WHERE N.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM TAVRO.CLAUSULA_IN C "
                                            "WHERE C.CHAVE = 1)\n"
                                            "   AND N.SITUACAO <> :SITUACAO"),
                             {{"SITUACAO", Variant(envio ? QStringLiteral("D") : QStringLiteral("P"))}});
  if (fora.AsInteger() > 0) {
    ok = false;
    MessageDlg(envio ? QStringLiteral("Atenção! Somente é permitido enviar NFe em Digitação!\rUtilize o botão resolver "
                                      "caso tenha NFe em Processamento.")
                     : QStringLiteral("Atenção! Somente é permitido resolver NFe em Processamento!\rUtilize o botão "
                                      "enviar caso tenha NFe em Digitação."),
               mtWarning, mbOK);
  }
  // Form code 1 is the normal mode; any other code needs a motive, and one made of blanks counts
  // as missing.
  if (envio && obterFormaEmissao().codigo != 1 && obterMotivoContingencia().trimmed().isEmpty()) {
    ok = false;
    MessageDlg(QStringLiteral("Atenção! Informe o motivo da Contingência para prosseguir! "), mtWarning, mbOK);
  }
  // Puts the cursor on the first row, which resolverNFeFacade relies on: its loop does not call
  // First itself.
  q.First();
  return ok;
}

// The ids are copied out before the page query is reloaded, so the marks can be restored even when
// both are the same dataset. A read failure is logged and the page is left as it is.
void TF_eDoc::reselecionarDocumentos(TDataSet* documentos) {
  std::set<int> ids;
  try {
    if (documentos && documentos->Active())
      for (documentos->First(); !documentos->Eof(); documentos->Next())
        ids.insert(documentos->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsInteger());
  } catch (const Exception& e) {
    exibirLog(e.Message(), clBlack);
    return;
  }
  reselecionarDocumentos(ids);
}

void TF_eDoc::reselecionarDocumentos(const std::set<int>& ids, bool soEstes) {
  try {
    TQuery* doc = documentoAtual();
    if (!doc) return;
    // Reopening brings in the situations written meanwhile but drops the marks, which are then put
    // back from ids.
    doc->Close();
    doc->Open();
    // Clears marks the reloaded query brought along by itself. If rows 10, 11 and 12 come back
    // marked and ids holds 11, then 10 and 12 are set to 0. Without soEstes they would stay
    // marked.
    if (soEstes)
      for (doc->First(); !doc->Eof(); doc->Next())
        if (doc->FieldByName(QStringLiteral("SEL"))->AsInteger() != 0 &&
            !ids.count(doc->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsInteger())) {
          doc->Edit();
          doc->FieldByName(QStringLiteral("SEL"))->SetAsInteger(0);
          doc->Post();
        }
    // An id the reloaded query no longer returns is passed over.
    for (int id : ids)
      if (doc->Locate(QStringLiteral("ID_NOTA_FISCAL"), Variant(id))) {
        doc->Edit();
        doc->FieldByName(QStringLiteral("SEL"))->SetAsInteger(1);
        doc->Post();
        if (doc == Q_NFe && doc->FieldByName(QStringLiteral("SITUACAO"))->AsString() == QLatin1String("C"))
          GroupBoxCancelamento->SetVisible(true);
      }
  } catch (const Exception& e) {
    // Logged and not thrown, because this also runs inside the error handling of the send and the
    // resolve, where a second exception would hide the first message.
    exibirLog(e.Message(), clBlack);
  }
}

// ------------------------------------------------------------------------------- send

void TF_eDoc::btnEnviaClick(TObject*) {
  verificarDataFaturamentoRomaneio();
  if (FSemControle) {
    MessageDlg(QStringLiteral("Atenção! \"Não poder ser efetuado o Envio do Documento Fiscal\"! Processo sem Controle."),
               mtWarning, mbOK);
    return;
  }
  habilitaBotoes(false, false);
  // Turns the buttons back on whichever way the send ends, so an exception cannot leave the form
  // locked.
  struct Religa {
    TF_eDoc* f;
    ~Religa() { f->habilitaBotoes(true, false); }
  } religa{this};
  enviarFacade();
  // The selection is rebuilt for each mail routine, so both start from a freshly opened query that
  // shows the situations the send has written.
  if (Mostrada(TabSheetRomaneio)) {
    EnviarEmailTransportadora(*selecionarNFe());
    enviarArquivoExpedicaoEmail(*selecionarNFe());
  }
}

// Payment checks come before the lot, and billing, slips and card capture after it, because those
// depend on how the notes ended. They belong to the romaneio page; the rest runs for the other
// pages too.
void TF_eDoc::enviarNFeSelecionadas(TQuery* selecao) {
  if (!selecao || !verificaSelecaoEnvio(QStringLiteral("E"))) return;
  RichProgresso->Lines()->Clear();
  try {
    const bool romaneio = Mostrada(TabSheetRomaneio);
    if (romaneio) {
      validarPreAutorizacoesSupplierPay();
      consultarPagamentosCartao();
    }
    TRetornoManager r;
    enviarLoteNFe(*selecao, r);
    if (romaneio) {
      enviarFaturamentoSupplierPay();
      solicitarBoletosSupplierPay();
      capturarPagamentosCartao();
    }
    exibirLog(QString(), clBlack);
    // Selected again because the lot has changed situations, numbers and protocols since the first
    // selection was opened.
    TQuery* selecionadas = selecionarNFe();
    gerenciarBoletosNFe(*selecionadas);
    if (visualizarValePallet && !selecionadas->IsEmpty()) {
      selecionadas->First();
      try {
        visualizarValePallet(selecionadas->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsFloat());
      } catch (const std::exception&) {
        // The voucher is a courtesy print: the lot is done.
      }
    }
    // Reloads the page with the new situations and marks the same notes again, ahead of the
    // transport integrations.
    reselecionarDocumentos(selecionarNFe());
    if (utilizaSistemaMonitoramento) enviarViagensMonitoramento();
    if (utilizaIntegracaoSafeTrace) enviarRomaneiosSafeTrace();
    if (monitoramentoAposLote()) enviarMonitoramentoViagem();
  } catch (const EAbort&) {
    // Caught ahead of the general handler so that an abort reaches the caller without being logged
    // as an error.
    throw;
  } catch (const Exception& e) {
    // Uses the selection already open. The notes that were set to P before the failure stay P and
    // show so on the reloaded page.
    reselecionarDocumentos(selecao_.get());
    exibirLog(QString(), clRed);
    exibirLog(e.Message(), clRed);
  }
}

// An Oracle sequence does not give a number back, so a send that fails after this point leaves a
// gap in the lot numbers.
qint64 TF_eDoc::gerarNumeroLote() {
  return qint64(Valor(QStringLiteral("SELECT TAVRO_NFE.SQ_NUMERO_LOTE.NEXTVAL FROM DUAL"), {}).AsFloat());
}

void TF_eDoc::enviarLoteNFe(TQuery& selecao, TRetornoManager& r) {
  verificarNumeracaoAutomatica(QStringLiteral("NFE"));
  if (Mostrada(TabSheetOrdemCompra)) {
    // A purchase order can hold notes of type 1 and of type 0, but one lot may carry only one
    // kind. One of each is refused here, before a lot number is drawn or a situation changes.
    int entrada = 0, devolucao = 0;
    for (selecao.First(); !selecao.Eof(); selecao.Next()) {
      const QString tipo = selecao.FieldByName(QStringLiteral("TIPO_DOCUMENTO"))->AsString();
      if (tipo == QLatin1String("1")) ++entrada;
      else if (tipo == QLatin1String("0")) ++devolucao;
    }
    if (entrada > 0 && devolucao > 0) {
      MessageDlg(QStringLiteral("Por favor, selecione e envie primeiro a Nota de Entrada e depois a Nota de Devolução!"),
                 mtError, mbOK);
      return;
    }
  }
  exibirLog(QStringLiteral("Montando lote de envio NFe..."), clBlack);
  const qint64 lote = gerarNumeroLote();
  QList<QStringList> nfes;
  for (selecao.First(); !selecao.Eof(); selecao.Next()) {
    const int id = selecao.FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsInteger();
    // Only a note whose form is 1 takes on the form currently chosen; a note already in another
    // form keeps it.
    if (selecao.FieldByName(QStringLiteral("FORMA_EMISSAO"))->AsInteger() == 1) {
      TNFe forma;
      forma.id_nota = id;
      aplicarFormaEmissao(forma);
    }
    // Committed before the document is built and posted. If a later step fails the note remains P,
    // the send check refuses it from then on, and it has to go through the resolve.
    setarSituacaoNFeProcessamento(id);
    validarRegraTransportadora(id);
    // Passes the selection itself, because the answer lines further down are matched to its rows
    // by CHAVE_ACESSO and the row must hold the key that was sent.
    atualizarNumeracaoNFe(selecao);
    TNFe nfe;
    nfe.id_nota = id;
    gerarNFe(nfe);
    QStringList linhas;
    for (int i = 0; i < nfe.NFe->Count(); ++i) linhas << nfe.NFe->Strings(i);
    nfes << linhas;
    exibirLog(QStringLiteral("NFe ") + selecao.FieldByName(QStringLiteral("NUMERO_DOCUMENTO"))->AsString() +
                  QStringLiteral(" adicionado ao lote."),
              clBlack);
  }
  exibirLog(QStringLiteral("Enviando Lote...aguardando retorno da SEFAZ"), clBlack);
  TStringList campos;
  // The lot text travels as a form field, so it is URL-encoded; otherwise characters such as & and
  // + would be read as part of the form syntax.
  campos.Add(QStringLiteral("arquivo=") + edoc::CodificaURL(edoc::envio::textoLote(lote, nfes, false)));
  edoc::validaException(cliente_->Post(edoc::kPrefixo + QStringLiteral("nfe/envia"), campos), cliente_->delimitador());
  exibirLog(QStringLiteral("Processando retorno..."), clBlack);
  // No wait: a document the server has not finished stays P and is resolved later.
  const QString resposta = cliente_->Get(edoc::kPrefixo + QStringLiteral("nfe/consulta?Campos=") +
                                         edoc::envio::kCamposLote + QStringLiteral("&Visao=TspdNFe&Filtro=lote=") +
                                         QString::number(lote));
  // A document's XML in a line is no exception answer, whatever its texts say.
  edoc::envio::validaExcecaoServidor(resposta, cliente_->delimitador());
  if (resposta.trimmed().isEmpty()) {
    // Nothing came back for the lot: the reader's message, and the lot stays P.
    TRetornoManager vazio;
    // Read into a throwaway result with id 0, which keeps r as the caller passed it.
    interpretarRetornoNFe(resposta, 0, vazio);
  }
  for (const QString& linha : edoc::LinhasResposta(resposta)) {
    const QString chave = edoc::envio::chaveDaLinha(linha);
    // Locate also moves the cursor, so the id read next belongs to the note of this line. Lines
    // without a key, or with a key outside the selection, are skipped, and a note without a line
    // stays P.
    if (chave.isEmpty() || !selecao.Locate(QStringLiteral("CHAVE_ACESSO"), Variant(chave))) continue;
    TRetornoManager lido = tratarRetornoContingencia(selecao.FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsFloat(), chave,
                                                     linha, obterFormaEmissao().descricao, false);
    // The single re-send has logged its own line.
    if (!aplicarRetornoNFe(lido, true)) exibirRetornoDocumento(lido, QStringLiteral("NFe"));
    // After several notes r holds the answer of the last line applied.
    r = lido;
  }
}

// Sends one note in a lot of its own, with a new lot number. aplicarRetornoNFe calls it after
// discarding the server's copy under the old key.
void TF_eDoc::reenviarNFe(const QString& id, const QString& chave, TRetornoManager& r) {
  exibirLog(QStringLiteral("Envio NFe..."), clBlack);
  const qint64 lote = gerarNumeroLote();
  setarSituacaoNFeProcessamento(id.toDouble());
  TNFe nfe;
  nfe.id_nota = id.toInt();
  gerarNFe(nfe);
  QStringList linhas;
  for (int i = 0; i < nfe.NFe->Count(); ++i) linhas << nfe.NFe->Strings(i);
  exibirLog(QStringLiteral("Enviando NFe...aguardando retorno da SEFAZ"), clBlack);
  TStringList campos;
  campos.Add(QStringLiteral("arquivo=") + edoc::CodificaURL(edoc::envio::textoLote(lote, {linhas}, true)));
  edoc::validaException(cliente_->Post(edoc::kPrefixo + QStringLiteral("nfe/envia"), campos), cliente_->delimitador());
  exibirLog(QStringLiteral("Processando retorno..."), clBlack);
  const QString resposta = cliente_->Get(edoc::kPrefixo + QStringLiteral("nfe/consulta?Campos=") +
                                         edoc::envio::kCamposLote + QStringLiteral("&Visao=TspdNFe&Filtro=lote=") +
                                         QString::number(lote));
  const QStringList respostas = edoc::LinhasResposta(resposta);
  // One note was sent, so the first line is enough; with no line an empty answer goes to the same
  // reader.
  r = tratarRetornoContingencia(id.toDouble(), chave, respostas.isEmpty() ? QString() : respostas.first(),
                                obterFormaEmissao().descricao, false);
  // Applying a D answer discards by key, so the known key fills in when the answer brings none.
  if (r.chaveAcesso.isEmpty()) r.chaveAcesso = chave;
  // Passing false breaks the cycle: applying an EPEC answer may re-send, and the re-send applies
  // its own answer.
  aplicarRetornoNFe(r, false);
  exibirRetornoDocumento(r, QStringLiteral("NFe"));
}

// The reader gets two callbacks, one to interpret a line and one to query the server by key. Both
// sends pass false for consultar, while the resolve passes true.
TRetornoManager TF_eDoc::tratarRetornoContingencia(double id, const QString& chave, const QString& resposta,
                                                   const QString& modo, bool consultar) {
  return edoc::envio::tratarRetornoContingencia(
      id, chave, resposta, modo, consultar,
      [this](const QString& linha, double i, TRetornoManager& r) { interpretarRetornoNFe(linha, i, r); },
      [this](const QString& c, double i, TRetornoManager& r) { consultarDocumentoPorChave(c, i, r); });
}

// The active page picks the document type, and anything other than MDF-e or CT-e is asked for as
// an NF-e.
void TF_eDoc::consultarDocumentoPorChave(const QString& chave, double id, TRetornoManager& r) {
  if (abaMDFeAtiva()) consultarMDFe(chave, id, r);
  else if (abaCTeAtiva()) consultarCTePorChave(chave, id, r);
  else consultarNFe(chave, id, r);
}

void TF_eDoc::consultarCTePorChave(const QString& chave, double id, TRetornoManager& r) {
  const QString resposta = cliente_->Get(edoc::kPrefixo +
                                         QStringLiteral("cte/consulta?limite=1&Campos=nprotenvio,chave,cstat,motivo,situacao,"
                                                        "envemail,emailtomador,dtCancelamento,dtAutorizacao,numero,serie"
                                                        "&Filtro=chave=") +
                                         chave);
  if (edoc::envio::semRegistro(resposta)) {
    // The server never got it: an empty situation.
    r = TRetornoManager{};
    // The result is reset first so nothing from an earlier answer survives; the id is kept so that
    // the caller can still apply it.
    r.id_documento = id;
    return;
  }
  edoc::envio::validaExcecaoServidor(resposta, cliente_->delimitador());
  // Eleven fields (no cancellation protocol): read as the NF-e's twelve.
  QString linha = edoc::LinhasResposta(resposta).value(0);
  // Eleven fields have ten delimiters between them; the one added at the end stands for an empty
  // twelfth field. Any other count goes to the reader unchanged.
  if (edoc::CamposLinha(linha, cliente_->delimitador()).size() == 11) linha += cliente_->delimitador();
  interpretarRetornoNFe(linha, id, r);
}

void TF_eDoc::consultarNFe(const QString& chave, double id, TRetornoManager& r) {
  const QString resposta = cliente_->Get(edoc::kPrefixo + QStringLiteral("nfe/consulta?limite=1&Campos=") +
                                         edoc::envio::kCamposChave + QStringLiteral("&Filtro=chave=") + chave);
  if (edoc::envio::semRegistro(resposta)) {
    // The server never got it: an empty situation, which the resolve settles.
    r = TRetornoManager{};
    // The blank situation is one of those resolverNFe treats as pending, so the resolve request
    // follows.
    r.id_documento = id;
    return;
  }
  interpretarRetornoNFe(resposta, id, r);
}

// Splits the line into r, extracts the processed XML when one came along, and adds the
// description. A line without a situation stops before the database is asked.
void TF_eDoc::interpretarRetornoNFe(const QString& linha, double id, TRetornoManager& r) {
  edoc::envio::lerLinhaNFe(linha, cliente_->delimitador(), id, Mostrada(TabSheetMDFe), r);
  if (!r.xmlDestinatario.isEmpty()) r.xmlDestinatario = extrairXMLProc(r.xmlDestinatario);
  if (r.situacao.isEmpty()) return;
  // On the NFS-e page the situation itself serves as the description; elsewhere the letter is
  // translated by a database function.
  r.descricaoSituacao =
      Mostrada(TabSheetNFSe)
          ? r.situacao
          : VarToStr(Valor(QStringLiteral("SELECT SUBSTR(TAVRO_NFE.DESCRICAO_SITUACAO(:S), 1, 100) FROM DUAL"),
                           {{"S", Variant(r.situacao)}}));
}

// ------------------------------------------------------------------------------- apply

bool TF_eDoc::aplicarRetornoNFe(TRetornoManager& r, bool permiteReenvio) {
  // Each known letter leads to its own update, and an empty or unknown one changes nothing. The
  // result is true only after a re-send, which has already logged its line. s refers into r, so it
  // changes when r is replaced below.
  const QString& s = r.situacao;
  if (s == QLatin1String("A")) {
    // The authorisation is committed before the XML is fetched, so a failed download cannot undo
    // it.
    setarSituacaoNFeAutorizada(r);
    gravarXMLNFe(r);
  } else if (s == QLatin1String("G")) {
    setarSituacaoNFeDenegada(r.id_documento);
  } else if (s == QLatin1String("C")) {
    setarSituacaoNFeCancelada(r.id_documento, r.chaveAcesso, r.protocoloCancelamento, r.dataCancelamento);
  } else if (s == QLatin1String("P")) {
    setarSituacaoNFeProcessamento(r.id_documento);
    validarRegraTransportadora(r.id_documento);
    // A pending EPEC note is discarded on the server and then sent again, once. r takes the new
    // answer, so the caller sees the outcome of the second send.
    if (r.EPEC && permiteReenvio) {
      descartarNFe(r.chaveAcesso);
      TRetornoManager novo;
      reenviarNFe(QString::number(qint64(r.id_documento)), r.chaveAcesso, novo);
      r = novo;
      return true;
    }
  } else if (s == QLatin1String("D")) {
    // The server's copy goes first: if the discard throws, the note is not put back in D while the
    // server still holds it. The form then returns to 1, so the next send applies the mode chosen
    // at that time.
    descartarNFe(r.chaveAcesso);
    setarSituacaoNFeDigitacao(r.id_documento);
    setarFormaEmissaoNFe(r.id_documento, 1);
  }
  return false;
}

// The block commits by itself, so the P outlives any later failure. The database user is stored as
// the one who transmitted.
void TF_eDoc::setarSituacaoNFeProcessamento(double id) {
  Escreve(QStringLiteral("Problemas ao setar a NFe em processamento\r"),
          QStringLiteral("BEGIN UPDATE TAVRO_NFE.NOTA_FISCAL SET SITUACAO = 'P', USUARIO_TRANSMISSAO = :USUARIO\n"
                         " WHERE ID_NOTA_FISCAL = :ID; COMMIT; END;"),
          {{"USUARIO", Variant(UsuarioBanco().trimmed())}, {"ID", Variant(id)}});
}

void TF_eDoc::setarSituacaoNFeAutorizada(const TRetornoManager& r) {
  // Any other situation is ignored, so a protocol and date cannot be written as an authorisation
  // by mistake.
  if (r.situacao != QLatin1String("A")) return;
  // The date arrives as text and must be day first with a 24-hour clock, such as 14:30:00 for half
  // past two in the afternoon.
  Escreve(QStringLiteral("Problemas ao setar a NFe para Autorizada\r"),
          QStringLiteral("BEGIN UPDATE TAVRO_NFE.NOTA_FISCAL SET SITUACAO = 'A',\n"
                         "       DATA_AUTORIZACAO = TO_DATE(:DATA, 'dd/MM/YYYY HH24:MI:ss'), NUMERO_PROTOCOLO = :PROTOCOLO\n"
                         " WHERE ID_NOTA_FISCAL = :ID; COMMIT; END;"),
          {{"DATA", Variant(r.dataAutorizacao)}, {"PROTOCOLO", Variant(r.protocolo)}, {"ID", Variant(r.id_documento)}});
}

void TF_eDoc::setarSituacaoNFeDenegada(double id) {
  // The denial goes through a package procedure, not a plain update of the situation, and is
  // committed in the same block.
  Escreve(QStringLiteral("Problemas ao setar a situação da NFe para Denegada!\r"),
          QStringLiteral("BEGIN TAVRO_NFE.PKG_NOTA_FISCAL.DENEGAR_NFE_FACADE(:ID_NOTA); COMMIT; END;"),
          {{"ID_NOTA", Variant(id)}});
}

// Changes the situation alone; callers that also want the normal form call setarFormaEmissaoNFe
// themselves.
void TF_eDoc::setarSituacaoNFeDigitacao(double id) {
  Escreve(QStringLiteral("Problemas ao setar a NFe em digitação\r"),
          QStringLiteral("BEGIN UPDATE TAVRO_NFE.NOTA_FISCAL SET SITUACAO = 'D' WHERE ID_NOTA_FISCAL = :ID; COMMIT; END;"),
          {{"ID", Variant(id)}});
}

void TF_eDoc::gravarXMLNFe(const TRetornoManager& r) {
  try {
    // The XML that came with the answer is preferred, and the server is asked by key only when
    // there was none.
    QString xml = r.xmlDestinatario;
    if (xml.isEmpty()) {
      try {
        xml = cliente_->Get(edoc::kPrefixo + QStringLiteral("nfe/xml?ChaveNota=") + r.chaveAcesso);
      } catch (const EAbort&) {
        throw;
      } catch (const Exception& e) {
        // The outer handler adds its own prefix, so the user sees both the storing and the
        // fetching message before the server's text.
        throw Exception(QStringLiteral(" Falha ao obter o XML da NFe!\r") + e.Message());
      }
      // An exception answer is not stored as if it were the document; two blanks are written in
      // its place. Oracle treats an empty string as NULL, but not blanks.
      if (edoc::envio::respostaDeExcecao(xml)) xml = QStringLiteral("  ");
    }
    Executa(QStringLiteral("UPDATE TAVRO_NFE.NOTA_FISCAL SET ARQUIVO_NFE = :XML WHERE ID_NOTA_FISCAL = :ID"),
            {{"XML", Variant(xml)}, {"ID", Variant(r.id_documento)}});
  } catch (const EAbort&) {
    throw;
  } catch (const Exception& e) {
    throw Exception(QStringLiteral("Problemas ao setar o XML na NFe!\r") + e.Message());
  }
}

// Runs the package's check and does not commit. Both callers have just committed the note as P, so
// a failure here leaves it in that situation.
void TF_eDoc::validarRegraTransportadora(double id) {
  Escreve(QStringLiteral("Problemas na Validação\r"),
          QStringLiteral("BEGIN TAVRO_NFE.PKG_NOTA_FISCAL.VALIDAREGRATRANSPORTADORA(:ID_NOTA); END;"),
          {{"ID_NOTA", Variant(id)}});
}

// Removes the document from the server only; the local note is untouched, and the callers then
// reset its situation or send it again. Failures are thrown on with a prefix, which stops those
// next steps.
void TF_eDoc::descartarNFe(const QString& chave) {
  try {
    TStringList campos;
    campos.Add(QStringLiteral("chaveNota=") + edoc::CodificaURL(chave));
    edoc::validaException(cliente_->Post(edoc::kPrefixo + QStringLiteral("nfe/descarta"), campos),
                          cliente_->delimitador());
  } catch (const EAbort&) {
    throw;
  } catch (const Exception& e) {
    throw Exception(QStringLiteral("Problemas ao descartar NFe do Manager e-Doc!") + e.Message());
  }
}

// ------------------------------------------------------------------------------- resolve

void TF_eDoc::resolverNFe(double id, const QString& chave, TRetornoManager& r) {
  // Asks the server first and requests a resolve only if the note is still open there; an answer
  // such as A goes straight to aplicarRetornoNFe.
  try {
    exibirLog(QStringLiteral("Consultando NFe ..."), clBlack);
    consultarNFe(chave, id, r);
    // The empty string stands for a note the server has no record of, as consultarNFe reports it.
    static const QStringList kPendentes{QStringLiteral("P"), QString(), QStringLiteral("REGISTRADA"),
                                        QStringLiteral("ENVIADA"), QStringLiteral("RECEBIDA")};
    if (kPendentes.contains(r.situacao)) {
      exibirLog(QStringLiteral("Setando parâmetros ..."), clBlack);
      exibirLog(QStringLiteral("Resolvendo NFe..."), clBlack);
      QString resposta;
      try {
        TStringList campos;
        campos.Add(QStringLiteral("chaveNota=") + edoc::CodificaURL(chave));
        resposta = cliente_->Post(edoc::kPrefixo + QStringLiteral("nfe/resolve"), campos);
        edoc::validaException(resposta, cliente_->delimitador());
      } catch (const EAbort&) {
        throw;
      } catch (const Exception& e) {
        // A lost handle or an expired certificate: the server keeps the document as it is.
        if (!e.Message().contains(QStringLiteral("EspdManNFeHandleNotFoundException")) &&
            !UpperCase(e.Message()).contains(QStringLiteral("CERTIFICADO VENCIDO"))) {
          // For other errors the server's copy is dropped and the form goes back to 1. Should the
          // discard itself throw, the return to D below is not reached.
          descartarNFe(chave);
          setarFormaEmissaoNFe(id, 1);
        }
        // Applies to the exempt errors as well. The exception then goes to the outer handler, so
        // no answer is applied to the note.
        setarSituacaoNFeDigitacao(id);
        throw;
      }
      r = tratarRetornoContingencia(id, chave, resposta, QString(), true);
    }
    exibirLog(QStringLiteral("Processando retorno..."), clBlack);
    if (!aplicarRetornoNFe(r, true)) exibirRetornoDocumento(r, QStringLiteral("NFe"));
  } catch (const EAbort&) {
    throw;
  } catch (const Exception& e) {
    // Logged without being thrown on, so resolverNFeFacade carries on with the next note.
    exibirLog(e.Message(), clRed);
  }
}

void TF_eDoc::btnResolveClick(TObject*) {
  verificarDataFaturamentoRomaneio();
  if (FSemControle) {
    MessageDlg(QStringLiteral("Atenção! \"Não poder ser efetuado o Evento de Resolver\"! Processo sem Controle."),
               mtWarning, mbOK);
    return;
  }
  habilitaBotoes(false, false);
  // Restores the buttons on every exit from the resolve, exceptions included.
  struct Religa {
    TF_eDoc* f;
    ~Religa() { f->habilitaBotoes(true, false); }
  } religa{this};
  resolverFacade();
}

void TF_eDoc::resolverNFeFacade(TQuery* Q_Notas) {
  RichProgresso->Lines()->Clear();
  const int modo = obterFormaEmissao().codigo;
  // Modes 1 and 3 may resolve; the others stop before the selection is checked.
  if (modo != 1 && modo != 3) {
    MessageDlg(QStringLiteral("Atenção! Somente é possível utilizar o Resolve no modo Normal!"), mtWarning, mbOK);
    return;
  }
  // The check reads selecao_, so Q_Notas is expected to be the query that selecionarNFe returned.
  if (!Q_Notas || !verificaSelecaoEnvio(QStringLiteral("R"))) return;
  try {
    for (; !Q_Notas->Eof(); Q_Notas->Next()) {
      const double id = Q_Notas->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsFloat();
      const QString chave = Q_Notas->FieldByName(QStringLiteral("CHAVE_ACESSO"))->AsString();
      // Without an access key there is nothing to ask the server for, so the note goes straight
      // back to D.
      if (!chave.trimmed().isEmpty()) {
        TRetornoManager r;
        resolverNFe(id, chave, r);
      } else {
        exibirLog(QStringLiteral("Resolvendo NFe..."), clBlack);
        setarSituacaoNFeDigitacao(id);
        exibirLog(QStringLiteral("NFe Resolvida!!"), clBlack);
      }
      exibirLog(QString(), clBlack);
    }
    // The page is reloaded before the payment steps, so it already shows the resolved situations
    // if one of them fails.
    reselecionarDocumentos(Q_Notas);
    enviarFaturamentoSupplierPay();
    solicitarBoletosSupplierPay();
    capturarPagamentosCartao();
    // First is needed because the resolve loop has left the query at its end.
    for (Q_Notas->First(); !Q_Notas->Eof(); Q_Notas->Next())
      cancelarSupplierPay(Q_Notas->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsFloat());
  } catch (const EAbort&) {
    throw;
  } catch (const Exception& e) {
    // Mostly reached from the payment steps or from a note without a key, since resolverNFe logs
    // its own errors. The marks are restored before the message is logged.
    reselecionarDocumentos(Q_Notas);
    exibirLog(e.Message(), clRed);
  }
}
