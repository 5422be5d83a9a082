#include "lib/memory.hpp"

#include <malloc.h>

#include <atomic>
#include <chrono>
#include <memory>

#include <boost/asio/steady_timer.hpp>

#include "lib/runtime.hpp"

namespace varqo {
namespace {

// Long enough for a burst of closing connections to end first, so that one
// pass over the pools serves it all.
constexpr std::chrono::milliseconds settle{500};

std::atomic<bool> pending{false};

}  // namespace

void give_back_freed_memory_soon() {
  if (pending.exchange(true, std::memory_order_acq_rel)) return;
  auto timer = std::make_shared<boost::asio::steady_timer>(runtime_context(), settle);
  timer->async_wait([timer](const boost::system::error_code&) {
    // Cleared first: memory freed while the pools are walked asks for the
    // next pass.
    pending.store(false, std::memory_order_release);
    ::malloc_trim(0);
  });
}

}  // namespace varqo
