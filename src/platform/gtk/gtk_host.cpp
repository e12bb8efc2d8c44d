// The window backend, built as the loadable window module: one GTK window holding a
// WebKit web view locked to the run directory, the page-side bridge `window.hjBridge`
// for the top frame only, GTK file dialogs and the error box of a failed start.
#include <gio/gio.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cctype>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <system_error>

#include "platform/window_module.hpp"

namespace hj::platform::gtk {

namespace fs = std::filesystem;

namespace {

// The page side of the bridge, in two halves injected at document start into the top
// frame only. The channel to the program exists in an isolated script world alone, so no
// script of a page or of any frame inside it can post to it directly; the isolated half
// hands the top page one end of a message channel, and the page half builds
// `window.hjBridge` on it. Each document draws its own nonce; an answer that does not
// carry it belongs to a page that has been replaced and is refused.
const char* kWorld = "hj";

const char* kWorldScript = R"JS((function () {
  var h = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.hj;
  if (!h || window !== window.top) return;
  var post = h.postMessage.bind(h);
  var bytes = new Uint8Array(16);
  crypto.getRandomValues(bytes);
  var nonce = Array.prototype.map.call(bytes, function (b) { return (b + 256).toString(16).slice(1); }).join('');
  var ch = new MessageChannel();
  ch.port1.onmessage = function (e) {
    var m = e.data || {};
    if (typeof m.op !== 'string' || !Array.isArray(m.args)) return;
    post(JSON.stringify({op: m.op, args: m.args, nonce: nonce})).then(function (text) {
      var r = JSON.parse(text);
      if (!r || r.nonce !== nonce) throw new Error('应答不属于本页');
      ch.port1.postMessage({id: m.id, ok: true, result: r.result});
    }).catch(function (err) {
      ch.port1.postMessage({id: m.id, ok: false, msg: String(err && err.message || err)});
    });
  };
  window.postMessage('hj-bridge-port', '*', [ch.port2]);
})();)JS";

const char* kPageScript = R"JS((function () {
  if (window !== window.top || window.hjBridge) return;
  var port = null, waiting = [], next = 1, pending = {};
  function send(msg) { if (port) port.postMessage(msg); else waiting.push(msg); }
  function take(e) {
    if (port || e.source !== window || e.data !== 'hj-bridge-port' || !e.ports || e.ports.length !== 1) return;
    e.stopImmediatePropagation();
    window.removeEventListener('message', take, true);
    port = e.ports[0];
    port.onmessage = function (r) {
      var d = r.data || {}, p = pending[d.id];
      if (!p) return;
      delete pending[d.id];
      if (d.ok) p.resolve(d.result); else p.reject(new Error(d.msg));
    };
    waiting.splice(0).forEach(function (m) { port.postMessage(m); });
  }
  window.addEventListener('message', take, true);
  var bridge = {};
  @OPS@.forEach(function (op) {
    bridge[op] = function () {
      var args = Array.prototype.slice.call(arguments);
      return new Promise(function (resolve, reject) {
        var id = next++;
        pending[id] = {resolve: resolve, reject: reject};
        send({id: id, op: op, args: JSON.parse(JSON.stringify(args))});
      });
    };
  });
  Object.defineProperty(window, 'hjBridge', {value: Object.freeze(bridge), writable: false, configurable: false});
})();)JS";

// Pages are local files; nothing may reach the network, one rule per scheme family.
const char* kNetFilter = R"([
 {"trigger": {"url-filter": "^https?://"}, "action": {"type": "block"}},
 {"trigger": {"url-filter": "^wss?://"}, "action": {"type": "block"}}
])";

// "*.xlsx" -> "*.[xX][lL][sS][xX]": the chooser compares patterns by letter case.
std::string any_case(const std::string& pattern) {
    std::string out;
    for (char c : pattern) {
        unsigned char u = static_cast<unsigned char>(c);
        if (std::isalpha(u)) {
            out += '[';
            out += static_cast<char>(std::tolower(u));
            out += static_cast<char>(std::toupper(u));
            out += ']';
        } else {
            out += c;
        }
    }
    return out;
}

std::string replace(std::string s, const std::string& from, const std::string& to) {
    for (auto at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
    return s;
}

// Failures leave the module as standard exceptions: the module is self-contained and
// resolves nothing from the program that loads it.
using Failure = std::runtime_error;

std::string message_of(const std::exception_ptr& e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& x) {
        return x.what();
    } catch (...) {
        return "";
    }
}

// Shows a folder in the file manager, handed over as a file URI (no shell involved).
void show_folder(const fs::path& folder) {
    GFile* file = g_file_new_for_path(folder.c_str());
    char* uri = g_file_get_uri(file);
    g_object_unref(file);
    GError* err = nullptr;
    gboolean ok = g_app_info_launch_default_for_uri(uri, nullptr, &err);
    g_free(uri);
    if (!ok) {
        std::string msg = err ? err->message : "";
        if (err) g_error_free(err);
        throw Failure("无法在文件管理器中打开 " + folder.string() + (msg.empty() ? "" : "：" + msg));
    }
}

class GtkHost final : public Host {
public:
    ~GtkHost() override {
        if (window_) gtk_widget_destroy(window_);
    }

    void create_window(const WindowSpec& spec, BridgeHandler handler) override {
        handler_ = std::move(handler);
        std::error_code ec;
        root_ = fs::weakly_canonical(spec.root, ec);
        if (ec) root_ = spec.root;

        WebKitWebContext* ctx = webkit_web_context_new_ephemeral();
        webkit_web_context_set_cache_model(ctx, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
        ucm_ = webkit_user_content_manager_new();
        // The signal first, then the channel: a message may arrive as soon as it exists.
        g_signal_connect(ucm_, "script-message-with-reply-received::hj", G_CALLBACK(on_message), this);
        webkit_user_content_manager_register_script_message_handler_with_reply(ucm_, "hj", kWorld);
        std::string page = replace(kPageScript, "@OPS@", Json(spec.operations).dump());
        add_script(page.c_str(), nullptr);
        add_script(kWorldScript, kWorld);

        WebKitSettings* settings = webkit_settings_new_with_settings(
            "enable-webgl", FALSE, "enable-webaudio", FALSE, "enable-media", FALSE, "enable-media-stream", FALSE,
            "enable-mediasource", FALSE, "enable-encrypted-media", FALSE, "javascript-can-open-windows-automatically",
            FALSE, "allow-file-access-from-file-urls", FALSE, "allow-universal-access-from-file-urls", FALSE,
            "enable-page-cache", FALSE, "enable-developer-extras", FALSE, "enable-back-forward-navigation-gestures",
            FALSE,
            // Static document pages: software painting starts sooner and spares the GPU
            // process' memory, and it paints where no GPU is (remote and virtual displays).
            "hardware-acceleration-policy", WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER, nullptr);
        view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", ctx, "user-content-manager", ucm_,
                                             "settings", settings, nullptr));
        g_object_unref(settings);
        g_object_unref(ctx);
        g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
        g_signal_connect(view_, "create", G_CALLBACK(on_create), this);
        g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
        g_signal_connect(view_, "permission-request", G_CALLBACK(on_permission), this);
        g_signal_connect(view_, "context-menu", G_CALLBACK(on_context_menu), this);

        window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_title(GTK_WINDOW(window_), spec.title.c_str());
        gtk_window_set_default_size(GTK_WINDOW(window_), spec.width, spec.height);
        GdkGeometry hints{};
        hints.min_width = spec.min_width;
        hints.min_height = spec.min_height;
        gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &hints, GDK_HINT_MIN_SIZE);
        gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
        g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
        start_url_ = spec.url;
        webkit_web_view_load_uri(view_, "about:blank");
        add_net_filter();
        gtk_widget_show_all(window_);
    }

    void run() override {
        if (!window_) throw Failure("窗口尚未建立");
        gtk_main();
        if (!filter_error_.empty()) throw Failure(filter_error_);
    }

    void load_url(const std::string& url) override {
        if (!view_) return;
        // The page that asked is replaced from here on; its pending answers are void.
        ++generation_;
        webkit_web_view_load_uri(view_, url.c_str());
    }

    std::vector<fs::path> open_files(bool multiple, const std::vector<FileFilter>& filters) override {
        DialogGuard guard(*this);
        GtkWidget* dlg = gtk_file_chooser_dialog_new("打开", GTK_WINDOW(window_), GTK_FILE_CHOOSER_ACTION_OPEN, "取消",
                                                     GTK_RESPONSE_CANCEL, "打开", GTK_RESPONSE_ACCEPT, nullptr);
        GtkFileChooser* fc = GTK_FILE_CHOOSER(dlg);
        gtk_file_chooser_set_select_multiple(fc, multiple);
        gtk_file_chooser_set_local_only(fc, TRUE);
        for (const auto& f : filters) {
            GtkFileFilter* ff = gtk_file_filter_new();
            gtk_file_filter_set_name(ff, f.label.c_str());
            for (const auto& p : f.patterns) gtk_file_filter_add_pattern(ff, any_case(p).c_str());
            gtk_file_chooser_add_filter(fc, ff);
        }
        std::vector<fs::path> out;
        if (gtk_dialog_run(GTK_DIALOG(dlg)) == GTK_RESPONSE_ACCEPT) {
            GSList* names = gtk_file_chooser_get_filenames(fc);
            for (GSList* n = names; n; n = n->next) {
                out.emplace_back(static_cast<char*>(n->data));
                g_free(n->data);
            }
            g_slist_free(names);
        }
        gtk_widget_destroy(dlg);
        return out;
    }

    std::optional<fs::path> save_file(const std::string& suggested_name) override {
        DialogGuard guard(*this);
        GtkWidget* dlg = gtk_file_chooser_dialog_new("保存", GTK_WINDOW(window_), GTK_FILE_CHOOSER_ACTION_SAVE, "取消",
                                                     GTK_RESPONSE_CANCEL, "保存", GTK_RESPONSE_ACCEPT, nullptr);
        GtkFileChooser* fc = GTK_FILE_CHOOSER(dlg);
        gtk_file_chooser_set_do_overwrite_confirmation(fc, TRUE);
        gtk_file_chooser_set_local_only(fc, TRUE);
        gtk_file_chooser_set_current_name(fc, suggested_name.c_str());
        std::optional<fs::path> out;
        if (gtk_dialog_run(GTK_DIALOG(dlg)) == GTK_RESPONSE_ACCEPT) {
            if (char* name = gtk_file_chooser_get_filename(fc)) {
                out = fs::path(name);
                g_free(name);
            }
        }
        gtk_widget_destroy(dlg);
        return out;
    }

    void destroy_window(std::chrono::milliseconds delay) override {
        g_timeout_add(static_cast<guint>(delay.count()), on_destroy_timer, this);
    }

    void open_folder(const fs::path& folder) override { show_folder(folder); }

    void post(std::function<void()> task) override {
        g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, on_posted, new std::function<void()>(std::move(task)), on_posted_done);
    }

private:
    // One file dialog at a time: the dialog's nested loop keeps serving bridge calls,
    // and a second dialog stacked on the first would answer the wrong call.
    struct DialogGuard {
        GtkHost& host;
        explicit DialogGuard(GtkHost& h) : host(h) {
            if (host.dialog_open_) throw Failure("已有一个文件对话框打开，请先关闭它");
            host.dialog_open_ = true;
        }
        ~DialogGuard() { host.dialog_open_ = false; }
        DialogGuard(const DialogGuard&) = delete;
        DialogGuard& operator=(const DialogGuard&) = delete;
    };

    void add_script(const char* source, const char* world) {
        WebKitUserScript* us =
            world ? webkit_user_script_new_for_world(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world, nullptr, nullptr)
                  : webkit_user_script_new(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                           WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(ucm_, us);
        webkit_user_script_unref(us);
    }

    // A file inside the run directory (fragment and query ignored).
    bool inside_root(const char* uri) const {
        if (!uri) return false;
        std::string u = uri;
        if (u.rfind("file://", 0) != 0) return false;
        u = u.substr(0, u.find_first_of("?#"));
        char* name = g_filename_from_uri(u.c_str(), nullptr, nullptr);
        if (!name) return false;
        std::error_code ec;
        fs::path p = fs::weakly_canonical(fs::path(name), ec);
        g_free(name);
        if (ec || !fs::is_regular_file(p, ec)) return false;
        std::string ps = p.generic_string(), rs = root_.generic_string() + "/";
        return ps.compare(0, rs.size(), rs) == 0;
    }

    // Compiles the network block list while the web process starts on a blank page;
    // the start page is loaded only once the list is in force (or has failed to
    // compile, which ends the start: a window without it is not shown).
    void add_net_filter() {
        fs::path store_dir = root_ / "filters";
        // The store writes into that folder: a link planted in its place goes, never followed.
        std::error_code ec;
        if (fs::is_symlink(store_dir, ec)) fs::remove(store_dir, ec);
        WebKitUserContentFilterStore* store = webkit_user_content_filter_store_new(store_dir.c_str());
        GBytes* src = g_bytes_new_static(kNetFilter, std::string(kNetFilter).size());
        webkit_user_content_filter_store_save(store, "hj-no-network", src, nullptr, on_filter_saved, this);
        g_bytes_unref(src);
        g_object_unref(store);
    }

    static void on_filter_saved(GObject* obj, GAsyncResult* res, gpointer data) {
        auto* self = static_cast<GtkHost*>(data);
        GError* error = nullptr;
        WebKitUserContentFilter* filter =
            webkit_user_content_filter_store_save_finish(WEBKIT_USER_CONTENT_FILTER_STORE(obj), res, &error);
        if (!filter) {
            self->filter_error_ = std::string("无法建立网络拦截规则：") + (error ? error->message : "");
            if (error) g_error_free(error);
            if (self->window_) gtk_widget_destroy(self->window_);
            return;
        }
        webkit_user_content_manager_add_filter(self->ucm_, filter);
        webkit_user_content_filter_unref(filter);
        if (self->view_) webkit_web_view_load_uri(self->view_, self->start_url_.c_str());
    }

    static gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
        auto* self = static_cast<GtkHost*>(data);
        self->answer(value, reply);
        return TRUE;
    }

    void answer(JSCValue* value, WebKitScriptMessageReply* reply) {
        webkit_script_message_reply_ref(reply);
        JSCContext* ctx = jsc_value_get_context(value);
        g_object_ref(ctx);
        unsigned long asked_in = generation_;
        std::string nonce, error;
        Json result;
        try {
            if (!view_ || !inside_root(webkit_web_view_get_uri(view_))) throw Failure("只有工作目录里的页面可以调用桥接");
            if (!jsc_value_is_string(value)) throw Failure("桥接消息格式不对");
            char* raw = jsc_value_to_string(value);
            Json msg = Json::parse(raw, nullptr, false);
            g_free(raw);
            if (!msg.is_object() || !msg.contains("op") || !msg["op"].is_string() || !msg.contains("nonce") ||
                !msg["nonce"].is_string())
                throw Failure("桥接消息格式不对");
            nonce = msg["nonce"].get<std::string>();
            result = handler_(msg["op"].get<std::string>(), msg.value("args", Json::array()));
        } catch (...) {
            error = message_of(std::current_exception());
            if (error.empty()) error = "桥接调用失败";
        }
        if (generation_ == asked_in) {
            if (!error.empty()) {
                webkit_script_message_reply_return_error_message(reply, error.c_str());
            } else {
                Json wrapped{{"nonce", nonce}, {"result", result}};
                std::string text = wrapped.dump(-1, ' ', false, Json::error_handler_t::replace);
                JSCValue* v = jsc_value_new_string(ctx, text.c_str());
                webkit_script_message_reply_return_value(reply, v);
                g_object_unref(v);
            }
        }
        g_object_unref(ctx);
        webkit_script_message_reply_unref(reply);
    }

    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                     gpointer data) {
        auto* self = static_cast<GtkHost*>(data);
        if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
            WebKitNavigationAction* nav =
                webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
            const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(nav));
            std::string u = uri ? uri : "";
            // No page of ours holds an inline frame document, and one would share its
            // page's origin and so the page's bridge: it is never loaded.
            bool blank = u == "about:blank";
            if (!blank && !self->inside_root(uri)) {
                webkit_policy_decision_ignore(decision);
                return TRUE;
            }
        }
        return FALSE;
    }

    static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

    static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
        // A committed load replaces the document, whoever started it.
        if (event == WEBKIT_LOAD_COMMITTED) ++static_cast<GtkHost*>(data)->generation_;
    }

    static gboolean on_permission(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
        webkit_permission_request_deny(request);
        return TRUE;
    }

    static gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, gpointer) {
        // Only the editing entries: no reload, back, inspect or open-in-new-window.
        GList* items = webkit_context_menu_get_items(menu);
        std::vector<WebKitContextMenuItem*> drop;
        for (GList* i = items; i; i = i->next) {
            auto* item = WEBKIT_CONTEXT_MENU_ITEM(i->data);
            auto action = webkit_context_menu_item_get_stock_action(item);
            if (action != WEBKIT_CONTEXT_MENU_ACTION_COPY && action != WEBKIT_CONTEXT_MENU_ACTION_CUT &&
                action != WEBKIT_CONTEXT_MENU_ACTION_PASTE && action != WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL)
                drop.push_back(item);
        }
        for (auto* item : drop) webkit_context_menu_remove(menu, item);
        return webkit_context_menu_get_n_items(menu) == 0;
    }

    static gboolean on_posted(gpointer data) {
        try {
            (*static_cast<std::function<void()>*>(data))();
        } catch (...) {
            // A posted task answers nobody; it reports its own failures.
        }
        return G_SOURCE_REMOVE;
    }
    static void on_posted_done(gpointer data) { delete static_cast<std::function<void()>*>(data); }

    static gboolean on_destroy_timer(gpointer data) {
        auto* self = static_cast<GtkHost*>(data);
        if (self->window_) gtk_widget_destroy(self->window_);
        return G_SOURCE_REMOVE;
    }

    static void on_destroy(GtkWidget*, gpointer data) {
        auto* self = static_cast<GtkHost*>(data);
        self->window_ = nullptr;
        self->view_ = nullptr;
        gtk_main_quit();
    }

    GtkWidget* window_ = nullptr;
    WebKitWebView* view_ = nullptr;
    WebKitUserContentManager* ucm_ = nullptr;
    BridgeHandler handler_;
    fs::path root_;
    std::string start_url_;
    std::string filter_error_;
    bool dialog_open_ = false;
    unsigned long generation_ = 0;
};

bool message_box(const std::string& text, const std::string& title) {
    // Also reached before any window exists (a start that fails early): the toolkit is
    // started here when it has not been, and no display means no box.
    if (!gtk_init_check(nullptr, nullptr)) return false;
    GtkWidget* dlg = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_OK, "%s", text.c_str());
    gtk_window_set_title(GTK_WINDOW(dlg), title.c_str());
    gtk_dialog_run(GTK_DIALOG(dlg));
    gtk_widget_destroy(dlg);
    return true;
}

RuntimeProbe probe_runtime() {
    RuntimeProbe p;
    p.in_build = true;
    // Loaded, so the loader resolved the library; ask it for its version.
    p.library = "WebKitGTK " + std::to_string(webkit_get_major_version()) + "." +
                std::to_string(webkit_get_minor_version()) + "." + std::to_string(webkit_get_micro_version());
    p.toolkit = "GTK " + std::to_string(gtk_get_major_version()) + "." + std::to_string(gtk_get_minor_version()) + "." +
                std::to_string(gtk_get_micro_version());
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    p.display = (x && *x) || (w && *w);
    p.toolkit_ready = p.display && gtk_init_check(nullptr, nullptr);
    return p;
}

std::unique_ptr<Host> load_host() {
    if (!gtk_init_check(nullptr, nullptr)) throw Failure("无法连接图形界面（没有可用的显示器）");
    return std::make_unique<GtkHost>();
}

const WindowModule kModule{WINDOW_MODULE_ABI, sizeof(WindowModule), load_host, probe_runtime, message_box};

}  // namespace

}  // namespace hj::platform::gtk

extern "C" __attribute__((visibility("default"))) const hj::platform::WindowModule* hj_window_module() {
    return &hj::platform::gtk::kModule;
}
