// Sending NF-e through the component: the "Envia" button, the selection's lot (stamped,
// built, converted, signed, sent synchronously or as a lot whose receipt is polled), the EPEC
// event, the single re-send, what is stored on each document and the steps after a send.
#include <QDir>
#include <QFile>
#include <QThread>
#include <map>

#include "module/edoc_control/U_ClienteEdoc.h"
#include "module/edoc_control/U_ControleTipoDocumento.h"
#include "module/edoc_control/U_DataFaturamento.h"
#include "module/edoc_control/U_RetornoSefaz.h"
#include "module/edoc_components/U_FonteTX2NFeNativo.h"
#include "module/edoc_components/U_eDoc_Nativo.h"
#include "module/edoc_components/U_StatusServidorNativo.h"
#include "module/edoc_components/U_eDoc_NativoComum_p.h"
#include "module/edoc_components/U_eDoc_Nativo_p.h"
#include "module/edoc_control/tx2/U_FonteNFe.h"
#include "module/framework/U_RetornoEdoc.h"
#include "module/framework/U_TAVRO.h"
#include "module/framework/U_Utilitarios.h"
#include "platform/files/IniFiles.h"
#include "platform/rtl/Classes.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "platform/vendor/Componentes.h"

using namespace nativo::comum;

namespace {

// The same lot number goes with every send below, EPEC included. Answers are told apart by receipt
// and access key, so the number does not need to be unique here.
const QString kLoteNativoEnvio = QStringLiteral("1");

// Codes of a registered EPEC event: the documents wait in P for their transmission.
bool EpecRegistrado(const QString& codigo) { return codigo == u"124" || codigo == u"135" || codigo == u"136"; }

// Turns the buttons on again when its scope ends, by return or by exception. It holds a plain
// pointer and must not outlive the form.
struct Reabilita {
  TF_eDoc_Nativo* f;
  bool extras;
  ~Reabilita() { f->habilitaBotoes(true, extras); }
};

// What is kept of each invoice once the selection's cursor has moved on: the id to store results
// under, the key to match the answers with and the number for the log.
struct DocumentoNativoEnvio {
  double id;
  QString chave, numero;
};

// The access key carries the emission mode in its 35th digit under its check digit: a
// document stamped in another mode gets the key of that mode, as the authority demands.
void ChaveDaForma(double id, int forma) {
  const QString chave = VarToStr(Valor(QStringLiteral("SELECT CHAVE_ACESSO FROM TAVRO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :ID"),
                                       {{"ID", Variant(id)}}));
  const QString nova = ChaveDoTipoEmissao(chave, QString::number(forma));
  // A key that already carries this form, as in a normal send of a normal invoice, causes no
  // write.
  if (nova == chave) return;
  // The block commits by itself, so the new key stays stored even when the lot fails afterwards.
  Executar(QStringLiteral("Problemas ao setar a forma de Emissão para Contingência! "),
           QStringLiteral("begin\n"
                          "  update tavro_nfe.nota_fiscal set chave_acesso = :chave where id_nota_fiscal = :id_nota_fiscal;\n"
                          "  commit;\n"
                          "end;"),
           {{"chave", Variant(nova)}, {"id_nota_fiscal", Variant(id)}});
}

}  // namespace

void TF_eDoc_Nativo::gravarArquivoTX2(const TNFe& nfe) {
  try {
    // An invoice without text stores an empty one. The block commits at once, independently of the
    // rest of the send.
    Executar(QString(),
             QStringLiteral("begin\n"
                            "  update tavro_nfe.nota_fiscal set arquivo_tx2 = :tx2 where id_nota_fiscal = :id_nota_fiscal;\n"
                            "  commit;\n"
                            "end;"),
             {{"tx2", Variant(nfe.NFe ? nfe.NFe->Text() : QString())}, {"id_nota_fiscal", Variant(nfe.id_nota)}});
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception&) {
    // The text is sent all the same; storing it is a convenience.
  }
}

// Builds the text of one invoice. Only the id goes in; the builder fills the same TNFe, and
// transmitirLoteNFe then reads its text and access key without testing them.
TNFe TF_eDoc_Nativo::gerarTX2NFe(double id_nota) {
  edoc::tx2::TContextoNFe ctx;
  // The environment is taken from the label on the form, so the status or the component must have
  // filled it before.
  ctx.ambiente = lblAmbiente->Caption();
  ctx.impressoraEdoc = impressoraEdoc();
  ctx.log = [this](const QString& t, bool erro) { exibirLog(t, erro ? clRed : clBlack); };
  // The builder hands back an id and a text, and this wraps them in a TNFe because
  // gravarArquivoTX2 takes one. A failure to store does not stop the build, except for EAbort.
  ctx.gravar = [](int id, const QString& texto) {
    TNFe n;
    n.id_nota = id;
    n.NFe = std::make_shared<TStringList>();
    n.NFe->SetText(texto);
    gravarArquivoTX2(n);
  };
  nativo::TFonteTX2NFeBanco fonte(std::move(ctx));
  TNFe nfe;
  nfe.id_nota = int(id_nota);
  nativo::gerarTX2NFe(nfe, fonte);
  return nfe;
}

// Brings the number, series and key stored in the table into the selection's row and into the
// matching row on screen. The lot calls it after ChaveDaForma, which may have changed the key
// behind both queries.
void TF_eDoc_Nativo::atualizarNumeracaoDocumento(TQuery* Lista) {
  if (Vazia(Lista)) return;
  const Variant id = Lista->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->Value();
  TQuery q;
  q.SetDatabaseName(QStringLiteral("Data_Base"));
  q.SQL().SetText(QStringLiteral("SELECT NUMERO_DOCUMENTO, SERIE, CHAVE_ACESSO FROM TAVRO_NFE.NOTA_FISCAL "
                                 "WHERE ID_NOTA_FISCAL = :ID_NOTA_FISCAL"));
  q.ParamByName(QStringLiteral("ID_NOTA_FISCAL")).SetValue(id);
  q.Open();
  if (!q.IsEmpty()) {
    auto escrever = [&](TQuery* destino) {
      destino->Edit();
      // FindField lets a query lack one of the three columns; that column is then skipped.
      for (const char* c : {"NUMERO_DOCUMENTO", "SERIE", "CHAVE_ACESSO"})
        if (TField* f = destino->FindField(QString::fromLatin1(c))) f->SetValue(q.FieldByName(QString::fromLatin1(c))->Value());
      destino->Post();
    };
    TQuery* lista = queryDocumentoAtual();
    // The list on screen is touched only if it is open, is not the selection itself and contains
    // the invoice. Locate also moves its cursor there.
    if (lista && lista != Lista && lista->Active() && lista->Locate(QStringLiteral("ID_NOTA_FISCAL"), id)) escrever(lista);
    escrever(Lista);
  }
  // Lets the form repaint while a long lot is being built. btnEnviaClick has already switched the
  // buttons off by then.
  Application->ProcessMessages();
}

// The printer is kept both in the member and in an INI file in the temporary directory, under the
// NFe section.
void TF_eDoc_Nativo::gravarImpressora() {
  FNomeImpressora = cmbImpressoras->Text();
  TIniFile edoc(GetNomeDiretorioTemp() + QStringLiteral("eDOC.ini"));
  edoc.WriteString(QStringLiteral("NFe"), QStringLiteral("Printer"), FNomeImpressora);
}

// ------------------------------------------------------------------------------- billing date

void TF_eDoc_Nativo::validarDataFaturamento(const QString& dataFaturamento, const QString& dataSaida, int codigoEmpresa) {
  edoc::validarDataFaturamento(dataFaturamento, dataSaida, codigoEmpresa);
}

void TF_eDoc_Nativo::verificaDataFaturamentoRomaneio() {
  // The check applies only when the parameter is 1 and a shipping list is loaded; otherwise the
  // send goes on without it.
  if (vParametroDataFaturamento != 1 || Vazia(Q_Romaneio)) return;
  TQuery q;
  q.SetDatabaseName(QStringLiteral("Data_Base"));
  q.SQL().SetText(QStringLiteral("SELECT FORMA_EMISSAO, DATA_SAIDA_ENTRADA FROM TAVRO_NFE.NOTA_FISCAL "
                                 "WHERE ID_NOTA_FISCAL = :ID_NOTA_FISCAL"));
  // Goes through all rows of the shipping list, not just the marked ones, and leaves the cursor at
  // the end. An exception from the check ends the click before anything is stamped or sent.
  for (Q_Romaneio->First(); !Q_Romaneio->Eof(); Q_Romaneio->Next()) {
    q.Close();
    q.ParamByName(QStringLiteral("ID_NOTA_FISCAL")).SetValue(Q_Romaneio->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->Value());
    q.Open();
    // Invoices already stamped with a form other than 1 are skipped, and so are rows without an
    // invoice.
    if (q.IsEmpty() || q.FieldByName(QStringLiteral("FORMA_EMISSAO"))->AsInteger() != 1) continue;
    validarDataFaturamento(vDataFaturamento, FormatDateTime(QStringLiteral("dd/mm/yyyy"),
                                                            q.FieldByName(QStringLiteral("DATA_SAIDA_ENTRADA"))->AsDateTime()),
                           vCodigoEmpresa);
  }
}

// ------------------------------------------------------------------------------- the button

void TF_eDoc_Nativo::btnEnviaClick(TObject*) {
  if (FIs_NFCe) {
    MessageDlg(QStringLiteral("Atenção! Operação não permitida. O envio de documento NFC-e deve ser feito pelo PDV!"), mtWarning,
               mbOK);
    return;
  }
  verificaDataFaturamentoRomaneio();
  if (FSemControle) {
    MessageDlg(QStringLiteral("Atenção! \"Não poder ser efetuado o Envio do Documento Fiscal\"! Processo sem Controle."),
               mtWarning, mbOK);
    // Abort raises EAbort, which ends the click with no further message. The buttons are still on
    // at this point, so nothing has to be restored.
    Abort();
  }
  habilitaBotoes(false, false);
  {
    // The inner block ends the guard's life before the shipping list steps, so the buttons are
    // back on while those run. The MDF-e, CT-e and NFS-e branches return from inside it and never
    // reach those steps.
    Reabilita reabilita{this, false};
    if (abaMDFeAtiva()) {
      enviarMDFe(selecionarMDFe());
      return;
    }
    // The NFS-e send comes with its kind.
    if (abaCTeAtiva()) {
      enviarCTe(selecionarCTe());
      return;
    }
    if (NFSeVisivel()) {
      enviarNFSe(selecionarNFSe());
      return;
    }
    enviarNFeSelecionadas(selecionarNFe());
  }
  // Each step is optional and gets the selection read anew, because the send and the step before
  // it may have moved the cursor or changed the documents.
  if (TabSheetRomaneio->TabVisible()) {
    if (Passos.EnviarEmailTransportadora) Passos.EnviarEmailTransportadora(selecionarNFe());
    if (Passos.ArquivosEmbarque) Passos.ArquivosEmbarque(selecionarNFe());
  }
}

void TF_eDoc_Nativo::enviarNFeSelecionadas(TQuery* sel) {
  // Nothing is cleared or stamped when the selection does not admit the operation.
  if (!verificaSelecaoOperacao(QStringLiteral("E"))) return;
  const bool romaneio = TabSheetRomaneio->TabVisible();
  try {
    RichProgresso->Lines()->Clear();
    if (romaneio && Passos.AntesTransmitirRomaneio) Passos.AntesTransmitirRomaneio(sel);
    // The result is not used here, so the steps below also run after a refusal that threw no
    // exception.
    transmitirLoteNFe(sel);
    if (romaneio && Passos.AposTransmitirRomaneio) Passos.AposTransmitirRomaneio(sel);
    exibirLog(QString(), clBlack);
    if (Passos.GerarBoletosEnvio) Passos.GerarBoletosEnvio(sel);
    try {
      // Takes only the current row of the selection. Ordinary errors stop here, while EAbort still
      // ends the whole sequence.
      if (Passos.ValePallet && !Vazia(sel)) Passos.ValePallet(sel->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsFloat());
    } catch (const EAbort&) {
      throw;
    } catch (const std::exception&) {
      // The voucher's preview never stops a send.
    }
    // The marks are put back on all three ways out: here, after an abort and after an error.
    remarcaSelecaoNFe(sel);
    if (utilizaSistemaMonitoramento && Passos.EnviarXMLViagemMonitoramento) Passos.EnviarXMLViagemMonitoramento();
    if (utilizaIntegracaoSafeTrace && Passos.EnviarXMLSafeTrace) Passos.EnviarXMLSafeTrace();
    if (Passos.IntegracaoMonitoramento) Passos.IntegracaoMonitoramento(sel);
  } catch (const EAbort&) {
    remarcaSelecaoNFe(sel);
    throw;
  } catch (const std::exception& e) {
    // An ordinary error is shown in red and goes no further, so btnEnviaClick continues with its
    // shipping list steps. An abort is thrown on and skips them.
    remarcaSelecaoNFe(sel);
    exibirLog(QString(), clBlack);
    exibirLog(Mensagem(e), clRed);
  }
}

// ------------------------------------------------------------------------------- the lot

TRetornoManager TF_eDoc_Nativo::transmitirLoteNFe(TQuery* sel) {
  TRetornoManager resultado;
  // This check and the next come before any document is stamped, so a refusal here returns an
  // empty result and leaves the invoices untouched.
  if (TabSheetRomaneio->TabVisible() && Passos.RemessaContaOrdemSemChave && Passos.RemessaContaOrdemSemChave()) {
    exibirLog(MensagemServidor(QStringLiteral(
                  "Não foi possível transmitir a nota. Para faturamentos do tipo Remessa por Conta e Ordem é necessário informar "
                  "a Chave de Acesso da Nota de Venda do Adquirente no Fechamento do Romaneio e Fechar a Remessa.")),
              clRed);
    return resultado;
  }
  if (TabSheetOrdemCompra->TabVisible()) {
    // Entry (0) and outgoing (1) invoices may not share a lot: types 0, 0 pass, while 0, 1 is
    // refused with the request to send the entry first.
    bool entrada = false, saida = false;
    for (sel->First(); !sel->Eof(); sel->Next()) {
      const int tipo = sel->FieldByName(QStringLiteral("TIPO_DOCUMENTO"))->AsInteger();
      entrada = entrada || tipo == 0;
      saida = saida || tipo == 1;
    }
    if (entrada && saida) {
      MessageDlg(QStringLiteral("Por favor, selecione e envie primeiro a Nota de Entrada e depois a Nota de Devolução!"), mtWarning,
                 mbOK);
      return resultado;
    }
  }

  exibirLog(QStringLiteral("Montando lote de envio NFe..."), clBlack);
  // Read once, before the loop, so that all invoices of the lot are handled under the same mode
  // even if messages are processed meanwhile.
  const TFormaEmissao modo = obterFormaEmissao();
  std::vector<DocumentoNativoEnvio> docs;
  // Holds the ids already moved to P, while docs holds only those fully built. If the third
  // invoice fails in the builder, docs has two entries but three must go back to typing.
  std::vector<double> emProcessamento;
  double empresa = 0;
  QString modelo;
  // enviando separates failures before the transmission from those during it, which are treated
  // differently in the handlers below.
  bool sincrono = false, enviando = false;
  QString resposta;
  // A lot refused before it left (builder, conversion, schema, signature, certificate): its
  // documents go back to typing in the normal mode, to be mended and sent again.
  auto devolver = [&] {
    for (double id : emProcessamento) {
      setarSituacaoNFeDigitacao(id);
      setarFormaEmissao(id, 1, QString());
    }
  };
  try {
    QString lote;
    for (sel->First(); !sel->Eof(); sel->Next()) {
      const double id = sel->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsFloat();
      // Only an invoice still in form 1 takes the current mode. One stamped earlier in contingency
      // keeps its form and its key.
      if (sel->FieldByName(QStringLiteral("FORMA_EMISSAO"))->AsInteger() == 1) {
        setarFormaEmissao(id, modo.codigo, motivoContingencia());
        // devolver sets the form back to 1 but leaves the key alone; the next send passes here
        // again and gives the key the mode then in use.
        ChaveDaForma(id, modo.codigo);
      }
      // The id is noted right after the status changes and before the checks that may throw, so
      // that devolver can reach it.
      setarSituacaoNFeProcessamento(id);
      emProcessamento.push_back(id);
      validarRegraTransportadora(id);
      atualizarNumeracaoDocumento(sel);
      const TNFe nfe = gerarTX2NFe(id);
      QString texto = nfe.NFe->Text();
      // The texts are joined end to end. Without the closing line break, the last field of one
      // invoice would run into the first of the next.
      if (!texto.endsWith(u'\n')) texto += QStringLiteral("\r\n");
      lote += texto;
      const QString numero = Texto(sel, "NUMERO_DOCUMENTO");
      exibirLog(QStringLiteral("NFe ") + numero + QStringLiteral(" adicionado ao lote."), clBlack);
      docs.push_back({id, nfe.chave_acesso, numero});
      // Both keep the values of the last invoice. They serve only to decide on the synchronous
      // send, which needs a lot of one, so there they are that invoice's own.
      empresa = empresaNota(id);
      modelo = modeloDocumentoNFe(id);
    }
    // An empty selection ends here, before the component is called.
    if (docs.empty()) return resultado;

    exibirLog(QStringLiteral("Enviando Lote...aguardando retorno da SEFAZ"), clBlack);
    const QString xml = spdNFe->ConverterLoteParaXml(lote, QStringLiteral("lkTXTDataSet"), QStringLiteral("pl_010b"), false);

    if (modo.descricao == u"EPEC") {
      // The event carries the server's time converted to the issuing state's zone, not the clock
      // of this machine.
      const THoraEvento hora = HoraEventoEstado(DataServidor(), spdNFe->UF);
      const QString evento = spdNFe->MontarEPEC(kLoteNativoEnvio, xml, hora.dataHora, hora.fuso);
      const QString assinado = spdNFe->AssinarEPEC(evento);
      // Set after signing and just before sending. An error above this line returns the invoices
      // to typing; one below it leaves them in P, unless the component reports that nothing was
      // sent.
      enviando = true;
      resposta = spdNFe->EnviarEPEC(kLoteNativoEnvio, assinado);
    } else {
      const QString assinado = spdNFe->AssinarNota(xml);
      QString letra = lblAmbiente->Caption().left(1);
      // The letter comes from the label, then from the NFC-e component if there is one, giving H
      // or P, and is P when neither helps.
      if (letra.isEmpty() && spdNFCe)
        letra = (spdNFCe->Ambiente() == vendor::TAmbienteDFe::akHomologacao ? QStringLiteral("Homologação")
                                                                             : QStringLiteral("Produção"))
                    .left(1);
      if (letra.isEmpty()) letra = QStringLiteral("P");
      const TDateTime vigencia =
          edoc::tx2::obterVigenciaNotaTecnica(QStringLiteral("2025.001"), modelo, letra, 1.01, int(empresa));
      // Synchronous only when the effective date has been reached, is not below the fixed minimum,
      // and the lot has a single invoice. Two invoices go by receipt even when the rule is in
      // force.
      sincrono = Date() >= vigencia && vigencia >= EncodeDate(2025, 1, 1) && docs.size() <= 1;
      enviando = true;
      resposta = sincrono ? spdNFe->EnviarNFSincrono(kLoteNativoEnvio, assinado, false) : spdNFe->EnviarNF(kLoteNativoEnvio, assinado, false);
    }
  } catch (const vendor::ENadaEnviado&) {
    // This exception returns the invoices to typing whatever enviando says, because it may arrive
    // after the flag was set.
    devolver();
    throw;
  } catch (const std::exception&) {
    // What failed on its way may have reached the authority: it waits in P for Resolve.
    if (!enviando) devolver();
    throw;
  }

  if (modo.descricao == u"EPEC") {
    exibirLog(QStringLiteral("Finalizada transmissao EPEC"), clBlack);
    // Each document's event is read on its own: registered, it waits in P; refused, it goes
    // back to typing in the normal mode; the others of the lot are not touched.
    const QString codigoLote = ExtrairTextoEntre(resposta, QStringLiteral("<cStat"), QStringLiteral("</cStat")).trimmed();
    const QString motivoLote = ExtrairTextoEntre(resposta, QStringLiteral("<xMotivo"), QStringLiteral("</xMotivo"));
    std::map<QString, std::pair<QString, QString>> eventos;
    // Cuts the answer into one block per event. A block without its closing tag runs to the end of
    // the text, since a length of -1 takes the rest.
    for (int de = resposta.indexOf(QLatin1String("<retEvento")); de >= 0;
         de = resposta.indexOf(QLatin1String("<retEvento"), de + 1)) {
      const int ate = resposta.indexOf(QLatin1String("</retEvento>"), de);
      const QString ev = resposta.mid(de, ate < 0 ? -1 : ate - de);
      // Filed under the access key, so the order of the events does not matter; a second event for
      // the same key replaces the first.
      eventos[ExtrairTextoEntre(ev, QStringLiteral("<chNFe"), QStringLiteral("</chNFe")).trimmed()] = {
          ExtrairTextoEntre(ev, QStringLiteral("<cStat"), QStringLiteral("</cStat")).trimmed(),
          ExtrairTextoEntre(ev, QStringLiteral("<xMotivo"), QStringLiteral("</xMotivo"))};
    }
    for (const DocumentoNativoEnvio& d : docs) {
      const auto it = eventos.find(d.chave);
      // An invoice without an event of its own takes the lot's code. With one event of 135 and a
      // lot code of 128, the first invoice stays in P and the other returns to typing with 128 in
      // the log.
      const QString codigo = it == eventos.end() ? codigoLote : it->second.first;
      const QString motivo = it == eventos.end() ? motivoLote : it->second.second;
      const QString linha = QStringLiteral("EPEC NFe ") + d.numero + QStringLiteral(": Código ") + codigo +
                            QStringLiteral("  ") + motivo;
      if (EpecRegistrado(codigo)) {
        exibirLog(linha, clGreen);
      } else {
        exibirLog(linha, clRed);
        setarSituacaoNFeDigitacao(d.id);
        setarFormaEmissao(d.id, 1, QString());
      }
    }
    // EPEC ends here: no receipt is polled, no invoice XML is stored and the e-mail steps are not
    // run.
    return resultado;
  }

  TRetornoManager lido;
  LerRetornoProtocolo(resposta, lido);
  // This is past the handlers above, so an exception raised from the answer leaves the invoices in
  // P instead of returning them to typing.
  validaException(resposta);
  exibirLog(QStringLiteral("Processando retorno..."), clBlack);

  TRetornoRecibo recibo;
  // The synchronous answer is copied into the receipt structure so that the code below can test
  // one cStat for both kinds of send.
  if (sincrono) {
    recibo.nRec = lido.recibo;
    recibo.cStat = lido.situacao;
    recibo.xMotivo = lido.descricaoSituacao;
    recibo.dhRecbto = lido.dataAutorizacao;
  } else if (lido.recibo.isEmpty()) {
    // A lot refused at once carries no receipt to ask for: its own answer is the reason.
    recibo.cStat = lido.situacao;
    recibo.xMotivo = lido.descricaoSituacao;
  } else {
    auto consultar = [&] {
      try {
        // Read into a fresh object and copied only on success, so a failed attempt cannot spoil
        // the last good answer.
        TRetornoRecibo r;
        LerRetornoRecibo(spdNFe->ConsultarRecibo(lido.recibo), int(docs.size()), r);
        recibo = r;
      } catch (const EAbort&) {
        throw;
      } catch (const std::exception&) {
        // The next attempt follows.
      }
    };
    // One query after a fixed wait, then up to FNumeroTentativas more at the configured interval,
    // until 104 arrives. With 3 attempts configured there are at most 4 queries.
    Aguardar(5000);
    consultar();
    for (int i = 0; recibo.cStat != u"104" && i < FNumeroTentativas; ++i) {
      Aguardar(FIntervaloConsultaSefaz);
      consultar();
    }
  }

  auto arquivoXml = [this](const QString& chave) {
    // The component's file is found by the access key. A file that cannot be opened gives empty
    // text, and the callers then store nothing.
    QFile f(QDir(spdNFe->DiretorioXmlDestinatario()).filePath(chave + QStringLiteral("-nfe.xml")));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  };
  for (const DocumentoNativoEnvio& d : docs) {
    // Receipt and XML are stored before the answer is judged, so they are there for a later query
    // even if the lot is still unprocessed.
    if (!lido.recibo.isEmpty()) gravarNumeroRecibo(d.id, lido.recibo);
    const QString x = arquivoXml(d.chave);
    if (!x.isEmpty()) gravarArquivoNFe(d.id, x);
  }

  const QString cStat = lido.situacao.trimmed();
  if (sincrono && (cStat == u"104" || cStat == u"100" || cStat == u"150")) {
    Reabilita reabilita{this, false};
    exibirLog(QStringLiteral("Processando Retorno Sincrono NFe ..."), clBlack);
    // A synchronous lot has exactly one invoice, so the first entry is the only one.
    const DocumentoNativoEnvio& d = docs.front();
    resultado = resolverNFe(d.id, d.chave, lerRetornoSincrono(resposta, d.id));
    // The file is tried once more only when the column is still empty after resolverNFe, so XML
    // already stored is not overwritten.
    if (VarToStr(Valor(QStringLiteral("SELECT ARQUIVO_NFE FROM TAVRO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :ID"),
                       {{"ID", Variant(d.id)}}))
            .isEmpty()) {
      const QString x = arquivoXml(d.chave);
      if (!x.isEmpty()) gravarArquivoNFe(d.id, x);
    }
  } else if (recibo.cStat != u"104") {
    // Without 104 there is no protocol to apply: the reason is logged and the invoices stay in P.
    if (sincrono) exibirLog(recibo.cStat + u' ' + recibo.xMotivo, clRed);
    else exibirLog(recibo.xMotivo, clBlack);
  } else {
    for (const TRetornoManager& prot : recibo.protNFe) {
      // Protocols are matched by key and not by position. One with an unknown key is ignored, and
      // an invoice without a protocol keeps its status P. The result returned is that of the last
      // match.
      const auto d = std::find_if(docs.begin(), docs.end(), [&](const DocumentoNativoEnvio& x) { return x.chave == prot.chaveAcesso; });
      if (d == docs.end()) continue;
      resultado = interpretarRetornoContingencia(d->id, prot, false, modo.descricao);
      aplicarSituacaoNFe(resultado, true);
      exibirRetorno(resultado, QStringLiteral("NFe"));
    }
  }
  // The recipients of the documents just sent, read again.
  sel->Close();
  sel->Open();
  // Works on the rows just reopened, and is reached after an unprocessed lot too, though not after
  // an EPEC or an exception.
  verificaSelecaoReenviarEmail(sel, true);
  gerenciaReenvioemails(sel, true);
  return resultado;
}

TRetornoManager TF_eDoc_Nativo::reenviarNFe(const QString& idTexto, const QString& chave) {
  TRetornoManager resultado;
  const double id = idTexto.toDouble();
  exibirLog(QStringLiteral("Envio NFe..."), clBlack);
  // Unlike the lot, this path does not return the invoice to typing: an exception from here on
  // leaves it in P.
  setarSituacaoNFeProcessamento(id);
  const TNFe nfe = gerarTX2NFe(id);
  QString texto = nfe.NFe->Text();
  if (!texto.endsWith(u'\n')) texto += QStringLiteral("\r\n");
  // Added as a line of its own after the invoice's fields, which is why the closing line break is
  // ensured just above.
  texto += QStringLiteral("ignorarmodo=true\r\n");
  exibirLog(QStringLiteral("Enviando NFe...aguardando retorno da SEFAZ"), clBlack);
  const QString xml = spdNFe->ConverterLoteParaXml(texto, QStringLiteral("lkTXTDataSet"), QStringLiteral("pl_010b"), false);
  const QString resposta = spdNFe->EnviarNF(kLoteNativoEnvio, spdNFe->AssinarNota(xml), false);
  validaException(resposta);
  TRetornoManager lido;
  LerRetornoProtocolo(resposta, lido);
  exibirLog(QStringLiteral("Processando retorno..."), clBlack);
  // 103 means the lot was received and a receipt can be queried. Any other code is already the
  // answer for this invoice and is applied to the screen at once.
  if (lido.situacao.trimmed() != u"103") {
    // An answer without a key gets the caller's or, failing that, the one the builder produced.
    if (lido.chaveAcesso.isEmpty()) lido.chaveAcesso = chave.isEmpty() ? nfe.chave_acesso : chave;
    resultado = normalizarRetorno(lido, id);
    exibirRetorno(resultado, QStringLiteral("NFe"));
    return resultado;
  }
  TRetornoRecibo recibo;
  // The receipt is asked for once, without waiting. If it brings no protocols the loop does not
  // run and the result returned is empty.
  LerRetornoRecibo(spdNFe->ConsultarRecibo(lido.recibo), 1, recibo);
  const QString modo = obterFormaEmissao().descricao;
  // Taken by value because the XML is attached to it before it is interpreted. Without a file the
  // protocol goes on with the XML it came with.
  for (TRetornoManager prot : recibo.protNFe) {
    if (!lido.recibo.isEmpty()) gravarNumeroRecibo(id, lido.recibo);
    QFile f(QDir(spdNFe->DiretorioXmlDestinatario()).filePath(prot.chaveAcesso + QStringLiteral("-nfe.xml")));
    if (f.open(QIODevice::ReadOnly)) {
      const QString x = QString::fromUtf8(f.readAll());
      gravarArquivoNFe(id, x);
      prot.XML = std::make_shared<TStringList>();
      prot.XML->SetText(x);
    }
    resultado = interpretarRetornoContingencia(id, prot, false, modo);
    // Sent again once: a second EPEC answer waits for Resolve.
    aplicarSituacaoNFe(resultado, false);
    exibirRetorno(resultado, QStringLiteral("NFe"));
  }
  return resultado;
}

void TF_eDoc_Nativo::enviar_nfeEpec_completo(TQuery* q_notas) {
  QString texto;
  // Sends the stored XML as it is, without building or signing again. The loop starts at the
  // current row, so the caller must have placed the cursor on the first document wanted.
  for (; !q_notas->Eof(); q_notas->Next()) texto += Texto(q_notas, "ARQUIVO_NFE");
  const QString resposta = spdNFe->EnviarNF(kLoteNativoEnvio, texto, false);
  TRetornoManager lido;
  LerRetornoProtocolo(resposta, lido);
  validaException(resposta);
  exibirLog(QStringLiteral("Processando retorno..."), clBlack);
  // Any code other than received ends the method with no document changed.
  if (lido.situacao.trimmed() != u"103") return;
  TRetornoRecibo recibo;
  LerRetornoRecibo(spdNFe->ConsultarRecibo(lido.recibo), q_notas->RecordCount(), recibo);
  const QString modo = obterFormaEmissao().descricao;
  for (TRetornoManager prot : recibo.protNFe) {
    // The loop above left the cursor at the end, so each protocol has to find its row again by
    // key. Protocols for keys outside the query are skipped.
    if (!q_notas->Locate(QStringLiteral("CHAVE_ACESSO"), Variant(prot.chaveAcesso))) continue;
    const double id = q_notas->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsFloat();
    if (!lido.recibo.isEmpty()) gravarNumeroRecibo(id, lido.recibo);
    prot.XML = std::make_shared<TStringList>();
    // Here the XML comes from the row that was sent, not from the component's directory as in the
    // other sends.
    prot.XML->SetText(Texto(q_notas, "ARQUIVO_NFE"));
    const TRetornoManager r = interpretarRetornoContingencia(id, prot, false, modo);
    aplicarSituacaoNFe(r, true);
    exibirRetorno(r, QStringLiteral("NFe"));
  }
}

// ------------------------------------------------------------------------------- status answer

nativo::TStatusServidor nativo::LerStatusServidor(const QString& retorno) {
  // Every line break is a blank; the client's reader does the rest.
  QString r = retorno;
  // The pair is replaced first, so that a Windows line break becomes one blank; in the other order
  // it would become two.
  r.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(u'\r', u' ').replace(u'\n', u' ');
  const edoc::TStatusServidor lido = edoc::LerStatus(r, edoc::kSaltoStatusFormulario);
  TStatusServidor s;
  s.ambiente = lido.Ambiente;
  s.modo = lido.Modo;
  s.scan = lido.SitScan;
  s.sefaz = lido.SitSefaz;
  // The index is used directly as the position in the mode list by validarStatus, so both must
  // keep the same order: 1 for FS and FSDA, 2 for SVCAN and SVCRS, 3 for EPEC.
  if (s.modo == u"FSDA" || s.modo == u"FS") s.indiceModo = 1;
  else if (s.modo == u"SVCAN" || s.modo == u"SVCRS") s.indiceModo = 2;
  else if (s.modo == u"EPEC") s.indiceModo = 3;
  return s;
}

// Puts the service's answer on the form and returns its mode. It overwrites the environment label,
// which later sends read, and the mode chosen in the list.
QString TF_eDoc_Nativo::validarStatus(const QString& retorno) {
  const nativo::TStatusServidor s = nativo::LerStatusServidor(retorno);
  lblAmbiente->SetCaption(s.ambiente);
  comboModo->SetItemIndex(s.indiceModo);
  // This only reveals the reason box for a contingency mode; hiding it again in normal mode is
  // left to the callers.
  if (s.indiceModo != 0) GroupBoxMotivoContingencia->SetVisible(true);
  lblScan->SetCaption(s.scan);
  lblSefaz->SetCaption(s.sefaz);
  return s.modo;
}
