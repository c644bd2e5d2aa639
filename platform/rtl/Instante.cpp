/*
 * Converts between the host's wall time, true instants and the wall times of Brazilian states, and
 * writes instants as ISO text. A host time enters through InstanteLocal, which yields UTC; the
 * state functions then get their zone from ZonaEstado and derive a TDateTime, an offset or a text
 * from that instant. A TDateTime made for a state or for UTC no longer says so, and InstanteLocal
 * would read it as host time.
 */
#include "platform/rtl/Instante.h"

#include <cstdlib>

namespace {

// The zone of each state's capital. Brasília's serves the south-east, the south, GO and DF.
struct ZonaUf {
  const char* uf;
  const char* zona;
};
constexpr ZonaUf kZonas[] = {
    {"AC", "America/Rio_Branco"}, {"AL", "America/Maceio"},    {"AM", "America/Manaus"},
    {"AP", "America/Belem"},      {"BA", "America/Bahia"},     {"CE", "America/Fortaleza"},
    {"MA", "America/Fortaleza"},  {"MS", "America/Campo_Grande"}, {"MT", "America/Cuiaba"},
    {"PA", "America/Belem"},      {"PB", "America/Fortaleza"}, {"PE", "America/Recife"},
    {"PI", "America/Fortaleza"},  {"RN", "America/Fortaleza"}, {"RO", "America/Porto_Velho"},
    {"RR", "America/Boa_Vista"},  {"SE", "America/Maceio"},    {"TO", "America/Araguaina"},
    // The Atlantic islands (Fernando de Noronha) keep their own hour.
    {"FN", "America/Noronha"},
};

// The sign is taken apart from the magnitude, so the division works on positive minutes: -14400
// seconds are 240 minutes and give "-04:00". Zero gives "+00:00".
QString Desvio(int segundos) {
  const int minutos = std::abs(segundos) / 60;
  return (segundos < 0 ? QStringLiteral("-") : QStringLiteral("+")) +
         QStringLiteral("%1:%2").arg(minutos / 60, 2, 10, QChar(u'0')).arg(minutos % 60, 2, 10, QChar(u'0'));
}

TDateTime Parede(const QDateTime& d) {
  const QDate dia = d.date();
  const QTime hora = d.time();
  return EncodeDateTime(dia.year(), dia.month(), dia.day(), hora.hour(), hora.minute(), hora.second(), hora.msec());
}

}  // namespace

// A wall time that the host's clock repeats when daylight saving ends fits two instants, and Qt
// picks one of them.
QDateTime InstanteLocal(TDateTime local) {
  int a, m, d, h, n, s, ms;
  DecodeDateTime(local, a, m, d, h, n, s, ms);
  return QDateTime(QDate(a, m, d), QTime(h, n, s, ms), Qt::LocalTime).toUTC();
}

QDateTime InstanteAgora() { return InstanteLocal(Now()); }

QTimeZone ZonaEstado(const QString& uf) {
  // Case and outer blanks do not matter: " mt " finds MT.
  const QByteArray codigo = uf.trimmed().toUpper().toLatin1();
  for (const ZonaUf& z : kZonas)
    if (codigo == z.uf) return QTimeZone(z.zona);
  // Reached by an empty code and by the states left out of the table, such as SP or RS.
  return QTimeZone("America/Sao_Paulo");
}

TDateTime HoraEstado(const QDateTime& instante, const QString& uf) {
  return Parede(instante.toTimeZone(ZonaEstado(uf)));
}

TDateTime HoraUtc(const QDateTime& instante) { return Parede(instante.toUTC()); }

QString FusoEstado(const QDateTime& instante, const QString& uf) {
  // The offset is the one in force at that instant, not today's, so a date within a past daylight
  // saving period gets its summer offset.
  return Desvio(ZonaEstado(uf).offsetFromUtc(instante));
}

QString EscreverInstante(const QDateTime& instante, TFormaInstante forma, const QString& uf, bool milissegundos) {
  if (!instante.isValid()) return {};
  // In Qt's masks MM is the month and mm the minute, unlike the nn of FormatDateTime.
  const QString mascara = milissegundos ? QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz") : QStringLiteral("yyyy-MM-dd'T'HH:mm:ss");
  switch (forma) {
    case TFormaInstante::Utc: return instante.toUTC().toString(mascara) + u'Z';
    case TFormaInstante::Estado: {
      const QDateTime l = instante.toTimeZone(ZonaEstado(uf));
      // The offset comes from the same converted value as the wall time, so the two agree.
      return l.toString(mascara) + Desvio(l.offsetFromUtc());
    }
    case TFormaInstante::Local: {
      const QDateTime l = instante.toLocalTime();
      const int desvio = l.offsetFromUtc();
      return l.toString(mascara) + (desvio == 0 ? QStringLiteral("Z") : Desvio(desvio));
    }
  }
  return {};
}

QString ParedeLocalNoDesvio(const QString& texto) {
  // Checks the fixed layout first: 19 characters of date and time, a sign at 19 and a colon at 22,
  // 25 in all.
  if (texto.size() != 25 || texto.at(10) != u'T' || (texto.at(19) != u'-' && texto.at(19) != u'+') || texto.at(22) != u':')
    return texto;
  // Parsed without a zone, the value is local time of the host; the offset in the text plays no
  // part in finding the instant.
  const QDateTime parede = QDateTime::fromString(texto.left(19), QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
  const QTime desvio = QTime::fromString(texto.mid(20), QStringLiteral("HH:mm"));
  if (!parede.isValid() || !desvio.isValid()) return texto;
  const int segundos = (texto.at(19) == u'-' ? -1 : 1) * (desvio.hour() * 3600 + desvio.minute() * 60);
  // On a host kept on UTC, "2026-12-15T14:00:00-04:00" is 14:00 UTC and becomes
  // "2026-12-15T10:00:00-04:00". The original suffix is put back unchanged.
  return parede.toOffsetFromUtc(segundos).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")) + texto.mid(19);
}
