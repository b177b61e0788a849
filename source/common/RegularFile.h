#pragma once

// What the plug-in may do with a file at a path it does not control: the
// per-user settings files. Only a regular file, or a missing one, is ours
// to read, write or move aside; anything else found there is left exactly
// as it is.

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <string>

namespace RegularFile
{
/** What tells one file from another that took its name: a file replaced
    by another save, or rewritten meanwhile, no longer matches. */
struct Identity
{
    std::uint64_t device = 0, inode = 0;
    std::int64_t size = 0, modifiedSeconds = 0, modifiedNanoseconds = 0;

    bool operator== (const Identity& other) const;
    bool operator!= (const Identity& other) const { return ! operator== (other); }
};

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
};

/** Follows the path's own symbolic links (as many as the system would) to
    what they end at. */
Resolved resolve (const juce::File& path);

struct Contents
{
    enum class Outcome
    {
        missing,
        /** Bytes are in `bytes`. */
        read,
        /** A regular file that cannot be read, or is larger than asked. */
        unreadable,
        /** Not a regular file after all (something else took its place). */
        notOurs
    };

    Outcome outcome = Outcome::missing;
    juce::MemoryBlock bytes;
    /** Set when a regular file was found, read or not. */
    std::optional<Identity> identity;
};

/** The whole content of the regular file at a resolved path, if it is no
    larger than maxBytes. Opened without blocking or following a link, so
    that a pipe or a device put there meanwhile is refused, never waited on. */
Contents read (const std::string& resolved, std::int64_t maxBytes);

/** Replaces the file with exactly these bytes, or leaves it as it was: the
    bytes go to a new temporary file beside it (named as temporaryFilePattern
    says), which is written whole, flushed to the disk and checked for its
    size before it is renamed over the file. A failure removes the temporary
    file and returns false. */
bool replaceWith (const std::string& resolved, const void* data, std::size_t numBytes);

enum class SetAside
{
    /** Now under the first free name of "<name>.bad", "<name>.bad.1", ... */
    moved,
    /** The path no longer holds that file: there is nothing of it to keep. */
    gone,
    failed
};

/** Moves the file at the path aside if it is still the one identified,
    never replacing anything that already has the name it moves to. */
SetAside setAside (const std::string& resolved, const Identity& identity);

/** Whether a name in the target's folder is one that a save of the target
    creates for its temporary file: "<stem>_temp<hex digits><extension>"
    (ours, and the framework's writer's, which adds "_<number>" when its
    first choice is taken). */
bool isTemporaryFileName (const std::string& name, const std::string& targetName);

/** Removes the regular files beside the target named as a save's
    temporary files and last modified more than maxAgeSeconds ago. */
void sweepTemporaryFiles (const std::string& resolved, int maxAgeSeconds);
} // namespace RegularFile
