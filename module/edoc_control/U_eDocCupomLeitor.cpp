/*
 * Turns the document server's delimited text answers about a coupon into fields of
 * TRetornoManager, with no access to form or database. The line readers share one splitter that
 * always returns a fixed number of fields, so they can index without checking sizes. A
 * consultation line also has its state word turned into a letter, with the motive able to overrule
 * it. Contingency takes two steps: the caller tests the answer for acceptance, then applies the
 * acceptance to the record already read.
 */
#include "module/edoc_control/U_eDocCupomLeitor.h"

#include "module/edoc_control/U_ClienteEdoc.h"
#include "module/framework/U_RetornoEdoc.h"
#include "platform/rtl/SysUtils.h"

namespace edoc::cupom {

namespace {

// Cut at the delimiter: the first `n` fields and what follows the last of them.
QStringList campos(const QString& linha, const QString& delimitador, int n, QString& resto) {
  // Always returns exactly n fields for n of at least 1. "a|b|c|d" with n = 2 gives a, b and the
  // rest "c|d", its delimiter kept; "a|b" with n = 3 gives a, b, an empty field and an empty rest.
  QStringList r;
  resto.clear();
  qsizetype inicio = 0;
  // Without a delimiter the whole line is the first field.
  while (r.size() < n && !delimitador.isEmpty()) {
    const qsizetype p = linha.indexOf(delimitador, inicio);
    if (p < 0) {
      r << linha.mid(inicio);
      // Moved to the end so that the rest comes out empty when this last piece is also the nth
      // field.
      inicio = linha.size();
      break;
    }
    r << linha.mid(inicio, p - inicio);
    inicio = p + delimitador.size();
  }
  // Here the line becomes field one and the padding below fills the others, so a caller asking for
  // 12 still gets 12.
  if (delimitador.isEmpty()) r << linha;
  else if (r.size() == n) resto = linha.mid(inicio);
  while (r.size() < n) r << QString();
  return r;
}

}  // namespace

// Works in two passes: the word gives a letter, then the motive may replace it. "REJEITADA" with
// the motive "Duplicidade de NF-e" first becomes D and ends as P. A word outside the list is
// returned unchanged, in its own case.
QString letraSituacaoNFCe(const QString& palavra, const QString& motivo) {
  const QString p = UpperCase(palavra);
  QString r = palavra;
  if (p == QLatin1String("AUTORIZADA")) r = QStringLiteral("A");
  else if (p == QLatin1String("CANCELADA")) r = QStringLiteral("C");
  else if (p == QLatin1String("DENEGADA")) r = QStringLiteral("G");
  else if (p == QLatin1String("REJEITADA") || p == QLatin1String("INUTILIZADA")) r = QStringLiteral("D");
  // Only a to z change case: "Não" is not "NÃO".
  const QString m = UpperCase(motivo);
  // Matched anywhere in the motive and whatever letter the word gave, so even an A turns into P
  // when one of these appears.
  static const QString kProcessando[] = {QStringLiteral("INDEVIDO"),
                                         QStringLiteral("EXISTE NFE JA AUTORIZADO"),
                                         QStringLiteral("LOTE EM PROCESSAMENTO"),
                                         QStringLiteral("DUPLICIDADE"),
                                         QStringLiteral("INVALIDCONTENTTYPE"),
                                         QStringLiteral("OPERATION TIMED OUT"),
                                         QStringLiteral("NAO CONSTA NA BASE DE DADOS DA SEFAZ"),
                                         QStringLiteral("NÃO CONSTA NA BASE DE DADOS DA SEFAZ"),
                                         QStringLiteral("ENVIADA"),
                                         QStringLiteral("ENVIADO")};
  for (const QString& t : kProcessando)
    if (m.contains(t)) return QStringLiteral("P");
  // A motive containing NULL leaves A, C and G alone, but turns D or an unknown word into P.
  if (m.contains(QLatin1String("NULL")) && r != QLatin1String("A") && r != QLatin1String("C") && r != QLatin1String("G"))
    return QStringLiteral("P");
  return r;
}

void lerLinhaNFCe(const QString& linha, const QString& delimitador, double idCupom, TRetornoManager& r) {
  QString resto;
  const QStringList c = campos(linha, delimitador, 12, resto);
  // Built apart and moved into r at the end, so an exception on the way leaves the caller's record
  // as it was.
  TRetornoManager n = RetornoDaLinha(c, linha, idCupom, r);
  if (!resto.trimmed().isEmpty()) n.xmlDestinatario = resto;
  // The fifth field exists even on a short line because campos pads to 12; a missing word is
  // simply empty.
  n.situacao = letraSituacaoNFCe(c[4], n.descricaoRetorno);
  r = std::move(n);
}

// The answer is compared without regard to ASCII case, but modo must match exactly: "FS-DA" needs
// both REGISTRADA and 999 in the answer, while "FSDA" is accepted whatever the answer says. An
// unknown mode is refused.
bool aceiteContingenciaNFCe(const QString& resposta, const QString& modo) {
  const QString u = UpperCase(resposta);
  if (modo == QLatin1String("FS-DA")) return u.contains(QLatin1String("REGISTRADA")) && u.contains(QLatin1String("999"));
  if (modo == QLatin1String("DPEC"))
    return u.contains(QLatin1String("DPEC")) && u.contains(QLatin1String("124")) && u.contains(QLatin1String("RECEBIDO"));
  if (modo == QLatin1String("OFFLINE")) return u.contains(QLatin1String("REGISTRADA"));
  return modo == QLatin1String("FSDA") || modo == QLatin1String("Contingencia Offline");
}

// "FS-DA" and "DPEC" set only the return code and keep the state already read; "OFFLINE" forces R.
// Other modes become P unless the state is still the word REGISTRADA, which letraSituacaoNFCe
// passes through because it has no letter for it.
void aplicarAceiteContingenciaNFCe(TRetornoManager& r, const QString& modo, bool nfe) {
  if (modo == QLatin1String("FS-DA")) {
    r.codigoRetorno = QStringLiteral("999");
  } else if (modo == QLatin1String("DPEC")) {
    r.codigoRetorno = QStringLiteral("124");
  } else if (modo == QLatin1String("OFFLINE")) {
    r.situacao = QStringLiteral("R");
    r.descricaoSituacao = QStringLiteral("Em Digitação");
  } else if (r.situacao != QLatin1String("REGISTRADA")) {
    r.situacao = QStringLiteral("P");
    r.descricaoSituacao = QStringLiteral("Processamento");
  }
  r.descricaoRetorno = (nfe ? QStringLiteral("NFe emitida em Contingência ") : QStringLiteral("NFCe emitida em Contingência ")) + modo;
  r.descricaoFormaEmissao = modo;
}

// "77|101|Cancelada|ok" gives protocol 77, code 101 and the text "Cancelada|ok", because only the
// first two delimiters split. A short answer leaves the later fields empty.
TRetornoManager lerRetornoCancelamentoNFCe(const QString& retorno, const QString& delimitador) {
  TRetornoManager r;
  QString resto;
  const QStringList c = campos(retorno, delimitador, 2, resto);
  r.protocoloCancelamento = c[0];
  r.codigoRetorno = c[1];
  r.descricaoRetorno = resto;
  r.retorno_completo = retorno;
  return r;
}

// Overwrites three fields of the caller's record and leaves the rest, whereas the cancellation
// reader starts a new one.
void lerRetornoInutilizacaoNFCe(const QString& retorno, const QString& delimitador, TRetornoManager& r) {
  QString resto;
  const QStringList c = campos(retorno, delimitador, 2, resto);
  r.protocolo = c[0];
  r.codigoRetorno = c[1];
  r.descricaoRetorno = resto;
}

void validarRetornoInutilizacaoNFCe(const QString& retorno, const QString& delimitador) {
  // Called only when the caller asked to see the answer: the accepted "|102|" is shown the same
  // way, as a box with the server's text.
  const QString u = UpperCase(retorno);
  // The accented word is compared through Qt because UpperCase would not change its accented
  // letters.
  if (!(retorno.contains(QLatin1String("EXCEPTION")) || u.contains(QLatin1String("REJEICAO")) ||
        retorno.contains(QStringLiteral("Rejeição"), Qt::CaseInsensitive) || retorno.contains(QLatin1String("|102|"))))
    return;
  QString resto;
  // An empty delimiter would put the whole answer in the first field and leave no text to show,
  // hence the fall back to the bar.
  campos(retorno, delimitador.isEmpty() ? QStringLiteral("|") : delimitador, 2, resto);
  throw Exception(resto);
}

QString removerCDataXML(const QString& xml) {
  QString r = xml;
  // Nine characters is the length of the opening mark without the final "<", which already belongs
  // to the XML. The cut is made at the start of the text, so the wrapper has to open it.
  if (UpperCase(r).contains(QLatin1String("<![CDATA[<"))) r.remove(0, 9);
  // The longer mark goes first; removing "]]>" before it would leave "\\linedelimiter" behind in
  // the XML.
  const QString marcadores[] = {QStringLiteral("\\linedelimiter]]>"), QStringLiteral("]]>")};
  for (const QString& m : marcadores) {
    const qsizetype p = r.indexOf(m);
    if (p >= 0) r.remove(p, m.size());
  }
  return r;
}

}  // namespace edoc::cupom
