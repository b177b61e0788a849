// The write() of this test binary: every call in the process, the
// framework's and the plug-in's code included, comes here first, and goes on
// to the system's unless a fault is injected and the file is a settings
// save's temporary file.

#include "WriteFaults.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <sys/types.h>
#include <unistd.h>

namespace
{
constexpr std::size_t bytesPerShortWrite = 7;

std::atomic<WriteFaults::Fault> injected { WriteFaults::Fault::none };
std::atomic<int> faulted { 0 };

bool isTemporarySettingsFile (int descriptor)
{
    char path[PATH_MAX] {};
    const auto link = "/proc/self/fd/" + std::to_string (descriptor);
    const auto length = ::readlink (link.c_str(), path, sizeof (path) - 1);
    const std::string name (path, length > 0 ? static_cast<std::size_t> (length) : 0);
    const std::string suffix (".settings");

    return name.find ("_temp") != std::string::npos && name.size() > suffix.size()
           && name.compare (name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

using WriteCall = ssize_t (*) (int, const void*, size_t);

WriteCall systemWrite()
{
    static const auto next = reinterpret_cast<WriteCall> (::dlsym (RTLD_NEXT, "write"));
    return next;
}

ssize_t faultyWrite (WriteFaults::Fault fault, int descriptor, const void* data, size_t numBytes)
{
    const auto call = faulted++;

    switch (fault)
    {
        case WriteFaults::Fault::shortWrites:
            return systemWrite() (descriptor, data, std::min (numBytes, bytesPerShortWrite));
        case WriteFaults::Fault::shortThenDiskFull:
            if (call == 0)
                return systemWrite() (descriptor, data, std::min (numBytes, bytesPerShortWrite));
            errno = ENOSPC;
            return -1;
        case WriteFaults::Fault::interruptedFirst:
            if (call == 0)
            {
                errno = EINTR;
                return -1;
            }
            return systemWrite() (descriptor, data, numBytes);
        case WriteFaults::Fault::nothingTaken:
            return 0;
        case WriteFaults::Fault::none:
            break;
    }

    return systemWrite() (descriptor, data, numBytes);
}
} // namespace

namespace WriteFaults
{
Scoped::Scoped (Fault fault)
{
    faulted = 0;
    injected = fault;
}

Scoped::~Scoped()
{
    injected = Fault::none;
}

int faultedCalls()
{
    return faulted;
}
} // namespace WriteFaults

extern "C" ssize_t write (int descriptor, const void* data, size_t numBytes)
{
    const auto fault = injected.load();

    if (fault != WriteFaults::Fault::none && numBytes > 0 && isTemporarySettingsFile (descriptor))
        return faultyWrite (fault, descriptor, data, numBytes);

    return systemWrite() (descriptor, data, numBytes);
}
