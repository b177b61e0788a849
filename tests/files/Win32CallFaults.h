#pragma once

// Faults injected into the Win32 file calls of the settings layer
// (RegularFile_windows.cpp, which makes them through a table of its own):
// writes that fall short, a flush, a creation or a move that fails as a
// full disk, a failing drive or another program make them fail.

#include <functional>
#include <vector>

namespace Win32CallFaults
{
/** What WriteFile does with a save's temporary file. */
enum class Write
{
    none,
    /** At most a few bytes taken per call; every call succeeds. */
    shortWrites,
    /** The first call takes a few bytes, every later one fails: a full disk. */
    shortThenDiskFull,
    /** Every call takes nothing and reports no error. */
    nothingTaken,
    /** Every call takes a few bytes and reports taking them all: a file
        system that loses data without saying so. */
    claimsAll
};

enum class Call
{
    createFile,
    flushFileBuffers,
    closeHandle,
    deleteFile,
    moveFileEx
};

/** The file a call is about: the path created or deleted, the file behind
    a handle, or the name a move gives. */
enum class Subject
{
    /** A settings file itself, "*.settings". */
    settingsFile,
    /** A save's temporary file, "*_temp*.settings". */
    temporaryFile,
    /** A kept copy's name, "*.settings.bad*". */
    keptCopy
};

struct Fault
{
    Call call;
    Subject subject;
    /** The Win32 error the call fails with; 0: it goes through to the
        system. */
    unsigned long error = 0;
    /** Run just after the call, when it went through to the system. */
    std::function<void()> after = {};
};

/** Injects the faults for its lifetime. Each fault matches the first call
    of its kind about its subject, and that call only. */
class Scoped
{
public:
    explicit Scoped (Write write);
    explicit Scoped (std::vector<Fault> faults);
    ~Scoped();

    Scoped (const Scoped&) = delete;
    Scoped& operator= (const Scoped&) = delete;
};

/** How many calls the faults touched since they were injected. */
int faultedCalls();
} // namespace Win32CallFaults
