#include "lib/runtime.hpp"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>

namespace varqo {
namespace {

using WorkGuard = boost::asio::executor_work_guard<boost::asio::io_context::executor_type>;

constexpr std::size_t kNoLoop = static_cast<std::size_t>(-1);
thread_local std::size_t this_loop = kNoLoop;

std::size_t loops_wanted() {
  if (const char* text = std::getenv("VARQO_SERVER_LOOPS"); text && *text) {
    const std::string_view value(text);
    std::size_t n = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), n);
    if (error == std::errc() && end == value.data() + value.size() && n >= 1 && n <= 64) return n;
  }
  return std::max(1u, usable_processors() / 2);
}

struct Loop {
  // One thread runs it, so the scheduler can skip waking other threads.
  boost::asio::io_context context{1};
  WorkGuard guard{context.get_executor()};
};

struct Runtime {
  boost::asio::io_context context;
  WorkGuard guard{context.get_executor()};
  std::vector<std::unique_ptr<Loop>> loops;
  std::atomic<std::size_t> turn{0};
  std::string failure;  // why not every thread could start

  Runtime() {
    const unsigned workers = std::max(2u, std::thread::hardware_concurrency());
    const std::size_t wanted = loops_wanted();
    try {
      // Threads are never joined: the runtime lives until the process exits.
      for (unsigned i = 0; i < workers; ++i) std::thread([this] { context.run(); }).detach();
      for (std::size_t i = 0; i < wanted; ++i) {
        auto loop = std::make_unique<Loop>();
        std::thread([context = &loop->context, i] {
          this_loop = i;
          context->run();
        }).detach();
        loops.push_back(std::move(loop));
      }
    } catch (const std::system_error& e) {
      // The threads already running keep this object: it must stay whole.
      failure = e.code().message();
    }
    // Servers need at least one loop; without its own thread it would never
    // run, so the runtime's workers run it instead.
    if (loops.empty()) {
      loops.push_back(std::make_unique<Loop>());
      boost::asio::post(context, [context = &loops.back()->context] { context->run(); });
    }
  }
};

Runtime& instance() {
  // Deliberately leaked so no thread ever sees a destroyed context at exit.
  static Runtime* runtime = new Runtime();
  return *runtime;
}

}  // namespace

unsigned usable_processors() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}

boost::asio::io_context& runtime_context() { return instance().context; }

boost::asio::any_io_executor runtime_executor() { return instance().context.get_executor(); }

std::size_t server_loop_count() { return instance().loops.size(); }

boost::asio::io_context& server_loop(std::size_t index) {
  auto& loops = instance().loops;
  return loops[index % loops.size()]->context;
}

boost::asio::io_context& next_server_loop() {
  auto& runtime = instance();
  return server_loop(runtime.turn.fetch_add(1, std::memory_order_relaxed));
}

std::optional<std::size_t> current_server_loop() {
  if (this_loop == kNoLoop) return std::nullopt;
  return this_loop;
}

std::optional<std::string> start_runtime() {
  const Runtime& runtime = instance();
  if (runtime.failure.empty()) return std::nullopt;
  return "unable to start the worker threads: " + runtime.failure;
}

}  // namespace varqo
