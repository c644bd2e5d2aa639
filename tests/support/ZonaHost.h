#pragma once
// The host's time zone for one scope, as a container's TZ sets it; the previous one back after.
#include <cstdlib>
#include <ctime>
#include <string>

namespace tavrotest {

class ZonaHost {
public:
  explicit ZonaHost(const char* zona) : tinha_(std::getenv("TZ") != nullptr) {
    if (tinha_) antes_ = std::getenv("TZ");
    setenv("TZ", zona, 1);
    tzset();
  }
  ~ZonaHost() {
    if (tinha_) setenv("TZ", antes_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }
  ZonaHost(const ZonaHost&) = delete;
  ZonaHost& operator=(const ZonaHost&) = delete;

private:
  bool tinha_;
  std::string antes_;
};

// The zones the time tests run every case under: a container, Brasília, Cuiabá.
inline constexpr const char* kZonasHost[] = {"UTC", "America/Sao_Paulo", "America/Cuiaba"};

}  // namespace tavrotest
