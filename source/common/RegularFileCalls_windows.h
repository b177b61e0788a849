#pragma once

// The Win32 file calls that RegularFile_windows.cpp makes about the files it
// writes, in one table it calls them through. Every build, the shipped
// plug-ins' included, holds the system's own functions in it and compiles
// the same; a test binary of the settings layer may put functions of its own
// in their place, to make a write, a flush or a move fail as a full disk, a
// failing drive or another program make them fail. (A program reaches
// Win32's functions through its import table, which a test binary cannot
// take over by defining them itself, as it does the C library's on POSIX
// systems.)

#ifndef NOMINMAX
    #define NOMINMAX
#endif
#include <windows.h>

namespace RegularFile::Win32
{
struct Calls
{
    decltype (&::CreateFileW) createFile = &::CreateFileW;
    decltype (&::WriteFile) writeFile = &::WriteFile;
    decltype (&::FlushFileBuffers) flushFileBuffers = &::FlushFileBuffers;
    decltype (&::GetFileSizeEx) getFileSizeEx = &::GetFileSizeEx;
    decltype (&::CloseHandle) closeHandle = &::CloseHandle;
    decltype (&::DeleteFileW) deleteFile = &::DeleteFileW;
    decltype (&::MoveFileExW) moveFileEx = &::MoveFileExW;
};

/** The calls in use, the system's unless a test put others in. */
Calls& calls();
} // namespace RegularFile::Win32
