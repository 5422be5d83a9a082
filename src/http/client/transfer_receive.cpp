// What a transfer receives (head, body, trailers, outcome), in libcurl's callbacks.
//
// Those run on whichever thread drives the transfer.
#include <limits>

#include "http/client/transfer.hpp"
#include "http/http_text.hpp"

namespace varqo::http_client {
namespace {

using Stage = ClientFailure::Stage;

// Any other 3xx, such as 304, is handed to the caller as an ordinary answer, because a final head
// is simply one with a code of 200 or more.
bool is_redirect(int code) {
  return code == 301 || code == 302 || code == 303 || code == 307 || code == 308;
}

// A Content-Length value; one too long for any integer reads as the largest,
// so that it is refused as too large rather than taken for no length at all.
std::optional<std::uint64_t> decimal(std::string_view text) {
  // No value means no length was announced: the early size check in on_header_line is skipped and
  // write_callback alone enforces the limit.
  if (text.empty()) return std::nullopt;
  constexpr auto largest = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // The test runs before the multiplication, which could wrap. With n at 1844674407370955161, a
    // digit 5 gives exactly the largest value, while a 6 saturates. Once saturated, n stays there
    // for the remaining digits.
    n = n > (largest - digit) / 10 ? largest : n * 10 + digit;
  }
  return n;
}

std::string size_text(std::size_t bytes) {
  constexpr std::size_t kib = 1024;
  constexpr std::size_t mib = 1024 * kib;
  // A unit is used only when it divides evenly, so the message states the exact limit: 2048 reads
  // "2 KiB", 1536 reads "1536 bytes".
  if (bytes % mib == 0) return std::to_string(bytes / mib) + " MiB";
  if (bytes % kib == 0) return std::to_string(bytes / kib) + " KiB";
  return std::to_string(bytes) + " bytes";
}

std::string effective_url(CURL* easy) {
  char* text = nullptr;
  curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &text);
  return text ? text : "";
}

}  // namespace

// A status line opens a head, field lines fill it and an empty line closes it. Once a final head
// is closed, whatever still arrives here is a trailer, so the order of these tests matters.
bool Transfer::on_header_line(std::string_view line) {
  if (!in_head && final_head) {
    // Trailers after a chunked body: not part of the head, but libcurl
    // keeps them, so they count against their own limit.
    trailer_bytes += line.size();
    // Line ends are counted too, since they are stripped only further down. Reaching the limit
    // exactly is still accepted.
    too_many_trailers = trailer_bytes > max_trailer_bytes;
    return !too_many_trailers;
  }
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.starts_with("HTTP/")) {
    // At most three characters after the first space are read, so "HTTP/1.1 204 No Content" gives
    // 204. Without a space the code stays 0 and the head never counts as final.
    code = 0;
    const auto space = line.find(' ');
    if (space != std::string_view::npos) {
      for (std::size_t i = space + 1; i < line.size() && i < space + 4; ++i)
        if (line[i] >= '0' && line[i] <= '9') code = code * 10 + (line[i] - '0');
    }
    in_head = true;
    location.clear();
    final_head = false;
    received_headers.clear();
    received_body.clear();
    return true;
  }
  if (!in_head) return true;
  if (line.empty()) {
    in_head = false;
    // A redirect without a Location cannot be followed and is returned as the answer. Otherwise
    // returning false makes libcurl report an error, which take_outcome disregards because it
    // looks at follow first.
    if (is_redirect(code) && !location.empty()) {
      follow = true;
      return false;
    }
    // After an interim head such as 100 this stays false, so the next status line starts the real
    // answer.
    final_head = code >= 200;
    if (final_head) {
      for (const auto& [name, value] : received_headers) {
        if (name != "content-length") continue;
        const auto length = decimal(value);
        if (length && *length > max_body) {
          too_large = true;
          return false;
        }
        // The check above bounds the length by max_body, so an announced number cannot reserve
        // more than the limit.
        if (length) received_body.reserve(static_cast<std::size_t>(*length));
        break;
      }
    }
    return true;
  }
  // A folded line with no header before it falls through and is treated as a field line of its
  // own.
  if ((line.front() == ' ' || line.front() == '\t') && !received_headers.empty()) {
    // Obsolete line folding continues the previous value.
    received_headers.back().value += ' ';
    received_headers.back().value += http::trim_blanks(line);
    return true;
  }
  const auto colon = line.find(':');
  if (colon == std::string_view::npos) return true;
  HeaderPair pair{http::to_ascii_lower(line.substr(0, colon)),
                  std::string(http::trim_blanks(line.substr(colon + 1)))};
  // The first non-empty Location wins. It may be relative; follow_redirect resolves it against the
  // current URL.
  if (pair.key == "location" && location.empty()) location = pair.value;
  received_headers.push_back(std::move(pair));
  return true;
}

std::size_t Transfer::header_callback(char* data, std::size_t size, std::size_t count, void* self) {
  const bool go_on =
      static_cast<Transfer*>(self)->on_header_line(std::string_view(data, size * count));
  // libcurl takes a count other than the one it passed as an error and ends the transfer.
  return go_on ? size * count : 0;
}

std::size_t Transfer::write_callback(char* data, std::size_t size, std::size_t count, void* self) {
  auto& t = *static_cast<Transfer*>(self);
  const std::size_t n = size * count;
  // The body never grows past max_body, so the subtraction cannot wrap, whereas adding n to the
  // size could. With a limit of 10 and 8 bytes held, 2 more fit and 3 are refused whole.
  if (n > t.max_body - t.received_body.size()) {
    t.too_large = true;
    return 0;
  }
  t.received_body.append(data, n);
  return n;
}

ClientOutcome Transfer::outcome(CURLcode result) {
  // The flags come before libcurl's result: a callback that stops the transfer shows up there only
  // as a write error, which would hide the cause.
  if (too_large)
    return ClientFailure{Stage::body, "response body larger than " + size_text(max_body)};
  if (too_many_trailers)
    return ClientFailure{Stage::body,
                         "response trailers larger than " + size_text(max_trailer_bytes)};
  if (result == CURLE_OK) {
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    // Headers and body are moved out, so an outcome can be taken only once per transfer.
    return ClientResponse{static_cast<std::uint16_t>(status), std::move(received_headers),
                          std::move(received_body)};
  }
  const std::string for_url = " for url (" + effective_url(easy) + ")";
  switch (result) {
    case CURLE_UNSUPPORTED_PROTOCOL:  // also an HTTP/0.9 answer, so not a builder error
      if (redirects > 0) return ClientFailure{Stage::send, "error following redirect" + for_url};
      break;
    case CURLE_URL_MALFORMAT:
      if (redirects > 0) return ClientFailure{Stage::send, "error following redirect" + for_url};
      return ClientFailure{Stage::send, "builder error"};
    default:
      break;
  }
  // A complete final head means the failure, a timeout included, came while the body was under
  // way; before that it belongs to the send stage.
  if (final_head) return ClientFailure{Stage::body, "request or response body error"};
  return ClientFailure{Stage::send, "error sending request" + for_url};
}

}  // namespace varqo::http_client
