#include "platform/allocator.hpp"

#if HJ_MIMALLOC
#include <mimalloc.h>
#endif

namespace hj::platform {

#if HJ_MIMALLOC
namespace {

// Must run before the first allocation of any shared library: mimalloc reserves its first
// arena on the first malloc, and an option set later (even first thing in main) leaves
// that arena on small pages. Functions in .preinit_array run before every library
// constructor. Writing the option allocates nothing.
void large_pages_early() { mi_option_set(mi_option_large_os_pages, 1); }

[[gnu::used, gnu::section(".preinit_array")]] void (*const preinit_large_pages)() = &large_pages_early;

}  // namespace

void tune_allocator() {
    // A reference to the hook keeps it in the link when this file comes from a static library.
    static void (*volatile keep)() = preinit_large_pages;
    (void)keep;
}

bool allocator_tuned() { return mi_option_is_enabled(mi_option_large_os_pages); }
#else
void tune_allocator() {}
bool allocator_tuned() { return false; }
#endif

}  // namespace hj::platform
