// The window backend: one GTK window holding a WebKit web view locked to the run
// directory, the page-side bridge `window.hjBridge`, and GTK file dialogs.
#pragma once

#include <memory>

#include "platform/host.hpp"

namespace hj::platform::gtk {

// Loads the window host: connects to the display and installs the GTK message box for
// the fatal handler. Throws when no display can be opened.
std::unique_ptr<Host> load_host();
// The web view library's own report, without a window (installed as the runtime probe).
RuntimeProbe probe_runtime();

}  // namespace hj::platform::gtk
