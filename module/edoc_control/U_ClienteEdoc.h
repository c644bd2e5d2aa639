#pragma once
// The one client of the document server: its settings from the company's parameters, the
// base address, the authentication cookie, the request forms and the answer rules. Both
// managers, the event query and the dialogs that reach the server go through it.
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>

struct TRetornoManager;
class TDataSet;
class TStringList;
class Variant;

namespace edoc {

// Every path the server answers begins with this.
extern const QString kPrefixo;  // "/ManagerAPIWeb/"

// The company's document-server parameters (`Q_Parametros`), one row for :CODIGO_EMPRESA.
QString SqlParametros();

class TClienteEdoc {
public:
  TClienteEdoc();
  ~TClienteEdoc();
  TClienteEdoc(const TClienteEdoc&) = delete;
  TClienteEdoc& operator=(const TClienteEdoc&) = delete;

  // Reads host, port, group, user, password (the columns `prefixo` + HOST, PORTA, GRUPO,
  // USUARIO, SENHA: the managers use EDOC_, the event query XML_) and EDOC_DELIMITADOR from
  // the current row of `parametros` (checked in this order: the first null one raises its
  // message), builds the base address and the cookie with `cnpj` (Null: the row's CNPJ).
  // Everything is cleared first, so a failed set-up leaves no address, cookie or delimiter
  // of an earlier company.
  // With `aparados`, a setting of blanks counts as missing (the points of sale's set-up).
  void Configurar(TDataSet& parametros, const Variant& cnpj, const QString& prefixo = QStringLiteral("EDOC_"),
                  bool aparados = false);
  void Limpar();
  bool Configurado() const { return !serverURL_.isEmpty(); }

  const QString& ServerURL() const { return serverURL_; }
  const QString& delimitador() const { return delimitador_; }
  // The cookie's value as sent ("ManagerAPIWeb=cnpj=...;"). It carries the password: never
  // put it into a log or a message.
  const QString& Cookie() const { return cookie_; }

  // Authorities trusted for an https server instead of the system's (a PEM file; empty:
  // the system's), for every client of the process.
  static void DefinirArquivoCA(const QString& arquivo);

  // Without it, a request has the net layer's connection time-out and no total one: the answer
  // is read whenever it comes. Set by an installation, both limits hold (0: the net layer's).
  void DefinirTempoLimite(std::chrono::milliseconds conexao, std::chrono::milliseconds total);

  // One request at a time: a call made while another waits for its answer is refused with an
  // error and sends nothing.
  // GET ServerURL + caminho (the query string already in `caminho`).
  QString Get(const QString& caminho);
  // POST of form fields: `campos` holds name=value lines; a field with an empty value
  // leaves no line; the lines are joined by "&" without any encoding of their own.
  QString Post(const QString& caminho, const TStringList& campos);
  // POST of one text as it stands (the caller encoded it).
  QString PostTexto(const QString& caminho, const QString& corpo);

private:
  QString Enviar(const QString& caminho, const QString* corpo);
  QString serverURL_, delimitador_, cookie_;
  struct Tempos;
  std::unique_ptr<Tempos> tempos_;
};

// A text as the server reads a form value or a query parameter: letters, digits, "@" and
// ! $ ' ( ) * - . _ as they are, a blank as "+", every other character as "%" and two
// upper-case hexadecimal digits of each of its UTF-8 bytes.
QString CodificaURL(const QString& texto);

// Raises the server's exception (its name, a blank, the rest of the message) when the
// answer, upper-cased, contains "EXCEPTION"; returns otherwise.
void validaException(const QString& retorno, const QString& delimitador);
// The server's answer to "cte/modo?getconfig": FS-DA or not, and the digit after "AMBIENTE="
// (blank when there is none).
struct TModoCTeServidor {
  bool contingencia = false;
  QChar ambiente = u' ';
};
TModoCTeServidor LerModoCTeServidor(const QString& resposta);
bool validaExceptionSemRetornarExcecao(const QString& retorno);

// The lines of a multi-document answer (CR LF, CR or LF), without a trailing empty one.
QStringList LinhasResposta(const QString& resposta);
// The fields of one answer line, cut at each delimiter; the last runs to the end.
QStringList CamposLinha(const QString& linha, const QString& delimitador);
// Cut at `delimitador` except where it stands between two quote characters of one kind
// (a quote without its pair is an ordinary character); empty fields are dropped.
QStringList CamposEntreAspas(const QString& linha, QChar delimitador);
// The twelve fields a document line of the server opens with (protocol, key, return code and
// text, the situation's word at 4 left to the caller, e-mail sent and its recipients,
// cancellation and authorisation dates, number, series, cancellation protocol), in a record
// of document `id` sharing `anterior`'s XML list. `c` holds at least twelve fields.
TRetornoManager RetornoDaLinha(const QStringList& c, const QString& linha, double id, const TRetornoManager& anterior);
// The value of the line "nome=value" of a configuration answer; empty when absent.
QString ValorConfiguracaoServidor(const QString& resposta, const QString& nome);

// A status answer: AMBIENTE=, MODOATUAL=, SCAN=, NORMAL= and [Estatística], in this order.
struct TStatusServidor {
  QString Ambiente, Modo, SitScan, SitSefaz;
};
// How many characters after "SCAN=" and "NORMAL=" the readers skip.
constexpr int kSaltoStatusFormulario = 4;
constexpr int kSaltoStatusRegistro = 13;
TStatusServidor LerStatus(const QString& resposta, int salto);

}  // namespace edoc
