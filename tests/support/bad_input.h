#pragma once

#include "support/child_process.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// A command line that linedrift-cli refuses, and what the first line of its error names.
struct cBad_Input {
    std::vector<std::string> Arguments;
    std::string Named;
};

// Runs each bad input as a user's shell would: it exits with 2 before any run, with nothing on
// stdout and the first line of its error naming what was wrong. `also` checks more of each
// result, under the same trace.
inline void Expect_Refused(const std::vector<cBad_Input>& cases,
                           const std::function<void(const cChild_Result&)>& also = {})
{
    for (const cBad_Input& bad : cases) {
        std::string joined;
        for (const std::string& argument : bad.Arguments) {
            joined += " [" + argument + "]";
        }
        SCOPED_TRACE("arguments:" + joined);
        const cChild_Result result = Run_Cli_Process(bad.Arguments);
        EXPECT_EQ(result.Exit_Code, 2);
        EXPECT_EQ(result.Out, "") << "no run, no output";
        const std::string error = result.Err.substr(0, result.Err.find('\n'));
        EXPECT_NE(error.find(bad.Named), std::string::npos) << error;
        if (also) {
            also(result);
        }
    }
}
