// The tax authority's replies as NF-e states: the result record read from a reply, the
// contingency answers, the letter written to the document, the log line, one resolved
// document and the audit row.
#include "module/edoc_control/U_RetornoSefaz.h"
#include "module/edoc_components/U_eDoc_Nativo.h"
#include "module/edoc_components/U_eDoc_NativoComum_p.h"
#include "module/framework/U_RetornoEdoc.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "platform/vendor/Componentes.h"

#include <QDir>
#include <QFile>

using namespace nativo::comum;

// Returns an empty string when the query brings no row. The database function supplies the wording
// and substr caps it at 100 characters.
QString TF_eDoc_Nativo::descricaoSituacaoNFe(const QString& situacao) {
  TQuery q;
  q.SetDatabaseName(QStringLiteral("Data_Base"));
  q.SQL().SetText(QStringLiteral("select substr(tavro_nfe.descricao_situacao(:situacao),1,100) from dual"));
  q.ParamByName(QStringLiteral("situacao")).SetValue(Variant(situacao));
  q.Open();
  return q.IsEmpty() ? QString() : q.Fields()[0]->AsString();
}

// Turns a record as the reader left it into one the rest of the class can act on. In `lido`,
// `situacao` holds the authority's numeric code; in the result that code moves to `codigoRetorno`
// and `situacao` becomes the state letter that aplicarSituacaoNFe and exibirRetorno test. Passing
// an unconverted record to those methods would match none of their letters.
TRetornoManager TF_eDoc_Nativo::normalizarRetorno(const TRetornoManager& lido, double id_documento) {
  try {
    TRetornoManager r;
    r.id_documento = id_documento;
    r.chaveAcesso = lido.chaveAcesso;
    // The document's identity is cut from fixed positions of the access key, counted from zero. If
    // the characters from index 20 on read 55, 001, 000001234 and 1, the model is 55, the series
    // 001, the number 000001234 and the emission form 1. Leading zeros stay, and a key too short
    // for a position gives an empty field instead of an error.
    r.digitoChaveAcesso = lido.chaveAcesso.right(1);
    r.modeloDocumento = lido.chaveAcesso.mid(20, 2);
    r.serie_documento = lido.chaveAcesso.mid(22, 3);
    r.numero_documento = lido.chaveAcesso.mid(25, 9);
    r.formaEmissao = lido.chaveAcesso.mid(34, 1);
    // Only model 55 can be EPEC. Either sign is enough: the word with a space on both sides in the
    // reply's text, or emission form 4 in the key.
    r.EPEC = r.modeloDocumento == u"55" && (lido.descricaoSituacao.contains(u" EPEC ") || r.formaEmissao == u"4");
    r.codigoRetorno = lido.situacao;
    r.descricaoRetorno = lido.descricaoSituacao;
    r.situacao = SituacaoPorCodigoRetorno(CodigoRetornoInteiro(lido.situacao));
    r.protocolo = lido.protocolo;
    r.protocoloCancelamento = lido.protocoloCancelamento;
    r.protocoloEncerramento = lido.protocoloEncerramento;
    r.dataAutorizacao = lido.dataAutorizacao;
    r.dataCancelamento = lido.dataCancelamento;
    r.dataEncerramento = lido.dataEncerramento;
    r.XML = lido.XML;
    // The parsed XML wins when there is one; the text already in the record is the fallback.
    r.xmlDestinatario = lido.XML ? lido.XML->Text() : lido.xmlDestinatario;
    // A code that maps to no letter leaves `situacao` empty, and the database is then not asked
    // for a description.
    if (!r.situacao.isEmpty()) r.descricaoSituacao = descricaoSituacaoNFe(r.situacao);
    return r;
  } catch (const EAbort&) {
    // This handler comes before the general one so that an abort keeps its type and is not wrapped
    // in the error message below.
    throw;
  } catch (const std::exception& e) {
    throw Exception(QStringLiteral("Atenção! O Manager eDoc encontrou problemas com este documento! Verifique! \r") + Mensagem(e));
  }
}

// Builds the contingency answer in two steps: normalizarRetorno derives the fields, then a fresh
// record receives only the chosen ones before AplicarRetornoContingencia adjusts it. The unnamed
// flag has no effect here.
TRetornoManager TF_eDoc_Nativo::interpretarRetornoContingencia(double id_documento, const TRetornoManager& lido, bool,
                                                               const QString& descricaoFormaEmissao) {
  try {
    // Recognition works on the text as it was read, and its result is kept for the adjustment at
    // the end.
    const bool reconhecido = RetornoDeContingencia(lido.descricaoSituacao, descricaoFormaEmissao);
    const TRetornoManager n = normalizarRetorno(lido, id_documento);
    TRetornoManager r;
    r.id_documento = id_documento;
    // The list of member pointers is the full set of text fields that pass through. Model,
    // emission form and the cancellation and closing protocols are not in it, so they stay at
    // their defaults; a new field that must reach the caller has to be added here. The e-mail
    // fields and `descricaoFormaEmissao` are not filled by normalizarRetorno and arrive with
    // default values.
    for (auto campo : {&TRetornoManager::protocolo, &TRetornoManager::chaveAcesso, &TRetornoManager::digitoChaveAcesso,
                       &TRetornoManager::codigoRetorno, &TRetornoManager::descricaoRetorno, &TRetornoManager::situacao,
                       &TRetornoManager::descricaoSituacao, &TRetornoManager::eMailEnviado,
                       &TRetornoManager::destinatariosEmail, &TRetornoManager::descricaoFormaEmissao,
                       &TRetornoManager::dataCancelamento, &TRetornoManager::dataAutorizacao,
                       &TRetornoManager::numero_documento, &TRetornoManager::serie_documento,
                       &TRetornoManager::xmlDestinatario})
      r.*campo = n.*campo;
    r.EPEC = n.EPEC;
    r.XML = n.XML;
    AplicarRetornoContingencia(r, descricaoFormaEmissao, reconhecido);
    return r;
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception& e) {
    throw Exception(QStringLiteral("Atenção! O Manager eDoc encontrou problemas com esta NFe! Verifique! \r") + Mensagem(e));
  }
}

// Besides moving the note to P, this records the current database user as the one who transmitted
// it. The block commits by itself, so the change cannot be rolled back by the caller.
void TF_eDoc_Nativo::setarSituacaoNFeProcessamento(double id) {
  Executar(QStringLiteral("Problemas ao setar a NFe em processamento"),
           QStringLiteral("begin\n"
                          "  update tavro_nfe.nota_fiscal set situacao = 'P', usuario_transmissao = trim(user)\n"
                          "   where id_nota_fiscal = :id_nota_fiscal;\n"
                          "  commit;\n"
                          "end;"),
           {{"id_nota_fiscal", Variant(id)}});
}

// Writes state, date and protocol in one update, so an authorised note does not appear without
// them between two commits. `dataAutorizacao` must come as day/month/year and a 24-hour time, for
// instance 05/03/2024 14:30:00, because to_date reads it with that mask.
void TF_eDoc_Nativo::setarSituacaoNFeAutorizada(double id, const QString& situacao, const QString& protocolo,
                                                const QString& dataAutorizacao) {
  // With a state other than A the call does nothing, and gives no sign of it.
  if (situacao != u"A") return;
  Executar(QStringLiteral("Problemas ao setar a NFe para Autorizada"),
           QStringLiteral("begin\n"
                          "  update tavro_nfe.nota_fiscal set situacao = 'A',\n"
                          "         data_autorizacao = to_date(:data_autorizacao, 'dd/MM/YYYY HH24:MI:ss'),\n"
                          "         numero_protocolo = :numero_protocolo\n"
                          "   where id_nota_fiscal = :id_nota_fiscal;\n"
                          "  commit;\n"
                          "end;"),
           {{"data_autorizacao", Variant(dataAutorizacao)},
            {"numero_protocolo", Variant(protocolo)},
            {"id_nota_fiscal", Variant(id)}});
}

// Changes the state letter alone. The emission form is reset separately by aplicarSituacaoNFe when
// the authority's reply leads back to D.
void TF_eDoc_Nativo::setarSituacaoNFeDigitacao(double id) {
  Executar(QStringLiteral("Problemas ao setar a NFe em digitação"),
           QStringLiteral("begin\n"
                          "  update tavro_nfe.nota_fiscal set situacao = 'D' where id_nota_fiscal = :id_nota_fiscal;\n"
                          "  commit;\n"
                          "end;"),
           {{"id_nota_fiscal", Variant(id)}});
}

// The denial goes through a package procedure instead of a plain update, between the calls that
// switch replication mode on and off.
void TF_eDoc_Nativo::setarSituacaoNFeDenegada(double id) {
  Executar(QStringLiteral("Problemas ao setar a situação da NFe para Denegada!"),
           QStringLiteral("begin\n"
                          "  tavro.pkg_rpl.enable_replication_mode;\n"
                          "  tavro_nfe.pkg_nota_fiscal.denegar_nfe_facade(:id_nota_fiscal);\n"
                          "  tavro.pkg_rpl.disable_replication_mode;\n"
                          "  commit;\n"
                          "end;"),
           {{"id_nota_fiscal", Variant(id)}});
}

// Writes the letter A like setarSituacaoNFeAutorizada, but leaves the authorisation date and the
// protocol as they are.
void TF_eDoc_Nativo::setarSituacaoNFeImpressa(double id) {
  Executar(QStringLiteral("Problemas ao setar a situação da Nota para Impressa! "),
           QStringLiteral("begin\n"
                          "  update tavro_nfe.nota_fiscal set situacao = 'A' where id_nota_fiscal = :id_nota_fiscal;\n"
                          "  commit;\n"
                          "end;"),
           {{"id_nota_fiscal", Variant(id)}});
}

// Dispatches on the state letter of a normalised record, whose `id_documento` must already be set.
// A, G, C, P and D each have their own write; an empty or other letter changes nothing in the
// database.
void TF_eDoc_Nativo::aplicarSituacaoNFe(const TRetornoManager& r, bool reenvio) {
  const QString& s = r.situacao;
  if (s == u"A") {
    setarSituacaoNFeAutorizada(r.id_documento, s, r.protocolo, r.dataAutorizacao);
  } else if (s == u"G") {
    setarSituacaoNFeDenegada(r.id_documento);
  } else if (s == u"C") {
    setarSituacaoNFeCancelada(r.id_documento, r.protocoloCancelamento, r.dataCancelamento, r.xmlDestinatario);
  } else if (s == u"P") {
    setarSituacaoNFeProcessamento(r.id_documento);
    validarRegraTransportadora(r.id_documento);
    // The resend needs all three: an EPEC document, a caller that asked for it and an assigned
    // callback. The cast to an integer keeps the id readable: 1234567 as a double would otherwise
    // be formatted as 1.23457e+06.
    if (r.EPEC && reenvio && ReenviarNFe) ReenviarNFe(QString::number(qint64(r.id_documento)), r.chaveAcesso);
  } else if (s == u"D") {
    setarSituacaoNFeDigitacao(r.id_documento);
    // A note back in typing also returns to emission form 1 with an empty reason, so that it does
    // not keep an earlier contingency.
    setarFormaEmissao(r.id_documento, 1, QString());
  }
}

// Chooses wording and colour from the state. The short line leaves out the return code; the long
// one includes it, for the cases where the user may have to look it up.
void TF_eDoc_Nativo::exibirRetorno(const TRetornoManager& r, const QString& tipo) {
  const QString curta = tipo + QStringLiteral(": ") + r.numero_documento + QStringLiteral(" : ") + r.descricaoRetorno;
  const QString longa = tipo + QStringLiteral(": ") + r.numero_documento + QStringLiteral(" : Código ") +
                        r.codigoRetorno.trimmed() + QStringLiteral("  ") + r.descricaoRetorno;
  const QString& s = r.situacao;
  const QString& m = r.descricaoFormaEmissao;
  // P appears in this test and in the next, so the order matters. P under FS-DA, DPEC, SCAN or
  // EPEC is an expected result and shows green; P under another form falls through to red, with D
  // and G. A and C show green, and remaining letters, or none, show black.
  if ((s == u"P" && (m == u"FS-DA" || m == u"DPEC" || m == u"SCAN" || m == u"EPEC")) || s == u"C")
    exibirLog(curta, clGreen);
  else if (s == u"P" || s == u"D" || s == u"G")
    exibirLog(longa, clRed);
  else if (s != u"A")
    exibirLog(longa, clBlack);
  else
    exibirLog(curta, clGreen);
}

// Reads a reply in two attempts: the regular reader first, then plain text extraction if that
// fails. Both end in the same normalisation, so callers need not know which one worked.
TRetornoManager TF_eDoc_Nativo::lerRetornoSincrono(const QString& retorno, double id_documento) {
  TRetornoManager lido;
  try {
    LerRetornoConsulta(retorno, lido);
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception&) {
    // Without a status code in the text there is nothing to fall back on, and the reader's own
    // error goes to the caller.
    if (!retorno.contains(u"cStat")) throw;
    // A reply the reader refuses still gives its values between the tags.
    lido.situacao = ExtrairTextoEntre(retorno, QStringLiteral("<cStat"), QStringLiteral("</cStat"));
    lido.protocolo = ExtrairTextoEntre(retorno, QStringLiteral("<nProt"), QStringLiteral("</nProt"));
    lido.chaveAcesso = ExtrairTextoEntre(retorno, QStringLiteral("<chNFe"), QStringLiteral("</chNFe"));
    lido.descricaoSituacao = ExtrairTextoEntre(retorno, QStringLiteral("<xMotivo"), QStringLiteral("</xMotivo"));
  }
  // Outside the try on purpose of scope: an error in normalisation is not mistaken for an
  // unreadable reply and does not start the text extraction.
  return normalizarRetorno(lido, id_documento);
}

// The reply identifies the note by its key, not by the database id, so the id travels alongside
// and is put into the record on the way out.
TRetornoManager TF_eDoc_Nativo::consultarNFe(const QString& chave, double id_documento) {
  return lerRetornoSincrono(spdNFe->ConsultarNF(chave), id_documento);
}

// Applies an already normalised record and shows it. The id and key arguments are unused; the note
// written is the one in `retorno.id_documento`. Errors other than an abort go to the log in red
// and the record is still returned, so a caller looping over notes goes on to the next.
TRetornoManager TF_eDoc_Nativo::resolverNFe(double, const QString&, const TRetornoManager& retorno) {
  try {
    if (retorno.situacao == u"P" || retorno.situacao.isEmpty()) {
      exibirLog(QStringLiteral("Setando parâmetros ..."), clBlack);
      exibirLog(QStringLiteral("Resolvendo NFe..."), clBlack);
    }
    exibirLog(QStringLiteral("Processando retorno..."), clBlack);
    // The write comes before the display: if it fails, the log shows the error and not a result
    // line for a state that was not stored. The flag allows an EPEC note still in P to be sent
    // again.
    aplicarSituacaoNFe(retorno, true);
    exibirRetorno(retorno, QStringLiteral("NFe"));
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception& e) {
    exibirLog(Mensagem(e), clRed);
  }
  return retorno;
}

// The audit row is best effort. A failure to insert it is dropped, so it does not interrupt the
// operation being recorded; only an abort passes through.
void TF_eDoc_Nativo::Registra_Log_Retorno(const QString& form, const QString& action, const QString& obs) {
  // Bound values: a quote in a reason cannot break the statement.
  try {
    Executar(QString(),
             QStringLiteral("begin\n"
                            "  insert into tavro.log_tavro (usuario, data, form, action, observacao)\n"
                            "  values (user, sysdate, :form, :action, :obs);\n"
                            "  commit;\n"
                            "end;"),
             {{"form", Variant(form)}, {"action", Variant(action)}, {"obs", Variant(obs)}});
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception&) {
  }
}

// ------------------------------------------------------------------------------- resolve

namespace {


}  // namespace

void TF_eDoc_Nativo::gravarArquivoNFe(double id, const QString& xml) {
  // An empty text would erase the XML already stored, so it is ignored.
  if (xml.isEmpty()) return;
  Executar(QStringLiteral("Problemas ao setar o XML na NFe!"),
           QStringLiteral("begin\n"
                          "  update tavro_nfe.nota_fiscal set arquivo_nfe = :xml where id_nota_fiscal = :id_nota_fiscal;\n"
                          "  commit;\n"
                          "end;"),
           {{"xml", Variant(xml)}, {"id_nota_fiscal", Variant(id)}});
}

// Replication mode has to be switched off on both ways out. The exception block does it on failure
// and raises again, so Executar still sees the error. There is no guard on an empty receipt: it is
// written too, and resolverLoteNFe then no longer treats the note as part of a lot.
void TF_eDoc_Nativo::gravarNumeroRecibo(double id, const QString& recibo) {
  Executar(QStringLiteral("Problemas ao setar o recibo na NFe! "),
           QStringLiteral("begin\n"
                          "  tavro.pkg_rpl.enable_replication_mode;\n"
                          "  update tavro_nfe.nota_fiscal set numero_recibo = :pNumeroRecibo where id_nota_fiscal = :pIdNota;\n"
                          "  commit;\n"
                          "  tavro.pkg_rpl.disable_replication_mode;\n"
                          "exception\n"
                          "  when others then\n"
                          "    tavro.pkg_rpl.disable_replication_mode;\n"
                          "    raise;\n"
                          "end;"),
           {{"pNumeroRecibo", Variant(recibo)}, {"pIdNota", Variant(id)}});
}

// Fills in the stored XML from the component's output folder, where the file is named after the
// access key plus -nfe.xml. `arquivo_nfe` is the value the caller read earlier; when it has
// content nothing is touched, and a file that is absent or cannot be opened is passed over
// quietly.
void TF_eDoc_Nativo::gravarXmlDestinatarioSeVazio(double id, const QString& chave, const QString& arquivo_nfe) {
  if (!arquivo_nfe.isEmpty()) return;
  QFile f(QDir(spdNFe->DiretorioXmlDestinatario()).filePath(chave + QStringLiteral("-nfe.xml")));
  if (f.exists() && f.open(QIODevice::ReadOnly)) gravarArquivoNFe(id, QString::fromUtf8(f.readAll()));
}

// Checks the selection before a send (E) or, with another letter, a resolve. Most failed checks
// only clear `ok` and go on, so the user may see several messages in one pass.
bool TF_eDoc_Nativo::verificaSelecaoOperacao(const QString& operacao) {
  const bool envio = operacao == u"E";
  bool ok = true;
  if (Vazia(Q_NFeSelecionada)) {
    MessageDlg(QStringLiteral("Atenção! Selecione uma nota para prosseguir! "), mtWarning, mbOK);
    ok = false;
  }
  // This limit ends the check at once: 50 selected notes pass, 51 do not. RecordCount is read only
  // on an open query.
  if (envio && Q_NFeSelecionada->Active() && Q_NFeSelecionada->RecordCount() >= 51) {
    MessageDlg(QStringLiteral("Atenção! Envio não permitido, selecione no máximo 50 NFe´s"), mtWarning, mbOK);
    return false;
  }
  // Counts the selected notes that are not in the state the operation requires: D for sending, P
  // for resolving. The ids come from the CLAUSULA_IN rows with key 1, so these must match the
  // selection on screen before the call.
  TQuery fora;
  fora.SetDatabaseName(QStringLiteral("Data_Base"));
  fora.SQL().SetText(QStringLiteral("SELECT COUNT(*) FROM TAVRO_NFE.NOTA_FISCAL N\n"
                                    " WHERE N.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM TAVRO.CLAUSULA_IN C WHERE C.CHAVE = 1)\n"
                                    "   AND N.SITUACAO <> :SITUACAO"));
  fora.ParamByName(QStringLiteral("SITUACAO")).SetValue(Variant(envio ? QStringLiteral("D") : QStringLiteral("P")));
  fora.Open();
  if (fora.Fields()[0]->AsInteger() > 0) {
    MessageDlg(envio ? QStringLiteral("Atenção! Somente é permitido enviar NFe em Digitação!\rUtilize o botão resolver caso "
                                      "tenha NFe em Processamento.")
                     : QStringLiteral("Atenção! Somente é permitido resolver NFe em Processamento!\rUtilize o botão enviar "
                                      "caso tenha NFe em Digitação."),
               mtWarning, mbOK);
    ok = false;
  }
  // A reason is required only for a send outside the normal form; one made of spaces counts as
  // missing.
  if (envio && obterFormaEmissao().codigo != 1 && motivoContingencia().trimmed().isEmpty()) {
    MessageDlg(QStringLiteral("Atenção! Informe o motivo da Contingência para prosseguir! "), mtWarning, mbOK);
    ok = false;
  }
  return ok;
}

// Reopening the document query refreshes the states but loses the marks, so each note in `Q_Notas`
// is located again and marked. The walk leaves `Q_Notas` at its end; a caller that needs a row
// afterwards must reposition it.
void TF_eDoc_Nativo::remarcaSelecaoNFe(TQuery* Q_Notas) {
  try {
    TQuery* doc = queryDocumentoAtual();
    if (!doc || !Q_Notas || !Q_Notas->Active()) return;
    doc->Close();
    doc->Open();
    for (Q_Notas->First(); !Q_Notas->Eof(); Q_Notas->Next()) {
      // A note that the refreshed query no longer contains is skipped.
      if (!doc->Locate(QStringLiteral("ID_NOTA_FISCAL"), Q_Notas->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->Value()))
        continue;
      // The mark column is optional: a query without SEL is still refreshed, just not marked.
      if (TField* sel = doc->FindField(QStringLiteral("SEL"))) {
        doc->Edit();
        sel->SetValue(Variant(1));
        doc->Post();
      }
      if (TabSheetNFe->TabVisible()) GroupCancelamento->SetVisible(Texto(doc, "SITUACAO") == u"C");
    }
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception& e) {
    exibirLog(Mensagem(e), clBlack);
  }
}

// Tries to settle, with one receipt query, the notes sent together. Only the current row of
// `Q_Notas` is examined. The result is true only when the lot was worked through; false tells
// resolverNFeFacade to take the notes one by one.
bool TF_eDoc_Nativo::resolverLoteNFe(TQuery* Q_Notas) {
  const QString recibo = Texto(Q_Notas, "NUMERO_RECIBO");
  if (recibo.isEmpty() || Texto(Q_Notas, "SITUACAO") != u"P") return false;
  TQuery lote;
  lote.SetDatabaseName(QStringLiteral("Data_Base"));
  // The analytic count repeats the total on each row, so the first row is enough: three notes with
  // the receipt give QTDE_NFE 3.
  lote.SQL().SetText(QStringLiteral("SELECT count(1)over() qtde_nfe, numero_recibo, chave_acesso, id_nota_fiscal, situacao, "
                                    "arquivo_nfe, numero_documento FROM TAVRO_NFE.NOTA_FISCAL WHERE NUMERO_RECIBO = :P_RECIBO "));
  lote.ParamByName(QStringLiteral("P_RECIBO")).SetValue(Variant(recibo));
  lote.Open();
  const int qtde = lote.IsEmpty() ? 0 : lote.FieldByName(QStringLiteral("QTDE_NFE"))->AsInteger();
  // A single note gains nothing from the lot query and is left to the individual path.
  if (qtde <= 1) return false;
  TRetornoRecibo r;
  LerRetornoRecibo(spdNFe->ConsultarRecibo(recibo), qtde, r);
  // 104 is the authority's code for a processed lot; with another code the protocols are not used.
  if (r.cStat != u"104") return false;
  // The question is needed because the lot may include notes the user did not select. Answering no
  // still resolves the selection individually.
  if (MessageDlg(QStringLiteral("Deseja resolver todos os documentos em \"Processamento\" deste mesmo Lote/Recibo?"),
                 mtConfirmation, mbYesNo) != mrYes)
    return false;
  for (const TRetornoManager& prot : r.protNFe) {
    // Protocols whose key is not among the notes of the receipt are skipped, and so are notes that
    // were not in P when the lot was read. This keeps settled notes from being written again.
    if (!lote.Locate(QStringLiteral("CHAVE_ACESSO"), Variant(prot.chaveAcesso)) || Texto(&lote, "SITUACAO") != u"P") continue;
    const double id = lote.FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsFloat();
    // The protocol does not carry the database id, so it is taken from the located row. An error
    // in normalisation leaves the loop and sends the facade to the individual path.
    resolverNFe(id, prot.chaveAcesso, normalizarRetorno(prot, id));
    gravarXmlDestinatarioSeVazio(id, prot.chaveAcesso, Texto(&lote, "ARQUIVO_NFE"));
  }
  return true;
}

// Runs the whole resolve of the selected NF-e: the lot attempt first, then note by note, and at
// the end the refresh and the callback. It works only in the normal emission form.
void TF_eDoc_Nativo::resolverNFeFacade(TQuery* Q_Notas) {
  RichProgresso->Lines()->Clear();
  if (obterFormaEmissao().codigo != 1) {
    MessageDlg(QStringLiteral("Atenção! Somente é possível utilizar o Resolve no modo Normal!"), mtWarning, mbOK);
    return;
  }
  bool resolvido = false;
  try {
    resolvido = resolverLoteNFe(Q_Notas);
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception&) {
    resolvido = false;  // the lot falls back to the documents one by one
  }
  if (!resolvido) {
    // The selection is checked only on this path, after the lot attempt; a refusal also skips the
    // final refresh and the callback.
    if (!verificaSelecaoOperacao(QStringLiteral("R"))) return;
    try {
      for (Q_Notas->First(); !Q_Notas->Eof(); Q_Notas->Next()) {
        const double id = Q_Notas->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsFloat();
        const QString chave = Texto(Q_Notas, "CHAVE_ACESSO");
        // A note in form 4 that already has a key is transmitted again rather than queried.
        if (!chave.isEmpty() && Texto(Q_Notas, "FORMA_EMISSAO") == u"4") {
          TransmitirLoteNFe(id);
          exibirLog(QString(), clBlack);
        } else if (!chave.isEmpty()) {
          exibirLog(QStringLiteral("Consultando NFe ..."), clBlack);
          // An error in the query itself leaves the loop, so the notes after it are not processed
          // in this run. Errors while applying the reply are caught inside resolverNFe and do not
          // stop the others.
          resolverNFe(id, chave, consultarNFe(chave, id));
          gravarXmlDestinatarioSeVazio(id, chave, Texto(Q_Notas, "ARQUIVO_NFE"));
        } else {
          exibirLog(QStringLiteral("Resolvendo NFe..."), clBlack);
          // Without a key the authority cannot be asked about the note, so it goes back to typing.
          setarSituacaoNFeDigitacao(id);
          exibirLog(QStringLiteral("NFe Resolvida!!"), clBlack);
        }
        exibirLog(QString(), clBlack);
      }
    } catch (const EAbort&) {
      throw;
    } catch (const std::exception& e) {
      remarcaSelecaoNFe(Q_Notas);
      exibirLog(Mensagem(e), clRed);
    }
  }
  try {
    remarcaSelecaoNFe(Q_Notas);
    // The callback is optional and runs after the marks are restored, also when the lot path did
    // the work.
    if (AposResolverNFe) AposResolverNFe(Q_Notas);
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception& e) {
    exibirLog(Mensagem(e), clRed);
  }
}

// Screens out the cases that may not be resolved here, then hands the selection to the facade of
// the active document type. The refusals come before the buttons are disabled, so there is nothing
// to restore for them.
void TF_eDoc_Nativo::btnResolveClick(TObject*) {
  if (FIs_NFCe) {
    MessageDlg(QStringLiteral("Atenção! Operação não permitida. Resolver documento NFC-e deve ser feito pelo PDV!"), mtWarning,
               mbOK);
    return;
  }
  verificaDataFaturamentoRomaneio();
  if (FSemControle) {
    MessageDlg(QStringLiteral("Atenção! \"Não poder ser efetuado o Evento de Resolver\"! Processo sem Controle."), mtWarning,
               mbOK);
    // Abort leaves by exception, so the steps below do not run.
    Abort();
  }
  habilitaBotoes(false, false);
  // The destructor turns the buttons on again on every way out, including an exception from a
  // facade. A plain call at the end would be missed by the early returns.
  struct Reabilita {
    TF_eDoc_Nativo* f;
    ~Reabilita() { f->habilitaBotoes(true, true); }
  } reabilita{this};
  // The first match wins, in the order MDF-e, CT-e, NFS-e; NF-e is what remains when none of them
  // applies.
  if (abaMDFeAtiva()) {
    resolverMDFeFacade(selecionarMDFe());
    return;
  }
  // The NFS-e resolve comes with its kind.
  if (abaCTeAtiva()) {
    resolverCTeFacade(selecionarCTe());
    return;
  }
  if (NFSeVisivel()) {
    resolverNFSeSelecionadas(selecionarNFSe());
    return;
  }
  resolverNFeFacade(selecionarNFe());
}
