#include "cli/interrupt.h"
#include "cli/json_report.h"
#include "cli/terminal_view.h"
#include "run/labels.h"
#include "run/run_search.h"
#include "search/shared_state.h"
#include "support/recording_services.h"
#include "support/same_bits.h"

#include <atomic>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>
#include <vector>

using namespace search;
using namespace run;
using namespace cli;

namespace {

cTerminal_View::cConfig Lines_Config()
{
    return {.Mode = cMode::Lines, .Print_Runs = true, .Progress = false};
}

// A run clears Cancel_Flag at its start; a Ctrl-C that came before (between two runs of a
// series) is applied again at the next event pump, so it is never lost.
TEST(TerminalView, CtrlCBeforeARunStillCancelsIt)
{
    std::ostringstream out;
    std::ostringstream err;
    cSession session(1, 1000);
    cTerminal_View view(Lines_Config(), session, out, err);
    {
        const cInterrupt_Handler handler(session.Cancel_Flag);
        view.Process_Messages();
        EXPECT_EQ(session.Cancel_Flag.load(), 0) << "no Ctrl-C, no cancel";

        std::raise(SIGINT);
        EXPECT_TRUE(Interrupted());
        EXPECT_EQ(session.Cancel_Flag.load(), 1) << "the Ctrl-C itself acts as the Cancel button";
        session.Cancel_Flag.store(0); // the next run's start
        view.Process_Messages();
        EXPECT_EQ(session.Cancel_Flag.load(), 1);
    }
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), "");
}

// A second signal, of whichever kind, ends the program at once with 128 + its number.
TEST(TerminalViewDeathTest, SecondSignalEndsAtOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::pair<int, int> cases[] = {{SIGINT, SIGINT}, {SIGTERM, SIGHUP}, {SIGHUP, SIGTERM}};
    for (const auto& [first, second] : cases) {
        EXPECT_EXIT(
            {
                std::atomic<uint8_t> cancel_flag{0};
                const cInterrupt_Handler handler(cancel_flag);
                std::raise(first);
                if (Interrupt_Signal() != first)
                    std::exit(1);
                std::raise(second);
                std::exit(0);
            },
            ::testing::ExitedWithCode(128 + second), "")
            << first << " then " << second;
    }
}

// The command line's polling pauses once per pass over the rows, however many there are, so it
// notices a worker's end or a cancel within 50 ms (the window pauses 10 ms after every row).
TEST(TerminalView, PollingPausesOncePerPass)
{
    cRecording_Services services;
    std::ostringstream out;
    std::ostringstream err;
    cSession session(1, 1000);
    cTerminal_View view(Lines_Config(), session, out, err);
    for (const unsigned count : {1u, 2u, 14u, 128u}) {
        SCOPED_TRACE(count);
        services.Sleeps = 0;
        services.Slept_Milliseconds = 0;
        for (unsigned row = 0; row < count; ++row) {
            view.Pause_After_Row(row, count);
        }
        EXPECT_EQ(services.Sleeps.load(), 1u);
        EXPECT_GT(services.Slept_Milliseconds.load(), 0u) << "no busy wait";
        EXPECT_LE(services.Slept_Milliseconds.load(), 50u);
    }
}

// Workers report from their own threads at once, while the interface thread draws the
// progress: nothing waits, nothing is interleaved, every report is counted.
TEST(TerminalView, ReportsFromWorkersArePrintedWholeAndCounted)
{
    cSession session(2, 1000);
    std::ostringstream out;
    std::ostringstream err;
    cTerminal_View::cConfig config = Lines_Config();
    config.Progress = true;
    cTerminal_View view(config, session, out, err);
    constexpr unsigned Threads_Reporting = 4;
    constexpr unsigned Reports_Each = 50;
    std::atomic<unsigned> done{0};
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < Threads_Reporting; ++t) {
        threads.emplace_back([&view, &done, t] {
            for (unsigned i = 0; i < Reports_Each; ++i) {
                view.Report("Обнаруженная погрешность: " + std::to_string(t) + "\n\nконец",
                            "Выход за пределы");
            }
            ++done;
        });
    }
    do {
        view.Process_Messages();
    } while (done.load() < Threads_Reporting);
    for (std::thread& thread : threads) {
        thread.join();
    }
    view.End_Progress();

    EXPECT_EQ(view.Reports(), Threads_Reporting * Reports_Each);
    const std::string printed = err.str();
    for (unsigned t = 0; t < Threads_Reporting; ++t) {
        const std::string block =
            "Выход за пределы\nОбнаруженная погрешность: " + std::to_string(t) + "\n\nконец\n";
        size_t count = 0;
        for (size_t at = printed.find(block); at != std::string::npos;
             at = printed.find(block, at + 1)) {
            ++count;
        }
        EXPECT_EQ(count, Reports_Each) << t;
    }
    EXPECT_NE(printed.find("1: -"), std::string::npos) << "the progress was drawn";
    EXPECT_EQ(out.str(), "");
}

// The progress lines are taken off the terminal before a report or a run's results appear.
TEST(TerminalView, ProgressIsClearedBeforeOtherOutput)
{
    cSession session(2, 1000);
    std::ostringstream out;
    std::ostringstream err;
    cTerminal_View::cConfig config = Lines_Config();
    config.Progress = true;
    cTerminal_View view(config, session, out, err);
    view.Set_Row_Caption(Labels_Thread_Percent, 0, "37% (5%)");
    view.Process_Messages();
    const std::string progress = err.str();
    EXPECT_NE(progress.find("1: 37% (5%)"), std::string::npos) << progress;
    EXPECT_NE(progress.find("2: -"), std::string::npos) << progress;

    view.Report("text", "caption");
    const std::string after_report = err.str().substr(progress.size());
    EXPECT_EQ(after_report, "\r\033[Jcaption\ntext\n");

    view.End_Progress();
    EXPECT_EQ(err.str().size(), progress.size() + after_report.size()) << "nothing left to clear";
}

// A run with its analysis writes what is left of it; the progress shows it below the rows, and
// without it the rows alone.
TEST(TerminalView, ProgressShowsTheTimeLeftOnALineOfItsOwn)
{
    cSession session(2, 1000);
    std::ostringstream out;
    std::ostringstream err;
    cTerminal_View::cConfig config = Lines_Config();
    config.Progress = true;
    cTerminal_View view(config, session, out, err);
    view.Set_Row_Caption(Labels_Thread_Percent, 0, "37% (5%)");
    view.Process_Messages();
    const std::string plain = err.str();
    EXPECT_EQ(plain.find("Осталось"), std::string::npos) << plain;

    view.Set_Caption(Label_Time_Left.Name, "Осталось около 1 мин 20 с");
    view.End_Progress(); // so that the next pump draws at once
    const size_t before = err.str().size();
    std::this_thread::sleep_for(std::chrono::milliseconds(120)); // past the progress interval
    view.Process_Messages();
    const std::string drawn = err.str().substr(before);
    EXPECT_NE(drawn.find("1: 37% (5%)"), std::string::npos) << drawn;
    EXPECT_NE(drawn.find("\nОсталось около 1 мин 20 с\033[K"), std::string::npos) << drawn;
    view.End_Progress();
}

TEST(HexFloat, StrtoldReadsEveryBitBack)
{
    const long double values[] = {0.0L,
                                  -0.0L,
                                  1.0L,
                                  0.1L,
                                  -3.0L,
                                  1000000001.0L,
                                  129600000.0L,
                                  0x1.0000000000000002p0L, // the last significand bit
                                  0xd.e79204p-15L,
                                  LDBL_MAX,
                                  LDBL_MIN,
                                  LDBL_TRUE_MIN,
                                  -std::nextafter(LDBL_MIN, 0.0L)};
    for (const long double value : values) {
        const std::string text = Hex_Float(value);
        SCOPED_TRACE(text);
        EXPECT_TRUE(text.rfind("0x", 0) == 0 || text.rfind("-0x", 0) == 0);
        char* end = nullptr;
        const long double back = std::strtold(text.c_str(), &end);
        EXPECT_EQ(*end, '\0');
        EXPECT_TRUE(Same_Bits(back, value));
    }
}

} // namespace
