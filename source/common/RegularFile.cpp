// Reading, replacing and moving aside a file at a path the user controls,
// with the system's own calls, so that nothing at that path but a regular
// file is ever opened for writing, renamed or removed.

#include "RegularFile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace RegularFile
{
namespace
{
    // A symbolic link's target may itself be one; the system gives up after as
    // many as this too.
    constexpr int maxLinksFollowed = 40;

    // "<name>.bad" and then "<name>.bad.1" up to this: far more set-aside files
    // than anyone keeps.
    constexpr int maxSetAsideNames = 1000;

    // Tries at a free random name for a temporary file.
    constexpr int maxTemporaryFileTries = 16;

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

    Identity identityOf (const struct stat& info)
    {
#if defined(__APPLE__)
        const auto& modified = info.st_mtimespec;
#else
        const auto& modified = info.st_mtim;
#endif
        return { static_cast<std::uint64_t> (info.st_dev),
                 static_cast<std::uint64_t> (info.st_ino),
                 static_cast<std::int64_t> (info.st_size),
                 static_cast<std::int64_t> (modified.tv_sec),
                 static_cast<std::int64_t> (modified.tv_nsec) };
    }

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

    /** A file name's stem and extension, split at its last dot as the
        framework splits them (a name starting with its only dot has none). */
    std::pair<std::string, std::string> splitExtension (const std::string& name)
    {
        const auto dot = name.rfind ('.');

        if (dot == std::string::npos || dot == 0)
            return { name, {} };

        return { name.substr (0, dot), name.substr (dot) };
    }

    bool isMadeOf (const std::string& text, const char* characters)
    {
        return ! text.empty() && text.find_first_not_of (characters) == std::string::npos;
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

    bool flushToDisk (int descriptor)
    {
        for (;;)
        {
            if (::fsync (descriptor) == 0)
                return true;

            if (errno != EINTR)
                return false;
        }
    }

    /** A new, empty file beside the target, created by this call alone. */
    std::pair<std::string, int> createTemporaryFile (const std::string& target)
    {
        const auto [stem, extension] = splitExtension (nameOf (target));

        for (int attempt = 0; attempt < maxTemporaryFileTries; ++attempt)
        {
            const auto hex = juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()).paddedLeft ('0', 16);
            const auto path = folderOf (target) + "/" + stem + "_temp" + hex.toStdString() + extension;
            const auto descriptor = ::open (path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);

            if (descriptor >= 0)
                return { path, descriptor };

            if (errno != EEXIST)
                break;
        }

        return { {}, -1 };
    }

    enum class Renamed
    {
        linked,
        renamed,
        nameTaken,
        failed
    };

    /** Gives the file the new name without ever replacing what has it: as a
        second name (a hard link) where the file system has them, else by a
        rename to a name that is free now. */
    Renamed renameWithoutReplacing (const std::string& path, const std::string& newName)
    {
        if (::link (path.c_str(), newName.c_str()) == 0)
            return Renamed::linked;

        if (errno == EEXIST)
            return Renamed::nameTaken;

        if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP && errno != EMLINK)
            return Renamed::failed;

        if (statWithoutFollowing (newName).has_value() || errno != ENOENT)
            return Renamed::nameTaken;

        return std::rename (path.c_str(), newName.c_str()) == 0 ? Renamed::renamed : Renamed::failed;
    }
} // namespace

//==============================================================================
bool Identity::operator== (const Identity& other) const
{
    return device == other.device && inode == other.inode && size == other.size
           && modifiedSeconds == other.modifiedSeconds && modifiedNanoseconds == other.modifiedNanoseconds;
}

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
            return { path, Resolved::Kind::regular };

        if (! S_ISLNK (info->st_mode))
            return { path, Resolved::Kind::notOurs };

        path = linkTarget (path);
        throughLink = true;
    }

    return { path, Resolved::Kind::notOurs };
}

Contents read (const std::string& resolved, std::int64_t maxBytes)
{
    Contents contents;
    ScopedDescriptor opened (::open (resolved.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));

    if (opened.get() < 0)
    {
        if (errno == ENOENT)
            return contents;

        // A regular file that cannot be opened (no permission) is still one.
        const auto info = statWithoutFollowing (resolved);
        contents.outcome = info.has_value() && S_ISREG (info->st_mode) ? Contents::Outcome::unreadable : Contents::Outcome::notOurs;

        if (contents.outcome == Contents::Outcome::unreadable)
            contents.identity = identityOf (*info);

        return contents;
    }

    struct stat info
    {
    };

    if (::fstat (opened.get(), &info) != 0 || ! S_ISREG (info.st_mode))
    {
        contents.outcome = Contents::Outcome::notOurs;
        return contents;
    }

    contents.identity = identityOf (info);
    contents.outcome = Contents::Outcome::unreadable;

    if (info.st_size > maxBytes)
        return contents;

    // One byte more than the limit tells a file that grew meanwhile.
    auto& bytes = contents.bytes;
    bytes.setSize (static_cast<std::size_t> (maxBytes) + 1);
    std::size_t total = 0;

    for (;;)
    {
        const auto numRead = ::read (opened.get(), static_cast<char*> (bytes.getData()) + total, bytes.getSize() - total);

        if (numRead < 0 && errno == EINTR)
            continue;

        if (numRead < 0)
            return contents;

        if (numRead == 0 || (total += static_cast<std::size_t> (numRead)) == bytes.getSize())
            break;
    }

    if (total > static_cast<std::size_t> (maxBytes))
        return contents;

    bytes.setSize (total);
    contents.outcome = Contents::Outcome::read;
    return contents;
}

bool replaceWith (const std::string& resolved, const void* data, std::size_t numBytes)
{
    auto [temporaryPath, descriptor] = createTemporaryFile (resolved);

    if (descriptor < 0)
        return false;

    ScopedDescriptor temporary (descriptor);
    struct stat written
    {
    };

    const auto whole = writeWhole (temporary.get(), data, numBytes) && flushToDisk (temporary.get())
                       && ::fstat (temporary.get(), &written) == 0
                       && static_cast<std::uint64_t> (written.st_size) == numBytes;

    if (temporary.close() && whole && std::rename (temporaryPath.c_str(), resolved.c_str()) == 0)
        return true;

    ::unlink (temporaryPath.c_str());
    return false;
}

SetAside setAside (const std::string& resolved, const Identity& identity)
{
    const auto info = statWithoutFollowing (resolved);

    if (! info.has_value())
        return errno == ENOENT ? SetAside::gone : SetAside::failed;

    // Another save (another instance's, say) has put a file of its own here.
    if (! S_ISREG (info->st_mode) || identityOf (*info) != identity)
        return SetAside::gone;

    for (int number = 0; number < maxSetAsideNames; ++number)
    {
        const auto name = resolved + ".bad" + (number == 0 ? std::string() : "." + std::to_string (number));

        switch (renameWithoutReplacing (resolved, name))
        {
            case Renamed::linked:
                ::unlink (resolved.c_str());
                return SetAside::moved;
            case Renamed::renamed:
                return SetAside::moved;
            case Renamed::nameTaken:
                break;
            case Renamed::failed:
                return SetAside::failed;
        }
    }

    return SetAside::failed;
}

bool isTemporaryFileName (const std::string& name, const std::string& targetName)
{
    const auto [stem, extension] = splitExtension (targetName);
    const auto prefix = stem + "_temp";

    if (name.size() <= prefix.size() + extension.size() || name.compare (0, prefix.size(), prefix) != 0
        || name.compare (name.size() - extension.size(), extension.size(), extension) != 0)
        return false;

    const auto middle = name.substr (prefix.size(), name.size() - prefix.size() - extension.size());
    const auto underscore = middle.find ('_');

    if (underscore == std::string::npos)
        return isMadeOf (middle, "0123456789abcdef");

    return isMadeOf (middle.substr (0, underscore), "0123456789abcdef") && isMadeOf (middle.substr (underscore + 1), "0123456789");
}

void sweepTemporaryFiles (const std::string& resolved, int maxAgeSeconds)
{
    const auto folder = folderOf (resolved);
    const auto targetName = nameOf (resolved);
    auto* directory = ::opendir (folder.c_str());

    if (directory == nullptr)
        return;

    const auto staleBefore = static_cast<std::int64_t> (std::time (nullptr)) - maxAgeSeconds;

    while (const auto* entry = ::readdir (directory))
    {
        if (! isTemporaryFileName (entry->d_name, targetName))
            continue;

        const auto path = folder + "/" + entry->d_name;
        const auto info = statWithoutFollowing (path);

        if (info.has_value() && S_ISREG (info->st_mode) && identityOf (*info).modifiedSeconds < staleBefore)
            ::unlink (path.c_str());
    }

    ::closedir (directory);
}
} // namespace RegularFile
