#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include <boost/asio/awaitable.hpp>

#include "lib/async_mutex.hpp"
#include "lib/command_error.hpp"
#include "lib/runtime.hpp"
#include "mock/mock_records.hpp"

namespace varqo::http {
class Server;
}

namespace varqo::mock {

// The sending end of one server's stop channel. Sending, or dropping it
// unsent, tells the server to stop.
class StopSignal {
 public:
  explicit StopSignal(std::weak_ptr<http::Server> server) : server_(std::move(server)) {}
  StopSignal(StopSignal&& other) noexcept = default;
  StopSignal& operator=(StopSignal&& other) noexcept;
  StopSignal(const StopSignal&) = delete;
  StopSignal& operator=(const StopSignal&) = delete;
  ~StopSignal();

  // False when the server is already gone.
  bool send();

 private:
  std::weak_ptr<http::Server> server_;
};

// "mock_" + nanoseconds since 1970 (0 for a clock set before 1970).
std::string mock_server_id(std::chrono::system_clock::time_point now);
// The configured path without its leading "/" characters.
std::string base_path(std::string_view path);

// The mock servers of the run: running server id -> its stop signal.
// One instance lives for the whole run.
class MockManager {
 public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;

  MockManager(Clock clock = [] { return std::chrono::system_clock::now(); })
      : mutex_(runtime_executor()), clock_(std::move(clock)) {}

  boost::asio::awaitable<Result<MockServerOutput>> start(const MockConfig& config);
  boost::asio::awaitable<std::optional<CommandError>> stop(const std::string& id);
  boost::asio::awaitable<void> stop_all();

  // Ids that can still be stopped (for tests and diagnostics).
  boost::asio::awaitable<std::size_t> count();

 private:
  AsyncMutex mutex_;
  std::unordered_map<std::string, StopSignal> servers_;
  Clock clock_;
};

}  // namespace varqo::mock
