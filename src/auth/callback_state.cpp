/*
 * Draws random 16-character states and compares them. Each 32-bit number from the source gives one
 * character or is thrown away, and the comparison looks at every byte when the lengths agree.
 */
#include "auth/callback_state.hpp"

#include <sys/random.h>

#include <cerrno>
#include <stdexcept>
#include <string_view>

namespace varqo::auth {
namespace {

constexpr std::string_view alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// 62 * 2^26: below it, the top six bits of a draw pick one of the 62
// characters, each as often as the others.
constexpr std::uint32_t last_fair_draw = 62u * (1u << 26) - 1;  // 0xF7FFFFFF

std::uint32_t system_draw() {
  std::uint32_t value = 0;
  auto* bytes = reinterpret_cast<unsigned char*>(&value);
  std::size_t filled = 0;
  while (filled < sizeof value) {
    // `getrandom` may deliver fewer bytes than asked or be interrupted by a signal, hence the
    // loop.
    const ssize_t n = ::getrandom(bytes + filled, sizeof value - filled, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("the system's random source failed");
    }
    filled += static_cast<std::size_t>(n);
  }
  return value;
}

}  // namespace

std::string callback_state_from(const std::function<std::uint32_t()>& draw) {
  std::string state;
  state.reserve(16);
  while (state.size() < 16) {
    const std::uint32_t value = draw();
    // The shift below yields 0 to 61 for accepted draws: 0x08000000 gives 2, `C`. 0xF8000000 would
    // give 62, past the alphabet.
    if (value > last_fair_draw) continue;
    state.push_back(alphabet[value >> 26]);
  }
  return state;
}

std::string draw_callback_state() { return callback_state_from(system_draw); }

bool same_state(std::string_view expected, std::string_view given) {
  // The length is not hidden; only the position of a difference is.
  if (expected.size() != given.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < expected.size(); ++i)
    difference |= static_cast<unsigned char>(expected[i] ^ given[i]);
  return difference == 0;
}

}  // namespace varqo::auth
