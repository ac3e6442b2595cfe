#pragma once

#include "core/analysis.h"
#include "core/question.h"
#include "search/thread_deviation_lines.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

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
// ("'101' is not within 2 to 100").
struct cQuestion_Error {
    cQuestion_Field Field;
    std::string Message;
};

// The question the texts ask, or the first bad one of them (precision, N, D in that order).
std::variant<cQuestion, cQuestion_Error> Read_Question(const cQuestion_Texts& texts);

// The fast engine's table bytes summed over the workers of a run of `grid` with
// `thread_count` workers (the ranges of Partition), each estimated by Fast_Intersections_Bytes
// (with the analysis's tables when `analysis`).
uint64_t Fast_Tables_Bytes(const cGrid& grid, uint32_t thread_count, bool analysis = false);

// What a run asks of the process beyond what it holds before the run, at the run's peak: the
// memory it touches (Resident: the workers' tables or the sample's, whichever phase needs more,
// and every thread's own) and the address space it maps (Address: Resident and, for every
// thread, its whole stack and a malloc arena's reservation, which an address-space limit counts
// too).
struct cMemory_Need {
    uint64_t Resident = 0;
    uint64_t Address = 0;
};
cMemory_Need Run_Memory_Need(const cQuestion& question, int32_t mode, cIntersection_Engine engine,
                             uint32_t thread_count, bool analysis,
                             uint64_t sample = cAnalysis_Options{}.Sample);

// A run of `mode` with `engine` (and its analysis with a sample of `sample` pairs, when asked)
// needs more memory than the process can take, or more address space than its limit leaves: the
// message says how much is needed and suggests a smaller grid. Empty when it fits or when the
// available memory cannot be told.
std::optional<std::string> Memory_Refusal(const cQuestion& question, int32_t mode,
                                          cIntersection_Engine engine, uint32_t thread_count,
                                          bool analysis = false,
                                          uint64_t sample = cAnalysis_Options{}.Sample);

// Bytes as "1.5 GB" / "640 MB", rounded up, for messages.
std::string Bytes_Text(uint64_t bytes);
