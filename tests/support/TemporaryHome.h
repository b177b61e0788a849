#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <optional>
#include <string>

#if ! JUCE_WINDOWS
    #include <cerrno>
    #include <spawn.h>
    #include <sys/wait.h>

extern char** environ;
#endif

namespace TemporaryHomeDetail
{
/** Sets an environment variable of this process (and of the programs it
    starts), or removes it. */
inline void setVariable (const char* name, const std::optional<std::string>& value)
{
#if JUCE_WINDOWS
    // An empty value removes the variable; the system's own environment
    // changes too, so that the framework's calls see it.
    ::_putenv_s (name, value.has_value() ? value->c_str() : "");
#else
    if (value.has_value())
        ::setenv (name, value->c_str(), 1);
    else
        ::unsetenv (name);
#endif
}
} // namespace TemporaryHomeDetail

/** Points the user's folders at a fresh temporary folder for its lifetime, so
    that nothing a test runs (the plug-in's settings file, the framework's own
    files) can touch a real user's files; then puts the previous values back
    and removes the folder. The folders are HOME and the XDG folders
    (Linux), CFFIXED_USER_HOME (macOS, which the framework's home folder
    follows there, not HOME), and on Windows the profile and application
    data folders, which the settings file and the framework's LV2 host take
    from the environment there. */
class ScopedTemporaryHome
{
public:
    ScopedTemporaryHome()
    {
        folder.createDirectory();

        for (size_t i = 0; i < std::size (variables); ++i)
        {
            if (const auto* value = std::getenv (variables[i].name))
                previous[i] = value;

            const auto path = variables[i].sub[0] == 0 ? folder : folder.getChildFile (variables[i].sub);
            TemporaryHomeDetail::setVariable (variables[i].name, path.getFullPathName().toStdString());
        }
    }

    ~ScopedTemporaryHome()
    {
        for (size_t i = 0; i < std::size (variables); ++i)
            TemporaryHomeDetail::setVariable (variables[i].name, previous[i]);

        folder.deleteRecursively (false);
    }

    const juce::File& getFolder() const { return folder; }

private:
    struct Variable
    {
        const char* name;
        const char* sub;
    };

    static constexpr Variable variables[]
    {
        { "HOME", "" },
#if JUCE_WINDOWS
            { "USERPROFILE", "" },
            { "APPDATA", "AppData/Roaming" },
            { "LOCALAPPDATA", "AppData/Local" },
#else
            { "CFFIXED_USER_HOME", "" },
            { "XDG_CONFIG_HOME", ".config" },
            { "XDG_DATA_HOME", ".local/share" },
            { "XDG_CACHE_HOME", ".cache" },
#endif
    };

    const juce::File folder { juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getNonexistentChildFile ("zenthar-test-home-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()), {}, false) };
    std::optional<std::string> previous[std::size (variables)];

    ScopedTemporaryHome (const ScopedTemporaryHome&) = delete;
    ScopedTemporaryHome& operator= (const ScopedTemporaryHome&) = delete;
};

/** A test binary's main in a private home that the process has from its
    very start: some frameworks read the user's folders from the environment
    only once, when the process starts (macOS's CFFIXED_USER_HOME may be
    one). The first start makes the home, points the environment at it and
    runs this same binary again with the same arguments, waits for it, removes
    the home and returns its exit status; the second start, which finds
    privateHomeVariable set, runs the tests. On Windows the tests run in the
    first start: the settings file and the framework's LV2 host read the
    folders from the environment whenever they look, and the framework's own
    folders follow the shell, not the environment, at any time. */
class PrivateHomeProcess
{
public:
    /** The private home's path, in the environment of the process that runs
        the tests. */
    static constexpr const char* privateHomeVariable = "ZENTHAR_PRIVATE_HOME";

    /** The private home the tests run in; none before run. */
    static juce::File folder()
    {
        const auto* path = std::getenv (privateHomeVariable);
        return path != nullptr ? juce::File (juce::String::fromUTF8 (path)) : juce::File();
    }

    /** Runs runTests (int argc, char** argv) in the private home. */
    template <typename RunTests>
    static int run (int argc, char** argv, RunTests&& runTests)
    {
        if (folder() != juce::File())
            return runTests (argc, argv);

        const ScopedTemporaryHome home;
        TemporaryHomeDetail::setVariable (privateHomeVariable, home.getFolder().getFullPathName().toStdString());
#if JUCE_WINDOWS
        const auto status = runTests (argc, argv);
#else
        const auto status = runAgain (argv);
#endif
        TemporaryHomeDetail::setVariable (privateHomeVariable, std::nullopt);
        return status;
    }

private:
#if ! JUCE_WINDOWS
    /** This binary started again with the same arguments and this process's
        environment; its exit status (128 + the signal that ended it). */
    static int runAgain (char** argv)
    {
        constexpr int failedToStart = 127;
        const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
        pid_t child = 0;

        if (posix_spawn (&child, self.getFullPathName().toRawUTF8(), nullptr, nullptr, argv, environ) != 0)
            return failedToStart;

        int status = 0;

        while (waitpid (child, &status, 0) < 0)
            if (errno != EINTR)
                return failedToStart;

        return WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
    }
#endif
};
