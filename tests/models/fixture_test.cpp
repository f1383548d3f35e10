// Whole-answer round trips: every model and field decoded from the fixtures and written back.
#include <set>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "client/zanticzqxv1/models.h"
#include "models/model_test_support.h"

namespace vexa::client::zanticzqxv1 {
namespace {

using vexa::testing::DecodeTree;
using vexa::testing::ErrorText;
using vexa::testing::LoadJson;

// Decodes whole fixture answers, writes the models back and compares the result with separate
// expected JSON. Coverage is checked with two sets of names: DeclaredFields walks the model types,
// PresentFields walks the decoded values, and Missing returns what is declared but not present,
// ignoring extra names in the second set. A field added to a covered model therefore fails these
// tests until a fixture gives it a value. The analysis answer is checked in one go, while the
// configuration answers pass through ExpectRoundTrip one by one and add to the same two sets.
std::set<std::string> Missing(const std::set<std::string>& declared, const std::set<std::string>& present) {
  std::set<std::string> missing;
  for (const auto& name : declared) {
    if (!present.contains(name)) missing.insert(name);
  }
  return missing;
}

TEST(AnalysisFixture, DecodesAndWritesBackTheExpectedJson) {
  const nlohmann::json answer = LoadJson("models/analysis_answer.json");
  // The expected form is a file of its own because writing back doesn't reproduce the answer: the
  // second container's empty concept list, for example, is decoded but not written.
  const nlohmann::json expected = LoadJson("models/analysis_expected.json");

  std::optional<AnalyticFlowBeanInput> result;
  const auto status = DecodeTree(&UnmarshalAnalyticFlowBeanInput, answer, result);
  ASSERT_TRUE(status) << ErrorText(status);
  ASSERT_TRUE(result.has_value());

  const nlohmann::json written = vexa::testing::FormOf(*result);
  // The diff is a JSON Patch that turns the expected value into the written one, so an "add" marks
  // a member that was written but not expected.
  EXPECT_EQ(written, expected) << "diff: " << nlohmann::json::diff(expected, written).dump(1);
}

TEST(AnalysisFixture, HoldsEveryFieldOfEveryReachableModel) {
  std::optional<AnalyticFlowBeanInput> result;
  ASSERT_TRUE(DecodeTree(&UnmarshalAnalyticFlowBeanInput, LoadJson("models/analysis_answer.json"), result));

  // Both walks insert each model as its type name with a dot at the end, and each field as
  // "Model.member". The names that end in a dot are thus the models, which is how they are counted
  // below.
  std::set<std::string> declared;
  vexa::testing::DeclaredFields<AnalyticFlowBeanInput>(declared);
  std::set<std::string> present;
  vexa::testing::PresentFields(*result, present);

  EXPECT_THAT(Missing(declared, present), ::testing::IsEmpty());
  // 58 models in all; the analysis answer reaches all but the eight configuration and status
  // answers, which the other fixture covers.
  EXPECT_EQ(std::count_if(declared.begin(), declared.end(), [](const std::string& s) { return s.back() == '.'; }), 50);
  ASSERT_TRUE(result->Unstructured && !result->Unstructured->empty());
  const auto& container = *result->Unstructured->front().Data;
  std::set<std::string> containerLists;
  // The generic lambda is compiled once for each field of ContainerAnnotation, so each field has
  // to be an optional of a type with empty(). A plain member there would stop this test from
  // compiling.
  core::ForEachField<ContainerAnnotation>([&](const auto& field) {
    if ((container.*(field.member)) && !(container.*(field.member))->empty()) {
      containerLists.insert(std::string(field.json));
    }
  });
  // Only the first container is looked at, so a new list in ContainerAnnotation needs an element
  // in that container as well as a new count here.
  EXPECT_EQ(containerLists.size(), 28u);
}

TEST(AnalysisFixture, KeepsValuesWhereTheyBelong) {
  std::optional<AnalyticFlowBeanInput> result;
  ASSERT_TRUE(DecodeTree(&UnmarshalAnalyticFlowBeanInput, LoadJson("models/analysis_answer.json"), result));
  const auto& first = result->Unstructured->at(0);
  EXPECT_EQ(first.Uid, 42);
  const auto& data = *first.Data;
  // The upper-case member is read; the lower-case one of the answer is ignored.
  ASSERT_EQ(data.AllergyInd->size(), 1u);
  // rfind with position 0 can match only at the very start, so a result of 0 means the text begins
  // with "allergy text"; otherwise the result is npos.
  EXPECT_EQ(data.AllergyInd->at(0).CoveredText->rfind("allergy text", 0), 0u);
  const auto& symptom = data.SymptomDiseaseInd->at(0);
  EXPECT_EQ(symptom.SymptomDiseaseNormalizedName, "diabetes mellitus");
  EXPECT_EQ(symptom.SymptomDiseaseSurfaceForm, "Diabetes");
  const auto& first_concept = data.Concepts->at(0);
  // Derived concepts can themselves have derived concepts. Both levels are asserted before the
  // next line steps through them, which shows that the decoder follows the nesting further than
  // one step.
  ASSERT_TRUE(first_concept.DerivedFrom && first_concept.DerivedFrom->at(0).DerivedFrom);
  EXPECT_TRUE(first_concept.DerivedFrom->at(0).DerivedFrom->at(0).Cui.has_value());
  EXPECT_EQ(first_concept.InsightModelData->Medication->StartedEvent->Score, 0.9);
  EXPECT_EQ(first_concept.InsightModelData->Normality->NormalityUsage->NonFindingScore, 0.44);
  EXPECT_EQ(data.Relations->at(0).Nodes->at(0).Entity->UID, 7);
  // A container whose lists are empty or null has them present-but-empty or absent.
  const auto& second = *result->Unstructured->at(1).Data;
  // Empty and absent lists look the same once written, as both are left out, so the difference can
  // only be checked on the decoded model.
  EXPECT_TRUE(second.Concepts.has_value() && second.Concepts->empty());
  EXPECT_FALSE(second.MedicationInd.has_value());
  EXPECT_FALSE(result->Unstructured->at(2).Data.has_value());
}

// The configuration and status answers, one instance of each model, through its own decoder.
template <class M>
void ExpectRoundTrip(const char* name, Result<void> (*decoder)(const platform::json::Value&, std::optional<M>&),
                     std::set<std::string>& declared, std::set<std::string>& present) {
  SCOPED_TRACE(name);
  const nlohmann::json models = LoadJson("models/config_models.json");
  const nlohmann::json expected = LoadJson("models/config_expected.json");
  std::optional<M> result;
  const auto status = DecodeTree(decoder, models.at(name), result);
  // A failure here returns before the name sets are filled, so a model that doesn't decode is
  // reported once and not again as a list of missing fields. The caller continues with its next
  // model.
  ASSERT_TRUE(status) << ErrorText(status);
  ASSERT_TRUE(result.has_value());
  const nlohmann::json written = vexa::testing::FormOf(*result);
  EXPECT_EQ(written, expected.at(name)) << nlohmann::json::diff(expected.at(name), written).dump(1);
  vexa::testing::DeclaredFields<M>(declared);
  vexa::testing::PresentFields(*result, present);
}

TEST(ConfigFixture, EachModelDecodesAndWritesBackTheExpectedJson) {
  // The sets are shared by all the calls and compared once at the end, so a model nested in
  // several answers is covered when any one of them gives its field a value.
  std::set<std::string> declared;
  std::set<std::string> present;
  ExpectRoundTrip("ZqxProfile", &UnmarshalZqxProfile, declared, present);
  ExpectRoundTrip("ZqxFlow", &UnmarshalZqxFlow, declared, present);
  ExpectRoundTrip("AnnotatorDescription", &UnmarshalAnnotatorDescription, declared, present);
  ExpectRoundTrip("ZqxCartridges", &UnmarshalZqxCartridges, declared, present);
  ExpectRoundTrip("ListZqxCartridges", &UnmarshalListZqxCartridges, declared, present);
  ExpectRoundTrip("DeployCartridgeResponse", &UnmarshalDeployCartridgeResponse, declared, present);
  ExpectRoundTrip("ServiceStatus", &UnmarshalServiceStatus, declared, present);
  ExpectRoundTrip("ServiceError", &UnmarshalServiceError, declared, present);
  EXPECT_THAT(Missing(declared, present), ::testing::IsEmpty());
}

}  // namespace
}  // namespace vexa::client::zanticzqxv1
