// Printing a large analysis-like answer in each output format.
#include <benchmark/benchmark.h>

#include <sstream>

#include <nlohmann/json.hpp>

#include "output/utilities.h"
#include "platform/json/document.h"
#include "sdk/cirrane/terminal/ui.h"

namespace {

// `n` annotations of a few members each, about 150 bytes of JSON per annotation.
nlohmann::json annotations(int n) {
  // For i = 101 this gives begin 1010, end 1018, "type 2" (101 % 3), cui C0011950, score 0.501 and
  // negated false. The cui keeps its five varying digits up to i = 88150, well beyond the largest
  // count used here.
  nlohmann::json list = nlohmann::json::array();
  for (int i = 0; i < n; ++i) {
    list.push_back({{"begin", i * 10},
                    {"end", i * 10 + 8},
                    {"coveredText", "diabetes mellitus type " + std::to_string(i % 3)},
                    {"cui", "C00" + std::to_string(11849 + i)},
                    {"score", 0.5 + (i % 100) / 1000.0},
                    {"negated", i % 2 == 0}});
  }
  return {{"unstructured", nlohmann::json::array({{{"data", {{"concepts", list}}}}})}};
}

void printIn(benchmark::State& state, const char* format, const char* query) {
  const nlohmann::json value = annotations(static_cast<int>(state.range(0)));
  std::istringstream in;
  std::ostringstream out, err;
  vexa::sdk::cirrane::terminal::TerminalUI ui(in, out, err);
  vexa::output::Utils utils(ui);
  // The printer takes a shared compact document, so the generated tree is turned into text and
  // parsed once, before timing starts.
  auto parsed = vexa::platform::json::ParseDocument(value.dump());
  if (!parsed) {
    state.SkipWithError("no JSON");
    return;
  }
  const vexa::core::ResultValue result = std::make_shared<const vexa::platform::json::Document>(std::move(*parsed));
  for (auto _ : state) {
    // Empties the stream, which would otherwise collect the output of every pass.
    out.str("");
    if (!utils.PrintOutput(result, vexa::output::ParseOutputFormat(format), query)) {
      state.SkipWithError("printing failed");
      break;
    }
    // Calling str() copies the whole output, and that copy is part of the measured time.
    benchmark::DoNotOptimize(out.str().size());
  }
  // An item is one annotation, so the rates for 1000 and 50000 can be compared directly: equal
  // rates mean linear growth.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_Json(benchmark::State& state) {
  printIn(state, "json", "");
}
void BM_Yaml(benchmark::State& state) {
  printIn(state, "yaml", "");
}
// The query leads to the list of annotations instead of the object wrapped around it.
void BM_Table(benchmark::State& state) {
  printIn(state, "table", "unstructured[0].data.concepts");
}

BENCHMARK(BM_Json)->Arg(1000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Yaml)->Arg(1000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Table)->Arg(1000)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
