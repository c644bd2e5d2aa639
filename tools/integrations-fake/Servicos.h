#pragma once
// The services the integrations' fake peer answers for, one file each.
#include "support/FakeEdocServer.h"

namespace integracoesfake {

// The suite's webhook service: every post under /webhooks/ is received.
void Webhook(tavrotest::FakeEdocServer& peer);

}  // namespace integracoesfake
