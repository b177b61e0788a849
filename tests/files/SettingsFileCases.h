#pragma once

// The settings-file tests' fixture on every system, Windows included: the
// targets of SettingsFileTargets.h, and each test started and ended with
// nothing at their paths, looking at them through the framework's portable
// calls alone.

#include "SettingsFileTargets.h"

namespace SettingsFileTesting
{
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

    /** A folder of the user's away from the settings, beside the plug-in's
        settings folder: where the tests' private home is on every system
        (on Windows the framework's home folder is the shell's, the user's
        own). */
    static juce::File elsewhere()
    {
        return bothTargets()[0].path().getParentDirectory().getSiblingFile ("elsewhere");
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
