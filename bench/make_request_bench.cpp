// make_request against a loopback server, next to the same transfer done by
// a bare libcurl easy handle and by the curl command-line tool, the bare
// hand-off to the runtime and back that every command pays, plus the cost
// of decoding the argument and writing the answer for a 1 MB body.
//
// Per-request figures are counters: median_us and p99_us of the measured
// transfer, base_* of the bare libcurl transfer run alternately with it, and
// their ratios median_x and p99_x.

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <string>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include "lib/json_write.hpp"
#include "lib/runtime.hpp"
#include "request/make_request.hpp"
#include "request/request_records.hpp"
#include "support/loopback_server.hpp"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using varqo::testing::LoopbackServer;

LoopbackServer& server() {
  static LoopbackServer instance([](const varqo::testing::ReceivedRequest&) {
    return varqo::testing::respond(200, "OK", {"Content-Type: application/json"},
                                   R"({"id":1,"name":"small"})");
  });
  return instance;
}

struct Percentiles {
  double median = 0, p99 = 0;
};

Percentiles percentiles(std::vector<double> micros) {
  std::sort(micros.begin(), micros.end());
  return {micros[micros.size() / 2], micros[std::min(micros.size() - 1, micros.size() * 99 / 100)]};
}

template <class F>
double timed_micros(F once) {
  const auto start = Clock::now();
  once();
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// Per-request median and p99 of the measured side and the baseline, and
// their ratios.
void report(benchmark::State& state, const std::vector<double>& ours,
            const std::vector<double>& base) {
  const auto o = percentiles(ours), b = percentiles(base);
  state.counters["median_us"] = o.median;
  state.counters["p99_us"] = o.p99;
  state.counters["base_median_us"] = b.median;
  state.counters["base_p99_us"] = b.p99;
  state.counters["median_x"] = o.median / b.median;
  state.counters["p99_x"] = o.p99 / b.p99;
}

// Alternates the measured transfer with the baseline one, so both see the
// same load on the machine, and reports per-request median and p99 of each
// and their ratio.
// With `warm_up`, each side runs once untimed right before its timed run.
template <class Measured, class Baseline>
void against_baseline(benchmark::State& state, Measured measured, Baseline baseline,
                      bool warm_up = false) {
  std::vector<double> ours, base;
  for (auto _ : state) {
    if (warm_up) baseline();
    base.push_back(timed_micros(baseline));
    if (warm_up) measured();
    ours.push_back(timed_micros(measured));
    state.SetIterationTime(ours.back() / 1e6);
  }
  report(state, ours, base);
}

std::string small_url() { return server().url("/small"); }

// Runs `task` on the runtime and waits here for its answer: the hand-off from
// the caller's thread to the runtime and back that every command pays.
template <class Task>
bool on_runtime(Task task) {
  std::promise<bool> done;
  boost::asio::co_spawn(
      varqo::runtime_executor(),
      [&]() -> boost::asio::awaitable<void> { done.set_value(co_await task()); },
      boost::asio::detached);
  return done.get_future().get();
}

bool run_make_request(const std::string& url) {
  return on_runtime([&]() -> boost::asio::awaitable<bool> {
    // Named, not a braced temporary: g++ 12 destroys such temporaries
    // twice inside a co_await expression.
    varqo::request::RequestInput input{url, "GET", {}, {}, {}, {}, {}};
    auto result = co_await varqo::request::make_request(std::move(input));
    co_return result.ok() && result.value().status == 200;
  });
}

// The hand-off alone, with nothing done in between.
bool run_empty_task(const std::string&) {
  return on_runtime([]() -> boost::asio::awaitable<bool> { co_return true; });
}

std::size_t collect(char* data, std::size_t size, std::size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

std::size_t discard(char*, std::size_t size, std::size_t count, void*) { return size * count; }

// The transfer make_request performs, without the runtime, the transfer
// thread or the records: the baseline.
bool run_bare_libcurl(const std::string& url) {
  CURL* easy = curl_easy_init();
  curl_slist* headers = curl_slist_append(nullptr, "accept: */*");
  headers = curl_slist_append(headers, "Content-Type:");
  headers = curl_slist_append(headers, "Expect:");
  std::string body;
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, 30'000L);
  curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
  curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(easy, CURLOPT_DNS_CACHE_TIMEOUT, 0L);
  curl_easy_setopt(easy, CURLOPT_HTTP_CONTENT_DECODING, 0L);
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &discard);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &collect);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
  const CURLcode result = curl_easy_perform(easy);
  curl_slist_free_all(headers);
  curl_easy_cleanup(easy);
  return result == CURLE_OK;
}

// The bare transfer run the way a command runs make_request: handed to the
// runtime from the caller's thread, which waits for it.
bool run_bare_libcurl_on_runtime(const std::string& url) {
  return on_runtime([&]() -> boost::asio::awaitable<bool> { co_return run_bare_libcurl(url); });
}

bool run_curl_tool(const std::string& url) {
  std::vector<std::string> args = {"curl", "-s", "-o", "/dev/null", url};
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

using Transfer = bool (*)(const std::string& url);

// `measured` against `baseline`, each fetching the small answer.
void compare(benchmark::State& state, Transfer measured, Transfer baseline, bool warm_up = false) {
  const std::string url = small_url();
  against_baseline(
      state,
      [&] {
        if (!measured(url)) state.SkipWithError("measured transfer failed");
      },
      [&] {
        if (!baseline(url)) state.SkipWithError("baseline transfer failed");
      },
      warm_up);
}

void make_request_vs_bare_libcurl(benchmark::State& state) {
  compare(state, run_make_request, run_bare_libcurl);
}

// How much of make_request's figure is the hand-off to the runtime and back.
void runtime_round_trip_vs_bare_libcurl(benchmark::State& state) {
  compare(state, run_empty_task, run_bare_libcurl);
}

// make_request awaited by a task already on the runtime, against the bare
// transfer on the same runtime thread right before it: make_request's own
// cost, without the hand-off to the runtime that every command pays (the
// figure above) and without the caller's thread waking up.
void make_request_on_runtime_vs_bare_libcurl(benchmark::State& state) {
  const std::string url = small_url();
  std::vector<double> ours, base;
  for (auto _ : state) {
    std::promise<bool> done;
    boost::asio::co_spawn(
        varqo::runtime_executor(),
        [&]() -> boost::asio::awaitable<void> {
          // Each goes first every other time: the first runs on a thread
          // that has just woken up.
          bool ok = true;
          const auto bare = [&] {
            base.push_back(timed_micros([&] { ok &= run_bare_libcurl(url); }));
          };
          if (ours.size() % 2 == 0) bare();
          const auto start = Clock::now();
          varqo::request::RequestInput input{url, "GET", {}, {}, {}, {}, {}};
          auto result = co_await varqo::request::make_request(std::move(input));
          ours.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
          if (ours.size() % 2 == 0) bare();
          done.set_value(ok && result.ok() && result.value().status == 200);
        },
        boost::asio::detached);
    if (!done.get_future().get()) state.SkipWithError("request failed");
    state.SetIterationTime(ours.back() / 1e6);
  }
  report(state, ours, base);
}

// Both sides handed to the runtime from the caller's thread and waited for
// there: make_request against the bare transfer in the same position, so the
// hand-off and the thread it lands on weigh the same on both sides.
void make_request_vs_bare_libcurl_both_handed_off(benchmark::State& state) {
  compare(state, run_make_request, run_bare_libcurl_on_runtime);
}

// A request that follows another at once, from the same waiting thread,
// against a bare transfer that follows another: the threads involved are
// still warm from the one before.
void make_request_right_after_another_vs_bare_libcurl(benchmark::State& state) {
  compare(state, run_make_request, run_bare_libcurl, true);
}

void curl_tool_vs_bare_libcurl(benchmark::State& state) {
  compare(state, run_curl_tool, run_bare_libcurl);
}

std::string megabyte_body() {
  std::string body;
  while (body.size() < (1 << 20))
    body += R"({"name":"caf\u00e9 \u2603","n":12345},)"
            "\n";
  return body;
}

varqo::json::Value megabyte_argument() {
  return {{"url", "http://127.0.0.1:1/x"},
          {"method", "POST"},
          {"headers", {{{"key", "Content-Type"}, {"value", "application/json"}}}},
          {"body", megabyte_body()},
          {"bodyType", "text"},
          {"authType", nullptr},
          {"authValue", nullptr}};
}

// Baseline for the two below: one copy of the megabyte.
void copy_1mb(benchmark::State& state) {
  const std::string body = megabyte_body();
  for (auto _ : state) {
    std::string copy = body;
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(state.iterations() * body.size());
}

// The command's share: reading the record from the parsed argument.
void decode_argument_1mb(benchmark::State& state) {
  const varqo::json::Value argument = megabyte_argument();
  for (auto _ : state) {
    varqo::request::RequestInput input;
    benchmark::DoNotOptimize(read(argument, input));
    benchmark::DoNotOptimize(input.body->size());
  }
  state.SetBytesProcessed(state.iterations() * (1 << 20));
}

// With the bridge's share: parsing the argument text first.
void parse_and_decode_argument_1mb(benchmark::State& state) {
  const std::string text = megabyte_argument().dump();
  for (auto _ : state) {
    varqo::request::RequestInput input;
    benchmark::DoNotOptimize(read(varqo::json::Value::parse(text), input));
    benchmark::DoNotOptimize(input.body->size());
  }
  state.SetBytesProcessed(state.iterations() * text.size());
}

void write_answer_1mb(benchmark::State& state) {
  // The received bytes, decoded and written as the page receives them.
  const std::string received = megabyte_body() + "\xFF";
  for (auto _ : state) {
    varqo::request::ResponseOutput out{
        200, "OK", {{"content-type", "application/json"}}, varqo::json::utf8_lossy(received), 12};
    benchmark::DoNotOptimize(varqo::request::to_json(out));
  }
  state.SetBytesProcessed(state.iterations() * received.size());
}

// One timed transfer per iteration, timed by the bench itself.
void per_transfer(benchmark::internal::Benchmark* b) {
  b->UseManualTime()->Iterations(1000)->Unit(benchmark::kMicrosecond);
}

BENCHMARK(make_request_vs_bare_libcurl)->Apply(per_transfer);
BENCHMARK(make_request_on_runtime_vs_bare_libcurl)->Apply(per_transfer);
BENCHMARK(make_request_vs_bare_libcurl_both_handed_off)->Apply(per_transfer);
BENCHMARK(make_request_right_after_another_vs_bare_libcurl)->Apply(per_transfer);
BENCHMARK(runtime_round_trip_vs_bare_libcurl)->Apply(per_transfer);
BENCHMARK(curl_tool_vs_bare_libcurl)->Apply(per_transfer)->Iterations(200);
BENCHMARK(copy_1mb)->Unit(benchmark::kMicrosecond);
BENCHMARK(decode_argument_1mb)->Unit(benchmark::kMicrosecond);
BENCHMARK(parse_and_decode_argument_1mb)->Unit(benchmark::kMicrosecond);
BENCHMARK(write_answer_1mb)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
