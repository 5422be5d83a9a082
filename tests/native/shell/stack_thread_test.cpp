/*
 * Checks run_on_stack from both ends: a normal run, where the callable executes on another thread
 * with at least 8 MiB of stack, and a refused one, where an error text comes back and the callable
 * is not run.
 */
#include <gtest/gtest.h>

#include <pthread.h>

#include <cstdint>
#include <string>

#include "shell/stack_thread.hpp"

namespace varqo::shell {
namespace {

TEST(ContextThread, RunsWithAnEightMebibyteStackAndWaits) {
  std::size_t stack = 0;
  bool other_thread = false;
  const auto caller = pthread_self();
  // The lambda writes the caller's locals by reference, so the call must not return before the
  // lambda ends.
  auto refused = run_on_stack(context_stack_size, [&] {
    pthread_attr_t attr;
    pthread_getattr_np(pthread_self(), &attr);
    pthread_attr_getstacksize(&attr, &stack);
    pthread_attr_destroy(&attr);
    other_thread = !pthread_equal(caller, pthread_self());
  });
  EXPECT_EQ(refused, std::nullopt);
  EXPECT_TRUE(other_thread);
  EXPECT_GE(stack, std::size_t{8} * 1024 * 1024);
}

TEST(ContextThread, RefusalCarriesTheSystemReason) {
  bool ran = false;
  // No system maps a stack of this size.
  auto refused = run_on_stack(SIZE_MAX / 2, [&] { ran = true; });
  ASSERT_TRUE(refused.has_value());
  EXPECT_TRUE(refused->starts_with("unable to create thread with 8MiB stack: ")) << *refused;
  EXPECT_GT(refused->size(), std::string("unable to create thread with 8MiB stack: ").size());
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace varqo::shell
