#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

/** A play head whose position a test sets directly. */
class TestPlayHead : public juce::AudioPlayHead
{
public:
    /** No position at all when false. */
    bool hasPosition = true;

    /** The tempo the position reports, or none. */
    std::optional<double> bpm;

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! hasPosition)
            return {};

        PositionInfo info;
        if (bpm.has_value())
            info.setBpm (*bpm);
        return info;
    }
};
