// The coupon operations after the send: consultation, resolve, discard, cancellation, voiding,
// e-mail, the server's prints and the XML, the service status, and the emission mode of the
// company's points of sale.
#include <QFile>
#include <QUrl>

#include <QElapsedTimer>

#include "module/edoc_control/U_ClienteEdoc.h"
#include "module/edoc_control/U_CupomEdoc.h"
#include "module/edoc_control/U_CupomEdoc_p.h"
#include "module/edoc_control/U_ReplaceCaracteres.h"
#include "module/edoc_control/U_eDocCupomLeitor.h"
#include "module/edoc_control/U_eDocArquivo.h"
#include "module/edoc_control/U_eDocEnvioLeitor.h"
#include "module/framework/U_Global_Library.h"
#include "module/framework/U_RetornoEdoc.h"
#include "platform/data/DBTables.h"
#include "platform/files/Shell.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

namespace edoc {

using namespace cupomdb;

namespace {

// cancelarCupom decides from SITUACAO whether to go on, and the callback of CancelarNFCe takes
// CHAVE_ACESSO from this same row, so the key sent to the server is the stored one.
const QString kCancelamento = QStringLiteral(
    "SELECT CANCELAMENTO_DATA, SITUACAO, CANCELAMENTO_MOTIVO, NUMERO_CUPOM, DATA_EMISSAO, CHAVE_ACESSO, ID_CUPOM\n"
    "  FROM TAVRO_PDV.CUPOM WHERE ID_CUPOM = :P_ID_CUPOM");

// Only a PDF the document server itself serves is fetched: a foreign address in its answer
// is not followed.
bool mesmoServidor(const QString& endereco, const QString& servidor) {
  const QUrl a(endereco.trimmed()), s(servidor);
  return a.isValid() && !a.host().isEmpty() && a.host().compare(s.host(), Qt::CaseInsensitive) == 0 &&
         a.port(a.scheme() == QLatin1String("https") ? 443 : 80) == s.port(80);
}

// A status answer read into the record: the NFC-e's (four characters skipped, its four modes)
// or the NF-e's (thirteen skipped, the SVC modes too).
TStatusNFCe lerStatusCupom(const QString& retorno, bool nfe) {
  const TStatusServidor s = LerStatus(retorno, nfe ? kSaltoStatusRegistro : kSaltoStatusFormulario);
  TStatusNFCe r;
  r.Ambiente = s.Ambiente;
  r.SitScan = s.SitScan;
  r.SitSefaz = s.SitSefaz;
  // Two spellings may share a number: FSDA and FS both give 1, SVCAN and EPEC both give 4. The
  // words are matched exactly.
  static const std::pair<const char*, int> kModos[] = {{"Normal", 0}, {"FSDA", 1},  {"FS", 1},   {"DPEC", 2},
                                                       {"SCAN", 3},   {"SVCAN", 4}, {"EPEC", 4}, {"SVCRS", 5}};
  // Modes 4 and 5 count for the NF-e alone: SVCAN in an NFC-e answer leaves Modo at its default 0.
  // An unlisted word does the same, so 0 stands both for Normal and for a word not recognised.
  for (const auto& [palavra, modo] : kModos)
    if (s.Modo == QLatin1String(palavra) && (nfe || modo <= 3)) r.Modo = modo;
  return r;
}

}  // namespace

// The length is tested first, so an empty key is refused at once. The key becomes a file name in
// the temporary directory, and callers test it here before they write or open that file; a
// separator or a dot in the key therefore stops them.
bool chaveValida(const QString& chave) {
  if (chave.size() != 44) return false;
  for (const QChar c : chave)
    if (!c.isDigit()) return false;
  return true;
}

// The query belongs to the caller and is left open on the coupon's row. It is closed first because
// its name, connection and SQL are about to be replaced.
void cupomdb::AbrirCancelamentoNFCe(TQuery& q, double id) {
  q.Close();
  q.SetName(QStringLiteral("Q_Cancelamento_NFCe"));
  q.SetDatabaseName(kConexaoPontoVenda);
  q.SQL().SetText(kCancelamento);
  q.ParamByName(QStringLiteral("P_ID_CUPOM")).SetValue(Variant(id));
  q.Open();
}

// ------------------------------------------------------------------------------ consultation

TRetornoManager TCupomEdoc::ConsultarNFCe(double id_Cupom, const QString& chave_Acesso, TRichEdit* mmFita, TTipoEnvioNFCe TipoEnvio) {
  // Id 0 keeps these lines on the tape, so a mere consultation adds nothing to the coupon's log.
  Linha(mmFita, 0, kSeparador);
  Linha(mmFita, 0, QStringLiteral("Consultando NFCe..."));
  Linha(mmFita, 0, QStringLiteral("   Aguardando retorno da SEFAZ..."));
  TRetornoManager r;
  // The answer goes back to the caller as read. Unlike ResolverNFCe, this method does not hand it
  // to aplicarRetornoNFCe.
  consultarNFCePorChave(chave_Acesso, id_Cupom, TipoEnvio, r);
  Linha(mmFita, 0, QStringLiteral("   ") + r.descricaoRetorno);
  Linha(mmFita, 0, QStringLiteral("Término da Consulta."));
  Linha(mmFita, 0, kSeparador);
  return r;
}

// ------------------------------------------------------------------------------ resolve and discard

QString TCupomEdoc::ResolverNFCe(double id_cupom, const QString& chave_Acesso, TRichEdit* mmFita, TTipoEnvioNFCe TipoEnvio) {
  const QString palavra = Palavra(TipoEnvio);
  QString resultado;
  // Cleared at the start so that a caller reading it afterwards learns about this run and not an
  // earlier one.
  exceptionStandBy = false;
  try {
    Linha(mmFita, 0, kSeparador);
    Linha(mmFita, 0, QStringLiteral("Consultando a ") + palavra + QStringLiteral("..."));
    TRetornoManager r;
    // The state that decides is the server's present one, not the one stored in the coupon's row.
    consultarNFCePorChave(chave_Acesso, id_cupom, TipoEnvio, r);
    // The list mixes the one-letter state P with the server's full words. Any other state, such as
    // A, only writes the notice: nothing is posted and the method returns an empty text.
    static const QStringList kResolviveis = {QStringLiteral("P"), QStringLiteral("REGISTRADA"), QStringLiteral("ENVIADA"),
                                              QStringLiteral("RECEBIDA"), QStringLiteral("REJEITADA")};
    if (!kResolviveis.contains(r.situacao)) {
      Linha(mmFita, 0,
            QStringLiteral("Somente os Cupons com a situação em: Processamento, Registrado, Enviado ou Recebido podem ser "
                           "resolvidos!"));
    } else {
      Linha(mmFita, 0, QStringLiteral("Resolvendo..."));
      TStringList campos;
      campos.Add(QStringLiteral("chaveNota=") + CodificaURL(chave_Acesso));
      // Pending window messages are handled before the post, which holds this thread until the
      // answer comes; otherwise the line just written might not be painted until afterwards.
      Application->ProcessMessages();
      QElapsedTimer tempo;
      tempo.start();
      const QString resposta = cliente_->Post(kPrefixo + Caminho(TipoEnvio) + QStringLiteral("resolve"), campos);
      Application->ProcessMessages();
      // The hook runs before the answer is checked, so a derived class gets the elapsed time even
      // when the server answered with an exception. If Post itself raises, the hook is skipped.
      aposPostResolve(mmFita, tempo.elapsed());
      // Stored before validaException may raise. The handler below swallows that exception, so the
      // caller still receives the refusal's text, which ReenviarNFCe passes on to
      // TratarRejeicaoManagerNFCe.
      resultado = ReplaceCaracteres(resposta);
      validaException(resposta, cliente_->delimitador());
      TRetornoManager depois;
      // The coupon's new state is not taken from the resolve's answer: the key is consulted again
      // and that second record is what gets applied.
      consultarNFCePorChave(chave_Acesso, id_cupom, TipoEnvio, depois);
      aplicarRetornoNFCe(depois, mmFita, TipoEnvio);
      Linha(mmFita, 0, depois.descricaoRetorno);
    }
  } catch (const EAbort&) {
    // EAbort is the silent exception of the library. It is let through ahead of the general
    // handler, which would otherwise discard the document and change the coupon's state.
    throw;
  } catch (const Exception& e) {
    Linha(mmFita, 0, QStringLiteral("   ") + e.Message());
    const QString m = e.Message();
    // Set before the discard is tried, so an error raised there cannot alter what the flag says
    // about the resolve.
    exceptionStandBy = m.contains(QLatin1String("EspdManNFCeStandByException"), Qt::CaseInsensitive);
    // The server does not know the handle, or cannot act now: nothing to discard there.
    if (!m.contains(QLatin1String("EspdManNFCeHandleNotFoundException")) &&
        !m.contains(QStringLiteral("O ManagerEdoc está em modo de contingência")) &&
        !m.contains(QLatin1String("EspdManNFCeStandByException"))) {
      try {
        // A failed discard is only written on the tape. Letting it out would skip the state change
        // below.
        DescartarNFCe(id_cupom, chave_Acesso, mmFita, TipoEnvio);
      } catch (const EAbort&) {
        throw;
      } catch (const Exception& d) {
        Linha(mmFita, 0, QStringLiteral("   ") + d.Message());
      }
    }
    // Reached after every caught error, whether the discard was tried, refused or left out. Only
    // an EAbort leaves the coupon's state untouched.
    setarSituacaoNFCeDigitacao(id_cupom);
  }
  Linha(mmFita, 0, kSeparador);
  return resultado;
}

// Does nothing here; it exists for derived classes to override.
void TCupomEdoc::aposPostResolve(TRichEdit*, qint64) {}

void TCupomEdoc::DescartarNFCe(double id_cupom, const QString& chave_Acesso, TRichEdit* mmFita, TTipoEnvioNFCe TipoEnvio) {
  // These lines carry the coupon's id and so go to its log too, unlike those of ResolverNFCe,
  // which pass 0.
  Linha(mmFita, id_cupom, kSeparador);
  Linha(mmFita, id_cupom, QStringLiteral("   Descartando ") + Palavra(TipoEnvio) + QStringLiteral("..."));
  QString resposta;
  try {
    TStringList campos;
    campos.Add(QStringLiteral("chaveNota=") + CodificaURL(chave_Acesso));
    resposta = cliente_->Post(kPrefixo + Caminho(TipoEnvio) + QStringLiteral("descarta"), campos);
  } catch (const EAbort&) {
    throw;
  } catch (const Exception& e) {
    // Only a failure of the request itself gets this prefix. A refusal inside the answer raises
    // further down, outside this try, with its own text. ResolverNFCe catches both.
    throw Exception(QStringLiteral("Problemas ao descartar no Manager e-Doc! ") + e.Message());
  }
  // Written before the check, so that a refused discard still leaves the server's answer in the
  // log.
  Linha(mmFita, id_cupom, QStringLiteral("   ") + resposta);
  validaException(resposta, cliente_->delimitador());
  Linha(mmFita, id_cupom, kSeparador);
}

// ------------------------------------------------------------------------------ cancellation

void TCupomEdoc::CancelarNFCe(double id_Cupom, const QString& chave_Acesso, const QString& Justificativa, TRichEdit* mmFita,
                              const QString& UserName, TTipoEnvioNFCe TipoEnvio) {
  // The caller's key is not used: the callback reads the key from the row that cancelarCupom
  // opened.
  Q_UNUSED(chave_Acesso);
  // The steps common to both kinds of coupon live in cancelarCupom. The lambda supplies the
  // server's part and runs synchronously inside that call, which is why it may capture this
  // method's arguments by reference.
  cancelarCupom(id_Cupom, Justificativa, mmFita, UserName, Palavra(TipoEnvio),
                QStringLiteral("Atenção! Somente é permitido cancelar uma nota fiscal de consumidor eletrônica na situação "
                               "\"Autorizada\"!"),
                [&](TQuery& q) {
                  const QString chave = Campo(&q, "CHAVE_ACESSO");
                  TStringList campos;
                  // The justification travels encoded: a "&" would cut the form.
                  campos.Add(QStringLiteral("ChaveNota=") + chave + QStringLiteral("&Justificativa=") + CodificaURL(Justificativa));
                  campos.Add(QStringLiteral("CNPJ=") + Campo(Q_Parametros_NFCe_DBE(), "CNPJ"));
                  campos.Add(QStringLiteral("Grupo=") + Campo(Q_Parametros_NFCe_DBE(), "EDOC_GRUPO"));
                  const QString resposta = cliente_->Post(kPrefixo + Caminho(TipoEnvio) + QStringLiteral("cancela"), campos);
                  validaException(resposta, cliente_->delimitador());
                  // This first reading gives the reason stated by the server. For kinds other than
                  // NFC-e and NF-e it also gives the final state, since those are not consulted
                  // below.
                  TRetornoManager r = cupom::lerRetornoCancelamentoNFCe(resposta, cliente_->delimitador());
                  const QString descricao = r.descricaoRetorno;
                  // The consultation refills r, so whether the coupon counts as cancelled, and
                  // under which protocol, comes from the document's state and not from the answer
                  // to the request. It also replaces the description, which is why that was kept
                  // aside.
                  if (TipoEnvio == teNFCE || TipoEnvio == TeNFE) consultarNFCePorChave(chave, id_Cupom, TipoEnvio, r);
                  if (r.situacao == QLatin1String("C")) setarProtocoloCancelamentoNFCe(id_Cupom, r.protocoloCancelamento);
                  r.descricaoRetorno = descricao;  // the cancellation's own reason when refused
                  return r;
                });
}

void TCupomEdoc::cancelarCupom(double id, const QString& Justificativa, TRichEdit* fita, const QString& UserName,
                               const QString& palavra, const QString& aviso,
                               const std::function<TRetornoManager(TQuery&)>& cancelar) {
  Linha(fita, id, kSeparador);
  Linha(fita, id, QStringLiteral("Cancelando ") + palavra + QStringLiteral("..."));
  TQuery q;
  // The row stays open through the whole method, because `cancelar` receives this same query.
  AbrirCancelamentoNFCe(q, id);
  // A coupon not authorised in the database stops here, before any transaction or request. The
  // method then returns normally, so the caller gets no exception for it.
  if (Campo(&q, "SITUACAO") != QLatin1String("A")) {
    MessageDlg(aviso, mtWarning, mbOK);
    Linha(fita, id, kSeparador);
    return;
  }
  TDatabase* pdv = TDatabase::Find(kConexaoPontoVenda);
  bool abriu = false;
  try {
    // Raised inside the try so that a missing connection takes the same way out as the other
    // errors: a message, a red line and Abort.
    if (!pdv) throw Exception(QStringLiteral("Conexão do ponto de venda não disponível."));
    // A transaction already open is joined, and its end is left to whoever began it. `abriu`
    // records that this method started one; only then does it commit or roll back.
    if (!pdv->InTransaction()) {
      pdv->StartTransaction();
      abriu = true;
    }
    // Tested before anything is written or sent. A closed till raises, and the handler below rolls
    // back and tells the user.
    if (existeFechamentoCaixa(id)) throw Exception(QStringLiteral("Fechamento de caixa já realizado."));
    // The database is written before the server is asked. If this write fails, the document has
    // not yet been cancelled outside; if the server then refuses, a transaction begun here can
    // still be rolled back.
    setarSituacaoCupomCancelado(FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), fDataServidor()), Justificativa, UserName,
                                id);
    const TRetornoManager r = cancelar(q);
    // A refusal is no exception: its reason goes out in red, the write above is undone when the
    // transaction is ours, and the method ends normally.
    if (r.situacao != QLatin1String("C")) {
      Linha(fita, id, QStringLiteral("   ") + r.descricaoRetorno, clRed);
      if (abriu) pdv->Rollback();
    } else {
      Linha(fita, id, QStringLiteral("   Evento Registrado e Vinculado a ") + palavra + QStringLiteral("!"), clGreen);
      if (abriu) pdv->Commit();
    }
    // Cleared only once the commit or rollback has gone through. If either raises, the flag is
    // still set and the handlers try the rollback.
    abriu = false;
  } catch (const EAbort&) {
    // The pointer needs no test here, since `abriu` can be true only after pdv was found.
    if (abriu && pdv->InTransaction()) pdv->Rollback();
    throw;
  } catch (const Exception& e) {
    MessageDlg(QStringLiteral("Ocorreu um erro durante o cancelamento do Cupom! ") + e.Message(), mtError, mbOK);
    if (abriu && pdv && pdv->InTransaction()) pdv->Rollback();
    Linha(fita, id, QStringLiteral("   ") + e.Message(), clRed);
    Linha(fita, id, kSeparador);
    // Raises EAbort: the user has already seen the error, and callers let EAbort through without a
    // second message, yet their remaining steps do not run.
    Abort();
  }
  Linha(fita, id, kSeparador);
}

// ------------------------------------------------------------------------------ voiding

TRetornoManager TCupomEdoc::InutilizarNFCe(const QString& Serie, const QString& NotaIni, const QString& NotaFin,
                                        const QString& motivo, bool MostrarExcecao, TTipoEnvioNFCe TipoEnvio) {
  TStringList campos;
  // The year travels with two digits and comes from ServerDate(): a date in 2031 is sent as 31.
  campos.Add(QStringLiteral("Ano=") + FormatDateTime(QStringLiteral("yy"), ServerDate()));
  campos.Add(QStringLiteral("Serie=") + Serie);
  campos.Add(QStringLiteral("NFIni=") + NotaIni);
  campos.Add(QStringLiteral("NFFin=") + NotaFin);
  campos.Add(QStringLiteral("CNPJ=") + Campo(Q_Parametros_NFCe_DBE(), "CNPJ"));
  // Encoded: a "&" in the motive would cut the form.
  campos.Add(QStringLiteral("Justificativa=") + CodificaURL(motivo));
  const QString resposta = cliente_->Post(kPrefixo + Caminho(TipoEnvio) + QStringLiteral("inutiliza"), campos);
  TRetornoManager r;
  cupom::lerRetornoInutilizacaoNFCe(resposta, cliente_->delimitador(), r);
  // The raw answer is kept beside the fields read from it, so a caller can look at what the reader
  // did not extract.
  r.retorno_completo = resposta;
  // With true, a refusal may leave as an exception and the caller then receives no record. With
  // false, the caller has to judge the returned record itself.
  if (MostrarExcecao) cupom::validarRetornoInutilizacaoNFCe(resposta, cliente_->delimitador());
  return r;
}

// ------------------------------------------------------------------------------ e-mail

QString TCupomEdoc::enviarEmailDocumento(const QString& destinatarios, const QString& chave, bool nfe) {
  // The server's answer is returned unchecked. EnviarEmailNFCe passes it through validaException;
  // another caller has to do the same to notice a refusal.
  TStringList campos;
  campos.Add(QStringLiteral("EmailDestinatario=") + destinatarios);
  campos.Add(QStringLiteral("ChaveNota=") + chave);
  return cliente_->PostTexto(kPrefixo + (nfe ? QStringLiteral("nfe/email") : QStringLiteral("nfce/email")),
                             CodificaURL(campos.Text()));
}

void TCupomEdoc::EnviarEmailNFCe(double idCupom, const QString& Emails, const QString& Chave_Acesso, TRichEdit* mmFita,
                              TTipoEnvioNFCe TipoEnvio) {
  Q_UNUSED(idCupom);
  // No recipient means no request and nothing on the tape.
  if (Emails.isEmpty()) return;
  QString resposta;
  // A refused e-mail is not said to be sent.
  auto fim = [&](bool enviado) {
    // The answer is captured by reference, so it is shown on both paths. When the request itself
    // raised, it is still empty and the line is blank.
    Linha(mmFita, 0, QStringLiteral("   ") + resposta);
    if (enviado) Linha(mmFita, 0, QStringLiteral("   E-mail enviado para: ") + Emails);
    Linha(mmFita, 0, kSeparador);
  };
  try {
    Linha(mmFita, 0, kSeparador);
    Linha(mmFita, 0, QStringLiteral("Enviando e-mail..."));
    resposta = enviarEmailDocumento(Emails, Chave_Acesso, TipoEnvio != teNFCE);
    validaException(resposta, cliente_->delimitador());
  } catch (...) {
    // Every exception type, EAbort included, first closes the block on the tape and then goes on
    // unchanged.
    fim(false);
    throw;
  }
  fim(true);
}

// ------------------------------------------------------------------------------ prints

QString TCupomEdoc::ImprimirNFe_NFCeManagerEdoc(const QString& ID_CUPOM, const QString& chave_acesso, TTipoEnvioNFCe TipoEnvio,
                                             const QString& TipoImpressao) {
  Q_UNUSED(ID_CUPOM);
  // A blank key is no error: the method returns empty and asks the server nothing.
  if (chave_acesso.trimmed().isEmpty()) return {};
  try {
    const QString forma = Campo(Q_Parametros_NFCe_DBE(), "FORMA_IMPRESSAO");
    // R asks for the second copy; any other value counts as the first. For an NFC-e this decides,
    // together with `forma`, which branch below runs. With E or P a first copy matches none, so
    // the method sends nothing and returns empty.
    const bool segunda = TipoImpressao == QLatin1String("R");
    // The PDF the answer names, fetched from this server only, saved under the coupon's key.
    auto baixar = [&](const QString& caminho) -> QString {
      // With url=1 in the path the answer is the PDF's address, not its content.
      const QString endereco = cliente_->Get(caminho);
      validaException(endereco, cliente_->delimitador());
      // An invalid key or a foreign address gives an empty path, not an exception, and the callers
      // of this lambda then open or print nothing.
      if (!chaveValida(chave_acesso) || !mesmoServidor(endereco, cliente_->ServerURL())) return {};
      const QString destino = ObterDiretorioTemporario() + chave_acesso + QStringLiteral(".pdf");
      BaixarArquivo(endereco.trimmed(), destino);
      return destino;
    };
    // For the other kinds `forma` plays no part: the PDF is opened for viewing and, as there is no
    // server text to hand on, the result is empty.
    if (TipoEnvio != teNFCE) {
      const QString pdf = baixar(kPrefixo + QStringLiteral("nfe/imprime?chavenota=") + chave_acesso +
                                 QStringLiteral("&url=1&ModoImpressao=PDF"));
      if (!pdf.isEmpty()) ShellOpen(pdf);
      return {};
    }
    if (forma == QLatin1String("E") && segunda) {
      // The server prints by itself here. The printer's name is sent only when the terminal has
      // one set, and encoded, since it may hold spaces or an ampersand.
      const QString impressora = Campo(Q_Parametros_NFCe_DBE(), "NFCE_IMPRESSORA");
      return cliente_->Get(kPrefixo + QStringLiteral("nfce/imprime?ChaveNota=") + chave_acesso + QStringLiteral("&Url=0") +
                           QStringLiteral("&ModoImpressao=impressora") +
                           (impressora.isEmpty() ? QString() : QStringLiteral("&Impressora=") + CodificaURL(impressora)) +
                           QStringLiteral("&quantidade=1&TextoLivre=SEGUNDA%20VIA"));
    }
    if (forma == QLatin1String("P") && segunda) {
      TStringList campos;
      campos.Add(QStringLiteral("chave=") + chave_acesso);
      campos.Add(QStringLiteral("Visao=TspdNFCe"));
      campos.Add(QStringLiteral("sincronizadopm=0"));
      campos.Add(QStringLiteral("cnpj=") + Campo(Q_Parametros_NFCe_DBE(), "CNPJ"));
      campos.Add(QStringLiteral("grupo=") + Campo(Q_Parametros_NFCe_DBE(), "EDOC_GRUPO"));
      // The answer goes back unchecked, as in the branch above: the caller has to look for an
      // exception text in it.
      return cliente_->Post(kPrefixo + QStringLiteral("printmanager"), campos);
    }
    if (forma == QLatin1String("L")) {
      // The one form that serves both copies. They differ only in the free text added for the
      // second, already written encoded in the address.
      const QString pdf = baixar(kPrefixo + QStringLiteral("nfce/imprime?chavenota=") + chave_acesso +
                                 (segunda ? QStringLiteral("&url=1&TextoLivre=SEGUNDA%20VIA") : QStringLiteral("&url=1")));
      if (!pdf.isEmpty()) ShellPrint(pdf);
    }
    return {};
  } catch (const EAbort&) {
    throw;
  } catch (const Exception& e) {
    // Callers get a plain Exception with the same text, whatever derived type was raised inside.
    // EAbort keeps its type because it is rethrown above.
    throw Exception(e.Message());
  }
}

void TCupomEdoc::ImprimirNFCe(const QString& chave_acesso, TRichEdit*) {
  // Prints through R, hence as a second copy. The server's answer is dropped, so only an exception
  // reports a failure.
  ImprimirNFe_NFCeManagerEdoc(QString(), chave_acesso, teNFCE, QStringLiteral("R"));
}

void TCupomEdoc::PreviewNFCe(const QString& chave_acesso, TRichEdit* mmFita) {
  Linha(mmFita, 0, kSeparador);
  Linha(mmFita, 0, QStringLiteral("  Gerando PDF..."));
  ImprimirNFe_NFCeManagerEdoc(QString(), chave_acesso, TeNFE, QStringLiteral("I"));
  const QString pdf = ObterDiretorioTemporario() + chave_acesso + QStringLiteral(".pdf");
  if (chaveValida(chave_acesso) && QFile::exists(pdf)) ShellOpen(pdf);
  Linha(mmFita, 0, kSeparador);
}

// ------------------------------------------------------------------------------ XML

void TCupomEdoc::RecuperarXMLNFCe(const QString& chave_acesso, TRichEdit* mmFita, double id_Cupom, TTipoEnvioNFCe TipoEnvio) {
  if (chave_acesso.trimmed().isEmpty()) return;
  Linha(mmFita, 0, kSeparador);
  Linha(mmFita, 0, QStringLiteral("Recuperando o xml..."));
  const QString visao = TipoEnvio == teNFCE ? QStringLiteral("TspdNFCe") : QStringLiteral("TspdNFe");
  // Only the xmldestinatario field is asked for, and only for an authorised document, with the
  // highest handle first. A coupon in another state yields no record and ends in the failure line
  // below.
  const QString resposta = cliente_->Get(kPrefixo + Caminho(TipoEnvio) + QStringLiteral("consulta?&Campos=xmldestinatario&Visao=") +
                                         visao + QStringLiteral("&Filtro=chave=") + chave_acesso +
                                         QStringLiteral("+and+situacao=AUTORIZADA&Limite=100&Inicio=0&Ordem=handle%20desc"));
  validaException(resposta, cliente_->delimitador());
  // An answer that holds no record is turned into an empty text first, so that it is not saved as
  // if it were the XML.
  const QString xml = cupom::removerCDataXML(envio::semRegistro(resposta) ? QString() : resposta).trimmed();
  if (!xml.isEmpty() && chaveValida(chave_acesso)) {
    const QString caminho = ObterDiretorioTemporario() + chave_acesso + QStringLiteral(".xml");
    QFile f(caminho);
    // Opening for writing alone empties a file left under the same key by an earlier retrieval, so
    // no old tail stays behind a shorter XML.
    if (!f.open(QIODevice::WriteOnly) || f.write(xml.toUtf8()) < 0)
      throw Exception(QStringLiteral("Não foi possível gravar o arquivo ") + caminho);
    // Closed before the user is asked, so that buffered bytes are on disk when the viewer opens
    // the file.
    f.close();
    Linha(mmFita, 0, QStringLiteral("   Arquivo xml gerado em: ") + caminho);
    // The id is a double: without the cast to qint64, 12345678 would be shown as 1.23457e+07.
    if (MessageDlg(QStringLiteral("Deseja visualizar o arquivo XML referente ao cupom nº ") + QString::number(qint64(id_Cupom)) +
                       QStringLiteral("?"),
                   mtConfirmation, mbYesNo) == mrYes)
      ShellOpen(caminho);
  } else {
    Linha(mmFita, 0, QStringLiteral("  Não foi possível recuperar o xml."));
  }
  Linha(mmFita, 0, kSeparador);
}

// ------------------------------------------------------------------------------ status and motives

void TCupomEdoc::CarregarMotivosContingenciaNFCe(TComboBox* Combo) {
  TQuery* p = Q_Parametros_NFCe_DBE();
  if (!p->Active()) p->Open();
  // The motives sit in one parameter separated by semicolons, and blank pieces are dropped:
  // "Queda; ;Falha" adds Queda and Falha. They are added to whatever the box already holds.
  for (const QString& m : Campo(p, "EDOC_MOTIVOS_CONTINGENCIA").split(u';'))
    if (!m.trimmed().isEmpty()) Combo->Items()->Add(m.trimmed());
  // Nothing is preselected, so a motive has to be chosen on purpose.
  Combo->SetItemIndex(-1);
}

TStatusNFCe TCupomEdoc::ValidarStatusNFCe(const QString& retorno) { return lerStatusCupom(retorno, false); }

TStatusNFCe TCupomEdoc::ConsultarStatusNFCe(TRichEdit* mmFita) {
  try {
    Linha(mmFita, 0, QStringLiteral("Consultando Status do Serviço..."));
    const QString retorno = cliente_->Get(kPrefixo + QStringLiteral("nfce/status"));
    const TStatusNFCe r = ValidarStatusNFCe(retorno);
    Linha(mmFita, 0, QStringLiteral("   ") + retorno);
    return r;
  } catch (const EAbort&) {
    throw;
  } catch (const Exception& e) {
    throw Exception(e.Message());
  }
}

TStatusNFCe TCupomEdoc::ConsultarStatusNFe(TRichEdit* mmFita) {
  try {
    const QString retorno = cliente_->Get(kPrefixo + QStringLiteral("nfe/status"));
    TStatusNFCe r;
    // The certificate check is optional, and calling an empty std::function would throw, hence the
    // first test. It runs before validaException: when it reports an expired certificate, the
    // caller gets the default record, with Modo 0 and empty texts, and no exception.
    if (!(manager_.certificadoVencido && manager_.certificadoVencido(retorno))) {
      validaException(retorno, cliente_->delimitador());
      r = ValidarStatusNFeParametros(retorno);
    }
    Linha(mmFita, 0, QStringLiteral("   ") + retorno);
    return r;
  } catch (const EAbort&) {
    throw;
  } catch (const Exception& e) {
    throw Exception(e.Message());
  }
}

TStatusNFCe TCupomEdoc::ValidarStatusNFeParametros(const QString& retorno) { return lerStatusCupom(retorno, true); }

// ------------------------------------------------------------------------------ the server's modes

QString TCupomEdoc::ConsultaFormaEmissaoNFE() { return cliente_->Get(kPrefixo + QStringLiteral("nfe/modo?GetConfig=1")); }

QString TCupomEdoc::ConsultaFormaEmissaoNFCE() { return cliente_->Get(kPrefixo + QStringLiteral("nfce/modo?GetConfig=1")); }

void TCupomEdoc::AlterarModoNFeParametros(const QString& modo) {
  if (modo.isEmpty()) return;
  try {
    // The server's word has no hyphen, so FS-DA is sent as FSDA. The messages below still show the
    // mode as the caller wrote it.
    const QString palavra = modo == QLatin1String("FS-DA") ? QStringLiteral("FSDA") : modo;
    cliente_->Get(kPrefixo + QStringLiteral("nfe/modo?Modo=") + CodificaURL(palavra));
    // Compared in capitals, so Normal and NORMAL both get the message without the word for
    // contingency.
    if (UpperCase(modo) != QLatin1String("NORMAL"))
      MessageDlg(QStringLiteral("Modo de Emissão alterado com sucesso para Contingência ") + modo + u'\r', mtInformation, mbOK);
    else
      MessageDlg(QStringLiteral("Modo de Emissão alterado com sucesso para ") + modo, mtInformation, mbOK);
  } catch (const EAbort&) {
    throw;
  } catch (const Exception& e) {
    // The error is shown and goes no further, so the caller cannot tell from an exception that the
    // change failed.
    MessageDlg(QStringLiteral("Problemas ao alterar Modo!\r") + e.Message(), mtError, mbOK);
  }
}

void TCupomEdoc::SetarModoManagerNFCe(const QString& modo) {
  try {
    QString palavra;
    // The terminal's codes are translated to the server's: 1 stays 1, 5 travels as FSDA and 9 as
    // 10.
    if (modo == QLatin1String("1")) palavra = QStringLiteral("1");
    else if (modo == QLatin1String("5")) palavra = QStringLiteral("FSDA");
    else if (modo == QLatin1String("9")) palavra = QStringLiteral("10");
    cliente_->Get(kPrefixo + QStringLiteral("nfce/modo?modo=") + CodificaURL(palavra));
  } catch (const EAbort&) {
    throw;
  } catch (const Exception& e) {
    MessageDlg(QStringLiteral("Problemas ao alterar Modo!\r") + e.Message(), mtError, mbOK);
  }
}

bool TCupomEdoc::verificarManagerAtivoNFCe() {
  // Only the text of the answer is judged. When the request itself raises, the exception reaches
  // the caller instead of a false.
  return !UpperCase(cliente_->Get(kPrefixo + QStringLiteral("nfce/modo"))).contains(QLatin1String("EXCEPTION"));
}

QString obterNumeroAutomatico(TClienteEdoc& cliente, const QString& tipo) {
  // The kind must match in capitals: "nfe" finds no path, makes no request and gives an empty
  // text.
  static const std::pair<const char*, const char*> kCaminhos[] = {
      {"NFE", "nfe"}, {"NFCE", "nfce"}, {"CTE", "cte"}, {"MDFE", "mdfe"}};
  for (const auto& [k, caminho] : kCaminhos)
    if (tipo == QLatin1String(k))
      return ValorConfiguracaoServidor(cliente.Get(kPrefixo + QString::fromLatin1(caminho) + QStringLiteral("/modo?GetConfig=1")),
                                       QStringLiteral("NumeroAutomatico"));
  return {};
}

void verificarNumeracaoAutomatica(TClienteEdoc& cliente, const QString& tipo) {
  static const std::pair<const char*, const char*> kNomes[] = {
      {"NFE", "NF-e"}, {"NFCE", "NFC-e"}, {"CTE", "CT-e"}, {"MDFE", "MDF-e"}};
  // Anything but 1 lets the operation go on, including the empty text that an unknown kind gives.
  if (obterNumeroAutomatico(cliente, tipo) != QLatin1String("1")) return;
  QString nome;
  for (const auto& [k, n] : kNomes)
    if (tipo == QLatin1String(k)) nome = QString::fromLatin1(n);
  throw Exception(QStringLiteral("Atenção! Operação não permitida!\r    O ducumento ") + nome +
                  QStringLiteral(" está com numeração\r      automática ativa no ManagerEdoc."));
}

// ------------------------------------------------------------------------------ emission mode of the points of sale

void TCupomEdoc::AtualizarTipoEmissaoPDVs(const QString& TipoEmissao, TTipoConexao TipoConexao, double Codigo_Empresa,
                                       const QString& Motivo_Contingencia, TDateTime Data_Contingencia) {
  // Every value bound: a quote in the motive is only a letter.
  Executa(QStringLiteral("BEGIN\n"
                         "  UPDATE TAVRO_PDV.PDV SET TIPO_EMISSAO = :TIPO_EMISSAO,\n"
                         "         CONTINGENCIA_DATA = CASE WHEN :COM_DATA = 1 THEN TAVRO_PDV.FORMAT_DATE_PDV(:DATA) END,\n"
                         "         CONTINGENCIA_MOTIVO = :MOTIVO\n"
                         "   WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA AND ATIVO = 1;\n"
                         "  COMMIT;\n"
                         "END;"),
          {{"TIPO_EMISSAO", Variant(TipoEmissao)},
           {"COM_DATA", Variant(double(Data_Contingencia) > 0 ? 1 : 0)},
           {"DATA", Variant(double(Data_Contingencia) > 0
                                ? FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), Data_Contingencia)
                                : QString())},
           {"MOTIVO", Variant(Motivo_Contingencia)},
           {"CODIGO_EMPRESA", Variant(Codigo_Empresa)}},
          TipoConexao == tcDBE ? kConexaoPontoVenda : QStringLiteral("Data_Base"));
}

// Run it after AtualizarTipoEmissaoPDVs: each log row copies the terminal's CONTINGENCIA_DATA,
// which that method writes, and takes the present time when it is null. In the reverse order the
// rows would carry the earlier date.
void TCupomEdoc::InserirLogTipoEmissao(double SequencialPDV, const QString& TipoEmissao, double IdUsuario, double CodigoEmpresa,
                                    const QString& Motivo, const QString& Usuario, const QString& ContingenciaForma,
                                    TTipoConexao TipoConexao) {
  // Text for the company's other terminals, naming the one that made the change: "Tipo Emissão
  // Alterado pelo PDV:  7 Motivo: Queda". The cut to 256 covers the whole sentence, so a long
  // motive loses its end here sooner than in the terminal's own row.
  const QString outros = (QStringLiteral("Tipo Emissão Alterado pelo PDV:  ") + QString::number(qint64(SequencialPDV)) +
                          QStringLiteral(" Motivo: ") + Motivo)
                             .left(256);
  // One statement writes a row for each active online terminal of the company. The CASE gives the
  // plain motive to the terminal that made the change and the longer sentence to the rest. The
  // COMMIT inside the block also ends any transaction open on that connection.
  Executa(QStringLiteral("BEGIN\n"
                         "  INSERT INTO TAVRO_PDV.PDV_LOG_TIPO_EMISSAO (ID_PDV_LOG_TIPO_EMISSAO, SEQUENCIAL_PDV, DATA, MOTIVO,\n"
                         "         TIPO_EMISSAO, USUARIO, ID_USUARIO, CONTINGENCIA_FORMA)\n"
                         "  SELECT TAVRO_PDV.SQ_PDV_LOG_TIPO_EMISSAO.NEXTVAL, P.SEQUENCIAL_PDV, NVL(P.CONTINGENCIA_DATA, SYSDATE),\n"
                         "         CASE WHEN P.SEQUENCIAL_PDV = :SEQUENCIAL_PDV THEN :MOTIVO ELSE :MOTIVO_OUTROS END,\n"
                         "         :TIPO_EMISSAO, :USUARIO, :ID_USUARIO, :CONTINGENCIA_FORMA\n"
                         "    FROM TAVRO_PDV.PDV P\n"
                         "   WHERE P.ATIVO = 1 AND P.MODO_INTEGRACAO = 'ONLINE' AND P.CODIGO_EMPRESA = :CODIGO_EMPRESA;\n"
                         "  COMMIT;\n"
                         "END;"),
          {{"SEQUENCIAL_PDV", Variant(SequencialPDV)},
           {"MOTIVO", Variant(Motivo.left(256))},
           {"MOTIVO_OUTROS", Variant(outros)},
           {"TIPO_EMISSAO", Variant(TipoEmissao)},
           {"USUARIO", Variant(Usuario)},
           {"ID_USUARIO", Variant(IdUsuario)},
           {"CONTINGENCIA_FORMA", Variant(ContingenciaForma)},
           {"CODIGO_EMPRESA", Variant(CodigoEmpresa)}},
          TipoConexao == tcDBE ? kConexaoPontoVenda : QStringLiteral("Data_Base"));
}

// ------------------------------------------------------------------------------ re-send

bool TCupomEdoc::ReenviarNFCe(double idCupom, TRichEdit* mmFita, const TFormaEmissao& FormaEmissaoSelecionada,
                           const QString& UserName, TTipoEnvioNFCe TipoEnvio, int docPendente) {
  // The stored state is copied out and the query closed before the server is asked. The copies are
  // not refreshed, so every test below compares with the state at entry.
  TQuery q;
  AbrirNFCe(q, idCupom);
  const QString chave = Campo(&q, "CHAVE_ACESSO");
  const QString situacao = Campo(&q, "SITUACAO");
  const QString ignorado = Campo(&q, "SITUACAO_CUPOM_IGNORADO");
  q.Close();
  // Without a key there is nothing to consult, and the coupon is not sent from here.
  if (chave.isEmpty()) return false;
  auto linha = [&](const QString& t) { Linha(mmFita, idCupom, t); };
  TRetornoManager r;
  consultarNFCePorChave(chave, idCupom, TipoEnvio, r);
  // A reference into r: the later consultations fill a separate record, because refilling r would
  // change the word still being tested.
  const QString& palavra = r.situacao;
  if (palavra == QLatin1String("A")) {
    // The server's state prevails, and the row is written only when it lags behind. Either way the
    // result is true, since the coupon stands authorised.
    if (situacao != QLatin1String("A")) {
      linha(QStringLiteral("O Cupom está AUTORIZADO na SEFAZ e no sistema não. Será feita a atualização da situação no sistema."));
      setarSituacaoNFCeAutorizada(r);
      linha(QStringLiteral("Atualização realizada!"));
      linha(r.descricaoRetorno);
    }
    return true;
  }
  if (palavra == QLatin1String("C")) {
    if (situacao != QLatin1String("C")) {
      linha(QStringLiteral("O Cupom está CANCELADO na SEFAZ e no sistema não. Será feita a atualização da situação no sistema."));
      // The cancellation date is the server's, while the user recorded is the one doing the
      // re-send. The branch gives false even after a good update, because the coupon is not
      // authorised.
      setarSituacaoCupomCancelado(r.dataCancelamento, QStringLiteral("Cancelamento da NFCe"), UserName, idCupom);
      linha(QStringLiteral("Atualização realizada!"));
      linha(r.descricaoRetorno);
    }
    return false;
  }
  static const QStringList kPendentes = {QStringLiteral("RECEBIDA"), QStringLiteral("ENVIADA"), QStringLiteral("REGISTRADA"),
                                         QStringLiteral("P")};
  if (kPendentes.contains(palavra)) {
    const QString resolve = ResolverNFCe(idCupom, chave, mmFita, TipoEnvio);
    // Uses the resolve's own answer, which may carry a refusal that ResolverNFCe has already
    // caught and not passed on as an exception.
    if (docPendente == 1) TratarRejeicaoManagerNFCe(resolve, idCupom);
    TRetornoManager depois;
    // Asked again because a failed resolve sets the stored state back without consulting. This
    // last answer settles both the state applied and the result.
    consultarNFCePorChave(chave, idCupom, TipoEnvio, depois);
    aplicarRetornoNFCe(depois, mmFita, TipoEnvio);
    linha(depois.descricaoRetorno);
    return depois.situacao == QLatin1String("A");
  }
  // Any other state the server knows, REJEITADA for instance, is only consulted and shown: nothing
  // is sent or stored by this branch. True here means that the description holds no exception, not
  // that the coupon is authorised.
  if (!palavra.isEmpty()) {
    TRetornoManager depois;
    consultarNFCePorChave(chave, idCupom, TipoEnvio, depois);
    linha(depois.descricaoRetorno);
    return !depois.descricaoRetorno.toUpper().contains(QLatin1String("EXCEPTION"));
  }
  // The server does not know the document.
  if (situacao == QLatin1String("P")) setarSituacaoNFCeDigitacao(idCupom);
  if (ignorado != QLatin1String("N") || situacao != QLatin1String("I"))
    return EnviarNFCe(idCupom, mmFita, FormaEmissaoSelecionada, TipoEnvio);
  setarSituacaoNFCeNaoTransmitida(idCupom);
  linha(QStringLiteral("Documento Não encontrado. Cupom foi ANULADA"));
  return false;
}

void TCupomEdoc::TratarRejeicaoManagerNFCe(const QString& retorno, double idCupom) {
  // Both sides are put in capitals, so the case used by the server does not matter. Any text with
  // neither phrase, an empty one included, leaves the coupon as it is.
  const QString t = retorno.toUpper();
  if (!t.contains(QLatin1String("DATA-HORA DE EMISSAO ATRASADA")) &&
      !t.contains(QStringLiteral("EspdManNFCeStandByException").toUpper()))
    return;
  // The condition on the present value makes a repeated call change nothing, and a null flag stays
  // null.
  Executa(QStringLiteral("update tavro_pdv.cupom set resolver_contingencia_offline = 0\n"
                         " where resolver_contingencia_offline = 1 and id_Cupom = :id_Cupom"),
          {{"id_Cupom", Variant(idCupom)}});
}

void TCupomEdoc::setarSituacaoNFCeNaoTransmitida(double idCupom) {
  // The block commits by itself, so calling this inside a wider transaction of the same connection
  // would end that one too.
  Escreve(QStringLiteral("Problemas ao setar a situação da NFCe para Não Transmitido\r"),
          QStringLiteral("BEGIN UPDATE TAVRO_PDV.CUPOM SET SITUACAO = 'B' WHERE ID_CUPOM = :ID_CUPOM; COMMIT; END;"),
          {{"ID_CUPOM", Variant(qint64(idCupom))}});
}

}  // namespace edoc
