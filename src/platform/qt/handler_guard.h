#pragma once

#include <exception>
#include <string>

namespace platform::qt {

// Shows an exception's message in a modal box captioned with the application's name, as the
// event dispatch of the window's handlers does. Interface thread.
void Show_Exception(const std::string& message);

// Runs a window handler so that no exception ever reaches Qt: one that escapes is shown in a box
// (an object that is no std::exception with an empty message) and the event loop goes on.
template <typename Handler> void Guard(Handler&& handler) noexcept
{
    try {
        handler();
    } catch (const std::exception& error) {
        Show_Exception(error.what());
    } catch (...) {
        Show_Exception("");
    }
}

} // namespace platform::qt
