#pragma once

// One request in flight, on the awaiting coroutine's thread, then on the transfer thread.
//
// Its libcurl handles, what it sends, what it has received and how it is
// stepped. It moves to the transfer thread when it does not end soon; it is
// never driven on two threads at once.

#include <curl/curl.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "http/client/records.hpp"

namespace varqo::http_client {

class TransferThread;

// A transfer runs on a libcurl multi handle of its own so that the thread
// driving it can change mid-transfer (an easy handle cannot move to another
// multi handle). A followed redirect sends the next request on the same
// handles.
struct Transfer {
  CURL* easy = nullptr;
  CURLM* multi = nullptr;
  curl_slist* header_list = nullptr;

  // The sockets libcurl wants watched (CURL_POLL_IN/OUT/INOUT), and when it
  // next wants to run without socket activity (connect steps, timeouts).
  std::vector<std::pair<curl_socket_t, int>> sockets;
  std::optional<std::chrono::steady_clock::time_point> timer_due;
  TransferThread* thread = nullptr;  // set once the transfer thread drives it

  // What the current request sends.
  std::string method;
  std::string url;
  std::vector<HeaderPair> sent_headers;
  bool has_body = false;
  std::string sent_body;  // libcurl reads it in place
  std::size_t max_body = max_body_bytes;
  std::chrono::steady_clock::time_point deadline;
  int redirects = 0;

  // The response being received. A new status line (an interim answer or a
  // redirect) starts over.
  int code = 0;
  bool in_head = false;
  std::string location;
  bool final_head = false;  // the head of the answer that will be returned is complete
  bool follow = false;      // the head just read is a redirect to follow
  bool too_large = false;
  std::size_t trailer_bytes = 0;
  bool too_many_trailers = false;
  std::vector<HeaderPair> received_headers;
  std::string received_body;

  // Where the outcome goes once the transfer thread has it: the awaiting
  // coroutine's completion, resumed on its own executor.
  struct Completion {
    virtual ~Completion() = default;
    virtual void operator()(ClientOutcome outcome) = 0;
  };
  std::unique_ptr<Completion> completion;

  ~Transfer();

  // What the transfer sends.

  // Takes the request and sets up the handles, or answers the failure the
  // send step reports.
  std::optional<ClientFailure> set_up(ClientRequest& request);
  // Sets the URL, method, body, headers and remaining time of the request
  // about to be sent; false when libcurl refuses.
  bool configure_request();
  // Turns the request into the one the redirect asks for, or answers why
  // it cannot be followed.
  std::optional<ClientFailure> follow_redirect();
  // The length the current request's body goes out with.
  std::size_t sent_body_length() const;

  // What the transfer receives.

  // False ends the transfer: a redirect is followed without reading its
  // body, an answer announced beyond the size limit is not read at all, and
  // trailers stop at theirs.
  bool on_header_line(std::string_view line);
  static std::size_t header_callback(char* data, std::size_t size, std::size_t count, void* self);
  static std::size_t write_callback(char* data, std::size_t size, std::size_t count, void* self);
  // The answer or failure of an ended transfer, from libcurl's result.
  ClientOutcome outcome(CURLcode result);

  // Its handles and how it is stepped.

  // Takes an easy handle and a multi handle (one kept from an earlier
  // transfer where there is one); false when libcurl gives none.
  bool open_handles();

  // Lets libcurl act on a ready socket, or on its timer with
  // CURL_SOCKET_TIMEOUT, and refreshes when it next wants its timer.
  void perform_socket_action(curl_socket_t fd, int events);
  void refresh_timer_due();
  // The outcome once the transfer has ended; a redirect to follow sends the
  // next request instead.
  std::optional<ClientOutcome> take_outcome();
  // Drives the transfer on the calling thread until it ends, or answers
  // nothing once `until` has passed with the transfer still running.
  std::optional<ClientOutcome> run_here_until(std::chrono::steady_clock::time_point until);
  // libcurl's CURL_CSELECT_* bits for poll or epoll events.
  static int events_of(unsigned revents);
};

}  // namespace varqo::http_client
