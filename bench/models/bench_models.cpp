// Decoding large analysis answers and writing their models back. The answer is built from the test fixture by
// repeating its first container until the text reaches the wanted size (5, 10, 20 MB), so the
// per-size figures show whether each step stays linear.
#include <cstddef>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "client/zanticzqxv1/models.h"
#include "core/model_form.h"
#include "platform/json/document.h"
#include "platform/json/json.h"

namespace {

using vexa::client::zanticzqxv1::AnalyticFlowBeanInput;
using vexa::client::zanticzqxv1::UnmarshalAnalyticFlowBeanInput;

// A file that cannot be opened gives an empty string, on which the parse in AnswerText throws.
std::string Fixture() {
  std::ifstream in(std::string(VEXA_TEST_DATA_DIR) + "/models/analysis_answer.json", std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// The answer text of about `megabytes` MB, built once per size.
const std::string& AnswerText(int megabytes) {
  static std::map<int, std::string> cache;
  auto it = cache.find(megabytes);
  if (it != cache.end()) return it->second;
  const nlohmann::json fixture = nlohmann::json::parse(Fixture());
  const nlohmann::json& unit = fixture.at("unstructured").at(0);
  // The extra byte stands for the comma between two containers.
  const std::size_t unitSize = vexa::platform::json::WriteCompact(unit).size() + 1;
  // The division rounds down. With a unit of 2,000 bytes, 5 MB is 5,242,880 / 2,000 = 2621 copies.
  // The fixture's other members come on top, so the text only roughly meets the target.
  const std::size_t copies = static_cast<std::size_t>(megabytes) * 1024 * 1024 / unitSize;
  // Starting from a copy keeps the members beside the container list. The unit refers into the
  // fixture and not into this copy, so it stays valid when the list is emptied below.
  nlohmann::json answer = fixture;
  auto& list = answer["unstructured"];
  list = nlohmann::json::array();
  for (std::size_t i = 0; i < copies; ++i) list.push_back(unit);
  return cache.emplace(megabytes, vexa::platform::json::WriteCompact(answer)).first->second;
}

// Parsed once per size from the cached text, so the benchmarks that start from a document do not
// time the parse. The map keeps its elements in place, so the returned reference holds while other
// sizes are added.
const vexa::platform::json::Document& AnswerDocument(int megabytes) {
  static std::map<int, vexa::platform::json::Document> cache;
  auto it = cache.find(megabytes);
  if (it != cache.end()) return it->second;
  return cache.emplace(megabytes, vexa::platform::json::ParseDocument(AnswerText(megabytes)).value()).first->second;
}

// Called after the timed loop, when the iteration count is final. The size is that of the input
// text for each benchmark here, also for those that start from a document or from models, so their
// rates share one base.
void SetBytes(benchmark::State& state) {
  const auto bytes = static_cast<std::int64_t>(AnswerText(static_cast<int>(state.range(0))).size());
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["MB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
}

void BM_ParseText(benchmark::State& state) {
  const std::string& text = AnswerText(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto document = vexa::platform::json::ParseDocument(text);
    benchmark::DoNotOptimize(document);
  }
  SetBytes(state);
}

void BM_Decode(benchmark::State& state) {
  const vexa::platform::json::Value& root = AnswerDocument(static_cast<int>(state.range(0))).root();
  for (auto _ : state) {
    // A new optional per pass, so no decode reuses storage from the one before, and freeing the
    // models is timed too.
    std::optional<AnalyticFlowBeanInput> result;
    if (!UnmarshalAnalyticFlowBeanInput(root, result)) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(result);
  }
  SetBytes(state);
}

// Writing the decoded models as text.
void BM_WriteModels(benchmark::State& state) {
  // Decoded once ahead of the loop, which leaves only the writing to be timed.
  std::optional<AnalyticFlowBeanInput> result;
  if (!UnmarshalAnalyticFlowBeanInput(AnswerDocument(static_cast<int>(state.range(0))).root(), result)) {
    state.SkipWithError("decode failed");
    return;
  }
  for (auto _ : state) {
    // The writer appends, so the string has to start empty on each pass or the output would keep
    // growing.
    std::string out;
    vexa::core::AppendModelCompact(out, *result);
    benchmark::DoNotOptimize(out);
  }
  SetBytes(state);
}

// The whole road of an answer: text in, models, text out.
void BM_TextToModelsToText(benchmark::State& state) {
  const std::string& text = AnswerText(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto document = vexa::platform::json::ParseDocument(text);
    std::optional<AnalyticFlowBeanInput> result;
    if (!document || !UnmarshalAnalyticFlowBeanInput(document->root(), result)) state.SkipWithError("decode failed");
    std::string out;
    vexa::core::AppendModelCompact(out, *result);
    benchmark::DoNotOptimize(out);
  }
  SetBytes(state);
}

// Expands to the call chain behind BENCHMARK(...), so a change here applies to the four
// registrations alike. MinTime asks for at least one second of measuring per size, which steadies
// figures made of few, long iterations.
#define VEXA_SIZES ->Arg(5)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond)->MinTime(1.0)
BENCHMARK(BM_ParseText) VEXA_SIZES;
BENCHMARK(BM_Decode) VEXA_SIZES;
BENCHMARK(BM_WriteModels) VEXA_SIZES;
BENCHMARK(BM_TextToModelsToText) VEXA_SIZES;

}  // namespace

BENCHMARK_MAIN();
