#pragma once
// The true instant and the forms a peer reads it in. A TDateTime carries no zone: the
// workstation's clock, and the embedded database's SYSDATE, are the host's local wall time.
// Every date-time written for a peer goes through EscreverInstante, so that a host kept on UTC
// and a workstation in Cuiabá send the same instant.

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include "platform/rtl/DateTime.h"

enum class TFormaInstante {
  Estado,  // wall time of a Brazilian state with its offset: 2026-12-15T10:00:00-04:00
  Utc,     // UTC with the designator: 2026-12-15T14:00:00Z
  Local,   // the host's wall time with the host's offset ("Z" on a host kept on UTC)
};

// The instant of a wall time of the host (Now(), SYSDATE of the embedded server).
QDateTime InstanteLocal(TDateTime local);
// The true instant now, from the clock Now() reads.
QDateTime InstanteAgora();

// The IANA zone of a state (its code, "MT"); Brasília's for an unknown code.
QTimeZone ZonaEstado(const QString& uf);
// The wall time of an instant in a state, as a TDateTime.
TDateTime HoraEstado(const QDateTime& instante, const QString& uf);
// The wall time of an instant in UTC, as a TDateTime.
TDateTime HoraUtc(const QDateTime& instante);
// The state's offset at an instant, "-04:00".
QString FusoEstado(const QDateTime& instante, const QString& uf);

// An instant written as ISO 8601 in the given form; `uf` names the state of TFormaInstante::Estado.
// With `milissegundos` the seconds carry three decimals. An invalid instant gives an empty text.
QString EscreverInstante(const QDateTime& instante, TFormaInstante forma, const QString& uf = QString(),
                         bool milissegundos = false);

// A text "yyyy-mm-ddThh:nn:ss-03:00" whose wall time is the host's (the server's SYSDATE with a
// state's offset appended): that wall time's instant, written at the same offset. Any other
// text comes back as it is.
QString ParedeLocalNoDesvio(const QString& texto);
