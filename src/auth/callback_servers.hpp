#pragma once

// The loopback servers of `start_oauth_server`, which no command waits on:
// each ends once `wait_oauth_callback` has taken its pair or when its
// lifetime is over, and only a few run at once, so that repeated starts
// cannot pile up listeners until the process runs out of open files.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/steady_timer.hpp>

#include "lib/async_mutex.hpp"

namespace varqo::http {
class Server;
}

namespace varqo::auth {

struct CallbackServerLimits {
  // As long as a wait for its pair lasts.
  std::chrono::milliseconds lifetime{180'000};
  // Starting one more stops the oldest.
  std::size_t open = 4;
};

class CallbackServers {
 public:
  explicit CallbackServers(CallbackServerLimits limits = {}) : limits_(limits) {}
  CallbackServers(const CallbackServers&) = delete;
  CallbackServers& operator=(const CallbackServers&) = delete;
  // Stops the servers still running.
  ~CallbackServers();

  // Takes in a started server; stops the oldest ones beyond the limit.
  boost::asio::awaitable<void> add(std::uint16_t port, std::shared_ptr<http::Server> server);
  // Stops the server of `port`, if one is held.
  boost::asio::awaitable<void> stop(std::uint16_t port);
  // The servers held that have not stopped.
  boost::asio::awaitable<std::size_t> running();

 private:
  struct Held {
    std::uint16_t port = 0;
    std::weak_ptr<http::Server> server;
    // Stops the server at the end of its lifetime; holds it weakly.
    std::shared_ptr<boost::asio::steady_timer> expiry;
  };
  static void stop_now(Held& held);
  void forget_stopped();

  CallbackServerLimits limits_;
  AsyncMutex mutex_;       // held for one list operation at a time
  std::deque<Held> held_;  // oldest first
};

}  // namespace varqo::auth
