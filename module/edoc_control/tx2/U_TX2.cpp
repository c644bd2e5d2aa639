/*
 * Turns query rows into the "name=value" lines of the TX2 text and gives the builders the means to
 * edit those lines. The functions share no state of their own: each works on the caller's list,
 * and writers append at its end, so the order of calls is the order of the text. textoLote joins
 * finished lists into one text.
 */
#include "module/edoc_control/tx2/U_TX2.h"

#include "module/framework/U_TAVRO.h"
#include "platform/rtl/Instante.h"

namespace edoc::tx2 {

namespace {
bool dataHoraComFuso(const QString& nome) {
  for (const char* d : {"dhEmi_", "dhSaiEnt_", "dhCont_"})
    if (nome.startsWith(QLatin1String(d), Qt::CaseInsensitive)) return true;
  return false;
}
}  // namespace

void adicionarTags(QStringList& lista, const TLinha& linha) {
  if (linha.empty()) return;
  // The bound leaves out the row's key: three columns write at most two lines, and a row holding
  // only its key writes none. Adding to i, instead of subtracting from the unsigned size, cannot
  // wrap.
  for (std::size_t i = 0; i + 1 < linha.size(); ++i) {
    const TColuna& c = linha[i];
    if (!c.valor) continue;
    const QString& v = *c.valor;
    // A value of one line only needs trimming.
    const bool variasLinhas = v.contains(QLatin1Char('\n')) || v.contains(QLatin1Char('\r'));
    // Issue, exit and contingency times are the server's wall time with the state's offset
    // appended: they go as the true instant at that offset.
    if (dataHoraComFuso(c.nome)) {
      lista.append(c.nome + QLatin1Char('=') + ParedeLocalNoDesvio(v.trimmed()));
      continue;
    }
    // A break left inside a value would split it into two lines of the final text, the second
    // without a name.
    lista.append(c.nome + QLatin1Char('=') + (variasLinhas ? TextoEmLinha(v).trimmed() : v.trimmed()));
  }
}

void adicionarParte(QStringList& lista, const QString& grupo, const TLinha& linha) {
  lista.append(QStringLiteral("INCLUIRPARTE=") + grupo);
  adicionarTags(lista, linha);
  lista.append(QStringLiteral("SALVARPARTE=") + grupo);
}

void adicionarPartes(QStringList& lista, const QString& grupo, const TLinhas& linhas) {
  for (const TLinha& l : linhas) adicionarParte(lista, grupo, l);
}

namespace {
// The "=" must stand right after the name, so "tPag" does not match "tPag_YA02=01". The size test
// comes first because at() needs a valid index.
bool nomeada(const QString& linha, const QString& campo) {
  return linha.size() > campo.size() && linha.at(campo.size()) == QLatin1Char('=') &&
         linha.startsWith(campo, Qt::CaseInsensitive);
}
}  // namespace

std::optional<QString> valorCampo(const QStringList& lista, const QString& campo) {
  for (const QString& l : lista)
    if (nomeada(l, campo)) return l.mid(campo.size() + 1);
  return std::nullopt;
}

void removerCampo(QStringList& lista, const QString& campo) {
  lista.removeIf([&](const QString& l) { return nomeada(l, campo); });
}

QString textoLote(const std::vector<QStringList>& documentos) {
  QStringList todas;
  // An empty document adds no line, and the joined text has no CR LF after its last line.
  for (const QStringList& d : documentos) todas.append(d);
  return todas.join(QStringLiteral("\r\n"));
}

}  // namespace edoc::tx2
