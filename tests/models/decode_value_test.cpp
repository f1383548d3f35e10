// Decoding from the compact document must give the same models, and the same errors, as decoding
// from the tree.
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "client/zanticzqxv1/models.h"
#include "core/unmarshal_value.h"
#include "models/model_test_support.h"
#include "platform/json/document.h"
#include "platform/json/json.h"

namespace vexa::client::zanticzqxv1 {
namespace {

using vexa::testing::ErrorText;
using vexa::testing::LoadJson;

// Decodes the same input by two routes, from a nlohmann tree and from a parsed platform document,
// and requires matching outcomes. Each route fills its own optional through core::UnmarshalAs, and
// the two models are then compared by what core::EncodeModel makes of them. The fixtures must
// decode without error, while the list of short texts may also be refused, as long as both routes
// refuse with the same error text. The last test uses the document route alone, for nesting as
// deep as the parser allows. Each parsed document stays in a local variable while its root is
// decoded.
platform::json::Document parsedDocument(const std::string& text) {
  auto doc = platform::json::ParseDocument(text);
  EXPECT_TRUE(doc.has_value()) << doc.error().Text();
  return doc ? std::move(*doc) : platform::json::Document();
}

// The document is parsed from the tree's own dump, so both routes start from the same value. A
// fatal assertion in here returns from this helper only, so the calling test still goes on to its
// next model.
template <class M>
void expectSameDecoding(const nlohmann::json& tree) {
  const platform::json::Document doc = parsedDocument(tree.dump());
  std::optional<M> fromTree;
  std::optional<M> fromDocument;
  const auto treeStatus = core::UnmarshalAs(tree, fromTree);
  const auto documentStatus = core::UnmarshalAs(doc.root(), fromDocument);
  ASSERT_TRUE(treeStatus) << ErrorText(treeStatus);
  ASSERT_TRUE(documentStatus) << ErrorText(documentStatus);
  ASSERT_TRUE(fromDocument.has_value());
  EXPECT_EQ(core::EncodeModel(*fromDocument), core::EncodeModel(*fromTree));
}

TEST(DocumentDecoding, DecodesTheFixturesLikeTheTree) {
  const nlohmann::json answer = LoadJson("models/analysis_answer.json");
  expectSameDecoding<AnalyticFlowBeanInput>(answer);
  // This fixture is one object with a member per model name. at() throws when a name is missing,
  // which fails the test instead of decoding a null.
  const nlohmann::json models = LoadJson("models/config_models.json");
  expectSameDecoding<ZqxProfile>(models.at("ZqxProfile"));
  expectSameDecoding<ZqxFlow>(models.at("ZqxFlow"));
  expectSameDecoding<AnnotatorDescription>(models.at("AnnotatorDescription"));
  expectSameDecoding<ZqxCartridges>(models.at("ZqxCartridges"));
  expectSameDecoding<ListZqxCartridges>(models.at("ListZqxCartridges"));
  expectSameDecoding<DeployCartridgeResponse>(models.at("DeployCartridgeResponse"));
  expectSameDecoding<ServiceStatus>(models.at("ServiceStatus"));
  expectSameDecoding<ServiceError>(models.at("ServiceError"));
}

TEST(DocumentDecoding, AcceptsAndRefusesWhatTheTreeDecoderDoes) {
  // Each text is an analysis answer; the decoders must agree on success and on the error text.
  const std::vector<std::string> texts = {
      R"({"unstructured": [{"data": {"concepts": [{"begin": 1, "cui": "C1", "x": [1]}]}}]})",
      R"({"unstructured": [{"data": {"concepts": [{"begin": 1.5}]}}]})",
      R"({"unstructured": [{"data": {"concepts": [{"begin": 1e2}]}}]})",
      R"({"unstructured": [{"data": {"concepts": [{"begin": 9223372036854775808}]}}]})",
      R"({"unstructured": [{"data": {"concepts": [{"begin": -9223372036854775808}]}}]})",
      R"({"unstructured": [{"data": {"concepts": [{"begin": "1"}]}}]})",
      R"({"unstructured": [{"data": {"concepts": [{"cui": 5}]}}]})",
      R"({"unstructured": [{"data": {"concepts": [{"vocabs": true}]}}]})",
      R"({"unstructured": [{"data": {"concepts": [5]}}]})",
      R"({"unstructured": [{"data": {"concepts": {}}}]})",
      R"({"unstructured": [{"data": []}]})",
      R"({"unstructured": [null, {"data": null, "uid": null}]})",
      R"({"unstructured": 5})",
      R"({"unstructured": [{"metadata": {"b": [1, {"c": null}], "a": "x"}}]})",
      R"({"unstructured": [{"metadata": []}]})",
      R"({"unstructured": [{"uid": -0, "text": ""}]})",
      R"({"annotatorFlows": [{"flow": {"elements": [{"annotator": {"name": "n"}}]}}]})",
      R"({"annotatorFlows": [{"flow": 3}]})",
      R"([])",
      R"("text")",
  };
  // Here the raw text goes to both parsers, because a dump would respell the numbers: 1e2 would
  // come back as 100.0. The spelling matters for the edge cases, such as 9223372036854775808,
  // which is one more than a signed 64-bit integer can hold, and -9223372036854775808, which just
  // fits.
  for (const auto& text : texts) {
    SCOPED_TRACE(text);
    const auto tree = nlohmann::json::parse(text);
    const platform::json::Document doc = parsedDocument(text);
    std::optional<AnalyticFlowBeanInput> fromTree;
    std::optional<AnalyticFlowBeanInput> fromDocument;
    const auto treeStatus = core::UnmarshalAs(tree, fromTree);
    const auto documentStatus = core::UnmarshalAs(doc.root(), fromDocument);
    ASSERT_EQ(documentStatus.has_value(), treeStatus.has_value()) << ErrorText(documentStatus);
    // When both routes refuse, there are no models to encode, so the error texts are compared and
    // the loop moves on to the next text.
    if (!treeStatus) {
      EXPECT_EQ(ErrorText(documentStatus), ErrorText(treeStatus));
      continue;
    }
    ASSERT_TRUE(fromTree && fromDocument);
    EXPECT_EQ(core::EncodeModel(*fromDocument), core::EncodeModel(*fromTree));
  }
}

TEST(DocumentDecoding, ConvertsDeepFreeFormMembersWithoutRecursion) {
  // The deepest nesting the parser takes: four levels hold the arrays.
  constexpr std::size_t kDepth = platform::json::kMaxDepth - 4;
  const std::string text =
      R"({"unstructured": [{"metadata": {"deep": )" + std::string(kDepth, '[') + std::string(kDepth, ']') + "}}]}";
  const platform::json::Document doc = parsedDocument(text);
  std::optional<AnalyticFlowBeanInput> decoded;
  ASSERT_TRUE(core::UnmarshalAs(doc.root(), decoded));
  const nlohmann::json& deep = decoded->Unstructured->at(0).Metadata->at("deep");
  std::size_t depth = 0;
  const nlohmann::json* at = &deep;
  // The walk follows a pointer in a loop, so the check itself needs no deep call stack. A level is
  // counted before the test for emptiness, so the innermost array counts too and front() is not
  // called on it: "[[]]" gives 1, then 2, then stops.
  while (at->is_array()) {
    ++depth;
    if (at->empty()) break;
    at = &at->front();
  }
  EXPECT_EQ(depth, kDepth);
}

}  // namespace
}  // namespace vexa::client::zanticzqxv1
