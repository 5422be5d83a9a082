// make_request against loopback peers: what redirects, framing headers and
// hostile answers put on the wire and into memory.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "http/client/client.hpp"
#include "request/make_request.hpp"
#include "support/loopback_server.hpp"
#include "support/send_request.hpp"

namespace varqo::request {
namespace {

using namespace std::chrono_literals;
using testing::LoopbackServer;
using testing::ReceivedRequest;
using testing::respond;
using testing::send;
using testing::ServerReply;

// The first request is answered with `status` and a Location; the second
// with 200.
ServerReply redirect_once(const ReceivedRequest& r, int status, const std::string& location) {
  // The reply depends on the target alone, so `location` must not lead back to /start, or the
  // chain would go round in a loop. It may be a path such as /end or a full URL.
  if (r.target == "/start") return respond(status, "Moved", {"Location: " + location}, "");
  return respond(200, "OK", {}, "end");
}

// Each case sends the same body, so the table shows what one hop does to it. 303 turns the listed
// methods into GET, except HEAD; 301 and 302 do the same in their POST, DELETE and PATCH rows; 307
// and 308 repeat both method and body. The GET 303 row keeps its method and still loses the body.
TEST(MakeRequestRedirects, MethodBodyAndContentHeadersPerStatus) {
  struct Case {
    std::string method;
    int status;
    std::string next_method;
    bool keeps_body;
  };
  const std::vector<Case> cases = {
      {"PUT", 303, "GET", false},    {"POST", 303, "GET", false},  {"HEAD", 303, "HEAD", false},
      {"GET", 303, "GET", false},    {"POST", 302, "GET", false},  {"POST", 301, "GET", false},
      {"DELETE", 302, "GET", false}, {"PATCH", 301, "GET", false}, {"PUT", 307, "PUT", true},
      {"POST", 307, "POST", true},   {"POST", 308, "POST", true},  {"DELETE", 308, "DELETE", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method + " " + std::to_string(c.status));
    // A new server per case starts with an empty request list, so the indexes 0 and 1 below belong
    // to this case alone.
    LoopbackServer server(
        [&](const ReceivedRequest& r) { return redirect_once(r, c.status, "/end"); });
    RequestInput input{server.url("/start"),
                       c.method,
                       {{"X-Keep", "1"}, {"Content-Language", "en"}},
                       R"({"a":1})",
                       "json",
                       {},
                       {}};
    const auto result = send(input);
    // A failed ASSERT leaves the whole test: value() is not reached on an error, and the remaining
    // cases do not run.
    ASSERT_TRUE(result.ok()) << result.error().message;
    EXPECT_EQ(result.value().status, 200);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    const auto& first = requests[0];
    const auto& next = requests[1];
    EXPECT_EQ(first.method, c.method);
    EXPECT_EQ(next.method, c.next_method);
    EXPECT_EQ(next.target, "/end");
    EXPECT_EQ(next.values("x-keep"), std::vector<std::string>{"1"});
    if (c.keeps_body) {
      EXPECT_EQ(next.body, first.body);
      // The type comes from the "json" body type, since the input's header list names none, and
      // the second hop has to repeat it.
      EXPECT_EQ(next.values("content-type"), std::vector<std::string>{"application/json"});
      EXPECT_EQ(next.values("content-language"), std::vector<std::string>{"en"});
      EXPECT_EQ(next.values("content-length"), first.values("content-length"));
    } else {
      EXPECT_TRUE(next.body.empty());
      // Content-Language was written by the user just like X-Keep, but it describes the body and
      // so has to go with it.
      for (const auto* name :
           {"content-type", "content-language", "content-length", "transfer-encoding"})
        EXPECT_TRUE(next.values(name).empty()) << name;
    }
  }
}

TEST(MakeRequestRedirects, CredentialsStayWithTheirOrigin) {
  // Declared before `server`, whose handler asks it for a URL. Locals are destroyed in reverse
  // order, so this one outlives that handler.
  LoopbackServer other([](const ReceivedRequest&) { return respond(200, "OK", {}, "other"); });
  // One call makes two hops: the relative Location stays on this origin, then the full URL leaves
  // for the other server. Any other target gets 500, so the body "other" arrives only when both
  // hops were followed as planned.
  LoopbackServer server([&](const ReceivedRequest& r) {
    if (r.target == "/start") return respond(307, "Moved", {"Location: /same"}, "");
    if (r.target == "/same") return respond(307, "Moved", {"Location: " + other.url("/away")}, "");
    return respond(500, "Unexpected", {}, "");
  });
  RequestInput input{server.url("/start"),
                     "GET",
                     {{"Cookie", "s=1"}, {"X-Keep", "1"}},
                     {},
                     {},
                     "Bearer",
                     "secret"};
  const auto result = send(input);
  ASSERT_TRUE(result.ok()) << result.error().message;
  EXPECT_EQ(result.value().body, "other");
  const auto same = server.requests().at(1);
  EXPECT_EQ(same.values("authorization"), std::vector<std::string>{"Bearer secret"});
  EXPECT_EQ(same.values("cookie"), std::vector<std::string>{"s=1"});
  const auto away = other.requests().at(0);
  // Only the credentials are cut when the origin changes. The Cookie goes too, although it was
  // given as an ordinary header, while X-Keep still arrives.
  EXPECT_TRUE(away.values("authorization").empty());
  EXPECT_TRUE(away.values("cookie").empty());
  EXPECT_EQ(away.values("x-keep"), std::vector<std::string>{"1"});
}

TEST(MakeRequestRedirects, OnlyWebAddressesAreFollowed) {
  LoopbackServer server(
      [](const ReceivedRequest& r) { return redirect_once(r, 302, "ftp://host/x"); });
  const auto result = send({server.url("/start"), "GET", {}, {}, {}, {}, {}});
  ASSERT_FALSE(result.ok());
  // The text names both addresses: the URL the caller asked for, in the brackets after the method,
  // and the refused redirect target at the end.
  EXPECT_EQ(result.error().message, "Request failed (GET " + server.url("/start") +
                                        "): error following redirect for url (ftp://host/x)");
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST(MakeRequestFraming, NulInTheUrlIsABuilderError) {
  LoopbackServer server([](const ReceivedRequest&) { return respond(200, "OK", {}, ""); });
  // The NUL is added as a one-character std::string because a C string literal would end at it,
  // and the "b/c" behind it would be lost.
  const std::string url = server.url("/users/a") + std::string(1, '\0') + "b/c";
  const auto result = send({url, "GET", {}, {}, {}, {}, {}});
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().message, "Request failed (GET " + url + "): builder error");
  // A URL cut at the NUL would be a valid one for /users/a, so the empty list shows that the
  // shorter path was not requested either.
  EXPECT_TRUE(server.requests().empty());
}

// The body always goes out with its real length, so one call is one
// request on the wire whatever framing headers the user wrote.
TEST(MakeRequestFraming, UserLengthAndTransferEncoding) {
  struct Case {
    std::string method;
    std::vector<HeaderPair> headers;
    std::optional<std::string> body;
    std::vector<std::string> lengths;  // Content-Length values on the wire
  };
  // With the five bytes of "hello", a sent length of 2 would leave "llo" to be read as the start
  // of another request, and 500 would keep the peer waiting for 495 more bytes. Two equal lengths
  // must come out as one. Without a body, GET sends no length while PUT sends 0; HEAD sends
  // neither length nor body even when a body is given.
  const std::vector<Case> cases = {
      {"POST", {{"Content-Length", "2"}}, "hello", {"5"}},
      {"POST", {{"Content-Length", "500"}}, "hello", {"5"}},
      {"POST", {{"Content-Length", "5"}}, "hello", {"5"}},
      {"POST", {{"Content-Length", "5"}, {"Content-Length", "5"}}, "hello", {"5"}},
      {"PUT", {{"Transfer-Encoding", "gzip"}}, "hello", {"5"}},
      {"PUT", {{"Transfer-Encoding", "chunked"}, {"Content-Length", "5"}}, "hello", {"5"}},
      {"GET", {{"Content-Length", "4"}}, std::nullopt, {}},
      {"GET", {{"Transfer-Encoding", "chunked"}}, std::nullopt, {}},
      {"PUT", {{"Content-Length", "0"}}, std::nullopt, {"0"}},
      {"HEAD", {{"Content-Length", "5"}}, "hello", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method + " " + c.headers.front().key + ": " + c.headers.front().value);
    LoopbackServer server([](const ReceivedRequest&) { return respond(200, "OK", {}, ""); });
    const auto result = send({server.url("/x"), c.method, c.headers, c.body, "text", {}, {}});
    ASSERT_TRUE(result.ok()) << result.error().message;
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].values("content-length"), c.lengths);
    EXPECT_TRUE(requests[0].values("transfer-encoding").empty());
    // Testing the optional first also guards the dereference below, which is evaluated only when
    // this is true.
    const bool sends_body = c.body && c.method != "HEAD";
    EXPECT_EQ(requests[0].body, sends_body ? *c.body : "");
  }
}

// Peers that never stop: every call ends within its limits with a clear
// failure, and the next call still works.
TEST(MakeRequestHostile, AnswersWithoutEndAreCut) {
  // 2^20 bytes is 100000 in hexadecimal, the size line that the chunked case writes before each
  // piece. Change the two together, or the chunks are malformed.
  const std::string megabyte(1 << 20, 'x');
  // Builds a handler whose reply is a head followed by a source that returns the same piece on
  // every call. Both lambdas capture copies, because the parameters are gone by the time the
  // handler runs.
  const auto forever = [](std::string head, std::string piece) {
    return [head, piece](const ReceivedRequest&) {
      return ServerReply{head, false, [piece] { return piece; }};
    };
  };
  const std::string too_large = "Failed to read response body: response body larger than 64 MiB";
  struct Case {
    std::string name;
    LoopbackServer::Handler answer;
    std::string message;  // a part of the failure text
  };
  // The redirect case holds this by reference and raises it for each reply, giving /hop1, /hop2
  // and so on. No address repeats, so spotting a loop cannot be what ends the chain.
  std::atomic<int> hop = 0;
  const std::vector<Case> cases = {
      {"close-delimited body", forever("HTTP/1.1 200 OK\r\n\r\n", megabyte), too_large},
      {"chunked body",
       forever("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n",
               "100000\r\n" + megabyte + "\r\n"),
       too_large},
      {"announced length",
       forever("HTTP/1.1 200 OK\r\nContent-Length: 10737418240\r\n\r\n", megabyte), too_large},
      {"header flood",
       forever("HTTP/1.1 200 OK\r\n", "X-Flood: " + std::string(1000, 'y') + "\r\n"),
       "): error sending request for url ("},
      {"interim answers", forever("", "HTTP/1.1 100 Continue\r\n\r\n"),
       "): error sending request for url ("},
      {"trailers after the last chunk",
       forever("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nx\r\n0\r\n",
               "X-Trailer: " + std::string(1000, 'y') + "\r\n"),
       "Failed to read response body: response trailers larger than 64 KiB"},
      {"a length beyond any integer, then a few bytes and the close",
       [](const ReceivedRequest&) {
         // The 20 digits exceed 18446744073709551615, the largest unsigned 64-bit value. The call
         // must report the size limit, not a wrapped length or a body cut short after "abc".
         return ServerReply{"HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\nabc"};
       },
       too_large},
      {"a new redirect each time",
       [&](const ReceivedRequest&) {
         return respond(302, "Found", {"Location: /hop" + std::to_string(++hop)}, "");
       },
       "): error following redirect for url ("},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackServer server(c.answer);
    // The clock starts once the server exists, so the 5 s bound below covers the call alone and
    // leaves 3 s of slack over the 2 s passed to send.
    const auto start = std::chrono::steady_clock::now();
    const auto result = send({server.url("/"), "GET", {}, {}, {}, {}, {}}, 2s);
    ASSERT_FALSE(result.ok());
    // Only a part is compared, because the request failures also contain the server's own URL.
    EXPECT_NE(result.error().message.find(c.message), std::string::npos) << result.error().message;
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  }
  // Runs after all the failures above, so anything they left behind that spoils later calls would
  // show here.
  LoopbackServer fine([](const ReceivedRequest&) { return respond(200, "OK", {}, "fine"); });
  const auto after = send({fine.url("/"), "GET", {}, {}, {}, {}, {}});
  ASSERT_TRUE(after.ok());
  EXPECT_EQ(after.value().body, "fine");
}

// Trailers up to their limit are read and dropped: the body arrives, the
// head holds only the head's own lines.
TEST(MakeRequestHostile, TrailersUpToTheLimitAreRead) {
  const std::string line = "X-Trailer: " + std::string(1000, 'y') + "\r\n";
  // The loop holds back two bytes for the empty line that ends the block. Each line is 11 + 1000 +
  // 2 = 1013 bytes, so under a limit of 64 KiB it stops after 64 lines, at 64832 bytes.
  std::string trailers;
  while (trailers.size() + line.size() + 2 <= http_client::max_trailer_bytes) trailers += line;
  // A last line fills the block up to the limit exactly, its end included.
  const std::size_t rest = http_client::max_trailer_bytes - 2 - trailers.size();
  // Continuing that example, `rest` is 65536 - 2 - 64832 = 702: a name of 697 letters and five
  // bytes for the colon, space, value and line end. `rest` must stay above 5, or the name is empty
  // or the unsigned subtraction wraps.
  trailers += std::string(rest - 5, 'z') + ": v\r\n\r\n";
  ASSERT_EQ(trailers.size(), http_client::max_trailer_bytes);
  LoopbackServer server([&](const ReceivedRequest&) {
    return ServerReply{
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nX-Head: 1\r\n\r\n"
        "5\r\nhello\r\n0\r\n" +
        trailers};
  });
  const auto result = send({server.url("/"), "GET", {}, {}, {}, {}, {}});
  ASSERT_TRUE(result.ok()) << result.error().message;
  EXPECT_EQ(result.value().body, "hello");
  for (const auto& header : result.value().headers) EXPECT_NE(header.key, "x-trailer");
}

TEST(MakeRequestHostile, BodiesUpToTheLimitArrive) {
  // The body is exactly as long as the limit, so the limit itself must still be accepted.
  // Comparing sizes below keeps a failure from printing both bodies.
  const std::string body(http_client::max_body_bytes, 'b');
  LoopbackServer server([&](const ReceivedRequest&) { return respond(200, "OK", {}, body); });
  const auto result = send({server.url("/"), "GET", {}, {}, {}, {}, {}});
  ASSERT_TRUE(result.ok()) << result.error().message;
  EXPECT_EQ(result.value().body.size(), body.size());
}

}  // namespace
}  // namespace varqo::request
