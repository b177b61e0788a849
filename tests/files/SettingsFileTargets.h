#pragma once

// What the settings-file tests share: the two files the product keeps, the
// bytes put in them, and a fixture that starts and ends each test with
// nothing at their paths.

#include "common/SettingsFile.h"
#include "editor/PluginEditor.h"
#include "standalone/StandaloneSettings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>
#if ! JUCE_WINDOWS
    #include <dirent.h>
    #include <sys/stat.h>
    #include <unistd.h>
#endif

namespace SettingsFileTesting
{
inline const std::string goodSettings = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PROPERTIES>\r\n"
                                        "  <VALUE name=\"editorWidth\" val=\"1200\"/>\r\n  <VALUE name=\"editorHeight\" val=\"900\"/>\r\n"
                                        "</PROPERTIES>\r\n";
inline const std::string unusableSettings = "<PROPERTIES><VALUE name=\"editorWidth\" val=\"1300\"/>";
/** A settings file of someone else's, elsewhere. */
inline const std::string anotherFile = "<PROPERTIES><VALUE name=\"editorWidth\" val=\"777\"/></PROPERTIES>";
/** How many names a kept copy may take: "<name>.bad", then ".bad.1" on. */
constexpr int maxCopyNames = 1000;

/** The two settings files the product keeps: the plug-in editor's and the
    Standalone app's, saved only when asked. */
struct SettingsTarget
{
    const char* name;
    juce::PropertiesFile::Options options;
    juce::int64 maxBytes;
    SettingsFile::ValueCheck check;

    juce::File path() const { return options.getDefaultFile(); }
    std::unique_ptr<SettingsFile> open() const { return std::make_unique<SettingsFile> (options, maxBytes, check); }
};

inline juce::PropertiesFile::Options savedOnRequest (juce::PropertiesFile::Options options)
{
    options.millisecondsBeforeSaving = -1;
    return options;
}

inline std::vector<SettingsTarget> bothTargets()
{
    return { { "plug-in", savedOnRequest (ZentharCalculatorAudioProcessorEditor::settingsFileOptions()), SettingsFile::maxFileBytes, {} },
             { "Standalone app", savedOnRequest (StandaloneSettings::options (JucePlugin_Name)), StandaloneSettings::maxBytes, StandaloneSettings::isUsableValue } };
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

/** A session at a path that is not the settings file's to take: it reads
    nothing, saves nothing, and leaves the settings folder and the folder
    elsewhere exactly as they were, as the given view of a folder sees them. */
template <typename Snapshot>
void expectASessionLeavesItAlone (const SettingsTarget& target, const juce::File& elsewhere, Snapshot&& snapshot)
{
    const auto folder = target.path().getParentDirectory();
    const auto settingsBefore = snapshot (folder);
    const auto elsewhereBefore = snapshot (elsewhere);

    {
        auto settings = target.open();
        EXPECT_FALSE (settings->remembers());
        EXPECT_EQ (settings->getAllProperties().size(), 0);
        settings->setValue ("editorWidth", 1234);
        EXPECT_FALSE (settings->saveIfNeeded()) << "nothing is saved there";
    }

    EXPECT_EQ (snapshot (folder), settingsBefore) << "left exactly as it was, nothing beside it";
    EXPECT_EQ (snapshot (elsewhere), elsewhereBefore);
}

// The POSIX tests' view of the file system; SettingsFileCases.h has one of
// portable calls.
#if ! JUCE_WINDOWS
/** What a folder holds, without following links: name -> type, inode,
    size, modification time and link target. Equal snapshots mean nothing
    there was touched. */
inline std::map<std::string, std::string> snapshot (const juce::File& folder)
{
    std::map<std::string, std::string> entries;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles))
    {
        struct stat info
        {
        };

        if (::lstat (pathOf (entry.getFile()).c_str(), &info) != 0)
            continue;

    #if defined(__APPLE__)
        const auto& modified = info.st_mtimespec;
    #else
        const auto& modified = info.st_mtim;
    #endif
        entries[entry.getFile().getFileName().toStdString()] =
            std::to_string (info.st_mode) + " " + std::to_string (info.st_ino) + " " + std::to_string (info.st_size) + " "
            + std::to_string (modified.tv_sec) + "." + std::to_string (modified.tv_nsec) + " "
            + (S_ISLNK (info.st_mode) ? entry.getFile().getNativeLinkedTarget().toStdString() : std::string());
    }

    return entries;
}

/** Removes a folder and all it holds, whatever kinds of file (the framework's
    deleteRecursively passes over sockets), without following links. */
inline void removeTree (const std::string& path)
{
    struct stat info
    {
    };

    if (::lstat (path.c_str(), &info) != 0)
        return;

    if (S_ISDIR (info.st_mode))
    {
        if (auto* folder = ::opendir (path.c_str()))
        {
            std::vector<std::string> names;

            while (const auto* entry = ::readdir (folder))
                if (std::strcmp (entry->d_name, ".") != 0 && std::strcmp (entry->d_name, "..") != 0)
                    names.emplace_back (entry->d_name);

            ::closedir (folder);

            for (const auto& name : names)
                removeTree (path + "/" + name);
        }

        ::rmdir (path.c_str());
    }
    else
    {
        ::unlink (path.c_str());
    }
}

/** Each test starts and ends with nothing at the settings paths. */
class SettingsFileSystem : public testing::Test
{
protected:
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }

    static void clear()
    {
        for (const auto& target : bothTargets())
        {
            removeTree (pathOf (target.path().getParentDirectory()));
            ASSERT_TRUE (target.path().getParentDirectory().createDirectory());
        }

        removeTree (pathOf (elsewhere()));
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
};
#endif
} // namespace SettingsFileTesting
