#include "shell/page_scripts.hpp"

#include <glib.h>

namespace varqo::shell {
namespace {

// Strings are the one kind of value that crosses script worlds intact, so
// every message between the worlds is a JSON string.
constexpr std::string_view bridge_source = R"JS((() => {
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.varqo;
  if (!handler) return;
  // The call's id, then the reply's JSON text as it came, each an event of
  // its own (dispatched one right after the other): an answer of megabytes
  // is neither written into another JSON text nor copied to join the id.
  const answer = (id, reply) => {
    document.dispatchEvent(new CustomEvent("__varqo_reply_id", { detail: String(id) }));
    document.dispatchEvent(new CustomEvent("__varqo_reply", { detail: reply }));
  };
  document.addEventListener("__varqo_call", (event) => {
    const detail = event.detail;
    if (typeof detail !== "string") return;
    let id;
    try {
      id = JSON.parse(detail).id;
    } catch {
      return;
    }
    // The shell sends its answer {"ok", "value"} as the reply's message text.
    handler.postMessage(JSON.stringify({ origin: location.origin, call: detail })).then(
      (reply) => answer(id, String(reply)),
      (error) => {
        const text = String((error && error.message) || error);
        answer(id, text.startsWith('{"ok":') ? text : JSON.stringify({ ok: false, value: text }));
      },
    );
  });
  const consoleHandler = window.webkit.messageHandlers["varqo-console"];
  if (!consoleHandler) return;
  document.addEventListener("__varqo_console", (event) => {
    if (typeof event.detail !== "string") return;
    let line;
    try {
      line = JSON.parse(event.detail);
    } catch {
      return;
    }
    consoleHandler.postMessage(
      JSON.stringify({ origin: location.origin, level: String(line.level), text: String(line.text) }),
    );
  });
})();
)JS";

// The page's console lines also go to the isolated world, which hands them to
// the native side for the app's standard error. Each argument is written as
// the console would show it in a line: texts as they are, errors with their
// name and message, other values as JSON where they have one.
constexpr std::string_view console_source = R"JS((() => {
  const stringify = JSON.stringify;
  const describe = (value) => {
    if (typeof value === "string") return value;
    if (value instanceof Error) return value.stack ? String(value) + "\n" + value.stack : String(value);
    try {
      const json = stringify(value);
      if (json !== undefined) return json;
    } catch {}
    return String(value);
  };
  for (const level of ["error", "warn", "info", "log", "debug"]) {
    const original = console[level];
    console[level] = function (...args) {
      try {
        const text = args.map(describe).join(" ");
        document.dispatchEvent(new CustomEvent("__varqo_console", { detail: stringify({ level, text }) }));
      } catch {}
      return original.apply(this, args);
    };
  }
})();
)JS";

constexpr std::string_view ipc_source = R"JS((() => {
  if (window.__VARQO_IPC__) return;
  const parse = JSON.parse;
  const stringify = JSON.stringify;
  const pending = new Map();
  let next = 1;
  // The id of the reply that follows.
  let replying = null;
  document.addEventListener("__varqo_reply_id", (event) => {
    replying = typeof event.detail === "string" ? Number(event.detail) : null;
  });
  document.addEventListener("__varqo_reply", (event) => {
    const detail = event.detail;
    const id = replying;
    replying = null;
    if (typeof detail !== "string") return;
    const entry = pending.get(id);
    if (!entry) return;
    pending.delete(id);
    let reply;
    try {
      reply = parse(detail);
    } catch {
      entry.reject("Command bridge sent a malformed answer");
      return;
    }
    if (reply.ok) entry.resolve(reply.value);
    else entry.reject(reply.value);
  });
  const invoke = (name, args) =>
    new Promise((resolve, reject) => {
      const id = next++;
      let payload;
      try {
        payload = stringify({ id, name: String(name), args: stringify(args === undefined ? {} : args) });
      } catch (error) {
        reject("invalid args for command `" + String(name) + "`: " + String(error));
        return;
      }
      pending.set(id, { resolve, reject });
      document.dispatchEvent(new CustomEvent("__varqo_call", { detail: payload }));
    });
  Object.defineProperty(window, "__VARQO_IPC__", { value: Object.freeze({ invoke }) });

})();
)JS";

// Link opener: new-window links with an outside scheme open in the system's
// handler. Listens on window so that page handlers run (and may cancel) first.
constexpr std::string_view link_click_source = R"JS((() => {
  window.addEventListener("click", (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const anchor = event
      .composedPath()
      .find((node) => node instanceof Element && node.tagName === "A" && node.hasAttribute("href"));
    if (!anchor || !anchor.href) return;
    if (anchor.target !== "_blank" && !event.ctrlKey && !event.shiftKey) return;
    let url;
    try {
      url = new URL(anchor.href);
    } catch {
      return;
    }
    if (!["http:", "https:", "mailto:", "tel:"].includes(url.protocol)) return;
    event.preventDefault();
    if (window.__VARQO_IPC__)
      window.__VARQO_IPC__.invoke("plugin:opener|open_url", { url: url.href }).catch(() => {});
  });
})();
)JS";

// The engine's media player loads only http(s), blob and file URLs, so a
// <video>, <audio> or <source> whose src is on the app's own scheme plays a
// blob of the same bytes instead. The src is dropped at once so no doomed load
// reports an error meanwhile; should the fetch fail, the original src goes
// back and the element reports the failure itself.
constexpr std::string_view media_source = R"JS((() => {
  const blobs = new Map();
  const failed = new WeakMap();
  const own = (value) => {
    if (!value) return null;
    try {
      const url = new URL(value, location.href);
      return url.protocol === location.protocol && url.host === location.host ? url.href : null;
    } catch {
      return null;
    }
  };
  const load = (url) => {
    if (!blobs.has(url))
      blobs.set(
        url,
        fetch(url)
          .then((r) => (r.ok ? r.blob() : Promise.reject(new Error(String(r.status)))))
          .then((blob) => URL.createObjectURL(blob)),
      );
    return blobs.get(url);
  };
  const swap = (element) => {
    const url = own(element.getAttribute("src"));
    if (!url || failed.get(element) === url) return;
    element.removeAttribute("src");
    load(url).then(
      (blobUrl) => {
        if (element.hasAttribute("src")) return;
        element.setAttribute("src", blobUrl);
        const media = element.parentElement;
        if (element.localName === "source" && media instanceof HTMLMediaElement) media.load();
      },
      () => {
        blobs.delete(url);
        if (element.hasAttribute("src")) return;
        failed.set(element, url);
        element.setAttribute("src", url);
      },
    );
  };
  const selector = "video[src], audio[src], source[src]";
  const visit = (node) => {
    if (!(node instanceof Element)) return;
    if (node.matches(selector)) swap(node);
    node.querySelectorAll(selector).forEach(swap);
  };
  new MutationObserver((records) => {
    for (const record of records) {
      if (record.type === "attributes") visit(record.target);
      else record.addedNodes.forEach(visit);
    }
  }).observe(document, { subtree: true, childList: true, attributes: true, attributeFilter: ["src"] });
})();
)JS";

}  // namespace

std::string_view link_click_script() { return link_click_source; }

std::string_view bridge_script() { return bridge_source; }

std::string_view ipc_script() { return ipc_source; }

std::string main_world_script(const InstallationSettings& settings, std::string_view app_origin) {
  // ASCII-only JSON is also a valid JavaScript literal (no U+2028 pitfalls).
  const auto literal = [](const nlohmann::json& value) {
    return value.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
  };
  std::string script(ipc_source);
  script += "if (location.protocol + \"//\" + location.host === ";
  script += literal(std::string(app_origin));
  script += ") Object.defineProperty(window, \"__VARQO_SETTINGS__\", { value: Object.freeze(";
  script += literal(page_settings(settings));
  script += ") });\n";
  script += "if (location.protocol + \"//\" + location.host === ";
  script += literal(std::string(app_origin));
  script += ") ";
  script += console_source;
  // Pages from an http(s) development server play their media directly.
  if (!app_origin.starts_with("http:") && !app_origin.starts_with("https:")) {
    script += "if (location.protocol + \"//\" + location.host === ";
    script += literal(std::string(app_origin));
    script += ") ";
    script += media_source;
  }
  return script;
}

std::string sha256_base64(std::string_view text) {
  GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
  g_checksum_update(checksum, reinterpret_cast<const guchar*>(text.data()),
                    static_cast<gssize>(text.size()));
  guint8 digest[32];
  gsize length = sizeof digest;
  g_checksum_get_digest(checksum, digest, &length);
  g_checksum_free(checksum);
  gchar* encoded = g_base64_encode(digest, length);
  std::string out(encoded);
  g_free(encoded);
  return out;
}

}  // namespace varqo::shell
