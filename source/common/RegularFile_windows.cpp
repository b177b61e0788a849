// Reading and replacing a file at a path the user controls, with Win32's own
// calls on wide (UTF-16) paths, so that nothing at that path but a regular
// disk file is ever opened, and nothing but files this code created itself
// is ever written or removed. The same promise as RegularFile_posix.cpp, the POSIX
// one; where Windows differs is said in SettingsFile.h.

#include "RegularFile.h"
#include "RegularFileCalls_windows.h"
#include "RegularFileNames.h"

#include <winioctl.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace RegularFile
{
namespace Win32
{
    Calls& calls()
    {
        static Calls inUse;
        return inUse;
    }
} // namespace Win32

namespace
{
    using Win32::calls;

    // A link's target may itself be one; as many as POSIX systems follow.
    constexpr int maxLinksFollowed = 40;

    // A file another program has open without sharing it (a virus scanner,
    // a backup or indexing service) is usually let go within moments: the
    // move onto it is tried this many more times, this far apart.
    constexpr int maxMoveRetries = 3;
    constexpr DWORD moveRetryMilliseconds = 50;

    // The most WriteFile and ReadFile take at once.
    constexpr std::size_t maxBytesPerCall = 1 << 30;

    // The attributes of a settings file that its replacement takes over
    // (never the read-only one: such a file is not replaced).
    constexpr DWORD keptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

    // The one flag of a symbolic link's reparse data: its target is relative
    // to the link's folder.
    constexpr ULONG symbolicLinkIsRelative = 1;

    std::wstring wide (const std::string& path)
    {
        return std::wstring (juce::String::fromUTF8 (path.data(), static_cast<int> (path.size())).toWideCharPointer());
    }

    std::string narrow (const wchar_t* text, std::size_t length)
    {
        return juce::String (text, length).toStdString();
    }

    /** Closes a handle when it goes. */
    class ScopedHandle
    {
    public:
        explicit ScopedHandle (HANDLE h)
            : handle (h)
        {
        }

        ~ScopedHandle()
        {
            if (isOpen())
                calls().closeHandle (handle);
        }

        /** Closes it now, reporting whether the system took everything. */
        bool close() { return calls().closeHandle (std::exchange (handle, INVALID_HANDLE_VALUE)) != FALSE; }

        bool isOpen() const { return handle != INVALID_HANDLE_VALUE && handle != nullptr; }
        HANDLE get() const { return handle; }

    private:
        HANDLE handle;

        ScopedHandle (const ScopedHandle&) = delete;
        ScopedHandle& operator= (const ScopedHandle&) = delete;
    };

    bool isSeparator (char c) { return c == '\\' || c == '/'; }

    std::size_t lastSeparator (const std::string& path)
    {
        return path.find_last_of ("\\/");
    }

    std::string folderOf (const std::string& path)
    {
        const auto separator = lastSeparator (path);

        if (separator == std::string::npos)
            return ".";

        // The root of a drive keeps its separator: "C:\".
        if (separator == 0 || (separator == 2 && path[1] == ':'))
            return path.substr (0, separator + 1);

        return path.substr (0, separator);
    }

    std::string nameOf (const std::string& path)
    {
        const auto separator = lastSeparator (path);
        return separator == std::string::npos ? path : path.substr (separator + 1);
    }

    std::string joined (const std::string& folder, const std::string& name)
    {
        return ! folder.empty() && isSeparator (folder.back()) ? folder + name : folder + "\\" + name;
    }

    /** Opens what is at a path itself, a link rather than what it leads to,
        only to look at it. */
    HANDLE openToLookAt (const std::string& path)
    {
        return ::CreateFileW (wide (path).c_str(),
                              FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr,
                              OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                              nullptr);
    }

    bool isFolder (const std::string& path)
    {
        const auto attributes = ::GetFileAttributesW (wide (path).c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    }

    /** The attributes and reparse tag of an open file on a disk; nothing for
        a device, a pipe, or a file the system will not describe. */
    std::optional<FILE_ATTRIBUTE_TAG_INFO> diskFileInfo (HANDLE file)
    {
        FILE_ATTRIBUTE_TAG_INFO info {};

        if (::GetFileType (file) != FILE_TYPE_DISK || ! ::GetFileInformationByHandleEx (file, FileAttributeTagInfo, &info, sizeof (info)))
            return std::nullopt;

        return info;
    }

    /** A link of the system's: a symbolic link or a junction (a folder's
        mount point), which name another path. Other reparse points (a cloud
        provider's placeholder, a deduplicated file) are files of their own. */
    bool isLink (const FILE_ATTRIBUTE_TAG_INFO& info)
    {
        return (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && IsReparseTagNameSurrogate (info.ReparseTag);
    }

    /** The reparse data of a symbolic link or a junction, as the system
        documents it (REPARSE_DATA_BUFFER, which only the driver kit
        declares). */
    struct LinkReparseData
    {
        ULONG tag;
        USHORT dataLength;
        USHORT reserved;
        USHORT substituteNameOffset;
        USHORT substituteNameLength;
        USHORT printNameOffset;
        USHORT printNameLength;
    };

    /** The path a symbolic link or junction names, relative ones taken from
        the link's folder. Empty when it cannot be read, or the link is of a
        kind that names no path. */
    std::string linkTarget (HANDLE link, const std::string& linkPath)
    {
        std::vector<char> buffer (MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
        DWORD size = 0;

        if (! ::DeviceIoControl (link, FSCTL_GET_REPARSE_POINT, nullptr, 0, buffer.data(), static_cast<DWORD> (buffer.size()), &size, nullptr)
            || size < sizeof (LinkReparseData))
            return {};

        LinkReparseData header {};
        std::memcpy (&header, buffer.data(), sizeof (header));

        // A symbolic link's names follow a flags field; a junction's follow
        // the offsets at once.
        std::size_t namesAt = sizeof (LinkReparseData);
        ULONG flags = 0;

        if (header.tag == IO_REPARSE_TAG_SYMLINK)
        {
            if (size < namesAt + sizeof (flags))
                return {};

            std::memcpy (&flags, buffer.data() + namesAt, sizeof (flags));
            namesAt += sizeof (flags);
        }
        else if (header.tag != IO_REPARSE_TAG_MOUNT_POINT)
        {
            return {};
        }

        const auto name = [&] (USHORT offset, USHORT length) -> std::wstring {
            if (namesAt + offset + length > size || length % sizeof (wchar_t) != 0)
                return {};

            std::wstring text (length / sizeof (wchar_t), L'\0');
            std::memcpy (text.data(), buffer.data() + namesAt + offset, length);
            return text;
        };

        // The name printed for users is the plain path; the substitute one
        // is the system's, "\??\C:\...".
        auto target = name (header.printNameOffset, header.printNameLength);

        if (target.empty())
        {
            target = name (header.substituteNameOffset, header.substituteNameLength);

            if (target.rfind (L"\\??\\", 0) == 0)
                target.erase (0, 4);
        }

        if (target.empty())
            return {};

        const auto path = narrow (target.data(), target.size());
        return (flags & symbolicLinkIsRelative) != 0 ? joined (folderOf (linkPath), path) : path;
    }

    /** Writes everything, through short writes. */
    bool writeWhole (HANDLE file, const void* data, std::size_t numBytes)
    {
        const auto* next = static_cast<const char*> (data);

        while (numBytes > 0)
        {
            DWORD written = 0;
            const auto chunk = static_cast<DWORD> (std::min (numBytes, maxBytesPerCall));

            if (! calls().writeFile (file, next, chunk, &written, nullptr) || written == 0)
                return false;

            next += written;
            numBytes -= std::min (numBytes, static_cast<std::size_t> (written));
        }

        return true;
    }

    enum class Created
    {
        written,
        nameTaken,
        failed
    };

    /** Creates a file at a name nothing has yet (a link there is a name
        taken, not followed), holding these bytes whole and flushed to the
        disk, with these attributes and access rights (the folder's inherited
        ones when none are given). When it could not be written whole,
        nothing of it is left. */
    Created createWhole (const std::string& path, const void* data, std::size_t numBytes, DWORD attributes, SECURITY_ATTRIBUTES* access)
    {
        const auto widePath = wide (path);
        ScopedHandle created (calls().createFile (widePath.c_str(),
                                                  GENERIC_WRITE | GENERIC_READ,
                                                  0,
                                                  access,
                                                  CREATE_NEW,
                                                  (attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL) | FILE_FLAG_OPEN_REPARSE_POINT,
                                                  nullptr));

        if (! created.isOpen())
        {
            const auto error = ::GetLastError();
            return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? Created::nameTaken : Created::failed;
        }

        LARGE_INTEGER size {};
        const auto whole = writeWhole (created.get(), data, numBytes) && calls().flushFileBuffers (created.get())
                           && calls().getFileSizeEx (created.get(), &size) && static_cast<std::uint64_t> (size.QuadPart) == numBytes;

        if (created.close() && whole)
            return Created::written;

        calls().deleteFile (widePath.c_str());
        return Created::failed;
    }

    /** Access for this process's user alone, without what the folder would
        pass on: the rights a kept copy is made with. Null where the user
        cannot be told, and the copy takes the folder's rights. */
    class OwnerOnlyAccess
    {
    public:
        OwnerOnlyAccess()
        {
            HANDLE token = nullptr;

            if (! ::OpenProcessToken (::GetCurrentProcess(), TOKEN_QUERY, &token))
                return;

            const ScopedHandle tokenHandle (token);
            DWORD size = 0;
            ::GetTokenInformation (token, TokenUser, nullptr, 0, &size);
            user.resize (size);

            if (size == 0 || ! ::GetTokenInformation (token, TokenUser, user.data(), size, &size))
                return;

            auto* sid = reinterpret_cast<TOKEN_USER*> (user.data())->User.Sid;
            acl.resize (sizeof (ACL) + sizeof (ACCESS_ALLOWED_ACE) + ::GetLengthSid (sid));
            auto* list = reinterpret_cast<ACL*> (acl.data());

            if (::InitializeAcl (list, static_cast<DWORD> (acl.size()), ACL_REVISION) && ::AddAccessAllowedAce (list, ACL_REVISION, FILE_ALL_ACCESS, sid)
                && ::InitializeSecurityDescriptor (&descriptor, SECURITY_DESCRIPTOR_REVISION) && ::SetSecurityDescriptorDacl (&descriptor, TRUE, list, FALSE)
                && ::SetSecurityDescriptorControl (&descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED))
            {
                attributes.nLength = sizeof (attributes);
                attributes.lpSecurityDescriptor = &descriptor;
                attributes.bInheritHandle = FALSE;
                ready = true;
            }
        }

        SECURITY_ATTRIBUTES* get() { return ready ? &attributes : nullptr; }

    private:
        std::vector<char> user, acl;
        SECURITY_DESCRIPTOR descriptor {};
        SECURITY_ATTRIBUTES attributes {};
        bool ready = false;

        OwnerOnlyAccess (const OwnerOnlyAccess&) = delete;
        OwnerOnlyAccess& operator= (const OwnerOnlyAccess&) = delete;
    };

    bool isBusy (DWORD error)
    {
        return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION || error == ERROR_ACCESS_DENIED;
    }
} // namespace

//==============================================================================
Resolved resolve (const juce::File& file)
{
    auto path = file.getFullPathName().toStdString();
    bool throughLink = false;

    for (int links = 0; links <= maxLinksFollowed; ++links)
    {
        if (path.empty() || isSeparator (path.back()))
            return { path, Resolved::Kind::notOurs };

        ScopedHandle opened (openToLookAt (path));

        if (! opened.isOpen())
        {
            // A missing file is ours to create where its link leads only if
            // the folder is there; at the path itself a save makes the folder.
            const auto error = ::GetLastError();
            const auto creatable = (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) && (! throughLink || isFolder (folderOf (path)));
            return { path, creatable ? Resolved::Kind::missing : Resolved::Kind::notOurs };
        }

        const auto info = diskFileInfo (opened.get());

        if (! info.has_value())
            return { path, Resolved::Kind::notOurs };

        if (isLink (*info))
        {
            path = linkTarget (opened.get(), path);
            throughLink = true;
            continue;
        }

        if ((info->FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            return { path, Resolved::Kind::notOurs };

        return { path, Resolved::Kind::regular, static_cast<unsigned> (info->FileAttributes) };
    }

    return { path, Resolved::Kind::notOurs };
}

std::optional<juce::MemoryBlock> read (const std::string& resolved, std::int64_t maxBytes)
{
    // Shared with whoever else has it open; a program that holds it without
    // sharing keeps it from being read at all.
    ScopedHandle opened (::CreateFileW (wide (resolved).c_str(),
                                        GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr,
                                        OPEN_EXISTING,
                                        FILE_FLAG_OPEN_REPARSE_POINT,
                                        nullptr));

    if (! opened.isOpen())
        return std::nullopt;

    const auto info = diskFileInfo (opened.get());
    LARGE_INTEGER size {};

    if (! info.has_value() || isLink (*info) || (info->FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || ! ::GetFileSizeEx (opened.get(), &size)
        || size.QuadPart > maxBytes)
        return std::nullopt;

    // One byte more than the limit tells a file that grew meanwhile.
    juce::MemoryBlock bytes (static_cast<std::size_t> (maxBytes) + 1);
    std::size_t total = 0;

    for (;;)
    {
        DWORD numRead = 0;
        const auto wanted = static_cast<DWORD> (std::min (bytes.getSize() - total, maxBytesPerCall));

        if (! ::ReadFile (opened.get(), static_cast<char*> (bytes.getData()) + total, wanted, &numRead, nullptr))
            return std::nullopt;

        if (numRead == 0 || (total += numRead) == bytes.getSize())
            break;
    }

    if (total > static_cast<std::size_t> (maxBytes))
        return std::nullopt;

    bytes.setSize (total);
    return bytes;
}

bool isReadOnly (unsigned attributes)
{
    return (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

bool keepCopy (const std::string& resolved, const void* data, std::size_t numBytes)
{
    OwnerOnlyAccess ownerOnly;

    for (int number = 0; number < Names::maxCopyNames; ++number)
    {
        const auto name = Names::copyName (resolved, number);
        const auto created = createWhole (name, data, numBytes, 0, ownerOnly.get());

        if (created != Created::nameTaken)
            return created == Created::written;
    }

    return false;
}

Replacement::Replacement (const std::string& resolved, const void* data, std::size_t numBytes, std::optional<unsigned> attributes)
    : target (resolved)
{
    const auto kept = attributes.has_value() ? static_cast<DWORD> (*attributes) & keptAttributes : DWORD { 0 };

    for (int attempt = 0; attempt < Names::maxTemporaryFileTries; ++attempt)
    {
        const auto path = joined (folderOf (resolved), Names::temporaryName (nameOf (resolved)));
        const auto created = createWhole (path, data, numBytes, kept, nullptr);

        if (created == Created::nameTaken)
            continue;

        if (created == Created::written)
            temporaryPath = path;

        return;
    }
}

Replacement::~Replacement()
{
    if (! temporaryPath.empty())
        calls().deleteFile (wide (temporaryPath).c_str());
}

bool Replacement::moveOntoPath()
{
    if (! isWritten())
        return false;

    // Write-through: the move is on the disk when the call returns, which
    // is what flushing the folder does on POSIX systems.
    const auto from = wide (temporaryPath), to = wide (target);

    for (int retry = 0;; ++retry)
    {
        if (calls().moveFileEx (from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            break;

        if (retry == maxMoveRetries || ! isBusy (::GetLastError()))
            return false;

        ::Sleep (moveRetryMilliseconds);
    }

    temporaryPath.clear();
    return true;
}
} // namespace RegularFile
