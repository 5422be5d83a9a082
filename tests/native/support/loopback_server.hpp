/*
 * Accepts connections on one thread and serves each on a worker thread of its own: parse the
 * request, store it, ask the handler, write the reply, close. The handler runs on the worker, so
 * calls for concurrent connections can overlap. One mutex guards the stop flag, the open
 * descriptors and the stored requests, which tests read through requests(). Destruction joins the
 * acceptor first, then the workers.
 */
#pragma once

// A small HTTP/1.1 server on 127.0.0.1 for client tests. Each connection gets
// one request, recorded as it arrived on the wire, and the handler's bytes as
// the answer; then the connection closes (or stays open, for stalls, until
// the server stops).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace varqo::testing {

struct ReceivedRequest {
  std::string method;
  std::string target;
  std::vector<std::pair<std::string, std::string>> headers;  // names as sent
  std::string body;

  // Values of `name` (any case) in order of arrival.
  std::vector<std::string> values(std::string_view name) const {
    std::vector<std::string> out;
    for (const auto& [key, value] : headers)
      if (lowered(key) == lowered(name)) out.push_back(value);
    return out;
  }
  // Header names in order of arrival, lower-cased.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& header : headers) out.push_back(lowered(header.first));
    return out;
  }

  static std::string lowered(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
  }
};

struct ServerReply {
  std::string bytes;  // written as they are
  // Keep the connection open after writing, until the server stops.
  bool stall = false;
  // Written after `bytes`, piece by piece, until it answers an empty piece
  // or the peer goes away: answers without an end.
  std::function<std::string()> more = {};
};

// A complete answer with a Content-Length; `head` lines go out as given.
inline ServerReply respond(int status, std::string reason, std::vector<std::string> head,
                           std::string body) {
  std::string bytes = "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n";
  for (const auto& line : head) bytes += line + "\r\n";
  bytes += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
  bytes += body;
  return {std::move(bytes), false};
}

class LoopbackServer {
 public:
  using Handler = std::function<ServerReply(const ReceivedRequest&)>;

  explicit LoopbackServer(Handler handler) : handler_(std::move(handler)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (listener_ < 0) throw std::runtime_error("socket");
    // The port stays zero, so the system picks a free one, which getsockname then reads back.
    // Listening starts before the constructor returns, so a client can connect at once, even
    // before the acceptor thread runs.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener_, 128) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      throw std::runtime_error("bind");
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { accept_loop(); });
  }

  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // Shutting down the open sockets makes workers blocked in recv or send return, and the notify
  // releases stalled ones. The lock is dropped before joining because each worker needs the mutex
  // to finish.
  ~LoopbackServer() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
      for (int fd : open_) ::shutdown(fd, SHUT_RDWR);
    }
    stopped_.notify_all();
    ::shutdown(listener_, SHUT_RDWR);  // wakes accept()
    acceptor_.join();
    ::close(listener_);
    // With the acceptor joined, nothing adds to workers_ any more, so it is walked without the
    // lock.
    for (auto& worker : workers_) worker.join();
  }

  std::uint16_t port() const { return port_; }
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
  std::string url(std::string_view path = "/") const {
    return "http://" + address() + std::string(path);
  }

  std::vector<ReceivedRequest> requests() const {
    std::lock_guard lock(mutex_);
    return received_;
  }
  std::size_t connections() const { return connections_; }

 private:
  void accept_loop() {
    for (;;) {
      const int fd = ::accept(listener_, nullptr, nullptr);
      if (fd < 0) return;
      std::lock_guard lock(mutex_);
      // A connection accepted just as the destructor took the lock missed its shutdown pass; a
      // worker started for it could block in recv and hang the join.
      if (stopping_) {
        ::close(fd);
        return;
      }
      ++connections_;
      // The descriptor is listed before its worker starts, since serve expects to find it there
      // when it erases it.
      open_.push_back(fd);
      workers_.emplace_back([this, fd] { serve(fd); });
    }
  }

  void serve(int fd) {
    ReceivedRequest request;
    if (read_request(fd, request)) {
      {
        // Recorded before the handler runs, so a client that has its answer will find the request
        // in requests(). The lock is released first, which lets the handler call requests()
        // itself.
        std::lock_guard lock(mutex_);
        received_.push_back(request);
      }
      const ServerReply reply = handler_(request);
      bool open = write_all(fd, reply.bytes);
      while (open && reply.more) {
        const std::string piece = reply.more();
        if (piece.empty()) break;
        open = write_all(fd, piece);
      }
      if (reply.stall) {
        std::unique_lock lock(mutex_);
        stopped_.wait(lock, [this] { return stopping_; });
      }
    }
    // Erasing and closing under one lock keeps the destructor from shutting down a descriptor
    // number the system has already reused.
    std::lock_guard lock(mutex_);
    open_.erase(std::find(open_.begin(), open_.end(), fd));
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
  }

  static bool read_request(int fd, ReceivedRequest& out) {
    std::string data;
    char buffer[65536];
    std::size_t end = std::string::npos;
    while ((end = data.find("\r\n\r\n")) == std::string::npos) {
      const auto n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) return false;
      data.append(buffer, static_cast<std::size_t>(n));
      if (data[0] == '\x16') {  // a TLS handshake: answered in plain HTTP at once
        out.method = "<tls>";
        return true;
      }
    }
    const std::string head = data.substr(0, end);
    std::string body = data.substr(end + 4);
    std::size_t line_end = head.find("\r\n");
    const std::string request_line = head.substr(0, line_end);
    const auto first_space = request_line.find(' ');
    const auto second_space = request_line.find(' ', first_space + 1);
    out.method = request_line.substr(0, first_space);
    // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so the target is the 2 characters from
    // position 4: "/a".
    out.target = request_line.substr(first_space + 1, second_space - first_space - 1);
    std::size_t content_length = 0;
    while (line_end != std::string::npos) {
      const std::size_t start = line_end + 2;
      // The last header line has no line break left in head, so npos here means take the rest and
      // end the loop.
      line_end = head.find("\r\n", start);
      const std::string line =
          head.substr(start, line_end == std::string::npos ? std::string::npos : line_end - start);
      const auto colon = line.find(':');
      if (colon == std::string::npos) continue;
      std::string value = line.substr(colon + 1);
      while (!value.empty() && value.front() == ' ') value.erase(0, 1);
      out.headers.emplace_back(line.substr(0, colon), value);
      if (ReceivedRequest::lowered(line.substr(0, colon)) == "content-length")
        content_length = std::stoul(value);
    }
    // Body bytes that came with the head count: with Content-Length 10 and 4 already read, the
    // loop waits for 6 more. A peer that closes early makes this return false, and the request is
    // neither recorded nor answered.
    while (body.size() < content_length) {
      const auto n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) return false;
      body.append(buffer, static_cast<std::size_t>(n));
    }
    out.body = std::move(body);
    return true;
  }

  static bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
      // send may take only part, so the loop goes on with the rest; MSG_NOSIGNAL turns a vanished
      // peer into an error return instead of a SIGPIPE, which by default ends the process.
      const auto n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }

  Handler handler_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::thread acceptor_;
  mutable std::mutex mutex_;
  std::condition_variable stopped_;
  bool stopping_ = false;
  std::vector<int> open_;
  std::vector<std::thread> workers_;
  std::vector<ReceivedRequest> received_;
  std::atomic<std::size_t> connections_{0};
};

}  // namespace varqo::testing
