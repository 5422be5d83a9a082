/*
 * Tests `make_request` over real loopback connections. A test usually starts a `LoopbackServer`
 * with a handler that decides the answer, passes a `RequestInput` to `send`, and compares the
 * result with the requests the server recorded. The connection count shows when a request was
 * refused before reaching the network. Error texts are compared in full, because they tell apart a
 * request that could not be built, one that could not be sent and a response body that failed
 * midway.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <latch>
#include <thread>

#include "lib/json_write.hpp"
#include "request/make_request.hpp"
#include "support/loopback_server.hpp"
#include "support/run_task.hpp"
#include "support/send_request.hpp"

namespace varqo::request {
namespace {

using namespace std::chrono_literals;
using testing::LoopbackServer;
using testing::ReceivedRequest;
using testing::respond;
using testing::send;
using testing::ServerReply;

ServerReply ok(const ReceivedRequest&) { return respond(200, "OK", {}, "ok"); }

// The positions are URL, method, headers, body, body type, authorisation type and authorisation
// value; the last four stay unset.
RequestInput get(std::string url) { return {std::move(url), "GET", {}, {}, {}, {}, {}}; }

// The request headers that did not come from the client itself.
std::vector<std::pair<std::string, std::string>> user_headers(const ReceivedRequest& r) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& [name, value] : r.headers) {
    const auto lowered = ReceivedRequest::lowered(name);
    // The name is lowered for the comparison, but the pair is returned as received and in order. A
    // user's own `Accept` is filtered out as well, so tests look at that one through `values`.
    if (lowered != "host" && lowered != "accept" && lowered != "content-length")
      out.emplace_back(name, value);
  }
  return out;
}

TEST(MakeRequest, SchemeRule) {
  EXPECT_EQ(request_url("host/a"), "http://host/a");
  EXPECT_EQ(request_url(""), "http://");
  EXPECT_EQ(request_url("HTTP://h/"), "http://HTTP://h/");
  EXPECT_EQ(request_url("https://h/"), "https://h/");
  EXPECT_EQ(request_url("http://h/"), "http://h/");
}

TEST(MakeRequest, PlainGetOnTheWire) {
  LoopbackServer server(ok);
  const auto result = send(get(server.address() + "/a?q=1"));
  ASSERT_TRUE(result.ok()) << result.error().message;
  EXPECT_EQ(result.value().status, 200);
  EXPECT_EQ(result.value().statusText, "OK");
  EXPECT_EQ(result.value().body, "ok");
  const auto r = server.requests().at(0);
  EXPECT_EQ(r.method, "GET");
  EXPECT_EQ(r.target, "/a?q=1");
  // Only what the client must send: no user agent, no encodings, no cookies.
  EXPECT_EQ(r.names(), (std::vector<std::string>{"host", "accept"}));
  EXPECT_EQ(r.values("accept"), std::vector<std::string>{"*/*"});
  EXPECT_TRUE(r.body.empty());
}

TEST(MakeRequest, Methods) {
  LoopbackServer server(ok);
  // `update` in any of these letter cases becomes PUT. Other methods go out unchanged, so `get`
  // stays in lower case, and `UPDATES` shows that the whole word must match.
  for (const auto& [method, sent] :
       std::vector<std::pair<std::string, std::string>>{{"update", "PUT"},
                                                        {"Update", "PUT"},
                                                        {"UPDATE", "PUT"},
                                                        {"get", "get"},
                                                        {"PATCH", "PATCH"},
                                                        {"DELETE", "DELETE"},
                                                        {"X-Custom!", "X-Custom!"},
                                                        {"UPDATES", "UPDATES"}}) {
    RequestInput input = get(server.url());
    input.method = method;
    const auto result = send(input);
    ASSERT_TRUE(result.ok()) << method << ": " << result.error().message;
    EXPECT_EQ(server.requests().back().method, sent);
  }
  // HEAD reads no body even when the server announces one.
  RequestInput head = get(server.url());
  head.method = "HEAD";
  const auto result = send(head);
  ASSERT_TRUE(result.ok()) << result.error().message;
  // The handler still answers with the body "ok", which must not show up in the result.
  EXPECT_EQ(result.value().body, "");
  EXPECT_EQ(server.requests().back().method, "HEAD");
}

TEST(MakeRequest, MethodsThatAreNotTokens) {
  LoopbackServer server(ok);
  // Spaces, line breaks, brackets, non-ASCII letters and an empty name are not allowed in an HTTP
  // method token. `UPDATE ` with its trailing space is not trimmed into PUT.
  for (const std::string method : {"GE T", "", "GET\r\n", "G\xC3\xA9T", "(GET)", "UPDATE "}) {
    RequestInput input = get(server.url());
    input.method = method;
    const auto result = send(input);
    ASSERT_FALSE(result.ok());
    // The message is the method exactly as given, without further text.
    EXPECT_EQ(result.error(), (CommandError{ErrorKind::invalid_method, method}));
  }
  // The method is checked before a connection is opened.
  EXPECT_EQ(server.connections(), 0u);
}

TEST(MakeRequest, FailureNamesTheMethodAsReceived) {
  // The request is meant to fail at the connection, so no server is started for it.
  RequestInput input = get("127.0.0.1:1/x");
  input.method = "update";
  const auto result = send(input);
  ASSERT_FALSE(result.ok());
  // The text keeps `update` rather than the PUT it stands for, and shows the URL after the scheme
  // was added.
  EXPECT_EQ(result.error(),
            (CommandError{ErrorKind::network,
                          "Request failed (update http://127.0.0.1:1/x): error sending request for "
                          "url (http://127.0.0.1:1/x)"}));
}

TEST(MakeRequest, UnparsableUrls) {
  // These fail before anything is sent, so the message ends in `builder error` and has no "for
  // url" part. The rows cover an empty host, an unclosed IPv6 bracket, a port above 65535 and a
  // space in the host.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "Request failed (GET http://): builder error"},
      {"http://[::1", "Request failed (GET http://[::1): builder error"},
      {"127.0.0.1:99999/", "Request failed (GET http://127.0.0.1:99999/): builder error"},
      {"exa mple.com", "Request failed (GET http://exa mple.com): builder error"},
  };
  for (const auto& [url, message] : cases) {
    const auto result = send(get(url));
    ASSERT_FALSE(result.ok()) << url;
    EXPECT_EQ(result.error(), (CommandError{ErrorKind::network, message}));
  }
}

TEST(MakeRequest, HeadersInOrder) {
  LoopbackServer server(ok);
  RequestInput input = get(server.url());
  // The header without a name is dropped, the one without a value is sent empty, and the repeated
  // `X-A` is sent twice in its original place instead of being merged.
  input.headers = {
      {"X-A", "1"}, {"", "dropped"}, {"x-b", ""}, {"X-A", "2"}, {"Accept", "text/html"}};
  ASSERT_TRUE(send(input).ok());
  const auto r = server.requests().at(0);
  EXPECT_EQ(user_headers(r), (std::vector<std::pair<std::string, std::string>>{
                                 {"x-a", "1"}, {"x-b", ""}, {"x-a", "2"}}));
  // The user's accept replaces the default one.
  EXPECT_EQ(r.values("accept"), std::vector<std::string>{"text/html"});
}

TEST(MakeRequest, HeadersThatAreNotHttpNeverReachTheWire) {
  LoopbackServer server(ok);
  // Line breaks, NUL and DEL are refused in a value; spaces, colons, line breaks and non-ASCII
  // letters are refused in a name. The string with the NUL is given its length, 5, because a plain
  // literal would end at the NUL.
  const std::vector<HeaderPair> bad = {
      {"X-A", "v\r\nInjected: 1"}, {"X-A", "v\nx"},       {"X-A", std::string("nul\0x", 5)},
      {"X-A", "del\x7F"},          {"X A", "v"},          {"X:A", "v"},
      {"X-\xC3\xA9", "v"},         {"X\r\nInjected", "v"}};
  for (const auto& header : bad) {
    RequestInput input = get(server.url());
    // The good header comes first to show that one bad header fails the whole request and is not
    // just left out.
    input.headers = {{"X-Good", "1"}, header};
    const auto result = send(input);
    ASSERT_FALSE(result.ok()) << header.key;
    EXPECT_EQ(result.error(),
              (CommandError{ErrorKind::network,
                            "Request failed (GET " + server.url() + "): builder error"}));
  }
  EXPECT_EQ(server.connections(), 0u);
  // Tabs and bytes above 127 are valid in a value.
  RequestInput input = get(server.url());
  input.headers = {{"X-A", "a\tb \xC3\xA9"}};
  ASSERT_TRUE(send(input).ok());
  // Index 0 is this request, as none of the refused ones reached the server.
  EXPECT_EQ(server.requests().at(0).values("x-a"), std::vector<std::string>{"a\tb \xC3\xA9"});
}

// One row of the body table: the input, then what must arrive. `content_types` lists each
// `Content-Type` value received, in order, so an empty list means the header was absent.
struct BodyCase {
  std::optional<std::string> body;
  std::optional<std::string> bodyType;
  std::vector<HeaderPair> headers;
  std::string sent_body;
  std::vector<std::string> content_types;
};

TEST(MakeRequest, Bodies) {
  LoopbackServer server(ok);
  // An absent or empty body gets no content type. Valid JSON is parsed and written again for type
  // `json`, for no type and for the unknown `xml`: keys are sorted, a repeated key keeps its last
  // value, 2.50 becomes 2.5 and 1e2 becomes 100.0. An integer that fits 64 bits stays exact, and a
  // larger one turns into a floating point number. Invalid JSON goes out untouched. The user's
  // content type replaces the JSON default when the JSON is valid; for invalid JSON and for forms
  // both values are sent.
  const std::vector<BodyCase> cases = {
      {std::nullopt, "text", {}, "", {}},
      {"", "json", {}, "", {}},
      {"", "form", {}, "", {}},
      {R"( { "b" : 1 ,  "a" : 2.50 } )", "json", {}, R"({"a":2.5,"b":1})", {"application/json"}},
      {R"({"b":[1e2, 18446744073709551615, 123456789012345678901],"a":{"y":null,"x":true}})",
       std::nullopt,
       {},
       R"({"a":{"x":true,"y":null},"b":[100.0,18446744073709551615,1.2345678901234568e20]})",
       {"application/json"}},
      {R"({"a":1,"a":2})", "xml", {}, R"({"a":2})", {"application/json"}},
      {R"({"b":1,"a":2})", "json", {{"CONTENT-type", "text/x"}}, R"({"a":2,"b":1})", {"text/x"}},
      {"{oops", "json", {}, "{oops", {"application/json"}},
      {"{oops", "json", {{"Content-Type", "text/x"}}, "{oops", {"text/x", "application/json"}},
      {"a=1&b=2",
       "form",
       {{"Content-Type", "text/x"}},
       "a=1&b=2",
       {"text/x", "application/x-www-form-urlencoded"}},
      {" {\"b\":1} ", "text", {}, " {\"b\":1} ", {"text/plain"}},
      // Nesting too deep to rewrite safely goes out as it is.
      {std::string(5000, '[') + std::string(5000, ']'),
       "json",
       {},
       std::string(5000, '[') + std::string(5000, ']'),
       {"application/json"}},
  };
  for (const auto& c : cases) {
    // The body goes out with each of these methods, GET and DELETE included.
    for (const std::string method : {"POST", "PUT", "GET", "DELETE"}) {
      RequestInput input{server.url(), method, c.headers, c.body, c.bodyType, {}, {}};
      const auto result = send(input);
      ASSERT_TRUE(result.ok()) << result.error().message;
      const auto r = server.requests().back();
      EXPECT_EQ(r.method, method);
      EXPECT_EQ(r.body, c.sent_body) << c.body.value_or("<none>");
      EXPECT_EQ(r.values("content-type"), c.content_types) << c.body.value_or("<none>");
      // An `Expect` header would make the client hold back the body until the server sends an
      // interim answer.
      EXPECT_TRUE(r.values("expect").empty());
    }
  }
}

TEST(MakeRequest, Authorization) {
  LoopbackServer server(ok);
  // Each row is the type, the value and the expected header values. Types match by exact letter
  // case, so `basic` and `BEARER` add nothing, and neither does `Basic` without a value. A Basic
  // value without a colon is a user name with an empty password, hence the added colon before
  // encoding. A Bearer value is sent as it is, spaces included.
  const std::vector<
      std::tuple<std::optional<std::string>, std::optional<std::string>, std::vector<std::string>>>
      cases = {
          {"Basic", "u:p:q", {"Basic dTpwOnE="}},  // split at the first colon only
          {"Basic", "user", {"Basic dXNlcjo="}},   // "user:"
          {"Basic", "", {"Basic Og=="}},           // ":"
          {"Basic", std::nullopt, {}},
          {"basic", "u:p", {}},
          {"None", "u:p", {}},
          {std::nullopt, "u:p", {}},
          {"Bearer", "tok en", {"Bearer tok en"}},
          {"BEARER", "tok", {}},
      };
  for (const auto& [type, value, expected] : cases) {
    RequestInput input = get(server.url());
    input.authType = type;
    input.authValue = value;
    ASSERT_TRUE(send(input).ok());
    EXPECT_EQ(server.requests().back().values("authorization"), expected)
        << type.value_or("-") << " " << value.value_or("-");
  }
  // The user's own header comes first; the body's content type before the
  // authorisation.
  RequestInput input{server.url(), "POST", {{"Authorization", "Custom x"}}, "t", "text",
                     "Bearer",     "tok"};
  ASSERT_TRUE(send(input).ok());
  const auto r = server.requests().back();
  // The user's header does not suppress the generated one, so both are sent.
  EXPECT_EQ(r.values("authorization"), (std::vector<std::string>{"Custom x", "Bearer tok"}));
  EXPECT_EQ(user_headers(r),
            (std::vector<std::pair<std::string, std::string>>{{"authorization", "Custom x"},
                                                              {"content-type", "text/plain"},
                                                              {"authorization", "Bearer tok"}}));
}

TEST(MakeRequest, StatusTextComesFromTheTable) {
  // The phrase sent by the server is ignored in each row. The codes 599 and 306 have no entry and
  // give "Unknown"; 203 is spelled without a hyphen.
  const std::vector<std::tuple<int, std::string, std::string>> cases = {
      {201, "Whatever", "Created"},
      {404, "Nope", "Not Found"},
      {599, "Custom", "Unknown"},
      {306, "Switch Proxy", "Unknown"},
      {203, "x", "Non Authoritative Information"},
      {418, "x", "I'm a teapot"},
      {500, "Oops", "Internal Server Error"}};
  for (const auto& [status, sent_reason, expected] : cases) {
    LoopbackServer server(
        [&](const ReceivedRequest&) { return respond(status, sent_reason, {}, "b"); });
    const auto result = send(get(server.url()));
    ASSERT_TRUE(result.ok()) << status;
    EXPECT_EQ(result.value().status, status);
    EXPECT_EQ(result.value().statusText, expected);
    EXPECT_EQ(result.value().body, "b");
  }
}

TEST(MakeRequest, ResponseHeaders) {
  LoopbackServer server([](const ReceivedRequest&) {
    // The literal with the control byte is split because `\x01b` would be read as one longer hex
    // escape.
    return respond(200, "OK",
                   {"Set-Cookie: a=1", "X-Latin: caf\xE9", "X-Tab:\tx\ty ", "set-cookie: b=2",
                    "X-Latin: plain",
                    "X-Ctl: a\x01"
                    "b"},
                   "");
  });
  const auto result = send(get(server.url()));
  ASSERT_TRUE(result.ok());
  // Values with a byte above 127 or a control byte other than tab are left out, and the blanks
  // around a value are trimmed while an inner tab stays. Equal names are grouped where the name
  // first appeared: the second cookie moves up beside the first, and `x-latin` stands before
  // `x-tab` although its surviving value arrived later.
  EXPECT_EQ(result.value().headers, (std::vector<HeaderPair>{{"set-cookie", "a=1"},
                                                             {"set-cookie", "b=2"},
                                                             {"x-latin", "plain"},
                                                             {"x-tab", "x\ty"},
                                                             {"content-length", "0"},
                                                             {"connection", "close"}}));
}

TEST(MakeRequest, BodiesAreDecodedButNeverDecompressed) {
  // "hello" compressed with gzip.
  const std::string gzip(
      "\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\xcb\x48\xcd\xc9\xc9\x07\x00\x86\xa6\x10\x36\x05\x00"
      "\x00\x00",
      25);
  // The first row declares a Latin-1 charset but is still decoded as UTF-8, so the declared
  // charset has no effect. The second declares a content encoding, and its bytes must come through
  // without being unpacked.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"Content-Type: text/plain; charset=latin1"},
       "a\xFF"
       "b\xE2\x82"},
      {{"Content-Encoding: gzip"}, gzip},
  };
  for (const auto& [head, body] : cases) {
    LoopbackServer server([&](const ReceivedRequest&) { return respond(200, "OK", head, body); });
    const auto result = send(get(server.url()));
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.value().body, json::utf8_lossy(body));
    // The client must not offer encodings that it would not undo.
    EXPECT_TRUE(server.requests().at(0).values("accept-encoding").empty());
  }
  // The loop compares with `utf8_lossy` itself, so this pins what that function does: the stray
  // byte becomes one replacement character, and the cut-off three-byte sequence becomes one as
  // well, not two.
  EXPECT_EQ(json::utf8_lossy("a\xFF"
                             "b\xE2\x82"),
            "a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD");
}

TEST(MakeRequest, LargeBodiesBothWays) {
  // 8 << 20 is 8388608 bytes, large enough that neither direction fits into one read or write.
  const std::string big(8 << 20, 'x');
  LoopbackServer server([&](const ReceivedRequest& r) {
    // The large answer is sent when the request body arrived byte for byte, so a single check at
    // the end covers both directions.
    return respond(200, "OK", {}, r.body == big ? big : "mismatch");
  });
  RequestInput input{server.url(), "POST", {}, big, "text", {}, {}};
  const auto result = send(input);
  ASSERT_TRUE(result.ok()) << result.error().message;
  EXPECT_EQ(result.value().body.size(), big.size());
  // A plain boolean check, so a failure does not print megabytes of text.
  EXPECT_TRUE(result.value().body == big);
}

// Proxies come from the environment only, upper-case HTTP_PROXY included.
TEST(MakeRequest, ProxyFromTheEnvironment) {
  // Proxy variables from the surrounding environment would change which server gets the request,
  // so they are cleared first.
  for (const char* name : {"http_proxy", "ALL_PROXY", "all_proxy", "NO_PROXY", "no_proxy"})
    ::unsetenv(name);
  LoopbackServer proxy(ok);
  LoopbackServer direct(ok);
  ::setenv("HTTP_PROXY", proxy.address().c_str(), 1);

  ASSERT_TRUE(send(get("http://localhost:9/a")).ok());
  ASSERT_EQ(proxy.requests().size(), 1u);
  // A proxied plain HTTP request carries the full URL as its target, which shows the client knew
  // it was talking to a proxy.
  EXPECT_EQ(proxy.requests().at(0).target, "http://localhost:9/a");

  ::setenv("NO_PROXY", "127.0.0.1", 1);
  // The host is exempt now although `HTTP_PROXY` is still set: the proxy's count stays at one, and
  // the target is the bare path again.
  ASSERT_TRUE(send(get(direct.address() + "/b")).ok());
  EXPECT_EQ(proxy.requests().size(), 1u);
  ASSERT_EQ(direct.requests().size(), 1u);
  EXPECT_EQ(direct.requests().at(0).target, "/b");
  ::unsetenv("HTTP_PROXY");
  ::unsetenv("NO_PROXY");
}

TEST(MakeRequest, RedirectsAreFollowedWithoutCookies) {
  LoopbackServer server([](const ReceivedRequest& r) {
    if (r.target == "/start")
      return respond(302, "Found", {"Location: /end", "Set-Cookie: s=1", "X-Hop: 1"}, "moved");
    return respond(200, "OK", {"X-End: 1"}, "end");
  });
  const auto result = send(get(server.url("/start")));
  ASSERT_TRUE(result.ok()) << result.error().message;
  EXPECT_EQ(result.value().status, 200);
  EXPECT_EQ(result.value().body, "end");
  // The headers are those of the last response; `X-Hop` from the redirect is not in front of them.
  EXPECT_EQ(result.value().headers.at(0), (HeaderPair{"x-end", "1"}));
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].target, "/end");
  // The cookie set by the redirect is not sent back, even within the same call.
  EXPECT_TRUE(requests[1].values("cookie").empty());
  // Nothing carries over to the next call: a new connection each time.
  ASSERT_TRUE(send(get(server.url("/end"))).ok());
  // Two connections for the redirected call, `/start` and `/end`, and one for the second call.
  EXPECT_EQ(server.connections(), 3u);
  EXPECT_TRUE(server.requests().back().values("cookie").empty());
}

TEST(MakeRequest, RedirectLoopStopsAfterTen) {
  LoopbackServer server(
      [](const ReceivedRequest&) { return respond(302, "Found", {"Location: /loop"}, ""); });
  const auto result = send(get(server.url("/loop")));
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(),
            (CommandError{ErrorKind::network, "Request failed (GET " + server.url("/loop") +
                                                  "): error following redirect for url (" +
                                                  server.url("/loop") + ")"}));
  // The first request plus ten followed redirects make eleven; the eleventh answer, again a
  // redirect, ends the call with an error.
  EXPECT_EQ(server.requests().size(), 11u);
}

TEST(MakeRequest, AnswersThatAreNotHttp) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "error sending request"},                         // closed without a word
      {"hello\r\n\r\n", "error sending request"},            // HTTP/0.9
      {"HTTP/1.1 2x0 OK\r\n\r\n", "error sending request"},  // bad status line
  };
  for (const auto& [bytes, kind] : cases) {
    // With `false` the connection ends after the given bytes. The stall tests pass `true` to keep
    // it open.
    LoopbackServer server([&](const ReceivedRequest&) { return ServerReply{bytes, false}; });
    const auto result = send(get(server.url()));
    ASSERT_FALSE(result.ok()) << bytes;
    EXPECT_EQ(result.error(),
              (CommandError{ErrorKind::network, "Request failed (GET " + server.url() + "): " +
                                                    kind + " for url (" + server.url() + ")"}));
  }
  // A body cut short is a body failure.
  LoopbackServer short_body([](const ReceivedRequest&) {
    // The head promises ten bytes and three arrive. The status line was fine, so the call fails
    // while reading the body, with a text that names neither method nor URL.
    return ServerReply{"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", false};
  });
  const auto result = send(get(short_body.url()));
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(),
            (CommandError{ErrorKind::network,
                          "Failed to read response body: request or response body error"}));
}

TEST(MakeRequest, TlsFailure) {
  LoopbackServer server(ok);
  // The server speaks plain HTTP, so the TLS handshake cannot succeed. The failure reads like any
  // other failure to send.
  const std::string url = "https://" + server.address() + "/";
  const auto result = send(get(url));
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), (CommandError{ErrorKind::network,
                                          "Request failed (GET " + url +
                                              "): error sending request for url (" + url + ")"}));
}

TEST(MakeRequest, StallsEndAtTheTimeLimit) {
  // Two places to stall: before the status line, which counts as a failure to send, and after part
  // of the body, which counts as a failure to read it.
  LoopbackServer before_head([](const ReceivedRequest&) { return ServerReply{"", true}; });
  LoopbackServer inside_body([](const ReceivedRequest&) {
    return ServerReply{"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npartial", true};
  });
  const auto start = std::chrono::steady_clock::now();
  // Both calls run at once with a limit of 300 ms, so the test waits for roughly one limit instead
  // of two.
  auto head_result =
      std::async(std::launch::async, [&] { return send(get(before_head.url()), 300ms); });
  auto body_result =
      std::async(std::launch::async, [&] { return send(get(inside_body.url()), 300ms); });
  const auto head = head_result.get();
  const auto body = body_result.get();
  ASSERT_FALSE(head.ok());
  EXPECT_EQ(head.error(),
            (CommandError{ErrorKind::network, "Request failed (GET " + before_head.url() +
                                                  "): error sending request for url (" +
                                                  before_head.url() + ")"}));
  ASSERT_FALSE(body.ok());
  EXPECT_EQ(body.error(),
            (CommandError{ErrorKind::network,
                          "Failed to read response body: request or response body error"}));
  // Generous for slow machines, yet far below the regular 30 seconds, so it shows that the shorter
  // limit was used.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
}

TEST(MakeRequest, CallsRunSideBySide) {
  // Every request waits until all have arrived: only concurrent calls finish.
  constexpr int count = 12;
  // A handler passes when the count reaches zero, which takes twelve requests in progress at the
  // same time.
  std::latch all_arrived(count);
  LoopbackServer server([&](const ReceivedRequest&) {
    all_arrived.count_down();
    all_arrived.wait();
    return respond(200, "OK", {}, "together");
  });
  std::vector<std::future<Result<ResponseOutput>>> results;
  // If the calls ran one after the other, the first would wait for the rest and fail at its 20
  // second limit.
  for (int i = 0; i < count; ++i)
    results.push_back(std::async(std::launch::async, [&] { return send(get(server.url()), 20s); }));
  for (auto& result : results) {
    const auto r = result.get();
    ASSERT_TRUE(r.ok()) << r.error().message;
    EXPECT_EQ(r.value().body, "together");
  }
  EXPECT_EQ(server.connections(), static_cast<std::size_t>(count));
}

TEST(MakeRequest, DurationCoversTheWholeResponse) {
  LoopbackServer server([](const ReceivedRequest&) {
    std::this_thread::sleep_for(150ms);
    return respond(200, "OK", {}, "late");
  });
  const auto result = send(get(server.url()));
  ASSERT_TRUE(result.ok());
  // The handler sleeps before it answers, so the measured time has to include the wait for the
  // response. There is no upper bound, because a busy machine may take longer.
  EXPECT_GE(result.value().durationMs, 150u);
}

TEST(MakeRequest, SlowAnswersCarryOnWhereTheyStopped) {
  // Pauses far longer than a transfer's first moments on the caller's thread,
  // before a redirect and inside a body, so the rest of the exchange, the
  // next request of the redirect included, goes on elsewhere.
  LoopbackServer server([](const ReceivedRequest& r) {
    // A 303 turns the POST into a GET without a body. The later 307 repeats the method in use at
    // that point, which is GET by then.
    if (r.target == "/start") return respond(303, "See Other", {"Location: /slow"}, "");
    if (r.target == "/slow") {
      std::this_thread::sleep_for(40ms);
      return respond(307, "Temporary Redirect", {"Location: /pieces"}, "");
    }
    // The pieces are taken from the back, so "def" goes out before "ghi". The shared pointer lets
    // copies of the callback work on one list.
    auto left = std::make_shared<std::vector<std::string>>(std::vector<std::string>{"ghi", "def"});
    // Nine bytes are announced and three are sent with the head; `more` supplies the remaining
    // six.
    ServerReply reply{"HTTP/1.1 200 OK\r\nContent-Length: 9\r\nConnection: close\r\n\r\nabc"};
    reply.more = [left] {
      std::this_thread::sleep_for(30ms);
      // An empty piece tells the server that nothing follows.
      if (left->empty()) return std::string();
      std::string piece = left->back();
      left->pop_back();
      return piece;
    };
    return reply;
  });
  const auto result = send({server.url("/start"), "POST", {}, "{}", {}, {}, {}});
  ASSERT_TRUE(result.ok()) << result.error().message;
  EXPECT_EQ(result.value().status, 200);
  EXPECT_EQ(result.value().body, "abcdefghi");
  // 40 ms before the second redirect plus two pauses of 30 ms before the body pieces give 100 ms,
  // so the time spans the redirects as well as the body.
  EXPECT_GE(result.value().durationMs, 100u);
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[1].method + " " + requests[1].target, "GET /slow");
  EXPECT_EQ(requests[2].method + " " + requests[2].target, "GET /pieces");
  EXPECT_EQ(requests[2].body, "");
}

// Runs for the full 30 seconds; ctest runs it beside the rest.
TEST(MakeRequestRealLimit, StalledServerFailsAfterThirtySeconds) {
  LoopbackServer server([](const ReceivedRequest&) { return ServerReply{"", true}; });
  const auto start = std::chrono::steady_clock::now();
  // Calls `make_request` without a limit of its own, so the built-in one applies. The 60 seconds
  // given to `run` are longer, so the built-in limit must be what ends the call.
  const auto result = testing::run(make_request(get(server.url())), 60s);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().kind, ErrorKind::network);
  // Allows a second of timer tolerance below the limit and ten seconds of delay above it.
  EXPECT_GE(elapsed, 29s);
  EXPECT_LT(elapsed, 40s);
}

}  // namespace
}  // namespace varqo::request
