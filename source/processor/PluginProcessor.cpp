// The audio processor, in this order: parameter layout and file-local
// helpers; the host boundary (buses, pass-through, tempo capture, editor,
// programs); the session state and the editor size kept on it; the effective
// tempo; the timing rows and their number text; the plug-in entry point.

#include "PluginProcessor.h"

#include "../common/HostState.h"
#include "../common/NumberText.h"
#include "../common/OutsideXml.h"
#include "../editor/PluginEditor.h"

#include <array>
#include <cstring>

namespace
{
constexpr double defaultManualBpm = 120.0;
constexpr double lowestBpm = 1.0;
constexpr std::array<int, ZentharCalculatorAudioProcessor::numTimingRows> noteDivisors { 1, 2, 4, 8, 16, 32, 64, 128, 256, 512 };

// The framework's XML-in-binary state wrapper: magic number, text length,
// UTF-8 text, zero byte.
constexpr juce::uint32 stateMagicNumber = 0x21324356;
constexpr int stateHeaderBytes = 8;

// A saved state is a few hundred bytes, two levels deep; anything far beyond
// that did not come from this plug-in. What the plug-in saves is held to the
// same limits, and the format wrappers refuse a state larger than they allow
// before decoding it (HostState).
const OutsideXml::Limits stateLimits { HostState::maxTextBytes, 16, 32 };

// The parameter children of the state tree, as the framework writes them.
const juce::Identifier paramType ("PARAM"), idKey ("id"), valueKey ("value");

// The state tree of a restored document, every attribute kept as the text it
// is. The framework's ValueTree::fromXml would decode an attribute named
// "base64:..." into binary data of whatever size its text names; here it is
// text like any other, costs its bytes and is written back unchanged. A value
// tree holds no text, so text elements are dropped, as the framework drops
// them. The reader's depth limit bounds the recursion.
juce::ValueTree treeFromDocument (const juce::XmlElement& element)
{
    juce::ValueTree tree (element.getTagName());

    for (int i = 0; i < element.getNumAttributes(); ++i)
        tree.setProperty (element.getAttributeName (i), element.getAttributeValue (i), nullptr);

    for (const auto* child : element.getChildIterator())
        if (! child->isTextElement())
            tree.appendChild (treeFromDocument (*child), nullptr);

    return tree;
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    using Processor = ZentharCalculatorAudioProcessor;

    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { Processor::useHostId, 0 },
                                                            "Use Host BPM",
                                                            true));
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { Processor::manualBpmId, 0 },
                                                             "Manual BPM",
                                                             juce::NormalisableRange<float> (20.0f, 300.0f, 0.01f),
                                                             static_cast<float> (defaultManualBpm)));
    return layout;
}

// Anything not above the floor, NaN included, becomes the floor.
double atLeastOneBpm (double bpm)
{
    return bpm > lowestBpm ? bpm : lowestBpm;
}

juce::String noteLabel (int divisor)
{
    auto label = "1/" + juce::String (divisor);

    switch (divisor)
    {
        case 1:
            return label + "\n(1 Bar)";
        case 2:
            return label + "\n(2 Beats)";
        case 4:
            return label + "\n(1 Beat)";
        default:
            return label;
    }
}
}

//==============================================================================
ZentharCalculatorAudioProcessor::ZentharCalculatorAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    , parameters (*this, nullptr, "PARAMETERS", createParameterLayout())
{
}

ZentharCalculatorAudioProcessor::~ZentharCalculatorAudioProcessor() = default;

const juce::String ZentharCalculatorAudioProcessor::getName() const { return "Zenthar Calculator"; }

void ZentharCalculatorAudioProcessor::prepareToPlay (double, int) {}
void ZentharCalculatorAudioProcessor::releaseResources() {}

void ZentharCalculatorAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    for (auto channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
        buffer.clear (channel, 0, buffer.getNumSamples());

    if (auto* currentPlayHead = getPlayHead())
    {
        if (const auto position = currentPlayHead->getPosition())
        {
            if (const auto bpm = position->getBpm())
            {
                hostBpm.store (*bpm);
                hostBpmValid.store (true);
            }
        }
    }
}

double ZentharCalculatorAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool ZentharCalculatorAudioProcessor::acceptsMidi() const { return false; }
bool ZentharCalculatorAudioProcessor::producesMidi() const { return false; }
bool ZentharCalculatorAudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* ZentharCalculatorAudioProcessor::createEditor()
{
    return new ZentharCalculatorAudioProcessorEditor (*this);
}

bool ZentharCalculatorAudioProcessor::hasEditor() const { return true; }

int ZentharCalculatorAudioProcessor::getNumPrograms() { return 1; }
int ZentharCalculatorAudioProcessor::getCurrentProgram() { return 0; }
void ZentharCalculatorAudioProcessor::setCurrentProgram (int) {}
const juce::String ZentharCalculatorAudioProcessor::getProgramName (int) { return {}; }
void ZentharCalculatorAudioProcessor::changeProgramName (int, const juce::String&) {}

//==============================================================================
void ZentharCalculatorAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const juce::ScopedLock lock (stateLock);
    const auto state = parameters.copyState();

    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);

    // A restored document can come out larger than it went in: the
    // framework's writer escapes characters (six bytes for a '"'), the
    // parameters add the values their children lacked, the editor adds its
    // size. What the restore would refuse is saved without what has no effect.
    if (readStateDocument (destData.getData(), static_cast<int> (destData.getSize())) == nullptr)
        if (const auto xml = withoutWhatHasNoEffect (state).createXml())
            copyXmlToBinary (*xml, destData);
}

// The wrapper is read exactly as the framework's getXmlFromBinary reads it (a
// length that reads as negative or zero is refused, bytes past the stored
// length are ignored, the text ends at a zero byte), but the text is read by
// the outside-XML reader, never by the framework's parser.
std::unique_ptr<juce::XmlElement> ZentharCalculatorAudioProcessor::readStateDocument (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= stateHeaderBytes || juce::ByteOrder::littleEndianInt (data) != stateMagicNumber)
        return {};

    const auto storedLength = static_cast<int> (juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4)));

    if (storedLength <= 0)
        return {};

    const auto* text = static_cast<const char*> (data) + stateHeaderBytes;
    auto numBytes = static_cast<std::size_t> (juce::jmin (sizeInBytes - stateHeaderBytes, storedLength));

    if (const auto* zero = static_cast<const char*> (std::memchr (text, 0, numBytes)))
        numBytes = static_cast<std::size_t> (zero - text);

    return OutsideXml::parse (text, numBytes, stateLimits);
}

void ZentharCalculatorAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = readStateDocument (data, sizeInBytes);

    if (xml == nullptr || ! xml->hasTagName (parameters.state.getType()))
        return;

    auto restored = treeFromDocument (*xml);
    sanitiseParameterChildren (restored);
    keepParametersMissingFrom (restored);

    const juce::ScopedLock lock (stateLock);
    parameters.replaceState (restored);
}

void ZentharCalculatorAudioProcessor::storeEditorSize (int width, int height)
{
    const juce::ScopedLock lock (stateLock);
    parameters.state.setProperty (editorWidthKey, width, nullptr);
    parameters.state.setProperty (editorHeightKey, height, nullptr);
}

juce::Point<int> ZentharCalculatorAudioProcessor::getStoredEditorSize (juce::Point<int> fallback) const
{
    const juce::ScopedLock lock (stateLock);
    return { NumberText::readWholeNumber (parameters.state.getProperty (editorWidthKey), fallback.x),
             NumberText::readWholeNumber (parameters.state.getProperty (editorHeightKey), fallback.y) };
}

void ZentharCalculatorAudioProcessor::sanitiseParameterChildren (juce::ValueTree& restored) const
{
    // The framework sets a parameter from every child whose "id" names it,
    // in turn (the last one wins), whatever the child's type, and takes its
    // "value" as it stands. Only PARAM children may set a parameter, and
    // only with a finite value within range.
    for (auto i = restored.getNumChildren(); --i >= 0;)
    {
        auto child = restored.getChild (i);
        const auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameters.getParameter (child[idKey].toString()));

        if (parameter == nullptr)
            continue;

        if (child.getType() != paramType)
        {
            restored.removeChild (i, nullptr);
            continue;
        }

        if (! child.hasProperty (valueKey))
            continue;

        const auto value = NumberText::readLeadingDouble (child[valueKey].toString());
        const auto& range = parameter->getNormalisableRange();

        // What is not a finite number counts as missing: the default. What is
        // reaches the framework as a number already limited to the range.
        if (! value.has_value())
            child.removeProperty (valueKey, nullptr);
        else
            child.setProperty (valueKey, juce::jlimit<double> (range.start, range.end, *value), nullptr);
    }
}

void ZentharCalculatorAudioProcessor::keepParametersMissingFrom (juce::ValueTree& restored) const
{
    // A parameter the document does not mention keeps its current value (the
    // framework would otherwise reset it to its default).
    for (auto* parameter : getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);

        if (ranged != nullptr && ! restored.getChildWithProperty (idKey, ranged->getParameterID()).isValid())
            restored.appendChild (childHoldingValueOf (*ranged), nullptr);
    }
}

juce::ValueTree ZentharCalculatorAudioProcessor::withoutWhatHasNoEffect (const juce::ValueTree& state) const
{
    // The root's name, the editor size as the whole numbers it reads as, and
    // one PARAM child per parameter with its value: a few hundred bytes.
    juce::ValueTree kept (state.getType());

    for (const auto* key : { editorWidthKey, editorHeightKey })
        if (const auto size = NumberText::readWholeNumber (state[key]))
            kept.setProperty (key, *size, nullptr);

    for (auto* parameter : getParameters())
        if (const auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            kept.appendChild (childHoldingValueOf (*ranged), nullptr);

    return kept;
}

juce::ValueTree ZentharCalculatorAudioProcessor::childHoldingValueOf (const juce::RangedAudioParameter& parameter)
{
    juce::ValueTree child (paramType);
    child.setProperty (idKey, parameter.getParameterID(), nullptr);
    child.setProperty (valueKey, parameter.convertFrom0to1 (parameter.getValue()), nullptr);
    return child;
}

bool ZentharCalculatorAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto input = layouts.getMainInputChannelSet();

    if (input != layouts.getMainOutputChannelSet())
        return false;

    return input == juce::AudioChannelSet::mono() || input == juce::AudioChannelSet::stereo();
}

//==============================================================================
bool ZentharCalculatorAudioProcessor::isSwitchOn (const std::atomic<float>* rawUseHost)
{
    return rawUseHost == nullptr || rawUseHost->load() > 0.5f;
}

double ZentharCalculatorAudioProcessor::getEffectiveBpm() const
{
    if (isSwitchOn (parameters.getRawParameterValue (useHostId)) && hostBpmValid.load())
        return atLeastOneBpm (hostBpm.load());

    const auto* manual = parameters.getRawParameterValue (manualBpmId);
    return atLeastOneBpm (manual != nullptr ? static_cast<double> (manual->load()) : defaultManualBpm);
}

std::vector<ZentharCalculatorAudioProcessor::DisplayRow> ZentharCalculatorAudioProcessor::buildRows (double bpm) const
{
    const auto wholeNoteMs = 60000.0 / atLeastOneBpm (bpm) * 4.0;

    std::vector<DisplayRow> rows;
    rows.reserve (noteDivisors.size());

    for (const auto divisor : noteDivisors)
    {
        const auto straight = wholeNoteMs / divisor;
        const auto dotted = straight * 1.5;
        const auto triplet = straight * (2.0 / 3.0);

        rows.push_back ({ noteLabel (divisor),
                          formatCell (straight, 1000.0 / straight),
                          formatCell (dotted, 1000.0 / dotted),
                          formatCell (triplet, 1000.0 / triplet) });
    }

    return rows;
}

juce::String ZentharCalculatorAudioProcessor::formatCell (double ms, double hz)
{
    return NumberText::formatTwoDecimals (ms) + " ms / " + NumberText::formatTwoDecimals (hz) + " Hz";
}

//==============================================================================
// The framework's plug-in clients call this once per instance and own the result.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new ZentharCalculatorAudioProcessor();
}
