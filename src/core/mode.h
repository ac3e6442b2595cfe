#pragma once

#include <cstdint>

namespace core {

// What a run sweeps: every line through two grid points, or every pair of such lines.
enum class cMode : uint8_t { Lines, Intersections };

} // namespace core
