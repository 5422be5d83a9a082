#pragma once

#include <atomic>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

#include <boost/asio/any_completion_handler.hpp>
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace varqo {

// A mutex for coroutines. A task that finds it free takes it at once,
// without suspending; one that finds it taken spins briefly (the sections it
// guards are a few map or list operations), then suspends instead of
// blocking its thread. Releasing wakes one waiter, which then tries again:
// the lock is never handed to a task that is not running yet, which would
// make every other task wait until that one is scheduled.
class AsyncMutex {
 public:
  class Guard {
   public:
    explicit Guard(AsyncMutex* owner) : owner_(owner) {}
    Guard(Guard&& other) noexcept : owner_(std::exchange(other.owner_, nullptr)) {}
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    Guard& operator=(Guard&&) = delete;
    ~Guard() {
      if (owner_) owner_->unlock();
    }

   private:
    AsyncMutex* owner_;
  };

  AsyncMutex() = default;
  AsyncMutex(const AsyncMutex&) = delete;
  AsyncMutex& operator=(const AsyncMutex&) = delete;

  // The lock when it is free now, taken without a coroutine of its own.
  std::optional<Guard> try_lock() {
    if (!try_lock_spinning()) return std::nullopt;
    return std::optional<Guard>(std::in_place, this);
  }

  boost::asio::awaitable<Guard> lock() {
    // A woken waiter can find the lock taken again by a running task; it
    // then waits once more, at the front of the line.
    for (bool woken = false; !try_lock_spinning(); woken = true)
      co_await boost::asio::async_initiate<const boost::asio::use_awaitable_t<>&, void()>(
          [this, woken](auto handler) { wait(std::move(handler), woken); },
          boost::asio::use_awaitable);
    co_return Guard(this);
  }

 private:
  // A suspended task: it resumes on its own executor.
  struct Waiter {
    boost::asio::any_io_executor executor;
    boost::asio::any_completion_handler<void()> resume;
  };

  bool take() { return !locked_.exchange(true, std::memory_order_acquire); }

  bool try_lock_spinning() {
    for (int spins = 0; spins < 64; ++spins) {
      if (!locked_.load(std::memory_order_relaxed) && take()) return true;
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
    }
    return false;
  }

  template <class Handler>
  void wait(Handler handler, bool again) {
    std::unique_lock lock(waiters_mutex_);
    // Counted before looking at the lock, so that an unlock either sees this
    // waiter or happened early enough for the look to find the lock free.
    waiting_.fetch_add(1, std::memory_order_seq_cst);
    if (!locked_.load(std::memory_order_seq_cst)) {
      waiting_.fetch_sub(1, std::memory_order_relaxed);
      lock.unlock();
      wake(waiter(std::move(handler)));  // try again, on the waiter's own executor
      return;
    }
    if (again)
      waiters_.push_front(waiter(std::move(handler)));
    else
      waiters_.push_back(waiter(std::move(handler)));
  }

  void unlock() {
    locked_.store(false, std::memory_order_seq_cst);
    if (waiting_.load(std::memory_order_seq_cst) == 0) return;
    // Built by moving, never assigned: assigning one any_completion_handler
    // to another wraps it instead of moving it in this Boost.
    std::optional<Waiter> next;
    {
      std::lock_guard lock(waiters_mutex_);
      if (waiters_.empty()) return;
      next.emplace(std::move(waiters_.front()));
      waiters_.pop_front();
      waiting_.fetch_sub(1, std::memory_order_relaxed);
    }
    wake(std::move(*next));
  }

  template <class Handler>
  static Waiter waiter(Handler handler) {
    auto executor = boost::asio::get_associated_executor(handler);
    return {std::move(executor), std::move(handler)};
  }

  static void wake(Waiter waiter) {
    boost::asio::post(waiter.executor,
                      [resume = std::move(waiter.resume)]() mutable { std::move(resume)(); });
  }

  std::atomic<bool> locked_{false};
  std::atomic<std::size_t> waiting_{0};
  std::mutex waiters_mutex_;  // over `waiters_`
  std::deque<Waiter> waiters_;
};

}  // namespace varqo
