#include "app/process_setup.hpp"

#include <langinfo.h>
#include <sys/resource.h>

#include <clocale>
#include <cstdlib>
#include <string_view>

namespace varqo {
namespace {

bool locale_is_utf8() { return std::string_view(nl_langinfo(CODESET)) == "UTF-8"; }

}  // namespace

void prefer_utf8_locale() {
  std::setlocale(LC_ALL, "");
  if (locale_is_utf8()) return;
  const char* all = std::getenv("LC_ALL");
  ::setenv(all && *all ? "LC_ALL" : "LC_CTYPE", "C.UTF-8", 1);
  // A LANG naming a locale this machine lacks fails the whole set-up; the
  // character handling still takes hold, and a later failing set-up (the
  // toolkit's) leaves it in place.
  if (!std::setlocale(LC_ALL, "")) std::setlocale(LC_CTYPE, "C.UTF-8");
}

void raise_open_file_limit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
  limit.rlim_cur = limit.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace varqo
