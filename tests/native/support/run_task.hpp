#pragma once

// Running a coroutine on the shared runtime from a test's thread.

#include <chrono>
#include <future>
#include <optional>
#include <stdexcept>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>

#include "lib/runtime.hpp"

namespace varqo::testing {

// Runs the task to its end (rethrowing its exception); throws when it takes
// longer than `limit`.
inline void run(boost::asio::awaitable<void> task,
                std::chrono::seconds limit = std::chrono::seconds(60)) {
  std::promise<void> promise;
  auto future = promise.get_future();
  boost::asio::co_spawn(runtime_executor(), std::move(task), [&](std::exception_ptr e) {
    if (e)
      promise.set_exception(e);
    else
      promise.set_value();
  });
  if (future.wait_for(limit) != std::future_status::ready) throw std::runtime_error("task hung");
  future.get();
}

// The task's result (or its exception); throws when it takes longer than `limit`.
template <class T>
T run(boost::asio::awaitable<T> task, std::chrono::seconds limit = std::chrono::seconds(60)) {
  std::optional<T> out;
  run([&]() -> boost::asio::awaitable<void> { out.emplace(co_await std::move(task)); }(), limit);
  return std::move(*out);
}

}  // namespace varqo::testing
