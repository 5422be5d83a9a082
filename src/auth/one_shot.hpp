#pragma once

// A one-shot channel: one sending end that delivers at most one value, one
// receiving end that waits for it with a deadline. Dropping the sending end
// unsent closes the channel, so the receiver learns that no value will come.

#include <chrono>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "lib/runtime.hpp"

namespace varqo::auth {

template <class T>
using OneShotChannel =
    boost::asio::experimental::concurrent_channel<void(boost::system::error_code, T)>;

template <class T>
class OneShotSender {
 public:
  explicit OneShotSender(std::shared_ptr<OneShotChannel<T>> channel)
      : channel_(std::move(channel)) {}
  OneShotSender(OneShotSender&& other) noexcept : channel_(std::move(other.channel_)) {}
  OneShotSender& operator=(OneShotSender&& other) noexcept {
    if (this != &other) {
      drop();
      channel_ = std::move(other.channel_);
    }
    return *this;
  }
  OneShotSender(const OneShotSender&) = delete;
  OneShotSender& operator=(const OneShotSender&) = delete;
  ~OneShotSender() { drop(); }

  // Never blocks. False when the value could not be delivered (already sent,
  // or the receiving end is gone).
  bool send(T value) {
    auto channel = std::move(channel_);
    return channel && channel->is_open() &&
           channel->try_send(boost::system::error_code{}, std::move(value));
  }

 private:
  void drop() {
    if (auto channel = std::move(channel_)) channel->close();
  }
  std::shared_ptr<OneShotChannel<T>> channel_;
};

// What a wait ends with.
struct ChannelClosed {};
struct DeadlinePassed {};
template <class T>
using Received = std::variant<T, ChannelClosed, DeadlinePassed>;

template <class T>
class OneShotReceiver {
 public:
  explicit OneShotReceiver(std::shared_ptr<OneShotChannel<T>> channel)
      : channel_(std::move(channel)) {}
  OneShotReceiver(OneShotReceiver&&) noexcept = default;
  OneShotReceiver& operator=(OneShotReceiver&&) noexcept = default;
  ~OneShotReceiver() {
    // A later send finds the channel closed and is ignored.
    if (channel_) channel_->close();
  }

  // Waits at most `limit` for the value.
  boost::asio::awaitable<Received<T>> receive(std::chrono::steady_clock::duration limit) {
    using namespace boost::asio::experimental::awaitable_operators;
    constexpr auto tuple = boost::asio::as_tuple(boost::asio::use_awaitable);
    boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor, limit);
    auto outcome = co_await (channel_->async_receive(tuple) || timer.async_wait(tuple));
    if (outcome.index() == 1) co_return DeadlinePassed{};
    auto& [error, value] = std::get<0>(outcome);
    if (error) co_return ChannelClosed{};
    co_return Received<T>(std::in_place_index<0>, std::move(value));
  }

 private:
  std::shared_ptr<OneShotChannel<T>> channel_;
};

template <class T>
std::pair<OneShotSender<T>, OneShotReceiver<T>> one_shot() {
  auto channel = std::make_shared<OneShotChannel<T>>(runtime_executor(), 1);
  return {OneShotSender<T>(channel), OneShotReceiver<T>(channel)};
}

}  // namespace varqo::auth
