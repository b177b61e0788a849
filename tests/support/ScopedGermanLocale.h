#pragma once

#include <clocale>
#include <locale>
#include <stdexcept>
#include <string>

/** Installs a comma-decimal, digit-grouping locale for the whole process, in
    C and C++, as a host may do, and puts the previous one back afterwards. */
class ScopedGermanLocale
{
public:
    ScopedGermanLocale()
    {
        try
        {
            std::locale::global (std::locale ("de_DE.UTF-8"));
            active = std::setlocale (LC_ALL, "de_DE.UTF-8") != nullptr;
        }
        catch (const std::runtime_error&)
        {
            active = false;
        }
    }

    ~ScopedGermanLocale()
    {
        std::setlocale (LC_ALL, previousC.c_str());
        std::locale::global (previous);
    }

    /** False when the system lacks the locale (scripts/setup.sh generates it). */
    bool isActive() const { return active; }

private:
    const std::locale previous;
    const std::string previousC { std::setlocale (LC_ALL, nullptr) };
    bool active = false;

    ScopedGermanLocale (const ScopedGermanLocale&) = delete;
    ScopedGermanLocale& operator= (const ScopedGermanLocale&) = delete;
};
