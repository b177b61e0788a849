// The reader for outside XML on documents of growing size, with Google
// Benchmark's fit of the time to the size: it must stay linear, also for
// attribute values full of character references (which the framework's own
// parser reads in time that grows faster than the size).

#include "common/OutsideXml.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
std::string documentOfSize (std::size_t bytes, const std::string& unit)
{
    std::string value;
    while (value.size() + unit.size() < bytes)
        value += unit;
    return "<PROPERTIES><VALUE name=\"x\" val=\"" + value + "\"/></PROPERTIES>";
}

void readAttributeValue (benchmark::State& state, const std::string& unit)
{
    const auto text = documentOfSize (static_cast<std::size_t> (state.range (0)), unit);
    const OutsideXml::Limits limits { text.size(), 8, 16 };

    for (auto _ : state)
        benchmark::DoNotOptimize (OutsideXml::parse (text.data(), text.size(), limits));

    state.SetComplexityN (state.range (0));
    state.SetBytesProcessed (static_cast<int64_t> (state.iterations()) * static_cast<int64_t> (text.size()));
}

void BM_OutsideXmlPlainAttribute (benchmark::State& state) { readAttributeValue (state, "xxxxx"); }
void BM_OutsideXmlReferencesInAttribute (benchmark::State& state) { readAttributeValue (state, "xx&lt;"); }
} // namespace

BENCHMARK (BM_OutsideXmlPlainAttribute)->RangeMultiplier (4)->Range (16 << 10, 1 << 20)->Complexity();
BENCHMARK (BM_OutsideXmlReferencesInAttribute)->RangeMultiplier (4)->Range (16 << 10, 1 << 20)->Complexity();
