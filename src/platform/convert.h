#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

namespace platform {

// A text that the strict conversions refuse; the message names the text.
class cConvert_Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// General format with up to 15 significant digits and '.' whatever the locale:
// 129600000 -> "129600000", 0.5 -> "0.5", 2^-46 -> "1.4210854715202e-14".
std::string Float_To_Str(long double value);
// Float_To_Str of a double (its exact value, the same text as for the long double that holds it),
// by the faster conversion of doubles.
std::string Double_To_Str(double value);

// Optional spaces around, an optional sign, decimal digits, within 32 bits; anything else
// throws cConvert_Error.
int32_t Str_To_Int(std::string_view text);

// A whole number in the grammar of Str_To_Int, of any size: its sign, and its magnitude when that
// fits in 64 bits (none for a larger one). Text outside the grammar throws cConvert_Error.
struct cWhole_Number {
    bool Negative = false;
    std::optional<uint64_t> Magnitude;
};
cWhole_Number Str_To_Whole(std::string_view text);

// The number in `text`, in the grammar of Str_To_Int, when it lies within [lowest, highest];
// otherwise the message, which names the text: the grammar's refusal, or "'21' is not within 1 to
// 20" for a whole number of any size outside the range.
std::variant<uint64_t, std::string> Whole_Within(std::string_view text, uint64_t lowest,
                                                 uint64_t highest);

// Optional spaces around, an optional sign, digits with an optional fraction and exponent;
// anything else throws cConvert_Error.
long double Str_To_Float(std::string_view text);

} // namespace platform
