// What the tests themselves rely on, on every platform: the private home
// every test binary runs in (the framework's home folder and the settings
// files inside it), and the settings file's place as the host tests
// find it without the plug-in's code.

#include "editor/PluginEditor.h"
#include "standalone/StandaloneSettings.h"
#include "support/SettingsFileLocation.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>

TEST (TestEnvironment, TheFrameworksHomeFolderIsThePrivateOne)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    std::cout << "the framework's home folder: " << home.getFullPathName() << std::endl;

#if JUCE_WINDOWS
    GTEST_SKIP() << "the framework's home folder on Windows is the shell's profile, which follows no environment; "
                    "the settings files' places are checked on their own";
#else
    const auto privateHome = PrivateHomeProcess::folder();
    ASSERT_TRUE (privateHome.isDirectory()) << "the tests run in no private home";
    EXPECT_EQ (home.getFullPathName(), privateHome.getFullPathName());
    EXPECT_TRUE (home.getFileName().startsWith ("zenthar-test-home-")) << "a real user's home folder: " << home.getFullPathName();
#endif
}

TEST (TestEnvironment, TheSettingsFilesAreInThePrivateHome)
{
    const auto privateHome = PrivateHomeProcess::folder();
    ASSERT_TRUE (privateHome.isDirectory()) << "the tests run in no private home";

    for (const auto& file : { ZentharCalculatorAudioProcessorEditor::settingsFileOptions().getDefaultFile(),
                              StandaloneSettings::options (JucePlugin_Name).getDefaultFile() })
        EXPECT_TRUE (file.isAChildOf (privateHome)) << file.getFullPathName() << " is outside " << privateHome.getFullPathName();
}

TEST (TestEnvironment, TheHostTestsFindTheSettingsFileWhereTheEditorKeepsIt)
{
    EXPECT_EQ (SettingsFileLocation::getDefaultFile().getFullPathName(),
               ZentharCalculatorAudioProcessorEditor::settingsFileOptions().getDefaultFile().getFullPathName());
}
