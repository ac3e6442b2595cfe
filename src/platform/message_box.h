#pragma once

#include <string>

namespace platform {

// A box with the text, the caption and one OK button, from any thread; returns when it was closed.
void Message_Box(const std::string& text, const std::string& caption);

} // namespace platform
