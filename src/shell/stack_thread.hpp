#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace varqo::shell {

inline constexpr std::size_t context_stack_size = 8 * 1024 * 1024;

// Runs `work` on a new thread with a stack of `stack_size` bytes and waits for
// it. Answers "unable to create thread with 8MiB stack: " + the system's reason
// when the thread cannot be created.
std::optional<std::string> run_on_stack(std::size_t stack_size, std::function<void()> work);

}  // namespace varqo::shell
