// The engine glue: every GTK and WebKitGTK call of the program lives here.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "shell/app.hpp"
#include "shell/bridge.hpp"
#include "shell/downloads.hpp"
#include "shell/opener.hpp"
#include "shell/page_console.hpp"
#include "shell/page_scripts.hpp"
#include "shell/private_files.hpp"

namespace varqo::shell {

LaunchOptions take_launch_options(int& argc, char** argv, const std::string& default_dev_url) {
  LaunchOptions options;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--automation") {
      options.automation = true;
    } else if (arg == "--dev-server") {
      options.dev_url = default_dev_url;
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  argv[argc] = nullptr;
  if (const char* url = std::getenv("VARQO_DEV_URL"); url && *url) options.dev_url = url;
  return options;
}

AppBuilder& AppBuilder::link_opener(bool with_link_click_script) {
  link_click_script_ = with_link_click_script;
  return *this;
}

AppBuilder& AppBuilder::invoke_handler(std::function<bool(CommandCall)> handler) {
  handler_ = std::move(handler);
  return *this;
}

namespace {

class MainWindow;

class LoginWindowPort;

struct Shell {
  AppContext context;
  BridgeContext bridge;
  std::string origin;
  std::string start_uri;
  bool automation = false;
  bool link_click_script = false;
  WebKitWebContext* web_context = nullptr;
  std::unique_ptr<MainWindow> main;
  // The main window's web view while the window lives.
  WebKitWebView* main_view = nullptr;
  // Login windows show outside pages: each has a web context of its own, so
  // they share nothing with window "main" (no app scheme, no stored cookies)
  // nor with one another. Touched only on the main thread.
  std::map<std::string, std::shared_ptr<LoginWindowPort>> login_windows;
  // Where running downloads are being saved. Touched only on the main thread.
  std::set<std::filesystem::path> downloads;
  // The page's open alert, confirm or prompt, if any. Main thread only.
  GtkWidget* script_dialog = nullptr;
};

// The running shell, for login windows opened from command tasks.
std::atomic<Shell*> running_shell{nullptr};

// Which page a web view shows: a new page (navigation, reload) or a web
// process that ended starts a new generation. Main thread only.
struct PageGeneration {
  unsigned value = 0;
};

// Follows `view`'s pages in `page`.
void follow_pages(WebKitWebView* view, const std::shared_ptr<PageGeneration>& page);
void recover_ended_pages(WebKitWebView* view, std::string window_label);

// A bridge answer on its way to the page that asked.
struct PendingReply {
  WebKitScriptMessageReply* reply;
  std::shared_ptr<PageGeneration> page;
  unsigned generation;  // of the page that asked
  std::string text;
};

// On the main loop. The answer goes as the reply's text, which the page
// turns into its value in its own live context: a script value made here
// would belong to a context that the engine drops when it has been idle a
// few seconds, so a slow command's answer would land in a dead one. An
// answer whose page has gone is dropped.
gboolean deliver_reply(gpointer data) {
  std::unique_ptr<PendingReply> pending(static_cast<PendingReply*>(data));
  if (pending->page->value == pending->generation)
    webkit_script_message_reply_return_error_message(pending->reply, pending->text.c_str());
  webkit_script_message_reply_unref(pending->reply);
  return G_SOURCE_REMOVE;
}

class MainWindow final : public WindowPort {
 public:
  MainWindow(Shell& shell, WebKitWebView* view, GtkWidget* window)
      : shell_(shell), view_(view), window_(window) {}

  std::string label() const override { return shell_.context.config.main_window.label; }
  std::string current_uri() const override {
    const char* uri = webkit_web_view_get_uri(view_);
    return uri ? uri : "";
  }
  void set_close_listener(bool listening) override { close_listener_ = listening; }
  void request_close() override {
    // The page's script waits on its open dialog, and the page's answers
    // could each bring another: the close goes on once that one is answered.
    if (shell_.script_dialog) {
      close_after_dialog_ = true;
      return;
    }
    if (!close_listener_) return destroy();
    // The page decides: its handler destroys the window unless it prevents
    // the close. A page without the handler cannot keep the window open.
    static constexpr char script[] =
        "(() => { const f = window.__VARQO_ON_CLOSE_REQUESTED__;"
        " if (typeof f !== 'function') return false; f(); return true; })()";
    webkit_web_view_evaluate_javascript(view_, script, -1, nullptr, nullptr, nullptr,
                                        on_close_handler_ran, this);
  }
  void destroy() override {
    // After the reply of the current call has been queued.
    g_idle_add(
        [](gpointer data) -> gboolean {
          auto* self = static_cast<MainWindow*>(data);
          if (self->window_) gtk_widget_destroy(self->window_);
          return G_SOURCE_REMOVE;
        },
        this);
  }
  // The page's open dialog has gone.
  void dialog_closed() {
    if (!close_after_dialog_) return;
    close_after_dialog_ = false;
    closing_ = true;
    request_close();
  }
  // A close asked for over a dialog is under way: the page's further
  // dialogs are answered as if dismissed, without being shown, until the
  // window goes or the user turns back to the page (the close guard may have
  // kept the window and asked its own question meanwhile).
  bool closing() const { return closing_; }
  void user_returned() { closing_ = false; }
  void page_committed() {
    close_listener_ = false;
    closing_ = false;
  }
  void window_gone() { window_ = nullptr; }
  GtkWindow* window() const { return window_ ? GTK_WINDOW(window_) : nullptr; }
  WebKitWebView* view() const { return view_; }

 private:
  static void on_close_handler_ran(GObject* source, GAsyncResult* result, gpointer data) {
    GError* error = nullptr;
    JSCValue* value =
        webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
    const bool handled = value && jsc_value_is_boolean(value) && jsc_value_to_boolean(value);
    if (value) g_object_unref(value);
    if (error) g_error_free(error);
    if (!handled) static_cast<MainWindow*>(data)->destroy();
  }

  Shell& shell_;
  WebKitWebView* view_;
  GtkWidget* window_;
  bool close_listener_ = false;
  bool close_after_dialog_ = false;
  bool closing_ = false;
};

void finish_with_status(WebKitURISchemeRequest* request, guint status, const char* reason) {
  GInputStream* stream = g_memory_input_stream_new();
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, 0);
  webkit_uri_scheme_response_set_status(response, status, reason);
  webkit_uri_scheme_response_set_content_type(response, "text/plain");
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

void serve_asset(WebKitURISchemeRequest* request, gpointer data) {
  auto& shell = *static_cast<Shell*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  if (uri_origin(uri ? uri : "") != shell.origin)
    return finish_with_status(request, 404, "Not Found");
  const char* path = webkit_uri_scheme_request_get_path(request);
  const EmbeddedAsset* asset = find_asset(shell.context.assets, path ? path : "/");
  if (!asset) return finish_with_status(request, 404, "Not Found");
  auto bytes = decode_asset(*asset);
  if (!bytes) return finish_with_status(request, 500, "Internal Server Error");
  if (asset->path == "/index.html")
    *bytes = with_font_hosts(std::move(*bytes), shell.context.settings);

  const gsize size = bytes->size();
  SoupMessageHeaders* request_headers = webkit_uri_scheme_request_get_http_headers(request);
  const char* range =
      request_headers ? soup_message_headers_get_one(request_headers, "Range") : nullptr;
  const RangeAnswer answer = answer_range(range ? range : "", size);

  // The decoded buffer goes to the engine as it is, freed when the engine is done with it.
  auto* owned = new std::string(std::move(*bytes));
  GBytes* whole = g_bytes_new_with_free_func(
      owned->data(), size, [](gpointer data) { delete static_cast<std::string*>(data); }, owned);
  GBytes* body = g_bytes_new_from_bytes(whole, answer.offset, answer.length);
  g_bytes_unref(whole);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
  g_bytes_unref(body);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(answer.length));
  webkit_uri_scheme_response_set_status(response, answer.status,
                                        answer.status == 206   ? "Partial Content"
                                        : answer.status == 416 ? "Range Not Satisfiable"
                                                               : "OK");
  const std::string type(media_type(asset->path));
  webkit_uri_scheme_response_set_content_type(response, type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", type.c_str());
  soup_message_headers_append(headers, "Content-Security-Policy", shell.context.csp.c_str());
  soup_message_headers_append(headers, "Accept-Ranges", "bytes");
  if (!answer.content_range.empty())
    soup_message_headers_append(headers, "Content-Range", answer.content_range.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

// Whose calls a content manager's bridge carries: window "main" (no port)
// or one login window, and that window's pages.
struct BridgeTarget {
  Shell* shell;
  std::shared_ptr<WindowPort> window;
  std::shared_ptr<PageGeneration> page;
};

gboolean on_bridge_message(WebKitUserContentManager*, JSCValue* message,
                           WebKitScriptMessageReply* reply, gpointer data) {
  auto& target = *static_cast<BridgeTarget*>(data);
  auto& shell = *target.shell;
  WindowPort* window = target.window ? target.window.get() : shell.main.get();
  // Answers may come from any thread; each goes through the main loop.
  auto respond =
      [pending = std::make_shared<PendingReply>(PendingReply{
           webkit_script_message_reply_ref(reply), target.page, target.page->value, {}})](
          std::string text) {
        if (!pending->reply) return;
        auto* sending = new PendingReply{std::exchange(pending->reply, nullptr), pending->page,
                                         pending->generation, std::move(text)};
        g_idle_add_full(G_PRIORITY_DEFAULT, deliver_reply, sending, nullptr);
      };
  if (!window || !jsc_value_is_string(message)) {
    respond("{\"ok\":false,\"value\":\"Command bridge received a malformed call\"}");
    return TRUE;
  }
  gchar* text = jsc_value_to_string(message);
  handle_bridge_message(shell.bridge, *window, text ? text : "", respond);
  g_free(text);
  return TRUE;
}

// A line of the page's console, for the app's standard error.
void on_console_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  auto& shell = *static_cast<Shell*>(data);
  JSCValue* message = webkit_javascript_result_get_js_value(result);
  if (!shell.main || !jsc_value_is_string(message)) return;
  gchar* text = jsc_value_to_string(message);
  const auto line = page_console_line(text ? text : "", shell.main->current_uri(), shell.origin);
  g_free(text);
  if (line) std::cerr << *line << std::flush;
}

// The scripts of a window's pages and its end of the bridge. A login window
// (`login` set) gets the bridge, so its pages' calls are refused in its
// name, and the bare call interface: never the settings or the link opener.
WebKitUserContentManager* make_content_manager(Shell& shell, std::shared_ptr<PageGeneration> page,
                                               std::shared_ptr<WindowPort> login = nullptr) {
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  const std::string world(bridge_world), handler(bridge_handler), console(console_handler);
  auto add = [&](std::string_view source, const char* world_name,
                 WebKitUserContentInjectedFrames frames) {
    const std::string text(source);
    WebKitUserScript* script =
        world_name
            ? webkit_user_script_new_for_world(text.c_str(), frames,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                               world_name, nullptr, nullptr)
            : webkit_user_script_new(text.c_str(), frames,
                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);
  };
  // Top frames only: no iframe can reach the bridge.
  add(bridge_script(), world.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME);
  if (login) {
    add(ipc_script(), nullptr, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME);
  } else {
    add(shell.context.main_script, nullptr, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME);
    if (shell.link_click_script)
      add(link_click_script(), nullptr, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME);
  }
  g_signal_connect_data(
      manager, ("script-message-with-reply-received::" + handler).c_str(),
      G_CALLBACK(on_bridge_message), new BridgeTarget{&shell, std::move(login), std::move(page)},
      [](gpointer data, GClosure*) { delete static_cast<BridgeTarget*>(data); }, GConnectFlags(0));
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, handler.c_str(),
                                                                         world.c_str());
  // Only the main window's pages have their console copied.
  if (!login) {
    g_signal_connect(manager, ("script-message-received::" + console).c_str(),
                     G_CALLBACK(on_console_message), &shell);
    webkit_user_content_manager_register_script_message_handler_in_world(manager, console.c_str(),
                                                                         world.c_str());
  }
  return manager;
}

// A file a page offers (an <a download> link) is saved in the download
// folder under a name no other file has, never over one. Where it went, or
// why it failed, is said on standard error and to the main window's page
// when the file came from it.
struct DownloadRecord {
  Shell* shell;
  DownloadOutcome outcome;
  std::optional<std::filesystem::path> path;  // once it has one
  bool reported = false;
};

void report_download(WebKitDownload* download, DownloadRecord& record, std::string failure = {}) {
  if (record.reported) return;
  record.reported = true;
  record.outcome.failure = std::move(failure);
  Shell& shell = *record.shell;
  // Only the app's own page in the main window hears of it.
  WebKitWebView* view = webkit_download_get_web_view(download);
  if (!view || !shell.main || view != shell.main->view() ||
      uri_origin(shell.main->current_uri()) != shell.origin)
    return;
  const std::string script = download_outcome_script(record.outcome);
  webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                      nullptr);
}

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer data) {
  auto& record = *static_cast<DownloadRecord*>(data);
  auto& shell = *record.shell;
  const auto folder = download_folder();
  record.outcome.folder = folder;
  record.outcome.file_name = download_file_name(suggested ? suggested : "");
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    std::cerr << "Download not saved: cannot make the folder " << folder.string() << ": "
              << error.message() << std::endl;
    report_download(download, record, "folder");
    webkit_download_cancel(download);
    return TRUE;
  }
  if (const auto unwritable = folder_write_error(folder)) {
    std::cerr << "Download not saved: cannot write in the folder " << folder.string() << ": "
              << unwritable.message() << std::endl;
    report_download(download, record, "unwritable");
    webkit_download_cancel(download);
    return TRUE;
  }
  const auto path = free_download_path(folder, record.outcome.file_name,
                                       [&](const auto& p) { return shell.downloads.contains(p); });
  gchar* uri = path ? g_filename_to_uri(path->c_str(), nullptr, nullptr) : nullptr;
  if (!uri) {
    std::cerr << "Download not saved: no free file name in " << folder.string() << std::endl;
    report_download(download, record, "name");
    webkit_download_cancel(download);
    return TRUE;
  }
  webkit_download_set_allow_overwrite(download, FALSE);
  webkit_download_set_destination(download, uri);
  g_free(uri);
  shell.downloads.insert(*path);
  record.path = *path;
  record.outcome.file_name = path->filename().string();
  return TRUE;
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  auto* record = new DownloadRecord{static_cast<Shell*>(data), {}, {}, false};
  g_object_set_data_full(G_OBJECT(download), "varqo-download", record,
                         [](gpointer p) { delete static_cast<DownloadRecord*>(p); });
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), record);
  g_signal_connect(
      download, "failed", G_CALLBACK(+[](WebKitDownload* download, GError* error, gpointer data) {
        auto& record = *static_cast<DownloadRecord*>(data);
        if (record.reported) return;
        std::cerr << "Download " << (record.path ? "to " + record.path->string() + " " : "")
                  << "failed: " << (error ? error->message : "unknown error") << std::endl;
        const bool ours = error && error->domain == WEBKIT_DOWNLOAD_ERROR;
        const bool by_user = ours && error->code == WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER;
        // The engine names a folder it could not write in as a cancelled
        // load or a network failure: the folder itself says what went wrong.
        const bool unwritable =
            !by_user && !record.outcome.folder.empty() && folder_write_error(record.outcome.folder);
        report_download(download, record,
                        unwritable                                                 ? "unwritable"
                        : ours && error->code == WEBKIT_DOWNLOAD_ERROR_DESTINATION ? "write"
                        : by_user                                                  ? "cancelled"
                                                                                   : "failed");
      }),
      record);
  // Emitted after "failed" too.
  g_signal_connect(download, "finished", G_CALLBACK(+[](WebKitDownload* download, gpointer data) {
                     auto& record = *static_cast<DownloadRecord*>(data);
                     if (!record.path) return;
                     record.shell->downloads.erase(*record.path);
                     if (record.reported) return;
                     std::cerr << "Download saved to " << record.path->string() << std::endl;
                     report_download(download, record);
                   }),
                   record);
}

// The page's alert, confirm and prompt (and the leave-page question) in the
// app's own dialog rather than the engine's: the app's name as title,
// Spanish buttons, modal to the main window; Enter accepts (the prompt's
// entry too) and Escape cancels. The answer goes when the dialog closes, so
// the main loop, and with it the bridge's answers, runs on meanwhile.
struct OpenScriptDialog {
  Shell* shell;
  WebKitScriptDialog* script;
  GtkWidget* entry;  // of a prompt
};

gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* script, gpointer data) {
  auto& shell = *static_cast<Shell*>(data);
  // Unanswered, an alert is gone, a confirm is declined and a prompt gives
  // null.
  if (shell.main && shell.main->closing()) return TRUE;
  const auto type = webkit_script_dialog_get_dialog_type(script);
  GtkWidget* dialog = gtk_message_dialog_new(
      shell.main ? shell.main->window() : nullptr,
      GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), GTK_MESSAGE_OTHER,
      GTK_BUTTONS_NONE, "%s", webkit_script_dialog_get_message(script));
  gtk_window_set_title(GTK_WINDOW(dialog), shell.context.config.product_name.c_str());
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER_ON_PARENT);
  if (type != WEBKIT_SCRIPT_DIALOG_ALERT)
    gtk_dialog_add_button(GTK_DIALOG(dialog), "_Cancelar", GTK_RESPONSE_CANCEL);
  GtkWidget* accept = gtk_dialog_add_button(GTK_DIALOG(dialog), "_Aceptar", GTK_RESPONSE_OK);
  gtk_style_context_add_class(gtk_widget_get_style_context(accept), "suggested-action");
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  // Room around the text, also where no window manager frames the dialog.
  GtkWidget* message_area = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog));
  gtk_container_set_border_width(GTK_CONTAINER(message_area), 12);
  gtk_widget_set_size_request(message_area, 320, -1);
  GtkWidget* entry = nullptr;
  if (type == WEBKIT_SCRIPT_DIALOG_PROMPT) {
    entry = gtk_entry_new();
    const char* initial = webkit_script_dialog_prompt_get_default_text(script);
    gtk_entry_set_text(GTK_ENTRY(entry), initial ? initial : "");
    gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
    gtk_container_add(GTK_CONTAINER(message_area), entry);
    gtk_widget_show(entry);
  }
  // Otherwise the first button, "Cancelar", would take the focus and Enter.
  gtk_widget_grab_focus(entry ? entry : accept);

  auto* open = new OpenScriptDialog{&shell, webkit_script_dialog_ref(script), entry};
  g_signal_connect(dialog, "response",
                   G_CALLBACK(+[](GtkDialog* dialog, gint response, gpointer data) {
                     const auto& open = *static_cast<OpenScriptDialog*>(data);
                     const bool accepted = response == GTK_RESPONSE_OK;
                     switch (webkit_script_dialog_get_dialog_type(open.script)) {
                       case WEBKIT_SCRIPT_DIALOG_CONFIRM:
                       case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
                         webkit_script_dialog_confirm_set_confirmed(open.script, accepted);
                         break;
                       case WEBKIT_SCRIPT_DIALOG_PROMPT:
                         // A prompt that is not accepted answers null.
                         if (accepted)
                           webkit_script_dialog_prompt_set_text(
                               open.script, gtk_entry_get_text(GTK_ENTRY(open.entry)));
                         break;
                       case WEBKIT_SCRIPT_DIALOG_ALERT:
                         break;
                     }
                     gtk_widget_destroy(GTK_WIDGET(dialog));
                   }),
                   open);
  // However it goes (answered, or gone with its window or page), the page
  // gets its answer once.
  g_signal_connect(dialog, "destroy", G_CALLBACK(+[](GtkWidget* dialog, gpointer data) {
                     std::unique_ptr<OpenScriptDialog> open(static_cast<OpenScriptDialog*>(data));
                     webkit_script_dialog_close(open->script);
                     webkit_script_dialog_unref(open->script);
                     if (open->shell->script_dialog == dialog) open->shell->script_dialog = nullptr;
                     GtkWindow* main = open->shell->main ? open->shell->main->window() : nullptr;
                     if (main && !gtk_widget_in_destruction(GTK_WIDGET(main))) {
                       gtk_window_present(main);
                       open->shell->main->dialog_closed();
                     }
                   }),
                   open);
  // Without a window manager the keyboard follows only an explicit focus,
  // which a window can take only once it is on screen.
  g_signal_connect(dialog, "map-event",
                   G_CALLBACK(+[](GtkWidget* dialog, GdkEvent*, gpointer) -> gboolean {
                     gtk_window_present(GTK_WINDOW(dialog));
                     return FALSE;
                   }),
                   nullptr);
  shell.script_dialog = dialog;
  gtk_widget_show(dialog);
  return TRUE;
}

void close_script_dialog(Shell* shell) {
  if (shell->script_dialog) gtk_widget_destroy(shell->script_dialog);
}

// GTK drops a window's close request while a modal dialog of its group has
// the grab, so the main window's close would go unheard for as long as the
// page's dialogs keep coming. Heard here first, it waits for the dialog.
void on_display_event(GdkEvent* event, gpointer data) {
  auto& shell = *static_cast<Shell*>(data);
  if (event->type == GDK_DELETE && shell.script_dialog && shell.main) {
    GtkWindow* main = shell.main->window();
    if (main && event->any.window == gtk_widget_get_window(GTK_WIDGET(main))) {
      shell.main->request_close();
      return;
    }
  }
  gtk_main_do_event(event);
}

GtkWidget* on_automation_create_view(WebKitAutomationSession*, gpointer data) {
  return GTK_WIDGET(static_cast<Shell*>(data)->main_view);
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "Varqo");
  webkit_application_info_set_version(info, 0, 1, 0);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), data);
}

void set_default_icon(std::span<const unsigned char> png) {
  if (png.empty()) return;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (loader && gdk_pixbuf_loader_write(loader, png.data(), png.size(), nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr)) {
    if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader))
      gtk_window_set_default_icon(pixbuf);
  }
  if (loader) g_object_unref(loader);
}

void create_main_window(Shell& shell) {
  const auto& config = shell.context.config;
  const std::string data_dir = std::string(g_get_user_data_dir()) + "/" + config.identifier;
  const std::string cache_dir = std::string(g_get_user_cache_dir()) + "/" + config.identifier;
  const std::string cookie_file = data_dir + "/cookies.sqlite";
  // The cookies hold the account session: other users on the machine must not
  // read them or what pages stored. Made private before WebKit creates any of
  // it; a failure leaves the start to go on, as WebKit would have.
  for (const auto& error :
       {private_folder(data_dir), private_folder(cache_dir), private_database(cookie_file)})
    if (error) std::cerr << "Unable to keep stored data private: " << *error << std::endl;
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr);
  // Cookies otherwise live in memory only, and the account backend's session
  // is a cookie: kept on disk, the person stays signed in across restarts
  // without the page holding the session secret in its own storage.
  webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(data),
                                               cookie_file.c_str(),
                                               WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  shell.web_context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);

  webkit_web_context_register_uri_scheme(shell.web_context, "varqo", serve_asset, &shell, nullptr);
  g_signal_connect(shell.web_context, "download-started", G_CALLBACK(on_download_started), &shell);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(shell.web_context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "varqo");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "varqo");
  if (shell.automation) {
    webkit_web_context_set_automation_allowed(shell.web_context, TRUE);
    g_signal_connect(shell.web_context, "automation-started", G_CALLBACK(on_automation_started),
                     &shell);
  }

  auto page = std::make_shared<PageGeneration>();
  WebKitUserContentManager* content = make_content_manager(shell, page);
  auto* view = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", shell.web_context, "user-content-manager",
                   content, "is-controlled-by-automation", shell.automation, nullptr));
  g_object_unref(content);
  follow_pages(view, page);
  recover_ended_pages(view, config.main_window.label);
  shell.main_view = view;

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), config.main_window.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), config.main_window.width,
                              config.main_window.height);
  gtk_window_set_resizable(GTK_WINDOW(window), config.main_window.resizable);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  shell.main = std::make_unique<MainWindow>(shell, view, window);

  g_signal_connect(window, "delete-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
                     static_cast<Shell*>(data)->main->request_close();
                     return TRUE;
                   }),
                   &shell);
  // Closing the last (only) window ends the process.
  g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     auto& shell = *static_cast<Shell*>(data);
                     shell.main->window_gone();
                     shell.main_view = nullptr;
                     gtk_main_quit();
                   }),
                   &shell);
  g_signal_connect(view, "script-dialog", G_CALLBACK(on_script_dialog), &shell);
  gdk_event_handler_set(on_display_event, &shell, nullptr);
  // A click or a key in the page: the user is back from a close the page kept.
  const auto returned = +[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
    static_cast<Shell*>(data)->main->user_returned();
    return FALSE;
  };
  g_signal_connect(view, "button-press-event", G_CALLBACK(returned), &shell);
  g_signal_connect(window, "key-press-event", G_CALLBACK(returned), &shell);
  // A page that ends, or a view that goes, takes its open dialog with it
  // (the dialog answers the view as it closes).
  g_signal_connect_swapped(view, "web-process-terminated", G_CALLBACK(close_script_dialog), &shell);
  g_signal_connect_swapped(view, "destroy", G_CALLBACK(close_script_dialog), &shell);
  // window.close() from the page.
  g_signal_connect(view, "close", G_CALLBACK(+[](WebKitWebView*, gpointer data) {
                     static_cast<Shell*>(data)->main->destroy();
                   }),
                   &shell);
  // A file dropped on the window would replace the page (and the user's
  // unsaved canvas) with the file: the page never asks for dropped files.
  g_signal_connect(view, "decide-policy",
                   G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* decision,
                                  WebKitPolicyDecisionType type, gpointer) -> gboolean {
                     if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
                     auto* action = webkit_navigation_policy_decision_get_navigation_action(
                         WEBKIT_NAVIGATION_POLICY_DECISION(decision));
                     const char* uri =
                         webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
                     if (!uri || !g_str_has_prefix(uri, "file:")) return FALSE;
                     webkit_policy_decision_ignore(decision);
                     return TRUE;
                   }),
                   nullptr);
  g_signal_connect(view, "load-changed",
                   G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
                     if (event == WEBKIT_LOAD_COMMITTED)
                       static_cast<Shell*>(data)->main->page_committed();
                   }),
                   &shell);

  webkit_web_view_load_uri(view, shell.start_uri.c_str());
  gtk_widget_show_all(window);
  gtk_widget_grab_focus(GTK_WIDGET(view));
}

// One login window, as the bridge and the sign-in command see it. Lives in
// `Shell::login_windows` from creation until the window is destroyed.
class LoginWindowPort final : public WindowPort {
 public:
  explicit LoginWindowPort(LoginWindowRequest request) : request_(std::move(request)) {}

  std::string label() const override { return request_.label; }
  std::string current_uri() const override {
    const char* uri = view_ ? webkit_web_view_get_uri(view_) : nullptr;
    return uri ? uri : "";
  }
  // The bridge grants a login window no window command; nothing to do.
  void set_close_listener(bool) override {}
  void request_close() override { destroy(); }
  void destroy() override {
    if (window_) gtk_widget_destroy(window_);
  }

  bool allow(const LoginNavigation& navigation) const {
    return !request_.allow_navigation || request_.allow_navigation(navigation);
  }
  void load_failed(const std::string& uri, const std::string& reason) const {
    if (request_.load_failed) request_.load_failed(uri, reason);
  }
  void attach(WebKitWebView* view, GtkWidget* window) {
    view_ = view;
    window_ = window;
  }
  // The view's address moved on; the one before is kept.
  void address_changed() {
    const char* uri = view_ ? webkit_web_view_get_uri(view_) : nullptr;
    previous_uri_ = std::exchange(current_uri_, uri ? uri : "");
  }
  // The address whose answer redirects the main frame to `target`. The view
  // may show the new address already when the redirect is decided (it does
  // in WebKitGTK 2.50); the one it showed before is the redirect's source.
  std::string redirect_source(const std::string& target) const {
    return current_uri_ == target ? previous_uri_ : current_uri_;
  }
  // The window is gone: the sign-in waiting for it learns so.
  void detach() {
    attach(nullptr, nullptr);
    if (request_.closed) request_.closed();
  }

 private:
  LoginWindowRequest request_;
  WebKitWebView* view_ = nullptr;
  GtkWidget* window_ = nullptr;
  std::string current_uri_;
  std::string previous_uri_;
};

// Every navigation of a login window, new-window requests and server
// redirects included, goes to its hook first. An allowed new window opens in
// the login window itself.
gboolean on_login_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                         WebKitPolicyDecisionType type, gpointer data) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto& port = *static_cast<std::shared_ptr<LoginWindowPort>*>(data);
  auto* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = webkit_uri_request_get_uri(request);
  LoginNavigation navigation{uri ? uri : "", {}};
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      webkit_navigation_action_is_redirect(action))
    navigation.redirected_from = port->redirect_source(navigation.url);
  if (!port->allow(navigation)) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_web_view_load_request(view, request);
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  return FALSE;
}

// A page of the login window that cannot load ends its sign-in. Loads that
// were stopped on purpose (a cancelled navigation, a new one) are no failure.
gboolean on_login_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* failing_uri, GError* error,
                              gpointer data) {
  if (error->domain == WEBKIT_POLICY_ERROR ||
      g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED))
    return FALSE;
  (*static_cast<std::shared_ptr<LoginWindowPort>*>(data))
      ->load_failed(failing_uri ? failing_uri : "", error->message);
  return FALSE;
}

template <class T>
void connect_owning(gpointer instance, const char* signal, GCallback callback,
                    const std::shared_ptr<T>& value) {
  g_signal_connect_data(
      instance, signal, callback, new std::shared_ptr<T>(value),
      [](gpointer data, GClosure*) { delete static_cast<std::shared_ptr<T>*>(data); },
      GConnectFlags(0));
}

void follow_pages(WebKitWebView* view, const std::shared_ptr<PageGeneration>& page) {
  connect_owning(view, "load-changed",
                 G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
                   if (event == WEBKIT_LOAD_COMMITTED)
                     ++(*static_cast<std::shared_ptr<PageGeneration>*>(data))->value;
                 }),
                 page);
  connect_owning(view, "web-process-terminated",
                 G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
                   ++(*static_cast<std::shared_ptr<PageGeneration>*>(data))->value;
                 }),
                 page);
}

// A web process that ends (it crashes, or the system takes its memory)
// leaves the window showing its last frame: say why on standard error and
// load the page again, at once the first time and with a growing pause if
// it keeps ending, so a page that always crashes does not spin.
void recover_ended_pages(WebKitWebView* view, std::string window_label) {
  struct Recovery {
    std::string label;
    std::chrono::steady_clock::time_point last_end{};
    std::chrono::seconds pause{0};
  };
  auto recovery = std::make_shared<Recovery>(Recovery{std::move(window_label)});
  connect_owning(
      view, "web-process-terminated",
      G_CALLBACK(+[](WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
        auto& self = **static_cast<std::shared_ptr<Recovery>*>(data);
        const auto now = std::chrono::steady_clock::now();
        const bool again = self.last_end != std::chrono::steady_clock::time_point{} &&
                           now - self.last_end < std::chrono::seconds(30);
        self.pause = again ? std::min(std::max(self.pause * 2, std::chrono::seconds(1)),
                                      std::chrono::seconds(60))
                           : std::chrono::seconds(0);
        self.last_end = now;
        const char* why = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT
                              ? "ran out of its memory"
                          : reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API ? "was ended"
                                                                           : "crashed";
        std::cerr << "The page of window \"" << self.label << "\" " << why << "; loading it again";
        if (self.pause.count() > 0) std::cerr << " in " << self.pause.count() << " s";
        std::cerr << std::endl;
        g_object_ref(view);
        g_timeout_add_full(
            G_PRIORITY_DEFAULT, static_cast<guint>(self.pause.count() * 1000),
            [](gpointer data) -> gboolean {
              webkit_web_view_reload(WEBKIT_WEB_VIEW(data));
              return G_SOURCE_REMOVE;
            },
            view, g_object_unref);
      }),
      recovery);
}

using Opened = std::variant<std::unique_ptr<LoginWindow>, std::string>;

class LoginWindowHandle final : public LoginWindow {
 public:
  explicit LoginWindowHandle(std::string label) : label_(std::move(label)) {}
  void close() override {
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          const auto& label = *static_cast<std::string*>(data);
          Shell* shell = running_shell.load();
          if (!shell) return G_SOURCE_REMOVE;
          const auto found = shell->login_windows.find(label);
          if (found != shell->login_windows.end()) found->second->destroy();
          return G_SOURCE_REMOVE;
        },
        new std::string(label_), [](gpointer data) { delete static_cast<std::string*>(data); });
  }

 private:
  std::string label_;
};

// On the main thread.
Opened create_login_window(Shell& shell, LoginWindowRequest request) {
  if (shell.login_windows.contains(request.label))
    return "a login window labelled " + request.label + " is already open";
  // A cookie jar of its own: one person's provider login never signs the
  // next one in. The view does not hold its context; it goes with the view.
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new_ephemeral();
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), &shell);
  const std::string label = request.label;
  const std::string url = request.url;
  const std::string title = request.title;
  const int width = request.width;
  const int height = request.height;
  auto port = std::make_shared<LoginWindowPort>(std::move(request));
  auto page = std::make_shared<PageGeneration>();
  WebKitUserContentManager* content = make_content_manager(shell, page, port);
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                            "user-content-manager", content, nullptr));
  g_object_unref(content);
  g_object_weak_ref(
      G_OBJECT(view), [](gpointer context, GObject*) { g_object_unref(context); }, context);
  follow_pages(view, page);
  recover_ended_pages(view, label);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), width, height);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  port->attach(view, window);
  shell.login_windows.emplace(label, port);

  connect_owning(view, "notify::uri", G_CALLBACK(+[](GObject*, GParamSpec*, gpointer data) {
                   (*static_cast<std::shared_ptr<LoginWindowPort>*>(data))->address_changed();
                 }),
                 port);
  connect_owning(view, "decide-policy", G_CALLBACK(on_login_policy), port);
  connect_owning(view, "load-failed", G_CALLBACK(on_login_load_failed), port);
  // window.close() from the page closes the login window, which ends its
  // sign-in as cancelled.
  connect_owning(view, "close", G_CALLBACK(+[](WebKitWebView*, gpointer data) {
                   (*static_cast<std::shared_ptr<LoginWindowPort>*>(data))->destroy();
                 }),
                 port);
  connect_owning(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                   auto& port = *static_cast<std::shared_ptr<LoginWindowPort>*>(data);
                   if (Shell* shell = running_shell.load())
                     shell->login_windows.erase(port->label());
                   port->detach();
                 }),
                 port);

  webkit_web_view_load_uri(view, url.c_str());
  gtk_widget_show_all(window);
  return std::make_unique<LoginWindowHandle>(label);
}

}  // namespace

LoginWindowFactory login_window_factory() {
  return [](LoginWindowRequest request) -> Opened {
    if (!running_shell.load()) return std::string("the application is not running");
    struct Task {
      LoginWindowRequest request;
      std::promise<Opened> done;
    };
    auto* task = new Task{std::move(request), {}};
    auto opened = task->done.get_future();
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          auto& task = *static_cast<Task*>(data);
          Shell* shell = running_shell.load();
          task.done.set_value(shell ? create_login_window(*shell, std::move(task.request))
                                    : Opened(std::string("the application is not running")));
          return G_SOURCE_REMOVE;
        },
        task, [](gpointer data) { delete static_cast<Task*>(data); });
    // The main loop answers at once unless it is stuck or gone.
    if (opened.wait_for(std::chrono::seconds(30)) != std::future_status::ready)
      return std::string("the window system did not answer");
    return opened.get();
  };
}

int AppBuilder::run(AppContext context, const LaunchOptions& options, int argc, char** argv) {
  if (!gtk_init_check(&argc, &argv)) {
    std::cerr << "error while running application: cannot open the display\n";
    return 101;
  }
  auto shell = std::make_unique<Shell>();
  shell->context = std::move(context);
  shell->automation = options.automation;
  shell->link_click_script = link_click_script_;
  shell->origin = options.dev_url ? uri_origin(*options.dev_url) : std::string(app_origin);
  shell->bridge.config = &shell->context.config;
  shell->bridge.app_origin = shell->origin;
  shell->bridge.dispatch = handler_;
  shell->bridge.open_url = open_with_system;
  set_default_icon(shell->context.icon);

  if (options.dev_url) {
    // The development server serves the page itself, from its own origin.
    shell->start_uri = *options.dev_url;
    shell->context.main_script = main_world_script(shell->context.settings, shell->origin);
  } else {
    shell->start_uri = shell->origin + "/" + shell->context.config.main_window.url;
  }
  // Window "main" is created once the loop reports that it is ready.
  g_idle_add(
      [](gpointer data) -> gboolean {
        create_main_window(*static_cast<Shell*>(data));
        return G_SOURCE_REMOVE;
      },
      shell.get());
  running_shell.store(shell.get());
  gtk_main();
  // Leaked on purpose: command tasks may still hold references at exit.
  (void)shell.release();
  return 0;
}

}  // namespace varqo::shell
