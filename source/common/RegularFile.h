#pragma once

// What the plug-in may do with a file at a path it does not control: the
// per-user settings files. Only a regular file, or a missing one, is ours
// to read or replace; anything else found there is left exactly as it is.

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <string>

namespace RegularFile
{
/** Where a path leads once its symbolic links are followed. The path is
    kept as the system takes it (no "~" or ".." is interpreted on the way):
    every function below works on such a path. */
struct Resolved
{
    enum class Kind
    {
        /** Nothing there yet, in a folder that exists, or at the path itself
            (whose folder a save may create). */
        missing,
        regular,
        /** A folder, a pipe, a device, a socket, a link loop, a link to a
            missing file in a missing folder, or a path that cannot be
            looked at: not ours. */
        notOurs
    };

    std::string path;
    Kind kind = Kind::notOurs;
    /** The permission bits of a regular file; on Windows, its attributes
        (FILE_ATTRIBUTE_READONLY and the others). */
    unsigned permissions = 0;
};

/** Follows the path's own symbolic links (as many as the system would) to
    what they end at. */
Resolved resolve (const juce::File& path);

/** The whole content of the regular file at a resolved path; nothing when
    it cannot be read, whatever the reason: no longer a regular file, larger
    than maxBytes, not readable by its user, an error of the system. Opened
    without blocking or following a link, so that a pipe or a device put
    there meanwhile is refused, never waited on. */
std::optional<juce::MemoryBlock> read (const std::string& resolved, std::int64_t maxBytes);

/** Whether a file with these permission bits is one its owner keeps from
    being written: readable by the owner, but not writable; on Windows, one
    with the read-only attribute. */
bool isReadOnly (unsigned permissions);

/** Writes a copy of these bytes to a new file beside the resolved path,
    under the first free name of "<name>.bad", "<name>.bad.1", ...: created
    by this call alone (nothing that has one of these names is ever
    replaced), readable by its owner only, and flushed to the disk. False
    when no whole copy could be made; nothing of a partial one is left. */
bool keepCopy (const std::string& resolved, const void* data, std::size_t numBytes);

/** New content for the file at a resolved path, written whole to a new
    temporary file beside it ("<stem>_temp<16 hex digits><extension>",
    created by this object alone), flushed to the disk and checked for its
    size, before anything at the path is touched. The temporary file takes
    the given permission bits with the owner's read and write added, or the
    default ones when none are given. It is removed when this goes unless
    it was moved onto the path. */
class Replacement
{
public:
    Replacement (const std::string& resolved, const void* data, std::size_t numBytes, std::optional<unsigned> permissions);
    ~Replacement();

    /** True when the whole content is on the disk, ready to be moved. */
    bool isWritten() const { return ! temporaryPath.empty(); }

    /** Renames the temporary file over the path, which therefore holds
        either what it held or the whole new content, then flushes the
        folder so that the new name lasts too. */
    bool moveOntoPath();

private:
    std::string target;
    /** The temporary file, once written whole; empty once moved. */
    std::string temporaryPath;

    Replacement (const Replacement&) = delete;
    Replacement& operator= (const Replacement&) = delete;
};
} // namespace RegularFile
