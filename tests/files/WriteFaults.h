#pragma once

// Write faults injected into this test binary's own write(): what network
// and user-space file systems do to a save, on the temporary files a
// settings save writes (any "*_temp*.settings" file), and nowhere else.

namespace WriteFaults
{
enum class Fault
{
    none,
    /** At most a few bytes taken per call; every call succeeds. */
    shortWrites,
    /** The first call takes a few bytes, every later one fails: a full disk. */
    shortThenDiskFull,
    /** The first call is interrupted by a signal before writing anything. */
    interruptedFirst,
    /** Every call takes nothing and reports no error. */
    nothingTaken
};

/** Injects the fault for its lifetime. */
class Scoped
{
public:
    explicit Scoped (Fault fault);
    ~Scoped();

    Scoped (const Scoped&) = delete;
    Scoped& operator= (const Scoped&) = delete;
};

/** How many writes the fault touched since it was injected. */
int faultedCalls();
} // namespace WriteFaults
