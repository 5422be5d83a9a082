/*
 * Performs the HTTP request described by a RequestInput and turns the outcome into a
 * ResponseOutput or a CommandError. URL, method, headers, body and authorization are first brought
 * into the client's form, then http_client::perform sends them, and the received headers and body
 * are filtered or decoded for the page. The helpers depend on nothing but their arguments and the
 * constant reason table. The reported duration covers preparation, transfer and decoding.
 */
#include "request/make_request.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "http/client/client.hpp"
#include "http/http_text.hpp"
#include "lib/json_read.hpp"
#include "lib/json_write.hpp"
#include "lib/utf8.hpp"

namespace varqo::request {
namespace {

struct Reason {
  std::uint16_t status;
  std::string_view text;
};

// The standard reason phrases, in order of status.
constexpr std::array<Reason, 62> reasons{{
    {100, "Continue"},
    {101, "Switching Protocols"},
    {102, "Processing"},
    {103, "Early Hints"},
    {200, "OK"},
    {201, "Created"},
    {202, "Accepted"},
    {203, "Non Authoritative Information"},
    {204, "No Content"},
    {205, "Reset Content"},
    {206, "Partial Content"},
    {207, "Multi-Status"},
    {208, "Already Reported"},
    {226, "IM Used"},
    {300, "Multiple Choices"},
    {301, "Moved Permanently"},
    {302, "Found"},
    {303, "See Other"},
    {304, "Not Modified"},
    {305, "Use Proxy"},
    {307, "Temporary Redirect"},
    {308, "Permanent Redirect"},
    {400, "Bad Request"},
    {401, "Unauthorized"},
    {402, "Payment Required"},
    {403, "Forbidden"},
    {404, "Not Found"},
    {405, "Method Not Allowed"},
    {406, "Not Acceptable"},
    {407, "Proxy Authentication Required"},
    {408, "Request Timeout"},
    {409, "Conflict"},
    {410, "Gone"},
    {411, "Length Required"},
    {412, "Precondition Failed"},
    {413, "Payload Too Large"},
    {414, "URI Too Long"},
    {415, "Unsupported Media Type"},
    {416, "Range Not Satisfiable"},
    {417, "Expectation Failed"},
    {418, "I'm a teapot"},
    {421, "Misdirected Request"},
    {422, "Unprocessable Entity"},
    {423, "Locked"},
    {424, "Failed Dependency"},
    {425, "Too Early"},
    {426, "Upgrade Required"},
    {428, "Precondition Required"},
    {429, "Too Many Requests"},
    {431, "Request Header Fields Too Large"},
    {451, "Unavailable For Legal Reasons"},
    {500, "Internal Server Error"},
    {501, "Not Implemented"},
    {502, "Bad Gateway"},
    {503, "Service Unavailable"},
    {504, "Gateway Timeout"},
    {505, "HTTP Version Not Supported"},
    {506, "Variant Also Negotiates"},
    {507, "Insufficient Storage"},
    {508, "Loop Detected"},
    {510, "Not Extended"},
    {511, "Network Authentication Required"},
}};
// reason_phrase uses a binary search, which needs ascending statuses; an entry put in the wrong
// place stops the build instead of making lookups miss.
static_assert(std::is_sorted(reasons.begin(), reasons.end(),
                             [](const Reason& a, const Reason& b) { return a.status < b.status; }));

std::string base64(std::string_view bytes) {
  static constexpr char alphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Each started group of three bytes gives four characters, so this is the exact size: 4 bytes
  // give (4 + 2) / 3 * 4 = 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // The step through uint8_t matters where char is signed: a byte from 0x80 up would otherwise
    // spread its sign bits over the whole word.
    const auto n = (std::uint32_t(std::uint8_t(bytes[i])) << 16) |
                   (std::uint32_t(std::uint8_t(bytes[i + 1])) << 8) | std::uint8_t(bytes[i + 2]);
    out += alphabet[n >> 18];
    out += alphabet[(n >> 12) & 63];
    out += alphabet[(n >> 6) & 63];
    out += alphabet[n & 63];
  }
  if (const std::size_t rest = bytes.size() - i) {
    // One or two bytes remain, and the missing ones count as zero bits. For "a:" `n` is 0x613A00,
    // the indexes are 24, 19 and 40, and the text is "YTo=".
    std::uint32_t n = std::uint32_t(std::uint8_t(bytes[i])) << 16;
    if (rest == 2) n |= std::uint32_t(std::uint8_t(bytes[i + 1])) << 8;
    out += alphabet[n >> 18];
    out += alphabet[(n >> 12) & 63];
    out += rest == 2 ? alphabet[(n >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// The body written anew (sorted keys, the writer's number form), or nothing
// when it is not JSON. Nesting past the readers' depth is not treated as
// JSON, so a hostile body cannot exhaust the stack of the recursive writer.
std::optional<std::string> rewrite_json(const std::string& body) {
  if (!json::nesting_within(body)) return std::nullopt;
  // With exceptions off, a syntax error comes back as a discarded value instead of a throw, and
  // the caller then sends the body as it was given.
  json::Value parsed = json::Value::parse(body, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded()) return std::nullopt;
  return json::to_text(parsed);
}

bool has_content_type(const std::vector<HeaderPair>& headers) {
  return std::any_of(headers.begin(), headers.end(), [](const HeaderPair& h) {
    return http::equals_ignore_ascii_case(h.key, "content-type");
  });
}

// Response headers grouped by name in order of first appearance; values that
// are not visible ASCII (tabs allowed) are left out.
std::vector<HeaderPair> response_headers(std::vector<HeaderPair> received) {
  std::vector<HeaderPair> out;
  out.reserve(received.size());
  // Marks the headers already dealt with, so that a repeated name does not start a second group:
  // names a, b, a come out as a, a, b.
  std::vector<bool> taken(received.size(), false);
  const auto printable = [](const std::string& value) {
    // An empty value passes, since all_of holds when there are no characters.
    return std::all_of(value.begin(), value.end(), [](char ch) {
      const auto c = static_cast<unsigned char>(ch);
      return c == '\t' || (c >= 32 && c <= 126);
    });
  };
  for (std::size_t i = 0; i < received.size(); ++i) {
    if (taken[i]) continue;
    for (std::size_t j = i; j < received.size(); ++j) {
      // Names are compared exactly here, so two spellings that differ in case form separate
      // groups.
      if (taken[j] || received[j].key != received[i].key) continue;
      taken[j] = true;
      if (printable(received[j].value)) out.push_back(received[j]);
    }
  }
  return out;
}

// The fraction is cut off, not rounded: 1.9996 s gives 1000 + 999 = 1999. `elapsed` must not be
// negative, because the counts are cast to unsigned.
std::uint64_t whole_milliseconds(std::chrono::steady_clock::duration elapsed) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed);
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed - seconds);
  return static_cast<std::uint64_t>(seconds.count()) * 1000 +
         static_cast<std::uint64_t>(nanos.count()) / 1'000'000;
}

}  // namespace

boost::asio::awaitable<Result<ResponseOutput>> make_request(RequestInput input) {
  co_return co_await make_request(std::move(input), request_time_limit);
}

// `input` is taken by value so that the coroutine frame owns it across suspensions. Its headers
// and body may be moved out along the way, but `method` stays whole for the error texts.
boost::asio::awaitable<Result<ResponseOutput>> make_request(RequestInput input,
                                                            std::chrono::milliseconds limit) {
  const auto start = std::chrono::steady_clock::now();

  http_client::ClientRequest request;
  request.limit = limit;
  request.url = request_url(input.url);
  // "update" in any letter case is sent as PUT; other methods keep their spelling, so "get" stays
  // in lower case.
  request.method =
      input.method.size() == 6 && http::equals_ignore_ascii_case(input.method, "update")
          ? std::string("PUT")
          : input.method;
  // Checked before any network work, and the error carries the method as it was entered.
  if (!http::is_token(request.method))
    co_return CommandError{ErrorKind::invalid_method, input.method};

  // Rows without a name are dropped and the rest keep their order.
  for (auto& header : input.headers)
    if (!header.key.empty()) request.headers.push_back(std::move(header));

  // A missing or empty body adds neither a body nor a content type.
  if (input.body && !input.body->empty()) {
    // Any type other than "text" and "form", a missing one included, is tried as JSON.
    const std::string type = input.bodyType.value_or("");
    if (type == "text") {
      request.headers.push_back({"content-type", "text/plain"});
      request.body = std::move(input.body);
    } else if (type == "form") {
      request.headers.push_back({"content-type", "application/x-www-form-urlencoded"});
      request.body = std::move(input.body);
    } else if (auto rewritten = rewrite_json(*input.body)) {
      if (!has_content_type(request.headers))
        request.headers.push_back({"content-type", "application/json"});
      request.body = std::move(rewritten);
    } else {
      request.headers.push_back({"content-type", "application/json"});
      // rewrite_json only read the body, so the text is still whole here and goes out unchanged.
      request.body = std::move(input.body);
    }
  }

  if (input.authValue && input.authType == "Basic") {
    const std::string& value = *input.authValue;
    // Basic credentials join user and password with a colon, so a value without one counts as a
    // user name with an empty password: "a" becomes "a:".
    const std::string credentials = value.find(':') == std::string::npos ? value + ":" : value;
    request.headers.push_back({"authorization", "Basic " + base64(credentials)});
  } else if (input.authValue && input.authType == "Bearer") {
    request.headers.push_back({"authorization", "Bearer " + *input.authValue});
  }

  // Copied now because the next statement moves `request` away, while the send error still has to
  // name the URL.
  const std::string url_for_errors = request.url;
  auto outcome = co_await http_client::perform(std::move(request));

  if (auto* failure = std::get_if<http_client::ClientFailure>(&outcome)) {
    // The stage picks the wording; of the three, only a send failure names the method and the URL.
    switch (failure->stage) {
      case http_client::ClientFailure::Stage::build:
        co_return CommandError{ErrorKind::network, "Failed to create client: " + failure->text};
      case http_client::ClientFailure::Stage::send:
        co_return CommandError{ErrorKind::network, "Request failed (" + input.method + " " +
                                                       url_for_errors + "): " + failure->text};
      case http_client::ClientFailure::Stage::body:
        co_return CommandError{ErrorKind::network,
                               "Failed to read response body: " + failure->text};
    }
  }
  auto& response = std::get<http_client::ClientResponse>(outcome);
  ResponseOutput output;
  output.status = response.status;
  // Looked up by status, so the text does not depend on the wording the server sent.
  output.statusText = std::string(reason_phrase(response.status));
  output.headers = response_headers(std::move(response.headers));
  // Most bodies are valid UTF-8 and move over as they are; the others are
  // decoded into a copy and the raw bytes are let go at once.
  if (is_valid_utf8(response.body)) {
    output.body = std::move(response.body);
  } else {
    output.body = json::utf8_lossy(response.body);
    // Swapping with a temporary releases the buffer here, whereas clear() would keep its capacity.
    std::string().swap(response.body);
  }
  output.durationMs = whole_milliseconds(std::chrono::steady_clock::now() - start);
  co_return output;
}

std::string request_url(std::string_view url) {
  if (url.starts_with("http://") || url.starts_with("https://")) return std::string(url);
  return "http://" + std::string(url);
}

// The view points at string literals, so it stays valid for the whole run.
std::string_view reason_phrase(std::uint16_t status) {
  const auto found = std::lower_bound(
      reasons.begin(), reasons.end(), status,
      [](const Reason& reason, std::uint16_t wanted) { return reason.status < wanted; });
  // The search stops at the first status not below the wanted one, which may be a neighbour: 306
  // lands on 307 and gives "Unknown". A status above 511 lands on the end, which must be tested
  // before the entry is read.
  return found != reasons.end() && found->status == status ? found->text : "Unknown";
}

}  // namespace varqo::request
