/*
 * Composes the message for a difference over the tolerance, shows it in a box and returns the
 * marker, which Compare_Real passes on in place of the difference.
 */
#include "core/compare_long_double.h"

#include "core/texts.h"
#include "platform/convert.h"
#include "platform/message_box.h"

#include <string>

namespace core {

long double Report_Over_Tolerance(long double diff)
{
    std::string text;
    text += Text_Compare_Heading;
    text += Text_Compare_Required;
    text += Text_Compare_Found;
    text += platform::Float_To_Str(diff);
    text += ".";
    platform::Message_Box(text, Caption_Compare);
    return Over_Tolerance_Marker;
}

} // namespace core
