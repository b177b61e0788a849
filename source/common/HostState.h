#pragma once

// What a host hands the framework's format wrappers from a saved session or
// preset, read before any framework decoder sees it. The build compiles its
// own copies of the LV2 and VST3 wrappers (cmake/MendedWrappers.cmake) that
// call these in place of the framework's trusting calls. This header
// includes nothing of the framework: it comes first in those copies.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace HostState
{
/** The longest state text the plug-in's state reader takes. */
constexpr std::size_t maxTextBytes = 64 * 1024;

/** The most bytes of a state the plug-in writes and reads: the framework's
    XML-in-binary wrapper (an 8-byte header, the text, a zero byte). */
constexpr std::size_t maxBytes = 8 + maxTextBytes + 1;

/** The bytes of a state written by MemoryBlock::toBase64Encoding, exactly in
    its form: the size in decimal, a dot, then as many of the framework's
    base64 characters as that size takes. Empty when the text is not of that
    form or names more than maxStateBytes: the framework's own decoder
    allocates whatever size the text names, negative sizes as huge ones.
    Nothing is allocated beyond the text's own size. */
std::vector<std::uint8_t> fromBase64 (const char* text, std::size_t numBytes, std::size_t maxStateBytes);

/** A VST3 component state split as the framework's VST3 wrapper writes it:
    the plug-in's own state, then an 8-byte zero, the wrapper's private data,
    its size as a 64-bit little-endian number and "JUCEPrivateData". */
struct Vst3State
{
    /** How many of the first bytes are the plug-in's own state; 0 for none. */
    int pluginStateBytes = 0;
    /** The bypass the private data holds, when it is byte for byte what the
        wrapper writes for a bypass; anything else in it is ignored. */
    std::optional<bool> bypassed;
};

/** Splits a state without trusting its trailer: a private-data size that
    does not fit in front of it makes the whole state one that is refused,
    and the private data is compared, never decoded. A state without the
    trailer is all the plug-in's own. */
Vst3State splitVst3State (const void* data, int numBytes);
} // namespace HostState
