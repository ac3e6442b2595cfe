/*
 * Passes the box to the services in force at the call.
 */
#include "platform/message_box.h"

#include "platform/services.h"

namespace platform {

void Message_Box(const std::string& text, const std::string& caption)
{
    Services().Message_Box(text, caption);
}

} // namespace platform
