// The instant and its forms: a state's wall time with its offset, UTC with "Z", the host's.
#include <gtest/gtest.h>

#include "platform/rtl/Instante.h"
#include "support/ZonaHost.h"

namespace {

const QDateTime kInstante(QDate(2026, 12, 15), QTime(14, 0, 5, 250), Qt::UTC);

TEST(Instante, EachStateWritesItsOwnWallTimeAndOffset) {
  const struct {
    const char* uf;
    const char* esperado;
  } casos[] = {
      {"SP", "2026-12-15T11:00:05-03:00"}, {"MT", "2026-12-15T10:00:05-04:00"}, {"AM", "2026-12-15T10:00:05-04:00"},
      {"AC", "2026-12-15T09:00:05-05:00"}, {"ms", "2026-12-15T10:00:05-04:00"}, {"FN", "2026-12-15T12:00:05-02:00"},
      {"BA", "2026-12-15T11:00:05-03:00"}, {"", "2026-12-15T11:00:05-03:00"},   {"EX", "2026-12-15T11:00:05-03:00"},
  };
  for (const char* host : tavrotest::kZonasHost) {
    tavrotest::ZonaHost zona(host);
    for (const auto& c : casos) {
      EXPECT_EQ(EscreverInstante(kInstante, TFormaInstante::Estado, c.uf), c.esperado) << host << " " << c.uf;
      EXPECT_EQ(FusoEstado(kInstante, c.uf), QString::fromLatin1(c.esperado).mid(19)) << host << " " << c.uf;
    }
    EXPECT_EQ(EscreverInstante(kInstante, TFormaInstante::Utc), "2026-12-15T14:00:05Z") << host;
    EXPECT_EQ(EscreverInstante(kInstante, TFormaInstante::Utc, {}, true), "2026-12-15T14:00:05.250Z") << host;
    EXPECT_EQ(EscreverInstante(kInstante, TFormaInstante::Estado, "MT", true), "2026-12-15T10:00:05.250-04:00") << host;
    EXPECT_EQ(EscreverInstante(QDateTime(), TFormaInstante::Utc), "") << host;
  }
}

// A wall time of the host is the instant the host's zone makes of it; the host's own form
// writes it back with that zone's offset ("Z" on UTC).
TEST(Instante, TheHostsWallTimeIsReadInTheHostsZone) {
  const struct {
    const char* host;
    TDateTime parede;  // the host's wall time of kInstante
    const char* local;
  } casos[] = {
      {"UTC", EncodeDateTime(2026, 12, 15, 14, 0, 5, 250), "2026-12-15T14:00:05Z"},
      {"America/Sao_Paulo", EncodeDateTime(2026, 12, 15, 11, 0, 5, 250), "2026-12-15T11:00:05-03:00"},
      {"America/Cuiaba", EncodeDateTime(2026, 12, 15, 10, 0, 5, 250), "2026-12-15T10:00:05-04:00"},
  };
  for (const auto& c : casos) {
    tavrotest::ZonaHost zona(c.host);
    EXPECT_EQ(InstanteLocal(c.parede), kInstante) << c.host;
    EXPECT_EQ(EscreverInstante(InstanteLocal(c.parede), TFormaInstante::Local), c.local) << c.host;
    EXPECT_DOUBLE_EQ(double(HoraUtc(InstanteLocal(c.parede))), double(EncodeDateTime(2026, 12, 15, 14, 0, 5, 250))) << c.host;
    EXPECT_DOUBLE_EQ(double(HoraEstado(InstanteLocal(c.parede), "AM")), double(EncodeDateTime(2026, 12, 15, 10, 0, 5, 250)))
        << c.host;
    // The server's wall time with a state's offset appended becomes that instant at the offset.
    const QString parede = QString::fromLatin1(c.local).left(19);
    EXPECT_EQ(ParedeLocalNoDesvio(parede + "-04:00"), "2026-12-15T10:00:05-04:00") << c.host;
    EXPECT_EQ(ParedeLocalNoDesvio(parede + "+00:00"), "2026-12-15T14:00:05+00:00") << c.host;
    for (const QString& outro : {QString(), QStringLiteral("2026-12-15"), parede, parede + "Z", QStringLiteral("2026-13-15T10:00:05-04:00")})
      EXPECT_EQ(ParedeLocalNoDesvio(outro), outro) << c.host;
  }
}

}  // namespace
