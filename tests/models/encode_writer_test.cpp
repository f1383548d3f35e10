// A model's form written straight to text, written in pieces and built as a value: all the same
// value, laid out as the document writer lays it out.
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "client/zanticzqxv1/models.h"
#include "core/model_form.h"
#include "models/model_test_support.h"
#include "output/table_data.h"
#include "platform/json/document.h"
#include "platform/yaml/yaml.h"

namespace vexa::client::zanticzqxv1 {
namespace {

using vexa::testing::ErrorText;
using vexa::testing::LoadJson;

template <class M>
void expectSameText(const M& model, const std::string& name) {
  SCOPED_TRACE(name);
  std::string compact;
  core::AppendModelCompact(compact, model);
  // The model writer's layout is the document writer's for the same value.
  auto reread = platform::json::ParseDocument(compact);
  ASSERT_TRUE(reread) << reread.error().Text();
  for (const int indent : {2, 4, 0}) {
    std::string expected;
    platform::json::AppendIndented(expected, reread->root(), indent, 0);
    std::string direct;
    core::AppendModelIndented(direct, model, indent);
    EXPECT_EQ(direct, expected) << "indent " << indent;
  }
  EXPECT_EQ(compact, platform::json::WriteCompact(reread->root()));

  // As a call's result, its form is what the model's JSON text parses into: the same text, also
  // when written in small pieces, and the same YAML (which tells whole numbers from others).
  const core::ResultForm result = core::MakeModelResult(std::make_shared<const M>(model));
  const platform::json::Value built = result.root;
  std::string pieces;
  platform::json::Spill spill{[&](std::string_view piece) { pieces += piece; }, 16};
  std::string rest;
  platform::json::AppendIndented(rest, built, 2, 0, spill);
  std::string expected;
  platform::json::AppendIndented(expected, reread->root(), 2, 0);
  EXPECT_EQ(pieces + rest, expected);
  EXPECT_EQ(platform::json::WriteCompact(built), platform::json::WriteCompact(reread->root()));
  EXPECT_EQ(platform::yaml::Write(built).value_or("(failed)"), platform::yaml::Write(reread->root()).value_or("-"));
}

template <class M>
void expectSameTextFor(const nlohmann::json& raw, const std::string& name) {
  std::optional<M> model;
  const auto status = vexa::testing::tree::UnmarshalAs(raw, model);
  ASSERT_TRUE(status) << name << ": " << ErrorText(status);
  expectSameText(*model, name);
}

TEST(ModelWriter, WritesTheFixturesAsTheDocumentWriterDoes) {
  expectSameTextFor<AnalyticFlowBeanInput>(LoadJson("models/analysis_answer.json"), "analysis");
  const nlohmann::json models = LoadJson("models/config_models.json");
  expectSameTextFor<ZqxProfile>(models.at("ZqxProfile"), "ZqxProfile");
  expectSameTextFor<ZqxFlow>(models.at("ZqxFlow"), "ZqxFlow");
  expectSameTextFor<AnnotatorDescription>(models.at("AnnotatorDescription"), "AnnotatorDescription");
  expectSameTextFor<ZqxCartridges>(models.at("ZqxCartridges"), "ZqxCartridges");
  expectSameTextFor<ListZqxCartridges>(models.at("ListZqxCartridges"), "ListZqxCartridges");
  expectSameTextFor<DeployCartridgeResponse>(models.at("DeployCartridgeResponse"), "DeployCartridgeResponse");
  expectSameTextFor<ServiceStatus>(models.at("ServiceStatus"), "ServiceStatus");
  expectSameTextFor<ServiceError>(models.at("ServiceError"), "ServiceError");
}

TEST(ModelWriter, AbsentEmptyAndFreeFormMembersAgreeEverywhere) {
  // Empty models, present-but-empty lists, null placeholders and free-form members.
  const std::vector<std::string> answers = {
      R"({})",
      R"({"unstructured": []})",
      R"({"unstructured": [{}]})",
      R"({"unstructured": [{"data": {"concepts": [], "negatedSpans": null}}]})",
      R"({"unstructured": [{"text": "", "metadata": {}, "uid": 0}]})",
      R"({"unstructured": [{"metadata": {"b": [], "a": {"<x>": [1.5, -0.0, 1e21]}}}]})",
      R"({"annotatorFlows": [{}, {"profile": "p", "flow": {"elements": [], "async": false}}]})",
      R"({"annotatorFlows": [{"flow": {"elements": [{"annotator": {"name": "n"}}]}}]})",
  };
  for (const auto& text : answers) expectSameTextFor<AnalyticFlowBeanInput>(nlohmann::json::parse(text), text);
}

TEST(ModelWriter, NumbersOfAModelAreBuiltAsTheirTextReadsBack) {
  using platform::json::Kind;
  struct Case {
    double number;
    Kind kind;
    std::string text;
  };
  const std::vector<Case> cases = {
      {0.5, Kind::kDouble, "0.5"},
      {2.0, Kind::kUint, "2"},  // a whole number is written without a fraction
      {-3.0, Kind::kInt, "-3"},
      {-0.0, Kind::kUint, "0"},
      {1e21, Kind::kDouble, "1e+21"},                                   // written with an exponent: stays a double
      {18446744073709551616.0, Kind::kDouble, "18446744073709552000"},  // beyond 64 bits
      {std::numeric_limits<double>::infinity(), Kind::kNull, "null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const platform::json::Value value = core::detail::NumberAsRead(c.number);
    EXPECT_EQ(value.kind(), c.kind);
    EXPECT_EQ(platform::json::WriteCompact(value), c.text);
  }
}

// The model form keeps the answer's own number where the model's re-encoded one is written
// alike; it must then be alike in JSON, YAML and the table, or the output would change.
TEST(ModelForm, AnAnswersNumberIsKeptOnlyWhereItIsWrittenAlike) {
  struct Case {
    const char* text;
    bool kept;
  };
  const std::vector<Case> cases = {
      {"11", true},
      {"-11", true},
      {"0.00", true},
      {"-0.0", false},
      {"-3.0", false},
      {"5.0", true},
      {"1e3", true},
      {"0.5", false},
      {"1e20", false},
      {"123456789012345678901", false},
      {"18446744073709551615", true},
      {"9007199254740993.0", false},
      {"9007199254740991.0", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto raw = platform::json::ParseDocument(c.text);
    ASSERT_TRUE(raw.has_value());
    const platform::json::Value answer = raw->root();
    // What the model holds: an integer field for integers, a number field otherwise.
    const platform::json::Value built = answer.IsInteger() ? answer.kind() == platform::json::Kind::kInt
                                                                 ? platform::json::Value::Int(answer.AsInt())
                                                                 : platform::json::Value::Uint(answer.AsUint())
                                                           : core::detail::NumberAsRead(answer.AsDouble());
    const bool kept = core::detail::WrittenAlike(built, answer);
    EXPECT_EQ(kept, c.kept);
    if (!kept) continue;
    EXPECT_EQ(platform::json::WriteCompact(answer), platform::json::WriteCompact(built));
    EXPECT_EQ(platform::yaml::Write(answer).value_or("-"), platform::yaml::Write(built).value_or("-"));
    EXPECT_EQ(output::GetStringValue(&answer), output::GetStringValue(&built));
  }
}

}  // namespace
}  // namespace vexa::client::zanticzqxv1
