#pragma once

// The transfer thread's epoll loop and libcurl's socket hook, on the transfer thread.
//
// The one thread that drives every transfer outlasting its start on the
// awaiting coroutine's thread, over the sockets of all of them. The socket
// hook is the one bridge between libcurl's wishes and whichever loop drives
// a transfer. bridge and take_over are called on runtime workers.

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "http/client/transfer.hpp"

namespace varqo::http_client {

class TransferThread {
 public:
  // Leaked on purpose, like the runtime: it lives until the process exits.
  static TransferThread& instance();

  // False when libcurl or the loop could not be set up.
  bool ready() const { return ready_; }

  // Routes the transfer's socket wishes through the socket hook: into its
  // own list while its awaiting coroutine's thread drives it, into this
  // thread's loop as well once it is taken over. Before its first step.
  static void bridge(Transfer& transfer);

  // Drives the transfer from now on; its outcome goes to its completion.
  void take_over(std::unique_ptr<Transfer> transfer);

 private:
  TransferThread();

  // libcurl's CURLMOPT_SOCKETFUNCTION.
  static int socket_hook(CURL*, curl_socket_t fd, int what, void* transfer, void*);
  // On the transfer thread: follows libcurl's wishes for one socket.
  void watch(Transfer& transfer, curl_socket_t fd, int what);
  void run();
  int next_timeout() const;
  void take_incoming();
  // Hands the transfer's outcome on and lets it go, once it has ended.
  void finish_if_done(Transfer& transfer);

  bool ready_ = false;
  int epoll_ = -1;
  int wake_ = -1;
  std::mutex mutex_;
  std::vector<std::unique_ptr<Transfer>> incoming_;
  // Owned by the transfer thread.
  std::unordered_map<Transfer*, std::unique_ptr<Transfer>> active_;
  std::unordered_map<curl_socket_t, Transfer*> watched_;
};

}  // namespace varqo::http_client
