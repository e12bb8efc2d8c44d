// The window backend (the toolkit and the web view) lives in a shared object of its own,
// loaded only when a window opens or its runtime is examined, so that the batch modes
// start without those libraries and run where there is no desktop. This module finds
// and loads it; the object itself is built from src/platform/gtk.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/host.hpp"

namespace hj::platform {

// Bumped whenever WindowModule or the Host interface changes shape: a module of another
// build is refused rather than called through a table it does not have.
inline constexpr int WINDOW_MODULE_ABI = 2;
inline constexpr const char* WINDOW_MODULE_FILE = "hengjian-window.so";
// Where the installed module sits, relative to the folder of the executable.
inline constexpr const char* WINDOW_MODULE_INSTALLED = "../lib/hengjian/hengjian-window.so";
// The one symbol the module exports: extern "C" const WindowModule* hj_window_module(void).
inline constexpr const char* WINDOW_MODULE_ENTRY = "hj_window_module";

// What the module hands over.
struct WindowModule {
    int abi = 0;
    std::size_t size = 0;   // sizeof(WindowModule) in the module's build
    // Connects to the display; throws when none can be opened.
    std::unique_ptr<Host> (*load_host)() = nullptr;
    // The web view library's own report, without a window.
    RuntimeProbe (*probe_runtime)() = nullptr;
    // A modal error box with an OK button; false when none can be shown.
    bool (*message_box)(const std::string& text, const std::string& title) = nullptr;
};

// The places looked at, in order: beside the executable (a development build), then the
// installed place below the executable's prefix.
std::vector<std::filesystem::path> window_module_candidates(const std::filesystem::path& exe_dir);
// The module's path for this executable: the first candidate that exists, else the
// installed place (the one a message should name).
std::filesystem::path window_module_path();
// Loads the module at path and checks it is of this build. Throws with a Chinese message
// naming the path and the cause when it is missing, cannot be loaded or does not fit.
const WindowModule& load_window_module(const std::filesystem::path& path);
// The module of this executable, loaded once per process (a failure is retried next time).
const WindowModule& window_module();

}  // namespace hj::platform
