#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib/async_mutex.hpp"
#include "lib/header_pair.hpp"
#include "mock/mock_records.hpp"

namespace varqo::mock {

struct RequestLogEntry {
  std::string method;
  std::string path;
  std::string body;

  bool operator==(const RequestLogEntry&) const = default;
};

// {"method":...,"path":...,"body":...}
void write(std::string& out, const RequestLogEntry& entry);
// How many bytes `write` appends for `entry`.
std::size_t written_length(const RequestLogEntry& entry);

constexpr std::size_t kHistoryLimit = 50;

using MonotonicClock = std::function<std::chrono::steady_clock::time_point()>;

// The shared state of one running mock server, read by its route handlers.
// Only `log` and `rateWindow` change once the server starts.
struct MockServerState {
  MockServerState(
      MockConfig started_with, std::string base_path, std::uint16_t bound_port,
      MonotonicClock clock = [] { return std::chrono::steady_clock::now(); });

  const MockConfig config;  // as the server was started with it
  const std::string path;   // `config.path` without its leading "/" characters
  const std::uint16_t port;

  // Entries never change once logged, so readers share them instead of
  // copying bodies of up to 2 MiB each.
  using Entry = std::shared_ptr<const RequestLogEntry>;
  struct Log {
    std::deque<Entry> history;
    Entry last;
  };
  AsyncMutex logMutex;
  Log log;
  AsyncMutex rateMutex;
  std::deque<std::chrono::steady_clock::time_point> rateWindow;
  MonotonicClock now;
};

}  // namespace varqo::mock
