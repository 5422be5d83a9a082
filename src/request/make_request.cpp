#include "request/make_request.hpp"

#include <algorithm>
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

std::string base64(std::string_view bytes) {
  static constexpr char alphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const auto n = (std::uint32_t(std::uint8_t(bytes[i])) << 16) |
                   (std::uint32_t(std::uint8_t(bytes[i + 1])) << 8) | std::uint8_t(bytes[i + 2]);
    out += alphabet[n >> 18];
    out += alphabet[(n >> 12) & 63];
    out += alphabet[(n >> 6) & 63];
    out += alphabet[n & 63];
  }
  if (const std::size_t rest = bytes.size() - i) {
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
  std::vector<bool> taken(received.size(), false);
  const auto printable = [](const std::string& value) {
    return std::all_of(value.begin(), value.end(), [](char ch) {
      const auto c = static_cast<unsigned char>(ch);
      return c == '\t' || (c >= 32 && c <= 126);
    });
  };
  for (std::size_t i = 0; i < received.size(); ++i) {
    if (taken[i]) continue;
    for (std::size_t j = i; j < received.size(); ++j) {
      if (taken[j] || received[j].key != received[i].key) continue;
      taken[j] = true;
      if (printable(received[j].value)) out.push_back(received[j]);
    }
  }
  return out;
}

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

boost::asio::awaitable<Result<ResponseOutput>> make_request(RequestInput input,
                                                            std::chrono::milliseconds limit) {
  const auto start = std::chrono::steady_clock::now();

  http_client::ClientRequest request;
  request.limit = limit;
  request.url = request_url(input.url);
  request.method =
      input.method.size() == 6 && http::equals_ignore_ascii_case(input.method, "update")
          ? std::string("PUT")
          : input.method;
  if (!http::is_token(request.method))
    co_return CommandError{ErrorKind::invalid_method, input.method};

  for (auto& header : input.headers)
    if (!header.key.empty()) request.headers.push_back(std::move(header));

  if (input.body && !input.body->empty()) {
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
      request.body = std::move(input.body);
    }
  }

  if (input.authValue && input.authType == "Basic") {
    const std::string& value = *input.authValue;
    const std::string credentials = value.find(':') == std::string::npos ? value + ":" : value;
    request.headers.push_back({"authorization", "Basic " + base64(credentials)});
  } else if (input.authValue && input.authType == "Bearer") {
    request.headers.push_back({"authorization", "Bearer " + *input.authValue});
  }

  const std::string url_for_errors = request.url;
  auto outcome = co_await http_client::perform(std::move(request));

  if (auto* failure = std::get_if<http_client::ClientFailure>(&outcome)) {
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
  output.statusText = std::string(reason_phrase(response.status));
  output.headers = response_headers(std::move(response.headers));
  // Most bodies are valid UTF-8 and move over as they are; the others are
  // decoded into a copy and the raw bytes are let go at once.
  if (is_valid_utf8(response.body)) {
    output.body = std::move(response.body);
  } else {
    output.body = json::utf8_lossy(response.body);
    std::string().swap(response.body);
  }
  output.durationMs = whole_milliseconds(std::chrono::steady_clock::now() - start);
  co_return output;
}

std::string request_url(std::string_view url) {
  if (url.starts_with("http://") || url.starts_with("https://")) return std::string(url);
  return "http://" + std::string(url);
}

std::string_view reason_phrase(std::uint16_t status) {
  switch (status) {
    case 100:
      return "Continue";
    case 101:
      return "Switching Protocols";
    case 102:
      return "Processing";
    case 103:
      return "Early Hints";
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 202:
      return "Accepted";
    case 203:
      return "Non Authoritative Information";
    case 204:
      return "No Content";
    case 205:
      return "Reset Content";
    case 206:
      return "Partial Content";
    case 207:
      return "Multi-Status";
    case 208:
      return "Already Reported";
    case 226:
      return "IM Used";
    case 300:
      return "Multiple Choices";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 303:
      return "See Other";
    case 304:
      return "Not Modified";
    case 305:
      return "Use Proxy";
    case 307:
      return "Temporary Redirect";
    case 308:
      return "Permanent Redirect";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 402:
      return "Payment Required";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 406:
      return "Not Acceptable";
    case 407:
      return "Proxy Authentication Required";
    case 408:
      return "Request Timeout";
    case 409:
      return "Conflict";
    case 410:
      return "Gone";
    case 411:
      return "Length Required";
    case 412:
      return "Precondition Failed";
    case 413:
      return "Payload Too Large";
    case 414:
      return "URI Too Long";
    case 415:
      return "Unsupported Media Type";
    case 416:
      return "Range Not Satisfiable";
    case 417:
      return "Expectation Failed";
    case 418:
      return "I'm a teapot";
    case 421:
      return "Misdirected Request";
    case 422:
      return "Unprocessable Entity";
    case 423:
      return "Locked";
    case 424:
      return "Failed Dependency";
    case 425:
      return "Too Early";
    case 426:
      return "Upgrade Required";
    case 428:
      return "Precondition Required";
    case 429:
      return "Too Many Requests";
    case 431:
      return "Request Header Fields Too Large";
    case 451:
      return "Unavailable For Legal Reasons";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    case 504:
      return "Gateway Timeout";
    case 505:
      return "HTTP Version Not Supported";
    case 506:
      return "Variant Also Negotiates";
    case 507:
      return "Insufficient Storage";
    case 508:
      return "Loop Detected";
    case 510:
      return "Not Extended";
    case 511:
      return "Network Authentication Required";
    default:
      return "Unknown";
  }
}

}  // namespace varqo::request
