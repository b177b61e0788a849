// The per-user settings file: reading what lies at its path without trusting
// it, then saving, moving an unusable file aside and sweeping what an
// interrupted save left.

#include "SettingsFile.h"

#include "../common/OutsideXml.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// The framework's properties format, which the file keeps.
const juce::String fileTag ("PROPERTIES"), valueTag ("VALUE"), nameAttribute ("name"), valueAttribute ("val");

// The framework's format is two levels deep; a value may hold an element.
constexpr int maxDepth = 8;
constexpr int maxAttributesPerElement = 16;

// A symbolic link's target may itself be one; the system gives up after as
// many as this too.
constexpr int maxLinksFollowed = 40;

enum class Found
{
    nothing,
    unusable,
    bytes
};

/** Closes a file descriptor when it goes. */
struct ScopedDescriptor
{
    explicit ScopedDescriptor (int d)
        : descriptor (d)
    {
    }

    ~ScopedDescriptor()
    {
        if (descriptor >= 0)
            ::close (descriptor);
    }

    const int descriptor;
};

/** The whole content of the regular file at the path, if it is no larger
    than maxBytes. Opened without blocking, so that a named pipe or a device
    put there is refused rather than waited on. */
Found readRegularFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& bytes)
{
    const ScopedDescriptor opened (::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));

    if (opened.descriptor < 0)
        return errno == ENOENT ? Found::nothing : Found::unusable;

    struct stat info
    {
    };

    if (::fstat (opened.descriptor, &info) != 0 || ! S_ISREG (info.st_mode) || info.st_size > maxBytes)
        return Found::unusable;

    // One byte more than the limit tells a file that grew meanwhile.
    bytes.setSize (static_cast<size_t> (maxBytes) + 1);
    size_t total = 0;

    for (;;)
    {
        const auto numRead = ::read (opened.descriptor, static_cast<char*> (bytes.getData()) + total, bytes.getSize() - total);

        if (numRead < 0 && errno == EINTR)
            continue;

        if (numRead < 0)
            return Found::unusable;

        if (numRead == 0 || (total += static_cast<size_t> (numRead)) == bytes.getSize())
            break;
    }

    if (total > static_cast<size_t> (maxBytes))
        return Found::unusable;

    bytes.setSize (total);
    return Found::bytes;
}

/** The value a VALUE element holds, as the framework's reader takes it: its
    "val" attribute, or else its first child element as single-line XML. */
std::optional<juce::String> valueOf (const juce::XmlElement& element)
{
    if (element.hasAttribute (valueAttribute))
        return element.getStringAttribute (valueAttribute);

    if (const auto* child = element.getFirstChildElement())
        return child->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());

    return std::nullopt;
}
} // namespace

//==============================================================================
SettingsFile::SettingsFile (const juce::PropertiesFile::Options& options, juce::int64 maxBytesToRead)
    : PropertySet (options.ignoreCaseOfKeyNames)
    , file (options.getDefaultFile())
    , maxBytes (maxBytesToRead)
    , millisecondsBeforeSaving (options.millisecondsBeforeSaving)
{
    sweepStaleTemporaryFiles();
    read();
}

SettingsFile::~SettingsFile()
{
    stopTimer();
    saveIfNeeded();
}

bool SettingsFile::saveIfNeeded()
{
    return ! needsWriting || save();
}

void SettingsFile::propertyChanged()
{
    needsWriting = true;

    if (millisecondsBeforeSaving > 0)
        startTimer (millisecondsBeforeSaving);
    else if (millisecondsBeforeSaving == 0)
        saveIfNeeded();
}

void SettingsFile::timerCallback()
{
    stopTimer();
    saveIfNeeded();
}

void SettingsFile::read()
{
    juce::MemoryBlock bytes;
    const auto found = readRegularFile (file, maxBytes, bytes);

    if (found == Found::nothing)
        return;

    const auto xml = found == Found::bytes ? OutsideXml::parse (bytes.getData(), bytes.getSize(), { static_cast<std::size_t> (maxBytes), maxDepth, maxAttributesPerElement }) : nullptr;

    if (xml == nullptr || ! xml->hasTagName (fileTag))
    {
        fileUnusable = true;
        return;
    }

    // Straight into the values: reading is not a change to save.
    const juce::ScopedLock valuesLock (getLock());

    for (const auto* element : xml->getChildWithTagNameIterator (valueTag))
        if (const auto value = valueOf (*element); value.has_value() && element->hasAttribute (nameAttribute))
            getAllProperties().set (element->getStringAttribute (nameAttribute), *value);
}

bool SettingsFile::save()
{
    const auto target = resolvedFile();

    // What could not be used is kept, under another name, rather than lost.
    if (fileUnusable)
    {
        const auto setAside = target.getSiblingFile (target.getFileName() + ".bad");

        if (std::rename (target.getFullPathName().toRawUTF8(), setAside.getFullPathName().toRawUTF8()) != 0 && errno != ENOENT)
            return false;
    }

    std::unique_ptr<juce::XmlElement> xml;
    {
        const juce::ScopedLock valuesLock (getLock());
        xml = createXml (fileTag);
    }

    // Written to a temporary file beside the target, then renamed over it.
    if (! target.getParentDirectory().createDirectory() || ! xml->writeTo (target))
        return false;

    fileUnusable = false;
    needsWriting = false;
    return true;
}

juce::File SettingsFile::resolvedFile() const
{
    auto resolved = file;

    for (int i = 0; i < maxLinksFollowed && resolved.isSymbolicLink(); ++i)
        resolved = resolved.getLinkedTarget();

    return resolved;
}

void SettingsFile::sweepStaleTemporaryFiles() const
{
    // The temporary files of a save are named as juce::TemporaryFile names
    // them: the target's name, "_temp" and a random number, its extension.
    const auto target = resolvedFile();
    const auto pattern = target.getFileNameWithoutExtension() + "_temp*" + target.getFileExtension();
    const auto staleBefore = juce::Time::getCurrentTime() - juce::RelativeTime::seconds (staleTemporaryFileSeconds);

    for (const auto& temporary : target.getParentDirectory().findChildFiles (juce::File::findFiles, false, pattern))
        if (! temporary.isSymbolicLink() && temporary.getLastModificationTime() < staleBefore)
            temporary.deleteFile();
}
