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

// One request in flight. Owned by the transfer thread from submission until
// it completes.
struct Transfer {
  CURL* easy = nullptr;
  curl_slist* header_list = nullptr;
  std::string post;  // the request body; libcurl reads it in place

  // The response being received. A new status line (an interim answer or a
  // followed redirect) starts over.
  int code = 0;
  bool in_head = false;
  bool has_location = false;
  bool final_head = false;  // the head of the answer that will be returned is complete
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

  void on_header_line(std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (line.starts_with("HTTP/")) {
      code = 0;
      const auto space = line.find(' ');
      if (space != std::string_view::npos) {
        for (std::size_t i = space + 1; i < line.size() && i < space + 4; ++i)
          if (line[i] >= '0' && line[i] <= '9') code = code * 10 + (line[i] - '0');
      }
      in_head = true;
      has_location = false;
      final_head = false;
      head.clear();
      body.clear();
      return;
    }
    if (!in_head) return;  // trailers after a chunked body are not part of the head
    if (line.empty()) {
      in_head = false;
      // libcurl follows a 3xx that names a Location; everything else from
      // 200 on is the answer itself.
      const bool followed = code >= 300 && code < 400 && code != 304 && has_location;
      final_head = code >= 200 && !followed;
      return;
    }
    if ((line.front() == ' ' || line.front() == '\t') && !head.empty()) {
      // Obsolete line folding continues the previous value.
      head.back().value += ' ';
      head.back().value += trim_blanks(line);
      return;
    }
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) return;
    HeaderPair pair{http::to_ascii_lower(line.substr(0, colon)),
                    std::string(trim_blanks(line.substr(colon + 1)))};
    if (pair.key == "location") has_location = true;
    head.push_back(std::move(pair));
  }

  static std::size_t header_callback(char* data, std::size_t size, std::size_t count, void* self) {
    static_cast<Transfer*>(self)->on_header_line(std::string_view(data, size * count));
    return size * count;
  }

  static std::size_t write_callback(char* data, std::size_t size, std::size_t count, void* self) {
    static_cast<Transfer*>(self)->body.append(data, size * count);
    return size * count;
  }

  std::string effective_url() const {
    char* url = nullptr;
    curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &url);
    return url ? url : "";
  }

  ClientOutcome outcome(CURLcode result) {
    if (result == CURLE_OK) {
      long status = 0;
      curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
      return ClientResponse{static_cast<std::uint16_t>(status), std::move(head), std::move(body)};
    }
    long redirects = 0;
    curl_easy_getinfo(easy, CURLINFO_REDIRECT_COUNT, &redirects);
    const std::string for_url = " for url (" + effective_url() + ")";
    switch (result) {
      case CURLE_TOO_MANY_REDIRECTS:
        return ClientFailure{Stage::send, "error following redirect" + for_url};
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
    for (;;) {
      std::vector<std::unique_ptr<Transfer>> added;
      {
        std::lock_guard lock(mutex_);
        added.swap(incoming_);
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
        transfer->complete(transfer->outcome(result));
      }
      curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
    }
  }

  CURLM* multi_ = nullptr;
  std::mutex mutex_;
  std::vector<std::unique_ptr<Transfer>> incoming_;
};

bool has_header(const std::vector<HeaderPair>& headers, std::string_view name) {
  return std::any_of(headers.begin(), headers.end(), [&](const HeaderPair& h) {
    return http::equals_ignore_ascii_case(h.key, name);
  });
}

// Builds the easy handle, or answers the failure the send step reports.
std::optional<ClientFailure> prepare(Transfer& t, ClientRequest& request) {
  t.easy = curl_easy_init();
  if (!t.easy) return ClientFailure{Stage::build, "builder error"};

  // Parse the URL ourselves so a malformed one is a builder error with a
  // clear cause, and so failures can name the URL in its parsed form.
  std::string url;
  {
    CURLU* parsed = curl_url();
    if (!parsed) return ClientFailure{Stage::build, "builder error"};
    char* text = nullptr;
    const bool ok = curl_url_set(parsed, CURLUPART_URL, request.url.c_str(),
                                 CURLU_URLENCODE | CURLU_ALLOW_SPACE) == CURLUE_OK &&
                    curl_url_get(parsed, CURLUPART_URL, &text, 0) == CURLUE_OK;
    if (text) url = text;
    curl_free(text);
    curl_url_cleanup(parsed);
    if (!ok) return ClientFailure{Stage::send, "builder error"};
  }

  // libcurl would pass CR, LF or NUL straight onto the wire; refuse them
  // (and anything else that is not HTTP) before a byte is sent.
  for (const auto& header : request.headers)
    if (!http::is_token(header.key) || !http::is_header_value(header.value))
      return ClientFailure{Stage::send, "builder error"};

  auto append = [&](const std::string& line) {
    curl_slist* next = curl_slist_append(t.header_list, line.c_str());
    if (!next) return false;
    t.header_list = next;
    return true;
  };
  for (const auto& header : request.headers) {
    const std::string name = http::to_ascii_lower(header.key);
    // "name;" is libcurl's way to send a header with an empty value; "name:"
    // alone would remove the header instead.
    const std::string_view value = trim_blanks(header.value);
    if (!append(value.empty() ? name + ";" : name + ": " + header.value))
      return ClientFailure{Stage::build, "builder error"};
  }
  // Defaults that libcurl would otherwise add itself.
  bool ok = true;
  if (!has_header(request.headers, "accept")) ok = ok && append("accept: */*");
  if (!has_header(request.headers, "content-type")) ok = ok && append("Content-Type:");
  if (!has_header(request.headers, "expect")) ok = ok && append("Expect:");
  if (!ok) return ClientFailure{Stage::build, "builder error"};

  CURL* e = t.easy;
  curl_easy_setopt(e, CURLOPT_URL, url.c_str());
  // libcurl reads every proxy variable itself except upper-case HTTP_PROXY,
  // which it skips as a guard for CGI programs; this is none, so pass it on.
  // NO_PROXY still applies to a proxy set this way.
  if (url.starts_with("http://") && !std::getenv("http_proxy")) {
    if (const char* proxy = std::getenv("HTTP_PROXY"); proxy && *proxy)
      curl_easy_setopt(e, CURLOPT_PROXY, proxy);
  }
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(request.limit.count()));
  curl_easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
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
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.header_list);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Transfer::header_callback);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::write_callback);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);

  const bool has_body = request.body.has_value();
  if (has_body) t.post = std::move(*request.body);
  const auto attach_body = [&] {
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.post.size()));
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, t.post.data());
  };
  if (request.method == "HEAD") {
    curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  } else if (request.method == "POST") {
    // Plain POST (not a custom verb) so a 301/302/303 turns it into a GET.
    attach_body();
  } else {
    if (has_body) attach_body();
    if (request.method != "GET" || has_body)
      curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }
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
