// Helper for bench/mock/run.sh.
//   mock_bench serve     start one mock server (three records from fields),
//                        print its port and the number of server loops,
//                        serve until standard input closes
//   mock_bench startup N median time of start_mock_server over N starts, with
//                        binding a bare loopback listener as the baseline
//   mock_bench churn N   start and stop N servers, then report descriptors
//                        and resident memory before and after

#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/ip/tcp.hpp>

#include "lib/runtime.hpp"
#include "mock/mock_manager.hpp"
#include "support/run_task.hpp"

namespace {

using namespace varqo;
using Clock = std::chrono::steady_clock;

using testing::run;

mock::MockConfig users_config() {
  mock::MockConfig config;
  config.path = "users";
  config.methods = {"GET", "POST"};
  config.status = 200;
  config.fields = {{"name", "string", "Ana"}, {"age", "int", "30"}, {"active", "bool", "true"}};
  return config;
}

long open_descriptors() {
  long count = 0;
  if (DIR* dir = opendir("/proc/self/fd")) {
    while (readdir(dir)) ++count;
    closedir(dir);
  }
  return count - 2;
}

long rss_kib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  const int n = argc > 2 ? std::stoi(argv[2]) : 100;
  mock::MockManager manager;
  if (mode == "serve") {
    auto started = run(manager.start(users_config()));
    if (!started.ok()) return 1;
    const auto& url = started.value().url;
    std::cout << url.substr(url.rfind(':') + 1, url.rfind('/') - url.rfind(':') - 1) << ' '
              << server_loop_count() << std::endl;
    std::string ignored;
    while (std::getline(std::cin, ignored)) {
    }
    return 0;
  }
  if (mode == "startup") {
    std::vector<double> mock_us, bind_us;
    for (int k = 0; k < n; ++k) {
      auto t0 = Clock::now();
      auto started = run(manager.start(users_config()));
      mock_us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
      run(manager.stop(started.value().id));
      t0 = Clock::now();
      {
        boost::asio::ip::tcp::acceptor acceptor(runtime_context(),
                                                {boost::asio::ip::make_address_v4("127.0.0.1"), 0});
      }
      bind_us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    std::printf("startup_median_us mock=%.1f bare_listener=%.1f ratio=%.2f\n", median(mock_us),
                median(bind_us), median(mock_us) / median(bind_us));
    return 0;
  }
  if (mode == "churn") {
    // Warm the runtime's threads first so they do not count as growth.
    run(manager.stop(run(manager.start(users_config())).value().id));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const long fds_before = open_descriptors(), rss_before = rss_kib();
    for (int k = 0; k < n; ++k) {
      auto started = run(manager.start(users_config()));
      if (!started.ok()) {
        std::printf("start %d failed: %s\n", k, started.error().message.c_str());
        return 1;
      }
      run(manager.stop(started.value().id));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const long fds_after = open_descriptors(), rss_after = rss_kib();
    std::printf(
        "churn servers=%d fds_before=%ld fds_after=%ld rss_kib_before=%ld rss_kib_after=%ld\n", n,
        fds_before, fds_after, rss_before, rss_after);
    return fds_after > fds_before ? 1 : 0;
  }
  std::cerr << "usage: mock_bench serve | startup N | churn N\n";
  return 2;
}
