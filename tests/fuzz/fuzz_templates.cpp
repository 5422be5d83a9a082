// Template expansion: the linear-time expansion must equal the plain
// "find the first opener, replace, search again" loop for every input, with
// the same generator, and environment values must never crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "mock/mock_data.hpp"

namespace {

using varqo::mock::LazyRandom;
using varqo::mock::Xoshiro256pp;

std::string reference(std::string text, LazyRandom& random) {
  static const std::string tokens[] = {"$uuid",        "$timestamp",  "$randomInt", "$randomBoolean",
                                       "$randomName", "$randomEmail", "$randomWord"};
  for (const auto& token : tokens) {
    const std::string pattern = "{{" + token + "}}";
    if (text.find(pattern) == std::string::npos) continue;
    text = varqo::mock::replace_all(text, pattern, varqo::mock::fake_value(token, random));
  }
  for (;;) {
    const auto s = text.find("{{$randomNumber(");
    if (s == std::string::npos) break;
    const auto e = text.find("}}", s);
    if (e == std::string::npos) break;
    text.replace(s, e + 2 - s, varqo::mock::fake_value(text.substr(s + 2, e - s - 2), random));
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  LazyRandom fast_random(Xoshiro256pp({1, 2, 3, 4}));
  LazyRandom slow_random(Xoshiro256pp({1, 2, 3, 4}));
  const auto fast = varqo::mock::expand_templates(text, fast_random);
  // The clock may tick between the two runs.
  if (text.find("{{$timestamp}}") == std::string::npos && fast != reference(text, slow_random))
    std::abort();
  varqo::mock::apply_env_vars(fast, {{"a", "{{env.b}}"}, {"b", "x"}, {"", "empty"}});
  return 0;
}
