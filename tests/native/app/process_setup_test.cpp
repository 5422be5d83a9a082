// The process's own set-up: its locale's character set and its open-file limit.
#include <gtest/gtest.h>

#include <langinfo.h>
#include <sys/resource.h>

#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>

#include "app/process_setup.hpp"

namespace varqo {
namespace {

// Copies the value, because a later setenv or unsetenv may invalidate the pointer from getenv. An
// unset variable gives nullopt, an empty one an empty string.
std::optional<std::string> env(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

TEST(PreferUtf8Locale, CharacterHandlingBecomesUtf8OnlyWhereItWasNot) {
  struct Case {
    const char* name;
    const char* lang;    // nullptr: unset
    const char* lc_all;  // nullptr: unset
    // In both expectations nullopt means that the variable must be unset after the call.
    std::optional<std::string> lc_ctype_after;
    std::optional<std::string> lc_all_after;
  };
  // LC_ALL outranks LC_CTYPE, which outranks LANG. Where LC_ALL names the C locale, setting
  // LC_CTYPE would change nothing, so LC_ALL itself is expected to change.
  const Case cases[] = {
      {"no locale at all", nullptr, nullptr, "C.UTF-8", std::nullopt},
      {"the C locale by LANG", "C", nullptr, "C.UTF-8", std::nullopt},
      {"a locale this machine lacks", "xx_YY.UTF-8", nullptr, "C.UTF-8", std::nullopt},
      {"the C locale by LC_ALL", nullptr, "POSIX", std::nullopt, "C.UTF-8"},
      {"a UTF-8 locale", "C.UTF-8", nullptr, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* name : {"LANG", "LC_ALL", "LC_CTYPE"}) ::unsetenv(name);
    if (c.lang) ::setenv("LANG", c.lang, 1);
    if (c.lc_all) ::setenv("LC_ALL", c.lc_all, 1);
    // Drops the locale left by the case before, whose UTF-8 could otherwise make this one pass.
    std::setlocale(LC_ALL, "C");

    prefer_utf8_locale();
    EXPECT_STREQ(nl_langinfo(CODESET), "UTF-8");
    EXPECT_EQ(env("LC_CTYPE"), c.lc_ctype_after);
    EXPECT_EQ(env("LC_ALL"), c.lc_all_after);
    // What the toolkit does next keeps it.
    std::setlocale(LC_ALL, "");
    EXPECT_STREQ(nl_langinfo(CODESET), "UTF-8");
  }
}

TEST(RaiseOpenFileLimit, TheSoftLimitReachesTheHardOne) {
  rlimit limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
  if (limit.rlim_max <= 64) GTEST_SKIP() << "the hard limit leaves nothing to raise";
  // Lowers just the soft limit. The hard one is written back unchanged, since an unprivileged
  // process could not raise it again.
  limit.rlim_cur = 64;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);

  raise_open_file_limit();
  rlimit after{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &after), 0);
  // limit still holds the hard value read at the start, so this compares with the machine's own
  // maximum.
  EXPECT_EQ(after.rlim_cur, limit.rlim_max);
  EXPECT_EQ(after.rlim_max, limit.rlim_max);
}

}  // namespace
}  // namespace varqo
