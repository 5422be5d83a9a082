#pragma once

#include <string>
#include <string_view>

#include "shell/settings.hpp"

namespace varqo::shell {

// Name of the isolated script world that owns the native message handler.
inline constexpr std::string_view bridge_world = "varqo-bridge";
// Name of the message handler inside that world.
inline constexpr std::string_view bridge_handler = "varqo";
// Name of the handler, in the same world, that receives the page's console
// lines.
inline constexpr std::string_view console_handler = "varqo-console";

// Runs in the isolated world of every top frame: relays calls between the
// page's main world (JSON strings on DOM events) and the native handler.
std::string_view bridge_script();

// Runs in the main world of every top frame at document start: defines
// window.__VARQO_IPC__ and, only on pages of `app_origin`,
// window.__VARQO_SETTINGS__ and the console's copy to the native side.
std::string main_world_script(const InstallationSettings& settings, std::string_view app_origin);

// window.__VARQO_IPC__ alone, for windows that show outside pages: their
// calls reach the bridge (which refuses them) and they never see settings.
std::string_view ipc_script();

// The link opener's click handler, injected into every frame.
std::string_view link_click_script();

// "sha256-" source value of a script: base64 of its SHA-256 digest.
std::string sha256_base64(std::string_view text);

}  // namespace varqo::shell
