/*
 * Lays out one mail message in memory and hands it to an SMTP server through libcurl. EnviarEmail
 * checks the server and the recipients, has MontarMensagemEmail build headers, text and
 * attachments, then sets up a curl handle that pulls those bytes through Ler. EnderecosEmail
 * splits the address lists for both the headers and the envelope; the CCo addresses go to the
 * envelope alone. The message is complete before the curl handle exists, so an unreadable
 * attachment raises its Exception with nothing sent.
 */
#include "platform/vendor/Email.h"

#include <curl/curl.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QUuid>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/rtl/SysUtils.h"

namespace vendor {

namespace {

struct CurlDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// Cuts the base64 text into lines of 76 characters, the longest MIME allows, each closed by CRLF.
// 100 bytes give 136 characters, so lines of 76 and 60, 140 bytes with their breaks. Empty input
// gives no line at all.
QByteArray Base64Linhas(const QByteArray& dados) {
  const QByteArray b = dados.toBase64();
  QByteArray r;
  r.reserve(b.size() + b.size() / 76 * 2 + 2);
  for (qsizetype i = 0; i < b.size(); i += 76) r += b.mid(i, 76) + "\r\n";
  return r;
}

// RFC 2047: a header text outside ASCII as one or more UTF-8 encoded words.
QByteArray Cabecalho(const QString& texto) {
  const QByteArray u = texto.toUtf8();
  bool ascii = true;
  // A line break fails this test too, so a text holding one takes the encoded path, where it
  // becomes a space, and can't end the header early.
  for (char c : u) ascii = ascii && static_cast<unsigned char>(c) < 0x80 && c != '\r' && c != '\n';
  if (ascii) return u;
  QByteArray r;
  // Whole characters per word, 45 bytes at most (60 base64 characters).
  const QString t = QString(texto).replace(u'\r', u' ').replace(u'\n', u' ');
  QByteArray parte;
  // Closes the current word. A further word goes on a folded line, and mail readers drop that fold
  // between neighbouring encoded words.
  auto fecha = [&] {
    if (parte.isEmpty()) return;
    if (!r.isEmpty()) r += "\r\n ";
    r += "=?UTF-8?B?" + parte.toBase64() + "?=";
    parte.clear();
  };
  for (qsizetype i = 0; i < t.size(); ++i) {
    QString ch(t[i]);
    // The halves of a surrogate pair are converted together, since one half alone has no UTF-8
    // form.
    if (t[i].isHighSurrogate() && i + 1 < t.size()) ch += t[++i];
    const QByteArray b = ch.toUtf8();
    // Fifty "ã" are 100 bytes: the 23rd would bring the word to 46, so the words hold 44, 44 and
    // 12 bytes.
    if (parte.size() + b.size() > 45) fecha();
    parte += b;
  }
  fecha();
  return r;
}

QByteArray Tipo(const QString& arquivo) {
  const QString ext = QFileInfo(arquivo).suffix().toLower();
  if (ext == u"pdf") return "application/pdf";
  if (ext == u"xml") return "application/xml";
  return "application/octet-stream";
}

QByteArray Enderecos(const QString& lista) { return EnderecosEmail(lista).join(QStringLiteral(", ")).toUtf8(); }

// The read position in the message, kept between calls of Ler; the bytes stay with the caller and
// must outlive the transfer.
struct Leitura {
  const QByteArray* dados;
  qsizetype pos = 0;
};

// curl's read callback: copies what fits in the buffer and moves the position on. Returning 0
// tells curl that the message has ended.
size_t Ler(char* buffer, size_t tamanho, size_t n, void* ud) {
  auto* l = static_cast<Leitura*>(ud);
  const qsizetype resta = l->dados->size() - l->pos;
  const qsizetype k = std::min<qsizetype>(resta, qsizetype(tamanho * n));
  if (k <= 0) return 0;
  std::memcpy(buffer, l->dados->constData() + l->pos, size_t(k));
  l->pos += k;
  return size_t(k);
}

// The server's words without the password, should a server ever echo it.
QString SemSenha(QString texto, const QString& senha) {
  // An empty search text would match between all characters and fill the message with asterisks.
  if (!senha.isEmpty()) texto.replace(senha, QStringLiteral("***"));
  return texto;
}

}  // namespace

QStringList EnderecosEmail(const QString& lista) {
  QStringList r;
  // Both separators may be mixed: "a; b,,c" gives a, b and c. Order and duplicates are kept.
  for (QString e : QString(lista).replace(u';', u',').split(u',')) {
    e = e.trimmed();
    if (!e.isEmpty()) r.append(e);
  }
  return r;
}

QByteArray MontarMensagemEmail(const TEmailSettings& s, const QStringList& anexos) {
  // The underscore is not in the base64 alphabet, and each part's body is base64, so the boundary
  // can't turn up inside a part.
  const QByteArray fronteira = "=_tavro_" + QUuid::createUuid().toString(QUuid::Id128).toLatin1();
  QByteArray m;
  // The C locale keeps the day and month names in English, as mail dates require, whatever the
  // system's language.
  const QString data = QLocale(QLocale::C).toString(QDateTime::currentDateTime(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss"));
  // The offset in minutes, split below into sign, hours and minutes: -180 becomes -0300.
  const int fuso = QDateTime::currentDateTime().offsetFromUtc() / 60;
  m += "Date: " + data.toLatin1() +
       QStringLiteral(" %1%2%3").arg(fuso < 0 ? u'-' : u'+').arg(std::abs(fuso) / 60, 2, 10, QLatin1Char('0'))
           .arg(std::abs(fuso) % 60, 2, 10, QLatin1Char('0')).toLatin1() + "\r\n";
  m += "From: " + s.EmailRemetente.trimmed().toUtf8() + "\r\n";
  m += "To: " + Enderecos(s.EmailDestinatario) + "\r\n";
  if (!EnderecosEmail(s.CC).isEmpty()) m += "Cc: " + Enderecos(s.CC) + "\r\n";
  m += "Subject: " + Cabecalho(s.Assunto) + "\r\n";
  m += "Message-ID: <" + QUuid::createUuid().toString(QUuid::Id128).toLatin1() + "@tavro>\r\n";
  m += "MIME-Version: 1.0\r\n";
  m += "Content-Type: multipart/mixed; boundary=\"" + fronteira + "\"\r\n\r\n";
  // The text is base64 as well, so accents and long lines pass through servers limited to short
  // ASCII lines.
  m += "--" + fronteira + "\r\nContent-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
       Base64Linhas(s.Mensagem.toUtf8());
  for (const QString& arquivo : anexos) {
    if (arquivo.trimmed().isEmpty()) continue;
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
      throw Exception(QStringLiteral("O anexo %1 não pode ser lido.").arg(QFileInfo(arquivo).fileName()));
    const QByteArray nome = Cabecalho(QFileInfo(arquivo).fileName());
    m += "--" + fronteira + "\r\nContent-Type: " + Tipo(arquivo) + "; name=\"" + nome +
         "\"\r\nContent-Transfer-Encoding: base64\r\nContent-Disposition: attachment; filename=\"" + nome + "\"\r\n\r\n" +
         Base64Linhas(f.readAll());
  }
  // The two closing dashes mark the end of the last part. Base64Linhas ends its text in CRLF, so
  // the boundary starts on its own line.
  m += "--" + fronteira + "--\r\n";
  return m;
}

void EnviarEmail(const TEmailSettings& s, const QStringList& anexos, const TEnvioEmail& envio) {
  static std::once_flag once;
  // libcurl's global setup must not run twice at once, so the first send does it and concurrent
  // ones wait.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  const QString servidor = s.ServidorSmtp.trimmed();
  if (servidor.isEmpty()) throw Exception(QStringLiteral("Servidor SMTP não informado."));
  // The envelope recipients, which are what the server delivers to, whatever the To and Cc headers
  // say.
  QStringList destinos = EnderecosEmail(s.EmailDestinatario) + EnderecosEmail(s.CC) + EnderecosEmail(s.CCo);
  if (EnderecosEmail(s.EmailDestinatario).isEmpty()) throw Exception(QStringLiteral("Destinatário do e-mail não informado."));
  const QByteArray mensagem = MontarMensagemEmail(s, anexos);

  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) throw Exception(QStringLiteral("Não foi possível iniciar o envio de e-mail."));
  CURL* c = curl.get();
  // Zero or a negative port falls back to 587, the submission port.
  const int porta = s.Porta > 0 ? s.Porta : 587;
  // Port 465 speaks TLS from the first byte; the others must offer STARTTLS.
  const QByteArray url = (porta == 465 ? "smtps://" : "smtp://") + servidor.toUtf8() + ':' + QByteArray::number(porta);
  const QByteArray de = s.EmailRemetente.trimmed().toUtf8(), usuario = s.Usuario.toUtf8(), senha = s.Senha.toUtf8();
  const QByteArray ca = envio.cadeiaCertificados.toLocal8Bit();
  char erro[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(c, CURLOPT_URL, url.constData());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
  // Keeps libcurl from using signals for its timeouts, which would disturb a program with several
  // threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, erro);
  // TLS is required for the whole session: without it curl stops with CURLE_USE_SSL_FAILED, before
  // the login.
  curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!ca.isEmpty()) curl_easy_setopt(c, CURLOPT_CAINFO, ca.constData());
  // Connecting gets at most 15 seconds of the total: a limit of 60000 gives 15000 here, one of
  // 5000 stays 5000.
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::min(envio.tempoLimiteMs, 15000)));
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(envio.tempoLimiteMs));
  // Without a user no login is configured, and the password is not handed to curl.
  if (!usuario.isEmpty()) {
    curl_easy_setopt(c, CURLOPT_USERNAME, usuario.constData());
    curl_easy_setopt(c, CURLOPT_PASSWORD, senha.constData());
  }
  // curl copies string options, so this temporary may go once the call returns.
  curl_easy_setopt(c, CURLOPT_MAIL_FROM, ("<" + de + ">").constData());
  std::unique_ptr<curl_slist, SlistDeleter> rcpt;
  for (const QString& d : destinos) {
    // Appending returns the head of the list, so ownership is let go for the call and taken back
    // with the result.
    curl_slist* n = curl_slist_append(rcpt.release(), ("<" + d.toUtf8() + ">").constData());
    rcpt.reset(n);
  }
  // Unlike the strings, the list is not copied: rcpt must live until curl_easy_perform returns.
  curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt.get());
  Leitura leitura{&mensagem};
  curl_easy_setopt(c, CURLOPT_READFUNCTION, Ler);
  curl_easy_setopt(c, CURLOPT_READDATA, &leitura);
  // Upload mode is what makes curl send a mail; without it, curl would only issue a command about
  // the recipients.
  curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
  const CURLcode r = curl_easy_perform(c);
  if (r == CURLE_OK) return;
  // The error buffer has the more precise text, but curl may leave it empty; then the code's
  // general description serves.
  const QString detalhe = SemSenha(QString::fromUtf8(erro[0] ? erro : curl_easy_strerror(r)), s.Senha);
  const QString endereco = servidor + u':' + QString::number(porta);
  switch (r) {
    case CURLE_LOGIN_DENIED:
      throw Exception(QStringLiteral("O servidor de e-mail %1 recusou o usuário ou a senha (%2).").arg(endereco, detalhe));
    case CURLE_USE_SSL_FAILED:
      throw Exception(QStringLiteral("O servidor de e-mail %1 não oferece conexão segura (%2).").arg(endereco, detalhe));
    case CURLE_OPERATION_TIMEDOUT:
      throw Exception(QStringLiteral("Tempo esgotado ao aguardar o servidor de e-mail %1 (%2).").arg(endereco, detalhe));
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CACERT_BADFILE:
      throw Exception(QStringLiteral("Falha na conexão segura com o servidor de e-mail %1 (%2).").arg(endereco, detalhe));
    default:
      throw Exception(QStringLiteral("Não foi possível enviar o e-mail pelo servidor %1 (%2).").arg(endereco, detalhe));
  }
}

}  // namespace vendor
