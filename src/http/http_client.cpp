#include "http/http_client.hpp"

#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <limits>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>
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

// A Content-Length value; one too long for any integer reads as the largest,
// so that it is refused as too large rather than taken for no length at all.
std::optional<std::uint64_t> decimal(std::string_view text) {
  if (text.empty()) return std::nullopt;
  constexpr auto largest = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    n = n > (largest - digit) / 10 ? largest : n * 10 + digit;
  }
  return n;
}

std::string size_text(std::size_t bytes) {
  constexpr std::size_t kib = 1024;
  constexpr std::size_t mib = 1024 * kib;
  if (bytes % mib == 0) return std::to_string(bytes / mib) + " MiB";
  if (bytes % kib == 0) return std::to_string(bytes / kib) + " KiB";
  return std::to_string(bytes) + " bytes";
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

class Engine;

// Multi handles kept for the next transfers: setting one up costs more than
// the rest of a loopback request's own work. A multi handle keeps nothing of
// a finished transfer here: connections are never reused and the DNS cache
// is off.
class MultiPool {
 public:
  static CURLM* take() {
    {
      std::lock_guard lock(mutex());
      auto& spare = handles();
      if (!spare.empty()) {
        CURLM* multi = spare.back();
        spare.pop_back();
        return multi;
      }
    }
    return curl_multi_init();
  }

  static void give_back(CURLM* multi) {
    {
      std::lock_guard lock(mutex());
      if (handles().size() < kept) {
        handles().push_back(multi);
        return;
      }
    }
    curl_multi_cleanup(multi);
  }

 private:
  static constexpr std::size_t kept = 16;
  static std::mutex& mutex() {
    static std::mutex instance;
    return instance;
  }
  static std::vector<CURLM*>& handles() {
    static auto* instance = new std::vector<CURLM*>();
    return *instance;
  }
};

// One request in flight, on a libcurl multi handle of its own so that the
// thread driving it can change mid-transfer (an easy handle cannot move to
// another multi handle). It starts on the awaiting coroutine's thread and
// moves to the transfer thread when it does not end soon; a followed
// redirect sends the next request on the same handles.
struct Transfer {
  CURL* easy = nullptr;
  CURLM* multi = nullptr;
  curl_slist* header_list = nullptr;

  // The sockets libcurl wants watched (CURL_POLL_IN/OUT/INOUT), and when it
  // next wants to run without socket activity (connect steps, timeouts).
  std::vector<std::pair<curl_socket_t, int>> sockets;
  std::optional<std::chrono::steady_clock::time_point> due;
  Engine* engine = nullptr;  // set once the transfer thread drives it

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
  std::size_t trailer_bytes = 0;
  bool too_many_trailers = false;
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
    if (multi) {
      if (easy) curl_multi_remove_handle(multi, easy);
      MultiPool::give_back(multi);
    }
    if (easy) curl_easy_cleanup(easy);
    if (header_list) curl_slist_free_all(header_list);
  }

  // False ends the transfer: a redirect is followed without reading its
  // body, an answer announced beyond the size limit is not read at all, and
  // trailers stop at theirs.
  bool on_header_line(std::string_view line) {
    if (!in_head && final_head) {
      // Trailers after a chunked body: not part of the head, but libcurl
      // keeps them, so they count against their own limit.
      trailer_bytes += line.size();
      too_many_trailers = trailer_bytes > max_trailer_bytes;
      return !too_many_trailers;
    }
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
    if (!in_head) return true;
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
    if (too_many_trailers)
      return ClientFailure{Stage::body,
                           "response trailers larger than " + size_text(max_trailer_bytes)};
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

  static int socket_callback(CURL*, curl_socket_t fd, int what, void* self, void*);

  // Lets libcurl act on a ready socket, or on its timer with
  // CURL_SOCKET_TIMEOUT, and notes when it next wants its timer.
  void act(curl_socket_t fd, int events) {
    int running = 0;
    curl_multi_socket_action(multi, fd, events, &running);
    note_due();
  }

  void note_due() {
    long ms = -1;
    curl_multi_timeout(multi, &ms);
    if (ms < 0)
      due.reset();
    else
      due = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  }

  // The outcome once the transfer has ended; a redirect to follow sends the
  // next request instead.
  std::optional<ClientOutcome> settle() {
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
      if (message->msg != CURLMSG_DONE) continue;
      const CURLcode result = message->data.result;
      curl_multi_remove_handle(multi, easy);
      if (!follow) return outcome(result);
      if (auto failure = follow_redirect()) return std::move(*failure);
      if (curl_multi_add_handle(multi, easy) != CURLM_OK)
        return ClientFailure{Stage::build, "builder error"};
      note_due();
      return std::nullopt;
    }
    return std::nullopt;
  }

  // Drives the transfer on the calling thread until it ends, or answers
  // nothing once `until` has passed with the transfer still running.
  std::optional<ClientOutcome> run_until(std::chrono::steady_clock::time_point until) {
    std::vector<pollfd> ready;
    for (;;) {
      const auto now = std::chrono::steady_clock::now();
      if (now >= until) return std::nullopt;
      if (due && *due <= now) {
        act(CURL_SOCKET_TIMEOUT, 0);
        if (auto done = settle()) return done;
        continue;
      }
      const auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(
          (due ? std::min(*due, until) : until) - now);
      ready.clear();
      for (const auto& [fd, what] : sockets)
        ready.push_back({fd,
                         static_cast<short>(((what & CURL_POLL_IN) ? POLLIN : 0) |
                                            ((what & CURL_POLL_OUT) ? POLLOUT : 0)),
                         0});
      const timespec span{static_cast<time_t>(wait.count() / 1'000'000'000),
                          static_cast<long>(wait.count() % 1'000'000'000)};
      const int count = ::ppoll(ready.data(), ready.size(), &span, nullptr);
      if (count < 0 && errno != EINTR) return std::nullopt;  // the transfer thread carries on
      if (count <= 0) continue;
      for (const auto& p : ready)
        if (p.revents) act(p.fd, events_of(p.revents));
      if (auto done = settle()) return done;
    }
  }

  // poll and epoll share these bit values. A hang-up reads as readable so
  // libcurl sees the end of the stream.
  static int events_of(unsigned revents) {
    return ((revents & (POLLIN | POLLHUP)) ? CURL_CSELECT_IN : 0) |
           ((revents & POLLOUT) ? CURL_CSELECT_OUT : 0) |
           ((revents & POLLERR) ? CURL_CSELECT_ERR : 0);
  }

  void complete(ClientOutcome result) {
    boost::asio::post(work->get_executor(),
                      [handler = std::move(handler), result = std::move(result)]() mutable {
                        (*handler)(std::move(result));
                      });
    work.reset();
  }
};

// The one thread that drives every transfer that outlasts its start on the
// awaiting coroutine's thread: an epoll loop over the sockets of all of
// them. Leaked on purpose, like the runtime: it lives until the process exits.
class Engine {
 public:
  static Engine& instance() {
    static Engine* engine = new Engine();
    return *engine;
  }

  // False when libcurl or the loop could not be set up.
  bool ready() const { return ready_; }

  void adopt(std::unique_ptr<Transfer> transfer) {
    {
      std::lock_guard lock(mutex_);
      incoming_.push_back(std::move(transfer));
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(wake_, &one, sizeof one);
  }

  // On the transfer thread: follows libcurl's wishes for one socket.
  void watch(Transfer& transfer, curl_socket_t fd, int what) {
    if (what == CURL_POLL_REMOVE) {
      ::epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
      watched_.erase(fd);
      return;
    }
    epoll_event event{};
    event.events =
        ((what & CURL_POLL_IN) ? EPOLLIN : 0u) | ((what & CURL_POLL_OUT) ? EPOLLOUT : 0u);
    event.data.fd = fd;
    if (::epoll_ctl(epoll_, EPOLL_CTL_MOD, fd, &event) != 0)
      ::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event);
    watched_[fd] = &transfer;
  }

 private:
  Engine() {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return;
    epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (epoll_ < 0 || wake_ < 0) return;
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = wake_;
    if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &event) != 0) return;
    try {
      std::thread([this] { run(); }).detach();
    } catch (const std::system_error&) {
      return;
    }
    ready_ = true;
  }

  void run() {
    std::array<epoll_event, 64> events;
    std::vector<Transfer*> expired;
    for (;;) {
      const int count = ::epoll_wait(epoll_, events.data(), events.size(), next_timeout());
      for (int i = 0; i < count; ++i) {
        const int fd = events[i].data.fd;
        if (fd == wake_) {
          take_incoming();
          continue;
        }
        const auto found = watched_.find(fd);
        if (found == watched_.end()) continue;
        Transfer& transfer = *found->second;
        transfer.act(fd, Transfer::events_of(events[i].events));
        settle(transfer);
      }
      const auto now = std::chrono::steady_clock::now();
      expired.clear();
      for (const auto& [raw, owned] : active_)
        if (raw->due && *raw->due <= now) expired.push_back(raw);
      for (Transfer* transfer : expired) {
        transfer->act(CURL_SOCKET_TIMEOUT, 0);
        settle(*transfer);
      }
    }
  }

  // Milliseconds until the earliest timer, rounded up; -1 (no limit) when
  // idle, so an idle thread costs nothing.
  int next_timeout() const {
    std::optional<std::chrono::steady_clock::time_point> first;
    for (const auto& [raw, owned] : active_)
      if (raw->due && (!first || *raw->due < *first)) first = raw->due;
    if (!first) return -1;
    const auto left = *first - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) return 0;
    return static_cast<int>(
        std::min<std::int64_t>(std::chrono::ceil<std::chrono::milliseconds>(left).count(), 60'000));
  }

  void take_incoming() {
    std::uint64_t count = 0;
    [[maybe_unused]] const auto read = ::read(wake_, &count, sizeof count);
    std::vector<std::unique_ptr<Transfer>> taken;
    {
      std::lock_guard lock(mutex_);
      taken.swap(incoming_);
    }
    for (auto& transfer : taken) {
      Transfer* raw = transfer.get();
      raw->engine = this;
      for (const auto& [fd, what] : raw->sockets) watch(*raw, fd, what);
      active_.emplace(raw, std::move(transfer));
      // Whatever happened since its last step is picked up at once.
      raw->due = std::chrono::steady_clock::now();
    }
  }

  void settle(Transfer& transfer) {
    auto outcome = transfer.settle();
    if (!outcome) return;
    const auto found = active_.find(&transfer);
    auto owned = std::move(found->second);
    active_.erase(found);
    owned->complete(std::move(*outcome));
  }

  bool ready_ = false;
  int epoll_ = -1;
  int wake_ = -1;
  std::mutex mutex_;
  std::vector<std::unique_ptr<Transfer>> incoming_;
  // Owned by the transfer thread.
  std::unordered_map<Transfer*, std::unique_ptr<Transfer>> active_;
  std::unordered_map<curl_socket_t, Transfer*> watched_;
};

int Transfer::socket_callback(CURL*, curl_socket_t fd, int what, void* self, void*) {
  auto& transfer = *static_cast<Transfer*>(self);
  std::erase_if(transfer.sockets, [fd](const auto& socket) { return socket.first == fd; });
  if (what != CURL_POLL_REMOVE) transfer.sockets.emplace_back(fd, what);
  if (transfer.engine) transfer.engine->watch(transfer, fd, what);
  return 0;
}

// How long a transfer runs on the awaiting coroutine's thread before the
// transfer thread takes it over, and how many may do so at once: a loopback
// or nearby answer then costs no hand-off between threads, while slower ones
// hold at most these few runtime workers, briefly.
constexpr std::chrono::microseconds here_for{1000};
constexpr int here_at_once = 2;
std::atomic<int> running_here{0};

// Builds the easy handle, or answers the failure the send step reports.
std::optional<ClientFailure> prepare(Transfer& t, ClientRequest& request) {
  t.easy = curl_easy_init();
  t.multi = MultiPool::take();
  if (!t.easy || !t.multi) return ClientFailure{Stage::build, "builder error"};
  curl_multi_setopt(t.multi, CURLMOPT_SOCKETFUNCTION, &Transfer::socket_callback);
  curl_multi_setopt(t.multi, CURLMOPT_SOCKETDATA, &t);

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
  if (curl_multi_add_handle(transfer->multi, transfer->easy) != CURLM_OK)
    co_return ClientFailure{Stage::build, "builder error"};
  transfer->note_due();
  if (running_here.fetch_add(1, std::memory_order_acquire) < here_at_once) {
    auto outcome = transfer->run_until(std::chrono::steady_clock::now() + here_for);
    running_here.fetch_sub(1, std::memory_order_release);
    if (outcome) co_return std::move(*outcome);
  } else {
    running_here.fetch_sub(1, std::memory_order_release);
  }
  co_return co_await boost::asio::async_initiate<const boost::asio::use_awaitable_t<>&,
                                                 void(ClientOutcome)>(
      [&engine, &transfer](auto handler) {
        boost::asio::any_io_executor executor =
            boost::asio::get_associated_executor(handler, runtime_executor());
        transfer->work.emplace(executor);
        transfer->handler =
            std::make_unique<Transfer::HandlerOf<decltype(handler)>>(std::move(handler));
        engine.adopt(std::move(transfer));
      },
      boost::asio::use_awaitable);
}

}  // namespace varqo::http_client
