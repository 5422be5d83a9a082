#pragma once

// A request as the connection hands it to the router, and the router to a
// handler.

#include <map>
#include <string>

namespace varqo::http {

struct Request {
  std::string method;   // as sent, letter case kept
  std::string path;     // the target's path, still percent-encoded
  std::string query;    // the target's query without "?", still encoded
  std::string capture;  // catch-all routes: the path after its first "/", decoded
  std::map<std::string, std::string> params;  // the decoded query (last value of a key wins)
  std::string body;
};

}  // namespace varqo::http
