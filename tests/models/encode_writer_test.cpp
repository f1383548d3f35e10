// A model written straight to text must match its tree written by the JSON writer, byte for byte.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "client/zanticzqxv1/models.h"
#include "core/encode_writer.h"
#include "models/model_test_support.h"
#include "platform/json/json.h"

namespace vexa::client::zanticzqxv1 {
namespace {

using vexa::testing::ErrorText;
using vexa::testing::LoadJson;

template <class M>
void expectSameText(const M& model, const std::string& name) {
  SCOPED_TRACE(name);
  const nlohmann::json tree = core::EncodeModel(model);
  for (const int indent : {2, 4, 0}) {
    std::string expected;
    platform::json::AppendIndented(expected, tree, indent, 0);
    std::string direct;
    core::AppendModelIndented(direct, model, indent);
    EXPECT_EQ(direct, expected) << "indent " << indent;
  }
  std::string direct;
  core::AppendModelCompact(direct, model);
  EXPECT_EQ(direct, platform::json::WriteCompact(tree));
}

template <class M>
void expectSameTextFor(const nlohmann::json& raw, const std::string& name) {
  std::optional<M> model;
  const auto status = core::UnmarshalAs(raw, model);
  ASSERT_TRUE(status) << name << ": " << ErrorText(status);
  expectSameText(*model, name);
}

TEST(ModelWriter, WritesTheFixturesAsTheTreeWriterDoes) {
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

TEST(ModelWriter, LeavesOutWhatTheEncoderLeavesOut) {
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

}  // namespace
}  // namespace vexa::client::zanticzqxv1
