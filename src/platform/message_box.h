#pragma once

#include <string>

namespace platform {

// A box with the text, the caption and one OK button, from any thread; returns when it was closed.
void Message_Box(const std::string& text, const std::string& caption);
// The same box, shown without waiting for it to be closed (interface thread).
void Message_Box_No_Wait(const std::string& text, const std::string& caption);

} // namespace platform
