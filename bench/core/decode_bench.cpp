// Decoding a large JSON answer into the raw property map and writing it back: the tree of the
// small-data parser against the compact document of the data path.
#include <string>

#include <benchmark/benchmark.h>

#include "platform/json/document.h"
#include "platform/json/json.h"

namespace {

// An analysis-shaped answer of about `bytes` bytes: concepts with texts, numbers and flags.
std::string makeAnswer(std::size_t bytes) {
  // The size is checked before a concept is added, so the text passes the target by at most about
  // one concept plus the closing brackets. A target of 0 gives an empty concept list, which is
  // still valid JSON.
  std::string out = "{\"unstructured\":[{\"data\":{\"concepts\":[";
  for (int i = 0; out.size() < bytes; ++i) {
    if (i > 0) out += ',';
    // The offsets keep ids and spans regular: for i = 2 the id is C1000002, begin is 34 and end is
    // 46. The score cycles through 0.5 to 0.995 and is printed with six decimals. The doubled
    // backslash in coveredText puts a JSON escape, not the letter itself, into the text, so the
    // parser has one to decode in each concept.
    out += "{\"cui\":\"C" + std::to_string(1000000 + i) + "\",\"preferredName\":\"Concept number " + std::to_string(i) +
           " with a longer name\",\"type\":\"umls.DiseaseOrSyndrome\",\"begin\":" + std::to_string(i * 17) +
           ",\"end\":" + std::to_string(i * 17 + 12) +
           ",\"coveredText\":\"heart attack \\u00e9 <b>\",\"score\":" + std::to_string(0.5 + (i % 100) / 200.0) +
           ",\"negated\":false,\"semanticTypes\":[\"dsyn\",\"sosy\"],\"source\":\"umls\"}";
  }
  out += "]}}]}";
  return out;
}

// Built on the first call and shared from then on. The benchmarks call this before their timed
// loop, so the cost of generating 20 MiB (20,971,520 bytes) stays out of the figures, also when
// the library calls a benchmark function again with a higher iteration count.
const std::string& answer() {
  static const std::string text = makeAnswer(20u << 20);
  return text;
}

void BM_DecodeAndWriteBack(benchmark::State& state) {
  const std::string& text = answer();
  for (auto _ : state) {
    auto decoded = vexa::platform::json::Parse(text);
    if (!decoded) state.SkipWithError(decoded.error().Text().c_str());
    std::string written = vexa::platform::json::WriteCompact(*decoded);
    benchmark::DoNotOptimize(written.data());
  }
  // The rate counts bytes of input text, not of written output, so the figures of these benchmarks
  // can be compared with each other.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// The decoded tree is local to the loop body, so tearing it down is timed along with building it.
void BM_Decode(benchmark::State& state) {
  const std::string& text = answer();
  for (auto _ : state) {
    auto decoded = vexa::platform::json::Parse(text);
    benchmark::DoNotOptimize(decoded);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_WriteBack(benchmark::State& state) {
  const std::string& text = answer();
  // Parsed once ahead of the loop, so only the writer is timed.
  const auto decoded = vexa::platform::json::Parse(text);
  for (auto _ : state) {
    std::string written = vexa::platform::json::WriteCompact(*decoded);
    benchmark::DoNotOptimize(written.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// What `--output json` does with the tree: parse, then write indented.
void BM_TreeParseAndWriteIndented(benchmark::State& state) {
  const std::string& text = answer();
  for (auto _ : state) {
    auto decoded = vexa::platform::json::Parse(text);
    if (!decoded) state.SkipWithError(decoded.error().Text().c_str());
    std::string written = vexa::platform::json::WriteIndented(*decoded, 2);
    benchmark::DoNotOptimize(written.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// The copy of the text is part of the work: the document takes its buffer over.
void BM_DocumentParse(benchmark::State& state) {
  const std::string& text = answer();
  // Declared outside the loop because each document ends with its iteration. The value that
  // remains is that of the last parse, and since the text does not change, one parse stands for
  // the others.
  std::size_t arenaBytes = 0;
  for (auto _ : state) {
    auto doc = vexa::platform::json::ParseDocument(text);
    if (!doc) state.SkipWithError(doc.error().Text().c_str());
    arenaBytes = doc->arena().BytesUsed();
    benchmark::DoNotOptimize(doc->root());
  }
  state.counters["arena_MB"] = static_cast<double>(arenaBytes) / (1 << 20);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_DocumentWriteIndented(benchmark::State& state) {
  const std::string& text = answer();
  auto doc = vexa::platform::json::ParseDocument(text);
  if (!doc) state.SkipWithError(doc.error().Text().c_str());
  for (auto _ : state) {
    // AppendIndented adds to the string it is given. A string kept across iterations would grow
    // with each pass, so each one starts empty and also pays for its own buffer growth.
    std::string written;
    vexa::platform::json::AppendIndented(written, doc->root(), 2);
    benchmark::DoNotOptimize(written.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// Should come close to the sum of the two benchmarks above, and is the counterpart of the tree
// version that also parses and writes with an indent of 2.
void BM_DocumentParseAndWriteIndented(benchmark::State& state) {
  const std::string& text = answer();
  for (auto _ : state) {
    auto doc = vexa::platform::json::ParseDocument(text);
    if (!doc) state.SkipWithError(doc.error().Text().c_str());
    std::string written;
    vexa::platform::json::AppendIndented(written, doc->root(), 2);
    benchmark::DoNotOptimize(written.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

}  // namespace

BENCHMARK(BM_TreeParseAndWriteIndented)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocumentParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocumentWriteIndented)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocumentParseAndWriteIndented)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeAndWriteBack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteBack)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
