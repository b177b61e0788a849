#pragma once

// The folder the per-user settings files go in, as the framework's
// PropertiesFile::Options::folderName takes it.

#include <juce_core/juce_core.h>

namespace SettingsFolder
{
/** The folder of this name among the user's application data. On Windows it
    is in the folder that %APPDATA% names, as Windows sets it for every
    process (the user's roaming AppData): the framework asks the shell for the
    same folder, which follows no environment, so that nothing could point a
    test run's settings away from the user's own. Where %APPDATA% is missing,
    and on every other system, the name itself, which the framework places
    (~/ on Linux, ~/Library/Application Support/ on macOS, the shell's
    AppData on Windows). */
inline juce::String named (const juce::String& name)
{
#if JUCE_WINDOWS
    const auto appData = juce::SystemStats::getEnvironmentVariable ("APPDATA", {});

    if (juce::File::isAbsolutePath (appData))
        return juce::File (appData).getChildFile (name).getFullPathName();
#endif

    return name;
}
} // namespace SettingsFolder
