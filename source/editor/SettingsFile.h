#pragma once

// The per-user settings file that remembers the editor's size.

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

/** The per-user settings file, in the framework's XML properties format: a
    PROPERTIES element with one VALUE element (attributes "name" and "val")
    per key.

    It is read with the plug-in's outside-XML reader, never the framework's
    parser, and never blocks on what lies at its path: a named pipe, a
    device or a folder there counts as a file that cannot be used, like one
    that is unreadable, too large, malformed or of another shape. Such a
    file is left where it is, and the values start empty; only when the first
    good file is about to be written is it moved aside to the same name with
    ".bad" added (replacing an older one). Nothing is ever deleted.

    Saving writes the whole file to a temporary file beside it and renames
    that over it, so the file is never seen half written; a settings path that
    is a symbolic link is written through to the file it points to. Temporary
    files that an interrupted save left behind are swept when it is opened.
    Changes are saved a while after the last one, as the options say, and
    on destruction. */
class SettingsFile : public juce::PropertySet, private juce::Timer
{
public:
    /** The file the options name, read if it is no larger than maxBytes. */
    explicit SettingsFile (const juce::PropertiesFile::Options& options, juce::int64 maxBytes = maxFileBytes);
    ~SettingsFile() override;

    /** Writes the values if anything changed since they were read or last
        written; true when nothing needed writing or the write succeeded. */
    bool saveIfNeeded();

    /** True when the file at the path could not be used when it was opened
        and has not been replaced by a good one yet. */
    bool isSetAside() const { return fileUnusable; }

    /** The settings path, as the options give it. */
    const juce::File& getFile() const { return file; }

    /** The largest plug-in settings file read: far more than any version
        writes, small enough to read at once. */
    static constexpr juce::int64 maxFileBytes = 1024 * 1024;

    /** How old a temporary file of an interrupted save must be before it is
        swept: a save in progress in another process is never that slow. */
    static constexpr int staleTemporaryFileSeconds = 60;

protected:
    void propertyChanged() override;

private:
    void timerCallback() override;
    void read();
    bool save();
    juce::File resolvedFile() const;
    void sweepStaleTemporaryFiles() const;

    const juce::File file;
    const juce::int64 maxBytes;
    const int millisecondsBeforeSaving;
    bool needsWriting = false;
    bool fileUnusable = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsFile)
};
