// JMESPath engine speed: the compliance suite's benchmark cases, and a typical query over large
// analysis results at several sizes (time should grow linearly with the document).
#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "platform/jmespath/jmespath.h"
#include "platform/json/document.h"

namespace {

using nlohmann::json;
namespace jp = vexa::platform::jmespath;

// --- the suite's own benchmark cases ---

struct SuiteCase {
  std::string kind;  // "parse": compile only; "full": compile and evaluate
  std::string expression;
  // Shared, so that copying a case into its registered benchmark copies a pointer and not the
  // parsed document.
  std::shared_ptr<vexa::platform::json::Document> given;
};

// Parsing runs with exceptions off: a missing or malformed file gives a discarded value, which is
// no array, so the list comes back empty and the analysis benchmarks can still run. The at() calls
// do throw on a missing member, so a group needs "cases", and a case with "bench" also needs
// "expression" and its group's "given".
std::vector<SuiteCase> LoadSuiteCases() {
  std::ifstream in(std::string(VEXA_TEST_DATA_DIR) + "/jmespath-compliance/benchmarks.json");
  json suite = json::parse(in, nullptr, false);
  std::vector<SuiteCase> cases;
  if (!suite.is_array()) return cases;
  for (const json& group : suite) {
    for (const json& c : group.at("cases")) {
      if (!c.contains("bench")) continue;
      // The engine searches the compact document, not the nlohmann tree, so the input goes through
      // text once here. This happens before anything is timed.
      auto given = vexa::platform::json::ParseDocument(group.at("given").dump());
      if (!given) continue;
      cases.push_back({c.at("bench").get<std::string>(), c.at("expression").get<std::string>(),
                       std::make_shared<vexa::platform::json::Document>(std::move(*given))});
    }
  }
  return cases;
}

// Compiling is inside the loop for both kinds. A "full" figure therefore contains the compile
// time, and any kind other than "full" is timed as compile only.
void RunSuiteCase(benchmark::State& state, const SuiteCase& c) {
  for (auto _ : state) {
    auto compiled = jp::Expression::Compile(c.expression);
    if (!compiled) {
      state.SkipWithError(compiled.error().message.c_str());
      return;
    }
    if (c.kind == "full") {
      // A fresh arena per iteration keeps memory from piling up over the run. It is declared
      // before the result and so outlives it.
      vexa::platform::json::Arena arena;
      auto result = compiled->Search(c.given->root(), arena);
      benchmark::DoNotOptimize(result);
    } else {
      benchmark::DoNotOptimize(compiled);
    }
  }
}

// --- a large analysis result ---

const char* const kSemanticTypes[] = {"neop", "dsyn", "sosy", "phsu", "diap", "bpoc", "topp", "fndg", "lbpr", "orch"};

// The caller's seed is advanced in place, so successive concepts differ while a run can be
// repeated exactly. The product wraps modulo 2^32, and the low 8 bits, the least random ones of
// such a generator, are dropped, leaving 0 to 16,777,215. Seed 42 first yields 13273358, which
// modulo 9,000,000 is 4273358 and gives the cui C5273358.
json MakeConcept(std::uint32_t& seed, int begin) {
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) & 0xFFFFFF;
  };
  std::string cui = "C" + std::to_string(1000000 + next() % 9000000);
  const char* semantic = kSemanticTypes[next() % 10];
  // The trailing underscore is needed because concept is a keyword since C++20. The braced list is
  // evaluated from left to right, which fixes the order of the draws.
  json concept_ = {
      {"cui", cui},
      {"preferredName", "concept name " + std::to_string(next() % 50000)},
      {"semanticType", semantic},
      {"type", std::string("umls.") + semantic},
      {"begin", begin},
      {"end", begin + 12},
      {"coveredText", "covered text " + std::to_string(next() % 1000)},
      {"source", "umls"},
      {"sourceVersion", "2020AA"},
      {"vocabs", "MTH,NCI,SNOMEDCT_US,MSH"},
      {"snomedConceptId", std::to_string(100000000 + next() % 900000000)},
      {"negated", next() % 7 == 0},
      {"hypothetical", false},
      {"insightModelData", {{"diagnosis", {{"usage", {{"explicitScore", 0.5}, {"implicitScore", 0.01}}}}}}},
  };
  return concept_;
}

// An analysis-like document of about `megabytes` MB: containers of concepts and attributes.
json MakeAnalysis(int megabytes) {
  const std::size_t target = static_cast<std::size_t>(megabytes) * 1000 * 1000;
  // The fixed seed makes two calls with the same size return the same document. BM_AnalysisQuery
  // depends on that when it builds the analysis again to measure it.
  std::uint32_t seed = 42;
  json containers = json::array();
  std::size_t size = 0;
  while (size < target) {
    json concepts = json::array();
    // Offsets start again in each container and run from 0 to 9980.
    for (int i = 0; i < 500; ++i) concepts.push_back(MakeConcept(seed, i * 20));
    json attributes = json::array();
    for (int i = 0; i < 50; ++i) {
      attributes.push_back(
          {{"name", "Diagnosis"}, {"begin", i}, {"end", i + 5}, {"preferredName", "attribute " + std::to_string(i)}});
    }
    json container = {{"data", {{"concepts", std::move(concepts)}, {"attributeValues", std::move(attributes)}}},
                      {"metadata", {{"language", "en"}}}};
    // Only the containers are counted, not the object around them. The loop ends with the
    // container that reaches the target, so the excess is less than one container of 500 concepts
    // and 50 attributes.
    size += container.dump().size();
    containers.push_back(std::move(container));
  }
  return json{{"unstructured", std::move(containers)}};
}

// The analysis as the plugin holds it: parsed once into a compact document.
const vexa::platform::json::Document& Analysis(int megabytes) {
  // A std::map does not move its elements on insertion, so a reference handed out for one size
  // stays valid when another size is added.
  static std::map<int, vexa::platform::json::Document> documents;
  auto it = documents.find(megabytes);
  if (it == documents.end()) {
    auto parsed = vexa::platform::json::ParseDocument(MakeAnalysis(megabytes).dump());
    it = documents.emplace(megabytes, std::move(parsed.value())).first;
  }
  return it->second;
}

constexpr const char* kQuery = "unstructured[*].data.concepts[?semanticType=='neop'].preferredName";

void BM_AnalysisQuery(benchmark::State& state) {
  const auto& doc = Analysis(static_cast<int>(state.range(0)));
  // Compiled once before the loop: this measures the search alone, unlike the suite cases.
  auto compiled = jp::Expression::Compile(kQuery);
  if (!compiled) {
    state.SkipWithError(compiled.error().message.c_str());
    return;
  }
  std::size_t matches = 0;
  for (auto _ : state) {
    vexa::platform::json::Arena arena;
    auto result = compiled->Search(doc.root(), arena);
    if (!result) {
      state.SkipWithError(result.error().message.c_str());
      return;
    }
    // Reset on each pass, so the counter shows the matches of one search and not a running total.
    // The query projects over the containers and gives one list of names per container, hence the
    // sum of their sizes.
    matches = 0;
    for (const auto& container : result->Elements()) matches += container.Size();
    benchmark::DoNotOptimize(result);
  }
  // The compact document does not keep its text size here, so the same analysis is generated
  // again, after the timed loop, just to measure its text.
  const double bytes = static_cast<double>(MakeAnalysis(static_cast<int>(state.range(0))).dump().size());
  state.counters["doc_MB"] = bytes / 1e6;
  state.counters["matches"] = static_cast<double>(matches);
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
}
BENCHMARK(BM_AnalysisQuery)->Arg(5)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond);

// A result that is a whole subtree is handed out as the document's own node, whatever its size.
constexpr const char* kSubtree = "unstructured[0].data";

void BM_SubtreeRefers(benchmark::State& state) {
  const auto& doc = Analysis(static_cast<int>(state.range(0)));
  auto compiled = jp::Expression::Compile(kSubtree);
  for (auto _ : state) {
    vexa::platform::json::Arena arena;
    auto result = compiled->Search(doc.root(), arena);
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_SubtreeRefers)->Arg(20)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // The cases come from a data file, so they are registered at run time, which has to happen
  // before RunSpecifiedBenchmarks. Cutting the expression to 60 characters keeps the report
  // readable and affects only the name.
  static const std::vector<SuiteCase> suite = LoadSuiteCases();
  for (const SuiteCase& c : suite) {
    std::string name = "Suite/" + c.kind + "/" + c.expression.substr(0, 60);
    benchmark::RegisterBenchmark(name.c_str(), RunSuiteCase, c);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
