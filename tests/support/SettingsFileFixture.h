#pragma once

#include "editor/PluginEditor.h"

#include <gtest/gtest.h>

#include <string>

/** The per-user settings file the editor reads and writes, in the test's
    private HOME. */
inline juce::File settingsFile()
{
    return ZentharCalculatorAudioProcessorEditor::settingsFileOptions().getDefaultFile();
}

/** Removes the settings file, and the copy kept beside it, when it
    is made and when it goes. */
struct ScopedSettingsFileRemoval
{
    ScopedSettingsFileRemoval() { remove(); }
    ~ScopedSettingsFileRemoval() { remove(); }

    static void remove()
    {
        settingsFile().deleteRecursively();
        settingsFile().getSiblingFile (settingsFile().getFileName() + ".bad").deleteRecursively();
    }
};

/** A test that starts and ends with no settings file. */
class SettingsFileFixture : public testing::Test
{
protected:
    /** Puts exactly these bytes in the settings file. */
    static void writeSettingsFile (const std::string& content)
    {
        ScopedSettingsFileRemoval::remove();
        ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());
        ASSERT_TRUE (settingsFile().replaceWithData (content.data(), content.size()));
    }

private:
    ScopedSettingsFileRemoval removal;
};
