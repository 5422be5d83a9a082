#include "http/http_client.hpp"

#include <cstdlib>

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "http/http_text.hpp"
#include "lib/runtime.hpp"

namespace varqo::http_client {
namespace {

using Stage = ClientFailure::Stage;

std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool has_header(const std::vector<HeaderPair>& headers, std::string_view name) {
  return std::any_of(headers.begin(), headers.end(), [&](const HeaderPair& h) {
    return http::equals_ignore_ascii_case(h.key, name);
  });
}

bool is_redirect(int code) {
  return code == 301 || code == 302 || code == 303 || code == 307 || code == 308;
}

std::optional<std::uint64_t> decimal(std::string_view text) {
  if (text.empty() || text.size() > 19) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return n;
}

std::string size_text(std::size_t bytes) {
  constexpr std::size_t mib = 1024 * 1024;
  return bytes % mib == 0 ? std::to_string(bytes / mib) + " MiB" : std::to_string(bytes) + " bytes";
}

// `reference` (a Location value) resolved against `base`, in libcurl's
// normalised form; nothing when it is no URL.
std::optional<std::string> resolve(const std::string& base, const std::string& reference) {
  CURLU* url = curl_url();
  if (!url) return std::nullopt;
  char* text = nullptr;
  const bool ok = curl_url_set(url, CURLUPART_URL, base.c_str(), 0) == CURLUE_OK &&
                  curl_url_set(url, CURLUPART_URL, reference.c_str(),
                               CURLU_URLENCODE | CURLU_ALLOW_SPACE) == CURLUE_OK &&
                  curl_url_get(url, CURLUPART_URL, &text, 0) == CURLUE_OK;
  std::optional<std::string> out;
  if (ok && text) out = text;
  curl_free(text);
  curl_url_cleanup(url);
  return out;
}

// "scheme://host:port" with the scheme's default port filled in.
std::string origin_of(const std::string& url) {
  CURLU* parsed = curl_url();
  if (!parsed) return {};
  std::string out;
  if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
    for (const auto& [part, flags] :
         {std::pair{CURLUPART_SCHEME, 0u}, std::pair{CURLUPART_HOST, 0u},
          std::pair{CURLUPART_PORT, unsigned(CURLU_DEFAULT_PORT)}}) {
      char* text = nullptr;
      if (curl_url_get(parsed, part, &text, flags) == CURLUE_OK && text)
        out += http::to_ascii_lower(text);
      out += '|';
      curl_free(text);
    }
  }
  curl_url_cleanup(parsed);
  return out;
}

// One request in flight. Owned by the transfer thread from submission until
// it completes; a followed redirect sends the next request on the same handle.
struct Transfer {
  CURL* easy = nullptr;
  curl_slist* header_list = nullptr;

  // What the current request sends.
  std::string method;
  std::string url;
  std::vector<HeaderPair> headers;
  bool has_body = false;
  std::string post;  // the request body; libcurl reads it in place
  std::size_t max_body = max_body_bytes;
  std::chrono::steady_clock::time_point deadline;
  int redirects = 0;

  // The response being received. A new status line (an interim answer or a
  // redirect) starts over.
  int code = 0;
  bool in_head = false;
  std::string location;
  bool final_head = false;  // the head of the answer that will be returned is complete
  bool follow = false;      // the head just read is a redirect to follow
  bool too_large = false;
  std::vector<HeaderPair> head;
  std::string body;

  // The awaiting coroutine's completion handler, type-erased.
  struct Handler {
    virtual ~Handler() = default;
    virtual void operator()(ClientOutcome outcome) = 0;
  };
  template <class H>
  struct HandlerOf : Handler {
    explicit HandlerOf(H h) : handler(std::move(h)) {}
    void operator()(ClientOutcome outcome) override { std::move(handler)(std::move(outcome)); }
    H handler;
  };
  std::unique_ptr<Handler> handler;
  // Where the awaiting coroutine resumes; kept busy until then.
  std::optional<boost::asio::executor_work_guard<boost::asio::any_io_executor>> work;

  ~Transfer() {
    if (easy) curl_easy_cleanup(easy);
    if (header_list) curl_slist_free_all(header_list);
  }

  // False ends the transfer: a redirect is followed without reading its
  // body, and an answer announced beyond the size limit is not read at all.
  bool on_header_line(std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (line.starts_with("HTTP/")) {
      code = 0;
      const auto space = line.find(' ');
      if (space != std::string_view::npos) {
        for (std::size_t i = space + 1; i < line.size() && i < space + 4; ++i)
          if (line[i] >= '0' && line[i] <= '9') code = code * 10 + (line[i] - '0');
      }
      in_head = true;
      location.clear();
      final_head = false;
      head.clear();
      body.clear();
      return true;
    }
    if (!in_head) return true;  // trailers after a chunked body are not part of the head
    if (line.empty()) {
      in_head = false;
      if (is_redirect(code) && !location.empty()) {
        follow = true;
        return false;
      }
      final_head = code >= 200;
      if (final_head) {
        for (const auto& [name, value] : head) {
          if (name != "content-length") continue;
          const auto length = decimal(value);
          if (length && *length > max_body) {
            too_large = true;
            return false;
          }
          if (length) body.reserve(static_cast<std::size_t>(*length));
          break;
        }
      }
      return true;
    }
    if ((line.front() == ' ' || line.front() == '\t') && !head.empty()) {
      // Obsolete line folding continues the previous value.
      head.back().value += ' ';
      head.back().value += trim_blanks(line);
      return true;
    }
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) return true;
    HeaderPair pair{http::to_ascii_lower(line.substr(0, colon)),
                    std::string(trim_blanks(line.substr(colon + 1)))};
    if (pair.key == "location" && location.empty()) location = pair.value;
    head.push_back(std::move(pair));
    return true;
  }

  static std::size_t header_callback(char* data, std::size_t size, std::size_t count, void* self) {
    const bool go_on =
        static_cast<Transfer*>(self)->on_header_line(std::string_view(data, size * count));
    return go_on ? size * count : 0;
  }

  static std::size_t write_callback(char* data, std::size_t size, std::size_t count, void* self) {
    auto& t = *static_cast<Transfer*>(self);
    const std::size_t n = size * count;
    if (n > t.max_body - t.body.size()) {
      t.too_large = true;
      return 0;
    }
    t.body.append(data, n);
    return n;
  }

  // The length the current request's body goes out with.
  std::size_t sent_body_length() const {
    if (method == "HEAD") return 0;
    return has_body || method == "POST" ? post.size() : 0;
  }

  // Sets the URL, method, body, headers and remaining time of the request
  // about to be sent; false when libcurl refuses.
  bool aim() {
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
    for (const auto& header : headers) {
      const std::string name = http::to_ascii_lower(header.key);
      const std::string_view value = trim_blanks(header.value);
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
    if (!has_header(headers, "accept")) append("accept: */*");
    if (!has_header(headers, "content-type")) append("Content-Type:");
    if (!has_header(headers, "expect")) append("Expect:");
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, list);
    if (header_list) curl_slist_free_all(header_list);
    header_list = list;

    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);  // forgets the previous request's method and body
    curl_easy_setopt(e, CURLOPT_NOBODY, 0L);
    curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, nullptr);
    if (method == "HEAD") {
      curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else if (has_body || method == "POST") {
      curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(post.size()));
      curl_easy_setopt(e, CURLOPT_POSTFIELDS, post.data());
      if (method != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
    } else if (method != "GET") {
      curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
    }
    return ok;
  }

  // Turns the request into the one the redirect asks for, or answers why
  // it cannot be followed.
  std::optional<ClientFailure> follow_redirect() {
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
      post.clear();
      std::erase_if(headers, [](const HeaderPair& h) {
        for (const auto name : {"content-type", "content-encoding", "content-language",
                                "content-location", "content-length", "transfer-encoding"})
          if (http::equals_ignore_ascii_case(h.key, name)) return true;
        return false;
      });
    }
    if (origin_of(*target) != origin_of(url)) {
      std::erase_if(headers, [](const HeaderPair& h) {
        return http::equals_ignore_ascii_case(h.key, "authorization") ||
               http::equals_ignore_ascii_case(h.key, "cookie") ||
               http::equals_ignore_ascii_case(h.key, "proxy-authorization");
      });
    }
    url = *target;
    if (std::chrono::steady_clock::now() >= deadline)
      return ClientFailure{Stage::send, "error sending request for url (" + url + ")"};
    if (!aim()) return ClientFailure{Stage::build, "builder error"};
    return std::nullopt;
  }

  std::string effective_url() const {
    char* text = nullptr;
    curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &text);
    return text ? text : "";
  }

  ClientOutcome outcome(CURLcode result) {
    if (too_large)
      return ClientFailure{Stage::body, "response body larger than " + size_text(max_body)};
    if (result == CURLE_OK) {
      long status = 0;
      curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
      return ClientResponse{static_cast<std::uint16_t>(status), std::move(head), std::move(body)};
    }
    const std::string for_url = " for url (" + effective_url() + ")";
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
    if (final_head) return ClientFailure{Stage::body, "request or response body error"};
    return ClientFailure{Stage::send, "error sending request" + for_url};
  }

  void complete(ClientOutcome result) {
    boost::asio::post(work->get_executor(),
                      [handler = std::move(handler), result = std::move(result)]() mutable {
                        (*handler)(std::move(result));
                      });
    work.reset();
  }
};

// The one thread that drives every transfer through a libcurl multi handle.
// Leaked on purpose, like the runtime: it lives until the process exits.
class Engine {
 public:
  static Engine& instance() {
    static Engine* engine = new Engine();
    return *engine;
  }

  // Null when libcurl could not be set up.
  bool ready() const { return multi_ != nullptr; }

  void submit(std::unique_ptr<Transfer> transfer) {
    {
      std::lock_guard lock(mutex_);
      incoming_.push_back(std::move(transfer));
    }
    curl_multi_wakeup(multi_);
  }

 private:
  Engine() {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return;
    multi_ = curl_multi_init();
    if (!multi_) return;
    std::thread([this] { run(); }).detach();
  }

  void run() {
    std::vector<std::unique_ptr<Transfer>> redirected;
    for (;;) {
      std::vector<std::unique_ptr<Transfer>> added = std::move(redirected);
      redirected.clear();
      {
        std::lock_guard lock(mutex_);
        for (auto& transfer : incoming_) added.push_back(std::move(transfer));
        incoming_.clear();
      }
      for (auto& transfer : added) {
        curl_easy_setopt(transfer->easy, CURLOPT_PRIVATE, transfer.get());
        if (curl_multi_add_handle(multi_, transfer->easy) != CURLM_OK) {
          transfer->complete(ClientFailure{Stage::build, "builder error"});
          continue;
        }
        transfer.release();  // reclaimed from CURLOPT_PRIVATE when done
      }
      int running = 0;
      curl_multi_perform(multi_, &running);
      int queued = 0;
      while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
        if (message->msg != CURLMSG_DONE) continue;
        Transfer* raw = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &raw);
        std::unique_ptr<Transfer> transfer(raw);
        const CURLcode result = message->data.result;
        curl_multi_remove_handle(multi_, transfer->easy);
        if (transfer->follow) {
          if (auto failure = transfer->follow_redirect())
            transfer->complete(std::move(*failure));
          else
            redirected.push_back(std::move(transfer));
          continue;
        }
        transfer->complete(transfer->outcome(result));
      }
      curl_multi_poll(multi_, nullptr, 0, redirected.empty() ? 1000 : 0, nullptr);
    }
  }

  CURLM* multi_ = nullptr;
  std::mutex mutex_;
  std::vector<std::unique_ptr<Transfer>> incoming_;
};

// Builds the easy handle, or answers the failure the send step reports.
std::optional<ClientFailure> prepare(Transfer& t, ClientRequest& request) {
  t.easy = curl_easy_init();
  if (!t.easy) return ClientFailure{Stage::build, "builder error"};

  // libcurl reads the URL as a C string: a NUL would cut it short and send
  // another address than the one given.
  if (request.url.find('\0') != std::string::npos)
    return ClientFailure{Stage::send, "builder error"};
  // Parse the URL ourselves so a malformed one is a builder error with a
  // clear cause, and so failures can name the URL in its parsed form.
  {
    CURLU* parsed = curl_url();
    if (!parsed) return ClientFailure{Stage::build, "builder error"};
    char* text = nullptr;
    const bool ok = curl_url_set(parsed, CURLUPART_URL, request.url.c_str(),
                                 CURLU_URLENCODE | CURLU_ALLOW_SPACE) == CURLUE_OK &&
                    curl_url_get(parsed, CURLUPART_URL, &text, 0) == CURLUE_OK;
    if (text) t.url = text;
    curl_free(text);
    curl_url_cleanup(parsed);
    if (!ok) return ClientFailure{Stage::send, "builder error"};
  }

  // libcurl would pass CR, LF or NUL straight onto the wire; refuse them
  // (and anything else that is not HTTP) before a byte is sent.
  for (const auto& header : request.headers)
    if (!http::is_token(header.key) || !http::is_header_value(header.value))
      return ClientFailure{Stage::send, "builder error"};

  t.method = std::move(request.method);
  t.headers = std::move(request.headers);
  t.has_body = request.body.has_value();
  if (t.has_body) t.post = std::move(*request.body);
  t.max_body = request.max_body;
  t.deadline = std::chrono::steady_clock::now() + request.limit;

  CURL* e = t.easy;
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
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::write_callback);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
  if (!t.aim()) return ClientFailure{Stage::build, "builder error"};
  return std::nullopt;
}

}  // namespace

boost::asio::awaitable<ClientOutcome> perform(ClientRequest request) {
  Engine& engine = Engine::instance();
  if (!engine.ready()) co_return ClientFailure{Stage::build, "builder error"};
  auto transfer = std::make_unique<Transfer>();
  if (auto failure = prepare(*transfer, request)) co_return *failure;
  co_return co_await boost::asio::async_initiate<const boost::asio::use_awaitable_t<>&,
                                                 void(ClientOutcome)>(
      [&engine, &transfer](auto handler) {
        boost::asio::any_io_executor executor =
            boost::asio::get_associated_executor(handler, runtime_executor());
        transfer->work.emplace(executor);
        transfer->handler =
            std::make_unique<Transfer::HandlerOf<decltype(handler)>>(std::move(handler));
        engine.submit(std::move(transfer));
      },
      boost::asio::use_awaitable);
}

}  // namespace varqo::http_client
