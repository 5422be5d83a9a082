/*
 * Exercises the `make_request` command from its JSON arguments to its JSON reply, against a
 * loopback server that echoes what it received. A successful reply carries the response record.
 * Failures of the request itself come back as an object with a kind and a message, while arguments
 * that cannot be read come back as a plain JSON string. The last test goes through the driver
 * program and is built when its path is defined.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "support/commands.hpp"
#include "support/loopback_server.hpp"

namespace varqo::request {
namespace {

using nlohmann::json;
using testing::call_and_wait;
using testing::LoopbackServer;
using testing::ReceivedRequest;
using testing::respond;

TEST(MakeRequestCommand, AnswersTheResponseRecord) {
  // Echoes the method and body, so the reply shows what was really sent.
  LoopbackServer server([](const ReceivedRequest& r) {
    return respond(404, "Nope", {"X-A: 1"}, r.method + " " + r.body);
  });
  // Gives the input as a positional array of seven elements, with nulls in the last three.
  // `Update` goes out as PUT, and the JSON body is rewritten with sorted keys.
  const Reply reply = call_and_wait(
      "make_request",
      json{{"input",
            json::array({server.address() + "/p", "Update", json::array({json::array({"k", "v"})}),
                         R"({"b":1,"a":2})", nullptr, nullptr, nullptr})}});
  ASSERT_TRUE(reply.ok) << reply.json;
  const json answer = json::parse(reply.json);
  EXPECT_EQ(answer["status"], 404);
  // The text belongs to the code 404; the server's own phrase "Nope" is discarded.
  EXPECT_EQ(answer["statusText"], "Not Found");
  EXPECT_EQ(answer["headers"][0], (json{{"key", "x-a"}, {"value", "1"}}));
  EXPECT_EQ(answer["body"], R"(PUT {"a":2,"b":1})");
  EXPECT_TRUE(answer["durationMs"].is_number_unsigned());
  // Declared member order, compact.
  EXPECT_EQ(
      reply.json.rfind(
          R"({"status":404,"statusText":"Not Found","headers":[{"key":"x-a","value":"1"},)", 0),
      0u)
      << reply.json;
  EXPECT_EQ(server.requests().at(0).values("k"), std::vector<std::string>{"v"});
}

TEST(MakeRequestCommand, FailuresAndRefusals) {
  // The first two rows reach the request code and fail there. The others fail while the arguments
  // are read: a missing member, an array of six instead of seven, no `input` at all, and a null
  // `input`.
  const std::vector<std::pair<json, std::string>> cases = {
      {json{{"input", {{"url", "x"}, {"method", "GE T"}, {"headers", json::array()}}}},
       R"({"kind":"invalid_method","message":"GE T"})"},
      {json{{"input", {{"url", ""}, {"method", "GET"}, {"headers", json::array()}}}},
       R"({"kind":"network","message":"Request failed (GET http://): builder error"})"},
      {json{{"input", {{"url", "u"}, {"method", "GET"}}}},
       R"("invalid args `input` for command `make_request`: missing field `headers`")"},
      {json{{"input", json::array({"u", "GET", json::array(), nullptr, nullptr, nullptr})}},
       R"("invalid args `input` for command `make_request`: invalid length 6, expected struct RequestInput with 7 elements")"},
      {json::object(),
       R"("invalid args `input` for command `make_request`: command make_request missing required key input")"},
      {json{{"input", nullptr}},
       R"("invalid args `input` for command `make_request`: invalid type: null, expected struct RequestInput")"},
  };
  for (const auto& [args, expected] : cases) {
    const Reply reply = call_and_wait("make_request", args);
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.json, expected);
  }
}

#ifdef VARQO_INVOKE_PATH
TEST(MakeRequestCommand, ThroughTheDriver) {
  LoopbackServer server(
      [](const ReceivedRequest& r) { return respond(200, "Fine", {}, r.target); });
  // The shell receives the JSON in single quotes, which works because this JSON contains none.
  const std::string command =
      std::string(VARQO_INVOKE_PATH) + " make_request '" +
      json{{"input", {{"url", server.url("/d")}, {"method", "GET"}, {"headers", json::array()}}}}
          .dump() +
      "'";
  // The deleter is `pclose`, so the pipe is closed when the test ends, also after a failed
  // assertion.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  ASSERT_TRUE(pipe);
  std::string output;
  char buffer[4096];
  while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe.get())) output.append(buffer, n);
  // Parsing the whole output requires it to be one JSON value, with the response under `ok`.
  const json line = json::parse(output);
  EXPECT_EQ(line["ok"]["status"], 200);
  EXPECT_EQ(line["ok"]["statusText"], "OK");
  EXPECT_EQ(line["ok"]["body"], "/d");
}
#endif

}  // namespace
}  // namespace varqo::request
