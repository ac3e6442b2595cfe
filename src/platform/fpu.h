#pragma once

namespace platform {

// Whether the calling thread's x87 unit computes with a 64-bit significand and rounds to nearest.
bool Fpu_Is_Extended_Nearest();

// The calling thread's x87 control word.
unsigned short Fpu_Control_Word();

} // namespace platform

namespace platform {

// Whether the calling thread's SSE unit rounds to nearest and neither flushes results to zero
// nor takes denormal operands as zero.
bool Sse_Is_Nearest_Without_Flush();

// The calling thread's MXCSR register.
unsigned Sse_Control_Status();

} // namespace platform
