// Reading a settings file of growing numbers of values, with Google
// Benchmark's fit of the time to the number: it must stay linear (the
// framework's way of adding each value searches those read so far).

#include "common/SettingsFile.h"

#include <benchmark/benchmark.h>

namespace
{
/** A settings folder of the benchmark's own, away from the user's. */
juce::PropertiesFile::Options optionsInFolder (const juce::File& folder)
{
    juce::PropertiesFile::Options options;
    options.applicationName = "SettingsFileBench";
    options.filenameSuffix = "settings";
    options.folderName = folder.getFullPathName();
    options.millisecondsBeforeSaving = -1;
    return options;
}

void BM_SettingsFileRead (benchmark::State& state)
{
    const auto numKeys = static_cast<int> (state.range (0));
    const juce::TemporaryFile folder;
    const auto options = optionsInFolder (folder.getFile());

    juce::String text ("<PROPERTIES>");

    for (int i = 0; i < numKeys; ++i)
        text << "<VALUE name=\"k" << i << "\" val=\"1\"/>";

    text << "</PROPERTIES>";
    folder.getFile().createDirectory();
    options.getDefaultFile().replaceWithText (text);

    for (auto _ : state)
    {
        SettingsFile settings (options);
        benchmark::DoNotOptimize (settings.getAllProperties().size());
    }

    folder.getFile().deleteRecursively();
    state.SetComplexityN (numKeys);
}
} // namespace

BENCHMARK (BM_SettingsFileRead)->Arg (1000)->Arg (4000)->Arg (16000)->Arg (30000)->Unit (benchmark::kMillisecond)->Complexity();
