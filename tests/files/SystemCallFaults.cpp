// The system calls of this test binary that a settings save makes: every
// call in the process, the framework's and the plug-in's code included, comes
// here first, and goes on to the system's unless a fault is injected and the
// call is about a settings file, a save's temporary file or a kept copy.
//
// The binary links the product statically, so that its calls bind to these
// definitions (on Linux and on macOS alike); each reaches the system's own
// call through dlsym (RTLD_NEXT). On macOS a flush to the disk is also
// fcntl (F_FULLFSYNC), which counts as an fsync here.

#include "SystemCallFaults.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace
{
using namespace SystemCallFaults;

constexpr std::size_t bytesPerShortWrite = 7;

std::atomic<Write> injectedWrite { Write::none };
std::atomic<bool> anyInjected { false };
std::atomic<int> faulted { 0 };

std::mutex faultsLock;
std::vector<Fault> injected;

// Set while another process's doing runs: its calls go to the system.
thread_local bool actingAsAnotherProcess = false;

bool endsWith (const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare (text.size() - end.size(), end.size(), end) == 0;
}

bool isSubject (const std::string& path, Subject subject)
{
    const auto slash = path.rfind ('/');
    const auto name = slash == std::string::npos ? path : path.substr (slash + 1);
    const auto temporary = name.find ("_temp") != std::string::npos && endsWith (name, ".settings");

    switch (subject)
    {
        case Subject::settingsFile:
            return endsWith (name, ".settings") && ! temporary;
        case Subject::temporaryFile:
            return temporary;
        case Subject::keptCopy:
            return name.find (".settings.bad") != std::string::npos;
        case Subject::folder:
        {
            struct stat info
            {
            };
            return ::stat (path.c_str(), &info) == 0 && S_ISDIR (info.st_mode);
        }
    }

    return false;
}

template <typename Function>
Function next (const char* name)
{
    return reinterpret_cast<Function> (::dlsym (RTLD_NEXT, name));
}

std::string pathOf (int descriptor)
{
    char path[PATH_MAX] {};
#if defined(__APPLE__)
    static const auto systemFcntl = next<int (*) (int, int, ...)> ("fcntl");
    return systemFcntl (descriptor, F_GETPATH, path) == 0 ? std::string (path) : std::string();
#else
    const auto link = "/proc/self/fd/" + std::to_string (descriptor);
    const auto length = ::readlink (link.c_str(), path, sizeof (path) - 1);
    return std::string (path, length > 0 ? static_cast<std::size_t> (length) : 0);
#endif
}

/** Runs another process's doing, whose calls go straight to the system. */
void actAsAnotherProcess (const std::function<void()>& doing)
{
    if (! doing)
        return;

    actingAsAnotherProcess = true;
    doing();
    actingAsAnotherProcess = false;
}

/** The fault that matches a call, taken from those injected; none when
    nothing matches. */
Fault take (Call call, const char* path)
{
    const std::lock_guard<std::mutex> lock (faultsLock);
    const auto match = std::find_if (injected.begin(), injected.end(), [&] (const Fault& f) { return f.call == call && isSubject (path, f.subject); });

    if (match == injected.end())
        return { call, Subject::settingsFile };

    ++faulted;
    auto fault = std::move (*match);
    injected.erase (match);
    return fault;
}

/** Makes the call through the faults: fails it, or goes on to the system,
    with what another process does just before and after. */
template <typename SystemCall>
int through (Call call, const char* path, SystemCall&& system)
{
    if (! anyInjected || path == nullptr || *path == 0 || actingAsAnotherProcess)
        return system();

    const auto fault = take (call, path);
    actAsAnotherProcess (fault.before);

    if (fault.error != 0)
    {
        errno = fault.error;
        return -1;
    }

    const auto result = system();
    const auto error = errno;
    actAsAnotherProcess (fault.after);
    errno = error;
    return result;
}

ssize_t faultyWrite (Write fault, int descriptor, const void* data, size_t numBytes)
{
    static const auto systemWrite = next<ssize_t (*) (int, const void*, size_t)> ("write");
    const auto call = faulted++;

    switch (fault)
    {
        case Write::shortWrites:
            return systemWrite (descriptor, data, std::min (numBytes, bytesPerShortWrite));
        case Write::shortThenDiskFull:
            if (call == 0)
                return systemWrite (descriptor, data, std::min (numBytes, bytesPerShortWrite));
            errno = ENOSPC;
            return -1;
        case Write::interruptedFirst:
            if (call == 0)
            {
                errno = EINTR;
                return -1;
            }
            return systemWrite (descriptor, data, numBytes);
        case Write::nothingTaken:
            return 0;
        case Write::claimsAll:
            return systemWrite (descriptor, data, std::min (numBytes, bytesPerShortWrite)) < 0 ? -1 : static_cast<ssize_t> (numBytes);
        case Write::none:
            break;
    }

    return systemWrite (descriptor, data, numBytes);
}

} // namespace

namespace SystemCallFaults
{
Scoped::Scoped (Write write)
{
    faulted = 0;
    injectedWrite = write;
}

Scoped::Scoped (std::vector<Fault> faults)
{
    const std::lock_guard<std::mutex> lock (faultsLock);
    faulted = 0;
    injected = std::move (faults);
    anyInjected = true;
}

Scoped::~Scoped()
{
    injectedWrite = Write::none;
    anyInjected = false;
    const std::lock_guard<std::mutex> lock (faultsLock);
    injected.clear();
}

int faultedCalls()
{
    return faulted;
}
} // namespace SystemCallFaults

extern "C" ssize_t write (int descriptor, const void* data, size_t numBytes)
{
    static const auto system = next<ssize_t (*) (int, const void*, size_t)> ("write");
    const auto fault = injectedWrite.load();

    if (fault != Write::none && numBytes > 0 && isSubject (pathOf (descriptor), Subject::temporaryFile))
        return faultyWrite (fault, descriptor, data, numBytes);

    return system (descriptor, data, numBytes);
}

// The C library's headers may declare open() again for their fortified
// inline version, which this definition stands beside.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wredundant-decls"
extern "C" int open (const char* path, int flags, ...)
{
    static const auto system = next<int (*) (const char*, int, ...)> ("open");
    mode_t mode = 0;

#if defined(O_TMPFILE)
    const auto takesMode = (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
#else
    const auto takesMode = (flags & O_CREAT) != 0;
#endif

    if (takesMode)
    {
        va_list arguments;
        va_start (arguments, flags);
        mode = static_cast<mode_t> (va_arg (arguments, unsigned));
        va_end (arguments);
    }

    return through (Call::open, path, [&] { return system (path, flags, mode); });
}
#pragma GCC diagnostic pop

extern "C" int fsync (int descriptor)
{
    static const auto system = next<int (*) (int)> ("fsync");
    return through (Call::fsync, anyInjected ? pathOf (descriptor).c_str() : nullptr, [&] { return system (descriptor); });
}

#if defined(__APPLE__)
// The third argument is an int or a pointer, as the command takes: passed on
// as a pointer-sized value, which holds either.
extern "C" int fcntl (int descriptor, int command, ...)
{
    static const auto system = next<int (*) (int, int, ...)> ("fcntl");
    va_list arguments;
    va_start (arguments, command);
    const auto argument = va_arg (arguments, void*);
    va_end (arguments);

    if (command != F_FULLFSYNC)
        return system (descriptor, command, argument);

    return through (Call::fsync, anyInjected ? pathOf (descriptor).c_str() : nullptr, [&] { return system (descriptor, command, argument); });
}
#endif

extern "C" int close (int descriptor)
{
    static const auto system = next<int (*) (int)> ("close");

    if (! anyInjected)
        return system (descriptor);

    // A close that reports an error has still closed the descriptor, as on
    // Linux after an I/O error.
    const auto path = pathOf (descriptor);
    const auto closed = system (descriptor);
    const auto error = errno;
    return through (Call::close, path.c_str(), [closed, error] {
        errno = error;
        return closed;
    });
}

extern "C" int unlink (const char* path)
{
    static const auto system = next<int (*) (const char*)> ("unlink");
    return through (Call::unlink, path, [&] { return system (path); });
}

extern "C" int rename (const char* path, const char* newPath)
{
    static const auto system = next<int (*) (const char*, const char*)> ("rename");
    return through (Call::rename, newPath, [&] { return system (path, newPath); });
}
