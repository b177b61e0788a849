// The Win32 file calls of the settings layer, as this test binary makes
// them: the layer's table of calls holds these while faults are injected,
// and each goes on to the system's own unless a fault matches it.

#include "Win32CallFaults.h"

#include "common/RegularFileCalls_windows.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <map>
#include <string>

namespace
{
using namespace Win32CallFaults;

constexpr DWORD bytesPerShortWrite = 7;

const RegularFile::Win32::Calls systemCalls;

Write injectedWrite = Write::none;
std::vector<Fault> injected;
int faulted = 0;

/** The path each handle the layer opened was opened at. */
std::map<HANDLE, std::wstring> openedAt;

bool isSubject (const std::wstring& path, Subject subject)
{
    const auto name = juce::File (juce::String (path.c_str())).getFileName();
    const auto temporary = name.contains ("_temp") && name.endsWith (".settings");

    switch (subject)
    {
        case Subject::settingsFile:
            return name.endsWith (".settings") && ! temporary;
        case Subject::temporaryFile:
            return temporary;
        case Subject::keptCopy:
            return name.contains (".settings.bad");
    }

    return false;
}

std::wstring pathOf (HANDLE handle)
{
    const auto found = openedAt.find (handle);
    return found != openedAt.end() ? found->second : std::wstring();
}

/** The fault that matches a call, taken from those injected. */
std::optional<Fault> take (Call call, const std::wstring& path)
{
    const auto match = std::find_if (injected.begin(), injected.end(), [&] (const Fault& f) { return f.call == call && isSubject (path, f.subject); });

    if (match == injected.end())
        return std::nullopt;

    ++faulted;
    auto fault = std::move (*match);
    injected.erase (match);
    return fault;
}

/** Makes the call through the faults: fails it with the fault's error, or
    goes on to the system, then runs what the fault does after. */
template <typename SystemCall>
auto through (Call call, const std::wstring& path, SystemCall&& system, decltype (system()) failed)
{
    const auto fault = take (call, path);

    if (fault.has_value() && fault->error != 0)
    {
        ::SetLastError (fault->error);
        return failed;
    }

    const auto result = system();
    const auto error = ::GetLastError();

    if (fault.has_value() && fault->after)
        fault->after();

    ::SetLastError (error);
    return result;
}

HANDLE WINAPI createFile (LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags, HANDLE model)
{
    const auto handle = through (
        Call::createFile,
        path,
        [&] { return systemCalls.createFile (path, access, share, security, disposition, flags, model); },
        INVALID_HANDLE_VALUE);

    if (handle != INVALID_HANDLE_VALUE)
        openedAt[handle] = path;

    return handle;
}

BOOL WINAPI writeFile (HANDLE file, LPCVOID data, DWORD numBytes, LPDWORD written, LPOVERLAPPED overlapped)
{
    if (injectedWrite == Write::none || numBytes == 0 || ! isSubject (pathOf (file), Subject::temporaryFile))
        return systemCalls.writeFile (file, data, numBytes, written, overlapped);

    const auto call = faulted++;
    const auto some = std::min (numBytes, bytesPerShortWrite);

    switch (injectedWrite)
    {
        case Write::shortWrites:
            return systemCalls.writeFile (file, data, some, written, overlapped);
        case Write::shortThenDiskFull:
            if (call == 0)
                return systemCalls.writeFile (file, data, some, written, overlapped);
            ::SetLastError (ERROR_DISK_FULL);
            return FALSE;
        case Write::nothingTaken:
            *written = 0;
            return TRUE;
        case Write::claimsAll:
            if (! systemCalls.writeFile (file, data, some, written, overlapped))
                return FALSE;
            *written = numBytes;
            return TRUE;
        case Write::none:
            break;
    }

    return systemCalls.writeFile (file, data, numBytes, written, overlapped);
}

BOOL WINAPI flushFileBuffers (HANDLE file)
{
    return through (
        Call::flushFileBuffers,
        pathOf (file),
        [&] { return systemCalls.flushFileBuffers (file); },
        FALSE);
}

BOOL WINAPI closeHandle (HANDLE handle)
{
    // A close that reports an error has still closed the handle.
    const auto path = pathOf (handle);
    openedAt.erase (handle);
    const auto closed = systemCalls.closeHandle (handle);
    return through (
               Call::closeHandle,
               path,
               [closed] { return closed; },
               FALSE)
           && closed;
}

BOOL WINAPI deleteFile (LPCWSTR path)
{
    return through (
        Call::deleteFile,
        path,
        [&] { return systemCalls.deleteFile (path); },
        FALSE);
}

BOOL WINAPI moveFileEx (LPCWSTR from, LPCWSTR to, DWORD flags)
{
    return through (
        Call::moveFileEx,
        to,
        [&] { return systemCalls.moveFileEx (from, to, flags); },
        FALSE);
}

void install()
{
    auto& calls = RegularFile::Win32::calls();
    calls.createFile = &createFile;
    calls.writeFile = &writeFile;
    calls.flushFileBuffers = &flushFileBuffers;
    calls.closeHandle = &closeHandle;
    calls.deleteFile = &deleteFile;
    calls.moveFileEx = &moveFileEx;
}
} // namespace

namespace Win32CallFaults
{
Scoped::Scoped (Write write)
{
    faulted = 0;
    injectedWrite = write;
    install();
}

Scoped::Scoped (std::vector<Fault> faults)
{
    faulted = 0;
    injected = std::move (faults);
    install();
}

Scoped::~Scoped()
{
    RegularFile::Win32::calls() = systemCalls;
    injectedWrite = Write::none;
    injected.clear();
    openedAt.clear();
}

int faultedCalls()
{
    return faulted;
}
} // namespace Win32CallFaults
