/*
 * Cuts the document server's delimited text answers about manifests into fields, keys, status text
 * and XML, without touching the form or the database. The lot line reader fills the caller's
 * record and raises on a short line; the other functions return empty or partial text when a mark
 * is missing. Field positions follow the two field lists, so a list and the code that indexes its
 * answer must change together. No state is kept between calls.
 */
#include "module/edoc_server/U_eDocMDFeLeitor.h"

#include "module/edoc_control/U_ClienteEdoc.h"
#include "module/edoc_control/U_RetornoSefaz.h"
#include "module/edoc_control/U_eDocEnvioLeitor.h"
#include "platform/rtl/SysUtils.h"

namespace edoc::mdfe {

// The order is what lerLinhaLote indexes: situacao is c[3] here but the fifth field in
// kCamposChave, where cstat comes before motivo and palavraSituacao reads c[4].
const QString kCamposLote = QStringLiteral(
    "nprotenvio,chave,motivo,situacao,envemail,email,dtCancelamento,dtAutorizacao,nmdf,serie,nprotcanc,dtEncerramento,"
    "nprotenc,nlote");
const QString kCamposChave = QStringLiteral(
    "nprotenvio,chave,cstat,motivo,situacao,envemail,email,dtCancelamento,dtAutorizacao,nmdf,serie,nprotcanc,"
    "dtencerramento,nprotenc");

namespace {
QString entre(const QString& linha, const QString& d) {
  if (d.isEmpty()) return {};
  const qsizetype a = linha.indexOf(d);
  if (a < 0) return {};
  // Without a second delimiter the rest of the line counts. "a|b|c" gives "b": a is 1, b is 3, and
  // the length is 3 - 1 - 1 = 1.
  const qsizetype b = linha.indexOf(d, a + d.size());
  return b < 0 ? linha.mid(a + d.size()) : linha.mid(a + d.size(), b - a - d.size());
}
// Every "|" and ";" a blank, trimmed.
QString limpo(QString t) {
  t.replace(u'|', u' ').replace(u';', u' ');
  return t.trimmed();
}
}  // namespace

QString chaveLinhaEnvio(const QString& linha, const QString& delimitador) {
  QString l = linha;
  // With neither mark the first field is dropped: "12|35|ok" becomes "35|ok" and then "35". A line
  // without the delimiter then gives an empty key.
  if (!l.contains(QStringLiteral("999")) && !UpperCase(l).contains(QStringLiteral("CONTINGÊNCIA"))) {
    const qsizetype a = delimitador.isEmpty() ? -1 : l.indexOf(delimitador);
    l = a < 0 ? QString() : l.mid(a + delimitador.size());
  }
  const qsizetype b = delimitador.isEmpty() ? -1 : l.indexOf(delimitador);
  return (b < 0 ? l : l.left(b)).trimmed();
}

QString chaveLinhaConsulta(const QString& linha, const QString& delimitador) { return entre(linha, delimitador).trimmed(); }

void lerLinhaLote(const QString& linha, const QString& delimitador, double id, TRetornoManager& r) {
  const QStringList c = delimitador.isEmpty() ? QStringList{} : CamposLinha(linha, delimitador);
  // c[12] is the highest index read, so nlote may be missing. An empty delimiter gives no fields
  // and raises too.
  if (c.size() < 13)
    throw Exception(QStringLiteral("Atenção! O Manager eDoc encontrou problemas com este documento! Verifique! \r") +
                    QStringLiteral("Resposta incompleta do servidor: ") + QString::number(c.size()) +
                    QStringLiteral(" campo(s) em vez de 14."));
  // Filled apart and moved into r at the end, so an exception on the way leaves the caller's
  // record as it was; XML is the one value carried over.
  TRetornoManager n;
  n.XML = r.XML;
  n.id_documento = id;
  n.retorno_completo = linha;
  n.protocolo = c[0];
  n.chaveAcesso = c[1];
  n.digitoChaveAcesso = c[1].right(1);
  // Positions in the access key count from 0: the emission form is its 35th digit, the model its
  // 21st and 22nd. On a shorter key mid gives an empty string.
  n.formaEmissao = c[1].mid(34, 1);
  n.modeloDocumento = c[1].mid(20, 2);
  n.descricaoRetorno = c[2];
  n.eMailEnviado = c[4];
  n.destinatariosEmail = c[5];
  n.dataCancelamento = c[6];
  n.dataAutorizacao = c[7];
  n.numero_documento = c[8];
  n.serie_documento = c[9];
  n.protocoloCancelamento = c[10];
  n.dataEncerramento = c[11];
  n.protocoloEncerramento = c[12];
  n.situacao = envio::letraDaSituacao(c[3], n.descricaoRetorno, false, true);
  r = std::move(n);
}

QString palavraSituacao(const QString& resposta, const QString& delimitador) {
  if (envio::semRegistro(resposta) || delimitador.isEmpty()) return {};
  const QStringList c = CamposLinha(LinhasResposta(resposta).value(0), delimitador);
  return c.size() > 4 ? c[4].trimmed() : QString();
}

bool pedeResolve(const QString& letra, const QString& palavra) {
  const QString p = UpperCase(palavra);
  return letra == QLatin1String("P") || letra.isEmpty() || p == QLatin1String("REGISTRADA") ||
         p == QLatin1String("ENVIADA") || p == QLatin1String("REJEITADA");
}

TStatusMDFe lerStatus(const QString& resposta) {
  TStatusMDFe s;
  const qsizetype a = resposta.indexOf(QStringLiteral("AMBIENTE="));
  const qsizetype m = resposta.indexOf(QStringLiteral("MODOATUAL"));
  if (a >= 0) s.ambiente = limpo(resposta.mid(a + 9, m < 0 ? -1 : m - a - 9));
  QString resto;
  if (m >= 0) {
    const qsizetype v = resposta.indexOf(u'=', m);
    resto = v < 0 ? QString() : resposta.mid(v + 1);
    s.modo = (UpperCase(resto.left(10)).contains(QStringLiteral("NORMAL")) ? resto.left(6) : resto.left(12)).trimmed();
  }
  // The search starts at MODOATUAL when present, so an earlier "NORMAL=" is passed over; a mode
  // word NORMAL matches only if "=" follows it directly.
  const qsizetype n = resposta.indexOf(QStringLiteral("NORMAL="), m < 0 ? 0 : m);
  if (n >= 0) {
    const QString depois = resposta.mid(n + 7 + 4);
    const qsizetype e = depois.indexOf(QStringLiteral("[Estatística]"));
    s.sefaz = limpo(e < 0 ? depois : depois.left(e));
  }
  return s;
}

QString xmlDocumento(const QString& resposta) {
  qsizetype n = resposta.size();
  while (n > 0 && (resposta[n - 1] == u'\r' || resposta[n - 1] == u'\n')) --n;
  return resposta.left(n);
}

QString xmlCancelamento(const QString& resposta) {
  const QString t = resposta.mid(9);
  const QString fim = QStringLiteral("</procCancMDFe>");
  const qsizetype f = t.indexOf(fim);
  return f < 0 ? t : t.left(f + fim.size());
}

TRetornoEventoMDFe lerRetornoEvento(const QString& resposta, const QString& delimitador) {
  // An empty pattern would match at position 0 and leave both fields empty, hence the fallback.
  // "12|135|ok|x" gives "12", "135" and "ok|x": later delimiters stay in the message.
  const QString d = delimitador.isEmpty() ? QStringLiteral("|") : delimitador;
  QString resto = resposta.trimmed();
  QString campos[2];
  for (QString& c : campos) {
    const qsizetype p = resto.indexOf(d);
    c = (p < 0 ? resto : resto.left(p)).trimmed();
    resto = p < 0 ? QString() : resto.mid(p + d.size());
  }
  return {campos[0], campos[1], resto.trimmed()};
}

}  // namespace edoc::mdfe
