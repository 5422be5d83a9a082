// The only translation unit that includes Beast: it turns bytes on a socket
// into `Request`s for the router and `Response`s back into bytes.
//
// Connections are served on the server loops (lib/runtime.hpp), each loop a
// single thread: a connection's coroutine, its socket and its deadline timer
// live on one loop, so nothing of a connection needs a strand. The listener
// lives on a loop of its own choosing and hands each accepted socket to the
// next loop in turn.

#include "http/server.hpp"

// GCC 12 pairs Asio's coroutine frame allocator (aligned_alloc inside
// thread_info_base) with its sized delete once `serve` is inlined, and warns
// of a mismatch that is not there: the frame is freed by the same cache
// that allocated it.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <limits>
#include <mutex>
#include <unordered_map>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/detail/bind_handler.hpp>
#include <boost/asio/detail/fenced_block.hpp>
#include <boost/asio/detail/handler_alloc_helpers.hpp>
#include <boost/asio/detail/handler_work.hpp>
#include <boost/asio/detail/reactor.hpp>
#include <boost/asio/detail/reactor_op.hpp>
#include <boost/asio/detail/socket_ops.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_suffix.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/read_size.hpp>
#include <boost/beast/http.hpp>

#include "http/head_lines.hpp"
#include "lib/memory.hpp"
#include "lib/runtime.hpp"

namespace varqo::http {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using asio::awaitable;
using asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using LoopExecutor = asio::io_context::executor_type;
using StreamSocket = asio::basic_stream_socket<tcp, LoopExecutor>;
using Acceptor = asio::basic_socket_acceptor<tcp, LoopExecutor>;
using Timer = asio::basic_waitable_timer<Clock, asio::wait_traits<Clock>, LoopExecutor>;
constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);
const std::optional<std::string> no_lines;

// A read from a socket that tells the loop's reactor when it emptied the
// socket. The reactor tries each read at once before waiting for the socket
// to become readable, and (in the Boost this builds with) keeps trying first
// even after a read came back short, so on a keep-alive connection nearly
// every request cost a receive that failed with EAGAIN. A read that gets
// fewer bytes than it asked for has drained the socket: the next read waits
// until the reactor sees new data arrive, as it then tries at once again.
template <class Handler>
class DrainingRead : public asio::detail::reactor_op {
 public:
  BOOST_ASIO_DEFINE_HANDLER_PTR(DrainingRead);

  DrainingRead(asio::detail::socket_type socket, asio::mutable_buffer buffer, Handler& handler,
               const asio::any_io_executor& io_executor)
      : reactor_op(boost::system::error_code(), &DrainingRead::perform_read,
                   &DrainingRead::complete_read),
        socket_(socket),
        buffer_(buffer),
        handler_(std::move(handler)),
        work_(handler_, io_executor) {}

 private:
  static status perform_read(reactor_op* base) {
    auto* op = static_cast<DrainingRead*>(base);
    if (!asio::detail::socket_ops::non_blocking_recv1(op->socket_, op->buffer_.data(),
                                                      op->buffer_.size(), 0, true, op->ec_,
                                                      op->bytes_transferred_))
      return not_done;
    return op->bytes_transferred_ < op->buffer_.size() ? done_and_exhausted : done;
  }

  // As Asio completes its own reads: the operation's memory goes back to
  // the handler's allocator before the handler runs.
  static void complete_read(void* owner, asio::detail::operation* base,
                            const boost::system::error_code&, std::size_t) {
    auto* op = static_cast<DrainingRead*>(base);
    ptr p = {std::addressof(op->handler_), op, op};
    asio::detail::handler_work<Handler, asio::any_io_executor> work(std::move(op->work_));
    asio::detail::binder2<Handler, boost::system::error_code, std::size_t> handler(
        op->handler_, op->ec_, op->bytes_transferred_);
    p.h = std::addressof(handler.handler_);
    p.reset();
    if (owner) {
      asio::detail::fenced_block fence(asio::detail::fenced_block::half);
      work.complete(handler, handler.handler_);
    }
  }

  asio::detail::socket_type socket_;
  asio::mutable_buffer buffer_;
  Handler handler_;
  // Typed as the coroutines' executor, so that a handler bound to this
  // socket's loop is recognised as such and resumed directly instead of
  // through a dispatch that takes work and wraps the completion.
  asio::detail::handler_work<Handler, asio::any_io_executor> work_;
};

// A connection's socket, with the read above.
class Socket : public StreamSocket {
 public:
  explicit Socket(StreamSocket&& socket)
      : StreamSocket(std::move(socket)),
        reactor_(asio::use_service<asio::detail::reactor>(
            asio::query(get_executor(), asio::execution::context))) {}

  template <class Token>
  auto async_read_draining(asio::mutable_buffer buffer, Token&& token) {
    return asio::async_initiate<Token, void(boost::system::error_code, std::size_t)>(
        [this](auto&& handler, asio::mutable_buffer into) { start_read(handler, into); }, token,
        buffer);
  }

 private:
  template <class Handler>
  void start_read(Handler& handler, asio::mutable_buffer buffer) {
    using Read = DrainingRead<std::decay_t<Handler>>;
    auto& impl = impl_.get_implementation();
    // A blocking socket or an empty buffer takes Asio's own path.
    if (!(impl.state_ & asio::detail::socket_ops::non_blocking) || buffer.size() == 0) {
      async_read_some(buffer, std::move(handler));
      return;
    }
    typename Read::ptr p = {std::addressof(handler), Read::ptr::allocate(handler), nullptr};
    p.p = new (p.v) Read(impl.socket_, buffer, handler, asio::any_io_executor(get_executor()));
    reactor_.start_op(asio::detail::reactor::read_op, impl.socket_, impl.reactor_data_, p.p, false,
                      true);
    p.v = p.p = nullptr;
  }

  asio::detail::reactor& reactor_;
};

// Bytes that are not HTTP, as opposed to a peer that went away or was slow.
bool is_parse_error(const boost::system::error_code& error) {
  return error && error.category() == bhttp::make_error_code(bhttp::error::bad_target).category() &&
         error != bhttp::error::end_of_stream && error != bhttp::error::partial_message;
}

// The parts of a request the router needs, without keeping its header
// fields.
class RequestReader : public bhttp::basic_parser<true> {
 public:
  std::string method;
  std::string target;
  std::string body;
  unsigned version = 11;
  bool expects_continue = false;
  // Only "chunked", alone, is a transfer coding this server can read. Any
  // other (gzip, "chunked, gzip", "gzip, chunked") would leave the body's end
  // unknown, and what follows would be taken for the next request.
  bool unreadable_coding = false;
  // Set once the body's buffer is large enough that the memory it leaves
  // behind should go back to the system.
  bool* held_large = nullptr;

  // Whether the connection stays open after the answer, judged by the first
  // Connection field as a message's own `keep_alive` judges it.
  bool wants_keep_alive() const {
    return version < 11 ? connection_keep_alive_ : !connection_close_;
  }

 private:
  void on_request_impl(bhttp::verb, beast::string_view method_text, beast::string_view target_text,
                       int v, boost::system::error_code&) override {
    method.assign(method_text.data(), method_text.size());
    target.assign(target_text.data(), target_text.size());
    version = static_cast<unsigned>(v);
  }
  void on_response_impl(int, beast::string_view, int, boost::system::error_code&) override {}
  void on_field_impl(bhttp::field name, beast::string_view, beast::string_view value,
                     boost::system::error_code&) override {
    if (header_done_) return;  // trailers change nothing here
    if (name == bhttp::field::expect && !expect_seen_) {
      expect_seen_ = true;
      expects_continue = beast::iequals(value, "100-continue");
    } else if (name == bhttp::field::connection && !connection_seen_) {
      connection_seen_ = true;
      bhttp::token_list tokens(value);
      connection_close_ = tokens.exists("close");
      connection_keep_alive_ = tokens.exists("keep-alive");
    } else if (name == bhttp::field::transfer_encoding) {
      any_coding_ = true;
      for (const auto coding : bhttp::token_list(value)) {
        ++codings_;
        chunked_ = beast::iequals(coding, "chunked");
      }
    }
  }
  void on_header_impl(boost::system::error_code&) override {
    header_done_ = true;
    unreadable_coding = any_coding_ && !(codings_ == 1 && chunked_);
  }
  void on_body_init_impl(const boost::optional<std::uint64_t>& length,
                         boost::system::error_code&) override {
    // Within the body limit: the parser has checked it.
    if (length) body.reserve(static_cast<std::size_t>(*length));
    note_size();
  }
  std::size_t on_body_impl(beast::string_view piece, boost::system::error_code&) override {
    body.append(piece.data(), piece.size());
    note_size();
    return piece.size();
  }
  void on_chunk_header_impl(std::uint64_t, beast::string_view,
                            boost::system::error_code&) override {}
  std::size_t on_chunk_body_impl(std::uint64_t, beast::string_view piece,
                                 boost::system::error_code&) override {
    body.append(piece.data(), piece.size());
    note_size();
    return piece.size();
  }
  void on_finish_impl(boost::system::error_code&) override {}

  void note_size() {
    if (held_large && body.capacity() >= 256 * 1024) *held_large = true;
  }

  bool header_done_ = false;
  bool expect_seen_ = false;
  bool connection_seen_ = false;
  bool connection_close_ = false;
  bool connection_keep_alive_ = false;
  bool any_coding_ = false;
  std::size_t codings_ = 0;
  bool chunked_ = false;
};

void append_number(std::string& out, std::uint64_t n) {
  char digits[20];
  const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  out.append(digits, end);
}

// Appends the serialised header block of a Beast message.
template <class Header>
void append_beast_head(std::string& out, const Header& head) {
  typename bhttp::fields::writer writer(head, head.version(), head.result_int());
  const auto buffers = writer.get();
  for (const auto buffer : beast::buffers_range_ref(buffers))
    out.append(static_cast<const char*>(buffer.data()), buffer.size());
}

}  // namespace

namespace {

void append_status_line(std::string& out, unsigned version, unsigned status) {
  out += "HTTP/";
  out += static_cast<char>('0' + version / 10);
  out += '.';
  out += static_cast<char>('0' + version % 10);
  out += ' ';
  out += static_cast<char>('0' + status / 100);
  out += static_cast<char>('0' + status / 10 % 10);
  out += static_cast<char>('0' + status % 10);
  out += ' ';
  const auto reason = bhttp::obsolete_reason(static_cast<bhttp::status>(status));
  out.append(reason.data(), reason.size());
  out += "\r\n";
}

void append_framing(std::string& out, unsigned version, bool keep_alive,
                    std::optional<std::uint64_t> content_length) {
  if (version < 11 && keep_alive) out += "Connection: keep-alive\r\n";
  if (version >= 11 && !keep_alive) out += "Connection: close\r\n";
  if (content_length) {
    out += "content-length: ";
    append_number(out, *content_length);
    out += "\r\n";
  }
  out += "\r\n";
}

}  // namespace

bool write_head(std::string& out, unsigned version, unsigned status, const Headers& headers,
                bool keep_alive, std::optional<std::uint64_t> content_length) {
  if (!quick_headers(headers)) return false;
  append_status_line(out, version, status);
  append_header_lines(out, headers);
  append_framing(out, version, keep_alive, content_length);
  return true;
}

void write_head_generally(std::string& out, unsigned version, unsigned status,
                          const Headers& headers, bool keep_alive,
                          std::optional<std::uint64_t> content_length) {
  bhttp::response<bhttp::empty_body> head;
  head.version(version);
  head.result(status);
  for (const auto& [name, value] : headers)
    if (sendable_header(name, value)) head.insert(name, value);
  head.keep_alive(keep_alive);
  // Written by hand to keep every header name in lower case.
  if (content_length) head.insert("content-length", std::to_string(*content_length));
  append_beast_head(out, head.base());
}

// One connection. Its timer is armed lazily: each operation only moves the
// deadline, and the timer, when it fires early, waits again for the deadline
// then in force. A deadline that passes closes the socket, which ends any
// operation under way (and any that a composed read or write starts next).
struct Session : std::enable_shared_from_this<Session> {
  explicit Session(StreamSocket s) : socket(std::move(s)), timer(socket.get_executor()) {}

  Socket socket;
  Timer timer;
  Clock::time_point deadline = Clock::time_point::max();
  Clock::time_point armed = Clock::time_point::max();
  // A request is being read past its header, handled or answered. Read by
  // the listener when it makes room, from its own thread.
  std::atomic<bool> busy{false};
  // Since when the connection has been waiting for its next request.
  std::atomic<Clock::rep> waiting_since{0};
  bool ended = false;  // the timer must not wait again
  std::string head;    // the answer's header block, reused

  void expires_after(std::chrono::milliseconds limit) {
    deadline = Clock::now() + limit;
    if (deadline < armed) {
      armed = deadline;
      timer.expires_at(armed);  // cancels the wait under way, if any
      watch();
    }
  }
  void no_deadline() { deadline = Clock::time_point::max(); }

  void wait_for_request() {
    busy.store(false, std::memory_order_relaxed);
    waiting_since.store(Clock::now().time_since_epoch().count(), std::memory_order_relaxed);
  }

  // Closes the connection unless a request has begun on it meanwhile; runs
  // on the connection's loop.
  void close_if_waiting() {
    if (busy.load(std::memory_order_relaxed)) return;
    boost::system::error_code ignored;
    socket.close(ignored);
  }

  void end() {
    ended = true;
    timer.cancel();
  }

 private:
  void watch() {
    timer.async_wait([self = shared_from_this()](boost::system::error_code error) {
      if (!error) self->fired();
    });
  }
  void fired() {
    armed = Clock::time_point::max();
    if (ended) return;
    if (deadline <= Clock::now()) {
      boost::system::error_code ignored;
      socket.close(ignored);
      return;
    }
    if (deadline == Clock::time_point::max()) return;
    armed = deadline;
    timer.expires_at(armed);
    watch();
  }
};

struct Server::Impl {
  Impl(Limits l, asio::io_context& loop)
      : limits(l), home(loop), acceptor(loop), room(loop.get_executor()) {}

  Router router;
  Limits limits;
  asio::io_context& home;  // the listener's loop
  Acceptor acceptor;
  // Woken when a connection ends while the listener waits for room.
  Timer room;
  std::atomic<bool> stopping{false};
  mutable std::mutex mutex;
  std::unordered_map<Session*, std::weak_ptr<Session>> sessions;

  awaitable<void> accept_loop(std::shared_ptr<Server> self);
  awaitable<void> make_room();
  awaitable<void> serve(std::shared_ptr<Server> self, std::shared_ptr<Session> session);
  awaitable<boost::system::error_code> read(Session& session, beast::flat_buffer& buffer,
                                            RequestReader& parser, bool whole);
  template <class Buffers>
  static std::optional<std::size_t> send_now(Session& session, const Buffers& buffers);
  template <class Buffers>
  awaitable<bool> write(Session& session, const Buffers& buffers,
                        std::optional<std::size_t> sent = std::nullopt);
  awaitable<bool> send(Session& session, std::string_view body);
  awaitable<bool> send_stream(Session& session, BodyStream& body);
  awaitable<void> refuse(Session& session, unsigned status, std::string text);
  awaitable<void> drop_rest(Session& session);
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
  asio::co_spawn(impl_->home, impl_->accept_loop(shared_from_this()), asio::detached);
}

void Server::shutdown() {
  if (impl_->stopping.exchange(true)) return;
  auto self = shared_from_this();
  asio::post(impl_->home, [self] {
    boost::system::error_code ignored;
    self->impl_->acceptor.close(ignored);
    self->impl_->room.cancel();
  });
  std::lock_guard lock(impl_->mutex);
  for (auto& [raw, weak] : impl_->sessions) {
    auto session = weak.lock();
    if (!session) continue;
    asio::post(session->socket.get_executor(), [session] { session->close_if_waiting(); });
  }
}

awaitable<void> Server::listener_closed() {
  // Runs after the close that `shutdown` queued on the same single-threaded loop.
  co_await asio::post(impl_->home.get_executor(), asio::use_awaitable);
}

bool Server::stopping() const { return impl_->stopping.load(); }

std::size_t Server::open_connections() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->sessions.size();
}

// Completes once another connection may open: at once while there are fewer
// than the limit; else, once a new connection is waiting, after closing the
// connection that has waited longest for a request (and seeing it end), or
// once any connection has ended.
awaitable<void> Server::Impl::make_room() {
  for (bool asked = false;;) {
    std::shared_ptr<Session> idlest;
    {
      std::lock_guard lock(mutex);
      if (sessions.size() < std::max<std::size_t>(limits.max_connections, 1) || stopping.load())
        co_return;
      Clock::rep since = std::numeric_limits<Clock::rep>::max();
      for (const auto& [raw, weak] : sessions) {
        if (raw->busy.load(std::memory_order_relaxed)) continue;
        const auto waiting = raw->waiting_since.load(std::memory_order_relaxed);
        if (waiting < since) {
          since = waiting;
          idlest = weak.lock();
        }
      }
    }
    if (!asked) {
      // Nobody is turned away until somebody new asks.
      co_await acceptor.async_wait(Acceptor::wait_read, use_tuple);
      asked = true;
      continue;
    }
    if (idlest) asio::post(idlest->socket.get_executor(), [idlest] { idlest->close_if_waiting(); });
    // Looks again now and then: the chosen connection may have begun a
    // request meanwhile.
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
      Timer pause(home.get_executor(), std::chrono::milliseconds(50));
      co_await pause.async_wait(use_tuple);
      continue;
    }
    boost::system::error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    socket.non_blocking(true, ignored);
    auto session = std::make_shared<Session>(std::move(socket));
    session->wait_for_request();
    {
      std::lock_guard lock(mutex);
      sessions.emplace(session.get(), session);
    }
    auto executor = session->socket.get_executor();
    asio::co_spawn(executor, serve(self, std::move(session)), asio::detached);
  }
}

// Reads into `parser` until its header (or, when `whole`, the whole message)
// is complete, as http::async_read_header and http::async_read do, but
// parses bytes already buffered at once instead of posting a completion.
awaitable<boost::system::error_code> Server::Impl::read(Session& session,
                                                        beast::flat_buffer& buffer,
                                                        RequestReader& parser, bool whole) {
  boost::system::error_code error;
  while (!(whole ? parser.is_done() : parser.is_header_done())) {
    if (buffer.size() > 0) {
      const auto used = parser.put(buffer.data(), error);
      buffer.consume(used);
      if (error != bhttp::error::need_more) {
        if (error) break;
        continue;
      }
    }
    const auto size = beast::read_size(buffer, 65536);
    if (size == 0 || buffer.max_size() - buffer.size() < size) {
      error = bhttp::error::buffer_overflow;
      break;
    }
    // Only the first read of a request may leave the socket marked as
    // drained: a peer that sent the rest of its request and its end of
    // stream before the read would otherwise never be heard again, as no
    // new data would arrive to wake the next read.
    auto [read_error, n] =
        parser.got_some()
            ? co_await session.socket.async_read_some(buffer.prepare(size), use_tuple)
            : co_await session.socket.async_read_draining(buffer.prepare(size), use_tuple);
    buffer.commit(n);
    if (read_error == asio::error::eof) {
      if (parser.got_some()) {
        error = {};
        parser.put_eof(error);
      } else {
        error = bhttp::error::end_of_stream;
      }
      break;
    }
    if (read_error) {
      error = read_error;
      break;
    }
  }
  co_return error;
}

// Sends at once what the socket takes: how much, or nullopt when the
// connection failed.
template <class Buffers>
std::optional<std::size_t> Server::Impl::send_now(Session& session, const Buffers& buffers) {
  boost::system::error_code error;
  const std::size_t sent = session.socket.send(buffers, 0, error);
  if (error == asio::error::would_block) return 0;
  if (error) return std::nullopt;
  return sent;
}

// Sends at once what the socket takes (unless the caller did, `sent` bytes)
// and waits only for the rest: an answer that fits the socket's buffer costs
// no round through the loop.
template <class Buffers>
awaitable<bool> Server::Impl::write(Session& session, const Buffers& buffers,
                                    std::optional<std::size_t> sent) {
  if (!sent) sent = send_now(session, buffers);
  if (!sent) co_return false;
  beast::buffers_suffix<Buffers> rest(buffers);
  rest.consume(*sent);
  if (beast::buffer_bytes(rest) == 0) co_return true;
  session.expires_after(limits.write_timeout);
  auto [write_error, n] = co_await asio::async_write(session.socket, rest, use_tuple);
  (void)n;
  co_return !write_error;
}

// The head in `session.head` and the body, in one write.
awaitable<bool> Server::Impl::send(Session& session, std::string_view body) {
  const std::array<asio::const_buffer, 2> buffers{asio::buffer(session.head), asio::buffer(body)};
  co_return co_await write(session, buffers);
}

// The head, then the body piece by piece, so at most one piece is held.
awaitable<bool> Server::Impl::send_stream(Session& session, BodyStream& body) {
  if (!co_await send(session, {})) co_return false;
  std::uint64_t left = body.length;
  std::string piece;
  for (bool more = true; more;) {
    piece.clear();
    more = body.next(piece);
    if (piece.size() > left) co_return false;
    left -= piece.size();
    if (piece.empty()) continue;
    if (!co_await write(session, asio::buffer(piece))) co_return false;
  }
  co_return left == 0;
}

awaitable<void> Server::Impl::refuse(Session& session, unsigned status, std::string text) {
  bhttp::response<bhttp::string_body> response{static_cast<bhttp::status>(status), 11};
  response.set("content-type", "text/plain; charset=utf-8");
  response.body() = std::move(text);
  response.keep_alive(false);
  response.prepare_payload();
  session.head.clear();
  append_beast_head(session.head, response.base());
  co_await send(session, response.body());
}

awaitable<void> Server::Impl::drop_rest(Session& session) {
  // One deadline for the whole drain.
  session.expires_after(limits.linger_timeout);
  char sink[16 * 1024];
  for (;;) {
    auto [error, n] = co_await session.socket.async_read_some(asio::buffer(sink), use_tuple);
    (void)n;
    if (error) break;
  }
}

// `self` keeps the server (and the router's state) alive while the connection runs.
awaitable<void> Server::Impl::serve(std::shared_ptr<Server> self,
                                    std::shared_ptr<Session> session) {
  auto& socket = session->socket;
  // Bounded, so a peer cannot make the server hold an endless chunk line or
  // trailer block: such a request fails to parse instead.
  beast::flat_buffer buffer(std::max(limits.read_buffer_bytes, limits.header_bytes));
  bool refused = false;  // the request may still be arriving
  bool held_large = false;
  try {
    for (bool first = true; !stopping.load(); first = false) {
      // The listener marked the first wait when it accepted the connection.
      if (!first) session->wait_for_request();
      RequestReader parser;
      parser.held_large = &held_large;
      parser.header_limit(static_cast<std::uint32_t>(limits.header_bytes));
      parser.body_limit(limits.body_bytes);
      session->expires_after(limits.header_timeout);
      const auto error = co_await read(*session, buffer, parser, false);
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
      if (parser.unreadable_coding) {
        refused = true;
        co_await refuse(*session, 400, "Bad Request");
        break;
      }
      session->busy.store(true, std::memory_order_relaxed);
      if (parser.expects_continue && !parser.is_done()) {
        static constexpr std::string_view go_on = "HTTP/1.1 100 Continue\r\n\r\n";
        if (!co_await write(*session, asio::buffer(go_on.data(), go_on.size()))) break;
      }
      if (!parser.is_done()) {
        session->expires_after(limits.body_timeout);
        const auto body_error = co_await read(*session, buffer, parser, true);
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
      session->no_deadline();
      const bool head = parser.method == "HEAD";
      const bool keep_alive = parser.wants_keep_alive();
      const unsigned version = parser.version;

      Request request;
      request.method = std::move(parser.method);
      const std::string_view target = parser.target;
      const auto mark = target.find('?');
      request.path = std::string(target.substr(0, mark));
      if (mark != std::string_view::npos) request.query = std::string(target.substr(mark + 1));
      request.body = std::move(parser.body);

      Response routed;
      try {
        routed = co_await router.route(std::move(request));
      } catch (const std::exception&) {
        routed = Response{500, {}, {}, {}, {}, {}};
      }
      const Response& answer = routed.sent();
      unsigned status = answer.status;
      if (status < 100 || status > 999) status = 500;

      // Answers that cannot carry a body go out without one.
      const bool bodiless = status < 200 || status == 204 || status == 304;
      const bool closing = !keep_alive || stopping.load() || status < 200;
      std::optional<std::uint64_t> length;
      if (!bodiless) length = answer.stream ? answer.stream->length : answer.body.size();
      session->head.clear();
      const auto& lines = answer.sharedHeaders ? answer.sharedHeaders->lines() : no_lines;
      const Headers& headers = answer.sent_headers();
      if (lines) {
        append_status_line(session->head, version, status);
        session->head += *lines;
        append_framing(session->head, version, !closing, length);
      } else if (!write_head(session->head, version, status, headers, !closing, length)) {
        write_head_generally(session->head, version, status, headers, !closing, length);
      }
      if (answer.stream && !bodiless && !head) {
        // Prepared answers have no stream: this one is the handler's own.
        if (!co_await send_stream(*session, *routed.stream)) break;
      } else {
        const std::string_view body = bodiless || head ? std::string_view() : answer.body;
        const std::array<asio::const_buffer, 2> buffers{asio::buffer(session->head),
                                                        asio::buffer(body)};
        // Most answers fit the socket's buffer: sent without a coroutine.
        const auto sent = send_now(*session, buffers);
        if (!sent) break;
        if (*sent < beast::buffer_bytes(buffers) && !co_await write(*session, buffers, sent)) break;
      }
      if (held_large) {
        held_large = false;
        give_back_freed_memory_soon();
      }
      if (closing) break;
    }
  } catch (const std::exception&) {
  }
  boost::system::error_code ignored;
  socket.shutdown(tcp::socket::shutdown_send, ignored);
  if (refused) co_await drop_rest(*session);
  socket.close(ignored);
  session->end();
  if (held_large) give_back_freed_memory_soon();
  bool was_full = false;
  {
    std::lock_guard lock(mutex);
    sessions.erase(session.get());
    was_full = sessions.size() + 1 >= limits.max_connections;
  }
  if (was_full) asio::post(home, [self] { self->impl_->room.cancel(); });
}

}  // namespace varqo::http
