/*
 * Talks HTTP to the document server and takes its text answers apart. Configurar turns a row of
 * the parameters query into the base address, the cookie and the delimiter. Get, Post and
 * PostTexto then go through Enviar, which runs the request on a second thread while the calling
 * one keeps the screen painting, and returns the decoded body. The parsing functions hold no
 * state: they take that body, and where needed the delimiter, to detect a server exception, cut
 * lines and fields or read a status. Configurar has to succeed before a request, since the address
 * is empty until then.
 */
#include "module/edoc_control/U_ClienteEdoc.h"

#include "module/framework/U_RetornoEdoc.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QStringDecoder>

#include <cstring>
#include <future>

#include "platform/data/DB.h"
#include "platform/net/HttpClient.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"

namespace edoc {

const QString kPrefixo = QStringLiteral("/ManagerAPIWeb/");

// The outer join on F keeps the row of a company that has no financial parameters; NVL then
// supplies the defaults. Configurar finds its settings by these column names, so renaming one here
// breaks it.
QString SqlParametros() {
  return QStringLiteral(
      "SELECT P.EDOC_USUARIO, P.EDOC_HOST, P.EDOC_PORTA, P.EDOC_GRUPO, P.EDOC_SENHA, P.EDOC_SERIE_SCAN,\n"
      "       P.EDOC_MOTIVOS_CONTINGENCIA, P.EDOC_DELIMITADOR, TAVRO.SO_NUMERO(E.CGC) CNPJ, P.IMPRESSORAS_EDOC,\n"
      "       P.VERSAO_CTE_MODAL,\n"
      "       CASE WHEN E.UF IN ('AC', 'AL', 'AP', 'DF', 'ES', 'MG', 'PB', 'RJ', 'RN', 'RO', 'RR', 'RS', 'SC', 'SE',\n"
      "                          'SP', 'TO') THEN 'SVC-AN' ELSE 'SVC-RS' END SVC,\n"
      "       NVL(P.QTD_DIAS_NOTIFICACAO, 50) QTD_DIAS_NOTIFICACAO, E.CIDADE,\n"
      "       NVL(F.ENVIAR_EMAIL_BOLETO, 0) ENVIAR_EMAIL_BOLETO, P.CODIGO_EMPRESA,\n"
      "       NVL(P.IDENTIFICACAO_AMBIENTE_NFE, 2) IDENTIFICACAO_AMBIENTE_NFE, P.ID_CSRT_RESP_TECNICO,\n"
      "       NVL(P.ENVIA_HASH_RESP_TECNICO, 0) ENVIA_HASH_RESP_TECNICO,\n"
      "       NVL(P.ATIVA_CONTROLE_EPEC, 0) ATIVA_CONTROLE_EPEC,\n"
      "       NVL(P.CONTROLE_EPEC_INTERVALO, 0) CONTROLE_EPEC_INTERVALO\n"
      "  FROM TAVRO_NFE.PARAMETROS P, TAVRO_FIS.EMPRESA E, TAVRO_FIN.PARAMETROS F\n"
      " WHERE P.CODIGO_EMPRESA = E.CODIGO_EMPRESA\n"
      "   AND F.CODIGO_EMPRESA (+) = P.CODIGO_EMPRESA\n"
      "   AND P.CODIGO_EMPRESA = :CODIGO_EMPRESA");
}

struct TClienteEdoc::Tempos {
  std::chrono::milliseconds conexao{0}, total{0};  // 0: the net layer's own
  bool definidos = false;  // without limits of the installation the answer is awaited however long it takes
  bool aguardando = false;  // a request is on its way
};

TClienteEdoc::TClienteEdoc() : tempos_(std::make_unique<Tempos>()) {}
// Defined here because the unique_ptr needs the complete Tempos to destroy it, and the header only
// declares that type.
TClienteEdoc::~TClienteEdoc() = default;

// Leaves the time limits alone; they belong to the installation and outlast a change of company.
void TClienteEdoc::Limpar() {
  serverURL_.clear();
  delimitador_.clear();
  cookie_.clear();
}

void TClienteEdoc::Configurar(TDataSet& parametros, const Variant& cnpj, const QString& prefixo, bool aparados) {
  Limpar();
  // The entry without a name stands for the delimiter, whose column takes no prefix.
  static const std::pair<const char*, const char*> kObrigatorios[] = {
      {"HOST", "Atenção! Host não configurado!"},         {"PORTA", "Atenção! Porta não configurada!"},
      {"GRUPO", "Atenção! Grupo não configurado!"},       {"USUARIO", "Atenção! Usuario não configurado!"},
      {"SENHA", "Atenção! Senha não configurada!"},       {nullptr, "Atenção! Delimitador não configurado!"}};
  const auto coluna = [&prefixo](const char* nome) {
    return nome ? prefixo + QString::fromLatin1(nome) : QStringLiteral("EDOC_DELIMITADOR");
  };
  for (const auto& [nome, mensagem] : kObrigatorios) {
    // Tested before the field is read, so a query without rows raises the first message, the one
    // about the host.
    if (parametros.IsEmpty()) throw Exception(QString::fromUtf8(mensagem));
    const TField* f = parametros.FieldByName(coluna(nome));
    if (f->IsNull() || (aparados && f->AsString().trimmed().isEmpty())) throw Exception(QString::fromUtf8(mensagem));
  }
  auto valor = [&](const char* c) { return parametros.FieldByName(coluna(c))->AsString(); };
  const QString documento =
      VarIsNull(cnpj) || cnpj.IsEmpty() ? parametros.FieldByName(QStringLiteral("CNPJ"))->AsString() : VarToStr(cnpj);
  // A host that carries its scheme (http or https) is taken as it stands.
  const QString host = valor("HOST").trimmed().toLower();
  const bool temEsquema = host.startsWith(QLatin1String("http://")) || host.startsWith(QLatin1String("https://"));
  serverURL_ = (temEsquema ? host : QStringLiteral("http://") + host) + u':' + valor("PORTA");
  cookie_ = QStringLiteral("ManagerAPIWeb=cnpj=") + documento + QStringLiteral("&grupo=") + valor("GRUPO") +
            QStringLiteral("&usuario=") + valor("USUARIO") + QStringLiteral("&senha=") + valor("SENHA") + u';';
  delimitador_ = valor(nullptr);
}

// Passing zeros differs from not calling this at all: once the limits are defined, a total of 0
// leaves the net layer's own time-out in force, whereas without a call Enviar waits without end.
void TClienteEdoc::DefinirTempoLimite(std::chrono::milliseconds conexao, std::chrono::milliseconds total) {
  tempos_->conexao = conexao;
  tempos_->total = total;
  tempos_->definidos = true;
}

namespace {
// One value for the process, created on first use; Enviar reads it at each request, so a change
// applies from the next one on.
QString& ArquivoCA() {
  static QString arquivo;
  return arquivo;
}
}  // namespace

void TClienteEdoc::DefinirArquivoCA(const QString& arquivo) { ArquivoCA() = arquivo; }

// The null body is what makes Enviar choose GET; an empty but existing body is still posted.
QString TClienteEdoc::Get(const QString& caminho) { return Enviar(caminho, nullptr); }

QString TClienteEdoc::Post(const QString& caminho, const TStringList& campos) {
  QStringList linhas;
  for (int i = 0; i < campos.Count(); ++i) {
    const QString& l = campos[i];
    const qsizetype igual = l.indexOf(u'=');
    // The lines "A=1", "B=" and "C=2" give "A=1&C=2". Only a first "=" in last place marks an
    // empty value, so "A=b=" stays.
    if (igual >= 0 && igual == l.size() - 1) continue;  // a field set to empty leaves no line
    if (!l.isEmpty()) linhas << l;
  }
  const QString corpo = linhas.join(u'&');
  return Enviar(caminho, &corpo);
}

QString TClienteEdoc::PostTexto(const QString& caminho, const QString& corpo) { return Enviar(caminho, &corpo); }

namespace {

// The body in the character set the answer declares; UTF-8 when it declares none.
QString Decodificar(const net::HttpResponse& r) {
  QString tipo;
  for (const auto& [nome, valor] : r.headers)
    if (QString::fromStdString(nome).compare(QLatin1String("Content-Type"), Qt::CaseInsensitive) == 0)
      tipo = QString::fromStdString(valor).toLower();
  // From "text/plain; charset="ISO-8859-1"; x=1" this takes the text after the 8 characters of
  // "charset=", up to the next ";", and drops the quotes, leaving "iso-8859-1".
  const qsizetype p = tipo.indexOf(QLatin1String("charset="));
  QString conjunto = p < 0 ? QStringLiteral("utf-8") : tipo.mid(p + 8).section(u';', 0, 0).trimmed();
  conjunto.remove(u'"');
  QStringDecoder dec(conjunto.toLatin1().constData());
  // A character set the decoder does not know falls back to UTF-8 instead of failing the request.
  if (!dec.isValid()) dec = QStringDecoder(QStringDecoder::Utf8);
  return dec.decode(QByteArray::fromStdString(r.body));
}

}  // namespace

QString TClienteEdoc::Enviar(const QString& caminho, const QString* corpo) {
  // The screen keeps painting while the answer is awaited, so a timer could ask again midway:
  // the server takes one call at a time from a client.
  if (tempos_->aguardando)
    throw Exception(QStringLiteral("Já existe uma requisição em andamento com o Manager eDoc. Aguarde a resposta antes "
                                   "de solicitar outra operação."));
  net::HttpClient http;
  if (tempos_->conexao.count() > 0) http.setConnectTimeout(tempos_->conexao);
  // A slow operation goes on at the server: cutting its answer off would leave the document's
  // fate unknown. Only the connection attempt is bounded, unless the installation sets both.
  if (!tempos_->definidos) http.setTimeout(std::chrono::milliseconds(0));
  else if (tempos_->total.count() > 0) http.setTimeout(tempos_->total);
  // Raised only after the check above, and lowered by the guard's destructor on each way out,
  // exceptions included; otherwise one failed request would block the later ones.
  tempos_->aguardando = true;
  struct Libera {
    bool& aguardando;
    ~Libera() { aguardando = false; }
  } libera{tempos_->aguardando};
  if (!ArquivoCA().isEmpty()) http.setCaFile(ArquivoCA().toStdString());
  http.setHeaders({"Accept: */*", "Content-Language: pt-br"});
  if (!cookie_.isEmpty()) http.setCookie(cookie_.toStdString());
  const std::string url = (serverURL_ + caminho).toStdString();
  // The request runs beside the screen, which keeps painting (no input meanwhile) until the
  // answer or the time-out; only this thread touches the widgets.
  const std::string enviado = corpo ? corpo->toUtf8().toStdString() : std::string();
  // The thread uses http, url and enviado by reference, so they are declared before the future. If
  // an exception leaves the loop below, the future's destructor runs first and waits for the
  // thread to end before they and the guard go.
  auto pedido = std::async(std::launch::async, [&http, &url, &enviado, post = corpo != nullptr] {
    return post ? http.post(url, enviado) : http.get(url);
  });
  // Without an application object there are no events to process, and get() below simply blocks.
  if (QCoreApplication::instance())
    while (pedido.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  // Also rethrows here, on the calling thread, whatever the request threw on the other one.
  const net::HttpResponse r = pedido.get();
  if (r.status < 200 || r.status >= 300)
    throw Exception(QStringLiteral("O servidor %1 respondeu com o erro HTTP %2.")
                        .arg(QString::fromStdString(net::enderecoParaMensagem(url)))
                        .arg(r.status));
  return Decodificar(r);
}

// "a b/ç" becomes "a+b%2F%C3%A7": the "ç" is two bytes in UTF-8 and gives two escapes.
QString CodificaURL(const QString& texto) {
  static const char kHex[] = "0123456789ABCDEF";
  QString r;
  for (const char c : texto.toUtf8()) {
    // char may be signed; without the cast a byte above 127 could give a negative index into kHex.
    const auto b = static_cast<unsigned char>(c);
    // strchr also finds the terminating zero, so a zero byte must be ruled out first to be escaped
    // as "%00".
    const bool sinal = b != 0 && std::strchr("@!$'()*-._", b) != nullptr;
    if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || sinal)
      r += QChar(b);
    else if (b == ' ')
      r += u'+';
    else
      r += u'%' + QString(QChar(kHex[b >> 4])) + QChar(kHex[b & 15]);
  }
  return r;
}

TModoCTeServidor LerModoCTeServidor(const QString& resposta) {
  TModoCTeServidor m;
  const QString alto = resposta.toUpper();
  m.contingencia = alto.contains(QLatin1String("MODOOPERACAO=FSDA"));
  const qsizetype p = alto.indexOf(QLatin1String("AMBIENTE="));
  // 9 is the length of "AMBIENTE=". "AMBIENTE=2|" gives '2'; "AMBIENTE=|" or a text that ends at
  // the "=" keeps the blank.
  if (p >= 0 && p + 9 < alto.size() && alto[p + 9] != u'|') m.ambiente = alto[p + 9];
  return m;
}

// With "|" as delimiter, "EXCEPTION|EErro|Falha|x" raises "EErro Falha|x": the first field is
// dropped, the second is the name and the rest stays whole. If there is no second delimiter the
// name is empty and the message starts with the blank.
void validaException(const QString& retorno, const QString& delimitador) {
  if (!validaExceptionSemRetornarExcecao(retorno)) return;
  QString resto = retorno;
  qsizetype p = delimitador.isEmpty() ? -1 : resto.indexOf(delimitador);
  resto.remove(0, p < 0 ? 0 : p + delimitador.size());
  p = delimitador.isEmpty() ? -1 : resto.indexOf(delimitador);
  const QString nome = p < 0 ? QString() : resto.left(p);
  resto.remove(0, p < 0 ? 0 : p + delimitador.size());
  throw Exception(nome + u' ' + resto);
}

bool validaExceptionSemRetornarExcecao(const QString& retorno) {
  return retorno.toUpper().contains(QLatin1String("EXCEPTION"));
}

QStringList LinhasResposta(const QString& resposta) {
  QString t = resposta;
  // CR LF goes first; replacing CR on its own beforehand would turn each pair into two line
  // breaks.
  t.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
  QStringList linhas = t.split(u'\n');
  // Drops a single empty line at the end: "a\n" gives one line, "a\n\n" gives "a" and an empty
  // one, and an empty answer gives no lines.
  if (!linhas.isEmpty() && linhas.last().isEmpty()) linhas.removeLast();
  return linhas;
}

QStringList CamposLinha(const QString& linha, const QString& delimitador) {
  // Splitting at an empty text would cut between the characters, so the line is kept as one field.
  if (delimitador.isEmpty()) return {linha};
  return linha.split(delimitador);
}

// Starts from a fresh record: apart from the XML list, nothing of the previous one is carried
// over. The fields are read by index without a check, so the caller must test the count first.
TRetornoManager RetornoDaLinha(const QStringList& c, const QString& linha, double id, const TRetornoManager& anterior) {
  TRetornoManager n;
  n.XML = anterior.XML;
  n.id_documento = id;
  n.retorno_completo = linha;
  n.protocolo = c[0];
  n.chaveAcesso = c[1];
  n.digitoChaveAcesso = c[1].right(1);
  n.codigoRetorno = c[2];
  n.descricaoRetorno = c[3];
  n.eMailEnviado = c[5];
  n.destinatariosEmail = c[6];
  n.dataCancelamento = c[7];
  n.dataAutorizacao = c[8];
  n.numero_documento = c[9];
  n.serie_documento = c[10];
  n.protocoloCancelamento = c[11];
  return n;
}

// The quotes stay in the field: a;"b;c";;d cut at ";" gives a, "b;c" and d.
QStringList CamposEntreAspas(const QString& linha, QChar delimitador) {
  QStringList campos;
  QString campo;
  QChar aspa;
  for (qsizetype i = 0; i < linha.size(); ++i) {
    const QChar c = linha[i];
    if (c == u'"' || c == u'\'') {
      // Only a quote that has its pair further on opens a quoted stretch.
      if (aspa.isNull()) {
        // Looking ahead keeps an apostrophe, as in d'água;x, from swallowing the delimiter after
        // it.
        if (linha.indexOf(c, i + 1) >= 0) aspa = c;
      } else if (aspa == c) {
        aspa = QChar();
      }
      campo += c;
    } else if (c == delimitador && aspa.isNull()) {
      if (!campo.isEmpty()) campos << campo;
      campo.clear();
    } else {
      campo += c;
    }
  }
  if (!campo.isEmpty()) campos << campo;
  return campos;
}

QString ValorConfiguracaoServidor(const QString& resposta, const QString& nome) {
  for (const QString& l : LinhasResposta(resposta)) {
    const qsizetype igual = l.indexOf(u'=');
    // The first matching line wins. Only the first "=" separates, so a value may contain others.
    if (igual > 0 && l.left(igual).trimmed().compare(nome, Qt::CaseInsensitive) == 0) return l.mid(igual + 1).trimmed();
  }
  return {};
}

namespace {

// Removes from the start as many characters as the marker's 1-based position plus n (the
// marker's length and the characters after it that the reader skips).
void ApagarAte(QString& s, const QString& marcador, int n) {
  // For "AMBIENTE=" at the start and n = 8, 0 + 1 + 8 = 9 characters go, exactly the marker. The
  // minimum keeps the count within the text.
  const qsizetype p = s.indexOf(marcador);
  s.remove(0, std::min<qsizetype>(s.size(), (p < 0 ? 0 : p + 1) + n));
}

// Leaves the text itself uncut; the next ApagarAte removes what was read here together with its
// marker. A missing marker gives an empty value.
QString AntesDe(const QString& s, const QString& marcador) {
  const qsizetype p = s.indexOf(marcador);
  QString r = p < 0 ? QString() : s.left(p);
  r.replace(u'|', u' ').replace(u';', u' ');
  return r.trimmed();
}

}  // namespace

// Each step consumes the text up to its marker, so the order of the steps must follow the order of
// the answer. "AMBIENTE=2|MODOATUAL=NORMAL|SCAN=" gives Ambiente "2" and Modo "NORMAL", the "|"
// having become a blank that is trimmed away.
TStatusServidor LerStatus(const QString& resposta, int salto) {
  QString s = resposta;
  s.replace(QLatin1String("\r\n"), QLatin1String(" "));
  s = s.trimmed();
  TStatusServidor r;
  ApagarAte(s, QStringLiteral("AMBIENTE="), 8);
  r.Ambiente = AntesDe(s, QStringLiteral("MODOATUAL"));
  ApagarAte(s, QStringLiteral("MODOATUAL="), 9);
  r.Modo = AntesDe(s, QStringLiteral("SCAN="));
  // With salto 4, n is 8 and nine characters go from the marker's start: the five of "SCAN=" and
  // four more.
  ApagarAte(s, QStringLiteral("SCAN="), 4 + salto);
  r.SitScan = AntesDe(s, QStringLiteral("NORMAL="));
  ApagarAte(s, QStringLiteral("NORMAL="), 6 + salto);
  r.SitSefaz = AntesDe(s, QStringLiteral("[Estatística]"));
  return r;
}

}  // namespace edoc
