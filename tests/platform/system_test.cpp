#include "platform/system.h"

#include <gtest/gtest.h>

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

} // namespace
