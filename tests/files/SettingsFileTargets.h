#pragma once

// What the POSIX settings-file tests share: the settings targets of
// SettingsFileCases.h, and a fixture that starts and ends each test with
// nothing at their paths, looking at them with POSIX calls.

#include "SettingsFileCases.h"

#include <cstring>
#include <dirent.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace SettingsFileTesting
{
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
} // namespace SettingsFileTesting
