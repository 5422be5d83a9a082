// The log, history and prepared answers of one running mock server.

#include "mock/mock_state.hpp"

#include <algorithm>

#include "lib/json_write.hpp"
#include "lib/runtime.hpp"
#include "mock/mock_headers.hpp"

namespace varqo::mock {

using boost::asio::awaitable;

void write(std::string& out, const RequestLogEntry& entry) {
  out += "{\"method\":";
  json::write_string(out, entry.method);
  out += ",\"path\":";
  json::write_string(out, entry.path);
  out += ",\"body\":";
  json::write_string(out, entry.body);
  out += '}';
}

// Mirrors `write`: the literal is its fixed text, 27 bytes, with the three values left out. A
// change to the keys or punctuation there must be made here too.
std::size_t written_length(const RequestLogEntry& entry) {
  return std::string_view("{\"method\":,\"path\":,\"body\":}").size() +
         json::string_length(entry.method) + json::string_length(entry.path) +
         json::string_length(entry.body);
}

// `config` is declared before `post_record` and `answer_headers`, so it is already built when they
// read it; `started_with` has been moved from by then.
MockServerState::MockServerState(MockConfig started_with, std::string base_path,
                                 std::uint16_t bound_port, MonotonicClock clock)
    : config(std::move(started_with)),
      path(std::move(base_path)),
      port(bound_port),
      now(std::move(clock)),
      post_record(Dataset{config.fields, config.sampleData}),
      answer_headers(constant_headers(config)) {
  // One log per server loop and a last one for callers off the loops, which own_log falls back to.
  logs.resize(server_loop_count() + 1);
  for (auto& log : logs) log = std::make_unique<LoopLog>();
}

// Removes at most one entry, and answers null if none had to go. With the limit at 50 and the
// oldest at sequence 10, pushing 60 drops it, since 11 to 60 already make fifty.
MockServerState::Entry MockServerState::History::push(std::uint64_t sequence, Entry entry) {
  Entry dropped;
  // Once kHistoryLimit entries followed it on any loop, the oldest is read
  // by no one again.
  if (size_ == ring_.size() || (size_ > 0 && ring_[first_].sequence + kHistoryLimit <= sequence)) {
    dropped = std::move(ring_[first_].entry);
    first_ = (first_ + 1) % ring_.size();
    --size_;
  }
  // The slot after the newest, wrapping round: `first_` 48 with `size_` 3 gives 51 % 50 = 1. The
  // removal above guarantees that it is free.
  ring_[(first_ + size_++) % ring_.size()] = {sequence, std::move(entry)};
  return dropped;
}

// Sequences rise from `first_` on, so the first entry that is recent enough ends the search.
void MockServerState::History::drop_before(std::uint64_t sequence, std::vector<Entry>& out) {
  while (size_ > 0 && ring_[first_].sequence < sequence) {
    out.push_back(std::move(ring_[first_].entry));
    first_ = (first_ + 1) % ring_.size();
    --size_;
  }
}

void MockServerState::forget_unseen(std::uint64_t newest) {
  // Below sequence 50 nothing can be outdated, and the subtraction further down could wrap round.
  // A `newest` of 60 gives the cutoff 11.
  if (newest + 1 <= kHistoryLimit) return;
  std::vector<Entry> dropped;  // freed once every lock is released
  for (const auto& log : logs)
    if (auto guard = log->mutex.try_lock())
      log->history.drop_before(newest + 1 - kHistoryLimit, dropped);
}

void MockServerState::History::append_to(std::vector<Logged>& out) const {
  for (std::size_t i = 0; i < size_; ++i) out.push_back(ring_[(first_ + i) % ring_.size()]);
}

MockServerState::LoopLog& MockServerState::own_log() {
  const auto loop = current_server_loop();
  // With five logs, loops 0 to 3 get their own; no loop, or a higher index, gets the last.
  return *logs[loop && *loop < logs.size() - 1 ? *loop : logs.size() - 1];
}

awaitable<std::vector<MockServerState::Entry>> MockServerState::history() {
  std::vector<History::Logged> all;
  {
    // Every loop's lock at once, taken in one order: no entry is half logged
    // and none newer than another seen is missed.
    std::vector<AsyncMutex::Guard> guards;
    guards.reserve(logs.size());
    for (const auto& log : logs) {
      guards.push_back(co_await log->mutex.lock());
      log->history.append_to(all);
    }
  }
  // The guards are gone by here, so sorting and trimming hold up no request that wants to log.
  std::sort(all.begin(), all.end(),
            [](const auto& a, const auto& b) { return a.sequence < b.sequence; });
  // Each log can hold 50 entries, so together they may exceed the limit: of 120 collected, the
  // oldest 70 are skipped.
  const std::size_t skip = all.size() > kHistoryLimit ? all.size() - kHistoryLimit : 0;
  std::vector<Entry> out;
  out.reserve(all.size() - skip);
  for (auto it = all.begin() + static_cast<std::ptrdiff_t>(skip); it != all.end(); ++it)
    out.push_back(std::move(it->entry));
  co_return out;
}

// A miss gives null. The returned pointer shares ownership, so a later clear in `add` cannot end
// an answer still in use.
PreparedAnswers::Answer PreparedAnswers::find(const Key& key) const {
  std::lock_guard lock(mutex_);
  const auto found = answers_.find(key);
  return found == answers_.end() ? nullptr : found->second;
}

void PreparedAnswers::add(Key key, Answer answer) {
  std::lock_guard lock(mutex_);
  if (answers_.size() >= kLimit) answers_.clear();
  answers_.insert_or_assign(std::move(key), std::move(answer));
}

}  // namespace varqo::mock
