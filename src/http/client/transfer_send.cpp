// What a transfer sends (options, URL, headers, body, redirects), on the thread driving it.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "http/client/transfer.hpp"
#include "http/client/url.hpp"
#include "http/http_text.hpp"

namespace varqo::http_client {
namespace {

using Stage = ClientFailure::Stage;

bool has_header(const std::vector<HeaderPair>& headers, std::string_view name) {
  return std::any_of(headers.begin(), headers.end(), [&](const HeaderPair& h) {
    return http::equals_ignore_ascii_case(h.key, name);
  });
}

}  // namespace

std::optional<ClientFailure> Transfer::set_up(ClientRequest& request) {
  if (!open_handles()) return ClientFailure{Stage::build, "builder error"};

  // libcurl reads the URL as a C string: a NUL would cut it short and send
  // another address than the one given.
  if (request.url.find('\0') != std::string::npos)
    return ClientFailure{Stage::send, "builder error"};
  // Parse the URL ourselves so a malformed one is a builder error with a
  // clear cause, and so failures can name the URL in its parsed form.
  auto parsed = normalised_url(request.url);
  if (!parsed) return ClientFailure{Stage::send, "builder error"};
  url = std::move(*parsed);

  // libcurl would pass CR, LF or NUL straight onto the wire; refuse them
  // (and anything else that is not HTTP) before a byte is sent.
  for (const auto& header : request.headers)
    if (!http::is_token(header.key) || !http::is_header_value(header.value))
      return ClientFailure{Stage::send, "builder error"};

  method = std::move(request.method);
  sent_headers = std::move(request.headers);
  has_body = request.body.has_value();
  if (has_body) sent_body = std::move(*request.body);
  max_body = request.max_body;
  deadline = std::chrono::steady_clock::now() + request.limit;

  CURL* e = easy;
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  // Redirects are followed by the transfer itself, to choose each next
  // request's method, body and headers.
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(e, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  // Nothing carries over between calls.
  curl_easy_setopt(e, CURLOPT_FRESH_CONNECT, 1L);
  curl_easy_setopt(e, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(e, CURLOPT_DNS_CACHE_TIMEOUT, 0L);
  curl_easy_setopt(e, CURLOPT_SSL_SESSIONID_CACHE, 0L);
  // Bodies arrive as sent: no encoding is asked for, none is undone.
  curl_easy_setopt(e, CURLOPT_HTTP_CONTENT_DECODING, 0L);
  curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Transfer::header_callback);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::write_callback);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, this);
  if (!configure_request()) return ClientFailure{Stage::build, "builder error"};
  return std::nullopt;
}

std::size_t Transfer::sent_body_length() const {
  if (method == "HEAD") return 0;
  return has_body || method == "POST" ? sent_body.size() : 0;
}

bool Transfer::configure_request() {
  CURL* e = easy;
  bool ok = curl_easy_setopt(e, CURLOPT_URL, url.c_str()) == CURLE_OK;
  // libcurl reads every proxy variable itself except upper-case HTTP_PROXY,
  // which it skips as a guard for CGI programs; this is none, so pass it on.
  // NO_PROXY still applies to a proxy set this way.
  const char* proxy = nullptr;
  if (url.starts_with("http://") && !std::getenv("http_proxy")) {
    if (const char* upper = std::getenv("HTTP_PROXY"); upper && *upper) proxy = upper;
  }
  curl_easy_setopt(e, CURLOPT_PROXY, proxy);
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS,
                   static_cast<long>(std::max<std::int64_t>(1, left.count())));

  curl_slist* list = nullptr;
  auto append = [&](const std::string& line) {
    curl_slist* next = curl_slist_append(list, line.c_str());
    if (next) list = next;
    ok = ok && next;
  };
  // The client frames the body: a Content-Length is sent only when it is
  // the real length, and never a Transfer-Encoding, so no peer can read
  // the body differently from the way it is sent.
  const std::string real_length = std::to_string(sent_body_length());
  bool length_given = false;
  for (const auto& header : sent_headers) {
    const std::string name = http::to_ascii_lower(header.key);
    const std::string_view value = http::trim_blanks(header.value);
    if (name == "transfer-encoding") continue;
    if (name == "content-length") {
      if (length_given || value != real_length) continue;
      length_given = true;
    }
    // "name;" is libcurl's way to send a header with an empty value;
    // "name:" alone would remove the header instead.
    append(value.empty() ? name + ";" : name + ": " + header.value);
  }
  // Defaults that libcurl would otherwise add itself.
  if (!has_header(sent_headers, "accept")) append("accept: */*");
  if (!has_header(sent_headers, "content-type")) append("Content-Type:");
  if (!has_header(sent_headers, "expect")) append("Expect:");
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, list);
  if (header_list) curl_slist_free_all(header_list);
  header_list = list;

  curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);  // forgets the previous request's method and body
  curl_easy_setopt(e, CURLOPT_NOBODY, 0L);
  curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, nullptr);
  if (method == "HEAD") {
    curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  } else if (has_body || method == "POST") {
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(sent_body.size()));
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, sent_body.data());
    if (method != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
  } else if (method != "GET") {
    curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
  }
  return ok;
}

std::optional<ClientFailure> Transfer::follow_redirect() {
  follow = false;
  const auto target = resolve(url, location);
  const bool web = target && (target->starts_with("http://") || target->starts_with("https://"));
  if (redirects >= 10 || !web)
    return ClientFailure{Stage::send, "error following redirect for url (" +
                                          (web ? url : target.value_or(url)) + ")"};
  ++redirects;
  if (code == 301 || code == 302 || code == 303) {
    if (method != "GET" && method != "HEAD") method = "GET";
    has_body = false;
    sent_body.clear();
    std::erase_if(sent_headers, [](const HeaderPair& h) {
      for (const auto name : {"content-type", "content-encoding", "content-language",
                              "content-location", "content-length", "transfer-encoding"})
        if (http::equals_ignore_ascii_case(h.key, name)) return true;
      return false;
    });
  }
  if (origin_of(*target) != origin_of(url)) {
    std::erase_if(sent_headers, [](const HeaderPair& h) {
      return http::equals_ignore_ascii_case(h.key, "authorization") ||
             http::equals_ignore_ascii_case(h.key, "cookie") ||
             http::equals_ignore_ascii_case(h.key, "proxy-authorization");
    });
  }
  url = *target;
  if (std::chrono::steady_clock::now() >= deadline)
    return ClientFailure{Stage::send, "error sending request for url (" + url + ")"};
  if (!configure_request()) return ClientFailure{Stage::build, "builder error"};
  return std::nullopt;
}

}  // namespace varqo::http_client
