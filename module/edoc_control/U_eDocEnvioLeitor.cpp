/*
 * Builds the lot text sent to the document server and reads the lines it answers with. A reply is
 * screened first for an exception or for having no record, then each line is split by position
 * into a TRetornoManager whose state letter depends on the word, the motive, EPEC and MDF-e.
 * Contingency answers take a separate path that receives its reader and its key consultation as
 * functions, so the same handling serves whichever the caller supplies.
 */
#include "module/edoc_control/U_eDocEnvioLeitor.h"

#include "module/edoc_control/U_ClienteEdoc.h"
#include "module/edoc_control/U_RetornoSefaz.h"
#include "module/framework/U_RetornoEdoc.h"
#include "platform/rtl/SysUtils.h"

namespace edoc::envio {

// The order matters because lerLinhaNFe reads by position: the key is field 1 and the state field
// 4, counting from 0. The first twelve names line up with kCamposChave; the thirteenth is the
// recipient's XML, placed last because it may contain the delimiter itself.
const QString kCamposLote = QStringLiteral(
    "nprotenvio,chave,cstat,xmotivo,situacao,envemail,email,dtCancelamento,dtAutorizacao,nnf,serie,nprotcanc,"
    "xmldestinatario");
const QString kCamposChave = QStringLiteral(
    "nprotenvio,chave,cstat,motivo,situacao,envemail,email,dtCancelamento,dtAutorizacao,numero,serie,nprotcanc");

// Every line ends in CR LF, the last one included. Lot 7 with no documents and ignorarModo gives
// NumLote=7, Formato=tx2 and ignorarmodo=true.
QString textoLote(qint64 numeroLote, const QList<QStringList>& nfes, bool ignorarModo) {
  QStringList linhas{QStringLiteral("NumLote=") + QString::number(numeroLote), QStringLiteral("Formato=tx2")};
  for (const QStringList& nfe : nfes) linhas << nfe;
  if (ignorarModo) linhas << QStringLiteral("ignorarmodo=true");
  return linhas.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

bool respostaDeExcecao(const QString& resposta) {
  for (const QString& linha : LinhasResposta(resposta)) {
    // Only the text before the first "<" is searched, so the word inside a returned XML does not
    // turn a good answer into a failure.
    const qsizetype xml = linha.indexOf(u'<');
    if (UpperCase(xml < 0 ? linha : linha.left(xml)).contains(QStringLiteral("EXCEPTION"))) return true;
  }
  return false;
}

void validaExcecaoServidor(const QString& resposta, const QString& delimitador) {
  if (respostaDeExcecao(resposta)) validaException(resposta, delimitador);
}

bool semRegistro(const QString& resposta) {
  const QString t = resposta.trimmed();
  return t.isEmpty() || t.compare(QStringLiteral("Nenhum registro encontrado"), Qt::CaseInsensitive) == 0;
}

// Takes the second field of a line split at the bar, whatever delimiter the other readers use:
// "10|3524|100" and "10|3524" both give 3524, and a line without a bar gives an empty key.
QString chaveDaLinha(const QString& linha) {
  const qsizetype a = linha.indexOf(u'|');
  if (a < 0) return {};
  const qsizetype b = linha.indexOf(u'|', a + 1);
  return b < 0 ? linha.mid(a + 1) : linha.mid(a + 1, b - a - 1);
}

// A plain REJEITADA gives D, but P when the motive contains AUTORIZADO or the document is EPEC.
// INUTILIZADA in those two cases, and any unlisted word, comes back unchanged. The motives tested
// afterwards win over every letter, so AUTORIZADA with DUPLICIDADE ends as P.
QString letraDaSituacao(const QString& situacao, const QString& motivo, bool epec, bool mdfe) {
  // Only a to z change case: an accented motive keeps its letters.
  const QString s = UpperCase(situacao), m = UpperCase(motivo);
  const bool autorizado = m.contains(QStringLiteral("AUTORIZADO"));
  QString r = situacao;
  if (s == QLatin1String("ENCERRADA")) r = QStringLiteral("E");
  else if (s == QLatin1String("AUTORIZADA")) r = QStringLiteral("A");
  else if (s == QLatin1String("CANCELADA")) r = QStringLiteral("C");
  else if (s == QLatin1String("DENEGADA")) r = QStringLiteral("G");
  else if ((s == QLatin1String("REJEITADA") || s == QLatin1String("INUTILIZADA")) && !autorizado && !epec)
    r = QStringLiteral("D");
  else if ((s == QLatin1String("REJEITADA") || s == QLatin1String("RECEBIDA")) && (autorizado || epec))
    r = QStringLiteral("P");
  // The motives of a document the authority already holds or is still working on.
  for (const char* t : {"INDEVIDO", "EXISTE CT-E JA AUTORIZADO", "LOTE EM PROCESSAMENTO", "DUPLICIDADE"})
    if (m.contains(QLatin1String(t))) return QStringLiteral("P");
  if (mdfe && m.contains(QStringLiteral("POSTERIOR A DATA/HORA"))) return QStringLiteral("P");
  return r;
}

// Fills a separate record and moves it into r only at the end, so a line that fails leaves the
// caller's record as it was.
void lerLinhaNFe(const QString& linha, const QString& delimitador, double id, bool mdfe, TRetornoManager& r) {
  try {
    const QStringList c = CamposLinha(linha, delimitador);
    if (c.size() < 12 || delimitador.isEmpty())
      throw Exception(QStringLiteral("Resposta incompleta do servidor: ") + QString::number(c.size()) +
                      QStringLiteral(" campo(s) em vez de 12."));
    TRetornoManager n = RetornoDaLinha(c, linha, id, r);
    // Positions in the 44-digit access key, counted from 0: the emission form is digit 34 and the
    // model digits 20 and 21. A shorter key gives empty text instead of an error.
    n.formaEmissao = c[1].mid(34, 1);
    n.modeloDocumento = c[1].mid(20, 2);
    if (c.size() > 12) {
      // The rest of the line, delimiters included, is the recipient's XML (or the closing data).
      const QString resto = c.mid(12).join(delimitador);
      if (mdfe) {
        n.dataEncerramento = c[12];
        if (c.size() > 13) n.protocoloEncerramento = c[13];
      } else if (!resto.trimmed().isEmpty()) {
        n.xmlDestinatario = resto;
      }
    }
    // Must be settled before the state letter, which depends on it. A key with model 55 and
    // emission form 4 is enough; the text " EPEC " in the line is the other sign, also only for
    // model 55.
    n.EPEC = n.modeloDocumento == QLatin1String("55") &&
             (linha.contains(QStringLiteral(" EPEC ")) || n.formaEmissao == QLatin1String("4"));
    n.situacao = letraDaSituacao(c[4], n.descricaoRetorno, n.EPEC, mdfe);
    r = std::move(n);
  } catch (const Exception& e) {
    throw Exception(QStringLiteral("Atenção! O Manager eDoc encontrou problemas com este documento! Verifique! \r") +
                    e.Message());
  }
}

// Judges acceptance from the raw answer first, then reads the record either by consulting the key
// or from the answer, and finally applies the acceptance to it.
TRetornoManager tratarRetornoContingencia(double id, const QString& chave, const QString& resposta, const QString& modo,
                                          bool consultar, const TLeitor& ler, const TConsultaChave& consultarChave) {
  TRetornoManager r;
  try {
    // The same recognition and result as the in-process manager's.
    const bool aceite = RetornoDeContingencia(resposta, modo);
    if (consultar) consultarChave(chave, id, r);
    else ler(resposta, id, r);
    // Set after the reading, because a reader may replace the whole record.
    r.id_documento = id;
    AplicarRetornoContingencia(r, modo, aceite);
  } catch (const EAbort&) {
    // Caught ahead of Exception so that a silent abort stays silent instead of becoming the
    // message below.
    throw;
  } catch (const Exception& e) {
    throw Exception(QStringLiteral("Atenção! O Manager eDoc encontrou problemas com esta NFe! Verifique! \r") + e.Message());
  }
  return r;
}

}  // namespace edoc::envio
