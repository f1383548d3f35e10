// A model's form made straight from the answer must be the form of the decoded model, byte for
// byte, and building it must accept and refuse exactly what decoding does, with the same error.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "client/zanticzqxv1/models.h"
#include "core/model_form.h"
#include "core/model_walk.h"
#include "models/model_test_support.h"
#include "platform/json/document.h"
#include "platform/yaml/yaml.h"

namespace vexa::client::zanticzqxv1 {
namespace {

using vexa::testing::ErrorText;
using vexa::testing::LoadJson;

// The indented text of a value, written in pieces of a few bytes and joined.
std::string indentedText(const platform::json::Value& value) {
  std::string pieces;
  // The sink appends to `pieces` by reference, so `pieces` has to be declared first and outlive
  // the spill. The small limit of 7 makes even short values cross piece borders.
  platform::json::Spill spill{[&](std::string_view piece) { pieces += piece; }, 7};
  std::string rest;
  platform::json::AppendIndented(rest, value, 2, 0, spill);
  // What is still in `rest` was never handed to the sink, so it belongs after all the pieces.
  return pieces + rest;
}

// Decodes `text` as T both ways and compares outcome, text, built value and YAML.
template <class T>
void expectSameForm(const std::string& text) {
  // The callers loop over many texts, and the trace names the one that failed.
  SCOPED_TRACE(text);
  auto parsed = platform::json::ParseDocument(text);
  ASSERT_TRUE(parsed) << parsed.error().Text();
  // The document is moved into shared ownership because MakeAnswerForm takes it in that form.
  // `root` below refers into it, so `answer` must live as long as `root` is used.
  const core::JsonDocument answer = std::make_shared<const platform::json::Document>(std::move(*parsed));
  const platform::json::Value& root = answer->root();

  std::optional<T> decoded;
  Result<void> status;
  // T is either a model or a map whose values are models. Both decode the whole root, as the
  // property name is empty; for a map, the decoder passed is that of the element type.
  if constexpr (core::Model<T>) {
    status = core::UnmarshalModel<T>(root, {}, decoded, &core::DecodeModel<T>);
  } else {
    using M = typename T::mapped_type;
    status = core::UnmarshalModel<M>(root, {}, decoded, &core::DecodeModel<M>);
  }
  const auto fromAnswer = core::MakeAnswerForm<T>(answer);
  // Acceptance is compared before anything else, since the lines below read either both errors or
  // both values. A failed ASSERT leaves this helper only, so the caller's loop goes on with its
  // next text.
  ASSERT_EQ(fromAnswer.has_value(), status.has_value()) << ErrorText(fromAnswer) << " / " << ErrorText(status);
  if (!status) {
    // Both refused, so the messages must agree too, and there is no form left to compare.
    EXPECT_EQ(ErrorText(fromAnswer), ErrorText(status));
    return;
  }
  ASSERT_TRUE(decoded.has_value());
  // The decoded value is moved out here, so from now on only `model` may be read.
  const auto model = std::make_shared<const T>(std::move(*decoded));
  const core::ResultForm typed = core::MakeModelResult(model);
  const platform::json::Value built = fromAnswer->root;
  // The text of the form is the text the model writer gives the decoded model.
  std::string written;
  // The reference text comes from the model writer, not from a form. A map is not a model itself,
  // so it goes through WriteValue with a text writer of the same indent of 2.
  if constexpr (core::Model<T>) {
    core::AppendModelIndented(written, *model, 2);
  } else {
    platform::json::TextWriter writer(written, {.indent = 2});
    core::detail::WriteValue(writer, *model);
  }
  // Both forms are held against the same written text, which makes them equal to each other as
  // well. The compact and YAML checks then compare the two forms directly.
  EXPECT_EQ(indentedText(built), written);
  EXPECT_EQ(indentedText(typed.root), written);
  EXPECT_EQ(platform::json::WriteCompact(built), platform::json::WriteCompact(typed.root));
  // The two fallback texts differ on purpose: if both YAML writes failed, equal fallbacks would
  // let the check pass.
  EXPECT_EQ(platform::yaml::Write(built).value_or("(failed)"), platform::yaml::Write(typed.root).value_or("-"));
}

TEST(AnswerForm, FixturesShowAsTheirModels) {
  // The fixture is dumped back to text because expectSameForm starts from text and parses it with
  // the platform's own parser.
  expectSameForm<AnalyticFlowBeanInput>(LoadJson("models/analysis_answer.json").dump());
  const nlohmann::json models = LoadJson("models/config_models.json");
  expectSameForm<ZqxProfile>(models.at("ZqxProfile").dump());
  expectSameForm<ZqxFlow>(models.at("ZqxFlow").dump());
  expectSameForm<AnnotatorDescription>(models.at("AnnotatorDescription").dump());
  expectSameForm<ZqxCartridges>(models.at("ZqxCartridges").dump());
  expectSameForm<ListZqxCartridges>(models.at("ListZqxCartridges").dump());
  expectSameForm<DeployCartridgeResponse>(models.at("DeployCartridgeResponse").dump());
  expectSameForm<ServiceStatus>(models.at("ServiceStatus").dump());
  expectSameForm<ServiceError>(models.at("ServiceError").dump());
}

TEST(AnswerForm, AnalysisAnswersShowAndFailAsTheirModels) {
  // The two groups are for the reader only. expectSameForm asks that both ways agree, not that a
  // given text is accepted, so a text in the wrong group would still pass. The number
  // 9223372036854775808 is one above the largest 64-bit signed integer.
  const std::vector<std::string> texts = {
      // shown: unknown members dropped, nulls and empty lists left out, numbers as the model reads them
      R"({})",
      R"({"unstructured": []})",
      R"({"unstructured": [{}]})",
      R"({"unstructured": [null, {"data": null, "uid": null}]})",
      R"({"unstructured": [{"data": {"concepts": [], "negatedSpans": null}}]})",
      R"({"unstructured": [{"text": "", "metadata": {}, "uid": 0}]})",
      R"({"unstructured": [{"uid": -0, "text": "t\u00e9 \"q\" <b>"}]})",
      R"({"unstructured": [{"metadata": {"b": [1, {"c": null}], "a": "x", "z": [1.5, -0.0, 1e21, 2.0]}}]})",
      R"({"unstructured": [{"data": {"concepts": [{"begin": 1, "cui": "C1", "x": [1], "score": 0.5},
          null, {"insightModelData": {"diagnosis": {"usage": {"explicitScore": 1.0}}}}]}}]})",
      R"({"unstructured": [{"data": {"concepts": [{"begin": 1e2}]}}]})",
      R"({"unstructured": [{"data": {"concepts": [{"derivedFrom": [{"cui": "C2"}, null, {}]}]}}]})",
      R"({"annotatorFlows": [{}, {"profile": "p", "flow": {"elements": [], "async": false}}]})",
      R"({"annotatorFlows": [{"flow": {"elements": [{"annotator": {"name": "n", "configurations": []}}]}}]})",
      // refused, with the decoder's own error
      R"({"unstructured": [{"data": {"concepts": [{"begin": 1.5}]}}]})",
      R"({"unstructured": [{"data": {"concepts": [{"begin": 9223372036854775808}]}}]})",
      R"({"unstructured": [{"data": {"concepts": [{"cui": 5}]}}]})",
      R"({"unstructured": [{"data": {"concepts": [{}, 5]}}]})",
      R"({"unstructured": [{"data": {"concepts": [{"derivedFrom": [{"begin": "x"}]}]}}]})",
      R"({"unstructured": [{"data": []}]})",
      R"({"unstructured": 5})",
      R"({"unstructured": [{"metadata": []}]})",
      R"({"annotatorFlows": [{"flow": 3}]})",
      R"([])",
  };
  for (const auto& text : texts) expectSameForm<AnalyticFlowBeanInput>(text);
}

TEST(AnswerForm, MapsOfModelsShowAndFailAsTheirModels) {
  using Profiles = std::map<std::string, ZqxProfile>;
  // These texts take the map branch of expectSameForm, with ZqxProfile as the element type. They
  // cover an empty map, a null value, an unknown member inside a value, and values of the wrong
  // kind.
  const std::vector<std::string> texts = {
      R"({})",
      R"({"b": {"id": "b", "name": "B", "x": 1}, "a": null, "c": {}})",
      R"({"a": {"annotators": [{"name": "n"}, null]}})",
      R"({"a": 5})",
      R"({"a": {"id": 5}})",
  };
  for (const auto& text : texts) expectSameForm<Profiles>(text);
}

TEST(AnswerForm, BuiltFormIsTheAnswersOwnValueWhereverItDoesNotDiffer) {
  // A form that differs from the answer in one place is built new along the path to that place
  // only; the rest is the answer's own value, not a copy.
  const std::string oneConcept = R"({"cui": "C1", "begin": 0, "end": 3, "coveredText": "abc", "negated": true})";
  struct Case {
    const char* name;
    std::string text;
    // Whether the form's root is the very value of the answer, not merely an equal one.
    bool rootIsOwn;
    // The same question for the list below the root. If the list is built new, its parent must be
    // too, so true for the root with false here cannot occur.
    bool unstructuredIsOwn;
  };
  // The second row separates the two flags: the extra member forces a new root, while the list
  // below it is still reused. The two score rows differ only in the number: 1.0 is reused as read,
  // while -0.0 forces new values all the way up to the root.
  const std::vector<Case> cases = {
      {"every member kept as read", R"({"unstructured": [{"data": {"concepts": [)" + oneConcept + "]}}]}", true, true},
      {"an unknown member at the top",
       R"({"extra": 1, "unstructured": [{"data": {"concepts": [)" + oneConcept + "]}}]}", false, true},
      {"an unknown member in a concept", R"({"unstructured": [{"data": {"concepts": [{"cui": "C1", "x": [1]}]}}]})",
       false, false},
      {"a whole double, written as the integer it is read as",
       R"({"unstructured": [{"data": {"concepts": [{"insightModelData": {"diagnosis": {"usage": )"
       R"({"explicitScore": 1.0}}}}]}}]})",
       true, true},
      {"a negative zero, which a table cell would show otherwise",
       R"({"unstructured": [{"data": {"concepts": [{"insightModelData": {"diagnosis": {"usage": )"
       R"({"explicitScore": -0.0}}}}]}}]})",
       false, false},
      {"a null member left out", R"({"unstructured": [{"data": {"concepts": [{"cui": null}]}}]})", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Equal output is checked first, because the identity checks below say nothing about what the
    // form shows.
    expectSameForm<AnalyticFlowBeanInput>(c.text);
    // The text is parsed again, since expectSameForm keeps its document to itself. Identity has
    // meaning only against the document that the form was made from.
    auto parsed = platform::json::ParseDocument(c.text);
    ASSERT_TRUE(parsed);
    const core::JsonDocument answer = std::make_shared<const platform::json::Document>(std::move(*parsed));
    const platform::json::Value& root = answer->root();
    const auto form = core::MakeAnswerForm<AnalyticFlowBeanInput>(answer);
    ASSERT_TRUE(form.has_value());
    const platform::json::Value built = form->root;
    EXPECT_EQ(built.Identical(root), c.rootIsOwn);
    // Find returns a pointer, and the next line dereferences it, so a missing member has to end
    // the test here.
    ASSERT_NE(built.Find("unstructured"), nullptr);
    EXPECT_EQ(built.Find("unstructured")->Identical(*root.Find("unstructured")), c.unstructuredIsOwn);
    // A root taken over whole means nothing was built, so the arena must not have been used. For
    // the other rows the amount is left open.
    if (c.rootIsOwn) {
      EXPECT_EQ(form->arena->BytesUsed(), 0u);
    }
  }
}

}  // namespace
}  // namespace vexa::client::zanticzqxv1
