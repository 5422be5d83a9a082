/*
 * Runs a callable on a new pthread with a chosen stack size and blocks until it ends, turning the
 * error code of a failed setup step into text.
 */
#include "shell/stack_thread.hpp"

#include <pthread.h>

#include <cstring>

namespace varqo::shell {
namespace {

void* trampoline(void* arg) {
  (*static_cast<std::function<void()>*>(arg))();
  return nullptr;
}

std::string refusal(int code) {
  return std::string("unable to create thread with 8MiB stack: ") + std::strerror(code);
}

}  // namespace

std::optional<std::string> run_on_stack(std::size_t stack_size, std::function<void()> work) {
  pthread_attr_t attr;
  if (int code = pthread_attr_init(&attr)) return refusal(code);
  int code = pthread_attr_setstacksize(&attr, stack_size);
  pthread_t thread;
  // The thread receives a pointer to this call's own `work`, which stays valid because the join
  // below comes before the return.
  if (!code) code = pthread_create(&thread, &attr, trampoline, &work);
  pthread_attr_destroy(&attr);
  if (code) return refusal(code);
  pthread_setname_np(thread, "create-context");
  pthread_join(thread, nullptr);
  return std::nullopt;
}

}  // namespace varqo::shell
