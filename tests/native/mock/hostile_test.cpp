// A running mock server against peers that do not play fair: every request
// is answered or refused, the connection's framing is never in doubt, and
// the server keeps serving afterwards.
#include <gtest/gtest.h>

#include <thread>

#include <nlohmann/json.hpp>

#include "mock/mock_manager.hpp"
#include "support/raw_client.hpp"
#include "support/run_task.hpp"

namespace varqo::mock {
namespace {

using namespace std::chrono_literals;
using testing::RawClient;

// Runs a real server for the lifetime of the object. The destructor stops it even when a failed
// ASSERT leaves the test early.
struct Running {
  explicit Running(MockConfig config) {
    auto started = testing::run(manager.start(config));
    EXPECT_TRUE(started.ok());
    const auto& url = started.value().url;
    // The port is the number after the last colon of the URL.
    port = static_cast<std::uint16_t>(std::stoi(url.substr(url.rfind(':') + 1)));
  }
  ~Running() { testing::run(manager.stop_all()); }

  // Sends `bytes` while reading, so a server that stops reading early can
  // still be heard; answers what came back and whether the server closed.
  std::string exchange(const std::string& bytes, bool* closed = nullptr) {
    RawClient client(port);
    std::thread sender([&] {
      client.send(bytes);
      client.finish_sending();
    });
    auto answer = client.read(3s, closed);
    // The thread uses client and bytes by reference, so it must end before this function returns.
    sender.join();
    return answer;
  }

  // Connection: close asks the server to close once it has answered, which marks the end of the
  // answer.
  std::string get(const std::string& path) {
    return exchange("GET " + path + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  }

  MockManager manager;
  std::uint16_t port = 0;
};

MockConfig config() {
  MockConfig c;
  c.path = "users";
  c.methods = {"GET", "POST", "PUT", "DELETE"};
  c.status = 200;
  c.body = "B";
  // One field is enough to count as data, so requests get generated records named Ann and not the
  // body B.
  c.fields = {{"name", "string", "Ann"}};
  return c;
}

// The object itself is one level, so deep(127) nests 128 levels and deep(128) nests 129.
std::string deep(std::size_t depth) {
  return "{\"name\":" + std::string(depth, '[') + std::string(depth, ']') + "}";
}

// The head must end with a line break, as the length header follows directly. The length is
// computed from the body, so a refusal is due to the content and not to a wrong count.
std::string with_length(const std::string& head, const std::string& body) {
  return head + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Moves on by one character after each hit, so overlapping matches would count too.
std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(MockServerHostile, EveryRequestIsAnsweredAndTheServerLives) {
  Running server(config());
  const std::string trailers = "X-Trailer: " + std::string(100, 'y') + "\r\n";
  struct Case {
    std::string name;
    std::string bytes;
    std::string status_line;  // the one answer expected, after which the server closes
  };
  // One valid chunk and the closing zero chunk, followed by 20,000 trailer lines of 113 bytes,
  // about 2.3 megabytes. The blank line that ends the request is added in the table.
  std::string trailer_flood =
      "POST /users HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nx\r\n0\r\n";
  for (int k = 0; k < 20'000; ++k) trailer_flood += trailers;
  const std::vector<Case> cases = {
      {"nested 128 deep, as deep as bodies are read",
       with_length("POST /users HTTP/1.1\r\nConnection: close\r\n", deep(127)), "HTTP/1.1 201"},
      {"nested 129 deep", with_length("PUT /users/3 HTTP/1.1\r\nConnection: close\r\n", deep(128)),
       "HTTP/1.1 400"},
      {"nested 1,000,000 deep",
       with_length("POST /users HTTP/1.1\r\nConnection: close\r\n", deep(1'000'000)),
       "HTTP/1.1 400"},
      {"gzip coding, then a second request",
       "POST /users HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\nGET /users/smuggled "
       "HTTP/1.1\r\n\r\n",
       "HTTP/1.1 400"},
      {"chunked, then gzip",
       "POST /users HTTP/1.1\r\nTransfer-Encoding: chunked, gzip\r\n\r\n1\r\nx\r\n0\r\n\r\n",
       "HTTP/1.1 400"},
      {"gzip, then chunked",
       "POST /users HTTP/1.1\r\nTransfer-Encoding: gzip\r\nTransfer-Encoding: "
       "chunked\r\n\r\n1\r\nx\r\n0\r\n\r\n",
       "HTTP/1.1 400"},
      {"gzip coding with a length",
       "POST /users HTTP/1.1\r\nTransfer-Encoding: gzip\r\nContent-Length: 1\r\n\r\nx",
       "HTTP/1.1 400"},
      {"two megabytes of trailers", trailer_flood + "\r\n", "HTTP/1.1 400"},
      {"a megabyte of chunk extension",
       "POST /users HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n1;" + std::string(1 << 20, 'e') +
           "\r\nx\r\n0\r\n\r\n",
       "HTTP/1.1 400"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool closed = false;
    const auto answer = server.exchange(c.bytes, &closed);
    EXPECT_TRUE(answer.starts_with(c.status_line)) << answer.substr(0, 200);
    // A second status line would mean that bytes left over from the refused request, such as GET
    // /users/smuggled, were read as a request of their own.
    EXPECT_EQ(count(answer, "HTTP/1.1 "), 1u) << answer.substr(0, 200);
    // After a framing error nothing tells where the next request would start, so the connection
    // has to end.
    EXPECT_TRUE(closed);
    EXPECT_TRUE(server.get("/users/1").starts_with("HTTP/1.1 200")) << "server gone";
  }
}

TEST(MockServerHostile, ConfiguredFramingHeadersAreLeftOut) {
  auto c = config();
  // The server works out its own framing headers. A configured length of 999 would leave a client
  // waiting for bytes that never come.
  c.headers = {{"Content-Length", "999"}, {"Transfer-Encoding", "chunked"}, {"X-Kept", "1"}};
  Running server(c);
  // Two requests on one connection: both answers must parse as sent.
  RawClient client(server.port);
  // Both requests go out at once on a connection that stays open, so a wrong length in the first
  // answer would garble the second.
  client.send("GET /users/1 HTTP/1.1\r\nHost: x\r\n\r\nGET /users/2 HTTP/1.1\r\nHost: x\r\n\r\n");
  const auto answers = client.read(500ms);
  EXPECT_EQ(count(answers, "HTTP/1.1 200"), 2u) << answers;
  // Two length headers for two answers: each answer has its own and neither has a duplicate.
  EXPECT_EQ(count(answers, "content-length: "), 2u) << answers;
  EXPECT_EQ(count(answers, "content-length: 999"), 0u) << answers;
  EXPECT_EQ(count(answers, "transfer-encoding"), 0u) << answers;
  EXPECT_EQ(count(answers, "x-kept: 1"), 2u) << answers;
  EXPECT_NE(answers.find(R"({"id":2,"name":"Ann"})"), std::string::npos) << answers;
}

// The history goes out entry by entry; what arrives is exactly what the
// length announced, and reads as the entries that were logged.
TEST(MockServerHostile, LargeHistoryIsSentWhole) {
  Running server(config());
  const std::string control(1 << 20, '\x01');
  for (int k = 0; k < 4; ++k)
    ASSERT_TRUE(
        server.exchange(with_length("POST /users HTTP/1.1\r\nConnection: close\r\n", control))
            .starts_with("HTTP/1.1 201"));
  const auto answer = server.get("/__history");
  const auto split = answer.find("\r\n\r\n");
  ASSERT_NE(split, std::string::npos);
  const std::string head = answer.substr(0, split), body = answer.substr(split + 4);
  // Compares the announced length with the bytes that really arrived.
  EXPECT_NE(head.find("content-length: " + std::to_string(body.size())), std::string::npos) << head;
  const auto history = nlohmann::json::parse(body);
  ASSERT_EQ(history.size(), 4u);
  for (const auto& entry : history) EXPECT_EQ(entry["body"], control);

  // HEAD announces the same length as GET but ends at the blank line, without a body. The equal
  // length also shows that reading the history adds no entry to it.
  const auto head_only = server.exchange("HEAD /__history HTTP/1.1\r\nConnection: close\r\n\r\n");
  EXPECT_NE(head_only.find("content-length: " + std::to_string(body.size())), std::string::npos);
  EXPECT_TRUE(head_only.ends_with("\r\n\r\n"));
}

}  // namespace
}  // namespace varqo::mock
