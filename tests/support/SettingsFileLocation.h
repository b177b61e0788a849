#pragma once

// Where the plug-in keeps its per-user settings file, for tests that do not
// link the plug-in's code (the host tests): the options that place the file,
// so that the framework names it on every platform (~/Quandrel on Linux,
// ~/Library/Application Support/Quandrel on macOS, %APPDATA%\Quandrel on
// Windows). A unit test checks it against the editor's own options.

#include "common/SettingsFolder.h"

#include <juce_data_structures/juce_data_structures.h>

namespace SettingsFileLocation
{
inline juce::PropertiesFile::Options options()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "ZentharCalculator";
    options.filenameSuffix = "settings";
    options.folderName = SettingsFolder::named ("Quandrel");
    options.osxLibrarySubFolder = "Application Support";
    return options;
}

inline juce::File getDefaultFile()
{
    return options().getDefaultFile();
}
} // namespace SettingsFileLocation
