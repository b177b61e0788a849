#pragma once

// The names the file layer gives the files it makes beside a path, the same
// on every system (RegularFile_posix.cpp, RegularFile_windows.cpp): a kept
// copy "<name>.bad", then "<name>.bad.1" on; a save's temporary file
// "<stem>_temp<16 hex digits><extension>", which no reader takes for the
// file itself.

#include <juce_core/juce_core.h>

#include <string>
#include <utility>

namespace RegularFile::Names
{
/** Kept copies' names up to "<name>.bad.999": far more kept copies than
    anyone lets pile up. */
constexpr int maxCopyNames = 1000;

/** Tries at a free random name for a temporary file. */
constexpr int maxTemporaryFileTries = 16;

/** The name of the number-th kept copy of the file at this path. */
inline std::string copyName (const std::string& path, int number)
{
    return path + ".bad" + (number == 0 ? std::string() : "." + std::to_string (number));
}

/** A file name's stem and extension, split at its last dot as the framework
    splits them (a name starting with its only dot has none). */
inline std::pair<std::string, std::string> splitExtension (const std::string& name)
{
    const auto dot = name.rfind ('.');

    if (dot == std::string::npos || dot == 0)
        return { name, {} };

    return { name.substr (0, dot), name.substr (dot) };
}

/** A new random name for a temporary file beside the file of this name. */
inline std::string temporaryName (const std::string& name)
{
    const auto [stem, extension] = splitExtension (name);
    const auto hex = juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()).paddedLeft ('0', 16);
    return stem + "_temp" + hex.toStdString() + extension;
}
} // namespace RegularFile::Names
