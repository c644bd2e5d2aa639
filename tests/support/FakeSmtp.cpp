/*
 * Runs a small SMTP server on a loopback port, with one background thread that serves clients one
 * after another. The constructor loads the certificate, binds and listens before starting the
 * thread, and the destructor stops and joins it before freeing what it uses. Servir reads commands
 * through a Conexao, which hides whether the bytes travel in the clear or over TLS, and moves from
 * greeting to STARTTLS, AUTH, MAIL, RCPT and DATA. Accepted messages, the plaintext log and the
 * expected login are shared with the test's thread under one mutex; the stop and refuse flags are
 * atomics.
 */
#include "FakeSmtp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace fakesmtp {

namespace {

// Decodes Base64 after dropping whitespace. Empty text, a length that is not a multiple of four
// and invalid characters all give an empty string, so callers cannot tell them apart.
std::string Base64(const std::string& b64) {
  std::string t;
  for (char c : b64)
    if (!std::isspace(static_cast<unsigned char>(c))) t += c;
  if (t.empty() || t.size() % 4) return {};
  std::string r(t.size() / 4 * 3, '\0');
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(r.data()), reinterpret_cast<const unsigned char*>(t.data()),
                                int(t.size()));
  if (n < 0) return {};
  // EVP_DecodeBlock counts padding as decoded zero bytes, so these are cut off: eight characters
  // ending in == report 6 bytes, of which 4 are kept.
  size_t pad = 0;
  while (pad < 2 && t[t.size() - 1 - pad] == '=') ++pad;
  r.resize(size_t(n) - pad);
  return r;
}

std::string Maiusculas(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::toupper(c)); });
  return s;
}

// Takes the address from a MAIL or RCPT argument: FROM:<a@b> SIZE=10 gives a@b. Without brackets
// it returns what follows the colon, or the whole text when there is none, since npos + 1 wraps to
// 0.
std::string Endereco(const std::string& linha) {
  const auto a = linha.find('<'), b = linha.rfind('>');
  if (a == std::string::npos || b == std::string::npos || b < a) return linha.substr(linha.find(':') + 1);
  return linha.substr(a + 1, b - a - 1);
}

// One client's line-based dialogue, in the clear or over TLS.
struct Conexao {
  int fd;
  SSL* ssl = nullptr;
  std::string buffer;
  // Owns both the TLS session and the socket. The session is shut down first because its closing
  // notice still needs the open socket.
  ~Conexao() {
    if (ssl) {
      SSL_shutdown(ssl);
      SSL_free(ssl);
    }
    ::close(fd);
  }
  void Enviar(const std::string& s) {
    // MSG_NOSIGNAL makes sending to a client that has hung up return an error instead of raising
    // SIGPIPE, which would end the test process.
    if (ssl) SSL_write(ssl, s.data(), int(s.size()));
    else ::send(fd, s.data(), s.size(), MSG_NOSIGNAL);
  }
  // Gives the next line without its CRLF and keeps any bytes after it in buffer for the next call,
  // so several commands arriving in one read are served in order. Returns false when the client
  // closes, on an error, or when the receive timeout runs out.
  bool Linha(std::string& out) {
    for (;;) {
      const auto p = buffer.find("\r\n");
      if (p != std::string::npos) {
        out = buffer.substr(0, p);
        buffer.erase(0, p + 2);
        return true;
      }
      char b[4096];
      const int n = ssl ? SSL_read(ssl, b, sizeof b) : int(::recv(fd, b, sizeof b, 0));
      if (n <= 0) return false;
      buffer.append(b, size_t(n));
    }
  }
};

}  // namespace

// m guards the messages, the plaintext log and the credentials. ctx and escuta are set before the
// thread starts and released after it ends, so they are used without it.
struct Servidor::Interno {
  SSL_CTX* ctx = nullptr;
  int escuta = -1;
  mutable std::mutex m;
  std::vector<Mensagem> mensagens;
  std::string aberto, usuario, senha;
};

Servidor::Servidor(const std::string& arquivoCert, const std::string& arquivoChave, int porta) : d_(new Interno) {
  d_->ctx = SSL_CTX_new(TLS_server_method());
  if (SSL_CTX_use_certificate_file(d_->ctx, arquivoCert.c_str(), SSL_FILETYPE_PEM) != 1 ||
      SSL_CTX_use_PrivateKey_file(d_->ctx, arquivoChave.c_str(), SSL_FILETYPE_PEM) != 1)
    throw std::runtime_error("fake SMTP: certificate or key not readable");
  d_->escuta = ::socket(AF_INET, SOCK_STREAM, 0);
  const int um = 1;
  ::setsockopt(d_->escuta, SOL_SOCKET, SO_REUSEADDR, &um, sizeof um);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(uint16_t(porta));
  if (::bind(d_->escuta, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(d_->escuta, 8) != 0)
    throw std::runtime_error("fake SMTP: cannot listen");
  // With port 0 the system chooses one at bind, so the real number has to be read back for
  // Porta().
  socklen_t n = sizeof a;
  ::getsockname(d_->escuta, reinterpret_cast<sockaddr*>(&a), &n);
  porta_ = ntohs(a.sin_port);
  // Started last, since Servir uses the listening socket and the TLS context at once.
  thread_ = std::thread([this] { Servir(); });
}

// The join has to come before the socket and context are released, because the thread uses both.
// An idle server notices the flag within about 100 ms; one waiting for a silent client may need
// the 10-second receive timeout.
Servidor::~Servidor() {
  parar_ = true;
  if (thread_.joinable()) thread_.join();
  ::close(d_->escuta);
  SSL_CTX_free(d_->ctx);
}

void Servidor::Credenciais(std::string usuario, std::string senha) {
  std::lock_guard<std::mutex> g(d_->m);
  d_->usuario = std::move(usuario);
  d_->senha = std::move(senha);
}

std::vector<Mensagem> Servidor::Mensagens() const {
  std::lock_guard<std::mutex> g(d_->m);
  return d_->mensagens;
}

std::string Servidor::TextoAberto() const {
  std::lock_guard<std::mutex> g(d_->m);
  return d_->aberto;
}

void Servidor::Servir() {
  while (!parar_) {
    pollfd p{d_->escuta, POLLIN, 0};
    // The short poll timeout lets the loop look at parar_ regularly instead of blocking in accept.
    if (::poll(&p, 1, 100) <= 0) continue;
    const int fd = ::accept(d_->escuta, nullptr, nullptr);
    if (fd < 0) continue;
    timeval t{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
    Conexao c{fd, nullptr, {}};
    c.Enviar("220 fake-smtp ESMTP\r\n");
    std::string linha, usuarioDado;
    bool autenticado = false;
    Mensagem atual;
    // Shared by both AUTH mechanisms. The name is kept even when the login fails, because MAIL
    // uses it to tell a failed attempt from none. An empty configured user accepts any login,
    // unless recusar_ is set, which refuses all.
    auto login = [&](const std::string& u, const std::string& s) {
      std::lock_guard<std::mutex> g(d_->m);
      usuarioDado = u;
      autenticado = !recusar_ && (d_->usuario.empty() || (u == d_->usuario && s == d_->senha));
      c.Enviar(autenticado ? "235 2.7.0 Authentication successful\r\n" : "535 5.7.8 Authentication credentials invalid\r\n");
    };
    while (!parar_ && c.Linha(linha)) {
      if (!c.ssl) {
        std::lock_guard<std::mutex> g(d_->m);
        d_->aberto += linha + "\n";
      }
      // Commands match in any case: mail FROM:<a@b> gives MAIL and the argument FROM:<a@b>. A line
      // without a space is all command.
      const std::string cmd = Maiusculas(linha.substr(0, linha.find(' ')));
      const std::string arg = linha.find(' ') == std::string::npos ? std::string() : linha.substr(linha.find(' ') + 1);
      if (cmd == "EHLO") {
        c.Enviar(c.ssl ? "250-fake-smtp\r\n250-AUTH PLAIN LOGIN\r\n250 8BITMIME\r\n" : "250-fake-smtp\r\n250-STARTTLS\r\n250 8BITMIME\r\n");
      } else if (cmd == "HELO") {
        c.Enviar("250 fake-smtp\r\n");
      } else if (cmd == "STARTTLS") {
        if (c.ssl) {
          c.Enviar("503 5.5.1 TLS already active\r\n");
          continue;
        }
        // This reply must go out before c.ssl is set, as Enviar switches to TLS as soon as the
        // pointer is there.
        c.Enviar("220 2.0.0 Ready to start TLS\r\n");
        c.ssl = SSL_new(d_->ctx);
        SSL_set_fd(c.ssl, fd);
        if (SSL_accept(c.ssl) != 1) break;
        // Drops plaintext sent along behind STARTTLS, so it is not run as if it had come over TLS.
        c.buffer.clear();
        autenticado = false;
      } else if (cmd == "AUTH") {
        if (!c.ssl) {
          c.Enviar("538 5.7.11 Encryption required\r\n");
          continue;
        }
        const std::string mec = Maiusculas(arg.substr(0, arg.find(' ')));
        std::string resto = arg.find(' ') == std::string::npos ? std::string() : arg.substr(arg.find(' ') + 1);
        if (mec == "PLAIN") {
          // The response may come on the AUTH line itself; if not, an empty challenge asks for it
          // on the next line.
          if (resto.empty()) {
            c.Enviar("334 \r\n");
            if (!c.Linha(resto)) break;
          }
          const std::string d = Base64(resto);
          // PLAIN carries an authorization identity, the user and the password separated by NULs.
          // For NUL user NUL pw, a is 0 and b is 5, giving user and pw; the identity before the
          // first NUL is ignored. Fewer than two NULs, as after failed decoding, gets 501.
          const auto a = d.find('\0'), b = a == std::string::npos ? a : d.find('\0', a + 1);
          if (b == std::string::npos) c.Enviar("501 5.5.2 Bad PLAIN\r\n");
          else login(d.substr(a + 1, b - a - 1), d.substr(b + 1));
        } else if (mec == "LOGIN") {
          // LOGIN sends the user and password as separate Base64 lines; the first prompt is
          // skipped when the user came with the command.
          std::string u = resto, s;
          if (u.empty()) {
            c.Enviar("334 VXNlcm5hbWU6\r\n");
            if (!c.Linha(u)) break;
          }
          c.Enviar("334 UGFzc3dvcmQ6\r\n");
          if (!c.Linha(s)) break;
          login(Base64(u), Base64(s));
        } else {
          c.Enviar("504 5.5.4 Unrecognized authentication type\r\n");
        }
      } else if (cmd == "MAIL") {
        if (!autenticado && !usuarioDado.empty()) {
          c.Enviar("530 5.7.0 Authentication required\r\n");
          continue;
        }
        // Starts a fresh envelope, so a second message on the same connection does not inherit the
        // first one's recipients or data.
        atual = Mensagem{};
        atual.de = Endereco(arg);
        c.Enviar("250 2.1.0 Ok\r\n");
      } else if (cmd == "RCPT") {
        atual.para.push_back(Endereco(arg));
        c.Enviar("250 2.1.5 Ok\r\n");
      } else if (cmd == "DATA") {
        c.Enviar("354 End data with <CR><LF>.<CR><LF>\r\n");
        std::string l;
        bool fim = false;
        while (c.Linha(l)) {
          if (l == ".") {
            fim = true;
            break;
          }
          // A sender doubles a leading dot so that the line is not taken for the end mark; ..x is
          // stored as .x. The CRLF removed by Linha is put back.
          atual.dados += (l.rfind("..", 0) == 0 ? l.substr(1) : l) + "\r\n";
        }
        // The connection ended before the lone dot, so the partial message is not recorded.
        if (!fim) break;
        atual.usuario = usuarioDado;
        atual.tls = c.ssl != nullptr;
        {
          std::lock_guard<std::mutex> g(d_->m);
          // Recorded before the 250 goes out, so a client that has seen the reply can count on
          // finding the message in Mensagens().
          d_->mensagens.push_back(atual);
        }
        c.Enviar("250 2.0.0 Ok: queued\r\n");
      } else if (cmd == "RSET" || cmd == "NOOP") {
        c.Enviar("250 2.0.0 Ok\r\n");
      } else if (cmd == "QUIT") {
        c.Enviar("221 2.0.0 Bye\r\n");
        break;
      } else {
        c.Enviar("502 5.5.2 Error: command not recognized\r\n");
      }
    }
  }
}

}  // namespace fakesmtp
