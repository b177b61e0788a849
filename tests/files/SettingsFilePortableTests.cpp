// The settings files against what any user's file system can hold at their
// paths, on every system the product runs on: a folder, links (and on
// Windows junctions), a read-only file, names of kept copies already taken,
// a kept copy's access, a folder named beyond ASCII; and what Windows alone
// has: devices named in every folder, a file another program holds open
// without sharing, attributes. What only POSIX systems hold (pipes, sockets,
// devices made in place, permission bits, other users) is in
// SettingsFileTests.cpp.

#include "SettingsFileCases.h"

#include <functional>
#include <iostream>
#include <utility>

#if JUCE_WINDOWS
    #ifndef NOMINMAX
        #define NOMINMAX
    #endif
    #include <aclapi.h>
    #include <windows.h>
#else
    #include <sys/stat.h>
#endif

using namespace SettingsFileTesting;

namespace
{
/** Makes a symbolic link at a path to a target. The framework makes none on
    Windows but with Visual Studio's compiler, and then only for
    administrators: this asks for the unprivileged link that developer mode
    allows, as older Windows does not know to. */
bool makeLink (const juce::File& target, const juce::File& link)
{
#if JUCE_WINDOWS
    const DWORD kind = target.isDirectory() ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0;
    const auto linkPath = link.getFullPathName(), targetPath = target.getFullPathName();
    return ::CreateSymbolicLinkW (linkPath.toWideCharPointer(), targetPath.toWideCharPointer(), kind | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)
           || ::CreateSymbolicLinkW (linkPath.toWideCharPointer(), targetPath.toWideCharPointer(), kind);
#else
    return target.createSymbolicLink (link, false);
#endif
}

/** Whether the tests can make symbolic links here: Windows gives them only
    to administrators and in developer mode, and wine 8 only pretends to
    (its CreateSymbolicLinkW makes nothing and says it did). */
bool systemMakesLinks()
{
    static const bool makes = [] {
        const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("zenthar-link-probe", {}, false);
        const auto target = folder.getChildFile ("target");
        const auto link = folder.getChildFile ("link");
        const auto made = folder.createDirectory() && target.replaceWithText ("x") && makeLink (target, link) && link.isSymbolicLink();
        folder.deleteRecursively (false);
        return made;
    }();

    return makes;
}

#if JUCE_WINDOWS
/** A junction (a folder's mount point) at a path, made by the shell's own
    command: any user may make one. */
bool makeJunction (const juce::File& junction, const juce::File& folder)
{
    juce::ChildProcess shell;
    return shell.start (juce::StringArray { "cmd", "/c", "mklink", "/J", junction.getFullPathName(), folder.getFullPathName() }, 0)
           && shell.waitForProcessToFinish (10000) && shell.getExitCode() == 0 && junction.isSymbolicLink();
}

/** Another program's handle on a file, opened without sharing it. */
class HeldWithoutSharing
{
public:
    explicit HeldWithoutSharing (const juce::File& file)
        : handle (::CreateFileW (file.getFullPathName().toWideCharPointer(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr))
    {
    }

    ~HeldWithoutSharing() { release(); }

    bool isHeld() const { return handle != INVALID_HANDLE_VALUE; }

    void release()
    {
        if (isHeld())
            ::CloseHandle (std::exchange (handle, INVALID_HANDLE_VALUE));
    }

private:
    HANDLE handle;
};
#endif

/** Whether no one but the file's user may open it: on POSIX systems no
    permission bits for the group or others; on Windows an access list that
    grants this user alone (and the system itself, as root on POSIX: wine,
    which keeps POSIX permission bits instead of access lists, always shows
    it), and nothing passed on from the folder to its administrators or
    users. */
bool isItsOwnersAlone (const juce::File& file)
{
#if JUCE_WINDOWS
    PACL acl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;

    if (::GetNamedSecurityInfoW (file.getFullPathName().toWideCharPointer(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &acl, nullptr, &descriptor)
        != ERROR_SUCCESS)
        return false;

    HANDLE token = nullptr;
    std::vector<char> user (256);
    DWORD size = 0;
    const auto haveUser = ::OpenProcessToken (::GetCurrentProcess(), TOKEN_QUERY, &token)
                          && ::GetTokenInformation (token, TokenUser, user.data(), static_cast<DWORD> (user.size()), &size);

    if (token != nullptr)
        ::CloseHandle (token);

    auto alone = haveUser && acl != nullptr && acl->AceCount > 0;

    for (WORD i = 0; alone && i < acl->AceCount; ++i)
    {
        void* ace = nullptr;
        auto* sid = ::GetAce (acl, i, &ace) ? static_cast<PSID> (&static_cast<ACCESS_ALLOWED_ACE*> (ace)->SidStart) : nullptr;
        alone = sid != nullptr && static_cast<ACE_HEADER*> (ace)->AceType == ACCESS_ALLOWED_ACE_TYPE
                && (::EqualSid (sid, reinterpret_cast<TOKEN_USER*> (user.data())->User.Sid) || ::IsWellKnownSid (sid, WinLocalSystemSid));
    }

    ::LocalFree (descriptor);
    return alone;
#else
    struct stat info
    {
    };
    return ::lstat (pathOf (file).c_str(), &info) == 0 && (info.st_mode & 077) == 0;
#endif
}

/** What a case puts in place, and whether the system can make it here. */
struct Making
{
    const char* what;
    std::function<void()> make;
    bool needsLinks = false;
};
} // namespace

//==============================================================================
TEST_F (SettingsFileAnywhere, WhatIsNotARegularFileIsLeftAlone)
{
    for (const auto& target : bothTargets())
    {
        SCOPED_TRACE (target.name);
        const auto path = target.path();
        const auto folder = [] (const juce::File& at) {
            ASSERT_TRUE (at.createDirectory());
            ASSERT_TRUE (at.getChildFile ("users-own.txt").replaceWithText ("mine"));
        };
        const auto link = [&path] (const juce::File& to) { ASSERT_TRUE (makeLink (to, path)); };

        const Making cases[]
        {
            { "a folder at the path", [&] { folder (path); } },
                { "a link to a folder", [&] { folder (elsewhere().getChildFile ("folder")), link (elsewhere().getChildFile ("folder")); }, true },
#if JUCE_WINDOWS
                { "a junction to a folder", [&] {
                     folder (elsewhere().getChildFile ("folder"));
                     ASSERT_TRUE (makeJunction (path, elsewhere().getChildFile ("folder")));
                 },
                  true },
#endif
                { "a link loop", [&] {
                     ASSERT_TRUE (makeLink (path, elsewhere().getChildFile ("loop")));
                     link (elsewhere().getChildFile ("loop"));
                 },
                  true },
                { "a link to a missing file in a missing folder", [&] { link (elsewhere().getChildFile ("gone").getChildFile ("ZentharCalculator.settings")); }, true },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);

            if (c.needsLinks && ! systemMakesLinks())
            {
                std::cout << "[ skipped  ] " << c.what << ": this system makes no symbolic links" << std::endl;
                continue;
            }

            clear();
            c.make();
            expectASessionLeavesItAlone (target, elsewhere(), portableSnapshot);
        }
    }
}

#if JUCE_WINDOWS
TEST_F (SettingsFileAnywhere, ADevicesNameIsNoFileOfOurs)
{
    // Windows takes these names as its devices in every folder (with an
    // extension too, before Windows 11); the framework's empty suffix gives
    // "NUL.", whose trailing dot Windows drops.
    for (const auto* name : { "NUL", "CON" })
    {
        SCOPED_TRACE (name);
        auto options = bothTargets()[0].options;
        options.folderName = elsewhere().getFullPathName();
        options.applicationName = name;
        options.filenameSuffix = {};
        const auto elsewhereBefore = portableSnapshot (elsewhere());

        {
            SettingsFile settings (options);
            EXPECT_FALSE (settings.remembers());
            settings.setValue ("editorWidth", 1234);
            EXPECT_FALSE (settings.saveIfNeeded());
        }

        EXPECT_EQ (portableSnapshot (elsewhere()), elsewhereBefore) << "no temporary file or copy beside it";
    }
}
#endif

TEST_F (SettingsFileAnywhere, ALinkToAFileIsWrittenThrough)
{
    if (! systemMakesLinks())
        GTEST_SKIP() << "this system makes no symbolic links";

    for (const auto& target : bothTargets())
    {
        SCOPED_TRACE (target.name);
        const auto path = target.path();

        for (const auto* what : { "existing file", "missing file" })
        {
            SCOPED_TRACE (what);
            clear();
            const auto linked = elsewhere().getChildFile ("mine.settings");

            if (juce::String (what) == "existing file")
                put (linked, goodSettings);

            ASSERT_TRUE (makeLink (linked, path));
            EXPECT_TRUE (openChangeAndSave (target, 1300));

            EXPECT_TRUE (path.isSymbolicLink()) << "the link stays";
            EXPECT_EQ (target.open()->getIntValue ("editorWidth"), 1300);
            EXPECT_EQ (portableSnapshot (elsewhere()).size(), 1u) << "nothing left beside the file";
        }
    }
}

//==============================================================================
TEST_F (SettingsFileAnywhere, AReadOnlyFileIsNeitherReplacedNorCopied)
{
    for (const auto& target : bothTargets())
    {
        for (const auto& content : { goodSettings, unusableSettings })
        {
            SCOPED_TRACE (std::string (target.name) + (content == goodSettings ? ": a good file" : ": an unusable file"));
            const auto path = startWith (target, content);
            ASSERT_TRUE (path.setReadOnly (true));
            const auto before = portableSnapshot (path.getParentDirectory());

            EXPECT_FALSE (openChangeAndSave (target));

            EXPECT_EQ (portableSnapshot (path.getParentDirectory()), before) << "still read-only, its bytes as they were, nothing beside it";
            path.setReadOnly (false);
        }
    }
}

#if JUCE_WINDOWS
TEST_F (SettingsFileAnywhere, AFileHeldOpenWithoutSharingIsLeftAsItIs)
{
    for (const auto& target : bothTargets())
    {
        SCOPED_TRACE (target.name);

        // Held while it is read: not read, so left alone this session.
        {
            const auto path = startWith (target, goodSettings);
            HeldWithoutSharing held (path);
            ASSERT_TRUE (held.isHeld());
            auto settings = target.open();
            held.release();

            EXPECT_FALSE (settings->remembers());
            settings->setValue ("editorWidth", 1234);
            EXPECT_FALSE (settings->saveIfNeeded());
            EXPECT_EQ (contentOf (path), goodSettings);
        }

        // Held while it is saved: the save fails and takes nothing with it;
        // the next one, once the file is let go, goes through.
        for (const auto& content : { goodSettings, unusableSettings })
        {
            SCOPED_TRACE (content == goodSettings ? "a good file" : "an unusable file");
            const auto path = startWith (target, content);
            auto settings = target.open();
            settings->setValue ("editorWidth", 1234);

            HeldWithoutSharing held (path);
            ASSERT_TRUE (held.isHeld());
            EXPECT_FALSE (settings->saveIfNeeded());
            held.release();

            EXPECT_EQ (contentOf (path), content) << "the file as it was";
            EXPECT_EQ (temporaryFilesBeside (path), std::vector<std::string>()) << "no temporary file left";

            EXPECT_TRUE (settings->saveIfNeeded()) << "saved once it is let go";
            EXPECT_EQ (target.open()->getIntValue ("editorWidth"), 1234);

            if (content == unusableSettings)
            {
                EXPECT_EQ (contentOf (keptCopy (path)), unusableSettings) << "kept once";
                EXPECT_FALSE (keptCopy (path, ".bad.1").exists());
            }
        }
    }
}
#endif

//==============================================================================
TEST_F (SettingsFileAnywhere, ACopysNameInUseIsNeverTaken)
{
    for (const auto& target : bothTargets())
    {
        SCOPED_TRACE (target.name);
        const auto path = target.path();
        const auto bad = keptCopy (path);

        const Making cases[] {
            { "a folder at .bad", [&] {
                 ASSERT_TRUE (bad.createDirectory());
                 ASSERT_TRUE (bad.getChildFile ("users-own.txt").replaceWithText ("mine"));
             } },
            { "an older copy at .bad", [&] { put (bad, "older"); } },
            { "a read-only copy at .bad", [&] {
                 put (bad, "older");
                 ASSERT_TRUE (bad.setReadOnly (true));
             } },
            { "a link at .bad", [&] { ASSERT_TRUE (makeLink (elsewhere(), bad)); }, true },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);

            if (c.needsLinks && ! systemMakesLinks())
                continue;

            startWith (target, unusableSettings);
            c.make();
            const auto takenBefore = portableSnapshot (path.getParentDirectory()).at (bad.getFileName().toStdString());

            EXPECT_TRUE (openChangeAndSave (target)) << "a good file is still written";

            EXPECT_EQ (target.open()->getIntValue ("editorWidth"), 1234);
            EXPECT_EQ (portableSnapshot (path.getParentDirectory()).at (bad.getFileName().toStdString()), takenBefore) << "untouched";
            EXPECT_EQ (contentOf (keptCopy (path, ".bad.1")), unusableSettings) << "kept under the next free name";
            bad.setReadOnly (false);
        }
    }
}

TEST_F (SettingsFileAnywhere, AKeptCopyIsItsOwnersAlone)
{
    for (const auto& target : bothTargets())
    {
        SCOPED_TRACE (target.name);
        const auto path = startWith (target, unusableSettings);

        EXPECT_TRUE (openChangeAndSave (target));

        EXPECT_EQ (contentOf (keptCopy (path)), unusableSettings);
        EXPECT_TRUE (isItsOwnersAlone (keptCopy (path)));
    }
}

#if JUCE_WINDOWS
TEST_F (SettingsFileAnywhere, ASavedFileKeepsItsAttributes)
{
    for (const auto& target : bothTargets())
    {
        SCOPED_TRACE (target.name);
        const auto path = startWith (target, goodSettings);
        const auto widePath = path.getFullPathName();
        ASSERT_TRUE (::SetFileAttributesW (widePath.toWideCharPointer(), FILE_ATTRIBUTE_HIDDEN));

        EXPECT_TRUE (openChangeAndSave (target));

        EXPECT_EQ (target.open()->getIntValue ("editorWidth"), 1234);
        EXPECT_NE (::GetFileAttributesW (widePath.toWideCharPointer()) & FILE_ATTRIBUTE_HIDDEN, 0u) << "still hidden";
    }
}
#endif

TEST_F (SettingsFileAnywhere, AFolderNamedBeyondAsciiIsTheOneWrittenTo)
{
    // A user's folder may be named in any script: the path is the system's
    // own (wide on Windows), never squeezed through a narrow code page.
    const auto folder = elsewhere().getChildFile (juce::String (juce::CharPointer_UTF8 ("Mus\xc3\xad"
                                                                                        "ca \xe9\x9f\xb3\xe6\xa5\xbd \xf0\x9f\x8e\xb9")));
    auto options = bothTargets()[0].options;
    options.folderName = folder.getFullPathName();

    for (const auto& content : { goodSettings, unusableSettings })
    {
        SCOPED_TRACE (content == goodSettings ? "a good file" : "an unusable file");
        folder.deleteRecursively (false);
        put (options.getDefaultFile(), content);

        {
            SettingsFile settings (options);
            EXPECT_TRUE (settings.remembers());
            settings.setValue ("editorWidth", 1234);
            EXPECT_TRUE (settings.saveIfNeeded());
        }

        EXPECT_EQ (SettingsFile (options).getIntValue ("editorWidth"), 1234);
        EXPECT_EQ (portableSnapshot (folder).size(), content == goodSettings ? 1u : 2u) << "the file, its copy, nothing else";
        EXPECT_EQ (portableSnapshot (elsewhere()).size(), 1u) << "nothing beside the folder";
    }
}
