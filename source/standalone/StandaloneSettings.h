#pragma once

// Where the Standalone app keeps its own settings, and how large a file of
// them it reads.

#include "../common/SettingsFolder.h"

#include <juce_data_structures/juce_data_structures.h>

namespace StandaloneSettings
{
/** The app's own settings (the audio setup and the plug-in's state) take a
    couple of kilobytes; the audio setup is XML text inside a value, which the
    settings file reads with the outside-XML reader. */
constexpr juce::int64 maxBytes = 64 * 1024;

/** Where the framework's own Standalone keeps its settings:
    ~/.config/Zenthar Calculator.settings on Linux, the app's folder in the
    user's AppData on Windows. */
inline juce::PropertiesFile::Options options (const juce::String& applicationName)
{
    juce::PropertiesFile::Options options;
    options.applicationName = applicationName;
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
#if JUCE_LINUX || JUCE_BSD
    options.folderName = "~/.config";
#elif JUCE_WINDOWS
    options.folderName = SettingsFolder::named (applicationName);
#endif
    return options;
}
} // namespace StandaloneSettings
