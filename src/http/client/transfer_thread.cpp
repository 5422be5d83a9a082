// The transfer thread's loop and libcurl's socket hook, on the transfer thread.
#include "http/client/transfer_thread.hpp"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <system_error>
#include <thread>

namespace varqo::http_client {

TransferThread& TransferThread::instance() {
  static TransferThread* thread = new TransferThread();
  return *thread;
}

void TransferThread::bridge(Transfer& transfer) {
  // A pooled multi handle still carries the hook data of its previous transfer, so both options
  // are set anew for each one. The transfer's address must stay the same from here on; passing its
  // unique_ptr around keeps it.
  curl_multi_setopt(transfer.multi, CURLMOPT_SOCKETFUNCTION, &TransferThread::socket_hook);
  curl_multi_setopt(transfer.multi, CURLMOPT_SOCKETDATA, &transfer);
}

int TransferThread::socket_hook(CURL*, curl_socket_t fd, int what, void* self, void*) {
  auto& transfer = *static_cast<Transfer*>(self);
  // Dropping the old entry first leaves one entry per socket with its latest wish, which
  // take_incoming replays into epoll.
  std::erase_if(transfer.sockets, [fd](const auto& socket) { return socket.first == fd; });
  if (what != CURL_POLL_REMOVE) transfer.sockets.emplace_back(fd, what);
  if (transfer.thread) transfer.thread->watch(transfer, fd, what);
  return 0;
}

void TransferThread::take_over(std::unique_ptr<Transfer> transfer) {
  {
    // The transfer is queued before the wake-up is written, so the loop finds it when it wakes.
    // The caller must not touch it afterwards.
    std::lock_guard lock(mutex_);
    incoming_.push_back(std::move(transfer));
  }
  const std::uint64_t one = 1;
  // Several writes may merge into one wake-up, which is enough because take_incoming empties the
  // whole queue.
  [[maybe_unused]] const auto written = ::write(wake_, &one, sizeof one);
}

void TransferThread::watch(Transfer& transfer, curl_socket_t fd, int what) {
  if (what == CURL_POLL_REMOVE) {
    ::epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
    watched_.erase(fd);
    return;
  }
  epoll_event event{};
  event.events = ((what & CURL_POLL_IN) ? EPOLLIN : 0u) | ((what & CURL_POLL_OUT) ? EPOLLOUT : 0u);
  event.data.fd = fd;
  // Modifying fails for a socket epoll does not hold, either new or a closed one whose number was
  // reused, and adding then registers it.
  if (::epoll_ctl(epoll_, EPOLL_CTL_MOD, fd, &event) != 0)
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event);
  watched_[fd] = &transfer;
}

TransferThread::TransferThread() {
  // Each early return leaves ready_ false, which callers see through ready().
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

void TransferThread::run() {
  std::array<epoll_event, 64> events;
  std::vector<Transfer*> expired;
  for (;;) {
    // A negative count, as after a signal, skips the events but still lets due timers run.
    const int count = ::epoll_wait(epoll_, events.data(), events.size(), next_timeout());
    for (int i = 0; i < count; ++i) {
      const int fd = events[i].data.fd;
      if (fd == wake_) {
        take_incoming();
        continue;
      }
      // Looked up by descriptor because an earlier event in this batch may have made libcurl drop
      // the socket; its stale event is then skipped.
      const auto found = watched_.find(fd);
      if (found == watched_.end()) continue;
      Transfer& transfer = *found->second;
      // This step can change watched_ through the socket hook, so found is not used after it. The
      // transfer itself may be gone once finish_if_done returns.
      transfer.perform_socket_action(fd, Transfer::events_of(events[i].events));
      finish_if_done(transfer);
    }
    const auto now = std::chrono::steady_clock::now();
    // Due transfers are collected first because finish_if_done erases from active_, which must not
    // happen while iterating over it. It erases just the one passed in, so the other pointers stay
    // valid.
    expired.clear();
    for (const auto& [raw, owned] : active_)
      if (raw->timer_due && *raw->timer_due <= now) expired.push_back(raw);
    for (Transfer* transfer : expired) {
      transfer->perform_socket_action(CURL_SOCKET_TIMEOUT, 0);
      finish_if_done(*transfer);
    }
  }
}

// Milliseconds until the earliest timer, rounded up; -1 (no limit) when
// idle, so an idle thread costs nothing.
int TransferThread::next_timeout() const {
  std::optional<std::chrono::steady_clock::time_point> first;
  for (const auto& [raw, owned] : active_)
    if (raw->timer_due && (!first || *raw->timer_due < *first)) first = raw->timer_due;
  if (!first) return -1;
  const auto left = *first - std::chrono::steady_clock::now();
  if (left <= std::chrono::steady_clock::duration::zero()) return 0;
  // Rounding down would turn 0.3 ms into 0 and spin until the timer is due. The cap keeps the
  // value within an int, and waking early merely recomputes it.
  return static_cast<int>(
      std::min<std::int64_t>(std::chrono::ceil<std::chrono::milliseconds>(left).count(), 60'000));
}

void TransferThread::take_incoming() {
  std::uint64_t count = 0;
  // The counter is cleared before the queue is swapped. A transfer queued in between leaves it set
  // and causes another wake-up; the reverse order could leave that transfer waiting unnoticed.
  [[maybe_unused]] const auto read = ::read(wake_, &count, sizeof count);
  std::vector<std::unique_ptr<Transfer>> taken;
  {
    std::lock_guard lock(mutex_);
    taken.swap(incoming_);
  }
  for (auto& transfer : taken) {
    Transfer* raw = transfer.get();
    // Set before the first step here, so that later socket changes reach watch. The sockets opened
    // earlier are registered by the loop below.
    raw->thread = this;
    for (const auto& [fd, what] : raw->sockets) watch(*raw, fd, what);
    active_.emplace(raw, std::move(transfer));
    // Whatever happened since its last step is picked up at once.
    raw->timer_due = std::chrono::steady_clock::now();
  }
}

void TransferThread::finish_if_done(Transfer& transfer) {
  auto outcome = transfer.take_outcome();
  if (!outcome) return;
  const auto found = active_.find(&transfer);
  // The local owner keeps the transfer, and with it the completion, alive during the call. Both
  // are destroyed on return, on this thread.
  auto owned = std::move(found->second);
  active_.erase(found);
  (*owned->completion)(std::move(*outcome));
}

}  // namespace varqo::http_client
