// The listener and the set of live connections, on the listener's server
// loop (lib/runtime.hpp): it accepts, hands each socket to the next loop in
// turn, keeps the number of connections within the limit, and stops them.

#include "http/server/server.hpp"

// GCC 12 pairs Asio's coroutine frame allocator (aligned_alloc inside
// thread_info_base) with its sized delete once a coroutine is inlined, and
// warns of a mismatch that is not there: the frame is freed by the same cache
// that allocated it.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

#include <algorithm>
#include <atomic>
#include <limits>
#include <mutex>
#include <unordered_map>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>

#include "http/server/connection.hpp"
#include "lib/runtime.hpp"

namespace varqo::http {

using server_detail::Acceptor;
using server_detail::Clock;
using server_detail::Connection;
using server_detail::Timer;
using server_detail::use_tuple;
namespace asio = boost::asio;
using asio::awaitable;
using asio::ip::tcp;

struct Server::Impl {
  Impl(Limits l, asio::io_context& loop)
      : limits(l), listener_loop(loop), acceptor(loop), room(loop.get_executor()) {}

  Router router;
  Limits limits;
  asio::io_context& listener_loop;
  Acceptor acceptor;
  // Woken when a connection ends while the listener waits for room.
  Timer room;
  std::atomic<bool> stopping{false};
  mutable std::mutex mutex;
  std::unordered_map<Connection*, std::weak_ptr<Connection>> connections;

  awaitable<void> accept_loop(std::shared_ptr<Server> self);
  awaitable<void> make_room();
  awaitable<void> run(std::shared_ptr<Server> self, std::shared_ptr<Connection> connection);
};

Server::Server(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Server::~Server() = default;

std::shared_ptr<Server> Server::bind(std::uint16_t port, Limits limits,
                                     boost::system::error_code& error, bool* reading_address) {
  auto impl = std::make_unique<Impl>(limits, next_server_loop());
  auto& acceptor = impl->acceptor;
  const tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), port);
  error = {};
  acceptor.open(endpoint.protocol(), error);
  if (!error) acceptor.set_option(tcp::acceptor::reuse_address(true), error);
  if (!error) acceptor.bind(endpoint, error);
  if (!error) acceptor.listen(asio::socket_base::max_listen_connections, error);
  if (reading_address) *reading_address = false;
  if (error) return nullptr;
  const std::uint16_t bound = acceptor.local_endpoint(error).port();
  if (reading_address) *reading_address = bool(error);
  if (error) return nullptr;
  auto server = std::shared_ptr<Server>(new Server(std::move(impl)));
  server->port_ = bound;
  return server;
}

void Server::start(Router router) {
  impl_->router = std::move(router);
  asio::co_spawn(impl_->listener_loop, impl_->accept_loop(shared_from_this()), asio::detached);
}

void Server::shutdown() {
  if (impl_->stopping.exchange(true)) return;
  auto self = shared_from_this();
  asio::post(impl_->listener_loop, [self] {
    boost::system::error_code ignored;
    self->impl_->acceptor.close(ignored);
    self->impl_->room.cancel();
  });
  std::lock_guard lock(impl_->mutex);
  for (auto& [raw, weak] : impl_->connections) {
    auto connection = weak.lock();
    if (!connection) continue;
    asio::post(connection->executor(), [connection] { connection->close_if_waiting(); });
  }
}

awaitable<void> Server::listener_closed() {
  // Runs after the close that `shutdown` queued on the same single-threaded loop.
  co_await asio::post(impl_->listener_loop.get_executor(), asio::use_awaitable);
}

bool Server::stopping() const { return impl_->stopping.load(); }

std::size_t Server::open_connections() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->connections.size();
}

// Completes once another connection may open: at once while there are fewer
// than the limit; else, once a new connection is waiting, after closing the
// connection that has gone longest without progress (and seeing it end), or
// once any connection has ended.
awaitable<void> Server::Impl::make_room() {
  using Phase = Connection::Phase;
  const auto grace = std::chrono::duration_cast<Clock::duration>(limits.slow_peer_grace).count();
  for (bool asked = false;;) {
    std::shared_ptr<Connection> stalest;
    Clock::rep stalest_since = std::numeric_limits<Clock::rep>::max();
    {
      std::lock_guard lock(mutex);
      if (connections.size() < std::max<std::size_t>(limits.max_connections, 1) || stopping.load())
        co_return;
      const auto now = Clock::now().time_since_epoch().count();
      for (const auto& [raw, weak] : connections) {
        const auto phase = raw->phase();
        if (phase == Phase::handling) continue;
        const auto since = raw->phase_since();
        // A peer in the middle of a request gets a moment before it counts
        // as slow: a burst of quick requests is not cut short.
        if (phase != Phase::waiting && now - since < grace) continue;
        if (since < stalest_since) {
          stalest_since = since;
          stalest = weak.lock();
        }
      }
    }
    if (!asked) {
      // Nobody is turned away until somebody new asks.
      co_await acceptor.async_wait(Acceptor::wait_read, use_tuple);
      asked = true;
      continue;
    }
    if (stalest)
      asio::post(stalest->executor(),
                 [stalest, stalest_since] { stalest->close_if_stalled(stalest_since); });
    // Looks again now and then: the chosen connection may have made progress
    // meanwhile, or another may have become slow enough.
    room.expires_after(std::chrono::milliseconds(100));
    co_await room.async_wait(use_tuple);
  }
}

awaitable<void> Server::Impl::accept_loop(std::shared_ptr<Server> self) {
  while (!stopping.load()) {
    co_await make_room();
    if (stopping.load()) break;
    auto [error, socket] = co_await acceptor.async_accept(next_server_loop(), use_tuple);
    if (stopping.load() || !acceptor.is_open()) break;
    if (error) {
      // Out of descriptors and the like: pause instead of spinning.
      Timer pause(listener_loop.get_executor(), std::chrono::milliseconds(50));
      co_await pause.async_wait(use_tuple);
      continue;
    }
    boost::system::error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    socket.non_blocking(true, ignored);
    auto connection = std::make_shared<Connection>(std::move(socket));
    connection->wait_for_request();
    {
      std::lock_guard lock(mutex);
      connections.emplace(connection.get(), connection);
    }
    auto executor = connection->executor();
    asio::co_spawn(executor, run(self, std::move(connection)), asio::detached);
  }
}

// `self` keeps the server (and the router's state) alive while the
// connection runs.
awaitable<void> Server::Impl::run(std::shared_ptr<Server> self,
                                  std::shared_ptr<Connection> connection) {
  co_await connection->serve(router, limits, stopping);
  bool was_full = false;
  {
    std::lock_guard lock(mutex);
    connections.erase(connection.get());
    was_full = connections.size() + 1 >= limits.max_connections;
  }
  if (was_full) asio::post(listener_loop, [self] { self->impl_->room.cancel(); });
}

}  // namespace varqo::http
