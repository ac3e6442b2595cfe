#pragma once

namespace platform {

// Makes memory that is freed go back to the system soon. By default glibc raises its mmap
// threshold to the size of every large block freed (up to 32 MiB) and its trim threshold to twice
// that, so each worker's malloc arena keeps tens of megabytes of freed line tables at its top,
// which no trim returns while the program lies idle. A fixed threshold turns that off: large
// blocks are mapped and unmapped whole, and arena tops are trimmed beyond 128 KiB. Called once,
// at the start of the program, before any worker exists.
void Return_Freed_Memory_Promptly();

} // namespace platform
