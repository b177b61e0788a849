// The settings files on Windows against a file system that fails them:
// short and failing writes, and every step of a save failing in turn. The
// Win32 calls are made to fail through the settings layer's table of calls
// (Win32CallFaults.cpp); SettingsFileFaultTests.cpp does the same on Linux.

#include "SettingsFileCases.h"
#include "Win32CallFaults.h"

#ifndef NOMINMAX
    #define NOMINMAX
#endif
#include <windows.h>

using namespace SettingsFileTesting;

namespace
{
using Win32CallFaults::Call;
using Win32CallFaults::Fault;
using Win32CallFaults::Subject;
using Write = Win32CallFaults::Write;

// What a case expects under a name, besides bytes: nothing at all, or the
// file this session saves.
const std::string nothing = "(nothing)";
const std::string thisSession = "(this session's file)";

std::string whatIsAt (const juce::File& file)
{
    if (! file.existsAsFile())
        return file.exists() ? "(not a file)" : nothing;

    const auto content = contentOf (file);
    return content.find ("\"1234\"") != std::string::npos ? thisSession : content;
}
} // namespace

//==============================================================================
TEST_F (SettingsFileAnywhere, AWriteThatIsNotWholeNeverReplacesTheFileOnWindows)
{
    const std::pair<const char*, std::pair<Write, bool>> cases[] {
        { "short writes that add up", { Write::shortWrites, true } },
        { "a short write, then a full disk", { Write::shortThenDiskFull, false } },
        { "writes that take nothing", { Write::nothingTaken, false } },
        { "writes that lose bytes without saying so", { Write::claimsAll, false } },
    };

    for (const auto& target : bothTargets())
    {
        for (const auto& before : { goodSettings, unusableSettings })
        {
            for (const auto& [what, c] : cases)
            {
                const auto [fault, expectSaved] = c;
                SCOPED_TRACE (std::string (target.name) + (before == goodSettings ? ", a good file: " : ", an unusable file: ") + what);
                const auto path = startWith (target, before);
                const auto folderBefore = portableSnapshot (path.getParentDirectory());

                bool saved = false;
                {
                    const Win32CallFaults::Scoped faults (fault);
                    saved = openChangeAndSave (target);
                    EXPECT_GT (Win32CallFaults::faultedCalls(), 0) << "the save went through the faulty writes";
                }

                EXPECT_EQ (saved, expectSaved);

                if (expectSaved)
                {
                    EXPECT_EQ (target.open()->getIntValue ("editorWidth"), 1234) << "written whole";
                    EXPECT_EQ (temporaryFilesBeside (path), std::vector<std::string>()) << "no temporary file left";
                    EXPECT_EQ (whatIsAt (keptCopy (path)), before == unusableSettings ? unusableSettings : nothing);
                }
                else
                {
                    EXPECT_EQ (portableSnapshot (path.getParentDirectory()), folderBefore) << "the old file is kept, no temporary file or copy left";
                }
            }
        }
    }
}

//==============================================================================
TEST_F (SettingsFileAnywhere, TheUsersBytesAreAtThePathOrKeptWhateverHappensToASaveOnWindows)
{
    struct Case
    {
        const char* what;
        std::string atOpening;
        std::vector<Fault> whileSaving;
        bool saved;
        /** What is at the path and at its first kept copy's name after the
            save. */
        std::string atPath, atBad = nothing;
        bool temporaryLeft = false;
    };

    const auto busy = [] { return Fault { Call::moveFileEx, Subject::settingsFile, ERROR_SHARING_VIOLATION }; };

    const Case cases[] {
        // The new file: nothing at the path moves, nothing is copied, until it is whole.
        { "no room for a new file", unusableSettings, { { Call::createFile, Subject::temporaryFile, ERROR_DISK_FULL } }, false, unusableSettings },
        { "the flush fails", goodSettings, { { Call::flushFileBuffers, Subject::temporaryFile, ERROR_WRITE_FAULT } }, false, goodSettings },
        { "the flush fails, with an unusable file at the path", unusableSettings, { { Call::flushFileBuffers, Subject::temporaryFile, ERROR_WRITE_FAULT } }, false, unusableSettings },
        { "closing fails", unusableSettings, { { Call::closeHandle, Subject::temporaryFile, ERROR_WRITE_FAULT } }, false, unusableSettings },
        { "a temporary file that cannot be removed after a failed save",
          goodSettings,
          { { Call::flushFileBuffers, Subject::temporaryFile, ERROR_WRITE_FAULT }, { Call::deleteFile, Subject::temporaryFile, ERROR_ACCESS_DENIED } },
          false,
          goodSettings,
          nothing,
          true },

        // The copy: the file is replaced only once its bytes are kept whole.
        { "no room for the copy", unusableSettings, { { Call::createFile, Subject::keptCopy, ERROR_DISK_FULL } }, false, unusableSettings },
        { "the copy's flush fails", unusableSettings, { { Call::flushFileBuffers, Subject::keptCopy, ERROR_WRITE_FAULT } }, false, unusableSettings },

        // The move onto the path.
        { "the move fails", goodSettings, { { Call::moveFileEx, Subject::settingsFile, ERROR_WRITE_FAULT } }, false, goodSettings },
        { "the move fails after the copy is made", unusableSettings, { { Call::moveFileEx, Subject::settingsFile, ERROR_WRITE_FAULT } }, false, unusableSettings, unusableSettings },
        { "another program holds the file a moment", goodSettings, { busy() }, true, thisSession },
        { "another program holds the file throughout", goodSettings, { busy(), busy(), busy(), busy() }, false, goodSettings },
    };

    for (const auto& target : bothTargets())
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (target.name) + ": " + c.what);
            const auto path = startWith (target, c.atOpening);
            auto settings = target.open();
            settings->setValue ("editorWidth", 1234);

            {
                const Win32CallFaults::Scoped faults (c.whileSaving);
                EXPECT_EQ (settings->saveIfNeeded(), c.saved);
                EXPECT_EQ (Win32CallFaults::faultedCalls(), static_cast<int> (c.whileSaving.size())) << "every fault met its call";
            }

            EXPECT_EQ (whatIsAt (path), c.atPath);
            EXPECT_EQ (whatIsAt (keptCopy (path)), c.atBad);
            EXPECT_FALSE (keptCopy (path, ".bad.1").exists());
            EXPECT_EQ (temporaryFilesBeside (path).size(), c.temporaryLeft ? 1u : 0u);
        }
    }
}

TEST_F (SettingsFileAnywhere, SavesThatFailAgainAndAgainKeepOneCopyOnWindows)
{
    for (const auto& target : bothTargets())
    {
        SCOPED_TRACE (target.name);
        const auto path = startWith (target, unusableSettings);
        auto settings = target.open();

        for (int attempt = 0; attempt < 3; ++attempt)
        {
            const Win32CallFaults::Scoped faults ({ { Call::moveFileEx, Subject::settingsFile, ERROR_WRITE_FAULT } });
            settings->setValue ("editorWidth", 1234 + attempt);
            EXPECT_FALSE (settings->saveIfNeeded());
        }

        EXPECT_EQ (contentOf (path), unusableSettings);
        EXPECT_EQ (contentOf (keptCopy (path)), unusableSettings);
        EXPECT_FALSE (keptCopy (path, ".bad.1").exists()) << "one copy, however many saves fail";

        EXPECT_TRUE (settings->saveIfNeeded()) << "the next save that can, does";
        EXPECT_FALSE (keptCopy (path, ".bad.1").exists());
    }
}
