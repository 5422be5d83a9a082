#pragma once

// The running mock servers that commands can still stop, by id, and the
// handle that stops one server, which the code-flow sign-in holds as well.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include <boost/asio/awaitable.hpp>

#include "lib/async_mutex.hpp"

namespace varqo::http {

class Server;

// The sending end of one server's stop channel. Sending, or dropping it
// unsent, tells the server to stop.
class StopHandle {
 public:
  explicit StopHandle(std::weak_ptr<Server> server) : server_(std::move(server)) {}
  StopHandle(StopHandle&& other) noexcept = default;
  StopHandle& operator=(StopHandle&& other) noexcept;
  StopHandle(const StopHandle&) = delete;
  StopHandle& operator=(const StopHandle&) = delete;
  ~StopHandle();

  // False when the server is already gone.
  bool send();

 private:
  std::weak_ptr<Server> server_;
};

// Each operation holds the registry's lock for one map operation only.
class ServerRegistry {
 public:
  // Registers `handle` under `id`. A server registered under the same id
  // before is stopped: its handle is dropped.
  boost::asio::awaitable<void> add(std::string id, StopHandle handle);
  // Takes the handle of `id` out of the registry; none when `id` is unknown.
  boost::asio::awaitable<std::optional<StopHandle>> take(const std::string& id);
  // Stops every registered server and forgets them all.
  boost::asio::awaitable<void> stop_all();
  boost::asio::awaitable<std::size_t> size();

 private:
  AsyncMutex mutex_;
  std::unordered_map<std::string, StopHandle> servers_;
};

}  // namespace varqo::http
