// Keeps the window-host library non-empty while it has no other translation unit.
namespace hj::platform::gtk {
int gui_anchor() { return 0; }
}
