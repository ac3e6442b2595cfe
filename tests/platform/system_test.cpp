#include "platform/system.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

// Priorities are changed only where every lowered one can be raised back to nice -20: with the
// effective CAP_SYS_NICE, or an RLIMIT_NICE of 40 or more. Root without the capability (a common
// container default) changes nothing.
TEST(PriorityMapping, ChangesOnlyWhatItCanRestore)
{
    struct cCase {
        platform::cPriority_Facts Facts;
        bool Allowed;
    };
    const cCase cases[] = {
        {{.Cap_Sys_Nice = false, .Nice_Limit = 0},
         false}, // the usual user, and root in a container
        {{.Cap_Sys_Nice = true, .Nice_Limit = 0}, true},
        {{.Cap_Sys_Nice = false, .Nice_Limit = 20}, false}, // back to 0 only, not to -20
        {{.Cap_Sys_Nice = false, .Nice_Limit = 39}, false},
        {{.Cap_Sys_Nice = false, .Nice_Limit = 40}, true},
        {{.Cap_Sys_Nice = false, .Nice_Limit = RLIM_INFINITY}, true},
    };
    for (const cCase& c : cases) {
        EXPECT_EQ(platform::May_Raise_Priority(c.Facts), c.Allowed)
            << c.Facts.Cap_Sys_Nice << " " << c.Facts.Nice_Limit;
    }
}

TEST(PriorityMapping, ReadsTheProcessLimit)
{
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_NICE, &limit), 0);
    EXPECT_EQ(platform::Read_Priority_Facts().Nice_Limit, limit.rlim_cur);
}

// During a run the interface thread sits just below its time-critical workers, never far below:
// there it would get no processor while they hold every one, and a click, a close or a signal
// would wait for the run to end.
TEST(PriorityMapping, IdleInterfaceThreadStaysNextToItsWorkers)
{
    if (!platform::May_Raise_Priority()) {
        GTEST_SKIP() << "this process may not change priorities";
    }
    // On a thread of its own: the test's threads keep their nice values.
    std::thread([] {
        const auto tid = static_cast<id_t>(syscall(SYS_gettid));
        platform::Apply_Thread_Time_Critical();
        const int worker = getpriority(PRIO_PROCESS, tid);
        platform::Apply_Priority_Class(true);
        const int idle = getpriority(PRIO_PROCESS, tid);
        platform::Apply_Priority_Class(false);
        const int realtime = getpriority(PRIO_PROCESS, tid);
        EXPECT_EQ(worker, -20);
        EXPECT_EQ(idle, worker + 1);
        EXPECT_EQ(realtime, worker);
    }).join();
}

} // namespace
