// libFuzzer target: any bytes as the content of a per-user settings file,
// read as the settings file reads what it finds (in memory: what the file
// system may hold at the path is the file tests' business). What the
// independent expat check (ExpatOracle.h) finds usable must give its values,
// a value holding XML only when expat finds that XML usable too (and it does
// not mix text and elements), and a file with a part that is refused or
// passed over must be one to keep; anything else must give no values at all.

#include "../support/TemporaryHome.h"
#include "ExpatOracle.h"
#include "common/SettingsFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{
constexpr int maxDepth = 8, maxAttributes = 16;
const OracleLimits fileLimits { static_cast<std::size_t> (SettingsFile::maxFileBytes), maxDepth, maxAttributes };

void check (bool condition, const char* what)
{
    if (! condition)
    {
        std::fprintf (stderr, "settings file fuzzer: %s\n", what);
        std::abort();
    }
}

/** A value the framework would hand to its XML parser when asked for it. */
bool holdsXml (const std::string& value)
{
    return juce::String::fromUTF8 (value.c_str(), static_cast<int> (value.size())).trimStart().startsWithChar ('<');
}

void checkValues (const ExpatVerdict& verdict, const SettingsFile::Values& read)
{
    const auto& values = read.values;

    // Whatever a save would not write back makes the file one to keep.
    for (const auto& [childName, attributes] : verdict.children)
    {
        const auto name = attributes.find ("name");
        const auto named = namedAs (childName, "VALUE") && name != attributes.end() && ! name->second.empty();
        check (named || ! read.whole, "a file whose part is passed over was taken as whole");
    }

    for (const auto& [name, value] : verdict.values)
    {
        if (verdict.valuesFromContent.count (name) != 0)
            continue;

        const auto key = juce::String::fromUTF8 (name.c_str(), static_cast<int> (name.size()));

        if (! holdsXml (value))
        {
            check (values.getValue (key, {}) == juce::String::fromUTF8 (value.c_str(), static_cast<int> (value.size())), "a value read differently");
            continue;
        }

        // Kept only when readable and writable on one line by the framework.
        const auto inner = judgeWithExpat (value.data(), value.size(), fileLimits);
        const auto usable = inner.readable && ! inner.mixedContent;
        check (values.containsKey (key) == usable, usable ? "a usable XML value was dropped" : "an unusable XML value was kept");
        check (usable || ! read.whole, "a file with a refused value was taken as whole");

        if (usable)
        {
            const auto kept = values.getValue (key, {}).toStdString();
            check (judgeWithExpat (kept.data(), kept.size(), fileLimits).rootName == inner.rootName, "an XML value kept as other XML");
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static const ScopedTemporaryHome home;

    const auto values = SettingsFile::readValues (data, size, SettingsFile::maxFileBytes, false);
    const auto verdict = judgeWithExpat (reinterpret_cast<const char*> (data), size, fileLimits);
    const auto usable = verdict.readable && namedAs (verdict.rootName, "PROPERTIES");

    check (values.has_value() == usable, usable ? "a usable file was refused" : "an unusable file was read");

    if (values.has_value())
        checkValues (verdict, *values);

    return 0;
}
