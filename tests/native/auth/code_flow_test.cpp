/*
 * Drives whole sign-ins against fake providers on loopback ports and checks both the account or
 * failure text that comes back and the exact requests the fakes received. A sign-in opens the
 * authorisation address through the test browser, the fake redirects that browser to the callback,
 * and the code it carries is exchanged for a token that then reads the account. Tests install a
 * fake's answer before starting the sign-in that should see it. Most tests block until the sign-in
 * has finished; those that must act while it still waits start it first and collect the future
 * later.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <set>

#include "auth/callbacks.hpp"
#include "auth/fake_providers.hpp"
#include "support/fetch.hpp"
#include "support/run_task.hpp"

namespace varqo::auth {
namespace {

using namespace std::chrono_literals;
using namespace testing;
using varqo::testing::fetch;

// GoogleTest builds a new fixture for each test, so request and visit counts start at zero and the
// fakes answer with their defaults.
class CodeFlow : public ::testing::Test {
 protected:
  // Declared before the browser so that it is destroyed after it: the browser's destructor joins
  // threads that may still be loading pages from these servers.
  FakeProviders fake;
  TestBrowser browser;

  // The opener keeps a pointer to this fixture's browser, so a context must not be used once the
  // fixture is gone.
  CodeFlowContext context(CodeFlowLimits limits = {}) {
    return {fake.addresses(), browser.opener(), limits};
  }
  Result<LoginOutput> github(CodeFlowLimits limits = {}) {
    // The space, "&" and "=" in the secret are there to exercise form encoding: the token request
    // must carry it as gh+secret%26%3D.
    return finish(login_with_github("gh-id", "gh secret&=", context(limits)));
  }
  Result<LoginOutput> google(CodeFlowLimits limits = {}) {
    return finish(login_with_google("go-id", "go-secret", context(limits)));
  }
  // The authorisation request the fake received first.
  ReceivedRequest authorize_request(LoopbackServer& server) {
    const auto requests = server.requests();
    // A fatal ASSERT cannot be used in a function that returns a value, so an empty list is
    // reported here and answered with a blank request instead of calling front() on nothing.
    EXPECT_FALSE(requests.empty());
    return requests.empty() ? ReceivedRequest{} : requests.front();
  }
};

// "http://127.0.0.1:PORT/callback" as a form value.
std::string form_encoded(const std::string& redirect) {
  std::string out;
  for (char c : redirect) out += c == ':' ? "%3A" : c == '/' ? "%2F" : std::string(1, c);
  return out;
}

// Folds success and failure into one text, so a single comparison covers both and a failed
// assertion prints the reason.
std::string error_of(const Result<LoginOutput>& result) {
  return result.ok() ? "ok: " + to_json(result.value())
                     : std::string(kind_name(result.error().kind)) + ": " + result.error().message;
}

TEST_F(CodeFlow, GitHubSignInSendsWhatTheProviderExpects) {
  const auto result = github();
  ASSERT_TRUE(result.ok()) << error_of(result);
  EXPECT_EQ(to_json(result.value()),
            R"({"email":"ana@example.com","name":"Ana Pérez","accessToken":"gho_tok"})");

  // The authorisation is the first request here because the token exchange needs the code that
  // only the callback brings.
  const auto authorize = authorize_request(fake.github_web);
  const std::string state = query_value(authorize.target, "state").value_or("");
  // The state is different for each sign-in, so only its shape can be checked: exactly 16 letters
  // or digits.
  EXPECT_TRUE(std::regex_match(state, std::regex("[A-Za-z0-9]{16}"))) << state;
  const std::string redirect = query_value(authorize.target, "redirect_uri").value_or("");
  EXPECT_TRUE(std::regex_match(redirect, std::regex(R"(http://127\.0\.0\.1:\d+/callback)")));
  // The undecoded query is compared, which pins the parameter order and the escapes, such as
  // user%3Aemail for the scope. The state has only letters and digits and so appears as it is.
  EXPECT_EQ(raw_query(authorize.target), "client_id=gh-id&redirect_uri=" + form_encoded(redirect) +
                                             "&scope=user%3Aemail&state=" + state);
  ASSERT_EQ(browser.opened().size(), 1u);
  // What was handed to the browser must be what the server received, so nothing was lost or
  // re-encoded on the way.
  EXPECT_EQ(browser.opened()[0],
            fake.github_web.url("/login/oauth/authorize?") + raw_query(authorize.target));

  // The browser came back with the code and saw the success page.
  const auto visits = browser.visits();
  ASSERT_EQ(visits.size(), 1u);
  EXPECT_EQ(visits[0].status, 200);
  // The visit holds the address after redirects, so this is the callback and not the provider's
  // page.
  EXPECT_TRUE(visits[0].url.starts_with(redirect + "?code=the-code&state=" + state));
  EXPECT_NE(visits[0].body.find("✅ Sesión iniciada"), std::string::npos);

  const auto web = fake.github_web.requests();
  // One authorisation and one token exchange; a repeated exchange would make it three. The check
  // is fatal because web[1] is read next.
  ASSERT_EQ(web.size(), 2u);
  const auto& token = web[1];
  EXPECT_EQ(token.method, "POST");
  EXPECT_EQ(token.target, "/login/oauth/access_token");
  // Comparing with a list of one value also fails if the header is sent twice.
  EXPECT_EQ(token.values("accept"), std::vector<std::string>{"application/json"});
  EXPECT_EQ(token.values("content-type"),
            std::vector<std::string>{"application/x-www-form-urlencoded"});
  EXPECT_EQ(token.body, "client_id=gh-id&client_secret=gh+secret%26%3D&code=the-code");

  const auto api = fake.github_api.requests();
  ASSERT_EQ(api.size(), 2u);
  // The e-mail list is read before the profile, and this order is part of what is checked.
  EXPECT_EQ(api[0].target, "/user/emails");
  EXPECT_EQ(api[1].target, "/user");
  for (const auto& read : api) {
    EXPECT_EQ(read.method, "GET");
    EXPECT_EQ(read.values("authorization"), std::vector<std::string>{"Bearer gho_tok"});
    EXPECT_EQ(read.values("user-agent"), std::vector<std::string>{"Varqo"});
  }
}

TEST_F(CodeFlow, GoogleSignInSendsWhatTheProviderExpects) {
  const auto result = google();
  ASSERT_TRUE(result.ok()) << error_of(result);
  EXPECT_EQ(to_json(result.value()),
            R"({"email":"bo@example.com","name":"Bo","accessToken":"ya29.tok"})");

  const auto authorize = authorize_request(fake.google_auth);
  EXPECT_TRUE(authorize.target.starts_with("/o/oauth2/v2/auth?"));
  const std::string state = query_value(authorize.target, "state").value_or("");
  const std::string redirect = query_value(authorize.target, "redirect_uri").value_or("");
  // The whole query must match, so an extra, missing or reordered parameter fails. The port
  // changes from run to run and is matched by \d+, while \+ stands for the literal plus signs
  // between the scopes.
  EXPECT_TRUE(std::regex_match(
      raw_query(authorize.target),
      std::regex("client_id=go-id&redirect_uri=http%3A%2F%2F127\\.0\\.0\\.1%3A\\d+%2Fcallback"
                 "&response_type=code&scope=openid\\+email\\+profile&state=[A-Za-z0-9]{16}"
                 "&access_type=offline")))
      << authorize.target;

  const auto token = fake.google_token_server.requests();
  ASSERT_EQ(token.size(), 1u);
  EXPECT_EQ(token[0].method, "POST");
  EXPECT_EQ(token[0].target, "/token");
  // The exchange has to repeat the redirect address of the authorisation request, so it is rebuilt
  // from that request. The GitHub exchange sends no such field.
  EXPECT_EQ(token[0].body, "code=the-code&client_id=go-id&client_secret=go-secret&redirect_uri=" +
                               form_encoded(redirect) + "&grant_type=authorization_code");
  EXPECT_EQ(token[0].values("content-type"),
            std::vector<std::string>{"application/x-www-form-urlencoded"});
  EXPECT_EQ(token[0].values("accept"), std::vector<std::string>{"*/*"});

  const auto info = fake.google_api.requests();
  ASSERT_EQ(info.size(), 1u);
  EXPECT_EQ(info[0].target, "/oauth2/v2/userinfo");
  EXPECT_EQ(info[0].values("authorization"), std::vector<std::string>{"Bearer ya29.tok"});
  // Unlike the GitHub reads, this request is expected to carry no User-Agent at all.
  EXPECT_TRUE(info[0].values("user-agent").empty());
  EXPECT_EQ(state.size(), 16u);
}

// One row of the table: `arrange` replaces a single answer in otherwise default fakes, so the
// expected text follows from that answer alone.
struct ProviderCase {
  std::string name;
  bool github;
  std::function<void(FakeProviders&)> arrange;
  std::string expected;  // "ok: " + the answer, or kind + ": " + message
};

TEST_F(CodeFlow, ProviderAnswersBecomeTheAccountOrAFailureText) {
  // Each helper takes a body and returns a function that installs it as the fake's answer. The
  // body is captured by value at both levels because the reply is built later, when the request
  // arrives.
  const auto token = [](std::string body) {
    return [body](FakeProviders& f) { f.github_token = [body] { return json_reply(body); }; };
  };
  const auto emails = [](std::string body) {
    return [body](FakeProviders& f) { f.github_emails = [body] { return json_reply(body); }; };
  };
  const auto user = [](std::string body) {
    return [body](FakeProviders& f) { f.github_user = [body] { return json_reply(body); }; };
  };
  const auto google_token = [](std::string body) {
    return [body](FakeProviders& f) { f.google_token = [body] { return json_reply(body); }; };
  };
  const auto info = [](std::string body) {
    return [body](FakeProviders& f) { f.google_info = [body] { return json_reply(body); }; };
  };
  const std::string html = "<html><body>Bad gateway</body></html>";
  // The part shared by the parser messages for bodies that already fail at their first character.
  const std::string at_start = "parse error at line 1, column 1: syntax error while parsing value";
  // Expected texts are exact. In the row with text after the object, the object takes columns 1 to
  // 26 and a space column 27, so the error is at column 28. The row with a number shows that the
  // token value is hidden even though another field made the parse fail.
  const std::vector<ProviderCase> cases = {
      {"token answer is HTML", true, token(html),
       "network: Error al parsear token: " + at_start + " - invalid literal — body: " + html},
      {"token answer is empty", true, token(""),
       "network: Error al parsear token: " + at_start +
           " - unexpected end of input; expected '[', '{', or a literal — body: "},
      {"token answer holds a number", true,
       token(R"({"access_token":"gho_leak","expires_in":3600})"),
       "network: Error al parsear token: invalid type: integer `3600`, expected a string — body: "
       R"({"access_token":"[redacted]","expires_in":3600})"},
      {"token answer is a list", true, token(R"(["gho_x"])"),
       "network: Error al parsear token: invalid type: sequence, expected a map — body: "
       "[\"gho_x\"]"},
      {"text after the token object", true, token(R"({"access_token":"gho_tok"} x)"),
       "network: Error al parsear token: parse error at line 1, column 28: syntax error while "
       "parsing value - invalid literal; expected end of input — body: "
       R"({"access_token":"[redacted]"} x)"},
      {"refusal with a description", true,
       token(
           R"({"error":"bad_verification_code","error_description":"The code passed is incorrect or expired."})"),
       "network: Error de autenticación: The code passed is incorrect or expired."},
      {"refusal without a description", true, token(R"({"error":"bad_verification_code"})"),
       "network: Error de autenticación: bad_verification_code"},
      {"no token and no reason", true, token("{}"),
       "network: Error de autenticación: Error desconocido"},
      {"empty e-mail list", true, emails("[]"),
       "not_found: No se pudo obtener el email del usuario"},
      {"e-mail entry without a text", true, emails(R"([{"email":null,"primary":true}])"),
       "not_found: No se pudo obtener el email del usuario"},
      {"e-mail list refused", true, emails(R"({"message":"Bad credentials"})"),
       "network: Error al parsear emails: invalid type: map, expected a sequence"},
      {"no primary e-mail", true,
       emails(R"([{"email":"first@x.io"},{"email":"second@x.io","primary":false}])"),
       R"(ok: {"email":"first@x.io","name":"Ana Pérez","accessToken":"gho_tok"})"},
      {"name is null", true, user(R"({"login":"octo","name":null})"),
       R"(ok: {"email":"ana@example.com","name":"octo","accessToken":"gho_tok"})"},
      {"neither name nor login", true, user(R"({"id":1})"),
       R"(ok: {"email":"ana@example.com","name":"Usuario de GitHub","accessToken":"gho_tok"})"},
      {"profile is HTML", true, user(html),
       "network: Error al parsear usuario: " + at_start + " - invalid literal"},
      {"Google refusal", false, google_token(R"({"error":"invalid_grant"})"),
       "network: Error de autenticación: invalid_grant"},
      {"Google refusal with a description", false,
       google_token(R"({"error":"invalid_grant","error_description":"Bad Request"})"),
       "network: Error de autenticación: Bad Request"},
      {"Google description that is not a text", false,
       google_token(R"({"error":"invalid_grant","error_description":null})"),
       "network: Error de autenticación: Error desconocido"},
      {"Google token that is not a text", false, google_token(R"({"access_token":5})"),
       "network: Error de autenticación: Error desconocido"},
      {"Google token answer is HTML", false, google_token(html),
       "network: Error al parsear token: " + at_start + " - invalid literal"},
      {"user information without e-mail", false, info(R"({"name":"Bo"})"),
       "not_found: No se pudo obtener el email del usuario"},
      {"given name only", false, info(R"({"email":"bo@x.io","given_name":"Bo"})"),
       R"(ok: {"email":"bo@x.io","name":"Bo","accessToken":"ya29.tok"})"},
      {"no name at all", false, info(R"({"email":"bo@x.io"})"),
       R"(ok: {"email":"bo@x.io","name":"Usuario de Google","accessToken":"ya29.tok"})"},
      {"user information is HTML", false, info(html),
       "network: Error al parsear usuario: " + at_start + " - invalid literal"},
  };
  for (const auto& c : cases) {
    // Each row gets its own fakes and browser, so an answer changed by one row cannot reach the
    // next. The browser comes second so that its threads are joined before the servers go away.
    FakeProviders providers;
    TestBrowser each_browser;
    c.arrange(providers);
    const CodeFlowContext ctx{providers.addresses(), each_browser.opener(), {}};
    const auto result = c.github ? finish(login_with_github("id", "secret", ctx))
                                 : finish(login_with_google("id", "secret", ctx));
    EXPECT_EQ(error_of(result), c.expected) << c.name;
    // Checked on the actual text, so a token that slips into a message is reported by itself and
    // not only as a mismatch.
    EXPECT_EQ(error_of(result).find("gho_leak"), std::string::npos) << c.name;
  }
}

// Moves the failure one request further each time. The answers before the failing one have to be
// good, or the sign-in would stop earlier with another text.
TEST_F(CodeFlow, RequestsThatFailOnTheWay) {
  // Closed without an answer, cut short inside the body, never answered.
  fake.github_token = [] { return ServerReply{"", false}; };
  auto result = github();
  EXPECT_EQ(error_of(result), "network: Error al obtener token: error sending request for url (" +
                                  fake.github_web.url("/login/oauth/access_token") + ")");

  // The header promises 100 bytes but only 8 follow before the connection closes. The status has
  // arrived by then, so the error comes from reading the body and has a different text from a
  // request that could not be sent.
  fake.github_token = [] {
    return ServerReply{"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"access", false};
  };
  result = github();
  EXPECT_EQ(error_of(result),
            "network: Error al leer respuesta de token: request or response body error");

  // The token answer is repaired here so that the sign-in gets as far as the e-mail request.
  fake.github_token = [] { return json_reply(R"({"access_token":"gho_tok"})"); };
  fake.github_emails = [] { return ServerReply{"", true}; };
  // The fake leaves this request unanswered, so the short request limit is what ends it and keeps
  // the test quick.
  result = github({.request = 500ms});
  EXPECT_EQ(error_of(result), "network: Error al obtener emails: error sending request for url (" +
                                  fake.github_api.url("/user/emails") + ")");

  // A single entry without a primary mark is enough to get past the e-mail step and on to the
  // profile.
  fake.github_emails = [] { return json_reply(R"([{"email":"a@b.c"}])"); };
  fake.github_user = [] { return ServerReply{"", false}; };
  result = github();
  EXPECT_EQ(error_of(result), "network: Error al obtener usuario: error sending request for url (" +
                                  fake.github_api.url("/user") + ")");
}

TEST_F(CodeFlow, ClosedTokenPort) {
  // A server is started just to obtain a free port and is destroyed at the end of the block, which
  // leaves an address where nothing listens.
  std::string closed_base;
  {
    LoopbackServer gone([](const ReceivedRequest&) { return ServerReply{}; });
    closed_base = gone.url("");
  }
  CodeFlowContext ctx = context();
  // Only the token address is replaced; the authorisation still goes through the fake, so the
  // sign-in has a code before it meets the closed port.
  ctx.addresses.google_token = closed_base;
  const auto result = finish(login_with_google("id", "secret", ctx));
  EXPECT_EQ(error_of(result), "network: Error al obtener token: error sending request for url (" +
                                  closed_base + "/token)");
}

TEST_F(CodeFlow, WrongStateIsRefusedAndTheCallKeepsWaiting) {
  // The answer ignores the real state and sends another of the same form, so the refusal must come
  // from comparing the value.
  fake.authorize = [](const std::string& redirect, const std::string&) {
    return redirect + "?code=stolen&state=AAAAAAAAAAAAAAAA";
  };
  // Started without waiting, because the test has to call the callback itself while the sign-in is
  // still open.
  auto future = start(login_with_github("id", "secret", context()));
  const auto visits = browser.visits();
  ASSERT_EQ(visits.size(), 1u);
  EXPECT_EQ(visits[0].status, 400);
  EXPECT_EQ(visits[0].body, "State inválido");

  // The right state still gets through afterwards; the other code never did.
  const auto authorize = authorize_request(fake.github_web);
  const auto redirect = query_value(authorize.target, "redirect_uri").value_or("");
  const auto state = query_value(authorize.target, "state").value_or("");
  // A missing state is refused in the same way as a wrong one.
  EXPECT_EQ(browse(redirect + "?code=x").body, "State inválido");
  // The state is right but there is no code: the page is an error and the sign-in goes on waiting.
  EXPECT_EQ(browse(redirect + "?state=" + state + "&error=access_denied").status, 400);
  // Other methods and undecodable queries never reach the handler.
  for (const std::string method : {"POST", "HEAD", "PUT"}) {
    // The state is the right one, so if such a request were handled, "bad" would be exchanged and
    // the last check of this test would show it.
    const auto refused = fetch(method, redirect + "?code=bad&state=" + state);
    EXPECT_EQ(refused.status, 405) << method;
    EXPECT_EQ(*refused.header("allow"), "GET");
  }
  // %ff decodes to a byte that can never occur in UTF-8, so the query is refused before its state
  // matters.
  EXPECT_EQ(browse(redirect + "?code=%ff&state=" + state).body,
            "Failed to deserialize query string: invalid UTF-8");
  // 20000 characters of code exceed what the server accepts in a request head, which it answers
  // with 431.
  EXPECT_EQ(browse(redirect + "?code=" + std::string(20000, 'c') + "&state=" + state).status, 431);
  const auto right = browse(redirect + "?code=the-code&state=" + state);
  EXPECT_EQ(right.status, 200);
  const auto result = finish(future);
  ASSERT_TRUE(result.ok()) << error_of(result);
  // The last request to this server is the token exchange. Its code shows that none of the refused
  // callbacks ("stolen", "x", "bad") was taken.
  EXPECT_EQ(fake.github_web.requests().back().body,
            "client_id=id&client_secret=secret&code=the-code");
}

TEST_F(CodeFlow, RefusedConsentWaitsUntilTheDeadlineAndStopsTheServer) {
  fake.authorize = [](const std::string& redirect, const std::string& state) {
    return redirect + "?error=access_denied&state=" + state;
  };
  // Read before the sign-in starts, so the measured time covers the whole wait; a steady clock is
  // not moved by changes to the system time.
  const auto began = std::chrono::steady_clock::now();
  // The refusal itself does not end the sign-in. It ends only when the 700 ms are over, with the
  // time-out text and not the provider's reason.
  const auto result = github({.wait = 700ms});
  EXPECT_GE(std::chrono::steady_clock::now() - began, 700ms);
  EXPECT_EQ(error_of(result), "not_found: Tiempo de espera agotado para el inicio de sesión");
  const auto visits = browser.visits();
  ASSERT_EQ(visits.size(), 1u);
  EXPECT_EQ(visits[0].status, 400);
  EXPECT_EQ(visits[0].body, std::string(callback_error_page()));
  EXPECT_EQ(fake.github_web.requests().size(), 1u) << "no token request without a code";

  // The callback port refuses connections once the command has answered.
  const auto port = visits[0].url.substr(0, visits[0].url.find("/callback"));
  EXPECT_FALSE(fetch("GET", port + "/callback", {}, {}, 2000).error.empty());
}

TEST_F(CodeFlow, TwoSignInsAtOnceKeepTheirOwnServersAndStates) {
  // Each authorisation waits until both calls have asked, so both servers
  // are up at the same time.
  std::promise<void> both_asked;
  // Shared, because both authorisation answers wait for the same event and a plain future can be
  // collected only once.
  auto asked = both_asked.get_future().share();
  std::atomic<int> count{0};
  fake.authorize = [&](const std::string& redirect, const std::string& state) {
    // Only the call that brings the count to exactly 2 sets the promise; setting it twice would
    // throw. The fake calls this function outside its own lock, so the first answer can wait here
    // while the second comes in.
    if (++count == 2) both_asked.set_value();
    // The limit keeps the test from hanging if one of the sign-ins never asks.
    asked.wait_for(10s);
    // The code contains the state, so each later exchange can be traced back to its own callback.
    return redirect + "?code=code-" + state + "&state=" + state;
  };
  fake.github_token = [] { return json_reply(R"({"access_token":"gho_tok"})"); };
  auto first = start(login_with_github("id", "secret", context()));
  auto second = start(login_with_github("id", "secret", context()));
  EXPECT_TRUE(finish(first).ok());
  EXPECT_TRUE(finish(second).ok());

  const auto web = fake.github_web.requests();
  // Both sign-ins use one server and their requests arrive in no fixed order. Sets ignore that
  // order and drop duplicates, so a size of 2 means two different values.
  std::set<std::string> states, redirects, codes;
  for (const auto& r : web) {
    if (r.method == "GET") {
      states.insert(query_value(r.target, "state").value_or(""));
      redirects.insert(query_value(r.target, "redirect_uri").value_or(""));
    } else {
      // The code is the last field of the body, so the rest of the text from "code=" on is the
      // code alone, such as "code=code-" followed by the state.
      codes.insert(r.body.substr(r.body.find("code=")));
    }
  }
  ASSERT_EQ(states.size(), 2u);
  EXPECT_EQ(redirects.size(), 2u);
  std::set<std::string> expected_codes;
  for (const auto& state : states) expected_codes.insert("code=code-" + state);
  EXPECT_EQ(codes, expected_codes) << "each call exchanged the code of its own callback";
}

TEST_F(CodeFlow, CallbackPortIsClosedOnceTheCommandHasAnswered) {
  ASSERT_TRUE(github().ok());
  const auto visits = browser.visits();
  ASSERT_EQ(visits.size(), 1u);
  // Drops the query and keeps the callback address, whose port is known only from the visit.
  const auto callback = visits[0].url.substr(0, visits[0].url.find('?'));
  const auto late = fetch("GET", callback + "?code=again&state=x", {}, {}, 2000);
  // Status 0 stands for no HTTP answer at all; an error page would have given a real status.
  EXPECT_EQ(late.status, 0);
  EXPECT_FALSE(late.error.empty());
}

TEST_F(CodeFlow, BrowserThatCannotStart) {
  CodeFlowContext ctx = context();
  // No browser visits the page in this test, so the address is recorded here to learn the callback
  // port from it.
  std::string opened;
  // A returned text means that the browser could not be started; the test browser returns nullopt
  // for success. The text must come back unchanged inside the command's message.
  ctx.open_browser = [&](const std::string& url) -> std::optional<std::string> {
    opened = url;
    return "Failed to execute child process “nobrowser” (No such file or directory)";
  };
  const auto result = finish(login_with_github("id", "secret", ctx));
  EXPECT_EQ(error_of(result),
            "server: No se pudo abrir el navegador: Failed to execute child process “nobrowser” "
            "(No such file or directory)");
  const auto redirect = query_value(opened, "redirect_uri").value_or("");
  ASSERT_FALSE(redirect.empty());
  // The callback server is already up when the browser fails to start, so this path has to stop it
  // too.
  EXPECT_FALSE(fetch("GET", redirect, {}, {}, 2000).error.empty()) << "server left running";
}

TEST(CodeFlowText, TokenValuesAreRedacted) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"access_token":"gho_abc","scope":"x"})", R"({"access_token":"[redacted]","scope":"x"})"},
      {R"({ "Refresh_Token" : "r1", "id_token":"i\"d", "n": 1})",
       R"({ "Refresh_Token" : "[redacted]", "id_token":"[redacted]", "n": 1})"},
      {R"({"access\u005ftoken":"gho_abc"})", R"({"access\u005ftoken":"[redacted]"})"},
      {R"({"access_token":"gho_unterminated)", R"({"access_token":"[redacted]")"},
      {"access_token=gho_abc&scope=repo&token_type=bearer",
       "access_token=[redacted]&scope=repo&token_type=bearer"},
      {R"("client_secret=s3cr3t")", R"("client_secret=[redacted]")"},
      {R"({"token_type":"bearer","tokens":"kept"})", R"({"token_type":"bearer","tokens":"kept"})"},
      {"<html>no tokens here</html>", "<html>no tokens here</html>"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(redact_token_values(text), expected) << text;
}

}  // namespace
}  // namespace varqo::auth
