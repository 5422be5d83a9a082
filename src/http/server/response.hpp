#pragma once

// A handler's answer: its status, headers and body, a body produced while it
// is sent, and the forms made once and shared by many answers.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "http/server/head_lines.hpp"

namespace varqo::http {

// A body too large to hold whole: exactly `length` bytes, produced while
// they are sent. `next` appends the next piece to `out` and answers false
// once nothing is left. A body that comes out shorter or longer than
// `length` ends the connection instead of corrupting the next answer.
struct BodyStream {
  std::uint64_t length = 0;
  std::function<bool(std::string& out)> next;
};

class PreparedResponse;
class PreparedHeaders;

struct Response {
  std::uint16_t status = 200;
  // The server owns the message framing: Content-Length and
  // Transfer-Encoding given here are not sent.
  Headers headers;
  std::string body;
  std::optional<BodyStream> stream;  // when set, sent instead of `body`
  // An answer made before and shared: when set, sent instead of all of the
  // above.
  std::shared_ptr<const PreparedResponse> prepared;
  // Headers made before and shared by answers whose body varies: when set,
  // sent instead of `headers`.
  std::shared_ptr<const PreparedHeaders> shared_headers;

  // Replaces the value of a header of the same name (ASCII case ignored),
  // keeping its first position; otherwise appends.
  void set_header(std::string_view name, std::string value);
  // Looks in the shared headers when there are some.
  const std::string* header(std::string_view name) const;
  const Headers& sent_headers() const;
  // What is sent: the prepared answer when there is one, else this.
  const Response& sent() const;
};

// Headers made once and sent with many answers, their lines written out
// once as well.
class PreparedHeaders {
 public:
  explicit PreparedHeaders(Headers headers);

  const Headers& headers() const { return headers_; }
  // The header lines of the quick head writer, when it takes these headers.
  const std::optional<std::string>& lines() const { return lines_; }

 private:
  Headers headers_;
  std::optional<std::string> lines_;
};

// An answer (without a streamed body) made once and sent to many requests;
// its headers are prepared headers, so their lines are written out once too.
class PreparedResponse {
 public:
  explicit PreparedResponse(Response response);

  const Response& response() const { return response_; }

 private:
  Response response_;
};

}  // namespace varqo::http
