// libFuzzer target: any bytes as the content of a per-user settings file,
// read as the settings file reads what it finds (in memory: what the file
// system may hold at the path is the file tests' business). What the
// independent expat check (ExpatOracle.h) finds usable must give its values,
// a value holding XML only when expat finds that XML usable too (and it does
// not mix text and elements), and a file with a part that is refused or
// passed over must be one to keep; anything else must give no values at all.
// Whatever is read, a save writes it as the framework's own writer does
// (when that fits the reader's limit) and the reader gives the same values
// back. Read as the Standalone app's file too, nothing the framework's
// wrapper decodes of its values allocates beyond their size. Run it under
// libFuzzer's memory limits (-malloc_limit_mb, -rss_limit_mb).

#include "../support/TemporaryHome.h"
#include "ExpatOracle.h"
#include "common/SettingsFile.h"
#include "standalone/StandaloneSettings.h"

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
bool sameValues (const juce::StringPairArray& a, const juce::StringPairArray& b)
{
    if (a.size() != b.size())
        return false;

    for (int i = 0; i < a.size(); ++i)
        if (! b.containsKey (a.getAllKeys()[i]) || b[a.getAllKeys()[i]] != a.getAllValues()[i])
            return false;

    return true;
}

/** Read, saved, read again: the same values, the save within the limit.
    The text saved is the framework's own (PropertySet::createXml), and a
    save is refused only when that would not fit. */
void checkRoundTrip (const SettingsFile::Values& read, juce::int64 maxBytes, const SettingsFile::ValueCheck& valueCheck)
{
    juce::PropertySet framework;
    framework.getAllProperties() = read.values;
    const auto frameworkText = framework.createXml ("PROPERTIES")->toString();
    const auto fits = static_cast<juce::int64> (frameworkText.getNumBytesAsUTF8()) <= maxBytes;
    const auto saved = SettingsFile::textToSave (read.values, maxBytes, valueCheck);

    check (saved.has_value() == fits, fits ? "values read could not be saved" : "a save past the reader's limit");

    if (! saved.has_value())
        return;

    check (*saved == frameworkText, "a save written otherwise than the framework writes it");
    const auto reread = SettingsFile::readValues (saved->toRawUTF8(), saved->getNumBytesAsUTF8(), maxBytes, false, valueCheck);
    check (reread.has_value() && reread->whole, "a saved file not read back whole");
    check (sameValues (reread->values, read.values), "a saved file read back with other values");
}

/** The app's values as the framework's Standalone wrapper takes them. */
void checkStandalone (const std::uint8_t* data, std::size_t size)
{
    const auto read = SettingsFile::readValues (data, size, StandaloneSettings::maxBytes, false, StandaloneSettings::isUsableValue);

    if (! read.has_value())
        return;

    const auto state = read->values.getValue ("filterState", {});
    juce::MemoryBlock decoded;
    decoded.fromBase64Encoding (state);
    check (decoded.getSize() <= static_cast<std::size_t> (state.length()), "a plug-in state decoded past its size");

    // (Empty when no device could be opened: no setup to read.)
    if (const auto setup = read->values.getValue ("audioSetup", {}); setup.isNotEmpty())
        check (juce::parseXML (setup) != nullptr, "an audio setup kept that the framework cannot read");

    checkRoundTrip (*read, StandaloneSettings::maxBytes, StandaloneSettings::isUsableValue);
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
    {
        checkValues (verdict, *values);
        checkRoundTrip (*values, SettingsFile::maxFileBytes, {});
    }

    checkStandalone (data, size);
    return 0;
}
