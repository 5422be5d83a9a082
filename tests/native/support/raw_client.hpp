#pragma once

// A blocking loopback client that sends raw bytes and reads until the server
// closes or a wait passes without data: for peers that do not speak HTTP
// the way a well-behaved client would.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace varqo::testing {

class RawClient {
 public:
  explicit RawClient(std::uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~RawClient() { ::close(fd_); }

  bool connected() const { return connected_; }
  // False when the peer reset the connection before taking every byte.
  bool send(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }

  // Tells the peer that nothing more will come.
  void finish_sending() { ::shutdown(fd_, SHUT_WR); }

  // At most `most` bytes: what has arrived, or the first to arrive within
  // `wait`; closed = true once the peer has closed.
  std::string read_some(std::size_t most, std::chrono::milliseconds wait, bool* closed = nullptr) {
    set_wait(wait);
    std::string out(most, '\0');
    const ssize_t n = ::recv(fd_, out.data(), most, 0);
    if (closed) *closed = n == 0 || (n < 0 && errno == ECONNRESET);
    out.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return out;
  }

  // Everything received until the peer closes (closed = true) or nothing
  // arrives for `wait`.
  std::string read(std::chrono::milliseconds wait, bool* closed = nullptr) {
    set_wait(wait);
    std::string out;
    char buffer[65536];
    for (;;) {
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      if (n > 0) {
        out.append(buffer, static_cast<std::size_t>(n));
        continue;
      }
      if (closed) *closed = n == 0 || (n < 0 && errno == ECONNRESET);
      return out;
    }
  }

 private:
  void set_wait(std::chrono::milliseconds wait) {
    timeval tv{static_cast<time_t>(wait.count() / 1000),
               static_cast<suseconds_t>((wait.count() % 1000) * 1000)};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  }

  int fd_ = -1;
  bool connected_ = false;
};

}  // namespace varqo::testing
