#pragma once

#include <clocale>
#include <locale>
#include <stdexcept>
#include <string>

/** Installs a comma-decimal, digit-grouping locale for the whole process, in
    C and C++, as a host may do, and puts the previous one back afterwards.
    The C side is the system's German locale (de_DE.UTF-8, or
    German_Germany.1252 on Windows); the C++ side is German number
    punctuation of the test's own (',' before the decimals, '.' between groups
    of three), since the systems' tables differ: macOS's de_DE groups no
    digits. It is put on the system's German C++ locale, or on the classic
    one where the C++ library knows no other (MinGW's). */
class ScopedGermanLocale
{
public:
    ScopedGermanLocale()
    {
        active = std::setlocale (LC_ALL, systemName) != nullptr;

        if (active)
            std::locale::global (std::locale (systemCppLocale(), new GermanNumbers));
    }

    ~ScopedGermanLocale()
    {
        std::setlocale (LC_ALL, previousC.c_str());
        std::locale::global (previous);
    }

    /** False when the system lacks the locale (scripts/setup.sh generates it). */
    bool isActive() const { return active; }

private:
    /** The system's name of its German locale. */
#if defined(_WIN32)
    static constexpr const char* systemName = "German_Germany.1252";
#else
    static constexpr const char* systemName = "de_DE.UTF-8";
#endif

    static std::locale systemCppLocale()
    {
        try
        {
            return std::locale (systemName);
        }
        catch (const std::runtime_error&)
        {
            return std::locale::classic();
        }
    }

    /** Owned by the locale it is installed in, as the standard library's
        facets are. */
    struct GermanNumbers : std::numpunct<char>
    {
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        std::string do_grouping() const override { return "\3"; }
    };

    const std::locale previous;
    const std::string previousC { std::setlocale (LC_ALL, nullptr) };
    bool active = false;

    ScopedGermanLocale (const ScopedGermanLocale&) = delete;
    ScopedGermanLocale& operator= (const ScopedGermanLocale&) = delete;
};
