// The deepest answer the parser accepts must decode, query, print and be freed on a thread with
// a 1 MiB stack (the main thread's stack on Windows), so no walk over answer data may recurse
// once per level without a bound that fits.
#include <gtest/gtest.h>

#include <pthread.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "client/zanticzqxv1/models_analysis.h"
#include "core/model_form.h"
#include "output/utilities.h"
#include "platform/jmespath/jmespath.h"
#include "platform/json/document.h"
#include "platform/yaml/yaml.h"
#include "sdk/cirrane/terminal/colors.h"
#include "sdk/cirrane/terminal/ui.h"

namespace vexa::output {
namespace {

namespace zqx = client::zanticzqxv1;

constexpr std::size_t kStackBytes = std::size_t{1} << 20;

// Runs `work` on a new thread with the given stack size and waits for it.
void RunOnStack(std::size_t stackBytes, const std::function<void()>& work) {
  pthread_attr_t attributes;
  ASSERT_EQ(pthread_attr_init(&attributes), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attributes, stackBytes), 0);
  auto entry = [](void* arg) -> void* {
    (*static_cast<const std::function<void()>*>(arg))();
    return nullptr;
  };
  pthread_t thread;
  const int created = pthread_create(&thread, &attributes, entry, const_cast<std::function<void()>*>(&work));
  pthread_attr_destroy(&attributes);
  ASSERT_EQ(created, 0);
  ASSERT_EQ(pthread_join(thread, nullptr), 0);
}

std::string Repeat(std::string_view text, std::size_t times) {
  std::string out;
  out.reserve(text.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += text;
  return out;
}

// An analysis answer whose container metadata holds arrays nested to `depth` levels in all.
std::string DeepMetadata(std::size_t depth) {
  // {"unstructured":[{"metadata":{"m": ... }}]} uses four levels before the arrays.
  const std::size_t arrays = depth - 4;
  return R"({"unstructured":[{"metadata":{"m":)" + Repeat("[", arrays) + "1" + Repeat("]", arrays) + "}}]}";
}

// An analysis answer whose models nest `depth` deep: three models above the concepts, each
// concept derived from the next.
std::string DeepConcepts(int depth) {
  const auto concepts = static_cast<std::size_t>(depth - 3);
  return R"({"unstructured":[{"data":{"concepts":[)" + Repeat(R"({"cui":"C1","derivedFrom":[)", concepts - 1) +
         R"({"cui":"C1"})" + Repeat("]}", concepts - 1) + "]}}]}";
}

struct Outcome {
  bool parsed = false, decoded = false;
  std::size_t jsonBytes = 0, yamlBytes = 0, tableBytes = 0;
  std::string queried, failure;
};

// Everything a command does with an answer: parse, decode into the analysis model, encode,
// query, print in each format and free.
Outcome Handle(const std::string& text, const std::vector<std::string>& queries) {
  Outcome outcome;
  auto parsed = platform::json::ParseDocument(text);
  if (!parsed) {
    outcome.failure = parsed.error().Text();
    return outcome;
  }
  outcome.parsed = true;
  std::optional<zqx::AnalyticFlowBeanInput> model;
  if (auto r = zqx::UnmarshalAnalyticFlowBeanInput(parsed->root(), model); !r || !model) {
    outcome.failure = r ? "no model" : r.error().Text();
    return outcome;
  }
  outcome.decoded = true;
  const core::ResultValue encoded = core::MakeModelResult(std::make_shared<const zqx::AnalyticFlowBeanInput>(*model));
  const platform::json::Value form = std::get<core::ResultForm>(encoded).root;
  platform::json::Arena arena;

  std::istringstream in;
  std::ostringstream out, err;
  sdk::cirrane::terminal::TerminalUI ui(in, out, err);
  Utils utils(ui);
  out.str("");
  EXPECT_TRUE(utils.PrintOutput(encoded, Format::kJson, "").has_value());
  outcome.jsonBytes = out.str().size();
  out.str("");
  EXPECT_TRUE(utils.PrintOutput(encoded, Format::kYaml, "").has_value());
  outcome.yamlBytes = out.str().size();
  out.str("");
  EXPECT_TRUE(utils.PrintOutput(encoded, Format::kTable, "").has_value());
  outcome.tableBytes = out.str().size();
  for (const auto& query : queries) {
    auto compiled = platform::jmespath::Expression::Compile(query);
    auto found = compiled ? compiled->Search(form, arena) : std::unexpected(compiled.error());
    outcome.queried += found ? platform::json::WriteCompact(*found).substr(0, 12) : found.error().message;
    outcome.queried += '|';
  }
  return outcome;
}

TEST(DeepAnswer, TheDeepestAcceptedAnswersDecodeQueryAndPrintOnASmallStack) {
  const std::size_t arrays = platform::json::kMaxDepth - 4;
  struct Case {
    const char* name;
    std::string deepest, tooDeep;
    std::vector<std::string> queries;
    std::string queried;
  } cases[] = {
      {"generic metadata at the parse limit",
       DeepMetadata(platform::json::kMaxDepth),
       DeepMetadata(platform::json::kMaxDepth + 1),
       // Queries that copy, compare and write the deep part.
       {"[unstructured, unstructured][0][0].metadata.m", "unstructured[0].metadata.m == unstructured[0].metadata.m",
        "length(to_string(unstructured[0].metadata))", "sort_by(unstructured, &to_string(@))[0].metadata"},
       "[[[[[[[[[[[[|true|" + std::to_string(2 * arrays + 7) + "|{\"m\":[[[[[[[|"},
      {"concepts derived from concepts at the model limit",
       DeepConcepts(core::kMaxModelDepth),
       DeepConcepts(core::kMaxModelDepth + 1),
       {"[unstructured, unstructured][0][0].data.concepts[0].derivedFrom",
        "unstructured[0].data == unstructured[0].data", "length(to_string(unstructured[0].data)) > `1000`",
        "sort_by(unstructured, &to_string(@))[0].data.concepts[0].cui"},
       R"([{"cui":"C1"|true|true|"C1"|)"},
  };
  const bool savedColors = sdk::cirrane::terminal::ColorSwitch();
  sdk::cirrane::terminal::SetColorSwitch(false);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome outcome;
    RunOnStack(kStackBytes, [&] { outcome = Handle(c.deepest, c.queries); });
    ASSERT_TRUE(outcome.decoded) << outcome.failure;
    EXPECT_GT(outcome.jsonBytes, c.deepest.size());
    EXPECT_GT(outcome.yamlBytes, c.deepest.size() / 2);
    EXPECT_GT(outcome.tableBytes, 0u);
    EXPECT_EQ(outcome.queried, c.queried);
    // One level more is refused by the parser or the decoder, never half done.
    Outcome refused;
    RunOnStack(kStackBytes, [&] { refused = Handle(c.tooDeep, {}); });
    EXPECT_FALSE(refused.decoded);
    EXPECT_FALSE(refused.failure.empty());
  }
  sdk::cirrane::terminal::SetColorSwitch(savedColors);
}

}  // namespace
}  // namespace vexa::output
