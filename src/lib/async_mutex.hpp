#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace varqo {

// A mutex for coroutines: waiting for it suspends the task instead of
// blocking a worker thread. A one-slot channel holds the single token.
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

  explicit AsyncMutex(boost::asio::any_io_executor executor) : token_(std::move(executor), 1) {
    token_.try_send(boost::system::error_code{});
  }

  boost::asio::awaitable<Guard> lock() {
    co_await token_.async_receive(boost::asio::use_awaitable);
    co_return Guard(this);
  }

 private:
  void unlock() { token_.try_send(boost::system::error_code{}); }

  boost::asio::experimental::concurrent_channel<void(boost::system::error_code)> token_;
};

}  // namespace varqo
