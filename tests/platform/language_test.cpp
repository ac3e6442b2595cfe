#include "platform/language.h"

#include <clocale>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

using platform::cLanguage;

// Sets the locale variables for one test and puts back the environment, the C library's locale
// and the language it found.
class cLocale_Environment {
public:
    cLocale_Environment()
    {
        for (const char* name : Names) {
            if (const char* value = std::getenv(name)) {
                Saved.emplace_back(name, value);
            }
        }
        Clear();
    }
    ~cLocale_Environment()
    {
        Clear();
        for (const auto& [name, value] : Saved) {
            setenv(name.c_str(), value.c_str(), 1);
        }
        std::setlocale(LC_ALL, "C");
        platform::Use_Language(cLanguage::Russian);
    }
    static void Set(const char* name, const char* value) { setenv(name, value, 1); }

private:
    static void Clear()
    {
        for (const char* name : Names) {
            unsetenv(name);
        }
    }
    static constexpr const char* Names[] = {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"};
    std::vector<std::pair<std::string, std::string>> Saved;
};

TEST(Language, EnglishOnlyForEnglishLocales)
{
    for (const char* locale : {"en", "en_US.UTF-8", "en_GB", "en.UTF-8", "en_IE@euro"}) {
        EXPECT_EQ(platform::Language_Of_Locale(locale), cLanguage::English) << locale;
    }
    for (const char* locale :
         {"", "C", "POSIX", "C.UTF-8", "ru_RU.UTF-8", "de_DE.UTF-8", "eng", "enx_XX"}) {
        EXPECT_EQ(platform::Language_Of_Locale(locale), cLanguage::Russian) << locale;
    }
}

TEST(Language, MessagesLocaleTakesTheFirstSetVariable)
{
    cLocale_Environment environment;
    EXPECT_EQ(platform::Messages_Locale_From_Environment(), "");
    environment.Set("LANG", "ru_RU.UTF-8");
    EXPECT_EQ(platform::Messages_Locale_From_Environment(), "ru_RU.UTF-8");
    environment.Set("LC_MESSAGES", "en_US.UTF-8");
    EXPECT_EQ(platform::Messages_Locale_From_Environment(), "en_US.UTF-8");
    environment.Set("LC_ALL", "");
    EXPECT_EQ(platform::Messages_Locale_From_Environment(), "en_US.UTF-8") << "empty is unset";
    environment.Set("LC_ALL", "C");
    EXPECT_EQ(platform::Messages_Locale_From_Environment(), "C");
}

// The environment picks the language; numbers keep their '.' whatever it says.
TEST(Language, EnvironmentChoosesTheLanguageAndKeepsNumbersC)
{
    struct cCase {
        std::vector<std::pair<const char*, const char*>> Variables;
        cLanguage Language;
    };
    const std::vector<cCase> cases = {
        {{{"LC_ALL", "en_US.UTF-8"}}, cLanguage::English},
        {{{"LANG", "ru_RU.UTF-8"}, {"LC_MESSAGES", "en_GB.UTF-8"}}, cLanguage::English},
        {{{"LANG", "en_US.UTF-8"}, {"LC_ALL", "ru_RU.UTF-8"}}, cLanguage::Russian},
        // LANGUAGE lists languages for gettext; it is not the switch, under C least of all.
        {{{"LC_ALL", "C"}, {"LANGUAGE", "en"}}, cLanguage::Russian},
        {{{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "en"}}, cLanguage::Russian},
        {{{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "de:fr"}}, cLanguage::English},
        {{}, cLanguage::Russian},
    };
    for (const cCase& c : cases) {
        cLocale_Environment environment;
        std::string name;
        for (const auto& [variable, value] : c.Variables) {
            environment.Set(variable, value);
            name += std::string(variable) + "=" + value + " ";
        }
        // As a program starts: the environment settled before any thread, then the locale.
        platform::Prepare_Language(platform::Language_From_Environment());
        platform::Set_Locale_From_Environment();
        EXPECT_EQ(platform::Current_Language(), c.Language) << name;
        EXPECT_STREQ(std::localeconv()->decimal_point, ".") << name;
        EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C") << name;
        const std::string failed = platform::Translate("Сбой");
        EXPECT_EQ(failed, c.Language == cLanguage::English ? "Failed" : "Сбой") << name;
    }
}

// Switching the language writes no environment variable: other threads (Qt Test's watchdog, a
// toolkit's own) may be reading the environment meanwhile, which setenv does not allow.
TEST(Language, SwitchingLeavesTheEnvironmentAlone)
{
    cLocale_Environment environment;
    environment.Set("LANGUAGE", "de");
    platform::Use_Language(cLanguage::English);
    platform::Use_Language(cLanguage::Russian);
    EXPECT_STREQ(std::getenv("LANGUAGE"), "de");
}

TEST(Language, TextKeepsItsSourceAndShowsTheCurrentLanguage)
{
    cLocale_Environment environment;
    constexpr platform::cText text{"Поток №"};
    platform::Prepare_Language(cLanguage::English);
    platform::Use_Language(cLanguage::English);
    EXPECT_EQ(text.Shown(), "Worker ");
    EXPECT_EQ(text + "3", "Worker 3");
    EXPECT_STREQ(text.Source, "Поток №");
    // A text the catalog lacks shows as it is.
    EXPECT_STREQ(platform::Translate("Нет такого текста"), "Нет такого текста");
    platform::Use_Language(cLanguage::Russian);
    EXPECT_EQ(text + "3", "Поток №3");
}

} // namespace
