// The settings files against a file system that fails them: short and
// failing writes, every step of a save failing in turn, another process
// acting at a chosen moment, and the process lock. System calls are made to
// fail by a hook of this binary's own (SystemCallFaults.cpp), on Linux and
// macOS.

#include "SettingsFileTargets.h"
#include "SystemCallFaults.h"

#include <fcntl.h>
#include <functional>
#include <sys/wait.h>

using namespace SettingsFileTesting;

namespace
{
/** Where the framework keeps the lock file of a process lock's name. */
juce::File lockFileOf (const juce::String& name)
{
#if defined(__APPLE__)
    return juce::File ("~/Library/Caches/com.juce.locks").getChildFile (name);
#else
    return juce::File ("/var/tmp").getChildFile (name);
#endif
}

using SystemCallFaults::Call;
using SystemCallFaults::Subject;
using Write = SystemCallFaults::Write;
} // namespace

//==============================================================================
TEST_F (SettingsFileSystem, AWriteThatIsNotWholeNeverReplacesTheFile)
{
    struct Case
    {
        Write fault;
        bool saved;
    };

    const std::pair<const char*, Case> cases[] {
        { "short writes that add up", { Write::shortWrites, true } },
        { "an interrupted first write", { Write::interruptedFirst, true } },
        { "a short write, then a full disk", { Write::shortThenDiskFull, false } },
        { "writes that take nothing", { Write::nothingTaken, false } },
        { "writes that lose bytes without saying so", { Write::claimsAll, false } },
    };

    for (const auto& [target, before] : { std::pair (bothTargets()[0], goodSettings), std::pair (bothTargets()[1], goodSettings), std::pair (bothTargets()[0], unusableSettings), std::pair (bothTargets()[1], unusableSettings) })
    {
        for (const auto& [what, c] : cases)
        {
            SCOPED_TRACE (std::string (target.name) + (before == goodSettings ? ", a good file: " : ", an unusable file: ") + what);
            clear();
            put (target.path(), before);
            const auto folderBefore = snapshot (target.path().getParentDirectory());

            bool saved = false;
            {
                const SystemCallFaults::Scoped fault (c.fault);
                saved = openChangeAndSave (target);
                EXPECT_GT (SystemCallFaults::faultedCalls(), 0) << "the save went through the faulty writes";
            }

            EXPECT_EQ (saved, c.saved);

            if (c.saved)
            {
                EXPECT_EQ (target.open()->getIntValue ("editorWidth"), 1234) << "written whole";
                EXPECT_EQ (snapshot (target.path().getParentDirectory()).size(), before == goodSettings ? 1u : 2u) << "no temporary file left";

                if (before == unusableSettings)
                {
                    EXPECT_EQ (contentOf (keptCopy (target.path())), unusableSettings) << "kept";
                }
            }
            else
            {
                EXPECT_EQ (contentOf (target.path()), before) << "the old file is kept";
                EXPECT_EQ (snapshot (target.path().getParentDirectory()), folderBefore) << "no temporary file or copy left";
            }
        }
    }
}

//==============================================================================
namespace
{
using SystemCallFaults::Fault;

const std::string anotherInstancesSettings = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PROPERTIES>\r\n"
                                             "  <VALUE name=\"editorWidth\" val=\"999\"/>\r\n</PROPERTIES>\r\n";
const std::string anotherUnusableFile = "<PROPERTIES><VALUE";
const std::string anothersOwnFile = "not a settings file of ours, but someone's";

// What a case expects under a name, besides bytes: nothing at all, or the
// file this session saves.
const std::string nothing = "(nothing)";
const std::string thisSession = "(this session's file)";

std::string whatIsAt (const juce::File& file)
{
    if (! file.existsAsFile())
        return file.exists() || file.isSymbolicLink() ? "(not a file)" : nothing;

    const auto content = contentOf (file);
    return content.find ("\"1234\"") != std::string::npos ? thisSession : content;
}

/** Another process puts these bytes at a name, by a rename as a save does:
    the name holds the old file or the new one, never part of either. */
void renameOnto (const juce::File& name, const std::string& bytes)
{
    const auto written = name.getSiblingFile ("another-process.tmp");
    ASSERT_TRUE (written.replaceWithData (bytes.data(), bytes.size()));
    ASSERT_EQ (::rename (pathOf (written).c_str(), pathOf (name).c_str()), 0);
}

/** The faults to inject for a settings file at a path. */
using FaultsAt = std::function<std::vector<Fault> (const juce::File& path)>;

/** A save, and what might happen to it, from the moment the file is opened
    to the moment the save returns. */
struct SaveCase
{
    const char* what;
    /** What is at the path when the file is opened. */
    std::string atOpening;
    /** Faults on the calls that open and read the file, then on those that
        save it. */
    FaultsAt whileReading = {}, whileSaving = {};
    /** What another process does between the two. */
    std::function<void (const juce::File& path)> meanwhile = {};
    bool saved;
    /** What is at the path, at its first kept copy's name and at its
        second, after the save. */
    std::string atPath, atBad = nothing, atBad1 = nothing;
    /** A temporary file this save could not remove is left. */
    bool temporaryLeft = false;
};

std::vector<Fault> none (const juce::File&) { return {}; }

/** These faults, wherever the file is. */
FaultsAt faults (std::vector<Fault> list)
{
    return [list] (const juce::File&) { return list; };
}
} // namespace

TEST_F (SettingsFileSystem, TheUsersBytesAreAtThePathOrKeptWhateverHappensToASave)
{
    const auto onto = [] (const std::string& bytes) { return [bytes] (const juce::File& path) { renameOnto (path, bytes); }; };
    const auto failOpeningToRead = [] (int error) { return faults ({ { Call::open, Subject::settingsFile, error } }); };

    const SaveCase cases[] {
        // Opening: a file that cannot be read is left alone, whatever the reason.
        { "no descriptor left to open the file to read it", goodSettings, failOpeningToRead (EMFILE), none, {}, false, goodSettings },
        { "an I/O error opening an unusable file to read it", unusableSettings, failOpeningToRead (EIO), none, {}, false, unusableSettings },
        { "permission refused opening a good file", goodSettings, failOpeningToRead (EPERM), none, {}, false, goodSettings },
        { "access refused opening an unusable file", unusableSettings, failOpeningToRead (EACCES), none, {}, false, unusableSettings },

        // The new file: nothing at the path moves, nothing is copied, until it is whole.
        { "no room for a new file, with an unusable file at the path", unusableSettings, none, faults ({ { Call::open, Subject::temporaryFile, ENOSPC } }), {}, false, unusableSettings },
        { "fsync fails", goodSettings, none, faults ({ { Call::fsync, Subject::temporaryFile, EIO } }), {}, false, goodSettings },
        { "fsync fails, with an unusable file at the path", unusableSettings, none, faults ({ { Call::fsync, Subject::temporaryFile, EIO } }), {}, false, unusableSettings },
        { "close fails", unusableSettings, none, faults ({ { Call::close, Subject::temporaryFile, EIO } }), {}, false, unusableSettings },
        { "a temporary file that cannot be removed after a failed save", goodSettings, none, faults ({ { Call::fsync, Subject::temporaryFile, EIO }, { Call::unlink, Subject::temporaryFile, EIO } }), {}, false, goodSettings, nothing, nothing, true },

        // The copy: the file is replaced only once its bytes are kept whole.
        { "no room for the copy", unusableSettings, none, faults ({ { Call::open, Subject::keptCopy, ENOSPC } }), {}, false, unusableSettings },
        { "the copy's fsync fails", unusableSettings, none, faults ({ { Call::fsync, Subject::keptCopy, EIO } }), {}, false, unusableSettings },
        { "a file renamed onto the copy's name just before it is made", unusableSettings, none, [] (const juce::File& path) {
             const auto bad = keptCopy (path);
             return std::vector<Fault> { { Call::open, Subject::keptCopy, 0, [bad] { renameOnto (bad, anothersOwnFile); } } };
         },
          {},
          true,
          thisSession,
          anothersOwnFile,
          unusableSettings },

        // The final rename.
        { "the final rename fails", goodSettings, none, faults ({ { Call::rename, Subject::settingsFile, EIO } }), {}, false, goodSettings },
        { "the final rename fails after the copy is made", unusableSettings, none, faults ({ { Call::rename, Subject::settingsFile, EIO } }), {}, false, unusableSettings, unusableSettings },

        // Another process between opening and saving: the last writer wins,
        // and the bytes read are what is kept.
        { "another instance's good file replaced the unusable one read", unusableSettings, none, none, onto (anotherInstancesSettings), true, thisSession, unusableSettings },
        { "an unusable file replaced the good one read", goodSettings, none, none, onto (anotherUnusableFile), true, thisSession },
        { "an unusable file appeared where there was none", {}, none, none, onto (anotherUnusableFile), true, thisSession },
    };

    for (const auto& target : bothTargets())
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (target.name) + ": " + c.what);
            const auto path = startWith (target, c.atOpening);

            std::unique_ptr<SettingsFile> settings;
            {
                const SystemCallFaults::Scoped faults (c.whileReading (path));
                settings = target.open();
            }

            if (c.meanwhile)
                c.meanwhile (path);

            settings->setValue ("editorWidth", 1234);
            {
                const SystemCallFaults::Scoped faults (c.whileSaving (path));
                EXPECT_EQ (settings->saveIfNeeded(), c.saved);
            }

            EXPECT_EQ (whatIsAt (path), c.atPath);
            EXPECT_EQ (whatIsAt (keptCopy (path)), c.atBad);
            EXPECT_EQ (whatIsAt (keptCopy (path, ".bad.1")), c.atBad1);

            std::vector<std::string> temporaryFiles;
            for (const auto& [name, entry] : snapshot (path.getParentDirectory()))
                if (name.find ("_temp") != std::string::npos)
                    temporaryFiles.push_back (name);

            EXPECT_EQ (temporaryFiles.size(), c.temporaryLeft ? 1u : 0u);
        }
    }
}

TEST_F (SettingsFileSystem, SavesThatFailAgainAndAgainKeepOneCopy)
{
    for (const auto& target : bothTargets())
    {
        SCOPED_TRACE (target.name);
        clear();
        const auto path = target.path();
        put (path, unusableSettings);
        auto settings = target.open();

        for (int attempt = 0; attempt < 3; ++attempt)
        {
            const SystemCallFaults::Scoped faults ({ { Call::rename, Subject::settingsFile, EIO } });
            settings->setValue ("editorWidth", 1234 + attempt);
            EXPECT_FALSE (settings->saveIfNeeded());
        }

        EXPECT_EQ (contentOf (path), unusableSettings);
        EXPECT_EQ (contentOf (keptCopy (path)), unusableSettings);
        EXPECT_FALSE (keptCopy (path, ".bad.1").exists()) << "one copy, however many saves fail";

        struct stat atPath
        {
        }, atCopy {};
        ASSERT_EQ (::stat (pathOf (path).c_str(), &atPath), 0);
        ASSERT_EQ (::stat (pathOf (keptCopy (path)).c_str(), &atCopy), 0);
        EXPECT_NE (atPath.st_ino, atCopy.st_ino) << "a copy, not a second name of the file";

        EXPECT_TRUE (settings->saveIfNeeded()) << "the next save that can, does";
        EXPECT_FALSE (keptCopy (path, ".bad.1").exists());
    }
}

TEST_F (SettingsFileSystem, TheFolderIsFlushedOnceTheNewFileIsInPlace)
{
    for (const auto& target : bothTargets())
    {
        SCOPED_TRACE (target.name);
        clear();
        put (target.path(), goodSettings);
        auto settings = target.open();
        settings->setValue ("editorWidth", 1234);

        std::vector<std::string> steps;
        {
            const SystemCallFaults::Scoped faults ({ { Call::rename, Subject::settingsFile, 0, {}, [&steps] { steps.push_back ("renamed"); } },
                                                     { Call::fsync, Subject::folder, 0, {}, [&steps] { steps.push_back ("folder flushed"); } } });
            EXPECT_TRUE (settings->saveIfNeeded());
        }

        EXPECT_EQ (steps, (std::vector<std::string> { "renamed", "folder flushed" }));
    }
}

TEST_F (SettingsFileSystem, AProcessLockNotToBeHadAtReadingMeansNothingIsWrittenThisSession)
{
    for (const auto& target : bothTargets())
    {
        SCOPED_TRACE (target.name);
        clear();
        const auto lockName = "zenthar-settings-unlockable-" + juce::String (::getpid());
        juce::InterProcessLock lock (lockName);
        auto options = target.options;
        options.processLock = &lock;

        const std::string withOtherValue = "<PROPERTIES><VALUE name=\"editorWidth\" val=\"1200\"/><VALUE name=\"other\" val=\"kept\"/></PROPERTIES>";
        put (target.path(), withOtherValue);

        // The framework's lock takes a lock file opened as descriptor 0 for
        // one it could not open: with 0 free, the lock is refused. (The lock
        // file is made first: the framework's making of it would take 0.)
        const auto lockFile = lockFileOf (lockName);
        ASSERT_TRUE (lockFile.create());
        const auto standardInput = ::dup (0);
        ::close (0);
        SettingsFile settings (options, target.maxBytes);
        if (standardInput >= 0)
        {
            ASSERT_EQ (::dup2 (standardInput, 0), 0);
            ::close (standardInput);
        }
        else
        {
            ::close (0);
        }

        EXPECT_FALSE (settings.remembers());

        // Now the lock is to be had, but what was read is not the file.
        settings.setValue ("editorWidth", 1234);
        EXPECT_FALSE (settings.saveIfNeeded());
        EXPECT_EQ (contentOf (target.path()), withOtherValue) << "the file's other values are kept";
        lockFile.deleteFile();
    }
}

namespace
{
/** In a child process, with system calls alone: takes the framework's
    process lock of that name (its file, lockFileOf) and says so on
    the pipe, waits a while, then does what it is given while still holding
    the lock; exits with what that returns, which lets go of the lock. */
pid_t holdLockInChild (const std::string& lockPath, int saysHeld, const std::function<int()>& whileHeld)
{
    const auto child = ::fork();

    if (child != 0)
        return child;

    const auto fd = ::open (lockPath.c_str(), O_RDWR | O_CREAT, 0600);
    struct flock whole
    {
    };
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;

    if (fd < 0 || ::fcntl (fd, F_SETLKW, &whole) != 0 || ::write (saysHeld, "x", 1) != 1)
        ::_exit (100);

    ::usleep (300 * 1000);
    ::_exit (whileHeld());
}

int exitCodeOf (pid_t child)
{
    int status = 0;
    ::waitpid (child, &status, 0);
    return WIFEXITED (status) ? WEXITSTATUS (status) : 200;
}
} // namespace

TEST_F (SettingsFileSystem, AProcessLockGivenIsHeldWhileReadingAndSaving)
{
    const auto target = bothTargets()[0];
    const auto path = pathOf (target.path());
    const auto lockName = "zenthar-settings-lock-" + std::to_string (::getpid());
    const auto lockPath = pathOf (lockFileOf (lockName));
    ASSERT_TRUE (lockFileOf (lockName).getParentDirectory().createDirectory());
    juce::InterProcessLock lock (lockName);
    auto options = target.options;
    options.processLock = &lock;

    int pipeEnds[2] {};
    ASSERT_EQ (::pipe (pipeEnds), 0);
    char said = 0;

    // Another process writes the file while it holds the lock: the file is
    // read once it lets go, with what it wrote.
    const auto temporary = path + ".child";
    const auto writer = holdLockInChild (lockPath, pipeEnds[1], [&] {
        const auto out = ::open (temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const auto wrote = out >= 0 && ::write (out, goodSettings.data(), goodSettings.size()) == static_cast<ssize_t> (goodSettings.size());
        return wrote && ::close (out) == 0 && ::rename (temporary.c_str(), path.c_str()) == 0 ? 0 : 1;
    });
    ASSERT_EQ (::read (pipeEnds[0], &said, 1), 1);

    SettingsFile settings (options, target.maxBytes);
    EXPECT_EQ (settings.getIntValue ("editorWidth"), 1200) << "read while another process held the lock";
    EXPECT_EQ (exitCodeOf (writer), 0);

    // A save waits until the other process lets go: while it holds the lock
    // the file stays as it was.
    const auto reader = holdLockInChild (lockPath, pipeEnds[1], [&] {
        char bytes[4096];
        const auto in = ::open (path.c_str(), O_RDONLY);
        const auto size = in >= 0 ? ::read (in, bytes, sizeof (bytes)) : -1;
        return size == static_cast<ssize_t> (goodSettings.size()) && goodSettings.compare (0, goodSettings.size(), bytes, static_cast<std::size_t> (size)) == 0 ? 0 : 1;
    });
    ASSERT_EQ (::read (pipeEnds[0], &said, 1), 1);

    settings.setValue ("editorWidth", 1234);
    EXPECT_TRUE (settings.saveIfNeeded());
    EXPECT_EQ (exitCodeOf (reader), 0) << "saved while another process held the lock";
    EXPECT_NE (contentOf (target.path()).find ("1234"), std::string::npos);

    ::close (pipeEnds[0]);
    ::close (pipeEnds[1]);
    ::unlink (lockPath.c_str());
}

//==============================================================================
TEST_F (SettingsFileSystem, ALinkSwappedInAtThePathBeforeItIsOpenedIsNotReadThrough)
{
    for (const auto& target : bothTargets())
    {
        SCOPED_TRACE (target.name);
        const auto path = startWith (target, goodSettings);
        const auto other = elsewhere().getChildFile ("other.settings");
        put (other, anotherFile);

        // Between the look at the path and its opening, another process puts
        // a link to its own file there.
        const auto swapInLink = [path, other] {
            const auto link = path.getSiblingFile ("another-process.link");
            ASSERT_TRUE (other.createSymbolicLink (link, true));
            ASSERT_EQ (::rename (pathOf (link).c_str(), pathOf (path).c_str()), 0);
        };

        std::unique_ptr<SettingsFile> settings;
        {
            const SystemCallFaults::Scoped faults ({ { Call::open, Subject::settingsFile, 0, swapInLink } });
            settings = target.open();
            EXPECT_EQ (SystemCallFaults::faultedCalls(), 1);
        }

        EXPECT_FALSE (settings->remembers()) << "what the path held when it was opened is not ours to read";
        EXPECT_FALSE (settings->containsKey ("editorWidth"));
        EXPECT_EQ (contentOf (other), anotherFile);
    }
}

TEST_F (SettingsFileSystem, AFailedSaveRemovesOnlyWhatItMade)
{
    for (const auto& target : bothTargets())
    {
        SCOPED_TRACE (target.name);
        const auto path = startWith (target, goodSettings);
        const auto stem = path.getFileNameWithoutExtension();

        // Named as a save's temporary files are: the user's own.
        for (const auto& name : { stem + "_temp1.settings", stem + "_temp00c0ffee00c0ffee.settings" })
            put (path.getSiblingFile (name), "the user's");

        // Failing while the temporary file is written, and once it is whole.
        for (const auto& fault : { Fault { Call::fsync, Subject::temporaryFile, EIO }, Fault { Call::rename, Subject::settingsFile, EIO } })
        {
            SCOPED_TRACE (fault.call == Call::fsync ? "fsync fails" : "the rename fails");

            // (Each file is looked at before it goes, and its last save with it.)
            const auto failsToSave = [&fault] (SettingsFile& settings) {
                const SystemCallFaults::Scoped faults ({ fault });
                settings.setValue ("editorWidth", settings.getIntValue ("editorWidth") + 1);
                EXPECT_FALSE (settings.saveIfNeeded());
            };

            const auto before = snapshot (path.getParentDirectory());
            const auto settings = target.open();
            failsToSave (*settings);
            EXPECT_EQ (snapshot (path.getParentDirectory()), before) << "the user's files are all there, and nothing else";

            // A save that had to make the folder takes it away again.
            const auto folder = path.getParentDirectory();
            auto options = target.options;
            options.folderName = folder.getChildFile ("made").getChildFile ("inside").getFullPathName();
            {
                SettingsFile inMadeFolder (options, target.maxBytes, target.check);
                failsToSave (inMadeFolder);
                EXPECT_EQ (snapshot (folder), before) << "no folder left";
            }
            removeTree (pathOf (folder.getChildFile ("made")));
        }
    }
}
