// perform: a transfer's start on the awaiting coroutine's thread and its hand-off.
//
// The coroutine runs on a runtime worker; a transfer that does not end
// within its first stretch there goes to the transfer thread, and the
// coroutine resumes on its own executor.
#include "http/client/client.hpp"

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <utility>

#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "http/client/transfer.hpp"
#include "http/client/transfer_thread.hpp"
#include "lib/runtime.hpp"

namespace varqo::http_client {
namespace {

using Stage = ClientFailure::Stage;

// How long a transfer runs on the awaiting coroutine's thread before the
// transfer thread takes it over, and how many may do so at once: a loopback
// or nearby answer then costs no hand-off between threads, while slower ones
// hold at most these few runtime workers, briefly.
constexpr std::chrono::microseconds caller_thread_time{1000};
constexpr int caller_thread_slots = 2;
std::atomic<int> on_caller_threads{0};

// The awaiting coroutine's completion handler: the outcome is posted to its
// executor, which is kept busy until then.
template <class Handler>
struct Resume : Transfer::Completion {
  Resume(Handler h, boost::asio::any_io_executor executor)
      : handler(std::move(h)), work(std::move(executor)) {}
  void operator()(ClientOutcome outcome) override {
    boost::asio::post(work.get_executor(),
                      [handler = std::move(handler), outcome = std::move(outcome)]() mutable {
                        std::move(handler)(std::move(outcome));
                      });
    work.reset();
  }
  Handler handler;
  boost::asio::executor_work_guard<boost::asio::any_io_executor> work;
};

}  // namespace

boost::asio::awaitable<ClientOutcome> perform(ClientRequest request) {
  TransferThread& thread = TransferThread::instance();
  if (!thread.ready()) co_return ClientFailure{Stage::build, "builder error"};
  auto transfer = std::make_unique<Transfer>();
  if (auto failure = transfer->set_up(request)) co_return *failure;
  TransferThread::bridge(*transfer);
  if (curl_multi_add_handle(transfer->multi, transfer->easy) != CURLM_OK)
    co_return ClientFailure{Stage::build, "builder error"};
  transfer->refresh_timer_due();
  if (on_caller_threads.fetch_add(1, std::memory_order_acquire) < caller_thread_slots) {
    auto outcome = transfer->run_here_until(std::chrono::steady_clock::now() + caller_thread_time);
    on_caller_threads.fetch_sub(1, std::memory_order_release);
    if (outcome) co_return std::move(*outcome);
  } else {
    on_caller_threads.fetch_sub(1, std::memory_order_release);
  }
  co_return co_await boost::asio::async_initiate<const boost::asio::use_awaitable_t<>&,
                                                 void(ClientOutcome)>(
      [&thread, &transfer](auto handler) {
        boost::asio::any_io_executor executor =
            boost::asio::get_associated_executor(handler, runtime_executor());
        transfer->completion =
            std::make_unique<Resume<decltype(handler)>>(std::move(handler), std::move(executor));
        thread.take_over(std::move(transfer));
      },
      boost::asio::use_awaitable);
}

}  // namespace varqo::http_client
