// The settings files against what a user's file system can hold at their
// paths: what is not a regular file, links, a file its user cannot read,
// a file that must be kept before it is replaced, names of kept copies
// already taken, and files beside the settings that are not ours. These
// need no injected faults and run on every system.

#include "SettingsFileTargets.h"
#include "processor/PluginProcessor.h"
#include "support/MessagePump.h"

#include <fcntl.h>
#include <functional>
#include <optional>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#if defined(__linux__)
    #include <sys/sysmacros.h>
#endif

using namespace SettingsFileTesting;

//==============================================================================
TEST_F (SettingsFileSystem, WhatIsNotARegularFileIsNeitherReadNorWrittenNorMoved)
{
    for (const auto& target : bothTargets())
    {
        SCOPED_TRACE (target.name);
        const auto path = target.path();
        const auto link = [&path] (const juce::File& to) { ASSERT_TRUE (to.createSymbolicLink (path, true)); };
        const auto pipe = [] (const juce::File& at) { ASSERT_EQ (::mkfifo (pathOf (at).c_str(), 0600), 0); };
        const auto device = [] (const juce::File& at) { ASSERT_EQ (::mknod (pathOf (at).c_str(), S_IFCHR | 0666, makedev (1, 3)), 0); };
        // Bound by its name from inside its folder: a whole path may be
        // longer than a socket address holds (104 bytes on macOS).
        const auto socket = [] (const juce::File& at) {
            sockaddr_un address {};
            address.sun_family = AF_UNIX;
            const auto name = at.getFileName().toStdString();
            ASSERT_LT (name.size(), sizeof (address.sun_path));
            std::strncpy (address.sun_path, name.c_str(), sizeof (address.sun_path) - 1);
            const juce::File here = juce::File::getCurrentWorkingDirectory();
            ASSERT_TRUE (at.getParentDirectory().setAsCurrentWorkingDirectory());
            const auto descriptor = ::socket (AF_UNIX, SOCK_STREAM, 0);
            const auto bound = ::bind (descriptor, reinterpret_cast<const sockaddr*> (&address), sizeof (address));
            ::close (descriptor);
            here.setAsCurrentWorkingDirectory();
            ASSERT_EQ (bound, 0);
            ASSERT_TRUE (juce::File (at).exists());
        };
        const auto folder = [] (const juce::File& at) {
            ASSERT_TRUE (at.createDirectory());
            ASSERT_TRUE (at.getChildFile ("users-own.txt").replaceWithText ("mine"));
        };

        struct Case
        {
            const char* what;
            std::function<void()> make;
            bool needsRoot = false;
        };

        const Case cases[] {
            { "a folder at the path", [&] { folder (path); } },
            { "a pipe at the path", [&] { pipe (path); } },
            { "a device at the path", [&] { device (path); }, true },
            { "a socket at the path", [&] { socket (path); } },
            { "a link to a folder", [&] { folder (elsewhere().getChildFile ("folder")), link (elsewhere().getChildFile ("folder")); } },
            { "a link to a pipe elsewhere", [&] { pipe (elsewhere().getChildFile ("pipe")), link (elsewhere().getChildFile ("pipe")); } },
            { "a link to a device", [&] { device (elsewhere().getChildFile ("null")), link (elsewhere().getChildFile ("null")); }, true },
            { "a link to a link to a pipe", [&] {
                 pipe (elsewhere().getChildFile ("pipe"));
                 ASSERT_TRUE (elsewhere().getChildFile ("pipe").createSymbolicLink (elsewhere().getChildFile ("step"), true));
                 link (elsewhere().getChildFile ("step"));
             } },
            { "a link loop", [&] {
                 ASSERT_TRUE (path.createSymbolicLink (elsewhere().getChildFile ("loop"), true));
                 link (elsewhere().getChildFile ("loop"));
             } },
            { "a link to a missing file in a missing folder", [&] { link (elsewhere().getChildFile ("gone/ZentharCalculator.settings")); } },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);

            if (c.needsRoot && ::geteuid() != 0)
                continue;

            clear();
            c.make();
            expectASessionLeavesItAlone (target, elsewhere(), snapshot);
        }
    }
}

TEST_F (SettingsFileSystem, ALinkToARegularOrMissingFileInAFolderIsWrittenThrough)
{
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

            ASSERT_TRUE (linked.createSymbolicLink (path, true));
            EXPECT_TRUE (target.open()->remembers());
            EXPECT_TRUE (openChangeAndSave (target, 1300));

            EXPECT_EQ (path.getNativeLinkedTarget(), linked.getFullPathName()) << "the link stays";
            EXPECT_EQ (target.open()->getIntValue ("editorWidth"), 1300);
            EXPECT_EQ (snapshot (elsewhere()).size(), 1u) << "nothing left beside the file";
        }
    }
}

TEST_F (SettingsFileSystem, TwoInstancesOnOneUnusableFileKeepItsBytes)
{
    for (const auto& target : bothTargets())
    {
        SCOPED_TRACE (target.name);
        clear();
        put (target.path(), unusableSettings);

        auto first = target.open();
        auto second = target.open();
        ASSERT_EQ (first->getFound(), SettingsFile::Found::toKeepThenReplace);
        ASSERT_EQ (second->getFound(), SettingsFile::Found::toKeepThenReplace);

        first->setValue ("editorWidth", 1111);
        EXPECT_TRUE (first->saveIfNeeded());
        second->setValue ("editorWidth", 2222);
        EXPECT_TRUE (second->saveIfNeeded());

        EXPECT_EQ (contentOf (keptCopy (target.path())), unusableSettings) << "the user's bytes are kept";
        EXPECT_EQ (contentOf (keptCopy (target.path(), ".bad.1")), unusableSettings) << "each instance keeps the bytes it read, and nothing else";
        EXPECT_FALSE (keptCopy (target.path(), ".bad.2").exists());
        EXPECT_EQ (target.open()->getIntValue ("editorWidth"), 2222);
    }
}

TEST_F (SettingsFileSystem, ACopysNameInUseIsNeverTaken)
{
    for (const auto& target : bothTargets())
    {
        SCOPED_TRACE (target.name);
        const auto path = target.path();
        const auto folderWithFiles = [] (const juce::File& at) {
            ASSERT_TRUE (at.createDirectory());
            ASSERT_TRUE (at.getChildFile ("users-own.txt").replaceWithText ("mine"));
        };

        const std::pair<const char*, std::function<void()>> cases[] {
            { "a folder at .bad", [&] { folderWithFiles (keptCopy (path)); } },
            { "an older copy at .bad", [&] { put (keptCopy (path), "older"); } },
            { "a pipe at .bad", [&] { ASSERT_EQ (::mkfifo (pathOf (keptCopy (path)).c_str(), 0600), 0); } },
            { "a link at .bad", [&] { ASSERT_TRUE (elsewhere().createSymbolicLink (keptCopy (path), true)); } },
        };

        for (const auto& [what, make] : cases)
        {
            SCOPED_TRACE (what);
            clear();
            put (path, unusableSettings);
            make();
            const auto takenBefore = snapshot (path.getParentDirectory()).at (keptCopy (path).getFileName().toStdString());

            EXPECT_TRUE (openChangeAndSave (target)) << "a good file is still written";

            EXPECT_EQ (target.open()->getIntValue ("editorWidth"), 1234);
            EXPECT_EQ (snapshot (path.getParentDirectory()).at (keptCopy (path).getFileName().toStdString()), takenBefore) << "untouched";
            EXPECT_EQ (contentOf (keptCopy (path, ".bad.1")), unusableSettings) << "kept under the next free name";
        }

        // With two names taken, the third.
        clear();
        put (path, unusableSettings);
        put (keptCopy (path), "older");
        put (keptCopy (path, ".bad.1"), "older still");
        EXPECT_TRUE (openChangeAndSave (target));
        EXPECT_EQ (contentOf (keptCopy (path)), "older");
        EXPECT_EQ (contentOf (keptCopy (path, ".bad.1")), "older still");
        EXPECT_EQ (contentOf (keptCopy (path, ".bad.2")), unusableSettings);
    }
}

//==============================================================================
TEST_F (SettingsFileSystem, FilesBesideTheSettingsAreNeverTouched)
{
    for (const auto& target : bothTargets())
    {
        SCOPED_TRACE (target.name);
        clear();
        const auto path = target.path();
        const auto stem = path.getFileNameWithoutExtension();
        const auto old = juce::Time::getCurrentTime() - juce::RelativeTime::hours (2);

        // Named as a save's temporary files are, or nearly: the user's own.
        juce::Array<juce::File> usersFiles;

        for (const auto& name : { stem + "_temp1.settings", stem + "_temp2024.settings", stem + "_tempcafe.settings", stem + "_temp00c0ffee00c0ffee.settings", stem + "_temp5f3a9c1e_2.settings" })
            usersFiles.add (path.getSiblingFile (name));

        // Beside a file the settings path links to, elsewhere.
        const auto linked = elsewhere().getChildFile ("notes.xml");
        put (linked, goodSettings);
        usersFiles.add (elsewhere().getChildFile ("notes_temp2.xml"));
        usersFiles.add (elsewhere().getChildFile ("notes_temp0123456789abcdef.xml"));

        for (const auto& file : usersFiles)
        {
            put (file, "the user's");
            ASSERT_TRUE (file.setLastModificationTime (old));
        }

        const auto otherFolder = path.getParentDirectory().getSiblingFile ("other-folder");
        put (otherFolder.getChildFile (stem + "_temp3.settings"), "the user's");

        for (const auto* how : { "at the path", "through a link" })
        {
            SCOPED_TRACE (how);

            if (juce::String (how) == "through a link")
            {
                path.deleteFile();
                ASSERT_TRUE (linked.createSymbolicLink (path, true));
            }

            for (int session = 0; session < 3; ++session)
            {
                EXPECT_TRUE (openChangeAndSave (target, 1000 + session));
                target.open(); // a session that changes nothing
            }
        }

        for (const auto& file : usersFiles)
            EXPECT_EQ (contentOf (file), "the user's") << file.getFullPathName();

        EXPECT_EQ (contentOf (otherFolder.getChildFile (stem + "_temp3.settings")), "the user's");
        EXPECT_EQ (snapshot (elsewhere()).size(), 3u) << "nothing made beside the linked file";
        otherFolder.deleteRecursively();
    }
}

//==============================================================================
TEST_F (SettingsFileSystem, AFileWithAPartTheReaderRefusesIsKeptBeforeItIsReplaced)
{
    const std::string deep = "&lt;a&gt;&lt;a&gt;&lt;a&gt;&lt;a&gt;&lt;a&gt;&lt;a&gt;&lt;a&gt;&lt;a&gt;&lt;a/&gt;&lt;/a&gt;&lt;/a&gt;&lt;/a&gt;&lt;/a&gt;&lt;/a&gt;&lt;/a&gt;&lt;/a&gt;&lt;/a&gt;";
    std::string manyAttributes = "&lt;a";
    for (int i = 0; i < 17; ++i)
        manyAttributes += " a" + std::to_string (i) + "=&quot;1&quot;";
    manyAttributes += "/&gt;";

    const std::pair<const char*, std::string> cases[] {
        { "a DOCTYPE in a value", "<VALUE name=\"audioSetup\" val=\"&lt;!DOCTYPE a&gt;&lt;a/&gt;\"/>" },
        { "a processing instruction in a value", "<VALUE name=\"audioSetup\" val=\"&lt;a&gt;&lt;?x y?&gt;&lt;/a&gt;\"/>" },
        { "a value mixing text and elements", "<VALUE name=\"audioSetup\"><a>t<b/></a></VALUE>" },
        { "a value too deep", "<VALUE name=\"audioSetup\" val=\"" + deep + "\"/>" },
        { "a value with 17 attributes", "<VALUE name=\"audioSetup\" val=\"" + manyAttributes + "\"/>" },
        { "a VALUE without a name", "<VALUE val=\"mine\"/>" },
        { "another element", "<NOTES>mine</NOTES>" },
    };

    for (const auto& target : bothTargets())
    {
        for (const auto& [what, part] : cases)
        {
            SCOPED_TRACE (std::string (target.name) + ": " + what);
            clear();
            const auto content = "<PROPERTIES><VALUE name=\"editorWidth\" val=\"1200\"/>" + part + "</PROPERTIES>";
            put (target.path(), content);

            auto settings = target.open();
            EXPECT_EQ (settings->getFound(), SettingsFile::Found::toKeepThenReplace);
            EXPECT_EQ (settings->getIntValue ("editorWidth"), 1200) << "what could be read is used";
            EXPECT_EQ (contentOf (target.path()), content) << "nothing moves on opening";

            settings->setValue ("editorWidth", 1234);
            EXPECT_TRUE (settings->saveIfNeeded());
            EXPECT_EQ (contentOf (keptCopy (target.path())), content) << "kept before it was replaced";
            EXPECT_EQ (target.open()->getIntValue ("editorWidth"), 1234);

            settings->setValue ("editorWidth", 1250);
            EXPECT_TRUE (settings->saveIfNeeded());
            EXPECT_FALSE (keptCopy (target.path(), ".bad.1").exists()) << "kept once";
        }
    }
}

//==============================================================================
TEST_F (SettingsFileSystem, WhatTakesThePathBeforeASaveIsReplacedOnlyWhenItIsARegularFile)
{
    struct Case
    {
        const char* what;
        std::string atOpening;
        std::function<void (const juce::File& path)> meanwhile;
        bool saved;
    };

    const auto pipe = [] (const juce::File& path) {
        path.deleteFile();
        ASSERT_EQ (::mkfifo (pathOf (path).c_str(), 0600), 0);
    };
    const auto folder = [] (const juce::File& path) {
        path.deleteFile();
        ASSERT_TRUE (path.getChildFile ("users-own.txt").getParentDirectory().createDirectory());
        ASSERT_TRUE (path.getChildFile ("users-own.txt").replaceWithText ("mine"));
    };
    const auto linkToPipe = [] (const juce::File& path) {
        path.deleteFile();
        ASSERT_EQ (::mkfifo (pathOf (elsewhere().getChildFile ("pipe")).c_str(), 0600), 0);
        ASSERT_TRUE (elsewhere().getChildFile ("pipe").createSymbolicLink (path, true));
    };
    const auto anotherInstancesFile = [] (const juce::File& path) { put (path, goodSettings); };

    const Case cases[] {
        { "a pipe where there was nothing", {}, pipe, false },
        { "a pipe where the file was", goodSettings, pipe, false },
        { "a folder where the file was", goodSettings, folder, false },
        { "a link to a pipe where the file was", goodSettings, linkToPipe, false },
        { "another instance's file where there was nothing", {}, anotherInstancesFile, true },
    };

    for (const auto& target : bothTargets())
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (target.name) + ": " + c.what);
            const auto path = startWith (target, c.atOpening);

            auto settings = target.open();
            c.meanwhile (path);
            const auto settingsBefore = snapshot (path.getParentDirectory());
            const auto elsewhereBefore = snapshot (elsewhere());

            settings->setValue ("editorWidth", 1234);
            EXPECT_EQ (settings->saveIfNeeded(), c.saved);

            if (c.saved)
            {
                EXPECT_EQ (target.open()->getIntValue ("editorWidth"), 1234) << "the last writer wins";
            }
            else
            {
                EXPECT_EQ (snapshot (path.getParentDirectory()), settingsBefore) << "left as it was, nothing beside it";
                EXPECT_EQ (snapshot (elsewhere()), elsewhereBefore);
            }
        }
    }
}

TEST_F (SettingsFileSystem, ASavedFileKeepsItsPermissions)
{
    struct Case
    {
        const char* what;
        std::string content;
        mode_t before;
        bool saved;
        mode_t after;
    };

    const Case cases[] {
        { "private to its owner", goodSettings, 0600, true, 0600 },
        { "readable by the group", goodSettings, 0640, true, 0640 },
        { "read-only: left alone", goodSettings, 0444, false, 0444 },
        { "read-only and unusable: left alone", unusableSettings, 0400, false, 0400 },
        { "unusable and readable by the group: kept, then replaced", unusableSettings, 0640, true, 0640 },
    };

    for (const auto& target : bothTargets())
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (target.name) + ": " + c.what);
            clear();
            put (target.path(), c.content);
            ASSERT_EQ (::chmod (pathOf (target.path()).c_str(), c.before), 0);

            EXPECT_EQ (openChangeAndSave (target), c.saved);

            struct stat info
            {
            };
            ASSERT_EQ (::lstat (pathOf (target.path()).c_str(), &info), 0);
            EXPECT_EQ (info.st_mode & 07777, c.after);
            EXPECT_EQ (contentOf (target.path()).find ("1234") != std::string::npos, c.saved);

            if (c.content == unusableSettings && c.saved)
            {
                ASSERT_EQ (::lstat (pathOf (keptCopy (target.path())).c_str(), &info), 0);
                EXPECT_EQ (info.st_mode & 07777, 0600) << "the copy is its owner's alone";
            }
        }
    }
}

TEST_F (SettingsFileSystem, ATemporaryNameTooLongForTheFolderLeavesTheFileAtItsPath)
{
    for (const auto& target : bothTargets())
    {
        SCOPED_TRACE (target.name);
        clear();

        // The file itself and its ".bad" name fit in a file name; its
        // temporary file's name does not.
        const auto linked = elsewhere().getChildFile (std::string (235, 'n') + ".settings");
        const auto out = ::open (pathOf (linked).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_EQ (::write (out, unusableSettings.data(), unusableSettings.size()), static_cast<ssize_t> (unusableSettings.size()));
        ASSERT_EQ (::close (out), 0);
        ASSERT_TRUE (linked.createSymbolicLink (target.path(), true));

        EXPECT_FALSE (openChangeAndSave (target));
        EXPECT_EQ (contentOf (target.path()), unusableSettings) << "the link still leads to the user's file";
        EXPECT_FALSE (keptCopy (linked).exists()) << "no copy made for a save that could not be written";
    }
}

//==============================================================================
namespace
{
/** Runs the check in a child process as the user "nobody", for whom a file
    of mode 000 really is unreadable; its exit code is the number of the
    first check that failed (0 when all held). */
int runAsNobody (const std::function<int()>& check)
{
    const auto* nobody = ::getpwnam ("nobody");

    if (nobody == nullptr)
        return -1;

    const auto child = ::fork();

    if (child == 0)
    {
        if (::setgid (nobody->pw_gid) != 0 || ::setuid (nobody->pw_uid) != 0)
            ::_exit (100);

        ::_exit (check());
    }

    int status = 0;
    ::waitpid (child, &status, 0);
    return WIFEXITED (status) ? WEXITSTATUS (status) : 200;
}
} // namespace

TEST_F (SettingsFileSystem, AFileItsUserCannotReadIsLeftAlone)
{
    // A file of mode 000 in a folder of its user's own, reachable through the
    // temporary HOME. Root reads any file: as root, the user is "nobody".
    const auto asRoot = ::geteuid() == 0;
    const auto* nobody = ::getpwnam ("nobody");
    const auto giveToNobody = [asRoot, nobody] (const juce::File& file) {
        ASSERT_TRUE (! asRoot || ::chown (pathOf (file).c_str(), nobody->pw_uid, nobody->pw_gid) == 0);
    };

    if (asRoot)
    {
        ASSERT_NE (nobody, nullptr);
    }

    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("zenthar-unreadable", {}, false);
    ASSERT_TRUE (folder.createDirectory());
    giveToNobody (folder);

    auto options = bothTargets()[0].options;
    options.folderName = folder.getFullPathName();
    const auto path = options.getDefaultFile();
    put (path, goodSettings);
    giveToNobody (path);
    ASSERT_EQ (::chmod (pathOf (path).c_str(), 0), 0);

    const auto before = snapshot (path.getParentDirectory());
    const auto check = [&] {
        SettingsFile settings (options);

        if (settings.remembers() || settings.getAllProperties().size() != 0)
            return 1;

        settings.setValue ("editorWidth", 1234);
        return settings.saveIfNeeded() ? 2 : 0;
    };

    EXPECT_EQ (asRoot ? runAsNobody (check) : check(), 0) << "1: values read or the file not left alone, 2: saved over it";
    EXPECT_EQ (snapshot (path.getParentDirectory()), before) << "the file as it was, nothing beside it";
    ::chmod (pathOf (path).c_str(), 0600);
    folder.deleteRecursively();
}

//==============================================================================
TEST (SettingsFileValues, ValuesHoldingXmlAreReadByTheOutsideReader)
{
    struct Case
    {
        const char* what;
        std::string value;
        std::optional<juce::String> expected;
    };

    const Case cases[] {
        { "an audio setup", "&lt;DEVICESETUP deviceType=&quot;JACK&quot; audioDeviceRate=&quot;48000&quot;/&gt;", "<DEVICESETUP deviceType=\"JACK\" audioDeviceRate=\"48000\"/>" },
        { "leading white space", " &lt;a x=&quot;1&quot;&gt;&lt;b/&gt;&lt;/a&gt;", "<a x=\"1\"><b/></a>" },
        { "a DOCTYPE", "&lt;!DOCTYPE a [&lt;!ENTITY e &quot;x&quot;&gt;]&gt;&lt;a&gt;&amp;e;&lt;/a&gt;", std::nullopt },
        { "a processing instruction", "&lt;a&gt;&lt;?x y?&gt;&lt;/a&gt;", std::nullopt },
        { "malformed", "&lt;a&gt;&lt;b&gt;&lt;/a&gt;", std::nullopt },
        { "too deep", "&lt;a&gt;&lt;a&gt;&lt;a&gt;&lt;a&gt;&lt;a&gt;&lt;a&gt;&lt;a&gt;&lt;a&gt;&lt;a/&gt;&lt;/a&gt;&lt;/a&gt;&lt;/a&gt;&lt;/a&gt;&lt;/a&gt;&lt;/a&gt;&lt;/a&gt;&lt;/a&gt;", std::nullopt },
        { "text, then an element holding one", "&lt;a&gt;t&lt;b&gt;&lt;c/&gt;&lt;/b&gt;&lt;/a&gt;", std::nullopt },
        { "text, then an element with long attributes",
          "&lt;a&gt;t&lt;b one=&quot;" + std::string (40, 'x') + "&quot; two=&quot;" + std::string (40, 'y') + "&quot;/&gt;&lt;/a&gt;",
          std::nullopt },
        { "text with a bracket", "a &lt;b&gt;", "a <b>" },
        { "a number", "1200", "1200" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = "<PROPERTIES><VALUE name=\"other\" val=\"kept\"/><VALUE name=\"audioSetup\" val=\"" + c.value + "\"/></PROPERTIES>";
        const auto values = SettingsFile::readValues (file.data(), file.size(), SettingsFile::maxFileBytes, false);

        ASSERT_TRUE (values.has_value()) << "the file itself is usable";
        EXPECT_EQ (values->values.getValue ("other", "missing"), "kept");
        EXPECT_EQ (values->whole, c.expected.has_value()) << "a refused value makes the file one to keep";

        if (c.expected.has_value())
            EXPECT_EQ (values->values.getValue ("audioSetup", "missing"), *c.expected);
        else
            EXPECT_FALSE (values->values.containsKey ("audioSetup")) << "dropped";
    }

    // The framework's single-line writer cannot write XML that mixes text and
    // elements (it writes a null line ending): such a value held as an
    // element is refused too.
    const std::string mixed = "<PROPERTIES><VALUE name=\"audioSetup\"><a>t<b><c/></b></a></VALUE></PROPERTIES>";
    const auto mixedValues = SettingsFile::readValues (mixed.data(), mixed.size(), SettingsFile::maxFileBytes, false);
    ASSERT_TRUE (mixedValues.has_value());
    EXPECT_FALSE (mixedValues->values.containsKey ("audioSetup"));
    EXPECT_FALSE (mixedValues->whole);

    // A name's last value counts, as the framework reads the file: a refused
    // one does not let an earlier good one through.
    const std::string twice = "<PROPERTIES><VALUE name=\"audioSetup\" val=\"&lt;a/&gt;\"/>"
                              "<VALUE name=\"audioSetup\" val=\"&lt;a&gt;&lt;?x?&gt;&lt;/a&gt;\"/></PROPERTIES>";
    const auto values = SettingsFile::readValues (twice.data(), twice.size(), SettingsFile::maxFileBytes, false);
    ASSERT_TRUE (values.has_value());
    EXPECT_FALSE (values->values.containsKey ("audioSetup"));
}

TEST_F (SettingsFileSystem, TheStandaloneAppsAudioSetupRoundTrips)
{
    const auto target = bothTargets()[1];
    juce::XmlElement setup ("DEVICESETUP");
    setup.setAttribute ("deviceType", "ALSA");
    setup.setAttribute ("audioOutputDeviceName", "Built-in \"Audio\" & <more>");

    {
        auto settings = target.open();
        settings->setValue ("audioSetup", &setup);
        ASSERT_TRUE (settings->saveIfNeeded());
    }

    const auto reread = target.open()->getXmlValue ("audioSetup");
    ASSERT_NE (reread, nullptr);
    EXPECT_TRUE (reread->isEquivalentTo (&setup, false));
}

TEST (SettingsFileValues, EachValueIsTakenAsTheFrameworksReaderTakesIt)
{
    struct Case
    {
        const char* what;
        std::string element;
        std::optional<std::string> expected;
    };

    const Case cases[] {
        { "an element before the val", "<VALUE name=\"v\" val=\"1200\"><a x=\"1\"/></VALUE>", "<a x=\"1\"/>" },
        { "the val", "<VALUE name=\"v\" val=\"1200\"/>", "1200" },
        { "neither: empty", "<VALUE name=\"v\"/>", "" },
        { "text before the val", "<VALUE name=\"v\" val=\"1\">2</VALUE>", "2" },
        { "white space is nothing", "<VALUE name=\"v\" val=\"1\">\n  </VALUE>", "1" },
        { "no name: passed over", "<VALUE val=\"1200\"/>", std::nullopt },
        { "an empty name: passed over", "<VALUE name=\"\" val=\"1200\"/>", std::nullopt },
        { "another element: passed over", "<OTHER name=\"v\" val=\"1200\"/>", std::nullopt },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = "<PROPERTIES>" + c.element + "</PROPERTIES>";
        const auto values = SettingsFile::readValues (file.data(), file.size(), SettingsFile::maxFileBytes, false);
        ASSERT_TRUE (values.has_value());
        EXPECT_EQ (values->whole, c.expected.has_value()) << "what is passed over would be lost at a save";

        if (c.expected.has_value())
            EXPECT_EQ (values->values.getValue ("v", "missing").toStdString(), *c.expected);
        else
            EXPECT_EQ (values->values.size(), 0);
    }
}

//==============================================================================
TEST_F (SettingsFileSystem, TheOptionsGivenAreHonoured)
{
    using Options = juce::PropertiesFile::Options;
    constexpr int unset = -2;
    const auto lockName = "zenthar-settings-options-" + juce::String (::getpid());
    juce::InterProcessLock lock (lockName);

    struct Case
    {
        const char* name;
        std::function<void (Options&)> set;
        bool reads, remembers, writtenAtOnce, writtenOnTimer, saved;
    };

    // Each starts from the plug-in's options, saving on request only.
    const Case cases[] {
        { "as the plug-in sets them", [] (Options&) {}, true, true, false, false, true },
        { "saved at once", [] (Options& o) { o.millisecondsBeforeSaving = 0; }, true, true, true, false, true },
        { "saved a while after a change", [] (Options& o) { o.millisecondsBeforeSaving = 50; }, true, true, false, true, true },
        { "never saved", [] (Options& o) { o.doNotSave = true; o.millisecondsBeforeSaving = 0; }, true, true, false, false, false },
        { "binary", [] (Options& o) { o.storageFormat = juce::PropertiesFile::storeAsBinary; }, false, false, false, false, false },
        { "compressed binary", [] (Options& o) { o.storageFormat = juce::PropertiesFile::storeAsCompressedBinary; }, false, false, false, false, false },
        { "keys in any case", [] (Options& o) { o.ignoreCaseOfKeyNames = true; }, true, true, false, false, true },
        { "a process lock", [&lock] (Options& o) { o.processLock = &lock; }, true, true, false, false, true },
    };

    for (const auto& target : bothTargets())
    {
        SCOPED_TRACE (target.name);
        const auto path = target.path();
        const auto written = [&path] { return contentOf (path).find ("1234") != std::string::npos; };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            clear();
            put (path, goodSettings);

            auto options = target.options;
            c.set (options);
            SettingsFile settings (options, target.maxBytes);

            const auto key = options.ignoreCaseOfKeyNames ? "EDITORWIDTH" : "editorWidth";
            EXPECT_EQ (settings.getIntValue (key, unset), c.reads ? 1200 : unset);
            EXPECT_EQ (settings.remembers(), c.remembers);

            settings.setValue ("editorWidth", 1234);
            EXPECT_EQ (written(), c.writtenAtOnce);
            EXPECT_EQ (pumpMessagesUntil (written, 500), c.writtenAtOnce || c.writtenOnTimer);

            EXPECT_EQ (settings.saveIfNeeded(), c.saved);
            EXPECT_EQ (written(), c.saved);

            if (! c.saved)
            {
                EXPECT_EQ (contentOf (path), goodSettings) << "the file is left as it was";
            }
        }

#if JUCE_LINUX
        juce::File ("/var/tmp").getChildFile (lockName).deleteFile();
#endif
    }
}

//==============================================================================
namespace
{
/** The plug-in's own state as the framework's Standalone wrapper writes it
    into the app's settings (MemoryBlock::toBase64Encoding). */
juce::String encodedStateOfOurs()
{
    ZentharCalculatorAudioProcessor processor;
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state.toBase64Encoding();
}

juce::String encoded (const std::string& bytes)
{
    return juce::MemoryBlock (bytes.data(), bytes.size()).toBase64Encoding();
}
} // namespace

TEST_F (SettingsFileSystem, TheStandaloneAppsValuesAreCheckedBeforeTheWrapperDecodesThem)
{
    struct Case
    {
        const char* what;
        const char* name;
        juce::String value;
        bool usable;
    };

    const auto audioSetup = [] (const juce::String& attributes) {
        return "&lt;DEVICESETUP deviceType=&quot;ALSA&quot; " + attributes + "/&gt;";
    };

    const Case cases[] {
        { "the plug-in's state", "filterState", encodedStateOfOurs(), true },
        { "a negative size", "filterState", "-5.A", false },
        { "a size of 2 GB", "filterState", "2000000000.A", false },
        { "a size the characters do not match", "filterState", "100.ABCD", false },
        { "a size with a leading zero", "filterState", "0" + encodedStateOfOurs(), false },
        { "a character outside the alphabet", "filterState", encodedStateOfOurs().replaceSection (6, 1, "/"), false },
        { "no dot", "filterState", "12", false },
        { "bytes that are not a state", "filterState", encoded ("not a state, but the right length for one"), false },
        { "a state with bytes past its text", "filterState", [] {
             juce::MemoryBlock state;
             state.fromBase64Encoding (encodedStateOfOurs());
             state.append ("more", 4);
             return state.toBase64Encoding();
         }(),
          false },
        { "a window's place", "windowX", "-120", true },
        { "a place the framework's conversion overflows on", "windowX", "-2147483648", false },
        { "a place past any display", "windowY", "99999999", false },
        { "a place with text after it", "windowY", "12px", false },
        { "the mute switch", "shouldMuteInput", "1", true },
        { "a mute switch the conversion overflows on", "shouldMuteInput", "-2147483648", false },
        { "an audio setup", "audioSetup", audioSetup ("audioDeviceRate=&quot;48000.0&quot; audioDeviceBufferSize=&quot;512&quot; audioDeviceInChans=&quot;11&quot;"), true },
        { "no audio setup, when no device could be opened", "audioSetup", "", true },
        { "a channel mask of other digits", "audioSetup", audioSetup ("audioDeviceInChans=&quot;12&quot;"), false },
        { "a channel mask past any device", "audioSetup", audioSetup ("audioDeviceOutChans=&quot;" + juce::String::repeatedString ("1", 1025) + "&quot;"), false },
        { "a sample rate that is not a number", "audioSetup", audioSetup ("audioDeviceRate=&quot;inf&quot;"), false },
        { "a buffer size the conversion overflows on", "audioSetup", audioSetup ("audioDeviceBufferSize=&quot;99999999999&quot;"), false },
        { "another element", "audioSetup", "&lt;OTHER/&gt;", false },
        { "a byte-order mark before the element", "audioSetup", juce::String (juce::CharPointer_UTF8 ("\xef\xbb\xbf")) + audioSetup ({}), false },
        { "a name the framework's parser refuses", "audioSetup", audioSetup (juce::CharPointer_UTF8 ("na\xd1\x96me=&quot;1&quot;")), false },
        { "a last state file", "lastStateFile", "/home/someone/tempo.state", true },
        { "a relative last state file", "lastStateFile", "tempo.state", false },
        { "a name the wrapper does not read", "fromANewerVersion", "-5.A", true },
    };

    const auto target = bothTargets()[1];

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto content = "<PROPERTIES><VALUE name=\"" + std::string (c.name) + "\" val=\"" + c.value.toStdString() + "\"/></PROPERTIES>";
        const auto path = startWith (target, content);

        auto settings = target.open();
        EXPECT_EQ (settings->containsKey (c.name), c.usable);
        EXPECT_EQ (settings->getFound(), c.usable ? SettingsFile::Found::usable : SettingsFile::Found::toKeepThenReplace);

        // What the wrapper decodes of it never allocates beyond its size.
        juce::MemoryBlock state;
        state.fromBase64Encoding (settings->getValue ("filterState"));
        EXPECT_LE (state.getSize(), static_cast<std::size_t> (c.value.length()));

        settings->setValue ("fromThisSession", 10);
        EXPECT_TRUE (settings->saveIfNeeded());
        EXPECT_EQ (contentOf (keptCopy (path)), c.usable ? std::string() : content) << "a file with a bad value is kept before it is replaced";
        EXPECT_EQ (target.open()->getValue (c.name) == c.value.replace ("&lt;", "<").replace ("&quot;", "\"").replace ("&gt;", ">"), c.usable);
    }
}

TEST_F (SettingsFileSystem, ASaveWritesOnlyWhatTheNextSessionReads)
{
    for (const auto& target : bothTargets())
    {
        struct Case
        {
            const char* what;
            const char* name;
            juce::String value;
        };

        const Case cases[] {
            { "a value that takes the file past the reader's limit", "big", juce::String::repeatedString ("x", static_cast<int> (target.maxBytes) - 100) },
            { "a value the writer writes as a character reference the reader refuses", "control", juce::String::charToString (1) },
            { "a state the Standalone's wrapper would decode unchecked", "filterState", "-5.A" },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (target.name) + ": " + c.what);
            const auto path = startWith (target, goodSettings);
            auto settings = target.open();
            settings->setValue (c.name, c.value);
            // The plug-in's file takes any value its reader reads back.
            const auto refused = juce::String (c.name) != "filterState" || target.check != nullptr;

            EXPECT_EQ (settings->saveIfNeeded(), ! refused);
            if (refused)
            {
                EXPECT_EQ (contentOf (path), goodSettings) << "the file keeps its last good form";
            }

            settings->removeValue (c.name);
            settings->setValue ("editorWidth", 1300);
            EXPECT_TRUE (settings->saveIfNeeded()) << "once the values fit again, they are saved";
            EXPECT_EQ (target.open()->getIntValue ("editorWidth"), 1300);
        }
    }
}

TEST (SettingsFileValues, ANamesLastValueIsTheOneRead)
{
    const std::string file = "<PROPERTIES><VALUE name=\"a\" val=\"1\"/><VALUE name=\"b\" val=\"2\"/><VALUE name=\"A\" val=\"3\"/>"
                             "<VALUE name=\"a\" val=\"4\"/></PROPERTIES>";

    for (const auto ignoreCase : { false, true })
    {
        SCOPED_TRACE (ignoreCase ? "keys in any case" : "keys as written");
        const auto values = SettingsFile::readValues (file.data(), file.size(), SettingsFile::maxFileBytes, ignoreCase);
        ASSERT_TRUE (values.has_value());
        EXPECT_EQ (values->values.size(), ignoreCase ? 2 : 3);
        EXPECT_EQ (values->values["a"], "4");
        EXPECT_EQ (values->values["b"], "2");
        EXPECT_EQ (values->values["A"], ignoreCase ? "4" : "3");
        EXPECT_TRUE (values->whole);
    }
}

//==============================================================================
TEST_F (SettingsFileSystem, ARelativeLinkLeadsFromTheLinksOwnFolder)
{
    for (const auto& target : bothTargets())
    {
        for (const auto* relative : { "real.settings", "linked/real.settings" })
        {
            SCOPED_TRACE (std::string (target.name) + ": " + relative);
            clear();
            const auto path = target.path();
            const auto real = path.getParentDirectory().getChildFile (relative);
            put (real, goodSettings);
            ASSERT_EQ (::symlink (relative, pathOf (path).c_str()), 0);

            // The same relative name from the working folder leads elsewhere.
            const auto decoy = elsewhere().getChildFile (relative);
            put (decoy, anotherFile);
            const auto here = juce::File::getCurrentWorkingDirectory();
            ASSERT_TRUE (elsewhere().setAsCurrentWorkingDirectory());
            const auto elsewhereBefore = snapshot (elsewhere());

            EXPECT_EQ (target.open()->getIntValue ("editorWidth"), 1200) << "read from beside the link";
            EXPECT_TRUE (openChangeAndSave (target, 1300));
            EXPECT_NE (contentOf (real).find ("1300"), std::string::npos) << "written beside the link";
            EXPECT_EQ (path.getNativeLinkedTarget(), relative) << "the link stays";
            EXPECT_EQ (snapshot (elsewhere()), elsewhereBefore);
            EXPECT_EQ (contentOf (decoy), anotherFile);
            here.setAsCurrentWorkingDirectory();
        }
    }
}

TEST_F (SettingsFileSystem, ACopyThatCouldNotBeMadeIsMadeBeforeTheNextSaveReplacesTheFile)
{
    for (const auto& target : bothTargets())
    {
        SCOPED_TRACE (target.name);
        const auto path = startWith (target, unusableSettings);
        auto settings = target.open();

        // Every name a copy may take is taken, by links that lead nowhere.
        std::vector<juce::File> taken { keptCopy (path) };

        for (int number = 1; number < maxCopyNames; ++number)
            taken.push_back (keptCopy (path, (".bad." + std::to_string (number)).c_str()));

        for (const auto& name : taken)
            ASSERT_EQ (::symlink ("nowhere", pathOf (name).c_str()), 0);

        settings->setValue ("editorWidth", 1234);
        EXPECT_FALSE (settings->saveIfNeeded()) << "no copy, no save";
        EXPECT_EQ (contentOf (path), unusableSettings);

        for (const auto& name : taken)
            ASSERT_TRUE (name.deleteFile());

        EXPECT_TRUE (settings->saveIfNeeded());
        EXPECT_EQ (contentOf (keptCopy (path)), unusableSettings) << "the copy is made before the file is replaced";
        EXPECT_EQ (target.open()->getIntValue ("editorWidth"), 1234);
    }
}
