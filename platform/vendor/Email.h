#pragma once
// The components' mail: one message with attachments over SMTP. TLS comes before the login
// (STARTTLS, or implicit TLS on port 465) and a server that does not offer it is refused; the
// server is verified with the component's certificate chain. The password goes only to the
// server: never to a message, a log or a trace.
#include <QString>
#include <QStringList>

namespace vendor {

struct TEmailSettings {
  QString ServidorSmtp;
  int Porta = 587;
  QString EmailRemetente;
  QString Usuario;
  QString Senha;
  QString EmailDestinatario;  // one or more, separated by "," or ";"
  QString CC;
  QString CCo;
  QString Assunto;
  QString Mensagem;
};

struct TEnvioEmail {
  QString cadeiaCertificados;  // PEM of the authorities to trust; empty: the system's
  int tempoLimiteMs = 60000;
};

// Sends the message with the files attached; a failure raises Exception in Portuguese.
void EnviarEmail(const TEmailSettings& s, const QStringList& anexos, const TEnvioEmail& envio = {});

// The message as it goes on the wire (exposed for the tests and the fuzzer-free checks):
// UTF-8 subject as an encoded word, the text and each file in base64.
QByteArray MontarMensagemEmail(const TEmailSettings& s, const QStringList& anexos);
// The addresses of a list separated by "," or ";", trimmed, the empty ones left out.
QStringList EnderecosEmail(const QString& lista);

}  // namespace vendor
