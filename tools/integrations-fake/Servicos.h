#pragma once
// The services the integrations' fake peer answers for, one file each.
#include "support/FakeEdocServer.h"

namespace integracoesfake {

// The suite's webhook service: every post under /webhooks/ is received.
void Webhook(tavrotest::FakeEdocServer& peer);
// The trip-monitoring platforms: Trafegus look-ups, record inserts, trip and its status;
// PathFind's login, loading confirmation and release; Ravex's login, state and city, trip,
// deliveries, NF-e and items.
void Monitoramento(tavrotest::FakeEdocServer& peer);
// The traceability service of the project's libDLLSafeTrace.
void SafeTrace(tavrotest::FakeEdocServer& peer);
extern const char* const kTokenPathFind;
extern const char* const kTokenRavex;

}  // namespace integracoesfake
