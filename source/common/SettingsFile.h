#pragma once

// A per-user settings file: the plug-in editor's remembered size, and the
// Standalone app's own settings.

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <optional>

/** A per-user settings file, in the framework's XML properties format: a
    PROPERTIES element with one VALUE element (attributes "name" and "val")
    per key. What it promises the user's file system, all of it:

    - Reading never hangs, crashes or grows without bound, whatever is at
      the path: the file is opened without blocking or following a link,
      read only up to a size, and its bytes go to the plug-in's outside-XML
      reader (a value that itself holds XML too), never the framework's
      parser. Its time grows with the file's size, never with the square
      of the number of values it holds.
    - Only a regular file, or nothing, at the path is ours; the path may be
      a symbolic link to one (or to a missing one in a folder that exists).
      Anything else there, and a file that cannot be read for any reason
      (its permissions, an error of the system, the process lock not to be
      had, too large), is left exactly as it is: the values start empty and
      nothing is written this session.
    - A file that was read but is not a settings file of ours, or holds a
      part the reader refuses (which a save would drop; a value its owner's
      check refuses is one), is kept before it is replaced: the first save
      copies the bytes read to a new file, "<name>.bad" or the first free
      "<name>.bad.N", and only then replaces the file. Nothing that has one
      of those names is ever overwritten. What could be read of it is used
      meanwhile. A copy that fails is removed; one cut short by a crash may
      stay, partial, under its name, while the file it copies is still
      whole at the path (the next session keeps another copy).
    - A save writes only what the next session reads: the text is first
      read back by the same reader, with its size limit and its checks, and
      unless that gives the values being saved, nothing is written and the
      file keeps its last good form. It writes the whole file to a new
      temporary file beside the path, with the old file's permission bits
      and the owner's read and write, flushes it to the disk and checks its
      size, renames it over the path and flushes the folder. A save that
      fails at any step leaves the path as it found it and removes only the
      temporary file and the folders it created. A file its owner made
      read-only is not replaced.
    - Nothing else in any folder is created, changed or deleted. A temporary
      file left by a crash stays; it is named so that it is never read.
    - Two writers of one file (two instances of the plug-in): the last
      complete file wins, and the path always holds a complete file.
    - On Windows, the same, where: a link is a symbolic link or a junction;
      the devices every folder holds by name (NUL, CON) are not files; a
      file another program holds open without sharing cannot be read, and
      when it is held at a save, the move onto it is tried again three
      times 50 ms apart before the save fails, leaving it as it is. There
      are no permission bits: "read-only" is the read-only attribute, the
      new file takes the old one's hidden, system, archive and not-indexed
      attributes and the access rights the folder gives every new file, and
      a kept copy has an access list of its own that grants its user alone.
      The rename is a write-through move (MoveFileEx), on the disk when it
      returns, so no folder is flushed.

    It honours the options as the framework's PropertiesFile does: the file
    they name (getDefaultFile), ignoreCaseOfKeyNames, millisecondsBeforeSaving
    (above 0: that long after the last change; 0: at once; below 0: only
    when asked and on destruction), doNotSave (the file is read but nothing
    is written), and processLock (held while the file is read and while it
    is saved; a save that cannot have it fails). Of the storage formats it
    writes XML only: given another, it refuses (an assertion in debug
    builds), and leaves the file alone. */
class SettingsFile : public juce::PropertySet, private juce::Timer
{
public:
    /** What opening found at the path. */
    enum class Found
    {
        /** A settings file of ours, or nothing yet: its values are read, and
            saves replace it. */
        usable,
        /** A file that was read but is not wholly a settings file of ours:
            what could be read of it is used, and the first save keeps a
            copy of its bytes before replacing it. */
        toKeepThenReplace,
        /** Not a regular file, a file that could not be read, or a storage
            format not written here: nothing is read or written. */
        leftAlone
    };

    /** Whether a value, by its name, is one the file's users can take. A
        value it refuses is a part the reader refuses; empty: every value. */
    using ValueCheck = std::function<bool (const juce::String& name, const juce::String& value)>;

    /** The file the options name, read if it is no larger than maxBytes,
        with its values checked; saves are held to the same limit and check. */
    explicit SettingsFile (const juce::PropertiesFile::Options& options, juce::int64 maxBytes = maxFileBytes, ValueCheck check = {});
    ~SettingsFile() override;

    /** Writes the values if anything changed since they were read or last
        written; true when nothing needed writing or the write succeeded. */
    bool saveIfNeeded();

    /** What opening found; a save that kept the copy makes the file usable. */
    Found getFound() const { return found; }

    /** False when this session leaves the file alone. */
    bool remembers() const { return found != Found::leftAlone; }

    /** The settings path, as the options give it. */
    const juce::File& getFile() const { return file; }

    /** What a settings file's bytes hold. */
    struct Values
    {
        juce::StringPairArray values;
        /** False when the reader refused a part of the file (a value, or an
            element that holds none), which a save would not write back. */
        bool whole = true;
    };

    /** The values in a settings file's bytes, or nothing when they are not
        a settings file the reader accepts. The last value of a name is the
        one read, as the framework reads the file. */
    static std::optional<Values> readValues (const void* data, std::size_t numBytes, juce::int64 maxBytes, bool ignoreCaseOfKeys, const ValueCheck& check = {});

    /** The text a save writes for these values, as the framework writes
        them; nothing when readValues, with this limit and check, would not
        give exactly these values back. */
    static std::optional<juce::String> textToSave (const juce::StringPairArray& values, juce::int64 maxBytes, const ValueCheck& check = {});

    /** The largest plug-in settings file read: far more than any version
        writes, small enough to read at once. */
    static constexpr juce::int64 maxFileBytes = 1024 * 1024;

protected:
    void propertyChanged() override;

private:
    void timerCallback() override;
    void read();
    bool save();
    /** The options' process lock, held until the result goes; null when they
        give none. */
    std::unique_ptr<juce::InterProcessLock::ScopedLockType> lockOtherProcesses() const;

    const juce::PropertiesFile::Options options;
    const juce::File file;
    const juce::int64 maxBytes;
    const ValueCheck check;
    bool needsWriting = false;
    Found found = Found::usable;
    /** The bytes of a file to keep, until the copy is made. */
    juce::MemoryBlock bytesToKeep;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsFile)
};
