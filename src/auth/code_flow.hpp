#pragma once

// Sign-in with GitHub or Google through the OAuth authorisation-code flow in
// the system's browser: a loopback server per call receives the redirect, the
// code is exchanged for a token, and the account's e-mail and name are read.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "auth/records.hpp"
#include "lib/command_error.hpp"

namespace varqo::auth {

// Base addresses (scheme, host, optional path prefix) of the providers'
// endpoints, from the installation settings.
struct ProviderAddresses {
  std::string github_web;    // authorisation page, token exchange
  std::string github_api;    // e-mail addresses, profile
  std::string google_auth;   // authorisation page
  std::string google_token;  // token exchange
  std::string google_api;    // user information
};

struct CodeFlowLimits {
  std::chrono::milliseconds wait{180'000};    // for the browser to come back
  std::chrono::milliseconds request{30'000};  // each request to the provider
};

// Opens an address in the system's default browser; answers the failure
// text, if any. Must not wait for the browser.
using OpenBrowser = std::function<std::optional<std::string>(const std::string& url)>;

struct CodeFlowContext {
  ProviderAddresses addresses;
  OpenBrowser open_browser;
  CodeFlowLimits limits;
};

boost::asio::awaitable<Result<LoginOutput>> login_with_github(std::string client_id,
                                                              std::string client_secret,
                                                              CodeFlowContext context);
boost::asio::awaitable<Result<LoginOutput>> login_with_google(std::string client_id,
                                                              std::string client_secret,
                                                              CodeFlowContext context);

// A provider's answer as failure texts may show it: the values of members
// named like a token or a secret ("access_token", "refresh_token",
// "client_secret", ...), in JSON or form encoding, are replaced.
std::string redact_token_values(std::string_view text);

}  // namespace varqo::auth
