#include <gtest/gtest.h>

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <thread>

#include "http/server/head.hpp"
#include "http/server/server.hpp"
#include "support/raw_client.hpp"

namespace varqo::http {
namespace {

using namespace std::chrono_literals;

using testing::RawClient;

Router echo_router() {
  Router router;
  router.add("/fixed", {}, [](Request&) -> boost::asio::awaitable<Response> {
    co_return Response{200, {{"content-type", "text/plain"}}, "fixed"};
  });
  router.add("/get", {"GET"}, {.query = true}, [](Request& r) -> boost::asio::awaitable<Response> {
    co_return Response{200, {}, "get " + r.params["q"]};
  });
  router.add("/get-head", {"GET", "HEAD"}, {}, [](Request& r) -> boost::asio::awaitable<Response> {
    co_return Response{200, {}, r.method};
  });
  router.add_catch_all(
      {.query = true, .body = true}, [](Request& r) -> boost::asio::awaitable<Response> {
        Response response;
        response.body = r.method + " " + r.capture + " " + std::to_string(r.body.size());
        for (const auto& [k, v] : r.params) response.body += " " + k + "=" + v;
        co_return response;
      });
  return router;
}

// The echo routes, and two for peers that take their time: "/large"
// streams 256 MiB, "/held" keeps its request a second in its handler.
constexpr std::uint64_t large_piece = 64 * 1024, large_pieces = 4096;
Router patient_router() {
  Router router = echo_router();
  router.add("/large", {}, [](Request&) -> boost::asio::awaitable<Response> {
    Response response;
    response.stream =
        BodyStream{large_piece * large_pieces, [n = std::uint64_t{0}](std::string& out) mutable {
                     out.append(large_piece, 'x');
                     return ++n < large_pieces;
                   }};
    co_return response;
  });
  router.add("/held", {}, [](Request&) -> boost::asio::awaitable<Response> {
    boost::asio::steady_timer pause(co_await boost::asio::this_coro::executor, 1s);
    co_await pause.async_wait(boost::asio::use_awaitable);
    co_return Response{200, {}, "held"};
  });
  return router;
}

struct Running {
  explicit Running(Limits limits = {}, Router router = echo_router()) {
    boost::system::error_code error;
    server = Server::bind(0, limits, error);
    EXPECT_TRUE(server) << error.message();
    server->start(std::move(router));
  }
  ~Running() {
    if (server) server->shutdown();
  }
  std::string get(const std::string& path, const std::string& method = "GET") {
    RawClient client(server->port());
    client.send(method + " " + path + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    return client.read(2s);
  }
  std::shared_ptr<Server> server;
};

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit = 3s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(5ms);
  }
  return condition();
}

TEST(ServerCore, RoutingAndExtraction) {
  Running r;
  EXPECT_NE(r.get("/fixed?a=1").find("\r\n\r\nfixed"), std::string::npos);
  EXPECT_NE(r.get("/a%20b/c?x=1&x=2&y=a+b%21&z").find("GET a b/c 0 x=2 y=a b! z="),
            std::string::npos);
  EXPECT_NE(r.get("/bad%zzescape").find("GET bad%zzescape"), std::string::npos);
  EXPECT_TRUE(r.get("/").starts_with("HTTP/1.1 404 Not Found\r\n"));
  EXPECT_TRUE(r.get("/%ff").starts_with("HTTP/1.1 400 "));
}

TEST(ServerCore, RoutesForSomeMethodsRefuseTheOthers) {
  Running r;
  struct Case {
    std::string method, path, status_line, allow;
  };
  const std::vector<Case> cases = {
      {"GET", "/get?q=1", "HTTP/1.1 200", ""},
      {"POST", "/get", "HTTP/1.1 405", "allow: GET\r\n"},
      {"HEAD", "/get", "HTTP/1.1 405", "allow: GET\r\n"},
      {"get", "/get", "HTTP/1.1 405", "allow: GET\r\n"},
      // The method is checked before the query is read.
      {"PUT", "/get?q=%ff", "HTTP/1.1 405", "allow: GET\r\n"},
      {"HEAD", "/get-head", "HTTP/1.1 200", ""},
      {"DELETE", "/get-head", "HTTP/1.1 405", "allow: GET,HEAD\r\n"},
  };
  for (const auto& c : cases) {
    const auto answer = r.get(c.path, c.method);
    EXPECT_TRUE(answer.starts_with(c.status_line)) << c.method << " " << c.path << " -> " << answer;
    if (!c.allow.empty()) EXPECT_NE(answer.find(c.allow), std::string::npos) << answer;
  }
  EXPECT_NE(r.get("/get?q=1").find("\r\n\r\nget 1"), std::string::npos);
  EXPECT_TRUE(r.get("/get?q=%ff").starts_with("HTTP/1.1 400"));
  EXPECT_NE(r.get("/get-head").find("\r\n\r\nGET"), std::string::npos);
}

TEST(ServerCore, BadInputIsRefusedAndOthersAreStillServed) {
  Running r({.header_bytes = 1024});
  struct Case {
    std::string bytes;
    std::string status_line;
  };
  const std::vector<Case> cases = {
      {"GARBAGE\r\n\r\n", "HTTP/1.1 400"},
      {"GET / HTTP/9.9\r\n\r\n", "HTTP/1.1 400"},
      {"GET /x HTTP/1.1\r\nBad Header\r\n\r\n", "HTTP/1.1 400"},
      {"GET /x HTTP/1.1\r\nX: " + std::string(2000, 'a') + "\r\n\r\n", "HTTP/1.1 431"},
      {"POST /x HTTP/1.1\r\nContent-Length: 99999999999\r\n\r\n", "HTTP/1.1 413"},
      {"POST /x HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab", "HTTP/1.1 400"},
      {"POST /x HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", "HTTP/1.1 400"},
  };
  for (const auto& c : cases) {
    RawClient client(r.server->port());
    client.send(c.bytes);
    bool closed = false;
    const auto answer = client.read(2s, &closed);
    EXPECT_TRUE(answer.starts_with(c.status_line)) << c.bytes.substr(0, 60) << " -> " << answer;
    EXPECT_TRUE(closed);
  }
  EXPECT_NE(r.get("/still").find("GET still"), std::string::npos);
  EXPECT_TRUE(eventually([&] { return r.server->open_connections() == 0; }));
}

TEST(ServerCore, ChunkedBodyBeyondLimit) {
  Running r({.body_bytes = 1000});
  RawClient client(r.server->port());
  std::string request = "POST /x HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n";
  for (int k = 0; k < 3; ++k) request += "190\r\n" + std::string(400, 'a') + "\r\n";
  client.send(request + "0\r\n\r\n");
  EXPECT_TRUE(client.read(2s).starts_with("HTTP/1.1 413"));
}

// A client that sends its whole request before it reads (as curl may) is not
// reset mid-send and still gets the refusal: the server reads and drops the
// rest of the request before it closes.
TEST(ServerCore, RefusalReachesAClientStillSending) {
  Running r({.body_bytes = 1000});
  for (const char* framing : {"Content-Length: 4194304", "Transfer-Encoding: chunked"}) {
    RawClient client(r.server->port());
    std::string request = "POST /x HTTP/1.1\r\nHost: x\r\n" + std::string(framing) + "\r\n\r\n";
    if (framing[0] == 'C')
      request += std::string(4 * 1024 * 1024, 'a');
    else
      for (int k = 0; k < 1024; ++k) request += "1000\r\n" + std::string(4096, 'a') + "\r\n";
    EXPECT_TRUE(client.send(request)) << framing;
    EXPECT_TRUE(client.read(2s).starts_with("HTTP/1.1 413")) << framing;
  }
}

TEST(ServerCore, SlowAndSilentClientsAreCut) {
  Running r({.header_timeout = 300ms, .body_timeout = 300ms});
  RawClient silent(r.server->port());
  RawClient slow(r.server->port());
  RawClient slow_body(r.server->port());
  slow.send("GET /x HTTP/1.1\r\nHost:");
  slow_body.send("POST /x HTTP/1.1\r\nContent-Length: 10\r\n\r\nabc");
  const auto started = std::chrono::steady_clock::now();
  for (auto* client : {&silent, &slow, &slow_body}) {
    bool closed = false;
    client->read(3s, &closed);
    EXPECT_TRUE(closed);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
  EXPECT_TRUE(eventually([&] { return r.server->open_connections() == 0; }));
}

// Past the limit, the connection that waited longest for a request makes
// room; a connection whose request is with its handler is never cut, and new
// ones wait while every connection is so.
TEST(ServerCore, OpenConnectionsAreBounded) {
  const std::string get = "GET /x HTTP/1.1\r\nConnection: close\r\n\r\n";
  {
    Running r({.max_connections = 3});
    RawClient oldest(r.server->port());
    ASSERT_TRUE(eventually([&] { return r.server->open_connections() == 1; }));
    RawClient idle_a(r.server->port()), idle_b(r.server->port());
    ASSERT_TRUE(eventually([&] { return r.server->open_connections() == 3; }));
    RawClient late(r.server->port());
    late.send(get);
    EXPECT_NE(late.read(2s).find("GET x 0"), std::string::npos);
    bool closed = false;
    oldest.read(2s, &closed);
    EXPECT_TRUE(closed) << "the longest idle connection made room";
    EXPECT_LE(r.server->open_connections(), 3u);
  }
  Running r({.max_connections = 2, .slow_peer_grace = 50ms}, patient_router());
  std::vector<std::unique_ptr<RawClient>> held;
  for (int k = 0; k < 2; ++k) {
    held.push_back(std::make_unique<RawClient>(r.server->port()));
    held.back()->send("GET /held HTTP/1.1\r\nConnection: close\r\n\r\n");
  }
  ASSERT_TRUE(eventually([&] { return r.server->open_connections() == 2; }));
  std::this_thread::sleep_for(200ms);  // both requests with their handler
  RawClient late(r.server->port());
  late.send(get);
  EXPECT_EQ(late.read(500ms), "") << "waits while every request is with its handler";
  for (auto& client : held) EXPECT_NE(client->read(2s).find("\r\n\r\nheld"), std::string::npos);
  EXPECT_NE(late.read(2s).find("GET x 0"), std::string::npos);
}

// An answer has one deadline from its first byte to its last: a peer that
// takes a large answer a little at a time, steadily, still loses its
// connection there (what the system had buffered may reach it later).
TEST(ServerCore, AnAnswerTakenSlowlyIsCutAtItsLimit) {
  Running r({.answer_timeout = 1s}, patient_router());
  RawClient reader(r.server->port());
  reader.send("GET /large HTTP/1.1\r\n\r\n");
  std::atomic<bool> stop{false};
  std::uint64_t taken = 0;
  std::thread take([&] {
    bool closed = false;
    while (!stop && !closed) {
      // About 6 MiB a second: each piece goes out well within the limit,
      // the whole answer would take some forty seconds.
      taken += reader.read_some(64 * 1024, 500ms, &closed).size();
      std::this_thread::sleep_for(10ms);
    }
  });
  ASSERT_TRUE(eventually([&] { return r.server->open_connections() == 1; }));
  const auto started = std::chrono::steady_clock::now();
  EXPECT_TRUE(eventually([&] { return r.server->open_connections() == 0; }, 4s));
  EXPECT_LT(std::chrono::steady_clock::now() - started, 2500ms);
  stop = true;
  take.join();
  EXPECT_LT(taken, large_piece * large_pieces);
}

// A full server makes room by closing the connection that has gone longest
// without progress, whatever it is doing, once it is past its grace: a body
// that trickles in a byte at a time and an answer nobody takes count as no
// progress; a request with its handler is left alone. New requests are
// answered at once.
TEST(ServerCore, AFullServerClosesTheConnectionLongestWithoutProgress) {
  Running r({.max_connections = 4, .slow_peer_grace = 200ms}, patient_router());
  const auto port = r.server->port();
  const auto open = [&](std::size_t n) {
    EXPECT_TRUE(eventually([&] { return r.server->open_connections() == n; }));
    std::this_thread::sleep_for(30ms);  // each one a clearly later start
  };
  RawClient held(port);  // the oldest
  held.send("GET /held HTTP/1.1\r\n\r\n");
  open(1);
  RawClient trickling(port);
  trickling.send("POST /p HTTP/1.1\r\nContent-Length: 1000\r\n\r\n");
  std::atomic<bool> stop{false};
  std::thread trickle([&] {
    while (!stop && trickling.send("a")) std::this_thread::sleep_for(20ms);
  });
  open(2);
  RawClient not_reading(port);
  not_reading.send("GET /large HTTP/1.1\r\n\r\n");
  open(3);
  RawClient idle(port);
  idle.send("GET /x HTTP/1.1\r\n\r\n");
  EXPECT_NE(idle.read(300ms).find("GET x 0"), std::string::npos);
  open(4);
  std::this_thread::sleep_for(250ms);  // everyone past the grace

  const auto answered_quickly = [&](RawClient& client) {
    const auto asked = std::chrono::steady_clock::now();
    client.send("GET /x HTTP/1.1\r\n\r\n");
    EXPECT_NE(client.read_some(4096, 1s).find("GET x 0"), std::string::npos);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 1s);
  };
  const auto is_closed = [](RawClient& client) {
    bool closed = false;
    client.read(1s, &closed);
    return closed;
  };
  RawClient first(port);
  answered_quickly(first);
  EXPECT_TRUE(is_closed(trickling)) << "the trickling body went first";
  stop = true;
  trickle.join();
  RawClient second(port);
  answered_quickly(second);
  EXPECT_TRUE(is_closed(not_reading)) << "then the answer nobody took";
  bool closed = false;
  idle.read_some(1, 50ms, &closed);
  EXPECT_FALSE(closed) << "a connection idle for less time stays";
  EXPECT_NE(held.read(2s).find("\r\n\r\nheld"), std::string::npos)
      << "a request with its handler is never cut";
}

// A connection that waited in the system's queue can hold part of a request
// and its peer's end of stream by the time it is accepted: the server still
// sees the end instead of waiting out the body's deadline.
TEST(ServerCore, AConnectionWhosePeerClosedBeforeItWasAcceptedEnds) {
  Running r({.max_connections = 1});
  RawClient first(r.server->port());
  first.send("POST /p HTTP/1.1\r\nConnection: close\r\nContent-Length: 4\r\n\r\nab");
  ASSERT_TRUE(eventually([&] { return r.server->open_connections() == 1; }));
  std::this_thread::sleep_for(200ms);
  RawClient queued(r.server->port());
  queued.send("POST /p HTTP/1.1\r\nContent-Length: 100000\r\n\r\n" + std::string(5000, 'a'));
  queued.finish_sending();
  first.send("cd");
  EXPECT_NE(first.read(2s).find("POST p 4"), std::string::npos);
  bool closed = false;
  queued.read(3s, &closed);
  EXPECT_TRUE(closed);
  EXPECT_TRUE(eventually([&] { return r.server->open_connections() == 0; }));
}

TEST(ServerCore, KeepAliveAndPipelining) {
  Running r;
  RawClient client(r.server->port());
  client.send("GET /a HTTP/1.1\r\nHost: x\r\n\r\nPOST /b HTTP/1.1\r\nContent-Length: 3\r\n\r\nxyz");
  const auto both = client.read(300ms);
  EXPECT_NE(both.find("GET a 0"), std::string::npos) << both;
  EXPECT_NE(both.find("POST b 3"), std::string::npos) << both;
  client.send("HEAD /c HTTP/1.1\r\n\r\n");
  const auto head = client.read(300ms);
  EXPECT_NE(head.find("content-length: 8\r\n"), std::string::npos) << head;
  EXPECT_TRUE(head.ends_with("\r\n\r\n")) << "HEAD answered with a body";
}

// One connection, each row's pieces sent with a pause between them so the
// server has emptied the socket before the next arrives: every request is
// answered whether it came whole, in pieces, or in a burst larger than one
// read with another request behind it.
TEST(ServerCore, RequestsArrivingInPiecesAndInBursts) {
  Running r;
  const std::string long_post =
      "POST /long HTTP/1.1\r\nContent-Length: 200000\r\n\r\n" + std::string(200000, 'b');
  const std::string short_get = "GET /short HTTP/1.1\r\n\r\n";
  struct Case {
    std::vector<std::string> pieces;
    std::vector<std::string> answers;
  };
  const std::vector<Case> cases = {
      {{short_get}, {"GET short 0"}},
      {{"POST /pie", "ces HTTP/1.1\r\nContent-Len", "gth: 6\r\n\r", "\nab", "cdef"},
       {"POST pieces 6"}},
      {{long_post + short_get}, {"POST long 200000", "GET short 0"}},
      {{long_post}, {"POST long 200000"}},
      {{short_get}, {"GET short 0"}},
      {{"GET /a HTTP/1.1\r\n\r\nGET /b HT", "TP/1.1\r\n\r\n"}, {"GET a 0", "GET b 0"}},
  };
  RawClient client(r.server->port());
  for (const auto& c : cases) {
    for (const auto& piece : c.pieces) {
      ASSERT_TRUE(client.send(piece));
      std::this_thread::sleep_for(20ms);
    }
    const auto answer = client.read(300ms);
    std::size_t at = 0;
    for (const auto& expected : c.answers) {
      at = answer.find("\r\n\r\n" + expected, at);
      ASSERT_NE(at, std::string::npos) << expected << " missing from: " << answer.substr(0, 300);
    }
    EXPECT_EQ(answer.find("\r\n\r\n", at + 4 + c.answers.back().size()), std::string::npos)
        << answer;
  }
}

TEST(ServerCore, ShutdownClosesIdleConnectionsAndFreesTheServer) {
  Running r;
  RawClient idle(r.server->port());
  idle.send("GET /a HTTP/1.1\r\n\r\n");
  EXPECT_NE(idle.read(300ms).find("GET a"), std::string::npos);
  std::weak_ptr<Server> weak = r.server;
  const auto port = r.server->port();
  r.server->shutdown();
  r.server.reset();
  bool closed = false;
  idle.read(2s, &closed);
  EXPECT_TRUE(closed);
  EXPECT_TRUE(eventually([&] { return weak.expired(); }));
  EXPECT_FALSE(RawClient(port).connected());
}

// A streamed body goes out piece by piece with the length announced up
// front; one that does not keep to it ends the connection.
TEST(ServerCore, StreamedBodies) {
  const auto streamed = [](std::uint64_t length, std::vector<std::string> pieces) {
    return [length, pieces](Request&) -> boost::asio::awaitable<Response> {
      Response response;
      response.stream = BodyStream{length, [pieces, i = std::size_t{0}](std::string& out) mutable {
                                     if (i < pieces.size()) out += pieces[i++];
                                     return i < pieces.size();
                                   }};
      response.headers = {{"content-length", "1"}, {"transfer-encoding", "chunked"}};
      co_return response;
    };
  };
  Router router;
  router.add("/exact", {}, streamed(6, {"ab", "", "cd", "ef"}));
  router.add("/short", {}, streamed(10, {"ab", "cd"}));
  router.add("/long", {}, streamed(3, {"ab", "cd"}));
  boost::system::error_code error;
  auto server = Server::bind(0, {}, error);
  ASSERT_TRUE(server);
  server->start(std::move(router));

  RawClient client(server->port());
  client.send("GET /exact HTTP/1.1\r\n\r\nHEAD /exact HTTP/1.1\r\n\r\n");
  EXPECT_EQ(client.read(300ms),
            "HTTP/1.1 200 OK\r\ncontent-length: 6\r\n\r\nabcdef"
            "HTTP/1.1 200 OK\r\ncontent-length: 6\r\n\r\n");
  // Never more than announced, so the next answer cannot be misread.
  for (const auto& [path, length] : {std::pair{"/short", 10u}, std::pair{"/long", 3u}}) {
    RawClient cut(server->port());
    cut.send(std::string("GET ") + path + " HTTP/1.1\r\n\r\n");
    bool closed = false;
    const auto answer = cut.read(2s, &closed);
    EXPECT_TRUE(closed) << path;
    const auto body = answer.find("\r\n\r\n");
    ASSERT_NE(body, std::string::npos) << path;
    EXPECT_LT(answer.size() - body - 4, length) << path;
  }
  server->shutdown();
}

// The quick head writer must give the bytes the general one gives wherever
// it does not decline.
TEST(ServerCore, QuickHeadMatchesTheGeneralWriter) {
  const std::vector<Headers> header_sets = {
      {},
      {{"content-type", "application/json"}, {"X-Custom", "  padded\t "}},
      {{"Content-Length", "99"}, {"transfer-encoding", "chunked"}, {"a", "1"}},
      {{"bad name", "v"}, {"ok", "line\r\nbreak"}, {"empty", ""}, {"dup", "1"}, {"dup", "2"}},
      {{"connection", "upgrade"}, {"x", "y"}},
      {{"x-long", std::string(70000, 'v')}},
  };
  for (const auto& headers : header_sets)
    for (const unsigned version : {10u, 11u})
      for (const unsigned status : {100u, 200u, 204u, 404u, 599u})
        for (const bool keep_alive : {false, true})
          for (const auto length :
               {std::optional<std::uint64_t>{}, std::optional<std::uint64_t>{12}}) {
            std::string quick, general;
            const bool taken = write_head(quick, version, status, headers, keep_alive, length);
            if (!taken) EXPECT_TRUE(quick.empty());
            try {
              write_head_generally(general, version, status, headers, keep_alive, length);
            } catch (const std::exception&) {
              // An overlong line, refused: the quick writer must have declined.
              EXPECT_FALSE(taken);
              continue;
            }
            if (taken) EXPECT_EQ(quick, general) << version << ' ' << status << ' ' << keep_alive;
          }
  std::string out;
  EXPECT_FALSE(write_head(out, 11, 200, {{"Connection", "upgrade"}}, true, 0));
}

}  // namespace
}  // namespace varqo::http
