// The seam between the program and the desktop it runs on: the one window with its
// embedded web view, the file dialogs, the file manager and the temporary-files folder.
// The window backend (src/platform/gtk, built as the loadable window module, see
// window_module.hpp) implements Host; HeadlessHost serves tests and runs without a window.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/json.hpp"

namespace hj::platform {

// One filter of an open dialog: the label the user sees and the patterns it applies.
struct FileFilter {
    std::string label;
    std::vector<std::string> patterns;   // "*.xlsx"
};

struct WindowSpec {
    std::string title;
    std::string url;                  // start page, a file URL
    int width = 0, height = 0;
    int min_width = 0, min_height = 0;
    std::filesystem::path root;       // only pages in this folder may be shown or call the bridge
    std::vector<std::string> operations;   // the names the page-side bridge carries
};

// Answers one bridge call: operation name and argument list -> result map. Throwing
// rejects the page's promise with the failure's message.
using BridgeHandler = std::function<Json(const std::string& op, const Json& args)>;

class Host {
public:
    virtual ~Host() = default;
    // Creates the window on the start page; the page-side bridge forwards to handler.
    virtual void create_window(const WindowSpec& spec, BridgeHandler handler) = 0;
    // Runs the window loop until the window closes; throws when the loop cannot start.
    virtual void run() = 0;
    virtual void load_url(const std::string& url) = 0;
    // Chosen paths, or none when the user cancelled. Throws when a dialog is already open.
    virtual std::vector<std::filesystem::path> open_files(bool multiple, const std::vector<FileFilter>& filters) = 0;
    virtual std::optional<std::filesystem::path> save_file(const std::string& suggested_name) = 0;
    // Closes the window after the delay, from the window loop; the loop then returns.
    virtual void destroy_window(std::chrono::milliseconds delay) = 0;
    // Shows the folder in the file manager; throws when that cannot be started.
    virtual void open_folder(const std::filesystem::path& folder) = 0;
    // Runs task on the window loop's thread once the loop is idle again: after the bridge
    // call that posts it has been answered (loading a page from inside a call would void
    // that call's answer). Called from the loop's thread.
    virtual void post(std::function<void()> task) = 0;
};

// What the web view library of this build says about itself, learnt without a window:
// whether the build has one, its version, and whether the toolkit could start (only
// tried when a display is named).
struct RuntimeProbe {
    bool in_build = false;
    std::string library;   // "WebKitGTK 2.40.5"
    std::string toolkit;   // "GTK 3.24.38"
    bool display = false;
    bool toolkit_ready = false;
};
// The probe of this build: the program installs one that loads the window module;
// without one the answer is that no web view library is in the build.
RuntimeProbe probe_runtime();
void set_runtime_probe(std::function<RuntimeProbe()> probe);

// The system's temporary-files folder: $TMPDIR when it names a folder, else /tmp.
std::filesystem::path temp_dir();

// A host without a window: it records what it is asked and answers dialogs from preset
// answers (an empty answer is a cancel).
class HeadlessHost : public Host {
public:
    std::vector<std::string> loaded;                       // every URL loaded, start page first
    std::vector<std::filesystem::path> folders_shown;
    std::vector<std::vector<std::filesystem::path>> open_answers;   // consumed front first
    std::vector<std::optional<std::filesystem::path>> save_answers;
    std::vector<std::string> save_suggestions;
    std::vector<std::vector<FileFilter>> open_filters;
    std::vector<bool> open_multiple;
    bool destroyed = false;
    std::chrono::milliseconds destroy_delay{0};
    BridgeHandler handler;
    WindowSpec spec;

    void create_window(const WindowSpec& s, BridgeHandler h) override;
    void run() override {}
    void load_url(const std::string& url) override { loaded.push_back(url); }
    std::vector<std::filesystem::path> open_files(bool multiple, const std::vector<FileFilter>& filters) override;
    std::optional<std::filesystem::path> save_file(const std::string& suggested_name) override;
    void destroy_window(std::chrono::milliseconds delay) override;
    void open_folder(const std::filesystem::path& folder) override { folders_shown.push_back(folder); }
    // Posted tasks wait here until run_posted().
    std::vector<std::function<void()>> posted;
    void post(std::function<void()> task) override { posted.push_back(std::move(task)); }
    void run_posted();
};

}  // namespace hj::platform
