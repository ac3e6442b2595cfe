#pragma once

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
// (with the analysis's tables when `analysis`).
uint64_t Fast_Tables_Bytes(const cGrid& grid, uint32_t thread_count, bool analysis = false);

// A run of `mode` with `engine` would build fast-engine tables that the available memory cannot
// hold: the message says how much is needed and suggests a smaller grid. Empty when the run
// needs no tables, when they fit, or when the available memory cannot be told.
std::optional<std::string> Memory_Refusal(const cQuestion& question, int32_t mode,
                                          cIntersection_Engine engine, uint32_t thread_count,
                                          bool analysis = false);

// Bytes as "1.5 GB" / "640 MB", rounded up, for messages.
std::string Bytes_Text(uint64_t bytes);
