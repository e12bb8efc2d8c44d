// The process's memory allocator. Reading a large workbook builds millions of small cell
// values; with ordinary 4 KiB pages most of that time goes to first-touch page faults.
// When the program is built with mimalloc (the default outside sanitizer builds), its
// arenas are asked for 2 MiB pages before anything in the process allocates.
#pragma once

namespace hj::platform {

// Links the early set-up into the program that calls it (it runs before main, so calling
// this does nothing more); every executable that reads client files calls it once.
void tune_allocator();

// Whether the program runs on the tuned allocator (false in builds without it).
bool allocator_tuned();

}  // namespace hj::platform
