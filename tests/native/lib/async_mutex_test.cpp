#include "lib/async_mutex.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <optional>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "lib/runtime.hpp"
#include "support/run_task.hpp"

namespace varqo {
namespace {

namespace asio = boost::asio;

// Many tasks on the runtime's threads, each holding the lock across
// suspensions: never two inside at once, and every task gets in.
TEST(AsyncMutex, ExcludesAcrossThreadsAndSuspensions) {
  AsyncMutex mutex;
  std::atomic<int> inside{0};
  std::atomic<int> overlaps{0};
  int counter = 0;  // guarded by `mutex` only
  constexpr int tasks = 64, rounds = 50;
  std::vector<std::future<void>> done;
  for (int t = 0; t < tasks; ++t) {
    auto promise = std::make_shared<std::promise<void>>();
    done.push_back(promise->get_future());
    asio::co_spawn(
        runtime_executor(),
        [&, t]() -> asio::awaitable<void> {
          for (int r = 0; r < rounds; ++r) {
            auto guard = co_await mutex.lock();
            if (inside.fetch_add(1) != 0) overlaps.fetch_add(1);
            const int seen = counter;
            // Every third section suspends while held, so waiters pile up.
            if ((t + r) % 3 == 0)
              co_await asio::post(co_await asio::this_coro::executor, asio::use_awaitable);
            counter = seen + 1;
            inside.fetch_sub(1);
          }
        },
        [promise](std::exception_ptr) { promise->set_value(); });
  }
  for (auto& f : done) ASSERT_EQ(f.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  EXPECT_EQ(overlaps.load(), 0);
  EXPECT_EQ(counter, tasks * rounds);
}

// A task waiting for the lock resumes once it is released, without any
// other task touching the lock again.
TEST(AsyncMutex, ReleaseWakesTheWaiter) {
  AsyncMutex mutex;
  testing::run([&]() -> asio::awaitable<void> {
    auto held = std::make_optional(co_await mutex.lock());
    std::promise<void> entered;
    auto future = entered.get_future();
    asio::co_spawn(
        runtime_executor(),
        [&]() -> asio::awaitable<void> {
          auto guard = co_await mutex.lock();
          entered.set_value();
        },
        asio::detached);
    asio::steady_timer pause(co_await asio::this_coro::executor, std::chrono::milliseconds(20));
    co_await pause.async_wait(asio::use_awaitable);
    EXPECT_EQ(future.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    held.reset();
    EXPECT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  }());
}

}  // namespace
}  // namespace varqo
