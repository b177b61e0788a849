#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Asks the processor for its editor as a host does: a new one, or the one
    already open. JUCE 9 renamed the call and keeps createEditor for the
    processor itself. */
inline juce::AudioProcessorEditor* createEditorAsAHostDoes (juce::AudioProcessor& processor)
{
#if JUCE_MAJOR_VERSION >= 9
    return processor.createEditorAndMakeActive();
#else
    return processor.createEditorIfNeeded();
#endif
}
