#pragma once

// Faults injected into this test binary's own system calls, on the files a
// settings save touches and nowhere else: writes that fall short as network
// and user-space file systems' do, calls that fail as full disks and busy
// processes make them fail, and another process acting at a chosen moment.

#include <functional>
#include <string>
#include <vector>

namespace SystemCallFaults
{
/** What the write() of a save's temporary file does. */
enum class Write
{
    none,
    /** At most a few bytes taken per call; every call succeeds. */
    shortWrites,
    /** The first call takes a few bytes, every later one fails: a full disk. */
    shortThenDiskFull,
    /** The first call is interrupted by a signal before writing anything. */
    interruptedFirst,
    /** Every call takes nothing and reports no error. */
    nothingTaken,
    /** Every call takes a few bytes and reports taking them all: a file
        system that loses data without saying so. */
    claimsAll
};

enum class Call
{
    open,
    /** fsync, and on macOS fcntl (F_FULLFSYNC) too. */
    fsync,
    close,
    unlink,
    rename
};

/** The file a call is about: the path opened or unlinked, the file behind a
    descriptor, or the new name that rename gives. */
enum class Subject
{
    /** A settings file itself, "*.settings". */
    settingsFile,
    /** A save's temporary file, "*_temp*.settings". */
    temporaryFile,
    /** A kept copy's name, "*.settings.bad*". */
    keptCopy,
    /** A folder. */
    folder
};

struct Fault
{
    Call call;
    Subject subject;
    /** The error the call fails with, after `before` ran; 0: the call goes
        through to the system. */
    int error = 0;
    /** Run just before the call: another process's doing at that moment. */
    std::function<void()> before = {};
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
} // namespace SystemCallFaults
