#include "platform/language.h"

#include <atomic>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <libintl.h>
#include <string_view>
#include <system_error>

namespace platform {
namespace {

constexpr const char* Domain = "linedrift";

// Read by every thread that shows a text; written only while none does.
std::atomic<cLanguage> Language{cLanguage::Russian};

bool Has_Catalog(const std::filesystem::path& folder)
{
    std::error_code error;
    return std::filesystem::is_regular_file(folder / "en" / "LC_MESSAGES" / "linedrift.mo", error);
}

// The folder of the catalogs: beside an installed program (its prefix's share/locale, wherever
// the package was unpacked), else the build tree's, else the configured install prefix's.
std::string Catalog_Folder()
{
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        const std::filesystem::path beside =
            program.parent_path().parent_path() / "share" / "locale";
        if (Has_Catalog(beside)) {
            return beside.string();
        }
    }
#ifdef LINEDRIFT_BUILD_LOCALE_DIR
    if (Has_Catalog(LINEDRIFT_BUILD_LOCALE_DIR)) {
        return LINEDRIFT_BUILD_LOCALE_DIR;
    }
#endif
    return LINEDRIFT_INSTALL_LOCALE_DIR;
}

} // namespace

cLanguage Language_Of_Locale(std::string_view locale)
{
    if (locale.substr(0, 2) != "en") {
        return cLanguage::Russian;
    }
    if (locale.size() == 2) {
        return cLanguage::English;
    }
    const char next = locale[2];
    return next == '_' || next == '.' || next == '@' ? cLanguage::English : cLanguage::Russian;
}

std::string Messages_Locale_From_Environment()
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            return value;
        }
    }
    return "";
}

cLanguage Language_From_Environment()
{
    return Language_Of_Locale(Messages_Locale_From_Environment());
}

void Prepare_Language(cLanguage language)
{
    // LANGUAGE would pick a catalog of its own before the locale's: the choice made here is the
    // one that holds. A second call writes nothing.
    const char* languages = std::getenv("LANGUAGE");
    if (language == cLanguage::English &&
        (languages == nullptr || std::string_view(languages) != "en")) {
        setenv("LANGUAGE", "en", 1);
    }
}

void Set_Locale_From_Environment()
{
    // Numbers, dates and collation stay C: every number the programs print has its '.'.
    std::setlocale(LC_ALL, "C");
    std::setlocale(LC_CTYPE, "");
    std::setlocale(LC_MESSAGES, "");
    Use_Language(Language_From_Environment());
}

void Use_Language(cLanguage language)
{
    if (language == cLanguage::English) {
        // The C library reads no catalog under the C locale: an English locale that the system
        // lacks is read as C.UTF-8, under which it does, with the LANGUAGE Prepare_Language set.
        const char* messages = std::setlocale(LC_MESSAGES, nullptr);
        if (messages == nullptr || Language_Of_Locale(messages) != cLanguage::English) {
            std::setlocale(LC_MESSAGES, "C.UTF-8");
        }
        bindtextdomain(Domain, Catalog_Folder().c_str());
        // The programs speak UTF-8 whatever the character type of the locale.
        bind_textdomain_codeset(Domain, "UTF-8");
    }
    Language.store(language, std::memory_order_relaxed);
}

cLanguage Current_Language()
{
    return Language.load(std::memory_order_relaxed);
}

const char* Translate(const char* source)
{
    if (Current_Language() == cLanguage::Russian || *source == '\0') {
        return source;
    }
    return dgettext(Domain, source);
}

std::string Translate(std::string_view source)
{
    return Translate(std::string(source).c_str());
}

} // namespace platform
