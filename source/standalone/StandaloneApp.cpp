// The Standalone app: the framework's plug-in window in an application of
// our own, which answers --help and --version in a console, says so plainly
// when there is no display instead of failing inside the window system,
// reads its settings file as carefully as the plug-in reads its own, prefers
// a running JACK server, and gives its window the product's icon.

#include "../common/SettingsFile.h"
#include "StandaloneSettings.h"

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <StandaloneIcon.h>

#include <cstdio>
#include <cstdlib>

namespace
{
const char* const productName = JucePlugin_Name;
const char* const commandName = "zenthar-calculator";

juce::PropertiesFile::Options appSettingsOptions()
{
    return StandaloneSettings::options (productName);
}

void printLine (const juce::String& line)
{
    std::fputs ((line + "\n").toRawUTF8(), stdout);
    std::fflush (stdout);
}

juce::String usage()
{
    return juce::String (productName) + " " JucePlugin_VersionString " - a tempo and note frequency reference\n\n"
           + "Usage: " + commandName + " [--help | --version]\n\n"
           + "Opens the Standalone window. Its settings (audio device, tempo, window\n"
           + "size) are kept in " + appSettingsOptions().getDefaultFile().getFullPathName() + ".\n"
           + "The audio device is picked in Options > Audio/MIDI Settings; the first\n"
           + "time, a running JACK server is used, otherwise ALSA.";
}

/** On the first start, with no audio setup saved: JACK when a server (or
    PipeWire's JACK) answers, else the framework's default, ALSA. */
void preferRunningJack (juce::AudioDeviceManager& deviceManager)
{
    for (auto* type : deviceManager.getAvailableDeviceTypes())
    {
        if (type->getTypeName() != "JACK")
            continue;

        type->scanForDevices();

        if (! type->getDeviceNames().isEmpty())
            deviceManager.setCurrentAudioDeviceType (type->getTypeName(), true);
    }
}

/** Why the app cannot open its window, or nothing when it can. The
    framework would try ":0" when DISPLAY is unset, so that is checked first:
    a program started from a console without a desktop must not pop up on
    whatever screen happens to be there. */
juce::String findDisplayProblem()
{
#if JUCE_LINUX || JUCE_BSD
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        return juce::String (productName) + " needs a desktop session, and DISPLAY is not set";
#endif

    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return juce::String (productName) + " cannot reach the display "
               + juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).quoted();

    return {};
}

class ZentharStandaloneApp : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return productName; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String& commandLine) override
    {
        const auto arguments = juce::StringArray::fromTokens (commandLine, true);

        if (arguments.contains ("--help") || arguments.contains ("-h"))
            return finishEarly (usage(), 0);

        if (arguments.contains ("--version"))
            return finishEarly (juce::String (productName) + " " JucePlugin_VersionString, 0);

        if (const auto problem = findDisplayProblem(); problem.isNotEmpty())
            return finishEarly ("no display: " + problem, 1);

#if JUCE_LINUX || JUCE_BSD
        // Looking for JACK must never start a server (which would take the
        // sound card from whatever else is playing).
        ::setenv ("JACK_NO_START_SERVER", "1", 0);
#endif

        openWindow();
    }

    void shutdown() override
    {
        mainWindow = nullptr;

        if (settings != nullptr)
            settings->saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        if (mainWindow != nullptr)
            mainWindow->pluginHolder->savePluginState();

        quit();
    }

private:
    void finishEarly (const juce::String& message, int exitCode)
    {
        if (exitCode == 0)
            printLine (message);
        else
            std::fputs ((message + "\n").toRawUTF8(), stderr);

        setApplicationReturnValue (exitCode);
        quit();
    }

    void openWindow()
    {
        settings = std::make_unique<SettingsFile> (appSettingsOptions(), StandaloneSettings::maxBytes, StandaloneSettings::isUsableValue);
        const auto firstStart = ! settings->containsKey ("audioSetup");

        mainWindow = std::make_unique<juce::StandaloneFilterWindow> (
            getApplicationName(),
            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
            settings.get(),
            false);

        if (firstStart)
            preferRunningJack (mainWindow->getDeviceManager());

        mainWindow->setIcon (juce::ImageCache::getFromMemory (StandaloneIcon::zentharcalculator256_png,
                                                              StandaloneIcon::zentharcalculator256_pngSize));
        mainWindow->setVisible (true);
    }

    std::unique_ptr<SettingsFile> settings;
    std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
};
} // namespace

// The framework's Standalone entry point creates the application here.
juce::JUCEApplicationBase* juce_CreateApplication();

juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new ZentharStandaloneApp();
}
