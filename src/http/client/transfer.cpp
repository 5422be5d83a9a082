// A transfer's handles and steps, on whichever thread drives it.
//
// libcurl acting on a socket or timer, the outcome once the transfer ends,
// and its first stretch driven on the awaiting coroutine's thread.
#include <poll.h>

#include <cerrno>
#include <ctime>
#include <mutex>

#include "http/client/transfer.hpp"

namespace varqo::http_client {
namespace {

using Stage = ClientFailure::Stage;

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

}  // namespace

bool Transfer::open_handles() {
  easy = curl_easy_init();
  multi = MultiPool::take();
  return easy && multi;
}

Transfer::~Transfer() {
  if (multi) {
    if (easy) curl_multi_remove_handle(multi, easy);
    MultiPool::give_back(multi);
  }
  if (easy) curl_easy_cleanup(easy);
  if (header_list) curl_slist_free_all(header_list);
}

void Transfer::perform_socket_action(curl_socket_t fd, int events) {
  int running = 0;
  curl_multi_socket_action(multi, fd, events, &running);
  refresh_timer_due();
}

void Transfer::refresh_timer_due() {
  long ms = -1;
  curl_multi_timeout(multi, &ms);
  if (ms < 0)
    timer_due.reset();
  else
    timer_due = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
}

std::optional<ClientOutcome> Transfer::take_outcome() {
  int queued = 0;
  while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
    if (message->msg != CURLMSG_DONE) continue;
    const CURLcode result = message->data.result;
    curl_multi_remove_handle(multi, easy);
    if (!follow) return outcome(result);
    if (auto failure = follow_redirect()) return std::move(*failure);
    if (curl_multi_add_handle(multi, easy) != CURLM_OK)
      return ClientFailure{Stage::build, "builder error"};
    refresh_timer_due();
    return std::nullopt;
  }
  return std::nullopt;
}

std::optional<ClientOutcome> Transfer::run_here_until(std::chrono::steady_clock::time_point until) {
  std::vector<pollfd> ready;
  for (;;) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= until) return std::nullopt;
    if (timer_due && *timer_due <= now) {
      perform_socket_action(CURL_SOCKET_TIMEOUT, 0);
      if (auto done = take_outcome()) return done;
      continue;
    }
    const auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(
        (timer_due ? std::min(*timer_due, until) : until) - now);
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
      if (p.revents) perform_socket_action(p.fd, events_of(p.revents));
    if (auto done = take_outcome()) return done;
  }
}

// poll and epoll share these bit values. A hang-up reads as readable so
// libcurl sees the end of the stream.
int Transfer::events_of(unsigned revents) {
  return ((revents & (POLLIN | POLLHUP)) ? CURL_CSELECT_IN : 0) |
         ((revents & POLLOUT) ? CURL_CSELECT_OUT : 0) |
         ((revents & POLLERR) ? CURL_CSELECT_ERR : 0);
}

}  // namespace varqo::http_client
