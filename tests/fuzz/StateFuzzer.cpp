// libFuzzer target: any bytes handed to setStateInformation, as a damaged or
// crafted session file would carry them. After every input the processor must
// hold values in range and on their grid. What the independent expat check
// (ExpatOracle.h) finds unreadable, or not a state, must change nothing;
// what it finds readable must be restored: each parameter whose (last) PARAM
// child holds a plain number within range takes it, on its own grid. Whatever
// the input, what the processor then saves must be within its reader's limits
// (as expat judges them) and restore, in another instance, to the same values
// and editor size. scripts/fuzz.sh runs it under libFuzzer's memory limits,
// so that an input which makes the restore or the save allocate far beyond
// its size fails too.

#include "../support/ProcessorDriver.h"
#include "../support/TemporaryHome.h"
#include "ExpatOracle.h"
#include "processor/PluginProcessor.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace
{
using Processor = ZentharCalculatorAudioProcessor;

constexpr float knownBpm = 140.0f;
const juce::Point<int> knownSize { 1200, 900 };
const OracleLimits stateLimits { 64 * 1024, 16, 32 };

void check (bool condition, const char* what)
{
    if (! condition)
    {
        std::fprintf (stderr, "state fuzzer: %s\n", what);
        std::abort();
    }
}

float real (const Processor& processor, const char* id)
{
    return processor.parameters.getRawParameterValue (id)->load();
}

juce::MemoryBlock savedState (Processor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return blob;
}

void checkValues (const Processor& processor)
{
    const auto bpm = real (processor, Processor::manualBpmId);
    const auto useHost = real (processor, Processor::useHostId);
    check (std::isfinite (bpm) && bpm >= 20.0f && bpm <= 300.0f, "manual tempo out of range");
    check (std::abs (bpm * 100.0f - std::round (bpm * 100.0f)) < 0.05f, "manual tempo off the 0.01 grid");
    check (useHost == 0.0f || useHost == 1.0f, "switch neither on nor off");
}

/** The text inside the framework's state wrapper, read by its rules: more
    than 8 bytes, the magic number, a stored length above 0 read as signed,
    the smaller of the two lengths, up to a zero byte. */
std::optional<std::string> unwrap (const std::uint8_t* data, std::size_t size)
{
    if (size <= 8 || juce::ByteOrder::littleEndianInt (data) != 0x21324356)
        return std::nullopt;

    const auto stored = static_cast<int> (juce::ByteOrder::littleEndianInt (data + 4));

    if (stored <= 0)
        return std::nullopt;

    std::string text (reinterpret_cast<const char*> (data) + 8, std::min (size - 8, static_cast<std::size_t> (stored)));
    return text.substr (0, text.find ('\0'));
}

/** The value a well-formed state document gives the parameter: that of the
    last PARAM child naming it (the framework's value-tree state sets the
    parameter from each such child in turn), snapped to the parameter's grid,
    when it is a plain decimal number within range. Nothing when the
    document makes no such claim. */
std::optional<float> claimedValue (const ExpatVerdict& verdict, const Processor& processor, const char* id)
{
    const std::map<std::string, std::string>* last = nullptr;

    for (const auto& [name, attributes] : verdict.children)
        if (const auto named = attributes.find ("id"); name == "PARAM" && named != attributes.end() && named->second == id)
            last = &attributes;

    const auto text = last != nullptr ? last->find ("value") : std::map<std::string, std::string>::const_iterator();

    if (last == nullptr || text == last->end() || text->second.empty()
        || text->second.find_first_not_of ("0123456789.+-eE") != std::string::npos)
        return std::nullopt;

    errno = 0;
    char* end = nullptr;
    const auto value = std::strtod (text->second.c_str(), &end);
    const auto& range = dynamic_cast<const juce::RangedAudioParameter*> (processor.parameters.getParameter (id))->getNormalisableRange();

    if (errno == ERANGE || *end != '\0' || end == text->second.c_str() || value < range.start || value > range.end)
        return std::nullopt;

    return range.snapToLegalValue (static_cast<float> (value));
}

/** What the processor saves is one its reader takes, and restores to the
    same values and editor size in an instance that held others. */
void checkRoundTrip (Processor& processor, Processor& second)
{
    const auto saved = savedState (processor);
    const auto text = unwrap (static_cast<const std::uint8_t*> (saved.getData()), saved.getSize());
    const auto verdict = text.has_value() ? judgeWithExpat (text->data(), text->size(), stateLimits) : ExpatVerdict {};
    check (verdict.readable && namedAs (verdict.rootName, "PARAMETERS"), "saved state beyond its reader's limits");

    const auto bpm = real (processor, Processor::manualBpmId);
    setParameter (second, Processor::useHostId, 1.0f - real (processor, Processor::useHostId));
    setParameter (second, Processor::manualBpmId, bpm < 100.0f ? 300.0f : 20.0f);
    second.storeEditorSize (1, 1);

    second.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));

    for (const auto* id : { Processor::useHostId, Processor::manualBpmId })
        check (real (second, id) == real (processor, id), "saved state restores to other values");

    check (second.getStoredEditorSize ({ -1, -1 }) == processor.getStoredEditorSize ({ -1, -1 }),
           "saved state restores to another editor size");
}

struct Fixture
{
    ScopedTemporaryHome home;
    juce::ScopedJuceInitialiser_GUI juce;
    Processor processor, second;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static Fixture fixture;
    auto& processor = fixture.processor;

    if (size > static_cast<std::size_t> (std::numeric_limits<int>::max()))
        return 0;

    setParameter (processor, Processor::useHostId, 0.0f);
    setParameter (processor, Processor::manualBpmId, knownBpm);
    processor.storeEditorSize (knownSize.x, knownSize.y);
    const auto before = savedState (processor);

    processor.setStateInformation (data, static_cast<int> (size));
    checkValues (processor);

    const auto text = unwrap (data, size);
    const auto verdict = text.has_value() ? judgeWithExpat (text->data(), text->size(), stateLimits) : ExpatVerdict {};

    if (! verdict.readable || ! namedAs (verdict.rootName, "PARAMETERS"))
    {
        check (savedState (processor) == before, "unreadable input changed the state");
    }
    else
    {
        // A good state is applied, not refused: its values taken, its root
        // the state's root now.
        for (const auto* id : { Processor::useHostId, Processor::manualBpmId })
            if (const auto claimed = claimedValue (verdict, processor, id))
                check (std::abs (real (processor, id) - *claimed) <= 1.0e-3f, "a good state's value was not restored");

        const auto after = savedState (processor);
        const auto saved = unwrap (static_cast<const std::uint8_t*> (after.getData()), after.getSize());
        const auto savedVerdict = saved.has_value() ? judgeWithExpat (saved->data(), saved->size(), { 1 << 30, 1 << 20, 1 << 20 }) : ExpatVerdict {};
        check (savedVerdict.rootName == verdict.rootName, "readable state not restored");
    }

    checkRoundTrip (processor, fixture.second);
    return 0;
}
