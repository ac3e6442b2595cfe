/*
 * Checks that services can be replaced for a scope, and that the real clock and processor count
 * behave. The fake is moved into a scope object and answers calls until the block ends; after that
 * the real services answer again.
 */
#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/services.h"
#include "platform/system.h"

#include <gtest/gtest.h>
#include <sched.h>

namespace {

TEST(Services, ScopedReplacementKeepsTheRestAndRestores)
{
    int boxes = 0;
    {
        platform::cServices fake;
        fake.Processor_Count = [] { return 7u; };
        fake.Message_Box = [&](const std::string&, const std::string&) { ++boxes; };
        platform::cScoped_Services scope(std::move(fake));
        EXPECT_EQ(platform::Processor_Count(), 7u);
        platform::Message_Box("text", "caption");
        EXPECT_EQ(boxes, 1);
        // What the replacement left empty is still the real service.
        EXPECT_EQ(platform::Query_Performance_Frequency(), 1000000000);
    }
    EXPECT_EQ(platform::Processor_Count(), platform::Affinity_Processor_Count());
}

TEST(Services, ClockIsMonotonicNanoseconds)
{
    const int64_t first = platform::Query_Performance_Counter();
    const int64_t second = platform::Query_Performance_Counter();
    EXPECT_LE(first, second);
    EXPECT_GT(first, 0);
}

TEST(Services, ProcessorCountFollowsTheAffinityMask)
{
    cpu_set_t saved;
    ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    // Takes the first processor this process may use, since processor 0 may lie outside its mask.
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &saved)) {
            CPU_SET(cpu, &one);
            break;
        }
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    EXPECT_EQ(platform::Affinity_Processor_Count(), 1u);
    // Puts the mask back before the last check, so that later tests on this thread run with it
    // whole.
    ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
    EXPECT_EQ(platform::Affinity_Processor_Count(), static_cast<unsigned>(CPU_COUNT(&saved)));
}

} // namespace
