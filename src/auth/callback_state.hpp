#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace varqo::auth {

// The state of a loopback sign-in server: 16 characters of A-Z, a-z and
// 0-9, each equally likely, drawn from the operating system's random source.
std::string draw_callback_state();

// The same drawing over any source of 32-bit numbers.
std::string callback_state_from(const std::function<std::uint32_t()>& draw);

// Equal texts, compared in time that does not depend on where they differ.
bool same_state(std::string_view expected, std::string_view given);

}  // namespace varqo::auth
