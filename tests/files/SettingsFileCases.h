#pragma once

// What every settings-file test shares, on every system: the two files the
// product keeps, the bytes put in them, and a fixture that starts and ends
// each test with nothing at their paths, looking at them through the
// framework's portable calls alone.

#include "common/SettingsFile.h"
#include "editor/PluginEditor.h"
#include "standalone/StandaloneSettings.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace SettingsFileTesting
{
inline const std::string goodSettings = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PROPERTIES>\r\n"
                                        "  <VALUE name=\"editorWidth\" val=\"1200\"/>\r\n  <VALUE name=\"editorHeight\" val=\"900\"/>\r\n"
                                        "</PROPERTIES>\r\n";
inline const std::string unusableSettings = "<PROPERTIES><VALUE name=\"editorWidth\" val=\"1300\"/>";

/** The two settings files the product keeps: the plug-in editor's and the
    Standalone app's, saved only when asked. */
struct SettingsTarget
{
    const char* name;
    juce::PropertiesFile::Options options;
    juce::int64 maxBytes;

    juce::File path() const { return options.getDefaultFile(); }
    std::unique_ptr<SettingsFile> open() const { return std::make_unique<SettingsFile> (options, maxBytes); }
};

inline juce::PropertiesFile::Options savedOnRequest (juce::PropertiesFile::Options options)
{
    options.millisecondsBeforeSaving = -1;
    return options;
}

inline std::vector<SettingsTarget> bothTargets()
{
    return { { "plug-in", savedOnRequest (ZentharCalculatorAudioProcessorEditor::settingsFileOptions()), SettingsFile::maxFileBytes },
             { "Standalone app", savedOnRequest (StandaloneSettings::options (JucePlugin_Name)), StandaloneSettings::maxBytes } };
}

inline std::string contentOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes.isEmpty() ? std::string() : std::string (static_cast<const char*> (bytes.getData()), bytes.getSize());
}

inline void put (const juce::File& file, const std::string& content)
{
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (file.replaceWithData (content.data(), content.size()));
}

inline std::string pathOf (const juce::File& file)
{
    return file.getFullPathName().toStdString();
}

/** The name of the copy kept of a file: "<name>.bad", or with a suffix. */
inline juce::File keptCopy (const juce::File& path, const char* suffix = ".bad")
{
    return path.getSiblingFile (path.getFileName() + suffix);
}

/** What a folder holds, without following links: name -> kind, size,
    modification time, read-only or not, and a file's bytes or a link's
    target. Equal views mean nothing there was touched. */
inline std::map<std::string, std::string> portableSnapshot (const juce::File& folder)
{
    std::map<std::string, std::string> entries;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles))
    {
        const auto& file = entry.getFile();
        const auto when = std::to_string (file.getLastModificationTime().toMilliseconds());
        const auto readOnly = file.hasWriteAccess() ? " writable " : " read-only ";
        std::string seen;

        if (file.isSymbolicLink())
            seen = "link " + when + " " + file.getNativeLinkedTarget().toStdString();
        else if (file.isDirectory())
            seen = "folder " + when + readOnly;
        else
            seen = "file " + std::to_string (file.getSize()) + " " + when + readOnly + contentOf (file);

        entries[file.getFileName().toStdString()] = seen;
    }

    return entries;
}

/** Each test starts and ends with nothing at the settings paths. */
class SettingsFileAnywhere : public testing::Test
{
protected:
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }

    static void clear()
    {
        for (const auto& target : bothTargets())
        {
            // Without following links out of the folder.
            target.path().getParentDirectory().deleteRecursively (false);
            ASSERT_TRUE (target.path().getParentDirectory().createDirectory());
        }

        elsewhere().deleteRecursively (false);
        ASSERT_TRUE (elsewhere().createDirectory());
    }

    /** Starts a case with nothing anywhere but these bytes at the target's
        path (nothing there either when they are empty); gives the path. */
    static juce::File startWith (const SettingsTarget& target, const std::string& atOpening)
    {
        clear();

        if (! atOpening.empty())
            put (target.path(), atOpening);

        return target.path();
    }

    /** A folder of the user's away from the settings. */
    static juce::File elsewhere()
    {
        return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("elsewhere");
    }

    /** Opens the file, changes a value and saves: what a session does. */
    static bool openChangeAndSave (const SettingsTarget& target, int width = 1234)
    {
        auto settings = target.open();
        settings->setValue ("editorWidth", width);
        return settings->saveIfNeeded();
    }

    /** The names in the target's folder of a save's temporary files. */
    static std::vector<std::string> temporaryFilesBeside (const juce::File& path)
    {
        std::vector<std::string> names;

        for (const auto& [name, seen] : portableSnapshot (path.getParentDirectory()))
            if (name.find ("_temp") != std::string::npos)
                names.push_back (name);

        return names;
    }
};
} // namespace SettingsFileTesting
