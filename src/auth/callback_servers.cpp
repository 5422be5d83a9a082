/*
 * Keeps a list of running callback servers, oldest first, and shuts them down by request, by age
 * or by number. The list refers to the servers weakly and does not keep them alive. The coroutines
 * change it under an async mutex, while each server's timer acts on the server alone and leaves
 * its dead entry for a later sweep.
 */
#include "auth/callback_servers.hpp"

#include <algorithm>
#include <utility>

#include "http/server/server.hpp"
#include "lib/runtime.hpp"

namespace varqo::auth {

CallbackServers::~CallbackServers() {
  for (auto& held : held_) stop_now(held);
}

void CallbackServers::stop_now(Held& held) {
  // Cancelling makes the timer's handler return early with an error.
  held.expiry->cancel();
  if (auto server = held.server.lock()) server->shutdown();
}

void CallbackServers::forget_stopped() {
  std::erase_if(held_, [](const Held& held) {
    const auto server = held.server.lock();
    return !server || server->stopping();
  });
}

boost::asio::awaitable<void> CallbackServers::add(std::uint16_t port,
                                                  std::shared_ptr<http::Server> server) {
  auto expiry = std::make_shared<boost::asio::steady_timer>(runtime_executor(), limits_.lifetime);
  expiry->async_wait([weak = std::weak_ptr<http::Server>(server)](boost::system::error_code error) {
    if (error) return;
    if (auto running = weak.lock()) running->shutdown();
  });
  auto guard = co_await mutex_.lock();
  // Swept first, so that finished servers do not count towards the limit.
  forget_stopped();
  held_.push_back({port, std::move(server), std::move(expiry)});
  // The limit is at least 1, so the server just added stays even with `open` set to 0.
  while (held_.size() > std::max<std::size_t>(limits_.open, 1)) {
    stop_now(held_.front());
    held_.pop_front();
  }
}

boost::asio::awaitable<void> CallbackServers::stop(std::uint16_t port) {
  auto guard = co_await mutex_.lock();
  const auto found = std::find_if(held_.begin(), held_.end(),
                                  [port](const Held& held) { return held.port == port; });
  if (found == held_.end()) co_return;
  stop_now(*found);
  held_.erase(found);
}

boost::asio::awaitable<std::size_t> CallbackServers::running() {
  auto guard = co_await mutex_.lock();
  forget_stopped();
  co_return held_.size();
}

}  // namespace varqo::auth
