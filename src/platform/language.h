#pragma once

#include <string>
#include <string_view>

// The language of the texts the user reads. The sources hold them in Russian; an English catalog
// (gettext's domain "linedrift") gives them in English. English is shown when the messages locale
// of the environment is an English one, Russian under every other locale, C included.
namespace platform {

enum class cLanguage { Russian, English };

// The language of a locale name: English for "en" and "en_…", "en.…", "en@…"; Russian otherwise.
cLanguage Language_Of_Locale(std::string_view locale);

// The messages locale of the environment as the C library reads it: LC_ALL, else LC_MESSAGES,
// else LANG (unset or empty ones skipped); "" when none is set.
std::string Messages_Locale_From_Environment();

// The language of the environment's messages locale (Messages_Locale_From_Environment).
cLanguage Language_From_Environment();

// Lets the C library find the catalog of `language` whenever it is used later: for English,
// sets LANGUAGE to "en", which would otherwise pick a catalog of its own before the locale's.
// It writes the environment, which any other thread may be reading (the C library's getenv has
// no lock against setenv): a program calls it first thing, before any thread exists, with
// Language_From_Environment(); a test, with the languages it will use.
void Prepare_Language(cLanguage language);

// Sets the messages and character-type categories from the environment, every other category
// (numbers among them) to C, and chooses the language from the messages locale. A program calls
// it once at its start, after Prepare_Language and after anything that sets the process locale
// itself (QApplication does). It leaves the environment as it is.
void Set_Locale_From_Environment();

// Shows the texts in `language` from now on (English as prepared by Prepare_Language); the C
// library's locale categories other than the messages one are left as they are, and the
// environment too. Call it while no other thread translates.
void Use_Language(cLanguage language);
cLanguage Current_Language();

// A text of the sources (Russian) in the current language; the source itself when the catalog
// has none. The result lives as long as the program.
const char* Translate(const char* source);
std::string Translate(std::string_view source);

// A text of the sources, translated wherever it becomes a std::string, so that a header can
// define its texts once and every use shows them in the current language. `Source` is the
// Russian text, for what must not change with the language (the command line's JSON).
struct cText {
    const char* Source;

    std::string Shown() const { return Translate(Source); }
    operator std::string() const { return Shown(); }
    // The catalog's text or the source: either lives as long as the program.
    operator std::string_view() const { return Translate(Source); }
};

// A text compares equal to what it shows.
inline bool operator==(const cText& text, const std::string& shown)
{
    return text.Shown() == shown;
}

inline std::string operator+(const cText& text, const std::string& rest)
{
    return text.Shown() + rest;
}
inline std::string operator+(const std::string& first, const cText& text)
{
    return first + text.Shown();
}
inline std::string operator+(const cText& text, const char* rest)
{
    return text.Shown() + rest;
}
inline std::string operator+(const char* first, const cText& text)
{
    return first + text.Shown();
}

} // namespace platform
