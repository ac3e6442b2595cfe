// The command line's text output in the user's language; its JSON, usage and errors the same in
// every language.

#include "support/child_process.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

using json = nlohmann::json;

bool Has_Cyrillic(const std::string& text)
{
    // Every Cyrillic letter's UTF-8 encoding starts with 0xD0 or 0xD1.
    return text.find('\xD0') != std::string::npos || text.find('\xD1') != std::string::npos;
}

// Every time removed: two runs need not take the same time.
void Drop_Seconds(json& value)
{
    if (value.is_object()) {
        for (const char* time : {"seconds", "time_min", "time_max"}) {
            value.erase(time);
        }
        for (auto& [key, item] : value.items()) {
            Drop_Seconds(item);
        }
    } else if (value.is_array()) {
        for (json& item : value) {
            Drop_Seconds(item);
        }
    }
}

TEST(CliLanguage, TextOutputSpeaksTheLocalesLanguage)
{
    struct cCase {
        const char* Locale;
        bool English;
    };
    const std::vector<std::vector<std::string>> runs = {
        {"lines", "--workers", "2", "--grid-values", "10", "--top", "3"},
        {"intersections", "--workers", "2", "--grid-values", "6", "--top", "2"},
    };
    for (const cCase& c :
         {cCase{"C", false}, cCase{"ru_RU.UTF-8", false}, cCase{"de_DE.UTF-8", false},
          cCase{"en_US.UTF-8", true}, cCase{"en_GB.UTF-8", true}}) {
        for (const std::vector<std::string>& arguments : runs) {
            const cChild_Result result = Run_Cli_Process(arguments, cStdout::Pipe, c.Locale);
            const std::string trace = std::string(c.Locale) + " " + arguments[0];
            ASSERT_EQ(result.Exit_Code, 0) << trace << result.Err;
            const std::vector<std::string> words =
                c.English ? std::vector<std::string>{"Max. dev.: ", "\nMax. deviation: ",
                                                     "\nRuns done: 1\n", "\nWorst cases:\n",
                                                     "\nNo. | Worker | Deviation | "}
                          : std::vector<std::string>{
                                "Макс. погр.: ", "\nМакс. погрешность: ", "\nПрошло запусков: 1\n",
                                "\nХудшие случаи:\n", "\n№ | Поток | Погрешность | "};
            for (const std::string& word : words) {
                EXPECT_NE(result.Out.find(word), std::string::npos) << trace << ": " << word;
            }
            if (c.English) {
                EXPECT_FALSE(Has_Cyrillic(result.Out)) << trace << "\n" << result.Out;
            }
        }
    }
}

// JSON keys and values, usage, errors and the stderr summaries are the same in every language;
// the report of a failing line stays in Russian in the JSON.
TEST(CliLanguage, JsonUsageAndErrorsDoNotChange)
{
    const std::vector<std::vector<std::string>> commands = {
        // A 53-bit question over the tolerance: the summary on stderr and the "first" report.
        {"lines", "--precision", "53", "--grid-values", "8", "--grid-step", "16200000", "--workers",
         "3", "--json"},
        {"intersections", "--grid-values", "6", "--workers", "2", "--top", "3", "--json"},
        {"lines", "--runs", "x"},
        {"sideways"},
    };
    for (const std::vector<std::string>& command : commands) {
        const cChild_Result russian = Run_Cli_Process(command, cStdout::Pipe, "C");
        const cChild_Result english = Run_Cli_Process(command, cStdout::Pipe, "en_US.UTF-8");
        std::string trace;
        for (const std::string& word : command) {
            trace += word + " ";
        }
        EXPECT_EQ(english.Exit_Code, russian.Exit_Code) << trace;
        EXPECT_EQ(english.Err, russian.Err) << trace;
        EXPECT_FALSE(Has_Cyrillic(english.Err.substr(0, english.Err.find("Ошибка точности"))))
            << trace << english.Err;
        if (command.back() != "--json") {
            continue;
        }
        json from_russian = json::parse(russian.Out);
        json from_english = json::parse(english.Out);
        Drop_Seconds(from_russian);
        Drop_Seconds(from_english);
        EXPECT_EQ(from_english, from_russian) << trace;
    }
    const cChild_Result over = Run_Cli_Process(commands[0], cStdout::Pipe, "en_US.UTF-8");
    const json first = json::parse(over.Out)["runs"][0]["over_tolerance"]["first"];
    ASSERT_TRUE(first.is_string());
    EXPECT_EQ(first.get<std::string>().rfind("Ошибка точности расчёта K и B уравнения прямой", 0),
              0u);
}

} // namespace
