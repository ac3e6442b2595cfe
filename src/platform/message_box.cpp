/*
 * Forwards message boxes to the handlers currently held by Services().
 */
#include "platform/message_box.h"

#include "platform/services.h"

namespace platform {

void Message_Box(const std::string& text, const std::string& caption)
{
    Services().Message_Box(text, caption);
}

void Message_Box_No_Wait(const std::string& text, const std::string& caption)
{
    const cServices& services = Services();
    // The handler that does not wait is optional; without it the caller waits.
    if (services.Message_Box_No_Wait) {
        services.Message_Box_No_Wait(text, caption);
    } else {
        services.Message_Box(text, caption);
    }
}

} // namespace platform
