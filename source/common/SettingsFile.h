#pragma once

// The per-user settings file that remembers the editor's size.

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include "RegularFile.h"

#include <optional>

/** The per-user settings file, in the framework's XML properties format: a
    PROPERTIES element with one VALUE element (attributes "name" and "val")
    per key.

    It is read with the plug-in's outside-XML reader, never the framework's
    parser; a value that itself holds XML is read by that reader too, and
    kept as the text it writes back, or dropped when refused.

    Only a regular file is ours. The path may be a symbolic link to a
    regular file, or to a missing one in a folder that exists; anything else
    at the path or at the end of its links (a folder, a pipe, a device, a
    socket, a link loop) means "do not remember": nothing is read, written or
    moved there, and the values start empty.

    A regular file that cannot be used (unreadable, too large, malformed or
    of another shape) is left where it is, and the values start empty. When
    the first good file is about to be written, it is moved aside to the first
    free name of "<name>.bad", "<name>.bad.1", ..., but only if it is still
    the file that was read: a file another instance saved meanwhile is simply
    replaced. Nothing is ever deleted, and no name in use is ever taken.

    Saving writes the whole file to a new temporary file beside it, flushes it
    to the disk and checks its size before renaming it over the file, so the
    file is never seen half written and a failed write leaves the old one.
    Temporary files (of this writer or the framework's) that an interrupted
    save left behind are swept when the file is opened: regular files only,
    older than a minute. Changes are saved a while after the last one, as the
    options say, and on destruction.

    It honours the options as the framework's PropertiesFile does: the file
    they name (getDefaultFile), ignoreCaseOfKeyNames, millisecondsBeforeSaving
    (above 0: that long after the last change; 0: at once; below 0: only
    when asked and on destruction), doNotSave (the file is read but nothing
    is written, moved or swept), and processLock (held while the file is
    read and while it is saved; when it cannot be had, nothing is read, or
    the save fails). Of the storage formats it writes XML only: given
    another, it refuses (an assertion in debug builds), reads and writes
    nothing and says it does not remember. */
class SettingsFile : public juce::PropertySet, private juce::Timer
{
public:
    /** The file the options name, read if it is no larger than maxBytes. */
    explicit SettingsFile (const juce::PropertiesFile::Options& options, juce::int64 maxBytes = maxFileBytes);
    ~SettingsFile() override;

    /** Writes the values if anything changed since they were read or last
        written; true when nothing needed writing or the write succeeded. */
    bool saveIfNeeded();

    /** True when a regular file at the path could not be used when it was
        opened and has not been replaced by a good one yet. */
    bool isSetAside() const { return found == Found::unusable; }

    /** False when what lies at the path is not a regular file of ours, or
        the options ask for a format it cannot write: nothing is read or
        written there. */
    bool remembers() const { return writesFormat (options.storageFormat) && found != Found::notOurs; }

    /** Whether the file can be kept in this storage format: XML only. */
    static bool writesFormat (juce::PropertiesFile::StorageFormat format) { return format == juce::PropertiesFile::storeAsXML; }

    /** The settings path, as the options give it. */
    const juce::File& getFile() const { return file; }

    /** The values a settings file's bytes hold, or nothing when they are not
        a usable settings file. */
    static std::optional<juce::StringPairArray> readValues (const void* data, std::size_t numBytes, juce::int64 maxBytes, bool ignoreCaseOfKeys);

    /** The largest plug-in settings file read: far more than any version
        writes, small enough to read at once. */
    static constexpr juce::int64 maxFileBytes = 1024 * 1024;

    /** How old a temporary file of an interrupted save must be before it is
        swept: a save in progress in another process is never that slow. */
    static constexpr int staleTemporaryFileSeconds = 60;

protected:
    void propertyChanged() override;

private:
    enum class Found
    {
        nothing,
        good,
        unusable,
        notOurs
    };

    void timerCallback() override;
    void read();
    bool save();
    /** The options' process lock, held until the result goes; null when they
        give none. */
    std::unique_ptr<juce::InterProcessLock::ScopedLockType> lockOtherProcesses() const;

    const juce::PropertiesFile::Options options;
    const juce::File file;
    const juce::int64 maxBytes;
    bool needsWriting = false;
    Found found = Found::nothing;
    /** The unusable file as it was read, to be moved aside only if it is
        still the one at the path. */
    RegularFile::Identity unusableFile;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsFile)
};
