#pragma once

// Starting and stopping the run's mock servers, and their ids.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "http/server/registry.hpp"
#include "lib/command_error.hpp"
#include "mock/mock_records.hpp"

namespace varqo::mock {

// "mock_" + nanoseconds since 1970 (0 for a clock set before 1970).
std::string mock_server_id(std::chrono::system_clock::time_point now);
// The configured path without its leading "/" characters.
std::string base_path(std::string_view path);

// The mock servers of the run, by id. One instance lives for the whole run.
class MockManager {
 public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;

  MockManager(Clock clock = [] { return std::chrono::system_clock::now(); })
      : clock_(std::move(clock)) {}

  boost::asio::awaitable<Result<MockServerOutput>> start(const MockConfig& config);
  boost::asio::awaitable<std::optional<CommandError>> stop(const std::string& id);
  boost::asio::awaitable<void> stop_all();

  // Ids that can still be stopped (for tests and diagnostics).
  boost::asio::awaitable<std::size_t> count();

 private:
  http::ServerRegistry servers_;
  Clock clock_;
};

}  // namespace varqo::mock
