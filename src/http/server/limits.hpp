#pragma once

// Every wait and size a server holds its connections to.

#include <chrono>
#include <cstddef>

namespace varqo::http {

struct Limits {
  std::size_t header_bytes = 16 * 1024;
  std::size_t body_bytes = 2 * 1024 * 1024;
  // Bytes held from the socket at once (never less than `header_bytes`):
  // what a chunk line with its extensions or the trailer block must fit in.
  std::size_t read_buffer_bytes = 64 * 1024;
  // From the start of a request (or the end of the previous answer on a
  // kept-alive connection) until its header is complete.
  std::chrono::milliseconds header_timeout{30'000};
  // From the end of the header until the body is complete.
  std::chrono::milliseconds body_timeout{60'000};
  // From the first byte of an answer (or of a "100 Continue") until its
  // last is taken, however steadily the peer reads: a client that takes a
  // large answer a trickle at a time holds its connection no longer.
  std::chrono::milliseconds answer_timeout{60'000};
  // After a refusal, how long the rest of the request is read and dropped
  // before the connection closes. Closing on unread bytes would reset the
  // connection, and a client still sending would lose the answer.
  std::chrono::milliseconds linger_timeout{2'000};
  // Connections open at once. A server that has this many closes, for a new
  // one, the connection that has gone longest without progress: one waiting
  // for its next request at once, one whose body is still arriving or whose
  // answer is still being taken once it has been so for `slow_peer_grace`.
  // A connection whose request is with its handler (a mock's delay) is the
  // server's own doing and is never closed; when every connection is in one
  // of these states, new connections wait in the system's queue.
  std::size_t max_connections = 128;
  std::chrono::milliseconds slow_peer_grace{500};
};

}  // namespace varqo::http
