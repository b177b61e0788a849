// libFuzzer target: any bytes as the per-user settings file, then the
// settings file opened at the editor's settings path, as a new editor opens
// it. What the independent expat check (ExpatOracle.h) finds usable must
// give its values; anything else must give no values, stay exactly as it
// was until the first save, and then be kept beside the new file while the
// new file holds the new values.

#include "../support/SettingsFileFixture.h"
#include "../support/TemporaryHome.h"
#include "ExpatOracle.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{
const OracleLimits fileLimits { static_cast<std::size_t> (SettingsFile::maxFileBytes), 8, 16 };

/** The editor's settings file, saved only when asked: a save timer would
    start the framework's timer thread, which the process's exit then tears
    down after the framework's own shutdown list is gone. */
juce::PropertiesFile::Options optionsSavedOnRequest()
{
    auto options = ZentharCalculatorAudioProcessorEditor::settingsFileOptions();
    options.millisecondsBeforeSaving = -1;
    return options;
}

void check (bool condition, const char* what)
{
    if (! condition)
    {
        std::fprintf (stderr, "settings file fuzzer: %s\n", what);
        std::abort();
    }
}

juce::MemoryBlock contentOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

void checkUsable (const ExpatVerdict& verdict)
{
    const SettingsFile settings (optionsSavedOnRequest());
    check (! settings.isSetAside(), "a usable file was set aside");

    for (const auto& [name, value] : verdict.values)
        if (verdict.valuesFromContent.count (name) == 0)
            check (settings.getValue (juce::String::fromUTF8 (name.c_str())) == juce::String::fromUTF8 (value.c_str()), "a value read differently");
}

void checkUnusable (const juce::MemoryBlock& bytes)
{
    {
        SettingsFile settings (optionsSavedOnRequest());
        check (settings.isSetAside(), "an unusable file was not noticed");
        check (settings.getAllProperties().size() == 0, "values read from an unusable file");
    }
    check (contentOf (settingsFile()) == bytes, "an unusable file changed before any save");

    {
        SettingsFile settings (optionsSavedOnRequest());
        settings.setValue ("editorWidth", 1234);
        check (settings.saveIfNeeded(), "no good file written");
    }
    check (contentOf (settingsFile().getSiblingFile (settingsFile().getFileName() + ".bad")) == bytes, "the unusable file was not kept");
    check (SettingsFile (optionsSavedOnRequest()).getIntValue ("editorWidth") == 1234, "the new file does not hold the new value");
}

struct Fixture
{
    ScopedTemporaryHome home;
    juce::ScopedJuceInitialiser_GUI juce;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static Fixture fixture;

    // No bytes is no file, which the editor tests cover.
    if (size == 0)
        return 0;

    ScopedSettingsFileRemoval::remove();
    check (settingsFile().getParentDirectory().createDirectory(), "no settings folder");
    check (settingsFile().replaceWithData (data, size), "could not write the input");

    const auto verdict = judgeWithExpat (reinterpret_cast<const char*> (data), size, fileLimits);

    if (verdict.readable && juce::String::fromUTF8 (verdict.rootName.c_str()).equalsIgnoreCase ("PROPERTIES"))
        checkUsable (verdict);
    else
        checkUnusable (juce::MemoryBlock (data, size));

    return 0;
}
