#pragma once

#include "core/analysis.h"
#include "core/question.h"
#include "run/series_request.h"
#include "search/thread_deviation_lines.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace run {
using namespace core;
using namespace search;

// The question as a front end reads it from its user, and the checks it must pass before a
// series starts: each value in its range, and the fast engine's tables within the memory the
// process can take.

// The texts as typed: the precision ("64" or "53"), the grid's N and D.
struct cQuestion_Texts {
    std::string_view Precision = "64";
    std::string_view Values = "60";
    std::string_view Step = "2160000";
};

enum class cQuestion_Field : uint8_t { Precision, Values, Step };

// Why a question was refused: the field and a message that quotes the text as typed
// ("'101' is not within 2 to 100"), with the facts it states for a front end that words them in
// its own language.
struct cQuestion_Error {
    cQuestion_Field Field;
    std::string Message;
    std::string Text; // as typed
    // The whole numbers the field takes (N or D; none for the precision), and for the step the N
    // that bounds it.
    int64_t Low = 0;
    int64_t High = 0;
    uint32_t Values = 0;
};

// The question the texts ask, or the first bad one of them (precision, N, D in that order).
std::variant<cQuestion, cQuestion_Error> Read_Question(const cQuestion_Texts& texts);

// The fast engine's table bytes summed over the workers of a run of `grid` with
// `thread_count` workers (the ranges of Partition), each estimated by Fast_Intersections_Bytes
// (with the analysis's tables when `analysis`; the address space reserved when `reserved`), at
// `precision`, or under an error measure by Fast_Errors_Bytes.
uint64_t Fast_Tables_Bytes(const cGrid& grid, uint32_t thread_count, bool analysis = false,
                           bool reserved = false, cPrecision precision = cPrecision::Extended_64,
                           cMeasure measure = cMeasure::Deviation);

// What a run asks of the process beyond what it holds before the run, at the run's peak: the
// memory it touches (Resident: the workers' tables or the sample's, whichever phase needs more,
// and every thread's own) and the address space it maps (Address: Resident and, for every
// thread, its whole stack and a malloc arena's reservation, which an address-space limit counts
// too). The sample counts when `analysis` (`sample` pairs).
struct cMemory_Need {
    uint64_t Resident = 0;
    uint64_t Address = 0;
};
cMemory_Need Run_Memory_Need(const cQuestion& question, cMode mode, cIntersection_Engine engine,
                             uint32_t thread_count, bool analysis, uint64_t sample = 0);

// The runs of `request` with `thread_count` workers (with their analysis and its sample, when
// asked) need more memory than the process can take, or more address space than its limit
// leaves: the message says how much is needed and suggests a smaller grid. Empty when they fit,
// when the request has no mode, or when neither can be told.
std::optional<std::string> Memory_Refusal(const cSeries_Request& request, uint32_t thread_count);
// The same refusal in the window's words (Russian, shown in the user's language).
std::optional<std::string> Memory_Refusal_Shown(const cSeries_Request& request,
                                                uint32_t thread_count);

// Bytes as "1.5 GB" / "640 MB", rounded up, for messages; `gigabytes` and `megabytes` name the
// units.
std::string Bytes_Text(uint64_t bytes, const char* gigabytes = " GB",
                       const char* megabytes = " MB");

} // namespace run
