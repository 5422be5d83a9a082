#pragma once

// The shared state of one running mock server: its request log, kept per
// server loop, the rate window, and the answers and headers made once.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "lib/async_mutex.hpp"
#include "lib/header_pair.hpp"
#include "mock/mock_data.hpp"
#include "mock/mock_records.hpp"

namespace varqo::http {
class PreparedResponse;
class PreparedHeaders;
}  // namespace varqo::http

namespace varqo::mock {

struct RequestLogEntry {
  std::string method;
  std::string path;
  std::string body;

  bool operator==(const RequestLogEntry&) const = default;
};

// {"method":...,"path":...,"body":...}
void write(std::string& out, const RequestLogEntry& entry);
// How many bytes `write` appends for `entry`.
std::size_t written_length(const RequestLogEntry& entry);

constexpr std::size_t kHistoryLimit = 50;
// A logged body this large makes its request clear the other loops' logs of
// entries the history no longer shows.
constexpr std::size_t kLargeLogEntry = 64 * 1024;

// Answers made once and shared, by resource id, page and limit. Bounded: a
// full store starts over.
class PreparedAnswers {
 public:
  using Key = std::tuple<std::optional<std::string>, std::optional<std::uint64_t>,
                         std::optional<std::uint64_t>>;
  using Answer = std::shared_ptr<const http::PreparedResponse>;
  static constexpr std::size_t kLimit = 64;
  static constexpr std::size_t kBodyLimit = 64 * 1024;

  Answer find(const Key& key) const;
  void add(Key key, Answer answer);

 private:
  // Held for one map operation, never across a suspension.
  mutable std::mutex mutex_;
  std::map<Key, Answer> answers_;
};

using MonotonicClock = std::function<std::chrono::steady_clock::time_point()>;

// The shared state of one running mock server, read by its route handlers.
// Only the logs and `rateWindow` change once the server starts.
struct MockServerState {
  MockServerState(
      MockConfig started_with, std::string base_path, std::uint16_t bound_port,
      MonotonicClock clock = [] { return std::chrono::steady_clock::now(); });

  const MockConfig config;  // as the server was started with it
  const std::string path;   // `config.path` without its leading "/" characters
  const std::uint16_t port;

  // Entries never change once logged, so readers share them instead of
  // copying bodies of up to 2 MiB each.
  using Entry = std::shared_ptr<const RequestLogEntry>;
  // The newest entries in a fixed ring, so that logging allocates nothing
  // while it holds the lock.
  class History {
   public:
    struct Logged {
      std::uint64_t sequence = 0;
      Entry entry;
    };
    // Appends `entry`, whose sequence must exceed every one held; answers
    // the entry that made room for it or that no longer counts among the
    // newest across all loops, if any.
    Entry push(std::uint64_t sequence, Entry entry);
    // Moves the entries older than `sequence` to `out`.
    void drop_before(std::uint64_t sequence, std::vector<Entry>& out);
    void append_to(std::vector<Logged>& out) const;  // oldest first
    std::size_t size() const { return size_; }

   private:
    std::array<Logged, kHistoryLimit> ring_;
    std::size_t first_ = 0;
    std::size_t size_ = 0;
  };
  // Each server loop logs into its own history, so requests on different
  // loops never wait for each other or share its memory lines; a sequence
  // from one counter orders them all.
  struct alignas(64) LoopLog {
    AsyncMutex mutex;
    History history;
  };
  // The log of the calling thread's server loop (a shared one off the loops).
  LoopLog& own_log();
  // The newest entries across all loops, oldest first, as one moment saw them.
  boost::asio::awaitable<std::vector<Entry>> history();
  // Drops, from every loop's log whose lock is free, the entries that no
  // longer count among the newest once `newest` is logged: a loop that
  // stopped logging would otherwise keep its last entries, which can be
  // megabytes each, for as long as the server runs.
  void forget_unseen(std::uint64_t newest);
  // Taken while holding a loop's lock, so each loop's history is in order.
  // Alone in its memory line: every request on every loop writes it, and
  // the members every loop only reads stay out of that line.
  alignas(64) std::atomic<std::uint64_t> log_sequence{0};
  alignas(64) std::vector<std::unique_ptr<LoopLog>> logs;  // by server loop, then the one off them
  AsyncMutex rate_mutex;
  std::deque<std::chrono::steady_clock::time_point> rateWindow;
  // Answers to GET that cannot vary: no rate limit, no fake-data template.
  // Its lock is written on every loop, so it too keeps lines of its own.
  alignas(64) PreparedAnswers prepared;
  alignas(64) MonotonicClock now;
  // The record POST answers start from.
  const RecordText post_record;
  // The headers of answers without rate or paging headers, which never vary:
  // the first for the configured headers, then one per method configuration.
  // Empty under a rate limit.
  const std::vector<std::shared_ptr<const http::PreparedHeaders>> answer_headers;
};

}  // namespace varqo::mock
