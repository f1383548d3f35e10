// The data path after decoding, on a generated analysis answer of 5 and 20 MB held as a compact
// document: a filter query, the YAML writer, and the table (rows from the value, then the
// printed text). Each step should grow linearly with the answer.
#include <benchmark/benchmark.h>

#include <map>
#include <sstream>

#include "analysis_text.h"
#include "output/table_data.h"
#include "platform/jmespath/jmespath.h"
#include "platform/json/document.h"
#include "platform/yaml/yaml.h"
#include "sdk/cirrane/terminal/table.h"

namespace {

namespace json = vexa::platform::json;

struct Answer {
  json::Document doc;
  std::size_t bytes = 0;  // of the text it was parsed from
};

const Answer& AnswerOf(int megabytes) {
  static std::map<int, Answer> answers;
  auto it = answers.find(megabytes);
  if (it == answers.end()) {
    std::string text = vexa::bench::AnalysisText(megabytes);
    // Taken before the text is moved into the parser, since its size cannot be relied on
    // afterwards.
    const std::size_t bytes = text.size();
    auto parsed = json::ParseDocument(std::move(text));
    // Elements of a std::map stay where they are, so references to an earlier answer survive
    // adding another size.
    it = answers.emplace(megabytes, Answer{std::move(parsed.value()), bytes}).first;
  }
  return it->second;
}

// Rates are based on the JSON text the answer came from, whatever a step itself reads or writes.
// That lets the query, the YAML writer and the table be compared.
void setBytes(benchmark::State& state, const Answer& answer) {
  state.SetBytesProcessed(static_cast<std::int64_t>(answer.bytes) * state.iterations());
}

void BM_FilterQuery(benchmark::State& state) {
  const Answer& answer = AnswerOf(static_cast<int>(state.range(0)));
  const json::Document& doc = answer.doc;
  // The answer has a single container, so the query indexes it directly and the result is one flat
  // list, whose size is the number of matches. Compiling stays outside the loop.
  auto compiled = vexa::platform::jmespath::Expression::Compile("unstructured[0].data.concepts[?semanticType=='neop']");
  std::size_t matches = 0;
  for (auto _ : state) {
    json::Arena arena;
    auto result = compiled->Search(doc.root(), arena);
    if (!result) {
      state.SkipWithError(result.error().message.c_str());
      return;
    }
    matches = result->Size();
  }
  state.counters["matches"] = static_cast<double>(matches);
  setBytes(state, answer);
}

void BM_YamlWrite(benchmark::State& state) {
  const Answer& answer = AnswerOf(static_cast<int>(state.range(0)));
  const json::Document& doc = answer.doc;
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto out = vexa::platform::yaml::Write(doc.root());
    if (!out) {
      state.SkipWithError(out.error().message.c_str());
      return;
    }
    // Keeps the size of the last output for the counter. The input is the same on each pass, so
    // this is the size of one output and not a total.
    bytes = out->size();
  }
  state.counters["out_MB"] = static_cast<double>(bytes) / 1e6;
  setBytes(state, answer);
}

void BM_TableWrite(benchmark::State& state) {
  const Answer& answer = AnswerOf(static_cast<int>(state.range(0)));
  const json::Document& doc = answer.doc;
  // Find returns a pointer, so the trailing [0] dereferences it and gives the whole concept list,
  // not its first concept. The [0] after Elements() does pick an element, the only container.
  const json::Value concepts = doc.root().Find("unstructured")->Elements()[0].Find("data")->Find("concepts")[0];
  std::size_t bytes = 0;
  for (auto _ : state) {
    // A new stream per pass keeps the output of one table out of the next. Forming the rows,
    // adding them and printing are all timed, and so is the copy of the text that out.str() makes.
    std::ostringstream out;
    auto data = vexa::output::FormatTableData(concepts, "unstructured[0].data.concepts");
    vexa::sdk::cirrane::terminal::PrintableTable table(out, data->Headers);
    for (const auto& row : data->Values) table.Add(row);
    table.Print();
    bytes = out.str().size();
  }
  state.counters["out_MB"] = static_cast<double>(bytes) / 1e6;
  setBytes(state, answer);
}

// The sizes are a factor of four apart, so a step that grows linearly takes about four times as
// long on the larger one.
BENCHMARK(BM_FilterQuery)->Arg(5)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_YamlWrite)->Arg(5)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableWrite)->Arg(5)->Arg(20)->Unit(benchmark::kMillisecond);

}  // namespace
