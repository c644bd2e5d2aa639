// What the manager runs around a send and a resolve: the form's steps put into Passos and
// AposResolverNFe, the credit service and card sales over the selection, the slips after a
// send by the module's own path or the registration service, the trip monitoring and the
// traceability of the shipping lists, and the shipping-list tab's own buttons.
#include "module/edoc_components/U_eDoc_Nativo.h"

#include <QDir>

#include <memory>
#include <vector>

#include "module/edoc_components/U_eDoc_NativoComum_p.h"
#include "module/edoc_control/U_PassosRomaneio.h"
#include "module/edoc_control/U_ServicosEdoc.h"
#include "module/edoc_control/U_eDocObservacao.h"
#include "module/edoc_control/impressao/U_ImpressaoEdoc.h"
#include "module/framework/U_HabilitaControles.h"
#include "module/framework/U_TAVRO.h"
#include "module/printing/U_ImprimeDocumento.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

using namespace nativo::comum;

namespace {

// The slip form's operations (TOperacaoBoleto).
constexpr int kOpEnviar = 0, kOpReenviar = 1;

// Opening a query that is already open does nothing, so it is closed first. That runs the SQL
// again and also fires its BeforeOpen handler, which several queries here rely on to fill their
// keys or parameters.
void ReabrirNativoPassos(TQuery* q) {
  q->Close();
  q->Open();
}

// Reads the company from the row the query stands on; 0 stands for no row.
int EmpresaNativoPassos(const TQuery* q) {
  return Vazia(q) ? 0 : q->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->AsInteger();
}

}  // namespace

// ------------------------------------------------------------------------------- the steps

void TF_eDoc_Nativo::configurarPassos() {
  // The steps hold the form's pointer and read its queries when they are called, not when they are
  // set here. This one looks only at the list the cursor is on.
  Passos.RemessaContaOrdemSemChave = [this] {
    return !Vazia(Q_Romaneio) &&
           romaneioSemChaveAdquirente(Q_Romaneio->FieldByName(QStringLiteral("SEQUENCIAL_ROMANEIO"))->AsInteger());
  };
  Passos.AntesTransmitirRomaneio = [this](TQuery*) {
    validarPreAutorizacoesSupplierPay();
    consultarPagamentosCartao();
  };
  // The order is kept on purpose by callers and by AposResolverNFe alike: the billing goes first,
  // the slips are requested after it, and the card transactions are captured last.
  Passos.AposTransmitirRomaneio = [this](TQuery*) {
    enviarFaturamentoSupplierPay();
    solicitarBoletosSupplierPay();
    capturarTransacoesCartao();
  };
  Passos.GerarBoletosEnvio = [this](TQuery* lista) { gerarBoletosEnvio(lista); };
  Passos.ValePallet = [this](double id) { previewValePallet(id); };
  Passos.EnviarXMLViagemMonitoramento = [this] { enviarXMLViagemMonitoramento(); };
  Passos.EnviarXMLSafeTrace = [this] { enviarXMLSafeTrace(); };
  // Only for a company that hands its lists to the platforms' integration form (layout "T").
  Passos.IntegracaoMonitoramento = [this](TQuery*) {
    if (edocpassos::IntegracaoMonitoramentoConfigurada(EmpresaNativoPassos(queryDocumentoAtual()), false)) enviarIntegracaoMonitoramento();
  };
  // After a send or a re-send on the shipping-list tab.
  Passos.EnviarEmailTransportadora = [this](TQuery* sel) { EnviarEmailTransportadora(sel); };
  Passos.ArquivosEmbarque = [this](TQuery* sel) { enviarArquivosExpedicao(sel); };
  // The e-mail facade's slip e-mail: the fresh selection's slips sent again.
  Passos.EmailBoletos = [this](TQuery*) { gerarBoletosNotas(selecionarNFe(), kOpReenviar); };
  // The slips step reopens notas and moves its cursor, so the loop after it starts again from the
  // first row. The billing cancellation is called for each note in the list, whatever its state;
  // nothing is filtered here.
  AposResolverNFe = [this](TQuery* notas) {
    enviarFaturamentoSupplierPay();
    solicitarBoletosSupplierPay();
    gerarBoletosEnvio(notas);
    capturarTransacoesCartao();
    for (notas->First(); !notas->Eof(); notas->Next())
      cancelarFaturamentoSupplierPay(notas->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsFloat());
  };

  // The registration service's queries take the page's lists before they open.
  Q_NotasPlugBoleto->BeforeOpen = [this](TDataSet*) {
    // Cleared before the test, so with Q_Romaneio closed key 13 stays empty rather than keeping
    // the lists of an earlier run.
    LimpaClausulaIn(13);
    if (!Q_Romaneio->Active()) return;
    // All the lists on the page are taken, ticked or not. The position is kept by record number
    // and put back afterwards; an empty page gives 0 and nothing is restored.
    const int atual = Q_Romaneio->RecNo();
    Q_Romaneio->DisableControls();
    for (Q_Romaneio->First(); !Q_Romaneio->Eof(); Q_Romaneio->Next())
      InsereClausulaIn(13, Q_Romaneio->FieldByName(QStringLiteral("SEQUENCIAL_ROMANEIO"))->Value());
    if (atual > 0) Q_Romaneio->SetRecNo(atual);
    Q_Romaneio->EnableControls();
  };
  Q_NotaSaidaPlugBoleto->BeforeOpen = [this](TDataSet*) {
    // Without a current invoice the parameter is NULL, and a comparison with NULL in SQL matches
    // no row.
    Q_NotaSaidaPlugBoleto->ParamByName(QStringLiteral("ID_NOTA_FISCAL"))
        .SetValue(Vazia(Q_NFe) ? Null() : Q_NFe->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->Value());
  };
  Q_SolicitaPlugBoleto->BeforeOpen = [this](TDataSet*) {
    // Key 12 is filled from the titles in Q_ParametrosPlugBoleto, so that query must still be open
    // when Q_SolicitaPlugBoleto is opened. Closing it earlier in registrarBoletosPlugBoleto would
    // break the printing step.
    LimpaClausulaIn(12);
    for (Q_ParametrosPlugBoleto->First(); !Q_ParametrosPlugBoleto->Eof(); Q_ParametrosPlugBoleto->Next())
      InsereClausulaIn(12, Q_ParametrosPlugBoleto->FieldByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER"))->Value());
  };
  Q_Obs_Bancos->BeforeOpen = [this](TDataSet*) {
    // Bank and account come from the title the cursor is on at the moment of opening. After a move
    // to another title this query has to be reopened to follow it.
    const bool vazia = Vazia(Q_ParametrosPlugBoleto);
    Q_Obs_Bancos->ParamByName(QStringLiteral("BANCO"))
        .SetValue(vazia ? Null() : Q_ParametrosPlugBoleto->FieldByName(QStringLiteral("CODIGO_BANCO"))->Value());
    Q_Obs_Bancos->ParamByName(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE"))
        .SetValue(vazia ? Null() : Q_ParametrosPlugBoleto->FieldByName(QStringLiteral("SEQ_CONTA_CORRENTE_DEFAULT"))->Value());
  };

  // Two buttons, one for each of these names, share the same handler.
  btnDocumentos->OnClick = [this](TObject* s) { btnDocumentosClick(s); };
  btnDocumentosPy->OnClick = [this](TObject* s) { btnDocumentosClick(s); };
  btnGerarBoleto->OnClick = [this](TObject* s) { btnGerarBoletoClick(s); };
  BtnMonitoramento->OnClick = [this](TObject* s) { BtnMonitoramentoClick(s); };
  btnExportaRomaneioExcel->OnClick = [this](TObject* s) { btnExportaRomaneioExcelClick(s); };
  btnTermoCompromisso->OnClick = [this](TObject* s) { btnTermoCompromissoClick(s); };
  btnDesfazerFaturamentoCTe->OnClick = [this](TObject* s) { btnDesfazerFaturamentoCTeClick(s); };
  btnObservacoesViagem->OnClick = [this](TObject* s) { btnObservacoesViagemClick(s); };
}

// ------------------------------------------------------------------------------- credit service and card sales

void TF_eDoc_Nativo::validarPreAutorizacoesSupplierPay() {
  edocpassos::ValidarPreAutorizacoesSupplierPay([this](const QString& t, TColor c) { exibirLog(t, c); });
}
void TF_eDoc_Nativo::enviarFaturamentoSupplierPay() {
  // The module does the work and the form lends it two callbacks: one to write in the log, one to
  // put a note back into the processing state.
  edocpassos::EnviarFaturamentoSupplierPay([this](const QString& t, TColor c) { exibirLog(t, c); },
                                           [](double id) { setarSituacaoNFeProcessamento(id); });
}
void TF_eDoc_Nativo::solicitarBoletosSupplierPay() {
  edocpassos::SolicitarBoletosSupplierPay([this](const QString& t, TColor c) { exibirLog(t, c); });
}
void TF_eDoc_Nativo::consultarPagamentosCartao() {
  edocpassos::ConsultarPagamentosCartao([this](const QString& t, TColor c) { exibirLog(t, c); },
                                        [](double id) { setarSituacaoNFeProcessamento(id); });
}
void TF_eDoc_Nativo::capturarTransacoesCartao() {
  edocpassos::CapturarTransacoesCartao([this](const QString& t, TColor c) { exibirLog(t, c); },
                                       [](double id) { setarSituacaoNFeProcessamento(id); });
}

// Counts the list's orders whose situation is not C or R and whose category demands the key, while
// the list has no closing date or no sales note with a key. Three such orders with the date
// missing give 3, so true; with the date set and one keyed note the count is 0, so false. One
// keyed note is enough for the whole list.
bool TF_eDoc_Nativo::romaneioSemChaveAdquirente(int SequencialRomaneio) {
  try {
    return Valor(QStringLiteral(
                     "SELECT COUNT(*) FROM TAVRO_VEN.PEDIDO P, TAVRO_VEN.CATEGORIA_PEDIDO K, TAVRO_VEN.ROMANEIO R\n"
                     " WHERE P.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO\n"
                     "   AND NVL(P.SITUACAO, ' ') NOT IN ('C', 'R')\n"
                     "   AND K.SEQUENCIAL_CATEGORIA_PEDIDO = P.SEQUENCIAL_CATEGORIA_PEDIDO\n"
                     "   AND NVL(K.EXIGIR_CHAVE_ADIQUIRENTE_ROMAN, 0) = 1\n"
                     "   AND R.SEQUENCIAL_ROMANEIO = P.SEQUENCIAL_ROMANEIO\n"
                     "   AND (R.DATA_FECHAMENTO_REMESSA IS NULL\n"
                     "        OR NOT EXISTS (SELECT 1 FROM TAVRO_VEN.NOTA_VENDA_ADQUIRENTE A\n"
                     "                        WHERE A.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO\n"
                     "                          AND A.CHAVE_ACESSO_NOTA_VENDA IS NOT NULL))"),
                 {{"SEQUENCIAL_ROMANEIO", Variant(SequencialRomaneio)}})
               .AsInteger() > 0;
  } catch (const EAbort&) {
    // Passed on so that an abort is not written to the log as a server error.
    throw;
  } catch (const std::exception& e) {
    // A failed query is shown in the log and answers false, the same answer as a list with nothing
    // lacking.
    exibirLog(MensagemServidor(Mensagem(e)), clRed);
    return false;
  }
}

int TF_eDoc_Nativo::parametroCredPresumido(int codigo_empresa) {
  const Variant v = Valor(QStringLiteral("SELECT NVL(ENVIA_GRUPO_CRED_PRESUMIDO_XML, 0) FROM TAVRO_FIS.PARAMETRO_LIVROS\n"
                                         " WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA"),
                          {{"CODIGO_EMPRESA", Variant(codigo_empresa)}});
  // NVL covers a row whose column is null and this test covers a company without a row; both end
  // as 0.
  return VarIsNull(v) ? 0 : v.AsInteger();
}

// ------------------------------------------------------------------------------- slips

void TF_eDoc_Nativo::reabrirNotasPlugBoleto() {
  // Only the query of the visible tab is reopened, the shipping lists being tried first. On the
  // other tabs neither is touched.
  if (TabSheetRomaneio->TabVisible()) ReabrirNativoPassos(Q_NotasPlugBoleto);
  else if (TabSheetNFe->TabVisible()) ReabrirNativoPassos(Q_NotaSaidaPlugBoleto);
}

void TF_eDoc_Nativo::reabrirParametrosPlugBoleto() {
  // The text is set again from FSQLPlugBoleto at each opening, so a change made to the query's SQL
  // in between does not last.
  Q_ParametrosPlugBoleto->Close();
  Q_ParametrosPlugBoleto->SQL().SetText(FSQLPlugBoleto);
  Q_ParametrosPlugBoleto->Open();
}

void TF_eDoc_Nativo::fecharConsultasPlugBoleto() {
  for (TQuery* q : {Q_SolicitaPlugBoleto, Q_ParametrosPlugBoleto, Q_NotasPlugBoleto, Q_NotaSaidaPlugBoleto, Q_Obs_Bancos})
    q->Close();
}

// Gives the type of the account on the first title. It is not a plain read: it reopens the notes
// and title queries, which refills their keys and moves their cursors, so callers run it before
// filling keys of their own.
QString TF_eDoc_Nativo::tipoRemessaContaPadrao() {
  reabrirNotasPlugBoleto();
  reabrirParametrosPlugBoleto();
  Q_ParametrosPlugBoleto->First();
  // Without a title the account is NULL, the query below finds no row, and the result falls
  // through to "SM".
  const Variant conta = Vazia(Q_ParametrosPlugBoleto)
                            ? Null()
                            : Q_ParametrosPlugBoleto->FieldByName(QStringLiteral("SEQ_CONTA_CORRENTE_DEFAULT"))->Value();
  // An account with a registration id gives 'PG' whatever its remittance type is; only without
  // that id does TIPO_REMESSA count. A blank type also ends as "SM".
  const Variant tipo = Valor(QStringLiteral("SELECT DECODE(CC.ID_CONTA_PLUGBOLETO, NULL, CC.TIPO_REMESSA, 'PG')\n"
                                            "  FROM TAVRO_FIN.CONTA_CORRENTE CC\n"
                                            " WHERE CC.SEQUENCIAL_CONTA_CORRENTE = :SEQUENCIAL_CONTA_CORRENTE"),
                             {{"SEQUENCIAL_CONTA_CORRENTE", conta}});
  const QString t = VarToStr(tipo).trimmed();
  return t.isEmpty() ? QStringLiteral("SM") : t;
}

bool TF_eDoc_Nativo::verificarHomologacaoBoletos() {
  // Without a receivable title there is no slip to make: nothing to refuse.
  return edocpassos::VerificarHomologacaoBoletos(true);
}

void TF_eDoc_Nativo::gerarBoletosNotas(TQuery* Lista, int Operacao) {
  // Keys 7 and 9 are emptied on every way out, including the early return and the swallowed abort,
  // so the next run does not inherit these invoices.
  struct Limpa {
    ~Limpa() {
      LimpaClausulaIn(7);
      LimpaClausulaIn(9);
    }
  } limpa;
  try {
    // Read before the keys are filled: the account's query refills key 9 with the page's invoices.
    const bool proprio = tipoRemessaContaPadrao() == u"SM";
    LimpaClausulaIn(7);
    // Only invoices whose situation begins with A are taken; the rest of the selection gets no
    // slip here.
    for (Lista->First(); !Lista->Eof(); Lista->Next())
      if (Texto(Lista, "SITUACAO").startsWith(u'A')) InsereClausulaIn(7, Lista->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->Value());
    // Reopened once key 7 is complete, so that it runs against the invoices just listed.
    ReabrirNativoPassos(Q_Documentos_Financeiros);
    LimpaClausulaIn(9);
    bool inseriu = false;
    for (Q_Documentos_Financeiros->First(); !Q_Documentos_Financeiros->Eof(); Q_Documentos_Financeiros->Next()) {
      // Rows marked "S" in DUPLICATA are left out. If that leaves no row, inseriu stays false and
      // the method ends below without creating the slip object.
      if (Texto(Q_Documentos_Financeiros, "DUPLICATA") == u"S") continue;
      InsereClausulaIn(9, Q_Documentos_Financeiros->FieldByName(QStringLiteral("SEQUENCIAL_NOTA_SAIDA"))->Value());
      inseriu = true;
    }
    // Two reasons to stop: nothing was inserted, or the account is not of type "SM". The second
    // matters because Passos.EmailBoletos calls this method directly, without the choice made in
    // gerarBoletosEnvio.
    if (!inseriu || !proprio) return;
    // The loop left the cursor at the end, and the company is read from the current row.
    Q_Documentos_Financeiros->First();
    const std::unique_ptr<IGeracaoBoletos> boletos = NovaGeracaoBoletos();
    boletos->Configurar(EmpresaNativoPassos(Q_Documentos_Financeiros), 1, 0);
    exibirLog(QString(), clBlack);
    if (verificarHomologacaoBoletos()) {
      exibirLog(QStringLiteral("Iniciando geração e envio dos Boletos..."), clBlack);
      // A false result is only logged, so the caller carries on after failed slips.
      if (boletos->GerenciarGeracaoBoleto(Operacao, true, false, false))
        exibirLog(QStringLiteral("Geração dos Boletos Concluída..."), clGreen);
      else
        exibirLog(QStringLiteral("Falha no Envio dos Boletos!"), clRed);
    }
  } catch (const EAbort&) {
    // The slip form ends its run silently after its own box (no title to issue, a title
    // without bank or account): the step ends there, and the send that called it goes on.
  } catch (const std::exception& e) {
    exibirLog(Mensagem(e), clRed);
  }
}

// Chooses the path by the account's type: "SM" goes to the module's own slips, a type accepted by
// RegistroDeBoletos goes to the registration service, and for another type nothing is issued.
// Lista is reopened first so the situation and the digit line are those left by the send.
void TF_eDoc_Nativo::gerarBoletosEnvio(TQuery* Lista) {
  ReabrirNativoPassos(Lista);
  const QString tipo = tipoRemessaContaPadrao();
  if (tipo == u"SM") {
    Lista->First();
    // The first row decides for the whole list: if its digit line is empty the operation is 0,
    // send; if it is filled the operation is 1, re-send, even for later rows without a line.
    gerarBoletosNotas(Lista, Texto(Lista, "LINHA_DIGITAVEL").isEmpty() ? kOpEnviar : kOpReenviar);
  } else if (edocpassos::RegistroDeBoletos(tipo)) {
    registrarBoletosPlugBoleto();
  }
}

void TF_eDoc_Nativo::gerarNossoNumeroTitulo(int sequencial_titulo_receber) {
  edocpassos::GerarNossoNumeroTitulo(sequencial_titulo_receber);
}

void TF_eDoc_Nativo::registrarBoletosPlugBoleto() {
  // The work keys and the queries are left clean however the run ends.
  struct Fim {
    // Declared before the first query is opened, so its cleanup also covers a failure in the
    // reopening itself.
    TF_eDoc_Nativo* f;
    ~Fim() {
      for (int chave : {9, 10, 12, 13}) LimpaClausulaIn(chave);
      f->fecharConsultasPlugBoleto();
    }
  } fim{this};
  // The notes come before the titles: opening the notes query on the shipping-list tab is what
  // fills key 13.
  reabrirNotasPlugBoleto();
  reabrirParametrosPlugBoleto();
  // A reference to the form's query, not a copy of its rows, so it stays valid after the reopening
  // further down and then shows the new rows.
  TQuery& titulos = *Q_ParametrosPlugBoleto;
  titulos.First();
  const QString numero = Texto(&titulos, "NUMERO_TITULO_BANCO");
  // The first title stands for all of them: when its bank number is empty or just ".", a number is
  // generated for every title in the list. With three titles and "." in the first, that makes
  // three calls.
  if (!titulos.IsEmpty() && (numero.isEmpty() || numero == u".")) {
    // The ids are gathered before any number is generated, so the walk does not depend on what the
    // generation does to the data.
    QList<int> todos;
    for (titulos.First(); !titulos.Eof(); titulos.Next())
      todos << titulos.FieldByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER"))->AsInteger();
    for (int t : todos) gerarNossoNumeroTitulo(t);
    // The numbers just generated are not in the rows already fetched, so the titles are read again
    // before being sent.
    reabrirParametrosPlugBoleto();
  }
  if (!titulos.IsEmpty()) {
    RichProgresso->Lines()->Add(QStringLiteral("Integração PlugBoleto. Incluindo boletos, Aguarde..."));
    const TCursor anterior = Screen->Cursor();
    Screen->SetCursor(crHourGlass);
    // Puts the earlier cursor back when the block is left, also when the abort below is passed on.
    struct Cursor {
      TCursor c;
      ~Cursor() { Screen->SetCursor(c); }
    } cursor{anterior};
    titulos.First();
    try {
      NovoRegistroBoletos()->IncluiBoletosPlugBoleto(this, titulos, *Q_Obs_Bancos, RichProgresso);
    } catch (const EAbort&) {
      throw;
    } catch (const std::exception& e) {
      // The client's failure ends its inclusion, not the run: the titles it already registered
      // still get their status, PDF and print below.
      exibirLog(Mensagem(e), clRed);
    }
    Aguardar(150);
  }
  // The pause is skipped when the log holds exactly one line, as when it started empty and the
  // inclusion wrote nothing after the first message.
  if (RichProgresso->Lines()->Count() != 1) {
    RichProgresso->Lines()->Add(QStringLiteral("Integração PlugBoleto. Processando boletos..."));
    // Lets the window paint the new line before the wait begins.
    Application->ProcessMessages();
    Aguardar(3500);
  }
  // Runs while Q_ParametrosPlugBoleto is still open, as key 12 is filled from it; the cleanup
  // closes the queries only after this returns.
  imprimirBoletosRegistrados();
}

void TF_eDoc_Nativo::imprimirBoletosRegistrados() {
  // Reopened for its first row, from which the company for the slip object is taken.
  ReabrirNativoPassos(Q_NFeSelecionada);
  const std::unique_ptr<IGeracaoBoletos> boletos = NovaGeracaoBoletos();
  boletos->Configurar(EmpresaNativoPassos(Q_NFeSelecionada), 0, 0);
  // Opening it fires the BeforeOpen handler that fills key 12. With no title found the method
  // leaves before the service is consulted.
  ReabrirNativoPassos(Q_SolicitaPlugBoleto);
  if (Q_SolicitaPlugBoleto->IsEmpty()) return;
  // The consultation comes before the loop, so each title's slip is loaded after the service has
  // been asked about it.
  NovoRegistroBoletos()->ConsultaBoletosPlugBoleto(this, *Q_SolicitaPlugBoleto, QStringLiteral("GESTAO_VENDAS"),
                                                   QStringLiteral("E-DOC"), QString(), RichProgresso);
  QStringList arquivos;
  for (Q_SolicitaPlugBoleto->First(); !Q_SolicitaPlugBoleto->Eof(); Q_SolicitaPlugBoleto->Next()) {
    const QString caminho =
        boletos->carregarBoleto(Q_SolicitaPlugBoleto->FieldByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER"))->AsFloat());
    // A title without a file is skipped and the others still print, together in one call: three
    // titles with one missing file print two.
    if (!caminho.isEmpty()) arquivos << caminho;
  }
  if (!arquivos.isEmpty()) boletos->ImprimeBoletosGerados(arquivos);
}

// ------------------------------------------------------------------------------- trip monitoring and traceability

void TF_eDoc_Nativo::enviarXMLViagemMonitoramento() {
  // The company is that of the current document, or 0 when there is none.
  edocpassos::EnviarViagensMonitoramento(EmpresaNativoPassos(queryDocumentoAtual()), true,
                                         [this](const QString& t, TColor c) { exibirLog(t, c); });
}

void TF_eDoc_Nativo::enviarXMLSafeTrace() {
  edocpassos::EnviarRomaneiosSafeTrace(EmpresaNativoPassos(queryDocumentoAtual()),
                                       [this](const QString& t, TColor c) { exibirLog(t, c); });
}

void TF_eDoc_Nativo::enviarIntegracaoMonitoramento() {
  edocpassos::EnviarIntegracaoMonitoramento(this, EmpresaNativoPassos(queryDocumentoAtual()), true,
                                            [this](const QString& t, TColor c) { exibirLog(t, c); });
}

void TF_eDoc_Nativo::BtnMonitoramentoClick(TObject*) {
  if (!BtnMonitoramento->Enabled()) return;
  if (MessageDlg(QStringLiteral("Confirma o envio do XML Viagem para Monitoramento?"), mtConfirmation, mbYesNo) != mrYes)
    return;
  // Called for the selection it stores, which is why its return value is dropped; it has to come
  // before the send.
  selecionarNFe();
  enviarXMLViagemMonitoramento();
}

// ------------------------------------------------------------------------------- shipping-list tab

void TF_eDoc_Nativo::btnExportaRomaneioExcelClick(TObject*) {
  // An empty list exports nothing and shows no message.
  if (!Vazia(Q_Romaneio)) ExportaGridExcel(DBTVRomaneio);
}

void TF_eDoc_Nativo::btnTermoCompromissoClick(TObject*) {
  // The parameters are read on first use and stay open, so later clicks use the row already
  // loaded.
  if (!Q_ParametrosVendas->Active()) {
    Q_ParametrosVendas->ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsInteger(EmpresaNativoPassos(queryDocumentoAtual()));
    Q_ParametrosVendas->Open();
  }
  const QString modelo = Texto(Q_ParametrosVendas, "ID_DOCUMENTO_TERMO_COMPROMISSO");
  if (modelo.isEmpty()) {
    MessageDlg(QStringLiteral("É necessário parametrizar o documento referente ao Termo de Compromisso nos Parâmetros "
                              "Comerciais aba Faturamento. Verifique!"),
               mtWarning, mbOK);
    // The abort comes before the selection is rebuilt, so a missing model leaves the stored keys
    // as they were.
    Abort();
  }
  // The query below reads the invoices from CLAUSULA_IN under key 1, so the selection must be
  // stored before it opens.
  selecionarNFe();
  TQuery q;
  q.SetDatabaseName(QStringLiteral("Data_Base"));
  q.SQL().SetText(QStringLiteral("SELECT DISTINCT NS.SEQUENCIAL_ROMANEIO SEQUENCIAL_ROMANEIO\n"
                                 "FROM TAVRO_MAT.NOTA_SAIDA NS\n"
                                 "WHERE NS.ID_NOTA_FISCAL IN (SELECT NUMERO FROM TAVRO.CLAUSULA_IN WHERE CHAVE = 1)"));
  q.Open();
  QStringList romaneios;
  for (; !q.Eof(); q.Next())
    if (!q.Fields()[0]->IsNull()) romaneios << q.Fields()[0]->AsString();
  const QString texto = romaneios.join(QStringLiteral("\r\n"));
  // With no list among the selected invoices the click ends here, without a message or a preview.
  if (texto.isEmpty()) return;
  TParams params;
  // All the lists travel in one text parameter, one number per line, so the document is produced
  // in a single run.
  params.CreateParam(ftString, QStringLiteral("SEQUENCIAL_ROMANEIO"), ptInput).SetAsString(texto);
  // The printer finds its run-time parts through its global; it is released however the run ends.
  struct Impressora {
    Impressora() { F_ImprimeDocumento = new TF_ImprimeDocumento(Application); }
    ~Impressora() { FreeAndNil(F_ImprimeDocumento); }
  } impressora;
  F_ImprimeDocumento->ImprimeDocumentoSemTela(modelo.toDouble(), params, F_ImprimeDocumento->B_Visualiza);
}

