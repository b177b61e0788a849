// Reading and replacing a file at a path the user controls, with the
// system's own calls, so that nothing at that path but a regular file is
// ever opened, and nothing but files this code created itself is ever
// written or removed.

#include "RegularFile.h"
#include "RegularFileNames.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace RegularFile
{
namespace
{
    // A symbolic link's target may itself be one; Linux gives up after as many
    // as this too (macOS after 32, its MAXSYMLINKS).
    constexpr int maxLinksFollowed = 40;

    // Calls interrupted by signals are tried again, up to this many times.
    constexpr int maxInterruptedTries = 100;

    // Owner read and write: what every file written here keeps, so that its
    // user can read and replace it.
    constexpr unsigned ownerReadWrite = S_IRUSR | S_IWUSR;
    constexpr unsigned defaultPermissions = 0666;

    /** Closes a file descriptor when it goes. */
    class ScopedDescriptor
    {
    public:
        explicit ScopedDescriptor (int d)
            : descriptor (d)
        {
        }

        ~ScopedDescriptor()
        {
            if (descriptor >= 0)
                ::close (descriptor);
        }

        /** Closes it now, reporting whether the system took everything. */
        bool close() { return ::close (std::exchange (descriptor, -1)) == 0; }

        int get() const { return descriptor; }

    private:
        int descriptor;

        ScopedDescriptor (const ScopedDescriptor&) = delete;
        ScopedDescriptor& operator= (const ScopedDescriptor&) = delete;
    };

    std::optional<struct stat> statWithoutFollowing (const std::string& path)
    {
        struct stat info
        {
        };

        if (::lstat (path.c_str(), &info) != 0)
            return std::nullopt;

        return info;
    }

    bool isFolder (const std::string& path)
    {
        struct stat info
        {
        };

        return ::stat (path.c_str(), &info) == 0 && S_ISDIR (info.st_mode);
    }

    std::string folderOf (const std::string& path)
    {
        const auto slash = path.rfind ('/');
        return slash == std::string::npos ? std::string (".") : slash == 0 ? std::string ("/")
                                                                           : path.substr (0, slash);
    }

    std::string nameOf (const std::string& path)
    {
        const auto slash = path.rfind ('/');
        return slash == std::string::npos ? path : path.substr (slash + 1);
    }

    /** The target of a symbolic link, as the system reads it: relative to the
        link's folder unless absolute. Empty when it cannot be read. */
    std::string linkTarget (const std::string& link)
    {
        std::string target (PATH_MAX, '\0');
        const auto length = ::readlink (link.c_str(), target.data(), target.size());

        if (length <= 0 || static_cast<std::size_t> (length) >= target.size())
            return {};

        target.resize (static_cast<std::size_t> (length));
        return target[0] == '/' ? target : folderOf (link) + "/" + target;
    }

    /** Writes everything, through short writes and interruptions. */
    bool writeWhole (int descriptor, const void* data, std::size_t numBytes)
    {
        const auto* next = static_cast<const char*> (data);

        while (numBytes > 0)
        {
            const auto written = ::write (descriptor, next, numBytes);

            if (written < 0 && errno == EINTR)
                continue;

            if (written <= 0)
                return false;

            next += written;
            numBytes -= static_cast<std::size_t> (written);
        }

        return true;
    }

    /** Asks the system to put what was written on the disk itself. */
    bool flushToDisk (int descriptor)
    {
#if defined(__APPLE__)
        // On macOS fsync leaves the data in the drive's own cache; this asks
        // the drive to write it. File systems that cannot (network ones)
        // refuse it as unsupported, and fsync is the best they have; any
        // other error is the flush failing.
        if (::fcntl (descriptor, F_FULLFSYNC) == 0)
            return true;

        if (errno != ENOTSUP && errno != EINVAL && errno != ENOTTY)
            return false;
#endif

        for (int tries = 0; tries < maxInterruptedTries; ++tries)
        {
            if (::fsync (descriptor) == 0)
                return true;

            if (errno != EINTR)
                return false;
        }

        return false;
    }

    /** Opens a path, trying again while a signal interrupts the call. */
    int openPath (const std::string& path, int flags, unsigned permissions = 0)
    {
        for (int tries = 0; tries < maxInterruptedTries; ++tries)
        {
            const auto descriptor = ::open (path.c_str(), flags, static_cast<mode_t> (permissions));

            if (descriptor >= 0 || errno != EINTR)
                return descriptor;
        }

        return -1;
    }

    /** Creates a file at a name nothing has yet, holding these bytes whole
        and flushed to the disk, with these permission bits (the default ones
        less the process's mask when none are given). 0 when it is written;
        EEXIST when the name is taken; another error when the file could not
        be written whole, in which case nothing of it is left. */
    int createWhole (const std::string& path, const void* data, std::size_t numBytes, std::optional<unsigned> permissions)
    {
        ScopedDescriptor created (openPath (path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, defaultPermissions));

        if (created.get() < 0)
            return errno != 0 ? errno : EIO;

        struct stat info
        {
        };

        const auto whole = (! permissions.has_value() || ::fchmod (created.get(), static_cast<mode_t> (*permissions)) == 0)
                           && writeWhole (created.get(), data, numBytes) && flushToDisk (created.get())
                           && ::fstat (created.get(), &info) == 0 && static_cast<std::uint64_t> (info.st_size) == numBytes;

        if (created.close() && whole)
            return 0;

        ::unlink (path.c_str());
        return EIO;
    }

    /** Flushes a folder's list of names to the disk: a rename into it lasts. */
    void flushFolder (const std::string& folder)
    {
        ScopedDescriptor opened (openPath (folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC));

        if (opened.get() >= 0)
            flushToDisk (opened.get());
    }
} // namespace

//==============================================================================
Resolved resolve (const juce::File& file)
{
    auto path = file.getFullPathName().toStdString();
    bool throughLink = false;

    for (int links = 0; links <= maxLinksFollowed; ++links)
    {
        if (path.empty() || path.back() == '/')
            return { path, Resolved::Kind::notOurs };

        const auto info = statWithoutFollowing (path);

        if (! info.has_value())
        {
            // A missing file is ours to create where its link leads only if
            // the folder is there; at the path itself a save makes the folder.
            const auto creatable = errno == ENOENT && (! throughLink || isFolder (folderOf (path)));
            return { path, creatable ? Resolved::Kind::missing : Resolved::Kind::notOurs };
        }

        if (S_ISREG (info->st_mode))
            return { path, Resolved::Kind::regular, static_cast<unsigned> (info->st_mode) & 07777u };

        if (! S_ISLNK (info->st_mode))
            return { path, Resolved::Kind::notOurs };

        path = linkTarget (path);
        throughLink = true;
    }

    return { path, Resolved::Kind::notOurs };
}

std::optional<juce::MemoryBlock> read (const std::string& resolved, std::int64_t maxBytes)
{
    ScopedDescriptor opened (openPath (resolved, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    struct stat info
    {
    };

    if (opened.get() < 0 || ::fstat (opened.get(), &info) != 0 || ! S_ISREG (info.st_mode) || info.st_size > maxBytes)
        return std::nullopt;

    // One byte more than the limit tells a file that grew meanwhile.
    juce::MemoryBlock bytes (static_cast<std::size_t> (maxBytes) + 1);
    std::size_t total = 0;
    int interruptions = 0;

    for (;;)
    {
        const auto numRead = ::read (opened.get(), static_cast<char*> (bytes.getData()) + total, bytes.getSize() - total);

        if (numRead < 0 && errno == EINTR && ++interruptions < maxInterruptedTries)
            continue;

        if (numRead < 0)
            return std::nullopt;

        if (numRead == 0 || (total += static_cast<std::size_t> (numRead)) == bytes.getSize())
            break;
    }

    if (total > static_cast<std::size_t> (maxBytes))
        return std::nullopt;

    bytes.setSize (total);
    return bytes;
}

bool isReadOnly (unsigned permissions)
{
    return (permissions & S_IRUSR) != 0 && (permissions & S_IWUSR) == 0;
}

bool keepCopy (const std::string& resolved, const void* data, std::size_t numBytes)
{
    for (int number = 0; number < Names::maxCopyNames; ++number)
    {
        const auto name = Names::copyName (resolved, number);
        const auto error = createWhole (name, data, numBytes, ownerReadWrite);

        if (error != EEXIST)
            return error == 0;
    }

    return false;
}

Replacement::Replacement (const std::string& resolved, const void* data, std::size_t numBytes, std::optional<unsigned> permissions)
    : target (resolved)
{
    const auto mode = permissions.has_value() ? std::optional<unsigned> (*permissions | ownerReadWrite) : std::nullopt;

    for (int attempt = 0; attempt < Names::maxTemporaryFileTries; ++attempt)
    {
        const auto path = folderOf (resolved) + "/" + Names::temporaryName (nameOf (resolved));
        const auto error = createWhole (path, data, numBytes, mode);

        if (error == EEXIST)
            continue;

        if (error == 0)
            temporaryPath = path;

        return;
    }
}

Replacement::~Replacement()
{
    if (! temporaryPath.empty())
        ::unlink (temporaryPath.c_str());
}

bool Replacement::moveOntoPath()
{
    if (! isWritten() || std::rename (temporaryPath.c_str(), target.c_str()) != 0)
        return false;

    temporaryPath.clear();
    flushFolder (folderOf (target));
    return true;
}
} // namespace RegularFile
