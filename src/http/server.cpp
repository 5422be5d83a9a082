// The only translation unit that includes Beast: it turns bytes on a socket
// into `Request`s for the router and `Response`s back into bytes.

#include "http/server.hpp"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <unordered_map>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>

#include "lib/runtime.hpp"

namespace varqo::http {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using asio::awaitable;
using asio::ip::tcp;
constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);

// Bytes that are not HTTP, as opposed to a peer that went away or was slow.
bool is_parse_error(const boost::system::error_code& error) {
  return error && error.category() == bhttp::make_error_code(bhttp::error::bad_target).category() &&
         error != bhttp::error::end_of_stream && error != bhttp::error::partial_message;
}

// Only "chunked", alone, is a transfer coding this server can read. Any
// other (gzip, "chunked, gzip", "gzip, chunked") would leave the body's end
// unknown, and what follows would be taken for the next request.
template <class Fields>
bool unreadable_transfer_coding(const Fields& fields) {
  bool any = false;
  std::size_t codings = 0;
  bool chunked = false;
  const auto [first, last] = fields.equal_range(bhttp::field::transfer_encoding);
  for (auto field = first; field != last; ++field) {
    any = true;
    for (const auto coding : bhttp::token_list(field->value())) {
      ++codings;
      chunked = beast::iequals(coding, "chunked");
    }
  }
  return any && !(codings == 1 && chunked);
}

// Framing is the server's own: a handler's Content-Length or
// Transfer-Encoding would contradict what is actually sent.
bool framing_header(std::string_view name) {
  return beast::iequals(name, "content-length") || beast::iequals(name, "transfer-encoding");
}

}  // namespace

struct Session {
  explicit Session(tcp::socket socket) : stream(std::move(socket)) {}
  beast::tcp_stream stream;
  bool busy = false;  // touched only on the session's strand
};

struct Server::Impl {
  explicit Impl(Limits l)
      : limits(l), strand(asio::make_strand(runtime_executor())), acceptor(strand) {}

  Router router;
  Limits limits;
  asio::strand<asio::any_io_executor> strand;
  tcp::acceptor acceptor;
  std::atomic<bool> stopping{false};
  mutable std::mutex mutex;
  std::unordered_map<Session*, std::weak_ptr<Session>> sessions;

  awaitable<void> accept_loop(std::shared_ptr<Server> self);
  awaitable<void> serve(std::shared_ptr<Server> self, std::shared_ptr<Session> session);
  awaitable<bool> send(Session& session, bhttp::response<bhttp::string_body>& response);
  awaitable<bool> send_stream(Session& session, bhttp::response<bhttp::empty_body>& head,
                              BodyStream& body);
  awaitable<void> refuse(Session& session, unsigned status, std::string text);
  awaitable<void> drop_rest(Session& session);
};

Server::Server(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Server::~Server() = default;

std::shared_ptr<Server> Server::bind(std::uint16_t port, Limits limits,
                                     boost::system::error_code& error, bool* reading_address) {
  auto impl = std::make_unique<Impl>(limits);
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
  asio::co_spawn(impl_->strand, impl_->accept_loop(shared_from_this()), asio::detached);
}

void Server::shutdown() {
  if (impl_->stopping.exchange(true)) return;
  auto self = shared_from_this();
  asio::post(impl_->strand, [self] {
    boost::system::error_code ignored;
    self->impl_->acceptor.close(ignored);
  });
  std::lock_guard lock(impl_->mutex);
  for (auto& [raw, weak] : impl_->sessions) {
    auto session = weak.lock();
    if (!session) continue;
    asio::post(session->stream.get_executor(), [session] {
      if (!session->busy) session->stream.cancel();
    });
  }
}

awaitable<void> Server::listener_closed() {
  // Runs after the close that `shutdown` queued on the same strand.
  co_await asio::post(impl_->strand, asio::use_awaitable);
}

bool Server::stopping() const { return impl_->stopping.load(); }

std::size_t Server::open_connections() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->sessions.size();
}

awaitable<void> Server::Impl::accept_loop(std::shared_ptr<Server> self) {
  while (!stopping.load()) {
    auto [error, socket] =
        co_await acceptor.async_accept(asio::make_strand(runtime_executor()), use_tuple);
    if (stopping.load() || !acceptor.is_open()) break;
    if (error) {
      // Out of descriptors and the like: pause instead of spinning.
      asio::steady_timer pause(strand, std::chrono::milliseconds(50));
      co_await pause.async_wait(use_tuple);
      continue;
    }
    boost::system::error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    auto session = std::make_shared<Session>(std::move(socket));
    {
      std::lock_guard lock(mutex);
      sessions.emplace(session.get(), session);
    }
    auto executor = session->stream.get_executor();
    asio::co_spawn(executor, serve(self, std::move(session)), asio::detached);
  }
}

awaitable<bool> Server::Impl::send(Session& session,
                                   bhttp::response<bhttp::string_body>& response) {
  session.stream.expires_after(limits.write_timeout);
  auto [error, written] = co_await bhttp::async_write(session.stream, response, use_tuple);
  (void)written;
  co_return !error;
}

// The head, then the body piece by piece, so at most one piece is held.
awaitable<bool> Server::Impl::send_stream(Session& session,
                                          bhttp::response<bhttp::empty_body>& head,
                                          BodyStream& body) {
  session.stream.expires_after(limits.write_timeout);
  bhttp::response_serializer<bhttp::empty_body> serializer(head);
  auto [error, written] = co_await bhttp::async_write_header(session.stream, serializer, use_tuple);
  (void)written;
  if (error) co_return false;
  std::uint64_t left = body.length;
  std::string piece;
  for (bool more = true; more;) {
    piece.clear();
    more = body.next(piece);
    if (piece.size() > left) co_return false;
    left -= piece.size();
    if (piece.empty()) continue;
    session.stream.expires_after(limits.write_timeout);
    auto [piece_error, n] =
        co_await asio::async_write(session.stream, asio::buffer(piece), use_tuple);
    (void)n;
    if (piece_error) co_return false;
  }
  co_return left == 0;
}

awaitable<void> Server::Impl::refuse(Session& session, unsigned status, std::string text) {
  bhttp::response<bhttp::string_body> response{static_cast<bhttp::status>(status), 11};
  response.set("content-type", "text/plain; charset=utf-8");
  response.body() = std::move(text);
  response.keep_alive(false);
  response.prepare_payload();
  co_await send(session, response);
}

awaitable<void> Server::Impl::drop_rest(Session& session) {
  // One deadline for the whole drain.
  session.stream.expires_after(limits.linger_timeout);
  char sink[16 * 1024];
  for (;;) {
    auto [error, n] = co_await session.stream.async_read_some(asio::buffer(sink), use_tuple);
    (void)n;
    if (error) break;
  }
}

// `self` keeps the server (and the router's state) alive while the connection runs.
awaitable<void> Server::Impl::serve([[maybe_unused]] std::shared_ptr<Server> self,
                                    std::shared_ptr<Session> session) {
  auto& stream = session->stream;
  // Bounded, so a peer cannot make the server hold an endless chunk line or
  // trailer block: such a request fails to parse instead.
  beast::flat_buffer buffer(std::max(limits.read_buffer_bytes, limits.header_bytes));
  bool refused = false;  // the request may still be arriving
  try {
    while (!stopping.load()) {
      session->busy = false;
      bhttp::request_parser<bhttp::string_body> parser;
      parser.header_limit(static_cast<std::uint32_t>(limits.header_bytes));
      parser.body_limit(limits.body_bytes);
      stream.expires_after(limits.header_timeout);
      auto [error, read] = co_await bhttp::async_read_header(stream, buffer, parser, use_tuple);
      (void)read;
      if (error == bhttp::error::header_limit) {
        refused = true;
        co_await refuse(*session, 431, "Request header fields too large");
        break;
      }
      if (error == bhttp::error::body_limit) {
        refused = true;
        co_await refuse(*session, 413, "Failed to buffer the request body: length limit exceeded");
        break;
      }
      if (is_parse_error(error)) {
        refused = true;
        co_await refuse(*session, 400, "Bad Request");
        break;
      }
      if (error) break;
      if (unreadable_transfer_coding(parser.get())) {
        refused = true;
        co_await refuse(*session, 400, "Bad Request");
        break;
      }
      session->busy = true;
      if (beast::iequals(parser.get()[bhttp::field::expect], "100-continue") && !parser.is_done()) {
        bhttp::response<bhttp::empty_body> go_on{bhttp::status::continue_, 11};
        stream.expires_after(limits.write_timeout);
        auto [write_error, n] = co_await bhttp::async_write(stream, go_on, use_tuple);
        (void)n;
        if (write_error) break;
      }
      if (!parser.is_done()) {
        stream.expires_after(limits.body_timeout);
        auto [body_error, m] = co_await bhttp::async_read(stream, buffer, parser, use_tuple);
        (void)m;
        if (body_error == bhttp::error::body_limit) {
          refused = true;
          co_await refuse(*session, 413,
                          "Failed to buffer the request body: length limit exceeded");
          break;
        }
        if (is_parse_error(body_error)) {
          refused = true;
          co_await refuse(*session, 400, "Bad Request");
        }
        if (body_error) break;
      }
      auto message = parser.release();
      const bool head = message.method() == bhttp::verb::head;
      const bool keep_alive = message.keep_alive();
      const unsigned version = message.version();

      Request request;
      request.method = std::string(message.method_string());
      const std::string_view target = message.target();
      const auto mark = target.find('?');
      request.path = std::string(target.substr(0, mark));
      if (mark != std::string_view::npos) request.query = std::string(target.substr(mark + 1));
      request.body = std::move(message.body());

      Response answer;
      try {
        answer = co_await router.route(std::move(request));
      } catch (const std::exception&) {
        answer = Response{500, {}, {}, {}};
      }
      unsigned status = answer.status;
      if (status < 100 || status > 999) status = 500;

      // Answers that cannot carry a body go out without one.
      const bool bodiless = status < 200 || status == 204 || status == 304;
      const bool closing = !keep_alive || stopping.load() || status < 200;
      const auto head_of = [&](auto& response) {
        response.version(version);
        response.result(status);
        for (const auto& [name, value] : answer.headers)
          if (is_token(name) && is_header_value(value) && !framing_header(name))
            response.insert(name, value);
        response.keep_alive(!closing);
      };
      // Content-Length is written by hand to keep every header name in lower case.
      if (answer.stream && !bodiless && !head) {
        bhttp::response<bhttp::empty_body> response;
        head_of(response);
        response.insert("content-length", std::to_string(answer.stream->length));
        if (!co_await send_stream(*session, response, *answer.stream)) break;
      } else {
        bhttp::response<bhttp::string_body> response;
        head_of(response);
        if (!bodiless) {
          response.insert("content-length", std::to_string(answer.stream ? answer.stream->length
                                                                         : answer.body.size()));
          if (!head) response.body() = std::move(answer.body);
        }
        if (!co_await send(*session, response)) break;
      }
      if (closing) break;
    }
  } catch (const std::exception&) {
  }
  boost::system::error_code ignored;
  stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
  if (refused) co_await drop_rest(*session);
  stream.socket().close(ignored);
  std::lock_guard lock(mutex);
  sessions.erase(session.get());
}

}  // namespace varqo::http
