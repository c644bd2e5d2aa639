#pragma once
// What every connection keeps whatever server answers it: the statement log with its secrets
// masked, and the fault hook the reliability tests use.

#include <chrono>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "platform/sqlengine/Engine.h"

namespace sqlengine {

std::string maskSecrets(const std::string& sql);

struct Front {
  bool logging = false;
  std::vector<LogEntry> log;
  uint64_t logGeneration = 0;
  std::set<std::string> secretBinds;
  FaultHook hook;
  int64_t ordinal = 0;

  // Most statements run with no log: that test stays in the caller.
  size_t beginLog(const std::string& sql, const Binds* binds) {
    if (!logging) [[likely]] return SIZE_MAX;
    return addEntry(sql, binds);
  }

  [[gnu::noinline]] size_t addEntry(const std::string& sql, const Binds* binds) {
    LogEntry e;
    e.sql = maskSecrets(sql);
    if (binds)
      for (const auto& [k, v] : binds->all()) e.binds[k] = secretBinds.count(k) ? Value::text("****") : v;
    log.push_back(std::move(e));
    return log.size() - 1;
  }

  void fault(const std::string& sql) {
    ++ordinal;
    if (hook) [[unlikely]] hook(sql, ordinal);
  }
};

// Marks how long a statement took, and its error, in the log entry.
struct LogScope {
  Front& c;
  size_t index;
  const Binds* binds;
  std::chrono::steady_clock::time_point start;
  LogScope(Front& c, size_t index, const Binds* binds) : c(c), index(index), binds(binds) {
    if (index != SIZE_MAX) [[unlikely]] start = std::chrono::steady_clock::now();
  }
  LogEntry* entry() { return index != SIZE_MAX && index < c.log.size() ? &c.log[index] : nullptr; }
  void finish(int64_t rows) {
    if (index != SIZE_MAX) [[unlikely]] record(rows);
  }
  [[gnu::noinline]] void record(int64_t rows) {
    if (LogEntry* e = entry()) {
      e->rows = rows;
      e->milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
  }
  void fail(const std::exception& ex) {
    if (LogEntry* e = entry()) {
      // The error may quote the statement or a value: masked as the statement is.
      e->error = maskSecrets(ex.what());
      if (binds)
        for (const auto& [k, v] : binds->all()) {
          if (!c.secretBinds.count(k)) continue;
          const std::string secret = v.asText();
          if (secret.empty()) continue;
          for (size_t at; (at = e->error.find(secret)) != std::string::npos;) e->error.replace(at, secret.size(), "****");
        }
      e->milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
  }
};

}  // namespace sqlengine
