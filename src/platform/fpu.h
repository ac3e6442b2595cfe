#pragma once

namespace platform {

// Whether the calling thread's x87 unit computes with a 64-bit significand and rounds to nearest.
bool Fpu_Is_Extended_Nearest();

// The calling thread's x87 control word.
unsigned short Fpu_Control_Word();

} // namespace platform
