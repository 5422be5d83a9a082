/*
 * Calls the callback handlers directly, without a server, and checks the values they depend on.
 * Random draws become a 16-character state, and a request must bring that state back before either
 * handler accepts it. The code handler then passes its first code through a one-shot channel,
 * while the backend handler stores a userId and secret pair under its port. The pages shown in the
 * browser are compared with their expected markup.
 */
#include <gtest/gtest.h>

#include <regex>

#include "auth/callback_state.hpp"
#include "auth/callbacks.hpp"
#include "auth/fake_providers.hpp"
#include "support/fetch.hpp"
#include "support/run_task.hpp"

namespace varqo::auth {
namespace {

using namespace std::chrono_literals;

TEST(CallbackState, DrawsOutsideTheFairRangeAreDrawnAgain) {
  // Each accepted draw picks a character by its top six bits, in the order A-Z, a-z, 0-9. So 25 <<
  // 26 gives Z, 26 << 26 gives a, 52 << 26 gives 0 and 0xF7FFFFFF, with 61 on top, gives 9. Values
  // 62 and 63 have no character and are skipped, which keeps all 62 equally likely.
  const std::vector<std::uint32_t> draws = {
      0xF8000000u, 0xFFFFFFFFu,  // 62 * 2^26 and above: discarded
      0,           0x03FFFFFFu, 1u << 26, 25u << 26, 26u << 26, 51u << 26, 52u << 26, 0xF7FFFFFFu,
      0,           0,           0,        0,         0,         0,         0,         0xF7FFFFFEu};
  std::size_t next = 0;
  // Two discarded and sixteen used draws make up the list of 18. A further draw would make at()
  // throw.
  EXPECT_EQ(callback_state_from([&] { return draws.at(next++); }), "AABZaz09AAAAAAA9");
  EXPECT_EQ(next, draws.size());
}

TEST(CallbackState, SystemDrawsAreSixteenLettersOrDigits) {
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const auto state = draw_callback_state();
    EXPECT_TRUE(std::regex_match(state, std::regex("[A-Za-z0-9]{16}"))) << state;
    seen.insert(state);
  }
  // With 62^16 possible states, a repeat among 200 would point to a broken source, not to chance.
  EXPECT_EQ(seen.size(), 200u);
  EXPECT_TRUE(same_state("abc", "abc"));
  EXPECT_FALSE(same_state("abc", "abd"));
  // A correct beginning is not enough: the lengths must agree too.
  EXPECT_FALSE(same_state("abc", "ab"));
  EXPECT_FALSE(same_state("abc", ""));
}

// The parameters are given already decoded, as a map, so each key occurs at most once here.
http::Request callback(std::map<std::string, std::string> params) {
  http::Request request;
  request.method = "GET";
  request.path = "/callback";
  request.params = std::move(params);
  return request;
}

// The parts of a response that these tests compare.
struct Answer {
  int status;
  std::string type;
  std::string body;
};

Answer answer_of(const http::Response& response) {
  // A missing header comes back as a null pointer and is turned into an empty type.
  const std::string* type = response.header("content-type");
  return {response.status, type ? *type : "", response.body};
}

const std::string plain = "text/plain; charset=utf-8";
const std::string html = "text/html; charset=utf-8";

TEST(CodeCallback, DeliversTheFirstRightCodeOnly) {
  auto [sender, receiver] = one_shot<std::string>();
  // The context owns the sender from here on and is shared by the calls below, so a code spent in
  // one call stays spent in the next.
  CodeCallbackContext context("RightState123456", std::move(sender));
  const auto handle = [&](std::map<std::string, std::string> params) {
    return answer_of(varqo::testing::run(handle_oauth_code_callback(callback(params), context)));
  };
  const Answer invalid{400, plain, "State inválido"};
  const Answer error_page{400, html, std::string(callback_error_page())};
  const Answer success{200, html, std::string(code_success_page())};

  const auto same = [](const Answer& a, const Answer& b) {
    return a.status == b.status && a.type == b.type && a.body == b.body;
  };
  EXPECT_TRUE(same(handle({}), invalid));
  EXPECT_TRUE(same(handle({{"code", "c0"}}), invalid));
  EXPECT_TRUE(same(handle({{"state", "WrongState123456"}, {"code", "c1"}}), invalid));
  // One character short here and one too long in the next call; both are refused like a plainly
  // wrong state.
  EXPECT_TRUE(same(handle({{"state", "RightState12345"}, {"code", "c2"}}), invalid));
  EXPECT_TRUE(same(handle({{"state", "RightState1234567"}, {"code", "c3"}}), invalid));
  EXPECT_TRUE(
      same(handle({{"state", "RightState123456"}, {"error", "access_denied"}}), error_page));
  // The refusals and the error page before this have not used up the sender, so this code still
  // gets through.
  EXPECT_TRUE(same(handle({{"state", "RightState123456"}, {"code", "first"}}), success));
  // The browser sees the success page again, but the code goes nowhere.
  EXPECT_TRUE(same(handle({{"state", "RightState123456"}, {"code", "second"}}), success));

  auto received = varqo::testing::run(receiver.receive(1s));
  ASSERT_TRUE(std::holds_alternative<std::string>(received));
  EXPECT_EQ(std::get<std::string>(received), "first");
  // Waits another 100 ms to show that the second code was not queued behind the first.
  EXPECT_TRUE(std::holds_alternative<DeadlinePassed>(varqo::testing::run(receiver.receive(100ms))))
      << "nothing after the first code";
}

TEST(CallbackPages, AreTheDescribedDocuments) {
  const std::string layout =
      "<body style=\"display:flex;align-items:center;justify-content:center;height:100vh;"
      "margin:0;font-family:sans-serif;background:#fafafa\"><div style=\"text-align:center\">";
  // Looks for the shared layout and the page's own heading separately, so other markup may change
  // freely.
  const auto expect_page = [&](std::string_view page, std::string heading) {
    EXPECT_TRUE(page.starts_with("<!DOCTYPE html>")) << page;
    EXPECT_NE(page.find(layout), std::string_view::npos) << page;
    EXPECT_NE(page.find(heading), std::string_view::npos) << page;
  };
  const std::string paragraph =
      "</h2><p style=\"color:#71717a\">Ya puedes cerrar esta ventana y volver a Varqo</p>";
  expect_page(code_success_page(),
              "<h2 style=\"color:#18181b;margin-bottom:8px\">✅ Sesión iniciada" + paragraph);
  expect_page(backend_success_page(),
              "<h2 style=\"color:#18181b;margin-bottom:8px\">Sesión iniciada" + paragraph);
  expect_page(callback_error_page(),
              "<h2 style=\"color:#dc2626;margin-bottom:8px\">Error de autenticación</h2><p "
              "style=\"color:#71717a\">Faltan parámetros de callback</p>");
}

TEST(BackendCallback, StoresOnlyACompletePairWithTheRightState) {
  auto oauth = std::make_shared<OAuthState>();
  // No server listens on 4242 here; the number is just the key under which the pair is stored.
  const BackendCallbackContext context{oauth, 4242, "RightState123456"};
  const auto handle = [&](std::map<std::string, std::string> params) {
    return answer_of(varqo::testing::run(handle_backend_oauth_callback(callback(params), context)));
  };
  // Counts the entries under the lock, whatever port they belong to.
  const auto stored = [&] {
    return varqo::testing::run(
        [](std::shared_ptr<OAuthState> o) -> boost::asio::awaitable<std::size_t> {
          auto guard = co_await o->mutex.lock();
          co_return o->results.size();
        }(oauth));
  };
  struct Case {
    std::map<std::string, std::string> params;
    int status;
    std::string body;
  };
  // The state is checked before the pair, so a full pair with a wrong state gets the state text.
  // An empty secret counts as a missing one.
  const std::vector<Case> refused = {
      {{{"userId", "u"}, {"secret", "s"}}, 400, "State inválido"},
      {{{"state", "Other"}, {"userId", "u"}, {"secret", "s"}}, 400, "State inválido"},
      {{{"state", "RightState123456"}, {"userId", "u"}, {"secret", ""}},
       400,
       std::string(callback_error_page())},
      {{{"state", "RightState123456"}, {"secret", "s"}}, 400, std::string(callback_error_page())},
  };
  for (const auto& c : refused) {
    const auto answer = handle(c.params);
    EXPECT_EQ(answer.status, c.status);
    EXPECT_EQ(answer.body, c.body);
  }
  EXPECT_EQ(stored(), 0u);

  // Reloading the page sends the same request again. It must succeed again and write to the same
  // key, leaving one entry.
  for (int i = 0; i < 2; ++i) {
    const auto answer = handle({{"state", "RightState123456"}, {"userId", "u1"}, {"secret", "s1"}});
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.type, html);
    EXPECT_EQ(answer.body, backend_success_page());
  }
  EXPECT_EQ(stored(), 1u);
  // Read without the lock, since both handler calls have finished.
  EXPECT_EQ(oauth->results.at(4242), (OAuthCallbackOutput{"u1", "s1"}));
}

}  // namespace
}  // namespace varqo::auth
