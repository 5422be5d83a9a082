/*
 * Takes one credential through its whole life in the system's secret store: absent, written,
 * replaced, read and deleted. Write and delete return an error or nothing, while a read returns
 * either an error or an optional value.
 */
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "shell/credentials.hpp"

// Runs against the real Secret Service of the test session (scripts/test.sh
// starts D-Bus and an unlocked gnome-keyring).
namespace varqo::shell {
namespace {

// Separates a failed read from an absent name. Both return no value, but a failure also marks the
// test as failed with the store's message.
std::optional<std::string> read_ok(const std::string& name) {
  auto result = read_credential(name);
  if (auto* error = std::get_if<CredentialError>(&result)) {
    ADD_FAILURE() << error->message;
    return std::nullopt;
  }
  return std::get<std::optional<std::string>>(result);
}

TEST(Credentials, WriteReplaceReadDelete) {
  // The process id keeps runs that share one store from meeting each other's entry.
  const std::string name = "varqo-test-" + std::to_string(::getpid());
  EXPECT_EQ(read_ok(name), std::nullopt);
  EXPECT_EQ(delete_credential(name), std::nullopt) << "deleting an absent name succeeds";

  ASSERT_EQ(write_credential(name, "first"), std::nullopt);
  // Writing an existing name must replace its value; quotes and a non-ASCII letter must come back
  // byte for byte.
  ASSERT_EQ(write_credential(name, "sk-ñ \"quoted\" value"), std::nullopt);
  EXPECT_EQ(read_ok(name), "sk-ñ \"quoted\" value");
  EXPECT_EQ(read_ok(name + "-other"), std::nullopt) << "names do not match by prefix";

  ASSERT_EQ(delete_credential(name), std::nullopt);
  EXPECT_EQ(read_ok(name), std::nullopt);
}

}  // namespace
}  // namespace varqo::shell
