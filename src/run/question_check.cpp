#include "run/question_check.h"

#include "platform/convert.h"
#include "platform/language.h"
#include "platform/memory.h"
#include "platform/services.h"
#include "run/run_sample.h"
#include "run/run_search.h"
#include "search/fast_errors.h"
#include "search/fast_intersections.h"

#include <algorithm>
#include <vector>

namespace run {
using namespace core;
using namespace search;

namespace {

std::string Quoted(std::string_view text)
{
    std::string quoted(1, '\'');
    quoted.append(text);
    quoted.push_back('\'');
    return quoted;
}

// The number in `text` when it lies within [low, high], in the one grammar of every number;
// otherwise the message, with `range_note` after the range it names.
std::variant<uint32_t, std::string> Read_Bounded(std::string_view text, uint32_t low, uint32_t high,
                                                 const std::string& range_note)
{
    auto number = platform::Whole_Within(text, low, high);
    if (auto* message = std::get_if<std::string>(&number)) {
        try {
            platform::Str_To_Whole(text);
        } catch (const platform::cConvert_Error&) {
            return std::move(*message); // not a whole number: no range to explain
        }
        return std::move(*message) + range_note;
    }
    return static_cast<uint32_t>(std::get<uint64_t>(number));
}

} // namespace

std::variant<cQuestion, cQuestion_Error> Read_Question(const cQuestion_Texts& texts)
{
    cQuestion question;
    if (texts.Precision == "64") {
        question.Precision = cPrecision::Extended_64;
    } else if (texts.Precision == "53") {
        question.Precision = cPrecision::Double_53;
    } else {
        return cQuestion_Error{cQuestion_Field::Precision,
                               Quoted(texts.Precision) + " is neither 64 nor 53",
                               std::string(texts.Precision)};
    }

    const auto values = Read_Bounded(texts.Values, cGrid::Min_Values, cGrid::Max_Values, "");
    if (const auto* message = std::get_if<std::string>(&values)) {
        return cQuestion_Error{cQuestion_Field::Values, *message, std::string(texts.Values),
                               cGrid::Min_Values, cGrid::Max_Values};
    }
    question.Grid.Values = std::get<uint32_t>(values);

    // N·D may reach 2^31: the largest step for N values is 2^31 / N, rounded down.
    const auto highest_step = static_cast<uint32_t>(cGrid::Max_Extent / question.Grid.Values);
    const auto step = Read_Bounded(texts.Step, cGrid::Min_Step, highest_step,
                                   " (" + std::to_string(question.Grid.Values) +
                                       " values times the step may reach " +
                                       std::to_string(cGrid::Max_Extent) + ")");
    if (const auto* message = std::get_if<std::string>(&step)) {
        return cQuestion_Error{.Field = cQuestion_Field::Step,
                               .Message = *message,
                               .Text = std::string(texts.Step),
                               .Low = cGrid::Min_Step,
                               .High = highest_step,
                               .Values = question.Grid.Values};
    }
    question.Grid.Step = std::get<uint32_t>(step);
    return question;
}

uint64_t Fast_Tables_Bytes(const cGrid& grid, uint32_t thread_count, bool analysis, bool reserved,
                           cPrecision precision, cMeasure measure)
{
    const float part_size_float = Part_Size_Float_For(grid, thread_count);
    uint64_t bytes = 0;
    for (uint32_t d = 0; d < thread_count; ++d) {
        const cRange range = Partition(grid, d, thread_count, part_size_float);
        // A range past the axis end (more workers than passes) builds no tables.
        if (range.End > range.Begin) {
            // The error engine's tables are sized exactly: what they reserve they touch.
            bytes += measure == cMeasure::Deviation
                         ? Fast_Intersections_Bytes(grid, range.Begin, range.End, analysis,
                                                    reserved, precision)
                         : Fast_Errors_Bytes(grid, range.Begin, range.End, precision);
        }
    }
    return bytes;
}

std::string Bytes_Text(uint64_t bytes, const char* gigabytes, const char* megabytes)
{
    // One decimal, rounded up, so that the need is never understated.
    const auto tenths = [bytes](uint64_t unit) {
        const uint64_t tenth = unit / 10;
        const uint64_t count = (bytes + tenth - 1) / tenth;
        std::string text = std::to_string(count / 10);
        if (count % 10 != 0) {
            text += '.';
            text += static_cast<char>('0' + count % 10);
        }
        return text;
    };
    constexpr uint64_t megabyte = uint64_t{1000} * 1000;
    constexpr uint64_t gigabyte = 1000 * megabyte;
    if (bytes >= gigabyte) {
        return tenths(gigabyte) + gigabytes;
    }
    return tenths(megabyte) + megabytes;
}

namespace {

// What a run holds beside its workers: its state, its display's texts, its details and their
// truths, the first pages of the arenas its threads take.
constexpr uint64_t Run_Bytes = uint64_t{2} << 20;
// What each worker holds beside the tables: its object, the stack and small blocks it touches.
constexpr uint64_t Worker_Bytes = uint64_t{32} << 10;
// The stacks of ended threads that the C library keeps mapped for the next ones.
constexpr uint64_t Stack_Cache_Bytes = uint64_t{40} << 20;

// The address space of `threads` threads alive at once: each its stack and guard page, and the
// malloc arenas they take (one each beside the main one, up to the limit). The first arena maps
// twice its reservation for a moment to align it.
uint64_t Threads_Address(uint64_t threads)
{
    const uint64_t arena_limit = platform::Malloc_Arena_Limit();
    const uint64_t arenas = std::min<uint64_t>(threads, arena_limit > 0 ? arena_limit - 1 : 0);
    const uint64_t aligning = arenas > 0 ? platform::Arena_Address_Bytes : 0;
    return threads * (platform::Thread_Stack_Bytes + 4096) +
           arenas * platform::Arena_Address_Bytes + aligning;
}

} // namespace

cMemory_Need Run_Memory_Need(const cQuestion& question, cMode mode, cIntersection_Engine engine,
                             uint32_t thread_count, bool analysis, uint64_t sample)
{
    const uint64_t cells = uint64_t{question.Grid.Values} * question.Grid.Values;
    // An analysis's tables: a tally by binade and the heat map's cells. Each worker has its own
    // while it sweeps, and with the fast engine those of the calls it helps with once its range
    // is done; once the workers are gone the run keeps their sum, with its sample.
    const uint64_t tally =
        sizeof(cDeviation_Tally) + cDeviation_Tally{}.Counts.size() * sizeof(uint64_t);
    const uint64_t analysis_bytes = analysis ? tally + 3 * cells * sizeof(long double) : 0;
    const bool fast = mode == cMode::Intersections && engine == cIntersection_Engine::Fast;
    // A helper hands its state over when the call it helped is done with, which its owner merges
    // at the call's end; meanwhile it may help another call: about two such states per worker.
    const uint64_t helping = analysis && fast ? 2 * (tally + cells * sizeof(long double)) : 0;
    uint64_t sweep = Run_Bytes + thread_count * (Worker_Bytes + analysis_bytes + helping);
    // The address the engine's vectors reserve beyond what they touch.
    uint64_t reserved = 0;
    if (fast) {
        const uint64_t tables = Fast_Tables_Bytes(question.Grid, thread_count, analysis, false,
                                                  question.Precision, question.Measure);
        sweep += tables;
        reserved = Fast_Tables_Bytes(question.Grid, thread_count, analysis, true,
                                     question.Precision, question.Measure) -
                   tables;
    }
    uint64_t sampling = 0;
    if (analysis && mode == cMode::Intersections && sample > 0) {
        const float part_size_float = Part_Size_Float_For(question.Grid, thread_count);
        std::vector<cSample_Range> ranges;
        for (uint32_t d = 0; d < thread_count; ++d) {
            const cRange range = Partition(question.Grid, d, thread_count, part_size_float);
            ranges.push_back({range.Begin, range.End});
        }
        sampling = Sample_Bytes(question, ranges, sample);
    }
    cMemory_Need need;
    need.Resident = sampling > 0 ? std::max(sweep, Run_Bytes + analysis_bytes + sampling) : sweep;
    // The sample's job and a thread per range come after the workers have ended, beside the
    // stacks the workers left.
    const uint64_t threads = sampling > 0 ? uint64_t{thread_count} + 1 : thread_count;
    need.Address = need.Resident + reserved + Threads_Address(threads) +
                   (sampling > 0 ? Stack_Cache_Bytes : 0);
    return need;
}

namespace {

// Why the runs of a request would not fit: the memory or the address space they need beyond what
// the process may take.
struct cMemory_Refused {
    bool Address_Space = false;
    uint32_t Values = 0;
    uint64_t Needed = 0;
    uint64_t Available = 0;
};

std::optional<cMemory_Refused> Refused_For_Memory(const cSeries_Request& request,
                                                  uint32_t thread_count)
{
    if (!request.Mode) {
        return std::nullopt;
    }
    const cQuestion& question = request.Question;
    const platform::cServices& services = platform::Services();
    const auto read = [](const auto& service) {
        return service ? service() : std::optional<uint64_t>();
    };
    const std::optional<uint64_t> memory = read(services.Available_Memory);
    const std::optional<uint64_t> address = read(services.Available_Address_Space);
    if (!memory && !address) {
        return std::nullopt;
    }
    const cMemory_Need need = Run_Memory_Need(question, *request.Mode, request.Engine, thread_count,
                                              request.Analysis.has_value(),
                                              request.Analysis ? request.Analysis->Sample : 0);
    if (memory && need.Resident > *memory) {
        return cMemory_Refused{false, question.Grid.Values, need.Resident, *memory};
    }
    if (address && need.Address > *address) {
        return cMemory_Refused{true, question.Grid.Values, need.Address, *address};
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> Memory_Refusal(const cSeries_Request& request, uint32_t thread_count)
{
    const std::optional<cMemory_Refused> refused = Refused_For_Memory(request, thread_count);
    if (!refused) {
        return std::nullopt;
    }
    std::string text = "a grid of " + std::to_string(refused->Values) + " values needs about " +
                       Bytes_Text(refused->Needed) +
                       (refused->Address_Space ? " of address space" : " of memory") + " with " +
                       std::to_string(thread_count) + (thread_count == 1 ? " worker" : " workers") +
                       ", but only " + Bytes_Text(refused->Available);
    if (refused->Address_Space) {
        return text + " is left under this process's limit (ulimit -v): ask with fewer grid "
                      "values or workers";
    }
    return text + " is available to this process: ask with fewer grid values";
}

std::optional<std::string> Memory_Refusal_Shown(const cSeries_Request& request,
                                                uint32_t thread_count)
{
    const std::optional<cMemory_Refused> refused = Refused_For_Memory(request, thread_count);
    if (!refused) {
        return std::nullopt;
    }
    using platform::Translate;
    const char* gigabytes = Translate(" ГБ");
    const char* megabytes = Translate(" МБ");
    std::string text = Translate("Сетке из ") + std::to_string(refused->Values) +
                       Translate(" значений нужно около ") +
                       Bytes_Text(refused->Needed, gigabytes, megabytes);
    if (refused->Address_Space) {
        return text + Translate(" адресного пространства (потоков: ") +
               std::to_string(thread_count) +
               Translate("), а под ограничением этого процесса (ulimit -v) осталось только ") +
               Bytes_Text(refused->Available, gigabytes, megabytes) +
               Translate(": задайте меньше значений по оси или потоков");
    }
    return text + Translate(" памяти (потоков: ") + std::to_string(thread_count) +
           Translate("), а этому процессу доступно только ") +
           Bytes_Text(refused->Available, gigabytes, megabytes) +
           Translate(": задайте меньше значений по оси");
}

} // namespace run
