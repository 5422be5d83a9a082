#include "http/server/registry.hpp"

#include "http/server/server.hpp"

namespace varqo::http {

StopHandle& StopHandle::operator=(StopHandle&& other) noexcept {
  if (this != &other) {
    send();
    server_ = std::move(other.server_);
    other.server_.reset();
  }
  return *this;
}

StopHandle::~StopHandle() { send(); }

bool StopHandle::send() {
  auto server = server_.lock();
  server_.reset();
  if (!server) return false;
  server->shutdown();
  return true;
}

boost::asio::awaitable<void> ServerRegistry::add(std::string id, StopHandle handle) {
  auto guard = co_await mutex_.lock();
  servers_.insert_or_assign(std::move(id), std::move(handle));
}

boost::asio::awaitable<std::optional<StopHandle>> ServerRegistry::take(const std::string& id) {
  auto guard = co_await mutex_.lock();
  const auto found = servers_.find(id);
  if (found == servers_.end()) co_return std::nullopt;
  std::optional<StopHandle> handle(std::move(found->second));
  servers_.erase(found);
  co_return handle;
}

boost::asio::awaitable<void> ServerRegistry::stop_all() {
  auto guard = co_await mutex_.lock();
  auto servers = std::move(servers_);
  servers_.clear();
  for (auto& [id, handle] : servers) handle.send();
}

boost::asio::awaitable<std::size_t> ServerRegistry::size() {
  auto guard = co_await mutex_.lock();
  co_return servers_.size();
}

}  // namespace varqo::http
